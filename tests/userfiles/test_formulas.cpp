// Formula texts: translation of field codes (own, another file's, inside
// quotes, look-alikes), their evaluation against the other file's record,
// validation operators and renames.
#include "fixture.h"
#include "userfiles/formulas.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Formulas : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    addRows("u5", {{{"SU5A1", "AAAA"}, {"SU5A2", "001"}, {"SU5B", "pret unu"}},
                   {{"SU5A1", "AAAA"}, {"SU5A2", "002"}, {"SU5B", "pret doi"}}});
    select("U3");
    // The buffer of a U3 record being edited.
    rt.declarePublic("U3A1", Value::string("AAAA"));
    rt.declarePublic("U3A2", Value::string("002"));
  }
};

TEST_F(Formulas, TranslationCases) {
  const std::string look = "ImpI('U5',\"U3A1+'/'+U3A2\",'SU5B')";
  struct Case {
    const char* text;
    std::string translated;
  } cases[] = {
      {"U3A1+U3A2", "U3A1+U3A2"},                              // own fields are the buffer
      {"  U5B  ", look},                                       // another file's field, trimmed
      {"upper(U5B)+'U5B'", "upper(" + look + ")+'U5B'"},       // a name in quotes stays
      {"\"U5B\" $ U5B", "\"U5B\" $ " + look},                  // in double quotes too
      {"Z_U5B+U5ABCDE+u5b", "Z_U5B+U5ABCDE+u5b"},              // look-alikes are not codes
      {"X2AB+U5", "X2AB+ImpI('U5',\"U3A1+'/'+U3A2\",'SU5')"},  // no slot X2; a bare code
  };
  for (auto& c : cases) EXPECT_EQ(translateFormula(rt, c.text), c.translated) << c.text;
  EXPECT_EQ(storedNames(rt, "U3A1+'U3A1'+u5->U5B"), "SU3A1+'U3A1'+u5->SU5B");
  EXPECT_EQ(salF2Expr("U5", "u5->SU5A1+SU5B+SU3A1"), "U5A1+U5B+SU3A1");
}

TEST_F(Formulas, ForeignFieldsEvaluateOnTheKeyedRecord) {
  auto value = [&](const std::string& text) { return rt.evalBlock(compileFormula(rt, text)); };
  EXPECT_EQ(std::string(xb::rtrim(value("U5B").asString())), "pret doi");
  rt.setVar("U3A2", Value::string("001"));
  EXPECT_EQ(std::string(xb::rtrim(value("TRIM(U5B) + '|' + U3A1").asString())), "pret unu|AAAA");
  // No such record: the blank of the field; the selection is back on U3.
  rt.setVar("U3A2", Value::string("999"));
  EXPECT_EQ(value("U5B").asString(), std::string(10, ' '));
  EXPECT_EQ(selectedCode(rt), "U3");
  EXPECT_TRUE(value("IMPI('X2', 'U3A1', 'SX2A')").isNil()) << "an absent file";
}

TEST_F(Formulas, KeysOfOtherFilesInTheCallersTerms) {
  struct Case {
    const char* key;
    std::string translated;
  } cases[] = {
      {"SU5A1 + SU5A2", "U3A1+U3A2"},
      {"SU5A1+'/'+SU5A2", "U3A1+'/'+U3A2"},
      {"SU5A1+SU5", "U3A1+\"T\""},  // the file's own bare code at the end
      {"DTOS(SU5D)+SU5X", "DTOS(U3D)+U3X"},
  };
  for (auto& c : cases) EXPECT_EQ(salTrsfAlias(c.key, "U5", "U3"), c.translated) << c.key;
}

TEST_F(Formulas, ValidationOperators) {
  struct Case {
    const char* text;
    const char* op;
    bool compiled;
  } cases[] = {
      {".AND. U3A1 <> '    '", ".AND.~", true},
      {" .or. U3A2 = '002'", ".OR.~", true},
      {"U3A1 = 'AAAA' .AND.", "~.AND.", true},
      {"U3A2 = '002' .OR. ", "~.OR.", true},
      {"U3A1 = 'AAAA'", "", false},
      {"", "", false},
  };
  for (auto& c : cases) {
    ValidationFormula v = bldFVal(rt, c.text);
    EXPECT_EQ(v.op, c.op) << c.text;
    EXPECT_EQ(v.block.isBlock(), c.compiled) << c.text;
    if (v.block.isBlock()) {
      EXPECT_TRUE(rt.evalBlock(v.block).asBool()) << c.text;
    }
  }
  EXPECT_ANY_THROW(bldFVal(rt, ".AND. U3A1 = ")) << "a text that does not compile";
}

TEST_F(Formulas, RenamesTouchWholeCodesOnly) {
  EXPECT_EQ(cmpsTran("U3A1+U3A11+XU3A1+(U3A1)", "U3A1", "U3B1"), "U3B1+U3A11+XU3A1+(U3B1)");
  EXPECT_EQ(cmpsTran("u3a1+xU3A1", "U3A1", "U3B1"), "u3a1+xU3B1") << "lower case is no code character";
  EXPECT_TRUE(cmpsFldIncl("IIF(U3A1>0, 1, 2)", "U3A1"));
  EXPECT_FALSE(cmpsFldIncl("U3A11+U3A1_", "U3A1"));
  EXPECT_EQ(cmpsExprC("SU3A1+SU3A12", "U3A1", "U3Z"), "SU3Z+SU3A12");
  EXPECT_EQ(cmpsId(rt, "  'x'+U3A21 + U5B"), "U3A21");
  EXPECT_TRUE(cmpsIsIKey(rt, "SU3A2"));
  EXPECT_FALSE(cmpsIsIKey(rt, "SU3A21"));
}

}  // namespace
}  // namespace userfilestest
