// The program in a real terminal (tmux). Documents over time: old ones deleted, number ranges, batch errors, resizes, packages, constants and views.
#include "terminal.h"

using namespace terminaltest;

TEST_F(Terminal, OldDocumentsAreDeletedBeforeALimitAndTheRestStaysCoherent) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seed(data, "tran",
       {{{"NRJUR", "MR"},
         {"NRTRAN", "000001"},
         {"GEST", "G1"},
         {"DATAINT", "20250110"},
         {"STARE", "V  "},
         {"CODL", "F"},
         {"VAL", "100"},
         {"PLA", "100"}},
        {{"NRJUR", "MR"},
         {"NRTRAN", "000002"},
         {"GEST", "G1"},
         {"DATAINT", "20250111"},
         {"STARE", "V  "},
         {"CODL", "F"},
         {"VAL", "50"},
         {"PLA", "50"}}});
  seed(data, "lotm",
       {{{"NRTRAN", "000001"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"STOCI", "0"}, {"IESIRI", "0"}},
        {{"NRTRAN", "000002"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"STOCI", "5"}, {"IESIRI", "0"}}});
  seed(data, "inc",
       {{{"NRJUR", "CAS"},
         {"NRFILA", "000001"},
         {"DATA", "20250120"},
         {"TIPIP", "P"},
         {"NRDOC", "P1"},
         {"NRFAC", "000001"},
         {"TIPFACT", "F"},
         {"STARE", "V  "},
         {"SUMAFAC", "100"}},
        {{"NRJUR", "CAS"},
         {"NRFILA", "000001"},
         {"DATA", "20250120"},
         {"TIPIP", "P"},
         {"NRDOC", "P2"},
         {"NRFAC", "000002"},
         {"TIPFACT", "F"},
         {"STARE", "V  "},
         {"SUMAFAC", "50"}}});
  seed(data, "gcmd", {{{"COD", "STERG"}, {"DESCH", "T"}, {"CMD", "DELDOLMAM()\r\n"}}});
  start("data STERG");
  ASSERT_TRUE(waitFor("STERGERI DOCUMENTE", kWait)) << screen();
  ASSERT_TRUE(type("010225 Enter N Enter N Enter")) << screen();
  for (const char* stage : {"ETAPA 1.", "ETAPA 2.", "ETAPA 3.", "ETAPA 4.", "ETAPA 5."}) {
    ASSERT_TRUE(waitFor(stage, kWait)) << screen();
    ASSERT_TRUE(type("D Enter")) << screen();
  }
  ASSERT_TRUE(waitFor("Tastati orice pentru continuare", kWait)) << screen();
  const std::string progress = screen();
  EXPECT_NE(progress.find("Receptie/intrare   :                                      1"), std::string::npos)
      << progress;
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("EXIT=0", kWait)) << screen();
  auto states = [&](const std::string& file, const char* field) {
    std::string out;
    dbf::Table t(data + "/" + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      out += std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(field))))) + (t.deleted() ? "- " : "+ ");
    return out;
  };
  EXPECT_EQ(states("TRAN.DBF", "NRTRAN"), "000001- 000002+ ");
  EXPECT_EQ(states("LOTM.DBF", "CODMAT"), "A2- A1+ ");
  EXPECT_EQ(states("INC.DBF", "NRDOC"), "P1- P2+ ");
  EXPECT_FALSE(std::filesystem::exists(data + "/JRN/JURDOLMA.JUR"));
}

// A range of document numbers declared with no last day is open: its form
// takes the empty date, and the range is written without one.
TEST_F(Terminal, ARangeOfNumbersDeclaredWithoutItsLastDayStaysOpen) {
  ASSERT_EQ(std::system(("cd " + dir + " && DOLMA_CONFIG=" DOLMA_STANDARD " " + DOLMA_PATH +
                         " data </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  start("data", "DOLMA_CONFIG=" DOLMA_STANDARD);
  // The company not yet named: its form first, left as it is.
  ASSERT_TRUE(waitFor("DATELE SOCIETATII", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("DATELE SOCIETATII")) << screen();
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(barTo("Cataloage", "Left")) << screen();
  ASSERT_TRUE(waitFor("Numerotare documente", kWait)) << screen();
  ASSERT_TRUE(type("End Enter")) << screen();
  ASSERT_TRUE(waitFor("operatii/ferestre/liste", kWait)) << screen();
  ASSERT_TRUE(type("Home Enter")) << screen();
  ASSERT_TRUE(waitFor("Numerotare documente / Toate", kWait)) << screen();
  ASSERT_TRUE(pullDown("Adaugare", "Plaja de numere", 0)) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE PLAJA", kWait)) << screen();
  ASSERT_TRUE(type("010126 Enter")) << screen();
  // The last day left empty: the cursor goes on to the journal.
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("MV Enter F Enter AB Enter 0001 Enter Enter 000001 Enter Enter Enter Enter Enter")) << screen();
  EXPECT_EQ(screen().find("Data eronata"), std::string::npos) << screen();
  ASSERT_TRUE(type("Deschisa C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("2026.01.01", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Numerotare documente / Toate")) << screen();
  stop();
  dbf::Table t(dir + "/data/X2.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_EQ(t.getString(size_t(t.fieldIndex("SX2A1"))), "20260101");
  EXPECT_EQ(std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("SX2A2"))))), "");
  EXPECT_EQ(std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("SX2D1"))))), "0001");
}

// A run-time error of a batch general command: the report with the command's
// position in error.log, the end at level 3 through the close-down, and the
// abnormal end in the operation log.
TEST_F(Terminal, ABoundErrorOfABatchCommandIsReportedAndClosesDown) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seed(data, "gcmd", {{{"COD", "LIMITA"}, {"DESCH", "T"}, {"CMD", "V1 := {1}\r\nV2 := V1[5]\r\n"}}});
  start("data LIMITA");
  ASSERT_TRUE(waitFor("Eroare rulare comanda generala", kWait)) << screen();
  EXPECT_NE(screen().find("Comanda generala: LIMITA linia 2: V2 := V1[5]"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("EXIT=3", kWait)) << screen();
  std::ifstream in(dir + "/error.log");
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("Eroare rulare comanda generala"), std::string::npos) << s.str();
  EXPECT_NE(s.str().find("V2 := V1[5]"), std::string::npos) << s.str();
  dbf::Table log(data + "/ZLOG.DBF", dbf::OpenOptions{true, true});
  log.goBottom();
  EXPECT_EQ(std::string(xb::rtrim(log.getString(size_t(log.fieldIndex("SD01"))))), "!");
}

// The main menu bar follows a resize made while an operation runs, both ways.
TEST_F(Terminal, TheMenuBarFollowsAResizeMadeInsideAnOperation) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  auto barWidth = [&] {
    // The bar's frame: its top right corner stands in the last column it spans.
    const auto l = lines();
    if (l.size() < 2) return 0;
    const size_t corner = l[1].find("\u2510");
    if (corner == std::string::npos) return 0;
    int n = 0;
    for (size_t i = 0; i < corner; ++i) n += (static_cast<unsigned char>(l[1][i]) & 0xC0) != 0x80;
    return n + 1;
  };
  resize(120, 40);
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  for (auto [cols, rows] : {std::pair{80, 25}, std::pair{120, 40}}) {
    keys("F7");
    ASSERT_TRUE(waitFor("INFORMATII", kWait)) << screen();
    resize(cols, rows);
    ASSERT_TRUE(type("Escape")) << screen();
    ASSERT_TRUE(waitGone("INFORMATII", kWait)) << screen();
    ASSERT_TRUE(term.waitReading(kWait)) << screen();
    EXPECT_EQ(barWidth(), cols) << cols << "x" << rows << "\n" << screen();
  }
  ASSERT_TRUE(quit()) << screen();
}

// F7 and F6 pressed again while their window is open open no second one: one
// Esc closes what the first opened.
TEST_F(Terminal, InformationAndMonthKeysPressedTwiceOpenOneWindow) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  struct Case {
    const char* key;
    const char* title;
  } cases[] = {{"F7", "INFORMATII"}, {"F6", "Luna si ziua curenta - temporara"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    keys(c.key);
    ASSERT_TRUE(waitFor(c.title, kWait)) << screen();
    ASSERT_TRUE(type(c.key)) << screen();
    ASSERT_TRUE(type("Escape")) << screen();
    ASSERT_TRUE(waitGone(c.title, kWait)) << screen();
    ASSERT_TRUE(term.waitReading(kWait)) << screen();
    EXPECT_NE(screen().find("Receptii/Intrari"), std::string::npos) << screen();
  }
  ASSERT_TRUE(quit()) << screen();
}

// A cash journal's packages from its screen: the user commands of suffix
// "INC_" make the bar's "ImpExp"; the export writes the journal's receipt,
// the same file imported again is refused for its taken number, and a row
// of a new number is appended unvalidated.
TEST_F(Terminal, ACashJournalsPackagesRunFromItsScreen) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedOutputs(data);
  const std::string year = today("%y"), day = today("%Y%m%d");
  seed(data, "inc",
       {{{"NRJUR", "MIC1"}, {"NRFILA", year + "0000"}, {"DATA", day}, {"TIPIP", "S"}, {"TIPDOC", "SOLD"},
         {"SUMA", "0"}},
        {{"NRJUR", "MIC1"}, {"NRFILA", year + "0001"}, {"DATA", day}, {"TIPIP", "I"}, {"TIPDOC", "CHI"},
         {"MODEL", "A"}, {"NRDOC", "1"}, {"DATADOC", day}, {"TIPPART", "F"}, {"PARTENER", "0000002"},
         {"OBSPART", "Client SRL"}, {"OBS1FAC", "Avans"}, {"SUMA", "50"}, {"STARE", "V"}}});
  seed(data, "gcmd",
       {{{"COD", "IINC_1"}, {"NUME", "Incasari din fisier"}, {"DESCH", "T"},
         {"CMD", packageImport("INC.TXT", kCashColumns, "", "")}},
        {{"COD", "EINC_1"}, {"NUME", "Incasari in fisier"}, {"DESCH", "T"},
         {"CMD", packageExport("INC.TXT", "inc", "", "", "inc->TIPIP != 'S'", kCashColumns)}}});
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(choose("Incasari/Plati", "")) << screen();
  ASSERT_TRUE(waitFor("Selectare jurnal", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Incasari si plati / Casa lei", kWait)) << screen();
  // The whole bar inside its frame, the leave command last.
  EXPECT_TRUE(waitFor("│Listare│ImpExp│Esc  │", kWait)) << screen();
  ASSERT_TRUE(barTo("ImpExp")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("- Export -", kWait)) << screen();
  const std::string menu = screen();
  EXPECT_NE(menu.find("- Import -"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Incasari din fisier"), std::string::npos) << menu;
  ASSERT_TRUE(type("End Enter")) << screen();
  const std::string file = dir + "/INC.TXT";
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(file); }, 10)) << screen();
  ASSERT_TRUE(term.waitReading(kWait)) << screen();
  const std::string exported = fileText(file);
  ASSERT_EQ(std::count(exported.begin(), exported.end(), '\n'), 1) << exported;
  EXPECT_EQ(exported.substr(0, 25), "MIC1 " + year + "0001" + day + "CHI  A") << exported;

  // The same row again, from the pull-down still open (its headings are
  // passed over): its number is taken.
  ASSERT_TRUE(type("Home Enter")) << screen();
  EXPECT_TRUE(waitFor("Document existent: CHI  1 !", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  EXPECT_EQ(tableRows(data + "/INC.DBF", {"NRDOC"}).size(), 2u);

  // A row of a new number.
  std::string row = exported;
  row.replace(25, 20, "2                   ");
  {
    std::ofstream out(file, std::ios::binary);
    out << row;
  }
  ASSERT_TRUE(type("Home Enter")) << screen();
  EXPECT_TRUE(waitFor("Import: MIC1 CHI  2", kWait)) << screen();
  EXPECT_EQ(tableRows(data + "/INC.DBF", {"NRFILA", "TIPIP", "TIPDOC", "NRDOC", "PARTENER", "OBSPART", "OBS1FAC",
                                          "SUMA", "STARE"}),
            (std::vector<std::string>{year + "0000|S|SOLD|||||0.00||",
                                      year + "0001|I|CHI|1|0000002|Client SRL|Avans|50.00|V|",
                                      year + "0001|I|CHI|2|0000002|Client SRL|Avans|50.00||"}));
  ASSERT_TRUE(type("Escape")) << screen();
  ASSERT_TRUE(waitGone("Incasari din fisier", kWait)) << screen();
  EXPECT_TRUE(waitFor("50.00│CHI  │A│2", kWait)) << screen();
  ASSERT_TRUE(quitFrom("Incasari si plati / Casa lei")) << screen();
}

// The constants listed to the screen: a constant's value, a function's
// intervals one line each, a row of " -" between constants; then their view.
TEST_F(Terminal, TheConstantsListedToTheScreen) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seed(data, "cf", {{{"COD", "IMPOZIT"}, {"DENUMIRE", "Impozit"}, {"TIP", "P"}},
                    {{"COD", "SALMIN"}, {"DENUMIRE", "Salariu minim"}, {"TIP", "C"}, {"VALOARE", "3700"}}});
  seed(data, "funi", {{{"COD", "IMPOZIT"}, {"ARGI", "0"}, {"ARGS", "1000"}, {"CFIX", "0"}, {"CPRO", "10"}},
                      {{"COD", "IMPOZIT"}, {"ARGI", "1000"}, {"ARGS", "5000"}, {"CFIX", "100"}, {"CPRO", "20"}}});
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(barTo("Cataloage", "Left")) << screen();
  ASSERT_TRUE(waitFor("Constante si functii", kWait)) << screen();
  ASSERT_TRUE(type("Up Enter")) << screen();
  ASSERT_TRUE(waitFor("SALMIN", kWait)) << screen();
  ASSERT_TRUE(choose("Listare selectiva", "")) << screen();
  const std::string listed = printedToScreen("Salariu minim");
  ASSERT_FALSE(listed.empty()) << screen();
  for (const char* part : {"Lim. inferioara", "Lim. superioara", "Cota %", "IMPOZIT Impozit", "SALMIN Salariu minim"})
    EXPECT_NE(listed.find(part), std::string::npos) << part << "\n" << listed;
  // A function's second interval on a line of its own; the separator before the next constant only.
  EXPECT_NE(listed.find("IMPOZIT Impozit 0.00 1000.00 0.00 10.00\n1000.00 5000.00 100.00 20.00\n"),
            std::string::npos) << listed;
  EXPECT_NE(listed.find("SALMIN Salariu minim 3700.0000"), std::string::npos) << listed;
  EXPECT_GT(listed.find("- - - -"), listed.find("IMPOZIT")) << listed;
  EXPECT_LT(listed.find("5000.00"), listed.find("- - - -")) << listed;
  EXPECT_LT(listed.find("- - - -"), listed.find("SALMIN")) << listed;
  EXPECT_EQ(listed.find("- - - -", listed.find("SALMIN")), std::string::npos) << listed;
  // The view paged with PgUp from a constant onto a function shows the
  // function's own form with its intervals, and the browse stays there.
  ASSERT_TRUE(type("Down Down")) << screen();
  ASSERT_TRUE(choose("Vizualizare", "")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE CONSTANTA", kWait)) << screen();
  ASSERT_TRUE(waitFor("Salariu minim", kWait)) << screen();
  ASSERT_TRUE(type("PgUp")) << screen();
  EXPECT_TRUE(waitFor("VIZUALIZARE FUNCTIE CU COTA PROGRESIVA", kWait)) << screen();
  EXPECT_TRUE(waitFor("Ce reprezinta argumentul ?", kWait)) << screen();
  EXPECT_TRUE(waitFor("5000.00", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("VIZUALIZARE FUNCTIE")) << screen();
  ASSERT_TRUE(choose("Vizualizare", "")) << screen();
  EXPECT_TRUE(waitFor("VIZUALIZARE FUNCTIE CU COTA PROGRESIVA", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("VIZUALIZARE FUNCTIE")) << screen();
  ASSERT_TRUE(type("Escape")) << screen();
  ASSERT_TRUE(quit()) << screen();
}

// A receipt package imported from the receipts window's "Import": the
// receipt with its lot, validated by the package, seen in the window.
TEST_F(Terminal, AReceiptPackageImportedFromTheReceiptsWindow) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedRoad(data);
  seed(data, "gcmd", {{{"COD", "ITRAN1"}, {"NUME", "Receptii din fisier"}, {"DESCH", "T"},
                       {"CMD", packageImport("TRAN.TXT", kReceiptColumns, "JRN_NR", "TRAN_VALID('V  ')")}}});
  const std::string day = today("%Y%m%d");
  const std::map<std::string, std::string> values = {
      {"JRN_COD", "MR"},   {"JRN_NR", "000001"}, {"JRNDATA", day},   {"DOC_TIP", "NIR"},      {"DOC_MODEL", "A"},
      {"DOC_NR", "777"},   {"DOC_DATA", day},    {"DOC_DSCAD", day}, {"PART_TIP", "F"},       {"PART_COD", "0000001"},
      {"DOC_VAL", "50.00"}, {"DOC_VALTVA", "9.50"}, {"GEST", "G1"}, {"CODMAT", "A1"},       {"CANT", "5.000"},
      {"PUACH", "10.00"},  {"PULIV", "0.00"},    {"PUVIN", "0.00"}};
  std::string line;
  for (const PacColumn& c : kReceiptColumns) {
    const std::string v = values.at(c.name);
    const std::string pad(size_t(c.width) - v.size(), ' ');
    line += c.kind == 'N' ? pad + v : v + pad;
  }
  {
    std::ofstream out(dir + "/TRAN.TXT", std::ios::binary);
    out << line << "\r\n";
  }
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(barTo("Import")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Receptii din fisier", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Import receptie: 000001", kWait)) << screen();
  // The message comes with the header; the validation and the package's end
  // follow, and the pull-down drops keys typed before it is drawn again.
  const auto validated = [&] {
    return tableRows(data + "/TRAN.DBF", {"STARE"}) == std::vector<std::string>{"V|"};
  };
  ASSERT_TRUE(waitUntil(validated, kWait)) << screen();
  ASSERT_TRUE(type("Escape")) << screen();
  if (!waitGone("Receptii din fisier", 10)) {
    ASSERT_TRUE(type("Escape")) << screen();
  }
  ASSERT_TRUE(waitGone("Receptii din fisier", kWait)) << screen();
  EXPECT_TRUE(waitFor("│MR   │    │000001│NIR  │A│", kWait)) << screen();
  EXPECT_EQ(tableRows(data + "/TRAN.DBF", {"NRJUR", "NRTRAN", "TIPDCM", "NRDOC", "FURNIZOR", "VAL", "STARE"}),
            (std::vector<std::string>{"MR|000001|NIR|777|0000001|50.00|V|"}));
  EXPECT_EQ(tableRows(data + "/LOTM.DBF", {"NRTRAN", "CODMAT", "GEST", "STOCI", "PACH", "PLIV"}),
            (std::vector<std::string>{"000001|A1|G1|5.000|10.00|12.00|"}));
  ASSERT_TRUE(quitFrom("Receptii si intrari")) << screen();
}

// An article priced in euro: its currency brings the latest rate, F1 on the
// rate lists the currency's rates and the earlier one chosen is typed in;
// the lei prices follow it and are saved.
TEST_F(Terminal, TheRateOfAnArticleIsChosenFromTheRatesListAndThePricesFollowIt) {
  newDataDirectory();
  const std::string data = dir + "/data";
  auto daysAgo = [](int n) {
    const std::time_t t = std::time(nullptr) - std::time_t(n) * 86400;
    char b[16];
    std::strftime(b, sizeof b, "%Y%m%d", std::localtime(&t));
    return std::string(b);
  };
  seed(data, "dict", {{{"RUB", "Moneda"}, {"TERM", "EUR"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Euro"}}});
  seed(data, "csch", {{{"MONEDA", "EUR"}, {"DATAC", daysAgo(10)}, {"CURS", "4.9"}},
                      {{"MONEDA", "EUR"}, {"DATAC", daysAgo(3)}, {"CURS", "5"}}});
  seed(data, "um", {{{"COD", "BUC"}, {"DENUM", "Bucata"}}});
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(choose("Cataloage", "Nomenclator articole", "Left")) << screen();
  ASSERT_TRUE(waitFor("Pret liv-lei", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE ARTICOL", kWait)) << screen();
  // Code, name and unit; then 10 EUR at the latest rate.
  ASSERT_TRUE(type("B1 Enter")) << screen();
  ASSERT_TRUE(type("Enter Cui Enter Enter Enter Enter BUC Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("C-y 10 Enter EUR Enter")) << screen();
  ASSERT_TRUE(waitFor("60.50", kWait)) << screen();
  EXPECT_NE(screen().find(" 5.000000"), std::string::npos) << screen();
  // F1 on the rate: the latest rate first, the earlier one below it.
  ASSERT_TRUE(type("F1")) << screen();
  ASSERT_TRUE(waitFor("4.900000", kWait)) << screen();
  ASSERT_TRUE(type("Down Enter")) << screen();
  ASSERT_TRUE(waitFor("59.29", kWait)) << screen();
  EXPECT_NE(screen().find(" 4.900000"), std::string::npos) << screen();
  EXPECT_NE(screen().find("49.00"), std::string::npos) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Cui", kWait)) << screen();
  // The pull-down stays open after the add.
  ASSERT_TRUE(escapeFrom("Copiere")) << screen();
  ASSERT_TRUE(quitFrom("Pret liv-lei")) << screen();
  EXPECT_EQ(tableRows(data + "/NOMM.DBF", {"COD", "PVINV", "MONEDA", "PVIN", "PVINA"}),
            (std::vector<std::string>{"B1|10.000|EUR|49.00|59.29|"}));
}

// The receipts window of a journal with more receipts than a page: the views
// pull-down marks the view shown in a column of its own ("10." keeps its
// first digit); a receipt added while the first page is shown is then seen on the
// last row but one, the receipts before it filling the page.
TEST_F(Terminal, AReceiptAddedIsShownInAFullPageAndTheViewsKeepTheirNumbers) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedRoad(data);
  const std::string day = today("%Y%m%d");
  std::vector<std::vector<std::pair<std::string, std::string>>> receipts;
  for (int i = 1; i <= 15; ++i) {
    char nr[8];
    std::snprintf(nr, sizeof nr, "%06d", i);
    receipts.push_back({{"NRJUR", "MR"}, {"NRTRAN", nr}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                        {"DATAINT", day}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"},
                        {"NRDOC", std::to_string(100 + i)}, {"VAL", std::to_string(1000 + i)}, {"STARE", "V"}});
  }
  seed(data, "tran", receipts);
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(barTo("Fereastra")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Cheltuieli", kWait)) << screen();
  EXPECT_NE(screen().find("│ ► 1. Receptii"), std::string::npos) << screen();
  // View 10 chosen, then marked in its turn.
  ASSERT_TRUE(type("Down Down Down Down Down Down Down Down Down Enter")) << screen();
  ASSERT_TRUE(waitFor("[10. Cheltuieli]", kWait)) << screen();
  ASSERT_TRUE(barTo("Fereastra")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Delegati", kWait)) << screen();
  const std::string views = screen();
  EXPECT_NE(views.find("│ ►10. Cheltuieli"), std::string::npos) << views;
  EXPECT_NE(views.find("│   1. Receptii"), std::string::npos) << views;
  ASSERT_TRUE(escapeFrom("Delegati")) << screen();

  // The first page, then a receipt added (it sorts last).
  ASSERT_TRUE(type("Home")) << screen();
  ASSERT_TRUE(waitForLineAt("│000001│", 9)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("RECEPTIE:Nr:", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter G1 Enter Enter")) << screen();
  ASSERT_TRUE(type("-l 0000001")) << screen();
  ASSERT_TRUE(type("Enter F Enter 123 Enter Enter 50 Enter 0 Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE LOT DE INTRARE/STOC", kWait)) << screen();
  ASSERT_TRUE(type("A1 Enter 5 Enter 10 Enter C-w")) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Pret livrare", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("VALIDARE / ANULARE", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitGone("VALIDARE / ANULARE", kWait)) << screen();
  // Twelve list rows from screen row 9: receipts 6 to 16, then the blank row
  // that shows the end.
  ASSERT_TRUE(waitForLineAt("│000016│", 19)) << screen();
  const std::vector<std::string> rows = lines();
  EXPECT_NE(rows[9].find("│000006│"), std::string::npos) << screen();
  EXPECT_NE(rows[18].find("│000015│"), std::string::npos) << screen();
  EXPECT_EQ(rows[20].find("000"), std::string::npos) << screen();
  for (int i = 0; i < 3 && screen().find("Receptii si intrari") != std::string::npos; ++i)
    if (type("Escape")) waitGone("Receptii si intrari", 5);
  ASSERT_TRUE(quit()) << screen();
}

// A receipt added after a deletion was refused, its validation offer left
// with Esc: the browse shows the new receipt at once, no key moving the window.
TEST_F(Terminal, AReceiptAddedIsShownWhenItsValidationOfferIsLeft) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedRoad(data);
  seed(data, "tran",
       {{{"NRJUR", "MR"}, {"NRTRAN", "000001"}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
         {"DATAINT", today("%Y%m%d")}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"NRDOC", "101"},
         {"VAL", "1001"}, {"STARE", "V"}}});
  start("data", "", 100, 30);
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(waitFor("│000001│", kWait)) << screen();
  // A deletion refused first: the receipt is validated.
  ASSERT_TRUE(choose("Stergere", "")) << screen();
  ASSERT_TRUE(waitFor("Receptie validata ! STERGERE INTERZISA !", kWait)) << screen();
  send("Space");
  ASSERT_TRUE(waitGone("STERGERE RECEPTIE", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("RECEPTIE:Nr:", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter G1 Enter Enter")) << screen();
  ASSERT_TRUE(type("-l 0000001")) << screen();
  ASSERT_TRUE(type("Enter F Enter 124 Enter Enter 50 Enter 0 Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE LOT DE INTRARE/STOC", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Pret livrare", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("VALIDARE / ANULARE", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("VALIDARE / ANULARE", kWait)) << screen();
  EXPECT_TRUE(waitFor("│000002│", kWait)) << screen();
  for (int i = 0; i < 3 && screen().find("Receptii si intrari") != std::string::npos; ++i)
    if (type("Escape")) waitGone("Receptii si intrari", 5);
  ASSERT_TRUE(quit()) << screen();
}
