/*
 * Builds error objects, words them for users and lets programs read or change their fields by
 * message name. makeError fills in an object from its codes and derives the description and the
 * substitute flag from the generic code. The object then travels inside an XbError, whose
 * constructor calls text() once and keeps the result, so later field changes do not alter what().
 */
#include "xbase/error.h"

#include "xbase/text.h"

namespace xb {

// The texts are literals, so the pointer stays valid for the whole run; a code without a case gets
// the general text at the end.
const char* genCodeDescription(int genCode) {
  switch (genCode) {
    case EG_ARG:
      return "Eroare de argument";
    case EG_BOUND:
      return "Index in afara limitelor";
    case EG_STROVERFLOW:
      return "Sir prea lung";
    case EG_NUMOVERFLOW:
      return "Depasire numerica";
    case EG_ZERODIV:
      return "Impartire la zero";
    case EG_NUMERR:
      return "Eroare numerica";
    case EG_SYNTAX:
      return "Eroare de sintaxa";
    case EG_COMPLEXITY:
      return "Operatie prea complexa";
    case EG_MEM:
      return "Memorie insuficienta";
    case EG_NOFUNC:
      return "Functie nedefinita";
    case EG_NOMETHOD:
      return "Metoda inexistenta";
    case EG_NOVAR:
      return "Variabila nu exista";
    case EG_NOALIAS:
      return "Alias inexistent";
    case EG_NOVARMETHOD:
      return "Variabila de obiect inexistenta";
    case EG_BADALIAS:
      return "Caractere nepermise in alias";
    case EG_DUPALIAS:
      return "Alias deja folosit";
    case EG_CREATE:
      return "Eroare la creare";
    case EG_OPEN:
      return "Eroare la deschidere";
    case EG_CLOSE:
      return "Eroare la inchidere";
    case EG_READ:
      return "Eroare la citire";
    case EG_WRITE:
      return "Eroare la scriere";
    case EG_PRINT:
      return "Eroare la imprimare";
    case EG_UNSUPPORTED:
      return "Operatie nepermisa";
    case EG_LIMIT:
      return "Limita depasita";
    case EG_CORRUPTION:
      return "Fisier deteriorat";
    case EG_DATATYPE:
      return "Tip de data eronat";
    case EG_DATAWIDTH:
      return "Valoare prea lunga pentru cimp";
    case EG_NOTABLE:
      return "Zona de lucru nefolosita";
    case EG_NOORDER:
      return "Zona de lucru fara index";
    case EG_SHARED:
      return "Necesita deschidere exclusiva";
    case EG_UNLOCKED:
      return "Necesita blocare";
    case EG_READONLY:
      return "Scriere nepermisa";
    case EG_APPENDLOCK:
      return "Blocare pentru adaugare esuata";
    case EG_LOCK:
      return "Blocare esuata";
  }
  return "Eroare necunoscuta";
}

// Retry and default stay off, as ErrorObject sets them; a caller that wants them must set them on
// the result. For example, EG_ARG, 1121 and "TYPE" give an error that can be substituted and reads
// "BASE/1121 Eroare de argument: TYPE".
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
  // Empty parts are left out together with their separator, so a file error without an operation
  // shows the file name straight after the description.
  if (!operation.empty()) t += ": " + operation;
  if (!filename.empty()) t += ": " + filename;
  return t;
}

// Names are compared exactly, so the caller must pass them in upper case. An assignment that
// brings no value acts as a read.
Value ErrorObject::send(Runtime&, const std::string& name, Values& a, bool assign) {
  // The field is stored first and then read back through make, so an assignment returns what the
  // field now holds, after conversion to its type. The generic parameters let one lambda serve the
  // int, string and bool fields.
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
    // The reference is followed before storing, so cargo keeps the value itself and not a link to
    // the caller's variable.
    if (assign && !a.empty()) cargo = a[0].deref();
    return cargo;
  }
  if (name == "ARGS") {
    // A value that is not an array is ignored, and the current arguments are returned.
    if (assign && !a.empty() && a[0].deref().isArray()) args = a[0].deref().arrayPtr()->items;
    // Each read builds a new array, so adding or removing elements in the result does not touch
    // the error's own list.
    Value r = Value::newArray();
    r.arrayPtr()->items = args;
    return r;
  }
  // Thrown directly instead of going through the runtime's raise, so the error block is not
  // consulted at this point.
  throw XbError(makeError(EG_NOMETHOD, 1004, name));
}

}  // namespace xb
