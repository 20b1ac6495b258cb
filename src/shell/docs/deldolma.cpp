// The deletion screen: the limit and the two options, the progress table,
// the exclusive opening of the five tables and the run's log entry; and the
// writes of one document's deletion under the journal.
#include "shell/docs/deldolma.h"

#include <algorithm>

#include "console/console.h"
#include "frame/catalogue.h"
#include "frame/docupdate.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "shell/access.h"
#include "shell/docs/delstate.h"
#include "shell/formkit.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell::docs {

using frame::arrayOf;
using xb::make::num;
using xb::make::str;

namespace {

// Both arrays are indexed by the DelTable number, which starts at 1, so entry 0 is an empty
// placeholder. A new table needs an entry at the same place in each, and validTable's bounds moved
// with it.
constexpr const char* kAliases[] = {"", "tran", "lotm", "fac", "facr", "inc"};
constexpr const char* kRowTitles[] = {"",
                                      "Receptie/intrare   :",
                                      "Lot de intrare/stoc:",
                                      "Factura/doc.iesire :",
                                      "Lot de iesire      :",
                                      "Incasare/plata     :"};
// The record text fills columns 29 to 59 (29 + 31 = 60), which leaves column 60 blank before the
// six-wide counter in 61 to 66.
constexpr int kRecordCol = 29, kRecordWidth = 31, kCountCol = 61;

// What a run shares with the drawing helpers, the stages and Deletion::commit. delDolmam resets it
// at the start and again on the way out.
struct DelState {
  frame::Window dialog;  // the run's window, while it shows the progress table
  // Set when a journal transaction cannot be started. The stages ignore commit's result, so this
  // flag is how the failure reaches them and ends the run.
  bool stopped = false;
};
DelState& dstate(Runtime& rt) { return rt.state<DelState>(); }

bool validTable(int n) { return n >= kDelTran && n <= kDelInc; }

// Text on a row of the run's window; nothing outside it.
void sayIn(Runtime& rt, int row, int col, const std::string& text) {
  // The dialog is set only once the form has been accepted. Until then, and when a stage is called
  // outside delDolmam, the drawing helpers quietly do nothing.
  const frame::Window& w = dstate(rt).dialog;
  if (!w.valid() || w.state() == frame::kWinNew) return;
  frame::Activation active(rt, w);
  frame::sayAt(rt, w.originRow() + row, w.originCol() + col, text, frame::paletteItem::Normal);
}

// A zero date, which a missing field also gives, is shown as eight blanks.
std::string dateText(Runtime& rt, dbf::Table& t, const char* field) {
  const int64_t d = dateOf(t, field);
  return d ? xb::dtoc(d, rt.settings) : std::string(8, ' ');
}

// What the progress row shows of the current record of a table.
std::string recordText(Runtime& rt, int n, dbf::Table& t) {
  // The default branch is the inc table. The number must have passed validTable first, as it has
  // in afinr.
  switch (n) {
    case kDelTran:
      return text(t, "NRJUR") + " " + text(t, "NRTRAN") + " " + dateText(rt, t, "DATAINT");
    case kDelLotm:
      return text(t, "NRTRAN") + " " + text(t, "GEST") + " " + text(t, "CODMAT");
    case kDelFac:
      return text(t, "TIP") + " " + text(t, "NRFAC") + " " + dateText(rt, t, "DATAFAC");
    case kDelFacr:
      return text(t, "TIP") + " " + text(t, "NRFAC") + " " + text(t, "CODMAT");
    default:
      return text(t, "NRJUR") + " " + text(t, "NRFILA") + " " + dateText(rt, t, "DATA");
  }
}

// ---- the form

con::GetPtr answerField(Runtime& rt, int row, int col, const std::string& var) {
  con::GetPtr g = formField(rt, row, col, var, "!");
  // The block holds its own copy of the variable's name and reads the private when the field is
  // left, so the private must still exist then. The message in refuseField is reached only when
  // the answer, trimmed and in capitals, is neither D nor N; an empty answer is refused too.
  g->postBlock = frame::nativeBlock(rt, [var](Runtime& rt) {
    const std::string a = xb::upper(xb::trimmed(rt.getVarOr(var, str("")).asString()));
    return Value::logical(a == "D" || a == "N" || frame::refuseField(rt, "Valoare eronata, tastati: D sau N"));
  });
  return g;
}

const char* const kExplanation[] = {"EXPLICATII:",
                                    "    Se sterg documentele cu data mai mica decit data indicata,",
                                    "    pastrind coerenta bazei de date: raman loturile cu stoc,",
                                    "    documentele neachitate si cele legate de documente ramase.",
                                    "    Inaintea acestei operatii efectuati salvarea datelor !    ",
                                    "    Stergerea are 5 etape.                                    "};

// The fields are bound by name to the privates D, DD_OPTC and DD_OPTMA, so the caller must declare
// these before building the form. Rows 11 to 15 hold the options and are later overwritten by the
// progress table.
frame::Window buildForm(Runtime& rt) {
  con::Console& c = frame::console(rt);
  con::GetPtr date = formField(rt, 1, 44, "D", "@D", true);
  date->setCargoAt(con::cargoItem::F1Action, frame::block(rt, "{|| Z_CALENDAR()}"));
  date->postBlock = frame::nativeBlock(rt, [](Runtime& rt) { return Value::logical(frame::valDate(rt, Value())); });
  Value items = arrayOf(
      {sayItem(1, 8, str("Sterge documentele mai vechi decit:")), date->self(), sayItem(1, 53, str("(exclusiv)"))});
  auto& list = items.arrayPtr()->items;
  for (int i = 0; i < 6; ++i) list.push_back(sayItem(3 + i, 8, str(kExplanation[i])));
  list.push_back(sayItem(11, 8, str("OPTIUNI:")));
  list.push_back(sayItem(13, 8, str("Stergeti loturile de intrare")));
  list.push_back(sayItem(14, 8, str("   - de tip Cheltuieli           (C)  ? [D,N] :")));
  list.push_back(answerField(rt, 14, 56, "DD_OPTC")->self());
  list.push_back(sayItem(15, 8, str("   - de tip Marfuri cu amanuntul (MA) ? [D,N] :")));
  list.push_back(answerField(rt, 15, 56, "DD_OPTMA")->self());
  return frame::newGetWindow(rt, str(""), num(1), num(0), num(c.maxrow() - 1), num(c.maxcol()),
                             str("STERGERI DOCUMENTE"), str("GET"), items, Value::newArray());
}

// The options give way to the progress table.
void showProgressTable(Runtime& rt) {
  const frame::Window& w = dstate(rt).dialog;
  const int width = w.right() - w.originCol();
  // Rows 11 to 17 cover both the options and the table that replaces them: headings on row 12,
  // then table n on row 12 + n, that is 13 to 17.
  for (int r = 11; r <= 17; ++r) sayIn(rt, r, 0, std::string(size_t(std::max(0, width)), ' '));
  sayIn(rt, 12, kRecordCol, "Inregistrarea curenta");
  // The heading has 12 characters, so starting at column 55 it ends at column 66, the same column
  // as the counters below it.
  sayIn(rt, 12, kCountCol - 6, "Total sterse");
  for (int n = kDelTran; n <= kDelInc; ++n) {
    sayIn(rt, 12 + n, 8, kRowTitles[n]);
    sayIn(rt, 12 + n, kCountCol, frame::alignedRight(0, 6));
  }
}

// ---- the stages' texts

struct StageText {
  const char* title;
  // Unused lines must be given as empty strings. showStage makes a std::string of all six, and an
  // entry left out would be a null pointer.
  const char* rule[6];
};
const StageText kStages[] = {
    {"ETAPA 1. - Lot iesire      ",
     {"Documentele de iesire nevalidate se marcheaza incomplete (X)", "si li se sterg toate loturile de iesire.", "",
      "", "", ""}},
    {"ETAPA 2. - Lot intrare/stoc",
     {"Se sterg loturile de intrare ale receptiilor: fara stoc, ale",
      "receptiilor nevalidate fara iesiri, sau de tipul",
      "ales in optiuni; cu ele se sterg loturile lor de iesire, daca",
      "toate sunt ale documentelor validate mai vechi.",
      "Receptia si documentele de iesire se marcheaza incomplete (X).", ""}},
    {"ETAPA 3. - Receptii/intrari",
     {"Se sterg receptiile achitate integral (furnizor, vama,",
      "cheltuieli) fara loturi ramase, impreuna cu platile lor;",
      "o plata din data limita sau de dupa ea pastreaza receptia", "cu toate platile ei.", "", ""}},
    {"ETAPA 4. - Facturi/iesiri  ",
     {"Se sterg facturile (MVF) incasate integral, fara loturi de",
      "iesire ramase, impreuna cu incasarile si retururile", "lor; o incasare sau un retur din data limita sau de dupa",
      "ea, ori un retur cu loturi de iesire, pastreaza factura.", "", ""}},
    {"ETAPA 5. - Incasari/plati  ",
     {"Se sterg incasarile si platile nevalidate, cele fara numar", "de document si inregistrarile de sold.", "", "",
      "", ""}}};

// Clears rows 3 to 10, which removes the form's explanation before the first stage and the
// previous rule before the later ones. The stage must be 1 to 5, as it indexes kStages directly;
// etapa checks this.
void showStage(Runtime& rt, int stage) {
  const frame::Window& w = dstate(rt).dialog;
  const int width = std::max(0, w.right() - w.originCol());
  const StageText& s = kStages[stage - 1];
  for (int r = 3; r <= 10; ++r) sayIn(rt, r, 0, std::string(size_t(width), ' '));
  sayIn(rt, 3, 8, s.title);
  for (int i = 0; i < 6; ++i) sayIn(rt, 5 + i, 8, s.rule[i]);
}

// "Stergeti ? [D,N] :" under the rule; true for "D".
bool askStage(Runtime& rt) {
  const frame::Window& w = dstate(rt).dialog;
  Runtime::PrivateFrame privates(rt);
  // The answer starts as N, so accepting the question unchanged skips the stage.
  rt.declarePrivate("DD_DA", str("N"));
  const std::string question = "Stergeti ? [D,N] :";
  Value items = arrayOf({sayItem(0, 0, str(question)), answerField(rt, 0, int(question.size()) + 1, "DD_DA")->self()});
  // Row 11 lies just below the last rule line on row 10. Without a run window the question goes
  // near the bottom of the screen instead.
  const int top = w.valid() ? w.originRow() + 11 : frame::console(rt).maxrow() - 2;
  const int left = w.valid() ? w.originCol() + 8 : 8;
  frame::Window q =
      frame::newGetWindow(rt, str(""), num(top), num(left), num(top), num(left + int(question.size()) + 2), str(""),
                          str("GET"), items, Value::newArray());
  q.set(frame::winItem::FrameAction, Value());
  const Value r = frame::popupWindow(rt, q, frame::Window(), false);
  // The question's 18 characters, a gap and the one-letter answer take 20 columns, hence size + 2.
  sayIn(rt, 11, 8, std::string(question.size() + 2, ' '));
  // Both are needed: the window accepted and D as the answer. A D typed in a window that was then
  // abandoned counts as no.
  return r.isLogical() && r.asBool() && xb::upper(rt.getVarOr("DD_DA", str("")).asString()) == "D";
}

// The run's entry in the operation log; false when it cannot be written.
bool logRun(Runtime& rt, bool begin) {
  if (!frame::logLock(rt, begin ? "" : "R")) return false;
  const bool written =
      begin ? frame::zLog(rt, "<", Value(), str("Stergeri documente"), str(""), str("")) : frame::zLog(rt, ">");
  // The log is unlocked whether or not the entry was written; the caller learns of a failed write
  // from the result.
  frame::logUnlock(rt);
  return written;
}

}  // namespace

// ---- what the parts share

dbf::Table& delTable(Runtime& rt, int n) {
  // The tables must already be open. A number outside 1 to 5 is looked up as an empty alias, and
  // an alias without an area raises the no-alias error rather than returning.
  const char* alias = validTable(n) ? kAliases[n] : "";
  xdb::Area* a = frame::areaOf(rt, alias);
  if (!a) rt.fail(xb::EG_NOALIAS, 1002, alias);
  return *a->table;
}

// Read afresh from the private D on each call. A missing or non-date value gives 0, and since the
// stages take only dates below the limit, a zero limit selects nothing.
int64_t delLimit(Runtime& rt) {
  const Value d = rt.getVarOr("D");
  return d.isDate() ? d.asDate() : 0;
}

// A missing variable counts as not chosen, so the lots of that type get no special treatment.
bool delOption(Runtime& rt, const char* var) {
  return xb::upper(xb::trimmed(rt.getVarOr(var, str("")).asString())) == "D";
}

bool delStopped(Runtime& rt) { return dstate(rt).stopped; }

// Nothing is trimmed here, and callers rely on that: the stages join these values into index keys,
// where the padding of each field counts, and setX needs the blanks of STARE. A missing field
// gives an empty string.
std::string text(dbf::Table& t, const char* field) {
  const int f = t.fieldIndex(field);
  return f < 0 ? std::string() : t.getString(size_t(f));
}

double number(dbf::Table& t, const char* field) {
  const int f = t.fieldIndex(field);
  return f < 0 ? 0 : t.getNumber(size_t(f));
}

// A missing field gives 0, which compares as earlier than any real limit.
int64_t dateOf(dbf::Table& t, const char* field) {
  const int f = t.fieldIndex(field);
  return f < 0 ? 0 : xb::dateFromDtos(t.getDate(size_t(f)));
}

// Keeps a record from being listed twice, which would journal and count it twice. A lot with three
// lines on one invoice marks that invoice three times but leaves one entry.
void Deletion::add(Records& list, int table, uint32_t rec) {
  if (std::find(list.begin(), list.end(), std::pair{table, rec}) == list.end()) list.emplace_back(table, rec);
}

// Writes the collected marks and deletions as one unit. It opens its own transaction unless one is
// already running; then the outer owner must end it or roll it back. False means that the
// transaction could not start and nothing was written. The tables are left on the last record
// touched, so callers must position them again before reading on.
bool Deletion::commit() {
  if (removed_.empty() && marked_.empty()) return true;
  const bool own = !frame::inTransaction(rt_);
  if (own) {
    const Value started = frame::begTransaction(rt_, frame::kDocumentJournal);
    if (!(started.isLogical() && started.asBool())) {
      frame::showError(
          rt_, std::string("Tranzactie ") + frame::kDocumentJournal + " neterminata ! ABANDONARE Stergeri documente");
      dstate(rt_).stopped = true;
      return false;
    }
  }
  try {
    for (auto [n, rec] : marked_) {
      // A record that is about to be deleted needs no mark.
      if (std::find(removed_.begin(), removed_.end(), std::pair{n, rec}) != removed_.end()) continue;
      dbf::Table& t = delTable(rt_, n);
      t.goTo(rec);
      const std::string state = text(t, "STARE");
      // Skips a state that already holds X or has no blank, so it gets neither a journal entry nor
      // a new NB_UPD: "V " becomes "VX", and "VX" is passed over. A table without STARE yields an
      // empty state and is skipped here as well, so the field index used below is never negative.
      if (setX(state) == state) continue;
      // The journal entry comes before the change, here and for the deletions below. Reversed, a
      // crash between the two would leave a change the journal knows nothing about.
      frame::writeTransaction(rt_, kAliases[n], rec, "E");
      t.putString(size_t(t.fieldIndex("STARE")), setX(state));
      if (const int v = t.fieldIndex("NB_UPD"); v >= 0)
        t.putNumber(size_t(v), frame::nextNbUpd(t.getNumber(size_t(v))));
      frame::crashpoint::pass();
    }
    for (auto [n, rec] : removed_) {
      dbf::Table& t = delTable(rt_, n);
      frame::writeTransaction(rt_, kAliases[n], rec, "D");
      t.goTo(rec);
      t.deleteRecord();
      frame::crashpoint::pass();
    }
  } catch (...) {
    // Only a transaction started here is rolled back here. The exception goes on in either case,
    // so an outer owner can undo its own.
    if (own) frame::rollbackOrEnd(rt_);
    throw;
  }
  if (own) frame::endTransaction(rt_);
  // Counted only after the writes have succeeded, so deletions undone by an exception do not
  // appear in the totals.
  for (auto [n, rec] : removed_) delinr(rt_, n);
  return true;
}

// ---- progress

void afinr(Runtime& rt, int n) {
  // Without a window it returns before delTable, so no table is looked up just for display.
  // Padding to the full width wipes what a longer previous record left behind.
  if (!validTable(n) || !dstate(rt).dialog.valid()) return;
  sayIn(rt, 12 + n, kRecordCol, frame::padded(recordText(rt, n, delTable(rt, n)), kRecordWidth));
}

void delinr(Runtime& rt, int n) {
  // The counters live in the private array STERSE, indexed 1 to 5 by table number. Without that
  // array nothing is counted; without a window the count still goes up and only the drawing is
  // skipped.
  const Value counters = rt.getVarOr("STERSE");
  if (!validTable(n) || !counters.isArray()) return;
  const int64_t count =
      int64_t(frame::element(counters, size_t(n)).isNumber() ? frame::element(counters, size_t(n)).asNumber() : 0) + 1;
  frame::setElement(counters, size_t(n), num(double(count)));
  sayIn(rt, 12 + n, kCountCol, frame::alignedRight(count, 6));
}

// Blanks the current records but leaves the totals standing; runStage calls it when a stage is
// done.
void afdel(Runtime& rt) {
  for (int n = kDelTran; n <= kDelInc; ++n) sayIn(rt, 12 + n, kRecordCol, std::string(kRecordWidth, ' '));
}

// ---- the run

void etapa(Runtime& rt, int stage, bool ask) {
  // The range check protects the index into kStages. Answering no skips this stage alone, and the
  // next one is still offered.
  if (stage < 1 || stage > 5 || delStopped(rt)) return;
  showStage(rt, stage);
  if (ask && !askStage(rt)) return;
  runStage(rt, stage);
}

// Returns true on every path, including refused access, an abandoned form and tables that could
// not be opened, so the result does not tell whether anything was deleted.
bool delDolmam(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  frame::NativeScope natives(rt);
  // These privates are how the form, the stages and the counters share their values by name. They
  // must exist before buildForm and last until the run ends.
  rt.declarePrivate("X_OPER", str("O"));
  rt.declarePrivate("D", Value::date(0));
  rt.declarePrivate("DD_OPTC", str("N"));
  rt.declarePrivate("DD_OPTMA", str("N"));
  Value counters = Value::newArray();
  for (int i = 0; i < 5; ++i) counters.arrayPtr()->items.push_back(num(0));
  rt.declarePrivate("STERSE", counters);
  if (!accessTest(rt, str("O"), Value())) return true;

  DelState& s = dstate(rt);
  // A stop flag left set would make etapa return at once for every stage.
  s = DelState{};
  frame::Window w = buildForm(rt);
  frame::begWindow(rt, w);
  // Cleans up on each return and on exceptions. Being declared before the tables, it is destroyed
  // after them, so they are released before the window closes. The state is reset first, so that
  // nothing draws into a window that is ending.
  struct Close {
    Runtime& rt;
    frame::Window w;
    ~Close() {
      dstate(rt) = DelState{};
      frame::endWindow(rt, w);
    }
  } close{rt, w};
  const Value accepted = frame::runWindow(rt);
  if (!(accepted.isLogical() && accepted.asBool())) return true;
  // From here on sayIn has a window to write to; the progress table depends on this coming first.
  s.dialog = w;
  showProgressTable(rt);

  // No other process may use the tables while documents go.
  frame::OpenTables tables(rt);
  if (!tables.use(arrayOf({str("tran"), str("lotm"), str("fac"), str("facr"), str("inc")}), "E")) return true;
  // Nothing is deleted that the log would not show.
  if (!logRun(rt, true)) {
    frame::showError(rt, frame::kLogLocked);
    return true;
  }
  // The order matters. Stages 1 and 2 remove output lines and lots, and stages 3 and 4 delete only
  // receipts without lots and invoices without lines. Skipping an early stage therefore keeps more
  // documents in the later ones.
  for (int stage = 1; stage <= 5 && !delStopped(rt); ++stage) etapa(rt, stage);
  // The closing entry is also written after a stopped run. Its result is not used, as the
  // deletions are already done.
  logRun(rt, false);
  frame::bottomMessage(rt, frame::kInfo, rt.getVarOr("Z_MESANYKEY", str("")).asString(), 0);
  return true;
}

void registerDeletion(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("DELDOLMAM", [](Runtime& rt, xb::Args&) { return Value::logical(delDolmam(rt)); });
  for (int stage = 1; stage <= 5; ++stage)
    reg(("ETAPA" + std::to_string(stage)).c_str(), [stage](Runtime& rt, xb::Args&) {
      // Called by name, a stage asks its question as usual, and the result is true even when the
      // answer was no.
      etapa(rt, stage);
      return Value::logical(true);
    });
  reg("FACR_VERST", [](Runtime& rt, xb::Args& a) {
    // A third argument that is missing or not logical counts as true. Passing false still runs the
    // checks and shows their messages, but deletes nothing. When passed by reference, the argument
    // receives the result.
    const bool ok = facrVerst(rt, a.str(0), a.num(1), !a[2].isLogical() || a[2].asBool());
    if (a.isRef(2)) a.set(2, Value::logical(ok));
    return Value::logical(ok);
  });
  reg("INC_VERST", [](Runtime& rt, xb::Args& a) {
    // The fifth argument follows the same rule as the third of FACR_VERST, default and write-back
    // included.
    const bool ok = incVerst(rt, a.str(0), a.num(1), a.str(2), a.num(3), !a[4].isLogical() || a[4].asBool());
    if (a.isRef(4)) a.set(4, Value::logical(ok));
    return Value::logical(ok);
  });
  reg("SETX", [](Runtime&, xb::Args& a) { return str(setX(a.str(0))); });
  reg("ISX", [](Runtime&, xb::Args& a) { return Value::logical(isX(a.str(0))); });
  reg("AFINR", [](Runtime& rt, xb::Args& a) {
    afinr(rt, int(a.integer(0)));
    return Value();
  });
  reg("DELINR", [](Runtime& rt, xb::Args& a) {
    delinr(rt, int(a.integer(0)));
    return Value();
  });
  reg("AFDEL", [](Runtime& rt, xb::Args&) {
    afdel(rt);
    return Value();
  });
}

}  // namespace shell::docs
