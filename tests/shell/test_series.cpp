// Number ranges: the range that holds a document, across a turn of the year
// too; the last numbers of ranges left open; the messages of a number
// outside its range; the pick list of the ranges a date allows.
#include "../output/text_fixture.h"
#include "services/fixture.h"
#include "shell/x2.h"
#include "xbase/dates.h"
#include "xbase/text.h"

namespace {

using xb::Value;

struct Range {
  const char* from;
  const char* to;
  const char* journal;
  const char* type;
  const char* series;
  const char* rs1;
  const char* rs2;
  const char* fac1;
  const char* fac2;
  const char* text;
  const char* epi = "";
};

class Ranges : public texttest::TextScreen {
 protected:
  std::vector<int> selected;
  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    // The ranges are a user file the installation defines: here with the
    // fields and orders the routines read.
    using namespace dbf;
    s.declare({"x2",
               "X2",
               "",
               "Numerotare documente",
               "",
               {dateField("SX2A1"), dateField("SX2A2"), charField("SX2B1", 4), charField("SX2C0", 2),
                charField("SX2D0", 3), charField("SX2D1", 12), charField("SX2D2", 12), charField("SX2E1", 10),
                charField("SX2E2", 10), charField("SX2EPI", 2), charField("SX2O", 60), numField("NB_UPD", 3)},
               {{"X21", "SX2B1+STR(YEAR(SX2A1),4)"},
                {"X22", "SX2B1+DTOS(SX2A1)"},
                {"X23", "SX2B1+SX2D0+SX2D1"},
                {"X24", "SX2B1+SX2E1+SX2EPI"}}});
  }
  void SetUp() override {
    TextScreen::SetUp();
    rt.settings.confirm = true;
    add({
        {"20250101", "", "MV", "F ", "AB", "0001", "", "000001", "", "AB deschisa"},
        {"20250601", "20251231", "MV", "F ", "AB", "0500", "", "000800", "", "AB a doua"},
        {"20251201", "20260228", "MV", "FA", "ZZ", "", "", "002000", "002999", "peste an"},
        {"20260101", "", "MV", "F ", "CD", "0001", "0100", "003000", "", "CD"},
        {"20250101", "", "MR", "F ", "AB", "0001", "", "000001", "", "alt jurnal"},
    });
  }
  void add(const std::vector<Range>& ranges) {
    EXPECT_TRUE(ev("Z_USEALIAS('x2')").asBool());
    dbf::Table& t = table();
    EXPECT_TRUE(t.lockTable());
    auto put = [&](const char* f, const char* v) { t.putString(size_t(t.fieldIndex(f)), v); };
    for (auto& r : ranges) {
      t.appendBlank();
      t.putDate(size_t(t.fieldIndex("SX2A1")), r.from);
      if (*r.to) t.putDate(size_t(t.fieldIndex("SX2A2")), r.to);
      put("SX2B1", r.journal);
      put("SX2C0", r.type);
      put("SX2D0", r.series);
      put("SX2D1", r.rs1);
      put("SX2D2", r.rs2);
      put("SX2E1", r.fac1);
      put("SX2E2", r.fac2);
      put("SX2O", r.text);
      put("SX2EPI", r.epi);
    }
    t.commit();
    t.unlockAll();
  }
  dbf::Table& table() { return *xdb::workAreas(rt).area(frame::slotOf(rt, "x2"))->table; }
  std::string current() {
    dbf::Table& t = table();
    return t.eof() ? "" : std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SX2O")))));
  }
  // Puts x2 on the range with this text.
  void on(const std::string& text) {
    dbf::Table& t = table();
    for (t.goTop(); !t.eof() && current() != text; t.skip(1)) {}
    ASSERT_FALSE(t.eof()) << text;
  }
  static int64_t day(const char* s) { return xb::dateFromDtos(s); }
  // The user-file slots stand in for the engine: X2 is slot 13.
  void userFileSlots() {
    rt.registerFunction("SAL_FINDEX",
                        [](xb::Runtime&, xb::Args& a) { return Value::number(a.str(0) == "X2" ? 13 : 0); });
    rt.registerFunction("X_SETFIS", [this](xb::Runtime&, xb::Args& a) {
      selected.push_back(int(a.integer(0)));
      return Value::number(0);
    });
    rt.declarePublic("X_INDEX", Value::number(4));
  }
  std::string typed() {
    std::string s;
    for (int k; (k = con().inkey()) != 0;)
      s += k == con::key::ClearField ? std::string("^") : k == con::key::Enter ? "<Enter>" : std::string(1, char(k));
    return s;
  }
};

TEST_F(Ranges, TheRangeThatHoldsADocumentAndTheTestsItPassed) {
  struct Case {
    const char* journal;
    const char* date;
    const char* docType;
    const char* series;
    const char* rs;
    const char* fac;
    bool found;
    const char* range;    // the range found
    const char* message;  // for one not found
  } cases[] = {
      {"MV", "20250310", "F ", "AB", "0100", "000050", true, "AB deschisa", ""},
      // The first range's special numbers end before the second's begin.
      {"MV", "20250701", "F ", "AB", "0600", "000900", true, "AB a doua", ""},
      {"MV", "20250701", "F ", "AB", "0600", "000100", false, "", "Nr.fac.in afara intervalului!"},
      {"MV", "20250701", "F ", "AB", "0450", "000900", false, "", "Nr.fac.in afara intervalului!"},
      {"MV", "20250301", "F ", "AB", "0600", "000900", false, "", "Nr.regim sp.in afara intervalului!"},
      // No special-regime number is asked of a range of type FA.
      {"MV", "20251215", "FA", "ZZ", "", "002100", true, "peste an", ""},
      // Only the ranges declared in the date's year are searched: one begun the year before is not.
      {"MV", "20260115", "FA", "ZZ", "", "002100", false, "",
       "Nu exista interval declarat pt.nr.serie regim sp. ZZ/15.01.2026!"},
      {"MV", "20260301", "F ", "AB", "0200", "000300", false, "",
       "Nu exista interval declarat pt.nr.serie regim sp. AB/01.03.2026!"},
      {"MV", "20260115", "F ", "CD", "0100", "003000", true, "CD", ""},
      {"MV", "20260115", "F ", "CD", "0101", "003000", false, "", "Nr.regim sp.in afara intervalului!"},
      {"MV", "20260115", "F ", "QQ", "0001", "000001", false, "",
       "Nu exista interval declarat pt.nr.serie regim sp. QQ/15.01.2026!"},
      {"MR", "20240115", "F ", "AB", "0001", "000001", false, "",
       "Nu exista interval declarat pt.nr.serie regim sp. AB/15.01.2024!"},
  };
  for (auto& c : cases) {
    on("CD");
    std::string flags;
    const bool found = shell::x2Search2(rt, flags, c.journal, day(c.date), c.docType, c.series, c.rs, c.fac);
    EXPECT_EQ(found, c.found) << c.date << " " << c.series << " " << c.fac;
    if (found)
      EXPECT_EQ(current(), c.range) << c.date << " " << c.series;
    else {
      EXPECT_EQ(current(), "CD") << "back on its record";
      EXPECT_EQ(shell::x2MesErrNrDoc(flags, day(c.date), c.series), c.message) << c.date << " " << c.fac;
    }
  }
  // The series and date alone, through the names scripts call.
  EXPECT_TRUE(ev("(f := '', X2_1SRINT(@f, 'MV', STOD('20251215'), 'ZZ'))").asBool());
  EXPECT_EQ(ev("f").asString(), "sd");
  EXPECT_EQ(current(), "peste an");
  EXPECT_FALSE(ev("X2_1SRINT('', 'MR', STOD('20260210'), 'ZZ')").asBool());
  struct Search1 {
    const char* journal;
    const char* date;
    const char* series;
    bool found;
  } searches[] = {
      // Ranges begun in 2025 hold no date of 2026, even those valid past the year.
      {"MV", "20260210", "ZZ", false},  // valid until 2026-02-28
      {"MV", "20260105", "AB", false},  // open since 2025
      {"MR", "20260105", "AB", false},  // another journal's range, open since 2025
      {"MR", "20251231", "AB", true},
      {"MV", "20260105", "CD", true},
  };
  for (auto& c : searches) {
    on("CD");
    rt.setVar("F", Value::string(""));
    EXPECT_EQ(ev(std::string("X2_1SRINT(@F, '") + c.journal + "', STOD('" + c.date + "'), '" + c.series + "')").asBool(),
              c.found)
        << c.journal << " " << c.date << " " << c.series;
    if (!c.found) {
      EXPECT_EQ(current(), "CD");
    }
  }
}

TEST_F(Ranges, AnOpenEndStopsBeforeTheNextRangeOfItsKind) {
  struct Case {
    const char* range;
    const char* lastRs;
    const char* lastFac;
  } cases[] = {
      {"AB deschisa", "0499", "000799"},  // the next of its series begins at 0500, the next of its journal at 000800
      {"AB a doua", "9999", "001999"},    // none after it in the series; the journal's next begins at 002000
      {"peste an", "999999999999", "002999"},  // an empty first number; a last invoice number given
      {"CD", "0100", "999999"},
      {"alt jurnal", "9999", "999999"},  // ranges of another journal do not bound it
  };
  for (auto& c : cases) {
    on(c.range);
    const uint32_t rec = table().recno();
    EXPECT_EQ(ev("X2_MAXNRRS()").asString(), c.range == std::string("peste an") ? "" : c.lastRs) << c.range;
    EXPECT_EQ(shell::x2MaxNrDoc(rt), c.lastFac) << c.range;
    EXPECT_EQ(table().recno(), rec);
  }
}

// The next range that an open end stops before: for the invoice numbers the
// records that repeat the first number with the same distinction are passed
// over, another distinction ends the range; special-regime numbers pass over
// nothing.
TEST_F(Ranges, ARangeDeclaredAgainAndADisorderedFile) {
  add({{"20270101", "", "MV", "F ", "AB", "0001", "", "000001", "", "AB din nou"},
       {"20270101", "", "MV", "F ", "GH", "0001", "", "000800", "", "GH alta distinctie", "02"},
       {"20270101", "", "MV", "F ", "EF", " 600", "", "005000", "", "EF"},
       {"20270101", "", "MV", "F ", "EF", "0100", "", "006000", "", "EF doi"}});
  struct Case {
    const char* range;
    const char* lastRs;
    const char* lastFac;
  } cases[] = {
      {"AB deschisa", "0000", "000799"},  // ended by its series' next declaration of 0001
      {"AB din nou", "0499", "000799"},
      {"AB a doua", "9999", "000799"},  // 000800 declared again with another distinction
      {"GH alta distinctie", "9999", "001999"},
  };
  for (auto& c : cases) {
    on(c.range);
    EXPECT_EQ(shell::x2MaxNrRs(rt), c.lastRs) << c.range;
    EXPECT_EQ(shell::x2MaxNrDoc(rt), c.lastFac) << c.range;
  }
  on("EF");
  servicestest::expectEnd([&] { shell::x2MaxNrRs(rt); }, "incoerenta in fisierul Numerotare dcumente");
}

TEST_F(Ranges, TheLastGroupOfDigitsDecreasesByOne) {
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"F-0100/A", "F-0099/A"}, {"0001", "0000"}, {"0000", "9999"}, {"A10B", "A09B"}, {"ABC", "ABC"}, {"", ""}})
    EXPECT_EQ(ev("X_DECRNRDOC('" + in + "')").asString(), out) << in;
}

TEST_F(Ranges, ThePickListShowsTheRangesOfTheDateAndTypesTheSeries) {
  userFileSlots();
  snapOnF12();
  ev("q := {=>}");
  ev("q['NRJUR'] := 'MV'");
  ev("q['DATADOC'] := STOD('20250701')");
  // Without a choice typed, x2 is left on the range chosen.
  vt->type("{F12}{Enter}");
  EXPECT_TRUE(ev("HLP_NRRS(q)").asBool());
  EXPECT_EQ(current(), "AB deschisa");
  EXPECT_EQ(typed(), "");
  ASSERT_EQ(snaps.size(), 1u);
  std::string glass;
  for (auto& l : snaps[0]) glass += l + "\n";
  // Only the ranges of the journal valid on the day are listed.
  EXPECT_NE(glass.find("AB a doua"), std::string::npos) << glass;
  EXPECT_EQ(glass.find("peste an"), std::string::npos) << glass;
  EXPECT_EQ(glass.find("alt jurnal"), std::string::npos) << glass;
  EXPECT_NE(glass.find("RegSpecial 1"), std::string::npos) << glass;
  EXPECT_EQ(selected, (std::vector<int>{13, 4})) << "the caller's slot comes back";
  // The whole query opens it on the range that holds the document.
  ev("q['TIPD'] := 'F '");
  ev("q['INTRS'] := 'AB'");
  ev("q['NRRS'] := '0600'");
  ev("q['NRFAC'] := '000900'");
  on("CD");
  vt->type("{Enter}");
  EXPECT_TRUE(ev("HLP_NRRS(q)").asBool());
  EXPECT_EQ(current(), "AB a doua");
  // The series is typed, with Enter unless asked otherwise; Esc types nothing.
  for (auto [call, keys, text] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"HLP_NRRS(q, .T.)", "{Enter}", "^AB<Enter>"},
                                                                      {"HLP_NRRS(q, .F.)", "{Enter}", "^AB"},
                                                                      {"HLP_NRRS(q, .T.)", "{Esc}", ""}}) {
    vt->type(keys);
    EXPECT_TRUE(ev(call).asBool());
    EXPECT_EQ(typed(), text) << call << keys;
  }
  // F10 offers the operations menu, which only views.
  snaps.clear();
  vt->type("{F10}{F12}{Esc}{Esc}");
  EXPECT_TRUE(ev("HLP_NRRS(q)").asBool());
  ASSERT_EQ(snaps.size(), 1u);
  std::string menu;
  for (auto& l : snaps[0]) menu += l + "\n";
  EXPECT_NE(menu.find("Vizualizare            Alt V"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("Modificare"), std::string::npos) << menu;
}

}  // namespace
