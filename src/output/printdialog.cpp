/*
 * Runs a listing from the print dialog to the finished file or printout. xList prepares the work
 * area and catalogues, then has printWindow build a Dialog from the print object unless the caller
 * brought a window; the window's fields reach that Dialog through the ZW_PD routines, which look
 * it up in the runtime's module state. On acceptance valPrint checks printer, paper and page
 * against each other and writes the outcome back into the print object, which begPrint, the body
 * or report, and endPrint then work from. The Dialog must therefore be the current one while its
 * window runs, and xList puts the outer one back afterwards.
 */
#include "output/printdialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "console/getfield.h"
#include "console/keys.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "output/lists.h"
#include "output/memowin.h"
#include "output/output.h"
#include "output/printfit.h"
#include "output/prtcat.h"
#include "output/report.h"
#include "shell/company.h"
#include "services/common.h"
#include "services/text.h"
#include "xbase/compiler.h"
#include "xbase/convert.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace output {

namespace {

using con::GetPtr;
using frame::Window;
using xb::Args;
namespace winItem = frame::winItem;
namespace key = con::key;

using xb::make::logical;
using xb::make::num;
using xb::make::str;

std::string upperTrim(std::string_view s) { return xb::upper(xb::alltrim(s)); }

using frame::arrayOf;
using frame::element;
using frame::itemsOf;

// ------------------------------------------------------------ the dialog's state

enum Field {
  // These numbers index kFields and Dialog::fields and are also written as text into the script
  // blocks, as in ZW_PDFIELD(3, x). A field added here needs its entry at the same place in
  // kFields and its cases in fieldValue and setFieldValue.
  F_CODE,
  F_PRINTER,
  F_PAPER,
  F_FONT,
  F_LPI,
  F_CPI,
  F_PAGELEN,
  F_PAGEWIDTH,
  F_FIRST,
  F_LAST,
  F_SUMMARY,
  F_WINPRT,
  F_DEST,
  F_COUNT
};

// Row and column count from the window's inner origin, not from the screen.
struct FieldSpec {
  int row, col;
  const char* picture;
};
constexpr FieldSpec kFields[F_COUNT] = {
    {0, 17, ""},   {1, 17, ""},     {2, 17, ""},     {3, 17, "9"},       {4, 17, "9"},
    {4, 24, "99"}, {5, 17, "9999"}, {5, 25, "9999"}, {6, 17, "@Z 9999"}, {6, 25, "@Z 9999"},
    {7, 17, "@!"}, {8, 17, "@S25"}, {9, 17, "@!"},
};

// Texts of the dialog that change with its fields.
enum Say { S_FONTNAME, S_RANGEDASH, S_COUNT };
// Row and column of each changing text: the font name follows the one-digit font at column 17, and
// the dash at 22 stands between the page numbers at 17 to 20 and 25 to 28.
constexpr int kSayAt[S_COUNT][2] = {{3, 19}, {6, 22}};

// Values behind the fields of one dialog. Text set from a field keeps its padding blanks, so
// readers trim before comparing. The pointers from printerType and paperType lead into the two
// vectors, which must not change while such a pointer is in use.
struct Dialog {
  Value print;
  Window window;
  std::vector<PrinterType> printers;
  std::vector<PaperType> papers;
  std::vector<std::pair<std::string, bool>> installed;  // {name, is default}; a blank one first
  // Set by printerChosen: true when the initialisation string of the printer type leaves the
  // installed printer to be picked, and then the name in that field must be one from the list.
  bool installedSelectable = false;
  SiniParts sini;
  // The caller had already set PO_FORMFEED when the dialog was built, so valPrint keeps that value
  // instead of the plan fitPage works out.
  bool planGiven = false;
  // False when the print object's summary flag was nil: the field is then skipped and valPrint
  // leaves the flag alone.
  bool summaryGiven = false;
  std::string dest, listCode, printer, paper, summary, installedName, fontName;
  int font = 1, lpi = 6, cpi = 10, pageLen = 0, pageWidth = 0, first = 0, last = 0;
  // Null pointers until buildWindow fills them, hence the tests for null wherever a field is used.
  std::vector<GetPtr> fields = std::vector<GetPtr>(F_COUNT);

  // Wants the whole code, blanks at the end aside, unlike findType, which accepts the beginning of
  // one. A blank code finds nothing.
  const PrinterType* printerType() const {
    for (auto& p : printers)
      if (xb::trimmed(p.code) == xb::trimmed(printer) && !xb::trimmed(printer).empty()) return &p;
    return nullptr;
  }
  const PaperType* paperType() const {
    for (auto& p : papers)
      if (xb::trimmed(p.code) == xb::trimmed(paper) && !xb::trimmed(paper).empty()) return &p;
    return nullptr;
  }
};

// One per runtime. current is what the ZW_PD blocks work on; twoLineHeader is the setting
// X_LHEADERI switches and cHeader passes on to companyHeader.
struct DialogModule {
  std::shared_ptr<Dialog> current;
  bool twoLineHeader = false;
};
DialogModule& module(Runtime& rt) { return rt.state<DialogModule>(); }

std::shared_ptr<Dialog> currentDialog(Runtime& rt) { return module(rt).current; }

// Texts are padded to the full length a field may hold, which leaves room to type. The installed
// printer has 50 characters, scrolled in 25 columns by its "@S25" picture.
Value fieldValue(const Dialog& d, int f) {
  switch (f) {
    case F_CODE:
      return str(frame::padded(d.listCode, 8));
    case F_PRINTER:
      return str(frame::padded(d.printer, 10));
    case F_PAPER:
      return str(frame::padded(d.paper, 10));
    case F_FONT:
      return num(d.font);
    case F_LPI:
      return num(d.lpi);
    case F_CPI:
      return num(d.cpi);
    case F_PAGELEN:
      return num(d.pageLen);
    case F_PAGEWIDTH:
      return num(d.pageWidth);
    case F_FIRST:
      return num(d.first);
    case F_LAST:
      return num(d.last);
    case F_SUMMARY:
      return str(frame::padded(d.summary, 1));
    case F_WINPRT:
      return str(frame::padded(d.installedName, 50));
    case F_DEST:
      return str(frame::padded(d.dest, 10));
    default:
      return Value();
  }
}

// A value of the wrong type becomes an empty text or 0. List code, cpi, page length and page width
// are worked out by the program, so writing to them does nothing.
void setFieldValue(Dialog& d, int f, const Value& v) {
  auto text = [&] { return v.isString() ? v.asString() : std::string(); };
  auto num = [&] { return v.isNumber() ? int(v.asInt()) : 0; };
  switch (f) {
    case F_PRINTER:
      d.printer = text();
      break;
    case F_PAPER:
      d.paper = text();
      break;
    case F_FONT:
      d.font = num();
      break;
    case F_LPI:
      d.lpi = num();
      break;
    case F_FIRST:
      d.first = num();
      break;
    case F_LAST:
      d.last = num();
      break;
    case F_SUMMARY:
      d.summary = text();
      break;
    case F_WINPRT:
      d.installedName = text();
      break;
    case F_DEST:
      d.dest = text();
      break;
    default:
      break;  // display-only fields
  }
}

// The dash shows only while the first page can be edited; with destination DISC the range is
// skipped and a blank takes its place.
std::string sayText(const Dialog& d, int s) {
  if (s == S_FONTNAME) return frame::padded("-> " + d.fontName, 24);
  return d.fields[F_FIRST] && d.fields[F_FIRST]->status() != con::kGetSkipped ? "-" : " ";
}

// A window still in the new state has not been put on the screen, so nothing may be drawn at its
// origin yet.
bool created(const Dialog& d) { return d.window.valid() && d.window.state() != frame::kWinNew; }

// Every field and changing text shown again (the dialog's values moved on).
void redisplay(Runtime& rt, const Dialog& d) {
  if (!created(d)) return;
  for (auto& g : d.fields)
    if (g) {
      // The field with the cursor keeps its edit buffer, so a refresh does not overwrite what is
      // being typed.
      if (!g->hasFocus()) g->updateBuffer();
      g->display();
    }
  for (int s = 0; s < S_COUNT; ++s)
    frame::sayAt(rt, d.window.originRow() + kSayAt[s][0], d.window.originCol() + kSayAt[s][1], sayText(d, s),
                 frame::paletteItem::Normal);
}

void setStatus(Runtime& rt, const Dialog& d, int f, int status) {
  if (const GetPtr& g = d.fields[size_t(f)]) frame::setGetStatus(rt, g, status, true, true);
}

// Returns false so that a check can record its message and fail in one statement.
bool invalid(const GetPtr& g, const std::string& error) {
  if (g) g->setErrorText(error);
  return false;
}

// Odd and even pages may have different margins, and the wider pair decides: odd 10 + 5, even 5 +
// 12 and a list width of 80 give 17 + 80 = 97.
int pageWidthOf(const PrintObject& o) {
  return std::max(o.leftEven() + o.rightEven(), o.leftOdd() + o.rightOdd()) + o.width();
}

// Exactly TEXT1 to TEXT9: a bare TEXT, TEXT0 and TEXT10 all fail.
bool isTextDest(const std::string& d) {
  return d.size() == 5 && d.compare(0, 4, "TEXT") == 0 && d[4] >= '1' && d[4] <= '9';
}

// ------------------------------------------------------------ catalogues

template <class T, class Of>
std::vector<T> rowsInUse(Runtime& rt, const char* alias, Of of) {
  // A table that is not open gives an empty list. The caller may have the catalogue open on a row
  // of its own, so order and record are noted first and put back after the walk.
  std::vector<T> out;
  xdb::Area* a = frame::areaOf(rt, alias);
  if (!a) return out;
  dbf::Table& t = *a->table;
  uint32_t rec = t.recno();
  size_t order = t.order();
  // Order 0 walks the records as they lie in the table, whichever index was active.
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    T row = of(t);
    if (row.used.find('U') != std::string::npos) out.push_back(row);
  }
  t.setOrder(order);
  t.goTo(rec);
  return out;
}

// Reads the printer and paper types in use, opening the catalogues for the
// time of the read when they are not open.
bool readCatalogues(Runtime& rt, std::vector<PrinterType>& printers, std::vector<PaperType>& papers) {
  frame::OpenTables tables(rt);
  // Both catalogues must be known to the installation before either is opened. Without them, or
  // when opening or reading raises an XbError, the result is false and the callers give up
  // quietly.
  bool ok = frame::slotOf(rt, "prts") > 0 && frame::slotOf(rt, "paps") > 0;
  try {
    ok = ok && tables.use("prts", "RS") && tables.use("paps", "RS");
    if (ok) {
      printers = rowsInUse<PrinterType>(rt, "prts", printerTypeOf);
      papers = rowsInUse<PaperType>(rt, "paps", paperTypeOf);
    }
  } catch (xb::XbError&) {
    ok = false;
  }
  return ok;
}

// A code typed in a catalogue field: the type of that code, else the first
// whose code begins with it.
template <class T>
const T* findType(const std::vector<T>& list, const std::string& typed) {
  // The exact code is tried over the whole list first, so a short code stays reachable: with LX80
  // listed before LX, typing LX finds LX, while typing L finds LX80. The comparison is
  // case-sensitive and the pointer leads into the list given.
  std::string code = xb::trimmed(typed);
  if (code.empty()) return nullptr;
  for (auto& t : list)
    if (xb::trimmed(t.code) == code) return &t;
  for (auto& t : list)
    if (t.code.compare(0, code.size(), code) == 0) return &t;
  return nullptr;
}

// ------------------------------------------------------------ pick lists

// A list window of text rows; the row chosen (1-based), 0 on Esc.
// A heading given as a width shows no heading row.
int pickRow(Runtime& rt, const std::string& title, const std::vector<Value>& headings,
            const std::vector<std::vector<std::string>>& rows, int start, int top, int left) {
  if (rows.empty()) return 0;
  Runtime::PrivateFrame privates(rt);
  Value data = Value::newArray();
  for (auto& r : rows) {
    Value row = Value::newArray();
    for (auto& c : r) row.arrayPtr()->items.push_back(str(c));
    data.arrayPtr()->items.push_back(row);
  }
  // The column blocks are compiled from text and can reach the rows only by a variable's name. The
  // private frame above removes that name again on return.
  rt.declarePrivate("ZW_PDROWS", data);
  Value cols = Value::newArray();
  // Script arrays count from 1, hence i + 1 in the block's text.
  for (size_t i = 0; i < headings.size(); ++i)
    cols.arrayPtr()->items.push_back(frame::newLColumn(
        rt, headings[i], frame::block(rt, "{|n| ZW_PDROWS[n][" + std::to_string(i + 1) + "]}"), Value()));
  con::Console& c = frame::console(rt);
  const bool headed = !headings.empty() && headings[0].isString();
  // Frame 2, title 2 and headings 2 are added to the rows: the four fonts, with a title and no
  // headings, take 4 + 2 + 2 = 8.
  int height = int(rows.size()) + 2 + (title.empty() ? 0 : 2) + (headed ? 2 : 0);
  // A list too low on the screen moves up until it fits; if it is taller than the screen, it
  // starts at row 0 and its bottom is cut instead.
  top = std::clamp(top, 0, std::max(0, c.maxrow() - 1 - height));
  int bottom = std::min(c.maxrow() - 1, top + height - 1);
  Window w = frame::newListWindow(rt, str(""), num(top), num(left), num(bottom), title.empty() ? Value() : str(title),
                                  str("MENU"), cols,
                                  arrayOf({num(std::clamp(start, 1, int(rows.size()))),
                                           num(std::clamp(start, 1, int(rows.size()))), num(double(rows.size()))}));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  Value r = frame::popupWindow(rt, w);
  if (!(r.isLogical() && r.asBool())) return 0;
  return int(element(w.selection(), frame::listSel::Current).asInt());
}

// ------------------------------------------------------------ field rules

void printerChosen(Runtime& rt, Dialog& d);
// Declared ahead because applyDest and destinationList call each other: an unknown destination
// opens the list, and the choice is applied like a typed one. This ends there, since each choice
// turns into a destination applyDest knows.
bool applyDest(Runtime& rt, Dialog& d, const GetPtr& g);

// A skipped status takes the page range out of the cursor's way, and it is also what sayText looks
// at for the dash.
void setRangeEditable(Runtime& rt, Dialog& d, bool editable) {
  for (int f : {F_FIRST, F_LAST}) setStatus(rt, d, f, editable ? con::kGetValid : con::kGetSkipped);
}

// The destination list beside the dialog: true when a destination was chosen.
bool destinationList(Runtime& rt, Dialog& d, const GetPtr& g) {
  std::vector<std::string> items = {"IMPRIMANTA", "TEXT      ", "ECRAN     ", "DISC      "};
  // PDF is offered only where the printer type lets an installed printer be picked and its kind
  // begins with WI.
  bool pdf = d.installedSelectable && d.sini.kind.compare(0, 2, "WI") == 0;
  if (pdf) items.push_back("PDF      ");
  Value cmds = Value::newArray();
  for (auto& i : items) cmds.arrayPtr()->items.push_back(frame::newPullCommand(str(i), Value(), Value(), Value()));
  con::Console& c = frame::console(rt);
  int top = d.window.valid() ? d.window.originRow() + kFields[F_DEST].row : 5;
  top = std::clamp(top - int(items.size()), 0, std::max(0, c.maxrow() - int(items.size()) - 3));
  int left = d.window.valid() ? d.window.right() + 1 : 0;
  // The list needs 14 columns to the right of the dialog; without them it goes to the left of it,
  // or to column 0 at the least.
  if (left + 14 > c.maxcol()) left = std::max(0, (d.window.valid() ? d.window.left() : c.maxcol()) - 14);
  Window w = frame::newPulldownMenu(rt, str(""), num(top), num(left), Value(), Value(), Value(), str("MENU"), cmds,
                                    arrayOf({num(1)}));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  Value r = frame::pulldownWindow(rt, w);
  if (!(r.isLogical() && r.asBool())) return false;
  std::string chosen = xb::trimmed(items[size_t(std::clamp(w.current(), 1, int(items.size())) - 1)]);
  if (chosen == "PDF") {
    chosen = "IMPRIMANTA";
    // PDF is not a destination of its own but IMPRIMANTA with an installed printer whose name
    // contains PDF. A name that already does is kept; otherwise the first such printer is taken,
    // and if there is none an error is shown and the earlier name stays.
    if (upperTrim(d.installedName).find("PDF") == std::string::npos) {
      auto it = std::find_if(d.installed.begin(), d.installed.end(),
                             [](auto& p) { return xb::upper(p.first).find("PDF") != std::string::npos; });
      if (it == d.installed.end())
        frame::showError(rt, "Nu exista imprimanta PDF !");
      else
        d.installedName = xb::trimmed(it->first);
    }
  } else if (chosen == "TEXT") {
    chosen = "TEXT1";
  }
  // A list for the screen or a text file goes to no printer, so the installed printer's name is
  // emptied.
  if (chosen == "ECRAN" || chosen == "TEXT1") d.installedName.clear();
  d.dest = chosen;
  applyDest(rt, d, g);
  redisplay(rt, d);
  return true;
}

// The destination's effects; anything unknown opens the destination list.
bool applyDest(Runtime& rt, Dialog& d, const GetPtr& g) {
  // Works on the trimmed, upper-case text and stores it back that way. The list code follows the
  // destination: the print object's own name for DISC and IMPRIMANTA, destination plus station for
  // the others, so that with station 02 TEXT1 becomes TEXT102.
  std::string v = upperTrim(d.dest);
  PrintObject o(d.print);
  std::string station = services::stationId(rt);
  bool editable = true;
  if (v == "DISC") {
    d.listCode = normaliseListName(o.name());
    editable = false;
    // A list to DISC is written whole: the range is set to 0 and locked.
    d.first = d.last = 0;
  } else if (v == "IMPRIMANTA") {
    d.listCode = normaliseListName(o.name());
  } else if (v == "ECRAN" || isTextDest(v)) {
    d.listCode = normaliseListName(v + station);
  } else {
    // Something like TEXT or TEXT12 gets the message about the valid numbers before the list
    // opens; other unknown texts go straight to the list.
    if (v.compare(0, 4, "TEXT") == 0) frame::showError(rt, "Destinatie TEXT1,TEXT2,...,TEXT9 !");
    return destinationList(rt, d, g);
  }
  d.dest = v;
  setRangeEditable(rt, d, editable);
  redisplay(rt, d);
  return true;
}

// After a printer type is chosen: its font name, a line density it has, and
// the installed printer its initialisation string names.
void printerChosen(Runtime& rt, Dialog& d) {
  // Without a known printer type only 6 and 8 lines per inch are accepted, and the rest of the
  // dialog stays as it is.
  const PrinterType* p = d.printerType();
  if (!p) {
    if (d.lpi != 6 && d.lpi != 8) d.lpi = 6;
    return;
  }
  d.fontName = p->fontName[size_t(std::clamp(d.font, 1, 4) - 1)];
  d.lpi = usableLpi(*p, d.lpi);
  // The stored initialisation bytes are split, in their hex form, into kind, flag, printer name
  // and the rest. valPrint later merges the same parts again with the name chosen in the dialog.
  d.sini = splitSini(bytesToHex(p->init));
  const std::string& k = d.sini.kind;
  d.installedSelectable = (k == "DOS" && d.sini.flag) || k == "WIN" || k == "WIS";
  if (!d.installedSelectable) {
    d.installedName = xb::trimmed(d.sini.name);
    return;
  }
  std::string dest = upperTrim(d.dest);
  d.installedName.clear();
  if (dest == "ECRAN" || dest.compare(0, 4, "TEXT") == 0) return;
  std::string named = xb::trimmed(d.sini.name);
  for (auto& [name, isDefault] : d.installed) {
    if (xb::trimmed(name).empty()) continue;
    // With a name in the initialisation string, the first installed printer containing it is
    // taken, so "Laser" matches "Office Laser 2"; without one the default printer is. If none
    // fits, the field stays empty.
    if (named.empty() ? isDefault : name.find(named) != std::string::npos) {
      d.installedName = xb::trimmed(name);
      break;
    }
  }
}

// Runs after a field is edited and also from fieldHelp. A failure puts its message on the field
// and returns false; a success may adjust other fields, which is why the whole dialog is shown
// again at the end.
bool validateField(Runtime& rt, Dialog& d, int f, const GetPtr& g) {
  bool ok = true;
  switch (f) {
    case F_PRINTER: {
      const PrinterType* p = findType(d.printers, d.printer);
      if (!p) return invalid(g, "Tip imprimanta INEXISTENTA !");
      // The beginning of a code is enough to type; the full code from the catalogue replaces it,
      // which printerType needs in order to find the row.
      d.printer = p->code;
      printerChosen(rt, d);
      // The density may have just changed with the printer, so the status of its field is set anew
      // here and a mark from the former printer does not linger.
      setStatus(rt, d, F_LPI, validLpi(*p, d.lpi) ? con::kGetValid : con::kGetInvalid);
      break;
    }
    case F_PAPER: {
      const PaperType* p = findType(d.papers, d.paper);
      if (!p) return invalid(g, "Tip hartie INEXISTENTA !");
      d.paper = p->code;
      break;
    }
    case F_FONT:
      if (d.font < 1 || d.font > 4) return invalid(g, "Font: 1, 2, 3 sau 4 !");
      if (const PrinterType* p = d.printerType()) d.fontName = p->fontName[size_t(d.font - 1)];
      break;
    case F_LPI: {
      const PrinterType* p = d.printerType();
      if (p ? !validLpi(*p, d.lpi) : (d.lpi != 6 && d.lpi != 8)) return invalid(g, "Densitate rinduri: 6 sau 8 lpi !");
      break;
    }
    case F_FIRST:
    case F_LAST: {
      bool range = d.first >= 0 && d.first <= 999 && d.last >= 0 && d.last <= 999;
      // A last page of 0 sets no upper end, so 5 to 0 is in order while 5 to 3 is not.
      bool order = d.last == 0 || d.first <= d.last;
      ok = range && order;
      int other = f == F_FIRST ? F_LAST : F_FIRST;
      // First and last page are judged together, so the other field gets the same verdict.
      // Otherwise, after 5 to 3 is put right in one field, the other would keep its error. A
      // skipped field is left out, because a new status would open it for editing.
      if (d.fields[size_t(other)] && d.fields[size_t(other)]->status() != con::kGetSkipped) {
        d.fields[size_t(other)]->setErrorText(ok ? "" : "Nr.pagina: 0 .. 999, prima <= ultima !");
        setStatus(rt, d, other, ok ? con::kGetValid : con::kGetInvalid);
      }
      if (!ok) return invalid(g, "Nr.pagina: 0 .. 999, prima <= ultima !");
      break;
    }
    case F_SUMMARY:
      if (upperTrim(d.summary) != "D" && upperTrim(d.summary) != "N") return invalid(g, "Eronat, tastati: D,N");
      break;
    case F_WINPRT:
      // The list begins with a blank entry, so an empty name passes. When the printer type fixes
      // the printer, the name is not checked.
      if (d.installedSelectable) {
        std::string name = xb::trimmed(d.installedName);
        bool listed =
            std::any_of(d.installed.begin(), d.installed.end(), [&](auto& p) { return xb::trimmed(p.first) == name; });
        if (!listed) return invalid(g, "Imprimanta inexistenta in lista !");
      }
      break;
    case F_DEST:
      ok = applyDest(rt, d, g);
      break;
    default:
      break;
  }
  redisplay(rt, d);
  return ok;
}

void fieldHelp(Runtime& rt, Dialog& d, int f, const GetPtr& g) {
  con::Console& c = frame::console(rt);
  // Without a field to stand beside, the help opens from row 5, column 5.
  int row = g ? g->row : 5, col = g ? g->col : 5;
  switch (f) {
    case F_PRINTER:
    case F_PAPER:
      pickPrinterOrPaper(rt, f == F_PRINTER, row + 1, col, std::min(c.maxrow() - 1, row + 12));
      break;
    case F_FONT: {
      const PrinterType* p = d.printerType();
      std::vector<std::vector<std::string>> rows;
      for (int i = 1; i <= 4; ++i)
        rows.push_back({std::to_string(i) + " - " + frame::padded(p ? p->fontName[i - 1] : "", 20)});
      int n = pickRow(rt, "FONTURI", {num(24)}, rows, d.font, row + 1, col);
      if (n > 0) {
        // The choice goes through the same check as a typed font, which also brings the font's
        // name up to date.
        d.font = n;
        validateField(rt, d, F_FONT, g);
      }
      break;
    }
    case F_LPI:
      viewFormat(rt);
      break;
    case F_WINPRT: {
      std::vector<std::vector<std::string>> rows;
      int start = 1;
      for (size_t i = 0; i < d.installed.size(); ++i) {
        auto& [name, isDefault] = d.installed[i];
        rows.push_back({frame::padded(name, 50), isDefault ? "DA   " : "     "});
        // The list opens on the printer now in the field or, when the field is empty, on the
        // default one; failing both it opens on the first row.
        if (xb::trimmed(name) == xb::trimmed(d.installedName) && !xb::trimmed(name).empty())
          start = int(i) + 1;
        else if (isDefault && xb::trimmed(d.installedName).empty())
          start = int(i) + 1;
      }
      int n = pickRow(rt, "", {str(xb::padCentre("Imprimanta", 50)), str("Impl.")}, rows, start, row + 1,
                      std::max(0, std::min(col, c.maxcol() - 58)));
      if (n > 0) d.installedName = xb::trimmed(d.installed[size_t(n - 1)].first);
      redisplay(rt, d);
      break;
    }
    case F_DEST:
      destinationList(rt, d, g);
      break;
    default:
      frame::beepKey(rt);
      break;
  }
}

// ------------------------------------------------------------ building the dialog

// startField: the field the cursor starts on.
Value buildWindow(Runtime& rt, Dialog& d, int startField) {
  // Lays out ten labels, the two changing texts and then the fields in the order of their numbers.
  // F_DEST is the last field, which onDestination relies on to find it.
  PrintObject o(d.print);
  const char* labels[] = {"Cod lista:",
                          "Tip imprimanta:",
                          "Tip hartie:",
                          "Font:",
                          "Densitate:       lpi x   cpi",
                          "Format pagina:       x",
                          "Nr.pagina:",
                          "Lista sumara ?",
                          "Imprimanta:",
                          "Destinatia:"};
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  for (int r = 0; r < 10; ++r) it.push_back(arrayOf({num(r), num(1), str(labels[r]), Value()}));
  for (int s = 0; s < S_COUNT; ++s)
    it.push_back(arrayOf(
        {num(kSayAt[s][0]), num(kSayAt[s][1]), frame::block(rt, "{|| ZW_PDSAY(" + std::to_string(s) + ")}"), Value()}));
  // The page range opens only for a destination other than DISC. While the destination is still
  // blank it stays skipped, and applyDest opens it later.
  const bool editableRange = upperTrim(d.dest) != "DISC" && !upperTrim(d.dest).empty();
  for (int f = 0; f < F_COUNT; ++f) {
    const FieldSpec& spec = kFields[f];
    std::string n = std::to_string(f);
    GetPtr g = con::GetField::make(rt, spec.row, spec.col, frame::block(rt, "{|x| ZW_PDFIELD(" + n + ", x)}"),
                                   "ZW_PD" + n, spec.picture);
    g->cargo = con::newGetCargo();
    // Fields the program fills in are skipped by the cursor; the summary field joins them when the
    // caller gave no summary flag.
    bool display = f == F_CODE || f == F_CPI || f == F_PAGELEN || f == F_PAGEWIDTH ||
                   (f == F_SUMMARY && !d.summaryGiven) || ((f == F_FIRST || f == F_LAST) && !editableRange);
    bool withList = f == F_PRINTER || f == F_PAPER || f == F_FONT || f == F_LPI || f == F_WINPRT || f == F_DEST;
    g->setStatus(display ? con::kGetSkipped : con::kGetValid);
    // The page range is checked also when a destination chosen later opens it.
    if (!display || f == F_FIRST || f == F_LAST) {
      g->postBlock = frame::block(rt, "{|v, c, g| ZW_PDVALID(" + n + ", g)}");
      if (withList) g->setCargoAt(con::cargoItem::F1Action, frame::block(rt, "{|g| ZW_PDHELP(" + n + ", g)}"));
      g->setCargoAt(con::cargoItem::Info, rt.getVarOr(withList ? "Z_MESF1ESC" : "Z_MESESC", str("")));
    }
    // Coming to an empty destination opens the list at once, so the user need not know the words.
    if (f == F_DEST) g->preBlock = frame::block(rt, "{|g| ZW_PDWHEN(" + n + ", g)}");
    d.fields[size_t(f)] = g;
    it.push_back(g->self());
  }
  // printWindow leaves a code blank when no valid type was found for it. Marking the field now
  // shows the trouble as soon as the dialog opens, before valPrint would refuse it.
  if (!d.printerType()) {
    d.fields[F_PRINTER]->setStatus(con::kGetInvalid);
    d.fields[F_PRINTER]->setErrorText("Tip imprimanta INEXISTENTA !");
  } else if (!validLpi(*d.printerType(), d.lpi)) {
    d.fields[F_LPI]->setStatus(con::kGetInvalid);
  }
  if (!d.paperType()) {
    d.fields[F_PAPER]->setStatus(con::kGetInvalid);
    d.fields[F_PAPER]->setErrorText("Tip hartie INEXISTENTA !");
  }
  if (xb::trimmed(d.dest).empty()) d.fields[F_DEST]->setStatus(con::kGetNew);
  con::Console& c = frame::console(rt);
  // Centres a window of 14 rows and 45 columns: on a screen of 25 by 80 it starts at row 5, column
  // 17.
  int top = std::max(0, (c.maxrow() + 1 - 14) / 2), left = std::max(0, (c.maxcol() + 1 - 45) / 2);
  // The reader counts fields only (the texts are not among them), from 1.
  const int start = startField + 1;
  Window w =
      frame::newGetWindow(rt, str("OK"), num(top), num(left), num(top + 13), num(left + 44),
                          str("Listare " + firstLower(xb::trimmed(o.title()))), str("*"), items, arrayOf({num(start)}));
  d.window = w;
  return w.value();
}

// Borrowed pointer, null when there is no dialog; it holds as long as the module's current dialog
// stays the same.
Dialog* dialogOf(Runtime& rt) { return currentDialog(rt).get(); }

}  // namespace

// ------------------------------------------------------------ the routines

Value printWindow(Runtime& rt) {
  // Takes the print object from the variable X_OPRINT. Nil comes back when that holds none or the
  // catalogues cannot be read, and the current dialog is then left unchanged.
  PrintObject o(rt.getVarOr("X_OPRINT"));
  if (!o.valid()) return Value();
  auto d = std::make_shared<Dialog>();
  if (!readCatalogues(rt, d->printers, d->papers)) return Value();
  d->print = o.value();
  const std::string letters = xb::upper(o.dest());
  // P is looked for before D, so a destination holding both letters starts as IMPRIMANTA. With
  // neither the field stays blank and its list opens on entry.
  d->dest = letters.find('P') != std::string::npos   ? "IMPRIMANTA"
            : letters.find('D') != std::string::npos ? "DISC"
                                                     : "";
  // The blank entry lets the user leave the installed printer empty.
  d->installed.push_back({"", false});
  for (auto& p : installedPrinters()) d->installed.push_back({p.name, p.isDefault});
  d->pageLen = o.pageLength();
  d->pageWidth = pageWidthOf(o);
  d->summaryGiven = !o.summaryFlag().isNil();
  d->summary = !d->summaryGiven ? " " : (o.summaryFlag().isLogical() && o.summaryFlag().asBool()) ? "D" : "N";
  d->planGiven = !o.at(PO_FORMFEED).isNil();
  d->font = std::clamp(o.currentFont(), 1, 4);
  d->lpi = element(o.at(PO_LPI), 1).isNumber() ? int(element(o.at(PO_LPI), 1).asInt()) : 6;
  d->cpi = element(o.at(PO_CPI), 1).isNumber() ? int(element(o.at(PO_CPI), 1).asInt()) : 10;
  d->first = std::max(0, o.firstPage());
  d->last = std::max(0, o.lastPage());
  // Picks rows of the two catalogues that suit the page, starting from the codes the print object
  // already carries. A negative index or an invalid mark leaves the code blank for the user to
  // fill in.
  PairChoice c = choosePair(d->printers, d->papers, o.printerCode(), o.paperCode(), d->pageWidth, d->pageLen, d->lpi);
  d->printer = c.printer >= 0 && !c.printerInvalid ? d->printers[size_t(c.printer)].code : "";
  d->paper = c.paper >= 0 && !c.paperInvalid ? d->papers[size_t(c.paper)].code : "";
  d->lpi = c.lpi;
  d->listCode = normaliseListName(o.name());
  if (d->dest == "DISC") d->first = d->last = 0;
  // Has to come before buildWindow, which judges the density field by the value settled here.
  printerChosen(rt, *d);
  // The cursor starts on the paper when only that is missing, otherwise on the printer.
  Value w = buildWindow(rt, *d, !d->printer.empty() && d->paper.empty() ? F_PAPER : F_PRINTER);
  // The window's blocks hold no reference to their dialog and look it up here, so this must be set
  // before the window runs.
  module(rt).current = d;
  return w;
}

Value onDestination(const Value& dialog) {
  Window w(dialog);
  if (!w.valid()) return dialog;
  // The selection counts fields only, not the texts, and the destination is the last field, so the
  // number of fields is also its position.
  int fields = 0;
  for (const Value& item : itemsOf(w.items()))
    if (con::getOf(item)) ++fields;
  if (fields > 0) w.set(winItem::Selection, frame::arrayOf({num(fields)}));
  return dialog;
}

// Runs when the dialog is accepted. False keeps the dialog open, and until printer, paper and page
// have all passed nothing is written to the print object.
bool valPrint(Runtime& rt) {
  Dialog* d = dialogOf(rt);
  PrintObject o(rt.getVarOr("X_OPRINT"));
  if (!d) return false;
  if (!o.valid()) o = PrintObject(d->print);
  const std::string chosen = upperTrim(d->dest);
  if (chosen != "DISC" && chosen != "IMPRIMANTA" && chosen != "ECRAN" && !isTextDest(chosen) &&
      !applyDest(rt, *d, d->fields[F_DEST]))
    return false;
  const PrinterType* printer = d->printerType();
  const PaperType* paper = d->paperType();
  if (!printer || !paper) {
    frame::showError(rt, !printer ? "Tip imprimanta INEXISTENTA !" : "Tip hartie INEXISTENTA !");
    return false;
  }
  Margins m{o.leftOdd(), o.rightOdd(), o.leftEven(), o.rightEven()};
  PageFit fit = fitPage(*printer, *paper, d->lpi, d->pageLen, d->pageWidth, o.width(), m);
  // When the page does not fit, the length goes back to the print object's, and the width too if
  // that was the trouble, so the next attempt starts from the list's real measures.
  if (fit.failure != PageFit::None) {
    frame::showError(rt, fit.message);
    d->pageLen = o.pageLength();
    if (fit.failure == PageFit::Width) d->pageWidth = pageWidthOf(o);
    redisplay(rt, *d);
    return false;
  }
  d->pageLen = fit.pageLen;
  d->cpi = fit.cpi;
  // Works on a copy, so the printer name merged into the initialisation string does not reach the
  // catalogue row kept in the dialog.
  PrinterType p = *printer;
  SiniParts sini = d->sini;
  sini.name = xb::trimmed(d->installedName);
  p.init = hexToBytes(mergeSini(sini));
  applyPrinterType(p, o, d->font, d->lpi, fit.cpi);
  o.set(PO_PAPER, str(paper->code));
  o.set(PO_LEFTODD, num(fit.margins.leftOdd));
  o.set(PO_RIGHTODD, num(fit.margins.rightOdd));
  o.set(PO_LEFTEVEN, num(fit.margins.leftEven));
  o.set(PO_RIGHTEVEN, num(fit.margins.rightEven));
  if (!d->planGiven) o.set(PO_FORMFEED, fit.plan);
  const std::string dest = upperTrim(d->dest);
  if (dest == "DISC" || dest == "IMPRIMANTA") {
    o.set(PO_DEST, str(dest == "DISC" ? "D" : "P"));
    o.set(PO_NAME, str(frame::padded(xb::trimmed(o.name()), 8)));
  } else {
    // Screen and text lists are files named after destination and station, so they are printed as
    // to disc. An empty printer type is applied over the chosen one to take its control sequences
    // out, and the margins become 0.
    o.set(PO_DEST, str("D"));
    o.set(PO_NAME, str(frame::padded(dest + services::stationId(rt), 8)));
    // A numeric plan is kept; any other form feed setting is switched off for the file.
    if (!o.at(PO_FORMFEED).isNumber()) o.set(PO_FORMFEED, logical(false));
    PrinterType none;
    applyPrinterType(none, o, d->font, d->lpi, fit.cpi);
    for (int i : {PO_LEFTODD, PO_LEFTEVEN, PO_RIGHTODD, PO_RIGHTEVEN}) o.set(i, num(0));
  }
  o.set(PO_FIRSTPAGE, num(d->first));
  o.set(PO_LASTPAGE, num(d->last));
  o.set(PO_PAGELEN, num(fit.pageLen));
  if (d->summaryGiven) o.set(PO_SUMMARY, logical(upperTrim(d->summary) == "D"));
  redisplay(rt, *d);
  return true;
}

// Marks a list as a selection when the file window's columns carry filters; without selection text
// the object stays as it was. The name keeps 6 characters to make room for the suffix within 8:
// CLIENTI becomes CLIENT_S.
void printTitle(Runtime& rt, const Value& ov, const Value& fileWindow) {
  PrintObject o(ov);
  Window w(fileWindow);
  if (!o.valid() || !w.valid()) return;
  std::vector<std::pair<std::string, std::string>> filters;
  for (auto& col : itemsOf(w.items())) {
    const Value& h = element(col, frame::fileWinCol::Heading);
    const Value& f = element(col, frame::fileWinCol::Filter);
    if (f.isString()) filters.push_back({h.isString() ? h.asString() : "", f.asString()});
  }
  std::string text = selectionText(filters);
  if (text.empty()) return;
  o.set(PO_NAME, str(xb::trimmed(o.name().substr(0, std::min<size_t>(6, o.name().size()))) + "_S"));
  o.set(PO_TITLE, str("Sel. " + firstLower(o.title())));
  // Only the first nil title line is filled. listDefaults leaves such a line in its standard
  // titles, so it has to run before this.
  if (Value titles = o.at(PO_TITLES); titles.isArray())
    for (auto& t : titles.arrayPtr()->items)
      if (t.isNil()) {
        t = str("Selectie: " + text);
        break;
      }
}

// Called at each page start through the block listDefaults sets. The first-page field serves as a
// page counter while printing; valPrint has by then copied the range into the print object, so the
// limits are not affected.
void printMonit(Runtime& rt, const Value& ov) {
  Dialog* d = dialogOf(rt);
  PrintObject o(ov);
  if (!d || !o.valid()) return;
  d->pageLen = o.pageLength();
  d->pageWidth = pageWidthOf(o);
  if (d->fields[F_FIRST] && d->fields[F_FIRST]->status() != con::kGetSkipped) d->first = o.page();
  redisplay(rt, *d);
}

std::vector<std::string> cHeader(Runtime& rt, int width) {
  auto field = [&](const char* name) {
    Value v = shell::socData(rt, name);
    return v.isString() ? v.asString() : std::string();
  };
  return companyHeader(field("SH_NAME"), field("LOCALITATE"), field("COD_FISCAL"), module(rt).twoLineHeader, width);
}

void viewFormat(Runtime& rt) {
  std::string path = listsDirectory(rt) + "FORMAT.HLP";
  struct stat st {};
  if (::stat(xb::nativePath(path).c_str(), &st) != 0) {
    frame::showError(rt, "Fisier negasit: " + path);
    return;
  }
  std::string text;
  xb::readWholeFile(xb::nativePath(path), text);
  // An end-of-file mark or other control bytes at the end are not shown.
  while (!text.empty() && (unsigned char)text.back() < 32) text.pop_back();
  con::Console& c = frame::console(rt);
  const int top = std::max(0, (c.maxrow() + 1 - 10) / 2), left = std::max(0, (c.maxcol() + 1 - 60) / 2);
  // In the order of msel: mode V, tab 0, no wrap, no insert, lines of 58 and pages of 100. The 58
  // is the window's 60 columns less the two of the frame.
  Value sel = arrayOf({str("V"), num(0), Value::logical(false), Value::logical(false), num(58), num(100)});
  Window w = newMemo(rt, str(""), num(top), num(left), num(top + 9), num(left + 59), Value(), str("HELP"),
                     arrayOf({str(text)}), sel);
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Terminare", frame::block(rt, "{|| .T.}")));
  frame::popupWindow(rt, w);
}

// Returns 0 when the catalogues cannot be read, so a caller has to tell that from a real width.
int xMaxWidth(Runtime& rt) {
  std::vector<PrinterType> printers;
  std::vector<PaperType> papers;
  if (!readCatalogues(rt, printers, papers)) return 0;
  return maxWidth(printers, papers);
}

namespace {

// The work area's place, order and filter, put back when the list ends.
struct AreaState {
  // 0 means there was no work area, and restoreArea then does nothing.
  int area = 0;
  size_t order = 0;
  uint32_t recno = 0;
  std::string filterText;
  Value filterBlock;
};

AreaState saveArea(xdb::Area* a) {
  AreaState s;
  if (!a) return s;
  s.area = a->number;
  s.order = a->table->order();
  s.recno = a->table->recno();
  s.filterText = a->filterText;
  s.filterBlock = a->filterBlock;
  return s;
}

void restoreArea(Runtime& rt, const AreaState& s) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* a = s.area ? w.area(s.area) : nullptr;
  if (!a) return;
  // The index noted may have been closed meanwhile, so the order is set only if the table still
  // has that many.
  if (s.order <= a->table->indexCount()) a->table->setOrder(s.order);
  if (xb::trimmed(s.filterText).empty())
    w.clearFilter(*a);
  else
    w.setFilter(*a, s.filterBlock, s.filterText);
  // The record comes last, after order and filter, so that neither change can move the table off
  // it again.
  a->table->goTo(s.recno);
}

// The defaults of a standard list that the caller left empty.
void listDefaults(Runtime& rt, const PrintObject& o, xdb::Area* a) {
  // The columns are laid first because the company header below is built to the resulting width.
  layForPrint(o);
  std::string alias = a ? a->alias : "";
  std::string user = alias;
  if (int n = alias.empty() ? 0 : frame::slotOf(rt, alias); n > 0) user = xb::trimmed(frame::slot(rt, n).userName);
  const Value& header = o.at(PO_HEADER);
  if (header.isNil() || (header.isString() && xb::trimmed(header.asString()).empty())) {
    Value lines = Value::newArray();
    for (auto& l : cHeader(rt, o.width())) lines.arrayPtr()->items.push_back(str(l));
    o.set(PO_HEADER, lines);
  }
  if (xb::trimmed(o.name()).empty()) o.set(PO_NAME, str(alias));
  if (xb::trimmed(o.title()).empty()) o.set(PO_TITLE, str(user));
  // The third line is nil on purpose: printTitle puts the selection text there.
  if (o.at(PO_TITLES).isNil())
    o.set(PO_TITLES, arrayOf({str(""), str("Lista de " + firstLower(user)), Value(), str("")}));
  if (o.at(PO_PAGESTART).isNil()) o.set(PO_PAGESTART, frame::block(rt, "{|o| X_PRINTMONIT(o)}"));
}

// The file a list went to is told until a key comes or a few seconds pass;
// the key stays for whoever reads it and the bottom row is given back, so the
// text never outlives the list it names (a later dialog would show it again).
void tellListFile(Runtime& rt, const std::string& text) {
  if (!frame::consoleInstalled(rt)) {
    frame::bottomMessage(rt, frame::kInfo, text, std::nullopt);
    return;
  }
  con::Console& c = frame::console(rt);
  const std::string bottom = frame::saveBottom(rt);
  frame::bottomMessage(rt, frame::kInfo, text, std::nullopt);
  for (const double until = c.now() + 3; c.nextkey() == 0 && c.now() < until;) c.sleep(0.05);
  frame::restoreBottom(rt, bottom);
}

}  // namespace

// Returns true once the list was begun and its body ended without an exception; Esc in the dialog,
// missing catalogues or an invalid print object give false. With keepFilter the area's filter and
// the titles stay as the caller set them.
bool xList(Runtime& rt, const Value& ov, const Value& dialogIn, const Value& body, const Value& fileWindow,
           bool keepFilter) {
  PrintObject o(ov);
  if (!o.valid()) return false;
  auto& w = xdb::workAreas(rt);
  // keepArea is where the caller stood and is selected again at the end; listArea is the file
  // window's area, reselected below after each step that may have moved away from it.
  const int keepArea = w.currentArea();
  Window wf(fileWindow);
  if (wf.valid()) {
    const Value& n = element(wf.selection(), frame::fileWinSel::Area);
    if (n.isNumber() && n.asInt() > 0) w.selectArea(int(n.asInt()));
  }
  const int listArea = w.currentArea();
  xdb::Area* area = w.current();
  // Scripts find the list's objects by these names: the filter text set below reads x_wFile, and
  // printWindow and valPrint read X_OPRINT.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_WFILE", fileWindow);
  rt.declarePrivate("X_WPRINT", dialogIn);
  rt.declarePrivate("X_FILT", str(area ? area->filterText : ""));
  rt.declarePrivate("X_OPRINT", ov);
  if (!keepFilter) rt.declarePrivate("Z_DOCOPEL", str("imprim"));
  listDefaults(rt, o, area);
  // Taken before the order, place and filter are changed for the list, since this is what the
  // clean-up restores.
  const AreaState before = saveArea(area);

  // Everything opened or changed here goes back, also on an error.
  frame::OpenTables catalogues(rt);
  std::shared_ptr<Dialog> outer = module(rt).current;
  Window dialog;
  bool opened = false;
  struct Back {
    Runtime& rt;
    std::function<void()> fn;
    ~Back() {
      // The destructor may run while another exception is on its way, and a second one leaving it
      // would end the program, so errors of the clean-up are dropped.
      try {
        fn();
      } catch (...) {}
    }
  } back{rt, [&] {
           // Only a window begun here is ended; one the caller had already opened stays on the
           // screen.
           if (opened && dialog.valid()) frame::endWindow(rt, dialog);
           opened = false;
           catalogues.close();
           restoreArea(rt, before);
           // The listing walked the window's rows: its cursor goes back to the row it was on.
           if (wf.valid() && area && before.recno > 0 && before.recno <= area->table->lastRec())
             frame::fwStartAt(wf, before.recno);
           xdb::workAreas(rt).selectArea(keepArea);
           module(rt).current = outer;
         }};

  if (area && wf.valid()) {
    const Value& order = element(wf.selection(), frame::fileWinSel::Order);
    if (order.isNumber() && order.asInt() >= 0 && size_t(order.asInt()) <= area->table->indexCount())
      area->table->setOrder(size_t(order.asInt()));
    // With no row to show, the table is put past its last record, so a list that runs until EOF()
    // prints no rows.
    if (!frame::fwGoTop(rt, wf, false)) area->table->goTo(area->table->lastRec() + 1);
    w.selectArea(listArea);
    if (!keepFilter) {
      std::string text = "zf_Filter (x_wFile) .AND. ! DELETED()";
      // The table's own filter keeps its meaning (an .OR. in it) inside brackets.
      if (!xb::trimmed(before.filterText).empty()) text += " .AND. (" + before.filterText + ")";
      w.setFilter(*area, xb::compileBlock(rt, "{|| " + text + "}"), text);
      printTitle(rt, ov, fileWindow);
    }
  }

  // An installation without the catalogues lists nothing (and does not end).
  bool ok = frame::slotOf(rt, "prts") > 0 && frame::slotOf(rt, "paps") > 0;
  try {
    ok = ok && catalogues.use("prts", "RS") && catalogues.use("paps", "RS");
  } catch (xb::XbError&) {
    ok = false;
  }
  if (ok)
    for (const char* alias : {"prts", "paps"})
      if (xdb::Area* c = frame::areaOf(rt, alias)) {
        // Limits both catalogues to the rows in use while the dialog is open, the same test
        // rowsInUse makes.
        std::string f = "'U' $ USED";
        w.setFilter(*c, xb::compileBlock(rt, "{|| " + f + "}"), f);
      }
  w.selectArea(listArea);
  if (!ok) return false;

  dialog = Window(dialogIn);
  if (!dialog.valid()) {
    dialog = Window(printWindow(rt));
    if (!dialog.valid()) return false;
  }
  // Held separately because the clean-up makes the outer dialog current again, while the
  // destination is still needed after it.
  std::shared_ptr<Dialog> mine = module(rt).current;
  bool begun = false;
  if (dialog.state() == frame::kWinNew) {
    frame::begWindow(rt, dialog);
    opened = true;
  }
  for (;;) {
    Value r = opened ? frame::runWindow(rt) : frame::execWindow(rt, dialog);
    if (!(r.isLogical() && r.asBool())) break;
    w.selectArea(listArea);
    // A refused dialog runs again with the user's values still in it.
    if (!valPrint(rt)) continue;
    begun = begPrint(rt, ov);
    // No print service to take the list: the dialog stays, on the destination, for DISC or ECRAN.
    if (begun || !printServiceRefused(rt)) break;
    onDestination(dialog.value());
  }
  w.selectArea(listArea);
  bool printed = false;
  if (begun) {
    printed = true;
    try {
      // A block given as body prints the list itself; without one the standard report runs, in
      // short form when the summary flag is true.
      if (body.isBlock())
        rt.evalBlock(body, {ov});
      else
        report(rt, ov, o.summaryFlag().isLogical() && o.summaryFlag().asBool());
    } catch (...) {
      // The print is closed also when the body fails; the error then goes on to the caller, and
      // the destructor of back restores the rest.
      endPrint(rt, ov);
      throw;
    }
    endPrint(rt, ov);
  }
  // Restored now rather than at the end, so that the viewer opens with the dialog gone and the
  // work areas back in place. The empty function keeps the destructor from doing it a second time.
  back.fn();
  back.fn = [] {};

  const std::string dest = mine ? upperTrim(mine->dest) : "";
  if (printed && (dest == "ECRAN" || isTextDest(dest))) {
    // Built from destination and station, as valPrint named the list: ECRAN at station 02 is read
    // from ECRAN02.LST in the lists directory.
    std::string path = xb::nativePath(listsDirectory(rt) + dest + services::stationId(rt) + ".LST");
    if (dest == "ECRAN") {
      ViewedList v{path, str(o.title()), o.width() + 2, o.pageLength(), "V"};
      if (auto& standIn = state(rt).viewStandIn)
        standIn(v);
      else
        viewFile(rt, v.file, v.title, v.width, v.length, v.options);
    } else
      runRund(rt, path);
  } else if (printed && dest == "DISC") {
    // The user is told where the list went (the print utility finds it there).
    tellListFile(rt, "Lista scrisa in " + xb::nativePath(listsDirectory(rt) + o.name() + ".LST"));
  }
  return printed;
}

bool xSelList(Runtime& rt, const Value& columns, const Value& groups, const Value& body, const Value& leftOdd,
              const Value& leftEven, bool keepFilter) {
  NewPrintArgs a{};
  a.columns = columns;
  a.groups = groups;
  a.pageLen = num(0);
  a.leftOdd = leftOdd;
  a.leftEven = leftEven;
  Runtime::PrivateFrame privates(rt);
  // Held in a private variable so that the new object lives as long as the listing. X_WFILE is not
  // declared here and still comes from the caller.
  rt.declarePrivate("X_OPRINT", newPrint(rt, a));
  return xList(rt, rt.getVar("X_OPRINT"), Value(), body, rt.getVarOr("X_WFILE"), keepFilter);
}

void registerPrintDialog(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("X_LIST", [](Runtime& rt, Args& a) { return logical(xList(rt, a[0], a[1], a[2], a[3], false)); });
  // The HF variants differ from X_LIST and X_SELLIST only in keeping the area's own filter and the
  // titles.
  reg("X_HFLIST", [](Runtime& rt, Args& a) { return logical(xList(rt, a[0], a[1], a[2], a[3], true)); });
  reg("X_SELLIST", [](Runtime& rt, Args& a) { return logical(xSelList(rt, a[0], a[1], a[2], a[3], a[4], false)); });
  reg("X_HFSELLIST", [](Runtime& rt, Args& a) { return logical(xSelList(rt, a[0], a[1], a[2], a[3], a[4], true)); });
  reg("X_PRINTWINDOW", [](Runtime& rt, Args&) { return printWindow(rt); });
  reg("X_VALPRINT", [](Runtime& rt, Args&) { return logical(valPrint(rt)); });
  reg("X_VALPRTS", [](Runtime& rt, Args&) {
    if (Dialog* d = dialogOf(rt)) {
      printerChosen(rt, *d);
      redisplay(rt, *d);
    }
    return Value();
  });
  reg("X_VALDEST", [](Runtime& rt, Args& a) {
    Dialog* d = dialogOf(rt);
    if (!d) return logical(false);
    // Without an argument the destination already in the dialog is applied again.
    if (a.has(0)) d->dest = a.str(0);
    return logical(applyDest(rt, *d, d->fields[F_DEST]));
  });
  reg("X_CHEADER", [](Runtime& rt, Args& a) {
    Value out = Value::newArray();
    for (auto& l : cHeader(rt, int(a.integer(0, 0)))) out.arrayPtr()->items.push_back(str(l));
    return out;
  });
  reg("X_LHEADERI", [](Runtime& rt, Args& a) {
    bool& flag = module(rt).twoLineHeader;
    // Returns the earlier setting, so a script can put it back afterwards; an argument that is not
    // logical only reads it.
    bool previous = flag;
    if (a[0].isLogical()) flag = a[0].asBool();
    return logical(previous);
  });
  reg("X_PRINTTITLE", [](Runtime& rt, Args& a) {
    printTitle(rt, a[0], a[1]);
    return Value();
  });
  reg("X_PRINTMONIT", [](Runtime& rt, Args& a) {
    printMonit(rt, a[0]);
    return Value();
  });
  reg("X_VIEWFORMAT", [](Runtime& rt, Args&) {
    viewFormat(rt);
    return Value();
  });
  reg("X_MAXWIDTH", [](Runtime& rt, Args&) { return num(xMaxWidth(rt)); });
  reg("X_FIRSTLOWER", [](Runtime&, Args& a) { return a[0].isString() ? str(firstLower(a[0].asString())) : a[0]; });
  // Takes the stored string as second argument and writes kind, name, rest and flag into the third
  // to sixth. Mode M gives the rest in editable form. Name and rest are padded to at least 50 and
  // 200 characters for editing, and longer ones are not cut.
  reg("X_SPLIT_SINI", [](Runtime&, Args& a) {
    SiniParts s = splitSini(a.str(1));
    std::string rest = s.rest;
    bool ok = true;
    if (upperTrim(a.str(0)) == "M") ok = hexToEditable(s.rest, rest);
    a.set(2, str(s.kind));
    a.set(3, str(frame::padded(s.name, std::max<size_t>(50, s.name.size()))));
    a.set(4, str(frame::padded(rest, std::max<size_t>(200, rest.size()))));
    a.set(5, logical(s.flag));
    return logical(ok);
  });
  reg("X_MERGE_SINI", [](Runtime&, Args& a) {
    SiniParts s{upperTrim(a.str(2)), a.str(3), xb::trimmed(a.str(4)), a.logical(5)};
    // In mode M the edited text must turn back into hex; if it does not, the result argument keeps
    // its old value.
    if (upperTrim(a.str(0)) == "M" && !editableToHex(a.str(4), s.rest)) return logical(false);
    a.set(1, str(mergeSini(s)));
    return logical(true);
  });
  reg("X_SHEX2SCAR", [](Runtime&, Args& a) {
    std::string out = a.str(0);
    bool ok = hexToEditable(a.str(0), out);
    a.set(1, str(out));
    return logical(ok);
  });
  reg("X_SCAR2SHEX", [](Runtime&, Args& a) {
    std::string out;
    bool ok = editableToHex(a.str(0), out);
    // The target is written only on success, while X_SHEX2SCAR above writes its result in either
    // case.
    if (ok) a.set(1, str(out));
    return logical(ok);
  });
  // Bytes and their stored hex form, and one byte's two hex digits.
  reg("HEX2CAR", [](Runtime&, Args& a) { return str(hexToBytes(a.str(0))); });
  reg("CAR2HEX", [](Runtime&, Args& a) { return str(bytesToHex(a.str(0))); });
  reg("GET_HEX", [](Runtime&, Args& a) {
    // A number is cut to its low byte, so 321 counts as 65 and gives 41, the same as the text "A".
    // An empty text gives an empty result.
    const std::string b = a[0].isNumber() ? std::string(1, char(a[0].asInt() & 0xFF)) : a.str(0).substr(0, 1);
    return str(bytesToHex(b).substr(0, 2));
  });

  // The dialog's own actions: field values, checks, F1 lists and changing texts.
  reg("ZW_PDFIELD", [](Runtime& rt, Args& a) {
    Dialog* d = dialogOf(rt);
    if (!d) return Value();
    int f = int(a.integer(0, -1));
    if (f < 0 || f >= F_COUNT) return Value();
    // One routine both reads and writes: a second argument is stored first, and the value returned
    // is the one then held, which for a computed field is the unchanged one.
    if (a.has(1)) setFieldValue(*d, f, a[1]);
    return fieldValue(*d, f);
  });
  reg("ZW_PDVALID", [](Runtime& rt, Args& a) {
    Dialog* d = dialogOf(rt);
    // With no dialog there is nothing to check against, so the field is let go.
    if (!d) return logical(true);
    return logical(validateField(rt, *d, int(a.integer(0, -1)), con::getOf(a[1])));
  });
  reg("ZW_PDWHEN", [](Runtime& rt, Args& a) {
    Dialog* d = dialogOf(rt);
    if (d && xb::trimmed(d->dest).empty()) destinationList(rt, *d, con::getOf(a[1]));
    // The field is entered even when the list was left with Esc, so a destination can still be
    // typed.
    return logical(true);
  });
  reg("ZW_PDHELP", [](Runtime& rt, Args& a) {
    if (Dialog* d = dialogOf(rt)) fieldHelp(rt, *d, int(a.integer(0, -1)), con::getOf(a[1]));
    return Value();
  });
  reg("ZW_PDSAY", [](Runtime& rt, Args& a) {
    Dialog* d = dialogOf(rt);
    return str(d ? sayText(*d, int(a.integer(0))) : "");
  });
}

}  // namespace output
