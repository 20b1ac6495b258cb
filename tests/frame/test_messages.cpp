// Bottom-line messages, batch collection, the one-letter question in both
// forms, the signals, and the frame's waits and Retry/Abandon on the console.
#include <gtest/gtest.h>

#include "frame/keys.h"
#include "frame/messages.h"
#include "screen_fixture.h"

namespace screentest {
namespace {

class Messages : public ScreenTest {
 protected:
  std::vector<Snapshot> waits;  // the screen at every key read
  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    ev("LOG := {}");
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime&, xb::Args& a) {
      if (a.str(0) == "<") waits.push_back(snap());
      return Value::logical(false);
    });
  }
  std::string list() {
    std::string s;
    for (auto& v : ev("Z_MESBAT()").arrayPtr()->items) s += (s.empty() ? "" : "|") + v.asString();
    return s;
  }
  size_t tonesAt(double f) {
    size_t n = 0;
    for (auto& t : vt->tones()) n += t.frequency == f;
    return n;
  }
  static std::string centred(const std::string& text) {
    std::string row(size_t((80 - text.size()) / 2), ' ');
    row += text;
    row.resize(80, ' ');
    return row;
  }
};

TEST_F(Messages, LevelsShowInTheirColoursWithTheirSignals) {
  struct Case {
    const char* routine;
    const char* colour;
    std::vector<con::ToneRecord> tones;
  } cases[] = {
      {"Z_MESHLP", "N/BG", {}},
      {"Z_MESWAR", "GR+/R", {{300, 5 / 18.2, 0}}},
      {"Z_MESERR", "W+/RB", {{349, 3 / 18.2, 0}, {300, 5 / 18.2, 0}}},
  };
  for (auto& c : cases) {
    const size_t before = vt->tones().size();
    // Without a wait the message stays and the answer is a blank.
    EXPECT_EQ(ev(std::string(c.routine) + "('Cod inexistent !')").asString(), " ") << c.routine;
    EXPECT_EQ(row(24), centred("Cod inexistent !")) << c.routine;
    EXPECT_EQ(at(24, 0), attr(c.colour)) << c.routine;
    ASSERT_EQ(vt->tones().size() - before, c.tones.size()) << c.routine;
    for (size_t i = 0; i < c.tones.size(); ++i) {
      EXPECT_EQ(vt->tones()[before + i].frequency, c.tones[i].frequency);
      EXPECT_DOUBLE_EQ(vt->tones()[before + i].seconds, c.tones[i].seconds);
    }
  }
}

TEST_F(Messages, WaitingForAKeyMarksTheTextAndGivesTheRowBack) {
  pattern();
  ev("SETPOS(3, 4), SETCURSOR(0)");
  const Snapshot before = snap();
  const std::string colour = con().setcolor();
  vt->type("{MouseMove 2,2}{RightUp 2,2}x");
  EXPECT_EQ(ev("Z_MESERR('  Pret gresit  ', 0)").asString(), "x");
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(waits.front().text[24], centred("Pret gresit ..."));
  EXPECT_EQ(snap(), before);
  EXPECT_EQ(con().setcolor(), colour);
  EXPECT_EQ(con().row(), 3);
  EXPECT_EQ(con().col(), 4);
  EXPECT_EQ(con().setcursor(), 0);
  // A wait in seconds keeps the text as it is and answers CHR(0) when it passes.
  waits.clear();
  const double t = vt->time();
  EXPECT_EQ(ev("Z_MESHLP('Asteptati', 2)").asString(), std::string(1, '\0'));
  EXPECT_DOUBLE_EQ(vt->time() - t, 2);
  EXPECT_EQ(waits.front().text[24], centred("Asteptati"));
  EXPECT_EQ(snap(), before);
}

TEST_F(Messages, BatchModeCollectsWarningsAndErrors) {
  // Without the caller's variable batch mode cannot be switched on.
  EXPECT_FALSE(ev("Z_SETBAT(.T.)").asBool());
  EXPECT_FALSE(frame::batchMode(rt));
  rt.declarePublic("APELBAT", Value::logical(false));
  EXPECT_FALSE(ev("Z_SETBAT(.T., .F., {|c| AADD(LOG, c)})").asBool());
  EXPECT_TRUE(frame::batchMode(rt));
  pattern();
  const Snapshot before = snap();
  EXPECT_EQ(ev("Z_MESERR('Cont inexistent', 0)").asString(), " ");
  ev("Z_MESWAR('Curs lipsa')");
  EXPECT_EQ(snap(), before);  // nothing drawn, nothing awaited
  frame::collectBatch(rt, "*** Fisier blocat");
  ev("Z_MESBAT('*   Linie adaugata')");
  EXPECT_EQ(list(), "*** Cont inexistent|*   Curs lipsa|*** Fisier blocat|*   Linie adaugata");
  EXPECT_EQ(ev("LOG[1] + '/' + LOG[2]").asString(), "Cont inexistent/Curs lipsa");
  EXPECT_EQ(ev("Z_ERRBAT()").asNumber(), 1);
  EXPECT_EQ(ev("X_RET").asNumber(), 1);
  EXPECT_EQ(endOf([&] { ev("Z_MESBAT('fara stea')"); }), "1:z_MesBat() -mesaj fara \"*\" in fata !");
  ev("B := S := M := NIL");
  EXPECT_TRUE(ev("Z_GETBAT(@B, @S, @M)").asBool());
  EXPECT_TRUE(ev("B .AND. !S .AND. VALTYPE(M) == 'B'").asBool());

  // Changing a flag starts a new list and forgets the action.
  EXPECT_TRUE(ev("Z_SETBAT(, .F.)").asBool());
  EXPECT_EQ(list(), "*** Cont inexistent|*   Curs lipsa|*** Fisier blocat|*   Linie adaugata");
  ev("Z_SETBAT(.T., .T.)");
  EXPECT_EQ(list(), "");
  EXPECT_EQ(ev("Z_ERRBAT()").asNumber(), 0);
  ev("Z_GETBAT(@B, @S, @M)");
  EXPECT_TRUE(ev("M == NIL").asBool());
  // Stop on error: the message is shown and the program ends with it.
  ev("Z_SETBAT(, , {|c| AADD(LOG, 'stop: ' + c)})");
  EXPECT_EQ(endOf([&] { ev("Z_MESWAR('Stoc negativ', 0)"); }), "1:Stoc negativ");
  EXPECT_EQ(ev("ATAIL(LOG)").asString(), "stop: Stoc negativ");
  ev("Z_SETBAT(.T., .F.), Z_MESWAR('Doar avertizare')");
  EXPECT_EQ(ev("Z_ERRBAT()").asNumber(), 2);
  // Information messages are never collected; leaving batch mode clears all.
  ev("Z_MESHLP('Informatie')");
  EXPECT_EQ(row(24), centred("Informatie"));
  EXPECT_TRUE(ev("Z_SETBAT(.F.)").asBool());
  EXPECT_EQ(list(), "");
  EXPECT_FALSE(ev("APELBAT").asBool());
}

TEST_F(Messages, QuestionWithoutAMouseShowsWhatEnterWouldAccept) {
  ev("Z_MPRESENT(.F.)");
  const std::string q = "Salvati ? [D/N] : ";
  const int at = (80 - int(q.size()) - 1) / 2 + int(q.size());
  struct Case {
    const char* keys;
    const char* preset;
    bool accepted;
    const char* answer;
    size_t signals;
  } cases[] = {
      {"{Enter}", "D", true, "D", 0},
      {"n{Enter}", "d", true, "N", 0},
      {"x{Enter}d{Enter}", "D", true, "D", 2},  // "X" is shown and refused until an answer is typed
      {"nd{Enter}", "D", true, "D", 0},
      {"{Esc}", "D", false, "D", 0},
      {"{Enter}n{Enter}", "X", true, "N", 2},  // a default that is no answer must be replaced
      {"{F2}{Enter}{Esc}", "", false, "", 3},
      {"{RightDown 24,48}{Down}{Enter}{Enter}", "D", true, "N", 0},  // the answers as a pick list
  };
  pattern();
  const Snapshot before = snap();
  for (auto& c : cases) {
    waits.clear();
    const size_t signals = tonesAt(150);
    rt.setVar("ANS", Value::string(c.preset));
    vt->type(c.keys);
    EXPECT_EQ(ev("Z_MESQRY('" + q + "', 'DN', @ANS)").asBool(), c.accepted) << c.keys;
    EXPECT_EQ(ev("ANS").asString(), c.answer) << c.keys;
    EXPECT_EQ(tonesAt(150) - signals, c.signals) << c.keys;
    EXPECT_EQ(snap(), before) << c.keys;
  }
  // What the row showed in the third case: "D" first, then the "X" that Enter refused.
  rt.setVar("ANS", Value::string("D"));
  waits.clear();
  vt->type("x{Enter}n{Enter}");
  EXPECT_TRUE(ev("Z_MESQRY('" + q + "', 'DN', @ANS)").asBool());
  EXPECT_EQ(ev("ANS").asString(), "N");
  ASSERT_EQ(waits.size(), 4u);
  const std::string& shown = waits[1].text[24];
  EXPECT_EQ(shown.substr(0, size_t(at)), centred(q + " ").substr(0, size_t(at)));
  EXPECT_EQ(waits[0].text[24][size_t(at)], 'D');
  EXPECT_EQ(shown[size_t(at)], 'X');
  EXPECT_EQ(waits[2].text[24][size_t(at)], 'X');
  EXPECT_EQ(waits[1].attrs[24][size_t(at)], char(attr("N/W")));
}

TEST_F(Messages, QuestionWithTheMouseOffersButtons) {
  // "Salvati ?" then the buttons four columns apart: "<D>" at 41, " N " at 48.
  struct Case {
    const char* keys;
    bool accepted;
    const char* answer;
  } cases[] = {
      {"{Right}{Enter}", true, "N"},
      {"{Left}{Enter}", true, "N"},
      {"{End}{Home}{Enter}", true, "D"},
      {"n", true, "N"},
      {"{LeftDown 24,49}", true, "N"},
      {"{MouseMove 24,49}{Enter}", true, "N"},
      {"q{Esc}", false, "D"},
  };
  for (auto& c : cases) {
    waits.clear();
    rt.setVar("ANS", Value::string("D"));
    vt->type(c.keys);
    EXPECT_EQ(ev("Z_MESQRY('Salvati ? [D/N] :', 'DN', @ANS)").asBool(), c.accepted) << c.keys;
    EXPECT_EQ(ev("ANS").asString(), c.answer) << c.keys;
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front().text[24].substr(28, 23), "Salvati ?    <D>     N ") << c.keys;
    EXPECT_EQ(waits.front().attrs[24][42], char(attr("N/W")));
    EXPECT_EQ(waits.front().attrs[24][49], char(attr("W/N")));
  }
  // A typed answer is accepted after a short pause, so that it can be seen.
  rt.setVar("ANS", Value::string("D"));
  vt->type("n");
  const double t = vt->time();
  ev("Z_MESQRY('Salvati ? [D/N] :', 'DN', @ANS)");
  EXPECT_GE(vt->time() - t, 0.3);
}

TEST_F(Messages, SignalsWithTheSoundOff) {
  ev("Z_MESHLP('Linia de jos')");
  const Snapshot before = snap();
  // With sound: the invalid-key and warning signals flash the bottom row.
  const std::pair<const char*, std::vector<double>> sounds[] = {
      {"Z_BEEPKEY()", {150}}, {"Z_BEEPWAR()", {300}}, {"Z_BEEPERR()", {349, 300}}, {"Z_BEEPKEY(.T.)", {}}};
  for (auto& [e, freqs] : sounds) {
    const size_t n = vt->tones().size();
    ev(e);
    std::vector<double> got;
    for (size_t i = n; i < vt->tones().size(); ++i) got.push_back(vt->tones()[i].frequency);
    EXPECT_EQ(got, freqs) << e;
    EXPECT_EQ(snap(), before) << e;
  }
  setenv("BEEP", " Off ", 1);
  const size_t n = vt->tones().size();
  const std::pair<const char*, bool> silent[] = {{"Z_BEEPKEY()", true}, {"Z_BEEPWAR()", true}, {"Z_BEEPERR()", false}};
  for (auto& [e, flashes] : silent) {
    waits.clear();
    vt->type("a{Wait 0.5}b");
    const double t = vt->time();
    ev(e);
    EXPECT_EQ(vt->time(), t) << e;  // the key typed meanwhile ends the pause and is dropped
    ASSERT_EQ(waits.size(), 1u) << e;
    EXPECT_EQ(waits[0].text[24], before.text[24]) << e;
    EXPECT_EQ(waits[0].attrs[24], flashes ? std::string(80, char(attr("GR+/R"))) : before.attrs[24]) << e;
    EXPECT_EQ(snap(), before) << e;
    EXPECT_EQ(ev("INKEY(0)").asNumber(), 'b') << e;
  }
  // Nothing typed: the pause lasts 0.1 s.
  vt->type("{Wait 1}c");
  double t = vt->time();
  ev("Z_BEEPWAR()");
  EXPECT_NEAR(vt->time() - t, 0.1, 1e-9);
  EXPECT_EQ(ev("INKEY(0)").asNumber(), 'c');
  EXPECT_EQ(vt->tones().size(), n);
}

TEST_F(Messages, RetryOrAbandonAndWaitsOnTheConsole) {
  frame::FrameUi& ui = frame::ui(rt);
  pattern();
  const Snapshot before = snap();
  // An option window 24 wide centred at row 9: an empty line, the text on
  // row 12, the buttons on row 14; keys that are not its own only sound.
  struct Case {
    const char* keys;
    bool retry;
  } cases[] = {
      {"{Enter}", true},           {"{Right}{Enter}", false},  {"{Tab}{Tab}{Enter}", true},
      {"a{Right}{Enter}", false},  {"R{Enter}", true},         {"{Esc}", false},
      {"{LeftDown 14,45}", false}, {"{LeftDown 14,31}", true}, {"{F5}{Enter}", true},
  };
  for (auto& c : cases) {
    waits.clear();
    vt->type(c.keys);
    EXPECT_EQ(ui.retryAbandon("Fisierul este blocat"), c.retry) << c.keys;
    EXPECT_EQ(snap(), before) << c.keys;
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front().text[11].substr(30, 20), std::string(20, ' '));
    EXPECT_EQ(waits.front().text[12].substr(30, 20), "Fisierul este blocat");
    EXPECT_EQ(waits.front().text[14].substr(30, 20), " Reluare    Abandon ");
    EXPECT_EQ(waits.front().text[9][28], '\xDA');
  }
  // The retry line is put back cell for cell.
  ui.showBottom("Incerc sa blochez inregistrarea");
  EXPECT_EQ(row(24), centred("Incerc sa blochez inregistrarea"));
  ui.showBottom("Incerc din nou");
  ui.restoreBottom();
  EXPECT_EQ(snap(), before);
  // A wait ends early on a key, and takes it.
  vt->type("{Wait 0.2}z{Wait 5}y");
  double t = vt->time();
  EXPECT_TRUE(ui.waitOrKey(1.0));
  EXPECT_NEAR(vt->time() - t, 0.2, 1e-9);
  t = vt->time();
  EXPECT_FALSE(ui.waitOrKey(1.0));
  EXPECT_NEAR(vt->time() - t, 1.0, 1e-9);
  EXPECT_EQ(ev("INKEY(0)").asNumber(), 'y');
}

}  // namespace
}  // namespace screentest
