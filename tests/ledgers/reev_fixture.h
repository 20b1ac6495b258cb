// The period-end runs over client sheets of February 2026: euro invoices
// open, negative, revalued or provisioned in January, collected in full in
// February; the revaluation journal "MIR01" in euro and the provisions
// journal "MIOL " in lei, each opened by a balance record; the revaluation
// rate of the euro at the end of the month.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "../support/collect_messages.h"
#include "facf_fixture.h"
#include "payments/inc.h"
#include "services/common.h"

namespace ledgerstest {

class PeriodEnd : public Sheets {
 protected:
  std::vector<std::string> errors, warnings;

  void declare(frame::Schema& s) override {
    Sheets::declare(s);
    // The provision code is an installation's own field of the invoices.
    frame::TableDecl fac = *s.find("fac");
    fac.fields.push_back(dbf::charField("COD_PRV", 5));
    s.declare(fac);
  }
  void SetUp() override {
    Sheets::SetUp();
    testsupport::collectMessages(rt, errors, &warnings);
    testsupport::addRows(rt, "tjur", {{{"NRJUR", "MI"}, {"DENUM", "Incasari si plati"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MIR"}, {"DENUM", "Reevaluari"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MIR01"}, {"DENUM", "Reevaluari euro"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MIO"}, {"DENUM", "Provizioane"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MIOL"}, {"DENUM", "Provizioane lei"}, {"APLIC", "M"}}});
    testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MIOL"}, {"COD", "PRV"}, {"MODEL", "A"}, {"DENUM", "Provizion"},
                                       {"DESCH", "T"}}});
    testsupport::addRows(rt, "inc", {balance("MIR01", "EUR"), balance("MIOL", "")});
    testsupport::addRows(rt, "csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260227"}, {"CURS", "4.9"}, {"CURSREV", "5"}}});
    // Provisions by days overdue: none up to 30 days, a quarter up to 60, half beyond.
    testsupport::addRows(rt, "cf", {{{"COD", "CAL-PRV-01"}, {"DENUMIRE", "Provizioane"}, {"TIP", "I"}}});
    testsupport::addRows(rt, "funi", {{{"COD", "CAL-PRV-01"}, {"ARGI", "0"}, {"ARGS", "30"}, {"CFIX", "0"}},
                                      {{"COD", "CAL-PRV-01"}, {"ARGI", "31"}, {"ARGS", "60"}, {"CFIX", "25"}},
                                      {{"COD", "CAL-PRV-01"}, {"ARGI", "61"}, {"ARGS", "99999"}, {"CFIX", "50"}}});
    xdb::workAreas(rt).closeAll();
  }
  static Row balance(const char* journal, const char* currency) {
    return {{"NRJUR", journal}, {"NRFILA", "260100"}, {"DATA", "20260131"}, {"DATADOC", "20260131"},
            {"TIPIP", "S"},     {"TIPDOC", "SOLD"},   {"MONEDA", currency}, {"NRDOC", std::string(20, '-')}};
  }
  // A euro invoice to Alfa dated in February unless told.
  static Row euro(const char* nr, const char* cur, const char* lei, Row more = {}) {
    Row r = with(invoice(nr, "20260210", "0000001", lei), {{"MONEDA", "EUR"}, {"DOLINC", cur}, {"DSCAD", "20260220"}});
    return with(r, more);
  }
  // A revaluation or provision record of January, validated.
  static Row booked(const char* journal, const char* type, const char* nr, const char* field, const char* amount) {
    return {{"NRJUR", journal}, {"NRFILA", "260100"}, {"DATA", "20260130"}, {"DATADOC", "20260130"},
            {"TIPIP", "I"},     {"TIPDOC", type},      {"NRFAC", nr},         {"TIPFACT", " "},
            {"SUMA", amount},   {field, amount},       {"STARE", "V"},        {"CODL", "R"},
            {"MONEDA", std::string(journal) == "MIOL" ? "" : "EUR"}};
  }
  // A receipt in euro of February.
  static Row euroReceipt(const char* nr, const char* cur, const char* lei) {
    return with(receipt("BAN", "000020", "20260212", nr, lei), {{"SUMAVAL", cur}, {"MONEDA", "EUR"}});
  }
  void method(const std::string& reevTip, bool negatives) {
    params("FISE_CLIENTI", "REEV_TIP = \"" + reevTip + "\"\r\nREEV_FACT_NEGATIVE = \"" + (negatives ? "DA" : "NU") +
                               "\"\r\n");
    payments::reevTip(rt, true, true);
  }
  void extract(const std::string& grouping = "EABF ", char kind = 'V') {
    xdb::workAreas(rt).closeAll();
    openSheets(ledgers::Side::Clients);
    ASSERT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Clients, month(grouping, kind)));
  }
  // The run, its confirmation answered " Da " (and the error list closed when shown).
  bool answered(const std::function<bool()>& body, bool listShown = false) {
    errors.clear();
    warnings.clear();
    vt->type(listShown ? "{Home}{Enter}{Esc}" : "{Home}{Enter}");
    const bool done = body();
    // Keys the run did not ask for are not left for the next one.
    while (vt->pending()) ev("INKEY()");
    return done;
  }
  bool reev() {
    return answered([this] { return ledgers::sheetReev(rt, ledgers::Side::Clients); });
  }
  bool prov() {
    return answered([this] { return ledgers::facfProv(rt); });
  }
  // The run's records in inc, each "journal|sheet|date|kind|type|document|invoice|amount|rev|rev2|prv2|state|codl|obs1|obs2".
  std::vector<std::string> written(const char* type) {
    std::vector<std::string> out;
    dbf::Table t(dir + "INC.DBF", dbf::OpenOptions{true, true});
    auto s = [&](const char* f) { return std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(f))))); };
    auto n = [&](const char* f) {
      char b[32];
      std::snprintf(b, sizeof b, "%.2f", t.getNumber(size_t(t.fieldIndex(f))));
      return std::string(b);
    };
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted() || s("TIPDOC") != type || s("DATA") != "20260228") continue;
      out.push_back(s("NRJUR") + "|" + s("NRFILA") + "|" + s("TIPIP") + "|" + s("NRDOC") + "|" + s("NRFAC") + "|" +
                    n("SUMA") + "|" + n("SUMAREV") + "|" + n("SUMAREV2") + "|" + n("SUMAPRV2") + "|" + s("STARE") + "|" +
                    s("CODL") + "|" + s("OBS1FAC") + "|" + s("OBS2FAC"));
    }
    return out;
  }
  // The invoices' field, "number=value".
  std::vector<std::string> invoices(const char* field) {
    std::vector<std::string> out;
    dbf::Table t(dir + "FAC.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      char b[32];
      std::snprintf(b, sizeof b, "%.2f", t.getNumber(size_t(t.fieldIndex(field))));
      out.push_back(std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("NRFAC"))))) + "=" + b);
    }
    return out;
  }
  std::string bytes(const char* file) {
    std::ifstream f(dir + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The files of the tables named by their prefixes (indexes too), and putting them back.
  using Files = std::map<std::string, std::string>;
  Files keep(std::initializer_list<const char*> prefixes) {
    xdb::workAreas(rt).closeAll();
    Files out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      for (const char* p : prefixes)
        if (name.rfind(p, 0) == 0 && name.size() > std::string(p).size() &&
            (name[std::string(p).size()] == '.' || std::isdigit((unsigned char)name[std::string(p).size()]))) out[e.path().string()] = bytes(name.c_str());
    }
    return out;
  }
  void putBack(const Files& files) {
    xdb::workAreas(rt).closeAll();
    for (const auto& [path, content] : files) {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << content;
    }
  }
  std::string errorList() {
    std::ifstream f(services::joinPath(services::tempDir(rt), "FISAC_" + services::stationId(rt) + ".TXT"));
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

}  // namespace ledgerstest
