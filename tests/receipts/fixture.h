// The receipts screens on the virtual console over a data directory with
// the goods and partner catalogues, the document types and the
// subsystem's own tables.
#pragma once

#include "../goods/fixture.h"
#include "receipts/receipts.h"

namespace receiptstest {

using xb::Value;
using testsupport::Row;

class Receipts : public goodstest::Catalogues {
 protected:
  void declare(frame::Schema& s) override {
    Catalogues::declare(s);
    receipts::declareReceiptTables(s);
  }
  void SetUp() override {
    Catalogues::SetUp();
    receipts::registerReceipts(rt);
  }
};

}  // namespace receiptstest
