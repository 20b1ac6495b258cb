// The screen of document types driven on the virtual console.
#include "frame/records.h"
#include "screens_fixture.h"

namespace {

using xb::Value;

using screenstest::TypeScreens;

TEST_F(TypeScreens, DocumentTypeAdd) {
  addRows("tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}}});
  // Bar: Vizual., Modif., Adaugare (Creare, Copiere), Export, Desch/inch, Stergere, Listare, Esc.
  run("OP_TDOC()",
      "{Right}{Right}{Enter}{Enter}MV{Enter}F{Enter}AFactura{Enter}{Enter}{Enter}{Enter}D{Enter}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(rows("TDOC.DBF", {"NRJUR", "COD", "MODEL", "DENUM"}), std::vector<std::string>{"MV|F|A|Factura"});
}

}  // namespace

namespace {

// The journal tree the screens below work on.
class JournalScreens : public TypeScreens {
 protected:
  void SetUp() override {
    TypeScreens::SetUp();
    addRows("tjur", {{{"NRJUR", "M"}, {"DENUM", "Radacina"}, {"APLIC", "MC"}},
                     {{"NRJUR", "MI"}, {"DENUM", "Incasari"}, {"APLIC", "M"}},
                     {{"NRJUR", "MIB"}, {"DENUM", "Banca"}, {"APLIC", "M"}, {"CONTBANCA", "RO49AAAA1B31007593840000"}},
                     {{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}, {"MONEDA", "EUR"}},
                     {{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "CM"}},
                     {{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "M"}},
                     {{"NRJUR", "MVZ"}, {"DENUM", "Rezervat"}, {"APLIC", "M"}, {"REZ", "D"}}});
    addRows("tdoc", {{{"NRJUR", "MVF"}, {"COD", "F"}, {"MODEL", "A"}, {"DENUM", "Factura"}}});
  }
  std::vector<std::string> journals() { return rows("TJUR.DBF", {"NRJUR", "APLIC", "MONEDA"}); }
  // Opens the journals on the record of the code, for OP_TJUR's browse to start there.
  void at(const std::string& code) {
    ASSERT_TRUE(ev("Z_USEALIAS('tjur')").asBool());
    ASSERT_TRUE(ev("DBSEEK('" + code + "')").asBool()) << code;
  }
};

TEST_F(JournalScreens, AddingFollowsTheTree) {
  struct Case {
    const char* keys;   // after "Adaugare"
    const char* error;  // "" when added
    const char* added;  // the row added
  } cases[] = {
      // a leaf takes a currency; both applications marked
      {"MVX{Enter}Jurnal nou{Enter}EUR{Enter}D{Enter}D{Enter}", "", "MVX|MC|EUR"},
      // under a journal with a currency: refused when saved
      {"MR1{Enter}Sub{Enter}{Enter}{Enter}{Enter}D{Enter}", "Tip jurnal parinte cu cont /moneda. ADAUGARE ABANDONATA !",
       ""},
      // under a journal with a bank account, or taken: refused at the code
      {"MIB1{Enter}{Esc}", "Tip jurnal parinte cu contul bancar completat!", ""},
      {"MVF{Enter}{Esc}", "Jurnal EXISTENT !", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    errors.clear();
    const auto before = journals();
    run("OP_TJUR()", std::string("{Right}{Right}{Enter}") + c.keys + "{Esc}");
    std::vector<std::string> after = journals(), added;
    for (auto& r : after)
      if (std::find(before.begin(), before.end(), r) == before.end()) added.push_back(r);
    EXPECT_EQ(errors.empty() ? "" : errors.back(), c.error);
    EXPECT_EQ(added, *c.added ? std::vector<std::string>{c.added} : std::vector<std::string>{});
  }
}

// Rows of the browse, in code order: M, MI, MIB, MR, MV, MVF, MVZ.
std::string down(int n) {
  std::string k;
  for (int i = 0; i < n; ++i) k += "{Down}";
  return k;
}

TEST_F(JournalScreens, EditingTheMarksRewritesTheApplications) {
  // MV is used by both; unmarked for the accounting, "C" goes wherever it stood
  run("OP_TJUR()", down(4) + "{Right}{Enter}{Enter}{Enter}N{Enter}D{Enter}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(journals()[4], "MV|M|");
}

TEST_F(JournalScreens, DeletingIsRefusedWhileTheTreeUsesTheJournal) {
  struct Case {
    int row;
    const char* keys;
    const char* error;
  } cases[] = {
      {4, "D{Enter}", "Tip jurnal existent in Tipuri de documente STERGERE ABANDONATA !"},  // a type of MVF
      {6, "", "Tip jurnalul este rezervat. STERGERE ABANDONATA !"},
      {3, "N{Enter}", ""},
      {3, "D{Enter}", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.row);
    errors.clear();
    const size_t before = journals().size();
    run("OP_TJUR()", down(c.row) + "{Right}{Right}{Right}{Enter}" + c.keys + "{Esc}");
    EXPECT_EQ(errors.empty() ? "" : errors.back(), c.error);
    EXPECT_EQ(journals().size(), before - (std::string(c.keys) == "D{Enter}" && !*c.error ? 1 : 0));
  }
  EXPECT_EQ(journals()[3], "MV|CM|");
}

TEST_F(JournalScreens, PickListsTypeTheChoice) {
  struct Case {
    const char* expr;
    const char* keys;
    const char* shown;  // the codes the list shows, in order
    const char* typed;
  } cases[] = {
      {"HLP_TJUR(,,,.F.)", "{Down}{Enter}", "M,MI,MIB,MR,MV,MVF,MVZ", "{537}MI"},
      // a filter keeps the journals it answers "D" for
      {"HLP_TJUR(,,,.F., {|| IF(LEN(TRIM(NRJUR)) == 3, 'D', 'N')})", "{Enter}", "MIB,MVF,MVZ", "{537}MIB"},
      // only the leaves that begin with the start code
      {"HLP_TJURSEL(,,,'MV', '')", "{Down}{Enter}", "MVF,MVZ", ""},
      {"HLP_TJURSEL(,,,'MV', '')", "{Esc}", "MVF,MVZ", ""},
  };
  snapOnF12();
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    snaps.clear();
    ASSERT_TRUE(ev("Z_USEALIAS('tjur')").asBool());
    vt->type(std::string("{Wait 1}{F12}") + c.keys);
    const Value r = ev(c.expr);
    EXPECT_EQ(typedAhead(), c.typed);
    // a journal chosen from the family list is the table's record
    if (std::string(c.expr).find("SEL") != std::string::npos) {
      EXPECT_EQ(r.asBool(), std::string(c.keys) != "{Esc}");
      if (r.asBool()) EXPECT_EQ(std::string(xb::rtrim(ev("NRJUR").asString())), "MVZ");
    }
    xdb::workAreas(rt).closeAll();
    ASSERT_FALSE(snaps.empty());
    std::string shown;
    for (auto& line : snaps.back())
      for (const char* code : {"M", "MI", "MIB", "MR", "MV", "MVF", "MVZ"})
        if (line.find(std::string("\xb3") + frame::padded(code, 5) + "\xb3") != std::string::npos)
          shown += (shown.empty() ? "" : ",") + std::string(code);
    EXPECT_EQ(shown, c.shown);
  }
}

class AccountFunctions : public TypeScreens {
 protected:
  void SetUp() override {
    TypeScreens::SetUp();
    addRows("cnts", {{{"GEST", "G1"}, {"CONT", "371"}, {"GESI", "G371"}},
                     {{"GEST", "G1"}, {"GRUPA", "A"}, {"CONT", "371A"}},
                     {{"GEST", "G1"}, {"GRUPA", "AB"}, {"CONT", "371AB"}},
                     {{"GEST", "G2"}, {"GRUPA", "B"}}});
    snapOnF12();
  }
  std::string shown(int snap, int row) { return snaps.at(size_t(snap)).at(size_t(row)); }
};

TEST_F(AccountFunctions, ViewsAndTheFreePair) {
  // the management view, then an add of a pair that exists, refused from the group
  run("OP_CNTS()",
      "{Wait 1}{F12}{Enter}{Down}{Enter}{Wait "
      "1}{F12}{Right}{Right}{Right}{Enter}{Enter}G1{Enter}A{Enter}{Esc}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(shown(0, 2).find("[1. Contab.financiara ]"), std::string::npos);
  EXPECT_NE(shown(0, 7).find("Cont diferente"), std::string::npos);
  EXPECT_NE(shown(0, 9).find("371  "), std::string::npos);
  EXPECT_NE(shown(1, 2).find("[2. Contab.de gestiune]"), std::string::npos);
  EXPECT_NE(shown(1, 7).find("Cont decontare"), std::string::npos);
  EXPECT_NE(shown(1, 9).find("G371"), std::string::npos);
  EXPECT_EQ(errors, std::vector<std::string>{"Cont de stoc EXISTENT !"});
  EXPECT_EQ(rows("CNTS.DBF", {"GEST"}).size(), 4u);
}

TEST_F(AccountFunctions, PickListOfAGroupShowsItsFallBacks) {
  ASSERT_TRUE(ev("Z_USEALIAS('cnts')").asBool());
  vt->type("{Wait 1}{F12}{Down}{Down}{Enter}");
  ev("HLP_CNTS(,,,.F., '', 'ABC')");
  EXPECT_EQ(typedAhead(), "{537}G1");
  std::string groups;
  for (int r = 0; r < 25; ++r)
    if (shown(0, r).find("\xb3G1  \xb3") != std::string::npos || shown(0, r).find("\xb3G2  \xb3") != std::string::npos)
      groups += std::string(xb::rtrim(shown(0, r).substr(53, 6))) + ";";
  // the rows whose group is blank or begins the group asked for, not G2's B
  EXPECT_EQ(groups, ";A;AB;");
}

}  // namespace
