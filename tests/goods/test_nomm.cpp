// The goods catalogue on the virtual console: the article form's prices,
// the codes it checks, the groups of equivalent articles under two
// processes, the deletion refused while lots exist, the lookups.
#include "fixture.h"
#include "goods/nomm/nomm.h"
#include "partners/csch.h"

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

}  // namespace
