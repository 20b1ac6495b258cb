// Invoice numbers for the declaration: the key comparison with a wildcard,
// the series models of the parameters, the split of a number into series
// and number, and the rewriting by the formulas of the number ranges.
#include <unistd.h>

#include "fixture.h"

namespace {

using namespace d394test;

// Checks the steps from a raw invoice number to its declared series and number, by direct calls
// and by name from expressions. The models come from the [D394T] section written by setParams; the
// first whose key fits the series decides how zSplitNrFac cuts the number. zTrsfNrFac works apart
// from them, on the ranges of table x2 and their formulas. The split reports wrong input through
// the collected errors, the rewriting through its message argument.
class InvoiceNumbers : public D394Test {
 protected:
  std::vector<std::string> models() {
    std::vector<std::string> out;
    const Value list = d394::bldASeriiModel(rt);
    for (const Value& m : frame::itemsOf(list))
      out.push_back(frame::element(m, 1).asString() + " " + frame::element(m, 2).asString());
    return out;
  }
  std::string split(const std::string& series, const std::string& number, bool* ok = nullptr) {
    // Both results start as "x", so the expected "|" of a refused call proves that they were
    // emptied and not just left alone.
    std::string s = "x", n = "x";
    const bool r = d394::zSplitNrFac(rt, series, number, s, n);
    if (ok) *ok = r;
    return s + "|" + n;
  }
};

TEST_F(InvoiceNumbers, TheKeyComparison) {
  // A shorter value is filled with blanks to the pattern's length, so "AB" fits "AB " and also
  // "AB~", where the wildcard takes the blank. A longer value fails, as "ABCD" against "ABC". The
  // "~" is a wildcard in the pattern only: as a value it does not equal "A".
  struct Case {
    const char *value, *pattern;
    bool match;
  } cases[] = {
      {"ABC", "ABC", true}, {"ABC", "A~C", true},  {"ABC", "~~~", true},  {"ABC", "ABD", false},
      {"AB", "AB ", true},  {"AB", "AB~", true},   {"AB", "ABC", false},  {"ABCD", "ABC", false},
      {"", "   ", true},    {"", "~~", true},      {"", "", true},        {"A", "", false},
      {"a", "A", false},    {"~", "A", false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(d394::zCmpChei(c.value, c.pattern), c.match) << c.value << "/" << c.pattern;
    EXPECT_EQ(ev(std::string("Z_CMPCHEI('") + c.value + "', '" + c.pattern + "')").asBool(), c.match);
  }
}

TEST_F(InvoiceNumbers, TheSeriesModelsOfTheParameters) {
  // Without the section only the default model.
  EXPECT_EQ(models(), std::vector<std::string>{"~~~ ___-"});
  // Wrong models are reported by their key and skipped; "~~~" ends the list.
  setParams(
      "[D394T]\r\nSERIE_01 = {'AB~', '##_-##'}\r\nSERIE_02 = 'AB'\r\nSERIE_03 = {'AB', '##_-'}\r\n"
      "SERIE_04 = {'ABC', '##_#'}\r\nSERIE_05 = {'ABC', '#*_-'}\r\nSERIE_06 = {'ABC', '##_-#_'}\r\n"
      "SERIE_07 = {'ABC', '##_-######'}\r\nSERIE_08 = {'ABC', '##_-#####'}\r\nSERIE_10 = {'X~~', '___-'}\r\n"
      "SERIE_12 = {'~~~', '#__-'}\r\nSERIE_13 = {'CD~', '___-'}\r\nSERIE_31 = {'EF~', '___-'}\r\n");
  // The missing keys 09 and 11 do not end the list, but the "~~~" of SERIE_12 does, so the
  // well-formed 13 and 31 are left out. Five places after the hyphen are accepted in SERIE_08, six
  // are refused in SERIE_07.
  EXPECT_EQ(models(), (std::vector<std::string>{"AB~ ##_-##", "ABC ##_-#####", "X~~ ___-", "~~~ #__-"}));
  const std::string line = "Functia z_SplitNrFac(),Tabela SERIE, eroare in linia: SERIE_";
  EXPECT_EQ(errors, (std::vector<std::string>{line + "02", line + "03", line + "04", line + "05", line + "06",
                                              line + "07"}));
  // Without "~~~" the default closes the list.
  setParams("[D394T]\r\nSERIE_01 = {'AB~', '##_-##'}\r\n");
  EXPECT_EQ(models(), (std::vector<std::string>{"AB~ ##_-##", "~~~ ___-"}));
  EXPECT_EQ(ev("LEN(BLD_ASERIIMODEL())").asNumber(), 2);
}

TEST_F(InvoiceNumbers, SeriesAndNumberByTheModels) {
  // Before the hyphen "#" takes the series character at its place and "_" drops it; after it each
  // "#" moves a leading character of the number into the series. With '##_-##', "ABC" and "123456"
  // give "AB", a hyphen and "12", and "3456" remains, filled on the left to the old width. '__#-'
  // moves nothing, so "Z" gets no hyphen.
  setParams("[D394T]\r\nSERIE_01 = {'AB~', '##_-##'}\r\nSERIE_02 = {'~~Z', '__#-'}\r\nSERIE_03 = {'CD~', '#_#-#'}\r\n");
  struct Case {
    const char *series, *number, *result;
    bool ok;
  } cases[] = {
      {"ABC", "123456", "AB-12|  3456", true},
      {"ABC", "  1234", "AB-12|    34", true},  // the number's own characters, past its blanks
      {"ABC", "12    ", "AB-12|     0", true},
      {"XYZ", "123456", "Z|123456", true},       // the model takes no character of the number
      {"CDE", "987654", "CE-9| 87654", true},
      // The default model: the series is the text up to the last character that is not a digit.
      {"XYW", "AB123 ", "AB|   123", true},
      {"XYW", "123456", "|123456", true},
      {"XYW", "A1B2C3", "A1B2C|     3", true},
      {"XYW", "12345X", "12345X|     0", true},
      {"XYW", "AB-0012  ", "AB-|     0012", true},
      // Wrong arguments.
      {"AB", "123456", "|", false},
      {"ABCD", "123456", "|", false},
      {"ABC", "12345", "|", false},
      {"ABC", "      ", "|", false},
  };
  // The number keeps the width it was given, nine places for "AB-0012  ", and its leading zeros;
  // when no digits remain it becomes a right-aligned 0. The series must have exactly three
  // characters, and the number at least six that are not all blank.
  for (auto& c : cases) {
    errors.clear();
    bool ok = false;
    EXPECT_EQ(split(c.series, c.number, &ok), c.result) << c.series << "/" << c.number;
    EXPECT_EQ(ok, c.ok) << c.series << "/" << c.number;
    EXPECT_EQ(errors, c.ok ? std::vector<std::string>{}
                           : std::vector<std::string>{"Functia z_SplitNrFac parametri incorecti!"});
  }
  errors.clear();
  ev("(s := n := 'x')");
  // The number must be passed as text; a numeric 123456 is refused with one error.
  EXPECT_FALSE(ev("Z_SPLITNRFAC('ABC', 123456, @s, @n)").asBool());
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(InvoiceNumbers, TheScriptsModelListIsBuiltOnceWhileNil) {
  setParams("[D394T]\r\nSERIE_01 = {'AB~', '##_-##'}\r\n");
  xb::Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("D394_SERIIMODEL");
  ev("(s := n := 'x')");
  EXPECT_TRUE(ev("Z_SPLITNRFAC('ABC', '123456', @s, @n)").asBool());
  EXPECT_EQ(ev("s").asString(), "AB-12");
  // The split itself stored the list in the private variable: the one model of the section and the
  // default that closes it.
  EXPECT_EQ(ev("LEN(D394_SERIIMODEL)").asNumber(), 2);
  // A changed section is read again only when the list is NIL again.
  setParams("[D394T]\r\nSERIE_01 = {'AB~', '#__-'}\r\n");
  // The new model '#__-' would give "A", so "AB-12" shows that the stored list is still in use.
  ev("Z_SPLITNRFAC('ABC', '123456', @s, @n)");
  EXPECT_EQ(ev("s").asString(), "AB-12");
  ev("D394_SERIIMODEL := NIL");
  ev("Z_SPLITNRFAC('ABC', '123456', @s, @n)");
  EXPECT_EQ(ev("s").asString(), "A");
}

TEST_F(InvoiceNumbers, TheNumberRewrittenByTheFormulasOfItsRange) {
  // The formula f1 yields the series and f2 the number; an empty f1 gives an empty series, an
  // empty f2 leaves the number as it was.
  auto range = [](const char* from, const char* to, const char* journal, const char* series, const char* first,
                  const char* last, const char* f1, const char* f2, const char* name) {
    Row r{{"SX2A1", from}, {"SX2B1", journal}, {"SX2D0", series}, {"SX2E1", first}, {"SX2E2", last},
          {"SX2F1", f1},   {"SX2F2", f2},      {"SX2O", name}};
    // An open range keeps its end date unset, which is read as valid without end.
    if (*to) r.push_back({"SX2A2", to});
    return r;
  };
  testsupport::addRows(
      rt, "x2",
      {range("20260101", "20260630", "MV", "ABC", "000100", "000199", "'S' + TRIM(xF_NrRegSp)",
             "'N' + ALLTRIM(xF_NrFac)", "AB"),
       range("20260101", "", "MV", "ABC", "000200", "", "", "", "AB deschis"),
       range("20260101", "", "M", "CDE", "000001", "000999", "LEFT(xF_NrRegSp, 2)", "", "CD"),
       range("20260101", "", "MV", "EFG", "000001", "", "123", "", "EF"),
       range("20260101", "", "MV", "GH", "000001", "", "", "'(' +", "GH"),
       range("20260101", "", "MV", "IJK", "000001", "", "'S'", "", "IJ")});
  struct Case {
    const char *journal, *date, *rs, *fac;
    bool ok;
    const char *series, *number, *message;
  } cases[] = {
      {"MV", "20260210", "ABC0001", "000150", true, "SABC0001", "N000150", ""},
      {"MV", "20260210", "ABC", "000150", true, "SABC", "N000150", ""},
      // Trimmed numbers compared as texts: "150" lies above "000199", in the open range from "000200".
      {"MV", "20260210", "ABC0001", "150", true, "", "150   ", ""},
      {"MV", "20260210", "IJK", "12", true, "S", "12    ", ""},
      {"MV", "20260210", "IJK", "1000", true, "S", "1000  ", ""},
      {"MV", "20260710", "ABC0001", "000150", true, "", "000150", ""},   // after the range's validity
      {"MV", "20260210", "ABC0001", "000250", true, "", "000250", ""},   // the open range, no formulas
      {"MR", "20260210", "ABC0001", "000150", true, "", "000150", ""},   // another journal
      {"MV", "20260210", "XY0001", "000150", true, "", "000150", ""},   // another series
      {"MVX", "20260210", "CDE0001", "000010", true, "CD", "000010", ""},  // the range's journal begins it
      {"MV", "20260210", "CDE0001", "001000", true, "", "001000", ""},
      {"MV", "20260210", "EFG", "000001", false, "", "000001", "Eroare formule in Numerotare documente!"},
      {"MV", "20260210", "GH", "000001", false, "", "", "Eroare formule in Numerotare documente!"},
      {"MV", "20260210", "AB", "", false, "", "", "Functia z_TrsfNrFac parametri incorecti!"},
      {"MV", "20260210", "AB", "0001234", false, "", "", "Functia z_TrsfNrFac parametri incorecti!"},
      {"MV", "20260210", "AB012345678901234", "000150", false, "", "", "Functia z_TrsfNrFac parametri incorecti!"},
      {"MV", "", "AB", "000150", false, "", "", "Functia z_TrsfNrFac parametri incorecti!"},
  };
  // The first three characters of the series select the range, so "ABC0001" finds "ABC", while the
  // formula sees the whole text and gives "SABC0001". A formula must yield text: 123 fails for
  // EFG, as does the incomplete '(' + for GH. The invoice number may have one to six characters,
  // and a missing date, passed as 0, is refused.
  for (auto& c : cases) {
    std::string s = "x", n = "x", m = "x";
    const bool ok = d394::zTrsfNrFac(rt, c.journal, *c.date ? day(c.date) : 0, c.rs, c.fac, s, n, m);
    EXPECT_EQ(ok, c.ok) << c.journal << " " << c.rs << " " << c.fac;
    EXPECT_EQ(s + "|" + n + "|" + m, std::string(c.series) + "|" + c.number + "|" + c.message)
        << c.journal << " " << c.rs << " " << c.fac;
  }
  // Even the failing cases must leave this list empty, since they answer through the message only.
  EXPECT_TRUE(errors.empty());
  // By name; the third argument is not read; the range table is given back on its record.
  dbf::Table& x2 = opened("x2");
  // The record is moved off the place a search would leave it, so that the check below notices a
  // position not restored.
  x2.goTo(4);
  ev("(s := n := m := 'x')");
  EXPECT_TRUE(ev("Z_TRSFNRFAC('MV', STOD('20260210'), 'orice', 'ABC0001', '000150', @s, @n, @m)").asBool());
  EXPECT_EQ(ev("s + '|' + n + '|' + m").asString(), "SABC0001|N000150|");
  EXPECT_EQ(x2.recno(), 4u);
  EXPECT_FALSE(ev("Z_TRSFNRFAC('MV', STOD('20260210'), NIL, 'ABC0001')").asBool());
  // A date given as text is refused, and the message still reaches the variable passed by
  // reference.
  EXPECT_FALSE(ev("Z_TRSFNRFAC('MV', '20260210', NIL, 'ABC0001', '000150', @s, @n, @m)").asBool());
  EXPECT_EQ(ev("m").asString(), "Functia z_TrsfNrFac parametri incorecti!");
  // Without the range table.
  xdb::workAreas(rt).closeAll();
  // The areas are closed first, so the next call has to open the file itself and fails.
  ASSERT_EQ(::unlink((dir + "X2.DBF").c_str()), 0);
  std::string s, n, m;
  EXPECT_FALSE(d394::zTrsfNrFac(rt, "MV", day("20260210"), "AB", "000150", s, n, m));
  EXPECT_EQ(m, "Eroare deschidere fisier Numerotare documente!");
}

}  // namespace
