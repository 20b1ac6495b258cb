// The output documents' listings over the rows the window shows: the list
// of documents, the invoices still to collect and those overdue, each
// invoice's amounts worked out before its row prints; and the user lists.
#include <map>
#include <memory>

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/faclst.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "output/userlists.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "receipts/listrows.h"
#include "frame/fields.h"
#include "shell/access.h"
#include "shell/company.h"
#include "shell/docs/docs.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using frame::str;
using receipts::dayText;
using frame::Fields;
using receipts::listColumn;
using receipts::round2;

namespace {

const std::string kAmount = "9999999999.99";
const std::string kRate = "99.999999";

using receipts::partnerOf;
using receipts::PartnerText;
using receipts::printAllowed;
using receipts::rateAt;

// The reference has the form type, dash, code, as the rows' partner field is built.
std::string clientText(Runtime& rt, const std::string& ref) {
  const PartnerText p = partnerOf(rt, ref);
  return p.name + "-" + p.locality;
}

// One invoice with its amounts as the list needs them (X_NRFAC ... X_INT).
struct Row {
  std::string number, partner, currency, mark;
  int64_t date = 0, due = 0;
  double totalCur = 0, total = 0, unpaidCur = 0, unpaid = 0, unpaidAfter = 0, later = 0;
  std::vector<double> buckets;
};

struct Collected {
  double revaluation = 0, cur = 0, lei = 0, later = 0;
};

// The invoice's collected amounts rebuilt as at the date: its returns up to
// it take off what they settled, its validated receipts up to it add theirs;
// the receipts after it are summed apart.
Collected collectedAt(Runtime& rt, dbf::Table& fac, int64_t at) {
  Collected c;
  Fields f{fac};
  // Copied before the table moves, since f reads whichever record is current.
  const std::string number = f.str("NRFAC");
  if (fac.indexCount() >= 4) {
    const size_t order = fac.order();
    const uint32_t rec = fac.recno();
    fac.setOrder(4);
    for (bool ok = fac.seek(number, true); ok && !fac.eof() && f.str("NRSEC") == number; fac.skip(1)) {
      // Only validated returns count: a STARE with P alone is not enough here, although extract
      // accepts it for the invoice itself.
      if (fac.deleted() || f.str("NRJUR") != kReturn || f.str("STARE").find('V') == std::string::npos) continue;
      if (f.date("DATAFAC") > at) continue;
      c.cur = round2(c.cur - f.num("DOLPLA"));
      c.lei = round2(c.lei - f.num("VALPLA"));
    }
    fac.setOrder(order);
    fac.goTo(rec);
  }
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (inc && inc->indexCount() >= 3) {
    const size_t order = inc->order();
    const uint32_t rec = inc->recno();
    inc->setOrder(3);
    // The added blank stands for TIPFACT in the key, so receipts with another TIPFACT under the
    // same number are left out.
    const std::string key = number + " ";
    Fields i{*inc};
    for (bool ok = inc->seek(key, true); ok && !inc->eof() && i.str("NRFAC") + i.str("TIPFACT") == key; inc->skip(1)) {
      if (inc->deleted() || i.trimmed("TIPIP") != "I" || i.str("STARE").find('V') == std::string::npos) continue;
      if (i.date("DATA") <= at) {
        c.revaluation = round2(c.revaluation + i.num("SUMAREV"));
        c.cur = round2(c.cur + i.num("SUMAVAL"));
        c.lei = round2(c.lei + i.num("SUMAFAC"));
      } else {
        c.later = round2(c.later + i.num("SUMAFAC"));
      }
    }
    inc->setOrder(order);
    inc->goTo(rec);
  }
  return c;
}

// The chosen options together with what unpaidList derives from them: the working date for
// lateness, the day of the exchange rate and the ageing intervals.
struct Run : receipts::UnpaidOptions {
  bool grouped = false;
  int64_t work = 0, rateDay = 0;
  Value intervals;
};

// The invoices the window shows that the list keeps, with their amounts.
std::vector<Row> extract(Runtime& rt, const Run& run, const frame::Window& w) {
  std::vector<Row> out;
  const bool dateOrder = receipts::windowOrder(rt, w, "fac") == 2;
  // The quick overdue list has a date too, but takes the stored amounts and so spares the search
  // through returns and receipts for each invoice.
  const bool dated = run.at && !(run.overdue && run.quick);
  long seen = 0;
  receipts::eachShown(rt, w, "fac", [&](dbf::Table& t) {
    // The message is shown on rows 1, 51, 101 and so on, not on each one.
    if (++seen % 50 == 1) frame::bottomLine(rt, "Asteptati !", frame::paletteItem::Help);
    Fields f{t};
    if (f.str("NRJUR") != kInvoice || f.str("STARE").find_first_of("VP") == std::string::npos ||
        f.str("CODL").find('F') == std::string::npos)
      return true;
    const bool currency = !f.trimmed("MONEDA").empty();
    // A list in lei drops documents with a currency, and a currency list drops those without one.
    if (currency == run.lei) return true;
    const int64_t day = f.date("DATAFAC");
    // In date order the invoices that follow are later still, so false ends the walk. In any other
    // order an earlier one may follow, and the walk goes on.
    if (run.at && !run.overdue && day > run.at) return !dateOrder;
    Row r;
    r.number = f.str("NRFAC");
    r.partner = f.trimmed("TIPBENEF") + "-" + f.trimmed("CODBENEF");
    r.currency = f.str("MONEDA");
    r.date = day;
    r.due = f.date("DSCAD");
    r.totalCur = f.num("DOLINC");
    if (!dated) {
      r.total = round2(f.num("VALINC") + f.num("VALREV"));
      r.unpaid = round2(r.total - f.num("VALPLA"));
      r.unpaidCur = round2(r.totalCur - f.num("DOLPLA"));
      // With stored amounts nothing is separated as collected later, so both unpaid figures are
      // the same.
      r.unpaidAfter = r.unpaid;
    } else {
      const Collected c = collectedAt(rt, t, run.at);
      r.total = round2(f.num("VALINC") + c.revaluation);
      r.unpaid = round2(r.total - c.lei);
      r.unpaidCur = round2(r.totalCur - c.cur);
      r.later = c.later;
      // For an invoice of 1000 with 300 received up to the date and 200 after it, unpaid is 700
      // and unpaidAfter is 500.
      r.unpaidAfter = round2(r.unpaid - c.later);
      // In the same example a stored VALPLA of 500 agrees with 300 + 200, while 450 would set the
      // mark.
      if (f.num("VALPLA") != round2(c.lei + c.later)) r.mark = "!";
    }
    if (run.overdue) {
      // Overpaid invoices are brought to zero here, so they drop out of the overdue list instead
      // of reducing its totals. The other list keeps negative amounts.
      r.unpaid = std::max(r.unpaid, 0.0);
      r.unpaidCur = std::max(r.unpaidCur, 0.0);
      // An invoice due on the list's date is not yet overdue, and one without a due date is left
      // out.
      if (!r.due || r.due >= run.at || (r.unpaid == 0 && r.unpaidCur == 0)) return true;
      r.buckets = receipts::ageingBuckets(rt, "INT-NEINC", run.intervals, run.at - r.due, r.unpaid, r.unpaidCur, run.lei);
    }
    // The final test looks at the list's own currency: a currency invoice with only a lei
    // remainder is dropped.
    if ((run.lei ? r.unpaid : r.unpaidCur) == 0) return true;
    out.push_back(r);
    return true;
  });
  return out;
}

// FAC_PRNEINC / FAC_PRSCAD once the options are known.
bool unpaidList(Runtime& rt, const receipts::UnpaidOptions& options) {
  Run run;
  // Only the base part is assigned; the members that Run adds are filled in below.
  static_cast<receipts::UnpaidOptions&>(run) = options;
  frame::Window w = receipts::tableWindow(rt, "fac");
  // Order 3 is the one whose keys begin with the partner, so a client's invoices stand together
  // and can be totalled as a group.
  run.grouped = receipts::windowOrder(rt, w, "fac") == 3;
  run.work = shell::dataCurenta(rt);
  // Without a list date the exchange rate is that of the clock's today, while lateness uses the
  // working date in run.work.
  run.rateDay = run.at ? run.at : rt.clock().today();
  if (run.overdue) run.intervals = shell::docs::funiCitInt(rt, "INT-NEINC");
  // The rows and the cursor are held by shared pointers that the column blocks copy, so they live
  // as long as a block needs them.
  auto rows = std::make_shared<std::vector<Row>>(extract(rt, run, w));
  auto cursor = std::make_shared<receipts::RowCursor>();
  cursor->count = rows->size();
  // Gives a blank row when the list is empty and otherwise never goes past the last one.
  auto at = [rows, cursor]() -> const Row& {
    static const Row none;
    return rows->empty() ? none : (*rows)[std::min(cursor->at, rows->size() - 1)];
  };
  Value cols = Value::newArray();
  std::vector<size_t> summed;
  auto add = [&](Value c, bool sum = false) {
    cols.arrayPtr()->items.push_back(std::move(c));
    // Taken after the push, so the size is the new column's number counted from 1, as the totals
    // expect.
    if (sum) summed.push_back(cols.arrayPtr()->items.size());
  };
  auto amount = [&](const std::vector<std::string>& h, std::function<double(const Row&)> fn, bool sum = true,
                    const std::string& picture = kAmount) {
    add(listColumn(rt, h, 13, [at, fn](Runtime&) { return Value::number(fn(at()), 0, 2); }, picture), sum);
  };
  auto text = [&](const std::vector<std::string>& h, int width, std::function<std::string(Runtime&, const Row&)> fn) {
    add(listColumn(rt, h, width, [at, fn](Runtime& rt) { return str(fn(rt, at())); }));
  };
  // Days from the due date to the given day, 0 when it is not yet past or not set. The @Z picture
  // prints that zero as blank.
  auto late = [&](const std::vector<std::string>& h, int64_t day) {
    add(listColumn(rt, h, 10, [at, day](Runtime&) {
      const int64_t due = at().due;
      return Value::number(due && day > due ? double(day - due) : 0.0, 0, 0);
    }, "@Z 9999999999"));
  };
  // The columns a currency list adds, which set the lei remainder against its value at the rate of
  // rateDay. With 100 units unpaid, a rate of 5 and 480 in lei, revalued is 500 and the difference
  // 20. Both are worked out per row at printing time.
  auto rateCols = [&](std::function<double(const Row&)> unpaidLei) {
    const int64_t rateDay = run.rateDay;
    add(listColumn(rt, {"Curs", "facturare"}, 9, [at, unpaidLei](Runtime&) {
      return Value::number(partners::cschCalcul(at().unpaidCur, unpaidLei(at())), 0, 6);
    }, kRate));
    amount({"Neincasat", "(lei)"}, unpaidLei);
    const std::string h = receipts::rateHeading(rateDay);
    add(listColumn(rt, {h, dayText(rateDay)}, 9, [at, rateDay](Runtime& rt) {
      return Value::number(rateAt(rt, at().currency, rateDay), 0, 6);
    }, kRate));
    auto revalued = [rateDay](Runtime& rt, const Row& r) { return round2(r.unpaidCur * rateAt(rt, r.currency, rateDay)); };
    add(listColumn(rt, {"Neincasat", "reevaluat"}, 13, [at, revalued](Runtime& rt) {
      return Value::number(revalued(rt, at()), 0, 2);
    }, kAmount), true);
    add(listColumn(rt, {"Diferenta", ""}, 13, [at, revalued, unpaidLei](Runtime& rt) {
      return Value::number(round2(revalued(rt, at()) - unpaidLei(at())), 0, 2);
    }, kAmount), true);
  };
  const bool g = run.grouped;
  text({"Nr.fac", ""}, 6, [](Runtime&, const Row& r) { return r.number; });
  text({"Data", "factura"}, 10, [](Runtime&, const Row& r) { return dayText(r.date); });
  if (run.overdue) text({"Data", "scadenta"}, 10, [](Runtime&, const Row& r) { return dayText(r.due); });
  if (!g) text({"Client", ""}, 30, [](Runtime& rt, const Row& r) { return clientText(rt, r.partner).substr(0, 30); });
  const std::string d = dayText(run.at);
  if (run.lei) {
    amount({"Total", "factura"}, [](const Row& r) { return r.total; });
    if (run.overdue) {
      amount({"Restante", "(neincasate)"}, [](const Row& r) { return r.unpaid; });
    } else if (!run.at) {
      amount({"Valoare", "neincasata"}, [](const Row& r) { return r.unpaid; });
      const int64_t day = run.work;
      // The whole unpaid amount counts as due once the due date has passed, and nothing before
      // that, so this column is a part of the one before it.
      amount({"Din care scad", "la " + dayText(day)},
             [day](const Row& r) { return r.due && r.due < day ? r.unpaid : 0.0; });
      late({"Zile", "intarziere"}, day);
    } else {
      const int64_t day = run.at;
      amount({"Val.neincasata", "la " + d}, [](const Row& r) { return r.unpaid; });
      // A one-character column without a heading carries the "!" next to the amount it concerns.
      text({"", ""}, 1, [](Runtime&, const Row& r) { return r.mark; });
      amount({"Incasari dupa", d}, [](const Row& r) { return r.later; });
      amount({"Val.neincasata", "dupa incasari"}, [](const Row& r) { return r.unpaidAfter; });
      amount({"Din care scad", "la " + d}, [day](const Row& r) { return r.due && r.due < day ? r.unpaid : 0.0; });
      late({"Zile intarz.", "la " + d}, day);
    }
  } else {
    // Currency amounts are not totalled, because the rows may be in different currencies; only the
    // lei columns of rateCols are.
    amount({"Total", "(valuta)"}, [](const Row& r) { return r.totalCur; }, false);
    amount({"Neincasat", "(valuta)"}, [](const Row& r) { return r.unpaidCur; }, false);
    text({"Mon", ""}, 3, [](Runtime&, const Row& r) { return r.currency; });
  }
  if (run.overdue) {
    size_t i = 0;
    for (const Value& b : frame::itemsOf(run.intervals)) {
      const size_t n = i++;
      // One column for each interval, in the order in which ageingBuckets filled them. Only the
      // first carries the common heading. The size check covers the blank row, which has no
      // buckets.
      amount({n == 0 ? (run.lei ? "din care" : "zile intarziere") : "", receipts::intervalHeading(b)},
             [n](const Row& r) { return n < r.buckets.size() ? r.buckets[n] : 0.0; });
    }
  }
  if (!run.lei) rateCols([](const Row& r) { return r.unpaid; });

  const std::string cur = run.lei ? "lei" : "valuta";
  // Counted only now that all columns are in place, since the groups need the final number of
  // columns.
  const size_t n = cols.arrayPtr()->items.size();
  Value groups = frame::arrayOf({receipts::grandTotal(rt, summed, n)});
  if (g) {
    auto counts = std::make_shared<std::map<std::string, int>>();
    // The invoices are counted per client before printing, so that the client group can look up
    // its number of rows by key.
    for (const Row& r : *rows) ++(*counts)[r.partner];
    groups.arrayPtr()->items.push_back(receipts::keyGroup(
        rt, [at](Runtime&) { return at().partner; },
        [at](Runtime& rt) { return "Client: " + at().partner + "-" + clientText(rt, at().partner); }, "Total client:",
        [counts](const std::string& k) {
          auto i = counts->find(k);
          return i == counts->end() ? 0 : i->second;
        },
        summed, n));
  }
  std::string heading = "Facturi emise in " + cur + " si neincasate";
  if (run.overdue)
    heading += " la scadenta pina la " + d;
  else if (run.at)
    heading += " pina la " + d;
  Value titles = frame::arrayOf({str(""), str(heading)});
  if (run.overdue && run.quick)
    titles.arrayPtr()->items.push_back(str("(lista rapida pe baza sumelor neincasate din facturi)"));
  titles.arrayPtr()->items.push_back(Value());
  output::NewPrintArgs a{};
  a.name = str(run.overdue ? "FAC_SCAD" : "FACNEINC");
  a.title = str("Facturi in " + cur + " neincasate" + (run.overdue ? " la scadenta" : ""));
  a.titles = titles;
  a.columns = cols;
  a.groups = groups;
  a.pageLen = Value::integer(0);
  a.leftOdd = Value::integer(run.lei ? 10 : 7);
  a.leftEven = Value::integer(run.lei ? 10 : 7);
  receipts::walkRows(rt, a, cursor);
  receipts::listRows(rt, a, w.valid() ? w.value() : Value());
  return true;
}

}  // namespace

// Unlike the unpaid lists, this one keeps no rows in memory: each column block reads the current
// record of fac when it is evaluated, so the columns follow the record that the window's walk
// stands on.
bool facPrint(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  if (!printAllowed(rt)) return true;
  frame::Window w = receipts::tableWindow(rt, "fac");
  auto t = [](Runtime& rt) { return Fields{*frame::tableOf(rt, "fac")}; };
  auto field = [t](const char* name, const std::string& before = "") {
    // The name is copied into a string that the block owns, so it does not depend on the caller's
    // pointer.
    const std::string n = name;
    return [t, n, before](Runtime& rt) { return str(before + t(rt).str(n.c_str())); };
  };
  auto amount = [t](std::function<double(Runtime&, const Fields&)> fn) {
    return [t, fn](Runtime& rt) { return Value::number(fn(rt, t(rt)), 0, 2); };
  };
  Value client = output::newColumn(
      str(" " + frame::padded("Client", 40)), frame::nativeBlock(rt, [t](Runtime& rt) {
        const Fields f = t(rt);
        return str(" " + clientText(rt, f.trimmed("TIPBENEF") + "-" + f.trimmed("CODBENEF")));
      }),
      str(" " + std::string(40, 'X')), str(" "));
  Value cols = frame::arrayOf(
      {listColumn(rt, {"Jurn."}, 6, field("NRJUR", " ")), listColumn(rt, {" Tip "}, 5, field("TIP")),
       listColumn(rt, {"Nr.fac"}, 6, field("NRFAC")), listColumn(rt, {"  Regim spec   "}, 15, field("NRRS")),
       listColumn(rt, {"  Data  "}, 10, [t](Runtime& rt) { return str(dayText(t(rt).date("DATAFAC"))); }), client,
       listColumn(rt, {"\xb3"}, 1, [](Runtime&) { return str("\xb3"); }),
       listColumn(rt, {"Total factura"}, 13,
                  amount([](Runtime&, const Fields& f) { return round2(f.num("VALINC") + f.num("VALREV")); }), kAmount),
       listColumn(rt, {"  De incasat "}, 13, amount([](Runtime&, const Fields& f) {
                    // The revaluation is added before the remainder is worked out, so the amount
                    // to collect matches the total printed beside it. For documents that are not
                    // owed facRest gives the settled amount with a minus sign.
                    return facRest(f.t, round2(f.num("VALINC") + f.num("VALREV")), f.num("VALPLA"));
                  }), kAmount),
       listColumn(rt, {"   Tot. TVA  "}, 13, amount([](Runtime&, const Fields& f) { return f.num("VALICM"); }), kAmount),
       listColumn(rt, {" Total accize"}, 13, amount([](Runtime&, const Fields& f) { return f.num("VALACC"); }), kAmount),
       listColumn(rt, {"St"}, 3, field("STARE"))});
  // The totals refer to columns by position, counted from 1: 8 to 11 are the four amounts and 12
  // is the number of columns. Adding or moving a column means changing these numbers too.
  receipts::windowList(rt, "FAC", "Lista facturilor", cols,
                       frame::arrayOf({receipts::grandTotal(rt, {8, 9, 10, 11}, 12)}), w);
  return true;
}

bool facPrNeinc(Runtime& rt, bool lei) {
  return receipts::unpaidListing(rt, "F", "FACTURI EMISE IN ", " SI NEINCASATE", {lei, false, false, 0}, unpaidList);
}

// Differs from facPrNeinc only in the second option, which makes unpaidList keep the overdue
// invoices and split them by intervals.
bool facPrScad(Runtime& rt, bool lei) {
  return receipts::unpaidListing(rt, "F", "FACTURI EMISE IN ", " SI NEINCASATE", {lei, true, false, 0}, unpaidList);
}

bool facRepo(Runtime& rt) {
  output::xRepo(rt, "fac", "FACU", "Iesiri (utilizator)");
  return true;
}

// Arguments may be left out in the calls: the unpaid lists then work in lei, and the sales journal
// is printed for kind "1".
void registerFacLists(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("FAC_PRINT", [](Runtime& rt, xb::Args&) { return Value::logical(facPrint(rt)); });
  reg("FAC_PRNEINC", [](Runtime& rt, xb::Args& a) { return Value::logical(facPrNeinc(rt, a.logical(0, true))); });
  reg("FAC_PRSCAD", [](Runtime& rt, xb::Args& a) { return Value::logical(facPrScad(rt, a.logical(0, true))); });
  reg("FAC_PRJUR", [](Runtime& rt, xb::Args& a) { return Value::logical(facPrJur(rt, a.str(0, "1"))); });
  reg("FAC_REPO", [](Runtime& rt, xb::Args&) { return Value::logical(facRepo(rt)); });
  // The installation's import and export of documents have nothing to add here.
  reg("FAC_IES", [](Runtime&, xb::Args&) { return Value::logical(true); });
}

}  // namespace invoices
