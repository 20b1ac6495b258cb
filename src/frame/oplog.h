// The operation log: the events table (alias zlog, slot FIL_ZLOG) with one
// record per operation of every user, opened ("<") when the operation
// starts and closed (">") when it ends, so that an operation cut short by a
// crash stays visibly open. Sequence numbers are taken under the table lock.
#pragma once

#include <string>

#include "frame/frame.h"

namespace frame {

// X_OPER, or "?" when there is no such variable.
std::string xOper(Runtime& rt);
// Logging applies to this operation letter (XLOG() asks for XOPER()'s).
bool logActive(Runtime& rt, const std::string& letter);
bool xLog(Runtime& rt);

// Z_LOGSTATE: sets the flags given as logicals; returns the previous "on" flag.
bool logState(Runtime& rt, const Value& on = {}, const Value& viewPrint = {});
bool logVpState(Runtime& rt);

// Z_LOGLOCK: opens the events table and locks it ("R": the current record
// only); true at once when logging is not active.
bool logLock(Runtime& rt, const std::string& mode = "");
// Z_LOG: "<" appends an entry, "?" asks whether ours is still open, "-"
// replaces its text, ">" closes it.
bool zLog(Runtime& rt, const std::string& what, const Value& lKey = {}, const Value& text = {}, const Value& alias = {},
          const Value& name = {});
void logUnlock(Runtime& rt);
void logClose(Runtime& rt);

// The sequence number text of this process's last entry ("" before one).
std::string lastLogEntry(Runtime& rt);

// The abnormal-end record of Z_END ("!" under the log lock). A log that
// fails, even by ending the program itself, never stops the end in progress
// and is not tried again from inside.
void logAbnormalEnd(Runtime& rt, const std::string& message);

void registerOpLog(Runtime& rt);

}  // namespace frame
