// Packages between two installations: an export through a general command
// over a documents table, and the import protocol driven by a small
// importer of documents and lines, with its journal transaction, its
// abandon paths and the operation log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "dbf/table.h"
#include "dbf/file.h"
#include "frame/catalogue.h"
#include "frame/errorsys.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/menus.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/schema.h"
#include "frame/tables.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/pacexp.h"
#include "shell/shell.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "shell_runtime.h"
#include "support/packages.h"

using xb::Value;

namespace {

struct Doc {
  std::string nr, den;
  std::vector<std::pair<std::string, double>> lines;
};

// One installation: its data directory, a runtime of its own with the
// operation log on, a documents table with lines, and general commands.
class Installation {
 public:
  std::string dir;
  xb::Runtime rt;
  std::vector<std::string> log;  // the script's LOG() calls

  Installation() {
    char tmpl[] = "/tmp/pacXXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
    frame::Schema s;
    frame::declareFrameTables(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
    s.declare({"doc",
               "DOC",
               "",
               "Documente",
               "",
               {dbf::charField("NR", 6), dbf::charField("DEN", 20), dbf::numField("NB_UPD", 3)},
               {{"DOC1", "NR"}}});
    s.declare(
        {"docl",
         "DOCL",
         "",
         "Linii documente",
         "",
         {dbf::charField("NR", 6), dbf::charField("ART", 10), dbf::numField("CANT", 10, 2), dbf::numField("NB_UPD", 3)},
         {{"DOCL1", "NR + ART"}}});
    frame::createDataDirectory(s, dir);
    shelltest::registerShellLayers(rt);
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    rt.declarePublic("X_FILE", Value::string(dir + "pachet.txt"));
    rt.replaceFunction("LOG", [this](xb::Runtime&, xb::Args& a) {
      log.push_back(a.str(0));
      return Value::logical(true);
    });
    rt.registerFunction("DOC_IMPORT", [](xb::Runtime& rt, xb::Args& a) {
      return Value::logical(shell::pacImport(rt, importer(a.str(0))));
    });
    frame::loadCatalogue(rt, dir);
    frame::logState(rt, Value::logical(true));
  }
  ~Installation() {
    xdb::workAreas(rt).closeAll();
    std::system(("rm -rf " + dir).c_str());
  }

  void addCommand(const std::string& code, const std::string& text) {
    testsupport::addGeneralCommands(rt, dir, {{code, text, "Pachet " + code}});
  }

  void addDocs(const std::vector<Doc>& docs) {
    frame::OpenTables t(rt);
    ASSERT_TRUE(t.use(frame::arrayOf({xb::make::str("doc"), xb::make::str("docl")}), "E"));
    for (auto& d : docs) {
      rt.evalText("doc->(DBAPPEND()), doc->NR := '" + d.nr + "', doc->DEN := '" + d.den + "'");
      for (auto& [art, q] : d.lines)
        rt.evalText("docl->(DBAPPEND()), docl->NR := '" + d.nr + "', docl->ART := '" + art +
                    "', docl->CANT := " + std::to_string(q));
    }
  }

  // The tables as text: "NR DEN|ART CANT,..." one document a line.
  std::string contents() {
    std::string out;
    dbf::Table d(dir + "DOC.DBF", dbf::OpenOptions{true, true});
    dbf::Table l(dir + "DOCL.DBF", dbf::OpenOptions{true, true});
    for (d.goTop(); !d.eof(); d.skip(1)) {
      if (d.deleted()) continue;
      std::string nr = d.getString(0);
      out += std::string(xb::rtrim(nr)) + " " + std::string(xb::rtrim(d.getString(1))) + "|";
      for (l.goTop(); !l.eof(); l.skip(1))
        if (!l.deleted() && l.getString(0) == nr)
          out += std::string(xb::rtrim(l.getString(1))) + " " + std::to_string(int(l.getNumber(2))) + ",";
      out += "\n";
    }
    return out;
  }

  // The log entries' texts with their state ("<" open, ">" closed).
  std::vector<std::string> logTexts() {
    std::vector<std::string> out;
    dbf::Table t(dir + "ZLOG.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      out.push_back(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SD03"))))) + " " +
                    t.getString(size_t(t.fieldIndex("SD02"))));
    return out;
  }

  std::vector<std::string>& shown() { return static_cast<frame::PlainUi&>(frame::ui(rt)).shown; }

  // Documents into doc, their lines into docl, each write journaled; a
  // line without a positive quantity fails its check.
  static shell::PackageImport importer(const std::string& code) {
    shell::PackageImport p;
    p.code = code;
    p.names = {"PAC_COD", "PAC_OBS", "PAC_JURNALIZARE", "PAC_STARE", "PAC_ERRMSG", "PAC_SFR", "DOC_SFR", "NR", "DEN",
               "ART",     "CANT",    "REZOLVAT"};
    p.tables = {"doc", "docl"};
    p.target = "doc";
    auto append = [](xb::Runtime& rt, const char* alias, const std::string& assignments) {
      rt.evalText(std::string("DBSELECTAREA(fil_") + alias + ")");
      if (!frame::addRec(rt, Value())) return false;
      if (frame::inTransaction(rt)) frame::writeTransaction(rt, alias, rt.evalText("RECNO()").asInt(), "A");
      rt.evalText(assignments);
      return true;
    };
    p.header = [append](xb::Runtime& rt) {
      return append(rt, "doc", "doc->NR := PAC_READFLD('NR'), doc->DEN := PAC_READFLD('DEN')");
    };
    p.line = [append](xb::Runtime& rt) {
      if (shell::pacReadFld(rt, "CANT").asNumber() <= 0) {
        shell::pacWriteFld(rt, "PAC_ERRMSG",
                           Value::string("Cantitate eronata: " + shell::pacReadFld(rt, "ART").asString()));
        return false;
      }
      return append(rt, "docl",
                    "docl->NR := PAC_READFLD('NR'), docl->ART := PAC_READFLD('ART'), docl->CANT := "
                    "PAC_READFLD('CANT'), DBUNLOCK()");
    };
    return p;
  }
};

// Writes "D" + number + name for each document and "L" + article +
// quantity for each of its lines, one line each.
const std::string kExport =
    "#PAC_DECL\r\n"
    "H := 0\r\n"
    "#SFIRSIT_\r\n"
    "#PAC_INCEPUT\r\n"
    "H := FCREATE(X_FILE); DBGOTOP(); PAC_WRITEFLD('PAC_SFR', EOF())\r\n"
    "#SFIRSIT_\r\n"
    "#DOC_INCEPUT\r\n"
    "PAC_WRITEFLD('DOC_EXPORT', .T.); PAC_WRITEFLD('DOC_SFR', .F.)\r\n"
    "#SFIRSIT_\r\n"
    "#DOC_RIND\r\n"
    "FWRITE(H, 'D' + doc->NR + doc->DEN + CHR(13) + CHR(10))\r\n"
    "docl->(DBSEEK(doc->NR))\r\n"
    "#WHILE docl->NR == doc->NR .AND. !docl->(EOF())\r\n"
    "FWRITE(H, 'L' + docl->ART + STR(docl->CANT, 10, 2) + CHR(13) + CHR(10)); docl->(DBSKIP())\r\n"
    "#ENDDO\r\n"
    "#SFIRSIT_\r\n"
    "#DOC_URM\r\n"
    "DBSKIP(); PAC_WRITEFLD('DOC_SFR', .T.); PAC_WRITEFLD('PAC_SFR', EOF())\r\n"
    "#SFIRSIT_\r\n"
    "#PAC_SFIRSIT\r\n"
    "FCLOSE(H); LOG('sfirsit')\r\n"
    "#SFIRSIT_\r\n";

// Reads that file back; the journaling mode comes from MOD.
std::string importScript(const std::string& extra = "") {
  return "#PAC_DECL\r\n"
         "T := ''\r\nN := 0\r\nI := 0\r\n"
         "#SFIRSIT_\r\n"
         "#PAC_INCEPUT\r\n"
         "T := MEMOREAD(X_FILE); N := MLCOUNT(T, 80); I := 1\r\n"
         "PAC_WRITEFLD('PAC_JURNALIZARE', MOD); PAC_WRITEFLD('PAC_SFR', N < 1)\r\n"
         "#SFIRSIT_\r\n"
         "#DOC_INCEPUT\r\n"
         "L := MEMOLINE(T, 80, I); PAC_WRITEFLD('NR', SUBSTR(L, 2, 6)); PAC_WRITEFLD('DEN', SUBSTR(L, 8, 20))\r\n"
         "I := I + 1\r\n"
         "PAC_WRITEFLD('DOC_SFR', I > N .OR. LEFT(MEMOLINE(T, 80, I), 1) == 'D'); PAC_WRITEFLD('PAC_SFR', I > N)\r\n"
         "#SFIRSIT_\r\n"
         "#DOC_RIND\r\n"
         "L := MEMOLINE(T, 80, I); PAC_WRITEFLD('ART', SUBSTR(L, 2, 10)); PAC_WRITEFLD('CANT', VAL(SUBSTR(L, "
         "12)))\r\n" +
         extra +
         "#SFIRSIT_\r\n"
         "#DOC_URM\r\n"
         "I := I + 1\r\n"
         "PAC_WRITEFLD('DOC_SFR', I > N .OR. LEFT(MEMOLINE(T, 80, I), 1) == 'D'); PAC_WRITEFLD('PAC_SFR', I > N)\r\n"
         "#SFIRSIT_\r\n"
         "#PAC_SFIRSIT1\r\n"
         "LOG('s1 ' + PAC_READFLD('PAC_STARE'))\r\n"
         "#SFIRSIT_\r\n"
         "#PAC_SFIRSIT2\r\n"
         "LOG('s2 ' + PAC_READFLD('PAC_STARE'))\r\n"
         "#SFIRSIT_\r\n";
}

class Packages : public testsupport::PackagePair<Installation> {
 protected:
  void SetUp() override {
    setenv("STATION", "PC07", 1);
    PackagePair::SetUp();
    from->addCommand("EDOC1", kExport);
    from->addDocs({{"000001", "Primul", {{"A1", 5}, {"B2", 7}}},
                   {"000002", "Al doilea", {{"C3", 1}}},
                   {"000003", "Al treilea", {{"D4", 0}, {"E5", 2}}}});
  }
  // Exports from the first installation into the file the second one reads.
  bool exportAll() {
    frame::OpenTables t(from->rt);
    EXPECT_TRUE(t.use(frame::arrayOf({xb::make::str("docl"), xb::make::str("doc")}), "S"));
    from->rt.setVar("X_FILE", Value::string(to->dir + "pachet.txt"));
    return shell::pacExport(from->rt, "EDOC1");
  }
  bool importAll(const std::string& mode, const std::string& extra = "") {
    to->addCommand("IDOC1", importScript(extra));
    to->rt.declarePublic("MOD", Value::string(mode));
    return to->rt.evalText("DOC_IMPORT('IDOC1')").asBool();
  }
};

}  // namespace

TEST_F(Packages, RoundTripBetweenInstallations) {
  ASSERT_TRUE(exportAll());
  EXPECT_EQ(from->log, std::vector<std::string>{"sfirsit"});
  // The export's log entry is closed at its end.
  EXPECT_EQ(from->logTexts(), std::vector<std::string>{"Export: EDOC1 >"});
  // The third document's zero quantity is made positive before the import.
  std::string file;
  ASSERT_TRUE(xb::readWholeFile(to->dir + "pachet.txt", file));
  file.replace(file.find("LD4              0.00"), 21, "LD4              4.00");
  xb::writeWholeFile(to->dir + "pachet.txt", file);
  ASSERT_TRUE(importAll("P"));
  EXPECT_EQ(to->contents(), "000001 Primul|A1 5,B2 7,\n000002 Al doilea|C3 1,\n000003 Al treilea|D4 4,E5 2,\n");
  EXPECT_EQ(to->log, (std::vector<std::string>{"s1 C", "s2 C"}));
  EXPECT_EQ(to->logTexts(), (std::vector<std::string>{"Import: IDOC1-inceput >", "Import: IDOC1-sfarsit >"}));
  EXPECT_FALSE(shell::lastPackageFailed(to->rt));
  EXPECT_FALSE(frame::inTransaction(to->rt));
}

// An import for one journal names it in both its log entries.
TEST_F(Packages, AJournalsImportIsLoggedWithItsJournal) {
  ASSERT_TRUE(exportAll());
  std::string file;
  ASSERT_TRUE(xb::readWholeFile(to->dir + "pachet.txt", file));
  file.replace(file.find("LD4              0.00"), 21, "LD4              4.00");
  xb::writeWholeFile(to->dir + "pachet.txt", file);
  to->addCommand("IDOC1", importScript());
  to->rt.declarePublic("MOD", Value::string("P"));
  shell::PackageImport p = Installation::importer("IDOC1");
  p.journal = "MIC1";
  ASSERT_TRUE(shell::pacImport(to->rt, p)) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->logTexts(), (std::vector<std::string>{"Import: IDOC1/MIC1-inceput >", "Import: IDOC1/MIC1-sfarsit >"}));
}

// A package stopped before it started (here by its declarations) runs none
// of its end sections: there is nothing of it to end.
TEST_F(Packages, APackageStoppedBeforeItsStartRunsNoEndSections) {
  std::string text = importScript();
  text.replace(text.find("I := 0\r\n"), 8, "I := 0\r\nX := GCMDRUN('OPRIRE')\r\n");
  to->addCommand("IDOC2", text + "#OPRIRE\r\nABANDON(, 'A')\r\n#SFIRSIT_\r\n");
  to->rt.declarePublic("MOD", Value::string("P"));
  EXPECT_FALSE(to->rt.evalText("DOC_IMPORT('IDOC2')").asBool());
  EXPECT_TRUE(shell::lastPackageFailed(to->rt));
  EXPECT_EQ(to->log, std::vector<std::string>{});
  EXPECT_EQ(to->contents(), "");
  EXPECT_FALSE(frame::inTransaction(to->rt));
}

// A package failing in its third document: one transaction for the package
// leaves the tables as they were; one per document keeps the first two.
// A script stopping with "A" rolls back, "R" keeps what was written.
TEST_F(Packages, AFailureHalfWayRollsBackItsTransaction) {
  struct Case {
    const char* name;
    const char* mode;
    std::string extra;  // in the line section
    std::string contents;
    std::string message;
  } cases[] = {
      {"check, one transaction", "P", "", "", "Cantitate eronata: D4"},
      {"check, one per document", "D", "", "000001 Primul|A1 5,B2 7,\n000002 Al doilea|C3 1,\n",
       "Cantitate eronata: D4"},
      // A script that stops without a message gets none from the program.
      {"script A", "P", "#IF PAC_READFLD('NR') == '000002'\r\nABANDON(, 'A')\r\n#ENDIF\r\n", "", ""},
      {"script R", "P", "#IF PAC_READFLD('NR') == '000002'\r\nABANDON(, 'R')\r\n#ENDIF\r\n",
       "000001 Primul|A1 5,B2 7,\n000002 Al doilea|\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_TRUE(exportAll());
    EXPECT_FALSE(importAll(c.mode, c.extra));
    EXPECT_EQ(to->contents(), c.contents);
    EXPECT_EQ(to->log, (std::vector<std::string>{"s1 R", "s2 R"}));
    if (c.message.empty()) {
      for (const std::string& m : to->shown()) EXPECT_EQ(m.find("abandonat"), std::string::npos) << m;
    } else {
      ASSERT_FALSE(to->shown().empty());
      EXPECT_EQ(to->shown().back(), c.message);
    }
    EXPECT_TRUE(shell::lastPackageFailed(to->rt));
    EXPECT_FALSE(frame::inTransaction(to->rt));
    // The start is logged; the end is not, the package did not reach it.
    EXPECT_EQ(to->logTexts(), std::vector<std::string>{"Import: IDOC1-inceput >"});
  }
}

TEST_F(Packages, AnExportThatNeverStartsStillEnds) {
  // The start section leaves the end flag set: nothing is exported.
  from->addCommand("EDOC2",
                   "#PAC_INCEPUT\r\nLOG('inceput')\r\n#SFIRSIT_\r\n#DOC_INCEPUT\r\nLOG('doc')\r\n"
                   "#SFIRSIT_\r\n#PAC_SFIRSIT\r\nLOG('sfirsit')\r\n#SFIRSIT_\r\n");
  EXPECT_TRUE(from->rt.evalText("PAC_EXPORT('EDOC2')").asBool());
  EXPECT_EQ(from->log, (std::vector<std::string>{"inceput", "sfirsit"}));
  // Abandoned in its first document: the end section runs, the entry is closed, the failure is known.
  from->log.clear();
  from->addCommand("EDOC3",
                   "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_SFR', .F.)\r\n#SFIRSIT_\r\n#DOC_INCEPUT\r\n"
                   "PAC_WRITEFLD('PAC_ERRMSG', 'Disc plin'); ABANDON(, 'A')\r\n#SFIRSIT_\r\n"
                   "#PAC_SFIRSIT\r\nLOG('sfirsit ' + PAC_READFLD('PAC_STARE'))\r\n#SFIRSIT_\r\n");
  EXPECT_FALSE(shell::pacExport(from->rt, "EDOC3"));
  EXPECT_EQ(from->log, (std::vector<std::string>{"sfirsit R"}));
  EXPECT_EQ(from->shown().back(), "Disc plin");
  EXPECT_EQ(from->logTexts(), (std::vector<std::string>{"Export: EDOC2 >", "Export: EDOC3 >"}));
  // A command that does not exist is said and abandons.
  EXPECT_FALSE(shell::pacExport(from->rt, "ENONE"));
  EXPECT_EQ(from->shown().back(), "ENONE - comanda generala inexistenta sau inchisa !");
}

TEST_F(Packages, MenuOfPackageCommands) {
  xb::Runtime& rt = from->rt;
  EXPECT_TRUE(shell::bldIeMenu(rt, "NONE").isNil());
  // Only exports: no heading items.
  from->addCommand("EDOCX", "LOG('x')");
  Value only = shell::bldIeMenu(rt, "DOC");
  ASSERT_TRUE(only.isArray());
  EXPECT_EQ(frame::element(only, frame::bc::Text).asString(), "Export");
  EXPECT_EQ(frame::itemsOf(frame::element(only, frame::bc::Action)).size(), 2u);
  // Both kinds: a heading before each group, the width of the longest name.
  from->addCommand("IDOC1", "LOG('i')");
  Value both = shell::bldIeMenu(rt, "DOC");
  EXPECT_EQ(frame::element(both, frame::bc::Text).asString(), "ImpExp");
  std::vector<std::string> texts;
  for (auto& item : frame::itemsOf(frame::element(both, frame::bc::Action)))
    texts.push_back(frame::element(item, frame::pc::Text).asString());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"-- Import --", "Pachet IDOC1", "-- Export --", "Pachet EDOC1", "Pachet EDOCX"}));
}

// The import's own state is not the package's: a package that writes a column named PAC_STARE
// and is then refused by a check is rolled back all the same, its journal gone.
TEST_F(Packages, APackageColumnNamedLikeTheStateDoesNotKeepARefusedPackage) {
  ASSERT_TRUE(exportAll());
  EXPECT_FALSE(importAll("P", "PAC_WRITEFLD('PAC_STARE', 'X')\r\n"));
  EXPECT_EQ(to->contents(), "");
  EXPECT_EQ(to->shown().back(), "Cantitate eronata: D4");
  EXPECT_FALSE(frame::inTransaction(to->rt));
  EXPECT_FALSE(frame::existTransaction(to->rt, "JURDOLMA").asBool());
}

// Another station holds the documents table: the import gives up after its waits, nothing
// written, and says which table it could not lock.
TEST_F(Packages, AnImportGivingUpOnALockedTableNamesTheTable) {
  ASSERT_TRUE(exportAll());
  dbf::Table other(to->dir + "DOC.DBF", dbf::OpenOptions{true, false});
  ASSERT_TRUE(other.lockTable());
  EXPECT_FALSE(importAll("P"));
  other.unlockAll();
  EXPECT_EQ(to->contents(), "");
  ASSERT_FALSE(to->shown().empty());
  EXPECT_EQ(to->shown().back(), "Fisierul Documente este blocat de alta statie ! Import abandonat.");
}

// A full disk in the middle of a package: the write that finds no room refuses the package
// whole with the file named, the transaction rolled back, whether the write was the script's
// or the importer's, and whether the error handler is in force or not.
TEST_F(Packages, AFullDiskRefusesThePackageWhole) {
  for (bool handler : {false, true}) {
    SCOPED_TRACE(handler ? "error handler" : "no error handler");
    SetUp();
    ASSERT_TRUE(exportAll());
    if (handler) frame::installErrorHandler(to->rt);
    to->rt.registerFunction("DISC_PLIN", [](xb::Runtime&, xb::Args&) {
      dbf::setGrowthBudget(0);
      return Value();
    });
    struct Restore {
      ~Restore() { dbf::setGrowthBudget(-1); }
    } restore;
    EXPECT_FALSE(importAll("P", "#IF PAC_READFLD('NR') == '000002'\r\nDISC_PLIN()\r\n#ENDIF\r\n"));
    dbf::setGrowthBudget(-1);
    EXPECT_EQ(to->contents(), "");
    ASSERT_FALSE(to->shown().empty());
    EXPECT_EQ(to->shown().back().rfind("Disc plin: ", 0), 0u) << to->shown().back();
    // Whichever write found no room first: the line's journal record or its append.
    const std::string& said = to->shown().back();
    EXPECT_TRUE(said.find("JURDOLMA.JUR") != std::string::npos || said.find("DOCL") != std::string::npos) << said;
    EXPECT_TRUE(shell::lastPackageFailed(to->rt));
    EXPECT_FALSE(frame::inTransaction(to->rt));
    EXPECT_FALSE(frame::existTransaction(to->rt, "JURDOLMA").asBool());
  }
}

// An index whose root page is overwritten, met by an importer's own seek: the damaged-file
// end with the index named, never an error no one catches; the rollback that meets the
// damage too leaves the journal for the next start.
TEST_F(Packages, ADamagedIndexMetByAnImporterEndsWithTheDamagedFile) {
  ASSERT_TRUE(exportAll());
  frame::installErrorHandler(to->rt);
  to->addCommand("IDOC1", importScript());
  to->rt.declarePublic("MOD", Value::string("P"));
  shell::PackageImport p = Installation::importer("IDOC1");
  const auto header = p.header;
  int documents = 0;
  p.header = [header, &documents, this](xb::Runtime& rt) {
    // The second document finds the index damaged by then.
    if (++documents == 2) {
      std::string b;
      xb::readWholeFile(to->dir + "DOC1.NTX", b);
      const uint32_t root = uint8_t(b[4]) | uint8_t(b[5]) << 8 | uint8_t(b[6]) << 16;
      b.replace(root, 1024, std::string(1024, '\xFF'));
      b[2] = char(b[2] + 1);  // a new version: every process reads the pages again
      xb::writeWholeFile(to->dir + "DOC1.NTX", b);
    }
    dbf::Table* t = frame::tableOf(rt, "doc");
    t->setOrder(1);
    if (t->seek(shell::pacText(rt, "NR"))) return shell::pacRefuse(rt, "Document existent");
    return header(rt);
  };
  std::string ended;
  try {
    shell::pacImport(to->rt, p);
    ADD_FAILURE() << "the import went on";
  } catch (xb::ProgramExit& x) {
    ended = std::to_string(x.level) + ":" + x.message;
  }
  EXPECT_EQ(ended, "1:Fisierul " + to->dir + "DOC1.NTX este deteriorat");
  EXPECT_FALSE(frame::inTransaction(to->rt));
  // The rollback meets the damaged index too: its journal stays whole for the next start.
  EXPECT_TRUE(frame::existTransaction(to->rt, "JURDOLMA").asBool());
}
