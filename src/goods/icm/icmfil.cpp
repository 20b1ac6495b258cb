// VAT types: the screen in three views (current rates, history, links
// between types), the rate form, the lookup and the pick list of types.
#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/catalogue.h"
#include "goods/icm/icm.h"
#include "goods/icm/icmlib.h"
#include "output/calendar.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Used for the menu entries of chooseView and for the browse captions; view n has index n - 1.
const char* const kViews[] = {"1. Cote curente", "2. Istoric cote", "3. Tip urmator/precedent"};

// One state for each Runtime. The lambdas made in build hold references into views, so the array
// must not be moved or copied once built. The view runs from 1 to 3. chooseView sets reopen, the
// browse reads it to know that it must end, and openIcm reads it to know that it must start again.
struct VatState {
  frame::Entity views[3];
  bool built = false;
  int view = 1;
  bool reopen = false;
};

using xb::make::textOf;

// A value that is not a date is turned into the key of day 0, so an unset date still gives a key.
std::string dateKeyOf(const Value& v) { return icmDateKey(v.isDate() ? v.asDate() : 0); }

// A blank level marks a type row, which has a rate and links; "C" marks a chapter.
bool blankLevel(Runtime& rt, const frame::Entity& e) { return xb::alltrim(frame::Buffer(rt, e).str("NIVEL")).empty(); }

// A link names an existing type, or nothing.
bool typeExists(Runtime& rt, const frame::Entity& e, const std::string& type) {
  if (xb::alltrim(type).empty()) return true;
  // The type alone is passed, padded to its six places and with no date, since a link names a type
  // and not one of its dated rows.
  return frame::entityKeyTaken(rt, e, frame::padded(type, 6));
}

// Opens the pick list over the history rows in enter mode, with no length limit, so the whole type
// code is typed into the link field.
void linkList(Runtime& rt) { pickTypes(rt, num(6), Value(), Value(), Value::logical(true), Value(), false, Value()); }

// The columns of the rows a view shows, by its column positions for the chapter keys.
struct ViewColumns {
  std::vector<frame::EntityColumn> columns;
  int level = 0, type = 0;  // 1-based positions of the level and type columns
};

// Builds the column set for one view. One column stands before level and type in each layout, the
// current mark in view 1 and the date in the others, which is why their positions are 2 and 3
// throughout.
ViewColumns columnsOf(int view, bool forPick) {
  using frame::Match;
  const frame::EntityColumn date{" De la... ", kIcmDateKey, "", "", Match::Begins};
  const frame::EntityColumn current{"Cr", "IIF(CRT, 'DA', 'NU')", "", "", Match::Begins};
  const frame::EntityColumn level{"N", "NIVEL", "!", "", Match::Begins};
  const frame::EntityColumn type{"TipTVA", "ICMPOZ", "@!", "", Match::Begins, 1};
  const frame::EntityColumn name{"                          Denumire                          ", "DENUM", "", "",
                                 Match::Contains};
  const frame::EntityColumn rate{" % ", "ICM", "999", "", Match::Number};
  ViewColumns v;
  if (view == 1) {
    // View 1 limits the rows to current ones through a column with the fixed filter "DA". Its kind
    // "N" also keeps it out of the width that pickTypes adds up.
    frame::EntityColumn onlyCurrent = current;
    onlyCurrent.kind = "N";
    onlyCurrent.filter = "DA";
    v.columns = {onlyCurrent, level, type, name, rate};
    v.level = 2;
    v.type = 3;
  } else {
    frame::EntityColumn from = date;
    if (forPick) from.heading = "Data modif";
    v.columns = {from, level, type};
    if (view == 3) v.columns.push_back(current);
    v.columns.push_back(name);
    v.columns.push_back(rate);
    // The link columns come last, so that adding them does not shift the level and type positions.
    if (view == 3) {
      v.columns.push_back({"TipPrc", "POZPRC", "@!", "", Match::Begins});
      v.columns.push_back({"TipUrm", "POZURM", "@!", "", Match::Begins});
    }
    v.level = 2;
    v.type = 3;
  }
  return v;
}

// Ctrl PgUp lists the chapters only, Ctrl PgDn the rows of the current row's chapter.
void chapterKey(Runtime& rt, const Value& window, int k, int levelCol, int typeCol) {
  frame::Window w(window);
  xdb::Area* a = xdb::workAreas(rt).area(frame::intOf(frame::element(w.selection(), frame::fileWinSel::Area)));
  if (k == key::CtrlPgUp) {
    // The type prefix is cleared along with setting the level, otherwise a chapter chosen before
    // would still hide the rest.
    frame::fwSetFilters(rt, w, {{levelCol, "C"}, {typeCol, ""}});
  } else {
    // The chapter is the first three characters of the type: on a row "A10B" the filter becomes
    // "A10". With no current row it is empty, which clears the filter.
    const std::string type = a && !a->table->eof() ? frame::fieldText(*a->table, "ICMPOZ") : std::string();
    frame::fwSetFilters(rt, w, {{levelCol, ""}, {typeCol, std::string(xb::rtrim(type.substr(0, 3)))}});
  }
}

std::vector<frame::PickKey> chapterKeys(int view, bool forPick) {
  const ViewColumns v = columnsOf(view, forPick);
  // The lambda copies the column positions because the keys outlive this call. The key code is
  // fixed here too, so Alt C and Alt P act exactly as the Ctrl keys they stand for.
  auto act = [view, v](int k) {
    return [view, v, k](Runtime& rt, const Value& w) {
      // Chapters can be chosen in view 1; in the history and link views the keys answer with a
      // beep.
      if (view != 1)
        frame::beepKey(rt);
      else
        chapterKey(rt, w, k, v.level, v.type);
    };
  };
  // Many terminals keep Ctrl PgUp and Ctrl PgDn for their own tabs: Alt C and Alt P do the same.
  return {{key::CtrlPgUp, "Ctrl PgUp  - Selectare cuprins TVA", act(key::CtrlPgUp), false, false},
          {key::CtrlPgDn, "Ctrl PgDn  - Selectare capitol TVA", act(key::CtrlPgDn), false, false},
          {key::alt_char('C'), "Alt C      - Selectare cuprins TVA", act(key::CtrlPgUp), false, false},
          {key::alt_char('P'), "Alt P      - Selectare capitol TVA", act(key::CtrlPgDn), false, false}};
}

void chooseView(Runtime& rt) {
  VatState& s = rt.state<VatState>();
  Value commands = Value::newArray();
  // Each entry's block just returns true, which ends the menu. The change of view is made below
  // from the position the menu was left on.
  for (const char* v : kViews)
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(v), frame::block(rt, "{|| .T.}"), Value(), Value()));
  frame::Window p = frame::newPulldown(rt, "O", str("Fereastra"), str("MENU"), commands, s.view);
  frame::setKey(p.exitKeys(),
                frame::newKey(key::Enter, "Enter      - Selectare optiune", frame::block(rt, "{|| .T.}")));
  Value r = frame::popupWindow(rt, p);
  // Leaving the menu without a choice, or choosing the view already shown, keeps reopen false and
  // the browse goes on as it was.
  if (!(r.isLogical() && r.asBool()) || p.current() == s.view) return;
  s.view = std::clamp(p.current(), 1, 3);
  // Nothing is reopened here. The flag ends the running browse through endsBrowse, and the loop in
  // openIcm then starts the new view.
  s.reopen = true;
}

// The view decides the caption, the columns, the start column and the chapter keys; the form, its
// checks and the listing are the same for the three.
void build(Runtime& rt, frame::Entity& e, int view) {
  (void)rt;
  e.alias = "icm";
  e.prefix = "ICM";
  e.name = "Cota TVA";
  e.title = "Cote TVA";
  e.caption = std::string("Cote TVA [") + kViews[view - 1] + "]";
  e.logText = "Cote TVA";
  e.keyField = "ICMPOZ";
  e.nameField = "DENUM";
  e.formHeight = 13;
  e.formWidth = 74;
  catalogueAccess(e);
  // The type padded to six places followed by the date key, the same layout that pickTypes seeks
  // with. Without the padding a short type would shift the date and no longer match.
  e.bufferKey = [&e](Runtime& rt) {
    return frame::padded(frame::Buffer(rt, e).str("ICMPOZ"), 6) + dateKeyOf(frame::Buffer(rt, e).value("DATA"));
  };
  // The date and the type together are the key: checked when leaving either.
  auto keyFree = [&e](Runtime& rt) {
    // Tested when adding, where X_OPER is "A"; an edited row would otherwise find its own key
    // taken.
    if (textOf(rt.getVarOr("X_OPER")) != "A") return true;
    // The date is entered before the type, so leaving it with the type still blank passes; the
    // pair is then tested on leaving the type.
    if (xb::alltrim(frame::Buffer(rt, e).str("ICMPOZ")).empty()) return true;
    return !frame::entityKeyTaken(rt, e, e.bufferKey(rt)) || frame::refuseField(rt, "TVA EXISTENT !");
  };
  frame::EntityField from{"DATA", 1, 14, "De la ...  :", 1, "", frame::kKeyField};
  from.valid = [keyFree](Runtime& rt, const Value&) { return keyFree(rt); };
  from.f1 = [&e](Runtime& rt) { output::zHCalendar(rt, Value(), Value(), frame::Buffer(rt, e).value("DATA"), ""); };
  // This entry has no field name: it shows CRT as DA or NU and offers no way to change it from the
  // form.
  frame::EntityField current{"", 1, 36, "Curent:", 28};
  current.shown = [&e](Runtime& rt) {
    Value v = frame::Buffer(rt, e).value("CRT");
    return str(v.isLogical() && v.asBool() ? "DA" : "NU");
  };
  frame::EntityField type{"ICMPOZ", 2, 14, "TipTVA     :", 1, "@!", frame::kKeyField};
  type.valid = [keyFree](Runtime& rt, const Value& v) {
    // A blank type is refused in editing as well, before the key test, which would let it pass.
    if (xb::alltrim(textOf(v)).empty()) return frame::refuseField(rt, "Pozitie vida !");
    return keyFree(rt);
  };
  frame::EntityField level{"NIVEL", 3, 14, "Nivel [C, ]:", 1, "!"};
  level.valid = [&e](Runtime& rt, const Value& v) {
    // "C" empties the rate and both links in the buffer, a blank level leaves them alone, and
    // other letters are refused.
    const std::string l = textOf(v);
    if (l == "C") {
      // A chapter row carries no rate and no links.
      frame::Buffer(rt, e).put("ICM", Value::number(0, 3, 0));
      frame::Buffer(rt, e).put("POZPRC", str(std::string(6, ' ')));
      frame::Buffer(rt, e).put("POZURM", str(std::string(6, ' ')));
      return true;
    }
    return xb::alltrim(l).empty() || frame::refuseField(rt, "Nivel eronat !");
  };
  level.f1 = [](Runtime& rt) {
    Value choices = frame::arrayOf({frame::arrayOf({str(" C  - Capitol"), str("C"), Value(), str("c")}),
                                    frame::arrayOf({str("\" \" - Tip articol"), str(" "), Value(), str(" ")})});
    frame::pickFromList(rt, num(8), num(30), Value(), str("NIVEL IN COTELE DE TVA"), choices);
  };
  // These fields are listed because the level check may clear them and their entry conditions read
  // the level.
  level.dependents = {"ICM", "POZPRC", "POZURM"};
  // Shared by the rate and the two links, so that none of them can be entered on a chapter row.
  auto typeRow = [&e](Runtime& rt) { return blankLevel(rt, e); };
  frame::EntityField rate{"ICM", 5, 14, "Cota       :     %", 1, "999"};
  rate.when = typeRow;
  // Both link fields use this check. It looks for the type in this same table, so the linked type
  // has to be saved before it can be named.
  auto link = [&e](Runtime& rt, const Value& v) {
    return typeExists(rt, e, textOf(v)) || frame::refuseField(rt, "TipTVA inexistent !");
  };
  frame::EntityField before{"POZPRC", 6, 14, "Tip.preced.:", 1, "@!"};
  before.valid = link;
  before.when = typeRow;
  before.f1 = linkList;
  frame::EntityField after{"POZURM", 7, 14, "Tip.urmator:", 1, "@!"};
  after.valid = link;
  after.when = typeRow;
  after.f1 = linkList;
  // Entries without a field name are fixed notes on the form, apart from current, which computes
  // its text.
  e.fields = {from,
              current,
              type,
              level,
              {"DENUM", 4, 14, "Denumire   :", 1, "@S56"},
              rate,
              before,
              {"", 6, 22, "(este TipTVA utilizat pentru perioada precedenta)", 22},
              after,
              {"", 7, 22, "(se modifica in perioada urmatoare si", 22},
              {"", 8, 22, " se completeaza cu TipTVA urmator recomandat)", 22}};
  // A new row starts in the chapter of the current one.
  e.init = [&e](Runtime& rt, bool copy) {
    if (copy) return;
    dbf::Table& t = frame::entityTable(rt, e);
    const std::string type = frame::fieldText(t, "ICMPOZ");
    // The first three characters of the type are kept and padded to six, the same prefix
    // chapterKey filters on: from "A10B" the new row starts with "A10" and three blanks.
    frame::Buffer(rt, e).put("ICMPOZ", str(frame::padded(type.substr(0, std::min<size_t>(3, type.size())), 6)));
  };
  const ViewColumns v = columnsOf(view, false);
  e.columns = v.columns;
  // Counted from 1: view 1 starts on the type, the third column, and the other views on the date.
  e.startColumn = view == 1 ? 3 : 1;
  e.browseKeys = chapterKeys(view, false);
  catalogueCommands(e, {"Vizualizare", "Modificare", "Adaugare", "Stergere", "Listare selectiva", "Esc-rev."}, true);
  // The browse ends and opens again in the chosen view.
  frame::EntityCommand views{"Fereastra", chooseView};
  // Changing the view needs no current row, so it stays possible when the view has none.
  views.onRecord = false;
  views.endsBrowse = [](Runtime& rt) { return rt.state<VatState>().reopen; };
  // Must come after catalogueCommands, which assigns the whole command list and would drop an
  // entry added earlier.
  e.commands.insert(e.commands.begin(), views);
  e.print = [](Runtime& rt) {
    // A chapter prints five blanks for its rate, as wide as the three digits plus " %" of a type
    // row. The last text of some columns is a second heading line, so "Cu-" and "rent" read as one
    // word over two lines.
    output::countedList(rt,
                        {{"De la ...  ", kIcmDateKey},
                         {"N ", "NIVEL"},
                         {"TipTVA ", "ICMPOZ"},
                         {"                          Denumire                           ", "DENUM"},
                         {"Cota  ", "IIF(NIVEL == 'C', SPACE(5), STR(ICM, 3) + ' %')"},
                         {"TipTVA ", "POZPRC", "", {}, " prec. "},
                         {"TipTVA ", "POZURM", "", {}, " urm.  "},
                         {"Cu-", "IIF(CRT, 'DA', 'NU')", "", {}, "rent"}},
                        "");
  };
}

VatState& built(Runtime& rt) {
  VatState& s = rt.state<VatState>();
  // The three views are built together on first use, in place, because build hands out references
  // to the very entity it fills. Later calls return the same objects.
  if (!s.built) {
    s.built = true;
    for (int v = 1; v <= 3; ++v) build(rt, s.views[v - 1], v);
  }
  return s;
}

bool openIcm(Runtime& rt, const std::string& mode, const std::string& arg) {
  const std::string m = xb::upper(mode);
  // The single-record modes run once on view 1, in either letter case, and never enter the loop
  // below.
  if (m == "V" || m == "E" || m == "A" || m == "D") return runCatalogue(rt, vatEntity(rt, 1), m, arg);
  VatState& s = built(rt);
  // Opening the browse starts from the current rates, whatever view was chosen last time.
  s.view = 1;
  do {
    // Cleared before each run, so the loop goes round again only if chooseView sets it during that
    // run. A plain exit leaves it false and ends the loop.
    s.reopen = false;
    runCatalogue(rt, vatEntity(rt, s.view), "", "");
  } while (s.reopen);
  return true;
}

}  // namespace

bool pickTypes(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
               const Value& length, bool chapters, const Value& date) {
  // With chapters the list is built on view 1, otherwise on the history view. The reference stays
  // good for the Alt V action because the views live in the Runtime's state.
  frame::Entity& base = built(rt).views[chapters ? 0 : 1];
  frame::PickList p = frame::entityPickList(rt, base, top, left, bottom, enterMode);
  // The name as wide as the screen allows.
  const ViewColumns v = columnsOf(chapters ? 1 : 2, true);
  // Adds up the heading widths of the other columns, one more for each as a separator. The name is
  // left out because it takes what remains, and so is the column of kind "N".
  int used = 0;
  p.columns.clear();
  for (const frame::EntityColumn& c : v.columns)
    if (c.value != "DENUM" && c.kind != "N") used += int(c.heading.size()) + 1;
  // With maxcol 79 the history list uses 11 + 2 + 7 + 4 = 24, so the name gets 79 - 3 - 24 = 52
  // places. The lower limit of 10 also keeps the blank count for the heading below from going
  // negative.
  const int room = std::clamp(frame::console(rt).maxcol() - 3 - used, 10, 60);
  for (frame::EntityColumn c : v.columns) {
    // The heading is set before the value is replaced, since both tests look for "DENUM". For 52
    // places it gets 22 blanks before "Denumire".
    if (c.value == "DENUM") c.heading = frame::padded(std::string((room - 8) / 2, ' ') + "Denumire", room);
    if (c.value == "DENUM") c.value = "LEFT(DENUM, " + std::to_string(room) + ")";
    p.columns.push_back(frame::pickColumn(c));
    // The calendar on the date's filter types the day as the column writes it.
    if (c.value == kIcmDateKey)
      p.columns.back().f1 = [](Runtime& rt) { output::zHCalendar(rt, Value(), Value(), Value(), "aaaa.ll.zz"); };
  }
  // Replaces the keys that entityPickList set up; the chapter keys are added only for the list
  // that shows chapters.
  p.keys = {{key::alt_char('V'), "Alt V      - Vizualizare cote TVA",
             [&base](Runtime& rt, const Value&) { frame::entityView(rt, base); }}};
  if (chapters) {
    auto more = chapterKeys(1, true);
    p.keys.insert(p.keys.end(), more.begin(), more.end());
  }
  // The caller's text is read before the pick window opens and is copied into the lambda.
  const std::string from = frame::callerText(rt);
  const int64_t when = date.isDate() ? date.asDate() : 0;
  p.position = [from, when](dbf::Table& t) {
    // Without an index there is nothing to seek in, and with a blank field the list opens where
    // the table stands.
    if (t.indexCount() < 1 || xb::alltrim(from).empty()) return;
    const std::string type = frame::padded(from, 6);
    // The seek aims one day past the date, so it lands on the first later row. With rows of
    // 2010.01.01 and 2016.01.01 and the date 2015.06.30, it stops at 2016 and the step back gives
    // 2010.
    if (when > 0) {
      // The row of the type in force at the date, else the type's own first row.
      t.seek(type + icmDateKey(when + 1), true);
      // Past the end there is no row to step back from, so the last row is the candidate.
      if (t.eof())
        t.goBottom();
      else
        t.skip(-1);
      // If the date lies before the type's first row, the step back reaches another type or the
      // start of the table. The row is therefore kept only when its type is the one asked for.
      if (!t.bof() && !t.eof() && frame::fieldText(t, "ICMPOZ") == type) return;
    }
    // Reached without a date or when no row was in force: a search by the trimmed text, which may
    // be just the start of a type.
    t.seek(std::string(xb::rtrim(from)), true);
  };
  // A positive length limits what is typed to that many characters: with 3, "A10B" gives "A10".
  // Otherwise the text set by entityPickList stays.
  if (length.isNumber() && length.asInt() > 0) {
    const size_t n = size_t(length.asInt());
    p.text = [n](dbf::Table& t) {
      const std::string code = frame::fieldText(t, "ICMPOZ");
      return std::string(xb::rtrim(code.substr(0, std::min(n, code.size()))));
    };
  }
  return frame::pickFrom(rt, p);
}

// A view outside 1 to 3 is brought to the nearest one, so the index stays within the array.
const frame::Entity& vatEntity(Runtime& rt, int view) { return built(rt).views[std::clamp(view, 1, 3) - 1]; }

bool vfIcm(Runtime& rt, const std::string& key, std::string* name, int* version, std::string* level) {
  if (level) level->clear();
  // Held open here for the level of the record found.
  frame::OpenTables tables(rt);
  const int slot = frame::slotOf(rt, "icm");
  // The table is opened here only if it has a slot and no open area; a table already in use is
  // left as it is.
  if (slot > 0 && !xdb::workAreas(rt).area(slot)) tables.tryUse("icm", "S");
  const frame::Entity& e = vatEntity(rt);
  const bool found = frame::entityLookup(rt, e, key, name, version);
  // Read while tables still holds the file open and the lookup's record is current. A type not
  // found gives one space, the same as a type row, so callers must go by the return value. If the
  // table could not be opened the level stays empty.
  if (level && slot > 0 && xdb::workAreas(rt).area(slot))
    *level = found ? frame::fieldText(frame::entityTable(rt, e), "NIVEL") : std::string(1, ' ');
  return found;
}

void registerIcm(Runtime& rt) {
  // ICM has its own open routine because a change of view needs the loop in openIcm, so
  // registerCatalogue is told below not to register another.
  rt.registerFunction("OP_ICM",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(openIcm(rt, a.str(0), a.str(1))); });
  // The getter follows the view held in the state, so ICM_VIEW, ICM_EDIT and the others work with
  // the view last chosen.
  registerCatalogue(
      rt, "ICM", [](Runtime& rt) -> const frame::Entity& { return vatEntity(rt, built(rt).view); }, false);
  rt.registerFunction("VF_ICM", [](Runtime& rt, xb::Args& a) {
    std::string name, level;
    int version = 0;
    const bool found = vfIcm(rt, a.str(0), &name, &version, &level);
    // The outputs are written back on failure too, so a script does not go on with values from an
    // earlier call.
    a.set(1, str(name));
    a.set(2, num(version));
    a.set(3, str(level));
    return Value::logical(found);
  });
  rt.registerFunction("HLP_ICM", [](Runtime& rt, xb::Args& a) {
    return Value::logical(pickTypes(rt, a[0], a[1], a[2], a[3], a[4], a.logical(5), a[6]));
  });
}

}  // namespace goods
