// The update journal: a named transaction whose before-images go to
// <name>.JUR in the journal directory, so that an update interrupted by a
// crash can be rolled back by the next process. One transaction of a name
// runs at a time in the installation: its lock table <name>.DBF is held
// exclusively (alias jrn) while it lasts.
//
// The file's layout is in frame/journal_format.h. Every write leaves 18 "#"
// after the last record, in the same write as the record and its checked
// image, so a record torn by a crash is not part of the chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "frame/frame.h"
#include "frame/journal_format.h"

namespace frame {

inline constexpr int64_t kJurCrRecNb = 1000000;  // default of Z_JURCRRECNB

// Z_BEGTRANSACTION: true started, false a journal of that name exists, NIL
// when the lock table could not be opened.
Value begTransaction(Runtime& rt, const std::string& name);
// Z_WRITETRANSACTION: journals one change before it is made ("A" right after the append).
void writeTransaction(Runtime& rt, const std::string& alias, int64_t recno, const std::string& op);
// Z_ADDREC on the current work area (the table of alias), journaled inside a running
// transaction. On a table this process holds locked whole, the entry "A" for the number the
// record will take is written before the append, so that a kill between the two leaves either
// no record or one the rollback deletes, never a live blank one; on any other table only the
// record the append gave can be named (another process may append first). False when the
// append is refused.
bool addRecJournaled(Runtime& rt, const std::string& alias, const Value& seconds = Value());
// Z_ENDTRANSACTION: commits and erases the journal.
void endTransaction(Runtime& rt);
// Z_ROLLBACKTRANSACTION: true rolled back (or nothing to do), false a table
// could not be opened or locked (the journal is kept), NIL no lock table.
Value rollbackTransaction(Runtime& rt, const std::string& name);
// Z_EXISTTRANSACTION: true / false / NIL (another process holds the lock
// table); info receives {station, application code, date, time "hh:mm"}.
Value existTransaction(Runtime& rt, const std::string& name, Value* info = nullptr);

// X_FREAD: exactly n bytes from a descriptor, else the program ends
// ("Fisier " + what + " distrus").
std::string xFRead(Runtime& rt, int fd, size_t n, const std::string& what = "jurnal");
// X_FWRITE: opens the journal, writes data at offset and closes it; every
// file operation is checked (the program ends on a file error).
void xFWrite(Runtime& rt, const std::string& file, uint64_t offset, const std::string& data);
// The before-image of the current record of t.
std::string beforeImage(const dbf::Table& t);
// X_RESTOLDFIELDS: puts a before-image back into the current record (memos untouched).
void restoreOldFields(dbf::Table& t, const std::string& image);

bool inTransaction(Runtime& rt);
// The name of the running transaction ("" outside one) and the offset of its next record.
std::string currentTransaction(Runtime& rt);
uint64_t journalWriteOffset(Runtime& rt);
// Aliases that reached the critical record number in the running transaction.
std::vector<std::string> criticalAliases(Runtime& rt);
// Files of a transaction name in the catalogued journal directory.
std::string journalFile(Runtime& rt, const std::string& name);
std::string lockTableFile(Runtime& rt, const std::string& name);

// Crash tests: every write step of the journal (and any step a test adds
// between its own table writes) passes here; once armed, the process kills
// itself with SIGKILL at the given step. Inert unless armed.
namespace crashpoint {
void arm(long step);  // 0 disarms; the count restarts either way
long passed();        // steps since the last arm
void pass();
}  // namespace crashpoint

void registerJournal(Runtime& rt);

}  // namespace frame
