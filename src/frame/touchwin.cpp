/*
 * Builds and runs windows made of buttons, edit fields, grids and labels that are described by
 * rows of a table. readTouchDescription() turns rows into TouchObjects, newTouchWindow() puts them
 * in a window whose blocks call ZT_CREATE, RUNTOUCHW and ZT_DESTROY by name, createTouch() places
 * and paints them, and runTouch() sends keys and clicks to them until one ends the window. Objects
 * keep their state in a map of named members open to scripts. The window's KindState hash records
 * which edit field and which grid receive the keyboard, so createTouch() has to run before
 * runTouch().
 */
#include "frame/touchwin.h"

#include <algorithm>
#include <map>
#include <memory>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/upcalls.h"
#include "xbase/display.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/zones.h"
#include "xbase/make_value.h"

namespace frame {

using xb::Args;
namespace key = con::key;

namespace {

enum class Kind { Button, Edit, Grid, Label };

using xb::make::textOf;

// One object of a touch window.
class TouchObject : public xb::ObjectData, public std::enable_shared_from_this<TouchObject> {
 public:
  Kind kind = Kind::Label;
  // Scripts can store a value of any type under any name through send(), so the typed readers
  // below fall back to 0, an empty string or false instead of trusting the type.
  std::map<std::string, Value> data;  // members by upper-case name

  const char* className() const override {
    switch (kind) {
      case Kind::Button:
        return "ZT_BUTON";
      case Kind::Edit:
        return "ZT_EDIT";
      case Kind::Grid:
        return "ZT_GRID1";
      default:
        return "ZT_LABEL";
    }
  }
  // shared_from_this() needs an owning shared_ptr, so objects have to be created with make_shared,
  // as objectFromRow() does.
  Value self() { return Value::object(shared_from_this()); }

  // Unlike num(), str() and flag(), this adds an empty member when the name is missing.
  Value& at(const std::string& m) { return data[m]; }
  int num(const std::string& m) const {
    auto it = data.find(m);
    return it != data.end() && it->second.isNumber() ? (int)it->second.asInt() : 0;
  }
  std::string str(const std::string& m) const {
    auto it = data.find(m);
    return it != data.end() ? textOf(it->second) : std::string();
  }
  bool flag(const std::string& m) const {
    auto it = data.find(m);
    return it != data.end() && it->second.isLogical() && it->second.asBool();
  }
  std::vector<std::string> lines(const std::string& m) const {
    std::vector<std::string> out;
    auto it = data.find(m);
    if (it != data.end())
      for (auto& l : itemsOf(it->second)) out.push_back(textOf(l));
    return out;
  }
  void setLines(const std::string& m, const std::vector<std::string>& v) {
    Value a = Value::newArray();
    for (auto& l : v) a.arrayPtr()->items.push_back(xb::make::str(l));
    data[m] = a;
  }
  Window window() const {
    auto it = data.find("PWIN");
    return it != data.end() ? Window(it->second) : Window();
  }

  // Geometry on the screen.
  int top() const { return num("WROW1") + num("SUS"); }
  // SUS, STANGA, JOS and DREAPTA are offsets inside the window; WROW1 and WCOL1 are its first
  // usable cell, set by attachWindow(). Before that call the positions are relative to 0.
  int left() const { return num("WCOL1") + num("STANGA"); }
  int bottom() const { return num("WROW1") + num("JOS"); }
  int right() const { return num("WCOL1") + num("DREAPTA"); }
  bool framed() const { return flag("CAROIAJ"); }
  int innerTop() const { return top() + (framed() ? 1 : 0); }
  int innerLeft() const { return left() + (framed() ? 1 : 0); }
  int innerWidth() const { return right() - left() + 1 - (framed() ? 2 : 0); }
  // Both edges belong to the object. With WROW1 5, SUS 2 and JOS 4 it covers rows 7 to 9, a height
  // of 3, of which a framed object has 1 left inside.
  int innerHeight() const { return bottom() - top() + 1 - (framed() ? 2 : 0); }
  int colour() const {
    int c = num("CULOARE");
    return c > 0 ? c : paletteItem::Normal;
  }

  // ---- the edit object's field
  con::GetPtr field;

  void setText(Runtime& rt, const Value& v);
  void paint(Runtime& rt, int colourGiven = 0);
  void attachWindow(Runtime& rt, const Window& w);
  void sendKey(Runtime& rt, int k);
  void initCursor(Runtime& rt);

  Value send(Runtime& rt, const std::string& member, xb::Values& args, bool assign) override;
};

using ObjPtr = std::shared_ptr<TouchObject>;

// Gives null for values that are no object and for objects of another class, so callers must test
// the result.
ObjPtr objectOf(const Value& v) {
  if (!v.isObject()) return nullptr;
  return std::dynamic_pointer_cast<TouchObject>(v.objectShared());
}

Value runAction(Runtime& rt, TouchObject& o, const char* which) {
  const Value& a = o.at(which);
  // A missing block counts as consent. That is why an object without ACCESARE or VALIDARE is
  // neither locked nor rejected.
  if (!a.isBlock()) return Value::logical(true);
  // Looking up PWIN may insert a member, but std::map keeps references to its other elements
  // valid, so a still refers to the block.
  return rt.evalBlock(a, {o.at("PWIN"), o.self()});
}

bool truthy(const Value& v) { return v.isLogical() && v.asBool(); }

// "999.99" and "@9" are numeric, while "@X" or an empty picture is text.
bool numericPicture(const std::string& p) { return !p.empty() && (p[0] == '9' || p.rfind("@9", 0) == 0); }

// OTEXT receives the whole text and LTEXT the part that is shown. A value that is neither array
// nor string empties both. Nothing is repainted here.
void TouchObject::setText(Runtime& rt, const Value& v) {
  std::vector<std::string> ls;
  if (v.isArray())
    for (auto& l : itemsOf(v)) ls.push_back(l.isString() ? l.asString() : xb::displayText(l, rt.settings));
  else if (v.isString())
    ls.push_back(v.asString());
  while (!ls.empty() && xb::alltrim(ls.back()).empty()) ls.pop_back();
  setLines("OTEXT", ls);
  if (kind == Kind::Grid) {
    setLines("LTEXT", ls);
    int active = num("ACTIVEROW");
    if (active > (int)ls.size()) at("ACTIVEROW") = xb::make::num((double)ls.size());
    return;
  }
  const int room = std::max(0, bottom() - top() + 1 - (framed() ? 2 : 0));
  // Lines that do not fit the inner height are left out of LTEXT but stay in OTEXT. Grids returned
  // earlier because they scroll through all their lines.
  if ((int)ls.size() > room) ls.resize(size_t(room));
  setLines("LTEXT", ls);
  if (kind == Kind::Edit) {
    std::string first = ls.empty() ? std::string() : ls.front();
    // An edit field takes only the first line. Text is padded to the inner width, at least 1, so
    // the field has cells to type in; a numeric picture gets a number, and empty text becomes 0.
    Value value = numericPicture(str("FORMAT")) ? Value::number(std::strtod(first.c_str(), nullptr))
                                                : xb::make::str(padded(first, std::max(1, innerWidth())));
    at("VALUE") = value;
    // The field keeps its own edit buffer, which would go on showing the old value without this.
    if (field) field->updateBuffer();
  }
}

// The grid's visible rows and the first line shown.
int gridRows(const TouchObject& o) {
  const int h = o.bottom() - o.top() + 1;
  // A frame costs two border rows, and the title and the line under it two more, so a framed
  // height of 10 leaves 6 list rows. Without a frame only the title is taken off.
  return std::max(1, o.framed() ? h - 4 : h - 1);
}

void paintGrid(Runtime& rt, TouchObject& o) {
  con::Console& c = console(rt);
  const int width = o.innerWidth();
  const std::string title = o.str("STITLE");
  std::string head(size_t(std::max(0, width)), ' ');
  // A title of 5 characters in a width of 20 starts at offset 7. One wider than the grid is left
  // out and its row stays blank.
  if ((int)title.size() <= width) head.replace(size_t((width - (int)title.size()) / 2), title.size(), title);
  c.say(o.innerTop(), o.innerLeft(), head, attrOf(rt, paletteItem::Title));
  int row0 = o.innerTop() + 1;
  if (o.framed()) {
    c.say(row0, o.innerLeft(), std::string(size_t(std::max(0, width)), '\xC4'), attrOf(rt, paletteItem::Border));
    ++row0;
  }
  auto ls = o.lines("LTEXT");
  const int rows = gridRows(o);
  // The row count is stored as a member so that scripts can read it.
  o.at("NNRLAFIS") = num(rows);
  const int active = o.num("ACTIVEROW");
  // The active line keeps its previous row; without one it takes its own row when that fits,
  // the last row but one when it is the last line.
  int row = o.num("ROW");
  if (active <= 0)
    row = 0;
  else if (row < 1 || row > rows)
    row = active <= rows ? active : active == (int)ls.size() ? std::max(1, rows - 1) : rows;
  row = std::min(row, active);
  o.at("ROW") = num(row);
  const int first = std::max(1, active - row + 1);
  for (int r = 0; r < rows; ++r) {
    const int n = first + r;
    // Rows past the end of the list are written as blanks, which wipes what stood there before.
    std::string line = n <= (int)ls.size() ? ls[size_t(n - 1)] : std::string();
    c.say(row0 + r, o.innerLeft(), padded(line, width),
          attrOf(rt, n == active ? paletteItem::Selected : paletteItem::Normal));
  }
}

void TouchObject::paint(Runtime& rt, int colourGiven) {
  con::Console& c = console(rt);
  // 0 selects the object's own colour; runTouch() passes another one to highlight a button.
  const int col = colourGiven > 0 ? colourGiven : colour();
  const con::Attr a = attrOf(rt, col);
  c.scroll(top(), left(), bottom(), right());
  for (int r = top(); r <= bottom(); ++r)
    c.say(r, left(), std::string(size_t(std::max(0, right() - left() + 1)), ' '), a);
  // The box is drawn over the filled area and the text comes last, so a different order would
  // erase one or the other.
  if (framed()) c.dispbox(top(), left(), bottom(), right(), "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", a);
  auto ls = lines("LTEXT");
  const int w = innerWidth();
  switch (kind) {
    case Kind::Button: {
      const int h = innerHeight();
      // Buttons centre their lines both ways: one line in an inner height of 3 goes on the second
      // row, and 4 characters in a width of 10 start at offset 3.
      const int start = innerTop() + std::max(0, (h - (int)ls.size()) / 2);
      for (size_t i = 0; i < ls.size(); ++i) {
        std::string l(xb::alltrim(ls[i]));
        if ((int)l.size() > w) l.resize(size_t(std::max(0, w)));
        c.say(start + (int)i, innerLeft() + (w - (int)l.size()) / 2, l, a);
      }
      break;
    }
    case Kind::Label:
      // Labels keep their leading spaces, so columns lined up in the description stay lined up.
      for (size_t i = 0; i < ls.size(); ++i) c.say(innerTop() + (int)i, innerLeft(), ls[i].substr(0, size_t(w)), a);
      break;
    case Kind::Grid:
      paintGrid(rt, *this);
      break;
    case Kind::Edit:
      // The field draws the value itself, at a position taken afresh from the object. Before
      // attachWindow() there is no field and only the background appears.
      if (field) {
        field->row = innerTop();
        field->col = innerLeft();
        field->display();
      }
      break;
  }
}

void TouchObject::attachWindow(Runtime& rt, const Window& w) {
  at("PWIN") = w.value();
  // The origin skips one row for a frame and two for a non-empty title: a framed, titled window at
  // top 3 gives 6. It has to be set before the field is made, which reads innerTop() and
  // innerLeft().
  const int row0 = w.top() + (w.framed() ? 1 : 0) +
                   (w.get(winItem::Title).isString() && !w.get(winItem::Title).asString().empty() ? 2 : 0);
  at("WROW1") = xb::make::num(row0);
  at("WCOL1") = xb::make::num(w.left() + (w.framed() ? 1 : 0));
  if (kind == Kind::Edit) {
    // The field is made once; attaching again keeps it until ZT_DESTROY drops it.
    if (!field) {
      // The outer block is evaluated at once to bind o, and the inner block it returns becomes the
      // field's getter and setter through ZT_EDITVALUE.
      Value bind = rt.evalBlock(block(rt, "{|o| {|x| ZT_EDITVALUE(o, x)}}"), {self()});
      std::string pic = str("FORMAT").empty() ? "@X" : str("FORMAT");
      field = con::GetField::make(rt, innerTop(), innerLeft(), bind, str("COMP"), pic);
      field->cargo = con::newGetCargo();
      field->setStatus(con::kGetValid);
      at("WGET") = field->self();
    }
  }
  // This runs after the field exists, so setText() can load its buffer and cut the text to the
  // inner size. A grid keeps its lines and active row.
  if (kind != Kind::Grid) setText(rt, at("OTEXT"));
}

void TouchObject::initCursor(Runtime& rt) {
  if (!field) return;
  con::Console& c = console(rt);
  zSetCursor(rt, flag("INSERT") ? 2 : 1);
  // POS counts from 1, so POS 1 puts the cursor on the field's first cell.
  int p = std::max(1, num("POS"));
  c.setpos(field->row, field->col + p - 1);
}

// Besides real keys, an edit field accepts two internal codes: -1 confirms the entry and -2
// reloads the value and shows it. Each kind ignores keys it has no use for.
void TouchObject::sendKey(Runtime& rt, int k) {
  if (kind == Kind::Grid) {
    auto ls = lines("LTEXT");
    const int n = (int)ls.size(), rows = gridRows(*this);
    ListPlace p{num("ACTIVEROW"), num("ROW"), n, rows};
    p.current = std::min(p.current, n);
    // A script may have changed the list or the active line since the last paint, so the place is
    // brought within range before the list functions move it.
    p.row = std::clamp(p.row, 0, std::min(rows, p.current));
    bool moved = true;
    switch (k) {
      case key::Up:
        moved = listUp(p);
        break;
      case key::Down:
        moved = listDown(p);
        break;
      case key::Home:
        moved = listHome(p);
        break;
      case key::End:
        moved = listEnd(p);
        break;
      case key::PgUp:
        moved = listPgUp(p);
        break;
      case key::PgDn:
        moved = listPgDn(p);
        break;
      case key::LeftDown:
      case key::LeftDouble: {
        con::Console& c = console(rt);
        // The first list row lies below the title and, in a framed grid, the line under it. This
        // must match the layout in paintGrid().
        const int row0 = innerTop() + 1 + (framed() ? 1 : 0);
        const int r = c.mouse_row();
        if (r < row0 || r >= row0 + rows) return;
        const int target = std::max(1, p.current - p.row + 1) + (r - row0);
        // A click on the blank rows under the last line changes nothing.
        if (target > n) return;
        p.current = target;
        p.row = r - row0 + 1;
        break;
      }
      default:
        return;
    }
    if (!moved) beepKey(rt);
    at("ACTIVEROW") = xb::make::num(p.current);
    at("ROW") = xb::make::num(p.row);
    paint(rt);
    // ACTIUNE follows every key handled here, even one that could not move and only beeped; it
    // runs after painting and sees the new ACTIVEROW.
    runAction(rt, *this, "ACTIUNE");
    return;
  }
  if (kind != Kind::Edit || !field) return;
  con::GetField& g = *field;
  const bool numeric = numericPicture(str("FORMAT"));
  if (k == -2) {
    g.updateBuffer();
    g.display();
    return;
  }
  // Focus is taken with the first key and then kept, so only that first key can start a numeric
  // field afresh: typing 7 over 12.50 begins a new number instead of changing the old one.
  if (!g.hasFocus()) {
    g.setFocus();
    if (numeric && ((k >= '0' && k <= '9') || k == '.' || k == ',')) g.clearBuffer();
  }
  if (k == -1) {
    // The buffer is stored before VALIDARE runs, so the check sees what was typed.
    g.assign();
    // Without an ACTIUNE block the check still runs, but the field keeps its focus. With one,
    // focus is given up first, so the block finds the field at rest.
    if (truthy(runAction(rt, *this, "VALIDARE")) && at("ACTIUNE").isBlock()) {
      g.killFocus();
      g.display();
      runAction(rt, *this, "ACTIUNE");
    }
    return;
  }
  const bool saved = rt.settings.insert;
  // The insert mode is a setting of the whole runtime, while each edit object has its own INSERT.
  // It is lent to the runtime for this key and put back below.
  rt.settings.insert = flag("INSERT");
  switch (k) {
    case key::Home:
      g.home();
      break;
    case key::End:
      g.end();
      break;
    case key::Left:
      g.left();
      break;
    case key::Right:
      g.right();
      break;
    case key::Ins:
      // Only the object's flag changes here; initCursor() at the end shows the matching cursor
      // shape.
      at("INSERT") = Value::logical(!flag("INSERT"));
      break;
    case key::LeftDown:
    case key::LeftDouble:
      // Positions in the field count from 0, and a click left of its first cell is taken as 0.
      g.setPos(size_t(std::max(0, console(rt).mouse_col() - g.col)));
      break;
    default:
      // In a numeric field a point or comma jumps to the decimals instead of being typed. The
      // branches that change the text assign it at once, so VALUE is up to date without Enter.
      if ((k == '.' || k == ',') && numeric)
        g.toDecPos();
      else if (k == key::ctrl_letter('T'))
        g.delWordRight(), g.assign();
      else if (k == key::ctrl_letter('Y'))
        g.clearBuffer(), g.assign();
      else if (k == key::Backspace)
        g.backSpace(), g.assign();
      else if (k == key::Del)
        g.del(), g.assign();
      else if (k >= 32 && k <= 255) {
        con::typeChar(g, char(k));
        g.assign();
      }
  }
  rt.settings.insert = saved;
  at("POS") = xb::make::num((double)g.pos() + 1);
  g.display();
  initCursor(rt);
}

Value TouchObject::send(Runtime& rt, const std::string& member, xb::Values& args, bool assign) {
  const std::string m = xb::upper(member);
  xb::Args a(args);
  if (m == "INIT") return self();
  if (m == "PAINT") {
    paint(rt, (int)a.integer(0, 0));
    return self();
  }
  if (m == "SETTEXT") {
    setText(rt, a[0]);
    return self();
  }
  if (m == "ATTACHWINDOW") {
    attachWindow(rt, Window(a[0]));
    return self();
  }
  if (m == "SENDKEY") {
    sendKey(rt, (int)a.integer(0));
    return self();
  }
  if (m == "INITCURSOR") {
    initCursor(rt);
    return self();
  }
  // NACTIV is another name for ACTIVEROW whose assignment also runs ACTIUNE. It does not repaint;
  // the script has to call PAINT.
  if (m == "NACTIV") {
    if (assign && !args.empty()) {
      data["ACTIVEROW"] = a[0];
      runAction(rt, *this, "ACTIUNE");
    }
    return data["ACTIVEROW"];
  }
  // Any other name is a plain member. Assigning stores it, and reading an unknown one gives an
  // empty value without creating it.
  if (assign && !args.empty()) data[m] = a[0];
  auto it = data.find(m);
  return it != data.end() ? it->second : Value();
}

// ---- the description table

Value actionOf(Runtime& rt, const std::string& expr) {
  std::string e(xb::alltrim(expr));
  // An empty expression yields no block, which runAction() treats as true; otherwise x() becomes
  // {|w, o| x()}, with the window and the object as parameters.
  if (e.empty()) return Value();
  return xb::compileBlock(rt, "{|w, o| " + e + "}");
}

// Field names are the prefix plus a suffix, so alias ABC has its type in SABC0702. A field absent
// from the table reads as an empty string or 0.
ObjPtr objectFromRow(Runtime& rt, const dbf::Table& t, const std::string& prefix) {
  auto get = [&](const char* suffix) {
    int f = t.fieldIndex(prefix + suffix);
    return f < 0 ? std::string() : t.getString(size_t(f));
  };
  auto number = [&](const char* suffix) {
    int f = t.fieldIndex(prefix + suffix);
    if (f < 0) return 0.0;
    if (t.field(size_t(f)).type == dbf::FieldType::Numeric) return t.getNumber(size_t(f));
    // Numbers may also be kept in a field of another type; their text is parsed, and blank text
    // gives 0.
    return std::strtod(t.getString(size_t(f)).c_str(), nullptr);
  };
  auto o = std::make_shared<TouchObject>();
  // The type must match exactly, letter case included; an unknown one falls back to a label.
  std::string type(xb::alltrim(get("0702")));
  if (type == "Buton")
    o->kind = Kind::Button;
  else if (type == "Edit")
    o->kind = Kind::Edit;
  else if (type == "Grid1")
    o->kind = Kind::Grid;
  else
    o->kind = Kind::Label;
  auto& d = o->data;
  d["COMP"] = str(xb::trimmed(get("07")));
  d["DENUM"] = str(get("0701"));
  d["TIP"] = str(get("0702"));
  d["ORD"] = num(number("0703"));
  std::vector<std::string> ls;
  // Blank lines at the end are dropped but those in between stay: "OK", "", "Esc", "" gives three
  // lines.
  for (const char* s : {"0711", "0712", "0713", "0714"}) ls.push_back(std::string(xb::rtrim(get(s))));
  while (!ls.empty() && xb::alltrim(ls.back()).empty()) ls.pop_back();
  o->setLines("OTEXT", ls);
  d["BLOCAT"] = Value::logical(xb::alltrim(get("A2")) == "D");
  d["CAROIAJ"] = Value::logical(xb::alltrim(get("A3")) == "D");
  d["CULOARE"] = num(number("A4"));
  d["CHEIE"] = num(number("A5"));
  std::string k1(xb::alltrim(get("A51"))), k2(xb::alltrim(get("A52")));
  d["CHEIE_EXPLICATIE"] = str(k1.empty() && k2.empty() ? std::string() : k1 + " - " + k2);
  d["SUS"] = num(number("B11"));
  d["STANGA"] = num(number("B12"));
  d["JOS"] = num(number("B13"));
  d["DREAPTA"] = num(number("B14"));
  d["ACCESARE"] = actionOf(rt, get("C1"));
  d["ACTIUNE"] = actionOf(rt, get("C2"));
  d["VALIDARE"] = actionOf(rt, get("C3"));
  d["CARGO"] = Value();
  // LTEXT stays empty until attachWindow() knows the inner size and calls setText().
  d["LTEXT"] = Value::newArray();
  if (o->kind == Kind::Grid) {
    // For a grid the described text is its title, not its content. The list starts empty with no
    // active line and is filled later through SETTEXT.
    d["STITLE"] = str(ls.empty() ? std::string() : xb::trimmed(ls.front()));
    o->setLines("OTEXT", {});
    o->setLines("LTEXT", {});
    d["ACTIVEROW"] = num(0);
    d["ROW"] = num(0);
    d["NNRLAFIS"] = num(0);
  }
  if (o->kind == Kind::Edit) {
    std::string pic(xb::alltrim(get("0721")));
    d["FORMAT"] = str(pic.empty() ? "@X" : pic);
    d["INSERT"] = Value::logical(false);
    d["POS"] = num(1);
  }
  return o;
}

// ---- the window

Value hashOf(const Window& w) {
  // The hash is created on first use, so the readers and writers below work on any window.
  if (!w.get(winItem::KindState).isHash()) w.set(winItem::KindState, Value::newHash());
  return w.get(winItem::KindState);
}
Value hashGet(const Window& w, const char* k) {
  Value* v = hashOf(w).hashPtr()->find(str(k));
  return v ? *v : Value();
}
void hashSet(const Window& w, const char* k, Value v) { hashOf(w).hashPtr()->at(str(k)) = std::move(v); }

// Items that are no touch objects are skipped, so positions refer to this filtered list and not to
// the window's own items.
std::vector<ObjPtr> objectsOf(const Window& w) {
  std::vector<ObjPtr> out;
  for (auto& v : itemsOf(w.items()))
    if (ObjPtr o = objectOf(v)) out.push_back(o);
  return out;
}

ObjPtr indexed(const Window& w, const char* which) {
  int i = intOf(hashGet(w, which));
  auto objs = objectsOf(w);
  // PEDIT and PGRID count from 1, with 0 for none. They are positions, so changing the order of
  // the objects after createTouch() would make them name a different object.
  return i >= 1 && i <= (int)objs.size() ? objs[size_t(i - 1)] : nullptr;
}

bool calculatorOn(const Window& w) {
  const Value& c = element(w.selection(), 2);
  return truthy(c) || c.isBlock();
}

void createTouch(Runtime& rt, const Window& w) {
  // The zones start from an empty list, so creating the window again does not double them. zs
  // refers to this new list and has to be taken after it is set.
  w.set(winItem::MouseZones, Value::newArray());
  auto& zs = w.zones().arrayPtr()->items;
  if (mouseUsed(rt)) {
    Value buttons = Value::newArray();
    buttons.arrayPtr()->items.push_back(arrayOf({str("?"), str("Help")}));
    buttons.arrayPtr()->items.push_back(arrayOf({str("f"), str("Fx")}));
    if (calculatorOn(w)) buttons.arrayPtr()->items.push_back(arrayOf({str("c"), str("Calc")}));
    buttons.arrayPtr()->items.push_back(arrayOf({str("x"), str("Esc")}));
    buildStatusZones(rt, w.zones(), buttons);
  }
  if (showsCloseMark(rt, w)) zs.push_back(newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  hashSet(w, "PEDIT", num(0));
  hashSet(w, "PGRID", num(0));
  auto objs = objectsOf(w);
  for (size_t i = 0; i < objs.size(); ++i) {
    TouchObject& o = *objs[i];
    // Attaching comes before the zone and the painting, because both depend on the origin it sets.
    o.attachWindow(rt, w);
    // The zone carries the object's COMP, and runTouch() finds the object again by that name.
    // Objects sharing a COMP all lead to the first of them.
    zs.push_back(newZone("B", o.top(), o.left(), o.bottom(), o.right(), o.str("COMP")));
    o.paint(rt);
    // Only the first edit field and the first grid are recorded; others are reached by a click or
    // by their own key.
    if (o.kind == Kind::Edit && intOf(hashGet(w, "PEDIT")) == 0) hashSet(w, "PEDIT", num(double(i + 1)));
    if (o.kind == Kind::Grid && intOf(hashGet(w, "PGRID")) == 0) hashSet(w, "PGRID", num(double(i + 1)));
  }
  if (mouseUsed(rt)) paintStatusZones(rt, w.zones());
}

void touchHelp(Runtime& rt, const Window& w) {
  Value pages = Value::newArray();
  auto add = [&](const Window& p) {
    // A help page that could not be made is left out instead of stopping the help.
    if (p.valid()) pages.arrayPtr()->items.push_back(p.value());
  };
  add(helpExitKeys(rt, w));
  std::vector<std::string> keysHelp;
  for (auto& o : objectsOf(w))
    if (!o->str("CHEIE_EXPLICATIE").empty()) keysHelp.push_back(o->str("CHEIE_EXPLICATIE"));
  // The page needs some text even when no object explains its key.
  if (keysHelp.empty()) keysHelp.push_back("Fereastra tactila");
  add(newMessageWindow(rt, "mO", str("Taste de operare ale ferestrei tactile"), str("HELP"), keysHelp));
  std::vector<std::string> nav;
  if (indexed(w, "PEDIT"))
    for (const char* l :
         {"", "NAVIGARE SI EDITARE CAMP", "    \x1B , \x1A     - Un caracter la stinga/dreapta",
          "    BackSpace - Sterge car.din fata cursorului", "    Ctrl T    - Sterge cuvintul urmator din camp",
          "    Ctrl Y    - Sterge continutul campului", "    Ins       - Inserare:\xDC / Suprascrire:_"})
      nav.push_back(l);
  if (indexed(w, "PGRID"))
    for (const char* l : {"", "NAVIGARE SI EDITARE IN LISTA", "    \x18 , \x19      - linie  sus, jos",
                          "    Home, End  - Salt la inceput, sfarsit", "    PgUp, PgDn - pagina sus, jos",
                          "    Del        - Sterge randul curent", ""})
      nav.push_back(l);
  if (!nav.empty())
    add(newMessageWindow(rt, "mO", str("Taste de editare si navigare ale ferestrei tactile"), str("HELP"), nav));
  add(helpFuncKeys(rt, w));
  int last = 1;
  helpIndex(rt, pages, last);
}

void placeCursor(Runtime& rt, const Window& w) {
  // Called after steps that may have painted, since painting can leave the cursor elsewhere.
  // Without an edit field, shape 0 is set.
  if (ObjPtr e = indexed(w, "PEDIT"))
    e->initCursor(rt);
  else
    zSetCursor(rt, 0);
}

void operate(Runtime& rt, const Window& w, const ObjPtr& o, int k) {
  // The name is stored before any block runs, so ACCESARE and ACTIUNE can ask which object was
  // used. Labels are recorded too, though nothing else happens to them.
  hashSet(w, "LASTCOMP", str(o->str("COMP")));
  if (o->kind == Kind::Button) {
    if (truthy(runAction(rt, *o, "ACCESARE"))) runAction(rt, *o, "ACTIUNE");
  } else if (o->kind == Kind::Edit || o->kind == Kind::Grid) {
    o->sendKey(rt, k);
  }
}

Value runTouch(Runtime& rt, const Window& w) {
  const Value& keep = element(w.selection(), 3);
  // Only a window that asks for them keeps every global key; others keep F9 and Ctrl F1.
  bool previous = switchGlobalKeys(rt, keep.isLogical() && keep.asBool());
  // The previous key setting is restored by the destructor, so every return from the loop, and an
  // exception from a block, puts it back.
  struct Back {
    Runtime& rt;
    bool on;
    ~Back() { switchGlobalKeys(rt, on); }
  } back{rt, previous};
  placeCursor(rt, w);
  ObjPtr edit = indexed(w, "PEDIT"), grid = indexed(w, "PGRID");
  int carried = 0;
  std::string hovered;
  // With marker "A" the window's last key is handled first, as if just pressed, and the loop waits
  // for input only afterwards. The marker is cleared so that this happens once.
  if (w.marker() == "A") carried = w.lastKey();
  w.set(winItem::MouseMarker, str(""));
  for (;;) {
    int k = carried;
    carried = 0;
    if (k == 0) k = zInkey(rt, 0.0, "*");
    // Stored before anything is handled, so blocks called below can read the key.
    w.set(winItem::LastKey, num(k));
    if (isClick(k)) {
      // The close mark is tested before the objects, so it works even where an object lies under
      // it.
      if (onCloseMark(rt, w)) return Value::logical(false);
      // A click shows every object as it stands; the next move highlights again.
      for (auto& o : objectsOf(w)) o->paint(rt);
      hovered.clear();
      const CommonClick hit = commonClick(rt, w, [&] { touchHelp(rt, w); });
      if (hit == CommonClick::EscButton) return Value::logical(false);
      if (hit == CommonClick::Handled) {
        placeCursor(rt, w);
        continue;
      }
      std::string code, name;
      if (int i = zoneUnderPointer(rt, w, ""); i > 0) {
        const Value& z = element(w.zones(), size_t(i));
        code = textOf(element(z, zoneRec::Code));
        name = textOf(element(z, zoneRec::Text));
      }
      if (code == "c") {
        const Value& c = element(w.selection(), 2);
        if (c.isBlock())
          rt.evalBlock(c, {w.value()});
        else
          rt.callUpward(up::Z_CALCULATOR);
      } else if (code == "B") {
        // An object with an empty COMP is not found by name, so clicking it only beeps.
        Value ov = touchObject(rt, name, 0, w);
        if (ObjPtr o = objectOf(ov))
          operate(rt, w, o, k);
        else
          beepKey(rt);
      } else if (Value e = findKey(w.exitKeys(), k); !e.isNil() && pointerInside(rt, w)) {
        // A mouse button can be an exit key too, but only inside the window and where neither the
        // calculator button nor an object was hit.
        const Value& a = element(e, keyItem::Action);
        return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
      }
      placeCursor(rt, w);
      continue;
    }
    if (k == key::MouseMove) {
      // The button under the pointer is shown selected.
      std::string name;
      if (int i = zoneUnderPointer(rt, w, "B"); i > 0)
        name = textOf(element(element(w.zones(), size_t(i)), zoneRec::Text));
      // Painting happens only when the pointer reaches another object. Going from A to B repaints
      // A in its own colour and B as selected; moves within B cost nothing.
      if (name != hovered) {
        for (auto& o : objectsOf(w))
          if (o->kind == Kind::Button && (o->str("COMP") == name || o->str("COMP") == hovered))
            o->paint(rt, o->str("COMP") == name ? paletteItem::Selected : 0);
        hovered = name;
        if (mouseUsed(rt)) paintStatusZones(rt, w.zones());
        placeCursor(rt, w);
      }
      continue;
    }
    // A button release needs no answer, as the press was already handled; falling through would
    // beep.
    if (k == key::LeftUp || k == key::RightUp || k == 0) continue;
    // With an edit field present, Enter always confirms it and never reaches object keys or exit
    // keys.
    if (k == key::Enter && edit) {
      hashSet(w, "LASTCOMP", str(edit->str("COMP")));
      edit->sendKey(rt, -1);
      placeCursor(rt, w);
      continue;
    }
    // Esc ends the window before object keys and exit keys are searched.
    if (k == key::Esc) return Value::logical(false);
    // Object keys come before editing: a button whose CHEIE is 65 takes the letter A away from the
    // edit field.
    if (ObjPtr o = objectOf(touchObject(rt, "", k, w)); o && k != 0) {
      operate(rt, w, o, k);
      placeCursor(rt, w);
      continue;
    }
    if (Value e = findKey(w.exitKeys(), k); !e.isNil()) {
      const Value& a = element(e, keyItem::Action);
      // The exit block's value becomes the window's result; an exit key without a block ends the
      // window with an empty value.
      return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
    }
    const bool editKey = (k >= 32 && k <= 127) || k == key::Left || k == key::Right || k == key::ctrl_letter('T') ||
                         k == key::ctrl_letter('Y') || k == key::Del || k == key::Backspace || k == key::Ins;
    // Home and End go to the grid here, while Left and Right go to the edit field, so both can be
    // used without switching between them.
    const bool gridKey = k == key::Home || k == key::End || k == key::Up || k == key::Down || k == key::PgDn ||
                         k == key::PgUp || k == key::WheelUp || k == key::WheelDown;
    if (edit && editKey) {
      edit->sendKey(rt, k);
    } else if (grid && gridKey) {
      // sendKey() knows no wheel codes, so a turn of the wheel is passed on as one line up or
      // down.
      grid->sendKey(rt, k == key::WheelUp ? key::Up : k == key::WheelDown ? key::Down : k);
      placeCursor(rt, w);
    } else {
      beepKey(rt);
    }
  }
}

}  // namespace

Value readTouchDescription(Runtime& rt, const std::string& aliasIn, const std::string& windowName) {
  Value out = Value::newArray();
  std::string alias(xb::alltrim(aliasIn));
  Value save = Value::newArray();
  auto& wa = xdb::workAreas(rt);
  // The current work area is noted before useAlias(), which may change it, and selected again on
  // each way out once the alias is open.
  const int keep = wa.currentArea();
  if (!useAlias(rt, str(alias), save, "RS", Value())) return out;
  try {
    xdb::Area* a = frame::areaOf(rt, alias);
    if (a) {
      dbf::Table& t = *a->table;
      const std::string prefix = "S" + xb::upper(alias);
      const int fName = t.fieldIndex(prefix + "06"), fActive = t.fieldIndex(prefix + "A1");
      for (t.goTop(); !t.eof(); t.skip()) {
        // A table without the A1 field has all its rows active, but without the name field no row
        // can match and the result is empty.
        if (fActive >= 0 && xb::alltrim(t.getString(size_t(fActive))) != "D") continue;
        if (fName < 0 || xb::trimmed(t.getString(size_t(fName))) != xb::alltrim(windowName)) continue;
        // Table order becomes object order, which decides the painting order and which edit field
        // and grid get the keyboard.
        out.arrayPtr()->items.push_back(objectFromRow(rt, t, prefix)->self());
      }
    }
  } catch (...) {
    // Building an object compiles script text, which may throw; the alias is closed and the area
    // restored before the error goes on.
    closeAlias(rt, Value(), save);
    wa.selectArea(keep);
    throw;
  }
  closeAlias(rt, Value(), save);
  wa.selectArea(keep);
  return out;
}

Window newTouchWindow(Runtime& rt, const Value& typeIn, const Value& top, const Value& left, const Value& bottom,
                      const Value& right, const Value& title, const Value& palette, const Value& objects,
                      const Value& selIn) {
  con::Console& c = console(rt);
  std::string type = typeIn.isString() ? typeIn.asString() : std::string();
  // The type must contain a T: "M" becomes "TM", and a missing type becomes "T".
  if (type.find('T') == std::string::npos) type = "T" + type;
  // The elements are, in order, whether to drop the frame action, the calculator (true or a
  // block), and whether to keep every global key. By default only the last is on.
  Value sel = selIn.isArray() ? selIn : arrayOf({Value::logical(false), Value::logical(false), Value::logical(true)});
  Window w =
      newWindow(rt, str(type), top.isNumber() ? top : num(1), left.isNumber() ? left : num(1),
                bottom.isNumber() ? bottom : num(c.maxrow() - 1), right.isNumber() ? right : num(c.maxcol()), title,
                palette, objects.isArray() ? objects : Value::newArray(), sel, block(rt, "{|w| RUNTOUCHW(w)}"));
  if (truthy(element(sel, 1))) w.set(winItem::FrameAction, Value());
  // The blocks find their functions by name when evaluated, so registerTouchWindows() must have
  // run by then.
  w.set(winItem::CreateAction, block(rt, "{|w| ZT_CREATE(w)}"));
  w.set(winItem::DestroyAction, block(rt, "{|w| ZT_DESTROY(w)}"));
  w.set(winItem::KindState, Value::newHash());
  hashSet(w, "PEDIT", num(0));
  hashSet(w, "PGRID", num(0));
  hashSet(w, "LASTCOMP", str(""));
  hashSet(w, "CALC", element(sel, 2));
  hashSet(w, "FUNCKEYS", Value());
  w.set(winItem::Cursor, num(1));
  // HLPTOUCHW gets no argument and looks up the active window itself.
  setKey(w.funcKeys(),
         newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| HLPTOUCHW()}")));
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Revenire", block(rt, "{|| .F.}")));
  return w;
}

Value touchObject(Runtime& rt, const std::string& name, int code, const Window& wIn) {
  Window w = wIn.valid() ? wIn : activeWindow(rt);
  if (!w.valid()) return Value();
  for (auto& o : objectsOf(w))
    if ((!name.empty() && o->str("COMP") == xb::alltrim(name)) || (code != 0 && o->num("CHEIE") == code))
      return o->self();
  return Value();
}

bool validNumberText(const std::string& textIn, int intDigits, int decimals, bool rejectZero, bool rejectNegative,
                     std::string& message) {
  message.clear();
  std::string t(xb::alltrim(textIn));
  int points = 0, minus = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.')
      ++points;
    else if (c == '-') {
      ++minus;
      // 99 marks the text as invalid whatever follows: "-5" leaves minus at 1, while "1-2" is
      // refused. A plus sign, a letter or an inner space does the same through points.
      if (i != 0) minus = 99;
    } else if (!(c >= '0' && c <= '9')) {
      points = 99;
    }
  }
  // An empty text reads as 0: the zero check answers for it.
  if (points > 1 || minus > 1) {
    message = "Numar invalid!";
    return false;
  }
  const double v = std::strtod(t.c_str(), nullptr);
  if (v < 0 && rejectNegative) {
    message = "Numar<0!";
    return false;
  }
  if (v == 0 && rejectZero) {
    message = "Numar=0!";
    return false;
  }
  if (intDigits >= 0 || decimals >= 0) {
    std::string d = t[0] == '-' ? t.substr(1) : t;
    // Zeros at the end are removed only after a point: "12.500" counts as 2 digits and 1 decimal,
    // "12.00" as no decimals, and "100" keeps its 3 digits. Leading zeros do count.
    if (d.find('.') != std::string::npos) {
      while (!d.empty() && d.back() == '0') d.pop_back();
      if (!d.empty() && d.back() == '.') d.pop_back();
    }
    const size_t dot = d.find('.');
    const int dec = dot == std::string::npos ? 0 : int(d.size() - dot - 1);
    const int ints = int(dot == std::string::npos ? d.size() : dot);
    // When only the digit limit is given, decimals is -1 and is taken as 0, so a fraction is
    // refused.
    if (dec > std::max(0, decimals)) {
      message = "Numar cu prea multe zecimale!";
      return false;
    }
    // A digit limit of 0 or -1 leaves the whole part unlimited.
    if (intDigits > 0 && ints > intDigits) {
      message = "Numar prea mare!";
      return false;
    }
  }
  return true;
}

void registerTouchWindows(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("ZT_READTOUCHWDESCR", [](Runtime& rt, Args& a) { return readTouchDescription(rt, a.str(0), a.str(1)); });
  reg("Z_NEWTOUCHW", [](Runtime& rt, Args& a) {
    return newTouchWindow(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]).value();
  });
  reg("ZT_GETOBJBYNAME",
      [](Runtime& rt, Args& a) { return touchObject(rt, a.str(0), (int)a.integer(1, 0), Window(a[2])); });
  reg("ZT_VALSNR", [](Runtime&, Args& a) {
    std::string msg;
    // A limit not passed (NIL) is -1; 0 decimals passed still refuses a fraction.
    bool ok = validNumberText(a.str(0), a.has(1) ? (int)a.integer(1, 0) : -1, a.has(2) ? (int)a.integer(2, 0) : -1,
                              !a.has(3) || a.logical(3),
                              !a.has(4) || a.logical(4), msg);
    // The message is handed back only to a caller that passed a variable by reference.
    if (a.isRef(5)) a.set(5, str(msg));
    return Value::logical(ok);
  });
  reg("RUNTOUCHW", [](Runtime& rt, Args& a) { return runTouch(rt, Window(a[0])); });
  reg("ZT_CREATE", [](Runtime& rt, Args& a) {
    createTouch(rt, Window(a[0]));
    return Value();
  });
  // The objects let go of the window and of their field, which point back at them.
  reg("ZT_DESTROY", [](Runtime&, Args& a) {
    for (auto& o : objectsOf(Window(a[0]))) {
      o->data.erase("PWIN");
      o->data.erase("WGET");
      // Without a field, attachWindow() makes a new one if the object is used again; the entry
      // survives in VALUE and OTEXT.
      o->field.reset();
    }
    return Value();
  });
  reg("HLPTOUCHW", [](Runtime& rt, Args&) {
    if (Window w = activeWindow(rt); w.valid()) touchHelp(rt, w);
    return Value();
  });
  reg("ZT_EDITVALUE", [](Runtime&, Args& a) {
    ObjPtr o = objectOf(a[0]);
    if (!o) return Value();
    // One block serves both ways: with a value it stores, without one or with NIL it only reads.
    if (a.count() > 1 && !a[1].isNil()) {
      o->at("VALUE") = a[1];
      std::string t = a[1].isString() ? std::string(xb::rtrim(a[1].asString())) : std::string();
      if (a[1].isNumber()) {
        char b[64];
        std::snprintf(b, sizeof b, "%.10g", a[1].asNumber());
        t = b;
      }
      Value lines = Value::newArray();
      lines.arrayPtr()->items.push_back(str(t));
      // OTEXT follows the value, so the next attachWindow(), which reloads from OTEXT, keeps what
      // was entered. A number is stored without needless zeros: 12.50 becomes "12.5".
      o->at("OTEXT") = lines;
    }
    return o->at("VALUE");
  });
}

}  // namespace frame
