// The tables the program defines, declared by each subsystem next to the
// code that owns them: structure, index files and keys, catalogue row, and
// the least rows the program needs to start. From the declarations a new
// data directory is created, and an older one gains the tables it lacks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbf/structure.h"

namespace dbf {
class Table;
}

namespace frame {

struct IndexDecl {
  std::string file;  // file name without extension
  std::string key;   // xBase key expression
  bool unique = false;
};

struct TableDecl {
  std::string alias;      // catalogue alias; the slot variable is fil_<alias>
  std::string name;       // file name without extension
  std::string path;       // directory relative to the data directory, "" for the data directory itself
  std::string userName;   // the table's name for users
  std::string open;       // application codes that see the row, "" for every application
  dbf::Structure fields;  // empty: the row names a directory, not a table
  std::vector<IndexDecl> indexes;
  // Rows a new table starts with, written through a table opened exclusively.
  std::function<void(dbf::Table&)> seed = {};
  // A user file's record title (catalogue USER_SG), a noun for its messages.
  std::string recordName = {};
  // For a directory row: what a new directory starts with (another
  // program's database, say), given the data directory and the new one.
  std::function<void(const std::string& dataDir, const std::string& dir)> fill = {};
};

class Schema {
 public:
  void declare(TableDecl t);
  const std::vector<TableDecl>& tables() const { return tables_; }
  const TableDecl* find(const std::string& alias) const;

 private:
  std::vector<TableDecl> tables_;
};

// Every table of the program: each layer adds its own.
Schema& programSchema();

// Creates a data directory with the catalogue and every declared table and
// index (tables already there are kept). Returns the aliases created.
std::vector<std::string> createDataDirectory(const Schema& schema, const std::string& dir);
// Tables of the schema that an existing data directory lacks (catalogue rows or files).
std::vector<std::string> missingTables(const Schema& schema, const std::string& dir);

// The frame's own tables and directories.
void declareFrameTables(Schema& s);

// The catalogue table's own structure (FILES.DBF).
dbf::Structure catalogueStructure();

}  // namespace frame
