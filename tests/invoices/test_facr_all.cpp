// The output-lot window on the virtual console (its views, the state
// filter, the documents' columns, the remark view fitted to the screen) and
// its listings read back from the screen's list file.
#include <sstream>

#include "fixture.h"
#include "invoices/facr/facrall.h"
#include "output/output.h"
#include "../support/report_form.h"
#include "support/print_setup.h"

namespace invoicestest {

namespace {

// Keys queued ahead of a listing, to answer its print dialog with the screen as destination. Only
// that way does viewStandIn get a list file to read into the fixture's text.
constexpr const char* kToScreen = "{End}{Down}{Down}{Enter}{Ctrl-W}";

// Holds a small set of outputs in which every case has its own document: 000001 validated in
// February, 000002 not validated, 000003 validated in January, and a line of 000009 that has no
// document. The tests rely on these differences, so a changed state, date or quantity here shifts
// the expected figures of several of them.
class OutputLots : public Invoices {
 protected:
  // The whole text of the last list shown on the screen. It is cleared before each listing, so a
  // listing that never reaches the viewer leaves it empty instead of passing on the previous one's
  // text.
  std::string listed;

  void SetUp() override {
    Invoices::SetUp();
    // From here each {F12} in a key script adds one screen to snaps, so the number of snaps a test
    // asserts equals the number of {F12} in its script.
    snapOnF12();
    ev(testsupport::printerAndPaper("A4", 160));
    // Stands in for the list viewer: the file is read at the moment it would be shown, and no
    // viewer waits for keys of its own.
    output::state(rt).viewStandIn = [this](const output::ViewedList& v) { listed = texttest::readFile(v.file); };
    testsupport::addRows(rt, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit"}}});
    testsupport::addRows(rt, "firm", {{{"COD", "0000001"}, {"DENUM", "Client SRL"}}});
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", "260001"}, {"GEST", "G1"}, {"STARE", "V  "}}});
    // Both articles lie in the same receipt, 260001, so the lines of the two differ by article
    // code and not by receipt number.
    testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260001"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"TIP", "C"},
                                       {"STOCI", "10"}, {"CONT", "371"}},
                                      {{"NRTRAN", "260001"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"TIP", "C"},
                                       {"STOCI", "10"}, {"CONT", "371"}}});
    // Builds a document row; the state is "V  " for a validated document and blanks for one that
    // is not, and the order number goes to NRCMD of the document, not to its lines.
    auto doc = [](const char* number, const char* date, const char* state, const char* order) {
      return Row{{"NRJUR", "MVF"}, {"TIP", "FAC"},         {"NRFAC", number},     {"DATAFAC", date},
                 {"TIPBENEF", "F"}, {"CODBENEF", "0000001"}, {"STARE", state}, {"NRCMD", order}, {"NB_UPD", "0"}};
    };
    testsupport::addRows(rt, "fac", {doc("000001", "20260210", "V  ", "CMD-7"), doc("000002", "20260212", "   ", ""),
                                     doc("000003", "20260105", "V  ", "")});
    // Builds a line row. The sale price PUVIN is set equal to the delivery price, so these lines
    // carry no mark-up.
    auto line = [](const char* number, const char* code, const char* qty, const char* pucont, const char* puliv,
                   const char* cent, const char* obs) {
      return Row{{"TIP", "FAC"},      {"NRFAC", number},  {"GRUPA", "G"},    {"CODMAT", code},   {"GEST", "G1"},
                 {"NRTRAN", "260001"}, {"CENT", cent},    {"CANT", qty},     {"PUCONT", pucont}, {"PULIV", puliv},
                 {"PUVIN", puliv},    {"OBS1", obs},      {"NB_UPD", "0"}};
    };
    // The quantities are chosen so that each line has its own accounting value: 2 x 80 = 160, 1.5
    // x 40 = 60, 4 x 80 = 320, 7 x 40 = 280 and 9 x 80 = 720. A value found in a listing therefore
    // tells which line got into it.
    testsupport::addRows(rt, "facr",
                         {line("000001", "A1", "2", "80", "100", "C1", "livrat partial"),
                          line("000001", "A2", "1.5", "40", "50", "C2", ""),
                          line("000002", "A1", "4", "80", "100", "C1", ""),
                          line("000003", "A2", "7", "40", "50", "C1", ""),
                          // the line of a document deleted since
                          line("000009", "A1", "9", "80", "100", "C1", "")});
    xdb::workAreas(rt).closeAll();
  }
  // Opens the lines with the tables their columns refer to and selects the lines last, because the
  // DBSETORDER and DBGOTOP that follow act on the selected work area.
  void openLines() {
    ev("Z_USEALIAS({'facr', 'fac', 'lotm', 'nomm', 'tran', 'gest', 'grm', 'firm', 'dict'})");
    ev("DBSELECTAREA(FIL_FACR)");
  }
  // Runs a listing over the lines in the given index order and returns its text without what
  // depends on the page layout: page number lines, trailing blanks and repeated empty lines. For
  // example "A", "", "   ", "B" comes back as "A", "", "B".
  std::vector<std::string> list(int order, const std::function<bool()>& listing) {
    openLines();
    ev("DBSETORDER(" + std::to_string(order) + "), DBGOTOP()");
    // The keys must be queued before the call, since the listing reads them from inside its dialog
    // and returns only when it is done.
    vt->type(kToScreen);
    listed.clear();
    EXPECT_TRUE(listing());
    xdb::workAreas(rt).closeAll();
    std::vector<std::string> out;
    std::istringstream in(listed);
    for (std::string l; std::getline(in, l);) {
      // getline splits at the line feed alone, so the carriage return of each line end is still
      // there; left in place it would hide the trailing blanks from the trim below.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      // Dropped before the blank line test, so that the empty lines above and below a page number
      // fall together into one.
      if (l.find("Pag.") != std::string::npos) continue;
      while (!l.empty() && l.back() == ' ') l.pop_back();
      // Runs after the trim, so a line of spaces counts as empty. Empty lines at the top are
      // dropped too, which keeps the heading at a fixed index for the callers.
      if (l.empty() && (out.empty() || out.back().empty())) continue;
      out.push_back(l);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
};

// Counts the rows that contain the text, not its occurrences: a row showing it twice still counts
// once.
int rowsWith(const std::vector<std::string>& glass, const std::string& text) {
  int n = 0;
  for (const std::string& r : glass) n += r.find(text) != std::string::npos;
  return n;
}

// The first view shows the lines of validated documents only; in the second
// the state filter cleared shows the others, a deleted document's line with "???".
TEST_F(OutputLots, TheStateFilterHidesLinesOfDocumentsNotValidatedOrGone) {
  // The three snaps are the opening view, the second view (one {Down} from the first in the list
  // of views) and the same view after {Ctrl-Y} has cleared the filter in the column reached by
  // three {Ctrl-Right}.
  run("OP_FACR()", "{Wait 1}{F12}{Enter}{Down}{Enter}{Wait 1}{F12}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Y}{Wait 1}{F12}{Esc}");
  // An ASSERT, since the snaps are indexed right after it and a script that stopped early would
  // leave too few.
  ASSERT_EQ(snaps.size(), 3u) << glass();
  const std::string first = snap(0), second = snap(1), cleared = snap(2);
  EXPECT_NE(first.find("Loturi de iesire [1. Loturi de iesire]"), std::string::npos) << first;
  for (const char* command : {"Fereastra", "Vizualizare", "Modificare", "Listare selectiva", "Esc-revenire"})
    EXPECT_NE(first.find(command), std::string::npos) << command;
  // Document 000001 has two lines and 000003 one. The month plays no part in this view, so the
  // January document is shown beside the February one.
  EXPECT_EQ(rowsWith(snaps[0], "000001"), 2) << first;
  EXPECT_EQ(rowsWith(snaps[0], "000003"), 1) << first;
  EXPECT_EQ(first.find("000002"), std::string::npos) << first;
  EXPECT_EQ(first.find("000009"), std::string::npos) << first;
  EXPECT_NE(first.find("26.02.10"), std::string::npos) << first;
  EXPECT_NE(second.find("[2. Facturi-articole]"), std::string::npos) << second;
  // The partner column joins the document's TIPBENEF and CODBENEF: "F" and "0000001" give
  // "F-0000001".
  EXPECT_NE(second.find("F-0000001"), std::string::npos) << second;
  EXPECT_NE(second.find("MVF"), std::string::npos) << second;
  EXPECT_NE(cleared.find("000002"), std::string::npos) << cleared;
  EXPECT_NE(cleared.find("000009"), std::string::npos) << cleared;
  EXPECT_NE(cleared.find("???"), std::string::npos) << cleared;
}

// On 80 columns the remark view gives up the accounting price and the
// remark takes the width left; the order number comes from the document.
TEST_F(OutputLots, TheRemarkViewDropsTheAccountingPriceFirst) {
  // Seven steps down from view 1 reach view 8, the number the title must show.
  std::string downs;
  for (int i = 0; i < 7; ++i) downs += "{Down}";
  run("OP_FACR()", "{Wait 1}{Enter}" + downs + "{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  const std::string g = snap(0);
  EXPECT_NE(g.find("[8. Obs.1                (St.=V)]"), std::string::npos) << g;
  EXPECT_EQ(g.find("PU cont."), std::string::npos) << g;
  EXPECT_NE(g.find("  Cantitate "), std::string::npos) << g;
  // The lines hold no order number; CMD-7 stands only in the document 000001, so finding it shows
  // that the view looked the document up.
  EXPECT_NE(g.find("CMD-7"), std::string::npos) << g;
  // The heading is centred over the width the remark was given: 4 blanks, 11 characters and 5
  // blanks make 20.
  EXPECT_NE(g.find("    Observatii1     "), std::string::npos) << g;
  EXPECT_NE(g.find("livrat partial"), std::string::npos) << g;
}

// In article order: a group per article with its total; the documents'
// dates and partners beside the lines.
TEST_F(OutputLots, TheLinesListedByArticle) {
  const std::vector<std::string> out = list(2, [&] { return invoices::facrPrint(rt); });
  // Guards the fixed positions used below: the column heading at index 2 and the body from index
  // 4.
  ASSERT_GE(out.size(), 4u) << listed;
  EXPECT_EQ(out[2], "Gest Nr.rec Nr.fac   Data    Client   Cantitate    UM  PU contabil  Val.contabila PU livrare   Val.livrare")
      << listed;
  const std::vector<std::string> body(out.begin() + 4, out.end());
  EXPECT_EQ(body, (std::vector<std::string>{
                      "ARTICOL:A1              --> Ciment",
                      "",
                      "G1   260001 000001 26.02.10 F-0000001        2.000 KG         80.00        160.00       100.00        200.00",
                      "G1   260001 000002 26.02.12 F-0000001        4.000 KG         80.00        320.00       100.00        400.00",
                      "G1   260001 000009          ???              9.000 KG         80.00        720.00       100.00        900.00",
                      "",
                      "TOTAL ARTICOL:                                                            1200.00                    1500.00",
                      "",
                      "ARTICOL:A2              --> Var",
                      "",
                      "G1   260001 000001 26.02.10 F-0000001        1.500 KG         40.00         60.00        50.00         75.00",
                      "G1   260001 000003 26.01.05 F-0000001        7.000 KG         40.00        280.00        50.00        350.00",
                      "",
                      "TOTAL ARTICOL:                                                             340.00                     425.00",
                      "",
                      " TOTAL:                                                                   1540.00                    1925.00",}))
      << listed;
}

// The month's final outputs by centre and, inside, by group: the document
// not validated, the one of another month and the deleted one stay out.
TEST_F(OutputLots, TheMonthsOutputsByCostCentre) {
  // Names the centre C1 for its heading; C2 gets no entry in the dictionary.
  testsupport::addRows(rt, "dict", {{{"RUB", "Centru chelt"}, {"TERM", "C1"}, {"LUNG", "4"}, {"DEN", "Productie"}}});
  xdb::workAreas(rt).closeAll();
  // The 2 is the month, February. Only the two lines of 000001 qualify: 2 x 80 = 160 on centre C1
  // and 1.5 x 40 = 60 on C2, in all 220.
  const std::vector<std::string> out = list(1, [&] { return invoices::facrIes(rt, 2); });
  std::string all;
  for (auto& l : out) all += l + "\n";
  auto has = [&](const std::string& t) { return all.find(t) != std::string::npos; };
  EXPECT_TRUE(has("Iesiri pe centre de cheltuieli-luna: februarie 2026")) << all;
  EXPECT_TRUE(has(" Centru:C1   - Productie")) << all;
  EXPECT_TRUE(has(" Total centru:C1")) << all;
  EXPECT_TRUE(has(" Total grupa:G")) << all;
  EXPECT_TRUE(has("160.00")) << all;
  EXPECT_TRUE(has("60.00")) << all;
  EXPECT_TRUE(has(" TOTAL:")) << all;
  EXPECT_TRUE(has("220.00")) << all;
  // Each value belongs to one line that must stay out: 320 to the document not validated, 280 to
  // the January one and 720 to the one that is gone.
  EXPECT_FALSE(has("320.00")) << all;
  EXPECT_FALSE(has("280.00")) << all;
  EXPECT_FALSE(has("720.00")) << all;
}

// "Liste utilizator" offers the window's report forms and prints the one
// chosen over its lines, grouped by article with their subtotals.
TEST_F(OutputLots, AUserListPrintsTheFormChosenOverTheLines) {
  testforms::ReportForm f;
  f.heading = "Iesiri pe articole";
  f.group = "CODMAT";
  f.groupHeading = "Articolul";
  // The quantity column has its total flag set, the document number has not. The subtotals come to
  // 2 + 4 + 9 = 15 for A1 and 1.5 + 7 = 8.5 for A2, with 23.5 at the end.
  f.fields = {{12, 0, false, "NRFAC", "Nr.fac"}, {12, 3, true, "CANT", "Cantitate"}};
  texttest::writeFile(dir + "FRM/FACRU1.FRM", f.bytes());
  openLines();
  // The form breaks its groups on CODMAT, so the lines have to come in article order; in another
  // order an article could be split over several groups.
  ev("DBSETORDER(2), DBGOTOP()");
  // The first {Enter} picks the form, the only one written here, and the remaining keys answer the
  // print dialog. That extra step is why the test does not go through list().
  vt->type(std::string("{Enter}") + kToScreen);
  listed.clear();
  EXPECT_TRUE(invoices::facrRepo(rt));
  xdb::workAreas(rt).closeAll();
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  for (const char* text : {"Iesiri pe articole", "Articolul A1", "15.000", "Articolul A2", "8.500", "23.500"})
    EXPECT_NE(listed.find(text), std::string::npos) << text << "\n" << listed;
}

// The line code takes the flags of the line's document type where no
// invoice screen holds them: " Modificare " of the output lots opens the
// form of a type with a centre store, and FACR_CALCUL by name prices the
// mark-up variant over the delivery price.
class TypedOutputLots : public OutputLots {
 protected:
  void SetUp() override {
    OutputLots::SetUp();
    // The same code as APLIC of the two journals added below.
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    testsupport::addRows(rt, "tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "M"}}});
    // Adds a document type whose flags are stored in the "MACHETA" part of its DESCR memo, the
    // place the line code has to read them from.
    auto type = [&](const char* code, const char* flags) {
      std::string descr;
      frame::putSubMemo(rt, descr, "MACHETA", flags);
      testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MVF"}, {"COD", code}, {"MODEL", "A"}, {"DENUM", "Factura"},
                                         {"DESCR", descr}}});
    };
    type("FCC", "Lc");
    type("FAV", "AV");
    // "A0" sorts before A1 and A2, so its line is the first in the window's article order and a
    // script can edit it without moving the cursor.
    testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260001"}, {"CODMAT", "A0"}, {"GEST", "G1"}, {"TIP", "C"},
                                       {"STOCI", "10"}, {"CONT", "371"}}});
    // Both documents have the number 000004 and differ by type alone, so a lookup must use the
    // type together with the number.
    for (const char* t : {"FCC", "FAV"})
      testsupport::addRows(rt, "fac", {{{"NRJUR", "MVF"}, {"TIP", t}, {"NRFAC", "000004"}, {"MODEL", "A"},
                                        {"DATAFAC", "20260211"}, {"TIPBENEF", "F"}, {"CODBENEF", "0000001"},
                                        {"STARE", "V  "}, {"NB_UPD", "0"}}});
    // Only FCC gets a line, as FAV is needed just as a document to stand on. The centre G1 is a
    // store code here, which lets the form show the store's name beside it.
    testsupport::addRows(rt, "facr", {{{"TIP", "FCC"}, {"NRFAC", "000004"}, {"GRUPA", "G"}, {"CODMAT", "A0"},
                                       {"GEST", "G1"}, {"NRTRAN", "260001"}, {"CENT", "G1"}, {"CANT", "1"},
                                       {"PUCONT", "80"}, {"PULIV", "100"}, {"PUVIN", "100"}, {"NB_UPD", "0"}}});
    xdb::workAreas(rt).closeAll();
  }
};

TEST_F(TypedOutputLots, ALineIsEditedWithTheRowsOfItsType) {
  // Two steps to the right in the menu reach the modify command. The snap is taken with the form
  // open, so one {Esc} is needed for the form and another for the window.
  run("OP_FACR()", "{Wait 1}{Enter}{Right}{Right}{Enter}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("MODIFICARE LOT DE IESIRE"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("CENTRU GEST:"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("000004"), std::string::npos) << snap(0);
  // The centre on the line comes with its name; the rate stands before its "%".
  EXPECT_NE(snap(0).find("CENTRU GEST: G1    --> Depozit"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("ICM:  0%"), std::string::npos) << snap(0);
}

// In the first case no screen flags exist and "AV" has to come from the document's type. In the
// second the document's type has other flags, and those of the screen must win. Both must give the
// same mark-up.
TEST_F(TypedOutputLots, TheValuesByNameTakeTheDocumentsFlags) {
  struct Case {
    const char* type;
    Value screenFlags;  // FAC_FL of an invoice screen, or none
  } cases[] = {{"FAV", Value()}, {"FCC", Value::string("AV")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    openLines();
    ev("Z_USEALIAS({'tdoc', 'tjur'})");
    ev("DBSELECTAREA(FIL_FAC), DBSETORDER(1)");
    // The key is the type padded to 5 characters followed by the number, as in "FAV  000004". The
    // seek leaves the document current for the calculation, hence the ASSERT.
    ASSERT_TRUE(ev(std::string("DBSEEK('") + c.type + "  000004')").asBool());
    // Ends the private variables with each pass, so the FAC_FL of one case cannot be seen by
    // another.
    xb::Runtime::PrivateFrame privates(rt);
    // Declared only when the case has flags: without them the name must not exist at all, which is
    // different from its being empty.
    if (!c.screenFlags.isNil()) rt.declarePrivate("FAC_FL", c.screenFlags);
    rt.declarePrivate("FACR_FL", Value::string(""));
    // The rate starts at 0 and must be worked out from the prices: a sale price of 119 over a
    // delivery price of 100 gives (119 - 100) / 100 = 19%.
    for (auto [name, value] : {std::pair{"FACR_CANT", 1.0}, {"FACR_PULIV", 100.0}, {"FACR_PUVIN", 119.0},
                               {"FACR_PUINI", 0.0}, {"FACR_PUDOL", 0.0}, {"FACR_RABAT", 0.0}})
      rt.declarePrivate(name, Value::number(value));
    ev("FACR_CALCUL()");
    EXPECT_EQ(ev("STR(FACR_RABAT, 6, 2)").asString(), " 19.00");
    xdb::workAreas(rt).closeAll();
  }
}

// F1 on the line's cost centre (flag "2"): the centre chosen in its list
// with Enter is typed into the field, in place of the one it had, and saved.
TEST_F(TypedOutputLots, TheLinesCostCentreIsChosenFromItsPickList) {
  std::string descr;
  frame::putSubMemo(rt, descr, "MACHETA", "L2");
  testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MVF"}, {"COD", "FAL"}, {"MODEL", "A"}, {"DENUM", "Factura"},
                                     {"DESCR", descr}}});
  testsupport::addRows(rt, "fac", {{{"NRJUR", "MVF"}, {"TIP", "FAL"}, {"NRFAC", "000005"}, {"MODEL", "A"},
                                    {"DATAFAC", "20260213"}, {"TIPBENEF", "F"}, {"CODBENEF", "0000001"},
                                    {"STARE", "V  "}, {"NB_UPD", "0"}}});
  // Article "A" comes first in the window's article order.
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260001"}, {"CODMAT", "A"}, {"GEST", "G1"}, {"TIP", "C"},
                                     {"STOCI", "10"}, {"CONT", "371"}}});
  // The line starts without a cost centre, so the first pass opens the pick list from a blank
  // field.
  testsupport::addRows(rt, "facr", {{{"TIP", "FAL"}, {"NRFAC", "000005"}, {"GRUPA", "G"}, {"CODMAT", "A"},
                                     {"GEST", "G1"}, {"NRTRAN", "260001"}, {"CANT", "1"}, {"PUCONT", "80"},
                                     {"PULIV", "100"}, {"PUVIN", "100"}, {"NB_UPD", "0"}}});
  // In the order C1, C10, C2 one {Down} is enough in both passes: from the rubric's first, C1, to
  // C10, and then from the line's own C10 to C2.
  testsupport::addRows(rt, "dict", {{{"RUB", "Centru"}, {"TERM", "C1"}, {"LUNG", "3"}, {"DEN", "Productie"}},
                                    {{"RUB", "Centru"}, {"TERM", "C10"}, {"LUNG", "3"}, {"DEN", "Atelier"}},
                                    {{"RUB", "Centru"}, {"TERM", "C2"}, {"LUNG", "3"}, {"DEN", "Magazin"}}});
  xdb::workAreas(rt).closeAll();
  // Blank, the list opens on the rubric's first; then on the line's own,
  // the shorter centre leaving nothing of the longer one behind it.
  for (const char* chosen : {"C10", "C2"}) {
    SCOPED_TRACE(chosen);
    errors.clear();
    run("OP_FACR()", "{Wait 1}{Enter}{Right}{Right}{Enter}{Wait 1}{F1}{Wait 1}{Down}{Enter}{Wait 1}{Esc}");
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    // Closes the program's work areas before the table is opened directly, so that the check reads
    // what was saved in the file and not a value still held by the window.
    xdb::workAreas(rt).closeAll();
    dbf::Table t(dir + "FACR.DBF", dbf::OpenOptions{true, true});
    std::string centre;
    // TIP is compared with its padding to 5 characters, and the test adds a single line of this
    // type. Had the last character of "C10" survived under "C2", the trimmed centre would read
    // "C20".
    for (t.goTop(); !t.eof(); t.skip(1))
      if (t.getString(size_t(t.fieldIndex("TIP"))) == "FAL  ")
        centre = std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("CENTLOT")))));
    EXPECT_EQ(centre, chosen);
  }
}

}  // namespace

}  // namespace invoicestest
