// The stock cards with weighted average cost: the keyed work table `lotf`
// (every row carries its card's sort key CHEIE), its extraction for a period
// with selection filters and grouping flags, the monthly weighted average
// that revalues the month's outputs, the balances and the inventory list.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace ledgers {

using xb::Runtime;
using xb::Value;

void registerAverageCards(Runtime& rt);
// Replaces the plain `lotf` of the schema by the keyed one, for an
// installation whose catalogue chooses the cards with weighted average cost.
void declareKeyedStockCards(frame::Schema& s);

// The catalogue's `lotf` is the keyed one (its key begins with "CHEIE").
bool keyedCards(Runtime& rt);

// The four grouping flags: accounts, locations, groups ("D" or "N"),
// articles ("P" price, "L" lot, blank the article alone).
struct CardFlags {
  char account = 'D', place = 'D', group = 'D', article = ' ';
  std::string text() const { return std::string{account, place, group, article}; }
  static CardFlags of(const std::string& text);
};

// The extraction's criteria: the period, the selection filters and the flags.
struct CardCriteria {
  int64_t from = 0, to = 0;
  std::string account, place, group;
  CardFlags flags;
  bool unfiltered() const;
};

// The 52 characters that name a card: its grouping key padded to 48, then
// the flags. price and receipt are used as the article flag says.
std::string cardGroupKey(const CardFlags& f, const std::string& account, const std::string& place,
                         const std::string& group, const std::string& article, double price,
                         const std::string& receipt);
// The grouping key of the current stock-card row, lot, or output line (with
// the account and group it was given); X_CHEIE from the current card's
// remembered values (the private X_CONT, X_GEST, X_GRUPA, X_CODMAT,
// X_PUSTOC, X_NRTRAN).
std::string lotfCheie(Runtime& rt);
std::string lotmCheie(Runtime& rt, const CardFlags& f);
std::string facrCheie(Runtime& rt, const CardFlags& f, const std::string& account, const std::string& group);
std::string xCheie(Runtime& rt, const CardFlags& f);

// The module's state, read back from the table: its period and flags.
struct CardsPeriod {
  int64_t from = 0, to = 0;
  CardFlags flags;
  bool empty = true;
  bool unfiltered = false;  // position 64 of the first row's key is "X"
};
CardsPeriod cardsPeriod(Runtime& rt);
// LOTF_PER: the period's text; wholeMonth receives 1 for one whole month.
std::string lotfPer(int64_t from, int64_t to, int* wholeMonth = nullptr);

// The extraction's walk, without its form: false when it stopped (the table
// is then left empty) or could not start (left as it was).
bool lotf1Extract(Runtime& rt, const CardCriteria& c);
// LOTF_INC: 1 the work month, 2 a period typed in the form.
void lotf1Inc(Runtime& rt, int kind);

// LOTF_CMPL: the monthly weighted average over the extracted cards. confirm
// false skips the question (scripts, tests); true when the documents were
// rewritten.
bool lotfCmpl(Runtime& rt, bool confirm = true);

// The row values of the keyed cards.
double lotf1ValI(Runtime& rt);
double lotf1ValE(Runtime& rt);

// The listings.
void lotfPrsBal(Runtime& rt);          // LOTF_PRSBAL: the synthetic balance by account
void lotf1PrBal(Runtime& rt, bool a4); // LOTF_PRBAL: the analytic balance
void lotf1PrInv(Runtime& rt);          // LOTF_PRINV: the inventory list
// LIST_STOC: whether the balances show quantities.
bool listStoc(Runtime& rt);

// OP_LOTF1 and its window.
bool opLotf1(Runtime& rt);
void lotf1All(Runtime& rt);
void lotf1View(Runtime& rt);

}  // namespace ledgers
