// A run-time error inside a script is reported with the script's position.
#include <gtest/gtest.h>

#include "frame/errorsys.h"
#include "frame/frame.h"
#include "scripts/prg_exec.h"
#include "xbase/fsutil.h"

using namespace xb;

TEST(ScriptErrors, ReportCarriesTheCommandPosition) {
  Runtime rt;
  registerBuiltins(rt);
  frame::registerFrame(rt);
  scripts::registerScriptInterpreter(rt);
  frame::installErrorHandler(rt);
  frame::errorLogSettings(rt).file = testing::TempDir() + "script_error.log";
  try {
    scripts::prgExec(rt, "V1 := 1\r\nV2 := NOSUCHVAR\r\n", {"IMPORT", "DOC_RIND", 20});
    FAIL() << "the program should have ended";
  } catch (ProgramExit& x) {
    EXPECT_EQ(x.level, 3);
    EXPECT_EQ(x.message, " BASE/1003  Variabila nu exista: NOSUCHVAR");
  }
  std::string log;
  ASSERT_TRUE(xb::readWholeFile(frame::errorLogSettings(rt).file, log));
  EXPECT_NE(log.find("Eroare rulare comanda generala"), std::string::npos);
  EXPECT_NE(log.find("Comanda generala: IMPORT Sectiunea: DOC_RIND linia 22: V2 := NOSUCHVAR"), std::string::npos);
}

// Every run-time error of a command reaches the error handler: the report,
// the error log with the command's position, and the end at level 3.
TEST(ScriptErrors, EveryKindOfRunTimeErrorIsReportedWithThePosition) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"V2 := V1[5]", "Index in afara limitelor"},
      {"V2 := V1[\"a\"]", "acces la tablou"},
      {"V2 := V1:NOSUCH", "NOSUCH"},
      {"V2 := &(\"1 +\")", "sintaxa"},
      {"V2 := Z_CSGETA(1, 2, 1, 5, 6)", "Z_CSGETA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Runtime rt;
    registerBuiltins(rt);
    frame::registerFrame(rt);
    scripts::registerScriptInterpreter(rt);
    frame::installErrorHandler(rt);
    frame::errorLogSettings(rt).file = testing::TempDir() + "script_error_kinds.log";
    std::remove(frame::errorLogSettings(rt).file.c_str());
    try {
      scripts::prgExec(rt, std::string("V1 := {1}\r\n") + c.line + "\r\n", {"IMPORT", "DOC_RIND", 20});
      ADD_FAILURE() << "the program should have ended";
    } catch (ProgramExit& x) {
      EXPECT_EQ(x.level, 3);
      EXPECT_NE(x.message.find(c.message), std::string::npos) << x.message;
    } catch (XbError& x) {
      ADD_FAILURE() << "escaped the handler: " << x.what();
    }
    std::string log;
    ASSERT_TRUE(xb::readWholeFile(frame::errorLogSettings(rt).file, log));
    EXPECT_NE(log.find("Eroare rulare comanda generala"), std::string::npos);
    // The position, cut into lines of 73 where it is longer.
    EXPECT_NE(log.find("Sectiunea: DOC_RIND linia 22: V2 :="), std::string::npos) << log;
  }
}

// A running command is a routine of the call stack: an end of level 2 from it
// names it with its line, and the error log's trace holds it under the routine
// the error arose in, with the command's code as the module.
TEST(ScriptErrors, TheCommandIsOnTheCallStackOfTheEndAndOfTheLog) {
  auto fresh = [](Runtime& rt) {
    registerBuiltins(rt);
    frame::registerFrame(rt);
    scripts::registerScriptInterpreter(rt);
    frame::installErrorHandler(rt);
    frame::errorLogSettings(rt).file = testing::TempDir() + "script_trace.log";
    std::remove(frame::errorLogSettings(rt).file.c_str());
  };
  {
    Runtime rt;
    fresh(rt);
    EXPECT_THROW(scripts::prgExec(rt, "V1 := 1\r\nZ_END(2, 'Apel gresit')\r\n", {"IMPORT", "DOC_RIND", 20}),
                 ProgramExit);
    std::string printed;
    for (auto& l : frame::state(rt).consoleLines) printed += l + "\n";
    EXPECT_NE(printed.find("EROARE: Apel gresit\nApelat din PRG_EXEC(22)  \n"), std::string::npos) << printed;
  }
  {
    Runtime rt;
    fresh(rt);
    EXPECT_THROW(scripts::prgExec(rt, "V1 := {1}\r\n\r\nV2 := Z_CSGETA(1, 2, 1, 5, 6)\r\n", {"IMPORT", "", 0}),
                 ProgramExit);
    std::string log;
    ASSERT_TRUE(xb::readWholeFile(frame::errorLogSettings(rt).file, log));
    const size_t trace = log.find(" Trace Through:\n----------------\n");
    ASSERT_NE(trace, std::string::npos) << log;
    const std::string lines = log.substr(trace, log.find("Environmental", trace) - trace);
    EXPECT_NE(lines.find("PRG_EXEC              :       3 in Module: IMPORT"), std::string::npos) << lines;
    EXPECT_LT(lines.find("Z_CSGETA"), lines.find("PRG_EXEC")) << lines;
  }
}
