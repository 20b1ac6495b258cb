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
