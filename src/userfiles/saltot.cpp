/*
 * Accumulates the totals of list columns, one entry for a column and a group. xTipTot picks the
 * kind of total from the list, the flag and the field kind; calcValTot then takes in the records
 * one at a time. resetTotal has to run between groups, because a blanked entry does not recover by
 * itself. The state, not the content of acc, tells whether a value has been taken.
 */
#include "userfiles/saltot.h"

#include "xbase/ops.h"
#include "xbase/text.h"

namespace userfiles {

TotalKind xTipTot(const std::string& listKind, char flag, const std::string& fieldKind) {
  const bool text = fieldKind == "C" || fieldKind == "T";
  // A U flag on a field that is not text is handled as T, so a date becomes Equal and a number Sum
  // in either kind of list.
  if (flag == 'U') {
    if (text) return TotalKind::Unique;
    flag = 'T';
  }
  const bool textOrDate = text || fieldKind == "D";
  if (listKind == "C") {
    if (textOrDate && (flag == 'X' || flag == 'T')) return TotalKind::Equal;
    if (fieldKind == "N" && flag == 'X') return TotalKind::Equal;
    if (fieldKind == "N" && flag == 'T') return TotalKind::Sum;
    return TotalKind::None;
  }
  if (flag == 'T') {
    if (textOrDate) return TotalKind::Equal;
    if (fieldKind == "N") return TotalKind::Sum;
  }
  return TotalKind::None;
}

std::string totalLetter(TotalKind k) {
  switch (k) {
    case TotalKind::Sum:
      return "S";
    case TotalKind::Equal:
      return "E";
    case TotalKind::Unique:
      return "U";
    case TotalKind::None:
      break;
  }
  return "";
}

Value emptyFld(const std::string& kind) {
  if (kind == "C" || kind == "T") return Value::string("");
  if (kind == "N") return Value::integer(0);
  if (kind == "D") return Value::date(0);
  if (kind == "L") return Value::logical(false);
  return Value();
}

namespace {

bool emptyValue(const Value& v) {
  if (v.isString()) return xb::alltrim(v.asString()).empty();
  if (v.isNumber()) return v.asNumber() == 0;
  if (v.isDate()) return v.asDate() == 0;
  if (v.isLogical()) return !v.asBool();
  return v.isNil();
}

bool same(const Value& a, const Value& b) {
  if (a.isString() && b.isString()) return xb::rtrim(a.asString()) == xb::rtrim(b.asString());
  if (a.isNumber() && b.isNumber()) return a.asNumber() == b.asNumber();
  if (a.isDate() && b.isDate()) return a.asDate() == b.asDate();
  if (a.isLogical() && b.isLogical()) return a.asBool() == b.asBool();
  return a.isNil() && b.isNil();
}

// The value taken when fresh, the total blanked once another value differs.
void keepIfSame(TotalEntry& e, const Value& v, const Value& blank, bool fresh) {
  if (fresh) {
    e.acc = v;
    e.state = TotalEntry::Set;
  } else if (e.state == TotalEntry::Set && !same(e.acc, v)) {
    // Blanked lasts until resetTotal: the values A, A, B, A end blank, since neither branch
    // touches the entry after B.
    e.acc = blank;
    e.state = TotalEntry::Blanked;
  }
}

}  // namespace

void calcValTot(TotalEntry& e, const Value& v, const Value& blank) {
  switch (e.kind) {
    case TotalKind::Sum:
      // An unset entry counts from 0 without reading acc, which is still NIL in a new entry.
      e.acc = Value::number((e.state == TotalEntry::Unset ? 0 : e.acc.asNumber()) + v.asNumber());
      e.state = TotalEntry::Set;
      break;
    case TotalKind::Equal:
      keepIfSame(e, v, blank, e.state == TotalEntry::Unset);
      break;
    case TotalKind::Unique:
      // Empty values take no part: "", "X", "" still totals to X here, where Equal would have
      // blanked at the X.
      if (emptyValue(v)) break;
      keepIfSame(e, v, blank, e.state == TotalEntry::Unset || (e.state == TotalEntry::Set && emptyValue(e.acc)));
      break;
    case TotalKind::None:
      break;
  }
}

void resetTotal(TotalEntry& e) {
  e.state = TotalEntry::Unset;
  e.acc = e.kind == TotalKind::Sum ? Value::integer(0) : Value();
}

}  // namespace userfiles
