#include "output/linereader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace output {

namespace {

void tabsToBlanks(char* p, size_t n) {
  for (char* e = p + n; (p = static_cast<char*>(std::memchr(p, '\t', size_t(e - p)))) != nullptr; ++p) *p = ' ';
}

bool isEol(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// ------------------------------------------------------------ index

void LineIndex::clear() {
  byLine_.clear();
  byOffset_.clear();
  stride_ = 1024;
}

void LineIndex::note(int64_t line, int64_t offset) {
  if (line <= 1) return;
  auto it = byLine_.upper_bound(line);
  if (it != byLine_.begin() && std::prev(it)->first > line - stride_) return;
  if (it != byLine_.end() && it->first < line + stride_) return;
  byLine_.emplace(line, offset);
  byOffset_.emplace(offset, line);
  if (byLine_.size() > kMaxEntries) {
    // Thinned to every other entry, the index keeps its size for any file.
    stride_ *= 2;
    bool keep = true;
    for (auto i = byLine_.begin(); i != byLine_.end(); keep = !keep) {
      if (keep) {
        ++i;
      } else {
        byOffset_.erase(i->second);
        i = byLine_.erase(i);
      }
    }
  }
}

std::pair<int64_t, int64_t> LineIndex::atOrBeforeLine(int64_t line) const {
  auto it = byLine_.upper_bound(line);
  if (it == byLine_.begin()) return {1, 0};
  --it;
  return {it->first, it->second};
}

std::pair<int64_t, int64_t> LineIndex::atOrBeforeOffset(int64_t offset) const {
  auto it = byOffset_.upper_bound(offset);
  if (it == byOffset_.begin()) return {1, 0};
  --it;
  return {it->second, it->first};
}

// ------------------------------------------------------------ reading

bool LineReader::readAt(int64_t pos, char* buf, size_t n, size_t& got) {
  got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, buf + got, n - got, off_t(pos + int64_t(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      failed = true;
      return false;
    }
    if (r == 0) break;
    got += size_t(r);
  }
  return true;
}

int64_t LineReader::fileSize() const {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return 0;
  return int64_t(st.st_size);
}

bool LineReader::scan(int64_t pos, const Visitor& visit, size_t bufSize) {
  failed = fd < 0;
  if (failed) return false;
  const size_t M = size_t(std::max(1, maxLen));
  bufSize = std::max<size_t>(bufSize, 16);
  std::string buf;
  size_t head = 0;
  int64_t p = pos;        // offset of buf[head]
  int64_t readPos = pos;  // offset of the next byte to read
  bool eof = false;
  bool first = true;      // the next piece starts its line
  size_t cr = 0, lf = 0;  // next CR / LF at or after head (buf.size(): none)
  bool known = false;
  auto fill = [&]() {
    if (head > 0) {
      buf.erase(0, head);
      head = 0;
    }
    size_t old = buf.size();
    buf.resize(old + bufSize);
    size_t got = 0;
    if (!readAt(readPos, buf.data() + old, bufSize, got)) return false;
    buf.resize(old + got);
    tabsToBlanks(buf.data() + old, got);
    readPos += int64_t(got);
    if (got == 0) eof = true;
    known = false;
    return true;
  };
  auto findEol = [&]() {
    if (!known) {
      cr = lf = head;
      known = true;
      cr = buf.size();
      lf = buf.size();
      if (const void* q = std::memchr(buf.data() + head, '\r', buf.size() - head))
        cr = size_t(static_cast<const char*>(q) - buf.data());
      if (const void* q = std::memchr(buf.data() + head, '\n', buf.size() - head))
        lf = size_t(static_cast<const char*>(q) - buf.data());
      return std::min(cr, lf);
    }
    if (cr < head) {
      const void* q = std::memchr(buf.data() + head, '\r', buf.size() - head);
      cr = q ? size_t(static_cast<const char*>(q) - buf.data()) : buf.size();
    }
    if (lf < head) {
      const void* q = std::memchr(buf.data() + head, '\n', buf.size() - head);
      lf = q ? size_t(static_cast<const char*>(q) - buf.data()) : buf.size();
    }
    return std::min(cr, lf);
  };
  if (!fill()) return false;
  for (;;) {
    size_t e = findEol();
    bool found = e < buf.size();
    // A CR at the end of what is read may be the first half of CR LF.
    if (found && buf[e] == '\r' && e + 1 == buf.size() && !eof) {
      if (!fill()) return false;
      continue;
    }
    size_t len = (found ? e : buf.size()) - head;
    if (len > M) {
      if ((wrap || first) && !visit(p, std::string_view(buf.data() + head, M), first)) return true;
      p += int64_t(M);
      head += M;
      first = false;
      continue;
    }
    if (found) {
      if ((wrap || first) && !visit(p, std::string_view(buf.data() + head, len), first)) return true;
      size_t eol = buf[e] == '\r' && e + 1 < buf.size() && buf[e + 1] == '\n' ? 2 : 1;
      head = e + eol;
      p += int64_t(len + eol);
      first = true;
      continue;
    }
    if (eof) {
      if (len > 0 && (wrap || first)) visit(p, std::string_view(buf.data() + head, len), first);
      return true;
    }
    if (!fill()) return false;
  }
}

std::vector<ViewLine> LineReader::forward(int64_t pos, int n) {
  std::vector<ViewLine> out;
  if (n <= 0) return out;
  bool ok = scan(
      pos,
      [&](int64_t off, std::string_view t, bool) {
        out.push_back({off, std::string(t)});
        return int(out.size()) < n;
      },
      size_t(std::max(1, block)));
  if (!ok) out.clear();
  return out;
}

int64_t LineReader::lineStart(int64_t pos) {
  if (pos <= 0) return 0;
  if (cacheFor == pos && cacheStart >= 0) return cacheStart;
  const size_t chunk = 1 << 16;
  std::string buf(chunk, '\0');
  int64_t end = pos;  // bytes before end are looked at
  int64_t start = 0;
  while (end > 0) {
    int64_t from = std::max<int64_t>(0, end - int64_t(chunk));
    size_t got = 0;
    if (!readAt(from, buf.data(), size_t(end - from), got)) return -1;
    size_t i = got;
    while (i > 0 && !isEol(buf[i - 1])) --i;
    if (i > 0) {
      start = from + int64_t(i);
      break;
    }
    end = from;
  }
  cacheFor = pos;
  cacheStart = start;
  return start;
}

std::vector<ViewLine> LineReader::backward(int64_t pos, int n) {
  std::vector<ViewLine> out;
  failed = fd < 0;
  if (n <= 0 || failed) return out;
  if (pos < 0) {
    // Only the empty first line of a file that begins with a line end ends there.
    if (fileSize() > 0) out.push_back({0, ""});
    return out;
  }
  const size_t M = size_t(std::max(1, maxLen));
  const size_t B = size_t(std::max(1, block));
  std::string pending;  // the bytes [pendStart, pendStart + size)
  int64_t pendStart = pos + 1;
  bool endAtStart = false;  // a line end at offset 0 was taken
  auto readMore = [&]() {
    size_t len = size_t(std::min<int64_t>(int64_t(B), pendStart));
    std::string b(len, '\0');
    size_t got = 0;
    if (!readAt(pendStart - int64_t(len), b.data(), len, got) || got != len) {
      failed = true;
      return false;
    }
    tabsToBlanks(b.data(), len);
    pending.insert(0, b);
    pendStart -= int64_t(len);
    return true;
  };
  while (int(out.size()) < n) {
    // The last line end in what is pending.
    size_t j = pending.size();
    while (j > 0 && !isEol(pending[j - 1])) --j;
    bool found = j > 0;
    size_t endStart = 0, e = 0;  // the line end is [endStart, e)
    if (found) {
      e = j;
      endStart = j - 1;
      if (pending[endStart] == '\n' && endStart > 0 && pending[endStart - 1] == '\r') --endStart;
      // An LF first in a block may be the second half of CR LF.
      if (endStart == 0 && pending[0] == '\n' && pendStart > 0) {
        if (!readMore()) return {};
        continue;
      }
    }
    if (!found && pendStart > 0 && pending.size() <= M) {
      if (!readMore()) return {};
      continue;
    }
    const size_t L = pending.size() - e;
    if (L <= M) {
      if (found) {
        out.push_back({pendStart + int64_t(e), pending.substr(e)});
        endAtStart = pendStart + int64_t(endStart) == 0;
        pending.resize(endStart);
        continue;
      }
      if (L > 0 || endAtStart) out.push_back({0, pending});
      break;
    }
    int64_t ls = found ? pendStart + int64_t(e) : (pendStart == 0 ? 0 : lineStart(pendStart));
    if (ls < 0) return {};
    if (wrap) {
      int64_t q = pendStart + int64_t(pending.size());
      size_t piece = size_t((q - ls) % int64_t(M));
      if (piece == 0) piece = M;
      out.push_back({q - int64_t(piece), pending.substr(pending.size() - piece)});
      pending.resize(pending.size() - piece);
      continue;
    }
    if (found) {
      out.push_back({ls, pending.substr(e, M)});
      endAtStart = pendStart + int64_t(endStart) == 0;
      pending.resize(endStart);
      continue;
    }
    // Only the first piece of the line exists: read on from its end.
    pending.clear();
    pendStart = ls + int64_t(M);
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<ViewLine> LineReader::tail(int n) {
  int64_t size = fileSize();
  if (size <= 0 || n <= 0) return {};
  char last[2] = {0, 0};
  size_t got = 0;
  int64_t from = std::max<int64_t>(0, size - 2);
  if (!readAt(from, last, size_t(size - from), got)) return {};
  char z = last[got - 1], y = got == 2 ? last[0] : 0;
  int64_t p = size - 1;
  if (z == '\n')
    p = y == '\r' ? size - 3 : size - 2;
  else if (z == '\r')
    p = size - 2;
  return backward(p, n);
}

// ------------------------------------------------------------ numbering

namespace {

// Line ends in n bytes: every CR, and every LF not right after a CR (prevCR
// carries the byte before the block). Written so that the compiler can
// vectorise it: counting is what going to the end of a big file costs.
int64_t countEnds(const char* p, size_t n, bool& prevCR) {
  if (n == 0) return 0;
  // Each byte is a line end when it is CR, or LF without a CR before it.
  int64_t total = (p[0] == '\r') + (p[0] == '\n' && !prevCR);
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  for (size_t start = 1; start < n;) {
    // Counted in 32-bit lanes a slice at a time.
    size_t end = std::min(n, start + (size_t(1) << 24));
    uint32_t c = 0;
    for (size_t i = start; i < end; ++i) c += uint32_t(u[i] == '\r') + uint32_t((u[i] == '\n') & (u[i - 1] != '\r'));
    total += c;
    start = end;
  }
  prevCR = p[n - 1] == '\r';
  return total;
}

}  // namespace

// Without wrap every line end ends one line, so lines are counted without
// being cut; the index gets the last line start of each block read.
bool LineReader::countTo(int64_t& line, int64_t& off, int64_t targetOffset, int64_t targetLine) {
  const size_t chunk = kScanBuffer;
  std::string buf(chunk + 1, '\0');
  bool prevCR = false;
  if (off > 0) {
    char b = 0;
    size_t got = 0;
    if (!readAt(off - 1, &b, 1, got)) return false;
    prevCR = got == 1 && b == '\r';
  }
  const int64_t size = fileSize();
  while (off < size && (targetOffset < 0 || off < targetOffset) && (targetLine < 0 || line < targetLine)) {
    size_t want = size_t(std::min<int64_t>(int64_t(chunk), size - off));
    if (targetOffset >= 0) want = size_t(std::min<int64_t>(int64_t(want), targetOffset - off));
    size_t got = 0;
    if (!readAt(off, buf.data(), want, got) || got == 0) return false;
    bool cr = prevCR;
    int64_t ends = countEnds(buf.data(), got, cr);
    if (targetLine >= 0 && line + ends >= targetLine) {
      // The line start wanted is inside this block.
      for (size_t i = 0; i < got; ++i) {
        char c = buf[i];
        if (c == '\n' && prevCR) {
          prevCR = false;
          continue;
        }
        prevCR = c == '\r';
        if (c != '\r' && c != '\n') continue;
        int64_t start = off + int64_t(i) + 1;
        if (c == '\r') {
          char nx = 0;
          size_t g = 0;
          if (i + 1 < got)
            nx = buf[i + 1], g = 1;
          else if (!readAt(start, &nx, 1, g))
            return false;
          if (g == 1 && nx == '\n') ++start;
        }
        if (++line == targetLine) {
          off = start;
          return true;
        }
      }
    }
    line += ends;
    off += int64_t(got);
    prevCR = cr;
    // The last line start of the block, when no CR LF is split there.
    size_t j = got;
    while (j > 0 && buf[j - 1] != '\r' && buf[j - 1] != '\n') --j;
    if (j > 0 && !(buf[got - 1] == '\r') && j < got) index.note(line, off - int64_t(got) + int64_t(j));
  }
  return true;
}

int64_t LineReader::offsetOfLine(int64_t n) {
  const int64_t size = fileSize();
  if (n <= 1) return size > 0 ? 0 : -1;
  auto [line, off] = index.atOrBeforeLine(n);
  if (line == n) return off;
  if (!wrap) {
    if (!countTo(line, off, -1, n) || line != n || off >= size) return -1;
    index.note(n, off);
    return off;
  }
  int64_t count = line - 1, found = -1;
  bool ok = scan(off, [&](int64_t o, std::string_view, bool start) {
    ++count;
    if (start) index.note(count, o);
    if (count == n) {
      found = o;
      return false;
    }
    return true;
  });
  return ok ? found : -1;
}

int64_t LineReader::numberAt(int64_t offset) {
  auto [line, off] = index.atOrBeforeOffset(offset);
  if (off == offset) return line;
  if (!wrap) {
    // A line cut to its first piece is still one line; a position inside it counts from its start.
    if (!countTo(line, off, offset, -1)) return -1;
    index.note(line, offset);
    return line;
  }
  int64_t count = line - 1, result = -1;
  scan(off, [&](int64_t o, std::string_view, bool start) {
    ++count;
    if (start) index.note(count, o);
    if (o >= offset) {
      result = count;
      return false;
    }
    return true;
  });
  return result < 0 ? count + 1 : result;
}

}  // namespace output
