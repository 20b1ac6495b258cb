// Table windows on the virtual console: layout, navigation at the ends,
// column filters of every kind against a brute-force scan, totals.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "console/keys.h"
#include "dbf/table.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "screen_fixture.h"
#include "xbase/dates.h"
#include "xbase/text.h"

namespace {

using frame::Window;
using xb::Value;

struct Rec {
  std::string code, name;
  double qty;
  std::string date;  // YYYYMMDD or ""
};

std::vector<Rec> sampleRecords() {
  return {
      {"AB1", "POPESCU ION", 5, "20240102"}, {"B22", "IONESCU ANA", -2, "20241202"},
      {"AB", "SURUB M6", 0, "20231215"},     {"C7", "PIULITA", 3, "20240212"},
      {"AX9", "SAIBA ION", 12.5, ""},        {"ABC", "", 7, "20240102"},
      {"B1", "CUI", -0.5, "20221201"},       {"A", "ION", 0, "20240229"},
      {"ZZ", "POP", 100, "20241231"},        {"AB2", "RONDELA", 5, "20240612"},
      {"BA", "SURUB M8", 2, "20240102"},     {"C70", "DIBLU", -7, "20230102"},
  };
}

class FileWindowTest : public screentest::ScreenTest {
 protected:
  std::vector<Rec> recs;

  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    rt.setVar("D", Value::string(dir));
  }
  // From now on the glass, as one text, each time a key is awaited.
  void keepGlassAtWaits(std::vector<std::string>& shots) {
    rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
      if (a.str(0) == "<") {
        std::string s;
        for (auto& l : vt->lines()) s += l + "\n";
        shots.push_back(s);
      }
      return Value();
    });
  }

  void makeTable(const std::vector<Rec>& rows, bool shared = false) {
    recs = rows;
    ev("DBCREATE(D + 'T', {{'CODE','C',4,0},{'NAME','C',12,0},{'QTY','N',8,2},{'DAT','D',8,0}})");
    ev(std::string("DBUSEAREA(.T., , D + 'T', 'T', ") + (shared ? ".T." : ".F.") + ")");
    for (auto& r : rows) {
      ev("DBAPPEND()");
      rt.setVar("X1", Value::string(r.code));
      rt.setVar("X2", Value::string(r.name));
      rt.setVar("X3", Value::number(r.qty, 8, 2));
      rt.setVar("X4", Value::date(xb::dateFromDtos(r.date)));
      ev("FIELDPUT(1, X1), FIELDPUT(2, X2), FIELDPUT(3, X3), FIELDPUT(4, X4)");
    }
    ev("DBCOMMIT()");
    if (shared) ev("DBUNLOCK()");
    ev("DBCREATEINDEX(D + 'TC', 'CODE', {|| CODE})");
    ev("DBSETORDER(1)");
    ev("DBGOTOP()");
  }

  // Code (indexed), name, quantity, date; rows from 2 to bottom.
  Window makeWindow(int bottom = 20, const std::string& codeKind = "") {
    Value w = ev("Z_NEWFILEWINDOW('', 2, 5, " + std::to_string(bottom) +
                 ", , 'Test', 'BACKGROUND', {"
                 "Z_NEWFCOLUMN('Cod ', {|| CODE}, '', '" +
                 codeKind +
                 "', {|v,f| Z_FEQNE(v,f)}, '', 1),"
                 "Z_NEWFCOLUMN('Denumire    ', {|| NAME}, '', '', {|v,f| Z_FNAME(v,f)}),"
                 "Z_NEWFCOLUMN('Cantitate', {|| QTY}, '99999.99', '', {|v,f| Z_FNUM(v,f)}),"
                 "Z_NEWFCOLUMN('Data      ', {|| DAT}, '', '', {|v,f| Z_FDATE(v,f)})}, {})");
    return Window(w);
  }

  Value run(const Window& w, const std::string& keys) {
    vt->type(keys);
    return frame::runFileWindow(rt, w);
  }

  int firstListRow(const Window& w) { return w.originRow() + 2; }
  int rows(const Window& w) {
    return (int)w.get(frame::winItem::KindState).arrayPtr()->items[frame::fileWinState::Rows - 1].asInt();
  }
  // The codes on the list rows as shown.
  std::vector<std::string> shownCodes(const Window& w) {
    std::vector<std::string> out;
    for (int r = 0; r < rows(w); ++r) {
      std::string t = vt->text(firstListRow(w) + r, w.originCol(), 4);
      out.push_back(std::string(xb::rtrim(t)));
    }
    return out;
  }
  // The 1-based list row shown highlighted, 0 when none.
  int highlighted(const Window& w) {
    for (int r = 0; r < rows(w); ++r)
      if (at(firstListRow(w) + r, w.originCol()) == screentest::attr("N/W")) return r + 1;
    return 0;
  }
  int stateOf(const Window& w, size_t i) {
    return (int)w.get(frame::winItem::KindState).arrayPtr()->items[i - 1].asInt();
  }
  std::string codeOf(int recno) { return recno ? recs[size_t(recno - 1)].code : ""; }
  // Every record the window passes over, from its first to its last.
  std::vector<std::string> walk(const Window& w) {
    std::vector<std::string> out;
    if (!frame::fwGoTop(rt, w, false)) return out;
    do out.push_back(codeOf(stateOf(w, frame::fileWinState::Recno)));
    while (frame::fwSkip(rt, w, 1, false) == 1);
    return out;
  }
  std::vector<std::string> bruteForce(const std::function<bool(const Rec&)>& keep) {
    std::vector<std::string> out;
    for (auto& r : recs)
      if (keep(r)) out.push_back(r.code);
    std::sort(out.begin(), out.end());  // the window follows the code index
    return out;
  }
};

TEST_F(FileWindowTest, ColumnsLaidLeftToRightWithHeadingsListAndFilterRow) {
  makeTable(sampleRecords());
  Window w = makeWindow();
  // 4 + 12 + 9 + 10 headings, one separator each.
  EXPECT_EQ(w.right() - w.left(), 39);
  auto& cols = w.items().arrayPtr()->items;
  std::vector<int> pos;
  for (auto& c : cols) pos.push_back((int)c.arrayPtr()->items[frame::fileWinCol::Position - 1].asInt());
  EXPECT_EQ(pos, (std::vector<int>{0, 5, 18, 28}));
  EXPECT_EQ(rows(w), 20 - 2 - 3 - 2 - 2);
  open(w);
  run(w, "{Esc}");
  const int head = w.originRow();
  EXPECT_EQ(vt->text(head - 1, w.left(), 40), "├────┬────────────┬─────────┬──────────┤");
  EXPECT_EQ(vt->text(head, w.originCol(), 38), "Cod │Denumire    │Cantitate│Data      ");
  EXPECT_EQ(vt->text(head + 1, w.left(), 40), "├────┴────────────┴─────────┴──────────┤");
  EXPECT_EQ(at(head, w.originCol()), screentest::attr("W+/B"));
  // First record at the top, highlighted; the rest in the normal colour.
  auto codes = shownCodes(w);
  EXPECT_EQ(codes[0], "A");
  EXPECT_EQ(codes[1], "AB");
  EXPECT_EQ(highlighted(w), 1);
  EXPECT_EQ(at(firstListRow(w) + 1, w.originCol()), screentest::attr("W/B"));
  EXPECT_EQ(vt->text(firstListRow(w) + 2, w.originCol(), 38), "AB1 │POPESCU ION │    5.00 │02/01/2024");
  // The index marker stands above the code column's filter cell.
  EXPECT_EQ(ch(w.bottom() - 2, w.originCol()), '\x1E');
  EXPECT_EQ(vt->text(w.bottom() - 2, w.left(), 40), "├\u25B2───┬────────────┬─────────┬──────────┤");
}

// Columns that run past the screen's edge are cut at the window's frame on
// every row, as their headings are.
TEST_F(FileWindowTest, ColumnsPastTheEdgeAreCutAtTheFrame) {
  makeTable(sampleRecords());
  Window w(ev("Z_NEWFILEWINDOW('', 2, 60, 20, , 'Test', 'BACKGROUND', {"
              "Z_NEWFCOLUMN('Cod ', {|| CODE}, '', '', {|v,f| Z_FEQNE(v,f)}, '', 1),"
              "Z_NEWFCOLUMN('Denumire    ', {|| NAME}, '', '', {|v,f| Z_FNAME(v,f)}),"
              "Z_NEWFCOLUMN('Cantitate', {|| QTY}, '99999.99', '', {|v,f| Z_FNUM(v,f)}),"
              "Z_NEWFCOLUMN('Data      ', {|| DAT}, '', '', {|v,f| Z_FDATE(v,f)})}, {})"));
  ASSERT_EQ(w.right(), 79);
  open(w);
  run(w, "{Down}{Esc}");
  for (int r = firstListRow(w); r <= w.bottom(); ++r) EXPECT_EQ(vt->text(r, 79, 1), r == w.bottom() ? "┘" : r == w.bottom() - 2 ? "┤" : "│") << r;
  EXPECT_EQ(vt->text(firstListRow(w) + 1, w.originCol(), 18), "AB  │SURUB M6    │");
}

TEST_F(FileWindowTest, StatusTextWithoutAMouse) {
  vt->set_mouse(false);
  makeTable(sampleRecords());
  Window w = open(makeWindow());
  EXPECT_EQ(vt->text(24, 0, 80).find("Shift F1-ajutor, F1-ajutor filtru, ESC-revenire") != std::string::npos, true);
  frame::deactivateWindow(rt);
  frame::destroyWindow(rt, w);
  Window plain(ev("Z_NEWFILEWINDOW('', 2, 5, 20, , , 'BACKGROUND', {Z_NEWFCOLUMN('Cod ', {|| CODE})}, {})"));
  frame::setKey(plain.funcKeys(), frame::newKey(con::key::F10, "F10", ev("{|| NIL}")));
  frame::setKey(plain.exitKeys(), frame::newKey(con::key::Enter, "Enter", ev("{|| .T.}")));
  open(plain);
  EXPECT_NE(vt->text(24, 0, 80).find("Shift F1-ajutor, F10-meniu, ENTER-acceptare, ESC-revenire"), std::string::npos);
}

TEST_F(FileWindowTest, WrongColumnArgumentsEndTheProgram) {
  for (const char* e : {"Z_NEWFCOLUMN(1, {|| 1})", "Z_NEWFCOLUMN('A', 'x')", "Z_NEWFCOLUMN('A', {|| 1}, 5)",
                        "Z_NEWFCOLUMN('A', {|| 1}, '', '', 'notablock')", "Z_NEWFCOLUMN('A', {|| 1}, '', '', , , 'x')"})
    EXPECT_EQ(endOf([&] { ev(e); }), "2:Parametrii obiectului FColumn incorecti") << e;
}

TEST_F(FileWindowTest, NavigationAtTheEnds) {
  std::vector<Rec> many;
  for (int i = 0; i < 30; ++i)
    many.push_back({std::string(1, char('A' + i / 10)) + std::to_string(i % 10), "N", double(i), ""});
  makeTable(many);
  Window w = open(makeWindow(14));  // 14-2-3-2-2 = 5 rows
  ASSERT_EQ(rows(w), 5);
  size_t beeps = tones();
  run(w, "{Up}{Esc}");
  EXPECT_EQ(highlighted(w), 1);
  EXPECT_EQ(tones(), beeps + 1) << "Up on the first record sounds the signal";
  run(w, "{End}{Esc}");
  EXPECT_EQ(shownCodes(w), (std::vector<std::string>{"C6", "C7", "C8", "C9", ""}));
  EXPECT_EQ(highlighted(w), 4) << "the last record on the last row but one";
  beeps = tones();
  run(w, "{Down}{Esc}");
  EXPECT_EQ(highlighted(w), 4);
  EXPECT_EQ(tones(), beeps + 1);
  run(w, "{PgUp}{Esc}");
  EXPECT_EQ(shownCodes(w), (std::vector<std::string>{"C2", "C3", "C4", "C5", "C6"}));
  EXPECT_EQ(highlighted(w), 1) << "the record of the top row goes to the bottom, the new top one is current";
  run(w, "{Home}{PgDn}{Esc}");
  EXPECT_EQ(shownCodes(w), (std::vector<std::string>{"A4", "A5", "A6", "A7", "A8"}));
  EXPECT_EQ(highlighted(w), 1) << "the record on the last row becomes the top row";
  run(w, "{PgUp}{Esc}");
  EXPECT_EQ(shownCodes(w), (std::vector<std::string>{"A0", "A1", "A2", "A3", "A4"}));
  beeps = tones();
  run(w, "{PgUp}{Esc}");
  EXPECT_EQ(tones(), beeps + 1) << "PgUp on the first record";
  run(w, "{Down}{Down}{Down}{Down}{Down}{Esc}");
  EXPECT_EQ(shownCodes(w), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5"}));
  EXPECT_EQ(highlighted(w), 5);
  // At the last record on the last row, Down scrolls one blank row in.
  run(w, "{End}{Down}{Esc}");
  EXPECT_EQ(shownCodes(w)[4], "");
}

// A window placed on a record (a document just added, a pick list opened on
// the last one) keeps its row while the records after it fill the page; near
// the end of the list the record moves down and the ones before it fill the
// rows above, the end shown by one blank row as the End key shows it.
TEST_F(FileWindowTest, AWindowPlacedOnARecordShowsAFullPage) {
  std::vector<Rec> many;
  for (int i = 0; i < 30; ++i)
    many.push_back({std::string(1, char('A' + i / 10)) + std::to_string(i % 10), "N", double(i), ""});
  struct Case {
    int records, recno;
    std::vector<std::string> shown;
    int row;
  };
  const std::vector<Case> cases = {
      {30, 30, {"C6", "C7", "C8", "C9", ""}, 4},
      {30, 28, {"C6", "C7", "C8", "C9", ""}, 2},
      {30, 6, {"A5", "A6", "A7", "A8", "A9"}, 1},
      {3, 3, {"A0", "A1", "A2", "", ""}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, record " + std::to_string(c.recno));
    ev("DBCLOSEALL()");
    makeTable(std::vector<Rec>(many.begin(), many.begin() + c.records));
    // Refreshed on the record from the first page.
    Window w = open(makeWindow(14));
    ASSERT_EQ(rows(w), 5);
    run(w, "{Esc}");
    frame::fwRefreshPos(rt, w, c.recno, false);
    EXPECT_EQ(shownCodes(w), c.shown);
    EXPECT_EQ(highlighted(w), c.row);
    frame::deactivateWindow(rt);
    frame::destroyWindow(rt, w);
    // Opened on the record.
    Window fresh = makeWindow(14);
    frame::fwStartAt(fresh, c.recno);
    open(fresh);
    run(fresh, "{Esc}");
    EXPECT_EQ(shownCodes(fresh), c.shown);
    EXPECT_EQ(highlighted(fresh), c.row);
    frame::deactivateWindow(rt);
    frame::destroyWindow(rt, fresh);
  }
}

// A press in the list held and dragged: the highlight follows the pointer's row;
// held below the list the list moves on a line each round until the release.
TEST_F(FileWindowTest, ADragWithTheButtonHeldMovesTheHighlight) {
  std::vector<Rec> many;
  for (int i = 0; i < 30; ++i)
    many.push_back({std::string(1, char('A' + i / 10)) + std::to_string(i % 10), "N", double(i), ""});
  makeTable(many);
  Window w = open(makeWindow(14));
  ASSERT_EQ(rows(w), 5);
  const int top = firstListRow(w), col = w.originCol() + 1;
  auto at = [&](const char* what, int row) {
    return "{" + std::string(what) + " " + std::to_string(row) + "," + std::to_string(col) + "}";
  };
  // A press waits a moment for a double click: the drag comes after it.
  run(w, at("LeftDown", top) + "{Wait 0.25}" + at("MouseMove", top + 1) + at("MouseMove", top + 3) + at("LeftUp", top + 3) + "{Esc}");
  EXPECT_EQ(highlighted(w), 4);
  EXPECT_EQ(shownCodes(w)[0], "A0");
  // Moves without the button change nothing.
  run(w, at("MouseMove", top) + "{Esc}");
  EXPECT_EQ(highlighted(w), 4);
  run(w, at("LeftDown", top + 4) + "{Wait 0.25}" + at("MouseMove", top + 7) + "{Wait 0.3}" + at("LeftUp", top + 7) + "{Wait 0.3}{Esc}");
  const std::vector<std::string> shown = shownCodes(w);
  EXPECT_EQ(highlighted(w), 5);
  EXPECT_GT(shown[0], "A1") << "the list moved on while held below it";
  EXPECT_LT(shown[0], "C0") << "and stopped at the release";
  // Held above the list it moves back, and stops at the first record.
  const size_t beeps = tones();
  run(w, at("LeftDown", top) + "{Wait 0.25}" + at("MouseMove", top - 3) + "{Wait 3}" + at("LeftUp", top - 3) + "{Esc}");
  EXPECT_EQ(highlighted(w), 1);
  EXPECT_EQ(shownCodes(w)[0], "A0");
  EXPECT_LE(tones(), beeps + 1) << "no signal a round at the first record";
}

TEST_F(FileWindowTest, EmptyTableShowsNoHighlightAndDownSignals) {
  makeTable({});
  Window w = open(makeWindow());
  size_t beeps = tones();
  run(w, "{Down}{Esc}");
  EXPECT_EQ(highlighted(w), 0);
  EXPECT_EQ(stateOf(w, frame::fileWinState::Recno), 0);
  EXPECT_EQ(tones(), beeps + 1);
}

TEST_F(FileWindowTest, TypedAheadMovesCostOneRepaint) {
  std::vector<Rec> many;
  for (int i = 0; i < 40; ++i) many.push_back({"K" + std::to_string(10 + i), "N", double(i), ""});
  makeTable(many);
  rt.declarePublic("NEVAL", Value::integer(0));
  Window w(
      ev("Z_NEWFILEWINDOW('', 2, 5, 20, , , 'BACKGROUND', {"
         "Z_NEWFCOLUMN('Cod ', {|| NEVAL := NEVAL + 1, CODE}, '', '', , , 1)}, {})"));
  open(w);
  run(w, "{Esc}");
  const int r = rows(w);
  rt.setVar("NEVAL", Value::integer(0));
  run(w, "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Esc}");
  EXPECT_EQ(codeOf(stateOf(w, frame::fileWinState::Recno)), "K20");
  // One repaint of every row, then two rows per line moved.
  EXPECT_LE(ev("NEVAL").asInt(), r + 2 * 10 + 2);
}

struct FilterCase {
  int column;  // 1-based
  std::string typed;
  std::function<bool(const Rec&)> keep;
};

bool starts(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
std::string ddmmyy(const Rec& r) {
  if (r.date.empty()) return "  /  /  ";
  return r.date.substr(6, 2) + "/" + r.date.substr(4, 2) + "/" + r.date.substr(2, 2);
}
bool dotMatch(const std::string& v, const std::string& f) {
  if (v.size() < f.size()) return false;
  for (size_t i = 0; i < f.size(); ++i)
    if (f[i] != '.' && f[i] != v[i]) return false;
  return true;
}

TEST_F(FileWindowTest, ColumnFiltersAgreeWithABruteForceScan) {
  makeTable(sampleRecords());
  const std::vector<FilterCase> cases = {
      {1, "ab", [](const Rec& r) { return starts(r.code, "AB"); }},
      {1, "A", [](const Rec& r) { return starts(r.code, "A"); }},
      {1, "C7", [](const Rec& r) { return starts(r.code, "C7"); }},
      {1, "Q", [](const Rec&) { return false; }},
      {1, "=AB", [](const Rec& r) { return r.code == "AB"; }},
      {1, "#A", [](const Rec& r) { return !starts(r.code, "A"); }},
      {1, "=", [](const Rec&) { return true; }},
      {2, "ion", [](const Rec& r) { return r.name.find("ION") != std::string::npos; }},
      {2, "#ION", [](const Rec& r) { return r.name.find("ION") == std::string::npos; }},
      {2, "= ", [](const Rec& r) { return r.name.empty(); }},
      {2, "# ", [](const Rec& r) { return !r.name.empty(); }},
      {3, ">3", [](const Rec& r) { return r.qty > 3; }},
      {3, "<0", [](const Rec& r) { return r.qty < 0; }},
      {3, "5", [](const Rec& r) { return r.qty == 5; }},
      {3, "#0", [](const Rec& r) { return r.qty != 0; }},
      {3, "=-0.5", [](const Rec& r) { return r.qty == -0.5; }},
      {3, "x", [](const Rec&) { return false; }},
      {4, "02", [](const Rec& r) { return starts(ddmmyy(r), "02"); }},
      {4, "../12", [](const Rec& r) { return dotMatch(ddmmyy(r), "../12"); }},
      {4, "...../24", [](const Rec& r) { return dotMatch(ddmmyy(r), "...../24"); }},
  };
  for (auto& fc : cases) {
    Window w = open(makeWindow());
    std::string keys;
    for (int i = 1; i < fc.column; ++i) keys += "{Ctrl-Right}";
    keys += fc.typed + "{Esc}";
    run(w, keys);
    EXPECT_EQ(walk(w), bruteForce(fc.keep)) << "column " << fc.column << " filter '" << fc.typed << "'";
    frame::deactivateWindow(rt);
    frame::destroyWindow(rt, w);
  }
}

// The records a filtered walk passes over come from blocks read as it goes; another process
// changes two of them in the middle of the walk (when it looks at AB), after their block was
// read: the row shown has the new quantity, and the one whose name no longer passes is left out.
TEST_F(FileWindowTest, RowsShownUnderAFilterAreReadFreshAfterAnotherProcessChangedThem) {
  makeTable(sampleRecords(), true);
  const std::string path = xdb::workAreas(rt).current()->table->path();
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  if (child == 0) {
    close(go[1]);
    close(done[0]);
    char c;
    bool ok = read(go[0], &c, 1) == 1;
    try {
      dbf::Table t(path, {true, false});
      t.goTo(5);  // AX9, SAIBA ION, 12.50
      ok = ok && t.lockRecord() && t.putNumber(2, 99);
      t.goTo(2);  // B22, IONESCU ANA
      ok = ok && t.lockRecord();
      t.putString(1, "VASILE ANA");
      t.unlockAll();
      t.close();
    } catch (...) {
      ok = false;
    }
    (void)!write(done[1], ok ? "y" : "n", 1);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  close(go[0]);
  close(done[1]);
  bool armed = false, changed = false;
  rt.registerFunction("T_OTHER", [&](xb::Runtime&, xb::Args& a) {
    if (armed && a.str(0) == "AB  ") {
      armed = false;
      char c = 0;
      changed = write(go[1], "g", 1) == 1 && read(done[0], &c, 1) == 1 && c == 'y';
    }
    return Value();
  });
  Window w(ev("Z_NEWFILEWINDOW('', 2, 5, 20, , 'Test', 'BACKGROUND', {"
              "Z_NEWFCOLUMN('Cod ', {|| CODE}, '', '', {|v,f| Z_FEQNE(v,f)}, '', 1),"
              "Z_NEWFCOLUMN('Denumire    ', {|| T_OTHER(CODE), NAME}, '', '', {|v,f| Z_FNAME(v,f)}, 'ION'),"
              "Z_NEWFCOLUMN('Cantitate', {|| QTY}, '99999.99', '', {|v,f| Z_FNUM(v,f)})}, {})"));
  open(w);
  armed = true;
  frame::fwStabilize(rt, w, false);
  close(go[1]);  // the child ends even when the walk never got to AB
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(changed) << "the other process made its changes during the walk";
  std::vector<std::string> shown = shownCodes(w);
  shown.resize(4);
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "AB1", "AX9", ""}));
  std::string ax9 = vt->text(firstListRow(w) + 2, w.originCol(), 30);
  EXPECT_NE(ax9.find("99.00"), std::string::npos) << ax9;
}

TEST_F(FileWindowTest, TwoFiltersAndBackspaceAndCtrlY) {
  makeTable(sampleRecords());
  Window w = open(makeWindow());
  run(w, "A{Ctrl-Right}ION{Esc}");
  EXPECT_EQ(walk(w),
            bruteForce([](const Rec& r) { return starts(r.code, "A") && r.name.find("ION") != std::string::npos; }));
  EXPECT_EQ(shownCodes(w)[0], "A");
  EXPECT_EQ(shownCodes(w)[3], "");
  run(w, "{Backspace}{Backspace}{Backspace}{Esc}");
  EXPECT_EQ(walk(w), bruteForce([](const Rec& r) { return starts(r.code, "A"); }));
  size_t beeps = tones();
  run(w, "{Backspace}{Esc}");
  EXPECT_EQ(tones(), beeps + 1) << "Backspace on an empty filter";
  run(w, "{Ctrl-Left}{Ctrl-Y}{Esc}");
  EXPECT_EQ(walk(w).size(), recs.size());
}

TEST_F(FileWindowTest, IndexedFilterSeeksItsRangeAndTheMarkerFollowsIt) {
  makeTable(sampleRecords());
  Window w = open(makeWindow());
  rt.declarePublic("NEVAL", Value::integer(0));
  // The code column counts its evaluations: a range never visits other codes.
  w.items().arrayPtr()->items[0].arrayPtr()->items[frame::fileWinCol::ValueAction - 1] =
      ev("{|| NEVAL := NEVAL + 1, CODE}");
  run(w, "AB{Esc}");
  std::vector<std::string> want = {"AB", "AB1", "AB2", "ABC"};
  want.resize(size_t(rows(w)));
  EXPECT_EQ(shownCodes(w), want);
  EXPECT_LE(ev("NEVAL").asInt(), 3 * (int)want.size() + 4) << "the range is sought, not scanned";
  EXPECT_EQ(ch(w.bottom() - 2, w.originCol()), '\x1E');
  EXPECT_EQ(vt->text(w.bottom() - 1, w.originCol(), 4), "AB  ");
}

TEST_F(FileWindowTest, FilterKindsTable) {
  struct Case {
    const char* expr;
    bool want;
  };
  const Case cases[] = {
      {"Z_FEQNE('ABC ', 'AB')", true},
      {"Z_FEQNE('ABC ', '=AB')", false},
      {"Z_FEQNE('AB  ', '=AB')", true},
      {"Z_FEQNE('A   ', '=AB')", false},
      {"Z_FEQNE('ABC ', '#AB')", false},
      {"Z_FEQNE('A   ', '#AB')", true},
      {"Z_FEQNE('X', '#')", true},
      {"Z_FNAME('POP ION', 'ION')", true},
      {"Z_FNAME('POP', '#ION')", true},
      {"Z_FNAME('   ', '= ')", true},
      {"Z_FNAME('   ', '# ')", false},
      {"Z_FNAME('A', '=')", true},
      {"Z_FNUM(5, '>3')", true},
      {"Z_FNUM(5, '<3')", false},
      {"Z_FNUM(-2, '-2')", true},
      {"Z_FNUM(3, '#3')", false},
      {"Z_FNUM(3, '>')", true},
      {"Z_FNUM(3, '>x')", false},
      {"Z_FNUM(3, 'abc')", false},
      {"Z_FDOT('AX91C', 'A.9.')", true},
      {"Z_FDOT('XX92C', 'A.9.')", false},
      {"Z_FDOT('AB', 'ABC')", false},
      {"Z_FDATE(STOD('19901202'), '02/12/90')", true},
      {"Z_FDATE(STOD('19901202'), '../12')", true},
      {"Z_FDATE(STOD('19901202'), '...../91')", false},
      {"Z_FCAR('3021', '30*1')", true},
      {"Z_FCAR('30 1', '30#1')", false},
      {"Z_FCAR('3021', '30#1')", true},
  };
  for (auto& c : cases) EXPECT_EQ(ev(c.expr).asBool(), c.want) << c.expr;
}

TEST_F(FileWindowTest, LastLevelKeysOnly) {
  makeTable({{"301", "", 0, ""}, {"302", "", 0, ""}, {"3021", "", 0, ""}, {"3022", "", 0, ""}, {"3023", "", 0, ""}});
  Window w(
      ev("Z_NEWFILEWINDOW('', 2, 5, 20, , , 'BACKGROUND', {"
         "Z_NEWFCOLUMN('Cod ', {|| CODE}, '', '', {|v,f| Z_FCAR(v, f, {|| CODE}, 1)}, '', 1)}, {})"));
  open(w);
  run(w, "30~{Esc}");
  EXPECT_EQ(walk(w), (std::vector<std::string>{"301", "3021", "3022", "3023"}));
}

TEST_F(FileWindowTest, TotalsOfANumericColumnAndCountOfAnother) {
  makeTable({{"A", "X", 5, ""}, {"B", "Y", -2, ""}, {"C", "Z", 0, ""}, {"D", "W", 3, ""}});
  std::vector<std::vector<std::string>> shots;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) == "<") shots.push_back(vt->lines());
    return Value();
  });
  Window w = open(makeWindow());
  // Keys typed during the scan would interrupt it: these come later.
  run(w, "{Ctrl-Right}{Ctrl-Right}{Ctrl-T}{Wait 1}x{Ctrl-Left}{Ctrl-T}{Wait 1}x{Esc}");
  auto find = [&](const std::string& what) -> std::vector<std::string> {
    for (auto& s : shots)
      for (auto& l : s)
        if (l.find(what) != std::string::npos) return s;
    return {};
  };
  auto totals = find("TOTAL:");
  ASSERT_FALSE(totals.empty());
  auto lineWith = [&](const std::vector<std::string>& s, const std::string& what) {
    for (auto& l : s)
      if (l.find(what) != std::string::npos) return l;
    return std::string();
  };
  auto words = [](const std::string& l) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : l) {
      if (c == ' ' || c == '\xE2' || (unsigned char)c >= 0x80) {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
  };
  auto has = [&](const std::string& line, std::vector<std::string> want) {
    auto w = words(line);
    return std::search(w.begin(), w.end(), want.begin(), want.end()) != w.end();
  };
  EXPECT_TRUE(has(lineWith(totals, "TOTAL:"), {"TOTAL:", "6.00", "4", "1.50"})) << lineWith(totals, "TOTAL:");
  EXPECT_TRUE(has(lineWith(totals, "pozitive"), {"pozitive", "8.00", "2", "4.00"}));
  EXPECT_TRUE(has(lineWith(totals, "negative"), {"negative", "-2.00", "1", "-2.00"}));
  EXPECT_TRUE(has(lineWith(totals, "zero"), {"zero", "1"}));
  EXPECT_NE(lineWith(totals, "Suma Cantitate").find("Nr.articole      Media"), std::string::npos);
  auto count = find("Numar articole selectate:");
  ASSERT_FALSE(count.empty());
  EXPECT_TRUE(has(lineWith(count, "Numar articole"), {"selectate:", "4"}));
}

// The mean is shown to the decimals of the sums, not cut to two first.
TEST_F(FileWindowTest, TheMeanKeepsTheDecimalsOfTheColumn) {
  makeTable({{"A", "X", 1, ""}, {"B", "Y", 2, ""}});
  std::string line;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) == "<")
      for (auto& l : vt->lines())
        if (l.find("TOTAL:") != std::string::npos) line = l;
    return Value();
  });
  Window w = open(Window(ev("Z_NEWFILEWINDOW('', 2, 5, 20, , 'Test', 'BACKGROUND', {"
                            "Z_NEWFCOLUMN('Optimi   ', {|| QTY / 8}, '999.999', '', {|v,f| Z_FNUM(v,f)})}, {})")));
  run(w, "{Ctrl-T}{Wait 1}x{Esc}");
  // 0.125 and 0.250: 0.375 over 2, a mean of 0.1875.
  EXPECT_NE(line.find("0.375"), std::string::npos) << line;
  EXPECT_NE(line.find("0.188"), std::string::npos) << line;
}

// A key other than Esc stops the totals: the figures reached wait for a key.
// The count's last digit stands inside the window's frame.
TEST_F(FileWindowTest, InterruptedTotalsWaitAndTheCountFitsItsFrame) {
  makeTable({{"A", "X", 5, ""}, {"B", "Y", -2, ""}, {"C", "Z", 0, ""}, {"D", "W", 3, ""}});
  std::vector<std::string> bottoms;
  std::vector<std::vector<std::string>> shots;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) == "<") {
      bottoms.push_back(vt->line(24));
      shots.push_back(vt->lines());
    }
    return Value();
  });
  Window w = open(makeWindow());
  // "x" waits while the scan runs, and stops it; "y" answers the wait.
  run(w, "{Ctrl-Right}{Ctrl-Right}{Ctrl-T}x{Wait 1}y{Esc}");
  bool waited = false;
  for (size_t i = 0; i < shots.size(); ++i)
    for (auto& l : shots[i])
      if (l.find("TOTAL:") != std::string::npos && bottoms[i].find("Apasati orice pentru continuare") != std::string::npos)
        waited = true;
  EXPECT_TRUE(waited);
  EXPECT_EQ(xb::alltrim(ev("Z_ACTWINDOW()[12][3][6]").asString()), "") << "y was not typed into the filter";
  shots.clear();
  run(w, "{Ctrl-Left}{Ctrl-T}{Wait 1}x{Esc}");
  std::string line;
  for (auto& s : shots)
    for (auto& l : s)
      if (l.find("selectate:") != std::string::npos) line = l;
  ASSERT_FALSE(line.empty());
  // The count, then at once the frame's right side.
  const size_t at = line.find("selectate:");
  EXPECT_NE(line.find("          4\xE2", at), std::string::npos) << line;
}

TEST_F(FileWindowTest, AKeyInterruptsAFilteredScan) {
  std::vector<Rec> many;
  for (int i = 0; i < 300; ++i) many.push_back({"K" + std::to_string(100 + i), i == 299 ? "ZZZ" : "A", 0, ""});
  makeTable(many);
  rt.declarePublic("NEVAL", Value::integer(0));
  Window w(
      ev("Z_NEWFILEWINDOW('', 2, 5, 20, , , 'BACKGROUND', {"
         "Z_NEWFCOLUMN('Cod ', {|| CODE}, '', '', , , 1),"
         "Z_NEWFCOLUMN('Nume', {|| NEVAL := NEVAL + 1, NAME}, '', '', {|v,f| Z_FNAME(v,f)})}, {})"));
  open(w);
  run(w, "{Esc}");
  rt.setVar("NEVAL", Value::integer(0));
  // Each Backspace, already waiting, cuts short the scan the filter started.
  run(w, "{Ctrl-Right}ZZ{Backspace}{Backspace}{Esc}");
  EXPECT_EQ(shownCodes(w)[0], "K100");
  EXPECT_LT(ev("NEVAL").asInt(), 100);
  // Left alone, the same filter scans to the one record that passes.
  run(w, "ZZ{Esc}");
  EXPECT_EQ(shownCodes(w)[0], "K399");
}

TEST_F(FileWindowTest, FileMenuHandsKeysBetweenTheBarAndTheTable) {
  vt->set_mouse(false);
  makeTable(sampleRecords());
  rt.declarePublic("SEEN", Value::string(""));
  Window table = makeWindow();
  rt.setVar("WT", table.value());
  // The command notes the code of the table's current record.
  Window bar(
      ev("Z_NEWMENUBAR('', 0, , , , , 'BACKGROUND', {"
         "Z_NEWBCMD('Vizualizare', {|| SEEN := SEEN + TRIM(T->CODE) + ';', .T.}),"
         "Z_NEWBCMD('Stergere', {|| SEEN := SEEN + 'S;', .T.})}, {})"));
  vt->type("{Down}{Down}{Enter}{Right}{Enter}{Left}{End}{Enter}{Esc}");
  Value r = frame::fileMenu(rt, table, bar);
  EXPECT_TRUE(r.isLogical() && !r.asBool());
  EXPECT_EQ(ev("SEEN").asString(), "AB1;S;ZZ;");
  EXPECT_EQ(frame::activeWindow(rt).valid(), false);
}

// Shift-F1 in a file menu: the help index of the pair, whose pages are the
// bar's exit keys, the bar's navigation, the table's navigation and the function keys.
TEST_F(FileWindowTest, TheFileMenusHelpIndexHasTheBarsNavigationPage) {
  vt->set_mouse(false);
  makeTable(sampleRecords());
  std::vector<std::string> shots;
  keepGlassAtWaits(shots);
  Window table = makeWindow();
  Window bar(ev("Z_NEWMENUBAR('', 0, , , , , 'BACKGROUND', {Z_NEWBCMD('Operatii', {Z_NEWPCMD('Unu', {|| .T.})})}, {})"));
  vt->type("{Wait 1}{Shift-F1}{Wait 1}{Esc}{Wait 1}{Esc}");
  frame::fileMenu(rt, table, bar);
  std::string index;
  for (auto& s : shots)
    if (s.find("Taste de navigare") != std::string::npos) {
      index = s;
      break;
    }
  ASSERT_FALSE(index.empty()) << [&] { std::string a; for (auto& s : shots) a += s + "=====\n"; return a; }();
  const size_t barNav = index.find("Taste de navigare si selectare");
  ASSERT_NE(barNav, std::string::npos) << index;
  // The table's own navigation page follows the bar's.
  EXPECT_NE(index.find("Taste de navigare", barNav + 1), std::string::npos) << index;
}

// With a mouse, the table's "Help" button in a file menu opens the pair's help index, the
// one Shift-F1 opens: the bar's exit keys and navigation first, not the table's.
TEST_F(FileWindowTest, TheHelpButtonOfAFileMenuOpensThePairsIndex) {
  vt->set_mouse(true);
  frame::mouseRestart(rt);
  makeTable(sampleRecords());
  std::vector<std::string> shots;
  keepGlassAtWaits(shots);
  std::string before;  // the screen at the first wait of the last run
  auto indexShown = [&](const std::string& keys) {
    shots.clear();
    Window table = makeWindow();
    Window bar(ev("Z_NEWMENUBAR('', 0, , , , , 'BACKGROUND', {Z_NEWBCMD('Operatii', {Z_NEWPCMD('Unu', {|| .T.})})}, {})"));
    vt->type(keys);
    frame::fileMenu(rt, table, bar);
    before = shots.empty() ? std::string() : shots.front();
    // The index's rows: the entries under its title.
    for (auto& s : shots)
      if (size_t title = s.find("Ajutor"); title != std::string::npos) {
        std::string rows;
        std::istringstream in(s.substr(title));
        for (std::string l; std::getline(in, l);)
          if (l.find(" Taste ") != std::string::npos) rows += l + "\n";
        return rows;
      }
    return std::string();
  };
  const std::string byKey = indexShown("{Wait 1}{Shift-F1}{Wait 1}{Esc}{Wait 1}{Esc}");
  ASSERT_NE(byKey.find("Taste de navigare si selectare"), std::string::npos) << byKey;
  EXPECT_EQ(std::count(byKey.begin(), byKey.end(), '\n'), 4) << byKey;
  const std::string status = before.substr(before.rfind('\n', before.size() - 2) + 1);
  const size_t help = status.find("Help");
  ASSERT_NE(help, std::string::npos) << status;
  const std::string at = "24," + std::to_string(help + 1);
  const std::string byButton =
      indexShown("{Wait 1}{LeftDown " + at + "}{LeftUp " + at + "}{Wait 1}{Esc}{Wait 1}{Esc}");
  EXPECT_EQ(byButton, byKey);
}

// A bar's pull-down opened by keys typed before the table was first painted,
// closed by Esc or after its command: the rows it covered are there at once,
// before the table's idle repaint and without a move.
TEST_F(FileWindowTest, APullDownOverTheTableGivesBackTheRowsItCovered) {
  vt->set_mouse(false);
  makeTable(sampleRecords());
  Window table = makeWindow();
  std::vector<std::string> seen;
  rt.registerFunction("SNAP", [&](xb::Runtime&, xb::Args&) {
    seen = shownCodes(table);
    return Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| SNAP()}")));
  for (const char* keys : {"{Enter}{Esc}{F12}{Esc}", "{Enter}{Down}{Enter}{Esc}{F12}{Esc}"}) {
    SCOPED_TRACE(keys);
    seen.clear();
    Window bar(
        ev("Z_NEWMENUBAR('', 0, , , , , 'BACKGROUND', {"
           "Z_NEWBCMD('Operatii', {Z_NEWPCMD('Unu', {|| .T.}), Z_NEWPCMD('Doi', {|| .T.}), Z_NEWPCMD('Trei', {|| .T.}),"
           " Z_NEWPCMD('Patru', {|| .T.}), Z_NEWPCMD('Cinci', {|| .T.}), Z_NEWPCMD('Sase', {|| .T.})})}, {})"));
    vt->type(keys);
    frame::fileMenu(rt, table, bar);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"A", "AB", "AB1", "AB2"}));
  }
}

// The rows of a file menu are drawn with its frame: when the bar first waits for a key, and
// after a command that left the table to be repainted, they are on the screen already, before
// the wait (the virtual clock stands where the key before it came).
TEST_F(FileWindowTest, AFileMenuDrawsItsRowsBeforeItReadsAKey) {
  vt->set_mouse(false);
  makeTable(sampleRecords());
  Window table = makeWindow();
  rt.setVar("WT", table.value());
  struct Read {
    double at;
    std::vector<std::string> codes;
  };
  std::vector<Read> reads;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) != "<") return Value();
    std::vector<std::string> codes;
    for (int r = 0; r < 4; ++r)
      codes.emplace_back(xb::rtrim(con().screen().row_text(firstListRow(table) + r).substr(size_t(table.originCol()), 4)));
    reads.push_back({vt->time(), codes});
    return Value();
  });
  Window bar(
      ev("Z_NEWMENUBAR('', 0, , , , , 'BACKGROUND', {"
         "Z_NEWBCMD('Adaugare', {|| DBAPPEND(), FIELDPUT(1, 'A0'), DBCOMMIT(), WT[26] := .F., .T.})}, {})"));
  vt->type("{Wait 1}{Enter}{Wait 1}{Esc}");
  frame::fileMenu(rt, table, bar);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads[0].at, 0.0);
  EXPECT_EQ(reads[0].codes, (std::vector<std::string>{"A", "AB", "AB1", "AB2"}));
  // The first read after the command, at the moment its Enter came.
  auto after = std::find_if(reads.begin(), reads.end(), [](const Read& r) { return r.at >= 1.0; });
  ASSERT_NE(after, reads.end());
  EXPECT_EQ(after->at, 1.0);
  EXPECT_EQ(after->codes, (std::vector<std::string>{"A", "A0", "AB", "AB1"}));
}

// A table empty when the bar first showed it, a record added by a command of
// the bar's pull-down: the list shows it once the pull-down closes.
TEST_F(FileWindowTest, ARecordAddedUnderAPullDownOverAnEmptyTableIsShown) {
  vt->set_mouse(false);
  makeTable({});
  Window table = makeWindow();
  std::vector<std::string> seen;
  rt.registerFunction("SNAP", [&](xb::Runtime&, xb::Args&) {
    seen = shownCodes(table);
    return Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| SNAP()}")));
  Window bar(ev("Z_NEWMENUBAR('', 0, , , , , 'BACKGROUND', {"
                "Z_NEWBCMD('Import', {Z_NEWPCMD('Unu', {|| DBAPPEND(), FIELDPUT(1, 'N1'), DBCOMMIT(), .T.})})}, {})"));
  vt->type("{Enter}{Enter}{Esc}{F12}{Esc}");
  frame::fileMenu(rt, table, bar);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], "N1");
}

// Without a mouse the table driven by a bar shows the bar's status text.
TEST_F(FileWindowTest, TheTableOfAFileMenuShowsTheBarsStatusText) {
  vt->set_mouse(false);
  makeTable(sampleRecords());
  std::string bottom;
  rt.registerFunction("SNAP", [&](xb::Runtime&, xb::Args&) {
    bottom = vt->line(24);
    return Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| SNAP()}")));
  Window table = makeWindow();
  Window bar(
      ev("Z_NEWMENUBAR('', 0, , , , , 'BACKGROUND', {"
         "Z_NEWBCMD('Operatii', {Z_NEWPCMD('Unu', {|| .T.})})}, {})"));
  vt->type("{Down}{F12}{Esc}{Esc}");
  frame::fileMenu(rt, table, bar);
  EXPECT_NE(bottom.find("ENTER-meniu"), std::string::npos) << bottom;
}

TEST_F(FileWindowTest, CodeNameCacheKeepsCapacityAndReplacesCyclically) {
  rt.declarePublic("NLOOK", Value::integer(0));
  ev("(K := {4}, N := {})");
  auto name = [&](const char* code) {
    return ev(std::string("Z_CODENAME(K, N, '") + code + "', {|c| NLOOK := NLOOK + 1, 'N' + c})").asString();
  };
  EXPECT_EQ(name("a"), "Na");
  EXPECT_EQ(name("b"), "Nb");
  EXPECT_EQ(name("a"), "Na");
  EXPECT_EQ(ev("NLOOK").asInt(), 2);
  EXPECT_EQ(name("c"), "Nc");  // full: replaces entry 3 ("a")
  EXPECT_EQ(ev("LEN(K)").asInt(), 4);
  EXPECT_EQ(name("b"), "Nb");
  EXPECT_EQ(ev("NLOOK").asInt(), 3);
  EXPECT_EQ(name("a"), "Na");  // looked up again, replaces entry 4 ("b")
  EXPECT_EQ(ev("NLOOK").asInt(), 4);
  EXPECT_EQ(ev("K[2]").asInt(), 3);
}

}  // namespace
