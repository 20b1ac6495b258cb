// Constants and interval functions: each kind at the bounds of its
// intervals and where they meet, the inverse of a progressive function, and
// how COFCT reports an error: stored, shown, or collected in a batch run.
#include "fixture.h"
#include "frame/records.h"
#include "partners/cf.h"
#include "../support/child_hold.h"

namespace {

using partners::Interval;
using xb::Value;

TEST(Intervals, EachKindAtTheBoundsAndWhereIntervalsMeet) {
  const std::vector<Interval> fixed = {{0, 10, 5, 0}, {10, 20, 7, 0}};
  const std::vector<Interval> whole = {{0, 9.6, 5, 0}, {10, 20, 7, 0}};
  const std::vector<Interval> progressive = {{0, 1000, 0, 10}, {1000, 5000, 100, 20}};
  struct Case {
    const std::vector<Interval>* intervals;
    char kind;
    double x;
    bool ok;
    double value;
  } cases[] = {
      {&fixed, 'F', 0, true, 5},
      {&fixed, 'F', 9.99, true, 5},
      {&fixed, 'F', 10, true, 7},  // the upper limit is not its own
      {&fixed, 'F', 20, false, 0},
      {&fixed, 'F', -0.01, false, 0},
      {&whole, 'I', 10, true, 5},  // limits rounded: 9.6 is 10, and the lower interval wins
      {&whole, 'I', 20, true, 7},
      {&whole, 'I', 21, false, 0},
      {&progressive, 'P', 1000, true, 100},  // where they meet, the lower interval
      {&progressive, 'P', 3000, true, 500},
      {&progressive, 'P', 0, true, 0},
      {&progressive, 'P', 5000, true, 900},
      {&progressive, 'P', 5000.01, false, 0},
  };
  for (auto& c : cases) {
    double v = -1;
    std::string message;
    EXPECT_EQ(partners::intervalValue(*c.intervals, c.kind, c.x, &v, &message), c.ok) << c.kind << c.x;
    EXPECT_DOUBLE_EQ(v, c.value) << c.kind << c.x;
    EXPECT_EQ(message, c.ok ? "" : "argument in afara limitelor !") << c.kind << c.x;
  }
  double v = 0;
  std::string message;
  EXPECT_FALSE(partners::intervalValue({}, 'F', 1, &v, &message));
  EXPECT_EQ(message, "cod functie eronat !");
}

TEST(Intervals, TheInverseGivesTheGrossArgumentOfANetAmount) {
  const std::vector<Interval> progressive = {{0, 1000, 0, 10}, {1000, 5000, 100, 20}};
  const std::vector<Interval> allTaken = {{0, 100, 0, 0}, {100, 200, 0, 100}};
  struct Case {
    const std::vector<Interval>* intervals;
    double net;
    bool ok;
    double gross, difference;
  } cases[] =
      {
          {&progressive, 2500, true, 3000, 500}, {&progressive, 900, true, 1000, 100},
          {&progressive, 450, true, 500, 50},    {&progressive, 4200, false, 0, 0},
          {&allTaken, 100, true, 100, 0},  // a 100 % interval answers only at its lower limit
          {&allTaken, 150, false, 0, 0},
      };
  for (auto& c : cases) {
    double g = -1, d = -1;
    std::string message;
    EXPECT_EQ(partners::inverseValue(*c.intervals, c.net, &g, &d, &message), c.ok) << c.net;
    EXPECT_DOUBLE_EQ(g, c.gross) << c.net;
    EXPECT_DOUBLE_EQ(d, c.difference) << c.net;
  }
}

class Constants : public partnerstest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    dbf::Table& cf = openTable("cf");
    EXPECT_TRUE(cf.lockTable());
    auto constant = [&](const char* code, const char* kind, double value, const char* valcod) {
      cf.appendBlank();
      put(cf, "COD", code);
      put(cf, "DENUMIRE", code);
      put(cf, "TIP", kind);
      cf.putNumber(size_t(cf.fieldIndex("VALOARE")), value);
      put(cf, "VALCOD", valcod);
    };
    constant("SALMIN", "C", 3700.1234, "");
    constant("MONEDA", "D", 0, "EUR");
    constant("JUDET", "O", 0, "CJ");
    constant("IMPOZIT", "P", 0, "");
    cf.commit();
    cf.unlockAll();
    dbf::Table& funi = openTable("funi");
    EXPECT_TRUE(funi.lockTable());
    for (auto [lo, hi, fix, pro] : {std::array<double, 4>{1000, 5000, 100, 20}, {0, 1000, 0, 10}}) {
      funi.appendBlank();
      put(funi, "COD", "IMPOZIT");
      funi.putNumber(size_t(funi.fieldIndex("ARGI")), lo);
      funi.putNumber(size_t(funi.fieldIndex("ARGS")), hi);
      funi.putNumber(size_t(funi.fieldIndex("CFIX")), fix);
      funi.putNumber(size_t(funi.fieldIndex("CPRO")), pro);
    }
    funi.commit();
    funi.unlockAll();
    xdb::workAreas(rt).closeAll();
    addTerms({{"MONEDA      ", "EUR", 3, true, "Euro"}});
  }
};

TEST_F(Constants, EachKindThroughTheRoutineScriptsCall) {
  struct Case {
    std::string expr;
    std::string value;  // as the expression's text
  } cases[] = {
      {"COFCT('SALMIN', 0, 2)", "3700.12"},
      {"COFCT('SALMIN ')", "3700.1234"},
      {"TRIM(COFCT('JUDET'))", "CJ"},
      {"TRIM(COFCT('MONEDA'))", "EUR"},
      {"COFCT('IMPOZIT', 3000, 2)", "500.00"},  // intervals found in ascending order, whatever the record order
      {"COFCT('IMPOZIT', 1000)", "100"},
      {"(n := '', CODICT('MONEDA', @n) + '/' + TRIM(n))", "EUR/Euro"},
      {"(d := 0, a := 0, m := '', FUNI_INVCALC('IMPOZIT', 2500, @d, @a, @m), STR(a, 4) + '/' + STR(d, 3))", "3000/500"},
      {"CF_NUME('P')", "Functie cu cota progresiva"},
      {"CF_FUNI_PICT(fil_funi, 'ARGI', 'I') + ' ' + CF_FUNI_PICT(fil_funi, 'ARGI', 'P')",
       "999999999999 999999999999.99"},
  };
  ev("Z_USEALIAS({'cf', 'funi'})");
  for (auto& c : cases) {
    Value v = ev(c.expr);
    std::string text =
        v.isString()
            ? v.asString()
            : ev("LTRIM(STR(" + c.expr + ", 20, " +
                 (c.value.find('.') == std::string::npos ? std::string("0")
                                                         : std::to_string(c.value.size() - c.value.find('.') - 1)) +
                 "))")
                  .asString();
    EXPECT_EQ(text, c.value) << c.expr;
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

TEST_F(Constants, AnErrorIsStoredWhenAskedForShownOtherwiseAndCollectedInABatchRun) {
  ev("Z_USEALIAS({'cf', 'funi'})");
  // With the error argument: 0 and the message, nothing shown.
  EXPECT_TRUE(ev("(e := '', COFCT('NIMIC', 1, 2, @e) == 0 .AND. "
                 "e == 'COFCT(), NIMIC - constanta/functie inexistenta !')")
                  .asBool());
  EXPECT_TRUE(
      ev("(e := '', COFCT('IMPOZIT', 6000, 2, @e), e == 'COFCT(), IMPOZIT - argument in afara limitelor !')").asBool());
  EXPECT_TRUE(errors.empty());
  // Without it: shown as an error, with the field being calculated before it.
  ev("CALC_FLD(' TOTAL ')");
  ev("COFCT(12)");
  EXPECT_EQ(errors, std::vector<std::string>{"Cimp TOTAL: COFCT() - argument eronat !"});
  // A missing constant is named as the message stands, nothing after it.
  errors.clear();
  ev("CALC_FLD('')");
  ev("COFCT('NIMIC'), CODICT('NIMIC')");
  EXPECT_EQ(errors, (std::vector<std::string>{"COFCT(), NIMIC - constanta/functie inexistenta !",
                                              "CoDict(), NIMIC - constanta/functie inexistenta !"}));
  ev("CALC_FLD(' TOTAL ')");
  // In a batch run nobody waits for a key: the message joins the batch messages.
  errors.clear();
  rt.declarePublic("APELBAT", Value::logical(true));
  ev("COFCT('NIMIC')");
  EXPECT_TRUE(errors.empty());
  Value batch = rt.getVarOr("Z_BATMESSAGES");
  ASSERT_TRUE(batch.isArray());
  EXPECT_EQ(frame::element(batch, 1).asString(), "*** Cimp TOTAL: COFCT(), NIMIC - constanta/functie inexistenta !");
}

TEST_F(Constants, DeletingAFunctionRemovesItsIntervalsInTheSameLogEntry) {
  ev("Z_USEALIAS({'cf', 'funi'})");
  ASSERT_TRUE(ev("(DBSELECTAREA(fil_cf), DBSEEK('IMPOZIT'))").asBool());
  const size_t logged = log().size();
  run("OP_CF('')", "{Right}{Right}{Right}{Enter}D{Enter}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("CF.DBF", {"COD"}), (std::vector<std::string>{"SALMIN", "MONEDA", "JUDET"}));
  EXPECT_TRUE(rows("FUNI.DBF", {"COD"}).empty());
  EXPECT_EQ(log().size() - logged, 1u);
}

TEST_F(Constants, TheFormsAndTheSaveAnswerByName) {
  for (const char* name : {"CF_GETS", "CF_RECOP", "FUNI_GETS", "FUNI_CALC", "CF_ALL"})
    EXPECT_TRUE(rt.hasFunction(name)) << name;
}

// The intervals' table is locked first: while another station holds it the
// deletion waits; retried once it is free it deletes the function with its
// intervals, abandoned it deletes nothing at all.
TEST_F(Constants, AFunctionGoesWithItsIntervalsOrNotAtAll) {
  struct Case {
    const char* name;
    const char* answer;  // to the retry question
    bool deleted;
  } cases[] = {{"abandoned", "{Right}{Enter}", false}, {"retried", "{F11}{Enter}", true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t holder = testsupport::holdInChild([&] {
      auto* t = new dbf::Table(dir + "FUNI.DBF", dbf::OpenOptions{true, false});
      if (!t->lockTable()) _exit(1);
    });
    ASSERT_NE(holder, 0);
    onF11 = [&] {
      testsupport::releaseChild(holder);
      holder = 0;
    };
    ev("Z_USEALIAS({'cf', 'funi'})");
    ASSERT_TRUE(ev("(DBSELECTAREA(fil_cf), DBSEEK('IMPOZIT'))").asBool());
    run("OP_CF('')", std::string("{Right}{Right}{Right}{Enter}D{Enter}{Wait 12}") + c.answer + "{Esc}");
    testsupport::releaseChild(holder);
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(rows("CF.DBF", {"COD"}).size(), c.deleted ? 3u : 4u);
    EXPECT_EQ(rows("FUNI.DBF", {"COD"}).size(), c.deleted ? 0u : 2u);
  }
}

}  // namespace

namespace {

bool shows(const std::vector<std::string>& glass, const std::string& text) {
  for (auto& r : glass)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(Constants, ThePickListTypesTheCodeAsTheCallerAsksAndViewsOnAltVAndF10) {
  // From the first record (codes in order IMPOZIT, JUDET, MONEDA, SALMIN).
  struct Case {
    const char* enterMode;
    const char* keys;
    std::string typed;
  } cases[] = {
      {".F.", "{Enter}", "^IMPOZIT"},
      {"NIL", "{Down}{Enter}", "JUDET"},  // inside a formula: at the cursor, nothing cleared
  };
  for (auto& c : cases) {
    run(std::string("HLP_CF(5, 10, 20, ") + c.enterMode + ")", c.keys);
    EXPECT_EQ(partnerstest::typedAhead(rt), c.typed) << c.enterMode;
  }
  // Alt V and the F10 menu view the constant under the cursor, then the list goes on.
  snapOnF12();
  run("HLP_CF(5, 10, 20, .F.)", "{Down}{Alt-V}{F12}{Esc}{F10}{F12}{Enter}{F12}{Esc}{Esc}");
  EXPECT_EQ(partnerstest::typedAhead(rt), "");
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_TRUE(shows(snaps[0], "VIZUALIZARE COD")) << testing::PrintToString(snaps[0]);
  EXPECT_TRUE(shows(snaps[1], "Vizualizare constanta/functie"));
  EXPECT_TRUE(shows(snaps[2], "VIZUALIZARE COD"));
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// F1 on a progressive interval's fixed amount offers the function's value
// at the interval's lower limit from the other intervals; "Da" types it.
TEST_F(Constants, AProgressiveIntervalsFixedAmountIsOfferedFromTheOtherIntervals) {
  struct Case {
    const char* name;
    // In the intervals window of IMPOZIT (0-1000 at 10 %, 1000-5000 from 100 at 20 %); the amount
    // typed to its last decimal moves on to the percentage; an add repeats until the form is abandoned.
    const char* keys;
    std::string stored;
    std::vector<std::string> errors;
  } cases[] = {
      {"added from 3000",
       "{Alt-A}{Ctrl-Y}3000{Enter}{Ctrl-Y}6000{Enter}{F1}{Enter}{Ctrl-Y}25{Ctrl-W}D{Enter}{Esc}{Esc}",
       "3000|6000|500|25",
       {}},
      {"edited, its own interval left out",
       "{Down}{Alt-M}{Enter}{Enter}{Ctrl-Y}7{F1}{Enter}{Ctrl-W}D{Enter}",
       "1000|5000|100|20",
       {}},
      {"refused by Nu", "{Down}{Alt-M}{Enter}{Enter}{Ctrl-Y}7{F1}{Right}{Enter}{Ctrl-W}D{Enter}", "1000|5000|7|20", {}},
      {"nothing below the first",
       "{Alt-M}{Enter}{Enter}{Ctrl-Y}3{F1}{Ctrl-W}D{Enter}",
       "0|1000|3|10",
       {"argument in afara limitelor !"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    ev("Z_USEALIAS({'cf', 'funi'})");
    ASSERT_TRUE(ev("(DBSELECTAREA(fil_cf), DBSEEK('IMPOZIT'))").asBool());
    run("FUNI_WFILE(.T.)", std::string(c.keys) + "{Esc}");
    xdb::workAreas(rt).closeAll();
    const auto stored = rows("FUNI.DBF", {"ARGI", "ARGS", "CFIX", "CPRO"});
    EXPECT_NE(std::find(stored.begin(), stored.end(), c.stored), stored.end()) << testing::PrintToString(stored);
    EXPECT_EQ(errors, c.errors);
  }
}

}  // namespace

namespace {

// The form's keys save without a question and leave once saved: Enter on
// the last field of a constant; a function's form stands over its
// intervals, Tab saving and going down (F10 there the interval
// operations), Tab coming back, Ctrl W ending.
TEST_F(Constants, TheFormsKeysSaveAndAFunctionsFormStandsOverItsIntervals) {
  snapOnF12();
  ev("Z_USEALIAS({'cf', 'funi'})");
  // SALMIN is the fourth code; Modificare the second command.
  run("OP_CF('')",
      "{Down}{Down}{Down}{Right}{Enter}{Ctrl-Y}Salariu minim{Enter}{Enter}{Enter}{Ctrl-Y}4050{Enter}"
      "{Up}{Up}{Up}{Enter}{Ctrl-Y}Impozit nou{Tab}{F12}{F10}{F12}{Esc}{Tab}{F12}{Ctrl-W}{Esc}");
  xdb::workAreas(rt).closeAll();
  const auto stored = rows("CF.DBF", {"COD", "DENUMIRE", "VALOARE"});
  EXPECT_NE(std::find(stored.begin(), stored.end(), "SALMIN|Salariu minim|4050"), stored.end())
      << testing::PrintToString(stored);
  EXPECT_NE(std::find(stored.begin(), stored.end(), "IMPOZIT|Impozit nou|0"), stored.end())
      << testing::PrintToString(stored);
  ASSERT_EQ(snaps.size(), 3u);
  // In the intervals, under the form still shown; back in the form, the intervals still shown.
  for (size_t i : {0u, 2u}) {
    EXPECT_TRUE(shows(snaps[i], "MODIFICARE FUNCTIE CU COTA PROGRESIVA")) << snap(i);
    EXPECT_TRUE(shows(snaps[i], "Lim. inferioara")) << snap(i);
  }
  EXPECT_TRUE(shows(snaps[0], "1000.00")) << snap(0);
  // F10 there offers the interval operations.
  EXPECT_TRUE(shows(snaps[1], "Modificare functie pe interval")) << snap(1);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Called by name in an edit, the form saves on its keys as in the window.
TEST_F(Constants, TheFormCalledByNameSavesOnItsKeys) {
  ev("Z_USEALIAS({'cf', 'funi'}), DBSELECTAREA(fil_cf), DBSEEK('SALMIN')");
  {
    frame::EntityBuffer buffer(rt, partners::cfEntity(rt), 'E');
    frame::entityRead(rt, partners::cfEntity(rt));
    run("CF_GETS()", "{Ctrl-Y}Salariu minim{Ctrl-W}");
  }
  xdb::workAreas(rt).closeAll();
  const auto stored = rows("CF.DBF", {"COD", "DENUMIRE"});
  EXPECT_NE(std::find(stored.begin(), stored.end(), "SALMIN|Salariu minim"), stored.end())
      << testing::PrintToString(stored);
}

// A function added stays open in edit mode and asks for its first interval
// at once, its percentage followed by "%".
TEST_F(Constants, AFunctionAddedAsksForItsFirstIntervalAtOnce) {
  snapOnF12();
  ev("Z_USEALIAS({'cf', 'funi'})");
  run("OP_CF('')",
      "{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Down}{Enter}TAXA{Enter}Taxa{Enter}{Enter}{Enter}{Enter}"
      "{Ctrl-Y}0{Enter}{Ctrl-Y}100{Enter}{Ctrl-Y}5{Enter}{Ctrl-Y}10{F12}{Ctrl-W}D{Enter}{Esc}{Esc}{Esc}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  bool percent = false;
  for (auto& l : snaps[0])
    if (size_t at = l.find("cota procentuala  (CP):"); at != std::string::npos)
      percent = l.find(" %", at) != std::string::npos;
  EXPECT_TRUE(percent) << snap(0);
  xdb::workAreas(rt).closeAll();
  const auto kinds = rows("CF.DBF", {"COD", "TIP"});
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "TAXA|P"), kinds.end()) << testing::PrintToString(kinds);
  const auto intervals = rows("FUNI.DBF", {"COD", "ARGI", "ARGS", "CFIX", "CPRO"});
  EXPECT_NE(std::find(intervals.begin(), intervals.end(), "TAXA|0|100|5|10"), intervals.end())
      << testing::PrintToString(intervals);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Viewing a function: F10 in its intervals opens "CALCULE", which gives
// the value of each argument until the user says no more.
TEST_F(Constants, TheCalculatorGivesTheFunctionsValueForEachArgument) {
  snapOnF12();
  ev("Z_USEALIAS({'cf', 'funi'})");
  run("OP_CF('')", "{Enter}{F10}{Ctrl-Y}3000{Enter}{F12}D{Enter}{Ctrl-Y}1000{Enter}{F12}N{Enter}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  auto line = [&](size_t i, const std::string& text) {
    for (auto& r : snaps[i])
      if (r.find(text) != std::string::npos) return r;
    return std::string();
  };
  for (size_t i : {0u, 1u}) {
    EXPECT_NE(line(i, "CALCULE"), "") << snap(i);
    EXPECT_NE(line(i, "Continuati ? [D,N]"), "") << snap(i);
    EXPECT_EQ(line(i, "CALCULE").find("CALCULE") > 42u, true) << snap(i);
  }
  EXPECT_NE(line(0, "Valoare:").find("500.00"), std::string::npos) << snap(0);
  EXPECT_NE(line(1, "Valoare:").find("100.00"), std::string::npos) << snap(1);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace
