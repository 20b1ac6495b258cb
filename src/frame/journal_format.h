// The update journal <name>.JUR as it lies on disk: a header, then a chain of records, each an
// 18-byte descriptor followed by the before-image; the chain ends at the first 18-byte group
// holding a "#". All text, so that any station (and a person with a viewer) can read it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame {

// --- the header ---
inline constexpr size_t kJurStationAt = 0;
inline constexpr size_t kJurStationWidth = 15;
inline constexpr size_t kJurApplAt = 15;  // the application code, 1 character
inline constexpr size_t kJurDateAt = 16;  // "dd/mm/yy"
inline constexpr size_t kJurDateWidth = 8;
inline constexpr size_t kJurTimeAt = 24;  // "hh:mm"
inline constexpr size_t kJurTimeWidth = 5;
inline constexpr uint64_t kJurChainStart = 29;

// --- a record's descriptor ---
inline constexpr size_t kJurDescriptor = 18;
inline constexpr size_t kJurLengthAt = 0;  // the image's length with its check, right-aligned
inline constexpr size_t kJurLengthWidth = 6;
inline constexpr size_t kJurAliasAt = 6;
inline constexpr size_t kJurAliasWidth = 4;
inline constexpr size_t kJurRecnoAt = 10;  // right-aligned
inline constexpr size_t kJurRecnoWidth = 7;
inline constexpr size_t kJurOpAt = 17;     // "E" changed, "A" appended, "D" deleted
inline constexpr char kJurChainEnd = '#';
inline constexpr int64_t kJurMaxRecNb = 10000000;  // a record number needs 7 digits

// A before-image ends with a check of its descriptor and image: 8 hexadecimal digits.
inline constexpr size_t kJurImageCheck = 8;

// A journal just begun: its header and the chain's end. The header's time is written as
// "hh:mm:ss" and the end group over its seconds, as the older stations write it.
inline constexpr size_t kJurNewFileSize = kJurChainStart + kJurDescriptor;

}  // namespace frame
