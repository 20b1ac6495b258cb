// Calculation formulas: the order in which a field's formulas apply, and the
// operand lists of export formulas.
#include "fixture.h"
#include "frame/records.h"
#include "userfiles/cmpf.h"
#include "userfiles/descriptors.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Cmpf : public Installation {};

TEST_F(Cmpf, TheFormulaOfEveryValueComesAfterCodePageLetters) {
  // "\xA6" and "\xD4" are letters of the console code page: they sort after "~".
  addRows("cmpf", {{{"COMP", "U3N"}, {"TIPF", std::string(30, '~')}, {"FCALC", "1"}},
                   {{"COMP", "U3N"}, {"TIPF", "\xA6"}, {"FCALC", "2"}},
                   {{"COMP", "U3N"}, {"TIPF", "A"}, {"FCALC", "3"}},
                   {{"COMP", "U3N"}, {"TIPF", "\xD4Z"}, {"FCALC", "4"}},
                   {{"COMP", "U3N"}, {"FEXP", "U5"}, {"TIPF", "B"}, {"FCALC", "{5}"}}});
  xdb::workAreas(rt).closeAll();
  select("U3");
  std::string order;
  for (const Value& e : frame::itemsOf(frame::element(descriptorOf(rt, "U3N"), fieldDesc::Formulas + 1)))
    order += std::to_string(rt.evalBlock(frame::element(e, 2)).asInt());
  EXPECT_EQ(order, "3241") << "value formulas in key order, then every value; export formulas apart";
  const std::pair<const char*, bool> every[] = {{"~", true}, {"~~~   ", true}, {"~A", false}, {"", false}, {" ", false}};
  for (auto& [c, yes] : every) EXPECT_EQ(isEveryValue(c), yes) << c;
}

TEST_F(Cmpf, ExportOperandListsReadAndWritten) {
  auto trimmed = [](std::vector<std::string> v) {
    std::vector<std::string> out;
    for (auto& s : v)
      if (!xb::alltrim(s).empty()) out.push_back(std::string(xb::alltrim(s)));
    return out;
  };
  using L = std::vector<std::string>;
  struct Case {
    const char* text;
    L one, two;
  } cases[] = {
      {"{U3A1}{U3N*2};{'x'}", {"U3A1", "U3N*2"}, {"'x'"}},
      {";{U3A1}", {}, {"U3A1"}},
      {"{ {1,2}[2] }{'}'+\"{\"}", {"{1,2}[2]", "'}'+\"{\""}, {}},
      {"", {}, {}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(trimmed(cmpeGetOper(rt, c.text, 1)), c.one) << c.text;
    EXPECT_EQ(trimmed(cmpeGetOper(rt, c.text, 2)), c.two) << c.text;
    EXPECT_EQ(cmpeGetOper(rt, c.text, 1).size(), kExportOperands);
    EXPECT_EQ(cmpeGetOper(rt, c.text, 1)[0].size(), kOperandWidth);
  }
  for (const char* bad : {"U3A1", "{U3A1}x", "{U3A1", "{a};{b};{c}"}) {
    try {
      cmpeGetOper(rt, bad, 1);
      ADD_FAILURE() << bad;
    } catch (const xb::ProgramExit& e) {
      EXPECT_EQ(e.message, "de structura in formula de export !") << bad;
    }
  }
  EXPECT_EQ(cmpePutOper({"U3A1 ", "", "U3N", "", ""}, {}), "{U3A1}{}{U3N}");
  EXPECT_EQ(cmpePutOper({"", ""}, {" 'x' "}), ";{'x'}");
  EXPECT_EQ(ev("CMPE_PUTOPER({{'a','b'},{'c'}})").asString(), "{a}{b};{c}");
}

}  // namespace
}  // namespace userfilestest
