// The keyed stock cards and the monthly weighted average: the average of
// each card as a table of cases from the worked one (opening 10 at 5.00,
// entry 20 at 6.50, a sale of 12 and a transfer of 3), the amounts rounded
// half away from zero on their decimal value, the five refusals, and a
// second run that leaves the documents as the first did.
#include "../output/text_fixture.h"
#include "cmpl_fixture.h"
#include "services/common.h"

namespace ledgerstest {

namespace {

class Average : public AverageCards {};

}  // namespace

TEST_F(Average, TheMonthsOutputsAreRevaluedAtEachCardsAverage) {
  struct Case {
    const char* article;
    std::vector<Move> moves;
    const char* account;
    const char *average, *closingPrice;  // PUMED, and PUSTOC after the run
    const char *saleValue, *salePrice;   // the sale's output row, and its document line's price
  } cases[] = {
      // the worked case: (50 + 130 - 15) / (30 - 3) = 6.111
      {"A1", {{'O', 10, 5.00}, {'I', 20, 6.50}, {'S', 12, 0}, {'T', 3, 0}}, "371", "6.11", "6.11", "73.32", "6.11"},
      // no opening: (23.31 + 6.68) / 9 = 3.332
      {"A2", {{'I', 7, 3.33}, {'I', 2, 3.34}, {'S', 9, 0}}, "371", "3.33", "3.33", "29.97", "3.33"},
      // an opening only
      {"A3", {{'O', 4, 2.50}, {'S', 1, 0}}, "371", "2.50", "2.50", "2.50", "2.50"},
      // (3 + 1.02) / 4 = 1.005 exactly: the average rounds up
      {"A4", {{'O', 3, 1.00}, {'I', 1, 1.02}, {'S', 2, 0}}, "371", "1.01", "1.01", "2.02", "1.01"},
      // a January sale takes its share out of the opening: (30 + 36) / 12
      {"A5", {{'O', 10, 5.00}, {'B', 4, 0}, {'I', 6, 6.00}, {'S', 6, 0}}, "371", "5.50", "5.50", "33.00", "5.50"},
      // a card the criterion does not take keeps its prices
      {"A6", {{'O', 10, 5.00}, {'I', 20, 6.50}, {'S', 12, 0}}, "301", "6.00", "6.67", "60.00", "5.00"},
  };
  for (const Case& c : cases) card(c.article, c.moves, c.account);
  ASSERT_TRUE(extract()) << testing::PrintToString(errors);
  // The worked case before the run: the closing row's totals and its two prices.
  auto closing = cardRow("A1", "D2");
  EXPECT_EQ(closing["CANTI"], "30.000");
  EXPECT_EQ(closing["CANTE"], "15.000");
  EXPECT_EQ(closing["VALI"], "180.00");
  EXPECT_EQ(closing["VALE"], "75.00");
  EXPECT_EQ(closing["PUSTOC"], "7.00");
  EXPECT_EQ(closing["PUMED"], "6.11");
  EXPECT_EQ(closing["METSTOC"], "CMPL");
  EXPECT_EQ(cardRow("A1", "B3+")["CANTI"], "10.000");
  EXPECT_EQ(cardRow("A1", "C1-", "260502")["TRSF"], "D");

  ASSERT_TRUE(cmpl()) << testing::PrintToString(errors);
  int sale = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.article);
    // The sale is the first document of the case that is not a January one.
    std::string doc;
    for (auto& r : rows("LOTF.DBF"))
      if (r["CODMAT"] == c.article && r["TIP"] == "C1-" && r["TRSF"] == "N") doc = r["NRDOC"];
    ASSERT_FALSE(doc.empty());
    ++sale;
    auto z = cardRow(c.article, "D2");
    EXPECT_EQ(z["PUMED"], c.average);
    EXPECT_EQ(z["PUSTOC"], c.closingPrice);
    EXPECT_EQ(cardRow(c.article, "C1-", doc)["VALE"], c.saleValue);
    EXPECT_EQ(line(doc, "PUCONT"), c.salePrice);
  }
  // The worked case: the sale's document takes the line's value, the transfer keeps its own.
  EXPECT_EQ(head("260501", "VALINR"), "73.32");
  EXPECT_EQ(cardRow("A1", "C1-", "260502")["VALE"], "15.00");
  EXPECT_EQ(line("260502", "PUCONT"), "5.00");
  EXPECT_EQ(cardRow("A1", "D2")["VALE"], "88.32");
  // A card outside the criterion: its document is untouched.
  EXPECT_EQ(cardRow("A6", "D2")["METSTOC"], "");
  const auto entries = log();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [](const std::string& l) { return l.find("Calcul C.M.P. lunar") != std::string::npos; }))
      << testing::PrintToString(entries);
  EXPECT_FALSE(frame::existTransaction(rt, "JURDOLMA").asBool());
}

TEST_F(Average, AmountsAreRoundedHalfAwayFromZeroOnTheirDecimalValue) {
  struct Case {
    const char* article;
    double qty, price;
    const char* value;
  } cases[] = {
      {"R1", 0.5, 2.01, "1.01"},    // 1.005
      {"R2", 0.335, 3.00, "1.01"},  // 1.005
      {"R3", 1.5, 0.67, "1.01"},    // 1.005
      {"R4", 2.675, 1.00, "2.68"},  // 2.675, below it in binary
      {"R5", 1.115, 1.00, "1.12"},
      {"R6", 0.5, 0.01, "0.01"},    // 0.005
      {"R7", 0.125, 0.02, "0.00"},  // 0.0025
      {"R8", 0.001, 4.99, "0.00"},
  };
  for (const Case& c : cases) card(c.article, {{'I', c.qty, c.price}});
  // A lot before the period whose output in January takes out more value than it brought.
  card("R9", {{'O', 1, 1.00}, {'B', 2.005, 0}});
  ASSERT_TRUE(extract());
  for (const Case& c : cases) EXPECT_EQ(cardRow(c.article, "C1+")["VALI"], c.value) << c.article;
  // -1.005 rounds away from zero as well.
  EXPECT_EQ(cardRow("R9", "B3+")["VALI"], "-1.01");
}

TEST_F(Average, TheFiveRefusalsLeaveTheDocumentsAlone) {
  card("A1", {{'O', 10, 5.00}, {'I', 20, 6.50}, {'S', 12, 0}, {'T', 3, 0}});
  const std::string before = documentsText();
  auto refused = [&](const std::string& expected) {
    errors.clear();
    EXPECT_FALSE(cmpl());
    EXPECT_EQ(documentsText(), before);
    if (!expected.empty()) {
      EXPECT_EQ(errors, std::vector<std::string>{expected});
    }
  };
  openCards();
  refused("Fisa este vida !");
  // Article grouping by price: the warning window, left with Enter.
  ASSERT_TRUE(extract(february("DDDP")));
  vt->type("{Enter}");
  refused("");
  // A period starting on the archive date.
  {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    t.putDate(size_t(t.fieldIndex("ARHDATA")), "20260201");
  }
  ASSERT_TRUE(extract());
  refused("Data inceput perioada <= data arhiva. C.M.P. lunar nu poate fi calculat !");
  {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    t.putDate(size_t(t.fieldIndex("ARHDATA")), "20251231");
  }
  // A selection filter.
  auto filtered = february();
  filtered.place = "G1";
  ASSERT_TRUE(extract(filtered));
  refused("Pentru calcul C.M.P. lunar extrageti fisa fara crirerii de selectie !");
  // Half a month.
  auto half = february();
  half.to = xb::julianFromYmd(2026, 2, 14);
  ASSERT_TRUE(extract(half));
  refused("Perioada nu este o luna !");
  // The whole month without filters runs.
  ASSERT_TRUE(extract());
  EXPECT_TRUE(cmpl());
  EXPECT_NE(documentsText(), before);
}

TEST_F(Average, ASecondRunGivesTheSameDocuments) {
  card("A1", {{'O', 10, 5.00}, {'I', 20, 6.50}, {'S', 12, 0}, {'T', 3, 0}});
  card("A2", {{'I', 7, 3.33}, {'I', 2, 3.34}, {'S', 4, 0}, {'S', 5, 0}});
  ASSERT_TRUE(extract());
  ASSERT_TRUE(cmpl());
  const std::string first = documentsText();
  // Once more on the same cards, then on a new extraction of the month.
  ASSERT_TRUE(cmpl());
  EXPECT_EQ(documentsText(), first);
  ASSERT_TRUE(extract());
  ASSERT_TRUE(cmpl());
  EXPECT_EQ(documentsText(), first);
  EXPECT_EQ(head("260503", "VALINR"), "13.32");  // 4 x 3.33
}

TEST_F(Average, TheExtractionKeysCardsByTheirFlagsAndDropsEmptyOnes) {
  card("A1", {{'O', 10, 5.00}, {'I', 20, 6.50}, {'S', 12, 0}});
  // Sold out before the period and nothing moving in it: no card.
  card("A7", {{'O', 2, 3.00}, {'B', 2, 0}});
  ASSERT_TRUE(extract(february("NDNL")));
  std::vector<std::string> keys;
  for (auto& r : rows("LOTF.DBF")) keys.push_back(r["CHEIE"] + "|" + r["TIP"]);
  std::sort(keys.begin(), keys.end());
  // Location, article and lot; the end mark of an extraction without filters.
  const std::string g1 = "G1  A1             ";
  EXPECT_EQ(keys, (std::vector<std::string>{
                      frame::padded(g1 + "260101", 48) + "NDNL20260131B3+X|B3+",
                      frame::padded(g1 + "260101", 48) + "NDNL20260212C1-X|C1-",
                      frame::padded(g1 + "260101", 48) + "NDNL20260228D2 X|D2",
                      frame::padded(g1 + "260102", 48) + "NDNL20260131B3+X|B3+",
                      frame::padded(g1 + "260102", 48) + "NDNL20260205C1+X|C1+",
                      frame::padded(g1 + "260102", 48) + "NDNL20260228D2 X|D2",
                  }));
  // The period and flags are read back from the table.
  openCards();
  const ledgers::CardsPeriod p = ledgers::cardsPeriod(rt);
  EXPECT_EQ(p.from, xb::julianFromYmd(2026, 2, 1));
  EXPECT_EQ(p.to, xb::julianFromYmd(2026, 2, 28));
  EXPECT_EQ(p.flags.text(), "NDNL");
  EXPECT_TRUE(p.unfiltered);
}

TEST_F(Average, ThePeriodText) {
  auto d = [](int y, int m, int dd) { return xb::julianFromYmd(y, m, dd); };
  struct Case {
    int64_t from, to;
    const char* text;
    int whole;
  } cases[] = {
      {d(2026, 2, 1), d(2026, 2, 28), "februarie 2026", 1},
      {d(2026, 1, 1), d(2026, 3, 31), "ianuarie-martie 2026", 0},
      {d(2026, 2, 1), d(2026, 2, 14), "01.02.2026-14.02.2026", 0},
      {d(2025, 12, 1), d(2026, 1, 31), "01.12.2025-31.01.2026", 0},
  };
  for (const Case& c : cases) {
    int whole = -1;
    EXPECT_EQ(ledgers::lotfPer(c.from, c.to, &whole), c.text);
    EXPECT_EQ(whole, c.whole) << c.text;
  }
}

}  // namespace ledgerstest

namespace ledgerstest {

namespace {

std::string reportOf(xb::Runtime& rt) {
  return texttest::readFile(services::joinPath(services::tempDir(rt), "LOTFEX" + services::stationId(rt) + ".TXT"));
}

}  // namespace

TEST_F(Average, TheExtractionReportsWhatItCouldNotMatchAndStopsAtAMissingDocument) {
  card("A1", {{'O', 10, 5.00}, {'S', 2, 0}});
  // An output line whose lot is gone, and one of another group and price than its lot.
  testsupport::addRows(rt, "facr",
                       {{{"TIP", "FAC"}, {"NRFAC", "260501"}, {"CODMAT", "A9"}, {"GEST", "G1"}, {"NRTRAN", "269999"},
                         {"GRUPA", "G"}, {"CANT", "1"}, {"PUCONT", "4"}},
                        {{"TIP", "FAC"}, {"NRFAC", "260501"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"NRTRAN", "260101"},
                         {"GRUPA", "H"}, {"CANT", "1"}, {"PUCONT", "4.5"}}});
  params("FISE_MAGAZIE", "");
  xdb::workAreas(rt).closeAll();
  vt->type("{Wait 1}{Enter}");  // the report shown, once the run cleared the keys typed ahead
  ASSERT_TRUE(extract());
  const std::string report = reportOf(rt);
  for (const char* text : {"Extragere fise de magazie", "CRITERII DE SELECTARE: Perioada: 2026.02.01 - 2026.02.28",
                           "Lotul de iesire: 260501 A9              G1   269999 --> lipseste intrarea",
                           "Lotul de iesire:  260501 A1              G1   260101 --> Grupa=H",
                           "Lotul de intrare:        A1              G1   260101 --> Grupa=G",
                           " --> PU Cont=       4.500", "Terminat extragere fise de magazie"})
    EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
  // The orphan line makes its own card, under "???".
  EXPECT_EQ(cardRow("A9", "C1-")["CONT"], "???");
  EXPECT_EQ(cardRow("A9", "C1-")["PUSTOC"], "4.00");

  // A line of a document that is not there stops the run and leaves the table empty.
  testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "260999"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260101"}, {"GRUPA", "G"}, {"CANT", "1"}, {"PUCONT", "5"}}});
  xdb::workAreas(rt).closeAll();
  vt->type("{Wait 1}{Enter}");
  EXPECT_FALSE(extract());
  EXPECT_NE(reportOf(rt).find("Doc.iesire:FAC  260999 absent !"), std::string::npos) << reportOf(rt);
  EXPECT_TRUE(rows("LOTF.DBF").empty());
}

}  // namespace ledgerstest
