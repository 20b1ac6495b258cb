// Start-up of the frame: shared variables, fixed settings, the error
// handler, the table catalogue with its mandatory entries, the application's
// record and palettes. The one exit is zEnd (frame.h).
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace frame {

using xb::Runtime;
using xb::Value;

struct BeginOptions {
  Value basePath;     // the data directory (may begin with %VAR%), NIL for the current one
  Value firstScreen;  // a block evaluated once before the information screen
  bool showInfo = true;
  bool reload = false;  // reload the catalogue only
};

void zBegin(Runtime& rt, const BeginOptions& o);
// The data directory in force (with its trailing separator, "" for the current one).
std::string baseDirectory(Runtime& rt);
// "Linux (dolma runtime 1.00)": what the information screens show of the build.
std::string buildText();
// The free disk space in millions of bytes ("Mo") and the free memory in KB
// ("Ko") as the information screens show them, 7 wide: a figure above seven
// digits shows as 9999999, never as asterisks.
std::string freeDiskText();
std::string freeMemoryText();
std::string sevenDigits(double value);
// The fixed settings every other routine relies on.
void applyFixedSettings(Runtime& rt);
// The screen found at start (NIL before the start), and giving it back with
// the cursor and colours found then.
Value startScreen(Runtime& rt);
void restoreStartScreen(Runtime& rt);

// The elements of Z_APPLIDNT, the identity the main procedure gives the
// application before the frame starts.
namespace appl {
inline constexpr size_t Owner = 1, Title = 2, Version = 3;
}  // namespace appl
// Element i of Z_APPLIDNT as it stands; "" when missing or not a text.
std::string applIdnt(Runtime& rt, size_t i);

void registerLifecycle(Runtime& rt);

}  // namespace frame
