// Look-ups over the definition tables that other screens and formulas use
// without the editors: a field or a formula by its key, the calculation
// formulas of the field row in hand, and which user files offer a help window.
#include "userfiles/lookups.h"

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/descriptors.h"
#include "userfiles/slots.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

namespace {

// The code checks of the definition tables are those of any catalogue: the
// table opened for the look-up when the caller had not, order 1, the broken
// index rule, a caller's table left on the record found.
frame::Entity definitionTable(const char* alias, const char* nameField) {
  frame::Entity e;
  e.alias = alias;
  e.nameField = nameField;
  return e;
}

struct HelpWindows {
  bool read = false;
  Value list;
};

}  // namespace

bool vfCmps(Runtime& rt, const std::string& code, std::string* name, int* version) {
  return frame::entityLookup(rt, definitionTable("cmps", "DENUM"), frame::padded(xb::upper(code), 6), name, version);
}

bool vfCmpf(Runtime& rt, const std::string& key, std::string* name, int* version) {
  if (name) name->clear();
  return frame::entityLookup(rt, definitionTable("cmpf", ""), key, nullptr, version);
}

Value bldFrmList(Runtime& rt) {
  dbf::Table* cmps = frame::tableOf(rt, "cmps");
  if (!cmps || cmps->eof()) return Value::newArray();
  frame::OpenTables tables(rt);
  if (!frame::tableOf(rt, "cmpf") && !tables.tryUse("cmpf", "R")) return Value::newArray();
  dbf::Table* cmpf = frame::tableOf(rt, "cmpf");
  // The formula table's own position belongs to whoever had it open.
  const uint32_t rec = cmpf->recno();
  const size_t order = cmpf->order();
  Value list = formulaList(rt, cmpf, frame::Fields{*cmps}.str("COMP"));
  cmpf->setOrder(order);
  if (rec >= 1 && rec <= cmpf->lastRec()) cmpf->goTo(rec);
  return list;
}

Value readHlpDefinitions(Runtime& rt, bool forget) {
  HelpWindows& h = rt.state<HelpWindows>();
  if (forget) {
    h = HelpWindows{};
    return Value::newArray();
  }
  if (h.read) return h.list;
  Value list = Value::newArray();
  frame::OpenTables tables(rt);
  dbf::Table* tfl = frame::tableOf(rt, "tfl");
  if (!tfl && tables.tryUse("tfl", "R")) tfl = frame::tableOf(rt, "tfl");
  if (tfl) {
    const uint32_t rec = tfl->recno();
    const size_t order = tfl->order();
    const bool hidden = tfl->deletedHidden();
    tfl->setDeletedHidden(true);
    tfl->setOrder(tfl->indexCount() >= 1 ? 1 : 0);
    // One entry a file: its first help window the user's groups may see.
    std::string last;
    for (tfl->goTop(); !tfl->eof(); tfl->skip(1)) {
      const std::string code = xb::upper(xb::trimmed(frame::Fields{*tfl}.str("FIS")));
      if (code.empty() || code == last || frame::Fields{*tfl}.str("ORD") != "2") continue;
      const std::string kind = xb::trimmed(frame::Fields{*tfl}.str("TIPF"));
      if (kind.empty() || (kind[0] != 'H' && kind[0] != 'h')) continue;
      if (!tflIsGrupeUtil(rt, frame::Fields{*tfl}.str("GRUT_DA"), frame::Fields{*tfl}.str("GRUT_NU"))) continue;
      if (salFindex(rt, code) <= 0) continue;
      last = code;
      list.arrayPtr()->items.push_back(frame::arrayOf(
          {xb::make::str(frame::padded(xb::lower(code), 4)), xb::make::num(std::atof(frame::Fields{*tfl}.str("NR").c_str()))}));
    }
    tfl->setDeletedHidden(hidden);
    tfl->setOrder(order);
    if (rec >= 1 && rec <= tfl->lastRec()) tfl->goTo(rec);
    h.read = true;
  }
  h.list = list;
  return list;
}

void registerLookups(Runtime& rt) {
  using xb::Args;
  auto codeCheck = [](auto check) {
    return [check](Runtime& rt, Args& a) {
      std::string name;
      int version = 0;
      const bool found = check(rt, a.str(0), &name, &version);
      a.set(1, xb::make::str(name));
      a.set(2, xb::make::num(version));
      return Value::logical(found);
    };
  };
  rt.registerFunction("VF_CMPS", codeCheck(vfCmps));
  rt.registerFunction("VF_CMPF", codeCheck(vfCmpf));
  rt.registerFunction("BLDFRMLIST", [](Runtime& rt, Args&) { return bldFrmList(rt); });
  rt.registerFunction("READ_HLP_DEFINITIONS",
                      [](Runtime& rt, Args& a) { return readHlpDefinitions(rt, a.str(0) == "-"); });
}

}  // namespace userfiles
