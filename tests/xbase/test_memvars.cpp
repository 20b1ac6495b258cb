/*
 * Checks how a Runtime resolves variables by name: PrivateFrame scopes decide which private is
 * visible and when it ends, and reading an unknown name throws XbError.
 */
#include <gtest/gtest.h>

#include "xbase/runtime.h"

using namespace xb;

TEST(Memvars, PrivateHidesPublicAndDiesWithItsFrame) {
  Runtime rt;
  rt.declarePublic("X", Value::integer(1));
  {
    Runtime::PrivateFrame f(rt);
    // Declared in lower case, read back as X: names match whatever their case.
    rt.declarePrivate("x", Value::integer(2));
    EXPECT_EQ(rt.getVar("X").asNumber(), 2);
    {
      Runtime::PrivateFrame inner(rt);
      // Assignment reaches the visible private of the caller.
      rt.setVar("X", Value::integer(3));
      // An undeclared name becomes a private of the running routine.
      rt.setVar("NEWVAR", Value::string("a"));
      EXPECT_TRUE(rt.isVariable("newvar"));
    }
    EXPECT_FALSE(rt.isVariable("NEWVAR"));
    // The 3 set inside the inner frame outlives it, since it went to this frame's private.
    EXPECT_EQ(rt.getVar("X").asNumber(), 3);
  }
  EXPECT_EQ(rt.getVar("X").asNumber(), 1);
}

TEST(Memvars, PublicStartsFalseAndMissingIsAnError) {
  Runtime rt;
  rt.declarePublic("P");
  EXPECT_TRUE(rt.getVar("P").isLogical());
  EXPECT_FALSE(rt.getVar("P").asBool());
  try {
    rt.getVar("NOPE");
    // Reached only when getVar returns without throwing.
    FAIL();
  } catch (XbError& e) {
    EXPECT_EQ(e.err->genCode, EG_NOVAR);
    EXPECT_EQ(e.err->operation, "NOPE");
  }
}
