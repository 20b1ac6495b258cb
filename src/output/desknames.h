// The frame's and the runtime's names the desk tools' windows (calculator,
// calendar, file manager) are written with.
#pragma once

#include "console/keys.h"
#include "frame/records.h"
#include "frame/window.h"
#include "xbase/make_value.h"
#include "xbase/runtime.h"

namespace output {

using frame::arrayOf;
using frame::element;
using frame::intOf;
using frame::setElement;
using frame::Window;
using xb::make::num;
using xb::make::str;
namespace winItem = frame::winItem;
namespace paletteItem = frame::paletteItem;
namespace key = con::key;
using xb::Args;
using xb::Runtime;
using xb::Value;

}  // namespace output
