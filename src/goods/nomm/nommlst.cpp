// The catalogue's listings over the rows the window selects, in its order:
// the catalogue, the price catalogues in lei and in currency (grouped by
// article group while the window shows the group order), the user list and
// the spreadsheet export.
#include <memory>

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/nomm/nomm.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "output/userlists.h"
#include "partners/csch.h"
#include "shell/access.h"
#include "shell/operations/operations.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace goods {

using xb::make::num;
using xb::make::str;

namespace {

Value column(Runtime& rt, const Value& heading, const std::string& expr, const std::string& picture = "") {
  return output::newColumn(heading, frame::block(rt, "{|| " + expr + "}"), picture.empty() ? Value() : str(picture));
}
Value heading2(const std::string& a, const std::string& b) { return frame::arrayOf({str(a), str(b)}); }

// The name and the trimmed description, wrapped at these characters.
Value nameColumn(Runtime& rt, const std::string& heading, const std::string& below) {
  return output::newColumn(heading2(heading, below), frame::block(rt, "{|| TRIM(DENUM + ' ' + ALLTRIM(DESCR))}"),
                           str(std::string(40, 'X')), str(" ,;:-"));
}

bool groupOrder(Runtime& rt) {
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (w.valid() && w.kind() == 'f') {
    const Value o = frame::element(w.selection(), frame::fileWinSel::Order);
    if (o.isNumber()) return o.asInt() == 3;
  }
  xdb::Area* a = frame::areaOf(rt, "nomm");
  return a && a->table->order() == 3;
}

std::string groupName(Runtime& rt, const std::string& code) {
  xdb::Area* g = frame::areaOf(rt, "grm");
  if (!g || xb::alltrim(code).empty()) return "";
  dbf::Table& t = *g->table;
  const uint32_t rec = t.recno();
  std::string name;
  if (t.indexCount() >= 1 && t.seek(code, false) && !t.deleted()) name = t.getString(size_t(t.fieldIndex("DENUM")));
  t.goTo(rec);
  return std::string(xb::rtrim(name));
}

// The currency price's width and decimals in the table.
void currencyField(Runtime& rt, int* width, int* decimals) {
  *width = 12;
  *decimals = 3;
  if (xdb::Area* a = frame::areaOf(rt, "nomm"))
    if (int f = a->table->fieldIndex("PVINV"); f >= 0) {
      *width = a->table->field(size_t(f)).length;
      *decimals = a->table->field(size_t(f)).decimals;
    }
}

// Without groups a line across the page separates every five rows: a
// group of five rows in the order printed, titled by that line but the first.
Value everyFiveRows(Runtime& rt) {
  struct Rows {
    uint32_t last = 0;
    int seen = 0;
  };
  auto rows = std::make_shared<Rows>();
  Value key = frame::nativeBlock(rt, [rows](Runtime& rt) {
    xdb::Area* a = xdb::workAreas(rt).current();
    const uint32_t rec = a ? a->table->recno() : 0;
    if (rec != rows->last) {
      rows->last = rec;
      ++rows->seen;
    }
    return num((rows->seen - 1) / 5);
  });
  Value line = frame::nativeBlock(rt, [rows](Runtime& rt) {
    if (rows->seen <= 5) return Value();
    const int width = output::PrintObject(rt.getVarOr("X_OPRINT")).width();
    std::string text = " ";
    while (int(text.size()) + 2 <= width) text += "\xc4\xc4";
    return str(text);
  });
  return output::newGroup(line, Value(), key);
}

void print(Runtime& rt, const std::string& name, const std::string& title, const Value& cols, bool byGroup) {
  // The first column counts the rows as it is printed.
  Value groups = frame::arrayOf({output::countedTotal(rt, cols)});
  if (byGroup)
    groups.arrayPtr()->items.push_back(output::newGroup(
        frame::nativeBlock(rt,
                           [](Runtime& rt) {
                             xdb::Area* a = frame::areaOf(rt, "nomm");
                             const std::string code =
                                 a ? a->table->getString(size_t(a->table->fieldIndex("GRUPA"))) : std::string();
                             return str(" GRUPA:" + code + " -> " + groupName(rt, code));
                           }),
        Value(), frame::block(rt, "{|| GRUPA}")));
  else
    groups.arrayPtr()->items.push_back(everyFiveRows(rt));
  output::NewPrintArgs a{};
  a.name = str(name);
  a.title = str(title);
  a.columns = cols;
  a.groups = groups;
  a.pageLen = num(0);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), rt.getVarOr("X_WFILE"), false);
}

void catalogue(Runtime& rt) {
  Value cols = frame::arrayOf(
      {column(rt, str("Cod            "), "COD"), nameColumn(rt, "Denumire/descriere", ""),
       column(rt, str("UM "), "UM"),
       column(rt, heading2("  Masa neta  ", "    (kg)     "), "MASAN", "@Z 999999.999999"),
       column(rt, str("Grupa "), "GRUPA"), column(rt, heading2(" Vama", " (%)"), "VAMA", "999.9"),
       column(rt, str(" Pozitie  "), "VAMAPOZ"), column(rt, heading2("TVA", "(%)"), "TVA", "999"),
       column(rt, str("TipTVA"), "TVAPOZ"), column(rt, heading2("Acciz", " (%)"), "ACZ", "999"),
       column(rt, str("Poz."), "ACZPOZ"), column(rt, heading2("Cod produs   ", "taxare inv.  "), "PROD_TXI"),
       column(rt, heading2("Cod produs   ", "PF           "), "PROD_TX0"),
       column(rt, heading2("CAEN    ", "activit."), "CAEN_ACT")});
  print(rt, "NOMM", "Nomenclator de articole", cols, false);
}

void priceCatalogue(Runtime& rt, bool currency) {
  Value cols = frame::arrayOf({column(rt, heading2("Cod articol    ", ""), "COD"),
                               nameColumn(rt, "Denumire/descriere articol", ""), column(rt, str("UM "), "UM")});
  auto& it = cols.arrayPtr()->items;
  if (currency) {
    int width = 12, dec = 3;
    currencyField(rt, &width, &dec);
    const std::string picture = "@Z " + std::string(size_t(width - dec - (dec ? 1 : 0)), '9') +
                                (dec ? "." + std::string(size_t(dec), '9') : "");
    Value h = width >= 12  ? heading2("Pret livrare", "(Moneda)")
              : width >= 5 ? heading2("P.liv", "(Mon)")
                           : heading2("", "");
    it.push_back(column(rt, h, "PVINV", picture));
    it.push_back(column(rt, str("Moneda"), "MONEDA"));
    it.push_back(output::newColumn(
        heading2("Curs de", "schimb"),
        frame::nativeBlock(rt,
                           [](Runtime& rt) {
                             xdb::Area* a = frame::areaOf(rt, "nomm");
                             dbf::Table& t = *a->table;
                             return Value::number(partners::cschCalcul(t.getNumber(size_t(t.fieldIndex("PVINV"))),
                                                                       t.getNumber(size_t(t.fieldIndex("PVIN")))),
                                                  5, 3);
                           }),
        str("@Z 99999.999")));
  }
  it.push_back(column(rt, heading2("Pret livrare", "(lei)"), "PVIN", "@Z 999999999.99"));
  it.push_back(column(rt, str("TVA %"), "TVA", "999"));
  it.push_back(column(rt, heading2("Pret vinzare", "(lei)"), "PVINA", "@Z 999999999.99"));
  print(rt, currency ? "NOMMCPV" : "NOMMCPL", "Catalog de preturi", cols, groupOrder(rt));
}

}  // namespace

void nommList(Runtime& rt, int which) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (!shell::accessTest(rt, str("P"), Value())) return;
  switch (which) {
    case 1:
      catalogue(rt);
      break;
    case 2:
      priceCatalogue(rt, false);
      break;
    case 3:
      priceCatalogue(rt, true);
      break;
    case 4:
      // The installation's own lists of the catalogue (report forms).
      output::xRepo(rt, "nomm", "NOMMU", "Nomenclator(lista utilizator)");
      break;
    default:
      shell::ops::xXls(rt);
  }
}

}  // namespace goods
