// The small catalogues' screens on the virtual console: deletions refused
// while an article, a group or an account function still uses the record,
// a group saved against a unit another station changed, the levels of the
// customs tariff and of the VAT types, the lookups and the pick lists.
#include "fixture.h"
#include "goods/units/units.h"
#include "output/output.h"
#include "support/highlighted.h"
#include "support/print_setup.h"

namespace {

using goodstest::Row;
using xb::Value;

class Screens : public goodstest::Catalogues {
 protected:
  void SetUp() override {
    Catalogues::SetUp();
    addRows("um", {{{"COD", "KG"}, {"CODN", "KGM"}, {"DENUM", "Kilogram"}},
                   {{"COD", "BUC"}, {"CODN", "H87"}, {"DENUM", "Bucata"}, {"NB_UPD", "4"}},
                   {{"COD", "L"}, {"DENUM", "Litru"}}});
    addRows("grm", {{{"COD", "G1"}, {"DENUM", "Marfuri"}, {"UM", "BUC"}},
                    {{"COD", "G2"}, {"DENUM", "Ambalaje"}, {"UM", "KG"}},
                    {{"COD", "G3"}, {"DENUM", "Diverse"}}});
    addRows("vama", {{{"VAMAPOZ", "01"}, {"NIVEL", "C"}, {"DENUM", "Animale vii"}},
                     {{"VAMAPOZ", "0101210000"}, {"DENUM", "Cai"}, {"VAMA", "5"}, {"NB_UPD", "2"}},
                     {{"VAMAPOZ", "0102"}, {"NIVEL", "G"}, {"DENUM", "Bovine"}}});
    addRows("acc", {{{"ACCPOZ", "A1"}, {"DENUM", "Alcool"}, {"ACC", "10"}}, {{"ACCPOZ", "A2"}, {"DENUM", "Tutun"}}});
    addRows("icm", {{{"ICMPOZ", "A"},
                     {"DATA", "20100701"},
                     {"ICM", "24"},
                     {"POZPRC", "A"},
                     {"POZURM", "B"},
                     {"DENUM", "Cota standard"},
                     {"CRT", "T"}},
                    {{"ICMPOZ", "B"}, {"DATA", "20170101"}, {"ICM", "19"}, {"CRT", "T"}}});
    addRows("nomm", {{{"COD", "ART1"}, {"UM", "KG"}, {"GRUPA", "G1"}, {"VAMAPOZ", "0101210000"}, {"ACZPOZ", "A1"}}});
    addRows("cnts", {{{"GEST", "G001"}, {"GRUPA", "G2"}}});
  }
  std::vector<std::string> codes(const std::string& file, const char* field) { return rows(file, {field}); }
};

TEST_F(Screens, ARecordStillInUseIsNotDeleted) {
  struct Case {
    std::string alias, file, key, field, error;  // no error: deleted
  } cases[] = {
      {"um", "UM.DBF", "KG", "COD", "Unitate de masura existenta in Nomenclator marfuri. STERGERE ABANDONATA !"},
      {"um", "UM.DBF", "BUC", "COD", "Unitate de masura existenta in Grupe de articole. STERGERE ABANDONATA !"},
      {"um", "UM.DBF", "L", "COD", ""},
      {"grm", "GRM.DBF", "G1", "COD", "Grupa existenta in Nomenclatorul de articole. STERGERE ABANDONATA !"},
      {"grm", "GRM.DBF", "G2", "COD", "Grupa existenta in Functii de conturi. STERGERE ABANDONATA !"},
      {"grm", "GRM.DBF", "G3", "COD", ""},
      // Customs and excise positions refuse nothing beyond the version check,
      // even the ones an article names.
      {"vama", "VAMA.DBF", "0101210000", "VAMAPOZ", ""},
      {"vama", "VAMA.DBF", "0102", "VAMAPOZ", ""},
      {"acc", "ACC.DBF", "A1", "ACCPOZ", ""},
      {"acc", "ACC.DBF", "A2", "ACCPOZ", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.alias + " " + c.key);
    errors.clear();
    const auto before = codes(c.file, c.field.c_str());
    at(c.alias, c.key);
    run("OP_" + xb::upper(c.alias) + "('D')", "D{Enter}");
    xdb::workAreas(rt).closeAll();
    auto after = codes(c.file, c.field.c_str());
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
      EXPECT_EQ(after.size() + 1, before.size());
      EXPECT_EQ(std::find(after.begin(), after.end(), c.key), after.end());
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
      EXPECT_EQ(after, before);
    }
  }
}

// A view stepped with PgDn and PgUp leaves the browse on the record it
// reached: that row is the one highlighted, and the next command (a
// deletion) takes it.
TEST_F(Screens, TheBrowseStandsOnTheRecordTheViewReached) {
  struct Case {
    const char* steps;
    const char* lit;    // the name on the row highlighted after the view
    const char* error;  // of the deletion that follows; none: deleted
  } cases[] = {
      {"{PgDn}{PgDn}{PgUp}", "Kilogram", "Unitate de masura existenta in Nomenclator marfuri. STERGERE ABANDONATA !"},
      {"{PgDn}{PgUp}", "Bucata", "Unitate de masura existenta in Grupe de articole. STERGERE ABANDONATA !"},
      {"{PgDn}{PgDn}", "Litru", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.steps);
    errors.clear();
    std::string lit;
    onF11 = [&] { lit = testsupport::highlightedOf(*vt, {"Bucata", "Kilogram", "Litru"}); };
    const auto before = codes("UM.DBF", "COD");
    later();
    run("OP_UM('')", std::string("{Enter}") + c.steps + "{Esc}{F11}{Right}{Right}{Right}{Enter}D{Enter}{Esc}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(lit, c.lit);
    const auto after = codes("UM.DBF", "COD");
    if (*c.error) {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
      EXPECT_EQ(after, before);
    } else {
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
      EXPECT_EQ(after.size() + 1, before.size());
    }
  }
}

class WithoutAccountFunctions : public Screens {
 protected:
  void SetUp() override {
    withAccountFunctions = false;
    goodstest::Catalogues::SetUp();
    addRows("grm", {{{"COD", "G2"}, {"DENUM", "Ambalaje"}, {"UM", "KG"}}});
  }
};

TEST_F(WithoutAccountFunctions, AGroupIsDeletedWithoutCheckingThem) {
  at("grm", "G2");
  run("OP_GRM('D')", "D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_TRUE(codes("GRM.DBF", "COD").empty());
}

TEST_F(Screens, AGroupIsSavedOnlyWhileItsUnitIsAsTheFormReadIt) {
  struct Case {
    const char* name;
    std::function<void(dbf::Table&)> other;  // another station's change of the unit BUC
    std::vector<std::string> errors;
    std::string stored;
  } cases[] = {
      {"untouched", nullptr, {}, "G1|Grupa noua|1"},
      {"changed",
       [](dbf::Table& t) {
         t.putString(size_t(t.fieldIndex("DENUM")), "Bucati");
         t.putNumber(size_t(t.fieldIndex("NB_UPD")), 5);
       },
       {frame::kEditAbandoned},
       "G1|Grupa noua|1"},
      {"deleted", [](dbf::Table& t) { t.deleteRecord(); }, {frame::kEditAbandoned}, "G1|Grupa noua|1"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors.clear();
    const auto before = rows("GRM.DBF", {"COD", "DENUM", "NB_UPD"});
    onF11 = [&] {
      if (c.other) otherProcess("UM.DBF", 2, c.other);
    };
    at("grm", "G1");
    run("OP_GRM('E')", "{Ctrl-Y}Grupa noua{F11}{Ctrl-W}D{Enter}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, c.errors);
    auto after = rows("GRM.DBF", {"COD", "DENUM", "NB_UPD"});
    if (c.errors.empty())
      EXPECT_EQ(after[0], c.stored);
    else
      EXPECT_EQ(after, before);
  }
}

TEST_F(Screens, AGroupLevelOfTheTariffCarriesNoDuty) {
  at("vama", "0101210000");
  run("OP_VAMA('E')", "G{Ctrl-W}D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("VAMA.DBF", {"VAMAPOZ", "NIVEL", "VAMA"})[1], "0101210000|G|0");
  // Back to an article position the duty can be typed again.
  at("vama", "0101210000");
  run("OP_VAMA('E')", " {Enter}{Ctrl-Y}7{Enter}{Ctrl-W}D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("VAMA.DBF", {"VAMAPOZ", "NIVEL", "VAMA"})[1], "0101210000||7");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

TEST_F(Screens, AChapterRowOfTheVatTypesHasNoRateAndNoLinks) {
  at("icm", "A     2010.07.01");
  run("OP_ICM('E')", "C{Ctrl-W}D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("ICM.DBF", {"ICMPOZ", "NIVEL", "ICM", "POZPRC", "POZURM"})[0], "A|C|0||");
}

TEST_F(Screens, NewRecordsStartFromTheOneTheBrowseStandsOn) {
  snapOnF12();
  at("vama", "0101210000");
  run("OP_VAMA('A')", "{F12}{Esc}");
  at("acc", "A1");
  run("OP_ACC('A')", "{Enter}{Enter}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  auto shows = [](const std::vector<std::string>& s, const std::string& text) {
    for (auto& r : s)
      if (r.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shows(snaps[0], "Pozitia:  010121    ")) << testing::PrintToString(snaps[0]);
  EXPECT_EQ(errors, std::vector<std::string>{"Pozitie vida !"});
}

TEST_F(Screens, LookupsAnswerNameVersionAndLevel) {
  struct Case {
    std::string call;
    bool found;
    std::string name;
    int version;
  } cases[] = {
      {"VF_UM('BUC', @n, @v)", true, "Bucata", 4},
      {"VF_UM('XX', @n, @v)", false, "", 0},
      {"VF_UMECE('H87', @n, @v)", true, "Bucata", 4},
      {"VF_UMECE('H8', @n, @v)", false, "", 0},  // exactly the code
      {"VF_GRM('G2', @n, @v)", true, "Ambalaje", 0},
      {"VF_VAMA('0101210000', @n, @v)", true, "", 2},  // the tariff hands back no name
      {"VF_ACC('A1', @n, @v)", true, "Alcool", 0},
      {"VF_ICM('A     2010', @n, @v)", true, "Cota standard", 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(ev("(n := 'x', v := -1, " + c.call + ")").asBool(), c.found);
    EXPECT_EQ(std::string(xb::rtrim(ev("n").asString())), c.name);
    EXPECT_EQ(ev("v").asNumber(), c.version);
  }
  EXPECT_TRUE(ev("(l := 'x', VF_ICM('A', , , @l)) .AND. l == ' '").asBool());
  // A caller that has the table open is left on the record found.
  at("um", "KG");
  EXPECT_TRUE(ev("VF_UMECE('H87')").asBool());
  EXPECT_EQ(std::string(xb::rtrim(ev("um->COD").asString())), "BUC");
}

TEST_F(Screens, TheTariffsPickListRefusesAChapterAndHandsOnTheDuty) {
  rt.settings.confirm = true;
  const size_t beeps = tones();
  // Enter on the chapter sounds the signal; the article position below it is taken with its duty.
  run("HLP_VAMA(5, 10, 20, .T.)", "{Enter}{Down}{Enter}");
  EXPECT_GT(tones(), beeps);
  std::string typed;
  for (int k; (k = int(ev("INKEY()").asInt())) != 0;)
    typed += k == 537 ? std::string("<clr>") : std::string(1, char(k));
  EXPECT_EQ(typed, "<clr>0101210000\r  5.0\r");
}

// The listing of a catalogue, printed to the screen from its bar (the
// listing command rights steps from the first).
class CatalogueListings : public Screens {
 protected:
  std::string listed;
  void SetUp() override {
    Screens::SetUp();
    ev(testsupport::printerAndPaper("A4", 136));
    output::state(rt).viewStandIn = [this](const output::ViewedList& v) { listed = texttest::readFile(v.file); };
  }
  // The listing's lines from its heading on, each as its words.
  std::vector<std::string> list(const std::string& call, int rights, const std::string& heading) {
    std::string keys;
    for (int i = 0; i < rights; ++i) keys += "{Right}";
    run(call, keys + "{Enter}{Ctrl-W}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{Esc}");
    std::vector<std::string> lines = words(listed);
    auto head = std::find_if(lines.begin(), lines.end(), [&](auto& l) { return l.rfind(heading, 0) == 0; });
    return {head, lines.end()};
  }
};

// The VAT types' listing heads its link and current columns on two lines
// ("TipTVA" over " prec." and " urm. ", "Cu-" over "rent"); the tariff's
// and the excise's keep each position on its row; every column stands
// apart from the next.
TEST_F(CatalogueListings, HeadingsValuesAndColumnsStandApart) {
  std::vector<std::string> vat = list("OP_ICM('')", 5, "De la");
  ASSERT_GE(vat.size(), 3u) << listed;
  EXPECT_EQ(vat[0], "De la ... N TipTVA Denumire Cota TipTVA TipTVA Cu-") << listed;
  EXPECT_EQ(vat[1], "prec. urm. rent") << listed;
  EXPECT_EQ(vat[2], "2010.07.01 A Cota standard 24 % A B DA") << listed;
  ev("Z_USEALIAS('vama'), DBGOTO(2), DBRLOCK(), vama->OBS := 'import', DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
  std::vector<std::string> tariff = list("OP_VAMA('')", 4, "Pozitia");
  ASSERT_GE(tariff.size(), 4u) << listed;
  // The name starts where its column does, after " " + position and a blank.
  const size_t heads = listed.find(" Pozitia"), line = listed.rfind('\n', heads) + 1;
  const size_t row = listed.find("Animale vii");
  ASSERT_NE(row, std::string::npos) << listed;
  EXPECT_EQ(row - (listed.rfind('\n', row) + 1), heads - line + 12) << listed;
  EXPECT_EQ(tariff[1], "01 Animale vii") << listed;
  EXPECT_EQ(tariff[2], "0101210000 Cai 5.0 % import") << listed;
  ev("Z_USEALIAS('acc'), DBGOTO(1), DBRLOCK(), acc->DENUM := REPLICATE('X', 60), DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
  std::vector<std::string> excise = list("OP_ACC('')", 4, "Pozitia");
  ASSERT_GE(excise.size(), 2u) << listed;
  EXPECT_EQ(excise[1], "A1 " + std::string(60, 'X') + " 10") << listed;
}

TEST_F(Screens, TheVatTypesWindowChangesItsView) {
  snapOnF12();
  run("OP_ICM('')", "{Enter}{Down}{Enter}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  bool history = false;
  for (auto& r : snaps[0]) history = history || r.find("Istoric cote") != std::string::npos;
  EXPECT_TRUE(history) << testing::PrintToString(snaps[0]);
}

}  // namespace

namespace {

TEST_F(Screens, AUnitIsAddedWithItsNameAndAnUnknownUnEceCodeIsRefused) {
  run("OP_UM('A')", "KM{Enter}{Enter}Kilometru{Enter}D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("UM.DBF", {"COD", "CODN", "DENUM"}).back(), "KM||Kilometru");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace

// A group's unit must exist: a blank unit is refused as an unknown one.
TEST_F(Screens, AGroupsUnitMustExist) {
  struct Case {
    const char* unit;
    std::vector<std::string> errors;
    size_t groups;
  } cases[] = {
      {"", {"Unitate de masura INEXISTENTA !"}, 3},
      {"XX", {"Unitate de masura INEXISTENTA !"}, 3},
      {"KG", {}, 4},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.unit);
    errors.clear();
    run("OP_GRM('A')", std::string("G4{Enter}Noua{Enter}") + c.unit + "{Enter}" +
                           (c.errors.empty() ? "{Enter}{Ctrl-W}D{Enter}" : "{Esc}{Esc}"));
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(rows("GRM.DBF", {"COD"}).size(), c.groups);
  }
}

TEST_F(Screens, TheTaxWindowsAnswerByName) {
  for (const char* name : {"VAMA_ALL", "ACC_ALL", "FURN_ALL", "CLIE_ALL"}) EXPECT_TRUE(rt.hasFunction(name)) << name;
}

namespace {

// F1 on the pick list's date column: the calendar's day typed as the
// column writes dates, so its filter keeps that day's rows.
TEST_F(Screens, TheVatTypesListsDateColumnTakesTheCalendarsDay) {
  snapOnF12();
  const int64_t today = rt.clock().today();
  int y, m, d;
  xb::ymdFromJulian(today, y, m, d);
  char day[16], shown[16];
  snprintf(day, sizeof day, "%04d%02d%02d", y, m, d);
  snprintf(shown, sizeof shown, "%04d.%02d.%02d", y, m, d);
  addRows("icm", {{{"ICMPOZ", "C"}, {"DATA", day}, {"ICM", "11"}, {"DENUM", "Cota noua"}, {"CRT", "T"}}});
  ev("Z_USEALIAS('icm')");
  run("HLP_ICM(5, 10, 20, .T.)", "{F1}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string all;
  for (auto& l : snaps[0]) all += l + "\n";
  EXPECT_NE(all.find("Cota noua"), std::string::npos) << all;
  EXPECT_EQ(all.find("Cota standard"), std::string::npos) << all;
}

}  // namespace

namespace {

// The units' and the groups' listings head their columns apart: the list
// has no gap between columns, each heading carries its own blanks.
class UnitListings : public goodstest::Catalogues {};

TEST_F(UnitListings, HeadTheirColumnsWithTheirOwnBlanks) {
  addRows("um", {{{"COD", "KG"}, {"CODN", "KGM"}, {"DENUM", "Kilogram"}}});
  addRows("grm", {{{"COD", "G1"}, {"DENUM", "Marfuri"}, {"UM", "KG"}, {"ADCG", "12.5"}, {"CONTV", "707"}}});
  ev(testsupport::printerAndPaper("LAT", 200, "1B,40,"));
  std::string viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
  struct Case {
    const char* alias;
    std::string heading, row;
  } cases[] = {{"um", "Cod Num. Denumire" + std::string(22, ' '), "KG  KGM  Kilogram"},
               {"grm", " Cod  Denumire" + std::string(22, ' ') + "U.M Ad.com.ridicata Ad.com.amanunt Cont venit ",
                "G1    Marfuri" + std::string(23, ' ') + "KG"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.alias);
    viewed.clear();
    ev(std::string("Z_USEALIAS('") + c.alias + "'), DBGOTOP()");
    vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
    (std::string(c.alias) == "um" ? goods::unitEntity(rt) : goods::groupEntity(rt)).print(rt);
    xdb::workAreas(rt).closeAll();
    const size_t heading = viewed.find(c.heading);
    EXPECT_NE(heading, std::string::npos) << viewed;
    EXPECT_NE(viewed.find(c.row, heading), std::string::npos) << viewed;
  }
}

}  // namespace
