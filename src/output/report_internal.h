// What the parts of the listing engine share: the state of the print under way
// and the writing of its bytes (report.cpp), which the walk over the records and
// the page breaks (report_walk.cpp) print through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "output/report.h"

namespace output::detail {

// Emphasis parts, in the order their switches are kept.
constexpr const char* kParts[] = {"titl", "capt", "grtitl", "grval", "sfgr"};
enum Part { P_TITL, P_CAPT, P_GRTITL, P_GRVAL, P_SFGR };

struct PrintState {
  Value object;
  PrintChannel channel;
  bool listFile = false;
  bool bottomShown = false;
  bool savedPrinter = false;
  std::string savedPrintFile, savedDevice;
  int status = kStatusNormal;
  std::optional<std::string> device;
  bool switches[5] = {true, true, true, true, true};
  bool devOut = false;  // device output under way, for the error handler
  int failedWrites = 0;
  int pendingBreak = 0;
  bool serviceMissing = false;  // the last begin found no print service to take the list
};

PrintState& pstate(Runtime& rt);

// A print object's action (a block) called with args; NIL when it has none.
Value call(Runtime& rt, const Value& action, Values args = {});
void errorMessage(Runtime& rt, const std::string& text);
// Bytes to the device of the print, in place (no move of the print head counted) or not.
void writeBytes(Runtime& rt, std::string_view bytes, bool inPlace);
// A part's emphasis switched on (start) or off, when its switch allows.
void emphasis(Runtime& rt, int part, bool start);
// Text in a part's emphasis, or plain.
void outEmph(Runtime& rt, const std::string& text, int part, bool plain);

}  // namespace output::detail
