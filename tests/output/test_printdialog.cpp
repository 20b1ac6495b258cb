// The print dialog and the standard list on the virtual console: each
// destination driven by keys (a disc list, the screen, a text file handed to
// RUND, the printer, Esc), the width check that keeps the dialog open, the
// font and PDF printer lists, and the selection title of a filtered table window.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "../support/collect_messages.h"
#include "frame/messages.h"
#include "output/lists.h"
#include "output/output.h"
#include "scripts/scripts.h"
#include "text_fixture.h"

namespace {

using xb::Value;

class PrintDialog : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors;

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    scripts::declareScriptTables(s);
  }
  void SetUp() override {
    TextScreen::SetUp();
    unsetenv("TEST_LPT1");
    testsupport::collectMessages(rt, errors);
    snapOnF12();
    // A printer with 10, 12 and 17 characters per inch and 6 and 8 lines per
    // inch, paired with an 80-column paper of 72 lines.
    ev("Z_USEALIAS('prts', NIL, 'SW'), DBAPPEND(), prts->CODE := 'EPSON', prts->NAME := 'Epson', prts->USED := 'U1',"
       " prts->SINI := '1B,40,', prts->NF1 := 'Draft', prts->NF2 := 'Roman', prts->SF1 := '1B,78,30,',"
       " prts->S6LPI := '1B,32,', prts->S8LPI := '1B,30,', prts->S12CPI := '1B,4D,', prts->S17CPI := '0F,',"
       " DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
    addPaper("A4", "U1", 72, 80);
    ev("Z_NEWALIAS('art', '" + dir + "', 'ART', 'Articole')");
    dbf::Table::create(dir + "ART.DBF", {dbf::numField("COD", 4), dbf::charField("NUME", 10)});
    ev("Z_USEALIAS('art', NIL, 'SW')");
    for (auto& [cod, nume] : std::vector<std::pair<int, std::string>>{{7, "Surub"}, {150, "Piulita"}, {42, "Saiba"}})
      ev("DBAPPEND(), art->COD := " + std::to_string(cod) + ", art->NUME := '" + nume + "', DBCOMMIT(), DBUNLOCK()");
    ev("DBGOTOP()");
    rt.declarePublic("O");
  }
  void addPaper(const std::string& code, const std::string& used, int len, int width) {
    ev("Z_USEALIAS('paps', NIL, 'SW'), DBAPPEND(), paps->CODE := '" + code + "', paps->USED := '" + used +
       "', paps->LEN := " + std::to_string(len) + ", paps->WIDTH := " + std::to_string(width) +
       ", DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
  }
  // A listing of the two columns, 34 wide, to the destination letter.
  void newPrint(const std::string& dest, const std::string& name = "art") {
    ev("O := Z_NEWPRINT('" + dest + "', '" + name +
       "', NIL, NIL, NIL, NIL, {Z_NEWPCOLUMN('Cod ', {|| COD}, '9999'),"
       " Z_NEWPCOLUMN('Nume' + SPACE(26), {|| NUME})}, {}, 20, 0, 1, 10, 10)");
  }
  bool list(const std::string& keys, const std::string& window = "NIL") {
    vt->type(keys);
    return ev("DBSELECTAREA('art'), X_LIST(O, NIL, NIL, " + window + ")").asBool();
  }
  // An lpstat answering the shell cases given, first on PATH; returns the PATH it replaced.
  std::string fakeLpstat(const std::string& cases) {
    const std::string bin = dir + "bin";
    ::mkdir(bin.c_str(), 0777);
    texttest::writeFile(bin + "/lpstat", "#!/bin/sh\ncase \"$1\" in\n" + cases + "esac\n");
    ::chmod((bin + "/lpstat").c_str(), 0755);
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", (bin + ":" + saved).c_str(), 1);
    return saved;
  }
  std::string listFile(const std::string& code) { return texttest::readFile(dir + "LISTE/" + code + ".LST"); }
  bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
  bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
  std::string screenText(const std::vector<std::string>& s) {
    std::string out;
    for (auto& l : s) out += l + "\n";
    return out;
  }
};

TEST_F(PrintDialog, DiscListFittedToThePaperAndRegistered) {
  newPrint("D");
  ASSERT_TRUE(list("{Ctrl-W}"));
  ASSERT_TRUE(ev("VF_LST3('ART')").asBool());
  EXPECT_EQ(ev("TRIM(lst->LISTNAME)").asString(), "Articole");
  // The printer's own bytes, then font 1, 6 lines per inch; 10 per inch has no sequence.
  const std::string init =
      "\x1B@\x1Bx0\x1B"
      "2";
  EXPECT_EQ(ev("lst->LSEQ").asInt(), int(init.size()));
  std::string text = listFile("ART");
  EXPECT_EQ(text.rfind(init, 0), 0u);
  // 34 columns on 80: the spare columns balanced to 30 on the left and 16 on the right.
  EXPECT_EQ(ev("STR(O[20], 3) + STR(O[39], 3) + STR(O[21], 3) + STR(O[40], 3)").asString(), " 30 16 30 16");
  EXPECT_NE(text.find("\r\n" + std::string(30, ' ') + "   7Surub"), std::string::npos) << text;
  EXPECT_NE(text.find("Lista de articole"), std::string::npos);
  // Pages of 20 lines on sheets of 72: three to a sheet.
  EXPECT_EQ(ev("LEN(O[24])").asInt(), 3);
  EXPECT_EQ(ev("O[24][1] .OR. O[24][2]").asBool(), false);
  EXPECT_TRUE(ev("O[24][3]").asBool());
  EXPECT_EQ(ev("TRIM(O[29]) + '/' + TRIM(O[30])").asString(), "EPSON/A4");
}

TEST_F(PrintDialog, ScreenDestinationOpensTheViewerOnTheStationsList) {
  // The print clears the keys typed ahead: the viewer is watched, not driven.
  std::vector<std::string> viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) {
    viewed = {v.file, v.title.asString(), std::to_string(v.width), std::to_string(v.length), v.options};
  };
  newPrint("D");
  ASSERT_TRUE(list("{End}{Ctrl-Y}ECRAN{Enter}"));
  EXPECT_EQ(viewed, (std::vector<std::string>{dir + "LISTE/ECRAN07.LST", "Articole", "36", "20", "V"}));
  std::string text = listFile("ECRAN07");
  // No printer bytes and no margins on the screen.
  EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n   7Surub"), std::string::npos) << text;
}

// A listing that names no destination opens the page range when the screen
// is chosen, and checks it from then on: 3 - 2 keeps the dialog open.
TEST_F(PrintDialog, APageRangeOpenedByTheDestinationIsChecked) {
  bool viewed = false;
  output::state(rt).viewStandIn = [&](const output::ViewedList&) { viewed = true; };
  newPrint("");
  EXPECT_FALSE(list("{End}{Down}{Down}{Enter}{Up}{Up}{Up}3{Enter}2{Enter}{Ctrl-W}{Esc}"));
  EXPECT_TRUE(has(errors, "Nr.pagina: 0 .. 999, prima <= ultima !")) << testing::PrintToString(errors);
  EXPECT_FALSE(viewed);
  EXPECT_FALSE(exists(dir + "LISTE/ECRAN07.LST"));
}

// A list written to DISC says which file it wrote, for a while: the bottom
// row is then given back, so no later dialog shows the text again.
TEST_F(PrintDialog, ADiscListSaysItsFileForAWhile) {
  std::vector<std::string> told;
  auto collect = frame::state(rt).messageStandIn;
  frame::state(rt).messageStandIn = [&](int level, const std::string& text) {
    if (level == frame::kInfo) told.push_back(text);
    return collect(level, text);
  };
  newPrint("D");
  const std::string before = vt->line(24);
  ASSERT_TRUE(list("{Ctrl-W}"));
  EXPECT_TRUE(has(told, "Lista scrisa in " + dir + "LISTE/ART.LST")) << testing::PrintToString(told);
  EXPECT_EQ(vt->line(24), before);
}

TEST_F(PrintDialog, TextDestinationHandsTheListToRund) {
  ev("Z_USEALIAS('gcmd', NIL, 'SW'), DBAPPEND(), gcmd->COD := 'RUND', gcmd->NUME := 'Deschide', gcmd->DESCH := .T.,"
     " gcmd->CMD := 'RUNDFILE := X_1', DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
  rt.declarePublic("RUNDFILE", Value::string(""));
  struct Case {
    const char* keys;
    const char* list;
  } cases[] = {
      {"{End}{Ctrl-Y}TEXT3{Enter}", "TEXT307"},
      // Not one of TEXT1..TEXT9: the destination list opens; its second entry is TEXT1.
      {"{End}{Ctrl-Y}TEXT0{Enter}{F12}{Down}{Enter}", "TEXT107"},
  };
  for (auto& c : cases) {
    newPrint("D");
    ev("RUNDFILE := ''");
    ASSERT_TRUE(list(c.keys)) << c.keys;
    EXPECT_EQ(ev("RUNDFILE").asString(), dir + "LISTE/" + c.list + ".LST") << c.keys;
    EXPECT_NE(listFile(c.list).find("Piulita"), std::string::npos) << c.keys;
  }
  EXPECT_TRUE(has(errors, "Destinatie TEXT1,TEXT2,...,TEXT9 !"));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(screenText(snaps[0]).find("\xB3 ECRAN      \xB3"), std::string::npos) << screenText(snaps[0]);
}

TEST_F(PrintDialog, PrinterDestinationSendsTheListingToTheDevice) {
  setenv("TEST_LPT1", (dir + "lpt1.out").c_str(), 1);
  newPrint("P");
  ASSERT_TRUE(list("{Ctrl-W}"));
  std::string out = texttest::readFile(dir + "lpt1.out");
  EXPECT_EQ(out.rfind("\x1B@\x1Bx0\x1B"
                      "2",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find(std::string(30, ' ') + "  42Saiba"), std::string::npos) << out;
  EXPECT_EQ(out.back(), '\f') << "the printer's last page is ended";
  EXPECT_FALSE(ev("VF_LST3('ART')").asBool()) << "a printed listing is not a stored list";
  unsetenv("TEST_LPT1");
}

TEST_F(PrintDialog, EscPrintsNothingAndLeavesTheTableAsItWas) {
  ev("DBSETFILTER({|| COD > 0}, 'COD > 0'), DBGOTO(2)");
  newPrint("D");
  EXPECT_FALSE(list("{Esc}"));
  EXPECT_FALSE(exists(dir + "LISTE/ART.LST"));
  EXPECT_EQ(ev("DBFILTER()").asString(), "COD > 0");
  EXPECT_EQ(ev("RECNO()").asInt(), 2);
  EXPECT_EQ(ev("SELECT('prts') + SELECT('paps')").asInt(), 0) << "the catalogues are closed again";
}

TEST_F(PrintDialog, PageTooWideForThePaperKeepsTheDialogOpen) {
  addPaper("LAT", "U1", 72, 96);
  // 140 columns and a margin of 10: 150 wide.
  ev("O := Z_NEWPRINT('D', 'lat', 'Lat', NIL, NIL, NIL, {Z_NEWPCOLUMN(SPACE(140), {|| NUME})}, {}, 60, 0, 1, 10, 10)");
  ev("O[29] := 'EPSON', O[30] := 'A4'");
  ASSERT_TRUE(list("{Ctrl-W}{Down}{Ctrl-Y}LAT{Ctrl-W}"));
  EXPECT_TRUE(has(errors, "Lat.pagina:150 > lat.hartie:80")) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(ev("O[35][1]").asInt(), 17);
  EXPECT_EQ(ev("O[35][2]").asString(), "\x0F");
  EXPECT_EQ(ev("TRIM(O[30])").asString(), "LAT");
  EXPECT_TRUE(exists(dir + "LISTE/LAT.LST"));
}

// A document printed line by line has no columns: the width its caller gave
// is what the dialog fits to the paper, and what the list is registered with.
TEST_F(PrintDialog, ADocumentWithoutColumnsKeepsItsWidth) {
  // 78 columns inside margins of one: the 80 of the paper.
  ev("O := Z_NEWPRINT('D', 'doc', 'Document', {}, {}, NIL, {}, {}, 30, 0, 1, 1, 1), O[16] := 78, O[39] := 1,"
     " O[40] := 1");
  vt->type("{Ctrl-W}");
  ASSERT_TRUE(ev("X_LIST(O, NIL, {|o| Z_PRINTMEMO(o, 'Nota' + CHR(13) + CHR(10), 4, .F., 78)})").asBool());
  EXPECT_EQ(ev("STR(O[20], 3) + STR(O[39], 3) + STR(O[21], 3) + STR(O[40], 3)").asString(), "  1  1  1  1");
  ASSERT_TRUE(ev("VF_LST3('DOC')").asBool());
  EXPECT_EQ(listFile("DOC").substr(size_t(ev("lst->LSEQ").asInt()), 5), " Nota") << listFile("DOC");
  EXPECT_EQ(ev("lst->PG_WIDTH").asInt(), 80);
}

// A text printed from the viewer's or the editor's Alt L has no columns: the
// dialog takes the width of its lines (60, inside the margin of 10) and fits
// that to the 80 columns of the paper, every printed line within them.
TEST_F(PrintDialog, AltLPrintsATextAsWideAsItsLines) {
  std::string text;
  for (int i = 1; i <= 5; ++i) text += "Rind " + std::to_string(i) + std::string(53, '.') + "|\r\n";
  const std::string path = dir + "nota.txt";
  texttest::writeFile(path, text);
  const struct {
    const char* call;
    const char* keys;
  } cases[] = {
      {"Z_VIEWFILE(P, 'Nota', 80, 20, 'P')", "{Alt-L}{F12}{Ctrl-W}{Wait 5}{Enter}"},
      {"Z_EDITFILE(P, 'Nota', 80, 20, 'L')", "{Alt-L}{F12}{Ctrl-W}{Wait 5}{Esc}"},
  };
  rt.declarePublic("P", Value::string(path));
  for (auto& c : cases) {
    SCOPED_TRACE(c.call);
    snaps.clear();
    setenv("TEST_LPT1", (dir + "lpt1.out").c_str(), 1);
    ::unlink((dir + "lpt1.out").c_str());
    vt->type(c.keys);
    ev(c.call);
    unsetenv("TEST_LPT1");
    EXPECT_EQ(vt->pending(), 0u);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_NE(screenText(snaps[0]).find("Format pagina:    22 x    70"), std::string::npos) << screenText(snaps[0]);
    const std::string out = texttest::readFile(dir + "lpt1.out");
    int printed = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.find("Rind ") == std::string::npos) continue;
      ++printed;
      if (line.back() == '\r') line.pop_back();
      // The printer's bytes before it take no column.
      for (size_t i = line.size(); i-- > 0;)
        if ((unsigned char)line[i] < 32) {
          line = line.substr(i + 1 + (line[i] == '\x1b' ? 1 : 0));
          break;
        }
      EXPECT_LE(line.size(), 80u) << line;
    }
    EXPECT_EQ(printed, 5) << out;
  }
}

TEST_F(PrintDialog, FilteredTableWindowGivesTheSelectionTitle) {
  rt.declarePublic("W");
  ev("W := Z_NEWFILEWINDOW('', 2, 5, 12, 40, '', NIL, {Z_NEWFCOLUMN('Cod ', {|| COD}, '9999', '', {|v,f| Z_FNUM(v,f)}),"
     " Z_NEWFCOLUMN('Nume      ', {|| NUME}, '', '', {|v,f| Z_FNAME(v,f)})}, {})");
  ev("W[12][1][6] := '<100'");
  newPrint("D");
  ASSERT_TRUE(list("{Ctrl-W}", "W"));
  std::string text = listFile("ART_S");
  EXPECT_NE(text.find("Selectie: Cod<100"), std::string::npos) << text;
  EXPECT_NE(text.find("Surub"), std::string::npos);
  EXPECT_NE(text.find("Saiba"), std::string::npos);
  EXPECT_EQ(text.find("Piulita"), std::string::npos);
  ASSERT_TRUE(ev("VF_LST3('ART_S')").asBool());
  EXPECT_EQ(ev("TRIM(lst->LISTNAME)").asString(), "Sel. articole");
  EXPECT_EQ(ev("DBSELECTAREA('art'), DBFILTER()").asString(), "");
}

// The table's own filter holds an .OR.: combined with the window's filter it
// must still narrow the listing, not let its second half through alone.
TEST_F(PrintDialog, TableFilterWithOrKeepsItsMeaning) {
  rt.declarePublic("W");
  ev("W := Z_NEWFILEWINDOW('', 2, 5, 12, 40, '', NIL, {Z_NEWFCOLUMN('Cod ', {|| COD}, '9999', '', {|v,f| Z_FNUM(v,f)}),"
     " Z_NEWFCOLUMN('Nume      ', {|| NUME}, '', '', {|v,f| Z_FNAME(v,f)})}, {})");
  ev("W[12][1][6] := '<100'");
  ev("DBSELECTAREA('art'), DBSETFILTER({|| COD = 7 .OR. COD = 150}, 'COD = 7 .OR. COD = 150')");
  newPrint("D");
  ASSERT_TRUE(list("{Ctrl-W}", "W"));
  std::string text = listFile("ART_S");
  EXPECT_NE(text.find("Surub"), std::string::npos) << text;
  EXPECT_EQ(text.find("Piulita"), std::string::npos) << "150 is outside the window's filter";
  EXPECT_EQ(text.find("Saiba"), std::string::npos) << "42 is outside the table's filter";
  EXPECT_EQ(ev("DBSELECTAREA('art'), DBFILTER()").asString(), "COD = 7 .OR. COD = 150");
}

// An installed PDF printer: CUPS names the queues, the printer type's
// initialisation string asks for a chosen printer.
TEST_F(PrintDialog, FontAndPdfPrinterTakenFromTheLists) {
  const std::string savedPath =
      fakeLpstat(" -e) printf 'laser\\nCups-PDF\\n' ;;\n -d) echo 'system default destination: laser' ;;\n");
  setenv("TEST_LPT1", (dir + "lpt1.out").c_str(), 1);
  ev("Z_USEALIAS('prts', NIL, 'SW'), DBAPPEND(), prts->CODE := 'LASER', prts->USED := 'U', prts->NF2 := 'Roman',"
     " prts->SF2 := '1B,6B,31,', prts->SINI := '1B,57,49,4E,1B,70,00,1B,40,', DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
  newPrint("D");
  ev("O[29] := 'LASER', O[30] := 'A4'");
  bool printed = list("{Down}{Down}{F1}{Down}{Enter}{F12}{End}{F1}{End}{Enter}{F12}{Ctrl-W}");
  setenv("PATH", savedPath.c_str(), 1);
  unsetenv("TEST_LPT1");
  ASSERT_TRUE(printed);
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(screenText(snaps[0]).find("Font:           2 -> Roman"), std::string::npos) << screenText(snaps[0]);
  // The default printer first, then the PDF one the destination list put in.
  EXPECT_NE(screenText(snaps[1]).find("Imprimanta:     Cups-PDF"), std::string::npos) << screenText(snaps[1]);
  EXPECT_NE(screenText(snaps[1]).find("Destinatia:     IMPRIMANTA"), std::string::npos) << screenText(snaps[1]);
  EXPECT_EQ(ev("O[1]").asString(), "P");
  EXPECT_EQ(ev("O[33][1]").asInt(), 2);
  EXPECT_EQ(ev("O[31]").asString(), std::string("\x1BWIN\x1BpCups-PDF\0\x1B@", 17));
  EXPECT_EQ(texttest::readFile(dir + "lpt1.out").substr(17, 3), "\x1Bk1") << "then the font's sequence";
}

// The page-format help: a window 60 wide and 10 high that Enter closes,
// without the file's end-of-file mark.
TEST_F(PrintDialog, ThePageFormatHelpIsAViewThatEnterCloses) {
  texttest::writeFile(output::listsDirectory(rt) + "FORMAT.HLP", "A4 portret: 72 x 80\r\n\x1a");
  vt->type("{F12}{Enter}");
  ev("X_VIEWFORMAT()");
  EXPECT_EQ(vt->pending(), 0u);
  ASSERT_EQ(snaps.size(), 1u);
  const auto& s = snaps[0];
  EXPECT_EQ(s[6].substr(10, 60), std::string(60, ' ')) << s[6];
  EXPECT_NE(s[7][10], ' ');
  EXPECT_NE(s[7][69], ' ');
  EXPECT_NE(s[16][30], ' ') << s[16];
  std::string g;
  for (auto& r : s) g += r + "\n";
  EXPECT_NE(g.find("A4 portret: 72 x 80"), std::string::npos) << g;
  EXPECT_EQ(g.find("\x1a"), std::string::npos);
  // Without the file.
  ::unlink((output::listsDirectory(rt) + "FORMAT.HLP").c_str());
  ev("X_VIEWFORMAT()");
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Fisier negasit: " + output::listsDirectory(rt) + "FORMAT.HLP"),
            errors.end());
}

// No print service where the printer's list would go: the user is told to
// choose DISC or ECRAN, and the dialog stays, on the destination, to do so
// (typed, or from the destination list).
TEST_F(PrintDialog, NoPrintServiceGoesBackToTheDestination) {
  if (exists("/dev/lp0") || exists("/dev/usb/lp0")) GTEST_SKIP() << "a printer port is present";
  const std::string savedPath =
      fakeLpstat(" -r) echo 'scheduler is not running' ;;\n -d) echo 'no system default destination' ;;\n");
  std::vector<std::string> viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = {v.file}; };
  const std::string told = "Serviciul de imprimare nu raspunde: alegeti DISC sau ECRAN sau porniti-l !";
  const struct {
    const char* keys;
    const char* shown;  // the destination on the dialog at F12
  } cases[] = {
      {"{Ctrl-W}{F12}{Ctrl-Y}ECRAN{Enter}", "Destinatia:     IMPRIMANTA"},
      {"{Ctrl-W}{F1}{Down}{Down}{Enter}{F12}{Ctrl-W}", "Destinatia:     ECRAN "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    viewed.clear();
    errors.clear();
    snaps.clear();
    newPrint("P");
    const bool printed = list(c.keys);
    EXPECT_EQ(vt->pending(), 0u);
    EXPECT_TRUE(printed);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), told), 1) << testing::PrintToString(errors);
    EXPECT_EQ(viewed, std::vector<std::string>{dir + "LISTE/ECRAN07.LST"});
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_NE(screenText(snaps[0]).find("Listare articole"), std::string::npos) << screenText(snaps[0]);
    EXPECT_NE(screenText(snaps[0]).find(c.shown), std::string::npos) << screenText(snaps[0]);
  }
  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
