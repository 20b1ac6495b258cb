// The frame's questions and messages on the console: choices in option
// windows, messages in message windows, errors on the bottom row.
#include <gtest/gtest.h>

#include "frame/frame.h"
#include "menu_fixture.h"

namespace screentest {
namespace {

class ConsoleUiTest : public MenuTest {
 protected:
  frame::FrameUi& ui() { return frame::ui(rt); }
};

TEST_F(ConsoleUiTest, ChoiceInAnOptionWindow) {
  struct Case {
    const char* keys;
    int def, chosen;
  } cases[] = {
      {"{Enter}", 2, 2},
      {"{Left}{Enter}", 2, 1},
      {"{Enter}", 7, 2},  // the default is clamped to the buttons
      {"{Esc}", 1, 0},
  };
  pattern();
  const Snapshot before = current();
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    shots.clear();
    vt->type(c.keys);
    EXPECT_EQ(ui().choose("Intrebare", {"Continuati lucrul ?"}, {" Da ", " Nu "}, c.def), c.chosen);
    ASSERT_FALSE(shots.empty());
    // Centred: 23 wide, 8 high, the buttons two rows under the line.
    EXPECT_EQ(find(shots[0], "Intrebare").row, 9);
    EXPECT_EQ(find(shots[0], "Continuati lucrul ?"), (Spot{12, 30}));
    EXPECT_EQ(find(shots[0], " Da    Nu "), (Spot{14, 34}));
    EXPECT_EQ(current(), before);
  }
}

TEST_F(ConsoleUiTest, MessageInAMessageWindow) {
  pattern();
  const Snapshot before = current();
  vt->type("x{Enter}");
  ui().showMessage("Informatie", {"", " Aceasta operatie nu este inca disponibila. ", ""});
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(find(shots[0], "Informatie").row, 10);
  EXPECT_EQ(find(shots[0], " Aceasta operatie nu este inca disponibila. ").row, 13);
  EXPECT_EQ(signals(), 1u);
  EXPECT_EQ(current(), before);
}

TEST_F(ConsoleUiTest, ErrorOnTheBottomRowWaitsForAKey) {
  pattern();
  const Snapshot before = current();
  vt->type("{Enter}");
  ui().errorMessage("Fisier inexistent");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].text[24].substr(29, 21), "Fisier inexistent ...");
  EXPECT_EQ(vt->pending(), 0u);
  EXPECT_EQ(current(), before);
  size_t errorTones = 0;
  for (auto& t : vt->tones()) errorTones += t.frequency == 349;
  EXPECT_EQ(errorTones, 1u);
  // In batch mode the error is collected and nothing waits.
  rt.declarePublic("APELBAT", Value::logical(true));
  vt->type("{Enter}");
  ui().errorMessage("Fisier inexistent");
  EXPECT_EQ(vt->pending(), 1u);
  EXPECT_EQ(ev("ATAIL(Z_BATMESSAGES)").asString(), "*** Fisier inexistent");
}

}  // namespace
}  // namespace screentest
