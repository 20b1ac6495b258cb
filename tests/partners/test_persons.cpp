// Persons driven through their browse on the virtual console: added, viewed
// with their firm's name and telephones, edited and deleted; opened from a
// firm's window, where a new person belongs to that firm; a save refused
// while another user changed the person's firm, and deletions refused while a
// document names the person.
#include "fixture.h"
#include "frame/entity.h"
#include "output/output.h"
#include "support/print_setup.h"

namespace {

using xb::Value;

class Persons : public partnerstest::PartnerScreens {
 protected:
  void SetUp() override {
    PartnerScreens::SetUp();
    addPlaces({{{"DENUM", "Turda"}, {"TARA", "RO"}, {"CODPOSTAL", "401001"}}});
    addRows("firm", {{{"COD", "0000123"},
                      {"INITIALE", "ALFA"},
                      {"LOCALITATE", "Cluj-Napoca"},
                      {"TEL1", "264111222"},
                      {"FAX", "264333"}},
                     {{"COD", "0000124"}, {"INITIALE", "BETA"}, {"LOCALITATE", "Turda"}}});
  }
  std::vector<std::string> persons() {
    return rows("PER.DBF", {"MARCA", "NUME", "LOCALITATE", "CODPOSTAL", "CODFIRMA", "NB_UPD"});
  }
};

TEST_F(Persons, APersonIsAddedViewedEditedAndDeletedThroughTheBrowse) {
  // Add: the locality brings its postal code (a full field moves on by itself).
  run("OP_PER()", "{Right}{Right}{Enter}{Ctrl-Y}P0001Ion Pop{Enter}Cluj-Napoca{Enter}{Ctrl-W}D{Enter}{Esc}");
  EXPECT_EQ(persons(), std::vector<std::string>{"P0001|Ion Pop|Cluj-Napoca|400001||0"});

  // Edit: the person joins a firm; a new locality brings its own postal code.
  run("OP_PER()", "{Right}{Enter}{Ctrl-Y}Ion Popescu{Enter}{Ctrl-Y}Turda{Enter}{Ctrl-W}D{Enter}{Esc}");
  EXPECT_EQ(persons(), std::vector<std::string>{"P0001|Ion Popescu|Turda|401001||1"});
  ev("Z_USEALIAS('per')");
  run("OP_PER('E')", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}0000123{Enter}{Ctrl-W}D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(persons(), std::vector<std::string>{"P0001|Ion Popescu|Turda|401001|0000123|2"});

  // View: the firm's name and telephones, the country's prefix before them.
  snapOnF12();
  run("OP_PER()", "{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  const std::string glass = shown(snaps[0]);
  EXPECT_NE(glass.find("VIZUALIZARE PERSOANA"), std::string::npos) << glass;
  EXPECT_NE(glass.find("--> ALFA"), std::string::npos) << glass;
  // Each number at its field's width, not drawn up to the one before it.
  EXPECT_NE(glass.find("40  -264111222" + std::string(6 + 2 + 15, ' ') + "  fax: 264333"), std::string::npos) << glass;

  // Delete.
  run("OP_PER()", "{Right}{Right}{Right}{Enter}D{Enter}{Esc}");
  EXPECT_TRUE(persons().empty());
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  auto entries = log();
  ASSERT_GE(entries.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(entries.end() - 4, entries.end()),
            (std::vector<std::string>{"A> Persoane", "E> Persoane", "E> Persoane", "S> Persoane"}));
}

TEST_F(Persons, FromAFirmsWindowOnlyItsPersonsAndANewOneBelongsToIt) {
  addRows("per", {{{"MARCA", "P0001"}, {"NUME", "Ana"}, {"CODFIRMA", "0000123"}},
                  {{"MARCA", "P0002"}, {"NUME", "Dan"}, {"CODFIRMA", "0000124"}}});
  ev("Z_USEALIAS('firm')");
  ASSERT_TRUE(ev("DBSEEK('0000123')").asBool());
  // The firm field cannot be entered: typing a code there changes nothing.
  snapOnF12();
  later();
  run("OP_PER('firm')",
      "{F12}{Right}{Right}{Enter}{Ctrl-Y}P0003Ion{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}0000124{Ctrl-W}D{Enter}{"
      "Esc}");
  xdb::workAreas(rt).closeAll();
  ASSERT_FALSE(snaps.empty());
  const std::string glass = shown(snaps[0]);
  EXPECT_NE(glass.find("Persoane / ALFA"), std::string::npos) << glass;
  EXPECT_NE(glass.find("Ana"), std::string::npos) << glass;
  EXPECT_EQ(glass.find("Dan"), std::string::npos) << glass;
  auto stored = rows("PER.DBF", {"MARCA", "NUME", "CODFIRMA"});
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored.back(), "P0003|Ion|0000123");
}

TEST_F(Persons, ASaveOrADeletionThatMustNotHappenWritesNothing) {
  addRows("per",
          {{{"MARCA", "P0001"}, {"NUME", "Ana"}, {"CODFIRMA", "0000123"}}, {{"MARCA", "P0002"}, {"NUME", "Dan"}}});
  addRows("tran", {{{"NR", "1"}, {"TIPFURN", "P"}, {"FURNIZOR", "P0002"}}});
  // Another user saves the person's firm between our reading and our saving.
  onF11 = [&] {
    otherProcess("FIRM.DBF", 1, [](dbf::Table& t) {
      t.putString(size_t(t.fieldIndex("TEL1")), "264999");
      t.putNumber(size_t(t.fieldIndex("NB_UPD")), 1);
    });
  };
  ev("Z_USEALIAS('per')");
  ASSERT_TRUE(ev("DBSEEK('P0001')").asBool());
  run("OP_PER('E')", "{Ctrl-Y}Ana Maria{F11}{Ctrl-W}D{Enter}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(errors, std::vector<std::string>{frame::kEditAbandoned});
  // A person a receipt names as its supplier stays.
  errors.clear();
  run("OP_PER()", "{Down}{Right}{Right}{Right}{Enter}D{Enter}{Esc}");
  EXPECT_EQ(errors, std::vector<std::string>{"Persoana existenta in Receptii. STERGERE ABANDONATA !"});
  EXPECT_EQ(rows("PER.DBF", {"MARCA", "NUME", "NB_UPD"}), (std::vector<std::string>{"P0001|Ana|0", "P0002|Dan|0"}));
}

}  // namespace

namespace {

// Ins on the name column turns its order off, so that a filter finds a
// name by any part of it; opened from a firm the window has no Ins.
TEST_F(Persons, InsOnTheNameColumnSwitchesToContains) {
  addRows("per", {{{"MARCA", "P0001"}, {"NUME", "Ana Maria"}, {"CODFIRMA", "0000123"}},
                  {{"MARCA", "P0002"}, {"NUME", "Dan"}, {"CODFIRMA", "0000123"}}});
  snapOnF12();
  struct Case {
    const char* open;
    const char* keys;
    bool found;
  } cases[] = {{"OP_PER()", "MARIA{Wait 1}{F12}{Esc}", false},
               {"OP_PER()", "{Ins}MARIA{Wait 1}{F12}{Esc}", true},
               {"OP_PER('firm')", "{Ins}MARIA{Wait 1}{F12}{Esc}", false}};
  ev("Z_USEALIAS('firm')");
  ASSERT_TRUE(ev("DBSEEK('0000123')").asBool());
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.open) + c.keys);
    snaps.clear();
    run(c.open, c.keys);
    ASSERT_EQ(snaps.size(), 1u);
    const std::string g = shown(snaps[0]);
    EXPECT_EQ(g.find("Ana Maria") != std::string::npos, c.found) << g;
    EXPECT_EQ(g.find("Dan "), std::string::npos) << g;
  }
}

// A person's envelope, called by name: the firm's postal address (its
// registered office when it has none) under the firm's and the person's
// names, or the home address; the county and country are the locality's. A
// person without a firm, or with a firm that does not exist, is told so and
// gets no envelope.
TEST_F(Persons, AnEnvelopeTakesTheFirmsAddressOrTheHomeOne) {
  addRows("loc", {{{"DENUM", "Dej"}, {"TARA", "RO"}, {"JUD", "CJ"}, {"CODPOSTAL", "405200"}}});
  addRows("firm", {{{"COD", "0000125"},
                    {"INITIALE", "GAMA"},
                    {"LOCALITATE", "Dej"},
                    {"CODPOSTAL", "405200"},
                    {"ADRS1", "Str. Sediu 1"},
                    {"ADRP1", "CP 12"},
                    {"ADRP2", "OP 1"}},
                   {{"COD", "0000126"},
                    {"INITIALE", "DELTA"},
                    {"LOCALITATE", "Dej"},
                    {"CODPOSTAL", "405200"},
                    {"ADRS1", "Str. Mare 2"},
                    {"ADRS2", "bl. 3"}}});
  addRows("per", {{{"MARCA", "P0001"}, {"NUME", "Ana"}, {"CODFIRMA", "0000125"}},
                  {{"MARCA", "P0002"}, {"NUME", "Dan"}, {"CODFIRMA", "0000126"}},
                  {{"MARCA", "P0003"},
                   {"NUME", "Ion Pop"},
                   {"LOCALITATE", "Dej"},
                   {"CODPOSTAL", "405201"},
                   {"ADR1", "Str. Casa 5"}},
                  {{"MARCA", "P0004"}, {"NUME", "Vlad"}, {"CODFIRMA", "0000999"}}});
  struct Case {
    const char* person;
    const char* kind;
    bool added;
    const char* message;
  } cases[] = {{"P0001", "firma", true, ""},
               {"P0002", "FIRMA", true, ""},
               {"P0003", "domiciliu", true, ""},
               {"P0003", "firma", false, "P0003 - Ion Pop nu are firma asociata !"},
               {"P0004", "firma", false, "0000999 firma inexistenta !"}};
  ev("Z_USEALIAS('per')");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.person) + " " + c.kind);
    errors.clear();
    ASSERT_TRUE(ev(std::string("DBSEEK('") + c.person + "')").asBool());
    EXPECT_EQ(ev(std::string("PER_PLIC('") + c.kind + "')").asBool(), c.added);
    EXPECT_EQ(errors, c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
  EXPECT_EQ(rows("PLIC.DBF", {"TIP", "INITIALE", "NUME", "CODPOSTAL", "LOCALITATE", "ADR1", "ADR2", "JUD", "TARA"}),
            (std::vector<std::string>{"D|GAMA|Ana|405200|Dej|CP 12|OP 1|CJ|RO",
                                      "D|DELTA|Dan|405200|Dej|Str. Mare 2|bl. 3|CJ|RO",
                                      "D||Ion Pop|405201|Dej|Str. Casa 5||CJ|RO"}));
}

// The simple list in the firm or the locality order of the browse (its
// column chosen before the list): that column is left out and the rows
// stand under it, although the work area has its own order back by then.
TEST_F(Persons, TheSimpleListInFirmOrLocalityOrderGroupsItsRowsUnderThatColumn) {
  addRows("per", {{{"MARCA", "P0001"}, {"NUME", "Ana"}, {"CODFIRMA", "0000124"}, {"LOCALITATE", "Turda"}},
                  {{"MARCA", "P0002"}, {"NUME", "Dan"}, {"CODFIRMA", "0000123"}, {"LOCALITATE", "Cluj-Napoca"}},
                  {{"MARCA", "P0003"}, {"NUME", "Ion"}, {"LOCALITATE", "Turda"}}});
  ev(testsupport::printerAndPaper("A4", 136));
  std::string viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
  struct Case {
    const char* order;
    const char* column;  // the keys that make its column current
    const char* left;    // the heading left out
    std::vector<std::string> groups;
  } cases[] = {{"firm", "{Ctrl-Right}", "Firma", {"-", "ALFA - 0000123", "BETA - 0000124"}},
               {"locality", "{Ctrl-Right}{Ctrl-Right}", "Localitatea", {"CLUJ-NAPOCA", "TURDA"}}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.order);
    viewed.clear();
    later();
    run("OP_PER()", std::string(c.column) + "{Right}{Right}{Right}{Right}{Enter}{Enter}{End}{Down}{Down}{Enter}{Ctrl-W}"
                    "{Wait 1}{Esc}{Esc}");
    std::vector<std::string> lines = words(viewed);
    auto heading = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("Marca ", 0) == 0; });
    ASSERT_NE(heading, lines.end()) << viewed;
    EXPECT_EQ(heading->find(c.left), std::string::npos) << *heading;
    // Each group's title, then its persons.
    std::vector<std::string> titles;
    for (auto it = heading + 1; it != lines.end(); ++it)
      if (it->rfind("P000", 0) != 0 && it->rfind("TOTAL", 0) != 0 && !it->empty()) titles.push_back(*it);
    EXPECT_EQ(titles, c.groups) << viewed;
  }
}

}  // namespace
