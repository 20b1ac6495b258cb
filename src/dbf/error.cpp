/*
 * Builds the text that a thrown error carries. The constructor has composeMessage join file,
 * description and system error, and composeMessage gets the closing tag from errorCodeName.
 */
#include "dbf/error.h"

#include <cstring>

namespace dbf {

const char* errorCodeName(ErrorCode code) {
  switch (code) {
    case ErrorCode::Open:
      return "open";
    case ErrorCode::Create:
      return "create";
    case ErrorCode::Read:
      return "read";
    case ErrorCode::Write:
      return "write";
    case ErrorCode::Corrupt:
      return "corruption";
    case ErrorCode::InUse:
      return "in use";
    case ErrorCode::Lock:
      return "lock";
    case ErrorCode::AppendLock:
      return "append lock";
    case ErrorCode::NotLocked:
      return "not locked";
    case ErrorCode::DataWidth:
      return "data width";
    case ErrorCode::ReadOnly:
      return "read-only";
    case ErrorCode::Shared:
      return "shared";
    case ErrorCode::Argument:
      return "argument";
  }
  // Reached only by a value that is no enumerator; with no default above, a compiler can warn when
  // a new code lacks its case.
  return "unknown";
}

// For example, Lock with "a.dbf", "unlock failed" and 0 gives "a.dbf: unlock failed [lock]".
static std::string composeMessage(ErrorCode code, const std::string& file, const std::string& what, int osError) {
  std::string m = file.empty() ? std::string() : file + ": ";
  m += what;
  if (osError != 0) {
    m += " (";
    m += std::strerror(osError);
    m += ")";
  }
  m += " [";
  m += errorCodeName(code);
  m += "]";
  return m;
}

// The base is initialised before the members, so the message reads file before file_ moves it
// away.
Error::Error(ErrorCode code, std::string file, const std::string& what, int osError)
    : std::runtime_error(composeMessage(code, file, what, osError)),
      code_(code),
      osError_(osError),
      file_(std::move(file)) {}

}  // namespace dbf
