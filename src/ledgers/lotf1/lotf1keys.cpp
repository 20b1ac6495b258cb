// The keys of the keyed stock cards: one grouping key built from a card row,
// a lot, an output line or the remembered card, and the module's period and
// flags read back from the table.
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/records.h"
#include "frame/schema.h"
#include "frame/tables.h"
#include "ledgers/lotf1/lotf1.h"
#include "frame/fields.h"
#include "services/dates.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace ledgers {

using frame::Fields;

// Works by position. Four blanks are added first, so a short or empty text can still be indexed:
// "ND" gives N, D, D and a blank, and an empty text gives D, D, D and a blank.
CardFlags CardFlags::of(const std::string& text) {
  CardFlags f;
  const std::string t = text + "    ";
  // Flags 1 to 3 are "D" unless the row says "N".
  f.account = t[0] == 'N' ? 'N' : 'D';
  f.place = t[1] == 'N' ? 'N' : 'D';
  f.group = t[2] == 'N' ? 'N' : 'D';
  // Anything but P or L becomes a blank, which groups by article alone.
  f.article = t[3] == 'P' || t[3] == 'L' ? t[3] : ' ';
  return f;
}

// Looks only at the three selections; the period and the grouping flags do not count. Fields
// holding just blanks are taken as empty.
bool CardCriteria::unfiltered() const {
  return xb::alltrim(account).empty() && xb::alltrim(place).empty() && xb::alltrim(group).empty();
}

// A part that is switched off is left out, not blanked, so the parts behind it move left. With D,
// D, D and P the widths are 11 + 4 + 6 + 15 + 12 = 48; with N, D, D and a blank the place starts
// at 0 and the article at 10. Keys can therefore be compared only when built with the same flags.
std::string cardGroupKey(const CardFlags& f, const std::string& account, const std::string& place,
                         const std::string& group, const std::string& article, double price,
                         const std::string& receipt) {
  std::string k;
  k.reserve(52);
  if (f.account == 'D') k += frame::padded(account, 11);
  if (f.place == 'D') k += frame::padded(place, 4);
  if (f.group == 'D') k += frame::padded(group, 6);
  k += frame::padded(article, 15);
  if (f.article == 'P')
    k += xb::formatNumber(price, 12, 2);
  else if (f.article == 'L')
    k += frame::padded(receipt, 6);
  // Filling up to 48 keeps the flags at a fixed offset, where lotfCheie and cardsPeriod read them
  // back.
  k = frame::padded(k, 48);
  return k + f.text();
}

namespace {

// Null both for a table that is not there and for one at its end, so the key builders below need a
// single test and answer with an empty key.
dbf::Table* table(Runtime& rt, const char* alias) {
  dbf::Table* t = frame::tableOf(rt, alias);
  return t && !t->eof() ? t : nullptr;
}

std::string textVar(Runtime& rt, const char* name) { return xb::make::textOf(rt.getVarOr(name)); }

}  // namespace

// Takes the flags from the row's own stored key, then rebuilds the key from its columns. The
// result stops after the flags and is shorter than the 64 characters of CHEIE.
std::string lotfCheie(Runtime& rt) {
  dbf::Table* t = table(rt, "lotf");
  if (!t) return std::string();
  Fields f{*t};
  const CardFlags flags = CardFlags::of(f.str("CHEIE").substr(48, 4));
  return cardGroupKey(flags, f.str("CONT"), f.str("GEST"), f.str("GRUPA"), f.str("CODMAT"), f.num("PUSTOC"),
                      f.str("NRTRAN"));
}

// The same key from a lot, whose price is in PCONT where the card has PUSTOC. The caller passes
// the flags of the cards it wants to match.
std::string lotmCheie(Runtime& rt, const CardFlags& flags) {
  dbf::Table* t = table(rt, "lotm");
  if (!t) return std::string();
  Fields f{*t};
  return cardGroupKey(flags, f.str("CONT"), f.str("GEST"), f.str("GRUPA"), f.str("CODMAT"), f.num("PCONT"),
                      f.str("NRTRAN"));
}

// Account and group come from the caller; the rest, with the price from PUCONT, is read from the
// current output line.
std::string facrCheie(Runtime& rt, const CardFlags& flags, const std::string& account, const std::string& group) {
  dbf::Table* t = table(rt, "facr");
  if (!t) return std::string();
  Fields f{*t};
  return cardGroupKey(flags, account, f.str("GEST"), group, f.str("CODMAT"), f.num("PUCONT"), f.str("NRTRAN"));
}

// Built from the X_ variables and no table row. A price that is not a number counts as 0.
std::string xCheie(Runtime& rt, const CardFlags& flags) {
  const Value price = rt.getVarOr("X_PUSTOC");
  return cardGroupKey(flags, textVar(rt, "X_CONT"), textVar(rt, "X_GEST"), textVar(rt, "X_GRUPA"),
                      textVar(rt, "X_CODMAT"), price.isNumber() ? price.asNumber() : 0, textVar(rt, "X_NRTRAN"));
}

// Reads the first and last rows in key order, then puts back the order and record it found, so it
// can be called in the middle of a scan. The first row is taken as dated the day before the
// period: 31.12.2023 there gives a start of 01.01.2024. An empty table leaves the defaults.
CardsPeriod cardsPeriod(Runtime& rt) {
  CardsPeriod p;
  dbf::Table* t = frame::tableOf(rt, "lotf");
  if (!t) return p;
  const size_t order = t->order();
  const uint32_t rec = t->recno();
  if (t->indexCount() >= 1) t->setOrder(1);
  t->goTop();
  if (!t->eof()) {
    Fields f{*t};
    // The padding keeps both the flags at 48 and the mark at 63 within the string.
    const std::string key = frame::padded(f.str("CHEIE"), 64);
    p.empty = false;
    p.from = f.date("DATADOC") + 1;
    p.flags = CardFlags::of(key.substr(48, 4));
    p.unfiltered = key[63] == 'X';
    t->goBottom();
    p.to = Fields{*t}.date("DATADOC");
  }
  t->setOrder(order);
  t->goTo(rec);
  return p;
}

// 01.03.2024 to 31.03.2024 gives the month's name and the year, with wholeMonth 1. 01.01.2024 to
// 31.03.2024 gives two month names and the year, and 05.03.2024 to 20.03.2024 gives both dates in
// full, each with wholeMonth 0. Months of different years also fall to the full dates.
std::string lotfPer(int64_t from, int64_t to, int* wholeMonth) {
  if (wholeMonth) *wholeMonth = 0;
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  xb::ymdFromJulian(from, y1, m1, d1);
  xb::ymdFromJulian(to, y2, m2, d2);
  // A date of 0 never counts as a month's edge. The last day is worked out for its own year, so
  // 29.02.2024 closes a month.
  const bool fromFirst = from && d1 == 1, toLast = to && d2 == xb::daysInMonth(y2, m2);
  if (fromFirst && toLast && y1 == y2 && m1 == m2) {
    if (wholeMonth) *wholeMonth = 1;
    return services::monthName(m1) + " " + std::to_string(y1);
  }
  if (fromFirst && toLast && y1 == y2 && m1 < m2)
    return services::monthName(m1) + "-" + services::monthName(m2) + " " + std::to_string(y1);
  auto shown = [](int64_t d) {
    int y = 0, m = 0, dd = 0;
    xb::ymdFromJulian(d, y, m, dd);
    auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    return two(dd) + "." + two(m) + "." + std::to_string(y);
  };
  return shown(from) + "-" + shown(to);
}

// Decides by the catalogue's index key, which must begin with CHEIE, and not by the rows.
bool keyedCards(Runtime& rt) {
  const int n = frame::slotOf(rt, "lotf");
  return n > 0 && frame::slot(rt, n).key.rfind("CHEIE", 0) == 0;
}

// In CHEIE the grouping parts take positions 0 to 47, the flags start at 48 and the unfiltered
// mark is at 63. A change of these places must be made in cardGroupKey, lotfCheie and cardsPeriod
// together.
void declareKeyedStockCards(frame::Schema& s) {
  using namespace dbf;
  // A card's rows sort by date and kind under its key: opening, entries,
  // outputs, closing.
  s.declare({"lotf",
             "LOTF",
             "",
             "Fise de magazie",
             "",
             {charField("CHEIE", 64), charField("EXTRASLA", 18), charField("CONT", 11), charField("METSTOC", 4),
              charField("GEST", 4), charField("GRUPA", 6), charField("CODMAT", 15), charField("NRTRAN", 6),
              charField("NRJUR", 5), charField("CODDOC", 5), charField("TRSF", 1), charField("NRDOC", 6),
              dateField("DATADOC"), numField("CANTI", 12, 3), numField("CANTE", 12, 3), numField("VALI", 12, 2),
              numField("VALE", 12, 2), numField("PUSTOC", 12, 2), numField("PUMED", 12, 2), charField("TIP", 3),
              charField("OBS", 20), numField("NB_UPD", 3)},
             {{"LOTF1", "CHEIE"}}});
}

}  // namespace ledgers
