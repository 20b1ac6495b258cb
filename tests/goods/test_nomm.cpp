// The goods catalogue on the virtual console: the article form's prices,
// the codes it checks, the groups of equivalent articles under two
// processes, the deletion refused while lots exist, the lookups.
#include <sstream>

#include "../support/report_form.h"
#include "fixture.h"
#include "goods/nomm/nomm.h"
#include "output/output.h"
#include "frame/tables.h"
#include "partners/csch.h"
#include "support/packages.h"
#include "support/print_setup.h"

namespace {

using goodstest::Row;
using xb::Value;

class Articles : public goodstest::Catalogues {
 protected:
  bool withLots = true;

  void declare(frame::Schema& s) override {
    Catalogues::declare(s);
    using namespace dbf;
    if (withLots)
      s.declare({"lotm",
                 "LOTM",
                 "",
                 "Loturi",
                 "",
                 {charField("NRTRAN", 6), charField("CODMAT", 15), charField("GEST", 4), charField("TIPGEST", 2),
                  numField("STOCI", 12, 3), numField("IESIRI", 12, 3), numField("PLIV", 12, 2), numField("PVIN", 12, 2),
                  numField("NB_UPD", 3)},
                 {{"LOTM1", "NRTRAN+CODMAT+GEST"}, {"LOTM2", "GEST"}, {"LOTM3", "CODMAT"}}});
  }
  void SetUp() override {
    Catalogues::SetUp();
    rt.declarePublic("DATACURENTA", Value::date(xb::dateFromDtos("20240115")));
    addRows("um", {{{"COD", "KG"}, {"CODN", "KGM"}, {"DENUM", "Kilogram"}},
                   {{"COD", "BUC"}, {"CODN", "H87"}, {"DENUM", "Bucata"}}});
    addRows("grm", {{{"COD", "G1"}, {"DENUM", "Marfuri"}, {"UM", "BUC"}}});
    addRows("acc", {{{"ACCPOZ", "A1"}, {"DENUM", "Alcool"}, {"ACC", "10"}}});
    addRows("icm", {{{"ICMPOZ", "AS"}, {"DATA", "20170101"}, {"ICM", "19"}, {"CRT", "T"}},
                    {{"ICMPOZ", "R"}, {"DATA", "20170101"}, {"ICM", "9"}, {"CRT", "T"}},
                    {{"ICMPOZ", "OLD"}, {"DATA", "20000101"}, {"ICM", "22"}, {"CRT", "F"}},
                    {{"ICMPOZ", "CAP"}, {"DATA", "20000101"}, {"NIVEL", "C"}, {"CRT", "T"}}});
    addTerms({{partners::kCurrencyRubric, "EUR"},
              {"394-PROD-TXI", "21", 13},
              {"394-PROD-TXI", "21-1", 13},
              {"394-PROD-TXI", "30", 13}});
    addRows("csch", {{{"MONEDA", "EUR"}, {"DATAC", "20240102"}, {"CURS", "5"}}});
    addRows("nomm", {{{"COD", "A1"},
                      {"DENUM", "Surub"},
                      {"UM", "BUC"},
                      {"TVAPOZ", "AS"},
                      {"TVA", "19"},
                      {"PVIN", "10"},
                      {"PVINA", "11.9"}},
                     {{"COD", "A2"}, {"DENUM", "Piulita"}, {"UM", "BUC"}, {"TVAPOZ", "AS"}, {"TVA", "19"}},
                     {{"COD", "A3"}, {"DENUM", "Saiba"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"TVA", "19"}}});
  }
  std::vector<std::string> articles(std::vector<const char*> fields = {"COD", "COD_ECH", "NB_UPD"}) {
    xdb::workAreas(rt).closeAll();
    return rows("NOMM.DBF", fields);
  }
};

TEST_F(Articles, AnArticleIsAddedEditedAndDeletedThroughTheForm) {
  // Code, equivalent, name, bar code, description, group, unit, packages, VAT type.
  run("OP_NOMM('A')", "B1{Enter}{Enter}cui{Enter}{Enter}{Enter}G1{Enter}KG{Enter}{Enter}{Enter}{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(articles({"COD", "DENUM", "GRUPA", "UM", "TVAPOZ", "TVA"}).back(), "B1|Cui|G1|KG|AS|19");
  at("nomm", "B1");
  run("OP_NOMM('E')", "{Ctrl-W}D{Enter}");
  EXPECT_EQ(articles().back(), "B1||1");
  at("nomm", "B1");
  run("OP_NOMM('D')", "D{Enter}");
  EXPECT_EQ(articles().size(), 3u);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_TRUE(ev("VF_NOMM('A2')").asBool());
  EXPECT_FALSE(ev("VF_NOMM('B1')").asBool());
}

TEST(ArticlePrices, EachEnteredPriceGivesTheOthers) {
  using goods::Prices;
  struct Case {
    const char* name;
    void (*rule)(Prices&);
    Prices in, out;
  } cases[] = {
      // Sale price with VAT: the delivery price without it.
      {"sale 119 at 19%", goods::salePriceEntered, {0, 0, 0, 119, 19, false}, {0, 0, 100, 119, 19, false}},
      {"sale 1.00 at 9%", goods::salePriceEntered, {0, 0, 0, 1, 9, false}, {0, 0, 0.92, 1, 9, false}},
      {"sale at 0%", goods::salePriceEntered, {0, 0, 0, 50, 0, false}, {0, 0, 50, 50, 0, false}},
      // and the rate the two prices imply, with a currency price.
      {"sale with currency", goods::salePriceEntered, {20, 4.9, 0, 119, 19, true}, {20, 5, 100, 119, 19, true}},
      // Delivery price: the sale price rounded at 2 decimals, the rate implied.
      {"lei 100 at 19%", goods::leiPriceEntered, {0, 0, 100, 0, 19, false}, {0, 0, 100, 119, 19, false}},
      {"lei 10.01 at 9%", goods::leiPriceEntered, {0, 0, 10.01, 0, 9, false}, {0, 0, 10.01, 10.91, 9, false}},
      {"lei with currency", goods::leiPriceEntered, {3, 1, 10, 0, 19, true}, {3, 3.333333, 10, 11.9, 19, true}},
      // Currency price or rate: the lei prices follow only with a currency.
      {"currency 10.555 x 4.9731",
       goods::currencyPriceEntered,
       {10.555, 4.9731, 0, 0, 19, true},
       {10.555, 4.9731, 52.49, 62.46, 19, true}},
      {"no currency", goods::currencyPriceEntered, {10, 5, 7, 8, 19, false}, {10, 5, 7, 8, 19, false}},
      {"vat rate changed", goods::vatRateChanged, {0, 0, 100, 119, 9, false}, {0, 0, 100, 109, 9, false}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prices p = c.in;
    c.rule(p);
    EXPECT_DOUBLE_EQ(p.pvinv, c.out.pvinv);
    EXPECT_DOUBLE_EQ(p.curs, c.out.curs);
    EXPECT_DOUBLE_EQ(p.pvin, c.out.pvin);
    EXPECT_DOUBLE_EQ(p.pvina, c.out.pvina);
  }
}

TEST_F(Articles, TheFormsPricesFollowTheFieldTyped) {
  // Edit of A1 in view 1: name, bar code, description, group, unit,
  // packages and VAT type passed, then the currency part and the lei prices.
  const std::string toPrices = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  struct Case {
    const char* name;
    std::string keys;  // from the currency price on
    std::string stored;
  } cases[] = {
      {"sale price", "{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}238{Enter}", "0||200|238"},
      {"lei price", "{Enter}{Enter}{Enter}{Ctrl-Y}50{Enter}", "0||50|59.5"},
      // A currency takes the day's rate and gives the lei prices.
      {"currency", "{Ctrl-Y}3{Enter}EUR{Enter}", "3|EUR|14.4|17.14"},
      // F1 on the rate (back from the lei price): the earlier rate chosen is typed in, the prices follow it.
      {"rate from the list", "{Ctrl-Y}10{Enter}EUR{Enter}{Up}{F1}{Down}{Enter}", "10|EUR|50|59.5"},
  };
  addRows("csch", {{{"MONEDA", "EUR"}, {"DATAC", "20240110"}, {"CURS", "4.8"}}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    at("nomm", "A1");
    run("OP_NOMM('E')", "{Enter}" + toPrices + c.keys + "{Ctrl-W}D{Enter}");
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    xdb::workAreas(rt).closeAll();
    dbf::Table t(dir + "NOMM.DBF", dbf::OpenOptions{true, true});
    t.goTo(1);
    auto n = [&](const char* f) {
      char b[32];
      std::snprintf(b, sizeof b, "%g", t.getNumber(size_t(t.fieldIndex(f))));
      return std::string(b);
    };
    EXPECT_EQ(n("PVINV") + "|" + std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("MONEDA"))))) + "|" + n("PVIN") +
                  "|" + n("PVINA"),
              c.stored);
    t.close();
    // Back to no currency for the next case.
    dbf::Table w(dir + "NOMM.DBF", dbf::OpenOptions{false, false});
    w.goTo(1);
    w.putNumber(size_t(w.fieldIndex("PVINV")), 0);
    w.putString(size_t(w.fieldIndex("MONEDA")), "");
    w.putNumber(size_t(w.fieldIndex("PVIN")), 20);
    w.putNumber(size_t(w.fieldIndex("PVINA")), 23.8);
    w.close();
  }
}

// As the program runs (confirm on), a currency typed to the end of its
// field and Enter go to the rate, not past it: the rate typed gives the prices.
TEST_F(Articles, TheRateFollowsTheCurrencyWhenConfirmIsOn) {
  rt.settings.confirm = true;
  at("nomm", "A1");
  run("OP_NOMM('E')", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}10{Enter}EUR{Enter}{Ctrl-Y}4{Enter}"
                      "{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "NOMM.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_DOUBLE_EQ(t.getNumber(size_t(t.fieldIndex("PVIN"))), 40);
  EXPECT_DOUBLE_EQ(t.getNumber(size_t(t.fieldIndex("PVINA"))), 47.6);
}

TEST_F(Articles, ABlankCurrencyIsRefusedOnlyForACurrencyPrice) {
  at("nomm", "A1");
  run("OP_NOMM('E')", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}5{Enter}{Enter}{Esc}");
  EXPECT_EQ(errors, std::vector<std::string>{"Moneda vida"});
}

TEST_F(Articles, ProductCodesWithSubCodesAreRefused) {
  // Sixteen fields down to the reverse-charge product code.
  std::string down;
  for (int i = 0; i < 16; ++i) down += "{Enter}";
  at("nomm", "A1");
  run("OP_NOMM('E')", down + "21{Enter}{Ctrl-Y}99{Enter}{Ctrl-Y}21-1{Enter}{Ctrl-W}D{Enter}");
  EXPECT_EQ(errors, (std::vector<std::string>{"Cod produs taxare inversa cu descendenti !",
                                              "Cod produs taxare inversa  INEXISTENT !"}));
  EXPECT_EQ(articles({"COD", "PROD_TXI"})[0], "A1|21-1");
}

TEST_F(Articles, EquivalentArticlesLinkAndDissolve) {
  // A2 linked to A1, which has no group: the next number goes to both.
  addRows("nomm", {{{"COD", "X9"}, {"DENUM", "Alt"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"COD_ECH", "    7"}},
                   {{"COD", "X8"}, {"DENUM", "Alt"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"COD_ECH", "    7"}}});
  at("nomm", "A2");
  run("OP_NOMM('E')", "{Ctrl-Y}A1{Enter}{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  auto a = articles();
  EXPECT_EQ(a[0], "A1|    8|1");  // its version steps with the rewrite
  EXPECT_EQ(a[1], "A2|    8|1");
  // A3 joins the group of A2.
  at("nomm", "A3");
  run("OP_NOMM('E')", "{Ctrl-Y}A2{Enter}{Ctrl-W}D{Enter}");
  EXPECT_EQ(articles()[2], "A3|    8|1");
  // A group of three keeps two when one leaves; of two, none.
  at("nomm", "A3");
  run("OP_NOMM('E')", "{Ctrl-Y}{Enter}{Ctrl-W}D{Enter}");
  a = articles();
  EXPECT_EQ(a[0], "A1|    8|1");
  EXPECT_EQ(a[2], "A3||2");
  at("nomm", "A1");
  run("OP_NOMM('D')", "D{Enter}");
  a = articles();
  EXPECT_EQ(a[0], "A2||2");
  // Deleting one of two dissolves the other's group too.
  at("nomm", "X9");
  run("OP_NOMM('D')", "D{Enter}");
  EXPECT_EQ(articles().back(), "X8||1");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Group numbers run out: the program ends at level 1 with the renumbering
// to run, the article neither written nor left appended, nothing held.
TEST_F(Articles, ExhaustedGroupNumbersEndTheProgramWithNothingWritten) {
  addRows("nomm", {{{"COD", "X9"}, {"DENUM", "Alt"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"COD_ECH", "99999"}},
                   {{"COD", "X8"}, {"DENUM", "Alt"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"COD_ECH", "99999"}}});
  const auto before = articles();
  struct Case {
    const char* name;
    const char* at;
    std::string call, keys;
  } cases[] = {
      {"edit", "A2", "OP_NOMM('E')", "{Ctrl-Y}A1{Enter}{Ctrl-W}D{Enter}"},
      {"add", "A2", "OP_NOMM('A')", "B1{Enter}A1{Enter}cui{Enter}{Enter}{Enter}G1{Enter}KG{Enter}{Enter}{Enter}{Ctrl-W}D{Enter}"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    at("nomm", c.at);
    vt->type(c.keys);
    int level = -1;
    std::string message;
    try {
      ev(c.call);
    } catch (xb::ProgramExit& x) {
      level = x.level;
      message = x.message;
    }
    EXPECT_EQ(level, 1);
    EXPECT_EQ(message, "Executati Reordonare coduri echivalente din zDOLMU !");
    EXPECT_EQ(vt->pending(), 0u);
    // Another station takes the table's records at once.
    otherProcess("NOMM.DBF", 1, [](dbf::Table&) {});
    EXPECT_EQ(articles(), before);
    EXPECT_EQ(rows("NOMM.DBF", {"COD"}, true).size(), before.size() + (c.call == "OP_NOMM('A')" ? 1 : 0));
  }
}

// The form's hook is the command of exactly its code: another command
// whose code begins with it does not turn the hook on.
TEST_F(Articles, OnlyTheFormsOwnCommandChecksTheForm) {
  addCommands({{"VNOMMA", "XRETURN := .F.\r\n"}});
  at("nomm", "A1");
  run("OP_NOMM('E')", "{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(articles()[0], "A1||1");
}

TEST_F(Articles, TheFormsCommandRefusesTheValuesItRejects) {
  addCommands({{"VNOMM", "XRETURN := nomm_DENUM <> 'Surub'\r\n"}});
  at("nomm", "A1");
  // Refused, the form is read again: a new name passes.
  run("OP_NOMM('E')", "{Ctrl-W}{Enter}{Ctrl-Y}Cui{Enter}{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(articles({"COD", "DENUM", "NB_UPD"})[0], "A1|Cui|1");
}

TEST_F(Articles, AGroupIsNotUndoneByAFormReadBeforeItChanged) {
  // While the form of A1 is open, another station links A2 to A1: the
  // rewrite of A1's group steps its version, so the form's save is refused
  // rather than writing A1 back without the group.
  onF11 = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      int rc = 1;
      try {
        errors.clear();
        xdb::workAreas(rt).closeAll();
        frame::state(rt).messageStandIn = [](int, const std::string&) { return true; };
        // The keys the parent has still to read are not the child's.
        while (vt->pending()) ev("INKEY()");
        at("nomm", "A2");
        vt->type("{Ctrl-Y}A1{Enter}{Ctrl-W}D{Enter}");
        ev("OP_NOMM('E')");
        rc = 0;
      } catch (...) {}
      _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  at("nomm", "A1");
  run("OP_NOMM('E')", "{Enter}{Ctrl-Y}Surub nou{Enter}{F11}{Ctrl-W}D{Enter}");
  EXPECT_EQ(errors, std::vector<std::string>{frame::kEditAbandoned});
  EXPECT_EQ(articles({"COD", "DENUM", "COD_ECH"})[0], "A1|Surub|    1");
  // And a form that names an article another station changed meanwhile is refused too.
  errors.clear();
  onF11 = [&] { otherProcess("NOMM.DBF", 3, [](dbf::Table& t) { t.putNumber(size_t(t.fieldIndex("NB_UPD")), 9); }); };
  at("nomm", "A2");
  run("OP_NOMM('E')", "{Ctrl-Y}A3{Enter}{F11}{Ctrl-W}D{Enter}");
  EXPECT_EQ(errors, std::vector<std::string>{frame::kEditAbandoned});
  EXPECT_EQ(articles({"COD", "COD_ECH"})[2], "A3|");
}

TEST_F(Articles, AnArticleWithLotsIsNotDeleted) {
  // Even a lot sold out keeps its article.
  addRows("lotm", {{{"NRTRAN", "000001"}, {"CODMAT", "A2"}, {"STOCI", "5"}, {"IESIRI", "5"}}});
  for (const char* code : {"A2", "A3"}) {
    at("nomm", code);
    run("OP_NOMM('D')", "D{Enter}");
  }
  EXPECT_EQ(errors, std::vector<std::string>{"Articol existent in loturi de intrare/stoc. STERGERE ABANDONATA !"});
  EXPECT_EQ(articles({"COD"}), (std::vector<std::string>{"A1", "A2"}));
}

class ArticlesWithoutLots : public Articles {
 protected:
  void SetUp() override {
    withLots = false;
    Articles::SetUp();
  }
};

TEST_F(ArticlesWithoutLots, AreDeletedWithoutLookingForLots) {
  at("nomm", "A2");
  run("OP_NOMM('D')", "D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(articles({"COD"}), (std::vector<std::string>{"A1", "A3"}));
}

TEST_F(Articles, EditingInAPriceViewLeavesOnlyThePricesOpen) {
  // View 2 (delivery prices in lei), the window open in it at once: the cursor starts on the lei price.
  run("OP_NOMM('')", "{Enter}{Down}{Enter}{Right}{Right}{Enter}{Ctrl-Y}200{Enter}{Ctrl-W}D{Enter}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(articles({"COD", "DENUM", "PVIN", "PVINA"})[0], "A1|Surub|200|238");
  // Once the window is closed an edit takes the whole form again.
  EXPECT_EQ(goods::nommView(rt), 1);
}

TEST_F(Articles, AProductCodeIsATermOfItsRubricWithoutSubCodes) {
  struct Case {
    const char* code;
    bool ok;
    const char* message;
  } cases[] = {
      {"30", true, nullptr},
      {"  ", true, nullptr},
      {"21", false, "Cod produs taxare inversa cu descendenti !"},
      {"99", false, "Cod produs taxare inversa  INEXISTENT !"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.code);
    errors.clear();
    EXPECT_EQ(ev(std::string("PROD_DICT('394-PROD-TXI', '") + c.code + "')").asBool(), c.ok);
    EXPECT_EQ(errors, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST_F(Articles, AViewChosenFromTheWindowMenuTakesEffectAndLeavesOneLevel) {
  snapOnF12();
  // Typed ahead before the catalogue opens: view 2, a look at the screen, Esc, and one key for the caller.
  namespace key = con::key;
  for (int k : {key::Enter, key::Down, key::Enter, key::F12, key::Esc, int('X')}) frame::console(rt).push_key(k);
  run("OP_NOMM('')", "");
  ASSERT_EQ(snaps.size(), 1u);
  std::string glass;
  for (auto& r : snaps[0]) glass += r + "\n";
  EXPECT_NE(glass.find("Nomenclator articole [2. Pret livrare in lei]"), std::string::npos) << glass;
  EXPECT_EQ(glass.find("3. Pret vanzare in lei"), std::string::npos) << glass;
  EXPECT_EQ(frame::console(rt).inkey(), 'X');
  EXPECT_EQ(frame::console(rt).nextkey(), 0);
}

// Views 9 and 10 fit the screen's 80 columns: the name gives up the room,
// the last column is shown whole.
TEST_F(Articles, TheCodeViewsShowTheirLastColumnWhole) {
  struct Case {
    int view;
    const char* last;
  } cases[] = {{9, "CaenAct."}, {10, "Um-ECE"}};
  snapOnF12();
  for (auto& c : cases) {
    SCOPED_TRACE(c.view);
    snaps.clear();
    std::string keys = "{Enter}";
    for (int i = 1; i < c.view; ++i) keys += "{Down}";
    vt->type(keys + "{Enter}");
    later();
    run("OP_NOMM('')", "{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 1u);
    std::string glass;
    for (auto& r : snaps[0]) glass += r + "\n";
    EXPECT_NE(glass.find(std::string(c.last) + "\xb3"), std::string::npos) << glass;
  }
}

// The currency price column shows every decimal of the price within its heading's width.
TEST_F(Articles, TheCurrencyPriceColumnShowsItsLastDecimal) {
  {
    dbf::Table t(dir + "NOMM.DBF", dbf::OpenOptions{false, false});
    t.goTo(1);
    t.putNumber(size_t(t.fieldIndex("PVINV")), 11.127);
    t.putString(size_t(t.fieldIndex("MONEDA")), "EUR");
  }
  snapOnF12();
  // View 5: the currency price, its currency and the lei price; the look once its rows are drawn.
  vt->type("{Enter}{Down}{Down}{Down}{Down}{Enter}");
  later();
  run("OP_NOMM('')", "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string glass;
  for (auto& r : snaps[0]) glass += r + "\n";
  ASSERT_NE(glass.find("5. Pret livrare in valuta si lei"), std::string::npos) << glass;
  EXPECT_NE(glass.find("      11.127\xb3" "EUR"), std::string::npos) << glass;
}

TEST_F(Articles, TheNameFilterIsAPrefixInNameOrderAndAContainedTextWithout) {
  addRows("nomm", {{{"COD", "A4"}, {"DENUM", "Surubelnita"}, {"UM", "BUC"}}});
  snapOnF12();
  // The names as typed ("Surub"), their index in capitals; Ins without a
  // filter takes the order away and the filter looks inside the names.
  run("OP_NOMM('')", "{Ctrl-Right}S{Wait 1}{F12}U{Wait 1}{F12}{Ctrl-Y}{Ins}{Wait 1}{F12}UB{Wait 1}{F12}{Esc}");
  auto names = [](const std::vector<std::string>& glass) {
    std::vector<std::string> out;
    for (int r = 9; r < 22; ++r) {
      const std::string n(xb::alltrim(glass[size_t(r)].substr(17, 30)));
      if (glass[size_t(r)][0] == '\xb3' && !n.empty()) out.push_back(n);  // a row of the list
    }
    return out;
  };
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_EQ(names(snaps[0]), (std::vector<std::string>{"Saiba", "Surub", "Surubelnita"}));
  EXPECT_EQ(names(snaps[1]), (std::vector<std::string>{"Surub", "Surubelnita"}));
  EXPECT_EQ(names(snaps[2]), (std::vector<std::string>{"Piulita", "Saiba", "Surub", "Surubelnita"}));
  EXPECT_EQ(names(snaps[3]), (std::vector<std::string>{"Surub", "Surubelnita"}));
}

TEST_F(Articles, AListWithoutGroupsDrawsALineAfterEveryFiveRows) {
  for (int i = 4; i <= 12; ++i)
    addRows("nomm", {{{"COD", "A" + std::to_string(i)}, {"DENUM", "Articol"}, {"UM", "KG"}, {"GRUPA", "G1"}}});
  ev(testsupport::printerAndPaper("LAT", 200, "1B,40,"));
  std::string viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = v.file; };
  auto listed = [&](size_t order) {
    ev("Z_USEALIAS('grm'), Z_USEALIAS('nomm')");
    ev("nomm->(DBSETORDER(" + std::to_string(order) + ")), nomm->(DBGOTOP())");
    vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
    goods::nommList(rt, 2);
    xdb::workAreas(rt).closeAll();
    std::vector<std::string> lines;
    std::istringstream in(texttest::readFile(viewed));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  auto separators = [](const std::vector<std::string>& lines) {
    int n = 0;
    for (auto& l : lines) n += l.rfind(" \xc4\xc4\xc4\xc4", 0) == 0;
    return n;
  };
  auto has = [](const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](auto& l) { return l.find(text) != std::string::npos; });
  };
  // Twelve rows in code order: lines after the fifth and the tenth.
  auto plain = listed(1);
  EXPECT_EQ(separators(plain), 2) << testing::PrintToString(plain);
  EXPECT_TRUE(has(plain, " TOTAL:   12")) << testing::PrintToString(plain);
  // In group order the groups part the rows instead.
  auto grouped = listed(3);
  EXPECT_EQ(separators(grouped), 0) << testing::PrintToString(grouped);
  EXPECT_TRUE(has(grouped, " GRUPA:G1     -> Marfuri")) << testing::PrintToString(grouped);
}

// Every listing of the catalogue heads its columns on two rows, each column
// apart from the next, and prints each value under its heading: the name
// with its description wrapped inside its own column, the unit after it.
TEST_F(Articles, TheListingsKeepEachValueUnderItsHeading) {
  ev("Z_USEALIAS('nomm'), DBGOTOP(), DBRLOCK(), nomm->COD := 'A123456789ABCDE', nomm->DESCR := 'otel zincat cu"
     " filet metric fin, pentru lemn si metal', nomm->MASAN := 1.5, nomm->PVINV := 2, nomm->MONEDA := 'EUR',"
     " DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
  ev(testsupport::printerAndPaper("LAT", 200, "1B,40,"));
  std::string viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = v.file; };
  struct Case {
    int listing;
    const char* second;  // a heading's second row
    const char* under;   // the first row's heading above it
    const char* unit;    // the heading of the unit, where the row shows "BUC"
  } cases[] = {{1, "(kg)", "Masa neta", "UM"}, {2, "(lei)", "Pret livrare", "UM"}, {3, "(Moneda)", "Pret livrare", "UM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    ev("Z_USEALIAS('grm'), Z_USEALIAS('nomm'), nomm->(DBGOTOP())");
    vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
    goods::nommList(rt, c.listing);
    xdb::workAreas(rt).closeAll();
    const std::string text = texttest::readFile(viewed);
    // No value printed over another: a carriage return only ends a line.
    for (size_t cr = text.find('\r'); cr != std::string::npos; cr = text.find('\r', cr + 1))
      ASSERT_EQ(text.compare(cr, 2, "\r\n"), 0) << text;
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    auto lineWith = [&](const std::string& t) {
      for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(t) != std::string::npos) return i;
      return lines.size();
    };
    const size_t head = lineWith(c.under), row = lineWith("A123456789ABCDE");
    ASSERT_LT(head + 1, lines.size()) << text;
    ASSERT_LT(row + 2, lines.size()) << text;
    // The second heading row under the first, the code apart from the name.
    EXPECT_NE(lines[head + 1].find(c.second), std::string::npos) << text;
    EXPECT_NE(lines[row].find("A123456789ABCDE Surub"), std::string::npos) << text;
    const size_t name = lines[row].find("Surub");
    EXPECT_EQ(lines[head].find("Denumire/descriere"), name) << text;
    EXPECT_EQ(lines[row].find("BUC"), lines[head].find(c.unit)) << text;
    // The description goes on under the name, inside the name's column.
    const std::string next = lines[row + 1];
    EXPECT_EQ(next.find_first_not_of(' '), name) << text;
    EXPECT_LT(next.find_last_not_of(' '), lines[head].find(c.unit)) << text;
  }
}

// "Liste utilizator" offers the catalogue's report forms and prints the one
// chosen over the catalogue's window: framed headings, a subtotal per unit, the total.
TEST_F(Articles, AUserListPrintsTheReportFormChosen) {
  addRows("nomm", {{{"COD", "A4"}, {"DENUM", "Cui"}, {"UM", "KG"}, {"PVIN", "2.5"}}});
  ev(testsupport::printerAndPaper("A4", 80));
  testforms::ReportForm f;
  f.heading = "Preturi pe unitati";
  f.group = "UM";
  f.groupHeading = "Unitatea";
  f.fields = {
      {15, 0, false, "COD", "Cod;articol"}, {20, 0, false, "DENUM", "Denumire"}, {12, 2, true, "PVIN", "Pret;livrare"}};
  texttest::writeFile(dir + "FRM/NOMMU1.FRM", f.bytes());
  texttest::writeFile(dir + "FRM/TRANU1.FRM", f.bytes());  // another screen's
  std::string viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) {
    viewed = texttest::readFile(v.file);
    // Typed after the print, which an Esc waiting before would stop: the pull-down and the catalogue are left.
    for (int i = 0; i < 2; ++i) frame::console(rt).push_key(con::key::Esc);
  };
  snapOnF12();
  // "Listare sel.", its fourth item; the one form; the dialog to the screen.
  run("OP_NOMM('')",
      "{Right}{Right}{Right}{Right}{Right}{Right}{Enter}{Down}{Down}{Down}{Enter}{F12}{Enter}"
      "{End}{Down}{Down}{Enter}{Ctrl-W}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string list;
  for (auto& l : snaps[0]) list += l + "\n";
  EXPECT_NE(list.find(" NOMMU1   - Preturi pe unitati"), std::string::npos) << list;
  EXPECT_EQ(list.find("TRANU1"), std::string::npos) << list;
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  for (const char* text :
       {"Preturi pe unitati",
        "\xB3"
        "Cod            \xB3"
        "Denumire            \xB3"
        "Pret",
        "Unitatea BUC", "Subtotal:                                    10.00", "Unitatea KG",
        " A4              Cui                          2.50", "Subtotal:                                     2.50",
        "Total:                                       12.50"})
    EXPECT_NE(viewed.find(text), std::string::npos) << text << "\n" << viewed;
}

TEST_F(Articles, ThePickListStartsOnTheNameForADigitCodeAndOffersTheViewOnF10) {
  addRows("nomm", {{{"COD", "1X"}, {"DENUM", "Zar"}, {"UM", "KG"}}});
  snapOnF12();
  // Opened on the first article, 1X: the filter typed goes to the name column.
  vt->type("{F10}{F12}{Esc}PIU{Wait 1}{Enter}");
  ev("HLP_NOMM(6)");
  std::string typed;
  for (int k; (k = int(ev("INKEY()").asNumber())) != 0;)
    if (k >= ' ' && k < 127) typed += char(k);
  EXPECT_EQ(typed, "A2");
  ASSERT_EQ(snaps.size(), 1u);
  const std::string menu = testing::PrintToString(snaps[0]);
  EXPECT_NE(menu.find("Vizualizare"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("Modificare"), std::string::npos) << menu;
}

TEST_F(Articles, F3OnTheEquivalentArticleListsTheGroupAndAViewRunsTheFormsOperations) {
  xdb::workAreas(rt).closeAll();
  {
    dbf::Table t(dir + "NOMM.DBF", dbf::OpenOptions{false, false});
    for (uint32_t r : {1u, 2u}) {
      t.goTo(r);
      t.putString(size_t(t.fieldIndex("COD_ECH")), "    1");
    }
    t.close();
    ev("Z_USEALIAS('nomm', NIL, 'E'), DBREINDEX(), DBCLOSEAREA()");
  }
  // The user operations of the form and of the window.
  addCommands({{"ANOMM1", "R := R + TRIM(NOMM_COD)\r\n"}, {"ONOMM1", "R := R + '+'\r\n"}});
  rt.declarePublic("R", Value::string(""));
  snapOnF12();
  // F3 elsewhere only beeps; on the equivalent article it lists A1's group.
  at("nomm", "A1");
  const size_t before = tones();
  size_t afterName = 0;
  onF11 = [&] { afterName = tones(); };
  run("OP_NOMM('E')", "{Enter}{F3}{F11}{Up}{F3}{F12}{Esc}{Esc}");
  EXPECT_EQ(afterName, before + 1);
  ASSERT_EQ(snaps.size(), 1u);
  const std::string list = testing::PrintToString(snaps[0]);
  EXPECT_NE(list.find("Articole echivalente"), std::string::npos) << list;
  EXPECT_NE(list.find("Piulita"), std::string::npos) << list;
  EXPECT_EQ(list.find("Saiba"), std::string::npos) << list;
  // F10 in a view: the user operations of the form, then the view again.
  at("nomm", "A2");
  run("OP_NOMM('V')", "{F10}{Enter}{Esc}");
  EXPECT_EQ(rt.getVar("R").asString(), "A2");
  // And F10 in the catalogue window, those of the window.
  run("OP_NOMM('')", "{Ctrl-Right}{F10}{Enter}{Esc}");
  EXPECT_EQ(rt.getVar("R").asString(), "A2+");
}

TEST_F(Articles, AViewShowsTheArticleAgainAfterAKeyOfItsWindow) {
  addCommands({{"ANOMM1", "R := 1\r\n"}});
  snapOnF12();
  // While the key's window is up, another user renames the article.
  onF11 = [&] {
    dbf::Table t(dir + "NOMM.DBF", dbf::OpenOptions{true, false});
    t.goTo(2);
    ASSERT_TRUE(t.lockRecord(2));
    t.putString(size_t(t.fieldIndex("DENUM")), "Piulita M8");
    t.putNumber(size_t(t.fieldIndex("NB_UPD")), 1);
    t.commit();
    t.unlockAll();
  };
  const char* cases[] = {
      "{Shift-F1}{F11}{Esc}{F12}{Esc}",  // the form's own function key: its help
      "{F10}{F11}{Esc}{F12}{Esc}",       // the user operations of the article
  };
  for (const char* keys : cases) {
    SCOPED_TRACE(keys);
    xdb::workAreas(rt).closeAll();
    {
      dbf::Table t(dir + "NOMM.DBF", dbf::OpenOptions{false, false});
      t.goTo(2);
      t.putString(size_t(t.fieldIndex("DENUM")), "Piulita");
    }
    snaps.clear();
    at("nomm", "A2");
    run("OP_NOMM('V')", keys);
    ASSERT_EQ(snaps.size(), 1u);
    const std::string glass = testing::PrintToString(snaps[0]);
    EXPECT_NE(glass.find("VIZUALIZARE"), std::string::npos) << glass;
    EXPECT_NE(glass.find("Piulita M8"), std::string::npos) << glass;
  }
}

TEST_F(Articles, RecalculationsStepTheVersionsOfWhatTheyRewrite) {
  addRows("nomm", {{{"COD", "E1"},
                    {"DENUM", "Euro"},
                    {"UM", "KG"},
                    {"TVAPOZ", "AS"},
                    {"TVA", "19"},
                    {"PVINV", "2.5"},
                    {"MONEDA", "EUR"},
                    {"PVIN", "1"}}});
  addRows("lotm", {{{"NRTRAN", "000001"}, {"CODMAT", "E1"}, {"TIPGEST", "MA"}, {"PLIV", "3"}},
                   {{"NRTRAN", "000002"}, {"CODMAT", "E1"}, {"TIPGEST", "MP"}, {"PLIV", "3"}},
                   {{"NRTRAN", "000003"}, {"CODMAT", "A2"}, {"TIPGEST", "MP"}, {"PLIV", "3"}}});
  // A form open on E1 while another station recalculates it cannot put the old prices back.
  onF11 = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      bool ok = false;
      try {
        xdb::workAreas(rt).closeAll();
        frame::OpenTables t(rt);
        auto lock = [&](const char* alias) {
          xdb::workAreas(rt).selectArea(frame::slotOf(rt, alias));
          return frame::filLock(rt, Value());
        };
        ok = t.use(frame::arrayOf({xb::make::str("nomm"), xb::make::str("lotm"), xb::make::str("csch")}), "S") &&
             lock("lotm") && lock("nomm") && goods::recalcCatalogue(rt, 'L', xb::dateFromDtos("20240115"), false) &&
             goods::recalcLots(rt);
      } catch (...) {}
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  at("nomm", "E1");
  run("OP_NOMM('E')", "{Enter}{Ctrl-Y}Alt nume{Enter}{F11}{Ctrl-W}D{Enter}");
  EXPECT_EQ(errors, std::vector<std::string>{frame::kEditAbandoned});
  // 2.5 EUR at 5 lei: 12.50 lei, 14.88 with VAT; the lots outside retail take them.
  EXPECT_EQ(articles({"COD", "DENUM", "PVIN", "PVINA", "NB_UPD"}).back(), "E1|Euro|12|14|1");
  EXPECT_EQ(rows("LOTM.DBF", {"CODMAT", "PLIV", "PVIN", "NB_UPD"}),
            (std::vector<std::string>{"E1|3|0|0", "E1|12|14|1", "A2|3|0|0"}));
  // And back to the currency from the lei price.
  ev("Z_USEALIAS('csch'), Z_USEALIAS('nomm')");
  ASSERT_TRUE(frame::filLock(rt, Value()));
  ev("DBSEEK('E1'), nomm->PVIN := 20");
  EXPECT_TRUE(goods::recalcCatalogue(rt, 'V', xb::dateFromDtos("20240115"), false));
  EXPECT_DOUBLE_EQ(ev("nomm->(DBSEEK('E1'), PVINV)").asNumber(), 4);
}

// Both recalculation forms show every question inside their frame: the direction asked
// and the last line above the bottom border.
TEST_F(Articles, TheRecalculationFormsHoldEveryLineInsideTheirFrame) {
  snapOnF12();
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "all" : "selective");
    snaps.clear();
    vt->type("{F12}{Esc}");
    if (all)
      goods::nommRecalcAll(rt);
    else
      goods::nommRecalcSelective(rt);
    ASSERT_EQ(snaps.size(), 1u);
    const auto& rows = snaps[0];
    auto rowOf = [&](const std::string& text) {
      for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].find(text) != std::string::npos) return int(r);
      return -1;
    };
    const int direction = rowOf("din valuta in lei [L] sau din lei in valuta [V]:");
    const int last = rowOf(all ? "pe baza pretului in lei si a cotei TVA" : "pe baza cursului de schimb din ziua:");
    ASSERT_GE(direction, 0) << snap(0);
    ASSERT_GT(last, direction) << snap(0);
    // The frame's left border runs down beside each line, and closes below the last.
    const size_t left = rows[size_t(direction)].rfind('\xb3', rows[size_t(direction)].find("din valuta"));
    ASSERT_NE(left, std::string::npos) << snap(0);
    EXPECT_EQ(rows[size_t(last)][left], '\xb3') << snap(0);
    int border = -1;
    for (size_t r = size_t(last) + 1; r < rows.size() && border < 0; ++r)
      if (rows[r].size() > left && rows[r][left] == '\xc0') border = int(r);
    EXPECT_GT(border, last) << snap(0);
  }
}

TEST_F(Articles, APackageOfArticlesIsImportedWholeOrNotAtAll) {
  {
    dbf::Table t(dir + "GCMD.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), "INOMM1");
    t.putString(size_t(t.fieldIndex("NUME")), "Articole");
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.putMemo(size_t(t.fieldIndex("CMD")),
              "#PAC_DECL\r\nI := 0\r\n#SFIRSIT_\r\n"
              "#PAC_INCEPUT\r\nI := 1; PAC_WRITEFLD('PAC_JURNALIZARE', 'P'); PAC_WRITEFLD('PAC_SFR', LEN(ROWS) < 1)\r\n"
              "#SFIRSIT_\r\n"
              "#PAC_RIND\r\nPAC_WRITEFLD('COD', ROWS[I][1]); PAC_WRITEFLD('DENUM', ROWS[I][2])\r\n"
              "PAC_WRITEFLD('UM', ROWS[I][3]); PAC_WRITEFLD('TVAPOZ', ROWS[I][4]); PAC_WRITEFLD('GRUPA', '')\r\n"
              "PAC_WRITEFLD('ACZPOZ', 'A1'); PAC_WRITEFLD('PUVIN', ROWS[I][5]); PAC_WRITEFLD('VAMAPOZ', '')\r\n"
              "PAC_WRITEFLD('VAMA', 2.5)\r\n#SFIRSIT_\r\n"
              "#PAC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > LEN(ROWS))\r\n#SFIRSIT_\r\n");
    t.close();
  }
  ev("Z_USEALIAS('gcmd', NIL, 'E'), DBREINDEX(), DBCLOSEAREA()");
  struct Case {
    const char* name;
    std::string rows;
    std::string error;
    std::vector<std::string> added;
  } cases[] = {
      {"new",
       "{{'N1', 'Nou', 'KG', 'AS', 7.5}, {'N2', 'Doi', 'BUC', 'R', 1}}",
       "",
       {"N1|Nou|KG|AS|19|7|10|2", "N2|Doi|BUC|R|9|1|10|2"}},
      {"existing", "{{'N3', 'Trei', 'KG', 'AS', 1}, {'A1', 'Dublu', 'KG', 'AS', 1}}", "Articol existent: A1", {}},
      {"existing in lower case", "{{'a1', 'Dublu', 'KG', 'AS', 1}}", "Articol existent: A1", {}},
      {"blank code", "{{'  ', 'Gol', 'KG', 'AS', 1}}", "Cod articol vid", {}},
      {"unit", "{{'N4', 'Patru', 'XX', 'AS', 1}}", "Unitate de masura inexistenta: XX", {}},
      {"vat type", "{{'N5', 'Cinci', 'KG', 'OLD', 1}}", "Pozitia TVA inexistenta: OLD", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    const auto before = articles({"COD"});
    rt.declarePublic("ROWS", ev(c.rows));
    EXPECT_TRUE(ev("NOMM_IMPORT('INOMM1')").asBool());
    auto after = articles({"COD", "DENUM", "UM", "TVAPOZ", "TVA", "PVIN", "ACZ", "VAMA"});
    after.erase(after.begin(), after.begin() + long(before.size()));
    EXPECT_EQ(after, c.added);
    bool shown = c.error.empty() ? errors.empty() : false;
    for (auto& e : errors) shown = shown || e.find(c.error) != std::string::npos;
    EXPECT_TRUE(shown) << testing::PrintToString(errors);
  }
}

// Each number of an article given as a text that is no number refuses the package before
// anything of it is written.
TEST(ArticlePackages, EveryNumberOfThePackageIsCheckedBeforeItIsWritten) {
  testsupport::PackageInstallation<Articles> to;
  const std::vector<std::string> columns = {"COD", "DENUM", "UM", "TVAPOZ", "GRUPA", "ACZPOZ", "PUVIN", "VAMAPOZ", "VAMA"};
  testsupport::declarePackageRows(to.rt, columns);
  to.command("INOMM2",
             "#PAC_DECL\r\nI := 1\r\n#SFIRSIT_\r\n"
             "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', JURN); PAC_WRITEFLD('PAC_SFR', LEN(PKG) < 1)\r\n#SFIRSIT_\r\n"
             "#PAC_RIND\r\nPUT_ROW(I)\r\n#SFIRSIT_\r\n"
             "#PAC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > LEN(PKG))\r\n#SFIRSIT_\r\n");
  to.eval("PKG := {{'N1', 'Nou', 'KG', 'AS', '', 'A1', 7.5, '', 2.5}, {'N2', 'Doi', 'BUC', 'R', '', '', 1, '', 0}}");
  xdb::workAreas(to.rt).closeAll();
  testsupport::refusesEveryTextThatIsNoNumber(to, columns, {"PUVIN", "VAMA"}, {"NOMM"}, "NOMM_IMPORT('INOMM2')");
}

}  // namespace

// A new data directory, as the program makes it: its own VAT types only.
class NewDataDirectory : public goodstest::Catalogues {
 protected:
  void SetUp() override {
    withStandardVatTypes = true;
    Catalogues::SetUp();
    rt.declarePublic("DATACURENTA", Value::date(xb::dateFromDtos("20261215")));
    addRows("um", {{{"COD", "BUC"}, {"DENUM", "Bucata"}}});
  }
};

TEST_F(NewDataDirectory, AnArticleIsAcceptedWithTheStandardVatTypeInForce) {
  // Code, equivalent, name, bar code, description, group, unit, packages, the
  // proposed VAT type; then the lei price.
  run("OP_NOMM('A')",
      "B1{Enter}{Enter}cui{Enter}{Enter}{Enter}{Enter}BUC{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}100{Enter}"
      "{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("NOMM.DBF", {"COD", "TVAPOZ", "TVA", "PVIN", "PVINA"}), std::vector<std::string>{"B1|AS|21|100|121"});
  // The reduced type is offered too; the rates they replaced stay for older documents.
  struct Case {
    const char *date, *type;
    int rate;
  } cases[] = {{"20250801", "AS", 21},
               {"20250731", "AS", 19},
               {"20250801", "AR", 11},
               {"20250731", "AR", 9},
               {"20161231", "AS", 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.type);
    EXPECT_EQ(ev(std::string("GET_TVAC(STOD('") + c.date + "'), '" + c.type + "')").asNumber(), c.rate);
  }
  at("nomm", "B1");
  run("OP_NOMM('E')", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}AR{Enter}{Ctrl-W}D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("NOMM.DBF", {"COD", "TVAPOZ", "TVA", "PVIN", "PVINA"}), std::vector<std::string>{"B1|AR|11|100|111"});
}

TEST_F(Articles, F3InThePickListShowsTheStocksOnlyWhileTheLotsAreOpen) {
  std::vector<std::string> asked;
  rt.registerFunction("HLP_LOTME", [&](xb::Runtime&, xb::Args& a) {
    asked.push_back(std::string(xb::rtrim(a.str(3))));
    return Value();
  });
  // Without the lots only the signal.
  const size_t before = tones();
  run("HLP_NOMM(6)", "{F3}{Esc}");
  EXPECT_EQ(tones(), before + 1);
  EXPECT_TRUE(asked.empty());
  // With them, the stocks of the row's article.
  ev("Z_USEALIAS('lotm', NIL, 'S')");
  run("HLP_NOMM(6)", "{Down}{F3}{Esc}");
  EXPECT_EQ(asked, std::vector<std::string>{"A2"});
}
