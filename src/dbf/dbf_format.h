// The DBF and DBT files as they lie on disk: every offset and mark the table and memo code
// read or write, in one place, since other xBase programs open the same files.
//
// A DBF: a 32-byte header, one 32-byte descriptor a field, the descriptors' end mark and a
// zero, then the records (a deletion flag and the fields' bytes), then the end-of-file mark.
// A DBT: blocks of 512 bytes (dBASE IV: a size in the header), block 0 the header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dbf::dbflayout {

// --- the header ---
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kVersionAt = 0;      // 1 byte
inline constexpr size_t kDateAt = 1;         // 3 bytes: years since 1900, month, day
inline constexpr size_t kCountAt = 4;        // 4 bytes LE: records
inline constexpr size_t kHeaderLengthAt = 8; // 2 bytes LE: header, descriptors and end mark
inline constexpr size_t kRecordLengthAt = 10;// 2 bytes LE: the deletion flag and the fields

inline constexpr uint8_t kVersion = 0x03;          // dBASE III without memo
inline constexpr uint8_t kVersionMemo = 0x83;      // dBASE III with a DBT
inline constexpr uint8_t kVersionMask = 0x07;      // the low bits every readable table has as 0x03
inline constexpr uint8_t kVersionDbase4Memo = 0x08;// dBASE IV's memo file (0x8B)

// --- a field descriptor ---
inline constexpr size_t kDescriptorSize = 32;
inline constexpr size_t kNameSize = 11;  // zero-padded
inline constexpr size_t kTypeAt = 11;
inline constexpr size_t kLengthAt = 16;    // 1 byte; a character field's length is 2 bytes LE here
inline constexpr size_t kDecimalsAt = 17;

inline constexpr uint8_t kDescriptorsEnd = 0x0D;

// --- records and the file's end ---
inline constexpr char kDeleted = '*';
inline constexpr char kLive = ' ';
// The DOS end-of-file byte: after a table's last record, and at the end of a text file.
inline constexpr char kEofMark = 0x1A;

// --- a DBT ---
inline constexpr uint32_t kMemoBlockSize = 512;
inline constexpr char kMemoTextEnd = 0x1A;       // dBASE III: a text ends at two of these
inline constexpr size_t kMemoDbase4SizeAt = 20;  // dBASE IV: 2 bytes LE, the block size
inline constexpr uint32_t kMemoDbase4MaxBlocks = 32;  // the largest block: 32 x 512
// dBASE IV: each text behind a block head and its length (4 bytes LE, these 8 included).
inline constexpr unsigned char kMemoDbase4BlockHead[4] = {0xFF, 0xFF, 0x08, 0x00};
inline constexpr size_t kMemoDbase4LengthAt = 4;
inline constexpr size_t kMemoDbase4HeadSize = 8;

}  // namespace dbf::dbflayout
