/*
 * Follows colour text from parsing to attribute bytes, back to text, through the five-slot set and
 * finally onto the cells of a virtual screen.
 */
#include "console/colour.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using con::Attr;
using con::parse_colour;

TEST(Colour, ParsesXbaseColourText) {
  const std::pair<const char*, Attr> cases[] = {
      {"W/N", 0x07},   {"N/W", 0x70},  {"GR+/B", 0x1E}, {"gr+/b", 0x1E}, {" GR + / B ", 0x1E}, {"+GR/B", 0x1E},
      {"GR/B+", 0x1E}, {"W+/B", 0x1F}, {"BG/R", 0x43},  {"RB/G", 0x25},  {"GB/N", 0x03},       {"R+/BG", 0x3C},
      {"N+/N", 0x08},  {"W*/B", 0x97}, {"W/B*", 0x97},  {"W+*/R", 0xCF}, {"W", 0x07},          {"B+", 0x09},
      {"/B", 0x10},    {"/", 0x00},    {"7/0", 0x07},   {"15/1", 0x1F},  {"14/4", 0x4E},       {"0/15", 0xF0},
      {"7+/0", 0x0F},  {"I", 0x70},    {"X", 0x00},     {"U", 0x01},     {"U/W", 0x71},        {"N/N", 0x00},
      {"\"W/B\"", 0x17}, {"'GR+/B'", 0x1E}, {"\"9\"/\"1\"", 0x19},
  };
  for (const auto& [text, attr] : cases) {
    auto a = parse_colour(text);
    ASSERT_TRUE(a.has_value()) << text;
    EXPECT_EQ(*a, attr) << text;
  }
  for (const char* bad : {"", "  ", "Q/N", "16/0", "W/N/B", "W/Z", "7/B1"}) EXPECT_FALSE(parse_colour(bad)) << bad;
}

TEST(Colour, EveryAttributeHasAnExactText) {
  for (int a = 0; a < 256; ++a) {
    const std::string text = con::colour_to_string(static_cast<Attr>(a));
    // An empty result never equals a number, so text that fails to parse fails here too.
    EXPECT_EQ(parse_colour(text), a) << text;
  }
  EXPECT_EQ(con::colour_to_string(0x1E), "GR+/B");
  EXPECT_EQ(con::colour_to_string(0x07), "W/N");
  EXPECT_EQ(con::colour_to_string(0x97), "W/B*");
  EXPECT_EQ(con::colour_to_string(0x5B), "BG+/RB");
}

TEST(ColourSet, SkippedAndMalformedSlotsKeepTheirValue) {
  struct Step {
    const char* set;
    const char* result;
  };
  // The steps share one set, so their order matters. A sixth pair is ignored, and a wholly empty
  // string restores the defaults instead of skipping all slots.
  const Step steps[] = {
      {"W+/B,GR+/R", "W+/B,GR+/R,N/N,N/N,N/W"},
      {",,,,B/W", "W+/B,GR+/R,N/N,N/N,B/W"},
      {"N/BG, ,Q/Q", "N/BG,GR+/R,N/N,N/N,B/W"},
      {"1/2,3/4,5/6,7/8,9/10,11/12", "B/G,BG/R,RB/GR,W/N*,B+/G*"},
      {"", "W/N,N/W,N/N,N/N,N/W"},
  };
  con::ColourSet set;
  EXPECT_EQ(set.text(), "W/N,N/W,N/N,N/N,N/W");
  for (const auto& s : steps) {
    set.set(s.set);
    EXPECT_EQ(set.text(), s.result) << s.set;
  }
}

using ColourConsole = contest::ConsoleTest;

TEST_F(ColourConsole, SetColorReturnsThePreviousSettingAndDrivesOutput) {
  EXPECT_EQ(c.setcolor("GR+/B,W+/R"), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(c.setcolor(), "GR+/B,W+/R,N/N,N/N,N/W");
  c.say(0, 0, "std");
  c.colorselect(1);  // enhanced
  c.say(0, 3, "enh");
  // Without this return to slot 0, "bad" would fall back to the enhanced 0x4F instead of 0x1E.
  c.colorselect(0);
  c.say(0, 6, "own", "N/G,W/N");   // first pair of the argument
  c.say(0, 9, "bad", "nonsense");  // falls back to the selected colour
  EXPECT_EQ(vt->attr_line(0, {{0x1E, 's'}, {0x4F, 'e'}, {0x20, 'o'}, {0x07, '.'}}).substr(0, 14), "ssseeeooosss..");
}

}  // namespace
