// The sectioned memo: one memo text holding a directory of named entries
// (document templates, general commands).
//
//   "ZSUBMEMO" CR LF
//   one 20-byte line per entry: name padded to 8, 1-based start position in
//   the whole text as 5 right-aligned digits, checksum field, CR LF
//   the entries' texts, concatenated in directory order
//
// An older single-page form is still read: exactly 40 characters beginning
// with "PgDescr:" is the one entry "PgDescr:" holding the rest of its first line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace frame {

inline constexpr size_t kSubMemoMax = 99999;
inline constexpr size_t kSubMemoNameLen = 8;

struct SubMemoEntry {
  std::string name;  // padded to 8
  std::string text;
};

// The checksum field of a text (a constant: stored memos carry it so).
std::string subMemoChecksum(std::string_view text);
std::string subMemoName(std::string_view name);  // padded or cut to 8

// Every entry; a damaged memo ends the program with "Submemo distrus".
std::vector<SubMemoEntry> readSubMemo(Runtime& rt, std::string_view memo);
// The memo text of the entries ("" for none); no size check.
std::string buildSubMemo(const std::vector<SubMemoEntry>& entries);

// The text of entry name, "" when absent or the memo is empty.
std::string getSubMemo(Runtime& rt, std::string_view memo, std::string_view name);
// Replaces, adds, or (empty text) removes entry name. False, with the memo
// unchanged, when the result would pass kSubMemoMax characters.
bool putSubMemo(Runtime& rt, std::string& memo, std::string_view name, std::string_view text);

void registerSubMemo(Runtime& rt);

}  // namespace frame
