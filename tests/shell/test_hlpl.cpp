// The VAT-period pick list types the chosen period ahead, then the key that revalidates the field.
#include <gtest/gtest.h>

#include "../frame/catalogue_fixture.h"
#include "../frame/screen_fixture.h"
#include "frame/catalogue.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"

using xb::Value;

namespace {
class PeriodPick : public screentest::ScreenTest {};
}  // namespace

TEST_F(PeriodPick, ChoiceTypesTheMonthAhead) {
  loadPalettes();
  scripts::registerScripts(rt);
  services::registerServices(rt);
  shell::registerShell(rt);
  dbf::Table::create(dir + "L_.DBF", {dbf::charField("SL_00", 7), dbf::dateField("SL_08"), dbf::dateField("SL_081"),
                                      dbf::charField("SL_000", 1), dbf::charField("SL_000I", 3)});
  {
    dbf::Table t(dir + "L_.DBF", dbf::OpenOptions{false, false});
    for (auto [p, a, b] : {std::tuple{"2024.04", "20240401", "20240430"},
                           {"2024.05", "20240501", "20240531"},
                           {"2024.06", "20240601", "20240630"}}) {
      t.appendBlank();
      t.putString(0, p);
      t.putDate(1, a);
      t.putDate(2, b);
      t.putString(3, "L");
    }
  }
  fixture::writeCatalogue(dir.substr(0, dir.size() - 1), {{"l_", "L_", "", "Perioade TVA"}});
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  frame::loadCatalogue(rt, dir);
  // What was typed ahead, read back through INKEY(): the clearing key, the
  // period's text, the key that follows.
  std::vector<Value> typed;
  auto readTyped = [&] {
    typed.clear();
    std::string text;
    for (int k; (k = (int)rt.evalText("INKEY()").asInt()) != 0;) {
      if (k == 537 || k < 32 || k > 126) {
        if (!text.empty()) typed.push_back(Value::string(text));
        text.clear();
        typed.push_back(Value::integer(k));
      } else {
        text += char(k);
      }
    }
    if (!text.empty()) typed.push_back(Value::string(text));
  };
  vt->type("{End}{Enter}");
  EXPECT_TRUE(rt.evalText("HLP_L_('2024.05')").asBool());
  readTyped();
  ASSERT_EQ(typed.size(), 3u);
  EXPECT_EQ(typed[0].asNumber(), 537);
  EXPECT_EQ(typed[1].asString(), "2024.06");  // the last period
  EXPECT_EQ(typed[2].asNumber(), 5);
  // The list opens on the period that holds the month.
  vt->type("{Enter}");
  EXPECT_TRUE(rt.evalText("HLP_L_('2024.05')").asBool());
  readTyped();
  ASSERT_EQ(typed.size(), 3u);
  EXPECT_EQ(typed[1].asString(), "2024.05");
  vt->type("{Enter}");
  EXPECT_TRUE(rt.evalText("HLP_L_('2031.01')").asBool());
  readTyped();
  EXPECT_EQ(typed[1].asString(), "2024.04") << "a month without a period: the first row";
}
