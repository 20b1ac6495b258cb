#include "services/fixture.h"
#include "services/ui.h"

namespace servicestest {
namespace {

class Ui : public ServicesTest {
 protected:
  // The keys INKEY() gives until the buffer is empty.
  std::vector<int> typed() {
    std::vector<int> out;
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
  Value last = call("Z_LOOPBLOCK", {rt.evalText("{|| K := K + 1}"), rt.evalText("{|| K < 3}")});
  EXPECT_EQ(last.asInt(), 3);
  EXPECT_TRUE(call("Z_LOOPBLOCK", {rt.evalText("{|| 1}"), rt.evalText("{|| .F.}")}).isNil());
}

TEST_F(Ui, MonthPickList) {
  EXPECT_FALSE(call("X_HLUNA", {N(5), N(10), S("03")}).asBool());  // no window routines yet

  // Window routines standing in: the pull-down "chooses" July.
  std::vector<std::string> texts;
  Value window;
  rt.replaceFunction("Z_NEWPCMD", [&](xb::Runtime&, xb::Args& a) {
    texts.push_back(a.str(0));
    return arrayOf({a[0], a[1], a[2], a[3]});
  });
  rt.replaceFunction("Z_NEWPULLDOWN", [&](xb::Runtime&, xb::Args& a) {
    window = Value::newArray(36);
    auto& w = window.arrayPtr()->items;
    w[5] = a[5];
    w[6] = a[6];
    w[12] = a[8];
    return window;
  });
  rt.replaceFunction("Z_NEWKEY", [](xb::Runtime&, xb::Args& a) { return arrayOf({a[0], a[1], a[2]}); });
  Value exitKey;
  rt.replaceFunction("Z_SETEXITKEY", [&](xb::Runtime&, xb::Args& a) {
    exitKey = a[1];
    return Value();
  });
  int startItem = 0;
  rt.replaceFunction("Z_PULLDOWNWINDOW", [&](xb::Runtime& rt, xb::Args& a) {
    auto& sel = a[0].arrayPtr()->items[12].arrayPtr()->items;
    startItem = (int)sel[0].asInt();
    sel[0] = N(7);
    return rt.evalBlock(exitKey.arrayPtr()->items[2]);
  });
  EXPECT_TRUE(call("X_HLUNA", {N(5), N(10), S("03"), L(true)}).asBool());
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[2], " 03 - martie ");
  EXPECT_EQ(startItem, 3);
  EXPECT_EQ(window.arrayPtr()->items[5].asString(), "Alegere luna");
  EXPECT_EQ(window.arrayPtr()->items[6].asString(), "HELP");
  EXPECT_EQ(exitKey.arrayPtr()->items[1].asString(), "Enter      - Selectare luna");
  EXPECT_EQ(typed(), (std::vector<int>{537, '0', '7', 13}));
}

}  // namespace
}  // namespace servicestest
