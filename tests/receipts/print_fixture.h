// Receipts with a document type that prints and posts: its print form,
// field definitions, page description and posting formulas given by a test;
// a printer and a paper for the print dialog, and the list shown on the
// screen read back instead of viewed.
#pragma once

#include "lots_fixture.h"
#include "output/output.h"
#include "support/print_setup.h"

namespace receiptstest {

class PrintingLots : public Lots {
 protected:
  std::string listed;  // the list file the screen destination would show

  void SetUp() override {
    Lots::SetUp();
    ev(testsupport::printerAndPaper("A4", 160));
    // The journal is this application's, for the browse to offer it.
    ev("Z_USEALIAS('tjur'), DBSELECTAREA(FIL_TJUR), DBGOTOP(), RLOCK(), FIELDPUT(FIELDPOS('APLIC'), 'M'), DBCOMMIT(),"
       " DBUNLOCK()");
    xdb::workAreas(rt).closeAll();
    output::state(rt).viewStandIn = [this](const output::ViewedList& v) { listed = texttest::readFile(v.file); };
  }

  static std::string text(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
  }
  // The type "NIR" of journal "MR" with these sections; page: the 33 digits of "PgDescr:".
  void documentType(const std::vector<std::string>& form, const std::vector<std::string>& definitions,
                    const std::string& page, const std::vector<std::string>& posting = {}) {
    std::vector<frame::SubMemoEntry> entries = {{frame::subMemoName("MACHETA"), "C"},
                                                {frame::subMemoName("MODEL"), text(form)},
                                                {frame::subMemoName("FORMULE"), text(definitions)},
                                                {frame::subMemoName("PgDescr:"), page}};
    if (!posting.empty()) entries.push_back({frame::subMemoName("CONTARE"), text(posting)});
    testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MR"}, {"COD", "NIR"}, {"MODEL", "A"}, {"DENUM", "Receptie"},
                                       {"DESCR", frame::buildSubMemo(entries)}}});
    xdb::workAreas(rt).closeAll();
  }
  void setTran(const std::string& number, const std::string& assignments) {
    ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBSEEK('" + number + "'), RLOCK(), " + assignments +
       ", DBCOMMIT(), DBUNLOCK()");
    xdb::workAreas(rt).closeAll();
  }
};

}  // namespace receiptstest
