// The windows of one receipt on the virtual console: the installation's
// header fields above the lines window, which keeps four rows by taking the
// screen's first row, and the partners viewed from the free text.
#include "fixture.h"
#include "frame/schema.h"

#include <sstream>

namespace receiptstest {

class HeaderWindows : public Receipts {
 protected:
  void declare(frame::Schema& s) override {
    Receipts::declare(s);
    frame::TableDecl t = *s.find("tran");
    for (const char* f : {"CONTR1", "CONTR2", "CONTR3", "CONTR4", "CONTR5"}) t.fields.push_back(dbf::charField(f, 6));
    s.declare(t);
  }
  std::vector<std::string> warnings;
  void SetUp() override {
    Receipts::SetUp();
    testsupport::collectMessages(rt, errors, &warnings);
    snapOnF12();
    addRows("firm", {{{"COD", "0000001"}, {"INITIALE", "FURNIZOR"}, {"DENUM", "Furnizor SRL"}}});
  }
  void receipt(const Row& extra) {
    Row r = {{"NRJUR", "MR1"},       {"NRTRAN", "260001"}, {"TIPDCM", "NIR"},       {"MODEL", "A"},
             {"DATAINT", "20260205"}, {"TIPFURN", "F"},    {"FURNIZOR", "0000001"}, {"NRDOC", "F1234"},
             {"DATADOC", "20260205"}, {"CONTR1", "K-0001"}, {"CONTR5", "K-0005"}};
    r.insert(r.end(), extra.begin(), extra.end());
    addRows("tran", {r});
  }
  void view(const std::string& keys) {
    ev("Z_USEALIAS('lotm')");
    onReceipt("260001");
    run("TRAN_VIEW()", keys);
  }
  int rowOf(const std::string& text, size_t snapshot) {
    for (size_t r = 0; r < snaps[snapshot].size(); ++r)
      if (snaps[snapshot][r].find(text) != std::string::npos) return int(r);
    return -1;
  }
};

// The import header with expenses and a centre leaves five rows to the
// lines; its five fields of the installation take them but four, and the
// windows then move up a row so that the lines keep five.
TEST_F(HeaderWindows, TheInstallationsFieldsFillTheHeaderAndTheLinesKeepTheirRows) {
  struct Case {
    const char* flags;
    bool shown;
  } cases[] = {{"IH1p", true}, {"IH1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    xdb::workAreas(rt).closeAll();
    for (const char* a : {"tran", "tdoc", "tjur"}) {
      ev(std::string("Z_USEALIAS('") + a + "', NIL, 'E')");
      ev("__DBZAP()");
      xdb::workAreas(rt).closeAll();
    }
    journalWithType(c.flags);
    receipt({});
    snaps.clear();
    view("{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 1u);
    const std::string glass = snap(0);
    EXPECT_EQ(glass.find("K-0001") != std::string::npos, c.shown) << glass;
    EXPECT_EQ(glass.find("K-0005") != std::string::npos, c.shown) << glass;
    // The title under the frame's top: on the screen's second row when moved up.
    EXPECT_EQ(rowOf("VIZUALIZARE RECEPTIE", 0), c.shown ? 1 : 2) << glass;
    const int lines = rowOf("  Cod articol  ", 0);
    ASSERT_GE(lines, 0) << glass;
    // The frame, the heading and its line, and two rows of lines.
    EXPECT_LE(lines, 21) << glass;
  }
}

// What is typed into the installation's fields is saved with the header.
TEST_F(HeaderWindows, TheInstallationsFieldsAreSavedWithTheHeader) {
  journalWithType("Cp");
  receipt({});
  ev("Z_USEALIAS('lotm')");
  onReceipt("260001");
  // Model, date, location, supplier type and code, kind, number and date, total and VAT.
  run("TRAN_EDIT()", "{Tab}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}K-0009{Ctrl-W}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("TRAN.DBF", {"CONTR1", "CONTR5", "NB_UPD"}), std::vector<std::string>{"K-0009|K-0005|1"});
}

// F10 in the free text lists the receipt's partners; the one chosen opens in its catalogue.
TEST_F(HeaderWindows, TheFreeTextsF10ViewsAPartnerOfTheReceipt) {
  journalWithType("Cx");
  receipt({{"TXTLIBER", "Marfa conform facturii"}});
  // From the lines to the text, its partners, the supplier's view, then out.
  std::vector<std::string> seen;
  onF11 = [&] { seen.push_back(glass()); };
  view("{Shift-Tab}{F11}{F10}{F11}{Enter}{F11}{Esc}{Esc}");
  ASSERT_EQ(seen.size(), 3u);
  // The text below the header, then the menu of partners over them.
  EXPECT_NE(seen[0].find("Marfa conform facturii"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("RECEPTIE:Nr:260001"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("0000001 - FURNIZOR"), std::string::npos) << seen[1];
  EXPECT_NE(seen[2].find("VIZUALIZARE FIRMA"), std::string::npos) << seen[2];
  EXPECT_NE(seen[2].find("Furnizor SRL"), std::string::npos) << seen[2];
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace receiptstest

namespace receiptstest {

// The header's keys while editing: F2 opens the e-invoice catalogue of the
// receipt's upload through "TRA_EF", F10 offers the installation's header
// operations (prefix "A"), and the key help names Enter's leap to the text.
TEST_F(HeaderWindows, TheHeadersF2AndF10RunTheInstallationsCommands) {
  journalWithType("C");
  receipt({{"ID_INC", "4711"}, {"STARE", "V"}});
  rt.declarePublic("R", Value::string(""));
  addRows("gcmd", {{{"COD", "TRA_EF"}, {"NUME", "Catalog"}, {"DESCH", "T"}, {"CMD", "R := R + X_1[1] + '/' + X_1[2] + '|'\r\n"}},
                   {{"COD", "ATRAN1"}, {"NUME", "Operatie antet"}, {"DESCH", "T"}, {"CMD", "R := R + 'A'\r\n"}},
                   {{"COD", "OTRAN1"}, {"NUME", "Operatie fereastra"}, {"DESCH", "T"}, {"CMD", "R := R + 'O'\r\n"}}});
  ev("Z_USEALIAS('lotm')");
  onReceipt("260001");
  run("TRAN_EDIT()", "{Wait 1}{F2}{Wait 1}{F10}{Wait 1}{F12}{Enter}{Wait 1}"
                     "{Shift-F1}{Wait 1}{Enter}{Wait 1}{F12}{Esc}{Wait 1}{Shift-F1}{Wait 1}{Up}{Enter}{Wait 1}{F12}{Esc}{Wait 1}"
                     "{Esc}");
  ASSERT_EQ(snaps.size(), 3u) << glass();
  EXPECT_NE(snap(0).find("Operatie antet"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Operatie fereastra"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("Salt la text (numai pe ultimul cimp)"), std::string::npos) << snap(1);
  EXPECT_NE(snap(2).find("Vizualizeaza catalog e-Factura"), std::string::npos) << snap(2);
  EXPECT_EQ(rt.getVar("R").asString(), "tran_cat/4711|A");
}

}  // namespace receiptstest

namespace receiptstest {

// Header, free text and lines are seen together in every operation,
// whichever window the operation starts in: a validated receipt edited
// and a new one start in the header.
TEST_F(HeaderWindows, EveryOperationShowsTheHeaderTheTextAndTheLinesTogether) {
  journalWithType("Cx");
  receipt({{"TXTLIBER", "Marfa conform facturii"}, {"STARE", "V"}});
  // Deleted: an unvalidated one.
  addRows("tran", {{{"NRJUR", "MR1"}, {"NRTRAN", "260002"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                    {"DATAINT", "20260205"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"},
                    {"TXTLIBER", "Marfa conform facturii"}}});
  // The validated one has a line, seen in its window whichever window runs.
  addRows("lotm", {{{"NRTRAN", "260001"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"STOCI", "7"}}});
  frame::documentBrowseState(rt).journal = "MR1  ";
  struct Case {
    const char *what, *routine, *number, *keys, *title;
  } cases[] = {
      {"view, from the lines to the header", "TRAN_VIEW()", "260001", "{Tab}{F11}{Esc}", "VIZUALIZARE RECEPTIE"},
      {"edit of a validated receipt", "TRAN_EDIT()", "260001", "{F11}{Esc}", "MODIFICARE RECEPTIE"},
      {"edit of a validated receipt, its text", "TRAN_EDIT()", "260001", "{Tab}{F11}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}",
       "MODIFICARE RECEPTIE"},
      {"edit of an unvalidated receipt, in its lines", "TRAN_EDIT()", "260002", "{F11}{Esc}{Wait 1}{Esc}",
       "RECEPTIE"},
      {"add", "TRAN_ADD()", "260001", "{Enter}{Wait 1}{F11}{Esc}{Wait 1}", "ADAUGARE RECEPTIE"},
      {"delete", "TRAN_DELETE()", "260002", "{F11}N{Enter}", "STERGERE RECEPTIE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string seen;
    onF11 = [&] { seen = glass(); };
    ev("Z_USEALIAS({'lotm', 'tdoc', 'tjur'})");
    onReceipt(c.number);
    run(c.routine, c.keys);
    xdb::workAreas(rt).closeAll();
    EXPECT_NE(seen.find(c.title), std::string::npos) << seen;
    EXPECT_NE(seen.find("RECEPTIE:Nr:"), std::string::npos) << seen;
    EXPECT_NE(seen.find("  Cod articol  "), std::string::npos) << seen;
    // The text of the receipt; a new one starts with the type's, empty here.
    if (std::string(c.routine) != "TRAN_ADD()") {
      EXPECT_NE(seen.find("Marfa conform facturii"), std::string::npos) << seen;
    }
    if (std::string(c.number) == "260001" && std::string(c.routine) != "TRAN_ADD()") {
      EXPECT_NE(seen.find("G1  \xb3" "A1             \xb3       7.000"), std::string::npos) << seen;
    }
  }
}

// Tab in the free text being edited goes to the lots, the text kept, and
// inserts nothing into it.
TEST_F(HeaderWindows, TabInTheFreeTextGoesToTheLots) {
  journalWithType("Cx");
  receipt({{"TXTLIBER", "Marfa"}});
  std::string seen;
  onF11 = [&] { seen = glass(); };
  ev("Z_USEALIAS('lotm')");
  onReceipt("260001");
  // From the lines up to the header, accepted; in the text, a word typed, Tab;
  // in the lines "A" opens a lot's form, a snapshot; out and no validation.
  run("TRAN_EDIT()", "{Tab}{Ctrl-W}{Ctrl-End} bune{Tab}{Wait 1}A{Wait 1}{F11}{Esc}{Wait 1}{Esc}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_NE(seen.find("ADAUGARE LOT DE INTRARE/STOC"), std::string::npos) << seen;
  dbf::Table t(dir + "TRAN.DBF", dbf::OpenOptions{true, true});
  t.goTop();
  EXPECT_EQ(std::string(xb::rtrim(t.getMemo(size_t(t.fieldIndex("TXTLIBER"))))), "Marfa bune");
}

}  // namespace receiptstest

namespace receiptstest {

// On a screen wider than the windows the header stands over its text and
// lines: the three from the same column.
TEST_F(HeaderWindows, OnAWideScreenTheHeaderStandsOverItsTextAndLines) {
  auto wide = std::make_unique<con::VirtualTerminal>(25, 120);
  vt = wide.get();
  vt->set_mouse(false);
  vt->set_idle_limit(3600);
  frame::installConsole(rt, std::move(wide));
  journalWithType("Cx");
  receipt({{"TXTLIBER", "Marfa conform facturii"}});
  std::string seen;
  onF11 = [&] { seen = glass(); };
  view("{Tab}{F11}{Esc}");
  std::vector<int> at;
  for (const char* start : {"\xb3RECEPTIE:Nr:", "\xb3Marfa conform facturii", "\xb3Gest\xb3"}) {
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);)
      if (const size_t c = line.find(start); c != std::string::npos) at.push_back(int(c));
  }
  EXPECT_EQ(at, (std::vector<int>{20, 20, 20})) << seen;
}

}  // namespace receiptstest

namespace receiptstest {

// At 80x25 the import header with expenses leaves the text three rows: it
// shows its row of text (without the title it has no room for), and the
// lines keep theirs.
TEST_F(HeaderWindows, ALowTextWindowStillShowsItsText) {
  journalWithType("IHx");
  receipt({{"TXTLIBER", "Marfa din import"}});
  addRows("lotm", {{{"NRTRAN", "260001"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"STOCI", "7"}}});
  std::string seen;
  onF11 = [&] { seen = glass(); };
  view("{F11}{Esc}");
  EXPECT_NE(seen.find("\xb3Marfa din import"), std::string::npos) << seen;
  EXPECT_NE(seen.find("G1  \xb3" "A1             \xb3       7.000"), std::string::npos) << seen;
}

}  // namespace receiptstest
