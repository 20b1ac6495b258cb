// The month, year-and-month and date dialogs as forms on the virtual
// console: fields that refuse what is wrong with their message, and the
// day that follows a new month.
#include <gtest/gtest.h>

#include "../frame/screen_fixture.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/dates.h"

using xb::Value;

namespace {

class PeriodForms : public screentest::ScreenTest {
 protected:
  std::vector<std::string> bottomRows;
  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    scripts::registerScripts(rt);
    services::registerServices(rt);
    shell::registerShell(rt);
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime&, xb::Args&) {
      bottomRows.push_back(vt->line(24));
      return Value();
    });
    rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2024, 1, 1)));
    rt.declarePublic("DATACURENTA", Value::date(xb::julianFromYmd(2024, 2, 10)));
  }
  bool shown(const std::string& text) {
    for (auto& r : bottomRows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
  void TearDown() override {
    EXPECT_EQ(vt->pending(), 0u) << "every key typed was read";
    ScreenTest::TearDown();
  }
  std::string dtos(const char* var) { return xb::dtos(rt.getVar(var).asDate()); }
};

TEST_F(PeriodForms, MonthAndDay) {
  rt.declarePublic("M", Value::date(0));
  rt.declarePublic("C", Value::date(0));
  // A month out of range and a day past the month's end are refused, then corrected.
  // A field typed full moves on by itself; a refused one first shows why until a key.
  vt->type("{Ctrl-Y}194902{Enter}{Up}{Ctrl-Y}202402{Ctrl-Y}30{Enter}{Ctrl-Y}29{Enter}");
  EXPECT_TRUE(rt.evalText("GETPERIOADA('Luna si ziua curenta - temporara', @M, @C)").asBool());
  EXPECT_TRUE(shown("Eroare interval ! Trebuie sa fie >= 1950 si <= 2049"));
  EXPECT_TRUE(shown("Introduceti o zi intre 1 ... 29 !"));
  EXPECT_EQ(dtos("M"), "20240201");
  EXPECT_EQ(dtos("C"), "20240229");

  // The day follows a new month: the current day when it lies in it.
  vt->type("{Ctrl-Y}202402{Enter}");
  EXPECT_TRUE(rt.evalText("GETPERIOADA('Luna si ziua curenta - temporara', @M, @C)").asBool());
  EXPECT_EQ(dtos("C"), "20240210");

  bottomRows.clear();
  vt->type("{Ctrl-Y}202413{Enter}{Esc}{Esc}");
  EXPECT_FALSE(rt.evalText("GETPERIOADA('Luna si ziua curenta - temporara', @M, @C)").asBool());
  EXPECT_TRUE(shown("Luna vida/incorecta !"));
}

TEST_F(PeriodForms, PermanentMonthHasNoDayField) {
  rt.declarePublic("M", Value::date(xb::julianFromYmd(2023, 7, 1)));
  rt.declarePublic("C", Value::date(0));
  std::vector<std::string> glass;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args&) {
    if (glass.empty())
      for (int r = 0; r < 25; ++r) glass.push_back(vt->text(r));
    return Value();
  });
  vt->type("{Enter}");
  EXPECT_TRUE(rt.evalText("GETPERIOADA('Luna curenta - permanenta', @M, @C)").asBool());
  EXPECT_EQ(dtos("M"), "20230701");
  std::string all;
  for (auto& r : glass) all += r + "\n";
  EXPECT_NE(all.find("Luna [aaaa.ll]: 2023.07"), std::string::npos) << all;
  EXPECT_EQ(all.find("Ziua"), std::string::npos) << all;
}

TEST_F(PeriodForms, PermanentMonthFromNoMonthAtAll) {
  // A state record without a working month: the dialog opens empty and takes the month typed.
  rt.setVar("DATADOLMA", Value::date(0));
  rt.setVar("DATACURENTA", Value::date(0));
  rt.declarePublic("M", Value::date(0));
  rt.declarePublic("C", Value::date(0));
  vt->type("202403{Enter}");
  EXPECT_TRUE(rt.evalText("GETPERIOADA('Luna curenta - permanenta', @M, @C)").asBool());
  EXPECT_EQ(dtos("M"), "20240301");
  EXPECT_EQ(rt.evalText("CALCDATAC('', DATE())").asDate(), 0);
}

TEST_F(PeriodForms, YearAndMonth) {
  rt.declarePublic("Y", Value::string(""));
  rt.declarePublic("L", Value::string(""));
  rt.declarePublic("D", Value::date(xb::julianFromYmd(2024, 3, 15)));
  vt->type("{Ctrl-Y}2050{Enter}{Up}{Ctrl-Y}2025{Ctrl-Y}13{Enter}{Ctrl-Y}05{Enter}");
  EXPECT_TRUE(rt.evalText("GETANLUNA('Perioada', @Y, @L, @D)").asBool());
  EXPECT_TRUE(shown("Eroare interval ! Trebuie sa fie >= 1950 si <= 2049"));
  EXPECT_TRUE(shown("Luna incorecta !"));
  EXPECT_EQ(rt.getVar("Y").asString(), "2025");
  EXPECT_EQ(rt.getVar("L").asString(), "05");
  EXPECT_EQ(dtos("D"), "20250501");
}

TEST_F(PeriodForms, DateInTheLabel) {
  std::vector<std::string> glass;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args&) {
    if (glass.empty())
      for (int r = 0; r < 25; ++r) glass.push_back(vt->text(r));
    return Value();
  });
  rt.declarePublic("D", Value::date(xb::julianFromYmd(2024, 3, 15)));
  vt->type("{Enter}");
  EXPECT_TRUE(rt.evalText("GETDATA('SOLDURI', 'Pina la data: XXXXXXXX (inclusiv)', @D)").asBool());
  std::string all;
  for (auto& r : glass) all += r + "\n";
  EXPECT_NE(all.find("Pina la data: 15/03/2024 (inclusiv)"), std::string::npos) << all;
  EXPECT_EQ(xb::dtos(rt.getVar("D").asDate()), "20240315");
  // An empty date that came in empty is accepted as it is.
  rt.setVar("D", Value::date(0));
  vt->type("{Enter}");
  EXPECT_TRUE(rt.evalText("GETDATA('SOLDURI', 'La data: XXXXXXXX', @D)").asBool());
  EXPECT_EQ(rt.getVar("D").asDate(), 0);
}

}  // namespace
