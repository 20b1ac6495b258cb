/*
 * Keeps C++ functions in a list held by the runtime and makes script blocks that call them by
 * number through Z__NATIVE. NativeScope notes the length of the list and cuts it back at its end.
 */
#include "frame/native.h"

#include <vector>

#include "frame/records.h"
#include "frame/window.h"

namespace frame {

namespace {

struct Natives {
  std::vector<NativeAction> fns;
};

}  // namespace

xb::Value nativeBlock(xb::Runtime& rt, NativeAction fn) {
  auto& n = rt.state<Natives>();
  n.fns.push_back(std::move(fn));
  // The outer block is run once, so that the inner one keeps its own n. Numbers start at 1: the
  // size after the push.
  return rt.evalBlock(block(rt, "{|n| {|a, b, c, d| Z__NATIVE(n, a, b, c, d)}}"), {num(double(n.fns.size()))});
}

xb::Value nativeBlock(xb::Runtime& rt, std::function<xb::Value(xb::Runtime&)> fn) {
  return nativeBlock(rt, [fn = std::move(fn)](xb::Runtime& rt, xb::Args&) { return fn(rt); });
}

NativeScope::NativeScope(xb::Runtime& rt) : rt_(rt), mark_(rt.state<Natives>().fns.size()) {}

NativeScope::~NativeScope() {
  auto& fns = rt_.state<Natives>().fns;
  // Nested scopes must end innermost first. Numbers are given out again afterwards, so a block
  // must not be used beyond its scope.
  if (fns.size() > mark_) fns.resize(mark_);
}

void registerNative(xb::Runtime& rt) {
  rt.registerFunction("Z__NATIVE", [](xb::Runtime& rt, xb::Args& a) {
    auto& fns = rt.state<Natives>().fns;
    const int64_t i = a.integer(0);
    if (i < 1 || size_t(i) > fns.size()) return xb::Value();
    // Copied: the action may make blocks of its own, and the list may grow.
    NativeAction fn = fns[size_t(i - 1)];
    xb::Values rest(a.raw().begin() + 1, a.raw().end());
    xb::Args args(rest);
    return fn(rt, args);
  });
}

}  // namespace frame
