/*
 * Builds the arrays a listing runs on (print object, columns, groups) and cuts and formats the
 * text of its lines. PrintObject, ListColumn and ListGroup are views over those script arrays, so
 * what is set through a view lands in the array itself. newPrint fills the object and then lays
 * its columns; layForPrint lays them again later, when headings or margins may have changed.
 * strLine eats its text from the front, and lineCount repeats it on a copy to count the lines.
 */
#include "output/report.h"

#include <algorithm>

#include "frame/native.h"
#include "frame/records.h"
#include "frame/window.h"
#include "services/numbers.h"
#include "xbase/compiler.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/picture.h"
#include "xbase/text.h"

// The print objects, their columns and groups as the scripts build them, and the
// text helpers a listing's lines are cut and formatted with.
namespace output {

using xb::make::num;
using xb::make::str;

// Trimming comes before the cut to 8, so leading blanks use up no places; a character outside A-Z,
// 0-9 and kAllowed becomes an underscore. "list-2024a" gives LIST_202, and an empty name stays
// empty.
std::string normaliseListName(std::string_view name) {
  std::string s = xb::upper(xb::alltrim(name));
  if (s.size() > 8) s.resize(8);
  static const std::string_view kAllowed = "$%'_@{}!#()&";
  for (char& c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kAllowed.find(c) != std::string_view::npos;
    if (!ok) c = '_';
  }
  return s;
}

// Page 0, the value newPrint starts with, counts as even, so columns laid before the first page
// take the left margin of the even pages.
int pgOffset(const PrintObject& o) { return o.page() % 2 == 0 ? o.leftEven() : o.leftOdd(); }

std::string priniSeq(const PrintObject& o) {
  return o.initSequence() + o.fontSequence(o.currentFont()) + o.lpiSequence() + o.cpiSequence();
}

namespace {
// Widths and positions of the columns from their headings; the sum of the widths, or -1 for a
// document printed line by line, which has no columns.
int layColumns(const PrintObject& o) {
  if (o.columnCount() == 0) return -1;
  // Positions include the left margin, the returned sum does not: headings 5 and 8 wide with a
  // margin of 10 put the columns at 10 and 15 and return 13.
  int pos = pgOffset(o);
  int total = 0;
  for (size_t i = 0; i < o.columnCount(); ++i) {
    ListColumn c(o.column(i));
    if (!c.valid()) continue;
    int w = 0;
    for (int k = 0; k < c.headingLines(); ++k) w = std::max(w, int(c.headingLine(k).size()));
    c.set(PC_WIDTH, num(w));
    c.setPos(pos);
    pos += w;
    total += w;
  }
  return total;
}
}  // namespace

void printWcb(const PrintObject& o) {
  // A document printed line by line: its width is the one its caller gave.
  if (int total = layColumns(o); total >= 0) o.set(PO_WIDTH, num(total));
}

void layForPrint(const PrintObject& o) {
  // A wider page than the columns, given by the caller (a report form's page width), stands.
  if (int total = layColumns(o); total > o.width()) o.set(PO_WIDTH, num(total));
}

Value newColumn(const Value& heading, const Value& value, const Value& picture, const Value& wrap) {
  Value c = Value::newArray(PC_COUNT);
  ListColumn col(c);
  col.set(PC_HEADING, heading);
  col.set(PC_VALUE, value);
  col.set(PC_PICTURE, picture.isNil() ? str("") : picture);
  int w = 0;
  for (int k = 0; k < col.headingLines(); ++k) w = std::max(w, int(col.headingLine(k).size()));
  col.set(PC_WIDTH, num(w));
  col.set(PC_POS, num(0));
  col.set(PC_PENDING, str(""));
  col.set(PC_REST, str(""));
  col.set(PC_WRAP, wrap);
  return c;
}

// Changes the caller's first column in place: its value block is wrapped in one that adds 1 at
// each evaluation. The wrapper, the total's text and the caller's counter share one integer, which
// is not set back to 0 here when the same columns are listed again.
Value countedTotal(Runtime& rt, const Value& columns, std::shared_ptr<int>* counter) {
  auto count = std::make_shared<int>(0);
  if (counter) *counter = count;
  Value first = frame::element(columns, 1);
  const Value value = frame::element(first, 2);
  frame::setElement(first, 2, frame::nativeBlock(rt, [value, count](Runtime& rt) {
                      ++*count;
                      return rt.evalBlock(value);
                    }));
  Value total = frame::nativeBlock(rt, [count](Runtime&) {
    return Value::string(" TOTAL:" + xb::formatNumber(*count, 5, 0));
  });
  return newGroup(Value(), total, frame::block(rt, "{|| 1}"));
}

Value newGroup(const Value& title, const Value& totalTitle, const Value& key, const Value& pageBreak,
               const Value& totals, const Value& spaceLines) {
  Value g = Value::newArray(PG_COUNT);
  ListGroup gr(g);
  gr.set(PG_TITLE, title);
  gr.set(PG_TOTALTITLE, totalTitle);
  gr.set(PG_KEY, key);
  gr.set(PG_PAGEBREAK, Value::logical(pageBreak.isLogical() && pageBreak.asBool()));
  gr.set(PG_TOTALS, totals.isArray() ? totals : Value::newArray());
  // A negative number of lines becomes 0, and anything but a number gives 1.
  gr.set(PG_SPACE, num(spaceLines.isNumber() ? std::max<double>(0, double(spaceLines.asInt())) : 1));
  return g;
}

Value newPrint(Runtime& rt, const NewPrintArgs& a) {
  Value v = Value::newArray(PO_COUNT);
  PrintObject o(v);
  auto numOr = [](const Value& x, int def) { return x.isNumber() ? int(x.asInt()) : def; };
  auto pair = [](Value a, Value b) {
    Value p = Value::newArray();
    p.arrayPtr()->items = {std::move(a), std::move(b)};
    return p;
  };
  auto emph = [] {
    Value p = Value::newArray();
    p.arrayPtr()->items = {Value::logical(false), str(""), str("")};
    return p;
  };
  o.set(PO_DEST, a.dest.isString() ? a.dest : str(""));
  o.set(PO_NAME, a.name.isString() ? a.name : str(""));
  o.set(PO_TITLE, a.title.isString() ? a.title : str(""));
  o.set(PO_DATE, Value::date(0));
  o.set(PO_TIME, str("  :  "));
  o.set(PO_HEADER, a.header.isNil() ? str("") : a.header);
  o.set(PO_TITLES, a.titles);
  o.set(PO_PAGESTART, a.pageStart);
  o.set(PO_COLUMNS, a.columns.isArray() ? a.columns : Value::newArray());
  o.set(PO_COLUMN, num(0));
  o.set(PO_RESERVED, num(0));
  o.set(PO_PAGE, num(0));
  o.set(PO_FIRSTPAGE, num(0));
  o.set(PO_LASTPAGE, num(0));
  o.set(PO_PAGELEN, num(std::max(0, numOr(a.pageLen, 0))));
  o.set(PO_TOPROW, num(std::max(0, numOr(a.topRow, 0))));
  o.set(PO_BOTTOM, num(std::max(1, numOr(a.bottomLines, 1))));
  o.set(PO_LEFTODD, num(numOr(a.leftOdd, 10)));
  o.set(PO_LEFTEVEN, num(numOr(a.leftEven, 10)));
  o.set(PO_GROUPS, a.groups.isArray() ? a.groups : Value::newArray());
  o.set(PO_LEVEL, num(0));
  o.set(PO_FORMFEED, a.formFeed);
  o.set(PO_PERLINE, a.perLine);
  o.set(PO_WHILE, a.whileAction.isBlock() ? a.whileAction : xb::compileBlock(rt, "{|o| !EOF()}"));
  o.set(PO_BEFORE, a.before);
  o.set(PO_AFTER, a.after);
  o.set(PO_PRINTER, str(""));
  o.set(PO_PAPER, str(""));
  o.set(PO_INIT, str(""));
  o.set(PO_CHARTABLE, str(""));
  Value fonts = Value::newArray();
  fonts.arrayPtr()->items = {num(1), str(""), str(""), str(""), str("")};
  o.set(PO_FONTS, fonts);
  o.set(PO_LPI, pair(num(6), str("")));
  o.set(PO_CPI, pair(num(10), str("")));
  o.set(PO_BOLD, emph());
  o.set(PO_ITALIC, emph());
  o.set(PO_UNDERLINE, emph());
  o.set(PO_RIGHTODD, num(0));
  o.set(PO_RIGHTEVEN, num(0));
  o.set(PO_SUMMARY, Value());
  // A row takes as many sub-lines as the longest array of values among its columns, and at least
  // one.
  int subs = 1;
  for (size_t i = 0; i < o.columnCount(); ++i) {
    ListColumn c(o.column(i));
    if (c.valid() && c.valueAction().isArray()) subs = std::max(subs, c.valueCount());
  }
  o.set(PO_SUBLINES, num(subs));
  printWcb(o);
  return v;
}

// Takes the next line off the front of text. When the text is too long, the cut falls after the
// last break character within the width, which stays on the line: "one two three" at width 9 with
// a blank as break gives "one two " and leaves "three".
std::string strLine(std::string& text, int width, std::string_view breaks) {
  if (width < 1) {
    // No width to cut at: the whole text is the line, so that callers' loops end.
    std::string line;
    line.swap(text);
    return line;
  }
  size_t w = size_t(width);
  // CR LF is looked for before a lone CR; the other way round the LF would be left at the head of
  // the next line.
  size_t crlf = text.find("\r\n");
  if (crlf != std::string::npos && crlf < w) {
    std::string line = text.substr(0, crlf);
    text.erase(0, crlf + 2);
    return line;
  }
  size_t cr = text.find('\r');
  if (cr != std::string::npos && cr < w) {
    std::string line = text.substr(0, cr);
    text.erase(0, cr + 1);
    return line;
  }
  if (text.size() <= w) {
    std::string line;
    line.swap(text);
    return line;
  }
  std::string_view head = std::string_view(text).substr(0, w);
  size_t cut = breaks.empty() ? std::string_view::npos : head.find_last_of(breaks);
  size_t n = cut == std::string_view::npos ? w : cut + 1;
  std::string line = text.substr(0, n);
  text.erase(0, n);
  return line;
}

// The text comes by value because strLine uses it up. An empty text counts as one line, and a line
// end closing the text adds none.
int lineCount(std::string text, int width, std::string_view breaks) {
  int n = 0;
  do {
    strLine(text, width, breaks);
    ++n;
  } while (!text.empty() && n < 100000);
  return n;
}

// Returns -1 when the picture has no template to tell from, as "@!", and 0 for a template without
// a point; "@Z 999.99" gives 2.
int pictureDecimals(std::string_view pic) {
  std::string_view t = pic;
  if (!t.empty() && t[0] == '@') {
    size_t b = t.find(' ');
    t = b == std::string_view::npos ? std::string_view() : t.substr(b + 1);
  }
  if (t.empty()) return -1;
  size_t dot = t.find('.');
  if (dot == std::string_view::npos) return 0;
  int n = 0;
  for (char c : t.substr(dot + 1))
    if (c == '9' || c == '#' || c == '*' || c == '$') ++n;
  return n;
}

// Only a comma among the function letters, before the first blank, selects commaTransform; the one
// in "@Z 9,999" belongs to the template and goes the ordinary way.
std::string xTransform(Runtime& rt, const Value& v, const std::string& pic) {
  if (!pic.empty() && pic[0] == '@') {
    size_t b = pic.find(' ');
    if (b != std::string::npos && pic.substr(0, b).find(',') != std::string::npos) {
      return services::commaTransform(rt, v, pic);
    }
  }
  return xb::transform(v, pic, rt.settings);
}

}  // namespace output
