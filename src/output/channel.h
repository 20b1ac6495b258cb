// The printer channel: the bytes of a print job and the printer position
// (row, column) that xBase keeps for it. Moving down writes CR LF per row,
// moving left a CR, moving right blanks; a form feed starts a new page.
// While the pages before the first page asked are printed the channel writes
// to NUL and is opened again, anew, when the first page to print begins.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "output/spooler.h"

namespace output {

class PrintChannel {
 public:
  // Called with errno when the device refuses bytes; when it returns the
  // write is tried again with the bytes still waiting (it throws to give up).
  using ErrorHandler = std::function<void(int err)>;

  PrintChannel() = default;
  ~PrintChannel();
  PrintChannel(const PrintChannel&) = delete;
  PrintChannel& operator=(const PrintChannel&) = delete;

  // Opens the target anew (a queue job is spooled to a file of spoolDir).
  // False with errno set when it cannot be opened.
  bool open(const DeviceTarget& target, const std::string& spoolDir);
  bool isOpen() const { return open_; }
  const DeviceTarget& target() const { return target_; }
  // The file the bytes go to (the spool file of a queue job).
  const std::string& file() const { return file_; }

  void toNul();
  bool nulled() const { return nul_; }
  // The real target again, not appended. False with errno when it cannot be opened.
  bool reopen();

  // Bytes at the position, which moves by their count.
  void write(std::string_view bytes);
  // Bytes that leave the position where it is (printer codes).
  void writeInPlace(std::string_view bytes);
  // xBase DevPos on the printer: a row above the current one ejects first.
  void devPos(int row, int col);
  void setPos(int row, int col) {
    row_ = row;
    col_ = col;
  }
  int row() const { return row_; }
  int col() const { return col_; }
  void eject();  // form feed, position 0,0

  void flush();
  // Flushes and closes. A queue job is handed to lp unless discarded; the
  // result is lp's refusal ("" when accepted or not a queue).
  std::string close(bool discard = false);

  ErrorHandler onError;

 private:
  bool openFd(bool truncate);
  void put(std::string_view b);

  DeviceTarget target_;
  std::string file_;
  int fd_ = -1;
  bool open_ = false;
  bool nul_ = false;
  std::string buf_;
  int row_ = 0, col_ = 0;
};

}  // namespace output
