// The D394 class of firms, persons, stock locations and sections: VAT
// payers with and without a query's VAT on collection, Romanian codes with
// a leading zero, personal numeric codes in and out of Romania, foreign
// partners in and out of the EU, the locality checks, the second argument,
// and the tables given back as the caller had them.
#include "fixture.h"

namespace {

using namespace d394test;

// Sets up partners whose codes and localities each lead the classification down a different path.
// Tests name them by reference, a type letter and a code, and classify() runs the routine for a
// day inside the period that the base fixture adds.
class Classify : public D394Test {
 protected:
  void SetUp() override {
    D394Test::SetUp();
    // Norway has no CODEU, which is what puts its firms in class 4, outside the EU, where
    // Bulgaria's get class 3.
    testsupport::addRows(rt, "tari",
                         {{{"COD", "RO"}, {"DENUM", "ROMANIA"}, {"CODEU", "RO"}},
                          {{"COD", "BG"}, {"DENUM", "BULGARIA"}, {"CODEU", "BG"}},
                          {{"COD", "NO"}, {"DENUM", "NORVEGIA"}}});
    testsupport::addRows(rt, "jud", {{{"COD", "B"}, {"DENUM", "BUCURESTI"}, {"CODN_S", "40"}}});
    // The first three localities are complete. Each of the others breaks one link: no county, no
    // country, a country missing from tari, or a county missing from jud.
    testsupport::addRows(rt, "loc",
                         {{{"DENUM", "BUCURESTI"}, {"TARA", "RO"}, {"JUD", "B"}},
                          {{"DENUM", "SOFIA"}, {"TARA", "BG"}},
                          {{"DENUM", "OSLO"}, {"TARA", "NO"}},
                          {{"DENUM", "FARAJUD"}, {"TARA", "RO"}},
                          {{"DENUM", "FARATARA"}},
                          {{"DENUM", "TARAZZ"}, {"TARA", "ZZ"}},
                          {{"DENUM", "JUDXX"}, {"TARA", "RO"}, {"JUD", "XX"}}});
    // The blanks after the street are deliberate: the address must come out trimmed and joined by
    // a single space, as "Str. Lunga 1 bl. 2".
    auto firm = [](const char* code, const char* cif, const char* locality) {
      return Row{{"COD", code},       {"INITIALE", std::string("Firma ") + code}, {"COD1", cif},
                 {"LOCALITATE", locality}, {"ADRS1", "Str. Lunga 1  "},          {"ADRS2", "bl. 2"}};
    };
    // Several firms share a code and differ in locality, so that a changed result can be put down
    // to the place. 22222229 is not among the authority's answers, and the test routine then
    // replies with an empty string.
    testsupport::addRows(rt, "firm",
                         {firm("0000001", "RO12345674", ""),         firm("0000002", "RO76543210", "BUCURESTI"),
                          firm("0000003", "RO012345674", "BUCURESTI"), firm("0000004", "RO012345674", "SOFIA"),
                          firm("0000005", "1850101400017", "BUCURESTI"), firm("0000006", "1850101400018", "BUCURESTI"),
                          firm("0000007", "1850101400018", "OSLO"),  firm("0000008", "0", "BUCURESTI"),
                          firm("0000009", "11111110", "BUCURESTI"),  firm("0000010", "11111111", "BUCURESTI"),
                          firm("0000011", "22222229", "BUCURESTI"),  firm("0000012", "DE123", "SOFIA"),
                          firm("0000013", "DE123", "OSLO"),          firm("0000014", "11111110", ""),
                          firm("0000015", "11111110", "NOWHERE"),    firm("0000016", "11111110", "FARATARA"),
                          firm("0000017", "11111110", "TARAZZ"),     firm("0000018", "11111110", "FARAJUD"),
                          firm("0000019", "11111110", "JUDXX"),      firm("0000020", "RO012345674", "FARAJUD"),
                          firm("0000021", "", "BUCURESTI")});
    // One person with a full Romanian place, one abroad, and three whose locality is empty,
    // unknown or without a county.
    testsupport::addRows(rt, "per",
                         {{{"MARCA", "00001"}, {"NUME", "Ion Pop"}, {"LOCALITATE", "BUCURESTI"}, {"ADR1", "Str. A"},
                           {"ADR2", "nr. 3"}},
                          {{"MARCA", "00002"}, {"NUME", "Ana"}},
                          {{"MARCA", "00003"}, {"NUME", "Dan"}, {"LOCALITATE", "NOWHERE"}},
                          {{"MARCA", "00004"}, {"NUME", "Ivan"}, {"LOCALITATE", "SOFIA"}},
                          {{"MARCA", "00005"}, {"NUME", "Eva"}, {"LOCALITATE", "FARAJUD"}}});
    testsupport::addRows(rt, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit central"}}});
    testsupport::addRows(rt, "sect", {{{"COD", "S1"}, {"DENUM", "Sectia unu"}}});
    // The authority: 76543210 and 11111110 apply VAT on collection, 12345674 does not.
    anaf = {{"76543210", "NDD"}, {"11111110", "NND"}, {"12345674", "NDN"}};
  }
  // An omitted number is passed on as NIL, which is not the same as zero. The routine's own result
  // goes to ok when the caller wants it.
  d394::PartnerClass classify(const std::string& ref, Value number = {}, bool* ok = nullptr) {
    d394::PartnerClass c;
    const bool r = d394::tipPart394(rt, ref, number, day("20260210"), c);
    if (ok) *ok = r;
    return c;
  }
};

// Two firms show how the order of checks matters. 0000009 and 0000014 have the same code without
// RO, but the second has no locality and is refused, although the authority's answer would make it
// class 1. 0000001 has no locality either and passes, since its code is a valid RO one.
TEST_F(Classify, FirmsByTheirFiscalCodeAndPlace) {
  struct Case {
    const char* ref;
    const char* klass;  // class, VAT-on-collection mark and sub-type joined
    // Two blanks for a person or a refused firm, and empty for an accepted firm whose code has no
    // letters, so the two must not be treated alike.
    const char* prefix;
    // A single blank when no code is given back here. A leading zero is kept, as in 012345674 for
    // the firm in Sofia.
    const char* digits;
    // Blank for class 1 even when the firm has a locality: 0000002 is in BUCURESTI and still gives
    // none.
    const char* country;
    // Filled for class 2 in Romania. Foreign partners get blanks, and their missing county is no
    // error.
    const char* county;  // code, second code and name joined by "/"
    const char* address;
    // The first failed check decides the text: 0000020 has both a wrong code and a locality
    // without a county, and the code is what gets reported.
    const char* error;
  } cases[] = {
      // VAT payers: no locality asked, no place given; the mark is the authority's.
      {"F-0000001", "1NJ", "RO", "12345674", "  ", "  /  /", "", ""},
      {"F-0000002", "1DJ", "RO", "76543210", "  ", "  /  /", "", ""},
      {"F0000002", "1DJ", "RO", "76543210", "  ", "  /  /", "", ""},
      // "RO" with a leading zero is no VAT code: wrong in Romania, foreign abroad.
      {"F-0000003", "   ", "  ", " ", "  ", "  /  /", "", "CIF incorect"},
      {"F-0000004", "3 J", "RO", "012345674", "BG ", "  /  /", "", ""},
      {"F-0000020", "   ", "  ", " ", "  ", "  /  /", "", "CIF incorect"},
      // Thirteen digits: a person in Romania, a wrong one only abroad is foreign.
      {"F-0000005", "2 F", "  ", " ", "RO ", "B /40/BUCURESTI      ", "Str. Lunga 1 bl. 2", ""},
      {"F-0000006", "   ", "  ", " ", "  ", "  /  /", "", "CNP incorect"},
      {"F-0000007", "4 J", "", "1850101400018", "NO ", "  /  /", "", ""},
      {"F-0000008", "2 F", "  ", " ", "RO ", "B /40/BUCURESTI      ", "Str. Lunga 1 bl. 2", ""},
      // Without "RO": VAT on collection makes it class 1, else a Romanian firm is 2.
      {"F-0000009", "1DJ", "", "11111110", "  ", "  /  /", "", ""},
      {"F-0000011", "2 J", "", "22222229", "RO ", "B /40/BUCURESTI      ", "Str. Lunga 1 bl. 2", ""},
      {"F-0000010", "   ", "  ", " ", "  ", "  /  /", "", "CIF incorect"},
      {"F-0000012", "3 J", "DE", "123", "BG ", "  /  /", "", ""},
      {"F-0000013", "4 J", "DE", "123", "NO ", "  /  /", "", ""},
      // The place must be known.
      {"F-0000014", "   ", "  ", " ", "  ", "  /  /", "", "Localitate necompletata in firma 0000014"},
      {"F-0000015", "   ", "  ", " ", "  ", "  /  /", "", "Localit. NOWHERE abs. din Localitati"},
      {"F-0000016", "   ", "  ", " ", "  ", "  /  /", "", "Tara vida la localitatea FARATARA"},
      {"F-0000017", "   ", "  ", " ", "  ", "  /  /", "", "Tara ZZ absenta din Tari"},
      {"F-0000018", "   ", "  ", " ", "  ", "  /  /", "", "Judet vid la localitatea FARAJUD"},
      {"F-0000019", "   ", "  ", " ", "  ", "  /  /", "", "Judet XX absent din Judete"},
      {"F-0000021", "   ", "  ", " ", "  ", "  /  /", "", "Firma 0000021 CIF necompletat"},
      {"F-0000099", "   ", "  ", " ", "  ", "  /  /", "", "Firma 0000099 negasita in Firme"},
  };
  for (auto& c : cases) {
    bool ok = false;
    const d394::PartnerClass r = classify(c.ref, {}, &ok);
    EXPECT_EQ(r.klass + r.vatOnCollection + r.subType, c.klass) << c.ref;
    EXPECT_EQ(r.prefix, c.prefix) << c.ref;
    EXPECT_EQ(r.digits, c.digits) << c.ref;
    EXPECT_EQ(r.country, c.country) << c.ref;
    EXPECT_EQ(r.county + "/" + r.countyCode2 + "/" + r.countyName, c.county) << c.ref;
    EXPECT_EQ(r.address, c.address) << c.ref;
    EXPECT_EQ(r.error, c.error) << c.ref;
    // The routine returns true exactly when it leaves the error text empty.
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.ref;
  }
  // Refusals are told through the result alone; no message is shown to the user for them.
  EXPECT_TRUE(errors.empty());
  // What every classified firm gives back besides.
  const d394::PartnerClass r = classify("F-0000005");
  // Names come back padded to their width, 30 here and 20 for the country, so comparisons need the
  // same padding or a trim.
  EXPECT_EQ(r.name, frame::padded("Firma 0000005", 30));
  // The personal number is still given here, although digits is blank for a person.
  EXPECT_EQ(r.fiscalCode, "1850101400017");
  EXPECT_EQ(r.countryName, frame::padded("ROMANIA", 20));
  EXPECT_EQ(xb::rtrim(r.locality), "BUCURESTI");
  EXPECT_EQ(xb::rtrim(classify("F-0000013").countryName), "NORVEGIA");
}

// A person is 2 F wherever the locality lies: 00004 in Sofia keeps that class with country BG,
// where a firm with a foreign code would be class 3. Stock locations and sections get a name but
// no class.
TEST_F(Classify, PersonsStockLocationsSectionsAndOtherTypes) {
  struct Case {
    // The code must match in full: 00001AB is refused and not cut down to the existing 00001.
    const char* ref;
    const char* klass;
    // Filled as soon as the record is found, so Ana, Dan and Eva have a name although their place
    // is refused.
    const char* name;
    const char* country;
    const char* county;
    const char* address;
    const char* error;
  } cases[] = {
      {"P-00001", "2 F", "Ion Pop", "RO ", "B /40/BUCURESTI      ", "Str. A nr. 3", ""},
      {"P-00004", "2 F", "Ivan", "BG ", "  /  /", "", ""},
      {"P-00002", "   ", "Ana", "  ", "  /  /", "", "Localitate necompletata la persoana 00002"},
      {"P-00003", "   ", "Dan", "  ", "  /  /", "", "Local.NOWHERE abs. din Localitati"},
      // A person's county is checked whatever the fiscal code (a person has none).
      {"P-00005", "   ", "Eva", "  ", "  /  /", "", "Judet vid la localitatea FARAJUD"},
      {"P-00099", "   ", "", "  ", "  /  /", "", "Marca 00099 negasita in Persoane"},
      {"P-00001AB", "   ", "", "  ", "  /  /", "", "Marca 00001AB negasita in Persoane"},
      {"G-G1", "   ", "Depozit central", "  ", "  /  /", "", ""},
      {"S-S1", "   ", "Sectia unu", "  ", "  /  /", "", ""},
      {"G-G9", "   ", "", "  ", "  /  /", "", ""},
      {"X-0000001", "   ", "", "  ", "  /  /", "", ""},
  };
  for (auto& c : cases) {
    bool ok = false;
    const d394::PartnerClass r = classify(c.ref, {}, &ok);
    EXPECT_EQ(r.klass + r.vatOnCollection + r.subType, c.klass) << c.ref;
    // The name is trimmed because the expected texts leave out the padding.
    EXPECT_EQ(xb::rtrim(r.name), c.name) << c.ref;
    EXPECT_EQ(r.country, c.country) << c.ref;
    EXPECT_EQ(r.county + "/" + r.countyCode2 + "/" + r.countyName, c.county) << c.ref;
    EXPECT_EQ(r.address, c.address) << c.ref;
    EXPECT_EQ(r.error, c.error) << c.ref;
    // This is true for G-G9 and X-0000001 as well: a missing stock location or an unknown type
    // letter gives no class and no name, but no error. A caller must look at the class, not just
    // at the result.
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.ref;
    EXPECT_EQ(r.fiscalCode, "") << c.ref;
  }
}

TEST_F(Classify, NumberZeroLeavesOnlyForeignPartnersUnclassified) {
  struct Case {
    const char* ref;
    // Zero takes the class off partners of classes 3 and 4. NIL and 1 leave it, and Romanian firms
    // keep theirs even with zero.
    Value number;
    const char* klass;
  } cases[] = {
      {"F-0000013", Value::number(0), "   "}, {"F-0000004", Value::number(0), "   "},
      {"F-0000013", Value::number(1), "4 J"}, {"F-0000013", Value(), "4 J"},
      {"F-0000011", Value::number(0), "2 J"}, {"F-0000002", Value::number(0), "1DJ"},
  };
  for (auto& c : cases) {
    const d394::PartnerClass r = classify(c.ref, c.number);
    EXPECT_EQ(r.klass + r.vatOnCollection + r.subType, c.klass) << c.ref;
    // Leaving a partner unclassified this way is not a failure, so no error text goes with the
    // blank class.
    EXPECT_EQ(r.error, "") << c.ref;
  }
  // The country stays: only the class is taken off.
  EXPECT_EQ(classify("F-0000013", Value::number(0)).country, "NO ");
}

TEST_F(Classify, TheRoutineByNameWithItsArgumentsAndTheirChecks) {
  // Each variable starts as x, so an output that the routine did not write would show in the
  // joined text below.
  ev("(n := c := m := j := cf := p := d := tara := tn := jud := j2 := jn := loc := adr := err := 'x')");
  // After the reference, the number and the date come fifteen arguments by reference, and the
  // routine fills them in this fixed order.
  EXPECT_TRUE(ev("TIP_PART394('F-0000005', NIL, STOD('20260210'), @n, @c, @m, @j, @cf, @p, @d, @tara, @tn, "
                 "@jud, @j2, @jn, @loc, @adr, @err)")
                  .asBool());
  // The blanks are part of the result: the mark is one blank, the country three characters wide
  // and the county two.
  EXPECT_EQ(ev("c + '|' + m + '|' + j + '|' + cf + '|' + tara + '|' + jud + '|' + j2 + '|' + adr + '|' + err")
                .asString(),
            "2| |F|1850101400017|RO |B |40|Str. Lunga 1 bl. 2|");
  // Wrong arguments are shown and said in the error text.
  const char* wrong[] = {
      "TIP_PART394('F-0000005')",
      "TIP_PART394('', NIL, STOD('20260210'), @n, @c, @m, @j, @cf, @p, @d, @tara, @tn, @jud, @j2, @jn, @loc, @adr, @err)",
      "TIP_PART394('F-0000005', 'x', STOD('20260210'), @n, @c, @m, @j, @cf, @p, @d, @tara, @tn, @jud, @j2, @jn, @loc, "
      "@adr, @err)",
      "TIP_PART394('F-0000005', NIL, CTOD(''), @n, @c, @m, @j, @cf, @p, @d, @tara, @tn, @jud, @j2, @jn, @loc, @adr, "
      "@err)",
      "TIP_PART394(5, NIL, STOD('20260210'), @n, @c, @m, @j, @cf, @p, @d, @tara, @tn, @jud, @j2, @jn, @loc, @adr, "
      "@err)",
  };
  // In turn: the outputs left out, an empty reference, text in place of the number, an empty date,
  // and a reference that is not text.
  for (const char* call : wrong) {
    // Cleared for each call, since the comparison expects exactly one message.
    errors.clear();
    ev("(c := 'x', err := '')");
    EXPECT_FALSE(ev(call).asBool()) << call;
    EXPECT_EQ(errors, std::vector<std::string>{"Functia tip_part394() parametri incorecti!"}) << call;
  }
  // Looks at the last call, where all outputs were passed: c went from x to a blank. The error
  // text has no exclamation mark, unlike the message shown.
  EXPECT_EQ(ev("c + '|' + err").asString(), " |Functia tip_part394() parametri incorecti");
}

TEST_F(Classify, TheTablesComeBackAsTheCallerHadThem) {
  // The caller has firm and loc open, with an order and positions of its own. The routine has to
  // search both tables, so it must put all of this back.
  dbf::Table& firm = opened("firm");
  firm.setOrder(2);
  firm.goTo(3);
  dbf::Table& loc = opened("loc");
  loc.goTo(2);
  // loc was opened last, and its work area is the one expected to be current again afterwards.
  const int caller = frame::slotOf(rt, "loc");
  classify("F-0000005");
  // This one stops at the unknown county XX, so the restoring is tried on a failed check as well
  // as on the two calls that succeed.
  classify("F-0000019");
  classify("P-00001");
  EXPECT_EQ(firm.recno(), 3u);
  EXPECT_EQ(firm.order(), 2u);
  EXPECT_EQ(loc.recno(), 2u);
  EXPECT_EQ(xdb::workAreas(rt).currentArea(), caller);
  // Tables that the caller did not have open are closed again, while firm and loc stay open and
  // the references to them remain usable.
  for (const char* alias : {"per", "jud", "tari"}) EXPECT_FALSE(isOpen(alias)) << alias;
}

}  // namespace
