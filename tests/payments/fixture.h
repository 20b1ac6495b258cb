// Cash and bank journals over a data directory with the receipts and
// invoices roads and the subsystem's own table.
#pragma once

#include "../invoices/fixture.h"
#include "payments/payments.h"

namespace paymentstest {

using xb::Value;
using testsupport::Row;

class Payments : public invoicestest::Invoices {
 protected:
  void declare(frame::Schema& s) override {
    Invoices::declare(s);
    payments::declarePaymentTables(s);
  }
  void SetUp() override {
    Invoices::SetUp();
    payments::registerPayments(rt);
  }
};

}  // namespace paymentstest
