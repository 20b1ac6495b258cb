// The applications pick list: a choice is typed into the calling field.
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "frame/catalogue.h"
#include "screen_fixture.h"

using xb::Value;

namespace {
class AplPick : public screentest::ScreenTest {};
}  // namespace

TEST_F(AplPick, ChoiceIsTypedAheadAndEscKeepsThePosition) {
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
  std::vector<Value> typed;
  rt.registerFunction("Z_KEYBOARD", [&](xb::Runtime&, xb::Args& a) {
    typed = a[0].arrayPtr()->items;
    return Value();
  });
  rt.settings.confirm = false;
  vt->type("{Down}{Enter}");
  EXPECT_TRUE(rt.evalText("HLP_APL(5, 10, 15)").asBool());
  ASSERT_EQ(typed.size(), 3u);
  EXPECT_EQ(typed[0].asNumber(), 537);
  EXPECT_EQ(typed[1].asString(), "C");
  EXPECT_EQ(typed[2].asNumber(), 13);
  typed.clear();
  vt->type("{Esc}");
  EXPECT_FALSE(rt.evalText("HLP_APL(5, 10, 15)").asBool());
  EXPECT_TRUE(typed.empty());
}
