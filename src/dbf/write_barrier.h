// The write-ahead hook of the crash journal: a before-image must be on the disk before the
// table write it protects reaches the page cache, whence the kernel may write it at any time.
#pragma once

namespace dbf {

// While set, fn runs before this process writes any table, index or memo file (a write, a
// store through a mapping, a truncation); it may throw, and the write is then not made.
// fn is cleared while it runs. nullptr: no hook (the default).
void setWriteBarrier(void (*fn)());

}  // namespace dbf
