// String functions, through the registry and through expressions.
#include "fn_test_util.h"
#include "xbase/text.h"

using namespace fntest;

namespace {

class Strings : public FnTest {};

TEST_F(Strings, SubstringsAndSearch) {
  table({
      {"SUBSTR('abcdef', 2, 3)", "bcd"},
      {"SUBSTR('abcdef', 4)", "def"},
      {"SUBSTR('abcdef', -2)", "ef"},  // negative start counts from the end
      {"SUBSTR('abcdef', -3, 2)", "de"},
      {"SUBSTR('abcdef', -10, 2)", "ab"},  // before the start: from the first
      {"SUBSTR('abcdef', 0, 2)", "ab"},    // 0 reads as 1
      {"SUBSTR('abcdef', 7)", ""},
      {"SUBSTR('abcdef', 2, 0)", ""},
      {"SUBSTR('abcdef', 2, -1)", ""},
      {"SUBSTR('abcdef', 5, 100)", "ef"},
      {"LEFT('abcdef', 2)", "ab"},
      {"LEFT('abcdef', 0)", ""},
      {"LEFT('abcdef', -1)", ""},
      {"LEFT('abc', 10)", "abc"},
      {"RIGHT('abcdef', 2)", "ef"},
      {"RIGHT('abc', 10)", "abc"},
      {"RIGHT('abc', -1)", ""},
      {"RIGHT(5, 1)", ""},  // silent on a wrong type
      {"AT('cd', 'abcdcd')", "         3"},
      {"AT('', 'abc')", "         0"},
      {"AT('x', 'abc')", "         0"},
      {"RAT('cd', 'abcdcd')", "         5"},
      {"RAT('', 'abc')", "         0"},
  });
}

TEST_F(Strings, StrtranAndStuff) {
  table({
      {"STRTRAN('a.b.c.d', '.')", "abcd"},
      {"STRTRAN('a.b.c.d', '.', '--')", "a--b--c--d"},
      {"STRTRAN('a.b.c.d', '.', '-', 2)", "a.b-c-d"},     // from the second occurrence
      {"STRTRAN('a.b.c.d', '.', '-', 2, 1)", "a.b-c.d"},  // one replacement only
      {"STRTRAN('a.b.c.d', '.', '-', 1, 0)", "a.b.c.d"},
      {"STRTRAN('aaaa', 'aa', 'b')", "bb"},  // no overlapping matches
      {"STRTRAN('abc', '', 'x')", "abc"},
      {"STRTRAN('abc', 'abc', 'abcabc')", "abcabc"},  // replacements are not searched again
      {"STUFF('abcdef', 3, 2, 'XYZ')", "abXYZef"},
      {"STUFF('abcdef', 3, 0, 'XY')", "abXYcdef"},  // insert
      {"STUFF('abcdef', 3, 10, '')", "ab"},         // delete to the end
      {"STUFF('abc', 10, 1, 'Z')", "abcZ"},         // past the end appends
      {"STUFF('abc', 0, 1, 'Z')", "Zbc"},
  });
}

TEST_F(Strings, CaseTrimAndClassification) {
  // Code-page letters (0x83, 0xC7 in 852) are not ASCII letters: unchanged, not alphabetic.
  EXPECT_EQ(call("UPPER", {S("ab\x83z\xC7")}).asString(), "AB\x83Z\xC7");
  EXPECT_EQ(call("LOWER", {S("AB\x83Z")}).asString(), "ab\x83z");
  EXPECT_FALSE(call("ISALPHA", {S("\x83x")}).asBool());
  table({
      {"TRIM('  ab  ')", "  ab"},
      {"RTRIM('ab' + CHR(9))", "ab\t"},  // only blanks go at the right
      {"LTRIM(CHR(9) + CHR(13) + CHR(10) + ' ab ')", "ab "},
      {"ALLTRIM('  a b  ')", "a b"},
      {"ALLTRIM('')", ""},
      {"ISDIGIT('5a')", ".T."},
      {"ISDIGIT('a5')", ".F."},
      {"ISDIGIT('')", ".F."},
      {"ISALPHA('x1')", ".T."},
      {"ISALPHA('_x')", ".F."},
      {"ISUPPER('Ab')", ".T."},
      {"ISUPPER('aB')", ".F."},
      {"ISLOWER('aB')", ".T."},
      {"ISLOWER(5)", ".F."},
  });
}

// The owned trim is ALLTRIM's.
TEST_F(Strings, TrimmedIsAlltrimOwned) {
  for (const char* s : {"", "   ", "ab", "  a b  ", "\t\r\n ab \r\n", "ab\t"})
    EXPECT_EQ(xb::trimmed(std::string(s)), std::string(xb::alltrim(s))) << "text: '" << s << "'";
  EXPECT_EQ(xb::trimmed("\t  a b  "), "a b");
}

TEST_F(Strings, Padding) {
  table({
      {"PADR('ab', 5) + '|'", "ab   |"},
      {"PADL('ab', 5)", "   ab"},
      {"PADC('ab', 5)", " ab  "},  // the odd blank goes right
      {"PADC('ab', 6, '*')", "**ab**"},
      {"PADL('abcdef', 3)", "abc"},  // every pad cuts from the right
      {"PADR('abcdef', 3)", "abc"},
      {"PADC('abcdef', 3)", "abc"},
      {"PADL(42, 6, '0')", "000042"},  // numbers lose their leading blanks
      {"PADR(3.50, 6) + '|'", "3.50  |"},
      {"PADR(CTOD('05/03/2024'), 12) + '|'", "05/03/2024  |"},
      {"PADR('ab', 0)", ""},
      {"PADR('ab', -3)", ""},
      {"PADR('ab', 4, '')", "ab  "},
      {"SPACE(3) + '|'", "   |"},
      {"SPACE(0)", ""},
      {"SPACE(-2)", ""},
      {"REPLICATE('ab', 3)", "ababab"},
      {"REPLICATE('abc', 7)", "abcabcabcabcabcabcabc"},
      {"REPLICATE('x', 2.9)", "xx"},
      {"REPLICATE('ab', 0)", ""},
      {"REPLICATE('ab', -1)", ""},
  });
}

TEST_F(Strings, LenChrAsc) {
  table({
      {"LEN('abc')", "         3"},
      {"LEN('')", "         0"},
      {"LEN({1, 2, {3, 4}})", "         3"},
      {"LEN(HB_HASH('a', 1, 'b', 2))", "         2"},
      {"ASC('A')", "        65"},
      {"ASC('')", "         0"},
      {"ASC(CHR(200))", "       200"},  // bytes are unsigned
      {"CHR(65)", "A"},
      {"LEN(CHR(256))", "         1"},
      {"ASC(CHR(256))", "         0"},  // modulo 256
      {"ASC(CHR(321))", "        65"},
  });
}

TEST_F(Strings, WrongArgumentTypesRaiseTheirSubcodes) {
  table({
      {"SUBSTR(5, 1)", "E1/1110"},
      {"SUBSTR('a', 'b')", "E1/1110"},
      {"LEFT(5, 1)", "E1/1124"},
      {"AT(1, 'a')", "E1/1108"},
      {"STRTRAN(1, 'a')", "E1/1126"},
      {"UPPER(1)", "E1/1102"},
      {"LOWER(1)", "E1/1103"},
      {"TRIM(1)", "E1/1100"},
      {"LTRIM(1)", "E1/1101"},
      {"ALLTRIM(1)", "E1/2022"},
      {"SPACE('a')", "E1/1105"},
      {"REPLICATE(1, 2)", "E1/1106"},
      {"LEN(5)", "E1/1111"},
      {"LEN(NIL)", "E1/1111"},
      {"CHR('a')", "E1/1104"},
      {"ASC(1)", "E1/1107"},
  });
}

TEST_F(Strings, ArgumentErrorUsesTheSubstituteOfTheErrorBlock) {
  // The error block sees the operation and the arguments, and its value replaces the result.
  rt.setErrorBlock(rt.evalText("{|e| e:operation + '/' + STR(e:subcode, 4) + '/' + STR(LEN(e:args), 1)}"));
  EXPECT_EQ(eval("SUBSTR(5, 1, 2)"), "SUBSTR/1110/3");
  EXPECT_EQ(eval("UPPER(NIL) + '!'"), "UPPER/1102/1!");
}

TEST_F(Strings, HugeResultsAreStringOverflows) {
  EXPECT_EQ(eval("SPACE(1000000000000)"), "E3/1234");
  EXPECT_EQ(eval("REPLICATE('ab', 10000000000)"), "E3/1234");
  EXPECT_EQ(eval("MEMOLINE('ab', 10000000000)"), "E3/1234");
  EXPECT_EQ(eval("MLCOUNT('ab', 10000000000)"), "         1");
}

TEST_F(Strings, ReferenceArgumentsAreReadThrough) {
  Cell c = std::make_shared<Value>(Value::string("abc"));
  EXPECT_EQ(call("UPPER", {Value::ref(c)}).asString(), "ABC");
  EXPECT_EQ(call("SUBSTR", {Value::ref(c), N(2)}).asString(), "bc");
  EXPECT_EQ(call("LEN", {Value::ref(c)}).asNumber(), 3);
}

// ---------------------------------------------------------------- memo lines

const std::string CRLF = "\r\n";
const std::string SOFT = "\x8D\n";

struct MemoCase {
  std::string text;
  int width;
  bool wrap;
  std::vector<std::string> lines;  // trailing blanks of the padded lines removed
};

TEST_F(Strings, MemoLinesWrapAtBlanksAndCutLongWords) {
  std::vector<MemoCase> cases = {
      {"", 10, true, {}},
      {"abc", 10, true, {"abc"}},
      {"abc" + CRLF, 10, true, {"abc"}},  // a final line end opens no line
      {"abc" + CRLF + CRLF, 10, true, {"abc", ""}},
      {CRLF + "abc", 10, true, {"", "abc"}},
      {"one two three four", 9, true, {"one two", "three", "four"}},
      {"aaaaa bbb", 5, true, {"aaaaa", "bbb"}},               // the blank at the edge is the break
      {"aaaaa   bbb", 5, true, {"aaaaa", "  bbb"}},               // one blank: the others begin the next line
      {"aaaaa " + CRLF + "bbb", 5, true, {"aaaaa", "bbb"}},         // and a line end right after it
      {"aaaaa  " + CRLF + "bbb", 5, true, {"aaaaa", "", "bbb"}},  // the second blank is a line of its own
      {"aaaaa" + CRLF + CRLF + "b", 5, true, {"aaaaa", "", "b"}},
      {"aaaaabbbbbbbcc", 5, true, {"aaaaa", "bbbbb", "bbcc"}},  // words longer than the line are cut
      {"ab cdefghij", 5, true, {"ab", "cdefg", "hij"}},
      {"aaaaa" + CRLF + "bb", 5, true, {"aaaaa", "bb"}},         // a full line before CR LF opens no empty line
      {"one two" + SOFT + "three", 20, true, {"one twothree"}},  // soft ends re-flow when wrapping
      {"one " + SOFT + "two", 20, true, {"one two"}},
      {"a\tb", 10, true, {"a   b"}},  // tabs expand to the tab stops (4)
      {"abcd\tx", 10, true, {"abcd    x"}},
      {"a\tb", 3, true, {"a b"}},  // a tab is shorter than the line
      {"abc\tdef", 5, false, {"abc d"}},
      {"abcd\tef", 5, true, {"abcd", "ef"}},      // a tab at the edge is a blank
      {"ab\tcdefgh", 6, true, {"ab", "cdefgh"}},  // and a break point
      // without wrap: one line per paragraph, cut at the width, the rest skipped
      {"one two three four", 9, false, {"one two t"}},
      {"one two three" + CRLF + "four", 5, false, {"one t", "four"}},
      {"one" + SOFT + "two", 20, false, {"one", "two"}},
      {"a" + CRLF + CRLF + "b", 5, false, {"a", "", "b"}},
  };
  for (auto& c : cases) {
    Values count{S(c.text), N(c.width), N(4), L(c.wrap)};
    EXPECT_EQ(call("MLCOUNT", count).asNumber(), (double)c.lines.size()) << "text: " << c.text;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      std::string line = call("MEMOLINE", {S(c.text), N(c.width), N(double(i + 1)), N(4), L(c.wrap)}).asString();
      EXPECT_EQ(line.size(), (size_t)c.width) << "padded to the width";
      EXPECT_EQ(std::string(rtrim(line)), c.lines[i]) << "text: " << c.text << " line " << i + 1;
    }
    // Past the last line there is nothing.
    EXPECT_EQ(call("MEMOLINE", {S(c.text), N(c.width), N(double(c.lines.size() + 1)), N(4), L(c.wrap)}).asString(), "");
  }
}

TEST_F(Strings, MemoLineDefaultsAndWidth254) {
  // Defaults: width 79, line 1, tab 4, wrap on.
  std::string para = std::string(100, 'x');
  EXPECT_EQ(call("MLCOUNT", {S(para)}).asNumber(), 2);
  EXPECT_EQ(call("MEMOLINE", {S(para)}).asString(), std::string(79, 'x'));
  // The script reader's form: width 254, tab 4; a long line of words wraps, a
  // short one is one line each, with or without wrap.
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word" + std::to_string(i % 10) + " ";  // 360 characters
  std::string text = "IF X" + CRLF + words + CRLF + "\tENDIF";
  EXPECT_EQ(call("MLCOUNT", {S(text), N(254), N(4)}).asNumber(), 4);
  EXPECT_EQ(call("MLCOUNT", {S(text), N(254), N(4), L(false)}).asNumber(), 3);
  std::string l2 = call("MEMOLINE", {S(text), N(254), N(2), N(4)}).asString();
  EXPECT_EQ(std::string(rtrim(l2)), words.substr(0, 251));  // 42 words of 6 end at 252, less the blank
  EXPECT_EQ(std::string(rtrim(call("MEMOLINE", {S(text), N(254), N(3), N(4)}).asString())),
            std::string(rtrim(words.substr(252))));
  EXPECT_EQ(std::string(rtrim(call("MEMOLINE", {S(text), N(254), N(3), N(4), L(false)}).asString())), "    ENDIF");
}

TEST_F(Strings, MlposGivesTheStartOfEachLine) {
  std::string text = "one two three" + CRLF + "four";
  // Lines at width 8: "one two" (1), "three" (9), "four" (16).
  EXPECT_EQ(call("MLPOS", {S(text), N(8), N(1)}).asNumber(), 1);
  EXPECT_EQ(call("MLPOS", {S(text), N(8), N(2)}).asNumber(), 9);
  EXPECT_EQ(call("MLPOS", {S(text), N(8), N(3)}).asNumber(), 16);
  EXPECT_EQ(call("MLPOS", {S(text), N(8), N(9)}).asNumber(), (double)text.size());
  EXPECT_EQ(call("MLPOS", {S(text), N(8), N(2), N(4), L(false)}).asNumber(), 16);
}

TEST_F(Strings, HardcrAndMemotran) {
  std::string text = "a" + SOFT + "b" + CRLF + "c\x8D" + "d";  // a lone 0x8D is a letter
  EXPECT_EQ(call("HARDCR", {S(text)}).asString(),
            "a\r\nb\r\nc\x8D"
            "d");
  EXPECT_EQ(call("MEMOTRAN", {S(text)}).asString(),
            "a b;c\x8D"
            "d");
  EXPECT_EQ(call("MEMOTRAN", {S(text), S("|"), S("_")}).asString(),
            "a_b|c\x8D"
            "d");
  EXPECT_EQ(call("MEMOTRAN", {S("x\ry\nz")}).asString(), "x\ry\nz");  // lone CR and LF stay
}

}  // namespace
