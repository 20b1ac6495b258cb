// List windows over arrays on the virtual console (layout, headings, the
// moves at both ends, the run results) and the field browse with its
// in-place edit written back under the record version.
#include <gtest/gtest.h>

#include "console/keys.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "screen_fixture.h"
#include "xbase/text.h"

namespace {

using frame::Window;
using xb::Value;

// Runs list windows and the field browse on the virtual console with keys typed ahead, then checks
// the selection kept in the window, the rows drawn and the signals sounded. A list is built by
// makeList, opened, and run one or more times; the selection stays in the window between runs, so
// a later run starts where the last one ended. FieldBrowseTest adds a small table on disk and
// records the bottom row during key waits, since messages there are gone when the browse returns.
// Some tests put their own Z_IDLE in place of that recorder to keep whole screens.
class ListWindowTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
  }

  // n items "Item <i>" in one headed column, rows 2..bottom, untitled.
  Window makeList(int n, int bottom, const std::string& title = "") {
    // The column blocks read AITEMS when a row is drawn, so the array must stay as it is while the
    // window is in use. The right edge is left out of the call below, and the window gets its
    // width from the columns.
    ev("AITEMS := {}");
    ev("AEVAL(ARRAY(" + std::to_string(n) + "), {|x, i| AADD(AITEMS, 'Item ' + LTRIM(STR(i)))})");
    Value w = ev("Z_NEWLISTWINDOW('', 2, 10, " + std::to_string(bottom) + ", , '" + title +
                 "', 'BACKGROUND', {Z_NEWLCOLUMN('Denumire  ', {|i| AITEMS[i]}), Z_NEWLCOLUMN('Nr', {|i| i}, '99'), "
                 "Z_NEWLCOLUMN('Obs       ', {|i| ''})}, "
                 "{1, 1, LEN(AITEMS)})");
    return Window(w);
  }
  // Keys are queued first because the run returns only when one of them ends it. The script
  // therefore has to finish with Esc, Enter or an exit key of the window.
  Value run(const Window& w, const std::string& keys) {
    vt->type(keys);
    return frame::runListWindow(rt, w);
  }
  int rows(const Window& w) { return (int)w.get(frame::winItem::KindState).arrayPtr()->items[0].asInt(); }
  // The listSel positions count from 1, as in the script language, hence the step down to the C++
  // index.
  int sel(const Window& w, size_t i) { return (int)w.selection().arrayPtr()->items[i - 1].asInt(); }
  // The heading and the rule under it take the first two rows inside the frame.
  int firstRow(const Window& w) { return w.originRow() + 2; }
  // Reads ten cells, the width of the first column, and trims them, so a row without an item
  // compares as "".
  std::vector<std::string> shown(const Window& w) {
    std::vector<std::string> out;
    for (int r = 0; r < rows(w); ++r)
      out.push_back(std::string(xb::rtrim(vt->text(firstRow(w) + r, w.originCol(), 10))));
    return out;
  }
  // Finds the bar by the colour of a row's first cell and counts rows from 1, so that the result
  // can be compared with the selection's row. 0 means that no row is highlighted.
  int highlighted(const Window& w) {
    for (int r = 0; r < rows(w); ++r)
      if (at(firstRow(w) + r, w.originCol()) == screentest::attr("N/W")) return r + 1;
    return 0;
  }
};

TEST_F(ListWindowTest, LayoutWithHeadings) {
  // The width is 10 + 1 + 2 + 1 + 10 + 1 = 25. The top border is on row 2, the heading on 3 and
  // its rule on 4, so the items have rows 5 to 14 and the bottom border is on 15.
  Window w = open(makeList(3, 15));
  // Columns of 10, 2 and 10 characters, each with its separator place.
  EXPECT_EQ(w.right() - w.left(), 25);
  EXPECT_EQ(rows(w), 10) << "bottom 15 - list start 5 + 1, less the frame";
  EXPECT_EQ(vt->line(w.originRow()).substr(size_t(w.originCol()), 13), "Denumire  \xB3Nr");
  EXPECT_EQ(ch(w.originRow() + 1, w.originCol() + 10), '\xC1');
  EXPECT_EQ(ch(w.top(), w.originCol() + 10), '\xC2') << "untitled: a joint on the top border";
  EXPECT_EQ(shown(w), (std::vector<std::string>{"Item 1", "Item 2", "Item 3", "", "", "", "", "", "", ""}));
  EXPECT_EQ(vt->text(firstRow(w) + 1, w.originCol() + 11, 2), " 2") << "the picture applies";
  EXPECT_EQ(highlighted(w), 1);

  frame::deactivateWindow(rt);
  Window t = open(makeList(3, 15, "Titlu"));
  EXPECT_EQ(rows(t), 8) << "a title and its line take two rows";
  EXPECT_NE(ch(t.top(), t.originCol() + 10), '\xC2');
}

TEST_F(ListWindowTest, EmptyListShowsNoRowsAndRefusesMoves) {
  Window w = open(makeList(0, 15));
  EXPECT_EQ(sel(w, frame::listSel::Current), 0);
  EXPECT_EQ(highlighted(w), 0);
  size_t beeps = tones();
  // The three moves have nowhere to go and sound one signal apiece; Esc adds none.
  run(w, "{Down}{End}{PgDn}{Esc}");
  EXPECT_EQ(tones(), beeps + 3);
  for (auto& s : shown(w)) EXPECT_EQ(s, "");
}

TEST_F(ListWindowTest, MovesAtTheEnds) {
  // 30 items on 10 rows; each step from the state the previous one left.
  struct Step {
    const char* keys;
    int item, row;
    bool beep;
    const char* top;  // the first row shown
  };
  // A page moves the top by nine, one less than the rows shown, so a line stays in view: 1, 10,
  // 19, 28. With only items 28 to 30 left, the next PgDn keeps the top and goes to the last item,
  // on row 3. End puts item 30 on row 9 with item 22 on top, leaving the tenth row blank.
  const Step steps[] = {
      {"{Up}", 1, 1, true, "Item 1"},
      {"{PgDn}", 10, 1, false, "Item 10"},
      {"{PgUp}", 1, 1, false, "Item 1"},
      {"{End}", 30, 9, false, "Item 22"},
      {"{Down}", 30, 9, true, "Item 22"},
      {"{End}", 30, 9, true, "Item 22"},
      {"{Home}", 1, 1, false, "Item 1"},
      {"{Home}", 1, 1, true, "Item 1"},
      {"{PgDn}{PgDn}{PgDn}", 28, 1, false, "Item 28"},
      {"{PgDn}", 30, 3, false, "Item 28"},
      {"{PgDn}", 30, 3, true, "Item 28"},
      {"{PgUp}", 19, 1, false, "Item 19"},
      {"{Up}", 18, 1, false, "Item 18"},
      {"{Down}", 19, 2, false, "Item 18"},
  };
  Window w = open(makeList(30, 15));
  // The steps share one window and can't be reordered. The closing Esc ends the run but leaves the
  // selection for the next step.
  for (auto& s : steps) {
    size_t beeps = tones();
    run(w, std::string(s.keys) + "{Esc}");
    EXPECT_EQ(sel(w, frame::listSel::Current), s.item) << s.keys;
    EXPECT_EQ(sel(w, frame::listSel::Row), s.row) << s.keys;
    EXPECT_EQ(highlighted(w), s.row) << s.keys;
    EXPECT_EQ(shown(w)[0], s.top) << s.keys;
    EXPECT_EQ(tones() > beeps, s.beep) << s.keys;
  }
}

TEST_F(ListWindowTest, LastRowScrollsInOneBlankRow) {
  Window w = open(makeList(10, 15));
  run(w, "{End}{Esc}");
  EXPECT_EQ(sel(w, frame::listSel::Row), 10) << "the whole list fits: the row follows the item";
  size_t beeps = tones();
  // At item 10 on row 10, Down has no further item, so the list moves up by one: the bar goes to
  // row 9 and the tenth row is blank. That blank row is the limit, and the second Down is refused.
  run(w, "{Down}{Esc}");
  EXPECT_EQ(tones(), beeps);
  EXPECT_EQ(sel(w, frame::listSel::Row), 9);
  EXPECT_EQ(shown(w)[9], "");
  run(w, "{Down}{Esc}");
  EXPECT_EQ(tones(), beeps + 1) << "only once";
}

// Shift F1's navigation page holds the three key lines as they are worded,
// with the catalogue line only for a "d" window.
TEST_F(ListWindowTest, TheNavigationPageHoldsItsLinesOnly) {
  for (const std::string type : {"", "d"}) {
    SCOPED_TRACE("type '" + type + "'");
    std::vector<std::string> page;
    // Keeps the first screen that shows the page, looking only at the call made before a wait,
    // when drawing is done.
    rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
      if (a.str(0) != "<" || !page.empty()) return Value();
      std::vector<std::string> glass;
      for (int r = 0; r < 25; ++r) glass.push_back(vt->line(r));
      // Where the title directly follows a frame side and a blank, it is an entry of the help
      // index and not the heading of the page, so such a screen is passed over.
      for (const std::string& l : glass)
        if (l.find("Taste de navigare") != std::string::npos && l.find("\xB3 Taste") == std::string::npos) page = glass;
      return Value();
    });
    Window w = makeList(3, 15);
    // The letter is added before the window is opened and run, so it holds for the whole life of
    // the window.
    w.set(frame::winItem::Type, Value::string(w.type() + type));
    open(w);
    // Home comes before Down because the index may open on the page chosen last; from the top,
    // Down reaches the second entry, the navigation page. The last Esc ends the list's run.
    run(w, "{Shift-F1}{Home}{Down}{Enter}{Esc}{Esc}");
    std::vector<std::string> want = {"\x18 , \x19      - linie  sus, jos", "Home, End  - prima, ultima linie",
                                     "PgUp, PgDn - pagina sus, jos"};
    if (type == "d") want.push_back("Enter      - pe catalog: vizualizare catalog");
    size_t r = 0;
    while (r < page.size() && page[r].find(want[0]) == std::string::npos) ++r;
    // Also catches a page that was never captured, and makes sure that the row after the last
    // expected line exists before it is read below.
    ASSERT_LT(r + want.size(), page.size());
    const size_t col = page[r].find(want[0]);
    EXPECT_EQ(page[r - 1][col - 2], '\xC3') << "the first line stands under the title's rule";
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(page[r + i].substr(col, want[i].size()), want[i]);
      EXPECT_EQ(page[r + i].substr(col - 2, 2), "\xB3 ");
    }
    EXPECT_EQ(page[r + want.size()][col - 2], '\xC0') << "the frame follows the last line";
    frame::deactivateWindow(rt);
    frame::destroyWindow(rt, w);
  }
}

TEST_F(ListWindowTest, RunResults) {
  Window w = open(makeList(5, 15));
  EXPECT_TRUE(run(w, "{Down}{Enter}").asBool());
  EXPECT_EQ(sel(w, frame::listSel::Current), 2);
  EXPECT_FALSE(run(w, "{Esc}").asBool());
  // The block is given the window, and element 13 holds its selection. The earlier runs left the
  // bar on item 2, so Down makes it 3 and the action answers "F2:3".
  frame::setKey(w.exitKeys(),
                frame::newKey(con::key::F2, "F2         - Alege", ev("{|w| 'F2:' + LTRIM(STR(w[13][1]))}")));
  EXPECT_EQ(run(w, "{Down}{F2}").asString(), "F2:3") << "an exit key gives its action's result";
  size_t beeps = tones();
  run(w, "x{Esc}");
  EXPECT_EQ(tones(), beeps + 1) << "other keys sound the signal";
}

TEST_F(ListWindowTest, SelectionIsRepaired) {
  struct Case {
    const char* sel;
    int item, row, count;
  } cases[] = {
      {"{}", 0, 0, 0}, {"{0, 0, -3}", 0, 0, 0}, {"{9, 2, 5}", 1, 1, 5}, {"{4, 7, 5}", 4, 4, 5}, {"{3, 99, 5}", 3, 3, 5},
  };
  // An item past the count goes back to 1, as 9 of 5 does. A row can't be greater than its item,
  // or there would be rows above the first one: item 4 on row 7 becomes row 4. A missing or
  // negative count gives an empty selection of zeros.
  for (auto& c : cases) {
    Window w(ev(std::string("Z_NEWLISTWINDOW('', 2, 10, 15, , '', 'BACKGROUND', {Z_NEWLCOLUMN(5, {|i| i})}, ") + c.sel +
                ")"));
    open(w);
    EXPECT_EQ(sel(w, frame::listSel::Current), c.item) << c.sel;
    EXPECT_EQ(sel(w, frame::listSel::Row), c.row) << c.sel;
    EXPECT_EQ(sel(w, frame::listSel::Items), c.count) << c.sel;
    frame::deactivateWindow(rt);
    frame::destroyWindow(rt, w);
  }
}

// ---- the field browse

class FieldBrowseTest : public ListWindowTest {
 protected:
  std::vector<std::string> bottomRows;  // the bottom row each time a key was awaited
  void SetUp() override {
    ListWindowTest::SetUp();
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime&, xb::Args&) {
      bottomRows.push_back(vt->line(24));
      return Value();
    });
  }
  bool shownOnBottom(const std::string& text) {
    for (auto& r : bottomRows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

  // Leaves table P open in shared mode on record 1. The versions are 5, 999 and 0; 999 is the
  // largest number that the three-digit NB_UPD can hold, which makes the next update wrap.
  void makeTable() {
    rt.setVar("D", Value::string(dir));
    ev("DBCREATE(D + 'P', {{'COD','C',4,0},{'NUME','C',8,0},{'NB_UPD','N',3,0}})");
    ev("DBUSEAREA(.T., , D + 'P', 'P', .T.)");
    for (auto [cod, nume, v] : {std::tuple{"A1", "ALFA", 5}, {"B2", "BETA", 999}, {"C3", "GAMA", 0}}) {
      ev(std::string("DBAPPEND(), FIELDPUT(1, '") + cod + "'), FIELDPUT(2, '" + nume + "'), FIELDPUT(3, " +
         std::to_string(v) + ")");
    }
    ev("DBCOMMIT(), DBUNLOCK(), DBGOTOP()");
  }
};

TEST_F(FieldBrowseTest, MalformedColumnsAreRefused) {
  vt->type("{Esc}");
  EXPECT_FALSE(ev("Z_FBROWSE('', 2, 2, 20, , 'T', 'BACKGROUND', {'COD'})").asBool());
  EXPECT_TRUE(shownOnBottom("Nu este deschis nici un fisier"));
  makeTable();
  // The faults are a column that is neither text nor array, an empty one, a heading and a kind
  // that are not text, an unknown field, and a good column followed by a bad one, which must
  // refuse the whole list.
  for (const char* spec : {"{5}", "{{}}", "{{'COD', 5}}", "{{'COD', '', 7}}", "{'NUMAI'}", "{{'COD', , 'E'}, 3}"}) {
    vt->type("{Esc}");
    // Forgets the rows of the previous spec, whose message would otherwise satisfy this check.
    bottomRows.clear();
    EXPECT_FALSE(ev(std::string("Z_FBROWSE('', 2, 2, 20, , 'T', 'BACKGROUND', ") + spec + ")").asBool()) << spec;
    EXPECT_TRUE(shownOnBottom("eroare de structura in parametrul aColumns")) << spec;
  }
}

TEST_F(FieldBrowseTest, EditWritesBackAndAdvancesTheVersion) {
  makeTable();
  ev("DBSKIP()");  // the browse opens on the record the table is on
  // Enter edits BETA; the name typed over it is accepted with Ctrl-W, then Esc leaves.
  vt->type("{Enter}{Ctrl-Y}DELTA{Ctrl-W}{Esc}");
  EXPECT_TRUE(ev("Z_FBROWSE('', 2, 2, 20, , 'Parteneri', 'BACKGROUND', {'COD', {'NUME', '', 'E'}})").asBool());
  ev("DBGOTO(2)");
  EXPECT_EQ(ev("NUME").asString(), "DELTA   ");
  EXPECT_EQ(ev("COD").asString(), "B2  ") << "view columns stay as they were";
  EXPECT_EQ(ev("NB_UPD").asInt(), 0) << "999 is followed by 0";
  ev("DBGOTO(1)");
  EXPECT_EQ(ev("NUME").asString(), "ALFA    ");
  EXPECT_EQ(ev("NB_UPD").asInt(), 5);
  // The table is unlocked after the browse: another open can lock it.
  EXPECT_TRUE(ev("FLOCK()").asBool());
}

TEST_F(FieldBrowseTest, AMemoIsEditedInsideItsColumn) {
  rt.setVar("D", Value::string(dir));
  ev("DBCREATE(D + 'N', {{'COD','C',4,0},{'NOTA','M',10,0},{'NB_UPD','N',3,0}})");
  ev("DBUSEAREA(.T., , D + 'N', 'N', .T.)");
  ev("DBAPPEND(), FIELDPUT(1, 'A1'), FIELDPUT(2, 'o nota mult mai lunga decit coloana'), FIELDPUT(3, 0)");
  ev("DBCOMMIT(), DBUNLOCK(), DBGOTOP()");
  std::vector<std::string> glass;
  // Takes the place of the fixture's recorder, so bottomRows stays empty here and all 25 rows are
  // kept at each call.
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args&) {
    for (int r = 0; r < 25; ++r) glass.push_back(vt->line(r));
    return Value();
  });
  vt->type("{Enter}{Ctrl-Y}scurta{Ctrl-W}{Esc}");
  EXPECT_TRUE(ev("Z_FBROWSE('', 2, 2, 20, , '', 'BACKGROUND', {'COD', {'NOTA', 'Nota', 'M'}})").asBool());
  EXPECT_EQ(ev("NOTA").asString(), "scurta");
  EXPECT_EQ(ev("NB_UPD").asInt(), 1);
  // While editing, the text scrolled inside its column instead of running past the window.
  bool shown = false;
  // The end of the old text must appear on no captured screen, while its start must appear on at
  // least one. Without the second check an edit that drew nothing would pass.
  for (auto& r : glass) {
    EXPECT_EQ(r.find("decit coloana"), std::string::npos) << r;
    shown = shown || r.find("o nota") != std::string::npos;
  }
  EXPECT_TRUE(shown);
}

TEST_F(FieldBrowseTest, EscInTheFormWritesNothing) {
  makeTable();
  // The form's Esc notice takes a key of its own.
  vt->type("{Enter}{Ctrl-Y}X{Esc}{Esc}{Esc}");
  // Giving up an edit is not a failure of the browse, which still answers true. The version stays
  // at 5 because nothing was written.
  EXPECT_TRUE(ev("Z_FBROWSE('', 2, 2, 20, , '', 'BACKGROUND', {{'NUME', 'Nume', 'E'}})").asBool());
  ev("DBGOTO(1)");
  EXPECT_EQ(ev("NUME").asString(), "ALFA    ");
  EXPECT_EQ(ev("NB_UPD").asInt(), 5);
}

TEST_F(FieldBrowseTest, HeadingsAreCentredOverTheFields) {
  makeTable();
  std::vector<std::string> screen;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args&) {
    if (screen.empty())
      for (int r = 0; r < 25; ++r) screen.push_back(vt->line(r));
    return Value();
  });  // the screen as the browse first waits for a key
  vt->type("{Esc}");
  // A kind letter that is none of V, E, M leaves the column for viewing.
  EXPECT_TRUE(ev("Z_FBROWSE('', 2, 2, 20, , '', 'BACKGROUND', {{'NUME', 'N', 'X'}, {'COD', 'Codul'}})").asBool());
  ASSERT_FALSE(screen.empty());
  // "N" over the eight characters of NUME gets three blanks before it and four after. The literal
  // is split because the C of "Codul" is a hex digit and would be read as part of the \xB3 escape.
  EXPECT_NE(screen[3].find("   N    \xB3"
                           "Codul"),
            std::string::npos);
  EXPECT_NE(screen[5].find("ALFA    \xB3"
                           "A1"),
            std::string::npos);
}

}  // namespace
