// Pieces the subsystem's catalogue screens share: the access test, the
// notes of a record (its memo shown in the form and edited on request),
// the simple listing closed by a count, and the table checks of the forms.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/entity.h"
#include "xbase/make_value.h"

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

// The complete listing of a table: each record gives a block of lines, one
// text per column; a block carried onto a new page repeats the record's name
// followed by " (continuare)"; with rules a line of box-drawing characters
// parts the records; the list closes with totalText and the count of
// records in countWidth positions.
struct CompleteList {
  std::string name;                                                      // of the list (the print dialog's list code)
  std::vector<std::pair<std::string, int>> columns;                      // heading, width
  std::function<std::vector<std::vector<std::string>>(Runtime&)> lines;  // of the current record
  std::function<std::string(Runtime&)> recordName;
  bool rules = false;
  std::string totalText = " TOTAL: ";
  int countWidth = 4;
  int order = 0;                                 // listed in this index order from the first row (0: as shown)
  std::function<std::string(Runtime&)> heading;  // a line printed before a record whenever it changes
};
void completeList(Runtime& rt, const CompleteList& list);

// The lines of a record's block, column by column, grown as they are filled.
class ListBlock {
 public:
  explicit ListBlock(size_t columns) : columns_(columns) {}
  // The next free line of a column gets the text.
  void add(size_t column, const std::string& text);
  // A text cut into lines of the width, each added to the column.
  void addWrapped(size_t column, const std::string& text, int width);
  std::vector<std::vector<std::string>> lines() const { return lines_; }

 private:
  size_t columns_;
  std::vector<size_t> next_ = std::vector<size_t>(columns_, 0);
  std::vector<std::vector<std::string>> lines_;
};

// The lines of a memo at a width, up to the last one that is not blank.
std::vector<std::string> notesLines(const std::string& memo, int width);

// An address of a complete listing: prefix + postal code + "- " and the
// first line after it when it stays within 30 characters (else on the next
// line), the second line below, both indented under the prefix.
void addAddress(ListBlock& b, size_t column, const std::string& prefix, const std::string& postalCode,
                const std::string& line1, const std::string& line2);

// The locality field of a partner form (buffer prefix given): empty or an
// existing locality, whose version goes to LOC_NB_UPD (and record to
// LOC_RECNO); a changed locality brings its postal code.
std::function<bool(Runtime&, const Value&)> localityField(const std::string& prefix);

// The tables that name a partner of this type (firm "F", person "P", stock
// location "G", section "S"): documents by their partner reference, and
// receipts and payments; refused deletions name them.
std::vector<frame::EntityReference> documentReferences(char type, std::function<std::string(Runtime&)> code);

// The pick list's operations on the entity: its Alt keys leave the F10
// menu to the operations of the letters (only the view's, "V", unless the
// list was called from a form field and the user may write the table),
// which F10 offers under help.
void pickOperations(Runtime& rt, frame::PickList& p, const frame::Entity& e, const std::string& letters,
                    const std::string& help);

// Whether a pick list shows an optional column: the parameter HLP_COL of
// the section names no column, or names this one (lower case, no blanks).
bool hlpColShown(Runtime& rt, const std::string& section, const std::string& name);

// Ins on a name column (its heading): with the column current and its
// filter empty, it switches between ordered by the index of the order
// (begins-with match) and unordered (contains match); otherwise the
// invalid-key signal.
frame::PickKey nameOrderKey(const std::string& heading, int order);

// F10 of a browse: the installation's operations on the table, the open
// general commands whose code begins with "O" and the table's name.
frame::PickKey userOperationsKey(const std::string& table);

// PART_CSUPL: the installation uses its supplementary fields in the partner
// forms (the memvar Z_CAMPSUPL is true).
bool supplementaryInUse(Runtime& rt);
// The supplementary fields of a partner form from this row: shown in a
// view, and in the other forms while the installation uses them.
frame::EntitySupplementary partnerSupplementary(int row);
// The columns of a pick list, then the supplementary fields' that the
// parameter HLP_COL of the section names.
void pickHlpColumns(Runtime& rt, frame::PickList& p, const std::string& section);

// F10 of a form: the installation's operations on the table (prefix "A").
void formOperationsKey(Runtime& rt, frame::Window& form, const std::string& table);

// Blanks removed from a text.
std::string withoutBlanks(const std::string& s);

}  // namespace partners
