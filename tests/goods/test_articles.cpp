// The supplier-article and customer-article lists on the virtual console:
// rows naming only some of firm, group and article, repeated rows, the
// article bringing its group, edits that change only the notes, a save
// refused while another station changed the row's firm, and the row check.
#include "fixture.h"
#include "frame/entity.h"

namespace {

using xb::Value;

class PartnerArticles : public goodstest::Catalogues {
 protected:
  void SetUp() override {
    Catalogues::SetUp();
    addRows("firm", {{{"COD", "0000123"}, {"INITIALE", "ALFA"}}, {{"COD", "0000124"}, {"INITIALE", "BETA"}}});
    addRows("grm", {{{"COD", "G1"}, {"DENUM", "Marfuri"}}, {{"COD", "G2"}, {"DENUM", "Ambalaje"}}});
    addRows("nomm", {{{"COD", "ART1"}, {"DENUM", "Cutie"}, {"GRUPA", "G2"}}});
  }
  std::vector<std::string> stored(const std::string& file, const char* firm) {
    return rows(file, {"GRUPA", firm, "DOLMA", "OBS1", "NB_UPD"});
  }
};

TEST_F(PartnerArticles, RowsAreAddedEditedAndDeletedInBothLists) {
  struct Case {
    std::string list, file;
    const char* firm;
  } cases[] = {{"FURN", "FURN.DBF", "FURN"}, {"CLIE", "CLIE.DBF", "CLIE"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.list);
    errors.clear();
    // A group alone; a full row whose article brings its own group; the same
    // row again. Every field of a new row is passed through.
    run("OP_" + c.list + "('A')", "{Enter}G1{Enter}{Enter}doar grupa{Enter}{Enter}D{Enter}");
    run("OP_" + c.list + "('A')", "0000123G1{Enter}ART1{Enter}cutii{Enter}{Enter}D{Enter}");
    run("OP_" + c.list + "('A')", "0000123G1{Enter}ART1{Enter}cutii{Enter}{Enter}D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    EXPECT_EQ(stored(c.file, c.firm),
              (std::vector<std::string>{"G1|||doar grupa|0", "G2|0000123|ART1|cutii|0", "G2|0000123|ART1|cutii|0"}));
    // An edit reaches the notes only: the keys typed go to them.
    ev("Z_USEALIAS('" + xb::lower(c.list) + "')");
    ev("DBGOTO(2)");
    run("OP_" + c.list + "('E')", "{Ctrl-Y}0000124{Ctrl-W}D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(stored(c.file, c.firm)[1], "G2|0000123|ART1|0000124|1");
    // Deleted with nothing to check.
    ev("Z_USEALIAS('" + xb::lower(c.list) + "')");
    ev("DBGOTO(1)");
    run("OP_" + c.list + "('D')", "D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(stored(c.file, c.firm).size(), 2u);
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  }
}

TEST_F(PartnerArticles, FormsRefuseUnknownCodes) {
  struct Case {
    std::string keys, error;
  } cases[] = {
      {"0000999", "Firma INEXISTENTA !"},
      {"{Enter}G9{Enter}", "Grupa de articole INEXISTENTA !"},
      {"{Enter}{Enter}ART9{Enter}", "Articol INEXISTENT !"},
  };
  std::vector<std::string> shown;
  frame::state(rt).messageStandIn = [&](int, const std::string& text) {
    shown.push_back(text);
    return true;
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.error);
    shown.clear();
    run("OP_FURN('A')", c.keys + "{Esc}");
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.error), shown.end()) << testing::PrintToString(shown);
  }
  xdb::workAreas(rt).closeAll();
  EXPECT_TRUE(rows("FURN.DBF", {"FURN"}).empty());
}

TEST_F(PartnerArticles, ASaveWaitsForTheFirmGroupAndArticleAsTheFormReadThem) {
  addRows("furn", {{{"FURN", "0000123"}, {"GRUPA", "G2"}, {"DOLMA", "ART1"}, {"OBS1", "vechi"}}});
  struct Case {
    const char* name;
    std::string file;  // another station changes its first record meanwhile; "" none
    std::vector<std::string> errors;
    std::string notes;
  } cases[] = {
      {"untouched", "", {}, "nou"},
      {"its firm changed", "FIRM.DBF", {frame::kEditAbandoned}, "nou"},
      {"its group changed", "GRM.DBF", {frame::kEditAbandoned}, "nou"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    onF11 = [&] {
      if (!c.file.empty())
        otherProcess(c.file, c.file == "GRM.DBF" ? 2 : 1,
                     [](dbf::Table& t) { t.putNumber(size_t(t.fieldIndex("NB_UPD")), 7); });
    };
    ev("Z_USEALIAS('furn')");
    run("OP_FURN('E')", "{Ctrl-Y}nou{F11}{Ctrl-W}D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, c.errors);
  }
  EXPECT_EQ(rows("FURN.DBF", {"OBS1", "NB_UPD"}), std::vector<std::string>{"nou|1"});
  // The row check by firm, group and article.
  EXPECT_TRUE(ev("(v := -1, VF_FURN('0000123G2    ART1', '', @v)) .AND. v == 1").asBool());
  EXPECT_FALSE(ev("VF_FURN('0000124')").asBool());
  EXPECT_FALSE(ev("VF_CLIE('0000123')").asBool());
}

}  // namespace
