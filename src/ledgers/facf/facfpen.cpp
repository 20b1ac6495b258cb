// The late-payment penalties listing over an extraction grouped down to
// documents: every row but the closing ones, the running balance of each
// grouping level, and for each row the days its balance stayed overdue up
// to the next row of its document, or to the calculation date.
#include <algorithm>
#include <memory>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "ledgers/facf/facf.h"
#include "ledgers/facf/facflst.h"
#include "frame/forms.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "partners/cf.h"
#include "frame/fields.h"
#include "services/dates.h"
#include "shell/company.h"
#include "shell/formkit.h"
#include "shell/params.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

using frame::num;
using frame::str;
using frame::Fields;

// Amounts are rounded after every addition, so that a settled balance is exactly zero when
// penaltyDays tests it and does not carry a binary remainder.
double r2(double v) { return xb::roundHalfAway(v, 2); }

// What the listing under way keeps from row to row.
struct PenaltyState {
  Side side = Side::Clients;
  // Percent per day: 0.15 means 0.15% of the balance for each day.
  double rate = 0;
  int64_t from = 0, calcDate = 0;
  bool byDocDate = false;
  std::string grouping;
  std::string letters;  // the grouping's levels, blanks left out
  // Level 1 of the grouping is at index 0; the document level is the last one in use, at
  // levels(grouping) - 1.
  double balance[5] = {0, 0, 0, 0, 0};  // X_RAMAS: the running balance of each level
  // Kept because a group's footer is built when the table already stands on a row of the next
  // group.
  std::string keyText[5];               // each level's key on the last row listed
  double total = 0;                     // the whole listing's balance
  // Set by an opening or invoice row (B3+, C1+) and kept for the rows that follow it, so payments
  // are measured against the due date of their document.
  int64_t due = 0;
  long days = 0;
  std::string groupOpen;  // the document group of the last opening row
  // Once set it stays set until the next listing resets the state; the final total line then shows
  // an error text in place of its label.
  bool structureError = false;
};

// The state lives in the Runtime because the print engine calls the column, header and footer
// blocks separately, and they have to share the same figures.
PenaltyState& penState(Runtime& rt) { return rt.state<PenaltyState>(); }

dbf::Table* sheets(Runtime& rt, Side side) { return frame::tableOf(rt, sheetAlias(side)); }

// Identifies one document by the raw field texts, the partner's name left out. It depends only on
// the row, not on the chosen grouping, so it serves to find where a document's rows end.
std::string documentGroup(Fields& f) {
  return f.str("CONT") + f.str("MONEDA") + f.str("NRCMD") + f.str("TIPPART") + f.str("PARTENER") + f.str("NR") +
         f.str("TIPFACT");
}

// "A D F" gives "ADF". The cut to five matches the size of the balance and keyText arrays, which
// are indexed by position in this string.
std::string levelLetters(const std::string& grouping) {
  std::string out;
  for (char c : grouping)
    if (c != ' ') out += c;
  return out.substr(0, 5);
}
int levels(const std::string& grouping) { return int(levelLetters(grouping).size()); }

// The row's date as the days count it.
int64_t rowDate(const PenaltyState& s, Fields& f) { return s.byDocDate ? f.date("DATADOC") : f.date("DATA"); }

// The text of a level's key on the current row.
std::string levelKey(Fields& f, char letter) {
  // This text is for display in headers and footers; the engine breaks groups on keyUpTo instead.
  // For letter D, type "C", partner "12" and name "Alfa" give "C-12 Alfa". An unknown letter gives
  // an empty text.
  switch (letter) {
    case 'A': return xb::trimmed(f.str("CONT"));
    case 'B': return xb::trimmed(f.str("MONEDA"));
    case 'C': return xb::trimmed(f.str("NRCMD"));
    case 'D': return xb::trimmed(f.str("TIPPART")) + "-" + xb::trimmed(f.str("PARTENER")) + " " + xb::trimmed(f.str("DENUMIRE"));
    case 'E': return xb::trimmed(f.str("DENUMIRE"));
    case 'F': return xb::trimmed(f.str("NR")) + "-" + xb::trimmed(f.str("TIPFACT"));
    default: return "";
  }
}

const char* levelWord(char letter) {
  // D and E both group by partner and share the default word.
  switch (letter) {
    case 'A': return "Cont";
    case 'B': return "Moneda";
    case 'C': return "Numar comanda";
    default: return "Partener";
  }
}

// The key of the grouping's first levels, as the sheet rows are grouped by it.
std::string keyUpTo(Fields& f, const std::string& grouping, int level) {
  KeyFields k{f.str("CONT"),    f.str("MONEDA"),   f.str("NRCMD"), f.str("TIPPART"),
              f.str("PARTENER"), f.str("DENUMIRE"), f.str("NR"),    f.str("TIPFACT")};
  // The key covers the outer levels too, so a change of account also ends the partner and document
  // groups within it. With grouping "ADF", level 2 takes "AD", padded back to the five positions
  // of a grouping.
  return groupKey(frame::padded(levelLetters(grouping).substr(0, size_t(level)), 5), k);
}

}  // namespace

Side penaltySide(Runtime& rt) { return penState(rt).side; }

// Counts the days from this row to the next one of its document, without those up to the due date.
// With days as plain numbers, a payment on 10, due 15, next row on 20 and calculation on 31 give
// 20 - 15 = 5. If the next row were on 12, the result would be 15 - 15 = 0.
long penaltyDays(const PenaltyRow& r, int64_t from, int64_t calcDate) {
  // Only a zero balance stops the count; a negative one still gets its days.
  if (r2(r.balance) == 0) return 0;
  // A row dated after the calculation date is drawn back to it, and so is the next row's date
  // below, so nothing is counted beyond that date.
  const int64_t d1 = std::min(r.date, calcDate);
  // A nextDate of 0 means the document has no further row, and the balance runs to the calculation
  // date.
  const int64_t d2 = std::min(r.nextDate ? r.nextDate : calcDate, calcDate);
  const bool opening = r.kind == "B3+" || r.kind == "C1+";
  // An opening balance is overdue from the first day of the period on, hence from - 1 as the day
  // before the count. With the period starting on 1, an earlier due date and the next row on 10,
  // this gives 10 - 0 = 10 days.
  const int64_t since = opening ? std::max(from - 1, r.due) : std::max(d1, r.due);
  // The outer limit of zero covers a next row dated before this one, which can happen when rows
  // are not in order of the date used.
  return long(std::max<int64_t>(0, std::max(d2, r.due) - since));
}

// Adds the current row to the running figures and works out its days. It changes the shared state,
// so it must run exactly once for each listed row: a second call would add the row's amounts
// twice. At the end of the table it returns 0 and changes nothing.
long sheetZile(Runtime& rt, Side side) {
  PenaltyState& s = penState(rt);
  dbf::Table* t = sheets(rt, side);
  if (!t || t->eof()) return 0;
  Fields f{*t};
  const std::string kind = f.str("TIPINR");
  // At least 1, so that the document balance at n - 1 is a valid index even with an empty
  // grouping.
  const int n = std::max(1, levels(s.grouping));
  if (kind == "B3+") {
    // The document level has no header: its balance starts with its opening row.
    s.balance[n - 1] = 0;
    // Later rows are compared with this key: a document must begin with its B3+ row.
    s.groupOpen = documentGroup(f);
  } else if (documentGroup(f) != s.groupOpen) {
    // A row whose document had no opening row just before it marks the sheet as broken; the
    // listing goes on and reports it in the total.
    s.structureError = true;
  }
  // Invoiced minus paid: an invoice of 100.00 followed by a payment of 40.00 leaves 60.00 in the
  // balance.
  const double move = r2(f.num("VALFAC") - f.num("VALPLA"));
  const std::string letters = levelLetters(s.grouping);
  s.total = r2(s.total + move);
  // Every level takes the same movement; they differ only in when they are zeroed, the document
  // level here and the outer ones in bldPenGrBeg.
  for (int i = 0; i < n && i < 5; ++i) {
    s.balance[i] = r2(s.balance[i] + move);
    s.keyText[i] = levelKey(f, letters[size_t(i)]);
  }
  if (kind == "B3+" || kind == "C1+") s.due = f.date("DATASCAD");
  PenaltyRow r;
  r.kind = kind;
  r.date = rowDate(s, f);
  r.due = s.due;
  // The balance after this row's own movement, as this is what stays unpaid until the next row.
  r.balance = s.balance[n - 1];
  {
    // The next row of the same document, read without the window's filter.
    const uint32_t rec = t->recno();
    // The Fields object reads whatever row the table stands on, so everything needed from the
    // current row is already in r before this step.
    t->skip(1);
    while (!t->eof() && t->deleted()) t->skip(1);
    // An opening or closing row, or another document's row, leaves nextDate at 0, which
    // penaltyDays takes as "no further row".
    if (!t->eof() && f.str("TIPINR") != "B3+" && f.str("TIPINR") != "D2 " && documentGroup(f) == s.groupOpen)
      r.nextDate = rowDate(s, f);
    // The table must be back on the listed row: the remaining columns read it, and the engine's
    // next step starts from it.
    t->goTo(rec);
  }
  s.days = penaltyDays(r, s.from, s.calcDate);
  return s.days;
}

// Asks for the daily rate and sets the calculation date to the end of the sheets' period. A rate
// of 0 on entry means it is first looked up; any other value is offered as it is. Returns false on
// an empty table or when the form is left without acceptance, and the caller must then stop.
bool sheetParPen(Runtime& rt, Side side, double* rate, int64_t* date) {
  dbf::Table* t = sheets(rt, side);
  if (!t || t->eof()) return false;
  Fields f{*t};
  const SheetCriteria c = SheetCriteria::of(f.str("FILTRU"), f.str("GRUPARE"));
  if (*rate == 0) {
    std::string error;
    const Value v = partners::coFct(rt, str(side == Side::Clients ? "P-PENALIZ-C" : "P-PENALIZ-F"), Value(), Value(), &error);
    // Without a numeric coefficient the rate stays 0 and the user types it in the form.
    if (v.isNumber()) *rate = v.asNumber();
  }
  *date = c.to;
  // The form edits these private variables, which last only as long as this frame; the accepted
  // rate is therefore read back before returning.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_PROCPEN", Value::number(*rate, 5, 2));
  rt.declarePrivate("X_DATAPEN", Value::date(*date));
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  it.push_back(shell::sayItem(0, 3, str("Procent penalitate/zi:        %")));
  it.push_back(shell::formField(rt, 0, 26, "X_PROCPEN", "99.99")->self());
  it.push_back(shell::sayItem(2, 3, str("Data calcularii:")));
  // The date is the period's end, shown only; it would have to lie in the period.
  con::GetPtr day = shell::formField(rt, 2, 26, "X_DATAPEN", "@D");
  // Together with the preBlock that answers false, this keeps the date out of editing, so only the
  // rate is read back after the form.
  day->setCargoAt(con::cargoItem::Status, num(3));
  day->preBlock = frame::nativeBlock(rt, [](Runtime&) { return Value::logical(false); });
  // The period limits are captured by value, as the block is called later from within the form.
  day->postBlock = frame::nativeBlock(rt, [from = c.from, to = c.to](Runtime& rt) {
    const Value v = rt.getVarOr("X_DATAPEN");
    if (v.isDate() && v.asDate() >= from && v.asDate() <= to) return Value::logical(true);
    return Value::logical(frame::refuseField(rt, "Interval admis: " + services::formatDate(from, "zz/ll/aaaa") + " - " +
                                                     services::formatDate(to, "zz/ll/aaaa") + " !"));
  });
  it.push_back(day->self());
  if (!shell::runForm(rt, 8, 18, 15, 61, "PARAMETRII CALCUL PENALITATI", items)) return false;
  const Value v = rt.getVarOr("X_PROCPEN");
  *rate = v.isNumber() ? v.asNumber() : 0;
  return true;
}

// Builds a group's header and, for a group that really starts, zeroes its balance. This has to
// happen before sheetZile adds the group's first row. An example of the text is " Cont: 4111".
std::string bldPenGrBeg(Runtime& rt, Side side, int level, bool continued) {
  PenaltyState& s = penState(rt);
  dbf::Table* t = sheets(rt, side);
  if (!t || t->eof() || level < 1 || level > levels(s.grouping)) return "";
  // A header repeated as a continuation must keep the balance, or the footer would miss the rows
  // already listed.
  if (!continued) s.balance[level - 1] = 0;
  Fields f{*t};
  const char letter = levelLetters(s.grouping)[size_t(level - 1)];
  return std::string(" ") + levelWord(letter) + ": " + levelKey(f, letter) + (continued ? " (continuare)" : "");
}

std::string bldPenGrEnd(Runtime& rt, Side side, int level) {
  PenaltyState& s = penState(rt);
  dbf::Table* t = sheets(rt, side);
  // Unlike the header, the footer does not ask for a current row: the last groups close when the
  // table is at its end.
  if (!t || level < 1 || level > levels(s.grouping)) return "";
  const char letter = levelLetters(s.grouping)[size_t(level - 1)];
  // The footer comes once the next group's row is current: the key is that of the rows listed.
  const std::string key = s.keyText[level - 1];
  // The document level has no header of its own and gets the bare word, followed by the number and
  // type from keyText.
  const char* total = letter == 'A'   ? " Total cont"
                      : letter == 'B' ? " Total moneda"
                      : letter == 'C' ? " Total numar comanda"
                      : letter == 'F' ? " Total"
                                      : " Total partener";
  return total + std::string(": ") + key + "  " + xb::trimmed(xb::formatNumber(s.balance[level - 1], 15, 2));
}

// Prepares the state, asks for the rate, then describes columns and groups as blocks which the
// engine runs inside runListing. The scope, the private variables and the state must all stay in
// place until that call returns.
void sheetPenal(Runtime& rt, Side side) {
  dbf::Table* t = sheets(rt, side);
  if (!t) return;
  // Access "P", and the window's filters that would split a group put aside until the end.
  ListingScope scope(rt, side, false);
  if (!scope.ok()) return;
  PenaltyState& s = penState(rt);
  // Clears what the previous listing left: balances, total, structure error and the rate, whose 0
  // makes sheetParPen look up the configured one.
  s = PenaltyState();
  s.side = side;
  {
    Fields f{*t};
    // The position is put back on both paths, since the criteria are read from the first row.
    uint32_t rec = t->recno();
    t->goTop();
    if (t->eof()) {
      t->goTo(rec);
      return;
    }
    const SheetCriteria c = SheetCriteria::of(f.str("FILTRU"), f.str("GRUPARE"));
    t->goTo(rec);
    s.grouping = c.grouping;
    s.from = c.from;
    // Only client sheets can count by document date; supplier sheets use the row date whatever
    // their mode.
    s.byDocDate = side == Side::Clients && c.mode == 'D';
    // The document must be the innermost level, because the balance at the last index is taken as
    // the document's. "A D F" passes; "F A" and an empty grouping are refused.
    const size_t last = c.grouping.find_last_not_of(' ');
    if (last == std::string::npos || c.grouping[last] != 'F') {
      frame::showError(rt, "Ultimul criteriu de grupare trebuie sa fie: pe facturi !");
      return;
    }
  }
  t->goTop();
  if (!sheetParPen(rt, side, &s.rate, &s.calcDate)) return;
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_RAMAS", Value::newArray(5));
  rt.declarePrivate("X_ORDDDOC", str(s.byDocDate ? "D" : " "));
  // The walkers below use DBGOTOP, DBSKIP and EOF as evaluated text, which act on the selected
  // work area, so the side's table must be the selected one.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, sheetAlias(side)));
  if (t->indexCount() >= 1) t->setOrder(1);
  const bool clients = side == Side::Clients;
  // Looks the table up afresh at each call, so the column blocks hold only the side and no
  // pointer.
  auto row = [side](Runtime& rt) -> Fields { return Fields{*sheets(rt, side)}; };
  const std::string amount = "99999999999.99";
  // Within an A4 width the document date goes, outside the document-date mode.
  const bool a4 = shell::xparamGdaNu(rt, clients ? "FISE_CLIENTI" : "FISE_FURNIZORI", "LATIME_A4", str("DA"));
  const bool docDate = !a4 || s.byDocDate;
  // A missing date becomes ten blanks, the width of a printed date, which keeps the columns
  // aligned.
  auto dmy = [](int64_t d) { return d ? services::formatDate(d, "zz/ll/aaaa") : std::string(10, ' '); };
  Value cols = Value::newArray();
  auto& c = cols.arrayPtr()->items;
  // The first column works out the row's days and prints a blank.
  c.push_back(printColumn(
      rt, sheetHeading({}),
      [side](Runtime& rt) {
        // This column must stay first: the balance, penalty and day columns print the state this
        // call leaves.
        sheetZile(rt, side);
        return str("");
      },
      "", 0));
  c.push_back(textColumn(rt, {"Tip", "doc."}, 5, [row](Runtime& rt) { return row(rt).str("TIPDOC"); }));
  c.push_back(textColumn(rt, {"Numar", clients ? "factura" : "receptie", "-tip"}, 8, [row](Runtime& rt) {
    Fields f = row(rt);
    return f.str("NR") + "-" + f.str("TIPFACT");
  }));
  c.push_back(textColumn(rt, {"Jurnal", "Jurn. Data"}, 16, [row, dmy](Runtime& rt) {
    Fields f = row(rt);
    const std::string k = f.str("TIPINR");
    return frame::padded(k == "B3+" || k == "C1+" ? f.str("JUR") : f.str("JURIP"), 5) + " " + dmy(f.date("DATA"));
  }));
  if (docDate)
    c.push_back(textColumn(rt, {"Document", "Numar           Data"}, 26, [row, dmy](Runtime& rt) {
      Fields f = row(rt);
      return frame::padded(f.str("NRDOC").substr(0, 15), 15) + " " + dmy(f.date("DATADOC"));
    }));
  else
    c.push_back(textColumn(rt, {"Document", "Numar"}, 15, [row](Runtime& rt) { return row(rt).str("NRDOC").substr(0, 15); }));
  c.push_back(textColumn(rt, {"Data scad."}, 10, [row, dmy](Runtime& rt) { return dmy(row(rt).date("DATASCAD")); }));
  c.push_back(amountColumn(rt, {"Valoare", "facturi"}, amount,
                           [row](Runtime& rt) { return Value::number(row(rt).num("VALFAC"), 0, 2); }));
  c.push_back(amountColumn(rt, {"Valoare", clients ? "incasari" : "plati"}, amount,
                           [row](Runtime& rt) { return Value::number(row(rt).num("VALPLA"), 0, 2); }));
  c.push_back(amountColumn(rt, {"Sold"}, amount, [](Runtime& rt) {
    PenaltyState& s = penState(rt);
    return Value::number(s.balance[std::max(1, levels(s.grouping)) - 1], 0, 2);
  }));
  // The daily penalty is rounded on its own: 1234.56 at 0.15% is 1.85184, printed as 1.85.
  c.push_back(amountColumn(rt, {"Penalitati/zi"}, "9999999999.99", [](Runtime& rt) {
    PenaltyState& s = penState(rt);
    return Value::number(r2(s.balance[std::max(1, levels(s.grouping)) - 1] * s.rate / 100), 0, 2);
  }));
  c.push_back(amountColumn(rt, {"Zile"}, "99999",
                           [](Runtime& rt) { return Value::number(double(penState(rt).days), 0, 0); }));
  c.push_back(amountColumn(rt, {"Penalitati"}, amount, [](Runtime& rt) {
    PenaltyState& s = penState(rt);
    // The rounded daily amount is multiplied, so the line agrees with the two columns before it:
    // 10 days at 1.85 give 18.50, where the unrounded amount would give 18.52. Keep this formula
    // in step with the daily column.
    const double daily = r2(s.balance[std::max(1, levels(s.grouping)) - 1] * s.rate / 100);
    return Value::number(r2(double(s.days) * daily), 0, 2);
  }));
  sfCapTabel(cols);
  // Taken after the last column is added, as zeroTotals receives it for every group.
  const size_t columns = c.size();
  Value groups = Value::newArray();
  auto& g = groups.arrayPtr()->items;
  // The outermost group has the constant key 1, so it spans the whole list. Its text is built when
  // the block runs, by which time the total and the error mark are known.
  g.push_back(output::newGroup(Value(), frame::nativeBlock(rt, [](Runtime& rt) {
                                 PenaltyState& s = penState(rt);
                                 return str((s.structureError ? std::string("Eroare de structura fisier fise !")
                                                              : std::string(" TOTAL:")) +
                                            "  " + xb::trimmed(xb::formatNumber(s.total, 15, 2)));
                               }),
                               frame::block(rt, "{|| 1}"), Value(), zeroTotals(columns, {columns}, 2)));
  const int n = levels(s.grouping);
  // Groups are added from the outermost level inwards, with the same 1-based level that the
  // header, footer and key functions expect.
  for (int level = 1; level <= n; ++level) {
    const bool document = level == n;
    const Value empty = text(rt, [](Runtime&) { return std::string(); });
    Value title = document ? Value()
                           : frame::arrayOf({frame::nativeBlock(rt, [side, level](Runtime& rt, xb::Args& a) {
                                               // An argument that is not a logical counts as a real
                                               // start; only an explicit false asks for the
                                               // continuation header, which leaves the balance
                                               // alone.
                                               const bool starts = !a[0].isLogical() || a[0].asBool();
                                               return str(bldPenGrBeg(rt, side, level, !starts));
                                             }),
                                             empty});
    Value total = frame::arrayOf(
        {frame::nativeBlock(rt, [side, level](Runtime& rt) { return str(bldPenGrEnd(rt, side, level)); }), empty});
    const std::string grouping = s.grouping;
    Value key = frame::nativeBlock(rt, [side, grouping, level](Runtime& rt) {
      Fields f{*sheets(rt, side)};
      return str(keyUpTo(f, grouping, level));
    });
    g.push_back(output::newGroup(title, total, key, Value(), zeroTotals(columns, {columns}, 2)));
  }
  // Closing rows are never lines of the listing.
  auto skipClosing = [side](Runtime& rt) {
    // Several closing rows in a row are passed in one go, and the end of the table stops the loop.
    dbf::Table* t = sheets(rt, side);
    while (t && !rt.evalText("EOF()").asBool() && Fields{*t}.str("TIPINR") == "D2 ") rt.evalText("DBSKIP(1)");
  };
  output::NewPrintArgs a{};
  a.name = str(clients ? "PENCLI" : "PENFUR");
  a.title = str(clients ? "Penalitati clienti" : "Penalitati furnizori");
  char rate[16];
  std::snprintf(rate, sizeof rate, "%5.2f", s.rate);
  a.titles = frame::arrayOf(
      {str(" "),
       str(clients ? "Penalitati calculate privind neplata facturilor-clienti"
                   : "Penalitati calculate privind neplata facturilor-furnizori"),
       str(" "), str("Procent penalitate/zi:" + std::string(rate) + "%" + "    Data calcularii: " +
                     services::formatDate(s.calcDate, "zz/ll/aaaa")),
       str(shell::semnatura(rt, "I", output::xMaxWidth(rt), 1))});
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  // Without the document date, which happens only on A4, the margin is 9; A4 with the date takes 8
  // and the wider layout 10.
  const int margin = !docDate ? 9 : a4 ? 8 : 10;
  a.leftOdd = num(margin);
  a.leftEven = num(margin);
  // The first row needs the same test as the later ones, since the filtered table may begin with a
  // closing row.
  a.before = frame::nativeBlock(rt, [skipClosing](Runtime& rt) {
    rt.evalText("DBGOTOP()");
    skipClosing(rt);
    return Value();
  });
  a.perLine = frame::nativeBlock(rt, [skipClosing](Runtime& rt) {
    rt.evalText("DBSKIP(1)");
    skipClosing(rt);
    return Value();
  });
  runListing(rt, a);
}

}  // namespace ledgers
