/*
 * Checks the regular expression functions by name, from expression text and, for the cache,
 * through the C++ interface. Tables of patterns and texts pin down the results for matching,
 * searching, splitting and replacing, with attention to patterns that can match the empty string.
 * The rest covers bad patterns: they raise an argument error, and an installed error block may
 * supply the result of the call instead.
 */
#include "services/fixture.h"
#include "services/regex.h"

namespace servicestest {
namespace {

class Regex : public ServicesTest {};

// The value must hold an array, as its items are read without a check.
std::vector<std::string> strings(const Value& v) {
  std::vector<std::string> out;
  for (const Value& x : v.arrayPtr()->items) out.push_back(x.asString());
  return out;
}
using Strings = std::vector<std::string>;

TEST_F(Regex, Match) {
  struct Case {
    const char* re;
    const char* text;
    // Nil stands for an argument that isn't passed at all, which tests the default: matching is
    // case-sensitive. Passing false ignores case.
    Value lCase;
    bool expected;
  } cases[] = {{"RO\\d+", "cod fiscal RO12345", Value(), true},
               {"^RO\\d+$", "cod RO12345", Value(), false},
               {"ro\\d+", "RO12345", Value(), false},
               {"ro\\d+", "RO12345", L(false), true},
               {"", "", Value(), true},
               {"a.c", "a\nc", Value(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.re);
    Values args = c.lCase.isNil() ? Values{S(c.re), S(c.text)} : Values{S(c.re), S(c.text), c.lCase};
    EXPECT_EQ(call("HB_REGEXMATCH", args).asBool(), c.expected);
  }
}

// With "a*" on "baac" the matches are an empty one before "b", then "aa", an empty one before "c"
// and an empty one at the end. After an empty match the search has to step one character forward
// or it would never finish.
TEST_F(Regex, AllSplitAndGroups) {
  Value r = call("HB_REGEXALL", {S("\\d+"), S("a1 b22 c333")});
  EXPECT_EQ(strings(r), (Strings{"1", "22", "333"}));
  r = call("HB_REGEXALL", {S("X"), S("abc")});
  EXPECT_EQ(strings(r), Strings{});
  r = call("HB_REGEXALL", {S("a*"), S("baac")});  // empty matches move on
  EXPECT_EQ(strings(r), (Strings{"", "aa", "", ""}));

  // Empty pieces between, before and after real separators are kept. An empty match splits between
  // characters but adds no empty piece at either end, so "x*" cuts "axbc" into "a", "b" and "c".
  struct Split {
    const char* re;
    const char* text;
    Strings pieces;
  } splits[] = {{"\\s*[,;]\\s*", "a , b;c", {"a", "b", "c"}},
                {",", ",a,,b,", {"", "a", "", "b", ""}},
                {"x*", "axbc", {"a", "b", "c"}},
                {"-", "abc", {"abc"}}};
  for (const Split& s : splits) {
    SCOPED_TRACE(s.text);
    r = call("HB_REGEXSPLIT", {S(s.re), S(s.text)});
    EXPECT_EQ(strings(r), s.pieces);
  }

  // The first item is the whole match and the groups follow. The optional group took no part in
  // the match but still has its empty item, so positions stay fixed.
  r = call("HB_REGEX", {S("(\\d{2})\\.(\\d{2})(x)?"), S("data 05.03 ora")});
  EXPECT_EQ(strings(r), (Strings{"05.03", "05", "03", ""}));
  r = call("HB_REGEX", {S("zz"), S("abc")});
  // No match gives an empty array, not nil.
  EXPECT_TRUE(r.isArray() && r.arrayPtr()->items.empty());
}

TEST_F(Regex, Replace) {
  // The arguments are kept as a list because some cases pass a fourth one, the case flag. With
  // "a*" on "baac" each empty match is replaced too: one before "b", one for "aa", one before "c"
  // and one at the end give "-b--c-".
  struct Case {
    Values args;
    const char* expected;
  } cases[] = {
      {{S("(\\d{2})/(\\d{2})/(\\d{4})"), S("la 05/03/2024 si 06/03/2024"), S("$3-$2-$1")},
       "la 2024-03-05 si 2024-03-06"},
      {{S("\\s+"), S("  a   b "), S(" ")}, " a b "},
      {{S("a"), S("AaA"), S("x"), L(false)}, "xxx"},
      {{S("a*"), S("baac"), S("-")}, "-b--c-"},
      {{S("(a)"), S("a"), S("[$1$2$$]")}, "[a$$]"},  // missing groups are empty, other $ kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(call("HB_REGEXREPLACE", c.args).asString(), c.expected);
  }
}

TEST_F(Regex, BadPatternIsAnArgumentError) {
  for (const char* fn : {"HB_REGEXMATCH", "HB_REGEXALL", "HB_REGEXSPLIT", "HB_REGEX"}) {
    SCOPED_TRACE(fn);
    try {
      call(fn, {S("(abc"), S("abc")});
      // Reached only if the call returns; without this line a pattern accepted by mistake would
      // pass the test.
      ADD_FAILURE() << "no error";
    } catch (const xb::XbError& e) {
      EXPECT_EQ(e.err->genCode, xb::EG_ARG);
      EXPECT_EQ(e.err->operation, fn);
      // The wording comes from the PCRE2 library, so only a part of the description is compared.
      EXPECT_NE(e.err->description.find("missing closing parenthesis"), std::string::npos) << e.err->description;
    }
  }
  // Tested apart from the loop because it takes a third argument.
  EXPECT_THROW(call("HB_REGEXREPLACE", {S("[a-"), S("x"), S("y")}), xb::XbError);
  EXPECT_THROW(call("HB_REGEXMATCH", {N(1), S("x")}), xb::XbError);
}

TEST_F(Regex, ErrorBlockMaySubstitute) {
  // The block's result takes the place of the failed call's result, so a function that normally
  // returns a logical gives back the description here.
  rt.setErrorBlock(rt.evalText("{|e| e:description}"));
  Value r = call("HB_REGEXMATCH", {S("*"), S("abc")});
  ASSERT_TRUE(r.isString());
  EXPECT_NE(r.asString().find("quantifier does not follow a repeatable item"), std::string::npos) << r.asString();
}

TEST_F(Regex, CalledFromExpressions) {
  EXPECT_TRUE(rt.evalText("HB_REGEXMATCH('^FA[0-9]+$', 'FA123')").asBool());
  // TYPE takes the expression as text, hence the nested quotes; "C" means a character result.
  EXPECT_EQ(rt.evalText("TYPE(\"HB_REGEXREPLACE('a', 'banana', 'o')\")").asString(), "C");
}

// The same pattern with the same flag must give the same compiled object. The flag is part of the
// key, otherwise a lookup could return a pattern compiled with the other setting.
TEST_F(Regex, CompiledPatternsAreCached) {
  auto a = services::cachedRegex(rt, "\\d+", true);
  EXPECT_EQ(a, services::cachedRegex(rt, "\\d+", true));
  EXPECT_NE(a, services::cachedRegex(rt, "\\d+", false));
}

}  // namespace
}  // namespace servicestest
