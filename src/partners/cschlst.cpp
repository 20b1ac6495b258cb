// The listings of the rates window: the rates of the rows the browse shows,
// as a simple list in currency order, or in date order as a table with a
// column per currency of the dictionary.
#include <cmath>
#include <memory>
#include <set>

#include "frame/filewin.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "partners/csch.h"
#include "partners/fields.h"
#include "xbase/convert.h"
#include "xbase/text.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;

namespace {

// Prints the exchange rates in one of two layouts, chosen by the order of the browse. The date
// layout gathers the filtered days, lifts the filter, and fills a shared RateTable through the
// rate lookups; the print blocks then read that table one row at a time. The simple layout passes
// column expressions to the selection listing instead. For revaluation a filter on positive rates
// is set before either layout starts.
constexpr const char* kNotThatDay = "    -    ";

// The table's rows: the date text, then one cell per currency.
struct RateTable {
  std::vector<std::string> currencies;
  std::vector<std::vector<std::string>> rows;
  // Index of the row being printed. The per-line block advances it and the while block stops the
  // listing when it reaches the row count.
  size_t at = 0;
};

bool inDateOrder(Runtime& rt) { return frame::browseOrder(rt, "csch") == 2; }

// One blank and nine characters make a ten-wide cell, so 4.9765 prints as 4.976500 with two blanks
// before it.
std::string rateText(Runtime& rt, double rate) { return " " + xb::strOf(rt, Value::number(rate, 0, 6), 9, 6); }

// Run when the listing starts, over the rows the browse's filters pass:
// one row a date, each cell the rate in force that day, looked up with
// the filters set aside.
void fill(Runtime& rt, RateTable& table, bool revaluation) {
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = frame::areaOf(rt, "csch");
  if (!a) return;
  dbf::Table& t = *a->table;
  const size_t fd = size_t(t.fieldIndex("DATAC"));
  std::set<int64_t> days;
  // The days must be gathered while the filter is still on. The set drops repeated dates and puts
  // the days in ascending order, whatever order the rows come in.
  for (t.goTop(); !t.eof(); t.skip(1))
    if (const int64_t d = xb::dateFromDtos(t.getString(fd)); d > 0) days.insert(d);
  table.rows.clear();
  table.at = 0;
  if (days.empty()) return;
  // Copied before the filter is cleared, so that it can be put back at the end.
  const Value filterBlock = a->filterBlock;
  const std::string filterText = a->filterText;
  areas.clearFilter(*a);
  // With always set, the date is blank and the cell shows the rate whatever day it comes from.
  // Otherwise a rate carried over from an earlier day prints as a dash, so a dated row shows only
  // the rates set that day.
  auto row = [&](int64_t day, bool always) {
    std::vector<std::string> r = {always ? std::string(12, ' ') : " " + xb::dtoc(day, rt.settings) + " "};
    for (const std::string& cur : table.currencies) {
      int64_t from = 0;
      const double rate = revaluation ? vfCschRev(rt, cur, day, &from) : vfCschD(rt, cur, day, &from);
      r.push_back(always || (from == day && from > 0) ? rateText(rt, rate) : " " + std::string(kNotThatDay));
    }
    table.rows.push_back(std::move(r));
  };
  // The listing opens with the rates in force the day before the first date and closes with those
  // in force on the last. Days 3 and 5 give four rows: the rates of day 2, then 3, 5, and the
  // closing rates of day 5.
  row(*days.begin() - 1, true);
  for (int64_t d : days) row(d, false);
  row(*days.rbegin(), true);
  if (!filterText.empty()) areas.setFilter(*a, filterBlock, filterText);
}

void rateTable(Runtime& rt, bool revaluation) {
  frame::NativeScope natives(rt);
  // The print blocks capture this pointer by value, so the table lives as long as a block still
  // holds it.
  auto table = std::make_shared<RateTable>();
  for (const std::string& cur : cschListMonede(rt))
    if (!xb::alltrim(cur).empty()) table->currencies.push_back(xb::trimmed(cur));
  // As many currencies as the widest listing allowed takes.
  if (const int widest = output::xMaxWidth(rt); widest > 0)
    table->currencies.resize(std::min(table->currencies.size(), size_t(std::max(0, (widest - 22) / 10))));
  auto column = [&](const std::string& heading, std::function<std::string(const std::vector<std::string>&)> cell) {
    // The cell is read when the block runs, because the rows do not exist yet when the columns are
    // built.
    return output::newColumn(str(heading), frame::nativeBlock(rt, [table, cell](Runtime&) {
                               return str(table->at < table->rows.size() ? cell(table->rows[table->at]) : "");
                             }));
  };
  Value cols = Value::newArray();
  const int width = 12 + 10 * int(table->currencies.size());
  // Narrow tables are centred in 60 characters: two currencies make a width of 32 and a margin of
  // 14 on each side.
  const int margin = width < 60 ? int(std::lround((60 - width) / 2.0)) : 0;
  const std::string blank(size_t(margin), ' ');
  if (margin > 0) cols.arrayPtr()->items.push_back(column(blank, [blank](auto&) { return blank; }));
  cols.arrayPtr()->items.push_back(column("   Data     ", [](auto& r) { return r[0]; }));
  for (size_t i = 0; i < table->currencies.size(); ++i)
    cols.arrayPtr()->items.push_back(
        column(" " + xb::padCentre(table->currencies[i], 9), [i](auto& r) { return r[i + 1]; }));
  if (margin > 0) cols.arrayPtr()->items.push_back(column(blank, [blank](auto&) { return blank; }));

  output::NewPrintArgs p{};
  p.name = str("CSCH");
  p.title = str(revaluation ? "Cursuri de schimb reevaluare" : "Cursuri de schimb operatii");
  p.columns = cols;
  p.groups = Value::newArray();
  p.pageLen = num(0);
  p.before = frame::nativeBlock(rt, [table, revaluation](Runtime& rt) {
    fill(rt, *table, revaluation);
    return Value();
  });
  p.whileAction = frame::nativeBlock(rt, [table](Runtime&) { return Value::logical(table->at < table->rows.size()); });
  p.perLine = frame::nativeBlock(rt, [table](Runtime&) {
    ++table->at;
    return Value();
  });
  output::xList(rt, output::newPrint(rt, p), Value(), Value(), rt.getVarOr("X_WFILE"), false);
}

void simpleList(Runtime& rt, bool revaluation) {
  const std::string field = revaluation ? "CURSREV" : "CURS";
  Value cols = frame::arrayOf(
      {output::newColumn(str("Data                "), frame::block(rt, "{|| '       ' + DTOC(DATAC)}")),
       output::newColumn(str(revaluation ? "Curs de schimb reevaluare" : "Curs de schimb operatii"),
                         frame::block(rt, "{|| '      1 ' + MONEDA + ' = ' + STR(" + field + ", 9, 6) + ' LEI'}"))});
  output::xSelList(rt, cols, Value(), Value(), Value(), Value(), false);
}

}  // namespace

void cschList(Runtime& rt, bool revaluation) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = frame::areaOf(rt, "csch");
  if (!a) return;
  // The revaluation rates: only the rows that have one, the filter cleared afterwards.
  if (revaluation) areas.setFilter(*a, frame::block(rt, "{|| CURSREV > 0}"), "CURSREV > 0");
  // The destructor clears the revaluation filter on the way out, even if a listing throws. For
  // operation rates nothing is cleared and the browse's own filter stays.
  struct Cleared {
    xdb::WorkAreas& areas;
    xdb::Area* a;
    bool on;
    ~Cleared() {
      if (on) areas.clearFilter(*a);
    }
  } cleared{areas, a, revaluation};
  if (inDateOrder(rt))
    rateTable(rt, revaluation);
  else
    simpleList(rt, revaluation);
}

}  // namespace partners
