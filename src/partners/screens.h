// Pieces the subsystem's catalogue screens share: the access test, the
// notes of a record (its memo shown in the form and edited on request),
// the simple listing closed by a count, and the table checks of the forms.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/entity.h"

namespace partners {

using xb::Runtime;
using xb::Value;

// The access test of the entity screens (operation letter, NIL: the table).
bool screenAccess(Runtime& rt, const Value& op);

// The operation under way ("V", "E", "A", "D", "P").
char currentOp(Runtime& rt);

// The notes of a record: lines of the memo in the buffer field OBS shown in
// the form from (row, col), and the question field "Modificati ?" whose "D"
// opens the notes for editing. The notes window's place on the screen
// follows the form's.
struct NotesPlace {
  int row = 0, col = 0, height = 8, width = 50;
};
void addNotes(frame::Entity& e, const NotesPlace& place, int askRow, int askCol, int askLabelCol,
              const std::string& askLabel, const std::string& askVar);
// Edits (or shows) the notes in their window over the form; true when changed.
bool editNotes(Runtime& rt, const frame::Entity& e, const NotesPlace& place, bool edit);

// A column of a simple listing: heading, width, expression on the record.
struct ListColumn {
  std::string heading;
  int width;
  std::string value;
  bool wrap = false;
  std::function<Value(Runtime&)> compute = {};  // the value computed in C++ instead
};
// The standard list of the browse with the closing line " TOTAL:" and the
// count of the records listed in countWidth positions; groups go inside.
void simpleList(Runtime& rt, const std::vector<ListColumn>& columns, int countWidth,
                const std::string& totalText = " TOTAL:", const Value& groups = {});

// The locality field of a partner form (buffer prefix given): empty or an
// existing locality, whose version goes to LOC_NB_UPD (and record to
// LOC_RECNO); a changed locality brings its postal code.
std::function<bool(Runtime&, const Value&)> localityField(const std::string& prefix);

// The tables that name a partner of this type (firm "F", person "P", stock
// location "G", section "S"): documents by their partner reference, and
// receipts and payments; refused deletions name them.
std::vector<frame::EntityReference> documentReferences(char type, std::function<std::string(Runtime&)> code);

// The trimmed text of a value ("" for anything but text).
std::string trimmed(const Value& v);

// Blanks removed from a text.
std::string withoutBlanks(const std::string& s);

}  // namespace partners
