#include "xbase/allocator.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace xb {

namespace {

// The heap's first 192 MB are asked for huge pages: cached records and index pages, a big
// array, fill a fresh heap page by page, and each small page's first touch is a fault that
// costs microseconds. Untouched, the room costs nothing; where the system gives no huge pages
// (or gives them anyway), this changes nothing.
void askHugePages() {
  constexpr size_t kHuge = size_t(2) << 20;
  constexpr size_t kPiece = size_t(48) << 20;  // below the mapping threshold: from the heap
  constexpr int kPieces = 4;
  void* pieces[kPieces] = {};
  for (void*& p : pieces) {
    p = std::malloc(kPiece);
    if (!p) break;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + kPiece) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
  // Freed, the room stays the heap's (under the trim threshold) for what comes next.
  for (void* p : pieces) std::free(p);
}

}  // namespace

void tuneAllocator() {
  // Blocks up to 64 MB come from the heap (not a fresh mapping each time),
  // and up to 256 MB of free heap stays with the process.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
  askHugePages();
}

}  // namespace xb
