// Buffered text files read line by line and written line by line, with one
// error path: a failed file operation ends the program (checkFileError).
//
// Lines may end in CR LF, LF CR, a lone CR or a lone LF. A 0x1A as the very
// last byte is the end-of-file mark that OutFile::close writes: the reader
// stops before it, and appending writes over it, so a file written here reads
// back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace frame {

class InpFile {
 public:
  static constexpr size_t kBlock = 512;
  InpFile() = default;
  ~InpFile();
  InpFile(const InpFile&) = delete;
  InpFile& operator=(const InpFile&) = delete;

  void init(std::string file) { name_ = std::move(file); }
  void open(Runtime& rt);
  // False only when the end is reached with nothing read; eol gets the line end ("" at the end).
  bool getLine(Runtime& rt, std::string& line, std::string& eol);
  // The next character, consumed ("" at the end).
  std::string getChar(Runtime& rt);
  // The next character, left in place ("" at the end).
  std::string nextChar(Runtime& rt);
  void close(Runtime& rt);

  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }
  const std::string& fileName() const { return name_; }
  const std::string& buffer() const { return buf_; }
  size_t bufferPos() const { return pos_; }

 private:
  void requireOpen(Runtime& rt) const;
  // Reads a block when at most one character is left; false at the end.
  bool fill(Runtime& rt);
  int get(Runtime& rt);
  int peek(Runtime& rt);

  int fd_ = -1;
  std::string name_;
  std::string buf_;
  size_t pos_ = 0;
  long long left_ = -1;  // bytes still to read before the end mark; -1 unknown
};

class OutFile {
 public:
  static constexpr size_t kFlushAt = 8192;
  OutFile() = default;
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  void init(std::string file, bool append) {
    name_ = std::move(file);
    append_ = append;
  }
  // Appends (at the end) to an existing file when append is set, otherwise creates it.
  void open(Runtime& rt);
  void putLine(Runtime& rt, std::string_view line, std::string_view eol = "\r\n");
  // Writes the tail, or the end-of-file byte 0x1A without one, and closes.
  void close(Runtime& rt, const std::optional<std::string>& tail = std::nullopt);

  bool isOpen() const { return fd_ >= 0; }
  int handle() const { return fd_; }
  const std::string& fileName() const { return name_; }
  bool append() const { return append_; }

 private:
  void flush(Runtime& rt);

  int fd_ = -1;
  std::string name_;
  bool append_ = false;
  std::string out_;
};

// The single current input and output files of the script routines.
InpFile* currentInput(Runtime& rt);
OutFile* currentOutput(Runtime& rt);

void registerTextFiles(Runtime& rt);

}  // namespace frame
