// The output-documents screen over the receipts road: the "MV" journals
// with an invoice, a return and an internal-output type, a customer firm,
// the number ranges and the installation's numbering command.
#pragma once

#include "fixture.h"
#include "invoices/fac/fac.h"

namespace invoicestest {

class Fac : public Invoices {
 protected:
  // The sections of the installation's numbering command "NRD_MV".
  std::string numberingSections = "#NRD_MVI\r\n#SFIRSIT_\r\n";

  void declare(frame::Schema& s) override {
    Invoices::declare(s);
    using namespace dbf;
    // The ranges are a user file of the installation: its fields and orders as the routines read them.
    s.declare({"x2",
               "X2",
               "",
               "Numerotare documente",
               "",
               {dateField("SX2A1"), dateField("SX2A2"), charField("SX2B1", 4), charField("SX2C0", 2),
                charField("SX2D0", 3), charField("SX2D1", 12), charField("SX2D2", 12), charField("SX2E1", 6),
                charField("SX2E2", 6), charField("SX2EPI", 2), charField("SX2O", 60), numField("NB_UPD", 3)},
               {{"X21", "SX2B1+STR(YEAR(SX2A1),4)"},
                {"X22", "SX2B1+DTOS(SX2A1)"},
                {"X23", "SX2B1+SX2D0+SX2D1"},
                {"X24", "SX2B1+SX2E1+SX2EPI"}}});
    // The transport documents of the installation, by the document's type and number.
    s.declare({"c5",
               "C5",
               "",
               "Documente de transport",
               "",
               {charField("SC5B0", 11), charField("SC5B22", 2), charField("SC5B23", 2), numField("NB_UPD", 3)},
               {{"C51", "SC5B0"}}});
  }
  void SetUp() override {
    Invoices::SetUp();
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    rt.settings.confirm = true;
    addRows("tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}},
                     {{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "M"}},
                     {{"NRJUR", "MVR"}, {"DENUM", "Retururi"}, {"APLIC", "M"}},
                     {{"NRJUR", "MVI"}, {"DENUM", "Iesiri interne"}, {"APLIC", "M"}}});
    outputType("MVF", "FAC", "T");
    outputType("MVR", "RET", "T");
    outputType("MVI", "BC", "");
    addRows("firm", {{{"COD", "0000001"}, {"DENUM", "Client SRL"}}, {{"COD", "0000002"}, {"DENUM", "Alt client"}}});
    addCommands({{"NRD_MV", numberingSections}});
    addRows("cf", {{{"COD", "SCADENTA-C"}, {"TIP", "C"}, {"VALOARE", "15"}}});
    parameters("");
  }
  // The parameters: the holiday calendar and the section "IESIRI" given.
  void parameters(const std::string& outputs) {
    params("CALENDAR", "ZILE_SARB := {}\r\nZILE_NELUC := {}\r\n[IESIRI]\r\n" + outputs);
  }
  void outputType(const std::string& journal, const std::string& code, const std::string& flags) {
    std::string descr;
    frame::putSubMemo(rt, descr, "MACHETA", flags);
    addRows("tdoc", {{{"NRJUR", journal}, {"COD", code}, {"MODEL", "A"}, {"DENUM", "Tip " + code}, {"DESCH", "T"},
                      {"DEST", "F"}, {"DESCR", descr}}});
  }
  // A range of the "MV" journals: first day, kind, series, first special and first document number
  // (and the last day; none: open).
  void range(const char* from, const char* kind, const char* series, const char* rs1, const char* fac1,
             const char* fac2 = "", const char* to = "") {
    addRows("x2", {{{"SX2A1", from}, {"SX2A2", to}, {"SX2B1", "MV"}, {"SX2C0", kind}, {"SX2D0", series},
                    {"SX2D1", rs1}, {"SX2E1", fac1}, {"SX2E2", fac2}}});
  }
  // A document as another part (validation, receipts) left it.
  void document(const Row& fields) {
    Row r = {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"MODEL", "A"}, {"DATAFAC", "20260205"}, {"TIPBENEF", "F"},
             {"CODBENEF", "0000001"}, {"STARE", "   "}};
    for (auto& f : fields) {
      bool replaced = false;
      for (auto& g : r)
        if (g.first == f.first) g.second = f.second, replaced = true;
      if (!replaced) r.push_back(f);
    }
    addRows("fac", {r});
  }
  std::vector<std::string> stored(std::vector<const char*> fields) {
    xdb::workAreas(rt).closeAll();
    return rows("FAC.DBF", fields);
  }
};

}  // namespace invoicestest
