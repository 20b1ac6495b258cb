// The template routines by name, for scripts and installations' templates.
#include "scripts/tdoclib.h"
#include "scripts/templates/printform.h"
#include "scripts/templates/templates.h"
#include "frame/submemo.h"
#include "xbase/text.h"

namespace scripts::tpl {

namespace {

// A section that is not given as text means the line section.
std::string sectionArg(xb::Args& a, size_t i) { return a[i].isString() ? a[i].asString() : "#RIND"; }

void registerRunner(Runtime& rt, const char* process, const char* exists, Language l) {
  rt.registerFunction(process, [l](Runtime& rt, xb::Args& a) -> Value {
    bool found = false;
    RunOutcome r = runFormulas(rt, a.str(0), sectionArg(a, 1), l, a[2], &found);
    // Posting answers with the number of lines written. The others answer true when the type was
    // loaded and its run not abandoned, so a type without the named section also counts as
    // success.
    if (l == Language::Posting) return Value::integer(r.lines);
    return Value::logical(found && !r.abandoned);
  });
  rt.registerFunction(exists, [l](Runtime& rt, xb::Args& a) -> Value {
    Value entries;
    bool ok = formulaExists(rt, a.str(0), sectionArg(a, 1), l, a[2], &entries);
    // The fourth argument receives the compiled text, or NIL when the section does not exist.
    a.set(3, entries);
    return Value::logical(ok);
  });
}

}  // namespace

void registerTemplates(Runtime& rt) {
  // Initialisation always runs "#RIND", whatever section its caller names.
  registerRunner(rt, "TDOC_INIPROCESS", "TDOC_INIEXISTS", Language::Initialisation);
  registerRunner(rt, "TDOC_VALPROCESS", "TDOC_VALEXISTS", Language::Validation);
  registerRunner(rt, "TDOC_CNTPROCESS", "TDOC_CNTEXISTS", Language::Posting);
  rt.registerFunction("TDOC_FRMPROCESS",
                      [](Runtime& rt, xb::Args& a) { return Value::string(runForm(rt, a.str(0), a[1], a[2])); });
  rt.registerFunction("TDOC_FRMEXISTS", [](Runtime& rt, xb::Args& a) {
    Value entries, state;
    int need = 0;
    // The fourth to sixth arguments receive the form, its print state and the lines the section
    // needs.
    bool ok = formExists(rt, a.str(0), a.str(1), a[2], &entries, &state, &need);
    a.set(3, entries);
    a.set(4, state);
    a.set(5, Value::integer(need));
    return Value::logical(ok);
  });
  rt.registerFunction("TDOC_VFSINTAX",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(checkFormulas(rt, a.str(0), a.str(1))); });
  // The form is the second argument, the definitions the third and the tab width the sixth, 4 when
  // not given.
  rt.registerFunction("TDOC_VFMSINTAX", [](Runtime& rt, xb::Args& a) {
    return Value::logical(checkForm(rt, a.str(1), a.str(2), int(a.integer(5, 4))));
  });
  rt.registerFunction("TDOC_VFFMSINTAX", [](Runtime& rt, xb::Args& a) {
    return Value::logical(checkDefinitions(rt, a.str(0), int(a.integer(1, 100))));
  });
  rt.registerFunction("Z_BLDDSCROBJ", [](Runtime& rt, xb::Args& a) { return buildDefinitions(rt, a.str(0)); });
  // Walks a ";"-separated text from script. The second argument is the position and is moved on
  // before the piece is looked at, so a caller's loop gets past empty pieces too. With "F" the
  // piece comes back as text, otherwise as the value of its expression; NIL stands for both an
  // empty piece and the end.
  rt.registerFunction("Z_GETCONTFLD", [](Runtime& rt, xb::Args& a) -> Value {
    std::string text = a.str(0), piece;
    size_t pos = size_t(std::max<int64_t>(a.integer(1, 1), 0));
    if (!nextPiece(text, pos, piece)) return Value();
    a.set(1, Value::integer(double(pos)));
    if (xb::upper(a.str(2)) == "F") return Value::string(piece);
    if (xb::alltrim(piece).empty()) return Value();
    return rt.evalText(piece);
  });
  for (const char* name : {"XF_NEWPG", "XR_NEWPG", "XI_NEWPG"})
    rt.registerFunction(name, [](Runtime& rt, xb::Args& a) {
      // The empty text returned below matters: NIL would make the renderer drop the line that
      // holds the field.
      requestNewPage(rt, a[0]);
      return Value::string("");
    });
  rt.registerFunction("CEXP_CENTDB", [](Runtime& rt, xb::Args&) { return Value::string(costCentre(rt, true)); });
  rt.registerFunction("CEXP_CENTCR", [](Runtime& rt, xb::Args&) { return Value::string(costCentre(rt, false)); });
  rt.registerFunction("GET_DCMPGDESCR", [](Runtime& rt, xb::Args& a) {
    // the page values of the current type record
    std::string descr;
    // Reads whatever record TDOC stands on, so the caller must have positioned it. The page length
    // and width go back through the first two arguments.
    Value memo = rt.evalText("TDOC->DESCR");
    if (memo.isString()) descr = memo.asString();
    PageValues p = decodePageValues(frame::getSubMemo(rt, descr, "PgDescr:"));
    a.set(0, Value::integer(p.textLength()));
    a.set(1, Value::integer(p.textWidth()));
    return Value();
  });
}

}  // namespace scripts::tpl
