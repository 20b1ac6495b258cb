// The memo editor driven by keys on the virtual console: word wrap and its
// reflow, insert and overstrike, the deletion keys, movement, the screen it
// draws, the user-function protocol, save and abandon, and MEMOEDIT.
#include <gtest/gtest.h>

#include <chrono>

#include "console/console.h"
#include "console/keys.h"
#include "console/virtual_terminal.h"
#include "output/memoedit.h"
#include "text_fixture.h"
#include "xbase/text.h"

namespace {

using output::MemoEditor;
using xb::Value;
namespace k = con::key;
namespace me = output::me;

// Each code is 512 plus the letter's place in the alphabet: B is 2, so 514, and W is 23, so 535.
constexpr int kCtrlB = 514, kCtrlT = 532, kCtrlW = 535, kCtrlY = 537;
const std::string S = "\x8D\n";  // soft line end
const std::string H = "\r\n";    // hard line end

// Drops only the pair 8D 0A; a lone 8D and the hard ends stay. Because a wrap keeps the blank
// before it, "aaa bbb " + S + "ccc" comes back as "aaa bbb ccc", the text as it was typed.
std::string withoutSoftEnds(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x8D' && i + 1 < s.size() && s[i + 1] == '\n') {
      ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

// Gives each test a fresh virtual console of 25 rows by 80 columns. A test builds its MemoEditor
// on it and drives it either through keys(), which hands over one key at a time, or through run()
// with reader(), which also brings in the user function; then it checks text, cursor and screen
// cells.
class Editor : public ::testing::Test {
 protected:
  // Not owned: the console holds the terminal, so the pointer is good only as long as c is.
  con::VirtualTerminal* vt = nullptr;
  std::unique_ptr<con::Console> c;
  void SetUp() override {
    auto d = std::make_unique<con::VirtualTerminal>(25, 80);
    vt = d.get();
    c = std::make_unique<con::Console>(std::move(d));
  }
  // Both corners are inclusive: five rows from row 2 end at row 6, and a width of 10 from column 4
  // ends at column 13.
  MemoEditor::Options box(int width, int rows = 5) {
    MemoEditor::Options o;
    o.top = 2;
    o.left = 4;
    o.bottom = 2 + rows - 1;
    o.right = 4 + width - 1;
    return o;
  }
  // Keys from the keyboard script, run until it has no more.
  void keys(MemoEditor& e, const std::string& script) {
    vt->type(script);
    while (c->nextkey() != 0) e.key(c->inkey(0));
    e.display();
  }
  std::string cells(int r, int col, int n) const { return vt->line(r).substr(size_t(col), size_t(n)); }
  MemoEditor::KeyReader reader() {
    return [this](std::optional<double> w) { return c->inkey(w); };
  }
};

// ---------------------------------------------------------------- wrap and editing

struct EditCase {
  const char* name;
  std::string text;
  int width;
  std::string keys;
  std::string expect;
  size_t line;
  int col;
  bool wrap = true;
};

TEST_F(Editor, EditingKeysGiveTheTextAndCursor) {
  // Insert mode is on at the start here, so {Ins} turns overstrike on. From column 2 a tab inserts
  // two blanks up to column 4, and the x then ends at 5. In the case of Del past the end, four
  // {Right} go two columns beyond "ab", and those two are filled with blanks before "cd" is
  // joined.
  const EditCase cases[] = {
      {"typing wraps at the last blank", "", 10, "aaa bbb ccc", "aaa bbb " + S + "ccc", 1, 3},
      {"a word longer than the line is cut", "", 5, "abcdefghijkl", "abcde" + S + "fghij" + S + "kl", 2, 2},
      {"typing in the middle pushes words down", "aaa bbb " + S + "ccc", 10, "{Home}xxx ", "xxx aaa " + S + "bbb ccc",
       0, 4},
      {"deleting pulls the next line up", "aaa bbb " + S + "ccc", 10, "{Del}{Del}{Del}{Del}", "bbb ccc", 0, 0},
      {"backspace behind a soft end takes the blank", "aaa bbb " + S + "ccc", 10, "{Down}{Backspace}", "aaa bbbccc", 0,
       7},
      {"backspace at a hard end joins the lines", "ab" + H + "cd", 20, "{Down}{Backspace}", "abcd", 0, 2},
      {"delete at the end joins the next line", "ab" + H + "cd", 20, "{End}{Del}", "abcd", 0, 2},
      {"delete past the end pads with blanks", "ab" + H + "cd", 20, "{Right}{Right}{Right}{Right}{Del}", "ab  cd", 0, 4,
       false},
      {"enter splits with a hard end", "aaa bbb ccc", 20, "{Right}{Right}{Right}{Right}{Enter}", "aaa " + H + "bbb ccc",
       1, 0},
      {"enter takes the soft end along", "aaa bbb " + S + "ccc", 10, "{Right}{Right}{Right}{Right}{Enter}",
       "aaa " + H + "bbb ccc", 1, 0},
      {"overstrike replaces", "abcdef", 20, "{Ins}XY", "XYcdef", 0, 2},
      {"overstrike past the end appends", "ab", 20, "{Ins}{End}cd", "abcd", 0, 4},
      {"ctrl-y deletes the line", "one" + H + "two" + H + "three", 20, "{Down}{Ctrl-Y}", "one" + H + "three", 1, 0},
      {"ctrl-y of the last line keeps the one before", "one" + H + "two", 20, "{Down}{Ctrl-Y}", "one", 0, 0},
      {"ctrl-y ending a paragraph ends the line before", "aaa bbb " + S + "ccc" + H + "ddd", 10, "{Down}{Ctrl-Y}",
       "aaa bbb " + H + "ddd", 1, 0},
      {"ctrl-t deletes the word and its blanks", "alpha beta gamma", 20, "{Ctrl-T}", "beta gamma", 0, 0},
      {"ctrl-t at the end joins", "ab" + H + "cd", 20, "{End}{Ctrl-T}", "abcd", 0, 2},
      {"tab inserts blanks to the next stop", "ab", 20, "{End}{Tab}x", "ab  x", 0, 5},
      {"ctrl-b reforms the paragraph", "aaa " + S + "bbb " + S + "ccc" + H + "x", 20, "{Ctrl-B}",
       "aaa bbb ccc" + H + "x", 1, 0},
      {"without wrap a long line stays", "", 5, "abcdefgh", "abcdefgh", 0, 8, false},
  };
  for (auto& t : cases) {
    SCOPED_TRACE(t.name);
    auto o = box(t.width);
    o.lineLength = t.width;
    o.wordWrap = t.wrap;
    MemoEditor e(*c, t.text, o);
    keys(e, t.keys);
    EXPECT_EQ(e.text(), t.expect);
    EXPECT_EQ(e.line(), t.line);
    EXPECT_EQ(e.col(), t.col);
  }
}

TEST_F(Editor, LoadingWrapsExpandsTabsAndReadsEveryLineEnd) {
  struct Load {
    std::string text;
    int width, tab;
    bool wrap;
    std::string expect;
  };
  // With a tab size of 4, b lands at column 4; the next tab goes to 8 and the one after to 12,
  // where c stands, so seven blanks lie between them. A tab size of 0 gives a single blank. LF, CR
  // and CR LF each count as one hard end and come back as CR LF.
  const Load cases[] = {
      {"aaaa bbbb cccc", 10, 4, true, "aaaa bbbb " + S + "cccc"},
      {"a\tb\t\tc", 40, 4, true, "a   b       c"},
      {"a\tb", 40, 0, true, "a b"},
      {"a\nb\rc" + H + "d", 40, 4, true, "a" + H + "b" + H + "c" + H + "d"},
      {"end" + H, 40, 4, true, "end" + H},
      {"keep" + S + "soft", 40, 4, false, "keep" + S + "soft"},
      {"", 10, 4, true, ""},
  };
  for (auto& t : cases) {
    auto o = box(t.width);
    o.tabSize = t.tab;
    o.wordWrap = t.wrap;
    MemoEditor e(*c, t.text, o);
    EXPECT_EQ(e.text(), t.expect) << t.text;
  }
}

// At width 12 "one two three" would need 13 columns, so the first line breaks before "three". Once
// "one " is deleted, "two three " fits on it, while "four" would need 14.
TEST_F(Editor, RemovingTheSoftEndsGivesTheTypedText) {
  auto o = box(12);
  MemoEditor e(*c, "", o);
  const std::string typed = "one two three four five six seven eight nine ten eleven twelve";
  keys(e, typed);
  EXPECT_EQ(withoutSoftEnds(e.text()), typed);
  // The blank that a wrap leaves at the end of a line is trimmed first: only the words have to
  // fit.
  for (size_t i = 0; i < e.lineCount(); ++i) EXPECT_LE(std::string(xb::rtrim(e.lineText(i))).size(), 12u);
  // Deleting the first word lets every line take words from the next.
  keys(e, "{Ctrl-PgUp}{Ctrl-T}");
  EXPECT_EQ(withoutSoftEnds(e.text()), typed.substr(4));
  EXPECT_EQ(e.lineText(0), "two three ");
}

// ---------------------------------------------------------------- movement and screen

TEST_F(Editor, MovementKeys) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "w" + std::to_string(i) + " x y" + (i < 20 ? H : "");
  struct Move {
    std::string keys;
    size_t line;
    int col;
  };
  const Move cases[] = {
      {"{Ctrl-Right}{Ctrl-Right}", 0, 5}, {"{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}", 1, 0},
      {"{Down}{Ctrl-Left}", 0, 5},        {"{End}", 0, 6},
      {"{Right}{Right}{Home}", 0, 0},     {"{PgDn}", 5, 0},
      {"{PgDn}{PgDn}{PgUp}", 5, 0},       {"{Ctrl-PgDn}", 19, 7},
      {"{Ctrl-PgDn}{Ctrl-PgUp}", 0, 0},   {"{PgDn}{Ctrl-End}", 9, 7},
      {"{PgDn}{Down}{Ctrl-Home}", 5, 0},  {"{Up}{Left}", 0, 0},
  };
  for (auto& m : cases) {
    auto o = box(20);
    MemoEditor e(*c, text, o);
    keys(e, m.keys);
    EXPECT_EQ(e.line(), m.line) << m.keys;
    EXPECT_EQ(e.col(), m.col) << m.keys;
    EXPECT_EQ(vt->cursor().row, 2 + int(e.line() - e.topLine())) << m.keys;
  }
}

TEST_F(Editor, TheWindowFollowsTheCursorBothWays) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + (i < 30 ? H : "");
  auto o = box(8, 5);
  o.wordWrap = false;
  MemoEditor e(*c, text, o);
  e.display();
  EXPECT_EQ(cells(2, 4, 8), "line 1  ");
  keys(e, "{Ctrl-PgDn}");
  EXPECT_EQ(cells(2, 4, 8), "line 26 ");
  EXPECT_EQ(cells(6, 4, 8), "line 30 ");
  // Columns beyond the rectangle scroll it sideways.
  keys(e, "{End}" + std::string("abcd"));
  EXPECT_EQ(e.col(), 11);
  EXPECT_EQ(cells(6, 4, 8), " 30abcd ");
  EXPECT_EQ(vt->cursor().col, 4 + 7);
  keys(e, "{Home}{Ctrl-PgUp}");
  EXPECT_EQ(cells(2, 4, 8), "line 1  ");
  EXPECT_EQ(cells(1, 4, 8), std::string(8, ' '));  // nothing drawn outside
}

// ---------------------------------------------------------------- the user function

struct Call {
  // The line is counted from 1 here, unlike the editor's line(), and the column from 0.
  int mode, line, col;
  friend bool operator==(const Call&, const Call&) = default;
};

// The first Init is answered with ToggleWrap, which turns wrap off and brings a second Init;
// Default ends that round, hence two Init calls at the front. The wait in the script leaves the
// keyboard empty so that an Idle call can come, and x causes no call for a key because the editor
// handles it.
TEST_F(Editor, UserFunctionIsAskedAtStartWhenIdleAndForKeysItDoesNotHandle) {
  auto o = box(20);
  MemoEditor e(*c, "abc", o);
  std::vector<Call> calls;
  int inits = 0;
  auto uf = [&](int mode, int line, int col) {
    calls.push_back({mode, line, col});
    if (mode == me::Init) return ++inits == 1 ? me::ToggleWrap : me::Default;  // asked again until 0
    return me::Default;
  };
  vt->type("{F5}x{F5}{Wait 0.5}{Ctrl-W}");
  EXPECT_TRUE(e.run(uf, reader()));
  EXPECT_FALSE(e.wordWrap());
  EXPECT_EQ(e.text(), "xabc");
  std::vector<Call> starts(calls.begin(), calls.begin() + 2);
  EXPECT_EQ(starts, (std::vector<Call>{{me::Init, 1, 0}, {me::Init, 1, 0}}));
  std::vector<int> modes;
  for (auto& cl : calls) modes.push_back(cl.mode);
  // F5 before the change is mode 1, after it mode 2; Ctrl-W goes to the function first.
  std::vector<int> unhandled;
  for (auto& cl : calls)
    if (cl.mode == me::Unkey || cl.mode == me::UnkeyX) unhandled.push_back(cl.mode);
  EXPECT_EQ(unhandled, (std::vector<int>{me::Unkey, me::UnkeyX, me::UnkeyX}));
  EXPECT_NE(std::find(modes.begin(), modes.end(), me::Idle), modes.end());
}

TEST_F(Editor, RepliesOfTheUserFunction) {
  struct Reply {
    const char* name;
    std::string keys;  // the key asked about is F5, or a configurable key
    int reply;
    std::string text;
    size_t line;
    int col;
  };
  const std::string two = "one two" + H + "three";
  const Reply cases[] = {
      {"ignore keeps the line", "{Ctrl-Y}", me::Ignore, two, 0, 0},
      {"default deletes it", "{Ctrl-Y}", me::Default, "three", 0, 0},
      {"a key code is handled as typed", "{F5}", k::CtrlPgDn, two, 1, 5},
      {"word right", "{F5}", me::WordRight, two, 0, 4},
      {"end of the text", "{F5}", me::BottomRight, two, 1, 5},
      {"data takes the key as a character", "{15}", me::Data, "\x0Fone two" + H + "three", 0, 1},
  };
  for (auto& t : cases) {
    SCOPED_TRACE(t.name);
    auto o = box(20);
    MemoEditor e(*c, two, o);
    bool asked = false;
    auto uf = [&](int mode, int, int) {
      if (mode != me::Unkey && mode != me::UnkeyX) return me::Default;
      // Ctrl-W is asked about as well. Giving it the reply under test, Ignore for one, would keep
      // the run from ending.
      if (e.currentKey() == kCtrlW) return me::Default;
      asked = true;
      return t.reply;
    };
    vt->type(t.keys + "{Ctrl-W}");
    EXPECT_TRUE(e.run(uf, reader()));
    // Stops a case from passing without its key ever having reached the function.
    EXPECT_TRUE(asked);
    EXPECT_EQ(e.text(), t.text);
    EXPECT_EQ(e.line(), t.line);
    EXPECT_EQ(e.col(), t.col);
  }
}

TEST_F(Editor, SaveAbandonAndViewOnly) {
  {
    MemoEditor e(*c, "abc", box(20));
    vt->type("xyz{Esc}");
    EXPECT_FALSE(e.run({}, reader()));
    // Abandoning only makes run() return false; the mark that the text was edited stays.
    EXPECT_TRUE(e.changed());
  }
  {
    auto o = box(20);
    o.edit = false;
    MemoEditor e(*c, "abc" + H + "def", o);
    std::vector<int> unknown;
    auto uf = [&](int mode, int, int) {
      if (mode == me::Unkey) unknown.push_back(e.currentKey());
      return me::Default;
    };
    vt->type("xy{Del}{Ctrl-Y}{Down}{End}{Ctrl-W}");
    EXPECT_TRUE(e.run(uf, reader()));
    EXPECT_EQ(e.text(), "abc" + H + "def");
    EXPECT_FALSE(e.changed());
    EXPECT_EQ(e.line(), 1u);
    EXPECT_EQ(e.col(), 3);
    // Editing keys are the user function's in view mode; Ctrl-W is asked too.
    EXPECT_EQ(unknown, (std::vector<int>{'x', 'y', k::Del, kCtrlY, kCtrlW}));
  }
}

// Init queues End, a character and Ctrl-W. That Ctrl-W ends the run before the typed z is read, so
// z is missing from the text, and the count stays 0 although a typed Ctrl-W would have been asked
// about.
TEST_F(Editor, KeysFedByTheOwnerComeFirstAndBypassTheUserFunction) {
  MemoEditor e(*c, "abc", box(20));
  int asked = 0;
  auto uf = [&](int mode, int, int) {
    if (mode == me::Unkey || mode == me::UnkeyX) ++asked;
    if (mode == me::Init) {
      e.feed(k::End);
      e.feed(23, true);  // a code that is also Ctrl-End goes in as data
      e.feed(kCtrlW);
    }
    return me::Default;
  };
  vt->type("z");
  EXPECT_TRUE(e.run(uf, reader()));
  EXPECT_EQ(e.text(), "abc\x17");
  EXPECT_EQ(asked, 0);
}

// ---------------------------------------------------------------- large texts

TEST_F(Editor, TextsOfMegabytesEditInPlace) {
  // The 27 characters are repeated until 2,000,000 is reached, 74,075 times, so the text of two
  // such paragraphs is a little over 4 million characters.
  std::string para;
  while (para.size() < 2'000'000) para += "lorem ipsum dolor sit amet ";
  std::string text = para + H + para;
  auto o = box(60, 20);
  // Started before the editor is built, so that wrapping the whole text at load counts towards the
  // limit too.
  const auto start = std::chrono::steady_clock::now();
  MemoEditor e(*c, text, o);
  std::string typing(200, 'x');
  keys(e, "{Ctrl-PgDn}{Right}" + typing + "{Ctrl-PgUp}" + typing);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(withoutSoftEnds(e.text()), typing + para + H + para + typing);
  EXPECT_LT(secs, 5.0);  // a per-key pass over the text would take minutes
}

// ---------------------------------------------------------------- MEMOEDIT

class MemoEditFn : public texttest::TextScreen {};

// The calls share one insert setting. While it is off, "new " overwrites "old "; {Ins} in the
// second call turns it on, so "new " is put before "old text", and the setting outlives the call.
// Esc gives back the text as it was passed in.
TEST_F(MemoEditFn, ReturnsTheTextOnlyWhenSaved) {
  // The insert mode is the one of READINSERT(), off at start.
  vt->type("new {Ctrl-W}");
  EXPECT_EQ(ev("MEMOEDIT('old text', 2, 2, 6, 30)").asString(), "new text");
  vt->type("{Ins}new {Ctrl-W}");
  EXPECT_EQ(ev("MEMOEDIT('old text', 2, 2, 6, 30)").asString(), "new old text");
  EXPECT_TRUE(rt.settings.insert);
  vt->type("new {Esc}");
  EXPECT_EQ(ev("MEMOEDIT('old text', 2, 2, 6, 30)").asString(), "old text");
  // With a logical for the user function it only shows the text.
  EXPECT_EQ(ev("MEMOEDIT('shown' + CHR(13) + CHR(10) + 'two', 2, 2, 6, 30, .T., .F.)").asString(), "shown\r\ntwo");
  EXPECT_EQ(cells(2, 2, 5), "shown");
  EXPECT_EQ(cells(3, 2, 3), "two");
  EXPECT_EQ(vt->cursor().row, 6);
}

TEST_F(MemoEditFn, CallsTheNamedUserFunctionWithModeLineAndColumn) {
  auto calls = std::make_shared<std::vector<Call>>();
  rt.registerFunction("UF_TEST", [calls](xb::Runtime& rt, xb::Args& a) {
    calls->push_back({int(a.integer(0)), int(a.integer(1)), int(a.integer(2))});
    // Esc is refused; the text ends with Ctrl-W.
    return Value::integer(a.integer(0) != 0 && con::key::Esc == frame::console(rt).lastkey() ? me::Ignore : 0);
  });
  vt->type("{Down}{Right}{Esc}{F7}{Ctrl-W}");
  Value r = ev("MEMOEDIT('ab' + CHR(13) + CHR(10) + 'cd', 0, 0, 5, 20, .T., 'UF_TEST', 20, 4, 1, 0, 0, 0)");
  EXPECT_EQ(r.asString(), "ab\r\ncd");
  ASSERT_FALSE(calls->empty());
  EXPECT_EQ(calls->front(), (Call{me::Init, 1, 0}));
  bool sawF7 = false;
  for (auto& cl : *calls)
    if (cl.mode == me::Unkey && cl.line == 2 && cl.col == 1) sawF7 = true;
  EXPECT_TRUE(sawF7);
}

// While LSCROLL is true the function is called with Unkey though no key was typed. The third such
// call sets it to false, and the count must then stay at 3 for the rest of the one-second wait.
TEST_F(MemoEditFn, PollsWhileTheCallerAsksForIt) {
  auto polls = std::make_shared<int>(0);
  rt.declarePublic("LSCROLL", Value::logical(true));
  rt.registerFunction("UF_POLL", [polls](xb::Runtime& rt, xb::Args& a) {
    // A call for the closing Esc is kept out of the count, as are calls with another mode.
    if (a.integer(0) == me::Unkey && frame::console(rt).lastkey() != con::key::Esc && ++*polls == 3)
      rt.setVar("LSCROLL", Value::logical(false));
    return Value::integer(0);
  });
  vt->wait(1.0);
  vt->type("{Esc}");
  ev("MEMOEDIT('x', 0, 0, 5, 20, .T., 'UF_POLL')");
  EXPECT_EQ(*polls, 3);
}

}  // namespace
