// The document pattern every document screen follows (receipts, invoices,
// receipts and payments, transfers): a header table numbered in journals of
// a family, a lines table whose records name the header's number, a browse
// asked for a journal or a family and shown in numbered views, the header's
// form and saves under the record version (an entity: entity.h), the lines
// window opened from it, validation and cancellation under the journal
// transaction, deletion refused while lines, payments or a validation stand,
// and printing through the document type.
//
// A screen describes its document once and writes only its own rules;
// docs/document-screens.md shows how.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/entity.h"

namespace xdb {
struct Area;
}

namespace frame {

// One view of the browse: its "Fereastra " item and its columns.
struct DocumentView {
  std::string name;  // " 1. Receptii"
  // The columns; lastLevel: a journal was chosen, not a family.
  std::function<std::vector<EntityColumn>(Runtime&, bool lastLevel)> columns;
  int startColumn = 1, familyStartColumn = 0;  // 0: the same at family level
  std::function<bool(Runtime&)> offered = {};  // absent: always offered
};

// A refusal of the deletion checked before the question: the text, or "".
using DocumentCheck = std::function<std::string(Runtime&)>;

struct Document {
  // The header as an entity: table, buffer prefix, fields of the form, the
  // saves' checks and the related records.
  Entity header;
  std::string journalField = "NRJUR";
  std::string numberField;          // unique in the table, order 1
  std::string dateField;            // the document's date (the first number's year)
  std::string stateField = "STARE";  // "V" validated
  int journalOrder = 5;             // journal + number
  int dateOrder = 2;                // date first
  std::string family;               // the journal family, "MR"
  std::string caption;              // "Receptii si intrari"
  // The lines table and its field naming the header ("": the lines' key begins with the header's key).
  std::string linesAlias, linesNumberField;
  int linesOrder = 1;                        // whose key begins with that number
  std::vector<DocumentView> views;
  // The bar of the browse in a view, for a journal (lastLevel) or a family.
  std::function<std::vector<EntityCommand>(Runtime&, bool lastLevel)> commands;
  // The lines window of the current header from the screen row given, for
  // the operation in X_OPER; Enter, Tab and Shift Tab end its run with true
  // (the key in its last key), Esc with false.
  std::function<Window(Runtime&, int row)> lines;
  // Validation ("V  "), computation ("C  ") and cancellation ("   ") of the
  // current header under the journal transaction; true when done.
  std::function<bool(Runtime&, const std::string& action)> validate;
  // The windows of one document: the header's form and, below it, the lines
// window, Tab and Shift Tab moving from the lines to the header, Enter or
// Esc in the lines leaving. header runs the form of the operation and saves
// it (false: left, or nothing saved), giving the first row below it;
// shown draws the header as it stands for the time the lines run. The
// lines start first when startInLines. True when the header was saved (or
// existed) when the windows were left.
bool documentWindows(Runtime& rt, const Document& d, bool startInLines,
                     const std::function<bool(Runtime&, int* row)>& header,
                     const std::function<Window(Runtime&, int* row)>& shown);
// The print of the current document through its document type (by name: a later part).
  std::string printRoutine;
  // Asks for a journal or a family of the document's family, the journal
  // table left on the choice; false on Esc (the journal screens lie above the frame).
  // Absent: the browse shows every journal of the table, opened on the newest
  // document by date, titled "<caption> [<view>]".
  std::function<bool(Runtime&, const std::string& family)> chooseJournal;
  // The choices of "VALIDARE / ANULARE" ({text, action}) when the document's
  // states offer more than the pattern's; absent: the pattern's.
  std::function<std::vector<std::pair<std::string, std::string>>(Runtime&)> offerChoices;
  // What a final validation of the current document should be warned of
  // ("" nothing): the user is asked whether to validate all the same.
  std::function<std::string(Runtime&)> finalWarning;
  // The number after a number (the services' Z_INCNRDOC: the frame lies below them).
  std::function<std::string(const std::string&)> nextNumber;
  std::vector<DocumentCheck> deleteChecks;  // refusals before the question, in order
  // The view the browse opens in, once the journal is chosen; absent: view 1.
  std::function<int(Runtime&)> firstView;
  // The key soft-sought for the journal's last document (the browse opens
  // one record before it); absent: the journal followed by CHR(127).
  std::function<std::string(const std::string& journal)> lastKey;
};

// The header's form as the document screens lay it: 80 columns wide from
// row 1, saved without the question, the installation's fields read and
// written with the header and placed by the screen itself (above the lines
// window) rather than in a form of their own.
void documentHeaderForm(Entity& e);

// The state of the browse: the view shown and the journal chosen.
struct DocumentBrowse {
  int view = 1;
  std::string journal;   // as chosen, padded to the journal field
  bool lastLevel = true;
  bool reopen = false;   // another view was chosen: the browse opens again
};
DocumentBrowse& documentBrowseState(Runtime& rt);

// The number a new document of the journal is offered: the journal's last
// number advanced (Z_INCNRDOC), the first of a journal the two-digit year of
// the date and "0001"; "" when that number is already taken in the table.
// The table is left where it was.
std::string documentNextNumber(Runtime& rt, const Document& d, const std::string& journal, int64_t date);
// The header has lines in the lines table.
bool documentHasLines(Runtime& rt, const Document& d, const std::string& number);
// The current header is validated.
bool documentValidated(Runtime& rt, const Document& d);

// The browse: asks for the journal or family (from the family; Esc leaves),
// opens on its last document (a journal) or the newest (a family), and runs
// the bar of the view over the table window until left; a view chosen in
// "Fereastra" opens it again in that view.
void documentAll(Runtime& rt, const Document& d);
// The "Fereastra" pull-down of the document's views.
EntityCommand documentViewsCommand(Runtime& rt, const Document& d, const std::string& text = "Fereastra");
// The columns of the view shown.
std::vector<EntityColumn> documentColumns(Runtime& rt, const Document& d);

// Deletion of the current header: the document's checks, "Stergeti ? [D/N] : ",
// then the entity's delete under the record lock (references, version, log).
// showWindows draws what is seen during the question (begun), ended after
// it; the header's table is selected again once they are drawn.
bool documentDelete(Runtime& rt, const Document& d,
                    const std::function<std::vector<Window>(Runtime&)>& showWindows = {});
// The windows of one document: the header's form and, below it, the lines
// window, Tab and Shift Tab moving from the lines to the header, Enter or
// Esc in the lines leaving. header runs the form of the operation and saves
// it (false: left, or nothing saved), giving the first row below it;
// shown draws the header as it stands for the time the lines run. The
// lines start first when startInLines. True when the header was saved (or
// existed) when the windows were left.
bool documentWindows(Runtime& rt, const Document& d, bool startInLines,
                     const std::function<bool(Runtime&, int* row)>& header,
                     const std::function<Window(Runtime&, int* row)>& shown);
// The print of the current document through its routine; a message when no
// print is installed.
void documentPrint(Runtime& rt, const Document& d, const std::string& destination = "");
// A key block of a lines window running op on the lines table of the alias:
// a beep without a current line when needsLine, else op and the window
// drawn again on the table's record; the caller's work area comes back.
Value documentLineAction(Runtime& rt, const Window& w, const std::string& alias, std::function<void(Runtime&)> op,
                         bool needsLine);
// The header's free text in a memo window: window makes it for the text in
// hand. An accepted edit longer than limit (a text field's length; 0 for a
// memo) says "Text liber prea lung. Reluati !" and opens it again; one that
// fits goes to store. The key that left the window.
int documentTextEdit(Runtime& rt, bool edit, size_t limit, std::string text,
                     const std::function<Window(const std::string& text)>& window,
                     const std::function<void(const std::string& text)>& store);
// Filters a document table's work area on the journals whose codes begin
// with journal (deleted records hidden), the table left on the first record
// the filter keeps: the documents of one journal family for an export.
void documentJournalFilter(Runtime& rt, xdb::Area& a, const std::string& journal);
// The free text of the header in the table's field (a memo or text) set in
// the template's variables <prefix>1 to <prefix>9, a line each, at most 254
// wide, NIL for a line the text lacks.
void documentTextLines(Runtime& rt, dbf::Table& t, const std::string& field, const std::string& prefix);
// After an edit or an add: the pull-down "VALIDARE / ANULARE" offering
// "Validare finala" and "Calcul" for an unvalidated document, "Anulare" for
// a validated one when cancelAllowed; runs the choice through validate.
void documentOffer(Runtime& rt, const Document& d, bool cancelAllowed);

}  // namespace frame
