// A script of 10,000 statements a run, with a loop, a condition and calls of
// built-ins; run repeatedly (100 times unless told). Prints the cost per statement.
#include <chrono>
#include <cstdio>
#include <string>

#include "frame/frame.h"
#include "scripts/prg_exec.h"

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 100;
  xb::Runtime rt;
  xb::registerBuiltins(rt);
  frame::registerFrame(rt);
  scripts::registerScriptInterpreter(rt);
  scripts::setEscapeSwitch(rt, false);
  // Ten evaluations an iteration (the loop condition, the #IF condition and
  // eight statement pieces), 1,000 iterations: 10,000 statements a run.
  std::string text =
      "V1 := 0\r\n"
      "V2 := ''\r\n"
      "V3 := 0\r\n"
      "#WHILE V1 < 1000\r\n"
      "V1 := V1 + 1\r\n"
      "#IF V1 % 2 == 0\r\n"
      "V3 := V3 + ROUND(V1 * 1.19, 2)\r\n"
      "#ELSE\r\n"
      "V2 := STR(V1, 6) + PADR('x', 4)\r\n"
      "#ENDIF\r\n"
      "V4 := UPPER(SUBSTR('abcdef', 2, 3)); V5 := LEN(V2)\r\n"
      "V6 := STR(V1, 6)\r\n"
      "V7 := ROUND(V3 / 3, 2)\r\n"
      "V8 := V2 + V4\r\n"
      "V9 := IIF(V5 > 3, 1, 0)\r\n"
      "#ENDDO\r\n";
  const double statementsPerRun = 10000;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    auto r = scripts::prgExec(rt, text);
    if (!r.ok) {
      std::fprintf(stderr, "run %d failed: %s\n", i, r.code.c_str());
      return 1;
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("runs: %d, statements per run: %.0f\n", runs, statementsPerRun);
  std::printf("total: %.3f s, per run: %.2f ms, per statement: %.0f ns\n", secs, secs * 1000 / runs,
              secs * 1e9 / (runs * statementsPerRun));
  return 0;
}
