// Windows on the virtual console: every kind drawn and put back cell for
// cell, pop-ups over an active window, broken sequences, client
// coordinates, palettes from a colour table, the background screen,
// multi-window dialogs, mouse zones and dragging.
#include <gtest/gtest.h>

#include "frame/keys.h"
#include "screen_fixture.h"

namespace screentest {
namespace {

using frame::Window;

class Windows : public ScreenTest {
 protected:
  Snapshot during;
  void SetUp() override {
    ScreenTest::SetUp();
    // A run action that records what the window looks like while it runs.
    rt.registerFunction("PEEK", [this](xb::Runtime&, xb::Args& a) {
      during = snap();
      return a[0];
    });
  }
};

TEST_F(Windows, EveryKindIsDrawnAndPutBackCellForCell) {
  loadPalettes();
  const char* kinds[] = {"b", "p", "t", "o", "m", "f", "l", "g", "T", "e", "oO", "mH", "fW", "gE", "p-", "oI", "fx"};
  for (const char* kind : kinds) {
    SCOPED_TRACE(kind);
    pattern();
    const Snapshot before = snap();
    Value r =
        ev(std::string("Z_POPUPWINDOW(Z_NEWWINDOW('") + kind + "', 5, 10, 15, 50, 'Titlu', , , , {|w| PEEK(17)}))");
    EXPECT_EQ(r.asNumber(), 17);
    EXPECT_EQ(snap(), before);
    // While it ran: the frame, the title centred on the client width, the
    // line under it with its joints, the inside cleared.
    EXPECT_EQ(during.text[5].substr(10, 3), "\xDA\xC4\xC4");
    EXPECT_EQ(during.text[15][10], '\xC0');
    EXPECT_EQ(during.text[15][50], '\xD9');
    EXPECT_EQ(during.text[6].substr(11, 39), std::string(17, ' ') + "Titlu" + std::string(17, ' '));
    EXPECT_EQ(during.text[7].substr(10, 41), "\xC3" + std::string(39, '\xC4') + "\xB4");
    EXPECT_EQ(during.text[10].substr(11, 39), std::string(39, ' '));
    EXPECT_EQ(during.text[10][9], before.text[10][9]);
    EXPECT_EQ(during.text[10][51], before.text[10][51]);
  }
}

TEST_F(Windows, ShadowRoomIsSavedAndRestored) {
  pattern();
  const Snapshot before = snap();
  rt.registerFunction("SHADOW", [this](xb::Runtime&, xb::Args&) {
    con().say(16, 51, "#", con::Attr(0x08));
    return Value();
  });
  ev("Z_POPUPWINDOW(Z_NEWWINDOW('oO', 5, 10, 15, 50, , , , , {|w| SHADOW()}))");
  EXPECT_EQ(snap(), before);
  // Without "O" the cell outside the window is not the window's to restore.
  ev("Z_POPUPWINDOW(Z_NEWWINDOW('o', 5, 10, 15, 50, , , , , {|w| SHADOW()}))");
  EXPECT_EQ(ch(16, 51), '#');
}

TEST_F(Windows, PopupOverATableWindowReactivatesItInTheActiveColour) {
  loadPalettes();
  pattern();
  ev("W := Z_NEWWINDOW('f', 2, 0, 20, 79, 'Facturi', 'BACKGROUND')");
  ev("W[21] := 'Shift F1-ajutor, Esc-abandon'");
  ev("Z_CREATEWINDOW(W), Z_ACTWINDOW(W)");
  EXPECT_EQ(at(2, 0), attr("W+/R"));  // ACTBORDER of BACKGROUND
  EXPECT_NE(row(24).find("Shift F1-ajutor, Esc-abandon"), std::string::npos);
  const Snapshot before = snap();
  ev("Z_POPUPWINDOW(Z_NEWWINDOW('o', 8, 20, 14, 60, 'Intrebare', 'HELP', , , {|w| PEEK()}))");
  // Meanwhile the table window was inactive: frame in BORDER, "Asteptati !" below.
  EXPECT_EQ(during.attrs[2][0], char(attr("B/W")));
  EXPECT_NE(during.text[24].find("Asteptati !"), std::string::npos);
  EXPECT_EQ(snap(), before);
  EXPECT_TRUE(ev("Z_ACTWINDOW() == W").asBool());
  ev("Z_DEACTWINDOW(.T.), Z_DESTROYWINDOW(W)");
  EXPECT_TRUE(ev("Z_ACTWINDOW() == NIL").asBool());
}

TEST_F(Windows, BrokenSequencesEndTheProgram) {
  ev("A := Z_NEWWINDOW('o', 1, 1, 5, 20), B := Z_NEWWINDOW('o', 6, 1, 9, 20)");
  const std::pair<const char*, const char*> cases[] = {
      {"Z_ROW()", "2:Nu exista fereastra activa !"},
      {"Z_SETEXITKEY(, Z_NEWKEY(13, '', {|| .T.}))", "2:Nu exista fereastra activa !"},
      {"Z_ACTWINDOW(A)", "2:Fereastra nu poate fi activata !"},
      {"Z_CREATEWINDOW(A), Z_CREATEWINDOW(A)", "2:Fereastra este deja creata !"},
      {"Z_CREATEWINDOW(B), Z_ACTWINDOW(A), Z_ACTWINDOW(B)", "2:Exista deja o fereastra activa !"},
      {"Z_DESTROYWINDOW(A)", "2:Fereastra nu poate fi distrusa !"},
      {"Z_ENDWINDOW(B)", "2:Secventa z_BegWindow, z_EndWindow eronata !"},
      {"Z_DEACTWINDOW(), Z_ACTWINDOW(Z_NEWSCREEN())", "2:Fereastra nu poate fi activata !"},
      {"S := Z_NEWSCREEN(), Z_CREATEWINDOW(S), Z_ACTWINDOW(S)", "2:Fereastra de tip ECRAN nu poate fi activata !"},
  };
  for (auto& [expr, end] : cases) EXPECT_EQ(endOf([&] { ev(expr); }), end) << expr;
  // A matching pair closes cleanly, with the previous window active again.
  ev("Z_DESTROYWINDOW(B), Z_ACTWINDOW(A), P := Z_NEWWINDOW('o', 10, 10, 14, 30)");
  ev("Z_BEGWINDOW(P)");
  EXPECT_TRUE(ev("Z_ACTWINDOW() == P").asBool());
  ev("Z_ENDWINDOW(P)");
  EXPECT_TRUE(ev("Z_ACTWINDOW() == A").asBool());
}

TEST_F(Windows, ClientCoordinatesAndCentring) {
  const std::pair<const char*, double> cases[] = {
      {"Z_WTOP(25)", 0},   {"Z_WTOP(10)", 7},    {"Z_WBOTTOM(10)", 16},
      {"Z_WLEFT(20)", 30}, {"Z_WRIGHT(20)", 49}, {"Z_WTOP(26)", -1},
  };
  for (auto& [e, v] : cases) EXPECT_EQ(ev(e).asNumber(), v) << e;
  ev("W := Z_NEWWINDOW('o', 5, 10, 15, 50, 'Titlu'), Z_CREATEWINDOW(W), Z_ACTWINDOW(W)");
  EXPECT_EQ(ev("W[17]").asNumber(), 8);
  EXPECT_EQ(ev("W[18]").asNumber(), 11);
  EXPECT_EQ(ev("Z_MAXROW()").asNumber(), 6);
  EXPECT_EQ(ev("Z_MAXCOL()").asNumber(), 38);
  ev("Z_SETPOS(2, 3)");
  EXPECT_EQ(ev("ROW()").asNumber(), 10);
  EXPECT_EQ(ev("COL()").asNumber(), 14);
  ev("Z_SETPOS(, 5)");
  EXPECT_EQ(ev("Z_ROW()").asNumber(), 2);
  EXPECT_EQ(ev("Z_COL()").asNumber(), 5);
  EXPECT_EQ(ev("Z_SCREENROW(1)").asNumber(), 9);
  EXPECT_EQ(ev("Z_SCREENCOL(1)").asNumber(), 12);
  // Unframed and untitled: the client is the whole rectangle.
  ev("Z_DEACTWINDOW(), U := Z_NEWWINDOW('o', 3, 4, 9, 30), U[27] := NIL, Z_CREATEWINDOW(U), Z_ACTWINDOW(U)");
  EXPECT_EQ(ev("Z_MAXROW()").asNumber(), 6);
  EXPECT_EQ(ev("Z_MAXCOL()").asNumber(), 26);
}

TEST_F(Windows, PalettesComeFromTheColourTable) {
  EXPECT_EQ(ev("SETCOLOR()").asString(), "W/N,N/W,N/N,N/N,N/W");
  loadPalettes();
  EXPECT_EQ(ev("Z_SETPALETTE()").asNumber(), 1);
  EXPECT_EQ(ev("SETCOLOR()").asString(), "W/B,N/W,N/N,N/N,W/N");
  EXPECT_EQ(rt.settings.color, "W/B,N/W,N/N,N/N,W/N");
  EXPECT_EQ(ev("Z_SETCOLOR(8)").asNumber(), 2);
  EXPECT_EQ(ev("SETCOLOR()").asString(), "GR+/B,N/W,N/N,N/N,W/N");
  EXPECT_EQ(ev("Z_SETPALETTE(2)").asNumber(), 1);  // the colour index is applied again
  EXPECT_EQ(ev("SETCOLOR()").asString(), "R/BG,N/W,N/N,N/N,W/N");
  EXPECT_EQ(ev("Z_SETPALETTE(99)").asNumber(), 2);
  EXPECT_EQ(ev("Z_SETPALETTE()").asNumber(), 5);  // clamped; the inactive row is not a palette
  ev("Z_SETPALETTE(1), Z_SETCOLOR(2)");

  // Names, and unnamed palettes handed out in turn after the current window's.
  EXPECT_EQ(ev("Z_PALETTENUMBER(' help ')").asNumber(), 2);
  EXPECT_EQ(ev("Z_PALETTENUMBER('NOSUCH')").asNumber(), 3);
  ev("W := Z_NEWWINDOW('o', 2, 2, 8, 30, 'T', 'NOSUCH'), Z_CREATEWINDOW(W)");
  EXPECT_EQ(ev("W[24]").asNumber(), 3);
  EXPECT_EQ(ev("Z_PALETTENUMBER('*')").asNumber(), 5);
  ev("V := Z_NEWWINDOW('o', 10, 2, 16, 30, 'T'), Z_CREATEWINDOW(V)");
  EXPECT_EQ(ev("V[24]").asNumber(), 5);
  EXPECT_EQ(ev("Z_PALETTENUMBER()").asNumber(), 3);  // wraps past the last one
  // A window of type "W" takes WARNING; its frame, title and client colours.
  ev("X := Z_NEWWINDOW('oW', 3, 40, 9, 70, 'Avertizare'), Z_CREATEWINDOW(X)");
  EXPECT_EQ(ev("X[24]").asNumber(), 4);
  EXPECT_EQ(at(3, 40), attr("B/GR"));
  EXPECT_EQ(at(4, 50), attr("R/GR"));
  EXPECT_EQ(at(6, 50), attr("N/GR"));
  ev("Z_ACTWINDOW(X)");
  EXPECT_EQ(at(3, 40), attr("W+/GR"));
  EXPECT_EQ(vt->tones().back().frequency, 300);  // the warning signal on activation
}

TEST_F(Windows, ColourTableFaults) {
  writeColourTable(dir + "VIDE.DBF", {{"X", "W/N", "N/W", "W/N", "W/N", "W/N", "W/N", "W/N", "W/N", "W/N", false}});
  { dbf::Table::create(dir + "BAD.DBF", {dbf::charField("NAME", 10), dbf::logicalField("ACTIVE")}); }
  writeColourTable(dir + "LOCAL.DBF", standardPalettes());
  const std::pair<std::string, std::string> cases[] = {
      {"Z_LOADCOLORS('" + dir + "', '')", "1:Fisierul Palete de culori absent/eronat !"},
      {"Z_LOADCOLORS('" + dir + "', 'NOSUCH')", "1:Fisierul Palete de culori absent/eronat !"},
      {"Z_LOADCOLORS('" + dir + "', 'VIDE')", "1:Fisierul Palete de culori absent/eronat !"},
      {"Z_LOADCOLORS('" + dir + "', 'BAD')", "1:Fisierul Palete de culori absent/eronat !"},
      // The name alone finds a table of the workstation before the directory's.
      {"Z_LOADCOLORS('/nonexistent/', '" + dir + "local')", ""},
  };
  for (auto& [e, end] : cases) EXPECT_EQ(endOf([&] { ev(e); }), end) << e;
  EXPECT_EQ(ev("Z_PALETTENUMBER('WARNING')").asNumber(), 4);
}

TEST_F(Windows, CloseMarkFollowsTheTypeAndTheMouse) {
  const std::tuple<const char*, bool, bool> cases[] = {
      {"o", true, true},   {"o-X", true, true}, {"ox", true, false},  {"o-", true, false},
      {"oI", true, false}, {"o", false, false}, {"o-x", true, false},
  };
  for (auto& [type, mouse, shown] : cases) {
    ev(std::string("Z_MPRESENT(") + (mouse ? ".T." : ".F.") + ")");
    ev(std::string("W := Z_NEWWINDOW('") + type + "', 2, 10, 8, 40)");
    EXPECT_EQ(ev("Z_MEXIT(W)").asBool(), shown) << type;
    ev("Z_CREATEWINDOW(W)");
    EXPECT_EQ(row(2).substr(37, 3), shown ? " X " : "\xC4\xC4\xC4") << type;
    ev("Z_DESTROYWINDOW(W)");
  }
  // Without a mouse on the device the setting alone is not enough.
  ev("Z_MPRESENT(.T.)");
  vt->set_mouse(false);
  EXPECT_FALSE(ev("Z_MEXIT(W)").asBool());
  // Z_MOUSE=OFF is read again after Z_MSTART.
  vt->set_mouse(true);
  setenv("Z_MOUSE", " off ", 1);
  EXPECT_TRUE(ev("Z_MPRESENT()").asBool());
  ev("Z_MSTART()");
  EXPECT_FALSE(ev("Z_MPRESENT()").asBool());
}

TEST_F(Windows, InactiveJointsFollowBoxSd) {
  setenv("BOX_SD", "on", 1);
  ev("W := Z_NEWWINDOW('o', 2, 10, 8, 40, 'T'), Z_CREATEWINDOW(W)");
  EXPECT_EQ(ch(4, 10), '\xC6');
  EXPECT_EQ(ch(4, 40), '\xB5');
  ev("Z_ACTWINDOW(W)");
  EXPECT_EQ(ch(4, 10), '\xC3');
  EXPECT_EQ(ch(4, 40), '\xB4');
}

TEST_F(Windows, BackgroundScreenFillsAndGivesBackTitleAndBottomRows) {
  loadPalettes();
  pattern();
  const Snapshot before = snap();
  ev("S := Z_NEWSCREEN(, , , , , 'Gestiune', 'BACKGROUND', {'\xB0'}), Z_CREATEWINDOW(S)");
  EXPECT_EQ(row(0).substr(20, 40), std::string(16, ' ') + "Gestiune" + std::string(16, ' '));
  EXPECT_EQ(at(0, 30), attr("GR+/B"));
  EXPECT_EQ(row(0).substr(0, 20), before.text[0].substr(0, 20));
  EXPECT_EQ(row(1), std::string(80, '\xB0'));
  EXPECT_EQ(row(22), std::string(80, '\xB0'));
  EXPECT_EQ(row(23), std::string(80, '\xC4'));
  EXPECT_EQ(row(24), before.text[24]);
  // Something later writes on the bottom row; destroying gives it back too.
  con().say(24, 0, "mesaj");
  ev("Z_DESTROYWINDOW(S)");
  EXPECT_EQ(snap(), before);
  // A blank title is 40 blanks; a screen ending higher draws no line.
  ev("S := Z_NEWSCREEN(, 3, , 10, , ' '), Z_CREATEWINDOW(S)");
  EXPECT_EQ(row(0).substr(20, 40), std::string(40, ' '));
  EXPECT_EQ(row(10), std::string(80, ' '));
  EXPECT_EQ(row(11), before.text[11]);
  ev("Z_DESTROYWINDOW(S)");
  EXPECT_EQ(snap(), before);
}

class Dialogs : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    ev("LOG := {}");
    ev("RUN := {|w| AADD(LOG, w[6]), Z_INKEY(0), .T.}");
    ev("A := Z_NEWWINDOW('o', 1, 1, 6, 30, 'A', , , , RUN)");
    ev("B := Z_NEWWINDOW('oI', 8, 1, 13, 30, 'B', , , , RUN)");
    ev("C := Z_NEWWINDOW('o', 15, 1, 20, 30, 'C', , , , RUN)");
  }
  std::string log() {
    std::string s;
    for (auto& v : ev("LOG").arrayPtr()->items) s += v.asString();
    return s;
  }
};

TEST_F(Dialogs, TabSkipsWindowsMarkedIAndEnterPastTheLastEnds) {
  pattern();
  const Snapshot before = snap();
  vt->type("{Tab}{Enter}");
  Value r = ev("Z_MULTIWINDOW({A, B, C}, , 1, {|n, x| {n, x}})");
  EXPECT_EQ(log(), "AC");
  EXPECT_EQ(r.arrayPtr()->items[0].asNumber(), 3);
  EXPECT_TRUE(r.arrayPtr()->items[1].asBool());
  EXPECT_EQ(snap(), before);
  // The keys the dialog added are gone again; Esc stays.
  EXPECT_FALSE(ev("Z_ISEXITKEY(A, 9)").asBool());
  EXPECT_FALSE(ev("Z_ISEXITKEY(A, 1002)").asBool());
  EXPECT_TRUE(ev("Z_ISEXITKEY(A, 27)").asBool());
}

TEST_F(Dialogs, KeysAndClicksMoveBetweenWindows) {
  const std::tuple<const char*, int, const char*> cases[] = {
      {"{Shift-Tab}{Tab}{Tab}{Esc}", 1, "ACAC"},  // Shift-Tab wraps backwards; Esc's false ends
      {"{Enter}{Enter}", 1, "AC"},
      {"{F5}", 3, "C"},                             // any other key ends
      {"{LeftDown 3,5}{Wait 0.3}{F5}", 3, "CA"},    // a click in another window goes there
      {"{LeftDown 10,5}{Wait 0.3}{F5}", 1, "AA"},   // a window marked I refuses
      {"{LeftDown 16,5}{Wait 0.3}{Esc}", 3, "CC"},  // a click inside the same window, outside items
      {"{LeftDown 1,27}", 3, "C"},                  // the close mark of another window ends
  };
  for (auto& [keys, start, expected] : cases) {
    ev("LOG := {}");
    vt->type(keys);
    ev("Z_MULTIWINDOW({A, B, C}, , " + std::to_string(start) + ")");
    EXPECT_EQ(log(), expected) << keys;
    EXPECT_EQ(vt->pending(), 0u) << keys;
  }
  EXPECT_EQ(ev("A[35]").asString(), "A");
  // All windows marked I: nothing runs.
  ev("LOG := {}, D := Z_NEWWINDOW('oI', 1, 40, 5, 60, 'D', , , , RUN)");
  EXPECT_TRUE(ev("Z_MULTIWINDOW({D}, , 1, {|n| n}) == 0").asBool());
  EXPECT_EQ(log(), "");
}

TEST_F(Dialogs, BelongingToARunningDialog) {
  ev("A[31] := {|w| LOG := {Z_INMULTIWINDOWL(w), Z_INMULTIWINDOWL(C)}, .F.}");
  ev("Z_MULTIWINDOW({A, B})");
  EXPECT_TRUE(ev("LOG[1]").asBool());
  EXPECT_FALSE(ev("LOG[2]").asBool());
  EXPECT_FALSE(ev("Z_INMULTIWINDOWL(A)").asBool());
  // The window of a dialog under the pointer, other than the given one and not marked I.
  const std::pair<const char*, double> pointers[] = {
      {"{MouseMove 16,3}", 3}, {"{MouseMove 10,3}", 0}, {"{MouseMove 3,3}", 0}, {"{MouseMove 22,3}", 0}};
  for (auto& [move, index] : pointers) {
    vt->type(move);
    ev("INKEY(0)");
    EXPECT_EQ(ev("Z_MMWIN({A, B, C}, A)").asNumber(), index) << move;
  }
}

TEST_F(Windows, StatusLineButtonsAndZones) {
  loadPalettes();
  ev("W := Z_NEWWINDOW('o', 2, 10, 8, 40, , 1), W[34] := {}, Z_CREATEWINDOW(W)");
  ev("Z_BLD24MZONES(W[34], {{'?', 'Help'}, {'f', 'Fx'}, {'x', 'Esc', .F.}})");
  EXPECT_EQ(ev("Z_ROW24MZONES()").asNumber(), 23);
  const int spans[][2] = {{31, 36}, {38, 41}, {43, 47}};
  for (int i = 0; i < 3; ++i) {
    std::string z = "W[34][" + std::to_string(i + 1) + "]";
    EXPECT_EQ(ev(z + "[2]").asNumber(), 23);
    EXPECT_EQ(ev(z + "[3]").asNumber(), spans[i][0]);
    EXPECT_EQ(ev(z + "[4]").asNumber(), 24);
    EXPECT_EQ(ev(z + "[5]").asNumber(), spans[i][1]);
  }
  vt->type("{MouseMove 24,39}");
  ev("INKEY(0), Z_ACTWINDOW(W)");
  // Active buttons: the one under the pointer in colour 3, others 4; inactive 11.
  EXPECT_EQ(row(24).substr(31, 17), " Help   Fx   Esc ");
  EXPECT_EQ(at(24, 32), attr("W/N"));
  EXPECT_EQ(at(24, 39), attr("N/W"));
  EXPECT_EQ(at(24, 44), attr("N/BG"));
  ev("T := R1 := C1 := R2 := C2 := N := NIL");
  EXPECT_TRUE(ev("Z_MZONE(W, 'f', @T, @R1, @C1, @R2, @C2, @N)").asBool());
  EXPECT_EQ(ev("T").asString(), "Fx");
  EXPECT_EQ(ev("N").asNumber(), 2);
  EXPECT_EQ(ev("C1").asNumber(), 38);
  EXPECT_FALSE(ev("Z_MZONE(W, '?')").asBool());
  EXPECT_TRUE(ev("Z_MSETACTIVE(W, .F.)").asBool());
  EXPECT_FALSE(ev("Z_MZONE(W, '')").asBool());
  EXPECT_FALSE(ev("Z_MSETACTIVE(W, .T., 2)").asBool());
  EXPECT_TRUE(ev("Z_MOVERW(W)").asBool() == false);
  vt->type("{MouseMove 5,20}");
  ev("INKEY(0)");
  EXPECT_TRUE(ev("Z_MOVERW(W)").asBool());
  EXPECT_TRUE(ev("Z_MEVENT(1006)").asBool());
  EXPECT_FALSE(ev("Z_MEVENT(1014)").asBool());
}

TEST_F(Windows, DraggingMovesTheWindowAndGivesBackWhatWasUnder) {
  pattern();
  const Snapshot before = snap();
  ev("W := Z_NEWWINDOW('o', 5, 10, 10, 40, 'T'), Z_CREATEWINDOW(W), Z_ACTWINDOW(W)");
  ev("MOVED := {}");
  const Snapshot placed = snap();
  vt->type("{LeftDown 5,12}{MouseMove 6,14}{MouseMove 8,15}{LeftUp 8,15}");
  EXPECT_EQ(ev("Z_INKEY(0, '*')").asNumber(), 1002);
  EXPECT_TRUE(ev("Z_MOVEWINDOW(W, {|w, r, c| AADD(MOVED, r * 100 + c)})").asBool());
  EXPECT_EQ(ev("LEN(MOVED)").asNumber(), 2);
  EXPECT_EQ(ev("MOVED[1]").asNumber(), 102);
  EXPECT_EQ(ev("MOVED[2]").asNumber(), 201);
  EXPECT_EQ(ev("W[2]").asNumber(), 8);
  EXPECT_EQ(ev("W[3]").asNumber(), 13);
  EXPECT_EQ(ev("W[17]").asNumber(), 11);
  EXPECT_EQ(ev("W[18]").asNumber(), 14);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(row(8 + r).substr(13, 31), placed.text[5 + r].substr(10, 31));
  EXPECT_EQ(row(5).substr(10, 3), before.text[5].substr(10, 3));
  // It cannot leave the screen: the bottom row stays free.
  vt->type("{LeftDown 8,15}{MouseMove 30,15}{LeftUp 30,15}");
  ev("Z_INKEY(0, '*'), Z_MOVEWINDOW(W)");
  EXPECT_EQ(ev("W[4]").asNumber(), 23);
  ev("Z_DEACTWINDOW(), Z_DESTROYWINDOW(W)");
  for (int r = 0; r < 24; ++r) EXPECT_EQ(row(r), before.text[r]) << r;
}

TEST_F(Windows, ScreenFunctionsKeepTheSettingsInStep) {
  EXPECT_EQ(ev("SETCOLOR('gr+/b, w/r')").asString(), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(rt.settings.color, "GR+/B,W/R,N/N,N/N,N/W");
  ev("SET(15, 'W/N')");
  EXPECT_EQ(con().setcolor(), "W/N,W/R,N/N,N/N,N/W");
  EXPECT_EQ(ev("SETCURSOR(2)").asNumber(), 0);
  EXPECT_EQ(rt.settings.cursor, 2);
  ev("SET(16, 0)");
  EXPECT_EQ(con().setcursor(), 0);
  ev("DISPBOX(1, 1, 3, 10, 2, 'W+/B'), DEVPOS(2, 2), DISPOUT(VAL('12.5')), SETPOS(2, 8), DISPOUT('x', 'R/W')");
  EXPECT_EQ(row(1).substr(1, 10), "\xC9" + std::string(8, '\xCD') + "\xBB");
  EXPECT_EQ(row(2).substr(2, 7), "12.5  x");
  EXPECT_EQ(at(2, 8), attr("R/W"));
  ev("S := SAVESCREEN(1, 1, 3, 10), SCROLL(), RESTSCREEN(1, 1, 3, 10, S)");
  EXPECT_EQ(row(2).substr(2, 7), "12.5  x");
  EXPECT_EQ(ev("MAXROW()").asNumber(), 24);
  EXPECT_EQ(ev("MAXCOL()").asNumber(), 79);
  ev("KEYBOARD('ab;'), TONE(440, 2)");
  EXPECT_EQ(ev("INKEY()").asNumber(), 97);
  EXPECT_EQ(ev("NEXTKEY()").asNumber(), 98);
  EXPECT_EQ(ev("INKEY(0) + INKEY(0)").asNumber(), 98 + 13);
  EXPECT_EQ(ev("LASTKEY()").asNumber(), 13);
  EXPECT_EQ(vt->tones().back(), (con::ToneRecord{440, 2 / 18.2, vt->tones().back().at}));
  ev("CLS(), QOUT('a', 1), QQOUT('b')");
  EXPECT_EQ(row(1).substr(0, 15), "a          1b  ");
  // Z_SCREENOUT writes on the screen even while output goes to the printer.
  ev("SET(20, 'PRINTER'), SETPOS(5, 0), DEVOUT('hidden'), Z_SCREENOUT(3.5, '99.99'), SET(20, 'SCREEN')");
  EXPECT_EQ(row(5).substr(0, 6), " 3.50 ");
  // Closing gives the device back; the frame's messages go to the stand-in again.
  frame::closeConsole(rt);
  EXPECT_FALSE(frame::consoleInstalled(rt));
  ev("Z_MESERR('Fara ecran', 0)");
  EXPECT_EQ(static_cast<frame::PlainUi&>(frame::ui(rt)).bottom, "Fara ecran");
}

TEST_F(Windows, CodePagesFromTheEnvironment) {
  const std::pair<const char*, int> names[] = {
      {"852", 852},     {"cp852", 852},        {"RO852", 852}, {"ROWIN", 1250}, {"WIN1250", 1250},
      {"ROISO", 28592}, {"ISO-8859-2", 28592}, {"EN437", 437}, {"UTF8", 0},     {"KLINGON", 0},
  };
  for (auto& [n, page] : names) {
    const con::CodePage* cp = frame::codePageNamed(n);
    EXPECT_EQ(cp ? cp->number() : 0, page) << n;
  }
  // The screen holds the program's text: the host page when given, else the console's.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"ROWIN", nullptr, 1250}, {"UTF8", "RO852", 852}, {"852", "ROISO", 28592}, {"UTF8", nullptr, 852}};
  for (auto& [term, host, page] : cases) {
    con().set_codepage(con::codepage(852));
    setenv("Z_TERMCP", term, 1);
    if (host)
      setenv("Z_HOSTCP", host, 1);
    else
      unsetenv("Z_HOSTCP");
    EXPECT_EQ(frame::applyCodePages(rt), page) << term;
  }
  EXPECT_EQ(ev("Z_SETCODEPAGE('RO852', '')").asNumber(), 852);
}

}  // namespace
}  // namespace screentest
