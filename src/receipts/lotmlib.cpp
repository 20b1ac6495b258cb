// Lot look-ups, the stock account of a new lot, imported lines and the
// values over lots for scripts.
#include "receipts/lotmlib.h"

#include <functional>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/journal.h"
#include "frame/tables.h"
#include "goods/icm/icmlib.h"
#include "frame/fields.h"
#include "scripts/cnts.h"
#include "shell/pacexp.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

// Finds lots and turns receipt data into lot records and values. The functions reach their tables
// by alias, so record positions and orders are shared state: an import needs the article and the
// receipt to be current already. For an imported line the stock account is settled first, then the
// VAT rate, then the prices, and the lot is added only once these checks have passed. Values for
// scripts come from walking the lots by key, after which tables, orders and work area are put
// back.
double r2(double x) { return xb::roundHalfAway(x, 2); }

using frame::tableOf;

std::string userName(Runtime& rt, const char* alias) {
  const int n = frame::slotOf(rt, alias);
  return n > 0 ? xb::trimmed(frame::slot(rt, n).userName) : std::string(alias);
}

bool isTrue(const Value& v) { return v.isLogical() && v.asBool(); }

}  // namespace

// On a hit the table stays on the lot and on the order the search left. On a plain miss name and
// version become "" and 0, but when the table cannot be opened the function returns before
// touching them.
bool vfLotm(Runtime& rt, const std::string& key, std::string* name, int* version) {
  frame::OpenTables tables(rt);
  dbf::Table* t = tableOf(rt, "lotm");
  if (!t) {
    if (!tables.tryUse("lotm", "S")) return false;
    t = tableOf(rt, "lotm");
  }
  // Kept before the search, which may change the order; it is put back only on a miss.
  const size_t order = t->order();
  const bool found = frame::seekCode(rt, *t, key, userName(rt, "lotm"));
  if (!found) t->setOrder(order);
  if (found) tables.leaveOn("lotm", t->recno());
  frame::Fields f{*t};
  if (name) *name = found ? f.str("CODMAT") : std::string();
  if (version) *version = found ? int(f.num("NB_UPD")) : 0;
  return found;
}

std::string noStockAccountText(const std::string& location, const std::string& group) {
  // A new installation has no account functions: the text says where a location
  // gets one and what one for goods holds (the type of article and its stock account).
  return "Gest:" + location + " grupa:" + group +
         " - Cont de stoc INEXISTENT ! (Functii conturi: MA, 371)";
}

bool getTipCont(Runtime& rt, const std::string& location, const std::string& group, char lotType, StockAccount* out,
                std::string* refusal) {
  // The account functions are read where the caller has not opened them.
  frame::OpenTables tables(rt);
  if (!tableOf(rt, "cnts")) tables.tryUse("cnts", "S");
  scripts::AccountSet s;
  const bool found = scripts::cntsGetCont(rt, location, group, &s);
  // Filled before the test below, so the caller gets type and account even when the answer is
  // false.
  out->type = s.values[0];
  out->account = s.values[1];
  // An account holding "?" is refused for every lot type, an empty one for all but 'S'. So
  // "371.01" passes, "371.?" does not, and "" passes only for a service.
  if (found && (lotType == 'S' || !xb::alltrim(out->account).empty()) &&
      out->account.find('?') == std::string::npos)
    return true;
  if (refusal) *refusal = noStockAccountText(location, group);
  return false;
}

ImportedPrices fillImportedPrices(char lotType, double pach, double pliv, double pvin, double rate) {
  ImportedPrices p{pach, pliv, pvin};
  const int zeros = (pach == 0) + (pliv == 0) + (pvin == 0);
  // Runs when one or two prices are missing. At rate 19, a purchase price of 100 alone gives
  // delivery 100 and sale 119; a sale price of 119 alone gives delivery and purchase 100. Purchase
  // 100 with sale 150 gives delivery 100 and keeps the 150, because a price that was given is not
  // overwritten.
  if (zeros > 0 && zeros < 3) {
    if (p.pach != 0 && p.pliv == 0) p.pliv = p.pach;
    if (p.pliv != 0 && p.pach == 0) p.pach = p.pliv;
    if (p.pliv != 0 && p.pvin == 0) {
      p.pvin = r2(p.pliv * (100 + rate) / 100);
    } else if (p.pliv == 0 && p.pach == 0 && p.pvin != 0) {
      p.pliv = r2(p.pvin / (100 + rate) * 100);
      p.pach = p.pliv;
    }
  }
  // With all three prices zero the block above is skipped, and these lines leave them at 0.
  if (p.pliv == 0) p.pliv = p.pach;
  if (p.pvin == 0) p.pvin = r2(p.pliv * (100 + rate) / 100);
  p.pinr = p.pach;
  // The base of the mark-up, as the lot form sets it: the registration price
  // of a purchase, the delivery price of a production or a service.
  p.pini = lotType == 'P' || lotType == 'S' ? p.pliv : p.pinr;
  return p;
}

// The rate in force needs a location type beginning with "MA" and a receipt date; without either,
// or when no rate is found, the article's own TVA field decides. With no current article the rate
// is 0.
double lotVatRate(Runtime& rt, const std::string& tipGest, int64_t receiptDate) {
  dbf::Table* n = tableOf(rt, "nomm");
  if (!n || n->eof()) return 0;
  frame::Fields g{*n};
  if (tipGest.rfind("MA", 0) == 0 && receiptDate) {
    goods::RateInForce r = goods::rateInForce(rt, receiptDate, g.str("TVAPOZ"));
    if (r.found) return r.rate;
  }
  return g.num("TVA");
}

std::string lotmCrrind(Runtime& rt) {
  dbf::Table* lots = tableOf(rt, "lotm");
  dbf::Table* goodsT = tableOf(rt, "nomm");
  dbf::Table* tranT = tableOf(rt, "tran");
  if (!lots || !goodsT || !tranT) return "Loturi: fisiere neatasate !";
  auto text = [&](const char* name) {
    Value v = shell::pacReadFld(rt, name);
    return v.isString() ? v.asString() : std::string();
  };
  // A price or quantity that is no number refuses the package, never stored as 0.
  if (const std::string bad = shell::pacNotNumber(rt, {"CANT", "PUACH", "PULIV", "PUVIN"}); !bad.empty()) return bad;
  auto number = [&](const char* name) { return shell::pacNumber(rt, name); };
  frame::Fields tr{*tranT}, ar{*goodsT};
  const std::string flags = rt.getVarOr("TRAN_FL", Value::string("")).isString()
                                ? rt.getVarOr("TRAN_FL", Value::string("")).asString()
                                : std::string();
  // The first flag is the lot type; with no flags the lot is taken as 'C'.
  const char type = flags.empty() ? 'C' : flags[0];
  std::string location = text("GEST");
  // Brings the location to exactly four characters, so "M1" is looked up and stored as "M1" with
  // two spaces.
  location.resize(4, ' ');
  const std::string group = ar.str("GRUPA");
  StockAccount acc;
  std::string refusal;
  if (!getTipCont(rt, location, group, type, &acc, &refusal)) return refusal;
  const double rate = lotVatRate(rt, acc.type, tr.date("DATAINT"));
  ImportedPrices p = fillImportedPrices(type, number("PUACH"), number("PULIV"), number("PUVIN"), rate);

  // Tested before the record is added, so a value that does not fit its field cannot leave a
  // half-filled lot behind.
  const std::string unfit = shell::pacUnfit(*lots, {{"STOCI", number("CANT")}, {"PACH", p.pach}, {"PLIV", p.pliv},
                                                    {"PVIN", p.pvin}, {"PINR", p.pinr}, {"PINI", p.pini}});
  if (!unfit.empty()) return unfit;

  auto& w = xdb::workAreas(rt);
  // The lots area is selected for the append, and the caller's area comes back on the failure path
  // as well as on success.
  const int old = w.currentArea();
  w.selectArea(frame::slotOf(rt, "lotm"));
  if (!frame::addRecJournaled(rt, "lotm")) {
    w.selectArea(old);
    return "Loturi: adaugare nereusita !";
  }
  frame::Fields l{*lots};
  l.put("NRTRAN", tr.str("NRTRAN"));
  l.put("CODMAT", ar.str("COD"));
  l.put("GEST", location);
  l.put("TIP", std::string(1, type));
  l.put("TIPGEST", acc.type);
  l.put("GRUPA", group);
  l.put("CONT", acc.account);
  l.put("MONEDA", tr.str("MONEDA"));
  l.put("STOCI", number("CANT"));
  l.put("PACH", p.pach);
  l.put("PLIV", p.pliv);
  l.put("PVIN", p.pvin);
  l.put("PINR", p.pinr);
  l.put("PINI", p.pini);
  l.put("NB_UPD", 0.0);
  lots->commit();
  w.selectArea(old);
  // Set only after the lot is committed; every earlier return leaves the package line unmarked.
  shell::pacWriteFld(rt, "REZOLVAT", Value::logical(true));
  return "";
}

Value lotmPret(Runtime& rt, const Value& key, const Value& condition, const Value& mode, const Value& expression) {
  if (!key.isString()) frame::zEnd(rt, 1, "cheia incorecta/netransmisa in lotmPvin()");
  std::shared_ptr<xb::CompiledExpr> cond, expr;
  try {
    // A condition that is empty or no string counts as .T., so every lot of a validated receipt
    // qualifies.
    cond = rt.compile(condition.isString() && !xb::alltrim(condition.asString()).empty() ? condition.asString()
                                                                                         : std::string(".T."));
  } catch (...) {
    frame::zEnd(rt, 1, "de sintaxa in parametrul valoare din lotmPvin()");
  }
  expr = rt.compile(expression.isString() ? expression.asString() : std::string("0"));
  const std::string m = mode.isString() ? mode.asString() : std::string();
  auto& w = xdb::workAreas(rt);
  frame::OpenTables tables(rt);
  if (!tableOf(rt, "lotm") && !tables.use("lotm", "S")) return Value::number(0);
  if (!tableOf(rt, "tran") && !tables.use("tran", "S")) return Value::number(0);
  dbf::Table& lots = *tableOf(rt, "lotm");
  dbf::Table& tran = *tableOf(rt, "tran");
  const int old = w.currentArea();
  const size_t order = lots.order(), tranOrder = tran.order();
  const uint32_t rec = lots.recno(), tranRec = tran.recno();
  // Declared after tables and so destroyed before it: positions are restored while the areas are
  // still open, also when an expression throws.
  struct Back {
    std::function<void()> f;
    ~Back() { f(); }
  } back{[&] {
    lots.setOrder(order);
    lots.goTo(rec);
    tran.setOrder(tranOrder);
    tran.goTo(tranRec);
    w.selectArea(old);
  }};
  lots.setOrder(2);
  tran.setOrder(1);
  w.selectArea(frame::slotOf(rt, "lotm"));
  const std::string k = key.asString();
  frame::Fields l{lots}, t{tran};
  // Seeks the lot's receipt first and requires a 'V' in STARE. The lots area is then selected
  // again, because the condition's field names are read from the current area.
  auto counts = [&]() {
    if (!tran.seek(l.str("NRTRAN")) || t.str("STARE").find('V') == std::string::npos) return false;
    w.selectArea(frame::slotOf(rt, "lotm"));
    return isTrue(rt.eval(*cond));
  };
  auto value = [&]() {
    w.selectArea(frame::slotOf(rt, "lotm"));
    return rt.eval(*expr);
  };
  // The letters are case-sensitive. With values 5, 3, 8 in key order, "m" gives 3, "M" 8, "S" 16
  // and "t" 5; with none of these letters the last lot gives 8. If several are present, sum goes
  // before minimum and minimum before maximum.
  const bool min = m.find('m') != std::string::npos, max = m.find('M') != std::string::npos,
             sum = m.find('S') != std::string::npos;
  if (min || max || sum || m.find('t') != std::string::npos) {
    bool any = false;
    double acc = 0;
    for (lots.seek(k, true); !lots.eof() && lots.currentKey().compare(0, k.size(), k) == 0; lots.skip(1)) {
      if (!counts()) continue;
      Value v = value();
      if (!min && !max && !sum) return v;  // "t": the first
      const double x = v.isNumber() ? v.asNumber() : 0;
      // The first value starts the result, so a minimum is not pulled down to the initial 0.
      if (!any) acc = x;
      else if (sum) acc += x;
      else if (min) acc = std::min(acc, x);
      else acc = std::max(acc, x);
      any = true;
    }
    return Value::number(any ? acc : 0);
  }
  // The last lot of the key: searched backwards from its end.
  if (!lots.seek(k, true, true) && lots.eof()) lots.goBottom();
  // Keys above the prefix are stepped over and the first one below it ends the walk, so a key
  // without lots gives 0.
  for (; !lots.bof() && !lots.eof(); lots.skip(-1)) {
    const std::string ck = lots.currentKey();
    if (ck.compare(0, k.size(), k) > 0) continue;
    if (ck.compare(0, k.size(), k) < 0) break;
    if (counts()) return value();
  }
  return Value::number(0);
}

}  // namespace receipts
