// The receipts screens on the virtual console over a data directory with
// the goods and partner catalogues, the document types and the
// subsystem's own tables.
#pragma once

#include "../goods/fixture.h"
#include "frame/document.h"
#include "frame/submemo.h"
#include "receipts/receipts.h"
#include "receipts/tran/tran.h"
#include "xbase/dates.h"

namespace receiptstest {

using xb::Value;
using testsupport::Row;

class Receipts : public goodstest::Catalogues {
 protected:
  void declare(frame::Schema& s) override {
    // The document types' tables bring the account functions with them.
    withAccountFunctions = false;
    Catalogues::declare(s);
    scripts::declareTemplateTables(s);
    receipts::declareReceiptTables(s);
    // The VAT correspondences of the installation, as far as the document kinds go.
    using namespace dbf;
    s.declare({"p1",
               "P1",
               "",
               "Corespondente TVA",
               "",
               {charField("SP1020", 2), charField("SP1H2", 1), charField("SP1H21", 1), charField("SP1H6", 1),
                charField("SP1H61", 30), charField("SP1H62", 30), charField("SP1H63", 3), numField("NB_UPD", 3)},
               {}});
  }
  void SetUp() override {
    Catalogues::SetUp();
    receipts::registerReceipts(rt);
    // The work month is February 2026.
    rt.declarePublic("DATACURENTA", Value::date(xb::dateFromDtos("20260210")));
    rt.declarePublic("DATADOLMA", Value::date(xb::dateFromDtos("20260201")));
    // Invoices of firms, customs declarations.
    addRows("p1", {{{"SP1020", "DA"}, {"SP1H2", "1"}, {"SP1H21", "J"}, {"SP1H6", "F"}, {"SP1H61", "Factura"},
                    {"SP1H63", "010"}},
                   {{"SP1020", "DA"}, {"SP1H2", "4"}, {"SP1H21", "J"}, {"SP1H6", "V"}, {"SP1H61", "Vama"},
                    {"SP1H63", "005"}}});
  }

  // The journal family "MR" with the journal "MR1" and a document type of
  // it whose template has these flags.
  void journalWithType(const std::string& flags, const std::string& type = "NIR") {
    addRows("tjur", {{{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}},
                     {{"NRJUR", "MR1"}, {"DENUM", "Receptii marfuri"}, {"APLIC", "M"}}});
    std::string descr;
    frame::putSubMemo(rt, descr, "MACHETA", flags);
    addRows("tdoc", {{{"NRJUR", "MR1"}, {"COD", type}, {"MODEL", "A"}, {"DENUM", "Nota receptie"}, {"DESCH", "T"},
                      {"DESCR", descr}}});
  }
  // Opens the receipts table on the record of this number.
  void onReceipt(const std::string& number) { at("tran", number); }
};

}  // namespace receiptstest
