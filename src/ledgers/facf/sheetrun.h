// One run of the sheet extraction: the rows it gathers per group before
// they are totalled and written.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "ledgers/facf/facf.h"

namespace ledgers {

// A document of the sheets as the filters load it: an invoice (or one of its
// returns) or one part of a goods receipt.
struct SheetDoc {
  KeyFields k;
  std::string locality, firmKind, journal, type, optva, regime, currency;
  int64_t date = 0, docDate = 0, due = 0, vatDueDate = 0;
  double lei = 0, cur = 0, vat = 0;
  bool leiExcluded = false;  // "T" in its list code: its lei value stays out of the opening
  bool vatFollowed = false;  // VAT on collection or payment followed on the sheet
};

struct SheetRow {
  std::string kind;  // TIPINR
  KeyFields k;
  std::string locality, journal, tipdoc, nrdoc, optva, jurip, nrfila;
  int64_t date = 0, datadoc = 0, due = 0, vatDueDate = 0, keyDate = 0;
  double curs = 0, valfac = 0, dolfac = 0, valpla = 0, dolpla = 0, valtva = 0, vatdue = 0, difcurs = 0, fav = 0,
         nef = 0, rev2 = 0, prv2 = 0;
};

struct SheetGroup {
  std::string key, rs;
  SheetRow open, closing;
  std::vector<SheetRow> moves;
  bool vat = false;
};

class SheetRun {
 public:
  SheetRun(Runtime& rt, Side side, const SheetCriteria& c);
  bool run();

  // FAC_FILTRU / TRAN_FILTRU on the current record: the document's values
  // loaded into d, true when the criteria keep it.
  bool facFiltru(dbf::Table& fac, SheetDoc& d);
  bool tranFiltru(dbf::Table& tran, char part, SheetDoc& d);
  // INC_FILTRU on the current `inc` record: its document loaded into d.
  bool incFiltruClients(dbf::Table& inc, dbf::Table& fac, SheetDoc& d);
  bool incFiltruSuppliers(dbf::Table& inc, dbf::Table& tran, char part, SheetDoc& d);
  bool errorsWritten() const { return errorsWritten_; }

  // The supplier extraction's steps, by name while a run is under way:
  // TRAN_VARIABILE loads a part of the current goods receipt, ADD_TRANSOLD
  // adds it to its sheet's opening, ADD_TRANRUL appends its row in the
  // period, ADD_INCRUL adds the current payment to its sheet, INC_ADAUG adds
  // the payments of the loaded part; FURF_VARIABILE gives its sheet's key.
  bool loadPart(dbf::Table& tran, char part) { return tranFiltru(tran, part, loaded_); }
  bool addLoadedOpening();
  bool addLoadedRow();
  bool addPayment(dbf::Table& inc);
  int addPaymentsOfLoaded(dbf::Table& inc);
  std::string loadedKey() const { return keyOf(loaded_); }
  // The run under way, or null.
  static SheetRun* current(Runtime& rt);
  void setErrorFile(const std::string& f) { errorFile_ = f; }

 private:
  struct Partner {
    bool found = false;
    std::string name, locality, kind;
  };
  void error(const std::string& line);
  bool stopped();
  void progress(const std::string& journal, const std::string& document, int64_t date);
  bool partner(char type, const std::string& code, SheetDoc& d);
  bool criteria(const SheetDoc& d) const;
  std::string keyOf(const SheetDoc& d) const;
  SheetGroup& group(const SheetDoc& d);
  SheetRow documentRow(const SheetDoc& d) const;
  void addDocument(const SheetDoc& d);
  void addMovement(const SheetDoc& d, dbf::Table& inc);
  bool leftOut(const std::string& journal) const;
  bool movementDue(dbf::Table& inc) const;
  void invoices(dbf::Table& fac, dbf::Table* inc);
  void receipts(dbf::Table& tran, dbf::Table* inc);
  void movements(dbf::Table& inc, dbf::Table& docs);
  bool total(SheetGroup& g, dbf::Table* docs);
  void vatCheck(const SheetGroup& g, dbf::Table& docs);
  void write(dbf::Table& t, const SheetRow& r, const SheetGroup& g);
  bool sequenceBroken(dbf::Table& sheets) const;

  Runtime& rt_;
  Side side_;
  SheetCriteria c_;
  bool withCurrency_ = false, lastF_ = false, method2_ = false, clients_ = true;
  bool stopped_ = false, errorsWritten_ = false;
  long shown_ = 0;
  std::string errorFile_;
  std::map<std::string, SheetGroup> groups_;
  std::map<std::string, Partner> partners_;
  SheetDoc loaded_;
};

}  // namespace ledgers
