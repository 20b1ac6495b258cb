/*
 * Decides what a run-time error becomes: a quiet value handed back to the code that raised it, a
 * C++ exception for a caller that asked for one, or a log entry and the end of the program. The
 * block set by installErrorHandler calls Z_ERROR, which registerErrorHandler ties to zError;
 * table-layer errors enter through raiseTableError. The refusal guards and zError meet in one
 * ErrorState kept by the Runtime, where the guards only raise and lower counters. The paths that
 * log write the report first, since zEnd is not expected to come back.
 */
#include "frame/errorsys.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "frame/file_errors.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/screen_glue.h"
#include "frame/upcalls.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/fsutil.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// Retries the error block grants before an error is reported instead.
constexpr int kMaxRetries = 10;

// Kept per Runtime, not per error, so nested calls of the handler see each other's counters.
struct ErrorState {
  ErrorLogSettings log;
  // Calls of Z_PRINTERERROR now running; above 1 means that a printer error arose while another
  // was being handled.
  int printerNesting = 0;
  // Counts of living guards. Counters and not flags, so that guards can nest: with two alive, the
  // end of the inner one leaves 1 and the refusal stays in force.
  int refuseTooWide = 0;
  int refuseFullDisk = 0;
  bool fullDiskRollback = false;  // the rollback of a full disk's end is running
};

ErrorState& estate(Runtime& rt) { return rt.state<ErrorState>(); }

bool isOpenOrCreate(const xb::ErrorObject& e) { return e.genCode == xb::EG_OPEN || e.genCode == xb::EG_CREATE; }

// The odd character goes to the right: the 19 characters of " Video Screen Dump " in a width of 80
// leave 61, so 30 pads stand before and 31 after. Text as wide as the width or wider comes back
// uncut.
std::string center(const std::string& text, size_t width, char pad) {
  if (text.size() >= width) return text;
  size_t left = (width - text.size()) / 2;
  return std::string(left, pad) + text + std::string(width - text.size() - left, pad);
}

// Dots fill the name to 19 characters so that the values line up: "Exact" gets 14 dots, then the
// colon and blank.
std::string label(const std::string& l) {
  std::string s = l;
  if (s.size() < 19) s.append(19 - s.size(), '.');
  return s + ": ";
}

std::string onOff(bool b) { return b ? "ON" : "OFF"; }

// Only numbers are trimmed; text keeps its blanks, which may matter to whoever reads the log.
std::string valueText(Runtime& rt, const Value& v) {
  if (v.isNumber()) return xb::trimmed(xb::displayText(v, rt.settings));
  return xb::displayText(v, rt.settings);
}

// The position text cut at blanks into lines of at most width, each padded.
std::vector<std::string> wrapAtBlanks(const std::string& text, size_t width) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  std::string word;
  // Reading by words folds runs of blanks and line breaks into one blank; an empty text gives no
  // lines at all.
  while (in >> word) {
    // A word wider than a line is cut hard, after the line begun before it is put out to keep the
    // order. At width 73 a word of 100 characters gives one full line, and its last 27 begin the
    // next.
    while (word.size() > width) {
      if (!line.empty()) {
        out.push_back(line);
        line.clear();
      }
      out.push_back(word.substr(0, width));
      word = word.substr(width);
    }
    if (line.empty())
      line = word;
    else if (line.size() + 1 + word.size() <= width)
      line += " " + word;
    else {
      out.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) out.push_back(line);
  for (auto& l : out) l.resize(width, ' ');
  return out;
}

int maxRow(Runtime& rt) { return console(rt).maxrow(); }

// Tells a missing file from a missing directory. A name without a slash, or with its only slash in
// front, counts as having its directory, as there is none to look at.
bool directoryOfExists(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return true;
  struct stat st {};
  return ::stat(file.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string screenDump(Runtime& rt) {
  con::Console& c = console(rt);
  int rows = c.maxrow() + 1;
  int cols = c.maxcol() + 1;
  std::string buf = c.savescreen(0, 0, rows - 1, cols - 1);
  // A short buffer means that the screen could not be saved whole; the empty result makes logError
  // write that no dump is available.
  if (buf.size() < size_t(rows * cols * 2)) return "";
  std::string out = center(" Video Screen Dump ", size_t(cols), '#') + "\n\n";
  out += "+" + std::string(size_t(cols), '-') + "+\n";
  for (int r = 0; r < rows; ++r) {
    std::string line;
    // Each cell takes two bytes, the character first, and only that is copied. On 80 columns, row
    // 1, column 2 is byte (80 + 2) * 2 = 164.
    for (int c = 0; c < cols; ++c) line += buf[size_t((r * cols + c) * 2)];
    out += "|" + line + "|\n";
  }
  out += "+" + std::string(size_t(cols), '-') + "+\n";
  return out;
}

}  // namespace

ErrorLogSettings& errorLogSettings(Runtime& rt) { return estate(rt).log; }

// Empty parts drop out together with their separators. The sub code shows only beside a subsystem,
// the DOS code only for opens and creates.
std::string errorText(const xb::ErrorObject& e) {
  std::string t;
  if (!e.subSystem.empty()) t += " " + e.subSystem + "/" + std::to_string(e.subCode);
  if (!e.description.empty()) t += "  " + e.description;
  if (!e.operation.empty()) t += ": " + e.operation;
  if (!e.filename.empty()) t += ": " + e.filename;
  if (isOpenOrCreate(e)) t += "  (Eroare DOS " + std::to_string(e.osCode) + ")";
  return t;
}

void reportDamagedFile(Runtime& rt, const xb::ErrorObject& e) {
  Value all = Value::newArray();
  for (auto& l : damagedFileLines(e)) all.arrayPtr()->items.push_back(Value::string(l));
  logError(rt, &e, all);
  zEnd(rt, 1, "Fisierul " + e.filename + " este deteriorat", all);
}

// A write refused for want of room: the open transaction goes back while the records it
// changed are still those its journal holds, then the program ends saying which file.
void endOnFullDisk(Runtime& rt, const std::string& text, const xb::ErrorObject* e) {
  ErrorState& st = estate(rt);
  // Comes before the rollback and the log: under a guard the caller refuses its own work, so the
  // transaction and the log must stay untouched here.
  if (st.refuseFullDisk > 0) throw FullDisk{text};
  // A rollback that itself finds no room leaves the journal for the next start.
  if (inTransaction(rt) && !st.fullDiskRollback) {
    // While this is set, a nested call of this function skips the rollback and goes straight to
    // the log and the end, which stops it from rolling back without limit.
    st.fullDiskRollback = true;
    try {
      rollbackTransaction(rt, currentTransaction(rt));
    } catch (xb::ProgramExit&) {
      // A program exit must pass through, or the catch-all below would swallow it. The flag is
      // cleared on each way out.
      st.fullDiskRollback = false;
      throw;
    } catch (...) {
      // The journal stays; the next start offers the rollback.
    }
    st.fullDiskRollback = false;
  }
  logError(rt, e, Value::string(text));
  zEnd(rt, 1, text);
}

Value raiseTableError(Runtime& rt, const dbf::Error& e, const std::string& operation) {
  return zError(rt, xdb::tableError(e, operation));
}

// The error carries the field's name as its operation and the refused value as its first argument;
// without arguments the value is left blank.
TooWide tooWide(Runtime& rt, const xb::ErrorObject& e) {
  return {e.operation, e.args.empty() ? std::string() : xb::trimmed(xb::displayText(e.args[0], rt.settings))};
}

RefuseFullDisk::RefuseFullDisk(Runtime& rt) : rt_(rt) { ++estate(rt).refuseFullDisk; }
RefuseFullDisk::~RefuseFullDisk() { --estate(rt_).refuseFullDisk; }

RefuseTooWide::RefuseTooWide(Runtime& rt) : rt_(rt) { ++estate(rt).refuseTooWide; }
RefuseTooWide::~RefuseTooWide() { --estate(rt_).refuseTooWide; }

// The first test that matches decides, so their order matters: the quiet answers for shared use
// stand before the messages that end the program, and logging comes last. False tells the caller
// that the operation failed, true asks for it again.
Value zError(Runtime& rt, const xb::ErrorPtr& ep) {
  xb::ErrorObject& e = *ep;
  if (e.genCode == xb::EG_DATAWIDTH && estate(rt).refuseTooWide > 0) throw tooWide(rt, e);
  auto& w = xdb::workAreas(rt);
  bool open = e.genCode == xb::EG_OPEN;
  if (e.genCode == xb::EG_ZERODIV) return Value::integer(0);
  // With netErr already set, the failed open has been noted, so false is enough; the test below
  // sets netErr itself for the three system codes. Both need canDefault, without which the error
  // goes on to the ending messages.
  if (open && w.netErr && e.canDefault) return Value::logical(false);
  if (open && (e.osCode == 5 || e.osCode == 32 || e.osCode == 65) && e.canDefault) {
    w.netErr = true;
    return Value::logical(false);
  }
  if (e.genCode == xb::EG_APPENDLOCK && e.canDefault) {
    w.netErr = true;
    return Value::logical(false);
  }
  // A lock the runtime needs is asked again, a bounded number of times.
  if (e.genCode == xb::EG_LOCK && e.canRetry && e.tries <= kMaxRetries) {
    // Half a second between tries leaves another station time to release the lock. Tries up to 10
    // are granted; at 11 the error falls through to the tests below.
    rt.clock().sleep(0.5);
    return Value::logical(true);
  }
  // As it is: upper-cased it would name another file, or none, on this system.
  const std::string& file = e.filename;
  // Code 3 is always told as a missing directory. Code 2 is told so only if the directory part of
  // the name is not there, otherwise the file is named.
  if (isOpenOrCreate(e) && (e.osCode == 2 || e.osCode == 3)) {
    // The system says "not found" for a missing directory too: the directory is looked at.
    const bool noDir = e.osCode == 3 || !directoryOfExists(e.filename);
    zEnd(rt, 1, (noDir ? "Subdirectorul " : "Fisierul ") + file + " NU exista !");
  }
  if (open && e.osCode == 4)
    zEnd(rt, 1, "Prea multe fisiere deschise: marime insuficienta a numarului de fisiere permise de sistem");
  // An open with code 5 gets here only when canDefault is false, as the quiet answer above takes
  // the others; a create with code 5 always does.
  if (isOpenOrCreate(e) && e.osCode == 5) zEnd(rt, 1, "Acces nepermis in retea. (" + e.filename + ")");
  if (e.genCode == xb::EG_PRINT && e.canRetry && e.tries <= kMaxRetries) {
    // The listing engine decides through its printer test when it is present.
    if (rt.hasFunction(up::Z_PRINTERERROR)) {
      ErrorState& st = estate(rt);
      ++st.printerNesting;
      Value r;
      try {
        // The second argument is false for the first printer error and true for one raised inside
        // its handling. The result goes back unchanged as the error block's answer.
        r = rt.callUpward(up::Z_PRINTERERROR, {Value::object(ep), Value::logical(st.printerNesting > 1)});
      } catch (...) {
        // The count must also fall when the call throws, or every later printer error would look
        // nested.
        --st.printerNesting;
        throw;
      }
      --st.printerNesting;
      return r;
    }
  }
  if (diskFull(e)) endOnFullDisk(rt, fileErrorText(e), &e);
  std::string text = errorText(e);
  if (isDamagedFile(e)) reportDamagedFile(rt, e);
  // An array here means that a general command is being run, so its position is added to the
  // report. Otherwise the plain text at the end of the function is used.
  Value prg = rt.getVarOr("PRG_EXEC_POBJ");
  if (prg.isArray()) {
    std::vector<std::string> lines = {"Eroare rulare comanda generala", "EROARE: " + text};
    // The script layer sits above the frame: its position text comes through the registry.
    Value where = rt.callUpward(up::PRG_EXEC_POBJ_PLACE, {prg});
    std::string place = where.isString() ? where.asString() : "";
    for (auto& l : wrapAtBlanks(place, 73)) lines.push_back(l);
    Value all = Value::newArray();
    for (auto& l : lines) all.arrayPtr()->items.push_back(Value::string(l));
    logError(rt, &e, all);
    Value shown = Value::newArray();
    // The log gets every line, the window only what fits. With a last row of 24, 15 lines are
    // shown; on a very small screen at least one remains.
    size_t keep = size_t(std::max(1, maxRow(rt) - 9));
    for (size_t i = 0; i < lines.size() && i < keep; ++i) shown.arrayPtr()->items.push_back(Value::string(lines[i]));
    zEnd(rt, 3, text, shown);
  }
  logError(rt, &e, Value::string(text));
  zEnd(rt, 3, text);
}

// Builds the whole report in memory and writes the file only at the end. A nil message drops the
// message section, and a null e leaves the last section with its heading alone.
void logError(Runtime& rt, const xb::ErrorObject* e, const Value& message) {
  const ErrorLogSettings& s = errorLogSettings(rt);
  std::ostringstream out;
  const char* nl = "\n";
  int64_t today = rt.clock().today();
  double secs = rt.clock().seconds();
  const std::string tbuf = xb::timeOfDay(secs);
  out << center(" " + s.file + " ", 79, '-') << nl << nl;
  out << "Date...............: " << xb::dtoc(today, rt.settings) << nl;
  out << "Time...............: " << tbuf << nl << nl;
  char exe[4096] = {0};
  // readlink adds no terminating zero, so the length it returns sets the end of the name; on
  // failure the name stays blank.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  out << "Application name...: " << (n > 0 ? std::string(exe, size_t(n)) : "") << nl;
  char host[256] = {0};
  ::gethostname(host, sizeof host - 1);
  out << "Workstation name...: " << host << nl;
  struct sysinfo si {};
  ::sysinfo(&si);
  // freeram counts units of mem_unit bytes, hence the product before the division to KB, in 64
  // bits so that it does not overflow.
  out << "Available memory...: " << (uint64_t(si.freeram) * si.mem_unit / 1024) << " KB" << nl;
  out << "Current disk.......: " << nl;
  char cwd[4096] = {0};
  out << "Current directory..: " << (::getcwd(cwd, sizeof cwd) ? cwd : "") << nl;
  struct statvfs vf {};
  // Blocks open to ordinary users times the fragment size give bytes; a failed call is written as
  // 0.
  uint64_t freeBytes = ::statvfs(".", &vf) == 0 ? uint64_t(vf.f_bavail) * vf.f_frsize : 0;
  out << "Free disk space....: " << freeBytes << nl << nl;
  struct utsname un {};
  ::uname(&un);
  out << "Operating system...: " << un.sysname << " " << un.release << nl;
  out << "xBase runtime......: dolma 1.0" << nl;
  out << "Build date.........: " << __DATE__ << nl;
  out << "Compiler...........: "
      << "g++ " << __VERSION__ << nl;
  out << "Multi Threading....: NO" << nl;
  out << "VM Optimization....: 2" << nl << nl;
  auto& w = xdb::workAreas(rt);
  out << "Current Area ......:" << w.currentArea() << nl;
  if (!message.isNil()) {
    out << nl << " Error message" << nl << "--------------" << nl;
    if (message.isArray()) {
      for (auto& l : message.arrayPtr()->items) out << (l.isString() ? l.asString() : valueText(rt, l)) << nl;
    } else {
      out << valueText(rt, message) << nl;
    }
  }
  out << nl;
  std::string dump = screenDump(rt);
  if (dump.empty())
    out << " Video Screen Dump not available" << nl;
  else
    out << dump;
  out << nl << " Trace Through:" << nl << "----------------" << nl;
  auto& stack = rt.callStack();
  // Walks from the last frame back to the first. The decrement inside the test lets the unsigned
  // index reach 0 without wrapping and copes with an empty stack.
  for (size_t i = stack.size(); i-- > 0;) {
    const xb::CallFrame& f = stack[i];
    std::string name(f.routine);
    // The handler's own calls and block evaluations are left out, so that the trace starts nearer
    // the failing routine.
    if (name == "Z_ERROR" || name == "LOGERROR" || name == "EVAL") continue;
    if (name.size() < 21) name.resize(21, ' ');
    std::string num = std::to_string(f.line);
    // 999,999 picture: thousands separated.
    std::string pic = num.size() > 3 ? num.substr(0, num.size() - 3) + "," + num.substr(num.size() - 3) : num;
    if (pic.size() < 7) pic = std::string(7 - pic.size(), ' ') + pic;
    out << name << " : " << pic << " in Module: " << f.module << nl;
  }
  out << nl << center(" Environmental Information ", 79, '-') << nl;
  const xb::Settings& st = rt.settings;
  auto set = [&](const char* l, const std::string& v) { out << label(l) << v << nl; };
  set("Exact", onOff(st.exact));
  set("Fixed", onOff(st.fixed));
  set("Decimals", std::to_string(st.decimals));
  set("Date Format", st.dateFormat);
  set("Epoch", std::to_string(st.epoch));
  set("Path", st.path);
  set("Default", st.defaultDir);
  set("Exclusive", onOff(st.exclusive));
  set("SoftSeek", onOff(st.softseek));
  set("Unique", onOff(st.unique));
  set("Deleted", onOff(st.deleted));
  set("Cancel", onOff(st.cancel));
  set("Typeahead", std::to_string(st.typeahead));
  set("Color", st.color);
  set("Cursor", std::to_string(st.cursor));
  set("Console", onOff(st.console));
  set("Alternate", onOff(st.alternate));
  set("AltFile", st.altfile);
  set("Device", st.device);
  set("Printer", onOff(st.printer));
  set("PrintFile", st.printfile);
  set("Margin", std::to_string(st.margin));
  set("Bell", onOff(st.bell));
  set("Confirm", onOff(st.confirm));
  set("Escape", onOff(st.escape));
  set("Insert", onOff(st.insert));
  set("Exit", onOff(st.exitKeys));
  set("Intensity", onOff(st.intensity));
  set("Scoreboard", onOff(st.scoreboard));
  set("Delimeters", onOff(st.delimiters));
  set("Delimchars", st.delimchars);
  set("Wrap", onOff(st.wrap));
  set("Message", std::to_string(st.message));
  set("MCenter", onOff(st.mcenter));
  out << nl << center("Detailed Work Area Items", size_t(console(rt).maxcol() + 1), '-') << nl;
  for (auto& [num, a] : w.areas()) {
    if (num > 600) break;
    out << "Work Area No ......: " << num << nl;
    out << "Alias .............: " << a->alias << nl;
    out << "Current Recno .....: " << a->table->recno() << nl;
    out << "Current Filter ....: " << a->filterText << nl;
    out << "Relation Exp. .....: " << nl;
    out << "Index Order .......: " << a->table->order() << nl;
    // Orders count from 1 and 0 means none, so order 1 reads keys[0]; an order beyond the known
    // keys gives a blank key.
    size_t o = a->table->order();
    out << "Active Key ........: " << (o > 0 && o <= a->keys.size() ? a->keys[o - 1]->text : "") << nl << nl;
  }
  out << center(" Internal Error Handling Information  ", 79, '-') << nl;
  if (e) {
    out << "Subsystem Call ....: " << e->subSystem << nl;
    out << "System Code .......: " << e->subCode << nl;
    out << "Default Status ....: " << (e->canDefault ? ".T." : ".F.") << nl;
    out << "Description .......: " << e->description << nl;
    if (!e->detail.empty()) out << "Details ...........: " << e->detail << nl;
    out << "Operation .........: " << e->operation << nl;
    out << "Arguments .........: ";
    for (size_t i = 0; i < e->args.size(); ++i) {
      const Value& a = e->args[i];
      char idx[24];
      snprintf(idx, sizeof idx, "%2zu", i + 1);
      out << " [" << idx << "] = Type: " << a.typeLetter();
      std::string v = valueText(rt, a);
      // A nil or blank argument shows its type letter only.
      if (!a.isNil() && !xb::alltrim(v).empty()) out << " Val: " << v;
    }
    out << nl;
    out << "Involved File .....: " << e->filename << nl;
    out << "Dos Error Code ....: " << e->osCode << nl << nl;
  }
  std::string report = out.str();

  // Append mode: the new report first, then the old log.
  std::string target = s.file;
  if (s.append && xb::listMatches(target, true).size() > 0) {
    std::string old;
    xb::readWholeFile(target, old);
    // The joined text is written under a second name, "_error.log" for the default, and then
    // renamed over the log, so the old log is not touched until the new text is written.
    if (xb::writeWholeFile("_" + target, report + old) && std::rename(("_" + target).c_str(), target.c_str()) == 0)
      return;
  }
  // Also reached when append is off, when there is no earlier log, or when the joining above
  // failed; the file then holds the new report alone. If the chosen file cannot be written,
  // error.log is tried.
  if (!xb::writeWholeFile(target, report)) xb::writeWholeFile("error.log", report);
}

// The block finds the handler by its name, so registerErrorHandler has to have run before an error
// is raised.
Value installErrorHandler(Runtime& rt) { return rt.setErrorBlock(xb::compileBlock(rt, "{|e| Z_ERROR(e)}")); }

void registerErrorHandler(Runtime& rt) {
  rt.registerFunction("Z_ERROR", [](Runtime& rt, xb::Args& a) -> Value {
    auto obj = a[0].objectShared();
    auto e = std::dynamic_pointer_cast<xb::ErrorObject>(obj);
    // Anything other than an error object is answered with false, with nothing logged and the
    // program left running.
    if (!e) return Value::logical(false);
    return zError(rt, e);
  });
  rt.registerFunction("LOGERROR", [](Runtime& rt, xb::Args& a) {
    // A first argument that is no error object gives a null e, so a script can log a message of
    // its own without an error.
    auto e = std::dynamic_pointer_cast<xb::ErrorObject>(a[0].objectShared());
    logError(rt, e.get(), a[1]);
    return Value();
  });
}

}  // namespace frame
