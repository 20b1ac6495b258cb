// Routines of the output-document lines, under the names scripts call.
#include "frame/entity.h"
#include "invoices/facr/facr.h"
#include "invoices/facr/facrall.h"
#include "invoices/parts.h"

namespace invoices {

namespace {

// Publishes the line routines to scripts by name. Each wrapper turns script arguments into C++
// ones, fills in defaults for those left out and wraps the result, with an empty value where there
// is none to give. The form's operation comes from the script variable X_OPER, its first
// character, or 'V' when that is missing, empty or not text.
char operation(Runtime& rt) {
  Value op = rt.getVarOr("X_OPER");
  return op.isString() && !op.asString().empty() ? op.asString()[0] : 'V';
}

}  // namespace

void registerFacLines(Runtime& rt) {
  rt.registerFunction("OP_FACR", [](Runtime& rt, xb::Args& a) {
    return Value::logical(opFacr(rt, a.str(0), a.str(1)));
  });
  // The window starts at screen row 10 unless the script gives another.
  rt.registerFunction("FACR_WFILE",
                      [](Runtime& rt, xb::Args& a) { return facrWFile(rt, int(a.integer(0, 10))).value(); });
  rt.registerFunction("FACR_READ", [](Runtime& rt, xb::Args& a) {
    facrRead(rt, a.logical(0, false));
    return Value();
  });
  rt.registerFunction("FACR_INIT", [](Runtime& rt, xb::Args&) {
    facrInit(rt);
    return Value();
  });
  rt.registerFunction("FACR_WRITE", [](Runtime& rt, xb::Args&) {
    facrWrite(rt);
    return Value();
  });
  rt.registerFunction("FACR_CALCUL", [](Runtime& rt, xb::Args&) {
    facrCalculBuffer(rt);
    return Value();
  });
  rt.registerFunction("FACR_GETS", [](Runtime& rt, xb::Args&) {
    // A lower-case 't' runs the form as 'E'; other letters pass unchanged.
    return Value::logical(facrGets(rt, operation(rt) == 't' ? 'E' : operation(rt)));
  });
  rt.registerFunction("FACR_ADD", [](Runtime& rt, xb::Args& a) {
    // Only the exact text "R" asks for the return variant; anything else adds an ordinary line.
    return Value::logical(facrAdd(rt, a.str(0) == "R"));
  });
  rt.registerFunction("FACR_APPEND",
                      [](Runtime& rt, xb::Args&) { return Value::logical(frame::entitySaveAdd(rt, facrEntity(rt))); });
  rt.registerFunction("RUN_FACRD", [](Runtime& rt, xb::Args& a) {
    runFacrd(rt, a.str(0, "<"));
    return Value();
  });
  // Without an argument the mode is "C", which builds the work table.
  rt.registerFunction("FACRR_EXTCLIENT",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(facrrExtClient(rt, a.str(0, "C"))); });
  // A remark's check by name: GET_OBS(n, value) accepts it as its field would.
  rt.registerFunction("GET_OBS", [](Runtime& rt, xb::Args& a) {
    // The field list is built just to borrow its checks: GET_OBS(2, value) looks for "OBS2" and
    // runs that field's check on the value. A field without a check, or a number with no field,
    // accepts the value.
    std::vector<frame::EntityField> fields;
    remarkFields(rt, fields, 0, [](Runtime&) { return true; });
    const std::string name = "OBS" + std::to_string(a.integer(0, 1));
    for (const frame::EntityField& f : fields)
      if (f.name == name) return Value::logical(!f.valid || f.valid(rt, a[1]));
    return Value::logical(true);
  });
  registerFacrAll(rt);
  rt.registerFunction("X_NRRIND", [](Runtime& rt, xb::Args&) { return Value::string(xNrRind(rt)); });
}

}  // namespace invoices
