// The bank's rate feed, read from fixture files written here in the feed's
// public format: the rate of a day across weekends, holidays and the turn of
// the year, a multiplier, the first source winning, the month's last banking
// day, wrong and empty feeds, an import that writes only changes, and a
// revaluation import that writes the month's last bank day.
#include "fixture.h"
#include "frame/submemo.h"
#include "partners/bnr.h"
#include "partners/csch.h"
#include "services/common.h"
#include "xbase/dates.h"

namespace {

using xb::Value;

struct Cube {
  const char* date;
  std::vector<std::pair<std::string, std::string>> rates;  // currency, value (with ":multiplier")
};

std::string feed(const std::string& published, const std::vector<Cube>& cubes,
                 const std::string& ns = partners::kBnrNamespace) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DataSet xmlns=\"" + ns +
                  "\">\n <Header><Publisher>Banca</Publisher><PublishingDate>" + published +
                  "</PublishingDate><MessageType>DR</MessageType></Header>\n <Body><Subject>Reference rates</Subject>"
                  "<OrigCurrency>RON</OrigCurrency>\n";
  for (auto& c : cubes) {
    x += "  <Cube date=\"" + std::string(c.date) + "\">\n";
    for (auto& [cur, v] : c.rates) {
      const size_t colon = v.find(':');
      x += "   <Rate currency=\"" + cur + "\"" +
           (colon == std::string::npos ? "" : " multiplier=\"" + v.substr(colon + 1) + "\"") + ">" +
           v.substr(0, colon) + "</Rate>\n";
    }
    x += "  </Cube>\n";
  }
  return x + " </Body>\n</DataSet>\n";
}

class Feed : public partnerstest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    texttest::writeFile(dir + "latest.xml", feed("2026-02-03", {{"2026-02-03", {{"EUR", "5.0000"}, {"USD", "4.3"}}}}));
    texttest::writeFile(dir + "y2026.xml",
                        feed("2026-02-03", {{"2026-02-03", {{"EUR", "4.9000"}}},
                                            {"2026-02-02", {{"EUR", "4.9800"}}},
                                            {"2026-01-30", {{"EUR", "4.9900"}, {"USD", "4.25"}}},
                                            {"2026-01-06", {{"EUR", "4.9700"}, {"XAU", "0"}, {"XAG", "nan"}, {"GBP", "1e400"},
                                                            {"CHF", "-5.1"}, {"JPY", "2.5:-100"}, {"CAD", "3:inf"},
                                                            {"USD", "1e308"}, {"PLN", "99999999"}, {"SEK", "5,09"}}},
                                            {"2026-01-05", {{"EUR", "4.9700"}, {"HUF", "1.2345:100"}}}}));
    texttest::writeFile(dir + "y2025.xml", feed("2025-12-31", {{"2025-12-31", {{"EUR", "4.9600"}, {"HUF", "1.3:100"}}},
                                                               {"2025-12-30", {{"EUR", "4.9500"}}}}));
    parameters("BNRLINKULT = 'file://" + dir + "latest.xml'\r\nBNRLINKAN = 'file://" + dir + "yaaaa.xml'\r\n");
    addTerms({{"Moneda      ", "EUR"}, {"Moneda      ", "USD"}, {"Moneda      ", "HUF"}});
  }
  void parameters(const std::string& text) {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    std::string memo;
    frame::putSubMemo(rt, memo, "S_PARAM", "[CURS_SCHIMB]\r\n" + text);
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    t.close();
  }
  static int64_t day(const char* s) { return xb::dateFromDtos(s); }
  bool init(int year, std::string* m) {
    int64_t first = 0, last = 0;
    return partners::zInitBnrCurs(rt, year, &first, &last, m);
  }
};

TEST_F(Feed, TheRateOfADayIsTheOnePublishedOnTheNearestEarlierBankingDay) {
  std::string m;
  ASSERT_TRUE(init(2026, &m)) << m;
  struct Case {
    const char* date;
    const char* currency;
    double rate;
    const char* from;
    const char* message;
  } cases[] = {
      {"20260106", "EUR", 4.97, "20260105", ""},
      // Monday after the holidays: the last publication of the year before.
      {"20260105", "EUR", 4.96, "20251231", ""},
      {"20260101", "HUF", 0.013, "20251231", ""},
      {"20260107", "huf", 0, "", "HUF absenta in 06.01.2026!"},
      {"20260107", "XAU", 0, "", "XAU in 06.01.2026 are curs 0!"},
      // A rate that is no positive finite number is refused as the rate of 0.
      {"20260107", "XAG", 0, "", "XAG in 06.01.2026 are curs 0!"},
      {"20260107", "GBP", 0, "", "GBP in 06.01.2026 are curs 0!"},
      {"20260107", "CHF", 0, "", "CHF in 06.01.2026 are curs 0!"},
      {"20260107", "JPY", 0, "", "JPY in 06.01.2026 are curs 0!"},
      {"20260107", "CAD", 0, "", "CAD in 06.01.2026 are curs 0!"},
      // Nor is a rate the rates table cannot hold, or one not written as the bank writes it.
      {"20260107", "USD", 0, "", "USD in 06.01.2026 are curs 0!"},
      {"20260107", "PLN", 0, "", "PLN in 06.01.2026 are curs 0!"},
      {"20260107", "SEK", 0, "", "SEK in 06.01.2026 are curs 0!"},
      {"20260120", "EUR", 0, "", "Date absente(14.01.2026-19.01.2026), incoerenta structura cursuri!"},
      {"20260202", "EUR", 4.99, "20260130", ""},  // Monday: Friday's rate
      // The day after the last publication takes it; the latest feed was read first and wins.
      {"20260204", "EUR", 5.0, "20260203", ""},
      {"20260205", "EUR", 0, "", "Data 05.02.2026 > ultima publicare+1 zile!"},
      {"20251231", "EUR", 0, "", "An 31.12.2025 # anul initializat:2026 !"},
  };
  for (auto& c : cases) {
    int64_t at = -1;
    EXPECT_DOUBLE_EQ(partners::zGetBnrCurs(rt, day(c.date), c.currency, &at, &m), c.rate) << c.date << c.currency;
    EXPECT_EQ(at, *c.from ? day(c.from) : 0) << c.date;
    EXPECT_EQ(m, c.message) << c.date << c.currency;
  }
  EXPECT_DOUBLE_EQ(partners::zGetBnrCurs(rt, day("20260106"), "HUF", nullptr, &m), 0.012345) << "a multiplier of 100";
  // The month's last banking day; the month of the last publication is refused.
  EXPECT_DOUBLE_EQ(ev("(d := CTOD(''), m := '', Z_GETBNRREEV('2026.01', 'EUR', @d, @m))").asNumber(), 4.99);
  EXPECT_EQ(ev("DTOS(d)").asString(), "20260130");
  EXPECT_EQ(ev("(Z_GETBNRREEV('2026.02', 'EUR', @d, @m), m)").asString(),
            "Luna 2026.02 >= luna ultimei publicari:2026.02 !");
  EXPECT_EQ(ev("(Z_GETBNRREEV('2026.13', 'EUR', @d, @m), m)").asString(), "Parametrii incorecti !");
}

TEST_F(Feed, AWrongFeedLeavesTheTableEmpty) {
  std::string m;
  EXPECT_FALSE(init(2027, &m));
  EXPECT_EQ(m, "An 2027 > ultima publicare:03.02.2026 !");
  EXPECT_FALSE(init(2009, &m));
  EXPECT_EQ(m, "An 2009 < data minima:01.01.2010 !");
  EXPECT_EQ(partners::zGetBnrCurs(rt, day("20260106"), "EUR", nullptr, &m), 0);
  EXPECT_EQ(m, "Cursuri BNR neinitializate !");
  const std::string latest = "file://" + dir + "latest.xml";
  for (auto [text, message] : std::vector<std::pair<std::string, std::string>>{
           {feed("2026-02-03", {}, "http://example.org/other"), "Eroare structura(" + latest + ")!"},
           {feed("2026-02-30", {}), "Eroare structura(" + latest + ")!"},
           {"<DataSet", "Eroare structura(" + latest + ")!"},
           {"", "Eroare acces(" + latest + ") !"}}) {
    texttest::writeFile(dir + "latest.xml", text);
    EXPECT_FALSE(init(2026, &m));
    EXPECT_EQ(m, message);
  }
  // A file larger than any feed is refused unread, whatever it holds, and told as too large.
  texttest::writeFile(dir + "latest.xml", feed("2026-02-03", {}) + std::string(65 << 20, ' '));
  EXPECT_FALSE(init(2026, &m));
  EXPECT_EQ(m, "Fisier prea mare(" + latest + "): 65 MB, cel mult 64 MB !");
  ::unlink((dir + "y2025.xml").c_str());
  texttest::writeFile(dir + "latest.xml", feed("2026-02-03", {}));
  EXPECT_FALSE(init(2026, &m)) << "the year before is needed too";
  EXPECT_EQ(m, "Eroare acces(file://" + dir + "y2025.xml) !");
}

TEST_F(Feed, AnImportAddsARowOnlyWhereTheRateChanges) {
  dbf::Table& t = openTable("csch");
  ASSERT_TRUE(t.lockTable());
  t.appendBlank();
  put(t, "MONEDA", "EUR");
  t.putDate(size_t(t.fieldIndex("DATAC")), "20251231");
  t.putNumber(size_t(t.fieldIndex("CURS")), 4.95);
  t.commit();
  t.unlockAll();
  rt.declarePublic("DATACURENTA", Value::date(day("20260109")));
  // The week from Tuesday: one row, for its first day; the list proposes EUR.
  // (A full date field moves on by itself.)
  run("CSCH_BNROPE()", "{Ctrl-Y}06012026{Enter}{Enter}D{Enter}{Esc}");
  EXPECT_EQ(rows("CSCH.DBF", {"MONEDA", "DATAC", "CURS"}),
            (std::vector<std::string>{"EUR|20251231|4", "EUR|20260106|4"}));
  const std::string log = texttest::readFile(services::joinPath(services::tempDir(rt), "BNROPE07.TXT"));
  EXPECT_NE(log.find("    EUR/06.01.2026:Adaugare curs de operatie  4.970000"), std::string::npos) << log;
  EXPECT_EQ(log.find("EUR/07.01.2026"), std::string::npos) << log;
  // Again over a wider period: the rows already right stay, a day the feed lacks is an error.
  run("CSCH_BNROPE()", "{Ctrl-Y}05012026{Ctrl-Y}10012026{Enter}D{Enter}{Esc}");
  EXPECT_EQ(rows("CSCH.DBF", {"MONEDA", "DATAC"}).size(), 3u) << "05.01 takes 31.12's rate, which differs from 4.95";
}

TEST_F(Feed, ARevaluationImportWritesTheMonthsLastBankDayAndClearsItsOtherDays) {
  addRows("csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260106"}, {"CURS", "4.97"}, {"CURSREV", "4.5"}}});
  openTable("csch");  // the browse's table
  // A January without gaps at its end: the rate of the 30th is the one of the 29th.
  texttest::writeFile(dir + "y2026.xml", feed("2026-02-03", {{"2026-02-03", {{"EUR", "4.9000"}}},
                                                             {"2026-01-30", {{"EUR", "4.9900"}}},
                                                             {"2026-01-29", {{"EUR", "4.9850"}}},
                                                             {"2026-01-05", {{"EUR", "4.9700"}}}}));
  rt.declarePublic("DATACURENTA", Value::date(day("20260209")));
  // February is refused (its last bank day is not published yet), then January is taken.
  run("CSCH_BNRREV()", "{Enter}{Ctrl-Y}202602{Enter}{Enter}{Ctrl-Y}202601{Enter}D{Enter}{Esc}");
  EXPECT_EQ(errors, (std::vector<std::string>{"2026.02 > ultima luna admisa:2026.01 ultima zi bancara (03.02.2026)"}));
  EXPECT_EQ(rows("CSCH.DBF", {"MONEDA", "DATAC"}), (std::vector<std::string>{"EUR|20260106", "EUR|20260130"}));
  const std::string log = texttest::readFile(services::joinPath(services::tempDir(rt), "BNRREV07.TXT"));
  for (const char* line : {"    Perioada:2026.01-2026.01\r\n      Monede:EUR,",
                           "Ultima luna admisa:2026.01 ultima zi bancara (03.02.2026)",
                           "*   EUR/06.01.2026:Modificare curs de reevaluare din  4.500000 in  0.000000",
                           "    EUR/30.01.2026:Adaugare   curs de reevaluare  4.990000, curs de operatie  4.985000"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

}  // namespace
