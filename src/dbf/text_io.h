// Copying records to and from text files: SDF (fixed-width fields) and delimited (C fields quoted,
// comma between fields). Memo fields are not copied. Lines end with CR LF; written files end
// with 0x1A.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dbf {

class Table;

struct TextFormat {
  bool delimited = false;
  char separator = ',';
  char quote = '"';
};

// Writes the visible records, from the top of the controlling order, with the named fields
// (empty: every field but memos). Returns the number of records written; leaves the table at
// its end.
size_t copyToText(Table& table, const std::string& path, const TextFormat& format,
                  const std::vector<std::string>& fields = {});

// Appends one record per line into the named fields (empty: every field but memos). In a
// shared table each record is appended under the append lock; when it is held elsewhere the
// copy stops with ErrorCode::AppendLock. Returns the number of records appended.
size_t appendFromText(Table& table, const std::string& path, const TextFormat& format,
                      const std::vector<std::string>& fields = {});

inline size_t copyToSdf(Table& t, const std::string& path, const std::vector<std::string>& fields = {}) {
  return copyToText(t, path, TextFormat{}, fields);
}
inline size_t copyToDelimited(Table& t, const std::string& path, const std::vector<std::string>& fields = {}) {
  return copyToText(t, path, TextFormat{true}, fields);
}
inline size_t appendFromSdf(Table& t, const std::string& path, const std::vector<std::string>& fields = {}) {
  return appendFromText(t, path, TextFormat{}, fields);
}
inline size_t appendFromDelimited(Table& t, const std::string& path, const std::vector<std::string>& fields = {}) {
  return appendFromText(t, path, TextFormat{true}, fields);
}

}  // namespace dbf
