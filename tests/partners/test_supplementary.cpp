// The installation's own fields of the partner tables (after NB_UPD): the
// firm form shows them in a view, and in the other forms while they are in
// use; what is typed there is checked and stored with the record; the
// browse has a view of them, the pick list the columns its parameter names;
// the person form's notes give rows up to them.
#include <set>

#include "fixture.h"
#include "frame/entity.h"
#include "frame/schema.h"

namespace {

using xb::Value;

class Extras : public partnerstest::Screens {
 protected:
  // A category that is a code of the dictionary, and a credit limit.
  void declare(frame::Schema& s) override {
    Screens::declare(s);
    for (const char* alias : {"firm", "per", "loc", "sect"}) {
      frame::TableDecl t = *s.find(alias);
      t.fields.push_back(dbf::charField("CATEG", 3));
      t.fields.push_back(dbf::numField("PLAFON", 10, 2));
      s.declare(t);
    }
  }
  void SetUp() override {
    Screens::SetUp();
    addTerms({{"CATEG", "ABC", 3, true, "Categoria A"}, {"CATEG", "XYZ", 3, true, "Categoria X"}});
    addRows("tari", {{{"COD", "RO"}, {"DENUM", "Romania"}}});
    addRows("loc", {{{"DENUM", "Cluj-Napoca"}, {"TARA", "RO"}}});
    addRows("firm", {{{"COD", "0000123"},
                      {"INITIALE", "ALFA"},
                      {"COD1", "0"},
                      {"LOCALITATE", "Cluj-Napoca"},
                      {"CATEG", "XYZ"},
                      {"PLAFON", "1500.5"}},
                     {{"COD", "0000124"}, {"INITIALE", "BETA"}, {"COD1", "0"}, {"LOCALITATE", "Cluj-Napoca"}}});
    snapOnF12();
  }
  void inUse(bool yes) { rt.declarePublic("Z_CAMPSUPL", Value::logical(yes)); }
  void at(const std::string& alias, const std::string& code) {
    ev("Z_USEALIAS('" + alias + "')");
    ASSERT_TRUE(ev("DBSEEK('" + code + "')").asBool()) << code;
  }
  static std::string enters(int n) {
    std::string k;
    for (int i = 0; i < n; ++i) k += "{Enter}";
    return k;
  }
  // The row of the last snapshot that holds the text, -1 when none.
  int rowOf(const std::string& text) {
    if (snaps.empty()) return -1;
    for (size_t r = 0; r < snaps.back().size(); ++r)
      if (snaps.back()[r].find(text) != std::string::npos) return int(r);
    return -1;
  }
  std::vector<std::string> firms() { return rows("FIRM.DBF", {"COD", "CATEG", "PLAFON", "NB_UPD"}); }
};

// The firm form's fields after the bank account (21 of them in an edit)
// lead to the category and the limit.
constexpr int kFirmFields = 20;

TEST_F(Extras, TheFirmFormShowsChecksAndStoresThem) {
  inUse(true);
  at("firm", "0000123");
  // An unknown category is refused and waits to be mended; the limit follows.
  run("OP_FIRM('E')", enters(kFirmFields) + "{F12}QQQ{Up}ABC{Ctrl-Y}2750.25{Enter}D{Enter}");
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 1u);
  const std::string form = snap(0);
  EXPECT_NE(form.find("Categ     : XYZ"), std::string::npos) << form;
  EXPECT_NE(form.find("Plafon    :    1500.50"), std::string::npos) << form;
  // Said when refused, and again when the field is come back to.
  EXPECT_EQ(std::set<std::string>(errors.begin(), errors.end()),
            std::set<std::string>{"Termen INEXISTENT in DICTIONAR !"});
  EXPECT_EQ(firms(), (std::vector<std::string>{"0000123|ABC|2750|1", "0000124||0|0"}));
  EXPECT_EQ(rows("FIRM.DBF", {"INITIALE"}).front(), "ALFA");
}

// Out of use, the edit and add forms leave them out and the saves keep what
// the record holds; the view shows them whatever the setting.
TEST_F(Extras, OutOfUseOnlyTheViewShowsThem) {
  inUse(false);
  at("firm", "0000123");
  run("OP_FIRM('V')", "{F12}{Esc}");
  at("firm", "0000123");
  run("OP_FIRM('E')", "{Ctrl-Y}ALFA NOUA{Enter}{F12}{Ctrl-W}D{Enter}");
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Plafon    :    1500.50"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(1).find("Plafon"), std::string::npos) << snap(1);
  EXPECT_EQ(rows("FIRM.DBF", {"INITIALE", "CATEG", "PLAFON", "NB_UPD"}).front(), "ALFA NOUA|XYZ|1500|1");
  // A new firm starts them blank and stores what was typed.
  inUse(true);
  run("OP_FIRM('A')", "{Ctrl-Y}0000200GAMA{Enter}{Enter}{Enter}0{Enter}{Enter}{Enter}{Enter}Cluj-Napoca{Enter}" +
                          enters(12) + "{Ctrl-Y}ABC{Ctrl-Y}10{Enter}D{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(firms().back(), "0000200|ABC|10|0");
}

// The browse's view of them, their columns after the firm's own; the pick
// list adds those its parameter names to its own, and opens on the name.
TEST_F(Extras, TheBrowseViewAndThePickListColumns) {
  later();
  run("OP_FIRM()", "{Enter}{Down}{Down}{Down}{Enter}{Wait 1}{F12}{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  const std::string view = snap(0);
  const int heading = rowOf("Categ");
  ASSERT_GE(heading, 0) << view;
  const std::string line = snaps[0][size_t(heading)];
  EXPECT_LT(line.find("Cod fiscal"), line.find("Categ")) << view;
  EXPECT_LT(line.find("Categ"), line.find("Plafon")) << view;
  EXPECT_NE(view.find("1500.50"), std::string::npos) << view;
  EXPECT_NE(snap(1).find("\x10 Campuri suplimentare"), std::string::npos) << snap(1);

  struct Case {
    const char* param;
    bool categ, plafon;
  } cases[] = {{"", false, false}, {"HLP_COL={'Plafon', 'localitate'}", false, true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.param);
    params("FIRME", c.param);
    snaps.clear();
    at("firm", "0000123");
    // Typed on the name column: the list's filter finds the firm by its name.
    run("HLP_FIRM(5, 0, 20, .T.)", "BE{Wait 1}{F12}{Esc}");
    xdb::workAreas(rt).closeAll();
    const std::string list = snap(0);
    EXPECT_EQ(list.find("Categ") != std::string::npos, c.categ) << list;
    EXPECT_EQ(list.find("Plafon") != std::string::npos, c.plafon) << list;
    EXPECT_NE(list.find("BETA"), std::string::npos) << list;
    EXPECT_EQ(list.find("ALFA"), std::string::npos) << list;
  }
}

// The person form's notes give up rows to the fields below them, and the
// notes' own window keeps to the rows left to it.
TEST_F(Extras, ThePersonsNotesMakeRoomForThem) {
  addRows("per", {{{"MARCA", "P0001"}, {"NUME", "Ana"}, {"PLAFON", "77"}}});
  {
    dbf::Table t(dir + "PER.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    t.putMemo(size_t(t.fieldIndex("OBS")), "prima\r\na doua");
  }
  at("per", "P0001");
  run("OP_PER('V')", "{F12}{Esc}");
  xdb::workAreas(rt).closeAll();
  const std::string form = snap(0);
  const int categ = rowOf("Categ     :"), limit = rowOf("Plafon    :      77.00");
  ASSERT_GE(categ, 0) << form;
  EXPECT_EQ(limit, categ + 1) << form;
  EXPECT_LT(rowOf("a doua"), categ) << form;
  EXPECT_LT(limit, 24) << form;
}

// The localities' notes give rows up as the persons' do; a section's fields
// come two rows below the ruler of its description; both browses have
// their view of them.
TEST_F(Extras, LocalitiesAndSectionsPlaceThemToo) {
  addRows("sect", {{{"COD", "S1"}, {"DENUM", "Sectia unu"}, {"PLAFON", "5"}}});
  at("loc", "Cluj-Napoca");
  run("OP_LOC('V')", "{F12}{Esc}");
  xdb::workAreas(rt).closeAll();
  int categ = rowOf("Categ     :");
  ASSERT_GE(categ, 0) << snap(0);
  EXPECT_EQ(rowOf("Plafon    :"), categ + 1) << snap(0);
  EXPECT_LT(rowOf("Observatii:"), categ) << snap(0);
  EXPECT_LT(categ + 1, 24) << snap(0);

  snaps.clear();
  at("sect", "S1");
  run("OP_SECT('V')", "{F12}{Esc}");
  xdb::workAreas(rt).closeAll();
  categ = rowOf("Categ     :");
  EXPECT_EQ(categ, rowOf("1234567890") + 2) << snap(0);
  EXPECT_EQ(rowOf("Plafon    :       5.00"), categ + 1) << snap(0);

  snaps.clear();
  later();
  run("OP_SECT()", "{Enter}{Down}{Enter}{Wait 1}{F12}{Esc}");
  const int heading = rowOf("Plafon");
  ASSERT_GE(heading, 0) << snap(0);
  EXPECT_NE(snaps[0][size_t(heading)].find("Denumire"), std::string::npos) << snap(0);
  EXPECT_EQ(snaps[0][size_t(heading)].find("Descriere"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Esc-rev."), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("5.00"), std::string::npos) << snap(0);
}

}  // namespace
