/*
 * Checks the spelling of numbers and money amounts as Romanian words, written without spaces
 * inside the number. Plain numbers go through Z_NRLITERE; amounts go through Z_MONLITERE and
 * Z_LEILITERE, which add the currency and two digits of cents. An optional width breaks the result
 * into dash-filled lines, and values of 1e12 and above give asterisks.
 */
#include "services/fixture.h"
#include "services/words.h"

namespace servicestest {
namespace {

class Words : public ServicesTest {};

// The gender changes only the final one or two: 2 is "doi" by default but "doua" for F and N,
// while 1 becomes "una" for F alone. Hundreds and thousands keep their own forms, as in
// "unasutaunu".
TEST_F(Words, NumbersInWords) {
  struct Case {
    Value number;
    const char* gender;
    const char* expected;
  } cases[] = {
      {N(0), "", "zero"},
      {N(1), "", "unu"},
      {N(2), "", "doi"},
      {N(11), "", "unsprezece"},
      {N(12), "", "douasprezece"},
      {N(16), "", "saisprezece"},
      {N(19), "", "nouasprezece"},
      {N(20), "", "douazeci"},
      {N(21), "", "douazecisiunu"},
      {N(60), "", "saizeci"},
      {N(100), "", "unasuta"},
      {N(101), "", "unasutaunu"},
      {N(202), "", "douasutedoi"},
      {N(600), "", "sasesute"},
      {N(1000), "", "unamie"},
      {N(2500), "", "douamiicincisute"},
      {N(22000), "", "douazecisidouamii"},
      {N(101000), "", "unasutaunamii"},
      {N(1000000), "", "unmilion"},
      {N(2000000), "", "douamilioane"},
      {N(1000000000), "", "unmiliard"},
      {N(1234567891), "", "unmiliarddouasutetreizecisipatrumilioanecincisutesaizecisisaptemiioptsutenouazecisiunu"},
      {N(999999999999), "",
       "nouasutenouazecisinouamiliardenouasutenouazecisinouamilioanenouasutenouazecisinouamii"
       "nouasutenouazecisinoua"},
      {N(1000000000000), "", "***"},
      {N(12.99), "", "douasprezece"},  // the decimals are dropped
      {S(" 0042 "), "", "patruzecisidoi"},
      {S("15.70"), "", "cincisprezece"},
      {N(1), "F", "una"},
      {N(2), "F", "doua"},
      {N(2), "N", "doua"},
      {N(1), "N", "unu"},
      {N(32), "f", "treizecisidoua"},
      {N(-12), "", "minus douasprezece"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(call("Z_NRLITERE", {c.number, Value(), S(c.gender)}).asString(), c.expected);
  }
}

TEST_F(Words, LineWidthKeepsGroupsWhole) {
  // "unmilion" + "douasutetreizecisipatrumii" fit in 40; the units go to the next line.
  EXPECT_EQ(call("Z_NRLITERE", {N(1234567), N(40)}).asString(),
            "unmiliondouasutetreizecisipatrumii------cincisutesaizecisisapte");
  EXPECT_EQ(call("Z_NRLITERE", {N(1234567), N(20)}).asString(),  // under 35: no lines
            "unmiliondouasutetreizecisipatrumiicincisutesaizecisisapte");
  EXPECT_EQ(call("Z_NRLITERE", {N(1e13), N(40)}).asString(), std::string(40, '*'));
}

// Rounding to whole cents comes before the split and the choice of singular: 0.995 becomes 100
// cents, hence "Un leu 00 bani". The sign survives a zero whole part, as -0.5 shows.
TEST_F(Words, AmountsInLei) {
  struct Case {
    double amount;
    const char* expected;
  } cases[] = {
      {0, "Zero lei 00 bani"},
      {1, "Un leu 00 bani"},
      {1.5, "Un leu 50 bani"},
      {2, "Doi lei 00 bani"},
      {21, "Douazecisiunu lei 00 bani"},
      {0.05, "Zero lei 05 bani"},
      {1000.1, "Unamie lei 10 bani"},
      {2.675, "Doi lei 68 bani"},  // binary 2.67499.. still rounds half away
      {1.999, "Doi lei 00 bani"},  // the cents round up to a whole leu
      {0.995, "Un leu 00 bani"},
      {-1.5, "Minus un leu 50 bani"},
      {-0.5, "Minus zero lei 50 bani"},
      {-21, "Minus douazecisiunu lei 00 bani"},
      {1e12, "*** lei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(call("Z_MONLITERE", {N(c.amount)}).asString(), c.expected);
    EXPECT_EQ(call("Z_LEILITERE", {N(c.amount)}).asString(), c.expected);
  }
  EXPECT_EQ(call("Z_LEILITERE", {S("12.30")}).asString(), "Douasprezece lei 30 bani");
}

TEST_F(Words, OtherCurrencies) {
  // With a currency code the cents carry no unit name, and 1 stays "Unu" instead of shortening to
  // "Un".
  EXPECT_EQ(call("Z_MONLITERE", {N(10.5), S("EUR")}).asString(), "Zece EUR 50");
  EXPECT_EQ(call("Z_MONLITERE", {N(1), S("USD")}).asString(), "Unu USD 00");
}

// Here the last line is filled too: 23 letters plus 12 for " lei 00 bani" make 35, and five dashes
// complete it. For 11244 the words take 37 places, so three dashes end that line and the unit
// moves down without its leading space.
TEST_F(Words, AmountOnLines) {
  std::string t = call("Z_LEILITERE", {N(1234567), N(40)}).asString();
  EXPECT_EQ(t, "Unmiliondouasutetreizecisipatrumii------cincisutesaizecisisapte lei 00 bani-----");
  EXPECT_EQ(t.size() % 40, 0u);
  // Fewer than 4 places left on the line: the unit starts the next one.
  EXPECT_EQ(call("Z_LEILITERE", {N(11244), N(40)}).asString(),
            "Unsprezecemiidouasutepatruzecisipatru---lei 00 bani" + std::string(29, '-'));
}

TEST_F(Words, WrongArgumentsEndTheProgram) {
  // Text that is only partly a number is refused, not read as 12.
  expectEnd([&] { call("Z_NRLITERE", {S("12a")}); }, "parametru h_NrLitere");
  expectEnd([&] { call("Z_MONLITERE", {D(2024, 1, 1)}); }, "parametru h_LeiLiter");
}

}  // namespace
}  // namespace servicestest
