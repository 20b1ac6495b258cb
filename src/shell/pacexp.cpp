/*
 * Runs the general commands that import and export packages, section by section, with the
 * program's own checks and writes between the sections. Script and program share PAC_REC, a
 * private array of name and value pairs that must be declared before a section runs. A section
 * that stops raises a break carrying its name and whether to roll back; the import and export
 * drivers catch it, run the closing sections and record the failure in the runtime's state. Menu
 * items reach the drivers through routines picked by the code's first five characters.
 */
#include "shell/pacexp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "dbf/fields.h"
#include "frame/catalogue.h"
#include "frame/errorsys.h"
#include "frame/file_errors.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "scripts/gcmd.h"
#include "services/text.h"
#include "xbase/convert.h"
#include "xbase/numfmt.h"
#include "xbase/display.h"
#include "shell/mainproc.h"
#include "shell/upcalls.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace shell {

using xb::make::num;
using xb::make::str;

namespace {

constexpr char kJournal[] = "JURDOLMA";

struct PackageState {
  // Kept per runtime, so the outcome can still be asked for after the driver has returned; each
  // new run clears it.
  bool failed = false;
};
PackageState& pstate(Runtime& rt) { return rt.state<PackageState>(); }

bool isTrue(const Value& v) { return v.isLogical() && v.asBool(); }
using xb::make::textOf;

// Returns a pointer into the array itself, so a write through it changes PAC_REC. The caller's rec
// keeps hold of the array while the pointer is in use. The name is expected in upper case, and the
// first of two equal names wins.
Value* pacSlot(Runtime& rt, const std::string& name, Value& rec) {
  rec = rt.getVarOr("PAC_REC");
  if (!rec.isArray()) return nullptr;
  for (Value& pair : rec.arrayPtr()->items) {
    // Elements that are not name and value pairs are passed over, since scripts can reach the
    // array too.
    if (!pair.isArray() || pair.arrayPtr()->items.size() < 2) continue;
    const Value& n = pair.arrayPtr()->items[0];
    if (n.isString() && xb::upperEquals(xb::alltrim(n.asString()), name)) return &pair.arrayPtr()->items[1];
  }
  return nullptr;
}

// One entry of the operation log, opened and closed at once.
bool logOnce(Runtime& rt, const std::string& text) {
  // Without the lock neither mark is written, and the caller decides whether that matters:
  // pacImport refuses to start, but ignores it for the closing entry.
  if (!frame::logLock(rt)) return false;
  frame::zLog(rt, "<", Value(), str(text));
  frame::zLog(rt, ">");
  frame::logUnlock(rt);
  return true;
}

// The state of one package run: the abandon path shared by both drivers.
class PackageRun {
 public:
  PackageRun(Runtime& rt, std::string code) : rt_(rt), code_(std::move(code)) {}

  bool open() {
    if (!scripts::gcmdBegin(rt_, code_)) {
      pacWriteFld(rt_, "PAC_ERRMSG", str(code_ + " - comanda generala inexistenta sau inchisa !"));
      return false;
    }
    // The scope is created only after a successful start, which is what opened() relies on. It
    // lasts as long as this object, so the closing sections can still run on the abandon path.
    scope_.emplace(rt_);
    return true;
  }
  bool opened() const { return scope_.has_value(); }

  // A section whose own stop is of no further consequence (the abandon path).
  void runQuiet(const std::string& section) {
    if (!opened()) return;
    try {
      pacRunSection(rt_, section);
    } catch (xb::BreakException& b) {
      // Only breaks of the package's own shape are swallowed; any other belongs to an outer
      // handler and travels on.
      if (!isAbandonValue(b.value)) throw;
    }
  }

  // A transaction that cannot be started abandons the package. The break says not to roll back,
  // because this call opened nothing that could be undone.
  void begin() {
    if (isTrue(frame::begTransaction(rt_, kJournal))) return;
    pacWriteFld(rt_, "PAC_ERRMSG", str("Tranzactie JURDOLMA neterminata ! ABANDONARE Validare/Anulare"));
    throw xb::BreakException{frame::arrayOf({str(""), Value::logical(false)})};
  }
  void end() {
    if (frame::inTransaction(rt_)) frame::endTransaction(rt_);
  }
  // Does nothing outside a transaction, so the abandon path may call it whatever the journaling
  // mode. Without rollback the transaction is ended and its writes stay.
  void finishTransaction(bool rollback) {
    if (!frame::inTransaction(rt_)) return;
    if (!rollback) {
      frame::endTransaction(rt_);
      return;
    }
    if (!isTrue(frame::rollbackTransaction(rt_, kJournal)))
      frame::zEnd(rt_, 1, "Eroare restaurare tranzactie: JURDOLMA !");
  }

  // The message of an abandoned package, once, when the program or the script
  // left one: a script that stops without one has said what it had to say.
  void showAbandon() {
    const std::string msg(xb::alltrim(textOf(pacReadFld(rt_, "PAC_ERRMSG"))));
    if (!msg.empty()) reportError(rt_, msg);
  }

 private:
  Runtime& rt_;
  std::string code_;
  std::optional<scripts::GcmdScope> scope_;
};

// Stops the current check with its message.
[[noreturn]] void failCheck(const std::string& section) {
  // The second element asks for a rollback: a failed check always undoes the open transaction,
  // whereas a section that stops can choose to keep its work.
  throw xb::BreakException{frame::arrayOf({str(section), Value::logical(true)})};
}

// The target comes first, then the other tables. Locking and the final unlocking both use this
// list, so they cover the same tables.
std::vector<std::string> lockedOf(const PackageImport& p) {
  std::vector<std::string> all;
  if (!p.target.empty()) all.push_back(p.target);
  all.insert(all.end(), p.locked.begin(), p.locked.end());
  return all;
}

}  // namespace

// All values start as NIL. The array is a private variable, so the caller opens its private frame
// first and the record ends with that frame.
void declarePacRec(Runtime& rt, const std::vector<std::string>& names) {
  Value rec = Value::newArray();
  for (const std::string& n : names) rec.arrayPtr()->items.push_back(frame::arrayOf({str(n), Value()}));
  rt.declarePrivate("PAC_REC", rec);
}

// An unknown name and a field never filled both read as NIL.
Value pacReadFld(Runtime& rt, const std::string& name) {
  Value rec;
  Value* v = pacSlot(rt, xb::upper(name), rec);
  return v ? *v : Value();
}

// A name that is not in the record is dropped without a word; no pair is added. Whatever the
// driver or a script wants to store must be among the declared names.
void pacWriteFld(Runtime& rt, const std::string& name, Value v) {
  Value rec;
  if (Value* slot = pacSlot(rt, xb::upper(name), rec)) *slot = std::move(v);
}

const std::vector<std::string>& exportRecordNames() {
  static const std::vector<std::string> names = {"PAC_OBS", "PAC_SFR", "PAC_STARE", "DOC_SFR", "DOC_EXPORT"};
  return names;
}

// Accepts exactly two elements, a text and a logical, and fills the outputs only then. Breaks
// raised for other purposes fail this test and are passed on by the callers.
bool isAbandonValue(const Value& v, std::string* section, bool* rollback) {
  if (!v.isArray()) return false;
  auto& it = v.arrayPtr()->items;
  if (it.size() != 2 || !it[0].isString() || !it[1].isLogical()) return false;
  if (section) *section = it[0].asString();
  if (rollback) *rollback = it[1].asBool();
  return true;
}

// Comes back only when the section ran to its end, so callers need no result to test; a stop
// leaves through the break.
void pacRunSection(Runtime& rt, const std::string& section) {
  std::string code;
  if (scripts::gcmdRun(rt, section, &code)) return;
  // "R" keeps what was written; "A", "C" and any other break roll back.
  throw xb::BreakException{frame::arrayOf({str(section), Value::logical(code != "R")})};
}

std::string pacText(Runtime& rt, const std::string& name) { return textOf(pacReadFld(rt, name)); }

// Blank text and an empty date count as not given, but the number 0 and a logical false do count
// as given.
bool pacGiven(Runtime& rt, const std::string& name) {
  const Value v = pacReadFld(rt, name);
  if (v.isNil()) return false;
  if (v.isString()) return !xb::alltrim(v.asString()).empty();
  if (v.isDate()) return v.asDate() != 0;
  return true;
}

// Returns false so that a check can store its message and refuse in a single return statement.
bool pacRefuse(Runtime& rt, const std::string& message) {
  pacWriteFld(rt, "PAC_ERRMSG", str(message));
  return false;
}

std::string pacTooWide(const std::string& field, const std::string& value) {
  return "Valoare prea mare pentru campul " + xb::trimmed(field) + ": " + value + " !";
}

// Returns the message for the first value that does not fit, or an empty text when all do. Only
// numeric fields are tested, and names the table lacks are skipped.
std::string pacUnfit(const dbf::Table& t, const std::vector<std::pair<const char*, double>>& values) {
  for (const auto& [name, v] : values) {
    const int f = t.fieldIndex(name);
    if (f < 0) continue;
    const dbf::FieldDesc& d = t.field(size_t(f));
    char buf[256];
    // The length is compared with the buffer first; the short circuit keeps formatNumber from
    // being called for a field wider than buf.
    if (d.type == dbf::FieldType::Numeric && (d.length >= sizeof buf || !dbf::formatNumber(v, d.length, d.decimals, buf)))
      return pacTooWide(name, std::isfinite(v) && std::fabs(v) < 1e30
                                  ? xb::trimmed(xb::formatNumber(v, 40, d.decimals))
                                  : std::to_string(v));
  }
  return "";
}

namespace {

// A text of a plain decimal number, the way packages carry one.
bool plainNumber(std::string_view t, double* out) {
  const std::string s(xb::alltrim(t));
  // One leading sign is stepped over, then only digits and a single point may follow. "-12.50"
  // passes with four digits; "1.2.3" fails at its second point, "1e5" at the letter, and "." for
  // having no digit.
  size_t i = s.empty() || (s[0] != '-' && s[0] != '+') ? 0 : 1;
  size_t digits = 0, points = 0;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] >= '0' && s[k] <= '9')
      ++digits;
    else if (s[k] == '.' && ++points == 1)
      continue;
    else
      return false;
  }
  // More than 30 digits are refused, leading zeros and decimals counted too.
  if (digits == 0 || digits > 30) return false;
  *out = std::strtod(s.c_str(), nullptr);
  return std::isfinite(*out);
}

// 0 for NIL; false when the value is given but is no number.
bool numberOf(const Value& v, double* out) {
  *out = 0;
  if (v.isNil()) return true;
  if (v.isNumber()) {
    *out = v.asNumber();
    return std::isfinite(*out);
  }
  // A blank text is no number here, unlike NIL, which counts as 0. Callers that want blanks passed
  // over test pacGiven first.
  return v.isString() && plainNumber(v.asString(), out);
}

}  // namespace

// A value that is no number also reads as 0, so pacNotNumber has to be asked beforehand where the
// difference matters.
double pacNumber(Runtime& rt, const std::string& name) {
  double v = 0;
  return numberOf(pacReadFld(rt, name), &v) ? v : 0;
}

// Stops at the first offending field and names it with its value; an empty text means that every
// field is a number or NIL.
std::string pacNotNumber(Runtime& rt, const std::vector<const char*>& names) {
  for (const char* n : names) {
    const Value v = pacReadFld(rt, n);
    double d;
    if (!numberOf(v, &d))
      return "Valoare numerica eronata in pachet: " + std::string(n) + " = " +
             xb::trimmed(xb::displayText(v, rt.settings)) + " !";
  }
  return "";
}

// Compares what two values say rather than how they are stored. Trailing blanks are ignored,
// leading ones count, and values of different types differ, so the text "5" is not the number 5.
bool pacSameValue(const Value& a, const Value& b) {
  auto blank = [](const Value& v) {
    return v.isNil() || (v.isString() && xb::alltrim(v.asString()).empty()) || (v.isDate() && v.asDate() == 0);
  };
  // NIL, blank text and an empty date are all equal to each other and to nothing else. The number
  // 0 is not blank, so it differs from NIL.
  if (blank(a) || blank(b)) return blank(a) && blank(b);
  if (a.isString() && b.isString()) return xb::rtrim(a.asString()) == xb::rtrim(b.asString());
  if (a.isNumber() && b.isNumber()) return a.asNumber() == b.asNumber();
  if (a.isDate() && b.isDate()) return a.asDate() == b.asDate();
  if (a.isLogical() && b.isLogical()) return a.asBool() == b.asBool();
  return false;
}

// Keeps the given order and leaves out the tables this installation does not define.
std::vector<std::string> catalogued(Runtime& rt, const std::vector<std::string>& aliases) {
  std::vector<std::string> out;
  for (const std::string& a : aliases)
    if (frame::slotOf(rt, a) > 0) out.push_back(a);
  return out;
}

bool lastPackageFailed(Runtime& rt) { return pstate(rt).failed; }
void clearPackageFailure(Runtime& rt) { pstate(rt).failed = false; }
void markPackageFailed(Runtime& rt) { pstate(rt).failed = true; }

// Opens and locks the tables, then alternates script sections, which fill the record, with the
// importer's callbacks, which check and write it. Returns false when the package was abandoned;
// the reason, if there is one, has been shown by then.
bool pacImport(Runtime& rt, const PackageImport& p) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  std::vector<std::string> names = p.names;
  // The driver's own fields are added only where the importer has not listed them. A second pair
  // of the same name would never be reached, as the lookup stops at the first.
  for (const char* n : {"PAC_COD", "PAC_STARE", "PAC_ERRMSG", "PAC_SFR", "DOC_SFR", "PAC_JURNALIZARE", "REZOLVAT"})
    if (std::none_of(names.begin(), names.end(), [&](const std::string& x) { return xb::upperEquals(x, n); }))
      names.push_back(n);
  declarePacRec(rt, names);
  pacWriteFld(rt, "PAC_COD", str(p.code));
  pstate(rt).failed = false;
  // Declared before the run object and so destroyed after it: the script's scope ends while the
  // tables are still open.
  frame::OpenTables tables(rt);
  PackageRun run(rt, p.code);
  auto sfr = [&](const char* n) { return isTrue(pacReadFld(rt, n)); };
  // A value too wide for its field is the package's fault: refused as a failed check.
  auto check = [&](const std::function<bool(Runtime&)>& fn, const char* section) {
    // An importer without this callback has nothing to check, and the step passes.
    if (!fn) return;
    bool ok = false;
    try {
      // Too-wide values raise TooWide only while the callback runs, as the guard ends with this
      // block.
      frame::RefuseTooWide refuse(rt);
      ok = fn(rt);
    } catch (const frame::TooWide& w) {
      ok = pacRefuse(rt, pacTooWide(w.field, w.value));
    } catch (const xb::XbError& e) {
      // Raised with no error block in force.
      if (e.err->genCode != xb::EG_DATAWIDTH) throw;
      const frame::TooWide w = frame::tooWide(rt, *e.err);
      ok = pacRefuse(rt, pacTooWide(w.field, w.value));
    }
    if (!ok) failCheck(section);
  };
  // A header's row often carries its first line: a line value given there that is no number
  // refuses the document before its header is written.
  auto numbers = [&](const std::vector<const char*>& names, bool givenOnly, const char* section) {
    // With givenOnly, blank fields are passed over, so a header that carries no line values yet is
    // not refused for them.
    for (const char* n : names)
      if (!givenOnly || pacGiven(rt, n))
        if (const std::string bad = pacNotNumber(rt, {n}); !bad.empty()) {
          pacRefuse(rt, bad);
          failCheck(section);
        }
  };
  // "P" puts the whole package in one transaction, "D" each document or row in its own, and any
  // other value uses none. It is read once after PAC_INCEPUT, so later changes by the script have
  // no effect.
  std::string journaling;
  // Whether the package started: kept here, where no column of the package can overwrite it.
  bool started = false;
  // A full disk inside the package refuses it; one met while abandoning it is the error
  // handler's (the rollback is then left to the next start).
  std::optional<frame::RefuseFullDisk> refuseFullDisk;
  auto abandon = [&](const std::string& section, bool rollback) {
    refuseFullDisk.reset();
    pstate(rt).failed = true;
    // Called on every abandon, even when no document was begun, so the callback must cope with
    // having nothing to clear.
    if (p.documentOver) p.documentOver(rt);
    // A package stopped before it started has nothing to end: its message, if any, is all.
    if (started) pacWriteFld(rt, "PAC_STARE", str("R"));
    // A stop in DOC_RIND, for example, runs PAC_SFIRSIT1, settles the transaction, shows the
    // message and runs PAC_SFIRSIT2. The section that stopped is not run a second time, so a stop
    // in PAC_SFIRSIT1 goes straight to the transaction.
    if (started && section != "PAC_SFIRSIT2") {
      if (section != "PAC_SFIRSIT1") run.runQuiet("PAC_SFIRSIT1");
      run.finishTransaction(rollback);
      run.showAbandon();
      run.runQuiet("PAC_SFIRSIT2");
    } else {
      run.finishTransaction(rollback);
      run.showAbandon();
    }
  };
  const std::string logName = "Import: " + p.code + (p.journal.empty() ? "" : "/" + p.journal);
  refuseFullDisk.emplace(rt);
  try {
    if (!run.open()) throw xb::BreakException{frame::arrayOf({str(""), Value::logical(false)})};
    Value aliases = Value::newArray();
    for (auto& a : p.tables) aliases.arrayPtr()->items.push_back(str(a));
    if (!p.tables.empty() && !tables.use(aliases, "S"))
      throw xb::BreakException{frame::arrayOf({str(""), Value::logical(false)})};
    for (const std::string& alias : lockedOf(p)) {
      // The lock is taken on the current work area, so each table is selected first.
      xdb::workAreas(rt).selectArea(frame::slotOf(rt, alias));
      if (!frame::filLock(rt, Value())) {
        // Given up after the waits: the operator learns which table another station holds.
        pacWriteFld(rt, "PAC_ERRMSG", str("Fisierul " + frame::slot(rt, frame::slotOf(rt, alias)).userName +
                                          " este blocat de alta statie ! Import abandonat."));
        throw xb::BreakException{frame::arrayOf({str(""), Value::logical(false)})};
      }
    }
    if (!logOnce(rt, logName + "-inceput")) {
      pacWriteFld(rt, "PAC_ERRMSG", str("Lista evenimente nu poate fi blocata !"));
      throw xb::BreakException{frame::arrayOf({str(""), Value::logical(false)})};
    }
    // Declarations run before the package counts as started: a stop in them ends with the message
    // alone, without the closing sections.
    runDeclarations(rt, "PAC_DECL");
    pacWriteFld(rt, "PAC_STARE", str("C"));
    started = true;
    pacRunSection(rt, "PAC_INCEPUT");
    journaling = xb::upper(xb::trimmed(pacReadFld(rt, "PAC_JURNALIZARE")));
    if (journaling == "P") run.begin();
    // The script ends the loop by setting PAC_SFR. NIL counts as not set, so a script that never
    // touches the field enters the loop.
    while (!sfr("PAC_SFR")) {
      if (journaling == "D") run.begin();
      // Cleared for each document or row and set once its write has succeeded, so the section that
      // moves on can tell handled entries from skipped ones.
      pacWriteFld(rt, "REZOLVAT", Value::logical(false));
      // In this mode each row is complete in itself: PAC_RIND reads it, the row callback writes it
      // and PAC_URM moves on, with no DOC_ section involved.
      if (p.rows) {
        pacRunSection(rt, "PAC_RIND");
        // A row of another journal: nothing written, REZOLVAT stays false.
        if (p.pass && p.pass(rt)) {
          pacRunSection(rt, "PAC_URM");
          // A skipped entry must close its transaction as well, or the next turn would begin one
          // while this one is still open.
          if (journaling == "D") run.end();
          continue;
        }
        numbers(p.headerNumbers, false, "PAC_RIND");
        check(p.row, "PAC_RIND");
        pacWriteFld(rt, "REZOLVAT", Value::logical(true));
        pacRunSection(rt, "PAC_URM");
        if (journaling == "D") run.end();
        continue;
      }
      pacRunSection(rt, "DOC_INCEPUT");
      if (p.pass && p.pass(rt)) {
        pacRunSection(rt, "DOC_URM");
        if (journaling == "D") run.end();
        continue;
      }
      numbers(p.headerNumbers, false, "DOC_INCEPUT");
      numbers(p.lineNumbers, true, "DOC_INCEPUT");
      check(p.header, "DOC_INCEPUT");
      // The driver never clears DOC_SFR. The script has to reset it before the next document's
      // lines, or this loop would be skipped for them.
      while (!sfr("PAC_SFR") && !sfr("DOC_SFR")) {
        pacRunSection(rt, "DOC_RIND");
        numbers(p.lineNumbers, false, "DOC_RIND");
        check(p.line, "DOC_RIND");
        pacWriteFld(rt, "REZOLVAT", Value::logical(true));
        // Moves to the next line and sets DOC_SFR or PAC_SFR when there is none; both are tested
        // again before another line is read.
        pacRunSection(rt, "DOC_URM");
      }
      pacRunSection(rt, "DOC_SFIRSIT");
      // In "D" mode the document is final here, so a stop in DOC_SFIRSIT2 can no longer undo it.
      // In "P" mode the transaction stays open until after PAC_SFIRSIT1.
      if (journaling == "D") run.end();
      pacRunSection(rt, "DOC_SFIRSIT2");
      if (p.documentOver) p.documentOver(rt);
    }
    pacRunSection(rt, "PAC_SFIRSIT1");
    if (journaling == "P") run.end();
    pacRunSection(rt, "PAC_SFIRSIT2");
    logOnce(rt, logName + "-sfarsit");
  } catch (xb::BreakException& b) {
    std::string section;
    bool rollback = true;
    if (!isAbandonValue(b.value, &section, &rollback)) throw;
    abandon(section, rollback);
  } catch (const frame::FullDisk& full) {
    // A write refused for want of room refuses the package whole.
    pacWriteFld(rt, "PAC_ERRMSG", str(full.text));
    abandon("", true);
  } catch (const xb::XbError& e) {
    // Raised with no error block in force.
    if (!frame::diskFull(*e.err)) throw;
    pacWriteFld(rt, "PAC_ERRMSG", str(frame::fileErrorText(*e.err)));
    abandon("", true);
  } catch (const dbf::Error& e) {
    // The table layer's own error, met by the importer's writes: a full disk refuses the
    // package; anything else (a damaged index) is reported by the error handler once the
    // package's transaction is rolled back.
    if (!frame::diskFull(e)) {
      // The rollback may meet the damage too: its journal then stays for the next start.
      try {
        run.finishTransaction(true);
      } catch (const dbf::Error&) {
      }
      frame::raiseTableError(rt, e, "");
      throw;
    }
    pacWriteFld(rt, "PAC_ERRMSG", str(frame::fileErrorText(e)));
    abandon("", true);
  }
  // Reached after success and after an abandon alike. A package abandoned early may not have
  // opened every table, hence the test of the area.
  for (const std::string& alias : lockedOf(p))
    if (auto* a = frame::areaOf(rt, alias)) a->table->unlockAll();
  return !pstate(rt).failed;
}

// Exports from the work area that is current on entry and selects it again at the end. No
// transaction is used; a failure shows only in the result and the failure flag.
bool pacExport(Runtime& rt, const std::string& code, const std::string& journal) {
  auto& areas = xdb::workAreas(rt);
  const int area = areas.currentArea();
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  std::vector<std::string> names = exportRecordNames();
  names.push_back("PAC_ERRMSG");
  declarePacRec(rt, names);
  pacWriteFld(rt, "PAC_STARE", str("C"));
  pacWriteFld(rt, "DOC_SFR", Value::logical(false));
  // Starts as finished: unless PAC_INCEPUT clears PAC_SFR, the loop below is skipped and the
  // package ends without documents.
  pacWriteFld(rt, "PAC_SFR", Value::logical(true));
  pstate(rt).failed = false;
  PackageRun run(rt, code);
  auto sfr = [&](const char* n) { return isTrue(pacReadFld(rt, n)); };
  std::string failed;
  bool logOpen = false;
  const std::string jr = std::string(xb::rtrim(journal));
  try {
    if (!frame::logLock(rt)) {
      pacWriteFld(rt, "PAC_ERRMSG", str("Lista evenimente nu poate fi blocata !"));
      throw xb::BreakException{frame::arrayOf({str(""), Value::logical(true)})};
    }
    frame::zLog(rt, "<", Value(), str("Export: " + code + (jr.empty() ? "" : "/" + jr)));
    frame::logUnlock(rt);
    logOpen = true;
    // Logging may have changed the selected area, and the script expects to start on the caller's.
    areas.selectArea(area);
    if (!run.open()) throw xb::BreakException{frame::arrayOf({str(""), Value::logical(true)})};
    runDeclarations(rt, "PAC_DECL");
    pacRunSection(rt, "PAC_INCEPUT");
    while (!sfr("PAC_SFR")) {
      pacRunSection(rt, "DOC_INCEPUT");
      bool other = false;
      if (!jr.empty()) {
        xdb::Area* a = areas.current();
        int f = a ? a->table->fieldIndex("NRJUR") : -1;
        // With a journal given, a record is exported only when its NRJUR equals it, trailing
        // blanks aside. A missing field or the end of the table counts as another journal, and
        // DOC_URM then has to move on or set PAC_SFR.
        other = f < 0 || a->table->eof() || std::string(xb::rtrim(a->table->getString(size_t(f)))) != jr;
      }
      if (other) {
        pacRunSection(rt, "DOC_URM");
        continue;
      }
      while (!sfr("PAC_SFR") && !sfr("DOC_SFR")) {
        // DOC_EXPORT decides line by line whether anything is written, while DOC_URM runs for each
        // line so that the script always advances.
        if (sfr("DOC_EXPORT")) pacRunSection(rt, "DOC_RIND");
        pacRunSection(rt, "DOC_URM");
      }
      pacRunSection(rt, "DOC_SFIRSIT");
    }
    pacRunSection(rt, "PAC_SFIRSIT");
  } catch (xb::BreakException& b) {
    std::string section;
    if (!isAbandonValue(b.value, &section)) throw;
    pstate(rt).failed = true;
    pacWriteFld(rt, "PAC_STARE", str("R"));
    run.showAbandon();
    // The closing section still runs after a stop elsewhere, but not when it was itself the one
    // that stopped. If the command never opened, runQuiet returns at once.
    if (section != "PAC_SFIRSIT") run.runQuiet("PAC_SFIRSIT");
  }
  // The entry is closed on every path: an abandoned export is no operation left running.
  if (logOpen && frame::logLock(rt, "R")) {
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  areas.selectArea(area);
  return !pstate(rt).failed;
}

namespace {

// The routines a package code reaches, by its prefix. The importers and
// exporters of documents and goods belong to the subsystems above.
struct Dispatch {
  // Exactly five characters, because packageAction compares it with the first five of the package
  // code.
  const char* prefix;
  bool import;
  const char* routine;
  // Whether the routine gets the menu's argument after the package code.
  bool withArg;
};
constexpr Dispatch kDispatch[] = {
    {"INOMM", true, up::NOMM_IMPORT, false}, {"ENOMM", false, up::NOMM_EXPORT, false},
    {"ITRAN", true, up::TRAN_JIMPORT, true}, {"ETRAN", false, up::TRAN_EXPORT, true},
    {"IFAC_", true, up::FAC_IMPORT, false},  {"EFAC_", false, up::FAC_EXPORT, false},
    {"IINC_", true, up::INC_JIMPORT, true},  {"EINC_", false, up::INC_EXPORT, true},
    {"EFURF", false, "FURF_EXPORT", false},  {"EFACF", false, "FACF_EXPORT", false},
    {"ELOTF", false, "LOTF_EXPORT", false},
};

void runPackage(Runtime& rt, const Dispatch& d, const std::string& code, const Value& arg) {
  if (!rt.hasFunction(d.routine)) {
    runMenuRoutine(rt, d.routine, "");  // says the operation is not yet available
    return;
  }
  xb::Values args{str(code)};
  if (d.withArg) args.push_back(arg);
  // The routine is called by name through the runtime, so this layer needs no link to the
  // subsystems that register it.
  rt.callUpward(d.routine, std::move(args));
}

// A ledger work table exported with its companions.
struct LedgerExport {
  const char* work;
  std::vector<const char*> companions;
  std::vector<const char*> shared;
  const char* journals;  // prefix of the journals kept in tjur, "" none
  bool accountCheck;
};

// The result is true even when the export was abandoned; the failure flag tells the difference.
bool ledgerExport(Runtime& rt, const LedgerExport& l, const std::string& code) {
  // A table that cannot be opened abandons the package like a stopped section.
  auto abandoned = [&] {
    pstate(rt).failed = true;
    return true;
  };
  if (frame::slotOf(rt, l.work) <= 0) {
    // An installation without the ledgers: said, and the program goes on.
    reportError(rt, std::string("Fisierul: ") + l.work + " nu este definit !");
    return abandoned();
  }
  frame::OpenTables tables(rt);
  if (!tables.use(l.work, "EW")) return abandoned();
  xdb::Area* work = frame::areaOf(rt, l.work);
  if (!work) return abandoned();
  Value companions = Value::newArray();
  for (auto* c : l.companions) companions.arrayPtr()->items.push_back(str(c));
  if (!tables.use(companions, l.shared.empty() ? "R" : "")) return abandoned();
  if (!l.shared.empty()) {
    Value shared = Value::newArray();
    for (auto* c : l.shared) shared.arrayPtr()->items.push_back(str(c));
    if (!tables.use(shared, "S")) return abandoned();
  }
  // The accounting product's tables must answer as expected (a routine of the scripts layer's link).
  if (l.accountCheck && rt.hasFunction(up::ZCONTVER) && !isTrue(rt.callUpward(up::ZCONTVER))) return abandoned();
  auto& areas = xdb::workAreas(rt);
  if (*l.journals) {
    if (xdb::Area* tj = frame::areaOf(rt, "tjur")) {
      // For kFurf this gives LEFT(NRJUR, 2) == 'MR', for kFacf LEFT(NRJUR, 3) == 'MVF'. The length
      // is taken from the prefix, so the two cannot disagree.
      const std::string f = "Z_APPLCODE $ APLIC .AND. LEFT(NRJUR, " + std::to_string(std::string(l.journals).size()) +
                            ") == '" + l.journals + "'";
      areas.setFilter(*tj, frame::block(rt, "{|| " + f + "}"), f);
    }
  }
  // pacExport works on the current area, so the work table is selected and put on its first record
  // before the call.
  areas.selectArea(work->number);
  work->table->goTop();
  pacExport(rt, code);
  return true;
}

const LedgerExport kFurf{
    "furf", {"tran", "inc", "tdoc", "tjur"}, {"cont", "firm", "per", "csch", "cf", "funi"}, "MR", true};
const LedgerExport kFacf{
    "facf", {"fac", "inc", "tdoc", "tjur"}, {"cont", "firm", "per", "csch", "cf", "funi"}, "MVF", true};
const LedgerExport kLotf{"lotf", {"nomm", "tran", "lotm", "grm", "gest", "tjur", "tdoc"}, {}, "", false};

}  // namespace

// Returns a block for a menu item; nothing runs until the item is chosen. Code and argument are
// captured by value, since the block outlives this call. A code with no matching prefix gets a
// block that only beeps.
Value packageAction(Runtime& rt, bool import, const std::string& code, const Value& arg) {
  for (const Dispatch& d : kDispatch) {
    // Both direction and prefix must match: "IFAC_01" finds the "IFAC_" import, but asked for as
    // an export it finds nothing. A code shorter than five characters matches no prefix.
    if (d.import != import || code.compare(0, 5, d.prefix) != 0) continue;
    return frame::nativeBlock(rt, [d, code, arg](Runtime& rt) {
      runPackage(rt, d, code, arg);
      return Value::logical(true);
    });
  }
  return frame::nativeBlock(rt, [](Runtime& rt) {
    frame::beepError(rt);
    return Value::logical(true);
  });
}

// Suffix "TRAN" gathers the commands whose codes begin with "ITRAN" and "ETRAN". NIL is returned
// when there are none, so the caller can leave the item off its bar.
Value bldIeMenu(Runtime& rt, const std::string& suffix, const Value& arg) {
  auto imports = scripts::gcmdList(rt, "I" + suffix);
  auto exports = scripts::gcmdList(rt, "E" + suffix);
  if (imports.empty() && exports.empty()) return Value();
  // The widest name sets the width of all items, with at least 10 columns so that the centred
  // separator titles fit.
  size_t width = 10;
  for (auto* list : {&imports, &exports})
    for (auto& e : *list) width = std::max(width, std::string(xb::rtrim(e.name)).size());
  const bool both = !imports.empty() && !exports.empty();
  Value items = Value::newArray();
  auto add = [&](const std::vector<scripts::GcmdEntry>& list, bool import) {
    if (list.empty()) return;
    // Separators appear only when both directions are listed; choosing one beeps. With a single
    // direction the bar title already says which it is.
    if (both)
      items.arrayPtr()->items.push_back(
          frame::newPullCommand(str(xb::padCentre(import ? "- Import -" : "- Export -", width, '-')),
                                frame::block(rt, "{|| Z_BEEPKEY(), .T.}"), Value(), Value()));
    for (auto& e : list)
      items.arrayPtr()->items.push_back(
          frame::newPullCommand(str(frame::padded(std::string(xb::rtrim(e.name)), int(width))),
                                packageAction(rt, import, xb::trimmed(e.code), arg), Value(), Value()));
  };
  add(imports, true);
  add(exports, false);
  const char* text = both ? "ImpExp" : imports.empty() ? "Export" : "Import";
  return frame::newBarCommand(str(text), items, Value(), frame::block(rt, "{|| NIL}"));
}

void registerPackages(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("PAC_READFLD", [](Runtime& rt, Args& a) { return pacReadFld(rt, a.str(0)); });
  rt.registerFunction("PAC_WRITEFLD", [](Runtime& rt, Args& a) {
    pacWriteFld(rt, a.str(0), a[1]);
    return Value();
  });
  // A section that stops raises the package break from here, through the calling script, up to the
  // driver that catches it.
  rt.registerFunction("GCMDRUN", [](Runtime& rt, Args& a) {
    pacRunSection(rt, a.str(0));
    return Value::logical(true);
  });
  // Only builds the array; the caller must store it as PAC_REC before the field routines can see
  // it.
  rt.registerFunction("NEW_PAC_REC", [](Runtime&, Args&) {
    Value rec = Value::newArray();
    for (auto& n : exportRecordNames()) rec.arrayPtr()->items.push_back(frame::arrayOf({str(n), Value()}));
    return rec;
  });
  // Returns true to the script whatever happened; the outcome stays in the failure flag.
  rt.registerFunction("PAC_EXPORT", [](Runtime& rt, Args& a) {
    pacExport(rt, a.str(0), a.str(1));
    return Value::logical(true);
  });
  rt.registerFunction("FURF_EXPORT",
                      [](Runtime& rt, Args& a) { return Value::logical(ledgerExport(rt, kFurf, a.str(0))); });
  rt.registerFunction("FACF_EXPORT",
                      [](Runtime& rt, Args& a) { return Value::logical(ledgerExport(rt, kFacf, a.str(0))); });
  rt.registerFunction("LOTF_EXPORT",
                      [](Runtime& rt, Args& a) { return Value::logical(ledgerExport(rt, kLotf, a.str(0))); });
  rt.registerFunction("BLDIEMENU", [](Runtime& rt, Args& a) { return bldIeMenu(rt, a.str(0), a[1]); });
  rt.registerFunction("B_IMPORT", [](Runtime& rt, Args& a) { return packageAction(rt, true, a.str(0), a[1]); });
  rt.registerFunction("B_EXPORT", [](Runtime& rt, Args& a) { return packageAction(rt, false, a.str(0), a[1]); });
}

}  // namespace shell
