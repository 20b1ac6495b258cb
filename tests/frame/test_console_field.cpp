// One input field in a small window, as the password and period dialogs ask.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace {
class ConsoleField : public screentest::ScreenTest {};
}  // namespace

TEST_F(ConsoleField, ReadsTypedTextAndGivesTheScreenBack) {
  auto before = vt->lines();
  vt->type("abc{Enter}");
  std::string value;
  ASSERT_TRUE(frame::ui(rt).readField("Parola", "Introduceti parola:", value, 10, true));
  EXPECT_EQ(value, "ABC       ");  // blind fields are upper case
  EXPECT_EQ(vt->lines(), before);
  vt->type("xy{Esc}");
  std::string other = "old";
  EXPECT_FALSE(frame::ui(rt).readField("", "Luna:", other, 7, false));
  EXPECT_EQ(other, "old");
}
