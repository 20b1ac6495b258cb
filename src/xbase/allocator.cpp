#include "xbase/allocator.h"

#include <malloc.h>

namespace xb {

void tuneAllocator() {
  // Blocks up to 64 MB come from the heap (not a fresh mapping each time),
  // and up to 256 MB of free heap stays with the process.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
}

}  // namespace xb
