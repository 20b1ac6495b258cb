// The program in a real terminal (tmux). The roads from a receipt to its invoice, its collection and its posting; the invoice and cash windows.
#include "terminal.h"

using namespace terminaltest;

TEST_F(Terminal, TheRoadOfAReceiptItsInvoiceAndItsCollectionInCash) {
  ASSERT_NO_FATAL_FAILURE(roadToCollection());
  ASSERT_NO_FATAL_FAILURE(roadPrints());
  ASSERT_NO_FATAL_FAILURE(roadStockCard());
  ASSERT_NO_FATAL_FAILURE(roadPartnerSheets());
  ASSERT_NO_FATAL_FAILURE(roadPackages());
  ASSERT_NO_FATAL_FAILURE(roadTransfer());
}

// The road on a new installation's own configuration: the catalogues a
// book-keeper enters first (a unit, two articles, a supplier and a client in
// their localities, a location with its account function), then from the
// menu a receipt of two lots priced by the standard type, an invoice of one
// lot offered its number, with VAT at the rate in force, its collection in
// the lei cash journal with the sheet closed, the three documents printed by
// their forms to list files, the stock card and the client's sheet, and the
// month's posting run with its entries.
TEST_F(Terminal, TheStandardConfigurationCarriesTheRoadFromReceiptToPosting) {
  ASSERT_EQ(std::system(("cd " + dir + " && DOLMA_CONFIG=" DOLMA_STANDARD " " + DOLMA_PATH +
                         " data </dev/null >/dev/null 2>&1").c_str()),
            0);
  const std::string data = dir + "/data", year = today("%y"), lot = year + "0001";
  seed(data, "um", {{{"COD", "KG"}, {"CODN", "KGM"}, {"DENUM", "Kilogram"}}});
  seed(data, "nomm", {{{"COD", "CIMENT"}, {"DENUM", "Ciment Portland"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"TVA", "21"}},
                      {{"COD", "VAR"}, {"DENUM", "Var hidratat"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"TVA", "21"}}});
  seed(data, "loc", {{{"DENUM", "Cluj-Napoca"}, {"TARA", "RO"}, {"JUD", "CJ"}},
                     {{"DENUM", "Bucuresti"}, {"TARA", "RO"}, {"JUD", "B"}}});
  seed(data, "firm",
       {{{"COD", "0000001"}, {"INITIALE", "BETA MATERIALE"}, {"COD1", "RO1234565"}, {"LOCALITATE", "Cluj-Napoca"}},
        {{"COD", "0000002"}, {"INITIALE", "GAMA CONSTRUCT"}, {"COD1", "RO23456783"}, {"LOCALITATE", "Bucuresti"}}});
  seed(data, "gest", {{{"COD", "D1"}, {"DENUM", "Depozit central"}}});
  seed(data, "cnts", {{{"GEST", "D1"}, {"TIP", "MA"}, {"CONT", "371"}, {"CONTV", "707"}, {"CONTC", "607"}}});
  start("data", "DOLMA_CONFIG=" DOLMA_STANDARD);
  // The company not yet named: its form first, left as it is.
  ASSERT_TRUE(waitFor("DATELE SOCIETATII", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("DATELE SOCIETATII")) << screen();
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();

  // The receipt: number, model and date offered; the location, the
  // supplier, its invoice, the total and its VAT; then the two lots.
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("RECEPTIE:Nr:" + lot, kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter D1 Enter Enter")) << screen();
  ASSERT_TRUE(type("-l 0000001")) << screen();
  ASSERT_TRUE(type("Enter F Enter BM Space 1234 Enter Enter Enter 169.40 Enter 29.40 Enter")) << screen();
  ASSERT_NO_FATAL_FAILURE(
      receiptLotsValidated({"CIMENT Enter 100 Enter 0.80 Enter C-w", "VAR Enter 50 Enter 1.20 Enter C-w"}));
  ASSERT_TRUE(waitFor("169.40│      169.40│V", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();
  // Priced by the type: the accounting price the purchase price, the
  // delivery price with the constant's mark-up of 25%, the sale price with VAT.
  EXPECT_EQ(tableRows(data + "/LOTM.DBF", {"CODMAT", "STOCI", "PACH", "PCONT", "PLIV", "PVIN", "CONT"}),
            (std::vector<std::string>{"CIMENT|100.000|0.80|0.80|1.00|1.21|371|",
                                      "VAR|50.000|1.20|1.20|1.50|1.82|371|"}));

  // The invoice: the journal's first number offered, the client, one line
  // of 40 from the cement's lot; the totals with VAT at 21%.
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Nr.fac: 000001", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("0000002 Enter")) << screen();
  ASSERT_NO_FATAL_FAILURE(invoiceLineToTotals("CIMENT", "      100.000", "Enter 40 Enter Enter Enter"));
  const std::string totals = screen();
  for (const char* line : {"Total livrare:                   40.00", "Total TVA:                        8.40",
                           "Total vinzare:                   48.40", "Total valoare contabila:         32.00"})
    EXPECT_NE(totals.find(line), std::string::npos) << line << "\n" << totals;
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati ?", "D")) << screen();
  ASSERT_TRUE(waitFor("48.40│       48.40│    │V", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();
  EXPECT_EQ(tableRows(data + "/LOTM.DBF", {"CODMAT", "IESIRI"}),
            (std::vector<std::string>{"CIMENT|40.000|", "VAR|0.000|"}));

  // The collection: the journal's opening balance, then the receipt of the
  // invoice numbered by the type, the client and its account from the
  // invoice, validated on saving; the sheet closed.
  ASSERT_NO_FATAL_FAILURE(leiCashWithItsOpening());
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE INCASARE / Casa lei", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("000001 Enter")) << screen();
  ASSERT_TRUE(waitFor("GAMA CONSTRUCT", kWait)) << screen();
  EXPECT_TRUE(waitFor("CONT CORESPONDENT: 4111", kWait)) << screen();
  EXPECT_TRUE(waitFor("INCASAT:              0.00x 0.000000 =       48.40", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter")) << screen();
  ASSERT_TRUE(waitFor("Validare", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitGone("ADAUGARE INCASARE", kWait)) << screen();
  ASSERT_TRUE(waitFor("48.40│CHI  │A│" + lot, kWait)) << screen();
  // On the receipt's row, the sheet it is on is offered for closing.
  ASSERT_TRUE(choose("Inchidere", "")) << screen();
  ASSERT_TRUE(waitFor("Inchidere FILA", kWait)) << screen();
  ASSERT_TRUE(type(lot + " Enter")) << screen();
  ASSERT_TRUE(waitGone("Inchidere FILA", kWait)) << screen();
  // The closing balance is written after the dialog has gone: read once it is there.
  const std::vector<std::string> closed{year + "0000|S|SOLD|||0.00||", lot + "|I|CHI|000001|4111|48.40|V|",
                                        lot + "|S|SOLD|||48.40||"};
  auto cashRows = [&] {
    return tableRows(data + "/INC.DBF", {"NRFILA", "TIPIP", "TIPDOC", "NRFAC", "CONTCR", "SUMA", "STARE"});
  };
  waitUntil([&] { return cashRows() == closed; }, kWait);
  EXPECT_EQ(cashRows(), closed);

  // The cash receipt printed by its form, from the row of the receipt.
  // The destinations' list: opened by moving to its empty field (the
  // receipt), or open already (the invoice and the cash document, whose
  // dialogs open on it).
  auto toDisc = [&](const std::string& list, const std::string& opening) {
    return waitFor("Destinatia:", kWait) && (opening.empty() || type(opening)) && waitFor("DISC", kWait) &&
           type("Down Down Down Enter") && waitFor(list, kWait) && type("Enter") && waitGone("Destinatia:", kWait);
  };
  ASSERT_TRUE(type("Home Down")) << screen();
  ASSERT_TRUE(choose("Listare", "Document inc/plata")) << screen();
  ASSERT_TRUE(toDisc("I_" + lot, "")) << screen();
  ASSERT_TRUE(escapeFrom("Document inc/plata")) << screen();
  ASSERT_TRUE(escapeFrom("Incasari si plati / Casa lei")) << screen();

  // The receipt's and the invoice's forms.
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(choose("Listare", "Receptie / doc.intrare")) << screen();
  ASSERT_TRUE(toDisc("R" + lot, "End")) << screen();
  ASSERT_TRUE(escapeFrom("Receptie / doc.intrare")) << screen();
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(choose("Listare", "Factura/doc.iesire")) << screen();
  ASSERT_TRUE(toDisc("F000001", "")) << screen();
  ASSERT_TRUE(escapeFrom("Factura/doc.iesire")) << screen();
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();

  // The stock card of the road's lots, by location, article and lot: the
  // cement's entry, its output and the stock left, at the accounting price.
  ASSERT_TRUE(pullDown("Stocuri", "Fise de magazie", 1)) << screen();
  ASSERT_TRUE(waitFor("Esc-revenire", kWait)) << screen();
  ASSERT_TRUE(choose("Extragere", "")) << screen();
  ASSERT_TRUE(waitFor("CRITERII DE GRUPARE", kWait)) << screen();
  ASSERT_TRUE(type("Up")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Selectie loturi de intrare/stoc", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("│FAC  │000001│", kWait)) << screen();
  ASSERT_TRUE(pullDown("Listare", "Fise   -fara defalcare pe luni", 2)) << screen();
  const std::string card = printedToScreen("FISA DE MAGAZIE");
  ASSERT_FALSE(card.empty()) << screen();
  const std::string shortDay = today("%d/%m/%y");
  for (const std::string& line :
       {std::string("COD: CIMENT -> Ciment Portland"), "NR.RECEPTIE: " + lot + "/BETA MATERIALE",
        "NIR " + lot + " " + shortDay + " 100.000 0.000 100.000 80.00 0.00 80.00",
        "FAC 000001 " + shortDay + " 0.000 40.000 60.000 0.00 32.00 48.00",
        std::string("TOTAL: 100.000 40.000 80.00 32.00"),
        "NIR " + lot + " " + shortDay + " 50.000 0.000 50.000 60.00 0.00 60.00"})
    EXPECT_NE(card.find(line), std::string::npos) << line << "\n" << card;
  ASSERT_TRUE(leaveAnswering("Golire fise de magazie ?", "N")) << screen();

  // The client's sheet of the month in lei: the invoice and its collection,
  // the balance closed.
  ASSERT_NO_FATAL_FAILURE(typicalLeiSheets("Iesiri", "Clienti/articole", "Fise clienti"));
  ASSERT_TRUE(pullDown("Listare", "Balanta clienti", 1)) << screen();
  const std::string sheet = printedToScreen("Partener: GAMA CONSTRUCT");
  ASSERT_FALSE(sheet.empty()) << screen();
  const std::string longDay = today("%d/%m/%Y");
  EXPECT_NE(lineWith(sheet, "FAC 000001- MVF 000001 " + longDay).find("48.40 0.00 48.40"), std::string::npos) << sheet;
  EXPECT_NE(lineWith(sheet, "CHI 000001- MIC1 " + lot + " " + longDay).find("0.00 48.40 0.00"), std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("Total: GAMA CONSTRUCT 48.40 48.40 0.00"), std::string::npos) << sheet;
  ASSERT_TRUE(leaveAnswering("Golire fise clienti ?", "N")) << screen();
  auto squeezed = [&](const std::string& file) {
    std::string out;
    for (char c : fileText(data + "/LISTE/" + file))
      if (c != '\r' && !(c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n'))) out += c;
    return out;
  };
  const std::string r = squeezed("R" + lot + ".LST"), f = squeezed("F000001.LST"), i = squeezed("I_" + lot + ".LST");
  for (const std::string& line : {std::string("NOTA DE RECEPTIE SI CONSTATARE DE DIFERENTE"), "Nr. " + lot,
                                  std::string("Furnizor: 0000001 BETA MATERIALE"),
                                  std::string("Document furnizor: F-BM 1234"),
                                  std::string("CIMENT Ciment Portland KG 100.000 0.80 80.00 1.00"),
                                  std::string("VAR Var hidratat KG 50.000 1.20 60.00 1.50"),
                                  std::string("Total document: 169.40 din care TVA: 29.40"), std::string("Adica: ")})
    EXPECT_NE(r.find(line), std::string::npos) << line << "\n" << r;
  for (const char* line : {"FACTURA", "Nr. 000001", "Client: 0000002 GAMA CONSTRUCT", "C.F.: RO23456783",
                           "CIMENT Ciment Portland KG 40.000 1.00 40.00 21 8.40", "Total fara TVA: 40.00 TVA: 8.40",
                           "TOTAL DE PLATA: 48.40", "Adica: Patruzecisiopt lei 40 bani"})
    EXPECT_NE(f.find(line), std::string::npos) << line << "\n" << f;
  for (const char* line : {"CHITANTA", "Am primit de la: 0000002 GAMA CONSTRUCT", "Suma de: 48.40 lei",
                           "Adica: Patruzecisiopt lei 40 bani", "Reprezentind: FAC 000001"})
    EXPECT_NE(i.find(line), std::string::npos) << line << "\n" << i;

  // The month's posting run: the entries of the three documents.
  ASSERT_TRUE(pullDown("Contab.", "Functii de conturi", 0)) << screen();
  ASSERT_TRUE(waitFor("Inregistrari valorice", kWait)) << screen();
  ASSERT_TRUE(choose("Contare automata", "")) << screen();
  ASSERT_TRUE(waitFor("CONTARE AUTOMATA", kWait)) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitFor("Contare incasari/plati", kWait)) << screen();
  ASSERT_TRUE(type("Escape")) << screen();
  ASSERT_TRUE(waitFor("│607        │371        │", kWait)) << screen();
  ASSERT_TRUE(quitFrom("Inregistrari valorice")) << screen();
  std::vector<std::string> entries = tableRows(data + "/CEXP.DBF", {"NRJUR", "CONTDB", "CONTCR", "VAL"});
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"MIC1|5311|4111|48.400|", "MR|371|401|140.000|", "MR|4426|401|29.400|",
                                               "MVF|4111|4427|8.400|", "MVF|4111|707|40.000|",
                                               "MVF|607|371|32.000|"}));
}

// From the invoice window: each e-document command of "Listare" runs the
// installation's command on the row's document, and the window goes on.
// An invoice with lines is refused deletion and the browse stays as it was;
// one without lines deleted leaves the browse as it was less its row.
// From the output lots, the line of a validated invoice whose type
// lets its cost-centre store change gets one, seen with its name.
TEST_F(Terminal, TheInvoiceWindowsCommandsADeletionAndAnOutputLotEdited) {
  newDataDirectory();
  const std::string data = dir + "/data";
  ASSERT_NO_FATAL_FAILURE(seedInvoices(data));
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(waitFor("│MVF  │FAC  │A│000003│", kWait)) << screen();
  // What the commands wrote, once it is `text`.
  const std::string file = dir + "/EDOC.TXT";
  auto wrote = [&](const std::string& text) {
    return waitUntil([&] { return fileText(file) == text; }, kWait);
  };
  // The window opens on the newest row; Up on the bar takes the row before it.
  std::string expected;
  for (const char* row : {"000003", "000002"}) {
    SCOPED_TRACE(row);
    if (!expected.empty()) {
      ASSERT_TRUE(type("Up")) << screen();
    }
    for (auto [code, downs] : {std::pair{"FAC_EE", 1}, {"FAC_EF", 2}, {"FAC_ET", 3}}) {
      ASSERT_TRUE(pullDown("Listare", "Trimitere email", downs)) << screen();
      expected += std::string(code) + ":" + row + ". ";
      EXPECT_TRUE(wrote(expected)) << fileText(file) << "\n" << screen();
    }
    ASSERT_TRUE(escapeFrom("Trimitere email")) << screen();
    EXPECT_NE(screen().find("Facturi/iesiri [1. Facturi-lei]"), std::string::npos) << screen();
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/error.log"));

  // The invoice with a line: refused, the screen as it was.
  ASSERT_TRUE(term.waitReading(kWait)) << screen();
  std::vector<std::string> before = lines();
  ASSERT_TRUE(choose("Stergere", "")) << screen();
  ASSERT_TRUE(waitFor("Factura/doc.iesire are rinduri. STERGERE ABANDONATA !", kWait)) << screen();
  EXPECT_NE(screen().find("Nr.fac: 000002"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitGone("STERGERE ABANDONATA", kWait) && term.waitReading(kWait)) << screen();
  EXPECT_EQ(lines(), before) << screen();

  // The invoice without lines deleted: the screen as it was, less its row.
  ASSERT_TRUE(type("Down") && term.waitReading(kWait)) << screen();
  before = lines();
  const auto row = std::find_if(before.begin(), before.end(),
                                [](const std::string& l) { return l.find("│000003│") != std::string::npos; });
  ASSERT_NE(row, before.end()) << screen();
  ASSERT_NE(row + 1, before.end());
  *row = *(row + 1);
  ASSERT_TRUE(choose("Stergere", "")) << screen();
  ASSERT_TRUE(waitFor("Stergeti ?", kWait)) << screen();
  EXPECT_NE(screen().find("Nr.fac: 000003"), std::string::npos) << screen();
  ASSERT_TRUE(answer("Stergeti ?", "D")) << screen();
  ASSERT_TRUE(waitGone("│000003│", kWait)) << screen();
  ASSERT_TRUE(term.waitReading(kWait)) << screen();
  EXPECT_EQ(lines(), before) << screen();
  EXPECT_EQ(tableRows(data + "/FAC.DBF", {"NRFAC"}), (std::vector<std::string>{"000001|", "000002|"}));
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();

  // The output lot of the validated invoice: its store centre typed, then seen.
  ASSERT_TRUE(pullDown("Iesiri", "Loturi de iesire", 1)) << screen();
  ASSERT_TRUE(waitFor("Loturi de iesire [1. Loturi de iesire]", kWait)) << screen();
  ASSERT_TRUE(waitFor("│FAC  │000001│", kWait)) << screen();
  ASSERT_TRUE(choose("Modificare", "")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE LOT DE IESIRE", kWait)) << screen();
  EXPECT_NE(screen().find("CENTRU GEST:"), std::string::npos) << screen();
  ASSERT_TRUE(type("G1 Enter")) << screen();
  ASSERT_TRUE(waitGone("MODIFICARE LOT DE IESIRE", kWait)) << screen();
  EXPECT_EQ(tableRows(data + "/FACR.DBF", {"NRFAC", "CENT", "NB_UPD"}),
            (std::vector<std::string>{"000001|G1|1|", "000002||0|"}));
  ASSERT_TRUE(barTo("Vizualizare", "Left")) << screen();
  ASSERT_TRUE(type("Enter") && waitFor("Lot de intrare/stoc", kWait)) << screen();
  ASSERT_TRUE(type("Home Enter")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE LOT DE IESIRE", kWait)) << screen();
  EXPECT_TRUE(waitFor("CENTRU GEST: G1    --> Depozit", kWait)) << screen();
  EXPECT_NE(screen().find("ICM:  0%"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("VIZUALIZARE LOT DE IESIRE")) << screen();
  for (int i = 0; i < 3 && screen().find("Loturi de iesire [") != std::string::npos; ++i)
    if (type("Escape")) waitGone("Loturi de iesire [", 5);
  ASSERT_TRUE(quit()) << screen();
}

// The cash family's window lists its journal's receipts and payments, not
// its balances; F10 in a receipt's view offers the user operations of the
// receipts and runs one on that receipt, the view staying; so does F10 in
// the add form. In the journal,
// a receipt numbered "15/07" whose amount passes its invoice's is spread
// over the client's open invoices, each part keeping the typed suffix.
TEST_F(Terminal, TheCashFamilysWindowAReceiptsOperationsAndASpreadKeepingItsSuffix) {
  newDataDirectory();
  const std::string data = dir + "/data";
  ASSERT_NO_FATAL_FAILURE(seedCash(data));
  const std::string sheet = today("%y") + "0001";
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(choose("Incasari/Plati", "")) << screen();
  ASSERT_TRUE(waitFor("Selectare jurnal", kWait)) << screen();
  // The level column's F1 turns the list to the families: MI, then MIC.
  ASSERT_TRUE(type("C-Right") && type("C-Right") && type("F1")) << screen();
  ASSERT_TRUE(waitFor("Nivel jurnal ?", kWait)) << screen();
  ASSERT_TRUE(type("Home Enter")) << screen();
  ASSERT_TRUE(waitFor("│MIC  │Casa", kWait)) << screen();
  ASSERT_TRUE(type("Down Enter")) << screen();
  ASSERT_TRUE(waitFor("Incasari si plati [1. Documente (in lei)]", kWait)) << screen();
  ASSERT_TRUE(waitFor("│MIC1 │MIC1 │" + sheet, kWait)) << screen();
  const std::string family = screen();
  EXPECT_NE(family.find("│I│       25.00│CHI  │A│1 "), std::string::npos) << family;
  EXPECT_NE(family.find("│P│        7.00│DPL  │A│P1 "), std::string::npos) << family;
  EXPECT_EQ(family.find("100.00"), std::string::npos) << family;
  EXPECT_EQ(family.find("SOLD"), std::string::npos) << family;

  // The receipt's view, F10, the one operation.
  ASSERT_TRUE(type("Up")) << screen();
  ASSERT_TRUE(choose("Vizualizare", "")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE INCASARE", kWait)) << screen();
  EXPECT_NE(screen().find("Nr.docum. : 1 "), std::string::npos) << screen();
  ASSERT_TRUE(type("F10")) << screen();
  ASSERT_TRUE(waitFor("Nota contabila", kWait)) << screen();
  EXPECT_NE(screen().find("Operatii/"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  const std::string ran = dir + "/AINC.TXT";
  waitUntil([&] { return std::filesystem::exists(ran); }, kWait);
  ASSERT_TRUE(waitGone("Nota contabila", kWait)) << screen();
  EXPECT_EQ(fileText(ran), "1");
  EXPECT_NE(screen().find("VIZUALIZARE INCASARE"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("VIZUALIZARE INCASARE")) << screen();
  ASSERT_TRUE(escapeFrom("Incasari si plati [")) << screen();

  // The journal: a receipt of 100 for the invoice of 60, spread.
  ASSERT_TRUE(choose("Incasari/Plati", "")) << screen();
  ASSERT_TRUE(waitFor("Selectare jurnal", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Incasari si plati / Casa lei", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE INCASARE / Casa lei", kWait)) << screen();
  // The add form's F10 offers the same operations; left, the form goes on.
  ASSERT_TRUE(type("F10")) << screen();
  ASSERT_TRUE(waitFor("Nota contabila", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Nota contabila")) << screen();
  EXPECT_NE(screen().find("ADAUGARE INCASARE / Casa lei"), std::string::npos) << screen();
  // Sheet, date and model as offered; the number and the document's date,
  // which must be typed; the invoice; its remarks, partner and account come
  // with it; the second remark; the amount.
  ASSERT_TRUE(type("Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("15/07 Enter " + today("%d%m%y") + " Enter")) << screen();
  ASSERT_TRUE(type("000011 Enter")) << screen();
  ASSERT_TRUE(waitFor("CLIENT SRL", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("100 Enter")) << screen();
  ASSERT_TRUE(waitFor("Repartizati diferenta", kWait)) << screen();
  EXPECT_NE(screen().find("Diferenta:              40.00 lei"), std::string::npos) << screen();
  ASSERT_TRUE(answer("Repartizati diferenta", "Enter")) << screen();
  // Each part's form starts on its amount, then is validated.
  for (const char* part : {"15/07/01", "15/07/02", "15/07/03"}) {
    SCOPED_TRACE(part);
    ASSERT_TRUE(waitFor(std::string("Nr.docum. : ") + part, kWait)) << screen();
    EXPECT_TRUE(waitFor("SUMA RAMASA:", kWait)) << screen();
    ASSERT_TRUE(type("Enter")) << screen();
    ASSERT_TRUE(answer("VALIDARE/INVALIDARE", "Enter")) << screen();
  }
  ASSERT_TRUE(waitGone("ADAUGARE INCASARE", kWait)) << screen();
  ASSERT_TRUE(waitFor("│       10.00│CHI  │A│15/07/03", kWait)) << screen();
  EXPECT_NE(screen().find("│       60.00│CHI  │A│15/07/01"), std::string::npos) << screen();
  EXPECT_NE(screen().find("│       30.00│CHI  │A│15/07/02"), std::string::npos) << screen();
  ASSERT_TRUE(quitFrom("Incasari si plati / Casa lei")) << screen();
  std::vector<std::string> parts;
  for (const std::string& r : tableRows(data + "/INC.DBF", {"NRDOC", "NRFAC", "SUMA", "STARE"}))
    if (r.rfind("15/07", 0) == 0) parts.push_back(r);
  EXPECT_EQ(parts, (std::vector<std::string>{"15/07/01|000011|60.00|V|", "15/07/02|000012|30.00|V|",
                                             "15/07/03||10.00|V|"}));
  EXPECT_EQ(tableRows(data + "/FAC.DBF", {"NRFAC", "VALPLA"}),
            (std::vector<std::string>{"000011|60.00|", "000012|30.00|"}));
}

// The deletion of old documents in the real program, called by name from a
// general command run as the batch code: a settled receipt whose lot is sold
// out goes with its lot and payment; a receipt whose lot holds stock stays.
