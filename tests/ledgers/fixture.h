// The stock and partner ledgers over a data directory with the receipts and
// invoices roads: lots of two receipts, output documents drawing on them and
// the subsystem's own tables.
#pragma once

#include "../invoices/fixture.h"
#include <cmath>

#include "ledgers/ledgers.h"

namespace ledgerstest {

using xb::Value;
using testsupport::Row;

class Ledgers : public invoicestest::Invoices {
 protected:
  void declare(frame::Schema& s) override {
    Invoices::declare(s);
    ledgers::declareLedgerTables(s);
  }
  void SetUp() override {
    Invoices::SetUp();
    ledgers::registerLedgers(rt);
  }
  // Two validated receipts and an unvalidated one; lots of A1 at one price
  // in two locations, of A2, and of the unvalidated receipt.
  void stockRoad() {
    testsupport::addRows(rt, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit central"}},
                                      {{"COD", "G2"}, {"DENUM", "Magazin"}}});
    testsupport::addRows(rt, "tran",
                         {{{"NRJUR", "MR"}, {"NRTRAN", "260001"}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                           {"DATAINT", "20260205"}, {"STARE", "V"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}},
                          {{"NRJUR", "MR"}, {"NRTRAN", "260002"}, {"GEST", "G2"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                           {"DATAINT", "20260208"}, {"STARE", "V"}},
                          {{"NRJUR", "MR"}, {"NRTRAN", "260003"}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                           {"DATAINT", "20260209"}, {"STARE", " "}}});
    testsupport::addRows(
        rt, "lotm",
        {{{"NRTRAN", "260001"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"TIP", "C"}, {"STOCI", "10"}, {"PCONT", "5"},
          {"CONT", "371"}},
         {{"NRTRAN", "260002"}, {"CODMAT", "A1"}, {"GEST", "G2"}, {"TIP", "C"}, {"STOCI", "4"}, {"PCONT", "5"},
          {"CONT", "371.1"}},
         {{"NRTRAN", "260002"}, {"CODMAT", "A2"}, {"GEST", "G2"}, {"TIP", "C"}, {"STOCI", "3"}, {"PCONT", "7"},
          {"CONT", "371.1"}},
         {{"NRTRAN", "260003"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"TIP", "C"}, {"STOCI", "8"}, {"PCONT", "7"},
          {"CONT", "371"}}});
    // A validated invoice, one not validated, and a line whose document is gone.
    testsupport::addRows(rt, "fac",
                         {{{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "260010"}, {"DATAFAC", "20260212"}, {"STARE", "V"}},
                          {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "260011"}, {"DATAFAC", "20260213"}, {"STARE", " "}}});
    testsupport::addRows(rt, "facr",
                         {{{"TIP", "FAC"}, {"NRFAC", "260010"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"NRTRAN", "260001"},
                           {"CANT", "2"}, {"PUCONT", "5"}},
                          {{"TIP", "FAC"}, {"NRFAC", "260011"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"NRTRAN", "260001"},
                           {"CANT", "1"}, {"PUCONT", "5"}},
                          {{"TIP", "FAC"}, {"NRFAC", "260099"}, {"CODMAT", "A1"}, {"GEST", "G2"}, {"NRTRAN", "260002"},
                           {"CANT", "1"}, {"PUCONT", "5"}},
                          {{"TIP", "FAC"}, {"NRFAC", "260010"}, {"CODMAT", "A2"}, {"GEST", "G2"}, {"NRTRAN", "260002"},
                           {"CANT", "3"}, {"PUCONT", "7"}}});
    xdb::workAreas(rt).closeAll();
  }
  // The rows of lotf in its first order, each as its fields joined by "|" (trimmed).
  std::vector<std::string> cards(const std::string& fields = "GEST,GRUPA,NRTRAN,CODMAT,CODDOC,NRDOC,CANTI,CANTE") {
    std::vector<std::string> out;
    ev("Z_USEALIAS('lotf')");
    ev("DBSELECTAREA(FIL_LOTF), DBSETORDER(1), DBGOTOP()");
    while (!ev("EOF()").asBool()) {
      std::string row, list = fields + ",";
      bool first = true;
      for (size_t p; (p = list.find(',')) != std::string::npos; list.erase(0, p + 1)) {
        const Value v = ev("FIELDGET(FIELDPOS('" + list.substr(0, p) + "'))");
        row += (first ? "" : "|") +
               (v.isNumber() ? std::to_string(std::llround(v.asNumber())) : std::string(xb::alltrim(v.asString())));
        first = false;
      }
      out.push_back(row);
      ev("DBSKIP()");
    }
    return out;
  }
};

}  // namespace ledgerstest
