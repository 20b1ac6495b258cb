// A year of a trading firm for the ledger benchmarks: lots and their
// receipts (some imports with their customs, some with transport expenses),
// output documents with their lines drawn from the lots received before them
// (a tenth of them transfers between own locations), the receipts that
// settle the invoices and the payments of the receipts' parts. Written
// straight into the tables of a new data directory, then indexed.
#pragma once

#include <string>

#include "frame/schema.h"
#include "xbase/runtime.h"

namespace benchledgers {

struct YearSize {
  int lots = 40000, documents = 25000, lines = 250000, payments = 30000, supplierPayments = 6000;
  int articles = 2000, places = 10, clients = 1000;
  // The same year in proportion (at least one of each).
  YearSize scaled(double factor) const;
};

// The tables the year needs, the stock cards in their keyed form.
void declareYearTables(frame::Schema& s);
// The routines of every layer the ledgers call.
void registerYearRoutines(xb::Runtime& rt);
// Fills the tables of the data directory (catalogue loaded) and indexes them.
void buildYear(xb::Runtime& rt, const std::string& dir, const YearSize& size);

}  // namespace benchledgers
