/*
 * Manages the user-file slots held in the array X_FISIERE and what is built from them: titles, the
 * current selection, input pictures and the menu bar. Slots are numbered from 1, and 0 stands for
 * none. salGetNameXFis fills in the titles from the catalogue, and the menu functions depend on
 * them, since a slot with a closed title is left out; it therefore has to run before bldMenu. The
 * selection lives in the shared variables X_INDEX and X_FIL, which xSetFis writes together and
 * SlotScope puts back.
 */
#include "userfiles/slots.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/menus.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "partners/dict.h"
#include "userfiles/catalogue.h"
#include "userfiles/rebuild.h"
#include "xbase/fsutil.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;

namespace {

// The variable is the main procedure's; a routine run without it (a test,
// a script) gets a public one.
void setShared(Runtime& rt, const char* name, Value v) {
  if (rt.isVariable(name))
    rt.setVar(name, std::move(v));
  else
    rt.declarePublic(name, std::move(v));
}

}  // namespace

Value slotRecord(Runtime& rt, int n) {
  Value slots = rt.getVarOr("X_FISIERE");
  // Slot numbers start at 1, so 0 and numbers past the end give NIL, which slotElement and
  // setSlotElement then pass over quietly.
  if (!slots.isArray() || n < 1 || size_t(n) > slots.arrayPtr()->items.size()) return Value();
  Value s = slots.arrayPtr()->items[size_t(n - 1)];
  return s.isArray() ? s : Value();
}

int slotCount(Runtime& rt) {
  Value slots = rt.getVarOr("X_FISIERE");
  return slots.isArray() ? int(slots.arrayPtr()->items.size()) : 0;
}

Value slotElement(Runtime& rt, int n, size_t element) {
  Value s = slotRecord(rt, n);
  // Unlike the slot number, the element index starts at 0. A record too short for it gives NIL
  // instead of failing.
  if (s.isNil() || element >= s.arrayPtr()->items.size()) return Value();
  return s.arrayPtr()->items[element];
}

void setSlotElement(Runtime& rt, int n, size_t element, Value v) {
  Value s = slotRecord(rt, n);
  if (s.isNil()) return;
  auto& it = s.arrayPtr()->items;
  // A short record grows to hold the element, so callers can store a title in a slot that was
  // created without one.
  if (element >= it.size()) it.resize(element + 1);
  it[element] = std::move(v);
}

std::string slotCode(Runtime& rt, int n) { return xb::upper(xb::trimmed(slotElement(rt, n, slotRec::Code))); }
std::string slotTitle(Runtime& rt, int n) { return xb::trimmed(slotElement(rt, n, slotRec::Title)); }
std::string recordTitle(Runtime& rt, int n) { return xb::trimmed(slotElement(rt, n, slotRec::RecordTitle)); }

int salFindex(Runtime& rt, const std::string& code) {
  if (code.empty()) return 0;
  for (int n = 1; n <= slotCount(rt); ++n) {
    // The stored code is compared as it stands, without the trimming and upper case of slotCode,
    // so the code passed in must match it exactly. With duplicates the first slot wins.
    Value c = slotElement(rt, n, slotRec::Code);
    if (c.isString() && c.asString() == code) return n;
  }
  return 0;
}

int slotArea(Runtime& rt, int n) {
  const std::string code = slotCode(rt, n);
  return code.empty() ? 0 : frame::slotOf(rt, xb::lower(code));
}

int xSetFis(Runtime& rt, int n) {
  const int area = n > 0 ? slotArea(rt, n) : 0;
  // X_INDEX takes n even when no area is found. X_FIL is then 0, which is how a selected slot
  // without an area shows.
  setShared(rt, "X_INDEX", num(n));
  setShared(rt, "X_FIL", num(area));
  return area;
}

int selectedSlot(Runtime& rt) { return frame::intOf(rt.getVarOr("X_INDEX")); }
std::string selectedCode(Runtime& rt) { return slotCode(rt, selectedSlot(rt)); }

SlotScope::SlotScope(Runtime& rt) : rt_(rt), index_(selectedSlot(rt)), area_(xdb::workAreas(rt).currentArea()) {}

SlotScope::~SlotScope() {
  // X_FIL is worked out again from the saved index, not restored from a copy, so it follows the
  // area the slot has now. The work area is saved apart because it need not be the selected
  // file's.
  xSetFis(rt_, index_);
  xdb::workAreas(rt_).selectArea(area_);
}

int SlotScope::select(const std::string& code) {
  const int n = salFindex(rt_, code);
  // An unknown code clears the selection, so that later calls do not go on working on the file
  // selected before.
  return n > 0 ? xSetFis(rt_, n) : xSetFis(rt_, 0);
}

bool salGetNameXFis(Runtime& rt, const Value& filter) {
  std::unique_ptr<dbf::Table> cat = openCatalogue(rt);
  if (!cat) return false;
  dbf::Table& t = *cat;
  const std::string appl = xb::trimmed(rt.getVarOr("Z_APPLCODE"));
  // Order 0 walks the records in physical order, so when two rows share an alias, the titles of
  // the later one stay.
  t.setOrder(0);
  const frame::Fields row{t};
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    const std::string alias = row.trimmed("ALIAS");
    const std::string open = row.trimmed("OPEN");
    // An alias must have exactly two characters. An empty OPEN admits the file to every
    // application; otherwise OPEN must contain the application code, and an empty code matches
    // too.
    if (alias.size() != 2 || (!open.empty() && open.find(appl) == std::string::npos)) continue;
    for (int n = 1; n <= slotCount(rt); ++n) {
      const std::string code = slotCode(rt, n);
      if (code.empty() || xb::lower(code) != xb::lower(alias)) continue;
      // The filter block receives the slot record; when it gives false, the slot keeps the titles
      // it had.
      if (filter.isBlock() && !xb::truth(rt, rt.evalBlock(filter, {slotRecord(rt, n)}), "SAL_GETNAMEXFIS")) continue;
      setSlotElement(rt, n, slotRec::Title, str(row.trimmed("USER")));
      setSlotElement(rt, n, slotRec::RecordTitle, str(row.trimmed("USER_SG")));
    }
  }
  // A structure rebuild a crash cut short is finished before anyone opens the file.
  for (int n = 1; n <= slotCount(rt); ++n)
    if (const int area = slotArea(rt, n); area > 0) {
      const std::string table = xb::resolvePath(frame::slot(rt, area).name + ".DBF");
      // Only the directory is passed on. Without a slash rfind gives npos, npos + 1 wraps to 0,
      // and the directory is an empty string.
      finishRebuilds(table.substr(0, table.rfind('/') + 1));
    }
  return true;
}

Value getXFisObj(Runtime& rt, const std::string& code, int element) {
  for (int n = 1; n <= slotCount(rt); ++n) {
    Value c = slotElement(rt, n, slotRec::Code);
    // This is a prefix match, unlike salFindex: "A" finds a slot coded "AB", and an empty code
    // finds the first slot whose code is a string.
    if (c.isString() && c.asString().compare(0, code.size(), code) == 0) {
      // Callers count elements from 1 here and slotElement from 0, so 1 becomes 0; zero and
      // negative numbers are taken as the first element.
      Value v = slotElement(rt, n, size_t(std::max(1, element) - 1));
      return v.isString() ? str(xb::trimmed(v)) : v;
    }
  }
  return str("");
}

Value bldCb(Runtime& rt, const std::string& text) {
  const std::string body(xb::rtrim(text));
  // A blank text gives NIL and not an empty block, so callers test isBlock before evaluating, as
  // evalText does.
  if (xb::alltrim(body).empty()) return Value();
  return rt.evalText("{|| " + body + " }");
}

std::string cmpsFld(const std::string& code) { return code.empty() ? code : "S" + code; }

std::string cmptipClipTip(const std::string& kind, const std::string& context) {
  // M turns into C in context D alone; elsewhere it stays M, while T and F become C in both cases.
  if (context == "D" && (kind == "T" || kind == "M" || kind == "F")) return "C";
  if (context != "D" && (kind == "T" || kind == "F")) return "C";
  return kind;
}

bool tflIsGrupeUtil(Runtime& rt, const std::string& allowedIn, const std::string& deniedIn) {
  std::string groups = xb::trimmed(rt.getVarOr("Z_GRUPEUTIL"));
  // A user without groups is given one blank letter, so the loop below runs once. Otherwise such a
  // user would be refused even when both lists are empty.
  if (groups.empty()) groups = " ";
  std::string allowed(xb::alltrim(allowedIn)), denied(xb::alltrim(deniedIn));
  if (allowed.empty()) allowed = " ";
  if (denied.empty()) denied = " ";
  const bool noAllowed = allowed == " ", noDenied = denied == " ";
  for (char g : groups) {
    const bool isAllowed = allowed.find(g) != std::string::npos;
    const bool isDenied = denied.find(g) != std::string::npos;
    // One passing letter is enough: groups "AB" with "A" denied still pass through B. With both
    // lists filled, a letter must be in the allowed list and missing from the denied one.
    if ((noAllowed && noDenied) || (noAllowed && !isDenied) || (isAllowed && noDenied) || (isAllowed && !isDenied))
      return true;
  }
  return false;
}

namespace {

// Negative counts are cut to 0, since converted to size_t they would ask for a huge string;
// salPicture can get there when the decimals fill the field width.
std::string times(char c, int n) { return std::string(size_t(std::max(0, n)), c); }

}  // namespace

int rubricCodeLength(Runtime& rt, const std::string& rubric) {
  if (xb::alltrim(rubric).empty()) return 0;
  frame::OpenTables tables(rt);
  // A length of 0 covers a blank rubric, a dictionary that cannot be used, an unknown rubric and a
  // missing LUNG field alike; salPicture then falls back to a plain mask.
  if (!tables.tryUse("dict", "R")) return 0;
  if (!partners::vfDict(rt, frame::padded(rubric, 12), nullptr, nullptr)) return 0;
  xdb::Area* a = frame::areaOf(rt, "dict");
  int f = a ? a->table->fieldIndex("LUNG") : -1;
  return f >= 0 ? int(a->table->getNumber(size_t(f))) : 0;
}

std::string salPicture(Runtime& rt, const Value& d, const std::string& context, int widthIn) {
  const std::string kind = xb::trimmed(frame::element(d, 2));
  const int fieldWidth = frame::intOf(frame::element(d, 3));
  const int decimals = frame::intOf(frame::element(d, 4));
  // A width of 0 or less means the field's own width.
  const int width = widthIn > 0 ? widthIn : fieldWidth;
  const bool form = context == "3";
  auto scroll = [&](const char* fn) {
    return fieldWidth > width ? std::string(fn) + "S" + std::to_string(width) + " " : std::string(fn) + " ";
  };
  if (kind == "C") {
    // The form mask covers the whole field and scrolls in the space given: a field of 30 in a
    // width of 10 gives "@S10 " and thirty "!" signs.
    if (form) return (fieldWidth > width ? "@S" + std::to_string(width) + " " : std::string()) + times('!', fieldWidth);
    return times('!', width);
  }
  if (kind == "T" || kind == "F") {
    if (xb::trimmed(frame::element(d, 6)) == "D") {
      const int code = rubricCodeLength(rt, xb::trimmed(frame::element(d, 7)));
      if (code > 0) {
        // Codes are listed with a comma after each, and the last comma may be missing from the
        // width. With codes of 3 the step is 4: width 12 fits directly, width 11 through 11 + 1,
        // and both give three groups. Width 10 fits neither way and takes the plain mask below.
        const int step = code + 1;
        int repeats = 0;
        if (width % step == 0)
          repeats = width / step;
        else if ((width + 1) % step == 0)
          repeats = (width + 1) / step;
        if (repeats > 0) {
          std::string p = scroll("@x");
          for (int i = 0; i < repeats; ++i) p += times('X', code) + ",";
          return p;
        }
      }
    }
    if (form) return scroll("@x") + times('X', fieldWidth);
    return "@x " + times('X', width);
  }
  if (kind == "N") {
    // The decimal point takes one place: width 8 with 2 decimals gives "99999.99".
    std::string p =
        decimals > 0 ? times('9', fieldWidth - decimals - 1) + "." + times('9', decimals) : times('9', fieldWidth);
    if (form && fieldWidth > width) return "@S" + std::to_string(width) + " " + p;
    // These contexts widen the mask on the left to fill the column: the same field in a width of
    // 10 becomes "9999999.99".
    if ((context == "2" || context == "5") && fieldWidth < width) return times('9', width - fieldWidth) + p;
    return p;
  }
  if (kind == "D") return "@D";
  return "";
}

bool salMenuClosed(const std::string& titleIn) {
  const std::string t(xb::alltrim(titleIn));
  // A title in angle brackets, such as "<Stock>", closes the entry just as a blank one does.
  return t.empty() || (t.front() == '<' && t.back() == '>');
}

namespace {

// A listed code whose slot exists and whose title is open.
bool usable(Runtime& rt, const Value& code) {
  if (!code.isString()) return false;
  const int n = salFindex(rt, code.asString());
  return n > 0 && !salMenuClosed(slotTitle(rt, n));
}

}  // namespace

int salXfsCount(Runtime& rt, const Value& codes) {
  int count = 0;
  for (const Value& c : frame::itemsOf(codes)) {
    if (usable(rt, c)) ++count;
    // Counting stops at two, so 2 means two or more; the result tells none, one and several apart
    // and is not a full count.
    if (count >= 2) break;
  }
  return count;
}

int salMenuCalcWidth(Runtime& rt, const Value& codes, int minimum) {
  int w = minimum;
  for (const Value& c : frame::itemsOf(codes)) {
    const int n = c.isString() ? salFindex(rt, c.asString()) : 0;
    // Closed titles count towards the width as well, so it can exceed what the open entries need.
    if (n > 0) w = std::max(w, int(slotTitle(rt, n).size()));
  }
  return w;
}

namespace {

std::string kindOf(const Value& row) { return xb::trimmed(frame::element(row, 1)); }

bool rowUsable(Runtime& rt, const Value& row) {
  const std::string k = kindOf(row);
  if (k == "2") return usable(rt, frame::element(row, 2));
  if (k == "C") return frame::element(row, 3).isLogical() && frame::element(row, 3).asBool();
  return false;
}

std::string slotNumberText(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%2d", n);
  return b;
}

}  // namespace

bool salMenuActiv(Runtime& rt, int position, const Value& table) {
  const auto& rows = frame::itemsOf(table);
  // Position counts from 1 and the rows from 0, so i starts at the row after the menu's own:
  // position 1 begins at rows[1]. The next M row ends the search.
  for (size_t i = size_t(std::max(1, position)); i < rows.size(); ++i) {
    if (kindOf(rows[i]) == "M") return false;
    if (rowUsable(rt, rows[i])) return true;
  }
  return false;
}

Value bldMenu(Runtime& rt, const Value& table) {
  const auto& rows = frame::itemsOf(table);
  Value bar = Value::newArray();
  if (rows.empty()) return bar;
  // The first row must be of kind M, because that row creates the entries array to which the 2 and
  // C rows append.
  if (kindOf(rows[0]) != "M") frame::zEnd(rt, 1, "in structura de meniu !");
  Value text, entries, action;
  auto flush = [&] {
    // A direct action takes precedence over collected entries, and a menu with neither is left off
    // the bar.
    if (!action.isNil())
      bar.arrayPtr()->items.push_back(frame::newBarCommand(text, action, Value(), Value()));
    else if (entries.isArray() && !entries.arrayPtr()->items.empty())
      bar.arrayPtr()->items.push_back(frame::newBarCommand(text, entries, Value(), Value()));
  };
  for (const Value& row : rows) {
    const std::string k = kindOf(row);
    if (k == "M") {
      // The previous menu is complete only when the next M row arrives, so it is added here, and
      // the last one by the flush after the loop. On the first row there is nothing to add yet.
      flush();
      text = frame::element(row, 2);
      entries = Value::newArray();
      action = Value();
      const auto& it = frame::itemsOf(row);
      // A true third item makes the fourth the menu's direct action.
      if (it.size() >= 4 && it[2].isLogical() && it[2].asBool()) action = it[3];
    } else if (k == "2") {
      const Value& code = frame::element(row, 2);
      if (!usable(rt, code)) continue;
      const int n = salFindex(rt, code.asString());
      // The slot number is written into the block's text, as in "PullDwnOp ( 3)", so the bar must
      // be built again if slots change places.
      Value act = bldCb(rt, "PullDwnOp (" + slotNumberText(n) + ")");
      entries.arrayPtr()->items.push_back(frame::newPullCommand(str(slotTitle(rt, n)), act, Value(), Value()));
    } else if (k == "C") {
      if (!rowUsable(rt, row)) continue;
      entries.arrayPtr()->items.push_back(
          frame::newPullCommand(frame::element(row, 2), frame::element(row, 4), Value(), Value()));
    } else {
      frame::zEnd(rt, 1, "in structura de meniu !");
    }
  }
  flush();
  return bar;
}

int salReadNivc(Runtime& rt) {
  // The level is at least 1, even without slots; slots that have no area do not raise it.
  int level = 1;
  for (int n = 1; n <= slotCount(rt); ++n)
    if (slotArea(rt, n) > 0) level = std::max(level, frame::intOf(slotElement(rt, n, slotRec::MenuLevel)));
  return level;
}

}  // namespace userfiles
