#include <cstdio>

#include "xbase/runtime.h"

int main(int argc, char** argv) {
  xb::Runtime rt;
  xb::registerBuiltins(rt);
  std::printf("dolma\n");
  return 0;
}
