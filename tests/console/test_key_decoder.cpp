/*
 * Checks how the bytes a terminal sends become key codes and mouse events. Most tests are tables
 * run through check(), which hands a complete chunk to decode() on a new decoder and compares the
 * key codes alone. decode() treats the chunk as finished, so a trailing Esc comes out as a key.
 * Mouse and double-click tests look at positions and times as well, and the last test uses feed()
 * and next() to deliver sequences in pieces, where the decoder has to remember what it has seen so
 * far.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace {

namespace key = con::key;
using con::Event;

struct Case {
  const char* what;
  // A std::string and not a char pointer, so that a row can contain a zero byte by giving its
  // length.
  std::string bytes;
  std::vector<int> keys;
};

// Drops the position of each event, which is enough for keyboard input.
std::vector<int> keys_of(const std::vector<Event>& events) {
  std::vector<int> out;
  for (const Event& e : events) out.push_back(e.key);
  return out;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new decoder per row keeps unfinished bytes of one case from running into the next.
    con::KeyDecoder d;
    EXPECT_EQ(keys_of(d.decode(c.bytes)), c.keys) << c.what << ": " << testing::PrintToString(c.bytes);
  }
}

// The number after the semicolon is one plus the modifier bits: shift 1, alt 2, ctrl 4, meta 8. So
// 5 is ctrl, 3 is alt, and 9 is meta, which counts as alt. Shift alone is ignored (2 gives plain
// Up), and ctrl with shift (6) gives the ctrl key. rxvt uses lower-case letters or a closing ^ or
// $ instead.
TEST(KeyDecoder, CursorKeysInEveryTerminalDialect) {
  check({
      {"up", "\x1b[A", {key::Up}},
      {"down", "\x1b[B", {key::Down}},
      {"right", "\x1b[C", {key::Right}},
      {"left", "\x1b[D", {key::Left}},
      {"up, application mode", "\x1bOA", {key::Up}},
      {"left, application mode", "\x1bOD", {key::Left}},
      {"ctrl-up", "\x1b[1;5A", {key::CtrlUp}},
      {"ctrl-down", "\x1b[1;5B", {key::CtrlDown}},
      {"ctrl-right", "\x1b[1;5C", {key::CtrlRight}},
      {"ctrl-left", "\x1b[1;5D", {key::CtrlLeft}},
      {"alt-up", "\x1b[1;3A", {key::AltUp}},
      {"meta-left", "\x1b[1;9D", {key::AltLeft}},
      {"shift-up is up", "\x1b[1;2A", {key::Up}},
      {"ctrl-shift-left", "\x1b[1;6D", {key::CtrlLeft}},
      {"rxvt ctrl-up", "\x1bOa", {key::CtrlUp}},
      {"rxvt ctrl-left", "\x1bOd", {key::CtrlLeft}},
      {"rxvt shift-down", "\x1b[b", {key::Down}},
      {"alt by ESC prefix", "\x1b\x1b[A", {key::AltUp}},
      {"home xterm", "\x1b[H", {key::Home}},
      {"home application", "\x1bOH", {key::Home}},
      {"home vt220", "\x1b[1~", {key::Home}},
      {"home rxvt", "\x1b[7~", {key::Home}},
      {"end xterm", "\x1b[F", {key::End}},
      {"end application", "\x1bOF", {key::End}},
      {"end vt220", "\x1b[4~", {key::End}},
      {"end rxvt", "\x1b[8~", {key::End}},
      {"ctrl-home", "\x1b[1;5H", {key::CtrlHome}},
      {"ctrl-end", "\x1b[1;5F", {key::CtrlEnd}},
      {"ctrl-home rxvt", "\x1b[7^", {key::CtrlHome}},
      {"ctrl-end vt220 form", "\x1b[4;5~", {key::CtrlEnd}},
      {"alt-home", "\x1b[1;3H", {key::AltHome}},
      {"pgup", "\x1b[5~", {key::PgUp}},
      {"pgdn", "\x1b[6~", {key::PgDn}},
      {"ctrl-pgup", "\x1b[5;5~", {key::CtrlPgUp}},
      {"ctrl-pgdn", "\x1b[6;5~", {key::CtrlPgDn}},
      {"ctrl-pgdn rxvt", "\x1b[6^", {key::CtrlPgDn}},
      {"alt-pgdn", "\x1b[6;3~", {key::AltPgDn}},
      {"ins", "\x1b[2~", {key::Ins}},
      {"del", "\x1b[3~", {key::Del}},
      {"ctrl-del", "\x1b[3;5~", {key::CtrlDel}},
      {"shift-ins rxvt is ins", "\x1b[2$", {key::Ins}},
      {"alt-del", "\x1b[3;3~", {key::AltDel}},
  });
}

// The codes for shift, ctrl and alt run downwards by one per key: ctrl-F2 is -21 and ctrl-F6 is
// -25. F11 and F12 have codes outside these runs. Modifier 7 is ctrl plus alt, and alt wins.
// Terminals that number shifted keys as F13 to F20 start at shift-F3, so F16 is shift-F6.
TEST(KeyDecoder, FunctionKeysWithModifiers) {
  check({
      {"F1 xterm", "\x1bOP", {key::F1}},
      {"F1 vt220", "\x1b[11~", {key::F1}},
      {"F1 linux", "\x1b[[A", {key::F1}},
      {"F2", "\x1bOQ", {key::F2}},
      {"F3", "\x1bOR", {key::F3}},
      {"F4", "\x1bOS", {key::F4}},
      {"F4 vt220", "\x1b[14~", {key::F4}},
      {"F5", "\x1b[15~", {key::F5}},
      {"F5 linux", "\x1b[[E", {key::F5}},
      {"F6", "\x1b[17~", {key::F6}},
      {"F9", "\x1b[20~", {key::F9}},
      {"F10", "\x1b[21~", {key::F10}},
      {"F11", "\x1b[23~", {key::F11}},
      {"F12", "\x1b[24~", {key::F12}},
      {"shift-F1", "\x1b[1;2P", {key::ShiftF1}},
      {"ctrl-F1", "\x1b[1;5P", {key::CtrlF1}},
      {"alt-F1", "\x1b[1;3P", {key::AltF1}},
      {"ctrl-alt-F1 counts as alt", "\x1b[1;7P", {key::AltF1}},
      {"shift-F4", "\x1b[1;2S", {-13}},
      {"shift-F5", "\x1b[15;2~", {-14}},
      {"ctrl-F6", "\x1b[17;5~", {-25}},
      {"alt-F9", "\x1b[20;3~", {-38}},
      {"shift-F10", "\x1b[21;2~", {key::ShiftF10}},
      {"ctrl-F10", "\x1b[21;5~", {key::CtrlF10}},
      {"alt-F10", "\x1b[21;3~", {key::AltF10}},
      {"shift-F11", "\x1b[23;2~", {key::ShiftF11}},
      {"shift-F12", "\x1b[24;2~", {key::ShiftF12}},
      {"ctrl-F11", "\x1b[23;5~", {key::CtrlF11}},
      {"ctrl-F12", "\x1b[24;5~", {key::CtrlF12}},
      {"alt-F11", "\x1b[23;3~", {key::AltF11}},
      {"alt-F12", "\x1b[24;3~", {key::AltF12}},
      {"old xterm shift-F1", "\x1bO2P", {key::ShiftF1}},
      {"old xterm ctrl-F2", "\x1bO5Q", {-21}},
      {"rxvt ctrl-F2", "\x1b[12^", {-21}},
      {"rxvt/linux shift-F3 (F13)", "\x1b[25~", {-12}},
      {"rxvt/linux shift-F6 (F16)", "\x1b[29~", {-15}},
      {"rxvt/linux shift-F10 (F20)", "\x1b[34~", {key::ShiftF10}},
      {"rxvt shift-F11", "\x1b[23$", {key::ShiftF11}},
      {"alt-F5 by ESC prefix", "\x1b\x1b[15~", {-34}},
  });
}

// Control letters are 512 plus the control byte, so Ctrl-A is 513 and Ctrl-Y is 537, except for
// bytes that have a key of their own: 13 is Enter, 9 is Tab and 8 is Backspace. Alt ignores the
// case of the letter. Esc followed by a character with no alt form gives two keys.
TEST(KeyDecoder, ControlAltAndPlainKeys) {
  // Some literals are split because a hex escape takes in all the hex digits that follow: "\x1b"
  // joined to "a" would read as one number. For q or m there is no such clash. ESC O with nothing
  // after it is alt-o, though the same two bytes also begin the F1 to F4 sequences.
  check({
      {"enter", "\r", {key::Enter}},
      {"tab", "\t", {key::Tab}},
      {"shift-tab", "\x1b[Z", {key::ShiftTab}},
      {"backspace del", "\x7f", {key::Backspace}},
      {"backspace ^H", "\x08", {key::Backspace}},
      {"lone esc", "\x1b", {key::Esc}},
      {"esc esc", "\x1b\x1b", {key::Esc, key::Esc}},
      {"ctrl-a", "\x01", {513}},
      {"ctrl-c", "\x03", {515}},
      {"ctrl-j", "\n", {522}},
      {"ctrl-y", "\x19", {537}},
      {"ctrl-z", "\x1a", {538}},
      {"ctrl-space and ctrl-\\ are dropped", std::string("\0\x1c", 2), {}},
      {"alt-a",
       "\x1b"
       "a",
       {286}},
      {"alt-A",
       "\x1b"
       "A",
       {286}},
      {"alt-b",
       "\x1b"
       "b",
       {304}},
      {"alt-q", "\x1bq", {272}},
      {"alt-m", "\x1bm", {306}},
      {"alt-x", "\x1bx", {301}},
      {"alt-o (not SS3)", "\x1bO", {280}},
      {"alt-1",
       "\x1b"
       "1",
       {376}},
      {"alt-0",
       "\x1b"
       "0",
       {385}},
      {"alt-enter", "\x1b\r", {key::AltEnter}},
      {"alt-backspace", "\x1b\x7f", {key::AltBackspace}},
      {"esc then a key without an alt form", "\x1b!", {key::Esc, '!'}},
      {"printable", "aZ5 ~", {'a', 'Z', '5', ' ', '~'}},
      {"keys run together", "ab\x1b[Ac\x1bOP\x1b[3~\r", {'a', 'b', key::Up, 'c', key::F1, key::Del, key::Enter}},
      {"keypad enter", "\x1bOM", {key::Enter}},
      {"keypad digits", "\x1bOp\x1bOy\x1bOk", {'0', '9', '+'}},
      {"ctrl-a with modifyOtherKeys", "\x1b[27;5;97~", {513}},
      {"ctrl-tab with modifyOtherKeys", "\x1b[27;5;9~", {key::CtrlTab}},
      {"ctrl-enter, CSI u", "\x1b[13;5u", {key::CtrlEnter}},
      {"alt-b, CSI u", "\x1b[98;3u", {304}},
      {"shift-a, CSI u", "\x1b[97;2u", {'A'}},
  });
}

// Keys above ASCII are delivered as code page bytes, by default those of 852. Comma and cedilla
// forms of the same letter share one byte. An en dash falls back to a hyphen, characters without
// an equivalent are dropped, and after a broken sequence the valid character that follows is kept.
TEST(KeyDecoder, Utf8InputBecomesCodePageBytes) {
  check({
      {"ă", "ă", {0xC7}},
      {"Ă", "Ă", {0xC6}},
      {"â Â", "âÂ", {0x83, 0xB6}},
      {"î Î", "îÎ", {0x8C, 0xD7}},
      {"ș comma", "ș", {0xAD}},
      {"ş cedilla", "ş", {0xAD}},
      {"Ș Ț ț", "ȘȚț", {0xB8, 0xDD, 0xEE}},
      {"mixed", "aăb", {'a', 0xC7, 'b'}},
      {"en dash", "–", {'-'}},
      {"not in 852", "€漢", {}},
      {"arrow glyph is not the cursor key", "↑", {}},
      {"malformed", "\xC3(", {'('}},
  });
  // Page 437 has no ă, so the plain letter a is delivered, while é has a byte of its own.
  con::KeyDecoder d437(con::codepage(437));
  EXPECT_EQ(keys_of(d437.decode("ăé")), (std::vector<int>{'a', 0x82}));
}

// Reports give column then row, counted from 1; events hold row then column, counted from 0, so
// 11;6 becomes 5, 10. In the button number 16 is ctrl, 32 motion and 64 the wheel. The old form
// sends three bytes, each raised by 32: a space is button 0, ! is column 1 and the quote is row 2,
// which gives row 1, column 0.
TEST(KeyDecoder, MouseReports) {
  struct MouseCase {
    const char* what;
    const char* bytes;
    Event event;
  };
  const MouseCase cases[] = {
      {"left press", "\x1b[<0;11;6M", {key::LeftDown, 5, 10}},
      {"left release", "\x1b[<0;11;6m", {key::LeftUp, 5, 10}},
      {"right press", "\x1b[<2;1;1M", {key::RightDown, 0, 0}},
      {"right release", "\x1b[<2;80;25m", {key::RightUp, 24, 79}},
      {"ctrl-left press", "\x1b[<16;3;4M", {key::LeftDown, 3, 2}},
      {"wheel up", "\x1b[<64;5;7M", {key::WheelUp, 6, 4}},
      {"wheel down", "\x1b[<65;5;7M", {key::WheelDown, 6, 4}},
      {"move", "\x1b[<35;20;10M", {key::MouseMove, 9, 19}},
      {"drag", "\x1b[<32;21;10M", {key::MouseMove, 9, 20}},
      {"old form press", "\x1b[M !\"", {key::LeftDown, 1, 0}},
      {"old form wheel", "\x1b[Ma*+", {key::WheelDown, 10, 9}},
  };
  for (const auto& mc : cases) {
    // Several rows press the left button; a new decoder for each prevents a double click across
    // rows.
    con::KeyDecoder d;
    auto events = d.decode(mc.bytes);
    // Stops the test here on a wrong count, because the next line reads the first event.
    ASSERT_EQ(events.size(), 1u) << mc.what;
    EXPECT_EQ(events[0], mc.event) << mc.what;
  }
  // Middle button and horizontal wheel are not used.
  con::KeyDecoder d;
  EXPECT_TRUE(d.decode("\x1b[<1;1;1M\x1b[<1;1;1m\x1b[<66;1;1M").empty());
  // Esc typed as the mouse moves comes just before a report: it stays the Esc key.
  EXPECT_EQ(keys_of(d.decode("\x1b\x1b[<35;20;10M")), (std::vector<int>{key::Esc, key::MouseMove}));
  EXPECT_EQ(keys_of(d.decode("\x1b\x1b[<0;5;5M\x1b\x1b[<0;5;5m")),
            (std::vector<int>{key::Esc, key::LeftDown, key::Esc, key::LeftUp}));
  EXPECT_EQ(keys_of(d.decode("\x1b\x1b[M !\"")), (std::vector<int>{key::Esc, key::LeftDown}));
  // The reply to a device query is swallowed, but the Esc typed just before it must survive.
  EXPECT_EQ(keys_of(d.decode("\x1b\x1b[?1;2c")), (std::vector<int>{key::Esc}));
  // The old form's release names no button: it is the one pressed.
  EXPECT_EQ(keys_of(d.decode("\x1b[M\"!!\x1b[M#!!")), (std::vector<int>{key::RightDown, key::RightUp}));
}

TEST(KeyDecoder, DoubleClickNeedsTheSameCellWithinTheTime) {
  struct Click {
    double at;
    const char* bytes;
    int expect;
  };
  const std::vector<std::vector<Click>> runs = {
      {{0.0, "\x1b[<0;5;5M", key::LeftDown},
       {0.1, "\x1b[<0;5;5m", key::LeftUp},
       {0.4, "\x1b[<0;5;5M", key::LeftDouble}},
      {{0.0, "\x1b[<0;5;5M", key::LeftDown}, {0.6, "\x1b[<0;5;5M", key::LeftDown}},
      {{0.0, "\x1b[<0;5;5M", key::LeftDown}, {0.2, "\x1b[<0;6;5M", key::LeftDown}},
      {{0.0, "\x1b[<2;5;5M", key::RightDown}, {0.2, "\x1b[<2;5;5M", key::RightDouble}},
      {{0.0, "\x1b[<2;5;5M", key::RightDown}, {0.2, "\x1b[<0;5;5M", key::LeftDown}},
      {{0.0, "\x1b[<0;5;5M", key::LeftDown},
       {0.2, "\x1b[<0;5;5M", key::LeftDouble},
       {0.4, "\x1b[<0;5;5M", key::LeftDown},
       {0.6, "\x1b[<0;5;5M", key::LeftDouble}},
  };
  for (size_t i = 0; i < runs.size(); ++i) {
    // One decoder for the whole run, since it must remember the previous press and its time.
    con::KeyDecoder d;
    for (const Click& cl : runs[i]) {
      auto events = d.decode(cl.bytes, cl.at);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].key, cl.expect) << "run " << i << " at " << cl.at;
    }
  }
  con::KeyDecoder slow;
  slow.set_double_click_time(1.0);
  slow.decode("\x1b[<0;5;5M", 0);
  // 0.8 seconds would be too long by default, as the 0.6 run shows, so this result depends on the
  // new limit.
  EXPECT_EQ(slow.decode("\x1b[<0;5;5M", 0.8)[0].key, key::LeftDouble);
}

// Sequences without a meaning here must disappear whole, without their letters being typed, and
// the text after them must still arrive. An unfinished sequence is given up when a new escape
// begins. For an unknown Linux console key only the prefix goes, so the Z is typed.
TEST(KeyDecoder, RepliesAndUnknownSequencesAreSwallowed) {
  check({
      {"device attributes reply", "\x1b[?1;2c", {}},
      {"focus in and out", "\x1b[I\x1b[O", {}},
      {"unknown tilde key", "\x1b[99~x", {'x'}},
      {"bracketed paste marks", "\x1b[200~ab\x1b[201~", {'a', 'b'}},
      {"cut by a new escape", "\x1b[12\x1b[A", {key::Up}},
      {"linux console unknown", "\x1b[[Zq", {'Z', 'q'}},
      {"long parameters", std::string("\x1b[") + std::string(60, '1') + "~y", {'y'}},
  });
}

// The same decoder is used throughout, so each step also relies on the one before having left
// nothing behind.
TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  con::KeyDecoder d;
  d.feed("\x1b[1;5");
  // No event yet, but the bytes are kept: pending() tells the caller to wait for more input.
  EXPECT_FALSE(d.next(0).has_value());
  EXPECT_TRUE(d.pending());
  d.feed("A");
  EXPECT_EQ(d.next(0)->key, key::CtrlUp);
  EXPECT_FALSE(d.pending());

  d.feed("\x1b");
  EXPECT_FALSE(d.next(0).has_value());  // perhaps the start of a sequence
  d.feed("OQ");
  EXPECT_EQ(d.next(0)->key, key::F2);

  d.feed("\x1b");
  EXPECT_FALSE(d.next(0).has_value());
  // The second argument says that no more bytes are coming, which settles the doubt about a lone
  // Esc.
  EXPECT_EQ(d.next(0, true)->key, key::Esc);  // the terminal stayed quiet: a real Esc

  // The two bytes of ă, split between reads: the first alone must not produce a key.
  d.feed("\xC4");
  EXPECT_FALSE(d.next(0).has_value());
  d.feed("\x83");
  EXPECT_EQ(d.next(0)->key, 0xC7);

  d.feed("\x1b[<0;1");
  // Unlike a lone Esc, these bytes cannot have been meant as keys, so giving up on them yields no
  // event and empties the buffer.
  EXPECT_FALSE(d.next(0, true).has_value());  // an unfinished report is dropped, not typed
  EXPECT_FALSE(d.pending());
}

}  // namespace
