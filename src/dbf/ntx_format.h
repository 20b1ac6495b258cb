// The NTX index file as it lies on disk: the offsets and marks the index code reads and
// writes, in one place, since other xBase programs open the same files.
//
// Page 0 is the header; every other page holds a count (2 bytes LE), a table of item offsets
// (2 bytes LE each, one more than the count) and the items: a child page's offset (4 bytes LE,
// 0 in a leaf), a record number (4 bytes LE) and the key. The header's bytes the format leaves
// zero carry two marks of our own that other programs ignore: an update in progress, and how
// many records the index is known to cover.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dbf::ntxlayout {

inline constexpr uint32_t kPageSize = 1024;

// --- the header (page 0) ---
inline constexpr size_t kSignatureAt = 0;    // 2 bytes LE
inline constexpr size_t kVersionAt = 2;      // 2 bytes LE: bumped by every update
inline constexpr size_t kRootAt = 4;         // 4 bytes LE: offset of the root page
inline constexpr size_t kFreeListAt = 8;     // 4 bytes LE: first free page, 0 none
inline constexpr size_t kItemSizeAt = 12;    // 2 bytes LE: key size + 8
inline constexpr size_t kKeySizeAt = 14;     // 2 bytes LE
inline constexpr size_t kKeyDecimalsAt = 16; // 2 bytes LE
inline constexpr size_t kMaxKeysAt = 18;     // 2 bytes LE: keys a page holds
inline constexpr size_t kHalfAt = 20;        // 2 bytes LE: half of them
inline constexpr size_t kExprAt = 22;        // the key expression, zero-ended
inline constexpr size_t kExprSize = 256;
inline constexpr size_t kUniqueAt = 278;     // 1 byte
inline constexpr size_t kDescendAt = 280;    // 1 byte
inline constexpr size_t kForAt = 282;        // the FOR condition, zero-ended, kExprSize long
inline constexpr size_t kTagAt = 538;
inline constexpr size_t kTagSize = 12;

inline constexpr uint16_t kSignature = 0x0006;
inline constexpr uint16_t kSignatureFor = 0x0007;  // a FOR condition is stored

// The coverage mark and its check word (the mark xor kCoverCheck; zeros mean unknown).
inline constexpr size_t kCoverAt = 1012;
inline constexpr uint32_t kCoverCheck = 0x564F4321;  // the bytes ! C O V
// An update in progress: a writer killed half way leaves it.
inline constexpr size_t kBusyAt = 1020;
inline constexpr uint32_t kBusyMark = 0x21445055;  // the bytes U P D !

// --- a page ---
inline constexpr size_t kCountAt = 0;
inline constexpr size_t kSlotsAt = 2;
inline constexpr size_t kItemChildAt = 0;
inline constexpr size_t kItemRecordAt = 4;
inline constexpr size_t kItemKeyAt = 8;

}  // namespace dbf::ntxlayout
