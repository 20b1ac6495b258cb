// Bottom-line messages kept for a test to read instead of waiting for a key:
// errors always, warnings when a list is given; the rest reach the screen.
#pragma once

#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/messages.h"

namespace testsupport {

inline void collectMessages(xb::Runtime& rt, std::vector<std::string>& errors,
                            std::vector<std::string>* warnings = nullptr) {
  frame::state(rt).messageStandIn = [&errors, warnings](int level, const std::string& text) {
    if (level == frame::kError)
      errors.push_back(text);
    else if (level == frame::kWarning && warnings)
      warnings->push_back(text);
    else
      return false;
    return true;
  };
}

}  // namespace testsupport
