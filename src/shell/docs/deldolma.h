// The deletion of old documents: every receipt, lot, output document, output
// line and receipt/payment dated before a limit that the rest of the data no
// longer needs goes, in five stages over the five tables opened exclusively.
// Each document goes with its lines or payments and its "X" mark in one
// journal transaction, so that a crash leaves it whole or gone.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/runtime.h"

namespace shell::docs {

using xb::Runtime;
using xb::Value;

// The tables a deletion run uses, in the numbering of its progress rows.
enum DelTable { kDelTran = 1, kDelLotm = 2, kDelFac = 3, kDelFacr = 4, kDelInc = 5 };

// SETX: the state with "X" in place of its first blank (as it is when it
// already holds one, or has no blank); ISX: whether it holds one.
std::string setX(const std::string& state);
bool isX(const std::string& state);

// DELDOLMAM: the form, the exclusive opening, the log entry and the stages.
bool delDolmam(Runtime& rt);

// The stages over the run's tables, open in their slots, the limit in the
// private D, the options in DD_OPTC and DD_OPTMA. ask false runs the stage
// without its question (the question's own test drives it).
void etapa(Runtime& rt, int stage, bool ask = true);

// FACR_VERST: whether the output lines of a lot (CODMAT + GEST + NRTRAN) let
// it go; when they do, deletes them and marks their documents.
bool facrVerst(Runtime& rt, const std::string& lotKey, double outputs, bool ok);
// INC_VERST: whether the payments of a document (number + kind letter, blank
// for an invoice) let it go; when they do, deletes them (and an invoice's returns).
bool incVerst(Runtime& rt, const std::string& docKey, double paidCurrency, const std::string& currency, double paid,
              bool ok);

// The progress rows: the current record of a table, its counter, and the
// clearing of the current records.
void afinr(Runtime& rt, int table);
void delinr(Runtime& rt, int table);
void afdel(Runtime& rt);

void registerDeletion(Runtime& rt);

}  // namespace shell::docs
