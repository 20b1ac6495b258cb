// The subsystem's tables in a new data directory.
#include "fixture.h"

namespace receiptstest {

using Tables = Receipts;

// A receipt found by number, by date, by supplier, by location and by
// journal: the five orders the screens seek on.
TEST_F(Tables, ANewDataDirectoryHasTheReceiptsTableWithItsOrders) {
  testsupport::addRows(rt, "tran",
                       {{{"NRJUR", "MR"}, {"NRTRAN", "260007"}, {"GEST", "G1"}, {"TIPFURN", "F"},
                         {"FURNIZOR", "0000012"}, {"DATAINT", "20260205"}}});
  ev("Z_USEALIAS('tran')");
  struct Case {
    int order;
    const char* key;
  } cases[] = {{1, "260007"}, {2, "2026.02.05260007"}, {3, "F-0000012"}, {4, "G1"}, {5, "MR   260007"}};
  for (const Case& c : cases) {
    ev("DBSETORDER(" + std::to_string(c.order) + ")");
    EXPECT_TRUE(ev(std::string("DBSEEK('") + c.key + "')").asBool()) << c.order;
  }
  EXPECT_EQ(ev("FIELDPOS('TXTLIBER') > 0 .AND. FIELDPOS('NB_UPD') == FCOUNT()").asBool(), true);
}

}  // namespace receiptstest
