// Cash and bank journals over a data directory with the receipts and
// invoices roads and the subsystem's own table: the journal family "MI"
// with a lei cash journal "MIC1" and a bank journal in euro "MIB1", their
// document types and the rates of the euro.
#pragma once

#include "../invoices/fixture.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "payments/inc.h"
#include "payments/payments.h"

namespace paymentstest {

using xb::Value;
using testsupport::Row;

class Payments : public invoicestest::Invoices {
 protected:
  void declare(frame::Schema& s) override {
    Invoices::declare(s);
    payments::declarePaymentTables(s);
  }
  void SetUp() override {
    Invoices::SetUp();
    payments::registerPayments(rt);
    testsupport::addRows(rt, "tjur", {{{"NRJUR", "MI"}, {"DENUM", "Incasari si plati"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MIC"}, {"DENUM", "Casa"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MIC1"}, {"DENUM", "Casa lei"}, {"APLIC", "M"}, {"CONT", "5311"}},
                                      {{"NRJUR", "MIB"}, {"DENUM", "Banca"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MIB1"}, {"DENUM", "Banca euro"}, {"APLIC", "M"}, {"CONT", "5124"}}});
    cashType("MIC1", "CHI", "I");
    cashType("MIC1", "DPL", "");
    cashType("MIC1", "CHT", "IT");
    cashType("MIB1", "EXT", "I");
    cashType("MIB1", "OPP", "");
    cashType("MIB1", "REEV", "IR");
    // The partner types a record may name.
    testsupport::addRows(rt, "dict", {{{"RUB", "Tip partener"}, {"TERM", "F"}, {"LUNG", "1"}, {"DEN", "Firma"}},
                                      {{"RUB", "Tip partener"}, {"TERM", "P"}, {"LUNG", "1"}, {"DEN", "Persoana"}}});
    testsupport::addRows(rt, "csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260201"}, {"CURS", "5"}, {"CURSREV", "5"}},
                                      {{"MONEDA", "EUR"}, {"DATAC", "20260215"}, {"CURS", "5.1"}, {"CURSREV", "5.2"}}});
    xdb::workAreas(rt).closeAll();
  }

  // A document type of a journal with its template flags and validation formulas.
  void cashType(const std::string& journal, const std::string& code, const std::string& flags,
                const std::vector<std::string>& validation = {"#INCEPUT", "    # XI_1 := 1"}) {
    std::string text;
    for (const std::string& l : validation) text += l + "\r\n";
    std::string descr =
        frame::buildSubMemo({{frame::subMemoName("MACHETA"), flags}, {frame::subMemoName("VALIDARE"), text}});
    testsupport::addRows(rt, "tdoc", {{{"NRJUR", journal}, {"COD", code}, {"MODEL", "A"}, {"DENUM", code},
                                       {"DESCH", "T"}, {"DESCR", descr}}});
  }
  // A record of inc: the journal, sheet, date, kind and amounts, with further fields.
  void inc(const std::string& journal, const std::string& sheet, const std::string& date, const std::string& kind,
           double lei, double val = 0, Row extra = {}) {
    Row r = {{"NRJUR", journal}, {"NRFILA", sheet}, {"DATA", date}, {"TIPIP", kind},
             {"SUMA", std::to_string(lei)}, {"SUMAVAL", std::to_string(val)}, {"DATADOC", date},
             {"TIPDOC", kind == "S" ? "SOLD" : kind == "I" ? "CHI" : "DPL"}, {"MODEL", kind == "S" ? " " : "A"},
             {"NB_UPD", "0"}};
    if (journal == "MIB1") r.push_back({"MONEDA", "EUR"});
    r.insert(r.end(), extra.begin(), extra.end());
    testsupport::addRows(rt, "inc", {r});
  }
  // The tables the journal screen opens, inc selected.
  void openTables() {
    ev("Z_USEALIAS({'inc', 'fac', 'tran', 'tdoc', 'tjur', 'csch', 'dict', 'firm'})");
    ev("DBSELECTAREA(FIL_INC)");
  }
  // Opens inc on its record n, selected.
  void onRecord(uint32_t n) {
    openTables();
    ev("DBGOTO(" + std::to_string(n) + ")");
  }
  dbf::Table& incTable() { return *frame::tableOf(rt, "inc"); }
  // A field of record n of a table, read from the file.
  std::string field(const std::string& file, uint32_t n, const char* name) {
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    t.goTo(n);
    const size_t i = size_t(t.fieldIndex(name));
    if (t.field(i).type == dbf::FieldType::Numeric) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", t.getNumber(i));
      return buf;
    }
    return std::string(xb::rtrim(t.getString(i)));
  }
  uint32_t count(const std::string& file) {
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    uint32_t n = 0;
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted()) ++n;
    return n;
  }
  // An invoice of journal "MVF" to the client, in lei or in a currency.
  void invoice(const std::string& number, double lei, double vat = 0, double val = 0, const std::string& currency = "",
               Row extra = {}) {
    Row r = {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", number}, {"MODEL", "A"}, {"NRRS", "F" + number},
             {"DATAFAC", "20260203"}, {"TIPBENEF", "F"}, {"CODBENEF", "0000007"}, {"STARE", "V"}, {"CODL", "F"},
             {"VALINC", std::to_string(lei)}, {"VALICM", std::to_string(vat)}, {"DOLINC", std::to_string(val)},
             {"MONEDA", currency}, {"CONT", "4111"}, {"NB_UPD", "0"}};
    r.insert(r.end(), extra.begin(), extra.end());
    testsupport::addRows(rt, "fac", {r});
  }
};

}  // namespace paymentstest
