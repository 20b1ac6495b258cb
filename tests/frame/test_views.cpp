// The mark of the view shown in a views pull-down: a column of its own, so
// that texts that begin with their number keep it whole.
#include <gtest/gtest.h>

#include "frame/entity.h"

namespace {

TEST(ViewMarks, TheMarkTakesAColumnOfItsOwn) {
  struct Case {
    std::vector<std::string> names;
    int shown;
    std::vector<std::string> marked;
  };
  const std::vector<Case> cases = {
      // Every text has a leading blank: the mark stands in it.
      {{" Cod       ", "  Campuri suplimentare"}, 2, {" Cod       ", "\x10 Campuri suplimentare"}},
      // Texts that begin with their number get a column in front, all alike.
      {{"1. Documente (in lei)   ", "10.Centre-Comenzi       "},
       1,
       {"\x10" "1. Documente (in lei)   ", " 10.Centre-Comenzi       "}},
      {{" 9. Vama", "10. Cheltuieli"}, 2, {"  9. Vama", "\x10" "10. Cheltuieli"}},
      // None shown (the one shown is not offered): no mark, the columns kept.
      {{"1. Clienti", "2. Furnizori"}, 0, {" 1. Clienti", " 2. Furnizori"}},
  };
  for (const Case& c : cases) EXPECT_EQ(frame::markedViews(c.names, c.shown), c.marked) << c.names[0];
}

}  // namespace
