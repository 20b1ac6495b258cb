// The receipts' listings: the list of receipts, the supplier documents to
// pay (now or as at a date) and overdue with their ageing, the purchases
// journal with its VAT split, and the user lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "receipts/worktable.h"
#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// ---- tranjur.cpp
// One lot of a receipt as the journal splits its VAT: the article's VAT
// type and the lot's value at the row's price.
struct JurLot {
  std::string code, vatType;
  double value = 0;
};
// The figures TRAN_COTECALC splits for one row of the journal.
struct CoteInput {
  char part = 'F';  // 'F' supplier, 'V' customs, 'C' expenses
  std::string receipt, listCodes;
  double total = 0, base = 0, vat = 0;
  bool hasLots = false;
  std::vector<JurLot> lots;
  bool facExtN = false;  // FAC_EXT "N...": customs value joins the foreign purchase's total
  double standard = 0, reduced = 0, tolerance = 100;
};
struct CoteSplit {
  double total = 0, exempt = 0, stdBase = 0, stdVat = 0, redBase = 0, redVat = 0, specialBase = 0, specialVat = 0;
};
// TRAN_COTECALC: the row's split; errors receive the journal's error lines.
CoteSplit tranCoteCalc(const CoteInput& in, std::vector<std::string>& errors);
// The journal period of a work date: first and last day.
void journalPeriod(int64_t work, bool quarter, int64_t* first, int64_t* last);
// "luna: <month> <year>" or "trimestrul: <first>-<last> <year>".
std::string periodHeading(int64_t first, int64_t last, bool quarter);
bool tranPrJur(Runtime& rt, const std::string& kind);
// TRAN_COTECALC by name.
void registerJournalRoutines(Runtime& rt);

// ---- tranlst.cpp
bool tranPrint(Runtime& rt);
bool tranPrPla(Runtime& rt, bool lei);
bool tranPrScad(Runtime& rt, bool lei);
bool tranRepo(Runtime& rt);
// The work table of the unpaid lists ("tplsc"): the ageing accumulators
// I1..In; by supplier with its index on the partner and receipt date.
extern const char* const kTranpsFailed;
std::unique_ptr<WorkTable> tranpsTable(Runtime& rt, size_t intervals, bool bySupplier);
// The parts of the receipts the browse shows (every receipt without one)
// into out: unpaid from the stored amounts (at 0) or as at the date, or
// overdue at the date (quick: from the stored amounts); the rows written.
size_t extractUnpaid(Runtime& rt, bool lei, int64_t at, bool overdue, bool quick, dbf::Table& out);

void registerTranLists(Runtime& rt);
// ---- tranextract.cpp: the lists' extraction and journal steps by name.
void registerTranListSteps(Runtime& rt);

}  // namespace receipts
