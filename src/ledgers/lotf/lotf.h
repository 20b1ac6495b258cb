// The plain stock cards: the work table `lotf` rebuilt from the lots, their
// receipts and the output lines that draw on them, its window, the view of a
// row and the listings (cards, movements, balances, inventory).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/window.h"
#include "xbase/runtime.h"

namespace ledgers {

using xb::Runtime;
using xb::Value;

void registerStockCards(Runtime& rt);

// The grouping codes of the extraction: location "G" or blank, "G" group or
// "C" account or blank, "L" lot or blank (by price).
struct Grouping {
  bool byLocation = false;
  char groupOrAccount = ' ';
  bool byLot = false;
  static Grouping of(const std::string& code);
};

// GRUPARE: the grouping chosen in "CRITERII DE GRUPARE", or "" on Esc. The
// groupings by group or account are offered only when the table has GRUPA.
std::string grupare(Runtime& rt);
// The extraction's walk, without its dialogs: empties `lotf` and writes the
// rows of every lot of `lotm` (in its current order, from the first) that
// selected keeps, inside one log entry. False when the log entry was refused
// or Esc stopped it (the table is then left empty).
bool lotfExtract(Runtime& rt, const Grouping& g, const std::function<bool(Runtime&)>& selected);
// LOTF_INC: grouping, the lot selection, then the extraction.
void lotfInc(Runtime& rt);

// Values of the current row at its accounting price.
double lotfValI(Runtime& rt);
double lotfValE(Runtime& rt);

// SEL_LOTM: the lot selection window; its filters choose the lots walked.
bool selLotm(Runtime& rt, int top, int left, int bottom, frame::Window* selection, const std::string& grouping);

// The listings over the window's rows; n is 1 without and 6 with the month breakdown.
void lotfPrint(Runtime& rt, int n);  // LOTF_PRINT: the cards
void lotfPms(Runtime& rt, int n);    // LOTF_PMS: movements and stocks
// LISTEM: the movements by month from the given year and month, without asking.
void listem(Runtime& rt, const std::string& year, const std::string& month);
// TITLU: the lines that head a card's page, for the current row.
std::vector<std::string> titlu(Runtime& rt, const std::string& selection, int width);
void lotfPrBal(Runtime& rt);         // LOTF_PRBAL: the analytic balance
void lotfPrSin(Runtime& rt);         // LOTF_PRSIN: the synthetic balance
void lotfPrInv(Runtime& rt);         // LOTF_PRINV: the inventory list

// OP_LOTF0 and its window.
bool opLotf0(Runtime& rt);
void lotf0All(Runtime& rt);
// LOTF_REPO: the installation's report forms over the cards.
void lotfRepo(Runtime& rt);
void lotf0View(Runtime& rt);

}  // namespace ledgers
