// Input fields (the xBase GET object) and the standard field reader.
//
// A field edits a buffer laid out by its picture (see xbase/picture.h) for
// the value its get/set block yields. It is an xBase object, so scripts
// reach it as oGet:name, oGet:varGet(), oGet:cargo[4] := 2 and so on, with
// the members and methods of the classic Get class.
//
// Layers of use:
//   - GetField: the object and its editing methods (no key handling).
//   - typeChar / editKey / applyKey: keystrokes as the standard reader
//     applies them; a form reader that maps navigation keys itself calls
//     editKey for everything else.
//   - getPreValidate / getPostValidate / getReader / readModal: the plain
//     READ over a list of fields, moving between them by exit state.
//
// Positions in the C++ interface are 0-based; scripts see them 1-based.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "console/colour.h"
#include "xbase/picture.h"
#include "xbase/runtime.h"
#include "xbase/value.h"

namespace con {

class Console;

// How a field was left (the exitState member).
enum GetExit : int {
  GE_NOEXIT = 0,  // still editing
  GE_UP = 1,      // to the previous field
  GE_DOWN = 2,    // to the next field
  GE_TOP = 3,     // to the first field
  GE_BOTTOM = 4,  // to the last field
  GE_ENTER = 5,   // Enter or typed past the end: next field, or leave after the last
  GE_WRITE = 6,   // end the read, keeping the values
  GE_ESCAPE = 7,  // end the read abandoning the field
  GE_WHEN = 8,    // the pre-validation refused the field
  GE_SHORTCUT = 9,
  GE_MOUSEHIT = 10,
};

// Elements of a field's cargo, 1-based as scripts index it.
namespace cargoItem {
inline constexpr size_t Info = 1, F1Action = 2, ErrorText = 3, Status = 4, Blind = 5, Dependents = 6, Initial = 7,
                        Screen = 8;
inline constexpr size_t Count = 8;
}  // namespace cargoItem

// Field statuses kept in cargo[Status].
inline constexpr int kGetNew = 1, kGetInvalid = 2, kGetValid = 3, kGetSkipped = 4;

// A fresh cargo: {"", NIL, "", 1, .F., NIL, NIL, NIL}.
xb::Value newGetCargo();

class GetField : public xb::ObjectData, public std::enable_shared_from_this<GetField> {
 public:
  // The colour spec is "unselected,selected"; empty gives the console's
  // unselected and enhanced colours at creation (or at display when no
  // console is installed yet).
  GetField(xb::Runtime& rt, int row, int col, xb::Value block, std::string name, std::string picture = "",
           std::string colorSpec = "");
  static std::shared_ptr<GetField> make(xb::Runtime& rt, int row, int col, xb::Value block, std::string name,
                                        std::string picture = "", std::string colorSpec = "");

  xb::Runtime& runtime() const { return *rt_; }
  xb::Value self() { return xb::Value::object(shared_from_this()); }

  // ---- plain members (scripts read and assign them)
  int row = 0, col = 0;
  std::string name;
  std::string colorSpec;
  xb::Value block;      // {|x| IIF(x == NIL, var, var := x)}
  xb::Value preBlock;   // WHEN, evaluated with the field
  xb::Value postBlock;  // VALID, evaluated with the field
  xb::Value reader;     // a block reading this field instead of the standard reader
  xb::Value cargo;
  xb::Value subscript;  // kept for scripts; unused
  int exitState = GE_NOEXIT;
  bool changed = false;    // the buffer was edited since focus (or undo)
  bool clear = false;      // the next typed character first empties the field
  bool typeOut = false;    // the cursor tried to leave the buffer, or the last position was typed
  bool rejected = false;   // the last typed character was refused
  bool hideInput = false;  // blind field: typed characters are shown as `style`
  char style = '*';

  const std::string& picture() const { return picture_; }
  void setPicture(std::string p) { picture_ = std::move(p); }

  // ---- editing state
  bool hasFocus() const { return focus_; }
  // The edit buffer; without focus, the current value laid out for editing.
  std::string buffer();
  // Replaces the buffer while focused (cut or padded to the template).
  void setBuffer(std::string b);
  size_t pos() const { return pos_; }
  // Puts the cursor on pos, or on the nearest editable position after it.
  void setPos(size_t pos);
  const xb::Value& original() const { return original_; }
  // Type letter of the value: at focus, else of the current value.
  char type();
  bool minus() const;    // a numeric buffer holds a minus sign
  bool badDate() const;  // a date buffer holds something that is not a date
  // Position of the decimal point in a numeric buffer, npos when none.
  size_t decPos() const;
  // The visible width (the @S width, else the buffer's).
  size_t width();

  // ---- the variable
  xb::Value varGet();
  void varPut(const xb::Value& v);
  // The value the buffer holds (characters beyond the template keep the original's).
  xb::Value untransform() const;

  // ---- state changes (methods of the classic class)
  void setFocus();
  void killFocus();
  void reset();         // buffer from the variable, cursor home, flags as at focus
  void undo();          // the variable back to its value at focus
  void updateBuffer();  // buffer from the variable, cursor kept
  void assign();        // the buffer's value into the variable

  // Draws the field on the installed console (nothing when none).
  void display();
  void display(Console& c);
  // The colours the field is drawn in.
  Attr unselectedColour(const Console& c) const;
  Attr selectedColour(const Console& c) const;

  // ---- typing; false when the character was refused (rejected is set)
  bool insert(char c);
  bool overStrike(char c);

  // ---- cursor
  void home();
  void end();  // after the last non-blank character
  void left();
  void right();
  void wordLeft();
  void wordRight();
  // Numbers: right-justifies the integer part and moves after the point.
  void toDecPos();

  // ---- deleting; characters right of a deletion shift left up to the next literal
  void backSpace();
  void del();
  void delEnd();
  void delLeft();
  void delRight();
  void delWordLeft();
  void delWordRight();
  // Blanks the whole field, cursor home (the pick-list key 537).
  void clearBuffer();

  // ---- cargo access
  xb::Value cargoAt(size_t i) const;  // NIL when the cargo has no such element
  void setCargoAt(size_t i, xb::Value v);
  int status() const;
  void setStatus(int s) { setCargoAt(cargoItem::Status, xb::Value::integer(s)); }
  std::string infoText() const;
  std::string errorText() const;
  void setErrorText(const std::string& t) { setCargoAt(cargoItem::ErrorText, xb::Value::string(t)); }
  bool blind() const;

  // ---- xBase object
  const char* className() const override { return "GET"; }
  xb::Value send(xb::Runtime& rt, const std::string& upperName, xb::Values& args, bool assign) override;

 private:
  bool editable(size_t i) const;
  size_t firstEditable() const;
  size_t lastEditable() const;
  size_t nextEditable(size_t i) const;  // after i; npos when none
  size_t prevEditable(size_t i) const;  // before i; npos when none
  size_t runEnd(size_t i) const;        // end of the editable run holding i
  size_t runStart(size_t i) const;
  void prepare(const xb::Value& v);  // picture, template and type for v
  std::string layout(const xb::Value& v) const;
  void deleteAt(size_t i, size_t count = 1);
  void blankAll();
  bool put(char c, bool insertMode);
  void moved() {
    clear = false;
    typeOut = false;
  }
  void edited(const std::string& before) {
    if (buffer_ != before) changed = true;
  }

  xb::Runtime* rt_;
  std::string picture_;
  xb::Picture pic_;
  std::string tmpl_;
  xb::Type etype_ = xb::Type::Nil;  // the edited type: Character, Number, Date, Logical
  char typeLetter_ = 'U';
  bool focus_ = false;
  std::string buffer_;
  size_t pos_ = 0;
  size_t offset_ = 0;  // first buffer position shown under @S
  size_t drawn_ = 0;   // width of the last drawing, at drawnRow_, drawnCol_
  int drawnRow_ = -1, drawnCol_ = -1;
  xb::Value original_;
};

using GetPtr = std::shared_ptr<GetField>;

// The field behind a value, or null when it is not one.
GetPtr getOf(const xb::Value& v);

// ---- keystrokes

// A typed character as the standard reader applies it: in a number "." and
// "," go to the decimal position; otherwise it is inserted or overwritten
// by READINSERT. Typing past the end sounds the bell (SET BELL) and, with
// CONFIRM off, sets GE_ENTER.
void typeChar(GetField& g, char c);
// The keys that edit within a field: Left, Right, Home, End, Ctrl-Left,
// Ctrl-Right, Backspace, Del, Ctrl-T, Ctrl-Backspace, 537 (clear), Ctrl-U
// (undo), Ins (insert mode) and printable characters. False for others.
bool editKey(GetField& g, int key);
// Every key of the standard reader: the navigation keys set the exit state
// (Up/Shift-Tab GE_UP, Down/Tab GE_DOWN, Enter GE_ENTER, PgUp/PgDn/Ctrl-W/
// Ctrl-End GE_WRITE, Ctrl-Home GE_TOP, Esc GE_ESCAPE with SET ESCAPE on,
// after an undo); the rest goes to editKey.
void applyKey(GetField& g, int key);

// ---- the standard reader

// State of the reads of one runtime (nested reads save and restore it).
struct ReadState {
  Console* console = nullptr;  // where fields draw and keys come from
  GetPtr active;               // GETACTIVE
  bool killRead = false;       // __KILLREAD
  bool updated = false;        // UPDATED
  xb::Value format;            // __SETFORMAT block, run at the start of every read
  int depth = 0;               // reads in progress
};
ReadState& readState(xb::Runtime& rt);

// The console fields and reads use; null until set.
void setGetConsole(xb::Runtime& rt, Console* c);
Console* getConsole(xb::Runtime& rt);

// WHEN: true when the field may take focus; sets GE_WHEN (or GE_ESCAPE after
// a kill) when not, GE_NOEXIT when it may.
bool getPreValidate(GetField& g);
// VALID on leaving: a bad date keeps the field; a changed buffer is assigned
// (and the read counts as updated); the buffer is reset; then the VALID
// block decides. Always true when leaving by GE_ESCAPE.
bool getPostValidate(GetField& g);
// One field: pre-validation, focus, keys until a valid exit, kill focus.
void getReader(GetField& g);
// READ: reads the fields in turn from start (0-based; the first field the
// exit states lead to when out of range), moving by exit state, and
// returns whether any field's value was assigned. An empty list reads
// nothing and returns false.
bool readModal(xb::Runtime& rt, const std::vector<GetPtr>& gets, size_t start = size_t(-1));

// Registers GETNEW, __GET, READMODAL, GETREADER, GETAPPLYKEY,
// GETPREVALIDATE, GETPOSTVALIDATE, GETACTIVE, UPDATED, READEXIT, READINSERT,
// __KILLREAD, __SETFORMAT and READVAR.
void registerGets(xb::Runtime& rt);

}  // namespace con
