// The xbeval tool end to end: one runtime across lines, errors on one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string runXbeval(const std::string& input, const std::string& args = "") {
  // One input file per test: ctest runs the tests of this file at the same time.
  std::string inFile =
      testing::TempDir() + "xbeval_in_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  std::ofstream(inFile) << input;
  std::string cmd = std::string(XBEVAL_PATH) + " " + args + " < " + inFile;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

TEST(Xbeval, EvaluatesLinesInOneRuntime) {
  std::string out = runXbeval(
      "X := 2\n"
      "X * 21\n"
      "1 +\n"
      "UNDEFINED_Y\n"
      "\"text\"\n"
      ".T.\n"
      "NIL\n"
      "{1,2}\n"
      "X\n");
  EXPECT_EQ(out,
            "         2\n"
            "        42\n"
            "Error: BASE/7 Eroare de sintaxa: expresie incompleta: 1 + (coloana 4)\n"
            "Error: BASE/14 Variabila nu exista: UNDEFINED_Y\n"
            "text\n"
            ".T.\n"
            "NIL\n"
            "{...}\n"
            "         2\n");
}

TEST(Xbeval, ListsTheFunctionRegistry) {
  std::string out = runXbeval("", "--functions");
  for (const char* name : {"\nEVAL\n", "\nTYPE\n", "\nSET\n"}) EXPECT_NE(out.find(name), std::string::npos) << name;
}
