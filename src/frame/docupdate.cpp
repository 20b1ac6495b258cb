// The validation run of a document under the journal transaction.
#include "frame/docupdate.h"

#include "frame/entity.h"
#include "frame/journal.h"
#include "frame/oplog.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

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
  if (!ok || !logged) {
    if (ownTransaction) rollbackOrEnd(rt);
    if (error) *error = message;
    return UpdateOutcome::Failed;
  }
  if (ownTransaction) endTransaction(rt);
  return UpdateOutcome::Done;
}

}  // namespace frame
