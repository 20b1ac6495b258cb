// Menu bars and pull-downs on the virtual console: geometry and drawing, the
// bar loop in automatic mode and with on-focus actions, pull-down keys with
// shortcuts and separators, long lists, the menu help.
#include <gtest/gtest.h>

#include "frame/menus.h"
#include "menu_fixture.h"

namespace screentest {
namespace {

// Builds menu bars, pull-downs and button rows by script expressions, runs them with typed keys
// and checks the result, the selection left in the window, the actions logged and the screens
// captured on the way. SetUp makes the shared command lists; run assigns W if given an expression,
// clears the log and the shots, queues the keys and starts the window. The selection lives in
// element 13 of W and outlasts a run, so tests either build W afresh or rely on where the last run
// stopped. Exit keys are set between building a window and running it.
class Menus : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // What an action returns decides whether the bar goes on: .T. keeps it running and .F. ends
    // it. 'Trei' is the one that ends it.
    ev("CMDS := {Z_NEWBCMD('Unu', {|| AADD(LOG, 'unu'), .T.}), Z_NEWBCMD('Doi', {|| AADD(LOG, 'doi'), .T.}),"
       " Z_NEWBCMD('Trei', {|| AADD(LOG, 'trei'), .F.})}");
    // The run of CHR(196) is a separator that the highlight skips, yet it counts as an item, so
    // 'Inchide' is number 3.
    ev("SUB1 := {Z_NEWPCMD('Deschide', {|| AADD(LOG, 'deschide')}), Z_NEWPCMD(REPLICATE(CHR(196), 8)),"
       " Z_NEWPCMD('Inchide', {|| AADD(LOG, 'inchide')})}");
    ev("SUB2 := {Z_NEWPCMD('Copiaza', {|| AADD(LOG, 'copiaza')})}");
    ev("ESCRESULT := .F.");
  }
  // Without an expression the present W is run again with its selection and exit keys. LOG is
  // emptied after W is built, so it holds only what the run itself did.
  Value run(const std::string& keys, const std::string& expr = "") {
    if (!expr.empty()) ev("W := " + expr);
    shots.clear();
    ev("LOG := {}");
    vt->type(keys);
    return ev("Z_POPUPWINDOW(W)");
  }
  int num(const std::string& e) { return (int)ev(e).asInt(); }
  std::string geometry() { return at(num("W[2]"), num("W[3]")) + "-" + at(num("W[4]"), num("W[5]")); }
  // Gives the command and, if the selection has a second element, the pull-down item, as in "1,3".
  // A command without a pull-down shows 0 there.
  std::string sel() {
    std::string s = std::to_string(num("W[13][1]"));
    if (ev("LEN(W[13])").asInt() >= 2) s += "," + std::to_string(num("W[13][2]"));
    return s;
  }
  static std::string shown(const Value& v) {
    if (v.isNil()) return "NIL";
    if (v.isLogical()) return v.asBool() ? ".T." : ".F.";
    return v.isString() ? v.asString() : "?";
  }
  // The bar of three pull-downs: Enter accepts, Esc's action is logged and answers ESCRESULT.
  void fileBar(const char* type = "O") {
    // Starts on the first command with no item chosen yet. Since Enter is an exit key here, it
    // ends the bar without running the chosen command's own action, and 'iesire' is never logged.
    ev(std::string("W := Z_NEWMENUBAR('") + type +
       "', 2, 10, , , , , {Z_NEWBCMD('Fisier', SUB1), Z_NEWBCMD('Editare', SUB2),"
       " Z_NEWBCMD('Iesire', {|| AADD(LOG, 'iesire'), .T.})}, {1, 0})");
    ev("Z_SETEXITKEY(W, Z_NEWKEY(13, 'Enter      - Acceptare', {|| .T.}))");
    ev("Z_SETEXITKEY(W, Z_NEWKEY(27, 'Esc        - Terminare', {|| AADD(LOG, 'esc'), ESCRESULT}))");
  }
};

TEST_F(Menus, BarGeometry) {
  struct Case {
    const char* expr;
    const char* geometry;
    const char* columns;
    int textRow;
    const char* sel;
  } cases[] = {
      {"Z_NEWMENUBAR('', 2, 10, , , , , CMDS, {7, 0})", "2,10-4,23", "11,15,19", 3, "3,0"},
      // Without a left column the bar is centred.
      {"Z_NEWMENUBAR('', , , , , , , CMDS)", "1,32-3,45", "33,37,41", 2, "1,0"},
      {"Z_NEWMENUBAR('O-', 1, 0, , 79, 'Titlu', , CMDS, {2, 0})", "1,0-5,79", "1,5,9", 4, "2,0"},
      // A right edge short of the commands is moved out.
      {"Z_NEWMENUBAR('', 1, 5, , 8, , , CMDS)", "1,5-3,18", "6,10,14", 2, "1,0"},
  };
  // In the first case the text starts one column inside the frame, and each command takes its
  // length and a separator: 11, 11 + 4 = 15, 15 + 4 = 19, with the right edge at 19 + 4 = 23. A
  // starting command of 7 is cut to the last one, 3. A title and its rule move the text two rows
  // down.
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    ev(std::string("W := ") + c.expr);
    EXPECT_EQ(geometry(), c.geometry);
    // Element 14 holds the column of each command's text and then the row they share, which is
    // what drawing and mouse hits have to agree on.
    EXPECT_EQ(std::to_string(num("W[14][1][1]")) + "," + std::to_string(num("W[14][1][2]")) + "," +
                  std::to_string(num("W[14][1][3]")),
              c.columns);
    EXPECT_EQ(num("W[14][2]"), c.textRow);
    EXPECT_EQ(sel(), c.sel);
    EXPECT_EQ(ev("W[1]").asString().find('b') != std::string::npos, true);
  }
}

TEST_F(Menus, BarDrawing) {
  loadPalettes();
  noMouse();
  run("{Esc}", "Z_NEWMENUBAR('', 2, 10, , , , , CMDS, {2, 0})");
  const Snapshot& s = shots[0];
  EXPECT_EQ(s.text[2].substr(10, 14), "\xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF");
  // The literal is split since the D of "Doi" is a hex digit and would run on into the \xB3
  // escape.
  EXPECT_EQ(s.text[3].substr(10, 14),
            "\xB3Unu\xB3"
            "Doi\xB3Trei\xB3");
  EXPECT_EQ(s.text[4].substr(10, 14), "\xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xD9");
  const int pal = num("W[24]");
  // The bar starts on command 2, so the cell at column 15, the D of "Doi", has the highlight
  // colour, while column 11 has the plain one and column 14 that of the separators.
  EXPECT_EQ((con::Attr)s.attrs[3][15], colourOf(pal, 3));
  EXPECT_EQ((con::Attr)s.attrs[3][11], colourOf(pal, 2));
  EXPECT_EQ((con::Attr)s.attrs[3][14], colourOf(pal, 9));
  EXPECT_NE(s.text[24].find("Shift F1-ajutor, ENTER-acceptare, ESC-revenire"), std::string::npos);

  // Titled: the joints above the separators stand on the title's line.
  run("{Esc}", "Z_NEWMENUBAR('O-', 1, 0, , 79, 'Titlu', , CMDS)");
  const Snapshot& t = shots[0];
  EXPECT_EQ(t.text[1][4], '\xC4');
  EXPECT_EQ(t.text[2].substr(37, 5), "Titlu");
  EXPECT_EQ(t.text[3][0], '\xC3');
  EXPECT_EQ(t.text[3][4], '\xC2');
  EXPECT_EQ(t.text[3][79], '\xB4');
  EXPECT_EQ(t.text[4].substr(0, 20),
            "\xB3Unu\xB3"
            "Doi\xB3Trei       ");
  EXPECT_EQ(t.text[5][8], '\xC1');
}

TEST_F(Menus, BarOfActions) {
  struct Case {
    std::string keys;
    const char* enter;  // Enter's exit action, "" when Enter is no exit key
    const char* result;
    int current;
    const char* log;
    size_t signals;
  } cases[] = {
      {"{Right}{Enter}{Esc}", "", ".F.", 2, "doi", 0},
      // An action answering .F. ends the bar.
      {"{Left}{Enter}", "", ".F.", 3, "trei", 0},
      {"{End}{Left}{Enter}{Home}{Enter}{Esc}", "", ".F.", 1, "doi,unu", 0},
      {"q{Esc}", "", ".F.", 1, "", 1},
      {"{MouseMove 3,16}{Esc}", "", ".F.", 2, "", 0},
      {"{LeftDown 3,20}", "", ".F.", 3, "trei", 0},
      // Enter as exit key: the bar ends with its action; the command's own is not run.
      {"{Right}{Enter}", "{|| 'ales'}", "ales", 2, "", 0},
      {"{LeftDown 3,20}", "{|| 'ales'}", "ales", 3, "", 0},
  };
  // Left from the first command wraps to the third, whose .F. ends the bar at once, so that script
  // needs no Esc. Where Enter is an exit key, a click on a command counts as Enter: the bar
  // answers 'ales' and the command's action stays out of the log.
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ev("W := Z_NEWMENUBAR('', 2, 10, , , , , CMDS, {1, 0})");
    if (*c.enter) ev(std::string("Z_SETEXITKEY(W, Z_NEWKEY(13, '', ") + c.enter + "))");
    // Signals add up over the whole test, so only the difference belongs to this case.
    const size_t before = signals();
    EXPECT_EQ(shown(run(c.keys)), c.result);
    EXPECT_EQ(num("W[13][1]"), c.current);
    EXPECT_EQ(log(), c.log);
    EXPECT_EQ(signals() - before, c.signals);
  }
  // The Esc button asks what the Esc key asks.
  ev("W := Z_NEWMENUBAR('', 2, 10, , , , , CMDS, {1, 0})");
  // This run serves only to get a screen on which the Esc button can be found. W is then used
  // again with an Esc action, and NIL from that action must come back as the bar's result.
  run("{Esc}");
  const Spot x = statusButton(shots[0], "Esc");
  ASSERT_TRUE(x.found());
  ev("Z_SETEXITKEY(W, Z_NEWKEY(27, '', {|| AADD(LOG, 'esc'), NIL}))");
  EXPECT_EQ(shown(run("{LeftDown " + at(x.row, x.col) + "}")), "NIL");
  EXPECT_EQ(log(), "esc");
}

TEST_F(Menus, AutomaticModeOpensPulldownsAsTheHighlightMoves) {
  struct Case {
    std::string keys;
    const char* escResult;
    const char* result;
    const char* sel;
    const char* log;
  } cases[] = {
      {"{Down}{Enter}", ".F.", ".T.", "1,3", ""},        // Down skips the separator
      {"{Down}{Down}{Enter}", ".F.", ".T.", "1,1", ""},  // and wraps
      {"{Up}{Up}{Enter}", ".F.", ".T.", "1,1", ""},
      {"{Right}{Enter}", ".F.", ".T.", "2,1", ""},
      {"{Right}{Right}{Enter}", ".F.", ".T.", "3,0", ""},
      // Right on the last command wraps to the first and opens its pull-down.
      {"{Left}{Right}{Down}{Enter}", ".F.", ".T.", "1,3", ""},
      // Esc in the pull-down is the bar's Esc, run once.
      {"{Esc}", ".F.", ".F.", "1,1", "esc"},
      {"{Esc}", "NIL", "NIL", "1,1", "esc"},
      {"{MouseMove 3,19}{Enter}", ".F.", ".T.", "2,1", ""},
      {"{LeftDown 10,13}", ".F.", ".T.", "1,3", ""},
  };
  // Down goes from item 1 over the separator to 3, and a second Down wraps to 1. The third command
  // has no pull-down, so its selection reads "3,0". A click on row 10 hits item 3, since the items
  // stand on rows 8, 9 and 10.
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    fileBar();
    // The Esc block reads this variable when the key is pressed, so setting it after the bar is
    // built still works.
    ev(std::string("ESCRESULT := ") + c.escResult);
    EXPECT_EQ(shown(run(c.keys)), c.result);
    EXPECT_EQ(sel(), c.sel);
    EXPECT_EQ(log(), c.log);
  }
  // Under the command: two rows below the bar, one more for an "O" bar, from the column before it.
  fileBar();
  run("{Enter}");
  Spot p = find(shots[0], " Deschide ");
  EXPECT_EQ(at(p.row, p.col), at(8, 11));
  EXPECT_EQ(shots[0].text[7][10], '\xDA');
  EXPECT_EQ(shots[0].text[9].substr(11, 10), " " + std::string(8, '\xC4') + " ");
  fileBar("");
  run("{Enter}");
  EXPECT_EQ(find(shots[0], " Deschide ").row, 7);
  // The bar remembers the pull-down item.
  loadPalettes();
  fileBar();
  run("{Down}{Enter}");
  // Enter alone must give item 3 again, because the first run left it in W. The colours then prove
  // that row 10 is highlighted and not row 8, where the first item stands.
  EXPECT_EQ(shown(run("{Enter}")), ".T.");
  EXPECT_EQ(sel(), "1,3");
  EXPECT_NE((con::Attr)shots[0].attrs[10][12], (con::Attr)shots[0].attrs[8][12]);
}

TEST_F(Menus, OnFocusActionsAndPulldownsOpenedWithEnter) {
  noMouse();
  // With on-focus actions in its commands the bar no longer opens pull-downs by itself: Enter
  // opens them. It is built anew for each case so that the highlight starts on the first command.
  auto bar = [&] {
    ev("W := Z_NEWMENUBAR('', 2, 10, , , , , {Z_NEWBCMD('Fisier', SUB1, , {|w| AADD(LOG, 'f1')}),"
       " Z_NEWBCMD('Editare', SUB2, , {|w| AADD(LOG, 'f2')}),"
       " Z_NEWBCMD('Iesire', {|| AADD(LOG, 'iesire'), .T.}, , {|w| AADD(LOG, 'f3')})}, {1, 0})");
  };
  struct Case {
    const char* keys;
    const char* log;
  } cases[] = {
      // The on-focus action runs at the first pause after the arrival.
      {"{Wait 0.5}{Right}{Wait 0.5}{Left}{Wait 0.5}{Esc}", "f1,f2,f1"},
      {"{Right}{Right}{Wait 0.5}{Enter}{Esc}", "f3,iesire"},
      // Esc in the pull-down comes back to the bar; Enter there runs the item and keeps it open.
      {"{Wait 0.5}{Enter}{Esc}{Esc}", "f1"},
      {"{Wait 0.5}{Enter}{Down}{Enter}{Esc}{Esc}", "f1,inchide"},
  };
  // Two quick Rights pass over the second command without a pause, so "f2" is not logged and "f3"
  // is the first entry. Where a pull-down is open, one Esc closes it and another ends the bar,
  // which is why those scripts have two.
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    bar();
    EXPECT_EQ(shown(run(c.keys)), ".F.");
    EXPECT_EQ(log(), c.log);
    EXPECT_EQ(vt->pending(), 0u);
  }
  bar();
  // The status line has to follow the highlight: Enter means "meniu" on a command with a
  // pull-down, and "acceptare" both inside the pull-down and on a plain command.
  run("{Wait 0.5}{Enter}{Esc}{Right}{Right}{Esc}");
  Snapshot s;
  ASSERT_TRUE(findShown(" Deschide ", &s).found());
  EXPECT_NE(s.text[24].find("Shift F1-ajutor, ENTER-acceptare, ESC-revenire"), std::string::npos);
  EXPECT_NE(shots[0].text[24].find("Shift F1-ajutor, ENTER-meniu, ESC-revenire"), std::string::npos);
  EXPECT_NE(shots.back().text[24].find("Shift F1-ajutor, ENTER-acceptare, ESC-revenire"), std::string::npos);
}

TEST_F(Menus, PulldownGeometry) {
  struct Case {
    const char* expr;
    const char* geometry;
  } cases[] = {
      {"Z_NEWPULLDOWN('', , , , , , , SUB1)", "9,34-13,45"},
      {"Z_NEWPULLDOWN('', , , , , 'Alege fisier', , SUB1)", "8,32-14,47"},
      {"Z_NEWPULLDOWN('', 2, , , 50, , , SUB1)", "2,39-6,50"},
      {"Z_NEWPULLDOWN('', 2.7, 5, , , , , SUB1)", "2,5-6,16"},
      {"Z_NEWPULLDOWN('', 22, 75, , , , , SUB1)", "19,68-23,79"},
  };
  // Three items and the frame take five rows, and the longest text of 8 takes 8 + 2 blanks + 2
  // sides = 12 columns, hence 34 to 45. The title adds two rows and, being 12 long, widens the
  // frame to 16. Given only a right edge of 50, the left is 50 - 11 = 39. A start at 22,75 is
  // pulled back to end at 23,79, which leaves the bottom row free.
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    ev(std::string("W := ") + c.expr);
    EXPECT_EQ(geometry(), c.geometry);
    EXPECT_NE(ev("W[1]").asString().find('p'), std::string::npos);
  }
}

TEST_F(Menus, PulldownKeysShortcutsAndSeparators) {
  ev("SUBS := {Z_NEWPCMD('Adauga', {|| AADD(LOG, 'a')}, , ASC('a')), Z_NEWPCMD('Sterge', {|| AADD(LOG, 's')}, , "
     "ASC('s')),"
     " Z_NEWPCMD('-'), Z_NEWPCMD('Listeaza', {|| AADD(LOG, 'l')}, , ASC('l'))}");
  struct Case {
    const char* keys;
    const char* enter;
    const char* result;
    int current;
    const char* log;
    size_t signals;
  } cases[] = {
      {"s{Esc}", "", ".F.", 2, "s", 0},  // a shortcut as first key runs its command
      {"{Down}s{Esc}", "", ".F.", 2, "", 1},
      {"{Up}{Enter}{Esc}", "", ".F.", 4, "l", 0},
      {"{Down}{Down}{Enter}{Enter}{Esc}", "", ".F.", 4, "l,l", 0},
      {"{End}{Home}{Enter}{Esc}", "", ".F.", 1, "a", 0},
      {"{Down}{Enter}", "{|| 'ok'}", "ok", 2, "", 0},
      {"l", "{|| 'ok'}", "ok", 4, "", 0},
      {"{LeftDown 11,37}", "{|| 'ok'}", "ok", 2, "", 0},
      {"{LeftDown 11,37}{Wait 0.3}{Esc}", "", ".F.", 2, "s", 0},
      {"{LeftDown 12,37}{Wait 0.3}{Esc}", "", ".F.", 1, "", 0},  // the separator
  };
  // A shortcut works only as the first key: after Down, "s" just sounds the signal. Down twice
  // goes 1, 2, 4 over the separator, and a command leaves the pull-down open, so a second Enter
  // logs 'l' again. The pause after a click keeps Esc out of the short wait for a double click, in
  // which other keys are dropped.
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ev("W := Z_NEWPULLDOWN('', , , , , , , SUBS, {1})");
    if (*c.enter) ev(std::string("Z_SETEXITKEY(W, Z_NEWKEY(13, '', ") + c.enter + "))");
    const size_t before = signals();
    EXPECT_EQ(shown(run(c.keys)), c.result);
    EXPECT_EQ(num("W[13][1]"), c.current);
    EXPECT_EQ(log(), c.log);
    EXPECT_EQ(signals() - before, c.signals);
  }
  // A pull-down without commands can't be run: it sounds one signal and answers NIL without asking
  // for a key.
  const size_t before = signals();
  EXPECT_EQ(shown(run("", "Z_NEWPULLDOWN('', , , , , , , {})")), "NIL");
  EXPECT_EQ(signals() - before, 1u);
}

TEST_F(Menus, LongPulldownScrolls) {
  loadPalettes();
  ev("L := {}, AEVAL(ARRAY(40), {|x, i| AADD(L, Z_NEWPCMD('Element ' + STRZERO(i, 2)))})");
  // The window fills rows 0 to 23, which leaves 22 rows for items. End therefore shows 40 - 22 + 1
  // = 19 up to 40, and Up from the first item wraps to that same last page.
  run("{End}{Home}{Up}{Esc}", "Z_NEWPULLDOWN('', , , , , , , L)");
  EXPECT_EQ(geometry(), "0,33-23,46");
  // One shot for each key awaited: the opening screen, then those after End, Home and Up. The
  // checks below index by that order.
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(find(shots[0], " Element 01 ").row, 1);
  EXPECT_EQ(find(shots[0], " Element 22 ").row, 22);
  EXPECT_FALSE(find(shots[0], " Element 23 ").found());
  EXPECT_EQ(find(shots[1], " Element 40 ").row, 22);
  EXPECT_EQ(find(shots[1], " Element 19 ").row, 1);
  EXPECT_EQ(find(shots[2], " Element 01 ").row, 1);
  EXPECT_EQ(find(shots[3], " Element 40 ").row, 22);
  EXPECT_EQ(num("W[13][1]"), 40);
  EXPECT_NE((con::Attr)shots[3].attrs[22][35], (con::Attr)shots[3].attrs[21][35]);
}

TEST_F(Menus, ButtonRowOnOneRow) {
  ev("W := Z_NEWBUTTON('', 5, 10, , , , , {Z_NEWPCMD('Da', {|| AADD(LOG, 'da')}), Z_NEWPCMD('Nu', {|| AADD(LOG, "
     "'nu')})})");
  // The two texts take four cells apiece with their blanks and one cell lies between them: 9
  // inside, 11 with the sides, columns 10 to 20.
  EXPECT_EQ(geometry(), "5,10-7,20");
  EXPECT_EQ(shown(run("{Right}{Enter}{Esc}")), ".F.");
  EXPECT_EQ(log(), "nu");
  EXPECT_EQ(shots[0].text[6].substr(11, 9), " Da   Nu ");
}

// A pull-down command that closes its menu closes its pull-down and its bar,
// which returns the command's result; the menu around them goes on.
TEST_F(Menus, PulldownCommandClosesItsBarOnly) {
  noMouse();
  // Gives the script a way to call closeMenu; its argument becomes the result of the menu that is
  // closed.
  rt.registerFunction("T_CLOSE", [](xb::Runtime& rt, xb::Args& a) {
    frame::closeMenu(rt, a[0]);
    return Value();
  });
  ev("VEDERI := {Z_NEWPCMD('Unu', {|| AADD(LOG, 'unu')}), Z_NEWPCMD('Doi', {|| AADD(LOG, 'doi'), T_CLOSE('ales')})}");
  // The outer bar logs what the inner menu returned and stays open, then 'Gata' ends it. If
  // closing reached too far, 'gata' would never be logged.
  ev("W := Z_NEWMENUBAR('', 2, 10, , , , , {Z_NEWBCMD('Intra', {|| AADD(LOG, Z_POPUPWINDOW(IN)), .T.}),"
     " Z_NEWBCMD('Gata', {|| AADD(LOG, 'gata'), .F.})})");
  struct Case {
    const char* inner;
    const char* keys;
  } cases[] = {
      // Pull-downs that open as the highlight moves.
      {"Z_NEWMENUBAR('', 6, 10, , , , , {Z_NEWBCMD('Vederi', VEDERI)})", "{Enter}{Enter}{Down}{Enter}{Right}{Enter}"},
      // A pull-down opened with Enter, beside an on-focus action.
      {"Z_NEWMENUBAR('', 6, 10, , , , , {Z_NEWBCMD('Vederi', VEDERI, , {|| NIL})})",
       "{Enter}{Wait 0.5}{Enter}{Enter}{Down}{Enter}{Right}{Enter}"},
  };
  // The inner Enter runs 'unu' and keeps the pull-down open; Down and Enter run 'doi', which
  // closes the pull-down and the inner bar with 'ales'. The remaining Right and Enter must reach
  // the outer bar, giving "unu,doi,ales,gata". The queue and the typed-ahead keys are checked so
  // that closing leaves no key behind.
  for (auto& c : cases) {
    SCOPED_TRACE(c.inner);
    ev(std::string("IN := ") + c.inner);
    // The outer bar is shared by both cases and the first leaves it on 'Gata', so the highlight is
    // put back.
    ev("W[13] := {1, 0}");
    EXPECT_EQ(shown(run(c.keys)), ".F.");
    EXPECT_EQ(log(), "unu,doi,ales,gata");
    EXPECT_EQ(vt->pending(), 0u);
    EXPECT_TRUE(typedAhead().empty());
  }
  // A pull-down of its own returns the result itself.
  EXPECT_EQ(shown(run("{Down}{Enter}{Esc}", "Z_NEWPULLDOWN('', 5, 10, , , , , VEDERI)")), "ales");
  EXPECT_EQ(log(), "doi");
  // The Esc is still waiting because the pull-down had already ended with its command.
  EXPECT_EQ(vt->pending(), 1u);
}

TEST_F(Menus, PulldownWindowLeavesNoWaitLine) {
  std::string bottom;
  rt.registerFunction("PEEKBOTTOM", [&](xb::Runtime&, xb::Args&) {
    bottom = current().text[24];
    return Value();
  });
  noMouse();
  ev("TW := Z_NEWWINDOW('f', 2, 0, 20, 79), TW[21] := 'Starea ferestrei', Z_CREATEWINDOW(TW), Z_ACTWINDOW(TW)");
  for (const char* how : {"Z_PULLDOWNWINDOW", "Z_POPUPWINDOW"}) {
    SCOPED_TRACE(how);
    // Element 28 is a block called while the pull-down runs, which lets the bottom row be read
    // before the menu goes away.
    ev("P := Z_NEWPULLDOWN('', , , , , , , SUB1), P[28] := {|w| PEEKBOTTOM()}");
    vt->type("{Esc}");
    EXPECT_FALSE(ev(std::string(how) + "(P)").asBool());
    // Only Z_POPUPWINDOW puts the wait notice on the bottom row. After either call the window
    // below must be active again with its own status text.
    EXPECT_EQ(bottom.find("Asteptati !") != std::string::npos, std::string(how) == "Z_POPUPWINDOW");
    EXPECT_TRUE(ev("Z_ACTWINDOW() == TW").asBool());
    EXPECT_NE(current().text[24].find("Starea ferestrei"), std::string::npos);
  }
}

TEST_F(Menus, MenuHelpNavigationPageFollowsTheWindow) {
  const std::string arrows = "\x1A , \x1B      - comanda dreapta, stinga";
  const std::string upDown = "\x18 , \x19      - optiune sus, jos";
  // The same help call words its page by the window's state: a command whose pull-down opens with
  // Enter, one whose pull-down is already open, a plain command and a pull-down on its own. The up
  // and down line appears only where there are items to move through.
  struct Case {
    const char* window;
    std::vector<std::string> lines;
  } cases[] = {
      {"Z_NEWMENUBAR('', 2, 10, , , , , {Z_NEWBCMD('Fisier', SUB1, , {|| NIL}), Z_NEWBCMD('Iesire', {|| .T.})})",
       {arrows, "Home, End  - prima, ultima comanda", "Enter      - meniu"}},
      {"Z_NEWMENUBAR('', 2, 10, , , , , {Z_NEWBCMD('Fisier', SUB1), Z_NEWBCMD('Iesire', {|| .T.})})",
       {arrows, upDown, "Home, End  - prima, ultima optiune", "Enter      - acceptare comanda+optiune"}},
      {"Z_NEWMENUBAR('', 2, 10, , , , , {Z_NEWBCMD('Fisier', SUB1), Z_NEWBCMD('Iesire', {|| .T.})}, {2})",
       {arrows, "Home, End  - prima, ultima comanda", "Enter      - acceptare comanda"}},
      {"Z_NEWPULLDOWN('', , , , , , , SUB1)",
       {upDown, "Home, End  - prima, ultima optiune", "Enter      - acceptare optiune"}},
  };
  bool firstCall = true;
  for (auto& c : cases) {
    SCOPED_TRACE(c.window);
    ev(std::string("H := ") + c.window);
    // Cleared by hand because run is not used here; a page from the previous case could otherwise
    // be found instead.
    shots.clear();
    // The page chosen last is offered first the next time.
    vt->type(firstCall ? "{Down}{Enter}{Esc}" : "{Enter}{Esc}");
    firstCall = false;
    ev("Z_HLPMENU(H)");
    Snapshot s;
    Spot first = findShown(c.lines[0], &s);
    ASSERT_TRUE(first.found());
    // The title stands two rows above the first line, with the rule between them. The corner
    // looked for below the last line shows that the page holds no further lines.
    EXPECT_EQ(find(s, "Taste de navigare si selectare").row, first.row - 2);
    for (size_t i = 1; i < c.lines.size(); ++i) EXPECT_EQ(find(s, c.lines[i]).row, first.row + (int)i) << c.lines[i];
    EXPECT_EQ(s.text[size_t(first.row) + c.lines.size()][size_t(first.col - 2)], '\xC0');
  }
  // Shift-F1 in a bar's own pull-down explains the bar.
  fileBar();
  run("{Shift-F1}{Enter}{Esc}{Esc}");
  EXPECT_TRUE(everShown("Enter      - acceptare comanda+optiune"));
}

// Asked while the bar runs, the navigation page explains the command highlighted then, not
// the one current when the bar opened.
TEST_F(Menus, MenuHelpOfARunningBarFollowsTheHighlight) {
  noMouse();
  // The blank after "comanda" matters: it keeps the text from matching the longer "acceptare
  // comanda+optiune" line.
  struct Case {
    const char* start;
    const char* move;
    const char* said;
    const char* notSaid;
  } cases[] = {
      {"{1, 0}", "{Right}", "Enter      - acceptare comanda ", "Enter      - meniu"},
      {"{2, 0}", "{Left}", "Enter      - meniu", "Enter      - acceptare comanda "},
  };
  // The highlight moves away from the starting command before help is asked for, so a page built
  // from the opening selection would show notSaid.
  for (auto& c : cases) {
    SCOPED_TRACE(c.move);
    ev(std::string("W := Z_NEWMENUBAR('', 2, 10, , , , , {Z_NEWBCMD('Fisier', SUB1, , {|| NIL}),"
                   " Z_NEWBCMD('Iesire', {|| .T.}, , {|| NIL})}, ") + c.start + ")");
    // The navigation page is the index's second entry.
    run(std::string("{Wait 0.5}") + c.move + "{Wait 0.5}{Shift-F1}{Home}{Down}{Enter}{Esc}{Esc}");
    EXPECT_EQ(vt->pending(), 0u);
    EXPECT_TRUE(everShown(c.said));
    EXPECT_FALSE(everShown(c.notSaid));
  }
}

}  // namespace
}  // namespace screentest

namespace screentest {
namespace {

TEST_F(Menus, RunningWindowsNameTheirHelpContext) {
  rt.declarePublic("Z_DOCOPEL", Value::string("ecran"));
  // Logs the help context in force while the action runs, with "/bar" added when an array named
  // PARANTW is visible to it. The .T. keeps a bar open, so Esc is still needed there.
  const char* note = "{|| AADD(LOG, Z_DOCOPEL + IIF(TYPE('PARANTW') == 'A', '/bar', '')), .T.}";
  struct Case {
    std::string window;
    const char* keys;
    const char* log;
  } cases[] = {
      {std::string("Z_NEWMENUBAR('', 2, 10, , , , , {Z_NEWBCMD('Unu', ") + note + ")})", "{Enter}{Esc}",
       "wmenubar/bar"},
      {std::string("Z_NEWMENUBAR('K', 2, 10, , , , , {Z_NEWBCMD('Unu', ") + note + ")})", "{Enter}{Esc}", "ecran/bar"},
      {std::string("Z_NEWPULLDOWN('', , , , , , , {Z_NEWPCMD('Unu', ") + note + ")})", "{Enter}{Esc}", "wpulld"},
      {std::string("Z_NEWPULLDOWN('K', , , , , , , {Z_NEWPCMD('Unu', ") + note + ")})", "{Enter}{Esc}", "ecran"},
  };
  // A running window puts its own name in Z_DOCOPEL, while the type letter 'K' keeps the caller's
  // "ecran". PARANTW is seen under a bar in both forms, but not under a pull-down of its own.
  for (auto& c : cases) {
    SCOPED_TRACE(c.window);
    run(c.keys, c.window);
    EXPECT_EQ(log(), c.log);
  }
  // These windows are given no commands with actions, so the note hangs on the Enter exit key
  // instead.
  for (auto [window, context] : {std::pair{"Z_NEWOPTIONS('', , , , , , , {{'x'}, {' Ok '}})", "wopt"},
                                 std::pair{"Z_NEWMESSAGE('', , , , , , , {'x'})", "wmes"},
                                 std::pair{"Z_NEWMESSAGE('K', , , , , , , {'x'})", "ecran"}}) {
    SCOPED_TRACE(window);
    ev(std::string("W := ") + window);
    ev(std::string("Z_SETEXITKEY(W, Z_NEWKEY(13, '', ") + note + "))");
    run("{Enter}");
    EXPECT_EQ(log(), context);
  }
  // The caller's context must be back after all the runs.
  EXPECT_EQ(ev("Z_DOCOPEL").asString(), "ecran");
}

}  // namespace
}  // namespace screentest
