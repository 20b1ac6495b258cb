// The number a new receipt of a journal is offered.
#include "fixture.h"

namespace receiptstest {

using Numbering = Receipts;

TEST_F(Numbering, ANewReceiptTakesTheJournalsNextNumberOrNoneWhenItIsTaken) {
  addRows("tran", {{{"NRJUR", "MR1"}, {"NRTRAN", "260098"}},
                   {{"NRJUR", "MR1"}, {"NRTRAN", "260099"}},
                   {{"NRJUR", "MR2"}, {"NRTRAN", "260007"}},
                   // Typed by hand in another journal: the number MR2 would propose next.
                   {{"NRJUR", "MR9"}, {"NRTRAN", "260008"}},
                   // A deleted last receipt does not count.
                   {{"NRJUR", "MR4"}, {"NRTRAN", "250011"}},
                   {{"NRJUR", "MR4"}, {"NRTRAN", "250012"}, {"*", ""}}});
  struct Case {
    const char *journal, *date, *number;
  } cases[] = {{"MR1", "20260210", "260100"},  // ...0099 goes on to ...0100
               {"MR3", "20260210", "260001"},  // the first of a journal: the year and 0001
               {"MR3", "20240301", "240001"},
               {"MR2", "20260210", ""},        // 260008 is taken: left for the user to type
               {"MR4", "20260210", "250012"}};
  ev("Z_USEALIAS('tran')");
  const frame::Document& d = receipts::tranDocument(rt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.journal + std::string(" ") + c.date);
    EXPECT_EQ(frame::documentNextNumber(rt, d, c.journal, xb::dateFromDtos(c.date)), c.number);
  }
}

}  // namespace receiptstest
