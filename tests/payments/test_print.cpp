// The prints of the cash journals read back from the list files: a
// document through its type's form, the user sheets, the register page,
// the schedule and the selective lists.
#include <sys/stat.h>

#include "../support/report_form.h"
#include "fixture.h"
#include "output/lists.h"
#include "output/output.h"
#include "services/common.h"
#include "xbase/fsutil.h"
#include "support/print_setup.h"

namespace paymentstest {

namespace {

// Every line gets its CRLF, the last one too, because the sections of a form's memo are made of
// whole lines. linesOf() undoes this, except that it drops empty lines at the end.
std::string text(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The loop runs while pos <= size, so a text ending in CRLF gives one last empty piece, which the
// pop_back loop then removes along with any other empty lines at the end. "A\r\n\r\nB\r\n" gives
// "A", "" and "B": blank lines in the middle stay, as the tests of page layout need them.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  for (size_t pos = 0; pos <= text.size();) {
    const size_t end = text.find("\r\n", pos);
    out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The list destination of the standard print dialog: the screen.
const char* const kToScreen = "{End}{Down}{Down}{Enter}{Ctrl-W}";

// Common ground of the print tests. SetUp() puts a hook in place of the list viewer, printForm()
// adds a document type with its form, and printOn() runs a print expression on one record and
// hands back what the hook caught. Derived fixtures add their records after this SetUp() has run.
class IncPrint : public Payments {
 protected:
  // Filled only by the viewer hook. They are emptied before a print, so a list still empty
  // afterwards means that nothing was sent to the viewer; the refusal tests and the printer and
  // disc tests rely on this.
  std::string listed, listFile;

  // The lines of a list after its page heading (which carries the day of the
  // print), without their trailing blanks.
  static std::vector<std::string> page(const std::string& out) {
    // The first line goes only if it holds "Pag.  1", so a list without a page heading keeps all
    // its lines. Trailing blanks are cut so that golden lines can end at their last visible
    // character.
    std::vector<std::string> lines = linesOf(out);
    if (!lines.empty() && lines[0].find("Pag.  1") != std::string::npos) lines.erase(lines.begin());
    for (std::string& l : lines) l = std::string(xb::rtrim(l));
    return lines;
  }
  // Golden lines written with stand-ins for the box characters.
  static std::vector<std::string> boxed(std::vector<std::string> lines) {
    // The two strings are matched by position: "{" becomes \xDA, "#" becomes \xC4, "|" becomes
    // \xB3. The replacement touches every such character, so a golden line that needs a real
    // bracket or "#" in its text cannot go through here; the user sheets, which print "[" and "]",
    // are compared without it.
    const std::string from = "{}[]^~#|", to = "\xDA\xBF\xC0\xD9\xC2\xC1\xC4\xB3";
    for (std::string& l : lines)
      for (char& c : l)
        if (size_t i = from.find(c); i != std::string::npos) c = to[i];
    return lines;
  }

  // The hook reads the list file at the moment it would be shown, so a test needs no keys to leave
  // a viewer. It captures this, and so must not be called once the fixture is gone.
  void SetUp() override {
    setenv("STATION", "POST07", 1);
    Payments::SetUp();
    ev(testsupport::printerAndPaper("A4", 250));
    xdb::workAreas(rt).closeAll();
    output::state(rt).viewStandIn = [this](const output::ViewedList& v) {
      listFile = v.file;
      listed = texttest::readFile(v.file);
    };
  }
  // The environment belongs to the whole process: a STATION left set would reach the tests that
  // run after this one.
  void TearDown() override {
    Payments::TearDown();
    unsetenv("STATION");
  }

  // A print form for a type of the journal; page: the 33 digits of "PgDescr:".
  void printForm(const std::string& journal, const std::string& code, const std::vector<std::string>& form,
                 const std::vector<std::string>& fields, const std::string& page) {
    // The type is stored under model "B", so a record must carry MODEL "B" to be printed with this
    // form. In the form, {nr  } marks a place that takes the field NR of the FORMULE lines, and
    // the place is as wide as the whole marker, braces included: six columns here.
    testsupport::addRows(
        rt, "tdoc",
        {{{"NRJUR", journal}, {"COD", code}, {"MODEL", "B"}, {"DENUM", "Forma " + code}, {"DESCH", "T"},
          {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), "I"},
                                         {frame::subMemoName("MODEL"), text(form)},
                                         {frame::subMemoName("FORMULE"), text(fields)},
                                         {frame::subMemoName("PgDescr:"), page}})}}});
    xdb::workAreas(rt).closeAll();
  }
  // An expression run on record n of inc with the keys; the list shown.
  std::string printOn(uint32_t n, const std::string& expr, const std::string& keys) {
    // n is the record's number in INC.DBF, which follows the order of the inc() calls in the test
    // and its SetUp(). A record inserted in the middle of a SetUp() shifts the numbers used by
    // every test of that fixture.
    listed.clear();
    listFile.clear();
    onRecord(n);
    run(expr, keys);
    xdb::workAreas(rt).closeAll();
    return listed;
  }
};

// A receipt of type CHI model B in two copies: each copy its own page, the
// end section knowing it is the end.
TEST_F(IncPrint, AReceiptDocumentPrintsItsCopies) {
  // XI_SF tells the sections apart: the field F gives N in the opening section and D in the end
  // section. The amount is formatted by N10.2 in an eleven-column place, so "     25.00" is
  // followed by one filling blank and then the form's own.
  printForm("MIC1", "CHI", {"#INCEPUT 1", "CHITANTA {nr  } EX.{e} SF:{f}", "#SFIRSIT 1", "SUMA {s        } SF:{f}"},
            {"NR;;XI_NRDOC", "E;;XI_NREX;N1", "S;;XI_SUMA;N10.2", "F;;IF(XI_SF, 'D', 'N')"},
            "009080007040001001000000000000002");
  inc("MIC1", "260000", "20260201", "S", 100);
  inc("MIC1", "260001", "20260205", "I", 25, 0, {{"NRDOC", "17"}, {"MODEL", "B"}});
  // The destination "E" is passed in and no keys are typed, so the print must reach the viewer
  // without asking anything.
  const std::string out = printOn(2, "INC_PMODEL('E', 'D')", "");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(listFile, xb::nativePath(output::listsDirectory(rt) + "ECRAN" + services::stationId(rt) + ".LST"));
  // The copies start nine lines apart, at positions 1 and 10 of the list, with blank lines filling
  // the first page. Trailing blanks are already gone here although linesOf() does not cut them.
  EXPECT_EQ(linesOf(out), (std::vector<std::string>{"", "CHITANTA 17     EX.1   SF:N", "SUMA      25.00  SF:D", "", "",
                                                    "", "", "", "", "", "CHITANTA 17     EX.2   SF:N",
                                                    "SUMA      25.00  SF:D"}))
      << out;
}

// Nothing is printed and the message says why: an incomplete document, a
// paid document that is not there, a type that is not there.
TEST_F(IncPrint, DocumentsThatCannotBePrintedAreRefused) {
  // Both types exist in model B, so records 1 to 3 can only be refused for their own reason: the
  // state "X", the invoice 000777 and the goods receipt 000778, neither of which was added. Record
  // 4 asks for model "C", which no form has.
  printForm("MIC1", "CHI", {"#INCEPUT 1", "CHITANTA {nr  }"}, {"NR;;XI_NRDOC"}, "009080007040001001000000000000001");
  printForm("MIC1", "DPL", {"#INCEPUT 1", "PLATA {nr  }"}, {"NR;;XI_NRDOC"}, "009080007040001001000000000000001");
  inc("MIC1", "260001", "20260205", "I", 1, 0, {{"NRDOC", "1"}, {"MODEL", "B"}, {"STARE", "X"}});
  inc("MIC1", "260001", "20260205", "I", 1, 0, {{"NRDOC", "2"}, {"MODEL", "B"}, {"NRFAC", "000777"}});
  inc("MIC1", "260001", "20260205", "P", 1, 0, {{"NRDOC", "3"}, {"MODEL", "B"}, {"NRFAC", "000778"}});
  inc("MIC1", "260001", "20260205", "I", 1, 0, {{"NRDOC", "4"}, {"MODEL", "C"}});
  struct Case {
    uint32_t record;
    const char* message;
  } cases[] = {{1, "Document inc/plata incomplet. Nu poate fi listat !"},
               {2, "Factura INEXISTENTA !"},
               {3, "Receptie INEXISTENTA !"},
               {4, "Tip document: MIC1 CHI  C INEXISTENT !"}};
  for (const Case& c : cases)
    for (const char* destination : {"E", "P"}) {
      // Each refusal is checked for the screen and for the printer. Besides the single message, no
      // key may be left in the keyboard buffer, where it would answer the next question asked.
      SCOPED_TRACE(std::to_string(c.record) + destination);
      errors.clear();
      EXPECT_EQ(printOn(c.record, std::string("INC_PMODEL('") + destination + "')", ""), "");
      EXPECT_EQ(errors, std::vector<std::string>{c.message});
      EXPECT_EQ(con().nextkey(), 0);
    }
}

// Alt L asks for the printer: the dialog is accepted on it and the document
// goes raw to the default CUPS queue, here a stand-in lp that keeps its
// arguments and the job.
TEST_F(IncPrint, ThePrinterDestinationReachesTheQueue) {
  printForm("MIC1", "DPL", {"#INCEPUT 1", "PLATA {nr  } EX.{e}"}, {"NR;;XI_NRDOC", "E;;XI_NREX;N1"},
            "009080007040001001000000000000001");
  inc("MIC1", "260001", "20260205", "P", 12, 0, {{"NRDOC", "31"}, {"MODEL", "B"}});
  const std::string bin = dir + "bin", path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::mkdir(bin.c_str(), 0777);
  // ARGS is emptied at the start of each call and then takes one argument per line. The loop
  // leaves the last argument in $last, which is the file to print, and its content is copied to
  // DATA so that the test can read the job after the print is over.
  texttest::writeFile(bin + "/lp", "#!/bin/sh\n: > '" + bin + "/ARGS'\nfor a in \"$@\"; do echo \"$a\" >> '" + bin +
                                       "/ARGS'; last=\"$a\"; done\ncp \"$last\" '" + bin + "/DATA'\n");
  // With -e it lists one queue, CASA, and with -d it names CASA as the default destination. The
  // "-d CASA" expected in the arguments of lp comes from these answers.
  texttest::writeFile(bin + "/lpstat", "#!/bin/sh\ncase \"$1\" in\n -e) echo CASA ;;\n -d) echo 'system default "
                                           "destination: CASA' ;;\nesac\n");
  ::chmod((bin + "/lp").c_str(), 0755);
  ::chmod((bin + "/lpstat").c_str(), 0755);
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  setenv("TEST_LPT1", "OFF", 1);
  // The list handed to the viewer is empty because the document went to the queue instead.
  EXPECT_EQ(printOn(1, "INC_PMODEL('P')", ""), "");
  unsetenv("TEST_LPT1");
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  const std::string args = texttest::readFile(bin + "/ARGS");
  // The last argument, the path of the job file, is cut off before comparing. The search starts at
  // size - 2 to step over the final line end: for "-d\nCASA\n-o\nraw\n/x\n", 18 characters long,
  // it finds the one at 14, and the first 15 characters remain.
  EXPECT_EQ(args.substr(0, args.rfind('\n', args.size() - 2) + 1), "-d\nCASA\n-o\nraw\n") << args;
  const std::string job = texttest::readFile(bin + "/DATA");
  EXPECT_NE(job.find("PLATA 31     EX.1"), std::string::npos) << job;
}

// From the menu nothing is asked: the dialog opens the destinations' list
// for the user, who picks the disc; the list file holds the document.
TEST_F(IncPrint, FromTheMenuTheUserPicksTheDestination) {
  printForm("MIC1", "CHI", {"#INCEPUT 1", "CHITANTA {nr  } EX.{e}"}, {"NR;;XI_NRDOC", "E;;XI_NREX;N1"},
            "009080007040001001000000000000001");
  inc("MIC1", "260001", "20260205", "I", 25, 0, {{"NRDOC", "17"}, {"MODEL", "B"}});
  // The first argument is empty, so the destination has to come from the keys. The result is an
  // empty string because a list written to disc does not pass through the viewer hook.
  EXPECT_EQ(printOn(1, "INC_PMODEL('', 'D')", "{Down}{Down}{Down}{Enter}{Enter}"), "");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // The name of the disc file follows the document: the record is of type "I" and has the number
  // 17.
  const std::string file = texttest::readFile(output::listsDirectory(rt) + "I_17.LST");
  EXPECT_NE(file.find("CHITANTA 17     EX.1"), std::string::npos) << file;
}

// Without mode "D" the installation's print script runs the jobs: it asks
// for a copy's text by name, then for the print job.
TEST_F(IncPrint, ThePrintScriptRunsThePrintJob) {
  printForm("MIC1", "CHI", {"#INCEPUT 1", "CHITANTA {nr  } EX.{e}"}, {"NR;;XI_NRDOC", "E;;XI_NREX;N1"},
            "009080007040001001000000000000001");
  inc("MIC1", "260001", "20260205", "I", 25, 0, {{"NRDOC", "17"}, {"MODEL", "B"}});
  // R and OK are declared before the print because the script assigns to them and the test reads
  // them after the script has ended. OK starts false, so finding it true shows that INC_2STR set
  // it through the reference.
  rt.declarePublic("R", Value::string(""));
  rt.declarePublic("OK", Value::logical(false));
  // The row's code DOC_PR is how the print finds this script. The last command adds PRT_DEST to
  // the text, which lets the test see the destination as the script sees it.
  testsupport::addRows(rt, "gcmd", {{{"COD", "DOC_PR"}, {"NUME", "Listare documente"}, {"DESCH", "T"},
                                     {"CMD", "R := INC_2STR(@OK)\r\nINC_PRINTD()\r\nR := R + '|' + PRT_DEST\r\n"}}});
  xdb::workAreas(rt).closeAll();
  const std::string out = printOn(1, "INC_PMODEL('E')", "");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_NE(out.find("CHITANTA 17     EX.1"), std::string::npos) << out;
  EXPECT_TRUE(ev("OK").asBool());
  // The copy's text keeps its trailing blanks: {e} is three columns wide and holds one digit,
  // which leaves two. After the line comes an empty one, then "|" and the destination "E" added by
  // the script.
  EXPECT_EQ(ev("R").asString(), text({"CHITANTA 17     EX.1  ", ""}) + "|E");
  // Outside a document print there is no job.
  EXPECT_FALSE(ev("INC_PRINTD()").asBool());
}

// The screen destination shows the list in the viewer on the console.
TEST_F(IncPrint, TheScreenShowsThePrintedDocument) {
  printForm("MIC1", "CHI", {"#INCEPUT 1", "CHITANTA {nr  } EX.{e}"}, {"NR;;XI_NRDOC", "E;;XI_NREX;N1"},
            "009080007040001001000000000000001");
  inc("MIC1", "260001", "20260205", "I", 25, 0, {{"NRDOC", "17"}, {"MODEL", "B"}});
  // Without the hook the real viewer opens and waits for keys. F11 runs the onF11 action, which
  // copies the screen into g while the list is still displayed, and Esc then leaves the viewer;
  // without Esc the print would not return.
  output::state(rt).viewStandIn = nullptr;
  std::string g;
  onF11 = [&] { g = glass(); };
  printOn(1, "INC_PMODEL('E', 'D')", "{Wait 1}{F11}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_NE(g.find("CHITANTA 17     EX.1"), std::string::npos) << g;
}

// The journal balances listed: a line a journal under its family, the
// family totals and the root's.
TEST_F(IncPrint, TheJournalBalancesListing) {
  using payments::SoldRow;
  // Sets only the fields that the root, family and journal rows have in common; the sheet, date
  // and currency figures are added below to the journal rows by their position in the vector.
  auto row = [](char kind, const char* code, const char* name, double lei, double revalued) {
    SoldRow r;
    r.kind = kind;
    r.code = code;
    r.name = name;
    r.lei = lei;
    r.revalued = revalued;
    return r;
  };
  // Kind "R" is the root, "F" a family and "J" a journal. The root's amounts are the sums of its
  // families: 150 + 480 = 630 and 150 + 500 = 650. The rows come with families first and journals
  // after, while the list has to group each journal under its family.
  std::vector<SoldRow> rows = {row('R', "MI", "Incasari si plati", 630, 650), row('F', "MIC", "Casa", 150, 150),
                               row('F', "MIB", "Banca", 480, 500), row('J', "MIC1", "Casa lei", 150, 150),
                               row('J', "MIB1", "Banca euro", 480, 500)};
  rows[3].sheet = "260001";
  rows[3].date = xb::julianFromYmd(2026, 2, 5);
  rows[4].sheet = "260000";
  rows[4].date = xb::julianFromYmd(2026, 2, 1);
  rows[4].currency = "EUR";
  // The figures agree with each other: 100 EUR at the rate 5 is 500 revalued, which against 480
  // lei leaves a difference of 20. No val is set on the family and root rows, so the 100.00 in
  // their total lines must be gathered from this journal.
  rows[4].val = 100;
  rows[4].rate = 5;
  rows[4].difference = 20;
  rows[4].after = "   Da";
  // The keys are typed ahead because incSoldList() is called directly and not through run(), which
  // would take them as an argument.
  vt->type(kToScreen);
  payments::incSoldList(rt, xb::julianFromYmd(2026, 2, 10), rows, {"EUR"});
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // The currency passed to the call appears in the heading of its column. The lei journal has no
  // rate, so that column stays blank on its line, while the bank journal's rate prints with six
  // decimals.
  EXPECT_EQ(page(listed), boxed({
    "                                               Solduri jurnale la data de: 10/02/2026",
    "{#####^##############################^#######^##########^#############^#############^#########^#############^#############^#########}",
    "|Jurn.|Denumire jurnal               |Nr.fila|Data      |Valoare      |Valoare      |Curs in  |Valoare      |Valoare      |Inc./Pla |",
    "|     |                              |       |sold      |(Lei)        |   (EUR)     |10/02/26 |reevaluata   |diferenta    |dupa sold|",
    "[#####~##############################~#######~##########~#############~#############~#########~#############~#############~#########]",
    "",
    "MIC-Casa",
    "",
    " MIC1  Casa lei                       260001  05/02/2026        150.00          0.00                  150.00          0.00",
    "",
    " Total: MIC                                                     150.00          0.00                  150.00          0.00",
    "",
    "MIB-Banca",
    "",
    " MIB1  Banca euro                     260000  01/02/2026        480.00        100.00  5.000000        500.00         20.00    Da",
    "",
    " Total: MIB                                                     480.00        100.00                  500.00         20.00",
    "",
    " TOTAL: MI                                                      630.00        100.00                  650.00         20.00"})) << listed;
}

// A cash journal in three sheets. 260000 holds only a balance of 100. 260001 is closed, and its
// balance agrees with its movements: 100 + 25 + 10 - 5 = 130. 260002 has movements on two days and
// no "S" record, so it is open. The tests address these as records 1 to 7, so new ones belong at
// the end.
class SheetPrint : public IncPrint {
 protected:
  void SetUp() override {
    IncPrint::SetUp();
    invoice("000101", 25);
    inc("MIC1", "260000", "20260201", "S", 100);
    inc("MIC1", "260001", "20260205", "I", 25, 0, {{"NRDOC", "17"}, {"NRFAC", "000101"}, {"OBSPART", "Client SRL"}});
    inc("MIC1", "260001", "20260205", "I", 10, 0, {{"NRDOC", "18"}, {"OBS1FAC", "Avans"}});
    inc("MIC1", "260001", "20260205", "P", 5, 0, {{"NRDOC", "3"}, {"OBS1FAC", "Transport marfa"}});
    inc("MIC1", "260001", "20260205", "S", 130);
    inc("MIC1", "260002", "20260206", "I", 7, 0, {{"NRDOC", "19"}});
    inc("MIC1", "260002", "20260209", "P", 2, 0, {{"NRDOC", "4"}});
  }
};

// The opening balance, a rule, the numbered lines, a rule, the turnover and
// the closing balance, a rule, the signatures; one day: no "Data" column.
// The lines come by the routine the print object calls by name.
TEST_F(SheetPrint, TheRegisterPageOfAClosedSheet) {
  // The print object finds this routine through its name at run time, so a lost registration would
  // not show at compile time; checking it first gives a clear failure.
  EXPECT_TRUE(rt.hasFunction("INC_RSKP"));
  // Any record of the sheet selects the whole sheet: record 2 is its first receipt. The first
  // Enter is used up before the destination dialog opens, and kToScreen then answers the dialog.
  const std::string out = printOn(2, "INC_PRINTREG()", std::string("{Enter}") + kToScreen);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(listFile, xb::nativePath(output::listsDirectory(rt) + "ECRAN" + services::stationId(rt) + ".LST"));
  // The opening line comes from the balance of the sheet before, 260000. A receipt with a paid
  // invoice is explained by the invoice and the partner, the others by their OBS1FAC. The turnover
  // line gives 25 + 10 = 35.00 received and 5.00 paid, and the closing line the sheet's own
  // 130.00.
  EXPECT_EQ(page(out), boxed({
    "                                                  Registru - Casa lei",
    "                                           Nr.fila: 260001  Data: 05/02/2026",
    "",
    "{######^###########################^#####################################################^##############^##############}",
    "|NrCr  |Document                   |Explicatia                                           |Incasari(Lei) | Plati (Lei)  |",
    "[######~###########################~#####################################################~##############~##############]",
    "        -------->>                  SOLD  FILA: 260000    DATA : 01/02/2026                       100.00",
    " ######################################################################################################################",
    "    1.  CHI  17         05/02/2026  F-000101  Client SRL                                           25.00",
    "    2.  CHI  18         05/02/2026  Avans                                                          10.00",
    "    3.  DPL  3          05/02/2026  Transport marfa                                                                5.00",
    " ######################################################################################################################",
    "        -------->>                  RULAJ FILA: 260001                                             35.00           5.00",
    "        -------->>                  SOLD  FILA: 260001    DATA : 05/02/2026                       130.00",
    " ######################################################################################################################",
    "",
    "                                Intocmit cu  ,                                Verificat,"})) << out;
}

// The open last sheet prints as a schedule, over two days, with its totals;
// as a register page it is refused, as are sheets without movements or
// without a closed sheet before them.
TEST_F(SheetPrint, TheScheduleOfAnOpenSheetAndTheRefusedRegisterPages) {
  // The schedule is printed before the further records are added. Its movements fall on 06 and 09
  // February, so the "Data" column appears, with the month before the day: 02.06.
  const std::string out = printOn(7, "INC_PRINTBOR()", std::string("{Enter}") + kToScreen);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(page(out), boxed({
    "                                                                    Borderou - Casa lei",
    "                                                          Nr.: 260002  Perioada: 06/02/26-09/02/26",
    "",
    "{######^######^##########################^#########################################^#########################################^##############^##############}",
    "|NrCr  |Data  |   Document inc./plata    |Reprezentind                             |Partener                                 |Incasari(Lei) | Plati (Lei)  |",
    "[######~######~##########################~#########################################~#########################################~##############~##############]",
    "    1.  02.06  CHI  -19-06/02/2026                                                                                                      7.00",
    "    2.  02.09  DPL  -4-09/02/2026                                                                                                                      2.00",
    " ##########################################################################################################################################################",
    " TOTAL:                                                                                                                                 7.00           2.00",
    "",
    "                                            Intocmit cu  ,                                            Verificat,"})) << out;
  // The new balance, 130 + 7 - 2 = 135, stands under sheet 260003, so 260002 stays open and 260003
  // has no movements. MIC2 gets one closed sheet and none before it. These become records 8, 9 and
  // 10.
  inc("MIC1", "260003", "20260210", "S", 135);
  inc("MIC2", "260001", "20260210", "I", 1);
  inc("MIC2", "260001", "20260210", "S", 1);
  struct Case {
    uint32_t record;
    const char* refusal;
  } cases[] = {{7, "Fila nu este inchisa !"},
               {1, "Nu exista incasari/plati pentru fila aleasa !"},
               {8, "Nu exista incasari/plati pentru fila aleasa !"},
               {9, "Fila precedenta nu este inchisa !"}};
  // Only the Enter is typed, since a refused page never reaches the destination dialog. Record 7
  // is in the open sheet, 1 and 8 are in sheets with just a balance, and 9 is in the first sheet
  // of MIC2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    errors.clear();
    EXPECT_EQ(printOn(c.record, "INC_PRINTREG()", "{Enter}"), "");
    EXPECT_EQ(errors, std::vector<std::string>{c.refusal});
  }
}

// The sheets of a journal through its user form "FILA ", two copies each.
class UserSheets : public IncPrint {
 protected:
  // XI_NRFILAL gives the sheet being printed, while XI_NRFILA and XI_SUMA come from the record a
  // section is run on. The opening section runs on the previous sheet's balance and the end
  // section on the sheet's own: 260002 opens with 260001 and 25.00 and ends with 260002 and 20.00.
  void SetUp() override {
    IncPrint::SetUp();
    printForm("MIC1", "FILA", {"#INCEPUT 1", "FILA {f    } EX.{e} [{nf   }] SOLD {so      }", "#RIND 1", " {d  } {s      }",
                               "#SFIRSIT 1", "SOLD [{nf   }] {so      } SF:{sf}"},
              {"F;;XI_NRFILAL", "E;;XI_NREX;N1", "NF;;XI_NRFILA", "SO;;XI_SUMA;N10.2", "D;;XI_NRDOC", "S;;XI_SUMA;N9.2",
               "SF;;IF(XI_SF, 'D', 'N')"},
              "060080058060000000000000000000002");
    // Two closed sheets, 25 and then 25 - 5 = 20, and a third with one receipt and no balance.
    // Record 3 is the payment of sheet 260002, the one most of the tests stand on.
    inc("MIC1", "260001", "20260203", "I", 25, 0, {{"NRDOC", "17"}});
    inc("MIC1", "260001", "20260203", "S", 25);
    inc("MIC1", "260002", "20260204", "P", 5, 0, {{"NRDOC", "3"}});
    inc("MIC1", "260002", "20260204", "S", 20);
    inc("MIC1", "260003", "20260205", "I", 1, 0, {{"NRDOC", "18"}});
  }
  // Blank lines are dropped, so the comparison covers the order and content of the lines but not
  // the length of a page.
  std::vector<std::string> printed(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& l : page(out))
      if (!l.empty()) lines.push_back(l);
    return lines;
  }
  // The walk writes the sheets it takes into this file even when nothing goes wrong, so the tests
  // also use it to see which sheets were visited, and in what order.
  std::string errorFile() {
    return texttest::readFile(services::joinPath(services::tempDir(rt), "FILES_" + services::stationId(rt) + ".TXT"));
  }
};

// The sheets of the month: the first has no balance before it and opens on
// the empty record; the open last sheet closes on it and ends the walk.
TEST_F(UserSheets, TheSheetsOfTheMonthInTheirCopies) {
  const std::string out = printOn(3, "INC_PFILA('S')", std::string("{Ctrl-W}") + kToScreen);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // Builds the golden lines of one sheet: the heading, the movements and the end section, repeated
  // for copies 1 and 2. The blank before each "]" belongs to the place {nf   }, seven columns wide
  // for a number of six.
  auto sheet = [](const std::string& n, const std::string& before, const std::string& opening,
                  const std::vector<std::string>& lines, const std::string& closing, const std::string& balance) {
    std::vector<std::string> out;
    for (const char* copy : {"1", "2"}) {
      out.push_back("FILA " + n + "  EX." + copy + "   [" + before + " ] SOLD " + opening);
      out.insert(out.end(), lines.begin(), lines.end());
      out.push_back("SOLD [" + closing + " ] " + balance + " SF:D");
    }
    return out;
  };
  std::vector<std::string> golden;
  // Both copies of a sheet come out before the next sheet starts. The first sheet has six blanks
  // and 0.00 as its opening, and the open third has the same as its closing, where the others
  // carry a sheet number and its balance.
  for (auto& part : {sheet("260001", "      ", "      0.00", {" 17        25.00"}, "260001", "     25.00"),
                     sheet("260002", "260001", "     25.00", {" 3          5.00"}, "260002", "     20.00"),
                     sheet("260003", "260002", "     20.00", {" 18         1.00"}, "      ", "      0.00")})
    golden.insert(golden.end(), part.begin(), part.end());
  EXPECT_EQ(printed(out), golden) << out;
  // A sheet is listed once, however many copies are printed of it.
  EXPECT_EQ(errorFile(), "\r\nListare  selectiva file utilizator:\r\n\r\n    MIC1 /260001\r\n    MIC1 /260002\r\n"
                         "    MIC1 /260003\r\n");
}

// The current record's sheet alone, in the print named after it.
TEST_F(UserSheets, TheCurrentSheetAlone) {
  // Although one sheet is printed, its opening still comes from the sheet before it: 260001 with
  // 25.00.
  const std::string out = printOn(3, "INC_PFILA('1')", std::string("{Ctrl-W}") + kToScreen);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(printed(out), (std::vector<std::string>{"FILA 260002  EX.1   [260001 ] SOLD      25.00", " 3          5.00",
                                                    "SOLD [260002 ]      20.00 SF:D",
                                                    "FILA 260002  EX.2   [260001 ] SOLD      25.00", " 3          5.00",
                                                    "SOLD [260002 ]      20.00 SF:D"}))
      << out;
  EXPECT_EQ(errorFile(), "\r\nListare  file utilizator:\r\n\r\n    MIC1 /260002\r\n");
}

// A journal without a sheet form of its own prints with its family's.
TEST_F(UserSheets, TheFamilysSheetFormServesItsJournals) {
  // The form is the last row of tdoc, added by SetUp(). Its journal is changed from MIC1 to the
  // family code, padded to the five characters of the field, so no form is left under MIC1 itself
  // and the print can only succeed through the family.
  ev("Z_USEALIAS('tdoc', NIL, 'E'), DBSELECTAREA(FIL_TDOC), DBGOTO(LASTREC()), RLOCK(), "
     "FIELDPUT(FIELDPOS('NRJUR'), 'MIC  '), DBCOMMIT(), DBUNLOCK()");
  xdb::workAreas(rt).closeAll();
  const std::string out = printOn(3, "INC_PFILA('1')", std::string("{Ctrl-W}") + kToScreen);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // Stops the test here if nothing was printed, since the next line reads the first element.
  ASSERT_FALSE(printed(out).empty()) << out;
  EXPECT_EQ(printed(out)[0], "FILA 260002  EX.1   [260001 ] SOLD      25.00");
}

// A receipt whose invoice is not there stops the walk at it, the error file
// shown with the reason.
TEST_F(UserSheets, AMissingPaidDocumentStopsTheSheets) {
  // Goes into the third sheet, so the two sheets before it are complete when the walk meets the
  // invoice that was never added.
  inc("MIC1", "260003", "20260205", "I", 2, 0, {{"NRDOC", "19"}, {"NRFAC", "000999"}});
  std::string g;
  // The F11 typed after the destination keys copies the screen while the error file is displayed,
  // and the Esc after it closes that view.
  onF11 = [&] { g = glass(); };
  // The error file is viewed until Esc.
  printOn(1, "INC_PFILA('S')", std::string("{Ctrl-W}") + kToScreen + "{Wait 1}{F11}{Esc}");
  EXPECT_NE(g.find("**  MVF  /000999 -factura INEXISTENTA !"), std::string::npos) << g;
  EXPECT_EQ(errorFile(), "\r\nListare  selectiva file utilizator:\r\n\r\n    MIC1 /260001\r\n    MIC1 /260002\r\n"
                         "    MIC1 /260003\r\n**  MVF  /000999 -factura INEXISTENTA !\r\n");
}

// The selective lists of the journal screen, over the rows of its window.
class SelectiveLists : public IncPrint {
 protected:
  // Lists need rows of many kinds: a receipt on an existing invoice with the VAT operation "TL", a
  // payment on a goods receipt 000555 that is not added, and a bank journal in euro. The balances
  // follow from the movements: 100 + 25 - 5 = 120 lei, 500 + 51 - 25.5 = 525.5 lei and 100 + 10 -
  // 5 = 105 euro.
  void SetUp() override {
    IncPrint::SetUp();
    invoice("000101", 25, 4, 0, "", {{"OPTVA", "TL"}});
    inc("MIC1", "260000", "20260201", "S", 100);
    inc("MIC1", "260001", "20260205", "I", 25, 0,
        {{"NRDOC", "17"}, {"NRFAC", "000101"}, {"TIPPART", "F"}, {"PARTENER", "0000007"}, {"OBSPART", "Client"},
         {"TVAIP", "4"}, {"STARE", "V"}});
    inc("MIC1", "260001", "20260205", "P", 5, 0, {{"NRDOC", "3"}, {"NRFAC", "000555"}, {"TIPFACT", "F"},
                                                  {"OBS1FAC", "Transport"}, {"TVAIP", "0.8"}});
    inc("MIC1", "260001", "20260205", "S", 120);
    inc("MIB1", "260000", "20260201", "S", 500, 100);
    inc("MIB1", "260001", "20260215", "I", 51, 10, {{"NRDOC", "E1"}, {"TIPDOC", "EXT"}});
    inc("MIB1", "260001", "20260215", "P", 25.5, 5, {{"NRDOC", "O1"}, {"TIPDOC", "OPP"}});
    inc("MIB1", "260001", "20260215", "S", 525.5, 105);
    rt.declarePublic("X_JURDENUM", Value::string(""));
  }
  // The journal chosen on the screen (Down: the bank journal), then the
  // item of "Listare" reached with its Downs, to the screen.
  std::string list(const std::string& journalKeys, int downs) {
    // With no journalKeys the Enter takes the journal first offered, MIC1. Six steps to the right
    // reach "Listare", and downs counts from its first item: 6 is the list in lei, 7 the one in
    // currency. The two Esc at the end leave the screen, so that OP_INC() returns.
    listed.clear();
    std::string keys = journalKeys + "{Enter}{Wait 1}";
    for (int i = 0; i < 6; ++i) keys += "{Right}";
    keys += "{Enter}";
    for (int i = 0; i < downs; ++i) keys += "{Down}";
    keys += std::string("{Enter}") + kToScreen + "{Wait 1}{Esc}{Esc}";
    run("OP_INC()", keys);
    xdb::workAreas(rt).closeAll();
    return listed;
  }
};

// The lei list: the remark on its line, the partner under it; the VAT
// operation of the paid invoice, "???" for a goods receipt not there; the
// lei receipts, payments and VAT totalled, the lei balances not.
TEST_F(SelectiveLists, InLeiWithTheirTotals) {
  const std::string out = list("", 6);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(listFile, xb::nativePath(output::listsDirectory(rt) + "ECRAN" + services::stationId(rt) + ".LST"));
  EXPECT_EQ(page(out), boxed({
    "                                                                                  Lista - Casa lei",
    "                                                                                Selectie: Jurn.=MIC1",
    "",
    "{######^######^##########^#^#######^#############^########^########################################^#############^#############^#############^#####^#############^#############^###}",
    "|Jur-  |Nr.   |Data      |I|Tip    |Document     |Receptie|Explicatii                              |Sume         |Sume         |Sold         |Oper.|TVA          |TVA          |St-|",
    "|nal   |fila  |fila      |/|       |Numar si data|sau     |                                        |incasate in  |platite in   |in           |TVA  |exigibil     |exigibil     |are|",
    "|      |      |          |P|       |             |Factura |                                        |lei          |lei          |lei          |     |la incasare  |la plata     |   |",
    "[######~######~##########~#~#######~#############~########~########################################~#############~#############~#############~#####~#############~#############~###]",
    "  MIC1  260000 01/02/2026 S SOLD /   01/02/2026                                                                                        100.00",
    "  MIC1  260001 05/02/2026 I CHI  /A 17 05/02/2026 F-000101                                                  25.00                             TL             4.00               V",
    "                                                           F-0000007-Client",
    "  MIC1  260001 05/02/2026 P DPL  /A 3 05/02/2026  R-000555 Transport                                                       5.00               ???                          0.80",
    "  MIC1  260001 05/02/2026 S SOLD /   05/02/2026                                                                                        120.00",
    "",
    " TOTAL:                                                                                                     25.00          5.00                              4.00          0.80"})) << out;
}

// The currency list of the bank journal: its balances in currency totalled too.
TEST_F(SelectiveLists, InCurrencyWithTheirTotals) {
  const std::string out = list("MIB1", 7);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // The rate is lei divided by currency on each line: 51 / 10 and 25.5 / 5 give 5.100000, and the
  // closing balance 525.5 / 105 gives 5.004762. The balances in currency add up to 100 + 105 =
  // 205.00, while the column of lei balances has no total.
  EXPECT_EQ(page(out), boxed({
    "                                                                                          Lista - Banca euro",
    "                                                                                         Selectie: Jurn.=MIB1",
    "",
    "{######^######^##########^#^#######^#############^########^########################################^############^############^############^###^#########^#############^#############^#############^###}",
    "|Jur-  |Nr.   |Data      |I|Tip    |Document     |Receptie|Explicatii                              |Sume        |Sume        |Sold        |Mon|Curs     |Sume         |Sume         |Sold         |St-|",
    "|nal   |fila  |fila      |/|       |Numar si data|sau     |                                        |incasate in |platite in  |in          |eda|de       |incasate in  |platite in   |in           |are|",
    "|      |      |          |P|       |             |Factura |                                        |valuta      |valuta      |valuta      |   |schimb   |lei          |lei          |lei          |   |",
    "[######~######~##########~#~#######~#############~########~########################################~############~############~############~###~#########~#############~#############~#############~###]",
    "  MIB1  260000 01/02/2026 S SOLD /   01/02/2026                                                                                     100.00 EUR  5.000000                                    500.00",
    "  MIB1  260001 15/02/2026 I EXT  /A E1 15/02/2026                                                          10.00                           EUR  5.100000         51.00",
    "  MIB1  260001 15/02/2026 P OPP  /A O1 15/02/2026                                                                        5.00              EUR  5.100000                       25.50",
    "  MIB1  260001 15/02/2026 S SOLD /   15/02/2026                                                                                     105.00 EUR  5.004762                                    525.50",
    "",
    " TOTAL:                                                                                                    10.00         5.00       205.00                       51.00         25.50"})) << out;
}

// "-liste utilizator" offers the journal screen's report forms and prints
// the one chosen over the window's rows.
TEST_F(SelectiveLists, AUserListPrintsTheReportFormChosen) {
  // A form with two columns, the document number and the amount with two decimals. The third value
  // marks the column to be totalled, which is set for SUMA alone.
  testforms::ReportForm f;
  f.heading = "Casa pe documente";
  f.fields = {{20, 0, false, "NRDOC", "Document"}, {12, 2, true, "SUMA", "Suma"}};
  ::mkdir((dir + "FRM").c_str(), 0777);
  // The screen's forms: its alias padded to four, "INC_".
  texttest::writeFile(dir + "FRM/INC_1.FRM", f.bytes());
  // Holds the same form under another prefix, so that the list offered to the user has something
  // it must leave out.
  texttest::writeFile(dir + "FRM/TRANU1.FRM", f.bytes());  // another screen's
  // This test types its own keys through run() and does not go through list(), so it has to empty
  // the captured text itself.
  listed.clear();
  std::string keys = "{Enter}{Wait 1}";
  for (int i = 0; i < 6; ++i) keys += "{Right}";
  keys += "{Enter}";
  // From the first item up, round to the last but one.
  run("OP_INC()", keys + "{Up}{Up}{Enter}{Enter}" + kToScreen + "{Wait 1}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // 250.00 is the total over all four rows of the journal, balances included: 100 + 25 + 5 + 120.
  // It shows that the form ran over the whole window and not only over the receipts and payments.
  for (const char* text : {"Casa pe documente", "17", "3", "250.00"})
    EXPECT_NE(listed.find(text), std::string::npos) << text << "\n" << listed;
}

}  // namespace

}  // namespace paymentstest
