// The program in a real terminal (tmux). User files: a record added, operations defined and run, formulas, filtered lists.
#include "terminal.h"

using namespace terminaltest;

TEST_F(Terminal, AUserFileBrowsedARecordAddedAndAnOperationRun) {
  const std::string data = dir + "/data/";
  contractsDirectory([&](xb::Runtime& rt) {
    using R = testsupport::Row;
    auto field = [](const char* comp, const char* tip, const char* lge, const char* lgz, const char* fg,
                    const char* title) {
      return R{{"COMP", comp}, {"DENUM", title}, {"TIP", tip}, {"LGE", lge},  {"LGZ", lgz},
               {"FF", "X"},    {"TF", title},    {"FG", fg},   {"TG", title}, {"DESCH", "T"}};
    };
    testsupport::addRows(rt, "cmps",
                         {field("X2A", "C", "6", "0", "M", "Cod"), field("X2B", "T", "20", "0", "M", "Denumire"),
                          field("X2N", "N", "8", "2", "X", "Valoare")});
    testsupport::addRows(rt, "tfl",
                         {R{{"FIS", "X2"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}},
                          R{{"FIS", "X2"}, {"ORD", "3"}, {"NR", "01"}, {"DENUM", "Contract"}, {"TIPF", "VMA"}},
                          R{{"FIS", "X2"},
                            {"ORD", "1"},
                            {"NR", "01"},
                            {"DENUM", "Majorare"},
                            {"TIPF", "-"},
                            {"OPER2", "X2N := X2N + 5"}}});
  });
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Contracte")) << screen();
  keys("End Enter");
  // The file's pop-up: its browse first, its operation, the designers.
  ASSERT_TRUE(waitFor("Operatia : 01 Majorare")) << screen();
  ASSERT_TRUE(waitFor("Descriere: cimpuri")) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor("Contracte / Toate")) << screen();
  ASSERT_TRUE(waitFor("Adaugare")) << screen();
  send("Right Right Right Enter");
  ASSERT_TRUE(waitFor("01 Contract")) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor("ADAUGARE CONTRACT / Contract")) << screen();
  send("C01 Enter Intretinere C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  send("D");
  ASSERT_TRUE(waitFor("Intretinere")) << screen();
  // F10: the operations on the record; the one chosen raises its value.
  send("F10");
  ASSERT_TRUE(waitFor("01 Majorare")) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor("5.00")) << screen();
  ASSERT_TRUE(escapeFrom("Intretinere")) << screen();
  ASSERT_TRUE(waitFor("Operatia : 01 Majorare")) << screen();
  ASSERT_TRUE(escapeFrom("Operatia : 01 Majorare")) << screen();
  ASSERT_TRUE(quit()) << screen();
  dbf::Table t(data + "X2.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_EQ(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SX2B"))))), "Intretinere");
  EXPECT_DOUBLE_EQ(t.getNumber(size_t(t.fieldIndex("SX2N"))), 5);
  EXPECT_EQ(int(t.getNumber(size_t(t.fieldIndex("NB_UPD")))), 2);
}

// The road of the user files' operations: an operation defined in the
// designer with a formula and an export, run over the file, the file listed
// through its list and exported delimited beside its external table.
TEST_F(Terminal, AUserFileOperationDefinedRunListedAndExported) {
  const std::string data = dir + "/data/";
  contractsDirectory(
      [&](xb::Runtime& rt) {
        using R = testsupport::Row;
        auto field = [](const char* comp, const char* tip, const char* lge, const char* lgz, const char* title) {
          return R{{"COMP", comp}, {"DENUM", title}, {"TIP", tip},  {"LGE", lge}, {"LGZ", lgz},   {"FF", "X"},
                   {"TF", title},  {"FG", "M"},      {"TG", title}, {"LL", "X"},  {"TL1", title}, {"DESCH", "T"}};
        };
        testsupport::addRows(rt, "cmps",
                             {field("X2A", "C", "6", "0", "Cod"), field("X2B", "T", "20", "0", "Denumire"),
                              field("X2N", "N", "8", "2", "Valoare")});
        testsupport::addRows(
            rt, "tfl",
            {R{{"FIS", "X2"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}},
             R{{"FIS", "X2"}, {"ORD", "5"}, {"NR", "01"}, {"DENUM", "Lista contracte"}, {"TIPL", "L"}}});
        testsupport::addRows(rt, "x2",
                             {R{{"SX2A", "C01"}, {"SX2B", "Intretinere"}, {"SX2N", "10"}},
                              R{{"SX2A", "C02"}, {"SX2B", "Curatenie"}, {"SX2N", "2.5"}}});
      },
      {{.alias = "x2x",
        .name = "X2X",
        .path = "",
        .userName = "Export contracte",
        .open = "",
        .fields = {dbf::charField("X", 1)},
        .indexes = {}}});
  // The definitions are writable only in troubleshooting mode.
  start("data $");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Contracte")) << screen();
  keys("End Enter");
  // The designer from the file's pop-up: Adaugare / OPERATIE.
  ASSERT_TRUE(waitFor("operatii/ferestre/liste")) << screen();
  send("End Enter");
  ASSERT_TRUE(waitFor("Operatii, ferestre si liste / Contracte")) << screen();
  ASSERT_TRUE(barTo("Adaugare") && type("Enter")) << screen();
  ASSERT_TRUE(waitFor("OPERATIE")) << screen();
  send("Down Down Enter");
  ASSERT_TRUE(waitFor("ADAUGARE TIP OPERATIE")) << screen();
  // Number and name, then the per-record formula, the one after the file and the letters.
  ASSERT_TRUE(type("-l 02")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("-l Dublare")) << screen();
  // Without a condition field its value is not entered.
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("X2N := X2N * 2"))) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("OPEXPORT(NIL, NIL, 'DEL', NIL, 1)"))) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("-l F-")) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Dublare")) << screen();
  ASSERT_TRUE(choose("Esc-revenire", "")) << screen();
  ASSERT_TRUE(waitGone("Operatii, ferestre si liste")) << screen();
  // The operation from the pop-up, over the whole file without a question.
  ASSERT_TRUE(waitFor("Operatia : 02 Dublare")) << screen();
  send("Home Down Enter");
  ASSERT_TRUE(waitFor("Contracte")) << screen();
  waitUntil([&] { return access((data + "X2X.TXT").c_str(), F_OK) == 0; }, 5);
  // The browse: the doubled values, listed to the screen through the list.
  ASSERT_TRUE(waitFor("Operatia : 02 Dublare")) << screen();
  send("Home Enter");
  ASSERT_TRUE(waitFor("Contracte / Toate")) << screen();
  ASSERT_TRUE(waitFor("20.00")) << screen();
  ASSERT_TRUE(choose("Listare selectiva", "Lista contracte")) << screen();
  const std::string listed = listedToScreen("Curatenie");
  EXPECT_NE(listed.find("Lista contracte"), std::string::npos) << listed;
  EXPECT_NE(listed.find("5.00"), std::string::npos) << listed;
  ASSERT_TRUE(escapeFrom("Contracte / Toate")) << screen();
  ASSERT_TRUE(escapeFrom("Operatia : 02 Dublare")) << screen();
  ASSERT_TRUE(quit()) << screen();
  std::ifstream in(data + "X2X.TXT", std::ios::binary);
  std::stringstream exported;
  exported << in.rdbuf();
  EXPECT_EQ(exported.str(), "\"C01\",\"Intretinere\",20.00\r\n\"C02\",\"Curatenie\",5.00\r\n\x1a");
}

// The user files' editors in troubleshooting mode: a field's formula added
// from its form through Tab and Alt A, a list printed from a browse whose
// column filter shows two of three records, a list heading of two pieces.
TEST_F(Terminal, AUserFileFormulaAFilteredListAndAHeadingOfPieces) {
  const std::string data = dir + "/data/";
  contractsDirectory([&](xb::Runtime& rt) {
    using R = testsupport::Row;
    auto field = [](const char* comp, const char* tip, const char* lge, const char* lgz, const char* title) {
      return R{{"COMP", comp}, {"DENUM", title}, {"TIP", tip},  {"LGE", lge}, {"LGZ", lgz},   {"FF", "X"},
               {"TF", title},  {"FG", "M"},      {"TG", title}, {"LL", "X"},  {"TL1", title}, {"DESCH", "T"}};
    };
    testsupport::addRows(rt, "cmps",
                         {field("X2A", "C", "6", "0", "Cod"), field("X2B", "T", "20", "0", "Denumire"),
                          field("X2N", "N", "8", "2", "Valoare")});
    testsupport::addRows(rt, "tfl",
                         {R{{"FIS", "X2"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}},
                          R{{"FIS", "X2"}, {"ORD", "5"}, {"NR", "01"}, {"DENUM", "Lista contracte"}, {"TIPL", "L"}}});
    testsupport::addRows(rt, "x2",
                         {R{{"SX2A", "C01"}, {"SX2B", "Intretinere"}, {"SX2N", "10"}},
                          R{{"SX2A", "C02"}, {"SX2B", "Curatenie"}, {"SX2N", "2.5"}},
                          R{{"SX2A", "D01"}, {"SX2B", "Paza"}, {"SX2N", "7"}}});
  });
  start("data $");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Contracte")) << screen();
  keys("End Enter");
  // The field editor: the code field's form, Tab to its formulas, Alt A adds one.
  ASSERT_TRUE(waitFor("Descriere: cimpuri")) << screen();
  send("End Up Enter");
  ASSERT_TRUE(waitFor("Cimpuri / Contracte", kWait)) << screen();
  ASSERT_TRUE(pullDown("Modific.", "Atasare cimp", 0)) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE CIMP / Contracte", kWait)) << screen();
  ASSERT_TRUE(waitFor("Formula calcul", kWait)) << screen();
  ASSERT_TRUE(type("Tab")) << screen();
  ASSERT_TRUE(type("M-a")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE FORMULA", kWait)) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("'C99'"))) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitFor("'C99'", kWait)) << screen();
  for (int i = 0; i < 5 && screen().find("Descriere: cimpuri") == std::string::npos; ++i)
    if (type("Escape")) waitFor("Descriere: cimpuri", 3);
  ASSERT_TRUE(waitFor("Descriere: cimpuri", kWait)) << screen();
  // The browse filtered on its code column, listed: only the two records it shows.
  send("Home Enter");
  ASSERT_TRUE(waitFor("Contracte / Toate", kWait)) << screen();
  ASSERT_TRUE(waitFor("Paza", kWait)) << screen();
  ASSERT_TRUE(type("-l C")) << screen();
  ASSERT_TRUE(waitGone("Paza", kWait)) << screen();
  ASSERT_TRUE(choose("Listare selectiva", "Lista contracte")) << screen();
  const std::string listed = listedToScreen("Curatenie");
  EXPECT_NE(listed.find("Intretinere"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("Paza"), std::string::npos) << listed;
  ASSERT_TRUE(escapeFrom("Contracte / Toate")) << screen();
  // The designer: a list whose heading is two expressions.
  ASSERT_TRUE(waitFor("operatii/ferestre/liste", kWait)) << screen();
  send("End Enter");
  ASSERT_TRUE(waitFor("Operatii, ferestre si liste / Contracte", kWait)) << screen();
  ASSERT_TRUE(barTo("Adaugare") && type("Enter")) << screen();
  ASSERT_TRUE(waitFor("LISTA", kWait)) << screen();
  send("Down Down Down Down Down Enter");
  ASSERT_TRUE(waitFor("ADAUGARE TIP LISTA", kWait)) << screen();
  ASSERT_TRUE(type("-l 02")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("Lista doi"))) << screen();
  ASSERT_TRUE(type("Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("'A';'B'"))) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("-l L")) << screen();
  // The first page break (after the kind, density, condition field, filter and group) takes D or N.
  ASSERT_TRUE(waitFor("Salt pagina dupa grupa ? [D,N]: N", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("-l X")) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitFor("Valoare eronata !  Introduceti: D sau N", kWait)) << screen();
  ASSERT_TRUE(type("-l D")) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Lista doi", kWait)) << screen();
  ASSERT_TRUE(choose("Esc-revenire", "")) << screen();
  ASSERT_TRUE(waitGone("Operatii, ferestre si liste", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("operatii/ferestre/liste")) << screen();
  ASSERT_TRUE(quit()) << screen();
  {
    dbf::Table t(data + "CMPF.DBF", dbf::OpenOptions{true, true});
    std::string rows;
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted()) rows += std::string(xb::rtrim(t.getString(0))) + "=" + std::string(xb::rtrim(t.getString(3))) + " ";
    EXPECT_EQ(rows, "X2A='C99' ");
  }
  dbf::Table t(data + "TFL.DBF", dbf::OpenOptions{true, true});
  std::string heading;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted() && t.getString(size_t(t.fieldIndex("ORD"))) == "5" && t.getString(size_t(t.fieldIndex("NR"))) == "02")
      heading = std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("OPER1"))))) +
                (t.getLogical(size_t(t.fieldIndex("FF1"))) ? " D" : " N");
  EXPECT_EQ(heading, "'A';'B' D");
}
