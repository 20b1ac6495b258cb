// The F10 menu of a table window: the operations its screen allows, named
// by letters, those that need a record left out while the window shows
// none, each run through the screen's dispatcher X_OPBLOCK.
#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "shell/operations/operations.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell::ops {

using xb::make::num;
using xb::make::str;

namespace {

namespace key = con::key;

// One operation a screen can allow. The screen's letter selects the row; the letter and sub-letter
// inside item are what the dispatcher receives, and they can differ from it.
struct LetterItem {
  char letter;
  bool needsRecord;
  OperationItem item;
};

// Table order is menu order, whatever the order of the screen's letters. 'A' and 'r' look the same
// and share a key, but 'r' sends "A" with "r"; 'o' likewise sends "A" with "o". Key 0 means no
// shortcut.
const LetterItem kItems[] = {
    {'V', true, {"Vizualizare            Alt V", key::AltV, "V", ""}},
    {'E', true, {"Modificare             Alt M", key::AltM, "E", ""}},
    {'t', true, {"Modificare TVA         Alt T", key::AltT, "t", ""}},
    {'A', false, {"Adaugare               Alt A", key::AltA, "A", ""}},
    {'r', false, {"Adaugare               Alt A", key::AltA, "A", "r"}},
    {'R', false, {"Adaugare retur         Alt R", key::AltR, "A", "R"}},
    {'o', true, {"Copiere                Alt C", key::AltC, "A", "o"}},
    {'D', true, {"Stergere               Alt S", key::AltS, "D", ""}},
    {'d', true, {"Stergere toate              ", 0, "d", ""}},
};

// The firm's bank accounts exist only where the partners' layer offers them.
bool firmBanks(Runtime& rt) {
  // Both functions are looked for first because the expression below calls them.
  if (!rt.hasFunction("PART_CSUPL") || !rt.hasFunction("FIRM_B123")) return false;
  const Value v = rt.evalText("part_csupl() .AND. firm_b123()");
  return v.isLogical() && v.asBool();
}

// The active window when it is a table window.
frame::Window tableWindow(Runtime& rt) {
  // Any other kind of window gives an invalid one, which callers test with valid().
  frame::Window w = frame::activeWindow(rt);
  return w.valid() && w.kind() == 'f' ? w : frame::Window();
}

int windowArea(const frame::Window& w) { return frame::intOf(frame::element(w.selection(), frame::fileWinSel::Area)); }

// Work area numbers serve as catalogue slot numbers here. Without a table window the current area
// is used, and a number outside the catalogue gives "".
std::string userNameOf(Runtime& rt, const frame::Window& w) {
  const int area = w.valid() ? windowArea(w) : xdb::workAreas(rt).currentArea();
  return area > 0 && area <= frame::catalogueSize(rt) ? frame::slot(rt, area).userName : std::string();
}

}  // namespace

// The letters are case-sensitive: 'D' deletes one record, 'd' all. For alias "firm", V and E open
// out into several entries, still only with a record. So "VA" gives just the add entry without a
// record, and with one gives F, O, B if banks are offered, W, then the add entry.
std::vector<OperationItem> operationItems(Runtime& rt, const std::string& letters, bool hasRecord,
                                          const std::string& alias) {
  std::vector<OperationItem> out;
  const bool firm = xb::lower(alias) == "firm";
  for (const LetterItem& li : kItems) {
    if (letters.find(li.letter) == std::string::npos || (li.needsRecord && !hasRecord)) continue;
    if (firm && li.letter == 'V') {
      out.push_back({"Vizualizare            Alt V", key::AltV, "V", "F"});
      out.push_back({"Vizualizare Observatii      ", 0, "V", "O"});
      if (firmBanks(rt)) out.push_back({"Conturi la banci            ", 0, "V", "B"});
      out.push_back({"Pagina Web                  ", 0, "V", "W"});
    } else if (firm && li.letter == 'E') {
      out.push_back({"Modificare             Alt M", key::AltM, "E", "F"});
      out.push_back({"Modificare Observatii  Alt N", key::AltN, "E", "O"});
      if (firmBanks(rt)) out.push_back({"Conturi la banci            ", 0, "E", "B"});
    } else {
      out.push_back(li.item);
    }
  }
  return out;
}

// Marks the n-th text, counting from 1, and blanks the mark of the others, changing the list in
// place. The first character is overwritten, so each text needs a spare leading column; an empty
// one becomes a single blank. Returns the marked text, or "" when n matches none.
std::string markOption(const Value& items, int n) {
  std::string chosen;
  int i = 0;
  for (const Value& item : frame::itemsOf(items)) {
    ++i;
    Value text = item.isArray() ? frame::element(item, frame::pc::Text) : item;
    std::string t = text.isString() ? text.asString() : std::string();
    if (t.empty()) t = " ";
    t[0] = i == n ? '\x10' : ' ';
    if (item.isArray())
      frame::setElement(item, frame::pc::Text, str(t));
    else
      items.arrayPtr()->items[size_t(i - 1)] = str(t);
    if (i == n) chosen = t;
  }
  return chosen;
}

// The pop-up of commands at row 4 (row 1 on a short screen) ending at
// right; the chosen command's action runs once the pop-up is gone.
bool runOperationsMenu(Runtime& rt, const std::string& title, Value commands, int right) {
  // A reference into the commands array itself, so the trimmed texts below are the ones the pop-up
  // shows.
  auto& items = commands.arrayPtr()->items;
  if (items.empty()) return false;
  size_t width = 0;
  for (Value& c : items) {
    const Value& t = frame::element(c, frame::pc::Text);
    const std::string trimmed(xb::alltrim(t.isString() ? t.asString() : ""));
    frame::setElement(c, frame::pc::Text, str(trimmed));
    width = std::max(width, trimmed.size());
  }
  // A second pass, because an empty text becomes a line as wide as the longest text, known only
  // after the first.
  for (Value& c : items)
    if (frame::element(c, frame::pc::Text).asString().empty())
      frame::setElement(c, frame::pc::Text, str(std::string(width, '\xC4')));
  con::Console& c = frame::console(rt);
  // Under 17 rows counts as short: 16 rows start at row 1, 17 at row 4.
  const int top = c.maxrow() + 1 < 17 ? 1 : 4;
  // Three columns are added to the text width: a width of 28 ending at 72 starts at 41. A narrow
  // screen stops it at column 0.
  const int left = std::max(0, right - int(width) - 3);
  frame::Window p = frame::newPulldownMenu(rt, str(""), num(top), num(left), Value(), num(right), str(title),
                                           str("POPUP"), commands, frame::arrayOf({num(1)}));
  frame::setKey(p.exitKeys(),
                frame::newKey(con::key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  const Value r = frame::pulldownWindow(rt, p);
  // Anything but .T. means nothing was chosen, and no action runs.
  if (!(r.isLogical() && r.asBool())) return false;
  // The window's position counts from 1; the clamp keeps it inside the list, which the test at the
  // top has shown not to be empty.
  const Value& chosen = items[size_t(std::clamp(p.current(), 1, int(items.size())) - 1)];
  const Value& action = frame::element(chosen, frame::pc::Action);
  if (action.isBlock()) rt.evalBlock(action);
  return true;
}

bool xF10(Runtime& rt, const std::string& letters, const Value& extra) {
  // Declared ahead of the native blocks made below, so it is still in place when the pop-up runs
  // one of them.
  frame::NativeScope natives(rt);
  frame::Window table = tableWindow(rt);
  // Without a table window there is no record either, so only the operations that need none are
  // offered.
  const bool hasRecord = table.valid() && frame::intOf(frame::element(table.selection(), frame::fileWinSel::Row)) > 0;
  std::string alias;
  if (table.valid())
    if (xdb::Area* a = xdb::workAreas(rt).area(windowArea(table))) alias = a->alias;
  Value commands = Value::newArray();
  for (const OperationItem& it : operationItems(rt, letters, hasRecord, alias)) {
    // The item is captured by value: the list it comes from is gone when the loop ends, and the
    // block runs later, from the pop-up.
    Value action = frame::nativeBlock(rt, [it](Runtime& rt) {
      const Value dispatcher = rt.getVarOr("X_OPBLOCK");
      // The dispatcher is read when the command runs. An empty sub-letter is passed as NIL.
      if (dispatcher.isBlock()) rt.evalBlock(dispatcher, {str(it.letter), it.sub.empty() ? Value() : str(it.sub)});
      // The window is put back on its current record.
      if (frame::Window w = tableWindow(rt); w.valid()) {
        // The table window is looked up afresh, since the operation may have changed which one is
        // active. At end of file there is no record to return to.
        if (xdb::Area* a = xdb::workAreas(rt).area(windowArea(w)); a && !a->table->eof())
          frame::fwRefreshPos(rt, w, a->table->recno(), false);
      }
      return Value::logical(true);
    });
    commands.arrayPtr()->items.push_back(
        frame::newPullCommand(str(it.text), action, Value(), it.key ? num(it.key) : Value()));
  }
  // The extra commands are copied: their texts are trimmed for the pop-up.
  for (const Value& e : frame::itemsOf(extra)) {
    if (!e.isArray()) continue;
    Value copy = Value::newArray();
    // Copies the command's own elements, so trimming or replacing its text leaves the caller's
    // array as it was.
    copy.arrayPtr()->items = e.arrayPtr()->items;
    commands.arrayPtr()->items.push_back(copy);
  }
  // The right edge depends on the screen's width: 80 columns (maxcol 79) give 72, 50 columns
  // (maxcol 49) give 47.
  const int maxcol = frame::console(rt).maxcol();
  return runOperationsMenu(rt, "Operatii/" + xb::lower(xb::trimmed(userNameOf(rt, table))), commands,
                           maxcol + 1 < 51 ? maxcol - 2 : maxcol - 7);
}

}  // namespace shell::ops
