// Exports of a user file: delimited, fixed-width, DBF and spreadsheet files
// of a list's fields, and the centralisation by a list's key fields, whole
// after a kill at any step.
#include <signal.h>

#include <fstream>
#include <sstream>

#include "fixture.h"
#include "frame/journal.h"
#include "frame/submemo.h"
#include "userfiles/descriptors.h"
#include "userfiles/rebuild.h"
#include "output/output.h"
#include "userfiles/salexp.h"
#include "userfiles/sallists.h"
#include "userfiles/saltot.h"
#include "support/print_setup.h"

namespace userfilestest {
namespace {

using namespace userfiles;

// Read in binary, so that the line ends and the closing \x1a are compared as written. A file that
// cannot be opened gives an empty string, which then fails the comparison with the expected text.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture of the exports: four records of U3 in two groups, AAAA and CCCC, and two lists over
// them. A test adjusts the field flags or the parameters, calls the export by its program text
// through run, then reads the written file from the directory.
class Exports : public Installation {
 protected:
  void declare(frame::Schema& s) override {
    Installation::declare(s);
    s.declare({.alias = "u3x", .name = "U3X", .path = "", .userName = "Export articole", .open = "",
               .fields = {dbf::charField("X", 1)}, .indexes = {}});
  }
  void SetUp() override {
    Installation::SetUp();
    // List 1: the export list; list 2: a centraliser on U3A1.
    flags({{"U3A1", "==", "Cod"}, {"U3A2", "X ", "Nr"}, {"U3A21", "XU", "Denumire"}, {"U3N", "TT", "Valoare"},
           {"U3D", "XX", "Data"}});
    // The filter U3N > 0 drops the record CCCC 001, whose number is 0. Exports through list 01
    // therefore hold three records, and an export without a list all four.
    addRows("tfl", {{{"FIS", "U3"}, {"ORD", "5"}, {"NR", "01"}, {"DENUM", "<Lista articole>"}, {"TIPL", "L"},
                     {"FILT", "U3N > 0"}, {"OPER1", "'Antet unu';'Antet doi'"}},
                    {{"FIS", "U3"}, {"ORD", "5"}, {"NR", "02"}, {"DENUM", "Centralizare"}, {"TIPL", "C"}}});
    // The values are picked for the totals: AAAA has two different names and one missing date,
    // CCCC one missing name and two equal dates. The empty, equal and differing cases of the
    // centralisation all come from these rows.
    addRows("u3", {{{"SU3A1", "AAAA"}, {"SU3A2", "001"}, {"SU3A21", "unu"}, {"SU3N", "2.5"}, {"SU3D", "20240105"}},
                   {{"SU3A1", "AAAA"}, {"SU3A2", "002"}, {"SU3A21", "doi, cu virgula"}, {"SU3N", "4"}},
                   {{"SU3A1", "CCCC"}, {"SU3A2", "001"}, {"SU3N", "0"}, {"SU3D", "20240101"}},
                   {{"SU3A1", "CCCC"}, {"SU3A2", "002"}, {"SU3A21", "y"}, {"SU3N", "1"}, {"SU3D", "20240101"}}});
    xdb::workAreas(rt).closeAll();
    noScreenWaits();
    select("U3");
  }
  // The characters of lists go by position, one for each list: "XU" flags the field with X in list
  // 1 and with U in list 2, and a blank leaves it out of that list.
  struct Flag {
    const char* code;
    const char* lists;
    const char* title;
  };
  // Writes the flags and titles into the field rows, sought by the code padded to the six
  // characters of the key. The descriptors are built once and kept, so they must be forgotten
  // here, or the lists would go on using the old flags.
  void flags(const std::vector<Flag>& fs) {
    dbf::Table& t = openTable("cmps");
    ASSERT_TRUE(t.lockTable());
    for (const Flag& f : fs) {
      ASSERT_TRUE(t.seek(frame::padded(f.code, 6)));
      put(t, "LL", f.lists);
      put(t, "TL1", f.title);
    }
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
    forgetDescriptors(rt, 0);
  }
  // Stores text as the S_PARAM section of the first record, appending that record only when the
  // table is empty. The memo is built from an empty string, so a second call replaces the earlier
  // content instead of adding to it.
  void params(const std::string& text) {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
    if (t.lastRec() == 0) t.appendBlank();
    t.goTop();
    std::string memo;
    frame::putSubMemo(rt, memo, "S_PARAM", text);
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    t.close();
  }
  // Selects u3 before the call, as the call before it closed the work areas. They are closed again
  // before returning, so that a test opens the result with nothing still held here; the export's
  // own answer is passed back.
  bool run(const std::string& call) {
    EXPECT_TRUE(ev("Z_USEALIAS('u3')").asBool());
    const bool ok = ev(call).asBool();
    xdb::workAreas(rt).closeAll();
    return ok;
  }
};

TEST_F(Exports, ColumnNamesTotalKindsAndAccumulation) {
  // The letters count from A = 1 with no zero digit: 52 is 1 * 26 + 26, hence AZ, and 703 is 1 *
  // 676 + 1 * 26 + 1, hence AAA. Zero gives no name.
  const std::pair<int, const char*> cols[] = {{1, "A"},    {26, "Z"},  {27, "AA"},  {52, "AZ"},
                                              {53, "BA"},  {702, "ZZ"}, {703, "AAA"}, {0, ""}};
  for (auto& [n, name] : cols) EXPECT_EQ(trsfCol(n), name) << n;

  // The kind depends on the list type, the flag and the field type together. X compares in a "C"
  // list but totals nothing in an "L" list; T sums numbers and falls back on Equal for other
  // types; U is Unique for a "T" field, yet Sum for a number.
  struct Kind {
    const char *list, *flag, *field;
    TotalKind kind;
  } kinds[] = {
      {"C", "X", "C", TotalKind::Equal}, {"C", "X", "N", TotalKind::Equal}, {"C", "T", "N", TotalKind::Sum},
      {"C", "T", "D", TotalKind::Equal}, {"C", "U", "T", TotalKind::Unique}, {"C", "U", "N", TotalKind::Sum},
      {"L", "X", "N", TotalKind::None},  {"L", "T", "N", TotalKind::Sum},   {"L", "T", "C", TotalKind::Equal},
      {"L", "U", "D", TotalKind::Equal}, {"L", " ", "C", TotalKind::None},  {"E", "1", "N", TotalKind::None},
  };
  for (auto& k : kinds) EXPECT_EQ(xTipTot(k.list, k.flag[0], k.field), k.kind) << k.list << k.flag << k.field;

  // Equal keeps a value only while the whole run agrees, trailing blanks aside, and once blanked
  // it stays blank: a, b, a ends empty. Unique passes over empty values, so " ", a, "", a still
  // gives a; with nothing but empty values it stays NIL.
  struct Run {
    TotalKind kind;
    std::vector<Value> values;
    Value result;
  } runs[] = {
      {TotalKind::Sum, {Value::integer(2), Value::number(0.5), Value::integer(0)}, Value::number(2.5)},
      {TotalKind::Equal, {Value::string("a"), Value::string("a ")}, Value::string("a")},
      {TotalKind::Equal, {Value::string("a"), Value::string("b"), Value::string("a")}, Value::string("")},
      {TotalKind::Equal, {Value::string("a"), Value::string("")}, Value::string("")},
      {TotalKind::Unique, {Value::string(" "), Value::string("a"), Value::string(""), Value::string("a")},
       Value::string("a")},
      {TotalKind::Unique, {Value::string("a"), Value::string("b"), Value::string("a")}, Value::string("")},
      {TotalKind::Unique, {Value::string(""), Value::string("")}, Value()},
  };
  for (auto& r : runs) {
    TotalEntry e;
    e.kind = r.kind;
    resetTotal(e);
    for (const Value& v : r.values) calcValTot(e, v, Value::string(""));
    // The type is compared first, since it alone tells the NIL of a run without values from the
    // blank of a run that disagreed.
    EXPECT_EQ(e.acc.typeLetter(), r.result.typeLetter()) << totalLetter(r.kind) << r.values.size();
    if (r.result.isString()) {
      EXPECT_EQ(std::string(xb::rtrim(e.acc.asString())), r.result.asString());
    }
    if (r.result.isNumber()) {
      EXPECT_DOUBLE_EQ(e.acc.asNumber(), r.result.asNumber());
    }
  }
}

TEST_F(Exports, DelimitedAndFixedWidthFilesByteForByte) {
  // No parameter section: the default formulas.
  ASSERT_TRUE(run("X_EXTERN('DEL', '', 1)"));
  // Texts are quoted, so the comma inside "doi, cu virgula" does not split the field. The missing
  // date of the second record leaves nothing between its commas, and the number keeps its two
  // decimals.
  EXPECT_EQ(slurp(dir + "U3X.TXT"),
            "\"AAAA\",\"001\",\"unu\",20240105,2.50\r\n"
            "\"AAAA\",\"002\",\"doi, cu virgula\",,4.00\r\n"
            "\"CCCC\",\"002\",\"y\",20240101,1.00\r\n\x1a");
  // The installation's formulas; a NIL formula leaves the field out.
  params("[EXPORT_DELX]\r\nSEP_CIMP = '\";\"'\r\nTIP_N = 'STR(ValCimp,LgCimp,ZecCimp)'\r\nTIP_D = 'NIL'\r\n"
         "TIP_C = 'TRIM(ValCimp)'\r\nTIP_T = 'CODCIMP'\r\nSF_FIS = '\"#\"'\r\n");
  // The format's name picks the section EXPORT_DELX. TIP_D is NIL, so the date column disappears
  // together with its separator; TIP_T answers the field's code, so U3A21 stands where the text
  // would; STR pads 2.50 to its eight characters. SF_FIS puts "#" in place of the closing \x1a.
  ASSERT_TRUE(run("X_EXTERN('DELX', 'unu', '01')"));
  EXPECT_EQ(slurp(dir + "unu.TXT"), "AAAA;001;U3A21;    2.50\r\nAAAA;002;U3A21;    4.00\r\nCCCC;002;U3A21;    1.00\r\n#");
  // Fixed width: the stored columns side by side (memos left out), every field without a list.
  ASSERT_TRUE(run("X_EXTERN('TXT')"));
  // Each row has 4 + 3 + 20 + 8 + 8 = 43 characters. With no separators the widths alone keep the
  // columns apart, so an empty date still takes its eight blanks. CCCC001 is here because no list
  // filters the records.
  EXPECT_EQ(slurp(dir + "U3X.TXT"),
            "AAAA001unu                 20240105    2.50\r\n"
            "AAAA002doi, cu virgula                 4.00\r\n"
            "CCCC001                    20240101    0.00\r\n"
            "CCCC002y                   20240101    1.00\r\n\x1a");
}

TEST_F(Exports, AFormulaFieldHasNoDelimitedTranslation) {
  dbf::Table& t = openTable("cmps");
  ASSERT_TRUE(t.lockTable());
  ASSERT_TRUE(t.seek(frame::padded("U3A21", 6)));
  put(t, "TIP", "F");
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
  forgetDescriptors(rt, 0);
  select("U3");
  // "nu exista formula de traducere...": the program ends at level 1.
  EXPECT_EQ(inChild([&] { return run("X_EXTERN('DEL', '', 1)") ? 0 : 2; }), 1);
}

TEST_F(Exports, DbfColumnsAreCutToTenCharactersAndMadeUnique) {
  ASSERT_TRUE(run("X_EXTERN('DBF', 'tabel', 1)"));
  dbf::Table t(dir + "tabel.DBF", dbf::OpenOptions{true, true});
  std::string names;
  for (size_t f = 0; f < t.fieldCount(); ++f) names += t.field(f).name + " ";
  // CIMPUL_U3A1 has eleven characters and is cut to CIMPUL_U3A. U3A2 and U3A21 are cut to the same
  // name, so their last character gives way to a number: CIMPUL_U31 and CIMPUL_U32. CIMPUL_U3D has
  // just ten and stays whole.
  EXPECT_EQ(names, "CIMPUL_U3A CIMPUL_U31 CIMPUL_U32 CIMPUL_U3D CIMPUL_U3N ");
  ASSERT_EQ(t.lastRec(), 3u);
  t.goTo(2);
  EXPECT_EQ(std::string(xb::rtrim(t.getString(2))), "doi, cu virgula");
  EXPECT_EQ(t.getNumber(4), 4);
  EXPECT_EQ(t.getDate(3), "");
}

TEST_F(Exports, SpreadsheetsOpenWithTheirCells) {
  ASSERT_TRUE(run("X_EXTERN('XLSXML', '', 1)"));
  const std::string xml = slurp(dir + "U3X.XML");
  EXPECT_NE(xml.find("Antet unu"), std::string::npos);
  EXPECT_NE(xml.find("doi, cu virgula"), std::string::npos);
  // Function 9 of SUBTOTAL is the sum, so the total is a live formula in the sheet and not a
  // number worked out by the export.
  EXPECT_NE(xml.find("SUBTOTAL(9"), std::string::npos) << "the totalled column";

  ASSERT_TRUE(run("X_EXTERN('XLS', '', 1)"));
  // The spreadsheet program reads it back: every cell of the sheet as text.
  const std::string out = dir + "csv/";
  // A profile of its own, and a kill when it does not end: a shared one would hand the job to another run.
  const std::string cmd = "cd " + dir + " && timeout -k 5 120 soffice -env:UserInstallation=file://" + dir +
                          "lo --headless --norestore --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir " +
                          out + " " + dir + "U3X.XLS > /dev/null 2>&1";
  // The conversion must succeed before the text is read. Comparing the converted file tests that
  // the spreadsheet opens as well as what it shows: dates as 05/01/2024 and 2.5 as 2.50.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string csv = slurp(out + "U3X.csv");
  // Row 1 holds the two heading lines in one merged cell; the name, the titles and the records follow.
  EXPECT_EQ(csv.rfind("\"Antet unu\nAntet doi\"", 0), 0u) << csv;
  for (const char* row : {"\nLista articole,", "\nCod,Nr,Denumire,Data,Valoare\n", "\nAAAA,001,unu,05/01/2024,2.50\n",
                          "\nAAAA,002,\"doi, cu virgula\",,4.00\n", "\nCCCC,002,y,01/01/2024,1.00\n"})
    EXPECT_NE(csv.find(row), std::string::npos) << row << " in " << csv;
}

// Fifty-two exported columns: the heading rows are merged from A to AZ.
TEST_F(Exports, ASpreadsheetOfFiftyTwoColumnsMergesItsHeadingOverAToAZ) {
  dbf::Table& t = openTable("cmps");
  ASSERT_TRUE(t.lockTable());
  // The five fields flagged by the fixture and these 47 make 52 columns, the last of them AZ. Each
  // new field is a one-character text in list 1, titled with its own code.
  for (int i = 1; i <= 47; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "U3C%02d", i);
    t.appendBlank();
    put(t, "COMP", code);
    put(t, "TIP", "C");
    t.putNumber(size_t(t.fieldIndex("LGE")), 1);
    put(t, "LL", "X");
    put(t, "TL1", code);
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
  }
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
  forgetDescriptors(rt, 0);
  select("U3");
  // The descriptors are forgotten on both sides of this call: before it so that the new field rows
  // are read, after it so that the export does not use a list built before the structure changed.
  ASSERT_TRUE(cmpsSalStr(rt));
  forgetDescriptors(rt, 0);
  ASSERT_TRUE(run("X_EXTERN('XLS', '', 1)"));
  const std::string sheet = dir + "sheet.xml";
  // The XLS export is a zip archive; unzip -p writes the sheet's XML out so that its merged ranges
  // and cell references can be searched as text.
  ASSERT_EQ(std::system(("unzip -p " + dir + "U3X.XLS xl/worksheets/sheet1.xml > " + sheet).c_str()), 0);
  const std::string xml = slurp(sheet);
  for (const char* range : {"A1:AZ1", "A2:AZ2", "A3:AZ3", "A4:AZ4"})
    EXPECT_NE(xml.find(std::string("<mergeCell ref=\"") + range + "\"/>"), std::string::npos) << range;
  EXPECT_NE(xml.find("r=\"AZ5\""), std::string::npos) << "the last title in AZ";
  EXPECT_EQ(xml.find("r=\"BA5\""), std::string::npos);
}

// Puts the state of the file into one string: the five fields of each record, then the result of
// the index check. Deleted records are shown too, so that one left behind by the centralisation
// would be noticed. The key expression below must be the one U3A.NTX was built with, or the check
// would report a sound index.
std::string centralised(const std::string& dir) {
  dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
  std::string out;
  t.setDeletedHidden(false);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    for (const char* f : {"SU3A1", "SU3A2", "SU3A21", "SU3N", "SU3D"})
      out += std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(f))))) + ",";
    out += "|";
  }
  t.openIndex(dir + "U3A.NTX", [](dbf::Table& t) {
    return t.getString(size_t(t.fieldIndex("SU3A1"))) + t.getString(size_t(t.fieldIndex("SU3A2")));
  });
  dbf::IndexCheck c = t.checkIndex(1);
  return out + (c.ok ? "index ok" : "index: " + c.problem);
}

TEST_F(Exports, CentralisationKeepsOneRecordPerKeyWholeAfterAKill) {
  const std::string before = centralised(dir);
  // AAAA: 2.5 + 4 = 6.50, the names "unu" and "doi, cu virgula" differ and blank each other, and a
  // date facing an empty one is blanked too. CCCC: the one name "y" is kept, 0 + 1 = 1.00 and the
  // equal dates stay. U3A2 has no flag in list 2 and comes out empty.
  const std::string expected =
      "AAAA,,,    6.50,,|CCCC,,y,    1.00,20240101,|index ok";
  const std::string keep = dir + "keep/";
  std::system(("mkdir " + keep + " && cp " + dir + "U3.* " + dir + "U3A.* " + keep).c_str());
  int killed = 0;
  // Each round kills the child one step later, until a child runs to its end and returns 0. The
  // files are put back first and temporary ones removed, so that a round does not start from what
  // the last kill left.
  for (long step = 1; step < 200; ++step) {
    std::system(("rm -f " + dir + "SALTMP* && cp " + keep + "* " + dir).c_str());
    const int rc = inChild([&] {
      frame::crashpoint::arm(step);
      xCentralizare(rt, "U3", "02");
      return 0;
    });
    ASSERT_TRUE(rc == 0 || rc == -SIGKILL) << "step " << step << " rc " << rc;
    // The next start finishes what was planned.
    finishRebuilds(dir);
    const std::string now = centralised(dir);
    if (rc == 0) {
      EXPECT_EQ(now, expected);
      break;
    }
    ++killed;
    // After the recovery only two states are allowed, the untouched file or the finished one, each
    // with a sound index; a mixture of the two fails.
    EXPECT_TRUE(now == before || now == expected) << "step " << step << ": " << now;
  }
  // Without this the test would pass even if no kill ever struck and the first child simply
  // finished.
  EXPECT_GT(killed, 2);
  // In this process, the file held by an operation comes back open and locked.
  std::system(("cp " + keep + "* " + dir).c_str());
  ev("Z_USEALIAS('u3')");
  ASSERT_TRUE(ev("FLOCK()").asBool());
  xCentralizare(rt, "U3", "02");
  EXPECT_EQ(ev("LASTREC()").asNumber(), 2);
  EXPECT_TRUE(xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)))->table->tableLocked());
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(centralised(dir), expected);
}

class Listings : public Exports {
 protected:
  // The list printed to the screen through the print dialog, its text.
  int paper = 136;  // the paper's width
  std::string printed(const std::string& nr, const std::string& first = "") {
    std::vector<std::string> viewed;
    ev(testsupport::printerAndPaper("A4", paper));
    output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed.push_back(texttest::readFile(v.file)); };
    ev("Z_USEALIAS('u3')");
    vt->type("{Ctrl-W}{Down}{Down}{Enter}" + first + "{Ctrl-W}{Wait 1}{Esc}");
    EXPECT_TRUE(salPrint(rt, nr, Value()));
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(viewed.size(), 1u);
    return viewed.empty() ? "" : viewed[0];
  }
};

TEST_F(Listings, AListOfTheFilteredRecordsWithItsTotal) {
  const std::string list = printed("01");
  EXPECT_NE(list.find("Antet unu"), std::string::npos) << list;
  EXPECT_NE(list.find(" AAAA 002 doi, cu virgula"), std::string::npos) << list;
  EXPECT_EQ(list.find(" CCCC 001"), std::string::npos) << "the list's filter\n" << list;
  // The literals are split because a hexadecimal escape takes in the digits that follow it:
  // "\xB3Cod" would read the C as part of the character's number.
  EXPECT_NE(list.find("\xB3" "Cod \xB3" "Nr \xB3"), std::string::npos) << "titles framed\n" << list;
  // 2.5 + 4 + 1 = 7.50, the three records left by the filter.
  EXPECT_NE(list.find(" TOTAL:                                       7.50"), std::string::npos) << list;
}

// The list's own title: its name and the period, not the engine's default;
// after the total the signature lines.
TEST_F(Listings, AListIsTitledWithItsNameAndThePeriodAndSigned) {
  rt.declarePublic("NUMEPERIOADA", Value::string("februarie 2026"));
  const std::string list = printed("01");
  EXPECT_NE(list.find("<Lista articole> - februarie 2026"), std::string::npos) << list;
  EXPECT_EQ(list.find("Lista de "), std::string::npos) << list;
  const size_t total = list.find(" TOTAL:"), signed_ = list.find("Verificat,");
  ASSERT_NE(total, std::string::npos) << list;
  ASSERT_NE(signed_, std::string::npos) << list;
  EXPECT_LT(total, signed_) << list;
}

TEST_F(Listings, ACentraliserPrintsOneLinePerGroup) {
  dbf::Table& t = openTable("tfl");
  ASSERT_TRUE(t.lockTable());
  // Goes by record number: the centraliser is the second list row added by the set-up. GR1 gives
  // it its group field, so that the lines break on U3A1.
  t.goTo(2);
  t.putString(size_t(t.fieldIndex("GR1")), "U3A1");
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
  const std::string list = printed("02");
  EXPECT_NE(list.find("6.50"), std::string::npos) << list;
  EXPECT_NE(list.find("1.00"), std::string::npos) << list;
  // 2.50 is the number of a single record and no group adds up to it, so finding it would mean
  // that detail lines were printed.
  EXPECT_EQ(list.find("2.50"), std::string::npos) << "no detail lines\n" << list;
}

TEST_F(Listings, ExtractsPrintBoxesAcrossAndBreakThePageOnTheirGroup) {
  // List 3: codes above, the number and the date side by side below.
  flags({{"U3A1", "==X", "Cod"}, {"U3A2", "X X", "Nr"}, {"U3A21", "XU ", "Denumire"}, {"U3N", "TT1", "Valoare"},
         {"U3D", "XX2", "Data"}});
  addRows("tfl", {{{"FIS", "U3"}, {"ORD", "5"}, {"NR", "03"}, {"DENUM", "Extras"}, {"TIPL", "E"}, {"NFLUT", "3"},
                   {"GR1", "U3A1"}, {"FF1", "T"}}});
  dbf::Table& t = openTable("cmps");
  ASSERT_TRUE(t.lockTable());
  for (t.goTop(); !t.eof(); t.skip(1)) put(t, "TG", "Titlu " + std::string(xb::alltrim(t.getString(0))));
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
  forgetDescriptors(rt, 0);
  // Three boxes of 68 across, in the margins of two blanks: the dialog is
  // given that width to fit to the paper.
  snapOnF12();
  paper = 250;
  // The {F12} takes the snapshot while the dialog is open, before it is accepted. The paper is set
  // to 250 beforehand, wide enough for the 210 columns of the page.
  const std::string list = printed("03", "{F12}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Format pagina:     0 x   210"), std::string::npos) << snap(0);
  std::vector<std::string> rows;
  std::istringstream in(list);
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  };
  // Each group of two records is one row of two boxes, the second group on a page of its own.
  size_t rowsOfTwo = 0;
  // \xDA is the upper left corner of a box, so counting it counts the boxes begun on a line. Two
  // lines with two corners and four corners in the whole list leave no room for a box elsewhere.
  for (const std::string& r : rows) rowsOfTwo += count(r, "\xDA") == 2;
  EXPECT_EQ(rowsOfTwo, 2u) << list;
  EXPECT_EQ(count(list, "\xDA"), 4u) << list;
  const size_t second = list.find("CCCC");
  ASSERT_NE(second, std::string::npos) << list;
  EXPECT_NE(list.substr(list.find("AAAA"), second - list.find("AAAA")).find("Pag.  2"), std::string::npos)
      << "a page break between the groups\n" << list;
  // Labels 20 wide, the two lower columns on one line with the tee separator above them.
  const std::string cod = "\xB3 Titlu U3A1" + std::string(10, ' ') + ": AAAA";
  EXPECT_NE(list.find(cod), std::string::npos) << list;
  EXPECT_NE(list.find("\xC3\xC4"), std::string::npos) << list;
  bool sideBySide = false;
  // Both titles must stand on the same line, the number's before the date's. Finding them anywhere
  // in the list would also pass with the fields one below the other.
  for (const std::string& r : rows)
    sideBySide = sideBySide || (r.find("Titlu U3N") != std::string::npos && r.find("Titlu U3D") != std::string::npos &&
                                r.find("Titlu U3N") < r.find("Titlu U3D"));
  EXPECT_TRUE(sideBySide) << list;
  EXPECT_NE(list.find("2.50"), std::string::npos) << list;
}

}  // namespace
}  // namespace userfilestest
