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
#include <memory>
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

// Where the windows of one document lie: the first row below the header's
// form and the rows its free text takes there; the lines start below both.
struct DocumentPlace {
  int row = 0, textRows = 0;
};

// The operation running (documentOperation), as the screen's hooks see it.
struct DocumentRun {
  char op = 'V';                // as asked: an add stays "A" after its first save
  char current = 'V';           // as it stands: a saved add goes on as an edit
  bool withText = false;        // the free text's window goes with the header
  bool validated = false;       // when the operation began
  bool saved = false;           // the windows' answer: a header saved, or the lines run
  bool savedOnce = false;       // some save of the header succeeded
  bool leftFromHeader = false;  // the last header step was left (form refused, save failed, Esc in the text)
  bool saveRefused = false;     // a save was refused (another station's change): the operation is abandoned
  std::string kept;             // the screen's kept, when the operation began
};

// What a screen gives the operation on its document: the pattern runs the
// order (buffer, read or new document, header and free text, lines, the
// validation offer, deletion) and asks these for the document's own parts.
struct DocumentScreen {
  // An add: the new document's buffer (journal, type, date, number); false abandons.
  std::function<bool(Runtime&)> init;
  // A view or an edit: after the record was read into the buffer (its type's template).
  std::function<void(Runtime&, char op)> read;
  // What stays in force for the rest of the operation, once the buffer is
  // filled (the invoices' lot filter); released when the operation ends.
  std::function<std::shared_ptr<void>(Runtime&, char op)> hold;
  // The document in the buffer is validated; absent: "V" in the state field.
  std::function<bool(Runtime&)> validated;
  // The free text's window goes with the header in this operation.
  std::function<bool(Runtime&, char op)> hasText;
  std::string textField;  // the buffer's field of the free text
  // The header's form of the operation, run until accepted (true) or left.
  std::function<bool(Runtime&, char op)> gets;
  // The header's save (an add saved goes on as an edit: op becomes "E").
  std::function<bool(Runtime&, char& op)> save;
  // The header as it stands, display only, for the operation (with or
  // without its text); at receives where it lies.
  std::function<Window(Runtime&, char op, bool withText, DocumentPlace* at)> shown;
  // The free text's window, display only, at the place given.
  std::function<Window(Runtime&, const DocumentPlace& at)> textShown;
  // The free text run at the place (edited when the operation allows it); the key that left it.
  std::function<int(Runtime&, char op, const DocumentPlace& at)> text;
  // Drawn below the header while its form and text run (the receipts'
  // text and lines), gone with the step; absent: nothing.
  std::function<std::shared_ptr<void>(Runtime&, char op, bool withText)> below;
  // Ctrl W and Esc in the text leave the document; false: they go on to the lines.
  bool leaveFromText = false;
  // After the first save of an add: the new document goes on to its first line.
  std::function<bool(Runtime&, bool withText)> addsLine;
  // The header step ends toward the lines.
  std::function<void(Runtime&)> toLines;
  // A view's header step: the header (and its text) seen until a key; false on Esc.
  std::function<bool(Runtime&, bool withText)> viewHeader;
  // A view's text is kept in sight by the screen (through hold), not drawn below each header shown.
  bool viewKeepsText = false;
  // What a cancellation must find as it was validated: the offer's
  // "Anulare" only while it stands as when the operation began.
  std::function<std::string(Runtime&)> kept;
  // The validation offer follows the operation; absent: when saved.
  std::function<bool(const DocumentRun&)> offered;
  // What is seen while the deletion is asked (documentDelete's showWindows).
  std::function<std::vector<Window>(Runtime&)> deleteWindows;
  // The browse is drawn again after a deletion, done or not.
  bool redrawAfterDelete = false;
};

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
  // The print of the current document through its document type (by name: a later part).
  std::string printRoutine;
  // Asks for a journal or a family of the document's family, the journal
  // table left on the choice; false on Esc (the journal screens lie above the frame).
  // Absent: the browse shows every journal of the table, opened on the newest
  // document by date, titled "<caption> [<view>]".
  std::function<bool(Runtime&, const std::string& family)> chooseJournal;
  // The operation's parts that are the screen's own (documentOperation).
  DocumentScreen screen;
  // How the offer's choice is asked ({text, action}: the action, "" none);
  // absent: the pull-down "VALIDARE / ANULARE".
  std::function<std::string(Runtime&, const std::vector<std::pair<std::string, std::string>>& choices)> chooseOffer;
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

// The document a screen describes once per runtime, as describedOnce does an
// entity: Describe fills it at the first call and it stays where it is.
template <void (*Describe)(Runtime&, Document&)>
const Document& documentDescribedOnce(Runtime& rt) {
  struct Described {
    Document d;
    bool done = false;
  };
  Described& s = rt.state<Described>();
  if (!s.done) {
    s.done = true;
    Describe(rt, s.d);
  }
  return s.d;
}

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
// One operation on the current document ("V", "E", "A", "D") from the
// browse: deletion through documentDelete; else the buffer, the record read
// (or a new document), the header's form, its save and its free text, the
// lines window below (documentWindows), and, once saved, the validation
// offer (documentOffer). The screen's parts come from d.screen.
void documentOperation(Runtime& rt, const Document& d, char op);
// The operation running, none outside one.
const DocumentRun* documentRun(Runtime& rt);
// After an edit or an add: the pull-down "VALIDARE / ANULARE" (or the
// document's chooseOffer) offering "Validare finala" and "Calcul" for an
// unvalidated document, "Anulare" for a validated one when cancelAllowed;
// runs the choice through validate.
void documentOffer(Runtime& rt, const Document& d, bool cancelAllowed);

}  // namespace frame
