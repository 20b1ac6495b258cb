/*
 * Checks that typed-ahead keys come back through INKEY in order, and that code blocks run under a
 * wait message or in a loop hand back their value.
 */
#include "services/fixture.h"
#include "services/ui.h"

namespace servicestest {
namespace {

class Ui : public ServicesTest {
 protected:
  // The keys INKEY() gives until the buffer is empty.
  std::vector<int> typed() {
    std::vector<int> out;
    // INKEY takes the key it returns out of the buffer and 0 means empty, so a negative code such
    // as -1 is still collected.
    for (int k; (k = (int)call("INKEY").asInt()) != 0;) out.push_back(k);
    return out;
  }
};

TEST_F(Ui, TypingAheadFeedsTheBufferInkeyReads) {
  call("Z_KEYBOARD", {arrayOf({N(65), S("BC")})});
  EXPECT_EQ(typed(), (std::vector<int>{65, 66, 67}));
  // Z_KEYBOARD adds to what waits; KEYBOARD empties the buffer first.
  call("Z_KEYBOARD", {arrayOf({N(537), S("03"), arrayOf({N(13)})})});
  call("Z_KEYBOARD", {N(-1)});
  EXPECT_EQ(typed(), (std::vector<int>{537, '0', '3', 13, -1}));
  call("Z_KEYBOARD", {S("x")});
  call("KEYBOARD", {S("ab")});
  EXPECT_EQ(typed(), (std::vector<int>{'a', 'b'}));
}

TEST_F(Ui, WaitMessageAndLoops) {
  std::string during;
  rt.registerFunction("PEEK_BOTTOM", [&](xb::Runtime&, xb::Args&) {
    during = plainUi().bottom;
    return N(42);
  });
  EXPECT_EQ(call("Z_WAITBLOCK", {Value(), rt.evalText("{|| PEEK_BOTTOM()}")}).asInt(), 42);
  EXPECT_EQ(during, "Asteptati !");
  EXPECT_EQ(plainUi().bottom, "");

  rt.declarePublic("K", N(0));
  // The condition is tested before each pass: K goes 0, 1, 2, 3, then 3 < 3 fails and the last
  // value, 3, is returned.
  Value last = call("Z_LOOPBLOCK", {rt.evalText("{|| K := K + 1}"), rt.evalText("{|| K < 3}")});
  EXPECT_EQ(last.asInt(), 3);
  EXPECT_TRUE(call("Z_LOOPBLOCK", {rt.evalText("{|| 1}"), rt.evalText("{|| .F.}")}).isNil());
}

}  // namespace
}  // namespace servicestest
