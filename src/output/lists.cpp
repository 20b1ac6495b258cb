/*
 * Keeps the catalogue of stored print lists, one lst row per list with its text in a .LST file
 * beside it, and lets the user reprint, view or delete them. A finished print enters through
 * inList, which uses vfLst3 to find the row of its code and updates or appends it. The utility
 * zPrint then browses the table, and its menu commands call the registered script routines, which
 * act on whatever row lst stands on at that moment. That current row is the shared state:
 * currentRow copies it, and each action takes the file path and page data from the copy. Printing
 * goes either straight to the printer (listDPrint, then listPrint) or through a stored general
 * command (execPPrint).
 */
#include "output/lists.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/window.h"
#include "frame/frame.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/screen_glue.h"
#include "output/printfit.h"
#include "output/prtcat.h"
#include "output/report.h"
#include "scripts/gcmd.h"
#include "scripts/prg_exec.h"
#include "services/common.h"
#include "services/ui.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/menus.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "console/getfield.h"
#include "console/keys.h"
#include "output/memowin.h"
#include "xbase/make_value.h"

namespace output {

namespace {

using xb::Args;
using xb::Values;

using xb::make::num;
using xb::make::str;

// Held per runtime; the flag is true while zPrint is open, so that a second call from inside it
// returns at once.
struct ListsState {
  bool inUtility = false;
};

// True for anything stat can reach, a directory included; a path that cannot be examined counts as
// absent.
bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

void errorMessage(Runtime& rt, const std::string& text) { frame::showError(rt, text); }

// The work area of lst, opened shared and writable when it is not open yet.
xdb::Area* lstArea(Runtime& rt, bool open = true) {
  auto& w = xdb::workAreas(rt);
  int n = frame::slotOf(rt, "lst");
  if (n <= 0) return nullptr;
  if (xdb::Area* a = w.area(n)) return a;
  if (!open) return nullptr;
  // Opening a table may move the selection, so the caller's area is put back whether or not the
  // open succeeded.
  int keep = w.currentArea();
  bool ok = frame::useAlias(rt, str("lst"), Value(), "SW", Value());
  w.selectArea(keep);
  return ok ? w.area(n) : nullptr;
}

int fieldOf(dbf::Table& t, const char* name) { return t.fieldIndex(name); }

// A column the table lacks reads as 0, so callers need no check of their own.
double fieldNum(dbf::Table& t, const char* name) {
  int f = t.fieldIndex(name);
  return f < 0 ? 0 : t.getNumber(size_t(f));
}

// The current lst row, as the print utility reads it.
struct ListRow {
  // Plain copies, so they stay usable after lst moves or its row is deleted. When ok is false the
  // other members hold only their defaults.
  std::string appl, code, name, printer, paper, time;
  int64_t date = 0;
  int width = 0, length = 0, pages = 0, seq = 0;
  bool ok = false;
};

// Never opens lst: a closed table or one at its end gives a row with ok false, which callers test
// first. Codes are trimmed on both sides and the name only on the right, while printer, paper and
// time keep their padding.
ListRow currentRow(Runtime& rt) {
  ListRow r;
  xdb::Area* a = lstArea(rt, false);
  if (!a || a->table->eof()) return r;
  dbf::Table& t = *a->table;
  r.appl = xb::trimmed(frame::Fields{t}.str("APPL_CODE"));
  r.code = xb::trimmed(frame::Fields{t}.str("LISTCODE"));
  r.name = std::string(xb::rtrim(frame::Fields{t}.str("LISTNAME")));
  r.printer = frame::Fields{t}.str("LPRT");
  r.paper = frame::Fields{t}.str("LPAP");
  r.time = frame::Fields{t}.str("LTIME");
  int fd = t.fieldIndex("LDATE");
  if (fd >= 0) r.date = xb::dateFromDtos(t.getDate(size_t(fd)));
  r.width = int(fieldNum(t, "PG_WIDTH"));
  r.length = int(fieldNum(t, "PG_LEN"));
  r.pages = int(fieldNum(t, "PG_NB"));
  r.seq = int(fieldNum(t, "LSEQ"));
  r.ok = true;
  return r;
}

// The code is joined straight to the directory with no separator added between them.
std::string listPath(Runtime& rt, const std::string& code) {
  return xb::nativePath(listsDirectory(rt) + code + ".LST");
}

// The value of a field as its memvar starts: blank of its type.
Value emptyOf(const dbf::FieldDesc& f) {
  switch (f.type) {
    case dbf::FieldType::Character:
      // A field of length 10 starts as ten blanks, not as an empty string, so the variable has the
      // width of its field.
      return str(std::string(f.length, ' '));
    case dbf::FieldType::Numeric:
      return Value::number(0, 0, f.decimals);
    case dbf::FieldType::Date:
      return Value::date(0);
    case dbf::FieldType::Logical:
      return Value::logical(false);
    default:
      return str("");
  }
}

Value asArray(std::initializer_list<Value> items) {
  Value a = Value::newArray();
  a.arrayPtr()->items = items;
  return a;
}

// Stops at the first name not found and reports just that one; missing may be null.
bool allRegistered(Runtime& rt, std::initializer_list<const char*> names, std::string* missing) {
  for (const char* n : names)
    if (!rt.findFunction(n)) {
      if (missing) *missing = n;
      return false;
    }
  return true;
}

}  // namespace

std::string listsDirectory(Runtime& rt) { return services::catalogueDir(rt, "FIL_LST"); }

// Looks a list code up in lst, opening the table if needed. On success the table is left standing
// on the row found, which inList relies on for its update; on failure it goes back to the record
// it came from. The active order is restored either way. Both output pointers may be null, and
// they are cleared before anything can fail.
bool vfLst3(Runtime& rt, const std::string& codeIn, std::string* foundCode, int* nbUpd) {
  if (foundCode) foundCode->clear();
  if (nbUpd) *nbUpd = 0;
  xdb::Area* a = lstArea(rt);
  if (!a) return false;
  auto& w = xdb::workAreas(rt);
  dbf::Table& t = *a->table;
  w.prepare(*a);
  int fc = fieldOf(t, "LISTCODE");
  if (fc < 0) return false;
  // Only the code asked for is put in upper case; the stored one is compared as it stands, less
  // its trailing blanks.
  std::string code(xb::rtrim(xb::upper(codeIn)));
  auto matches = [&] { return std::string(xb::rtrim(t.getString(size_t(fc)))) == code; };
  auto fill = [&] {
    if (foundCode) *foundCode = t.getString(size_t(fc));
    if (nbUpd) *nbUpd = int(fieldNum(t, "NB_UPD"));
    return true;
  };
  // Already on the right row: no search is made and the record does not move.
  if (!t.eof() && !t.deleted() && matches()) return fill();
  uint32_t rec = t.recno();
  size_t order = t.order();
  bool found = false;
  if (t.indexCount() >= 3) {
    t.setOrder(3);
    // The key must fill the field's width to match an index entry: code "AB" in a field of 8 is
    // sought as "AB" and six blanks.
    std::string key = code;
    key.resize(t.field(size_t(fc)).length, ' ');
    found = t.seek(w.seekKey(*a, str(key)));
    // A hit on a row that is deleted or bears another code means the index and the table disagree.
    // That is reported as a damaged index instead of being taken for "not found", which would let
    // inList add a second row for the code.
    if (found && (!matches() || t.deleted())) {
      t.setOrder(order);
      int n = frame::slotOf(rt, "lst");
      frame::zEnd(rt, 1, "Indecsii fisierului " + frame::slot(rt, n).userName + " distrusi !");
    }
    t.setOrder(order);
  } else {
    // Without the third index the rows are read one by one in record order, passing over deleted
    // ones.
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted() && matches()) {
        found = true;
        break;
      }
    t.setOrder(order);
  }
  if (found) return fill();
  // The search has moved the table, so a failed one returns to the caller's record.
  t.goTo(rec);
  return false;
}

// Registers a print object in the catalogue, or refreshes the row its code already has. Does
// nothing when lst has no slot or cannot be opened.
void inList(Runtime& rt, const Value& ov) {
  if (frame::slotOf(rt, "lst") <= 0) return;
  PrintObject o(ov);
  auto& w = xdb::workAreas(rt);
  frame::OpenTables tables(rt);
  if (!tables.use("lst", "SW")) return;
  xdb::Area* a = frame::areaOf(rt, "lst");
  if (!a) return;
  dbf::Table& t = *a->table;
  int area = a->number;
  // Columns missing from the table are passed over. Field indexes count from 0 but fieldPut counts
  // from 1, hence the + 1.
  auto put = [&](const char* name, const Value& v) {
    int f = t.fieldIndex(name);
    if (f >= 0) w.fieldPut(area, f + 1, v);
  };
  // Odd and even pages can have different margins, so the wider pair counts: odd 5 + 3, even 2 + 4
  // and a text width of 80 give 88.
  int width = std::max(o.leftOdd() + o.rightOdd(), o.leftEven() + o.rightEven()) + o.width();
  auto write = [&](bool fresh) {
    put("APPL_CODE", rt.getVarOr("Z_APPLCODE").isString() ? rt.getVar("Z_APPLCODE") : str(""));
    put("LISTCODE", str(o.name()));
    put("LISTNAME", str(o.title()));
    put("LDATE", o.at(PO_DATE).isDate() ? o.at(PO_DATE) : Value::date(0));
    put("LTIME", str(o.str(PO_TIME)));
    put("PG_WIDTH", num(width));
    put("PG_LEN", num(o.pageLength()));
    put("PG_NB", num(o.page()));
    put("LPRT", str(o.printerCode()));
    put("LPAP", str(o.paperCode()));
    // The length of the printer's opening sequence. listPrint later uses it to tell where that
    // sequence ends and the text begins in the stored file.
    put("LSEQ", num(double(priniSeq(o).size())));
    // A list's row never reaches 999: it goes back to 0 from 998.
    const int next = fresh ? 0 : frame::nextNbUpd(fieldNum(t, "NB_UPD"));
    put("NB_UPD", num(next >= 999 ? 0 : next));
    t.commit();
  };
  // The lock and unlock calls below name no table, so lst has to be the selected area.
  w.selectArea(area);
  if (vfLst3(rt, o.name())) {
    // An existing row needs just its own lock; if that is refused, the row keeps its old data.
    if (frame::recLock(rt, Value())) {
      write(false);
      frame::unlock(rt);
    }
    return;
  }
  // Under the table lock nobody registers the same code between the look and the append.
  if (!frame::filLock(rt, Value())) return;
  // The second look is needed because another station may have added the code after the first one.
  // Only when it is still absent is a row appended, and its update counter then starts at 0.
  if (vfLst3(rt, o.name())) {
    write(false);
  } else if (t.appendBlank()) {
    write(true);
  }
  frame::unlock(rt);
}

// Sends pages first to last of the current list to the printer; a last of 0 or less means up to
// the end. Pages are counted by the form feeds in the file. False means that nothing was printed:
// no row, no readable file, or begPrint refused. A print stopped with Esc still answers true.
bool listPrint(Runtime& rt, int first, int last) {
  ListRow row = currentRow(rt);
  if (!row.ok) return false;
  std::string path = listPath(rt, row.code);
  std::string data;
  if (!exists(path) || !xb::readWholeFile(path, data)) {
    errorMessage(rt, "Fisierul " + path + " nu exista");
    return false;
  }
  NewPrintArgs args;
  args.dest = str("P");
  args.name = str(row.code);
  args.title = str(row.name);
  args.pageLen = num(row.length);
  args.leftOdd = num(0);
  args.leftEven = num(0);
  Value ov = newPrint(rt, args);
  PrintObject o(ov);
  // The first LSEQ bytes are the opening sequence and go to PO_INIT, not to the page. With LSEQ
  // 12, bytes 0 to 11 are the sequence and the text starts at byte 12. The clamps keep a negative
  // value, or one past the end of a shortened file, inside the data.
  size_t seq = std::min(data.size(), size_t(std::max(0, row.seq)));
  o.set(PO_INIT, str(data.substr(0, seq)));
  o.set(PO_PRINTER, str(row.printer));
  o.set(PO_PAPER, str(row.paper));
  first = std::max(1, first);
  size_t p = seq;
  // Each form feed passed skips one page: for first = 3 two are passed and p stands just after the
  // second. With fewer pages in the file p reaches its end and no text is sent.
  for (int page = 1; page < first && p < data.size(); ++page) {
    size_t ff = data.find('\f', p);
    p = ff == std::string::npos ? data.size() : ff + 1;
  }
  if (!begPrint(rt, ov)) return false;
  PrintChannel& ch = channel(rt);
  // A row with an application code has its line and page ends turned into channel moves and eject
  // calls, so the channel's row and column stay right. Without a code, the same bytes are sent on
  // unchanged.
  bool own = !row.appl.empty();
  int page = first;
  bool done = false;
  try {
    while (p < data.size() && !done) {
      // One line: text up to its ending or a form feed.
      size_t e = data.find_first_of("\r\n\f", p);
      if (e == std::string::npos) e = data.size();
      std::string_view text = std::string_view(data).substr(p, e - p);
      if (!text.empty()) pDevOut(rt, str(std::string(text)), "", true);
      p = e;
      // The last line may have no ending; its text has been sent, so there is nothing left to
      // interpret.
      if (p >= data.size()) break;
      char c = data[p];
      if (c == '\f') {
        ++p;
        ++page;
        if (own) {
          // page already counts the page about to start, so the object is given the one being
          // closed: at the first form feed of a print from page 1, page is 2 and the object gets
          // 1.
          o.setPage(page - 1);
          eject(rt, ov);
        } else {
          pDevOut(rt, str("\f"), "", true);
        }
        // The form feed closing the last page wanted has just gone out, so the status is set to
        // keep the end of the print from ejecting again.
        if (last > 0 && page > last) {
          prnStatus(rt, kStatusNoEject);
          done = true;
        }
        continue;
      }
      // CR LF and LF CR are one ending of two bytes, while LF LF is two endings, so blank lines
      // survive.
      std::string ending(1, c);
      if (p + 1 < data.size() && ((c == '\r' && data[p + 1] == '\n') || (c == '\n' && data[p + 1] == '\r')))
        ending += data[p + 1];
      p += ending.size();
      if (!own) {
        pDevOut(rt, str(ending), "", true);
      } else if (ending.size() == 2) {
        // A pair goes to the start of the next row, a lone CR back to the start of the same row
        // (overprinting), and a lone LF one row down in the same column.
        ch.devPos(ch.row() + 1, 0);
      } else if (c == '\r') {
        ch.devPos(ch.row(), 0);
      } else {
        ch.devPos(ch.row() + 1, ch.col());
      }
      // Esc between lines stops the print.
      if (takeEsc(rt)) {
        ch.devPos(ch.row() + 2, 0);
        pDevOut(rt, str("Listare intrerupta !"));
        frame::showWarning(rt, "Listare intrerupta !", 1);
        break;
      }
    }
  } catch (xb::BreakException& b) {
    // An abort of the print is absorbed here and falls through to the normal closing below. Any
    // other break must pass on to the caller, but only after endPrint has closed the print begun
    // above.
    if (!isAbort(b.value)) {
      endPrint(rt, ov);
      throw;
    }
  }
  if (!own) prnStatus(rt, kStatusNoEject);
  o.setPage(page - 1);
  endPrint(rt, ov);
  return true;
}

// Builds the script text of the built-in PRINT1 command: it prints the list file raw with lp,
// sends lp's output to a temporary file and erases that file. The path is taken from
// Z_GCMDPARAM[4], so execPPrint must have declared that array before the script runs. The
// station's id in the temporary name keeps stations apart, and the CHR(34) quotes hold a path with
// blanks together as one argument.
std::string listImpl(Runtime& rt) {
  std::string tmp = services::tempDir(rt) + "PRINT" + services::stationId(rt) + ".LST ";
  std::string q = "CHR(34)";
  return "X_3 := \"" + tmp + "\"\r\n" + "Z_DOS(\"lp -o raw \" + " + q + " + Z_GCMDPARAM[4] + " + q + " + \" > \" + " +
         q + " + ALLTRIM(X_3) + " + q + ")\r\n" + "FERASE(ALLTRIM(X_3))\r\n";
}

// Runs a general command on the current list. The command sees the list through the private array
// Z_GCMDPARAM and answers through its second element; both privates belong to this call's frame.
bool execPPrint(Runtime& rt, const std::string& codeIn) {
  ListRow row = currentRow(rt);
  if (!row.ok) return false;
  std::string code = xb::upper(xb::trimmed(codeIn));
  Runtime::PrivateFrame privates(rt);
  // Scripts count elements from 1: it[3], the file path, is their Z_GCMDPARAM[4], and it[1],
  // preset to true, is the element they clear to report failure.
  Value param = Value::newArray(9);
  auto& it = param.arrayPtr()->items;
  it[0] = str(code);
  it[1] = Value::logical(true);
  it[2] = str(row.code);
  it[3] = str(listPath(rt, row.code));
  it[4] = str(row.name);
  it[5] = str(row.printer);
  it[6] = str(row.paper);
  it[7] = Value::date(row.date);
  it[8] = str(row.time);
  rt.declarePrivate("Z_GCMDPARAM", param);
  rt.declarePrivate("X_3", str(""));
  bool ok = false;
  bool table = frame::slotOf(rt, "gcmd") > 0;
  bool isDefault = code == "PRINT1";
  Value name = isDefault ? str("Lansare imprimare") : Value();
  Value script = isDefault ? str(listImpl(rt)) : Value();
  // The command is first sought among the stored ones, PRINT1 also supplying a default name and
  // script. If that fails, PRINT1 alone can still run its built-in text directly, provided gcmd
  // has a slot; any other code ends in the error message.
  if (scripts::gcmdBegin(rt, code, name, Value(), script, Value::logical(false), Value::logical(false))) {
    scripts::GcmdScope open(rt);
    ok = scripts::gcmdRun(rt, "");
  } else if (table && isDefault) {
    ok = scripts::prgExec(rt, listImpl(rt), {"PRINT1", "", 0}).ok;
  } else {
    errorMessage(rt, code + " - comanda generala inexistenta sau inchisa !");
    return false;
  }
  // The script had the array in its hands and may have shortened it or changed the type, so the
  // element is checked again; anything but a logical true counts as failure.
  Value flag = param.arrayPtr()->items.size() > 1 ? param.arrayPtr()->items[1] : Value();
  return ok && flag.isLogical() && flag.asBool();
}

bool viewList(Runtime& rt) {
  ListRow row = currentRow(rt);
  if (!row.ok) return false;
  std::string path = listPath(rt, row.code);
  if (!exists(path)) {
    errorMessage(rt, "Lista nu mai EXISTA pe disc !");
    return false;
  }
  // The list file itself: a reprint while it is shown is noticed by the viewer.
  viewFile(rt, path, str(row.name), row.width + 2, row.length, row.seq == 0 ? "P" : "");
  return true;
}

bool listDelete(Runtime& rt) {
  xdb::Area* a = lstArea(rt, false);
  if (!a || a->table->eof()) return false;
  // Copied before the deletion, since the file's path is still needed after it.
  ListRow row = currentRow(rt);
  rt.setVar("X_OPER", str("D"));
  bool yes = false;
  const std::string question = "Stergeti ? [D/N] : ";
  std::string answer = "D";
  yes = frame::askQuestion(rt, question, "DN", answer) && xb::upper(answer) == "D";
  if (!yes) return false;
  auto& w = xdb::workAreas(rt);
  int keep = w.currentArea();
  w.selectArea(a->number);
  dbf::Table& t = *a->table;
  bool locked = frame::recLock(rt, Value());
  if (locked) {
    // The log is written on both sides of the deletion: if the first entry fails, the row is not
    // marked deleted.
    if (!t.deleted() && frame::logLock(rt)) {
      if (frame::zLog(rt, "<")) {
        t.deleteRecord();
        frame::zLog(rt, ">");
        t.commit();
      }
      frame::logUnlock(rt);
    }
    frame::unlock(rt);
    // The file goes only with its row: an abandoned lock keeps both.
    ::unlink(listPath(rt, row.code).c_str());
  }
  w.selectArea(keep);
  frame::ui(rt).restoreBottom();
  services::putKeys(rt, num(con::key::CtrlL));
  return locked;
}

namespace {

// The page fields of the direct-print dialog, for the check of the other one.
struct DPrintState {
  con::GetPtr first, last;
  int pages = 0;
};

// An absent field or a value that is not a number gives 0, which the range checks refuse as below
// 1.
int pageOf(const con::GetPtr& g) {
  Value v = g ? g->varGet() : Value();
  return v.isNumber() ? int(v.asInt()) : 0;
}

// Pages asked of a stored list: 1..999, first <= last <= pages. The first
// page alone is checked for its bounds; a last page it passes is marked
// wrong until mended, so the save key cannot take the range.
bool dPrintValid(Runtime& rt, int field, const con::GetPtr& g) {
  DPrintState& d = rt.state<DPrintState>();
  const int first = pageOf(d.first), last = pageOf(d.last);
  // Leaves the reason on the field and answers false, so that a refusal is a single return.
  auto refuse = [&](const con::GetPtr& f, const std::string& text) {
    f->setErrorText(text);
    return false;
  };
  if (field == 1) {
    if (first < 1 || first > 999) return refuse(g, "Nr.pagina: 1 .. 999 !");
    if (d.last && d.last->status() != con::kGetSkipped) {
      // With 12 pages, a first page of 8 is accepted while the last page still says 5; the last
      // page is then marked invalid. Typing 3 as the first page makes 5 valid again and clears its
      // text. A last page whose status is skipped is left alone.
      const bool lastOk = last >= first && last <= 999 && last <= d.pages;
      d.last->setErrorText(lastOk ? "" : "Nr.pagina: 1 .. 999, prima <= ultima !");
      frame::setGetStatus(rt, d.last, lastOk ? con::kGetValid : con::kGetInvalid, false, true);
    }
    return true;
  }
  if (last < 1 || last > 999 || last < first) return refuse(g, "Nr.pagina: 1 .. 999, prima <= ultima !");
  if (last > d.pages) return refuse(g, "Ultima pagina > nr.pagini din lista");
  return true;
}

// Asks for a page range of the current list and prints it. A list with no pages recorded opens no
// dialog and gives false, as does leaving the dialog without OK.
bool listDPrint(Runtime& rt) {
  ListRow row = currentRow(rt);
  if (!row.ok || row.pages <= 0) return false;
  Runtime::PrivateFrame privates(rt);
  // The two fields edit these privates, preset to the whole list, so they must live until the
  // range has been read at the end.
  rt.declarePrivate("ZL_FIRST", num(1));
  rt.declarePrivate("ZL_LAST", num(row.pages));
  DPrintState& d = rt.state<DPrintState>();
  // The checking routine finds the fields through this shared state. A dialog opened over another
  // one overwrites it, so the outer values are put back on every way out, exceptions included.
  const DPrintState outer = d;
  struct Back {
    Runtime& rt;
    DPrintState outer;
    ~Back() { rt.state<DPrintState>() = outer; }
  } back{rt, outer};
  d.pages = row.pages;
  auto say = [](int r, int c, const std::string& text) { return frame::arrayOf({num(r), num(c), str(text), Value()}); };
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  it.push_back(say(0, 1, "Cod lista:      " + row.code));
  it.push_back(say(1, 1, "Tip imprimanta: " + row.printer));
  it.push_back(say(2, 1, "Tip hartie:     " + row.paper));
  it.push_back(say(3, 1, "Format pag:     " + xb::trimmed(xb::formatNumber(row.length, 4, 0)) + " x " +
                             xb::trimmed(xb::formatNumber(row.width, 4, 0))));
  it.push_back(say(4, 1, "Nr.pagina:"));
  it.push_back(say(4, 22, "-"));
  it.push_back(say(5, 1, "Destinatia:     IMPRIMANTA"));
  // The field's block reads the variable when called with NIL and assigns it otherwise. The check
  // is script text calling ZL_DPVALID with the field's number, 1 for the first page and 2 for the
  // last.
  auto field = [&](int n, int col, const std::string& var) {
    con::GetPtr g = con::GetField::make(
        rt, 4, col, frame::block(rt, "{|x| IIF(x == NIL, " + var + ", " + var + " := x)}"), var, "@Z 9999");
    g->cargo = con::newGetCargo();
    // Valid from the start, so the preset range can be accepted without visiting the fields.
    g->setStatus(con::kGetValid);
    g->setCargoAt(con::cargoItem::Info, rt.getVarOr("Z_MESESC", str("")));
    g->postBlock = frame::block(rt, "{|v, c, g| ZL_DPVALID(" + std::to_string(n) + ", g)}");
    it.push_back(g->self());
    return g;
  };
  d.first = field(1, 17, "ZL_FIRST");
  d.last = field(2, 24, "ZL_LAST");
  con::Console& c = frame::console(rt);
  // Centres a box of 10 rows by 36 columns. On a screen of 25 by 80, top is (25 - 10) / 2 = 7 and
  // left is (80 - 36) / 2 = 22, so the box ends at row 16 and column 57. On a smaller screen it
  // starts at 0.
  const int top = std::max(0, (c.maxrow() + 1 - 10) / 2), left = std::max(0, (c.maxcol() + 1 - 36) / 2);
  frame::Window w = frame::newGetWindow(rt, str("OK"), num(top), num(left), num(top + 9), num(left + 35),
                                        str("Listare " + firstLower(row.name)), str("*"), items, Value::newArray());
  Value r = frame::popupWindow(rt, w);
  if (!r.isLogical() || !r.asBool()) return false;
  return listPrint(rt, pageOf(d.first), pageOf(d.last));
}

// The print utility: the lists catalogue in a table window under a menu bar.
bool zPrint(Runtime& rt) {
  // Answers true on every path, also when it is already open or cannot start.
  ListsState& ls = rt.state<ListsState>();
  if (ls.inUtility) return true;
  std::string missing;
  // These routines are looked up by name first, so a missing one gives a message before any table
  // is opened.
  if (!allRegistered(rt,
                     {"Z_NEWMENUBAR", "Z_NEWBCMD", "Z_NEWPCMD", "Z_NEWFILEWINDOW", "Z_NEWFCOLUMN", "Z_FILEMENU",
                      "Z_SETEXITKEY", "Z_NEWKEY"},
                     &missing)) {
    errorMessage(rt, "Utilitarul de imprimare indisponibil (" + missing + ")");
    return true;
  }
  ls.inUtility = true;
  auto& w = xdb::workAreas(rt);
  // Clears the flag however the function is left; otherwise one exception would keep the utility
  // shut for the rest of the session.
  struct Leave {
    Runtime& rt;
    ~Leave() { rt.state<ListsState>().inUtility = false; }
  } leave{rt};
  frame::OpenTables tables(rt);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", str("uimprim"));
  if (!tables.use("apl", "RS") || !tables.use("lst", "SW")) return true;
  xdb::Area* a = frame::areaOf(rt, "lst");
  if (!a) return true;
  // Order 2 is the one tied to the date and time column below.
  if (a->table->indexCount() >= 2) a->table->setOrder(2);
  std::string app(xb::alltrim(rt.getVarOr("Z_APPLCODE").isString() ? rt.getVar("Z_APPLCODE").asString() : ""));
  // Outside application "u" only the rows of the current application are shown. The filter is
  // passed both as a compiled block and as its source text.
  if (app != "u") {
    std::string f = "APPL_CODE == \"" + app + "\"";
    w.setFilter(*a, xb::compileBlock(rt, "{|| " + f + "}"), f);
  }
  w.prepare(*a);
  // Moved only after the filter is set, so that the first row is one the user may see.
  a->table->goTop();
  w.selectArea(a->number);
  auto block = [&](const std::string& body) { return xb::compileBlock(rt, "{|| " + body + "}"); };
  // With no list selected the commands say so instead of doing nothing.
  const std::string none = "(Z_MESWAR('Nu exista liste de imprimat !', 3), .T.)";
  auto bcmd = [&](const std::string& text, const Value& action) {
    return frame::newBarCommand(str(text), action, Value(), Value());
  };
  // Each list command yields .T. whatever its routine answers, so a failed print or a refused
  // deletion does not look like the .F. with which the Esc item leaves.
  Value cmds = Value::newArray();
  auto& c = cmds.arrayPtr()->items;
  c.push_back(bcmd("Imprimare directa ", block("IIF(EOF(), " + none + ", (LIST_DPRINT(), .T.))")));
  Value tools = Value::newArray();
  // One pull-down entry for each general command of the PRINT group. The code is pasted into the
  // block's text as a string literal, and EXEC_PPRINT receives it when the entry is chosen.
  for (auto& e : scripts::gcmdList(rt, "PRINT", "PRINT1", "Lansare imprimare")) {
    std::string code(xb::alltrim(e.code));
    tools.arrayPtr()->items.push_back(frame::newPullCommand(
        str(std::string(xb::rtrim(e.name))), block("IIF(EOF(), " + none + ", (EXEC_PPRINT(\"" + code + "\"), .T.))"),
        Value(), Value()));
  }
  // With no such command the menu is left out, so it never opens empty.
  if (!tools.arrayPtr()->items.empty()) c.push_back(bcmd("Utilitare ", tools));
  c.push_back(bcmd("Vizualizare ", block("IIF(EOF(), " + none + ", (X_VIEWLIST(), .T.))")));
  c.push_back(bcmd("Stergere ", block("IIF(EOF(), " + none + ", (LIST_DELETE(), .T.))")));
  c.push_back(bcmd("Esc-revenire ", block(".F.")));
  frame::Window bar = frame::newMenuBar(rt, str("-"), num(1), Value(), Value(), str("Utilitar de imprimare"),
                                        str("MENU"), cmds, asArray({num(1), num(1)}));
  frame::setKey(bar.exitKeys(), frame::newKey(con::key::Esc, "Esc        - Revenire", block(".F.")));
  Value cols = Value::newArray();
  // Typed filters: from the start of the value unless said otherwise.
  const std::string begins = "{|v, f| LEFT(UPPER(v), LEN(f)) == f}";
  // An empty match gives a column without a typed filter, and order 0 one without an index. The
  // begins filter puts only the value in upper case: a typed "AB" finds "abc1", because
  // LEFT("ABC1", 2) is "AB".
  auto col = [&](const std::string& heading, const std::string& expr, const std::string& picture, int order,
                 const std::string& match, const Value& f1 = Value()) {
    cols.arrayPtr()->items.push_back(frame::newFColumn(rt, str(heading), block(expr), str(picture), Value(),
                                                       match.empty() ? Value() : xb::compileBlock(rt, match), Value(),
                                                       order ? num(order) : Value(), f1, Value()));
  };
  // The application's own lists only, but in the application "u", which sees every list.
  if (app == "u")
    col("Ap", "APPL_CODE", "", 0, begins, xb::compileBlock(rt, "{|| HLP_PRAPL(6, NIL, NIL, .T.)}"));
  else
    col("Ap", "APPL_CODE", "", 0, "");
  col("Id.lista", "LISTCODE", "", 3, begins);
  // Here the typed text may stand anywhere in the name, not just at its start.
  col("       Nume lista        ", "LISTNAME", "", 0, "{|v, f| f $ UPPER(v)}");
  // DTOS gives YYYYMMDD, so the pieces at 3, 5 and 7 make YY.MM.DD. With the year first, a typed
  // beginning narrows the rows by year, then month, then day.
  col("  Data - Ora  ",
      "SUBSTR(DTOS(LDATE), 3, 2) + '.' + SUBSTR(DTOS(LDATE), 5, 2) + '.' + SUBSTR(DTOS(LDATE), 7, 2) + ' ' + LTIME", "",
      2, begins);
  col("Imprimanta", "LPRT", "", 0, "");
  col("Tip hartie", "LPAP", "", 0, "");
  col("Npg", "PG_NB", "999", 0, "{|v, f| Z_FNUM(v, f)}");
  // The last screen row stays free: with maxrow() at 24, the table takes rows 6 to 23.
  int bottom = frame::console(rt).maxrow() - 1, right = frame::console(rt).maxcol();
  frame::Window table = frame::newFileWindow(rt, str(""), num(6), num(0), num(bottom), num(right), str(""), str("FILE"),
                                             cols, asArray({num(a->number), num(4)}));
  frame::fileMenu(rt, table, bar);
  return true;
}

}  // namespace

// Makes the routines callable from scripts. The names matter inside this code too: the menu blocks
// and the page check above are script text that calls them by name.
void registerLists(Runtime& rt) {
  rt.registerFunction("Z_PRINT", [](Runtime& rt, Args&) { return Value::logical(zPrint(rt)); });
  rt.registerFunction("INLIST", [](Runtime& rt, Args& a) {
    inList(rt, a[0]);
    return Value();
  });
  rt.registerFunction("LIST_DPRINT", [](Runtime& rt, Args&) { return Value::logical(listDPrint(rt)); });
  rt.registerFunction("ZL_DPVALID", [](Runtime& rt, Args& a) {
    return Value::logical(dPrintValid(rt, int(a.integer(0, 1)), con::getOf(a[1])));
  });
  // Without arguments the whole list is printed: first defaults to 1 and last to 0, which means no
  // upper limit.
  rt.registerFunction("LIST_PRINT", [](Runtime& rt, Args& a) {
    return Value::logical(listPrint(rt, int(a.integer(0, 1)), int(a.integer(1, 0))));
  });
  // Returns a block that runs the command later, on the row that is current then. The code is
  // pasted between double quotes, so a quote inside it becomes an underscore; left in, it would
  // end the literal early.
  rt.registerFunction("LIST_PPRINT", [](Runtime& rt, Args& a) {
    std::string code = xb::upper(xb::trimmed(a.str(0)));
    for (char& ch : code)
      if (ch == '"') ch = '_';
    return xb::compileBlock(rt, "{|| EXEC_PPRINT(\"" + code + "\")}");
  });
  rt.registerFunction("EXEC_PPRINT", [](Runtime& rt, Args& a) { return Value::logical(execPPrint(rt, a.str(0))); });
  rt.registerFunction("LIST_IMPL", [](Runtime& rt, Args&) { return str(listImpl(rt)); });
  rt.registerFunction("X_VIEWLIST", [](Runtime& rt, Args&) { return Value::logical(viewList(rt)); });
  rt.registerFunction("LIST_DELETE", [](Runtime& rt, Args&) { return Value::logical(listDelete(rt)); });
  // Arguments 2 and 3 are written back on failure too, as an empty code and 0, so the script never
  // keeps values from an earlier call.
  rt.registerFunction("VF_LST3", [](Runtime& rt, Args& a) {
    std::string code;
    int nb = 0;
    bool ok = vfLst3(rt, a.str(0), &code, &nb);
    a.set(1, str(code));
    a.set(2, num(nb));
    return Value::logical(ok);
  });
  // Sets one LST_ variable per field to the blank of its type, without touching the row. LST_READ
  // fills the same variables from the current row and LST_WRITE stores them back.
  rt.registerFunction("LST_INIT", [](Runtime& rt, Args&) {
    xdb::Area* a = lstArea(rt);
    if (!a) return Value::logical(false);
    for (size_t i = 0; i < a->table->fieldCount(); ++i)
      rt.setVar("LST_" + a->table->field(i).name, emptyOf(a->table->field(i)));
    return Value::logical(true);
  });
  rt.registerFunction("LST_READ", [](Runtime& rt, Args&) {
    xdb::Area* a = lstArea(rt);
    if (!a) return Value::logical(false);
    for (size_t i = 0; i < a->table->fieldCount(); ++i)
      rt.setVar("LST_" + a->table->field(i).name, xdb::fieldValue(*a->table, i));
    return Value::logical(true);
  });
  rt.registerFunction("LST_WRITE", [](Runtime& rt, Args&) {
    xdb::Area* a = lstArea(rt);
    if (!a || a->table->eof()) return Value::logical(false);
    auto& w = xdb::workAreas(rt);
    for (size_t i = 0; i < a->table->fieldCount(); ++i) {
      std::string var = "LST_" + a->table->field(i).name;
      // Fields without a variable keep their stored value, so a script may set just the ones it
      // wants changed. No lock is taken and nothing is committed here.
      if (rt.isVariable(var)) w.fieldPut(a->number, int(i) + 1, rt.getVar(var));
    }
    return Value::logical(true);
  });
  // The print utility's F1 of the application code: the frame's applications list.
  rt.registerFunction("HLP_PRAPL", [](Runtime& rt, Args& a) {
    // The enter option needs both the script's request and the confirm setting.
    bool enter = a.logical(3, false) && rt.settings.confirm;
    // The bottom row defaults to 12 below the top: the call in the print utility gives top 6, left
    // 2 and bottom 18.
    int top = int(a.integer(0, 2));
    return Value::logical(
        frame::pickApplication(rt, num(top), num(a.integer(1, 2)), num(a.integer(2, top + 12)), enter, false));
  });
  registerPickLists(rt);
}

}  // namespace output
