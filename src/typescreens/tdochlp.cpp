// The pick lists of document types: the types a journal sees, the open
// types a new document may take, and the models of one type.
#include <set>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "typescreens/common.h"
#include "typescreens/screens.h"
#include "scripts/tdoclib.h"
#include "xbase/text.h"

namespace typescreens {

using xb::make::num;
using xb::make::str;

namespace {

// The records of the types visible for the journal, found before the list
// opens: the visibility test moves the table, which a list's filter may not.
std::set<uint32_t> visibleTypes(Runtime& rt, const std::string& journal, const Value& mode, bool forNewDocument) {
  // Collects record numbers, so the lists' filters need only a lookup in the set. Without the
  // table the set is empty and a list built on it has nothing to show.
  std::set<uint32_t> out;
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  if (!t) return out;
  const uint32_t rec = t->recno();
  for (t->goTop(); !t->eof(); t->skip(1)) {
    if (t->deleted()) continue;
    if (forNewDocument) {
      // A table without the DESCH field counts its types as open. COD is compared at its full
      // width of 5, hence the blank in "FILA ".
      const int open = t->fieldIndex("DESCH");
      if ((open >= 0 && !t->getLogical(size_t(open))) || text(*t, "COD") == "FILA ") continue;
    }
    if (scripts::tdocVizibil(rt, journal, mode)) out.insert(t->recno());
  }
  t->goTo(rec);
  return out;
}

// The longest prefix of the journal that has types of its own ("" none).
std::string journalWithTypes(dbf::Table& t, const std::string& journal) {
  // Shortens the journal from the right until one has types: "ABC" tries "ABC  ", then "AB   ",
  // then "A    ". An empty journal never enters the loop and gives "".
  const uint32_t rec = t.recno();
  std::string found;
  if (t.indexCount() >= 1) {
    const size_t order = t.order();
    t.setOrder(1);
    for (size_t n = journal.size(); n >= 1 && found.empty(); --n)
      if (t.seek(frame::padded(journal.substr(0, n), 5), false)) found = journal.substr(0, n);
    // The order is put back before the record, so the caller finds the table as it left it.
    t.setOrder(order);
  }
  t.goTo(rec);
  return found;
}

// The order of the columns matters to the callers: they reach into them by index, 0 for the
// journal and 2 for the model, while startColumn counts from 1 and means the code with its 2.
std::vector<frame::PickColumn> typeColumns() {
  return {{"Jurn.", "NRJUR", "", frame::kPrefixMatch, num(1)},
          {" Tip ", "COD", "", frame::kPrefixMatch},
          {"Model", "MODEL", "", frame::kPrefixMatch},
          {frame::padded("Denumire", 30), "DENUM", "", "{|v, f| f $ UPPER(v)}"}};
}

}  // namespace

bool hlpTdoc(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& mode,
             const std::string& filterJournal, const std::string& journal, bool typeJournal, bool typeModel) {
  frame::OpenTables tables(rt);
  if (!tables.use("tdoc") || !tables.use("tjur")) return false;
  // filterJournal decides which types are visible and what the journal column starts filtered by;
  // journal serves only to place the list on its first row.
  const std::set<uint32_t> visible = visibleTypes(rt, xb::trimmed(filterJournal), mode, false);
  frame::PickList p;
  p.alias = "tdoc";
  p.title = "Tipuri de documente";
  p.columns = typeColumns();
  if (dbf::Table* t = frame::tableOf(rt, "tdoc")) p.columns[0].filter = journalWithTypes(*t, xb::trimmed(filterJournal));
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  p.where = [visible](dbf::Table& t) { return visible.count(t.recno()) > 0; };
  std::string typed;
  // What is already typed in the active field gives the starting place of the list; a field that
  // does not hold a string counts as nothing typed.
  if (con::GetPtr g = con::readState(rt).active)
    if (Value v = g->varGet(); v.isString()) typed = std::string(xb::rtrim(v.asString()));
  const std::string within(xb::alltrim(journal));
  // With journal "CV" and "FA" typed, the search is for "CV   FA" and may stop on the next key
  // after it. With nothing typed, or when the search fails, the list starts at the top.
  p.position = [typed, within](dbf::Table& t) {
    if (t.indexCount() < 1) return t.goTop();
    t.setOrder(1);
    if (typed.empty() || !t.seek(frame::padded(within, 5) + typed, true)) t.goTop();
  };
  // Journal, code and model as the caller asks, each after the clearing key.
  const bool enters = mode.isLogical() && mode.asBool() && rt.settings.confirm;
  p.typeChoice = false;
  // With confirm, each value is followed by Enter. Without it, key code 2 goes between the values
  // and nothing after the last, so journal, code and model get it twice. The code is typed in
  // every case; the model is not trimmed, so a blank one is still typed as a blank.
  p.chosen = [&rt, enters, typeJournal, typeModel](dbf::Table& t) {
    std::vector<std::string> values;
    if (typeJournal) values.push_back(std::string(xb::rtrim(text(t, "NRJUR"))));
    values.push_back(std::string(xb::rtrim(text(t, "COD"))));
    if (typeModel) values.push_back(text(t, "MODEL"));
    for (size_t i = 0; i < values.size(); ++i) {
      std::vector<int> after;
      if (i + 1 < values.size()) after.push_back(enters ? con::key::Enter : 2);
      if (i + 1 == values.size() && enters) after.push_back(con::key::Enter);
      frame::typeAhead(rt, values[i], after);
    }
  };
  return frame::pickFrom(rt, p);
}

bool hlpTdocAdd(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& journal,
                const Value& mode) {
  frame::OpenTables tables(rt);
  if (!tables.use("tdoc") || !tables.use("tjur")) return false;
  const std::set<uint32_t> open = visibleTypes(rt, xb::trimmed(journal), mode, true);
  frame::PickList p;
  p.alias = "tdoc";
  p.title = "Adaugare document";
  p.columns = typeColumns();
  p.columns[0].f1 = [](Runtime& rt) { hlpTjur(rt, Value(), Value(), Value(), Value::logical(true), Value()); };
  // The models shown are those of the row the list stands on at that moment, which is why the
  // table is read here and not when the list is built.
  p.columns[2].f1 = [](Runtime& rt) {
    dbf::Table* t = frame::tableOf(rt, "tdoc");
    if (t && !t->eof())
      hlpTdocModel(rt, Value(), Value(), Value(), Value::logical(false), text(*t, "NRJUR"), text(*t, "COD"),
                   text(*t, "MODEL"));
  };
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  p.where = [open](dbf::Table& t) { return open.count(t.recno()) > 0; };
  p.position = [](dbf::Table& t) { t.goTop(); };
  // A new document is usually given by its type: typing filters that column.
  p.startColumn = 2;
  p.typeChoice = false;
  // The choice is only noted in this local while the list runs, and 0 means none. The callback
  // holds it by reference, so it must outlive pickFrom.
  uint32_t chosen = 0;
  p.chosen = [&chosen](dbf::Table& t) { chosen = t.recno(); };
  const bool ok = frame::pickFrom(rt, p);
  if (!ok || !chosen) return false;
  // Keeps the table on the chosen type for the caller, who reads the new document's type from
  // there.
  tables.leaveOn("tdoc", chosen);
  return true;
}

bool hlpTdocModel(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& mode,
                  const std::string& journal, const std::string& code, const std::string& model) {
  frame::OpenTables tables(rt);
  if (!tables.use("tdoc") || !tables.use("tjur")) return false;
  const std::string key = frame::padded(xb::trimmed(journal), 5) + frame::padded(xb::trimmed(code), 5);
  // The model asked for is tried first, then "A", then the blank one: for "CV", "FACT" and "B" the
  // keys are "CV   FACT B", "CV   FACT A" and "CV   FACT  ". One hit is enough to show that the
  // type exists.
  if (!scripts::srTdoc(rt, key + frame::padded(model, 1)) && !scripts::srTdoc(rt, key + "A") &&
      !scripts::srTdoc(rt, key + " "))
    return false;
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  if (!t) return false;
  // Taken from the record found and not from the parameters, so they have the field widths that
  // the filter compares and the key needs.
  const std::string owner = text(*t, "NRJUR"), cod = text(*t, "COD");
  frame::PickList p;
  p.alias = "tdoc";
  p.title = "Modele " + xb::trimmed(cod);
  p.columns = {{"Model", "MODEL"}, {frame::padded("Denumire", 30), "DENUM"}};
  p.codeField = "MODEL";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  p.enter = mode.isLogical() && mode.asBool() && rt.settings.confirm;
  p.where = [owner, cod](dbf::Table& t) { return text(t, "NRJUR") == owner && text(t, "COD") == cod; };
  const std::string m = frame::padded(model, 1);
  p.position = [owner, cod, m](dbf::Table& t) {
    t.setOrder(1);
    // When the model asked for does not exist, the list starts at the first model of the same
    // type.
    if (!t.seek(owner + cod + m, false)) t.seek(owner + cod, true);
  };
  // A blank model is typed as its blank.
  p.text = [](dbf::Table& t) { return frame::padded(text(t, "MODEL"), 1); };
  return frame::pickFrom(rt, p);
}

}  // namespace typescreens
