// The print job, its listing columns and its groups: runtime arrays with the
// element order that scripts build and read, reached from C++ through the
// named positions and the small accessors below (positions are 1-based, as
// scripts index them).
#pragma once

#include <string>

#include "xbase/value.h"

namespace output {

using xb::Value;

enum PrintItem : int {
  PO_DEST = 1,   // destination letters: "D" list file, "P" printer
  PO_NAME,       // list name (8, upper case)
  PO_TITLE,      // title text
  PO_DATE,       // print date
  PO_TIME,       // print time "hh:mm"
  PO_HEADER,     // a text or an array of lines
  PO_TITLES,     // a callable or an array of callables/texts, one centred line each
  PO_PAGESTART,  // page-start callable (o)
  PO_COLUMNS,    // listing columns
  PO_COLUMN,     // index of the column being printed
  PO_SUBLINES,   // sub-lines of a detail record
  PO_RESERVED,   // 0
  PO_PAGE,       // current page number
  PO_FIRSTPAGE,  // first page to print (0 or 1: from the start)
  PO_LASTPAGE,   // last page to print (0: to the end)
  PO_WIDTH,      // total width
  PO_PAGELEN,    // page length in lines
  PO_TOPROW,     // first row of a page
  PO_BOTTOM,     // lines kept free at the page bottom (at least 1)
  PO_LEFTODD,    // left margin of odd pages
  PO_LEFTEVEN,   // left margin of even pages
  PO_GROUPS,     // groups, outermost first
  PO_LEVEL,      // current group level
  PO_FORMFEED,   // form-feed plan: a count, .F., or an array of them per page
  PO_PERLINE,    // per-line callable, instead of skipping a record
  PO_WHILE,      // while callable
  PO_BEFORE,     // before callable
  PO_AFTER,      // after callable
  PO_PRINTER,    // printer code (10)
  PO_PAPER,      // paper code (10)
  PO_INIT,       // initialisation sequence
  PO_CHARTABLE,  // 128 replacements for the bytes 128..255 (empty: none)
  PO_FONTS,      // {current 1..4, sequence 1, 2, 3, 4}
  PO_LPI,        // {6 or 8, sequence}
  PO_CPI,        // {characters per inch, sequence}
  PO_BOLD,       // {on now, on sequence, off sequence}
  PO_ITALIC,
  PO_UNDERLINE,
  PO_RIGHTODD,   // right margin of odd pages
  PO_RIGHTEVEN,  // right margin of even pages
  PO_SUMMARY,    // summary flag (NIL when the dialog offered none)
  PO_COUNT = PO_SUMMARY
};

enum ColumnItem : int {
  PC_HEADING = 1,  // a text or an array of lines
  PC_VALUE,        // a callable, or an array of callables per sub-line
  PC_PICTURE,      // a text or an array of pictures per sub-line
  PC_WIDTH,        // longest heading line
  PC_POS,          // page margin + widths of the columns before
  PC_PENDING,      // formatted text waiting to be printed
  PC_REST,         // rest of a wrapped text
  PC_WRAP,         // wrap characters (NIL: no wrapping)
  PC_COUNT = PC_WRAP
};

enum GroupItem : int {
  PG_TITLE = 1,   // a callable or an array of callables (lFirst, key)
  PG_TOTALTITLE,  // a callable or an array of callables (NIL, key)
  PG_KEY,         // key callable
  PG_PAGEBREAK,   // page break after the group
  PG_TOTALS,      // one cell per column
  PG_SPACE,       // blank lines before the title and the total block
  PG_CURKEY,      // current key
  PG_COUNT = PG_CURKEY
};

// Element access on a runtime array; a missing element reads as NIL and a
// write grows the array.
class Record {
 public:
  Record() = default;
  explicit Record(Value v) : v_(std::move(v)) {}
  const Value& value() const { return v_; }
  bool valid() const { return v_.isArray(); }
  const Value& at(int i) const;
  void set(int i, Value x) const;
  int num(int i, int def = 0) const;
  std::string str(int i) const;
  bool logical(int i, bool def = false) const;

 protected:
  Value v_;
};

// A text or a number element of an inner pair/array ({on, seq, seq}, fonts).
std::string itemText(const Value& arr, int i);

class PrintObject : public Record {
 public:
  using Record::Record;
  std::string dest() const { return str(PO_DEST); }
  std::string name() const { return str(PO_NAME); }
  std::string title() const { return str(PO_TITLE); }
  Value columns() const { return at(PO_COLUMNS); }
  size_t columnCount() const;
  Value column(size_t i) const;  // 0-based
  Value groups() const { return at(PO_GROUPS); }
  size_t groupCount() const;
  Value group(size_t i) const;  // 0-based
  int page() const { return num(PO_PAGE); }
  void setPage(int n) const { set(PO_PAGE, Value::integer(n)); }
  int firstPage() const { return num(PO_FIRSTPAGE); }
  int lastPage() const { return num(PO_LASTPAGE); }
  int width() const { return num(PO_WIDTH); }
  int pageLength() const { return num(PO_PAGELEN); }
  int topRow() const { return num(PO_TOPROW); }
  int bottomLines() const { return num(PO_BOTTOM, 1); }
  int leftOdd() const { return num(PO_LEFTODD); }
  int leftEven() const { return num(PO_LEFTEVEN); }
  int rightOdd() const { return num(PO_RIGHTODD); }
  int rightEven() const { return num(PO_RIGHTEVEN); }
  int subLines() const { return num(PO_SUBLINES, 1); }
  int level() const { return num(PO_LEVEL); }
  void setLevel(int n) const { set(PO_LEVEL, Value::integer(n)); }
  std::string printerCode() const { return str(PO_PRINTER); }
  std::string paperCode() const { return str(PO_PAPER); }
  std::string initSequence() const { return str(PO_INIT); }
  // The current font's number (1..4) and the sequence of font n.
  int currentFont() const;
  std::string fontSequence(int n) const;
  std::string lpiSequence() const { return itemText(at(PO_LPI), 2); }
  std::string cpiSequence() const { return itemText(at(PO_CPI), 2); }
  // Element 41: NIL, or the summary answer.
  const Value& summaryFlag() const { return at(PO_SUMMARY); }
};

class ListColumn : public Record {
 public:
  using Record::Record;
  const Value& heading() const { return at(PC_HEADING); }
  const Value& valueAction() const { return at(PC_VALUE); }
  const Value& picture() const { return at(PC_PICTURE); }
  int width() const { return num(PC_WIDTH); }
  int pos() const { return num(PC_POS); }
  void setPos(int p) const { set(PC_POS, Value::integer(p)); }
  std::string rest() const { return str(PC_REST); }
  const Value& wrapChars() const { return at(PC_WRAP); }
  // Lines of the heading: the array's texts, or the single text.
  int headingLines() const;
  std::string headingLine(int i) const;  // 0-based; "" past the end
  // Number of value callables (1 for a single one).
  int valueCount() const;
  // The picture of sub-line n (1-based); continuing tells a wrapped text goes on.
  std::string pictureFor(int n, bool continuing) const;
};

class ListGroup : public Record {
 public:
  using Record::Record;
  const Value& titleAction() const { return at(PG_TITLE); }
  const Value& totalTitle() const { return at(PG_TOTALTITLE); }
  const Value& keyAction() const { return at(PG_KEY); }
  bool pageBreak() const { return logical(PG_PAGEBREAK); }
  Value totals() const { return at(PG_TOTALS); }
  int spaceLines() const { return num(PG_SPACE, 1); }
  const Value& currentKey() const { return at(PG_CURKEY); }
};

}  // namespace output
