// Listings whose rows are computed before they print (journals, unpaid and
// overdue documents): the listing engine walks a vector of rows instead of
// a table, with columns read from the row in hand, totals, the signature
// lines under the grand total and the dates and amounts of these lists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/numfmt.h"
#include "dbf/table.h"
#include "frame/window.h"
#include "output/report.h"
#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// The position of the print in its rows.
struct RowCursor {
  size_t count = 0, at = 0;
  bool valid() const { return at < count; }
};

// Points the print's walk at the cursor: from the first row to the last.
void walkRows(Runtime& rt, output::NewPrintArgs& a, const std::shared_ptr<RowCursor>& cursor);

// A column of heading lines padded to width; a number picture right-aligns
// its heading. The value is called on the row in hand.
Value listColumn(Runtime& rt, const std::vector<std::string>& heading, int width,
                 std::function<Value(Runtime&)> value, const std::string& picture = "");
// The picture with the blank that starts a column.
std::string shiftedPicture(const std::string& picture);
// Gives every column's heading as many lines as the tallest (the engine
// counts the lines of the first column), blank lines below.
void evenHeadings(const Value& columns);
// The totals of a group: the 1-based columns summed.
Value columnTotals(size_t columns, const std::vector<size_t>& summed);
// The grand total " TOTAL:" with the signature lines of the layout.
Value grandTotal(Runtime& rt, const std::vector<size_t>& summed, size_t columns, const std::string& title = " TOTAL:",
                 const std::string& layout = "IV");
// A group by key, titled with the continuation mark on continued pages, its
// total only when rowsOf(key) says it held more than one row.
Value keyGroup(Runtime& rt, std::function<std::string(Runtime&)> key, std::function<std::string(Runtime&)> title,
               const std::string& totalTitle, std::function<int(const std::string&)> rowsOf,
               const std::vector<size_t>& summed, size_t columns);

// Lists the print object through the print dialog over the rows; the table
// window (when valid) gives its column filters to the titles.
bool listRows(Runtime& rt, const output::NewPrintArgs& a, const Value& fileWindow);

// The rows of the table window (when valid) listed under a list name and title, with the
// groups given, margins of 7 columns, through the print dialog.
bool windowList(Runtime& rt, const std::string& name, const std::string& title, const Value& columns,
                const Value& groups, const frame::Window& w);

// The table window in X_WFILE when it shows the table of the alias, else none.
frame::Window tableWindow(Runtime& rt, const std::string& alias);
// Its order (the table's own without a window).
int windowOrder(Runtime& rt, const frame::Window& w, const std::string& alias);
// Walks the rows the window shows, in its order (every row of the table
// without one) until fn answers false; the table's order and record go back.
void eachShown(Runtime& rt, const frame::Window& w, const std::string& alias, const std::function<bool(dbf::Table&)>& fn);

// The heading of an ageing bucket: from-days "-" to-days "zile" (an open end blank).
std::string intervalHeading(const Value& bucket);
// The amounts of one document in the buckets of the interval function: the
// function picks the bucket of its days overdue; lei or currency amounts.
std::vector<double> ageingBuckets(Runtime& rt, const std::string& function, const Value& buckets, int64_t days,
                                  double amount, double currency, bool lei);

// The user's print right, with the operation letter "P" declared for the check.
bool printAllowed(Runtime& rt);

// The options of a listing of unpaid documents, as asked.
struct UnpaidOptions {
  bool lei = true, overdue = false, quick = false;
  int64_t at = 0;  // the date of the list (0: from the stored amounts)
};
// A listing of unpaid documents of a kind ("R" received, "F" issued): with
// the print right, the payments open and a private frame, the date asked
// under the title what + "LEI"/"VALUTA" + unpaid (an overdue list adds
// " LA SCADENTA" and asks its kind too), then list; true once asked or left.
bool unpaidListing(Runtime& rt, const std::string& kind, const std::string& what, const std::string& unpaid,
                   UnpaidOptions o, const std::function<bool(Runtime&, const UnpaidOptions&)>& list);
// A partner's name and locality by its reference ("F-0000001"); blank when not found.
struct PartnerText {
  std::string name, locality;
};
PartnerText partnerOf(Runtime& rt, const std::string& reference);
// The currency's rate at a day: the revaluation rate on the last day of a
// month, the operation rate otherwise (0 without a currency).
double rateAt(Runtime& rt, const std::string& currency, int64_t day);
// "Curs reev" or "Curs oper" for that day.
std::string rateHeading(int64_t day);

// "zz/ll/aaaa", blank for no date; "ll.zz"; "zz/ll/aa"; "aa.ll.zz".
std::string dayText(int64_t d);
std::string monthDayText(int64_t d);
std::string shortDayText(int64_t d);
std::string yearDayText(int64_t d);
// The last day of its month.
bool lastDayOfMonth(int64_t d);
using xb::round2;
// LTRIM(STR(x, 13, 2)).
std::string amountText(double v);

}  // namespace receipts

namespace receipts {

// The errors of a journal: shown one by one, or with a file written to
// "<stem><station>.txt" in the temporary directory, counted and, when the
// user asks, listed at the end and the file erased.
class JournalErrors {
 public:
  JournalErrors(Runtime& rt, bool toFile, const std::string& stem);
  ~JournalErrors();
  void add(const std::string& line);
  int count() const { return count_; }
  const std::vector<std::string>& lines() const { return lines_; }
  // The question and the list (print name, list title, title lines), then the file erased.
  void offer(const std::string& question, const std::string& name, const std::string& title,
             const std::vector<std::string>& titles);
  const std::string& file() const { return file_; }

 private:
  Runtime& rt_;
  bool toFile_;
  std::string file_;
  int count_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace receipts
