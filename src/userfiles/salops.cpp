/*
 * Runs the stored operations of a user file, which are formulas evaluated once or for each record,
 * with the locks, questions and log entries around them. opSal opens the file, checks access,
 * finds the definition and keeps it with its record scope in a state held by the Runtime. salCalcN
 * then walks that scope through the xop functions and hands each record to runFormula, while
 * salCalcA does the same for the current record alone. Definition and scope last only for the run,
 * so the walking functions take the whole file when no scope is set. registerOperations makes
 * these entry points callable from formulas.
 */
#include "userfiles/salops.h"

#include <optional>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/entity.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "shell/access.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/salbuf.h"
#include "userfiles/salcalc.h"
#include "userfiles/salscr.h"
#include "userfiles/slots.h"
#include "userfiles/salutil.h"
#include "userfiles/tfldefs.h"
#include "xbase/ops.h"
#include "xbase/picture.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;

namespace {

// Both texts are shown when the definition of an operation is not found: this one by opSal, the
// next by salCalcA.
inline constexpr const char* kChanged = "Modificari de alt utilizator. Operatie abandonata !";
inline constexpr const char* kChangedOne = "Modificari de alt utilizator. OPERATIE ABANDONATA !";

// The record scope and the definition of the run under way.
struct Scope {
  std::string field;  // the stored name of the condition field
  Value value;        // FILV, evaluated when the scope was built
  int order = 0;      // the index order that seeks the field, 0 none
};

// One per Runtime. An empty scope means every record; an empty definition means that opSal has no
// run under way, and salCalcN then refuses to work.
struct RunState {
  std::optional<TflDef> def;
  std::optional<Scope> scope;
};

RunState& runState(Runtime& rt) { return rt.state<RunState>(); }

// Nil stands for a missing field and for a table at its end, and matches() accepts neither.
Value fieldOf(dbf::Table& t, const std::string& name) {
  const int f = t.fieldIndex(name);
  return f >= 0 && !t.eof() ? xdb::fieldValue(t, size_t(f)) : Value();
}

// Nil on either side matches nothing, so a condition whose value comes out Nil selects no record.
// The type test keeps opEqual from being given mixed types.
bool matches(Runtime& rt, const Value& v, const Value& want) {
  if (v.isNil() || want.isNil()) return false;
  if (v.type() != want.type()) return false;
  return xb::opEqual(rt, v, want);
}

// The key under the first index, for the log entry. The order in force is put back, and a table
// with no index gives an empty text.
std::string keyText(Runtime& rt, dbf::Table& t) {
  if (t.indexCount() < 1) return "";
  const size_t order = t.order();
  t.setOrder(1);
  std::string k = t.currentKey();
  t.setOrder(order);
  return k;
}

// MAXROW() is the number of the last row counted from 0, hence the 1 added.
int screenRows(Runtime& rt) { return int(rt.evalText("MAXROW()").asInt()) + 1; }

// The access test on the file's own table.
bool allowed(Runtime& rt, const std::string& letter) {
  // Called for its effect alone: accessTest is given no table.
  fileTable(rt);
  return shell::accessTest(rt, str(letter), Value());
}

// Formulas 1 to 4 are the ones run on each record; 0 and 5 belong to opSal, which runs them once
// before and once after. Compiling them here spares doing so for every record.
std::vector<Value> compiled(Runtime& rt, const TflDef& def) {
  std::vector<Value> out;
  for (int i = 1; i <= 4; ++i) out.push_back(bldCb(rt, def.oper[i]));
  return out;
}

// One formula on the record: read, evaluate, back on the record, written
// when both the run and the formula let it be.
void runFormula(Runtime& rt, const Value& block, uint32_t rec, const std::string& mode, bool reread) {
  // An entry that did not become a block is skipped, so gaps among the four formulas do no harm.
  if (!block.isBlock()) return;
  dbf::Table* t = fileTable(rt);
  if (!t) return;
  // The record is read again before each formula, so a formula sees what the one before it wrote.
  // On a form nothing is reread, since the values being edited are in the variables.
  if (reread) {
    t->goTo(rec);
    salRead(rt);
  }
  rt.evalBlock(block);
  // The formula may have moved the record pointer or changed the order, so table, order and record
  // are set again before the write.
  t = fileTable(rt);
  if (!t) return;
  t->setOrder(t->indexCount() >= 1 ? 1 : 0);
  t->goTo(rec);
  const Value opmode = rt.getVarOr("SAL_OPMODE");
  // A formula can hold back the write by taking the W out of SAL_OPMODE. A run on a form does not
  // write here, because reread is then false.
  const bool write = mode.find('W') != std::string::npos && opmode.isString() &&
                     opmode.asString().find('W') != std::string::npos && reread;
  if (!write) return;
  // An operation holds the whole file; any other caller locks the record for its write.
  const bool own = !t->tableLocked() && !rt.settings.exclusive &&
                   std::find(t->lockedRecords().begin(), t->lockedRecords().end(), rec) == t->lockedRecords().end();
  // Without the lock the formula's result is not written.
  if (own && !t->lockRecord(rec)) return;
  salWrite(rt);
  // Only a lock taken here is released. salCalcA locks the record for all its formulas, and that
  // lock must outlast each of them.
  if (own) t->unlockRecord(rec);
}

// The progress line of a field: its form title, its value in the form picture.
std::string progressLine(Runtime& rt, const Value& d) {
  const Value v = rt.getVarOr(descCode(d));
  return frame::padded(descText(d, fieldDesc::RecordTitle), 20) + ": " +
         xb::transform(v, salPicture(rt, d, "3", 0), rt.settings);
}

// Splits the collected text at semicolons and shows the parts one by one. "**A;;B" gives the error
// "**A" and the warning "B"; the empty part is passed over.
void showMessages(Runtime& rt) {
  const std::string all = mesajEroare(rt, true);
  size_t p = 0;
  while (p < all.size()) {
    size_t e = all.find(';', p);
    if (e == std::string::npos) e = all.size();
    const std::string m = all.substr(p, e - p);
    if (!m.empty()) {
      if (m.rfind("**", 0) == 0)
        frame::showError(rt, m);
      else
        frame::showWarning(rt, m, 0);
    }
    p = e + 1;
  }
}

// A hook of the file (NR "01" on open, "02" on close): its result, true when none.
bool runHook(Runtime& rt, const std::string& code, const char* nr) {
  std::optional<TflDef> hook = tflFind(rt, code + " " + nr);
  if (!hook || xb::alltrim(hook->oper[0]).empty()) return true;
  const Value r = evalText(rt, hook->oper[0]);
  return !r.isLogical() || r.asBool();
}

// Everything the file's formulas may read: the constants, functions and the
// dictionary, the other user files, the tables its reference fields name.
void openNeighbours(Runtime& rt, frame::OpenTables& tables, const std::string& code, bool readOnlyRun) {
  // The results of tryUse are ignored here, so a table that cannot be opened does not stop the
  // run.
  for (const char* alias : {"cf", "funi", "dict"}) tables.tryUse(alias, "R");
  for (int n = 1; n <= slotCount(rt); ++n) {
    const std::string other = slotCode(rt, n);
    // The file itself is already open through xUseXFis, so it is left out.
    if (other.empty() || other == code || other == "J_" || slotArea(rt, n) <= 0) continue;
    if (tables.tryUse(xb::lower(other), "R"))
      if (xdb::Area* a = xdb::workAreas(rt).area(slotArea(rt, n))) a->table->goTop();
  }
  // Several fields may refer to the same table; the list keeps it from being opened twice. Names
  // that are user files are skipped too, having been dealt with in the loop above.
  std::vector<std::string> done;
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    if (!descOpen(d) || descText(d, fieldDesc::RefKind) != "N") continue;
    const std::string alias = xb::lower(xb::trimmed(descText(d, fieldDesc::RefName)));
    if (alias.empty() || salFindex(rt, xb::upper(alias)) > 0 ||
        std::find(done.begin(), done.end(), alias) != done.end())
      continue;
    done.push_back(alias);
    if (frame::slotOf(rt, alias) <= 0 && readOnlyRun) continue;
    // The exclusive setting is lifted just for this opening, so that a run in exclusive mode does
    // not carry it over to the reference tables, and is then put back.
    const bool exclusive = rt.settings.exclusive;
    rt.settings.exclusive = false;
    tables.tryUse(alias, "S");
    rt.settings.exclusive = exclusive;
  }
}

// The variables fil_ext1 to fil_ext4 may hold work area numbers. Only a positive number of an area
// that exists is closed.
void closeExternal(Runtime& rt) {
  auto& areas = xdb::workAreas(rt);
  for (int i = 1; i <= 4; ++i) {
    const Value v = rt.getVarOr("fil_ext" + std::to_string(i));
    if (v.isNumber() && v.asInt() > 0 && areas.area(int(v.asInt()))) areas.close(int(v.asInt()));
  }
}

}  // namespace

bool xUseXFis(Runtime& rt, frame::OpenTables& tables, const std::string& letter) {
  const std::string code = selectedCode(rt);
  if (code.empty() || slotArea(rt, selectedSlot(rt)) <= 0) return false;
  if (!tables.use(xb::lower(code), letter == "I" ? "E" : "S")) return false;
  if (letter == "O") {
    fileTable(rt);
    if (!frame::filLock(rt, Value())) return false;
  }
  return true;
}

void xopBuild(Runtime& rt, const TflDef& def) {
  RunState& s = runState(rt);
  // The old scope goes first, so a definition without a condition leaves none and the run covers
  // all records.
  s.scope.reset();
  if (!def.conditional()) return;
  Scope sc;
  const std::string code(xb::alltrim(def.filc));
  sc.field = cmpsFld(xb::upper(code));
  // Evaluated once, so the scope stays the same even if formulas change what the value was
  // computed from.
  sc.value = evalText(rt, def.filv);
  if (sc.value.isString()) sc.value = str(xb::trimmed(sc.value.asString()));
  sc.order = descOrder(descriptorOf(rt, code));
  s.scope = sc;
}

void xopDrop(Runtime& rt) { runState(rt).scope.reset(); }

bool xopScoped(Runtime& rt) { return runState(rt).scope.has_value(); }

namespace {

bool inScope(Runtime& rt, dbf::Table& t, const Scope& sc) { return matches(rt, fieldOf(t, sc.field), sc.value); }

}  // namespace

void xopGoTop(Runtime& rt) {
  dbf::Table* t = fileTable(rt);
  if (!t) return;
  const auto& sc = runState(rt).scope;
  if (!sc) {
    t->goTop();
    return;
  }
  // With an index on the condition field the first match is sought directly. The usual order is
  // put back afterwards, so xopSkip has to switch to the scope's order again for its step.
  if (sc->order > 0 && size_t(sc->order) <= t->indexCount()) {
    const size_t order = t->order();
    t->setOrder(size_t(sc->order));
    xdb::Area* a = fileArea(rt);
    xdb::workAreas(rt).prepare(*a);
    const bool soft = rt.settings.softseek;
    // With soft seek on, a miss would land on the next higher key. Off, a miss is certain, and the
    // pointer is sent past the last record so that xopEof ends the walk.
    rt.settings.softseek = false;
    if (!t->seek(xdb::workAreas(rt).seekKey(*a, sc->value))) t->goTo(t->lastRec() + 1);
    rt.settings.softseek = soft;
    t->setOrder(order);
    return;
  }
  // Without a usable index, the walk starts at the first matching record found in the current
  // order.
  for (t->goTop(); !t->eof() && !inScope(rt, *t, *sc); t->skip(1)) {
  }
}

bool xopEof(Runtime& rt) {
  dbf::Table* t = fileTable(rt);
  if (!t || t->eof()) return true;
  const auto& sc = runState(rt).scope;
  // In the index the matching records lie together, so the first one that differs ends the walk.
  // Without an index xopGoTop and xopSkip stop only on a match or at the end, and no test is
  // needed.
  return sc && sc->order > 0 && !inScope(rt, *t, *sc);
}

void xopSkip(Runtime& rt) {
  dbf::Table* t = fileTable(rt);
  if (!t) return;
  const auto& sc = runState(rt).scope;
  if (sc && sc->order > 0 && size_t(sc->order) <= t->indexCount()) {
    // The step must follow the scope's index, where the matches are neighbours; in another order
    // the next record could lie outside the scope and end the walk too soon.
    const size_t order = t->order();
    t->setOrder(size_t(sc->order));
    t->skip(1);
    t->setOrder(order);
    return;
  }
  t->skip(1);
  if (sc)
    while (!t->eof() && !inScope(rt, *t, *sc)) t->skip(1);
}

bool xopFilter(Runtime& rt, const std::string& mode) {
  const auto& sc = runState(rt).scope;
  if (!sc) return true;
  // Mode V tests the variable being edited, named like the stored field without its first
  // character; any other mode tests the record in the table.
  if (mode == "V") return matches(rt, rt.getVarOr(sc->field.substr(1)), sc->value);
  dbf::Table* t = fileTable(rt);
  return t && inScope(rt, *t, *sc);
}

// Sets the scope aside and puts the running definition's own in its place, or none outside a run.
// The destructor restores the saved copy, so these objects must end in the reverse order of their
// creation, as locals do.
XopOwnScope::XopOwnScope(Runtime& rt) : rt_(rt), saved_(std::make_shared<std::optional<Scope>>(runState(rt).scope)) {
  if (runState(rt).def)
    xopBuild(rt, *runState(rt).def);
  else
    xopDrop(rt);
}

XopOwnScope::~XopOwnScope() { runState(rt_).scope = *std::static_pointer_cast<std::optional<Scope>>(saved_); }

// Writes the condition's value into the condition field, which places the record in the scope.
// Without a scope, without the field or with a Nil value the record is left alone.
void xopStamp(Runtime& rt, dbf::Table& t) {
  const auto& sc = runState(rt).scope;
  if (!sc) return;
  const int f = t.fieldIndex(sc->field);
  if (f >= 0 && !sc->value.isNil()) xdb::putFieldValue(rt, t, size_t(f), sc->value);
}

bool salCalcN(Runtime& rt, const std::vector<std::string>& progressCodes) {
  RunState& s = runState(rt);
  if (!s.def) return false;
  // A copy, because a formula can call OP_SAL and so replace or clear the definition in the shared
  // state.
  const TflDef def = *s.def;
  SalBuffer buffer(rt);
  const int rows = screenRows(rt);
  // The progress area: rows 3 to the last, columns 1 to 50; its lines from row 4.
  for (int r = 3; r < rows; ++r) frame::sayAt(rt, r, 1, std::string(50, ' '), 2);
  salInit(rt);
  const std::vector<Value> formulas = compiled(rt, def);
  const std::string mode = def.has('R') ? "R" : "W";
  frame::ui(rt).showBottom("Asteptati !");
  std::vector<Value> progress;
  for (const std::string& c : progressCodes)
    if (Value d = descriptorOf(rt, c); !d.isNil()) progress.push_back(d);
  // The last text shown for each progress field, so a line is drawn again only when it changes.
  std::vector<std::string> lastLines(progress.size());
  dbf::Table* t = fileTable(rt);
  if (!t) return false;
  xdb::workAreas(rt).prepare(*fileArea(rt));
  t->setOrder(t->indexCount() >= 1 ? 1 : 0);
  // The records in scope are taken before any is written: a formula that
  // rewrites a key moves its record in the index, and a walk on the live
  // order would meet it again or pass over others.
  std::vector<uint32_t> records;
  for (xopGoTop(rt); !xopEof(rt); xopSkip(rt)) records.push_back(t->recno());
  const int count = int(frame::itemsOf(fieldList(rt)).size());
  int withMessages = 0;
  for (uint32_t rec : records) {
    t = fileTable(rt);
    t->setOrder(t->indexCount() >= 1 ? 1 : 0);
    t->goTo(rec);
    // The list was taken beforehand, and a formula may since have deleted one of its records; such
    // a record is passed over when deleted records are hidden.
    if (t->eof() || (t->deleted() && rt.settings.deleted)) continue;
    if (!progress.empty()) {
      // progressLine reads variables, not the table, so the record has to be loaded first.
      salRead(rt);
      for (size_t i = 0; i < progress.size(); ++i) {
        const std::string line = progressLine(rt, progress[i]);
        if (line == lastLines[i]) continue;
        lastLines[i] = line;
        frame::sayAt(rt, 4 + int(i), 1, frame::padded(line, 50), 2);
      }
    }
    noFormulaInit(rt, count);
    // Set again for each record, since a formula of the record before may have withdrawn the W.
    rt.setVar("SAL_OPMODE", str(mode));
    for (const Value& f : formulas) runFormula(rt, f, rec, mode, true);
    // Counts records with messages, not the messages themselves.
    if (!mesajEroare(rt, false).empty()) ++withMessages;
  }
  if (withMessages > 0) {
    const Value bat = rt.getVarOr("ApelBat"), errs = rt.getVarOr("ApelBatErr");
    const std::string code = selectedCode(rt), title = slotTitle(rt, selectedSlot(rt));
    // In a batch call the count is added as a row to the caller's array; otherwise it is shown at
    // once.
    if (isTrue(bat) && errs.isArray())
      errs.arrayPtr()->items.push_back(frame::arrayOf({str(code), str(title), num(withMessages)}));
    else
      frame::showError(rt, "Nr. articole cu erori/avertismente in " + title + ":" + frame::alignedRight(withMessages, 4));
  }
  commitAll(rt);
  return true;
}

// Runs one operation on the current record, or on the values in a form. False means that there was
// no definition, access or record; true is also returned when the user declines or a lock cannot
// be had.
bool salCalcA(Runtime& rt, const std::string& number, bool onForm) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  rt.declarePrivate("X_NROPER", str(number));
  rt.declarePrivate("SAL_OPMODE", str("W"));
  std::optional<SalBuffer> buffer;
  if (!onForm) buffer.emplace(rt);
  const std::string code = selectedCode(rt);
  std::optional<TflDef> def = tflFind(rt, code + "1" + number);
  if (!def) {
    frame::showError(rt, kChangedOne);
    return false;
  }
  if (!allowed(rt, def->has('R') ? "OR" : "O")) return false;
  dbf::Table* t = fileTable(rt);
  if (!t || t->eof()) return false;
  // Kept because the formulas may move the pointer; the log entry, the formulas and the unlocking
  // all go back to this number.
  const uint32_t rec = t->recno();
  if (!def->has('-')) {
    std::vector<std::string> lines;
    for (const Value& d : frame::itemsOf(fieldList(rt)))
      if (descOrder(d) == 1) {
        // On a form the first key field is shown as it is being edited, which may differ from the
        // stored record.
        const Value v = onForm ? rt.getVarOr(descCode(d)) : fieldOf(*t, cmpsFld(descCode(d)));
        lines = {"", descText(d, fieldDesc::RecordTitle) + ": " + xb::transform(v, salPicture(rt, d, "5", 0), rt.settings),
                 ""};
        break;
      }
    for (const std::string& l : def->explanations()) lines.push_back(l);
    // Flag D makes Yes the preset answer; without it No is preset. Any answer but the first leaves
    // the record as it is.
    if (frame::askOptions(rt, "", def->name(), lines, {" Da ", " Nu "}, def->has('D') ? 1 : 2, str("*")) != 1)
      return true;
  }
  if (!onForm) salInit(rt);
  const std::vector<Value> formulas = compiled(rt, *def);
  std::string mode = def->has('R') ? "R" : "W";
  rt.setVar("SAL_OPMODE", str(mode));
  if (onForm) mode += "x";
  const bool readOnly = mode.find('R') != std::string::npos;
  t = fileTable(rt);
  if (!readOnly && !frame::recLock(rt, Value())) return true;
  auto unlockRecord = [&] {
    if (readOnly) return;
    if (dbf::Table* tt = fileTable(rt)) tt->unlockRecord(rec);
  };
  // The record lock goes with a log entry that cannot be had: otherwise the
  // record would stay closed to every other user until the file is closed.
  if (!frame::logLock(rt)) {
    unlockRecord();
    frame::showError(rt, frame::kLogLocked);
    return true;
  }
  fileTable(rt)->goTo(rec);
  if (!frame::zLog(rt, "<", str(keyText(rt, *fileTable(rt))), str(def->name()))) {
    frame::logUnlock(rt);
    unlockRecord();
    frame::showError(rt, frame::kLogLocked);
    return true;
  }
  // The log is held only while an entry is made, so other users can write to it while the formulas
  // run.
  frame::logUnlock(rt);
  noFormulaInit(rt, int(frame::itemsOf(fieldList(rt)).size()));
  // Gives the record lock back if a formula or the commit leaves by an exception. On the normal
  // path it is disarmed after the commit and the lock is released once, by the call that follows.
  struct Held {
    std::function<void()> release;
    ~Held() {
      if (release) release();
    }
  } held{unlockRecord};
  for (const Value& f : formulas) runFormula(rt, f, rec, mode, !onForm);
  // Committed before the unlock, so the next user to lock the record finds the new values.
  commitAll(rt);
  held.release = nullptr;
  unlockRecord();
  if (frame::logLock(rt, "R")) {
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  // Shown after the unlock, so the record is not held while the user reads.
  showMessages(rt);
  return true;
}

bool opSal(Runtime& rt, const std::string& letterIn, const std::string& number, bool noQuestion,
           const std::string& codeArg) {
  const std::string letter = xb::upper(xb::trimmed(letterIn));
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str(letter.empty() ? "V" : letter));
  rt.declarePrivate("X_NROPER", str(number));
  // Formula 0 can set this variable to false and so skip the pass over the records; formula 5
  // still runs.
  rt.declarePrivate("X_ARTCALC", Value::logical(true));
  rt.declarePrivate("SAL_OPMODE", str("W"));
  if (!letter.empty() && letter != "I" && letter != "O") {
    frame::showError(rt, "Apel op_sal ERONAT !");
    return false;
  }
  const std::string code = selectedCode(rt);
  rt.declarePrivate("X_CODOPER", str(codeArg.empty() ? code : codeArg));
  if (code.empty()) return false;
  frame::OpenTables tables(rt);
  if (!xUseXFis(rt, tables, letter)) return false;
  // Declared after the tables object, so its destructor runs first and the locks go before that
  // object is destroyed.
  struct Unlock {
    Runtime& rt;
    ~Unlock() {
      if (dbf::Table* t = fileTable(rt)) t->unlockAll();
    }
  } unlockFile{rt};
  fileTable(rt)->goTop();
  if (!tables.tryUse("tfl", "R")) return false;
  const char ord = letter == "I" ? '0' : '1';
  std::optional<TflDef> def;
  // An O operation needs its definition this early because flag R decides which access right is
  // tested.
  if (letter == "O") {
    def = tflFind(rt, code + ord + number);
    if (!def) {
      frame::showError(rt, kChanged);
      return false;
    }
    if (!allowed(rt, def->has('R') ? "OR" : "O")) return false;
  } else if (!allowed(rt, letter)) {
    return false;
  }
  if (fieldList(rt).isNil()) return false;
  SalBuffer buffer(rt);
  openNeighbours(rt, tables, code, frame::globalAccessMode(rt) == "R");
  if (!runHook(rt, code, "01")) return false;
  if (letter.empty()) {
    salAll(rt);
    runHook(rt, code, "02");
    closeExternal(rt);
    return true;
  }
  // For O this is a second look, after the opening hook has run, so the definition used is the one
  // in force now.
  def = tflFind(rt, code + ord + number);
  if (!def) {
    frame::showError(rt, kChanged);
    return false;
  }
  std::vector<std::string> progress;
  // Only the fields coded 03 to 08 can show progress, and only if they are open and have a title.
  for (int k = 3; k <= 8; ++k) {
    const std::string c = code + "0" + std::to_string(k);
    const Value d = descriptorOf(rt, c);
    if (!d.isNil() && descOpen(d) && !descText(d, fieldDesc::RecordTitle).empty()) progress.push_back(c);
  }
  bool perRecord = false;
  for (int i = 1; i <= 4; ++i) perRecord = perRecord || !xb::alltrim(def->oper[i]).empty();
  const std::string title = slotTitle(rt, selectedSlot(rt));
  std::vector<std::string> lines = {"", frame::padded(def->name(), 50)};
  frame::Window shown;
  // Without a question a plain window is shown, with empty lines for salCalcN to write over. Three
  // progress fields and a formula for each record give 2 + 1 + 4 = 7 lines.
  if (letter == "I" || noQuestion || def->has('-')) {
    lines.push_back("");
    for (size_t i = 0; i < progress.size() + (perRecord && !progress.empty() ? 1 : 0); ++i) lines.push_back("");
    shown = frame::newMessage(rt, "", title, lines, str("*"));
    frame::begWindow(rt, shown);
  } else {
    // The explanations and their empty line, or room for the progress lines
    // when those take more; the question is always the last line.
    const std::vector<std::string> explanations = def->explanations();
    // With 2 explanations and 6 progress fields both counts are 4, so the lines are filled up to 6
    // and the question becomes the seventh. With no explanations the first count is 1 and the
    // progress fields decide.
    const long first = explanations.empty() ? 1 : long(explanations.size()) + 2;
    const long second = perRecord && progress.size() <= 3 ? 1 : long(progress.size()) - 2;
    lines.push_back("");
    for (const std::string& l : explanations) lines.push_back(l);
    while (long(lines.size()) < 2 + std::max(first, second)) lines.push_back("");
    lines.push_back("Executati ?");
    if (frame::askOptions(rt, "", title, lines, {" Da ", " Nu "}, def->has('D') ? 1 : 2, str("*")) != 1)
      return false;
  }
  // Ends the message window on every way out. After a question no window was opened here, and the
  // validity test makes this do nothing.
  struct Close {
    Runtime& rt;
    frame::Window w;
    ~Close() {
      if (w.valid()) frame::endWindow(rt, w);
    }
  } closeShown{rt, shown};
  if (!frame::logLock(rt)) return false;
  if (!frame::zLog(rt, "<", Value(), str(def->name()))) {
    frame::logUnlock(rt);
    return false;
  }
  frame::logUnlock(rt);
  frame::ui(rt).showBottom("Asteptati !");
  RunState& s = runState(rt);
  s.def = def;
  // Built before formula 0 runs, so the condition's value does not reflect what that formula does
  // unless it calls XOP_BLD_OBJ to build the scope again.
  xopBuild(rt, *def);
  // Clears scope and definition however the function is left, so that later walks are not narrowed
  // by a finished run.
  struct Drop {
    Runtime& rt;
    ~Drop() {
      xopDrop(rt);
      runState(rt).def.reset();
    }
  } drop{rt};
  evalText(rt, def->oper[0]);
  if (perRecord && isTrue(rt.getVarOr("X_ARTCALC"))) salCalcN(rt, progress);
  evalText(rt, def->oper[5]);
  if (frame::logLock(rt, "R")) frame::zLog(rt, ">");
  frame::logUnlock(rt);
  rt.evalText("__KEYBOARD('')");
  frame::ui(rt).restoreBottom();
  runHook(rt, code, "02");
  closeExternal(rt);
  return true;
}

void registerOperations(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("OP_SAL", [](Runtime& rt, Args& a) {
    return Value::logical(opSal(rt, a.str(0), a.str(1), a.logical(2), a.str(3)));
  });
  rt.registerFunction("SAL_CALCN", [](Runtime& rt, Args& a) {
    std::vector<std::string> codes;
    // Elements that are not strings are dropped; a code without a descriptor is dropped later by
    // salCalcN.
    for (const Value& v : frame::itemsOf(a[0]))
      if (v.isString()) codes.push_back(xb::trimmed(v.asString()));
    return Value::logical(salCalcN(rt, codes));
  });
  rt.registerFunction("SAL_CALCA",
                      [](Runtime& rt, Args& a) { return Value::logical(salCalcA(rt, a.str(0), a.logical(1))); });
  rt.registerFunction("XOP_BLD_OBJ", [](Runtime& rt, Args& a) {
    // CR has an effect only while a run is under way, as the scope is built from its definition.
    // DEL lifts the scope, and the walking functions then take all records.
    if (xb::upper(a.str(0)) == "CR" && runState(rt).def) xopBuild(rt, *runState(rt).def);
    if (xb::upper(a.str(0)) == "DEL") xopDrop(rt);
    return Value();
  });
  rt.registerFunction("XOP_GOTOP", [](Runtime& rt, Args&) {
    xopGoTop(rt);
    return Value();
  });
  rt.registerFunction("XOP_EOF", [](Runtime& rt, Args&) { return Value::logical(xopEof(rt)); });
  rt.registerFunction("XOP_SKIP", [](Runtime& rt, Args&) {
    xopSkip(rt);
    return Value();
  });
  rt.registerFunction("XOP_FILTER",
                      [](Runtime& rt, Args& a) { return Value::logical(xopFilter(rt, xb::upper(a.str(0)))); });
  // Opens and locks as xUseXFis does, but through useAlias, so no OpenTables object of this
  // function owns the table.
  rt.registerFunction("X_USE_X_FIS", [](Runtime& rt, Args& a) {
    const std::string code = selectedCode(rt);
    if (code.empty()) return Value::logical(false);
    const std::string letter = xb::upper(a.str(1));
    bool ok = frame::useAlias(rt, str(xb::lower(code)), a[0], letter == "I" ? "E" : "S", Value());
    if (ok && letter == "O") {
      fileTable(rt);
      ok = frame::filLock(rt, Value());
    }
    return Value::logical(ok);
  });
}

}  // namespace userfiles
