// The stock cards' movements and stocks, balances and inventory list over
// the window's rows. The balances and the inventory print one row per card
// (or per article and price): the walk gathers a card's rows before its
// line is printed and steps past them after it.
#include <cmath>
#include <memory>

#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "ledgers/lotf/lotf.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "shell/company.h"
#include "shell/params.h"
#include "services/dates.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

using frame::num;
using frame::str;

namespace {

// The order chosen in the file window wins over the table's own, which serves when X_WFILE holds
// no file window or its order is not a number. Without the table the answer is 0, which matches
// none of the orders the balances test for.
int windowOrder(Runtime& rt) {
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (w.valid() && w.kind() == 'f') {
    const Value o = frame::element(w.selection(), frame::fileWinSel::Order);
    if (o.isNumber()) return int(o.asInt());
  }
  dbf::Table* t = cardTable(rt, "lotf");
  return t ? int(t->order()) : 0;
}

// A variable that is missing or not logical counts as false.
bool flag(Runtime& rt, const char* name) {
  const Value v = rt.getVarOr(name);
  return v.isLogical() && v.asBool();
}

// The month as text with the year first, so plain string comparison follows the calendar: 15 March
// 2024 gives 202403. A zero date gives an empty key, which sorts before every month, so
// addToBalance counts an undated row into the opening.
std::string monthKey(int64_t date) { return date ? xb::dtos(date).substr(0, 6) : std::string(); }

struct Balance {
  double stockStart = 0, in = 0, out = 0, valStart = 0, valIn = 0, valOut = 0;
  // The closing figures are derived on request and rounded, quantities to 3 decimals and values to
  // 2, so the small errors of adding doubles do not reach the printed line.
  double stockEnd() const { return xb::roundHalfAway(stockStart + in - out, 3); }
  double valEnd() const { return xb::roundHalfAway(valStart + valIn - valOut, 2); }
};

// The figures of a card for a month: earlier months the opening, the month its movements.
void addToBalance(Balance& b, const CardRow& r, const std::string& month) {
  const std::string m = monthKey(r.date);
  // The value is rounded row by row before it is added, so the totals agree with the sum of the
  // rows' rounded values. For the month 202403, a February row with 10 in and 4 out at 2.50 adds 6
  // to stockStart and 25 - 10 = 15 to valStart; a March row with 2 out adds 2 to out and 5 to
  // valOut. The card then closes at 4 and 10. Rows of later months are left out.
  const double vi = xb::roundHalfAway(r.in * r.price, 2), ve = xb::roundHalfAway(r.out * r.price, 2);
  if (m < month) {
    b.stockStart += r.in - r.out;
    b.valStart += vi - ve;
  } else if (m == month) {
    b.in += r.in;
    b.out += r.out;
    b.valIn += vi;
    b.valOut += ve;
  }
}

// The whole list's and the locations' (and groups') groups, as the window's order allows.
void placeGroups(Runtime& rt, Value& groups, size_t columns, const std::vector<size_t>& summed, bool byPlace,
                 bool byGroup, const std::string& placeTitle, const std::string& placeTotal, bool placePage = false) {
  // Groups are added from the outermost inwards: the whole list under a constant key, then the
  // location, then the group. A caller that needs a finer level appends it afterwards, as the
  // analytic balance does for the article.
  auto& g = groups.arrayPtr()->items;
  g.push_back(output::newGroup(Value(), text(rt, [](Runtime&) { return std::string("TOTAL:"); }),
                               frame::block(rt, "{|| 1}"), Value(), zeroTotals(columns, summed, 2)));
  if (byPlace)
    g.push_back(output::newGroup(
        text(rt, [placeTitle](Runtime& rt) { return placeTitle + cardRow(rt).place; }),
        frame::nativeBlock(rt, [placeTotal](Runtime&, xb::Args& a) { return str(placeTotal + xb::make::textOf(a[1])); }),
        frame::nativeBlock(rt, [](Runtime& rt) { return str(cardRow(rt).place); }), Value::logical(placePage),
        zeroTotals(columns, summed, 2)));
  if (byGroup)
    g.push_back(output::newGroup(text(rt, [](Runtime& rt) { return "GRUPA: " + cardRow(rt).group; }),
                                 frame::nativeBlock(rt, [](Runtime&, xb::Args& a) {
                                   const std::string key = xb::make::textOf(a[1]);
                                   // The key is location and group joined, so the same group in
                                   // two locations makes two totals. The first four characters,
                                   // the location, are cut from the label: 0101300 prints 300, and
                                   // a key of four characters or fewer prints no group.
                                   return str("TOTAL GRUPA:" + (key.size() > 4 ? key.substr(4) : std::string()));
                                 }),
                                 frame::nativeBlock(rt, [](Runtime& rt) { return str(cardRow(rt).place + cardRow(rt).group); }),
                                 Value::logical(placePage), zeroTotals(columns, summed, 2)));
}

}  // namespace

namespace {

// The article's name as its catalogue field holds it, "???" when it is missing.
std::string nameField(Runtime& rt, const std::string& code, bool* found = nullptr) {
  Lookup a(rt, "nomm", code);
  // The flag lets the caller tell a missing article from one whose name is printed; the text alone
  // would not stop the listing by month.
  if (found) *found = a.found();
  return a.found() ? a.str("DENUM") : std::string("???");
}
std::string unitOf(Runtime& rt, const std::string& code) {
  Lookup a(rt, "nomm", code);
  return a.found() ? a.trimmed("UM") : std::string("???");
}

// The movements' listing; with a start (the first day of a month) it is the
// month body: every card listed with its opening figures at the start, its
// months from the start, and the whole list's opening and final balances.
void movements(Runtime& rt, int64_t start, const std::string& year, const std::string& month) {
  // The row the window stands on decides the subtitle for the whole listing: a filled receipt
  // means cards by lot, else a filled location means cards by location, article and price, else by
  // article and price.
  const CardRow first = cardRow(rt);
  const std::string second = "Miscari si stocuri pe " + std::string(!xb::alltrim(first.receipt).empty() ? "loturi de intrare"
                                                                      : !xb::alltrim(first.place).empty()
                                                                          ? "gestiuni, articole si preturi"
                                                                          : "articole si preturi");
  const bool months = start != 0;
  const std::string startMonth = months ? monthKey(start) : std::string();
  // The running figures, and those of the rows before the start, which open their card.
  struct Run {
    // The running figures of the card being printed; the card's title sets them and the stock and
    // balance columns move them.
    double stock = 0, balance = 0;
    // The card the earlier figures belong to. The title compares it with its own card, so figures
    // left from another card are not taken as an opening.
    std::string earlierCard;
    double earlierStock = 0, earlierBalance = 0;
    double openings = 0, finals = 0, in = 0, out = 0;  // over the whole list, from the start
    bool silent = false;  // the row stands for a card with no row since the start
    bool monthListed = false;  // a row of the month was printed
  };
  auto run = std::make_shared<Run>();
  // An internal output of quantity 0 carries a price change: its negative price leaves the value.
  auto valueOut = [](const CardRow& r) {
    // With out 0 and a price of -12.50 the row takes 12.50 out of the value while the quantity
    // stays as it was. A zero-quantity MVI row with a positive price takes out nothing.
    if (r.out == 0 && xb::alltrim(r.journal) == "MVI") return r.price < 0 ? -r.price : 0.0;
    return xb::roundHalfAway(r.out * r.price, 2);
  };
  // What a row moves the running balance by: by month the plain values, without the rule above.
  auto moved = [months, valueOut](const CardRow& r) {
    // The difference is rounded once here, in the same way as skipEarlier does for the rows before
    // the start. The two must stay alike, or a card's balance would depend on where the start
    // falls.
    if (months) return xb::roundHalfAway(r.in * r.price - r.out * r.price, 2);
    return xb::roundHalfAway(xb::roundHalfAway(r.in * r.price, 2) - valueOut(r), 2);
  };
  auto listed = [run](std::function<Value(Runtime&)> f) {
    return [run, f](Runtime& rt) {
      // A silent row stands for its card but was already counted into the opening, so its columns
      // print nothing and leave the running figures alone.
      if (run->silent) return Value();
      // Noted as soon as one wrapped column prints, so the month's total line knows it has
      // something to close.
      run->monthListed = true;
      return f(rt);
    };
  };
  const std::string qty = "9999999999.999", val = "9999999999.99";
  Value cols = frame::arrayOf(
      {printColumn(rt, str("      "), [](Runtime&) { return str(""); }, ""),
       printColumn(rt, str("Cant. intrata"), listed([](Runtime& rt) { return Value::number(cardRow(rt).in, 0, 3); }), qty),
       printColumn(rt, str(" Cant. iesita"), listed([](Runtime& rt) { return Value::number(cardRow(rt).out, 0, 3); }), qty),
       printColumn(rt, str("     Stoc     "), listed([run](Runtime& rt) {
                     const CardRow r = cardRow(rt);
                     // Printing the column is what moves the running stock, so the block counts on
                     // being evaluated once for a printed row, in row order. The balance column
                     // below works in the same way.
                     run->stock = xb::roundHalfAway(run->stock + r.in - r.out, 3);
                     return str(xb::formatNumber(run->stock, 14, 3));
                   }),
                   ""),
       printColumn(rt, str(" Val. intrata"), listed([run](Runtime& rt) {
                     const CardRow r = cardRow(rt);
                     run->in += xb::roundHalfAway(r.in * r.price, 2);
                     return amount(r.in * r.price, 2);
                   }),
                   val),
       printColumn(rt, str(" Val. iesita "), listed([run, valueOut](Runtime& rt) {
                     run->out += valueOut(cardRow(rt));
                     return amount(valueOut(cardRow(rt)), 2);
                   }),
                   val),
       printColumn(rt, str("    Sold     "), listed([run, moved](Runtime& rt) {
                     run->balance = xb::roundHalfAway(run->balance + moved(cardRow(rt)), 2);
                     return str(xb::formatNumber(run->balance, 13, 2));
                   }),
                   ""),
       printColumn(rt, str("Tip doc."), listed([](Runtime& rt) { return str(cardRow(rt).type); }), ""),
       printColumn(rt, str("Nr. doc."), listed([](Runtime& rt) { return str(cardRow(rt).number); }), ""),
       printColumn(rt, str("  Data  "), listed([](Runtime& rt) { return Value::date(cardRow(rt).date); }), "", 10)});
  // Column numbers count from 1, and these are the values in and out. Stock and balance are
  // running figures, so adding them up would mean nothing.
  const std::vector<size_t> summed = {5, 6};
  Value groups = Value::newArray();
  auto& g = groups.arrayPtr()->items;
  // By month: the cards' opening balances at the start, the values in and out, the final balance.
  Value listTotal =
      months ? frame::arrayOf({text(rt, [run](Runtime&) { return "TOTAL:  Sold initial:" + xb::formatNumber(run->openings, 13, 2); }),
                               text(rt, [run](Runtime&) { return "         Sold final:" + xb::formatNumber(run->finals, 13, 2); })})
             : text(rt, [](Runtime&) { return std::string(" TOTAL :   "); });
  g.push_back(output::newGroup(Value(), listTotal, frame::block(rt, "{|| 1}"), Value(), zeroTotals(10, summed, 2)));
  Value cardTitle = frame::nativeBlock(rt, [run, months](Runtime& rt, xb::Args& a) {
    // The first argument is true when the card begins and not when its title is repeated on a new
    // page. Setting the figures on a repeated title would throw away the rows already printed and
    // add the opening to the list's total twice.
    if (a[0].isLogical() && a[0].asBool()) {
      // True when skipEarlier passed rows of this same card. With 10 in and 4 out at 2.50 before
      // the start, the card opens at stock 6 and balance 15, and 15 joins the list's openings. A
      // card whose first row is already in the period opens at zero.
      const bool opened = run->earlierCard == cardKey(cardRow(rt));
      run->stock = opened ? run->earlierStock : 0;
      run->balance = opened ? run->earlierBalance : 0;
      run->openings = xb::roundHalfAway(run->openings + run->balance, 2);
    }
    const CardRow r = cardRow(rt);
    bool found = false;
    const std::string name = nameField(rt, r.article, &found);
    if (months && !found) {
      // A card of an article the catalogue does not find: its index is not to be trusted.
      frame::showError(rt, "Reindexati Nomenclatorul !");
      output::abortListing();
    }
    const std::string unit = unitOf(rt, r.article);
    if (!months)
      return str("Gestiunea: " + r.place + " Articol: " + r.article + " - " + xb::upper(name) + "Lot: " + r.receipt +
                 std::string(9, ' ') + "Pret: " + xb::formatNumber(r.price, 15, 2) + " / " + unit);
    // The price stands under the document type's column, three places to its left.
    std::string head = "Gestiunea: " + r.place + "   Articolul:  " + r.article + " - " + name + "Lot : " + r.receipt;
    const output::PrintObject o(rt.getVarOr("X_OPRINT"));
    // Column 7 counts from 0 here, unlike the summed columns, so it is the eighth and at least
    // eight columns must exist. Otherwise the price simply follows the lot.
    if (o.valid() && o.columnCount() >= 8) {
      const int at = output::ListColumn(o.column(7)).pos() - output::pgOffset(o) - 3;
      // A head shorter than the place is filled up to it: with the place at 87, a head of 60
      // characters gets 27 spaces. A head that reaches it or runs past gets one space, so nothing
      // is cut.
      head = int(head.size()) < at ? frame::padded(head, size_t(at)) : head + " ";
    }
    return str(head + "Pret : " + xb::formatNumber(r.price, 15, 2) + " lei/" + unit);
  });
  // By month the card closes with its final stock and balance.
  // By month the card closes with its figures since the start, then its final stock and balance.
  Value cardTotal = months ? frame::arrayOf({text(rt, [](Runtime&) { return std::string("T/M:"); }),
                                             text(rt, [run](Runtime&) {
                                               // The closing balance joins the list's final balance
                                               // as the card's total is built, so the list total,
                                               // printed after the cards, finds the full sum. A
                                               // silent card adds its opening unchanged.
                                               run->finals = xb::roundHalfAway(run->finals + run->balance, 2);
                                               return "     Stoc final:" + xb::formatNumber(run->stock, 14, 3) +
                                                      "  Sold final:" + xb::formatNumber(run->balance, 13, 2);
                                             })})
                           : text(rt, [](Runtime&) { return std::string("TOTAL:"); });
  // By month the card's total also sums the quantities, columns 2 and 3; the plain listing sums
  // just the values.
  g.push_back(output::newGroup(cardTitle, cardTotal,
                               frame::nativeBlock(rt, [](Runtime& rt) { return str(cardKey(cardRow(rt))); }), Value(),
                               zeroTotals(10, months ? std::vector<size_t>{2, 3, 5, 6} : summed, 2)));
  if (months)
    g.push_back(output::newGroup(
        frame::nativeBlock(rt, [run](Runtime& rt) {
          // Cleared at the month's title and set again by a printed row. A silent card therefore
          // gets neither a month title nor a month total, just its card title and closing figures.
          run->monthListed = false;
          if (run->silent) return Value();
          // The date as text is year, month, day, so 20240315 is printed as 03 - 2024.
          const std::string d = xb::dtos(cardRow(rt).date);
          return str("Luna:" + d.substr(4, 2) + " - " + d.substr(0, 4) + "  Stoc initial:" +
                     xb::formatNumber(run->stock, 14, 3) + "  Sold initial:" + xb::formatNumber(run->balance, 13, 2));
        }),
        frame::nativeBlock(rt, [run](Runtime&) { return run->monthListed ? str("T/L:") : Value(); }),
        frame::nativeBlock(rt, [](Runtime& rt) { return str(monthKey(cardRow(rt).date)); }), Value(),
        zeroTotals(10, {2, 3, 5, 6}, 3)));
  output::NewPrintArgs a{};
  a.name = str("LISMS");
  a.title = str("Miscari/Stocuri");
  a.titles = frame::arrayOf({str(second)});
  if (months) a.titles.arrayPtr()->items.push_back(str("Incepind din 01/" + month + "/" + year));
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  if (months) {
    // Whole months are compared, so the first day of the start month is already in the period.
    auto shown = [startMonth](const CardRow& r) { return monthKey(r.date) >= startMonth; };
    // Rows before the start only carry the running figures forward; a card
    // with none since the start is listed on its last row, silently.
    auto skipEarlier = [run, shown](Runtime& rt) {
      run->silent = false;
      // The walk relies on a card's rows standing together and in date order. An earlier row met
      // after a printed one would be added to the earlier figures, which the card's title has
      // already read.
      while (!cardsEof(rt) && !shown(cardRow(rt))) {
        const CardRow r = cardRow(rt);
        // The figures start from zero at the first earlier row of a new card; the rows after it
        // add up.
        if (cardKey(r) != run->earlierCard) {
          run->earlierCard = cardKey(r);
          run->earlierStock = run->earlierBalance = 0;
        }
        run->earlierStock = xb::roundHalfAway(run->earlierStock + r.in - r.out, 3);
        run->earlierBalance = xb::roundHalfAway(run->earlierBalance + xb::roundHalfAway(r.in * r.price - r.out * r.price, 2), 2);
        // The record is remembered because the end of a card shows only on the next row. For a
        // start in March and a card with rows in January and February, both are added up, the next
        // row belongs to another card, and the walk returns to the February row and marks it
        // silent. The title then opens the card with those figures, and the next step moves on
        // from there.
        const uint32_t here = recnoOf(rt);
        skipOne(rt);
        if (cardsEof(rt) || cardKey(cardRow(rt)) != run->earlierCard) {
          goTo(rt, here);
          run->silent = true;
          return;
        }
      }
    };
    // The printed row is left first, and then the earlier rows that follow it are passed.
    a.perLine = frame::nativeBlock(rt, [skipEarlier](Runtime& rt) {
      skipOne(rt);
      skipEarlier(rt);
      return Value();
    });
    // The first row may itself be before the start, so the walk is brought forward before
    // printing, here without stepping off the current row.
    a.before = frame::nativeBlock(rt, [skipEarlier](Runtime& rt) {
      skipEarlier(rt);
      return Value();
    });
  }
  runListing(rt, a);
}

}  // namespace

void lotfPms(Runtime& rt, int n) {
  std::string year, month;
  int64_t start = 0;
  // Leaving the question for the year and month prints nothing. With another n nothing is asked
  // and start stays 0, which selects the plain listing.
  if (n == 6 && !shell::getAnLuna(rt, "De la anul si luna:", year, month, &start)) return;
  movements(rt, n == 6 ? start : 0, year, month);
}

void listem(Runtime& rt, const std::string& year, const std::string& month) {
  const int y = std::atoi(year.c_str()), m = std::atoi(month.c_str());
  // Text that is not a number reads as 0 and ends here, so the first day of the month below is
  // built from a month between 1 and 12.
  if (y <= 0 || m < 1 || m > 12) return;
  // The month is put back to two digits for the title, so both 3 and 03 give 03.
  movements(rt, xb::julianFromYmd(y, m, 1), std::to_string(y), std::string(m < 10 ? "0" : "") + std::to_string(m));
}

void lotfPrBal(Runtime& rt) {
  std::string year, month;
  int64_t first = 0;
  if (!shell::getAnLuna(rt, "Balanta analitica", year, month, &first)) return;
  const std::string chosen = monthKey(first);
  const double tol = tolerance(rt, "DIF_NESEMNBA");
  auto b = std::make_shared<Balance>();
  auto c = std::make_shared<Condensed>();
  // Rows with the same key are gathered into one printed line. The group leads the key, so a card
  // is also split where its group changes.
  c->key = [](Runtime& rt) {
    const CardRow r = cardRow(rt);
    return r.group + cardKey(r);
  };
  c->reset = [b] { *b = Balance{}; };
  c->add = [b, chosen](Runtime&, const CardRow& r) { addToBalance(*b, r, chosen); };
  *c->tol = tol;
  // The block keeps the tolerance, not the whole object: holding c inside its own member would
  // keep it alive for good. The tolerance is read when the card is judged.
  c->keep = [b, tp = c->tol] {
    const double tol = *tp;
    // The card is dropped when its opening and its movements are nil, not when its closing is.
    // With 5 in and 5 out it ends at zero and is still printed. Quantities go through zero3 and
    // values through the tolerance: at 0.05, a leftover opening value of 0.03 alone does not keep
    // a card.
    const bool still = zero3(b->stockStart) && zero3(b->in) && zero3(b->out) && std::fabs(b->valStart) <= tol &&
                       std::fabs(b->valIn) <= tol && std::fabs(b->valOut) <= tol;
    return !still;
  };
  // The sign is left off, as a price can be negative on rows that carry a price change.
  auto priceOf = [](Runtime& rt) { return amount(std::fabs(cardRow(rt).price), 2); };
  auto unitOf = [](Runtime& rt) {
    Lookup a(rt, "nomm", cardRow(rt).article);
    return a.found() ? a.str("UM") : std::string("???");
  };
  // From 218 characters up, value and quantity get a column of their own, fourteen columns in all;
  // below that they share four columns of two lines, ten in all. The summed column numbers must
  // follow the layout chosen.
  const bool wide = output::xMaxWidth(rt) >= 218;
  const std::string q = "@Z 99999999.999", v = "@Z 999999999.99";
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  std::vector<size_t> summed;
  if (!wide) {
    it = {printColumn(rt, heading2("Gest", "iune"), [](Runtime& rt) { return str(cardRow(rt).place); }, ""),
          printColumn(rt, heading2("Cod", "articol"), [](Runtime& rt) { return str(cardRow(rt).article); }, "", 15),
          printColumn(rt, heading2("Denumire", "articol"),
                      [](Runtime& rt) { return str(frame::padded(articleName(rt, cardRow(rt).article), 30)); }, "", 30),
          printColumn(rt, heading2("Numar ", "recept"), [](Runtime& rt) { return str(cardRow(rt).receipt); }, ""),
          printColumn(rt, str("UM"), [unitOf](Runtime& rt) { return str(unitOf(rt)); }, "", kUnitWidth),
          printColumn(rt, heading2("Pret", "unitar"), priceOf, "999999999.99")};
    // Value above quantity in each of the four two-line columns.
    auto pair = [&](const std::string& h1, const std::string& h2, std::function<double()> value,
                    std::function<double()> quantity) {
      // The value goes on the first line and the quantity on the second, each with its own
      // picture. The @Z in both leaves a zero blank.
      it.push_back(printPair(rt, heading2(h1, h2), [value](Runtime&) { return amount(value(), 2); }, v,
                             [quantity](Runtime&) { return Value::number(quantity(), 0, 3); }, q));
    };
    pair("Sold si stoc", "initial", [b] { return b->valStart; }, [b] { return b->stockStart; });
    pair("Val. si cant.", "intrata", [b] { return b->valIn; }, [b] { return b->in; });
    pair("Val si cant.", "iesita", [b] { return b->valOut; }, [b] { return b->out; });
    pair("Stoc si sold", "final", [b] { return b->valEnd(); }, [b] { return b->stockEnd(); });
    summed = {7, 8, 9, 10};
  } else {
    auto n3 = [&](const std::string& h, std::function<double()> f) {
      it.push_back(printColumn(rt, str(h), [f](Runtime&) { return Value::number(f(), 0, 3); }, q));
    };
    auto n2 = [&](const std::string& h, std::function<double()> f) {
      it.push_back(printColumn(rt, str(h), [f](Runtime&) { return amount(f(), 2); }, v));
    };
    // This replaces the whole column list, so it has to come before the helpers above append the
    // figures to it.
    it = {printColumn(rt, str("Gest"), [](Runtime& rt) { return str(cardRow(rt).place); }, ""),
          printColumn(rt, str("Cod articol"), [](Runtime& rt) { return str(cardRow(rt).article); }, "", 15),
          printColumn(rt, str("Denumire articol"),
                      [](Runtime& rt) { return str(frame::padded(articleName(rt, cardRow(rt).article), 30)); }, "", 30),
          printColumn(rt, str("Nr.rec"), [](Runtime& rt) { return str(cardRow(rt).receipt); }, ""),
          printColumn(rt, str("UM"), [unitOf](Runtime& rt) { return str(unitOf(rt)); }, "", kUnitWidth),
          printColumn(rt, str("Pret unitar"), priceOf, "999999999.99")};
    n3("Stoc initial", [b] { return b->stockStart; });
    n3("Cant. intrata", [b] { return b->in; });
    n3("Cant. iesita", [b] { return b->out; });
    n3("Stoc final", [b] { return b->stockEnd(); });
    n2("Sold initial", [b] { return b->valStart; });
    n2("Valoare debit", [b] { return b->valIn; });
    n2("Valoare cr.", [b] { return b->valOut; });
    n2("Sold final", [b] { return b->valEnd(); });
    summed = {7, 8, 9, 10, 11, 12, 13, 14};
  }
  const int order = windowOrder(rt);
  Value groups = Value::newArray();
  // The group level is used in order 1 alone, and just when the index holds GRUPA; otherwise rows
  // of one group would not stand together and would give several partial totals.
  placeGroups(rt, groups, it.size(), summed, order == 1, order == 1 && flag(rt, "X_ISINDGRUPA"), "GESTIUNEA: ",
              "TOTAL GESTIUNEA:");
  if (order == 1 || order == 2) {
    // The article within the location, totalled only when it has more than
    // one card or runs over a page (its title is asked again there).
    auto cardsOfArticle = std::make_shared<int>(0);
    Value title = frame::nativeBlock(rt, [cardsOfArticle](Runtime&, xb::Args& a) {
      // At the article's start the count begins at 0. When the title is asked again on a new page
      // it is set to 2, which is enough to have the total printed even for a single card.
      if (a[0].isLogical() && a[0].asBool())
        *cardsOfArticle = 0;
      else
        *cardsOfArticle = 2;
      return Value();
    });
    Value total = frame::nativeBlock(rt, [cardsOfArticle](Runtime& rt, xb::Args& a) {
      const std::string key = xb::make::textOf(a[1]);
      // One card leaves the count at 1 and the total would repeat its line, so none is printed; a
      // second card brings it to 2.
      if (*cardsOfArticle <= 1) return Value();
      // The key is the location's four characters followed by the article: 0101A200 prints Total
      // A200/0101.
      return str("Total " + key.substr(4) + "/" + key.substr(0, 4));
    });
    groups.arrayPtr()->items.push_back(output::newGroup(
        frame::arrayOf({title}), total,
        frame::nativeBlock(rt, [](Runtime& rt) { const CardRow r = cardRow(rt); return str(r.place + r.article); }),
        Value(), zeroTotals(it.size(), summed, 2)));
    // Count the cards printed under the article.
    const Value firstValue = frame::element(frame::element(cols, 1), 2);
    frame::setElement(frame::element(cols, 1), 2, frame::nativeBlock(rt, [firstValue, cardsOfArticle](Runtime& rt) {
                        ++*cardsOfArticle;
                        return rt.evalBlock(firstValue);
                      }));
  }
  output::NewPrintArgs a{};
  a.name = str("BALAM");
  a.title = str("Balanta analitica");
  a.titles = frame::arrayOf({str("luna: " + month + "/" + year)});
  a.columns = cols;
  a.groups = groups;
  runCondensed(rt, a, c, &CardSteps::bal, 10, runListing);
}

void lotfPrSin(Runtime& rt) {
  // Both the GRUPA field and an index on it are required, since the lines are formed from
  // neighbouring rows of one group.
  if (!flag(rt, "X_ISFLDGRUPA") || !flag(rt, "X_ISINDGRUPA")) {
    frame::showError(rt, "Cimp sau index GRUPA nedefinit");
    return;
  }
  std::string year, month;
  int64_t first = 0;
  if (!shell::getAnLuna(rt, "Balanta sintetica", year, month, &first)) return;
  const std::string chosen = monthKey(first);
  const bool byPlace = windowOrder(rt) == 1;
  auto b = std::make_shared<Balance>();
  auto c = std::make_shared<Condensed>();
  // Outside order 1 the key is the same for every row, so the whole list is gathered into one line
  // with a blank group and name. In order 1 there is a line for each group of a location.
  c->key = [byPlace](Runtime& rt) {
    if (!byPlace) return std::string("*");
    const CardRow r = cardRow(rt);
    return r.place + r.group;
  };
  c->reset = [b] { *b = Balance{}; };
  c->add = [b, chosen](Runtime&, const CardRow& r) { addToBalance(*b, r, chosen); };
  // Just the values count here, rounded to 2 decimals and without a tolerance: an opening of 0.004
  // is nil, one of 0.01 keeps the line. Quantities of different articles are not looked at.
  c->keep = [b] {
    return xb::roundHalfAway(b->valStart, 2) != 0 || xb::roundHalfAway(b->valIn, 2) != 0 ||
           xb::roundHalfAway(b->valOut, 2) != 0;
  };
  const std::string v = "@Z 999999999.99";
  Value cols = frame::arrayOf(
      {printColumn(rt, str("Grupa "), [byPlace](Runtime& rt) { return str(byPlace ? cardRow(rt).group : std::string(6, ' ')); }, ""),
       printColumn(rt, str("Denumire grupa"),
                   [byPlace](Runtime& rt) {
                     return str(frame::padded(byPlace ? groupName(rt, cardRow(rt).group) : std::string(), 30));
                   },
                   "", 30),
       printColumn(rt, str("Sold initial"), [b](Runtime&) { return amount(b->valStart, 2); }, v),
       printColumn(rt, str("Valoare debit"), [b](Runtime&) { return amount(b->valIn, 2); }, v),
       printColumn(rt, str("Valoare cr."), [b](Runtime&) { return amount(b->valOut, 2); }, v),
       printColumn(rt, str("Sold final"), [b](Runtime&) { return amount(b->valEnd(), 2); }, v)});
  Value groups = Value::newArray();
  // No group level is asked for, because in order 1 a line already stands for a group.
  placeGroups(rt, groups, 6, {3, 4, 5, 6}, byPlace, false, "GESTIUNEA: ", "TOTAL GESTIUNEA:");
  output::NewPrintArgs a{};
  a.name = str("BALSM");
  a.title = str("Balanta sintetica");
  a.titles = frame::arrayOf({str("luna: " + month + "/" + year)});
  a.columns = cols;
  a.groups = groups;
  runCondensed(rt, a, c, &CardSteps::sin, 0, runListing);
}

// The figures come from the line gathered by the walk, while the names and codes are read from the
// current row, so that row must still belong to the gathered card when the line is printed. The
// line number moves on when its column is evaluated.
Value inventoryColumns(Runtime& rt, const std::shared_ptr<InventoryLine>& inv) {
  const std::string dots = "....... ";
  Value cols = frame::arrayOf(
      // The first column's heading gives the heading its three lines.
      {printColumn(rt, frame::arrayOf({str("Nr."), str("crt."), str("")}), [inv](Runtime&) { return str(xb::formatNumber(++inv->counter, 4, 0) + "."); }, "", 5),
       printColumn(rt, heading2("Denumirea bunurilor", "inventariate"),
                   [](Runtime& rt) { return str(frame::padded(articleName(rt, cardRow(rt).article), 30)); }, "", 30),
       printColumn(rt, heading2("Codul  sau", "nr.inventar"), [](Runtime& rt) { return str(cardRow(rt).article); }, "", 15),
       printColumn(rt, str("U.M"),
                   [](Runtime& rt) {
                     Lookup a(rt, "nomm", cardRow(rt).article);
                     return str(a.found() ? a.str("UM") : std::string("???"));
                   },
                   ""),
       printColumn(rt, frame::arrayOf({str("CANTITATI"), str("Stocuri  Faptice/Scriptice  Diferente Plus/Minus")}),
                   [inv, dots](Runtime&) { return str(dots + xb::formatNumber(inv->stock, 12, 3) + " ..... ....."); },
                   ""),
       printColumn(rt, str("PRET UNITAR"), [inv](Runtime&) { return amount(std::fabs(inv->price), 2); },
                   "999999999.99"),
       printColumn(rt, str("Valoarea"), [inv](Runtime&) { return amount(inv->value, 2); }, "999999999.99"),
       printColumn(rt, str("Diferente"), [](Runtime&) { return str("..... ....."); }, "", 11),
       printColumn(rt, frame::arrayOf({str("VALOAREA"), str("DE"), str("INVENTAR")}), [](Runtime&) { return str("........"); }, ""),
       printColumn(rt, str("DEPRECIEREA"), [](Runtime&) { return str("..... ....."); }, "")});
  return cols;
}

// The day takes two places, so the 5th of a month has a space before its digit.
std::string longDate(int64_t day) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(day, y, m, d);
  return xb::formatNumber(d, 2, 0) + " " + services::monthName(m) + " " + std::to_string(y);
}

void lotfPrInv(Runtime& rt) {
  // The inventory goes by price, so cards extracted by lot are refused. The current row stands for
  // the whole table, which one extraction fills in one way.
  if (!xb::alltrim(cardRow(rt).receipt).empty()) {
    frame::showError(rt, "Executati Extragere cu pret (fara Nr.rec) !");
    return;
  }
  const double tol = tolerance(rt, "DIF_NESEMN");
  const Value today = rt.getVarOr("DATACURENTA");
  // The current date is offered as the answer; with none set the dialog starts from 0, and a date
  // still empty afterwards ends the listing.
  int64_t day = today.isDate() ? today.asDate() : 0;
  if (!shell::getData(rt, "LISTA DE INVENTARIERE", "La data: XXXXXXXX", day)) return;
  if (!day) return;
  auto inv = std::make_shared<InventoryLine>();
  auto c = std::make_shared<Condensed>();
  c->key = [](Runtime& rt) {
    const CardRow r = cardRow(rt);
    // The price enters the key with 2 decimals, so receipts at 1.001 and 1.004 share a line. The
    // value is still summed at each row's own price, and the price shown is that of the last row
    // counted.
    return r.place + r.group + r.article + xb::formatNumber(r.price, 15, 2);
  };
  // The line number is left alone, as it runs on from line to line and restarts with the location.
  c->reset = [inv] {
    inv->stock = 0;
    inv->value = 0;
  };
  c->add = [inv, day](Runtime&, const CardRow& r) {
    // Rows of the chosen day are counted and later ones are not, so the list shows the stock at
    // the end of that day.
    if (r.date > day) return;
    inv->stock += r.in - r.out;
    inv->value += xb::roundHalfAway(r.in * r.price, 2) - xb::roundHalfAway(r.out * r.price, 2);
    inv->price = r.price;
  };
  *c->tol = tol;
  // A line is dropped when stock and value are both nil. With stock 0 and a value of 3.20 left
  // over, at a tolerance of 0.05, it is printed so that the difference can be seen.
  c->keep = [inv, tp = c->tol] { return !(zero3(inv->stock) && std::fabs(inv->value) <= *tp); };
  // The list starts at the location typed in the window's location filter and ends before the next one.
  std::string place;
  {
    frame::Window w(rt.getVarOr("X_WFILE"));
    // Without a file window the place stays empty, and runInventory then neither seeks nor stops
    // early.
    if (w.valid() && w.kind() == 'f')
      place = xb::trimmed(
          frame::element(frame::element(w.items(), 1), frame::fileWinCol::Filter));
  }
  // Cards extracted without a location have it blank, and then neither the location level nor its
  // restart of the numbering applies.
  const bool byPlace = !xb::alltrim(cardRow(rt).place).empty();
  const bool byGroup = flag(rt, "X_ISINDGRUPA");
  Value cols = inventoryColumns(rt, inv);
  Value groups = inventoryGroups(rt);
  auto& g = groups.arrayPtr()->items;
  if (byPlace)
    g.push_back(output::newGroup(
        frame::nativeBlock(rt, [inv](Runtime& rt, xb::Args& a) {
          const bool first = a[0].isLogical() && a[0].asBool();
          // Numbering restarts at the beginning of a location but runs on where its title is
          // repeated on a new page, which is marked as a continuation.
          if (first) inv->counter = 0;
          const std::string p = cardRow(rt).place;
          return str(" GESTIUNEA: " + p + " -> " + placeName(rt, p) + (first ? "" : " (continuare)"));
        }),
        text(rt, [](Runtime&) { return std::string(" TOTAL GESTIUNE"); }),
        frame::nativeBlock(rt, [](Runtime& rt) { return str(cardRow(rt).place); }), Value::logical(true),
        zeroTotals(10, {7}, 2)));
  // The group level goes inside the location, with the location in its key, so a group found in
  // two locations is totalled separately.
  if (byGroup)
    g.push_back(output::newGroup(
        text(rt, [](Runtime& rt) {
          const std::string code = cardRow(rt).group;
          return " GRUPA :    " + code + " -> " + groupName(rt, code);
        }),
        text(rt, [](Runtime&) { return std::string(" TOTAL GRUPA"); }),
        frame::nativeBlock(rt, [](Runtime& rt) { return str(cardRow(rt).place + cardRow(rt).group); }),
        Value::logical(true), zeroTotals(10, {7}, 2)));
  output::NewPrintArgs a{};
  a.name = str("INVENTAR");
  a.title = str("Lista de inventariere");
  a.titles = frame::arrayOf({str("Data: " + longDate(day)), str(shell::semnatura(rt, "I", output::xMaxWidth(rt), 1))});
  a.columns = cols;
  a.groups = groups;
  // The same location text serves as the seek key and as the prefix test that ends the walk.
  runInventory(rt, a, c, place, [](Runtime& rt) { return cardRow(rt).place; }, 7, runListing);
}

}  // namespace ledgers
