// Blocks that run C++: windows, menus and forms hold their actions as code
// blocks, so a screen written in C++ hands them a block that calls back into
// its own function. The functions live for the scope that made them.
#pragma once

#include <functional>

#include "xbase/runtime.h"

namespace frame {

using NativeAction = std::function<xb::Value(xb::Runtime&, xb::Args&)>;

// A block of up to four parameters that calls fn with them.
xb::Value nativeBlock(xb::Runtime& rt, NativeAction fn);
// The same for an action that takes no arguments.
xb::Value nativeBlock(xb::Runtime& rt, std::function<xb::Value(xb::Runtime&)> fn);

// The blocks made inside the scope stop working when it ends (their
// functions are released); screens open one around their windows.
class NativeScope {
 public:
  explicit NativeScope(xb::Runtime& rt);
  ~NativeScope();
  NativeScope(const NativeScope&) = delete;
  NativeScope& operator=(const NativeScope&) = delete;

 private:
  xb::Runtime& rt_;
  size_t mark_;
};

void registerNative(xb::Runtime& rt);

}  // namespace frame
