// The process's allocator set for a program that builds and frees large
// blocks again and again (index builds, key lists, big tables in memory).
#pragma once

namespace xb {

// Keeps freed memory in the process instead of giving it back to the
// system after each large block: the next build reuses pages already
// mapped rather than faulting new ones in, and the heap asks for huge
// pages. Call once, at start-up.
void tuneAllocator();

}  // namespace xb
