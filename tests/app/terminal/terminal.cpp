// The rows the terminal roads seed, the packages they write and read, and the roads the
// fixture walks for several tests.
#include "terminal.h"

namespace terminaltest {

void seed(const std::string& data, const std::string& alias,
          const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
  xb::Runtime rt;
  app::registerAll(rt);
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, data + "/");
  testsupport::addRows(rt, alias, rows);
}

void amend(const std::string& data, const std::string& alias, const std::string& keyField, const std::string& key,
           const std::string& field, const std::string& value) {
  xb::Runtime rt;
  app::registerAll(rt);
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, data + "/");
  ASSERT_TRUE(frame::useAlias(rt, xb::Value::string(alias), xb::Value(), "", xb::Value())) << alias;
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  ASSERT_TRUE(t.lockTable()) << alias;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (xb::alltrim(t.getString(size_t(t.fieldIndex(keyField)))) == key)
      t.putString(size_t(t.fieldIndex(field)), value);
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
}

std::string lineWith(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  if (at == std::string::npos) return "";
  const size_t from = text.rfind('\n', at);
  const size_t begin = from == std::string::npos ? 0 : from + 1;
  return text.substr(begin, text.find('\n', at) - begin);
}

std::string today(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  char text[16];
  std::strftime(text, sizeof text, format, &day);
  return text;
}

void seedOutputs(const std::string& data) {
  seed(data, "tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}},
                      {{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "M"}}});
  const std::string summing =
      "#INCEPUT\r\n    # XF_CODLISTA := 'F1'\r\n#RIND\r\n    # XF_PUCONT := XF_PUCONTL\r\n"
      "    # XF_VCIST := ROUND(XF_CANTIT * XF_PUCONTL, 2)\r\n    # XF_TOTLIV := XF_TOTLIV + XF_VLIV\r\n"
      "    # XF_TOTVINZ := XF_TOTVINZ + XF_VVINZ\r\n    # XF_TOTTVA := XF_TOTTVA + XF_VTVA\r\n"
      "    # XF_TOTFAC := XF_TOTFAC + XF_VLIV + XF_VTVA\r\n"
      "    # XF_TOTCONT := XF_TOTCONT + ROUND(XF_CANTIT * XF_PUCONT, 2)\r\n";
  seed(data, "tdoc",
       {{{"NRJUR", "MVF"}, {"COD", "FAC"}, {"MODEL", "A"}, {"DENUM", "Factura"}, {"DESCH", "T"}, {"DEST", "F"},
         {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), "T"},
                                        {frame::subMemoName("VALIDARE"), summing}})}}});
  seed(data, "tari", {{{"COD", "RO"}, {"DENUM", "Romania"}}});
  seed(data, "jud", {{{"COD", "B"}, {"DENUM", "Bucuresti"}}});
  seed(data, "loc", {{{"DENUM", "Bucuresti"}, {"TARA", "RO"}, {"JUD", "B"}}});
  seed(data, "firm", {{{"COD", "0000002"}, {"DENUM", "Client SRL"}, {"INITIALE", "Client SRL"},
                       {"LOCALITATE", "Bucuresti"}, {"COD1", "0"}}});
  seed(data, "cf", {{{"COD", "SCADENTA-C"}, {"TIP", "C"}, {"VALOARE", "15"}}});
  // The partner types a receipt or payment may name.
  seed(data, "dict", {{{"RUB", "Tip partener"}, {"TERM", "F"}, {"LUNG", "1"}, {"UPPER", "T"}, {"DEN", "Firma"}},
                      {{"RUB", "Tip partener"}, {"TERM", "P"}, {"LUNG", "1"}, {"UPPER", "T"}, {"DEN", "Persoana"}}});
  // A lei cash journal with its receipt and payment types.
  seed(data, "tjur", {{{"NRJUR", "MI"}, {"DENUM", "Incasari si plati"}, {"APLIC", "M"}},
                      {{"NRJUR", "MIC"}, {"DENUM", "Casa"}, {"APLIC", "M"}},
                      {{"NRJUR", "MIC1"}, {"DENUM", "Casa lei"}, {"APLIC", "M"}, {"CONT", "5311"}}});
  for (auto [code, name, flags] : {std::tuple{"CHI", "Chitanta", "I"}, {"DPL", "Dispozitie de plata", ""}})
    seed(data, "tdoc", {{{"NRJUR", "MIC1"}, {"COD", code}, {"MODEL", "A"}, {"DENUM", name}, {"DESCH", "T"},
                         {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), flags},
                                                        {frame::subMemoName("VALIDARE"), "#INCEPUT\r\n"}})}}});
  seed(data, "gcmd", {{{"COD", "NRD_MV"}, {"DESCH", "T"},
                       {"CMD", "#NRD_MVFR1\r\n#SFIRSIT_\r\n#NRD_MVFR2\r\n#SFIRSIT_\r\n#NRD_MVI\r\n#SFIRSIT_\r\n"}}});
  {
    dbf::Table stare(data + "/STARE.DBF", dbf::OpenOptions{false, false});
    stare.goTop();
    stare.putMemo(size_t(stare.fieldIndex("DESCR")),
                  frame::buildSubMemo({{frame::subMemoName("S_PARAM"),
                                        "[CALENDAR]\r\nZILE_SARB := {'01.01', '12.25'}\r\nZILE_NELUC := {6, 7}\r\n"
                                        "[IESIRI]\r\nVAL_NRDOC := NIL\r\n"}}));
  }
  dbf::Table cat(data + "/FILES.DBF", dbf::OpenOptions{false, false});
  cat.appendBlank();
  cat.putString(size_t(cat.fieldIndex("ALIAS")), "l_");
  cat.putString(size_t(cat.fieldIndex("NAME")), "L_");
  cat.putString(size_t(cat.fieldIndex("USER")), "Perioade TVA");
  cat.close();
  dbf::Table::create(data + "/L_.DBF", {dbf::charField("SL_00", 7), dbf::dateField("SL_08"),
                                        dbf::dateField("SL_081"), dbf::charField("SL_000", 1),
                                        dbf::charField("SL_000I", 3)});
  dbf::Table periods(data + "/L_.DBF", dbf::OpenOptions{false, false});
  periods.appendBlank();
  periods.putDate(1, "20130101");
  periods.putDate(2, "20301231");
  periods.putString(3, "L");
  periods.putString(4, "N");
}

void seedRoad(const std::string& data) {
  seedOutputs(data);
  seed(data, "tjur", {{{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}}});
  const std::string pricing = "#INCEPUT\r\n    # XR_CODLISTA := 'F'\r\n#RIND\r\n    # XR_PUCONT := XR_PUINR\r\n"
                              "    # XR_PULIVCAT := ROUND(XR_PUINR * 1.2, 2)\r\n";
  seed(data, "tdoc",
       {{{"NRJUR", "MR"}, {"COD", "NIR"}, {"MODEL", "A"}, {"DENUM", "Nota de receptie"}, {"DESCH", "T"},
         {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), "C"},
                                        {frame::subMemoName("VALIDARE"), pricing}})}}});
  // A firm without a fiscal code ("0"): its check has nothing to warn of.
  seed(data, "firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}, {"COD1", "0"}}});
  seed(data, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit"}}});
  seed(data, "cnts", {{{"GEST", "G1"}, {"CONT", "371"}}});
  seed(data, "nomm", {{{"COD", "A1"}, {"DENUM", "Ciment"}, {"UM", "KG"}, {"TVA", "19"}, {"GRUPA", "G"}},
                      {{"COD", "A2"}, {"DENUM", "Var"}, {"UM", "KG"}, {"TVA", "19"}, {"GRUPA", "G"}}});
}

// The road of the documents on a new data directory: a journal, its
// document type and the catalogues; a receipt with two lots entered from
// the menu, validated on leaving it and its lines seen priced; then an
// invoice drawn from the receipt's first lot, validated with its totals,
// and the lot's stock seen fallen by what was sold; then the invoice
// collected in a lei cash journal, the receipt validated on saving, its
// sheet closed and printed to the screen as its register page.
// The road's first stretch on a new data directory: a receipt with two lots, an invoice drawn
// from one of them, its collection in a lei cash journal, the sheet closed and printed as its
// register page; the program ends at the menu. The stretches after it start the program again.
// From a receipt's first lot form: each lot typed and saved, the lines
// window left, the receipt validated from the pull-down.
void Terminal::receiptLotsValidated(const std::vector<std::string>& lots) {
  ASSERT_TRUE(waitFor("ADAUGARE LOT DE INTRARE/STOC", kWait)) << screen();
  for (const std::string& lot : lots) ASSERT_TRUE(type(lot)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Pret livrare", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("VALIDARE / ANULARE", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
}

// From an invoice's first line form: the article, its remarks passed over,
// its lot chosen from the list (showing its stock), the quantity's keys;
// the lines window left and the invoice validated up to its totals form.
void Terminal::invoiceLineToTotals(const std::string& article, const std::string& stock,
                                   const std::string& quantity) {
  ASSERT_TRUE(waitFor("ADAUGARE LOT DE IESIRE", kWait)) << screen();
  ASSERT_TRUE(type(article + " Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(waitFor("Loturi de intrare/stoc", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Stoc:" + stock, kWait)) << screen();
  ASSERT_TRUE(type(quantity)) << screen();
  ASSERT_TRUE(waitFor("Numar rind:   2", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Cod articol", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("VALIDARE / ANULARE", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Total livrare:", kWait)) << screen();
}

// The lei cash journal from the menu, opened on its opening balance, which
// is added as offered.
void Terminal::leiCashWithItsOpening() {
  ASSERT_TRUE(choose("Incasari/Plati", "")) << screen();
  ASSERT_TRUE(waitFor("Selectare jurnal", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Incasari si plati / Casa lei", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE SOLD / Casa lei", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(waitGone("ADAUGARE SOLD", kWait)) << screen();
}

// A partner sheets' window from its menu, filled by the typical lei
// extraction of the work month by name.
void Terminal::typicalLeiSheets(const std::string& menu, const std::string& item, const std::string& window) {
  ASSERT_TRUE(pullDown(menu, item, 2)) << screen();
  ASSERT_TRUE(waitFor(window + " [", kWait)) << screen();
  ASSERT_TRUE(pullDown("Extragere", "Extrageri tipice pentru:", 4)) << screen();
  ASSERT_TRUE(waitFor("Nivelul 1.: E  E-pe denumire", kWait)) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitFor("│TSUME│", kWait)) << screen();
}

void Terminal::roadToCollection() {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedRoad(data);
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("RECEPTIE:Nr:", kWait)) << screen();
  // Number, model and date as offered; the location, the supplier, its document, the total and its VAT.
  ASSERT_TRUE(type("Enter Enter Enter G1 Enter Enter")) << screen();
  // A field filled still waits for its Enter here (the program confirms).
  ASSERT_TRUE(type("-l 0000001")) << screen();
  ASSERT_TRUE(type("Enter F Enter 123 Enter Enter 238 Enter 38 Enter")) << screen();
  // The first lot's form opens by itself, then the next one's.
  ASSERT_NO_FATAL_FAILURE(receiptLotsValidated({"A1 Enter 5 Enter 10 Enter C-w", "A2 Enter 3 Enter 20 Enter C-w"}));
  ASSERT_TRUE(waitGone("VALIDARE / ANULARE", kWait)) << screen();
  ASSERT_TRUE(choose("Vizualizare", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE RECEPTIE", kWait)) << screen();
  ASSERT_TRUE(waitFor("12.00", kWait)) << screen();
  const std::string view = screen();
  EXPECT_NE(view.find("24.00"), std::string::npos) << view;
  send("Escape");
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();
  {
    dbf::Table t(data + "/TRAN.DBF", dbf::OpenOptions{true, true});
    t.goTop();
    EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("STARE")))), "V  ");
  }

  // The invoice: its type from the list of the output journals' types, the
  // number typed (no series), the date offered and the client.
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  EXPECT_EQ(screen().find("NIR"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  // The header form stands untitled at the top of the screen.
  ASSERT_TRUE(waitFor("Nr.regim sp.:", kWait)) << screen();
  EXPECT_EQ(screen().find("FACTURA/DOC.IESIRE"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("000001 Enter")) << screen();
  ASSERT_TRUE(type("Enter Enter")) << screen();
  ASSERT_TRUE(type("0000002 Enter")) << screen();
  // The saved header opens its first line: the article, its remarks, then
  // the lot list on the empty location, where the receipt's lot stands.
  // The totals the formulas summed, confirmed field by field.
  ASSERT_NO_FATAL_FAILURE(invoiceLineToTotals("A1", "        5.000", "Enter 2 Enter"));
  const std::string totals = screen();
  EXPECT_NE(totals.find("Total livrare:                   20.00"), std::string::npos) << totals;
  EXPECT_NE(totals.find("Total TVA:                        3.80"), std::string::npos) << totals;
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati ?", "D")) << screen();
  // The browse shows the new invoice validated, with all of it to collect.
  ASSERT_TRUE(waitFor("000001", kWait)) << screen();
  ASSERT_TRUE(waitFor("23.80│       23.80│    │V", kWait)) << screen();
  // The update's progress line is gone with it.
  EXPECT_TRUE(waitGone("Se actualizeaza", kWait)) << screen();
  ASSERT_TRUE(choose("Vizualizare", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("Nr.regim sp.:", kWait)) << screen();
  ASSERT_TRUE(type("M-v")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE LOT DE IESIRE", kWait)) << screen();
  EXPECT_TRUE(waitFor("Stoc:        3.000", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("VIZUALIZARE LOT DE IESIRE", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("Nr.regim sp.:", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();
  {
    dbf::Table lots(data + "/LOTM.DBF", dbf::OpenOptions{true, true});
    lots.goTop();
    EXPECT_EQ(lots.getNumber(size_t(lots.fieldIndex("IESIRI"))), 2);
  }

  // The collection in cash: the lei journal opens on its opening balance,
  // then the receipt of the invoice, validated on saving; the sheet closed.
  ASSERT_NO_FATAL_FAILURE(leiCashWithItsOpening());
  ASSERT_TRUE(waitFor("SOLD │", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE INCASARE / Casa lei", kWait)) << screen();
  // Sheet, date and model as offered; the receipt's number and its date,
  // which must be typed; the invoice.
  ASSERT_TRUE(type("Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("1 Enter " + today("%d%m%y") + " Enter")) << screen();
  ASSERT_TRUE(type("000001 Enter")) << screen();
  ASSERT_TRUE(waitFor("CLIENT SRL", kWait)) << screen();
  // What is due on the invoice, offered as the amount collected.
  EXPECT_TRUE(waitFor("DE INCASAT:           0.00x 0.000000 =       23.80", kWait)) << screen();
  EXPECT_TRUE(waitFor("INCASAT:              0.00x 0.000000 =       23.80", kWait)) << screen();
  // The remarks and the partner come with the invoice and are passed over;
  // the second remark, the account the invoice lacks, the amount.
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("4111 Enter")) << screen();
  ASSERT_TRUE(type("23.80 Enter")) << screen();
  ASSERT_TRUE(waitFor("Validare", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitGone("ADAUGARE INCASARE", kWait)) << screen();
  ASSERT_TRUE(waitFor("23.80│CHI  │A│1", kWait)) << screen();
  ASSERT_TRUE(waitFor("│V  │", kWait)) << screen();
  EXPECT_TRUE(waitGone("Se actualizeaza", kWait)) << screen();
  // The sheet of the receipt (the date's year and its first number) closed:
  // its balance record carries what was collected.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char sheet[8];
  std::snprintf(sheet, sizeof sheet, "%02d0001", today.tm_year % 100);
  ASSERT_TRUE(choose("Inchidere", "")) << screen();
  ASSERT_TRUE(waitFor("Inchidere FILA", kWait)) << screen();
  {
    // The sheet form's frame: rows 8 to 14, its left side on column 24.
    const std::vector<std::string> rows = lines();
    size_t row = 0;
    while (row < rows.size() && rows[row].find("Inchidere FILA") == std::string::npos) ++row;
    ASSERT_LT(row, rows.size());
    EXPECT_EQ(row, 9u) << screen();
    const std::string before = rows[row].substr(0, rows[row].find("Inchidere FILA"));
    size_t column = 0, side = std::string::npos;
    for (size_t i = 0; i < before.size(); ++i) {
      if ((static_cast<unsigned char>(before[i]) & 0xC0) == 0x80) continue;
      if (before.compare(i, 3, "\u2502") == 0) side = column;  // the nearest side before the title
      ++column;
    }
    EXPECT_EQ(side, 24u) << screen();
  }
  ASSERT_TRUE(type(std::string(sheet) + " Enter")) << screen();
  ASSERT_TRUE(waitGone("Inchidere FILA", kWait)) << screen();
  auto balanceShown = [&] {
    for (const std::string& row : lines())
      if (row.find(sheet) != std::string::npos && row.find("SOLD") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(waitUntil(balanceShown, 10)) << screen();
  // The closed sheet printed as its register page, to the screen.
  ASSERT_TRUE(barTo("Listare")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Fila tip registru", kWait)) << screen();
  // The pull-down's moves pass over its separator line.
  ASSERT_TRUE(type("Down Down Down Enter")) << screen();
  ASSERT_TRUE(waitFor("Fila: ", kWait)) << screen();
  ASSERT_TRUE(type(std::string(sheet) + " Enter")) << screen();
  const std::string page = listedToScreen("RULAJ FILA:");
  ASSERT_FALSE(page.empty()) << screen();
  EXPECT_NE(page.find("RULAJ FILA: " + std::string(sheet)), std::string::npos) << page;
  EXPECT_NE(page.find("SOLD  FILA: " + std::string(sheet)), std::string::npos) << page;
  EXPECT_NE(page.find("CHI  1"), std::string::npos) << page;
  // Back from the print to the journal's window, then to the menu.
  for (int i = 0; i < 3 && screen().find("Incasari si plati / Casa lei") != std::string::npos; ++i)
    if (type("Escape")) waitGone("Incasari si plati / Casa lei", 5);
  ASSERT_TRUE(quit()) << screen();
  {
    dbf::Table inc(data + "/INC.DBF", dbf::OpenOptions{true, true});
    std::string rows;
    for (inc.goTop(); !inc.eof(); inc.skip(1))
      rows += std::string(xb::rtrim(inc.getString(size_t(inc.fieldIndex("NRFILA"))))) + ":" +
              std::string(inc.getString(size_t(inc.fieldIndex("TIPIP")))) + ":" +
              std::string(xb::alltrim(inc.getString(size_t(inc.fieldIndex("STARE"))))) + ":" +
              std::to_string(inc.getNumber(size_t(inc.fieldIndex("SUMA")))).substr(0, 5) + " ";
    const std::string first = std::string(sheet).substr(0, 2) + "0000";
    EXPECT_EQ(rows, first + ":S::0.000 " + sheet + ":I:V:23.80 " + sheet + ":S::23.80 ") << rows;
  }
  dbf::Table fac(data + "/FAC.DBF", dbf::OpenOptions{true, true});
  fac.goTop();
  EXPECT_EQ(fac.getNumber(size_t(fac.fieldIndex("VALPLA"))), 23.80);
}

std::string packageRow(const std::vector<PacColumn>& columns) {
  std::string row = "T := T";
  for (const PacColumn& c : columns) {
    const std::string expr = c.source;
    row += " + ;\r\n";
    if (c.kind == 'C') row += "PADR(" + expr + ", " + std::to_string(c.width) + ")";
    if (c.kind == 'D') row += "DTOS(" + expr + ")";
    if (c.kind == 'N') row += "STR(" + expr + ", " + std::to_string(c.width) + ", " + std::to_string(c.decimals) + ")";
  }
  return row + " + CHR(13) + CHR(10)\r\n";
}

std::string packageRead(const std::vector<PacColumn>& columns) {
  std::string out = "L := MEMOLINE(T, 254, I)\r\n";
  int at = 1;
  for (const PacColumn& c : columns) {
    const std::string cut = "SUBSTR(L, " + std::to_string(at) + ", " + std::to_string(c.width) + ")";
    const std::string value = c.kind == 'D' ? "STOD(" + cut + ")" : c.kind == 'N' ? "VAL(" + cut + ")" : cut;
    out += "PAC_WRITEFLD('" + std::string(c.name) + "', " + value + ")\r\n";
    at += c.width;
  }
  return out;
}

int packagePosition(const std::vector<PacColumn>& columns, const std::string& name) {
  int at = 1;
  for (const PacColumn& c : columns) {
    if (name == c.name) return at;
    at += c.width;
  }
  return 0;
}

std::string packageExport(const std::string& file, const std::string& head, const std::string& lines,
                          const std::string& key, const std::string& wanted, const std::vector<PacColumn>& columns) {
  std::string s = "#PAC_DECL\r\nT := ''\r\n#SFIRSIT_\r\n"
                  "#PAC_INCEPUT\r\n" + head + "->(DBGOTOP()); PAC_WRITEFLD('PAC_SFR', " + head + "->(EOF()))\r\n#SFIRSIT_\r\n";
  if (lines.empty()) {
    s += "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); PAC_WRITEFLD('DOC_EXPORT', " + wanted + ")\r\n#SFIRSIT_\r\n"
         "#DOC_RIND\r\n" + packageRow(columns) + "#SFIRSIT_\r\n"
         "#DOC_URM\r\n" + head + "->(DBSKIP()); PAC_WRITEFLD('DOC_SFR', .T.); PAC_WRITEFLD('PAC_SFR', " + head +
         "->(EOF()))\r\n#SFIRSIT_\r\n";
  } else {
    s += "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); PAC_WRITEFLD('DOC_EXPORT', " + lines + "->(DBSEEK(" + key +
         ")))\r\n#SFIRSIT_\r\n"
         "#DOC_RIND\r\n" + packageRow(columns) + "#SFIRSIT_\r\n"
         "#DOC_URM\r\n" + lines + "->(DBSKIP())\r\n"
         "PAC_WRITEFLD('DOC_SFR', " + lines + "->(EOF()) .OR. " + lines + "->(" + key + ") != " + key +
         " .OR. !PAC_READFLD('DOC_EXPORT'))\r\n"
         "IIF(PAC_READFLD('DOC_SFR'), " + head + "->(DBSKIP()), NIL); PAC_WRITEFLD('PAC_SFR', " + head +
         "->(EOF()))\r\n#SFIRSIT_\r\n";
  }
  return s + "#PAC_SFIRSIT\r\nMEMOWRIT('" + file + "', T, .F.)\r\n#SFIRSIT_\r\n";
}

std::string packageImport(const std::string& file, const std::vector<PacColumn>& columns, const std::string& document,
                          const std::string& done) {
  std::string s = "#PAC_DECL\r\nT := MEMOREAD('" + file + "')\r\nN := MLCOUNT(T, 254)\r\nI := 1\r\nL := ''\r\n#SFIRSIT_\r\n"
                  "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', 'P'); PAC_WRITEFLD('PAC_SFR', N < 1)\r\n#SFIRSIT_\r\n";
  if (document.empty())
    return s + "#PAC_RIND\r\n" + packageRead(columns) + "#SFIRSIT_\r\n" +
           "#PAC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > N)\r\n#SFIRSIT_\r\n";
  const PacColumn* key = nullptr;
  for (const PacColumn& c : columns)
    if (document == c.name) key = &c;
  const std::string cut = "SUBSTR(%, " + std::to_string(packagePosition(columns, document)) + ", " +
                          std::to_string(key ? key->width : 0) + ")";
  auto of = [&](const std::string& line) {
    std::string c = cut;
    return c.replace(c.find('%'), 1, line);
  };
  return s + "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.)\r\n" + packageRead(columns) + "#SFIRSIT_\r\n" +
         "#DOC_RIND\r\n" + packageRead(columns) + "#SFIRSIT_\r\n" +
         "#DOC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > N)\r\n"
         "PAC_WRITEFLD('DOC_SFR', IIF(I > N, .T., " + of("MEMOLINE(T, 254, I)") + " != " + of("L") + "))\r\n#SFIRSIT_\r\n" +
         (done.empty() ? "" : "#DOC_SFIRSIT\r\n" + done + "\r\n#SFIRSIT_\r\n");
}

const std::vector<PacColumn> kReceiptColumns = {
    {"JRN_COD", "tran->NRJUR", 5, 'C'},        {"JRN_NR", "tran->NRTRAN", 6, 'C'},
    {"JRNDATA", "tran->DATAINT", 8, 'D'},      {"DOC_TIP", "tran->TIPDCM", 5, 'C'},
    {"DOC_MODEL", "tran->MODEL", 1, 'C'},      {"DOC_NR", "tran->NRDOC", 20, 'C'},
    {"DOC_DATA", "tran->DATADOC", 8, 'D'},     {"DOC_DSCAD", "tran->FDSCAD", 8, 'D'},
    {"PART_TIP", "tran->TIPFURN", 1, 'C'},     {"PART_COD", "tran->FURNIZOR", 7, 'C'},
    {"DOC_VAL", "tran->VAL", 12, 'N', 2},      {"DOC_VALTVA", "tran->TVA", 12, 'N', 2},
    {"GEST", "lotm->GEST", 4, 'C'},            {"CODMAT", "lotm->CODMAT", 15, 'C'},
    {"CANT", "lotm->STOCI", 12, 'N', 3},       {"PUACH", "lotm->PACH", 12, 'N', 2},
    {"PULIV", "lotm->PLIV", 12, 'N', 2},       {"PUVIN", "lotm->PVIN", 12, 'N', 2}};

const std::vector<PacColumn> kInvoiceColumns = {
    {"JRN_COD", "fac->NRJUR", 5, 'C'},         {"DOC_TIP", "fac->TIP", 5, 'C'},
    {"DOC_NR", "fac->NRFAC", 6, 'C'},          {"DOC_NRRS", "fac->NRRS", 15, 'C'},
    {"DOC_MODEL", "fac->MODEL", 1, 'C'},       {"DOC_DATA", "fac->DATAFAC", 8, 'D'},
    {"DOC_DSCAD", "fac->DSCAD", 8, 'D'},       {"PART_TIP", "fac->TIPBENEF", 1, 'C'},
    {"PART_COD", "fac->CODBENEF", 7, 'C'},     {"DOC_MONEDA", "fac->MONEDA", 3, 'C'},
    {"DOC_CURSSCH", "fac->CURS", 12, 'N', 6},  {"DOC_VAL", "fac->VALINC", 12, 'N', 2},
    {"DOC_VALTVA", "fac->VALICM", 12, 'N', 2}, {"GEST", "facr->GEST", 4, 'C'},
    {"CODMAT", "facr->CODMAT", 15, 'C'},       {"DESCR", "facr->DESCR", 40, 'C'},
    {"CANT", "facr->CANT", 12, 'N', 3},        {"PULIV", "facr->PULIV", 12, 'N', 2},
    {"PUVIN", "facr->PUVIN", 12, 'N', 2}};

const std::vector<PacColumn> kCashColumns = {
    {"JRN_COD", "inc->NRJUR", 5, 'C'},           {"JRN_NR", "inc->NRFILA", 6, 'C'},
    {"JRNDATA", "inc->DATA", 8, 'D'},            {"DOC_TIP", "inc->TIPDOC", 5, 'C'},
    {"DOC_MODEL", "inc->MODEL", 1, 'C'},         {"DOC_NR", "inc->NRDOC", 20, 'C'},
    {"DOC_DATA", "inc->DATADOC", 8, 'D'},        {"TIPFACT", "inc->TIPFACT", 1, 'C'},
    {"NRFAC", "inc->NRFAC", 6, 'C'},             {"DOC_OBS1FAC", "inc->OBS1FAC", 40, 'C'},
    {"DOC_OBS2FAC", "inc->OBS2FAC", 40, 'C'},    {"PART_TIP", "inc->TIPPART", 1, 'C'},
    {"PART_COD", "inc->PARTENER", 7, 'C'},       {"DOC_VAL", "inc->SUMA", 12, 'N', 2},
    {"DOC_MONEDA", "inc->MONEDA", 3, 'C'},       {"DOC_VALV", "inc->SUMAVAL", 12, 'N', 2}};

std::vector<std::string> tableRows(const std::string& file, const std::vector<const char*>& fields) {
  std::vector<std::string> out;
  dbf::Table t(file, dbf::OpenOptions{true, true});
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    std::string line;
    for (const char* f : fields) {
      const size_t i = size_t(t.fieldIndex(f));
      const dbf::FieldDesc& d = t.field(i);
      line += d.type == dbf::FieldType::Numeric
                  ? std::string(xb::alltrim(dbf::formatNumber(t.getNumber(i), d.length, d.decimals)))
                  : std::string(xb::alltrim(t.getString(i)));
      line += "|";
    }
    out.push_back(line);
  }
  return out;
}

void addToType(const std::string& data, const std::string& journal, const std::string& code,
               const std::vector<frame::SubMemoEntry>& entries) {
  xb::Runtime rt;
  dbf::Table t(data + "/TDOC.DBF", dbf::OpenOptions{false, false});
  const size_t descr = size_t(t.fieldIndex("DESCR"));
  int found = 0;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (xb::alltrim(t.getString(size_t(t.fieldIndex("NRJUR")))) != journal ||
        xb::alltrim(t.getString(size_t(t.fieldIndex("COD")))) != code)
      continue;
    std::string memo = t.getMemo(descr);
    for (const frame::SubMemoEntry& e : entries) ASSERT_TRUE(frame::putSubMemo(rt, memo, e.name, e.text));
    t.putMemo(descr, memo);
    ++found;
  }
  ASSERT_EQ(found, 1) << journal << " " << code;
}

void change(const std::string& data, const std::string& alias, const std::string& key, const std::string& field,
            const std::string& value) {
  xb::Runtime rt;
  app::registerAll(rt);
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, data + "/");
  ASSERT_TRUE(frame::useAlias(rt, xb::Value::string(alias), xb::Value(), "", xb::Value())) << alias;
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  t.setOrder(1);
  ASSERT_TRUE(t.seek(key)) << alias << " " << key;
  ASSERT_TRUE(t.lockRecord(t.recno()));
  t.putString(size_t(t.fieldIndex(field)), value);
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The road's documents travel as packages, each run in batch mode by its
// code: exported from the road's data directory, imported into a new one
// that holds only the settings and catalogues they need; the receipt comes
// with its lots and is validated, the invoice draws its line from the
// imported lot and is validated, the cash receipt refers to the invoice.
void Terminal::roadPackages() {
  const std::string data = dir + "/data", copy = dir + "/copie";
  seed(data, "gcmd",
       {{{"COD", "ETRAN1"}, {"NUME", "Receptii"}, {"DESCH", "T"},
         {"CMD", packageExport("TRAN.TXT", "tran", "lotm", "NRTRAN", "", kReceiptColumns)}},
        {{"COD", "EFAC_1"}, {"NUME", "Facturi"}, {"DESCH", "T"},
         {"CMD", packageExport("FAC.TXT", "fac", "facr", "TIP+NRFAC", "", kInvoiceColumns)}},
        {{"COD", "EINC_1"}, {"NUME", "Incasari"}, {"DESCH", "T"},
         {"CMD", packageExport("INC.TXT", "inc", "", "", "inc->TIPIP != 'S'", kCashColumns)}}});
  for (const char* code : {"ETRAN1", "EFAC_1", "EINC_1"}) {
    SCOPED_TRACE(code);
    stop();
    start(std::string("data ") + code);
    ASSERT_TRUE(waitFor("EXIT=", kWait)) << screen();
    ASSERT_NE(screen().find("EXIT=0"), std::string::npos) << screen();
  }
  for (const char* file : {"TRAN.TXT", "FAC.TXT", "INC.TXT"})
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + file)) << file;

  // The new directory: the road's settings and catalogues, the cash
  // journal's opening balance (a journal without records takes nothing).
  ASSERT_EQ(std::system(("cd " + dir + " && DOLMA_CONFIG= " + DOLMA_PATH + " copie </dev/null >/dev/null 2>&1").c_str()), 0);
  seedRoad(copy);
  {
    dbf::Table inc(data + "/INC.DBF", dbf::OpenOptions{true, true});
    inc.goTop();
    std::vector<std::pair<std::string, std::string>> balance;
    for (const char* f : {"NRJUR", "NRFILA", "DATA", "TIPIP", "TIPDOC", "DATADOC", "SUMA"})
      balance.push_back({f, std::string(xb::rtrim(inc.getString(size_t(inc.fieldIndex(f)))))});
    seed(copy, "inc", {balance});
  }
  seed(copy, "gcmd",
       {{{"COD", "ITRAN1"}, {"NUME", "Receptii"}, {"DESCH", "T"},
         {"CMD", packageImport("TRAN.TXT", kReceiptColumns, "JRN_NR", "TRAN_VALID('V  ')")}},
        {{"COD", "IFAC_1"}, {"NUME", "Facturi"}, {"DESCH", "T"},
         // The installation numbers no invoice (the road typed its number): the package's command does.
         {"CMD", packageImport("FAC.TXT", kInvoiceColumns, "DOC_NR", "FAC_VALID('V  ')") +
                     "#NRD_MVFR1\r\nFAC_NRFAC := PAC_READFLD('DOC_NR')\r\n#SFIRSIT_\r\n"}},
        {{"COD", "IINC_1"}, {"NUME", "Incasari"}, {"DESCH", "T"},
         {"CMD", packageImport("INC.TXT", kCashColumns, "", "")}}});
  for (const char* code : {"ITRAN1", "IFAC_1", "IINC_1"}) {
    SCOPED_TRACE(code);
    stop();
    start(std::string("copie ") + code);
    ASSERT_TRUE(waitFor("EXIT=", kWait)) << screen();
    ASSERT_NE(screen().find("EXIT=0"), std::string::npos) << screen();
  }

  auto same = [&](const std::string& file, const std::vector<const char*>& fields) {
    const auto from = tableRows(data + "/" + file, fields), to = tableRows(copy + "/" + file, fields);
    EXPECT_FALSE(from.empty()) << file;
    EXPECT_EQ(to, from) << file;
  };
  same("TRAN.DBF", {"NRJUR", "NRTRAN", "DATAINT", "TIPDCM", "MODEL", "NRDOC", "DATADOC", "FDSCAD", "TIPFURN",
                    "FURNIZOR", "VAL", "TVA", "STARE"});
  // The lots, the first with the invoice's 2 drawn out of it on validation.
  same("LOTM.DBF", {"NRTRAN", "CODMAT", "GEST", "STOCI", "PACH", "PLIV", "PVIN", "IESIRI"});
  same("FAC.DBF", {"NRJUR", "TIP", "NRFAC", "MODEL", "DATAFAC", "DSCAD", "TIPBENEF", "CODBENEF", "VALINC", "VALICM",
                   "STARE"});
  same("FACR.DBF", {"TIP", "NRFAC", "CODMAT", "GEST", "NRTRAN", "DESCR", "CANT", "PULIV", "PUVIN"});
  // The cash receipt (the balances are the sheets' own): imported, not
  // validated; its account is the invoice's, none here (the road typed it).
  const std::vector<const char*> cash = {"NRJUR", "NRFILA", "DATA", "TIPIP", "TIPDOC", "MODEL", "NRDOC", "NRFAC",
                                         "TIPFACT", "OBS1FAC", "TIPPART", "PARTENER", "OBSPART", "SUMA"};
  auto receipts = [&](const std::string& file) {
    std::vector<std::string> out;
    for (const std::string& r : tableRows(file, cash))
      if (r.find("|S|SOLD|") == std::string::npos) out.push_back(r);
    return out;
  };
  EXPECT_EQ(receipts(copy + "/INC.DBF"), receipts(data + "/INC.DBF"));
  EXPECT_EQ(tableRows(copy + "/INC.DBF", {"TIPIP", "NRFAC", "SUMA", "STARE"}),
            (std::vector<std::string>{"S||0.00||", "I|000001|23.80||"}));
}

// The stock card of the road's lot: extracted by location, article and lot for
// the lots of its article, printed to the screen with the receipt's entry, the
// invoice's output and the stock left.
void Terminal::roadStockCard() {
  stop();
  const std::string data = dir + "/data";
  // The supplier's short name, which the documents and lists show, and the articles' unit.
  ASSERT_NO_FATAL_FAILURE(amend(data, "firm", "COD", "0000001", "INITIALE", "FURNIZOR SRL"));
  seed(data, "um", {{{"COD", "KG"}, {"DENUM", "Kilogram"}}});
  const std::string lot = today("%y") + "0001", day = today("%d/%m/%y");
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(pullDown("Stocuri", "Fise de magazie", 1)) << screen();
  ASSERT_TRUE(waitFor("Esc-revenire", kWait)) << screen();
  ASSERT_TRUE(choose("Extragere", "")) << screen();
  // The grouping by location, article and lot; the lot selection filtered on the article's column.
  ASSERT_TRUE(waitFor("CRITERII DE GRUPARE", kWait)) << screen();
  ASSERT_TRUE(type("Up")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Selectie loturi de intrare/stoc", kWait)) << screen();
  ASSERT_TRUE(waitFor("│A2 ", kWait)) << screen();
  ASSERT_TRUE(type("C-Right C-Right")) << screen();
  ASSERT_TRUE(type("-l A1")) << screen();
  ASSERT_TRUE(waitGone("│A2 ", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("│FAC  │000001│", kWait)) << screen();
  EXPECT_NE(screen().find("│G1  │" + lot + "│A1             │NIR  │" + lot + "│"), std::string::npos) << screen();
  ASSERT_TRUE(pullDown("Listare", "Fise   -fara defalcare pe luni", 2)) << screen();
  const std::string card = printedToScreen("FISA DE MAGAZIE");
  ASSERT_FALSE(card.empty()) << screen();
  for (const std::string& line :
       {std::string("COD: A1 -> Ciment"), std::string("GESTIUNEA: G1 -> Depozit"),
        "NR.RECEPTIE: " + lot + "/FURNIZOR SRL", std::string("UNITATE DE MASURA : KG (Kilogram) GRUPA: G"),
        std::string("PRET UNITAR: 10.00 Lei CONT: 371"),
        "NIR " + lot + " " + day + " 5.000 0.000 5.000 50.00 0.00 50.00",
        "FAC 000001 " + day + " 0.000 2.000 3.000 0.00 20.00 30.00", std::string("TOTAL: 5.000 2.000 50.00 20.00")})
    EXPECT_NE(card.find(line), std::string::npos) << line << "\n" << card;
  // The cards kept on leaving.
  ASSERT_TRUE(leaveAnswering("Golire fise de magazie ?", "N")) << screen();
  ASSERT_TRUE(quit()) << screen();
  dbf::Table t(data + "/LOTF.DBF", dbf::OpenOptions{true, true});
  std::string rows;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    char row[64];
    std::snprintf(row, sizeof row, "%s:%s:%g:%g:%g ", std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("CODDOC"))))).c_str(),
                  std::string(t.getString(size_t(t.fieldIndex("NRDOC")))).c_str(), t.getNumber(size_t(t.fieldIndex("CANTI"))),
                  t.getNumber(size_t(t.fieldIndex("CANTE"))), t.getNumber(size_t(t.fieldIndex("PUSTOC"))));
    rows += row;
  }
  EXPECT_EQ(rows, "NIR:" + lot + ":5:0:10 FAC:000001:0:2:10 ") << rows;
}

// The partner sheets of the road's documents, each the typical lei extraction of
// the work month by name: the client's sheet with its invoice collected in
// full and the clients' balance, then the supplier's sheet with the receipt
// still to pay.
void Terminal::roadPartnerSheets() {
  stop();
  const std::string data = dir + "/data";
  ASSERT_NO_FATAL_FAILURE(amend(data, "firm", "COD", "0000001", "INITIALE", "FURNIZOR SRL"));
  const std::string lot = today("%y") + "0001", day = today("%d/%m/%Y"), shown = today("%Y.%m.%d");
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_NO_FATAL_FAILURE(typicalLeiSheets("Iesiri", "Clienti/articole", "Fise clienti"));
  ASSERT_TRUE(waitFor("Fise clienti [2. Clienti in lei]", kWait)) << screen();
  EXPECT_NE(screen().find("│F-0000002│000001│" + shown + "│FAC  │"), std::string::npos) << screen();
  ASSERT_TRUE(pullDown("Listare", "Balanta clienti", 1)) << screen();
  const std::string sheet = printedToScreen("Partener: Client SRL");
  ASSERT_FALSE(sheet.empty()) << screen();
  EXPECT_NE(lineWith(sheet, "FAC 000001- MVF 000001 " + day + " " + day).find("23.80 0.00 23.80"), std::string::npos)
      << sheet;
  EXPECT_NE(lineWith(sheet, "CHI 000001- MIC1 " + lot + " " + day + " 1 " + day).find("0.00 23.80 0.00"),
            std::string::npos)
      << sheet;
  for (const char* line : {"Total: Client SRL 23.80 23.80 0.00", "TOTAL: 23.80 23.80 0.00"})
    EXPECT_NE(sheet.find(line), std::string::npos) << line << "\n" << sheet;
  ASSERT_TRUE(pullDown("Listare", "Balanta clienti", 2)) << screen();
  const std::string balance = printedToScreen("F-0000002 Client SRL");
  ASSERT_FALSE(balance.empty()) << screen();
  for (const char* line : {"F-0000002 Client SRL 0.00 23.80 23.80 0.00", "TOTAL: 0.00 23.80 23.80 0.00"})
    EXPECT_NE(balance.find(line), std::string::npos) << line << "\n" << balance;
  ASSERT_TRUE(leaveAnswering("Golire fise clienti ?", "N")) << screen();

  ASSERT_NO_FATAL_FAILURE(typicalLeiSheets("Intrari", "Furnizori/articole", "Fise furnizori"));
  ASSERT_TRUE(waitFor("Fise furnizori [2. Furnizori in lei]", kWait)) << screen();
  EXPECT_NE(screen().find("│F-0000001│" + lot + "│" + shown + "│NIR  │F123 "), std::string::npos) << screen();
  ASSERT_TRUE(pullDown("Listare", "Balanta furnizori", 1)) << screen();
  const std::string supplier = printedToScreen("Partener: FURNIZOR SRL");
  ASSERT_FALSE(supplier.empty()) << screen();
  EXPECT_NE(lineWith(supplier, "NIR " + lot + "-F MR " + lot + "F " + day + " F123 " + day).find("238.00 0.00 238.00"),
            std::string::npos)
      << supplier;
  for (const char* line : {"Total: FURNIZOR SRL 238.00 0.00 238.00", "TOTAL: 238.00 0.00 238.00"})
    EXPECT_NE(supplier.find(line), std::string::npos) << line << "\n" << supplier;
  ASSERT_TRUE(leaveAnswering("Golire fise furnizori ?", "N")) << screen();
  ASSERT_TRUE(quit()) << screen();
  // The extracted rows: opening, movements, closing.
  auto sheetRows = [&](const char* file) {
    dbf::Table t(data + "/" + file, dbf::OpenOptions{true, true});
    std::string rows;
    for (t.goTop(); !t.eof(); t.skip(1)) {
      char row[64];
      std::snprintf(row, sizeof row, "%s:%.2f:%.2f ", std::string(t.getString(size_t(t.fieldIndex("TIPINR")))).c_str(),
                    t.getNumber(size_t(t.fieldIndex("VALFAC"))), t.getNumber(size_t(t.fieldIndex("VALPLA"))));
      rows += row;
    }
    return rows;
  };
  EXPECT_EQ(sheetRows("FACF.DBF"), "B3+:0.00:0.00 C1+:23.80:0.00 C1-:0.00:23.80 D2 :23.80:23.80 ");
  EXPECT_EQ(sheetRows("FURF.DBF"), "B3+:0.00:0.00 C1+:238.00:0.00 D2 :238.00:0.00 ");
}

// The road's stretch over the stock lots and the sales journal: a second location with the
// same stock account; part of the road's lot moved there from the stock-lots browse, the
// receipt then without a location of its own; then the sales journal, an installation's
// command of the invoices' F10, printed to the screen.
void Terminal::roadTransfer() {
  const std::string data = dir + "/data";
  seed(data, "gest", {{{"COD", "G2"}, {"DENUM", "Magazin"}}});
  seed(data, "cnts", {{{"GEST", "G2"}, {"CONT", "371"}}});
  seed(data, "gcmd", {{{"COD", "OFAC_J"}, {"NUME", "Jurnal vinzari"}, {"DESCH", "T"}, {"CMD", "FAC_PRJUR('1')\r\n"}}});
  // The journal in its narrow layout, the one an A4 page across holds.
  {
    xb::Runtime rt;
    dbf::Table stare(data + "/STARE.DBF", dbf::OpenOptions{false, false});
    stare.goTop();
    const size_t field = size_t(stare.fieldIndex("DESCR"));
    std::string memo = stare.getMemo(field);
    ASSERT_TRUE(frame::putSubMemo(rt, memo, "S_PARAM",
                                  frame::getSubMemo(rt, memo, "S_PARAM") + "[JURNAL_VINZARI]\r\nLATIME_A4 := 'DA'\r\n"));
    stare.putMemo(field, memo);
  }
  // The journal's columns are wider than 80: so is the terminal.
  stop();
  start("data", "", 180, 25);
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(choose("Stocuri", "Loturi de stoc")) << screen();
  ASSERT_TRUE(waitFor("Loturi de stoc [1. Loturi de stoc]", kWait)) << screen();
  ASSERT_TRUE(waitFor("3.000", kWait)) << screen();
  ASSERT_TRUE(choose("Transfer", "")) << screen();
  ASSERT_TRUE(waitFor("TRANSFER LOT", kWait)) << screen();
  ASSERT_TRUE(waitFor("Depozit", kWait)) << screen();
  ASSERT_TRUE(type("G2 Enter")) << screen();
  ASSERT_TRUE(waitFor("Magazin", kWait)) << screen();
  ASSERT_TRUE(type("2 Enter")) << screen();
  ASSERT_TRUE(answer("Salvati ?", "D")) << screen();
  ASSERT_TRUE(waitGone("TRANSFER LOT", kWait)) << screen();
  // The browse shows both lots: 1 left at G1, 2 at G2.
  auto shown = [&](const std::string& row) {
    for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
      for (const std::string& line : lines())
        if (line.find(row) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shown("G1  │A1             │260001│       10.00│       1.000│")) << screen();
  EXPECT_TRUE(shown("G2  │A1             │260001│       10.00│       2.000│")) << screen();
  ASSERT_TRUE(escapeFrom("Loturi de stoc [")) << screen();
  // The receipt, now without a location of its own, lists its lots with theirs.
  ASSERT_TRUE(openReceipts("Left")) << screen();
  EXPECT_TRUE(shown("│MR   │    │260001│NIR  │")) << screen();
  ASSERT_TRUE(choose("Vizualizare", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE RECEPTIE", kWait)) << screen();
  EXPECT_TRUE(shown("│G1  │A1             │       3.000│       10.00│")) << screen();
  EXPECT_TRUE(shown("│G2  │A1             │       2.000│       10.00│")) << screen();
  send("Escape");
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();

  // The sales journal of the month from the invoices' operations.
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(type("F10")) << screen();
  ASSERT_TRUE(waitFor("Jurnal vinzari", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  // The road's article has no VAT type: the journal names its line, then puts it by its rate.
  ASSERT_TRUE(waitFor("FAC000001 lotul:A1 pozitia TVA", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  const std::string journal = listedToScreen("JURNAL PENTRU VINZARI");
  ASSERT_FALSE(journal.empty()) << screen();
  // The invoice's row, its words apart: client, fiscal code, total, both exempt columns, then
  // the standard rate's base and VAT and the reduced rate's.
  std::string row;
  {
    std::istringstream in(journal);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string joined;
      for (std::string w; words >> w;) joined += (joined.empty() ? "" : " ") + w;
      if (joined.find("000001") != std::string::npos) row = joined;
    }
  }
  EXPECT_NE(row.find("000001 Client SRL 0 23.80 0.00 0.00 20.00 3.80 0.00 0.00"), std::string::npos) << journal;
  EXPECT_NE(journal.find("luna: "), std::string::npos) << journal;
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();
  ASSERT_TRUE(quit()) << screen();

  // The source lot lowered by what moved; the target lot a copy with the moved quantity.
  dbf::Table lots(data + "/LOTM.DBF", dbf::OpenOptions{true, true});
  auto text = [&](const char* f) { return std::string(xb::alltrim(lots.getString(size_t(lots.fieldIndex(f))))); };
  auto number = [&](const char* f) { return lots.getNumber(size_t(lots.fieldIndex(f))); };
  lots.goTo(1);
  std::map<std::string, double> prices;
  for (const char* f : {"PACH", "PINR", "PCONT", "PLIV", "PVIN"}) prices[f] = number(f);
  const std::string account = text("CONT"), receipt = text("NRTRAN");
  EXPECT_EQ(text("GEST") + ":" + text("CODMAT"), "G1:A1");
  EXPECT_EQ(number("STOCI"), 3);
  EXPECT_EQ(number("IESIRI"), 2);
  EXPECT_EQ(prices["PCONT"], 10);
  EXPECT_EQ(account, "371");
  uint32_t target = 0;
  for (lots.goTop(); !lots.eof(); lots.skip(1))
    if (text("GEST") == "G2") target = lots.recno();
  ASSERT_NE(target, 0u);
  lots.goTo(target);
  EXPECT_EQ(text("CODMAT") + ":" + text("NRTRAN"), "A1:" + receipt);
  EXPECT_EQ(number("STOCI"), 2);
  EXPECT_EQ(number("IESIRI"), 0);
  for (const char* f : {"PACH", "PINR", "PCONT", "PLIV", "PVIN"}) EXPECT_EQ(number(f), prices[f]) << f;
  EXPECT_EQ(text("CONT"), account);
  // The receipt's lots lie in two locations now: its own location is cleared.
  dbf::Table tran(data + "/TRAN.DBF", dbf::OpenOptions{true, true});
  tran.goTop();
  EXPECT_EQ(std::string(xb::alltrim(tran.getString(size_t(tran.fieldIndex("GEST"))))), "");
}

// The road's print of its documents: the receipt's and the invoice's types
// get a print form; each document is printed from its screen's listing menu
// to a list file, the destination picked in the print dialog, and viewed
// through the print utility, which lists the list files.
void Terminal::roadPrints() {
  stop();
  const std::string data = dir + "/data";
  // The receipt's number, as the first stretch was offered it (the year's first).
  std::string receiptNr;
  {
    dbf::Table tran(data + "/TRAN.DBF", dbf::OpenOptions{true, true});
    tran.goTop();
    receiptNr = std::string(xb::alltrim(tran.getString(size_t(tran.fieldIndex("NRTRAN")))));
  }
  // The supplier's short name, the one documents show, as its form asks for it.
  ASSERT_NO_FATAL_FAILURE(change(data, "firm", "0000001", "INITIALE", "Furnizor SRL"));
  // Pages of 30 lines, a text of 28 by 78 inside margins of one.
  const std::string page = "030080028078001001001001001001001";
  ASSERT_NO_FATAL_FAILURE(addToType(
      data, "MR", "NIR",
      {{frame::subMemoName("MODEL"),
        crlf({"#INCEPUT 3", "NOTA DE RECEPTIE NR. {nr  }", "FURNIZOR: {cf   } {furn          }",
              "#RIND 1", "{cod} {den    } {cant    } {pu     } {val     }", "#SFIRSIT 1",
              "TOTAL: {tot      } TVA: {tva     }"})},
       {frame::subMemoName("FORMULE"),
        crlf({"NR;;XR_NRREC", "CF;;XR_CODFURN", "FURN;;XR_FURNIZOR", "COD;;XR_CODM", "DEN;;XR_DENUMM",
              "CANT;;XR_CANTIT;N10.3", "PU;;XR_PUINR;N9.2", "VAL;;XR_VINR;N10.2", "TOT;;XR_TOT;N11.2",
              "TVA;;XR_TOTTVA;N10.2"})},
       {frame::subMemoName("PgDescr:"), page}}));
  ASSERT_NO_FATAL_FAILURE(addToType(
      data, "MVF", "FAC",
      {{frame::subMemoName("MODEL"),
        crlf({"#INCEPUT 3", "FACTURA NR. {nr  }", "CLIENT: {cc   } {client        }", "#RIND 1",
              "{cod} {den    } {cant    } {pu     } {val     }", "#SFIRSIT 1",
              "TOTAL: {tot      } TVA: {tva     } DE PLATA: {plata    }"})},
       {frame::subMemoName("FORMULE"),
        crlf({"NR;;XF_NRFAC", "CC;;XF_CODCLIENT", "CLIENT;;XF_CLIENT", "COD;;XF_CODM", "DEN;;XF_DENUMM",
              "CANT;;XF_CANTIT;N10.3", "PU;;XF_PULIV;N9.2", "VAL;;XF_VLIV;N10.2", "TOT;;XF_TOTLIV;N11.2",
              "TVA;;XF_TOTTVA;N10.2", "PLATA;;XF_TOTFAC;N11.2"})},
       {frame::subMemoName("PgDescr:"), page}}));
  // The installation's print script of the output documents: one print job.
  seed(data, "gcmd", {{{"COD", "DOC_PR"}, {"NUME", "Listare documente"}, {"DESCH", "T"}, {"CMD", "FAC_PRINTD()\r\n"}}});
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  // From a document's print dialog to a list file: the destinations' list
  // (opened by moving to its field, or open already), its disc.
  auto toDisc = [&](const std::string& list, bool listOpen) {
    return waitFor("Destinatia:", kWait) && (listOpen || type("End")) && waitFor("DISC", kWait) &&
           type("Down Down Down Enter") && waitFor(list, kWait) && type("Enter") && waitGone("Destinatia:", kWait);
  };
  // The newest list of the print utility viewed: the viewer's text once it shows `shows`.
  auto viewNewest = [&](const std::string& shows) {
    std::string text;
    if (!(type("F8") && waitFor("Utilitar de imprimare", kWait) && type("End") &&
          choose("Vizualizare", "") && waitFor(shows, kWait)))
      return text;
    text = screen();
    if (!(escapeFrom(shows) && escapeFrom("Utilitar de imprimare"))) return std::string();
    return text;
  };

  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(choose("Listare", "Receptie / doc.intrare")) << screen();
  ASSERT_TRUE(toDisc("R" + receiptNr, false)) << screen();
  const std::string receipt = viewNewest("NOTA DE RECEPTIE");
  ASSERT_FALSE(receipt.empty()) << screen();
  EXPECT_NE(receipt.find("FURNIZOR: 0000001 Furnizor SRL"), std::string::npos) << receipt;
  // The listing pull-down stays open after its print, then the screen is left.
  ASSERT_TRUE(escapeFrom("Receptie / doc.intrare")) << screen();
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();

  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(choose("Listare", "Factura/doc.iesire")) << screen();
  // Its dialog opens on the destination, with nothing asked from the menu.
  ASSERT_TRUE(toDisc("F000001", true)) << screen();
  const std::string invoice = viewNewest("FACTURA NR.");
  ASSERT_FALSE(invoice.empty()) << screen();
  EXPECT_NE(invoice.find("CLIENT: 0000002 Client SRL"), std::string::npos) << invoice;
  ASSERT_TRUE(escapeFrom("Factura/doc.iesire")) << screen();
  ASSERT_TRUE(quitFrom("Facturi/iesiri")) << screen();

  // The list files hold the documents whole, in the lists' directory.
  const std::string r = fileText(data + "/LISTE/R" + receiptNr + ".LST");
  for (const std::string& line : {"NOTA DE RECEPTIE NR. " + receiptNr, std::string("FURNIZOR: 0000001 Furnizor SRL"),
                                  std::string("A1    Ciment         5.000     10.00      50.00"),
                                  std::string("A2    Var            3.000     20.00      60.00"),
                                  std::string("TOTAL:      238.00 TVA:      38.00")})
    EXPECT_NE(r.find(line), std::string::npos) << line << "\n" << r;
  const std::string f = fileText(data + "/LISTE/F000001.LST");
  for (const char* line : {"FACTURA NR. 000001", "CLIENT: 0000002 Client SRL",
                           "A1    Ciment         2.000     10.00      20.00",
                           "TOTAL:       20.00 TVA:       3.80 DE PLATA:       23.80"})
    EXPECT_NE(f.find(line), std::string::npos) << line << "\n" << f;
  // Both are registered in the lists catalogue, a page each, under their whole titles.
  dbf::Table lst(data + "/LISTE/LST.DBF", dbf::OpenOptions{true, true});
  std::string lists;
  for (lst.goTop(); !lst.eof(); lst.skip(1))
    lists += std::string(xb::rtrim(lst.getString(size_t(lst.fieldIndex("LISTCODE"))))) + ":" +
             std::string(xb::rtrim(lst.getString(size_t(lst.fieldIndex("LISTNAME"))))) + ":" +
             std::to_string(int(lst.getNumber(size_t(lst.fieldIndex("PG_NB"))))) + " ";
  EXPECT_NE(lists.find("R" + receiptNr + ":Receptie: NIR " + receiptNr + ":1 "), std::string::npos) << lists;
  EXPECT_NE(lists.find("F000001:Factura/iesire: FAC 000001:1 "), std::string::npos) << lists;
}

void seedInvoices(const std::string& data) {
  seedRoad(data);
  ASSERT_NO_FATAL_FAILURE(addToType(data, "MVF", "FAC", {{frame::subMemoName("MACHETA"), "Tc"}}));
  const std::string day = today("%Y%m%d");
  seed(data, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", "000001"}, {"TIPDCM", "NIR"}, {"MODEL", "A"}, {"GEST", "G1"},
                       {"DATAINT", day}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"STARE", "V  "}, {"CODL", "F"},
                       {"VAL", "100"}}});
  seed(data, "lotm", {{{"NRTRAN", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"TIP", "C"}, {"STOCI", "10"},
                       {"IESIRI", "2"}, {"CONT", "371"}, {"PACH", "10"}, {"PLIV", "12"}}});
  seed(data, "fac", {{{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "000001"}, {"MODEL", "A"}, {"DATAFAC", day},
                      {"TIPBENEF", "F"}, {"CODBENEF", "0000002"}, {"STARE", "V  "}, {"CODL", "F"},
                      {"VALINC", "23.80"}, {"VALICM", "3.80"}, {"NB_UPD", "0"}},
                     {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "000002"}, {"MODEL", "A"}, {"DATAFAC", day},
                      {"TIPBENEF", "F"}, {"CODBENEF", "0000002"}, {"STARE", "   "}, {"NB_UPD", "0"}},
                     {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "000003"}, {"MODEL", "A"}, {"DATAFAC", day},
                      {"TIPBENEF", "F"}, {"CODBENEF", "0000002"}, {"STARE", "   "}, {"NB_UPD", "0"}}});
  std::vector<std::vector<std::pair<std::string, std::string>>> lines;
  for (auto [number, quantity] : {std::pair{"000001", "2"}, {"000002", "1"}})
    lines.push_back({{"TIP", "FAC"}, {"NRFAC", number}, {"GRUPA", "G"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                     {"NRTRAN", "000001"}, {"CANT", quantity}, {"PUCONT", "10"}, {"PULIV", "10"}, {"PUVIN", "10"},
                     {"NB_UPD", "0"}});
  seed(data, "facr", lines);
  std::vector<std::vector<std::pair<std::string, std::string>>> commands;
  for (auto [code, name] : {std::pair{"FAC_EE", "Trimitere email"}, {"FAC_EF", "e-Factura"}, {"FAC_ET", "e-Transport"}})
    commands.push_back({{"COD", code}, {"NUME", name}, {"DESCH", "T"},
                        {"CMD", std::string("MEMOWRIT('EDOC.TXT', MEMOREAD('EDOC.TXT') + '") + code +
                                    ":' + XF_NRFAC + IF(XF_EXRISCET, '!', '.') + ' ', .F.)\r\n"}});
  seed(data, "gcmd", commands);
}

void seedCash(const std::string& data) {
  seedOutputs(data);
  const std::string year = today("%y"), day = today("%Y%m%d");
  seed(data, "inc",
       {{{"NRJUR", "MIC1"}, {"NRFILA", year + "0000"}, {"DATA", day}, {"TIPIP", "S"}, {"TIPDOC", "SOLD"},
         {"SUMA", "100"}, {"NB_UPD", "0"}},
        {{"NRJUR", "MIC1"}, {"NRFILA", year + "0001"}, {"DATA", day}, {"TIPIP", "I"}, {"TIPDOC", "CHI"},
         {"MODEL", "A"}, {"NRDOC", "1"}, {"DATADOC", day}, {"TIPPART", "F"}, {"PARTENER", "0000002"},
         {"OBSPART", "Client SRL"}, {"OBS1FAC", "Avans"}, {"SUMA", "25"}, {"STARE", "V"}, {"NB_UPD", "0"}},
        {{"NRJUR", "MIC1"}, {"NRFILA", year + "0001"}, {"DATA", day}, {"TIPIP", "P"}, {"TIPDOC", "DPL"},
         {"MODEL", "A"}, {"NRDOC", "P1"}, {"DATADOC", day}, {"OBS1FAC", "Chirie"}, {"SUMA", "7"}, {"STARE", "V"},
         {"NB_UPD", "0"}}});
  std::vector<std::vector<std::pair<std::string, std::string>>> invoices;
  for (auto [number, total] : {std::pair{"000011", "60"}, {"000012", "30"}})
    invoices.push_back({{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", number}, {"MODEL", "A"}, {"DATAFAC", day},
                        {"TIPBENEF", "F"}, {"CODBENEF", "0000002"}, {"STARE", "V  "}, {"CODL", "F"},
                        {"VALINC", total}, {"CONT", "4111"}, {"NB_UPD", "0"}});
  seed(data, "fac", invoices);
  seed(data, "gcmd", {{{"COD", "AINC_1"}, {"NUME", "Nota contabila"}, {"DESCH", "T"},
                       {"CMD", "MEMOWRIT('AINC.TXT', TRIM(inc->NRDOC), .F.)\r\n"}}});
}

}  // namespace terminaltest
