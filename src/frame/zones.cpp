/*
 * Keeps a window's clickable rectangles as script arrays in the window's zone list and works out
 * which one the mouse is on. newZone builds such an array and zoneOf turns it back into a checked
 * ZoneView, which the search, shift and paint routines work from. Edges are inclusive and in the
 * same screen coordinates as the mouse, so a window that moves must have its zones shifted too.
 * Status-line buttons share the list with the window's own zones and are told apart by their rows
 * alone. On a click, commonClick names the outcome and closedByClick turns it into a yes or no on
 * ending the window.
 */
#include "frame/zones.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "console/screen.h"
#include "frame/keys.h"
#include "frame/records.h"
#include "frame/screen_glue.h"

namespace frame {

namespace {

bool pointIn(int r, int c, int top, int left, int bottom, int right) {
  return r >= top && r <= bottom && c >= left && c <= right;
}

}  // namespace

// The letters' case matters. A window with type '-' shows the mark only if it also has 'X'; one
// without '-' shows it unless it has 'x'. An unframed window, type 'I' or a session without a
// mouse rules it out first.
bool showsCloseMark(Runtime& rt, const Window& w) {
  if (!w.framed() || w.hasType('I') || !mouseUsed(rt)) return false;
  bool dash = w.hasType('-');
  return (dash && w.hasType('X')) || (!dash && !w.hasType('x'));
}

bool pointerInside(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  return w.valid() && pointIn(c.mouse_row(), c.mouse_col(), w.top(), w.left(), w.bottom(), w.right());
}

// The mark takes three columns of the top row just left of the corner: with right = 60 these are
// 57 to 59. addCloseZone lays its zone on the same columns, so the two must change together.
bool onCloseMark(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  return showsCloseMark(rt, w) && c.mouse_row() == w.top() && c.mouse_col() >= w.right() - 3 &&
         c.mouse_col() <= w.right() - 1;
}

namespace {

struct ZoneView {
  std::string code;
  int top = 0, left = 0, bottom = 0, right = 0;
  Value text;
  bool active = true;
};

// Turns a script array into a zone, or nothing when it isn't an array or has fewer than five
// items. A code that is no string reads as empty, and a zone counts as active unless its Active
// item is a logical false.
std::optional<ZoneView> zoneOf(const Value& z) {
  if (!z.isArray() || z.arrayPtr()->items.size() < 5) return std::nullopt;
  ZoneView v;
  const Value& code = element(z, zoneRec::Code);
  v.code = code.isString() ? code.asString() : std::string();
  v.top = intOf(element(z, zoneRec::Top));
  v.left = intOf(element(z, zoneRec::Left));
  v.bottom = intOf(element(z, zoneRec::Bottom));
  v.right = intOf(element(z, zoneRec::Right));
  v.text = element(z, zoneRec::Text);
  if (element(z, zoneRec::Active).isLogical()) v.active = element(z, zoneRec::Active).asBool();
  return v;
}

}  // namespace

// The list is searched in order, so where zones overlap the earlier one wins. An empty prefix
// matches any code, while a code shorter than the prefix never matches. The index is 1-based to
// leave 0 for no hit.
int zoneUnderPointer(Runtime& rt, const Window& w, const std::string& prefix) {
  if (!w.valid()) return 0;
  con::Console& c = console(rt);
  auto& zs = w.zones().arrayPtr()->items;
  for (size_t i = 0; i < zs.size(); ++i) {
    auto z = zoneOf(zs[i]);
    if (z && z->active && z->code.compare(0, prefix.size(), prefix) == 0 &&
        pointIn(c.mouse_row(), c.mouse_col(), z->top, z->left, z->bottom, z->right))
      return (int)i + 1;
  }
  return 0;
}

Value newZone(const std::string& code, int top, int left, int bottom, int right, const std::string& text, bool active) {
  return arrayOf({str(code), num(top), num(left), num(bottom), num(right), str(text), Value::logical(active)});
}

// Status buttons are skipped because they belong to the screen's last rows, not to the window.
// Items that zoneOf rejects are skipped too, so the elements changed below are known to exist.
void shiftZones(Runtime& rt, const Window& w, int dr, int dc) {
  for (auto& z : w.zones().arrayPtr()->items) {
    if (isStatusZone(rt, z) || !zoneOf(z)) continue;
    for (size_t i : {zoneRec::Top, zoneRec::Bottom}) setElement(z, i, num(element(z, i).asNumber() + dr));
    for (size_t i : {zoneRec::Left, zoneRec::Right}) setElement(z, i, num(element(z, i).asNumber() + dc));
  }
}

// Appends to the list without clearing it. Each button is its text plus a blank on either side,
// with one free column between buttons. With "Help", "Fx" and "Esc" the widths are 6, 4 and 5, so
// total is 15 + 2 = 17; with maxcol 79 the first starts at (79 - 17) / 2 = 31, and the zones cover
// columns 31-36, 38-41 and 43-47.
void buildStatusZones(Runtime& rt, const Value& zones, const Value& buttons) {
  if (!zones.isArray() || !buttons.isArray()) return;
  con::Console& c = console(rt);
  struct B {
    std::string code, text;
    bool active;
  };
  std::vector<B> bs;
  int total = 0;
  for (auto& b : buttons.arrayPtr()->items) {
    if (!b.isArray() || b.arrayPtr()->items.size() < 2) continue;
    const Value &code = element(b, statusButton::Code), &text = element(b, statusButton::Text),
                &active = element(b, statusButton::Active);
    // Only an explicit logical false makes a button inactive, so the two-item form {code, text}
    // gives an active one.
    B x{code.isString() ? code.asString() : "", text.isString() ? text.asString() : "",
        !(active.isLogical() && !active.asBool())};
    total += (int)x.text.size() + 2;
    bs.push_back(std::move(x));
  }
  if (bs.empty()) return;
  total += (int)bs.size() - 1;
  int col = (int)std::floor((c.maxcol() - total) / 2.0);
  for (auto& b : bs) {
    int width = (int)b.text.size() + 2;
    zones.arrayPtr()->items.push_back(
        newZone(b.code, c.maxrow() - 1, col, c.maxrow(), col + width - 1, b.text, b.active));
    col += width + 1;
  }
}

void addStatusButtons(Runtime& rt, const Window& w, bool onlyEsc) {
  if (!mouseUsed(rt)) return;
  Value buttons = Value::newArray();
  if (!onlyEsc) {
    buttons.arrayPtr()->items.push_back(arrayOf({str("?"), str("Help")}));
    buttons.arrayPtr()->items.push_back(arrayOf({str("f"), str("Fx")}));
  }
  buttons.arrayPtr()->items.push_back(arrayOf({str("x"), str("Esc")}));
  buildStatusZones(rt, w.zones(), buttons);
}

// Goes by position only: any zone that covers exactly the last two rows counts as a status button,
// whatever its code.
bool isStatusZone(Runtime& rt, const Value& zone) {
  auto z = zoneOf(zone);
  con::Console& c = console(rt);
  return z && z->bottom == c.maxrow() && z->top == c.maxrow() - 1;
}

// Paints buttons on the last row only, though their zones also take the row above and react to the
// pointer there. The cursor is put back at the end, since the painting moves it.
void paintStatusZones(Runtime& rt, const Value& zones) {
  if (!zones.isArray()) return;
  con::Console& c = console(rt);
  con::DispBatch batch(c);
  const int row = c.row(), col = c.col();
  // The line has to be laid down before the loop, otherwise it would cover the buttons.
  bottomLine(rt, "", paletteItem::Help);
  for (auto& zv : zones.arrayPtr()->items) {
    auto z = zoneOf(zv);
    if (!z) continue;
    bool under = pointIn(c.mouse_row(), c.mouse_col(), z->top, z->left, z->bottom, z->right);
    if (isStatusZone(rt, zv)) {
      std::string text = " " + (z->text.isString() ? z->text.asString() : std::string()) + " ";
      sayAt(rt, c.maxrow(), z->left, text,
            !z->active ? paletteItem::Help
            : under    ? paletteItem::Selected
                       : paletteItem::Unselect);
    } else if (z->code == "X") {
      // The whole mark is drawn in the border colour first, then just its letter is highlighted
      // when the pointer is on it.
      sayAt(rt, z->top, z->left, " X ", paletteItem::Border);
      if (under) sayAt(rt, z->top, z->left + 1, "X", paletteItem::Selected);
    }
  }
  c.setpos(row, col);
}

// When no zone is hit, *textNumber is left untouched, so the caller sets its own starting value,
// as itemZoneUnderPointer does.
std::string zoneCodeAt(Runtime& rt, const Window& w, const std::string& prefix, int* textNumber) {
  const int i = zoneUnderPointer(rt, w, prefix);
  if (i == 0) return "";
  const Value& z = itemsOf(w.zones())[size_t(i - 1)];
  if (textNumber) {
    // A text gives its leading number, so "12" becomes 12 and a text with no number becomes 0.
    const Value& t = element(z, zoneRec::Text);
    *textNumber = t.isString() ? std::atoi(t.asString().c_str()) : t.isNumber() ? int(t.asInt()) : 0;
  }
  const Value& code = element(z, zoneRec::Code);
  return code.isString() ? code.asString() : std::string();
}

int itemZoneUnderPointer(Runtime& rt, const Window& w) {
  int item = 0;
  return zoneCodeAt(rt, w, "M", &item).empty() ? 0 : item;
}

void addCloseZone(Runtime& rt, const Window& w) {
  if (showsCloseMark(rt, w))
    w.zones().arrayPtr()->items.push_back(newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
}

// The close mark is tested by its place on the frame, so it works even if no "X" zone was added.
// Codes are case-sensitive: "x" is the Esc button, while "X" is the mark's own zone and falls
// through to None.
CommonClick commonClick(Runtime& rt, const Window& w, const std::function<void()>& help) {
  if (onCloseMark(rt, w)) return CommonClick::CloseMark;
  const std::string code = zoneCodeAt(rt, w);
  if (code == "x") return CommonClick::EscButton;
  if (code == "f") {
    zFx(rt, w);
    return CommonClick::Handled;
  }
  if (code == "?") {
    help();
    return CommonClick::Handled;
  }
  return CommonClick::None;
}

bool closedByClick(CommonClick hit, const Window& w) {
  // Only the Esc button sets the last key; after a click on the close mark it stays as it was.
  if (hit == CommonClick::EscButton) w.set(winItem::LastKey, num(con::key::Esc));
  return hit == CommonClick::CloseMark || hit == CommonClick::EscButton;
}

}  // namespace frame
