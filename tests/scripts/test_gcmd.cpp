// General commands from a gcmd table: lookup, sections, nesting, listing.
#include <gtest/gtest.h>
#include <unistd.h>

#include "../frame/catalogue_fixture.h"
#include "frame/catalogue.h"
#include "scripts/gcmd.h"
#include "scripts/prg_exec.h"
#include "xbase/text.h"

using xb::Value;

namespace {

// One row for makeTable. The explanation comes last and has a default, so rows that don't need one
// can stop at the script text.
struct Cmd {
  const char* code;
  const char* name;
  const char* aplic;
  bool open;
  std::string text;
  const char* expl1 = "";
};

// Runs real scripts against a GCMD table built by each test. Scripts leave their trace by calling
// LOG, and joined() turns that trace into one string to compare.
class Gcmd : public fixture::DataDir {
 protected:
  // What the scripts passed to LOG since the last joined(), in order of execution.
  std::vector<std::string> log;

  void SetUp() override {
    DataDir::SetUp();
    scripts::registerScriptInterpreter(rt);
    scripts::registerGeneralCommands(rt);
    // Strings are kept exactly as passed, padding included; any other value goes through asInt, so
    // LOG(2) is recorded as "2".
    rt.replaceFunction("LOG", [this](xb::Runtime&, xb::Args& a) {
      log.push_back(a[0].isString() ? a[0].asString() : std::to_string(a[0].asInt()));
      return Value::logical(true);
    });
  }

  // Builds the table, its index on COD and the catalogue entry that leads to both. The GCMD1 index
  // and COD key named in the catalogue must match what DBCREATEINDEX creates.
  void makeTable(const std::vector<Cmd>& cmds) {
    std::string path = dir + "/GCMD.DBF";
    dbf::Table::create(path, {dbf::charField("COD", 6), dbf::charField("NUME", 30), dbf::charField("APLIC", 10),
                              dbf::charField("EXPL1", 50), dbf::charField("EXPL2", 50), dbf::charField("EXPL3", 50),
                              dbf::charField("EXPL4", 50), dbf::logicalField("DESCH"), dbf::memoField("CMD"),
                              dbf::numField("NB_UPD", 3)});
    {
      // The fields are written by position, so a change to the column list above shifts these
      // numbers: DESCH is 7 and CMD is 8 because EXPL2 to EXPL4 take 4 to 6. The table is closed
      // before DBUSEAREA opens the same file, and the index is then built over the finished rows.
      dbf::Table t(path, dbf::OpenOptions{false, false});
      for (auto& c : cmds) {
        t.appendBlank();
        t.putString(0, c.code);
        t.putString(1, c.name);
        t.putString(2, c.aplic);
        t.putString(3, c.expl1);
        t.putLogical(7, c.open);
        t.putMemo(8, c.text);
      }
      t.close();
    }
    rt.setVar("D", Value::string(dir + "/"));
    ev("DBUSEAREA(.T., , D + 'GCMD', 'TMP', .F.), DBCREATEINDEX(D + 'GCMD1', 'COD', {|| COD}), DBCLOSEAREA()");
    fixture::writeCatalogue(dir, {{"gcmd", "GCMD", "", "Comenzi generale", "", {"GCMD1"}, {"COD"}}});
    frame::loadCatalogue(rt, dir + "/");
  }

  // Empties the log as it reads it, so each check covers only what ran since the previous one, and
  // an empty result proves that no LOG call happened.
  std::string joined() {
    std::string s;
    for (auto& l : log) s += (s.empty() ? "" : ",") + l;
    log.clear();
    return s;
  }
};

// Covers a section closed by its full name, one closed by the bare #SFIRSIT_, and two that are
// never closed. The line count before #PAC_RIND matters to the offset check.
const std::string kSections =
    "LOG('whole')\r\n"
    "#INITIALIZARI\r\n"
    "LOG('init')\r\n"
    "#SFIRSIT_INITIALIZARI\r\n"
    "#PAC_RIND\r\n"
    "LOG('rind')\r\n"
    "#SFIRSIT_\r\n"
    "#OPEN\r\n"
    "LOG('open')\r\n"
    "#LATER\r\n"
    "LOG('later')\r\n";
// The whole text without the head lines, which are no statements.
const std::string kRunnable = "LOG('whole')\r\n";

}  // namespace

TEST_F(Gcmd, SectionsSynonymsAndUnclosedSections) {
  makeTable({{"IMP1", "Import", "", true, kSections}});
  // The lower-case code finds IMP1. The command then stays open for the section calls below until
  // gcmdEnd.
  ASSERT_TRUE(scripts::gcmdBegin(rt, "imp1"));
  EXPECT_TRUE(scripts::gcmdRun(rt, "INIT"));  // a head found by its prefix
  EXPECT_EQ(joined(), "init");
  // DOC_RIND isn't in the text; it is accepted as a synonym of the #PAC_RIND head.
  EXPECT_TRUE(scripts::gcmdRun(rt, "DOC_RIND"));
  EXPECT_EQ(joined(), "rind");
  // Not closed: the section runs to the end of the text, the later head included.
  EXPECT_EQ(scripts::gcmdGetSection(rt, "OPEN"), "\r\nLOG('open')\r\n#LATER\r\nLOG('later')\r\n");
  int offset = -1;
  scripts::gcmdGetSection(rt, "PAC_RIND", &offset);
  EXPECT_EQ(offset, 4);
  EXPECT_TRUE(scripts::gcmdExSect(rt, "INITIALIZARI"));
  EXPECT_FALSE(scripts::gcmdExSect(rt, "NOSUCH"));
  // A missing section is an empty success, unless the caller needs it.
  EXPECT_TRUE(scripts::gcmdRun(rt, "NOSUCH"));
  std::string code;
  EXPECT_FALSE(scripts::gcmdRun(rt, "NOSUCH", &code, true));
  // Neither call fell back to the whole text, which would have logged "whole".
  EXPECT_EQ(joined(), "");
  scripts::gcmdEnd(rt);
  EXPECT_FALSE(scripts::gcmdIsOpen(rt));
}

TEST_F(Gcmd, ValidityAndNesting) {
  // The closed A1 is stored before the open one, so a lookup that stopped at the first matching
  // code would fail here.
  makeTable({{"A1", "Closed", "", false, "LOG('closed')"},
             {"A1", "Open", "", true, "LOG('a1'); GCMD_EXEC('B1'); LOG(GCMD_DESCR()[2])"},
             {"B1", "Inner", "M", true, "LOG('b1')"},
             {"C1", "Other app", "XY", true, "LOG('c1')"}});
  EXPECT_TRUE(scripts::gcmdExec(rt, "A1"));
  // GCMD_DESCR is read after the nested B1 has returned, and it must again describe A1. The name
  // comes back at its full field width of 30.
  EXPECT_EQ(joined(), "a1,b1,Open                          ");
  EXPECT_FALSE(scripts::gcmdExec(rt, "C1"));
  EXPECT_EQ(plain().shown.back(), "C1 - comanda generala inexistenta sau inchisa !");
  // The same refusal reaches the caller differently: gcmdExec shows it and returns false, while
  // here endMessage picks it up with "1:" in front.
  EXPECT_EQ(endMessage([&] { scripts::gcmdGetCmd(rt, Value::string("C1")); }),
            "1:C1 - comanda generala inexistenta sau inchisa !");
  EXPECT_EQ(scripts::gcmdGetCmd(rt, Value::string("B1")), "LOG('b1')");
  EXPECT_EQ(endMessage([&] { scripts::gcmdGetCmd(rt, Value::integer(1)); }), "1:parametru gcmd_GetCmd()");
}

TEST_F(Gcmd, ListingByPrefixWithWhenSections) {
  // Stored out of code order on purpose, since the list must come back sorted. OFAC3 drops out as
  // closed, OFAC4 for its application and OFAC7 because its condition is false. OFAC5 has a WHEN
  // but no EXECUTE section and is left out too.
  makeTable({{"OFAC2", "Second", "", true, "LOG(2)"},
             {"OFAC1", "First", "", true, "LOG(1)", "explicatie"},
             {"OFAC3", "Closed", "", false, "LOG(3)"},
             {"OFAC4", "Other", "Q", true, "LOG(4)"},
             {"OFAC5", "When only", "", true, "#WHEN\r\nLOG('w5')\r\n#SFIRSIT_"},
             {"OFAC6", "When true", "", true,
              "#WHEN\r\nGCMD_OF10_WHEN := .T.\r\n#SFIRSIT_\r\n#EXECUTE\r\nLOG(6)\r\n#SFIRSIT_"},
             {"OFAC7", "When false", "", true,
              "#WHEN\r\nGCMD_OF10_WHEN := .F.\r\n#SFIRSIT_\r\n#EXECUTE\r\nLOG(7)\r\n#SFIRSIT_"},
             {"XFAC1", "Other prefix", "", true, "LOG(9)"}});
  auto list = scripts::gcmdList(rt, "OFAC");
  std::string codes;
  for (auto& e : list) codes += std::string(xb::alltrim(e.code)) + e.kind + " ";
  // The letter after each code is the entry's kind: "e" for a plain command, "w" for one admitted
  // by its WHEN section.
  EXPECT_EQ(codes, "OFAC1e OFAC2e OFAC6w ");
  EXPECT_EQ(list[0].explanations[0], "explicatie");
  // OFAC5's LOG('w5') would show up here if listing had run its WHEN section.
  EXPECT_EQ(joined(), "");  // WHEN sections ran nothing else
}

// The hooks of the document screens: six-letter codes run whole, and a
// five-letter one asked with its trailing blank is not taken for a prefix.
TEST_F(Gcmd, TheDocumentScreensHooksAreFoundByTheirCodes) {
  makeTable({{"RLOTM", "Lot", "", true, "LOG('lot')"},
             {"RLOTMX", "Alt lot", "", true, "LOG('x')"},
             {"TRA_EF", "E-factura receptie", "", true, "LOG('tra')"},
             {"FAC_EB", "E-mail factura", "", true, "LOG('fac')"}});
  auto list = scripts::gcmdList(rt, "RLOTM ");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].code, "RLOTM ");
  // Without the blank the code is a prefix again and matches RLOTMX as well.
  EXPECT_EQ(scripts::gcmdList(rt, "RLOTM").size(), 2u);
  EXPECT_TRUE(scripts::gcmdExec(rt, "TRA_EF"));
  EXPECT_TRUE(scripts::gcmdExec(rt, "FAC_EB"));
  EXPECT_EQ(joined(), "tra,fac");
}

TEST_F(Gcmd, ConfirmationAndWithoutATable) {
  makeTable({{"ASK", "Intrebare", "", true, "LOG('ran')", "Ce face comanda"}});
  // The final "E" makes gcmdRun ask for confirmation before it runs the text.
  ASSERT_TRUE(scripts::gcmdBegin(rt, "ASK", Value(), Value(), Value(), Value::string("E")));
  EXPECT_FALSE(scripts::gcmdRun(rt, ""));  // refused (Esc)
  // Queues the answer that accepts. The refusal left the command open, so it can be run again
  // without another gcmdBegin.
  plain().choices = {1};
  EXPECT_TRUE(scripts::gcmdRun(rt, ""));
  scripts::gcmdEnd(rt);
  EXPECT_EQ(joined(), "ran");
  // A catalogue without gcmd: every command succeeds and does nothing.
  frame::clearCatalogue(rt);
  // GCMD.DBF is still in the directory; it is the absent catalogue entry that turns commands into
  // successful no-ops.
  fixture::writeCatalogue(dir, {{"comp", "SOC", "", "Societate", ""}});
  frame::loadCatalogue(rt, dir + "/");
  EXPECT_TRUE(scripts::gcmdExec(rt, "ANY"));
  // With no table to search, the list consists of the caller's own default entry.
  auto list = scripts::gcmdList(rt, "PRINT", "PRINT1", "Lansare imprimare");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].code, "PRINT1");
  // The routine gives the caller's entry as it was given: {code, name, explanation}.
  EXPECT_EQ(ev("LEN(GCMD_LIST('PRINT', 'PRINT1', 'Lansare imprimare', 'Tipareste lista'))").asInt(), 1);
  EXPECT_EQ(ev("LEN(GCMD_LIST('PRINT', 'PRINT1', 'Lansare imprimare', 'Tipareste lista')[1])").asInt(), 3);
  EXPECT_EQ(ev("GCMD_LIST('PRINT', 'PRINT1', 'Lansare imprimare', 'Tipareste lista')[1][3]").asString(),
            "Tipareste lista");
}
