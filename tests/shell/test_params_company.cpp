// Parameters from the state record and the company records read at start-up.
#include <gtest/gtest.h>

#include <sys/types.h>

#include "../frame/catalogue_fixture.h"
#include "support/child_hold.h"
#include "frame/catalogue.h"
#include "frame/submemo.h"
#include "shell/company.h"
#include "shell/params.h"
#include "services/services.h"
#include "shell/shell.h"

using xb::Value;

namespace {

// Writes small state, company and application tables to disk and checks what the parameter and
// start-up code reads back from them. The fixture creates the tables, then the catalogue listing
// them, loads it and stores a default parameter text; the tests on company data add their own
// records before calling the start-up read. Parameter text is kept as the S_PARAM part of the
// state record's memo and is looked up by section and key. The counts and values tested follow
// directly from the texts, so a changed line here changes the expected results too.
const char* kParams =
    "// parametri\r\n"
    "[IESIRI]\r\n"
    "VALID_ANAF = \"DA\"  // verificare la validare\r\n"
    "NR := 10\r\n"
    "GOL =\r\n"
    "BAD = 1 +\r\n"
    "URL = \"https://anaf.ro/x\" // adresa\r\n"
    "NR := 11\r\n"
    "fara egal\r\n"
    "[CURS_SCHIMB]\r\n"
    "NR = 99\r\n";

// The helpers below write some fields by position and others by name, so the field order in SetUp
// matters for STAT and APL but not for COMP.
class Shell : public fixture::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    services::registerServices(rt);
    shell::registerShell(rt);
    dbf::Table::create(dir + "/STAT.DBF", {dbf::dateField("DATA"), dbf::dateField("ARHDATA"), dbf::memoField("DESCR"),
                                           dbf::numField("NB_UPD", 3)});
    dbf::Table::create(dir + "/COMP.DBF",
                       {dbf::charField("SH_NAME", 30), dbf::charField("TIT1", 20), dbf::charField("NAME1", 20),
                        dbf::charField("TIT2", 20), dbf::charField("NAME2", 20), dbf::charField("TIT3", 20),
                        dbf::charField("NAME3", 20), dbf::charField("LOCALITATE", 20), dbf::charField("JUDET", 20),
                        dbf::charField("SECTOR", 5), dbf::charField("STRADA", 30), dbf::charField("NR", 5),
                        dbf::charField("BLOC", 5), dbf::charField("SCARA", 5), dbf::charField("AP", 5),
                        dbf::charField("COD_POSTAL", 8), dbf::charField("COD_FISCAL", 12)});
    dbf::Table::create(dir + "/APL.DBF",
                       {dbf::charField("CODE", 1), dbf::charField("NAME", 20), dbf::charField("EXE_FILE", 12),
                        dbf::charField("V", 10), dbf::numField("NB_UPD", 3)});
    fixture::writeCatalogue(
        dir, {{"stat", "STAT", "", "Stare"}, {"comp", "COMP", "", "Societate"}, {"apl", "APL", "", "Aplicatii"}});
    frame::loadCatalogue(rt, dir + "/");
    setParams(kParams);
  }
  // Keeps STAT at a single record: the first call appends it, later ones overwrite it. The memo is
  // built from an empty string, so a second call replaces the whole earlier text instead of
  // merging with it. Positions 0, 1 and 2 are DATA, ARHDATA and DESCR.
  void setParams(const std::string& text) {
    dbf::Table t(dir + "/STAT.DBF", dbf::OpenOptions{false, false});
    if (t.lastRec() == 0) t.appendBlank();
    t.goTop();
    std::string memo;
    frame::putSubMemo(rt, memo, "S_PARAM", text);
    t.putMemo(2, memo);
    t.putDate(0, "20240501");
    t.putDate(1, "20240531");
    t.close();
  }
  // The order of calls counts: with two records, the first answers X_SOCPROG and the second
  // X_SOCDATA.
  void addCompany(std::vector<std::pair<const char*, const char*>> fields) {
    dbf::Table t(dir + "/COMP.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    for (auto& [f, v] : fields) t.putString(size_t(t.fieldIndex(f)), v);
    t.close();
  }
  // Positions 0 and 3 are CODE and V; NAME and EXE_FILE stay blank.
  void addApp(const char* code, const char* version) {
    dbf::Table t(dir + "/APL.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(0, code);
    t.putString(3, version);
    t.close();
  }
};

}  // namespace

TEST_F(Shell, ParameterLinesAndSections) {
  Value pairs = Value::newArray();
  ASSERT_TRUE(shell::xparamSct(rt, "S_PARAM", "IESIRI", pairs));
  // Uses EXPECT because gtest's ASSERT macros need a function returning void; a missing key is
  // reported by name and gives a NIL value.
  auto get = [&](const char* k) {
    Value v;
    EXPECT_TRUE(shell::xparamGv(pairs, k, &v)) << k;
    return v;
  };
  EXPECT_EQ(get("VALID_ANAF").asString(), "DA");
  EXPECT_EQ(get("NR").asNumber(), 11);  // the later value wins
  EXPECT_EQ(get("GOL").asString(), "");
  // An expression that cannot be evaluated, here "1 +", still gives a pair, with an empty value.
  EXPECT_EQ(get("BAD").asString(), "");
  // The "//" inside the quotes belongs to the value; the one after them starts a comment.
  EXPECT_EQ(get("URL").asString(), "https://anaf.ro/x");
  EXPECT_FALSE(shell::xparamGv(pairs, "fara", nullptr));
  // Seven lines make five pairs: the two NR lines share one, and "fara egal", having no equals
  // sign, gives none.
  EXPECT_EQ(pairs.arrayPtr()->items.size(), 5u);
  EXPECT_EQ(shell::xparamV(rt, "CURS_SCHIMB", "NR", Value()).asNumber(), 99);
  EXPECT_EQ(shell::xparamV(rt, "CURS_SCHIMB", "LIPSA", Value::string("implicit")).asString(), "implicit");
  // Defaults given by the caller are updated, others appended.
  Value defaults = rt.evalText("{{'NR', 0}, {'ALT', 'x'}}");
  shell::xparamSct(rt, "S_PARAM", "CURS_SCHIMB", defaults);
  EXPECT_EQ(rt.evalText("LEN(XPARAM_LIST('IESIRI', 'N'))").asNumber(), 1);
  // NR keeps its place in the caller's array and goes from 0 to 99; ALT, absent from the section,
  // keeps its default.
  EXPECT_EQ(defaults.arrayPtr()->items[0].arrayPtr()->items[1].asNumber(), 99);
  EXPECT_EQ(defaults.arrayPtr()->items[1].arrayPtr()->items[1].asString(), "x");
}

TEST_F(Shell, YesNoFirstOccurrenceAndEvaluatedKeys) {
  setParams(
      "see [A] below\r\n"
      "X1 = 'first'\r\n"
      "[A]\r\n"
      "X1 = 'second'\r\n"
      "[B]\r\n"
      "DA1 = 'Da, cu totul'\r\n"
      "NU1 = 'nu'\r\n"
      "PREF_X = 1\r\n"
      "PREF_Y = 2\r\n");
  // The section starts at the first line that holds its header, and the
  // next line beginning with "[" ends it.
  EXPECT_EQ(shell::xparamV(rt, "A", "X1", Value()).asString(), "first");
  Value pairs = Value::newArray();
  shell::xparamSct(rt, "S_PARAM", "B", pairs);
  EXPECT_EQ(pairs.arrayPtr()->items.size(), 4u);
  // The value need not be exactly "da": text after it is accepted. The default goes through the
  // same test, and "poate", which is neither yes nor no, counts as true.
  EXPECT_TRUE(shell::xparamGdaNu(rt, "B", "DA1", Value()));
  EXPECT_FALSE(shell::xparamGdaNu(rt, "B", "NU1", Value()));
  EXPECT_FALSE(shell::xparamGdaNu(rt, "B", "LIPSA", Value::string("nu")));
  EXPECT_TRUE(shell::xparamGdaNu(rt, "B", "LIPSA", Value::string("poate")));
  EXPECT_EQ(shell::xparamEv(rt, "B", "PREF", "Y", Value()).asNumber(), 2);
  // There is no PREF_Z, so the answer is 1, the value of PREF_X, the first key with that prefix.
  // The caller's default, 7 below, is used when no key has the prefix.
  EXPECT_EQ(shell::xparamEv(rt, "B", "PREF", "Z", Value()).asNumber(), 1);
  EXPECT_EQ(shell::xparamEv(rt, "B", "NONE", "", Value::integer(7)).asNumber(), 7);
}

TEST_F(Shell, StartUpReadAndCompanyAnswers) {
  addCompany({{"SH_NAME", "Autorul programului"}});
  addCompany({{"SH_NAME", "Firma SRL"},
              {"TIT1", "Director"},
              {"NAME1", "Ion Pop"},
              {"TIT2", "Contabil"},
              {"NAME2", "Ana Ene"},
              {"LOCALITATE", "Brasov"},
              {"JUDET", "Brasov"},
              {"STRADA", "Lunga si foarte lunga"},
              {"NR", "12"},
              {"BLOC", "A1"},
              {"COD_POSTAL", "500100"},
              {"COD_FISCAL", "RO123"}});
  addApp("M", "2.10.3");
  // The second and third elements are the program's name and version, which the signature prints
  // as "Gestiune 2.10.7".
  rt.declarePublic("Z_APPLIDNT", rt.evalText("{'Autor', 'Gestiune', '2.10.7'}"));
  Value month, archive;
  // Passes with program 2.10.7 over database 2.10.3: a difference in the last part of the version
  // alone does not stop the start.
  ASSERT_TRUE(shell::xCiteste(rt, &month, &archive));
  EXPECT_EQ(rt.evalText("X_SOCDATA()").asString(), "Firma SRL");
  EXPECT_EQ(rt.evalText("X_SOCDATA('cod_fiscal')").asString(), "RO123");
  EXPECT_EQ(rt.evalText("X_SOCDATA('NOSUCH')").asString(), "");
  EXPECT_EQ(rt.evalText("X_SOCPROG()").asString(), "Autorul programului");
  // The empty SCARA and AP leave their slashes after the block, "bl.A1//".
  EXPECT_EQ(shell::socAdresa(rt, 999), "500100-Brasov,str.Lunga si foarte lunga,nr.12,bl.A1//,jud.Brasov");
  // At a limit of 30 the street, number and block go together, leaving 24 characters, although
  // ",nr.12" alone would just have fitted.
  EXPECT_EQ(shell::socAdresa(rt, 30), "500100-Brasov,jud.Brasov");
  EXPECT_EQ(shell::verDb(rt, false), "2.10.3");
  std::string l0 = shell::semnatura(rt, "12VI", 80, 0);
  // The text is 31 characters long, so 49 spaces push it to the right edge of 80.
  EXPECT_EQ(l0, std::string(80 - 31, ' ') + "Intocmit de Autorul programului");
  std::string l1 = shell::semnatura(rt, "12VI", 80, 1);
  EXPECT_NE(l1.find("Director"), std::string::npos);
  EXPECT_NE(l1.find("Verificat,"), std::string::npos);
  EXPECT_NE(l1.find("Intocmit cu Gestiune 2.10.7,"), std::string::npos);
  // Too narrow: the second signatory goes first.
  std::string narrow = shell::semnatura(rt, "123VI", 40, 1);
  EXPECT_EQ(narrow.find("Contabil"), std::string::npos);
}

// A state table another station holds (troubleshooting mode opens it exclusively):
// the start waits for it as every open does and then asks, instead of ending at once
// without a word.
TEST_F(Shell, StartUpReadWaitsForTheStateTableAndAsks) {
  addCompany({{"SH_NAME", "Unic"}});
  addApp("M", "1.00.0");
  const std::string path = dir + "/STAT";
  pid_t child = testsupport::holdInChild([&] {
    auto* crt = new xb::Runtime;  // kept, with the table it holds, until the child is killed
    xb::registerBuiltins(*crt);
    xdb::registerDatabaseFunctions(*crt);
    // The last argument, .F., asks for a table that is not shared, which keeps the parent from
    // opening it.
    crt->evalText("DBUSEAREA(.T., , '" + path + "', 'STAT', .F.)");
  });
  ASSERT_GT(child, 0);
  Value m, a;
  EXPECT_FALSE(shell::xCiteste(rt, &m, &a));
  // Comes before the ASSERT below, which would leave the test early on failure with the child
  // still holding the table.
  testsupport::releaseChild(child);
  ASSERT_FALSE(plain().shown.empty());
  // "Stare" is the description SetUp gave STAT in the catalogue, not the file's name.
  EXPECT_EQ(plain().shown[0], "Incerc sa deschid PARTAJAT fisierul Stare");
  EXPECT_EQ(plain().questions.size(), 1u);
}

TEST_F(Shell, DatabaseVersionMustMatchTheProgram) {
  addCompany({{"SH_NAME", "Unic"}});
  addApp("M", "1.00.0");
  rt.declarePublic("Z_APPLIDNT", rt.evalText("{'Autor', 'Gestiune', '2.10.7'}"));
  Value m, a;
  // Here the versions differ from their first part, 2 against 1, so the start is refused and both
  // are shown.
  EXPECT_FALSE(shell::xCiteste(rt, &m, &a));
  EXPECT_EQ(plain().shown.back(), "Programul: 2.10.7, iar baza de date: 1.00.0");
  // With one company record, owner and company are the same: no "Intocmit de" line.
  EXPECT_EQ(shell::semnatura(rt, "1I", 60, 0), "");
}
