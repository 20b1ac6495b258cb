#include "dbf/scratch.h"

#include <sys/mman.h>

#include <new>

namespace dbf {

ScratchMemory::~ScratchMemory() { release(); }

void* ScratchMemory::reserve(size_t bytes) {
  if (bytes <= size_) return p_;
  const size_t page = 4096;
  size_t want = (bytes + page - 1) / page * page;
  // A mapping of its own: growing it moves the touched pages rather than their bytes. Every
  // page will be written, so they are all brought in at once, which costs half as much as a
  // fault each.
  void* p = p_ ? mremap(p_, size_, want, MREMAP_MAYMOVE)
               : mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // Kernels without it fault the pages in one by one instead.
  if (p_) madvise(static_cast<char*>(p) + size_, want - size_, MADV_POPULATE_WRITE);
  p_ = p;
  size_ = want;
  return p_;
}

void ScratchMemory::release() {
  if (p_) munmap(p_, size_);
  p_ = nullptr;
  size_ = 0;
}

}  // namespace dbf
