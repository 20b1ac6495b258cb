// Key records, the key reader with function and global keys, double
// clicks, the global-key switch, the key help lists and the function-key menu.
#include <gtest/gtest.h>

#include "frame/keys.h"
#include "screen_fixture.h"

namespace screentest {
namespace {

// Drives the key reader and the key lists through script expressions run by ev, with keys typed
// ahead on the virtual console. Key actions append to the runtime variable LOG, so a test sees
// which of them ran and in what order, while the reader's return value tells which key came out.
// SetUp replaces Z_IDLE, which the reader calls around its waits, and that hook sees screens
// already gone when ev returns. Windows are created and then activated before keys are read,
// because calls that leave out the window work on the active one.
class Keys : public ScreenTest {
 protected:
  std::vector<std::string> idles;
  bool helpSeen = false;
  void SetUp() override {
    ScreenTest::SetUp();
    ev("LOG := {}");
    // Runs from inside a read, so it can look at the glass while a help list is up. helpSeen is
    // only ever set here, so one sighting is enough and later calls can't undo it.
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime&, xb::Args& a) {
      idles.push_back(a.str(0));
      for (int r = 0; r < 25; ++r)
        if (vt->line(r).find("Taste functionale") != std::string::npos) helpSeen = true;
      return Value::logical(false);
    });
    // A routine that reads a key, so that key actions see who called.
    rt.registerFunction("CALLER", [](xb::Runtime& rt, xb::Args&) { return rt.call("Z_INKEY", {Value::integer(0)}); });
  }
  // Joins the strings in LOG with commas, giving "" for an empty array, so order and repetition
  // are compared as well as presence.
  std::string log() {
    std::string s;
    for (auto& v : ev("LOG").arrayPtr()->items) s += (s.empty() ? "" : ",") + v.asString();
    return s;
  }
  // Counts over the console's whole life, so callers take the count before and after and compare
  // the difference.
  size_t tonesAt(double f) {
    size_t n = 0;
    for (auto& t : vt->tones()) n += t.frequency == f;
    return n;
  }
};

TEST_F(Keys, RecordsAreAddedReplacedInPlaceAndDeleted) {
  ev("W := Z_NEWWINDOW('f', 2, 2, 10, 40), Z_CREATEWINDOW(W), Z_ACTWINDOW(W)");
  // Every window starts with Esc and Shift-F1.
  EXPECT_EQ(ev("W[10][1][2]").asString(), "Esc        - Abandonare");
  EXPECT_EQ(ev("W[11][1][1]").asNumber(), -10);
  EXPECT_FALSE(ev("EVAL(W[10][1][3])").asBool());

  // The call hands back the record it replaced. Its three elements are the key code, the help text
  // and the action block.
  ev("OLD := Z_SETFUNCKEY(W, Z_NEWKEY(-1, 'F2         - Adaugare', {|| 1}))");
  EXPECT_EQ(ev("OLD[1]").asNumber(), -1);  // nothing before: an empty record of that code
  EXPECT_EQ(ev("OLD[2]").asString(), "");
  EXPECT_TRUE(ev("OLD[3] == NIL").asBool());
  ev("Z_SETFUNCKEY(, Z_NEWKEY(-2, 'F3         - Cautare', {|| 2}))");  // the active window
  ev("OLD := Z_SETFUNCKEY(W, Z_NEWKEY(-1, 'F2         - Copiere', {|| 3}))");
  EXPECT_EQ(ev("OLD[2]").asString(), "F2         - Adaugare");
  // Element 11 is now -10 (Shift-F1), -1 and -2 in that order. A replacement that deleted and
  // appended would have moved -1 to the third place.
  EXPECT_EQ(ev("W[11][2][2]").asString(), "F2         - Copiere");  // kept its place
  EXPECT_EQ(ev("LEN(W[11])").asNumber(), 3);
  ev("Z_SETFUNCKEY(W, Z_NEWKEY(-10, ''))");  // no action: deleted
  EXPECT_EQ(ev("LEN(W[11])").asNumber(), 2);
  ev("K := NIL");
  // K goes in by reference and receives the record found, so evaluating its block proves that the
  // record of -2 came back: 2, and not the 3 of code -1.
  EXPECT_TRUE(ev("Z_ISFUNCKEY(W, -2, @K)").asBool());
  EXPECT_EQ(ev("EVAL(K[3])").asNumber(), 2);
  EXPECT_FALSE(ev("Z_ISEXITKEY(W, 13)").asBool());
  ev("Z_SETEXITKEY(W, Z_NEWKEY(13, 'Enter      - Acceptare', {|| .T.}))");
  EXPECT_TRUE(ev("Z_ISEXITKEY(, 13, @K)").asBool());
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-8, 'F9         - Calculator', {|| 9}))");
  EXPECT_TRUE(ev("Z_ISGLOBALKEY(-8, @K) .AND. EVAL(K[3]) == 9").asBool());
  EXPECT_FALSE(ev("Z_ISGLOBALKEY(-9)").asBool());
  // With no window active, the forms that leave the window out have nothing to work on and must
  // end with the message.
  ev("Z_DEACTWINDOW()");
  for (const char* e : {"Z_SETFUNCKEY(, Z_NEWKEY(-1, '', {|| 1}))", "Z_SETEXITKEY(, Z_NEWKEY(13, '', {|| 1}))",
                        "Z_ISFUNCKEY(, -1)", "Z_HLPFUNCKEYS()"})
    EXPECT_EQ(endOf([&] { ev(e); }), "2:Nu exista fereastra activa !") << e;
}

TEST_F(Keys, ReaderRunsFunctionKeysThenGlobalKeys) {
  ev("W := Z_NEWWINDOW('f', 2, 2, 10, 40), Z_CREATEWINDOW(W), Z_ACTWINDOW(W)");
  // The block's first argument is the name of the routine that called the reader, which is why the
  // log shows "w:CALLER". Code -1 is also set as a global key below, and the window's own record
  // must win.
  ev("Z_SETFUNCKEY(W, Z_NEWKEY(-1, 'F2         - Adaugare', {|p, l, v| AADD(LOG, 'w:' + p)}))");
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-1, 'F2         - Global', {|| AADD(LOG, 'g2')}))");
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-8, 'F9         - Calculator', {|| AADD(LOG, 'g9')}))");
  struct Case {
    const char* keys;
    const char* stable;  // element 26
    int result;
    const char* log;
    size_t refusals;
  } cases[] = {
      {"{F2}{F9}a", "NIL", 'a', "w:CALLER,g9", 0},
      {"{F9}{F2}{F9}b", ".T.", 'b', "g9,w:CALLER,g9", 0},
      // A table window that is not up to date refuses its function keys only.
      {"{F2}{F9}c", ".F.", 'c', "g9", 1},
      {"{F3}", "NIL", con::key::F3, "", 0},
  };
  // A key with an action is consumed and the read goes on, so one call of CALLER works through the
  // script until a key without an action comes. In "{F2}{F9}a" both actions run and 'a' is
  // returned; F3 has no action and comes back as itself.
  for (auto& c : cases) {
    ev("LOG := {}, W[26] := " + std::string(c.stable));
    const size_t before = tonesAt(150);
    vt->type(c.keys);
    EXPECT_EQ(ev("CALLER()").asNumber(), c.result) << c.keys;
    EXPECT_EQ(log(), c.log) << c.keys;
    EXPECT_EQ(tonesAt(150) - before, c.refusals) << c.keys;
    // Element 25 keeps the key that the read returned.
    EXPECT_EQ(ev("W[25]").asNumber(), c.result) << c.keys;
  }
  // Without an active window the global keys still run.
  ev("Z_DEACTWINDOW(), LOG := {}");
  vt->type("{F2}d");
  EXPECT_EQ(ev("Z_INKEY(0)").asNumber(), 'd');
  EXPECT_EQ(log(), "g2");
  // No wait looks once; a wait gives up after its time.
  EXPECT_EQ(ev("Z_INKEY()").asNumber(), 0);
  // Time is the console's own, so the wait can be compared exactly.
  const double t = vt->time();
  EXPECT_EQ(ev("Z_INKEY(1.5)").asNumber(), 0);
  EXPECT_DOUBLE_EQ(vt->time() - t, 1.5);
  // The idle hook brackets every read.
  ASSERT_GE(idles.size(), 2u);
  // Steps through the calls in pairs, "<" before a wait and ">" after it. The size check above
  // keeps the loop from passing on an empty list.
  for (size_t i = 0; i + 1 < idles.size(); i += 2) {
    EXPECT_EQ(idles[i], "<");
    EXPECT_EQ(idles[i + 1], ">");
  }
}

TEST_F(Keys, LeftPressFollowedByADoubleClickBecomesIt) {
  struct Case {
    const char* script;
    const char* options;
    std::vector<int> keys;
  } cases[] = {
      {"{LeftDown 5,5}{LeftUp 5,5}{LeftDouble 5,5}", "", {1006}},
      {"{LeftDown 5,5}{MouseMove 5,6}{LeftUp 5,6}{LeftDouble 5,6}", "", {1006}},
      {"{LeftDown 5,5}{LeftUp 5,5}{Wait 0.3}{LeftDouble 5,5}", "", {1002, 1006}},
      {"{LeftDown 5,5}a{Wait 0.3}b", "", {1002, 'b'}},  // what comes in the wait is dropped
      {"{LeftDown 5,5}{LeftUp 5,5}{LeftDouble 5,5}", "*", {1002, 1006}},
      {"{LeftUp 1,1}{RightDown 2,2}c", "", {1004, 'c'}},  // a left release is swallowed
  };
  // Makes one read for each code expected and then requires an empty queue, so events that were to
  // be dropped or swallowed must be gone too. In the first script a single read takes the press,
  // the release and the double click and returns 1006. The "*" option returns the press at once,
  // so the double click needs a second read.
  for (auto& c : cases) {
    vt->type(c.script);
    std::vector<int> got;
    for (size_t i = 0; i < c.keys.size(); ++i)
      got.push_back((int)ev(std::string("Z_INKEY(0, '") + c.options + "')").asNumber());
    EXPECT_EQ(got, c.keys) << c.script;
    EXPECT_EQ(vt->pending(), 0u) << c.script;
  }
  // The release comes too late for the first read, which returns on the press with the button
  // still down. The second read swallows the release, updates the button state and returns 'x'.
  vt->type("{LeftDown 1,1}{Wait 0.3}{LeftUp 1,1}x");
  ev("Z_INKEY(0)");
  EXPECT_TRUE(ev("Z_MLEFTDOWN()").asBool());
  ev("Z_INKEY(0)");
  EXPECT_FALSE(ev("Z_MLEFTDOWN()").asBool());
}

TEST_F(Keys, GlobalKeysOffKeepF9AndCtrlF1) {
  for (int code : {-1, -8, -20, 301})
    ev("Z_SETGLOBALKEY(Z_NEWKEY(" + std::to_string(code) + ", '', {|| " + std::to_string(code) + "}))");
  // The switch answers with the state before the call, and without an argument it only asks. So
  // the first .F. still gives true and the second gives false.
  EXPECT_TRUE(ev("Z_SWICHGLOBALKEYS()").asBool());
  EXPECT_TRUE(ev("Z_SWICHGLOBALKEYS(.F.)").asBool());
  EXPECT_FALSE(ev("Z_SWICHGLOBALKEYS(.F.)").asBool());
  EXPECT_TRUE(ev("Z_ISGLOBALKEY(-8) .AND. Z_ISGLOBALKEY(-20)").asBool());
  EXPECT_FALSE(ev("Z_ISGLOBALKEY(-1) .OR. Z_ISGLOBALKEY(301)").asBool());
  EXPECT_FALSE(ev("Z_SWICHGLOBALKEYS(.T.)").asBool());
  // Turning the switch off hid -1 and 301 from the lookup but took nothing out of the list, which
  // keeps the order in which the keys were set.
  Value list = frame::globalKeys(rt);
  std::vector<int> codes;
  for (auto& k : list.arrayPtr()->items) codes.push_back(frame::keyCode(k));
  EXPECT_EQ(codes, (std::vector<int>{-1, -8, -20, 301}));
}

TEST_F(Keys, HelpLinesPutAKeyBeforeItsModifiedForms) {
  std::vector<std::string> in = {
      "Shift F1   - Ajutor",     "F10        - Meniu",   "Alt X      - Iesire", "Enter      - Selectare",
      "F1         - Lista",      "Ctrl F1    - Cautare", "Alt F1     - Alt",    "F2         - Adaugare",
      "Esc        - Abandonare", "Alt A      - Arhiva",  "Shift Tab  - Inapoi", "Tab        - Inainte",
  };
  // F10 comes after F2, so function keys go by number and not by text. Alt X stays before Alt A,
  // as in the input, since neither has a plain key to follow.
  std::vector<std::string> want = {
      "Enter      - Selectare", "Esc        - Abandonare", "F1         - Lista",    "Shift F1   - Ajutor",
      "Ctrl F1    - Cautare",   "Alt F1     - Alt",        "F2         - Adaugare", "F10        - Meniu",
      "Tab        - Inainte",   "Shift Tab  - Inapoi",     "Alt X      - Iesire",   "Alt A      - Arhiva",
  };
  EXPECT_EQ(frame::sortHelpLines(in), want);
  // Blanks that line a modifier up with the others do not move its key.
  EXPECT_EQ(frame::sortHelpLines({"Ctrl  F5   - Comenzi", "Ctrl  F4   - Campuri", "Shift F4   - Continut",
                                  "F5         - Cursuri", "F4         - Insumare"}),
            (std::vector<std::string>{"F4         - Insumare", "Shift F4   - Continut", "Ctrl  F4   - Campuri",
                                      "F5         - Cursuri", "Ctrl  F5   - Comenzi"}));
}

TEST_F(Keys, HelpListsAreMessageWindowsOfTheKeysWithHelp) {
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-8, 'F9         - Calculator', {|| 9}))");
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-1, 'F2         - Global', {|| 2}))");
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-2, '', {|| 3}))");
  ev("W := Z_NEWWINDOW('f', 2, 2, 10, 40)");
  ev("Z_SETFUNCKEY(W, Z_NEWKEY(-1, 'F2         - Adaugare', {|| 1}))");
  // Three records are expected out of five: the window's F2 hides the global one, and -2 has no
  // help text and is left out.
  ev("H := Z_HLPFUNCKEYS(W)");
  EXPECT_EQ(ev("H[6]").asString(), "Taste functionale");
  EXPECT_EQ(ev("H[7]").asString(), "HELP");
  EXPECT_TRUE(ev("'m' $ H[1] .AND. 'O' $ H[1]").asBool());
  std::vector<std::string> items;
  for (auto& v : ev("H[12]").arrayPtr()->items) items.push_back(v.asString());
  EXPECT_EQ(items, (std::vector<std::string>{"Shift F1   - Ajutor documentatie si taste", "F2         - Adaugare",
                                             "F9         - Calculator"}));
  // Shift-F1 does nothing inside the list itself.
  ev("K := NIL");
  EXPECT_TRUE(ev("Z_ISFUNCKEY(H, -10, @K) .AND. K[2] == '' .AND. EVAL(K[3]) == NIL").asBool());
  EXPECT_EQ(ev("Z_HLPEXITKEYS(W)[12][1]").asString(), "Esc        - Abandonare");
  EXPECT_EQ(ev("Z_HLPEXITKEYS(W)[6]").asString(), "Taste de iesire");
  // Esc was the window's one exit key. With it deleted there is nothing to list, and the result is
  // NIL instead of an empty window.
  ev("Z_SETEXITKEY(W, Z_NEWKEY(27, ''))");
  EXPECT_TRUE(ev("Z_HLPEXITKEYS(W) == NIL").asBool());

  // Shift-F1 in a window shows its key pages and gives the screen back.
  pattern();
  ev("Z_CREATEWINDOW(W), Z_ACTWINDOW(W)");
  // Taken with the window already up, so that the comparison at the end covers both the window and
  // the pattern around it.
  const Snapshot before = snap();
  vt->type("{Shift-F1}{Esc}x");
  EXPECT_EQ(ev("Z_INKEY(0)").asNumber(), 'x');
  EXPECT_TRUE(helpSeen);
  EXPECT_EQ(snap(), before);
}

TEST_F(Keys, FunctionKeyMenuRunsTheChosenAction) {
  pattern();
  ev("W := Z_NEWWINDOW('f', 2, 2, 10, 40), Z_CREATEWINDOW(W), Z_ACTWINDOW(W)");
  ev("Z_SETFUNCKEY(W, Z_NEWKEY(-1, 'F2         - Adaugare', {|| AADD(LOG, 'F2')}))");
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-1, 'F2         - Global', {|| AADD(LOG, 'global F2')}))");
  ev("Z_SETGLOBALKEY(Z_NEWKEY(-8, 'F9         - Calculator', {|| AADD(LOG, 'F9')}))");
  const Snapshot before = snap();
  struct Case {
    const char* keys;
    bool chosen;
    const char* log;
  } cases[] = {
      // Global F9, then the window's Shift-F1 and F2 (which hides the global F2).
      {"{Enter}", true, "F9"},
      {"{Down}{Down}{Enter}", true, "F2"},
      {"{Up}{Enter}", true, "F2"},       // wraps
      {"{F2}", true, "F2"},              // a first key that is a shortcut runs at once
      {"{Down}{F9}{Esc}", false, ""},    // no key action runs while the menu is open
      {"{LeftDown 13,40}", true, "F2"},  // a click on an item
      {"{Esc}", false, ""},
  };
  // The menu must leave the screen as it was and the queue empty whichever way it ends. In
  // "{Down}{F9}{Esc}" F9 is no longer the first key, so it neither chooses an item nor runs its
  // global action, and Esc ends the menu with nothing logged.
  for (auto& c : cases) {
    ev("LOG := {}");
    vt->type(c.keys);
    EXPECT_EQ(ev("Z_FX(W)").asBool(), c.chosen) << c.keys;
    EXPECT_EQ(log(), c.log) << c.keys;
    EXPECT_EQ(snap(), before) << c.keys;
    EXPECT_EQ(vt->pending(), 0u) << c.keys;
  }
}

}  // namespace
}  // namespace screentest
