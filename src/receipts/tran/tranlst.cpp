// The receipts' listings over the rows the browse shows: the list of
// receipts, the supplier documents still to pay and those overdue (the
// parts of every payable receipt gathered in the station's work table
// first), and the user lists.
#include <limits>
#include <map>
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
#include "output/userlists.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "receipts/listrows.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranlst.h"
#include "receipts/worktable.h"
#include "receipts/xr.h"
#include "services/common.h"
#include "shell/access.h"
#include "shell/company.h"
#include "shell/docs/docs.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using frame::str;

namespace {

// Thirteen characters, the width amountField and amountOf give their columns; a longer picture
// needs wider columns there.
const std::string kAmount = "9999999999.99";
const std::string kRate = "99.999999";

frame::Window browse(Runtime& rt) { return tableWindow(rt, "tran"); }
// The order number steers the lists: 2 is taken as date order, which lets extract stop early, and
// 3 as supplier order, which makes unpaidList group its rows.
int browseOrder(Runtime& rt, const frame::Window& w) { return windowOrder(rt, w, "tran"); }
void eachReceipt(Runtime& rt, const frame::Window& w, const std::function<bool(dbf::Table&)>& fn) {
  eachShown(rt, w, "tran", fn);
}

// One part of a payable receipt as the lists see it.
struct Part {
  char letter = 'F';
  std::string receipt, doc, partner, currency;
  int64_t receiptDate = 0, docDate = 0, due = 0;
  double total = 0, totalCur = 0, storedPaid = 0, storedPaidCur = 0;
};

// Gives no parts unless the receipt is payable, with V in STARE and F in CODL. The lei list gets
// three parts from a receipt with blank MONEDA and just V and C from one in currency; the currency
// list gets the F part of a currency receipt and nothing from the others.
std::vector<Part> partsOf(dbf::Table& t, bool lei, bool fromStored) {
  std::vector<Part> out;
  frame::Fields f{t};
  if (f.str("STARE").find('V') == std::string::npos || f.str("CODL").find('F') == std::string::npos) return out;
  const bool currency = !f.trimmed("MONEDA").empty();
  Part p;
  p.receipt = f.str("NRTRAN");
  p.receiptDate = f.date("DATAINT");
  // True when the list and the receipt agree: the lei list with a blank MONEDA, or the currency
  // list with one filled in.
  if (lei != currency) {
    p.letter = 'F';
    p.doc = f.str("NRDOC");
    p.docDate = f.date("DATADOC");
    p.due = f.date("FDSCAD");
    p.partner = f.trimmed("TIPFURN") + "-" + f.trimmed("FURNIZOR");
    p.currency = f.str("MONEDA");
    // The stored revaluation goes with the stored payments. When payments are added up to a date,
    // extract adds the revaluation found in them instead, so taking VALREV here as well would
    // count it twice.
    p.total = fromStored ? round2(f.num("VAL") + f.num("VALREV")) : f.num("VAL");
    p.totalCur = f.num("VALDOL");
    p.storedPaid = f.num("PLA");
    p.storedPaidCur = f.num("PLADOL");
    out.push_back(p);
  }
  if (!lei) return out;
  // The copy brings the receipt number and date, which are set even when the F part was left out.
  // The currency fields are cleared because V and C are held in lei alone.
  Part v = p;
  v.currency.clear();
  v.totalCur = v.storedPaidCur = 0;
  v.letter = 'V';
  v.doc = f.str("NRVAMA");
  v.docDate = f.date("DATAVAMA");
  v.due = f.date("VDSCAD");
  v.partner = "F-" + f.trimmed("FURVAMA");
  // Without a supplier code the part owes nothing, whatever value is stored; with no payments
  // either, extract then drops it as having nothing unpaid.
  v.total = f.trimmed("FURVAMA").empty() ? 0 : f.num("VALVAMA");
  v.storedPaid = f.num("PLAVAMA");
  out.push_back(v);
  // Copied from V rather than from p, so the currency fields are already empty.
  Part c = v;
  c.letter = 'C';
  c.doc = f.str("NRCHEL");
  c.docDate = f.date("DATACHEL");
  c.due = f.date("CDSCAD");
  c.partner = "F-" + f.trimmed("FURCHEL");
  c.total = f.trimmed("FURCHEL").empty() ? 0 : f.num("VALCHEL");
  c.storedPaid = f.num("PLACHEL");
  out.push_back(c);
  return out;
}

// The first three sums cover payments up to the date; after holds the lei paid later. The currency
// of later payments is not kept.
struct Paid {
  double revaluation = 0, cur = 0, lei = 0, after = 0;
};
// The validated payments of a part: up to the date and after it.
Paid paymentsOf(dbf::Table* inc, const Part& p, int64_t at) {
  Paid out;
  if (!inc || inc->indexCount() < 3) return out;
  const size_t order = inc->order();
  const uint32_t rec = inc->recno();
  inc->setOrder(3);
  // Receipt number and letter together, such as 000123V for the customs part of receipt 000123.
  // The number is used as the field holds it, since the loop compares it with NRFAC read the same
  // way; trimming one side could lose the match.
  const std::string key = p.receipt + std::string(1, p.letter);
  frame::Fields f{*inc};
  for (bool ok = inc->seek(key, true); ok && !inc->eof() && f.str("NRFAC") + f.str("TIPFACT") == key; inc->skip(1)) {
    // Deleted rows, rows whose TIPIP is not P and rows without V in STARE are passed over, not
    // taken as the end of the key.
    if (inc->deleted() || f.trimmed("TIPIP") != "P" || f.str("STARE").find('V') == std::string::npos) continue;
    // A payment made on the date itself counts as paid by that date.
    if (f.date("DATA") <= at) {
      out.revaluation = round2(out.revaluation + f.num("SUMAREV"));
      out.cur = round2(out.cur + f.num("SUMAVAL"));
      out.lei = round2(out.lei + f.num("SUMAFAC"));
    } else {
      out.after = round2(out.after + f.num("SUMAFAC"));
    }
  }
  inc->setOrder(order);
  inc->goTo(rec);
  return out;
}

// One column I1, I2 and so on follows for each ageing bucket. writeRow and columns build the same
// names, so the count given here must match the buckets of the run that fills the table.
dbf::Structure tranpsFields(size_t intervals) {
  using namespace dbf;
  Structure s = {charField("NRREC", 6),     dateField("DATAREC"),     charField("FAC", 20),
                 dateField("DATAFAC"),      dateField("DSCAD"),       charField("PART", 9),
                 charField("MONEDA", 3),    numField("TOTVAL", 12, 2), numField("TOT", 15, 2),
                 numField("PLAVAL", 12, 2), numField("PLA", 15, 2),   numField("PLAD", 15, 2),
                 numField("NEPLAVAL", 12, 2), numField("NEPLA", 15, 2), numField("NEPLAD", 15, 2),
                 charField("ST", 1)};
  // Numbered from 1, so three intervals give I1, I2 and I3, and none leaves the table without
  // ageing columns.
  for (size_t i = 1; i <= intervals; ++i) s.push_back(numField(("I" + std::to_string(i)).c_str(), 15, 2));
  return s;
}

// The lists' options, and what the work table holds.
struct Run : UnpaidOptions {
  bool grouped = false;
  int64_t work = 0;      // the work date
  int64_t rateDay = 0;   // the day of the rates
  Value intervals;       // the ageing buckets
  // Zero until prepare has read the buckets of an overdue run, so the work table must be made
  // after it.
  size_t bucketCount() const { return intervals.isArray() ? intervals.arrayPtr()->items.size() : 0; }
};

// The names ending in VAL hold currency and their pairs lei; PLAD and NEPLAD tell what was paid
// after the date and what is left once that is taken off too. The row is not committed here:
// extract does that once for all rows.
void writeRow(dbf::Table& w, const Part& p, double paidCur, double paid, double paidAfter, double unpaidCur,
              double unpaid, double unpaidToday, const std::string& mark, const std::vector<double>& buckets) {
  w.appendBlank();
  frame::Fields o{w};
  o.put("NRREC", p.receipt);
  o.putDate("DATAREC", p.receiptDate);
  o.put("FAC", p.doc);
  o.putDate("DATAFAC", p.docDate);
  o.putDate("DSCAD", p.due);
  o.put("PART", p.partner);
  o.put("MONEDA", p.currency);
  o.put("TOTVAL", p.totalCur);
  o.put("TOT", p.total);
  o.put("PLAVAL", paidCur);
  o.put("PLA", paid);
  o.put("PLAD", paidAfter);
  o.put("NEPLAVAL", unpaidCur);
  o.put("NEPLA", unpaid);
  o.put("NEPLAD", unpaidToday);
  o.put("ST", mark);
  for (size_t i = 0; i < buckets.size(); ++i) o.put(("I" + std::to_string(i + 1)).c_str(), buckets[i]);
}

// TRAN_1NEPSKP / TRAN_2NEPSKP / TRAN_2SCASKP: the parts of the browse's receipts into the work table.
size_t extract(Runtime& rt, const Run& run, const frame::Window& w, dbf::Table& out) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  const bool dateOrder = browseOrder(rt, w) == 2;
  long seen = 0;
  size_t written = 0;
  eachReceipt(rt, w, [&](dbf::Table& t) {
    // The message is shown again at the 1st, 51st, 101st receipt and so on, not at each one.
    if (++seen % 50 == 1) frame::bottomLine(rt, "Extragere date. Asteptati, ...", frame::paletteItem::Help);
    const int64_t day = frame::Fields{t}.date("DATAINT");
    // A dated run rebuilds the payments as they stood on the date. A quick overdue run has a date
    // too, but keeps the sums stored on the receipt and uses the date just to judge the due dates.
    const bool dated = run.at && !(run.overdue && run.quick);
    // In date order the receipts that follow are later still, so the walk can end here; in other
    // orders just this receipt is passed over.
    if (dated && day > run.at) return !dateOrder;
    for (const Part& p : partsOf(t, run.lei, !dated)) {
      double paid = p.storedPaid, paidCur = p.storedPaidCur, after = 0, total = p.total;
      std::string mark;
      if (dated) {
        const Paid d = paymentsOf(inc, p, run.at);
        paid = d.lei;
        paidCur = d.cur;
        after = d.after;
        total = round2(total + d.revaluation);
        // Marks a part whose stored payments differ from those found: 100 stored against 60 before
        // and 30 after the date gives the mark. It compares the whole, not just the part up to the
        // date, so later payments do not raise it.
        if (p.storedPaid != round2(d.lei + d.after)) mark = "!";
      }
      double unpaid = round2(total - paid);
      // V and C have no currency side, so nothing is unpaid there in currency.
      double unpaidCur = p.letter == 'F' ? round2(p.totalCur - paidCur) : 0;
      // What is left once the later payments count too: total 100, 60 paid by the date and 30
      // after it leave 40 at the date and 10 now.
      const double today = round2(total - paid - after);
      std::vector<double> buckets;
      if (run.overdue) {
        // An overpaid part is not a negative arrear: it becomes zero and the test below drops it.
        unpaid = std::max(unpaid, 0.0);
        unpaidCur = std::max(unpaidCur, 0.0);
        // Parts without a due date, due on the day or later, or with nothing left are not overdue.
        // An overdue run needs its date set: with 0 no part would pass.
        if (!p.due || p.due >= run.at || (unpaid == 0 && unpaidCur == 0)) continue;
        // The delay is in days from the due date to the run's date, so a part due on day 1000 in a
        // run for day 1012 is 12 days late.
        buckets = ageingBuckets(rt, "INT-NEPLA   ", run.intervals, run.at - p.due, unpaid, unpaidCur, run.lei);
      }
      // The list's own money decides, lei or currency. Outside the overdue lists a negative sum
      // passes, so overpaid parts show.
      if ((run.lei ? unpaid : unpaidCur) == 0) continue;
      writeRow(out, p, paidCur, paid, after, unpaidCur, unpaid, today, mark, buckets);
      ++written;
    }
    return true;
  });
  out.commit();
  return written;
}

// The columns of the work table's rows.
struct ColumnSet {
  Value cols = Value::newArray();
  std::vector<size_t> summed;
  void add(Value c, bool sum = false) {
    cols.arrayPtr()->items.push_back(std::move(c));
    // The position is taken after the column is added, so it counts from 1, as the totals expect:
    // the third column added is noted as 3.
    if (sum) summed.push_back(cols.arrayPtr()->items.size());
  }
  size_t size() const { return cols.arrayPtr()->items.size(); }
};

// The work table's row in hand.
frame::Fields wt(Runtime& rt) {
  auto& areas = xdb::workAreas(rt);
  return frame::Fields{*areas.area(areas.areaOfAlias("tplsc"))->table};
}

Value textField(Runtime& rt, const std::vector<std::string>& h, int width, const char* field) {
  // The name is copied because the block runs later, when the pointer may be gone: the ageing
  // columns pass the text of a string local to their loop. dateField and amountField do the same.
  const std::string f = field;
  return listColumn(rt, h, width, [f](Runtime& rt) { return str(wt(rt).str(f.c_str())); });
}
Value dateField(Runtime& rt, const std::vector<std::string>& h, const char* field) {
  const std::string f = field;
  return listColumn(rt, h, 10, [f](Runtime& rt) { return str(dayText(wt(rt).date(f.c_str()))); });
}
Value amountField(Runtime& rt, const std::vector<std::string>& h, const char* field) {
  const std::string f = field;
  return listColumn(rt, h, 13, [f](Runtime& rt) { return Value::number(wt(rt).num(f.c_str()), 0, 2); }, kAmount);
}
Value amountOf(Runtime& rt, const std::vector<std::string>& h, std::function<double(Runtime&)> fn,
               const std::string& picture = kAmount) {
  return listColumn(rt, h, 13, [fn](Runtime& rt) { return Value::number(fn(rt), 0, 2); }, picture);
}
// PART holds type and code joined by a dash, the form partnerOf is given. The text is cut to the
// column's 30 characters.
Value supplierColumn(Runtime& rt) {
  return listColumn(rt, {"Furnizor", ""}, 30, [](Runtime& rt) {
    const PartnerText p = partnerOf(rt, wt(rt).trimmed("PART"));
    return str((p.name + "-" + p.locality).substr(0, 30));
  });
}
// Two values one over the other.
Value pairColumn(Runtime& rt, const std::vector<std::string>& h, std::function<double(Runtime&)> a,
                 std::function<double(Runtime&)> b, const std::string& picture, int decimals) {
  Value lines = Value::newArray();
  for (const std::string& l : h)
    lines.arrayPtr()->items.push_back(str(" " + frame::alignedRight(l, int(picture.size()))));
  Value va = frame::nativeBlock(rt, [a, decimals](Runtime& rt) { return Value::number(a(rt), 0, decimals); });
  Value vb = frame::nativeBlock(rt, [b, decimals](Runtime& rt) { return Value::number(b(rt), 0, decimals); });
  return output::newColumn(lines, frame::arrayOf({va, vb}), frame::arrayOf({str(shiftedPicture(picture)), str(shiftedPicture(picture))}));
}

// Four layouts, by overdue or not and by lei or currency. In all of them the supplier column is
// left out when the list is grouped, as the group heading already names the supplier.
ColumnSet columns(Runtime& rt, const Run& run) {
  ColumnSet c;
  const bool g = run.grouped;
  const int64_t rateDay = run.rateDay;
  // The receipt's own rate is worked out from the unpaid sums of the row in currency and in lei,
  // not read from a field.
  auto rateDoc = [](Runtime& rt) { return partners::cschCalcul(wt(rt).num("NEPLAVAL"), wt(rt).num("NEPLA")); };
  auto rateNow = [rateDay](Runtime& rt) { return rateAt(rt, wt(rt).str("MONEDA"), rateDay); };
  // The unpaid currency in lei at the rate of the chosen day: 100 unpaid at 4.97 makes 497.00.
  auto revalued = [rateNow](Runtime& rt) { return round2(wt(rt).num("NEPLAVAL") * rateNow(rt)); };
  const std::string rateTitle = rateHeading(rateDay);
  auto intervals = [&](const std::string& over) {
    size_t i = 0;
    for (const Value& b : frame::itemsOf(run.intervals)) {
      const std::string f = "I" + std::to_string(++i);
      // The text above the intervals stands over the first column alone. The fields follow the
      // order of the buckets, I1 for the first, as writeRow filled them.
      c.add(amountField(rt, {i == 1 ? over : "", intervalHeading(b)}, f.c_str()), true);
    }
  };
  // The part overdue at a day, and its days late.
  auto dueAt = [](int64_t day, const char* field) {
    const std::string f = field;
    return [day, f](Runtime& rt) { return wt(rt).date("DSCAD") && wt(rt).date("DSCAD") < day ? wt(rt).num(f.c_str()) : 0.0; };
  };
  auto lateColumn = [&rt](const std::vector<std::string>& h, int64_t day) {
    return listColumn(rt, h, 10, [day](Runtime& rt) {
      const int64_t due = wt(rt).date("DSCAD");
      // Zero days, which the @Z picture prints as blanks, covers parts not yet late and parts
      // without a due date.
      return Value::number(due && day > due ? double(day - due) : 0.0, 0, 0);
    }, "@Z 9999999999");
  };
  if (!run.overdue && run.lei) {
    // Without a date chosen, delays are reckoned at the work date.
    const int64_t day = run.at ? run.at : run.work;
    const std::string d = dayText(day);
    c.add(textField(rt, {"Numar", "recept"}, 6, "NRREC"));
    if (g) c.add(dateField(rt, {"Data", "receptie"}, "DATAREC"));
    if (g && run.at) c.add(dateField(rt, {"Data", "factura"}, "DATAFAC"));
    c.add(textField(rt, {"Numar", "factura"}, 20, "FAC"));
    if (!run.at) c.add(dateField(rt, {"Data", "factura"}, "DATAFAC"));
    if (!g) c.add(supplierColumn(rt));
    c.add(amountField(rt, {"Total", "factura"}, "TOT"), true);
    // Undated, one unpaid sum is enough, as the stored payments are used. With a date the list
    // shows the sum at that date, the ST mark, what was paid later and what is left after that;
    // the overdue share and the delay go with this last sum.
    if (!run.at) {
      c.add(amountField(rt, {"Valoare", "neplatita"}, "NEPLA"), true);
      c.add(amountOf(rt, {"Din c.scad.", "la " + d}, dueAt(day, "NEPLA")), true);
      c.add(lateColumn({"Zile", "intarziere"}, day));
    } else {
      c.add(amountField(rt, {"Val.neplatita", "la " + d}, "NEPLA"), true);
      c.add(textField(rt, {"", ""}, 1, "ST"));
      c.add(amountField(rt, {"Plati dupa", d}, "PLAD"), true);
      c.add(amountField(rt, {"Valoare", "neplatita"}, "NEPLAD"), true);
      c.add(amountOf(rt, {"Din care scad.", "la " + d}, dueAt(day, "NEPLAD")), true);
      c.add(lateColumn({"Zile intarz.", "la " + d}, day));
    }
    return c;
  }
  if (!run.overdue) {
    c.add(textField(rt, {"Numar", "receptie"}, 8, "NRREC"));
    if (g) c.add(dateField(rt, {"Data", "receptie"}, "DATAREC"));
    c.add(textField(rt, {"Numar", "factura"}, 20, "FAC"));
    c.add(dateField(rt, {"Data", "factura"}, "DATAFAC"));
    if (!g) c.add(supplierColumn(rt));
    // The currency sums are not totalled, since the rows may be in different currencies; the lei
    // columns further on are.
    c.add(amountField(rt, {"Total factura", "(valuta)"}, "TOTVAL"));
    c.add(amountField(rt, {"Neplatit", "(valuta)"}, "NEPLAVAL"));
    c.add(textField(rt, {"Mon", ""}, 3, "MONEDA"));
    c.add(pairColumn(rt, {"Curs rec/", rateTitle, dayText(rateDay)}, rateDoc, rateNow, kRate, 6));
    c.add(pairColumn(rt, {"Neplatit/", "Nepl.reeval.", "(lei)"}, [](Runtime& rt) { return wt(rt).num("NEPLA"); },
                     revalued, kAmount, 2), true);
    // Unpaid lei less the same debt at the day's rate: 480 on the row against 497 revalued gives
    // -17, a debt that has grown.
    c.add(amountOf(rt, {"Diferenta", ""}, [revalued](Runtime& rt) { return round2(wt(rt).num("NEPLA") - revalued(rt)); }),
          true);
    return c;
  }
  if (run.lei) {
    c.add(textField(rt, {"Numar", "receptie"}, 8, "NRREC"));
    c.add(dateField(rt, {"Data", "receptie"}, "DATAREC"));
    c.add(textField(rt, {"Numar", "factura"}, 20, "FAC"));
    c.add(dateField(rt, {"Data", "factura"}, "DATAFAC"));
    c.add(dateField(rt, {"Data", "scadenta"}, "DSCAD"));
    if (!g) c.add(supplierColumn(rt));
    c.add(amountField(rt, {"Total", "factura"}, "TOT"), true);
    c.add(amountField(rt, {"Restante", "(neplatite", "la scadenta)"}, "NEPLA"), true);
    // The ageing columns split the overdue sum beside them, and there are as many as prepare found
    // buckets.
    intervals("din care:");
    return c;
  }
  c.add(textField(rt, {"Numar", "receptie"}, 8, "NRREC"));
  if (g) c.add(dateField(rt, {"Data", "receptie"}, "DATAREC"));
  c.add(textField(rt, {"Numar", "factura"}, 20, "FAC"));
  {
    // Document date over due date in one column. The leading blank in headings and values keeps it
    // apart from its neighbour, as in pairColumn.
    Value lines = frame::arrayOf({str(" Data fact./"), str(" scadenta  ")});
    Value a = frame::nativeBlock(rt, [](Runtime& rt) { return str(" " + dayText(wt(rt).date("DATAFAC"))); });
    Value b = frame::nativeBlock(rt, [](Runtime& rt) { return str(" " + dayText(wt(rt).date("DSCAD"))); });
    c.add(output::newColumn(lines, frame::arrayOf({a, b})));
  }
  if (!g) c.add(supplierColumn(rt));
  c.add(amountField(rt, {"Total factura", "(valuta)"}, "TOTVAL"));
  c.add(amountField(rt, {"Neplatit la", "scadenta", "(valuta)"}, "NEPLAVAL"));
  intervals("zile intarziere");
  c.add(textField(rt, {"Mon", ""}, 3, "MONEDA"));
  c.add(pairColumn(rt, {"Curs rec/", rateTitle, dayText(rateDay)}, rateDoc, rateNow, kRate, 6));
  c.add(pairColumn(rt, {"Nepl.la scad/", "Nepl.reeval.", "(lei)"}, [](Runtime& rt) { return wt(rt).num("NEPLA"); },
                   revalued, kAmount, 2), true);
  c.add(amountOf(rt, {"Diferenta", ""}, [revalued](Runtime& rt) { return round2(wt(rt).num("NEPLA") - revalued(rt)); }),
        true);
  return c;
}

// The work date, the day of the rates and the ageing buckets of a run.
void prepare(Runtime& rt, Run& run) {
  run.work = shell::dataCurenta(rt);
  run.rateDay = run.at ? run.at : rt.clock().today();
  if (run.overdue) run.intervals = shell::docs::funiCitInt(rt, "INT-NEPLA   ");
}

// TRAN_PRPLA / TRAN_PRSCAD once the options are known.
bool unpaidList(Runtime& rt, const UnpaidOptions& options) {
  Run run;
  // Copies just the options part of the run; the rest keeps its defaults until it is set below.
  static_cast<UnpaidOptions&>(run) = options;
  frame::Window w = browse(rt);
  run.grouped = browseOrder(rt, w) == 3;
  prepare(rt, run);
  frame::bottomLine(rt, "Extragere date. Asteptati, ...", frame::paletteItem::Help);
  const std::unique_ptr<WorkTable> holder = tranpsTable(rt, run.bucketCount(), run.grouped);
  WorkTable& table = *holder;
  if (!table.ok()) {
    frame::showError(rt, kTranpsFailed);
    return true;
  }
  extract(rt, run, w, table.table());
  const std::string cur = run.lei ? "lei" : "valuta";
  ColumnSet c = columns(rt, run);
  const size_t n = c.size();
  Value groups = frame::arrayOf({grandTotal(rt, c.summed, n, "TOTAL:")});
  if (run.grouped) {
    // The number of rows of each supplier is counted ahead of printing. The map is shared because
    // the block holding it is handed to the group and must find it alive at print time.
    auto counts = std::make_shared<std::map<std::string, int>>();
    dbf::Table& t = table.table();
    for (t.goTop(); !t.eof(); t.skip(1)) ++(*counts)[frame::Fields{t}.str("PART")];
    // Counted under PART untrimmed, the same text the group key gives; a trimmed key here could
    // miss in the lookup.
    groups.arrayPtr()->items.push_back(keyGroup(
        rt, [](Runtime& rt) { return wt(rt).str("PART"); },
        [](Runtime& rt) {
          const std::string ref = wt(rt).trimmed("PART");
          const PartnerText p = partnerOf(rt, ref);
          return "Furnizor: " + ref + "-" + p.name + "-" + p.locality;
        },
        "Total furnizor:", [counts](const std::string& k) { auto i = counts->find(k); return i == counts->end() ? 0 : i->second; },
        c.summed, n));
  }
  std::string heading = "Facturi primite in " + cur + " si neplatite";
  if (run.overdue)
    heading += " la scadenta pina la " + dayText(run.at);
  else if (run.at)
    heading += " pina la " + dayText(run.at);
  Value titles = frame::arrayOf({str(""), str(heading)});
  if (run.overdue && run.quick)
    titles.arrayPtr()->items.push_back(str("(lista rapida pe baza sumelor neplatite din recepti)"));
  titles.arrayPtr()->items.push_back(Value());
  // A block and not a text, because the width comes from X_OPRINT, which is declared further on;
  // without a usable width 80 is taken.
  titles.arrayPtr()->items.push_back(frame::nativeBlock(rt, [](Runtime& rt) {
    const int width = output::PrintObject(rt.getVarOr("X_OPRINT")).width();
    return str(shell::semnatura(rt, "I", width > 0 ? width : 80, 1));
  }));
  output::NewPrintArgs a{};
  a.name = str("FACNEPLA");
  a.title = str("Facturi in " + cur + " neplatite" + (run.overdue ? " la scadenta" : ""));
  a.titles = titles;
  a.columns = c.cols;
  a.groups = groups;
  a.pageLen = Value::integer(0);
  a.leftOdd = Value::integer(7);
  a.leftEven = Value::integer(7);
  auto& areas = xdb::workAreas(rt);
  // The listing runs over the selected area, so the work table is selected for printing and the
  // caller's area is chosen again afterwards.
  const int caller = areas.currentArea();
  areas.selectArea(table.area());
  // Needed because counting the suppliers leaves the table at its end.
  table.table().goTop();
  {
    evenHeadings(a.columns);
    // Keeps X_OPRINT private to this listing, so one belonging to an outer print is back in force
    // when the block ends.
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
    output::printTitle(rt, rt.getVar("X_OPRINT"), w.valid() ? w.value() : Value());
    output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), Value(), true);
  }
  areas.selectArea(caller);
  return true;
}

}  // namespace

const char* const kTranpsFailed = "Crearea/deschidere fisier manevra nereusita: Manevra facturi neplatite/scadente";

std::unique_ptr<WorkTable> tranpsTable(Runtime& rt, size_t intervals, bool bySupplier) {
  // One work table a station: one a script left open is made anew.
  auto& areas = xdb::workAreas(rt);
  if (const int n = areas.areaOfAlias("tplsc"); n > 0) areas.close(n);
  std::vector<std::pair<std::string, std::string>> index;
  // Brings the rows of a supplier together, in order of receipt date, as the group totals need.
  // Without it the rows stay in the order in which they were extracted.
  if (bySupplier) index.push_back({"TRANPS", "PART+DTOS(DATAREC)"});
  return std::make_unique<WorkTable>(rt, "TRANPS", tranpsFields(intervals), "tplsc", index);
}

size_t extractUnpaid(Runtime& rt, bool lei, int64_t at, bool overdue, bool quick, dbf::Table& out) {
  Run run;
  run.lei = lei;
  run.at = at;
  run.overdue = overdue;
  run.quick = quick;
  prepare(rt, run);
  return extract(rt, run, browse(rt), out);
}

bool tranPrint(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  // A refusal also ends with true, so the result does not tell whether anything was printed.
  if (!printAllowed(rt)) return true;
  frame::Window w = browse(rt);
  auto t = [](Runtime& rt) { return frame::Fields{*frame::tableOf(rt, "tran")}; };
  // Without a type field the supplier is taken as type F: code 123 is looked up as F-123 but
  // printed as 123 and the name. A blank code gives an empty line instead of a lookup.
  auto firm = [t](const char* type, const char* code, bool withType) {
    const std::string ty = type ? type : "", co = code;
    return [t, ty, co, withType](Runtime& rt) {
      const frame::Fields f = t(rt);
      const std::string c = f.trimmed(co.c_str());
      if (c.empty()) return str("");
      const std::string ref = (ty.empty() ? std::string("F") : f.trimmed(ty.c_str())) + "-" + c;
      const PartnerText p = partnerOf(rt, ref);
      return str(((withType ? ref : c) + "-" + p.name).substr(0, 32));
    };
  };
  // Builds a column of values one over the other. With no picture each value is turned into padded
  // text, dates included; with a picture the value goes through as it is and the picture formats
  // it.
  auto three = [&rt](const std::string& heading, int width, std::vector<std::function<Value(Runtime&)>> fns,
                     const std::string& picture) {
    Value blocks = Value::newArray(), pics = Value::newArray();
    for (auto& fn : fns) {
      blocks.arrayPtr()->items.push_back(frame::nativeBlock(rt, [fn, width, picture](Runtime& rt) {
        Value v = fn(rt);
        if (v.isDate()) v = str(dayText(v.asDate()));
        return picture.empty() ? str(" " + frame::padded(v.isString() ? v.asString() : std::string(), width)) : v;
      }));
      pics.arrayPtr()->items.push_back(picture.empty() ? Value() : str(shiftedPicture(picture)));
    }
    return output::newColumn(str(" " + (picture.empty() ? frame::padded(heading, width) : frame::alignedRight(heading, width))),
                             blocks, picture.empty() ? Value() : pics);
  };
  auto field = [t](const char* name) {
    const std::string n = name;
    return [t, n](Runtime& rt) { return str(t(rt).str(n.c_str())); };
  };
  auto date = [t](const char* name) {
    const std::string n = name;
    return [t, n](Runtime& rt) { return str(dayText(t(rt).date(n.c_str()))); };
  };
  // The second field is optional and is added to the first, as the revaluation is to the value.
  auto amount = [t](const char* a, const char* b = nullptr) {
    const std::string x = a, y = b ? b : "";
    return [t, x, y](Runtime& rt) {
      const frame::Fields f = t(rt);
      return Value::number(f.num(x.c_str()) + (y.empty() ? 0 : f.num(y.c_str())), 0, 2);
    };
  };
  Value cols = frame::arrayOf(
      {listColumn(rt, {"Gest"}, 4, field("GEST")), listColumn(rt, {"Nr.rec"}, 6, field("NRTRAN")),
       listColumn(rt, {"T.doc"}, 5, field("TIPDCM")), listColumn(rt, {"Data rec"}, 10, date("DATAINT")),
       three("Furnizor", 32, {firm("TIPFURN", "FURNIZOR", true), firm(nullptr, "FURVAMA", false),
                              firm(nullptr, "FURCHEL", false)}, ""),
       three("Document furnizor", 20, {field("NRDOC"), field("NRVAMA"), field("NRCHEL")}, ""),
       three("Data fur", 10, {date("DATADOC"), date("DATAVAMA"), date("DATACHEL")}, ""),
       listColumn(rt, {"Val. valuta"}, 13, amount("VALDOL"), kAmount), listColumn(rt, {"Mon"}, 3, field("MONEDA")),
       three("Valoare lei", 13, {amount("VAL", "VALREV"), amount("VALVAMA"), amount("VALCHEL")}, kAmount)});
  // The customs and expenses values show only where they are.
  Value pics = frame::element(frame::element(cols, 10), output::PC_PICTURE);
  frame::setElement(pics, 2, str(shiftedPicture("@Z " + kAmount)));
  frame::setElement(pics, 3, str(shiftedPicture("@Z " + kAmount)));
  windowList(rt, "TRAN", "Lista receptiilor", cols, frame::arrayOf({grandTotal(rt, {8, 10}, 10)}), w);
  return true;
}

// The options stand in the order lei, overdue, quick, date. The date starts empty, and unpaidList
// is passed along to do the listing once they are known.
bool tranPrPla(Runtime& rt, bool lei) {
  return receipts::unpaidListing(rt, "R", "FACTURI PRIMITE IN ", " SI NEPLATITE", {lei, false, false, 0}, unpaidList);
}

// Differs from tranPrPla in the overdue option alone, which brings in the ageing buckets and the
// due date test.
bool tranPrScad(Runtime& rt, bool lei) {
  return receipts::unpaidListing(rt, "R", "FACTURI PRIMITE IN ", " SI NEPLATITE", {lei, true, false, 0}, unpaidList);
}

bool tranRepo(Runtime& rt) {
  // Report forms fill the receipt's template variables.
  Runtime::PrivateFrame privates(rt);
  declareXr(rt);
  output::xRepo(rt, "tran", "TRANU", "Receptii (utilizator)");
  return true;
}

void registerTranLists(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("TRAN_PRINT", [](Runtime& rt, xb::Args&) { return Value::logical(tranPrint(rt)); });
  // Without an argument the lei list is made; the same holds for TRAN_PRSCAD.
  reg("TRAN_PRPLA", [](Runtime& rt, xb::Args& a) { return Value::logical(tranPrPla(rt, a.logical(0, true))); });
  reg("TRAN_PRSCAD", [](Runtime& rt, xb::Args& a) { return Value::logical(tranPrScad(rt, a.logical(0, true))); });
  reg("TRAN_PRJUR", [](Runtime& rt, xb::Args& a) { return Value::logical(tranPrJur(rt, a.str(0, "1"))); });
  reg("TRAN_REPO", [](Runtime& rt, xb::Args&) { return Value::logical(tranRepo(rt)); });
  // The validated payments of a part of the current receipt: TRAN_PLA up to
  // the date (the lei paid; by reference the currency paid and the
  // revaluation), TRAN_PLAD the lei paid after it. No date: every payment.
  auto paid = [](Runtime& rt, xb::Args& a) {
    dbf::Table* t = frame::tableOf(rt, "tran");
    frame::OpenTables tables(rt);
    // The payments are opened just when they are not already, and tables stays alive until
    // paymentsOf has returned its sums.
    if (!frame::tableOf(rt, "inc")) tables.tryUse("inc", "S");
    Part p;
    if (t && !t->eof()) p.receipt = frame::Fields{*t}.str("NRTRAN");
    const std::string letter = xb::upper(a.str(0, "F"));
    p.letter = letter.empty() ? 'F' : letter[0];
    // The largest 32-bit number stands for no date, as any real day falls before it. Everything
    // then counts as paid by the date, and TRAN_PLAD gives zero.
    const int64_t at = a[1].isDate() && a[1].asDate() ? a[1].asDate() : std::numeric_limits<int32_t>::max();
    // With no current receipt no table is passed, so every sum is zero and no search is made with
    // an empty number.
    return paymentsOf(t && !t->eof() ? frame::tableOf(rt, "inc") : nullptr, p, at);
  };
  reg("TRAN_PLA", [paid](Runtime& rt, xb::Args& a) {
    const Paid d = paid(rt, a);
    // The third and fourth arguments are filled in just when passed by reference, so a caller
    // after the lei sum alone can leave them out.
    if (a.isRef(2)) a.set(2, Value::number(d.cur, 0, 2));
    if (a.isRef(3)) a.set(3, Value::number(d.revaluation, 0, 2));
    return Value::number(d.lei, 0, 2);
  });
  reg("TRAN_PLAD", [paid](Runtime& rt, xb::Args& a) { return Value::number(paid(rt, a).after, 0, 2); });
  registerJournalRoutines(rt);
}

}  // namespace receipts
