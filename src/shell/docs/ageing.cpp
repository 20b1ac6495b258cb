// Ageing buckets of the overdue lists: the intervals of an interval
// function give the buckets, the function's value for a document's days
// overdue picks the one its amounts go into.
#include <algorithm>
#include <array>

#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "shell/docs/docs.h"
#include "shell/upcalls.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell::docs {

using frame::arrayOf;
using xb::make::num;

Value funiCitInt(Runtime& rt, const std::string& codeIn) {
  Value rows = Value::newArray();
  frame::OpenTables tables(rt);
  if (!tables.tryUse("funi", "S")) return rows;
  dbf::Table& t = *xdb::workAreas(rt).current()->table;
  const int fc = t.fieldIndex("COD"), fl = t.fieldIndex("ARGI"), fu = t.fieldIndex("ARGS"), fb = t.fieldIndex("CFIX");
  if (fc < 0 || fl < 0 || fu < 0 || fb < 0) return rows;
  const std::string code = xb::upper(xb::trimmed(codeIn));
  std::vector<std::array<double, 3>> found;
  // A scan, not a seek: the buckets are few and the index may be another's.
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted() || xb::upper(xb::trimmed(t.getString(size_t(fc)))) != code) continue;
    const double bucket = t.getNumber(size_t(fb));
    if (bucket == 0) continue;
    found.push_back({bucket, t.getNumber(size_t(fl)), t.getNumber(size_t(fu))});
  }
  std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a[0] < b[0]; });
  for (auto& f : found)
    rows.arrayPtr()->items.push_back(
        arrayOf({Value::number(f[0], 0, 2), Value::number(f[1], 0, 2), Value::number(f[2], 0, 2),
                 Value::number(0, 0, 2), Value::number(0, 0, 2)}));
  return rows;
}

void putXInt(Runtime& rt, const Value& function, const Value& rows, const Value& x, double amount, double currency) {
  // The interval functions belong to the constants of the partners' layer.
  const Value bucket = rt.callUpward(up::COFCT, {function, x});
  if (!bucket.isNumber()) return;
  for (const Value& row : frame::itemsOf(rows)) {
    if (frame::element(row, ab::Bucket).asNumber() != bucket.asNumber()) continue;
    auto add = [&](size_t i, double v) {
      const double sum = frame::element(row, i).asNumber() + xb::roundHalfAway(v, 2);
      frame::setElement(row, i, Value::number(xb::roundHalfAway(sum, 2), 0, 2));
    };
    add(ab::Amount, amount);
    add(ab::Currency, currency);
    return;
  }
}

std::string bldPict(int length, int decimals) {
  return std::string(size_t(std::max(length - decimals - 1, 0)), '9') + "." +
         std::string(size_t(std::max(decimals, 0)), '9');
}

}  // namespace shell::docs
