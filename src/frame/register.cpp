#include "frame/frame.h"

namespace frame {

void registerFrame(Runtime& rt) {
  rt.registerFunction("Z_END", [](Runtime& rt, xb::Args& a) -> Value {
    zEnd(rt, (int)a.integer(0, 0), a.str(1), a[2]);
  });
}

}  // namespace frame
