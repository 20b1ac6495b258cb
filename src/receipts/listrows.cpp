// Listings over rows computed before they print.
#include "receipts/listrows.h"

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/native.h"
#include "frame/tables.h"
#include "xdb/workareas.h"
#include "frame/records.h"
#include "frame/window.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/textprint.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "shell/access.h"
#include "shell/company.h"
#include "shell/docs/docs.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace receipts {

using frame::str;

// Builds listings for the print engine and offers helpers for the journals and unpaid-document
// lists that use them. walkRows ties the engine's callbacks to one shared cursor, which returns to
// row 0 before printing and stops at count. listColumn, grandTotal and keyGroup make the columns
// and groups, and listRows evens the headings and prints them. The print object travels in the
// private X_OPRINT, which blocks read while the print runs. Other helpers walk a table window's
// records, ask for dates, split amounts by age and format dates. JournalErrors collects error
// lines and can print them from a temporary file.
void walkRows(Runtime& rt, output::NewPrintArgs& a, const std::shared_ptr<RowCursor>& cursor) {
  a.before = frame::nativeBlock(rt, [cursor](Runtime&) {
    cursor->at = 0;
    return Value();
  });
  a.whileAction = frame::nativeBlock(rt, [cursor](Runtime&) { return Value::logical(cursor->valid()); });
  a.perLine = frame::nativeBlock(rt, [cursor](Runtime&) {
    if (cursor->at < cursor->count) ++cursor->at;
    return Value();
  });
}

namespace {

// Counts just the mask of a picture: "@E 999.99" gives 6, and a function part with no mask gives
// 0.
int pictureWidth(const std::string& picture) {
  std::string p = picture;
  if (p.rfind("@", 0) == 0) {
    const size_t blank = p.find(' ');
    p = blank == std::string::npos ? std::string() : p.substr(blank + 1);
  }
  return int(p.size());
}

}  // namespace

// The blank goes into the mask, after any function part: "999" becomes " 999" and "@E 999" becomes
// "@E  999". An empty picture stays empty, which listColumn reads as a text column.
std::string shiftedPicture(const std::string& picture) {
  if (picture.empty()) return picture;
  const size_t blank = picture[0] == '@' ? picture.find(' ') : std::string::npos;
  return blank == std::string::npos ? " " + picture : picture.substr(0, blank + 1) + " " + picture.substr(blank + 1);
}

// With a picture, the column is at least as wide as its mask and the engine formats the raw value.
// Without one, the block itself returns text padded to the width.
Value listColumn(Runtime& rt, const std::vector<std::string>& heading, int width, std::function<Value(Runtime&)> value,
                 const std::string& picture) {
  // Every column starts with a blank that parts it from the one before.
  const int w = picture.empty() ? width : std::max(width, pictureWidth(picture));
  Value lines = Value::newArray();
  for (const std::string& h : heading)
    lines.arrayPtr()->items.push_back(
        str(" " + (picture.empty() ? frame::padded(h, w) : frame::alignedRight(std::string(xb::rtrim(h)), w))));
  Value block = frame::nativeBlock(rt, [value, w, picture](Runtime& rt) {
    Value v = value(rt);
    if (!picture.empty()) return v;
    // Dates must turn into text before the next line, because whatever is not a string there
    // prints as blanks. A number therefore needs a picture to show.
    if (v.isDate()) v = str(dayText(v.asDate()));
    return str(" " + frame::padded(v.isString() ? v.asString() : std::string(), w));
  });
  return output::newColumn(heading.size() == 1 ? frame::element(lines, 1) : lines, block,
                           picture.empty() ? Value() : str(shiftedPicture(picture)));
}

// Works on the columns in place and must run before the print object is made. With headings of one
// and three lines, the first becomes an array and gets two blank lines.
void evenHeadings(const Value& columns) {
  size_t tallest = 1;
  for (const Value& c : frame::itemsOf(columns)) {
    const Value& h = frame::element(c, output::PC_HEADING);
    if (h.isArray()) tallest = std::max(tallest, h.arrayPtr()->items.size());
  }
  for (const Value& c : frame::itemsOf(columns)) {
    Value h = frame::element(c, output::PC_HEADING);
    if (!h.isArray()) {
      h = frame::arrayOf({h.isString() ? h : str("")});
      frame::setElement(c, output::PC_HEADING, h);
    }
    // The filler lines take the width of the heading's first line, so that the column keeps its
    // width.
    const size_t width = frame::itemsOf(h).empty() ? 0 : frame::element(h, 1).asString().size();
    while (h.arrayPtr()->items.size() < tallest) h.arrayPtr()->items.push_back(str(std::string(width, ' ')));
  }
}

// With 5 columns and summed {3, 5}, positions 3 and 5 start from a numeric zero and the others get
// no number.
Value columnTotals(size_t columns, const std::vector<size_t>& summed) {
  Value t = Value::newArray(columns);
  for (size_t i : summed) frame::setElement(t, i, Value::number(0, 0, 2));
  return t;
}

// The key block returns 1 for every row, so the key never changes and the group spans the whole
// listing.
Value grandTotal(Runtime& rt, const std::vector<size_t>& summed, size_t columns, const std::string& title,
                 const std::string& layout) {
  auto line = [&rt, layout](int n) {
    return frame::nativeBlock(rt, [layout, n](Runtime& rt) {
      // The width is read when the line prints, because X_OPRINT is declared after the groups are
      // built. A print without a width yet counts as 80 columns.
      const int width = output::PrintObject(rt.getVarOr("X_OPRINT")).width();
      return str(shell::semnatura(rt, layout, width > 0 ? width : 80, n));
    });
  };
  Value titles = frame::arrayOf({frame::nativeBlock(rt, [title](Runtime&) { return str(title); }), line(1), line(2)});
  return output::newGroup(Value(), titles, frame::block(rt, "{|| 1}"), Value(), columnTotals(columns, summed));
}

// The callbacks are copied into the blocks, which run later, during the print. What they refer to,
// such as the rows and the cursor, must live until the listing ends.
Value keyGroup(Runtime& rt, std::function<std::string(Runtime&)> key, std::function<std::string(Runtime&)> title,
               const std::string& totalTitle, std::function<int(const std::string&)> rowsOf,
               const std::vector<size_t>& summed, size_t columns) {
  Value titleBlock = frame::nativeBlock(rt, [title](Runtime& rt, xb::Args& a) {
    // The first argument is true when the group opens; any other value adds the continuation mark
    // to the title.
    const bool first = a[0].isLogical() && a[0].asBool();
    return str(title(rt) + (first ? "" : " (continuare)"));
  });
  Value keyBlock = frame::nativeBlock(rt, [key](Runtime& rt) { return str(key(rt)); });
  // The total of a group of one row would repeat it.
  Value totalBlock = frame::nativeBlock(rt, [totalTitle, rowsOf](Runtime&, xb::Args& a) {
    // The second argument carries the key of the group. A key that is not text is looked up as "",
    // so rowsOf must accept a key it does not know.
    const std::string k = a[1].isString() ? a[1].asString() : std::string();
    return rowsOf(k) > 1 ? str(totalTitle) : Value();
  });
  return output::newGroup(titleBlock, totalBlock, keyBlock, Value(), columnTotals(columns, summed));
}

// X_OPRINT lives in a private frame that ends with this call, so the blocks of columns and groups
// can find the print object by name just while it prints.
bool listRows(Runtime& rt, const output::NewPrintArgs& a, const Value& fileWindow) {
  evenHeadings(a.columns);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  output::printTitle(rt, rt.getVar("X_OPRINT"), fileWindow);
  return output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), Value(), true);
}

// Takes the column headings as they come, without evening them as listRows does. An invalid window
// is passed on as an empty value.
bool windowList(Runtime& rt, const std::string& name, const std::string& title, const Value& columns,
                const Value& groups, const frame::Window& w) {
  output::NewPrintArgs a{};
  a.name = str(name);
  a.title = str(title);
  a.titles = frame::arrayOf({str(""), str(title), Value(), str("")});
  a.columns = columns;
  a.groups = groups;
  a.pageLen = Value::integer(0);
  a.leftOdd = Value::integer(7);
  a.leftEven = Value::integer(7);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  return output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), w.valid() ? w.value() : Value(), false);
}

// Compares the table objects and not their names: the window's work area must hold the very table
// that the alias gives. An invalid window, another kind of window or an area without a number
// gives an invalid window, which callers test with valid().
frame::Window tableWindow(Runtime& rt, const std::string& alias) {
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (!w.valid() || w.kind() != 'f') return {};
  const Value& n = frame::element(w.selection(), frame::fileWinSel::Area);
  xdb::Area* a = n.isNumber() ? xdb::workAreas(rt).area(int(n.asInt())) : nullptr;
  dbf::Table* t = frame::tableOf(rt, alias.c_str());
  return a && t && a->table.get() == t ? w : frame::Window();
}

// Gives 0 when there is neither a window order nor an open table.
int windowOrder(Runtime& rt, const frame::Window& w, const std::string& alias) {
  if (w.valid()) {
    const Value& o = frame::element(w.selection(), frame::fileWinSel::Order);
    if (o.isNumber()) return int(o.asInt());
  }
  dbf::Table* t = frame::tableOf(rt, alias.c_str());
  return t ? int(t->order()) : 0;
}

// Saves the order and record first, since both walks move them. Without a window, deleted rows are
// passed over; fn stops the walk by answering false.
void eachShown(Runtime& rt, const frame::Window& w, const std::string& alias,
               const std::function<bool(dbf::Table&)>& fn) {
  dbf::Table* t = frame::tableOf(rt, alias.c_str());
  if (!t) return;
  const size_t order = t->order();
  const uint32_t rec = t->recno();
  if (w.valid()) {
    const int o = windowOrder(rt, w, alias);
    // An order outside the table's indexes is ignored and the current one stays.
    if (o >= 0 && size_t(o) <= t->indexCount()) t->setOrder(size_t(o));
    // A step that does not move exactly one row means the end of the window's rows.
    if (frame::fwGoTop(rt, w, true)) do {
        if (!t->eof() && !fn(*t)) break;
      } while (frame::fwSkip(rt, w, 1, true) == 1);
  } else {
    for (t->goTop(); !t->eof(); t->skip(1))
      if (!t->deleted() && !fn(*t)) break;
  }
  // The order goes back before the record, so that the table is positioned under its original
  // order.
  t->setOrder(order);
  t->goTo(rec);
  // The walk moved the window's own record: it goes back with the table's.
  if (w.valid()) frame::fwStartAt(w, rec);
}

// Bounds 31 and 60 give "31-60 zile". An upper bound of 99999 or more counts as open, so 91 gives
// "91- zile".
std::string intervalHeading(const Value& b) {
  const double lo = frame::element(b, shell::docs::ab::Lower).asNumber();
  const double hi = frame::element(b, shell::docs::ab::Upper).asNumber();
  auto n = [](double v) { return xb::trimmed(xb::formatNumber(v, 6, 0)); };
  return n(lo) + "-" + (hi >= 99999 ? std::string() : n(hi)) + " zile";
}

// The result has one amount for each bucket, in the order of the buckets, or is empty when there
// are none.
std::vector<double> ageingBuckets(Runtime& rt, const std::string& function, const Value& buckets, int64_t days,
                                  double amount, double currency, bool lei) {
  namespace ab = shell::docs::ab;
  // Without an interval function there is nothing to ask it.
  if (frame::itemsOf(buckets).empty()) return {};
  // Each document its own buckets, the function's for its days filled.
  Value rows = Value::newArray();
  // Fresh rows with zero amounts keep one document's figures out of the next one's and leave the
  // caller's buckets unchanged.
  for (const Value& b : frame::itemsOf(buckets))
    rows.arrayPtr()->items.push_back(frame::arrayOf({frame::element(b, ab::Bucket), frame::element(b, ab::Lower),
                                                     frame::element(b, ab::Upper), Value::number(0, 0, 2),
                                                     Value::number(0, 0, 2)}));
  shell::docs::putXInt(rt, str(function), rows, Value::integer(double(days)), amount, currency);
  std::vector<double> out;
  for (const Value& b : frame::itemsOf(rows)) out.push_back(frame::element(b, lei ? ab::Amount : ab::Currency).asNumber());
  return out;
}

// Declares X_OPER in the frame that is current, so the caller must open a private frame first, as
// unpaidListing does.
bool printAllowed(Runtime& rt) {
  rt.declarePrivate("X_OPER", str("P"));
  return shell::accessTest(rt, str("P"), Value());
}

// Leaving a question, lacking the right or failing to open the table all return true without
// calling list; otherwise the result is that of list. The options are a copy, filled in here from
// the answers.
bool unpaidListing(Runtime& rt, const std::string& kind, const std::string& what, const std::string& unpaid,
                   UnpaidOptions o, const std::function<bool(Runtime&, const UnpaidOptions&)>& list) {
  Runtime::PrivateFrame privates(rt);
  if (!printAllowed(rt)) return true;
  frame::OpenTables tables(rt);
  if (!tables.use("inc", "S")) return true;
  // No blanks are added around the currency word, so what must end with one and unpaid must start
  // with one.
  const std::string title = what + (o.lei ? "LEI" : "VALUTA") + unpaid;
  if (!o.overdue) {
    o.at = 0;
    if (!shell::getData(rt, title, "Pina la data: XXXXXXXX (inclusiv)", o.at)) return true;
  } else {
    // The overdue list proposes the current date, while the other question starts from no date.
    o.at = shell::dataCurenta(rt);
    std::string type = "1";
    if (!shell::docs::getDataTipl(rt, kind, title + " LA SCADENTA", o.at, type)) return true;
    // Answer "2" chooses the quick list; "1" is proposed.
    o.quick = xb::alltrim(type) == "2";
  }
  return list(rt, o);
}

PartnerText partnerOf(Runtime& rt, const std::string& reference) {
  partners::PartnerData p;
  PartnerText out;
  if (partners::vfPart(rt, reference, &p)) {
    out.name = std::string(xb::rtrim(p.name));
    out.locality = std::string(xb::rtrim(p.locality));
  }
  return out;
}

double rateAt(Runtime& rt, const std::string& currency, int64_t day) {
  if (xb::alltrim(currency).empty()) return 0;
  int64_t found = 0;
  // 31 January takes the revaluation rate and 30 January the operation rate. rateHeading makes the
  // same test, so the two must change together or the heading will name the wrong rate.
  return lastDayOfMonth(day) ? partners::vfCschRev(rt, currency, day, &found)
                             : partners::vfCschD(rt, currency, day, &found);
}

std::string rateHeading(int64_t day) { return lastDayOfMonth(day) ? "Curs reev" : "Curs oper"; }

// Cuts the yyyymmdd text of dtos: 20240305 gives "05/03/2024". No date gives ten blanks, the same
// width, so columns stay aligned; the formats below do likewise.
std::string dayText(int64_t d) {
  if (!d) return std::string(10, ' ');
  const std::string s = xb::dtos(d);
  return s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(0, 4);
}
// The month comes first: 20240305 gives "03.05".
std::string monthDayText(int64_t d) {
  if (!d) return std::string(5, ' ');
  const std::string s = xb::dtos(d);
  return s.substr(4, 2) + "." + s.substr(6, 2);
}
std::string shortDayText(int64_t d) {
  if (!d) return std::string(8, ' ');
  const std::string s = xb::dtos(d);
  return s.substr(6, 2) + "/" + s.substr(4, 2) + "/" + s.substr(2, 2);
}
// Year first, so 20240305 gives "24.03.05".
std::string yearDayText(int64_t d) {
  if (!d) return std::string(8, ' ');
  const std::string s = xb::dtos(d);
  return s.substr(2, 2) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}
// Looks whether the next day falls in another month, which covers leap years without a table of
// month lengths. No date answers false.
bool lastDayOfMonth(int64_t d) {
  if (!d) return false;
  int y = 0, m = 0, day = 0, y2 = 0, m2 = 0, day2 = 0;
  xb::ymdFromJulian(d, y, m, day);
  xb::ymdFromJulian(d + 1, y2, m2, day2);
  return m2 != m;
}
std::string amountText(double v) { return std::string(xb::ltrim(xb::formatNumber(v, 13, 2))); }

}  // namespace receipts

#include <cstdio>
#include <fstream>

#include "frame/frame.h"
#include "frame/messages.h"
#include "services/common.h"

namespace receipts {

// Truncating creates the file empty, so lines left by an earlier run are not listed. Without a
// file, file_ stays empty, and the destructor relies on that.
JournalErrors::JournalErrors(Runtime& rt, bool toFile, const std::string& stem) : rt_(rt), toFile_(toFile) {
  if (!toFile_) return;
  file_ = services::joinPath(services::tempDir(rt), stem + services::stationId(rt) + ".txt");
  std::ofstream f(file_, std::ios::binary | std::ios::trunc);
}

// The file goes when the object does, whether or not the list was offered, so the object must
// outlive any use of file().
JournalErrors::~JournalErrors() {
  if (!file_.empty()) std::remove(file_.c_str());
}

// Counts and keeps the line in both modes. The file is opened and closed for each line, so its
// text is complete when offer prints it; binary mode writes the line end exactly as given.
void JournalErrors::add(const std::string& line) {
  ++count_;
  lines_.push_back(line);
  if (!toFile_) {
    frame::showError(rt_, line);
    return;
  }
  std::ofstream f(file_, std::ios::binary | std::ios::app);
  f << line << "\r\n";
}

// Does nothing when errors were shown one by one or when there were none. Any answer but "D"
// leaves without printing.
void JournalErrors::offer(const std::string& question, const std::string& name, const std::string& title,
                          const std::vector<std::string>& titles) {
  if (!toFile_ || count_ == 0) return;
  std::string answer;
  if (!frame::askQuestion(rt_, question, "DN", answer) || xb::upper(answer) != "D") return;
  output::NewPrintArgs a{};
  a.name = str(name);
  a.title = str(title);
  Value t = Value::newArray();
  for (const std::string& l : titles) t.arrayPtr()->items.push_back(str(l));
  a.titles = t;
  a.columns = Value::newArray();
  a.groups = Value::newArray();
  a.pageLen = Value::integer(0);
  a.leftOdd = Value::integer(10);
  a.leftEven = Value::integer(10);
  Runtime::PrivateFrame privates(rt_);
  // The block below is compiled from text and finds the file by this name, so the private must
  // exist before xList runs.
  rt_.declarePrivate("X_ERRFILE", str(file_));
  rt_.declarePrivate("X_OPRINT", output::newPrint(rt_, a));
  // The print is as wide as its longest line, up to 80: 62 stays 62, 95 becomes 80.
  output::takeTextWidth(rt_.getVar("X_OPRINT"), std::min(80, output::widestLine(lines_)));
  output::xList(rt_, rt_.getVar("X_OPRINT"), Value(),
                frame::block(rt_, "{|o| Z_PRINTTEXT(o, 'file:' + X_ERRFILE, 4, .F., 80)}"), Value(), false);
}

}  // namespace receipts
