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

namespace receiptstest {

// The receipt look-ups find a receipt by number and by journal and number,
// each on its own order, and hand back its supplier and version.
TEST_F(Tables, TheLookupsFindAReceiptOnTheirOrders) {
  testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", "260007"}, {"FURNIZOR", "0000012"}, {"NB_UPD", "4"}},
                                    {{"NRJUR", "MB"}, {"NRTRAN", "260008"}, {"FURNIZOR", "0000013"}, {"NB_UPD", "2"}}});
  rt.declarePublic("S", Value::string(""));
  rt.declarePublic("V", Value::integer(0));
  struct Case {
    const char* call;
    bool found;
    const char* supplier;
    int version;
  } cases[] = {{"VF_TRAN('260008', @S, @V)", true, "0000013", 2},
               {"VF_TRAN5('MR   260007', @S, @V)", true, "0000012", 4},
               {"VF_TRAN5('MB   260007', @S, @V)", false, "", 0},
               {"VF_TRAN5('260007', @S, @V)", false, "", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ev(c.call).asBool(), c.found) << c.call;
    EXPECT_EQ(std::string(xb::alltrim(rt.getVar("S").asString())), c.supplier) << c.call;
    EXPECT_EQ(int(rt.getVar("V").asInt()), c.version) << c.call;
  }
}

}  // namespace receiptstest
