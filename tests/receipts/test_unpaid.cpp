// What is still to pay of a receipt's parts, and a supplier's unpaid documents.
#include "fixture.h"

namespace receiptstest {

// Checks the amount still owed on a receipt in two ways: formula text evaluated on one receipt,
// and a walk over the receipts table that collects the parts owed to one supplier. Each test
// writes its own receipt rows first, then opens the table or positions on a receipt before asking.
// Expected amounts come from value plus revaluation less payments, with the customs part reckoned
// from its own fields.
class Unpaid : public Receipts {
 protected:
  double rest(const std::string& number, const std::string& call) {
    // The expression names fields such as VAL and PLA, so the receipt must be selected before it
    // is evaluated.
    onReceipt(number);
    return ev(call).asNumber();
  }
};

// Where the part is not owed its value counts as zero and the payment remains: 000002 lacks the
// validated state and 000003 the F in CODL, so both give 0 - 40 = -40, while 000001 gives 100 + 10
// - 90 = 20.
TEST_F(Unpaid, APartIsOwedOnlyOnAValidatedPayableReceiptWithThatPartsSupplier) {
  addRows("tran", {{{"NRTRAN", "000001"}, {"STARE", "V"}, {"CODL", "F"}, {"VAL", "100"}, {"VALREV", "10"},
                    {"PLA", "90"}, {"FURVAMA", "0000002"}, {"VALVAMA", "50"}, {"PLAVAMA", "20"},
                    {"VALCHEL", "30"}, {"PLACHEL", "5"}},
                   {{"NRTRAN", "000002"}, {"STARE", " "}, {"CODL", "F"}, {"VAL", "100"}, {"PLA", "40"}},
                   {{"NRTRAN", "000003"}, {"STARE", "V"}, {"CODL", " "}, {"VAL", "100"}, {"PLA", "40"}}});
  struct Case {
    const char *number, *call;
    double expected;
  } cases[] = {{"000001", "TRAN_REST(VAL+VALREV, PLA)", 20},
               {"000001", "TRAN_REST(VALVAMA, PLAVAMA, 'V')", 30},
               // No expenses supplier: only what was paid, as owed back.
               {"000001", "TRAN_REST(VALCHEL, PLACHEL, 'C')", -5},
               {"000002", "TRAN_REST(VAL+VALREV, PLA)", -40},
               {"000003", "TRAN_REST(VAL+VALREV, PLA)", -40}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(rest(c.number, c.call), c.expected) << c.number << " " << c.call;
}

// 100 + 10 revalued with 90 paid still owes 20: the value with its
// revaluation against what was paid decides, as the lines show it.
TEST_F(Unpaid, ASupplierOwesEveryPartNamingItWithTheRevaluationCounted) {
  addRows("tran", {{{"NRTRAN", "000001"}, {"DATAINT", "20260105"}, {"STARE", "V"}, {"CODL", "F"}, {"TIPFURN", "F"},
                    {"FURNIZOR", "0000001"}, {"VAL", "100"}, {"VALREV", "10"}, {"PLA", "90"}, {"FDSCAD", "20260120"}},
                   {{"NRTRAN", "000002"}, {"DATAINT", "20260106"}, {"STARE", "V"}, {"CODL", "F"}, {"TIPFURN", "F"},
                    {"FURNIZOR", "0000009"}, {"FURVAMA", "0000001"}, {"VALVAMA", "50"}, {"PLAVAMA", "20"},
                    {"VDSCAD", "20260301"}},
                   // Paid in full, and not validated: nothing to show.
                   {{"NRTRAN", "000003"}, {"DATAINT", "20260107"}, {"STARE", "V"}, {"CODL", "F"}, {"TIPFURN", "F"},
                    {"FURNIZOR", "0000001"}, {"VAL", "70"}, {"PLA", "70"}},
                   {{"NRTRAN", "000004"}, {"DATAINT", "20260108"}, {"STARE", " "}, {"CODL", "F"}, {"TIPFURN", "F"},
                    {"FURNIZOR", "0000001"}, {"VAL", "70"}}});
  // The table is reached through its work area, so the alias has to be in use before the slot is
  // looked up.
  ev("Z_USEALIAS('tran')");
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, "tran"))->table;
  const auto parts = receipts::unpaidParts(rt, t, "F", "0000001", 0);
  ASSERT_EQ(parts.size(), 2u);
  // The later receipt comes first: 000002 has another main supplier and counts only for its
  // customs part, 50 - 20 = 30.
  EXPECT_EQ(parts[0].part, 'V');
  EXPECT_DOUBLE_EQ(parts[0].amount, 30);
  EXPECT_EQ(parts[1].part, ' ');
  EXPECT_DOUBLE_EQ(parts[1].amount, 20);

  // The work date is 10.02.2026: the supplier's part is 21 days overdue, the customs part not yet due.
  rt.declarePublic("XS_O", Value());
  rt.declarePublic("XS_D", Value());
  // The call returns the whole debt, 20 + 30, and fills the two variables passed by reference with
  // the overdue amount and the days overdue, so both must be declared beforehand.
  EXPECT_DOUBLE_EQ(ev("XR_SUMNEPLA('F-0000001', @XS_O, @XS_D)").asNumber(), 50);
  EXPECT_DOUBLE_EQ(ev("XS_O").asNumber(), 20);
  EXPECT_EQ(ev("XS_D").asInt(), 21);
}

TEST_F(Unpaid, TheWalkStopsAfterTheConstantsNumberOfPaidReceiptsInARow) {
  std::vector<Row> rows = {{{"NRTRAN", "000001"}, {"DATAINT", "20260101"}, {"STARE", "V"}, {"CODL", "F"},
                            {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"VAL", "10"}}};
  // Three fully paid receipts, all later than the unpaid 000001, which the walk from the latest
  // backwards must pass to reach it.
  for (int i = 2; i <= 4; ++i)
    rows.push_back({{"NRTRAN", "00000" + std::to_string(i)}, {"DATAINT", "2026010" + std::to_string(i)},
                    {"STARE", "V"}, {"CODL", "F"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"VAL", "10"},
                    {"PLA", "10"}});
  addRows("tran", rows);
  ev("Z_USEALIAS('tran')");
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, "tran"))->table;
  EXPECT_EQ(receipts::unpaidParts(rt, t, "F", "0000001", 0).size(), 1u);
  // A limit of 3 is used up by receipts 000004 to 000002 and the walk ends before 000001; a limit
  // of 4 is not reached, and 0 sets no limit.
  EXPECT_TRUE(receipts::unpaidParts(rt, t, "F", "0000001", 3).empty());
  EXPECT_EQ(receipts::unpaidParts(rt, t, "F", "0000001", 4).size(), 1u);
}

}  // namespace receiptstest
