#include "xbase/error.h"

#include "xbase/text.h"

namespace xb {

const char* genCodeDescription(int genCode) {
  switch (genCode) {
    case EG_ARG:
      return "Argument error";
    case EG_BOUND:
      return "Bound error";
    case EG_STROVERFLOW:
      return "String overflow";
    case EG_NUMOVERFLOW:
      return "Numeric overflow";
    case EG_ZERODIV:
      return "Zero divisor";
    case EG_NUMERR:
      return "Numeric error";
    case EG_SYNTAX:
      return "Syntax error";
    case EG_COMPLEXITY:
      return "Operation too complex";
    case EG_MEM:
      return "Memory low";
    case EG_NOFUNC:
      return "Undefined function";
    case EG_NOMETHOD:
      return "No exported method";
    case EG_NOVAR:
      return "Variable does not exist";
    case EG_NOALIAS:
      return "Alias does not exist";
    case EG_NOVARMETHOD:
      return "No exported variable";
    case EG_BADALIAS:
      return "Illegal characters in alias";
    case EG_DUPALIAS:
      return "Alias already in use";
    case EG_CREATE:
      return "Create error";
    case EG_OPEN:
      return "Open error";
    case EG_CLOSE:
      return "Close error";
    case EG_READ:
      return "Read error";
    case EG_WRITE:
      return "Write error";
    case EG_PRINT:
      return "Print error";
    case EG_UNSUPPORTED:
      return "Operation not supported";
    case EG_LIMIT:
      return "Limit exceeded";
    case EG_CORRUPTION:
      return "Corruption detected";
    case EG_DATATYPE:
      return "Data type error";
    case EG_DATAWIDTH:
      return "Data width error";
    case EG_NOTABLE:
      return "Workarea not in use";
    case EG_NOORDER:
      return "Workarea not indexed";
    case EG_SHARED:
      return "Exclusive required";
    case EG_UNLOCKED:
      return "Lock required";
    case EG_READONLY:
      return "Write not allowed";
    case EG_APPENDLOCK:
      return "Append lock failed";
    case EG_LOCK:
      return "Lock failure";
  }
  return "Unknown error";
}

ErrorPtr makeError(int genCode, int subCode, std::string operation, Values args, std::string subSystem) {
  auto e = std::make_shared<ErrorObject>();
  e->genCode = genCode;
  e->subCode = subCode;
  e->subSystem = std::move(subSystem);
  e->operation = std::move(operation);
  e->args = std::move(args);
  e->description = genCodeDescription(genCode);
  // Arithmetic and argument errors may be given a substitute result.
  e->canSubstitute = genCode == EG_ARG || genCode == EG_ZERODIV || genCode == EG_NUMERR || genCode == EG_NOVAR ||
                     genCode == EG_NOFUNC || genCode == EG_BOUND;
  return e;
}

std::string ErrorObject::text() const {
  std::string t = subSystem + "/" + std::to_string(subCode) + " " + description;
  if (!operation.empty()) t += ": " + operation;
  if (!filename.empty()) t += ": " + filename;
  return t;
}

Value ErrorObject::send(Runtime&, const std::string& name, Values& a, bool assign) {
  auto setOrGet = [&](auto& field, auto make, auto take) -> Value {
    if (assign && !a.empty()) take(field, a[0].deref());
    return make(field);
  };
  auto num = [](int& f) { return Value::integer(f); };
  auto numSet = [](int& f, const Value& v) { f = (int)v.asInt(); };
  auto str = [](std::string& f) { return Value::string(f); };
  auto strSet = [](std::string& f, const Value& v) { f = v.asString(); };
  auto log = [](bool& f) { return Value::logical(f); };
  auto logSet = [](bool& f, const Value& v) { f = v.asBool(); };
  if (name == "GENCODE") return setOrGet(genCode, num, numSet);
  if (name == "OSCODE") return setOrGet(osCode, num, numSet);
  if (name == "SEVERITY") return setOrGet(severity, num, numSet);
  if (name == "SUBCODE") return setOrGet(subCode, num, numSet);
  if (name == "TRIES") return setOrGet(tries, num, numSet);
  if (name == "SUBSYSTEM") return setOrGet(subSystem, str, strSet);
  if (name == "DESCRIPTION") return setOrGet(description, str, strSet);
  if (name == "OPERATION") return setOrGet(operation, str, strSet);
  if (name == "FILENAME") return setOrGet(filename, str, strSet);
  if (name == "CANRETRY") return setOrGet(canRetry, log, logSet);
  if (name == "CANDEFAULT") return setOrGet(canDefault, log, logSet);
  if (name == "CANSUBSTITUTE") return setOrGet(canSubstitute, log, logSet);
  if (name == "CARGO") {
    if (assign && !a.empty()) cargo = a[0].deref();
    return cargo;
  }
  if (name == "ARGS") {
    if (assign && !a.empty() && a[0].deref().isArray()) args = a[0].deref().arrayPtr()->items;
    Value r = Value::newArray();
    r.arrayPtr()->items = args;
    return r;
  }
  throw XbError(makeError(EG_NOMETHOD, 1004, name));
}

}  // namespace xb
