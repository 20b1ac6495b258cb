#include <gtest/gtest.h>

#include "frame/frame.h"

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
