// Run-time errors as error objects, as xBase raises and handles them, and
// the two non-local exits: BREAK and the program's end.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "xbase/value.h"

namespace xb {

// Generic codes of the classic runtime.
enum GenCode : int {
  EG_ARG = 1,
  EG_BOUND = 2,
  EG_STROVERFLOW = 3,
  EG_NUMOVERFLOW = 4,
  EG_ZERODIV = 5,
  EG_NUMERR = 6,
  EG_SYNTAX = 7,
  EG_COMPLEXITY = 8,
  EG_MEM = 11,
  EG_NOFUNC = 12,
  EG_NOMETHOD = 13,
  EG_NOVAR = 14,
  EG_NOALIAS = 15,
  EG_NOVARMETHOD = 16,
  EG_BADALIAS = 17,
  EG_DUPALIAS = 18,
  EG_CREATE = 20,
  EG_OPEN = 21,
  EG_CLOSE = 22,
  EG_READ = 23,
  EG_WRITE = 24,
  EG_PRINT = 25,
  EG_UNSUPPORTED = 30,
  EG_LIMIT = 31,
  EG_CORRUPTION = 32,
  EG_DATATYPE = 33,
  EG_DATAWIDTH = 34,
  EG_NOTABLE = 35,
  EG_NOORDER = 36,
  EG_SHARED = 37,
  EG_UNLOCKED = 38,
  EG_READONLY = 39,
  EG_APPENDLOCK = 40,
  EG_LOCK = 41,
};

// Standard description of a generic code ("Eroare de argument", ...), shown to users.
const char* genCodeDescription(int genCode);

class ErrorObject : public ObjectData {
 public:
  int genCode = 0;
  int osCode = 0;
  int severity = 2;
  std::string subSystem = "BASE";
  int subCode = 0;
  std::string description;
  std::string operation;
  std::string filename;
  // What the engine said, for the error log only (the description is the user's text).
  std::string detail;
  Values args;
  bool canRetry = false;
  bool canDefault = false;
  bool canSubstitute = false;
  int tries = 0;
  Value cargo;

  const char* className() const override { return "ERROR"; }
  Value send(Runtime& rt, const std::string& upperName, Values& args, bool assign) override;
  // "BASE/1081 Eroare de argument: +"
  std::string text() const;
};

using ErrorPtr = std::shared_ptr<ErrorObject>;

ErrorPtr makeError(int genCode, int subCode, std::string operation, Values args = {}, std::string subSystem = "BASE");

// An error that reached no handler, or that the handler sent on.
class XbError : public std::exception {
 public:
  explicit XbError(ErrorPtr e) : err(std::move(e)), msg_(err->text()) {}
  const char* what() const noexcept override { return msg_.c_str(); }
  ErrorPtr err;

 private:
  std::string msg_;
};

// BREAK(value): unwinds to the nearest sequence.
struct BreakException {
  Value value;
};

// The program's one exit: thrown by the end routine, caught in main().
struct ProgramExit {
  int level = 0;
  std::string message;
};

}  // namespace xb
