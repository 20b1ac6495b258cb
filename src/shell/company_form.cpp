// The company's data that documents and declarations print, asked in one
// form: when a new data directory is first opened on a terminal, and from
// the developer tools window. Written to the company record of `comp` (the
// second record, else the first) and kept for the run at once.
#include <string>
#include <vector>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/tables.h"
#include "shell/company.h"
#include "shell/formkit.h"
#include "shell/mapw.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell {

namespace {

using xb::make::str;

struct Item {
  int row, col;
  const char* label;  // at column 2 of the row when col is the first field's
  const char* field;
  int width;  // shown width; the field's own length is kept
};

// Rows of the form: the label, then the field after it.
const Item kItems[] = {
    {1, 20, "Denumire         :", "NAME", 54},      {2, 20, "Nume scurt       :", "SH_NAME", 40},
    {3, 20, "Cod fiscal       :", "COD_FISCAL", 15}, {3, 50, "Reg.com.:", "REG_COM", 20},
    {4, 20, "Localitate       :", "LOCALITATE", 30}, {4, 57, "Judet:", "JUDET", 16},
    {5, 20, "Strada           :", "STRADA", 36},     {5, 62, "Nr.:", "NR", 10},
    {6, 20, "Bloc             :", "BLOC", 10},       {6, 38, "Scara:", "SCARA", 5},
    {6, 51, "Ap.:", "AP", 5},                        {6, 65, "C.post.:", "COD_POSTAL", 8},
    {7, 20, "Banca            :", "BANCA", 40},      {8, 20, "Cont (IBAN)      :", "CONT", 29},
    {10, 20, "Semnatura 1 functia:", "TIT1", 18},   {10, 48, "nume:", "NAME1", 26},
    {11, 20, "Semnatura 2 functia:", "TIT2", 18},   {11, 48, "nume:", "NAME2", 26},
    {12, 20, "Semnatura 3 functia:", "TIT3", 18},   {12, 48, "nume:", "NAME3", 26},
};

std::string var(const char* field) { return std::string("CS_") + field; }

}  // namespace

bool companyForm(Runtime& rt) {
  frame::OpenTables tables(rt);
  if (!tables.use("comp")) return false;
  auto& w = xdb::workAreas(rt);
  w.selectArea(frame::slotOf(rt, "comp"));
  dbf::Table& comp = *w.current()->table;
  comp.setOrder(0);
  comp.goTo(comp.lastRec() > 1 ? 2 : 1);
  if (comp.eof()) return false;
  Runtime::PrivateFrame privates(rt);
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  for (const Item& i : kItems) {
    const int f = comp.fieldIndex(i.field);
    if (f < 0) continue;  // a company table made before the field was added
    const size_t len = comp.field(size_t(f)).length;
    rt.declarePrivate(var(i.field), str(comp.getString(size_t(f))));
    const std::string label = i.label;
    const bool first = i.col == 20 || i.col == 23;
    it.push_back(sayItem(i.row, first ? 2 : i.col - int(label.size()) - 1, str(label)));
    const std::string picture = int(len) > i.width ? "@S" + std::to_string(i.width) : "";
    const int col = first && label.size() > 18 ? 23 : i.col;
    con::GetPtr g = formField(rt, i.row, col, var(i.field), picture);
    // Every field may stay as it is: Ctrl W ends the form from any of them.
    g->setCargoAt(con::cargoItem::Status, xb::Value::integer(con::kGetValid));
    it.push_back(g->self());
  }
  if (!runForm(rt, 3, 1, 20, 78, "DATELE SOCIETATII", items)) return false;
  const int shortName = comp.fieldIndex("SH_NAME");
  const std::string owner = shortName < 0 ? "" : xb::trimmed(comp.getString(size_t(shortName)));
  if (!comp.lockRecord(comp.recno())) {
    frame::showError(rt, "Inregistrarea societatii este blocata de alt utilizator !");
    return false;
  }
  for (const Item& i : kItems) {
    const int f = comp.fieldIndex(i.field);
    if (f >= 0) comp.putString(size_t(f), rt.getVar(var(i.field)).asString());
  }
  comp.commit();
  comp.unlockAll();
  // The accounting database made with this one keeps its owner with it, or
  // the next start could not connect to it.
  std::vector<std::pair<std::string, std::string>> fields;
  for (const Item& i : kItems) fields.emplace_back(i.field, rt.getVar(var(i.field)).asString());
  carryOwner(rt, "C", owner, fields);
  // The run prints the new data from now on.
  CompanyData& c = companyData(rt);
  c.fields.clear();
  for (size_t i = 0; i < comp.fieldCount(); ++i) {
    Value v = xdb::fieldValue(comp, i);
    if (v.isString()) v = str(xb::trimmed(v.asString()));
    c.fields.emplace_back(comp.field(i).name, v);
  }
  for (int i = 0; i < 3; ++i)
    c.signatories[size_t(i)] = {socData(rt, "TIT" + std::to_string(i + 1)).asString(),
                                socData(rt, "NAME" + std::to_string(i + 1)).asString()};
  return true;
}

}  // namespace shell
