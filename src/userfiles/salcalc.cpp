/*
 * Computes a record's fields one after another in descriptor order, putting each result in the
 * buffer variable named by the field's code, so that later formulas read the values already
 * computed. For each field the first formula entry whose condition value fits is run; where none
 * fits, the field's position is marked in a list kept with the runtime. When the record's message
 * is asked for, that list comes first, and the error fields are searched only if it names no
 * field. The marks hold positions and no file code, so they mean something only with the
 * descriptor list they were set for.
 */
#include "userfiles/salcalc.h"

#include <vector>

#include "frame/frame.h"
#include "partners/cf.h"
#include "userfiles/fielddesc.h"
#include "userfiles/salbuf.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "userfiles/descriptors.h"
#include "xbase/ops.h"

namespace userfiles {

using xb::make::str;

namespace {

// Element i stands for descriptor position i + 1.
struct NoFormula {
  std::vector<bool> marks;
};

NoFormula& noFormula(Runtime& rt) { return rt.state<NoFormula>(); }

// Storage letters other than N, D and C match nothing, so store() refuses any value for such a
// field.
bool ofStorageType(const Value& v, char storage) {
  return (storage == 'N' && v.isNumber()) || (storage == 'D' && v.isDate()) || (storage == 'C' && v.isString());
}

// A value of the field's storage type goes into its buffer variable, numbers
// rounded, codes and texts padded; another type is reported and the field
// keeps its value.
void store(Runtime& rt, const Value& d, const Value& v) {
  const std::string code = descCode(d);
  if (!ofStorageType(v, descStorage(d))) {
    frame::showError(rt, code + " - tip cimp # tip valoare");
    return;
  }
  const std::string kind = descKind(d);
  if (v.isNumber()) {
    const int dec = descDecimals(d);
    // The whole part gets the width less the decimals and their point: width 10 with 2 decimals
    // gives 7, width 10 without decimals stays 10, and it never falls below 1.
    rt.setVar(code, Value::number(xb::roundHalfAway(v.asNumber(), dec),
                                  std::max(1, descWidth(d) - (dec ? dec + 1 : 0)), dec));
  } else if (kind == "C" || kind == "T") {
    rt.setVar(code, str(frame::padded(v.asString(), descWidth(d))));
  } else {
    rt.setVar(code, v);
  }
}

Value evaluated(Runtime& rt, const Value& block) { return block.isBlock() ? rt.evalBlock(block) : Value(); }

}  // namespace

void noFormulaInit(Runtime& rt, int count) { noFormula(rt).marks.assign(size_t(std::max(0, count)), false); }

void noFormulaMark(Runtime& rt, int position, bool marked) {
  auto& m = noFormula(rt).marks;
  if (position < 1) return;
  // A mark past the count given at INIT makes the list grow, the positions between staying
  // unmarked.
  if (m.size() < size_t(position)) m.resize(size_t(position), false);
  m[size_t(position - 1)] = marked;
}

// The text begins with "***", so nivelErr() rates it level 3; without marks it is empty.
std::string noFormulaText(Runtime& rt) {
  const auto& m = noFormula(rt).marks;
  const auto& list = frame::itemsOf(fieldList(rt));
  std::string codes;
  for (size_t i = 0; i < m.size() && i < list.size(); ++i)
    if (m[i]) codes += (codes.empty() ? "" : ", ") + descCode(list[i]);
  return codes.empty() ? std::string() : "*** " + codes + " fara frm. de calcul adecvat";
}

void salCalc1(Runtime& rt, char mode, const std::string& after) {
  const auto& list = frame::itemsOf(fieldList(rt));
  size_t start = 0;
  // The code is padded to the 6 characters it is compared in; one that no descriptor has leaves
  // start at 0, as if none had been given.
  if (!after.empty()) {
    const std::string key = frame::padded(xb::upper(after), 6);
    for (size_t i = 0; i < list.size(); ++i)
      if (descText(list[i], fieldDesc::Code) == key) start = i + 1;
  }
  for (size_t i = start; i < list.size(); ++i) {
    const Value& d = list[i];
    if (!descOpen(d)) continue;
    const std::string flags = descText(d, fieldDesc::RecordWindows);
    if (mode == 'R' && (flags.find('M') != std::string::npos || flags.find('C') != std::string::npos)) continue;
    partners::calcFld(rt, str(descCode(d)));
    const auto& formulas = frame::itemsOf(descItem(d, fieldDesc::Formulas));
    const std::string condition(xb::alltrim(descText(d, fieldDesc::Condition)));
    const Value current = condition.empty() ? Value() : rt.getVarOr(condition);
    const std::string now = current.isString() ? current.asString() : std::string();
    // A field without formulas counts as served and is not marked.
    bool applied = formulas.empty();
    for (const Value& entry : formulas) {
      const Value& cv = frame::element(entry, 1);
      const std::string when = cv.isString() ? cv.asString() : std::string();
      // Without a condition field only an entry for every value can apply. The first that applies
      // ends the search, so a general entry must stand after the specific ones.
      const bool applies = isEveryValue(when) || (!condition.empty() && conditionApplies(when, now));
      if (!applies) continue;
      applied = true;
      const Value& block = frame::element(entry, 2);
      // An applicable entry without a compiled block leaves the field's value as it is, and the
      // field unmarked.
      if (!block.isBlock()) break;
      Value v = evaluated(rt, block);
      // A NIL result falls back to the initialisation formula and then to the blank value, so the
      // field does not keep what it held before.
      if (v.isNil()) v = evaluated(rt, descItem(d, fieldDesc::Init));
      if (v.isNil()) v = blankOf(d);
      store(rt, d, v);
      break;
    }
    // Marking on every pass also clears the mark of a field that has found its formula since.
    noFormulaMark(rt, int(i) + 1, !applied);
  }
  partners::calcFld(rt, str(""));
}

void artInit(Runtime& rt) {
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    if (!descOpen(d) || !descItem(d, fieldDesc::Init).isBlock()) continue;
    const Value v = evaluated(rt, descItem(d, fieldDesc::Init));
    store(rt, d, v);
  }
}

// For file code "AB", "ABZ1" and "ABZ12" are error fields; a fifth character may be anything.
bool isErrorField(const std::string& fileCode, const Value& d) {
  const std::string code = descCode(d), kind = descKind(d);
  return (kind == "C" || kind == "T") && code.size() >= 4 && code.size() <= 5 && code.compare(0, 2, fileCode) == 0 &&
         code[2] == 'Z' && code[3] >= '0' && code[3] <= '9';
}

bool nivelErr(int level, const std::string& m) {
  auto starts = [&](const char* p) { return m.rfind(p, 0) == 0; };
  if (level == 3) return starts("***");
  if (level == 2) return starts("**") && !starts("***");
  if (level == 1) return starts("*") && !starts("**");
  return false;
}

std::string mesajEroare(Runtime& rt, bool all) {
  if (std::string none = noFormulaText(rt); !none.empty()) return none;
  const std::string code = selectedCode(rt);
  std::vector<std::string> messages;
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    if (!isErrorField(code, d)) continue;
    const Value v = rt.getVarOr(descCode(d));
    std::string m = xb::trimmed(v);
    if (m.empty()) continue;
    // A message without an asterisk is raised to "***", so each one kept has a level from 1 to 3
    // and the loop below finds it.
    messages.push_back(m[0] == '*' ? m : "*** " + m);
  }
  std::string out;
  // Most serious level first, descriptor order within a level; without all, the first one found is
  // the answer.
  for (int level = 3; level >= 1; --level)
    for (const std::string& m : messages) {
      if (!nivelErr(level, m)) continue;
      if (!all) return m;
      out += (out.empty() ? "" : ";") + m;
    }
  return out;
}

void registerCalculation(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("SAL_CALC1", [](Runtime& rt, Args& a) {
    const std::string mode = xb::upper(a.str(0));
    // Only the first letter counts, and an empty mode computes every open field.
    salCalc1(rt, mode.empty() ? 'C' : mode[0], a.str(1));
    return Value::logical(true);
  });
  rt.registerFunction("ART_CALCUL", [](Runtime& rt, Args& a) {
    salCalc1(rt, 'C', a.str(0));
    return Value::logical(true);
  });
  rt.registerFunction("ART_RECALCUL", [](Runtime& rt, Args&) {
    salCalc1(rt, 'R');
    return Value::logical(true);
  });
  rt.registerFunction("ART_INIT", [](Runtime& rt, Args&) {
    artInit(rt);
    return Value::logical(true);
  });
  rt.registerFunction("ART_EROARE", [](Runtime& rt, Args&) { return str(noFormulaText(rt)); });
  rt.registerFunction("MESAJEROARE", [](Runtime& rt, Args& a) { return str(mesajEroare(rt, a.logical(0))); });
  rt.registerFunction("NIVEL_ERR",
                      [](Runtime&, Args& a) { return Value::logical(nivelErr(int(a.integer(0)), a.str(1))); });
  rt.registerFunction("SAL_FLD_NO_FRM", [](Runtime& rt, Args& a) {
    const std::string action = xb::upper(a.str(0));
    if (action == "INIT") noFormulaInit(rt, int(a.integer(1, int(frame::itemsOf(fieldList(rt)).size()))));
    if (action == "ADD") noFormulaMark(rt, int(a.integer(1)), true);
    if (action == "DEL") noFormulaMark(rt, int(a.integer(1)), false);
    if (action == "GET") return str(noFormulaText(rt));
    return Value();
  });
}

}  // namespace userfiles
