// The functions formulas call: other tables read, written and emptied by
// key or condition, sums, duplicates, date differences and the text fields
// of an import line.
#include <cmath>

#include "fixture.h"
#include "userfiles/fnfis.h"
#include "xbase/dates.h"

namespace userfilestest {
namespace {

using namespace userfiles;

// Gives a ProgramExit raised by f as its level, a colon and its message, such as "1:fisier
// inexistent zz". The result is empty when f returns normally, so a call that fails to end the
// program shows up as a mismatch. Exceptions of other types pass through.
std::string endOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const xb::ProgramExit& e) {
    return std::to_string(e.level) + ":" + e.message;
  }
  return "";
}

class FormulaFunctions : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    addRows("u5", {{{"SU5A1", "AAAA"}, {"SU5A2", "001"}, {"SU5B", "unu"}},
                   {{"SU5A1", "AAAA"}, {"SU5A2", "002"}, {"SU5B", "doi"}},
                   {{"SU5A1", "BBBB"}, {"SU5A2", "001"}, {"SU5B", "trei"}}});
    addRows("u3", {{{"SU3A1", "AAAA"}, {"SU3A2", "001"}, {"SU3N", "2.5"}},
                   {{"SU3A1", "AAAA"}, {"SU3A2", "002"}, {"SU3N", "4"}},
                   {{"SU3A1", "CCCC"}, {"SU3A2", "001"}, {"SU3N", "10"}}});
    xdb::workAreas(rt).closeAll();
    select("U3");
  }
  // Character fields come back padded to their width, so the trailing blanks are cut here. Checks
  // on the blank value itself call ev() directly and compare ten spaces.
  std::string text(const std::string& e) { return std::string(xb::rtrim(ev(e).asString())); }
};

TEST_F(FormulaFunctions, ReadsByKeyOrConditionAndBlankWhenNotFound) {
  // The second argument is itself an expression, hence the inner quotes: one that yields text,
  // like 'AAAA/002', is a key, while one that yields a logical, like SU5B = 'trei', is a
  // condition.
  EXPECT_EQ(text("EXT_CIT('u5', \"'AAAA/002'\", 'X', 'SU5B')"), "doi");
  EXPECT_EQ(text("X"), "doi") << "the target variable receives the value";
  // In the list form each pair names a target variable and the field to read. A NIL target stores
  // nothing, and the call returns the value of the last pair: Y gets "BBBB" from the third record
  // while the result is its "001".
  EXPECT_EQ(text("EXT_CIT('u5', \"SU5B = 'trei'\", {{'Y', 'SU5A1'}, {NIL, 'SU5A2'}})"), "001");
  EXPECT_EQ(text("Y"), "BBBB");
  // A key not found: the end record, blank values.
  EXPECT_EQ(ev("EXT_CIT('u5', \"'ZZZZ/999'\", 'X', 'SU5B')").asString(), std::string(10, ' '));
  EXPECT_TRUE(ev("EXT_EXISTA('u5', \"'BBBB/001'\")").asBool());
  EXPECT_FALSE(ev("EXT_EXISTA('u5', \"SU5B = 'patru'\")").asBool());
}

TEST_F(FormulaFunctions, ArgumentErrorsEndTheProgram) {
  struct Case {
    const char* call;
    // A std::string rather than a plain pointer, because one of the expected messages is put
    // together with the fixture's directory.
    std::string message;
  } cases[] = {
      {"EXT_CIT('u5', 12, 'X', 'SU5B')", "1:parametru cheie/conditie din ext_cit() !"},
      {"EXT_CIT('u5', \"SU5B =\", 'X', 'SU5B')", "1:parametru cheie/conditie din ext_cit() !"},
      {"EXT_CIT('u5', \"'AAAA'\", 'X')", "1:lista de parametri incorecta pentru functia ext_cit() !"},
      {"EXT_SCR('u5', \"'AAAA'\", 'SU5B')", "1:lista de parametri incorecta pentru functia ext_scr() !"},
      {"EXT_CIT('zz', \"'AAAA'\", 'X', 'SU5B')", "1:fisier inexistent zz"},
      {"EXT_CIT('u5', \"{1}\", 'X', 'SU5B')", "1:cheie eronata sau fisier extern fara index !"},
      {"EXT_SCR('u5', \"'AAAA/001'\", 'SU5Q', \"'x'\")", "1:Cimpul SU5Q nu exista in fisierul " + dir + "U5"},
      {"TFLD(';')", "1:tFLD() nu este apelat din ext_fisT_adaugare()"},
      {"SAL_VFCODE('AAAA', 'SU3A1 =')",
       "1:sintaxa eronata in parametrul 'Verificare articol gasit' din sal_vfcode()"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(endOf([&] { ev(c.call); }), c.message) << c.call;
    // The exception may cut a call short with tables still open, so each case starts again from
    // closed areas.
    xdb::workAreas(rt).closeAll();
  }
}

TEST_F(FormulaFunctions, WritesAppendsAndDeletesInTheOtherTable) {
  // The value to write is an expression too: 'U3A21' is evaluated to this variable's text, "nou".
  rt.declarePublic("U3A21", Value::string("nou"));
  EXPECT_TRUE(ev("EXT_SCR('u5', \"'AAAA/001'\", 'SU5B', 'U3A21')").asBool());
  EXPECT_FALSE(ev("EXT_SCR('u5', \"'QQQQ/001'\", 'SU5B', 'U3A21')").asBool());
  EXPECT_TRUE(ev("EXT_ADAUGA('u5', {{'SU5A1', \"'AAAA'\"}, {'SU5A2', \"'003'\"}, {'SU5B', 'U3A21'}})").asBool());
  // Two records hold "nou": AAAA/001, rewritten, and AAAA/003, appended. Had the write to the
  // absent key QQQQ/001 added a record, the sum of ones would be 3.
  EXPECT_EQ(ev("CIMP_TOTAL('u5', \"TRIM(SU5B) == 'nou'\", '1')").asNumber(), 2);
  // A key deletes the run of records that hold it, and no more.
  EXPECT_TRUE(ev("EXT_STERGERE('u5', \"'AAAA'\")").asBool());
  // Of the four records, the three under AAAA go because a partial key matches by its leading
  // characters; BBBB/001 is left.
  EXPECT_EQ(ev("CIMP_TOTAL('u5', '', '1')").asNumber(), 1);
  EXPECT_EQ(text("CIMP_CIT('u5', '', 'SU5B')"), "trei");
  EXPECT_FALSE(ev("EXT_STERGERE('u5', \"SU5B = 'zzz'\")").asBool());
  // Without a key or condition the whole table is emptied, whereas the condition above that
  // matched nothing answered false and removed nothing.
  EXPECT_TRUE(ev("EXT_STERGERE('u5')").asBool());
  EXPECT_EQ(ev("CIMP_TOTAL('u5', '', '1')").asNumber(), 0);
  EXPECT_TRUE(ev("CIMP_CIT('u5', '', 'SU5B')").asString() == std::string(10, ' '));
  EXPECT_TRUE(ev("CIMP_CIT('u1', '', 'SU5B')").isNil()) << "not open";
}

TEST_F(FormulaFunctions, DuplicateKeysWhenAddingAndWhenEditing) {
  ev("Z_USEALIAS('u3')");
  // The current record matters for the "E" cases, since it is the one left out of the search for
  // duplicates.
  ev("DBGOTOP()");  // AAAA001
  struct Case {
    const char* key;
    const char* op;
    bool dup;
  } cases[] = {
      {"AAAA001", "A", true},   // adding: any record counts
      {"AAAA001", "E", false},  // editing: the record itself does not
      {"AAAA", "E", true},      // the next record holds the key too
      {"CCCC", "E", true},
      {"DDDD", "A", false},
  };
  for (auto& c : cases)
    EXPECT_EQ(ev(std::string("SAL_CHDUBLA('") + c.key + "', 1, NIL, '" + c.op + "')").asBool(), c.dup)
        << c.key << " " << c.op;
  EXPECT_EQ(text("SU3A2"), "001") << "the record is kept";
  EXPECT_EQ(text("INDVAL(1)"), "AAAA001");
}

// The months are the whole calendar months between the two, plus the elapsed part of the last
// month and the part of the first month after its day. From 15 January to 14 February 2024 that is
// 0 + 14/29 + 16/31.
TEST_F(FormulaFunctions, DateDifferencesInYearsAndMonths) {
  auto d = [](int y, int m, int day) { return xb::julianFromYmd(y, m, day); };
  struct Case {
    int64_t to, from;
    bool ok;
    int years;
    double months;
  } cases[] = {
      {d(2024, 2, 14), d(2024, 1, 15), true, 0, 14.0 / 29 + 16.0 / 31},
      {d(2024, 1, 20), d(2024, 1, 15), true, 0, 20.0 / 31 + 16.0 / 31 - 1},  // one month: no year -1
      {d(2025, 3, 31), d(2024, 1, 1), true, 1, 1 + 1 + 30.0 / 31},
      // Months are not carried into years.
      {d(2024, 6, 30), d(2023, 6, 1), true, 0, 11 + 30.0 / 30 + 29.0 / 30},
      {d(2025, 1, 20), d(2024, 1, 15), true, 0, 11 + 20.0 / 31 + 16.0 / 31},
      {d(2025, 1, 31), d(2024, 1, 31), true, 0, 12.0},
      {d(2026, 2, 1), d(2024, 1, 31), true, 2, 0 + 1.0 / 28 + 0.0},
      {d(2024, 1, 1), d(2024, 2, 1), false, 0, 0},
      {0, d(2024, 2, 1), false, 0, 0},
  };
  for (auto& c : cases) {
    // Both results start from a value no case expects, which proves that a refused pair of dates
    // sets them to 0 instead of leaving them untouched.
    int y = -9;
    double m = -9;
    EXPECT_EQ(difDateYm(c.to, c.from, &y, &m), c.ok) << xb::dtos(c.to);
    EXPECT_EQ(y, c.years) << xb::dtos(c.to) << " " << xb::dtos(c.from);
    EXPECT_NEAR(m, c.months, 1e-9) << xb::dtos(c.to) << " " << xb::dtos(c.from);
  }
  rt.declarePublic("NY", Value::integer(0));
  rt.declarePublic("NM", Value::integer(0));
  EXPECT_TRUE(ev("DIFDATEYM(STOD('20240120'), STOD('20240115'), @NY, @NM)").asBool());
  EXPECT_EQ(ev("NY").asNumber(), 0);
  // Both dates lie in January, so the two parts overlap by a whole month: 20/31 + 16/31 - 1 =
  // 5/31, about 0.1613.
  EXPECT_NEAR(ev("NM").asNumber(), 0.1613, 1e-4);
}

TEST_F(FormulaFunctions, TextFieldsOfALine) {
  TextLine l;
  l.active = true;
  // With a text in a, that text separates the fields and field is the field's number. With a
  // number in a, it is the width to take and field is the starting column. In both forms a field
  // of 0 goes on from where the last read stopped.
  struct Step {
    Value a;
    int field;
    const char* quote;
    const char* expected;
  };
  // Only the line's text is replaced between runs; the reading position in l carries over, so the
  // order of these calls is part of the test.
  auto run = [&](const std::string& line, std::initializer_list<Step> steps) {
    l.line = line;
    int i = 0;
    for (const Step& s : steps) EXPECT_EQ(tfld(l, s.a, s.field, s.quote), s.expected) << line << " step " << i++;
  };
  const Value semi = Value::string(";");
  run("unu;\"doi\";trei", {{semi, 2, "\"", "doi"}, {semi, 0, "", "trei"}, {semi, 0, "", ""}});
  run("a;b", {{semi, 4, "", ""}, {semi, 0, "", ""}});  // no fourth field: no position left
  // An empty field in the middle is returned as "" and still uses up its place, so the next read
  // gives "c".
  run("a;;c", {{semi, 1, "", "a"}, {semi, 0, "", ""}, {semi, 0, "", "c"}});
  // Column 2 with width 3 gives "BCD", the next three characters are "EFG", and the last read
  // returns the single "H" that remains.
  run("ABCDEFGH", {{Value::integer(3), 2, "", "BCD"}, {Value::integer(3), 0, "", "EFG"},
                   {Value::integer(3), 0, "", "H"}, {Value::integer(3), 0, "", ""}});
  // A width beyond the end of the line takes what there is, and the quotes are removed from that.
  run("'x'", {{Value::integer(5), 1, "'", "x"}});
  // The position is not reset between lines.
  run("p;q", {{semi, 0, "", ""}});
  // Reading the second field leaves the position at the fifth character, the start of the third
  // field. The next line is therefore read from there, giving "9", which uses the line up and
  // leaves nothing for "x".
  run("1;2;3", {{semi, 2, "", "2"}});
  run("7;8;9", {{semi, 0, "", "9"}});
  run("x", {{semi, 0, "", ""}});
}

}  // namespace
}  // namespace userfilestest
