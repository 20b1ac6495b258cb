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

namespace userfilestest {
namespace {

class CmpfWindow : public Installation {};

TEST_F(CmpfWindow, AFieldWithoutConditionHasOneFormulaOfEveryValue) {
  noScreenWaits();
  addRows("apl", {{{"CODE", "M"}}});
  xdb::workAreas(rt).closeAll();
  select("U3");
  rt.declarePublic("CMPS_COMP", Value::string("U3N"));
  // Adaugare twice: the formula saved, then the second refused as existing.
  vt->type("{Right}{Right}{Enter}{Enter}LEN(U3A1){Enter}{Ctrl-W}D{Enter}{Wait 1}"
           "{Right}{Right}{Enter}{Enter}U3N+1{Enter}{Ctrl-W}D{Enter}{Wait 1}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(ev("CMPF_WFILE()").asBool());
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "CMPF.DBF", dbf::OpenOptions{true, true});
  std::vector<std::string> rows;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted())
      rows.push_back(std::string(xb::rtrim(t.getString(0))) + "|" + std::string(xb::rtrim(t.getString(2))) + "|" +
                     std::string(xb::rtrim(t.getString(3))));
  EXPECT_EQ(rows, (std::vector<std::string>{"U3N|" + std::string(30, '~') + "|LEN(U3A1)"}))
      << "the second formula of every value is not added";

}

}  // namespace
}  // namespace userfilestest
