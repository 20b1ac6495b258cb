// What the pattern pick lists type into the field they were called from:
// the enter-mode block's value, the code after the field's text when the
// stock locations' list is told not to clear it, and the locality list's
// caller left on the locality chosen.
#include "fixture.h"

namespace {

using xb::Value;

class PickLists : public partnerstest::PartnerScreens {
 protected:
  void SetUp() override {
    PartnerScreens::SetUp();
    addPlaces({{{"DENUM", "Turda"}, {"TARA", "RO"}, {"JUD", "CJ"}}});
    addRows("jud", {{{"COD", "CJ"}, {"DENUM", "Cluj"}}});
    addRows("gest", {{{"COD", "D1"}, {"DENUM", "DEPOZIT"}}});
    addRows("firm", {{{"COD", "0000001"}, {"INITIALE", "ALFA"}, {"COD1", "RO123"}}});
  }
};

TEST_F(PickLists, ABlockAsTheEnterModeTypesItsValue) {
  struct Case {
    const char* call;
    std::string typed;
  } cases[] = {
      {"HLP_GEST(5, 10, 20, {|| '<' + TRIM(DENUM) + '>'})", "^<DEPOZIT>"},
      {"HLP_JUD(5, 10, 20, {|| '<' + TRIM(DENUM) + '>'})", "^<Cluj>"},
      {"HLP_FIRM(5, 0, 20, {|| '<' + TRIM(COD1) + '>'})", "^<RO123>"},
      {"HLP_LOC(5, 10, 20, {|| '<' + TRIM(DENUM) + '>'})", "^<Cluj-Napoca>"},
      // Told not to clear the field, the stock locations' list types after its text.
      {"HLP_GEST(5, 10, 20, .F., .F., .F.)", "D1"},
      {"HLP_GEST(5, 10, 20, .F., .T., .F.)", "G-D1"},
      {"HLP_GEST(5, 10, 20, .F., .F., .T.)", "^D1"},
      {"HLP_GEST(5, 10, 20, .F.)", "^D1"},
  };
  for (auto& c : cases) {
    run(c.call, "{Enter}");
    EXPECT_EQ(partnerstest::typedAhead(rt), c.typed) << c.call;
  }
}

// The counties' and countries' lists open on the name column: what is typed
// filters the names.
TEST_F(PickLists, CountiesAndCountriesAreFoundByName) {
  addRows("jud", {{{"COD", "SV"}, {"DENUM", "Suceava"}}});
  addRows("tari", {{{"COD", "A"}, {"DENUM", "Austria"}}});
  struct Case {
    const char* call;
    const char* keys;
    std::string typed;
  } cases[] = {
      {"HLP_JUD(5, 10, 20, .F.)", "SUCE{Enter}", "^SV"},
      {"HLP_TARI(5, 10, 20, .F.)", "AUST{Enter}", "^A"},
  };
  for (auto& c : cases) {
    run(c.call, c.keys);
    EXPECT_EQ(partnerstest::typedAhead(rt), c.typed) << c.call;
  }
}

TEST_F(PickLists, TheLocalitiesListLeavesItsCallerOnTheChoice) {
  ev("Z_USEALIAS('loc')");
  ev("DBGOTOP()");
  run("HLP_LOC(5, 10, 20, .T.)", "{Down}{Enter}");
  partnerstest::typedAhead(rt);
  EXPECT_EQ(ev("TRIM(loc->DENUM)").asString(), "Turda");
  // Leaving the list without a choice puts the caller back.
  ev("DBGOTOP()");
  run("HLP_LOC(5, 10, 20, .T.)", "{Down}{Esc}");
  EXPECT_EQ(ev("TRIM(loc->DENUM)").asString(), "Cluj-Napoca");
}

}  // namespace
