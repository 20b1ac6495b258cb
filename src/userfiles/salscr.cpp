// The browse of a user file: a menu bar of the operations its definitions
// allow over a table window whose columns a file window describes.
#include "userfiles/salscr.h"

#include <optional>

#include "console/keys.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "output/calendar.h"
#include "shell/mainproc.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/salhlp.h"
#include "userfiles/salops.h"
#include "userfiles/salrec.h"
#include "userfiles/slots.h"
#include "userfiles/salutil.h"
#include "userfiles/tfldefs.h"
#include "xbase/display.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Only the value is upper-cased, so the filter must already be in capitals: "AB" matches "abacus",
// "ab" matches nothing.
inline constexpr const char* kBegins = "{|v, f| LEFT(UPPER(v), LEN(f)) == f}";
// An indexed text is sought as stored, so its filter is compared so too.
inline constexpr const char* kBeginsStored = "{|v, f| LEFT(v, LEN(f)) == f}";
// Here $ is the substring test. Only the value is upper-cased, which is why salBldColo capitalises
// the condition text it pairs with this block.
inline constexpr const char* kContains = "{|v, f| f $ UPPER(v)}";
inline constexpr const char* kNumber = "{|v, f| Z_FNUM(v, f)}";

// Shared between the browse loop and the routines it calls. salBldColo writes the condition,
// sameCondition and X_SKIP read it, and salAll lends the table window to the key and menu blocks.
struct BrowseState {
  std::string filc, filv;  // the condition of the browse's file window
  // Set by salAll just before fileMenu and emptied right after it, so blocks that refresh the
  // table ask valid() first.
  frame::Window table;
};

BrowseState& browse(Runtime& rt) { return rt.state<BrowseState>(); }

// Guards the actions that need a record: false with no table open, at end of file, or in an empty
// file.
bool hasRecord(Runtime& rt) {
  dbf::Table* t = fileTable(rt);
  return t && !t->eof() && t->lastRec() > 0;
}

// The current record satisfies a definition's condition.
bool holds(Runtime& rt, const TflDef& d) {
  // This test comes before the table is looked at, so a definition without a condition holds even
  // at end of file. X_SKIP relies on it when the browse has no condition.
  if (xb::alltrim(d.filc).empty() || xb::alltrim(d.filv).empty()) return true;
  dbf::Table* t = fileTable(rt);
  if (!t || t->eof()) return false;
  // The condition names a field by its dictionary code; cmpsFld gives the name it is stored under.
  // An unknown field or a value that evaluates to NIL means the condition is not met.
  const int f = t->fieldIndex(cmpsFld(xb::upper(xb::trimmed(d.filc))));
  const Value want = evalText(rt, d.filv);
  if (f < 0 || want.isNil()) return false;
  const Value have = xdb::fieldValue(*t, size_t(f));
  // Types are compared first, so a number is never matched against a text; such a pair just does
  // not hold.
  return have.type() == want.type() && xb::opEqual(rt, have, want);
}

// An add is offered under the browse's condition only by a window of the same one.
bool sameCondition(Runtime& rt, const TflDef& d) {
  // The conditions are compared as trimmed source text, not by their values, so two spellings of
  // one value count as different. When either side has no condition the definition is admitted.
  const BrowseState& b = browse(rt);
  if (b.filc.empty() || !d.conditional()) return true;
  return xb::alltrim(d.filc) == b.filc && xb::alltrim(d.filv) == b.filv;
}

// Accepts exactly two digits, from 01 to 99 for the types P and D and from 01 to 20 for the
// others. "25" therefore passes with type P and fails with type X, while "7" fails with both for
// want of a second digit.
bool listNumber(const TflDef& d) {
  const int n = std::atoi(d.nr.c_str());
  const bool wide = xb::alltrim(d.tipl) == "P" || xb::alltrim(d.tipl) == "D";
  return d.nr.size() == 2 && std::isdigit(static_cast<unsigned char>(d.nr[0])) &&
         std::isdigit(static_cast<unsigned char>(d.nr[1])) && n >= 1 && n <= (wide ? 99 : 20);
}

// The action captures what it needs by value, so an entry stays usable after the definitions it
// was built from are gone.
struct PullEntry {
  std::string text;
  std::function<void(Runtime&)> action;
};

// The admitted definitions of a letter, for the current record when onRecord.
std::vector<TflDef> admitted(Runtime& rt, char letter, bool onRecord) {
  const std::string code = selectedCode(rt);
  // The middle part of the definition key, by letter: windows are under 2, lists under 5,
  // operations under 1, and V, E, A and D share 3, where the flags tell them apart.
  const char* ord = letter == 'F' ? "2" : letter == 'L' ? "5" : letter == 'O' || letter == 'o' ? "1" : "3";
  std::vector<TflDef> out;
  const bool troubleshooting = shell::troubleshooting(rt);
  for (const TflDef& d : tflRows(rt, code, ord)) {
    if (!d.named() || !tflVisible(rt, d)) continue;
    // With onRecord false the record conditions are taken as met, so the answer does not depend on
    // where the file stands.
    const bool cond = !onRecord || holds(rt, d);
    bool ok = false;
    switch (letter) {
      case 'F':
        ok = !d.helpWindow();
        break;
      case 'V':
        ok = d.has('V') && cond;
        break;
      case 'E':
        // The flag N opens editing only while troubleshooting is on; M and m open it at any time.
        ok = (d.has('M') || d.has('m') || (d.has('N') && troubleshooting)) && cond;
        break;
      case 'A':
        // An add has no record yet to test, so it is checked against the browse's condition
        // instead of the current record.
        ok = (d.has('A') || d.has('a')) && sameCondition(rt, d);
        break;
      case 'D':
        ok = d.has('S') && cond;
        break;
      case 'O':
        ok = xb::alltrim(d.oper[0]).empty() && xb::alltrim(d.oper[5]).empty() && !d.has('F') && cond;
        break;
      case 'o':
        // The lower-case letter serves salFormF10 and does not look at the current record, unlike
        // the capital O above.
        ok = d.has('A') && d.has('R');
        break;
      case 'L':
        ok = listNumber(d) && sameCondition(rt, d);
        break;
    }
    if (ok) out.push_back(d);
  }
  return out;
}

std::vector<PullEntry> salBldPullDwn(Runtime& rt, char letter) {
  std::vector<PullEntry> out;
  // Conditions are tested on the current record here, while existsPullDwn ignores them. A command
  // can thus be on the bar and still yield no entry, which runEntries answers with a beep.
  for (const TflDef& d : admitted(rt, letter, true)) {
    const int nr = std::atoi(d.nr.c_str());
    const std::string text = d.nr + " " + d.name() + (letter == 'L' && xb::alltrim(d.tipl) == "X" ? " (xls)" : "");
    // The calculations take the number as the definition spells it, leading zero included; the
    // other actions take the integer.
    const std::string number = d.nr;
    std::function<void(Runtime&)> act;
    switch (letter) {
      case 'F':
        // Choosing a window only notes its number. The bar command then returns false to end the
        // menu, and the loop in salAll builds the new window.
        act = [nr](Runtime& rt) { rt.setVar("SAL_NEWFW", num(nr)); };
        break;
      case 'V':
        act = [nr](Runtime& rt) {
          if (hasRecord(rt)) salView(rt, nr);
        };
        break;
      case 'E': {
        // The flag m decides for mode 2 even when M is present too; a definition admitted through
        // N alone gets mode 1.
        const int mode = d.has('m') ? 2 : 1;
        act = [nr, mode](Runtime& rt) {
          if (hasRecord(rt)) salEdit(rt, mode, nr);
        };
        break;
      }
      case 'A': {
        const int mode = d.has('a') ? 2 : 1;
        // No hasRecord guard, so a first record can be added to an empty file.
        act = [nr, mode](Runtime& rt) { salAdd(rt, mode, nr); };
        break;
      }
      case 'D':
        act = [nr](Runtime& rt) {
          if (hasRecord(rt)) salDelete(rt, nr);
        };
        break;
      case 'O':
        act = [number](Runtime& rt) {
          if (hasRecord(rt)) salCalcA(rt, number, false);
        };
        break;
      case 'o':
        act = [number](Runtime& rt) { salCalcA(rt, number, true); };
        break;
      case 'L':
        // The list number goes out as text rebuilt from the integer, so "07" is passed as "7".
        act = [nr](Runtime& rt) { shell::runMenuRoutine(rt, "SAL_PRINT", std::to_string(nr)); };
        break;
    }
    out.push_back({text, act});
  }
  return out;
}

// Shows entries as a pull-down and runs the one chosen; a beep when none.
void runEntries(Runtime& rt, const std::vector<PullEntry>& entries, int top, int left, int right,
                const std::string& title, const std::string& palette, const std::string& enterHelp) {
  if (entries.empty()) {
    frame::beepKey(rt);
    return;
  }
  Value commands = Value::newArray();
  size_t width = title.size();
  for (const PullEntry& e : entries) {
    width = std::max(width, e.text.size());
    // A copy for the block to capture, since the block must not depend on the entries vector.
    auto act = e.action;
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(e.text), frame::nativeBlock(rt, [act](Runtime& rt) {
                                                                 act(rt);
                                                                 return Value::logical(true);
                                                               }),
                                                               Value(), Value()));
  }
  // A positive right edge overrides left: the box is set back by its widest text plus 3. With
  // right 75 and a widest text of 20 characters it starts at column 52, and it never starts before
  // column 0. Callers that fix the left edge pass 0 for right.
  if (right > 0) left = std::max(0, right - int(width) - 3);
  frame::Window w = frame::newPulldownMenu(rt, str(""), num(top), num(left), Value(), right > 0 ? num(right) : Value(),
                                           str(title), str(palette), commands, Value());
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, enterHelp, frame::block(rt, "{|| .T.}")));
  frame::runChosenCommand(rt, w, frame::pulldownWindow(rt, w));
}

}  // namespace

void salFormF10(Runtime& rt) {
  const int right = frame::console(rt).maxcol() - 4;
  runEntries(rt, salBldPullDwn(rt, 'o'), 4, 0, right, "Operatii / " + recordTitle(rt, selectedSlot(rt)), "*",
             "Enter      - Acceptare");
}

// Returns the letters that have at least one admitted definition, in the fixed order FVEADOL; a
// file with only views and lists gives "VL". Record conditions are left out, so the bar need not
// change as the user moves.
std::string existsPullDwn(Runtime& rt) {
  std::string out;
  for (char l : std::string("FVEADOL"))
    if (!admitted(rt, l, false).empty()) out += l;
  return out;
}

// Refills the caller's array in place: first a hidden column carrying the window's condition, if
// it has a usable one, then the fields marked for window n. It may also move the record pointer.
// False is returned only when no table is open, with the columns already emptied.
bool salBldColo(Runtime& rt, int n, const Value& columns, bool first, std::string& filc, std::string& filv) {
  filc.clear();
  filv.clear();
  auto& cols = columns.arrayPtr()->items;
  cols.clear();
  const std::string code = selectedCode(rt);
  std::optional<TflDef> def = tflFind(rt, code + "2" + windowNr(n));
  dbf::Table* t = fileTable(rt);
  if (!t) return false;
  bool seeks = false, toTop = false;
  if (def && def->conditional()) {
    const std::string field = xb::upper(xb::trimmed(def->filc));
    const Value d = descriptorOf(rt, field);
    // A condition on a missing or closed field is reported to the user and gets no hidden column;
    // filc and filv then go back empty.
    if (d.isNil() || !descOpen(d)) {
      frame::showError(rt, "Cimpul:" + xb::trimmed(def->filc) + " absent sau inchis");
    } else {
      Value want = evalText(rt, def->filv);
      const int order = descOrder(d);
      const std::string kind = descKind(d);
      std::string text = want.isString() ? want.asString() : xb::displayText(want, rt.settings);
      // Without an index the text is matched by kContains, which capitalises the stored value, so
      // the condition must be in capitals too. With an index it stays as stored for kBeginsStored.
      if ((kind == "T" || kind == "F") && order == 0) text = xb::upper(text);
      const std::string stored = cmpsFld(field);
      // The condition becomes a column of kind N with its filter already filled in. activeColumn
      // leaves such columns out when it counts visible ones, and being pushed first this one has
      // position 1.
      cols.push_back(frame::newFColumn(rt, str(" "), frame::block(rt, "{|| " + stored + "}"), str(""), str("N"),
                                       frame::block(rt, kind == "N"                                ? kNumber
                                                        : (kind == "T" || kind == "F") && order > 0 ? kBeginsStored
                                                        : kind == "T" || kind == "F"               ? kContains
                                                                                                    : kBegins),
                                       str(std::string(xb::rtrim(text))), order > 0 ? num(order) : Value(), Value(),
                                       Value()));
      filc = xb::trimmed(def->filc);
      filv = xb::trimmed(def->filv);
      browse(rt).filc = filc;
      browse(rt).filv = filv;
      // The pointer is moved only when the current record falls outside the condition, so a record
      // that already fits keeps its place.
      if (!holds(rt, *def)) {
        if (order > 0 && size_t(order) <= t->indexCount()) {
          // The seek needs the condition field's own index active; the order in force before is
          // put back afterwards. The guard above keeps the order number within 1 to indexCount.
          const size_t keep = t->order();
          t->setOrder(size_t(order));
          xdb::Area* a = fileArea(rt);
          t->seek(xdb::workAreas(rt).seekKey(*a, want));
          t->setOrder(keep);
          seeks = true;
        } else {
          t->goTop();
          // Tells the end of the method to place the pointer by the first column that has an
          // index.
          toTop = true;
        }
      } else {
        seeks = order > 0;
      }
    }
  }
  // Without this the condition of the window shown before would go on limiting the adds, the lists
  // and X_SKIP.
  if (!def || !def->conditional()) browse(rt).filc.clear(), browse(rt).filv.clear();
  int firstSeek = 0;
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    // Position n of the field's flags belongs to file window n, so one field list serves all the
    // windows.
    if (!descOpen(d) || descFlag(d, fieldDesc::FileWindows, n) != 'X') continue;
    const std::string c = descCode(d), kind = descKind(d), stored = cmpsFld(c);
    const bool reference = descText(d, fieldDesc::RefKind) == "N";
    const int order = descOrder(d);
    std::string heading = centred(descText(d, fieldDesc::FileTitle), descWidth(d));
    std::string value = "{|| " + stored + "}";
    std::string picture = salPicture(rt, d, "2", int(heading.size()));
    std::string colKind, match = kBegins;
    Value seek = order > 0 ? num(order) : Value();
    Value f1 = columnHelp(rt, d);
    // Recognises an error mark by its form: the file's code, then Z and a digit, in a text field
    // titled "?". For a file with code U3 that would be U3Z1.
    const bool errorMark = (kind == "C" || kind == "T") && c.size() == 4 && c.compare(0, 2, code) == 0 && c[2] == 'Z' &&
                           std::isdigit(static_cast<unsigned char>(c[3])) &&
                           descText(d, fieldDesc::FileTitle) == "?";
    if (errorMark) {
      heading = "?";
      // The field's content is reduced to "?" when filled and a blank when empty, so the filter
      // has to be one of these two characters, as offered by F1 below.
      value = "{|| IIF(EMPTY(" + stored + "), ' ', '?')}";
      picture = "X";
      // The stored text is not what the column shows, so an index on it cannot serve a search for
      // "?".
      seek = Value();
      // The column's filter: the erroneous records or the correct ones.
      f1 = frame::nativeBlock(rt, [](Runtime& rt) {
        frame::pickFromList(rt, Value(), Value(), Value(), str("Stare articol"),
                            frame::arrayOf({frame::arrayOf({str("?   - eronat"), str("?")}),
                                            frame::arrayOf({str("' ' - corect"), str(" ")})}));
        return Value();
      });
    } else if (kind == "T" && (c.rfind("U3A21", 0) == 0 || c.rfind("U4A21", 0) == 0 || c.rfind("U5A21", 0) == 0)) {
      const std::string other = c.substr(0, 2) == "U3" ? "SU3M" : c.substr(0, 2) == "U4" ? "SU4A2" : "SU5A2";
      colKind = order > 0 ? "C" : "";
      // The value v is ignored: the column shows its own field, but what the user types is looked
      // for inside the other field of the same record.
      match = "{|v, f| f $ UPPER(" + other + ")}";
    } else if (c == code + "03" && !reference) {
      colKind = "C";
      f1 = Value();
    } else if (c == code + "04" && !reference) {
      f1 = inputHelp(rt, d);  // the section pick list, as in the form
    } else if (c == code + "05" && !reference) {
      f1 = Value();
    } else if (kind == "C") {
    } else if (kind == "T" || kind == "F") {
      // A text column with an index is matched from its start as stored; without one the typed
      // text may stand anywhere in the value, in either case.
      colKind = order > 0 ? "C" : "";
      match = order > 0 ? kBeginsStored : kContains;
    } else if (kind == "N") {
      match = kNumber;
      // Numbers are matched by value rather than by leading characters, so the column gives up its
      // index search and cannot become firstSeek.
      seek = Value();
    } else if (kind == "D") {
      // DTOS gives 20240305 and the picture turns it into 2024.03.05. With year first, the default
      // match on leading characters lets the filter 2024.03 select a whole month.
      value = "{|| TRANSFORM(DTOS(" + stored + "), '@R 9999.99.99')}";
      picture = "@X";
      // The day chosen goes into the filter as the column writes it.
      f1 = frame::nativeBlock(rt, [stored](Runtime& rt) {
        dbf::Table* t = fileTable(rt);
        const int f = t && !t->eof() ? t->fieldIndex(stored) : -1;
        output::zHCalendar(rt, Value(), Value(), f >= 0 ? xdb::fieldValue(*t, size_t(f)) : Value(), "aaaa.ll.zz");
        return Value();
      });
    } else {
      // For other kinds any filter text matches, so such a column never narrows the browse.
      match = "{|| .T.}";
      seek = Value();
      f1 = Value();
    }
    // F2: the chooser among the help windows of a referenced user file.
    const Value f2 = errorMark || kind == "N" || kind == "D" ? Value() : helpWindowsChooser(rt, d, false);
    cols.push_back(frame::newFColumn(rt, str(heading), frame::block(rt, value), str(picture), str(colKind),
                                     frame::block(rt, match), str(""), seek, f1, f2));
    // One-based, taken after the push, and counting the hidden condition column when there is one.
    if (!firstSeek && !seek.isNil()) firstSeek = int(cols.size());
  }
  (void)seeks;
  if (first || toTop)
    if (firstSeek > 0) {
      const int order = frame::intOf(frame::element(cols[size_t(firstSeek - 1)], frame::fileWinCol::Order));
      if (order > 0 && size_t(order) <= t->indexCount()) {
        // goTop follows the active order, so the column's index is switched in for the move and
        // the earlier order restored.
        const size_t keep = t->order();
        t->setOrder(size_t(order));
        t->goTop();
        t->setOrder(keep);
      }
    }
  return true;
}

namespace {

// Picks the one-based column the cursor starts in. It tries the nflut-th visible column, then the
// condition's column, then the first visible one with an index, then the first visible one, and at
// last 1.
int activeColumn(Runtime& rt, const Value& cols, int nflut, bool conditionSeeks) {
  int at = 0, shown = 0;
  if (nflut > 0) {
    for (const Value& c : frame::itemsOf(cols)) {
      ++at;
      const Value k = frame::element(c, frame::fileWinCol::Kind);
      // Only visible columns raise the count, but the position returned includes hidden ones: with
      // a hidden condition column first, nflut 2 gives 3. An nflut beyond the visible columns
      // falls through to the choices below.
      if (!(k.isString() && k.asString().find('N') != std::string::npos) && ++shown == nflut) return at;
    }
  }
  // Position 1 is the hidden condition column that salBldColo pushed first.
  if (conditionSeeks) return 1;
  at = 0;
  for (const Value& c : frame::itemsOf(cols)) {
    ++at;
    const Value k = frame::element(c, frame::fileWinCol::Kind);
    if (k.isString() && k.asString().find('N') != std::string::npos) continue;
    if (!frame::element(c, frame::fileWinCol::Order).isNil()) return at;
  }
  for (at = 1; size_t(at) <= frame::itemsOf(cols).size(); ++at) {
    const Value k = frame::element(frame::itemsOf(cols)[size_t(at - 1)], frame::fileWinCol::Kind);
    if (!(k.isString() && k.asString().find('N') != std::string::npos)) return at;
  }
  return 1;
}

}  // namespace

// Each pass of the loop builds the bar, the columns and the table window for one file window and
// runs them in fileMenu. Afterwards SAL_NEWFW tells whether the user left or asked for another
// window, which starts the next pass.
bool salAll(Runtime& rt) {
  const std::string code = selectedCode(rt);
  xdb::Area* area = fileArea(rt);
  if (!area) return true;
  con::Console& c = frame::console(rt);
  const std::string fileTitle = slotTitle(rt, selectedSlot(rt));
  // The file window: the first visible one that is no help window.
  int window = 1;
  std::string windowName;
  // When no definition qualifies, window 1 is used without a name and the title shows the file's
  // alone.
  for (const TflDef& d : tflRows(rt, code, "2"))
    if (d.named() && tflVisible(rt, d) && !d.helpWindow()) {
      window = std::atoi(d.nr.c_str());
      windowName = d.name();
      break;
    }
  // Holds the privates declared below, which the routines called from the browse reach by name,
  // until salAll returns.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("SAL_NEWFW", num(0));
  for (;;) {
    const std::string letters = existsPullDwn(rt);
    auto has = [&](char l) { return letters.find(l) != std::string::npos; };
    // The command blocks need the bar's position, but the bar is created from those very commands.
    // They share this holder, which is filled as soon as the bar exists and before any block can
    // run.
    auto holder = std::make_shared<frame::Window>();
    // Gives the screen column at which the bar's current command starts, so that its pull-down
    // opens beneath it.
    auto pullAt = [holder](Runtime& rt) {
      const Value st = holder->get(frame::winItem::KindState);
      const Value cols = frame::element(st, frame::bs::Columns);
      return frame::intOf(frame::element(cols, size_t(holder->current())), 0);
    };
    Value commands = Value::newArray();
    auto command = [&](const std::string& text, char letter) {
      commands.arrayPtr()->items.push_back(frame::newBarCommand(
          str(text),
          frame::nativeBlock(rt,
                             [letter, pullAt, holder](Runtime& rt) {
                               if (letter == 'E' && hasRecord(rt)) {
                                 // A record whose first field is the file's own code, filled, is closed to editing.
                                 const auto& list = frame::itemsOf(fieldList(rt));
                                 dbf::Table* t = fileTable(rt);
                                 if (!list.empty() && descCode(list[0]) == selectedCode(rt)) {
                                   const int f = t->fieldIndex(cmpsFld(descCode(list[0])));
                                   if (f >= 0 && !xb::alltrim(t->getString(size_t(f))).empty()) {
                                     frame::beepKey(rt);
                                     return Value::logical(true);
                                   }
                                 }
                               }
                               std::vector<PullEntry> entries = salBldPullDwn(rt, letter);
                               // Deletion skips the pull-down and runs the first admitted
                               // definition directly; with none admitted the other branch beeps.
                               if (letter == 'D' && !entries.empty()) {
                                 entries[0].action(rt);
                               } else {
                                 // Under the bar, as every bar's pull-down.
                                 runEntries(rt, entries, holder->bottom() + 2, pullAt(rt), 0, "", "MENU",
                                            "Enter      - Revenire cu selectie");
                               }
                               // The action may have moved the pointer or changed the record, so
                               // the table window is redrawn around the record the file now stands
                               // on.
                               const BrowseState& b = browse(rt);
                               if (b.table.valid())
                                 if (dbf::Table* t = fileTable(rt)) frame::fwRefreshPos(rt, b.table, t->recno(), false);
                               const Value nfw = rt.getVarOr("SAL_NEWFW");
                               // False ends the menu, and only a chosen window asks for that here;
                               // after any other action browsing goes on.
                               return Value::logical(!(nfw.isNumber() && nfw.asInt() > 0));
                             }),
          Value(), Value()));
    };
    // Commands without an admitted definition are left off the bar. The operations have no command
    // here; they are reached with F10 in the table.
    if (has('F')) command("Fereastra", 'F');
    if (has('V')) command("Vizual.", 'V');
    if (has('E')) command("Modif.", 'E');
    if (has('A')) command("Adaugare", 'A');
    if (has('D')) command("Stergere", 'D');
    if (has('L')) command("Listare selectiva", 'L');
    commands.arrayPtr()->items.push_back(
        frame::newBarCommand(str("Esc-revenire"), frame::block(rt, "{|| .F.}"), Value(), Value()));
    const std::string title = windowName.empty() ? fileTitle : fileTitle + " / " + windowName;
    frame::Window bar = frame::newMenuBar(rt, str("-"), num(1), num(0), num(c.maxcol()), str(title), str("MENU"),
                                          commands, frame::arrayOf({num(1), num(1)}));
    *holder = bar;
    frame::setKey(bar.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
    Value cols = Value::newArray();
    std::string filc, filv;
    salBldColo(rt, window, cols, true, filc, filv);
    std::optional<TflDef> def = tflFind(rt, code + "2" + windowNr(window));
    const int start = activeColumn(rt, cols, def ? def->nflut : 0, !filc.empty());
    dbf::Table& t = *area->table;
    // The browse starts in the file's first index, or in record order (0) when it has none.
    t.setOrder(t.indexCount() >= 1 ? 1 : 0);
    Value sel = frame::arrayOf({num(area->number), num(start), num(1), Value()});
    frame::Window table = frame::newFileWindow(rt, str("-"), num(6), num(0), num(c.maxrow() - 1), num(c.maxcol()),
                                               str(""), str("FILE"), cols, sel);
    frame::setKey(table.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
    const int right = c.maxcol() - 7;
    const std::string record = recordTitle(rt, selectedSlot(rt));
    // The entries are built at each key press, since the operations on offer depend on the current
    // record.
    frame::setKey(table.funcKeys(),
                  frame::newKey(key::F10, "F10        - Operatii", frame::nativeBlock(rt, [right, record](Runtime& rt) {
                                  if (!hasRecord(rt)) {
                                    frame::beepKey(rt);
                                    return Value();
                                  }
                                  runEntries(rt, salBldPullDwn(rt, 'O'), 4, 0, right, "Operatii / " + record, "*",
                                             "Enter      - Acceptare");
                                  const BrowseState& b = browse(rt);
                                  if (b.table.valid())
                                    if (dbf::Table* tt = fileTable(rt)) frame::fwRefreshPos(rt, b.table, tt->recno(), false);
                                  return Value();
                                })));
    // The F2 key is set up only when at least one column has a help chooser.
    bool f2 = false;
    for (const Value& col : frame::itemsOf(cols)) f2 = f2 || frame::element(col, frame::fileWinCol::Extra).isBlock();
    if (f2)
      frame::setKey(table.funcKeys(),
                    frame::newKey(key::F2, "F2         - Ajutor suplimentar", frame::nativeBlock(rt, [](Runtime& rt) {
                                    const frame::Window& w = browse(rt).table;
                                    // The cursor's column is read at the key press, so F2 follows
                                    // it; a column without a chooser, or a position out of range,
                                    // beeps.
                                    const int at = frame::intOf(frame::element(w.selection(), frame::fileWinSel::Column));
                                    const auto& all = frame::itemsOf(w.items());
                                    const Value a = at >= 1 && size_t(at) <= all.size()
                                                        ? frame::element(all[size_t(at - 1)], frame::fileWinCol::Extra)
                                                        : Value();
                                    if (a.isBlock())
                                      rt.evalBlock(a);
                                    else
                                      frame::beepKey(rt);
                                    return Value();
                                  })));
    rt.declarePrivate("X_WFILE", table.value());
    // Must come before fileMenu, whose key and menu blocks read this window.
    browse(rt).table = table;
    // Cleared on every pass: a number left from the previous choice would make the first bar
    // command end the menu again.
    rt.setVar("SAL_NEWFW", num(0));
    // The building steps above may have left another work area selected, and the browse must run
    // in the file's own.
    xdb::workAreas(rt).selectArea(area->number);
    frame::fileMenu(rt, table, bar);
    browse(rt).table = frame::Window();
    const Value nfw = rt.getVarOr("SAL_NEWFW");
    // Escape and the chooser both end fileMenu; only a positive number here means that another
    // window was asked for.
    if (!(nfw.isNumber() && nfw.asInt() > 0)) break;
    window = int(nfw.asInt());
    std::optional<TflDef> chosen = tflFind(rt, code + "2" + windowNr(window));
    windowName = chosen ? chosen->name() : "";
  }
  return true;
}

void registerBrowse(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("SAL_ALL", [](Runtime& rt, Args&) { return Value::logical(salAll(rt)); });
  rt.registerFunction("SAL_BLDCOLO", [](Runtime& rt, Args& a) {
    // The caller's array is filled in place. When the argument is no array a temporary one is
    // used, and only the condition texts and the result reach the caller.
    Value cols = a[1].isArray() ? a[1] : Value::newArray();
    std::string filc, filv;
    const bool r = salBldColo(rt, int(a.integer(0, 1)), cols, a.logical(2), filc, filv);
    a.set(3, str(filc));
    a.set(4, str(filv));
    return Value::logical(r);
  });
  // With no letter it returns all the letters on offer, with one letter whether that one is among
  // them. A second argument, when passed, receives the number of the first visible definition in
  // the letter's group.
  rt.registerFunction("EXISTSPULLDWN", [](Runtime& rt, Args& a) {
    const std::string letters = existsPullDwn(rt);
    const std::string want = xb::upper(a.str(0));
    if (a.count() >= 2) {
      const char* ord = want == "F" ? "2" : want == "L" ? "5" : want == "O" ? "1" : "3";
      // This looks only at name and visibility, so the number may belong to a definition that the
      // letter itself does not admit.
      for (const TflDef& d : tflRows(rt, selectedCode(rt), ord))
        if (d.named() && tflVisible(rt, d)) {
          a.set(1, num(std::atoi(d.nr.c_str())));
          break;
        }
    }
    return want.empty() ? str(letters) : Value::logical(letters.find(want) != std::string::npos);
  });
  rt.registerFunction("SAL_BLDPULLDWN", [](Runtime& rt, Args& a) {
    Value out = Value::newArray();
    const std::string l = a.str(0);
    // The letter is taken as given, since O and o select different operations; an empty argument
    // means V.
    for (const PullEntry& e : salBldPullDwn(rt, l.empty() ? 'V' : l[0])) {
      auto act = e.action;
      out.arrayPtr()->items.push_back(frame::newPullCommand(str(e.text), frame::nativeBlock(rt, [act](Runtime& rt) {
                                                              act(rt);
                                                              return Value::logical(true);
                                                            }),
                                                            Value(), Value()));
    }
    return out;
  });
  rt.registerFunction("X_SKIP", [](Runtime& rt, Args& a) {
    dbf::Table* t = fileTable(rt);
    if (!t) return Value::logical(false);
    // n records at a time, as the browse moves.
    const int step = a.has(0) && a[0].isNumber() && a.integer(0) != 0 ? int(a.integer(0)) : 1;
    const uint32_t start = t->recno();
    // Carries only the browse's condition. When that is empty holds accepts every record, so the
    // first one reached is taken.
    TflDef cond;
    cond.filc = browse(rt).filc;
    cond.filv = browse(rt).filv;
    // Each try moves a whole step: with 10 the records 10, 20 and 30 places on are tested and
    // those between are passed over. A negative step goes backwards, and reaching either end of
    // the file stops the search.
    for (t->skip(step); !t->eof() && !t->bof(); t->skip(step))
      if (holds(rt, cond)) return Value::logical(true);
    // A failed search leaves the pointer where it was.
    t->goTo(start);
    return Value::logical(false);
  });
}

}  // namespace userfiles
