// The run-time error handler: routine multi-user failures become quiet
// failures for the retry loops, missing files and refused access end the
// program with a plain message, everything else is written to the error log
// and ends the program with level 3.
#pragma once

#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/runtime.h"

namespace dbf {
class Error;
}

namespace frame {

using xb::Runtime;
using xb::Value;

// Where reports go: rewritten each time, or in append mode the newest report
// before the earlier ones.
struct ErrorLogSettings {
  std::string file = "error.log";
  bool append = false;
};
ErrorLogSettings& errorLogSettings(Runtime& rt);

// While one lives, a value too wide for its field is bad input, not a programming error: the
// handler throws it as a TooWide for the owner to refuse (a package import) instead of ending.
struct TooWide {
  std::string field, value;
};
// The field and the value of a data-width error.
TooWide tooWide(Runtime& rt, const xb::ErrorObject& e);
class RefuseTooWide {
 public:
  explicit RefuseTooWide(Runtime& rt);
  ~RefuseTooWide();
  RefuseTooWide(const RefuseTooWide&) = delete;
  RefuseTooWide& operator=(const RefuseTooWide&) = delete;

 private:
  Runtime& rt_;
};

// While one lives no error block is in force: the routine failures of opens and locks come
// back as false results and any other error is thrown to the caller, the program's handler
// never ending it (a protected sequence).
class WithoutErrorBlock {
 public:
  explicit WithoutErrorBlock(Runtime& rt) : rt_(rt), saved_(rt.setErrorBlock(Value())) {}
  ~WithoutErrorBlock() { rt_.setErrorBlock(saved_); }
  WithoutErrorBlock(const WithoutErrorBlock&) = delete;
  WithoutErrorBlock& operator=(const WithoutErrorBlock&) = delete;

 private:
  Runtime& rt_;
  Value saved_;
};

// Resolves an error as the error block must (0, false or true), or ends the program.
Value zError(Runtime& rt, const xb::ErrorPtr& e);
// The text of a reported error: " SUBSYS/code  description: operation: FILE  (Eroare DOS n)".
std::string errorText(const xb::ErrorObject& e);
// A table, index or memo that cannot be read: the whole explanation in a
// window and in the error log, then the end (level 1). The file is left alone.
[[noreturn]] void reportDamagedFile(Runtime& rt, const xb::ErrorObject& e);
// While a RefuseFullDisk lives, a write refused for want of room is thrown as FullDisk (its
// text "Disc plin: <file> ...") for the caller to refuse its work whole, instead of the end.
struct FullDisk {
  std::string text;
};
class RefuseFullDisk {
 public:
  explicit RefuseFullDisk(Runtime& rt);
  ~RefuseFullDisk();
  RefuseFullDisk(const RefuseFullDisk&) = delete;
  RefuseFullDisk& operator=(const RefuseFullDisk&) = delete;

 private:
  Runtime& rt_;
};
// A write refused for want of room: the open transaction rolled back, the end (level 1) with
// "Disc plin: <file> ...".
[[noreturn]] void endOnFullDisk(Runtime& rt, const std::string& text, const xb::ErrorObject* e = nullptr);
// An error of the table layer that reached no work area's handling, resolved as zError does.
Value raiseTableError(Runtime& rt, const dbf::Error& e, const std::string& operation);
// Writes the error log; message is a text or an array of lines.
void logError(Runtime& rt, const xb::ErrorObject* e, const Value& message);
// Makes Z_ERROR the error block; returns the block that was in force.
Value installErrorHandler(Runtime& rt);

void registerErrorHandler(Runtime& rt);

}  // namespace frame
