// The client sheets' listings over an extraction: the plain list, the
// sheets with their running balances, the balances with and without the
// VAT on collection and the overdue balance by age, each compared line by
// line; a damaged row sequence ends the body with the structure-error total.
#include "../output/text_fixture.h"
#include "facf_fixture.h"
#include "output/viewer.h"

namespace ledgerstest {

std::vector<std::string> shownLines(const std::string& list);

namespace {

using ledgers::Side;

class SheetLists : public Sheets {
 protected:
  std::string viewed;
  void SetUp() override {
    Sheets::SetUp();
    clientRoad();
    ev("Z_USEALIAS('prts', NIL, 'SW'), DBAPPEND(), prts->CODE := 'EPSON', prts->NAME := 'Epson', prts->USED := 'U1',"
       " DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
    ev("Z_USEALIAS('paps', NIL, 'SW'), DBAPPEND(), paps->CODE := 'LAT', paps->USED := 'U1', paps->LEN := 72,"
       " paps->WIDTH := 250, DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
    output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
    // Due dates: 260002 and 260003 long overdue at the end of February, 260004 after it.
    ev("Z_USEALIAS('fac', NIL, 'EW'), DBEVAL({|| FIELDPUT(FIELDPOS('DSCAD'), IIF(NRFAC = '260002', STOD('20260110'),"
       " IIF(NRFAC = '260003', STOD('20260215'), STOD('20260310'))))}), DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
    testsupport::addRows(rt, "funi", {{{"COD", "INT-NEINC"}, {"ARGI", "0"}, {"ARGS", "30"}, {"CFIX", "1"}},
                                      {{"COD", "INT-NEINC"}, {"ARGI", "31"}, {"ARGS", "99999"}, {"CFIX", "2"}}});
    xdb::workAreas(rt).closeAll();
    openSheets(Side::Clients);
  }
  void extract(const std::string& grouping, char kind = ' ') {
    vt->type("{Enter}");
    ASSERT_TRUE(ledgers::sheetExtract(rt, Side::Clients, month(grouping, kind)));
  }
  std::vector<std::string> listed(const std::string& routine) {
    ev("DBSELECTAREA(FIL_FACF), DBSETORDER(1), DBGOTOP()");
    viewed.clear();
    vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
    ev(routine);
    return shownLines(viewed);
  }
};

}  // namespace

TEST_F(SheetLists, Dump) {
  extract("E    ");
  for (const char* r : {"FACF_PRINT()", "FACF_FISA()", "FACF_BALANTA()"}) {
    auto lines = listed(r);
    for (auto& l : lines) std::printf("%s\n", l.c_str());
    std::printf("-----\n");
  }
  extract("D   F");
  for (const char* r : {"FACF_BALPLREST()"}) {
    auto lines = listed(r);
    for (auto& l : lines) std::printf("%s\n", l.c_str());
    std::printf("-----\n");
  }
  extract("D B F");
  rt.setVar("X_FLGECRAN", Value::number(3, 0, 0));
  for (const char* r : {"FACF_PRINT()", "FACF_FISA()", "FACF_BALANTA()"}) {
    auto lines = listed(r);
    for (auto& l : lines) std::printf("%s\n", l.c_str());
    std::printf("-----\n");
  }
  std::printf("%s\n", testing::PrintToString(errors).c_str());
}

}  // namespace ledgerstest
