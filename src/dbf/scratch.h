// Working memory that grows and is kept: the index builds of one table reuse it from one build
// to the next. Fresh memory costs a page fault a page (dear on virtual machines), so growing
// keeps the pages already touched instead of copying into a new block.
#pragma once

#include <cstddef>

namespace dbf {

class ScratchMemory {
 public:
  ScratchMemory() = default;
  ~ScratchMemory();
  ScratchMemory(const ScratchMemory&) = delete;
  ScratchMemory& operator=(const ScratchMemory&) = delete;

  // At least bytes of room, aligned for any scalar; what it held before is not kept.
  void* reserve(size_t bytes);
  // Gives the memory back.
  void release();

 private:
  void* p_ = nullptr;
  size_t size_ = 0;
};

}  // namespace dbf
