/*
 * Checks that drawing calls change the right cells and that the changes reach the device. Tests
 * draw through c, which keeps its own screen, and read the result from vt as glyphs, raw code-page
 * bytes or attributes. Comparing vt with c.screen() shows whether a changed row was left unsent.
 * Inside a dispbegin()/dispend() pair the device lags behind on purpose, so such comparisons need
 * every batch closed first. The Ctrl-L test brings a device of its own, whose glass can be spoilt
 * behind the console's back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "fixture.h"

namespace {

using contest::cp852;
using DrawTest = contest::ConsoleTest;

TEST_F(DrawTest, SayWritesInColourClipsAtTheEdgesAndMovesTheCursor) {
  // Columns 76 to 79 take four of the six letters, but the cursor moves by the full length: 76 + 6
  // = 82.
  c.say(2, 76, "abcdef", "W+/B");
  EXPECT_EQ(vt->text(2, 74), "  abcd");
  EXPECT_EQ(vt->attr_line(2, {{0x07, '.'}, {0x1F, '#'}}).substr(74), "..####");
  EXPECT_EQ(c.row(), 2);
  EXPECT_EQ(c.col(), 82);  // past the edge, as the text went

  // The two letters left of column 0 are lost and z lands in column 0. Text is cut at the edge,
  // not shifted.
  c.say(3, -2, "xyz");
  EXPECT_EQ(vt->text(3, 0, 2), "z ");
  c.say(-1, 0, "nothing");
  c.say(25, 0, "nothing");
  // Rows -1 and 25 do not exist, and text meant for them must not turn up in another row.
  for (int r = 0; r < 25; ++r) {
    if (r == 2 || r == 3) continue;
    EXPECT_EQ(vt->line(r), std::string(80, ' ')) << r;
  }

  c.setpos(10, 5);
  c.dispout("ab");
  // An attribute given here holds for this call, while the call before it took the standard 0x07.
  // Both write at the cursor and move it on, from 5 to 9.
  c.dispout("cd", con::Attr{0x4E});
  EXPECT_EQ(vt->text(10, 5, 4), "abcd");
  EXPECT_EQ(vt->attrs(10).substr(5, 4), "\x07\x07\x4E\x4E");
  EXPECT_EQ(c.col(), 9);
}

TEST_F(DrawTest, SavedRectanglesRestoreCellExactly) {
  c.setcolor("W/B");
  c.cls();
  // Characters and attributes vary from place to place, cut to one byte each, so that a shifted or
  // mixed-up restore shows.
  for (int r = 0; r < 25; ++r)
    for (int col = 0; col < 80; col += 7)
      c.say(r, col, std::string(1, static_cast<char>(r * 80 + col)), static_cast<con::Attr>(r * 7 + col));
  const std::string whole = c.savescreen();
  const std::string area = c.savescreen(3, 10, 12, 40);
  // Both corners belong to the area: rows 3 to 12 are 10, columns 10 to 40 are 31, and each cell
  // takes a character byte and an attribute byte, 620 in all.
  ASSERT_EQ(area.size(), 2u * 10 * 31);
  EXPECT_EQ(area.substr(0, 2), whole.substr((3 * 80 + 10) * 2, 2));

  c.dispbox(3, 10, 12, 40, 2, "GR+/R");
  c.scroll(0, 0, 24, 79, 3);
  c.restscreen(0, 0, 24, 79, whole);
  EXPECT_EQ(c.savescreen(), whole);

  // The ninth character fills the inside, so every cell of the area is overwritten and must come
  // back from the image.
  c.dispbox(3, 10, 12, 40, std::string(con::kFrameSingle) + "\xB0");
  c.restscreen(3, 10, 12, 40, area);
  EXPECT_EQ(c.savescreen(), whole);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(vt->line(r), c.screen().row_text(r));
}

TEST_F(DrawTest, RectanglesPartlyOffTheScreen) {
  c.say(24, 78, "XY", "W+/R");
  // The image has the size asked for, not the visible part: with a width of 5, cell 6 is its
  // second row and second column, which is row 24, column 78.
  const std::string corner = c.savescreen(23, 77, 26, 81);  // 4x5, mostly outside
  ASSERT_EQ(corner.size(), 2u * 4 * 5);
  EXPECT_EQ(corner.substr(2 * 6, 4), "X\x4FY\x4F");  // row 24, columns 78 and 79
  EXPECT_EQ(corner.substr(2 * 8, 2), " \x07");       // column 80 does not exist: a blank
  c.cls();
  c.restscreen(23, 77, 26, 81, corner);
  EXPECT_EQ(vt->text(24, 78), "XY");
  // A short image restores what it holds and stops.
  c.restscreen(0, 0, 0, 79,
               "A\x07"
               "B\x07");
  // Two cells were given for a row of 80. The literal is written in two pieces because \x07B in
  // one piece would be read as a single hex escape.
  EXPECT_EQ(vt->text(0, 0, 3), "AB ");
}

TEST_F(DrawTest, BoxesByKindAndByString) {
  c.dispbox(1, 2, 4, 8, 1);
  c.dispbox(6, 2, 9, 8, 2, "W+/B");
  c.dispbox(11, 2, 14, 8, std::string(con::kFrameDouble) + "\xB1", "GR+/B");
  // A string of one character serves for all the edges and corners, and gives no fill.
  c.dispbox(16, 2, 18, 8, "*");
  c.dispbox(20, 2, 20, 8, 2);  // one row: a line
  const char* expected[] = {
      "  ┌─────┐", "  │     │", "  │     │", "  └─────┘", "",          "  ╔═════╗", "  ║     ║",
      "  ║     ║", "  ╚═════╝", "",          "  ╔═════╗", "  ║▒▒▒▒▒║", "  ║▒▒▒▒▒║", "  ╚═════╝",
      "",          "  *******", "  *     *", "  *******", "",          "  ═══════",
  };
  // Empty entries stand for the rows between the boxes and are skipped.
  for (int r = 1; r <= 20; ++r) {
    if (!*expected[r - 1]) continue;
    EXPECT_EQ(vt->text(r, 0, 9), expected[r - 1]) << r;
  }
  EXPECT_EQ(vt->attrs(7)[2], '\x1F');
  EXPECT_EQ(vt->attrs(12)[4], '\x1E');  // the fill takes the colour too
  EXPECT_EQ(c.row(), 21);               // DISPBOX leaves the cursor inside the top left corner
  EXPECT_EQ(c.col(), 3);
  // Byte values of the frames, as saved screens and other tools see them.
  EXPECT_EQ(vt->line(6).substr(2, 7), "\xC9\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(vt->line(4).substr(2, 7), "\xC0\xC4\xC4\xC4\xC4\xC4\xD9");
  // Without a fill character the inside is left alone.
  c.say(2, 4, "ok");
  c.dispbox(1, 2, 4, 8, 2);
  EXPECT_EQ(vt->text(2, 2, 5), "║ ok ");
}

TEST_F(DrawTest, HugeBoxesOnlyDrawWhatIsVisible) {
  // All four edges lie off the screen, so nothing shows. They are not pulled in to the border.
  c.dispbox(-5, -5, 1000, 1000, 2);
  EXPECT_EQ(vt->line(0), std::string(80, ' '));
  // Top and bottom are outside but columns 70 and 79 are visible, so row 12 shows the two sides
  // with eight blanks between them.
  c.dispbox(-5, 70, 1000, 79, 1);
  EXPECT_EQ(vt->text(12, 70), "│        │");
}

// A scroll by v rows and h columns with the four rows expected after it. Positive v moves the text
// up and positive h moves it left; 0,0 and a distance beyond the height both blank the area.
struct ScrollCase {
  int v, h;
  const char* rows[4];
};

TEST_F(DrawTest, ScrollMovesTheAreaAndBlanksWhatItLeaves) {
  const ScrollCase cases[] = {
      {1, 0, {"efgh", "ijkl", "mnop", "    "}},  {-1, 0, {"    ", "abcd", "efgh", "ijkl"}},
      {2, 0, {"ijkl", "mnop", "    ", "    "}},  {0, 1, {"bcd ", "fgh ", "jkl ", "nop "}},
      {0, -2, {"  ab", "  ef", "  ij", "  mn"}}, {1, 1, {"fgh ", "jkl ", "nop ", "    "}},
      {0, 0, {"    ", "    ", "    ", "    "}},  {9, 0, {"    ", "    ", "    ", "    "}},
  };
  for (const auto& sc : cases) {
    c.cls();
    // The angle brackets stand in columns 9 and 14, just outside the scrolled columns 10 to 13,
    // and would show a scroll that reaches too far.
    c.say(5, 9, "<abcd>");
    c.say(6, 10, "efgh");
    c.say(7, 10, "ijkl");
    c.say(8, 10, "mnop");
    c.say(9, 9, "<    >");
    // The colour is changed for the scroll alone, so that 0x17 later tells the blanks it wrote
    // from those left by cls().
    c.setcolor("W/B");
    c.scroll(5, 10, 8, 13, sc.v, sc.h);
    c.setcolor("");
    for (int r = 0; r < 4; ++r) EXPECT_EQ(vt->text(5 + r, 10, 4), sc.rows[r]) << sc.v << "," << sc.h << " row " << r;
    EXPECT_EQ(vt->text(5, 9, 1) + vt->text(5, 14, 1), "<>");  // outside the area: untouched
    EXPECT_EQ(vt->text(9, 9, 6), "<    >");
  }
  EXPECT_EQ(vt->attrs(8)[10], '\x17');  // the blanks take the standard colour
}

TEST_F(DrawTest, ClsAndConsoleOutput) {
  c.setcolor("W+/B");
  c.say(3, 3, "x");
  c.cls();
  EXPECT_EQ(vt->attr_line(0, {{0x1F, '.'}}), std::string(80, '.'));
  EXPECT_EQ(vt->line(3), std::string(80, ' '));
  EXPECT_EQ(c.row() * 100 + c.col(), 0);

  // ? starts a new line; ?? continues; both wrap and scroll at the bottom.
  c.setpos(23, 0);
  // The 85 letters start on row 24, fill its 80 columns and wrap, which scrolls everything up by
  // one: "first" goes to row 22, the full row to 23, and the last five letters stay on 24.
  c.qqout("first");
  c.qout(std::string(85, 'z'));
  EXPECT_EQ(vt->text(22, 0, 5), "first");
  EXPECT_EQ(vt->line(23), std::string(80, 'z'));
  EXPECT_EQ(vt->text(24, 0, 6), "zzzzz ");
  EXPECT_EQ(c.row(), 24);
  EXPECT_EQ(c.col(), 5);

  // From column 5: a and b are written, the backspace lets c replace b, and CR lets d replace the
  // first z. LF then scrolls and stays in column 1, where e goes. The bell becomes a tone, not a
  // cell.
  c.qqout("ab\bc\rd\ne\a");  // LF keeps the column, as on a printer
  EXPECT_EQ(vt->text(23, 0, 8), "dzzzzac ");
  EXPECT_EQ(vt->text(24, 0, 3), " e ");
  EXPECT_EQ(vt->tones().size(), 1u);
}

TEST_F(DrawTest, DispBeginBatchesTheRefreshUntilTheOutermostEnd) {
  const int before = vt->presents();
  c.dispbegin();
  c.say(0, 0, "one");
  c.dispbegin();
  c.dispbox(2, 2, 5, 10, 2);
  // Closing the inner level just lowers the count to 1, and nothing is sent until the outer one
  // closes.
  c.dispend();
  EXPECT_EQ(c.dispcount(), 1);
  EXPECT_EQ(vt->presents(), before);
  EXPECT_EQ(vt->text(0, 0, 3), "   ");
  c.dispend();
  EXPECT_EQ(c.dispcount(), 0);
  EXPECT_EQ(vt->presents(), before + 1);
  EXPECT_EQ(vt->text(0, 0, 3), "one");
  EXPECT_EQ(vt->text(2, 2, 1), "╔");
  c.dispend();  // unbalanced: ignored
  EXPECT_EQ(c.dispcount(), 0);
}

TEST_F(DrawTest, TheDeviceAlwaysEndsUpShowingTheScreen) {
  // Random drawing, some of it batched: whatever rows were touched must
  // have reached the device.
  std::mt19937 rng(7);
  // The seed is fixed, so a failing run can be repeated with the same library.
  auto n = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 400; ++i) {
    if (n(0, 9) == 0) c.dispbegin();
    // Corners may fall up to three cells off the screen, so clipping is tried along with the
    // drawing.
    const int t = n(-3, 26), l = n(-3, 82), b = t + n(0, 10), r = l + n(0, 30);
    switch (n(0, 4)) {
      case 0:
        c.say(t, l, std::string(static_cast<size_t>(n(1, 20)), static_cast<char>(n(32, 255))),
              static_cast<con::Attr>(n(0, 255)));
        break;
      case 1:
        c.dispbox(t, l, b, r, n(1, 2));
        break;
      case 2:
        c.scroll(t, l, b, r, n(-3, 3), n(-3, 3));
        break;
      case 3:
        // The corners of the saved part are drawn independently, so its size need not match the
        // target and its bottom may even lie above its top.
        c.restscreen(t, l, b, r, c.savescreen(n(0, 20), n(0, 60), n(0, 20) + b - t, n(0, 60) + r - l));
        break;
      case 4:
        while (c.dispcount()) c.dispend();
        break;
    }
  }
  while (c.dispcount()) c.dispend();
  // All batches are closed by now. A row changed but not marked for sending would differ here.
  for (int r = 0; r < 25; ++r) {
    EXPECT_EQ(vt->line(r), c.screen().row_text(r)) << r;
    EXPECT_EQ(vt->attrs(r), c.screen().row_attrs(r)) << r;
  }
}

TEST_F(DrawTest, CursorShapeAndPositionReachTheDevice) {
  // setcursor() returns the shape in force before the call, and without an argument it changes
  // nothing.
  EXPECT_EQ(c.setcursor(2), 1);
  EXPECT_EQ(c.setcursor(), 2);
  c.setpos(4, 7);
  EXPECT_EQ(vt->cursor().shape, con::CursorShape::Insert);
  EXPECT_EQ(vt->cursor().row * 100 + vt->cursor().col, 407);
  c.setpos(30, 7);  // off the screen: nothing to show
  EXPECT_EQ(vt->cursor().shape, con::CursorShape::None);
  // Off the screen the cursor is hidden on the device alone; the console still holds shape 2.
  EXPECT_EQ(c.setcursor(9), 2);
  EXPECT_EQ(c.setcursor(), 4);  // clamped
}

TEST_F(DrawTest, TheScreenFollowsTheDeviceSize) {
  int seen_rows = 0, seen_cols = 0;
  c.on_resize([&](int r, int col) {
    seen_rows = r;
    seen_cols = col;
  });
  c.say(0, 0, "kept");
  c.say(24, 79, "!");
  vt->type("{Resize 30,100}a");
  EXPECT_EQ(c.inkey(0), 'a');  // the resize itself is not a key
  EXPECT_EQ(c.maxrow(), 29);
  EXPECT_EQ(c.maxcol(), 99);
  // The handler gets the counts 30 and 100, while maxrow() and maxcol() give the last indexes, 29
  // and 99.
  EXPECT_EQ(seen_rows * 1000 + seen_cols, 30100);
  EXPECT_EQ(vt->text(0, 0, 4), "kept");
  EXPECT_EQ(vt->text(24, 79, 1), "!");
  EXPECT_EQ(vt->text(29, 99, 1), " ");

  c.set_resize_key(true);
  vt->type("{Resize 20,60}");
  EXPECT_EQ(c.inkey(0), con::key::Resize);
  EXPECT_EQ(c.maxrow() * 1000 + c.maxcol(), 19059);

  EXPECT_TRUE(c.setmode(25, 80));
  vt->type("{Resize 40,120}");
  EXPECT_EQ(c.inkey(0), con::key::Resize);
  // After setmode() the device's new size is still reported as a key, but the screen keeps its 25
  // rows and 80 columns.
  EXPECT_EQ(c.maxrow() * 1000 + c.maxcol(), 24079);  // a chosen mode stays
}

TEST_F(DrawTest, RomanianTextIsShownWithItsGlyphs) {
  c.say(0, 0, cp852("Gestiune stocuri - Intrări: ĂÂÎŞŢ ăâîşţ"));
  EXPECT_EQ(vt->text(0, 0, 39), "Gestiune stocuri - Intrări: ĂÂÎŞŢ ăâîşţ");
  // Control codes written with say() are shown as their glyphs and not acted on.
  c.say(1, 0, "\x10\x11\x18\x19\x1E\x1F");
  EXPECT_EQ(vt->text(1, 0, 6), "►◄↑↓▲▼");
}

// A device that, as the terminal does, sends only the cells that differ from
// what it believes the glass shows; invalidate() makes it forget its belief.
class BelievingDevice : public con::VirtualTerminal {
 public:
  using VirtualTerminal::VirtualTerminal;
  // Setting reported changes the size without any resize event being queued.
  std::pair<int, int> size() const override { return reported ? *reported : VirtualTerminal::size(); }
  void present(const con::Screen& s, const con::CursorState& cursor) override {
    VirtualTerminal::present(s, cursor);
    const bool all = !valid || belief.rows() != s.rows() || belief.cols() != s.cols();
    if (all) {
      belief.resize(s.rows(), s.cols());
      glass.resize(s.rows(), s.cols());
    }
    for (int r = 0; r < s.rows(); ++r) {
      // Clean rows are skipped and, in dirty ones, cells that match the belief. A cell spoilt on
      // the glass alone is therefore repaired just when everything is sent.
      if (!all && !s.row_dirty(r)) continue;
      for (int c = 0; c < s.cols(); ++c)
        if (all || !(belief.at(r, c) == s.at(r, c))) {
          belief.set(r, c, s.at(r, c));
          glass.set(r, c, s.at(r, c));
        }
    }
    valid = true;
  }
  // Draws nothing itself; the next present() sends every cell.
  void invalidate() override { valid = false; }

  // belief is what the device thinks it has sent, glass what is really visible. Tests spoil glass
  // alone to make the two disagree.
  con::Screen belief{25, 80}, glass{25, 80};
  bool valid = false;
  std::optional<std::pair<int, int>> reported;
};

TEST(CtrlL, ShowsEveryCellAgainFromTheScreenWhateverTheGlassShows) {
  // The device's size as the console found it on Ctrl-L: its own, or one
  // that changed unannounced while the program keeps the size it chose.
  for (bool sizeChanged : {false, true}) {
    SCOPED_TRACE(sizeChanged);
    auto owned = std::make_unique<BelievingDevice>(25, 80);
    // The console takes ownership, so this pointer is good for as long as c lives.
    BelievingDevice* dev = owned.get();
    con::Console c(std::move(owned));
    c.follow_device_size(false);
    c.on_resize([](int, int) {});
    c.say(10, 10, "Receptii/Intrari");
    c.say(24, 0, "Esc");
    // Brings belief and glass level with the screen before the glass is spoilt.
    c.refresh();
    // Something the device does not know about overwrote the glass.
    for (int col = 0; col < 80; ++col) dev->glass.set(10, col, con::Cell{'X', 0x07});
    dev->glass.set(24, 0, con::Cell{'?', 0x07});
    if (sizeChanged) dev->reported = std::pair{30, 100};
    dev->type("{Ctrl-L}");
    EXPECT_EQ(c.inkey(0), con::key::CtrlL);
    // The screen itself never changed, so without a forced full redraw the X cells would still be
    // on the glass.
    for (int r = 0; r < 25; ++r) EXPECT_EQ(dev->glass.row_text(r), c.screen().row_text(r)) << r;
  }
}

}  // namespace
