// The keyed stock cards over February 2026: cards built from a list of
// moves each (openings from January, entries, sales and transfers of the
// month), the extraction without filters by account, location and group,
// and the documents' figures read back from the files.
#pragma once

#include <map>

#include "fixture.h"
#include "dbf/table.h"
#include "ledgers/lotf1/lotf1.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace ledgerstest {

class AverageCards : public Ledgers {
 protected:
  void declare(frame::Schema& s) override {
    Ledgers::declare(s);
    ledgers::declareKeyedStockCards(s);
  }
  void SetUp() override {
    Ledgers::SetUp();
    params("FISE_MAGAZIE", "CRIT_CMPL := \"LEFT(CONT,3)=='371'\"\r\n");
  }

  struct Move {
    char kind;  // 'O' opening lot (January), 'I' entry lot, 'S' sale, 'T' transfer, 'B' sale in January
    double qty, price;
  };
  int receipts_ = 0, documents_ = 0;
  // One card's lots and documents; a sale or transfer draws on the article's first lot at its price.
  void card(const std::string& article, const std::vector<Move>& moves, const std::string& account = "371",
            const std::string& place = "G1") {
    std::vector<Row> tran, lotm, fac, facr;
    std::string firstLot;
    double firstPrice = 0;
    for (const Move& m : moves) {
      if (m.kind == 'O' || m.kind == 'I') {
        const std::string nr = std::to_string(260100 + ++receipts_);
        tran.push_back({{"NRJUR", "MR"}, {"NRTRAN", nr}, {"GEST", place}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                        {"DATAINT", m.kind == 'O' ? "20260110" : "20260205"}, {"STARE", "V"}, {"TIPFURN", "F"}});
        lotm.push_back({{"NRTRAN", nr}, {"CODMAT", article}, {"GEST", place}, {"TIP", "C"},
                        {"STOCI", fmt(m.qty, 3)}, {"PCONT", fmt(m.price, 2)}, {"CONT", account}, {"GRUPA", "G"}});
        if (firstLot.empty()) {
          firstLot = nr;
          firstPrice = m.price;
        }
        continue;
      }
      const std::string nr = std::to_string(260500 + ++documents_);
      const bool transfer = m.kind == 'T';
      fac.push_back({{"NRJUR", transfer ? "MVT" : "MVF"}, {"TIP", transfer ? "TRF" : "FAC"}, {"NRFAC", nr},
                     {"DATAFAC", m.kind == 'B' ? "20260120" : transfer ? "20260215" : "20260212"},
                     {"STARE", "V"}, {"TIPBENEF", transfer ? "G" : "F"}, {"CODBENEF", transfer ? "G2" : "0000001"},
                     {"VALINR", fmt(xb::roundHalfAway(m.qty * firstPrice, 2), 2)}, {"VALINC", "0"},
                     {"VALLIV", "0"}, {"VALVIN", "0"}, {"NB_UPD", "0"}});
      facr.push_back({{"TIP", transfer ? "TRF" : "FAC"}, {"NRFAC", nr}, {"CODMAT", article}, {"GEST", place},
                      {"NRTRAN", firstLot}, {"GRUPA", "G"}, {"CANT", fmt(m.qty, 3)}, {"PUCONT", fmt(firstPrice, 2)},
                      {"PULIV", "0"}, {"PUVIN", "0"}, {"NB_UPD", "0"}});
    }
    for (auto& [alias, rows] : std::vector<std::pair<const char*, std::vector<Row>*>>{
             {"tran", &tran}, {"lotm", &lotm}, {"fac", &fac}, {"facr", &facr}})
      if (!rows->empty()) testsupport::addRows(rt, alias, *rows);
    xdb::workAreas(rt).closeAll();
  }
  static std::string fmt(double v, int dec) { return xb::formatNumber(v, 15, dec); }

  void openCards() {
    ev("Z_USEALIAS('lotf', NIL, 'EW')");
    ev("Z_USEALIAS({'lotm', 'nomm', 'grm', 'tdoc', 'tran', 'gest'})");
  }
  static ledgers::CardCriteria february(const std::string& flags = "DDD ") {
    ledgers::CardCriteria c;
    c.from = xb::julianFromYmd(2026, 2, 1);
    c.to = xb::julianFromYmd(2026, 2, 28);
    c.flags = ledgers::CardFlags::of(flags);
    return c;
  }
  bool extract(const ledgers::CardCriteria& c = february()) {
    openCards();
    return ledgers::lotf1Extract(rt, c);
  }

  // The weighted average over the cards as they stand.
  bool cmpl() {
    openCards();
    return ledgers::lotfCmpl(rt, false);
  }
  // Fields of the rows of a table read from its file, keyed by the fields named.
  std::vector<std::map<std::string, std::string>> rows(const std::string& file) {
    std::vector<std::map<std::string, std::string>> out;
    xdb::workAreas(rt).closeAll();  // the cards are held exclusively while open
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      std::map<std::string, std::string> r;
      for (size_t f = 0; f < t.fieldCount(); ++f)
        r[t.field(f).name] = std::string(xb::alltrim(t.getString(f)));
      out.push_back(r);
    }
    return out;
  }
  // The closing row of the article's card (or its row of the kind and document).
  std::map<std::string, std::string> cardRow(const std::string& article, const std::string& kind,
                                             const std::string& doc = "") {
    for (auto& r : rows("LOTF.DBF"))
      if (r["CODMAT"] == article && r["TIP"] == kind && (doc.empty() || r["NRDOC"] == doc)) return r;
    return {};
  }
  // The output documents and their lines as text, for comparing runs.
  std::string documentsText() {
    std::string s;
    for (auto& r : rows("FAC.DBF"))
      s += r["TIP"] + r["NRFAC"] + " " + r["VALINR"] + " " + r["VALINC"] + " " + r["VALLIV"] + " " + r["VALVIN"] +
           " " + r["NB_UPD"] + "\n";
    for (auto& r : rows("FACR.DBF"))
      s += r["TIP"] + r["NRFAC"] + " " + r["CODMAT"] + " " + r["PUCONT"] + " " + r["PULIV"] + " " + r["PUVIN"] +
           " " + r["NB_UPD"] + "\n";
    return s;
  }
  std::string line(const std::string& doc, const char* field) {
    for (auto& r : rows("FACR.DBF"))
      if (r["NRFAC"] == doc) return r[field];
    return "?";
  }
  std::string head(const std::string& doc, const char* field) {
    for (auto& r : rows("FAC.DBF"))
      if (r["NRFAC"] == doc) return r[field];
    return "?";
  }
};

}  // namespace ledgerstest
