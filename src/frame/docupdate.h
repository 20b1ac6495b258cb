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
#include <vector>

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

// The cash journals' routines that add, cancel or read the payment a
// document's validation makes (called by name: they lie above the
// documents) answer true, or {true}, when they accepted.
bool cashAccepted(const Value& answer);
// Calls such a routine with args and, as its last argument by reference,
// the reason of a refusal; false with *refusal the routine's text answer,
// the reason it handed back, else fallback's text, else "refuzata".
bool callCashRoutine(Runtime& rt, const std::string& routine, xb::Values args, const Value& fallback,
                     std::string* refusal);

// The tables a validation locks whole: each unlocked when the run ends,
// however it ends.
class UpdateLocks {
 public:
  explicit UpdateLocks(Runtime& rt) : rt_(rt) {}
  UpdateLocks(const UpdateLocks&) = delete;
  UpdateLocks& operator=(const UpdateLocks&) = delete;
  ~UpdateLocks();
  // Selects the alias's work area and locks its table (the user may retry);
  // false when refused.
  bool lock(const std::string& alias);

 private:
  Runtime& rt_;
  std::vector<std::string> aliases_;
};

// "Asteptati !" on the bottom row while a validation runs; the row as it
// was comes back when it ends, however it ends.
class UpdateProgress {
 public:
  explicit UpdateProgress(Runtime& rt);
  UpdateProgress(const UpdateProgress&) = delete;
  UpdateProgress& operator=(const UpdateProgress&) = delete;
  ~UpdateProgress();

 private:
  Runtime& rt_;
  std::string image_;
};

}  // namespace frame
