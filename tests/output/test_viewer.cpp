// The text window on the virtual console: scrolling by line and page both
// ways, the end of the file, the status, search with its highlight,
// freezing rows and columns, a file changed or removed by someone else,
// empty files, wrapped lines, the mouse buttons and a line wider than the
// window reached to its end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "console/keys.h"
#include "frame/keys.h"
#include "output/viewer.h"
#include "text_fixture.h"
#include "xbase/text.h"

namespace {

using xb::Value;

std::string numbered(int n, const std::string& eol, const std::string& word = "line") {
  std::string out;
  char b[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(b, sizeof b, "%s %03d", word.c_str(), i);
    out += b + eol;
  }
  return out;
}

class Viewer : public texttest::TextScreen {
 protected:
  struct Snap {
    std::vector<std::string> rows, attrs;
    int curRow = 0, curCol = 0;
    char normal = 0, selected = 0, locked = 0;  // the window's colours
  };
  std::vector<Snap> snaps;
  std::function<void()> onF11;
  // Text rows of the standard window: screen rows 4 to 22, columns 1 to 78.
  static constexpr int kTop = 4, kRows = 19;

  void SetUp() override {
    TextScreen::SetUp();
    rt.declarePublic("W");
    rt.registerFunction("SNAP", [this](xb::Runtime&, xb::Args&) {
      Snap s;
      for (int r = 0; r < 25; ++r) {
        s.rows.push_back(vt->line(r));
        s.attrs.push_back(vt->attrs(r));
      }
      s.curRow = vt->cursor().row;
      s.curCol = vt->cursor().col;
      s.normal = char(colour(frame::paletteItem::Normal));
      s.selected = char(colour(frame::paletteItem::Selected));
      s.locked = char(colour(frame::paletteItem::Locked));
      snaps.push_back(std::move(s));
      return Value();
    });
    rt.registerFunction("HOOK", [this](xb::Runtime&, xb::Args&) {
      if (onF11) onF11();
      return Value();
    });
  }
  // Opens path in a text window and runs it over the keys; F12 takes a
  // snapshot, F11 runs onF11.
  Value view(const std::string& path, const std::string& keys, const std::string& sel = "{'V', 4, .F., .F., 66, 0}",
             const std::string& geometry = "1, 0, 23, 79", const std::string& title = "'Titlu'") {
    ev("W := Z_NEWTEXTWINDOW('', " + geometry + ", " + title + ", NIL, {'file:" + path + "'}, " + sel + ")");
    ev("Z_SETFUNCKEY(W, Z_NEWKEY(-41, '', {|| SNAP()}))");
    ev("Z_SETFUNCKEY(W, Z_NEWKEY(-40, '', {|| HOOK()}))");
    vt->type(keys);
    return ev("Z_POPUPWINDOW(W)");
  }
  // F12 snaps the whole screen from any window, also one the program opens itself.
  void snapsOnGlobalF12() {
    rt.registerFunction("SNAPALL", [this](xb::Runtime&, xb::Args&) {
      Snap s;
      for (int r = 0; r < 25; ++r) s.rows.push_back(vt->line(r));
      s.curRow = vt->cursor().row;
      s.curCol = vt->cursor().col;
      snaps.push_back(std::move(s));
      return Value();
    });
    frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| SNAPALL()}")));
  }
  std::string text(const Snap& s, int r) const { return s.rows[size_t(r)].substr(1, 78); }
  std::string trimmed(const Snap& s, int r) const { return std::string(xb::rtrim(text(s, r))); }
};

TEST_F(Viewer, ScrollsByLineAndPageAndGoesToBothEnds) {
  std::string path = file("a.txt", numbered(100, "\n"));
  size_t before = tones();
  Value r =
      view(path, "{F12}{Down}{F12}{PgDn}{F12}{PgUp}{F12}{Ctrl-PgDn}{F12}{Down}{F12}{Up}{Up}{F12}{Ctrl-PgUp}{F12}{Esc}");
  EXPECT_FALSE(r.asBool());
  ASSERT_EQ(snaps.size(), 8u);
  struct Want {
    std::string first, last;
    int cursorRow;
  };
  const Want want[] = {
      {"line 001", "line 019", kTop},      {"line 002", "line 020", kTop}, {"line 020", "line 038", kTop},
      {"line 002", "line 020", kTop},      {"line 083", "", kTop + 17},    {"line 083", "", kTop + 17},
      {"line 081", "line 099", kTop + 17}, {"line 001", "line 019", kTop},
  };
  for (size_t i = 0; i < snaps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(trimmed(snaps[i], kTop), want[i].first);
    EXPECT_EQ(trimmed(snaps[i], kTop + kRows - 1), want[i].last);
    EXPECT_EQ(snaps[i].curRow, want[i].cursorRow);
  }
  // At the end the bottom row stays empty; Down on the last line is refused.
  EXPECT_EQ(trimmed(snaps[4], kTop + 17), "line 100");
  EXPECT_EQ(tones() - before, 1u);
  // Column, line in the page and page of the cursor in the title row.
  EXPECT_EQ(snaps[4].rows[2].substr(50, 28), "Pag:    2 Lin:   34 Col:1   ");
  EXPECT_EQ(snaps[0].rows[2].substr(50, 28), "Pag:    1 Lin:    1 Col:1   ");
}

// A list printed for an ESC/P printer reads as text: its initialisation,
// font, density, emphasis and form-feed bytes are not shown.
TEST_F(Viewer, APrintersControlCodesAreNotShown) {
  const std::string esc = "\x1B";
  std::string text = esc + "@" + esc + "x" + std::string(1, '\0') + esc + "2\x12" + esc + "PLista de articole\r\n";
  text += esc + "EGrup" + esc + "F A\r\n\x0C" + esc + "P\x0FTotal: " + esc + "-\x01" + "12.00" + esc + "-" +
          std::string(1, '\0') + "\r\n";
  std::string path = file("e.lst", text);
  view(path, "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(trimmed(snaps[0], kTop), "Lista de articole");
  EXPECT_EQ(trimmed(snaps[0], kTop + 1), "Grup A");
  EXPECT_EQ(trimmed(snaps[0], kTop + 2), "Total: 12.00");
}

TEST_F(Viewer, LfAndCrLfFilesShowTheSame) {
  std::vector<std::vector<std::string>> shown;
  for (const char* eol : {"\n", "\r\n"}) {
    snaps.clear();
    std::string path = file(std::string("e") + (eol[0] == '\n' ? "lf" : "crlf"), numbered(300, eol));
    view(path, "{PgDn}{PgDn}{Down}{F12}{Ctrl-PgDn}{PgUp}{Up}{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 2u);
    for (auto& s : snaps) shown.push_back(s.rows);
  }
  EXPECT_EQ(shown[0], shown[2]);
  EXPECT_EQ(shown[1], shown[3]);
  EXPECT_EQ(trimmed(snaps[0], kTop), "line 038");
}

TEST_F(Viewer, StartsOnTheLineAskedForAndShowsItsPage) {
  std::string path = file("p.txt", numbered(200, "\r\n"));
  view(path, "{F12}{Esc}", "{'V', 4, .F., .F., 66, 0, 5, 3, 67, 1}");
  ASSERT_EQ(snaps.size(), 1u);
  // Line 67 stands on the cursor row 5.
  EXPECT_EQ(trimmed(snaps[0], kTop + 4), "line 067");
  EXPECT_EQ(trimmed(snaps[0], kTop), "line 063");
  EXPECT_EQ(snaps[0].curRow, kTop + 4);
  EXPECT_EQ(snaps[0].curCol, 3);
  EXPECT_EQ(snaps[0].rows[2].substr(50, 19), "Pag:    2 Lin:    1");
  // A line past the end opens the start with the cursor top-left.
  snaps.clear();
  view(path, "{F12}{Esc}", "{'V', 4, .F., .F., 66, 0, 5, 3, 999, 1}");
  EXPECT_EQ(trimmed(snaps[0], kTop), "line 001");
  EXPECT_EQ(snaps[0].curRow, kTop);
  EXPECT_EQ(snaps[0].curCol, 1);
}

TEST_F(Viewer, SearchFindsEachOccurrenceAndHighlightsIt) {
  std::string text = numbered(49, "\n", "row");
  text += "x needle y needle z\n" + numbered(30, "\n", "tail");
  std::string path = file("s.txt", text);
  view(path, "{Ctrl-Q}needle{Enter}{F12}{Ctrl-Q}{Enter}{F12}{Ctrl-Q}zzz{Enter}{Enter}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 3u);
  // The match comes to the cursor row, highlighted; the cursor stands behind it.
  EXPECT_EQ(trimmed(snaps[0], kTop), "x needle y needle z");
  EXPECT_EQ(snaps[0].curRow, kTop);
  EXPECT_EQ(snaps[0].curCol, 9);
  const char hl = snaps[0].selected, normal = snaps[0].normal;
  ASSERT_NE(hl, normal);
  EXPECT_EQ(snaps[0].attrs[kTop].substr(1, 10), std::string(2, normal) + std::string(6, hl) + std::string(2, normal));
  // The same text again: the next one on the same line.
  EXPECT_EQ(snaps[1].curCol, 18);
  EXPECT_EQ(snaps[1].attrs[kTop].substr(12, 6), std::string(6, hl));
  EXPECT_EQ(snaps[1].attrs[kTop][3], normal);
  // Not found: the view stays, the highlight is gone.
  EXPECT_EQ(trimmed(snaps[2], kTop), "x needle y needle z");
  EXPECT_EQ(snaps[2].attrs[kTop].substr(12, 6), std::string(6, normal));
}

TEST_F(Viewer, FrozenRowsAndColumnsStayWhileTheRestScrolls) {
  std::string text = "HEAD ONE\nHEAD TWO\n";
  for (int i = 3; i <= 80; ++i) text += "abcd" + std::to_string(i) + "\n";
  std::string path = file("f.txt", text);
  size_t before = tones();
  view(path,
       "{Enter}{Enter}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Home}{PgDn}{F12}{Ctrl-Home}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  const Snap& f = snaps[0];
  EXPECT_EQ(trimmed(f, kTop), "HEAD ONE");
  EXPECT_EQ(trimmed(f, kTop + 1), "HEAD TWO");
  EXPECT_EQ(trimmed(f, kTop + 2), "abcd19");
  const char locked = f.locked, normal = f.normal;
  ASSERT_NE(locked, normal);
  EXPECT_EQ(f.attrs[kTop].substr(1, 6), std::string(6, locked));
  EXPECT_EQ(f.attrs[kTop + 2].substr(1, 6), std::string(4, locked) + std::string(2, normal));
  EXPECT_EQ(f.curRow, kTop + 2);
  EXPECT_EQ(f.curCol, 5);
  // Unfrozen, the lines above the first scrolled one come back.
  EXPECT_EQ(trimmed(snaps[1], kTop), "abcd17");
  EXPECT_EQ(trimmed(snaps[1], kTop + 2), "abcd19");
  EXPECT_EQ(snaps[1].attrs[kTop].substr(1, 6), std::string(6, normal));
  EXPECT_EQ(tones(), before);
  // Freezing in the last three rows is refused.
  snaps.clear();
  std::string down;
  for (int i = 0; i < 17; ++i) down += "{Enter}";
  view(path, down + "{Ctrl-Home}{PgDn}{F12}{Esc}");
  EXPECT_EQ(tones(), before + 1);
  EXPECT_EQ(snaps[0].attrs[kTop].substr(1, 6), std::string(6, normal));
}

TEST_F(Viewer, AFileChangedOrRemovedMeanwhile) {
  std::string path = file("c.txt", numbered(50, "\n", "old"));
  onF11 = [&] {
    texttest::writeFile(path, numbered(50, "\n", "new"));
    struct utimbuf t {
      time(nullptr) + 60, time(nullptr) + 60
    };
    ::utime(path.c_str(), &t);
  };
  // The key after the change brings the message (a key to go on) and a reload.
  view(path, "{PgDn}{F11}{Down}{Enter}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(trimmed(snaps[0], kTop), "new 001");
  snaps.clear();
  onF11 = [&] { ::unlink(path.c_str()); };
  size_t before = tones();
  view(path, "{F11}{Down}{Enter}{F12}{Down}{Enter}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(trimmed(snaps[0], kTop), "");
  EXPECT_GE(tones(), before + 2);
}

TEST_F(Viewer, AnEmptyFileRefusesNavigation) {
  std::string path = file("empty.txt", "");
  size_t before = tones();
  view(path, "{Down}{Up}{Right}{PgDn}{Ctrl-PgDn}{Ctrl-Q}{Ctrl-Home}{Ctrl-L}{F12}{Esc}");
  EXPECT_EQ(tones() - before, 7u);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(trimmed(snaps[0], kTop), "");
}

TEST_F(Viewer, WrappedLinesScrollBackInTheSamePieces) {
  std::string text = numbered(8, "\n") + std::string(50, 'a') + std::string(50, 'b') + "\n" + numbered(8, "\n");
  std::string path = file("w.txt", text);
  // No title: 6 text rows of 19 columns; wrapping cuts at the text width.
  std::string down, up;
  for (int i = 0; i < 8; ++i) down += "{Down}", up += "{Up}";
  view(path, "{F12}" + down + "{F12}" + up + "{F12}{Esc}", "{'V', 4, .T., .F., 66, 0}", "1, 0, 8, 20", "NIL");
  ASSERT_EQ(snaps.size(), 3u);
  auto rowsOf = [](const Snap& s) { return std::vector<std::string>(s.rows.begin() + 2, s.rows.begin() + 8); };
  EXPECT_EQ(rowsOf(snaps[0]), rowsOf(snaps[2]));
  EXPECT_EQ(snaps[1].rows[2].substr(1, 19), std::string(19, 'a'));
  EXPECT_EQ(snaps[1].rows[4].substr(1, 19), std::string(12, 'a') + std::string(7, 'b'));
}

TEST_F(Viewer, ButtonsOfTheStatusRowMoveTheView) {
  vt->set_mouse(true);
  frame::mouseRestart(rt);
  std::string path = file("m.txt", numbered(100, "\n"));
  // F11 clicks the button with the code in `code`, found among the window's zones.
  std::string code;
  onF11 = [&] {
    frame::Window w = frame::activeWindow(rt);
    for (auto& z : w.zones().arrayPtr()->items) {
      auto& it = z.arrayPtr()->items;
      if (it[0].asString() == code)
        con().push_event(con::Event{con::key::LeftDown, int(it[1].asInt()), int(it[2].asInt()) + 1});
    }
  };
  // The key reader waits a moment after a press for a double click.
  code = "Z";
  view(path, "{F11}{Wait 0.5}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(trimmed(snaps[0], kTop), "line 083");
  snaps.clear();
  code = "X";
  EXPECT_FALSE(view(path, "{F11}{Wait 0.5}{F12}{Esc}").asBool());
  EXPECT_TRUE(snaps.empty());  // the close mark ended the window
}

// A list printed to disc ends each page with a form feed, after the lines
// its page holds (here 62 of a page of 66): the status counts the pages by
// them, whether the feed ends a page's last line or begins the next one's.
TEST_F(Viewer, PagesEndedByFormFeedsAreCountedByThem) {
  for (const bool atStart : {false, true}) {
    SCOPED_TRACE(atStart);
    std::string text;
    char b[32];
    for (int i = 1; i <= 130; ++i) {
      std::snprintf(b, sizeof b, "line %03d", i);
      if (atStart && (i == 63 || i == 125)) text += "\f";
      text += b;
      if (!atStart && (i == 62 || i == 124)) text += "\f";
      text += "\r\n";
    }
    snaps.clear();
    std::string path = file(atStart ? "s.lst" : "e.lst", text);
    view(path, "{F12}{Esc}", "{'V', 4, .F., .F., 66, 0, 1, 1, 63, 1}");
    view(path, "{F12}{Down}{Down}{Down}{Down}{F12}{Esc}", "{'V', 4, .F., .F., 66, 0, 1, 1, 62, 1}");
    view(path, "{F12}{Esc}", "{'V', 4, .F., .F., 66, 0, 1, 1, 126, 1}");
    ASSERT_EQ(snaps.size(), 4u);
    EXPECT_EQ(snaps[0].rows[2].substr(50, 19), "Pag:    2 Lin:    1");
    EXPECT_EQ(snaps[1].rows[2].substr(50, 19), "Pag:    1 Lin:   62");
    EXPECT_EQ(snaps[2].rows[2].substr(50, 19), "Pag:    2 Lin:    4");
    EXPECT_EQ(snaps[3].rows[2].substr(50, 19), "Pag:    3 Lin:    2");
  }
}

TEST_F(Viewer, ViewFileEndsWithEnterAndGivesTheScreenBack) {
  std::string path = file("v.txt", numbered(10, "\r\n"));
  std::vector<std::string> before;
  for (int r = 0; r < 25; ++r) before.push_back(row(r));
  vt->type("{Down}{Enter}");
  ev("Z_VIEWFILE('" + path + "', 'Lista', 80, 66, '')");
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r), before[size_t(r)]) << r;
}

// A list of 80 columns on an 80-column screen: the frame leaves 78 for the
// text, so its last two characters are reached by scrolling, with End or
// Right, up to the line length the viewer was given (a listing's width + 2
// to the screen), where Right stops with a signal.
TEST_F(Viewer, TheLastColumnsOfAnEightyColumnListAreReachedByScrolling) {
  std::string line;
  for (int i = 1; i <= 78; ++i) line += char('0' + i % 10);
  line += "YZ";
  std::string path = file("w.txt", line + "\r\nTotal\r\n");
  snapsOnGlobalF12();
  struct Case {
    int width;
    std::string keys;
    std::string shown;  // the text area's first row, right-trimmed
    int cursorCol;      // screen column
    std::string status;
    size_t signals;
  };
  const std::string all = line.substr(0, 78);
  const Case cases[] = {
      {82, "", all, 1, "Col:1  ", 0},
      // One past the line's end on the last column but one.
      {82, "{End}", line.substr(4), 77, "Col:81 ", 0},
      {82, "{End}{Right}{Right}", line.substr(4), 78, "Col:82 ", 1},
      // Right slides the text until the maximum line length is in view.
      {82, "{Right}{Right}{Right}{Right}", line.substr(4), 1, "Col:5  ", 0},
      // A line as long as the maximum: End stands on its last character.
      {80, "{End}", line.substr(3), 77, "Col:80 ", 0},
      {80, "{End}{Right}", line.substr(3), 77, "Col:80 ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + c.keys.substr(0, 20));
    snaps.clear();
    const size_t before = tones();
    vt->type(c.keys + "{F12}{Enter}");
    ev("Z_VIEWFILE('" + path + "', 'Lista', " + std::to_string(c.width) + ", 66, '')");
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(trimmed(snaps[0], kTop), c.shown);
    EXPECT_EQ(snaps[0].curCol, c.cursorCol);
    EXPECT_NE(snaps[0].rows[2].find(c.status), std::string::npos) << snaps[0].rows[2];
    EXPECT_EQ(tones() - before, c.signals);
  }
}

TEST_F(Viewer, ReadLnForwardsAndBackwardsFromTheFilePosition) {
  std::string path = file("r.txt", "a\r\nbb\r\nccc\r\n");
  rt.declarePublic("H", Value::integer(double(::open(path.c_str(), O_RDONLY))));
  rt.declarePublic("ST");
  rt.declarePublic("ERR", Value::logical(true));
  ev("ST := ARRAY(24)");
  ev("ST[2] := H");
  ev("ST[6] := 80");
  ev("ST[7] := 2048");
  ev("ST[24] := .F.");
  auto lines = [&](const std::string& call) {
    std::vector<std::pair<int64_t, std::string>> out;
    Value a = ev(call);
    for (auto& l : a.arrayPtr()->items)
      out.push_back({l.arrayPtr()->items[0].asInt(), l.arrayPtr()->items[1].asString()});
    return out;
  };
  using L = std::vector<std::pair<int64_t, std::string>>;
  EXPECT_EQ(lines("READLN(ST, 2, .F., @ERR)"), (L{{0, "a"}, {3, "bb"}}));
  EXPECT_FALSE(ev("ERR").asBool());
  EXPECT_EQ(ev("FSEEK(H, 0, 1)").asInt(), 7);
  EXPECT_EQ(lines("READLN(ST, 5, .F., @ERR)"), (L{{7, "ccc"}}));
  ev("FSEEK(H, 9, 0)");
  EXPECT_EQ(lines("READLN(ST, -2, .F., @ERR)"), (L{{3, "bb"}, {7, "ccc"}}));
  EXPECT_TRUE(lines("READLN(ST, 0, .F., @ERR)").empty());
  ev("FCLOSE(H)");
  EXPECT_TRUE(lines("READLN(ST, 2, .F., @ERR)").empty());
  EXPECT_TRUE(ev("ERR").asBool());
}

TEST_F(Viewer, ViewFileOffersPrintingThroughTheDialog) {
  std::string path = file("l.txt", numbered(5, "\r\n"));
  snapsOnGlobalF12();
  // The catalogues of printers, papers and lists are there: Alt L opens the
  // print dialog; Esc leaves it once the abandon message has gone.
  vt->type("{F10}{F12}{Esc}{Alt-L}{F12}{Esc}{Wait 3}{Esc}");
  ev("Z_VIEWFILE('" + path + "', 'Lista', 80, 66, 'P')");
  ASSERT_EQ(snaps.size(), 2u);
  auto has = [](const Snap& s, const std::string& what) {
    for (auto& r : s.rows)
      if (r.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(snaps[0], "Operatii"));
  EXPECT_TRUE(has(snaps[0], "Listare      Alt L"));
  EXPECT_FALSE(has(snaps[0], "Vizualizare"));
  EXPECT_TRUE(has(snaps[1], "Listare lista"));
}

}  // namespace
