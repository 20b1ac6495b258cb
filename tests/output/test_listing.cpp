// Listings to list files: the exact bytes of columns, groups, totals,
// page breaks, page ranges, wrapped texts and form-feed plans.
#include "fixture.h"

namespace outtest {
namespace {

using xb::Value;

// Lines joined with CR LF, as the printer channel ends its rows.
std::string rows(std::initializer_list<std::string> lines) {
  std::string out;
  bool first = true;
  for (auto& l : lines) {
    if (!first) out += "\r\n";
    out += l;
    first = false;
  }
  return out;
}

class Listing : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    makeTable("ART",
              {dbf::charField("GRP", 1), dbf::charField("SUB", 1), dbf::charField("COD", 4), dbf::charField("DEN", 20),
               dbf::numField("QTY", 8, 2)},
              {{"A", "1", "X001", "Surub", 1.25},
               {"A", "1", "X002", "Piulita", 2.50},
               {"A", "2", "X003", "Saiba", 1.00},
               {"B", "1", "Y001", "Saiba", 4.00}});
    ev("cols := {Z_NEWPCOLUMN('Cod   ', {|| COD}), Z_NEWPCOLUMN('Denumire            ', {|| DEN}),"
       " Z_NEWPCOLUMN('   Cant', {|| QTY}, '9999.99')}");
  }
  // Runs a whole print of the object in o and gives the list file's bytes.
  std::string print(const std::string& name, bool summary = false) {
    EXPECT_TRUE(ev("Z_BEGPRINT(o)").asBool());
    ev(std::string("Z_REPORT(o, ") + (summary ? ".T." : ".F.") + ")");
    ev("Z_ENDPRINT(o)");
    return listFile(name);
  }
};

TEST_F(Listing, GroupWithTitleDetailsAndTotals) {
  ev("g := Z_NEWGROUP({|f, k| 'Grupa ' + k}, {|| 'Total'}, {|| GRP}, .F., {NIL, '', 0}, 1)");
  ev("o := Z_NEWPRINT('D', 'test', 'Lista', 'Firma', {'LISTA DE TEST'}, NIL, cols, {g}, 60, 0, 1, 2, 2)");
  EXPECT_EQ(print("TEST"),
            rows({"  Firma     TEST 15/03/2024 Pag.  1", "            LISTA DE TEST          ",
                  "  Cod   Denumire               Cant", "", "  Grupa A", "", "  X001  Surub                  1.25",
                  "  X002  Piulita                2.50", "  X003  Saiba                  1.00", "",
                  "  Total                        4.75", "", "  Grupa B", "", "  Y001  Saiba                  4.00", "",
                  "  Total Saiba                  4.00"}));
}

}  // namespace
}  // namespace outtest

namespace outtest {
namespace {

TEST_F(Listing, TwoLevelsBreakPagesByLineBudget) {
  // Ten lines a page, one kept free: rows 0 to 8 hold text. A new inner group
  // that does not fit starts a page and repeats the outer group's title.
  ev("g1 := Z_NEWGROUP({|f, k| 'Grupa ' + k + IIF(f, '', ' (cont.)')}, {|x, k| 'Total ' + k}, {|| GRP}, .F.,"
     " {NIL, NIL, 0}, 0)");
  ev("g2 := Z_NEWGROUP({|f, k| ' Sub ' + k}, {|| ' Sub'}, {|| SUB}, .F., {NIL, NIL, 0}, 0)");
  ev("o := Z_NEWPRINT('D', 'two', 'Doua', 'F', NIL, NIL, cols, {g1, g2}, 10, 0, 1, 0, 0)");
  EXPECT_EQ(print("TWO"), rows({"F          TWO 15/03/2024 Pag.  1",
                                "Cod   Denumire               Cant",
                                "Grupa A",
                                " Sub 1",
                                "X001  Surub                  1.25",
                                "X002  Piulita                2.50",
                                " Sub                         3.75",
                                "\fF          TWO 15/03/2024 Pag.  2",
                                "Cod   Denumire               Cant",
                                "Grupa A (cont.)",
                                " Sub 2",
                                "X003  Saiba                  1.00",
                                " Sub                         1.00",
                                "Total A                      4.75",
                                "\fF          TWO 15/03/2024 Pag.  3",
                                "Cod   Denumire               Cant",
                                "Grupa B",
                                " Sub 1",
                                "Y001  Saiba                  4.00",
                                " Sub                         4.00",
                                "Total B                      4.00"}));
  EXPECT_EQ(ev("o[13]").asInt(), 0) << "the end of the print clears the page counter";
  // The lists catalogue knows the list and its three pages.
  ev("Z_USEALIAS('lst', NIL, 'SW')");
  EXPECT_TRUE(ev("VF_LST3('TWO')").asBool());
  EXPECT_EQ(ev("lst->PG_NB").asInt(), 3);
  EXPECT_EQ(ev("lst->PG_WIDTH").asInt(), 33);
  EXPECT_EQ(ev("lst->PG_LEN").asInt(), 10);
}

TEST_F(Listing, PageBreakAfterGroupAndSummaryMode) {
  // A group asking for a page break starts the next one on a new page with
  // the titles; in summary mode only titles and totals are printed.
  ev("g := Z_NEWGROUP({|f, k| 'Grupa ' + k}, {|x, k| 'Total ' + k}, {|| GRP}, .T., {NIL, NIL, 0}, 0)");
  ev("o := Z_NEWPRINT('D', 'sum', 'Sumar', 'F', {'T'}, NIL, cols, {g}, 60, 0, 1, 0, 0)");
  EXPECT_EQ(print("SUM", true),
            rows({"F          SUM 15/03/2024 Pag.  1", "                T                ",
                  "Cod   Denumire               Cant", "Grupa A", "Total A                      4.75",
                  "\fF          SUM 15/03/2024 Pag.  2", "                T                ",
                  "Cod   Denumire               Cant", "Grupa B", "Total B                      4.00"}));
}

TEST_F(Listing, PageRangeSkipsEarlierPagesAndStopsAfterTheLast) {
  // Four lines a page hold one record each. Pages 2 and 3 only: page 1 goes
  // to NUL, the initialisation bytes open page 2, and the listing stops
  // before page 4 without running the after callable.
  ev("o := Z_NEWPRINT('D', 'rng', 'Domeniu', '', NIL, NIL, cols, {}, 4, 0, 1, 0, 0, NIL, NIL, NIL, NIL,"
     " {|| Z_PDEVOUT('AFTER')})");
  ev("o[14] := 2, o[15] := 3, o[31] := '<INIT>'");
  EXPECT_EQ(print("RNG"), "<INIT>" + rows({"           RNG 15/03/2024 Pag.  2", "Cod   Denumire               Cant",
                                           "X002  Piulita                2.50", "\f           RNG 15/03/2024 Pag.  3",
                                           "Cod   Denumire               Cant", "X003  Saiba                  1.00"}));
  EXPECT_EQ(ev("o[14] + o[15]").asInt(), 0) << "the page range lasts one print";
  // From page 1 is from the start: the set-up bytes once, at the begin.
  ev("DBGOTOP(), o[14] := 1, o[15] := 2, o[31] := '<INIT>'");
  std::string two = print("RNG");
  EXPECT_EQ(two.rfind("<INIT>           RNG 15/03/2024 Pag.  1\r\n", 0), 0u);
  EXPECT_EQ(two.find("<INIT>", 1), std::string::npos);
  EXPECT_NE(two.find("Pag.  2"), std::string::npos);
  EXPECT_EQ(two.find("Pag.  3"), std::string::npos);
}

TEST_F(Listing, FormFeedPlanPerPage) {
  // {12, .F.}: twelve line feeds after odd pages, even pages filled to the page length.
  ev("o := Z_NEWPRINT('D', 'ff', 'Avans', '', NIL, NIL, cols, {}, 4, 0, 1, 0, 0, {12, .F.})");
  std::string feed12;
  for (int i = 0; i < 12; ++i) feed12 += "\r\n";
  std::string head = "Cod   Denumire               Cant";
  std::string expected = "            FF 15/03/2024 Pag.  1\r\n" + head + "\r\nX001  Surub                  1.25\r\n" +
                         feed12 + "            FF 15/03/2024 Pag.  2\r\n" + head +
                         "\r\nX002  Piulita                2.50\r\n\r\n" + "            FF 15/03/2024 Pag.  3\r\n" +
                         head + "\r\nX003  Saiba                  1.00\r\n" + feed12 +
                         "            FF 15/03/2024 Pag.  4\r\n" + head + "\r\nY001  Saiba                  4.00";
  EXPECT_EQ(print("FF"), expected);
}

TEST_F(Listing, WrappedTextTakesSubLines) {
  // 100 characters in a column 30 wide: four sub-lines, each cut after the
  // last blank, dot, comma or semicolon of its 30-character window.
  rt.declarePublic("CTEXT", Value::string("Marfa livrata conform contractului nr.12, cu termen de plata 30 de zile; "
                                          "penalitati 0.1% pe zi, fara"));
  ev("w := {Z_NEWPCOLUMN('Cod   ', {|| COD}), Z_NEWPCOLUMN(PADR('Text', 30), {|| CTEXT}, NIL, ' .,;'),"
     " Z_NEWPCOLUMN(' Nr', {|| 7}, '999')}");
  ev("o := Z_NEWPRINT('D', 'wrap', 'Text', '', NIL, NIL, w, {}, 60, 0, 1, 0, 0, NIL, NIL, {|| RECNO() == 1})");
  EXPECT_EQ(print("WRAP"), rows({"                WRAP 15/03/2024 Pag.  1", "Cod   Text                           Nr",
                                 "X001  Marfa livrata conform           7", "      contractului nr.12, cu termen ",
                                 "      de plata 30 de zile; ", "      penalitati 0.1% pe zi, fara"}));
}

TEST_F(Listing, EscStopsTheListingWithoutTheAfterCallable) {
  ev("o := Z_NEWPRINT('D', 'esc', 'Esc', '', NIL, NIL, cols, {}, 60, 0, 1, 0, 0, NIL,"
     " {|o| IIF(RECNO() == 2, Z_KEYBOARD(27), NIL), DBSKIP(1)}, NIL, NIL, {|| Z_PDEVOUT('AFTER')})");
  EXPECT_EQ(print("ESC"), rows({"           ESC 15/03/2024 Pag.  1", "Cod   Denumire               Cant",
                                "X001  Surub                  1.25", "X002  Piulita                2.50", "",
                                "Listare intrerupta !"}));
  EXPECT_NE(std::find(plain().shown.begin(), plain().shown.end(), "Listare intrerupta !"), plain().shown.end());
}

// One group over every record and a total for the value column.
class Totals : public OutputTest {
 protected:
  std::string totalLine(const std::vector<Cell>& values, const std::string& mark, const std::string& picture,
                        const std::string& totalTitle = "{|| 'T'}") {
    std::vector<std::vector<Cell>> r;
    for (auto& v : values) r.push_back({v});
    bool numeric = !values.empty() && values[0].kind == Cell::Number;
    makeTable("V", {numeric ? dbf::numField("V", 8, 3) : dbf::charField("V", 1)}, r);
    ev("c := {Z_NEWPCOLUMN('  ', {|| ''}), Z_NEWPCOLUMN('      V', {|| V}, '" + picture + "')}");
    ev("g := Z_NEWGROUP(NIL, " + totalTitle + ", {|| 1}, .F., {NIL, " + mark + "}, 0)");
    ev("o := Z_NEWPRINT('D', 'tot', '', '', NIL, NIL, c, {g}, 60, 0, 1, 0, 0, NIL, NIL, NIL, NIL, NIL)");
    ev("Z_BEGPRINT(o), Z_REPORT(o, .T.), Z_ENDPRINT(o)");
    std::string out = listFile("TOT");
    return out.substr(out.rfind("\r\n") + 2);
  }
};

TEST_F(Totals, CommonTextTotals) {
  struct Case {
    std::vector<Cell> values;
    std::string mark, expected;
  } cases[] = {
      {{"X", "X"}, "''", "T X"},       {{"X", "Y"}, "''", "T "},  {{"X", " ", "X"}, "''", "T "},
      {{"X", " ", "X"}, "'U'", "T X"}, {{" ", " "}, "'U'", "T "}, {{"X", "Y", "X"}, "'U'", "T "},
      {{"X", "X"}, ".F.", "T"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.mark + " " + c.values[1].s);
    EXPECT_EQ(totalLine(c.values, c.mark, ""), c.expected);
    xdb::workAreas(rt).closeAll();
    std::remove((dir + "/V.DBF").c_str());
  }
}

TEST_F(Totals, NumericSumRoundedToThePictureAtEachAddition) {
  // 0.005 + 0.005 summed unrounded is 0.01; rounded at each step it is 0.02.
  EXPECT_EQ(totalLine({0.005, 0.005}, "0", "999.99"), "T   0.02");
}

TEST_F(Totals, PictureWithoutTemplateKeepsTheDecimals) {
  std::string line = totalLine({1.25, 2.5}, "0", "@Z");
  EXPECT_NE(line.find("3.75"), std::string::npos) << line;
}

TEST_F(Totals, TitlePastTheFirstTotalColumnPrintsNoValues) {
  // The first total column starts at 2: a longer title leaves its line
  // without values, and the next total line shows them.
  EXPECT_EQ(totalLine({1.0, 2.0}, "0", "9999.99", "{|| 'Total'}"), "Total");
  xdb::workAreas(rt).closeAll();
  std::remove((dir + "/V.DBF").c_str());
  std::string out;
  totalLine({1.0, 2.0}, "0", "9999.99", "{{|| 'Total'}, {|| ''}}");
  out = listFile("TOT");
  EXPECT_EQ(out.substr(out.size() - 16), "Total\r\n     3.00");
}

}  // namespace
}  // namespace outtest

namespace outtest {
namespace {

using xb::Value;

// The engine's small routines called by name, as templates and scripts call them.
TEST_F(OutputTest, TheEnginesHelpersByName) {
  struct Case {
    const char* expr;
    const char* expected;
  } cases[] = {
      // a line ends before a CR LF or a lone CR inside the width, else cut after a break character
      {"(t := 'ab' + CHR(13) + CHR(10) + 'cd', Z_STRLINE(@t, 10) + '|' + t)", "ab|cd"},
      {"(t := 'ab' + CHR(13) + 'cd', Z_STRLINE(@t, 10) + '|' + t)", "ab|cd"},
      {"(t := 'unu doi,trei', Z_STRLINE(@t, 9) + '|' + t)", "unu doi,|trei"},
      {"(t := 'abcdefghij', Z_STRLINE(@t, 4) + '|' + t)", "abcd|efghij"},
      {"(t := 'a-b c', Z_STRLINE(@t, 4, '-') + '|' + t)", "a-|b c"},
      {"(t := 'scurt', Z_STRLINE(@t, 9) + '|' + t)", "scurt|"},
      // a comma in the function part: the template and the result with "." and "," exchanged
      {"X_TRANSFORM(1234.5, '@, 999.999,99')", "  1.234,50"},
      {"X_TRANSFORM(1234.5, '999,999.99')", "  1,234.50"},
      {"Z_NULPRN()", "NUL"},
      // odd pages take element 20, even ones 21
      {"(o := Z_NEWPRINT('D', 'x', '', '', NIL, NIL, {}, {}, 60, 0, 1, 7, 3), o[13] := 1, STR(Z_PGOFFSET(o), 2))",
       " 7"},
      {"(o[13] := 2, STR(Z_PGOFFSET(o), 2))", " 3"},
      // negative page length and top row become 0, a negative bottom count 1
      {"(o := Z_NEWPRINT('D', 'x', '', '', NIL, NIL, {}, {}, -5, -2, -3), STR(o[17], 1) + STR(o[18], 1) + STR(o[19], 1))",
       "001"},
  };
  rt.declarePublic("T", Value::string(""));
  rt.declarePublic("O");
  for (auto& c : cases) EXPECT_EQ(ev(c.expr).asString(), c.expected) << c.expr;
}

// A list name is cut to 8 upper-case characters, those not allowed in it becoming "_".
TEST_F(OutputTest, AListNameIsNormalisedWhenThePrintBegins) {
  rt.declarePublic("O");
  ev("o := Z_NEWPRINT('D', 'ab.c-d$e%xyz', '', '', NIL, NIL, {}, {}, 60)");
  ASSERT_TRUE(ev("Z_BEGPRINT(o)").asBool());
  ev("Z_ENDPRINT(o)");
  EXPECT_EQ(ev("o[2]").asString(), "AB_C_D$E");
}

}  // namespace
}  // namespace outtest
