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
  void put(const char* f, const std::string& v) { t.putString(size_t(t.fieldIndex(f)), v); }
  void put(const char* f, double v) { t.putNumber(size_t(t.fieldIndex(f)), v); }
  void date(const char* f, int64_t d) { t.putDate(size_t(t.fieldIndex(f)), xb::dtos(d)); }
};

std::string code(const char* prefix, int n, int width) {
  std::string s = std::to_string(n);
  return prefix + std::string(size_t(std::max(0, width - int(s.size()))), '0') + s;
}

}  // namespace

YearSize YearSize::scaled(double f) const {
  auto s = [f](int n) { return std::max(1, int(n * f)); };
  YearSize y;
  y.lots = s(lots);
  y.documents = s(documents);
  y.lines = std::max(y.documents, s(lines));
  y.payments = s(payments);
  y.articles = std::max(10, s(articles));  // a receipt's ten lots are of ten articles
  y.places = std::max(1, std::min(places, s(places)));
  y.clients = s(clients);
  return y;
}

void declareYearTables(frame::Schema& s) {
  app::declareAllTables(s);
  ledgers::declareKeyedStockCards(s);
}

void registerYearRoutines(xb::Runtime& rt) { app::registerAll(rt); }

void buildYear(xb::Runtime& rt, const std::string& dir, const YearSize& y) {
  std::mt19937 random(2026);
  auto pick = [&random](int n) { return int(random() % unsigned(std::max(1, n))); };
  const int64_t jan1 = xb::julianFromYmd(2026, 1, 1);
  auto dayOf = [jan1](int i, int n) { return jan1 + int64_t(i) * 365 / std::max(1, n); };
  const int perReceipt = 10;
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
      n.put("GRUPA", code("G", i % 20, 2));
    }
    Writer f(dir + "FIRM.DBF");
    for (int i = 1; i <= y.clients; ++i) {
      f.add();
      f.put("COD", code("", i, 7));
      f.put("DENUM", "Client " + std::to_string(i));
    }
  }
  // Receipts of ten lots each, one every day or so.
  struct Lot {
    std::string receipt, article, place, group;
    double price;
  };
  std::vector<Lot> lots;
  lots.reserve(size_t(y.lots));
  {
    Writer t(dir + "TRAN.DBF"), l(dir + "LOTM.DBF");
    for (int r = 0; r < receipts; ++r) {
      const std::string nr = std::to_string(100000 + r);
      const std::string place = code("G", 1 + r % y.places, 2);
      t.add();
      t.put("NRJUR", "MR");
      t.put("NRTRAN", nr);
      t.put("GEST", place);
      t.put("TIPDCM", "NIR");
      t.put("MODEL", "A");
      t.date("DATAINT", dayOf(r, receipts));
      t.put("STARE", "V");
      t.put("TIPFURN", "F");
      t.put("FURNIZOR", code("", 1 + r % y.clients, 7));
      for (int k = 0; k < perReceipt && int(lots.size()) < y.lots; ++k) {
        Lot lot{nr, code("A", 1 + (r * perReceipt + k) % y.articles, 5), place, code("G", pick(20), 2), double(100 + pick(9900)) / 100};
        l.add();
        l.put("NRTRAN", lot.receipt);
        l.put("CODMAT", lot.article);
        l.put("GEST", lot.place);
        l.put("TIP", "C");
        l.put("STOCI", double(50 + pick(50)));
        l.put("PCONT", lot.price);
        l.put("CONT", pick(4) ? "371" : "301");
        l.put("GRUPA", lot.group);
        lots.push_back(lot);
      }
    }
  }
  // Documents of the lines in turn, each line from a lot received before the document.
  {
    Writer h(dir + "FAC.DBF"), d(dir + "FACR.DBF");
    const int perDoc = std::max(1, y.lines / y.documents);
    for (int j = 0; j < y.documents; ++j) {
      const std::string nr = std::to_string(200000 + j);
      const bool transfer = j % 10 == 9;
      const int64_t day = dayOf(j, y.documents);
      const int received = std::max(1, std::min(int(lots.size()), int((day - jan1 + 1) * int64_t(lots.size()) / 365)));
      double total = 0;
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
        total += xb::roundHalfAway(qty * lot.price, 2);
      }
      h.add();
      h.put("NRJUR", transfer ? "MVT" : "MVF");
      h.put("TIP", type);
      h.put("NRFAC", nr);
      h.put("MODEL", "A");
      h.date("DATAFAC", day);
      h.put("STARE", "V");
      h.put("CODL", "F");
      h.put("TIPBENEF", transfer ? "G" : "F");
      h.put("CODBENEF", transfer ? code("G", y.places, 2) : code("", 1 + pick(y.clients), 7));
      h.put("CONT", "4111");
      h.put("VALINR", total);
      h.put("VALINC", xb::roundHalfAway(total * 1.2, 2));
      h.put("NRRS", "AB " + nr);
    }
  }
  // Collections of the invoices, most of them within a month.
  {
    Writer p(dir + "INC.DBF");
    for (int i = 0; i < y.payments; ++i) {
      int j = int(int64_t(i) * y.documents / std::max(1, y.payments));
      if (j % 10 == 9) --j;  // transfers are not collected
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
  }
  for (const char* a : {"gest", "nomm", "firm", "tran", "lotm", "fac", "facr", "inc"})
    rt.evalText(std::string("Z_USEALIAS('") + a + "', NIL, 'E'), DBREINDEX(), DBCLOSEAREA()");
}

}  // namespace benchledgers
