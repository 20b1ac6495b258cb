// The goods catalogues on the virtual console over a data directory with
// the subsystem's tables, the dictionary, and small article and
// account-function tables that refer to the catalogues.
#pragma once

#include "../partners/fixture.h"
#include "frame/entity.h"
#include "frame/records.h"
#include "goods/goods.h"
#include "xbase/dates.h"

namespace goodstest {

using xb::Value;

using partnerstest::Row;

class Catalogues : public partnerstest::Screens {
 protected:
  bool withAccountFunctions = true;
  // A new data directory starts with the standard VAT types; the tests name their own.
  bool withStandardVatTypes = false;

  void declare(frame::Schema& s) override {
    Screens::declare(s);
    goods::declareGoodsTables(s);
    using namespace dbf;
    if (withAccountFunctions)
      s.declare({"cnts",
                 "CNTS",
                 "",
                 "Functii de conturi",
                 "",
                 {charField("GEST", 4), charField("GRUPA", 6), charField("TIP", 2), numField("NB_UPD", 3)},
                 {{"CNTS1", "GEST+GRUPA"}}});
  }
  void SetUp() override {
    Screens::SetUp();
    goods::registerGoods(rt);
    if (!withStandardVatTypes) {
      ev("Z_USEALIAS('icm', NIL, 'E')");
      ev("__DBZAP()");
      xdb::workAreas(rt).closeAll();
    }
  }

  // Opens the table on the record whose order-1 key begins with key.
  void at(const std::string& alias, const std::string& key) {
    ev("Z_USEALIAS('" + alias + "')");
    ASSERT_TRUE(ev("DBSEEK('" + key + "')").asBool()) << alias << " " << key;
  }
};

}  // namespace goodstest
