// The entity pattern every catalogue screen follows: an open routine that
// opens the tables through the catalogue, a browse of a menu bar over a
// table window, view, edit, add and delete of one record through a form,
// each save made under the record version with an operation-log entry, the
// code check that tells a damaged index, and the pick list.
//
// A screen describes its entity (table, form fields, columns, commands,
// checks, related records, tables that refer to it) and calls the
// operations; docs/entity-screens.md shows how.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "frame/forms.h"
#include "frame/picklist.h"
#include "frame/window.h"
#include "xbase/make_value.h"
#include "xbase/text.h"

namespace frame {

// One field of the form. The buffer variable is <prefix>_<name> (or var).
struct EntityField {
  std::string name;  // table field; "" for a text or a buffer variable of the screen
  int row = 0, col = 0;
  std::string label = {};  // written at (row, labelCol) when not empty
  int labelCol = 1;
  std::string picture = {};
  // Status for view, edit, add and delete (1 new, 3 editable, 4 display only).
  std::string statuses = "4334";
  // Post-validation of the value; a refusal sets its text with refuseField (forms.h).
  std::function<bool(Runtime&, const Value&)> valid = {};
  std::function<void(Runtime&)> f1 = {};                // value list of the field
  std::string var = {};                                 // a buffer variable other than <prefix>_<name>
  std::function<Value(Runtime&)> shown = {};            // a text computed for display (no field)
  std::function<std::string(Runtime&)> pictureOf = {};  // a picture that depends on the record
  std::function<bool(Runtime&)> when = {};              // the field is entered only while this holds
  std::string id = {};                                  // names a shown text for dependents (else the field's name)
  // Fields and texts shown again (and fields checked) after this one changed, by name or id.
  std::vector<std::string> dependents = {};
  std::string info = {};  // the help line while the field is read (else the frame's)
};

// Status strings of the usual roles.
inline constexpr const char* kKeyField = "4414";  // entered when adding only
inline constexpr const char* kNewField = "4314";  // must be entered when adding
inline constexpr const char* kDisplayField = "4444";

// Filter of a browse column. Flag: the filter is a position (a window or
// list number) and a row matches when its flag there is not blank.
enum class Match { None, Begins, Contains, Number, Dot, Flag };

struct EntityColumn {
  std::string heading;     // its length is the width
  std::string value = {};  // expression on the current record
  std::string picture = {};
  std::string kind = {};  // "N" hidden, "L" never current, "C" filter as typed
  Match match = Match::Begins;
  int order = -1;  // index order of its filter, -1 none
  std::function<void(Runtime&)> f1 = {};
  std::string filter = {};                      // filter text the browse opens with
  std::function<Value(Runtime&)> compute = {};  // value computed in C++ instead of the expression
  Value built = {};                             // a table-window column made elsewhere, taken as it is
};

// A command of the browse's bar; with items it opens a pull-down.
struct EntityCommand {
  std::string text;
  std::function<void(Runtime&)> action = {};
  std::vector<EntityCommand> items = {};
  bool onRecord = true;                           // does nothing while the window shows no record
  bool leave = false;                             // ends the browse
  std::function<bool(Runtime&)> endsBrowse = {};  // after the action: true ends the browse
  // A bar command built elsewhere (a package menu), taken as it is; NIL leaves it out.
  std::function<Value(Runtime&)> built = {};
  int current = 1;  // the item its pull-down opens on, when the browse opens on it
};

// A table that may refer to a record: a deletion is refused while it does.
struct EntityReference {
  std::string alias;
  std::string progressName;                                 // "Se verifica daca exista in " + this
  std::string refusalName;                                  // "<Entity> existenta in " + this
  int order = 1;                                            // 0 scans the table
  std::function<std::string(Runtime&)> key = {};            // looked up on order
  std::function<bool(Runtime&, dbf::Table&)> matches = {};  // the record refers (scans and damaged-index check)
  std::string orderKey = {};  // the order serves only when its key begins so; otherwise the table is scanned
};

// A record of another table that a record names (a firm's locality): locked
// while the record is saved, and the save refused when it changed or went
// since it was read.
struct EntityRelated {
  std::string alias;                           // the related table, sought on order 1
  std::function<std::string(Runtime&)> key;    // from the buffer; blank: nothing related
  std::string versionVar;                      // holds the related record's version when it was read
  std::function<bool(Runtime&)> applies = {};  // when given and false, nothing related
};

// The supplementary fields of the entity's table (those after NB_UPD) in
// its form: their descriptors, with the values of the operation under way,
// are the buffer variable <prefix>_CS, read and written with the record.
struct EntitySupplementary {
  int row = -1;    // the form row of the first; -1: the entity leaves them alone
  int growth = 1;  // the form grows by these rows and one a field
  // Whether the form of an operation shows them (default: always).
  std::function<bool(Runtime&, char op)> shown = {};
  // Shown texts of the form (their ids, the lowest first) that give their
  // rows up when the fields need room; the fields then start that much higher.
  std::vector<std::string> yielding = {};
};

// A browse's views under "Fereastra " when the table has supplementary
// fields: its own columns (own, the item's text), or those followed by the
// supplementary fields' (extra), its own giving way by priority (1 first, 0
// stays). shortTexts gives the listing and leave commands the shorter texts
// of the wider bar ("Listare sel. ", "Esc-rev.").
struct EntityViews {
  std::string own, extra;  // own empty: no views
  std::vector<int> priorities = {};
  bool shortTexts = false;
};

struct Entity {
  std::string alias;                                  // the entity's table
  std::string prefix;                                 // of the buffer variables
  std::string name;                                   // for messages: "<name> EXISTENTA !"
  std::string existing = "EXISTENTA";                 // its gender: "Judet EXISTENT !", "Judet existent in"
  std::string title;                                  // of the form, after the operation's prefix
  std::string caption;                                // of the browse's bar
  std::function<std::string(Runtime&)> titleOf = {};  // a form title that depends on the record
  std::vector<std::string> tables;                    // further tables the forms and checks read
  std::vector<std::string> extraVars;                 // further buffer variables of the screen
  std::vector<EntityField> fields;
  int formHeight = 10, formWidth = 60;  // 0 width: the screen's
  int formTop = -1;                     // -1: centred
  std::vector<EntityColumn> columns;
  int startColumn = 1;
  std::vector<EntityCommand> commands;
  int startItem = 1;  // the bar's command current when the browse opens
  // When given, the browse opens on the table's current record, drawn on the
  // list row this returns (1 the first), the earlier records above it.
  std::function<int(Runtime&)> startRow = {};
  std::vector<PickKey> browseKeys;  // further keys of the browse's table window
  // The key that ends a view's form (stepping: the view may step to the
  // next or previous record); default: the next key read. A function key of
  // the form does not end it: its action runs and the record is shown again.
  std::function<int(Runtime&, const Window& form, bool stepping)> viewKey = {};
  std::string keyField;   // the code field on order 1 (the pattern's code checks)
  std::string nameField;  // the name VF_<E> hands back
  // The code check's refusal of an empty code; that of a code taken is
  // "<keyName, else name> <existing> !" (existsText()).
  std::string emptyKeyText = "Cod vid !";
  std::string keyName;

  // Access test for an operation letter (NIL: the table as a whole).
  std::function<bool(Runtime&, const Value&)> access = {};
  // May the operation start on this record (a refusal shows its own message)?
  std::function<bool(Runtime&, char)> allowed = {};
  // After the buffer is read from the record or filled for a new one.
  std::function<void(Runtime&)> afterRead = {};
  // Fills the buffer of a new record after the blank or copied values.
  std::function<void(Runtime&, bool copy)> init = {};
  // The key the buffer will have on order 1 (default: the code field).
  std::function<std::string(Runtime&)> bufferKey = {};
  // The screen's own dialog in place of the form (several windows): true
  // when accepted; the key that ended it in lastKey (a view's PgDn, PgUp).
  std::function<bool(Runtime&, char op, int* lastKey)> dialog = {};
  // Whole-form check; false runs the form again (from the field resumeAt names).
  std::function<bool(Runtime&)> accept = {};
  // Related records: locked before a save, checked unchanged, released after.
  std::function<bool(Runtime&)> relLock = {}, relCheck = {};
  std::function<void(Runtime&)> relUnlock = {};
  std::vector<EntityRelated> related;  // locked and checked besides relLock / relCheck
  std::vector<EntityReference> references;
  std::function<void(Runtime&)> print = {};
  // Further keys of the form window of an operation (its function keys).
  std::function<void(Runtime&, Window& form, char op)> formKeys = {};
  // After the form's values are written (memo windows and the like).
  std::function<void(Runtime&, dbf::Table&)> afterWrite = {};
  // A new record's key must be free (off where codes repeat by design).
  bool uniqueKey = true;
  // A check under the save's lock, after the version's: a text refuses the
  // save with that message and nothing is written.
  std::function<std::string(Runtime&)> saveCheck = {};
  // Its refusal ends the program (level 1) instead, once the save has let go
  // of what it held: the data need a repair before anyone writes again.
  bool saveCheckEnds = false;
  // The save of an operation ('E', 'A', 'D') takes the whole table's lock
  // besides the record's: it may write other records of the table.
  std::function<bool(Runtime&, char op)> lockWhole = {};
  // Inside the operation's log entry, before the record is written or
  // deleted (the records it changes are held by the save's locks).
  std::function<void(Runtime&, char op)> beforeWrite = {};
  // The value a buffer variable writes into its field, where the buffer
  // shows the field otherwise (a logical as "D"/"N").
  std::function<Value(Runtime&, const std::string& field, const Value&)> stored = {};
  std::string logText;  // free text of the log entries
  bool askSave = true;  // "Salvati ? [D/N] : " after the form
  // The record's name in the pick list's operation keys ("Alt V      - Vizualizare " + this);
  // empty: the pick list offers no operations.
  std::string pickWhat;
  EntitySupplementary supplementary;
  EntityViews views;
};

// The buffer variable of a field.
std::string bufferVar(const Entity& e, const std::string& field);
// The code check's refusal of a code taken: "Judet EXISTENT !".
std::string existsText(const Entity& e);
// The word a form's title starts with for its operation ("VIZUALIZARE ", "MODIFICARE ", ...).
std::string formTitleWord(char op);
// The buffer of one operation: private variables for every field of the
// table, the screen's own and X_OPER, for the scope of the object.
class EntityBuffer {
 public:
  EntityBuffer(Runtime& rt, const Entity& e, char op);

 private:
  Runtime::PrivateFrame frame_;
};

// The entity's table, selected; throws when it is not open.
dbf::Table& entityTable(Runtime& rt, const Entity& e);
// Copies the record into the buffer until its version is the same before and after.
void entityRead(Runtime& rt, const Entity& e);
// Blank values (version 0), or a copy of the current record.
void entityInit(Runtime& rt, const Entity& e, bool copy);
// Copies the buffer into the record, the version first.
void entityWrite(Runtime& rt, const Entity& e);

// The form of an operation ("V", "E", "A", "D"), not run.
Window entityForm(Runtime& rt, const Entity& e, char op);
// The browse window of the entity, when the operation runs from it (X_WFILE on its table).
Window browseWindow(Runtime& rt, const Entity& e);
// Inside an entity's accept check that refuses: the form runs again from this field.
void resumeAt(Runtime& rt, const std::string& field);
// Runs the form until accepted (true) or left.
bool runEntityForm(Runtime& rt, const Entity& e, char op);
// While the form runs: the input field of a table field (null when none), drawn
// again after its buffer variable changed.
con::GetPtr entityGet(Runtime& rt, const Entity& e, const std::string& field);
void redrawField(Runtime& rt, const Entity& e, const std::string& field);
// A record other than the current one holds the key on order 1 (the table stays where it was).
bool entityKeyTaken(Runtime& rt, const Entity& e, const std::string& key);

// The browse columns of the description.
Value entityColumns(Runtime& rt, const Entity& e);
// One of them as a table-window column.
Value entityColumn(Runtime& rt, const EntityColumn& c);

// Supplementary fields (entity_supplementary.cpp). The entity's table is open.
// Whether it has any.
bool entityHasSupplementary(Runtime& rt, const Entity& e);
// The browse columns of its supplementary fields.
std::vector<EntityColumn> supplementaryColumnsOf(Runtime& rt, const Entity& e);
// Drops columns, priority 1 first (0 stays), until the rest fit the screen.
void fitColumns(Runtime& rt, std::vector<EntityColumn>& columns, std::vector<int> priorities);
// The columns of a browse view of the supplementary fields: the given ones
// (each with its priority), then the supplementary fields', fitted.
std::vector<EntityColumn> supplementaryView(Runtime& rt, const Entity& e, std::vector<EntityColumn> columns,
                                            std::vector<int> priorities);
// A pick list's further columns: the supplementary fields whose headings
// the names give (the HLP_COL parameter of its section), while they fit.
void pickSupplementary(PickList& p, const Value& names);
// Where the entity's last form was built: its top left corner and the
// rows its yielding texts gave up to the supplementary fields.
struct EntityFormPlace {
  int top = 0, left = 0, yielded = 0;
};
EntityFormPlace lastFormPlace(Runtime& rt, const Entity& e);
// The descriptors of the buffer, with the values of the buffer's fields.
void readSupplementary(Runtime& rt, const Entity& e);
// The descriptors' values into the buffer variables of their fields.
void storeSupplementary(Runtime& rt, const Entity& e);
// The form's items of the supplementary fields, for an operation, into
// items (the yielding ones among the named taken out, their rows counted
// in yielded); returns the height the form then needs (given its own).
int placeSupplementary(Runtime& rt, const Entity& e, char op, const Value& items, int height,
                       std::map<std::string, Value>& named, int* yielded);

// The open routine: opens the tables, tests access, runs body, closes.
bool entityOpen(Runtime& rt, const Entity& e, const std::function<void(Runtime&)>& body);
// Inside the body of entityOpen: a caller that had the entity's table open
// gets it back on the current record (the one just added) instead of its own.
void entityKeepRecord(Runtime& rt, const Entity& e);
// The open routine of a catalogue: "V", "E", "D" on the current record, "A"
// (arg "o" copies it) keeping the new record, any other mode the browse.
bool entityRun(Runtime& rt, const Entity& e, const std::string& mode, const std::string& arg = "");
// The browse: the commands' bar over a table window, until left; in the
// entity's views when it has them and the table supplementary fields.
void entityBrowse(Runtime& rt, const Entity& e);
// A "Fereastra" pull-down of views (entity_views.cpp): the item of the view
// shown is marked with the character 16; choosing another sets chosen and
// ends the browse, for the caller to open it again in that view.
EntityCommand viewsCommand(const std::string& text, const std::vector<std::string>& items, int view, int* chosen);
// The texts of a views pull-down with the one shown (1-based) marked with the
// character 16 in a column of its own: the leading blank of every text when
// they all have one, else a column put in front of each, so that no text
// loses a character to the mark.
std::vector<std::string> markedViews(const std::vector<std::string>& names, int shown);
// The one-record operations; true when something was written.
void entityView(Runtime& rt, const Entity& e);
// The entity a screen describes once per runtime: Describe fills it at the
// first call (its functions may refer to it, it stays where it is).
template <void (*Describe)(Runtime&, Entity&)>
const Entity& describedOnce(Runtime& rt) {
  struct Described {
    Entity e;
    bool done = false;
  };
  Described& d = rt.state<Described>();
  if (!d.done) {
    d.done = true;
    Describe(rt, d.e);
  }
  return d.e;
}
// In a view: runs a key's action, then shows the record again, read anew,
// in the form. The function keys of a view's form run this way; a viewKey
// that runs an action of its own may too.
void entityViewAction(Runtime& rt, const Entity& e, const Window& form, const std::function<void()>& action);
bool entityEdit(Runtime& rt, const Entity& e);
bool entityAdd(Runtime& rt, const Entity& e, bool copy);
bool entityDelete(Runtime& rt, const Entity& e);

// The save steps of the pattern, for screens whose forms differ: each locks,
// checks the version, logs and writes, or shows the pattern's message.
bool entitySaveEdit(Runtime& rt, const Entity& e);
bool entitySaveAdd(Runtime& rt, const Entity& e);
bool entitySaveDelete(Runtime& rt, const Entity& e, const std::function<void(Runtime&)>& alsoDelete = {});
// A form's save within an operation: an edit ("E") in place; an add, after which the
// operation goes on as an edit of the record written (op and X_OPER become "E").
bool entitySaveInOperation(Runtime& rt, const Entity& e, char& op);

// The related records of the buffer (related, relLock, relCheck,
// relUnlock): locked (false, nothing held, when one cannot be), checked
// unchanged and not deleted since they were read, released.
bool entityRelLock(Runtime& rt, const Entity& e);
bool entityRelCheck(Runtime& rt, const Entity& e);
void entityRelUnlock(Runtime& rt, const Entity& e);

// The code check VF_<E>: true when a record with this key exists (the
// table is left on it); a damaged index ends the program.
bool entitySeek(Runtime& rt, const Entity& e, const std::string& key, std::string* name, int* version);
// The code check of any table on order 1 (the caller keeps its order): true
// when found, the table left on it (with soft seek on, always true); not
// found, back on its record. A record found that does not hold the key, or
// is deleted, is a damaged index: the program ends naming the table.
bool seekCode(Runtime& rt, dbf::Table& t, const std::string& key, const std::string& tableName);
// The same on another order (a journal + number key).
bool seekCodeOn(Runtime& rt, dbf::Table& t, int order, const std::string& key, const std::string& tableName);
// entitySeek for any caller: the table is opened for the look-up when it is
// not open (and closed again); false when it cannot be opened. A caller that
// had it open is left on the record found (recno, 0 when none).
bool entityLookup(Runtime& rt, const Entity& e, const std::string& key, std::string* name, int* version,
                  uint32_t* recno = nullptr);
// A look-up by code: found, with the record's name and version.
using LookUp = std::function<bool(Runtime&, const std::string& key, std::string* name, int* version)>;
// Its script form VF_<E>(key, @name, @version) -> found.
xb::NativeFn lookupRoutine(LookUp find);
// The same over entityLookup of the entity the function gives.
xb::NativeFn entityLookupRoutine(const Entity& (*entity)(Runtime&));
// The pick list HLP_<E>: types the chosen code (and Enter) into the caller;
// typed goes before the code (a partner reference's type and "-").
bool entityPick(Runtime& rt, const Entity& e, const Value& top, const Value& left, const Value& bottom,
                const Value& enterMode, const std::string& typed = "");
// Its description, for a list that adds keys or types more than the code:
// positioned on the value of the calling field or browse cell; with pickWhat,
// Alt V views the record and, from a form field, Alt M and Alt A edit and add.
PickList entityPickList(Runtime& rt, const Entity& e, const Value& top, const Value& left, const Value& bottom,
                        const Value& enterMode, const std::string& typed = "");
// A browse column as a pick-list column.
PickColumn pickColumn(const EntityColumn& c);
// The value of the form field or of the table window's cell a pick list was called from.
std::string callerText(Runtime& rt);

// The browse's standard commands, for screens that add their own.
EntityCommand viewCommand(const Entity& e, const std::string& text = "Vizualizare");
EntityCommand editCommand(const Entity& e, const std::string& text = "Modificare");
EntityCommand addCommand(const Entity& e);
EntityCommand deleteCommand(const Entity& e, const std::string& text = "Stergere");
EntityCommand printCommand(const Entity& e, const std::string& text = "Listare selectiva");
EntityCommand leaveCommand();

// The buffer variables <prefix>_<FIELD> by field name, read as Fields reads a
// record: a variable of another type, or none, reads blank, 0 or the empty date.
struct Buffer {
  Runtime& rt;
  std::string prefix;
  Buffer(Runtime& rt, const Entity& e) : rt(rt), prefix(e.prefix) {}
  Buffer(Runtime& rt, std::string prefix) : rt(rt), prefix(std::move(prefix)) {}
  std::string var(const std::string& field) const;
  Value value(const std::string& field) const { return rt.getVarOr(var(field)); }
  std::string str(const std::string& field) const { return xb::make::textOf(value(field)); }
  std::string trimmed(const std::string& field) const { return xb::trimmed(value(field)); }
  double num(const std::string& field) const;
  int64_t date(const std::string& field) const;
  void put(const std::string& field, Value v) const { rt.setVar(var(field), std::move(v)); }
};

// The pattern's messages.
inline constexpr const char* kEditAbandoned = "Modificari de alt utilizator. MODIFICARE ABANDONATA !";
inline constexpr const char* kAddAbandoned = "Modificari de alt utilizator. ADAUGARE ABANDONATA !";
inline constexpr const char* kDeleteAbandoned = "Modificari de alt Utilizator. STERGERE ABANDONATA !";
inline constexpr const char* kLogLocked = "Lista evenimente nu poate fi blocata. Nu s-a salvat nimic !";

}  // namespace frame

namespace frame {

// The record routines every entity offers scripts under its prefix, on the
// buffer of the operation under way: <P>_READ, <P>_WRITE, <P>_INIT(lCopy),
// <P>_GETS(cMode) (the form of the operation in X_OPER; true when accepted)
// unless the screen registers a form routine of its own.
void registerEntityRoutines(Runtime& rt, const std::string& prefix, const Entity& (*entity)(Runtime&),
                            bool gets = true);
// The operations under the prefix: <P>_ALL (the browse), <P>_VIEW,
// <P>_EDIT, <P>_ADD (argument "o" copies), <P>_DELETE on the current record
// of the entity's open table, and <P>_RELLOCK, <P>_RELUPD, <P>_RELUNLOCK on
// the related records of the buffer.
void registerEntityOperations(Runtime& rt, const std::string& prefix, const Entity& (*entity)(Runtime&));
// Only <P>_RELLOCK, <P>_RELUPD and <P>_RELUNLOCK.
void registerEntityRelated(Runtime& rt, const std::string& prefix, const Entity& (*entity)(Runtime&));

}  // namespace frame
