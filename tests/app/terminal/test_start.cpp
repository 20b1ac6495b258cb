// The program in a real terminal (tmux). A new directory, the menu, the journal, signals, damage, the screen size, desk tools and the dictionary.
#include "terminal.h"

using namespace terminaltest;

// A brand-new directory with the standard configuration: the company form
// at the first start, written where the documents read it; the VAT periods
// in their own screen under "Contab.", a period added; the unit form
// refusing a code that is not UN/ECE and taking one that is.
TEST_F(Terminal, ANewDirectoryAsksForTheCompanyAndEntersItsPeriodsAndUnitCodes) {
  start("nou", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("DATELE SOCIETATII", kWait)) << screen();
  ASSERT_TRUE(type("Comert Space Test Space SRL Enter C-y Comert Space Test Enter RO12345674 Enter J12/34/2020 Enter"))
      << screen();
  // The fields not visited may stay empty: Ctrl W ends the form.
  ASSERT_TRUE(type("Cluj-Napoca Enter Cluj Enter C-w")) << screen();
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(waitFor("Comert Test /", kWait)) << screen();

  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // The periods are shipped through 2035 (and for the current year): the
  // one added is the year after the last of them.
  const int now_year = local.tm_year + 1900;
  const unsigned shipped = 10 + (now_year < 2026 || now_year > 2035 ? 1 : 0);
  const std::string year = std::to_string(now_year), next = std::to_string(std::max(now_year, 2035) + 1);
  ASSERT_TRUE(pullDown("Contab.", "Luna curenta", 3)) << screen();
  ASSERT_TRUE(waitFor("Descriere: cimpuri", kWait)) << screen();
  ASSERT_TRUE(type("Home Enter")) << screen();
  ASSERT_TRUE(waitFor("Perioade TVA / Toate", kWait)) << screen();
  ASSERT_TRUE(waitFor(year + ".01", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "01 Perioada TVA")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE PERIOADA", kWait)) << screen();
  ASSERT_TRUE(type(next + ".01 Enter L Enter N Enter 0101" + next.substr(2) + " Enter 3112" + next.substr(2) + " Enter"))
      << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor(next + ".01", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Perioade TVA / Toate")) << screen();
  ASSERT_TRUE(escapeFrom("Descriere: cimpuri")) << screen();

  ASSERT_TRUE(pullDown("Cataloage", "Nomenclator articole", 2)) << screen();
  ASSERT_TRUE(waitFor("Listare selectiva", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE UNITATE DE MASURA", kWait)) << screen();
  ASSERT_TRUE(type("BUC Enter XYZ Enter")) << screen();
  ASSERT_TRUE(waitFor("Cod eronat", kWait)) << screen();
  ASSERT_TRUE(type("C-y H87 Enter Bucata Enter")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("H87", kWait)) << screen();
  ASSERT_TRUE(quitFrom("Esc-revenire")) << screen();

  const std::string data = dir + "/nou/";
  {
    dbf::Table t(data + "SOCIET.DBF", dbf::OpenOptions{true, true});
    t.goTo(2);
    auto field = [&](const char* f) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(f))))); };
    EXPECT_EQ(field("NAME"), "Comert Test SRL");
    EXPECT_EQ(field("COD_FISCAL"), "RO12345674");
    EXPECT_EQ(field("LOCALITATE"), "Cluj-Napoca");
  }
  {
    dbf::Table t(data + "L_.DBF", dbf::OpenOptions{true, true});
    ASSERT_EQ(t.lastRec(), shipped + 1);
    t.goTo(t.lastRec());
    EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("SL_00")))), next + ".01");
    EXPECT_EQ(t.getDate(size_t(t.fieldIndex("SL_081"))), next + "1231");
  }
  dbf::Table um(data + "UM.DBF", dbf::OpenOptions{true, true});
  um.goTo(1);
  EXPECT_EQ(std::string(um.getString(size_t(um.fieldIndex("CODN")))), "H87");
  um.close();

  // The accounting database made with the directory has the same owner, so
  // the next start connects to it.
  stop();
  start("nou", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  EXPECT_EQ(screen().find("Proprietar date diferit"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("Conectare nereusita"), std::string::npos) << screen();
}

// The company form left with Esc comes back at the next start, until the
// company has a name of its own; then it is asked no more.
TEST_F(Terminal, TheCompanyFormComesBackUntilTheCompanyIsNamed) {
  start("nou", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("DATELE SOCIETATII", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("DATELE SOCIETATII")) << screen();
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(quit()) << screen();
  stop();
  start("nou", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("DATELE SOCIETATII", kWait)) << screen();
  ASSERT_TRUE(type("Enter C-y Alfa Space SRL C-w")) << screen();
  ASSERT_TRUE(waitFor("Alfa SRL /", kWait)) << screen();
  ASSERT_TRUE(quit()) << screen();
  stop();
  {
    dbf::Table t(dir + "/nou/SOCIET.DBF", dbf::OpenOptions{true, true});
    t.goTo(2);
    EXPECT_EQ(t.getString(0).substr(0, 8), "Alfa SRL");
  }
  start("nou", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  EXPECT_EQ(screen().find("DATELE SOCIETATII"), std::string::npos) << screen();
}

TEST_F(Terminal, MenuScreenAndEnd) {
  start("");
  ASSERT_TRUE(waitFor("Cataloage")) << screen();
  // The bar starts on "Intrari" with its pull-down open; Left opens the one of "Cataloage".
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Enter");
  // The receipts open on the choice of their journal; Escape goes back to the menu.
  ASSERT_TRUE(waitFor("Selectare jurnal")) << screen();
  keys("Escape");
  ASSERT_TRUE(waitGone("Selectare jurnal")) << screen();
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  // The supplier sheets open on their window; leaving it keeps them.
  keys("Down Down");
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Fise furnizori [")) << screen();
  keys("Escape");
  ASSERT_TRUE(waitFor("Golire fise furnizori ?")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Nomenclator articole")) << screen();
  // Left from the first command is "Terminare".
  keys("Left Enter");
  ASSERT_TRUE(waitFor("EXIT=0")) << screen();
  EXPECT_NE(screen().find("sfirsit"), std::string::npos);
}

TEST_F(Terminal, AnInterruptedUpdateIsRolledBackOnRequest) {
  // A data directory, then a general command that changes the company inside
  // a journaled update and never finishes.
  newDataDirectory();
  addUpdateCommand("HANG", "#WHILE .T.\r\n#ENDDO\r\n");
  pid_t child = fork();
  if (child == 0) {
    execl(DOLMA_PATH, DOLMA_PATH, "--upgrade", (dir + "/data").c_str(), "hang", nullptr);
    _exit(127);
  }
  ASSERT_TRUE(waitReady()) << "the update did not start";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(companyName(9), "Modificat");
  start("data");
  ASSERT_TRUE(waitFor("Incident in ultima operatie de actualizare")) << screen();
  ASSERT_TRUE(waitFor("Refaceti ?")) << screen();
  {
    // The question takes the screen from row 1 to the last row but one, edge to edge.
    const std::vector<std::string> rows = lines();
    ASSERT_GE(rows.size(), 25u);
    const std::vector<std::string> top = cellsOf(rows[1]), bottom = cellsOf(rows[23]);
    ASSERT_EQ(top.size(), 80u) << screen();
    ASSERT_EQ(bottom.size(), 80u) << screen();
    auto corner = [](const std::string& c, const char* const* set) {
      for (; *set; ++set)
        if (c == *set) return true;
      return false;
    };
    static const char* const kTopLeft[] = {"┌", "╔", "╒", "╓", nullptr}, *const kBottomRight[] = {"┘", "╝", "╛", "╜", nullptr};
    EXPECT_TRUE(corner(top[0], kTopLeft)) << screen();
    EXPECT_TRUE(corner(bottom[79], kBottomRight)) << screen();
  }
  keys("Enter");  // " DA "
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(quit()) << screen();
  EXPECT_EQ(companyName(14), "Societate noua");
  EXPECT_NE(access((dir + "/data/JURNAL/JURDOLMA.JUR").c_str(), F_OK), 0);
}

TEST_F(Terminal, TheParametersEditorHandsTheTerminalToAnOutsideEditor) {
  // The outside editor writes on the terminal, waits for Enter and adds a line.
  {
    std::ofstream ed(dir + "/ed.sh");
    ed << "#!/bin/sh\necho \"EDITOR RUNNING\"\nread x\necho \"linie din editor\" >> \"$1\"\n";
  }
  ASSERT_EQ(::chmod((dir + "/ed.sh").c_str(), 0755), 0);
  newDataDirectory();
  start("data", "EDITOR=" + dir + "/ed.sh");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left Left Left");
  ASSERT_TRUE(waitFor("Parametri")) << screen();
  keys("Up Enter");
  ASSERT_TRUE(waitFor("Salv")) << screen();
  keys("F6");
  ASSERT_TRUE(waitFor("EDITOR RUNNING")) << screen();
  EXPECT_EQ(screen().find("Parametri"), std::string::npos) << "the program's screen is put away";
  keys("Enter");
  // The screen comes back whole, with the edited text in the window.
  ASSERT_TRUE(waitFor("linie din editor")) << screen();
  EXPECT_NE(screen().find("Parametri"), std::string::npos) << screen();
  keys("C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  keys("D");
  ASSERT_TRUE(waitFor("Dictionar")) << screen();
  ASSERT_TRUE(quit()) << screen();
  dbf::Table t(dir + "/data/STARE.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_NE(t.getMemo(size_t(t.fieldIndex("DESCR"))).find("linie din editor"), std::string::npos);
}

TEST_F(Terminal, ANotePrintedToTheScreenThroughThePrintDialog) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("C-F1");
  // The notes file opens in a memo window over the menu.
  ASSERT_TRUE(waitFor("X \u2510")) << screen();
  keys("'Nota de test' Enter M-l");
  // A new data directory has a printer and a paper to offer.
  ASSERT_TRUE(waitFor("Destinatia:")) << screen();
  EXPECT_NE(screen().find("Tip imprimanta: TEXT"), std::string::npos) << screen();
  keys("End C-y ECRAN Enter");
  // The list file of this station is shown in the viewer.
  ASSERT_TRUE(waitFor("ECRAN01")) << screen();
  EXPECT_NE(screen().find("Nota de test"), std::string::npos);
  keys("Escape");
  waitGone("ECRAN01", 5);
  ASSERT_TRUE(waitFor("Nota de test")) << screen();
  keys("C-w");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(quit()) << screen();
  EXPECT_NE(outputOf("cat " + dir + "/data/LISTE/ECRAN01.LST").find("Nota de test"), std::string::npos);
}

// The desk tools over the menu: the calculator and the calendar by their
// global keys, and the calculator opened from a numeric field of the print
// dialog, typing its result into the field.
TEST_F(Terminal, DeskToolsOverTheMenuAndAFormField) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("F9");
  ASSERT_TRUE(waitFor("R-Citire de pe ecran")) << screen();
  keys("'6*7' Enter");
  ASSERT_TRUE(waitFor("42.000000")) << screen();
  keys("Escape");
  waitGone("R-Citire", 5);
  EXPECT_EQ(screen().find("R-Citire"), std::string::npos) << screen();
  keys("S-F9");
  ASSERT_TRUE(waitFor("L  M  M  J  V  S  D")) << screen();
  keys("Escape");
  waitGone("L  M  M  J", 5);
  // The last-page field of the print dialog (two fields above the destination)
  // is numeric: F1 there is the calculator.
  keys("C-F1");
  ASSERT_TRUE(waitFor("X \u2510")) << screen();
  keys("'Nota' M-l");
  ASSERT_TRUE(waitFor("Destinatia:")) << screen();
  keys("End C-y ECRAN Up Up");
  ASSERT_TRUE(type("F1")) << screen();
  ASSERT_TRUE(waitFor("R-Citire de pe ecran")) << screen();
  keys("C '3+2' Enter Enter");
  waitGone("R-Citire", 5);
  std::string s = screen();
  size_t at = s.find("Nr.pagina:");
  ASSERT_NE(at, std::string::npos) << s;
  std::string row = s.substr(at, s.find('\n', at) - at);
  size_t dash = row.find('-');
  ASSERT_NE(dash, std::string::npos) << s;
  size_t digit = row.find_first_not_of(' ', dash + 1);
  EXPECT_EQ(row.substr(digit, 1), "5") << s;
  keys("Escape");
  waitGone("Destinatia:", 5);
  ASSERT_EQ(screen().find("Destinatia:"), std::string::npos) << screen();
  keys("C-w");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(quit()) << screen();
}

TEST_F(Terminal, TheDictionaryFromTheMenuThroughAddEditPrintAndDelete) {
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  send("Left Left Left");
  ASSERT_TRUE(waitFor("Dictionar")) << screen();
  send("Up Up Enter");
  ASSERT_TRUE(waitFor("Dictionar / Denumire 1")) << screen();
  // A new rubric with its first term.
  send("Right Right Right Enter");
  ASSERT_TRUE(waitFor("Adaugare prin copiere")) << screen();
  send("Down Enter");
  ASSERT_TRUE(waitFor("ADAUGARE RUBRICA")) << screen();
  send("Culori");
  ASSERT_TRUE(waitFor(": Culori")) << screen();
  send("Enter C Enter 5 Enter ROSU Enter 'Rosu aprins' Enter Enter Enter");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  send("D");
  // Its name changed.
  ASSERT_TRUE(waitGone("Salvati")) << screen();
  send("Escape");  // the pull-down shut (an Escape right before another key reads as Alt)
  ASSERT_TRUE(waitFor("Rosu aprins")) << screen();
  send("Left Enter");
  ASSERT_TRUE(waitFor("MODIFICARE Culori")) << screen();
  send("C-y 'Rosu inchis' C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  send("D");
  ASSERT_TRUE(waitFor("Rosu inchis")) << screen();
  // The list, to the screen.
  send("Right Right Right Enter");
  const std::string listed = listedToScreen("Lista de dictionar");
  ASSERT_FALSE(listed.empty()) << screen();
  EXPECT_NE(listed.find("ROSU"), std::string::npos) << listed;
  // Deleted.
  send("Left Enter");
  ASSERT_TRUE(waitFor("Stergeti")) << screen();
  send("D");
  waitGone("Rosu inchis", 5);
  EXPECT_EQ(screen().find("Rosu inchis"), std::string::npos) << screen();
  ASSERT_TRUE(quitFrom("Dictionar / Denumire 1")) << screen();
  dbf::Table t(dir + "/data/DICT.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("DEN"))).substr(0, 11)), "Rosu inchis");
}

// A request of the system to end goes through the program's exit: the
// terminal is given back as it was found (mouse reporting off, cursor on,
// the normal screen) and the console says why.
TEST_F(Terminal, SignalsEndThroughTheExitAndGiveTheTerminalBack) {
  newDataDirectory();
  for (auto [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    start("data");
    ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
    ASSERT_EQ(pane("#{mouse_any_flag}"), "1");
    ASSERT_EQ(pane("#{alternate_on}"), "1");
    pid_t p = programPid();
    ASSERT_GT(p, 0);
    kill(p, sig);
    ASSERT_TRUE(waitFor("EXIT=1")) << screen();
    EXPECT_NE(screen().find(std::string("Program oprit la cererea sistemului (") + name + ")"), std::string::npos)
        << screen();
    EXPECT_EQ(pane("#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}#{alternate_on}"), "0000");
    EXPECT_EQ(pane("#{cursor_flag}"), "1");
    stop();
  }
}

// Asked to end while an update waits for the user, the program rolls the
// update back before it ends, as any failed update is.
TEST_F(Terminal, ASignalInsideAnUpdateRollsItBack) {
  newDataDirectory();
  addUpdateCommand("ASK", "INKEY(0)\r\nZ_ENDTRANSACTION()\r\n");
  start("--upgrade data ask");
  ASSERT_TRUE(waitReady()) << screen();
  kill(programPid(), SIGTERM);
  ASSERT_TRUE(waitFor("EXIT=1")) << screen();
  EXPECT_EQ(companyName(14), "Societate noua");
  EXPECT_NE(access((dir + "/data/JURNAL/JURDOLMA.JUR").c_str(), F_OK), 0);
}

// A damaged table or index is explained in a window, whole, and left as it was.
TEST_F(Terminal, ADamagedTableOrIndexIsExplainedInAWindow) {
  newDataDirectory();
  auto bytes = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  struct Case {
    const char* file;
    std::string damage, advice;
  } cases[] = {{"STARE.DBF", bytes(dir + "/data/STARE.DBF").substr(0, 50), "copie de siguranta"},
               {"GCMD1.NTX", std::string(3000, '\x5A'), "--upgrade"},
               // The catalogue itself is read before the menu exists.
               {"FILES.DBF", bytes(dir + "/data/FILES.DBF").substr(0, 50), "copie de siguranta"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir + "/data/" + c.file, whole = bytes(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.damage;
    start("data");
    ASSERT_TRUE(waitFor("Fisier deteriorat")) << screen();
    // The whole text in the window: which file, what to do.
    EXPECT_NE(screen().find("Fisierul data/" + std::string(c.file)), std::string::npos) << screen();
    EXPECT_NE(screen().find(c.advice), std::string::npos) << screen();
    // An Enter typed the moment the window is seen, while its signal sounds, answers it.
    keys("Enter");
    ASSERT_TRUE(waitFor("EXIT=1")) << screen();
    EXPECT_EQ(bytes(path), c.damage);
    EXPECT_NE(bytes(dir + "/error.log").find("Fisier deteriorat"), std::string::npos);
    stop();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
  }
}

// A save refused because another user saved first stays on the screen until a key.
TEST_F(Terminal, ARefusedSaveIsSeenUntilAKey) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left Left Left");
  ASSERT_TRUE(waitFor("Parametri")) << screen();
  keys("Up Enter");
  ASSERT_TRUE(waitFor("Salv")) << screen();
  keys("'text nou'");
  {
    // Another user saves the same entry meanwhile.
    dbf::Table t(dir + "/data/STARE.DBF", dbf::OpenOptions{true, false});
    t.goTo(1);
    ASSERT_TRUE(t.lockRecord(1));
    const size_t f = size_t(t.fieldIndex("NB_UPD"));
    t.putNumber(f, t.getNumber(f) + 1);
    t.commit();
    t.unlockAll();
    t.close();
  }
  keys("C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  keys("D");
  ASSERT_TRUE(waitFor("MODIFICARE ABANDONATA")) << screen();
  // Still there a while later: the message waits for a key, it does not time out.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_NE(screen().find("MODIFICARE ABANDONATA"), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(waitGone("MODIFICARE ABANDONATA")) << screen();
}

// The print catalogue without lists says so, and its status line comes back.
TEST_F(Terminal, ThePrintCatalogueWithoutListsSaysSo) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("F8");
  ASSERT_TRUE(waitFor("Utilitar de imprimare")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor("Nu exista liste de imprimat")) << screen();
  ASSERT_TRUE(waitGone("Nu exista liste de imprimat")) << screen();
  EXPECT_EQ(screen().find("Asteptati"), std::string::npos) << screen();
}

// An unknown batch code is reported on the console and the program fails.
TEST_F(Terminal, AnUnknownBatchCodeSaysSo) {
  newDataDirectory();
  start("data FOOBAR");
  ASSERT_TRUE(waitFor("EXIT=1")) << screen();
  EXPECT_NE(screen().find("Codul de lansare FOOBAR"), std::string::npos) << screen();
}

// The screen follows the terminal's size: larger, smaller, below the least
// size (a notice only) and back, painted whole each time; Ctrl-L paints it again.
TEST_F(Terminal, TheScreenFollowsTheTerminalsSize) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  auto width = [](const std::string& s) {
    int n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
  };
  // Laid out for cols x rows: the information line on the first row, the
  // status line on the last row only, both and the background across the
  // whole width. (Shrunk, the terminal first keeps its bottom rows itself:
  // the first row tells that apart from the program's own painting.)
  auto laidOut = [&](int cols, int rows) {
    for (int i = 0; i < 100; ++i) {
      auto l = lines();
      if (int(l.size()) == rows && l[0].find("zDOLMA") != std::string::npos &&
          l.back().find("Help") != std::string::npos && width(l[0]) == cols && width(l[size_t(rows - 2)]) == cols &&
          width(l[size_t(rows - 5)]) == cols)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  resize(120, 40);
  ASSERT_TRUE(laidOut(120, 40)) << screen();
  EXPECT_EQ(lines()[24].find("Help"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Receptii/Intrari"), std::string::npos) << screen();
  resize(90, 27);
  ASSERT_TRUE(laidOut(90, 27)) << screen();
  EXPECT_NE(screen().find("Receptii/Intrari"), std::string::npos) << screen();
  resize(70, 20);
  ASSERT_TRUE(waitFor("Terminalul este prea mic (70x20).")) << screen();
  EXPECT_EQ(screen().find("Receptii/Intrari"), std::string::npos) << screen();
  resize(80, 25);
  ASSERT_TRUE(laidOut(80, 25)) << screen();
  const std::string whole = screen();
  EXPECT_NE(whole.find("Receptii/Intrari"), std::string::npos) << whole;
  keys("C-l");
  ASSERT_TRUE(term.waitReading(kWait));
  EXPECT_EQ(screen(), whole);
  // The keys still reach the menu, and it ends as usual.
  ASSERT_TRUE(quit()) << screen();
}
