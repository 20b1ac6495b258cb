// The external export: the selected file's records written to the file of
// the catalogue entry <code>x, as fixed-width text, a DBF table, delimited
// text by the installation's formulas, or a spreadsheet.
#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dbf/text_io.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "output/xlsxml.h"
#include "services/codepage.h"
#include "services/dates.h"
#include "shell/company.h"
#include "shell/params.h"
#include "userfiles/descriptors.h"
#include "userfiles/formulas.h"
#include "userfiles/cmpf.h"
#include "userfiles/salexp.h"
#include "userfiles/sallists.h"
#include "userfiles/salops.h"
#include "userfiles/slots.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::str;
namespace fs = std::filesystem;

namespace {

// One exported field: its descriptor's parts.
struct Column {
  // The field's code, its one-letter kind and its descriptive name; the writers choose format and
  // conversion by kind.
  std::string code, kind, name;
  int width = 0, decimals = 0;
  size_t field = 0;  // table position
  // The column title, one string for each line of it; the spreadsheet writers put them in one cell
  // or array.
  std::vector<std::string> titles;
  // The field's flag in the chosen list. 'T' asks the XML spreadsheet for a total of the column.
  char flag = ' ';
};

// Goes through the field list in its own order and keeps the fields that are open, whose name does
// not begin with "<" and that belong to the given list. That order becomes the column order of the
// output. Without a list the caller passes 0.
std::vector<Column> exportedColumns(Runtime& rt, dbf::Table& t, int list) {
  std::vector<Column> out;
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    const FieldInfo f = fieldInfo(d);
    if (!f.open || (!f.name.empty() && f.name[0] == '<') || !inEList(d, list)) continue;
    const int pos = t.fieldIndex(cmpsFld(f.code));
    // A field that is described but has no column in the table is left out without a message.
    if (pos < 0) continue;
    Column c{f.code, f.kind, f.name, f.width, f.decimals, size_t(pos), f.listTitles, f.listFlag(list)};
    out.push_back(std::move(c));
  }
  return out;
}

// By the rules of std::filesystem "lista.dat" has an extension, while a name such as ".dat" has
// none.
bool hasExtension(const std::string& name) { return fs::path(name).has_extension(); }
bool hasDirectory(const std::string& name) { return name.find_first_of("/\\") != std::string::npos; }

// Delimited kinds carry a suffix of their own but share the extension TXT. DBF, TXT and XLS serve
// as their own extension.
std::string extensionOf(const std::string& kind) {
  if (kind.rfind("DEL", 0) == 0) return "TXT";
  if (kind == "XLSXML") return "XML";
  return kind;
}

// The records the export walks: the caller's filter, the destination scope
// and the list's filter.
struct Selection {
  // The runtime and the area are held by reference, so a Selection must not outlive the export
  // that made it. An empty listFilter means that the list sets no condition.
  Runtime& rt;
  xdb::Area& a;
  std::shared_ptr<xb::CompiledExpr> listFilter;
  // Must run with the exported area current, which is why the callers wrap it in inArea. The tests
  // stop at the first refusal, so the list's filter is evaluated only for records that passed the
  // caller's filter and the scope.
  bool operator()() const {
    if (!a.filterBlock.isNil() && !xb::truth(rt, rt.evalBlock(a.filterBlock), "X_EXTERN")) return false;
    if (!xopFilter(rt, "")) return false;
    return !listFilter || xb::truth(rt, rt.eval(*listFilter), "X_EXTERN");
  }
};

// Walks the table from the top and calls f for each accepted record, returning how many there
// were. Only the test runs inside inArea: a callback that evaluates expressions on the record has
// to enter the area itself. The table is left at its end.
template <class F>
size_t eachRecord(Runtime& rt, xdb::Area& a, const Selection& sel, F&& f) {
  dbf::Table& t = *a.table;
  xdb::workAreas(rt).prepare(a);
  size_t n = 0;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (xdb::workAreas(rt).inArea(a.number, sel)) {
      f();
      ++n;
    }
  return n;
}

// The fixed-width text of DBF tables' SDF copy.
void writeTxt(Runtime& rt, xdb::Area& a, const Selection& sel, const std::vector<Column>& cols,
              const std::string& path) {
  // Memo fields are left out of the fixed-width text.
  std::vector<std::string> names;
  for (const Column& c : cols)
    if (c.kind != "M") names.push_back(a.table->field(c.field).name);
  if (names.empty()) return;
  dbf::Table& t = *a.table;
  // The copy walks the table by itself, so the selection is hung on the table as its filter. The
  // caller's own filter is not lost by this, since Selection evaluates it too.
  t.setFilter([&] { return xdb::workAreas(rt).inArea(a.number, sel); });
  struct Restore {
    Runtime& rt;
    xdb::Area& a;
    // The filter set above refers to local variables, so it must be gone before the function
    // returns. As a destructor this also runs when the copy throws, and puts back the caller's
    // filter if there was one.
    ~Restore() {
      if (a.filterBlock.isNil())
        a.table->clearFilter();
      else
        xdb::workAreas(rt).setFilter(a, a.filterBlock, a.filterText);
    }
  } restore{rt, a};
  xdb::workAreas(rt).prepare(a);
  dbf::copyToSdf(t, path, names);
}

// A DBF column name from a field name: at most 10 characters of letters,
// digits and "_", beginning with a letter, and unique in the table.
std::string dbfName(std::string name, std::vector<std::string>& taken) {
  // Changes the name in place: a character other than a letter, digit or "_" becomes "_", and
  // letters become capitals.
  for (char& c : name) {
    if (c == ' ') c = '_';
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    c = char(std::toupper(static_cast<unsigned char>(c)));
  }
  // A name such as "1PRET" becomes "C1PRET". The name must not be empty here; writeDbf refuses
  // blank ones first.
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) name = "C" + name;
  std::string n = name.substr(0, 10);
  // A name already taken gives up its tail to a number, so the length stays within 10.
  // "DENUMIRE_PRODUS" first gives "DENUMIRE_P"; a second field of that name gives "DENUMIRE_1",
  // and the tenth repeat would keep 8 characters before "10".
  for (int k = 1; std::find(taken.begin(), taken.end(), n) != taken.end(); ++k) {
    const std::string suffix = std::to_string(k);
    n = name.substr(0, 10 - suffix.size()) + suffix;
  }
  taken.push_back(n);
  return n;
}

// Builds the structure from the columns, creates the table and appends the selected records.
// Output fields are added in the order of cols, so one index serves both the column and the new
// table's field.
bool writeDbf(Runtime& rt, xdb::Area& a, const Selection& sel, const std::vector<Column>& cols,
              const std::string& path) {
  dbf::Structure s;
  std::vector<std::string> taken;
  for (const Column& c : cols) {
    const std::string trimmed(xb::alltrim(c.name));
    // A blank name stops the export here, before the new table is created.
    if (trimmed.empty()) {
      frame::showError(rt, c.code + " denumire cimp vid !");
      return false;
    }
    const std::string n = dbfName(trimmed, taken);
    // Kinds other than number, date and memo become character fields, at least 1 wide even where
    // the descriptor gives width 0.
    if (c.kind == "N")
      s.push_back(dbf::numField(n, uint16_t(c.width), uint8_t(c.decimals)));
    else if (c.kind == "D")
      s.push_back(dbf::dateField(n));
    else if (c.kind == "M")
      s.push_back(dbf::memoField(n));
    else
      s.push_back(dbf::charField(n, uint16_t(std::max(1, c.width))));
  }
  std::unique_ptr<dbf::Table> out;
  // Creating the file and opening it can both throw, and either failure is told to the user with
  // the same message.
  try {
    dbf::Table::create(path, s);
    out = std::make_unique<dbf::Table>(path, dbf::OpenOptions{false, false});
  } catch (const dbf::Error&) {
    frame::showError(rt, "Fisier extern inaccesibil !");
    return false;
  }
  // Values are read from the source table by field position, so no area needs to be current for
  // the copy.
  eachRecord(rt, a, sel, [&] {
    out->appendBlank();
    for (size_t i = 0; i < cols.size(); ++i)
      xdb::putFieldValue(rt, *out, i, xdb::fieldValue(*a.table, cols[i].field));
  });
  out->close();
  return true;
}

// The translation formulas of a delimited export, by key.
struct DelFormula {
  // The key looked up in the parameter section, the label that names the formula in an error
  // message, and the expression text used when the section gives none.
  const char* key;
  const char* label;
  const char* def;
};
// The defaults are source text of expressions, not values: the one for SEP_CIMP is a quoted comma.
// With width 10 and 2 decimals the number 12.5 is padded by STR and trimmed by LTRIM to "12.50".
// The NIL for memos leaves them out of the line.
constexpr DelFormula kDelFormulas[] = {
    {"SEP_CIMP", "Separator cimp:", "\",\""},
    {"TIP_C", "Cimp caracter:", "'\"' + TRIM(ValCimp) + '\"'"},
    {"TIP_T", "Cimp text:", "'\"' + TRIM(ValCimp) + '\"'"},
    {"TIP_N", "Cimp numeric:", "LTRIM(STR(ValCimp,LgCimp,ZecCimp))"},
    {"TIP_D", "Cimp data calend.:", "IIF(EMPTY(ValCimp), '', DTOS(ValCimp))"},
    {"TIP_L", "Cimp logic:", "IIF(ValCimp, 'T', 'F')"},
    {"TIP_M", "Cimp memo:", "NIL"},
    {"SF_FIS", "Sir sf.fisier:", "CHR(26)"},
};

// Compiles the formulas once, then for each selected record translates field after field and joins
// the results with the separator. With the default formulas a character field holding Ion and a
// number 12.5 with 2 decimals give "Ion",12.50 and a line end.
bool writeDelimited(Runtime& rt, xdb::Area& a, const Selection& sel, const std::vector<Column>& cols,
                    const std::string& kind, const std::string& path) {
  Value pairs = Value::newArray();
  // The whole kind is part of the section's name, so DEL kinds with different suffixes can have
  // different formulas.
  shell::xparamSct(rt, "S_PARAM", "EXPORT_" + kind, pairs);
  std::map<std::string, std::shared_ptr<xb::CompiledExpr>> formulas;
  for (const DelFormula& f : kDelFormulas) {
    Value v;
    std::string text = f.def;
    // A key that is missing, is not text or is blank keeps the default formula.
    if (shell::xparamGv(pairs, f.key, &v) && v.isString() && !xb::alltrim(v.asString()).empty()) text = v.asString();
    try {
      formulas[f.key] = rt.compile(text);
    } catch (const xb::XbError&) {
      frame::zEnd(rt, 1, std::string(f.label) + " eroare de sintaxa in definitii formule de export");
    }
  }
  // The formulas read the current field through these five variables, so they are declared before
  // the first formula is evaluated.
  Runtime::PrivateFrame privates(rt);
  for (const char* v : {"VALCIMP", "LGCIMP", "ZECCIMP", "CODCIMP", "DENUMIRECIMP"}) rt.declarePrivate(v);
  // Evaluated once, before a field has been loaded into the variables, so the separator cannot
  // depend on the field.
  const Value sep = rt.eval(*formulas["SEP_CIMP"]);
  if (!sep.isString()) frame::zEnd(rt, 1, " separator de cimpuri incorect !");
  // Binary mode keeps the line ends exactly as written below; text mode on Windows would turn each
  // line feed into a pair of its own.
  std::ofstream out(path, std::ios::binary);
  if (!out) {
    frame::showError(rt, "Fisier extern inaccesibil !");
    return false;
  }
  eachRecord(rt, a, sel, [&] {
    std::string line;
    bool first = true;
    for (const Column& c : cols) {
      // A formula field has no translation of its own ("TIP_F" is no key of the section).
      auto it = formulas.find("TIP_" + c.kind);
      // The iterator is used right after this test, so the code counts on zEnd not returning.
      if (it == formulas.end())
        frame::zEnd(rt, 1, "nu exista formula de traducere. Cimp: " + c.code + ", tip: " + c.kind);
      // The variables are loaded anew for each field, before its formula runs.
      rt.setVar("VALCIMP", xdb::fieldValue(*a.table, c.field));
      rt.setVar("LGCIMP", Value::integer(c.width));
      rt.setVar("ZECCIMP", Value::integer(c.decimals));
      rt.setVar("CODCIMP", str(c.code));
      rt.setVar("DENUMIRECIMP", str(c.name));
      // Evaluated with the exported area current, so a formula may also read other fields of the
      // same record.
      const Value v = xdb::workAreas(rt).inArea(a.number, [&] { return rt.eval(*it->second); });
      // NIL drops the field together with its separator, while an empty string keeps its place.
      // With a comma, the values a, NIL, c give a,c and the values a, '', c give a,,c.
      if (v.isNil()) continue;
      if (!v.isString()) frame::zEnd(rt, 1, "valoarea tradusa pentru cimpul " + c.kind + " nu este de tip caracter !");
      // The separator goes before a field unless it is the first one written, so dropped fields at
      // the start leave no stray separator.
      if (!first) line += sep.asString();
      line += v.asString();
      first = false;
    }
    line += "\r\n";
    out << line;
  });
  // The closing formula is not to see the code and name of the last field translated.
  rt.setVar("CODCIMP", str(""));
  rt.setVar("DENUMIRECIMP", str(""));
  const Value end = rt.eval(*formulas["SF_FIS"]);
  // Anything but text, such as NIL, writes no end mark.
  if (end.isString()) out << end.asString();
  return bool(out);
}

// Text and formula kinds hold characters in the table, so the spreadsheet column is described as
// "C" for them.
std::string storageType(const std::string& kind) { return kind == "T" || kind == "F" ? "C" : kind; }

// Drives expXlsXml in three steps: "<" opens the document, "-" adds the current record and ">"
// closes it. The header and column arrays are built once and passed to each step.
void writeXlsXml(Runtime& rt, xdb::Area& a, const Selection& sel, const std::vector<Column>& cols,
                 const std::vector<std::string>& heading, const std::string& listName, const std::string& path) {
  std::string joined;
  for (size_t i = 0; i < heading.size(); ++i) joined += (i ? "\r\n" : "") + heading[i];
  Value header = frame::arrayOf({frame::arrayOf({str(joined), str("L")}), frame::arrayOf({str(dExtExp(rt)), str("L")}),
                                 frame::arrayOf({str(listName), str("C")}),
                                 frame::arrayOf({str(sPerioada(rt)), str("C")})});
  Value columns = Value::newArray();
  bool anyTotal = false;
  // Has to be known before the first column is built, because that column may have to carry the
  // label of the total row.
  for (const Column& c : cols) anyTotal = anyTotal || c.flag == 'T';
  for (size_t i = 0; i < cols.size(); ++i) {
    const Column& c = cols[i];
    Value titles = Value::newArray();
    for (const std::string& t : c.titles) titles.arrayPtr()->items.push_back(str(t));
    Value total = c.flag == 'T' ? Value::logical(true) : Value();
    // The first column gets the label "TOTAL:" only if it is not totalled itself. Flags blank and
    // 'T' give the label and a sum; a 'T' on the first column gives its sum and no label.
    if (i == 0 && anyTotal && total.isNil()) total = str("TOTAL:");
    columns.arrayPtr()->items.push_back(frame::arrayOf(
        {titles, str("E"), str(cmpsFld(c.code)), str(storageType(c.kind)), Value::integer(c.kind == "M" ? 50 : c.width),
         Value::integer(c.decimals), Value(), Value(), total}));
  }
  std::string error;
  auto& areas = xdb::workAreas(rt);
  bool ok = areas.inArea(a.number, [&] { return output::expXlsXml(rt, "<", header, columns, path, error); });
  if (ok)
    eachRecord(rt, a, sel, [&] {
      // After a failure the walk goes on to the end of the table, but nothing more is written.
      if (ok) ok = areas.inArea(a.number, [&] { return output::expXlsXml(rt, "-", header, columns, path, error); });
    });
  if (ok) ok = output::expXlsXml(rt, ">", header, columns, path, error);
  if (!ok && !error.empty()) frame::showError(rt, error);
}

// A cell format by the field's kind: text, day/month/year, digits with the decimals.
std::string numberFormat(const Column& c) {
  if (c.kind == "D") return "dd/mm/yyyy";
  // With 2 decimals the format is "0.00", with none it is "0".
  if (c.kind == "N") return c.decimals > 0 ? "0." + std::string(size_t(c.decimals), '0') : "0";
  return "@";
}

// The XLS workbook, laid out as the spreadsheet program would have been
// driven: heading rows merged over all columns, titled columns, the records,
// a border under the last.
bool writeXls(Runtime& rt, xdb::Area& a, const Selection& sel, const std::vector<Column>& cols,
              const std::vector<std::string>& heading, const std::string& listName, const std::string& path) {
  // Without columns the index of the last one, size minus 1, would wrap round to a huge number.
  if (cols.empty()) return false;
  // The library writes the file at workbook_close, so a path that cannot be written shows up there
  // and not here.
  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) {
    frame::showError(rt, "EXCEL nu este eccesibil, operatia de export nu poate fi executata !");
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  // Adds a format to the workbook and lets the caller set it up. The workbook owns its formats, so
  // they are not freed here.
  auto fmt = [&](auto&& set) {
    lxw_format* f = workbook_add_format(wb);
    set(f);
    return f;
  };
  lxw_format* head = fmt([](lxw_format* f) {
    format_set_bold(f);
    format_set_align(f, LXW_ALIGN_LEFT);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(f);
  });
  lxw_format* bold = fmt([](lxw_format* f) { format_set_bold(f); });
  lxw_format* centred = fmt([](lxw_format* f) {
    format_set_bold(f);
    format_set_align(f, LXW_ALIGN_CENTER);
  });
  lxw_format* title = fmt([](lxw_format* f) {
    format_set_bold(f);
    format_set_text_wrap(f);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, 0xC0C0C0);  // the palette's grey 25 %, index 15
  });
  const lxw_col_t last = lxw_col_t(cols.size() - 1);
  // The library takes UTF-8, so text from the records and definitions is converted on its way into
  // a cell.
  auto u = [](const std::string& s) { return services::toUtf8(s); };
  std::string joined;
  for (size_t i = 0; i < heading.size(); ++i) joined += (i ? "\n" : "") + heading[i];
  // The library refuses to merge a range of a single cell, so with one column the text is written
  // as an ordinary cell.
  auto merged = [&](lxw_row_t row, const std::string& text, lxw_format* f) {
    if (last == 0)
      worksheet_write_string(ws, row, 0, u(text).c_str(), f);
    else
      worksheet_merge_range(ws, row, 0, row, last, u(text).c_str(), f);
  };
  merged(0, joined, head);
  // Allows 15 points for each heading line: three lines give a row 45 high, and an empty heading
  // still gets one line.
  worksheet_set_row(ws, 0, 15.0 * double(std::max<size_t>(1, heading.size())), nullptr);
  merged(1, dExtExp(rt), bold);
  std::string name;
  for (char c : listName)
    if (c != '<' && c != '>') name += c;
  merged(2, name, centred);
  merged(3, sPerioada(rt), centred);
  // The longest content seen in each column, in characters before the conversion to UTF-8. Titles
  // and records raise it, and the column widths are set from it at the end.
  std::vector<size_t> widths(cols.size(), 0);
  size_t titleLines = 1;
  std::vector<lxw_format*> formats;
  for (size_t i = 0; i < cols.size(); ++i) {
    std::string t;
    for (size_t k = 0; k < cols[i].titles.size(); ++k) {
      t += (k ? "\n" : "") + cols[i].titles[k];
      widths[i] = std::max(widths[i], cols[i].titles[k].size());
    }
    titleLines = std::max(titleLines, cols[i].titles.size());
    worksheet_write_string(ws, 4, lxw_col_t(i), u(t).c_str(), title);
    // One format for each column, shared by its cells in all rows but the last.
    formats.push_back(fmt([&](lxw_format* f) { format_set_num_format(f, numberFormat(cols[i]).c_str()); }));
  }
  worksheet_set_row(ws, 4, 15.0 * double(titleLines), nullptr);
  // Rows count from 0: the heading takes 0 to 3, the titles 4, the records start at 5. The cell
  // function below sees this variable by reference and so follows it down the sheet.
  lxw_row_t row = 5;
  auto cell = [&](size_t i, lxw_format* f) {
    const Column& c = cols[i];
    const Value v = xdb::fieldValue(*a.table, c.field);
    if (c.kind == "N") {
      worksheet_write_number(ws, row, lxw_col_t(i), v.asNumber(), f);
      widths[i] = std::max(widths[i], size_t(c.width));
    } else if (c.kind == "D") {
      // An empty date is 0 and has no day to split, so the cell is left blank but keeps its
      // format.
      if (v.asDate() == 0) {
        worksheet_write_blank(ws, row, lxw_col_t(i), f);
      } else {
        int y, m, d;
        xb::ymdFromJulian(v.asDate(), y, m, d);
        lxw_datetime dt{y, m, d, 0, 0, 0};
        worksheet_write_datetime(ws, row, lxw_col_t(i), &dt, f);
      }
      widths[i] = std::max<size_t>(widths[i], 10);
    } else {
      const std::string s(xb::alltrim(v.asString()));
      worksheet_write_string(ws, row, lxw_col_t(i), u(s).c_str(), f);
      widths[i] = std::max(widths[i], s.size());
    }
  };
  // The last row's cells carry the bottom border: the records are counted first.
  const size_t count = eachRecord(rt, a, sel, [] {});
  // A cell takes its format when it is written, so the border needs a second set of formats with
  // the same number patterns.
  std::vector<lxw_format*> lastFormats;
  for (const Column& c : cols) {
    lastFormats.push_back(fmt([&](lxw_format* f) {
      format_set_num_format(f, numberFormat(c).c_str());
      format_set_bottom(f, LXW_BORDER_THIN);
    }));
  }
  eachRecord(rt, a, sel, [&] {
    // With 3 records the rows are 5, 6 and 7, and 7 - 5 + 1 equals 3 on the last. This holds only
    // if the selection accepts the same records in both walks.
    const bool lastRow = size_t(row - 5) + 1 == count;
    for (size_t i = 0; i < cols.size(); ++i) cell(i, lastRow ? lastFormats[i] : formats[i]);
    ++row;
  });
  // Two characters are added to the longest content, which counts as at least 2: content of 10
  // gives width 12, an empty column 4.
  for (size_t i = 0; i < cols.size(); ++i)
    worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), double(std::max<size_t>(widths[i], 2) + 2), nullptr);
  // Writes the file and frees the workbook with its sheet and formats, also when it fails, so none
  // of them may be used after this.
  const lxw_error e = workbook_close(wb);
  if (e != LXW_NO_ERROR) {
    frame::showError(rt, std::string("Op.export nu poate fi excutata ! Eroare OLE: ") + lxw_strerror(e));
    return false;
  }
  return true;
}

}  // namespace

// Takes the place and default name from the catalogue entry. With kind DEL the name "lista" gives
// the entry's path and "lista.TXT", "lista.dat" gives the path and "lista.dat", and a name with
// both directory and extension stays as it is. The path is joined without a separator, so it must
// end with one.
std::string externPath(Runtime& rt, const std::string& kind, const std::string& fileName) {
  const int ext = frame::slotOf(rt, xb::lower(selectedCode(rt)) + "x");
  const frame::Slot s = frame::slot(rt, ext);
  const std::string name(xb::alltrim(fileName));
  if (name.empty()) return s.name + "." + extensionOf(kind);
  if (!hasExtension(name)) return s.path + name + "." + extensionOf(kind);
  if (!hasDirectory(name)) return s.path + name;
  return name;
}

// Checks the kind, opens the file if needed, works out columns and path, clears the way for the
// output and hands over to the writer for the kind. The columns are read before the old output is
// deleted, so an undefined list leaves that file alone.
bool xExtern(Runtime& rt, const std::string& kindIn, const std::string& fileName, const std::string& list) {
  const std::string kind = xb::upper(xb::trimmed(kindIn));
  // The DEL and XLS kinds are known by their first three letters, since more may follow.
  const bool known = kind == "TXT" || kind == "DBF" || kind.rfind("DEL", 0) == 0 || kind.rfind("XLS", 0) == 0;
  if (!known) {
    frame::showError(rt, kind + " - optiune incorecta/absenta in OpExport()");
    return false;
  }
  const std::string code = selectedCode(rt);
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  const int n = slotArea(rt, selectedSlot(rt));
  if (!areas.area(n) && !tables.tryUse(xb::lower(code), "S")) return false;
  xdb::Area& a = *areas.area(n);
  // The walks leave the table at its end, so the record is noted here and gone back to after the
  // writing.
  const uint32_t rec = a.table->recno();
  ListDef def;
  int listNo = 0;
  if (!list.empty()) {
    def = readListDef(rt, code, list);
    if (!def.found) frame::zEnd(rt, 1, "Lista " + list + " referita din OpExport() nu este definita pentru " + code + " !");
    listNo = std::stoi(list);
  }
  const std::vector<Column> cols = exportedColumns(rt, *a.table, listNo);
  const std::string path = externPath(rt, kind, fileName);
  std::error_code ec;
  // An older output is deleted first; one that cannot be deleted, perhaps because it is open
  // elsewhere, stops the export with its own message. The error code overloads keep the checks
  // from throwing.
  if (fs::exists(path, ec) && !fs::remove(path, ec)) {
    frame::showError(rt, "Fisierul " + path + " nu poate fi sters !");
    return false;
  }
  const std::string dir = fs::path(path).parent_path().string();
  if (!dir.empty() && !fs::is_directory(dir, ec)) {
    // Cuts the directory to fit the message line: 80 columns leave 80 - 25 = 55 characters, and a
    // narrow screen still shows 10.
    const int room = std::max(10, frame::console(rt).maxcol() + 1 - 25);
    frame::showError(rt, "Nu exista catalogul: " + dir.substr(0, size_t(room)));
    return false;
  }
  Selection sel{rt, a, nullptr};
  const std::string filter(xb::alltrim(def.filter));
  // The filter is stored with the field names users see, so storedNames rewrites it before it is
  // compiled.
  if (!filter.empty()) sel.listFilter = rt.compile(storedNames(rt, filter));
  std::vector<std::string> heading = def.heading;
  if (heading.empty()) heading.push_back(xb::trimmed(shell::socData(rt)));
  // In the choice below XLSXML has to be tested before the last branch, which takes the remaining
  // kinds that begin with XLS.
  bool ok = true;
  if (kind == "TXT")
    writeTxt(rt, a, sel, cols, path);
  else if (kind == "DBF")
    ok = writeDbf(rt, a, sel, cols, path);
  else if (kind.rfind("DEL", 0) == 0)
    ok = writeDelimited(rt, a, sel, cols, kind, path);
  else if (kind == "XLSXML")
    writeXlsXml(rt, a, sel, cols, heading, def.name, path);
  else
    ok = writeXls(rt, a, sel, cols, heading, def.name, path);
  a.table->goTo(rec);
  areas.selectArea(caller);
  return ok;
}

}  // namespace userfiles
