// Receipts with lots over a data directory that has the document types, the
// account functions and a work month: a journal "MR", a receipt type whose
// validation formulas a test gives, articles and a stock location with its
// stock account. Warnings are collected with the errors.
#pragma once

#include "fixture.h"
#include "frame/journal.h"
#include "frame/oplog.h"
#include "frame/submemo.h"
#include "receipts/lotm_prices.h"
#include "scripts/scripts.h"
#include "xbase/dates.h"

namespace receiptstest {

// The user file of the e-transport records (user file "F5"), keyed by type + number.
inline void declareTransportFile(frame::Schema& s) {
  using namespace dbf;
  s.declare({"f5",
             "F5",
             "",
             "e-Transport",
             "",
             {charField("SF5A1", 11), charField("SF5C21", 16), charField("SF5B22", 2), charField("SF5B23", 2),
              numField("NB_UPD", 3)},
             {{"F51", "SF5A1"}}});
}

class Lots : public Receipts {
 protected:
  std::vector<std::string> warnings;

  void declare(frame::Schema& s) override {
    Receipts::declare(s);
    scripts::declareTemplateTables(s);
    using namespace dbf;
    // The payments of receipts, as far as validation reads them.
    s.declare({"inc",
               "INC",
               "",
               "Incasari/Plati",
               "",
               {charField("NRFAC", 6), charField("TIPFACT", 1), charField("STARE", 3), numField("TVAIP", 12, 2),
                numField("NB_UPD", 3)},
               {{"INC1", "NRFAC"}, {"INC2", "NRFAC"}, {"INC3", "NRFAC+TIPFACT"}}});
  }
  void SetUp() override {
    Receipts::SetUp();
    testsupport::collectMessages(rt, errors, &warnings);
    rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2026, 2, 1)));
    rt.declarePublic("X_OPER", Value::string("E"));
    testsupport::addRows(rt, "tjur", {{{"NRJUR", "MR"}, {"DENUM", "Receptii"}}});
    testsupport::addRows(rt, "cnts", {{{"GEST", "G1"}, {"TIP", "  "}, {"CONT", "371"}},
                                      {{"GEST", "G2"}, {"TIP", "MA"}, {"CONT", "371.1"}}});
    testsupport::addRows(rt, "nomm", {{{"COD", "A1"}, {"DENUM", "Ciment"}, {"UM", "KG"}, {"TVA", "19"},
                                       {"GRUPA", "G"}, {"MASAB", "1.5"}},
                                      {{"COD", "A2"}, {"DENUM", "Var"}, {"UM", "KG"}, {"TVA", "19"}, {"GRUPA", "G"},
                                       {"MASAB", "2"}}});
    xdb::workAreas(rt).closeAll();
  }

  // The receipt type "NIR" of journal "MR" with its template flags and validation formulas.
  void receiptType(const std::string& flags, const std::vector<std::string>& validation) {
    std::string text;
    for (const std::string& l : validation) text += l + "\r\n";
    frame::OpenTables t(rt);
    std::string descr = frame::buildSubMemo({{frame::subMemoName("MACHETA"), flags}, {frame::subMemoName("VALIDARE"), text}});
    testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MR"}, {"COD", "NIR"}, {"MODEL", "A"}, {"DENUM", "Receptie"},
                                       {"DESCR", descr}}});
    xdb::workAreas(rt).closeAll();
  }
  // A receipt of the month with lots of the given articles, quantities and purchase prices.
  void receipt(const std::string& number, const std::vector<std::tuple<std::string, double, double>>& lines,
               const std::string& date = "20260210", const std::string& currency = "") {
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", number}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                                       {"MODEL", "A"}, {"DATAINT", date}, {"DATADOC", date}, {"TIPFURN", "F"},
                                       {"FURNIZOR", "0000001"}, {"NRDOC", "F123"}, {"VAL", "1190"},
                                       {"TVA", "190"}, {"MONEDA", currency}}});
    std::vector<testsupport::Row> rows;
    for (auto& [code, q, p] : lines)
      rows.push_back({{"NRTRAN", number}, {"CODMAT", code}, {"GEST", "G1"}, {"TIP", "C"}, {"STOCI", std::to_string(q)},
                      {"PACH", std::to_string(p)}, {"PINR", std::to_string(p)}, {"PINI", std::to_string(p)},
                      {"PCONT", "0"}, {"NB_UPD", "0"}});
    if (!rows.empty()) testsupport::addRows(rt, "lotm", rows);
    xdb::workAreas(rt).closeAll();
  }
  // Opens the receipt tables as the receipts screen has them, on the receipt.
  void openReceipt(const std::string& number) {
    ev("Z_USEALIAS({'tran', 'lotm', 'nomm', 'tdoc', 'tjur'})");
    ev("DBSELECTAREA(FIL_TRAN)");
    ASSERT_TRUE(ev("DBSEEK('" + number + "')").asBool()) << number;
  }
  std::string tranField(const std::string& number, const std::string& field) {
    ev("Z_USEALIAS('tran')");
    ev("DBSELECTAREA(FIL_TRAN)");
    ev("DBSEEK('" + number + "')");
    Value v = ev("FIELDGET(FIELDPOS('" + field + "'))");
    return v.isString() ? v.asString() : v.isNumber() ? std::to_string(v.asNumber()) : "";
  }
  // The lots of a receipt as "code:field" for each line, in key order.
  std::vector<std::string> lotValues(const std::string& number, const std::string& expr) {
    std::vector<std::string> out;
    dbf::Table t(dir + "LOTM.DBF", dbf::OpenOptions{true, true});
    const int nr = t.fieldIndex("NRTRAN");
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted() || std::string(xb::rtrim(t.getString(size_t(nr)))) != number) continue;
      std::string r;
      for (const std::string& f : {expr}) {
        const size_t i = size_t(t.fieldIndex(f));
        r = std::string(xb::alltrim(t.getString(i)));
      }
      out.push_back(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("CODMAT"))))) + ":" + r);
    }
    return out;
  }
};

}  // namespace receiptstest
