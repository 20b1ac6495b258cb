/*
 * Reads .FRM report forms and turns them into print objects that the listing engine can run.
 * frmLoad checks the bytes, compiles the form's expressions into column and group blocks, frames
 * the headings through capTabel and fills the print object; xRepo lists the forms of a prefix,
 * lets the user choose one and prints it. Bytes that pass frmLoad's first check stay in the
 * runtime's FormState, where GET_EXPR and GET_FIELD read them, so FRM_LOAD must come before those
 * calls. registerUserLists offers the steps to scripts.
 */
#include "output/userlists.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "console/console.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/screen_glue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/window.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/error.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace output {

namespace {

using xb::Args;

// The layout of a report form: offsets and sizes in bytes.
constexpr size_t kFormSize = 1990;
// The areas join without gaps: 55 lengths of 2 bytes from 4 end at 114, 55 offsets end at 224, and
// the 1440 bytes of text end at 1664.
constexpr size_t kLengths = 4, kOffsets = 114, kExprArea = 224, kExprAreaSize = 1440;
// 25 records of 12 bytes run from 1664 to 1964, where the parameters begin; the closing signature
// takes bytes 1988 and 1989 of the 1990.
constexpr size_t kFields = 1664, kFieldSize = 12, kFieldCount = 25, kParams = 1964, kEndSignature = 1988;
constexpr int kExprCount = 55, kNoExpr = 65535;
// The lists catalogue keeps a list's width and length in four digits.
constexpr int kMaxPage = 9999;
// Within a field record and within the parameters.
constexpr size_t kFWidth = 0, kFTotals = 4, kFDecimals = 5, kFContent = 7, kFHeading = 9;
constexpr size_t kPHeading = 0, kPGroup = 2, kPSubgroup = 4, kPGroupHeading = 6, kPSubgroupHeading = 8,
                 kPPageWidth = 10, kPLines = 12, kPLeft = 14, kPRight = 16, kPFieldCount = 18, kPDouble = 20,
                 kPSummary = 21, kPBreak = 22;

// The form GET_EXPR and GET_FIELD read, the one FRM_LOAD works on.
struct FormState {
  std::string bytes;
};
FormState& formState(Runtime& rt) { return rt.state<FormState>(); }

int wordAt(const std::string& b, size_t at) { return at + 2 <= b.size() ? word2Num(b.substr(at, 2)) : 0; }
char byteAt(const std::string& b, size_t at) { return at < b.size() ? b[at] : '\0'; }

// An xBase literal of any text (quotes inside are joined in by CHR).
std::string literal(const std::string& s) {
  // D'or becomes 'D' + CHR(39) + 'or', so a quote in a heading does not end the literal early.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("' + CHR(39) + '") : std::string(1, c);
  return out + "'";
}

Value str(const std::string& s) { return Value::string(s); }
Value num(double n) { return Value::integer(int64_t(n)); }

// Lines of a column heading (a text or an array of them).
std::vector<std::string> headingLines(const Value& h) {
  std::vector<std::string> out;
  if (h.isString()) out.push_back(h.asString());
  for (const Value& l : frame::itemsOf(h)) out.push_back(l.isString() ? l.asString() : std::string());
  return out;
}

bool onlyOf(const std::string& s, char c) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [c](char x) { return x == c; });
}

// The table whose detail lines compute their values first: its variables routine.
std::string variablesRoutine(Runtime& rt) {
  // The choice follows the current work area's alias, so the right table must be selected when a
  // form is loaded and again when X_VARIABILE runs. An empty result means that no routine applies.
  xdb::Area* a = xdb::workAreas(rt).current();
  const std::string alias = a ? xb::lower(a->alias) : std::string();
  if (alias == "fac" || alias == "facr") return "XF_VARIABILE";
  if (alias == "tran" || alias == "lotm") return "XR_VARIABILE";
  if (alias == "inc") return "XI_VARIABILE";
  return "";
}

// A listing column of the field record at pos (1-based), its totals cell appended to totals.
Value fieldColumn(Runtime& rt, const std::string& form, int pos, const Value& totals, bool* withVariables) {
  // pos counts from 1 and record 0 is skipped: the first column is read at 1664 + 12 = 1676. That
  // leaves 24 usable records, which is why frmLoad refuses a count of 25 or more.
  const size_t at = kFields + size_t(pos) * kFieldSize;
  int width = wordAt(form, at + kFWidth);
  const int decimals = wordAt(form, at + kFDecimals);
  const std::string total = byteAt(form, at + kFTotals) == 'Y' ? "Y" : "N";
  // frags may widen width to the longest heading line, so it must run before xPicture: a width of
  // 5 under the heading "Denumire" becomes 8, for the heading and the picture alike.
  std::vector<std::string> lines = frags(formExpr(form, wordAt(form, at + kFHeading)), width);
  Value heading = Value::newArray();
  for (auto& l : lines) heading.arrayPtr()->items.push_back(str(l));
  bool had = false;
  std::string content = xxVarName(rt, formExpr(form, wordAt(form, at + kFContent)), &had);
  if (had && withVariables) *withVariables = true;
  if (xb::alltrim(content).empty()) content = "''";
  Value value = xb::compileBlock(rt, "{|xPo| " + content + "}");
  // One cell per column keeps totals parallel to the columns: 0 starts a sum, nil marks a column
  // without one.
  if (totals.isArray()) totals.arrayPtr()->items.push_back(total == "Y" ? num(0) : Value());
  return newColumn(heading, value, str(xPicture(total, width, decimals)));
}

// A Value holding an array shares it, so each group gets an array of its own; with a shared one
// the subtotals and the total would mix.
Value copyOf(const Value& a) {
  Value c = Value::newArray();
  c.arrayPtr()->items = a.arrayPtr()->items;
  return c;
}

// A group's title: its heading, a blank and the key as text.
Value groupTitle(Runtime& rt, const std::string& heading) {
  return xb::compileBlock(rt, "{|lFirst, key| " + literal(heading) + " + ' ' + XTR(key)}");
}

}  // namespace

// The low byte comes first: the bytes 80 and 2 give 80 + 256 * 2 = 592. A missing byte counts as
// 0.
int word2Num(const std::string& two) {
  const auto b = [&](size_t i) { return i < two.size() ? int(static_cast<unsigned char>(two[i])) : 0; };
  return b(0) + 256 * b(1);
}

std::string formExpr(const std::string& form, int n) {
  if (n < 0 || n >= kExprCount || n == kNoExpr) return "";
  // The stored length includes a closing byte, so a length of 5 gives at most 4 characters and
  // anything under 2 is empty. Offsets count from the start of the text area, and the text is cut
  // at the area's end.
  const int len = wordAt(form, kLengths + 2 * size_t(n)), off = wordAt(form, kOffsets + 2 * size_t(n));
  if (len < 2 || size_t(off) >= kExprAreaSize) return "";
  const size_t take = std::min(size_t(len - 1), kExprAreaSize - size_t(off));
  if (kExprArea + size_t(off) >= form.size()) return "";
  std::string text = form.substr(kExprArea + size_t(off), take);
  // A closing zero byte inside the length ends the text.
  if (size_t z = text.find('\0'); z != std::string::npos) text.resize(z);
  return text == " " ? std::string() : text;
}

// "A;B" gives the lines "", A, B and ""; an empty text gives just the two blank ones.
Value fragCb(Runtime&, const std::string& text) {
  Value titles = Value::newArray();
  auto& t = titles.arrayPtr()->items;
  t.push_back(str(""));
  if (!text.empty()) {
    size_t from = 0;
    for (;;) {
      const size_t semi = text.find(';', from);
      const std::string part = text.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
      // A part of exactly 60 X characters becomes nil, not a line of text.
      t.push_back(part == std::string(60, 'X') ? Value() : str(part));
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
  }
  t.push_back(str(""));
  return titles;
}

// width goes in as the least width and comes out as the width used. "Pret;unitar;" with width 4
// loses its empty last line, becomes 6 wide and has "Pret" padded to 6; blank lines between others
// stay.
std::vector<std::string> frags(const std::string& text, int& width) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    const size_t semi = text.find(';', from);
    lines.push_back(text.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  while (!lines.empty() && xb::alltrim(lines.back()).empty()) lines.pop_back();
  for (auto& l : lines) width = std::max(width, int(l.size()));
  for (auto& l : lines) l.resize(size_t(std::max(0, width)), ' ');
  return lines;
}

std::string xPicture(const std::string& totals, int width, int decimals) {
  const char c = xb::upper(totals) == "Y" ? '9' : '#';
  width = std::max(width, 0);
  // Width 10 with 2 decimals gives 7 digits, a point and 2 digits. Where the decimals and the
  // point do not fit, as with width 2 and 2 decimals, the whole width is digits without a point.
  if (decimals <= 0 || width - decimals - 1 < 0) return std::string(size_t(width), c);
  return std::string(size_t(width - decimals - 1), c) + "." + std::string(size_t(decimals), c);
}

std::string xTr(Runtime& rt, const Value& key) {
  if (key.isString()) return std::string(xb::rtrim(key.asString()));
  if (key.isNumber()) return xb::trimmed(xb::displayText(key, rt.settings));
  if (key.isDate()) {
    const std::string d = xb::dtos(key.asDate());
    return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
  }
  if (key.isLogical()) return key.asBool() ? "DA" : "NU";
  return "";
}

// Strips the routine call from the front of an expression, leaving the value itself. For the table
// fac, "xf_variabile(), PRET" gives " PRET" and sets had; frmLoad then has the routine run once
// per detail instead of in each column. Where the call is absent or belongs to another table, the
// expression comes back unchanged.
std::string xxVarName(Runtime& rt, const std::string& expr, bool* had) {
  if (had) *had = false;
  const std::string routine = variablesRoutine(rt);
  if (routine.empty()) return expr;
  // The call and its comma, blanks and case ignored.
  const std::string call = routine + "(),";
  size_t i = 0, k = 0;
  while (k < call.size() && i < expr.size()) {
    if (expr[i] == ' ') {
      ++i;
      continue;
    }
    if (std::toupper(static_cast<unsigned char>(expr[i])) != call[k]) return expr;
    ++i, ++k;
  }
  if (k < call.size()) return expr;
  if (had) *had = true;
  return expr.substr(i);
}

void xVariabile(Runtime& rt) {
  const std::string routine = variablesRoutine(rt);
  // The routine belongs to the documents' subsystems above this layer.
  if (!routine.empty() && rt.hasFunction(routine)) rt.callUpward(routine);
}

// Rewrites the headings in place, in three steps: pad them to one rectangle, see whether they
// bring their own rules, then add the borders. A second call would add borders again, so run it
// once per set of columns.
void capTabel(const Value& columns) {
  auto& cols = frame::itemsOf(columns);
  if (cols.empty()) return;
  std::vector<std::vector<std::string>> lines;
  std::vector<size_t> widths;
  size_t height = 0;
  for (const Value& c : cols) {
    lines.push_back(headingLines(ListColumn(c).heading()));
    size_t w = 0;
    for (auto& l : lines.back()) w = std::max(w, l.size());
    widths.push_back(w);
    height = std::max(height, lines.back().size());
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    for (auto& l : lines[i]) l.resize(widths[i], ' ');
    // Short headings are filled with blank lines at the bottom, so the vertical strokes line up
    // across the columns.
    lines[i].resize(height, std::string(widths[i], ' '));
  }
  // Headings drawn with their own rules keep them.
  bool ruled = height > 0;
  for (size_t i = 0; i < lines.size() && ruled; ++i) {
    // Columns without width, such as the left border column, have no rule to show and do not count
    // against the others.
    if (widths[i] == 0) continue;
    const std::string &first = lines[i].front(), &last = lines[i].back();
    ruled = (onlyOf(first, '-') || onlyOf(first, '=')) && (onlyOf(last, '-') || onlyOf(last, '='));
  }
  const bool framed = height > 1 && !ruled;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool firstCol = i == 0, lastCol = i + 1 == lines.size();
    std::vector<std::string> h;
    // Each column draws the border on its right side, so every line grows by one character. The
    // first column therefore takes the left corners; frmLoad puts an empty column there.
    const std::string rule(widths[i], '\xC4');
    if (framed) h.push_back(rule + (firstCol ? '\xDA' : lastCol ? '\xBF' : '\xC2'));
    for (auto& l : lines[i]) h.push_back(l + '\xB3');
    if (framed) h.push_back(rule + (firstCol ? '\xC0' : lastCol ? '\xD9' : '\xC1'));
    Value heading = Value::newArray();
    for (auto& l : h) heading.arrayPtr()->items.push_back(str(l));
    ListColumn(cols[i]).set(PC_HEADING, heading);
  }
}

// The form's expressions are compiled before the first set on the print object, so a form that
// fails in them leaves the object as it was. Such failures are shown to the user and answered with
// false.
bool frmLoad(Runtime& rt, const Value& print, const std::string& form) {
  PrintObject o(print);
  // Only the signatures and the field count say whether these are a report form's bytes; every
  // other number in it is read within the form's size.
  if (!o.valid() || form.size() < kFormSize || wordAt(form, 0) != 2 || wordAt(form, kEndSignature) != 2 ||
      wordAt(form, kParams + kPFieldCount) >= int(kFieldCount)) {
    frame::showError(rt, "Fisier .FRM eronat");
    return false;
  }
  formState(rt).bytes = form;
  auto param = [&](size_t off) { return wordAt(form, kParams + off); };
  auto flag = [&](size_t off) { return byteAt(form, kParams + off) == 'Y'; };
  try {
    Value columns = Value::newArray(), totals = Value::newArray();
    // An empty first column: it draws the left border of the headings.
    const Value empty = frame::block(rt, "{|xPo| ''}");
    const bool twice = flag(kPDouble);
    // For a double-spaced form the first column has two blocks, matched by a PO_SUBLINES of 2
    // further down.
    columns.arrayPtr()->items.push_back(newColumn(Value(), twice ? frame::arrayOf({empty, empty}) : empty));
    totals.arrayPtr()->items.push_back(Value());
    bool withVariables = false;
    const int count = param(kPFieldCount);
    for (int pos = 1; pos <= count; ++pos)
      columns.arrayPtr()->items.push_back(fieldColumn(rt, form, pos, totals, &withVariables));
    capTabel(columns);
    int width = std::max(0, param(kPLeft) + param(kPRight));
    for (const Value& c : columns.arrayPtr()->items)
      for (auto& l : headingLines(ListColumn(c).heading())) width += int(l.size());
    if (width > kMaxPage || param(kPPageWidth) > kMaxPage || param(kPLines) > kMaxPage) {
      frame::showError(rt, "Fisier .FRM eronat");
      return false;
    }

    bool anyTotal = false;
    for (const Value& t : totals.arrayPtr()->items) anyTotal = anyTotal || t.isNumber();
    Value groups = Value::newArray();
    // The first group spans the whole listing, since !EOF() gives one value as long as there are
    // rows. Its caption "Total:" is set just when some column has a total.
    auto& g = groups.arrayPtr()->items;
    g.push_back(newGroup(Value(), anyTotal ? frame::block(rt, "{|| 'Total:'}") : Value(),
                         frame::block(rt, "{|| !EOF()}"), Value::logical(false), copyOf(totals)));
    auto keyBlock = [&](const std::string& expr) {
      bool had = false;
      const std::string e = xxVarName(rt, expr, &had);
      withVariables = withVariables || had;
      return xb::compileBlock(rt, "{|| " + e + "}");
    };
    const std::string group = formExpr(form, param(kPGroup)), subgroup = formExpr(form, param(kPSubgroup));
    if (!xb::alltrim(group).empty())
      g.push_back(newGroup(groupTitle(rt, formExpr(form, param(kPGroupHeading))), frame::block(rt, "{|| 'Subtotal:'}"),
                           keyBlock(group), Value::logical(flag(kPBreak)), copyOf(totals)));
    if (!xb::alltrim(subgroup).empty())
      g.push_back(newGroup(groupTitle(rt, formExpr(form, param(kPSubgroupHeading))),
                           frame::block(rt, "{|| 'Subsubtotal:'}"), keyBlock(subgroup), Value::logical(false),
                           copyOf(totals)));

    o.set(PO_COLUMNS, columns);
    o.set(PO_GROUPS, groups);
    o.set(PO_TITLES, fragCb(rt, formExpr(form, param(kPHeading))));
    o.set(PO_SUBLINES, num(twice ? 2 : 1));
    // Each detail moves one row of the table window (past its last row: the end of the table).
    const std::string skip =
        "IIF(TYPE('X_WFILE') == 'A', IIF(ZF_SKIP(1, X_WFILE) == 0, DBGOTO(LASTREC() + 1), NIL), DBSKIP(1))";
    // The move comes before X_VARIABILE(), so the variables are worked out for the row just
    // reached. PO_BEFORE makes the same call without a move.
    o.set(PO_PERLINE, frame::block(rt, "{|o| " + skip + (withVariables ? ", X_VARIABILE()}" : "}")));
    if (withVariables) o.set(PO_BEFORE, frame::block(rt, "{|o| X_VARIABILE()}"));
    printWcb(o);
    // A page width of 0 in the form leaves the width as it stands after printWcb; any other
    // replaces it, so this order matters.
    if (param(kPPageWidth) > 0) o.set(PO_WIDTH, num(param(kPPageWidth)));
    o.set(PO_PAGELEN, num(param(kPLines)));
    o.set(PO_LEFTODD, num(param(kPLeft)));
    o.set(PO_LEFTEVEN, num(param(kPLeft)));
    o.set(PO_RIGHTODD, num(param(kPRight)));
    o.set(PO_RIGHTEVEN, num(param(kPRight)));
    o.set(PO_SUMMARY, Value::logical(flag(kPSummary)));
  } catch (xb::XbError&) {
    // An expression of the form that does not compile.
    frame::showError(rt, "Fisier .FRM eronat");
    return false;
  }
  return true;
}

namespace {

struct FormFile {
  std::string path, name, stem, text;
};

// The forms of a prefix in the frm directory, by name.
std::vector<FormFile> formFiles(Runtime& rt, const std::string& prefixIn) {
  std::vector<FormFile> out;
  const int n = frame::slotOf(rt, "frm");
  if (n <= 0) return out;
  std::string prefix = xb::upper(std::string(xb::rtrim(prefixIn)));
  // A short prefix is filled up with underscores: "AB" finds AB__1.FRM and not ABC.FRM.
  if (prefix.size() < 4) prefix.resize(4, '_');
  const std::string dir = frame::slot(rt, n).path;
  if (xb::alltrim(dir).empty()) return out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(xb::nativePath(dir), ec)) {
    if (!e.is_regular_file(ec)) continue;
    const std::string name = e.path().filename().string(), upper = xb::upper(name);
    if (upper.size() < 4 || upper.compare(upper.size() - 4, 4, ".FRM") != 0) continue;
    if (upper.compare(0, prefix.size(), prefix) != 0) continue;
    out.push_back({e.path().string(), name, name.substr(0, name.size() - 4), ""});
  }
  // Directory order is unspecified; sorting keeps the list the same from one call to the next.
  std::sort(out.begin(), out.end(), [](const FormFile& a, const FormFile& b) { return a.stem < b.stem; });
  return out;
}

Value newListPrint(Runtime& rt, const std::string& listName, const std::string& title) {
  NewPrintArgs a{};
  a.name = str(listName);
  a.title = str(title);
  return newPrint(rt, a);
}

// The first title line that says something.
std::string firstTitle(const Value& print) {
  // fragCb puts a blank line first, so blank items have to be passed over to reach the title.
  for (const Value& t : frame::itemsOf(PrintObject(print).at(PO_TITLES)))
    if (t.isString() && !xb::alltrim(t.asString()).empty()) return xb::trimmed(t.asString());
  return "???";
}

}  // namespace

// Offers the forms of a prefix, prints the chosen one and returns true on every path, also when
// nothing is found or chosen. Each form is first loaded in full, since its title comes out of
// frmLoad; one that cannot be read or loaded is reported and left out of the list.
bool xRepo(Runtime& rt, const std::string& prefix, const std::string& listName, const std::string& title) {
  std::vector<FormFile> forms;
  con::Console& c = frame::console(rt);
  const size_t textMax = size_t(std::max(1, c.maxcol() + 1 - 17));
  for (FormFile& f : formFiles(rt, prefix)) {
    std::string bytes;
    if (!xb::readWholeFile(f.path, bytes) || bytes.empty()) {
      frame::showError(rt, "Eroare la citire fisier " + f.name);
      continue;
    }
    Value print = newListPrint(rt, listName, title);
    if (!frmLoad(rt, print, bytes)) continue;
    f.text = firstTitle(print).substr(0, textMax);
    forms.push_back(f);
  }
  if (forms.empty()) return true;

  frame::NativeScope natives(rt);
  // The blocks hold this shared list themselves, so it lives as long as they do and not just as
  // long as this function.
  auto shared = std::make_shared<std::vector<FormFile>>(forms);
  size_t textWidth = 16;
  for (auto& f : forms) textWidth = std::max(textWidth, f.text.size() + 1);
  auto column = [&](int width, std::function<std::string(const FormFile&)> part) {
    return frame::newLColumn(rt, num(width),
                             frame::nativeBlock(rt,
                                                [shared, part](Runtime&, Args& a) {
                                                  const int64_t i = a.integer(0);
                                                  if (i < 1 || size_t(i) > shared->size()) return str("");
                                                  return str(part((*shared)[size_t(i - 1)]));
                                                }),
                             Value());
  };
  Value cols = frame::arrayOf({column(9, [](const FormFile& f) { return " " + f.stem; }),
                               column(1, [](const FormFile&) { return std::string("-"); }),
                               column(int(textWidth), [](const FormFile& f) { return f.text; })});
  const int i = frame::chooseFromList(rt, "Liste utilizator", cols, int(forms.size()), 9 + 1 + int(textWidth) + 4);
  if (i == 0) return true;

  std::string bytes;
  // The chosen form is read and loaded again into a new print object. This also makes it the form
  // in FormState, where the last one scanned was until now.
  if (!xb::readWholeFile(forms[size_t(i - 1)].path, bytes) || bytes.empty()) {
    frame::showError(rt, "Eroare la citire fisier .FRM");
    return true;
  }
  Value print = newListPrint(rt, listName, title);
  if (!frmLoad(rt, print, bytes)) return true;
  xList(rt, print, Value(), Value(), rt.getVarOr("X_WFILE"), false);
  return true;
}

void registerUserLists(Runtime& rt) {
  rt.registerFunction("X_REPO",
                      [](Runtime& rt, Args& a) { return Value::logical(xRepo(rt, a.str(0), a.str(1), a.str(2))); });
  // A file that cannot be read gives false without a message; frmLoad shows its own.
  rt.registerFunction("FRM_LOAD", [](Runtime& rt, Args& a) {
    std::string bytes;
    const bool read = xb::readWholeFile(a.str(1), bytes);
    return Value::logical(read && frmLoad(rt, a[0], bytes));
  });
  rt.registerFunction("GET_EXPR",
                      [](Runtime& rt, Args& a) { return str(formExpr(formState(rt).bytes, int(a.integer(0)))); });
  // The field record at nPos (1-based), nPos moved on to the next one.
  rt.registerFunction("GET_FIELD", [](Runtime& rt, Args& a) {
    const int pos = int(a.integer(0, 1));
    a.set(0, num(pos + 1));
    return fieldColumn(rt, formState(rt).bytes, pos, a[1], nullptr);
  });
  rt.registerFunction("WORD_2_NUM", [](Runtime&, Args& a) { return num(word2Num(a.str(0))); });
  rt.registerFunction("X_FRAGCB", [](Runtime& rt, Args& a) { return fragCb(rt, a.str(0)); });
  rt.registerFunction("X_FRAGS", [](Runtime&, Args& a) {
    int width = int(a.integer(1));
    Value out = Value::newArray();
    for (auto& l : frags(a.str(0), width)) out.arrayPtr()->items.push_back(str(l));
    // The widened width goes back to the script through the second argument.
    a.set(1, num(width));
    return out;
  });
  rt.registerFunction("XPICTURE",
                      [](Runtime&, Args& a) { return str(xPicture(a.str(0), int(a.integer(1)), int(a.integer(2)))); });
  rt.registerFunction("XTR", [](Runtime& rt, Args& a) { return str(xTr(rt, a[0])); });
  rt.registerFunction("XX_VARNAME", [](Runtime& rt, Args& a) { return str(xxVarName(rt, a.str(0))); });
  rt.registerFunction("X_VARIABILE", [](Runtime& rt, Args&) {
    xVariabile(rt);
    return Value::logical(true);
  });
  rt.registerFunction("CAPTABEL", [](Runtime&, Args& a) {
    capTabel(a[0]);
    return Value::logical(true);
  });
}

}  // namespace output
