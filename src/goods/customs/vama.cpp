// The customs tariff: a tree of chapters ("C"), groups of articles ("G")
// and article positions (blank level) carrying the duty; browsed by its
// table of contents and by chapter.
#include <cstdio>

#include "console/keys.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/window.h"
#include "goods/catalogue.h"
#include "goods/customs/customs.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Positions counted from 1 in e.columns, used by browseTariff to set its filters. Moving the level
// or position column in build means changing these as well, or the filters land on the wrong
// columns.
constexpr int kLevelColumn = 1, kPositionColumn = 2;

using xb::make::textOf;

// Shared by the form field, the filter of the level column and the script routine VAMA_FNIVEL. An
// article position is offered as a real choice of one space, because its level is blank.
bool levelPick(Runtime& rt) {
  Value choices = frame::arrayOf({frame::arrayOf({str(" C  - Capitol "), str("C"), Value(), str("c")}),
                                  frame::arrayOf({str(" G  - Grupa de articole"), str("G"), Value(), str("g")}),
                                  frame::arrayOf({str("\" \" - Pozitie articol"), str(" "), Value(), str(" ")})});
  return frame::pickFromList(rt, num(8), num(30), Value(), str("NIVEL IN TARIFUL VAMAL"), choices);
}

// The same keys serve the browse and the pick list, so both windows must keep the level and
// position columns in the same places.
std::vector<frame::PickKey> tariffKeys() {
  auto contents = [](Runtime& rt, const Value& w) { browseTariff(rt, w, key::CtrlPgUp); };
  auto chapter = [](Runtime& rt, const Value& w) { browseTariff(rt, w, key::CtrlPgDn); };
  // Many terminals keep Ctrl PgUp and Ctrl PgDn for their own tabs: Alt C and Alt P do the same.
  return {{key::CtrlPgUp, "Ctrl PgUp  - Selectare cuprins tarif vamal", contents, false, false},
          {key::CtrlPgDn, "Ctrl PgDn  - Selectare capitol tarif vamal", chapter, false, false},
          {key::alt_char('C'), "Alt C      - Selectare cuprins tarif vamal", contents, false, false},
          {key::alt_char('P'), "Alt P      - Selectare capitol tarif vamal", chapter, false, false}};
}

void build(Runtime&, frame::Entity& e) {
  e.alias = "vama";
  e.prefix = "VAMA";
  e.name = "Taxa vamala";
  e.emptyKeyText = "Pozitie vida !";
  e.title = "TAXA VAMALA";
  e.caption = "Taxe vamale";
  e.pickWhat = "taxa vamala";
  e.logText = "Taxe vamale";
  e.keyField = "VAMAPOZ";
  e.formHeight = 9;
  e.formWidth = 74;
  catalogueAccess(e);
  frame::EntityField level{"NIVEL", 1, 40, "Nivel [C,G, ]:", 25, "!"};
  // Choosing "C" or "G" sets the duty in the buffer back to zero: a row changed from blank with
  // 12.5 to "G" is left with 0.0. A blank level passes and keeps the duty; another letter is
  // refused.
  level.valid = [&e](Runtime& rt, const Value& v) {
    const std::string l = textOf(v);
    if (l == "C" || l == "G") {
      frame::Buffer(rt, e).put("VAMA", Value::number(0, 5, 1));
      return true;
    }
    return xb::alltrim(l).empty() || frame::refuseField(rt, "Nivel eronat !");
  };
  level.f1 = [](Runtime& rt) { levelPick(rt); };
  // The duty is listed because the level check can overwrite its value and its own entry condition
  // reads the level.
  level.dependents = {"VAMA"};
  frame::EntityField duty{"VAMA", 3, 11, "Taxa:           %", 1, "999.9"};
  // Only article positions carry a duty.
  duty.when = [&e](Runtime& rt) { return xb::alltrim(frame::Buffer(rt, e).str("NIVEL")).empty(); };
  e.fields = {{"VAMAPOZ", 1, 11, "Pozitia:", 1, "@!", frame::kKeyField},
              level,
              {"DENUM", 2, 11, "Denumire:"},
              duty,
              {"OBS", 3, 40, "Observatii:", 25}};
  // Positions of one heading are added one after another.
  e.init = [&e](Runtime& rt, bool copy) {
    // A copy keeps the position it was copied with.
    if (copy) return;
    dbf::Table& t = frame::entityTable(rt, e);
    const std::string pos = frame::fieldText(t, "VAMAPOZ");
    // The first six characters of the current position are kept and the last four left blank for
    // typing: "0101210000" gives "010121" and four blanks. A shorter or empty position is padded,
    // so the result is ten wide in either case.
    frame::Buffer(rt, e).put("VAMAPOZ", str(frame::padded(pos.substr(0, std::min<size_t>(6, pos.size())), 6) + "    "));
  };
  using frame::Match;
  // The order matters outside this function: kLevelColumn and kPositionColumn point at the first
  // two columns, and pickCustoms changes the heading of the fourth by index.
  e.columns = {{"N", "NIVEL", "!", "", Match::Begins, -1, [](Runtime& rt) { levelPick(rt); }},
               {" Pozitia  ", "VAMAPOZ", "@!", "", Match::Begins, 1},
               {"                          Denumire                         ", "DENUM", "", "", Match::Contains},
               {" Taxa", "VAMA", "999.9", "", Match::Number}};
  // The browse starts on the position column, the second one.
  e.startColumn = 2;
  e.browseKeys = tariffKeys();
  catalogueCommands(e, {"Vizualizare ", "Modificare ", "Adaugare ", "Stergere ", "Listare selectiva ", "Esc-revenire"},
                    false);
  // Rows with a level print seven blanks in place of a duty, the width of the five digits of STR
  // plus " %", so the notes column stays aligned.
  e.print = [](Runtime& rt) {
    output::countedList(rt,
                        {{" Pozitia    ", "' ' + VAMAPOZ"},
                         {"                          Denumire                          ", "DENUM"},
                         {" Taxa   ", "IIF(EMPTY(NIVEL), STR(VAMA, 5, 1) + ' %', SPACE(7))"},
                         {"     Observatii     ", "OBS"}},
                        "");
  };
}

}  // namespace

bool pickCustoms(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  const frame::Entity& e = customsEntity(rt);
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode);
  // Index 3 is the duty column of e.columns, so this depends on the order set in build.
  p.columns[3].heading = "Taxa ";
  std::vector<frame::PickKey> keys = tariffKeys();
  // The tariff keys go in front of those the pick list already has, which are kept.
  keys.insert(keys.end(), p.keys.begin(), p.keys.end());
  p.keys = keys;
  // Without enter mode the pick list keeps its own text and accepts headings too.
  if (p.enter) {
    // An article position also hands its duty to the next field of the form.
    p.text = [](dbf::Table& t) {
      // The duty is written five wide with one decimal, as in the form's mask "999.9": 12.5
      // becomes " 12.5". The carriage return between the two texts ends the position field, so the
      // duty is typed into the field after it.
      char duty[32];
      std::snprintf(duty, sizeof duty, "%5.1f", t.getNumber(size_t(t.fieldIndex("VAMA"))));
      return std::string(xb::rtrim(frame::fieldText(t, "VAMAPOZ"))) + "\r" + duty;
    };
    // Chapters and groups are turned down here because they have no duty to hand on.
    p.acceptable = [](Runtime&, dbf::Table& t) { return xb::alltrim(frame::fieldText(t, "NIVEL")).empty(); };
  }
  return frame::pickFrom(rt, p);
}

bool browseTariff(Runtime& rt, const Value& window, int k) {
  frame::Window w(window);
  if (!w.valid()) return true;
  // The area comes from the window's own selection, so the row read below belongs to the table the
  // window shows, whichever area is selected.
  xdb::Area* a = xdb::workAreas(rt).area(frame::intOf(frame::element(w.selection(), frame::fileWinSel::Area)));
  if (k == key::CtrlPgUp) {
    // Both filters are set together: a position prefix left by the chapter key would hide the
    // other chapters.
    frame::fwSetFilters(rt, w, {{kLevelColumn, "C"}, {kPositionColumn, ""}});
  } else if (k == key::CtrlPgDn) {
    const std::string pos = a && !a->table->eof() ? frame::fieldText(*a->table, "VAMAPOZ") : std::string();
    // The first three characters of the position become the prefix to match, so from "0101210000"
    // the window lists what begins with "010". Trailing blanks are cut to let a shorter chapter
    // code match its longer positions. With no current row the prefix is empty and both filters
    // are cleared.
    frame::fwSetFilters(rt, w, {{kLevelColumn, ""}, {kPositionColumn, std::string(xb::rtrim(pos.substr(0, 3)))}});
  }
  return true;
}

const frame::Entity& customsEntity(Runtime& rt) { return frame::describedOnce<build>(rt); }

void registerCustoms(Runtime& rt) {
  registerCatalogue(rt, "VAMA", customsEntity);
  registerBrowse(rt, "VAMA", customsEntity);
  // The entity has no name field, so the name argument is set to an empty text and the lookup is
  // not asked for one. Both output arguments are written whether or not the position is found.
  rt.registerFunction("VF_VAMA", [](Runtime& rt, xb::Args& a) {
    int version = 0;
    const bool found = frame::entityLookup(rt, customsEntity(rt), a.str(0), nullptr, &version);
    a.set(1, str(""));
    a.set(2, num(version));
    return Value::logical(found);
  });
  rt.registerFunction("HLP_VAMA",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(pickCustoms(rt, a[0], a[1], a[2], a[3])); });
  rt.registerFunction("VAMA_FNIVEL", [](Runtime& rt, xb::Args&) { return Value::logical(levelPick(rt)); });
  // The active window is used if it is a file window (kind 'f'); otherwise the one held in X_WFILE
  // is taken. The first argument is the key code, and codes other than the two tariff keys change
  // no filter.
  rt.registerFunction("VAMA_RASFOIRE", [](Runtime& rt, xb::Args& a) {
    frame::Window w = frame::activeWindow(rt);
    return Value::logical(
        browseTariff(rt, w.valid() && w.kind() == 'f' ? w.value() : rt.getVarOr("X_WFILE"), int(a.integer(0))));
  });
}

}  // namespace goods
