// Output documents over lots for the validation tests: an invoice type and a
// return type whose formulas a test gives, lots of receipts with a stock and
// outputs already made, and documents whose lines draw from them.
#pragma once

#include "fixture.h"
#include "invoices/valid/facvalid.h"

namespace invoicestest {

using invoices::kCancel;
using invoices::kCompute;
using invoices::kFinal;
using invoices::kProforma;

// Formulas that price the lines at the lot's accounting price and sum the totals.
inline const std::vector<std::string> kSumming = {
    "#RIND",
    "    # XF_PUCONT := XF_PUCONTL",
    "    # XF_VCIST := ROUND(XF_CANTIT * XF_PUCONTL, 2)",
    "    # XF_TOTLIV := XF_TOTLIV + XF_VLIV",
    "    # XF_TOTVINZ := XF_TOTVINZ + XF_VVINZ",
    "    # XF_TOTTVA := XF_TOTTVA + XF_VTVA",
    "    # XF_TOTFAC := XF_TOTFAC + XF_VLIV + XF_VTVA",
    "    # XF_TOTCONT := XF_TOTCONT + ROUND(XF_CANTIT * XF_PUCONT, 2)"};

struct Line {
  std::string receipt, code;
  double quantity, price;
};

class Validation : public Invoices {
 protected:
  void declare(frame::Schema& s) override {
    Invoices::declare(s);
    using namespace dbf;
    // The company's VAT periods: no VAT on collection.
    s.declare({"l_",
               "L_",
               "",
               "Perioade",
               "",
               {charField("SL_00", 7), dateField("SL_08"), dateField("SL_081"), charField("SL_000", 1),
                charField("SL_000I", 3)},
               {}});
  }
  void SetUp() override {
    Invoices::SetUp();
    testsupport::addRows(rt, "tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}},
                                      {{"NRJUR", "MVF"}, {"DENUM", "Facturi"}},
                                      {{"NRJUR", "MVR"}, {"DENUM", "Retururi"}}});
    testsupport::addRows(rt, "firm", {{{"COD", "0000001"}, {"DENUM", "Client SRL"}}});
    testsupport::addRows(rt, "l_", {{{"SL_08", "20130101"}, {"SL_081", "20301231"}, {"SL_000", "L"}, {"SL_000I", "N"}}});
    // Nobody confirms the totals: the form is driven in its own test.
    rt.declarePublic("ApelBat", Value::logical(true));
    xdb::workAreas(rt).closeAll();
  }

  // The type "FCT" of a journal with its template flags and validation formulas.
  void documentType(const std::string& journal, const std::string& flags, const std::vector<std::string>& formulas,
                    const std::string& type = "FCT") {
    std::string text;
    for (const std::string& l : formulas) text += l + "\r\n";
    std::string descr =
        frame::buildSubMemo({{frame::subMemoName("MACHETA"), flags}, {frame::subMemoName("VALIDARE"), text}});
    testsupport::addRows(rt, "tdoc", {{{"NRJUR", journal}, {"COD", type}, {"MODEL", "A"}, {"DENUM", "Factura"},
                                       {"DESCR", descr}}});
    xdb::workAreas(rt).closeAll();
  }

  // A validated receipt's lots: article, stock and outputs made, accounting price.
  void lots(const std::string& receipt, const std::vector<std::tuple<std::string, double, double, double>>& rows) {
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", receipt}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                                       {"MODEL", "A"}, {"DATAINT", "20260205"}, {"STARE", "V"}}});
    std::vector<Row> lines;
    for (auto& [code, stock, out, price] : rows)
      lines.push_back({{"NRTRAN", receipt}, {"CODMAT", code}, {"GEST", "G1"}, {"TIP", "C"},
                       {"STOCI", std::to_string(stock)}, {"IESIRI", std::to_string(out)},
                       {"PCONT", std::to_string(price)}, {"PINI", std::to_string(price)}, {"NB_UPD", "0"}});
    testsupport::addRows(rt, "lotm", lines);
    xdb::workAreas(rt).closeAll();
  }

  // A document of the journal in the work month with its lines; the header's
  // other fields as given.
  void document(const std::string& journal, const std::string& number, const std::vector<Line>& lines,
                Row header = {}) {
    Row h = {{"NRJUR", journal}, {"TIP", "FCT"},       {"NRFAC", number},      {"MODEL", "A"},
             {"DATAFAC", "20260215"}, {"TIPBENEF", "F"}, {"CODBENEF", "0000001"}, {"FACTVA", "T"},
             {"CODL", "F"},     {"NB_UPD", "0"}};
    for (auto& [k, v] : header) {
      bool replaced = false;
      for (auto& [k2, v2] : h)
        if (k2 == k) v2 = v, replaced = true;
      if (!replaced) h.push_back({k, v});
    }
    testsupport::addRows(rt, "fac", {h});
    std::string type = "FCT";
    for (auto& [k, v] : h)
      if (k == "TIP") type = v;
    std::vector<Row> rows;
    for (const Line& l : lines)
      rows.push_back({{"TIP", type}, {"NRFAC", number}, {"CODMAT", l.code}, {"GEST", "G1"}, {"NRTRAN", l.receipt},
                      {"CANT", std::to_string(l.quantity)}, {"PULIV", std::to_string(l.price)},
                      {"PUVIN", std::to_string(l.price)}, {"TVAN", "19"}, {"ICM", "19"}, {"NB_UPD", "0"}});
    if (!rows.empty()) testsupport::addRows(rt, "facr", rows);
    xdb::workAreas(rt).closeAll();
  }

  // Opens the document's tables as its screen has them, on the document.
  void openDocument(const std::string& number, const std::string& type) {
    ev("Z_USEALIAS({'fac', 'facr', 'lotm', 'nomm', 'tdoc', 'tjur'})");
    ev("DBSELECTAREA(FIL_FAC)");
    ev("DBSETORDER(1)");
    ASSERT_TRUE(ev("DBSEEK('" + frame::padded(type, 5) + number + "')").asBool()) << number;
  }

  // FAC_VALID on the document; whether it was written.
  bool validate(const std::string& number, const std::string& action, const Value& choice = Value(),
                const std::string& type = "FCT") {
    openDocument(number, type);
    bool ok = false;
    try {
      invoices::facValidate(rt, action, choice, &ok);
    } catch (xb::ProgramExit& e) {
      ADD_FAILURE() << "program ended: " << e.message;
    }
    xdb::workAreas(rt).closeAll();
    return ok;
  }

  // A field of the document of this number, or of the lot "receipt/article".
  std::string field(const char* table, const std::string& key, const std::string& name) {
    dbf::Table t(dir + table, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      std::string k;
      if (std::string(table) == "FAC.DBF") k = t.getString(size_t(t.fieldIndex("NRFAC")));
      else k = t.getString(size_t(t.fieldIndex("NRTRAN"))) + "/" + std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("CODMAT")))));
      if (k == key) return std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(name)))));
    }
    return "?";
  }
  std::string facField(const std::string& number, const std::string& name) { return field("FAC.DBF", number, name); }
  // The lot "receipt/article".
  std::string lotField(const std::string& lot, const std::string& name) { return field("LOTM.DBF", lot, name); }
  // The fields of the document's lines, "a|b" for each, in table order.
  std::vector<std::string> lineFields(const std::string& number, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    dbf::Table t(dir + "FACR.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted() || t.getString(size_t(t.fieldIndex("NRFAC"))) != number) continue;
      std::string r;
      for (const std::string& n : names)
        r += (r.empty() ? "" : "|") + std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(n)))));
      out.push_back(r);
    }
    return out;
  }
};

}  // namespace invoicestest
