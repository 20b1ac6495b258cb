// Spreadsheet XML files: the call sequence and its error codes, the column
// checks, groups with subtotal formulas and a grand total over exactly their
// rows, the row count written in place of its placeholder, texts written as
// entities, and a written file opened by a real spreadsheet program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "desk_fixture.h"

extern char** environ;

namespace {

using xb::Value;

class XlsXml : public desktest::DeskScreen {
 protected:
  std::string file;
  void SetUp() override {
    DeskScreen::SetUp();
    file = dir + "lista art.xml";
    dbf::Table::create(dir + "ART.DBF",
                       {dbf::charField("NUME", 12), dbf::numField("CANT", 8, 2), dbf::dateField("DATA"),
                        dbf::logicalField("ACTIV"), dbf::charField("GRUPA", 1)});
    ev("DBUSEAREA(.T., NIL, '" + dir + "ART.DBF', 'art', .F., .F.)");
    struct Row {
      const char* name;
      double qty;
      const char* date;
      bool active;
      const char* group;
    } rows[] = {{"Surub <M6>", 10.5, "20240301", true, "A"},
                {"Piuli\xEE\xC7", 2, "20240302", false, "A"},  // 852: ţ and ă
                {"Saiba & co", 7.25, "", true, "B"}};
    for (auto& r : rows)
      ev(std::string("DBAPPEND(), art->NUME := '") + r.name + "', art->CANT := " + std::to_string(r.qty) +
         ", art->DATA := STOD('" + r.date + "'), art->ACTIV := " + (r.active ? ".T." : ".F.") + ", art->GRUPA := '" +
         r.group + "'");
    ev("DBGOTOP()");
    rt.declarePublic("E", Value::string(""));
    rt.declarePublic("H");
    rt.declarePublic("C");
    ev("H := {{'Firma de test' + CHR(13) + CHR(10) + 'Bucuresti', 'L'}, {'Lista articolelor', 'C'}}");
    ev("C := {{{'Denumire'}, 'F', 'NUME', NIL, NIL, NIL, NIL, .F., 'TOTAL:', .T.},"
       " {{'Cantitate', 'buc'}, 'F', 'CANT', NIL, NIL, NIL, NIL, .F., .T.},"
       " {{'Data'}, 'F', 'DATA', NIL, NIL, NIL, NIL, .F.},"
       " {{'Activ'}, 'F', 'ACTIV', NIL, NIL, NIL, NIL, .F.},"
       " {{'Dublu'}, 'E', 'CANT * 2', 'N', 10, 2, NIL, .F., .T.}}");
  }
  bool call(const std::string& mode) { return ev("Z_EXPXLSXML('" + mode + "', H, C, '" + file + "', @E)").asBool(); }
  std::string error() { return rt.getVar("E").asString(); }
  // The whole table in two groups (A and B).
  void grouped() {
    ASSERT_TRUE(call("<")) << error();
    std::string group;
    for (ev("DBGOTOP()"); !ev("EOF()").asBool(); ev("DBSKIP()")) {
      std::string g = ev("art->GRUPA").asString();
      if (g != group) {
        if (!group.empty()) {
          ASSERT_TRUE(call("]")) << error();
        }
        ASSERT_TRUE(call("[")) << error();
        group = g;
      }
      ASSERT_TRUE(call("-")) << error();
    }
    ASSERT_TRUE(call("]")) << error();
    ASSERT_TRUE(call(">")) << error();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
};

TEST_F(XlsXml, CallsOutOfSequence) {
  struct Case {
    std::vector<std::string> modes;
    const char* message;
  } cases[] = {
      {{"-"}, "Cod:140.Erorare secventa de apel z_ExpXlsXml() !"},
      {{">"}, "Cod:140.Erorare secventa de apel z_ExpXlsXml() !"},
      {{"<", "<"}, "Cod:140.Erorare secventa de apel z_ExpXlsXml() !"},
      {{"<", "]"}, "Cod:140.Erorare secventa de apel z_ExpXlsXml() !"},
      {{"<", "[", "-", ">"}, "Cod:150.Erorare secventa de apel z_ExpXlsXml() !"},
  };
  for (auto& c : cases) {
    bool ok = true;
    for (auto& m : c.modes) ok = call(m);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error(), c.message) << c.modes.back();
    // The failure ended the export: a new one may open.
    EXPECT_TRUE(call("<")) << error();
    EXPECT_TRUE(call(">")) << error();
  }
  // An empty row leaves the sequence as it was.
  EXPECT_TRUE(call("<"));
  EXPECT_TRUE(call("_"));
  EXPECT_FALSE(call("]"));
}

TEST_F(XlsXml, BadArgumentsAreRefused) {
  struct Case {
    const char* columns;
    int code;
  } cases[] = {
      {"{}", 104},
      {"{{{'A'}, 'F', 'NUME'}}", 105},
      {"{{'A', 'F', 'NUME', NIL, NIL, NIL, NIL, .F.}}", 106},
      {"{{{'A'}, 'X', 'NUME', NIL, NIL, NIL, NIL, .F.}}", 107},
      {"{{{'A'}, 'E', 'CANT', 'Q', 5, 0, NIL, .F.}}", 109},
      {"{{{'A'}, 'V', 5, 'N', 0, 0, NIL, .F.}}", 110},
      {"{{{'A'}, 'V', 5, 'N', 3, 4, NIL, .F.}}", 111},
      {"{{{'A'}, 'F', 'LIPSA', NIL, NIL, NIL, NIL, .F.}}", 112},
  };
  for (auto& c : cases) {
    EXPECT_FALSE(ev(std::string("Z_EXPXLSXML('<', NIL, ") + c.columns + ", '" + file + "', @E)").asBool());
    EXPECT_EQ(error(), "Cod:" + std::to_string(c.code) + ".Erorare parametrii!") << c.columns;
  }
  EXPECT_FALSE(ev("Z_EXPXLSXML('<', NIL, C, '" + file + "', @E, '999')").asBool());
  EXPECT_EQ(error(), "Cod:113.Erorare parametrii!");
  // A value of another type than its column.
  ev("C[5][4] := 'D'");
  EXPECT_TRUE(call("<"));
  EXPECT_FALSE(call("-"));
  EXPECT_EQ(error(), "Cod:130.Erorare parametrii!");
  EXPECT_FALSE(ev("Z_EXPXLSXML('<', NIL, C, '" + dir + "nu/este/aici.xml', @E)").asBool());
  EXPECT_EQ(error(), "Cod:202.Eroare fisier " + dir + "nu/este/aici.xml!");
}

TEST_F(XlsXml, GroupsSubtotalsAndTheRowCount) {
  grouped();
  std::string x = texttest::readFile(file);
  // Two header rows, the heading row, 2 + 1 data rows, two rows per group
  // (opening and subtotal), an empty row and the grand total.
  EXPECT_NE(x.find("ss:ExpandedRowCount=\"12     \""), std::string::npos) << x.substr(0, 3000);
  EXPECT_EQ(count(x, "<Row "), 12);
  // Group A has 2 rows, group B 1, the grand total covers all 8 rows from the first data row.
  EXPECT_EQ(count(x, "=SUBTOTAL(9,R[-2]C:R[-1]C)"), 2);
  EXPECT_EQ(count(x, "=SUBTOTAL(9,R[-1]C:R[-1]C)"), 2);
  EXPECT_EQ(count(x, "=SUBTOTAL(9,R[-8]C:R[-1]C)"), 2);
  EXPECT_EQ(count(x, "TOTAL:"), 5) << "opening and closing rows of both groups and the grand total";
  // The sheet is named after the file, its panes frozen after the first column.
  EXPECT_NE(x.find("<Worksheet ss:Name=\"listaart\">"), std::string::npos);
  EXPECT_NE(x.find("<SplitHorizontal>3</SplitHorizontal>"), std::string::npos);
  EXPECT_NE(x.find("<SplitVertical>1</SplitVertical>"), std::string::npos);
  // Cells by type; texts as entities, the code page's letters by their Unicode.
  EXPECT_NE(x.find("<Data ss:Type=\"String\">Surub &#60;M6&#62;</Data>"), std::string::npos);
  EXPECT_NE(x.find("<Data ss:Type=\"String\">Piuli&#355;&#259;</Data>"), std::string::npos);
  EXPECT_NE(x.find("<Data ss:Type=\"String\">Saiba &#38; co</Data>"), std::string::npos);
  EXPECT_NE(x.find("<Data ss:Type=\"Number\">10.5</Data>"), std::string::npos);
  EXPECT_NE(x.find("<Data ss:Type=\"DateTime\">2024-03-01T00:00:00.000</Data>"), std::string::npos);
  EXPECT_NE(x.find("<Data ss:Type=\"Boolean\">0</Data>"), std::string::npos);
  EXPECT_NE(x.find("ss:Format=\"#,##0.00\""), std::string::npos);
  EXPECT_NE(x.find("ss:Format=\"Short Date\""), std::string::npos);
  EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](char c) { return (unsigned char)c < 128; })) << "only ASCII";
}

TEST_F(XlsXml, WholeTableInOneCall) {
  ev("DBGOBOTTOM()");
  const int64_t rec = ev("RECNO()").asInt();
  EXPECT_TRUE(ev("Z_DBF2XLSXML('" + file + "', 'art', {'NUME', 'CANT'}, @E)").asBool()) << error();
  EXPECT_EQ(ev("RECNO()").asInt(), rec);
  std::string x = texttest::readFile(file);
  EXPECT_NE(x.find("ss:ExpandedRowCount=\"4      \""), std::string::npos);
  EXPECT_EQ(count(x, "<Column "), 2);
  // A deleted record is left out once deleted records are hidden, even when
  // the setting changed after the table last moved.
  rt.settings.deleted = false;
  ev("DBGOTOP(), DBDELETE()");
  rt.settings.deleted = true;
  EXPECT_TRUE(ev("Z_DBF2XLSXML('" + file + "', 'art', NIL, @E)").asBool()) << error();
  x = texttest::readFile(file);
  EXPECT_NE(x.find("ss:ExpandedRowCount=\"3      \""), std::string::npos);
  EXPECT_EQ(x.find("Surub"), std::string::npos);
  EXPECT_FALSE(ev("Z_DBF2XLSXML('" + file + "', 'art', {'NUME', 'LIPSA'}, @E)").asBool());
  EXPECT_EQ(error(), "Cod:7.Erorare parametrii!");
  EXPECT_FALSE(ev("Z_DBF2XLSXML('" + file + "', 200, NIL, @E)").asBool());
  EXPECT_EQ(error(), "Cod:4.Erorare parametrii!");
}

// A memo's lines are one cell's lines, the row as tall as they need.
TEST_F(XlsXml, MemoLinesInOneCell) {
  ev("C := {{{'Nota'}, 'V', 'unu' + CHR(13) + CHR(10) + 'doi' + CHR(13) + CHR(10) + 'trei', 'M', 20, 0, NIL, .F.}}");
  ASSERT_TRUE(call("<")) << error();
  ASSERT_TRUE(call("-")) << error();
  ASSERT_TRUE(call(">")) << error();
  std::string x = texttest::readFile(file);
  EXPECT_NE(
      x.find("<Row ss:Height=\"45\">\n    <Cell ss:StyleID=\"Column1\"><Data ss:Type=\"String\">unu&#10;doi&#10;trei"),
      std::string::npos)
      << x;
  EXPECT_NE(x.find("ss:WrapText=\"1\"/>\n   <NumberFormat ss:Format=\"@\"/>"), std::string::npos);
  // Lines longer than 254 characters are cut into pieces of that length.
  rt.declarePublic("N", Value::integer(0));
  EXPECT_EQ(ev("EXP_MEMO(REPLICATE('a', 300) + CHR(13) + CHR(10) + 'b', @N)").asString(),
            std::string(254, 'a') + "\n" + std::string(46, 'a') + "\nb");
  EXPECT_EQ(rt.getVar("N").asInt(), 3);
  EXPECT_EQ(ev("MAX_CAR('ab' + CHR(13) + CHR(10) + 'abcd')").asInt(), 4);
}

// The helpers give what a row writes: formats by type, data texts, cells.
TEST_F(XlsXml, CellHelpers) {
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
      {"EXP_PICT('N', 3)", "#,##0.000"},
      {"EXP_PICT('N', 0)", "#,##0"},
      {"EXP_PICT('D')", "Short Date"},
      {"EXP_PICT('M')", "@"},
      {"EXP_DATA(STOD('20240301'))", "2024-03-01T00:00:00.000"},
      {"EXP_DATA(CTOD(''))", ""},
      {"EXP_DATA(-1.5)", "-1.5"},
      {"EXP_DATA(.T.)", "1"},
      {"EXP_DATA('  a<b  ')", "a&#60;b"},
      {"EXP_CELL(2, '')", "    <Cell ss:StyleID=\"Column2\"/>\n"},
      {"EXP_CELL(1, 7)", "    <Cell ss:StyleID=\"Column1\"><Data ss:Type=\"Number\">7</Data></Cell>\n"},
      {"EXP_XML('a & <b>')", "a &#38; &#60;b&#62;"},
      {"EXP_CAP({'Cod', 'art.'})", "    <Cell ss:StyleID=\"captabel\"><Data ss:Type=\"String\">Cod&#10;art.</Data></Cell>\n"},
  };
  for (auto& c : cases) EXPECT_EQ(ev(c.expr).asString(), c.text) << c.expr;
  EXPECT_FALSE(ev("EXP_WRITEF('x')").asBool()) << "no export open";
  EXPECT_EQ(ev("EXP_STYLE(1)").asString(), "");
  // With an export open: a column's style as the head wrote it, a text written into the file.
  ASSERT_TRUE(call("<")) << error();
  const std::string style = ev("EXP_STYLE(2)").asString();
  EXPECT_EQ(style.rfind("  <Style ss:ID=\"Column2\">", 0), 0u) << style;
  EXPECT_NE(style.find("ss:Horizontal=\"Right\""), std::string::npos) << style;
  EXPECT_TRUE(ev("EXP_WRITEF('<!-- nota -->')").asBool());
  ASSERT_TRUE(call(">")) << error();
  const std::string x = texttest::readFile(file);
  EXPECT_NE(x.find(style), std::string::npos);
  EXPECT_NE(x.find("<!-- nota -->"), std::string::npos);
}

// The opening and closing steps called by their own names keep the sequence of
// the export: rows between them, the close refused without an opening.
TEST_F(XlsXml, OpeningAndClosingStepsByName) {
  EXPECT_FALSE(ev("EXP_SF(@E)").asBool());
  EXPECT_EQ(error(), "Cod:140.Erorare secventa de apel z_ExpXlsXml() !");
  ASSERT_TRUE(ev("EXP_INC(H, C, '" + file + "', @E)").asBool()) << error();
  EXPECT_FALSE(ev("EXP_INC(H, C, '" + file + "', @E)").asBool()) << "already open";
  ASSERT_TRUE(ev("EXP_INC(H, C, '" + file + "', @E)").asBool()) << error();
  for (ev("DBGOTOP()"); !ev("EOF()").asBool(); ev("DBSKIP()")) ASSERT_TRUE(call("-")) << error();
  ASSERT_TRUE(ev("EXP_SF(@E)").asBool()) << error();
  const std::string x = texttest::readFile(file);
  EXPECT_EQ(count(x, "<Data ss:Type=\"Number\">10.5</Data>"), 1) << x;
  EXPECT_NE(x.find("</Workbook>"), std::string::npos);
  EXPECT_EQ(x.find("9999999"), std::string::npos);
}

// The file opened by LibreOffice and saved as CSV: the cells are those written.
TEST_F(XlsXml, OpensInASpreadsheetProgram) {
  if (::access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
  grouped();
  // A profile of its own: a shared one would hand the job to another run's instance.
  const std::string out = dir + "csv", profile = "file://" + dir + "lo-profile";
  std::vector<std::string> args = {"soffice",
                                   "-env:UserInstallation=" + profile,
                                   "--headless",
                                   "--norestore",
                                   "--infilter=MS Excel 2003 XML",
                                   "--convert-to",
                                   "csv:Text - txt - csv (StarCalc):44,34,76",
                                   "--outdir",
                                   out,
                                   file};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  ASSERT_EQ(posix_spawn(&pid, "/usr/bin/soffice", &quiet, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string csv = texttest::readFile(out + "/lista art.csv");
  ASSERT_FALSE(csv.empty()) << "no CSV written";
  EXPECT_NE(csv.find("Firma de test"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Denumire"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Surub <M6>,10.50"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Piuli\xC5\xA3\xC4\x83,2.00"), std::string::npos) << "the Romanian letters in UTF-8: " << csv;
  EXPECT_NE(csv.find("Saiba & co,7.25"), std::string::npos) << csv;
  // The subtotals and the grand total computed by the spreadsheet.
  EXPECT_NE(csv.find("TOTAL:,12.50"), std::string::npos) << csv;
  EXPECT_NE(csv.find("TOTAL:,7.25"), std::string::npos) << csv;
  const size_t grand = csv.rfind("TOTAL:,");
  ASSERT_NE(grand, std::string::npos);
  EXPECT_EQ(csv.substr(grand, 12), "TOTAL:,19.75") << csv;
  EXPECT_NE(csv.find("39.50", grand), std::string::npos) << csv;
}

}  // namespace
