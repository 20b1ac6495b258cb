/*
 * Feeds scripted input to a virtual terminal and checks what the console makes of it. Most tests
 * queue keys, mouse events or raw bytes on vt, read them back through c with inkey() or nextkey(),
 * and compare the codes, the mouse state and the clock. That clock is virtual: timeouts, scripted
 * waits and tones move it by known amounts, so each test must read its input in the order it was
 * queued. The last test needs no console and checks the key codes against their names.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/keys.h"
#include "fixture.h"

namespace {

namespace key = con::key;
using KeyboardTest = contest::ConsoleTest;

// Stops at the first 0, which inkey() gives when nothing is ready, so input behind a scripted wait
// is not collected. Negative codes such as -1 count as true and are kept.
std::vector<int> drain(con::Console& c) {
  std::vector<int> keys;
  while (int k = c.inkey()) keys.push_back(k);
  return keys;
}

TEST_F(KeyboardTest, InkeyWaitsAsAsked) {
  EXPECT_EQ(c.inkey(), 0);  // no argument: only looks
  EXPECT_DOUBLE_EQ(vt->time(), 0);
  EXPECT_EQ(c.inkey(2.5), 0);
  EXPECT_DOUBLE_EQ(vt->time(), 2.5);

  // The wait starts at 2.5, so x is due at 5.5. The one-second wait ends at 3.5 with nothing, and
  // the endless one ends when the key arrives.
  vt->type("{Wait 3}x");
  EXPECT_EQ(c.inkey(1), 0);  // the key comes later than the wait allows
  EXPECT_DOUBLE_EQ(vt->time(), 3.5);
  EXPECT_EQ(c.inkey(), 0);
  EXPECT_EQ(c.inkey(0), 'x');  // 0: for ever
  EXPECT_DOUBLE_EQ(vt->time(), 5.5);
  EXPECT_EQ(c.lastkey(), 'x');

  vt->type("{Wait 0.25}y");
  // The key comes at 5.5 + 0.25 = 5.75, and inkey() returns then instead of using up its half
  // second.
  EXPECT_EQ(c.inkey(0.5), 'y');
  EXPECT_DOUBLE_EQ(vt->time(), 5.75);

  EXPECT_EQ(c.inkey(1), 0);
  EXPECT_EQ(c.lastkey(), 'y');  // nothing read leaves LASTKEY alone
  // With the script used up an endless wait could not finish, so it throws instead of hanging the
  // test.
  EXPECT_THROW(c.inkey(0), con::InputExhausted);
}

TEST_F(KeyboardTest, KeyboardEmptiesTheBufferAndStuffsText) {
  c.keyboard("old");
  // The semicolon in the text given to keyboard() turns into Enter.
  c.keyboard("ab;");
  EXPECT_EQ(c.nextkey(), 'a');
  EXPECT_EQ(c.nextkey(), 'a');  // NEXTKEY leaves it there
  EXPECT_EQ(drain(c), (std::vector<int>{'a', 'b', key::Enter}));

  // The pick-list hand-over: Ctrl-Y clears the field, the text, then Enter.
  vt->type("z");
  c.keyboard("");
  c.push_key(key::ClearField);
  // Unlike keyboard(), stuff() takes the semicolon as a plain character. The z typed at the device
  // survives keyboard("") and is read after everything in the buffer.
  c.stuff(contest::cp852("Brăila;2"));
  c.push_key(key::Enter);
  EXPECT_EQ(c.nextkey(), 537);
  EXPECT_EQ(drain(c), (std::vector<int>{537, 'B', 'r', 0xC7, 'i', 'l', 'a', ';', '2', 13, 'z'}));

  c.keyboard("lost");
  c.clear_typeahead();
  EXPECT_EQ(c.inkey(), 0);
}

TEST_F(KeyboardTest, NextkeyPeeksAtTheDevice) {
  EXPECT_EQ(c.nextkey(), 0);
  vt->type("{F2}q");
  EXPECT_EQ(c.nextkey(), key::F2);
  EXPECT_EQ(c.inkey(), key::F2);
  EXPECT_EQ(c.lastkey(), key::F2);
  EXPECT_EQ(c.inkey(), 'q');
}

TEST_F(KeyboardTest, ScriptNotation) {
  vt->type(
      "aĂ {Enter}{Esc}{Tab}{Shift-Tab}{F1}{F12}{Shift F1}{Ctrl-F10}{Alt-F12}{Ctrl-A}{Ctrl-Z}{Alt-A}{Alt-B}"
      "{Alt-1}{Ctrl-Left}{Ctrl-PgDn}{537}{-1}{{}");
  // Names and bare numbers in braces both give one code. In the last piece the doubled opening
  // brace stands for itself, and the closing brace after it is an ordinary character.
  EXPECT_EQ(drain(c), (std::vector<int>{'a', 0xC6, ' ', 13,  27,  9,  271, 28,  -41, -10, -29, -47,
                                        513, 538,  286, 304, 376, 26, 30,  537, -1,  '{', '}'}));
  // In turn: an unknown name, a missing brace, a mouse event with one coordinate, a wait without a
  // length, a key with an argument, and a character that code page 852 lacks.
  for (const char* bad : {"{Nope}", "{Enter", "{LeftDown 5}", "{Wait}", "{Enter 3}", "€"})
    EXPECT_THROW(vt->type(bad), std::invalid_argument) << bad;
}

TEST_F(KeyboardTest, MouseEventsCarryTheirCellAndTheButtonState) {
  vt->type("{MouseMove 3,4}{LeftDown 5,10}{LeftUp 5,11}{RightDown 7,1}{WheelUp 2,2}{RightUp 8,2}");
  struct Step {
    int key, row, col;
    bool left, right;
  };
  const Step steps[] = {
      {key::MouseMove, 3, 4, false, false}, {key::LeftDown, 5, 10, true, false}, {key::LeftUp, 5, 11, false, false},
      {key::RightDown, 7, 1, false, true},  {key::WheelUp, 2, 2, false, true},   {key::RightUp, 8, 2, false, false},
  };
  // The whole script is queued before the first read, yet position and buttons change event by
  // event as they are read. The wheel step still shows the right button down because its release
  // comes later.
  for (const auto& s : steps) {
    EXPECT_EQ(c.inkey(), s.key);
    EXPECT_EQ(c.mouse_row(), s.row);
    EXPECT_EQ(c.mouse_col(), s.col);
    EXPECT_EQ(c.last_event(), (con::Event{s.key, s.row, s.col}));
    EXPECT_EQ(c.mouse_left_down(), s.left) << key::key_name(s.key);
    EXPECT_EQ(c.mouse_right_down(), s.right) << key::key_name(s.key);
  }
  EXPECT_TRUE(c.mouse_present());
}

TEST_F(KeyboardTest, TheEventMaskFiltersWhatInkeyReturns) {
  vt->type("{MouseMove 1,1}{LeftDown 2,2}a{LeftUp 3,3}{WheelDown 4,4}b{RightDown 5,5}");
  // Reading a passes over the move and the press, which leaves the mouse at 2,2. The LeftUp behind
  // it is still unread.
  EXPECT_EQ(c.inkey(std::nullopt, con::EventKeyboard), 'a');
  EXPECT_EQ(c.mouse_row(), 2);  // the position follows even the events dropped
  EXPECT_EQ(c.set_event_mask(con::EventLeftUp | con::EventRightDown | con::EventKeyboard), con::EventAll);
  EXPECT_EQ(c.nextkey(), key::LeftUp);
  // A peek with a narrower mask looks past LeftUp without losing it, as the drain below still
  // finds it first.
  EXPECT_EQ(c.nextkey(con::EventKeyboard), 'b');
  EXPECT_EQ(drain(c), (std::vector<int>{key::LeftUp, 'b', key::RightDown}));

  c.set_event_mask(con::EventAll);
  EXPECT_TRUE(c.set_mouse(false));
  EXPECT_FALSE(c.mouse_present());
  vt->type("{LeftDown 9,9}c");
  c.push_event(con::Event{key::LeftDouble, 1, 1});
  EXPECT_EQ(drain(c), (std::vector<int>{'c'}));
  // The row stays where RightDown 5,5 left it: with the mouse off, neither the typed event at 9,9
  // nor the pushed one at 1,1 moves it.
  EXPECT_EQ(c.mouse_row(), 5);
}

TEST_F(KeyboardTest, DoubleClicksFromTheTerminalDependOnTiming) {
  // SGR reports decoded at the virtual time they arrive.
  const char* press = "\x1b[<0;11;6M";
  // A final m is a release, M a press. Reports give the column first and count from 1, so 11;6 is
  // row 5, column 10.
  const char* release = "\x1b[<0;11;6m";
  vt->type_bytes(press);
  vt->type_bytes(release);
  vt->wait(0.3);
  vt->type_bytes(press);
  vt->type_bytes(release);
  vt->wait(0.3);
  vt->type_bytes(press);  // a third click starts over
  vt->wait(2);
  vt->type_bytes(press);
  vt->wait(0.1);
  vt->type_bytes("\x1b[<0;12;6M");  // another cell
  std::vector<int> keys;
  // There are exactly seven events, and an eighth endless wait would throw. Waiting is needed here
  // because drain() would stop at the first scripted pause.
  for (int i = 0; i < 7; ++i) keys.push_back(c.inkey(0));
  EXPECT_EQ(keys, (std::vector<int>{key::LeftDown, key::LeftUp, key::LeftDouble, key::LeftUp, key::LeftDown,
                                    key::LeftDown, key::LeftDown}));
  EXPECT_EQ(c.mouse_col(), 11);
  EXPECT_EQ(c.mouse_row(), 5);
}

TEST_F(KeyboardTest, TonesAreRecordedAndTakeTheirTime) {
  // Durations are in ticks of 1/18.2 second, and a tone holds up the caller: the second starts
  // after 3 ticks and the clock ends at 8, about 0.44 s.
  c.tone(349, 3);
  c.tone(300, 5);
  ASSERT_EQ(vt->tones().size(), 2u);
  EXPECT_DOUBLE_EQ(vt->tones()[0].frequency, 349);
  EXPECT_NEAR(vt->tones()[0].seconds, 3 / 18.2, 1e-9);
  EXPECT_NEAR(vt->tones()[1].at, 3 / 18.2, 1e-9);
  EXPECT_NEAR(vt->time(), 8 / 18.2, 1e-9);
  c.set_title(contest::cp852("Stocuri – Brăila"));
  EXPECT_EQ(vt->title(), contest::cp852("Stocuri - Brăila"));
}

TEST(KeyCodes, ClassicRuntimeValuesAndTheirNames) {
  // F10 steps by ten with each modifier (-9, -19, -29, -39), while F11 and F12 have a run of their
  // own from -40 to -47.
  EXPECT_EQ(key::function_key(1), key::F1);
  EXPECT_EQ(key::function_key(10), -9);
  EXPECT_EQ(key::function_key(11), -40);
  EXPECT_EQ(key::function_key(10, key::Mod::Shift), -19);
  EXPECT_EQ(key::function_key(12, key::Mod::Shift), -43);
  EXPECT_EQ(key::function_key(1, key::Mod::Ctrl), -20);
  EXPECT_EQ(key::function_key(11, key::Mod::Ctrl), -44);
  EXPECT_EQ(key::function_key(10, key::Mod::Alt), -39);
  EXPECT_EQ(key::function_key(12, key::Mod::Alt), -47);
  EXPECT_EQ(key::function_key(13), 0);

  // Alt codes follow the rows of the keyboard, not the alphabet: q to p is 272 to 281. Case is
  // ignored, and a character without an Alt code gives 0.
  const std::pair<char, int> alt[] = {{'q', 272}, {'p', 281}, {'a', 286}, {'l', 294}, {'z', 300},
                                      {'x', 301}, {'b', 304}, {'m', 306}, {'1', 376}, {'9', 384},
                                      {'0', 385}, {'-', 386}, {'=', 387}, {'A', 286}, {'!', 0}};
  for (const auto& [ch, code] : alt) EXPECT_EQ(key::alt_char(ch), code) << ch;
  // A control letter is 512 plus its place in the alphabet: Y is the 25th, hence 537.
  EXPECT_EQ(key::ctrl_letter('a'), 513);
  EXPECT_EQ(key::ctrl_letter('Y'), 537);
  EXPECT_EQ(key::ctrl_letter('z'), 538);

  // Every code with a name reads back from it.
  std::vector<int> codes = {13,  27,   9,    271,  8,    32,   19,   4,    5,    24,   1,   6,   18,  3,
                            22,  7,    26,   2,    397,  401,  29,   23,   31,   30,   10,  257, 270, 284,
                            421, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1014, 1015, 'a', '~'};
  for (int n = 1; n <= 12; ++n)
    for (auto m : {key::Mod::None, key::Mod::Shift, key::Mod::Ctrl, key::Mod::Alt})
      codes.push_back(key::function_key(n, m));
  for (int k = key::CtrlA; k <= key::CtrlZ; ++k) codes.push_back(k);
  for (char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) codes.push_back(key::alt_char(ch));
  // Reading back also proves the names distinct: if two of these codes shared one, at least one
  // would come back as the other.
  for (int k : codes) {
    const std::string name = key::key_name(k);
    EXPECT_EQ(key::key_from_name(name), k) << name;
  }
  EXPECT_EQ(key::key_name(-10), "Shift-F1");
  EXPECT_EQ(key::key_name(304), "Alt-B");
  EXPECT_EQ(key::key_name(537), "Ctrl-Y");
  EXPECT_EQ(key::key_from_name("shift f1"), -10);
  EXPECT_EQ(key::key_from_name("ctrl+pgup"), 31);
  EXPECT_EQ(key::key_from_name("Hyper-X"), std::nullopt);
}

}  // namespace
