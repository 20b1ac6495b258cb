// The lists catalogue lst and its list files "<LISTCODE>.LST" in the lists
// directory, and the print utility over them: reprinting a stored list with
// its own initialisation bytes and a page range, handing it to the user's
// print commands, viewing it and deleting it.
//
// Script routines: Z_PRINT, INLIST, LIST_DPRINT, LIST_PRINT, LIST_PPRINT,
// EXEC_PPRINT, LIST_IMPL, X_VIEWLIST, LIST_DELETE, VF_LST3, LST_INIT,
// LST_READ, LST_WRITE, HLP_PRAPL.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace output {

using xb::Runtime;
using xb::Value;

// The directory of the catalogue entry lst, with its separator ("" when none).
std::string listsDirectory(Runtime& rt);
// Registers or updates the list of a print object in lst.
void inList(Runtime& rt, const Value& o);

// Finds a list by code in lst (open in its catalogue work area). Not found:
// the record pointer goes back. A found row that does not match ends the
// program (damaged indexes).
bool vfLst3(Runtime& rt, const std::string& code, std::string* foundCode = nullptr, int* nbUpd = nullptr);

// Prints pages first..last (0: to the end) of the current lst row to the printer.
bool listPrint(Runtime& rt, int first, int last);
// Runs a print command ("PRINT...") on the current lst row.
bool execPPrint(Runtime& rt, const std::string& code);
// The default script of "PRINT1".
std::string listImpl(Runtime& rt);
// Views the current row's list file in the text viewer.
bool viewList(Runtime& rt);
bool listDelete(Runtime& rt);

void registerLists(Runtime& rt);

}  // namespace output
