// The fixture year: deterministic, spread evenly over 2026.
#include "fixture_year.h"

#include <algorithm>
#include <random>

#include "../support/bench_support.h"
#include "app/setup.h"
#include "dbf/table.h"
#include "goods/goods.h"
#include "invoices/invoices.h"
#include "ledgers/ledgers.h"
#include "ledgers/lotf1/lotf1.h"
#include "partners/partners.h"
#include "payments/payments.h"
#include "receipts/receipts.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace benchledgers {

namespace {

// Writes by field name, the indexes rebuilt afterwards.
struct Writer {
  dbf::Table t;
  explicit Writer(const std::string& file) : t(file, dbf::OpenOptions{false, false}) {}
  void add() { t.appendBlank(); }
  // A string literal selects this overload and an arithmetic value the one below, so codes made of
  // digits must be passed as text to keep their leading zeros.
  void put(const char* f, const std::string& v) { t.putString(size_t(t.fieldIndex(f)), v); }
  void put(const char* f, double v) { t.putNumber(size_t(t.fieldIndex(f)), v); }
  void date(const char* f, int64_t d) { t.putDate(size_t(t.fieldIndex(f)), xb::dtos(d)); }
};

// Pads the number with zeros to the width: "G", 3, 2 gives G03 and "", 42, 7 gives 0000042. A
// number longer than the width is kept whole, so 120 at width 2 gives G120.
std::string code(const char* prefix, int n, int width) {
  std::string s = std::to_string(n);
  return prefix + std::string(size_t(std::max(0, width - int(s.size()))), '0') + s;
}

}  // namespace

// Counts are cut to whole numbers but never fall below one, so a tiny factor still yields a usable
// year. Lines are kept at least equal to documents, which gives every document a line.
YearSize YearSize::scaled(double f) const {
  auto s = [f](int n) { return std::max(1, int(n * f)); };
  YearSize y;
  y.lots = s(lots);
  y.documents = s(documents);
  y.lines = std::max(y.documents, s(lines));
  y.payments = s(payments);
  y.supplierPayments = s(supplierPayments);
  y.articles = std::max(10, s(articles));  // a receipt's ten lots are of ten articles
  // Places shrink with the factor but do not grow: a factor of 2 leaves them as they are.
  y.places = std::max(1, std::min(places, s(places)));
  y.clients = s(clients);
  return y;
}

// Has to run before the data directory is created, since buildYear opens its tables and does not
// create them.
void declareYearTables(frame::Schema& s) {
  app::declareAllTables(s);
  ledgers::declareKeyedStockCards(s);
}

void registerYearRoutines(xb::Runtime& rt) { app::registerAll(rt); }

// Fills the tables in the order of their dependence: places, articles and firms, then receipts
// with their lots, then documents drawing on those lots, then payments of both. The tables must
// exist and the catalogue be loaded in rt. All draws come from one generator with a fixed seed, so
// adding, removing or moving a draw changes all the data after it.
void buildYear(xb::Runtime& rt, const std::string& dir, const YearSize& y) {
  std::mt19937 random(2026);
  // Gives 0 to n-1, and 0 when n is below one. The plain remainder is used because the generator's
  // sequence is fixed by the standard while the library's distributions may differ between
  // platforms.
  auto pick = [&random](int n) { return int(random() % unsigned(std::max(1, n))); };
  const int64_t jan1 = xb::julianFromYmd(2026, 1, 1);
  // Spreads n items evenly over 365 days and never runs backwards as i grows: item 0 falls on 1
  // January, item 2000 of 4000 is 182 days later, on 2 July, and the last stays within December.
  auto dayOf = [jan1](int i, int n) { return jan1 + int64_t(i) * 365 / std::max(1, n); };
  const int perReceipt = 10;
  // Rounded up, so 45 lots make five receipts, the last with five lots.
  const int receipts = std::max(1, (y.lots + perReceipt - 1) / perReceipt);
  {
    Writer g(dir + "GEST.DBF");
    for (int i = 1; i <= y.places; ++i) {
      g.add();
      g.put("COD", code("G", i, 2));
      g.put("DENUM", "Gestiunea " + std::to_string(i));
    }
    Writer n(dir + "NOMM.DBF");
    for (int i = 1; i <= y.articles; ++i) {
      n.add();
      n.put("COD", code("A", i, 5));
      n.put("DENUM", "Articol " + std::to_string(i));
      n.put("UM", "BUC");
      n.put("TVAPOZ", "AS");
      n.put("GRUPA", code("G", i % 20, 2));
    }
    Writer f(dir + "FIRM.DBF");
    for (int i = 1; i <= y.clients; ++i) {
      f.add();
      f.put("COD", code("", i, 7));
      f.put("DENUM", "Client " + std::to_string(i));
      f.put("INITIALE", "Client " + std::to_string(i) + " SRL");
      f.put("COD1", "RO" + std::to_string(1000000 + i * 7));
      f.put("LOCALITATE", i % 2 ? "Arad" : "Deva");
    }
  }
  // Receipts of ten lots each, one every day or so; one in eight an import
  // in euro with its customs, one in five with transport expenses.
  struct Lot {
    // What a document line copies from the lot it sells.
    std::string receipt, article, place, group;
    double price;
  };
  // What the payments need to know of a receipt. An empty customs or expenses code means the
  // receipt has no such part, and a zero euro value means it is in lei.
  struct Receipt {
    std::string number, supplier, customs, expenses;
    int64_t day = 0;
    double lei = 0, euro = 0, customsValue = 0, expensesValue = 0;
  };
  const double rate = 21, euro = 5;
  std::vector<Lot> lots;
  std::vector<Receipt> bought;
  lots.reserve(size_t(y.lots));
  {
    Writer t(dir + "TRAN.DBF"), l(dir + "LOTM.DBF");
    for (int r = 0; r < receipts; ++r) {
      Receipt rc;
      rc.number = std::to_string(100000 + r);
      rc.day = dayOf(r, receipts);
      rc.supplier = code("", 1 + r % y.clients, 7);
      const std::string place = code("G", 1 + r % y.places, 2);
      const bool import = r % 8 == 7;
      double base = 0;
      for (int k = 0; k < perReceipt && int(lots.size()) < y.lots; ++k) {
        // Consecutive articles, wrapping at the end of the list. Prices run from 1.00 to 99.99.
        // The braces evaluate their items left to right, so the group is drawn before the price in
        // a fixed order.
        Lot lot{rc.number, code("A", 1 + (r * perReceipt + k) % y.articles, 5), place, code("G", pick(20), 2), double(100 + pick(9900)) / 100};
        const double qty = double(50 + pick(50));
        // Rounded after each addition, so that binary fractions do not build up in the total.
        base = xb::roundHalfAway(base + xb::roundHalfAway(qty * lot.price, 2), 2);
        l.add();
        l.put("NRTRAN", lot.receipt);
        l.put("CODMAT", lot.article);
        l.put("GEST", lot.place);
        l.put("TIP", "C");
        l.put("STOCI", qty);
        l.put("PACH", lot.price);
        l.put("PCONT", lot.price);
        // Three lots in four go to account 371, the one the weighted average's criterion selects
        // in the benchmark.
        l.put("CONT", pick(4) ? "371" : "301");
        l.put("GRUPA", lot.group);
        // Kept in order of receipt day; the documents below rely on that.
        lots.push_back(lot);
      }
      const double vat = xb::roundHalfAway(base * rate / 100, 2);
      t.add();
      t.put("NRJUR", "MR");
      t.put("NRTRAN", rc.number);
      t.put("GEST", place);
      t.put("TIPDCM", "NIR");
      t.put("MODEL", "A");
      t.date("DATAINT", rc.day);
      t.put("STARE", "V");
      t.put("CODL", "F1");
      t.put("TIPFURN", "F");
      t.put("FURNIZOR", rc.supplier);
      t.put("NRDOC", "F" + rc.number);
      t.date("DATADOC", rc.day);
      t.date("FDSCAD", rc.day + 30);
      t.put("CONT", "401");
      // With a base of 1000 lei: 200 euro to the supplier, a duty of 50, customs VAT of 21% on
      // 1050, which is 220.50, and 270.50 owed at the customs.
      if (import) {
        // The supplier's invoice without VAT, the VAT paid at the customs.
        rc.lei = base;
        rc.euro = xb::roundHalfAway(base / euro, 2);
        // The last firm stands for the customs, so the code is found in FIRM.
        rc.customs = code("", y.clients, 7);
        const double duty = xb::roundHalfAway(base * 0.05, 2);
        const double customsVat = xb::roundHalfAway((base + duty) * rate / 100, 2);
        rc.customsValue = xb::roundHalfAway(duty + customsVat, 2);
        t.put("MONEDA", "EUR");
        t.put("VALDOL", rc.euro);
        t.put("VAL", rc.lei);
        t.put("FURVAMA", rc.customs);
        t.put("NRVAMA", "V" + rc.number);
        t.date("DATAVAMA", rc.day);
        t.date("VDSCAD", rc.day + 5);
        t.put("CONTVAMA", "446");
        t.put("TXVAMA", duty);
        t.put("VALVAMA", rc.customsValue);
        t.put("TVAVAMA", customsVat);
      } else {
        rc.lei = xb::roundHalfAway(base + vat, 2);
        t.put("VAL", rc.lei);
        t.put("TVA", vat);
      }
      // Independent of the import test, so a receipt can have both: number 7 is the first. A base
      // of 1000 gives 30 of transport, 6.30 of VAT and 36.30 owed.
      if (r % 5 == 2) {
        const double transport = xb::roundHalfAway(base * 0.03, 2);
        const double transportVat = xb::roundHalfAway(transport * rate / 100, 2);
        // One of the three firms before the last, held at firm 1 when there are too few.
        rc.expenses = code("", std::max(1, y.clients - 1 - r % 3), 7);
        rc.expensesValue = xb::roundHalfAway(transport + transportVat, 2);
        t.put("FURCHEL", rc.expenses);
        t.put("NRCHEL", "T" + rc.number);
        t.date("DATACHEL", rc.day);
        t.date("CDSCAD", rc.day + 15);
        t.put("CONTCHEL", "401");
        t.put("VALCHEL", rc.expensesValue);
        t.put("TVACHEL", transportVat);
      }
      bought.push_back(rc);
    }
  }
  // Documents of the lines in turn, each line from a lot received before the document.
  {
    Writer h(dir + "FAC.DBF"), d(dir + "FACR.DBF");
    // Whole lines only: 25 lines over 10 documents give two each, and the remaining five are not
    // written.
    const int perDoc = std::max(1, y.lines / y.documents);
    for (int j = 0; j < y.documents; ++j) {
      const std::string nr = std::to_string(200000 + j);
      const bool transfer = j % 10 == 9;
      const int64_t day = dayOf(j, y.documents);
      // How many lots had arrived by the document's day, as a share of the year: of 40,000 lots,
      // 109 on 1 January. As the lots are in day order, drawing below this count never picks one
      // received later. At least one is allowed, the first lot being of 1 January.
      const int received = std::max(1, std::min(int(lots.size()), int((day - jan1 + 1) * int64_t(lots.size()) / 365)));
      double total = 0, sale = 0, saleVat = 0;
      const char* type = transfer ? "TRF" : "FAC";
      for (int k = 0; k < perDoc; ++k) {
        const Lot& lot = lots[size_t(pick(received))];
        const double qty = 1 + pick(3);
        d.add();
        d.put("TIP", type);
        d.put("NRFAC", nr);
        d.put("CODMAT", lot.article);
        d.put("GEST", lot.place);
        d.put("NRTRAN", lot.receipt);
        d.put("GRUPA", lot.group);
        d.put("CANT", qty);
        d.put("PUCONT", lot.price);
        d.put("PULIV", lot.price * 1.2);
        // The sale is at cost plus 20%, while total adds up the same goods at cost. Two pieces at
        // 10 give a base of 24, VAT of 5.04 and 20 at cost.
        const double lineBase = xb::roundHalfAway(qty * lot.price * 1.2, 2);
        const double lineVat = xb::roundHalfAway(lineBase * rate / 100, 2);
        d.put("TVAPOZ", "AS");
        d.put("VBAZA", lineBase);
        d.put("VTVA", lineVat);
        sale = xb::roundHalfAway(sale + lineBase, 2);
        saleVat = xb::roundHalfAway(saleVat + lineVat, 2);
        total += xb::roundHalfAway(qty * lot.price, 2);
      }
      h.add();
      h.put("NRJUR", transfer ? "MVT" : "MVF");
      h.put("TIP", type);
      h.put("NRFAC", nr);
      h.put("MODEL", "A");
      h.date("DATAFAC", day);
      h.put("STARE", "V");
      h.put("CODL", transfer ? "F" : "F1");
      h.put("TIPBENEF", transfer ? "G" : "F");
      // A transfer goes to the last place and takes no draw; only an invoice draws its client.
      h.put("CODBENEF", transfer ? code("G", y.places, 2) : code("", 1 + pick(y.clients), 7));
      h.put("CONT", "4111");
      h.put("VALINR", total);
      h.put("VALINC", xb::roundHalfAway(sale + saleVat, 2));
      h.put("VALICM", saleVat);
      h.put("NRRS", "AB " + nr);
    }
  }
  // Collections of the invoices, most of them within a month.
  {
    Writer p(dir + "INC.DBF");
    for (int i = 0; i < y.payments; ++i) {
      // Spreads the collections over the documents in order; with more collections than documents
      // some are paid twice. The product is taken in 64 bits, as 60,000 times 50,000 would
      // overflow an int.
      int j = int(int64_t(i) * y.documents / std::max(1, y.payments));
      if (j % 10 == 9) --j;  // transfers are not collected
      // Held at 31 December, so that late invoices do not leave the year.
      const int64_t day = std::min(dayOf(j, y.documents) + pick(30), jan1 + 364);
      p.add();
      p.put("NRJUR", "CAS");
      p.put("NRFILA", code("", 1 + i / 20, 6));
      p.date("DATA", day);
      p.date("DATADOC", day);
      p.put("TIPIP", "I");
      p.put("TIPDOC", "CHIT");
      p.put("NRDOC", code("", i + 1, 6));
      p.put("NRFAC", std::to_string(200000 + j));
      p.put("SUMAFAC", 10.0 + pick(500));
      p.put("SUMA", 10.0 + pick(500));
      p.put("STARE", "V");
    }
    // Payments of the receipts' parts by bank, within a few weeks, in part
    // or in full: the receipts in turn (the first ones again when there are
    // more payments than receipts), the parts of an import or of a receipt
    // with transport taken in turn from one such receipt to the next.
    for (int i = 0; i < y.supplierPayments; ++i) {
      // With 4000 receipts, payment 4003 is for receipt 3 in round 1.
      const size_t r = size_t(i) % bought.size(), round = size_t(i) / bought.size();
      const Receipt& rc = bought[r];
      std::vector<char> parts = {'F'};
      if (!rc.customs.empty()) parts.push_back('V');
      if (!rc.expenses.empty()) parts.push_back('C');
      // Imports come every eighth receipt, so r / 8 moves on by one from each to the next: receipt
      // 7 starts with its supplier part, receipt 15 with its customs. The round moves a receipt
      // paid again on to its next part; a receipt with one part always gives F.
      const char part = parts[(round + r / 8) % parts.size()];
      const int64_t day = std::min(rc.day + 5 + pick(40), jan1 + 364);
      const double owed = part == 'F' ? rc.lei : part == 'V' ? rc.customsValue : rc.expensesValue;
      // From 50 to 100 percent of what is owed, in whole percents.
      const double paid = xb::roundHalfAway(owed * (50 + pick(51)) / 100, 2);
      p.add();
      p.put("NRJUR", "BAN");
      p.put("NRFILA", code("", 1 + i / 20, 6));
      p.date("DATA", day);
      p.date("DATADOC", day);
      p.put("TIPIP", "P");
      p.put("TIPDOC", "OP");
      p.put("NRDOC", code("", i + 1, 6));
      p.put("NRFAC", rc.number);
      p.put("TIPFACT", std::string(1, part));
      p.put("TIPPART", "F");
      p.put("PARTENER", part == 'F' ? rc.supplier : part == 'V' ? rc.customs : rc.expenses);
      // Only the supplier's part of an import is in foreign currency; its customs and transport
      // are paid in lei. A payment of 750 lei is recorded as 150 euro.
      if (part == 'F' && rc.euro != 0) {
        p.put("MONEDA", "EUR");
        p.put("SUMAVAL", xb::roundHalfAway(paid / euro, 2));
      }
      p.put("SUMAFAC", paid);
      p.put("SUMA", paid);
      p.put("STARE", "V");
    }
  }
  // The writers above have closed their files at the end of their blocks, so each table can be
  // reopened here and its indexes built from the finished records. A table newly filled above has
  // to be added to this list.
  for (const char* a : {"gest", "nomm", "firm", "tran", "lotm", "fac", "facr", "inc"})
    rt.evalText(std::string("Z_USEALIAS('") + a + "', NIL, 'E'), DBREINDEX(), DBCLOSEAREA()");
}

}  // namespace benchledgers
