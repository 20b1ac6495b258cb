// The applications pick list: a choice is typed ahead into the calling field.
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "console/getfield.h"
#include "frame/forms.h"
#include "frame/catalogue.h"
#include "screen_fixture.h"

using xb::Value;

namespace {
class AplPick : public screentest::ScreenTest {};
}  // namespace

TEST_F(AplPick, ChoiceIsTypedIntoTheCallingField) {
  loadPalettes();
  dbf::Table::create(dir + "APL.DBF",
                     {dbf::charField("CODE", 1), dbf::charField("EXE_FILE", 12), dbf::charField("COLOR", 12)});
  {
    dbf::Table t(dir + "APL.DBF", dbf::OpenOptions{false, false});
    for (auto [c, e] : {std::pair{"M", "DOLMA"}, {"C", "PLOK"}}) {
      t.appendBlank();
      t.putString(0, c);
      t.putString(1, e);
    }
  }
  fixture::writeCatalogue(dir.substr(0, dir.size() - 1), {{"apl", "APL", "", "Aplicatii"}});
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  frame::loadCatalogue(rt, dir);
  // The list is the F1 action of a field: the code chosen is typed into the
  // field, and Enter (CONFIRM off) ends the read.
  rt.settings.confirm = false;
  rt.declarePublic("COD", Value::string(" "));
  con::GetPtr g = con::GetField::make(rt, 1, 2, rt.evalText("{|x| IIF(x == NIL, COD, COD := x)}"), "COD", "!");
  g->cargo = con::newGetCargo();
  g->setCargoAt(con::cargoItem::F1Action, rt.evalText("{|| HLP_APL(5, 10, 15)}"));
  Value items = Value::newArray();
  items.arrayPtr()->items = {g->self()};
  frame::Window form =
      frame::newGetWindow(rt, Value::string(""), Value::integer(2), Value::integer(10), Value::integer(8),
                          Value::integer(60), Value(), Value::integer(3), items, Value::newArray());
  vt->type("{F1}{Down}{Enter}");
  EXPECT_TRUE(frame::popupWindow(rt, form).asBool());
  EXPECT_EQ(rt.getVar("COD").asString(), "C");
  // Esc chooses nothing and types nothing.
  vt->type("{Esc}");
  EXPECT_FALSE(rt.evalText("HLP_APL(5, 10, 15)").asBool());
  EXPECT_EQ(rt.evalText("INKEY()").asInt(), 0);
}
