// Expression semantics through the compiler: each case is an expression and
// the text "?" would show, or the error it raises.
#include <gtest/gtest.h>

#include <cstring>

#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/ops.h"
#include "xbase/runtime.h"

using namespace xb;

namespace {

std::string show(Runtime& rt, const std::string& text) {
  try {
    return displayText(rt.evalText(text), rt.settings);
  } catch (XbError& e) {
    return "E" + std::to_string(e.err->genCode) + "/" + std::to_string(e.err->subCode);
  } catch (BreakException& b) {
    return "BREAK " + displayText(b.value, rt.settings);
  }
}

struct Case {
  const char* expr;
  const char* shown;
};

void runTable(Runtime& rt, const std::vector<Case>& cases) {
  for (auto& c : cases) EXPECT_EQ(show(rt, c.expr), c.shown) << "expression: " << c.expr;
}

class Compiler : public ::testing::Test {
 protected:
  Runtime rt;
  void SetUp() override { registerBuiltins(rt); }
};

}  // namespace

TEST_F(Compiler, OperatorsAndPrecedence) {
  runTable(rt, {
                   {"1 + 2 * 3", "         7"},
                   {"(1 + 2) * 3", "         9"},
                   {"2 ^ 3 * 2", "        16.00"},
                   {"-2 ^ 2", "         4.00"},
                   {"10 % 3", "         1"},
                   {"7 - 2 - 1", "         4"},
                   {"1 < 2 .AND. 2 < 3", ".T."},
                   {".NOT. 1 = 2", ".T."},
                   {"! .T. .OR. .T.", ".T."},
                   {".T. .OR. .F. .AND. .F.", ".T."},
                   {"\"ab\" + \"cd\"", "abcd"},
                   {"\"ab  \" - \"cd\"", "abcd  "},
                   {"\"b\" $ \"abc\"", ".T."},
                   {"\"\" $ \"abc\"", ".F."},
                   {"1 == 1.0", ".T."},
                   {"NIL == NIL", ".T."},
                   {"1 = NIL", ".F."},
                   {"1 != NIL", ".T."},
                   {".F. < .T.", ".T."},
                   {"IIF(1 > 2, \"a\", \"b\")", "b"},
                   {"IF(.T., 1, 2)", "         1"},
                   {"(1, 2, 3)", "         3"},
                   {"1 + \"a\"", "E1/1081"},
                   {"\"a\" < 1", "E1/1073"},
                   {"1 .AND. .T.", "E1/1066"},
                   {"0x10 + 1", "        17"},
               });
}

TEST_F(Compiler, ShortCircuitSkipsTheRightOperand) {
  rt.setVar("N", Value::integer(0));
  EXPECT_EQ(show(rt, ".F. .AND. (N := 1) > 0"), ".F.");
  EXPECT_EQ(show(rt, ".T. .OR. (N := 1) > 0"), ".T.");
  EXPECT_EQ(show(rt, "IIF(.T., 5, N := 7)"), "         5");
  EXPECT_EQ(show(rt, "N"), "         0");
}

TEST_F(Compiler, StringComparisonFollowsExact) {
  std::vector<Case> inexact = {
      {"\"abc\" = \"ab\"", ".T."},  {"\"ab\" = \"abc\"", ".F."},  {"\"abc\" = \"\"", ".T."},
      {"\"abc\" == \"ab\"", ".F."}, {"\"ab \" == \"ab\"", ".F."}, {"\"abc\" != \"ab\"", ".F."},
      {"\"abc\" >= \"ab\"", ".T."}, {"\"abc\" > \"ab\"", ".F."},  {"\"ab\" < \"abc\"", ".T."},
      {"\"B\" > \"A\"", ".T."},     {"\"a\" > \"B\"", ".T."},
  };
  runTable(rt, inexact);
  rt.settings.exact = true;
  runTable(rt, {
                   {"\"abc\" = \"ab\"", ".F."},
                   {"\"ab  \" = \"ab\"", ".T."},
                   {"\"ab\" = \"ab  \"", ".T."},
                   {"\"abc\" = \"\"", ".F."},
                   {"\"ab \" == \"ab\"", ".F."},
                   {"\"abc\" > \"ab\"", ".T."},
               });
}

// The comparison steps through eight bytes at a time: every length around the steps, a
// difference at every position, bytes above 127, must order as memcmp does.
TEST(StringOrder, BytesOrderAsMemcmpAtEveryLengthAndPosition) {
  auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  for (size_t n = 0; n <= 40; ++n) {
    std::string a(n, 'k');
    for (size_t i = 0; i < n; ++i) a[i] = char('A' + i % 26);
    EXPECT_EQ(compareBytes(a.data(), a.data(), n), 0) << n;
    for (size_t at = 0; at < n; ++at) {
      for (unsigned char other : {(unsigned char)0x00, (unsigned char)' ', (unsigned char)'z', (unsigned char)0xC3,
                                  (unsigned char)0xFF}) {
        std::string b = a;
        b[at] = char(other);
        // A later difference must not outweigh the first one.
        if (at + 1 < n) b[n - 1] = a[n - 1] == 'A' ? 'B' : 'A';
        EXPECT_EQ(compareBytes(a.data(), b.data(), n), sign(std::memcmp(a.data(), b.data(), n)))
            << "length " << n << ", difference at " << at << ", byte " << int(other);
        EXPECT_EQ(compareBytes(b.data(), a.data(), n), sign(std::memcmp(b.data(), a.data(), n)))
            << "length " << n << ", difference at " << at << ", byte " << int(other);
      }
    }
  }
}

TEST_F(Compiler, NumberDisplayWidths) {
  runTable(rt, {
                   {"1", "         1"},
                   {"123", "       123"},
                   {"1.5", "         1.5"},  // a decimal literal: ten integer positions
                   {"12.50", "        12.50"},
                   {"-1.5", "        -1.5"},
                   {"1.5 + 1", "         2.5"},
                   {"1.25 * 2.5", "         3.125"},
                   {"10 / 4", "         2.50"},
                   {"10 / 3", "         3.33"},
                   {"1 / 0", "E5/1340"},
                   {"12345678901", "         12345678901"},
                   {"-5", "        -5"},
               });
  rt.settings.decimals = 4;
  EXPECT_EQ(show(rt, "10 / 3"), "         3.3333");
}

TEST_F(Compiler, DatesAddSubtractAndCompare) {
  int64_t d = julianFromYmd(2024, 2, 28);
  rt.setVar("D", Value::date(d));
  runTable(rt, {
                   {"D + 1", "29/02/2024"},
                   {"D + 2", "01/03/2024"},
                   {"2 + D", "01/03/2024"},
                   {"D - 59", "31/12/2023"},
                   {"(D + 10) - D", "        10"},
                   {"D < D + 1", ".T."},
                   {"D = D", ".T."},
                   {"D + \"x\"", "E1/1081"},
                   // Days with a fraction are rounded half away from zero; whole ones are not.
                   {"D + 1.5", "01/03/2024"},
                   {"D + 0.4", "28/02/2024"},
                   {"D - 0.5", "27/02/2024"},
                   {"D + -1.5", "26/02/2024"},
                   {"D + 2147483648", "E4/1081"},
                   {"D - 2147483648.5", "E4/1082"},
               });
  rt.settings.setCentury(false);
  EXPECT_EQ(show(rt, "D"), "28/02/24");
}

TEST_F(Compiler, ArraysAreSharedByReference) {
  runTable(rt, {
                   {"A := {1, {2, 3}}", "{...}"},
                   {"B := A", "{...}"},
                   {"B[2][1] := 20", "        20"},
                   {"A[2, 1]", "        20"},
                   {"A[2][2] += 5", "         8"},
                   {"A[3]", "E2/1132"},
                   {"A[0] := 1", "E2/1133"},
                   {"X := 5", "         5"},
                   {"X[1]", "E1/1068"},
                   {"{}", "{...}"},
                   {"{1, , 3}[2]", "NIL"},
                   {"H := {\"a\" => 1, \"B\" => 2}", "{=>}"},
                   {"H[\"A\"]", "         1"},
                   {"H[\"c\"] := 3", "         3"},
                   {"H[\"C\"]", "         3"},
                   {"H[\"zz\"]", "E2/1132"},
               });
}

TEST_F(Compiler, BlocksParametersAndDetachedLocals) {
  runTable(rt, {
                   {"EVAL({|a, b| a * b}, 6, 7)", "        42"},
                   {"EVAL({|| 1, 2, 3})", "         3"},
                   {"EVAL({|a| a})", "NIL"},
                   // A block made inside a block keeps the outer parameter alive.
                   {"MK := {|n| {|m| n + m}}", "{||...}"},
                   {"ADD5 := EVAL(MK, 5)", "{||...}"},
                   {"EVAL(ADD5, 10)", "        15"},
                   {"EVAL(EVAL(MK, 1), 1)", "         2"},
                   // A parameter hides a memvar of the same name.
                   {"Z := 100", "       100"},
                   {"EVAL({|z| z := z + 1}, 1)", "         2"},
                   {"Z", "       100"},
                   {"EVAL({|| Z})", "       100"},
                   // EVAL's arguments are copies, whether literals or locals of the block,
                   // its own on the stack or the heap, or an outer block's.
                   {"EVAL({|n| EVAL({|m| m * 2}, n)}, 21)", "        42"},
                   {"EVAL({|n| {|| n}, EVAL({|m| m * 2}, n)}, 21)", "        42"},
                   {"BID := {|m| m}", "{||...}"},
                   {"EVAL({|n| EVAL({|k| EVAL(BID, n)}, 1)}, 5)", "         5"},
                   {"EVAL({|n| EVAL({|m| m := 0}, n), n}, 7)", "         7"},
                   {"EVAL({|s| EVAL({|t| t += 'x'}, s), s}, 'ab')", "ab"},
                   {"EVAL({|t| t += 'x', t}, 'ab') + EVAL({|t| t}, 'ab')", "abxab"},
               });
}

// One table of one numeric field N in area 1, for the names a field and a memvar share.
class OneFieldTable : public TableHost {
 public:
  double n = 10;
  void selectArea(int area) override { currentArea_ = area; }
  int areaOfAlias(std::string_view alias) override { return alias == "T" ? 1 : 0; }
  int fieldPos(int area, std::string_view name) override { return area == 1 && name == "N" ? 1 : 0; }
  Value fieldGet(int, int) override { return Value::number(n, 10, 0); }
  void fieldPut(int, int, const Value& v) override { n = v.asNumber(); }
};

// ++ and -- change a number where the variable holds it; the value given, the width and the
// decimals kept, and the other operands (dates, texts, a field of the name) as the operators
// give them.
TEST_F(Compiler, IncrementsAndDecrementsOfEveryKindOfOperand) {
  runTable(rt, {
                   {"N := 5", "         5"},
                   {"N++", "         5"},
                   {"N", "         6"},
                   {"++N", "         7"},
                   {"N--", "         7"},
                   {"--N", "         5"},
                   {"D := 1.50", "         1.50"},
                   {"D++", "         1.50"},
                   {"D", "         2.50"},
                   {"W := VAL('  12')", "  12"},
                   {"++W", "  13"},
                   {"EVAL({|n| n++, n}, 4)", "         5"},
                   {"EVAL({|n| ++n}, 4)", "         5"},
                   {"EVAL({|n| n--}, 4)", "         4"},
                   {"EVAL({|n| {|| n++}, n++, n}, 4)", "         5"},
                   {"DTOS(T := STOD('20240228'))", "20240228"},
                   {"DTOS(++T)", "20240229"},
                   {"DTOS(T--)", "20240229"},
                   {"DTOS(T)", "20240228"},
                   {"S := 'a'", "a"},
                   {"S++", "E1/1081"},
                   {"S", "a"},
                   {"UNDECLARED++", "E14/1003"},
               });
  // A field of the name is read and the memvar written, as N := N + 1 does.
  OneFieldTable table;
  rt.setTables(&table);
  runTable(rt, {
                   {"N := 1", "         1"},
                   {"N++", "        10"},
                   {"M->N", "        11"},
                   {"++N", "        11"},
                   {"M->N", "        11"},
                   {"T->N", "        10"},
               });
  rt.setTables(nullptr);
}

// A call of a built-in with a quick form reads literals and locals where they stand; called
// through a macro name the same built-in takes its arguments the full way. Both must agree,
// whatever the arguments are and wherever the locals live.
TEST_F(Compiler, QuickCallsGiveWhatTheFullCallsGive) {
  struct Pair {
    const char* quick;
    const char* full;
  };
  const Pair pairs[] = {
      {"STR(1234.5678, 12, 3)", "&S(1234.5678, 12, 3)"},
      {"STR(-0.004, 6, 2)", "&S(-0.004, 6, 2)"},
      {"STR(3.14159, 0, 2)", "&S(3.14159, 0, 2)"},
      {"STR(2.5, 5, -1)", "&S(2.5, 5, -1)"},
      {"STR(2.5, 8, 99)", "&S(2.5, 8, 99)"},
      {"STR(2.5, 1200, 1)", "&S(2.5, 1200, 1)"},
      {"STR(2.5, 5, 'x')", "&S(2.5, 5, 'x')"},
      {"STR('x', 5)", "&S('x', 5)"},
      {"EVAL({|n, w, d| STR(n, w, d)}, 3.14159, 8, 2)", "EVAL({|n, w, d| &S(n, w, d)}, 3.14159, 8, 2)"},
      // The locals of a block whose inner block keeps them live on the heap.
      {"EVAL({|n, w, d| {|| n}, STR(n, w, d)}, 3.14159, 8, 2)", "EVAL({|n, w, d| &S(n, w, d)}, 3.14159, 8, 2)"},
      // A local of the outer block.
      {"EVAL({|n| EVAL({|w| STR(n, w, 2)}, 9)}, 2.5)", "EVAL({|n| EVAL({|w| &S(n, w, 2)}, 9)}, 2.5)"},
      // A later argument changes the local: it was read before.
      {"EVAL({|n| STR(n, n := 3)}, 12.5)", "EVAL({|n| &S(n, n := 3)}, 12.5)"},
      {"EVAL({|n| STR(n, 4, n++)}, 1.25)", "EVAL({|n| &S(n, 4, n++)}, 1.25)"},
      {"EVAL({|n| STRZERO(n, 6, 1)}, -2.25)", "EVAL({|n| &Z(n, 6, 1)}, -2.25)"},
      {"EVAL({|n, p| ROUND(n, p)}, 2.345, 2)", "EVAL({|n, p| &R(n, p)}, 2.345, 2)"},
      {"EVAL({|n| ROUND(n, 'x')}, 2.345)", "EVAL({|n| &R(n, 'x')}, 2.345)"},
      {"EVAL({|d| DTOS(d)}, STOD('20240229'))", "EVAL({|d| &D(d)}, STOD('20240229'))"},
      {"EVAL({|d| DTOS(d)}, 'x')", "EVAL({|d| &D(d)}, 'x')"},
      {"DTOS(STOD('19991231'))", "&D(&T('19991231'))"},
      // A reference argument goes the full way.
      {"EVAL({|n| {|| n}, STR(@n, 5)}, 7)", "EVAL({|n| &S(n, 5)}, 7)"},
  };
  show(rt, "S := 'STR'");
  show(rt, "Z := 'STRZERO'");
  show(rt, "R := 'ROUND'");
  show(rt, "D := 'DTOS'");
  show(rt, "T := 'STOD'");
  for (const Pair& p : pairs) EXPECT_EQ(show(rt, p.quick), show(rt, p.full)) << p.quick;
  // The pairs are not all errors: the table compares values.
  EXPECT_EQ(show(rt, "EVAL({|n| STR(n, n := 3)}, 12.5)"), " 13");
  EXPECT_EQ(show(rt, "EVAL({|n| EVAL({|w| STR(n, w, 2)}, 9)}, 2.5)"), "     2.50");
}

// An operator reads a local of its own block and a literal on its right where they stand; a
// local of an outer block, a local kept on the heap and a memvar are read through their nodes.
// All four give the one result.
TEST_F(Compiler, OperatorsGiveOneResultWhereverTheirOperandsLive) {
  struct Case {
    const char* value;  // the operand's value
    const char* op;     // the operator and its literal right operand
    const char* shown;
  };
  const Case cases[] = {
      {"7", "* 1.19", "         8.33"},
      {"7", "/ 1000", "         0.01"},
      {"400", "% 365", "        35"},
      {"-400", "% 365", "       -35"},
      {"2", "+ 0.5", "         2.5"},
      {"2", "- 3", "        -1"},
      {"2", "^ 3", "         8.00"},
      {"101", "> 100", ".T."},
      {"100", ">= 100.5", ".F."},
      {"'ABC'", "= 'AB'", ".T."},
      {"'AB'", "= 'ABC'", ".F."},
      {"'ABC'", "== 'AB'", ".F."},
      {"'20200601'", ">= '20200601'", ".T."},
      {"'B'", "$ 'ABC'", ".T."},
      {"'AB'", "+ 'C'", "ABC"},
      {"STOD('20240228')", "+ 1", "29/02/2024"},
      {"STOD('20240228')", "- 0.5", "27/02/2024"},
      {"'x'", "* 2", "E1/1083"},
      {"1", "/ 0", "E5/1340"},
  };
  for (const Case& k : cases) {
    const std::string v = k.value, op = k.op;
    const std::string forms[] = {
        "EVAL({|n| n " + op + "}, " + v + ")",                        // its own block's stack
        "EVAL({|n| {|| n}, n " + op + "}, " + v + ")",                // kept on the heap
        "EVAL({|n| EVAL({|m| n " + op + "}, 999)}, " + v + ")",       // an outer block's
        "EVAL({|n, m| m := n, EVAL({|| m " + op + "})}, " + v + ")",  // an outer block's, on the heap
    };
    for (const std::string& f : forms) EXPECT_EQ(show(rt, f), k.shown) << f;
    show(rt, "NV := " + v);
    EXPECT_EQ(show(rt, "NV " + op), k.shown) << "NV " << op;
  }
}

TEST_F(Compiler, PrivatesAreVisibleToCalleesAndDieWithTheirRoutine) {
  // A native routine that declares a PRIVATE and calls an expression that reads it.
  rt.registerFunction("WITHPRIV", [](Runtime& rt, Args& a) {
    Runtime::PrivateFrame f(rt);
    rt.declarePrivate("PV", a[0]);
    return rt.evalBlock(a[1]);
  });
  EXPECT_EQ(show(rt, "WITHPRIV(7, {|| PV * 2})"), "        14");
  EXPECT_EQ(show(rt, "PV"), "E14/1003");
  // Assignment inside a block to an undeclared name makes a private of the block.
  EXPECT_EQ(show(rt, "EVAL({|| Q := 3, Q})"), "         3");
  EXPECT_EQ(show(rt, "TYPE(\"Q\")"), "U");
  // At the outermost level the variable persists between evaluations.
  EXPECT_EQ(show(rt, "Q := 4"), "         4");
  EXPECT_EQ(show(rt, "Q"), "         4");
}

TEST_F(Compiler, ReferenceArgumentsWriteBack) {
  rt.registerFunction("SETREF", [](Runtime&, Args& a) {
    a.set(0, Value::string("changed"));
    return Value::logical(a.isRef(0));
  });
  rt.setVar("R", Value::string("old"));
  EXPECT_EQ(show(rt, "SETREF(@R)"), ".T.");
  EXPECT_EQ(show(rt, "R"), "changed");
  EXPECT_EQ(show(rt, "SETREF(R)"), ".F.");
  EXPECT_EQ(show(rt, "EVAL({|p| SETREF(@p), p}, 1)"), "changed");
}

TEST_F(Compiler, MacrosInEveryForm) {
  rt.setVar("CNAME", Value::string("TARGET"));
  rt.setVar("TARGET", Value::integer(12));
  rt.setVar("CSUF", Value::string("TAR"));
  rt.setVar("FIL_NOMM", Value::integer(7));
  rt.setVar("CALIAS", Value::string("nomm"));
  runTable(rt, {
                   {"&CNAME", "        12"},
                   {"&CNAME + 1", "        13"},
                   {"&(\"TARGET * 2\")", "        24"},
                   {"&CSUF.GET", "        12"},
                   {"FIL_&CALIAS", "         7"},
                   {"&CNAME := 30", "        30"},
                   {"TARGET", "        30"},
                   {"&CNAME .AND. .T.", "E1/1066"},
                   {"&(\"1 +\")", "E7/1449"},
               });
}

TEST_F(Compiler, TypeOfText) {
  rt.registerFunction("SIDEEFFECT", [](Runtime& rt, Args&) {
    rt.setVar("TOUCHED", Value::logical(true));
    return Value::integer(1);
  });
  rt.setVar("N", Value::integer(1));
  rt.setVar("S", Value::string("x"));
  rt.setVar("NILV", Value());
  runTable(rt, {
                   {"TYPE(\"N\")", "N"},
                   {"TYPE(\"S + 'y'\")", "C"},
                   {"TYPE(\"NILV\")", "U"},
                   {"TYPE(\"UNDEFINED_NAME\")", "U"},
                   {"TYPE(\"1 +\")", "UE"},
                   {"TYPE(\"N + 'a'\")", "UE"},  // compiles, fails when evaluated
                   {"TYPE(\"{1}\")", "A"},
                   {"TYPE(\"{|| 1}\")", "B"},
                   {"TYPE(\".T.\")", "L"},
                   {"TYPE(\"SIDEEFFECT()\")", "UI"},
                   {"TYPE(\"NOSUCHFUNC()\")", "UI"},
                   {"TYPE(\"TOUCHED\")", "U"},
               });
}

TEST_F(Compiler, ErrorBlockDefaultsRetriesAndBreaks) {
  // Division by zero defaulted to 0 by the error block.
  rt.setErrorBlock(compileBlock(rt, "{|e| IIF(e:genCode == 5, 0, .F.)}"));
  EXPECT_EQ(show(rt, "10 / 0"), "         0");
  // A substitute value for an argument error.
  rt.setErrorBlock(compileBlock(rt, "{|e| \"sub\"}"));
  EXPECT_EQ(show(rt, "1 + \"a\""), "sub");
  // BREAK out of the error block carries the error object to the sequence.
  rt.setErrorBlock(compileBlock(rt, "{|e| BREAK(e)}"));
  Value caught;
  bool completed = sequence([&] { rt.evalText("UNDEFINED_X + 1"); }, [&](const Value& v) { caught = v; });
  EXPECT_FALSE(completed);
  ASSERT_TRUE(caught.isObject());
  EXPECT_EQ(show(rt, "ERRORBLOCK({|e| .F.})"), "{||...}");
  rt.setVar("EOBJ", caught);
  EXPECT_EQ(show(rt, "EOBJ:genCode"), "        14");
  EXPECT_EQ(show(rt, "EOBJ:operation"), "UNDEFINED_X");
  // Retry: the block creates the missing variable and asks again.
  rt.setErrorBlock(compileBlock(rt, "{|e| __MVPUBLIC(\"LATE\"), LATE := 41, .T.}"));
  EXPECT_EQ(show(rt, "LATE + 1"), "        42");
  // A plain BREAK with a value.
  rt.setErrorBlock(Value());
  EXPECT_EQ(show(rt, "BREAK(\"out\")"), "BREAK out");
}

TEST_F(Compiler, SyntaxErrorsCarryTextAndPosition) {
  for (const char* bad : {"1 +", "(1", "{|a| a", "a[1", "f(1,", "\"open", "1 2", "@x", ":= 1", "1 := 2", "{|1| 1}"}) {
    try {
      rt.compile(bad);
      ADD_FAILURE() << "compiled: " << bad;
    } catch (XbError& e) {
      EXPECT_EQ(e.err->genCode, EG_SYNTAX) << bad;
      ASSERT_EQ(e.err->args.size(), 2u) << bad;
      EXPECT_EQ(e.err->args[0].asString(), bad);
      EXPECT_GE(e.err->args[1].asNumber(), 1) << bad;
    }
  }
}

TEST_F(Compiler, CompiledOnceEvaluatedMany) {
  auto e = rt.compile("N * 2 + 1");
  for (int i = 0; i < 5; ++i) {
    rt.setVar("N", Value::integer(i));
    EXPECT_EQ(rt.eval(*e).asNumber(), i * 2 + 1);
  }
}

TEST_F(Compiler, SetReadsAndChangesSettings) {
  runTable(rt, {
                   {"SET(1)", ".F."},
                   {"SET(1, .T.)", ".F."},
                   {"SET(1)", ".T."},
                   {"SET(4)", "dd/mm/yyyy"},
                   {"SET(5)", "      1950"},
                   {"SET(9)", ".F."},
                   {"SET(11)", ".T."},
                   {"SET(11, \"OFF\")", ".T."},
                   {"SET(11)", ".F."},
               });
  EXPECT_TRUE(rt.settings.exact);
  EXPECT_FALSE(rt.settings.deleted);
}

// Operators read their operands in place or not, and conditions take a truth rather than a
// value, by the shape of the expression: the same operation written with literals, with a
// block's locals and with a call on each side must give the same result or the same error.
TEST_F(Compiler, OperatorsGiveOneResultWhateverTheirOperandsAre) {
  struct Op {
    const char* a;
    const char* op;
    const char* b;
    const char* shown;
  };
  const std::vector<Op> ops = {
      {"7", "%", "3", "         1"},          {"-7", "%", "3", "        -1"},
      {"7", "%", "-3", "         1"},         {"7.5", "%", "2", "         1.50"},
      {"4294967296", "%", "7", "         4"}, {"7", "%", "0", "E5/1341"},
      {"10", "/", "4", "         2.50"},      {"1", "/", "0", "E5/1340"},
      {"\"abc\"", "=", "\"ab\"", ".T."},       {"\"abc\"", "==", "\"ab\"", ".F."},
      {"\"ab \"", "==", "\"ab\"", ".F."},      {"\"ab\"", "<", "\"abc\"", ".T."},
      {"\"abc\"", "!=", "\"ab\"", ".F."},      {"\"a\"", "<", "1", "E1/1073"},
      {"STOD(\"20240301\")", ">", "STOD(\"20240229\")", ".T."},
      {"STOD(\"20240301\")", "-", "1", "29/02/2024"},
      {"STOD(\"20240301\")", "==", "STOD(\"20240301\")", ".T."},
      {"NIL", "=", "1", ".F."},               {"NIL", "!=", "NIL", ".F."},
  };
  for (const Op& o : ops) {
    const std::string literal = std::string(o.a) + " " + o.op + " " + o.b;
    const std::string locals = std::string("EVAL({|x, y| x ") + o.op + " y}, " + o.a + ", " + o.b + ")";
    const std::string calls = std::string("EVAL({|x, y| EVAL({|| x}) ") + o.op + " EVAL({|| y})}, " + o.a + ", " + o.b + ")";
    for (const std::string& text : {literal, locals, calls}) EXPECT_EQ(show(rt, text), o.shown) << text;
  }
  // The same comparisons as conditions, each under the operator that asks for the truth.
  runTable(rt, {
                   {"IIF(\"abc\" = \"ab\" .AND. 2 > 1, 1, 2)", "         1"},
                   {"IIF(.NOT. \"ab\" == \"ab\", 1, 2)", "         2"},
                   {"EVAL({|s| IIF(s >= \"b\" .OR. s = \"a\", 1, 2)}, \"a\")", "         1"},
                   {"IIF(\"a\" < 1 .AND. .T., 1, 2)", "E1/1073"},
                   {"IIF(1, 1, 2)", "E1/1066"},
                   {".NOT. 1", "E1/1066"},
                   {"1 .OR. .T.", "E1/1066"},
               });
  // A substitute that is not a logical is the condition's own error, named after it.
  rt.setErrorBlock(compileBlock(rt, "{|e| IIF(e:subCode == 1073, 5, BREAK(e:operation))}"));
  runTable(rt, {
                   {"IIF(\"a\" < 1, 1, 2)", "BREAK IIF"},
                   {"\"a\" < 1 .AND. .T.", "BREAK .AND."},
                   {".NOT. \"a\" < 1", "BREAK .NOT."},
                   {"\"a\" < 1", "         5"},
               });
}

// A call of a built-in with literal arguments is computed once; the built-in replaced later is
// the one that answers, and the others keep their own rules.
TEST_F(Compiler, LiteralCallsFollowTheFunctionTheyName) {
  runTable(rt, {{"ROUND(2.675, 2)", "         2.68"}, {"DTOS(STOD(\"2024013\"))", "        "}});
  auto day = rt.compile("STOD(\"20240101\") + 1");
  EXPECT_EQ(displayText(rt.eval(*day), rt.settings), "02/01/2024");
  EXPECT_EQ(displayText(rt.eval(*day), rt.settings), "02/01/2024");
  rt.replaceFunction("STOD", [](Runtime&, Args&) { return Value::date(julianFromYmd(2030, 5, 5)); });
  EXPECT_EQ(displayText(rt.eval(*day), rt.settings), "06/05/2030");
  // STR without a length follows SET FIXED and SET DECIMALS as they are when it runs.
  auto text = rt.compile("STR(10 / 4)");
  EXPECT_EQ(rt.eval(*text).asString(), "         2.50");
  rt.settings.fixed = true;
  rt.settings.decimals = 4;
  EXPECT_EQ(rt.eval(*text).asString(), "         2.5000");
}

// The fields an index key reads, when nothing else decides its value: a write-back that leaves
// them as they were does not evaluate the key. Anything a setting, a variable or a routine may
// change is not such a key.
TEST_F(Compiler, AKeyReadsOnlyFieldsWhenNothingElseDecidesIt) {
  rt.declarePublic("XVAR", Value::string("x"));
  rt.registerFunction("MYKEY", [](Runtime&, Args& a) { return a[0]; });
  auto fieldOf = [](std::string_view name) -> int {
    static const char* const kFields[] = {"COD", "DATA", "CANT", "DEN"};
    for (int i = 0; i < 4; ++i)
      if (name == kFields[i]) return i;
    return -1;
  };
  struct Key {
    const char* text;
    const char* fields;  // the fields' numbers, or "-" when the key depends on more
  };
  const Key keys[] = {
      {"COD", "0"},
      {"DTOS(DATA) + COD", "01"},
      {"STR(CANT, 12, 2)", "2"},
      {"UPPER(SUBSTR(DEN, 2, 3)) + STRZERO(CANT * 2 - 1, 8)", "23"},
      {"FIELD->DEN + 'A'", "3"},
      {"STR(CANT)", "-"},           // SET FIXED and SET DECIMALS decide the text
      {"COD + XVAR", "-"},          // a variable
      {"MYKEY(COD)", "-"},          // a routine
      {"IIF(CANT > 0, COD, DEN)", "-"},
      {"STR(CANT / 2, 10, 2)", "-"},  // a quotient's decimals follow SET DECIMALS
      {"NOMM->COD", "-"},           // another area, maybe
      {"NOTE", "-"},                // not a field here
  };
  for (const Key& k : keys) {
    std::vector<int> fields;
    std::string got = "-";
    if (fieldsRead(*rt.compile(k.text), fieldOf, fields)) {
      got.clear();
      for (int f : fields) got += char('0' + f);
    }
    EXPECT_EQ(got, k.fields) << k.text;
  }
}
