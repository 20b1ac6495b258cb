// Touch windows on the virtual console, built from a description table:
// the rows taken (active, of the window named), buttons run by their key or
// by a click exactly alike, an access condition that refuses, the edit field
// and its action, the list object and its active row, and the number check.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue_fixture.h"
#include "frame/catalogue.h"
#include "frame/touchwin.h"
#include "screen_fixture.h"
#include "xbase/text.h"

namespace {

using xb::Value;

struct Obj {
  const char* window;
  const char* active;
  const char* comp;
  const char* type;
  std::vector<const char*> lines;
  int top, left, bottom, right;
  const char* key;
  const char* access;
  const char* action;
  const char* framed = "D";
  const char* picture = "";
};

class TouchWindow : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    vt->set_mouse(false);
    fixture::writeCatalogue(dir, {{"tch", "TCH", dir, "Ecran tactil"}});
    frame::loadCatalogue(rt, dir);
    dbf::Structure s;
    for (const char* f : {"06", "A1", "07", "0701", "0702", "0721", "A2", "A3", "A4", "A5", "A51", "A52"})
      s.push_back(dbf::charField(std::string("STCH") + f, 20));
    for (const char* f : {"0711", "0712", "0713", "0714"}) s.push_back(dbf::charField(std::string("STCH") + f, 20));
    s.push_back(dbf::numField("STCH0703", 3));
    for (const char* f : {"B11", "B12", "B13", "B14"}) s.push_back(dbf::numField(std::string("STCH") + f, 3));
    for (const char* f : {"C1", "C2", "C3"}) s.push_back(dbf::charField(std::string("STCH") + f, 60));
    dbf::Table::create(dir + "TCH.DBF", s);
    std::vector<Obj> rows = {
        {"CASA", "D", "PLUS", "Buton", {"Adauga", "unu"}, 0, 0, 4, 19, "49", "", "X := X + 1"},
        {"CASA", "D", "BLOC", "Buton", {"Blocat"}, 0, 20, 4, 39, "50", ".F.", "X := X + 100"},
        {"CASA", " ", "VECHI", "Buton", {"Vechi"}, 0, 40, 4, 59, "51", "", "X := X + 1000"},
        {"ALTA", "D", "ALT", "Buton", {"Alt"}, 0, 40, 4, 59, "52", "", "X := X + 1000"},
        {"CASA", "D", "CANT", "Edit ", {"7"}, 6, 0, 8, 19, "", "", "Q := o:otext[1]", "D", "@X"},
        {"CASA", "D", "LISTA", "Grid1", {"Produse"}, 6, 30, 14, 59, "", "", "R := o:nActiv"},
        {"CASA", "D", "ETI", "TextL", {"Casa 1"}, 16, 0, 16, 19, "", "", "", " "},
        {"NUM", "D", "SUMA", "Edit ", {"12.5"}, 0, 0, 2, 19, "", "", "Q := o:otext[1]", "D", "9999.99"},
        {"NUM", "D", "LISTA", "Grid1", {"Produse"}, 4, 30, 12, 59, "", "", "R := o:nActiv"},
    };
    dbf::Table t(dir + "TCH.DBF", dbf::OpenOptions{false, false});
    auto put = [&](const char* f, const std::string& v) {
      t.putString(size_t(t.fieldIndex(std::string("STCH") + f)), v);
    };
    auto putN = [&](const char* f, double v) { t.putNumber(size_t(t.fieldIndex(std::string("STCH") + f)), v); };
    for (auto& r : rows) {
      t.appendBlank();
      put("06", r.window);
      put("A1", r.active);
      put("07", r.comp);
      put("0702", r.type);
      put("0721", r.picture);
      put("A3", r.framed);
      put("A5", r.key);
      put("A51", r.key);
      put("A52", std::string("- ") + r.comp);
      const char* ls[] = {"0711", "0712", "0713", "0714"};
      for (size_t i = 0; i < r.lines.size(); ++i) put(ls[i], r.lines[i]);
      putN("B11", r.top);
      putN("B12", r.left);
      putN("B13", r.bottom);
      putN("B14", r.right);
      put("C1", r.access);
      put("C2", r.action);
    }
    t.close();
    for (const char* v : {"X", "Q", "R", "W", "O"}) rt.declarePublic(v);
    ev("X := 0, Q := '', R := 0");
  }
  Value run(const std::string& keys) {
    ev("O := ZT_READTOUCHWDESCR('tch', 'CASA')");
    ev("W := Z_NEWTOUCHW('', 1, 0, 23, 79, 'Casa', NIL, O, {.F., .F., .T.})");
    vt->type(keys);
    return ev("Z_POPUPWINDOW(W)");
  }
};

TEST_F(TouchWindow, BuiltFromTheActiveRowsOfTheWindow) {
  EXPECT_FALSE(run("{F12}{Esc}").asBool());
  EXPECT_EQ(ev("LEN(O)").asInt(), 5);
  EXPECT_EQ(ev("O[1]:comp").asString(), "PLUS");
  EXPECT_EQ(ev("O[3]:tip").asString().substr(0, 5), "Edit ");
  EXPECT_EQ(ev("O[4]:sTitle").asString(), "Produse");
  EXPECT_EQ(ev("O[1]:cheie").asInt(), 49);
  EXPECT_EQ(ev("W[14]['PEDIT']").asInt(), 3);
  EXPECT_EQ(ev("W[14]['PGRID']").asInt(), 4);
  EXPECT_EQ(ev("ZT_GETOBJBYNAME('LISTA', 0, W):comp").asString(), "LISTA");
  EXPECT_EQ(ev("ZT_GETOBJBYNAME('', 50, W):comp").asString(), "BLOC");
}

TEST_F(TouchWindow, ButtonsPaintCentredInTheirFrame) {
  std::vector<std::string> shown;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) == "<" && shown.empty())
      for (int r = 0; r < 25; ++r) shown.push_back(vt->line(r));
    return Value();
  });
  run("{Esc}");
  ASSERT_FALSE(shown.empty());
  // The objects start under the frame and the title: row 4, column 1. The
  // button's two lines are centred in its three inner rows and 18 columns.
  EXPECT_EQ(shown[4][1], '\xDA');
  EXPECT_EQ(shown[8][20], '\xD9');
  EXPECT_EQ(shown[5].substr(2, 18), "      Adauga      ");
  EXPECT_EQ(shown[6].substr(2, 18), "       unu        ");
  EXPECT_EQ(shown[7].substr(2, 18), std::string(18, ' '));
  // A label writes from its top left corner; the list shows its title.
  EXPECT_EQ(shown[20].substr(1, 6), "Casa 1");
  EXPECT_NE(shown[11].find("Produse"), std::string::npos) << shown[11];
}

TEST_F(TouchWindow, KeysAndClicksRunTheButtons) {
  run("11{Esc}");
  EXPECT_EQ(rt.getVar("X").asInt(), 2);
  // The refused button and the inactive row's key do nothing.
  run("23{Esc}");
  EXPECT_EQ(rt.getVar("X").asInt(), 2);
  vt->set_mouse(true);
  frame::mouseRestart(rt);
  run("{LeftDown 6,5}{LeftUp 6,5}{LeftDown 6,25}{Esc}");
  EXPECT_EQ(rt.getVar("X").asInt(), 3) << "a click runs the button as its key does";
}

// The button under the pointer is highlighted; a click anywhere shows every
// object again as it stands.
TEST_F(TouchWindow, HighlightUntilAClick) {
  vt->set_mouse(true);
  frame::mouseRestart(rt);
  std::vector<char> plus;  // the attribute of the first button's text at each wait
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) == "<") plus.push_back(vt->attrs(5)[8]);
    return Value();
  });
  run("{MouseMove 6,5}{LeftDown 20,3}{LeftUp 20,3}{Esc}");
  ASSERT_GE(plus.size(), 3u);
  EXPECT_NE(plus[1], plus[0]) << "highlighted under the pointer";
  EXPECT_EQ(plus.back(), plus[0]) << "shown plainly after the click";
  EXPECT_EQ(rt.getVar("X").asInt(), 0) << "the click on the label ran nothing";
}

TEST_F(TouchWindow, EditFieldAndList) {
  // Keys of no button go to the field; Enter accepts it and runs its action.
  run("{Ctrl-Y}47{Enter}{Esc}");
  EXPECT_EQ(rt.getVar("Q").asString(), "47");
  EXPECT_EQ(ev("W[14]['LASTCOMP']").asString(), "CANT");
  // The list: lines given by a script, the active row follows the keys.
  ev("O := ZT_READTOUCHWDESCR('tch', 'CASA')");
  ev("O[4]:settext({'paine', 'lapte', 'oua', ''})");
  EXPECT_EQ(ev("LEN(O[4]:ltext)").asInt(), 3) << "trailing empty lines dropped";
  ev("W := Z_NEWTOUCHW('', 1, 0, 23, 79, 'Casa', NIL, O, {.F., .F., .T.})");
  vt->type("{Down}{Down}{Down}{Down}{Up}{Esc}");
  ev("Z_POPUPWINDOW(W)");
  EXPECT_EQ(rt.getVar("R").asInt(), 2);
  EXPECT_EQ(ev("O[4]:nActiv").asInt(), 2);
}

// The list object pages as a list window does: the line on the last row of a page becomes
// the top row of the next (pages overlap by one line); End leaves the last line on the
// last row but one. Each key runs the object's action with the line it made active.
TEST_F(TouchWindow, ListPagesLikeAListWindow) {
  rt.declarePublic("H");
  ev("H := {}");
  ev("O := ZT_READTOUCHWDESCR('tch', 'CASA')");
  ev("O[4]:settext({'L1','L2','L3','L4','L5','L6','L7','L8','L9','L10','L11','L12'})");
  ev("O[4]:actiune := {|w, o| AADD(H, o:nActiv)}");
  ev("W := Z_NEWTOUCHW('', 1, 0, 23, 79, 'Casa', NIL, O, {.F., .F., .T.})");
  // The list's five rows start on screen row 13: window origin 4, list top 6, frame, title, line.
  std::vector<std::vector<std::string>> pages;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) == "<") {
      std::vector<std::string> p;
      for (int r = 13; r < 18; ++r) p.push_back(std::string(xb::alltrim(vt->line(r).substr(32, 27))));
      pages.push_back(p);
    }
    return Value();
  });
  vt->type("{Down}{PgDn}{PgDn}{PgUp}{End}{Esc}");
  ev("Z_POPUPWINDOW(W)");
  std::vector<int> active;
  for (int i = 1; i <= ev("LEN(H)").asInt(); ++i) active.push_back(ev("H[" + std::to_string(i) + "]").asInt());
  EXPECT_EQ(active, (std::vector<int>{1, 5, 9, 5, 12}));
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back(), (std::vector<std::string>{"L9", "L10", "L11", "L12", ""}));
}

// A numeric field is cleared by the first digit and takes its point at the
// decimal position; a click on a list row makes it active.
TEST_F(TouchWindow, NumericFieldAndListClicks) {
  ev("O := ZT_READTOUCHWDESCR('tch', 'NUM')");
  ev("O[2]:settext({'paine', 'lapte', 'oua'})");
  ev("W := Z_NEWTOUCHW('', 1, 0, 23, 79, 'Suma', NIL, O, {.F., .F., .T.})");
  vt->set_mouse(true);
  frame::mouseRestart(rt);
  // The list starts on screen row 8 (origin 4, top 4); under its frame, title and
  // line its rows begin on row 11, so row 12 is the second.
  vt->type("3,25{Enter}{LeftDown 12,40}{LeftUp 12,40}{Esc}");
  ev("Z_POPUPWINDOW(W)");
  EXPECT_EQ(rt.getVar("Q").asString(), "3.25");
  EXPECT_EQ(rt.getVar("R").asInt(), 2);
  // A key that is no digit edits the value as it stands.
  ev("O[1]:settext({'12.5'})");
  vt->type("{Right}{Right}{Right}9{Enter}{Esc}");  // "  12.50": the 2 becomes 9
  ev("Z_POPUPWINDOW(W)");
  EXPECT_EQ(rt.getVar("Q").asString(), "19.5");
}

// While it runs, a touch window keeps only F9 and Ctrl F1 of the global keys,
// unless it asks to keep them all; they are all back afterwards.
TEST_F(TouchWindow, GlobalKeysAreKeptOnlyWhenTheWindowAsks) {
  rt.declarePublic("G");
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-6, 'F7         - Informatii', {|| G := G + '7'}))");
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-8, 'F9         - Calculator', {|| G := G + '9'}))");
  const struct {
    const char* selection;
    const char* ran;
  } cases[] = {{"{.F., .F., .T.}", "79"}, {"{.F., .F.}", "9"}, {"{}", "9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    ev("G := ''");
    ev("O := ZT_READTOUCHWDESCR('tch', 'CASA')");
    ev(std::string("W := Z_NEWTOUCHW('', 1, 0, 23, 79, 'Casa', NIL, O, ") + c.selection + ")");
    vt->type("{F7}{F9}{Esc}");
    ev("Z_POPUPWINDOW(W)");
    EXPECT_EQ(ev("G").asString(), c.ran);
    vt->type("{F7}x");
    EXPECT_EQ(ev("Z_INKEY(0)").asInt(), 'x');
    EXPECT_EQ(ev("G").asString(), std::string(c.ran) + "7") << "F7 is back after the window";
  }
}

TEST_F(TouchWindow, NumberCheck) {
  struct Case {
    const char* text;
    const char* args;
    const char* message;
  } cases[] = {
      {"12.500", "3, 2", ""},
      {"12.345", "3, 2", "Numar cu prea multe zecimale!"},
      {"1234", "3, 2", "Numar prea mare!"},
      {"5-", "3, 2", "Numar invalid!"},
      {"1.2.3", "", "Numar invalid!"},
      {"12a", "", "Numar invalid!"},
      {"0", "3, 2", "Numar=0!"},
      {"0", "3, 2, .F.", ""},
      {"-4", "3, 2, .F.", "Numar<0!"},
      {"-4", "3, 2, .F., .F.", ""},
      {"100", "3, 0", ""},
      {"", "3, 2", "Numar=0!"},  // nothing typed reads as zero
      {"", "3, 2, .F.", ""},
      // No integer limit, no decimals: a fraction is refused, any whole number taken.
      {"1.5", "NIL, 0", "Numar cu prea multe zecimale!"},
      {"1.5", "0, 0", "Numar cu prea multe zecimale!"},
      {"123456.00", "NIL, 0", ""},
      {"1.5", "NIL, NIL", ""},
  };
  rt.declarePublic("M");
  for (auto& c : cases) {
    ev("M := ''");
    std::string args = *c.args ? std::string(", ") + c.args : std::string(", NIL, NIL");
    while (std::count(args.begin(), args.end(), ',') < 4) args += ", NIL";
    bool ok = ev(std::string("ZT_VALSNR('") + c.text + "'" + args + ", @M)").asBool();
    EXPECT_EQ(ok, std::string(c.message).empty()) << c.text << " " << c.args;
    EXPECT_EQ(rt.getVar("M").asString(), c.message) << c.text << " " << c.args;
  }
}

}  // namespace
