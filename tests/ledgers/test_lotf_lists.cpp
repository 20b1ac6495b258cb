// The plain stock cards' listings over the extracted rows: the cards with
// their running stock and balance, the movements, the balances of a month
// and the inventory at a date.
#include "../output/text_fixture.h"
#include "../receipts/list_lines.h"
#include "fixture.h"
#include "ledgers/lotf/lotf.h"
#include "output/viewer.h"
#include "support/print_setup.h"

namespace ledgerstest {

namespace {

class CardLists : public Ledgers {
 protected:
  std::string viewed;
  void SetUp() override {
    Ledgers::SetUp();
    stockRoad();
    // A second month: an output of A1 in March.
    testsupport::addRows(rt, "fac", {{{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "260020"}, {"DATAFAC", "20260303"},
                                      {"STARE", "V"}}});
    testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "260020"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                       {"NRTRAN", "260001"}, {"CANT", "5"}, {"PUCONT", "5"}}});
    ev(testsupport::printerAndPaper("LAT", 200));
    output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
    ev("Z_USEALIAS('lotf', NIL, 'EW')");
    ev("Z_USEALIAS({'lotm', 'nomm', 'grm', 'tdoc', 'tran', 'gest', 'um'})");
  }
  // A March internal output of quantity 0 at a negative accounting price, the
  // tables of the listings open again after it.
  void internalOutputAtNegativePrice() {
    testsupport::addRows(rt, "fac", {{{"NRJUR", "MVI"}, {"TIP", "BC"}, {"NRFAC", "260030"}, {"DATAFAC", "20260305"},
                                      {"STARE", "V"}}});
    testsupport::addRows(rt, "facr", {{{"TIP", "BC"}, {"NRFAC", "260030"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                       {"NRTRAN", "260001"}, {"CANT", "0"}, {"PUCONT", "-2"}}});
    ev("Z_USEALIAS('lotf', NIL, 'EW')");
    ev("Z_USEALIAS({'lotm', 'nomm', 'grm', 'tdoc', 'tran', 'gest', 'um'})");
  }
  std::string listed(const std::string& grouping, const std::string& routine, const std::string& dialog = "") {
    EXPECT_TRUE(ledgers::lotfExtract(rt, ledgers::Grouping::of(grouping), [](xb::Runtime&) { return true; }));
    ev("DBSELECTAREA(FIL_LOTF), DBSETORDER(1), DBGOTOP()");
    viewed.clear();
    vt->type(dialog + "{End}{Down}{Down}{Enter}{Ctrl-W}");
    ev(routine);
    return viewed;
  }
};

}  // namespace

// The lines of a listing as a printer shows them (a carriage return prints
// over the line from its start), each as its words joined by one blank.
std::vector<std::string> shownLines(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream in(list);
  for (std::string raw; std::getline(in, raw);) {
    std::string line;
    size_t col = 0;
    for (char ch : raw) {
      if (ch == '\r') {
        col = 0;
        continue;
      }
      if (col >= line.size()) line.resize(col + 1, ' ');
      if (ch != ' ' || line[col] == ' ') line[col] = ch;
      ++col;
    }
    std::istringstream ws(line);
    std::string w, joined;
    while (ws >> w) joined += (joined.empty() ? "" : " ") + w;
    if (!joined.empty()) out.push_back(joined);
  }
  return out;
}

// What a listing's file shows, read as a viewer reads it: the line of the
// row beginning with row (the first, or the one below it for sub-line 2)
// cut under the heading text (found on a line of its own), trimmed. A
// carriage return inside a line is kept as a character: a listing's line
// holds none, and one there would push the figures after it right.
std::string under(const std::string& list, const std::string& heading, const std::string& row, int subLine) {
  std::vector<std::string> lines;
  std::istringstream in(list);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  size_t at = std::string::npos;
  for (const std::string& l : lines)
    if ((at = l.find(heading)) != std::string::npos) break;
  if (at == std::string::npos) return "<no heading " + heading + ">";
  for (size_t i = 0; i + size_t(subLine) - 1 < lines.size(); ++i) {
    if (lines[i].rfind(row, 0) != 0) continue;
    const std::string& l = lines[i + size_t(subLine) - 1];
    if (l.find('\r') != std::string::npos) return "<a carriage return inside the line>";
    return l.size() <= at ? std::string() : std::string(xb::alltrim(l.substr(at, heading.size())));
  }
  return "<no row " + row + ">";
}

bool has(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST_F(CardLists, EachListingShowsItsFigures) {
  struct Case {
    const char* grouping;
    const char* routine;
    const char* dialog;
    std::vector<std::string> lines;
  } cases[] = {
      // The card of A1 in G1: running stock and balance, its totals; a new page for the next card.
      {"G L", "LOTF_PRINT(1)", "",
       {"FISA DE MAGAZIE", "COD: A1 -> Ciment", "GESTIUNEA: G1 -> Depozit central", "PROVENIENTA: INTERN",
        "NIR 260001 05/02/2026 10.000 0.000 10.000 50.00 0.00 50.00",
        "FAC 260010 12/02/2026 0.000 2.000 8.000 0.00 10.00 40.00",
        "FAC 260020 03/03/2026 0.000 5.000 3.000 0.00 25.00 15.00", "TOTAL: 10.000 7.000 50.00 35.00",
        "TOTAL: 25.000 11.000 147.00 61.00"}},
      // By month: the months of the card headed with their opening figures.
      {"G L", "LOTF_PRINT(6)", "",
       {"Luna: 02 - 2026 Stoc initial: 0.000 Sold initial: 0.00",
        "Luna: 03 - 2026 Stoc initial: 8.000 Sold initial: 40.00", "TOTAL: 0.000 5.000 0.00 25.00"}},
      // Movements from March: earlier rows only carry the running figures.
      {"G L", "LOTF_PMS(6)", "{Ctrl-Y}2026{Ctrl-Y}03{Enter}",
       {"Miscari si stocuri pe loturi de intrare", "Incepind din 01/03/2026",
        "Luna:03 - 2026 Stoc initial: 8.000 Sold initial: 40.00",
        "0.000 5.000 3.000 0.00 25.00 15.00 FAC 260020 03/03/2026", "T/L: 0.000 5.000 0.00 25.00",
        "T/M: 0.000 5.000 0.00 25.00", "Stoc final: 3.000 Sold final: 15.00", "TOTAL: Sold initial: 111.00 0.00 25.00",
        "Sold final: 86.00"}},
      // February's balance: the March output is after the month; the orphan line without a date opens it.
      {"G L", "LOTF_PRBAL()", "{Enter}{Enter}",
       {"luna: 02/2026", "G1 A1 Ciment 260001 KG 5.00 50.00 10.00 40.00", "10.000 2.000 8.000",
        "G2 A1 Ciment 260002 KG 5.00 -5.00 20.00 15.00", "-1.000 4.000 3.000", "TOTAL GESTIUNEA:G1 106.00 10.00 96.00",
        "TOTAL: -5.00 147.00 31.00 111.00"}},
      // The inventory on 10/02/2026 by location, article and price.
      {"G  ", "LOTF_PRINV()", "{Enter}",
       {"Data: 10 februarie 2026", "GESTIUNEA: G1 -> Depozit central", "1. Ciment A1 KG ....... 10.000 ..... ..... 5.00 "
        "50.00 ..... ..... ........ ..... .....", "GESTIUNEA: G2 -> Magazin",
        "1. Ciment A1 KG ....... 3.000 ..... ..... 5.00 15.00 ..... ..... ........ ..... .....",
        "2. Var A2 KG ....... 3.000 ..... ..... 7.00 21.00 ..... ..... ........ ..... .....", "TOTAL: 142.00"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    try {
      lines = shownLines(listed(c.grouping, c.routine, c.dialog));
    } catch (std::exception& e) {
      ADD_FAILURE() << c.routine << ": " << e.what() << "\n" << glass();
      continue;
    }
    for (const std::string& l : c.lines) EXPECT_TRUE(has(lines, l)) << c.routine << ": " << l << "\n" << testing::PrintToString(lines);
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The analytic balance's figures stand under their headings, as a viewer of
// the file shows it: under 218 columns the value above the quantity in the
// four two-line columns, at 218 and over one column each.
TEST_F(CardLists, TheAnalyticBalancesFiguresStandUnderTheirHeadings) {
  struct Case {
    int paper;
    const char* heading;
    int subLine;
    const char* figure;
  } cases[] = {
      {200, "UM", 1, "KG"},           {200, "Val si cant.", 1, "10.00"}, {200, "iesita", 2, "2.000"},
      {200, "Stoc si sold", 1, "40.00"}, {200, "final", 2, "8.000"},      {300, "UM", 1, "KG"},
      {300, "Cant. iesita", 1, "2.000"}, {300, "Valoare cr.", 1, "10.00"}, {300, "Sold final", 1, "40.00"},
  };
  for (const Case& c : cases) {
    ev("Z_USEALIAS('paps', NIL, 'SW'), DBGOTOP(), RLOCK(), paps->WIDTH := " + std::to_string(c.paper) +
       ", DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
    const std::string list = listed("G L", "LOTF_PRBAL()", "{Enter}{Enter}");
    EXPECT_EQ(under(list, c.heading, " G1 ", c.subLine), c.figure) << c.paper << " " << c.heading;
  }
}

// The movements by month stop at a card whose article the catalogue does not find.
TEST_F(CardLists, MovementsByMonthStopAtAnArticleTheCatalogueDoesNotFind) {
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260001"}, {"CODMAT", "A9"}, {"GEST", "G1"}, {"TIP", "C"},
                                     {"STOCI", "2"}, {"PCONT", "3"}}});
  ev("Z_USEALIAS('lotf', NIL, 'EW')");
  ev("Z_USEALIAS({'lotm', 'nomm', 'grm', 'tdoc', 'tran', 'gest', 'um'})");
  const std::string list = listed("G L", "LOTF_PMS(6)", "{Ctrl-Y}2026{Ctrl-Y}02{Enter}");
  // The cards after it (location G2) are not listed.
  EXPECT_EQ(list.find("Gestiunea: G2"), std::string::npos) << list;
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Reindexati Nomenclatorul !"), errors.end())
      << testing::PrintToString(errors);
}

TEST_F(CardLists, TheInventoryWantsCardsByPrice) {
  EXPECT_TRUE(listed("G L", "LOTF_PRINV()", "").empty());
  EXPECT_EQ(errors, std::vector<std::string>{"Executati Extragere cu pret (fara Nr.rec) !"});
  vt->type("{Enter}");
}

// The movements listed by month from March: every card gets its header in
// the month layout and its "T/M:" line, those with no row since February
// too, so that the list's opening balance is the stock's; an internal output
// of quantity 0 at a negative price moves the balance in the listing without
// months only.
TEST_F(CardLists, MovementsByMonthListEveryCardFromTheStart) {
  internalOutputAtNegativePrice();
  struct Case {
    const char *routine, *dialog, *golden;
  } cases[] = {
      {"LOTF_PMS(6)", "{Ctrl-Y}2026{Ctrl-Y}03{Enter}", "lotfpms6.txt"},
      {"LOTF_PMS(1)", "", "lotfpms1.txt"},
  };
  for (const Case& c : cases)
    listtest::expectGolden(std::string(LEDGERS_GOLDEN) + "/" + c.golden,
                           listtest::printedLines(listed("G L", c.routine, c.dialog)));
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// The listings' own steps answer by name: the month body without its
// question, the card's page title, and the balances' steps, which outside a
// listing under way step nothing.
TEST_F(CardLists, TheListingsStepsAnswerByName) {
  internalOutputAtNegativePrice();
  listtest::expectGolden(std::string(LEDGERS_GOLDEN) + "/lotfpms6.txt",
                         listtest::printedLines(listed("G L", "LISTEM(NIL, 2026, 3)")));
  ev("DBGOTOP()");
  const Value title = ev("TITLU(NIL, '')");
  ASSERT_TRUE(title.isArray());
  EXPECT_EQ(xb::alltrim(frame::element(title, 1).asString()), "FISA DE MAGAZIE");
  EXPECT_EQ(xb::alltrim(frame::element(title, 2).asString()), "COD: A1              -> Ciment");
  for (const char* step : {"LOTF_SKIPBAL(0)", "LOTF_SKIPSIN()", "LOTF_SKIPINV(0)"}) EXPECT_FALSE(ev(step).asBool()) << step;
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace ledgerstest

namespace ledgerstest {

// Every page of the cards begins with its card's title, then the columns'
// headings: the title of the card on it, not the list's.
TEST_F(CardLists, EachPageOfTheCardsBeginsWithItsCardsTitle) {
  const std::vector<std::string> lines = shownLines(listed("G L", "LOTF_PRINT(1)"));
  std::vector<std::vector<std::string>> pages;
  for (const std::string& l : lines) {
    if (l.find(" Pag.") != std::string::npos) pages.emplace_back();
    if (!pages.empty()) pages.back().push_back(l);
  }
  ASSERT_EQ(pages.size(), 4u) << testing::PrintToString(lines);
  const char* cards[] = {"COD: A1 -> Ciment", "COD: A2 -> Var", "COD: A1 -> Ciment", "COD: A2 -> Var"};
  for (size_t p = 0; p < pages.size(); ++p) {
    const auto& page = pages[p];
    ASSERT_GE(page.size(), 4u);
    EXPECT_EQ(page[1], "FISA DE MAGAZIE") << p << testing::PrintToString(page);
    EXPECT_EQ(page[2], cards[p]) << p;
    const auto headings = std::find_if(page.begin(), page.end(), [](const std::string& l) { return l.rfind("Tip doc.", 0) == 0; });
    ASSERT_NE(headings, page.end()) << p;
    EXPECT_EQ(std::find(headings, page.end(), "FISA DE MAGAZIE"), page.end()) << p;
    EXPECT_FALSE(has(page, "Lista de fise de magazie")) << p;
  }
}

}  // namespace ledgerstest
