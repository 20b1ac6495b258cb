// The calendar on the virtual console (today is 15 March 2024): moves by
// days, weeks, months and years from an anchor day, the month's layout, the
// date typed into a date field or in the picker's format, and the buttons
// that type only the year or the year and month.
#include "desk_fixture.h"

namespace {

using xb::Value;

class Calendar : public desktest::DeskScreen {
 protected:
  // The date the picker types after the keys and Enter, opened on the date.
  std::string picked(const std::string& date, const std::string& keys, const std::string& format = "aaaa.ll.zz") {
    vt->type(keys + "{Enter}");
    ev("Z_HCALENDAR(2, 10, '" + date + "', '" + format + "')");
    std::string t = typedText();
    return t.empty() ? t : t.substr(1);
  }
};

TEST_F(Calendar, MovesFromTheAnchorDay) {
  struct Case {
    const char* from;
    const char* keys;
    const char* to;
  } cases[] = {
      {"2024.01.31", "{PgDn}", "2024.02.29"},
      {"2024.01.31", "{PgDn}{PgDn}", "2024.03.31"},  // the anchor's day comes back
      {"2023.01.31", "{PgDn}", "2023.02.28"},
      {"2024.03.31", "{PgUp}", "2024.02.29"},
      {"2024.02.29", "{Ctrl-PgUp}", "2023.02.28"},
      {"2024.02.29", "{Ctrl-PgDn}{Ctrl-PgDn}{Ctrl-PgDn}{Ctrl-PgDn}", "2028.02.29"},
      {"2024.01.31", "{Right}", "2024.02.01"},
      {"2024.03.04", "{Left}", "2024.03.03"},  // Monday back to Sunday
      {"2024.03.15", "{Up}", "2024.03.08"},
      {"2024.12.29", "{Down}", "2025.01.05"},
      {"2024.01.30", "{Right}{PgDn}", "2024.02.29"},  // a day move makes a new anchor
      {"2020.06.10", "{Home}", "2024.03.15"},
      {"", "", "2024.03.15"},  // an empty date opens on today
      {"2024.13.45", "", "2024.03.15"},
  };
  for (auto& c : cases) EXPECT_EQ(picked(c.from, c.keys), c.to) << c.from << " " << c.keys;
  // Esc types nothing.
  vt->type("{Right}{Esc}");
  ev("Z_HCALENDAR(2, 10, '2024.01.01', 'aaaa.ll.zz')");
  EXPECT_EQ(typedText(), "");
}

TEST_F(Calendar, MonthLaidOutMondayFirst) {
  // September 2024 begins on a Sunday: its 30 days take six week rows.
  picked("2024.09.01", "{F12}");
  ASSERT_EQ(snaps.size(), 1u);
  // The window is at row 2, column 10: title row 3, heading row 5, weeks rows 6 to 11.
  EXPECT_NE(snaps[0][3].find("septembrie 2024"), std::string::npos) << snaps[0][3];
  EXPECT_EQ(snaps[0][5].substr(11, 21), "  L  M  M  J  V  S  D");
  EXPECT_EQ(snaps[0][6].substr(12, 20), std::string(18, ' ') + " 1");
  EXPECT_EQ(snaps[0][7].substr(12, 2), " 2");
  EXPECT_EQ(snaps[0][11].substr(12, 5), "30   ");
  // The selected day is highlighted, today has its own colour: 1 March 2024
  // is a Friday (row 6, columns 24-25), the 15th two rows under it.
  std::vector<std::string> attrs;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) == "<" && attrs.empty())
      for (int r = 0; r < 25; ++r) attrs.push_back(vt->attrs(r));
    return Value();
  });
  picked("2024.03.01", "");
  ASSERT_FALSE(attrs.empty());
  const char selected = attrs[6][24], normal = attrs[6][27], today = attrs[8][24];
  EXPECT_NE(selected, normal);
  EXPECT_NE(today, normal);
  EXPECT_NE(today, selected);
  EXPECT_EQ(attrs[8][27], normal);
}

TEST_F(Calendar, ButtonsTypeTheYearOrTheMonth) {
  vt->set_mouse(true);
  // Find the buttons once, then click them.
  picked("2024.05.20", "{F12}");
  ASSERT_EQ(snaps.size(), 1u);
  auto find = [&](const std::string& label) -> std::pair<int, int> {
    for (int r = 23; r <= 24; ++r)
      if (size_t c = snaps[0][size_t(r)].find(label); c != std::string::npos) return {r, (int)c};
    return {-1, -1};
  };
  auto [lr, lc] = find("Lu");
  auto [ar, ac] = find("An");
  ASSERT_GE(lr, 0) << snaps[0][23] << "|" << snaps[0][24];
  ASSERT_GE(ar, 0);
  EXPECT_EQ(find("Zi").first, lr) << "the day button is offered too";
  auto click = [&](int r, int c) { return "{LeftDown " + std::to_string(r) + "," + std::to_string(c) + "}"; };
  vt->type("{Right}" + click(lr, lc));
  ev("Z_HCALENDAR(2, 10, '2024.05.20', 'aaaa.ll.zz')");
  EXPECT_EQ(typedText(), "^2024.05");
  vt->type("{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}{PgDn}" + click(ar, ac));
  ev("Z_HCALENDAR(2, 10, '24.05.20', 'aa.ll.zz')");
  EXPECT_EQ(typedText(), "^25");
  // A click on a day selects it, a double click accepts it.
  vt->type("{LeftDown 7,16}{LeftDouble 7,16}");
  ev("Z_HCALENDAR(2, 10, '2024.05.20', 'aaaa.ll.zz')");
  EXPECT_EQ(typedText(), "^2024.05.07");
}

// Dragged by its title the calendar takes its days along: a double click on
// a day at the new place accepts that day, the day moves highlight there, and
// the next opening without a position comes up where it was left.
TEST_F(Calendar, DraggedWithItsDays) {
  vt->set_mouse(true);
  // At (2, 10) the title is on row 3; 7 May 2024 ends up 3 rows and 5 columns further.
  vt->type(
      "{LeftDown 3,20}{MouseMove 5,22}{MouseMove 6,25}{LeftUp 6,25}{Right}{F12}{LeftDown 10,21}{LeftDouble 10,21}");
  ev("Z_HCALENDAR(2, 10, '2024.05.20', 'aaaa.ll.zz')");
  EXPECT_EQ(typedText(), "^2024.05.07");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snaps[0][6].find("mai 2024"), std::string::npos) << snaps[0][6];
  EXPECT_EQ(snaps[0][8].substr(16, 21), "  L  M  M  J  V  S  D");
  vt->type("{F12}{Esc}");
  ev("Z_HCALENDAR(NIL, NIL, '2024.05.20', 'aaaa.ll.zz')");
  EXPECT_EQ(snaps.back()[8].substr(16, 21), "  L  M  M  J  V  S  D");
}

TEST_F(Calendar, TypesTheDateIntoADateField) {
  rt.declarePublic("D", Value::date(xb::julianFromYmd(2024, 2, 28)));
  auto g = field("D", 1, 2, "@D", "{|| Z_CALENDAR()}");
  form({g}, "{F1}{Right}{Enter}{Enter}");
  EXPECT_EQ(rt.getVar("D").asDate(), xb::julianFromYmd(2024, 2, 29));
  // Esc leaves the field, but the next opening starts from the date shown last.
  form({g}, "{F1}{PgDn}{Esc}{Enter}");
  EXPECT_EQ(rt.getVar("D").asDate(), xb::julianFromYmd(2024, 2, 29));
  rt.setVar("D", Value::date(0));
  form({g}, "{F1}{Enter}{Enter}");
  EXPECT_EQ(rt.getVar("D").asDate(), xb::julianFromYmd(2024, 3, 29));
}

TEST_F(Calendar, OutsideADateFieldOnlyEscCloses) {
  size_t before = tones();
  vt->type("{Right}{Enter}{Esc}");
  EXPECT_TRUE(ev("Z_CALENDAR()").isNil());
  EXPECT_EQ(tones() - before, 1u);
  EXPECT_EQ(typedText(), "");
  // Opened from inside itself it only beeps.
  frame::setKey(frame::globalKeys(rt), frame::newKey(-18, "", frame::block(rt, "{|| Z_CALENDAR()}")));
  before = tones();
  vt->type("{Shift-F9}{Esc}");
  EXPECT_TRUE(ev("Z_CALENDAR()").isNil());
  EXPECT_EQ(tones() - before, 1u);
}

TEST_F(Calendar, FirstDayOfThePreviousMonth) {
  EXPECT_EQ(ev("DTOS(FDOPM(STOD('20240331')))").asString(), "20240201");
  EXPECT_EQ(ev("DTOS(FDOPM(STOD('20240115')))").asString(), "20231201");
}

// The month pick list: a pull-down of the twelve months opened on the
// field's month; the choice is typed into the field (cleared first), with
// Enter when asked.
TEST_F(Calendar, MonthPickListTypesTheChosenMonth) {
  vt->type("{Down}{Down}{Down}{Down}{Enter}");
  EXPECT_TRUE(ev("X_HLUNA(5, 10, '03', .T.)").asBool());
  EXPECT_EQ(typedText(), "^07\r");
  vt->type("{Esc}");
  EXPECT_FALSE(ev("X_HLUNA(5, 10, '11')").asBool());
  EXPECT_EQ(typedText(), "");
}

}  // namespace

namespace {

// Without a format the picker types the date as the system writes dates,
// as Z_DTOC does without one; a date given as text is read that way too.
TEST_F(Calendar, WithoutAFormatThePickerTypesTheSystemDate) {
  EXPECT_EQ(picked("", "{Right}", ""), "16/03/2024");
  EXPECT_EQ(picked("20/05/2024", "{Right}", ""), "21/05/2024");
}

}  // namespace
