// User-file operations: OP_SAL opens a user file with what its formulas
// need, runs its open and close hooks and shows its browse or runs one
// initialisation or operation of tfl over the records in scope; the
// single-record run of the browse and the form; the record scope XOP_*.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace dbf {
class Table;
}
namespace frame {
class OpenTables;
}

namespace userfiles {

using xb::Runtime;
using xb::Value;

struct TflDef;

// OP_SAL: letter "" the browse, "I" initialisation, "O" operation number.
bool opSal(Runtime& rt, const std::string& letter, const std::string& number, bool noQuestion,
           const std::string& code = "");
// SAL_CALCN: the per-record formulas of the current definition over the
// records in scope, each record once, in the order of the scope as it stood
// when the run began; progress fields are descriptor codes.
bool salCalcN(Runtime& rt, const std::vector<std::string>& progress);
// SAL_CALCA: operation number on the current record only; onForm: on the
// buffer of the form under way.
bool salCalcA(Runtime& rt, const std::string& number, bool onForm);
// X_USE_X_FIS: opens the selected file for a run of the letter.
bool xUseXFis(Runtime& rt, frame::OpenTables& tables, const std::string& letter);

// The record scope of the current definition (FILC = FILV).
void xopBuild(Runtime& rt, const TflDef& def);
void xopDrop(Runtime& rt);
// Whether a record scope is set.
bool xopScoped(Runtime& rt);
void xopGoTop(Runtime& rt);
bool xopEof(Runtime& rt);
void xopSkip(Runtime& rt);
bool xopFilter(Runtime& rt, const std::string& mode);
// The export's own record scope for the life of the object: built from the
// current definition (none without one), the run's own given back after.
class XopOwnScope {
 public:
  explicit XopOwnScope(Runtime& rt);
  ~XopOwnScope();
  XopOwnScope(const XopOwnScope&) = delete;
  XopOwnScope& operator=(const XopOwnScope&) = delete;

 private:
  Runtime& rt_;
  std::shared_ptr<void> saved_;
};
// A record written by the run (a total row) takes the scope's value, so that
// the scope holds it.
void xopStamp(Runtime& rt, dbf::Table& t);

void registerOperations(Runtime& rt);

}  // namespace userfiles
