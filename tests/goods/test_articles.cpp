// The supplier-article and customer-article lists on the virtual console:
// rows naming only some of firm, group and article, repeated rows, the
// article bringing its group, edits that change only the notes, a save
// refused while another station changed the row's firm, the row check, the
// notes' filter, and the installation's own fields in the forms and in the
// browse's view of them.
#include "fixture.h"
#include "frame/entity.h"
#include "frame/schema.h"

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

// A firm's name as long as its field stays inside the form, beside either
// list's firm code, and the form keeps its right border.
TEST_F(PartnerArticles, TheFirmsNameStaysInsideTheForm) {
  snapOnF12();
  addRows("firm", {{{"COD", "0000125"}, {"INITIALE", "SOCIETATEA COMERCIALA LUNGA SA"}}});
  for (const char* list : {"FURN", "CLIE"}) {
    SCOPED_TRACE(list);
    snaps.clear();
    run(std::string("OP_") + list + "('A')", "0000125{Enter}{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 1u);
    const std::string label = std::string(list) == "FURN" ? "Furnizor:" : "Client:";
    std::string line;
    for (const std::string& r : snaps[0])
      if (r.find(label) != std::string::npos) line = r;
    ASSERT_FALSE(line.empty()) << snap(0);
    EXPECT_NE(line.find("--> SOCIETATEA COMERCIALA LUNG"), std::string::npos) << snap(0);
    // The form is 66 columns wide: its right border 65 columns after its left one.
    const size_t left = line.rfind('\xb3', line.find(label));
    ASSERT_NE(left, std::string::npos) << snap(0);
    ASSERT_GT(line.size(), left + 65) << snap(0);
    EXPECT_EQ(line[left + 65], '\xb3') << snap(0);
  }
}

// The notes' column finds what is typed in any case; without supplementary
// fields the bar has no views and the longer texts.
TEST_F(PartnerArticles, TheNotesFilterIgnoresCaseAndTheBarHasNoViews) {
  snapOnF12();
  addRows("furn", {{{"GRUPA", "G1"}, {"OBS1", "Cutii mari"}}, {{"GRUPA", "G2"}, {"OBS1", "Saci"}}});
  later();
  run("OP_FURN()", "{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}cut{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  const std::string glass = snap(0);
  EXPECT_NE(glass.find("Cutii mari"), std::string::npos) << glass;
  EXPECT_EQ(glass.find("Saci"), std::string::npos) << glass;
  EXPECT_NE(glass.find("Listare selectiva"), std::string::npos) << glass;
  EXPECT_NE(glass.find("Esc-revenire"), std::string::npos) << glass;
  EXPECT_EQ(glass.find("Fereastra"), std::string::npos) << glass;
}

// An installation whose supplier list has no index: the row check reads the
// table from the start, past deleted rows, and keeps the table where it was
// when nothing matches.
class UnindexedArticles : public PartnerArticles {
 protected:
  void declare(frame::Schema& s) override {
    PartnerArticles::declare(s);
    frame::TableDecl t = *s.find("furn");
    t.indexes.clear();
    s.declare(t);
  }
};

TEST_F(UnindexedArticles, TheRowCheckReadsTheTable) {
  addRows("furn", {{{"FURN", "0000124"}},
                   {{"FURN", "0000123"}, {"GRUPA", "G1"}, {"NB_UPD", "4"}, {"*", ""}},
                   {{"FURN", "0000123"}, {"GRUPA", "G1"}, {"DOLMA", "ART1"}, {"NB_UPD", "7"}}});
  ev("Z_USEALIAS('furn'), DBGOTO(1)");
  struct Case {
    std::string key;
    bool found;
    int version, recno;
  } cases[] = {{"0000123G1", true, 7, 3}, {"0000123G1    ART1", true, 7, 3}, {"0000123G2", false, 0, 1}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    ev("DBGOTO(1)");
    EXPECT_EQ(ev("(v := -1, VF_FURN('" + c.key + "', '', @v))").asBool(), c.found);
    EXPECT_EQ(ev("v").asInt(), c.version);
    EXPECT_EQ(ev("furn->(RECNO())").asInt(), c.recno);
  }
}

// A term in days and a contact of the installation's own after NB_UPD.
class PartnerArticleExtras : public PartnerArticles {
 protected:
  void declare(frame::Schema& s) override {
    PartnerArticles::declare(s);
    for (const char* alias : {"furn", "clie"}) {
      frame::TableDecl t = *s.find(alias);
      t.fields.push_back(dbf::numField("TERMEN", 3));
      t.fields.push_back(dbf::charField("CONTACT", 12));
      s.declare(t);
    }
  }
  void SetUp() override {
    PartnerArticles::SetUp();
    snapOnF12();
  }
  // Row and column of a text in snapshot i; {-1, -1} when absent.
  std::pair<int, int> where(size_t i, const std::string& text) {
    if (i < snaps.size())
      for (size_t r = 0; r < snaps[i].size(); ++r)
        if (auto c = snaps[i][r].find(text); c != std::string::npos) return {int(r), int(c)};
    return {-1, -1};
  }
  struct List {
    std::string name, file;
    const char* firm;
    std::string label;  // of the firm field
    int nameCol;        // of the firm's name, in the form
  };
  static constexpr int kLists = 2;
  const List lists[kLists] = {{"FURN", "FURN.DBF", "FURN", "Furnizor:", 29},
                              {"CLIE", "CLIE.DBF", "CLIE", "Client:", 31}};
};

// Added with them (a row naming only a group, a row whose article brings its
// group), edited (only the notes and these fields change), deleted; the form
// places them from its eighth row, a row taller for each and one more.
TEST_F(PartnerArticleExtras, TheFormsCarryThem) {
  for (const List& l : lists) {
    SCOPED_TRACE(l.name);
    errors.clear();
    snaps.clear();
    run("OP_" + l.name + "('A')",
        "{Enter}G1{Enter}{Enter}doar grupa{Enter}{Enter}{Ctrl-Y}30{Enter}Ion{F12}{Enter}D{Enter}");
    run("OP_" + l.name + "('A')", "0000123G1{Enter}ART1{Enter}cutii{Enter}{Enter}{Enter}{Enter}D{Enter}");
    xdb::workAreas(rt).closeAll();
    const std::vector<const char*> fields = {"GRUPA", l.firm, "DOLMA", "OBS1", "TERMEN", "CONTACT", "NB_UPD"};
    EXPECT_EQ(rows(l.file, fields),
              (std::vector<std::string>{"G1|||doar grupa|30|Ion|0", "G2|0000123|ART1|cutii|0||0"}));
    ev("Z_USEALIAS('" + xb::lower(l.name) + "'), DBGOTO(2)");
    run("OP_" + l.name + "('E')", "{Ctrl-Y}nou{Enter}{Enter}{Ctrl-Y}45{Enter}{Ctrl-Y}Ana{F12}{Ctrl-W}D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(rows(l.file, fields)[1], "G2|0000123|ART1|nou|45|Ana|1");
    ev("Z_USEALIAS('" + xb::lower(l.name) + "'), DBGOTO(1)");
    run("OP_" + l.name + "('D')", "D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(rows(l.file, fields), std::vector<std::string>{"G2|0000123|ART1|nou|45|Ana|1"});
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);

    ASSERT_EQ(snaps.size(), 2u);
    const auto label = where(1, l.label), name = where(1, "--> ALFA"), notes = where(1, "Observatii:");
    const auto term = where(1, "Termen    :"), contact = where(1, "Contact   : Ana");
    ASSERT_GE(label.first, 0) << snap(1);
    EXPECT_EQ(name, std::make_pair(label.first, label.second + l.nameCol - 1)) << snap(1);
    EXPECT_EQ(term, std::make_pair(notes.first + 3, notes.second)) << snap(1);
    EXPECT_EQ(contact.first, term.first + 1) << snap(1);
    // Twelve rows, one more and one for each field: from the frame's top corner to its bottom one.
    const size_t border = size_t(label.second - 2);
    int top = -1, bottom = -1;
    for (int r = 0; r < int(snaps[1].size()); ++r) {
      const char c = border < snaps[1][size_t(r)].size() ? snaps[1][size_t(r)][border] : ' ';
      if (c == '\xda' && top < 0) top = r;
      if (c == '\xc0') bottom = r;
    }
    EXPECT_EQ(bottom - top + 1, 15) << snap(1);
    EXPECT_NE(where(0, "Contact   : Ion").first, -1) << snap(0);
  }
}

// The browse's "Fereastra " offers them: the firm, the group and the article
// stay, the notes give way; the bar takes its shorter texts.
TEST_F(PartnerArticleExtras, TheBrowseHasAViewOfThem) {
  for (const List& l : lists) {
    SCOPED_TRACE(l.name);
    addRows(xb::lower(l.name),
            {{{l.firm, "0000123"}, {"GRUPA", "G1"}, {"OBS1", "nota"}, {"TERMEN", "30"}, {"CONTACT", "Ion"}}});
    snaps.clear();
    later();
    run("OP_" + l.name + "()", "{F12}{Enter}{Down}{Enter}{Wait 1}{F12}{Enter}{F12}{Esc}{Esc}");
    ASSERT_EQ(snaps.size(), 3u);
    const auto own = where(0, "Observatii"), heading = where(1, "Termen");
    ASSERT_GE(own.first, 0) << snap(0);
    EXPECT_EQ(where(0, "Termen").first, -1) << snap(0);
    ASSERT_GE(heading.first, 0) << snap(1);
    const std::string& line = snaps[1][size_t(heading.first)];
    for (const char* kept : {l.name == "FURN" ? "Furniz." : "Client", "Grupa", "Articol", "Contact"})
      EXPECT_NE(line.find(kept), std::string::npos) << kept << "\n" << snap(1);
    EXPECT_EQ(line.find("Observatii"), std::string::npos) << snap(1);
    EXPECT_NE(where(1, "Ion").first, -1) << snap(1);
    for (const char* bar : {"Fereastra", "Listare sel.", "Esc-rev."})
      EXPECT_NE(where(1, bar).first, -1) << bar << "\n" << snap(1);
    EXPECT_EQ(where(1, "Listare selectiva").first, -1) << snap(1);
    EXPECT_NE(where(2, "\x10 Campuri suplimentare").first, -1) << snap(2);
    EXPECT_NE(where(2, "Observatii").first, -1) << snap(2);
    EXPECT_EQ(where(2, "\x10 Observatii").first, -1) << snap(2);
  }
}

}  // namespace
