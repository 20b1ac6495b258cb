// The spread of an amount received from a client over the client's open
// lei invoices (increp.cpp), and the sums of validated receipts and
// payments that print forms call (incsum.cpp).
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace payments {

using xb::Runtime;
using xb::Value;

// Elements of an allocation row, 1-based as scripts index it.
namespace allocRow {
inline constexpr size_t PartnerType = 1, Partner = 2, Name = 3, FiscalCode = 4, Type = 5, Number = 6, Date = 7,
                        Total = 8, Collected = 9, Allocated = 10;
}

// Z_INCMREPS: the rows of the client's open lei invoices up to the date,
// the amount spread over them oldest first; with the list the user
// corrects the spread. False with the message when it cannot run.
bool incMReps(Runtime& rt, const Value& firm, const Value& amount, const Value& date, Value& rows, double& rest,
              std::string& message, bool withList);
// The list over the allocation state (the privates RA_MATRICE, RN_SUMA, ...).
void allocationList(Runtime& rt);
// The list's keys: SELDESEL, MODIFSUMA; the rest and the redraw: CALCNEREP, REFRFER.
void selDesel(Runtime& rt);
void modifSuma(Runtime& rt);
void calcNeRep(Runtime& rt);
void refrFer(Runtime& rt);
void registerIncRep(Runtime& rt);

// XI_SUMAIP: the total SUMA (and count) of the validated records of kind
// "I" or "P" of the journal (a family: all its journals), of the date,
// partner and paid document when given (NIL: any). The caller's name
// heads the message that ends the program on a wrong parameter.
double xiSumaIp(Runtime& rt, const std::string& caller, const std::string& kind, const Value& journal,
                const Value& date, const Value& partner, const Value& document, int* count);
// XI_SUMAMULTIIP on the current inc record: the number (the base of a
// split set), the totals of the set, the invoices it pays; false with the
// message when a member is not validated or is a cash receipt of another date.
struct MultiSum {
  std::string number, invoices, message;
  double lei = 0, val = 0;
};
bool xiSumaMultiIp(Runtime& rt, MultiSum& out);
void registerIncSum(Runtime& rt);

}  // namespace payments
