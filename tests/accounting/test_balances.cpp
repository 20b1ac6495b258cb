// Balances and turnovers read from the linked books for formulas, over a
// small chart with known debit and credit sums, for April 2026.
#include "fixture.h"

namespace {

using namespace accountingtest;

class Balances : public Linked {
 protected:
  void SetUp() override {
    Linked::SetUp();
    accounts({{"401", "", "Furnizori", "P"},
              {"4111", "", "Clienti", "A"},
              {"473", "", "Decontari", "B"},
              {"371", "", "Marfuri", "A"},
              {"371", "KG", "Marfuri", "A"},
              {"5121", "", "Banca", "A", false},
              {"5311", "", "Casa", "A", false},
              {"60", "", "Cheltuieli", ""},
              {"707", "", "Venituri", "P"}});
    balances({{"401", "", 0, 100, {{4, {0, 50}}}},
              {"4111", "", 200, 0, {{1, {100, 50}}, {4, {30, 0}}}},
              {"473", "", 0, 0, {{2, {80, 0}}, {3, {0, 50}}}},
              {"371", "KG", 5, 0, {{4, {2, 1}}}},
              {"5121", "", 0, 0},
              {"5311", "", 10, 0},
              {"60", "", 0, 0}});
    entries("ACM", {{"4111", "707", 1, 100}, {"4111", "707", 4, 30}, {"4111", "473", 4, 7}, {"401", "5121", 4, 50}});
    entries("AINR", {{"4111", "707", 4, 99}});
    accountingDate(2026, 4, 15);
    ASSERT_TRUE(link());
    rt.declarePublic("DATA_INC", Value::date(xb::julianFromYmd(2026, 4, 1)));
    rt.declarePublic("DATA_SF", Value::date(xb::julianFromYmd(2026, 4, 30)));
  }
  double n(const std::string& e) { return ev(e).asNumber(); }
};

TEST_F(Balances, FiguresOfAPeriod) {
  ASSERT_TRUE(ev("CONTOP('<', .F., .F.)").asBool());
  struct {
    const char* expr;
    double want;
  } cases[] = {
      // A liability: opening credit 100, April credit 50.
      {"SIC('401')", 100},
      {"SID('401')", 0},
      {"RCR('401')", 50},
      {"SFC('401')", 150},
      {"SFD('401')", 0},
      {"SPC('401')", 100},
      // An asset with movements before and in the period.
      {"SID('4111')", 200},
      {"RPD('4111')", 100},
      {"RPC('4111')", 50},
      {"SPD('4111')", 250},
      {"RDB('4111')", 30},
      {"RFD('4111')", 130},
      {"SFD('4111')", 280},
      {"SFC('4111')", 0},
      // A two-sided account whose debit exceeds its credit by 30.
      {"SFA('473')", 30},
      {"SFP('473')", 0},
      {"SFD('473')", 30},
      {"SIA('473')", 0},
      // A quantity row, by unit and by the account written with its unit.
      {"SID('371', 'KG')", 5},
      {"SFD('371', 'KG')", 6},
      {"SFD('371        KG ')", 6},
      {"SFD('371')", 0},
      // Turnovers between accounts: the period, before it, to its end; prefixes match.
      {"RUL('4111', '707')", 30},
      {"RPR('4111', '707')", 100},
      {"RFN('4111', '707')", 130},
      {"RUL('411', '')", 37},
      {"RUL(NIL, '5121')", 50},
      {"RUL('4111')", 37},
  };
  for (auto& c : cases) EXPECT_DOUBLE_EQ(n(c.expr), c.want) << c.expr;
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(ev("CONTOP('>')").asBool());
}

TEST_F(Balances, ASingleDayAndTheEntriesArchive) {
  ASSERT_TRUE(ev("CONTOP('<', .F., .T.)").asBool());
  EXPECT_DOUBLE_EQ(n("RUL('4111', '707')"), 99);
  ASSERT_TRUE(ev("CO_SETPERIOD(STOD('20260410'), STOD('20260410'))").asBool());
  // One day: no turnover of the period; final figures are those before its month.
  EXPECT_DOUBLE_EQ(n("RDB('4111')"), 0);
  EXPECT_DOUBLE_EQ(n("RFD('4111')"), 100);
  EXPECT_DOUBLE_EQ(n("SFD('4111')"), 250);
  EXPECT_DOUBLE_EQ(n("RUL('4111', '707')"), 0);
  ev("CONTOP('>')");
}

TEST_F(Balances, ErrorsAreShownOrCollected) {
  ASSERT_TRUE(ev("CONTOP('<', .F., .F.)").asBool());
  // Collected: nothing shown, the last error read once.
  EXPECT_FALSE(ev("CNT_ERRMST(.F.)").asBool());
  struct {
    const char* expr;
    std::string text;
    int number;
  } cases[] = {
      {"SID('999')", "999 -cont inexistent", 3},    {"SID('60')", "60 -cont fara functie", 4},
      {"SID('5311')", "5311 -cont inchis", 5},      {"RUL(1, 2)", "RUL() -parametru eronat", 17},
      {"RPR(1, 2)", "RPR() -parametru eronat", 18}, {"RFN(1, 2)", "RFN() -parametru eronat", 19},
  };
  for (auto& c : cases) {
    EXPECT_DOUBLE_EQ(n(c.expr), 0) << c.expr;
    EXPECT_EQ(ev("XB_ERROR").asInt(), c.number) << c.expr;
    EXPECT_EQ(ev("CNT_ERRM()").asString(), c.text) << c.expr;
    EXPECT_EQ(ev("CNT_ERRM()").asString(), "");
  }
  // A closed account with an all-zero row gives 0 silently.
  EXPECT_DOUBLE_EQ(n("SID('5121')"), 0);
  EXPECT_EQ(ev("CNT_ERRM()").asString(), "");
  EXPECT_TRUE(errors.empty());
  // A visible ERR array takes the errors instead.
  {
    xb::Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("ERR", Value::newArray());
    n("SID('999')");
    EXPECT_EQ(ev("LEN(ERR)").asInt(), 1);
    EXPECT_EQ(ev("ERR[1][2]").asString(), "999");
    EXPECT_EQ(ev("CNT_ERRM()").asString(), "");
  }
  // Shown at once.
  EXPECT_FALSE(ev("CNT_ERRMST(.T.)").asBool());
  n("SID('999')");
  EXPECT_EQ(errors, std::vector<std::string>{"Cont inexistent: 999"});
  servicestest::expectEnd([&] { ev("CNT_ERRMST(1)"); }, "cnt_errmst() - argument eronat !");
  ev("CONTOP('>')");
}

TEST_F(Balances, PeriodsThatAreRefused) {
  struct {
    const char* expr;
    const char* error;
  } cases[] = {
      {"CO_SETPERIOD(STOD('20251201'), STOD('20260131'))", "Eroare an data inceput != an data sfirsit !"},
      {"CO_SETPERIOD(STOD('20260410'), STOD('20260401'))", "Eroare: Data inceput > Data sfarsit !"},
      {"CO_SETPERIOD(STOD('20250101'), STOD('20250131'))",
       "Eroare: Anul curent din BD zPLOK != anul din perioada curenta !"},
      {"CO_SETPERIOD(STOD('20260401'), STOD('20260501'))",
       "Eroare: Data inceput, Data sfarsit in afara perioadei zPLOK !"},
      {"CO_SETPERIOD('20260401', STOD('20260430'))", "co_SetPeriod() parametrul nu este de tip data calendaristica !"},
      {"CO_LSETPERIOD(3, 2)", "co_LSetPeriod() -nLuna1 > nLuna2"},
      {"CO_LSETPERIOD(0, 2)", "co_LSetPeriod() -valoare eronata nLuna1 sau nLuna2  !"},
      {"CO_LSETPERIOD('1', 2)", "co_LSetPeriod() -tip parametru eronat !"},
  };
  for (auto& c : cases) {
    errors.clear();
    EXPECT_FALSE(ev(c.expr).asBool()) << c.expr;
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.expr;
  }
  // Months: from the first day of the first to the last day of the last.
  ASSERT_TRUE(ev("CONTOP('<', .F., .F.)").asBool());
  ASSERT_TRUE(ev("CO_LSETPERIOD(1, 4)").asBool());
  EXPECT_DOUBLE_EQ(n("RDB('4111')"), 130);
  EXPECT_DOUBLE_EQ(n("RUL('4111', '707')"), 130);
  ev("CONTOP('>')");
}

TEST_F(Balances, OpeningTheBooks) {
  // The settings come from the parameters when not given: none set means "NU".
  ASSERT_TRUE(ev("CONTOP('<')").asBool());
  EXPECT_DOUBLE_EQ(n("RUL('4111', '707')"), 30);
  ev("CONTOP('>')");
  // Open accounts only: a closed one is not in the chart then.
  ASSERT_TRUE(ev("CONTOP('<', .T., .F.)").asBool());
  EXPECT_DOUBLE_EQ(n("SID('5311')"), 0);
  EXPECT_EQ(ev("CNT_ERRM()").asString(), "5311 -cont inexistent");
  ev("CONTOP('>')");
  servicestest::expectEnd([&] { ev("CONTOP('<', 'DA')"); }, "parametru cont_desch, functia Contop() !");
  servicestest::expectEnd([&] { ev("CONTOP('<', .F., 1)"); }, "parametru ext_rul_inr, functia Contop() !");
  // A database opened for reading only refuses, and its closing does nothing.
  frame::setAccessModeGlobal(rt, "R");
  errors.clear();
  EXPECT_FALSE(ev("CONTOP('<')").asBool());
  EXPECT_EQ(errors, std::vector<std::string>{"Baza de date in regim de consultare. Operatii contabile nepermise!"});
  EXPECT_TRUE(ev("CONTOP('>')").asBool());
  frame::setAccessModeGlobal(rt, "W");
  // Without the company table of the books there is no link.
  rt.setVar("fil_xcom", Value());
  errors.clear();
  EXPECT_FALSE(ev("CONTOP('<', .F., .F.)").asBool());
  EXPECT_EQ(errors, std::vector<std::string>{"Baza de date zPLOK nu este conectata!"});
}

}  // namespace
