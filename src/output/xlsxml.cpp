/*
 * Builds an Excel XML spreadsheet piece by piece, in a file that stays open between calls.
 * expXlsXml takes a mode: "<" checks the descriptions and writes the head, "-" adds a data row,
 * "[" and "]" enclose a group, "_" leaves a blank row, ">" writes totals and tail. The open file,
 * the columns and the row counts live in one XlsState held by the Runtime, and xlsSequenceError
 * decides which mode may follow which. Inner steps throw a code, which expXlsXml turns into an
 * error text after closing the file. dbf2XlsXml describes a table's fields as columns and runs the
 * whole sequence through the empty mode.
 */
#include "output/xlsxml.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "frame/records.h"
#include "services/codepage.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace output {

using frame::element;
using frame::itemsOf;
using xb::Args;
using xb::Runtime;
using xb::Value;

namespace {

// A failure of one call: its code.
struct XlsFailure {
  // xlsErrorText picks its message by the range of the code, so a new code must be taken from the
  // range whose message fits it.
  int code;
};

// One column as parseColumn leaves it; openSheet may append one more as filler. dataRow picks the
// value by kind: field serves F only, source serves E and V.
struct XlsColumn {
  std::vector<std::string> headings;
  char kind = 'V';  // F field, E expression, V constant
  Value source;     // the constant, or the compiled expression
  int field = -1;   // 0-based in the current table
  char type = 'C';
  int width = 0, decimals = 0;
  std::string format;
  bool wrap = false;
  Value total;  // NIL, .T. (a subtotal formula) or the text of the total rows
  bool freeze = false;
  // Width in points; openSheet also sums it to see whether the header texts fit.
  double points = 0;
};

struct XlsHeader {
  std::string text;
  char align = 'L';
};

// What one call leaves for the next, so a Runtime has one export at a time. Columns, code page and
// area are fixed at the opening; the row counts, the groups and the last mode move on as the sheet
// grows.
struct XlsState {
  bool open = false;
  // The last mode that counts for the sequence: "_" is not recorded, and a closing or a failure
  // empties it.
  std::string lastMode;
  std::string file;
  std::fstream out;
  // Where the row count stands in the file: writeHead notes it, closeSheet seeks back to it.
  std::streampos rowCountAt = -1;
  std::vector<XlsHeader> header;
  std::vector<XlsColumn> cols;
  int headingLines = 0;
  int frozenCol = 0;  // 1-based, 0 for none
  int rows = 0;       // rows of the sheet written so far
  int dataRows = 0;
  // Sheet row, from 1, where the data begins; the closing totals reckon their span from it.
  int firstDataRow = 0;
  std::vector<int> groups;  // sheet row at each opening
  services::CodePage cp = services::CodePage::CP852;
  int area = 0;
};

XlsState& xls(Runtime& rt) { return rt.state<XlsState>(); }

// Keeps seven characters free for the row count, which is known only at the end. closeSheet pads
// the count to the same seven, so both lengths must change together.
const char* kPlaceholder = "9999999";

// CR, LF and CR LF each end a line. What follows the last break is a line too, even when empty:
// "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Counts bytes, not characters; an empty text gives 0.
int longestLine(const std::string& text) {
  int n = 0;
  for (auto& l : splitLines(text)) n = std::max(n, (int)l.size());
  return n;
}

// A memo's lines of at most 254 characters, joined by line feeds.
std::pair<std::string, int> memoLines(const std::string& text) {
  std::string out;
  int count = 0;
  for (auto& line : splitLines(std::string(xb::rtrim(text)))) {
    // The test for p == 0 lets an empty line through once, so blank lines inside a memo are kept
    // and counted. A line of 300 characters gives pieces of 254 and 46, one of exactly 254 a
    // single piece.
    for (size_t p = 0; p == 0 || p < line.size(); p += 254) {
      // The count before its increment tells whether a piece came earlier, so line feeds stand
      // between pieces and none leads.
      if (count++) out += '\n';
      out += line.substr(p, 254);
      if (line.empty()) break;
    }
  }
  return {out, count};
}

// Converts with the export's code page, so s.cp must be set before the first text is written;
// openSheet does that ahead of writeHead.
std::string xmlText(XlsState& s, const std::string& text) {
  return services::cvHtml(text, services::htmlSpecials(), {}, s.cp);
}

std::string points(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

std::string plainNumber(double v) {
  // Catches negative zero too, which the format below would print as "-0".
  if (v == 0) return "0";
  char b[40];
  // Fifteen significant digits drop the binary tail of a double: 0.1 + 0.2 comes out as 0.3.
  std::snprintf(b, sizeof b, "%.15g", v);
  return b;
}

// A stream in a failed state becomes code 300, which ends the export in expXlsXml. The stream
// buffers, so an error may show only at a later write or when closeSheet closes the file.
void write(XlsState& s, const std::string& text) {
  s.out << text;
  if (!s.out) throw XlsFailure{300};
}

// Fifteen points a line, kept between 15 and 75: 3 lines give 45, 5 or more give 75.
int rowHeight(int lines) { return std::min(75, std::max(15, 15 * lines)); }

// ---- column descriptions

std::optional<services::CodePage> pageOf(const Value& v) {
  // NIL means CP852. An empty result is for the caller to report, as code 113 in openSheet and 8
  // in dbf2XlsXml.
  if (v.isNil()) return services::CodePage::CP852;
  return services::codePageOf(v);
}

// A column's number format when it gives none.
std::string defaultFormat(char type, int decimals) {
  if (type == 'D') return "Short Date";
  // Two decimals give "#,##0.00", none gives "#,##0". Types other than D and N fall to "@",
  // Excel's text format.
  if (type == 'N') return decimals > 0 ? "#,##0." + std::string(size_t(decimals), '0') : "#,##0";
  return "@";
}

// Reads a description of 8 to 10 elements: headings, kind, source, type, width, decimals, format,
// wrap, and optionally total and freeze. For a field, type, width and decimals come from the
// table, and elements 4 to 6 are not looked at. The codes 105 to 112 tell which part was refused.
XlsColumn parseColumn(Runtime& rt, const Value& c, xdb::Area* area) {
  const auto& it = itemsOf(c);
  if (!c.isArray() || it.size() < 8 || it.size() > 10) throw XlsFailure{105};
  XlsColumn col;
  if (!it[0].isArray()) throw XlsFailure{106};
  for (auto& h : itemsOf(it[0])) {
    if (!h.isString()) throw XlsFailure{106};
    col.headings.push_back(h.asString());
  }
  if (!it[1].isString() || it[1].asString().size() != 1 ||
      std::string("FEV").find((char)std::toupper((unsigned char)it[1].asString()[0])) == std::string::npos)
    throw XlsFailure{107};
  col.kind = (char)std::toupper((unsigned char)it[1].asString()[0]);
  const Value& src = it[2];
  int longest = 0;
  for (auto& h : col.headings) longest = std::max(longest, (int)h.size());
  if (col.kind == 'F') {
    if (!src.isString() || xb::alltrim(src.asString()).empty()) throw XlsFailure{108};
    if (!area) throw XlsFailure{112};
    col.field = area->table->fieldIndex(xb::trimmed(src.asString()));
    if (col.field < 0) throw XlsFailure{112};
    const dbf::FieldDesc& f = area->table->field(size_t(col.field));
    col.type = (char)f.type;
    // The length of a memo field is not that of its text, so a fixed 50 is taken instead.
    col.width = f.type == dbf::FieldType::Memo ? 50 : f.length;
    col.decimals = f.decimals;
    col.width = std::max(col.width, longest);
  } else {
    if (col.kind == 'E') {
      if (!src.isString() || xb::alltrim(src.asString()).empty()) throw XlsFailure{108};
      try {
        // Compiled once here and evaluated by dataRow for each row; an expression that does not
        // compile becomes code 108 instead of a script error.
        col.source = xb::compileBlock(rt, "{|| " + src.asString() + "}");
      } catch (xb::XbError&) {
        throw XlsFailure{108};
      }
    } else {
      col.source = src;
    }
    if (!it[3].isString() || it[3].asString().size() != 1 ||
        std::string("DCNLM").find((char)std::toupper((unsigned char)it[3].asString()[0])) == std::string::npos)
      throw XlsFailure{109};
    col.type = (char)std::toupper((unsigned char)it[3].asString()[0]);
    if (!it[4].isNumber() || it[4].asNumber() <= 0) throw XlsFailure{110};
    col.width = (int)it[4].asInt();
    if (!(it[5].isNil() || it[5].isNumber())) throw XlsFailure{111};
    col.decimals = it[5].isNumber() ? (int)it[5].asInt() : 0;
  }
  // Holds for both branches, and for a field after its width was raised to the longest heading.
  if (col.decimals < 0 || col.decimals > col.width) throw XlsFailure{111};
  if (it[6].isString() && !it[6].asString().empty())
    col.format = it[6].asString();
  else
    col.format = defaultFormat(col.type, col.decimals);
  // Memo columns wrap whatever element 8 says, because their lines share one cell.
  col.wrap = col.type == 'M' || (it[7].isLogical() && it[7].asBool());
  if (it.size() >= 9) col.total = it[8];
  if (it.size() >= 10) col.freeze = it[9].isLogical() && it[9].asBool();
  // The wider of the headings at 8 points a character and the data at 6.5: a heading of 10 over a
  // width of 10 gives 80, over a width of 20 it gives 130.
  col.points = std::max(longest * 8.0, col.width * 6.5);
  return col;
}

// Decides whether total rows are written at all. NIL and .F. ask for none; a text asks for them
// even when it is empty.
bool anyTotal(const XlsState& s) {
  for (auto& c : s.cols)
    if (!c.total.isNil() && !(c.total.isLogical() && !c.total.asBool())) return true;
  return false;
}

// ---- the sheet

// The style of a column's cells: aligned by type, at the top, its format.
std::string columnStyle(XlsState& s, size_t i) {
  const XlsColumn& c = s.cols[i];
  const char* h = (c.type == 'D' || c.type == 'N') ? "Right" : c.type == 'L' ? "Center" : "Left";
  // Ids count from 1, so index 0 is "Column1". styleCell, cellXml and totalRow build the same name
  // and must stay in step with it.
  return "  <Style ss:ID=\"Column" + std::to_string(i + 1) + "\">\n   <Alignment ss:Horizontal=\"" + h +
         "\" ss:Vertical=\"Top\"" + (c.wrap ? " ss:WrapText=\"1\"" : "") + "/>\n   <NumberFormat ss:Format=\"" +
         xmlText(s, c.format) + "\"/>\n  </Style>\n";
}

void writeHead(XlsState& s, const std::string& sheet) {
  std::ostringstream o;
  o << "<?xml version=\"1.0\"?>\n"
       "<?mso-application progid=\"Excel.Sheet\"?>\n"
       "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
       " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
       " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
       " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
       " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
       " <DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">\n </DocumentProperties>\n"
       " <OfficeDocumentSettings xmlns=\"urn:schemas-microsoft-com:office:office\">\n </OfficeDocumentSettings>\n"
       " <ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">\n </ExcelWorkbook>\n"
       " <Styles>\n"
       "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\n"
       "   <Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Center\"/>\n   <Borders/>\n"
       "   <Font ss:FontName=\"Courier New\" x:CharSet=\"238\" x:Family=\"Modern\" ss:Color=\"#000000\"/>\n"
       "   <Interior/>\n   <NumberFormat/>\n   <Protection/>\n  </Style>\n"
       "  <Style ss:ID=\"captabel\">\n"
       "   <Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Center\" ss:WrapText=\"1\"/>\n"
       "   <Font ss:FontName=\"Courier New\" x:CharSet=\"238\" x:Family=\"Modern\" ss:Bold=\"1\"/>\n"
       "   <Interior ss:Color=\"#9999FF\" ss:Pattern=\"Solid\"/>\n  </Style>\n"
       "  <Style ss:ID=\"TotalS\">\n   <Alignment ss:Horizontal=\"Left\" ss:Vertical=\"Center\"/>\n"
       "   <Font ss:FontName=\"Courier New\" x:CharSet=\"238\" x:Family=\"Modern\" ss:Bold=\"1\"/>\n"
       "   <NumberFormat ss:Format=\"@\"/>\n  </Style>\n";
  // The last letter of each id is the alignment letter that writeHeaderRows appends to "Antet", so
  // these ids must cover the letters openSheet accepts.
  if (!s.header.empty())
    for (auto [id, h] : {std::pair{"AntetR", "Right"}, {"AntetL", "Left"}, {"AntetC", "Center"}})
      o << "  <Style ss:ID=\"" << id << "\">\n   <Alignment ss:Horizontal=\"" << h
        << "\" ss:Vertical=\"Center\" ss:WrapText=\"1\"/>\n"
           "   <Font ss:FontName=\"Courier New\" x:CharSet=\"238\" x:Family=\"Modern\" ss:Bold=\"1\"/>\n"
           "   <NumberFormat ss:Format=\"@\"/>\n  </Style>\n";
  for (size_t i = 0; i < s.cols.size(); ++i) o << columnStyle(s, i);
  o << " </Styles>\n <Worksheet ss:Name=\"" << xmlText(s, sheet) << "\">\n  <Table ss:ExpandedColumnCount=\""
    << s.cols.size() << "\" ss:ExpandedRowCount=\"";
  // This part ends right at the opening quote of the row count and must reach the stream before
  // tellp, so that the position taken is that of the count's first character.
  write(s, o.str());
  s.rowCountAt = s.out.tellp();
  o.str("");
  o << kPlaceholder
    << "\" x:FullColumns=\"1\"\n   x:FullRows=\"1\" ss:DefaultColumnWidth=\"50\" ss:DefaultRowHeight=\"15\">\n";
  for (auto& c : s.cols) o << "   <Column ss:Width=\"" << points(std::max(10.0, c.points)) << "\"/>\n";
  write(s, o.str());
}

// The one place that counts sheet rows. Group spans, firstDataRow and the final row count all rest
// on it, so a new kind of row must begin here too.
void beginRow(XlsState& s, int height) {
  write(s, "   <Row ss:Height=\"" + std::to_string(height) + "\">\n");
  ++s.rows;
}

void endRow(XlsState& s) { write(s, "   </Row>\n"); }

void styleCell(XlsState& s, size_t col) {
  write(s, "    <Cell ss:StyleID=\"Column" + std::to_string(col + 1) + "\"/>\n");
}

// A value's data in a column of the type given: no type when the cell has
// only its column's style (an empty text or date, any other kind of value).
struct CellData {
  const char* type = nullptr;
  std::string text;
};

// The value's own type picks the data type; the column's type matters only for texts, where M
// keeps the lines and the rest are trimmed. A zero still gives "0", unlike an empty text or date.
CellData cellData(XlsState& s, char columnType, const Value& v) {
  if (v.isString()) {
    std::string text = columnType == 'M' ? memoLines(v.asString()).first : xb::trimmed(v.asString());
    if (text.empty()) return {};
    return {"String", xmlText(s, text)};
  }
  if (v.isNumber()) return {"Number", plainNumber(v.asNumber())};
  if (v.isDate()) {
    if (v.asDate() == 0) return {};
    int y, m, d;
    // 5 March 2024 becomes 2024-03-05T00:00:00.000.
    xb::ymdFromJulian(v.asDate(), y, m, d);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT00:00:00.000", y, m, d);
    return {"DateTime", b};
  }
  if (v.isLogical()) return {"Boolean", v.asBool() ? "1" : "0"};
  return {};
}

std::string cellXml(size_t col, const CellData& d) {
  const std::string style = "    <Cell ss:StyleID=\"Column" + std::to_string(col + 1) + "\"";
  if (!d.type) return style + "/>\n";
  return style + "><Data ss:Type=\"" + d.type + "\">" + d.text + "</Data></Cell>\n";
}

void writeHeaderRows(XlsState& s) {
  for (auto& h : s.header) {
    // Not capped, unlike the heading row below: a header text of 7 lines gets 105 points.
    beginRow(s, std::max(15, 15 * (int)splitLines(h.text).size()));
    // The lines of a header row are one cell's lines.
    auto lines = splitLines(h.text);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    // MergeAcross counts the cells beyond the first, so 4 columns give 3. The max keeps the
    // unsigned subtraction from wrapping when there are no columns.
    write(s, "    <Cell ss:MergeAcross=\"" + std::to_string(std::max<size_t>(1, s.cols.size()) - 1) +
                 "\" ss:StyleID=\"Antet" + std::string(1, h.align) + "\"><Data ss:Type=\"String\">" + xmlText(s, text) +
                 "</Data></Cell>\n");
    endRow(s);
  }
  size_t tallest = 0;
  for (auto& c : s.cols) tallest = std::max(tallest, c.headings.size());
  s.headingLines = (int)tallest;
  // All headings share one sheet row, as tall as the column with the most lines needs, up to 75
  // points. With no headings the row is left out, and closeSheet then freezes one row less.
  if (tallest > 0) {
    beginRow(s, std::min(75, 15 * (int)tallest));
    for (auto& c : s.cols) {
      std::string text;
      for (size_t i = 0; i < c.headings.size(); ++i) text += (i ? "\n" : "") + c.headings[i];
      write(s, "    <Cell ss:StyleID=\"captabel\"><Data ss:Type=\"String\">" + xmlText(s, text) + "</Data></Cell>\n");
    }
    endRow(s);
  }
  // Two header texts and a heading row make 3 rows, so the data starts on row 4.
  s.firstDataRow = s.rows + 1;
}

// The text of a column's total rows.
std::string totalText(Runtime& rt, const XlsColumn& c) {
  // A logical total has no text, so .T. in a column that is not numeric ends as an empty styled
  // cell.
  if (!c.total.isString()) return "";
  const std::string& t = c.total.asString();
  // A text that reads as an expression of text type gives its value.
  try {
    Value v = rt.evalBlock(xb::compileBlock(rt, "{|| " + t + "}"));
    // A value of another type falls through to the text as given, just as an expression that fails
    // does.
    if (v.isString()) return v.asString();
  } catch (xb::XbError&) {}
  return t;
}

// A row of totals: the texts, and for the totalled columns the subtotal of the
// span rows above (none: only the texts).
void totalRow(Runtime& rt, XlsState& s, int span) {
  beginRow(s, 15);
  for (size_t i = 0; i < s.cols.size(); ++i) {
    const XlsColumn& c = s.cols[i];
    // SUBTOTAL with 9 is a sum that skips other SUBTOTAL cells in its range, so group totals
    // inside a wider span are not added twice. The offsets are relative to this row: a span of 3
    // written in row 8 covers rows 5 to 7.
    if (span > 0 && c.type == 'N' && c.total.isLogical() && c.total.asBool()) {
      write(s, "    <Cell ss:StyleID=\"Column" + std::to_string(i + 1) + "\" ss:Formula=\"=SUBTOTAL(9,R[-" +
                   std::to_string(span) + "]C:R[-1]C)\"/>\n");
    } else if (std::string t = xb::trimmed(totalText(rt, c)); !t.empty()) {
      write(s, "    <Cell ss:StyleID=\"TotalS\"><Data ss:Type=\"String\">" + xmlText(s, t) + "</Data></Cell>\n");
    } else {
      styleCell(s, i);
    }
  }
  endRow(s);
}

// Gathers and checks all values before the row begins: the height stands in the Row tag and
// depends on the memos, and a value that is refused leaves no half-written row.
void dataRow(Runtime& rt, XlsState& s) {
  auto& wa = xdb::workAreas(rt);
  std::vector<Value> values;
  int height = 15;
  for (auto& c : s.cols) {
    Value v;
    if (c.kind == 'F') {
      // Fields are read from the area that was current at the opening, whichever is selected now.
      // The check catches a table that was closed since, or replaced by one with fewer fields.
      xdb::Area* a = wa.area(s.area);
      if (!a || c.field >= (int)a->table->fieldCount()) throw XlsFailure{130};
      v = wa.fieldGet(s.area, c.field + 1);
    } else if (c.kind == 'E') {
      v = rt.evalBlock(c.source);
    } else {
      v = c.source;
    }
    char t = v.typeLetter();
    if (t == 'C' && c.type == 'M') t = 'M';
    // NIL fits every column and leaves its cell empty, and a memo column takes plain text. Other
    // mismatches of type end the export with code 130.
    if (!(t == c.type || (c.type == 'M' && t == 'C') || v.isNil())) throw XlsFailure{130};
    if (c.type == 'M' && v.isString()) height = std::max(height, rowHeight(memoLines(v.asString()).second));
    values.push_back(v);
  }
  beginRow(s, height);
  for (size_t i = 0; i < s.cols.size(); ++i) write(s, cellXml(i, cellData(s, s.cols[i].type, values[i])));
  endRow(s);
  ++s.dataRows;
}

void closeSheet(Runtime& rt, XlsState& s) {
  // The sequence check lets ">" through while groups are open, so a "[" without its "]" is caught
  // here.
  if (!s.groups.empty()) throw XlsFailure{150};
  if (anyTotal(s)) {
    beginRow(s, 15);
    endRow(s);
    // The blank row is already counted when the span is reckoned. With data in rows 4 to 8 and the
    // blank in 9 it is 9 + 1 - 4 = 6, and the totals in row 10 sum rows 4 to 9.
    totalRow(rt, s, s.rows + 1 - s.firstDataRow);
  }
  // Each header text takes a row and the headings take one together, so two header texts with
  // headings freeze 3 rows.
  int split = (int)s.header.size() + (s.headingLines > 0 ? 1 : 0);
  std::ostringstream o;
  o << "  </Table>\n  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
       "   <FreezePanes/>\n   <FrozenNoSplit/>\n   <SplitHorizontal>"
    << split << "</SplitHorizontal>\n   <TopRowBottomPane>" << split << "</TopRowBottomPane>\n";
  if (s.frozenCol > 0)
    o << "   <SplitVertical>" << s.frozenCol << "</SplitVertical>\n   <LeftColumnRightPane>" << s.frozenCol
      << "</LeftColumnRightPane>\n   <ActivePane>0</ActivePane>\n   <Panes>\n"
         "    <Pane><Number>3</Number></Pane>\n    <Pane><Number>1</Number></Pane>\n"
         "    <Pane><Number>2</Number></Pane>\n    <Pane><Number>0</Number></Pane>\n   </Panes>\n";
  else
    o << "   <ActivePane>2</ActivePane>\n   <Panes>\n    <Pane><Number>3</Number></Pane>\n"
         "    <Pane><Number>2</Number></Pane>\n   </Panes>\n";
  o << "  </WorksheetOptions>\n </Worksheet>\n</Workbook>\n";
  write(s, o.str());
  std::string count = std::to_string(s.rows);
  // A count of 12 becomes "12" and five blanks, which covers the whole placeholder and leaves the
  // text after it in place.
  count.resize(7, ' ');
  // Goes back into text already written, so nothing may be appended after this, and the count is
  // final only once the totals are out.
  s.out.seekp(s.rowCountAt);
  write(s, count);
  s.out.close();
  // Closing flushes the buffer, so a late disk error shows up here.
  if (s.out.fail()) throw XlsFailure{203};
  s.open = false;
}

// Checks all parameters first and only then removes the old file and creates the new one, so a
// call refused with a code from 101 to 113 leaves an earlier export on disk as it was.
void openSheet(Runtime& rt, XlsState& s, const Value& header, const Value& columns, const std::string& fileIn,
               const Value& codePage) {
  auto cp = pageOf(codePage);
  if (!cp) throw XlsFailure{113};
  std::string file(xb::alltrim(fileIn));
  if (file.empty()) throw XlsFailure{101};
  std::vector<XlsHeader> rows;
  if (!(header.isNil() || header.isArray())) throw XlsFailure{102};
  for (auto& h : itemsOf(header)) {
    const Value& text = element(h, 1);
    const Value& align = element(h, 2);
    if (!h.isArray() || !text.isString() || !(align.isNil() || align.isString())) throw XlsFailure{103};
    // Only the first letter counts: "right" gives R, while NIL or blanks give L.
    std::string a = align.isString() ? xb::trimmed(align.asString()) : "L";
    if (a.empty()) a = "L";
    a = std::string(1, (char)std::toupper((unsigned char)a[0]));
    if (a != "L" && a != "R" && a != "C") throw XlsFailure{103};
    rows.push_back({text.asString(), a[0]});
  }
  if (!columns.isArray() || itemsOf(columns).empty()) throw XlsFailure{104};
  auto& wa = xdb::workAreas(rt);
  std::vector<XlsColumn> cols;
  for (auto& c : itemsOf(columns)) cols.push_back(parseColumn(rt, c, wa.current()));
  s.frozenCol = 0;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].freeze) {
      // The first column marked wins, and the columns up to and including it stay frozen; later
      // marks have no effect.
      s.frozenCol = int(i + 1);
      break;
    }
  double sum = 0;
  int widest = 0;
  for (auto& c : cols) sum += c.points;
  for (auto& r : rows) widest = std::max(widest, longestLine(r.text));
  // Header texts are merged across the columns, so a line wider than all of them gets an empty
  // column for the rest: 100 characters need 650 points, and columns of 400 together get a filler
  // of 250.
  if (widest * 6.5 > sum) {
    XlsColumn filler;
    filler.kind = 'V';
    filler.source = Value::string("");
    filler.type = 'C';
    filler.width = 1;
    filler.format = "@";
    filler.points = widest * 6.5 - sum;
    cols.push_back(filler);
  }
  if (::access(file.c_str(), F_OK) == 0 && std::remove(file.c_str()) != 0) throw XlsFailure{201};
  s.out = std::fstream(file, std::ios::out | std::ios::in | std::ios::trunc | std::ios::binary);
  if (!s.out.is_open()) throw XlsFailure{202};
  // From here on a failure is reported under s.file, as later calls need not pass the name.
  s.open = true;
  s.file = file;
  s.cp = *cp;
  s.header = std::move(rows);
  s.cols = std::move(cols);
  s.rows = s.dataRows = s.headingLines = 0;
  s.groups.clear();
  s.area = wa.currentArea();
  // The sheet is named after the file, without its extension and blanks.
  std::string base = file.substr(file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);
  // "out/sales 05.xml" gives the sheet name "sales05".
  if (auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
  base.erase(std::remove(base.begin(), base.end(), ' '), base.end());
  writeHead(s, base);
  writeHeaderRows(s);
}

// Ends the export after a failure: the file is closed when open.
void abandon(XlsState& s) {
  // Only closes; what was written so far stays on disk.
  if (s.out.is_open()) s.out.close();
  s.open = false;
  s.lastMode.clear();
  s.groups.clear();
}

}  // namespace

// Below 140 the parameters are at fault, from 140 the order of calls, from 200 the file itself,
// from 300 a write to it. Code 105 gives "Cod:105.Erorare parametrii!".
std::string xlsErrorText(int code, const std::string& file) {
  std::string c = "Cod:" + std::to_string(code);
  if (code < 140) return c + ".Erorare parametrii!";
  if (code < 200) return c + ".Erorare secventa de apel z_ExpXlsXml() !";
  if (code < 300) return c + ".Eroare fisier " + file + "!";
  return c + ".Eroare scriere in fisier " + file + "!";
}

// Gives 0 when the mode may come next, else 140. Data rows and groups do not mix on one level: "["
// is refused after "-", and "-" after "]". So "<", "[", "-", "]", ">" passes, while "<", "-", "["
// does not.
int xlsSequenceError(Runtime& rt, const std::string& mode) {
  XlsState& s = xls(rt);
  const std::string& last = s.open ? s.lastMode : std::string();
  auto after = [&](std::initializer_list<const char*> modes) {
    for (const char* m : modes)
      if (last == m) return true;
    return false;
  };
  if (mode == "<") return s.open ? 140 : 0;
  if (!s.open) return 140;
  if (mode == "-") return after({"<", "[", "-"}) ? 0 : 140;
  if (mode == "[") return after({"<", "[", "]"}) ? 0 : 140;
  if (mode == "]") return after({"[", "-", "]"}) ? 0 : 140;
  if (mode == ">" || mode == "_") return 0;
  return 140;
}

// A failure with a code closes the file and fills error, so after a false result the export has to
// start anew. Other exceptions, such as a script error in a column's expression, get the same
// cleanup and then pass on to the caller.
bool expXlsXml(Runtime& rt, const std::string& modeIn, const Value& header, const Value& columns,
               const std::string& file, std::string& error, const Value& codePage) {
  XlsState& s = xls(rt);
  std::string mode(xb::alltrim(modeIn));
  error.clear();
  try {
    if (mode.empty()) {
      // The whole current table, from its first record; the record is kept.
      xdb::Area* a = xdb::workAreas(rt).current();
      if (!a) throw XlsFailure{3};
      xdb::workAreas(rt).prepare(*a);
      dbf::Table& t = *a->table;
      // The destructor of Back returns to this record on every way out: the normal end, a failed
      // step or an exception.
      const uint32_t keep = t.recno();
      struct Back {
        dbf::Table& t;
        uint32_t rec;
        ~Back() { t.goTo(rec); }
      } back{t, keep};
      // Each step is a full call of this function, so when one gives false it has already closed
      // the file and set error.
      if (!expXlsXml(rt, "<", header, columns, file, error, codePage)) return false;
      for (t.goTop(); !t.eof(); t.skip())
        if (!expXlsXml(rt, "-", header, columns, file, error, codePage)) return false;
      return expXlsXml(rt, ">", header, columns, file, error, codePage);
    }
    if (int code = xlsSequenceError(rt, mode)) {
      // Out of sequence: an open export ends.
      throw XlsFailure{code};
    }
    if (mode == "<") {
      openSheet(rt, s, header, columns, file, codePage);
    } else if (mode == "-") {
      dataRow(rt, s);
    } else if (mode == "_") {
      beginRow(s, 15);
      endRow(s);
      return true;  // the sequence stays as it was
    } else if (mode == "[") {
      // The opening row carries texts only, hence the span of 0. The row count is noted after it,
      // which keeps that row out of the group's sum.
      if (anyTotal(s)) totalRow(rt, s, 0);
      s.groups.push_back(s.rows);
    } else if (mode == "]") {
      if (s.groups.empty()) throw XlsFailure{150};
      const int opened = s.groups.back();
      s.groups.pop_back();
      // A group noted at row 4 with three data rows stands at row 7, so the span is 3. The
      // argument is taken before totalRow counts its own row.
      if (anyTotal(s)) totalRow(rt, s, s.rows - opened);
    } else if (mode == ">") {
      closeSheet(rt, s);
      s.lastMode.clear();
      return true;
    }
    s.lastMode = mode;
    return true;
  } catch (XlsFailure& f) {
    // Must be taken before abandon, which clears s.open.
    std::string name = s.open ? s.file : xb::trimmed(file);
    abandon(s);
    error = xlsErrorText(f.code, name);
    return false;
  } catch (...) {
    abandon(s);
    throw;
  }
}

// Checks its parameters under codes 2 to 8, then exports the area named by alias or number, or the
// current one for NIL, and selects the former area again.
bool dbf2XlsXml(Runtime& rt, const std::string& fileIn, const Value& areaV, const Value& fields, std::string& error,
                const Value& codePage) {
  auto& wa = xdb::workAreas(rt);
  std::string file(xb::alltrim(fileIn));
  auto fail = [&](int code) {
    error = xlsErrorText(code, file);
    return false;
  };
  if (file.empty()) return fail(2);
  int n = wa.currentArea();
  if (areaV.isString()) {
    n = wa.areaOfAlias(xb::trimmed(areaV.asString()));
    if (n <= 0) return fail(4);
  } else if (areaV.isNumber()) {
    n = (int)areaV.asInt();
    if (n < 1 || n > 255) return fail(3);
  } else if (!areaV.isNil()) {
    return fail(3);
  }
  xdb::Area* a = wa.area(n);
  if (!a) return fail(4);
  if (!pageOf(codePage)) return fail(8);
  std::vector<std::string> names;
  // NIL stands for all fields, in the order of the table.
  if (fields.isNil()) {
    for (size_t i = 0; i < a->table->fieldCount(); ++i) names.push_back(a->table->field(i).name);
  } else {
    if (!fields.isArray() || itemsOf(fields).empty()) return fail(5);
    for (auto& f : itemsOf(fields)) {
      if (!f.isString() || xb::alltrim(f.asString()).empty()) return fail(6);
      std::string name(xb::alltrim(f.asString()));
      if (a->table->fieldIndex(name) < 0) return fail(7);
      names.push_back(name);
    }
  }
  Value cols = Value::newArray();
  for (auto& name : names) {
    // Eight elements are the fewest parseColumn takes. Three are filled here, as kind F draws
    // type, width and decimals from the table.
    Value c = Value::newArray(8);
    c.arrayPtr()->items[0] = frame::arrayOf({Value::string(name)});
    c.arrayPtr()->items[1] = Value::string("F");
    c.arrayPtr()->items[2] = Value::string(name);
    cols.arrayPtr()->items.push_back(c);
  }
  const int keep = wa.currentArea();
  // The empty mode exports the current table and parseColumn looks fields up there, so the area
  // must be selected first, and it is restored after an exception too.
  wa.selectArea(n);
  bool ok;
  try {
    ok = expXlsXml(rt, "", Value(), cols, file, error, codePage);
  } catch (...) {
    wa.selectArea(keep);
    throw;
  }
  wa.selectArea(keep);
  return ok;
}

void registerXlsXml(Runtime& rt) {
  // Takes mode, header, columns, file, @error and code page; with fewer than four arguments it
  // answers with code 1.
  rt.registerFunction("Z_EXPXLSXML", [](Runtime& rt, Args& a) {
    if (a.count() < 4) {
      if (a.isRef(4)) a.set(4, Value::string(xlsErrorText(1, "")));
      return Value::logical(false);
    }
    std::string error;
    bool ok = expXlsXml(rt, a.str(0), a[1], a[2], a[3].isString() ? a[3].asString() : std::string(), error, a[5]);
    if (a.isRef(4)) a.set(4, Value::string(error));
    return Value::logical(ok);
  });
  // Takes file, area, fields, @error and code page.
  rt.registerFunction("Z_DBF2XLSXML", [](Runtime& rt, Args& a) {
    std::string error;
    bool ok = a.count() >= 1 ? dbf2XlsXml(rt, a.str(0), a[1], a[2], error, a[4]) : (error = xlsErrorText(1, ""), false);
    if (a.isRef(3)) a.set(3, Value::string(error));
    return Value::logical(ok);
  });
  rt.registerFunction("EXP_MEMO", [](Runtime&, Args& a) {
    // The number of lines goes back through the second argument when that is passed by reference.
    auto [text, count] = memoLines(a.str(0));
    if (a.isRef(1)) a.set(1, Value::integer(count));
    return Value::string(text);
  });
  rt.registerFunction("MAX_CAR", [](Runtime&, Args& a) { return Value::integer(longestLine(a.str(0))); });
  rt.registerFunction("ERR_SECVAPEL",
                      [](Runtime& rt, Args& a) { return Value::integer(xlsSequenceError(rt, a.str(0))); });
  rt.registerFunction("EXP_ERR",
                      [](Runtime&, Args& a) { return Value::string(xlsErrorText((int)a.integer(0), a.str(1))); });
  // The number format, the data text and the cell of a value as a row writes
  // them (texts in the code page of the export open or last made).
  rt.registerFunction("EXP_PICT", [](Runtime&, Args& a) {
    // Only the first letter counts, in either case, and an empty type is taken as C; EXP_DATA and
    // EXP_CELL do the same.
    std::string t = xb::upper(a.str(0));
    return Value::string(defaultFormat(t.empty() ? 'C' : t[0], (int)a.integer(1, 0)));
  });
  rt.registerFunction("EXP_DATA", [](Runtime& rt, Args& a) {
    std::string t = xb::upper(a.str(1));
    return Value::string(cellData(xls(rt), t.empty() ? 'C' : t[0], a[0]).text);
  });
  rt.registerFunction("EXP_CELL", [](Runtime& rt, Args& a) {
    std::string t = xb::upper(a.str(2));
    // Scripts count columns from 1; a smaller number, or none, is taken as column 1.
    const int col = (int)a.integer(0, 1);
    return Value::string(cellXml(size_t(std::max(1, col) - 1), cellData(xls(rt), t.empty() ? 'C' : t[0], a[1])));
  });
  // A text as XML character data, a heading cell of its lines, and a text
  // written to the open export's file (false with none open or on a failed write).
  rt.registerFunction("EXP_XML", [](Runtime& rt, Args& a) { return Value::string(xmlText(xls(rt), a.str(0))); });
  rt.registerFunction("EXP_CAP", [](Runtime& rt, Args& a) {
    std::string text;
    if (a[0].isArray())
      for (auto& l : itemsOf(a[0])) text += (text.empty() ? "" : "\n") + (l.isString() ? l.asString() : std::string());
    else
      text = a.str(0);
    return Value::string("    <Cell ss:StyleID=\"captabel\"><Data ss:Type=\"String\">" + xmlText(xls(rt), text) +
                         "</Data></Cell>\n");
  });
  // The style of column n of the open export ("" when there is none).
  rt.registerFunction("EXP_STYLE", [](Runtime& rt, Args& a) {
    XlsState& s = xls(rt);
    const int64_t n = a.integer(0, 0);
    if (!s.open || n < 1 || size_t(n) > s.cols.size()) return Value::string("");
    return Value::string(columnStyle(s, size_t(n - 1)));
  });
  rt.registerFunction("EXP_WRITEF", [](Runtime& rt, Args& a) {
    XlsState& s = xls(rt);
    if (!s.open) return Value::logical(false);
    // Unlike write, this throws no code, so a failure leaves the export open; the stream stays
    // failed, and the next step that writes ends with code 300.
    s.out << a.str(0);
    return Value::logical(bool(s.out));
  });
  // The opening and the closing of an export as steps of their own:
  // (aHeader, aColumns, cFile, @cError, [cCodePage]) and (@cError).
  rt.registerFunction("EXP_INC", [](Runtime& rt, Args& a) {
    std::string error;
    bool ok = expXlsXml(rt, "<", a[0], a[1], a[2].isString() ? a[2].asString() : std::string(), error, a[4]);
    if (a.isRef(3)) a.set(3, Value::string(error));
    return Value::logical(ok);
  });
  rt.registerFunction("EXP_SF", [](Runtime& rt, Args& a) {
    std::string error;
    bool ok = expXlsXml(rt, ">", Value(), Value(), std::string(), error, Value());
    if (a.isRef(0)) a.set(0, Value::string(error));
    return Value::logical(ok);
  });
  rt.registerFunction("Z_OSNEWLINE", [](Runtime&, Args&) { return Value::string("\n"); });
}

}  // namespace output
