// The code checks of the field and formula tables, the formula list of the
// field row in hand, and the user files that offer a help window.
#include "fixture.h"
#include "frame/records.h"
#include "userfiles/lookups.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Lookups : public Installation {
 protected:
  std::string show(const std::string& e) { return ev(e).asString(); }
  // {code, window} pairs as one text: "u3  /2 u5  /2".
  std::string helpWindows(const std::string& call) {
    return show("S := '', AEVAL(" + call + ", {|p| S += p[1] + '/' + LTRIM(STR(p[2])) + ' '}), RTRIM(S)");
  }
};

TEST_F(Lookups, FieldAndFormulaChecksAnswerNameAndVersion) {
  addRows("cmpf", {{{"COMP", "U3N"}, {"TIPF", "A"}, {"FCALC", "1"}, {"NB_UPD", "7"}},
                   {{"COMP", "U3N"}, {"TIPF", std::string(30, '~')}, {"FCALC", "2"}}});
  struct Case {
    const char* call;
    bool found;
    const char* name;
    int version;
  } cases[] = {
      {"VF_CMPS('u3n', @N, @V)", true, "Cimpul U3N", 0},
      {"VF_CMPS('U3X', @N, @V)", false, "", 0},
      {"VF_CMPS('U5A1', @N, @V)", true, "Cimpul U5A1", 0},
      {"VF_CMPF('U3N     A', @N, @V)", true, "", 7},  // a key prefix: field, no export code, condition
      {"VF_CMPF('U3N     B', @N, @V)", false, "", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.call);
    rt.declarePublic("N", Value::integer(1));
    rt.declarePublic("V", Value::integer(-1));
    EXPECT_EQ(ev(c.call).asBool(), c.found);
    EXPECT_EQ(show("ALLTRIM(N)"), c.name);
    EXPECT_EQ(ev("V").asInt(), c.version);
  }
}

TEST_F(Lookups, TheFormulaListOfTheFieldRowInHand) {
  addRows("cmpf", {{{"COMP", "U3N"}, {"TIPF", "B"}, {"FCALC", "20"}},
                   {{"COMP", "U3N"}, {"TIPF", "A"}, {"FCALC", "10"}},
                   {{"COMP", "U3N"}, {"FEXP", "U5"}, {"TIPF", "A"}, {"FCALC", "{1}"}},
                   {{"COMP", "U3D"}, {"TIPF", "A"}, {"FCALC", "30"}}});
  EXPECT_EQ(ev("LEN(BLDFRMLIST())").asInt(), 0) << "no field row in hand";
  ev("Z_USEALIAS('cmps'), DBSETORDER(1), DBSEEK('U3N')");
  // In the order of their conditions; the export formula is not one of them.
  EXPECT_EQ(ev("L := BLDFRMLIST(), LEN(L)").asInt(), 2);
  EXPECT_EQ(ev("L[1, 1]").asString().substr(0, 1), "A");
  EXPECT_EQ(ev("EVAL(L[1, 2])").asInt(), 10);
  EXPECT_EQ(ev("EVAL(L[2, 2])").asInt(), 20);
}

TEST_F(Lookups, HelpWindowsAreReadOnceAndForgottenOnRequest) {
  auto row = [](const char* fis, const char* ord, const char* nr, const char* tipf, const char* denied = "") {
    return std::vector<std::pair<std::string, std::string>>{
        {"FIS", fis}, {"ORD", ord}, {"NR", nr}, {"TIPF", tipf}, {"GRUT_NU", denied}};
  };
  addRows("tfl", {row("U3", "2", "01", " "),      // a browse layout
                  row("U3", "2", "02", "h"),      // the first help window
                  row("U3", "2", "03", "H"),      // a second one of the same file
                  row("U5", "2", "01", "H", "A"), // hidden from group A
                  row("U5", "2", "02", "H"),
                  row("U5", "3", "01", "H"),      // a record window
                  row("Z9", "2", "01", "H")});    // no such user file
  rt.declarePublic("Z_GRUPEUTIL", Value::string("A"));
  EXPECT_EQ(helpWindows("READ_HLP_DEFINITIONS()"), "u3  /2 u5  /2");
  // Kept for the run: a new definition is seen only after the list is forgotten.
  addRows("tfl", {row("C3", "2", "01", "H")});
  EXPECT_EQ(ev("LEN(READ_HLP_DEFINITIONS())").asInt(), 2);
  EXPECT_EQ(ev("LEN(READ_HLP_DEFINITIONS('-'))").asInt(), 0);
  EXPECT_EQ(ev("LEN(READ_HLP_DEFINITIONS())").asInt(), 2) << "C3 has no table in this installation";
  rt.declarePublic("Z_GRUPEUTIL", Value::string("B"));
  ev("READ_HLP_DEFINITIONS('-')");
  EXPECT_EQ(helpWindows("READ_HLP_DEFINITIONS()"), "u3  /2 u5  /1");
}

}  // namespace
}  // namespace userfilestest
