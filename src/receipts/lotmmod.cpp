// The selective recalculations over the lots of the lots browse: groups and
// stock accounts from the catalogue and the account functions (LOTM_CONT),
// delivery and sale prices by one of three algorithms (LOTM_MODPVIN).
// Both write the lots in place under the whole table's lock and advance each
// written lot's version, so that a lot form open elsewhere cannot save its
// older prices or account over them.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/oplog.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/memowin.h"
#include "receipts/lotm_prices.h"
#include "receipts/lotmall.h"
#include "receipts/lotmlib.h"
#include "frame/fields.h"
#include "services/common.h"
#include "shell/access.h"
#include "shell/company.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::num;
using frame::str;
using frame::tableOf;

double r2(double v) { return xb::roundHalfAway(v, 2); }

// The catalogue's record of an article made current (false: none).
bool findArticle(Runtime& rt, const std::string& code) {
  dbf::Table* t = tableOf(rt, "nomm");
  if (!t) return false;
  // The catalogue may stand on another order when this is called. The seek needs order 1 and the
  // code padded to 15 characters; the order is left at 1 and, on success, the article's record
  // stays current for the caller to read.
  if (t->indexCount() >= 1) t->setOrder(1);
  return t->seek(frame::padded(code, 15)) && !t->deleted();
}

// Walks the lots the browse's window selects (the whole table without
// one), the lot table locked whole and the run inside one log entry.
class LotRun {
 public:
  // Construction goes in stages: the position is noted, the table locked, the log locked, the log
  // entry opened. A stage that fails returns early, and locked_ and logged_ tell the destructor
  // which stages it has to undo. Callers must test ready() before walking, since a failed run is
  // still a constructed object.
  LotRun(Runtime& rt, const std::string& logText) : rt_(rt), w_(rt.getVarOr("X_WFILE")) {
    lots_ = tableOf(rt, "lotm");
    if (!lots_) return;
    auto& areas = xdb::workAreas(rt);
    caller_ = areas.currentArea();
    areas.selectArea(frame::slotOf(rt, "lotm"));
    // 0 means no position to return to; the destructor then leaves the lot table where the walk
    // ended.
    rec_ = lots_->eof() ? 0 : lots_->recno();
    if (!frame::filLock(rt, Value())) return;
    locked_ = true;
    if (!frame::logLock(rt)) {
      frame::showError(rt, frame::kLogLocked);
      return;
    }
    logged_ = true;
    frame::zLog(rt, "<", Value(), str(logText));
  }
  ~LotRun() {
    if (!lots_) return;
    if (locked_) {
      // The writes are committed before the lock goes, so no other station can lock the table
      // between the writes and their commit.
      lots_->commit();
      lots_->unlockAll();
    }
    if (logged_) {
      frame::zLog(rt_, ">");
      frame::logUnlock(rt_);
    }
    // The record is put back before the window is refreshed on it, and the caller's area is
    // selected last because the steps before may select others.
    if (rec_) lots_->goTo(rec_);
    if (w_.valid() && w_.kind() == 'f') frame::fwRefreshPos(rt_, w_, rec_, false);
    xdb::workAreas(rt_).selectArea(caller_);
  }
  bool ready() const { return logged_; }
  dbf::Table& lots() { return *lots_; }

  // fn on every lot; the lot table selected for it.
  template <class Fn>
  void each(Fn fn) {
    auto& areas = xdb::workAreas(rt_);
    const int area = frame::slotOf(rt_, "lotm");
    const bool window = w_.valid() && w_.kind() == 'f';
    int seen = 0;
    auto step = [&] {
      if (++seen % 50 == 1)
        frame::bottomLine(rt_,
                          "Asteptati ! Lotul " + frame::Fields{*lots_}.str("NRTRAN") + "/" +
                              std::string(xb::rtrim(frame::Fields{*lots_}.str("CODMAT"))),
                          frame::paletteItem::Help);
      // fn may look up other tables or move this one. The record and the selected area are put
      // back here, since the skip that follows goes on from the current record.
      const uint32_t at = lots_->recno();
      fn(*lots_);
      areas.selectArea(area);
      lots_->goTo(at);
    };
    // With a window the rows come from its own selection, and a skip that moves by anything but 1
    // ends the walk. Without one the table is read in its current order and deleted lots are
    // passed over here.
    if (window) {
      if (!frame::fwGoTop(rt_, w_, false)) return;
      do {
        if (lots_->eof()) break;
        step();
      } while (frame::fwSkip(rt_, w_, 1, false) == 1);
    } else {
      for (lots_->goTop(); !lots_->eof(); lots_->skip(1))
        if (!lots_->deleted()) step();
    }
  }
  // The lot's fields written, its version advanced.
  static void written(dbf::Table& t) {
    frame::Fields f{t};
    f.put("NB_UPD", double(frame::nextNbUpd(f.num("NB_UPD"))));
  }

 private:
  Runtime& rt_;
  frame::Window w_;
  dbf::Table* lots_ = nullptr;
  int caller_ = 0;
  uint32_t rec_ = 0;
  bool locked_ = false, logged_ = false;
};

std::string lotRef(dbf::Table& t) {
  frame::Fields f{t};
  return f.str("NRTRAN") + "/" + f.str("CODMAT") + "/" + f.str("GEST");
}

const char* const kAlgorithm[] = {"pe baza preturilor in lei din Nomenclator",
                                  "pe baza pretului de livrare si a cotei TVA din Nomenclator",
                                  "pe baza pretului de vanzare si a cotei TVA din Nomenclator"};

std::string dataBaseName(Runtime& rt) {
  const int slot = frame::slotOf(rt, "lotm");
  if (slot <= 0) return "";
  std::string base = frame::slot(rt, slot).path;
  while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  const size_t cut = base.find_last_of("/\\");
  return xb::upper(cut == std::string::npos ? base : base.substr(cut + 1));
}

}  // namespace

// Changes lot in place and returns the line for the report; with changed false the lot is
// untouched. Algorithm 1 takes both catalogue prices when the delivery price there is not 0, and
// otherwise works as algorithm 2.
RecalcLine recalcLotPrices(int algorithm, double rate, double catalogueDelivery, double catalogueSale, RecalcLot& lot) {
  RecalcLine l;
  if (algorithm == 1 && catalogueDelivery != 0) {
    if (lot.pliv == catalogueDelivery && lot.pvin == catalogueSale) return l;
    l.changed = true;
    // One line is reported though both prices may change, and the sale price has precedence. A lot
    // at 10.00 and 11.90 against a catalogue at 12.00 and 14.28 gets both new prices and reports
    // 11.90 --> 14.28.
    l.saleLine = lot.pvin != catalogueSale;
    l.before = l.saleLine ? lot.pvin : lot.pliv;
    l.after = l.saleLine ? catalogueSale : catalogueDelivery;
    lot.pliv = catalogueDelivery;
    lot.pvin = catalogueSale;
    return l;
  }
  // Lots whose two prices already agree at this rate are left alone, so they get neither a report
  // line nor a new version.
  if (pricesAgree(lot.pliv, lot.pvin, rate)) return l;
  l.changed = true;
  if (algorithm == 3) {
    l.before = lot.pliv;
    // The VAT contained in the sale price is rounded first and then taken off: at rate 19 a sale
    // price of 10.00 holds 1.60, which gives a delivery price of 8.40.
    lot.pliv = r2(lot.pvin - r2(lot.pvin * rate / (100 + rate)));
    l.after = lot.pliv;
  } else {
    l.saleLine = true;
    l.before = lot.pvin;
    // The other direction: 8.40 at rate 19 gives 9.996, rounded to 10.00.
    lot.pvin = r2(lot.pliv * (100 + rate) / 100);
    l.after = lot.pvin;
  }
  return l;
}

bool lotmCont(Runtime& rt, bool ask) {
  if (!shell::accessTest(rt, str("O"), Value())) return true;
  if (ask && frame::askOptions(rt, "", "MODIFICARE SELECTIVA GRUPE SI CONTURI DE STOC",
                               {"1. Modifica grupele din loturile selectate pe baza",
                                "   nomenclatorului de articole si",
                                "2. Recalculeaza conturile de stoc din loturile selectate",
                                "   pe baza relatiilor din functii de conturi.",
                                "ATENTIE ! Se utilizeaza numai atunci cind se ",
                                "          reorganizeaza contabilitatea stocurilor.", "Executati operatia ?"},
                               {" Da ", " Nu "}, 2) != 1)
    return true;
  LotRun run(rt, "Modificare selectiva grupe si conturi de stoc");
  if (!run.ready()) return true;
  run.each([&rt](dbf::Table& t) {
    frame::Fields f{t};
    const std::string code = f.str("CODMAT"), location = f.str("GEST");
    // Six characters wide like the padded GRUPA. A lot whose article is missing gets this mark as
    // its group, and the account lookup below is made with it.
    std::string group = "???   ";
    if (findArticle(rt, code))
      group = frame::padded(frame::Fields{*tableOf(rt, "nomm")}.str("GRUPA"), 6);
    else
      frame::showError(rt, "Articolul:" + std::string(xb::rtrim(code)) + " inexistent !");
    StockAccount acc;
    std::string refusal;
    const std::string type = f.str("TIP");
    if (!getTipCont(rt, location, group, type.empty() ? 'C' : type[0], &acc, &refusal)) {
      frame::showError(rt, "Gestiunea:" + location + " grupa:" + group + " fara cont de stoc !");
      // A failed lookup does not skip the lot: the marks are written in place of the old type and
      // account, and the version advances as for the other lots.
      acc.type = "??";
      acc.account = "???";
    }
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, "lotm"));
    f.put("GRUPA", group);
    f.put("TIPGEST", acc.type);
    f.put("CONT", acc.account);
    LotRun::written(t);
  });
  forgetLotLookups(rt);
  return true;
}

bool lotmModPvin(Runtime& rt, int choice) {
  if (!shell::accessTest(rt, str("O"), Value())) return true;
  if (choice < 1 || choice > 3) {
    choice = frame::askOptions(rt, "", " RECALCULARE SELECTIVA PRETURI",
                               {"1 - preia pretul de livrare si vanzare in lei din Nomenclator",
                                "Daca nu este completat pretul in Nomenclator,",
                                "recalculeaza pretul de vanzare pe baza cotei TVA.",
                                "2 - recalculeaza pretul de vanzare pe baza cotei TVA",
                                "netinand cont de pretul din Nomenclator.",
                                "3 - recalculeaza pretul de livrare din pretul de vanzare",
                                "pe baza cotei TVA, netinand cont de pretul din Nomenclator."},
                               {" 1-din Nomenclator ", " 2-pu vanzare ", " 3-pu livrare ", " Abandon "}, 4);
    if (choice < 1 || choice > 3) return true;
  }
  const std::string file =
      services::joinPath(services::tempDir(rt), "LOTFEX" + services::stationId(rt) + ".TXT");
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !std::filesystem::remove(file, ec)) {
    frame::showError(rt, "Fisierul " + file + " nu poate fi sters !");
    return true;
  }
  // Binary mode, because the lines already end in CR LF and text mode on Windows would put a
  // further CR before each LF.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    frame::showError(rt, "Fisierul " + file + " nu poate fi creat !");
    return true;
  }
  auto put = [&out](const std::string& l) { out << l << "\r\n"; };
  bool any = false;
  {
    // The run lives in this inner block so that its locks and log entry are gone before the report
    // is shown and read.
    LotRun run(rt, "Recalculare selectiva preturi");
    if (!run.ready()) return true;
    put("Recalculare selectiva pret vanzare");
    put("Societatea:      " + xb::trimmed(shell::socData(rt)));
    if (const std::string base = dataBaseName(rt); !base.empty()) put("Baza de date:    " + base);
    put("Statia de lucru: " + services::stationId(rt));
    put(std::string("Algoritm: ") + kAlgorithm[choice - 1]);
    put(std::string(120, '-'));
    run.each([&](dbf::Table& t) {
      frame::Fields f{t};
      // Retail lots keep the prices their own rules give.
      if (f.str("TIPGEST").rfind("MA", 0) == 0) return;
      const std::string code = f.str("CODMAT");
      if (!findArticle(rt, code)) {
        put("*** " + std::string(xb::rtrim(code)) + " -nedefinit in Nomenclator articole !");
        any = true;
        return;
      }
      frame::Fields g{*tableOf(rt, "nomm")};
      const double rate = g.num("TVA"), delivery = g.num("PVIN"), sale = g.num("PVINA");
      xdb::workAreas(rt).selectArea(frame::slotOf(rt, "lotm"));
      // The prices are worked on in a copy; the record is written only when l.changed is set.
      RecalcLot lot{f.num("PLIV"), f.num("PVIN")};
      const RecalcLine l = recalcLotPrices(choice, rate, delivery, sale, lot);
      if (l.changed) {
        put("    " + lotRef(t) + (l.saleLine ? " PuVan: " : " PuLiv: ") + xb::formatNumber(l.before, 16, 2) +
            " --> " + xb::formatNumber(l.after, 15, 2));
        any = true;
        f.put("PLIV", lot.pliv);
        f.put("PVIN", lot.pvin);
        LotRun::written(t);
      }
      // Tested for lots left unchanged too, on the delivery price after the recalculation.
      // Absolute values are compared, so -12 against -10 is reported just like 12 against 10.
      if (std::fabs(f.num("PINI")) > std::fabs(lot.pliv)) {
        put("*   " + lotRef(t) + " Adaos c.negativ: PuIni: " + xb::formatNumber(f.num("PINI"), 16, 2) +
            " PuLiv: " + xb::formatNumber(lot.pliv, 16, 2));
        any = true;
      }
    });
  }
  put("");
  put("Terminat Recalculare selectiva pret vanzare");
  // Closed first so that the lines still in the stream's buffer are in the file when the viewer
  // reads it.
  out.close();
  if (any) output::viewFile(rt, file, str("Recalculare selectiva pret vanzare"), 120, 60, "");
  return true;
}

}  // namespace receipts
