// Small value functions of the formulas: date differences, digits, the
// station's section, duplicate keys, index keys and the text fields of an
// import line.
#include <cstdlib>

#include "frame/frame.h"
#include "frame/forms.h"
#include "frame/tables.h"
#include "userfiles/fnfis.h"
#include "userfiles/fnlib.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"

namespace userfiles {

using xb::make::logical;
using xb::make::num;
using xb::make::str;

// Counts the whole months strictly between the two dates' months, then adds the part of the first
// month left and the part of the last month used. From 15 January 2023 to 10 March 2024 that is 1
// year and 1 + 16/31 + 10/31, about 1.84 months.
bool difDateYm(int64_t to, int64_t from, int* years, double* months) {
  *years = 0;
  *months = 0;
  // Zero stands for a missing date. The results are already zeroed, so a refused pair leaves no
  // stale values.
  if (to == 0 || from == 0 || to < from) return false;
  int ty, tm, td, fy, fm, fd;
  xb::ymdFromJulian(to, ty, tm, td);
  xb::ymdFromJulian(from, fy, fm, fd);
  // Kept as doubles so that the divisions below are not integer ones.
  const double dt = xb::daysInMonth(ty, tm), df = xb::daysInMonth(fy, fm);
  const double fraction = td / dt + (df - fd) / df;
  int m = tm - (fm + 1), y = ty - fy;
  // Borrows a year. From 10 March 2023 to 20 March 2024, m goes from -1 to 11 and y from 1 to 0,
  // giving 12.32 months.
  if (tm < fm + 1) {
    m += 12;
    y -= 1;
  }
  // Months stay months (a year and a bit is 12.x months of year 0), but two
  // dates of one month of one year are not a negative year.
  double total = m + fraction;
  // From 5 to 20 March 2024 the borrow leaves y at -1 and a total of 12.48; taking the 12 off
  // gives 0.48, which is 15/31.
  if (y < 0) {
    y = 0;
    total -= 12;
  }
  *years = y;
  *months = total;
  return true;
}

// The line and the position in it live in the runtime, so one tFLD call can continue where the
// last one stopped.
TextLine& textLine(Runtime& rt) { return rt.state<TextLine>(); }

// Text in a is a separator, a number is a width. A positive field starts from a given place, zero
// continues at l.pos; an unset l.pos means the line is used up and gives an empty text.
std::string tfld(TextLine& l, const Value& a, int field, const std::string& quote) {
  const std::string& s = l.line;
  std::string out;
  if (a.isString()) {
    const std::string& sep = a.asString();
    size_t start = 0;
    if (field > 0) {
      // In a;b;c with separator ; and field 2, one separator is skipped, start becomes 2, the
      // result is b and l.pos becomes 4, so the next call with field 0 gives c.
      for (int i = 1; i < field; ++i) {
        const size_t p = sep.empty() ? std::string::npos : s.find(sep, start);
        if (p == std::string::npos) {
          l.pos.reset();
          return "";
        }
        start = p + sep.size();
      }
    } else {
      if (!l.pos) return "";
      start = *l.pos;
    }
    const size_t end = sep.empty() ? std::string::npos : s.find(sep, start);
    // The last field has no separator after it: the rest of the line is taken and the position
    // cleared.
    if (end == std::string::npos) {
      out = start < s.size() ? s.substr(start) : "";
      l.pos.reset();
    } else {
      out = s.substr(start, end - start);
      l.pos = end + sep.size();
    }
  } else {
    const size_t width = a.asNumber() > 0 ? size_t(a.asNumber()) : 0;
    size_t start;
    if (field > 0) {
      // With a width, field is a character position counted from 1, not a field number: width 4 at
      // 3 in ABCDEFGH gives CDEF, and the next call gives GH.
      start = size_t(field - 1);
    } else {
      if (!l.pos) return "";
      start = *l.pos;
    }
    out = start < s.size() ? s.substr(start, width) : "";
    if (start + width >= s.size())
      l.pos.reset();
    else
      l.pos = start + width;
  }
  // One pair of quotes is removed, and only when both ends carry it; the length test keeps a lone
  // quote from counting as both.
  if (!quote.empty() && out.size() >= 2 * quote.size() && out.compare(0, quote.size(), quote) == 0 &&
      out.compare(out.size() - quote.size(), quote.size(), quote) == 0)
    out = out.substr(quote.size(), out.size() - 2 * quote.size());
  return out;
}

namespace {

Value difDateYmFn(Runtime&, Args& a) {
  int years = 0;
  double months = 0;
  // Anything that is not a date is passed as 0 and so refused. Arguments 2 and 3 are set even
  // then, to zero.
  const bool ok = difDateYm(a[0].isDate() ? a[0].asDate() : 0, a[1].isDate() ? a[1].asDate() : 0, &years, &months);
  a.set(2, num(years));
  a.set(3, Value::number(months, 0, 4));
  return logical(ok);
}

Value tfldFn(Runtime& rt, Args& a) {
  TextLine& l = textLine(rt);
  if (!l.active) frame::zEnd(rt, 1, "tFLD() nu este apelat din ext_fisT_adaugare()");
  if (!(a[1].isNil() || a[1].isNumber()))
    frame::zEnd(rt, 1, "parametru numar ordine cimp/numar ordine caracter in tFLD()");
  if (!(a[0].isString() || a[0].isNumber())) frame::zEnd(rt, 1, "parametru caracter separator/lungime cimp in tFLD()");
  // Only an omitted number means continue; a given 0 or negative number is raised to 1.
  const int field = a[1].isNumber() ? std::max(1, int(a[1].asNumber())) : 0;
  return str(tfld(l, a[0], field, a[2].isString() ? a[2].asString() : ""));
}

Value salChDubla(Runtime& rt, Args& a) {
  auto& areas = xdb::workAreas(rt);
  const int n = a[2].isString() ? areas.areaOfAlias(xb::trimmed(a[2].asString())) : areas.currentArea();
  xdb::Area* area = areas.area(n);
  if (!area) return logical(false);
  const std::string op = a[3].isString() ? a[3].asString() : xb::make::textOf(rt.getVarOr("X_OPER"));
  const bool adding = !op.empty() && op[0] == 'A';
  dbf::Table& t = *area->table;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  const size_t o = size_t(a.integer(1, 1));
  if (o < 1 || o > t.indexCount()) return logical(false);
  areas.prepare(*area);
  t.setOrder(o);
  const std::string key = areas.seekKey(*area, a[0]);
  bool dup = t.seek(key);
  // When not adding, the record being edited may match itself. The next record in key order is
  // then checked, and it is a duplicate only if its key begins with the same text.
  if (dup && !adding && t.recno() == rec) {
    t.skip(1);
    dup = !t.eof() && t.currentKey().compare(0, key.size(), key) == 0;
  }
  t.setOrder(order);
  t.goTo(rec);
  return logical(dup);
}

Value salVfCode(Runtime& rt, Args& a) {
  Value check;
  if (a[1].isString() && !xb::alltrim(a[1].asString()).empty()) {
    try {
      // Wrapped as a code block, so evaluating the text here yields the block without running the
      // check itself.
      check = rt.evalText("{|| " + a[1].asString() + " }");
    } catch (const xb::XbError&) {
      frame::zEnd(rt, 1, "sintaxa eronata in parametrul 'Verificare articol gasit' din sal_vfcode()");
    }
  }
  return logical(frame::vfCode(rt, a[0], check, int(a.integer(2, 1))));
}

Value indVal(Runtime& rt, Args& a) {
  xdb::Area* area = xdb::workAreas(rt).current();
  const int64_t o = a.integer(0, 1);
  // Orders count from 1 and keys from 0; the range is tested before the subtraction.
  if (!area || o < 1 || size_t(o) > area->keys.size() || !area->keys[size_t(o - 1)]) return Value();
  return rt.eval(*area->keys[size_t(o - 1)]->expr);
}

// SAL_GPARAM: one text edited in a small form; the value receives it trimmed.
Value salGParam(Runtime& rt, Args& a) {
  if (!(a[1].isNil() || a[1].isString())) frame::zEnd(rt, 1, "parametru titlu, functia: sal_GParam()");
  if (!(a[2].isNil() || a[2].isString())) frame::zEnd(rt, 1, "parametru titlu cimp, functia: sal_GParam()");
  // Compiles a formula only to check it, so a syntax error ends the program before the form is
  // shown. Nil and blank texts pass.
  auto compiles = [&](const Value& e, const char* message) {
    if (e.isNil()) return;
    if (!e.isString()) frame::zEnd(rt, 1, message);
    if (xb::alltrim(e.asString()).empty()) return;
    try {
      rt.compile(e.asString());
    } catch (const xb::XbError&) {
      frame::zEnd(rt, 1, message);
    }
  };
  compiles(a[3], "parametru formula ajutor, functia: sal_GParam()");
  compiles(a[4], "parametru formula validare, functia: sal_GParam()");
  // A first argument that is not text starts the form with 50 blanks; the argument is written back
  // only when the form is accepted.
  Value value = a[0].isString() ? a[0] : str(std::string(50, ' '));
  const bool ok = frame::getParam(rt, value, a[1], a[2], a[3], a[4], Value(), Value(), Value());
  if (ok) a.set(0, str(xb::trimmed(value)));
  return logical(ok);
}

}  // namespace

void registerValueFunctions(Runtime& rt) {
  rt.registerFunction("SAL_GPARAM", salGParam);
  rt.registerFunction("DIFDATEYM", difDateYmFn);
  rt.registerFunction("X_ISALLDIGIT", [](Runtime&, Args& a) {
    const std::string s = a.str(0);
    // An empty text has no character to fail on and so counts as all digits.
    for (char c : s)
      if (c < '0' || c > '9') return logical(false);
    return logical(true);
  });
  rt.registerFunction("UT", [](Runtime&, Args&) {
    // getenv() gives null for an unset variable, which is turned into an empty text.
    const char* s = std::getenv("SECTIA");
    return str(s ? s : "");
  });
  rt.registerFunction("_", [](Runtime&, Args&) { return logical(true); });
  rt.registerFunction("TFLD", tfldFn);
  rt.registerFunction("SAL_CHDUBLA", salChDubla);
  rt.registerFunction("SAL_VFCODE", salVfCode);
  rt.registerFunction("INDVAL", indVal);
}

}  // namespace userfiles
