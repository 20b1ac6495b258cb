// Lines of a text file read straight from byte offsets, forwards or
// backwards, so that a file of any size is shown without loading it: a line
// is {offset of its first byte, its text}. CR LF, a lone CR and a lone LF
// each end a line; a tab reads as one blank, so that every character stands
// for one byte. A line longer than the maximum length is cut into pieces of
// that length (wrap), or only its first piece exists (no wrap).
//
// Going to a line by number or to the end of the file scans forwards; the
// scans leave line numbers of some line starts in a small index, so that the
// next jump starts from the nearest one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace output {

struct ViewLine {
  int64_t offset = 0;
  std::string text;
  friend bool operator==(const ViewLine&, const ViewLine&) = default;
};

// Line numbers (from 1) of some line starts.
class LineIndex {
 public:
  void clear();
  void note(int64_t line, int64_t offset);
  // The nearest known line start at or before the line number / the offset;
  // {1, 0} when none is known.
  std::pair<int64_t, int64_t> atOrBeforeLine(int64_t line) const;
  std::pair<int64_t, int64_t> atOrBeforeOffset(int64_t offset) const;
  size_t size() const { return byLine_.size(); }

 private:
  static constexpr size_t kMaxEntries = 1 << 15;
  int64_t stride_ = 1024;
  std::map<int64_t, int64_t> byLine_, byOffset_;
};

class LineReader {
 public:
  static constexpr int kBlock = 2048;
  static constexpr int kMaxLine = 1024;
  static constexpr size_t kScanBuffer = 1 << 20;

  int fd = -1;
  int maxLen = kMaxLine;  // at least 1
  int block = kBlock;
  bool wrap = false;
  // One-entry cache of the line-start search: the start found, the position asked.
  int64_t cacheStart = -1, cacheFor = -1;
  bool failed = false;  // a read failed
  LineIndex index;

  // (offset, text, first piece of its line) -> go on.
  using Visitor = std::function<bool(int64_t, std::string_view, bool)>;
  // Every line from pos on, until the visitor answers false or the file
  // ends. False after a read failure.
  bool scan(int64_t pos, const Visitor& visit, size_t bufSize = kScanBuffer);
  // n lines from pos on.
  std::vector<ViewLine> forward(int64_t pos, int n);
  // The n lines that end at pos: the last byte of the last one, or for an
  // empty line the byte before its line end (lastByte gives it).
  std::vector<ViewLine> backward(int64_t pos, int n);
  // The lines ending with l (l included).
  std::vector<ViewLine> before(const ViewLine& l, int n) { return backward(lastByte(l), n); }
  static int64_t lastByte(const ViewLine& l) { return l.offset + int64_t(l.text.size()) - 1; }
  // The last n lines of the file.
  std::vector<ViewLine> tail(int n);
  // Start of the physical line holding the byte at pos.
  int64_t lineStart(int64_t pos);
  int64_t fileSize() const;

  // ---- numbering, through the index. firstLine/firstOffset: a line start
  // known from the caller ({1, 0} for the start of the file).
  // The offset of line n, or -1 when the file has fewer lines.
  int64_t offsetOfLine(int64_t n);
  // The number of the line (or piece) that starts at offset.
  int64_t numberAt(int64_t offset);

 private:
  bool readAt(int64_t pos, char* buf, size_t n, size_t& got);
  // From the line start (line, off) on, counting line ends, to the line
  // start targetOffset or the line number targetLine (-1: not that one).
  bool countTo(int64_t& line, int64_t& off, int64_t targetOffset, int64_t targetLine);
};

}  // namespace output
