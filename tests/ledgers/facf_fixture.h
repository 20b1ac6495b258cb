// The partner sheets over a small year of documents: clients with invoices
// paid before the period, receipts in it for older invoices, a return, a
// currency invoice with its receipt and revaluation; suppliers with a goods
// receipt in three parts and a currency one; the work month February 2026.
#pragma once

#include <algorithm>

#include "fixture.h"
#include "ledgers/facf/facf.h"
#include "payments/payments.h"

namespace ledgerstest {

class Sheets : public Ledgers {
 protected:
  void declare(frame::Schema& s) override {
    Ledgers::declare(s);
    payments::declarePaymentTables(s);
  }
  void SetUp() override {
    Ledgers::SetUp();
    testsupport::addRows(rt, "firm", {{{"COD", "0000001"}, {"DENUM", "Alfa SRL"}, {"INITIALE", "Alfa SRL"}, {"TIP", "SRL"}},
                                      {{"COD", "0000002"}, {"DENUM", "Beta SA"}, {"INITIALE", "Beta SA"}, {"TIP", "SA"}},
                                      {{"COD", "0000003"}, {"DENUM", "Gama SRL"}, {"INITIALE", "Gama SRL"}, {"TIP", "SRL"}}});
  }
  static Row invoice(const char* nr, const char* date, const char* client, const char* lei, const char* paid = "0") {
    return {{"NRJUR", "MVF"}, {"TIP", "FAC"},       {"NRFAC", nr},   {"DATAFAC", date}, {"STARE", "V"},
            {"CODL", "F"},    {"TIPBENEF", "F"},    {"CODBENEF", client}, {"CONT", "4111"}, {"VALINC", lei},
            {"VALPLA", paid}, {"NRRS", std::string("AB ") + nr}};
  }
  static Row receipt(const char* journal, const char* sheet, const char* date, const char* nr, const char* lei,
                     const char* kind = "I") {
    return {{"NRJUR", journal}, {"NRFILA", sheet}, {"DATA", date}, {"DATADOC", date}, {"TIPIP", kind},
            {"TIPDOC", "CHIT"}, {"NRDOC", sheet},  {"NRFAC", nr},  {"TIPFACT", " "},  {"SUMAFAC", lei},
            {"SUMA", lei},      {"STARE", "V"}};
  }
  static Row with(Row r, const Row& more) {
    for (auto& [k, v] : more) {
      auto it = std::find_if(r.begin(), r.end(), [&k = k](const auto& p) { return p.first == k; });
      if (it != r.end())
        it->second = v;
      else
        r.push_back({k, v});
    }
    return r;
  }
  void clientRoad() {
    testsupport::addRows(
        rt, "fac",
        {// paid in full before the period
         invoice("260001", "20260110", "0000001", "1000", "1000"),
         // older, collected in the period
         invoice("260002", "20260120", "0000001", "500", "250"), with(invoice("260003", "20260205", "0000002", "300"), {{"NRSEC", "260003"}}),
         with(invoice("260004", "20260212", "0000002", "495"), {{"MONEDA", "EUR"}, {"DOLINC", "100"}}),
         with(invoice("260005", "20260215", "0000001", "70"), {{"STARE", " "}}),
         invoice("260006", "20260302", "0000001", "90"),
         // Gama's only invoice is settled before the period
         invoice("260008", "20260105", "0000003", "100", "100"),
         // VAT on collection, collected in full while its VAT is still not due on the document
         with(invoice("260009", "20260203", "0000001", "119", "119"), {{"OPTVA", "Iz"}, {"VALICM", "19"}}),
         // a return of 260003, which then refers to itself
         with(invoice("260007", "20260220", "0000002", "-50"),
              {{"NRJUR", "MVR"}, {"TIP", "FAR"}, {"NRSEC", "260003"}, {"NRRS", "AB 000017"}})});
    testsupport::addRows(
        rt, "inc",
        {receipt("CAS", "000001", "20260115", "260001", "1000"), receipt("CAS", "000002", "20260210", "260002", "200"),
         with(receipt("BAN", "000003", "20260220", "260004", "198"),
              {{"SUMAVAL", "40"}, {"MONEDA", "EUR"}, {"SUMA", "200"}}),
         with(receipt("MIR01", "000004", "20260228", "260004", "0"), {{"MONEDA", "EUR"}, {"SUMAREV", "5"}}),
         receipt("CAS", "000005", "20260106", "260008", "100"),
         // entered on a sheet after the period for a document inside it
         with(receipt("CAS", "000006", "20260303", "260002", "50"), {{"DATADOC", "20260225"}}),
         receipt("CAS", "000007", "20260211", "269999", "10"),
         with(receipt("CAS", "000009", "20260215", "260009", "119"), {{"TVAIP", "19"}}),
         with(receipt("CAS", "000008", "20260212", "260002", "5"), {{"STARE", " "}})});
    xdb::workAreas(rt).closeAll();
  }
  void supplierRoad() {
    testsupport::addRows(
        rt, "tran",
        {{{"NRJUR", "MR"},      {"NRTRAN", "260101"},   {"TIPDCM", "NIR"},      {"DATAINT", "20260203"},
          {"STARE", "V"},       {"CODL", "F"},          {"TIPFURN", "F"},       {"FURNIZOR", "0000001"},
          {"NRDOC", "F100"},    {"CONT", "401"},        {"VAL", "1000"},        {"FURVAMA", "0000002"},
          {"NRVAMA", "V200"},   {"CONTVAMA", "446"},    {"VALVAMA", "100"},     {"FURCHEL", "0000003"},
          {"NRCHEL", "C300"},   {"CONTCHEL", "401"},    {"VALCHEL", "50"}},
         {{"NRJUR", "MR"},      {"NRTRAN", "260102"},   {"TIPDCM", "NIR"},      {"DATAINT", "20260210"},
          {"STARE", "V"},       {"CODL", "F"},          {"TIPFURN", "F"},       {"FURNIZOR", "0000001"},
          {"NRDOC", "F101"},    {"CONT", "401"},        {"VAL", "1000"},        {"MONEDA", "EUR"},
          {"VALDOL", "200"},    {"FURVAMA", "0000002"}, {"NRVAMA", "V201"},     {"CONTVAMA", "446"},
          {"VALVAMA", "80"}}});
    testsupport::addRows(rt, "inc",
                         {with(receipt("CAS", "000011", "20260211", "260101", "400", "P"), {{"TIPFACT", "F"}}),
                          with(receipt("CAS", "000012", "20260212", "260101", "50", "P"), {{"TIPFACT", "C"}}),
                          // the expenses of a receipt without an expenses supplier
                          with(receipt("CAS", "000013", "20260213", "260102", "7", "P"), {{"TIPFACT", "C"}})});
    xdb::workAreas(rt).closeAll();
  }
  void openSheets(ledgers::Side side) {
    const bool clients = side == ledgers::Side::Clients;
    ev(std::string("Z_USEALIAS('") + (clients ? "facf" : "furf") + "', NIL, 'EW')");
    ev(std::string("Z_USEALIAS({'") + (clients ? "fac" : "tran") + "', 'inc', 'firm', 'tdoc'})");
  }
  ledgers::SheetCriteria month(const std::string& grouping, char kind = ' ', char mode = ' ') {
    ledgers::SheetCriteria c;
    c.from = xb::dateFromDtos("20260201");
    c.to = xb::dateFromDtos("20260228");
    c.grouping = grouping;
    c.currencyKind = kind;
    c.mode = mode;
    return c;
  }
  // The rows of a sheet table in key order, each as its fields joined by "|" (amounts with 2 decimals).
  std::vector<std::string> rows(ledgers::Side side, const std::string& fields) {
    std::vector<std::string> out;
    const std::string alias = side == ledgers::Side::Clients ? "FACF" : "FURF";
    ev("DBSELECTAREA(FIL_" + alias + "), DBSETORDER(1), DBGOTOP()");
    while (!ev("EOF()").asBool()) {
      std::string row, list = fields + ",";
      bool first = true;
      for (size_t p; (p = list.find(',')) != std::string::npos; list.erase(0, p + 1)) {
        const Value v = ev("FIELDGET(FIELDPOS('" + list.substr(0, p) + "'))");
        std::string text;
        if (v.isNumber()) {
          char b[32];
          std::snprintf(b, sizeof b, "%.2f", v.asNumber());
          text = b;
        } else if (v.isDate()) {
          text = xb::dtos(v.asDate());
        } else {
          text = std::string(xb::alltrim(v.asString()));
        }
        row += (first ? "" : "|") + text;
        first = false;
      }
      out.push_back(row);
      ev("DBSKIP()");
    }
    return out;
  }
};

}  // namespace ledgerstest
