// Localities, counties and countries driven on the virtual console: adding
// and editing through the forms (a country brings its time offset and takes
// the county away), refused deletions, and the current time abroad.
#include "fixture.h"
#include "output/output.h"
#include "partners/places.h"
#include "support/print_setup.h"

#include <algorithm>

namespace {

using xb::Value;

class Places : public partnerstest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    addRows("tari", {{{"COD", "RO"}, {"DENUM", "Romania"}, {"PREFIX", "40"}},
                     {{"COD", "A"}, {"DENUM", "Austria"}, {"PREFIX", "43"}, {"DECORA", "-1"}}});
    addRows("jud", {{{"COD", "CJ"}, {"DENUM", "Cluj"}, {"RES", "Cluj-Napoca"}}});
    addRows("loc", {{{"DENUM", "Cluj-Napoca"}, {"TARA", "RO"}, {"JUD", "CJ"}, {"CODPOSTAL", "400001"}}});
  }
  void at(const std::string& alias, const std::string& key) {
    ev("Z_USEALIAS('" + alias + "')");
    ASSERT_TRUE(ev("DBSEEK('" + key + "')").asBool()) << alias << " " << key;
  }
};

TEST_F(Places, AddEditAndDeleteLocalities) {
  // A new locality is in Romania: its county is asked, its time offset is not.
  run("OP_LOC('A')", "Turda{Enter}{Enter}CJ401001{Enter}264{Enter}N{Enter}D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("LOC.DBF", {"DENUM", "TARA", "JUD", "CODPOSTAL", "PREFIX", "DECORA", "NB_UPD"}),
            (std::vector<std::string>{"Cluj-Napoca|RO|CJ|400001||0|0", "Turda|RO|CJ|401001|264|0|0"}));
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  // Moved abroad it loses its county and takes the country's offset.
  at("loc", "Turda");
  run("OP_LOC()", "{Right}{Enter}{Ctrl-Y}A{Enter}{Ctrl-W}D{Enter}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("LOC.DBF", {"DENUM", "TARA", "JUD", "DECORA", "NB_UPD"})[1], "Turda|A||-1|1");
  // An unknown country and an existing name are refused in the form.
  errors.clear();
  run("OP_LOC('A')", "Turda{Enter}{Esc}");
  run("OP_LOC('A')", "Dej{Enter}{Ctrl-Y}X{Enter}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("LOC.DBF", {"DENUM"}).size(), 2u);

  // Deleting a locality named by a firm, a county or a person is refused.
  addRows("firm", {{{"COD", "0000001"}, {"INITIALE", "ALFA"}, {"LOCALITATE", "Turda"}}});
  struct Case {
    std::string locality, error;
  } cases[] = {
      {"Turda", "Localitate existenta in Firme. STERGERE ABANDONATA !"},
      {"Cluj-Napoca", "Localitate existenta in Judete. STERGERE ABANDONATA !"},
  };
  for (auto& c : cases) {
    errors.clear();
    at("loc", c.locality);
    run("OP_LOC()", "{Right}{Right}{Right}{Enter}D{Enter}{Esc}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
  }
  EXPECT_EQ(rows("LOC.DBF", {"DENUM"}).size(), 2u);
}

TEST_F(Places, CountiesAndCountriesNamedByALocalityStay) {
  struct Case {
    std::string run, alias, key, error;
  } cases[] = {
      {"OP_JUD()", "jud", "CJ", "Judet existent in Localitati. STERGERE ABANDONATA !"},
      {"OP_TARI()", "tari", "RO ", "Tara existenta in Localitati. STERGERE ABANDONATA !"},
  };
  for (auto& c : cases) {
    errors.clear();
    at(c.alias, c.key);
    run(c.run, "{Right}{Right}{Right}{Enter}D{Enter}{Esc}");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
  }
  // A country no locality names goes, with its log entry.
  at("tari", "A  ");
  run("OP_TARI()", "{Right}{Right}{Right}{Enter}D{Enter}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(rows("TARI.DBF", {"COD"}), std::vector<std::string>{"RO"});
}

// F10 runs the installation's operations on localities: those of the
// browse ("O") there, those of the forms ("A") in the edit and add forms.
TEST_F(Places, F10RunsTheInstallationsOperationsOnLocalities) {
  addCommands({{"ALOC_1", "R := R + TRIM(LOC_DENUM)\r\n"}, {"OLOC_1", "R := R + '+'\r\n"}});
  rt.declarePublic("R", Value::string(""));
  run("OP_LOC()", "{Right}{Enter}{F10}{Enter}{Esc}{Ctrl-Right}{F10}{Enter}{Esc}");
  EXPECT_EQ(rt.getVar("R").asString(), "Cluj-Napoca+");
  run("OP_LOC('A')", "Dej{Enter}{F10}{Enter}{Esc}");
  EXPECT_EQ(rt.getVar("R").asString(), "Cluj-Napoca+Dej");
}

TEST_F(Places, TheTimeAbroad) {
  struct Clock : xb::Clock {
    double seconds() override { return 3 * 3600 + 10 * 60; }
  };
  rt.setClock(std::make_shared<Clock>());
  EXPECT_EQ(partners::oraCur(rt, -5), "22:10");
  EXPECT_EQ(partners::oraCur(rt, 0), " 3:10");
  EXPECT_EQ(partners::oraCur(rt, 21), " 0:10");
  EXPECT_EQ(ev("ORACUR(2)").asString(), " 5:10");
}

}  // namespace

// A place's pick list offers its edits only from a form field, and only to
// a user who may write the table: the F10 menu lists what the Alt keys do.
TEST_F(Places, PickListsOfferTheirEditsFromAFormToAWriter) {
  snapOnF12();
  rt.declarePublic("P", Value::string(std::string(20, ' ')));
  const std::string view = "Vizualizare            Alt V", edit = "Modificare             Alt M",
                    add = "Adaugare               Alt A";
  struct Case {
    const char* name;
    const char* list;
    bool fromForm, readOnly;
    std::vector<std::string> offered;
  } cases[] = {
      {"localities from a form", "HLP_LOC(5, 10, 20, .T.)", true, false, {view, edit, add}},
      {"localities from no form", "HLP_LOC(5, 10, 20, .T.)", false, false, {view}},
      {"localities in a read-only run", "HLP_LOC(5, 10, 20, .T.)", true, true, {view}},
      {"counties from a form", "HLP_JUD(5, 10, 20, .T.)", true, false, {view}},
      {"countries from a form", "HLP_TARI(5, 10, 20, .T.)", true, false, {view, add}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    snaps.clear();
    if (c.readOnly) ev("Z_SETACCESMODE('R')");
    if (c.fromForm)
      run(std::string("Z_GETPARAM(@P, 'T', 'Cod', '") + c.list + "')", "{F1}{F10}{F12}{Esc}{Esc}{Esc}");
    else
      run(c.list, "{F10}{F12}{Esc}{Esc}");
    if (c.readOnly) ev("Z_SETACCESMODE('W')");
    ASSERT_EQ(snaps.size(), 1u);
    const std::string glass = [&] {
      std::string g;
      for (auto& r : snaps[0]) g += r + "\n";
      return g;
    }();
    for (const std::string& item : {view, edit, add}) {
      const bool wanted = std::find(c.offered.begin(), c.offered.end(), item) != c.offered.end();
      EXPECT_EQ(glass.find(item) != std::string::npos, wanted) << item << "\n" << glass;
    }
  }
}

// The simple list in the country order of the browse: no country column, the
// localities under their country's name and telephone prefix.
TEST_F(Places, TheSimpleListInCountryOrderGroupsTheLocalitiesUnderTheirCountry) {
  addRows("loc", {{{"DENUM", "Viena"}, {"TARA", "A"}}, {{"DENUM", "Turda"}, {"TARA", "RO"}, {"JUD", "CJ"}}});
  ev(testsupport::printerAndPaper("A4", 136));
  std::string viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
  later();
  run("OP_LOC()", "{Ctrl-Right}{Right}{Right}{Right}{Right}{Enter}{Enter}{End}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{Esc}{Esc}");
  std::vector<std::string> lines = words(viewed);
  auto heading = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("Localitate ", 0) == 0; });
  ASSERT_NE(heading, lines.end()) << viewed;
  EXPECT_EQ(*heading, "Localitate Judet Cod postal Prefix");
  std::vector<std::string> body;
  for (auto it = heading + 1; it != lines.end(); ++it)
    if (!it->empty() && it->find("TOTAL") == std::string::npos) body.push_back(*it);
  EXPECT_EQ(body, (std::vector<std::string>{"Tara: AUSTRIA Prefix tara: 43", "Viena", "Tara: ROMANIA Prefix tara: 40",
                                            "Cluj-Napoca Cluj 400001", "Turda Cluj"}))
      << viewed;
}
