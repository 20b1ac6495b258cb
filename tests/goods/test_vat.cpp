// VAT types through time, the check of a type against a rate, the rate
// that best explains a base and its VAT, and the VAT-operation codes
// checked against the dictionary.
#include "fixture.h"
#include "goods/icm/icmlib.h"
#include "goods/icm/optva.h"

namespace {

using goodstest::Row;
using xb::Value;

Row rate(const std::string& type, const std::string& date, int rate, const std::string& before = "",
         bool current = true) {
  return {{"ICMPOZ", type},
          {"DATA", date},
          {"ICM", std::to_string(rate)},
          {"POZPRC", before},
          {"CRT", current ? "T" : "F"}};
}

class Rates : public goodstest::Catalogues {
 protected:
  void SetUp() override {
    Catalogues::SetUp();
    Row gone = rate("D", "20200101", 19, "D");
    gone.push_back({"*", ""});
    addRows("icm", {rate("A", "20100701", 24, "A"), rate("A", "20040101", 19, "", false), rate("X", "20300101", 5),
                    // N replaced O at the start of 2017; O changed its rate the day before.
                    rate("N", "20170101", 9, "O"), rate("O", "20100101", 11), rate("O", "20161231", 12, "O"),
                    // A type handing over to another one whose rows all start later.
                    rate("L", "20150101", 20, "M"), rate("M", "20160101", 7), rate("D", "20150101", 20), gone,
                    rate("ASX1", "20100101", 9)});
  }
};

TEST_F(Rates, TheRateInForceFollowsThePredecessorsBackInTime) {
  struct Case {
    std::string date, type, inForce;
    int rate;
  } cases[] = {
      {"20090505", "A", "A", 19}, {"20110101", "A", "A", 24}, {"20100701", "A", "A", 24},
      {"20100630", "A", "A", 19}, {"20030101", "A", "", 0},    // before every row of the type
      {"20200101", "X", "", 0},                                // its only row starts later, no predecessor
      {"20170201", "N", "N", 9},  {"20161231", "N", "O", 12},  // the predecessor's row of the day before
      {"20160601", "N", "O", 11},                              // then the predecessor's own history
      {"20140101", "L", "", 0},                                // the predecessor has nothing before
      {"20210101", "D", "D", 20},                              // a deleted row does not count
      {"20210101", "Q", "", 0},                                // an unknown type
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.date + " " + c.type);
    const std::string d = "STOD('" + c.date + "')";
    EXPECT_EQ(ev("GET_TVAC(" + d + ", '" + c.type + "')").asNumber(), c.rate);
    EXPECT_EQ(ev("GET_TVAT(" + d + ", '" + c.type + "')").asString(), frame::padded(c.inForce, 6));
    EXPECT_TRUE(ev("(t := 'x', r := -1, GET_TVACT(" + d + ", '" + c.type + "', @t, @r), t == '" +
                   frame::padded(c.inForce, 6) + "' .AND. r == " + std::to_string(c.rate) + ")")
                    .asBool());
  }
}

TEST_F(Rates, ACallersFilterOnCurrentRowsHidesNoHistoryAndIsPutBack) {
  ev("Z_USEALIAS('icm')");
  ev("DBSETFILTER({|| CRT}, 'CRT')");
  ev("DBGOTOP()");
  const double rec = ev("RECNO()").asNumber();
  EXPECT_EQ(ev("GET_TVAC(STOD('20090505'), 'A')").asNumber(), 19);
  EXPECT_EQ(ev("DBFILTER()").asString(), "CRT");
  EXPECT_EQ(ev("RECNO()").asNumber(), rec);
}

TEST_F(Rates, ATypeChecksAgainstARateByItsPrefix) {
  struct Case {
    std::string type;
    int rate;
    bool ok;
  } cases[] = {{"A", 24, true},  {"A", 19, true},  {"A", 5, false},
               {"ASX", 9, true}, {"AS", 9, false},  // padded to three: "AS " is not "ASX"
               {"D", 19, false}};
  for (auto& c : cases)
    EXPECT_EQ(ev("VAL_TVAC(NIL, '" + c.type + "', " + std::to_string(c.rate) + ")").asBool(), c.ok)
        << c.type << " " << c.rate;
}

TEST(BestRate, TheFirstRateWithTheSmallestDifferenceKeepsItsRow) {
  struct Case {
    double base, vat;
    std::vector<double> rates;
    size_t winner;
    goods::BestRate row;
  } cases[] = {
      {100, 19, {9, 19, 24}, 1, {100, 19, 19, 0}},
      // Above the VAT the base is recomputed from it.
      {100, 23.5, {19, 24}, 1, {97.92, 23.5, 24, 2.08}},
      {-100, -9, {9, 19}, 0, {-100, -9, 9, 0}},
      {100, 0, {0, 0}, 0, {100, 0, 0, 0}},
      // Recomputed figures round as ROUND does: 10.05 x 10% is 1.01, not the binary 1.00.
      {10.05, 1.01, {9, 10}, 1, {10.05, 1.01, 10, 0}},
      {-10.05, -1.01, {10}, 0, {-10.05, -1.01, 10, 0}},
  };
  for (auto& c : cases) {
    auto rows = goods::bestRate(c.base, c.vat, c.rates);
    ASSERT_EQ(rows.size(), c.rates.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].rate, c.rates[i]);
      const goods::BestRate want = i == c.winner ? c.row : goods::BestRate{0, 0, c.rates[i], 0};
      EXPECT_DOUBLE_EQ(rows[i].base, want.base) << c.base << "/" << c.vat << " row " << i;
      EXPECT_DOUBLE_EQ(rows[i].vat, want.vat) << c.base << "/" << c.vat << " row " << i;
      EXPECT_DOUBLE_EQ(rows[i].difference, want.difference) << c.base << "/" << c.vat << " row " << i;
    }
  }
  EXPECT_TRUE(goods::bestRate(100, 19, {}).empty());
}

class VatOperations : public goodstest::Catalogues {
 protected:
  const std::string in = "Oper.TVA  /I", out = "Oper.TVA  /E";
  void SetUp() override {
    Catalogues::SetUp();
    addTerms({{in, "2", 2, true, "Taxabila"},
              {in, "L", 2, true, "Livrare"},
              {in, "b", 2, false, "Bunuri"},
              {in, "*", 2, false, "Import"},
              {in, "9", 2, true, "Redusa"},
              // Only a longer term begins with the digit part here.
              {out, "24", 2, true, "Cota 24"},
              {out, "L", 2, true, "Livrare"},
              {out, "b", 2, false, "Bunuri"}});
  }
  std::pair<bool, std::string> check(const std::string& kind, const std::string& code) {
    bool ok = ev("(t := 'x', VAL_OPTVA('" + kind + "', '" + code + "', @t))").asBool();
    return {ok, ev("t").asString()};
  }
};

TEST_F(VatOperations, ACodeIsValidWhenEachPartIsATermOfTheKindsRubric) {
  struct Case {
    std::string kind, code;
    bool ok;
    std::string text;
  } cases[] = {
      {"I", "", true, "Neinclus"},
      {"I", "2Lb", true, "Taxabila, Livrare, Bunuri"},
      {"I", "L2b", true, "Taxabila, Livrare, Bunuri"},  // parts by class, not by place
      {"I", "2Lb*", true, "Taxabila, Livrare, Bunuri, Import"},
      {"I", "2L", false, "Operatie TVA incompleta !"},
      {"I", "Lb", false, "Operatie TVA incompleta !"},
      {"I", "3Lb", false, "3 -Operatie TVA INEXISTENTA !"},
      {"I", "2Lbx", false, "bx -Operatie TVA INEXISTENTA !"},
      {"I", "2Lb/", false, "/ -Operatie TVA INEXISTENTA !"},
      {"E", "2Lb", false, "2 -Operatie TVA INEXISTENTA !"},  // "24" begins with "2" but is another term
      {"E", "24Lb", true, "Cota 24, Livrare, Bunuri"},
  };
  for (auto& c : cases) EXPECT_EQ(check(c.kind, c.code), std::make_pair(c.ok, c.text)) << c.kind << " " << c.code;
}

TEST_F(VatOperations, WithoutADictionaryACodePassesWithAnEmptyText) {
  rt.setVar("fil_dict", Value());
  EXPECT_EQ(check("I", "2Lb"), std::make_pair(true, std::string("")));
  EXPECT_EQ(check("I", "  "), std::make_pair(true, std::string("Neinclus")));
}

TEST_F(VatOperations, PartsAreReadAndReplacedByClass) {
  struct Get {
    const char *cls, *code, *part;
  } gets[] = {{"1", "2Lb*  ", "2"}, {"A", "2LMb", "LM"}, {"a", "2Lbx", "bx"}, {"*", "2L b*  ", " *"}, {"a", "2L", ""}};
  for (auto& g : gets)
    EXPECT_EQ(ev(std::string("GET_OPTVA('") + g.cls + "', '" + g.code + "')").asString(), g.part) << g.code;
  struct Put {
    const char *c, *code, *result;
  } puts[] = {
      {"9", "2Lb  ", "9Lb  "},
      {"x", "2L   ", "2Lx"},  // no lower-case part: appended to the trimmed code
      {"N", "2LMb", "2Nb"},
      {"N", "2LbM", "2Nb"},  // the part's letters need not stand together
      {"3", "2L1b", "3Lb"},  // the digit part "21" becomes "3"
  };
  for (auto& p : puts)
    EXPECT_EQ(ev(std::string("PUT_OPTVA('") + p.c + "', '" + p.code + "')").asString(), p.result) << p.code;
}

TEST_F(VatOperations, TheFirstValidAllowedCodeStartsADocument) {
  rt.declarePublic("XR_LOPTVA", frame::arrayOf({Value::string("3Lb"), Value::string("9Lb"), Value::string("2Lb")}));
  rt.declarePublic("XF_LOPTVA", frame::arrayOf({Value::string("2Lb")}));
  EXPECT_EQ(ev("READ_1OPTVA('I')").asString(), "9Lb  ");
  EXPECT_EQ(ev("READ_1OPTVA('E')").asString(), "     ");
}

}  // namespace

namespace {

TEST_F(VatOperations, TheAllowedCodesAreOfferedWithTheirNames) {
  rt.declarePublic("XR_LOPTVA", frame::arrayOf({Value::string("9Lb"), Value::string("3Lb"), Value::string("2Lb")}));
  snapOnF12();
  // The list opens on the code the field holds; an invalid allowed code is not offered.
  vt->type("{F12}{Enter}");
  EXPECT_TRUE(ev("HLP_OPTVA('I', '2Lb  ')").asBool());
  ASSERT_EQ(snaps.size(), 1u);
  std::string shown;
  for (auto& r : snaps[0]) shown += r + "\n";
  EXPECT_NE(shown.find("9Lb  - Redusa, Livrare, Bunuri"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("3Lb"), std::string::npos) << shown;
  std::string typed;
  for (int k; (k = int(ev("INKEY()").asInt())) != 0;)
    typed += k == 537 ? std::string("<clr>") : std::string(1, char(k));
  EXPECT_EQ(typed, "<clr>2Lb\r");
}

}  // namespace
