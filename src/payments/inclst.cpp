// The selective lists of the journal window, in lei or in currency and lei,
// over the rows the window shows; and the listing of the journal balances.
#include <memory>

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "partners/csch.h"
#include "payments/inc.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

Value amount(double v, int decimals = 2) { return Value::number(v, 0, decimals); }

// The VAT operation of the record's paid document.
std::string paidVatOperation(Runtime& rt, dbf::Table& inc) {
  Fields f{inc};
  if (f.str("TIPIP") == "S" || f.trimmed("NRFAC").empty()) return "";
  const uint32_t rec = inc.recno();
  std::string op = "???";
  if (f.str("TIPIP") == "P" && f.str("TIPFACT") == "F") {
    if (seekGoodsReceipt(rt, f.str("NRFAC"))) op = Fields{*frame::tableOf(rt, "tran")}.str("OPTVA");
  } else if (f.str("TIPIP") == "I" && f.trimmed("TIPFACT").empty()) {
    if (seekInvoice(rt, f.str("NRFAC"))) op = Fields{*frame::tableOf(rt, "fac")}.str("OPTVA");
  }
  // The look-ups may move tables while the list is walking inc, so inc goes back to the record
  // being printed before the next column is read.
  inc.goTo(rec);
  return op;
}

}  // namespace

// Every path returns true, also when inc is not open or access is refused. The columns are blocks
// that read the current record at print time; the walk itself is done by the before, perLine and
// while blocks set further down.
bool incPrint(Runtime& rt, const std::string& kindIn) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc) return true;
  KeepPlace keep(*inc);
  if (!printAccess(rt)) return true;
  const bool currency = xb::upper(kindIn) == "V";
  const Value fileWindow = rt.getVarOr("X_WFILE");
  frame::Window wf(fileWindow);
  // The journal in X_JUR has priority; when it is blank the record inc stands on supplies the
  // code, unless inc is at its end. The code goes into the list's name and heading.
  std::string journal = xb::make::textOf(rt.getVarOr("X_JUR"));
  if (xb::alltrim(journal).empty() && !inc->eof()) journal = Fields{*inc}.str("NRJUR");
  journal = xb::trimmed(journal);
  frame::OpenTables tables(rt);
  // A table with no slot is passed over, and one already open is left as it is.
  for (const char* a : {"tjur", "fac", "tran", "csch"})
    if (frame::slotOf(rt, a) > 0 && !frame::tableOf(rt, a)) tables.tryUse(a, "S");
  // Builds a new Fields at each call, so a column sees the record inc stands on when the line is
  // printed, not the one current now.
  auto field = [t = inc](Runtime&) { return Fields{*t}; };
  // Splits one amount field into columns by TIPIP: a payment of 50.00 gives 0 in the receipts
  // column, 50.00 in the payments column and 0 in the balance column. The "@Z" picture prints the
  // zeros as blanks, and the totals of the columns stay separate.
  auto of = [field](const char* kind, const char* name) {
    return [field, kind, name](Runtime& rt) {
      Fields f = field(rt);
      return amount(f.str("TIPIP") == kind ? f.num(name) : 0);
    };
  };
  // Formats a sample date to learn how wide a date is under the current settings, so the column
  // fits years of two or four digits.
  const int dateWidth = int(xb::dtoc(xb::julianFromYmd(2000, 1, 1), rt.settings).size());
  std::vector<PrintCol> cols;
  cols.push_back({{"Jur-", "nal"}, 6, [field](Runtime& rt) { return str(" " + field(rt).str("NRJUR")); }});
  cols.push_back({{"Nr.", "fila"}, 6, [field](Runtime& rt) { return str(field(rt).str("NRFILA")); }});
  cols.push_back({{"Data", "fila"}, dateWidth,
                  [field](Runtime& rt) { return str(xb::dtoc(field(rt).date("DATA"), rt.settings)); }});
  cols.push_back({{"I", "/", "P"}, 1, [field](Runtime& rt) { return str(field(rt).str("TIPIP")); }});
  cols.push_back({{"Tip"}, 7, [field](Runtime& rt) {
                    Fields f = field(rt);
                    return str(f.str("TIPDOC") + "/" + f.str("MODEL"));
                  }});
  cols.push_back({{"Document", "Numar si data"}, 13,
                  [field](Runtime& rt) {
                    Fields f = field(rt);
                    return str(f.trimmed("NRDOC") + " " + xb::dtoc(f.date("DATADOC"), rt.settings));
                  },
                  "", " ,-:"});
  cols.push_back({{"Receptie", "sau", "Factura"}, 8, [field](Runtime& rt) {
                    Fields f = field(rt);
                    if (f.trimmed("NRFAC").empty()) return str("");
                    // A blank TIPFACT marks an invoice, "F-"; any other part belongs to a goods
                    // receipt, "R-".
                    return str((f.trimmed("TIPFACT").empty() ? "F-" : "R-") + f.str("NRFAC"));
                  }});
  cols.push_back({{"Explicatii"}, 40,
                  [field](Runtime& rt) {
                    Fields f = field(rt);
                    std::string t = f.str("OBS1FAC") + " ";
                    if (!f.trimmed("PARTENER").empty()) t += f.str("TIPPART") + "-" + f.str("PARTENER") + "-";
                    return str(t + f.trimmed("OBSPART"));
                  },
                  "", " "});
  if (currency) {
    cols.push_back({{"Sume", "incasate in", "valuta"}, 12, of("I", "SUMAVAL"), "@Z 999999999.99", "", true});
    cols.push_back({{"Sume", "platite in", "valuta"}, 12, of("P", "SUMAVAL"), "@Z 999999999.99", "", true});
    cols.push_back({{"Sold", "in", "valuta"}, 12, of("S", "SUMAVAL"), "@Z 999999999.99", "", true});
    cols.push_back({{"Mon", "eda"}, 3, [field](Runtime& rt) { return str(field(rt).str("MONEDA")); }});
    cols.push_back({{"Curs", "de", "schimb"}, 9,
                    [field](Runtime& rt) {
                      Fields f = field(rt);
                      // The rate is worked out from the record's two amounts and shown with six
                      // decimals; abs drops the sign the amounts may give it.
                      return amount(std::abs(partners::cschCalcul(f.num("SUMAVAL"), f.num("SUMA"))), 6);
                    },
                    "@Z 99.999999"});
  }
  cols.push_back({{"Sume", "incasate in", "lei"}, 13, of("I", "SUMA"), "@Z 9999999999.99", "", true});
  cols.push_back({{"Sume", "platite in", "lei"}, 13, of("P", "SUMA"), "@Z 9999999999.99", "", true});
  cols.push_back({{"Sold", "in", "lei"}, 13, of("S", "SUMA"), "@Z 9999999999.99"});
  // The VAT columns belong to the lei list, which has room for them because the currency amounts
  // and the rate are left out.
  if (!currency) {
    dbf::Table* t = inc;
    cols.push_back({{"Oper.", "TVA"}, 5, [t](Runtime& rt) { return str(paidVatOperation(rt, *t)); }, "@X"});
    cols.push_back({{"TVA", "exigibil", "la incasare"}, 13, of("I", "TVAIP"), "@Z 9999999999.99", "", true});
    cols.push_back({{"TVA", "exigibil", "la plata"}, 13, of("P", "TVAIP"), "@Z 9999999999.99", "", true});
  }
  cols.push_back({{"St-", "are"}, 3, [field](Runtime& rt) { return str(field(rt).str("STARE")); }});
  const std::string name = journalName(rt, journal);
  output::NewPrintArgs a{};
  a.name = str("L_" + journal);
  a.title = str(name);
  a.titles = frame::arrayOf({str("Lista - " + name), Value(), str("")});
  a.columns = framedColumns(rt, cols);
  // The group key is the constant 1, so it does not change from line to line and the whole list
  // forms one group with one total.
  a.groups = frame::arrayOf({output::newGroup(Value(), frame::nativeBlock(rt, [](Runtime&) { return str(" TOTAL:"); }),
                                              frame::block(rt, "{|| 1}"), Value(), totalsOf(cols))});
  a.pageLen = num(0);
  a.leftOdd = num(8);
  a.leftEven = num(8);
  // The rows of the window, walked as the window walks them.
  auto ended = std::make_shared<bool>(false);
  // The flag is shared by the three blocks below through the pointer; resetting it here lets the
  // list be walked again from the start.
  a.before = frame::nativeBlock(rt, [ended](Runtime&) {
    *ended = false;
    return Value();
  });
  // Steps through the browse window rather than through inc directly, so its filter and order
  // apply. A step of 0 means there is no further row; a window no longer valid ends the list as
  // well.
  a.perLine = frame::nativeBlock(rt, [fileWindow, ended](Runtime& rt) {
    frame::Window w(fileWindow);
    if (!w.valid() || frame::fwSkip(rt, w, 1, false) == 0) *ended = true;
    return Value();
  });
  dbf::Table* t = inc;
  a.whileAction = frame::nativeBlock(rt, [t, ended](Runtime&) { return Value::logical(!*ended && !t->eof()); });
  // X_OPRINT is declared inside this frame, so the print object belongs to this call and does not
  // replace a caller's variable of the same name.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  frame::setElement(rt.getVar("X_OPRINT"), output::PO_SUMMARY, Value::logical(false));
  output::printTitle(rt, rt.getVar("X_OPRINT"), fileWindow);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), fileWindow, true);
  return true;
}

// Takes rows of several kinds: the 'J' rows are printed, the 'R' row names the grand total ("MI"
// without one), and the full list is kept for finding the parent of each journal. The rows are
// held in memory, so an index takes the place of a table position in the blocks.
void incSoldList(Runtime& rt, int64_t date, const std::vector<SoldRow>& all, const std::vector<std::string>& currencies) {
  auto rows = std::make_shared<std::vector<SoldRow>>();
  std::string root = "MI";
  for (const SoldRow& r : all) {
    if (r.kind == 'J') rows->push_back(r);
    if (r.kind == 'R') root = r.code;
  }
  // The "(...)" column is added when at least one printed journal has an amount in a currency that
  // has no column of its own.
  bool others = false;
  for (const SoldRow& r : *rows)
    if (!r.currency.empty() && noMon(r, currencies) != 0) others = true;
  auto at = std::make_shared<size_t>(0);
  // Past the last row a default row is returned, so a column or total evaluated after the walk
  // does not read beyond the vector.
  auto row = [rows, at]() -> const SoldRow& {
    static const SoldRow none;
    return *at < rows->size() ? (*rows)[*at] : none;
  };
  std::vector<PrintCol> cols;
  cols.push_back({{"Jurn."}, 5, [row](Runtime&) { return str(row().code); }});
  cols.push_back({{"Denumire jurnal"}, 30, [row](Runtime&) { return str(row().name); }});
  cols.push_back({{"Nr.fila"}, 7, [row](Runtime&) { return str(row().sheet); }});
  cols.push_back({{"Data", "sold"}, 10, [row](Runtime&) { return str(row().date ? dayMonthYear(row().date) : ""); }});
  cols.push_back({{"Valoare", "(Lei)"}, 13, [row](Runtime&) { return amount(row().lei); }, "9999999999.99", "", true});
  // The currency is captured by value, since the loop variable is gone when the column is
  // evaluated.
  for (const std::string& c : currencies)
    cols.push_back({{"Valoare", "   (" + c + ")"}, 13, [row, c](Runtime&) { return amount(yesMon(row(), c)); },
                    "9999999999.99", "", true});
  if (others)
    cols.push_back({{"Valoare", "(...)"}, 13, [row, currencies](Runtime&) { return amount(noMon(row(), currencies)); },
                    "9999999999.99", "", true});
  cols.push_back({{"Curs in", dayMonthYear(date, true)}, 9, [row](Runtime&) { return amount(row().rate, 6); },
                  "@Z 99.999999"});
  cols.push_back({{"Valoare", "reevaluata"}, 13, [row](Runtime&) { return amount(row().revalued); }, "9999999999.99",
                  "", true});
  cols.push_back({{"Valoare", "diferenta"}, 13, [row](Runtime&) { return amount(row().difference); }, "9999999999.99",
                  "", true});
  cols.push_back({{"Inc./Pla", "dupa sold"}, 9, [row](Runtime&) { return str(row().after); }});
  // The parent's code serves as the key of the inner group: a change of it from one row to the
  // next ends a family and prints its total. The rows keep the order they have in all.
  auto family = [rows, at, all]() {
    return *at < rows->size() ? xParinte(all, (*rows)[*at].code, 'C') : std::string();
  };
  Value groups = frame::arrayOf(
      {output::newGroup(Value(), frame::nativeBlock(rt, [root](Runtime&) { return str(" TOTAL: " + root); }),
                        frame::block(rt, "{|| 1}"), Value(), totalsOf(cols)),
       output::newGroup(frame::nativeBlock(rt, [rows, at, all](Runtime&, xb::Args& a) {
                          // The group heading is the parent's description; a first argument that
                          // is logical false adds " (continuare)".
                          const std::string text =
                              *at < rows->size() ? xParinte(all, (*rows)[*at].code, 'D') : std::string();
                          return str(text + (a[0].isLogical() && !a[0].asBool() ? " (continuare)" : ""));
                        }),
                        frame::nativeBlock(rt, [](Runtime&, xb::Args& a) {
                          return str(" Total: " + xb::make::textOf(a[1]));
                        }),
                        frame::nativeBlock(rt, [family](Runtime&) { return str(family()); }), Value(),
                        totalsOf(cols))});
  output::NewPrintArgs a{};
  a.name = str("SLDJRN");
  a.title = str("Solduri jurnale");
  a.titles = frame::arrayOf({str("Solduri jurnale la data de: " + dayMonthYear(date))});
  a.columns = framedColumns(rt, cols);
  a.groups = groups;
  a.pageLen = num(0);
  a.leftOdd = num(10);
  a.leftEven = num(10);
  a.before = frame::nativeBlock(rt, [at](Runtime&) {
    *at = 0;
    return Value();
  });
  a.perLine = frame::nativeBlock(rt, [at](Runtime&) {
    // The index is advanced after a line and tested by the while block, so an empty list stops at
    // once because 0 is not below a size of 0.
    ++*at;
    return Value();
  });
  a.whileAction = frame::nativeBlock(rt, [rows, at](Runtime&) { return Value::logical(*at < rows->size()); });
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  frame::setElement(rt.getVar("X_OPRINT"), output::PO_SUMMARY, Value::logical(false));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), Value(), false);
}

}  // namespace payments
