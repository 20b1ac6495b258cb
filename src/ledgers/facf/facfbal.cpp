// The partner sheets' balances: one line per group with its opening,
// movements and closing (and the VAT not yet due), the upper levels of the
// grouping as headed and totalled groups; and the balance of overdue amounts
// by age, one line per group of the level above the documents.
#include <cmath>

#include "frame/frame.h"
#include "frame/native.h"
#include "frame/window.h"
#include "frame/records.h"
#include "ledgers/facf/facflst.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/report.h"
#include "services/dates.h"
#include "services/text.h"
#include "shell/docs/docs.h"
#include "xbase/convert.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace ledgers {

using frame::num;
using frame::str;

namespace {

Value block(Runtime& rt, std::function<Value(Runtime&)> f) { return frame::nativeBlock(rt, std::move(f)); }
double r2(double v) { return xb::roundHalfAway(v, 2); }
// A missing date gives ten blanks, the width of a printed date, so that what follows it stays
// aligned.
std::string dmy(int64_t d) { return d ? services::formatDate(d, "zz/ll/aaaa") : std::string(10, ' '); }

// The value a grouping letter shows in group headings.
std::string levelValue(char letter, const SheetLine& r) {
  switch (letter) {
    case 'A': return xb::trimmed(r.account);
    case 'B': return xb::trimmed(r.currency);
    case 'C': return xb::trimmed(r.order);
    // D and E group by the same partner; E only adds the name to the heading.
    case 'D': return xb::trimmed(r.tippart) + "-" + xb::trimmed(r.partner);
    case 'E': return xb::trimmed(r.tippart) + "-" + xb::trimmed(r.partner) + " " + xb::trimmed(r.name);
    case 'F': return xb::trimmed(r.nr) + "-" + xb::trimmed(r.tipfact);
    default: return "";
  }
}

// The columns that name a line of the level's letter.
void levelColumns(Runtime& rt, Side side, char letter, xb::Values& c, std::shared_ptr<GroupBalance> b) {
  // The row is read when the column prints, not when it is built, so the columns follow the table
  // as the listing moves.
  auto row = [side](Runtime& rt) -> const SheetLine& { return sheetLine(rt, side); };
  const bool clients = side == Side::Clients;
  switch (letter) {
    case 'D':
    case 'E':
      c.push_back(textColumn(rt, {"Cod"}, 9, [row](Runtime& rt) {
        const SheetLine& r = row(rt);
        return r.tippart + "-" + r.partner;
      }));
      c.push_back(textColumn(rt, {"Partener", "Denumire"}, 30, [row](Runtime& rt) { return row(rt).name; }));
      break;
    case 'F':
      c.push_back(textColumn(rt, {"Numar", clients ? "factura" : "receptie", "-tip"}, 8, [row](Runtime& rt) {
        const SheetLine& r = row(rt);
        return r.nr + "-" + r.tipfact;
      }));
      // The journal comes from the table's current row, but the date comes from the gathered
      // balance, because it was found on an earlier row of the group.
      c.push_back(textColumn(rt, {"Jurnal", "Jurn. Data"}, 16,
                             [row, b](Runtime& rt) { return row(rt).jur + " " + dmy(b->invoiceDate); }));
      break;
    case 'B': c.push_back(textColumn(rt, {"Mone-", "da"}, 5, [row](Runtime& rt) { return row(rt).currency; })); break;
    case 'C': c.push_back(textColumn(rt, {"Numar", "comanda"}, 12, [row](Runtime& rt) { return row(rt).order; })); break;
    case 'A': c.push_back(textColumn(rt, {"Cont"}, 11, [row](Runtime& rt) { return row(rt).account; })); break;
    default: break;
  }
}

const char* const kMoney = "999999999.99";

// The balances' groups: the whole list, then BLD_GROUP's levels.
Value balanceGroups(Runtime& rt, size_t levels, size_t columns, const std::vector<size_t>& summed) {
  Value groups = Value::newArray();
  // The outermost group has a constant key, so it does not break before the end and its footer
  // carries the total of the whole list.
  groups.arrayPtr()->items.push_back(output::newGroup(Value(), block(rt, [](Runtime& rt) { return str(totalLabel(rt)); }),
                                                      frame::block(rt, "{|| 1}"), Value(),
                                                      zeroTotals(columns, summed, 2)));
  bldGroup(rt, groups, levels, columns, summed);
  return groups;
}

}  // namespace

// Reads one group, from its opening row through its movements to its closing row, and leaves the
// table on the closing row. The caller must step off that row before the next call. False means
// that the rows did not form a complete group that adds up.
bool balSkp(Runtime& rt, GroupBalance* out) {
  SheetListing* l = currentListing(rt);
  if (!l) return false;
  GroupBalance b;
  // The end of the table is not an error: the caller gets an empty balance and true.
  if (sheetsEof(rt)) {
    if (out) *out = b;
    return true;
  }
  SheetLine r = sheetLine(rt, l->side);
  // A group can only be read from its opening row; starting anywhere else would lose the opening
  // balance and part of the movements.
  if (!r.opening()) {
    skipErr(rt);
    return false;
  }
  const std::string key = l->key(r);
  // Opening and closing rows carry two gross sides, so the balance is their difference: 150
  // invoiced and 50 paid open at 100.
  b.openLei = r2(r.valfac - r.valpla);
  b.openCur = r2(r.dolfac - r.dolpla);
  b.fav = r.fav;
  b.nef = r.nef;
  b.openVat = r2(r.valtva - r.vatdue);
  b.journal = r.jur;
  b.number = r.nr;
  b.part = r.tipfact;
  b.dueDate = r.due;
  // Revaluations of the second method and provisions stay outside the sums, as in the closing row.
  auto leftOut = [l](const std::string& journal) {
    return (journal.compare(0, 3, "MIR") == 0 && l->method2) || journal.compare(0, 3, "MIO") == 0;
  };
  for (;;) {
    // The step comes before the reading, so the opening row is not counted again as a movement.
    sheetsSkip(rt);
    if (sheetsEof(rt)) {
      skipErr(rt);
      return false;
    }
    r = sheetLine(rt, l->side);
    // A new opening row or another key before the closing row means that the group was cut short.
    if (r.opening() || l->key(r) != key) {
      skipErr(rt);
      return false;
    }
    if (r.closing()) break;
    if (r.kind == "C1+") {
      // The first C1+ row with a date gives the invoice date, while the due date below is
      // overwritten by each later C1+ row that has one.
      if (!b.invoiceDate) b.invoiceDate = r.datadoc ? r.datadoc : r.date;
      if (r.due) b.dueDate = r.due;
    }
    // The test stands after the dates are taken, so a row kept out of the sums can still supply
    // them.
    if (leftOut(r.jurip)) continue;
    // Each sum is rounded as it grows, so that binary remainders do not pile up and upset the
    // exact comparison with the closing row.
    b.invLei = r2(b.invLei + r.valfac);
    b.paidLei = r2(b.paidLei + r.valpla);
    b.invCur = r2(b.invCur + r.dolfac);
    b.paidCur = r2(b.paidCur + r.dolpla);
    b.fav = r2(b.fav + r.fav);
    b.nef = r2(b.nef + r.nef);
    b.periodVat = r2(b.periodVat + r.valtva);
    b.periodVatDue = r2(b.periodVatDue + r.vatdue);
  }
  b.closeLei = r2(r.valfac - r.valpla);
  b.closeCur = r2(r.dolfac - r.dolpla);
  b.closeVat = r2(r.valtva - r.vatdue);
  // The closing row's due date is used only when neither the opening row nor a C1+ row gave one.
  if (r.due && !b.dueDate) b.dueDate = r.due;
  // The group must add up to its closing row.
  if (r2(b.openLei + b.invLei - b.paidLei) != b.closeLei ||
      xb::roundHalfAway(b.openCur + b.invCur - b.paidCur, 3) != xb::roundHalfAway(b.closeCur, 3)) {
    // An opening of 100 with 50 invoiced and 30 paid must close at 120. Lei are compared at two
    // decimals and currency at three; VAT and the differences are not checked.
    skipErr(rt);
    return false;
  }
  // Apart from the end of the table, the result is written only here, so a group that fails leaves
  // the caller's balance as it was.
  if (out) *out = b;
  return true;
}

// Appends one group for each of the first levels of the grouping, outermost first, to those
// already in the array. Without a current listing it adds nothing.
void bldGroup(Runtime& rt, Value& groups, size_t levels, size_t columns, const std::vector<size_t>& summed) {
  SheetListing* l = currentListing(rt);
  if (!l) return;
  const bool suppliers = l->side == Side::Suppliers;
  // Decides whether a blank line follows each group total; listings whose last level is the
  // partner go without it.
  const bool spaced = l->last != 'D' && l->last != 'E';
  for (size_t i = 0; i < levels && i < l->grouping.size(); ++i) {
    const char letter = l->grouping[i];
    std::string head, foot;
    switch (letter) {
      case 'A': head = " Cont: ", foot = " Total cont: "; break;
      case 'B': head = " Moneda: ", foot = " Total moneda: "; break;
      case 'C': head = " Numar Comanda: ", foot = " Total comanda: "; break;
      case 'D':
      case 'E': head = " Partener: ", foot = " Total partener: "; break;
      case 'F':
        head = suppliers ? " Receptie: " : " Factura: ";
        foot = suppliers ? " Total receptie: " : " Total factura: ";
        break;
      // Goes on to the next level, so a letter outside A to F gets no group.
      default: continue;
    }
    // Shared by the heading and the footer of the level. The heading stores the value when the
    // group starts, and the footer reuses it, as the table may by then stand on a row of the next
    // group.
    auto value = std::make_shared<std::string>();
    const Side side = l->side;
    Value title = frame::nativeBlock(rt, [value, head, letter, side](Runtime& rt, xb::Args& a) {
      // True marks the start of the group. Otherwise the heading is a repeat, which keeps the
      // stored value and adds the continuation mark.
      const bool first = a[0].isLogical() && a[0].asBool();
      if (first) *value = levelValue(letter, sheetLine(rt, side));
      return str(head + *value + (first ? "" : " (continuare)"));
    });
    Value footer = block(rt, [value, foot](Runtime&) { return str(foot + *value); });
    Value total = spaced ? frame::arrayOf({footer, block(rt, [](Runtime&) { return str(""); })}) : footer;
    // The block keeps a bare pointer, so the groups must not be evaluated after the listing has
    // ended.
    SheetListing* lp = l;
    // The key takes in the levels above as well, so that a change higher up also breaks this
    // group, even when its own value stays the same.
    groups.arrayPtr()->items.push_back(
        output::newGroup(title, total, block(rt, [lp, i](Runtime& rt) { return str(lp->levelKey(sheetLine(rt, lp->side), i + 1)); }),
                         Value(), zeroTotals(columns, summed, 2)));
  }
}

// ---------------------------------------------------------------- the balance

void sheetsBalanta(Runtime& rt, Side side, bool vat) {
  ListingScope scope(rt, side, vat);
  if (!scope.ok()) return;
  SheetListing& l = scope.listing();
  const bool clients = side == Side::Clients, v3 = l.view == 3, a4 = l.a4;
  // The balance of the line being printed. The stepping blocks refill this one object and the
  // column blocks read it, so it has to be shared, not copied.
  auto b = std::make_shared<GroupBalance>();
  Value cols = Value::newArray();
  auto& c = cols.arrayPtr()->items;
  std::vector<size_t> summed;
  // The naming columns go in first, because the totals refer to columns by position.
  levelColumns(rt, side, l.last, c, b);
  auto amountOf = [&](const std::vector<std::string>& h, std::function<double(const GroupBalance&)> f) {
    c.push_back(amountColumn(rt, h, kMoney, [b, f](Runtime&) { return amount2(f(*b)); }));
    // The size after the push is the column's number counted from 1: after one naming column, the
    // first amount is column 2.
    summed.push_back(c.size());
  };
  const char* paid = clients ? "incasari" : "plati";
  if (v3) {
    amountOf({"Sold inceput", "(Valuta)"}, [](const GroupBalance& g) { return g.openCur; });
    amountOf({"Valoare", "facturi", "(Valuta)"}, [](const GroupBalance& g) { return g.invCur; });
    amountOf({"Valoare", paid, "(Valuta)"}, [](const GroupBalance& g) { return g.paidCur; });
    amountOf({"Sold final", "(Valuta)"}, [](const GroupBalance& g) { return g.closeCur; });
    // The rate is pushed directly and not through amountOf, so it gets no total, as a sum of rates
    // would mean nothing. 497.50 lei over 100 in currency shows 4.975000, and a zero currency
    // balance shows 0.
    if (!a4)
      c.push_back(amountColumn(rt, {"Curs", "(Sold", "final)"}, "9999.999999", [b](Runtime&) {
                                 const double rate = b->closeCur == 0 ? 0 : b->closeLei / b->closeCur;
                                 return Value::number(xb::roundHalfAway(rate, 6), 0, 6);
                               }));
  }
  amountOf({"Sold inceput"}, [](const GroupBalance& g) { return g.openLei; });
  amountOf({"Valoare", "facturi"}, [](const GroupBalance& g) { return g.invLei; });
  amountOf({"Valoare", paid}, [](const GroupBalance& g) { return g.paidLei; });
  amountOf({"Sold final"}, [](const GroupBalance& g) { return g.closeLei; });
  if (vat) {
    amountOf({"Sold inceput", "TVA", "neexigibil"}, [](const GroupBalance& g) { return g.openVat; });
    amountOf({"Valoare", "TVA", "neexigibil"}, [](const GroupBalance& g) { return g.periodVat; });
    amountOf({"Valoare", "TVA", "exigibil"}, [](const GroupBalance& g) { return g.periodVatDue; });
    amountOf({"Sold final", "TVA", "neexigibil"}, [](const GroupBalance& g) { return g.closeVat; });
  }
  if (v3 && !a4) {
    amountOf({"Diferenta", "favorabila"}, [](const GroupBalance& g) { return g.fav; });
    amountOf({"Diferenta", "nefavorabila"}, [](const GroupBalance& g) { return g.nef; });
  }
  // The last level is the printed line itself, so only the levels above it become groups. The size
  // is tested first because subtracting 1 from an unsigned zero would wrap round.
  Value groups = balanceGroups(rt, l.grouping.size() ? l.grouping.size() - 1 : 0, c.size(), summed);
  output::NewPrintArgs a{};
  const char* title = clients ? "Balanta clienti" : "Balanta furnizori";
  listingArgs(a, rt, side, clients ? "BALC" : "BALF", title, title, cols, groups, v3 && a4 ? 2 : 10);
  // Each line is a group read whole; the table stays on its closing row while it prints.
  a.before = block(rt, [b](Runtime& rt) {
    balSkp(rt, b.get());
    return Value();
  });
  a.perLine = block(rt, [b](Runtime& rt) {
    // The table still stands on the closing row just printed, and balSkp accepts only an opening
    // row.
    sheetsSkip(rt);
    balSkp(rt, b.get());
    return Value();
  });
  runListing(rt, a);
}

// ---------------------------------------------------------------- the overdue balance

void sheetsBalPlRest(Runtime& rt, Side side) {
  ListingScope scope(rt, side, false);
  if (!scope.ok()) return;
  SheetListing& l = scope.listing();
  SheetListing* lp = &l;
  const bool clients = side == Side::Clients, a4 = l.a4;
  // Due dates belong to documents, so the ages can be worked out only when the groups go down to
  // them.
  if (l.last != 'F') {
    frame::showError(rt, "Ultimul criteriu de grupare trebuie sa fie: pe facturi !");
    return;
  }
  // The age intervals: from and to a number of days, an upper bound of 99999 or more open.
  struct Age {
    double lower = 0, upper = 0;
  };
  std::vector<Age> ages;
  const Value intervals = shell::docs::funiCitInt(rt, clients ? "INT-NEINC" : "INT-NEPLA");
  for (const Value& r : frame::itemsOf(intervals))
    ages.push_back({frame::element(r, shell::docs::ab::Lower).asNumber(), frame::element(r, shell::docs::ab::Upper).asNumber()});
  struct Line {
    GroupBalance b;
    std::vector<double> ages;
  };
  auto line = std::make_shared<Line>();
  // Points at the balance inside the line and shares the line's ownership, so levelColumns can
  // take it like any other balance.
  auto b = std::shared_ptr<GroupBalance>(line, &line->b);
  const size_t n = l.grouping.size();
  // The line's level: the one above the documents, or the documents themselves when alone.
  const size_t lineLevels = n >= 2 ? n - 1 : n;
  const int64_t reference = l.to;
  // Adds up the document groups that make one printed line. The intervals are copied into the
  // block here, so they must be complete by this point.
  auto gather = [lp, line, ages, lineLevels, reference](Runtime& rt) {
    // The line is cleared in place and not replaced, because the columns hold pointers to this
    // very object.
    line->b = GroupBalance{};
    line->ages.assign(ages.size(), 0);
    if (sheetsEof(rt)) return;
    const std::string key = lp->levelKey(sheetLine(rt, lp->side), lineLevels);
    for (;;) {
      GroupBalance g;
      if (!balSkp(rt, &g)) return;
      // Days late at the end of the extraction's period. A document without a due date, or due on
      // that very day, gets 0 or less and is not overdue.
      const double days = g.dueDate ? double(reference - g.dueDate) : 0;
      if (days > 0) {
        g.overdueLei = g.closeLei;
        // Both bounds are inclusive and the first interval that fits takes the whole amount. With
        // 1-30 and 31-60, a document 31 days late goes to the second.
        for (size_t i = 0; i < ages.size(); ++i)
          if (days >= ages[i].lower && (ages[i].upper >= 99999 || days <= ages[i].upper)) {
            line->ages[i] = r2(line->ages[i] + g.closeLei);
            break;
          }
      }
      g.overdueVat = g.vatShare();
      // The dates are kept aside and set again after the addition, so the line shows those of the
      // last document added.
      const int64_t due = g.dueDate, invoiceDate = g.invoiceDate;
      line->b.add(g);
      line->b.dueDate = due;
      line->b.invoiceDate = invoiceDate;
      // Looking ahead needs a step off the closing row, so its number is kept for the way back. If
      // the next row belongs to the same line, the table already stands where balSkp must start.
      const uint32_t rec = sheetsRecno(rt);
      sheetsSkip(rt);
      const bool more = !sheetsEof(rt) && lp->levelKey(sheetLine(rt, lp->side), lineLevels) == key;
      if (!more) {
        // The line prints on the last row it stands for; the next step goes on from there.
        sheetsGoTo(rt, rec);
        return;
      }
    }
  };
  Value cols = Value::newArray();
  auto& c = cols.arrayPtr()->items;
  std::vector<size_t> summed;
  if (n >= 2) {
    // The letter just above the documents: for "BDF" index 1, the partner.
    levelColumns(rt, side, l.grouping[n - 2], c, b);
  } else {
    // Grouped by documents alone, each line is one document, named by its number and type and its
    // due date.
    auto row = [side](Runtime& rt) -> const SheetLine& { return sheetLine(rt, side); };
    c.push_back(textColumn(rt, {clients ? "Factura" : "Receptie", "Nr.-Tip"}, 8, [row](Runtime& rt) {
      const SheetLine& r = row(rt);
      return r.nr + "-" + r.tipfact;
    }));
    c.push_back(textColumn(rt, {"Data", "scadenta"}, 10, [b](Runtime&) { return dmy(b->dueDate); }));
  }
  auto amountOf = [&](const std::vector<std::string>& h, std::function<double()> f) {
    c.push_back(amountColumn(rt, h, kMoney, [f](Runtime&) { return amount2(f()); }));
    summed.push_back(c.size());
  };
  amountOf({"Sold inceput"}, [b] { return b->openLei; });
  amountOf({"Valoare", "facturi"}, [b] { return b->invLei; });
  amountOf({"Valoare", clients ? "incasari" : "plati"}, [b] { return b->paidLei; });
  amountOf({"Sold final"}, [b] { return b->closeLei; });
  if (!a4) amountOf({"din care", "TVA"}, [b] { return b->overdueVat; });
  amountOf(clients ? std::vector<std::string>{"Restante", "(neincasate", "la scadenta)"}
                   : std::vector<std::string>{"Restante", "(neplatite la", "scadenta)"},
           [b] { return b->overdueLei; });
  // Counted from 0, unlike the numbers in summed: the index in c of the first interval column,
  // used later to write the text over them.
  const size_t firstAge = c.size();
  // The interval columns are wide enough together for the text over them.
  const std::string over = "din care restante:";
  // Division rounded up: the text has 18 characters, so 4 intervals need at least 5 each. The
  // bounds already take 12, so only a single interval has to be widened, by 6 blanks.
  const size_t least = ages.empty() ? 0 : (over.size() + ages.size() - 1) / ages.size();
  for (size_t i = 0; i < ages.size(); ++i) {
    // An open upper bound prints as five blanks, the width of a number, so the bounds stay equally
    // wide.
    const std::string upper = ages[i].upper >= 99999 ? std::string(5, ' ') : xb::formatNumber(ages[i].upper, 5, 0);
    std::string bounds = xb::formatNumber(ages[i].lower, 5, 0) + " -" + upper;
    if (bounds.size() < least) bounds.insert(0, least - bounds.size(), ' ');
    // The empty first heading line keeps a place for this column's piece of the text over the
    // intervals, filled in further down.
    amountOf({"", bounds, clients ? "   zile" : "    zile"},
             [line, i] { return i < line->ages.size() ? line->ages[i] : 0.0; });
  }
  // Neither the documents nor the line's own level is a group here, hence two fewer than the
  // grouping has.
  Value groups = balanceGroups(rt, n >= 2 ? n - 2 : 0, c.size(), summed);
  output::NewPrintArgs a{};
  const char* title = clients ? "Balanta incasari restante" : "Balanta plati restante";
  listingArgs(a, rt, side, clients ? "BALRC" : "BALPF", title, title, cols, groups, 10);
  // "din care restante:" centred over all the interval columns.
  if (!ages.empty()) {
    std::vector<size_t> widths;
    size_t total = 0;
    for (size_t i = firstAge; i < c.size(); ++i) {
      const Value& h = frame::element(c[i], 1);
      // The second heading line, the bounds, gives the column's width.
      widths.push_back(frame::itemsOf(h).size() > 1 ? frame::itemsOf(h)[1].asString().size() : 0);
      total += widths.back();
    }
    const std::string span = xb::padCentre(over, total);
    size_t at = 0;
    for (size_t i = firstAge, k = 0; i < c.size(); ++i, ++k) {
      const Value& h = frame::element(c[i], 1);
      // Each column takes its own slice of the centred text, so that the slices read as one when
      // printed side by side.
      std::string piece = span.substr(at, widths[k]);
      if (k == 0) piece[0] = '\xb3';
      if (i + 1 == c.size() && !piece.empty()) piece.back() = '\xb3';
      // Changes the heading array of the column itself, in the place left empty when it was built.
      h.arrayPtr()->items[0] = str(piece);
      at += widths[k];
    }
  }
  a.before = block(rt, [gather](Runtime& rt) {
    gather(rt);
    return Value();
  });
  a.perLine = block(rt, [gather](Runtime& rt) {
    // Leaves the last row of the printed line first, so that gathering starts on the opening row
    // of the next document.
    sheetsSkip(rt);
    gather(rt);
    return Value();
  });
  runListing(rt, a);
}

}  // namespace ledgers
