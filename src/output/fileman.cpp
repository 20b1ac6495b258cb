/*
 * Shows a directory as a list window in which the user walks through directories and picks an
 * entry. newFileMan prepares the window and gives it code blocks that call the routines registered
 * at the end; through them creation reaches readDir and the run reaches runFileMan. The state
 * lives in arrays held by the window: directory, mask and entries in one, the list position and
 * the chosen path in the selection. Each change of directory goes through readDir, which replaces
 * the entries and resets the position before anything is repainted.
 */
#include "output/fileman.h"

#include <algorithm>
#include <cstdio>

#include "output/desknames.h"
#include "console/keys.h"
#include "frame/files.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/messages.h"
#include "frame/paths.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "frame/zones.h"
#include "xbase/make_value.h"

namespace output {

using frame::itemsOf;

namespace {

// A signal from an exit key's block to the loop: ZFM_PICKED raises it, and runFileMan clears it
// before evaluating the block and looks at it afterwards. Raised means "choose the current entry"
// instead of "end the run".
struct FmStatics {
  bool selectionKey = false;  // set by the three selection keys
};
FmStatics& statics(Runtime& rt) { return rt.state<FmStatics>(); }

// Makes the array on first use. The value returned shares it with the window, so setting an
// element of it changes the window's state.
Value kind(const Window& w) {
  if (!w.get(winItem::KindState).isArray()) w.set(winItem::KindState, Value::newArray(4));
  return w.get(winItem::KindState);
}
Value sel(const Window& w) {
  if (!w.get(winItem::Selection).isArray()) w.set(winItem::Selection, Value::newArray(5));
  return w.get(winItem::Selection);
}
using xb::make::textOf;
std::string directoryOf(const Window& w) { return textOf(element(kind(w), fman::Directory)); }
std::string maskOf(const Window& w) { return textOf(element(kind(w), fman::Mask)); }
Value entries(const Window& w) {
  if (!element(kind(w), fman::Entries).isArray()) setElement(kind(w), fman::Entries, Value::newArray());
  return element(kind(w), fman::Entries);
}
int count(const Window& w) { return (int)itemsOf(entries(w)).size(); }
const Value& entry(const Window& w, int n) { return element(entries(w), size_t(n)); }
bool isDirEntry(const Value& e) { return textOf(element(e, 5)).find('D') != std::string::npos; }

// The columns between the two borders: left 10 and right 69 give 58.
int innerWidth(const Window& w) { return w.right() - w.left() - 1; }

std::string titleOf(const Window& w) {
  const std::string dir = directoryOf(w), mask = maskOf(w);
  const int inner = innerWidth(w);
  if ((int)(dir.size() + mask.size()) <= inner) return dir + mask;
  int room = std::max(0, inner - 3 - (int)mask.size());
  std::string tail = dir.substr(dir.size() - std::min(dir.size(), size_t(room)));
  if (size_t s = tail.find_first_of("/\\"); s != std::string::npos) tail = tail.substr(s);
  return "..." + tail + mask;
}

// The sort key: the parent first, then directories, then files, by name.
std::string sortKey(const Value& e) {
  std::string name = textOf(element(e, 1));
  if (name == "..") return "A";
  // The leading letter ranks the kinds before any name is compared; upper case makes the order
  // ignore case.
  return (isDirEntry(e) ? "B" : "C") + xb::upper(frame::alignExt(name));
}

// The order is fixed: cell() reads elements 1 to 4 by number and isDirEntry() reads the attributes
// in 5.
Value entryValue(const frame::DirEntry& d) {
  return arrayOf({str(d.name), num(double(d.size)), Value::date(d.date), str(d.time), str(d.attributes)});
}

// A path that does not check as valid is not taken for a root, so its list still gets a ".."
// entry.
bool atRoot(const std::string& dir) {
  frame::PathCheck c = frame::checkPath(dir);
  return c.valid && c.level == 0;
}

// Needs the holder in KindExtra to be set already, as newFileMan does, because the new entries are
// stored there too.
void readDir(Runtime& rt, const Window& w) {
  const std::string saved = frame::saveBottom(rt);
  frame::bottomLine(rt, "Asteptati !", paletteItem::Help);
  const std::string dir = directoryOf(w), mask = maskOf(w);
  const bool root = atRoot(dir);
  std::vector<Value> list;
  // Directories are read with "*" so that the mask does not hide them; files come from the second
  // pass, with the mask. Each pass drops the other's kind, so nothing is listed twice.
  for (auto& d : frame::directory(dir + "*", "D")) {
    if (d.attributes.find('D') == std::string::npos || d.name == "." || (root && d.name == "..")) continue;
    list.push_back(entryValue(d));
  }
  for (auto& d : frame::directory(dir + mask))
    if (d.attributes.find('D') == std::string::npos) list.push_back(entryValue(d));
  std::stable_sort(list.begin(), list.end(), [](const Value& a, const Value& b) { return sortKey(a) < sortKey(b); });
  // The sort puts ".." first, so looking at the front is enough. Adding it when absent leaves a
  // way up even from a directory that gave no entries.
  if (!root && (list.empty() || textOf(element(list.front(), 1)) != ".."))
    list.insert(list.begin(), arrayOf({str(".."), num(0), Value::date(0), str(""), str("D")}));
  const Value& extra = element(sel(w), fman::Extra);
  if (extra.isLogical() && extra.asBool())
    for (auto& e : list) e.arrayPtr()->items.push_back(str(""));
  Value all = Value::newArray();
  all.arrayPtr()->items = std::move(list);
  setElement(kind(w), fman::Entries, all);
  // The columns read the entries through the holder they share with the window.
  setElement(w.get(winItem::KindExtra), 1, all);
  // Back to the first entry, or 0 for an empty list: the old position could lie beyond the end of
  // the new one.
  setElement(sel(w), frame::listSel::Current, num(count(w) > 0 ? 1 : 0));
  setElement(sel(w), frame::listSel::Row, num(count(w) > 0 ? 1 : 0));
  setElement(sel(w), frame::listSel::Items, num(count(w)));
  w.set(winItem::Title, str(titleOf(w)));
  frame::restoreBottom(rt, saved);
}

// Left 0 and right 79 give 47. Without both numbers the screen decides: maxcol 79 gives 48. Narrow
// windows still get 4.
int nameWidth(Runtime& rt, const Value& left, const Value& right) {
  if (right.isNumber() && left.isNumber()) return std::max(4, (int)(right.asInt() - left.asInt()) - 32);
  return std::max(4, frame::console(rt).maxcol() - 31);
}

std::string centred(const std::string& s, int width) {
  if ((int)s.size() >= width) return s.substr(0, size_t(width));
  // An odd blank goes to the right: "Nume" in 9 columns has two before it and three after.
  std::string out(size_t((width - (int)s.size()) / 2), ' ');
  out += s;
  out.resize(size_t(width), ' ');
  return out;
}

// The text of one cell: column 1 name, 2 size, 3 date, 4 time.
std::string cell(Runtime& rt, const Value& list, int n, int col, int width) {
  const Value& e = element(list, size_t(n));
  if (!e.isArray()) return "";
  switch (col) {
    case 1: {
      std::string name = textOf(element(e, 1));
      // The end of a long name is kept, with its extension: in 12 columns "quarterly_report.txt"
      // shows as "...eport.txt".
      if ((int)name.size() > width) name = "..." + name.substr(name.size() - size_t(std::max(0, width - 3)));
      return name;
    }
    case 2: {
      char b[32];
      if (isDirEntry(e))
        std::snprintf(b, sizeof b, "%8s", "dir");
      else
        std::snprintf(b, sizeof b, "%8lld", (long long)element(e, 2).asNumber());
      return b;
    }
    case 3:
      // Date 0, as in the added ".." entry, shows as blanks of the column's width.
      return element(e, 3).asDate() ? xb::dtoc(element(e, 3).asDate(), rt.settings) : std::string(10, ' ');
    default:
      // Cuts the seconds: 14:05:33 shows as 14:05.
      return textOf(element(e, 4)).substr(0, 5);
  }
}

// Works on a new array, so the zones array the window had is not changed; NEWMZONE relies on this.
void newZones(Runtime& rt, const Window& w) {
  Value kept = Value::newArray();
  for (auto& z : itemsOf(w.zones())) {
    std::string code = textOf(element(z, frame::zoneRec::Code));
    // The standard buttons are taken out first, as the next step builds the status set again with
    // "Alege" added; keeping them would double them.
    if (frame::isListStatusButton(code)) continue;
    kept.arrayPtr()->items.push_back(z);
  }
  frame::buildStatusZones(rt, kept, frame::listStatusButtons({{"s", "Alege"}}));
  w.set(winItem::MouseZones, kept);
}

// The entries come first, so that the list window is created with its item count and position set.
// The zones are replaced after creation and then painted.
void create(Runtime& rt, const Window& w) {
  readDir(rt, w);
  frame::createListWindow(rt, w);
  if (frame::mouseUsed(rt)) {
    newZones(rt, w);
    frame::paintStatusZones(rt, w.zones());
  }
}

void writeTitleRow(Runtime& rt, const Window& w) {
  // The centred text fills the whole inner width, so a short title wipes out a longer one before
  // it.
  frame::console(rt).say(w.top() + 1, w.left() + 1, centred(titleOf(w), innerWidth(w)),
                         frame::console(rt).attr_of(frame::paletteColour(rt, paletteItem::Title)));
}

// The stored directory ends in a separator, because masks and names are appended to it directly:
// "/data/lists/" and "old" give "/data/lists/old/". For ".." the path is resolved first and the
// separator put back.
void openDirectory(Runtime& rt, const Window& w, const std::string& name) {
  std::string dir = directoryOf(w);
  if (name == "..")
    dir = frame::addSl(frame::truePath(rt, dir + ".."));
  else
    dir = dir + name + "/";
  setElement(kind(w), fman::Directory, str(dir));
  readDir(rt, w);
  frame::Activation act(rt, w);
  writeTitleRow(rt, w);
  frame::zlRefreshAll(rt, w);
}

// The screen row of the first entry, from which mouse rows are turned into entry numbers.
int listTop(const Window& w) { return w.originRow() + 2; }

// Gives .T. with the path stored in Chosen, .F. for the close mark or the Esc button, or whatever
// the block of another exit key returns.
Value runFileMan(Runtime& rt, const Window& w) {
  Runtime::PrivateFrame privates(rt);
  if (!w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wmenubar"));
  con::Console& c = frame::console(rt);
  if (!frame::mouseUsed(rt))
    frame::bottomLine(rt, "Shift F1-ajutor, Ctrl Enter sau Enter-acceptare, ESC-revenire", paletteItem::Help);
  FmStatics& s = statics(rt);
  bool following = false, hover = false;
  for (;;) {
    // While a press in the list is being followed the wait is short, so the loop turns without any
    // key and the list goes on scrolling under a pointer held still outside it.
    int k = frame::zInkey(rt, following ? std::optional<double>(0.03) : std::optional<double>(0.0));
    w.set(winItem::LastKey, num(k));
    std::string code;
    if (Value e = frame::findKey(w.exitKeys(), k); !e.isNil() && !key::is_mouse(k)) {
      s.selectionKey = false;
      const Value& a = element(e, frame::keyItem::Action);
      Value r = a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
      // Esc and exit keys added by others end the run here with their block's result. For a
      // selection key the result is dropped and k goes on to the choice below.
      if (!s.selectionKey) return r;
      s.selectionKey = false;
    }
    if (following) {
      // Following ends with the button's release. Until then idle turns and mouse moves are used
      // up here, while real keys pass on to the normal handling.
      if (!frame::leftDown(rt)) {
        following = false;
      } else if (k == 0 || k == key::MouseMove) {
        const int r = c.mouse_row();
        if (r < listTop(w))
          frame::zlUp(rt, w);
        else if (r > w.bottom())
          frame::zlDown(rt, w);
        else {
          const int cur = intOf(element(sel(w), frame::listSel::Current)),
                    row = intOf(element(sel(w), frame::listSel::Row));
          // The upper bound is at least 1 because clamp needs a range that is not reversed; the
          // next test deals with the empty list.
          int target = std::clamp(cur + (r - listTop(w) + 1) - row, 1, std::max(1, count(w)));
          // Without a change there is no repaint, which would otherwise come at each short wait.
          if (target != cur && count(w) > 0) {
            setElement(sel(w), frame::listSel::Row, num(row + target - cur));
            setElement(sel(w), frame::listSel::Current, num(target));
            frame::zlRefreshAll(rt, w);
          }
        }
        continue;
      }
    }
    bool inList = false;
    if (frame::isClick(k)) {
      const frame::CommonClick hit = frame::commonClick(rt, w, [&] { frame::listWindowHelp(rt, w); });
      if (hit == frame::CommonClick::CloseMark || hit == frame::CommonClick::EscButton) return Value::logical(false);
      if (hit == frame::CommonClick::Handled) continue;
      // Clicks on the window's common marks are dealt with above; what remains is told apart by
      // zone, "L" being the list.
      code = frame::zoneCodeAt(rt, w);
      inList = code == "L";
    }
    if (k == key::WheelUp) {
      frame::zlUp(rt, w);
      continue;
    }
    if (k == key::WheelDown) {
      frame::zlDown(rt, w);
      continue;
    }
    if (inList && count(w) > 0) {
      // The clicked row becomes current.
      const int cur = intOf(element(sel(w), frame::listSel::Current)),
                row = intOf(element(sel(w), frame::listSel::Row));
      // Current entry 12 on row 3 and a click on the fifth list row give 12 + 5 - 3 = 14, and Row
      // becomes 5. A click below the last entry takes the last.
      const int target = std::clamp(cur + (c.mouse_row() - listTop(w) + 1) - row, 1, count(w));
      setElement(sel(w), frame::listSel::Row, num(row + target - cur));
      setElement(sel(w), frame::listSel::Current, num(target));
      frame::zlRefreshAll(rt, w);
      // A single press starts following; a double click falls through to the choice, with its row
      // already current.
      if (k == key::LeftDown) {
        following = true;
        continue;
      }
    }
    const bool choose = k == key::Enter || k == key::CtrlEnter || k == key::AltEnter ||
                        (k == key::LeftDouble && inList) || code == "S" || code == "s";
    if (choose) {
      if (count(w) == 0) {
        frame::beepKey(rt);
        continue;
      }
      c.sleep(0.3);
      const int cur = std::max(1, intOf(element(sel(w), frame::listSel::Current), 1));
      const Value& e = entry(w, cur);
      const std::string name = textOf(element(e, 1));
      // Enter, a double click and button "S" go into a directory. Ctrl Enter, Alt Enter and button
      // "s" return the directory itself as the choice.
      if (isDirEntry(e) && (k == key::Enter || k == key::LeftDouble || code == "S")) {
        openDirectory(rt, w, name);
        continue;
      }
      setElement(sel(w), fman::Chosen, str(directoryOf(w) + name));
      return Value::logical(true);
    }
    if (k == key::Up || code == "u")
      frame::zlUp(rt, w);
    else if (k == key::Down || code == "d")
      frame::zlDown(rt, w);
    else if (k == key::PgUp || code == "U")
      frame::zlPgUp(rt, w);
    else if (k == key::PgDn || code == "D")
      frame::zlPgDn(rt, w);
    else if (k == key::Home || code == "A")
      frame::zlHome(rt, w);
    else if (k == key::End || code == "Z")
      frame::zlEnd(rt, w);
    else if (k == key::MouseMove) {
      bool on = frame::zoneUnderPointer(rt, w, "") > 0;
      // Also painted on the first move after leaving the zones, so that the buttons do not keep
      // the look they had under the pointer.
      if (frame::mouseUsed(rt) && (on || hover)) frame::paintStatusZones(rt, w.zones());
      hover = on;
    } else if (k == 0 || k == key::LeftUp || k == key::RightUp || (k == key::LeftDown && !code.empty())) {
    } else
      frame::beepKey(rt);
  }
}

// The directory and mask of a starting text.
std::pair<std::string, std::string> startOf(Runtime& rt, const std::string& startIn) {
  std::string start(xb::alltrim(startIn));
  std::string dir, mask = "*.*";
  if (!start.empty()) {
    std::string last = frame::fileName(start);
    if (last.find_first_of("*?") != std::string::npos) {
      mask = xb::lower(last);
      dir = start.substr(0, start.size() - last.size());
    } else {
      dir = start;
    }
  }
  // The wildcards are replaced so that the name check judges the rest of the mask: "*.db?" is
  // checked as "_.db_".
  std::string plainMask = mask;
  std::replace(plainMask.begin(), plainMask.end(), '*', '_');
  std::replace(plainMask.begin(), plainMask.end(), '?', '_');
  const std::string sysDir = frame::toSysSeps(dir);
  // A directory that is not there is still shown (empty); only a text that
  // is no path at all falls back to the current directory.
  if (!frame::valFName(plainMask) || !(dir.empty() || frame::checkPath(sysDir).valid)) {
    mask = "*.*";
    dir.clear();
  }
  dir = dir.empty() ? frame::absPath(rt, "") : frame::truePath(rt, frame::absPath(rt, sysDir));
  return {frame::addSl(dir), mask};
}

}  // namespace

// A selection array passed in is used itself, not copied, so its owner finds the chosen path there
// afterwards. right is not handed to the list window; here it only sets the width of the name
// column.
Window newFileMan(Runtime& rt, const Value& typeIn, const Value& top, const Value& left, const Value& bottom,
                  const Value& right, const Value& palette, const Value& selIn) {
  Value selection = selIn.isArray() ? selIn : Value::newArray();
  // A shorter array is lengthened so that the elements used by number exist.
  if (itemsOf(selection).size() < 5) selection.arrayPtr()->items.resize(5);
  auto [dir, mask] = startOf(rt, textOf(element(selection, fman::Start)));
  setElement(selection, fman::Chosen, str(""));
  const int nw = nameWidth(rt, left, right);
  // The columns hold the entries, not the window, so that no cycle keeps it alive.
  Value holder = arrayOf({Value::newArray()});
  auto column = [&](const std::string& heading, int col, int width) {
    // The outer block is evaluated once and fixes holder, column and width for the inner one,
    // which gets the entry number. h[1] is read at each call, so a list replaced by readDir shows
    // without new columns.
    Value b =
        rt.evalBlock(frame::block(rt, "{|h, c, n| {|i| ZFM_CELL(h[1], i, c, n)}}"), {holder, num(col), num(width)});
    return frame::newLColumn(rt, str(heading), b, Value());
  };
  Value cols = arrayOf({column(centred("Nume", nw), 1, nw), column(" Dimens.", 2, 8), column("   Data   ", 3, 10),
                        column(" Ora ", 4, 5)});
  Window w = frame::newListWindow(rt, typeIn, top, left, bottom, Value(), palette, cols, selection);
  w.set(winItem::KindExtra, holder);
  std::string type = w.type();
  if (type.find('d') == std::string::npos) w.set(winItem::Type, str(type + "d"));
  Value ks = kind(w);
  setElement(ks, fman::Entries, Value::newArray());
  setElement(ks, fman::Directory, str(dir));
  setElement(ks, fman::Mask, str(mask));
  w.set(winItem::Title, str(titleOf(w)));
  // Worked out again just before creation, since the cut of the title depends on the window's
  // width.
  w.set(winItem::BeforeCreate, frame::block(rt, "{|w| w[6] := TITLE(w)}"));
  w.set(winItem::CreateAction, frame::block(rt, "{|w| ZFM_CREATE(w)}"));
  w.set(winItem::RunAction, frame::block(rt, "{|w| RUNFMAN(w)}"));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Esc, "Esc        Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  // The block merely raises the flag; the loop does the choosing, so keys, buttons and double
  // clicks share one path.
  Value pick = frame::block(rt, "{|| ZFM_PICKED()}");
  frame::setKey(w.exitKeys(), frame::newKey(key::CtrlEnter, "Ctrl Enter Revenire cu selectie", pick));
  frame::setKey(w.exitKeys(), frame::newKey(key::AltEnter, "Alt Enter  Revenire cu selectie", pick));
  frame::setKey(
      w.exitKeys(),
      frame::newKey(key::Enter, "Enter      -pe fisier: revenire cu select.; -pe catalog: vizualiz.catalog", pick));
  return w;
}

std::string zFileMan(Runtime& rt, const Value& top, const Value& left, const Value& bottom,
                     const std::string& pathMask) {
  Value selection = Value::newArray(5);
  setElement(selection, fman::Start, str(pathMask));
  Window w = newFileMan(rt, str(""), top, left, bottom, Value(), str("*"), selection);
  Value r = frame::popupWindow(rt, w);
  // Chosen counts only after .T.; any other result gives an empty string.
  if (r.isLogical() && r.asBool()) return textOf(element(w.selection(), fman::Chosen));
  return "";
}

void rescanFileMan(Runtime& rt, const Window& w) {
  // A window not yet created is left alone: its creation reads the directory anyway.
  if (!w.valid() || w.state() == frame::kWinNew) return;
  readDir(rt, w);
  frame::Activation act(rt, w);
  writeTitleRow(rt, w);
  frame::zlRefreshAll(rt, w);
}

// The blocks made in newFileMan call TITLE, ZFM_CREATE, RUNFMAN, ZFM_CELL and ZFM_PICKED by name,
// so a name changed here must change in those texts too.
void registerFileMan(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_FILEMAN", [](Runtime& rt, Args& a) { return str(zFileMan(rt, a[0], a[1], a[2], a.str(3))); });
  reg("Z_NEWFILEMAN",
      [](Runtime& rt, Args& a) { return newFileMan(rt, a[0], a[1], a[2], a[3], a[4], a[6], a[8]).value(); });
  reg("Z_RESCANFMAN", [](Runtime& rt, Args& a) {
    rescanFileMan(rt, Window(a[0]));
    return Value();
  });
  reg("READDIR", [](Runtime& rt, Args& a) {
    if (Window w(a[0]); w.valid()) readDir(rt, w);
    return Value::logical(true);
  });
  reg("TITLE", [](Runtime&, Args& a) {
    Window w(a[0]);
    return str(w.valid() ? titleOf(w) : std::string());
  });
  // Puts the given zones into the active window just long enough for newZones to work on them,
  // then restores the window's own. The result is a new array; an argument that is no array, or no
  // active window, returns the argument as it came.
  reg("NEWMZONE", [](Runtime& rt, Args& a) {
    Window w = frame::activeWindow(rt);
    if (!a[0].isArray() || !w.valid()) return a[0];
    Value keep = w.get(winItem::MouseZones);
    w.set(winItem::MouseZones, a[0]);
    newZones(rt, w);
    Value out = w.get(winItem::MouseZones);
    w.set(winItem::MouseZones, keep);
    return out;
  });
  reg("RUNFMAN", [](Runtime& rt, Args& a) { return runFileMan(rt, Window(a[0])); });
  reg("ZFM_CREATE", [](Runtime& rt, Args& a) {
    create(rt, Window(a[0]));
    return Value();
  });
  reg("ZFM_CELL", [](Runtime& rt, Args& a) {
    return str(cell(rt, a[0], (int)a.integer(1), (int)a.integer(2), (int)a.integer(3)));
  });
  reg("ZFM_PICKED", [](Runtime& rt, Args&) {
    statics(rt).selectionKey = true;
    return Value::logical(true);
  });
}

}  // namespace output
