/*
 * Checks the string functions: padding, blanks, list splitting, line ends, markup detection,
 * identifiers, scrambling and expression types. Tables hold the inputs, and nested results are
 * turned into text first, so one string comparison covers both the nesting and the values. Several
 * functions return a status or position and hand back more through by-reference arguments, so
 * those tests look at both.
 */
#include "services/fixture.h"
#include "services/text.h"

namespace servicestest {
namespace {

class Text : public ServicesTest {};

// The result has exactly the asked width, cut or filled. Centring "ab" in 5 puts one fill
// character left and two right. An array is trimmed and joined with the third argument, or a
// space, before it is fitted. The fourth argument lists break characters: "aa-bb-cc" in 7 is cut
// after the last "-" that fits and then filled. Z_PADM puts the two texts at opposite ends, and
// when they don't fit, the first characters of both together remain.
TEST_F(Text, ExactWidthPadding) {
  struct Case {
    const char* fn;
    Values args;
    const char* expected;
  } cases[] = {
      {"Z_PADC", {S("ab"), N(6)}, "  ab  "},
      {"Z_PADC", {S("ab"), N(5), S("*")}, "*ab**"},
      {"Z_PADC", {S("abcdef"), N(3)}, "abc"},
      {"Z_PADL", {S("ab"), N(5), S("0")}, "000ab"},
      {"Z_PADL", {S("abcdef"), N(3)}, "abc"},  // the first characters are kept
      {"Z_PADR", {S("ab"), N(4), S(".")}, "ab.."},
      {"Z_PADR", {S("abcdef"), N(3)}, "abc"},
      {"Z_PADR", {arrayOf({S(" Str. Lunga "), S("nr. 5"), S("bloc A2")}), N(20)}, "Str. Lunga nr. 5    "},
      {"Z_PADR", {arrayOf({S("Str. Lunga"), S("nr. 5")}), N(30), S(", ")}, "Str. Lunga, nr. 5             "},
      {"Z_PADR", {arrayOf({S("abcdefghij")}), N(4)}, "abcd"},  // no break character: a hard cut
      {"Z_PADR", {arrayOf({S("aa-bb-cc")}), N(7), Value(), S("-")}, "aa-bb- "},
      {"Z_PADM", {S("Total"), S("12,50"), N(14)}, "Total    12,50"},
      {"Z_PADM", {S("Total general"), S("12,50"), N(14)}, "Total general1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fn) + " -> " + c.expected);
    EXPECT_EQ(call(c.fn, c.args).asString(), c.expected);
  }
}

TEST_F(Text, Blanks) {
  EXPECT_EQ(call("Z_UCARS", {S("Ion  POP escu")}).asString(), "ionpopescu");
  // Each run of blanks shrinks to one, at the ends of the text too.
  EXPECT_EQ(call("Z_TRIMDBSPACE", {S("  a   b c  ")}).asString(), " a b c ");
  // Blanks in the text are ignored while searching but counted in the length: "abc" is found in
  // "xx a b  c" at 4 with length 6. Positions count from 1, and 0 with length 0 means not found,
  // which includes an empty pattern.
  struct Case {
    const char* pattern;
    const char* text;
    int pos, len;
  } cases[] = {{"abc", "xx a b  c", 4, 6}, {"abc", "abc", 1, 3},   {"abc", "a-bc abc", 6, 3},
               {"abc", "ab", 0, 0},        {"a c", "xa  c", 2, 4}, {"", "abc", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
    auto [rp, pos] = ref();
    auto [rl, len] = ref();
    EXPECT_EQ(call("Z_ATB", {S(c.pattern), S(c.text), rp, rl}).asInt(), c.pos);
    EXPECT_EQ(pos->asInt(), c.pos);
    EXPECT_EQ(len->asInt(), c.len);
  }
}

// Writes nested arrays by calling itself. Anything that isn't nil or a string must be an array.
// The size is above 1 once an item follows the opening brace, which decides about the comma.
std::string show(const Value& v) {
  if (v.isNil()) return "NIL";
  if (v.isString()) return "'" + v.asString() + "'";
  std::string s = "{";
  for (const Value& x : v.arrayPtr()->items) s += (s.size() > 1 ? "," : "") + show(x);
  return s + "}";
}

TEST_F(Text, SplittingLists) {
  // The second argument separates the items of a list, the third the parts within one item. Part
  // separators must each occur once and in the given order in every item, so "a=1;b" fails as a
  // whole because of its second item. A wrong set of separators also gives nil, unlike an empty
  // text, which gives an empty list.
  struct Case {
    Values args;
    const char* expected;
  } cases[] = {
      {{S("a;b;c")}, "NIL"},  // no separator at all
      {{S("a;b;c"), S(";")}, "{'a','b','c'}"},
      {{S("a;;b;"), S(";")}, "{'a','','b'}"},  // only a last empty item is dropped
      {{S(""), S(";")}, "{}"},
      {{S("k=v:x"), Value(), S("=:")}, "{'k','v','x'}"},
      {{S("k:v=x"), Value(), S("=:")}, "NIL"},  // out of order
      {{S("k=v=x"), Value(), S("=")}, "NIL"},   // present twice
      {{S("a=1;b=2"), S(";"), S("=")}, "{{'a','1'},{'b','2'}}"},
      {{S("a=1;b"), S(";"), S("=")}, "NIL"},
      {{S("a=1"), S(";"), S(";=")}, "NIL"},  // the list separator among the element ones
      {{S("a=1"), S(";;")}, "NIL"},
      {{S("a=1"), Value(), S("==")}, "NIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(show(call("Z_SPLITSTR", c.args)), c.expected);
  }
  EXPECT_EQ(show(call("Z_SEPLIST", {S("x,y"), S(",")})), "{'x','y'}");
  EXPECT_EQ(show(call("Z_SEPELEM", {S("x=y"), S("=")})), "{'x','y'}");
}

TEST_F(Text, LineEnds) {
  // Only a bare LF gets a CR. Byte 8D is the soft carriage return of memo texts, so the pair 8D LF
  // must stay as it is.
  EXPECT_EQ(call("Z_EOLCONV", {S("W"), S("a\nb\r\nc\x8d\nd")}).asString(), "a\r\nb\r\nc\x8d\nd");
  // CR is removed only in front of LF; one that stands alone stays. An unknown letter, as in the
  // next check, changes nothing.
  EXPECT_EQ(call("Z_EOLCONV", {S("L"), S("a\r\nb\rc\n")}).asString(), "a\nb\rc\n");
  EXPECT_EQ(call("Z_EOLCONV", {S("X"), S("a\r\n")}).asString(), "a\r\n");
}

TEST_F(Text, MarkupAndIdentifiers) {
  // Markup needs an opening tag followed later by a closing tag of the same name. Blanks inside
  // the tag and letter case don't matter, so "< B >" pairs with "</b>".
  struct Case {
    const char* text;
    bool markup;
  } cases[] = {{"<html><body>x</body></html>", true},
               {"< B >bold</b>", true},
               {"<b>x</br>", false},
               {"a < b and c > d", false},
               {"<p>no end", false},
               {"</x><x>", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(call("Z_ISHTMXML", {S(c.text)}).asBool(), c.markup);
  }
  auto [rn, name] = ref();
  // Position 6, counted from 1, is the underscore. The name runs up to the "+", which can't be
  // part of it.
  EXPECT_TRUE(call("Z_GETATOM", {S("x := _Val2+1"), N(6), rn}).asBool());
  EXPECT_EQ(name->asString(), "_Val2");
  EXPECT_FALSE(call("Z_GETATOM", {S("x := 2abc"), N(6), rn}).asBool());
  // A failed call clears the name, so the value of the earlier call can't be taken for a result.
  EXPECT_EQ(name->asString(), "");
  EXPECT_FALSE(call("Z_GETATOM", {S("abc"), N(9), rn}).asBool());
}

TEST_F(Text, PasswordScramblingIsReversible) {
  // All 256 byte values are included, so a zero byte that ended the text early or two bytes
  // scrambled to the same value would show up after decoding.
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  std::string enc = call("Z_ENCODE", {S(all)}).asString();
  EXPECT_NE(enc, all);
  EXPECT_EQ(call("Z_DECODE", {S(enc)}).asString(), all);
  EXPECT_EQ(call("Z_ENCODE", {S("")}).asString(), "");
}

TEST_F(Text, TypeOfAliasedExpressions) {
  // The alias in front of "->" is put in parentheses. One that already has them is left alone, and
  // so is an arrow inside a quoted string.
  EXPECT_EQ(services::parenthesizeAliases("fac->numar + x"), "(fac)->numar + x");
  EXPECT_EQ(services::parenthesizeAliases("(fac)->numar"), "(fac)->numar");
  EXPECT_EQ(services::parenthesizeAliases("a ->b + 'c->d'"), "(a) ->b + 'c->d'");
  EXPECT_EQ(call("Z_TYPE", {S("1 + 2")}).asString(), "N");
  // An incomplete expression gives "UE", the code for a syntax error, and raises nothing.
  EXPECT_EQ(call("Z_TYPE", {S("'a' + ")}).asString(), "UE");
}

TEST_F(Text, MemoLinePosition) {
  // The expected value is taken from MLPOS itself, so the test asks for agreement between the two
  // functions and not for a fixed position.
  Value direct = call("MLPOS", {S("unu doi trei patru"), N(8), N(2)});
  EXPECT_EQ(call("Z_MLPOS", {S("unu doi trei patru"), N(8), N(2)}).asInt(), direct.asInt());
}

}  // namespace
}  // namespace servicestest
