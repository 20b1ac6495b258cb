// The journal tree's look-ups, the account functions' fall-back from a
// group to a shorter one and to the location's default, and the working
// copy of a document type as it is stored for each model.
#include <gtest/gtest.h>

#include "../frame/catalogue_fixture.h"
#include "frame/submemo.h"
#include "scripts/scripts.h"
#include "xbase/text.h"

using xb::Value;

namespace {

// Each test builds its own tables in the fixture's directory and drives the scripts through `ev`.
// C++ values reach the expressions as runtime variables (`D`, `V`, `G`, `P`, `C`), so they need no
// quoting inside the expression text.
class Journals : public fixture::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    scripts::registerScripts(rt);
    // The trailing slash matters: table and index paths are built as `D + 'TJUR1'`, with no
    // separator added.
    rt.setVar("D", Value::string(dir + "/"));
  }
  // Leaves the new table open exclusively in a new, selected work area, which is why callers can
  // follow with a bare DBAPPEND or FIELDPUT. The key text is used twice, as the stored key
  // expression and as the body of the block that computes it, so it must be valid as both. The
  // index is named after the table plus "1".
  void useTable(const std::string& name, dbf::Structure fields, const std::string& key) {
    dbf::Table::create(dir + "/" + name + ".DBF", fields);
    ev("DBUSEAREA(.T., , D + '" + name + "', '" + name + "', .F.)");
    if (!key.empty()) ev("DBCREATEINDEX(D + '" + name + "1', '" + key + "', {|| " + key + "})");
  }
  // Journals "code|bank|account|currency".
  void journals(std::initializer_list<const char*> rows) {
    // Field order is part of the contract: rows are filled, and the reserved-journal test writes,
    // by position.
    useTable("TJUR",
             {dbf::charField("NRJUR", 5), dbf::charField("DENUM", 30), dbf::charField("CONTBANCA", 29),
              dbf::charField("CONT", 11), dbf::charField("MONEDA", 3), dbf::charField("REZ", 1),
              dbf::charField("ICATFIS", 20), dbf::numField("NB_UPD", 3)},
             "NRJUR");
    for (auto* r : rows) {
      std::string row = r;
      std::vector<std::string> parts;
      // Without a further bar, `bar - p` is a huge length that substr clamps to the rest of the
      // row. "M|||" therefore gives "M" and three empty parts, and "MVF||4111|EUR" gives an empty
      // second part.
      for (size_t p = 0;;) {
        size_t bar = row.find('|', p);
        parts.push_back(row.substr(p, bar - p));
        if (bar == std::string::npos) break;
        p = bar + 1;
      }
      ev("DBAPPEND()");
      // Position 2, DENUM, is skipped, so part 2 of a row lands in CONTBANCA, part 3 in CONT and
      // part 4 in MONEDA.
      const int fields[] = {1, 3, 4, 5};
      for (size_t i = 0; i < parts.size() && i < 4; ++i) {
        rt.setVar("V", Value::string(parts[i]));
        ev("FIELDPUT(" + std::to_string(fields[i]) + ", V)");
      }
    }
  }
};

TEST_F(Journals, TreeLookUps) {
  journals({"M|||", "MI|||", "MIB|RO49AAAA1B31007593840000||", "MV|||", "MVF||4111|EUR", "MR|||"});
  struct Case {
    const char* expr;
    bool expected;
  } cases[] = {
      {"TJUR_FATHERC('MIB01')", true},                                 // MIB carries the bank account
      {"TJUR_FATHERC('MIB')", false},                                  // its own account is not its father's
      {"TJUR_FATHERC('MIC01')", false},                                // nearest existing ancestor MI has none
      {"TJUR_FATHERM('MVF1')", true},                                  // MVF has an account and a currency
      {"TJUR_FATHERM('MV1')", false},   {"TJUR_FATHERM('X')", false},  // no ancestor at all
      {"TJUR_UNIVEL('MV')", false},     {"TJUR_UNIVEL('MVF')", true},
      {"TJUR_UNIVEL('MVX')", true},  // absent, nothing below it
  };
  // Record 2 (MI) is the marker: a look-up that seeks in TJUR must put the pointer back there,
  // whether or not it finds an ancestor.
  ev("DBSELECTAREA('TJUR'), DBGOTO(2)");
  for (auto& c : cases) {
    EXPECT_EQ(ev(c.expr).asBool(), c.expected) << c.expr;
    EXPECT_EQ(ev("RECNO()").asInt(), 2) << c.expr << " moved the journal table";
  }
}

TEST_F(Journals, ReservedJournals) {
  journals({"M|||"});
  ev("DBGOTOP()");
  EXPECT_FALSE(ev("TJUR_REZ1() .OR. TJUR_REZ2()").asBool());
  ev("FIELDPUT(6, 'D')");
  EXPECT_TRUE(ev("TJUR_REZ1()").asBool());
  // REZ goes back to 'N' first, so that the catalogue path in ICATFIS alone has to make the second
  // function true and leave the first false.
  ev("FIELDPUT(6, 'N'), FIELDPUT(7, 'C:\\ZPLOK\\TJUR')");
  EXPECT_FALSE(ev("TJUR_REZ1()").asBool());
  EXPECT_TRUE(ev("TJUR_REZ2()").asBool());
}

TEST_F(Journals, AccountFunctionsFallBackToShorterGroups) {
  dbf::Structure s = {dbf::charField("GEST", 4), dbf::charField("GRUPA", 6), dbf::charField("TIP", 2)};
  for (const char* f : {"CONT", "CONTD", "CONTV", "CONTC", "GESI", "GESID", "GESE", "GESED"})
    s.push_back(dbf::charField(f, 11));
  s.push_back(dbf::numField("NB_UPD", 3));
  // The key is fixed width, 4 characters of location and 6 of group. G1 is thus "G1  " and cannot
  // match the G10 row, although its name begins the same.
  useTable("CNTS", s, "GEST+GRUPA");
  // Appended out of key order: the walk must follow the index.
  for (auto [gest, grp, acc] : {std::tuple{"G1", "AB", "371AB"},
                                {"G1", "", "371"},
                                {"G1", "A", "371A"},
                                {"G2", "", "372"},
                                {"G10", "", "373"}}) {
    rt.setVar("G", Value::string(gest));
    rt.setVar("P", Value::string(grp));
    rt.setVar("C", Value::string(acc));
    // Field 4 is CONT and field 11 is GESED, the first and the eighth account. The 'G' prefix
    // makes them differ, so a swapped output parameter would show.
    ev("DBAPPEND(), FIELDPUT(1, G), FIELDPUT(2, P), FIELDPUT(3, 'MF'), FIELDPUT(4, C), FIELDPUT(11, 'G' + C)");
  }
  struct Case {
    const char* gest;
    const char* group;
    bool found;
    const char* account;
    const char* management;
  } cases[] = {
      {"G1", "ABC", true, "371AB", "G371AB"},
      {"G1", "AX", true, "371A", "G371A"},
      {"G1", "Z", true, "371", "G371"},
      {"G1", "", true, "371", "G371"},
      {"G2  X", "A", true, "372", "G372"},  // the location is cut to 4 characters
      {"G3", "A", false, "???????????", "???????????"},
  };
  // "ABC" has no row and shortens to "AB"; "AX" shortens to "A"; "Z" ends at the blank group, the
  // location's default. G3 lacks even that, so the accounts come back as eleven question marks and
  // the type as two.
  for (auto& c : cases) {
    rt.setVar("G", Value::string(c.gest));
    rt.setVar("P", Value::string(c.group));
    // Emptied before each call, so a result left by the previous case cannot pass for this one's.
    ev("T := '', C1 := '', C8 := ''");
    EXPECT_EQ(ev("CNTS_GETCONT(G, P, @T, @C1, , , , , , , @C8)").asBool(), c.found) << c.gest << "/" << c.group;
    EXPECT_EQ(std::string(xb::rtrim(ev("C1").asString())), c.account) << c.gest << "/" << c.group;
    EXPECT_EQ(std::string(xb::rtrim(ev("C8").asString())), c.management) << c.gest << "/" << c.group;
    EXPECT_EQ(ev("T").asString(), c.found ? "MF" : "??");
  }
  // Here the whole 10-character key is sought. Group B is refused although G1 has a default row:
  // this check does not fall back.
  EXPECT_TRUE(ev("V := 0, VF_CNTS('G1  A     ', , @V)").asBool());
  EXPECT_FALSE(ev("VF_CNTS('G1  B     ')").asBool());
}

TEST_F(Journals, TypeWorkingCopyKeepsTheSectionsOfItsModel) {
  useTable("TDOC",
           {dbf::charField("NRJUR", 5), dbf::charField("COD", 5), dbf::charField("MODEL", 1),
            dbf::charField("DENUM", 30), dbf::charField("EMIT", 3), dbf::charField("EXP", 3), dbf::charField("DEST", 3),
            dbf::charField("OK", 10), dbf::logicalField("DESCH"), dbf::memoField("DESCR"), dbf::numField("NB_UPD", 3)},
           "NRJUR+COD+MODEL");
  std::string memo;
  // Besides the known sections, the initialisation and an installation's own entry.
  for (const char* s : {"MACHETA", "TXTLIBER", "VALIDARE", "INITIALIZARE", "MODEL", "FORMULE", "CONTARE", "PROPRIU"})
    frame::putSubMemo(rt, memo, s, std::string("text of ") + s);
  // Names come back cut to 8 characters, hence INITIALI. Sections keep the order they were put in,
  // with the page description last. The blank model drops MODEL and FORMULE but keeps CONTARE; B
  // does the reverse.
  struct Case {
    const char* model;
    const char* kept;
  } cases[] = {{"A", "MACHETA,TXTLIBER,VALIDARE,INITIALI,MODEL,FORMULE,CONTARE,PROPRIU,PgDescr:"},
               {" ", "INITIALI,CONTARE,PROPRIU"},
               {"B", "INITIALI,MODEL,FORMULE,PROPRIU,PgDescr:"}};
  for (auto& c : cases) {
    ev("DBAPPEND()");
    // The working copy lives in the TDOC_ variables. They are set after the initialisation, and
    // the write then stores them in the record just appended, which stays current for the checks
    // below.
    ev("TDOC_INIT()");
    rt.setVar("TDOC_MODEL", Value::string(c.model));
    rt.setVar("TDOC_DESCR", Value::string(memo));
    // Deliberately not the default of 62, so the read back shows whether the length was stored or
    // defaulted.
    rt.setVar("TDOC_LUPG", Value::integer(70));
    rt.setVar("TDOC_DESCH", Value::string("N"));
    EXPECT_TRUE(ev("TDOC_WRITE()").asBool());
    std::string kept;
    for (auto& e : frame::readSubMemo(rt, ev("DESCR").asString()))
      kept += (kept.empty() ? "" : ",") + std::string(xb::rtrim(e.name));
    EXPECT_EQ(kept, c.kept) << c.model;
    EXPECT_FALSE(ev("DESCH").asBool());
    // Read back: a blank model has no page description and gets the defaults.
    ev("TDOC_READ()");
    EXPECT_EQ(ev("TDOC_LUPG").asInt(), std::string(c.model) == " " ? 62 : 70) << c.model;
    EXPECT_EQ(ev("TDOC_DESCH").asString(), "N");
  }
}

// A key changed while the index was closed: every journal and type look-up
// must see that the record found is not the one sought and stop the program.
TEST_F(Journals, LookUpsStopOnADamagedIndex) {
  journals({"M|||", "MV|||", "MVF|||"});
  useTable("TDOC", {dbf::charField("NRJUR", 5), dbf::charField("COD", 5), dbf::charField("MODEL", 1),
                    dbf::charField("DENUM", 30), dbf::numField("NB_UPD", 3)},
           "NRJUR+COD+MODEL");
  ev("DBAPPEND(), FIELDPUT(1, 'MV'), FIELDPUT(2, 'F'), FIELDPUT(3, ' ')");
  // With the index still sound both look-ups succeed, so the later stops come from the damage
  // alone. The second asks for journal MVF and is satisfied by the type kept under its parent MV.
  EXPECT_TRUE(ev("VF_TDOC('MV   F     ')").asBool());
  EXPECT_TRUE(ev("SR_TDOC('MVF  F     ')").asBool());
  // With the index detached, FIELDPUT changes the record but not the key. Once reattached, the
  // index still leads from "MV" to record 2, which now reads "MX".
  ev("DBSELECTAREA('TJUR'), DBCLEARINDEX(), DBGOTO(2), FIELDPUT(1, 'MX'), DBSETINDEX(D + 'TJUR1')");
  ev("DBSELECTAREA('TDOC'), DBCLEARINDEX(), DBGOTO(1), FIELDPUT(1, 'MW'), DBSETINDEX(D + 'TDOC1')");
  // MV1 does not exist, so the FATHER functions climb to MV and meet the altered record there.
  for (const char* expr : {"VF_TJUR('MV')", "TJUR_UNIVEL('MV')", "TJUR_FATHERC('MV1')", "TJUR_FATHERM('MV1')",
                           "VF_TDOC('MV   F     ')", "SR_TDOC('MVF  F     ')"}) {
    std::string end = endMessage([&] { ev(expr); });
    // The 22 characters are exactly the length of the expected beginning. What stands between it
    // and " distrusi !" is not compared.
    EXPECT_EQ(end.substr(0, 22), "1:Indecsii fisierului ") << expr;
    EXPECT_NE(end.find(" distrusi !"), std::string::npos) << expr << ": " << end;
  }
}

}  // namespace
