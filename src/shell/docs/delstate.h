// What the parts of the deletion run share: its tables, limit and options,
// the fields they read, and the writes of one document's deletion.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "shell/docs/deldolma.h"

namespace shell::docs {

// The table of a progress row, open in its slot (the run ends when it is not).
dbf::Table& delTable(Runtime& rt, int table);
// The limit date D (documents strictly before it go); an option "D".
int64_t delLimit(Runtime& rt);
bool delOption(Runtime& rt, const char* var);
// True once a deletion could not take the journal: the run deletes nothing more.
bool delStopped(Runtime& rt);
// The stage's work, after its question.
void runStage(Runtime& rt, int stage);

// Fields of the current record by name; absent ones read blank, 0 or no date.
std::string text(dbf::Table& t, const char* field);
double number(dbf::Table& t, const char* field);
int64_t dateOf(dbf::Table& t, const char* field);

// The deletion of one document: records to delete and documents to mark
// "X", written in one journal transaction (the caller's, when one runs).
class Deletion {
 public:
  explicit Deletion(Runtime& rt) : rt_(rt) {}
  void remove(int table, uint32_t rec) { add(removed_, table, rec); }
  void mark(int table, uint32_t rec) { add(marked_, table, rec); }
  // False when no transaction could be begun (nothing written; the run stops).
  bool commit();

 private:
  using Records = std::vector<std::pair<int, uint32_t>>;
  static void add(Records& list, int table, uint32_t rec);
  Runtime& rt_;
  Records removed_, marked_;
};

}  // namespace shell::docs
