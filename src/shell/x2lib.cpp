// The range that holds a document, the last numbers of open ranges and the
// messages of a number outside its range.
#include <algorithm>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "services/numbers.h"
#include "shell/x2.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell {

namespace {

std::string field(dbf::Table& t, const char* name) {
  const int f = t.fieldIndex(name);
  return f >= 0 ? std::string(xb::rtrim(t.getString(size_t(f)))) : std::string();
}

int64_t dateField(dbf::Table& t, const char* name) {
  const int f = t.fieldIndex(name);
  return f >= 0 ? xb::dateFromDtos(t.getString(size_t(f))) : 0;
}

int yearOf(int64_t day) {
  int y = 0, m = 0, d = 0;
  if (day > 0) xb::ymdFromJulian(day, y, m, d);
  return y;
}

void addFlag(std::string& flags, char c) {
  if (flags.find(c) == std::string::npos) flags += c;
}

// Numbers are texts of one width: another width lies outside every range.
bool between(const std::string& n, const std::string& lo, const std::string& hi) {
  const std::string v = xb::trimmed(n), a = xb::trimmed(lo), b = xb::trimmed(hi);
  return !v.empty() && v.size() == a.size() && a <= v && v <= b;
}

bool noSpecialNumber(const std::string& type) {
  const std::string t = xb::upper(xb::trimmed(type));
  return t == "FA" || t == "FB";
}

// The x2 table of the catalogue when it is open.
dbf::Table* rangesTable(Runtime& rt) { return frame::tableOf(rt, "x2"); }

// Puts the table back on its order and record, on every path.
struct Keep {
  dbf::Table& t;
  uint32_t rec;
  size_t order;
  explicit Keep(dbf::Table& table) : t(table), rec(table.recno()), order(table.order()) {}
  ~Keep() {
    t.setOrder(order);
    t.goTo(rec);
  }
};

// The record tests, each tried only after the one before it passed.
bool test1(dbf::Table& t, std::string& flags, int64_t date, const std::string& series) {
  if (xb::upper(field(t, "SX2D0")) != xb::upper(xb::trimmed(series))) return false;
  addFlag(flags, 's');
  const int64_t from = dateField(t, "SX2A1"), to = dateField(t, "SX2A2");
  if (date <= 0 || from <= 0 || date < from || (to > 0 && date > to)) return false;
  addFlag(flags, 'd');
  return true;
}

bool test2(Runtime& rt, dbf::Table& t, std::string& flags, int64_t date, const std::string& docType,
           const std::string& series, const std::string& nrRs, const std::string& nrFac) {
  if (!test1(t, flags, date, series)) return false;
  // Ranges and documents that carry no special-regime number pass that test.
  if (!noSpecialNumber(field(t, "SX2C0")) && !noSpecialNumber(docType) &&
      !between(nrRs, field(t, "SX2D1"), x2MaxNrRs(rt)))
    return false;
  addFlag(flags, 'r');
  return between(nrFac, field(t, "SX2E1"), x2MaxNrDoc(rt));
}

// The ranges of the journal declared in the date's year, in file order: a
// range begun in an earlier year is declared again for the new one. The
// table stays on the first that passes.
template <class Test>
bool search(Runtime& rt, const std::string& journal, int64_t date, Test test) {
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  const int slot = frame::slotOf(rt, "x2");
  if (slot <= 0 || (!areas.area(slot) && !tables.tryUse("x2", "S"))) return false;
  dbf::Table& t = *areas.area(slot)->table;
  areas.selectArea(slot);
  frame::KeepPlace place(t);
  t.setOrder(1);
  const std::string jr = frame::padded(journal, 4);
  const int year = yearOf(date);
  char y[8];
  std::snprintf(y, sizeof y, "%04d", std::clamp(year, 0, 9999));
  const std::string key = jr + y;
  if (t.seek(key, false))
    for (; !t.eof() && frame::padded(field(t, "SX2B1"), 4) == jr && yearOf(dateField(t, "SX2A1")) == year; t.skip(1))
      if (test(t)) {
        place.stay = true;
        break;
      }
  areas.selectArea(caller);
  return place.stay;
}

// The last number of a range whose end is open: the highest of its width,
// unless the next range of the same kind (order) begins before it. The
// following records that repeat the range's first number and each of the
// `repeat` fields are passed over first.
std::string lastOfOpenRange(Runtime& rt, dbf::Table& t, size_t order, const char* firstField,
                            const std::vector<const char*>& sameFields, const std::vector<const char*>& repeat) {
  const std::string first = xb::trimmed(field(t, firstField));
  const std::string highest = services::maxDocNumber(first);
  auto valuesOf = [&](const std::vector<const char*>& fields) {
    std::vector<std::string> v;
    for (auto* f : fields) v.push_back(field(t, f));
    return v;
  };
  const std::vector<std::string> same = valuesOf(sameFields), repeated = valuesOf(repeat);
  Keep keep(t);
  t.setOrder(order);
  t.goTo(keep.rec);
  auto sameKind = [&] { return valuesOf(sameFields) == same; };
  t.skip(1);
  if (!repeat.empty())
    while (!t.eof() && sameKind() && valuesOf(repeat) == repeated && xb::trimmed(field(t, firstField)) == first) t.skip(1);
  if (t.eof() || !sameKind()) return highest;
  const std::string next = xb::trimmed(field(t, firstField));
  if (first > next) frame::zEnd(rt, 1, "incoerenta in fisierul Numerotare dcumente");
  return highest < next ? highest : xDecrNrDoc(next);
}

}  // namespace

bool x2Search1(Runtime& rt, std::string& flags, const std::string& journal, int64_t date, const std::string& series) {
  return search(rt, journal, date, [&](dbf::Table& t) { return test1(t, flags, date, series); });
}

bool x2Search2(Runtime& rt, std::string& flags, const std::string& journal, int64_t date, const std::string& docType,
               const std::string& series, const std::string& nrRs, const std::string& nrFac) {
  return search(rt, journal, date,
                [&](dbf::Table& t) { return test2(rt, t, flags, date, docType, series, nrRs, nrFac); });
}

std::string x2MaxNrRs(Runtime& rt) {
  dbf::Table* t = rangesTable(rt);
  if (!t || t->eof()) return "";
  const std::string last = field(*t, "SX2D2");
  if (!xb::trimmed(last).empty()) return xb::trimmed(last);
  return lastOfOpenRange(rt, *t, 3, "SX2D1", {"SX2B1", "SX2D0"}, {});
}

std::string x2MaxNrDoc(Runtime& rt) {
  dbf::Table* t = rangesTable(rt);
  if (!t || t->eof()) return "";
  const std::string last = field(*t, "SX2E2");
  if (!xb::trimmed(last).empty()) return xb::trimmed(last);
  // A range declared again under the same distinction does not end itself.
  return lastOfOpenRange(rt, *t, 4, "SX2E1", {"SX2B1"}, {"SX2B1", "SX2EPI"});
}

std::string x2MesErrNrDoc(const std::string& flags, int64_t date, const std::string& series) {
  auto has = [&](char c) { return flags.find(c) != std::string::npos; };
  if (!has('s') || !has('d')) {
    int y = 0, m = 0, d = 0;
    if (date > 0) xb::ymdFromJulian(date, y, m, d);
    char when[16] = "  .  .    ";
    if (date > 0) std::snprintf(when, sizeof when, "%02d.%02d.%04d", d, m, y);
    return "Nu exista interval declarat pt.nr.serie regim sp. " + xb::trimmed(series) + "/" + when + "!";
  }
  if (!has('r')) return "Nr.regim sp.in afara intervalului!";
  return "Nr.fac.in afara intervalului!";
}

std::string xDecrNrDoc(std::string_view number) {
  std::string s(number);
  size_t end = s.size();
  while (end > 0 && !(s[end - 1] >= '0' && s[end - 1] <= '9')) --end;
  if (end == 0) return s;
  size_t begin = end;
  while (begin > 0 && s[begin - 1] >= '0' && s[begin - 1] <= '9') --begin;
  // Borrow from the right; a group of zeros wraps to nines.
  for (size_t i = end; i-- > begin;) {
    if (s[i] != '0') {
      --s[i];
      return s;
    }
    s[i] = '9';
  }
  return s;
}

bool val1X2(Runtime& rt, std::string& flags, int64_t date, const std::string& series) {
  dbf::Table* t = rangesTable(rt);
  return t && !t->eof() && test1(*t, flags, date, series);
}

bool val2X2(Runtime& rt, std::string& flags, int64_t date, const std::string& docType, const std::string& series,
            const std::string& nrRs, const std::string& nrFac) {
  dbf::Table* t = rangesTable(rt);
  return t && !t->eof() && test2(rt, *t, flags, date, docType, series, nrRs, nrFac);
}

void registerSeries(Runtime& rt) {
  using xb::Args;
  auto day = [](const Value& v) { return v.isDate() ? v.asDate() : int64_t(0); };
  auto flagsOf = [](Args& a) { return a[0].isString() ? a[0].asString() : std::string(); };
  rt.registerFunction("X2_1SRINT", [=](Runtime& rt, Args& a) {
    std::string flags = flagsOf(a);
    const bool ok = x2Search1(rt, flags, a.str(1), day(a[2]), a.str(3));
    a.set(0, Value::string(flags));
    return Value::logical(ok);
  });
  rt.registerFunction("X2_2SRINT", [=](Runtime& rt, Args& a) {
    std::string flags = flagsOf(a);
    const bool ok = x2Search2(rt, flags, a.str(1), day(a[2]), a.str(3), a.str(4), a.str(5), a.str(6));
    a.set(0, Value::string(flags));
    return Value::logical(ok);
  });
  rt.registerFunction("VAL_1X2", [=](Runtime& rt, Args& a) {
    std::string flags = flagsOf(a);
    const bool ok = val1X2(rt, flags, day(a[1]), a.str(2));
    a.set(0, Value::string(flags));
    return Value::logical(ok);
  });
  rt.registerFunction("VAL_2X2", [=](Runtime& rt, Args& a) {
    std::string flags = flagsOf(a);
    const bool ok = val2X2(rt, flags, day(a[1]), a.str(2), a.str(3), a.str(4), a.str(5));
    a.set(0, Value::string(flags));
    return Value::logical(ok);
  });
  rt.registerFunction("X2_MAXNRRS", [](Runtime& rt, Args&) { return Value::string(x2MaxNrRs(rt)); });
  rt.registerFunction("X2_MAXNRDOC", [](Runtime& rt, Args&) { return Value::string(x2MaxNrDoc(rt)); });
  rt.registerFunction("X2_MESERR_NRDOC",
                      [=](Runtime&, Args& a) { return Value::string(x2MesErrNrDoc(a.str(0), day(a[1]), a.str(2))); });
  rt.registerFunction("X_DECRNRDOC", [](Runtime&, Args& a) { return Value::string(xDecrNrDoc(a.str(0))); });
  rt.registerFunction("HLP_NRRS", [](Runtime& rt, Args& a) { return Value::logical(hlpNrrs(rt, a[0], a[1])); });
}

}  // namespace shell
