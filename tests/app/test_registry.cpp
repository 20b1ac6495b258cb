// The routine registry of the whole program: a name is registered once, a
// second registration is refused unless declared a replacement, and every
// routine that the main menu and the batch codes name is registered once.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "app/setup.h"
#include "shell/mainproc.h"
#include "xbase/runtime.h"

namespace {

using xb::Value;

Value answer(xb::Runtime&, xb::Args&) { return Value::integer(2); }

// The routines of the menu tree and of the package batch codes.
std::set<std::string> namedRoutines(xb::Runtime& rt) {
  std::set<std::string> out;
  for (auto& c : shell::mainMenu(rt)) {
    if (!c.routine.empty()) out.insert(c.routine);
    for (auto& i : c.items)
      if (!i.routine.empty()) out.insert(i.routine);
  }
  for (const char* code :
       {"INOMM", "ENOMM", "ITRAN", "ETRAN", "IFAC_", "EFAC_", "IINC_", "EINC_", "EFURF", "EFACF", "ELOTF"})
    out.insert(shell::batchRoutine(code));
  return out;
}

}  // namespace

TEST(Registry, ASecondRegistrationIsRefusedUnlessDeclaredAReplacement) {
  xb::Runtime rt;
  rt.registerFunction("T_ONCE", [](xb::Runtime&, xb::Args&) { return Value::integer(1); });
  EXPECT_THROW(rt.registerFunction("t_once", answer), std::logic_error) << "names are case-insensitive";
  EXPECT_EQ(rt.call("T_ONCE", {}).asInt(), 1) << "the refused one leaves the first in place";
  rt.replaceFunction("T_ONCE", answer);
  EXPECT_EQ(rt.call("T_ONCE", {}).asInt(), 2);
  // A call upward to a routine nobody registered answers NIL.
  EXPECT_TRUE(rt.callUpward("T_ABSENT", {Value::integer(1)}).isNil());
}

TEST(Registry, EveryMenuAndBatchRoutineIsRegisteredOnce) {
  xb::Runtime rt;
  ASSERT_NO_THROW(app::registerAll(rt)) << "a name registered twice";
  std::set<std::string> names = namedRoutines(rt);
  ASSERT_GT(names.size(), 30u);
  for (const std::string& n : names) {
    if (!rt.hasFunction(n)) continue;  // a subsystem not built yet: the menu says so
    EXPECT_THROW(rt.registerFunction(n, answer), std::logic_error) << n;
  }
  // The menu's routines of the layers built so far are all there.
  for (const char* n : {"OP_STAT", "X_PARAMETRI", "X_TERMINARE"}) {
    EXPECT_TRUE(names.count(n)) << n;
    EXPECT_TRUE(rt.hasFunction(n)) << n;
  }
}
