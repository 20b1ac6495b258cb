// The plain stock cards' extraction: the rows of each grouping, the outputs
// of validated or missing documents only, the lot selection's filters, and
// an extraction stopped by Esc that leaves the table empty.
#include "fixture.h"
#include "ledgers/lotf/lotf.h"

namespace ledgerstest {

namespace {

class Extraction : public Ledgers {
 protected:
  void SetUp() override {
    Ledgers::SetUp();
    stockRoad();
    ev("Z_USEALIAS('lotf', NIL, 'EW')");
    ev("Z_USEALIAS({'lotm', 'nomm', 'grm', 'tdoc', 'tran', 'gest'})");
  }
  std::vector<std::string> extracted(const std::string& grouping) {
    EXPECT_TRUE(ledgers::lotfExtract(rt, ledgers::Grouping::of(grouping), [](xb::Runtime&) { return true; }));
    return cards();
  }
};

}  // namespace

TEST_F(Extraction, EachGroupingWritesAnEntryPerLotAndAnOutputPerCountedLine) {
  struct Case {
    const char* grouping;
    std::vector<std::string> rows;
  } cases[] = {
      // location + article + lot: the unvalidated invoice's line is left out, the orphan line kept with "???"
      {"G L",
       {"G1||260001|A1|NIR|260001|10|0", "G1||260001|A1|FAC|260010|0|2", "G1||260003|A2|NIR|260003|8|0",
        "G2||260002|A1|???|???|0|1", "G2||260002|A1|NIR|260002|4|0", "G2||260002|A2|NIR|260002|3|0",
        "G2||260002|A2|FAC|260010|0|3"}},
      // article + price: one card for every lot of A1 at 5.00, whatever the location and receipt
      {"   ",
       {"|||A1|???|???|0|1", "|||A1|NIR|260001|10|0", "|||A1|NIR|260002|4|0", "|||A1|FAC|260010|0|2",
        "|||A2|NIR|260002|3|0", "|||A2|NIR|260003|8|0", "|||A2|FAC|260010|0|3"}},
      // group + article + price: the catalogue's group
      {" G ",
       {"|G||A1|???|???|0|1", "|G||A1|NIR|260001|10|0", "|G||A1|NIR|260002|4|0", "|G||A1|FAC|260010|0|2",
        "|G||A2|NIR|260002|3|0", "|G||A2|NIR|260003|8|0", "|G||A2|FAC|260010|0|3"}},
      // account + article + lot: the lot's account
      {" CL",
       {"|371|260001|A1|NIR|260001|10|0", "|371|260001|A1|FAC|260010|0|2", "|371|260003|A2|NIR|260003|8|0",
        "|371.1|260002|A1|???|???|0|1", "|371.1|260002|A1|NIR|260002|4|0", "|371.1|260002|A2|NIR|260002|3|0",
        "|371.1|260002|A2|FAC|260010|0|3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(extracted(c.grouping), c.rows) << "[" << c.grouping << "]";
  // The run is one log entry each time.
  const auto entries = log();
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const std::string& l) { return l.find("Extragere fise de magazie") != std::string::npos; }),
            4)
      << testing::PrintToString(entries);
}

TEST_F(Extraction, EscStopsTheRunAndLeavesTheTableEmpty) {
  extracted("G L");
  vt->type("{Esc}");
  EXPECT_FALSE(ledgers::lotfExtract(rt, ledgers::Grouping::of("G L"), [](xb::Runtime&) { return true; }));
  EXPECT_TRUE(cards().empty());
  EXPECT_NE(std::find(errors.begin(), errors.end(), "ESC apasat => Abandon"), errors.end());
}

}  // namespace ledgerstest
