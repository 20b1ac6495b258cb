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

// The engine lays its columns side by side as wide as their headings: each
// heading is padded one wider than its values, so that columns stand apart,
// and every column heads two rows (the engine takes the rows from the first).
Value column(Runtime& rt, const std::string& top, const std::string& below, int width, const std::string& expr,
             const std::string& picture = "") {
  return output::newColumn(frame::arrayOf({str(frame::padded(top, width + 1)), str(frame::padded(below, width + 1))}),
                           frame::block(rt, "{|| " + expr + "}"), picture.empty() ? Value() : str(picture));
}

// The name and the trimmed description, wrapped at these characters inside
// the name's width; the unit after it starts with a blank of its own.
constexpr int kNameWidth = 30;
Value nameColumn(Runtime& rt, const std::string& heading) {
  return output::newColumn(frame::arrayOf({str(frame::padded(heading, kNameWidth)), str(std::string(kNameWidth, ' '))}),
                           frame::block(rt, "{|| TRIM(TRIM(DENUM) + ' ' + ALLTRIM(DESCR))}"), Value(), str(" ,;:-"));
}
Value unitColumn(Runtime& rt) { return column(rt, " UM", "", 3, "' ' + UM"); }

bool groupOrder(Runtime& rt) { return frame::browseOrder(rt, "nomm") == 3; }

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
      {column(rt, "Cod", "", 15, "COD"), nameColumn(rt, "Denumire/descriere"), unitColumn(rt),
       column(rt, "  Masa neta", "    (kg)", 13, "MASAN", "@Z 999999.999999"), column(rt, "Grupa", "", 6, "GRUPA"),
       column(rt, " Vama", " (%)", 5, "VAMA", "999.9"), column(rt, "Pozitie", "", 10, "VAMAPOZ"),
       column(rt, "TVA", "(%)", 3, "TVA", "999"), column(rt, "TipTVA", "", 6, "TVAPOZ"),
       column(rt, "Acciz", " (%)", 5, "ACZ", "999"), column(rt, "Poz.", "", 4, "ACZPOZ"),
       column(rt, "Cod produs", "taxare inv.", 13, "PROD_TXI"), column(rt, "Cod produs", "PF", 13, "PROD_TX0"),
       column(rt, "CAEN", "activit.", 8, "CAEN_ACT")});
  print(rt, "NOMM", "Nomenclator de articole", cols, false);
}

void priceCatalogue(Runtime& rt, bool currency) {
  Value cols = frame::arrayOf(
      {column(rt, "Cod articol", "", 15, "COD"), nameColumn(rt, "Denumire/descriere articol"), unitColumn(rt)});
  auto& it = cols.arrayPtr()->items;
  if (currency) {
    int width = 12, dec = 3;
    currencyField(rt, &width, &dec);
    const std::string picture = "@Z " + std::string(size_t(width - dec - (dec ? 1 : 0)), '9') +
                                (dec ? "." + std::string(size_t(dec), '9') : "");
    const bool wide = width >= 12, narrow = !wide && width >= 5;
    it.push_back(column(rt, wide ? "Pret livrare" : narrow ? "P.liv" : "", wide ? "(Moneda)" : narrow ? "(Mon)" : "",
                        width, "PVINV", picture));
    it.push_back(column(rt, "Moneda", "", 6, "MONEDA"));
    it.push_back(output::newColumn(
        frame::arrayOf({str(frame::padded("Curs de", 10)), str(frame::padded("schimb", 10))}),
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
  it.push_back(column(rt, "Pret livrare", "(lei)", 12, "PVIN", "@Z 999999999.99"));
  it.push_back(column(rt, "TVA %", "", 5, "TVA", "999"));
  it.push_back(column(rt, "Pret vinzare", "(lei)", 12, "PVINA", "@Z 999999999.99"));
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
