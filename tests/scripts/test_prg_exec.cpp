// The script interpreter: a table of scripts with what they log, how the run
// ends, and the fatal messages of broken structure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "scripts/prg_exec.h"

using namespace xb;

namespace {

// Gives each test a fresh Runtime with the interpreter registered. A script reports through LOG,
// run() turns whatever way the program ends into one string, and joined() reads what was logged on
// the way. Both results are compared as text, so a case is one row of strings.
class Scripts : public ::testing::Test {
 protected:
  Runtime rt;
  std::vector<std::string> log;
  // Keys typed ahead into the buffer INKEY reads.
  void typeAhead(std::initializer_list<int> keys) {
    for (int k : keys) frame::console(rt).push_key(k);
  }

  void SetUp() override {
    registerBuiltins(rt);
    frame::registerFrame(rt);
    scripts::registerScriptInterpreter(rt);
    // LOG returns .T., so it can stand in a condition and show whether that condition was
    // evaluated. Numbers pass through asInt, so a fraction would not show in the log; a value that
    // is not a string, number or logical is logged as "?".
    rt.replaceFunction("LOG", [this](Runtime& rt, Args& a) {
      std::string s;
      for (size_t i = 0; i < a.count(); ++i) {
        const Value& v = a[i];
        s += v.isString()    ? v.asString()
             : v.isNumber()  ? std::to_string(v.asInt())
             : v.isLogical() ? (v.asBool() ? "T" : "F")
                             : "?";
      }
      log.push_back(s);
      return Value::logical(true);
    });
  }

  // Leaves the log as it is; run() empties it. The comma depends on the text built so far, so an
  // empty first entry leaves no trace: "" and "a" give "a", not ",a".
  std::string joined() {
    std::string s;
    for (auto& l : log) s += (s.empty() ? "" : ",") + l;
    return s;
  }

  // Runs and returns "ok/R", "fail/C" ... or "END n: message" when the program ended.
  std::string run(const std::string& text, scripts::RunContext ctx = {}) {
    // Emptied before the run, so joined() shows this run alone. The Runtime is not renewed: state
    // set by one run of a test is still there for the next.
    log.clear();
    try {
      auto r = scripts::prgExec(rt, text, ctx);
      return std::string(r.ok ? "ok/" : "fail/") + r.code;
    } catch (ProgramExit& x) {
      return "END " + std::to_string(x.level) + ": " + x.message;
    }
  }
};

// Every line gets CR LF, the last one too.
std::string lines(std::initializer_list<const char*> l) {
  std::string s;
  for (auto* x : l) s += std::string(x) + "\r\n";
  return s;
}

}  // namespace

TEST_F(Scripts, DirectivesAndNesting) {
  // For example, with "#WHILE V1 < 4" V1 takes the values 1 to 4; 2 and 4 reach #LOOP before LOG,
  // which leaves "1,3". In the #ELSEIF case the first condition logs c1 and is then made false by
  // .AND. .F., the second logs c2 and holds, and c3 is missing because nobody asked for it.
  struct Case {
    std::string text;
    // The code after the slash tells the endings apart: ABANDON() alone gives fail/R, a second
    // argument 'A' gives fail/A, and a BREAK with some other value fails with an empty code.
    const char* result;
    const char* logged;
  } cases[] = {
      {lines({"LOG('a'); LOG('b')", "LOG(1+1)"}), "ok/R", "a,b,2"},
      {lines({"// comment", "", "LOG('x')"}), "ok/R", "x"},
      // Continuation joins lines with no blank between them.
      {lines({"LOG('ab;", "cd')"}), "ok/R", "abcd"},
      {lines({"LOG('a' + ;", "   'b')"}), "ok/R", "ab"},
      {lines({"#IF .T.", "LOG('then')", "#ELSE", "LOG('else')", "#ENDIF"}), "ok/R", "then"},
      {lines({"#IF .F.", "LOG('then')", "#ELSE", "LOG('else')", "#ENDIF"}), "ok/R", "else"},
      // The second #ELSEIF condition is never evaluated once the first holds.
      {lines({"#IF LOG('c1') .AND. .F.", "LOG('b1')", "#ELSEIF LOG('c2')", "LOG('b2')", "#ELSEIF LOG('c3')",
              "LOG('b3')", "#ENDIF"}),
       "ok/R", "c1,c2,b2"},
      {lines({"#IF .F.", "#IF LOG('never')", "#ENDIF", "#WHILE LOG('never')", "#ENDDO", "#ENDIF", "LOG('after')"}),
       "ok/R", "after"},
      {lines({"V1 := 0", "#WHILE V1 < 3", "V1++", "LOG(V1)", "#ENDDO"}), "ok/R", "1,2,3"},
      {lines({"V1 := 0", "#WHILE .T.", "V1++", "#IF V1 == 3", "#EXIT", "#ENDIF", "LOG(V1)", "#ENDDO", "LOG('out')"}),
       "ok/R", "1,2,out"},
      {lines({"V1 := 0", "#WHILE V1 < 4", "V1++", "#IF V1 % 2 == 0", "#LOOP", "#ENDIF", "LOG(V1)", "#ENDDO"}), "ok/R",
       "1,3"},
      {lines({"LOG('a')", "#RETURN", "LOG('b')"}), "ok/R", "a"},
      {lines({"#DECLARE anything at all", "LOG('d')"}), "ok/R", "d"},
      {lines({"#SDO \"LOG('in string')\"", "LOG('back')"}), "ok/R", "in string,back"},
      {lines({"#SDO \"LOG('x')\" + CHR(13) + CHR(10) + \"#RETURN\" + CHR(13) + CHR(10) + \"LOG('no')\"", "LOG('y')"}),
       "ok/R", "x,y"},
      // V0..V9 are private to the run.
      {lines({"LOG(VALTYPE(V0))", "V9 := 'nine'", "LOG(V9)"}), "ok/R", "U,nine"},
      {lines({"LOG('a')", "ABANDON()", "LOG('b')"}), "fail/R", "a"},
      {lines({"ABANDON('', 'A')"}), "fail/A", ""},
      {lines({"BREAK('other')"}), "fail/", ""},
  };
  // The cases run one after another in the same Runtime, so they also show that an abandoned or
  // early ended run does not disturb the next. The script text is printed on failure because the
  // rows have no names.
  for (auto& c : cases) {
    EXPECT_EQ(run(c.text), c.result) << c.text;
    EXPECT_EQ(joined(), c.logged) << c.text;
  }
}

// A message ends with the offending line and its number, or with "sfarsit script" when the text
// ran out first. A fault inside an #SDO string ends the whole program too, not just the inner
// text.
TEST_F(Scripts, BrokenStructureEndsTheProgram) {
  struct Case {
    std::string text;
    const char* ending;
  } cases[] = {
      {lines({"#IF .T.", "#RETURN", "#ENDIF"}), "END 2: model, trebuia sa urmeze #ENDIF linia 2: #RETURN"},
      {lines({"LOG(1)", "#ENDIF"}), "END 2: model, #ENDIF fara pereche, linia 2: #ENDIF"},
      {lines({"#WHILE .F.", "LOG(1)"}), "END 2: model, trebuia sa urmeze #ENDDO sfarsit script"},
      {lines({"#IF .T.", "#ENDDO"}), "END 2: model, trebuia sa urmeze #ENDIF linia 2: #ENDDO"},
      {lines({"#SDO 12"}), "END 2: argument #SDO: 12"},
      {lines({"#SDO \"#IF .T.\""}), "END 2: model, trebuia sa urmeze #ENDIF sfarsit script"},
  };
  for (auto& c : cases) EXPECT_EQ(run(c.text), c.ending) << c.text;
  // Line numbers in messages carry the section's offset.
  scripts::RunContext ctx{"CMD1", "INIT", 10};
  // This message gives the text's own line, 2, although the context has offset 10. The one for the
  // missing #ENDIF below adds the offset: 10 + 3 = 13.
  EXPECT_EQ(run(lines({"LOG(1)", "#ELSE"}), ctx), "END 2: model, #ELSE fara pereche, linia 2: #ELSE");
  EXPECT_EQ(run(lines({"#IF .T.", "#ELSE", "#RETURN"}), ctx),
            "END 2: model, trebuia sa urmeze #ENDIF linia 13: #RETURN");
}

// With no loop around it, #EXIT stops the run there and still counts as success. The second run
// uses the same Runtime and must log its line, which it would not if the pending exit were kept.
TEST_F(Scripts, ExitOutsideALoopDoesNotLeakIntoLaterRuns) {
  EXPECT_EQ(run(lines({"LOG('a')", "#EXIT", "LOG('skipped')"})), "ok/R");
  EXPECT_EQ(joined(), "a");
  EXPECT_EQ(run(lines({"LOG('next run')"})), "ok/R");
  EXPECT_EQ(joined(), "next run");
}

TEST_F(Scripts, EscapeInterruptsOnlyWhenSwitchedOn) {
  scripts::setEscapeSwitch(rt, true);
  // The 65 in front must neither stop the run nor hide the 27 behind it: LOG(1) gets through and
  // the run is interrupted before LOG(2).
  typeAhead({65, 27});
  EXPECT_EQ(run(lines({"LOG(1)", "LOG(2)", "LOG(3)"})), "fail/C");
  EXPECT_EQ(joined(), "1");
  // Without a ui the comparison takes "" and fails as an ordinary expectation, instead of going
  // through a null pointer.
  EXPECT_EQ(frame::state(rt).ui ? static_cast<frame::PlainUi&>(frame::ui(rt)).shown.back() : "", "Executie intrerupta");
  scripts::setEscapeSwitch(rt, false);
  typeAhead({27});
  EXPECT_EQ(run(lines({"LOG(1)", "LOG(2)"})), "ok/R");
  EXPECT_EQ(frame::console(rt).nextkey(), 27);  // left in the buffer
}

TEST_F(Scripts, DoRunsAFileFromHomepath) {
  // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/scrdoXXXXXX";
  std::string dir = mkdtemp(tmpl);
  // The stream is a temporary: it is closed, and the file written out, at the end of this
  // statement, before the script reads it.
  std::ofstream(dir + "/PART.TXT") << "LOG('in file')\r\nLOG(V1)\r\n";
  // The value ends in a slash. #DO PART gives neither directory nor extension and still has to
  // find PART.TXT here.
  rt.declarePublic("HOMEPATH", Value::string(dir + "/"));
  EXPECT_EQ(run(lines({"V1 := 'shared'", "#DO PART", "LOG('after')"})), "ok/R");
  EXPECT_EQ(joined(), "in file,shared,after");
  // A missing file reads as an empty text.
  EXPECT_EQ(run(lines({"#DO NOSUCH", "LOG('fine')"})), "ok/R");
  EXPECT_EQ(joined(), "fine");
  // The checks above are EXPECT and not ASSERT, so a failed one still lets the test reach this
  // removal.
  std::system(("rm -rf " + dir).c_str());
}

TEST_F(Scripts, PositionTextOfTheRunRecord) {
  std::string seen;
  // The record is read while the script is still running, from inside the called function. seen is
  // captured by reference, which holds because the runs end before this test returns.
  rt.registerFunction("PLACE", [&seen](Runtime& rt, Args&) {
    seen = scripts::runRecordPlace(rt.getVar("PRG_EXEC_POBJ"));
    return Value();
  });
  run(lines({"LOG(1)", "PLACE()   "}), {"CMD1", "INIT", 4});
  EXPECT_EQ(seen, "Comanda generala: CMD1 Sectiunea: INIT linia 6: PLACE()");
  // The string of #SDO counts its own lines from 1 and is described as a command held in a string.
  run(lines({"#SDO \"PLACE()\""}));
  EXPECT_EQ(seen, " Comanda memorata in sir de caractere linia 1: PLACE()");
}

TEST_F(Scripts, ProgressWindowKeepsTheLastTenLines) {
  scripts::initMsg(rt, "Import");
  scripts::newMsg(rt);
  for (int i = 1; i <= 11; ++i) scripts::putMsg(rt, "linia " + std::to_string(i));
  auto& l = scripts::progressLines(rt);
  // ASSERT, because front() and back() below may not be called on an empty list. Of eleven
  // messages the first has been pushed out, so the list begins with "linia 2".
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(l.front().substr(0, 7), "linia 2");
  EXPECT_EQ(l.back().substr(0, 8), "linia 11");
  // "linia 11" has 8 characters; the line is filled up to 60.
  EXPECT_EQ(l.back().size(), 60u);
  scripts::endMsg(rt);
  EXPECT_FALSE(scripts::progressOpen(rt));
}

TEST_F(Scripts, SyntaxCheckReportsTheFirstFault) {
  auto shown = [&] { return static_cast<frame::PlainUi&>(frame::ui(rt)).shown.back(); };
  // The check compiles and does not look functions up, so an unknown name passes.
  EXPECT_TRUE(scripts::checkScriptSyntax(rt, lines({"UNKNOWN_FN(1)", "#IF .T.", "X := 1", "#ENDIF"})));
  EXPECT_FALSE(scripts::checkScriptSyntax(rt, lines({"LOG(1)", "LOG(1 +); LOG(2)"})));
  EXPECT_EQ(shown(), "EROARE: de sintaxa. Linia:   2, expresia:   1");
  EXPECT_FALSE(scripts::checkScriptSyntax(rt, lines({"#WHILE .T.", "LOG(1)"})));
  EXPECT_EQ(shown(), "EROARE: model, trebuia sa urmeze #ENDDO sfarsit script");
  // A semicolon inside quotes splits the statement; the pieces do not compile.
  EXPECT_FALSE(scripts::checkScriptSyntax(rt, lines({"LOG('a;b')"})));
  // A stray closing directive at the top level is passed over and the check reads on.
  EXPECT_TRUE(scripts::checkScriptSyntax(rt, lines({"#ENDDO", "LOG(1)", "#ENDIF"})));
  EXPECT_FALSE(scripts::checkScriptSyntax(rt, lines({"#ENDDO", "LOG(1 +)"})));
  EXPECT_EQ(shown(), "EROARE: de sintaxa. Linia:   2, expresia:   1");
  // Nothing was run.
  EXPECT_TRUE(log.empty());
}
