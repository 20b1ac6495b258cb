// The columns of a user file's browse by the kind of their field: an
// indexed text compared as stored, the value lists of a section and a date
// column; and the pick list's operations menu.
#include "console/keys.h"
#include "ops_fixture.h"
#include "userfiles/rebuild.h"
#include "userfiles/salhlp.h"
#include "userfiles/salops.h"

namespace userfilestest {
namespace {

using namespace userfiles;

// A file of units U4: a code, a name with an index of its own, a section
// and a date.
class Units : public Operations {
 protected:
  void declare(frame::Schema& s) override {
    Operations::declare(s);
    s.declare({.alias = "u4",
               .name = "U4",
               .path = "",
               .userName = "Unitati",
               .open = "",
               .fields = structureOf(fields()),
               .indexes = {{"U4A", "SU4A1"}, {"U4B", "SU4B"}},
               .recordName = "Unitate"});
  }
  static std::vector<Field> fields() {
    return {{"U4A1", "C", 3}, {"U4B", "T", 20}, {"U404", "C", 4}, {"U4D", "D", 10}};
  }
  void SetUp() override {
    Operations::SetUp();
    writeFields(fields());
    startUp();
    for (const char* f : {"U4A1", "U4B", "U404", "U4D"}) setField(f, "FF", "X");
    setField("U4A1", "TF", "Cod");
    setField("U4B", "TF", "Denumire");
    setField("U404", "TF", "Sect");
    setField("U4D", "TF", "Data");
    addRows("u4", {{{"SU4A1", "KGM"}, {"SU4B", "Kilogram"}, {"SU404", "S1"}, {"SU4D", "20260105"}},
                   {{"SU4A1", "MTK"}, {"SU4B", "Metru patrat"}, {"SU404", "S2"}, {"SU4D", "20260210"}},
                   {{"SU4A1", "MTQ"}, {"SU4B", "Metru cub"}, {"SU404", "S1"}, {"SU4D", "20260105"}},
                   {{"SU4A1", "MTR"}, {"SU4B", "Metru"}, {"SU404", "S2"}, {"SU4D", "20260105"}},
                   {{"SU4A1", "MIC"}, {"SU4B", "metru mic"}, {"SU404", "S1"}, {"SU4D", "20260105"}}});
    addRows("sect", {{{"COD", "S1"}, {"DENUM", "PRODUCTIE"}}, {{"COD", "S2"}, {"DENUM", "ATELIER"}}});
    xdb::workAreas(rt).closeAll();
    snapOnF12();
  }
  void window(const std::vector<std::pair<std::string, std::string>>& fields) {
    testsupport::Row row = {{"FIS", "U4"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}};
    for (auto& f : fields) row.push_back(f);
    addRows("tfl", {row});
    xdb::workAreas(rt).closeAll();
  }
  // The codes of the records the browse shows in snapshot i.
  std::string shown(size_t i) {
    std::string out;
    for (const char* c : {"KGM", "MTK", "MTQ", "MTR", "MIC"})
      if (snap(i).find(std::string(c) + "\xb3") != std::string::npos) out += std::string(c) + " ";
    return out;
  }
  void browse(const std::string& keys) {
    vt->type(keys);
    select("U4");
    EXPECT_TRUE(opSal(rt, "", "", false));
    xdb::workAreas(rt).closeAll();
  }
};

// An indexed name is sought and compared as it is stored: the window's
// condition and the letters typed in its column find the names written so.
TEST_F(Units, AnIndexedNameIsComparedAsStored) {
  window({{"FILC", "U4B"}, {"FILV", "'Metru'"}});
  browse("{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(shown(0), "MTK MTQ MTR ") << snap(0);
  snaps.clear();
  xdb::workAreas(rt).closeAll();
  {
    dbf::Table& t = openTable("tfl");
    ASSERT_TRUE(t.lockTable());
    for (t.goTop(); !t.eof(); t.skip(1)) t.deleteRecord();
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  window({});
  browse("{Wait 1}{Ctrl-Right}Me{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(shown(0), "MTK MTQ MTR ") << snap(0);
}

// F1 on the section column lists the sections and filters by the one
// chosen; on the date column the calendar puts the day chosen in the
// filter, written as the column writes it.
TEST_F(Units, TheSectionAndDateColumnsFilterByTheValueChosenFromTheirLists) {
  window({});
  // From the code: the section column before it, F1, the second section; then the
  // date column (the last), a year typed, F1, Enter: the day chosen replaces it.
  browse("{Wait 1}{Ctrl-Left}{F1}{Wait 1}{F12}{Down}{Enter}{Wait 1}{F12}{Ctrl-Y}"
         "{Ctrl-Left}2026{F1}{Wait 1}{F12}{Enter}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_NE(snap(0).find("ATELIER"), std::string::npos) << "the sections\n" << snap(0);
  EXPECT_EQ(shown(1), "MTK MTR ") << snap(1);
  EXPECT_NE(snap(2).find("ianuarie 2026"), std::string::npos) << "the calendar on the record's day\n" << snap(2);
  EXPECT_NE(snap(3).find("2026.01.05"), std::string::npos) << snap(3);
  EXPECT_EQ(shown(3), "KGM MTQ MTR MIC ") << snap(3);
}

// The pick list's F10 menu is wide enough for its title.
TEST_F(Units, ThePickListsOperationsMenuShowsItsTitleWhole) {
  addRows("tfl", {{{"FIS", "U4"}, {"ORD", "3"}, {"NR", "01"}, {"DENUM", "Fisa"}, {"TIPF", "V"}}});
  xdb::workAreas(rt).closeAll();
  openTable("u4");
  select("U4");
  vt->type("{F10}{Wait 1}{F12}{Esc}{Esc}");
  Value columns = Value::newArray();
  columns.arrayPtr()->items = {Value::string("U4A1"), Value::string("U4B")};
  EXPECT_FALSE(hlpSal(rt, "U4", Value(), Value(), Value(), Value(), columns, true));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Operatii/unitati"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("01 Fisa"), std::string::npos) << snap(0);
}

}  // namespace
}  // namespace userfilestest
