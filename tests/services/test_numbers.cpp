/*
 * Checks rounding, division, spreading of totals, document numbers and number formatting through
 * tables of inputs and expected results. Functions are called by name, as application code would,
 * and the results are compared as numbers or strings. The rounding cases include values that
 * binary floating point can't hold exactly, because those are where a simple truncation or ceiling
 * goes wrong.
 */
#include "services/fixture.h"
#include "services/numbers.h"

namespace servicestest {
namespace {

class Numbers : public ServicesTest {};

// DROUND goes toward zero and UROUND away from it, the sign being kept: 2.675 gives 2.67 and 2.68,
// -1.001 gives -1.01. Both must first absorb binary noise, otherwise 0.7 * 3 would drop to 2.0 and
// 0.1 + 0.2 would rise to 0.4.
TEST_F(Numbers, RoundingVariants) {
  struct Case {
    const char* fn;
    double n;
    int dec;
    double expected;
  } cases[] = {
      {"DROUND", 2.675, 2, 2.67},    {"DROUND", -2.675, 2, -2.67}, {"DROUND", 1.999, 2, 1.99},
      {"DROUND", 0.29, 2, 0.29},     {"DROUND", 0.7 * 3, 1, 2.1},  // 2.0999999999999996 is 2.1
      {"DROUND", 5.0, 0, 5},         {"DROUND", -0.4, 0, 0},       {"UROUND", 1.001, 2, 1.01},
      {"UROUND", -1.001, 2, -1.01},  {"UROUND", 1.3, 0, 2},        {"UROUND", 2.0, 0, 2},
      {"UROUND", 0.1 + 0.2, 1, 0.3},  // 0.30000000000000004 is 0.3
      {"UROUND", 2.675, 2, 2.68},    {"UROUND", 0.0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fn) + " " + std::to_string(c.n));
    Value r = call(c.fn, {N(c.n), N(c.dec)});
    EXPECT_DOUBLE_EQ(r.asNumber(), c.expected);
    // The result also carries the number of decimals asked for, not only the rounded value.
    EXPECT_EQ(r.decimals(), c.dec);
  }
  // TROUND rounds halves away from zero but doesn't let a nonzero value vanish: 1.4 gives 1, and
  // 0.2 also gives 1 instead of 0. OROUND gives 0 for negative values and for those below 0.00005,
  // and at least 1 from there on.
  struct Whole {
    const char* fn;
    double n, expected;
  } wholes[] = {{"TROUND", 0.2, 1},     {"TROUND", -0.2, -1},   {"TROUND", 0, 0},   {"TROUND", 2.5, 3},
                {"TROUND", -2.5, -3},   {"TROUND", 1.4, 1},     {"OROUND", -1, 0},  {"OROUND", 0, 0},
                {"OROUND", 0.00004, 0}, {"OROUND", 0.00005, 1}, {"OROUND", 0.3, 1}, {"OROUND", 2.5, 3}};
  for (const Whole& w : wholes) {
    SCOPED_TRACE(std::string(w.fn) + " " + std::to_string(w.n));
    EXPECT_DOUBLE_EQ(call(w.fn, {N(w.n)}).asNumber(), w.expected);
  }
}

TEST_F(Numbers, DivisionAndSpreading) {
  EXPECT_DOUBLE_EQ(call("Z_DIV", {N(10), N(4)}).asNumber(), 2.5);
  // Dividing by zero yields 0 and no error.
  EXPECT_DOUBLE_EQ(call("Z_DIV", {N(1), N(0)}).asNumber(), 0);
  EXPECT_DOUBLE_EQ(call("Z_DIV", {N(10), N(3), N(2)}).asNumber(), 3.33);
  EXPECT_DOUBLE_EQ(call("Z_DIV", {N(1), N(0.004), N(2)}).asNumber(), 0);  // the divisor rounds to 0
  EXPECT_DOUBLE_EQ(call("Z_DIV", {N(1), N(0.004)}).asNumber(), 250);

  // The arguments are the total, the weights, the factor and the decimals. Each weight is
  // multiplied by the factor and rounded, then the difference to the total goes to one part.
  // Weights 1, -2, 2 with factor 2 give 2, -4, 4, which sum to 2; the missing 9 of 11 goes to -4,
  // making it 5.
  auto parts = [&](Values args) {
    std::vector<double> out;
    Value r = call("Z_REPARTN", args);
    for (const Value& v : r.arrayPtr()->items) out.push_back(v.asNumber());
    return out;
  };
  // A third of 100 three times: the cent lost to rounding goes to the first largest part.
  EXPECT_EQ(parts({N(100), arrayOf({N(1), N(1), N(1)}), N(100.0 / 3), N(2)}),
            (std::vector<double>{33.34, 33.33, 33.33}));
  // Equal magnitudes: the first of them takes the difference.
  EXPECT_EQ(parts({N(11), arrayOf({N(1), N(-2), N(2)}), N(2), N(0)}), (std::vector<double>{2, -4 + 9, 4}));
  // Without a total nothing is corrected, so the parts add up to 99.99.
  EXPECT_EQ(parts({Value(), arrayOf({N(1), N(1), N(1)}), N(100.0 / 3), N(2)}),
            (std::vector<double>{33.33, 33.33, 33.33}));
}

TEST_F(Numbers, DocumentNumbers) {
  // Only the last run of digits changes, and its width stays: "12-009" becomes "12-010" and keeps
  // its "12". A run of nines wraps to zeros, so "999" is followed by "000". The maximum fills the
  // same run with nines, and text without digits comes back as it was.
  struct Case {
    const char* number;
    const char* next;
    const char* max;
  } cases[] = {
      {"A-0099/B", "A-0100/B", "A-9999/B"},
      {"999", "000", "999"},
      {"FA12X", "FA13X", "FA99X"},
      {"12-009", "12-010", "12-999"},
      {"ABC", "ABC", "ABC"},
      {"", "", ""},
      {"0000", "0001", "9999"},
      {"7", "8", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(call("Z_INCNRDOC", {S(c.number)}).asString(), c.next);
    EXPECT_EQ(call("Z_MAXNRDOC", {S(c.number)}).asString(), c.max);
  }
  EXPECT_EQ(call("Z_LEFTALPHA", {S("FAC123B")}).asString(), "FAC");
  EXPECT_EQ(call("Z_LEFTALPHA", {S("12AB")}).asString(), "");
}

TEST_F(Numbers, LeadingZerosAndRomanianPictures) {
  EXPECT_EQ(call("STR0", {N(5), N(5)}).asString(), "00005");
  // The sign comes before the zeros and counts in the width.
  EXPECT_EQ(call("STR0", {N(-5), N(5)}).asString(), "-0005");
  EXPECT_EQ(call("STR0", {N(3.14159), N(8), N(2)}).asString(), "00003.14");
  EXPECT_EQ(call("STR0", {N(42)}).asString(), "000000000000042");
  // A number too long for the width gives asterisks, not cut digits.
  EXPECT_EQ(call("STR0", {N(123456), N(3)}).asString(), "***");

  // In this picture the dot groups thousands and the comma marks decimals, the reverse of the
  // usual one; the result fills all 10 positions.
  EXPECT_EQ(call("Z_TRANSFORM", {N(1234.5), S("999.999,99")}).asString(), "  1.234,50");
  EXPECT_EQ(call("Z_TRANSFORM", {N(0), S("@Z 999.999,99")}).asString(), std::string(10, ' '));
}

}  // namespace
}  // namespace servicestest
