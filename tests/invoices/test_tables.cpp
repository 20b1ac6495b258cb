// The subsystem's tables in a new data directory.
#include "fixture.h"

namespace invoicestest {

using Tables = Invoices;

// A document found by type and number, by date, by partner, by the invoice a
// return refers to, by journal and by special-regime number; its lines by
// document, by lot, by location, grouped by article and by group.
TEST_F(Tables, ANewDataDirectoryHasTheOutputTablesWithTheirOrders) {
  testsupport::addRows(rt, "fac",
                       {{{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "260003"}, {"NRSEC", "260001"},
                         {"TIPBENEF", "C"}, {"CODBENEF", "0000007"}, {"DATAFAC", "20260212"},
                         {"NRRS", "ABC000000000042"}}});
  testsupport::addRows(rt, "facr",
                       {{{"TIP", "RET"}, {"NRFAC", "260003"}, {"GRUPA", "G"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                         {"NRTRAN", "260001"}, {"CANT", "-2"}}});
  struct Case {
    const char* alias;
    int order;
    const char* key;
  } cases[] = {{"fac", 1, "RET  260003"},      {"fac", 2, "2026.02.12RET  260003"}, {"fac", 3, "C-0000007"},
               {"fac", 4, "260001"},           {"fac", 5, "MVR  260003"},           {"fac", 6, "ABC000000000042"},
               {"facr", 1, "RET  260003"},     {"facr", 2, "A1             G1  260001"},
               {"facr", 3, "G1  RET  260003"}, {"facr", 4, "RET  260003A1             //"},
               {"facr", 5, "G     A1"}};
  for (const Case& c : cases) {
    ev(std::string("Z_USEALIAS('") + c.alias + "')");
    ev("DBSETORDER(" + std::to_string(c.order) + ")");
    EXPECT_TRUE(ev(std::string("DBSEEK('") + c.key + "')").asBool()) << c.alias << " " << c.order;
  }
  ev("Z_USEALIAS('fac')");
  EXPECT_TRUE(ev("FIELDPOS('TXTLIB') > 0 .AND. FIELDPOS('NB_UPD') == FCOUNT()").asBool());
}

}  // namespace invoicestest
