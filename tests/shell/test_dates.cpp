/*
 * Checks the computed Orthodox Easter and Pentecost against known dates in the Gregorian calendar.
 */
#include "fixture.h"
#include "shell/zdates.h"

namespace shelltest {
namespace {

TEST(OrthodoxEaster, KnownYears) {
  struct Case {
    int year, month, day;
  } cases[] = {{2023, 4, 16}, {2024, 5, 5}, {2025, 4, 20}, {2026, 4, 12}, {2021, 5, 2}, {2000, 4, 30},
               // outside 1900-2099 the Julian calendar is 12 and 14 days behind
               {1899, 4, 30}, {2100, 5, 2}, {4000, 5, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(shell::orthodoxEaster(c.year), J(c.year, c.month, c.day));
  }
  // Pentecost falls 49 days after Easter: 5 May 2024 plus 49 days is 23 June.
  EXPECT_EQ(shell::pentecost(2024), J(2024, 6, 23));
}

}  // namespace
}  // namespace shelltest
