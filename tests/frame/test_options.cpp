// Option windows and message windows on the virtual console: their size and
// place, what they draw, their keys and mouse buttons, pages of message
// windows and the help index.
#include <gtest/gtest.h>

#include "frame/options.h"
#include "menu_fixture.h"

namespace screentest {
namespace {

using frame::Window;

// Fixture for windows kept in the runtime variable W. Tests build W with an expression, run it on
// typed keys, then read its array elements and the collected screen shots.
class Options : public MenuTest {
 protected:
  // Runs a window built by expr (kept in W) with the keys; its result.
  Value runWith(const std::string& keys, const std::string& expr = "") {
    // With an empty expr the W of an earlier call runs again, so changes a test made to its
    // elements in between stay in force.
    if (!expr.empty()) ev("W := " + expr);
    // Shots are cleared first, so shots[0] belongs to this run. The keys must be queued before the
    // call, because Z_POPUPWINDOW returns only when the window has closed.
    shots.clear();
    vt->type(keys);
    return ev("Z_POPUPWINDOW(W)");
  }
  int num(const std::string& e) { return (int)ev(e).asInt(); }
  // W[2] to W[5] hold top, left, bottom and right, both ends inclusive. For example 8,27-15,52 is
  // 8 rows by 26 columns.
  std::string geometry() { return at(num("W[2]"), num("W[3]")) + "-" + at(num("W[4]"), num("W[5]")); }
};

// A window is as wide as its longest line or button row plus 4, for the frame and one blank on
// each side. 'Salvati modificarile ?' has 22 characters, so 26 columns, centred from (80 - 26) / 2
// = 27 to 52. Its 8 rows are two frame rows, two for the title, one line, the button row and a
// blank row on either side of the line.
TEST_F(Options, OptionWindowSizeAndPlace) {
  struct Case {
    const char* expr;
    const char* geometry;  // top,left-bottom,right
    int chosen;
    const char* type;
  } cases[] = {
      // Width from the longest line; a title takes two rows; the default is clamped.
      {"Z_NEWOPTIONS('', , , , , 'Intrebare', , {{'Salvati modificarile ?'}, {' Da ', ' Nu '}}, {5})", "8,27-15,52", 2,
       "o"},
      // Width from the buttons: their texts, two columns between them.
      {"Z_NEWOPTIONS('W', , , , , , , {{}, {' Reluare ', ' Abandon '}}, {0})", "10,28-14,51", 1, "oW"},
      {"Z_NEWOPTIONS('', 3, 5, , , 'T', , {{'a', 'bb', 'ccc'}, {' Ok '}}, {1})", "3,5-12,12", 1, "o"},
      // Never wider than the screen; a missing left is centred.
      {"Z_NEWOPTIONS('', 2, , , , , , {{REPLICATE('x', 100)}, {' Ok '}}, {-3})", "2,0-7,79", 1, "o"},
      // Asked too low: moved up to stay above the status row.
      {"Z_NEWOPTIONS('', 22, 70, , , , , {{'linie'}, {' Ok '}})", "18,70-23,78", 1, "o"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    // W is rebuilt for each case but not run, so size, place and clamped choice are already
    // settled when Z_NEWOPTIONS returns. A default of 5 with two buttons becomes 2, while 0 and -3
    // become 1.
    ev(std::string("W := ") + c.expr);
    EXPECT_EQ(geometry(), c.geometry);
    EXPECT_EQ(num("W[13][1]"), c.chosen);
    EXPECT_EQ(ev("W[1]").asString(), c.type);
  }
  // The 'W' in the first argument also selects a palette by name in W[7], besides being appended
  // to the type in W[1].
  EXPECT_EQ(ev("Z_NEWOPTIONS('W', , , , , , , {{}, {' Ok '}})[7]").asString(), "WARNING");
}

TEST_F(Options, OptionWindowDrawsLinesAndTheButtonRow) {
  loadPalettes();
  noMouse();
  runWith("{Esc}",
          "Z_NEWOPTIONS('', , , , , 'Intrebare', , {{'Salvati modificarile ?', 'Da sau nu'}, {' Da ', ' Nu '}}, {2})");
  ASSERT_EQ(shots.size(), 1u);
  const Snapshot& s = shots[0];
  // Frame 8..16, title 9, line under it 10, a blank row, then the lines from left + 2.
  EXPECT_EQ(num("W[2]"), 8);
  // The row is 26 wide with 24 columns inside the frame. The 9-character title leaves 15 blanks,
  // split 7 and 8, so the odd one goes to the right.
  EXPECT_EQ(s.text[9].substr(27, 26), "\xB3" + std::string(7, ' ') + "Intrebare" + std::string(8, ' ') + "\xB3");
  EXPECT_EQ(s.text[11].substr(28, 24), std::string(24, ' '));
  EXPECT_EQ(s.text[12].substr(29, 22), "Salvati modificarile ?");
  EXPECT_EQ(s.text[13].substr(29, 22), "Da sau nu" + std::string(13, ' '));
  // The buttons two rows under the last line, centred, two columns apart.
  EXPECT_EQ(s.text[15].substr(28, 24), std::string(7, ' ') + " Da " + "  " + " Nu " + std::string(7, ' '));
  // The button row takes 4 + 2 + 4 = 10 of the 24 inner columns, which leaves 7 on each side. ' Da
  // ' therefore starts at column 28 + 7 = 35 and ' Nu ' at 35 + 4 + 2 = 41; the default of 2 makes
  // ' Nu ' the highlighted one.
  const int pal = num("W[24]");
  EXPECT_EQ((con::Attr)s.attrs[15][41], colourOf(pal, 3));  // the chosen one
  EXPECT_EQ((con::Attr)s.attrs[15][35], colourOf(pal, 4));
  EXPECT_EQ((con::Attr)s.attrs[12][29], colourOf(pal, 2));
  EXPECT_NE(s.text[24].find("Shift F1-ajutor, ENTER-acceptare, ESC-abandon"), std::string::npos);
}

// Moves wrap at both ends: Left from button 1 of 3 gives 3, and three times Right comes back to 1.
// Esc returns false but leaves the choice where it was moved to. Keys without a meaning here, such
// as q and Down, each give one signal and change nothing.
TEST_F(Options, OptionWindowKeys) {
  struct Case {
    const char* keys;
    int buttons, def;
    bool accepted;
    int chosen;
    size_t signals;
  } cases[] = {
      {"{Right}{Enter}", 2, 1, true, 2, 0},
      {"{Left}{Enter}", 3, 1, true, 3, 0},
      {"{Right}{Right}{Right}{Enter}", 3, 1, true, 1, 0},
      {"{End}{Enter}", 3, 1, true, 3, 0},
      {"{End}{Home}{Enter}", 3, 2, true, 1, 0},
      {"{Right}{Esc}", 3, 1, false, 2, 0},
      {"q{Down}{Enter}", 3, 1, true, 1, 2},
  };
  // Indexed directly by the number of buttons, so entries 0 and 1 are only fillers. A case with
  // another count needs its own entry here.
  const char* buttons[] = {"", "", "{' Reluare ', ' Abandon '}", "{' Unu ', ' Doi ', ' Trei '}"};
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const size_t before = signals();
    Value r = runWith(c.keys, std::string("Z_NEWOPTIONS('', , , , , , , {{'Alegeti'}, ") + buttons[c.buttons] + "}, {" +
                                  std::to_string(c.def) + "})");
    EXPECT_EQ(r.asBool(), c.accepted);
    EXPECT_EQ(num("W[13][1]"), c.chosen);
    EXPECT_EQ(signals() - before, c.signals);
    // Nothing may be left in the key script, or the next case would start with the keys of this
    // one.
    EXPECT_EQ(vt->pending(), 0u);
  }
  // Keys typed before the window opened are dropped.
  ev("W[13][1] := 1");
  // This Enter goes straight into the console's key queue before the window opens. Were it kept,
  // the window would close at once with choice 1 instead of moving to 2.
  con().push_key(con::key::Enter);
  EXPECT_TRUE(runWith("{Right}{Enter}").asBool());
  EXPECT_EQ(num("W[13][1]"), 2);
}

TEST_F(Options, OptionWindowMouse) {
  ev("W := Z_NEWOPTIONS('', , , , , 'Alege', , {{'Ce faceti ?'}, {' Unu ', ' Doi ', ' Trei '}}, {1})");
  // A first run closed by Esc supplies the shot in which the status row buttons are looked up; the
  // cases below click on those positions.
  runWith("{Esc}");
  const int row = num("W[14][1]");
  // W[14] holds the row of the buttons and a list of their starting columns. One column is added
  // to hit the text behind the leading blank.
  auto button = [&](int i) { return at(row, num("W[14][2][" + std::to_string(i) + "]") + 1); };
  const Spot x = statusButton(shots[0], "Esc");
  ASSERT_TRUE(x.found());
  EXPECT_TRUE(statusButton(shots[0], "Help").found());
  EXPECT_TRUE(statusButton(shots[0], "Fx").found());
  // Moving over a button only selects it and Enter is still needed, while a press on a button
  // selects and accepts at once, leaving 'E' in W[35]. The close mark and the status button Esc
  // both cancel. A press outside the window gives a signal and leaves it open, so that case needs
  // its own Esc.
  struct Case {
    std::string keys;
    bool accepted;
    int chosen;
    const char* marker;
    size_t signals;
  } cases[] = {
      {"{MouseMove " + button(2) + "}{Enter}", true, 2, "", 0},
      {"{LeftDown " + button(3) + "}", true, 3, "E", 0},
      {"{LeftDown " + at(num("W[2]"), num("W[5]") - 2) + "}", false, 1, "", 0},  // the close mark
      {"{LeftDown " + at(x.row, x.col) + "}", false, 1, "", 0},
      {"{LeftDown 0,0}{Wait 0.3}{Esc}", false, 1, "", 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The same W serves all the cases, so the choice and the marker left by the previous one are
    // reset before each run.
    ev("W[13][1] := 1, W[35] := ''");
    const size_t before = signals();
    EXPECT_EQ(runWith(c.keys).asBool(), c.accepted);
    EXPECT_EQ(num("W[13][1]"), c.chosen);
    EXPECT_EQ(ev("W[35]").asString(), c.marker);
    EXPECT_EQ(signals() - before, c.signals);
  }
}

TEST_F(Options, OptionWindowHelpHasTheNavigationPage) {
  // Shift-F1 opens the help index, Down and Enter open its second entry, the first Esc closes that
  // page and the second one the option window itself.
  runWith("{Shift-F1}{Down}{Enter}{Esc}{Esc}", "Z_NEWOPTIONS('', , , , , , , {{'Alegeti'}, {' Da ', ' Nu '}})");
  Snapshot index;
  Spot first = findShown(" Taste de iesire", &index);
  ASSERT_TRUE(first.found());
  EXPECT_NE(find(index, "Ajutor").row, -1);
  EXPECT_EQ(find(index, " Taste de navigare").row, first.row + 1);
  EXPECT_EQ(find(index, " Taste functionale").row, first.row + 2);
  Snapshot page;
  // Codes 1B and 1A are the left and right arrow glyphs of the console's character set, not
  // control codes here.
  Spot left = findShown("\x1B          - Cu o optiune la stinga", &page);
  ASSERT_TRUE(left.found());
  EXPECT_EQ(find(page, "\x1A          - Cu o optiune la dreapta").row, left.row + 1);
  EXPECT_EQ(find(page, "Home       - Prima optiune").row, left.row + 2);
  EXPECT_EQ(find(page, "Enter      - Acceptare optiune").row, left.row + 5);
}

// A message window has no button row and no blank rows. Two lines with a title take 2 + 2 + 2 = 6
// rows, 9 to 14, and the longer line of 22 characters gives 26 columns. A given bottom and right
// win over the computed size, as in 1,1-10,40 for a single 'x'.
TEST_F(Options, MessageWindowSizePlaceAndLines) {
  loadPalettes();
  struct Case {
    const char* expr;
    const char* geometry;
    const char* palette;
  } cases[] = {
      {"Z_NEWMESSAGE('', , , , , 'Titlu', , {'Linia unu', 'a doua linie mai lunga'})", "9,27-14,52", ""},
      {"Z_NEWMESSAGE('H', 2, 3, , , , , {'x'})", "2,3-4,7", "HELP"},
      {"Z_NEWMESSAGE('', 1, 1, 10, 40, , , {'x'})", "1,1-10,40", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    ev(std::string("W := ") + c.expr);
    EXPECT_EQ(geometry(), c.geometry);
    EXPECT_EQ(ev("W[1]").asString().substr(0, 1), "m");
    // W[7] is NIL when no palette was named; the IIF turns that into an empty string so that both
    // cases compare as text.
    EXPECT_EQ(ev("IIF(W[7] == NIL, '', W[7])").asString(), c.palette);
  }
  noMouse();
  runWith("{Esc}", cases[0].expr);
  const Snapshot& s = shots[0];
  // Lines start in the third row below the top, after title and underline, and are padded with
  // blanks to the inner width of 24.
  EXPECT_EQ(s.text[12].substr(28, 24), " Linia unu" + std::string(14, ' '));
  EXPECT_EQ(s.text[13].substr(28, 24), " a doua linie mai lunga ");
  EXPECT_NE(s.text[24].find("Enter,ESC-revenire ..."), std::string::npos);
}

// The result of the window is the value of the block tied to the key that closed it, so Enter is
// given a block returning .T. or .F. to show that the value comes through. W[25] keeps the last
// key: a double click runs Enter's block but is recorded as LeftDouble, while a click on the
// status button Esc is recorded as Esc.
TEST_F(Options, MessageWindowKeysAndMouse) {
  ev("W := Z_NEWMESSAGE('', , , , , 'Titlu', , {'Linia unu', 'a doua linie mai lunga'})");
  runWith("{Esc}");
  const Spot x = statusButton(shots[0], "Esc");
  ASSERT_TRUE(x.found());
  struct Case {
    std::string keys;
    const char* enter;  // Enter's action
    bool result;
    size_t signals;
    int lastKey;
  } cases[] = {
      {"{Enter}", "{|| .F.}", false, 0, con::key::Enter},
      {"{Esc}", "{|| .F.}", false, 0, con::key::Esc},
      {"z{Esc}", "{|| .F.}", false, 1, con::key::Esc},
      // A double click does what Enter does.
      {"{LeftDouble 12,30}", "{|| .T.}", true, 0, con::key::LeftDouble},
      {"{Enter}", "{|| .T.}", true, 0, con::key::Enter},
      {"{LeftDown " + at(x.row, x.col) + "}", "{|| .T.}", false, 0, con::key::Esc},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The window is built anew for each case because Z_SETEXITKEY changes its key list.
    ev("W := Z_NEWMESSAGE('', , , , , 'Titlu', , {'Linia unu', 'a doua linie mai lunga'})");
    ev(std::string("Z_SETEXITKEY(W, Z_NEWKEY(13, 'Enter      - Revenire', ") + c.enter + "))");
    const size_t before = signals();
    EXPECT_EQ(runWith(c.keys).asBool(), c.result);
    EXPECT_EQ(signals() - before, c.signals);
    EXPECT_EQ(num("W[25]"), c.lastKey);
  }
  // A left press inside drags the window, within the screen.
  pattern();
  // The screen is saved before the window opens and compared after it closes, so traces left at
  // the old place or the new one would show up.
  const Snapshot before = current();
  runWith("{LeftDown 9,30}{Wait 0.3}{MouseMove 10,32}{MouseMove 10,34}{LeftUp 10,34}{Esc}",
          "Z_NEWMESSAGE('', , , , , 'Titlu', , {'Linia unu', 'a doua linie mai lunga'})");
  // The pointer went from 9,30 to 10,34, so each corner moves by 1 row and 4 columns: 9,27-14,52
  // becomes 10,31-15,56.
  EXPECT_EQ(geometry(), "10,31-15,56");
  EXPECT_EQ(current(), before);
}

// Adds three message windows, PA, PB and PC, whose contents differ in the last letter, so that the
// shots tell which page was on screen.
class Pages : public Options {
 protected:
  void SetUp() override {
    Options::SetUp();
    ev("PA := Z_NEWMESSAGE('', , , , , 'Pagina A', , {'Continut A'})");
    ev("PB := Z_NEWMESSAGE('', , , , , 'Pagina B', , {'Continut B'})");
    ev("PC := Z_NEWMESSAGE('', , , , , 'Pagina C', , {'Continut C'})");
  }
  // The pages seen one after the other.
  std::string seen() {
    // A page may appear in several shots in a row; only a change of page adds to the list. The
    // letter starts at offset 9, after "Continut ", so the result looks like "A,C,B".
    std::string out, last;
    for (auto& s : shots)
      for (const char* t : {"Continut A", "Continut B", "Continut C"})
        if (find(s, t).found() && t != last) {
          out += (out.empty() ? "" : ",") + std::string(t).substr(9);
          last = t;
        }
    return out;
  }
  // Like runWith, but the call itself is given, and its number is the position of the page or
  // index entry it ended on.
  int pages(const std::string& keys, const std::string& call) {
    shots.clear();
    vt->type(keys);
    return num(call);
  }
};

// Results are positions in the array, NIL entries included. With {PA, NIL, PB, PC}, PgUp from 1
// goes to 4 and then to 3, and starting on the empty 2 shows 3. A start past the end falls back to
// 1.
TEST_F(Pages, PagingIsCyclicAndSkipsEmptyEntries) {
  struct Case {
    const char* keys;
    int first, last;
    const char* seen;
  } cases[] = {
      {"{PgDn}{Esc}", 4, 1, "C,A"},  // PgDn on the last page shows the first
      {"{PgUp}{PgUp}{Enter}", 1, 3, "A,C,B"},
      {"{PgDn}{PgDn}{PgDn}{Esc}", 1, 1, "A,B,C,A"},
      {"{Esc}", 2, 3, "B"},  // an empty entry: the next page
      {"{Esc}", 9, 1, "A"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(pages(c.keys, "Z_MESSAGES({PA, NIL, PB, PC}, " + std::to_string(c.first) + ")"), c.last);
    EXPECT_EQ(seen(), c.seen);
  }
  // With nothing to show the call returns 0 without waiting for a key; none is typed here.
  EXPECT_EQ(num("Z_MESSAGES({NIL, NIL}, 1)"), 0);
  // One page has no paging keys.
  ev("PD := Z_NEWMESSAGE('', , , , , 'Pagina D', , {'Continut D'})");
  // PD sits alone at position 2, so 2 is returned. PgDn has no meaning for it and gives the one
  // signal counted.
  const size_t before = signals();
  EXPECT_EQ(pages("{PgDn}{Esc}", "Z_MESSAGES({NIL, PD}, 1)"), 2);
  EXPECT_EQ(signals() - before, 1u);
}

TEST_F(Pages, PageButtonsAndStatusText) {
  pages("{Esc}", "Z_MESSAGES({PA, PB, PC}, 1)");
  const Spot next = statusButton(shots[0], ">>"), prev = statusButton(shots[0], "<<");
  ASSERT_TRUE(next.found());
  ASSERT_TRUE(prev.found());
  EXPECT_TRUE(statusButton(shots[0], "Help").found());
  EXPECT_LT(prev.col, next.col);
  // The button positions come from the previous run and are used again here on other pages, so the
  // status row must keep its layout from page to page. Two steps forward and one back end on page
  // 2.
  EXPECT_EQ(pages("{LeftDown " + at(next.row, next.col) + "}{Wait 0.3}{LeftDown " + at(next.row, next.col) +
                      "}{Wait 0.3}{LeftDown " + at(prev.row, prev.col) + "}{Wait 0.3}{Esc}",
                  "Z_MESSAGES({PA, PB, PC}, 1)"),
            2);
  EXPECT_EQ(seen(), "A,B,C,B");
  // Without a mouse the status row names the keys as text instead of offering buttons.
  noMouse();
  pages("{Esc}", "Z_MESSAGES({PA, PB}, 1)");
  EXPECT_NE(shots[0].text[24].find("PgDn,PgUp-pagina urmatoare,precedenta, Enter,ESC-revenire ..."), std::string::npos);
}

TEST_F(Pages, HelpIndexOffersThePageTitlesAndRemembersTheChoice) {
  // N is passed by reference: it gives the entry to start on and receives the one chosen. NIL
  // starts on the first, so a single Down reaches 2.
  ev("N := NIL");
  EXPECT_EQ(pages("{Down}{Enter}{Esc}", "Z_PMESSAGES({PA, PB}, @N)"), 2);
  EXPECT_EQ(num("N"), 2);
  EXPECT_EQ(seen(), "B");
  // Exactly the two titles, in a window titled "Ajutor".
  Snapshot s;
  Spot a = findShown(" Pagina A", &s);
  ASSERT_TRUE(a.found());
  EXPECT_EQ(find(s, " Pagina B").row, a.row + 1);
  // The lower left frame corner directly below the second title proves that the list ends there.
  // The heading stands two rows above the first entry, with the underline between them.
  EXPECT_EQ(s.text[size_t(a.row + 2)][size_t(a.col - 1)], '\xC0');
  EXPECT_EQ(find(s, "Ajutor").row, a.row - 2);
  // The next call starts on the entry chosen last.
  EXPECT_EQ(pages("{Enter}{Esc}", "Z_PMESSAGES({PA, PB}, @N)"), 2);
  EXPECT_EQ(seen(), "B");
  // Esc in the index itself returns 0 and leaves N at the earlier choice.
  EXPECT_EQ(pages("{Esc}", "Z_PMESSAGES({PA, PB}, @N)"), 0);
  EXPECT_EQ(num("N"), 2);
}

// The index lists the commands first, then a separator, then the pages. Here entries 1 to 4 are
// commands, 5 is the separator, and 6 and 7 are the pages. Choosing a command runs it and shows no
// page.
TEST_F(Pages, HelpIndexBeginsWithTheDocumentationCommands) {
  rt.declarePublic("FIL_GCMD", Value::integer(7));
  bool broken = false;
  rt.registerFunction("GCMD_LIST", [&](xb::Runtime& rt, xb::Args& a) -> Value {
    if (broken) throw xb::BreakException{Value::string("gcmd")};
    const std::string p = a.str(0);
    // Two rows are returned, but the index shows a single entry, "Documentatie utilizare", which
    // runs the first one, DOCUTI1. The rows for DOCUM each get an entry of their own.
    if (p == "DOCUTI") return ev("{{'DOCUTI1', 'Ghid 1'}, {'DOCUTI2', 'Ghid 2'}}");
    if (p == "DOCOPE") return ev("{{'DOCOPE', 'Operare zilnica   '}}");
    if (p == "DOCUM") return ev("{{'DOCUM1', 'Manual casier'}, {'DOCUM2', 'Manual gestionar'}}");
    return Value::newArray();
  });
  rt.registerFunction("GCMD_EXEC", [](xb::Runtime& rt, xb::Args& a) {
    // Records the command name in LOG instead of running anything, so each case can check what was
    // started.
    rt.evalBlock(rt.evalText("{|c| AADD(LOG, c)}"), {a[0]});
    return Value::logical(true);
  });
  struct Case {
    const char* keys;
    int chosen;
    const char* ran;
    const char* seen;
  } cases[] = {
      {"{Enter}", 1, "DOCUTI1", ""},
      {"{Down}{Enter}", 2, "DOCOPE", ""},
      {"{Down}{Down}{Down}{Enter}", 4, "DOCUM2", ""},
      // Down skips the separator line.
      {"{Down}{Down}{Down}{Down}{Enter}{Esc}", 6, "", "A"},
      {"{Up}{Enter}{Esc}", 7, "", "B"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // N goes back to 1 so that the Down and Up counts start from the first entry. Up from there
    // wraps to the last, 7.
    ev("LOG := {}, N := 1");
    EXPECT_EQ(pages(c.keys, "Z_PMESSAGES({PA, PB}, @N)"), c.chosen);
    EXPECT_EQ(log(), c.ran);
    EXPECT_EQ(seen(), c.seen);
  }
  Snapshot s;
  Spot first = findShown(" Documentatie utilizare", &s);
  ASSERT_TRUE(first.found());
  EXPECT_EQ(find(s, " Operare zilnica").row, first.row + 1);
  EXPECT_EQ(find(s, " Manual gestionar").row, first.row + 3);
  // The separator has 22 dashes, as many characters as "Documentatie utilizare", the longest
  // entry.
  EXPECT_EQ(find(s, " " + std::string(22, '-') + " ").row, first.row + 4);
  // A command table that cannot be opened leaves the page titles only.
  broken = true;
  EXPECT_EQ(pages("{Enter}{Esc}", "Z_PMESSAGES({PA, PB})"), 1);
  EXPECT_EQ(seen(), "A");
}

}  // namespace
}  // namespace screentest
