// Errors raised by the table layer.
#pragma once

#include <stdexcept>
#include <string>

namespace dbf {

enum class ErrorCode {
  Open,        // a file could not be opened
  Create,      // a file could not be created
  Read,        // an I/O error while reading
  Write,       // an I/O error while writing
  Corrupt,     // the file's contents are inconsistent
  InUse,       // opened exclusively by another process, or shared when we want it exclusive
  Lock,        // a lock call failed for a reason other than a conflict
  AppendLock,  // the append lock could not be taken where the operation cannot report it otherwise
  NotLocked,   // writing a shared record without holding its lock
  DataWidth,   // a value does not fit its field
  ReadOnly,    // writing a table opened read-only
  Shared,      // the operation needs the table opened exclusively
  Argument,    // bad structure, field index or option
};

const char* errorCodeName(ErrorCode code);

// Carries the code, the OS errno (0 when none), the file concerned and a readable message
// that already names the file.
class Error : public std::runtime_error {
 public:
  Error(ErrorCode code, std::string file, const std::string& what, int osError = 0);

  ErrorCode code() const noexcept { return code_; }
  int osError() const noexcept { return osError_; }
  const std::string& fileName() const noexcept { return file_; }

 private:
  ErrorCode code_;
  int osError_;
  std::string file_;
};

}  // namespace dbf
