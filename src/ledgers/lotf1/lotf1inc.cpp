// The extraction of the keyed stock cards: for a period, the opening row of
// every card built from the whole history before it, its entries and outputs
// in the period and its closing row with the totals and the average price.
// The lots, receipts and documents are each read once: a card's opening row
// is found by its key in memory, a receipt, lot or document in a cache after
// its first seek, and the closing rows are written from the card totals
// gathered on the way.
#include <fstream>
#include <map>
#include <memory>
#include <unordered_map>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "ledgers/lotf1/lotf1.h"
#include "ledgers/lotf1/lotf1parts.h"
#include "output/memowin.h"
#include "frame/fields.h"
#include "services/common.h"
#include "shell/company.h"
#include "shell/params.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

namespace key = con::key;
using frame::str;
using frame::Fields;

// Turns a day into dotted text for the report: 20240305 becomes 2024.03.05.
std::string aaaa(int64_t d) {
  const std::string s = xb::dtos(d);
  return s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}

// The file name of an alias's table, as the catalogue gives it.
std::string fileName(Runtime& rt, const char* alias) {
  const int n = frame::slotOf(rt, alias);
  // An alias that has no work area is reported under its own name, without a folder or extension.
  if (n <= 0) return alias;
  const std::string name = frame::slot(rt, n).name;
  const size_t slash = name.find_last_of("/\\");
  return (slash == std::string::npos ? name : name.substr(slash + 1)) + ".DBF";
}

// Filters are prefixes: "302" accepts "3021" but not "1302", and an empty filter accepts
// everything.
bool begins(const std::string& value, const std::string& filter) {
  return filter.empty() || value.rfind(filter, 0) == 0;
}

// What is remembered of one receipt. A failed search is stored as well, with found false, so the
// same number is not sought twice.
struct Receipt {
  bool found = false, validated = false;
  std::string journal, type, number;
  int64_t date = 0;
  bool transfer = false;
};
// Account, group and price of an entry lot; outputs() uses them in place of the line's own to find
// the card.
struct Lot {
  bool found = false;
  std::string account, group;
  double price = 0;
};
struct Document {
  bool found = false, validated = false;
  std::string journal, type, number;
  int64_t date = 0;
  bool transfer = false;
};

// A card's totals, gathered while its rows are written.
struct Card {
  // Record number of the opening row, to which closings() returns once its figures are known.
  uint32_t openRec = 0;
  // method is the METSTOC text of the opening row; receipt is filled only when cards are grouped
  // by lot.
  std::string account, method, place, group, article, receipt;
  double price = 0;  // the key's price, with price grouping
  double openQty = 0, openVal = 0;
  // Set once a row inside the period is written; closings() may drop a card only while this is
  // false.
  bool moves = false;
  // trQty and trVal are the part of the outputs that went to transfers; they are also contained in
  // qtyOut and valOut, and are kept apart for the average price.
  double qtyIn = 0, qtyOut = 0, valIn = 0, valOut = 0, trQty = 0, trVal = 0;
};

// One object serves one run. entries() and outputs() write the rows and gather totals in cards52_,
// and closings() then completes the opening rows and adds the closing ones, so it must come last
// and only after both passes finished.
class Extraction {
 public:
  Extraction(Runtime& rt, const CardCriteria& c) : rt_(rt), c_(c) {}
  bool run();

 private:
  Runtime& rt_;
  CardCriteria c_;
  dbf::Table* cards_ = nullptr;
  int cardsArea_ = 0;
  std::string stamp_, mark_;
  std::shared_ptr<xb::CompiledExpr> criterion_;
  bool constantCriterion_ = false, constantValue_ = false;
  double dropBelow_ = 0.1;
  std::string reportPath_;
  std::ofstream report_;
  // notable_ makes the report appear on screen at the end; stopped_ makes run() empty the table
  // and return false.
  bool notable_ = false, stopped_ = false;
  // A std::map keeps references to its elements valid while others are added, which the Card&
  // handed out by opening() needs; it also makes closings() go through the cards in key order.
  std::map<std::string, Card> cards52_;
  std::unordered_map<std::string, Receipt> receipts_;
  std::unordered_map<std::string, Lot> lots_;
  std::unordered_map<std::string, Document> docs_;
  long shown_ = 0;

  // Once a line has been notable the flag stays set, whatever plain lines follow.
  void line(const std::string& text, bool notable = false) {
    report_ << text << "\r\n";
    notable_ = notable_ || notable;
  }
  bool escaped();
  bool follows();
  Card& opening(const std::string& key52, const std::string& account, const std::string& place,
                const std::string& group, const std::string& article, const std::string& receipt, double price,
                const std::string& notes, int64_t day, bool* appended = nullptr);
  void putCommon(Fields& f, const std::string& key52, const Card& card, int64_t date, const char* kind);
  Receipt receipt(dbf::Table* t, const std::string& number);
  Lot lot(dbf::Table* t, const std::string& article, const std::string& place, const std::string& number);
  Document document(dbf::Table* t, const std::string& type, const std::string& number);
  bool entries(dbf::Table& lots, dbf::Table* receipts);
  bool outputs(dbf::Table& lines, dbf::Table* heads, dbf::Table* lots);
  void closings();
  void progress(const std::string& text);
};

// Besides the message, it records the stop in the report and in stopped_, which is what makes
// run() discard the rows written so far.
bool Extraction::escaped() {
  if (frame::console(rt_).nextkey() != key::Esc) return false;
  frame::console(rt_).inkey();
  frame::showError(rt_, "ESC apasat => Abandon");
  line("ESC apasat => Abandon", true);
  stopped_ = true;
  return true;
}

void Extraction::progress(const std::string& text) {
  if (++shown_ % 500 != 1) return;
  frame::bottomLine(rt_, "Asteptati ! " + text, frame::paletteItem::Help);
}

// The criterion on the current row of the cards.
bool Extraction::follows() {
  // A constant criterion needs neither a compiled expression nor a current row. Otherwise the
  // expression is evaluated with the cards' area selected, so the row has to be filled in before
  // the call; a result that is not logical counts as no.
  if (constantCriterion_) return constantValue_;
  xdb::workAreas(rt_).selectArea(cardsArea_);
  const Value v = rt_.eval(*criterion_);
  return v.isLogical() && v.asBool();
}

// Writes what all rows of a card share, taken from the Card and not from the lot at hand. CHEIE is
// the card key, the date, the kind and the mark, so within a card rows sort by date: the opening
// row is dated one day before the period and the closing row on its last day.
void Extraction::putCommon(Fields& f, const std::string& key52, const Card& card, int64_t date, const char* kind) {
  f.put("EXTRASLA", stamp_);
  f.put("CONT", card.account);
  f.put("GEST", card.place);
  f.put("GRUPA", card.group);
  f.put("CODMAT", card.article);
  f.putDate("DATADOC", date);
  f.put("TIP", std::string(kind));
  f.put("CHEIE", key52 + xb::dtos(date) + kind + mark_);
}

// Returns the card of this key, creating it and its opening row on first use. The arguments after
// the key matter only then; later calls with the same key return the card unchanged. A new card
// leaves the table positioned on its opening row, so callers append their own row afterwards.
Card& Extraction::opening(const std::string& key52, const std::string& account, const std::string& place,
                          const std::string& group, const std::string& article, const std::string& receipt,
                          double price, const std::string& notes, int64_t day, bool* appended) {
  auto [it, fresh] = cards52_.try_emplace(key52);
  Card& card = it->second;
  if (appended) *appended = fresh;
  if (!fresh) return card;
  card.account = account;
  card.place = place;
  card.group = group;
  card.article = article;
  // The receipt number and price are kept only when they are part of the grouping; otherwise one
  // card covers several of them.
  card.receipt = c_.flags.article == 'L' ? receipt : std::string();
  card.price = c_.flags.article == 'P' ? price : 0;
  cards_->appendBlank();
  card.openRec = cards_->recno();
  Fields f{*cards_};
  putCommon(f, key52, card, day, kTipOpening);
  f.put("NRTRAN", card.receipt);
  f.put("CODDOC", std::string("STOCP"));
  f.put("PUSTOC", card.price);
  f.put("OBS", notes);
  // Evaluated after the other fields are in place. The answer for the opening row becomes the
  // card's method, which the closing row takes over.
  if (follows()) f.put("METSTOC", std::string("CMPL"));
  card.method = f.str("METSTOC");
  return card;
}

Receipt Extraction::receipt(dbf::Table* t, const std::string& number) {
  auto it = receipts_.find(number);
  if (it != receipts_.end()) return it->second;
  Receipt r;
  if (t && t->indexCount() >= 1) {
    t->setOrder(1);
    if (t->seek(number) && !t->deleted()) {
      Fields f{*t};
      r.found = true;
      r.validated = f.str("STARE").find('V') != std::string::npos;
      r.journal = f.str("NRJUR");
      r.type = f.str("TIPDCM");
      r.number = f.str("NRTRAN");
      r.date = f.date("DATAINT");
      r.transfer = f.str("TIPFURN") == "G";
    }
  }
  // Misses are stored too, including those caused by an absent table or index.
  receipts_.emplace(number, r);
  return r;
}

Lot Extraction::lot(dbf::Table* t, const std::string& article, const std::string& place, const std::string& number) {
  const std::string k = article + place + number;
  auto it = lots_.find(k);
  if (it != lots_.end()) return it->second;
  Lot l;
  if (t && t->indexCount() >= 3) {
    // The caller's order is remembered and put back, since the search needs order 3.
    const size_t order = t->order();
    t->setOrder(3);
    if (t->seek(k) && !t->deleted()) {
      Fields f{*t};
      l = {true, f.str("CONT"), f.str("GRUPA"), f.num("PCONT")};
    }
    t->setOrder(order);
  }
  lots_.emplace(k, l);
  return l;
}

Document Extraction::document(dbf::Table* t, const std::string& type, const std::string& number) {
  const std::string k = type + number;
  auto it = docs_.find(k);
  if (it != docs_.end()) return it->second;
  Document d;
  if (t && t->indexCount() >= 1) {
    t->setOrder(1);
    if (t->seek(k) && !t->deleted()) {
      Fields f{*t};
      d.found = true;
      d.validated = f.str("STARE").find('V') != std::string::npos;
      d.journal = f.str("NRJUR");
      d.type = f.str("TIP");
      d.number = f.str("NRFAC");
      d.date = f.date("DATAFAC");
      d.transfer = f.str("TIPBENEF") == "G";
    }
  }
  docs_.emplace(k, d);
  return d;
}

bool Extraction::entries(dbf::Table& lots, dbf::Table* receipts) {
  // The day before the period, used as the date of the opening rows.
  const int64_t day = c_.from - 1;
  Fields l{lots};
  // In location order; a location filter starts at its first lot.
  if (lots.indexCount() >= 2) lots.setOrder(2);
  if (!c_.place.empty() && lots.indexCount() >= 2)
    lots.seek(c_.place, true);
  else
    lots.goTop();
  for (; !lots.eof(); lots.skip(1)) {
    if (escaped()) return false;
    if (lots.deleted()) continue;
    const std::string place = l.str("GEST");
    // In location order the lots of one place prefix stand together, so the first one outside it
    // ends the walk.
    if (!c_.place.empty() && place.rfind(c_.place, 0) != 0) break;
    const std::string account = l.str("CONT"), group = l.str("GRUPA"), article = l.str("CODMAT"),
                      number = l.str("NRTRAN");
    const double price = l.num("PCONT");
    // Stored before the account and group filters and before the receipt is checked, so outputs()
    // finds the lot in memory even if it gets no row here. For a repeated key the first lot stays.
    lots_.emplace(article + place + number, Lot{true, account, group, price});
    if (!begins(account, c_.account) || !begins(group, c_.group)) continue;
    progress(article);
    const Receipt r = receipt(receipts, number);
    // Without its receipt a lot has no date and cannot be placed before or inside the period, so
    // the whole extraction ends.
    if (!r.found) {
      line("Receptie:" + number + " absenta !", true);
      stopped_ = true;
      return false;
    }
    if (!r.validated) continue;
    const std::string key52 = cardGroupKey(c_.flags, account, place, group, article, price, number);
    Card& card = opening(key52, account, place, group, article, number, price, l.str("OBS"), day);
    std::string method = card.method;
    const double qty = l.num("STOCI");
    // Earlier lots write no row and only feed the opening figures, each value rounded by itself: 7
    // at 1.234 is 8.638 and adds 8.64. A lot dated after the period adds nothing, though its card
    // now exists; closings() drops it if it stays empty.
    if (r.date < c_.from) {
      card.openQty += qty;
      card.openVal += xb::roundHalfAway(qty * price, 2);
    } else if (r.date <= c_.to) {
      cards_->appendBlank();
      Fields f{*cards_};
      putCommon(f, key52, card, r.date, kTipEntry);
      f.put("NRTRAN", number);
      f.put("NRJUR", r.journal);
      f.put("CODDOC", r.type);
      f.put("TRSF", std::string(r.transfer ? "D" : "N"));
      f.put("NRDOC", r.number);
      f.put("CANTI", qty);
      f.put("PUSTOC", price);
      // Quantity and price are read back from the row, so the value and the card totals rest on
      // the figures as the fields store them.
      f.put("VALI", f.num("CANTI") * f.num("PUSTOC"));
      if (follows()) f.put("METSTOC", std::string("CMPL"));
      method = f.str("METSTOC");
      card.moves = true;
      card.qtyIn += f.num("CANTI");
      card.valIn += f.num("VALI");
    }
    // The lot itself receives the method, that of its entry row if it has one in the period, else
    // that of the card. The text is padded to 4 before comparing, so an unchanged lot is not
    // rewritten.
    if (l.str("METSTOC") != frame::padded(method, 4)) l.put("METSTOC", method);
  }
  return true;
}

bool Extraction::outputs(dbf::Table& lines, dbf::Table* heads, dbf::Table* lots) {
  const int64_t day = c_.from - 1;
  Fields o{lines};
  if (lines.indexCount() >= 2) lines.setOrder(2);
  for (lines.goTop(); !lines.eof(); lines.skip(1)) {
    if (escaped()) return false;
    if (lines.deleted()) continue;
    const std::string type = o.str("TIP"), number = o.str("NRFAC"), article = o.str("CODMAT"),
                      place = o.str("GEST"), receiptNo = o.str("NRTRAN"), lineGroup = o.str("GRUPA");
    const double linePrice = o.num("PUCONT"), qty = o.num("CANT");
    const Lot lt = lot(lots, article, place, receiptNo);
    if (!lt.found)
      line("Lotul de iesire: " + number + " " + article + " " + place + " " + receiptNo + " --> lipseste intrarea",
           true);
    const std::string account = lt.found ? lt.account : std::string("???");
    const std::string group = lt.found ? lt.group : lineGroup;
    const double lotPrice = lt.found ? lt.price : linePrice;
    if (!begins(account, c_.account) || !begins(place, c_.place) || !begins(group, c_.group)) continue;
    progress(article);
    // Unlike a missing lot, a missing document ends the extraction: it supplies the date and the
    // validation.
    const Document d = document(heads, type, number);
    if (!d.found) {
      line("Doc.iesire:" + type + number + " absent !", true);
      stopped_ = true;
      return false;
    }
    if (!d.validated) continue;
    const std::string key52 = cardGroupKey(c_.flags, account, place, group, article, lotPrice, receiptNo);
    // An output can be the first to touch a card, for instance when its lot is missing; the
    // opening row then gets no notes.
    Card& card = opening(key52, account, place, group, article, receiptNo, lotPrice, std::string(), day);
    std::string method = card.method;
    // Earlier outputs reduce the opening figures at the line's price, not the lot's, and may leave
    // a value although the quantity comes to zero.
    if (d.date < c_.from) {
      card.openQty -= qty;
      card.openVal -= xb::roundHalfAway(qty * linePrice, 2);
    } else if (d.date <= c_.to) {
      cards_->appendBlank();
      Fields f{*cards_};
      putCommon(f, key52, card, d.date, kTipOutput);
      f.put("NRTRAN", receiptNo);
      f.put("NRJUR", d.journal);
      f.put("CODDOC", d.type);
      f.put("TRSF", std::string(d.transfer ? "D" : "N"));
      f.put("NRDOC", d.number);
      f.put("CANTE", qty);
      // The row is valued at the lot's price first, because the criterion is evaluated on a
      // complete row; if it then follows the average, price and value are replaced with the line's
      // own.
      f.put("PUSTOC", lotPrice);
      f.put("VALE", f.num("CANTE") * f.num("PUSTOC"));
      if (follows()) {
        f.put("METSTOC", std::string("CMPL"));
        f.put("PUSTOC", linePrice);
        f.put("VALE", f.num("CANTE") * f.num("PUSTOC"));
      }
      method = f.str("METSTOC");
      card.moves = true;
      card.qtyOut += f.num("CANTE");
      card.valOut += f.num("VALE");
      // Transfers are counted twice on purpose of the closing row: in all outputs for the stock,
      // and separately for the average.
      if (d.transfer) {
        card.trQty += f.num("CANTE");
        card.trVal += xb::roundHalfAway(f.num("PUSTOC") * f.num("CANTE"), 2);
      }
    }
    if (lt.found) {
      const std::string out = "Lotul de iesire:  " + number + " " + article + " " + place + " " + receiptNo;
      const std::string in = "Lotul de intrare:        " + article + " " + place + " " + receiptNo;
      if (lineGroup != lt.group) {
        line(out + " --> Grupa=" + lineGroup, true);
        line(in + " --> Grupa=" + lt.group, true);
      }
      // A price different from the lot's is normal under the weighted average, so it is reported
      // only for the other rows. This check and the group check also cover validated documents
      // dated outside the period.
      if (xb::alltrim(method) != "CMPL" && linePrice != lt.price) {
        line("Lotul de iesire:  " + number + " " + article + place + "  " + receiptNo +
                 " --> PU Cont=" + xb::formatNumber(linePrice, 12, 3),
             true);
        line("Lotul de intrare:        " + article + place + "  " + receiptNo +
                 " --> PU Cont=" + xb::formatNumber(lt.price, 12, 3),
             true);
      }
    }
  }
  return true;
}

void Extraction::closings() {
  bool dropped = false;
  for (auto& [key52, card] : cards52_) {
    progress(card.article);
    // The opening row takes its figures now that the whole history is read.
    cards_->goTo(card.openRec);
    Fields f{*cards_};
    f.put("CANTI", card.openQty);
    f.put("VALI", card.openVal);
    // Read back as stored, so the tests and sums below agree with what the opening row shows.
    const double openQty = f.num("CANTI"), openVal = f.num("VALI");
    if (c_.flags.article != 'P') f.put("PUSTOC", zDiv(openVal, openQty));
    // A card goes only with no rows in the period, zero quantity and a value within the limit.
    // With the default 0.1, a leftover of 0.07 is dropped and makes the report appear, while 0.15
    // keeps the card.
    if (!card.moves && openQty == 0 && std::abs(openVal) <= dropBelow_) {
      std::string text = "Sters fisa fara stoc: Cod: " + card.article + " Cont: " + card.account +
                         " Gest: " + card.place + " Grupa: " + card.group;
      if (openVal != 0) text += " Sold: " + xb::trimmed(xb::formatNumber(openVal, 15, 2));
      line(text, openVal != 0);
      cards_->deleteRecord();
      dropped = true;
      continue;
    }
    // The closing row's entries include the opening stock. Quantities are rounded to 3 decimals
    // and values to 2, which removes the small residue of adding doubles before the subtractions
    // below.
    const double qi = xb::roundHalfAway(openQty + card.qtyIn, 3), qe = xb::roundHalfAway(card.qtyOut, 3);
    const double vi = xb::roundHalfAway(openVal + card.valIn, 2), ve = xb::roundHalfAway(card.valOut, 2);
    cards_->appendBlank();
    Fields z{*cards_};
    putCommon(z, key52, card, c_.to, kTipClosing);
    z.put("METSTOC", card.method);
    z.put("NRTRAN", card.receipt);
    z.put("CODDOC", std::string("TSUME"));
    z.put("CANTI", qi);
    z.put("CANTE", qe);
    z.put("VALI", vi);
    z.put("VALE", ve);
    if (c_.flags.article == 'P') {
      z.put("PUSTOC", card.price);
      z.put("PUMED", card.price);
    } else {
      z.put("PUSTOC", zDiv(xb::roundHalfAway(vi - ve, 2), xb::roundHalfAway(qi - qe, 3)));
      // The average leaves transfers out, while PUSTOC is the price of what remains. With 100
      // pieces worth 1000 in, 20 worth 200 transferred and 50 worth 480 otherwise out, PUMED is
      // 800 / 80 = 10 and PUSTOC is 320 / 30, about 10.67.
      z.put("PUMED", zDiv(xb::roundHalfAway(vi - card.trVal, 2), xb::roundHalfAway(qi - card.trQty, 3)));
    }
  }
  // An exclusive work table: the dropped cards go for good.
  if (dropped) cards_->pack();
}

bool Extraction::run() {
  cards_ = frame::tableOf(rt_, "lotf");
  dbf::Table* lots = frame::tableOf(rt_, "lotm");
  if (!cards_ || !lots) return false;
  cardsArea_ = frame::slotOf(rt_, "lotf");
  // Trailing blanks would become part of the prefix and make begins() refuse longer codes, so the
  // filters are trimmed before use.
  c_.account = xb::trimmed(c_.account);
  c_.place = xb::trimmed(c_.place);
  c_.group = xb::trimmed(c_.group);
  // The mark ends CHEIE on each row and tells an extraction without filters, "X", from a filtered
  // one.
  mark_ = c_.unfiltered() ? "X" : " ";
  const std::string station = frame::padded(services::stationId(rt_), 2).substr(0, 2);
  stamp_ = xb::make::textOf(rt_.evalText("DTOS(DATE())+TIME()")) + station;
  frame::bottomLine(rt_, "Asteptati !", frame::paletteItem::Help);

  // The parameters: which rows follow the weighted average, and the value below which an empty card goes.
  const Value crit = shell::xparamV(rt_, "FISE_MAGAZIE", "CRIT_CMPL", str(".F."));
  const Value drop = shell::xparamV(rt_, "FISE_MAGAZIE", "DIF_NESEMN", Value::number(0.1, 0, 1));
  dropBelow_ = drop.isNumber() ? drop.asNumber() : 0.1;
  std::string critText = xb::trimmed(crit);
  // The parameter may be a logical value, the text ".F." or empty, which both mean no row follows
  // the average, or an expression evaluated row by row.
  if (crit.isLogical()) {
    constantCriterion_ = true;
    constantValue_ = crit.asBool();
  } else if (critText.empty() || xb::upper(critText) == ".F.") {
    constantCriterion_ = true;
  } else {
    try {
      criterion_ = rt_.compile(critText);
    } catch (...) {
      // The failure is only noted here by a null criterion, since the report that has to mention
      // it is not open yet.
      criterion_.reset();
    }
  }

  // The report file must be erasable, else the table stays as it was.
  reportPath_ = services::joinPath(services::tempDir(rt_), "LOTFEX" + services::stationId(rt_) + ".TXT");
  std::remove(reportPath_.c_str());
  report_.open(reportPath_, std::ios::binary | std::ios::trunc);
  if (!report_) {
    frame::showError(rt_, "Fisierul " + reportPath_ + " nu poate fi sters !");
    return false;
  }
  line("Extragere fise de magazie");
  line("Societatea:      " + xb::make::textOf(shell::socData(rt_)));
  {
    // Only the last folder of the table's path is printed: /data/firm1/lotf.dbf gives firm1.
    std::string dir = cards_->path();
    const size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
    const size_t up = dir.find_last_of('/');
    if (!dir.empty()) line("Baza de date:    " + (up == std::string::npos ? dir : dir.substr(up + 1)));
  }
  line("Statia de lucru: " + services::stationId(rt_));
  line(std::string(120, '-'));
  line("Fisier jurnal extragere: " + reportPath_);
  line("");
  line("CRITERII DE SELECTARE: Perioada: " + aaaa(c_.from) + " - " + aaaa(c_.to));
  const std::string pad(23, ' ');
  line(pad + "Cont                              : " + c_.account);
  line(pad + "Gestiune                          : " + c_.place);
  line(pad + "Grupa                             : " + c_.group);
  line("CRITERII DE GRUPARE:   Fise pe conturi [D,N]             : " + std::string(1, c_.flags.account));
  line(pad + "Fise pe gestiuni [D,N]            : " + std::string(1, c_.flags.place));
  line(pad + "Fise pe grupe de articole [D,N]   : " + std::string(1, c_.flags.group));
  line(pad + "Fise pe articole/Pu/Lot [' ',P,L] : " + std::string(1, c_.flags.article));
  line("");

  bool logged = false, ok = true;
  if (!constantCriterion_ && !criterion_) {
    line("Parametru CRIT_CMPL incorect: " + critText, true);
    ok = false;
    stopped_ = true;
  } else if (!frame::logLock(rt_)) {
    frame::showError(rt_, frame::kLogLocked);
    ok = false;
    stopped_ = true;
  } else {
    logged = true;
    frame::zLog(rt_, "<", Value(), str("Extragere fise de magazie"));
  }
  // The previous extraction is removed even when the criterion or the log lock has failed; only
  // the returns above leave it in place.
  cards_->zap();
  if (ok) {
    frame::OpenTables tables(rt_);
    const bool heads = frame::tableOf(rt_, "fac") || tables.tryUse("fac", "SR");
    const bool lines = frame::tableOf(rt_, "facr") || tables.tryUse("facr", "SR");
    const int lotArea = frame::slotOf(rt_, "lotm");
    if (!heads || !lines) {
      line("Deschidere nereusita fisiere: " + fileName(rt_, "fac") + "," + fileName(rt_, "facr") + " !", true);
      stopped_ = true;
    } else {
      xdb::workAreas(rt_).selectArea(lotArea);
      // The lots are locked because entries() writes METSTOC into them.
      if (!frame::filLock(rt_, Value())) {
        line("Blocare nereusita fisier: " + fileName(rt_, "lotm") + " !", true);
        stopped_ = true;
      } else {
        try {
          const bool done = entries(*lots, frame::tableOf(rt_, "tran"));
          // outputs() only reads the lots, so their changes are committed and the lock released
          // before that longer pass.
          lots->commit();
          lots->unlockAll();
          // The result can be ignored: whenever outputs() returns false it has set stopped_, which
          // is tested below.
          if (done) outputs(*frame::tableOf(rt_, "facr"), frame::tableOf(rt_, "fac"), lots);
        } catch (...) {
          // A run-time error (the criterion, say): the table is left empty and the log entry closed.
          lots->unlockAll();
          cards_->zap();
          cards_->commit();
          frame::zLog(rt_, ">");
          frame::logUnlock(rt_);
          throw;
        }
      }
    }
    if (!stopped_) closings();
  }
  // A stopped run leaves an empty table rather than cards without closing rows.
  if (stopped_) cards_->zap();
  cards_->commit();
  if (logged) {
    frame::zLog(rt_, ">");
    frame::logUnlock(rt_);
  }
  line("");
  line("Terminat extragere fise de magazie");
  report_.close();
  if (cards_->indexCount() >= 1) cards_->setOrder(1);
  cards_->goTop();
  xdb::workAreas(rt_).selectArea(cardsArea_);
  // Discards keys typed during the run, so they do not act on the report window or the next
  // screen.
  frame::console(rt_).clear_typeahead();
  if (notable_) output::viewFile(rt_, reportPath_, str("Extragere Fise de magazie"), 120, 999, "P");
  return !stopped_;
}

}  // namespace

// A zero quantity gives price 0, so cards without stock can pass through the same formulas.
double zDiv(double a, double b) { return b == 0 ? 0 : a / b; }

// A new object for each call, so the caches and totals of one extraction never reach the next.
bool lotf1Extract(Runtime& rt, const CardCriteria& c) { return Extraction(rt, c).run(); }

}  // namespace ledgers
