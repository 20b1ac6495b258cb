// The lookups of constants and interval functions that formulas call.
#include "partners/cf.h"

#include <cmath>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/dict.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;

namespace {

// Turns a code written in a formula into its value. An Opened object makes the tables available,
// findConstant stands cf on the code's record, and the record's TIP decides whether the answer is
// stored there or must be worked out from the intervals that intervalsOf collects from funi.
// intervalValue and inverseValue do the arithmetic on plain vectors and touch no table, so screens
// can use them as well. Failures of coFct and coDict pass through report, which puts the name kept
// by calcFld in front of them.
constexpr size_t kCode = 12;

struct CalcState {
  std::string field;
};

// Halves go away from zero, the sign being put back after rounding the magnitude: 2.5 gives 3 and
// -2.5 gives -3.
double round0(double v) { return std::floor(std::fabs(v) + 0.5) * (v < 0 ? -1 : 1); }

double roundTo(double v, int decimals) {
  const double p = std::pow(10.0, decimals);
  return round0(v * p) / p;
}

// A missing field and the end of the table both read as 0, so callers need no test of their own.
double fieldNum(dbf::Table& t, const char* name) {
  int f = t.fieldIndex(name);
  return f >= 0 && !t.eof() ? t.getNumber(size_t(f)) : 0;
}

// Opens the tables a lookup needs for its scope when the caller has not.
class Opened {
 public:
  Opened(Runtime& rt, std::initializer_list<const char*> aliases) : rt_(rt), tables_(rt) {
    for (const char* a : aliases) tables_.tryUse(a, "S", num(0));
    // Opening tables can change the selected area; the caller's is selected again so that its own
    // field references still resolve there.
    xdb::workAreas(rt).selectArea(tables_.callerArea());
  }
  dbf::Table* table(const char* alias) {
    xdb::Area* a = frame::areaOf(rt_, alias);
    return a ? a->table.get() : nullptr;
  }

 private:
  Runtime& rt_;
  frame::OpenTables tables_;
};

// The record of a constant, the table left on it; null when there is none.
dbf::Table* findConstant(Opened& o, const std::string& code) {
  // The code is padded to the key's 12 characters, so "AB" does not find "ABC". Skipping deleted
  // records may run on into another code, hence the second comparison of COD.
  dbf::Table* t = o.table("cf");
  if (!t) return nullptr;
  if (t->indexCount() >= 1) t->setOrder(1);
  if (!t->seek(frame::padded(code, kCode), false)) return nullptr;
  while (!t->eof() && t->deleted()) t->skip(1);
  if (t->eof() || frame::fieldText(*t, "COD") != frame::padded(code, kCode)) return nullptr;
  return t;
}

// Collects the undeleted intervals in index order, which matters because the calculations take the
// first one that fits. The position in funi is put back, since an open intervals window may be
// standing on it.
std::vector<Interval> intervalsOf(Opened& o, const std::string& code) {
  std::vector<Interval> out;
  dbf::Table* t = o.table("funi");
  if (!t) return out;
  const uint32_t rec = t->recno();
  if (t->indexCount() >= 1) t->setOrder(1);
  const std::string key = frame::padded(code, kCode);
  if (t->seek(key, false))
    for (; !t->eof() && frame::fieldText(*t, "COD") == key; t->skip(1))
      if (!t->deleted())
        out.push_back({fieldNum(*t, "ARGI"), fieldNum(*t, "ARGS"), fieldNum(*t, "CFIX"), fieldNum(*t, "CPRO")});
  t->goTo(rec);
  return out;
}

// The message of a lookup with the field being calculated before it; stored,
// or shown (collected in batch mode) when the caller gave nowhere to store it.
void report(Runtime& rt, const std::string& text, std::string* error) {
  // Called without a name, calcFld just reads. With the field SUMA the text becomes "Cimp SUMA:
  // COFCT() - argument eronat !".
  const std::string field = calcFld(rt);
  const std::string full = field.empty() ? text : "Cimp " + field + ": " + text;
  if (error) {
    *error = full;
  } else if (frame::batchMode(rt)) {
    frame::collectBatch(rt, "*** " + full);
  } else {
    frame::showError(rt, full);
  }
}

}  // namespace

bool intervalValue(const std::vector<Interval>& intervals, char kind, double x, double* value, std::string* message) {
  *value = 0;
  if (intervals.empty()) {
    *message = "cod functie eronat !";
    return false;
  }
  for (const Interval& i : intervals) {
    bool covers = false;
    if (kind == 'F')
      covers = i.lower <= x && x < i.upper;
    else if (kind == 'I')
      covers = round0(i.lower) <= x && x <= round0(i.upper);
    else
      covers = i.lower <= x && x <= i.upper;
    if (!covers) continue;
    *value = kind == 'P' ? i.fixed + (x - i.lower) * i.percent / 100 : i.fixed;
    return true;
  }
  *message = "argument in afara limitelor !";
  return false;
}

bool inverseValue(const std::vector<Interval>& intervals, double net, double* gross, double* difference,
                  std::string* message) {
  *gross = *difference = 0;
  if (intervals.empty()) {
    *message = "cod functie eronat !";
    return false;
  }
  for (const Interval& i : intervals) {
    // Solves net = g - (fixed + (g - lower) * k) for g. With lower 1000, fixed 100, 10 percent and
    // net 1350: (1350 + 100 - 100) / 0.9 = 1500, difference 150.
    const double k = i.percent / 100;
    double g;
    // At 100 percent the divisor 1 - k would be zero. The net is then the same, lower - fixed,
    // across the whole interval, so the lower limit stands for all of it.
    if (i.percent == 100) {
      g = i.lower;
      if (std::fabs(net - (i.lower - i.fixed)) > 1e-9) continue;
    } else {
      g = round0((net + i.fixed - i.lower * k) / (1 - k));
      if (g < i.lower || g > i.upper) continue;
    }
    *gross = g;
    *difference = g - net;
    return true;
  }
  *message = "argument in afara limitelor !";
  return false;
}

bool funiDirCalc(Runtime& rt, const Value& code, const std::string& kind, const Value& x, double* value,
                 std::string* message) {
  *value = 0;
  if (!code.isString() || !x.isNumber()) {
    *message = "apel eronat !";
    return false;
  }
  // The kind comes from the caller and cf is not consulted; an empty kind counts as progressive.
  Opened o(rt, {"funi"});
  return intervalValue(intervalsOf(o, code.asString()), kind.empty() ? 'P' : xb::upperChar(kind[0]), x.asNumber(),
                       value, message);
}

bool funiInvCalc(Runtime& rt, const Value& code, const Value& net, double* difference, double* argument,
                 std::string* message) {
  *difference = *argument = 0;
  if (!code.isString() || !net.isNumber()) {
    *message = "apel eronat !";
    return false;
  }
  Opened o(rt, {"funi"});
  // The outputs change places here: inverseValue gives the gross first, this function the
  // difference first.
  return inverseValue(intervalsOf(o, code.asString()), net.asNumber(), argument, difference, message);
}

Value coFct(Runtime& rt, const Value& code, const Value& x, const Value& decimals, std::string* error) {
  auto rounded = [&](double v) {
    return decimals.isNumber() ? Value::number(roundTo(v, int(decimals.asInt())), 0, int(decimals.asInt()))
                               : Value::number(v);
  };
  if (!code.isString()) {
    report(rt, "COFCT() - argument eronat !", error);
    return rounded(0);
  }
  const std::string name(xb::alltrim(code.asString()));
  // Both tables are opened at once because the kind, and so the need for funi, is known after cf
  // has been read.
  Opened o(rt, {"cf", "funi"});
  dbf::Table* t = findConstant(o, name);
  if (!t) {
    report(rt, "COFCT(), " + name + " - constanta/functie inexistenta !", error);
    return rounded(0);
  }
  const std::string kind(xb::alltrim(frame::fieldText(*t, "TIP")));
  if (kind == "C") return rounded(fieldNum(*t, "VALOARE"));
  // Codes are returned as text with their padding; decimals has no effect on them.
  if (kind == "O" || kind == "D") return str(frame::fieldText(*t, "VALCOD"));
  double v = 0;
  std::string message;
  if (!x.isNumber()) {
    message = "apel eronat !";
  } else if (intervalValue(intervalsOf(o, name), kind.empty() ? ' ' : kind[0], x.asNumber(), &v, &message)) {
    return rounded(v);
  }
  report(rt, "COFCT(), " + name + " - " + message, error);
  return rounded(0);
}

Value coDict(Runtime& rt, const Value& code, std::string* name, std::string* error) {
  if (!code.isString()) {
    report(rt, "CoDict() - argument eronat !", error);
    return Value();
  }
  const std::string c(xb::alltrim(code.asString()));
  Opened o(rt, {"cf"});
  dbf::Table* t = findConstant(o, c);
  if (!t) {
    report(rt, "CoDict(), " + c + " - constanta/functie inexistenta !", error);
    return Value();
  }
  // A constant of another kind gives nil without a message.
  if (xb::trimmed(frame::fieldText(*t, "TIP")) != "D") return Value();
  const std::string value = frame::fieldText(*t, "VALCOD");
  const std::string rubric = frame::padded(c, kCode);
  // The rubric's width: the LUNG of its first term.
  int width = -1;
  {
    Opened d(rt, {"dict"});
    if (dbf::Table* dt = d.table("dict")) {
      const uint32_t rec = dt->recno();
      if (dt->seek(rubric, false) && frame::fieldText(*dt, "RUB") == rubric) width = int(fieldNum(*dt, "LUNG"));
      dt->goTo(rec);
    }
  }
  if (width < 0) {
    report(rt, "CoDict(), " + c + " - Rubrica inexistenta !", error);
    return str(value);
  }
  // The term keeps the rubric's width, trailing blanks included, because the dictionary key
  // contains them: width 4 turns "AB" into "AB  ". A longer stored term is not cut to the width.
  const size_t len = std::max(size_t(width), xb::trimmed(value).size());
  const std::string term = value.substr(0, std::min(len, value.size()));
  std::string den;
  if (!vfDict(rt, rubric + term, &den, nullptr)) {
    report(rt, "CoDict(), " + term + " - Termen inexistent !", error);
    return str(term);
  }
  if (name) *name = den;
  return str(term);
}

// A string, even an empty one, replaces the stored name; anything else leaves it and just returns
// it.
std::string calcFld(Runtime& rt, const Value& name) {
  CalcState& s = rt.state<CalcState>();
  if (name.isString()) s.field = xb::trimmed(name.asString());
  return s.field;
}

std::string cfNume(const std::string& kind) {
  if (kind == "C") return "Constanta";
  if (kind == "D") return "Cod pe baza de dictionar";
  if (kind == "O") return "Cod";
  if (kind == "F") return "Functie cu cota fixa pe intervale zecimale";
  if (kind == "I") return "Functie cu cota fixa pe intervale intregi";
  if (kind == "P") return "Functie cu cota progresiva";
  return "";
}

std::string cfFuniPict(Runtime& rt, int area, const std::string& field, const std::string& kind) {
  xdb::Area* a = xdb::workAreas(rt).area(area);
  const int f = a ? a->table->fieldIndex(field) : -1;
  if (f < 0) {
    std::string caption = a ? xb::lower(a->alias) : std::to_string(area);
    if (a && frame::slotOf(rt, xb::lower(a->alias)) > 0)
      caption = frame::slot(rt, frame::slotOf(rt, xb::lower(a->alias))).userName;
    frame::zEnd(rt, 1, "structura in " + caption + ", cimpul " + field + " lipseste !");
  }
  const dbf::FieldDesc& d = a->table->field(size_t(f));
  const int ints = std::max(1, int(d.length) - int(d.decimals) - 1);
  std::string p(size_t(ints), '9');
  if (xb::upper(kind) != "I" && d.decimals > 0) p += "." + std::string(d.decimals, '9');
  return p;
}

}  // namespace partners
