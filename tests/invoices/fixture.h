// The output documents over a data directory with the receipts road: the
// catalogues, the document types, receipts and their stock lots, and the
// subsystem's own tables.
#pragma once

#include "../receipts/lots_fixture.h"
#include "invoices/invoices.h"

namespace invoicestest {

using xb::Value;
using testsupport::Row;

class Invoices : public receiptstest::Lots {
 protected:
  void declare(frame::Schema& s) override {
    Lots::declare(s);
    invoices::declareInvoiceTables(s);
  }
  void SetUp() override {
    Lots::SetUp();
    invoices::registerInvoices(rt);
  }
};

}  // namespace invoicestest
