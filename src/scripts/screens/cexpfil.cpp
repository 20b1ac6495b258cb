// The screen of the posting entries: the entries of the last run in a
// browse, the run itself, and entries corrected, added and deleted by hand
// on the entity pattern. The table is opened exclusively: one station
// posts at a time.
#include <cstdio>

#include "frame/catalogue.h"
#include "frame/screen_glue.h"
#include "console/console.h"
#include "xbase/numfmt.h"
#include "scripts/accounting/contlib.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "scripts/screens/cexp.h"
#include "scripts/screens/common.h"
#include "output/countedlist.h"
#include "scripts/screens/screens.h"
#include "scripts/tdoclib.h"
#include "shell/access.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace typescreens {

using frame::num;
using frame::str;

namespace {

// Kept once per Runtime through rt.state. The entity is built on first use, and view is a 1-based
// number into kViews that outlives a single opening of the screen.
struct CexpState {
  frame::Entity e;
  bool built = false;
  int view = 1;
};

const char* const kMonths[] = {"Ianuarie", "Februarie", "Martie",     "Aprilie",   "Mai",       "Iunie",
                               "Iulie",    "August",    "Septembrie", "Octombrie", "Noiembrie", "Decembrie"};

// The entries' month as "<name> <year>", "" when they have none.
std::string entriesMonth(Runtime& rt) {
  // Works from the private variables that readMonth fills, not from the table, so it shows a new
  // month only after readMonth has run again.
  const std::string an = trimmedVar(rt, "XX_AN"), luna = trimmedVar(rt, "XX_LUNA");
  const int m = atoi(luna.c_str());
  // A blank or non-numeric month becomes 0 in atoi and is turned away here, which also keeps the
  // index into kMonths within 0 to 11. With "24" and "03" the result is "Martie 2024".
  if (an.empty() || m < 1 || m > 12) return "";
  return std::string(kMonths[m - 1]) + " 20" + an;
}

// Takes the month of the whole table from its first record in the current order. If the table
// can't be opened, both variables become empty and entriesMonth then returns "".
void readMonth(Runtime& rt) {
  dbf::Table* t = openTable(rt, "cexp");
  std::string an, luna;
  if (t) {
    // The record number is kept and restored because goTop moves the shared work area, and the
    // caller's place in it would otherwise be lost.
    const uint32_t rec = t->recno();
    t->goTop();
    an = text(*t, "AN");
    luna = text(*t, "LUNA");
    t->goTo(rec);
  }
  rt.setVar("XX_AN", str(an));
  rt.setVar("XX_LUNA", str(luna));
}

frame::EntityField side(const char* account, const char* unit, const char* centre, int row, const char* label) {
  (void)unit;
  frame::EntityField f{account, row, 6, label, 2, "@!", "4334"};
  // An empty account passes, so an entry may have only one side filled. A filled one must be known
  // to accountKnown; otherwise the result of refuseField becomes the result of the check.
  f.valid = [](Runtime& rt, const Value& v) {
    const std::string a = v.isString() ? std::string(xb::alltrim(v.asString())) : "";
    return a.empty() || accountKnown(rt, a) || frame::refuseField(rt, "Cont inexistent!");
  };
  f.f1 = [](Runtime& rt) { accountList(rt); };
  (void)centre;
  return f;
}

// The order is fixed by viewOf: view n is the entry at n - 1 and the case n there. A new view
// needs both, and view 1 is served by the default case.
const char* const kViews[] = {"Inregistrari valorice ",
                              "Inregistrari cu explicatii",
                              "Inregistrari cantitativ-valorice",
                              "Inregistrari cu numar comanda",
                              "Inregistrari valorice - centre DB",
                              "Inregistrari valorice - centre CR",
                              "Inregistrari cantitativ-valorice - centre DB",
                              "Inregistrari cantitativ-valorice - centre CR"};

// The columns of a view of the entries.
std::vector<frame::EntityColumn> viewOf(int view) {
  using frame::EntityColumn;
  using frame::Match;
  // An account shows only when the other side carries no unit.
  const EntityColumn journal{"Jurn.", "NRJUR", "", "", Match::Begins, 1},
      type{"T.doc", "CODDCM", "", "", Match::Begins}, number{"Nr.doc", "NRDOC", "", "", Match::Begins},
      date{"Data ", "SUBSTR(DTOS(DATADOC), 5, 2) + '.' + RIGHT(DTOS(DATADOC), 2)", "", "", Match::Begins},
      debit{"  Cont DB  ", "IF(EMPTY(UMCR), CONTDB, SPACE(11))", "", "", Match::Begins, 3},
      credit{"  Cont CR  ", "IF(EMPTY(UMDB), CONTCR, SPACE(11))", "", "", Match::Begins, 4},
      debitUnit{"UmD", "UMDB", "", "", Match::Begins}, creditUnit{"UmC", "UMCR", "", "", Match::Begins},
      debitCentre{"  Cent DB  ", "CENTDB", "", "", Match::Begins},
      creditCentre{"  Cent CR  ", "CENTCR", "", "", Match::Begins},
      order{frame::padded("Nr.cmd", 10), "NRCMD", "", "", Match::Begins},
      value{"        Valoare", "VAL", "999999999999.99", "", Match::Number},
      quantity{"           Valoare", "VAL", "99999999999999.999", "", Match::Number};
  // The value must stay exactly "REF" here, because viewColumns finds the column by that text
  // before it sets the width.
  EntityColumn ref{"Explicatii", "REF", "", "", Match::Contains, 5};
  // Marks an entry "N" when neither side has a unit and "D" when at least one has. The filter "N"
  // keeps the plain amounts, so quantities don't mix with them in the views that show money.
  EntityColumn valueOnly{"U", "IF(EMPTY(UMDB) .AND. EMPTY(UMCR), 'N', 'D')", "", "N", Match::Begins};
  valueOnly.filter = "N";
  // Builds the marker column for the centre views of one side. It gives "N" only when account,
  // unit and centre of that side are all empty, and the filter "D" keeps the entries where at
  // least one of them is filled.
  auto sideKept = [](const char* account, const char* unit, const char* centre) {
    EntityColumn c{
        " ", std::string("IF(EMPTY(") + account + ") .AND. EMPTY(" + unit + ") .AND. EMPTY(" + centre + "), 'N', 'D')",
        "", "N", Match::Begins};
    c.filter = "D";
    return c;
  };
  switch (view) {
    case 2:
      return {valueOnly, type, number, date, ref, value};
    case 3:
      return {journal, type, number, date, debit, debitUnit, credit, creditUnit, quantity};
    case 4:
      return {journal, type, number, date, debit, credit, order, quantity};
    case 5:
      return {valueOnly, journal, type, number, date, ref, debit, debitCentre, value};
    case 6:
      return {valueOnly, journal, type, number, date, ref, credit, creditCentre, value};
    case 7:
      return {
          sideKept("CONTDB", "UMDB", "CENTDB"), journal, type, number, date, debit, debitUnit, debitCentre, quantity};
    case 8:
      return {sideKept("CONTCR", "UMCR", "CENTCR"),
              journal,
              type,
              number,
              date,
              credit,
              creditUnit,
              creditCentre,
              quantity};
    default:
      return {valueOnly, journal, type, number, date, ref, debit, credit, value};
  }
}

// The view's columns with the explanation as wide as the screen leaves, at most 40.
std::vector<frame::EntityColumn> viewColumns(Runtime& rt, int view) {
  std::vector<frame::EntityColumn> cols = viewOf(view);
  // Starts at 2 columns taken, then adds the heading widths and one more column for each heading
  // shown. Columns of kind "N" are left out of the sum, and REF is left out because its width is
  // what is being worked out.
  int used = 2, shown = 0;
  for (auto& c : cols)
    if (c.kind != "N" && c.value != "REF") used += int(c.heading.size()), ++shown;
  // On an 80-column screen view 1 has 7 other headings, 58 characters in all, so the explanation
  // gets 80 - 60 - 7 = 13. View 2 would leave 43 and is held to 40, the length of REF. The lower
  // bound of 10 keeps the heading whole.
  const int width = std::clamp(frame::console(rt).maxcol() + 1 - used - shown, 10, 40);
  for (auto& c : cols)
    if (c.value == "REF") {
      c.heading = frame::padded("Explicatii", size_t(width));
      c.value = "LEFT(REF, " + std::to_string(width) + ")";
    }
  return cols;
}

// The entry carries a unit on either side: its value is a quantity.
bool withUnit(Runtime& rt) { return !trimmedVar(rt, "CEXP_UMDB").empty() || !trimmedVar(rt, "CEXP_UMCR").empty(); }

// Fills the entity once for the life of the Runtime, so whatever depends on the current entry or
// month is given as a function that reads the variables when called, not as a value fixed here.
void build(Runtime& rt, frame::Entity& e) {
  (void)rt;
  e.alias = "cexp";
  e.prefix = "CEXP";
  e.name = "Inregistrare";
  e.title = "INREGISTRARE CONTABILA";
  e.caption = "Inregistrari valorice ";
  e.tables = {"tdoc", "tjur", "dict"};
  e.keyField = "NRJUR";
  // Many entries belong to one journal, so NRJUR can't be required to be unique.
  e.uniqueKey = false;
  e.logText = "Contare manuala";
  e.extraVars = {"XX_AN", "XX_LUNA"};
  e.formWidth = 70;
  e.formHeight = 12;
  e.titleOf = [](Runtime& rt) { return "INREGISTRARE CONTABILA / LUNA: " + entriesMonth(rt); };
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  frame::EntityField j{"NRJUR", 1, 10, "Jurnal:", 2, "@!", "4334"};
  j.valid = [](Runtime& rt, const Value& v) {
    const std::string c = v.isString() ? std::string(xb::alltrim(v.asString())) : "";
    // An unknown journal brings only a warning and the value stands, while a known journal with a
    // blank ICATFIS is refused. ICATFIS is read from the current record of tjur, so the lookup has
    // to come first.
    if (!scripts::vfTjur(rt, frame::padded(c, 5))) {
      frame::showWarning(rt, "Jurnal contabil INEXISTENT !", 1);
      return true;
    }
    dbf::Table* t = openTable(rt, "tjur");
    if (t && xb::alltrim(text(*t, "ICATFIS")).empty())
      return frame::refuseField(rt, "Jurnalul nu poate fi importat in zPLOK !");
    return true;
  };
  j.f1 = [](Runtime& rt) { hlpTjur(rt, Value(), Value(), Value(), Value::logical(true), Value()); };
  e.fields.push_back(j);
  frame::EntityField type{"CODDCM", 2, 12, "Document:", 2, "@!", "4334"};
  type.valid = [](Runtime& rt, const Value& v) {
    // Follows the TDOC1 key: journal and code padded to 5 each, then the model. Journal "12" with
    // code "FA" is sought as "12   FA   A" and, if that fails, with a blank model in place of the
    // "A". A miss in both only warns.
    const std::string key =
        frame::padded(trimmedVar(rt, "CEXP_NRJUR"), 5) + frame::padded(v.isString() ? v.asString() : "", 5) + "A";
    if (!scripts::srTdoc(rt, key) && !scripts::srTdoc(rt, key.substr(0, 10) + " "))
      frame::showWarning(rt, "Tip document INEXISTENT !", 1);
    return true;
  };
  e.fields.push_back(type);
  e.fields.push_back({"NRDOC", 2, 23, "Nr.", 19, "", "4334"});
  e.fields.push_back({"DATADOC", 2, 35, "din", 31, "@D", "4334"});
  e.fields.push_back({"REF", 3, 14, "Explicatii:", 2, "", "4334"});
  e.fields.push_back({"", 5, 0, "Cont/Centru      Um  Titlu", 6});
  e.fields.push_back(side("CONTDB", "UMDB", "CENTDB", 6, "DB:"));
  // A unit only when the linked database records quantities; it makes the value a quantity.
  auto unit = [](const char* name, int row) {
    frame::EntityField f{name, row, 18, "", 2, "@!", "4334"};
    // The chart must be linked before withUnits is asked, so the order of the two tests matters.
    f.when = [](Runtime& rt) { return linkChart(rt) && accounting::withUnits(rt); };
    f.valid = [](Runtime& rt, const Value&) {
      // When the last unit is cleared the value turns from a quantity into an amount, so it is
      // rounded to two decimals, halves away from zero: 2.125 becomes 2.13. If the other side
      // still has a unit, nothing is changed.
      if (!withUnit(rt)) {
        Value v = rt.getVarOr("CEXP_VAL");
        if (v.isNumber()) rt.setVar("CEXP_VAL", Value::number(xb::roundHalfAway(v.asNumber(), 2), 0, 2));
      }
      return true;
    };
    // The label and the picture of the value are worked out from the units, so both are named here
    // as depending on this field. VAL_LABEL is the id given to the label further down.
    f.dependents = {"VAL_LABEL", "VAL"};
    return f;
  };
  e.fields.push_back(unit("UMDB", 6));
  e.fields.push_back({"CENTDB", 7, 6, "", 2, "@!", "4334"});
  e.fields.push_back(side("CONTCR", "UMCR", "CENTCR", 8, "CR:"));
  e.fields.push_back(unit("UMCR", 8));
  e.fields.push_back({"CENTCR", 9, 6, "", 2, "@!", "4334"});
  e.fields.push_back({"NRCMD", 10, 10, "Nr.cmd:", 2, "", "4334"});
  frame::EntityField valueLabel{"", 10, 29};
  valueLabel.id = "VAL_LABEL";
  valueLabel.shown = [](Runtime& rt) { return str(withUnit(rt) ? "Cantitate:" : "Valoare:  "); };
  e.fields.push_back(valueLabel);
  frame::EntityField value{"VAL", 10, 40, "", 30, "", "4334"};
  value.pictureOf = [](Runtime& rt) { return std::string(withUnit(rt) ? "99999999999.999" : "999999999999.99"); };
  e.fields.push_back(value);
  // Year and month have no field on the form; they are copied from the month of the table, so an
  // entry made by hand joins the month already there.
  e.init = [](Runtime& rt, bool) {
    rt.setVar("CEXP_AN", rt.getVarOr("XX_AN"));
    rt.setVar("CEXP_LUNA", rt.getVarOr("XX_LUNA"));
  };
  using frame::Match;
  // These columns belong to the shared entity. The browse in opCexp replaces them in its own copy
  // with those of the chosen view.
  e.columns = {{"Jurn.", "NRJUR", "", "", Match::Begins, 1},
               {"T.doc", "CODDCM", "", "", Match::Begins},
               {"Nr.doc", "NRDOC", "", "", Match::Begins},
               {"Data ", "SUBSTR(DTOS(DATADOC), 5, 2) + '.' + RIGHT(DTOS(DATADOC), 2)", "", "", Match::Begins},
               {frame::padded("Explicatii", 24), "LEFT(REF, 24)", "", "", Match::Contains, 5},
               {"  Cont DB  ", "CONTDB", "", "", Match::Begins, 3},
               {"  Cont CR  ", "CONTCR", "", "", Match::Begins, 4},
               {"        Valoare", "VAL", "999999999999.99", "", Match::Number}};
  e.print = [](Runtime& rt) {
    output::countedList(rt,
                        {{"Jurn.", "NRJUR"},
                         {"T.doc", "CODDCM"},
                         {"Nr.doc", "NRDOC"},
                         {"Data doc  ", "DTOC(DATADOC)"},
                         {"Explicatii", "REF"},
                         {"Cont DB    ", "CONTDB"},
                         {"Cont CR    ", "CONTCR"},
                         {"        Valoare", "STR(VAL, 15, 2)"}},
                        " TOTAL:", 5);
  };
}

// Returns the one shared entity of the Runtime. It is const, so a caller that needs other tables,
// columns or commands changes a copy, as opCexp does twice.
const frame::Entity& entity(Runtime& rt) {
  CexpState& s = rt.state<CexpState>();
  if (!s.built) {
    s.built = true;
    build(rt, s.e);
  }
  return s.e;
}

}  // namespace

// Modes "V", "A", "E" and "D", in either case, carry out one action on the entity and end; any
// other mode opens the browse. True is also returned when cexp can't be opened exclusively, so the
// result doesn't tell that failure apart.
bool opCexp(Runtime& rt, const std::string& modeIn) {
  const frame::Entity& e = entity(rt);
  const std::string mode = xb::upper(modeIn);
  frame::OpenTables own(rt);
  if (!own.use("cexp", "E")) return true;
  frame::Entity withChart = e;
  // The table cont is asked for only when the chart can be linked, so the entries can still be
  // opened without it.
  if (linkChart(rt)) withChart.tables.push_back("cont");
  return frame::entityOpen(rt, withChart, [&](Runtime& rt) {
    // The two variables must be private to this frame before readMonth sets them, as the titles,
    // the new entries and the browse caption all read them by name.
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("XX_AN", str(""));
    rt.declarePrivate("XX_LUNA", str(""));
    readMonth(rt);
    if (mode == "V") return frame::entityView(rt, e);
    if (mode == "A") return void(frame::entityAdd(rt, e, false));
    if (mode == "E") return void(frame::entityEdit(rt, e));
    if (mode == "D") return void(frame::entityDelete(rt, e));
    // Each pass opens the browse once. The flag is cleared first, so leaving with Esc ends the
    // loop, while a new view or an automatic run sets it and the browse is built afresh with the
    // right caption and columns.
    for (bool again = true; again;) {
      again = false;
      frame::Entity b = e;
      const std::string month = entriesMonth(rt);
      // A reference into the Runtime state, so a choice made in the menu is still in force the
      // next time the screen is opened.
      int& view = rt.state<CexpState>().view;
      b.caption = kViews[view - 1] + (month.empty() ? std::string() : " luna: " + month);
      b.columns = viewColumns(rt, view);
      // A view chosen under "Fereastra": the browse opens again in it.
      frame::EntityCommand views{
          "Fereastra", [&](Runtime& rt) {
            const int v = chooseView(rt, "Fereastra", {std::begin(kViews), std::end(kViews)}, view);
            // A result of 0 or the view already shown changes nothing, and the browse then stays
            // open because endsBrowse returns the flag.
            if (v && v != view) view = v, again = true;
          }};
      views.onRecord = false;
      views.endsBrowse = [&again](Runtime&) { return again; };
      frame::EntityCommand run{"Contare automata", [&again](Runtime& rt) {
                                 cexpDolma(rt);
                                 again = true;
                               }};
      run.onRecord = false;
      // The browse is opened again on the new entries.
      run.endsBrowse = [](Runtime&) { return true; };
      frame::EntityCommand manual{"Contare manuala"};
      manual.onRecord = false;
      manual.items = {{"Modificare", [&e](Runtime& rt) { frame::entityEdit(rt, e); }}};
      // Adding is offered only when the month is known, since a new entry takes its year and month
      // from it.
      if (!month.empty())
        manual.items.push_back({"Adaugare", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }, {}, false});
      manual.items.push_back({"Stergere", [&e](Runtime& rt) { frame::entityDelete(rt, e); }});
      frame::EntityCommand list{"Listare selectiva"};
      list.onRecord = false;
      list.items = {{"Listare inregistrari", [&e](Runtime& rt) { e.print(rt); }, {}, false}};
      frame::EntityCommand leave = frame::leaveCommand();
      leave.text = "Esc";
      b.commands = {views, frame::viewCommand(e), run, manual, list, leave};
      frame::entityBrowse(rt, b);
      // An automatic run may have replaced the entries with those of another month, so the
      // variables are read again before the next pass makes its caption.
      if (again) readMonth(rt);
    }
  });
}

}  // namespace typescreens
