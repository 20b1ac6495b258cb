/*
 * Forwards text to the frame's type-ahead, with Enter as an extra key when asked.
 */
#include "output/typeahead.h"

#include "console/keys.h"
#include "frame/picklist.h"

namespace output {

void typeAhead(xb::Runtime& rt, const std::string& text, bool enter) {
  frame::typeAhead(rt, text, enter ? std::vector<int>{con::key::Enter} : std::vector<int>{});
}

}  // namespace output
