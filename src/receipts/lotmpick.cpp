// The lot pick lists of an output line.
#include "receipts/lotmpick.h"

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/options.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "receipts/lotmfil.h"
#include "frame/fields.h"
#include "receipts/worktable.h"
#include "shell/operations/operations.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

namespace key = con::key;
using frame::num;
using frame::str;

using frame::tableOf;

// The state of a lot's receipt ("" when the receipt is missing); the receipts stay where they were.
std::string receiptState(Runtime& rt, const std::string& number) {
  dbf::Table* t = tableOf(rt, "tran");
  if (!t) return "";
  const uint32_t rec = t->recno();
  const size_t order = t->order();
  if (t->indexCount() >= 1) t->setOrder(1);
  std::string state;
  if (t->seek(number) && !t->deleted()) state = frame::Fields{*t}.str("STARE");
  t->setOrder(order);
  t->goTo(rec);
  return state;
}

double lotStock(dbf::Table& t) {
  frame::Fields f{t};
  // Subtracting binary fractions leaves a residue: 0.3 - 0.1 gives 0.19999999999999998, which
  // rounds to 0.2. Three decimals match the stock column.
  return xb::roundHalfAway(f.num("STOCI") - f.num("IESIRI"), 3);
}

// Builds one list column. match is block text taking the cell's value v and the filter text f; an
// empty match, an order of 0 or an absent f1 goes on as a nil value.
Value column(Runtime& rt, const std::string& heading, std::function<Value(Runtime&)> value,
             const std::string& picture = "", const std::string& kind = "", const std::string& match = "",
             const std::string& filter = "", int order = 0, std::function<void(Runtime&)> f1 = {}) {
  Value help;
  if (f1)
    help = frame::nativeBlock(rt, [f1](Runtime& rt) {
      f1(rt);
      return Value();
    });
  return frame::newFColumn(rt, str(heading), frame::nativeBlock(rt, std::move(value)), str(picture), str(kind),
                           match.empty() ? Value() : frame::block(rt, match), str(filter),
                           order ? num(order) : Value(), help, Value());
}

}  // namespace

std::string availabilityExpression(Runtime& rt) {
  Value v = rt.getVarOr("XF_FILTLOT2");
  if (v.isString() && !xb::trimmed(v.asString()).empty()) {
    try {
      // Compiled only to see whether it can be: text that does not compile falls through to the
      // default, which then also replaces it in the memvar. Without this a bad text would fail
      // later, when the list compiles its mark.
      rt.compile(v.asString());
      return v.asString();
    } catch (const std::exception&) {
    }
  }
  if (rt.isVariable("XF_FILTLOT2")) rt.setVar("XF_FILTLOT2", str(kDefaultAvailability));
  else rt.declarePublic("XF_FILTLOT2", str(kDefaultAvailability));
  return kDefaultAvailability;
}

void xHlotDisp(Runtime& rt) {
  frame::showHelp(rt, Value(), Value(), "LOTURI DISPONIBILE PENTRU VINZARE",
                  {"Loturile disponibile pentru vinzare sint:", "   - loturile care au stoc > 0",
                   "   - loturile din rapoarte de productie/servicii", "     in care stocul initial = 0",
                   "Aceste loturi sint marcate cu: * "});
}

bool hlpLotmf(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& articleIn,
              const std::string& priceKind, LotChoice* chosen, bool typing) {
  frame::OpenTables tables(rt);
  // Without the receipts the list still opens; receiptState then gives "" and the state column
  // five blanks.
  tables.tryUse("tran", "RS");
  const std::string prefix(xb::rtrim(articleIn));
  // Counted after trimming: a code that does not fill all 15 characters is taken as a prefix, so
  // AB12 also lists the lots of AB123.
  const bool full = prefix.size() >= 15;
  const bool sale = xb::upper(priceKind).find('V') != std::string::npos;
  // Compiled once for the list and shared by the callbacks that keep it, then evaluated for the
  // lot current at each row.
  auto mark = std::make_shared<xb::Value>(frame::block(rt, "{|| " + availabilityExpression(rt) + "}"));

  frame::PickList p;
  p.alias = "lotm";
  p.mode = "RS";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  p.order = 3;
  p.typeChoice = false;
  p.startColumn = full ? 6 : 2;
  p.position = [prefix](dbf::Table& t) {
    if (t.indexCount() >= 3) t.setOrder(3);
    t.seek(prefix, true);
  };
  p.moreColumns = [full, prefix, sale, mark](Runtime& rt, const Value& cols) {
    auto& it = cols.arrayPtr()->items;
    auto field = [](const char* name) {
      return [name](Runtime& rt) {
        dbf::Table* t = tableOf(rt, "lotm");
        return t ? str(frame::Fields{*t}.str(name)) : str("");
      };
    };
    // The block is true when the first letter of the type differs from the filter, so with the
    // preset C a type beginning with C fails and others pass.
    it.push_back(column(rt, "Tip", field("TIPGEST"), "", "N", "{|v, f| !(LEFT(v, 1) == f)}", "C"));
    if (full)
      it.push_back(column(rt, "  Cod articol  ", field("CODMAT"), "", "N", "{|v, f| v == f}", frame::padded(prefix, 15), 3));
    else
      it.push_back(column(rt, "  Cod articol  ", field("CODMAT"), "", "", frame::kPrefixMatch, prefix, 3));
    it.push_back(column(
        rt, "Stare",
        [](Runtime& rt) {
          dbf::Table* t = tableOf(rt, "lotm");
          return str(t ? frame::padded(receiptState(rt, frame::Fields{*t}.str("NRTRAN")), 5) : std::string(5, ' '));
        },
        "", "N", "{|v, f| f $ v}", "V"));
    it.push_back(column(rt, "Gest", field("GEST"), "", "", frame::kPrefixMatch, "", 2));
    it.push_back(column(rt, "Nr.rec", field("NRTRAN"), "", "", frame::kPrefixMatch, "", 1));
    // An expression that does not give a logical value counts as not available. With the default
    // one, 10 in and 4 out is marked, 10 in and 10 out is not, and a lot with STOCI 0 is marked
    // whatever has gone out.
    it.push_back(column(
        rt, "D",
        [mark](Runtime& rt) {
          Value v = rt.evalBlock(*mark);
          return str(v.isLogical() && v.asBool() ? "*" : " ");
        },
        "", "", "{|v, f| v == f}", "*", 0, xHlotDisp));
    it.push_back(column(
        rt, "     Stoc   ",
        [](Runtime& rt) {
          dbf::Table* t = tableOf(rt, "lotm");
          return Value::number(t ? lotStock(*t) : 0, 12, 3);
        },
        "99999999.999"));
    it.push_back(column(
        rt, sale ? "Pret vanzare" : "Pret livrare",
        [sale](Runtime& rt) {
          dbf::Table* t = tableOf(rt, "lotm");
          return Value::number(t ? frame::Fields{*t}.num(sale ? "PVIN" : "PLIV") : 0, 12, 2);
        },
        "999999999.99"));
    if (full)
      it.push_back(column(rt, "Data exp", [](Runtime& rt) {
        dbf::Table* t = tableOf(rt, "lotm");
        const int64_t d = t ? frame::Fields{*t}.date("DATAEXP") : 0;
        return d ? Value::date(d) : Value::date(0);
      }));
    const int width = full ? 20 : 19;
    it.push_back(column(rt, frame::padded("Observatii", width), [width](Runtime& rt) {
      dbf::Table* t = tableOf(rt, "lotm");
      return str(frame::padded(t ? frame::Fields{*t}.str("OBS") : std::string(), width));
    }));
  };
  frame::pickSupplementary(p, shell::ops::readHlpCol(rt, "INTRARI_LOTURI", "HLP_COL"));
  p.keys.push_back({key::alt_char('V'), "Alt V      - Vizualizare lot",
                    [](Runtime& rt) { opLotm(rt, "V", "S"); }});
  LotChoice choice;
  // The keys are copied as strings at the moment of choice, because the lot table may have moved
  // by the time they are used below.
  p.chosen = [&choice](dbf::Table& t) {
    frame::Fields f{t};
    choice = {f.str("GEST"), f.str("NRTRAN"), f.str("CODMAT")};
  };
  if (!frame::pickFrom(rt, p)) return false;
  if (chosen) *chosen = choice;
  // The location answers a full code, the completed article code answers a prefix; both are
  // trimmed and followed by Enter.
  if (typing)
    frame::typeAhead(rt, std::string(xb::rtrim(full ? choice.location : choice.article)), {key::Enter});
  return true;
}

// Works in three steps: the interchangeable articles are gathered, their stocks copied into a
// temporary indexed table, and a window opened on that table. The lot table itself is only read.
bool hlpLotme(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& articleIn,
              const std::string& at, bool fromLine, bool withEnter, LotChoice* chosen) {
  frame::OpenTables tables(rt);
  if (!tables.use("lotm", "RS") || !tables.use("nomm", "RS")) return false;
  tables.tryUse("tran", "RS");
  using namespace dbf;
  // STR sorts as text, so the sign is split off. Non-negative stocks get A and the complement from
  // DESCEND; negatives get B and sort after them by plain text, where the position of the minus
  // sign orders them. Stocks 12, 3, -5 and -10 come in this sequence, and the delivery price
  // breaks ties the same way. LOTE1 groups by location first, LOTE2 by article.
  WorkTable work(rt, "LOTECH",
                 {charField("CODMAT", 15), charField("DENUM", 30), charField("UM", 3), charField("GEST", 4),
                  charField("NRTRAN", 6), numField("STOC", 12, 3), numField("PLIV", 12, 2), numField("PVIN", 12, 2)},
                 "cech",
                 {{"LOTE1", "GEST+CODMAT+IF(STOC>=0,'A'+DESCEND(STR(STOC,12,3)),'B'+STR(STOC,12,3))+"
                            "IF(PLIV>=0,'A'+DESCEND(STR(PLIV,12,3)),'B'+STR(PLIV,12,3))"},
                  {"LOTE2", "CODMAT+IF(STOC>=0,'A'+DESCEND(STR(STOC,12,3)),'B'+STR(STOC,12,3))+"
                            "IF(PLIV>=0,'A'+DESCEND(STR(PLIV,12,3)),'B'+STR(PLIV,12,3))"}});
  if (!work.ok()) {
    frame::showError(rt, "Crearea/deschidere fisier manevra nereusita: Coduri echivalenta");
    return false;
  }
  dbf::Table& goods = *tableOf(rt, "nomm");
  dbf::Table& lots = *tableOf(rt, "lotm");
  const std::string code(xb::rtrim(articleIn));
  // The article and, through its equivalence code, the articles interchangeable with it.
  struct Article {
    std::string code, name, unit;
  };
  std::vector<Article> articles;
  if (goods.indexCount() >= 1) goods.setOrder(1);
  if (goods.seek(frame::padded(code, 15)) && !goods.deleted()) {
    frame::Fields g{goods};
    const std::string group = g.str("COD_ECH");
    // A blank equivalence code would match the other articles that have none, so it is not used
    // for grouping and the article stands alone.
    if (!xb::trimmed(group).empty() && goods.indexCount() >= 5) {
      goods.setOrder(5);
      // group was copied before the walk, while g reads whichever record goods stands on, so the
      // loop collects each article's own values.
      for (goods.seek(group, true); !goods.eof() && frame::Fields{goods}.str("COD_ECH") == group; goods.skip(1))
        if (!goods.deleted()) articles.push_back({g.str("COD"), g.str("DENUM"), g.str("UM")});
    } else {
      articles.push_back({g.str("COD"), g.str("DENUM"), g.str("UM")});
    }
  } else {
    // A code missing from the catalogue is still searched for among the lots, with blank name and
    // unit.
    articles.push_back({frame::padded(code, 15), std::string(30, ' '), "   "});
  }
  if (lots.indexCount() >= 3) lots.setOrder(3);
  dbf::Table& w = work.table();
  frame::Fields out{w};
  for (const Article& a : articles) {
    frame::Fields l{lots};
    // a.code has the full field width, so the equality stops the walk at the first lot of another
    // article.
    for (lots.seek(a.code, true); !lots.eof() && l.str("CODMAT") == a.code; lots.skip(1)) {
      if (lots.deleted()) continue;
      const double stock = xb::roundHalfAway(l.num("STOCI") - l.num("IESIRI"), 2);
      // Negative stocks stay in the list; only zero is dropped. The receipt's state must contain
      // V, so a lot whose receipt is missing is dropped too.
      if (stock == 0 || receiptState(rt, l.str("NRTRAN")).find('V') == std::string::npos) continue;
      w.appendBlank();
      out.put("CODMAT", a.code);
      out.put("DENUM", a.name);
      out.put("UM", a.unit);
      out.put("GEST", l.str("GEST"));
      out.put("NRTRAN", l.str("NRTRAN"));
      out.put("STOC", stock);
      out.put("PLIV", l.num("PLIV"));
      out.put("PVIN", l.num("PVIN"));
    }
  }
  w.commit();

  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  areas.selectArea(work.area());
  // The cells hold w by reference, which works as long as the window is finished with before work
  // leaves scope.
  auto cell = [&w](const char* name) {
    return [&w, name](Runtime&) -> Value {
      const int i = w.fieldIndex(name);
      // The first letter decides the decimals: STOC gets 3, PLIV and PVIN get 2.
      if (w.field(size_t(i)).type == dbf::FieldType::Numeric) return Value::number(w.getNumber(size_t(i)), 12, name[0] == 'S' ? 3 : 2);
      return str(w.getString(size_t(i)));
    };
  };
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  it.push_back(column(rt, "Gest", cell("GEST"), "", "", frame::kPrefixMatch, "", 1));
  it.push_back(column(rt, "  Cod articol  ", cell("CODMAT"), "", "", frame::kPrefixMatch, "", 2));
  it.push_back(column(rt, "           Denumire            ", cell("DENUM"), "", "", "{|v, f| UPPER(f) $ UPPER(v)}"));
  it.push_back(column(rt, "     Stoc   ", cell("STOC"), "99999999.999"));
  it.push_back(column(rt, "Pret livrare", cell("PLIV"), "999999999.99"));
  Value sel = Value::newArray(frame::fileWinSel::Count);
  frame::setElement(sel, frame::fileWinSel::Area, num(work.area()));
  frame::setElement(sel, frame::fileWinSel::Column, num(1));
  const std::string lotsName = frame::slot(rt, frame::slotOf(rt, "lotm")).userName;
  frame::Window fw = frame::newFileWindow(rt, str("O"), top, left, bottom, Value(),
                                          str(std::string(xb::rtrim(lotsName)) + "/Articole echivalente cu " + code),
                                          str("HELP"), cols, sel);
  // The two blocks end the window with true or false, and that value is what popupWindow's result
  // is tested for below.
  frame::setKey(fw.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  frame::setKey(fw.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  // Opened on the calling line's location and article, else on the article.
  const std::string from(xb::rtrim(at));
  // GEST takes four characters, so a longer text such as 0001AB12 is sought as location plus
  // article in LOTE1; a shorter one is sought in LOTE2.
  if (from.size() > 4 && w.indexCount() >= 1) {
    w.setOrder(1);
    w.seek(from, true);
  } else if (w.indexCount() >= 2) {
    w.setOrder(2);
    w.seek(from.empty() ? code : from, true);
  }
  // A seek past the last key would leave no row to start on.
  if (w.eof()) w.goTop();
  if (!w.eof()) frame::fwStartAt(fw, w.recno());
  Value r = frame::popupWindow(rt, fw);
  // The eof test keeps Enter on an empty list from counting as a choice.
  const bool picked = r.isLogical() && r.asBool() && !w.eof();
  LotChoice choice;
  if (picked) choice = {out.str("GEST"), out.str("NRTRAN"), out.str("CODMAT")};
  areas.selectArea(caller);
  if (!picked) return false;
  if (chosen) *chosen = choice;
  if (fromLine) frame::typeAhead(rt, std::string(xb::rtrim(choice.article)), {key::Enter});
  else frame::typeAhead(rt, std::string(xb::rtrim(choice.article)), withEnter ? std::vector<int>{key::Enter} : std::vector<int>{});
  return true;
}

void registerLotPicks(Runtime& rt) {
  // Arguments count from 0: 3 is the article code and 6 the price kind; 4 and 5 are results,
  // written only after a choice, so the caller's location and receipt survive a cancelled list.
  rt.registerFunction("HLP_LOTMF", [](Runtime& rt, xb::Args& a) {
    LotChoice c;
    const bool ok = hlpLotmf(rt, a[0], a[1], a[2], a.str(3), a.str(6), &c);
    if (ok) {
      a.set(4, str(c.location));
      a.set(5, str(c.receipt));
    }
    return Value::logical(ok);
  });
  rt.registerFunction("X_HLOTDISP", [](Runtime& rt, xb::Args&) {
    xHlotDisp(rt);
    return Value();
  });
  rt.registerFunction("HLP_LOTME", [](Runtime& rt, xb::Args& a) {
    LotChoice c;
    // From an output line's form its location and article place the list.
    const bool fromLine = rt.isVariable("FACR_GEST") && rt.isVariable("FACR_CODMAT");
    std::string at = a.str(3);
    if (fromLine) {
      // Both variables must hold text to replace the article code of argument 3; the location goes
      // first, as in the key of LOTE1.
      Value g = rt.getVar("FACR_GEST"), m = rt.getVar("FACR_CODMAT");
      if (g.isString() && m.isString()) at = g.asString() + m.asString();
    }
    const bool ok = hlpLotme(rt, a[0], a[1], a[2], a.str(3), at, fromLine, a.logical(6, true), &c);
    if (ok) {
      a.set(4, str(c.location));
      a.set(5, str(c.receipt));
    }
    return Value::logical(ok);
  });
}

}  // namespace receipts
