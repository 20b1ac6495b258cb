/*
 * Checks conversion between single-byte code pages and UTF-8, and three runtime routines that
 * reduce letters to plain ones, escape text for HTML and build search keys for places. The table
 * tests call the services functions directly, while the rest go through call() on the fixture's
 * runtime. Text literals hold raw code page bytes, so one byte stands for different letters
 * depending on the page passed with it. Bad arguments end the program, which expectEnd catches.
 */
#include "services/fixture.h"
#include "services/codepage.h"

namespace servicestest {
namespace {

using services::CodePage;

class CodePages : public ServicesTest {};

TEST(CodePageTables, RoundTripsThroughUtf8) {
  for (CodePage cp : {CodePage::CP852, CodePage::CP437, CodePage::CP1250}) {
    std::string bytes;
    // An unsigned char counter could never reach 256, so b is an int. Bytes the table maps to 0
    // have no character and are left out, except 127, which is let in without asking.
    for (int b = 32; b < 256; ++b)
      if (b == 127 || services::toUnicode((unsigned char)b, cp) != 0) bytes += char(b);
    // Of the 224 bytes tried at most eight may lack a character, so a nearly empty table can't
    // pass the round trip.
    EXPECT_GT(bytes.size(), 215u);
    EXPECT_EQ(services::fromUtf8(services::toUtf8(bytes, cp), cp), bytes);
  }
  // 852 text as UTF-8, and comma-below letters typed today read back as 852's cedilla ones.
  EXPECT_EQ(services::toUtf8("\xC7\x8C\x83\xAD\xEE"), "ăîâşţ");
  EXPECT_EQ(services::fromUtf8("ș ț Ș Ț"), "\xAD \xEE \xB8 \xDD");
  EXPECT_EQ(services::fromUtf8("€", CodePage::CP852), "?");
}

TEST_F(CodePages, PlainLetters) {
  struct Case {
    std::string text;
    // Nil takes the default letters, a string names a page, and an array holds two strings matched
    // by position: with "ca" and "xy", c becomes x and a becomes y, so "casa" gives "xysy".
    Value table;
    std::string expected;
  } cases[] = {
      {"\xC7\x8C\x83\xAD\xEE \xC6\xD7\xB6\xB8\xDD", Value(), "aiast AIAST"},  // 852 Romanian
      {"\xD6\xA1\x94\x81\x8E", Value(), "IiouA"},
      {"\x92", Value(), "\x92"},                    // 852 "ĺ" is no Romanian letter: kept
      {"\xDA\xC4\xBF\xB3\xB0", S("852"), "+-+|#"},  // line and block characters
      {"\x82\x85\x87\x9B", S("437"), "eacc"},
      {"\x8A\x9A\xB3\xBF", S("1250"), "Sslz"},
      {"\xE0\xA8", S("852"), "OE"},
      {"casa", arrayOf({S("ca"), S("xy")}), "xysy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(call("Z_CVCHAR", {S(c.text), c.table}).asString(), c.expected);
  }
  expectEnd([&] { call("Z_CVCHAR", {S("x"), S("1252")}); }, "tip parametru eronat in h_CvChar()");
  expectEnd([&] { call("Z_CVCHAR", {S("x"), N(1.5)}); }, "tip parametru eronat in h_CvChar()");
}

TEST_F(CodePages, HtmlText) {
  struct Case {
    // After the text comes the escape table: left out or nil it is the built-in one, false turns
    // escaping off, and an array of pairs replaces the built-in one, so & stays bare when just <
    // is listed.
    Values args;
    std::string expected;
  } cases[] = {
      {{S("a<b & \"c\"\n")}, "a&#60;b &#38; &#34;c&#34;&#10;"},
      {{S("x^y~'z'>")}, "x&#94;y&#126;&#39;z&#39;&#62;"},
      {{S("a<b"), L(false)}, "a<b"},
      {{S("a<b&"), arrayOf({arrayOf({S("<"), S("&lt;")})})}, "a&lt;b&"},
      {{S("\xC7<"), Value(), S("852")}, "&#259;&#60;"},    // ă
      {{S("\x80\x81"), L(false), S("1250")}, "&#8364; "},  // € and a byte with no character
      {{S("\x82"), L(false), S("437")}, "&#233;"},
      {{S("\xC7\xAD"), L(false), arrayOf({arrayOf({S("\xC7"), S("&abreve;")})})}, "&abreve;\xAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(call("Z_CVHTML", c.args).asString(), c.expected);
  }
  expectEnd([&] { call("Z_CVHTML", {S("x"), S("yes")}); }, "tip parametru eronat in h_CvHtml()");
  expectEnd([&] { call("Z_CVHTML", {S("x"), Value(), S("1252")}); }, "tip parametru eronat in h_CvHtml()");
}

TEST_F(CodePages, PlaceSearchKeys) {
  struct Case {
    std::string text, key;
    // One-based place in the text of each key character. In "Tg. Mure\xAD" the dot and blank take
    // 3 and 4 without reaching the key, so M is at 5.
    std::vector<int> positions;
  } cases[] = {
      {"Ia\xADi-2", "AASA2", {1, 2, 3, 4, 6}},                  // Iaşi-2: every I as A
      {"Tg. Mure\xAD (MS)", "TGMURES", {1, 2, 5, 6, 7, 8, 9}},  // text in parentheses dropped
      {"B\x83rlad", "BARLAD", {1, 2, 3, 4, 5, 6}},              // Bârlad
      {"R\x83mnicu V\x83lcea", "RAMNACUVALCEA", {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Value r = call("Z_CVLOC", {S(c.text)});
    const auto& items = r.arrayPtr()->items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].asString(), c.text);
    EXPECT_EQ(items[1].asString(), c.key);
    std::vector<int> pos;
    for (const Value& p : items[2].arrayPtr()->items) pos.push_back((int)p.asInt());
    EXPECT_EQ(pos, c.positions);
  }
}

}  // namespace
}  // namespace servicestest
