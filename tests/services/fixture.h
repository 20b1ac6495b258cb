// A runtime with the built-ins, the frame and the services, and short ways to
// call a routine with arguments and by-reference cells.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/frame.h"
#include "services/services.h"
#include "xbase/dates.h"
#include "xbase/runtime.h"

namespace servicestest {

using xb::Value;
using xb::Values;

inline Value S(const std::string& s) { return Value::string(s); }
inline Value N(double n) { return Value::number(n); }
inline Value L(bool b) { return Value::logical(b); }
inline Value D(int y, int m, int d) { return Value::date(xb::julianFromYmd(y, m, d)); }
inline int64_t J(int y, int m, int d) { return xb::julianFromYmd(y, m, d); }

inline Value arrayOf(std::initializer_list<Value> items) {
  Value a = Value::newArray();
  a.arrayPtr()->items = items;
  return a;
}

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    xb::registerBuiltins(rt);
    frame::registerFrame(rt);
    services::registerServices(rt);
  }
  Value call(const char* name, Values args = {}) { return rt.call(name, std::move(args)); }
  // A by-reference argument and the cell it writes.
  static std::pair<Value, std::shared_ptr<Value>> ref(Value init = {}) {
    auto c = std::make_shared<Value>(std::move(init));
    return {Value::ref(c), c};
  }
  frame::PlainUi& plainUi() { return static_cast<frame::PlainUi&>(frame::ui(rt)); }
  xb::Runtime rt;
};

}  // namespace servicestest

namespace servicestest {

// A clock the test drives: scripted day numbers and seconds, and a
// monotonic time that only moves when told (or when slept).
struct ScriptedClock : xb::Clock {
  std::vector<int64_t> days;  // consumed front to back; the last one stays
  std::vector<double> secs;
  double mono = 0;
  double seconds() override { return next(secs); }
  int64_t today() override { return (int64_t)next(days); }
  void sleep(double s) override { mono += s; }
  double monotonic() override { return mono; }

 private:
  template <class T>
  double next(std::vector<T>& v) {
    if (v.empty()) return 0;
    T x = v.front();
    if (v.size() > 1) v.erase(v.begin());
    return (double)x;
  }
};

// Runs f, expecting the program's exit with level 1 and this message.
template <class F>
void expectEnd(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no exit, expected: " << message;
  } catch (const xb::ProgramExit& e) {
    EXPECT_EQ(e.level, 1);
    EXPECT_EQ(e.message, message);
  }
}

}  // namespace servicestest
