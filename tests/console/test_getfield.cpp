// Input fields: typing through pictures, the editing keys, exit states,
// drawing on the virtual console, and the standard reader.
#include "console/getfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/virtual_terminal.h"
#include "xbase/builtins.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"

namespace {

using con::GetField;
using con::GetPtr;
using xb::Value;

// Each test gets its own runtime, console and 25 by 80 virtual terminal, so settings and public
// variables changed by one test do not reach the next. The console owns the terminal; vt only
// borrows it, for typing keys and looking at cells, so it must not be used once con is gone.
class GetTest : public ::testing::Test {
 protected:
  // device() runs while con is being built and sets vt as a side effect. The body then ties the
  // runtime to that console, so reads started from script text take their keys from vt too.
  GetTest() : con(device()) {
    xb::registerBuiltins(rt);
    con::registerGets(rt);
    con::setGetConsole(rt, &con);
  }

  // A field at row 1, column 0 editing the public variable var.
  GetPtr field(Value initial, const std::string& picture = "", const std::string& var = "V") {
    // Tests that loop call field() again with the same name, and each call declares the variable
    // anew with its starting value.
    rt.declarePublic(var, std::move(initial));
    // One block serves as both getter and setter: called with NIL it returns the variable, called
    // with anything else it assigns. Tests can therefore see an assignment by asking the runtime
    // for the variable.
    Value block = xb::compileBlock(rt, "{|x| IIF(x == NIL, " + var + ", " + var + " := x)}");
    return GetField::make(rt, 1, 0, block, var, picture);
  }
  Value eval(const std::string& text) { return rt.evalText(text); }
  // Feeds keys (virtual-terminal notation) through the standard key handling.
  void keys(GetField& g, const std::string& script) {
    // The whole script is queued first and then drained one key at a time. The loop does not look
    // at exitState, so keys after an exit key would still be applied to the same field; read() is
    // the helper for leaving fields.
    vt->type(script);
    while (vt->pending() > 0) con::applyKey(g, con.inkey(0));
  }
  // Reads the fields with the keys of script; the script must end the read.
  bool read(const std::vector<GetPtr>& gets, const std::string& script) {
    // The keys must be queued before readModal starts, since it takes them from the terminal
    // itself. The check afterwards catches a read that ended too early, which would leave keys
    // behind.
    vt->type(script);
    bool updated = con::readModal(rt, gets);
    EXPECT_EQ(vt->pending(), 0u) << "keys left after the read";
    return updated;
  }

  xb::Runtime rt;
  // Must stay declared above con. Members are initialized in this order, so the nullptr is stored
  // first and device() then overwrites it; the other way round the pointer would be lost.
  con::VirtualTerminal* vt = nullptr;
  con::Console con;

 private:
  std::unique_ptr<con::Backend> device() {
    auto v = std::make_unique<con::VirtualTerminal>(25, 80);
    // The raw pointer is taken before the return gives ownership away to the console.
    vt = v.get();
    return v;
  }
};

// ---------------------------------------------------------------- typing

struct TypingCase {
  const char* initial;  // xBase expression of the starting value
  const char* picture;
  const char* keys;
  const char* buffer;  // the buffer after the keys
  const char* value;   // xBase expression of the value assigned
  // False gives dates a two-digit year, so the same day is typed as 050324 instead of 05032024.
  bool century = true;
};

// Each row types keys into a focused field and checks two things: the text in the buffer and the
// value that assign() stores. They can differ. With @R the dash is display only, so 123-456 is
// stored as '123456', while the same picture without @R stores the dash too.
TEST_F(GetTest, TypingThroughPictures) {
  // Worked example for 9999.99: typing 1 and 2 fills from the left, the point pushes them against
  // the decimal position, and 5 lands behind it, giving "  12.5 ". In the last four-digit-year
  // date row, three Rights from position 0 land on 4, because the slash at 2 is skipped; the 4
  // typed there turns March into April.
  const std::vector<TypingCase> cases = {
      // Numbers are typed afresh; the point right-justifies the integer part.
      {"0.00", "9999.99", "12.5", "  12.5 ", "12.5"},
      {"0.00", "9999.99", "-3.25", "  -3.25", "-3.25"},
      {"0.00", "9999.99", "123", "123 .  ", "123"},
      {"99.99", "9999.99", ".75", "    .75", "0.75"},
      {"0.00", "9999.99", "-.5", "   -.5 ", "-0.5"},
      {"12.34", "9999.99", "{Right}5", " 512.34", "512.34"},  // moving first keeps the value
      {"0.00", "@E 9999.99", "12,5", "  12,5 ", "12.5"},
      {"0.00", "9,999.99", "1234.5", "1,234.5 ", "1234.5"},
      {"0", "999", "4a2", "42 ", "42"},  // letters refused
      // Text positions.
      {"'abc  '", "@!", "xy", "XYC  ", "'XYC  '"},
      {"'hello'", "@K", "ab", "ab   ", "'ab   '"},
      {"'hello'", "", "ab", "abllo", "'abllo'"},
      {"'      '", "@R 999-999", "12a3456", "123-456", "'123456'"},
      {"'       '", "999-999", "123456", "123-456", "'123-456'"},
      {"'   '", "AAA", "a1b", "ab ", "'ab '"},
      {"'   '", "NNN", "a-1", "a1 ", "'a1 '"},
      {"'  '", "99", "x5", "5 ", "'5 '"},
      {"'   '", "###", "+ 3", "+ 3", "'+ 3'"},
      {"'   '", "!!!", "abc", "ABC", "'ABC'"},
      {"'   '", "XXX", "a-?", "a-?", "'a-?'"},
      {"'  '", "LY", "ty", "TY", "'TY'"},
      {"'abcd'", "XX", "zz", "zz", "'zzcd'"},  // the value's tail stays
      // Dates through the date format.
      {"CTOD('')", "", "05032024", "05/03/2024", "STOD('20240305')"},
      {"CTOD('')", "", "050324", "05/03/24", "STOD('20240305')", false},
      {"STOD('20240305')", "", "{Right}{Right}{Right}4", "05/04/2024", "STOD('20240405')"},
      // Logicals.
      {".F.", "", "y", "T", ".T."},
      {".T.", "Y", "n", "N", ".F."},
      {".F.", "", "x", "F", ".F."},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(std::string(c.initial) + " @ \"" + c.picture + "\" keys " + c.keys);
    // Set before the field is made and focused, because the date format decides how many positions
    // the buffer has.
    rt.settings.setCentury(c.century);
    GetPtr g = field(eval(c.initial), c.picture);
    g->setFocus();
    keys(*g, c.keys);
    EXPECT_EQ(g->buffer(), c.buffer);
    // keys() changes just the buffer; the variable is written here, so the buffer has to be
    // compared with the expected text before and the value after.
    g->assign();
    Value got = rt.getVar("V"), want = eval(c.value);
    EXPECT_TRUE(got.identical(want)) << "assigned " << got.typeLetter() << " "
                                     << (got.isNumber() ? std::to_string(got.asNumber()) : got.asString());
  }
}

// 31/02/24 is no real day and 01/03 lacks its year, so both are bad. A field left wholly blank
// counts as an empty date and passes.
TEST_F(GetTest, BadDatesAreReportedButEmptyOnesAreNot) {
  rt.settings.setCentury(false);
  struct Row {
    const char* keys;
    bool bad;
  };
  for (Row r : {Row{"310224", true}, Row{"010324", false}, Row{"", false}, Row{"0103", true}}) {
    GetPtr g = field(eval("CTOD('')"));
    g->setFocus();
    keys(*g, r.keys);
    EXPECT_EQ(g->badDate(), r.bad) << r.keys;
  }
}

TEST_F(GetTest, NumberFieldsClearOnlyOnTheFirstKeyAndAtK) {
  // Typing over a number replaces it; after a move, characters overwrite.
  GetPtr n = field(Value::number(250, 4, 0), "9999");
  n->setFocus();
  // The flag set on focus is what makes the first typed character wipe the old number. The 7 then
  // goes to the first position instead of overwriting a digit of 250.
  EXPECT_TRUE(n->clear);
  keys(*n, "7");
  EXPECT_EQ(n->buffer(), "7   ");
  // Text without @K is overwritten one character at a time.
  GetPtr t = field(Value::string("abcd"));
  t->setFocus();
  EXPECT_FALSE(t->clear);
}

// ---------------------------------------------------------------- editing keys

TEST_F(GetTest, EditingKeysMoveAndDelete) {
  struct Row {
    const char* keys;
    const char* buffer;
    size_t pos;
  };
  const std::vector<Row> rows = {
      {"{End}", "hello world   ", 11},
      {"{End}{Home}", "hello world   ", 0},
      {"{Left}", "hello world   ", 0},
      {"{Right}{Right}{Del}", "helo world    ", 2},
      {"{End}{Backspace}", "hello worl    ", 10},
      {"{Backspace}", "hello world   ", 0},
      {"{Ctrl-Right}", "hello world   ", 6},
      {"{Ctrl-Right}{Ctrl-Right}", "hello world   ", 6},  // no word further on
      {"{End}{Ctrl-Left}", "hello world   ", 6},
      {"{End}{Ctrl-Left}{Ctrl-Left}", "hello world   ", 0},
      {"{Ctrl-T}", "world         ", 0},
      {"{Right}{Right}{Ctrl-T}", "heworld       ", 2},
      {"{Ctrl-Right}{Ctrl-Backspace}", "world         ", 0},
      {"{Right}{537}", "              ", 0},
      {"{Right}{Right}XY", "heXYo world   ", 4},
      {"{Right}{Right}{Ins}XY", "heXYllo world ", 4},
      {"abc{Ctrl-U}", "hello world   ", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.keys);
    // Insert mode is a setting of the runtime, not of the field, so it is put back before each
    // row; otherwise the row that presses Ins could affect the rows after it.
    rt.settings.insert = false;
    GetPtr g = field(Value::string("hello world   "));
    g->setFocus();
    keys(*g, r.keys);
    EXPECT_EQ(g->buffer(), r.buffer);
    EXPECT_EQ(g->pos(), r.pos);
  }
}

TEST_F(GetTest, DeletionStopsAtLiteralsAndInsertDropsTheRunEnd) {
  GetPtr g = field(Value::string("123456"), "@R 999-999");
  g->setFocus();
  keys(*g, "{Del}");
  // The dash splits the buffer into two runs. Deleting the 1 shifts only 23 and leaves a blank
  // before the dash; 456 does not move.
  EXPECT_EQ(g->buffer(), "23 -456");
  // Position 4 is the first digit behind the dash. Inserting 9 there turns 456 into 945 and drops
  // the 6, again without touching the other run.
  g->setPos(4);
  rt.settings.insert = true;
  keys(*g, "9");
  EXPECT_EQ(g->buffer(), "23 -945");
  EXPECT_TRUE(g->changed);
  g->assign();
  EXPECT_EQ(rt.getVar("V").asString(), "23 945");
}

// The flag follows the text and not the keys pressed: typing an a over the a already there leaves
// it false, as do cursor moves and an undo.
TEST_F(GetTest, ChangedOnlyWhenTheBufferChanges) {
  GetPtr g = field(Value::string("abc"));
  g->setFocus();
  keys(*g, "{Right}{Left}{End}{Del}");  // the last character deleted
  EXPECT_TRUE(g->changed);
  GetPtr h = field(Value::string("abc"));
  h->setFocus();
  keys(*h, "a{Left}{Home}");
  EXPECT_FALSE(h->changed);
  keys(*h, "{Ctrl-U}");
  EXPECT_FALSE(h->changed);
}

// ---------------------------------------------------------------- exit states

TEST_F(GetTest, NavigationKeysSetTheExitState) {
  struct Row {
    const char* keys;
    int exit;
    bool escape;
  };
  const std::vector<Row> rows = {
      {"{Up}", con::GE_UP, false},         {"{Shift-Tab}", con::GE_UP, false}, {"{Down}", con::GE_DOWN, false},
      {"{Tab}", con::GE_DOWN, false},      {"{Enter}", con::GE_ENTER, false},  {"{PgUp}", con::GE_WRITE, false},
      {"{PgDn}", con::GE_WRITE, false},    {"{Ctrl-W}", con::GE_WRITE, false}, {"{Ctrl-End}", con::GE_WRITE, false},
      {"{Ctrl-Home}", con::GE_TOP, false}, {"{Esc}", con::GE_ESCAPE, true},    {"{Esc}", con::GE_NOEXIT, false},
      {"{F2}", con::GE_NOEXIT, false},     {"{Left}", con::GE_NOEXIT, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.keys) + (r.escape ? " escape on" : ""));
    rt.settings.escape = r.escape;
    GetPtr g = field(Value::string("abcd"));
    g->setFocus();
    keys(*g, r.keys);
    EXPECT_EQ(g->exitState, r.exit);
  }
}

TEST_F(GetTest, EscapeUndoesTheField) {
  rt.settings.escape = true;
  GetPtr g = field(Value::string("abcd"));
  g->setFocus();
  // The two typed characters exist only in the buffer when Esc arrives, so restoring the buffer is
  // enough and V still holds its first value.
  keys(*g, "zz{Esc}");
  EXPECT_EQ(g->buffer(), "abcd");
  EXPECT_FALSE(g->changed);
  EXPECT_EQ(rt.getVar("V").asString(), "abcd");
}

// The field has three positions: a and b fit without an event, and c fills the last one and sets
// typeOut. Confirm decides whether that also becomes GE_ENTER; the flag and the bell are the same
// in both passes.
TEST_F(GetTest, TypingPastTheEndExitsUnlessConfirm) {
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirm on" : "confirm off");
    rt.settings.confirm = confirm;
    rt.settings.bell = true;
    // The terminal keeps the tones of the earlier pass, so the count is taken afresh here and
    // compared as a difference.
    size_t tones = vt->tones().size();
    GetPtr g = field(Value::string("   "));
    g->setFocus();
    keys(*g, "ab");
    EXPECT_FALSE(g->typeOut);
    EXPECT_EQ(g->exitState, con::GE_NOEXIT);
    keys(*g, "c");
    EXPECT_TRUE(g->typeOut);
    EXPECT_EQ(g->exitState, confirm ? con::GE_NOEXIT : con::GE_ENTER);
    EXPECT_EQ(vt->tones().size(), tones + 1);  // the bell either way
  }
}

// ---------------------------------------------------------------- display

TEST_F(GetTest, UnfocusedFieldsShowTheirTransform) {
  struct Row {
    const char* value;
    const char* picture;
    const char* focused;  // the edit buffer: display-only functions left out
  };
  const std::vector<Row> rows = {
      {"1234.5", "@E 9,999.99", "1.234,50"},
      {"'123456'", "@R 999-999", "123-456"},
      {"'abc'", "@!", "ABC"},
      {"5", "@C 9999.99", "   5.00"},
      {"-5", "@( 9999.99", "  -5.00"},
      {"0", "@Z 999", "   "},
      {"STOD('20240305')", "@E", "05/03/2024"},
      {".T.", "Y", "Y"},
      {"'abcdefgh'", "@S4", "abcd"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.value) + " @ " + r.picture);
    Value v = eval(r.value);
    // The expected text comes from the language's own TRANSFORM, so the two stay in step whatever
    // the picture.
    std::string shown = rt.call("TRANSFORM", {v, Value::string(r.picture)}).asString();
    GetPtr g = field(v, r.picture);
    // Clears the text of the previous row, which would otherwise remain where this one is
    // narrower.
    con.cls();
    g->display();
    EXPECT_EQ(vt->line(1).substr(0, shown.size() + 1), shown + " ");
    g->setFocus();
    // The edit buffer replaces the shown form, wider or not.
    std::string focused = r.focused;
    // Pads to the wider of the two forms plus one column. Where the shown form was longer, as with
    // @C, this checks that its tail was blanked when the buffer replaced it.
    focused.resize(std::max(focused.size(), shown.size()) + 1, ' ');
    EXPECT_EQ(vt->line(1).substr(0, focused.size()), focused);
  }
}

TEST_F(GetTest, ColoursFollowFocusAndTheColourSpec) {
  // Five pairs are given: the second is used for the focused field and the fifth for the unfocused
  // one, which is why colorSpec comes out as "W+/B,N/W".
  con.setcolor("W/N,N/W,N,N,W+/B");
  auto at = [&](int col) { return vt->cell(1, col).attr; };
  GetPtr g = field(Value::string("ab"));
  EXPECT_EQ(g->colorSpec, "W+/B,N/W");  // taken from SETCOLOR at creation
  g->display();
  EXPECT_EQ(at(0), con::parse_colour("W+/B"));
  g->setFocus();
  EXPECT_EQ(at(0), con::parse_colour("N/W"));
  // The first pair is for the unfocused state and the second for the focused one. The field still
  // has focus here, so display() paints with B/G until killFocus() switches to R/W.
  g->colorSpec = "R/W,B/G";
  g->display();
  EXPECT_EQ(at(1), con::parse_colour("B/G"));
  g->killFocus();
  EXPECT_EQ(at(1), con::parse_colour("R/W"));
}

// The window shows 5 of 10 characters and moves only as far as the cursor forces it. End puts the
// cursor on 9 and the window on 5 to 9. Five Lefts reach position 4, one before the window, so it
// now starts there and the cursor sits in column 0.
TEST_F(GetTest, ScrollingWindowFollowsTheCursor) {
  GetPtr g = field(Value::string("abcdefghij"), "@S5");
  g->display();
  EXPECT_EQ(vt->text(1, 0, 6), "abcde ");
  g->setFocus();
  EXPECT_EQ(vt->cursor().col, 0);
  keys(*g, "{End}");
  EXPECT_EQ(g->pos(), 9u);
  EXPECT_EQ(vt->text(1, 0, 6), "fghij ");
  EXPECT_EQ(vt->cursor().col, 4);
  keys(*g, "{Left}{Left}{Left}{Left}{Left}");
  EXPECT_EQ(vt->text(1, 0, 5), "efghi");
  EXPECT_EQ(vt->cursor().col, 0);
  keys(*g, "{Home}X");
  EXPECT_EQ(vt->text(1, 0, 5), "Xbcde");
  EXPECT_EQ(g->buffer(), "Xbcdefghij");
}

// The mask covers typed characters but not blanks, so the filled length can be seen. Only the
// drawing is masked: assign() stores the real text, and the mask stays after focus is lost.
TEST_F(GetTest, BlindFieldsMaskWhatIsTyped) {
  GetPtr g = field(Value::string("      "));
  g->hideInput = true;
  g->setFocus();
  keys(*g, "pass");
  EXPECT_EQ(vt->text(1, 0, 7), "****   ");
  EXPECT_EQ(vt->cursor().col, 4);
  g->assign();
  EXPECT_EQ(rt.getVar("V").asString(), "pass  ");
  g->killFocus();
  EXPECT_EQ(vt->text(1, 0, 7), "****   ");
}

// ---------------------------------------------------------------- the reader

class ReadTest : public GetTest {
 protected:
  // Three text fields A, B, C on rows 1..3.
  std::vector<GetPtr> three() {
    std::vector<GetPtr> gets;
    int r = 1;
    for (const char* n : {"A", "B", "C"}) {
      GetPtr g = field(Value::string("   "), "", n);
      g->row = r++;
      gets.push_back(g);
    }
    return gets;
  }
  Value block(const std::string& text) { return xb::compileBlock(rt, text); }
};

// Without READEXIT, Up on the first field and Down on the last stay put, while Enter on the last
// ends the read. In the third row q is assigned to A on the way down, and r then overwrites it
// after coming back. In the last row the third letter fills A and moves on to B by itself, so the
// first Up returns to A and the second leaves.
TEST_F(ReadTest, ExitStatesMoveBetweenFields) {
  struct Row {
    const char* keys;
    const char* a;
    const char* b;
    const char* c;
    bool readExit = false;
  };
  const std::vector<Row> rows = {
      {"x{Enter}y{Enter}z{Enter}", "x  ", "y  ", "z  "},
      {"{Down}{Down}{Down}q{Enter}", "   ", "   ", "q  "},    // Down stays on the last
      {"{Up}{Up}q{Down}{Up}r{Ctrl-W}", "r  ", "   ", "   "},  // Up stays on the first
      {"{Tab}{Tab}{Shift-Tab}m{PgDn}", "   ", "m  ", "   "},
      {"{Down}{Down}{Ctrl-Home}t{Ctrl-End}", "t  ", "   ", "   "},
      {"{Down}{Down}{Down}", "   ", "   ", "   ", true},  // READEXIT: past the last leaves
      {"{Up}", "   ", "   ", "   ", true},
      {"abc{Up}{Up}", "abc", "   ", "   ", true},  // typing out of A goes on to B
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.keys);
    rt.settings.exitKeys = r.readExit;
    auto gets = three();
    read(gets, r.keys);
    EXPECT_EQ(rt.getVar("A").asString(), r.a);
    EXPECT_EQ(rt.getVar("B").asString(), r.b);
    EXPECT_EQ(rt.getVar("C").asString(), r.c);
  }
}

TEST_F(ReadTest, WhenRefusingFocusIsPassedInTheDirectionOfTravel) {
  auto gets = three();
  // B refuses focus. Down from A therefore lands on C, and Up from C goes back past B to A, where
  // c is typed.
  gets[1]->preBlock = block("{|o| .F.}");
  EXPECT_TRUE(read(gets, "{Down}{Up}c{Enter}{Enter}"));
  EXPECT_EQ(rt.getVar("A").asString(), "c  ");
  EXPECT_EQ(rt.getVar("B").asString(), "   ");
}

TEST_F(ReadTest, AReadWhoseFieldsAllRefuseEnds) {
  auto gets = three();
  for (auto& g : gets) g->preBlock = block("{|| .F.}");
  // No keys are queued, so the read has to end by itself and report that nothing was updated.
  EXPECT_FALSE(read(gets, ""));
}

TEST_F(ReadTest, ValidRefusingExitKeepsTheField) {
  rt.declarePublic("N", Value::integer(0));
  auto gets = three();
  gets.resize(2);
  // The block counts its calls in N and accepts only a non-empty value. Enter and Down are both
  // refused on the blank field, and Enter after x is the third call and succeeds; the last Enter
  // leaves B.
  gets[0]->postBlock = block("{|o| N := N + 1, !EMPTY(o:varGet())}");
  EXPECT_TRUE(read(gets, "{Enter}{Down}x{Enter}{Enter}"));
  EXPECT_EQ(rt.getVar("N").asInt(), 3);
  EXPECT_EQ(rt.getVar("A").asString(), "x  ");
}

// Passing through fields or moving the cursor does not count as an update, and neither does typing
// that Esc takes back. UPDATED() must still give the answer of the read after it has ended.
TEST_F(ReadTest, UpdatedOnlyWhenAValueWasAssigned) {
  struct Row {
    const char* keys;
    bool updated;
  };
  rt.settings.escape = true;
  for (Row r : {Row{"{Enter}{Enter}{Enter}", false}, Row{"{Down}k{Enter}{Enter}", true}, Row{"z{Esc}", false},
                Row{"{Right}{Left}{Enter}{Enter}{Enter}", false}}) {
    SCOPED_TRACE(r.keys);
    EXPECT_EQ(read(three(), r.keys), r.updated);
    EXPECT_EQ(eval("UPDATED()").asBool(), r.updated);
  }
  EXPECT_EQ(rt.getVar("A").asString(), "   ");  // Esc undid the typing
}

// With confirm off the second character ends the read without Enter. With confirm on the cursor
// stays on the last position, so c overwrites b and the result is "ac".
TEST_F(ReadTest, ConfirmDecidesWhetherTypingOutLeaves) {
  auto one = [&] {
    GetPtr g = field(Value::string("  "));
    return std::vector<GetPtr>{g};
  };
  rt.settings.confirm = false;
  read(one(), "ab");
  EXPECT_EQ(rt.getVar("V").asString(), "ab");
  rt.settings.confirm = true;
  read(one(), "abc{Enter}");
  EXPECT_EQ(rt.getVar("V").asString(), "ac");
}

TEST_F(ReadTest, PickListKeyClearsBeforeTheTypedText) {
  GetPtr g = field(Value::string("old"));
  // The cursor is at 1 when 537 arrives. Clearing also sends it back to 0, so "ne" starts at the
  // first position and nothing of "old" remains.
  read({g}, "{Right}{537}ne{Enter}");
  EXPECT_EQ(rt.getVar("V").asString(), "ne ");
}

TEST_F(ReadTest, NumbersAndDatesAfterTheRead) {
  rt.settings.setCentury(false);
  GetPtr n = field(Value::number(0, 4, 2), "9999.99", "N");
  GetPtr d = field(Value::date(0), "", "D");
  d->row = 2;
  // The bad date keeps the field and puts the cursor home.
  read({n, d}, "12.5{Enter}310224010324");
  EXPECT_EQ(rt.getVar("N").asNumber(), 12.5);
  EXPECT_EQ(xb::dtos(rt.getVar("D").asDate()), "20240301");
  EXPECT_EQ(vt->text(1, 0, 7), "  12.50");
  EXPECT_EQ(vt->text(2, 0, 8), "01/03/24");
}

TEST_F(ReadTest, ScriptHooksSeeTheReaderState) {
  rt.declarePublic("S", Value::string(""));
  rt.declarePublic("F", Value::integer(0));
  eval("__SETFORMAT({|| F := F + 1})");
  auto gets = three();
  // READVAR() and the active field's name both give B while B is being entered, hence "BB".
  gets[1]->preBlock = block("{|| S := READVAR() + GETACTIVE():name, .T.}");
  gets[1]->postBlock = block("{|| __KILLREAD(), .T.}");
  // The script has no keys for C: the kill in B's VALID has to end the read there. F counts the
  // format block, which runs once for the read and not once per field.
  read(gets, "{Enter}b{Enter}");
  EXPECT_EQ(rt.getVar("S").asString(), "BB");
  EXPECT_EQ(rt.getVar("F").asInt(), 1);
  EXPECT_EQ(rt.getVar("B").asString(), "b  ");  // assigned before the kill ended the read
  EXPECT_TRUE(eval("GETACTIVE()").isNil());
  eval("__SETFORMAT()");
}

TEST_F(ReadTest, NestedReadsRestoreTheOuterState) {
  rt.declarePublic("INNER", Value::string("  "));
  rt.declarePublic("W", Value::string(""));
  rt.declarePublic("U", Value::logical(true));
  rt.declarePublic("GL", Value::newArray());
  // Built directly, since the inner field sits on row 5. Its object goes into the array GL, which
  // is how the script hands it to READMODAL.
  GetPtr inner = GetField::make(rt, 5, 0, xb::compileBlock(rt, "{|x| IIF(x == NIL, INNER, INNER := x)}"), "INNER");
  rt.getVar("GL").arrayPtr()->items.push_back(inner->self());
  auto gets = three();
  gets.resize(1);
  // The VALID runs a read of its own that changes nothing.
  gets[0]->postBlock = block("{|o| READMODAL(GL), W := READVAR(), U := UPDATED(), .T.}");
  // The first Enter leaves A and starts its VALID; the second is used up by the inner read. Back
  // in the outer read, READVAR() must name A again and UPDATED() must be true for the x, although
  // the inner read changed nothing.
  EXPECT_TRUE(read(gets, "x{Enter}{Enter}"));
  EXPECT_EQ(rt.getVar("W").asString(), "A");
  EXPECT_TRUE(rt.getVar("U").asBool());
}

// ---------------------------------------------------------------- scripts

TEST_F(GetTest, ScriptsDriveTheFieldAsAnObject) {
  rt.declarePublic("V", Value::string("abc  "));
  rt.declarePublic("O", Value());
  eval("O := GETNEW(3, 4, MEMVARBLOCK('V'), 'V', '@!', 'W/R,R/W')");
  EXPECT_EQ(eval("O:cargo[4]").asInt(), con::kGetNew);
  EXPECT_EQ(eval("LEN(O:cargo)").asInt(), 8);
  eval("O:setFocus():end():insert('x')");
  EXPECT_EQ(eval("O:buffer").asString(), "ABCX ");
  EXPECT_EQ(eval("O:pos").asInt(), 5);
  eval("O:pos := 1");
  eval("O:overStrike('q')");
  eval("O:assign()");
  EXPECT_EQ(rt.getVar("V").asString(), "QBCX ");
  // The fourth cargo element is the field's status, so writing it from script changes what
  // status() returns in C++.
  eval("O:cargo[4] := 3");
  GetPtr g = con::getOf(rt.getVar("O"));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->status(), con::kGetValid);
  EXPECT_EQ(vt->text(3, 4, 5), "QBCX ");
  EXPECT_EQ(eval("O:row").asInt(), 3);
  EXPECT_EQ(eval("O:type").asString(), "C");
  EXPECT_TRUE(eval("O:changed").asBool());
  // Undo reaches past assign(): the variable itself gets back the value it had before editing.
  eval("O:undo()");
  EXPECT_EQ(rt.getVar("V").asString(), "abc  ");
}

TEST_F(GetTest, ReaderSettingsFunctions) {
  rt.settings.insert = false;
  // A call with an argument returns the old setting and then stores the new one, so the first
  // result is false although insert mode is now on.
  EXPECT_FALSE(eval("READINSERT(.T.)").asBool());
  EXPECT_TRUE(rt.settings.insert);
  EXPECT_TRUE(eval("READINSERT()").asBool());
  EXPECT_FALSE(eval("READEXIT(.T.)").asBool());
  EXPECT_TRUE(rt.settings.exitKeys);
  // @ ... GET with no block reaches the variable by name.
  rt.declarePublic("Q", Value::string("zz"));
  // __GET is given no coordinates and takes the console's cursor position as the field's row and
  // column.
  con.setpos(4, 7);
  GetPtr g = con::getOf(eval("__GET(NIL, 'Q', '@!')"));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->row, 4);
  EXPECT_EQ(g->col, 7);
  EXPECT_EQ(g->varGet().asString(), "zz");
}

}  // namespace
