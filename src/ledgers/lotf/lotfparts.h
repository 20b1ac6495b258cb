// What the stock cards' listings share: the current row of `lotf`, look-ups
// that give the table back where it was, and the listing's plumbing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "output/report.h"
#include "xbase/runtime.h"

namespace ledgers {

using xb::Runtime;
using xb::Value;

dbf::Table* cardTable(Runtime& rt, const char* alias);

// The current row of `lotf`.
struct CardRow {
  std::string receipt, group, article, place, journal, type, number;
  int64_t date = 0;
  double in = 0, out = 0, price = 0;
};
CardRow cardRow(Runtime& rt);
// A card: article, location, receipt and accounting price.
std::string cardKey(const CardRow& r);

// A record of an open catalogue sought on an order; the table gets its
// order and record back when the look-up ends.
class Lookup {
 public:
  Lookup(Runtime& rt, const char* alias, const std::string& key, size_t order = 1);
  ~Lookup();
  Lookup(const Lookup&) = delete;
  Lookup& operator=(const Lookup&) = delete;
  bool found() const { return found_; }
  std::string str(const char* field) const;
  std::string trimmed(const char* field) const;
  double num(const char* field) const;

 private:
  dbf::Table* t_ = nullptr;
  size_t order_ = 0;
  uint32_t rec_ = 0;
  bool found_ = false;
};

// The article's name, "???" when it is missing.
std::string articleName(Runtime& rt, const std::string& code, bool* found = nullptr);
// The window's filters from its fourth column on, joined with " si ".
std::string selectionText(Runtime& rt);

// A listing column whose heading is as wide as its values (the picture's
// template, else width) and one blank before it.
Value printColumn(Runtime& rt, const Value& heading, std::function<Value(Runtime&)> value, const std::string& picture,
                  int width = 0);
// A column of two sub-lines, one value above the other.
Value printPair(Runtime& rt, const Value& heading, std::function<Value(Runtime&)> above, const std::string& abovePicture,
                std::function<Value(Runtime&)> below, const std::string& belowPicture);
// Group totals summing the given columns (1-based).
Value zeroTotals(size_t columns, const std::vector<size_t>& summed, int decimals);
// The print object in X_OPRINT, listed over the window's rows after the print dialog.
void runListing(Runtime& rt, const output::NewPrintArgs& a);

}  // namespace ledgers
