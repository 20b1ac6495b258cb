/*
 * Reads and writes the sectioned memo, a single text with a directory of named entries in front of
 * their texts. Reading goes through parse(), which checks the whole directory before it cuts out
 * any text and ends the program on damage. Changing an entry means reading them all, building a
 * new list and writing the memo afresh, so positions are recomputed and not patched. A memo in the
 * older single-page form is read as one entry, and putSubMemo() writes it back in the sectioned
 * form.
 */
#include "frame/submemo.h"

#include <algorithm>
#include <cstdio>

#include "xbase/text.h"

namespace frame {

namespace {

constexpr std::string_view kMagic = "ZSUBMEMO\r\n";
// Name 8, position 5, checksum 5 and CR LF 2 make 20.
constexpr size_t kLineLen = 20;
constexpr std::string_view kLegacyName = "PgDescr:";

struct Parsed {
  std::vector<SubMemoEntry> entries;
  // Runs parallel to entries: checksums[i] is the field stored for entries[i], compared later by
  // the readers.
  std::vector<std::string> checksums;
};

[[noreturn]] void damaged(Runtime& rt) { zEnd(rt, 1, "Submemo distrus"); }

// A 5-wide right-aligned decimal; -1 when it is not one.
long positionField(std::string_view f) {
  size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  // A field of blanks alone is no number. Spaces are accepted only in front: "  123" gives 123,
  // while "12 3" gives -1. Callers pass five characters, so the value cannot exceed 99999.
  if (i == f.size()) return -1;
  long v = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return -1;
    v = v * 10 + (f[i] - '0');
  }
  return v;
}

bool isLegacy(std::string_view memo) { return memo.size() == 40 && memo.substr(0, kLegacyName.size()) == kLegacyName; }

// The structure is checked in full, so that a damaged directory can never cut
// a text outside the memo.
Parsed parse(Runtime& rt, std::string_view memo) {
  Parsed p;
  if (memo.empty()) return p;
  if (isLegacy(memo)) {
    std::string_view rest = memo.substr(kLegacyName.size());
    // With no line end find_first_of() gives npos, and the whole rest is kept.
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    p.entries.push_back({std::string(kLegacyName), xb::trimmed(rest)});
    p.checksums.push_back(subMemoChecksum(p.entries.back().text));
    return p;
  }
  if (memo.substr(0, 8) != kMagic.substr(0, 8)) damaged(rt);
  if (memo.substr(0, kMagic.size()) != kMagic) damaged(rt);
  // The heading alone is a valid memo without entries.
  if (memo.size() == kMagic.size()) return p;
  if (memo.size() < kMagic.size() + kLineLen) damaged(rt);
  // The first entry's position also tells the directory's size, as its text follows directly. Two
  // entries take 10 + 2 * 20 = 50 bytes, so the first position is 51, dirEnd is 50 and n is 2.
  long first = positionField(memo.substr(kMagic.size() + kSubMemoNameLen, 5));
  if (first < 1) damaged(rt);
  size_t dirEnd = (size_t)first - 1;
  if (dirEnd < kMagic.size() + kLineLen || (dirEnd - kMagic.size()) % kLineLen != 0 || dirEnd > memo.size())
    damaged(rt);
  size_t n = (dirEnd - kMagic.size()) / kLineLen;
  std::vector<size_t> starts;
  for (size_t i = 0; i < n; ++i) {
    std::string_view line = memo.substr(kMagic.size() + i * kLineLen, kLineLen);
    long pos = positionField(line.substr(kSubMemoNameLen, 5));
    if (line.substr(18, 2) != "\r\n" || pos < 1) damaged(rt);
    size_t start = (size_t)pos - 1;
    // Starts may be equal, which means an empty text, and may equal the memo's size for an empty
    // last one. They must not go backwards, or the length computed below would wrap round.
    if (start < dirEnd || start > memo.size() || (!starts.empty() && start < starts.back())) damaged(rt);
    if (i == 0 && start != dirEnd) damaged(rt);
    starts.push_back(start);
    p.entries.push_back({std::string(line.substr(0, kSubMemoNameLen)), {}});
    p.checksums.emplace_back(line.substr(13, 5));
  }
  for (size_t i = 0; i < n; ++i) {
    // No lengths are stored: a text ends where the next begins, and the last at the end of the
    // memo.
    size_t end = i + 1 < n ? starts[i + 1] : memo.size();
    p.entries[i].text.assign(memo.substr(starts[i], end - starts[i]));
  }
  return p;
}

}  // namespace

std::string subMemoChecksum(std::string_view) { return "    0"; }

std::string subMemoName(std::string_view name) {
  std::string n(name.substr(0, std::min(name.size(), kSubMemoNameLen)));
  n.resize(kSubMemoNameLen, ' ');
  return n;
}

std::vector<SubMemoEntry> readSubMemo(Runtime& rt, std::string_view memo) {
  Parsed p = parse(rt, memo);
  for (size_t i = 0; i < p.entries.size(); ++i)
    if (p.checksums[i] != subMemoChecksum(p.entries[i].text)) damaged(rt);
  return std::move(p.entries);
}

std::string buildSubMemo(const std::vector<SubMemoEntry>& entries) {
  if (entries.empty()) return "";
  std::string dir(kMagic), texts;
  // Positions count from 1 over the whole memo, hence the extra 1 after heading and directory.
  size_t pos = kMagic.size() + kLineLen * entries.size() + 1;
  for (const SubMemoEntry& e : entries) {
    char num[16];
    // The width of 5 is a minimum, so a six-digit position would lengthen the line and break the
    // directory. Keeping within kSubMemoMax is up to the caller.
    std::snprintf(num, sizeof num, "%5zu", pos);
    dir += subMemoName(e.name);
    dir += num;
    dir += subMemoChecksum(e.text);
    dir += "\r\n";
    texts += e.text;
    pos += e.text.size();
  }
  return dir + texts;
}

std::string getSubMemo(Runtime& rt, std::string_view memo, std::string_view name) {
  // The whole directory is checked, but the checksum of the wanted entry alone. Of entries with
  // the same name the first is returned.
  Parsed p = parse(rt, memo);
  std::string key = subMemoName(name);
  for (size_t i = 0; i < p.entries.size(); ++i) {
    if (p.entries[i].name != key) continue;
    if (p.checksums[i] != subMemoChecksum(p.entries[i].text)) damaged(rt);
    return p.entries[i].text;
  }
  return "";
}

bool putSubMemo(Runtime& rt, std::string& memo, std::string_view name, std::string_view text) {
  std::vector<SubMemoEntry> old = readSubMemo(rt, memo);
  std::string key = subMemoName(name);
  std::vector<SubMemoEntry> now;
  bool found = false;
  for (SubMemoEntry& e : old) {
    // Only the first entry of that name is replaced or removed; later duplicates and the order of
    // the others are kept.
    if (!found && e.name == key) {
      found = true;
      if (!text.empty()) now.push_back({key, std::string(text)});
    } else {
      now.push_back(std::move(e));
    }
  }
  if (!found && !text.empty()) now.push_back({key, std::string(text)});
  size_t size = now.empty() ? 0 : kMagic.size() + kLineLen * now.size();
  for (const SubMemoEntry& e : now) {
    size += e.text.size();
    // Tested before memo is assigned, so a refusal leaves the caller's text as it was.
    if (size > kSubMemoMax) return false;
  }
  memo = buildSubMemo(now);
  return true;
}

void registerSubMemo(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("Z_GETSUBMEMO",
                      [](Runtime& rt, Args& a) -> Value { return Value::string(getSubMemo(rt, a.str(0), a.str(1))); });
  rt.registerFunction("Z_PUTSUBMEMO", [](Runtime& rt, Args& a) -> Value {
    std::string memo = a.str(0);
    if (!putSubMemo(rt, memo, a.str(1), a.str(2))) return Value::logical(false);
    // The new memo goes back through the first argument, which the script has to pass by reference
    // to see it. On failure the argument is not touched.
    a.set(0, Value::string(memo));
    return Value::logical(true);
  });
}

}  // namespace frame
