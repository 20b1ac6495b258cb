/*
 * Turns one package line of an imported output document into one or more lines drawn from stock
 * lots. facrCrrind collects the article's usable lots, drawFromLots shares the quantity among
 * them, and each share passes through a fresh line buffer, acceptArticle and importedPrices before
 * it is added and written. What each lot has given is remembered per lot record across calls, so
 * resetLotDrawing has to run before a new import. Prices missing from the package are derived from
 * the given ones or from the lot's cost.
 */
#include "invoices/facr/facrcrr.h"

#include <cmath>
#include <map>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/journal.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "invoices/facr/facr.h"
#include "frame/fields.h"
#include "shell/pacexp.h"
#include "xbase/display.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using frame::Fields;

namespace {

double r2(double x) { return xb::roundHalfAway(x, 2); }
// Quantities are rounded after each step, which lets the drawing compare them with 0 exactly.
double r3(double x) { return xb::roundHalfAway(x, 3); }

// What the lines of the running import took from each lot, by its record:
// the lots' outputs change only at validation, so every later line must
// see what the earlier ones drew, from whichever lot of the key.
struct DrawState {
  std::map<uint32_t, double> taken;
};

double number(Runtime& rt, const char* name) { return shell::pacNumber(rt, name); }

// The lot passes the condition the document type's initialisation put on the lots.
bool passesFilter(Runtime& rt, dbf::Table& lots) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* a = frame::areaOf(rt, "lotm");
  // No filter on the lots' area means that every lot passes.
  if (!a || a->filterBlock.isNil()) return true;
  const int caller = w.currentArea();
  // The block is evaluated with the lots' area selected, as its field names refer to the current
  // area; the caller's area is selected again afterwards. A result that is not logical counts as a
  // refusal.
  w.selectArea(a->number);
  const Value ok = rt.evalBlock(a->filterBlock);
  w.selectArea(caller);
  (void)lots;
  return ok.isLogical() && ok.asBool();
}

}  // namespace

// Drawing 10 from lots with 4 and 3 available gives 4 and 6, the last lot being over-drawn by 3.
// With a third lot that has no input, the result is 4, 3 and 3. Returning 5 to lots at -2 and 6
// gives -2 and -3.
std::vector<LotDraw> drawFromLots(double quantity, const std::vector<LotStock>& lots) {
  std::vector<LotDraw> out;
  double rest = r3(quantity);
  if (rest == 0 || !std::isfinite(rest) || lots.empty()) return out;
  const bool positive = rest > 0;
  const double sign = positive ? 1 : -1;
  const int n = int(lots.size());
  // A working copy of the outputs, so that each take lowers what the same lot can still give
  // within this draw.
  std::vector<double> outs;
  for (const LotStock& l : lots) outs.push_back(l.out);
  auto available = [&](int i) { return r3(lots[size_t(i)].stock - outs[size_t(i)]); };
  int stocked = -1, over = -1, exhausted = -1, empty = -1;
  // Each index ends on the last lot of its kind. A lot with neither input nor output is both
  // exhausted and empty.
  for (int i = 0; i < n; ++i) {
    const double a = available(i);
    if (a > 0) stocked = i;
    if (a < 0) over = i;
    if (a == 0) exhausted = i;
    if (lots[size_t(i)].stock == 0) empty = i;
  }
  // The lots of the quantity's own kind are walked from the first; the
  // fallback takes what they could not.
  const int own = positive ? stocked : over, other = positive ? over : stocked;
  // Order of preference: the last lot of the quantity's own kind, one without input, one of the
  // opposite kind, an exhausted one. As the list is not empty, one of them exists.
  int fallback = own >= 0 ? own : empty >= 0 ? empty : other >= 0 ? other : exhausted;
  bool walking = own >= 0;
  int at = 0, guard = 0;
  while (rest != 0) {
    ++guard;
    if (walking && at >= n) walking = false;
    const int i = walking ? at : fallback;
    // What the lot can give (a return: take back) before it changes kind.
    const double room = sign * available(i);
    double take = 0;
    if (i == fallback) {
      const int next = empty >= 0 && empty != i ? empty : other >= 0 && other != i ? other : -1;
      if (room > sign * rest) {
        take = rest;
      } else if (room > 0 && next >= 0 && guard < 4 * n) {
        take = sign * room;
        fallback = next;
        walking = false;
      } else {
        take = rest;
      }
    } else if (room > 0) {
      take = sign * std::min(room, sign * rest);
    }
    if (take != 0) {
      out.push_back({size_t(i), r3(take)});
      outs[size_t(i)] = r3(outs[size_t(i)] + take);
      rest = r3(rest - take);
    }
    if (walking) ++at;
  }
  return out;
}

void importedPrices(LinePrices& p, const LineFlags& f, const GivenPrices& g) {
  double delivery = g.delivery, sale = g.sale, inCurrency = g.saleInCurrency;
  // Settled first, because a price given only in currency becomes the sale price from which
  // delivery is then derived. At rate 4.5, 10 in currency gives 45.00, replacing any given sale
  // price; a sale price of 45 alone gives 10.0000.
  if (!g.currency.empty() && g.rate != 0) {
    if (inCurrency != 0)
      sale = r2(g.rate * inCurrency);
    else if (sale != 0)
      inCurrency = xb::roundHalfAway(sale / g.rate, 4);
  }
  if (delivery == 0 && sale == 0) {
    delivery = sale = g.lotCost;
  } else if (sale == 0) {
    // With p.icm 19, a delivery price of 100 gives a sale price of 119.00; the branch below goes
    // back from 119 to 100.00.
    sale = r2(delivery * (100 + p.icm) / 100);
  } else if (delivery == 0) {
    delivery = r2(sale / (100 + p.icm) * 100);
  }
  p.puliv = delivery;
  p.puvin = sale;
  p.pudol = inCurrency;
  facrCalcul(p, f);
}

void resetLotDrawing(Runtime& rt) { rt.state<DrawState>().taken.clear(); }

std::string facrCrrind(Runtime& rt) {
  // A line carries its quantity; one that is no number is refused, never drawn.
  if (shell::pacReadFld(rt, "CANT").isNil()) return "Cantitate absenta (campul CANT) in pachet !";
  if (const std::string bad = shell::pacNotNumber(rt, {"CANT", "PULIV", "PUVIN", "PUVINV"}); !bad.empty()) return bad;
  const double quantity = r3(number(rt, "CANT"));
  // A quantity that rounds to 0 at three decimals, such as 0.0004, is accepted without writing a
  // line.
  if (quantity == 0) return "";
  dbf::Table* lots = frame::tableOf(rt, "lotm");
  dbf::Table* receipts = frame::tableOf(rt, "tran");
  dbf::Table* goods = frame::tableOf(rt, "nomm");
  if (!lots || !receipts || !goods) return "Loturi: fisiere neatasate !";
  const std::string article = frame::padded(shell::pacText(rt, "CODMAT"), 15);
  const std::string store = xb::trimmed(shell::pacText(rt, "GEST"));
  DrawState& state = rt.state<DrawState>();

  // The article's lots in the store (or in every store) whose receipt is validated.
  std::vector<uint32_t> records;
  std::vector<LotStock> stocks;
  {
    const uint32_t rec = lots->recno();
    const size_t order = lots->order();
    // Without a store the walk uses order 3, by article; with one it uses order 2, whose key
    // begins with the store padded to 4.
    const std::string key = store.empty() ? article : frame::padded(store, 4) + article;
    lots->setOrder(store.empty() ? 3 : 2);
    Fields l{*lots};
    // The soft seek may stop at a later key, so the prefix comparison both rejects that and ends
    // the walk.
    for (lots->seek(key, true); !lots->eof() && lots->currentKey().compare(0, key.size(), key) == 0; lots->skip(1)) {
      if (lots->deleted()) continue;
      const size_t to = receipts->order();
      receipts->setOrder(1);
      const bool validated = receipts->seek(l.str("NRTRAN")) && !receipts->deleted() &&
                             Fields{*receipts}.str("STARE").find('V') != std::string::npos;
      receipts->setOrder(to);
      if (!validated || !passesFilter(rt, *lots)) continue;
      records.push_back(lots->recno());
      // A lot with IESIRI 2 from which this import already drew 3 enters with outputs of 5.
      stocks.push_back({l.num("STOCI"), r3(l.num("IESIRI") + state.taken[lots->recno()])});
    }
    lots->setOrder(order);
    lots->goTo(rec);
  }
  if (records.empty()) {
    std::string name;
    if (goods->seek(article) && !goods->deleted()) name = Fields{*goods}.trimmed("DENUM");
    return xb::trimmed(article) + "-" + name + " s-a vindut, si nu exista in loturi";
  }

  const frame::Entity& e = facrEntity(rt);
  const LineHeader h = currentHeader(rt);
  for (const LotDraw& d : drawFromLots(quantity, stocks)) {
    frame::EntityBuffer buffer(rt, e, 'A');
    facrInit(rt);
    // Follows facrInit and precedes acceptArticle, which needs the flags and the rate it puts into
    // the buffer.
    readHeader(rt);
    lots->goTo(records[d.lot]);
    Fields l{*lots};
    rt.setVar("FACR_CODMAT", Value::string(article));
    // Restarts the change count for each share, so acceptArticle is the first change and does not
    // run the RFACR script.
    newLineForm(rt);
    acceptArticle(rt);
    // Set after acceptArticle, which would otherwise overwrite the package's description with the
    // article's.
    if (shell::pacGiven(rt, "DESCR")) rt.setVar("FACR_DESCR", Value::string(frame::padded(shell::pacText(rt, "DESCR"), 80)));
    if (shell::pacGiven(rt, "CENT")) rt.setVar("FACR_CENT", Value::string(frame::padded(shell::pacText(rt, "CENT"), 4)));
    rt.setVar("FACR_GEST", Value::string(l.str("GEST")));
    rt.setVar("FACR_NRTRAN", Value::string(l.str("NRTRAN")));
    if (frame::entityTable(rt, e).fieldIndex("CODPREL") >= 0 && l.has("CODPREL"))
      rt.setVar("FACR_CODPREL", Value::string(l.str("CODPREL")));
    LinePrices p = pricesFromBuffer(rt);
    // chooseLot is not called on this path, so the share's quantity and the lot's cost prices are
    // set directly.
    p.cant = d.quantity;
    p.pucont = l.num("PCONT");
    p.puini = l.num("PINI");
    GivenPrices g;
    g.delivery = number(rt, "PULIV");
    g.sale = number(rt, "PUVIN");
    g.saleInCurrency = number(rt, "PUVINV");
    g.currency = xb::trimmed(h.currency);
    g.rate = h.rate;
    g.lotCost = l.num("PCONT");
    importedPrices(p, bufferFlags(rt), g);
    pricesToBuffer(rt, p);
    dbf::Table& t = frame::entityTable(rt, e);
    if (!frame::addRecJournaled(rt, "facr")) return "Loturi de iesire: rindul nu s-a putut adauga !";
    facrWrite(rt);
    t.commit();
    // Counted only once the line is written, so the next package line sees this share as already
    // taken.
    state.taken[records[d.lot]] = r3(state.taken[records[d.lot]] + d.quantity);
  }
  return "";
}

}  // namespace invoices
