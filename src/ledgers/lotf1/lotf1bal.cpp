// The keyed stock cards' balances (synthetic by account, analytic, A4) and
// inventory list: one line per card over the window's rows, its opening row
// first, the movements summed, the closing row stepped over.
#include <cmath>
#include <memory>
#include <stdexcept>

#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/filewin.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "ledgers/lotf/lotf.h"
#include "ledgers/lotf/lotfparts.h"
#include "ledgers/lotf1/lotf1.h"
#include "ledgers/lotf1/lotf1parts.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "frame/fields.h"
#include "shell/company.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

using frame::num;
using frame::str;
using frame::Fields;

namespace {

// A card's figures: opening from its opening row, movements from its C1 rows
// (up to a date for the inventory).
struct CardTotals {
  // The last day whose movements count, that day included; 0 sets no limit. Like byPrice it
  // belongs to the listing and not to a card, so reset leaves it alone.
  int64_t upTo = 0;
  // Cards split by price keep the opening row's price as their final price; for the others it is
  // worked out from value and quantity.
  bool byPrice = false;
  // Set when the first row met for a card is not its opening row. It stays set until reset, so the
  // fault can be raised after the whole card has been read.
  bool incoherent = false;
  std::string card;
  // q is quantity, v value and p price; 0 marks the opening, i what came in and e what went out.
  double q0 = 0, v0 = 0, p0 = 0, qi = 0, qe = 0, vi = 0, ve = 0;
  std::string notes;
  void reset() {
    incoherent = false;
    card.clear();
    q0 = v0 = p0 = qi = qe = vi = ve = 0;
    notes.clear();
  }
  // Rows must come in card order, opening row first. Take an opening of 10 worth 50, an entry of 5
  // worth 30 and an issue of 3 worth 16: q1 gives 12, v1 gives 64, and p1 gives 64 / 12 = 5.33.
  void add(Fields& f) {
    // Only the first 52 characters name the card. Padding first lets a short key compare equal in
    // length, and the cut drops whatever follows, which may differ between rows of one card.
    const std::string kind = f.str("TIP"), key = frame::padded(f.str("CHEIE"), 52).substr(0, 52);
    if (key != card) {
      card = key;
      if (kind != kTipOpening) incoherent = true;
    }
    if (kind == kTipOpening) {
      // Quantity and value are added, so several opening rows under one key sum up, while price
      // and notes are those of the last one read.
      q0 += f.num("CANTI");
      v0 += f.num("VALI");
      p0 = f.num("PUSTOC");
      notes = f.str("OBS");
    } else if (kind.rfind("C1", 0) == 0 && (!upTo || f.date("DATADOC") <= upTo)) {
      // Only kinds that begin with C1 get here, and only up to the limit date. A row of any other
      // kind matches neither branch and adds nothing, so closing figures are not counted a second
      // time.
      qi += f.num("CANTI");
      qe += f.num("CANTE");
      vi += f.num("VALI");
      ve += f.num("VALE");
    }
  }
  double q1() const { return xb::roundHalfAway(q0 + qi - qe, 3); }
  double v1() const { return xb::roundHalfAway(v0 + vi - ve, 2); }
  // The division uses the rounded value and quantity, so the price agrees with the figures printed
  // beside it.
  double p1() const { return byPrice ? p0 : xb::roundHalfAway(zDiv(v1(), q1()), 2); }
  // Tells whether a card has nothing worth a line. Opening and movements are tested one by one,
  // not the final balance: a card with 10 in and 10 out ends at zero but is still listed.
  bool still(double tol) const {
    return zero3(q0) && zero3(qi) && zero3(qe) && std::fabs(v0) <= tol && std::fabs(vi) <= tol &&
           std::fabs(ve) <= tol;
  }
};

// The table is used without a test, so lotf must be open before any helper built on this one runs.
dbf::Table& cards(Runtime& rt) { return *frame::tableOf(rt, "lotf"); }
Fields row(Runtime& rt) { return Fields{cards(rt)}; }
// Cuts the key exactly as CardTotals::add does, so a new line and a new card begin on the same
// row.
std::string card52(Runtime& rt) { return frame::padded(row(rt).str("CHEIE"), 52).substr(0, 52); }

// One printed line per card; a card not opened by its opening row stops the listing.
std::shared_ptr<Condensed> perCard(const std::shared_ptr<CardTotals>& t, std::function<bool()> keep,
                                   std::function<std::string(Runtime&)> key = card52) {
  auto c = std::make_shared<Condensed>();
  c->key = std::move(key);
  // The functions stored here hold t through a shared pointer. The columns read the same object,
  // so what add has summed is what gets printed.
  c->reset = [t] { t->reset(); };
  c->add = [t](Runtime& rt, const CardRow&) {
    Fields f = row(rt);
    t->add(f);
  };
  c->keep = [t, keep] {
    if (t->incoherent) {
      // The beginning of this text is what listChecked recognises, so the two must be changed
      // together.
      throw std::runtime_error("Eroare de coerenta in Fise de magazie ! Executati Extragere");
    }
    return keep();
  };
  return c;
}

// The listing, with the coherence error said and the listing stopped.
void listChecked(Runtime& rt, const output::NewPrintArgs& a) {
  try {
    runListing(rt, a);
  } catch (const std::runtime_error& e) {
    // Only the coherence error is turned into a message for the user. Any other runtime error is
    // thrown on unchanged.
    if (std::string(e.what()).rfind("Eroare de coerenta", 0) != 0) throw;
    frame::showError(rt, e.what());
  }
}

// The filter typed in the window's column of that heading.
std::string columnFilter(Runtime& rt, const std::string& heading) {
  // X_WFILE is expected to hold the browse window the listing was started from. Without a valid
  // window of kind 'f', or without a column of that heading, the answer is "" and the listing goes
  // on as if nothing had been typed. The heading must match exactly, so renaming a column in the
  // window silently drops its filter here.
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (!w.valid() || w.kind() != 'f') return std::string();
  for (const Value& c : frame::itemsOf(w.items())) {
    if (!c.isArray()) continue;
    if (xb::make::textOf(frame::element(c, frame::fileWinCol::Heading)) != heading) continue;
    return xb::trimmed(frame::element(c, frame::fileWinCol::Filter));
  }
  return std::string();
}

std::string accountTitle(Runtime& rt, const std::string& account) {
  Lookup c(rt, "cont", frame::padded(account, 11));
  return c.found() ? c.trimmed("DENUM") : std::string("???");
}

void warnGrouping(Runtime& rt) {
  frame::askOptions(rt, "", "", {"Pentru listare Balanta sintetica executati Extragere cu urmatoarele",
                                 "CRITERII DE GRUPARE:", "Fise pe conturi [D,N]             : D"},
                    {" Abandon "}, 1, str("WARNING"));
}

// A part of a group's key (account 11, location 4, group 6), as the total names it.
std::string keyPart(const Value& key, size_t from, size_t length) {
  // The test against the size is needed because substr throws when its start lies past the end; a
  // key too short for the part gives "".
  const std::string k = xb::make::textOf(key);
  return from < k.size() ? xb::trimmed(k.substr(from, length)) : std::string();
}

Value fieldText(Runtime& rt, const char* field) {
  // The field name is copied into a string owned by the block, so the block can be called after
  // the caller's pointer is gone.
  return frame::nativeBlock(rt, [f = std::string(field)](Runtime& rt) { return str(row(rt).str(f.c_str())); });
}

// The key of a card's location (and group) within its account, as the
// flags group them: a field the extraction did not group by joins no key,
// whatever its row holds (a merged card keeps its first lot's values).
std::string levelKey(Runtime& rt, const CardFlags& f, int depth) {
  // A level that is not grouped by still takes up its width in blanks, so the location is always
  // at offset 11 and the group at 15, where keyPart reads them. Account 371, location 01 and group
  // A at depth 3 give "371" and 8 blanks, "01" and 2 blanks, "A" and 5 blanks: 21 characters.
  Fields r = row(rt);
  std::string k = frame::padded(f.account == 'D' ? r.str("CONT") : std::string(), 11);
  if (depth >= 2) k += frame::padded(f.place == 'D' ? r.str("GEST") : std::string(), 4);
  if (depth >= 3) k += frame::padded(f.group == 'D' ? r.str("GRUPA") : std::string(), 6);
  return k;
}
Value levelKeyBlock(Runtime& rt, const CardFlags& f, int depth) {
  return frame::nativeBlock(rt, [f, depth](Runtime& rt) { return str(levelKey(rt, f, depth)); });
}

}  // namespace

bool listStoc(Runtime& rt) {
  // With cards grouped by location, quantities are shown only when the "Tr" column has no filter.
  // Without that grouping the filter "N" is accepted as well; any other text hides them.
  const CardsPeriod p = cardsPeriod(rt);
  const std::string transfer = columnFilter(rt, "Tr");
  if (p.flags.place == 'D') return transfer.empty();
  return transfer.empty() || transfer == "N";
}

void lotfPrsBal(Runtime& rt) {
  const CardsPeriod p = cardsPeriod(rt);
  // A line per account needs the extraction to have grouped the cards by account. Without that
  // flag the user is told which grouping to extract with, and nothing is printed.
  if (p.flags.account != 'D') {
    warnGrouping(rt);
    return;
  }
  const double tol = tolerance(rt, "DIF_NESEMNBA");
  // One line per account: its cards' figures summed.
  struct Account {
    double v0 = 0, vi = 0, ve = 0;
  };
  auto acc = std::make_shared<Account>();
  // Two levels are summed: t holds the card being read and acc the account's finished cards. A
  // card is moved from t to acc when the next one begins, or in keep if it is the last.
  auto t = std::make_shared<CardTotals>();
  auto c = std::make_shared<Condensed>();
  // A printed line ends when the account changes; the change of card within it is noticed by add
  // itself.
  c->key = [](Runtime& rt) { return row(rt).str("CONT"); };
  c->reset = [acc, t] {
    *acc = Account{};
    t->reset();
  };
  *c->tol = tol;
  // The tolerance is read through the pointer at each call, so a value set later through c->tol
  // takes effect here too.
  c->add = [acc, t, tp = c->tol](Runtime& rt, const CardRow&) {
    const double tol = *tp;
    Fields f = row(rt);
    // Taken before t->add, which replaces the card's key with that of the new row.
    const std::string before = t->card;
    // The first row of a new card closes the previous one. A still card is left out whole, so
    // small remainders within the tolerance do not build up in the account's sum.
    if (frame::padded(f.str("CHEIE"), 52).substr(0, 52) != before && !before.empty() && !t->still(tol)) {
      acc->v0 += t->v0;
      acc->vi += t->vi;
      acc->ve += t->ve;
    }
    if (frame::padded(f.str("CHEIE"), 52).substr(0, 52) != before) {
      // reset also clears the fault mark, so it is carried across: one badly opened card anywhere
      // in the account must still stop the listing in keep.
      const bool bad = t->incoherent;
      t->reset();
      t->incoherent = bad;
    }
    t->add(f);
  };
  c->keep = [acc, t, tp = c->tol] {
    const double tol = *tp;
    if (t->incoherent) throw std::runtime_error("Eroare de coerenta in Fise de magazie ! Executati Extragere");
    // The account's last card has no following row to close it, so it is added here.
    if (!t->card.empty() && !t->still(tol)) {
      acc->v0 += t->v0;
      acc->vi += t->vi;
      acc->ve += t->ve;
    }
    // An empty key marks the card as already added, so it cannot be added to acc again.
    t->card.clear();
    // Every account is kept, even one whose cards were all left out and whose figures are zero.
    return true;
  };
  const std::string v = "@Z 999999999.99";
  Value cols = frame::arrayOf(
      {printColumn(rt, str("  Simbol cont  "), [](Runtime& rt) { return str(row(rt).str("CONT")); }, "", 15),
       printColumn(rt, str("Titlu cont"),
                   [](Runtime& rt) { return str(frame::padded(accountTitle(rt, row(rt).str("CONT")), 40)); }, "", 40),
       printColumn(rt, str("  Sold prec. "), [acc](Runtime&) { return amount(acc->v0, 2); }, v),
       printColumn(rt, str("  Val. debit "), [acc](Runtime&) { return amount(acc->vi, 2); }, v),
       printColumn(rt, str(" Val. credit "), [acc](Runtime&) { return amount(acc->ve, 2); }, v),
       printColumn(rt, str("  Sold final "),
                   [acc](Runtime&) { return amount(acc->v0 + acc->vi - acc->ve, 2); }, v)});
  // The key is the constant 1, so the whole listing forms a single group and its total is the
  // grand total. Columns 3 to 6, counted from 1, are the four amounts.
  Value groups = frame::arrayOf({output::newGroup(Value(), text(rt, [](Runtime&) { return std::string(" TOTAL:"); }),
                                                  frame::block(rt, "{|| 1}"), Value(), zeroTotals(6, {3, 4, 5, 6}, 2))});
  output::NewPrintArgs a{};
  a.name = str("BALA");
  a.title = str("Balanta sintetica");
  a.titles = frame::arrayOf({str("Balanta sintetica: " + lotfPer(p.from, p.to))});
  a.columns = cols;
  a.groups = groups;
  // Passing listChecked lets the exception thrown in keep end the listing with a message.
  runCondensed(rt, a, c, &CardSteps::sin, 0, listChecked);
}

void lotf1PrBal(Runtime& rt, bool a4) {
  const CardsPeriod p = cardsPeriod(rt);
  const double tol = tolerance(rt, "DIF_NESEMNBA");
  auto t = std::make_shared<CardTotals>();
  t->byPrice = p.flags.article == 'P';
  // The number is created before perCard because the keep function needs it, and is then shared
  // with c->tol, so both work with one tolerance.
  auto tp = std::make_shared<double>(tol);
  auto c = perCard(t, [t, tp] { return !t->still(*tp); });
  c->tol = tp;
  const bool qty = listStoc(rt);
  const std::string q = "@Z 99999999.999", v = "@Z 999999999.99";
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  auto nameOf = [](Runtime& rt) { return str(frame::padded(articleName(rt, row(rt).str("CODMAT")), 30)); };
  auto unitOf = [](Runtime& rt) {
    Lookup a(rt, "nomm", row(rt).str("CODMAT"));
    return str(a.found() ? a.str("UM") : std::string("???"));
  };
  // Positions of the columns to be totalled, counted from 1: the size is taken after the column
  // has been added. In the wide layout with quantities, four text columns, the stock and its price
  // come first, so "Sold prec." is recorded as 7; without quantities it is 5.
  std::vector<size_t> values, quantities;
  auto n3 = [&](const std::string& h, std::function<double()> f) {
    it.push_back(printColumn(rt, str(h), [f](Runtime&) { return Value::number(xb::roundHalfAway(f(), 3), 0, 3); }, q));
    quantities.push_back(it.size());
  };
  auto n2 = [&](const std::string& h, std::function<double()> f) {
    it.push_back(printColumn(rt, str(h), [f](Runtime&) { return amount(f(), 2); }, v));
    values.push_back(it.size());
  };
  // Prices are not recorded in either list, so they get no total. The absolute value is shown
  // because value and quantity may differ in sign: -10 over 4 prints as 2.50.
  auto pu = [&](const std::string& h, std::function<double()> f) {
    it.push_back(printColumn(rt, str(h), [f](Runtime&) { return amount(std::fabs(f()), 2); }, "999999999.99"));
  };
  if (a4 && qty) {
    // The first column's heading gives the heading its two lines.
    it = {printColumn(rt, heading2("Cod articol", ""), [](Runtime& rt) { return str(row(rt).str("CODMAT")); }, "", 15),
          printColumn(rt, heading2("Denumire articol", ""), nameOf, "", 30),
          printColumn(rt, heading2("UM", ""), unitOf, "", kUnitWidth)};
    // One column holds two figures, the value above and the quantity beneath. Only one position is
    // recorded for it, among the values; the quantity's total is added to the same position
    // further down.
    auto pair = [&](const std::string& h1, const std::string& h2, std::function<double()> value,
                    std::function<double()> quantity) {
      it.push_back(printPair(rt, heading2(h1, h2), [value](Runtime&) { return amount(value(), 2); }, v,
                             [quantity](Runtime&) { return Value::number(xb::roundHalfAway(quantity(), 3), 0, 3); }, q));
      values.push_back(it.size());
    };
    pair("Sold si stoc", "precedent", [t] { return t->v0; }, [t] { return t->q0; });
    pair("Val. debit", "Cant.intrata", [t] { return t->vi; }, [t] { return t->qi; });
    pair("Val. credit", "Cant.iesita", [t] { return t->ve; }, [t] { return t->qe; });
    pair("Sold si stoc", "final", [t] { return t->v1(); }, [t] { return t->q1(); });
  } else {
    // This layout also serves A4 when quantities are not to be shown.
    it = {printColumn(rt, str("Cod articol"), [](Runtime& rt) { return str(row(rt).str("CODMAT")); }, "", 15),
          printColumn(rt, str("Denumire articol"), nameOf, "", 30), printColumn(rt, str("UM"), unitOf, "", kUnitWidth),
          printColumn(rt, str("Observatii"), [t](Runtime&) { return str(frame::padded(t->notes, 20)); }, "", 20)};
    if (qty) {
      n3("Stoc precedent", [t] { return t->q0; });
      pu(" Pret unitar", [t] { return t->p0; });
    }
    n2("  Sold prec. ", [t] { return t->v0; });
    // The quantities in and out are printed even when listStoc says no; only the stocks and the
    // unit prices depend on it.
    n3("Cant.intrata", [t] { return t->qi; });
    n2("  Val. debit ", [t] { return t->vi; });
    n3("Cant. iesita", [t] { return t->qe; });
    n2(" Val. credit ", [t] { return t->ve; });
    if (qty) {
      n3("  Stoc final  ", [t] { return t->q1(); });
      pu("Pret unitar ", [t] { return t->p1(); });
    }
    n2("  Sold final ", [t] { return t->v1(); });
  }
  // Taken once all columns are in place, since the totals need the final count.
  const size_t n = it.size();
  std::vector<size_t> all = values;
  all.insert(all.end(), quantities.begin(), quantities.end());
  Value groups = Value::newArray();
  auto& g = groups.arrayPtr()->items;
  // The groups are added from the outermost inwards: the whole listing, account, location, group.
  // Each inner level is present only if the extraction grouped by it.
  g.push_back(output::newGroup(Value(), text(rt, [](Runtime&) { return std::string(" TOTAL:"); }),
                               frame::block(rt, "{|| 1}"), Value(), zeroTotals(n, values, 2)));
  const bool byGroup = p.flags.group == 'D';
  if (p.flags.account == 'D')
    g.push_back(output::newGroup(
        frame::nativeBlock(rt, [](Runtime& rt, xb::Args& a) {
          // The first argument is true when the heading opens the account; a repeated heading gets
          // "(continuare)" after the title.
          const bool first = a[0].isLogical() && a[0].asBool();
          const std::string k = row(rt).str("CONT");
          return str(" CONT: " + k + " - " + accountTitle(rt, k) + (first ? "" : " (continuare)"));
        }),
        frame::nativeBlock(rt, [](Runtime&, xb::Args& a) { return str(" TOTAL CONT: " + xb::make::textOf(a[1])); }),
        fieldText(rt, "CONT"), Value::logical(true), zeroTotals(n, values, 2)));
  if (p.flags.place == 'D')
    g.push_back(output::newGroup(
        text(rt, [](Runtime& rt) {
          // The heading names the location from the current row, while the total takes it from the
          // key it is given, by offset, so it does not depend on where the table stands by then.
          const std::string k = row(rt).str("GEST");
          return " GESTIUNEA: " + k + " - " + placeName(rt, k);
        }),
        frame::nativeBlock(rt, [](Runtime&, xb::Args& a) { return str(" TOTAL GESTIUNEA: " + keyPart(a[1], 11, 4)); }),
        levelKeyBlock(rt, p.flags, 2), Value::logical(true), zeroTotals(n, values, 2)));
  if (byGroup) {
    Value groupTotal =
        frame::nativeBlock(rt, [](Runtime&, xb::Args& a) { return str(" TOTAL GRUPA: " + keyPart(a[1], 15, 6)); });
    // In A4 the label is followed by an empty second line.
    Value total = a4 ? frame::arrayOf({groupTotal, text(rt, [](Runtime&) { return std::string(); })}) : groupTotal;
    // Quantities are totalled per group only; in A4 under their values, as
    // wide as the quantities above them (a later sub-line has no picture).
    Value totals = zeroTotals(n, all, 2);
    // In this layout the list of quantities is empty, so this is the only place where they get a
    // total.
    if (a4 && qty)
      for (size_t i : values)
        frame::setElement(totals, i, frame::arrayOf({Value::number(0, 0, 2), Value::number(0, 9, 3)}));
    g.push_back(output::newGroup(
        text(rt, [](Runtime& rt) {
          const std::string k = row(rt).str("GRUPA");
          return " GRUPA: " + k + " - " + groupName(rt, k);
        }),
        total, levelKeyBlock(rt, p.flags, 3), Value(), totals));
  }
  output::NewPrintArgs a{};
  a.name = str("BALA");
  a.title = str("Balanta analitica");
  a.titles = frame::arrayOf({str("Balanta analitica: " + lotfPer(p.from, p.to))});
  a.columns = cols;
  a.groups = groups;
  runCondensed(rt, a, c, &CardSteps::bal, 10, listChecked);
}

void lotf1PrInv(Runtime& rt) {
  const CardsPeriod p = cardsPeriod(rt);
  // The inventory has its own tolerance option, apart from the one the balances use.
  const double tol = tolerance(rt, "DIF_NESEMN");
  int64_t day = p.to;
  for (;;) {
    // Asks again until the day lies within the extracted period, both ends included; the end of
    // the period is offered first. Leaving the form or clearing the date ends the command without
    // a listing.
    if (!shell::getData(rt, "LISTA DE INVENTARIERE", "La data: XXXXXXXX", day) || !day) return;
    if (day >= p.from && day <= p.to) break;
    // dtos gives the date as eight digits, year first, so 20240315 is shown as 2024/03/15.
    auto slashed = [](int64_t d) {
      const std::string s = xb::dtos(d);
      return s.substr(0, 4) + "/" + s.substr(4, 2) + "/" + s.substr(6, 2);
    };
    frame::showError(rt, "Data indicata este in afara intervalului extras (" + slashed(p.from) + " - " +
                             slashed(p.to) + ")");
  }
  auto inv = std::make_shared<InventoryLine>();
  auto t = std::make_shared<CardTotals>();
  t->upTo = day;
  t->byPrice = p.flags.article == 'P';
  // A location typed in the location column's filter limits the list to its
  // cards. Without account grouping the cards begin with the location and the
  // list seeks it; with account grouping they begin with the account, and
  // the cards of other locations are passed over instead.
  const std::string place = p.flags.place == 'D' ? columnFilter(rt, "Gest") : std::string();
  const bool seekPlace = !place.empty() && p.flags.account != 'D';
  auto tp = std::make_shared<double>(tol);
  // Besides deciding whether the card is printed, this fills inv, which the inventory columns
  // print from. The order matters: the figures have to be in place before the line is written.
  auto c = perCard(t, [t, inv, tp, place, &rt] {
    const double tol = *tp;
    // The filter is compared as a beginning, as the typed text may be shorter than the code: "0"
    // accepts both "01" and "02".
    if (!place.empty() && row(rt).str("GEST").rfind(place, 0) != 0) return false;
    inv->stock = t->q1();
    inv->value = t->v1();
    inv->price = t->p1();
    // A card is dropped only when both stock and value vanish. With a tolerance of 0.05, zero
    // stock worth 0.03 is left out, while zero stock worth 0.30 is listed so that the difference
    // can be seen.
    return !(zero3(inv->stock) && std::fabs(inv->value) <= tol);
  });
  c->tol = tp;
  Value cols = inventoryColumns(rt, inv);
  Value groups = inventoryGroups(rt);
  auto& g = groups.arrayPtr()->items;
  // Line numbers start again when an account or location opens, but not when its heading is merely
  // repeated. The group headings do not call this, so numbering runs on through the groups.
  auto restart = [inv](const Value& first) {
    if (first.isLogical() && first.asBool()) inv->counter = 0;
  };
  if (p.flags.account == 'D')
    g.push_back(output::newGroup(frame::nativeBlock(rt, [restart](Runtime& rt, xb::Args& a) {
                                   restart(a[0]);
                                   const std::string k = row(rt).str("CONT");
                                   return str(" CONT: " + k + " -> " + accountTitle(rt, k));
                                 }),
                                 text(rt, [](Runtime&) { return std::string(" TOTAL CONT"); }), fieldText(rt, "CONT"),
                                 Value::logical(true), zeroTotals(10, {7}, 2)));
  if (p.flags.place == 'D')
    g.push_back(output::newGroup(
        frame::nativeBlock(rt, [restart](Runtime& rt, xb::Args& a) {
          restart(a[0]);
          const std::string k = row(rt).str("GEST");
          return str(" GESTIUNEA: " + k + " -> " + placeName(rt, k));
        }),
        text(rt, [](Runtime&) { return std::string(" TOTAL GESTIUNE"); }), levelKeyBlock(rt, p.flags, 2),
        Value::logical(true), zeroTotals(10, {7}, 2)));
  if (p.flags.group == 'D')
    g.push_back(output::newGroup(
        text(rt, [](Runtime& rt) {
          const std::string k = row(rt).str("GRUPA");
          return " GRUPA: " + k + " - " + groupName(rt, k);
        }),
        frame::nativeBlock(rt, [](Runtime&, xb::Args& a) { return str(" TOTAL GRUPA: " + keyPart(a[1], 15, 6)); }),
        levelKeyBlock(rt, p.flags, 3), Value(), zeroTotals(10, {7}, 2)));
  output::NewPrintArgs a{};
  a.name = str("INVENTAR");
  a.title = str("Lista de inventariere la data:" + longDate(day));
  a.titles = frame::arrayOf({str(shell::semnatura(rt, "I", output::xMaxWidth(rt), 1))});
  a.columns = cols;
  a.groups = groups;
  // The location is passed for seeking only when the cards begin with it. In the other case the
  // test in keep alone limits the list.
  runInventory(rt, a, c, seekPlace ? place : std::string(), [](Runtime& rt) { return row(rt).str("GEST"); }, 6,
               listChecked);
}

}  // namespace ledgers
