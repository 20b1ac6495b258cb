// The working month and the period tests of documents.
#include <gtest/gtest.h>

#include "../frame/catalogue_fixture.h"
#include "console/getfield.h"
#include "frame/catalogue.h"
#include "scripts/scripts.h"
#include "shell/period.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/dates.h"

using xb::Value;

namespace {

// The clock's today() answers a chosen Julian day, so results that depend on the current date do
// not change with the day the tests run.
struct FixedDay : fixture::FastClock {
  int64_t day;
  explicit FixedDay(int64_t d) : day(d) {}
  int64_t today() override { return day; }
};

// Each test starts from one STAT record for May 2024, archived up to 31 May, and from public
// variables holding the same dates. A test that needs a particular current date calls today()
// first.
class Period : public fixture::DataDir {
 protected:
  int64_t d(int y, int m, int dd) { return xb::julianFromYmd(y, m, dd); }
  void SetUp() override {
    DataDir::SetUp();
    scripts::registerScripts(rt);
    services::registerServices(rt);
    shell::registerShell(rt);
    dbf::Table::create(dir + "/STAT.DBF",
                       {dbf::dateField("DATA"), dbf::dateField("ARHDATA"), dbf::numField("NB_UPD", 3)});
    dbf::Table::create(dir + "/APL.DBF",
                       {dbf::charField("CODE", 1), dbf::charField("PW1", 10), dbf::charField("PW2", 10)});
    {
      // Fields are addressed by position, in the order given to create: 0 is DATA and 1 is
      // ARHDATA.
      dbf::Table t(dir + "/STAT.DBF", dbf::OpenOptions{false, false});
      t.appendBlank();
      t.putDate(0, "20240501");
      t.putDate(1, "20240531");
      dbf::Table a(dir + "/APL.DBF", dbf::OpenOptions{false, false});
      a.appendBlank();
      a.putString(0, "M");
    }
    fixture::writeCatalogue(dir, {{"stat", "STAT", "", "Stare"}, {"apl", "APL", "", "Aplicatii"}});
    // The tables and the catalogue have to be on disk by now, since this reads the catalogue back
    // from the directory.
    frame::loadCatalogue(rt, dir + "/");
    rt.declarePublic("DATADOLMA", Value::date(d(2024, 5, 1)));
    rt.declarePublic("DATAAPPL", Value::date(d(2024, 5, 1)));
    // Zero is the empty date; with no current date chosen, dataCurenta has to work from the clock.
    rt.declarePublic("DATACURENTA", Value::date(0));
    rt.declarePublic("DATAARHIVA", Value::date(d(2024, 5, 31)));
  }
  void today(int64_t day) { rt.setClock(std::make_shared<FixedDay>(day)); }
};

}  // namespace

TEST_F(Period, CurrentDateIsClampedToTheMonth) {
  struct {
    // With May 2024 as the working month, 17 May lies inside and stays, 2 April is raised to 1
    // May, and 9 July is lowered to 31 May.
    int64_t today, expected;
  } cases[] = {{d(2024, 5, 17), d(2024, 5, 17)}, {d(2024, 4, 2), d(2024, 5, 1)}, {d(2024, 7, 9), d(2024, 5, 31)}};
  for (auto& c : cases) {
    today(c.today);
    EXPECT_EQ(shell::dataCurenta(rt), c.expected);
  }
  // A current date already set wins over the clock, which still says 9 July from the last case and
  // would give 31 May.
  rt.setVar("DATACURENTA", Value::date(d(2024, 5, 3)));
  EXPECT_EQ(shell::dataCurenta(rt), d(2024, 5, 3));
  today(d(2024, 6, 15));
  EXPECT_EQ(shell::calcDataC(rt, "2024.02", d(2024, 2, 10)), d(2024, 2, 10));
  // 10 March is past the month asked for, so it falls back to its last day, the 29th in a leap
  // year.
  EXPECT_EQ(shell::calcDataC(rt, "2024.02", d(2024, 3, 10)), d(2024, 2, 29));
  EXPECT_EQ(shell::calcDataC(rt, "2024.09", 0), d(2024, 9, 1));
}

TEST_F(Period, MonthChecksAndArchive) {
  struct {
    const char* month;
    // The last two cases lie one month outside each end of the accepted range.
    const char* error;
  } cases[] = {{"2024.05", ""},
               {"    .  ", "Luna vida/incorecta !"},
               {"2024.13", "Luna vida/incorecta !"},
               {"2050.01", "Eroare interval ! Trebuie sa fie >= 1950 si <= 2049"},
               {"1949.12", "Eroare interval ! Trebuie sa fie >= 1950 si <= 2049"}};
  for (auto& c : cases) EXPECT_EQ(shell::monthError(rt, c.month, nullptr), c.error) << c.month;
  EXPECT_TRUE(shell::validLuna(rt, d(2024, 5, 20)));
  EXPECT_FALSE(shell::validLuna(rt, d(2024, 6, 1)));
  EXPECT_EQ(plain().shown.back(), "Data nu este in luna curenta, F6 - modificare luna curenta");
  // An empty document date is said to be empty, not of another month.
  EXPECT_FALSE(shell::validLuna(rt, 0));
  EXPECT_EQ(plain().shown.back(), "Data vida !");
  // In a form the field keeps the refusal: nothing waits for a key that would swallow the next one typed.
  for (int64_t date : {int64_t(0), d(2024, 6, 1)}) {
    rt.declarePublic("T_DATE", Value::date(date));
    con::GetPtr g = con::GetField::make(rt, 1, 1, ev("{|x| IIF(x == NIL, T_DATE, T_DATE := x)}"), "T_DATE", "");
    // An active field is what makes validLuna behave as in a form: the refusal goes to the field's
    // error text and the list of shown messages must not grow.
    con::readState(rt).active = g;
    const size_t shown = plain().shown.size();
    EXPECT_FALSE(shell::validLuna(rt, date));
    con::readState(rt).active = nullptr;
    EXPECT_EQ(g->errorText(), date ? "Data nu este in luna curenta, F6 - modificare luna curenta" : "Data vida !");
    EXPECT_EQ(plain().shown.size(), shown) << "a message waited for a key";
  }
  // The archive date itself still counts as archived; the next day does not.
  EXPECT_TRUE(shell::lPerArhiva(rt, d(2024, 5, 31)).asBool());
  EXPECT_FALSE(shell::lPerArhiva(rt, d(2024, 6, 1)).asBool());
}

TEST_F(Period, TemporaryAndPermanentChanges) {
  today(d(2024, 6, 15));
  // The answers are taken in order: April, then day 31, refused because April has 30 days, then
  // 30.
  plain().fields = {"2024.04", "31", "30"};  // a wrong day is asked again
  EXPECT_TRUE(shell::opStat(rt, true));
  EXPECT_EQ(rt.getVar("DATADOLMA").asDate(), d(2024, 4, 1));
  EXPECT_EQ(rt.getVar("DATACURENTA").asDate(), d(2024, 4, 30));
  EXPECT_EQ(plain().shown.back(), "Introduceti o zi intre 1 ... 30 !");
  // The notice names the archive date that closes the month.
  ASSERT_FALSE(plain().questions.empty());
  EXPECT_EQ(plain().questions.back(), "Atentie!");
  // Permanent: the month is written to stat and the day comes from today.
  plain().fields = {"2024.07"};
  EXPECT_TRUE(shell::opStat(rt, false));
  EXPECT_EQ(rt.getVar("DATADOLMA").asDate(), d(2024, 7, 1));
  EXPECT_EQ(rt.getVar("DATACURENTA").asDate(), d(2024, 7, 1));
  // The table is opened anew to check the stored record, not just the variables in memory.
  dbf::Table t(dir + "/STAT.DBF", dbf::OpenOptions{true, true});
  t.goTop();
  EXPECT_EQ(t.getDate(0), "20240701");
}

TEST_F(Period, YearMonthAndDateDialogs) {
  // 2050 is refused and the year asked again, then 13 is refused and the month asked again; the
  // date returned is the first of the month.
  plain().fields = {"2050", "2024", "13", "03"};
  std::string y, m;
  int64_t date = 0;
  ASSERT_TRUE(shell::getAnLuna(rt, "Perioada", y, m, &date));
  EXPECT_EQ(y + m, "202403");
  EXPECT_EQ(date, d(2024, 3, 1));
  EXPECT_EQ(plain().shown[0], "Eroare interval ! Trebuie sa fie >= 1950 si <= 2049");
  EXPECT_EQ(plain().shown[1], "Luna incorecta !");
  plain().fields = {"31/02/2024", "29/02/2024"};
  int64_t one = d(2024, 1, 1);
  ASSERT_TRUE(shell::getData(rt, "Data", "Data: XXXXXXXX", one));
  EXPECT_EQ(one, d(2024, 2, 29));
  int64_t empty = 0;
  // A blank answer is accepted here, where the date passed in was already empty.
  plain().fields = {"  /  /    "};
  ASSERT_TRUE(shell::getData(rt, "Data", "Data: XXXXXXXX", empty));
  EXPECT_EQ(empty, 0);
}
