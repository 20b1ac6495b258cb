// The validation run of a document under the journal transaction.
#include "frame/docupdate.h"

#include <memory>

#include "frame/entity.h"
#include "frame/journal.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/catalogue.h"
#include "frame/messages.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// NIL or any other non-logical answer counts as not done, so only a logical true lets the caller
// go on.
bool started(const Value& v) { return v.isLogical() && v.asBool(); }

}  // namespace

void rollbackOrEnd(Runtime& rt) {
  if (!inTransaction(rt)) return;
  if (started(rollbackTransaction(rt, currentTransaction(rt)))) return;
  xdb::workAreas(rt).closeAll();
  zEnd(rt, 1, std::string("Eroare restaurare tranzactie: ") + kDocumentJournal + " !");
}

UpdateOutcome runDocumentUpdate(Runtime& rt, const DocumentUpdate& u, bool ownTransaction, std::string* error) {
  std::string message;
  if (ownTransaction && !started(begTransaction(rt, kDocumentJournal))) {
    if (error) *error = std::string("Tranzactie ") + kDocumentJournal + " neterminata ! " + u.busyText;
    return UpdateOutcome::Busy;
  }
  bool ok = false;
  bool logged = false;
  try {
    ok = !u.body || u.body(rt, message);
    // The entry is opened only once the writes succeeded; when it cannot be,
    // nothing of the run stays: a document's lines are never left written
    // without their header.
    if (ok && !(logged = logLock(rt))) message = kLogLocked;
    if (ok && logged) {
      // The header's writes may select other work areas; the one current here is put back so that
      // the closing mark is written from the same area as the opening one.
      const int area = xdb::workAreas(rt).currentArea();
      zLog(rt, "<", Value(), Value::string(u.logText ? u.logText(rt) : std::string()));
      if (u.writeHeader) u.writeHeader(rt);
      xdb::workAreas(rt).selectArea(area);
      zLog(rt, ">");
      logUnlock(rt);
    }
  } catch (...) {
    // A run-time error inside the run: its writes go, the error goes on.
    if (ownTransaction) rollbackOrEnd(rt);
    throw;
  }
  // ok without logged means the writes succeeded but the log stayed locked; both cases are undone
  // the same way, and message already holds the reason.
  if (!ok || !logged) {
    if (ownTransaction) rollbackOrEnd(rt);
    if (error) *error = message;
    return UpdateOutcome::Failed;
  }
  if (ownTransaction) endTransaction(rt);
  return UpdateOutcome::Done;
}

bool cashAccepted(const Value& answer) {
  if (answer.isLogical()) return answer.asBool();
  if (answer.isArray()) return element(answer, 1).isLogical() && element(answer, 1).asBool();
  return false;
}

bool callCashRoutine(Runtime& rt, const std::string& routine, xb::Values args, const Value& fallback,
                     std::string* refusal) {
  // The reason is shared with the argument list, so what the routine writes into it can still be
  // read after args has been moved away.
  auto reason = std::make_shared<Value>(Value::string(""));
  args.push_back(Value::ref(reason));
  const Value r = rt.callUpward(routine, std::move(args));
  if (cashAccepted(r)) return true;
  auto text = [](const Value& v) { return xb::trimmed(v); };
  std::string why;
  // The first source that applies wins, and a string answer is taken even when blank: {.F., "
  // lipsa "} gives "lipsa" whatever the reference or the fallback holds.
  if (r.isString())
    why = text(r);
  else if (r.isArray() && element(r, 2).isString())
    why = text(element(r, 2));
  else if (!text(*reason).empty())
    why = text(*reason);
  else if (!text(fallback).empty())
    why = text(fallback);
  else
    why = "refuzata";
  if (refusal) *refusal = why;
  return false;
}

UpdateLocks::~UpdateLocks() {
  for (const std::string& a : aliases_)
    if (dbf::Table* t = tableOf(rt_, a)) t->unlockAll();
}

bool UpdateLocks::lock(const std::string& alias) {
  xdb::workAreas(rt_).selectArea(slotOf(rt_, alias));
  if (!filLock(rt_, Value())) return false;
  // Remembered only once locked, so the destructor leaves alone a table whose lock was refused.
  aliases_.push_back(alias);
  return true;
}

// The row is saved in the initializer list, before the message in the body covers it; the other
// way round the destructor would put the message back.
UpdateProgress::UpdateProgress(Runtime& rt) : rt_(rt), image_(saveBottom(rt)) {
  bottomMessage(rt, kInfo, "Asteptati !", std::nullopt);
}

UpdateProgress::~UpdateProgress() { restoreBottom(rt_, image_); }

}  // namespace frame
