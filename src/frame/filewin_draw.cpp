// Table window: rows, headings, the filter row, the frame and the zones.
#include "frame/filewin_parts.h"
#include "frame/records.h"
#include "xbase/text.h"
#include "xbase/convert.h"
#include "frame/zones.h"

namespace frame::tablewin {

// The result is exactly as wide as the column: a longer text is cut and a shorter one filled with
// blanks, so that painting a cell also wipes what stood there before. The column's picture shapes
// the value when there is one, else the value is shown by the runtime's settings.
std::string cellText(Runtime& rt, const Col& c) {
  Value v = rt.evalBlock(element(c.rec, fileWinCol::ValueAction));
  std::string s = !c.picture().empty() ? xb::transformText(rt, v, c.picture()) : xb::displayText(v, rt.settings);
  s.resize(size_t(c.width()), ' ');
  return s;
}

// Paints list row r (1-based) from the current record, or blank.
void paintRow(Runtime& rt, const Window& w, const std::vector<Col>& cols, int r, bool record, bool high, bool deleted) {
  con::Console& c = console(rt);
  const int row = listTop(w) + r - 1;
  const int col0 = w.originCol();
  con::Attr a = attrOf(rt, high ? paletteItem::Selected : paletteItem::Normal);
  // A column that runs past the window is cut at its frame, as its heading is.
  const int width = std::max(0, w.framed() ? w.right() - w.left() - 1 : w.right() - w.left() + 1);
  bool first = true;
  for (auto& col : cols) {
    if (col.hidden()) continue;
    // The separator takes the cell just left of the column, so it may still fit where the text
    // does not: with width 20, a column at position 20 gets its separator in cell 19 and is then
    // skipped below.
    if (!first && col.pos() - 1 < width) {
      con::Attr sa = attrOf(rt, paletteItem::Normal);
      // A deleted record shows asterisks instead of the lines between its columns. They keep the
      // normal colour on the highlighted row too.
      c.say(row, col0 + col.pos() - 1, std::string(1, record && deleted ? '*' : box::VLine), sa);
    }
    first = false;
    if (col.pos() >= width) continue;
    const std::string text = record ? cellText(rt, col) : std::string(size_t(col.width()), ' ');
    c.say(row, col0 + col.pos(), text.substr(0, size_t(width - col.pos())), a);
  }
}

// Row 0, which marks an empty list, and rows past the page are ignored, so callers may pass the
// selection's row unchecked. With no records or at the end of the table the row is painted blank.
void paintCurrent(Runtime& rt, const Window& w, Nav& nav, int r, bool high) {
  if (r < 1 || r > rowsOf(w)) return;
  const bool rec = !nav.empty() && !nav.t().eof();
  paintRow(rt, w, nav.cols, r, rec, high, rec && nav.t().deleted());
}

// The cursor stands after the last character of the current column's filter, but stays on the
// column's last cell once the text fills it: in a column 8 wide, 3 characters put it at offset 3,
// and 8 or more at offset 7.
void placeCursor(Runtime& rt, const Window& w) {
  if (!stFlag(w, fileWinState::FilterRow)) return;
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur < 1 || cur > (int)cols.size()) return;
  const Col& c = cols[size_t(cur - 1)];
  console(rt).setpos(w.bottom() - 1, w.originCol() + c.pos() + std::min((int)c.filter().size(), c.width() - 1));
}

void drawFilterRow(Runtime& rt, const Window& w) {
  if (!stFlag(w, fileWinState::FilterRow)) return;
  con::Console& c = console(rt);
  auto cols = columnsOf(w);
  const int ic = st(w, fileWinState::IndexColumn);
  // BOX_SD set to ON, in either case and with blanks around it, selects the other character for
  // marking the index column.
  const char* box = std::getenv("BOX_SD");
  const char marker = box && xb::upper(xb::alltrim(box)) == "ON" ? '\xFB' : '\x1E';
  con::Attr border = attrOf(rt, paletteItem::Border);
  const int col0 = w.originCol();
  const int width = w.right() - w.left() - 1;
  // The whole rule goes down first; the joints and the index marker are then written over it.
  c.say(w.bottom() - 2, col0, std::string(size_t(std::max(0, width)), box::HLine), border);
  bool first = true;
  for (size_t i = 0; i < cols.size(); ++i) {
    const Col& col = cols[i];
    if (col.hidden()) continue;
    if (!first && col.pos() - 1 < width) {
      c.say(w.bottom() - 2, col0 + col.pos() - 1, std::string(1, box::TeeDown), border);
      c.say(w.bottom() - 1, col0 + col.pos() - 1, std::string(1, box::VLine), border);
    }
    first = false;
    if (col.pos() >= width) continue;
    // The index column is counted from 1, so the values 0 and -1 match no column and leave the
    // rule unmarked.
    if ((int)i + 1 == ic) c.say(w.bottom() - 2, col0 + col.pos(), std::string(1, marker), border);
    // Filling up with blanks erases characters taken off the filter since the last drawing; a text
    // longer than the cell is cut.
    std::string f = col.filter();
    f.resize(size_t(std::min(col.width(), width - col.pos())), ' ');
    c.say(w.bottom() - 1, col0 + col.pos(), f, attrOf(rt, col.lockedCol() ? paletteItem::Locked : paletteItem::Bright));
  }
}

std::vector<HeadingColumn> headingColumns(const Window& w) {
  std::vector<HeadingColumn> out;
  for (auto& c : columnsOf(w))
    if (!c.hidden()) out.push_back({c.pos(), c.heading()});
  return out;
}

// The standard frame, then the joints of the heading and filter lines.
void drawTableFrame(Runtime& rt, const Window& w, const std::string& joints) {
  drawFrame(rt, w, joints);
  con::Console& c = console(rt);
  // The joints move the cursor, so its place after the frame is kept and put back at the end. They
  // are drawn in the console's current colour, which the caller must have set.
  const int row = c.row(), col = c.col();
  drawHeadingJoints(rt, w, headingColumns(w));
  if (stFlag(w, fileWinState::FilterRow)) {
    c.say(w.bottom() - 2, w.left(), std::string(1, box::TeeRight), c.colour());
    c.say(w.bottom() - 2, w.right(), std::string(1, box::TeeLeft), c.colour());
  }
  c.setpos(row, col);
}

void drawHeadings(Runtime& rt, const Window& w) { drawColumnHeadings(rt, w, headingColumns(w)); }

// Each optional part brings its own comma, and the ESC part closes the line, so any mix of flags
// reads correctly.
std::string statusText(bool filterRow, bool f10, bool enter) {
  std::string s = "Shift F1-ajutor, ";
  if (filterRow) s += "F1-ajutor filtru, ";
  if (f10) s += "F10-meniu, ";
  if (enter) s += "ENTER-acceptare, ";
  return s + "ESC-revenire";
}

void createFileWindow(Runtime& rt, const Window& w) {
  const bool filterRow = stFlag(w, fileWinState::FilterRow);
  const bool f10 = !findKey(w.funcKeys(), key::F10).isNil();
  const Value enterKey = findKey(w.exitKeys(), key::Enter);
  // Only a window driven by a menu bar while the mouse is in use keeps the status line it has.
  if (!mouseUsed(rt) || !stFlag(w, fileWinState::ByBar))
    w.set(winItem::StatusLine, str(statusText(filterRow, f10, !enterKey.isNil())));
  // A double click runs the action of Enter, unless the window has an exit of its own for it.
  if (!enterKey.isNil() && findKey(w.exitKeys(), key::LeftDouble).isNil())
    setKey(w.exitKeys(), newKey(key::LeftDouble, "", element(enterKey, keyItem::Action)));
  drawHeadings(rt, w);
  drawFilterRow(rt, w);
  {
    // The frame was drawn before the client origin was known.
    int old = setColourIndex(rt, paletteItem::Border);
    drawTableFrame(rt, w, "");
    setColourIndex(rt, old);
  }
  // The zones start from an empty list, so that creating the window again does not double them.
  // The reference below must be taken after this reset to fill the new list.
  w.set(winItem::MouseZones, Value::newArray());
  auto& zs = w.zones().arrayPtr()->items;
  const int R = rowsOf(w);
  if (R > 0) zs.push_back(newZone("L", listTop(w), w.originCol(), listTop(w) + R - 1, w.right() - 1, ""));
  if (filterRow) {
    auto cols = columnsOf(w);
    // Hidden and locked columns get no zone. The zone carries the column's number, counted from 1
    // over all columns, hidden ones included.
    for (size_t i = 0; i < cols.size(); ++i)
      if (!cols[i].hidden() && !cols[i].lockedCol())
        zs.push_back(newZone("F", w.bottom() - 1, w.originCol() + cols[i].pos(), w.bottom() - 1,
                             w.originCol() + cols[i].pos() + cols[i].width() - 1, std::to_string(i + 1)));
  }
  if (showsCloseMark(rt, w)) zs.push_back(newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  if (mouseUsed(rt)) {
    Value buttons = Value::newArray();
    auto add = [&](const char* code, const char* text) {
      buttons.arrayPtr()->items.push_back(arrayOf({str(code), str(text)}));
    };
    add("?", "Help");
    if (filterRow) add("h", "F1");
    add("f", "Fx");
    add("A", "|<");
    add("U", "<<");
    add("u", "<");
    add("d", ">");
    add("D", ">>");
    add("Z", ">|");
    if (!stFlag(w, fileWinState::ByBar)) add("S", "Enter");
    add("x", "Esc");
    buildStatusZones(rt, w.zones(), buttons);
  }
  // Only the surroundings of the list are drawn here; the mark makes the next stabilizing paint
  // the rows.
  setStable(w, false);
}
}  // namespace frame::tablewin
