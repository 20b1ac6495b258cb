// The installation's own fields of the goods catalogue (after NB_UPD): the
// article form shows, checks and stores them; view 12 of the catalogue
// window shows them after the article's own columns, which give way to fit;
// the article pick list adds those its parameter names.
#include <set>

#include "fixture.h"
#include "frame/schema.h"

namespace {

using xb::Value;

class ArticleExtras : public goodstest::Catalogues {
 protected:
  // A colour that is a code of the dictionary, and a warranty in months.
  void declare(frame::Schema& s) override {
    Catalogues::declare(s);
    frame::TableDecl t = *s.find("nomm");
    t.fields.push_back(dbf::charField("CULOARE", 3));
    t.fields.push_back(dbf::numField("GARANTIE", 3));
    s.declare(t);
  }
  void SetUp() override {
    Catalogues::SetUp();
    addRows("um", {{{"COD", "BUC"}, {"DENUM", "Bucata"}}});
    addRows("icm", {{{"ICMPOZ", "AS"}, {"DATA", "20170101"}, {"ICM", "19"}, {"CRT", "T"}}});
    addTerms({{"CULOARE", "ALB"}, {"CULOARE", "ROS"}});
    addRows("nomm", {{{"COD", "A1"},
                      {"DENUM", "Surub"},
                      {"UM", "BUC"},
                      {"TVAPOZ", "AS"},
                      {"TVA", "19"},
                      {"CULOARE", "ALB"},
                      {"GARANTIE", "12"}}});
    snapOnF12();
  }
};

TEST_F(ArticleExtras, TheFormShowsChecksAndStoresThem) {
  at("nomm", "A1");
  // From the last field up to the colour: an unknown one is refused and waits to be mended.
  run("OP_NOMM('E')", "{F12}{End}{Up}QQQ{Up}ROS{Ctrl-Y}24{Enter}D{Enter}");
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Culoare   : ALB"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Garantie  :  12"), std::string::npos) << snap(0);
  EXPECT_EQ(std::set<std::string>(errors.begin(), errors.end()),
            std::set<std::string>{"Termen INEXISTENT in DICTIONAR !"});
  EXPECT_EQ(rows("NOMM.DBF", {"COD", "DENUM", "CULOARE", "GARANTIE", "NB_UPD"}),
            std::vector<std::string>{"A1|Surub|ROS|24|1"});
}

TEST_F(ArticleExtras, ViewTwelveAndThePickListShowThem) {
  // The last view of "Fereastra": the sale and delivery prices give way.
  later();
  run("OP_NOMM('')", "{Enter}{End}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  const std::string window = snap(0);
  for (const char* shown : {"Campuri suplimentare", "Denumire", "Grupa", "U.M", "Culoare", "Garantie", "ALB"})
    EXPECT_NE(window.find(shown), std::string::npos) << shown << "\n" << window;
  for (const char* dropped : {"Pret van-lei", "Pret liv-lei"})
    EXPECT_EQ(window.find(dropped), std::string::npos) << dropped << "\n" << window;

  params("NOMENCLATOR_ARTICOLE", "HLP_COL={'Garantie'}");
  snaps.clear();
  run("HLP_NOMM(5, 0, 20, .T., '')", "{Wait 1}{F12}{Esc}");
  const std::string list = snap(0);
  EXPECT_NE(list.find("Garantie"), std::string::npos) << list;
  EXPECT_EQ(list.find("Culoare"), std::string::npos) << list;
  EXPECT_EQ(list.find("Grupa"), std::string::npos) << list;
}

}  // namespace
