// The partner sheets: the work tables `facf` (clients, from the invoices and
// their receipts) and `furf` (suppliers, from the goods receipts and their
// payments), rebuilt by an extraction whose criteria every row carries; the
// grouping keys, the window with its views and the view of a row. One
// implementation serves both sides.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace ledgers {

using xb::Runtime;
using xb::Value;

enum class Side { Clients, Suppliers };

// The side's work table, "facf" or "furf", and the words its texts use.
const char* sheetAlias(Side side);

// The criteria of an extraction, stored in every row as FILTRU (58) and GRUPARE (5).
struct SheetCriteria {
  int64_t from = 0, to = 0;
  char part = ' ';          // suppliers: "F", "V", "C" or blank
  char partnerType = ' ';   // " FPGS"
  std::string partnerCode;  // 7
  std::string firmType;     // 10
  std::string account;      // 11
  char currencyKind = ' ';  // "L", "V" or blank
  std::string journal;      // 5
  std::string docType;      // 5
  char mode = ' ';          // clients: "D" by document date
  std::string grouping = "     ";

  std::string filtru() const;
  static SheetCriteria of(const std::string& filtru, const std::string& grupare);
  // Any criterion besides the period: receipts are then read per document.
  bool filtered() const;
};

// The typical extraction of a letter ("F", "B", "P", "D", "E", "R", "O", "I",
// "T") and currency kind ("V" currency, else lei or all): its grouping levels
// 1 to 4 and the mode.
bool typicalGrouping(char letter, char currencyKind, std::string* grouping, char* mode);

// PE_MULTIPLU: no criterion repeats ("D" and "E" are one criterion).
bool peMultiplu(const std::string& grouping);
// DIF_FAVNEF: a positive difference is favourable, a negative one unfavourable.
void difFavNef(double difference, double* favourable, double* unfavourable);

// A row's values that the group keys are built from.
struct KeyFields {
  std::string account, currency, order, partnerType, partner, name, number, part;
};
// The group key of the grouping's levels.
std::string groupKey(const std::string& grouping, const KeyFields& k);
// GRC_CHEIE0: the group title ("Cont/Moneda/...") and the fields of each level.
std::string groupTitle(Side side, const std::string& grouping, bool withName, std::vector<std::vector<std::string>>* fields);
// GRC_CHEIE: the current sheet row's key as text, levels by "/", fields by "-".
std::string groupText(Runtime& rt, Side side, const std::vector<std::vector<std::string>>& fields);

// The extraction without its dialog: empties the work table and rebuilds it.
// False when the log entry was refused or Esc stopped it (table left empty).
// The work table, the documents, `inc` and the partner catalogues are open.
bool sheetExtract(Runtime& rt, Side side, const SheetCriteria& c);
// FACF_EXTRAGE / FURF_EXTRAGE: "V" shows the criteria of the current row,
// "N" a new extraction of the currency kind and typical letter, "R" repeats.
bool sheetExtrage(Runtime& rt, Side side, char mode, char currencyKind, char letter);

// FACF_SELECTIE: the criteria of the current extraction for headings.
std::string sheetSelection(Runtime& rt, Side side);
// FACF_FILT: the view filter on the current row.
bool sheetFilt(Runtime& rt, Side side);
// The revaluation method of the side ("1" or "2"), read once; reset forgets it.
std::string reevTip(Runtime& rt, Side side, bool reset = false);

// OP_FACF / OP_FURF and their window FACF_ALL / FURF_ALL.
bool opSheets(Runtime& rt, Side side, const std::string& op);
void sheetsAll(Runtime& rt, Side side);
// BLDPULL1: the screen's " Extragere" pull-down on its own, its choice run.
void extractionsPulldown(Runtime& rt, Side side);
// FACF_VIEW / FURF_VIEW: the read-only form of the current row.
void sheetView(Runtime& rt, Side side);
// PE_HLP: the list of grouping criteria, typed into the field.
bool peHlp(Runtime& rt);

// The period-end runs over an extraction grouped down to documents (facfreev.cpp):
// FACF_REEV / FURF_REEV by the side's method, the methods on their own, and
// FACF_PROV; true when every record was written.
bool sheetReev(Runtime& rt, Side side);
bool sheetReev1(Runtime& rt, Side side);
bool sheetReev2(Runtime& rt, Side side);
bool facfProv(Runtime& rt);

// The late-payment penalties listing (facfpen.cpp): FACF_PENAL / FURF_PENAL,
// the parameters form (false on Esc), the days of the current row under the
// running balances, and the group headers and footers of the listing.
void sheetPenal(Runtime& rt, Side side);
bool sheetParPen(Runtime& rt, Side side, double* rate, int64_t* date);
// One row of the walk as the days are counted from it.
struct PenaltyRow {
  std::string kind;  // TIPINR
  int64_t date = 0, nextDate = 0, due = 0;
  double balance = 0;  // the running balance after the row
};
long penaltyDays(const PenaltyRow& r, int64_t from, int64_t calcDate);
long sheetZile(Runtime& rt, Side side);
// The side of the penalties listing under way (clients when none).
Side penaltySide(Runtime& rt);
std::string bldPenGrBeg(Runtime& rt, Side side, int level, bool continued);
std::string bldPenGrEnd(Runtime& rt, Side side, int level);

void registerPartnerSheets(Runtime& rt);

}  // namespace ledgers
