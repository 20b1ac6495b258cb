// The code checks: fiscal codes, personal numeric codes, bank accounts and
// trade-register numbers, as tables of valid and invalid cases, and their
// by-reference outputs through the names scripts call.
#include <gtest/gtest.h>

#include "fixture.h"
#include "partners/codes.h"
#include "xbase/dates.h"

namespace {

using partners::CifCheck;

TEST(FiscalCode, ValidAndInvalidCodes) {
  struct Case {
    const char* code;
    const char* prefix;
    const char* digits;
    const char* message;
  } cases[] = {
      {"12345674", "", "12345674", ""},
      {"RO12345674", "RO", "12345674", ""},
      {"RO 12345674", "RO", "12345674", ""},
      {"  9876543216 ", "", "9876543216", ""},
      {"124", "", "124", ""},
      {"0", "", "0", ""},  // no fiscal code
      {"12345675", "", "12345675", "CIF: cifra de control eronata"},
      {"RO 123", "RO", "123", "CIF: cifra de control eronata"},
      {"0123", "", "0123", "CIF: eronat"},
      {"1", "", "1", "CIF: lungime  1"},
      {"12345678901", "", "12345678901", "CIF: lungime 11"},
      {"1234A5674", "", "1234A5674", "CIF: eronat"},
      {"RO", "RO", "", "CIF: absent"},
      {"", "", "", "CIF: absent"},
  };
  for (auto& c : cases) {
    CifCheck r = partners::valCif(c.code);
    EXPECT_EQ(r.prefix, c.prefix) << c.code;
    EXPECT_EQ(r.digits, c.digits) << c.code;
    EXPECT_EQ(r.message, c.message) << c.code;
  }
}

TEST(FiscalCode, TheLocalityDecidesHowACodeIsChecked) {
  auto lookup = [](const std::string& loc) -> std::optional<partners::LocalityCountry> {
    const std::string l(xb::alltrim(loc));
    if (l == "Cluj") return partners::LocalityCountry{"RO "};
    if (l == "Viena") return partners::LocalityCountry{"A  "};
    return std::nullopt;
  };
  struct Case {
    const char* code;
    const char* locality;
    const char* message;
  } cases[] = {
      {"RO12345674", "Nicaieri", ""},  // a VAT payer: the locality is not asked
      {"RO12345675", "Cluj", "CIF: cifra de control eronata"},
      {"ROX12345674", "Cluj", "ROX - atribut fiscal eronat"},
      {"DE123", "Nicaieri", ""},                             // foreign: never checked
      {"ro12345674", "Cluj", "ro - atribut fiscal eronat"},  // a lower-case prefix is no prefix
      {"12345674", "Cluj", ""},
      {"12345675", "Viena", ""},  // a locality abroad accepts any code
      {"x1", "Viena", ""},
      {"12345674", "Nicaieri", "Nicaieri - localitate inexistenta"},
      {"1800415123458", "Cluj", ""},  // 13 characters: a personal code
      {"1800415123459", "Cluj", "CNP: cifra de control eronata"},
      {"0", "Cluj", ""},
  };
  for (auto& c : cases) EXPECT_EQ(partners::valCifFor(c.code, c.locality, lookup).message, c.message) << c.code;
  CifCheck foreign = partners::valCifFor("DE 123", "", lookup);
  EXPECT_EQ(foreign.prefix, "DE");
  EXPECT_EQ(foreign.digits, "123");
}

TEST(PersonalCode, CenturiesSexesDatesAndCounties) {
  const int64_t apr15 = xb::julianFromYmd(1980, 4, 15);
  struct Case {
    const char* code;
    const char* sex;
    int64_t birth;
    const char* county;
    const char* message;
  } cases[] = {
      {"1800415123458", "M", apr15, "12", ""},
      {"1800415123458", "", 0, "", ""},
      {"2851231400124", "F", 0, "", ""},                              // 19xx, woman
      {"5120203456783", "M", xb::julianFromYmd(2012, 2, 3), "", ""},  // 20xx
      {"6121215345679", "F", 0, "", ""},
      {"3120229123452", "M", xb::julianFromYmd(1812, 2, 29), "", ""},  // 18xx, a leap day
      {"7000731123459", "M", xb::julianFromYmd(2000, 7, 31), "", ""},  // resident: year by the pivot
      {"9000000123458", "", 0, "", ""},                                // foreigner without a birth date: no date check
      {"9000000123458", "", apr15, "", "CNP: data eronata 000000"},
      {"1800415123458", "F", 0, "", "CNP: cifra sex incorecta 1"},
      {"2851231400124", "M", 0, "", "CNP: cifra sex incorecta 2"},
      {"1800415123458", "", xb::julianFromYmd(1980, 4, 16), "", "CNP: data eronata 800415"},
      {"1800231123458", "", 0, "", "CNP: data eronata 800231"},
      {"1800415123458", "", 0, "40", "CNP: judet 12"},
      {"1800415123459", "", 0, "", "CNP: cifra de control eronata"},
      {"180041512345", "", 0, "", "CNP: lungime 12"},
      {"18004151234X8", "", 0, "", "CNP: nu este cifra X"},
  };
  for (auto& c : cases) EXPECT_EQ(partners::valCnp(c.code, c.sex, c.birth, c.county), c.message) << c.code;
}

TEST(BankAccount, RomanianAccountNumbers) {
  struct Case {
    const char* account;
    const char* message;
  } cases[] = {
      {"RO80BTRL0000000012345678", ""},
      {"RO80 BTRL 0000 0000 1234 5678", ""},
      {"RO13RNCB0000000000000001", ""},
      {"RO81BTRL0000000012345678", "Cifra de control eronata"},
      {"RO80BTRL00000000123456", "Lungime 22#24"},
      {"RO80btrl0000000012345678", "Nu este cifra sau litera: b"},
      {"", "Lungime  0#24"},
  };
  for (auto& c : cases) EXPECT_EQ(partners::verifIban(c.account), c.message) << c.account;
}

TEST(TradeRegister, NumbersAndTheirParts) {
  struct Case {
    const char* text;
    const char* county;
    int number, year;
    const char* message;
  } cases[] = {
      {"J40/123/2005", "J40", 123, 2005, ""},
      {"J12/12345/1999", "J12", 12345, 1999, ""},
      {"J40/123456/2005", "", 0, 0, "CRC: cod reg.lung (max.5 car.)"},
      {"140/123/2005", "", 0, 0, "CRC: nu incepe cu litera"},
      {"JA0/123/2005", "", 0, 0, "CRC: cod judet eronat JA0"},
      {"J40-123/2005", "", 0, 0, "CRC: '/' absent dupa cod judet"},
      {"J40//2005", "", 0, 0, "CRC: cod reg. absent"},
      {"J40/123-2005", "", 0, 0, "CRC: cod reg.eronat"},
      {"J40/12345-2005", "", 0, 0, "CRC: '/' absent dupa cod reg."},
      {"J40/123/05", "", 0, 0, "CRC: an eronat"},
      {"J40/123/2005X", "", 0, 0, "CRC: an eronat"},
  };
  for (auto& c : cases) {
    partners::CrcCheck r = partners::extCrc(c.text);
    EXPECT_EQ(r.message, c.message) << c.text;
    EXPECT_EQ(r.county, c.county) << c.text;
    EXPECT_EQ(r.number, c.number) << c.text;
    EXPECT_EQ(r.year, c.year) << c.text;
  }
}

class CodeRoutines : public partnerstest::Screens {};

TEST_F(CodeRoutines, ScriptsGetTheOutputsByReference) {
  EXPECT_TRUE(ev("(p := 'x', d := 'x', m := 'x', Z_VALCIF(12345674, @p, @d, @m)) .AND. p == '' .AND. "
                 "d == '12345674' .AND. m == ''")
                  .asBool());
  EXPECT_TRUE(ev("!Z_VALCIF('RO 123', @p, @d, @m) .AND. p == 'RO' .AND. d == '123' .AND. "
                 "m == 'CIF: cifra de control eronata'")
                  .asBool());
  EXPECT_TRUE(ev("Z_VALCNP(1800415123458, 'M', STOD('19800415'), '12', @m) .AND. m == ''").asBool());
  EXPECT_TRUE(ev("!Z_VERIFIBAN(@m, 'RO80BTRL00000000123456') .AND. m == 'Lungime 22#24'").asBool());
  EXPECT_TRUE(ev("(j := '', n := 0, a := 0, EXT_CRC('J40/123/2005', @j, @n, @a, @m)) .AND. j == 'J40' .AND. "
                 "n == 123 .AND. a == 2005 .AND. m == ''")
                  .asBool());
  // Every by-reference argument may be left out.
  EXPECT_FALSE(ev("Z_VALCIF('0123')").asBool());
  EXPECT_FALSE(ev("PART_CSUPL()").asBool());
  ev("Z_CAMPSUPL := .T.");
  EXPECT_TRUE(ev("PART_CSUPL()").asBool());
}

}  // namespace
