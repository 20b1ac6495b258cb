// xbeval: evaluates xBase expressions, one a line, in one runtime, and prints
// each result as "?" would. For checking the runtime by hand and in tests.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "xbase/display.h"
#include "xbase/runtime.h"
#include "xbeval_setup.h"

namespace {

// Each outcome, failures included, goes to standard output and control returns to the caller, so a
// quit raised by one expression is only reported and the next one still runs.
void evalLine(xb::Runtime& rt, const std::string& line) {
  try {
    xb::Value v = rt.evalText(line);
    std::cout << xb::displayText(v, rt.settings) << "\n";
  } catch (xb::XbError& e) {
    std::cout << "Error: " << e.err->subSystem << "/" << e.err->genCode << " " << e.err->description;
    if (!e.err->operation.empty()) std::cout << ": " << e.err->operation;
    std::cout << "\n";
  } catch (xb::BreakException& b) {
    std::cout << "Break: " << xb::displayText(b.value, rt.settings) << "\n";
  } catch (xb::ProgramExit& x) {
    std::cout << "Exit: " << x.level << "\n";
  }
  // Flushed per line so that a program driving this through a pipe gets each answer before it
  // sends the next expression.
  std::cout.flush();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> exprs;
  bool listFunctions = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--functions") == 0) {
      listFunctions = true;
    } else if (std::strcmp(argv[i], "-C") == 0 && i + 1 < argc) {
      // Takes effect during parsing, so a second relative -C starts from the first one's
      // directory; a trailing -C with no operand falls through and is taken as an expression.
      if (chdir(argv[++i]) != 0) {
        std::perror(argv[i]);
        return 1;
      }
    } else {
      exprs.emplace_back(argv[i]);
    }
  }
  xb::Runtime rt;
  xbevalSetup(rt);
  if (listFunctions) {
    for (auto& n : rt.functionNames()) std::cout << n << "\n";
    return 0;
  }
  if (!exprs.empty()) {
    // Standard input is not read here, and the exit status is 0 even when an expression fails.
    for (auto& e : exprs) evalLine(rt, e);
    return 0;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    evalLine(rt, line);
  }
  return 0;
}
