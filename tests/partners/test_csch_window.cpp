// The rates window driven by keys: add, edit, delete and the listing from
// its bar, the latest rate drawn near the foot of the list; the listing in
// date order as a table of the rates in force; the pick list's keys.
#include <sstream>

#include "console/getfield.h"
#include "fixture.h"
#include "output/output.h"
#include "partners/csch.h"
#include "xbase/dates.h"
#include "support/print_setup.h"

namespace {

using xb::Value;

class RatesWindow : public partnerstest::Screens {
 protected:
  std::vector<std::string> viewed;  // the lists printed to the screen

  void SetUp() override {
    Screens::SetUp();
    snapOnF12();
    addTerms({{partners::kCurrencyRubric, "EUR"}, {partners::kCurrencyRubric, "USD"}});
    rt.declarePublic("DATACURENTA", Value::date(xb::dateFromDtos("20240115")));
    // A printer and its paper for the print dialog; the list shown on the screen is kept, not viewed.
    ev(testsupport::printerAndPaper("A4", 136));
    output::state(rt).viewStandIn = [this](const output::ViewedList& v) {
      viewed.push_back(texttest::readFile(v.file));
    };
  }
  // Currency, date (yyyymmdd), operation rate, revaluation rate.
  using Rate = std::tuple<std::string, std::string, double, double>;
  void rates(const std::vector<Rate>& rows) {
    std::vector<partnerstest::Row> r;
    for (auto& [cur, date, rate, rev] : rows)
      r.push_back({{"MONEDA", cur}, {"DATAC", date}, {"CURS", std::to_string(rate)}, {"CURSREV", std::to_string(rev)}});
    addRows("csch", r);
  }
  // The live rows as "EUR 20240115 4.980000 0.000000", in record order.
  std::vector<std::string> stored() {
    xdb::workAreas(rt).closeAll();
    std::vector<std::string> out;
    dbf::Table t(dir + "CSCH.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      char buf[64];
      snprintf(buf, sizeof buf, "%s %s %.6f %.6f", t.getString(size_t(t.fieldIndex("MONEDA"))).c_str(),
               t.getString(size_t(t.fieldIndex("DATAC"))).c_str(), t.getNumber(size_t(t.fieldIndex("CURS"))),
               t.getNumber(size_t(t.fieldIndex("CURSREV"))));
      out.push_back(buf);
    }
    return out;
  }
  // The body of a table listing: the lines after the headings.
  static std::vector<std::string> body(const std::string& list) {
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& line : words(list)) {
      if (line.rfind("Data EUR USD", 0) == 0)
        started = true;
      else if (started && !line.empty())
        out.push_back(line);
    }
    return out;
  }
  bool shown(size_t snap, const std::string& text) {
    if (snap >= snaps.size()) return false;
    for (auto& l : snaps[snap])
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// From the bar, which opens on "Adaugare": two rates added in one run of
// the form (the second keeps the date of the first), the rate of one edited
// (10 % away from the day before: refused once, then taken), that row
// deleted, and the listing printed to the screen.
TEST_F(RatesWindow, AddEditDeleteAndListFromTheBar) {
  rates({{"EUR", "20240102", 4.97, 0}, {"USD", "20240103", 4.5, 0}});
  const std::string add = "{Enter}{Enter}{Enter}EUR4.98{Enter}{Enter}USD4.6{Enter}{Esc}{Esc}{Esc}";
  const std::string edit = "{Left}{Enter}{Enter}{Ctrl-Y}5.5{Enter}{Enter}{Esc}";
  const std::string erase = "{Right}{Right}{Enter}{Enter}D{Enter}{Esc}";
  const std::string list = "{Right}{Enter}{Enter}{Ctrl-W}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{Esc}{F12}{Esc}";
  later();
  run("OP_CSCH()", add + edit + erase + list);
  EXPECT_EQ(stored(), (std::vector<std::string>{"EUR 20240102 4.970000 0.000000", "USD 20240103 4.500000 0.000000",
                                                "EUR 20240115 4.980000 0.000000"}));
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Curs actual difera semnificativ de cursul precedent"),
            errors.end());
  // One log entry for each row written, the edit and the delete.
  std::vector<std::string> entries;
  for (auto& e : log())
    if (e.find("Cursuri de schimb") != std::string::npos) entries.push_back(e.substr(0, 2));
  EXPECT_EQ(entries, (std::vector<std::string>{"A>", "A>", "E>", "S>"}));
  ASSERT_EQ(viewed.size(), 1u);
  EXPECT_EQ(body(viewed[0]),
            (std::vector<std::string>{"0.000000 0.000000", "02/01/2024 4.970000 -", "03/01/2024 - 4.500000",
                                      "15/01/2024 4.980000 -", "4.980000 4.500000"}))
      << viewed[0];
  // After the pull-down is put away the list shows the rows as they are now.
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_TRUE(shown(0,
                    "2024.01.15\xB3"
                    "EUR   \xB3   4.980000"));
  EXPECT_FALSE(shown(0, "USD   \xB3   5.500000"));
}

// A rate added under the open pull-down leaves the pull-down whole over the
// repainted list; a listing leaves the cursor on the row it was on.
TEST_F(RatesWindow, ThePullDownStaysWholeAndTheCursorStaysThroughAListing) {
  rates({{"EUR", "20240102", 4.97, 0}, {"USD", "20240103", 4.5, 0}});
  std::vector<uint32_t> current;  // the row of the window after the add, and after the listing
  onF11 = [&] { current.push_back(xdb::workAreas(rt).area(frame::slotOf(rt, "csch"))->table->recno()); };
  later();
  run("OP_CSCH()",
      "{Enter}{Enter}{Enter}USD4.6{Enter}{Esc}{Esc}{F12}{Esc}{F11}{Right}{Right}{Enter}{Enter}"
      "{Ctrl-W}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{Esc}{F11}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  for (const char* item :
       {"Adaugare curs operatie", "Preluare curs operatie de la BNR", "Preluare curs reevaluare de la BNR"})
    EXPECT_TRUE(shown(0, std::string(" ") + item + " ")) << item;
  ASSERT_EQ(viewed.size(), 1u);
  EXPECT_EQ(current, (std::vector<uint32_t>{3, 3}));
}

// The window opens in date order on the latest rate, drawn on list row
// 11 (the screen's last row less 13), with the earlier rates above it.
TEST_F(RatesWindow, OpensOnTheLatestRateWithTheEarlierOnesAbove) {
  std::vector<Rate> rows;
  for (int d = 1; d <= 20; ++d) {
    char date[9];
    snprintf(date, sizeof date, "202402%02d", d);
    rows.push_back({d % 2 ? "EUR" : "USD", date, 4.9 + d / 1000.0, 0});
  }
  rates(rows);
  later();
  run("OP_CSCH()", "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  const int listTop = 9;  // the window's frame, headings and their line first
  EXPECT_EQ(snaps[0][size_t(listTop + 10)].substr(1, 10), "2024.02.20");
  EXPECT_EQ(snaps[0][size_t(listTop)].substr(1, 10), "2024.02.10");
  EXPECT_EQ(snaps[0][size_t(listTop + 11)].substr(1, 10), "          ");
}

// The table of the date order: an opening row for the day before the
// first date listed, a row per date of the rows the filters pass and a
// closing row; a cell shows the rate in force, looked up past the filter,
// or "-" when it was not set that day. The revaluation listing takes only
// the rows that have a revaluation rate and leaves no filter behind.
TEST_F(RatesWindow, TheDateOrderListingIsATableOfTheRatesInForce) {
  rates({{"EUR", "20231229", 4.96, 4.965},
         {"EUR", "20240102", 4.97, 0},
         {"USD", "20240103", 4.5, 0},
         {"EUR", "20240105", 0, 4.98},
         {"EUR", "20240110", 5.01, 5.02}});
  const std::string toScreen = "{Ctrl-W}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{Esc}";
  std::string filterAfter = "unseen";
  onF11 = [&] { filterAfter = xdb::workAreas(rt).area(frame::slotOf(rt, "csch"))->filterText; };
  later();
  run("OP_CSCH()", "2024{Right}{Right}{Enter}{Enter}" + toScreen + "{Enter}{Down}{Enter}" + toScreen +
                       "{F11}{Ctrl-Y}{Ctrl-Right}{Enter}{Up}{Enter}" + toScreen + "{Esc}");
  ASSERT_EQ(viewed.size(), 3u);
  EXPECT_EQ(body(viewed[0]),
            (std::vector<std::string>{"4.960000 0.000000", "02/01/2024 4.970000 -", "03/01/2024 - 4.500000",
                                      "05/01/2024 - -", "10/01/2024 5.010000 -", "5.010000 4.500000"}))
      << viewed[0];
  EXPECT_EQ(body(viewed[1]), (std::vector<std::string>{"4.965000 0.000000", "05/01/2024 4.980000 -",
                                                       "10/01/2024 5.020000 -", "5.020000 0.000000"}))
      << viewed[1];
  // In currency order, the simple list of every row.
  const std::vector<std::string> lines = words(viewed[2]);
  for (const char* line :
       {"29/12/2023 1 EUR = 4.960000 LEI", "05/01/2024 1 EUR = 0.000000 LEI", "03/01/2024 1 USD = 4.500000 LEI"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << viewed[2];
  // The revaluation listing left the table without a filter.
  EXPECT_EQ(filterAfter, "");
}

// The selective delete takes the rows the column filters pass, no others.
TEST_F(RatesWindow, TheSelectiveDeleteTakesOnlyTheRowsTheFiltersPass) {
  rates({{"EUR", "20240102", 4.97, 0}, {"USD", "20240103", 4.5, 0}, {"USD", "20240104", 4.51, 0}});
  later();
  run("OP_CSCH()", "{Ctrl-Right}USD{Right}{Enter}{Down}{Enter}D{Enter}{Esc}{Esc}");
  EXPECT_EQ(stored(), (std::vector<std::string>{"EUR 20240102 4.970000 0.000000"}));
  // A "N" keeps them.
  rates({{"USD", "20240103", 4.5, 0}});
  later();
  run("OP_CSCH()", "{Right}{Enter}{Down}{Enter}N{Enter}{Esc}{Esc}");
  EXPECT_EQ(stored().size(), 2u);
}

// The forms by name, as a script calls them over the table it opened: the
// operation form and the revaluation form, each with its own rate.
TEST_F(RatesWindow, TheFormsByNameShowTheirOwnRate) {
  rates({{"EUR", "20240102", 4.97, 4.98}});
  rt.declarePublic("X_OPER", Value::string("E"));
  for (const char* f : {"MONEDA", "DATAC", "CURS", "CURSREV", "ORD", "NB_UPD"})
    rt.declarePublic(std::string("CSCH_") + f, Value());
  run("Z_USEALIAS('csch'), CSCH_READ(), CSCH_GETS()", "{F12}{Esc}");
  run("CSCH_GETSREV()", "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_TRUE(shown(0, "MODIFICARE CURS DE SCHIMB OPERATIE"));
  EXPECT_TRUE(shown(0, "EUR =  4.970000 LEI"));
  EXPECT_TRUE(shown(0, "din ziua bancara precedenta"));
  EXPECT_TRUE(shown(1, "MODIFICARE CURS DE SCHIMB REEVALUARE"));
  EXPECT_TRUE(shown(1, "EUR =  4.980000 LEI"));
  EXPECT_TRUE(shown(1, "din ziua bancara respectiva"));
}

// Enter chooses only with an enter mode, which also decides what is typed;
// Alt A adds a rate only with one; F10 offers the operations the keys give.
TEST_F(RatesWindow, ThePickListsKeysFollowItsEnterMode) {
  rates({{"EUR", "20240102", 4.97, 0}, {"USD", "20240103", 4.5, 0}});
  struct Case {
    const char* enterMode;
    const char* keys;
    std::string typed;
  } cases[] = {
      {"NIL", "{Enter}{Alt-A}{Esc}", ""},  // Enter and Alt A are no keys of a list that only shows
      {".T.", "{Enter}", "^EUR|"},
      {".F.", "{Down}{Enter}", "^USD"},
      {"{|| STR(CURS, 9, 6) + CHR(13)}", "{Enter}", "^ 4.970000|"},
  };
  for (auto& c : cases) {
    run(std::string("HLP_CSCH(5, 10, 20, ") + c.enterMode + ")", c.keys);
    EXPECT_EQ(partnerstest::typedAhead(rt), c.typed) << c.enterMode;
  }
  // Given a currency, only its rates, positioned by the start key.
  run("HLP_CSCH(5, 10, 20, .T., 'USD')", "{F12}{Esc}");
  EXPECT_TRUE(shown(0, "USD"));
  EXPECT_FALSE(shown(0, "EUR\xB3"));
  // The F10 menu: the bank pages always, the add only with an enter mode.
  run("HLP_CSCH(5, 10, 20, NIL)", "{F10}{F12}{Esc}{Esc}");
  run("HLP_CSCH(5, 10, 20, .T.)", "{F10}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_TRUE(shown(1, "Vizualizare cursuri de schimb"));
  EXPECT_FALSE(shown(1, "Adaugare curs de schimb"));
  EXPECT_TRUE(shown(2, "Adaugare curs de schimb"));
  // F1 on the currency column: the currencies of the dictionary.
  run("HLP_CSCH(5, 10, 20, .T.)", "{F1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_TRUE(shown(3,
                    "Moneda\xB3"
                    "Denumire"));
  // Alt A adds a rate; the list goes on over the table with it.
  run("HLP_CSCH(5, 10, 20, .T.)", "{Alt-A}{Ctrl-Y}16012024EUR5.01{Enter}{Esc}{Esc}{Esc}");
  EXPECT_EQ(partnerstest::typedAhead(rt), "");
  EXPECT_EQ(stored().back(), "EUR 20240116 5.010000 0.000000");
}

// Called by F1 from a form field without a start key, the list opens on
// the field's value (a currency: its latest rate); a start key comes first.
TEST_F(RatesWindow, ThePickListOpensOnTheCallingFieldsValue) {
  rates({{"EUR", "20240102", 4.97, 0}, {"USD", "20240103", 4.5, 0}, {"USD", "20240110", 4.55, 0}});
  struct Case {
    Value field;
    const char* args;
    std::string typed;
  } cases[] = {
      {Value::string("usd"), "", "^ 4.550000|"},
      {Value::string("USD"), ", NIL, 'EUR'", "^ 4.970000|"},
      {Value::number(4.5, 0, 6), "", "^ 4.970000|"},  // a rate field gives no place: the first row
  };
  for (auto& c : cases) {
    rt.declarePublic("T_FIELD", c.field);
    con::GetPtr g = con::GetField::make(rt, 1, 1, ev("{|x| IIF(x == NIL, T_FIELD, T_FIELD := x)}"), "T_FIELD", "");
    con::readState(rt).active = g;
    run(std::string("HLP_CSCH(5, 10, 20, {|| STR(CURS, 9, 6) + CHR(13)}") + c.args + ")", "{Enter}");
    con::readState(rt).active = nullptr;
    EXPECT_EQ(partnerstest::typedAhead(rt), c.typed) << c.args;
  }
}

}  // namespace

namespace {

// F1 on the date column's filter: the calendar's day is typed as the column
// writes dates, so the filter keeps that day's rates.
TEST_F(RatesWindow, TheCalendarOnTheDateColumnFiltersByTheDayChosen) {
  const int64_t today = rt.clock().today();
  int y, m, d;
  xb::ymdFromJulian(today, y, m, d);
  char day[16], shown[16];
  snprintf(day, sizeof day, "%04d%02d%02d", y, m, d);
  snprintf(shown, sizeof shown, "%04d.%02d.%02d", y, m, d);
  rates({{"EUR", "20000103", 4.1, 0}, {"EUR", day, 4.97, 0}});
  later();
  run("OP_CSCH()", "{F1}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string all;
  for (auto& l : snaps[0]) all += l + "\n";
  EXPECT_NE(all.find(std::string(shown) + "\xb3" + "EUR"), std::string::npos) << all;
  EXPECT_EQ(all.find("2000.01.03"), std::string::npos) << all;
}

}  // namespace
