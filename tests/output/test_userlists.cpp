// User lists from report forms: forms written byte by byte into the frm
// directory, the pieces of a form turned into listing parts (pictures, title
// lines, group keys as text, framed headings), the pick list of a screen's
// forms printing the one chosen over the table window with its groups and
// totals, and damaged forms refused or printed without harm.
#include "output/userlists.h"

#include <random>

#include "../support/collect_messages.h"
#include "../support/report_form.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "output/output.h"
#include "output/printobj.h"
#include "output/report.h"
#include "text_fixture.h"
#include "support/print_setup.h"

namespace {

using testforms::ReportForm;
using xb::Value;

class UserLists : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors;
  std::string listed;

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    using namespace dbf;
    s.declare({"art",
               "ART",
               "",
               "Articole",
               "",
               {charField("COD", 5), charField("DEN", 20), charField("GRUPA", 2), numField("VAL", 10, 2)},
               {}});
  }
  void SetUp() override {
    TextScreen::SetUp();
    testsupport::collectMessages(rt, errors);
    snapOnF12();
    ev(testsupport::printerAndPaper("A4", 160));
    ev("Z_USEALIAS('art', NIL, 'SW')");
    for (const char* r :
         {"'A1', 'Surub', 'G1', 10.5", "'A2', 'Piulita', 'G1', 2.25", "'A3', 'Saiba', 'G2', 4", "'B1', 'Cui', 'G2', 1"})
      ev("DBAPPEND(), AEVAL({" + std::string(r) + "}, {|v, i| FIELDPUT(i, v)})");
    ev("DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
    output::state(rt).viewStandIn = [this](const output::ViewedList& v) { listed = texttest::readFile(v.file); };
  }
  void form(const std::string& name, const std::string& bytes) { texttest::writeFile(dir + "FRM/" + name, bytes); }
  std::vector<std::string> headingOf(const Value& column) {
    std::vector<std::string> out;
    for (const Value& l : frame::itemsOf(output::ListColumn(column).heading())) out.push_back(l.asString());
    return out;
  }
  // Grouped by GRUPA, a value column totalled.
  static ReportForm byGroup() {
    ReportForm f;
    f.heading = "Articole pe grupe;" + std::string(60, 'X');
    f.group = "GRUPA";
    f.groupHeading = "Grupa";
    f.fields = {
        {5, 0, false, "COD", "Cod"}, {20, 0, false, "DEN", "Denumire;articol"}, {10, 2, true, "VAL", "Valoare"}};
    return f;
  }
  // The grouped form with the word at an offset changed.
  static std::string with(size_t at, int value) {
    std::string b = byGroup().bytes();
    ReportForm::word(b, at, value);
    return b;
  }
};

TEST_F(UserLists, PicturesTitleLinesAndKeysAsText) {
  EXPECT_EQ(ev("XPICTURE('Y', 10, 2)").asString(), "9999999.99");
  EXPECT_EQ(ev("XPICTURE('N', 6, 0)").asString(), "######");
  // The sixty X leave the slot the selection line fills.
  ev("T := X_FRAGCB('Lista;' + REPLICATE('X', 60))");
  EXPECT_EQ(ev("LEN(T)").asInt(), 4);
  EXPECT_EQ(ev("T[1] + '|' + T[2] + '|' + T[4]").asString(), "|Lista|");
  EXPECT_TRUE(ev("T[3]").isNil());
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {{"'G1   '", "G1"}, {"12.5", "12.5"}, {"STOD('20260305')", "2026.03.05"}, {".T.", "DA"}, {".F.", "NU"}};
  for (auto& c : cases) EXPECT_EQ(ev(std::string("XTR(") + c.key + ")").asString(), c.text) << c.key;
}

TEST_F(UserLists, HeadingsAreFramedUnlessRuledOrOfOneLine) {
  auto columns = [&](std::vector<std::vector<const char*>> headings) {
    Value cols = Value::newArray();
    cols.arrayPtr()->items.push_back(output::newColumn(Value(), Value()));
    for (auto& h : headings) {
      Value lines = Value::newArray();
      for (const char* l : h) lines.arrayPtr()->items.push_back(Value::string(l));
      cols.arrayPtr()->items.push_back(output::newColumn(lines, Value()));
    }
    output::capTabel(cols);
    return cols;
  };
  Value framed = columns({{"Cod", "art"}, {"Denumire"}});
  EXPECT_EQ(headingOf(frame::element(framed, 1)), (std::vector<std::string>{"\xDA", "\xB3", "\xB3", "\xC0"}));
  EXPECT_EQ(headingOf(frame::element(framed, 2)),
            (std::vector<std::string>{"\xC4\xC4\xC4\xC2", "Cod\xB3", "art\xB3", "\xC4\xC4\xC4\xC1"}));
  EXPECT_EQ(headingOf(frame::element(framed, 3)),
            (std::vector<std::string>{std::string(8, '\xC4') + "\xBF", "Denumire\xB3", "        \xB3",
                                      std::string(8, '\xC4') + "\xD9"}));
  Value ruled = columns({{"===", "Cod", "==="}});
  EXPECT_EQ(headingOf(frame::element(ruled, 2)), (std::vector<std::string>{"===\xB3", "Cod\xB3", "===\xB3"}));
  Value single = columns({{"Cod"}});
  EXPECT_EQ(headingOf(frame::element(single, 2)), (std::vector<std::string>{"Cod\xB3"}));
}

// Three forms of the prefix, the middle one not a report form; another
// screen's form is not offered. The one chosen is printed over the table
// window, whose filter (codes with an A) leaves B1 out and names the selection.
TEST_F(UserLists, TheChosenFormIsPrintedOverTheTableWindowWithItsGroupsAndTotals) {
  ReportForm prices;
  prices.heading = "Preturi";
  prices.fields = {{20, 0, false, "DEN", "Denumire"}, {10, 2, false, "VAL * 2", "Dublu"}};
  std::string broken = prices.bytes();
  broken[0] = 3;
  form("ARTU1.FRM", byGroup().bytes());
  form("ARTU2.FRM", broken);
  form("artu3.frm", prices.bytes());
  form("OTHR1.FRM", prices.bytes());
  rt.declarePublic("X_WFILE");
  ev("Z_USEALIAS('art')");
  ev("X_WFILE := Z_NEWFILEWINDOW('', 2, 5, 12, 40, '', NIL, {Z_NEWFCOLUMN('Cod  ', {|| COD}, '', '',"
     " {|v,f| Z_FNAME(v,f)})}, {})");
  ev("X_WFILE[12][1][6] := 'A'");
  struct Case {
    const char* choice;
    std::vector<std::string> shown, absent;
  } cases[] = {
      {"",
       {"Articole pe grupe", "Selectie: Cod=A", "\xDA\xC4\xC4\xC4\xC4\xC4\xC2",
        "\xB3"
        "Cod  \xB3"
        "Denumire",
        "\xB3     \xB3"
        "articol",
        "Grupa G1", " A2    Piulita                    2.25", "Subtotal:                        12.75", "Grupa G2",
        "Subtotal:                         4.00", "Total:                           16.75"},
       {"Cui", "Dublu"}},
      {"{Down}", {"Preturi", "Dublu", " Piulita                    4.50"}, {"Subtotal:", "Total:", "Grupa", "Cui"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.choice);
    errors.clear();
    snaps.clear();
    listed.clear();
    // The form, then the dialog: the destination list's third entry, the screen.
    vt->type("{F12}" + std::string(c.choice) + "{Enter}{End}{Down}{Down}{Enter}{Ctrl-W}");
    EXPECT_TRUE(ev("X_REPO('ARTU', 'ARTU', 'Articole')").asBool());
    EXPECT_EQ(vt->pending(), 0u);
    ASSERT_EQ(snaps.size(), 1u);
    std::string window;
    for (auto& l : snaps[0]) window += l + "\n";
    EXPECT_NE(window.find("Liste utilizator"), std::string::npos) << window;
    EXPECT_NE(window.find(" ARTU1    - Articole pe grupe"), std::string::npos) << window;
    EXPECT_NE(window.find(" artu3    - Preturi"), std::string::npos) << window;
    EXPECT_EQ(window.find("ARTU2"), std::string::npos) << window;
    EXPECT_EQ(window.find("OTHR1"), std::string::npos) << window;
    EXPECT_EQ(errors, std::vector<std::string>{"Fisier .FRM eronat"});
    for (auto& t : c.shown) EXPECT_NE(listed.find(t), std::string::npos) << t << "\n" << listed;
    for (auto& t : c.absent) EXPECT_EQ(listed.find(t), std::string::npos) << t << "\n" << listed;
  }
  EXPECT_EQ(ev("art->(RECNO())").asInt(), 1) << "the window's table is back on its row";
}

// The form's page width is the list's total width, however narrow its columns: the dialog
// offers the page the form asks for, and the header is laid over all of it, page number included.
TEST_F(UserLists, TheFormsPageWidthIsTheListsWidth) {
  ReportForm wide;
  wide.heading = "Preturi";
  wide.lines = 60;
  wide.fields = {{20, 0, false, "DEN", "Denumire"}, {10, 2, false, "VAL", "Valoare"}};
  form("ARTU1.FRM", wide.bytes());
  rt.declarePublic("X_WFILE");
  ev("Z_USEALIAS('art')");
  ev("X_WFILE := Z_NEWFILEWINDOW('', 2, 5, 12, 40, '', NIL, {Z_NEWFCOLUMN('Cod  ', {|| COD}, '', '',"
     " {|v,f| Z_FNAME(v,f)})}, {})");
  vt->type("{Enter}{F12}{End}{Down}{Down}{Enter}{Ctrl-W}");
  EXPECT_TRUE(ev("X_REPO('ARTU', 'ARTU', 'Articole')").asBool());
  ASSERT_EQ(snaps.size(), 1u);
  std::string format;
  for (auto& l : words(snap(0)))
    if (l.find("Format pagina:") != std::string::npos) format = l;
  EXPECT_NE(format.find("Format pagina: 60 x 80"), std::string::npos) << snap(0);
  const std::string header = listed.substr(0, listed.find_first_of("\r\n"));
  EXPECT_NE(header.find("Pag."), std::string::npos) << listed;
  EXPECT_EQ(xb::rtrim(header).size(), 80u) << header;
}

TEST_F(UserLists, NoFormsEndsQuietly) {
  vt->type("{Esc}");
  EXPECT_TRUE(ev("Z_USEALIAS('art'), X_REPO('NIMI', 'NIMI', 'Nimic')").asBool());
  EXPECT_EQ(vt->pending(), 1u) << "nothing was shown to read a key";
  EXPECT_TRUE(errors.empty());
}

// A form is outside input: what is not a report form is left out with its
// message, before anything is shown; nothing in it is trusted to fit.
TEST_F(UserLists, DamagedFormsAreLeftOutWithTheirMessage) {
  const std::string good = byGroup().bytes();
  ReportForm bad = byGroup();
  bad.fields[1].content = "DEN +";
  ReportForm deep = byGroup();
  deep.fields[0].content = std::string(600, '(') + "COD" + std::string(600, ')');
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"ARTU01.FRM", "", "Eroare la citire fisier ARTU01.FRM"},
      {"ARTU02.FRM", good.substr(0, 100), "Fisier .FRM eronat"},
      {"ARTU03.FRM", good.substr(0, 1989), "Fisier .FRM eronat"},
      {"ARTU04.FRM", with(0, 3), "Fisier .FRM eronat"},
      {"ARTU05.FRM", with(1988, 0), "Fisier .FRM eronat"},
      {"ARTU06.FRM", with(1982, 25), "Fisier .FRM eronat"},     // more fields than records
      {"ARTU07.FRM", with(1982, 65535), "Fisier .FRM eronat"},  // likewise
      {"ARTU08.FRM", bad.bytes(), "Fisier .FRM eronat"},        // an expression that does not compile
      {"ARTU13.FRM", deep.bytes(), "Fisier .FRM eronat"},       // nor one nested beyond the compiler's depth
      // wider or longer than a list can be
      {"ARTU09.FRM", with(1676, 9999), "Fisier .FRM eronat"},
      {"ARTU10.FRM", with(1974, 10000), "Fisier .FRM eronat"},
      {"ARTU11.FRM", with(1976, 65535), "Fisier .FRM eronat"},
      {"ARTU12.FRM", with(1978, 65535), "Fisier .FRM eronat"},
  };
  std::vector<std::string> expected;
  for (auto& c : cases) {
    form(c.name, c.bytes);
    expected.push_back(c.message);
  }
  vt->type("{Esc}");
  EXPECT_TRUE(ev("Z_USEALIAS('art'), X_REPO('ARTU', 'ARTU', 'Articole')").asBool());
  EXPECT_EQ(vt->pending(), 1u) << "no form to offer: no list";
  EXPECT_EQ(errors, expected);
}

// Values no report-form editor writes (decimals beyond the width, wide
// margins, no lines per page, expressions out of the area or of range) load and print
// without over-reading or running out of memory; so do forms with a few
// random bytes changed, which at worst fail as expressions do.
TEST_F(UserLists, OddValuesLoadAndPrintWithoutHarm) {
  const std::string good = byGroup().bytes();
  ReportForm semis = byGroup();
  semis.heading = ";;;;";
  semis.fields[1].heading = ";;;";
  std::vector<std::string> forms = {
      with(1676, 0),                           // the first field of no width
      with(1676 + 5, 65535),                   // decimals beyond the width
      with(1676 + 7, 54),                      // content: an expression never written
      with(1676 + 7, 1000),                    // content: beyond the 55 expressions
      with(4, 65535),                          // the first expression runs to the area's end
      with(114, 65535),                        // and starts beyond it
      with(114, 1439),                         // at its last byte
      with(1976, 0),         with(1976, 1),    // lines per page
      with(1976, 9999),                        // lines per page, as many as a list can have
      with(1978, 500),       with(1980, 500),  // margins
      semis.bytes(),
  };
  const size_t named = forms.size();
  std::mt19937 random(20261216);
  for (int i = 0; i < 150; ++i) {
    std::string b = good;
    // Bytes of the lengths, offsets, field records and parameters, signatures kept.
    for (int k = 0, n = 1 + int(random() % 4); k < n; ++k) {
      size_t at = random() % 2 ? 4 + random() % 220 : 1664 + random() % 324;
      b[at] = char(random() % 256);
    }
    forms.push_back(b);
  }
  for (size_t i = 0; i < forms.size(); ++i) {
    SCOPED_TRACE(i);
    texttest::writeFile(dir + "FRM/X.FRM", forms[i]);
    ev("O := Z_NEWPRINT('D', 'FRMTEST'), Z_USEALIAS('art')");
    const bool loaded = ev("FRM_LOAD(O, '" + dir + "FRM/X.FRM')").asBool();
    if (i < named) {
      EXPECT_TRUE(loaded);
    }
    if (!loaded) continue;
    try {
      ev("Z_BEGPRINT(O), Z_REPORT(O, .F.), Z_ENDPRINT(O)");
    } catch (xb::XbError& e) {
      // An expression that fails when it runs: the error handler's case.
      if (i < named) ADD_FAILURE() << e.what();
      ev("Z_ENDPRINT(O)");
    }
    xdb::workAreas(rt).closeAll();
    if (i < named) {
      EXPECT_NE(texttest::readFile(dir + "LISTE/FRMTEST.LST").find("Piulita"), std::string::npos);
    }
  }
}

// A form whose group key is an array or a block (no record ever has the key it started the
// group with), or whose expression moves the table back, would print for ever: the listing
// stops with its message, its file a few lines long.
TEST_F(UserLists, AListingThatDoesNotAdvanceStops) {
  struct Case {
    const char* name;
    std::string group, expression;
  } cases[] = {
      {"array key", "{1, 2}", "DEN"},
      {"block key", "{|| 1}", "DEN"},
      {"expression moving the table", "", "(DBGOTOP(), DEN)"},
      {"expression moving the table, grouped", "GRUPA", "(DBSKIP(-1), DEN)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    ReportForm f = byGroup();
    f.group = c.group;
    f.fields[1].content = c.expression;
    texttest::writeFile(dir + "FRM/X.FRM", f.bytes());
    ev("O := Z_NEWPRINT('D', 'FRMTEST'), Z_USEALIAS('art')");
    ASSERT_TRUE(ev("FRM_LOAD(O, '" + dir + "FRM/X.FRM')").asBool());
    try {
      ev("Z_BEGPRINT(O), Z_REPORT(O, .F.), Z_ENDPRINT(O)");
    } catch (xb::BreakException&) {
      ev("Z_ENDPRINT(O)");
    }
    xdb::workAreas(rt).closeAll();
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "Listarea nu avanseaza (cheia de grupare sau expresiile ei muta tabela): oprita !"),
              errors.end())
        << testing::PrintToString(errors);
    EXPECT_LT(texttest::readFile(dir + "LISTE/FRMTEST.LST").size(), 20000u);
  }
}

}  // namespace
