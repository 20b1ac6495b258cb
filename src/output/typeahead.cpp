#include "output/typeahead.h"

#include "console/keys.h"
#include "frame/screen_glue.h"

namespace output {

void typeAhead(xb::Runtime& rt, const std::string& text, bool enter) {
  con::Console& c = frame::console(rt);
  c.push_key(con::key::ClearField);
  for (unsigned char b : text) c.push_key(b);
  if (enter) c.push_key(con::key::Enter);
}

}  // namespace output
