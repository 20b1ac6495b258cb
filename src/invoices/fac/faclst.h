// The output documents' listings: the list of documents, the invoices
// still to collect (from their stored amounts or as at a date) and those
// overdue with their ageing, the sales journal with its VAT classes, and
// the user lists.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace invoices {

using xb::Runtime;
using xb::Value;

// ---- facjur.cpp
struct SaleLine {
  std::string vatType, article;
  double base = 0, vat = 0, rate = 0;
};
struct SaleDoc {
  std::string type, number, listCodes, currency;
  double total = 0, vat = 0;  // VALINC, VALICM
  std::vector<SaleLine> lines;
};
// The VAT classes of the sales journal.
struct SaleSplit {
  double total = 0, exempt1 = 0, exempt2 = 0, exempt3 = 0, special2 = 0, special3 = 0, stdBase = 0, stdVat = 0,
         redBase = 0, redVat = 0, aBase = 0, aVat = 0, bVat = 0;
};
// A document's bases and VAT by its lines' VAT types and its list codes'
// letters "a", "b", "s"; errors receive the journal's error lines.
SaleSplit classifySale(const SaleDoc& d, double standard, double reduced, double tolerance,
                       std::vector<std::string>& errors);
bool facPrJur(Runtime& rt, const std::string& kind);

// ---- faclst.cpp
bool facPrint(Runtime& rt);
bool facPrNeinc(Runtime& rt, bool lei);
bool facPrScad(Runtime& rt, bool lei);
bool facRepo(Runtime& rt);

void registerFacLists(Runtime& rt);

}  // namespace invoices
