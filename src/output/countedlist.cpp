/*
 * Turns column descriptions into the column and group arrays of xSelList, which does the listing.
 * Counting is a side effect of reading the first column: its block updates a shared counter, and
 * the block of the closing line reads that counter when it is evaluated. Both blocks share
 * ownership of it.
 */
#include "output/countedlist.h"

#include <algorithm>
#include <memory>

#include "frame/native.h"
#include "frame/records.h"
#include "frame/window.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "xdb/workareas.h"

namespace output {

using xb::Runtime;
using xb::Value;

namespace {

struct Count {
  int records = 0;
  uint32_t last = 0;
};

// A computed value wins over the expression; the function is copied, so the block does not depend
// on the caller's vector.
Value valueOf(Runtime& rt, const ListingColumn& c) {
  if (c.compute) return frame::nativeBlock(rt, [fn = c.compute](Runtime& rt) { return fn(rt); });
  return frame::block(rt, "{|| " + c.value + "}");
}

}  // namespace

void countedList(Runtime& rt, const std::vector<ListingColumn>& columns, const std::string& totalText, int countWidth,
                 const Value& groups) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", xb::make::str("P"));
  auto count = std::make_shared<Count>();
  // The list heads as many lines as its first column: one column with a
  // second line gives every column two.
  const bool twoLines =
      std::any_of(columns.begin(), columns.end(), [](const ListingColumn& c) { return !c.heading2.empty(); });
  Value cols = Value::newArray();
  for (size_t i = 0; i < columns.size(); ++i) {
    const ListingColumn& c = columns[i];
    Value value = valueOf(rt, c);
    // The first column counts the records, once each (a wrapped value is read again).
    if (i == 0)
      value = frame::nativeBlock(rt, [value, count](Runtime& rt) {
        xdb::Area* a = xdb::workAreas(rt).current();
        const uint32_t rec = a ? a->table->recno() : 0;
        // Only the last number is remembered: reads of records 5, 5, 7 count two. With no work
        // area the number is 0 and each read counts.
        if (rec != count->last || rec == 0) {
          ++count->records;
          count->last = rec;
        }
        return rt.evalBlock(value);
      });
    // Two blocks make a two-line cell; in the first column just the first of them counts.
    if (c.compute2)
      value = frame::arrayOf({value, frame::nativeBlock(rt, [fn = c.compute2](Runtime& rt) { return fn(rt); })});
    const std::string heading = c.width > 0 ? frame::padded(c.heading, c.width + 1) : c.heading;
    Value head = !twoLines ? xb::make::str(heading)
                           : frame::arrayOf({xb::make::str(heading), xb::make::str(c.heading2)});
    cols.arrayPtr()->items.push_back(newColumn(head, value, c.picture.empty() ? Value() : xb::make::str(c.picture),
                                               c.wrap ? xb::make::str(" ") : Value()));
  }
  Value all = Value::newArray();
  if (!totalText.empty()) {
    Value total = frame::nativeBlock(rt, [count, totalText, countWidth](Runtime&) {
      const std::string n = std::to_string(count->records);
      if (countWidth <= 0) return xb::make::str(totalText + " " + n);
      // A count of 12 in width 6 gets four blanks before it; one wider than the width gets none.
      return xb::make::str(totalText + std::string(size_t(std::max(0, countWidth - int(n.size()))), ' ') + n);
    });
    // The key is the constant 1, so it does not change between records. This group goes in ahead
    // of the caller's.
    all.arrayPtr()->items.push_back(newGroup(Value(), total, frame::block(rt, "{|| 1}")));
  }
  for (const Value& g : frame::itemsOf(groups)) all.arrayPtr()->items.push_back(g);
  xSelList(rt, cols, all.arrayPtr()->items.empty() ? Value() : all, Value(), Value(), Value(), false);
}

}  // namespace output
