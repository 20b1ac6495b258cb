// The VAT-correspondence table: the document kinds active for a partner
// class, one entry a kind, and the declaration's codes of a purchase or
// sales VAT operation through wildcard rows.
#include <unistd.h>

#include "fixture.h"

namespace {

using namespace d394test;

Row kindRow(const char* klass, const char* sub, const char* kind, const char* d1, const char* d2, const char* key) {
  return {{"SP1020", "DA"}, {"SP1H2", klass}, {"SP1H21", sub}, {"SP1H6", kind},
          {"SP1H61", d1},   {"SP1H62", d2},   {"SP1H63", key}};
}
Row purchase(const char* op, const char* key) { return {{"SP1020", "JC"}, {"SP102B", op}, {"SP1DT", key}}; }
Row sale(const char* op, const char* key) { return {{"SP1020", "JV"}, {"SP102A", op}, {"SP1CT", key}}; }
Row purchaseCodes(std::vector<const char*> keys, std::vector<const char*> codes) {
  Row r{{"SP1020", "A"}};
  const char* k[] = {"SP1FA1", "SP1FA2", "SP1FA21", "SP1FA22", "SP1FA6"};
  const char* c[] = {"SP1FB1", "SP1FB3", "SP1FB4", "SP1FB5"};
  for (size_t i = 0; i < 5; ++i) r.push_back({k[i], keys[i]});
  for (size_t i = 0; i < 4; ++i) r.push_back({c[i], codes[i]});
  return r;
}
Row saleCodes(std::vector<const char*> keys, std::vector<const char*> codes) {
  Row r{{"SP1020", "L"}};
  const char* k[] = {"SP1EA1", "SP1EA2", "SP1EA21", "SP1EA22", "SP1EA6"};
  const char* c[] = {"SP1EB1", "SP1EB3", "SP1EB4", "SP1EB5"};
  for (size_t i = 0; i < 5; ++i) r.push_back({k[i], keys[i]});
  for (size_t i = 0; i < 4; ++i) r.push_back({c[i], codes[i]});
  return r;
}

class Correspondences : public D394Test {
 protected:
  void SetUp() override {
    D394Test::SetUp();
    testsupport::addRows(
        rt, "p1",
        {kindRow("1", "J", "F", "Factura", "Fiscala", "010"), kindRow("1", "J", "X", "Bon", "Alfa", "030"),
         kindRow("2", "F", "C", "Chitanta", "", "020"), kindRow("1", "J", "X", "Bon", "Beta", "030"),
         kindRow("2", "J", "F", "Factura", "Fiscala", "010"), kindRow("4", "J", "V", "Vama", "DVI", "005"),
         // Purchases: a key with its own row and a catch-all; an operation without codes.
         purchase("A19", "K1"), purchase("A24", ""), purchase("A09", "K9"), purchase("B05", "K2"),
         purchaseCodes({"K1", "P~", "~~", "~~", "F"}, {"1", "ABCD", "2", "3"}),
         purchaseCodes({"K1", "~~", "~~", "~~", "~"}, {"9", "ZZZZ", "8", "7"}),
         purchaseCodes({"K2", "  ", "~~", "~~", "~"}, {"5", "B   ", "5", "5"}),
         // Sales: the same operation code means something else.
         sale("A19", "K1"), saleCodes({"K1", "~~", "~~", "~~", "~"}, {"L", "VANZ", "1", "1"}),
         saleCodes({"K1", "P~", "~~", "~~", "F"}, {"X", "XXXX", "X", "X"})});
  }
  std::vector<std::string> kinds(const std::optional<std::string>& klass, const std::optional<std::string>& sub) {
    std::vector<std::string> out;
    for (auto& k : d394::d394tHDocA(rt, klass, sub))
      out.push_back(k.kind + "|" + std::string(xb::rtrim(k.description1)) + "|" + k.description2 + "|" + k.sortKey);
    return out;
  }
  static std::string p30(const char* s) { return frame::padded(s, 30); }
};

TEST_F(Correspondences, TheKindsActiveForAClass) {
  struct Case {
    const char *klass, *sub, *kind;
    bool active;
  } cases[] = {
      {"1", "J", "F", true},  {"1", "J", "X", true},  {"2", "F", "C", true},
      {"1", "J", "C", false}, {"1", "F", "F", false}, {"3", "J", "F", false},
  };
  for (auto& c : cases)
    EXPECT_EQ(d394::d394tVDocA(rt, c.klass, c.sub, c.kind), c.active) << c.klass << c.sub << c.kind;
  EXPECT_TRUE(ev("D394T_VDOCA('4', 'J', 'V')").asBool());
  // compared exactly: a trailing blank is another text
  EXPECT_FALSE(ev("D394T_VDOCA('4', 'J', 'V ')").asBool());
  EXPECT_FALSE(ev("D394T_VDOCA('4 ', 'J', 'V')").asBool());
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(ev("D394T_VDOCA('4', 'J')").asBool());
  EXPECT_EQ(errors, std::vector<std::string>{"Functia d394t_vDocA() paramarametri incorecti!"});
}

TEST_F(Correspondences, OneEntryAKindSortedByItsKey) {
  // Two rows of kind X disagree on the second description: it is left blank.
  EXPECT_EQ(kinds("1", "J"),
            (std::vector<std::string>{"F|Factura|" + p30("Fiscala") + "|010", "X|Bon|" + p30("") + "|030"}));
  EXPECT_EQ(kinds(std::nullopt, std::nullopt),
            (std::vector<std::string>{"V|Vama|" + p30("DVI") + "|005", "F|Factura|" + p30("Fiscala") + "|010",
                                      "C|Chitanta|" + p30("") + "|020", "X|Bon|" + p30("") + "|030"}));
  EXPECT_EQ(kinds(std::nullopt, "F"), (std::vector<std::string>{"C|Chitanta|" + p30("") + "|020"}));
  EXPECT_TRUE(kinds("3", std::nullopt).empty());
  // By name: arrays of the four texts; a wrong argument is shown.
  EXPECT_EQ(ev("LEN(D394T_HDOCA(NIL, 'J'))").asNumber(), 3);
  EXPECT_EQ(ev("D394T_HDOCA('2', 'F')[1][1] + D394T_HDOCA('2', 'F')[1][4]").asString(), "C020");
  // Class and sub-type compared exactly: a trailing blank is another text.
  EXPECT_EQ(ev("LEN(D394T_HDOCA('1 ', 'J'))").asNumber(), 0);
  EXPECT_EQ(ev("LEN(D394T_HDOCA('1', 'J '))").asNumber(), 0);
  EXPECT_EQ(ev("LEN(D394T_HDOCA('1', 'J'))").asNumber(), 2);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(ev("LEN(D394T_HDOCA(1))").asNumber(), 0);
  EXPECT_EQ(errors, std::vector<std::string>{"Functia d394t_hDocA() paramarametri incorecti!"});
}

TEST_F(Correspondences, TheDeclarationsCodesOfAVatOperation) {
  struct Case {
    bool sales;
    const char *op, *c2, *kind;
    bool ok;
    const char* codes;  // the four joined by "|"
    const char* message;
  } cases[] = {
      {false, "A19", "PA", "F", true, "1|ABCD|2|3", ""},
      {false, "A19", "XX", "F", true, "9|ZZZZ|8|7", ""},
      {false, "A19", "PA", "C", true, "9|ZZZZ|8|7", ""},
      {false, "A1", "PA", "F", true, "1|ABCD|2|3", ""},  // the first operation that begins so
      {false, "A24", "PA", "F", true, " |    | | ", ""},
      // A blank value is padded to the pattern's width; a longer one never matches.
      {false, "B05", "", "F", true, "5|B   |5|5", ""},
      {false, "B05", "PAX", "F", false, " |    | | ", "OpTVA:B05,PPAX,TipDoc:F corespondenta eronata"},
      // Trailing blanks count: "PA " is longer than its two-character field, "F " than its one.
      {false, "A19", "PA ", "F", false, " |    | | ", "OpTVA:A19,PPA ,TipDoc:F corespondenta eronata"},
      {false, "A19", "PA", "F ", false, " |    | | ", "OpTVA:A19,PPA,TipDoc:F  corespondenta eronata"},
      {true, "A19", "XX ", "F", false, " |    | | ", "OpTVA:A19,PXX ,TipDoc:F corespondenta eronata"},
      {false, "A09", "PA", "F", false, " |    | | ", "OpTVA:A09,PPA,TipDoc:F corespondenta eronata"},
      {false, "C", "PA", "F", false, " |    | | ", "OpTVA:C,PPA,TipDoc:F corespondenta eronata"},
      {false, " ", "PA", "F", false, " |    | | ", "Functia d394t_opA() parametri incorecti!"},
      {true, "A19", "XX", "F", true, "L|VANZ|1|1", ""},
      {true, "A24", "PA", "F", false, " |    | | ", "OpTVA:A24,PPA,TipDoc:F corespondenta eronata"},
      {true, "", "PA", "F", false, " |    | | ", "Functia d394t_opL() parametri incorecti!"},
  };
  for (auto& c : cases) {
    d394::D394Codes out;
    const bool ok = (c.sales ? d394::d394tOpL : d394::d394tOpA)(rt, c.op, c.c2, "", "", c.kind, out);
    EXPECT_EQ(ok, c.ok) << c.op << " " << c.c2;
    EXPECT_EQ(out.c1 + "|" + out.c3 + "|" + out.c4 + "|" + out.c5, c.codes) << c.op << " " << c.c2;
    EXPECT_EQ(out.message, c.message) << c.op << " " << c.c2;
  }
  // By name, with the results by reference; a wrong argument is said, never shown.
  ev("(a := b := c := d := m := 'x')");
  EXPECT_TRUE(ev("D394T_OPA('A19', 'PA', '', '', 'F', @a, @b, @c, @d, @m)").asBool());
  EXPECT_EQ(ev("a + b + c + d + '|' + m").asString(), "1ABCD23|");
  EXPECT_FALSE(ev("D394T_OPL('A19', 'PA', '', '', 5, @a, @b, @c, @d, @m)").asBool());
  EXPECT_EQ(ev("a + b + c + d + '|' + m").asString(), "       |Functia d394t_opL() parametri incorecti!");
  EXPECT_TRUE(errors.empty());
}

TEST_F(Correspondences, TheTableAsTheCallerHadItOrOpenedForTheCall) {
  dbf::Table& p1 = opened("p1");
  p1.goTo(4);
  const int caller = frame::slotOf(rt, "p1");
  d394::D394Codes out;
  EXPECT_TRUE(d394::d394tOpA(rt, "A19", "PA", "", "", "F", out));
  EXPECT_EQ(d394::d394tHDocA(rt).size(), 4u);
  EXPECT_TRUE(d394::d394tVDocA(rt, "2", "F", "C"));
  EXPECT_EQ(p1.recno(), 4u);
  EXPECT_EQ(xdb::workAreas(rt).currentArea(), caller);
  xdb::workAreas(rt).closeAll();
  EXPECT_TRUE(d394::d394tVDocA(rt, "2", "F", "C"));
  EXPECT_FALSE(isOpen("p1"));
  // A table that cannot be opened is said so.
  ASSERT_EQ(::unlink((dir + "P1.DBF").c_str()), 0);
  EXPECT_FALSE(d394::d394tOpL(rt, "A19", "PA", "", "", "F", out));
  EXPECT_EQ(out.message, "Eroare deschidere fisier Corespondente TVA!");
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(d394::d394tVDocA(rt, "2", "F", "C"));
  EXPECT_TRUE(d394::d394tHDocA(rt).empty());
  EXPECT_EQ(errors, std::vector<std::string>(2, "Eroare deschidere fisier Corespondente TVA!"));
}

}  // namespace
