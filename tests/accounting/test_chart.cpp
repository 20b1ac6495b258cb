// The linked chart: the link check and what it tells of the database, the
// lookups, the tree rules of analytic accounts, and the account form driven
// on the virtual console (add, edit, delete), each refusal leaving the
// chart as it was.
#include "fixture.h"
#include "accounting/contrec.h"

namespace {

using namespace accountingtest;

const std::vector<Account> kChart = {
    {"401", "", "Furnizori", "P"},
    {"4011", "", "Furnizori interni", "P"},
    {"4012", "", "Furnizori externi", "P"},
    {"404", "", "Furnizori de imobilizari", "P"},
    {"371", "", "Marfuri", "A"},
    {"3711", "", "Marfuri en gros", "A"},
    {"3711", "KG", "Marfuri en gros", "A", true, 4.5},
    {"3712", "", "Marfuri en detail", "A"},
};

class Chart : public Linked {
 protected:
  void SetUp() override {
    Linked::SetUp();
    accounts(kChart);
    balances({{"3711", "KG", 10, 0}});
  }
};

TEST_F(Chart, TheLinkTellsWhatTheDatabaseRecords) {
  ASSERT_TRUE(link());
  servicestest::expectEnd([&] { ev("X_INREGUM()"); },
                          "x_inregum() nu a fost apelat dupa revenire cu succes din z_Contver() !");
  ASSERT_TRUE(ev("ZCONTVER('O')").asBool());
  EXPECT_TRUE(ev("X_INREGUM()").asBool());
  EXPECT_TRUE(ev("X_OPTC('I')").asBool());
  EXPECT_EQ(ev("X_CONTPICTURE()").asString(), "!!!!!!!!!!!");
  EXPECT_TRUE(ev("X_CONTEMPTY(X_CONTINIT())").asBool());
  EXPECT_EQ(ev("LEN(X_UMINIT())").asInt(), 3);
  // Lookups on the open chart.
  ASSERT_TRUE(ev("Z_USEALIAS('cont')").asBool());
  rt.declarePublic("M_TITLU", Value::string(""));
  EXPECT_TRUE(ev("VF_CONT('3711', @M_TITLU)").asBool());
  EXPECT_EQ(std::string(xb::rtrim(ev("M_TITLU").asString())), "Marfuri en gros");
  EXPECT_TRUE(ev("VF_CONT('3711       KG ')").asBool());
  EXPECT_FALSE(ev("VF_CONT('9999', @M_TITLU)").asBool());
  EXPECT_EQ(ev("M_TITLU").asString(), std::string(50, ' '));
  EXPECT_EQ(ev("CONT_UM1('3711')").asString(), "KG ");
  EXPECT_EQ(ev("CONT_UM2('3711')").asString(), "   ");
  EXPECT_EQ(ev("CONT_UM1('401')").asString(), "   ");
}

TEST_F(Chart, AChartWithoutUnitsHasNoQuantities) {
  chartWithoutUnits();
  accounts({{"401", "", "Furnizori", "P"}, {"4011", "", "Furnizori interni", "P"}});
  ASSERT_TRUE(link());
  ASSERT_TRUE(ev("ZCONTVER()").asBool());
  EXPECT_FALSE(ev("X_INREGUM()").asBool());
  EXPECT_FALSE(ev("X_OPTC('I')").asBool());
  ASSERT_TRUE(ev("Z_USEALIAS('cont')").asBool());
  EXPECT_TRUE(ev("VF_CONT('4011')").asBool());
  EXPECT_EQ(ev("CONT_UM1('4011')").asString(), "   ");
  // The form shows no unit fields.
  chartWritable();
  vt->type("{F12}{Esc}");
  snapOnF12();
  run("OP_CONT('V')", "");
  ASSERT_EQ(snaps.size(), 1u);
  for (auto& line : snaps[0]) {
    EXPECT_EQ(line.find("Um1:"), std::string::npos) << line;
    EXPECT_EQ(line.find("Pret unitar"), std::string::npos) << line;
  }
}

TEST_F(Chart, AChartNotCataloguedEndsTheProgram) {
  servicestest::expectEnd([&] { ev("ZCONTVER()"); }, "fisier \"cont\" nedefinit !");
}

TEST_F(Chart, TreeRulesOfAnalyticAccounts) {
  ASSERT_TRUE(link());
  ASSERT_TRUE(ev("Z_USEALIAS('cont')").asBool());
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, "cont"))->table;
  struct {
    const char* code;
    std::string refusal, function;
  } cases[] = {
      {"4013", "", "P"},  // a sibling exists: its function is taken
      {"4012", "", "P"},  // deleting the second of two analytic accounts
      {"401", "Contul are descendenti !", ""},
      {"4041", "Contul 404 trebuie sa aiba cel putin un descendent !", ""},
      {"40111", "Contul 4011 trebuie sa aiba cel putin un descendent !", ""},
      {"999", "Contul 999 nu are parinte !", ""},
      {"37121", "Contul 3712 trebuie sa aiba cel putin un descendent !", ""},
  };
  for (auto& c : cases) {
    std::string fn;
    EXPECT_EQ(accounting::treeRefusal(t, true, c.code, &fn), c.refusal) << c.code;
    if (c.refusal.empty()) {
      EXPECT_EQ(fn, c.function) << c.code;
    }
  }
}

// From a form field the pick list offers to change the chart only under a
// link opened with the trial balance.
TEST_F(Chart, ThePickListChangesTheChartOnlyUnderALinkWithTheBalance) {
  ASSERT_TRUE(link());
  chartWritable();
  snapOnF12();
  for (const char* mode : {"ZCONTVER()", "ZCONTVER('O')"}) {
    ASSERT_TRUE(ev(mode).asBool());
    vt->type("{F1}{Wait 1}{F10}{Wait 1}{F12}{Esc}{Esc}{Esc}");
    try {
      ev("V := SPACE(11), Z_GETPARAM(@V, 'Cont', 'Cont:', 'HLP_CONT()')");
    } catch (xb::ProgramExit& x) {
      ADD_FAILURE() << x.message;
    }
  }
  ASSERT_EQ(snaps.size(), 2u);
  auto screen = [&](size_t i) {
    std::string g;
    for (auto& r : snaps[i]) g += r + "\n";
    return g;
  };
  EXPECT_NE(screen(0).find("Vizualizare cont"), std::string::npos) << screen(0);
  EXPECT_EQ(screen(0).find("Modificare cont"), std::string::npos) << screen(0);
  EXPECT_NE(screen(1).find("Modificare cont"), std::string::npos) << screen(1);
  EXPECT_NE(screen(1).find("Stergere cont"), std::string::npos) << screen(1);
}

// The choice is typed as the keyboard mode asks: without one the account
// alone, so that the text already in a formula field stays.
TEST_F(Chart, ThePickListTypesTheChoiceAsItsKeyboardModeAsks) {
  ASSERT_TRUE(link());
  ASSERT_TRUE(ev("ZCONTVER()").asBool());
  struct Case {
    const char* mode;
    std::vector<int> typed;
  } cases[] = {
      {"", {'3', '7', '1'}},
      {", .F.", {537, '3', '7', '1'}},
      {", .T.", {537, '3', '7', '1', 13}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.mode);
    vt->type("{Enter}");
    EXPECT_TRUE(ev(std::string("HLP_CONT(2, 2, 20") + c.mode + ")").asBool());
    std::vector<int> typed;
    for (int k; (k = int(ev("INKEY()").asInt())) != 0;) typed.push_back(k);
    EXPECT_EQ(typed, c.typed);
  }
}

class ChartForm : public Chart {
 protected:
  void SetUp() override {
    Chart::SetUp();
    ASSERT_TRUE(link());
    chartWritable();
    ASSERT_TRUE(ev("ZCONTVER('O')").asBool());
  }
  // Positions the open chart on an account for an operation.
  void on(const std::string& code) {
    ASSERT_TRUE(ev("Z_USEALIAS('cont')").asBool());
    ASSERT_TRUE(ev("VF_CONT('" + code + "')").asBool());
  }
};

TEST_F(ChartForm, AddingTakesTheSiblingsFunctionAndRefusesWhatBreaksTheTree) {
  // A code with a blank inside, an existing one, one under a parent without
  // analytic accounts, then a good one with a unit (a full field moves on by
  // itself) and its price.
  run("OP_CONT('A')",
      "40 1{Enter}{Ctrl-Y}4011{Enter}{Ctrl-Y}4041{Enter}{Ctrl-Y}4013{Enter}BUC{Enter}"
      "Furnizori noi{Enter}12.5{Enter}D{Enter}");
  EXPECT_EQ(errors, (std::vector<std::string>{"Simbol cont ERONAT !", "Cont EXISTENT 4011 !",
                                              "Contul 404 trebuie sa aiba cel putin un descendent !"}));
  std::vector<std::string> rows = chartRows();
  ASSERT_EQ(rows.size(), kChart.size() + 2);
  EXPECT_EQ(rows[kChart.size()], "4013||Furnizori noi|P|0|0");
  EXPECT_EQ(rows[kChart.size() + 1], "4013|BUC|Furnizori noi|P|12|0");
}

TEST_F(ChartForm, EditingKeepsOrClearsAUnitAndGuardsTheTrialBalance) {
  on("3711");
  // Another unit instead of KG is refused; clearing KG is refused at the save
  // because the trial balance has a KG row; nothing changes.
  run("OP_CONT('E')", "{Ctrl-Y}L{Enter}{Ctrl-Y}{Enter}{Ctrl-W}D{Enter}");
  EXPECT_EQ(errors, (std::vector<std::string>{"Introduceti KG  sau '   '",
                                              "Cont: 3711 KG  existent in Balanta generala. STERGERE ABANDONATA !"}));
  EXPECT_EQ(chartRows(),
            std::vector<std::string>({"401||Furnizori|P|0|0", "4011||Furnizori interni|P|0|0",
                                      "4012||Furnizori externi|P|0|0", "404||Furnizori de imobilizari|P|0|0",
                                      "371||Marfuri|A|0|0", "3711||Marfuri en gros|A|0|0",
                                      "3711|KG|Marfuri en gros|A|4|0", "3712||Marfuri en detail|A|0|0"}));
  // A new title and a second unit: both rows rewritten, a third appended.
  errors.clear();
  on("3711");
  run("OP_CONT('E')", "{Enter}T{Enter}{Ctrl-Y}Marfuri{Enter}{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty());
  std::vector<std::string> rows = chartRows();
  EXPECT_EQ(rows[5], "3711||Marfuri|A|0|1");
  EXPECT_EQ(rows[6], "3711|KG|Marfuri|A|4|1");
  EXPECT_EQ(rows[8], "3711|T|Marfuri|A|0|0");
}

TEST_F(ChartForm, DeletingFollowsTheTreeAndTheTrialBalance) {
  struct {
    const char* code;
    std::string error;
  } cases[] = {
      {"401", "Contul are descendenti !"},
      {"3711", "Cont: 3711 KG  existent in Balanta generala. STERGERE ABANDONATA !"},
      {"404", "Contul 404 nu are parinte !"},
  };
  for (auto& c : cases) {
    errors.clear();
    on(c.code);
    run("OP_CONT('D')", "D{Enter}");
    EXPECT_EQ(errors, std::vector<std::string>{c.error}) << c.code;
  }
  EXPECT_EQ(chartRows().size(), kChart.size());
  errors.clear();
  on("4012");
  run("OP_CONT('D')", "D{Enter}");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(chartRows().size(), kChart.size() - 1);
}

TEST(AccountInQuotes, TheInnermostQuotedTextAroundTheCursor) {
  struct {
    std::string text;
    size_t pos;
    std::string want;
  } cases[] = {
      {"SFD(\"4111\") + 1", 6, "4111"},
      {"SFD('401') - SFC(\"5121\")", 20, "5121"},
      {"SFD('401')", 1, ""},
      {"\"a 'b' c\"", 4, "b"},
  };
  for (auto& c : cases) EXPECT_EQ(accounting::accountInQuotes(c.text, c.pos), c.want) << c.text;
}

}  // namespace
