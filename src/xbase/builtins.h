// Registration of the runtime's built-in functions, one group per file.
#pragma once

#include "xbase/runtime.h"

namespace xb {

void registerCoreFunctions(Runtime& rt);        // EVAL, TYPE, SET, BREAK, ERRORBLOCK, PROCNAME...
void registerStringFunctions(Runtime& rt);      // SUBSTR, AT, STRTRAN, PADR, MEMOLINE...
void registerNumberFunctions(Runtime& rt);      // ROUND, INT, MOD, MAX, SQRT...
void registerConversionFunctions(Runtime& rt);  // STR, VAL, TRANSFORM, DTOC, EMPTY...
void registerDateFunctions(Runtime& rt);        // DATE, TIME, YEAR, CDOW...
void registerArrayFunctions(Runtime& rt);       // ARRAY, AADD, ASCAN, ASORT...
void registerHashFunctions(Runtime& rt);        // HB_HASH-style hash functions
void registerMiscFunctions(Runtime& rt);        // GETENV, DESCEND...
void registerFileFunctions(Runtime& rt);        // FOPEN, FREAD, DIRECTORY, MEMOREAD...
void registerClassicFunctions(Runtime& rt);     // SECS, SOUNDEX, NATIONMSG, MLCTOPOS, __COPYFILE...

// Registers a built-in (marked safe for TYPE()).
inline void builtin(Runtime& rt, std::string_view name, NativeFn fn) { rt.registerFunction(name, std::move(fn), true); }

// The quick form of a built-in, for compiled calls: true with the result when it takes the
// arguments as they are (no references among them), false to leave them to the full call
// (checks, errors, the error block). It calls nothing back and raises nothing, so such a call
// needs no frame of its own. The arguments come by address: a literal or a local is read where
// it stands, without a copy.
using QuickFn = bool (*)(Runtime& rt, const Value* const* args, size_t n, Value& out);
// Registers a built-in with its quick form. constant: the result depends on the arguments
// alone (no setting, no clock), so a call with literal arguments gives one value every time.
void builtin(Runtime& rt, std::string_view name, PlainFn fn, QuickFn quick, bool constant = false);
// The quick form registered with fn, or null; constant, when given, tells whether it is one.
QuickFn quickFormOf(PlainFn fn, bool* constant = nullptr);

}  // namespace xb
