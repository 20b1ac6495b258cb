/*
 * Shows a text file in a scrolling window and sends texts to the page printer. A window from
 * newTextWindow carries blocks that call beforeCreate, create, run and destroy through the
 * registered routines, in that order. Its working state is a TextState kept in the KindExtra slot;
 * View moves and draws over that state, and store() copies it into the KindState array for
 * scripts. Rows are read by byte offset through LineReader, so the state holds just the rows on
 * screen. The loop in run takes one key at a time, checks whether the file changed, acts, then
 * refreshes the status and stores. Printing reads its source with the same reader, in pieces of
 * limited width.
 */
#include "output/viewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "frame/frame.h"
#include "console/console.h"
#include "console/keys.h"
#include "frame/files.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "output/report.h"
#include "output/spooler.h"
#include "output/textprint.h"
#include "services/common.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "frame/options.h"
#include "frame/window.h"
#include "xbase/make_value.h"
#include "frame/zones.h"

namespace output {

using frame::Window;
using xb::Args;
namespace key = con::key;
namespace winItem = frame::winItem;
namespace paletteItem = frame::paletteItem;

namespace {

using frame::arrayOf;
using frame::attrOf;
using frame::titled;
using xb::make::num;
using xb::make::str;

// Fixed length of the search text. The field editor indexes its buffer by cursor position, so the
// buffer has to keep exactly this many characters, padded with blanks.
constexpr int kSearchWidth = 20;
// Limits the column used to place the cursor after a match; the highlighted columns are not
// limited by it.
constexpr int64_t kMaxMatchCol = 2048;
const char* const kNoFile = "Eroare obiect TextView: nu s-a transmis un nume de fisier !";

using xb::make::logical;

// The length is compared first, so a text shorter than the prefix is refused rather than compared
// in part.
bool startsWithNoCase(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && xb::upper(s.substr(0, p.size())) == xb::upper(p);
}

// A list printed for a printer holds its control sequences (ESC/P escapes,
// density and form-feed bytes): on the screen they are left out, so that
// the list reads as text. The line itself is kept as read: its offsets and
// lengths place the reading.
std::string withoutPrinterCodes(const std::string& t) {
  // Most text needs no work: without a byte below 32 there is no ESC either, and the line is
  // returned as it is.
  if (std::none_of(t.begin(), t.end(), [](char c) { return (unsigned char)c < 32; })) return t;
  std::string out;
  out.reserve(t.size());
  const size_t n = t.size();
  // Each branch moves i forward itself, by the length of what it consumed, which is why the loop
  // header has no step.
  for (size_t i = 0; i < n;) {
    const unsigned char c = (unsigned char)t[i];
    // Outside a sequence, a control byte is dropped alone and the character after it is kept.
    if (c != 0x1B) {
      if (c >= 32) out += char(c);
      ++i;
      continue;
    }
    // The print driver's prefix: its kind, then a printer name.
    if (const DriverPrefix p = parseDriverPrefix(std::string_view(t).substr(i)); !p.kind.empty()) {
      // This prefix is tested before the general commands because it starts with ESC too; read as
      // a command, its printer name would stay in the text.
      i += p.length;
      continue;
    }
    // An ESC that ends the line has no command byte to read, so it is dropped and the loop stops.
    if (++i >= n) break;
    // From here i stands after the command byte, and skip counts its parameter bytes alone.
    const char cmd = t[i++];
    size_t skip = 0;
    // Commands with one parameter byte: for ESC, "x", "1", "A" the "1" is skipped too and "A" is
    // what remains.
    if (std::string_view("x-!WwlQ3AJNCtRkpUSarqjI/+").find(cmd) != std::string_view::npos) skip = 1;
    else if (cmd == '$' || cmd == '\\') skip = 2;
    else if (cmd == 'B' || cmd == 'D') {
      // A list of tab stops ended by a zero byte.
      const size_t end = t.find('\0', i);
      // Without the closing zero byte the rest of the line is taken as part of the list.
      i = end == std::string::npos ? n : end + 1;
    } else if (cmd == '(' && i + 2 < n) {
      // Here i is at the letter after "(", followed by a two-byte length, low byte first, and the
      // data. With length bytes 3 and 0, skip is 3 + 3 = 6: the letter, the two length bytes and
      // three data bytes.
      skip = 3 + size_t((unsigned char)t[i + 1]) + 256 * size_t((unsigned char)t[i + 2]);
    } else if ((cmd == 'K' || cmd == 'L' || cmd == 'Y' || cmd == 'Z') && i + 1 < n) {
      // Graphics data: a two-byte count, low byte first, then that many bytes. Count bytes 10 and
      // 1 give 2 + 10 + 256 = 268 bytes to skip.
      skip = 2 + size_t((unsigned char)t[i]) + 256 * size_t((unsigned char)t[i + 1]);
    }
    // A sequence cut off by the line end may announce more bytes than there are; the limit keeps i
    // within the text.
    i = std::min(n, i + skip);
  }
  return out;
}

// Values kept by the runtime rather than by a window, so text windows share them: the last search
// text, offered again by the dialog, and the help page to start from.
struct ViewerModule {
  std::string search = std::string(kSearchWidth, ' ');
  // Counted from 1; showHelpPages brings it into range before using it.
  int helpPage = 1;
};

ViewerModule& module(Runtime& rt) { return rt.state<ViewerModule>(); }

// The state of one text window; the script-visible copy is element 14.
struct TextState : xb::ObjectData {
  // destroy() sets the descriptor to -1 after closing it, so this does not close the same file a
  // second time.
  ~TextState() override {
    // A window dropped without being destroyed still gives its file back.
    if (reader.fd >= 0) ::close(reader.fd);
  }
  const char* className() const override { return "TEXTVIEW"; }
  // Every message is answered with NIL; scripts read the state from the array that View::store()
  // fills.
  Value send(Runtime&, const std::string&, xb::Values&, bool) override { return Value(); }

  // Name taken from the window's "file:" item, trimmed; empty when the item named no file, and
  // then nothing is opened.
  std::string path;
  LineReader reader;
  // The rows on screen from the top, frozen ones first. Fewer entries than rows means that the end
  // of the file is in view.
  std::vector<ViewLine> lines;
  // The fileStamp of the contents being shown; run compares it with a new one to notice changes on
  // disc.
  std::string stamp;
  bool hasStamp = false;
  // rows and width measure the text area without frame and title. maxLen is the last text column
  // the cursor keys may reach.
  int rows = 1, width = 1, maxLen = LineReader::kMaxLine;
  // Cursor cell within the text area, counted from 1, with the frozen rows and columns included in
  // the count.
  int crow = 1, ccol = 1;
  // Line number and text column shown in the first scrolled cell, the one after the frozen part.
  // Both are 0 when there is no text.
  int64_t line = 0, col = 0;
  int frozenRows = 0, frozenCols = 0;
  // The scrolled part may not go back beyond firstLine and firstCol; frozenOffset is the byte
  // offset of firstLine. With nothing frozen they stand for the start of the file: 0, 1 and 1.
  int64_t frozenOffset = 0, firstLine = 1, firstCol = 1;
  int tab = 4;
  // The highlighted match, with both ends included. hlFirstLine 0 means that nothing is
  // highlighted.
  int64_t hlFirstLine = 0, hlLastLine = 0, hlFirstCol = 0, hlLastCol = 0;
  // Lines per page for the status row when the file has no form feeds to count.
  int pageLen = 66;
  // The form feeds met from the file's start up to `upTo`: a list printed
  // to disc ends its pages with them, after as many lines as each page
  // holds; kept while the view moves on, read again when it moves back.
  struct Pages {
    // Offset of the first byte not yet counted; the other fields describe what comes before it.
    int64_t upTo = 0;
    int64_t feeds = 0;        // form feeds before upTo
    int64_t ends = 0;         // line ends since the last form feed
    bool feedAtStart = false; // that form feed began its line
    bool lineStart = true;    // upTo is the start of a line
    bool afterCr = false;     // the byte before upTo is a CR
  } pages;
  std::vector<Pages> pageMarks;  // the count every MiB, to go back without reading from the start
};

}  // namespace

// Text of the local modification time, compared for equality to detect a change, so its resolution
// is one second. An empty name, a missing file or something other than a regular file gives "".
// Day and hour follow each other with no separator.
std::string fileStamp(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(xb::resolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  std::tm tm{};
  time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  char b[80];
  std::snprintf(b, sizeof b, "%04d.%02d.%02d%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return b;
}

namespace {

// The operations of a text window over its state.
class View {
 public:
  // The state is held by reference, so the TextState must outlive the View; the window's KindExtra
  // value keeps it alive.
  View(Runtime& rt, const Window& w, TextState& s) : rt_(rt), w_(w), s_(s), c_(frame::console(rt)) {}

  // ---- geometry
  int areaTop() const { return w_.top() + (w_.framed() ? 1 : 0) + (titled(w_) ? 2 : 0); }
  int areaLeft() const { return w_.left() + (w_.framed() ? 1 : 0); }
  // freeze() refuses a cursor near the right edge, so at least four columns keep scrolling after a
  // freeze.
  int scrolledWidth() const { return s_.width - s_.frozenCols; }
  bool empty() const { return s_.lines.empty(); }
  // A file whose last line exactly fills the window does not count as ended here; one more step
  // down is needed to leave a row free.
  bool endShown() const { return int(s_.lines.size()) < s_.rows; }
  // Text column in cell k. With 3 frozen columns, firstCol 11 and col 20, cells 1 to 3 show
  // columns 8 to 10 and cell 4 shows 20 + 4 - 3 - 1 = 20.
  int64_t textColAt(int k) const {
    return k <= s_.frozenCols ? s_.firstCol - s_.frozenCols + k - 1 : s_.col + k - s_.frozenCols - 1;
  }
  int64_t lineAtRow(int r) const {
    return r <= s_.frozenRows ? s_.firstLine - s_.frozenRows + r - 1 : s_.line + r - s_.frozenRows - 1;
  }

  // ---- the script-visible copy
  void store() {
    // The copy goes one way. View works from TextState, so a value changed by a script in this
    // array does not move the window. An array already there is filled again in place.
    Value st = w_.get(winItem::KindState);
    if (!st.isArray()) {
      st = Value::newArray(tv::Count);
      w_.set(winItem::KindState, st);
    }
    Value lines = Value::newArray();
    // Each row becomes a pair of byte offset and text. The text is the one read from the file,
    // printer codes included.
    for (auto& l : s_.lines) {
      Value p = Value::newArray();
      p.arrayPtr()->items = {num(double(l.offset)), str(l.text)};
      lines.arrayPtr()->items.push_back(p);
    }
    frame::setElement(st, tv::Lines, lines);
    frame::setElement(st, tv::Handle, num(s_.reader.fd));
    // NIL tells a script that the file was missing when last looked at.
    frame::setElement(st, tv::Stamp, s_.hasStamp ? str(s_.stamp) : Value());
    frame::setElement(st, tv::Rows, num(s_.rows));
    frame::setElement(st, tv::Width, num(s_.width));
    frame::setElement(st, tv::MaxLen, num(s_.maxLen));
    frame::setElement(st, tv::Block, num(s_.reader.block));
    frame::setElement(st, tv::CurRow, num(s_.crow));
    frame::setElement(st, tv::CurCol, num(s_.ccol));
    frame::setElement(st, tv::Line, num(double(s_.line)));
    frame::setElement(st, tv::Col, num(double(s_.col)));
    frame::setElement(st, tv::FrozenRows, num(s_.frozenRows));
    frame::setElement(st, tv::FrozenCols, num(s_.frozenCols));
    frame::setElement(st, tv::FrozenOffset, num(double(s_.frozenOffset)));
    frame::setElement(st, tv::FirstLine, num(double(s_.firstLine)));
    frame::setElement(st, tv::FirstCol, num(double(s_.firstCol)));
    frame::setElement(st, tv::Tab, num(s_.tab));
    frame::setElement(st, tv::HlFirstLine, num(double(s_.hlFirstLine)));
    frame::setElement(st, tv::HlLastLine, num(double(s_.hlLastLine)));
    frame::setElement(st, tv::HlFirstCol, num(double(s_.hlFirstCol)));
    frame::setElement(st, tv::HlLastCol, num(double(s_.hlLastCol)));
    frame::setElement(st, tv::CacheStart, num(double(s_.reader.cacheStart)));
    frame::setElement(st, tv::CacheFor, num(double(s_.reader.cacheFor)));
    frame::setElement(st, tv::Wrap, logical(s_.reader.wrap));
  }

  // ---- drawing
  void drawRow(int r) {
    const int y = areaTop() + r - 1;
    // Rows below the last line are drawn too, as blanks, so nothing of the previous screen remains
    // there.
    const bool has = r - 1 < int(s_.lines.size());
    const std::string empty;
    const std::string t = has ? withoutPrinterCodes(s_.lines[size_t(r - 1)].text) : empty;
    // Cuts w columns starting at text column from, counted from 1, and fills up with blanks:
    // "ABCDEF" from 3 with width 6 gives "CDEF" and two blanks. A column below 1, as in an empty
    // window, gives blanks alone.
    auto piece = [&](int64_t from, int w) {
      std::string out(size_t(std::max(0, w)), ' ');
      if (from >= 1 && from - 1 < int64_t(t.size()))
        t.copy(out.data(), std::min(out.size(), t.size() - size_t(from - 1)), size_t(from - 1));
      return out;
    };
    const bool frozenRow = r <= s_.frozenRows;
    if (s_.frozenCols > 0)
      c_.say(y, areaLeft(), piece(s_.firstCol - s_.frozenCols, s_.frozenCols), attrOf(rt_, paletteItem::Locked));
    const int w = scrolledWidth();
    // The scrolled columns of a frozen row also take the locked colour, so the frozen band looks
    // the same across the window.
    c_.say(y, areaLeft() + s_.frozenCols, piece(s_.col, w),
           attrOf(rt_, frozenRow ? paletteItem::Locked : paletteItem::Normal));
    // Drawn over the row just painted. Frozen rows are left out, since a search covers the
    // scrolled rows alone.
    if (!frozenRow && has && s_.hlFirstLine > 0) {
      int64_t n = lineAtRow(r);
      if (n >= s_.hlFirstLine && n <= s_.hlLastLine) {
        // The part of the match inside the view: columns 18 to 25 with the view starting at 20 and
        // wide enough give 20 to 25. An empty overlap draws nothing.
        int64_t a = std::max(s_.hlFirstCol, s_.col), b = std::min(s_.hlLastCol, s_.col + w - 1);
        if (a <= b)
          c_.say(y, areaLeft() + s_.frozenCols + int(a - s_.col), piece(a, int(b - a + 1)),
                 attrOf(rt_, paletteItem::Selected));
      }
    }
  }

  void drawAll() {
    // The rows are painted within one display bracket, so they appear together rather than one by
    // one.
    c_.dispbegin();
    for (int r = 1; r <= s_.rows; ++r) drawRow(r);
    c_.dispend();
  }

  // The page and the line within it of the line starting at offset,
  // counted by the form feeds before it; false when there is none.
  bool pageByFeeds(int64_t offset, int64_t& page, int64_t& inPage) {
    // Spacing of the saved counts. Counting goes on from the last position, so moving forward
    // reads just the new bytes, and moving back reads again less than one such stretch before the
    // target.
    constexpr int64_t kMark = 1 << 20;
    TextState::Pages& p = s_.pages;
    // Counts cannot be undone, so a move back drops the marks beyond the target and takes up the
    // nearest one before it, or starts from zero.
    if (offset < p.upTo) {
      while (!s_.pageMarks.empty() && s_.pageMarks.back().upTo > offset) s_.pageMarks.pop_back();
      p = s_.pageMarks.empty() ? TextState::Pages{} : s_.pageMarks.back();
    }
    char buf[4096];
    while (p.upTo < offset) {
      // Saves the state when it stands exactly on a multiple of kMark. The comparison with the
      // last mark prevents saving the same one twice after resuming from it.
      if (p.upTo > 0 && p.upTo % kMark == 0 && (s_.pageMarks.empty() || s_.pageMarks.back().upTo < p.upTo))
        s_.pageMarks.push_back(p);
      // A read stops at the next multiple of kMark, otherwise the position could jump over it and
      // no mark would be saved. At 1048000 at most 576 bytes are read.
      const int64_t toMark = kMark - p.upTo % kMark;
      const size_t want = size_t(std::min<int64_t>({int64_t(sizeof buf), offset - p.upTo, toMark}));
      // pread leaves the file position alone; readLn keeps its reading place in that position.
      const ssize_t got = ::pread(s_.reader.fd, buf, want, off_t(p.upTo));
      // A failed read, or a file that became shorter, leaves the caller with the page worked out
      // from pageLen. The counts stay right for the bytes already read.
      if (got <= 0) return false;
      for (ssize_t i = 0; i < got; ++i) {
        const char c = buf[i];
        // A form feed starts a page, so the line count begins again. Whether it opened its line
        // decides if that line belongs to the new page or to the one before.
        if (c == '\f') {
          ++p.feeds;
          p.ends = 0;
          p.feedAtStart = p.lineStart;
        }
        // The LF of a CR LF pair was already counted with its CR. The flag is part of the saved
        // state because the pair may be split between two reads.
        if (c == '\n' && p.afterCr) {
          p.afterCr = false;
          continue;
        }
        p.afterCr = c == '\r';
        p.lineStart = c == '\r' || c == '\n';
        if (p.lineStart) ++p.ends;
      }
      p.upTo += got;
    }
    // A line that begins with the form feed is the first of its page.
    const bool opens = offset < s_.reader.fileSize() && [&] {
      char b = 0;
      // The loop stops just before offset, so a form feed that opens this line has not been
      // counted yet and is looked at separately.
      return ::pread(s_.reader.fd, &b, 1, off_t(offset)) == 1 && b == '\f';
    }();
    // Without any form feed up to here the arguments are left unchanged, and the caller's figures
    // stand.
    if (!p.feeds && !opens) return false;
    // With two form feeds before the line and a third opening it, the page is 2 + 1 + 1 = 4.
    page = p.feeds + 1 + (opens ? 1 : 0);
    // After a feed that opened its line, that line is number 1 and the next has one line end
    // before it: 1 + 1 = 2. After a feed in the middle of a line, the next line is 1 + 0 = 1.
    inPage = opens ? 1 : p.ends + (p.feedAtStart ? 1 : 0);
    return true;
  }

  void drawStatus() {
    // With wrapping a row may be a piece of a line, so row counts would not be line numbers;
    // without a title there is no row to write on.
    if (s_.reader.wrap || !titled(w_)) return;
    const int row = w_.top() + (w_.framed() ? 1 : 0);
    const int64_t n = lineAtRow(s_.crow);
    int64_t page = n >= 1 ? (n - 1) / s_.pageLen + 1 : 1;
    int64_t inPage = n - (page - 1) * s_.pageLen;
    // Replaces both figures when the file marks its own pages with form feeds.
    if (s_.crow >= 1 && size_t(s_.crow) <= s_.lines.size()) pageByFeeds(s_.lines[size_t(s_.crow - 1)].offset, page, inPage);
    auto put = [&](int col, const std::string& text) {
      // In a narrow window a figure that would start left of the window is left out.
      if (col >= w_.originCol()) c_.say(row, col, text, attrOf(rt_, paletteItem::Title));
    };
    std::string cnum = std::to_string(textColAt(s_.ccol));
    // Padding to four characters wipes the digits of a longer number shown before.
    cnum.resize(std::max<size_t>(4, cnum.size()), ' ');
    put(w_.right() - 9, "Col:" + cnum);
    put(w_.right() - 19, "Lin:" + frame::alignedRight(inPage, 5));
    put(w_.right() - 29, "Pag:" + frame::alignedRight(page, 5));
  }

  void placeCursor() { c_.setpos(areaTop() + s_.crow - 1, areaLeft() + s_.ccol - 1); }

  void refresh() {
    // Rows are not redrawn here. Moves that change just the cursor cell rely on the call that run
    // makes after a handled key.
    c_.dispbegin();
    drawStatus();
    placeCursor();
    c_.dispend();
  }

  // ---- messages
  void beep() { frame::beepKey(rt_); }
  void readFailed() { frame::bottomMessage(rt_, frame::kError, "Eroare fisier: " + s_.path, std::nullopt); }

  // Returns the bottom line as it was. Each path out of the caller has to pass it to waitOff, or
  // the waiting text stays on the screen.
  std::string waitOn() {
    std::string image = frame::saveBottom(rt_);
    Value m = rt_.getVarOr("Z_MESWAIT");
    frame::bottomLine(rt_, m.isString() ? m.asString() : "Asteptati !", paletteItem::Help);
    return image;
  }
  void waitOff(const std::string& image) { frame::restoreBottom(rt_, image); }

  // ---- reading
  std::vector<ViewLine> forward(int64_t pos, int n) {
    // A read error is reported here, but the lines obtained are still returned; callers decide by
    // how many they got.
    auto got = s_.reader.forward(pos, n);
    if (s_.reader.failed) readFailed();
    return got;
  }
  std::vector<ViewLine> before(const ViewLine& l, int n) {
    // The lines returned end with l itself, so n counts it too; the callers work out their line
    // numbers on that basis.
    auto got = s_.reader.before(l, n);
    if (s_.reader.failed) readFailed();
    return got;
  }

  bool isLineStart(int64_t off) {
    // Without wrapping every row starts a line. With it, a row does so at offset 0 or when the
    // byte before it is a line end.
    if (!s_.reader.wrap || off == 0) return true;
    char b = 0;
    return ::pread(s_.reader.fd, &b, 1, off_t(off - 1)) == 1 && (b == '\r' || b == '\n');
  }
  void noteShown() {
    // Tells the reader's index which offset the first scrolled line has. Pieces that begin inside
    // a line are not noted.
    if (size_t(s_.frozenRows) < s_.lines.size() && s_.line > 0 && isLineStart(s_.lines[size_t(s_.frozenRows)].offset))
      s_.reader.index.note(s_.line, s_.lines[size_t(s_.frozenRows)].offset);
  }

  // The scrolled rows from the line at offset, numbered lineNo.
  bool readScreenFrom(int64_t offset, int64_t lineNo) {
    // Reads before changing anything, so a failure leaves the old screen whole. It does not draw,
    // and it takes lineNo as given: the caller must pass the number that belongs to offset.
    auto got = forward(offset, s_.rows - s_.frozenRows);
    if (got.empty()) return false;
    s_.lines.resize(size_t(s_.frozenRows));
    s_.lines.insert(s_.lines.end(), got.begin(), got.end());
    s_.line = lineNo;
    // Near the end fewer rows may come back, and the cursor must stay on a row that exists.
    s_.crow = std::min(s_.crow, int(s_.lines.size()));
    noteShown();
    return true;
  }

  void clearFreeze() {
    // Resets the limits alone; line and col are left to the caller, which has to set them to
    // match.
    s_.frozenRows = s_.frozenCols = 0;
    s_.frozenOffset = 0;
    s_.firstLine = 1;
    s_.firstCol = 1;
  }

  // Back to the start of the file, nothing frozen, cursor top-left.
  void reload() {
    // The descriptor in use is read again from the start, not opened again; run calls openFile
    // first when the file was replaced.
    clearFreeze();
    s_.hlFirstLine = s_.hlLastLine = s_.hlFirstCol = s_.hlLastCol = 0;
    s_.pages = TextState::Pages{};
    s_.pageMarks.clear();
    s_.lines = s_.reader.fd >= 0 ? forward(0, s_.rows) : std::vector<ViewLine>{};
    // A line and column of 0 mark the empty window that the key methods refuse with a beep.
    s_.line = s_.lines.empty() ? 0 : 1;
    s_.col = s_.lines.empty() ? 0 : 1;
    s_.crow = s_.ccol = 1;
    drawAll();
  }

  void openFile() {
    // Closing first keeps repeated openings from using up descriptors. The page counts, line index
    // and cache below describe the previous contents, so they are dropped as well.
    if (s_.reader.fd >= 0) ::close(s_.reader.fd);
    s_.pages = TextState::Pages{};
    s_.pageMarks.clear();
    frame::FileCaseSuspended keep(rt_);
    s_.reader.fd = ::open(xb::resolvePath(s_.path).c_str(), O_RDONLY | O_CLOEXEC);
    s_.reader.index.clear();
    s_.reader.cacheStart = s_.reader.cacheFor = -1;
    if (s_.reader.fd < 0) readFailed();
  }

  // ---- moving the view by one line
  bool viewDown() {
    // The second scrolled row becomes the first: with 2 frozen rows, lines[2] is the first
    // scrolled one and lines[3] takes its place. The cursor cell stays, so the cursor moves one
    // line down in the text.
    size_t second = size_t(s_.frozenRows) + 1;
    if (s_.lines.size() <= second) {
      beep();
      return false;
    }
    auto got = forward(s_.lines[second].offset, s_.rows - s_.frozenRows);
    if (got.empty()) {
      beep();
      return false;
    }
    s_.lines.resize(size_t(s_.frozenRows));
    s_.lines.insert(s_.lines.end(), got.begin(), got.end());
    ++s_.line;
    s_.crow = std::min(s_.crow, int(s_.lines.size()));
    return true;
  }

  bool viewUp() {
    const int shown = int(s_.lines.size());
    std::vector<ViewLine> got;
    int want;
    // A screen that is not full keeps its rows and gains one at the top; a full one loses its last
    // row. With nothing frozen, 12 rows of 20 need 13 lines ending with the 12th, while 20 of 20
    // need 20 ending with the 19th.
    if (shown < s_.rows) {
      want = shown - s_.frozenRows + 1;
      got = before(s_.lines.back(), want);
    } else {
      want = shown - s_.frozenRows;
      got = before(s_.lines[size_t(shown - 2)], want);
    }
    // The line number drops by exactly one below, which is true just when the full count came
    // back.
    if (int(got.size()) != want) {
      beep();
      return false;
    }
    s_.lines.resize(size_t(s_.frozenRows));
    s_.lines.insert(s_.lines.end(), got.begin(), got.end());
    --s_.line;
    return true;
  }

  // ---- keys
  void up() {
    if (empty()) return beep();
    // The text scrolls under a cursor that keeps its cell; the cursor itself moves only once the
    // first line is reached. ctrlUp does it the other way round.
    if (s_.line <= s_.firstLine) {
      if (s_.crow <= s_.frozenRows + 1) return beep();
      --s_.crow;
      return;
    }
    if (viewUp()) drawAll();
  }

  void left() {
    if (empty()) return beep();
    // Same order as in up(): the text moves first, then the cursor, which stops at the frozen
    // columns.
    if (s_.col <= s_.firstCol) {
      if (s_.ccol <= s_.frozenCols + 1) return beep();
      --s_.ccol;
      return;
    }
    --s_.col;
    drawAll();
  }

  void down() {
    if (empty()) return beep();
    // Once the end is in view scrolling stops and the cursor walks down to the last line.
    if (endShown()) {
      if (s_.crow >= int(s_.lines.size())) return beep();
      ++s_.crow;
      return;
    }
    if (viewDown()) drawAll();
  }

  void enterDown() {
    if (empty()) return beep();
    // Here the cursor moves first and the text scrolls just when the cursor is on the bottom row,
    // unlike down().
    if (endShown() && s_.crow >= int(s_.lines.size())) return beep();
    if (s_.crow < s_.rows) {
      ++s_.crow;
      return;
    }
    if (viewDown()) drawAll();
  }

  void ctrlUp() {
    if (empty()) return beep();
    // The cursor climbs to the first scrolled row before the text starts to move.
    if (s_.crow > s_.frozenRows + 1) {
      --s_.crow;
      return;
    }
    if (s_.line <= s_.firstLine) return beep();
    if (viewUp()) drawAll();
  }

  void pageDown() {
    if (empty()) return beep();
    if (endShown()) {
      if (s_.crow == int(s_.lines.size())) return beep();
      s_.crow = int(s_.lines.size());
      return;
    }
    ViewLine last = s_.lines.back();
    if (readScreenFrom(last.offset, s_.line + (s_.rows - s_.frozenRows - 1)))
      drawAll();
    else
      beep();
  }

  void pageUp() {
    if (empty()) return beep();
    if (s_.line <= s_.firstLine) {
      if (s_.crow == s_.frozenRows + 1) return beep();
      s_.crow = s_.frozenRows + 1;
      return;
    }
    int k = int(std::min<int64_t>(s_.rows - s_.frozenRows, s_.line - s_.firstLine + 1));
    auto got = before(s_.lines[size_t(s_.frozenRows)], k);
    if (int(got.size()) != k) return beep();
    if (readScreenFrom(got.front().offset, s_.line - (k - 1)))
      drawAll();
    else
      beep();
  }

  void textStart() {
    if (empty()) return beep();
    if (s_.crow == s_.frozenRows + 1 && s_.ccol == s_.frozenCols + 1 && s_.line == s_.firstLine) return beep();
    // When the first line is already in place nothing is read, and just the column and the cursor
    // go back.
    bool shownFirst = size_t(s_.frozenRows) < s_.lines.size() && s_.line == s_.firstLine &&
                      s_.lines[size_t(s_.frozenRows)].offset == s_.frozenOffset;
    if (!shownFirst && !readScreenFrom(s_.frozenOffset, s_.firstLine)) return beep();
    s_.col = s_.firstCol;
    s_.crow = s_.frozenRows + 1;
    s_.ccol = s_.frozenCols + 1;
    drawAll();
  }

  void textEnd() {
    if (empty()) return beep();
    if (endShown()) {
      if (s_.crow == int(s_.lines.size())) return beep();
      s_.crow = int(s_.lines.size());
      return;
    }
    std::string image = waitOn();
    // Puts the present line into the index before numberAt is asked for the number of a line
    // further on.
    noteShown();
    // One line fewer than the rows available, so the screen is left with a free row and endShown()
    // becomes true: 20 rows take 19 lines.
    int n = std::max(1, s_.rows - s_.frozenRows - 1);
    auto got = s_.reader.tail(n);
    int64_t number = got.empty() ? -1 : s_.reader.numberAt(got.front().offset);
    // The saved bottom line is put back before any error message is written there.
    waitOff(image);
    if (got.empty() || s_.reader.failed) {
      readFailed();
      return beep();
    }
    // A tail that begins above the first scrolled line would repeat frozen lines, so the part
    // after them is shown from its start.
    if (number < s_.firstLine) {
      // The whole rest of the file fits below the frozen rows.
      if (!readScreenFrom(s_.frozenOffset, s_.firstLine)) return beep();
    } else {
      s_.lines.resize(size_t(s_.frozenRows));
      s_.lines.insert(s_.lines.end(), got.begin(), got.end());
      s_.line = number;
    }
    s_.crow = int(s_.lines.size());
    drawAll();
  }

  void home() {
    if (empty()) return beep();
    bool moved = s_.col != s_.firstCol;
    s_.col = s_.firstCol;
    s_.ccol = s_.frozenCols + 1;
    if (moved) drawAll();
  }

  void end() {
    if (empty()) return beep();
    const std::string& t = s_.lines[size_t(s_.crow - 1)].text;
    // The cell after the last character, but no further than the last column allowed.
    int64_t target = std::min<int64_t>(int64_t(t.size()) + 1, s_.maxLen);
    // The line ends within the frozen columns, which the cursor may not enter, so it goes to the
    // first scrolled cell.
    if (target < s_.firstCol) {
      if (s_.ccol == s_.frozenCols + 1 && s_.col == s_.firstCol) return beep();
      bool moved = s_.col != s_.firstCol;
      s_.col = s_.firstCol;
      s_.ccol = s_.frozenCols + 1;
      if (moved) drawAll();
      return;
    }
    if (target >= s_.col && target <= s_.col + scrolledWidth() - 1) {
      s_.ccol = s_.frozenCols + int(target - s_.col) + 1;
      return;
    }
    // Scrolls so that the target falls one cell before the right edge. With width 80, nothing
    // frozen and target 120, the cursor cell is 79 and the view starts at 120 - 78 = 42.
    int cursor = std::max(s_.frozenCols + 1, s_.width - 1);
    int64_t col = target - (cursor - s_.frozenCols - 1);
    if (col < s_.firstCol) col = s_.firstCol;
    s_.col = col;
    s_.ccol = s_.frozenCols + int(target - col) + 1;
    drawAll();
  }

  void right() {
    if (empty()) return beep();
    if (textColAt(s_.ccol) >= s_.maxLen) return beep();
    // When the last allowed column is in view the text stops and the cursor moves on alone.
    if (s_.col + scrolledWidth() - 1 >= s_.maxLen) {
      if (s_.ccol < s_.width)
        ++s_.ccol;
      else
        beep();
      return;
    }
    ++s_.col;
    drawAll();
  }

  void ctrlLeft() {
    if (empty()) return beep();
    if (s_.ccol > s_.frozenCols + 1) {
      --s_.ccol;
      return;
    }
    if (s_.col <= s_.firstCol) return beep();
    --s_.col;
    drawAll();
  }

  void ctrlRight() {
    if (empty()) return beep();
    if (textColAt(s_.ccol) >= s_.maxLen) return beep();
    // Just at the right edge does the text move; before it the cursor does.
    if (s_.ccol >= s_.width) {
      ++s_.col;
      drawAll();
    } else {
      ++s_.ccol;
    }
  }

  void freeze() {
    if (empty()) return beep();
    // The rows above and the columns left of the cursor are what gets frozen, and in the first
    // cell there are none.
    if (s_.crow == 1 && s_.ccol == 1) return beep();
    if (s_.frozenRows == 0 && s_.frozenCols == 0) {
      // Keeps at least four rows and four columns scrolling.
      if (s_.crow >= s_.rows - 2 || s_.ccol >= s_.width - 2) return beep();
      s_.frozenRows = s_.crow - 1;
      s_.firstLine = s_.line + s_.crow - 1;
      s_.frozenOffset = s_.lines[size_t(s_.crow - 1)].offset;
      s_.line = s_.firstLine;
      s_.frozenCols = s_.ccol - 1;
      s_.firstCol = s_.col + s_.ccol - 1;
      s_.col = s_.firstCol;
    } else {
      if (s_.line != s_.firstLine && s_.frozenRows > 0) {
        auto got = before(s_.lines[size_t(s_.frozenRows)], s_.frozenRows + 1);
        if (int(got.size()) != s_.frozenRows + 1) return beep();
        std::copy(got.begin(), got.end() - 1, s_.lines.begin());
      }
      // The view now begins at the former frozen part, so the cursor keeps its cell and its place
      // in the text.
      s_.line -= s_.frozenRows;
      s_.col -= s_.frozenCols;
      clearFreeze();
    }
    drawAll();
  }

  void cellTo(int r, int k) {
    if (r < 1 || k < 1 || r > s_.rows || k > s_.width) return beep();
    // Cells in the frozen part, beyond the last line or beyond the last column are refused with a
    // beep, and the cursor stays.
    if (textColAt(k) > s_.maxLen || r > int(s_.lines.size()) || r <= s_.frozenRows || k <= s_.frozenCols) return beep();
    s_.crow = r;
    s_.ccol = k;
  }

  // ---- search
  bool search() {
    auto text = searchDialog();
    if (!text) return false;
    // The dialog returns a text padded to its full width; the blanks at its end would otherwise
    // have to match as well.
    std::string find = xb::upper(std::string(xb::rtrim(*text)));
    if (find.empty() || empty()) return false;
    std::string image = waitOn();
    std::string up;
    // Column of the first match at or after from, counted from 1, or -1. For "GEN" in "Total
    // general" from 3, the match is at index 4 of "TAL GENERAL", which gives 3 + 4 = 7.
    auto findIn = [&](std::string_view t, int64_t from) -> int64_t {
      if (from < 1) from = 1;
      if (from - 1 >= int64_t(t.size())) return -1;
      up.assign(t.substr(size_t(from - 1)));
      for (char& ch : up) ch = xb::upperChar(ch);
      size_t p = up.find(find);
      return p == std::string::npos ? -1 : from + int64_t(p);
    };
    int64_t matchLine = -1, matchCol = 0;
    // The rows on screen come first, starting at the cursor. A match leaves the cursor after it,
    // so the same search repeated finds the next one. Later rows start at firstCol, which leaves
    // out the frozen columns.
    for (int r = s_.crow; r <= int(s_.lines.size()) && matchLine < 0; ++r) {
      int64_t c = findIn(s_.lines[size_t(r - 1)].text, r == s_.crow ? textColAt(s_.ccol) : s_.firstCol);
      if (c > 0) {
        matchLine = lineAtRow(r);
        matchCol = c;
        s_.crow = r;
      }
    }
    if (matchLine < 0 && !endShown()) {
      // The scan starts at the last row shown, because its offset is known. That row was searched
      // above, so it is skipped and counting starts from its number.
      int64_t number = lineAtRow(int(s_.lines.size()));
      ViewLine match;
      bool skip = true;
      s_.reader.scan(s_.lines.back().offset, [&](int64_t off, std::string_view t, bool start) {
        if (skip) {
          skip = false;
          return true;
        }
        ++number;
        // Noting line starts on the way lets the index learn from a long scan; wrapped pieces are
        // not line starts and are left out.
        if (start) s_.reader.index.note(number, off);
        int64_t c = findIn(t, s_.firstCol);
        if (c > 0) {
          matchLine = number;
          matchCol = c;
          // The text is a view passed to this call, so it is copied to be used after the scan.
          match = {off, std::string(t)};
        }
        return matchLine < 0;
      });
      if (s_.reader.failed) {
        waitOff(image);
        readFailed();
        return false;
      }
      if (matchLine > 0) {
        auto got = before(match, s_.crow - s_.frozenRows);
        if (got.empty() || !readScreenFrom(got.front().offset, matchLine - int64_t(got.size()) + 1)) {
          waitOff(image);
          return false;
        }
        s_.crow = s_.frozenRows + int(got.size());
      }
    }
    waitOff(image);
    if (matchLine < 0) {
      frame::bottomMessage(rt_, frame::kWarning, "Text negasit", 0.0);
      return false;
    }
    const int64_t last = matchCol + int64_t(find.size()) - 1;
    // The highlight is shown until run gets the next key and clears it.
    s_.hlFirstLine = s_.hlLastLine = matchLine;
    s_.hlFirstCol = matchCol;
    s_.hlLastCol = last;
    // A match that starts left of the view is shown with one column before it, as far as the
    // frozen columns allow.
    if (matchCol < s_.col) s_.col = std::max(s_.firstCol, matchCol - 1);
    const int64_t after = std::min(last + 1, kMaxMatchCol);
    // Brings the cell after the match one column short of the right edge: with width 80, nothing
    // frozen and after 100, the view starts at 100 - 79 + 1 = 22 and the cursor is in cell 79.
    if (after > s_.col + scrolledWidth() - 1)
      s_.col = std::max(s_.firstCol, after - (s_.width - 1 - s_.frozenCols) + 1);
    // The limited column may lie outside the view, so the cursor is held within the scrolled
    // cells.
    s_.ccol = std::clamp(s_.frozenCols + int(after - s_.col) + 1, s_.frozenCols + 1, s_.width);
    drawAll();
    return true;
  }

  std::optional<std::string> searchDialog() {
    // Centres a box of 30 by 7 over the window. A window smaller than the box can give a negative
    // corner, and one near the screen edge a box that sticks out; the tests below bring it back.
    int left = w_.left() + (s_.width - 30) / 2;
    int top = w_.top() + (s_.rows - 7) / 2;
    if (left < 0) left = 1;
    if (top < 0) top = 1;
    if (left + 29 > c_.maxcol()) left = c_.maxcol() - 30;
    if (top + 6 > c_.maxrow()) top = c_.maxrow() - 7;
    Value items = Value::newArray();
    // The field editor writes the accepted text into element 1 of this array, from where it is
    // read after the popup closes.
    items.arrayPtr()->items = {str(module(rt_).search)};
    Window f = frame::newWindow(rt_, str("O"), num(top), num(left), num(top + 6), num(left + 29), str("Cautare text"),
                                str("*"), items, Value::newArray(), frame::block(rt_, "{|w| ZW_TEXTSEARCH(w)}"));
    Value info = rt_.getVarOr("Z_MESESC");
    f.set(winItem::StatusLine, info.isString() ? info : str("Shift F1-ajutor, Esc-abandon"));
    f.set(winItem::Cursor, num(rt_.settings.insert ? 2 : 1));
    Value r = frame::popupWindow(rt_, f);
    // Anything but a true result means the dialog was left, and the remembered text stays as it
    // was.
    if (!(r.isLogical() && r.asBool())) return std::nullopt;
    module(rt_).search = frame::element(items, 1).asString();
    return module(rt_).search;
  }

  Runtime& rt_;
  Window w_;
  TextState& s_;
  con::Console& c_;
};

TextState* stateOf(const Window& w) {
  // Null for a window that has no text state, such as one of another kind; callers have to test
  // it.
  const Value& v = w.get(winItem::KindExtra);
  return v.isObject() ? dynamic_cast<TextState*>(v.objectPtr()) : nullptr;
}

// The search field: upper case, the first typed character empties it.
Value runSearchField(Runtime& rt, const Window& f) {
  con::Console& c = frame::console(rt);
  Value items = f.items();
  std::string buf = frame::element(items, 1).isString() ? frame::element(items, 1).asString() : std::string();
  // Brings a shorter or longer initial text to the fixed length that the editing below depends on.
  buf.resize(kSearchWidth, ' ');
  const int row = f.originRow() + 1, col = f.originCol() + 7;
  c.say(row, f.originCol() + 1, "Text:", attrOf(rt, paletteItem::Normal));
  size_t pos = 0;
  // True until a key has been handled. A typed character then replaces the text offered, while a
  // cursor or editing key keeps it for correction.
  bool first = true;
  auto draw = [&] {
    c.dispbegin();
    c.say(row, col, buf, attrOf(rt, paletteItem::Selected));
    c.setpos(row, col + int(pos));
    c.dispend();
  };
  draw();
  for (;;) {
    int k = frame::zInkey(rt, 0);
    if (k == key::Esc) return logical(false);
    if (k == key::Enter) {
      // The result is written on Enter alone, so leaving the field does not change the items.
      frame::setElement(items, 1, str(buf));
      return logical(true);
    }
    if ((k == key::LeftDown || k == key::LeftDouble) && frame::onCloseMark(rt, f)) return logical(false);
    bool typed = k >= 32 && k <= 255 && k != 127;
    if (typed) {
      if (first) buf.assign(kSearchWidth, ' '), pos = 0;
      char ch = xb::upperChar(char(k));
      if (rt.settings.insert) {
        // Inserting pushes the text right, and the character that falls off the end is lost.
        buf.insert(pos, 1, ch);
        buf.resize(kSearchWidth);
      } else {
        buf[pos] = ch;
      }
      // The cursor stops on the last cell rather than after it, so buf[pos] is valid for the next
      // key.
      if (pos + 1 < buf.size()) ++pos;
    } else if (k == key::Left) {
      if (pos > 0) --pos;
    } else if (k == key::Right) {
      if (pos + 1 < buf.size()) ++pos;
    } else if (k == key::Home) {
      pos = 0;
    } else if (k == key::End) {
      // Goes to the cell after the last non-blank character, or to the last cell when the text
      // fills the field.
      pos = std::min(buf.size() - 1, size_t(xb::rtrim(buf).size()));
    } else if (k == key::Backspace) {
      if (pos > 0) {
        // A blank is added at the end for each character removed, which keeps the length fixed.
        buf.erase(--pos, 1);
        buf.push_back(' ');
      }
    } else if (k == key::Del) {
      buf.erase(pos, 1);
      buf.push_back(' ');
    } else if (k == key::Ins) {
      // This is the runtime's own insert setting, so the choice lasts after the field is closed.
      rt.settings.insert = !rt.settings.insert;
      frame::zSetCursor(rt, rt.settings.insert ? 2 : 1);
    } else if (!key::is_mouse(k) && k != 0) {
      frame::beepKey(rt);
      continue;
    } else {
      // Mouse events and empty reads change nothing and leave the first-character rule in force.
      continue;
    }
    first = false;
    draw();
  }
}

std::string glyphs(std::string s) {
  // Each arrow takes three bytes in the source text and one cell on the screen; replacing it by
  // its one-byte code keeps the columns of the help text aligned.
  auto put = [&](const char* utf8, char byte) {
    for (size_t p = s.find(utf8); p != std::string::npos; p = s.find(utf8, p + 1))
      s.replace(p, std::strlen(utf8), 1, byte);
  };
  put("\xE2\x86\x90", '\x1B');  // left arrow
  put("\xE2\x86\x92", '\x1A');  // right arrow
  put("\xE2\x86\x91", '\x18');  // up arrow
  put("\xE2\x86\x93", '\x19');  // down arrow
  return s;
}

std::vector<std::string> navigationLines(bool wrap) {
  std::vector<std::string> l = {
      "←          - glisare text cu un caracter la stinga",
      "→          - glisare text cu un caracter la dreapta",
      "↑          - glisare text cu un rind in sus",
      "↓          - glisare text cu un rind in jos",
      "Ctrl ←     - muta cursorul cu un caracter la stinga",
      "Ctrl →     - muta cursorul cu un caracter la dreapta",
      "Home       - muta cursorul la inceputul rindului",
      "End        - muta cursorul la sfirsitul rindului",
      "Ctrl ↑     - muta cursorul cu un rind in sus",
      "Ctrl ↓     - muta cursorul cu un rind in jos",
      "PgUp       - o pagina in sus",
      "PgDwn      - o pagina in jos",
      "Ctrl PgUp  - inceputul textului",
      "Ctrl PgDwn - sfirsitul textului",
  };
  // Listed just without wrapping, because run answers this key with a beep when lines are wrapped.
  if (!wrap) l.push_back("Ctrl Home  - blocare/deblocare linie si coloana curenta");
  l.push_back("Ctrl L     - revenire la starea initiala");
  l.push_back("Ctrl Q     - cautare text");
  for (auto& s : l) s = glyphs(s);
  return l;
}

}  // namespace

// Help pages shown in turn from the one shown last; Esc stops.
void showHelpPages(Runtime& rt, std::vector<Window> pages, int& remembered, bool viaIndex) {
  // Windows that were not built are removed first, so the count and the page numbers cover just
  // those that can be shown.
  std::erase_if(pages, [](const Window& p) { return !p.valid(); });
  if (pages.empty()) return;
  if (viaIndex) {
    Value list = Value::newArray();
    for (auto& p : pages) list.arrayPtr()->items.push_back(p.value());
    frame::helpIndex(rt, list, remembered);
    return;
  }
  int n = int(pages.size());
  // The remembered number may come from a longer set of pages.
  int i = std::clamp(remembered, 1, n);
  // Each page is shown at most once, going round from the last to the first: with 3 pages and 2
  // remembered, the order is 2, 3, 1.
  for (int shown = 0; shown < n; ++shown, i = i % n + 1) {
    // Set before the popup, so leaving with Esc keeps the page that was on the screen.
    remembered = i;
    frame::popupWindow(rt, pages[size_t(i - 1)]);
    if (pages[size_t(i - 1)].lastKey() == key::Esc) break;
  }
}

namespace {

void viewerHelp(Runtime& rt, const Window& w) {
  TextState* s = stateOf(w);
  Window nav =
      frame::newMessageWindow(rt, "mO", str("Taste de navigare"), str("HELP"), navigationLines(s && s->reader.wrap));
  // The key that opens this help gets an empty action here, so that it does not open the help
  // again on top of itself.
  frame::setKey(nav.funcKeys(), frame::newKey(key::ShiftF1, "", frame::block(rt, "{|| NIL}")));
  showHelpPages(rt, {frame::helpExitKeys(rt, w), nav, frame::helpFuncKeys(rt, w)}, module(rt).helpPage);
}

void operationsMenu(Runtime& rt, const Window& w) {
  Value cmds = Value::newArray();
  auto add = [&](const std::string& text, const Value& action) {
    Value c = Value::newArray();
    c.arrayPtr()->items = {str(text), action, Value(), Value()};
    cmds.arrayPtr()->items.push_back(c);
  };
  // The entry puts the key into the keyboard buffer; run reads it after the menu closes and acts
  // as if it had been typed.
  add("Cautare text", frame::block(rt, "{|| ZW_TEXTKEY(" + std::to_string(key::CtrlQ) + ")}"));
  add("Blocare/deblocare linie si coloana curenta",
      frame::block(rt, "{|| ZW_TEXTKEY(" + std::to_string(key::CtrlHome) + ")}"));
  // An action that the window has on Alt V is offered as a menu entry too.
  Value altV = frame::findKey(w.funcKeys(), key::AltV);
  if (!altV.isNil()) {
    // The blanks are dropped just for the test, since the help text pads the key name. "Alt V   -
    // Listare" becomes "AltV-Listare", and the entry is called "Listare".
    std::string help = frame::keyHelp(altV), squeezed;
    for (char ch : help)
      if (ch != ' ') squeezed += ch;
    std::string name = help;
    if (squeezed.rfind("AltV-", 0) == 0) name = std::string(xb::ltrim(help.substr(help.find('-') + 1)));
    add(name, frame::element(altV, frame::keyItem::Action));
  }
  Window p = frame::newPulldown(rt, "pO", str("Operatii"), str("POPUP"), cmds, 1);
  frame::setKey(p.exitKeys(),
                frame::newKey(key::Enter, "Enter      - Executare operatie", frame::block(rt, "{|| .T.}")));
  Value r = frame::popupWindow(rt, p);
  if (!(r.isLogical() && r.asBool())) return;
  // Element 2 of an entry is its action; the clamp keeps the index within the list.
  const Value& a =
      frame::element(frame::element(cmds, size_t(std::clamp(p.current(), 1, int(cmds.arrayPtr()->items.size())))), 2);
  if (a.isBlock()) rt.evalBlock(a);
}

void buildZones(Runtime& rt, const Window& w, const View& v, const TextState& s) {
  // Emptied before the mouse test, so a window used without a mouse has no zones.
  w.set(winItem::MouseZones, Value::newArray());
  if (!frame::mouseUsed(rt)) return;
  con::Console& c = frame::console(rt);
  Value buttons = Value::newArray();
  // The code given here is what run compares the clicked zone with, so a new button needs a branch
  // there as well.
  auto add = [&](const char* code, const char* text, bool active = true) {
    Value b = Value::newArray();
    b.arrayPtr()->items = {str(code), str(text), logical(active)};
    buttons.arrayPtr()->items.push_back(b);
  };
  add("?", "Help");
  add("m", "Op");
  add("f", "Fx");
  add("-", "Vert:", false);
  add("A", "|<");
  add("U", "<<");
  add("u", "<-");
  add("d", "->");
  add("D", ">>");
  add("Z", ">|");
  add("-", "Oriz:", false);
  add("H", "|<");
  // The buttons for single columns are left out on screens too narrow for the whole row.
  if (c.maxcol() >= 93) {
    add("L", "<-");
    add("R", "->");
  }
  add("E", ">|");
  if (c.maxcol() >= 83) {
    add("-", " ", false);
    add("x", "Esc");
  }
  frame::buildStatusZones(rt, w.zones(), buttons);
  if (frame::showsCloseMark(rt, w))
    w.zones().arrayPtr()->items.push_back(frame::newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  // The text area as a zone. run has no branch for its code; a click there is handled by its cell.
  w.zones().arrayPtr()->items.push_back(
      frame::newZone("T", v.areaTop(), v.areaLeft(), v.areaTop() + s.rows - 1, v.areaLeft() + s.width - 1, ""));
}

int intOr(const Value& v, int def) { return v.isNumber() ? int(v.asInt()) : def; }

// Selection defaults; the longest line needs the text width.
void normaliseSelection(const Window& w, int width) {
  Value sel = w.selection();
  if (!sel.isArray()) {
    sel = Value::newArray();
    w.set(winItem::Selection, sel);
  }
  // Missing elements are added as NIL and get their defaults below. A longer array keeps what it
  // has.
  if (sel.arrayPtr()->items.size() < tsel::Count) sel.arrayPtr()->items.resize(tsel::Count);
  int tab = intOr(frame::element(sel, tsel::Tab), 4);
  frame::setElement(sel, tsel::Tab, num(tab < 0 ? 4 : tab));
  bool wrap = frame::element(sel, tsel::Wrap).isLogical() ? frame::element(sel, tsel::Wrap).asBool() : true;
  frame::setElement(sel, tsel::Wrap, logical(wrap));
  int page = intOr(frame::element(sel, tsel::PageLen), 66);
  frame::setElement(sel, tsel::PageLen, num(page <= 0 ? 66 : page));
  int maxLen = intOr(frame::element(sel, tsel::MaxLen), 0);
  // An unusable length falls back to the window width when lines are wrapped, so that each piece
  // fits, and otherwise to the longest line the reader takes.
  if (maxLen < 1 || maxLen > LineReader::kMaxLine) maxLen = wrap ? width : LineReader::kMaxLine;
  frame::setElement(sel, tsel::MaxLen, num(std::max(1, maxLen)));
  for (size_t i : {tsel::StartRow, tsel::StartCol, tsel::StartLine, tsel::StartTextCol})
    if (!frame::element(sel, i).isNumber()) frame::setElement(sel, i, num(1));
  if (intOr(frame::element(sel, tsel::StartTextCol), 1) > 2048) frame::setElement(sel, tsel::StartTextCol, num(1));
}

void beforeCreate(Runtime& rt, const Window& w) {
  auto st = std::make_shared<TextState>();
  TextState& s = *st;
  // From here the window owns the state, and stateOf can find it.
  w.set(winItem::KindExtra, Value::object(st));
  // Framed and titled with top 1 and bottom 23, this gives 23 - 1 - 1 - 2 = 19 rows, from screen
  // row 4 to 22, as areaTop() counts. Without a frame the two border rows are added back.
  s.rows = std::max(1, w.bottom() - w.top() - 1 + (w.framed() ? 0 : 2) - (titled(w) ? 2 : 0));
  s.width = std::max(1, w.right() - w.left() - 1 + (w.framed() ? 0 : 2));
  normaliseSelection(w, s.width);
  Value sel = w.selection();
  s.tab = intOr(frame::element(sel, tsel::Tab), 4);
  s.reader.wrap = frame::element(sel, tsel::Wrap).asBool();
  s.maxLen = s.reader.maxLen = intOr(frame::element(sel, tsel::MaxLen), LineReader::kMaxLine);
  s.pageLen = intOr(frame::element(sel, tsel::PageLen), 66);
  // A new window starts with an empty search text instead of the one used in another window.
  module(rt).search.assign(kSearchWidth, ' ');
  const Value& first = w.items().isArray() ? frame::element(w.items(), 1) : w.items();
  if (first.isString() && startsWithNoCase(first.asString(), "file:")) {
    s.path = xb::trimmed(first.asString().substr(5));
  } else {
    // The path stays empty, so create opens nothing and the window comes up without text.
    frame::bottomMessage(rt, frame::kError, kNoFile, std::nullopt);
  }
  s.stamp = fileStamp(s.path);
  s.hasStamp = !s.stamp.empty();
  // Makes the script-visible array before the window is created; the rows are added by create.
  View(rt, w, s).store();
}

void create(Runtime& rt, const Window& w) {
  TextState* sp = stateOf(w);
  if (!sp) return;
  TextState& s = *sp;
  View v(rt, w, s);
  if (!s.path.empty()) v.openFile();
  std::string image = v.waitOn();
  buildZones(rt, w, v, s);
  Value sel = w.selection();
  int startRow = intOr(frame::element(sel, tsel::StartRow), 1),
      startCol = intOr(frame::element(sel, tsel::StartCol), 1);
  int64_t startLine = std::max(1, intOr(frame::element(sel, tsel::StartLine), 1));
  int64_t startText = intOr(frame::element(sel, tsel::StartTextCol), 1);
  if (startRow < 1 || startRow > s.rows) startRow = 1;
  if (startCol < 1 || startCol > s.width) startCol = 1;
  // The first screen is read before looking for the start line, so there is something to show when
  // that line does not exist.
  s.lines = s.reader.fd >= 0 ? v.forward(0, s.rows) : std::vector<ViewLine>{};
  s.crow = s.ccol = 1;
  if (s.lines.empty()) {
    s.line = s.col = 0;
  } else {
    s.line = 1;
    s.col = 1;
    s.crow = startRow;
    s.ccol = startCol;
    bool found = startLine == 1;
    if (!found) {
      int64_t off = s.reader.offsetOfLine(startLine);
      auto at = off >= 0 ? v.forward(off, 1) : std::vector<ViewLine>{};
      if (!at.empty()) {
        found = true;
        if (startRow == 1) {
          v.readScreenFrom(off, startLine);
        } else {
          auto got = v.before(at.front(), startRow);
          if (!got.empty() && v.readScreenFrom(got.front().offset, startLine - int64_t(got.size()) + 1))
            s.crow = int(got.size());
        }
      }
    }
    if (!found) s.crow = s.ccol = 1;
    s.crow = std::min(s.crow, int(s.lines.size()));
    // Places the wanted text column under the cursor: column 50 with the cursor in cell 10 gives
    // 50 - 10 + 1 = 41. A column already reachable from the left edge needs no scrolling.
    s.col = startText > s.ccol ? startText - s.ccol + 1 : 1;
  }
  v.waitOff(image);
  // F10 is mentioned just when the window has an action for it.
  bool f10 = !frame::findKey(w.funcKeys(), key::F10).isNil();
  w.set(winItem::StatusLine, str(f10 ? "Shift F1-ajutor, F10-meniu, Enter-terminare, ESC-abandon"
                                     : "Shift F1-ajutor, Enter-terminare, ESC-abandon"));
  v.drawAll();
  v.refresh();
  v.store();
}

void destroy(const Window& w) {
  TextState* s = stateOf(w);
  if (!s) return;
  if (s->reader.fd >= 0) ::close(s->reader.fd);
  s->reader.fd = -1;
  // The script copy must not keep the number of a closed file; readLn reports -1 as a failure.
  frame::setElement(w.get(winItem::KindState), tv::Handle, num(-1));
}

Value run(Runtime& rt, const Window& w) {
  TextState* sp = stateOf(w);
  if (!sp) return logical(false);
  TextState& s = *sp;
  View v(rt, w, s);
  con::Console& c = frame::console(rt);
  // Private variables declared below belong to this frame and end with the function, whichever
  // return is taken.
  Runtime::PrivateFrame privates(rt);
  if (!w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wtext"));
  v.refresh();
  bool drag = false;
  for (;;) {
    // During a drag the wait is short, so that a pointer held still outside the text gives k = 0
    // again and again and the text keeps scrolling.
    int k = frame::zInkey(rt, drag ? std::optional<double>(0.05) : std::optional<double>(0.0));
    if (drag && !frame::leftDown(rt) && k != key::LeftDown) drag = false;
    // A match stays highlighted until the next key, whatever that key does.
    if (s.hlFirstLine > 0) {
      s.hlFirstLine = s.hlLastLine = s.hlFirstCol = s.hlLastCol = 0;
      v.drawAll();
    }
    const bool click = k == key::LeftDown || k == key::LeftDouble;
    const std::string zone = click || k == key::MouseMove ? frame::zoneCodeAt(rt, w) : std::string();
    if (click && (frame::onCloseMark(rt, w) || zone == "x")) {
      v.store();
      return logical(false);
    }
    // Exit keys come before the viewer's own, so Enter ends the window when it is listed there and
    // otherwise moves down.
    Value exit = k == 0 ? Value() : frame::findKey(w.exitKeys(), k);
    if (!exit.isNil()) {
      bool overOther = false;
      if (key::is_mouse(k) && frame::inMultiWindow(rt, w)) {
        overOther = frame::windowUnderPointer(rt, Value(), w) > 0;
      }
      // A mouse key ends the window just when the pointer is over another one of the group;
      // elsewhere it is handled as a click in this window.
      if (!key::is_mouse(k) || overOther) {
        v.store();
        const Value& a = frame::element(exit, frame::keyItem::Action);
        // The result of the exit key's block becomes the result of the window; a key without a
        // block gives NIL.
        return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
      }
    }
    // Someone may have changed or removed the file meanwhile.
    if (!s.path.empty() && k != 0) {
      std::string now = fileStamp(s.path);
      if (now.empty()) {
        // The screen is cleared once, when the file is first found missing. The message is
        // repeated for each further key, which is not acted on.
        if (s.hasStamp || !s.lines.empty()) {
          s.hasStamp = false;
          s.stamp.clear();
          s.lines.clear();
          s.line = s.col = 0;
          s.crow = s.ccol = 1;
          v.drawAll();
        }
        frame::bottomMessage(rt, frame::kError, "Eroare fisier: " + s.path, 0.0);
        v.beep();
        v.refresh();
        v.store();
        continue;
      }
      if (!s.hasStamp || now != s.stamp) {
        // The new stamp is kept at once, so one change is announced a single time.
        s.stamp = now;
        s.hasStamp = true;
        frame::bottomMessage(rt, frame::kError, "Modificari de alt utilizator !", 0.0);
        v.openFile();
        k = key::CtrlL;
      }
    }
    const int top = v.areaTop(), left = v.areaLeft();
    const int mr = c.mouse_row(), mc = c.mouse_col();
    // Pointer position as a cell of the text area, counted from 1 like crow and ccol.
    const int cellR = mr - top + 1, cellK = mc - left + 1;
    // The frozen part counts as outside, so dragging onto it scrolls back towards the start.
    const bool aboveOrFrozen = mr < top + s.frozenRows, leftOrFrozen = mc < left + s.frozenCols;
    const bool below = mr > top + s.rows - 1, rightOf = mc > left + s.width - 1;
    const bool inText = !aboveOrFrozen && !leftOrFrozen && !below && !rightOf;
    if (click) {
      if (zone == "f") {
        frame::zFx(rt, w);
      } else if (zone == "?") {
        viewerHelp(rt, w);
      } else if (zone == "m") {
        operationsMenu(rt, w);
      } else if (zone == "u") {
        v.up();
      } else if (zone == "U") {
        v.pageUp();
      } else if (zone == "A") {
        v.textStart();
      } else if (zone == "d") {
        v.down();
      } else if (zone == "D") {
        v.pageDown();
      } else if (zone == "Z") {
        v.textEnd();
      } else if (zone == "H") {
        v.home();
      } else if (zone == "L") {
        v.left();
      } else if (zone == "R") {
        v.right();
      } else if (zone == "E") {
        v.end();
      } else if (cellR >= 1 && cellR <= s.rows && cellK >= 1 && cellK <= s.width) {
        v.cellTo(cellR, cellK);
        // Further movement with the button held now moves the cursor or scrolls, until the button
        // is found released.
        drag = true;
      } else {
        v.beep();
      }
    } else if (k == 0) {
      // The timeout of a drag: one step in the direction where the pointer left the text.
      if (drag) {
        if (aboveOrFrozen)
          v.up();
        else if (leftOrFrozen)
          v.left();
        else if (below)
          v.down();
        else if (rightOf)
          v.right();
      }
    } else if (k == key::MouseMove) {
      if (drag) {
        // Movement below or to the right of the text does nothing here; those directions scroll on
        // the timeout above.
        if (aboveOrFrozen)
          v.up();
        else if (leftOrFrozen)
          v.left();
        else if (inText)
          v.cellTo(cellR, cellK);
      } else if (frame::mouseUsed(rt)) {
        frame::paintStatusZones(rt, w.zones());
      }
    } else {
      switch (k) {
        case key::RightDown:
          operationsMenu(rt, w);
          break;
        case key::Up:
        case key::WheelUp:
          v.up();
          break;
        case key::Left:
          v.left();
          break;
        case key::CtrlL:
          v.reload();
          break;
        case key::CtrlHome:
          if (s.reader.wrap)
            v.beep();
          else
            v.freeze();
          break;
        case key::Enter:
        case key::CtrlDown:
          v.enterDown();
          break;
        case key::CtrlUp:
          v.ctrlUp();
          break;
        case key::Down:
        case key::WheelDown:
          v.down();
          break;
        case key::PgDn:
          v.pageDown();
          break;
        case key::PgUp:
          v.pageUp();
          break;
        case key::CtrlPgUp:
          v.textStart();
          break;
        case key::CtrlPgDn:
          v.textEnd();
          break;
        case key::Home:
          v.home();
          break;
        case key::End:
          v.end();
          break;
        case key::Right:
          v.right();
          break;
        case key::CtrlLeft:
          v.ctrlLeft();
          break;
        case key::CtrlRight:
          v.ctrlRight();
          break;
        case key::CtrlQ:
          if (v.empty())
            v.beep();
          else
            v.search();
          break;
        default:
          // Mouse events with no meaning here pass silently, while an unknown key is answered with
          // a beep.
          if (!key::is_mouse(k)) v.beep();
      }
    }
    v.refresh();
    v.store();
  }
}

Value readLn(Runtime& rt, Args& a) {
  // The sign of the count gives the direction from the file's current position, and 0 returns an
  // empty array. The first argument is a window, or its state array when the third is false; the
  // fourth receives whether reading failed.
  const int64_t n = a.integer(1, 0);
  const bool windowMode = !a[2].isLogical() || a[2].asBool();
  LineReader local;
  LineReader* r = &local;
  TextState* ts = nullptr;
  Value state = a[0];
  if (windowMode) {
    ts = stateOf(Window(state));
    if (ts) r = &ts->reader;
  } else {
    // The reader is rebuilt from the array for this call, with usable values put in for missing or
    // too small ones.
    local.fd = intOr(frame::element(state, tv::Handle), -1);
    local.maxLen = std::max(1, intOr(frame::element(state, tv::MaxLen), LineReader::kMaxLine));
    local.block = std::max(1, intOr(frame::element(state, tv::Block), LineReader::kBlock));
    local.wrap = frame::element(state, tv::Wrap).isLogical() && frame::element(state, tv::Wrap).asBool();
    local.cacheStart =
        frame::element(state, tv::CacheStart).isNumber() ? frame::element(state, tv::CacheStart).asInt() : -1;
    local.cacheFor = frame::element(state, tv::CacheFor).isNumber() ? frame::element(state, tv::CacheFor).asInt() : -1;
  }
  Value out = Value::newArray();
  bool failed = r->fd < 0;
  if (!failed && n != 0) {
    off_t pos = ::lseek(r->fd, 0, SEEK_CUR);
    std::vector<ViewLine> got;
    if (n > 0) {
      // One line more than asked is read to learn where the next call must begin: for 3 lines the
      // fourth gives the new position and is then removed. With fewer lines the position goes to
      // the end of the file.
      got = r->forward(int64_t(pos), int(n) + 1);
      failed = r->failed;
      int64_t next = r->fileSize();
      if (int64_t(got.size()) > n) {
        next = got.back().offset;
        got.pop_back();
      }
      if (!failed) ::lseek(r->fd, off_t(next), SEEK_SET);
    } else {
      got = r->backward(int64_t(pos), int(-n));
      failed = r->failed;
      // The position goes just before the first line returned, so another backward call continues
      // with the lines above it.
      if (!failed && !got.empty()) ::lseek(r->fd, off_t(std::max<int64_t>(0, got.front().offset - 1)), SEEK_SET);
    }
    if (!failed)
      for (auto& l : got) {
        Value p = Value::newArray();
        p.arrayPtr()->items = {num(double(l.offset)), str(l.text)};
        out.arrayPtr()->items.push_back(p);
      }
  }
  if (failed) {
    // A failure gives an empty array rather than part of the lines. Without a window there is no
    // message, and the script has to look at the fourth argument.
    out = Value::newArray();
    if (windowMode)
      frame::bottomMessage(rt, frame::kError, "Eroare fisier: " + (ts ? ts->path : std::string()), std::nullopt);
  }
  if (!windowMode) {
    // The reader was local, so its cache position goes back into the array for the next call.
    frame::setElement(state, tv::CacheStart, num(double(local.cacheStart)));
    frame::setElement(state, tv::CacheFor, num(double(local.cacheFor)));
  } else if (ts) {
    frame::setElement(Window(state).get(winItem::KindState), tv::CacheStart, num(double(r->cacheStart)));
    frame::setElement(Window(state).get(winItem::KindState), tv::CacheFor, num(double(r->cacheFor)));
  }
  a.set(3, logical(failed));
  return out;
}

void printError(Runtime& rt, const std::string& text) { frame::showError(rt, text); }

}  // namespace

// Builds the window without touching the file. Missing coordinates default to the screen from row
// 1 to the last but one, at full width. The blocks set here tie the window to the registered
// routines, which have to be registered before it is used.
Window newTextWindow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                     const Value& right, const Value& title, const Value& palette, const Value& items,
                     const Value& selection) {
  con::Console& c = frame::console(rt);
  // Adds "v" to the type letters given by the caller.
  std::string t = (type.isString() ? type.asString() : std::string()) + "v";
  Value tp = top.isNumber() ? top : num(1), lf = left.isNumber() ? left : num(0);
  Value bt = bottom.isNumber() ? bottom : num(c.maxrow() - 1), rg = right.isNumber() ? right : num(c.maxcol());
  Value ttl = title;
  if (title.isString()) {
    std::string s = title.asString();
    // The title is padded or cut to the room between the side borders: with left 0 and right 79 it
    // gets 78 characters.
    s.resize(size_t(std::max<int64_t>(0, rg.asInt() - lf.asInt() - 1)), ' ');
    ttl = str(s);
  }
  Window w =
      frame::newWindow(rt, str(t), tp, lf, bt, rg, ttl, palette, items,
                       selection.isArray() ? selection : Value::newArray(), frame::block(rt, "{|w| ZW_TEXTRUN(w)}"));
  w.set(winItem::Cursor, num(1));
  frame::setKey(w.funcKeys(), frame::newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste",
                                            frame::block(rt, "{|| ZW_TEXTHELP()}")));
  // Runs before creation because the rows, width and selection defaults that it sets are used by
  // the create block.
  w.set(winItem::BeforeCreate, frame::block(rt, "{|w| ZW_TEXTINIT(w)}"));
  w.set(winItem::CreateAction, frame::block(rt, "{|w| ZW_TEXTCREATE(w)}"));
  w.set(winItem::DestroyAction, frame::block(rt, "{|w| ZW_TEXTCLOSE(w)}"));
  return w;
}

namespace {

// The source of a text print, "file:" + path or "handle:" + number, read in
// pieces of at most maxLen; a refusal is said as the print says it.
struct TextSource {
  LineReader r;
  // When error is not empty the reader was not set up completely and must not be used.
  std::string name, error;
  // True just for a file opened here. A descriptor passed as "handle:" belongs to the caller and
  // is left open.
  bool opened = false;
  TextSource(Runtime& rt, const std::string& source, int maxLen) {
    if (startsWithNoCase(source, "file:")) {
      name = xb::trimmed(source.substr(5));
      if (frame::fdExist(name) != "F") {
        error = "Fisier inexistent: " + name + " !";
        return;
      }
      {
        frame::FileCaseSuspended keep(rt);
        r.fd = ::open(xb::resolvePath(name).c_str(), O_RDONLY | O_CLOEXEC);
      }
      if (r.fd < 0) {
        error = "Eroare deschidere fisier: " + name;
        return;
      }
      opened = true;
    } else if (startsWithNoCase(source, "handle:")) {
      name = xb::trimmed(source.substr(7));
      // A text that is not a number gives 0, so it is refused by the same test as a bad number.
      r.fd = std::atoi(name.c_str());
      if (r.fd <= 0) error = "Eroare numar handle !";
    } else {
      error = "Eroare parametru z_PrintText(): nu s-a transmis un nume de fisier !";
    }
    // A line longer than the width goes out in pieces rather than being cut.
    r.maxLen = maxLen >= 1 && maxLen <= 2048 ? maxLen : 254;
    r.wrap = true;
  }
  ~TextSource() {
    if (opened) ::close(r.fd);
  }
  // A copy would close the same descriptor a second time.
  TextSource(const TextSource&) = delete;
  TextSource& operator=(const TextSource&) = delete;
};

}  // namespace

// A refused source gives a message and prints nothing. Otherwise the pieces go one by one to the
// page printer, which can stop the reading by returning false.
void printText(Runtime& rt, const Value& print, const std::string& source, int tab, bool noPageNumbers, int maxLen) {
  (void)tab;  // every tab prints as one blank, as the viewer shows it
  TextSource src(rt, source, maxLen);
  if (!src.error.empty()) return printError(rt, src.error);
  LineReader& r = src.r;
  TextPages pages(rt, print, noPageNumbers, r.maxLen);
  // When the print does not start, nothing is read and finish is not called.
  if (pages.start()) {
    bool going = true;
    r.scan(
        0, [&](int64_t, std::string_view t, bool) { return going = pages.put(std::string(t)); },
        size_t(LineReader::kBlock) * 8);
    // A read error is written into the print itself, so that an incomplete text can be recognised;
    // after a stop by the printer it is left out.
    if (r.failed && going) pages.put("Eroare citire fisier: " + src.name);
    pages.finish();
  }
}

// Width of the widest piece without its trailing blanks, found by reading the source as printText
// does. A refused source gives 0 and no message.
int printedTextWidth(Runtime& rt, const std::string& source, int maxLen) {
  TextSource src(rt, source, maxLen);
  if (!src.error.empty()) return 0;
  size_t width = 0;
  // No line is wider than a piece: the scan stops at the first that wide.
  src.r.scan(
      0,
      [&](int64_t, std::string_view t, bool) {
        width = std::max(width, xb::rtrim(t).size());
        return int(width) < src.r.maxLen;
      },
      size_t(LineReader::kBlock) * 8);
  return int(width);
}

void registerTextViewer(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_NEWTEXTWINDOW", [](Runtime& rt, Args& a) {
    return newTextWindow(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]).value();
  });
  reg("Z_PRINTTEXT", [](Runtime& rt, Args& a) {
    // An omitted tab defaults to 4 and an omitted width to 254.
    printText(rt, a[0], a.str(1), int(a.integer(2, 4)), a.logical(3), int(a.integer(4, 254)));
    return Value();
  });
  reg("READLN", readLn);
  reg("ZW_TEXTINIT", [](Runtime& rt, Args& a) {
    beforeCreate(rt, Window(a[0]));
    return Value();
  });
  reg("ZW_TEXTCREATE", [](Runtime& rt, Args& a) {
    create(rt, Window(a[0]));
    return Value();
  });
  reg("ZW_TEXTCLOSE", [](Runtime&, Args& a) {
    destroy(Window(a[0]));
    return Value();
  });
  reg("ZW_TEXTRUN", [](Runtime& rt, Args& a) { return run(rt, Window(a[0])); });
  reg("ZW_TEXTHELP", [](Runtime& rt, Args&) {
    // The key that leads here passes no window, so the help is shown for the active one.
    Window w = frame::activeWindow(rt);
    if (w.valid()) viewerHelp(rt, w);
    return Value();
  });
  reg("ZW_TEXTSEARCH", [](Runtime& rt, Args& a) { return runSearchField(rt, Window(a[0])); });
  reg("ZW_TEXTKEY", [](Runtime& rt, Args& a) {
    // The key is queued, not handled here; the next read of the keyboard finds it.
    frame::console(rt).push_key(int(a.integer(0)));
    return Value();
  });
}

}  // namespace output
