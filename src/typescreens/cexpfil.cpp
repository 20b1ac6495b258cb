// The screen of the posting entries: the entries of the last run in a
// browse, the run itself, entries corrected, added and deleted by hand on
// the entity pattern, the listing of a view and the export to a
// spreadsheet. The table is opened exclusively: one station posts at a time.
#include <cctype>
#include <cstdio>

#include <memory>

#include "console/console.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/screen_glue.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "shell/company.h"
#include "shell/docs/docs.h"
#include "shell/operations/operations.h"
#include "shell/params.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "accounting/contlib.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "typescreens/cexp.h"
#include "typescreens/common.h"
#include "output/countedlist.h"
#include "typescreens/screens.h"
#include "scripts/tdoclib.h"
#include "services/dates.h"
#include "shell/access.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace typescreens {

using xb::make::num;
using xb::make::str;

namespace {

struct CexpState {
  frame::Entity e;
  bool built = false;
  int view = 1;
};

// The entries' month as "<name> <year>", "" when they have none.
std::string entriesMonth(Runtime& rt) {
  const std::string an = trimmedVar(rt, "XX_AN"), luna = trimmedVar(rt, "XX_LUNA");
  if (an.empty()) return "";
  return monthTitle(2000 + atoi(an.c_str()), atoi(luna.c_str()));
}

void readMonth(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "cexp");
  std::string an, luna;
  if (t) {
    const uint32_t rec = t->recno();
    t->goTop();
    an = text(*t, "AN");
    luna = text(*t, "LUNA");
    t->goTo(rec);
  }
  rt.setVar("XX_AN", str(an));
  rt.setVar("XX_LUNA", str(luna));
}

// The chart's title of an account: of its row with the unit, else of its value row.
std::string chartTitle(Runtime& rt, const std::string& account, const std::string& unit) {
  if (account.empty() || !frame::tableOf(rt, "cont")) return "";
  std::string title;
  for (const std::string& u : {unit, std::string()}) {
    if (accountTitle(rt, account, u, &title)) return std::string(xb::rtrim(title));
    if (u.empty()) break;
  }
  return "";
}

// One side of an entry: its account, the chart title it was last read for
// (CEXP_XCONT<side> holds that account), its stored title and its cost centre.
struct Side {
  const char* account;  // CONTDB
  const char* unit;     // UMDB
  const char* title;    // TITDB
  const char* centre;   // CENTDB
  std::string seenVar() const { return std::string("CEXP_X") + account; }
  std::string chartVar() const { return std::string("CEXP_XTIT") + (account + 4); }
};
const Side kDebit{"CONTDB", "UMDB", "TITDB", "CENTDB"}, kCredit{"CONTCR", "UMCR", "TITCR", "CENTCR"};

void readChartTitle(Runtime& rt, const Side& s) {
  const std::string account = trimmedVar(rt, std::string("CEXP_") + s.account);
  rt.setVar(s.seenVar(), str(account));
  rt.setVar(s.chartVar(), str(chartTitle(rt, account, trimmedVar(rt, std::string("CEXP_") + s.unit))));
}

// "[" + the title stored in the entry + "]" while it has one, else "-" + the chart's.
std::string shownTitle(Runtime& rt, const Side& s, size_t width) {
  const std::string stored = trimmedVar(rt, std::string("CEXP_") + s.title), chart = trimmedVar(rt, s.chartVar());
  std::string t = !stored.empty() ? "[" + stored + "]" : !chart.empty() ? "-" + chart : "";
  return frame::padded(t.substr(0, width), width);
}

frame::EntityField accountField(const Side& s, int row, const char* label) {
  frame::EntityField f{s.account, row, 6, label, 2, "@!", "4334"};
  // An account the chart lacks is taken: the entry's own title names it
  // for the accounting product to create.
  f.valid = [s](Runtime& rt, const Value& v) {
    const std::string a = xb::trimmed(v);
    // Another account: the chart's title of the new one, and no title of the old.
    if (a != trimmedVar(rt, s.seenVar())) {
      rt.setVar(std::string("CEXP_") + s.title, str(std::string(50, ' ')));
      readChartTitle(rt, s);
    }
    return true;
  };
  f.f1 = [](Runtime& rt) { accountList(rt); };
  f.dependents = {std::string("T_") + s.account};
  return f;
}

constexpr int kTitleCol = 27;  // under the heading "Titlu"
frame::EntityField titleText(const Side& s, int row, int formWidth) {
  frame::EntityField t{"", row, kTitleCol};
  t.id = std::string("T_") + s.account;
  const size_t width = size_t(formWidth - kTitleCol - 2);
  t.shown = [s, width](Runtime& rt) { return str(shownTitle(rt, s, width)); };
  return t;
}

// The rubric of the cost centres of the entries.
std::string centreRubric(Runtime& rt) { return frame::padded(shell::docs::getCentru(rt, "CENTRU_C", false), 12); }

frame::EntityField centreField(const Side& s, int row) {
  frame::EntityField f{s.centre, row, 6, "", 2, "@!", "4334"};
  f.valid = [](Runtime& rt, const Value& v) {
    const std::string c = xb::trimmed(v);
    return c.empty() || dictionaryTerm(rt, centreRubric(rt), c) || frame::refuseField(rt, "Termen inexistent !");
  };
  f.f1 = [](Runtime& rt) { dictionaryList(rt, centreRubric(rt)); };
  return f;
}

const char* const kViews[] = {"Inregistrari valorice ",
                              "Inregistrari cu explicatii",
                              "Inregistrari cantitativ-valorice",
                              "Inregistrari cu numar comanda",
                              "Inregistrari valorice - centre DB",
                              "Inregistrari valorice - centre CR",
                              "Inregistrari cantitativ-valorice - centre DB",
                              "Inregistrari cantitativ-valorice - centre CR"};

// The columns of a view of the entries.
std::vector<frame::EntityColumn> viewOf(int view, bool explanationOrder) {
  using frame::EntityColumn;
  using frame::Match;
  // An account shows only when the other side carries no unit.
  const EntityColumn journal{"Jurn.", "NRJUR", "", "", Match::Begins, 1},
      type{"T.doc", "CODDCM", "", "", Match::Begins}, number{"Nr.doc", "NRDOC", "", "", Match::Begins},
      date{"Data ", "SUBSTR(DTOS(DATADOC), 5, 2) + '.' + RIGHT(DTOS(DATADOC), 2)", "", "", Match::Begins},
      debit{"  Cont DB  ", "IF(EMPTY(UMCR), CONTDB, SPACE(11))", "", "", Match::Begins, 3},
      credit{"  Cont CR  ", "IF(EMPTY(UMDB), CONTCR, SPACE(11))", "", "", Match::Begins, 4},
      debitUnit{"UmD", "UMDB", "", "", Match::Begins}, creditUnit{"UmC", "UMCR", "", "", Match::Begins},
      debitCentre{"  Cent DB   ", "CENTDB", "", "", Match::Begins},
      creditCentre{"  Cent CR   ", "CENTCR", "", "", Match::Begins},
      order{frame::padded("Nr.cmd", 10), "NRCMD", "", "", Match::Begins},
      value{"        Valoare", "VAL", "999999999999.99", "", Match::Number},
      quantity{"           Valoare", "VAL", "99999999999999.999", "", Match::Number};
  // The explanation's order only when the installation asks for it.
  EntityColumn ref{"Explicatii", "REF", "", "", Match::Contains, explanationOrder ? 5 : -1};
  EntityColumn valueOnly{"U", "IF(EMPTY(UMDB) .AND. EMPTY(UMCR), 'N', 'D')", "", "N", Match::Begins};
  valueOnly.filter = "N";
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
  const bool ordered = shell::xparamGdaNu(rt, "CONTARE", "ORDINE_DENUM", str("NU"));
  std::vector<frame::EntityColumn> cols = viewOf(view, ordered);
  int used = 2, shown = 0;
  for (auto& c : cols)
    if (c.kind != "N" && c.value != "REF") used += int(c.heading.size()), ++shown;
  const int width = std::clamp(frame::console(rt).maxcol() + 1 - used - shown, 10, 40);
  for (auto& c : cols)
    if (c.value == "REF") {
      c.heading = frame::padded("Explicatii", size_t(width));
      c.value = "LEFT(REF, " + std::to_string(width) + ")";
    }
  return cols;
}

// Ins: the explanation column gives the table its order, or gives it up;
// only while its filter is empty.
void toggleExplanationOrder(Runtime& rt, const Value& window) {
  const frame::Window w(window);
  const auto& cols = frame::itemsOf(w.items());
  for (size_t i = 0; i < cols.size(); ++i) {
    const Value& heading = frame::element(cols[i], frame::fileWinCol::Heading);
    if (!heading.isString() || heading.asString().rfind("Explicatii", 0) != 0) continue;
    const Value& filter = frame::element(cols[i], frame::fileWinCol::Filter);
    if (filter.isString() && !xb::alltrim(filter.asString()).empty()) break;
    const bool ordered = frame::element(cols[i], frame::fileWinCol::Order).isNumber();
    frame::fwSetColumnOrder(rt, w, int(i + 1), ordered ? Value() : num(5));
    return;
  }
  frame::beepKey(rt);
}

int printWidth(Runtime& rt) {
  const Value& w = frame::element(rt.getVarOr("X_OPRINT"), output::PO_WIDTH);
  return w.isNumber() ? int(w.asInt()) : 80;
}

// "Listare inregistrari": the entries the view shows, numbered, the
// quantity and cost-centre columns of the views that show them, the values
// and quantities totalled apart.
void listEntries(Runtime& rt, int view) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (!shell::accessTest(rt, str("P"), Value())) return;
  const bool units = view == 3 || view == 7 || view == 8, centres = view >= 5;
  auto count = std::make_shared<int>(0);
  Value cols = Value::newArray(), totals = Value::newArray();
  auto add = [&](const std::string& heading, const Value& value, const std::string& picture = "", bool total = false) {
    cols.arrayPtr()->items.push_back(output::newColumn(str(heading), value, picture.empty() ? Value() : str(picture)));
    totals.arrayPtr()->items.push_back(total ? num(0) : Value());
  };
  auto field = [&](const std::string& heading, const std::string& expr, const std::string& picture = "") {
    add(heading, frame::block(rt, "{|| " + expr + "}"), picture);
  };
  // Each heading as wide as its values, and one blank after it.
  auto head = [](const std::string& h, size_t width) { return frame::padded(h, width + 1); };
  add(head("NrCr", 5),
      frame::nativeBlock(rt, [count](Runtime&) { return str(xb::formatNumber(++*count, 4, 0) + "."); }));
  field(head("Jurn.", 5), "NRJUR");
  field(head("T.doc", 5), "CODDCM");
  field(head("Nr.doc", 6), "NRDOC");
  field(head("Data doc", 10), "DTOC(DATADOC)");
  field(head("Explicatii", 40), "REF");
  field(head("Cont DB", 11), "CONTDB");
  if (units) field(head("UmD", 3), "UMDB");
  if (centres) field(head("Centru DB", 11), "CENTDB");
  field(head("Cont CR", 11), "CONTCR");
  if (units) field(head("UmC", 3), "UMCR");
  if (centres) field(head("Centru CR", 11), "CENTCR");
  add("        Valoare", frame::block(rt, "{|| IF(EMPTY(UMDB) .AND. EMPTY(UMCR), VAL, NIL)}"), "999999999999.99", true);
  if (units)
    add("        Cantitate", frame::block(rt, "{|| IF(EMPTY(UMDB) .AND. EMPTY(UMCR), NIL, VAL)}"), " 9999999999999.999",
        true);
  Value total = frame::arrayOf(
      {frame::nativeBlock(rt, [count](Runtime&) { return str(" TOTAL:" + xb::formatNumber(*count, 5, 0)); }),
       frame::nativeBlock(rt, [](Runtime&) { return str(""); }),
       frame::nativeBlock(rt, [](Runtime& rt) { return str(shell::semnatura(rt, "IV", printWidth(rt), 1)); }),
       frame::nativeBlock(rt, [](Runtime& rt) { return str(shell::semnatura(rt, "IV", printWidth(rt), 2)); })});
  Value groups =
      frame::arrayOf({output::newGroup(Value(), total, frame::block(rt, "{|| 1}"), Value(), totals, Value())});
  output::NewPrintArgs a{};
  a.name = str("Inreg. contab. " + trimmedVar(rt, "XX_AN") + "." + trimmedVar(rt, "XX_LUNA"));
  const std::string title(xb::rtrim(kViews[view - 1]));
  a.title = str(title);
  a.titles = frame::arrayOf({str(title)});
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), rt.getVarOr("X_WFILE"), false);
}

// The entry carries a unit on either side: its value is a quantity.
bool withUnit(Runtime& rt) { return !trimmedVar(rt, "CEXP_UMDB").empty() || !trimmedVar(rt, "CEXP_UMCR").empty(); }
std::string valuePicture(Runtime& rt) { return withUnit(rt) ? "99999999999.999" : "999999999999.99"; }

const frame::Entity& entity(Runtime& rt);

void build(Runtime& rt, frame::Entity& e) {
  (void)rt;
  e.alias = "cexp";
  e.prefix = "CEXP";
  e.name = "Inregistrare";
  e.title = "INREGISTRARE CONTABILA";
  e.caption = "Inregistrari valorice ";
  // Partners and places, units and the user files C5 and F5 for the formulas, then types,
  // journals and the dictionary; a table the installation lacks is left out.
  e.tables = {"firm", "per", "gest", "sect", "loc", "jud", "tari", "um", "c5", "f5", "tdoc", "tjur", "dict"};
  e.keyField = "NRJUR";
  e.uniqueKey = false;
  e.logText = "Contare manuala";
  // The entries' month (XX_AN, XX_LUNA) belongs to the screen, not to a buffer.
  e.extraVars = {kDebit.seenVar(), kDebit.chartVar(), kCredit.seenVar(), kCredit.chartVar()};
  e.formWidth = 78;
  e.formHeight = 12;
  e.titleOf = [](Runtime& rt) { return "INREGISTRARE CONTABILA / LUNA: " + entriesMonth(rt); };
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  frame::EntityField j{"NRJUR", 1, 10, "Jurnal:", 2, "@!", "4334"};
  j.valid = [](Runtime& rt, const Value& v) {
    const std::string c = xb::trimmed(v);
    dbf::Table* t = frame::tableOf(rt, "tjur");
    // The seek passes over the screen's filter: a journal of another application is unknown here too.
    if (!scripts::vfTjur(rt, frame::padded(c, 5)) || (t && !usedBy(text(*t, "APLIC"), "C"))) {
      frame::showWarning(rt, "Jurnal contabil INEXISTENT !", 1);
      return true;
    }
    if (t && xb::alltrim(text(*t, "ICATFIS")).empty())
      return frame::refuseField(rt, "Jurnalul nu poate fi importat in zPLOK !");
    return true;
  };
  j.f1 = [](Runtime& rt) { hlpTjur(rt, Value(), Value(), Value(), Value::logical(true), Value()); };
  e.fields.push_back(j);
  frame::EntityField type{"CODDCM", 2, 12, "Document:", 2, "@!", "4334"};
  type.valid = [](Runtime& rt, const Value& v) {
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
  e.fields.push_back(accountField(kDebit, 6, "DB:"));
  // A unit only when the linked database records quantities; it makes the value a quantity.
  auto unit = [](const char* name, int row) {
    frame::EntityField f{name, row, 23, "", 2, "@!", "4334"};
    f.when = [](Runtime& rt) { return linkChart(rt) && accounting::withUnits(rt); };
    f.valid = [](Runtime& rt, const Value&) {
      if (!withUnit(rt)) {
        Value v = rt.getVarOr("CEXP_VAL");
        if (v.isNumber()) rt.setVar("CEXP_VAL", Value::number(xb::roundHalfAway(v.asNumber(), 2), 0, 2));
      }
      // The value field shows the decimals of what it now holds.
      if (con::GetPtr g = frame::entityGet(rt, entity(rt), "VAL")) g->setPicture(valuePicture(rt));
      return true;
    };
    f.dependents = {"VAL_LABEL", "VAL"};
    return f;
  };
  e.fields.push_back(unit("UMDB", 6));
  e.fields.push_back(titleText(kDebit, 6, e.formWidth));
  e.fields.push_back(centreField(kDebit, 7));
  e.fields.push_back(accountField(kCredit, 8, "CR:"));
  e.fields.push_back(unit("UMCR", 8));
  e.fields.push_back(titleText(kCredit, 8, e.formWidth));
  e.fields.push_back(centreField(kCredit, 9));
  e.fields.push_back({"NRCMD", 10, 10, "Nr.cmd:", 2, "", "4334"});
  frame::EntityField valueLabel{"", 10, 29};
  valueLabel.id = "VAL_LABEL";
  valueLabel.shown = [](Runtime& rt) { return str(withUnit(rt) ? "Cantitate:" : "Valoare:  "); };
  e.fields.push_back(valueLabel);
  frame::EntityField value{"VAL", 10, 40, "", 30, "", "4334"};
  value.pictureOf = valuePicture;
  e.fields.push_back(value);
  e.init = [](Runtime& rt, bool) {
    rt.setVar("CEXP_AN", rt.getVarOr("XX_AN"));
    rt.setVar("CEXP_LUNA", rt.getVarOr("XX_LUNA"));
  };
  e.afterRead = [](Runtime& rt) {
    readChartTitle(rt, kDebit);
    readChartTitle(rt, kCredit);
  };
  using frame::Match;
  e.columns = {{"Jurn.", "NRJUR", "", "", Match::Begins, 1},
               {"T.doc", "CODDCM", "", "", Match::Begins},
               {"Nr.doc", "NRDOC", "", "", Match::Begins},
               {"Data ", "SUBSTR(DTOS(DATADOC), 5, 2) + '.' + RIGHT(DTOS(DATADOC), 2)", "", "", Match::Begins},
               {frame::padded("Explicatii", 24), "LEFT(REF, 24)", "", "", Match::Contains, 5},
               {"  Cont DB  ", "CONTDB", "", "", Match::Begins, 3},
               {"  Cont CR  ", "CONTCR", "", "", Match::Begins, 4},
               {"        Valoare", "VAL", "999999999999.99", "", Match::Number}};
  e.print = [](Runtime& rt) { listEntries(rt, rt.state<CexpState>().view); };
}

const frame::Entity& entity(Runtime& rt) {
  CexpState& s = rt.state<CexpState>();
  if (!s.built) {
    s.built = true;
    build(rt, s.e);
  }
  return s.e;
}

}  // namespace

std::string monthTitle(int year, int month) {
  std::string name = services::monthName(month);
  if (name.empty()) return "";
  name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
  return name + " " + std::to_string(year);
}

bool opCexp(Runtime& rt, const std::string& modeIn) {
  const frame::Entity& e = entity(rt);
  const std::string mode = xb::upper(modeIn);
  frame::OpenTables own(rt);
  if (!own.use("cexp", "E")) return true;
  frame::Entity withChart = e;
  if (linkChart(rt)) withChart.tables.push_back("cont");
  return frame::entityOpen(rt, withChart, [&](Runtime& rt) {
    // The journals offered are those of the accounting application.
    restrictJournals(rt, "C");
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("XX_AN", str(""));
    rt.declarePrivate("XX_LUNA", str(""));
    readMonth(rt);
    if (mode == "V") return frame::entityView(rt, e);
    if (mode == "A") return void(frame::entityAdd(rt, e, false));
    if (mode == "E") return void(frame::entityEdit(rt, e));
    if (mode == "D") return void(frame::entityDelete(rt, e));
    for (bool again = true; again;) {
      again = false;
      frame::Entity b = e;
      const std::string month = entriesMonth(rt);
      int& view = rt.state<CexpState>().view;
      b.caption = kViews[view - 1] + (month.empty() ? std::string() : " luna: " + month);
      b.columns = viewColumns(rt, view);
      // A view chosen under "Fereastra": the browse opens again in it.
      frame::EntityCommand views{
          "Fereastra", [&](Runtime& rt) {
            const int v = chooseView(rt, "Fereastra", {std::begin(kViews), std::end(kViews)}, view);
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
      if (!month.empty())
        manual.items.push_back({"Adaugare", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }, {}, false});
      manual.items.push_back({"Stergere", [&e](Runtime& rt) { frame::entityDelete(rt, e); }});
      frame::EntityCommand list{"Listare selectiva"};
      list.onRecord = false;
      list.items = {{"Listare inregistrari", [&view](Runtime& rt) { listEntries(rt, view); }, {}, false},
                    {"Export in Excel    ", [](Runtime& rt) { shell::ops::xXls(rt); }, {}, false}};
      b.browseKeys = {frame::PickKey(con::key::Ins, "Ins        - Ordonare DA/NU pt.filtru vid",
                                     frame::PickKey::Action(toggleExplanationOrder), false, false)};
      frame::EntityCommand leave = frame::leaveCommand();
      leave.text = "Esc";
      b.commands = {views, frame::viewCommand(e), run, manual, list, leave};
      frame::entityBrowse(rt, b);
      if (again) readMonth(rt);
    }
  });
}

}  // namespace typescreens
