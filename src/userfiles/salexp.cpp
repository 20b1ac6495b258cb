// The export operation of the user files and its small routines: column
// names of spreadsheets, the date and period lines, the destination scope.
#include "userfiles/salexp.h"

#include <algorithm>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "services/dates.h"
#include "shell/company.h"
#include "userfiles/formulas.h"
#include "userfiles/fielddesc.h"
#include "userfiles/descriptors.h"
#include "userfiles/sallists.h"
#include "userfiles/saltot.h"
#include "userfiles/slots.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::Args;
using xb::make::logical;
using xb::make::str;

// Counts in base 26 without a zero, hence n - 1 at each step: 28 gives B, then 27 / 26 = 1 gives
// A, so "AB"; 52 gives "AZ". Zero and negative numbers give an empty text.
std::string trsfCol(int n) {
  std::string out;
  for (; n > 0; n = (n - 1) / 26) out.insert(out.begin(), char('A' + (n - 1) % 26));
  return out;
}

bool inEList(const Value& descriptor, int list) {
  if (list == 0) return true;
  // A blank flag means that the field is not in the list; any other flag, the key sign "="
  // included, puts it there.
  return fieldInfo(descriptor).listFlag(list) != ' ';
}

// The number 5 and the text "5" both give "05", and 3.7 is cut to "03". Numbers below 0 or above
// 99 give "", while a text of two or more characters is only trimmed, not checked for digits.
std::string listNumber(const Value& list) {
  if (list.isNumber()) {
    const int n = int(list.asNumber());
    if (n < 0 || n > 99) return "";
    return (n < 10 ? "0" : "") + std::to_string(n);
  }
  if (!list.isString()) return "";
  std::string s(xb::alltrim(list.asString()));
  if (s.size() == 1) s = "0" + s;
  return s;
}

namespace {

// A field of the selected file's current record by its code, NIL when absent.
Value recordField(Runtime& rt, const std::string& code) {
  xdb::Area* a = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)));
  // A file that is not open gives NIL, like an absent field, so callers need only one test.
  if (!a) return Value();
  const int f = a->table->fieldIndex(cmpsFld(code));
  return f < 0 ? Value() : xdb::fieldValue(*a->table, size_t(f));
}

std::string dayText(int64_t d) { return services::formatDate(d, "zz/ll/aaaa"); }

}  // namespace

// The line comes from the fields 08E1 and 08E2 of the current record, and only when both are empty
// from the runtime's clock.
std::string dExtExp(Runtime& rt) {
  const std::string code = selectedCode(rt);
  const Value v1 = recordField(rt, code + "08E1"), v2 = recordField(rt, code + "08E2");
  std::string first;
  if (v1.isString()) first = xb::trimmed(v1.asString());
  // Date 0 is the empty date and leaves first blank, so the clock line can still be chosen.
  if (v1.isDate() && v1.asDate() != 0) first = dayText(v1.asDate());
  const std::string second = xb::trimmed(v2);
  if (!first.empty() || !second.empty()) return "Extras la: " + first + (second.empty() ? "" : " " + second);
  int64_t day = 0;
  double seconds = 0;
  xb::dayAndTime(rt.clock(), day, seconds);
  return "Exportat la: " + dayText(day) + " " + xb::timeOfDay(seconds).substr(0, 5);
}

std::string sPerioada(Runtime& rt) {
  const Value v = recordField(rt, selectedCode(rt) + "01");
  // Only a text that is not blank is taken from the record's field 01; otherwise the variable
  // NUMEPERIOADA supplies the period.
  if (v.isString() && !xb::alltrim(v.asString()).empty()) return xb::trimmed(v.asString());
  return xb::make::textOf(rt.getVarOr("NUMEPERIOADA"));
}

void registerExports(Runtime& rt) {
  rt.registerFunction("TRSFCOL", [](Runtime&, Args& a) { return str(trsfCol(int(a.integer(0)))); });
  rt.registerFunction("INELIST", [](Runtime&, Args& a) { return logical(inEList(a[0], int(a.integer(1)))); });
  rt.registerFunction("DEXTEXP", [](Runtime& rt, Args&) { return str(dExtExp(rt)); });
  rt.registerFunction("SPERIOADA", [](Runtime& rt, Args&) { return str(sPerioada(rt)); });
  rt.registerFunction("EMPTYFLD", [](Runtime&, Args& a) { return emptyFld(a.str(0)); });
  rt.registerFunction("XTIPTOT", [](Runtime&, Args& a) {
    const FieldInfo f = fieldInfo(a[2]);
    const std::string flag = a.str(1);
    // The third argument may be a kind letter or a whole descriptor, whose own kind is then used.
    // An empty flag counts as a blank one.
    return str(totalLetter(xTipTot(a.str(0), flag.empty() ? ' ' : flag[0], a[2].isString() ? a.str(2) : f.kind)));
  });
  // CALCVALTOT(entry, [value]): entry {field code, accumulator, kind "S"/"E"/"U", state 0 unset, 1 set,
  // 2 blanked}, updated in place by the value (default: the field of the current record).
  rt.registerFunction("CALCVALTOT", [](Runtime& rt, Args& a) {
    // An argument that is not an array of at least four elements gives NIL, and nothing is
    // changed.
    if (!a[0].isArray() || a[0].arrayPtr()->items.size() < 4) return Value();
    auto& it = a[0].arrayPtr()->items;
    const std::string code = xb::trimmed(it[0]);
    const std::string k = it[2].isString() ? it[2].asString() : "";
    TotalEntry e;
    // A letter other than S, E or U gives the kind None.
    e.kind = k == "S" ? TotalKind::Sum : k == "E" ? TotalKind::Equal : k == "U" ? TotalKind::Unique : TotalKind::None;
    e.acc = it[1];
    // Clamped before the cast, so a number from outside cannot produce a state that does not
    // exist: 7 becomes 2, -1 becomes 0.
    e.state = TotalEntry::State(std::clamp(frame::intOf(it[3]), 0, 2));
    const Value d = descriptorOf(rt, code);
    const Value v = a.has(1) ? a[1] : recordField(rt, code);
    // The blank to compare with follows the field's descriptor; for a code without one it follows
    // the type of the value, with logical for whatever is not text, number or date.
    calcValTot(e, v, d.isNil() ? emptyFld(v.isString() ? "C" : v.isNumber() ? "N" : v.isDate() ? "D" : "L")
                               : emptyFld(descKind(d)));
    // The accumulator and state go back into the caller's array, so the next call with the same
    // entry continues the total.
    it[1] = e.acc;
    it[3] = Value::integer(int(e.state));
    return e.acc;
  });
  rt.registerFunction("XINDEXKEY", [](Runtime& rt, Args& a) { return str(xIndexKey(rt, a[0])); });
  // BLDANTET(list, @heading lines, @name) -> the list exists: its heading (the company data without one).
  rt.registerFunction("BLDANTET", [](Runtime& rt, Args& a) {
    const std::string code = selectedCode(rt), nr = listNumber(a[0]);
    const ListDef def = readListDef(rt, code, nr);
    // When the list does not exist, the two reference arguments are left as the caller passed
    // them.
    if (!def.found) {
      frame::showError(rt, "Lista inexistenta: " + code + "5" + nr);
      return logical(false);
    }
    Value lines = Value::newArray();
    for (const std::string& l : def.heading) lines.arrayPtr()->items.push_back(str(l));
    // The heading has at least one line even for a list defined without any.
    if (def.heading.empty()) lines.arrayPtr()->items.push_back(str(xb::trimmed(shell::socData(rt))));
    a.set(1, lines);
    a.set(2, str(def.name));
    return logical(true);
  });
  // BLD_FILTCB(filter): the filter's action, its field codes turned into stored names (NIL for none).
  rt.registerFunction("BLD_FILTCB", [](Runtime& rt, Args& a) {
    const std::string f(xb::alltrim(a.str(0)));
    // Evaluating the text of a block yields the block itself, not the filter's result: the caller
    // gets an action to run for each record.
    return f.empty() ? Value() : rt.evalText("{|| " + storedNames(rt, f) + " }");
  });
  rt.registerFunction("X_EXTERN", [](Runtime& rt, Args& a) {
    // A missing list argument becomes "", which xExtern() takes as every field.
    return logical(xExtern(rt, a.str(0), a.str(1), listNumber(a[2])));
  });
  rt.registerFunction("X_CENTRALIZARE", [](Runtime& rt, Args& a) {
    xCentralizare(rt, a.str(0), listNumber(a[1]));
    return Value();
  });
}

}  // namespace userfiles
