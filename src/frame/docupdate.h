// The validation or cancellation run of a document: its writes (lines,
// formulas, header) made inside the journal transaction, so that a crash
// or a failed step leaves the document and everything it changed as they
// were. Only when the writes succeeded is the operation-log entry opened,
// the header written inside it and the transaction ended. Any failure rolls
// the transaction back; a rollback that fails ends the program, for the
// next start to restore the journal. Inside a transaction of the caller (a
// package import) the run neither begins nor ends one: a failure is left
// to the caller, which abandons and rolls back its own.
#pragma once

#include <functional>
#include <string>

#include "frame/frame.h"

namespace frame {

inline constexpr const char* kDocumentJournal = "JURDOLMA";

struct DocumentUpdate {
  // After "Tranzactie JURDOLMA neterminata ! " when an unfinished one exists.
  std::string busyText = "ABANDONARE Validare/Anulare";
  // The writes before the header, inside the transaction: false fails the
  // run with the message put in error (none: the step said its own).
  std::function<bool(Runtime&, std::string& error)> body;
  // The log entry's text, once the body succeeded.
  std::function<std::string(Runtime&)> logText;
  // The header's writes, inside the log entry. The current work area when
  // the entry opens is the document's table (the entry's key).
  std::function<void(Runtime&)> writeHeader;
};

enum class UpdateOutcome {
  Done,      // written and committed
  Busy,      // another transaction unfinished: nothing was done
  Failed,    // rolled back (or, inside the caller's transaction, left to it)
};

// Runs the update; error receives the message of a failure (for the caller
// to show after releasing its locks). ownTransaction false: inside the caller's.
UpdateOutcome runDocumentUpdate(Runtime& rt, const DocumentUpdate& u, bool ownTransaction, std::string* error);

// Rolls the running transaction back; a failed rollback closes every table
// and ends the program with "Eroare restaurare tranzactie: JURDOLMA !".
void rollbackOrEnd(Runtime& rt);

}  // namespace frame
