/*
 * Reads and writes text files through an in-memory buffer in each file object, and offers both
 * directions to scripts in two shapes: objects made on request, and one current input and output
 * pair held in the runtime's state. Input travels from fill() through get() and peek() to the line
 * and character calls; output collects in out_ until flush() writes it. Results of opening,
 * reading, writing and closing go to setFileError() first and checkFileError() second. A name has
 * to be set with init() before open(), and open() has to precede reading or writing.
 */
#include "frame/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "dbf/dbf_format.h"
#include "frame/files.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"

namespace frame {

namespace {

using dbf::dbflayout::kEofMark;

// Offset of a trailing end-of-file mark, or -1.
off_t eofMarkAt(int fd) {
  // Only a non-empty regular file is probed: pread() needs a seekable file, and with size 0 the
  // offset size - 1 would be negative.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return -1;
  char c = 0;
  // pread() leaves the file position alone, so a caller can start reading at byte 0 afterwards.
  // For "ab" plus the mark the size is 3 and the result 2, which is also the number of text bytes
  // before the mark.
  return ::pread(fd, &c, 1, st.st_size - 1) == 1 && c == kEofMark ? st.st_size - 1 : -1;
}

}  // namespace

// ---------------------------------------------------------------- input

InpFile::~InpFile() {
  if (fd_ >= 0) ::close(fd_);
}

void InpFile::open(Runtime& rt) {
  // Reopening without close() is allowed; the earlier descriptor would leak if it were not closed
  // here.
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(sysFileName(name_).c_str(), O_RDONLY | O_CLOEXEC);
  // errno is saved at once, because the calls that follow may overwrite it.
  int err = fd_ < 0 ? errno : 0;
  struct stat st;
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    // A directory opens here but is no text to read.
    ::close(fd_);
    fd_ = -1;
    err = EISDIR;
  }
  setFileError(rt, err);
  checkFileError(rt, name_);
  // Characters left from a previous file would otherwise be returned ahead of the new text.
  buf_.clear();
  pos_ = 0;
  // The offset of the mark doubles as the byte count to read. With 0 the file holds nothing but
  // the mark, and with -1 reading goes on until read() returns 0.
  left_ = eofMarkAt(fd_);
}

void InpFile::requireOpen(Runtime& rt) const {
  // getLine(), getChar() and nextChar() call this first; get(), peek() and fill() rely on it and
  // do not test the descriptor.
  if (fd_ < 0) zEnd(rt, 1, "z_InpFile:GetChar() -fisierul input nu a fost deschis!");
}

bool InpFile::fill(Runtime& rt) {
  // Consumed characters are dropped before new ones are appended, so the buffer stays near one
  // block in size and pos_ starts again at 0.
  if (pos_ > 0) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  if (left_ == 0) return false;
  size_t want = kBlock;
  // With 700 bytes before the mark the first read asks for 512 and the second for 188, so the mark
  // never enters the buffer.
  if (left_ > 0 && (long long)want > left_) want = (size_t)left_;
  char block[kBlock];
  ssize_t r;
  // A signal can interrupt read() before it delivers data; that is no file error and the read is
  // repeated.
  do r = ::read(fd_, block, want);
  while (r < 0 && errno == EINTR);
  setFileError(rt, r < 0 ? errno : 0);
  checkFileError(rt, name_);
  if (r == 0) {
    // The end is remembered, so later calls return false without reading again.
    left_ = 0;
    return false;
  }
  buf_.append(block, (size_t)r);
  // Without a mark left_ stays at -1; subtracting there would turn "unknown" into a false count.
  if (left_ > 0) left_ -= r;
  return true;
}

int InpFile::get(Runtime& rt) {
  // Keep one character beyond the one taken, so a line end can be looked past.
  if (buf_.size() - pos_ <= 1) fill(rt);
  if (pos_ >= buf_.size()) return -1;
  // The cast keeps byte 0xFF at 255; as a signed char it would look like the -1 that means the
  // end.
  return (unsigned char)buf_[pos_++];
}

int InpFile::peek(Runtime& rt) {
  if (pos_ >= buf_.size()) fill(rt);
  if (pos_ >= buf_.size()) return -1;
  return (unsigned char)buf_[pos_];
}

bool InpFile::getLine(Runtime& rt, std::string& line, std::string& eol) {
  requireOpen(rt);
  line.clear();
  eol.clear();
  bool any = false;
  for (;;) {
    int c = get(rt);
    // A last line without a line end still returns true with an empty eol; the next call then
    // returns false.
    if (c < 0) return any;
    any = true;
    if (c == '\r' || c == '\n') {
      int n = peek(rt);
      eol.push_back((char)c);
      // Two different characters form one line end, two equal ones do not: "a\r\nb" gives "a" with
      // a two-character eol, while "a\n\nb" gives "a", an empty line and "b".
      if ((c == '\r' && n == '\n') || (c == '\n' && n == '\r')) eol.push_back((char)get(rt));
      return true;
    }
    line.push_back((char)c);
  }
}

std::string InpFile::getChar(Runtime& rt) {
  requireOpen(rt);
  int c = get(rt);
  return c < 0 ? std::string() : std::string(1, (char)c);
}

std::string InpFile::nextChar(Runtime& rt) {
  requireOpen(rt);
  int c = peek(rt);
  return c < 0 ? std::string() : std::string(1, (char)c);
}

void InpFile::close(Runtime& rt) {
  if (fd_ < 0) zEnd(rt, 1, "z_InpFile:Close() -fisierul input nu a fost deschis!");
  int r = ::close(fd_);
  // The descriptor is forgotten even if closing failed, so the destructor does not close the same
  // number again.
  fd_ = -1;
  buf_.clear();
  pos_ = 0;
  setFileError(rt, r != 0 ? errno : 0);
  checkFileError(rt, name_);
}

// ---------------------------------------------------------------- output

OutFile::~OutFile() {
  if (fd_ >= 0) {
    // Not closed by its owner: keep what was written, without the end mark.
    xb::writeAll(fd_, out_.data(), out_.size());
    ::close(fd_);
  }
}

void OutFile::open(Runtime& rt) {
  if (fd_ >= 0) {
    // Text still pending belongs to the file opened before and has to reach it before out_ is
    // emptied.
    xb::writeAll(fd_, out_.data(), out_.size());
    ::close(fd_);
  }
  out_.clear();
  FileCaseSuspended asGiven(rt);
  // Appending needs read access too, since eofMarkAt() reads the last byte; a new or replaced file
  // is only written.
  int flags = append_ ? (O_RDWR | O_CREAT) : (O_WRONLY | O_CREAT | O_TRUNC);
  fd_ = ::open(sysFileName(name_).c_str(), flags | O_CLOEXEC, 0666);
  setFileError(rt, fd_ < 0 ? errno : 0);
  checkFileError(rt, name_);
  if (!append_) return;
  off_t end = eofMarkAt(fd_);
  int err = 0;
  // The mark is cut off before seeking to the end. For four text bytes and a mark, the file
  // shrinks from 5 to 4 bytes and writing resumes at offset 4.
  if (end >= 0 && ::ftruncate(fd_, end) != 0) err = errno;
  if (!err && ::lseek(fd_, 0, SEEK_END) < 0) err = errno;
  setFileError(rt, err);
  checkFileError(rt, name_);
}

void OutFile::flush(Runtime& rt) {
  bool ok = xb::writeAll(fd_, out_.data(), out_.size());
  // The buffer is emptied before the check, so text from a failed write is not written a second
  // time by the destructor.
  out_.clear();
  setFileError(rt, ok ? 0 : errno);
  checkFileError(rt, name_);
}

void OutFile::putLine(Runtime& rt, std::string_view line, std::string_view eol) {
  if (fd_ < 0) zEnd(rt, 1, "z_OutFile:PutLine() -fisierul output nu a fost deschis!");
  out_.append(line);
  out_.append(eol);
  // Lines are added whole, so the buffer may pass the limit by part of a line before it is
  // written. A write error can therefore surface several lines later, or in close().
  if (out_.size() >= kFlushAt) flush(rt);
}

void OutFile::close(Runtime& rt, const std::optional<std::string>& tail) {
  if (fd_ < 0) zEnd(rt, 1, "z_OutFile:Close() -fisierul output nu a fost deschis!");
  // An empty tail is still a tail: it adds nothing and also leaves out the mark.
  if (tail)
    out_.append(*tail);
  else
    out_.push_back(kEofMark);
  flush(rt);
  int r = ::close(fd_);
  fd_ = -1;
  setFileError(rt, r != 0 ? errno : 0);
  checkFileError(rt, name_);
}

// ---------------------------------------------------------------- current files

namespace {

struct TextFileState {
  InpFile inp;
  OutFile out;
};

// The Z_ functions below that work without an object, and the two current...() accessors, share
// this one pair.
TextFileState& textState(Runtime& rt) { return rt.state<TextFileState>(); }

// Anything but a string, an omitted argument included, counts as no tail and makes close() write
// the mark.
std::optional<std::string> tailOf(const Value& v) {
  if (v.isString()) return v.asString();
  return std::nullopt;
}

// An empty string is kept, which lets a script write a line in several pieces; other types give CR
// LF.
std::string eolOf(const Value& v) { return v.isString() ? v.asString() : "\r\n"; }

// The classes as script objects: z_InpFile() and z_OutFile().
class InpObject : public xb::ObjectData, public std::enable_shared_from_this<InpObject> {
 public:
  const char* className() const override { return "Z_INPFILE"; }
  Value send(Runtime& rt, const std::string& member, xb::Values& args, bool assign) override {
    std::string m = xb::upper(member);
    xb::Args a(args);
    if (m == "INIT" || m == "NEW") {
      file.init(a.str(0));
      return Value::object(shared_from_this());
    }
    if (m == "OPEN") {
      file.open(rt);
      return Value::logical(true);
    }
    if (m == "GETLINE") {
      std::string line, eol;
      bool r = file.getLine(rt, line, eol);
      // The line and its end go back through the first two arguments; the return value only tells
      // whether something was read.
      a.set(0, Value::string(line));
      a.set(1, Value::string(eol));
      return Value::logical(r);
    }
    if (m == "GETCHAR") return Value::string(file.getChar(rt));
    if (m == "NEXTCHAR") return Value::string(file.nextChar(rt));
    if (m == "CLOSE") {
      file.close(rt);
      return Value::logical(true);
    }
    if (m == "I_HANDLE") return Value::integer(file.handle());
    if (m == "I_TEXTF") return Value::string(file.fileName());
    if (m == "BUFF") return Value::string(file.buffer());
    if (m == "BUFF_LEN") return Value::integer((double)file.buffer().size());
    // Scripts count from 1, so offset 0 in the buffer is reported as 1.
    if (m == "BUFF_P") return Value::integer((double)file.bufferPos() + 1);
    rt.fail(xb::EG_NOMETHOD, 1004, m);
  }
  InpFile file;
};

class OutObject : public xb::ObjectData, public std::enable_shared_from_this<OutObject> {
 public:
  const char* className() const override { return "Z_OUTFILE"; }
  Value send(Runtime& rt, const std::string& member, xb::Values& args, bool assign) override {
    std::string m = xb::upper(member);
    xb::Args a(args);
    if (m == "INIT" || m == "NEW") {
      file.init(a.str(0), a.logical(1));
      return Value::object(shared_from_this());
    }
    if (m == "OPEN") {
      file.open(rt);
      return Value::logical(true);
    }
    if (m == "PUTLINE") {
      file.putLine(rt, a.str(0), eolOf(a[1]));
      return Value::logical(true);
    }
    if (m == "CLOSE") {
      file.close(rt, tailOf(a[0]));
      return Value::logical(true);
    }
    if (m == "O_HANDLE") return Value::integer(file.handle());
    if (m == "O_TEXTF") return Value::string(file.fileName());
    if (m == "LAPPEND") return Value::logical(file.append());
    rt.fail(xb::EG_NOMETHOD, 1004, m);
  }
  OutFile file;
};

}  // namespace

// The pointer is never null and leads into the runtime's state, so the caller must not delete it;
// isOpen() tells whether a file is behind it.
InpFile* currentInput(Runtime& rt) { return &textState(rt).inp; }
OutFile* currentOutput(Runtime& rt) { return &textState(rt).out; }

void registerTextFiles(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("Z_INPFILE",
                      [](Runtime&, Args&) -> Value { return Value::object(std::make_shared<InpObject>()); });
  rt.registerFunction("Z_OUTFILE",
                      [](Runtime&, Args&) -> Value { return Value::object(std::make_shared<OutObject>()); });

  rt.registerFunction("Z_OPENINP", [](Runtime& rt, Args& a) -> Value {
    // Opening again reuses the same object, so a second Z_OPENINP closes the first file and
    // replaces it.
    InpFile& f = textState(rt).inp;
    f.init(a.str(0));
    f.open(rt);
    return Value::logical(true);
  });
  rt.registerFunction("Z_GETLINE", [](Runtime& rt, Args& a) -> Value {
    std::string line, eol;
    bool r = textState(rt).inp.getLine(rt, line, eol);
    a.set(0, Value::string(line));
    a.set(1, Value::string(eol));
    return Value::logical(r);
  });
  rt.registerFunction("Z_GETCHAR",
                      [](Runtime& rt, Args&) -> Value { return Value::string(textState(rt).inp.getChar(rt)); });
  rt.registerFunction("Z_CLOSEINP", [](Runtime& rt, Args&) -> Value {
    textState(rt).inp.close(rt);
    return Value::logical(true);
  });

  rt.registerFunction("Z_OPENOUT", [](Runtime& rt, Args& a) -> Value {
    OutFile& f = textState(rt).out;
    f.init(a.str(0), a.logical(1));
    f.open(rt);
    return Value::logical(true);
  });
  rt.registerFunction("Z_PUTLINE", [](Runtime& rt, Args& a) -> Value {
    textState(rt).out.putLine(rt, a.str(0), eolOf(a[1]));
    return Value::logical(true);
  });
  rt.registerFunction("Z_CLOSEOUT", [](Runtime& rt, Args& a) -> Value {
    textState(rt).out.close(rt, tailOf(a[0]));
    return Value::logical(true);
  });
}

}  // namespace frame
