// The program in a real terminal (tmux). The catalogues through add, edit, list and delete: units, firms, journals, document types, articles, supplier articles, rates and general commands.
#include "terminal.h"

using namespace terminaltest;

TEST_F(Terminal, UnitsOfMeasureAreAddedChangedListedAndDeleted) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Unitati de masura")) << screen();
  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("Listare selectiva")) << screen();
  // Adaugare: code, no UN/ECE code, name; saved.
  keys("Right Right Enter");
  ASSERT_TRUE(waitFor("ADAUGARE UNITATE DE MASURA")) << screen();
  keys("KG Enter Enter Kilogram Enter");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  keys("D");
  ASSERT_TRUE(waitFor("Kilogram")) << screen();
  // Modificare: the name.
  keys("Left Enter");
  ASSERT_TRUE(waitFor("MODIFICARE UNITATE DE MASURA")) << screen();
  keys("Enter C-y Kilograme Enter");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  keys("D");
  ASSERT_TRUE(waitFor("Kilograme")) << screen();
  // Listare selectiva on the screen.
  keys("Right Right Right Enter");
  ASSERT_TRUE(waitFor("Destinatia")) << screen();
  keys("End");
  ASSERT_TRUE(waitFor("DISC")) << screen();
  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("ECRAN01")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor("TOTAL: 1")) << screen();
  keys("Escape");
  ASSERT_TRUE(waitGone("TOTAL: 1")) << screen();
  // Stergere.
  keys("Left Enter");
  ASSERT_TRUE(waitFor("Stergeti")) << screen();
  keys("D");
  ASSERT_TRUE(waitGone("Kilograme")) << screen();
  ASSERT_TRUE(quitFrom("Esc-revenire")) << screen();
  dbf::Table t(dir + "/data/UM.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("DENUM"))).substr(0, 9)), "Kilograme");
}

// The firms on a new data directory: opened from the main menu, a firm
// added, renamed, listed to the screen and deleted. Every key waits for the
// screen it is meant for and for the program to sit reading, so that a
// loaded machine only makes the run slower.
TEST_F(Terminal, FirmsAddedRenamedListedToTheScreenAndDeleted) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(choose("Parti", "Localitati")) << screen();
  ASSERT_TRUE(waitFor("Initiale", kWait)) << screen();

  // Added: a code, a name, no fiscal code ("0") and no locality, both let
  // through when asked.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE FIRMA", kWait)) << screen();
  ASSERT_TRUE(type("F001 Enter")) << screen();
  ASSERT_TRUE(type("'ALFA SRL' Enter Enter Enter 0 Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("corectati", "N")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("ALFA SRL", kWait)) << screen();

  // Renamed.
  ASSERT_TRUE(choose("Modif.", "Modificare Firma", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE FIRMA", kWait)) << screen();
  ASSERT_TRUE(type("C-y")) << screen();
  ASSERT_TRUE(type("'BETA SRL' C-w")) << screen();
  ASSERT_TRUE(answer("corectati", "N")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("BETA SRL", kWait)) << screen();

  // The simple list, 164 wide, to the screen: the dialog offers a printer
  // and a paper on which it fits.
  ASSERT_TRUE(choose("Lista sel.", "Simpla")) << screen();
  ASSERT_TRUE(waitFor("Destinatia:", kWait)) << screen();
  EXPECT_NE(screen().find("Tip hartie:     A4L"), std::string::npos) << screen();
  ASSERT_TRUE(toScreen("Pag:")) << screen();
  EXPECT_NE(screen().find("F001    BETA SRL"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("Pag:")) << screen();

  // Deleted.
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(term.waitGone("BETA SRL", kWait)) << screen();

  // Back to the menu, and the end.
  ASSERT_TRUE(quitFrom("Initiale")) << screen();

  dbf::Table t(dir + "/data/FIRM.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("INITIALE"))).substr(0, 8)), "BETA SRL");
  EXPECT_NE(outputOf("cat " + dir + "/data/LISTE/ECRAN01.LST").find("BETA SRL"), std::string::npos);
}

// The journal types from the main menu on a new data directory: a journal
// added, renamed, listed on the screen and deleted.
TEST_F(Terminal, JournalTypesAreAddedChangedListedAndDeleted) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  // "Tipuri" is three to the left of "Intrari"; its first item is "Jurnale".
  keys("Left Left Left");
  ASSERT_TRUE(waitFor("Documente")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor("Listare selectiva")) << screen();
  // A form opened from the bar, typed into and saved: the browse then shows the name.
  auto saved = [&](const std::string& command, const std::string& title, const std::string& typed,
                   const std::string& shows) {
    keys(command);
    if (!waitFor(title)) return false;
    keys(typed);
    if (!waitFor("Salvati", 30)) return false;
    keys("D");
    return waitFor(shows);
  };
  // Adaugare: a leaf under no journal of the directory; its currency and the
  // two application marks keep what they offer.
  ASSERT_TRUE(saved("Right Right Enter", "ADAUGARE TIP JURNAL", "MZ Enter 'Jurnal de proba' Enter Enter Enter Enter",
                    "Jurnal de proba"))
      << screen();
  // Modificare: the name.
  ASSERT_TRUE(saved("Left Enter", "MODIFICARE TIP JURNAL", "C-y 'Jurnal modificat' Enter Enter Enter Enter",
                    "Jurnal modificat"))
      << screen();
  // Listare selectiva on the screen.
  keys("Right Right Right Enter");
  const std::string listed = listedToScreen("TOTAL:");
  EXPECT_NE(listed.find("Jurnal modificat"), std::string::npos) << listed;
  ASSERT_TRUE(waitGone("TOTAL:")) << screen();
  // Stergere.
  keys("Left Enter");
  ASSERT_TRUE(waitFor("Stergeti")) << screen();
  keys("D");
  ASSERT_TRUE(waitGone("Jurnal modificat")) << screen();
  ASSERT_TRUE(quitFrom("Esc-revenire")) << screen();
  dbf::Table t(dir + "/data/TJUR.DBF", dbf::OpenOptions{true, true});
  bool found = false;
  for (uint32_t r = 1; r <= t.lastRec(); ++r) {
    t.goTo(r);
    if (std::string(t.getString(size_t(t.fieldIndex("NRJUR"))).substr(0, 2)) != "MZ") continue;
    found = true;
    EXPECT_TRUE(t.deleted());
    EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("DENUM"))).substr(0, 16)), "Jurnal modificat");
  }
  EXPECT_TRUE(found);
}

// The document types on a new data directory: a journal of this
// application for them, then from the main menu a type added, renamed,
// listed to the screen and deleted, and the table read back.
TEST_F(Terminal, DocumentTypesAddedRenamedListedToTheScreenAndDeleted) {
  newDataDirectory();
  {
    dbf::Table t(dir + "/data/TJUR.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("NRJUR")), "MZ");
    t.putString(size_t(t.fieldIndex("DENUM")), "Jurnal de proba");
    t.putString(size_t(t.fieldIndex("APLIC")), "M");
    t.putString(size_t(t.fieldIndex("REZ")), "N");
    t.close();
    std::remove((dir + "/data/TJUR1.NTX").c_str());
  }
  start("--upgrade data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  // "Tipuri", its second item.
  ASSERT_TRUE(barTo("Tipuri", "Left")) << screen();
  ASSERT_TRUE(waitFor("Documente", kWait)) << screen();
  ASSERT_TRUE(type("Down")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Desch/inch", kWait)) << screen();

  // Added: journal, code, model, name; no partner types.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE TIP DOCUMENT", kWait)) << screen();
  ASSERT_TRUE(type("MZ Enter")) << screen();
  ASSERT_TRUE(waitFor("Jurnal de proba", kWait)) << screen();
  ASSERT_TRUE(type("F Enter A Enter 'Factura de proba' Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();

  // Renamed through the form of "Modif." (the pull-down of "Adaugare" may
  // still be open over the browse: the form shows the name saved).
  ASSERT_TRUE(choose("Modif.", "Tip document", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE TIP DOCUMENT", kWait)) << screen();
  ASSERT_TRUE(waitFor("Factura de proba", kWait)) << screen();
  ASSERT_TRUE(type("C-y")) << screen();
  ASSERT_TRUE(type("'Factura modificata' Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Factura modificata", kWait)) << screen();

  // "Listare", "Cuprins selectiv" to the screen.
  ASSERT_TRUE(barTo("Listare")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Cuprins selectiv", kWait)) << screen();
  ASSERT_TRUE(type("Down")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(toScreen("TOTAL:")) << screen();
  EXPECT_NE(screen().find("Factura modificata"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("TOTAL:")) << screen();

  // Deleted.
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(term.waitGone("Factura modificata", kWait)) << screen();

  ASSERT_TRUE(quitFrom("Desch/inch")) << screen();

  dbf::Table t(dir + "/data/TDOC.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  auto text = [&](const char* f, size_t n) { return std::string(t.getString(size_t(t.fieldIndex(f))).substr(0, n)); };
  EXPECT_EQ(text("NRJUR", 5), "MZ   ");
  EXPECT_EQ(text("COD", 5), "F    ");
  EXPECT_EQ(text("MODEL", 1), "A");
  EXPECT_EQ(text("DENUM", 18), "Factura modificata");
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("NB_UPD"))), 1);
  EXPECT_NE(outputOf("cat " + dir + "/data/LISTE/ECRAN01.LST").find("Factura modificata"), std::string::npos);
}

// The goods catalogue on a new data directory: opened from the main menu,
// an article added with the VAT type the directory starts with, renamed,
// listed to the screen and deleted. Every key waits for the screen it is
// meant for and for the program to sit reading.
TEST_F(Terminal, ArticlesAddedRenamedListedToTheScreenAndDeleted) {
  newDataDirectory();
  {
    // A unit of measure for the article (its own screen is tested above).
    dbf::Table t(dir + "/data/UM.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), "BUC");
    t.putString(size_t(t.fieldIndex("DENUM")), "Bucata");
    t.close();
    for (const char* ix : {"UM1.NTX", "UM2.NTX"}) std::remove((dir + "/data/" + ix).c_str());
  }
  start("--upgrade data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(choose("Cataloage", "Nomenclator articole", "Left")) << screen();
  ASSERT_TRUE(waitFor("Pret liv-lei", kWait)) << screen();

  // Added: code, no equivalent, name, no bar code, description or group,
  // the unit, no packages, the VAT type proposed, no currency price, currency
  // or rate, the lei price.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE ARTICOL", kWait)) << screen();
  ASSERT_TRUE(type("B1 Enter")) << screen();
  ASSERT_TRUE(type("Enter Cui Enter Enter Enter Enter BUC Enter Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("C-y 100 Enter")) << screen();
  ASSERT_TRUE(waitFor("121.00", kWait)) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Cui", kWait)) << screen();

  // Renamed.
  ASSERT_TRUE(choose("Modif.", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE ARTICOL", kWait)) << screen();
  ASSERT_TRUE(type("Enter C-y")) << screen();
  ASSERT_TRUE(type("'Cui zincat' C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Cui zincat", kWait)) << screen();

  // The catalogue listed to the screen.
  ASSERT_TRUE(choose("Listare sel.", "Catalog pret-lei")) << screen();  // its first item: the catalogue
  ASSERT_TRUE(toScreen("TOTAL:")) << screen();
  EXPECT_NE(screen().find("Cui zincat"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("TOTAL:")) << screen();

  // Deleted.
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(term.waitGone("Cui zincat", kWait)) << screen();

  // Back to the menu, and the end.
  ASSERT_TRUE(quitFrom("Pret liv-lei")) << screen();

  dbf::Table t(dir + "/data/NOMM.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  auto text = [&](const char* f, size_t n) { return std::string(t.getString(size_t(t.fieldIndex(f))).substr(0, n)); };
  EXPECT_EQ(text("DENUM", 10), "Cui zincat");
  EXPECT_EQ(text("TVAPOZ", 2), "AS");
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("TVA"))), 21);
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("PVINA"))), 121);
  EXPECT_NE(outputOf("cat " + dir + "/data/LISTE/ECRAN01.LST").find("Cui zincat"), std::string::npos);
}

// The supplier-article list on a new data directory with one firm and one
// group: opened from the main menu, a row added, its notes changed, the list
// printed to the screen, the row deleted.
TEST_F(Terminal, SupplierArticlesAddedChangedListedToTheScreenAndDeleted) {
  newDataDirectory();
  {
    // The firm and the group the row names (their own screens are tested above); indexes rebuilt at start.
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> rows[] = {
        {"FIRM", {{"COD", "0000123"}, {"INITIALE", "ALFA"}}}, {"GRM", {{"COD", "G1"}, {"DENUM", "Marfuri"}}}};
    for (auto& [file, fields] : rows) {
      dbf::Table t(dir + "/data/" + file + ".DBF", dbf::OpenOptions{false, false});
      t.appendBlank();
      for (auto& [name, value] : fields) t.putString(size_t(t.fieldIndex(name)), value);
      t.close();
    }
    for (const char* ix : {"FIRM1", "FIRM2", "FIRM3", "FIRM4", "GRM1"})
      std::remove((dir + "/data/" + ix + ".NTX").c_str());
  }
  start("--upgrade data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  // The bar's pull-down shows as soon as its command is current; the list is its last item.
  ASSERT_TRUE(barTo("Intrari")) << screen();
  ASSERT_TRUE(waitFor("Furnizori/articole", kWait)) << screen();
  ASSERT_TRUE(type("End Enter")) << screen();
  ASSERT_TRUE(waitFor("Furnizori - articole", kWait)) << screen();

  // Added: the firm, the group, no article, one line of notes.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE FURNIZOR DE ARTICOL", kWait)) << screen();
  ASSERT_TRUE(type("0000123 Enter")) << screen();
  ASSERT_TRUE(waitFor("--> ALFA", kWait)) << screen();
  ASSERT_TRUE(type("G1 Enter Enter 'de baza' Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  // The row shows beside the pull-down, which stays open.
  ASSERT_TRUE(waitGone("ADAUGARE FURNIZOR", kWait) && waitFor("0000123", kWait)) << screen();

  // Its notes changed.
  ASSERT_TRUE(choose("Modificare", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE FURNIZOR DE ARTICOL", kWait)) << screen();
  ASSERT_TRUE(type("C-y 'nota noua' C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("nota noua", kWait)) << screen();

  // Listed to the screen: each code with its name.
  ASSERT_TRUE(choose("Listare selectiva", "")) << screen();
  ASSERT_TRUE(toScreen("TOTAL:")) << screen();
  EXPECT_NE(screen().find("0000123-ALFA"), std::string::npos) << screen();
  EXPECT_NE(screen().find("G1-Marfuri"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("TOTAL:")) << screen();

  // Deleted.
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(term.waitGone("nota noua", kWait)) << screen();

  ASSERT_TRUE(quitFrom("Furnizori - articole")) << screen();

  dbf::Table t(dir + "/data/FURN.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  auto text = [&](const char* f, size_t n) { return std::string(t.getString(size_t(t.fieldIndex(f))).substr(0, n)); };
  EXPECT_EQ(text("FURN", 7) + text("GRUPA", 2) + text("OBS1", 9), "0000123G1nota noua");
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("NB_UPD"))), 1);
}

// The exchange rates on a new data directory whose dictionary knows two
// currencies: opened from the main menu, two rates added in one run of the
// repeating form (the second keeps the first one's date until it is typed
// over), one changed, the date-order table listed to the screen, one
// deleted. The directory is started as it was made, without --upgrade.
TEST_F(Terminal, RatesAddedChangedListedToTheScreenAndDeleted) {
  newDataDirectory();
  {
    // The currencies, written with the dictionary's index kept up to date.
    dbf::Table d(dir + "/data/DICT.DBF", dbf::OpenOptions{false, false});
    const size_t rub = size_t(d.fieldIndex("RUB")), term = size_t(d.fieldIndex("TERM"));
    d.openIndex(dir + "/data/DICT1.NTX",
                [rub, term](dbf::Table& t) { return std::string(t.getString(rub)) + std::string(t.getString(term)); });
    for (const char* cur : {"EUR", "USD"}) {
      d.appendBlank();
      d.putString(rub, "Moneda");
      d.putString(term, cur);
      d.putNumber(size_t(d.fieldIndex("LUNG")), 3);
      d.putLogical(size_t(d.fieldIndex("UPPER")), true);
    }
    d.close();
  }
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(barTo("Cataloage", "Left")) << screen();
  ASSERT_TRUE(waitFor("Cursuri de schimb", kWait)) << screen();
  ASSERT_TRUE(type("Up Up Enter")) << screen();
  ASSERT_TRUE(waitFor("Curs reevaluare", kWait)) << screen();

  // Added: a rate of the 2nd of January, then one of the 16th; dates are
  // typed with two-digit years, and every field wants its Enter.
  ASSERT_TRUE(choose("Adaugare", "Adaugare curs operatie")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE CURS DE SCHIMB OPERATIE", kWait)) << screen();
  ASSERT_TRUE(type("C-y 020126 Enter EUR Enter 4.97 Enter")) << screen();
  ASSERT_TRUE(waitFor("Data:    02/01/26", kWait)) << screen();
  ASSERT_TRUE(type("C-y 160126 Enter USD Enter 4.6 Enter")) << screen();
  ASSERT_TRUE(waitFor("Data:    16/01/26", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("ADAUGARE CURS DE SCHIMB")) << screen();
  // The pull-down is whole over the table the adds repainted.
  ASSERT_TRUE(waitFor("Preluare curs reevaluare de la BNR", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Preluare curs reevaluare de la BNR")) << screen();
  ASSERT_TRUE(waitFor("2026.01.16\u2502USD   \u2502   4.600000", kWait)) << screen();

  // Changed: the rate of the row the cursor is on, the latest.
  ASSERT_TRUE(choose("Modificare", "Modificare curs operatie", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE CURS DE SCHIMB OPERATIE", kWait)) << screen();
  ASSERT_TRUE(type("C-y 4.65 Enter")) << screen();
  ASSERT_TRUE(term.waitGone("MODIFICARE CURS DE SCHIMB", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Modificare curs reevaluare")) << screen();
  ASSERT_TRUE(waitFor("2026.01.16\u2502USD   \u2502   4.650000", kWait)) << screen();

  // The date-order table to the screen: a row a date, EUR not set on the
  // 16th, and the closing row with the rates in force.
  ASSERT_TRUE(choose("Listare selectiva", "Cursuri de operatie")) << screen();
  ASSERT_TRUE(toScreen("4.970000  4.650000")) << screen();
  const int day = term.waitForLine("16/01/26");
  ASSERT_GE(day, 0) << screen();
  EXPECT_NE(lines()[size_t(day)].find("-      4.650000"), std::string::npos) << screen();
  EXPECT_NE(lines()[size_t(day - 1)].find("02/01/26     4.970000     -"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("4.970000  4.650000")) << screen();

  // Deleted: the changed rate, the row the cursor stayed on through the listing.
  ASSERT_TRUE(choose("Stergere", "individuala", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(escapeFrom("individuala")) << screen();
  ASSERT_TRUE(waitFor("2026.01.02\u2502EUR", kWait)) << screen();
  EXPECT_EQ(screen().find("4.650000"), std::string::npos) << screen();

  // Back to the menu, and the end.
  ASSERT_TRUE(quitFrom("Curs reevaluare")) << screen();

  dbf::Table t(dir + "/data/CSCH.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 2u);
  auto text = [&](const char* f) { return std::string(t.getString(size_t(t.fieldIndex(f)))); };
  t.goTo(1);
  EXPECT_FALSE(t.deleted());
  EXPECT_EQ(text("MONEDA") + text("DATAC"), "EUR20260102");
  EXPECT_DOUBLE_EQ(t.getNumber(size_t(t.fieldIndex("CURS"))), 4.97);
  t.goTo(2);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(text("MONEDA") + text("DATAC"), "USD20260116");
  EXPECT_DOUBLE_EQ(t.getNumber(size_t(t.fieldIndex("CURS"))), 4.65);
}

// The general commands on a new data directory, reached as a developer
// reaches them: Ctrl-F5, this month's developer code, then the tools'
// "Actualizare Comenzi/utilitare". A command added, edited in the program,
// listed to the screen and deleted; the table and the log read back.
TEST_F(Terminal, GeneralCommandsAddedEditedListedToTheScreenAndDeleted) {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const std::string code =
      "D12*" + shell::developerCheck("D12*", xb::julianFromYmd(today.tm_year + 1900, today.tm_mon + 1, 1), "proba");
  newDataDirectory();
  start("data", "DOLMA_DEVSECRET=proba");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(type("C-F5")) << screen();
  ASSERT_TRUE(waitFor("Parola dezvoltator", kWait)) << screen();
  ASSERT_TRUE(type(testsupport::shellQuoted(code) + " Enter")) << screen();
  ASSERT_TRUE(waitFor("Instrumente de dezvoltare", kWait)) << screen();
  ASSERT_TRUE(waitFor("Actualizare Comenzi/utilitare", kWait)) << screen();
  ASSERT_TRUE(type("Down Enter")) << screen();
  ASSERT_TRUE(waitFor("Comenzi si utilitare", kWait)) << screen();
  ASSERT_TRUE(waitFor("Esc-revenire", kWait)) << screen();

  // Added: code, name, applications, one explanation line, open; then the script, saved.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE COMANDA", kWait)) << screen();
  ASSERT_TRUE(type("PROBA Enter 'Comanda de proba' Enter M Enter 'prima linie' Enter Enter Enter Enter Enter"))
      << screen();
  ASSERT_TRUE(waitFor("Salv", kWait)) << screen();  // the text, in edit mode
  ASSERT_TRUE(type("'X := 1'")) << screen();
  ASSERT_TRUE(waitFor("X := 1", kWait)) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitGone("ADAUGARE COMANDA", kWait)) << screen();
  ASSERT_TRUE(waitFor("PROBA │Comanda", kWait)) << screen();  // the rest under the pull-down still open

  // Edited in the program: the name.
  ASSERT_TRUE(barTo("Modificare", "Left")) << screen();
  if (screen().find("Cu editor intern") == std::string::npos) {
    ASSERT_TRUE(type("Enter") && waitFor("Cu editor intern", kWait)) << screen();
  }
  ASSERT_TRUE(type("Down Enter")) << screen();  // the second entry
  ASSERT_TRUE(waitFor("MODIFICARE COMANDA", kWait)) << screen();
  ASSERT_TRUE(type("C-y 'Comanda modificata' C-w")) << screen();
  ASSERT_TRUE(waitGone("MODIFICARE COMANDA", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Cu editor extern")) << screen();
  ASSERT_TRUE(waitFor("Comanda modificata", kWait)) << screen();

  // Listed to the screen.
  ASSERT_TRUE(choose("Listare selectiva", "")) << screen();
  ASSERT_TRUE(toScreen("Lista de comenzi generale")) << screen();
  // The code's column is " Cod  " wide, a blank and up to five letters, the name right after.
  EXPECT_NE(screen().find("│ PROBAComanda modificata            M         prima linie"), std::string::npos)
      << screen();
  ASSERT_TRUE(escapeFrom("Lista de comenzi generale")) << screen();

  // Deleted: the text shown, Enter asks, "D".
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("STERGERE COMANDA", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(waitGone("Comanda modificata", kWait)) << screen();

  // Back to the menu, and the end.
  ASSERT_TRUE(quitFrom("Esc-revenire")) << screen();

  dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  auto text = [&](const char* f) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(f))))); };
  EXPECT_EQ(text("COD"), "PROBA");
  EXPECT_EQ(text("NUME"), "Comanda modificata");
  EXPECT_EQ(text("APLIC"), "M");
  EXPECT_EQ(text("EXPL1"), "prima linie");
  EXPECT_TRUE(t.getLogical(size_t(t.fieldIndex("DESCH"))));
  EXPECT_EQ(t.getMemo(size_t(t.fieldIndex("CMD"))), "X := 1");
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("NB_UPD"))), 1);
  // Added, changed and deleted, each under its entry of the log.
  dbf::Table log(dir + "/data/ZLOG.DBF", dbf::OpenOptions{true, true});
  std::string ops;
  for (log.goTop(); !log.eof(); log.skip(1))
    if (std::string(xb::rtrim(log.getString(size_t(log.fieldIndex("SD03"))))) == "Comenzi/utilitare")
      ops += std::string(xb::rtrim(log.getString(size_t(log.fieldIndex("SD01")))));
  EXPECT_EQ(ops, "AES");
}

// A user file on a new data directory: catalogued with its field rows and
// definitions, browsed from the main menu, a record added through its form
// and an operation run on it from the browse's F10.
