// The subsystem's table in a new data directory.
#include "fixture.h"

namespace paymentstest {

using Tables = Payments;

// A record found in its sheet (movements before the balance record), by
// document, by the document it settles, by partner, by date and by journal.
TEST_F(Tables, ANewDataDirectoryHasTheCashTableWithItsOrders) {
  testsupport::addRows(rt, "inc",
                       {{{"NRJUR", "CAS"}, {"NRFILA", "000001"}, {"DATA", "20260203"}, {"TIPIP", "I"},
                         {"TIPDOC", "CHI"}, {"NRDOC", "17"}, {"NRFAC", "260001"}, {"TIPFACT", " "},
                         {"TIPPART", "C"}, {"PARTENER", "0000007"}, {"DATADOC", "20260203"}},
                        {{"NRJUR", "CAS"}, {"NRFILA", "000001"}, {"DATA", "20260203"}, {"TIPIP", "S"},
                         {"TIPDOC", "SOLD"}}});
  struct Case {
    int order;
    const char* key;
    const char* tipip;
  } cases[] = {{1, "CAS  000001 20260203", "I"}, {1, "CAS  000001S", "S"},   {2, "CHI  17", "I"},
               {3, "260001 ", "I"},              {4, "C-000000720260203", "I"}, {5, "2026.02.03", "I"},
               {6, "CAS  CHI  17", "I"}};
  ev("Z_USEALIAS('inc')");
  for (const Case& c : cases) {
    ev("DBSETORDER(" + std::to_string(c.order) + ")");
    EXPECT_TRUE(ev(std::string("DBSEEK('") + c.key + "')").asBool()) << c.order << " " << c.key;
    EXPECT_EQ(ev("TIPIP").asString(), c.tipip) << c.order;
  }
}

}  // namespace paymentstest
