// The dictionary: the prefix check, saves under the record version against
// another process, reserved and foreign terms, and the inclusion of another
// application's rubric.
#include "fixture.h"
#include "partners/dict.h"

namespace {

using partnerstest::Term;
using xb::Value;

const std::string kMoneda = "Moneda      ";
const std::string kTipFirma = "Tip firma   ";

class Dict : public partnerstest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    addTerms({{kMoneda, "EUR", 3, true, "Euro"},
              {kMoneda, "USD", 3, true, "Dolar", "M", false, 998},
              {kMoneda, "RON", 3, true, "Leu", "M", true},
              {kTipFirma, "C", 1, true, "Client", "X"},
              {"Functia     ", "Director", 20, false, "Conducere", "X"},
              {"Functia     ", "Sofer", 20, false, "Transport", "X"}});
  }
  // Makes the term current: OP_DICT works on the term it is given.
  void at(const std::string& rubric, const std::string& term) {
    ev("Z_USEALIAS('dict')");
    ASSERT_TRUE(ev("DBSEEK('" + rubric + term + "')").asBool()) << rubric << term;
  }
};

TEST_F(Dict, TheCheckFindsTheFirstTermBeginningWithTheKey) {
  struct Case {
    std::string key;
    bool found;
    std::string name;
  } cases[] = {
      {kMoneda + "EUR", true, "Euro"},  {kMoneda + "EU", true, "Euro"},  // a shorter key: the first term it begins
      {kMoneda + "EURO", false, ""},                                     // longer than rubric + width: never
      {kMoneda, true, "Euro"},                                           // a rubric alone: its first term
      {kMoneda + "X", false, ""},       {"Nimic       ", false, ""},    {"Functia     Sofer", true, "Transport"},
      {"Functia     sofer", false, ""},
  };
  for (auto& c : cases) {
    std::string name;
    int version = -1;
    EXPECT_EQ(partners::vfDict(rt, c.key, &name, &version), c.found) << c.key;
    EXPECT_EQ(std::string(xb::rtrim(name)), c.name) << c.key;
    if (!c.found) {
      EXPECT_EQ(name.size(), 60u) << "a blank name of the field's width";
    }
  }
  // Through the routine's name, with the version by reference.
  EXPECT_TRUE(ev("(n := '', v := 0, VF_DICT('" + kMoneda + "US', @n, @v)) .AND. v == 998").asBool());
  // A caller with the dictionary open is left on the term found.
  at(kMoneda, "EUR");
  EXPECT_TRUE(partners::vfDict(rt, "Functia     Dir", nullptr, nullptr));
  EXPECT_EQ(std::string(xb::rtrim(ev("dict->TERM").asString())), "Director");
}

TEST_F(Dict, ASecondSaveOfOneTermWritesNothingAndSaysSo) {
  struct Case {
    const char* term;
    bool otherUser;
    std::string name;  // stored afterwards
    int version;
    std::vector<std::string> errors;
  } cases[] = {
      {"EUR", false, "Moneda unica", 1, {}},
      {"USD", false, "Moneda unica", 999, {}},
      {"USD", true, "Schimbat de altul", 0, {"Modificari de alt utilizator. MODIFICARE ABANDONATA !"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.term);
    errors.clear();
    onF11 = [&] {
      if (!c.otherUser) return;
      // The other process saves the same term between our reading and our saving.
      otherProcess("DICT.DBF", uint32_t(ev("dict->(RECNO())").asInt()), [](dbf::Table& t) {
        t.putString(size_t(t.fieldIndex("DEN")), "Schimbat de altul");
        t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);  // 999 wraps to 0
      });
    };
    at(kMoneda, c.term);
    const size_t logged = log().size();
    run("OP_DICT('E')", "{Ctrl-Y}Moneda unica{F11}{Ctrl-W}D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, c.errors);
    auto stored = rows("DICT.DBF", {"TERM", "DEN", "NB_UPD"});
    EXPECT_NE(
        std::find(stored.begin(), stored.end(), std::string(c.term) + "|" + c.name + "|" + std::to_string(c.version)),
        stored.end())
        << testing::PrintToString(stored);
    auto entries = log();
    EXPECT_EQ(entries.size() - logged, c.otherUser ? 0u : 1u);
    if (!c.otherUser) {
      EXPECT_EQ(entries.back(), "E> Dictionar");
    }
  }
}

TEST_F(Dict, ReservedAndForeignTermsAreNeitherChangedNorDeleted) {
  struct Case {
    std::string rubric, term, run, keys, error;
  } cases[] = {
      {kMoneda, "RON", "OP_DICT('E')", "", "Rezervat de programator. Modificare abandonata !"},
      {kMoneda, "RON", "OP_DICT('D')", "", "Rezervat de programator. Stergere abandonata !"},
      // From a pick list the refusal names the rubric.
      {kMoneda, "RON", "HELP_DICT({5, , 19, {|t| t}, '" + kMoneda + "', 'RON'})", "{Alt-M}{Esc}",
       "Moneda rezervat. Modificare interzisa !"},
      {kMoneda, "RON", "HELP_DICT({5, , 19, {|t| t}, '" + kMoneda + "', 'RON'})", "{Alt-S}{Esc}",
       "Moneda rezervat. Stergere interzisa !"},
      // A term of another application, opened without the filter of this one's.
      {kTipFirma, "C", "OP_DICT('E')", "", "Termenul nu este de tip zDOLMA. MODIFICARE ABANDONATA !"},
      {kTipFirma, "C", "OP_DICT('D')", "", "Termenul nu este de tip zDOLMA. STERGERE ABANDONATA !"},
  };
  const auto before = rows("DICT.DBF", {"RUB", "TERM", "DEN", "NB_UPD"}, true);
  for (auto& c : cases) {
    SCOPED_TRACE(c.run + c.keys);
    errors.clear();
    at(c.rubric, c.term);
    if (c.term == "C") ev("DBSELECTAREA(fil_dict)"), ev("DBCLEARFILTER()");
    run(c.run, c.keys);
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
  }
  EXPECT_EQ(rows("DICT.DBF", {"RUB", "TERM", "DEN", "NB_UPD"}, true), before);
  // Viewing a reserved term is allowed.
  errors.clear();
  at(kMoneda, "RON");
  vt->type("{F12}{Esc}");
  snapOnF12();
  ev("OP_DICT('V')");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(errors.empty());
  bool shown = false;
  for (auto& r : snaps[0]) shown = shown || r.find("VIZUALIZARE Moneda") != std::string::npos;
  EXPECT_TRUE(shown);
}

TEST_F(Dict, AnotherApplicationsRubricIsIncludedWhenEveryTermHasRoom) {
  // "Functia" belongs to X only: adding it as a rubric offers to include it,
  // and "D" makes all its terms this application's without a new record.
  struct Case {
    std::string tip;  // of the second term
    std::vector<std::string> tips;
    std::vector<std::string> errors;
  } cases[] = {
      {"X", {"XM", "XM"}, {}},
      {"ABCDEFGHIJ",
       {"X", "ABCDEFGHIJ"},
       {"Campul TIP al termenului Sofer este plin. Rubrica nu poate fi inclusa in zDOLMA"}},
  };
  for (auto& c : cases) {
    errors.clear();
    dbf::Table& t = openTable("dict");
    ASSERT_TRUE(t.lockTable());
    ASSERT_TRUE(t.seek("Functia     Sofer"));
    t.putString(size_t(t.fieldIndex("TIP")), c.tip);
    ASSERT_TRUE(t.seek("Functia     Director"));
    t.putString(size_t(t.fieldIndex("TIP")), "X");
    t.commit();
    t.unlockAll();
    ev("DBSELECTAREA(fil_dict)");
    run("DICT_ADDR()", "Functia{Enter}D{Enter}");
    xdb::workAreas(rt).closeAll();
    std::vector<std::string> tips;
    for (auto& r : rows("DICT.DBF", {"RUB", "TIP"}))
      if (r.rfind("Functia", 0) == 0) tips.push_back(r.substr(r.find('|') + 1));
    EXPECT_EQ(tips, c.tips);
    EXPECT_EQ(errors, c.errors);
  }
  EXPECT_EQ(rows("DICT.DBF", {"RUB"}).size(), 6u) << "no record is created";
}

// A new term takes its rubric's width and kind from a term of it: in an
// empty rubric's list the add and the copy say where a rubric is made.
TEST_F(Dict, AnEmptyRubricsListSaysHowTermsAreAdded) {
  std::vector<std::string> warnings;
  testsupport::collectMessages(rt, errors, &warnings);
  run("HELP_DICT({5, , 19, {|t| t}, 'Nimic       '})", "{Alt-A}{Alt-C}{Esc}");
  const std::string how = "Nimic fara termeni: se adauga din Dictionar, Adaugare - Rubrica !";
  EXPECT_EQ(warnings, (std::vector<std::string>{how, how}));
  EXPECT_EQ(rows("DICT.DBF", {"RUB"}).size(), 6u);
}

// Enter chooses a term only when the caller says what to type: a block, or
// .T. as a form field gives it (the term and its Enter); without either the
// list only shows.
TEST_F(Dict, EnterChoosesATermWhenTheCallerSaysWhatToType) {
  struct Case {
    const char *enter, *keys, *typed;
  } cases[] = {
      {"{|t| t}", "{Down}{Enter}", "RON"},
      {".T.", "{Down}{Enter}", "^RON|"},
      {"NIL", "{Down}{Enter}{Esc}", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.enter);
    const std::string clear = std::string(c.enter) == "{|t| t}" ? ".F." : ".T.";
    run("HELP_DICT({5, , 19, " + std::string(c.enter) + ", '" + kMoneda + "', 'EUR', " + clear + "})", c.keys);
    EXPECT_EQ(partnerstest::typedAhead(rt), c.typed);
  }
}

}  // namespace

namespace {

// Scripts reach the term's record routines by name: a read fills the
// buffer from the current term, the defaults of a new term follow it, and
// those of a new rubric start afresh.
TEST_F(Dict, ScriptsFillTheBufferThroughTheRecordRoutines) {
  at(kMoneda, "USD");
  EXPECT_EQ(std::string(xb::rtrim(ev("DICT_READ(), DICT_DEN").asString())), "Dolar");
  EXPECT_EQ(ev("DICT_NB_UPD").asInt(), 998);
  ev("DICT_INITT(.F.)");
  EXPECT_EQ(ev("DICT_RUB").asString(), kMoneda);
  EXPECT_EQ(ev("DICT_LUNG").asInt(), 3);
  EXPECT_FALSE(ev("DICT_REZ").asBool());
  ev("DICT_INITR()");
  EXPECT_EQ(ev("DICT_RUB").asString(), std::string(12, ' '));
  EXPECT_EQ(ev("DICT_LUNG").asInt(), 30);
  EXPECT_EQ(ev("X_SUBOP").asString(), "R");
}

}  // namespace

namespace {

// Another process holds a table's lock while the object lives.
class HeldElsewhere {
 public:
  explicit HeldElsewhere(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(done_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done_[1]);
      int rc = 1;
      try {
        dbf::Table t(path, dbf::OpenOptions{true, false});
        char c = 'x';
        if (t.lockTable() && write(ready[1], &c, 1) == 1 && read(done_[0], &c, 1) >= 0) rc = 0;
      } catch (...) {}
      _exit(rc);
    }
    close(ready[1]);
    close(done_[0]);
    char c = 0;
    held_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~HeldElsewhere() {
    close(done_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int done_[2] = {-1, -1};
  bool held_ = false;
};

// Another station holds the operation log: an edit, an add and a delete each
// say so and write nothing, and leave no lock of theirs behind.
TEST_F(Dict, ALogThatCannotBeLockedStopsEverySaveWithNothingWritten) {
  struct Case {
    const char* run;
    const char* keys;  // the form and its question; the log's Retry/Abandon is then left
  } cases[] = {
      {"OP_DICT('E')", "{Ctrl-Y}Moneda unica{Ctrl-W}D{Enter}"},
      {"OP_DICT('A')", "GBP{Enter}Lira{Enter}{Enter}D{Enter}"},
      {"OP_DICT('D')", "D{Enter}"},
  };
  const auto before = rows("DICT.DBF", {"RUB", "TERM", "DEN", "NB_UPD"});
  const size_t logged = log().size();
  auto other = std::make_unique<HeldElsewhere>(dir + "ZLOG.DBF");
  ASSERT_TRUE(other->held());
  for (auto& c : cases) {
    SCOPED_TRACE(c.run);
    errors.clear();
    at(kMoneda, "EUR");
    const uint32_t rec = uint32_t(ev("dict->(RECNO())").asInt());
    // The lock is tried for ten seconds before the question comes.
    run(c.run, std::string(c.keys) + "{Wait 12}{Esc}");
    EXPECT_EQ(errors, std::vector<std::string>{frame::kLogLocked});
    dbf::Table mine(dir + "DICT.DBF", dbf::OpenOptions{true, false});
    EXPECT_TRUE(mine.lockRecord(rec)) << "the record is not left locked";
    mine.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  other.reset();
  EXPECT_EQ(rows("DICT.DBF", {"RUB", "TERM", "DEN", "NB_UPD"}), before);
  EXPECT_EQ(log().size(), logged);
}

// The F1 of a form's supplementary field named like a rubric opens the
// dictionary's own list of that rubric's terms; the term chosen is typed in.
TEST_F(Dict, ASupplementaryFieldsF1OpensTheRubricsTermsInTheDictionary) {
  dbf::Table::create(dir + "ART.DBF",
                     {dbf::charField("COD", 6), dbf::numField("NB_UPD", 3), dbf::charField("MONEDA", 3)});
  ev("Z_NEWALIAS('art', '" + dir + "', 'ART', 'Articole')");
  ev("Z_USEALIAS('art')");
  rt.setVar("AD", ev("Z_CSUPL(60)"));
  rt.setVar("AI", Value::newArray());
  ev("Z_CSGETA(1, 1, 1, AI, AD)");
  frame::Window w =
      frame::newGetWindow(rt, Value::string(""), Value::integer(5), Value::integer(5), Value::integer(10),
                          Value::integer(70), Value(), Value::integer(3), rt.getVar("AI"), Value::newArray());
  snapOnF12();
  // Terms in order EUR, RON, USD: the second one.
  vt->type("{F1}{F12}{Down}{Enter}");
  EXPECT_TRUE(frame::popupWindow(rt, w).asBool());
  EXPECT_EQ(ev("Z_CSVREAD(AD, 'MONEDA')").asString(), "RON");
  ASSERT_EQ(snaps.size(), 1u);
  std::string list;
  for (auto& r : snaps[0]) list += r + "\n";
  EXPECT_NE(list.find("Euro"), std::string::npos) << list;
  EXPECT_NE(list.find("Dolar"), std::string::npos) << list;
  EXPECT_EQ(list.find("Director"), std::string::npos) << "only the rubric's terms\n" << list;
}

// The list of rubrics offers on F10 what Alt V does: the terms of the
// rubric under the cursor.
TEST_F(Dict, TheRubricListsOperationsMenuShowsTheTerms) {
  snapOnF12();
  run("HLP_DICTR(6, 20, 20, .T., NIL)", "{F10}{F12}{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  auto has = [](const std::vector<std::string>& s, const std::string& t) {
    for (auto& r : s)
      if (r.find(t) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(snaps[0], "Vizualizare termeni"));
  // Rubrics in order: "Functia" first, its terms shown.
  EXPECT_TRUE(has(snaps[1], "Director"));
  EXPECT_TRUE(has(snaps[1], "Sofer"));
  EXPECT_FALSE(has(snaps[1], "Euro"));
}

}  // namespace

namespace {

// F1 on the rubric form's name lists the rubrics this application does not
// hold yet; the chosen one is typed in and offered for inclusion.
TEST_F(Dict, TheRubricFormListsTheRubricsNotYetOfThisApplication) {
  snapOnF12();
  ev("DBSELECTAREA(0), Z_USEALIAS('dict')");
  run("DICT_ADDR()", "{F1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string g;
  for (auto& r : snaps[0]) g += r + "\n";
  EXPECT_NE(g.find("Functia"), std::string::npos) << g;
  EXPECT_EQ(g.find("Moneda"), std::string::npos) << g;
}

}  // namespace

namespace {

// F1 on the rubric form's name of a term opens the character table.
TEST_F(Dict, TheTermsNameOpensTheCharacterTableOnF1) {
  snapOnF12();
  ev("DBSELECTAREA(0), Z_USEALIAS('dict')");
  run("DICT_ADDR()", "ZZNOU{Enter}{Enter}{Enter}A{Enter}{F1}{F12}{Esc}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string g;
  for (auto& r : snaps[0]) g += r + "\n";
  EXPECT_NE(g.find(" Car  Cod  Car  Cod  Car  Cod  "), std::string::npos) << g;
  EXPECT_NE(g.find("Rubrica   : ZZNOU"), std::string::npos) << g;
}


// Including a rubric that sorts below the window's last term paints its
// terms at once, in the rows left empty under that term.
TEST_F(Dict, AnIncludedRubricsTermsArePaintedAtOnce) {
  addTerms({{"Tip salariat", "SM", 2, true, "Salariat de baza", "S"},
            {"Tip salariat", "SP", 2, true, "Salariat partial", "S"}});
  at(kMoneda, "EUR");
  snapOnF12();
  // Adaugare / Rubrica from the menu, the rubric typed: the form ends at once and "D"
  // answers the question; then the window.
  run("OP_DICT('')", "{Enter}{Right}{Right}{Right}{Enter}{Down}{Enter}Tip salariat{Enter}D{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  int rows = 0;
  for (auto& r : snaps[0]) rows += r.find("Tip salariat") != std::string::npos;
  EXPECT_EQ(rows, 2) << testing::PrintToString(snaps[0]);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace
