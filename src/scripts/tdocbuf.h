// The working copy of a document type: private variables named after the
// fields of tdoc (TDOC_NRJUR ... TDOC_NB_UPD, the open flag as "D"/"N"), the
// page values of its print forms and its journal's name and version. Print
// code reads them after TDOC_READ.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "scripts/tdoclib.h"

namespace scripts {

// The page-value variables, in the stored order of "PgDescr:".
inline constexpr std::array<const char*, 11> kPageVars{"TDOC_LUPG", "TDOC_LAPG", "TDOC_LUTXT", "TDOC_LATXT",
                                                       "TDOC_MSUS", "TDOC_MJOS", "TDOC_MSTI",  "TDOC_MSTP",
                                                       "TDOC_MDRI", "TDOC_MDRP", "TDOC_NREX"};

// The sections a model keeps: "A" all, blank only the posting formulas,
// "B".."Z" the print form's.
bool modelKeeps(const std::string& model, const std::string& section);

// TDOC_INIT: a blank working copy with the default page values.
void tdocInit(Runtime& rt);
// TDOC_READ: the working copy of the current record of tdoc.
void tdocRead(Runtime& rt);
// After the fields are read: the open flag as "D"/"N", the page values and
// the journal's name and version.
void completeWorkingCopy(Runtime& rt);
// The page values of the working copy, and setting them.
PageValues workingPage(Runtime& rt);
void setWorkingPage(Runtime& rt, const PageValues& p);
// The memo as stored: the sections the model does not use removed and, for
// a model other than blank, the page values written. False when the page
// values would pass the memo's limit (the memo is kept without them).
bool storedMemo(Runtime& rt, std::string& memo, const std::string& model);
// TDOC_WRITE: stores the working copy into the current record of tdoc
// (locked by the caller). False, after the message, when the page values
// did not fit.
bool tdocWrite(Runtime& rt);

// The working copy's print form ("MODEL") holds some text: without one a
// print would write an empty list. printFormMissing: the message saying so,
// for the type key (journal 5, code 5, model).
bool hasPrintForm(Runtime& rt);
std::string printFormMissing(const std::string& key);

void registerTypeBuffer(Runtime& rt);

}  // namespace scripts
