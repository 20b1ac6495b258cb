/*
 * Checks that Z_END leaves the program by throwing xb::ProgramExit, and what it shows and prints
 * before that. The screen tests queue their keys before the call, since control comes back only as
 * an exception. One of those keys is bound to a registered function that copies the virtual
 * terminal while the message or window is still up, and the assertions run on that copy after the
 * catch.
 */
#include <gtest/gtest.h>

#include "frame/frame.h"
#include "frame/keys.h"
#include "screen_fixture.h"

TEST(FrameEnd, UnwindsWithLevelAndMessage) {
  xb::Runtime rt;
  xb::registerBuiltins(rt);
  frame::registerFrame(rt);
  try {
    rt.evalText("Z_END(1, \"Acces nereusit la FILES.DBF\")");
    FAIL();
  } catch (xb::ProgramExit& x) {
    EXPECT_EQ(x.level, 1);
    EXPECT_EQ(x.message, "Acces nereusit la FILES.DBF");
  }
  EXPECT_EQ(frame::state(rt).endLevel, 1);
}

// The end as the user sees it: the message on the bottom line once with its
// "...", the lines of a report in a window of the error palette, and the
// callers printed from the one that asked for the end.
class FrameEndOnScreen : public screentest::ScreenTest {
 protected:
  std::vector<std::string> bottoms;
  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    rt.registerFunction("SNAP", [this](xb::Runtime&, xb::Args&) {
      bottoms.push_back(vt->line(24));
      return xb::Value();
    });
    // F12 is a global key, so its block can run inside the wait of Z_END and copy the bottom row
    // into bottoms.
    frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| SNAP()}")));
    rt.registerFunction("CALLER", [](xb::Runtime& rt, xb::Args&) { return rt.evalText("Z_END(2, 'Apel gresit')"); });
    ev("Z_ZKELSTARTED(.T.)");
  }
  std::string printed() {
    std::string s;
    for (auto& l : frame::state(rt).consoleLines) s += l + "\n";
    return s;
  }
};

TEST_F(FrameEndOnScreen, TheMessageOnceAndTheCallersFromTheFirst) {
  vt->type("{F12}{Esc}");
  try {
    ev("CALLER()");
    FAIL();
  } catch (xb::ProgramExit& x) {
    EXPECT_EQ(x.level, 2);
  }
  // One F12 must give exactly one picture; with none, bottoms[0] below would read past the end.
  ASSERT_EQ(bottoms.size(), 1u);
  EXPECT_NE(bottoms[0].find("EROARE: Apel gresit..."), std::string::npos) << bottoms[0];
  EXPECT_EQ(bottoms[0].find("... ..."), std::string::npos) << bottoms[0];
  const std::string p = printed();
  EXPECT_NE(p.find("EROARE: Apel gresit\nApelat din CALLER(0)  \n"), std::string::npos) << p;
  // The list of callers starts at CALLER, so Z_END must not name itself there.
  EXPECT_EQ(p.find("Apelat din Z_END"), std::string::npos) << p;
}

TEST_F(FrameEndOnScreen, ReportLinesInAnErrorWindow) {
  std::string shown;
  rt.registerFunction("SNAPALL", [&](xb::Runtime&, xb::Args&) {
    for (int r = 0; r < 25; ++r) shown += vt->line(r) + "\n";
    return xb::Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| SNAPALL()}")));
  vt->type("{F11}{Enter}");
  // Counted before the call, so tones sounded earlier do not pass for the error signal.
  const size_t before = tones();
  try {
    ev("Z_END(3, 'x', {'Titlu raport', 'linia unu'})");
    FAIL();
  } catch (xb::ProgramExit&) {
  }
  EXPECT_NE(shown.find("Titlu raport"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Continuare"), std::string::npos) << shown;
  EXPECT_GT(tones(), before) << "the error signal";
}
