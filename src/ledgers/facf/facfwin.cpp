// OP_FACF / OP_FURF: the partner sheets' window over the work table, in its
// views, with the extractions of its pull-down, the view of one row and the
// question on leaving.
#include "accounting/contlib.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/picklist.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "invoices/fac/fac.h"
#include "ledgers/facf/facf.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/userlists.h"
#include "partners/firm.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "shell/access.h"
#include "shell/mainproc.h"
#include "shell/operations/operations.h"
#include "shell/pacexp.h"
#include "typescreens/common.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

using frame::EntityColumn;
using frame::EntityCommand;
using frame::Match;
using frame::num;
using frame::str;

// Kept once per runtime and shared by both sides: the described forms are separate, while view and
// reopen belong to whichever window is running.
struct SheetsState {
  frame::Entity e[2];
  bool described[2] = {false, false};
  // 1 to 4, matching the entries of the views menu; sheetsAll uses it less one as an index into
  // the captions.
  int view = 1;
  // Set by an extraction, read by the commands that end the browse, and cleared by sheetsAll
  // before each new browse.
  bool reopen = false;
};

int sideIndex(Side s) { return s == Side::Clients ? 0 : 1; }

// Null when the side's table is not open; callers test for it.
dbf::Table* sheetTable(Runtime& rt, Side side) {
  xdb::Area* a = frame::areaOf(rt, sheetAlias(side));
  return a ? a->table.get() : nullptr;
}

frame::Buffer sheetBuf(Runtime& rt, Side side) { return {rt, side == Side::Clients ? "FACF" : "FURF"}; }
// A text or a date of the buffer as the window shows it.
std::string shownText(Runtime& rt, Side side, const char* field) {
  // Other types, numbers among them, give an empty text; amounts are read with num instead.
  const Value v = sheetBuf(rt, side).value(field);
  return v.isString() ? v.asString() : v.isDate() ? xb::dtoc(v.asDate(), rt.settings) : std::string();
}

// "1234.50" or, with a currency, "100.00 EUR x 4.950000 = 495.00".
std::string amount(Runtime& rt, Side side, const char* lei, const char* cur) {
  // The currency decides the form: with a blank MONEDA just the lei amount is shown and the rate
  // is not read.
  const std::string money = xb::trimmed(shownText(rt, side, "MONEDA"));
  const double l = sheetBuf(rt, side).num(lei);
  if (money.empty()) return xb::formatNumber(l, 15, 2);
  const double c = sheetBuf(rt, side).num(cur);
  return xb::trimmed(xb::formatNumber(c, 15, 2)) + " " + money + " x " +
         xb::trimmed(xb::formatNumber(sheetBuf(rt, side).num("CURS"), 12, 6)) + " = " +
         xb::trimmed(xb::formatNumber(l, 15, 2));
}

// The row's kind gives the word. Opening and closing rows, and kinds not named here, are shown as
// SOLD.
std::string rowWord(Runtime& rt, Side side) {
  const std::string kind = shownText(rt, side, "TIPINR");
  if (kind == "C1+") return "FACTURA";
  if (kind == "C1-") return side == Side::Clients ? "INCASARE" : "PLATA";
  if (kind == "C1r") return "REEVALUARE";
  return "SOLD";
}

// The view form's lines, computed from the row read into the buffer.
std::string viewLine(Runtime& rt, Side side, int line) {
  const std::string kind = shownText(rt, side, "TIPINR");
  // Kinds are compared whole, so the closing one includes its trailing blank.
  const bool opening = kind == "B3+", closing = kind == "D2 ", invoice = kind == "C1+";
  switch (line) {
    case 1:
      return "Partener: " + xb::trimmed(shownText(rt, side, "TIPPART")) + "-" +
             xb::trimmed(shownText(rt, side, "PARTENER")) + " " + xb::trimmed(shownText(rt, side, "DENUMIRE"));
    case 2:
      return "Cont    : " + frame::padded(shownText(rt, side, "CONT"), 11) +
             "  Comanda: " + xb::trimmed(shownText(rt, side, "NRCMD"));
    case 3:
      return std::string(side == Side::Clients ? "FACTURA : Jur:" : "RECEPTIE: Jur:") + shownText(rt, side, "JUR") +
             " Nr:" + shownText(rt, side, "NR") + shownText(rt, side, "TIPFACT") +
             (invoice ? " Data:" + shownText(rt, side, "DATA") : std::string());
    // Rows without a payment document return an empty text, so the lines below keep their places
    // on the form.
    case 4:
      if (opening || closing || invoice) return "";
      return "Fila    : Jur:" + shownText(rt, side, "JURIP") + " Nr:" + shownText(rt, side, "NRFILA") +
             " Data:" + shownText(rt, side, "DATA");
    case 5:
      return "Document: " + xb::trimmed(shownText(rt, side, "TIPDOC")) + " " +
             xb::trimmed(shownText(rt, side, "NRDOC")) + " " + shownText(rt, side, "DATADOC");
    // One line with four meanings: the opening balance, the closing balance, an invoice's due
    // date, or the amount paid on the remaining rows.
    case 6:
      if (opening) return "SOLD    : " + amount(rt, side, "VALFAC", "DOLFAC");
      // A closing row holds both totals, so its balance is their difference: 1000.00 less 400.00
      // shows 600.00. It is given in lei even for a document in currency.
      if (closing) {
        const double lei = xb::roundHalfAway(sheetBuf(rt, side).num("VALFAC") - sheetBuf(rt, side).num("VALPLA"), 2);
        return "SOLD    : " + xb::formatNumber(lei, 15, 2);
      }
      if (invoice) return "Scadenta: " + shownText(rt, side, "DATASCAD");
      return "INCASAT : " + amount(rt, side, "VALPLA", "DOLPLA");
    case 7:
      return invoice ? "TOT.FACT: " + amount(rt, side, "VALFAC", "DOLFAC") : "";
    case 8: {
      double notDue = sheetBuf(rt, side).num("VALTVA");
      // On a suppliers' opening row the part in PLATVA is still included and has to be deducted;
      // the other rows show VALTVA as it stands.
      if (side == Side::Suppliers && opening) notDue = xb::roundHalfAway(notDue - sheetBuf(rt, side).num("PLATVA"), 2);
      return "TVA NEEX: Op.: " + shownText(rt, side, "OPTVA") + " " + xb::formatNumber(notDue, 15, 2);
    }
    default: return "";
  }
}

// Describes the form once per side. Its texts are functions evaluated when the form is drawn, so
// one description serves whichever row is in the buffer.
void describe(Runtime& rt, Side side, frame::Entity& e) {
  const bool clients = side == Side::Clients;
  e.alias = sheetAlias(side);
  e.prefix = clients ? "FACF" : "FURF";
  e.name = "Fisa";
  e.title = "SOLD";
  e.titleOf = [side](Runtime& rt) { return rowWord(rt, side); };
  e.caption = clients ? "Fise clienti" : "Fise furnizori";
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.formWidth = 66;
  e.formHeight = 11;
  for (int line = 1; line <= 8; ++line)
    e.fields.push_back({"", line + (line > 5 ? 1 : 0), 2, "", 1, "", frame::kDisplayField, {}, {}, "",
                        [side, line](Runtime& rt) { return str(frame::padded(viewLine(rt, side, line), 62)); }});
}

// The description is built at the first call and reused. A reference is returned, so callers that
// change columns or commands must work on a copy, as sheetsAll does.
frame::Entity& entity(Runtime& rt, Side side) {
  SheetsState& s = rt.state<SheetsState>();
  const int i = sideIndex(side);
  if (!s.described[i]) {
    s.described[i] = true;
    describe(rt, side, s.e[i]);
  }
  return s.e[i];
}

// The stored extraction's grouping and mode (of the first row).
SheetCriteria stored(Runtime& rt, Side side) {
  // Reads record 1 directly, independent of index and filter, and then goes back to the record
  // where the table stood. An empty or closed table gives default criteria.
  dbf::Table* t = sheetTable(rt, side);
  if (!t || t->lastRec() == 0) return {};
  const uint32_t rec = t->recno();
  t->goTo(1);
  frame::Fields f{*t};
  SheetCriteria c = SheetCriteria::of(f.str("FILTRU"), f.str("GRUPARE"));
  t->goTo(rec);
  return c;
}
// True when the last filled grouping level is the document. View 4, the VAT listings and the
// provisions depend on it.
bool lastLevelF(const SheetCriteria& c) {
  const size_t last = c.grouping.find_last_not_of(' ');
  return last != std::string::npos && c.grouping[last] == 'F';
}

// Provisions need method 2 and the field COD_PRV in the invoices; with either one absent they are
// not offered.
bool provisionsOffered(Runtime& rt) {
  xdb::Area* a = frame::areaOf(rt, "fac");
  return reevTip(rt, Side::Clients) == "2" && a && a->table->fieldIndex("COD_PRV") >= 0;
}

// With reopen, the command ends the browse once the flag in the state is set, and sheetsAll then
// rebuilds the window. Entries that leave the extraction as it is pass false.
EntityCommand item(const std::string& text, std::function<void(Runtime&)> action, bool reopen = true) {
  EntityCommand c{text, std::move(action)};
  c.onRecord = false;
  if (reopen) c.endsBrowse = [](Runtime& rt) { return rt.state<SheetsState>().reopen; };
  return c;
}
// A divider is an ordinary entry to the menu, so it can be chosen; it then just beeps. The
// character is the horizontal line of the PC code pages.
EntityCommand line(size_t width) {
  EntityCommand c{std::string(width, '\xc4'), [](Runtime& rt) { frame::beepKey(rt); }};
  c.onRecord = false;
  return c;
}
// A routine of the listings or operations, by its name.
EntityCommand named(const std::string& text, const std::string& routine, const std::string& args = "") {
  return item(text, [routine, args](Runtime& rt) { shell::runMenuRoutine(rt, routine, args); }, false);
}

// The view follows the extraction only after a successful new one: kind L leads to view 2, V to
// view 3 and blank to view 1. Showing the criteria or repeating the last extraction keeps the
// current view.
void extract(Runtime& rt, Side side, char mode, char kind, char letter) {
  SheetsState& s = rt.state<SheetsState>();
  const bool done = sheetExtrage(rt, side, mode, kind, letter);
  if (done && mode == 'N') s.view = kind == 'L' ? 2 : kind == 'V' ? 3 : 1;
  // Set whatever the result, so the window is rebuilt from the rows and criteria the table now
  // holds.
  s.reopen = true;
}

// Builds the menu for the command bar and for extractionsPulldown alike, so both offer the same
// entries in the same order.
EntityCommand extractions(Side side, bool provisions, bool tall) {
  const bool clients = side == Side::Clients;
  EntityCommand m{" Extragere "};
  m.onRecord = false;
  m.items = {item("Vizualizare criterii", [side](Runtime& rt) { extract(rt, side, 'V', ' ', ' '); }),
             item("Extragere noua", [side](Runtime& rt) { extract(rt, side, 'N', ' ', ' '); }),
             item("Repeta extragerea precedenta", [side](Runtime& rt) { extract(rt, side, 'R', ' ', ' '); })};
  // The clients' list with provisions is the longest, 15 entries without this divider and 16 with
  // it, so on a low screen the divider is left out.
  if (!clients || tall || !provisions) m.items.push_back(line(30));
  // A heading for the entries below it; choosing it beeps and does not end the browse.
  m.items.push_back(item("Extrageri tipice pentru:", [](Runtime& rt) { frame::beepKey(rt); }, false));
  // Text shown, then the kind and letter that are handed to the extraction.
  struct T {
    const char* text;
    char kind, letter;
  };
  std::vector<T> typical = {{"- fise in lei", 'L', 'F'}, {"- balanta in lei", 'L', 'B'}, {"- calcul penalitati", 'L', 'P'}};
  if (clients) typical.push_back({"- calcul penalitati/data doc.", 'L', 'D'});
  typical.push_back({"- fise in valuta", 'V', 'F'});
  typical.push_back({"- balanta in valuta", 'V', 'B'});
  typical.push_back({clients ? "- TVA la incasare" : "- TVA la plata", ' ', 'T'});
  typical.push_back({"- pentru extras de cont", 'L', 'E'});
  typical.push_back({"- reevaluare facturi in valuta", 'V', 'R'});
  if (clients && provisions) typical.push_back({"- calcul provizioane          ", ' ', 'O'});
  typical.push_back({"- balanta plati restante", ' ', 'I'});
  // The entry is copied into the function, because the list of typical extractions is gone by the
  // time it is chosen.
  for (const T& t : typical)
    m.items.push_back(item(t.text, [side, t](Runtime& rt) { extract(rt, side, 'N', t.kind, t.letter); }));
  return m;
}

// The F1 list of the "#0" column: which rows the filter keeps.
void rsHelp(Runtime& rt) {
  const char* const codes[] = {"R", "S", "RS"};
  // The choice counts from 1, and 0 means that nothing was chosen and nothing is typed.
  const int i = pulldownChoice(rt, 8, 40, "Rulaj si/sau sold final # 0 ?",
                               {"R - Rulaj # 0", "S - Sold final # 0", "RS- Rulaj si sold final # 0"});
  // Typed into the table window's filter: an Enter after it would run the bar.
  if (i) frame::typeAhead(rt, codes[i - 1], {});
}

EntityColumn column(const std::string& heading, const std::string& value, const std::string& picture = "",
                    Match match = Match::Begins) {
  return {heading, value, picture, "", match};
}

// An expression evaluated by the database: 31 March 2024 is shown as 2024.03.31, so that a filter
// typed from the left narrows by year, then month, then day.
const char* kDate = "LEFT(DTOS(DATA),4)+\".\"+SUBSTR(DTOS(DATA),5,2)+\".\"+RIGHT(DTOS(DATA),2)";
const char* kAmount = "999999999.99";

// The first four columns and the last are common to the views; those between show VAT, currency or
// lei amounts. The order matters because positions are published at the end.
std::vector<EntityColumn> columns(Runtime& rt, Side side, int view) {
  const bool clients = side == Side::Clients;
  std::vector<EntityColumn> c;
  const Value none;
  EntityColumn partner = column("Partener ", "TIPPART+\"-\"+PARTENER", "!-!!!!!!!");
  // The firms' list types the partner as the filter holds it, type and code.
  partner.f1 = [none](Runtime& rt) { partners::hlpFirm(rt, none, none, none, Value::logical(true), true, none); };
  c.push_back(partner);
  EntityColumn number = column(clients ? "Nr.fac" : "Nr.rec", "NR");
  if (clients)
    number.f1 = [none](Runtime& rt) {
      invoices::hlpFac(rt, none, none, none, Value::logical(true), "MVF", "", "", "", "", false);
    };
  else
    number.f1 = [none](Runtime& rt) { receipts::hlpTran(rt, none, none, none, Value::logical(true), "", "", "", false); };
  c.push_back(number);
  c.push_back(column(clients ? " Data fac." : " Data rec.", kDate, "", Match::Dot));
  c.push_back(column("T.doc", "TIPDOC"));
  const char* paid = clients ? "  Incasari  " : "    Plati   ";
  // View 4 shows VAT; view 3 takes its amounts from the currency fields, and views 1 and 2 share
  // the lei columns.
  if (view == 4) {
    EntityColumn optva = column("OpTva", "OPTVA", "", Match::Contains);
    optva.f1 = [](Runtime& rt) { typescreens::dictionaryList(rt, "Oper.TVA  /I"); };
    c.push_back(optva);
    if (clients) {
      EntityColumn due = column("Data exig", "");
      // The column is computed from several fields and has no expression to filter on.
      due.match = Match::None;
      due.compute = [](Runtime& rt) {
        dbf::Table* t = sheetTable(rt, Side::Clients);
        if (!t || t->eof()) return str(std::string(9, ' '));
        frame::Fields f{*t};
        const int64_t d = f.date("DSCADTVA");
        // A row without a due date shows nine blanks, keeping the column's width.
        if (!d) return str(std::string(9, ' '));
        const SheetCriteria k = SheetCriteria::of(f.str("FILTRU"), f.str("GRUPARE"));
        const std::string day = xb::dtos(d);
        // The star marks a date inside the extracted period, both ends included, on a row whose
        // OPTVA contains z.
        const bool inside = d >= k.from && d <= k.to && f.str("OPTVA").find('z') != std::string::npos;
        // Month and day are shown without the year: 15 April inside the period gives * 04.15,
        // filled up to nine characters.
        return str(frame::padded((inside ? "* " : "  ") + day.substr(4, 2) + "." + day.substr(6, 2), 9));
      };
      c.push_back(due);
    }
    c.push_back(column(" TVA neexig.", "VALTVA", kAmount, Match::Number));
    c.push_back(column(" TVA exigib.", clients ? "INCTVA" : "PLATVA", kAmount, Match::Number));
  } else if (view == 3) {
    c.push_back(column("Nr.docum...", "NRDOC"));
    c.push_back(column("Mon", "MONEDA"));
    c.push_back(column("Tot. factura", "DOLFAC", kAmount, Match::Number));
    c.push_back(column(paid, "DOLPLA", kAmount, Match::Number));
  } else {
    c.push_back(column(" Nr.document...", "LEFT(NRDOC,15)"));
    c.push_back(column("Tot. factura", "VALFAC", kAmount, Match::Number));
    c.push_back(column(paid, "VALPLA", kAmount, Match::Number));
  }
  EntityColumn rs = column("#0", "RS", "", Match::Contains);
  rs.f1 = rsHelp;
  c.push_back(rs);
  // Column positions counted from 1, as privates that sheetsAll declares before calling here.
  // Inserting a column among the first ones means changing these numbers.
  rt.setVar("NCOLPART", num(1));
  rt.setVar("NCOLNR", num(2));
  // In view 3 the currency is the sixth column; 0 says that the view has none.
  rt.setVar("NCOLMON", num(view == 3 ? 6 : 0));
  // Taken from the size, so the #0 column has to remain the last one added.
  rt.setVar("NCOLRS", num(int(c.size())));
  return c;
}

// The bar depends on the view and on the stored criteria, so it is built anew for each browse.
// chosen receives the number of a newly picked view and must outlive the browse.
std::vector<EntityCommand> commands(Runtime& rt, Side side, int view, int* chosen) {
  const bool clients = side == Side::Clients;
  const SheetCriteria c = stored(rt, side);
  // Clients' sheets extracted in mode D get a shorter choice of listings and no revaluation.
  const bool f = lastLevelF(c), byDocDate = clients && c.mode == 'D';
  const bool provisions = clients && provisionsOffered(rt);
  // More than 25 screen rows; extractionsPulldown makes the same test, so the two menus agree.
  const bool tall = frame::console(rt).maxrow() + 1 > 25;
  std::vector<std::string> views;
  if (clients)
    views = {"1. Clienti in lei si valuta", "2. Clienti in lei   ", "3. Clienti in valuta"};
  else
    views = {"1. Furnizori in lei si valuta", "2. Furnizori in lei          ", "3. Furnizori in valuta       "};
  // View 4 needs rows grouped down to documents; sheetsAll falls back to view 1 when that is not
  // the case.
  if (f) views.push_back(clients ? "4. Clienti - date TVA      " : "4. Furnizori - date TVA      ");
  std::vector<EntityCommand> bar;
  bar.push_back(frame::viewsCommand(" Fereastra", views, view, chosen));
  EntityCommand look{" Vizualizare ", [side](Runtime& rt) { sheetView(rt, side); }};
  bar.push_back(look);
  bar.push_back(extractions(side, provisions, tall));
  EntityCommand ops{" Operatii "};
  ops.onRecord = false;
  const std::string P = clients ? "FACF_" : "FURF_";
  // Offered under the conditions the run itself relies on: clients, grouping by document and the
  // provision code present. View 1 shows lei and currency rows together.
  if (clients && view == 1 && f && provisions) ops.items.push_back(named("Calcul provizioane ", "FACF_PROV"));
  if (view == 3 && !byDocDate) ops.items.push_back(named("Reevaluare facturi externe ", P + "REEV"));
  // An empty menu is not put on the bar.
  if (!ops.items.empty()) bar.push_back(ops);
  EntityCommand lists{" Listare "};
  lists.onRecord = false;
  auto& l = lists.items;
  const std::string t = "T";
  // These listings replace the usual set entirely; penalties are added in view 2, as in the other
  // branch.
  if (byDocDate) {
    l.push_back(named("Facturi clienti/Incasari ", "FACF_PRINT"));
    if (view == 2) l.push_back(named("Penalitati de intirziere", "FACF_PENAL"));
  } else {
    l.push_back(named(clients ? "Facturi clienti/Incasari " : "Facturi furnizori/Plati ", P + "PRINT"));
    if (!clients) l.push_back(line(24));
    l.push_back(named(clients ? "Fise clienti             " : "Fise furnizori          ", P + "FISA"));
    l.push_back(named(clients ? "Balanta clienti          " : "Balanta furnizori       ", P + "BALANTA"));
    if (view == 1 || view == 4)
      l.push_back(named(clients ? "Balanta incasari restante" : "Balanta plati restante  ", P + "BALPLREST"));
    if (view == 2) l.push_back(named("Penalitati de intirziere", P + "PENAL"));
    if (f) {
      // The same routines as the plain sheets and balances, told by the quoted argument T to work
      // on VAT; they need the document level.
      l.push_back(named(clients ? "Fise TVA la incasare     " : "Fise TVA la plata       ", P + "FISA", "'" + t + "'"));
      l.push_back(named(clients ? "Balanta TVA la incasare  " : "Balanta TVA la plata    ", P + "BALANTA", "'" + t + "'"));
    }
    if (!clients) l.push_back(line(24));
    l.push_back(item(clients ? "Liste utilizator         " : "Liste utilizator        ",
                     [clients](Runtime& rt) {
                       if (clients)
                         output::xRepo(rt, "facf", "FACFU", "Fise clienti (utilizator)");
                       else
                         output::xRepo(rt, "furf", "FURFU", "Fise furnizor (utilizator)");
                     },
                     false));
    l.push_back(item(clients ? "Export in Excel          " : "Export in Excel    ",
                     [](Runtime& rt) { shell::ops::xXls(rt); }, false));
  }
  bar.push_back(lists);
  EntityCommand packages{""};
  // The entries are produced by a function at display time, not when the bar is assembled.
  packages.built = [clients](Runtime& rt) { return shell::bldIeMenu(rt, clients ? "FACF" : "FURF"); };
  bar.push_back(packages);
  EntityCommand leave = frame::leaveCommand();
  leave.text = " Esc-revenire ";
  bar.push_back(leave);
  return bar;
}

// No is the preset answer, and leaving the question counts as No, so the extraction survives
// unless D is confirmed.
void emptyOnLeaving(Runtime& rt, Side side) {
  const bool clients = side == Side::Clients;
  std::string answer = "N";
  if (!frame::askQuestion(rt, clients ? "Golire fise clienti ? [D,N]:" : "Golire fise furnizori ? [D,N]:", "DN",
                          answer) ||
      xb::upper(answer) != "D")
    return;
  dbf::Table* t = sheetTable(rt, side);
  if (!t) return;
  // The emptying has to be logged, so without the log's lock nothing is removed and the operator
  // is told why.
  if (!frame::logLock(rt)) {
    frame::showError(rt, frame::kLogLocked);
    return;
  }
  // The opening entry is written before the rows go and the closing one after the commit, so an
  // interrupted emptying shows as an entry without its end.
  frame::zLog(rt, "<", Value(), str(clients ? "Golire fise clienti" : "Golire fise furnizori"));
  // Removes all the records for good, not just marking them deleted. It needs the exclusive use
  // with which opSheets opened the table.
  t->zap();
  t->commit();
  frame::zLog(rt, ">");
  frame::logUnlock(rt);
}

// Both the compiled block and its text are handed over. The table's own filter function does the
// selection, and sheetsAll stores the view in X_FLGECRAN beforehand.
void setViewFilter(Runtime& rt, Side side) {
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = frame::areaOf(rt, sheetAlias(side));
  if (!a) return;
  const std::string text = side == Side::Clients ? "FACF_FILT()" : "FURF_FILT()";
  areas.setFilter(*a, frame::block(rt, "{|| " + text + "}"), text);
}

}  // namespace

// Shows the same entries as the bar's menu, as a list of its own. The texts are taken in the order
// of the items, so the choice less one is the index of the action.
void extractionsPulldown(Runtime& rt, Side side) {
  const EntityCommand m =
      extractions(side, side == Side::Clients && provisionsOffered(rt), frame::console(rt).maxrow() + 1 > 25);
  std::vector<std::string> texts;
  for (const EntityCommand& c : m.items) texts.push_back(c.text);
  const int i = pulldownChoice(rt, 2, 20, "", texts);
  if (i && m.items[size_t(i - 1)].action) m.items[size_t(i - 1)].action(rt);
}

void sheetView(Runtime& rt, Side side) {
  // With no current row there is nothing to show, and the form is not opened.
  dbf::Table* t = sheetTable(rt, side);
  if (!t || t->eof()) return;
  frame::entityView(rt, entity(rt, side));
}

void sheetsAll(Runtime& rt, Side side) {
  SheetsState& s = rt.state<SheetsState>();
  // Every opening starts on all the rows: the view of an earlier extraction, maybe of the
  // other side's table, could hide the rows this table holds.
  s.view = 1;
  // The frame comes first, so the variables declared below, among them the column positions that
  // columns() sets, belong to this window.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  rt.declarePrivate("X_WFILE", Value());
  rt.declarePrivate("X_FLGECRAN", num(s.view));
  for (const char* v : {"NCOLPART", "NCOLNR", "NCOLMON", "NCOLRS"}) rt.declarePrivate(v, num(0));
  dbf::Table* t = sheetTable(rt, side);
  if (!t) return;
  // The browse and the routines it starts work on the selected area, which must be the side's
  // table.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, sheetAlias(side)));
  if (t->indexCount() >= 1) t->setOrder(1);
  // One pass per browse. A new view or an extraction starts another pass, which rebuilds filter,
  // columns and commands; otherwise the loop ends and the question about emptying follows.
  for (;;) {
    // An extraction may have changed the grouping since the last pass, so view 4 is dropped before
    // the filter and columns are built from it.
    if (!lastLevelF(stored(rt, side)) && s.view == 4) s.view = 1;
    rt.setVar("X_FLGECRAN", num(s.view));
    setViewFilter(rt, side);
    // A copy: caption, columns and commands belong to this pass and must not remain in the
    // description shared with sheetView.
    frame::Entity e = entity(rt, side);
    const std::string views[] = {"1. Clienti in lei si valuta", "2. Clienti in lei   ", "3. Clienti in valuta",
                                 "4. Clienti - date TVA      "};
    const std::string fviews[] = {"1. Furnizori in lei si valuta", "2. Furnizori in lei          ",
                                  "3. Furnizori in valuta       ", "4. Furnizori - date TVA      "};
    const std::string& text = (side == Side::Clients ? views : fviews)[s.view - 1];
    e.caption = std::string(side == Side::Clients ? "Fise clienti [" : "Fise furnizori [") + xb::trimmed(text) + "]";
    e.columns = columns(rt, side, s.view);
    int chosen = 0;
    e.commands = commands(rt, side, s.view, &chosen);
    e.browseKeys = {{con::key::F10, "F10        - Operatii",
                     [side](Runtime& rt) {
                       shell::ops::xExecieF10(rt, "O", sheetAlias(side), Value());
                     },
                     false, false}};
    // Cleared before the browse; a value left from the previous pass would end it at the first
    // command that tests it.
    s.reopen = false;
    // After the filter has been set, so the browse starts on the first row the view lets through.
    t->goTop();
    frame::entityBrowse(rt, e);
    if (chosen && chosen != s.view) {
      s.view = chosen;
      continue;
    }
    if (!s.reopen) break;
  }
  emptyOnLeaving(rt, side);
}

// Returns true on every path, also when a table cannot be opened or access is refused, so the
// result does not tell whether the window was shown.
bool opSheets(Runtime& rt, Side side, const std::string& op) {
  const bool clients = side == Side::Clients;
  frame::OpenTables tables(rt);
  // Exclusive: one station extracts and lists at a time; the others are told and may retry.
  if (!tables.use(sheetAlias(side), "EW")) return true;
  // The side's documents and inc are required. Of the tables in the next loop only those known to
  // the catalogue are opened, but one that is known and cannot be opened also ends the operation.
  if (!tables.tryUse(clients ? "fac" : "tran", "S") || !tables.tryUse("inc", "S")) return true;
  for (const char* a : {"tdoc", "tjur", "cont", "firm", "per", "gest", "sect", "csch", "cf", "dict", "funi"})
    if (frame::slotOf(rt, a) > 0 && !tables.tryUse(a, "S")) return true;
  if (frame::slotOf(rt, "cont") > 0 && !accounting::contVer(rt, "")) return true;
  // Kept as a local for as long as the window is open; the provisions run puts its own journals in
  // place for its duration.
  const invoices::ApplicationJournals journals(rt, clients ? "MVF" : "MR");
  Runtime::PrivateFrame privates(rt);
  // An empty operation code is taken as O, the value sheetsAll also declares for itself.
  rt.declarePrivate("X_OPER", str(op.empty() ? "O" : op));
  if (!shell::accessTest(rt, Value(), Value())) return true;
  sheetsAll(rt, side);
  return true;
}

}  // namespace ledgers
