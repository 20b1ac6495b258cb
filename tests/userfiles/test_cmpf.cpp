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
  // Adaugare twice: the formula saved, then the second (its value not entered) refused by the save.
  ASSERT_FALSE(descriptorOf(rt, "U3N").isNil());
  vt->type("{Right}{Right}{Enter}{Enter}LEN(U3A1){Enter}{Ctrl-W}{Wait 1}"
           "{F12}{Enter}U3N+1{Enter}{Ctrl-W}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  snapOnF12();
  EXPECT_TRUE(ev("CMPF_WFILE()").asBool());
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Creare"), std::string::npos) << "the pull-down stays open after the first\n" << snap(0);
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "CMPF.DBF", dbf::OpenOptions{true, true});
  std::vector<std::string> rows;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted())
      rows.push_back(std::string(xb::rtrim(t.getString(0))) + "|" + std::string(xb::rtrim(t.getString(2))) + "|" +
                     std::string(xb::rtrim(t.getString(3))));
  EXPECT_EQ(rows, (std::vector<std::string>{"U3N|" + std::string(30, '~') + "|LEN(U3A1)"}))
      << "the second formula of every value is not added";
  EXPECT_EQ(messages, (std::vector<std::string>{"Formula existenta. ADAUGARE ABANDONATA !"}));
  // The formula added counts from the next calculation, not from the next start of the program.
  const Value formulas = frame::element(descriptorOf(rt, "U3N"), fieldDesc::Formulas + 1);
  EXPECT_EQ(frame::itemsOf(formulas).size(), 1u);
}

// U3N computed by the unit of U3A2, a code of the dictionary's rubric "UM".
class CmpfCondition : public CmpfWindow {
 protected:
  void SetUp() override {
    CmpfWindow::SetUp();
    noScreenWaits();
    addRows("apl", {{{"CODE", "M"}}});
    addRows("dict", {{{"RUB", "UM"}, {"TERM", "KG"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Unitati"}}});
    dbf::Table& t = openTable("cmps");
    ASSERT_TRUE(t.lockTable());
    ASSERT_TRUE(t.seek(frame::padded("U3N", 6)));
    put(t, "COND", "U3A2");
    ASSERT_TRUE(t.seek(frame::padded("U3A2", 6)));
    put(t, "RUBR", "UM");
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
    forgetDescriptors(rt, 0);
    select("U3");
  }
  std::vector<std::string> formulas() {
    xdb::workAreas(rt).closeAll();
    dbf::Table t(dir + "CMPF.DBF", dbf::OpenOptions{true, true});
    std::vector<std::string> rows;
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted())
        rows.push_back(std::string(xb::rtrim(t.getString(2))) + "|" + std::string(xb::rtrim(t.getString(3))));
    return rows;
  }
};

TEST_F(CmpfCondition, AConditionOfTheDictionaryTakesOnlyItsTerms) {
  rt.declarePublic("CMPS_COMP", Value::string("U3N"));
  // The formula of every value needs no term; an unknown unit is refused and mended.
  vt->type("{Right}{Right}{Enter}{Enter}~~~3{Enter}{Ctrl-W}{Wait 1}{Esc}{Esc}");
  EXPECT_TRUE(ev("CMPF_WFILE()").asBool());
  EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
  vt->type("{Right}{Right}{Enter}{Enter}ZZZ{Enter}{Ctrl-Y}KG{Enter}2{Enter}{Ctrl-W}{Wait 1}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(ev("CMPF_WFILE()").asBool());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "Termen inexistent !");
  EXPECT_EQ(formulas(), (std::vector<std::string>{"~~~|3", "KG|2"}));
}

// F1 on the condition: the unit chosen in the rubric's list with Enter is
// typed into the field, and the form goes on to the formula.
TEST_F(CmpfCondition, AConditionIsChosenFromTheRubricsPickList) {
  addRows("dict", {{{"RUB", "UM"}, {"TERM", "L"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Litri"}}});
  xdb::workAreas(rt).closeAll();
  rt.declarePublic("CMPS_COMP", Value::string("U3N"));
  vt->type("{Right}{Right}{Enter}{Enter}{F1}{Wait 300}{Down}{Enter}2{Enter}{Ctrl-W}{Wait 1}{Esc}{Esc}");
  EXPECT_TRUE(ev("CMPF_WFILE()").asBool());
  EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
  EXPECT_EQ(formulas(), (std::vector<std::string>{"L|2"}));
}

// A unit refused, then chosen from the list: the term chosen replaces all
// of the one typed.
TEST_F(CmpfCondition, AConditionChosenAfterARefusalReplacesTheOneTyped) {
  addRows("dict", {{{"RUB", "UM"}, {"TERM", "L"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Litri"}}});
  xdb::workAreas(rt).closeAll();
  rt.declarePublic("CMPS_COMP", Value::string("U3N"));
  vt->type("{Right}{Right}{Enter}{Enter}ZZZ{Enter}{F1}{Wait 300}{Down}{Enter}2{Enter}{Ctrl-W}{Wait 1}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(ev("CMPF_WFILE()").asBool());
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], "Termen inexistent !");
  EXPECT_EQ(formulas(), (std::vector<std::string>{"L|2"}));
}

TEST_F(CmpfCondition, AFormulaAddedElsewhereMeanwhileAbandonsTheAdd) {
  rt.declarePublic("CMPS_COMP", Value::string("U3N"));
  // F12 in the form, its value checked new: another process adds the formula of KG.
  rt.registerFunction("ELSEWHERE", [this](xb::Runtime& rt, xb::Args&) {
    const int rc = inChild([&] {
      dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, "cmpf"))->table;
      if (!t.lockTable()) return 2;
      t.appendBlank();
      put(t, "COMP", "U3N");
      put(t, "TIPF", "KG");
      put(t, "FCALC", "9");
      t.commit();
      t.unlockAll();
      return 0;
    });
    EXPECT_EQ(rc, 0);
    return Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| ELSEWHERE()}")));
  vt->type("{Right}{Right}{Enter}{Enter}KG{Enter}{F12}2{Ctrl-W}{Wait 1}{Esc}{Esc}{Esc}");
  EXPECT_TRUE(ev("CMPF_WFILE()").asBool());
  EXPECT_EQ(messages, (std::vector<std::string>{"Formula existenta. ADAUGARE ABANDONATA !"}));
  EXPECT_EQ(formulas(), (std::vector<std::string>{"KG|9"})) << "the other's formula alone";
}

TEST_F(CmpfCondition, TheFormulaOfEveryValueFollowsTheConditionField) {
  addRows("cmpf", {{{"COMP", "U3N"}, {"TIPF", "~~~"}, {"FCALC", "1"}},
                   {{"COMP", "U3A21"}, {"TIPF", "KG"}, {"FCALC", "2"}}});
  xdb::workAreas(rt).closeAll();
  struct Case {
    const char* field;
    const char* cond;
    std::string expected;
  };
  const Case cases[] = {
      {"U3N", "U3A1", std::string(4, '~')},   // widened to the new field's width
      {"U3N", "", std::string(30, '~')},      // cleared: the whole width
      {"U3N", "U3A2", std::string(3, '~')},   // narrowed again
      {"U3A21", "U3A1", "KG"},                // a formula of one value stays
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(cmpfFollowCondition(rt, c.field, c.cond));
    bool seen = false;
    for (const std::string& r : formulas())
      if (r.substr(r.find('|') + 1) == (std::string(c.field) == "U3N" ? "1" : "2")) {
        EXPECT_EQ(r.substr(0, r.find('|')), c.expected) << c.field << " -> " << c.cond;
        seen = true;
      }
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace userfilestest
