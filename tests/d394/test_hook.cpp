// Partners the installation classifies itself: the command "TXP394" names
// them at the initialising call and fills the results through T_PART394;
// the places it leaves out are completed, wrong answers are refused.
#include "fixture.h"

namespace {

using namespace d394test;
using frame::arrayOf;
using frame::str;

// Runs the partner classification against a native function T_TXP394 that stands in for the
// installation's script. A test sets named and calls the initialising run, directly or as
// TIP_PART394(), then sets fill and classifies single references. Both directions pass through the
// variable T_PART394: the start values go in, and the changed array comes back to be completed or
// refused. Each classifying run that reaches the function leaves an entry in seen, so the length
// of seen tells whether a partner went to the command or to the built-in rules.
class Hook : public D394Test {
 protected:
  Value named;                        // what the initialising run answers
  std::function<void(Value&)> fill;   // what a classifying run does to T_PART394
  std::vector<Value> seen;            // T_PART394 as each classifying run found it
  void SetUp() override {
    D394Test::SetUp();
    // The scripted answers are looked up in these rows: "NO" and "B" are found and completed with
    // their names, while "ZZ" and "XX" must stay absent for the error cases.
    testsupport::addRows(rt, "tari", {{{"COD", "NO"}, {"DENUM", "NORVEGIA"}}, {{"COD", "RO"}, {"DENUM", "ROMANIA"}}});
    testsupport::addRows(rt, "jud", {{{"COD", "B"}, {"DENUM", "BUCURESTI"}, {"CODN_S", "40"}}});
    testsupport::addRows(rt, "loc", {{{"DENUM", "BUCURESTI"}, {"TARA", "RO"}, {"JUD", "B"}}});
    testsupport::addRows(rt, "firm",
                         {{{"COD", "0000001"}, {"INITIALE", "Unu"}, {"COD1", "0"}, {"LOCALITATE", "BUCURESTI"}},
                          {{"COD", "0000002"}, {"INITIALE", "Doi"}, {"COD1", "0"}, {"LOCALITATE", "BUCURESTI"}}});
    rt.registerFunction("T_TXP394", [this](xb::Runtime& rt, xb::Args&) {
      Value t = rt.getVar("T_PART394");
      // The two runs are told apart by the variable alone: it is empty at the initialising run and
      // holds 18 elements at a classifying one.
      if (frame::itemsOf(t).empty()) {
        rt.setVar("T_PART394", named);
      } else {
        seen.push_back(t);
        // The items go into a new array, so that fill changes this one and the array kept in seen
        // still shows the start values.
        Value copy = Value::newArray();
        copy.arrayPtr()->items = t.arrayPtr()->items;
        if (fill) fill(copy);
        rt.setVar("T_PART394", copy);
      }
      return Value();
    });
    rt.declarePublic("T_PART394");
  }
  // Kept out of SetUp because the first test needs the installation without the command.
  void install() { command("TXP394", "T_TXP394()"); }
  // The number 7 and the date are fixed here and come back as the second and third elements of
  // T_PART394.
  d394::PartnerClass classify(const std::string& ref, bool* ok = nullptr) {
    d394::PartnerClass c;
    const bool r = d394::tipPart394(rt, ref, Value::number(7), day("20260210"), c);
    if (ok) *ok = r;
    return c;
  }
};

TEST_F(Hook, WithoutTheCommandNoPartnerIsScripted) {
  EXPECT_FALSE(d394::tipPart394Init(rt));
  EXPECT_FALSE(ev("TIP_PART394()").asBool());
  EXPECT_EQ(classify("F-0000001").subType, "F");
  EXPECT_TRUE(errors.empty());
}

TEST_F(Hook, TheNamedPartnersAreClassifiedByTheCommandTheOthersByTheRules) {
  install();
  named = arrayOf({arrayOf({str("F-0000001"), str("P-00007  ")})});
  ASSERT_TRUE(ev("TIP_PART394()").asBool());
  // Positions count from 1 here, but from 0 in given below: element 5, the class, is given[4].
  // Element 6 is not set and keeps its blank, hence "4 J" for class, VAT on collection and
  // sub-type.
  fill = [](Value& t) {
    frame::setElement(t, 4, str("Numit de script"));
    frame::setElement(t, 5, str("4"));
    frame::setElement(t, 7, str("J"));
    frame::setElement(t, 11, str("NO"));
    frame::setElement(t, 13, str("B"));
    frame::setElement(t, 17, str("Oslo, Karl Johans gate"));
  };
  bool ok = false;
  const d394::PartnerClass r = classify("F-0000001", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.name, "Numit de script");
  EXPECT_EQ(r.klass + r.vatOnCollection + r.subType, "4 J");
  // The country padded to its code's width and named, the county completed.
  EXPECT_EQ(r.country, "NO ");
  EXPECT_EQ(xb::rtrim(r.countryName), "NORVEGIA");
  EXPECT_EQ(r.county + "/" + r.countyCode2 + "/" + std::string(xb::rtrim(r.countyName)), "B/40/BUCURESTI");
  EXPECT_EQ(r.address, "Oslo, Karl Johans gate");
  // The command was handed the arguments and the start values.
  ASSERT_EQ(seen.size(), 1u);
  const auto& given = frame::itemsOf(seen[0]);
  ASSERT_EQ(given.size(), 18u);
  EXPECT_EQ(given[0].asString(), "F-0000001");
  EXPECT_EQ(given[1].asNumber(), 7);
  EXPECT_EQ(given[2].asDate(), day("20260210"));
  EXPECT_EQ(given[4].asString(), " ");
  EXPECT_EQ(given[8].asString(), "  ");
  EXPECT_EQ(given[17].asString(), "");
  // A partner named with trailing blanks is found by its reference; others are not scripted.
  EXPECT_EQ(classify("P-00007").klass, "4");
  EXPECT_EQ(classify("F-0000002").klass + classify("F-0000002").subType, "2F");
  // One run for F-0000001 and one for P-00007; the two calls for F-0000002 add none.
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Hook, WrongAnswersOfTheClassifyingRun) {
  install();
  named = arrayOf({str("F-0000001")});
  ASSERT_TRUE(d394::tipPart394Init(rt));
  struct Case {
    const char* what;
    std::function<void(Value&)> fill;
    const char* error;
  } cases[] = {
      {"a number among the results", [](Value& t) { frame::setElement(t, 9, Value::number(3)); },
       "Script TXP394 rulare incorecta!"},
      {"a result left out", [](Value& t) { t.arrayPtr()->items.resize(17); }, "Script TXP394 rulare incorecta!"},
      {"no array", [](Value& t) { t = str("gata"); }, "Script TXP394 rulare incorecta!"},
      {"an unknown country", [](Value& t) { frame::setElement(t, 11, str("ZZ")); }, "Tara ZZ absenta din Tari"},
      {"an unknown county", [](Value& t) { frame::setElement(t, 13, str("XX")); }, "Judet XX absent din Judete"},
      {"its own error", [](Value& t) { frame::setElement(t, 18, str("Partener exclus")); }, "Partener exclus"},
      {"nothing set", nullptr, ""},
  };
  // An empty fill leaves the start values as they are, which is a valid answer. The call succeeds
  // exactly when the error text is empty.
  for (auto& c : cases) {
    fill = c.fill;
    bool ok = true;
    const d394::PartnerClass r = classify("F-0000001", &ok);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.what;
  }
}

TEST_F(Hook, WrongAnswersOfTheInitialisingRunEmptyTheList) {
  install();
  struct Case {
    Value answer;
    bool accepted;
  } cases[] = {
      {arrayOf({}), false},
      {arrayOf({Value::number(1)}), false},
      {arrayOf({str("")}), false},
      {arrayOf({str("F-0000001"), str("F-0000002")}), false},
      {arrayOf({arrayOf({str("F-0000001"), str(" ")})}), false},
      {str("F-0000001"), false},
      {arrayOf({arrayOf({})}), true},
      {arrayOf({str("F-0000002")}), true},
  };
  // A single reference may stand alone in the array, but two must be wrapped in an inner array. An
  // empty inner array is accepted and names nobody; an empty outer one is refused. The order
  // matters: the last case is the list the checks below rely on.
  for (auto& c : cases) {
    errors.clear();
    named = c.answer;
    EXPECT_EQ(d394::tipPart394Init(rt), c.accepted);
    EXPECT_EQ(errors.size(), c.accepted ? 0u : 1u);
    if (!c.accepted) {
      EXPECT_EQ(errors[0], "Eroare intializare procedura TXP394!");
    }
  }
  // The last list holds F-0000002 only; a refused answer leaves none.
  classify("F-0000001");
  classify("F-0000002");
  EXPECT_EQ(seen.size(), 1u);
  named = str("x");
  EXPECT_FALSE(d394::tipPart394Init(rt));
  classify("F-0000002");
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Hook, AScriptOfTheInstallationNamesItsPartners) {
  // One expression serves both runs: with an empty array it names F-0000002, otherwise it assigns
  // the array to itself.
  command("TXP394", "T_PART394 := IIF(LEN(T_PART394) == 0, {{'F-0000002'}}, T_PART394)");
  ASSERT_TRUE(ev("TIP_PART394()").asBool());
  // The command leaves the start values: nothing classified, and no error.
  bool ok = false;
  const d394::PartnerClass r = classify("F-0000002", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.klass + r.subType + r.name, "  ");
  EXPECT_EQ(classify("F-0000001").klass, "2");
}

}  // namespace
