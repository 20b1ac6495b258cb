// What the partner sheets' listings share: the current row of the sheet
// table, the listing under way with its running balances and its structure
// check, the walkers that step the listing engine over the rows, and the
// common preparation (access, parameters, the window's filters).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ledgers/facf/facf.h"
#include "output/report.h"

namespace ledgers {

// The current row of the side's sheet table.
struct SheetLine {
  std::string kind, tippart, partner, name, account, currency, order, jur, nr, tipfact, tipdoc, nrdoc, jurip, nrfila;
  int64_t date = 0, datadoc = 0, due = 0;
  double curs = 0, valfac = 0, dolfac = 0, valpla = 0, dolpla = 0, valtva = 0, vatdue = 0, difcurs = 0, fav = 0,
         nef = 0;
  bool opening() const { return kind == "B3+"; }
  bool closing() const { return kind == "D2 "; }
  bool movement() const { return !opening() && !closing(); }
  KeyFields keys() const { return {account, currency, order, tippart, partner, name, nr, tipfact}; }
};
// The current row of the side's table; the reference holds until the next row is read.
const SheetLine& sheetLine(Runtime& rt, Side side);

// The figures of one group as BAL_SKP reads them.
struct GroupBalance {
  double openLei = 0, invLei = 0, paidLei = 0, closeLei = 0, overdueLei = 0, overdueVat = 0;
  double openCur = 0, invCur = 0, paidCur = 0, closeCur = 0, fav = 0, nef = 0;
  int64_t invoiceDate = 0, dueDate = 0;
  double openVat = 0, periodVat = 0, periodVatDue = 0, closeVat = 0;
  std::string journal, number, part;
  // The VAT share of the closing balance.
  double vatShare() const;
  void add(const GroupBalance& b);
};

// One listing under way.
struct SheetListing {
  Side side = Side::Clients;
  std::string grouping;  // GRUPARE without blanks
  char last = ' ';
  int view = 1;
  bool a4 = true, vat = false, structureError = false, method2 = false;
  bool totalled = false;  // the whole list's total was printed
  int64_t from = 0, to = 0;
  // Running balances: one cell per group level (1 the whole list, 2 the group).
  double sld[3] = {0, 0, 0}, sldTva[3] = {0, 0, 0}, dolSld[3] = {0, 0, 0};
  double curs = 0;  // X_CURS: the closing rate of the last group
  GroupBalance bal;  // the line's figures in the balances
  // The row-sequence check: the previous row's kind and key.
  std::string prevKind = "D2 ", prevKey;
  bool started = false;
  // The row last read, by record number.
  uint32_t cachedRec = 0;
  SheetLine cached;
  std::string key(const SheetLine& l) const;
  std::string levelKey(const SheetLine& l, size_t levels) const;
};

// The listing the walkers work on (none outside a listing).
SheetListing* currentListing(Runtime& rt);

// The table of the side under the listing's filters: its end and a step.
bool sheetsEof(Runtime& rt);
void sheetsSkip(Runtime& rt);
uint32_t sheetsRecno(Runtime& rt);
void sheetsGoTo(Runtime& rt, uint32_t rec);

// SKIP_ERR: the message, the table at its end, the total relabelled.
void skipErr(Runtime& rt);
// FFP_SKIP: the next row of the plain list (closing rows stepped over).
void ffpSkip(Runtime& rt, bool first);
// FP_SKP: the next row of the sheets, the sequence checked.
void fpSkp(Runtime& rt, bool first);
// CALC_SLD: the current row added to the running balances of every level.
void calcSld(Runtime& rt);
// BAL_SKP: reads the group from its opening row into the listing's figures
// and leaves the table on its closing row; false after a structure error.
bool balSkp(Runtime& rt, GroupBalance* out);
// BLD_GROUP: the listing's groups for each grouping level but the last.
void bldGroup(Runtime& rt, Value& groups, size_t levels, size_t columns, const std::vector<size_t>& summed);
// SF_CAPTABEL: the headings drawn as boxes, the last one closed.
void sfCapTabel(Value& columns);
// The label of the whole list's total.
std::string totalLabel(Runtime& rt);

// The common preparation and its undoing: access with letter "P", the side's
// parameters, the listing, the window's filters cleared but for those that
// select whole groups, given back (with the window's record) on leaving.
class ListingScope {
 public:
  ListingScope(Runtime& rt, Side side, bool vat);
  ~ListingScope();
  ListingScope(const ListingScope&) = delete;
  ListingScope& operator=(const ListingScope&) = delete;
  bool ok() const { return ok_; }
  SheetListing& listing() { return *l_; }

 private:
  Runtime& rt_;
  bool ok_ = false;
  std::shared_ptr<SheetListing> l_;
  std::shared_ptr<SheetListing> outer_;
  std::vector<std::pair<int, std::string>> saved_;
  uint32_t rec_ = 0;
  bool restore_ = false;
  std::unique_ptr<Runtime::PrivateFrame> privates_;
};

// The listings themselves.
void sheetsPrint(Runtime& rt, Side side);
void sheetsFisa(Runtime& rt, Side side, bool vat);
void sheetsBalanta(Runtime& rt, Side side, bool vat);
void sheetsBalPlRest(Runtime& rt, Side side);
void sheetsRepo(Runtime& rt, Side side);

// Column helpers of the listings: a text or an amount, three heading lines.
Value sheetHeading(const std::vector<std::string>& lines);
Value textColumn(Runtime& rt, const std::vector<std::string>& heading, int width,
                 std::function<std::string(Runtime&)> value);
Value amountColumn(Runtime& rt, const std::vector<std::string>& heading, const std::string& picture,
                   std::function<Value(Runtime&)> value);
Value amount2(double v);
// The print job of a listing: name, title, heading over the criteria, the
// columns boxed, the groups and the left margin.
void listingArgs(output::NewPrintArgs& a, Runtime& rt, Side side, const char* name, const std::string& title,
                 const std::string& heading, Value cols, Value groups, int margin);

}  // namespace ledgers
