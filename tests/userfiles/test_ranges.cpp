// The document-number ranges as the standard configuration describes their
// fields: a range left open (no last day) is entered through the form.
#include <fstream>

#include "ops_fixture.h"
#include "userfiles/salops.h"

namespace userfilestest {
namespace {

// The validation formula of a field row of the standard configuration.
std::string standardFval(const std::string& comp) {
  std::ifstream in(std::string(DOLMA_STANDARD) + "/cmps.rows");
  bool inRow = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("COMP: ", 0) == 0) inRow = line.substr(6) == comp;
    if (inRow && line.rfind("FVAL: ", 0) == 0) return line.substr(6);
  }
  return "";
}

const std::vector<Field>& rangeFields() {
  static const std::vector<Field> f = {{"X2A1", "D", 10, 0, "M", standardFval("X2A1")},
                                       {"X2A2", "D", 10, 0, "M", standardFval("X2A2")},
                                       {"X2B1", "C", 4, 0, "M", standardFval("X2B1")}};
  return f;
}

class Ranges : public Installation {
 protected:
  void declare(frame::Schema& s) override {
    Installation::declare(s);
    s.declare({.alias = "x2",
               .name = "X2",
               .path = "",
               .userName = "Numerotare documente",
               .open = "",
               .fields = structureOf(rangeFields()),
               .indexes = {{"X22", "SX2B1+DTOS(SX2A1)"}},
               .recordName = "Plaja"});
  }
  void SetUp() override {
    Installation::SetUp();
    writeFields(rangeFields());
    addRows("apl", {{{"CODE", "M"}}});
    addRows("tfl", {{{"FIS", "X2"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}},
                    {{"FIS", "X2"}, {"ORD", "3"}, {"NR", "01"}, {"DENUM", "Plaja de numere"}, {"TIPF", "VMA"}}});
    xdb::workAreas(rt).closeAll();
    frame::logState(rt, Value::logical(true));
  }
  std::vector<std::string> stored() {
    dbf::Table t(dir + "X2.DBF", dbf::OpenOptions{true, true});
    std::vector<std::string> out;
    for (t.goTop(); !t.eof(); t.skip(1)) {
      auto f = [&](const char* n) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(n))))); };
      if (!t.deleted()) out.push_back(f("SX2A1") + "|" + f("SX2A2") + "|" + f("SX2B1"));
    }
    return out;
  }
};

// The last day is left blank: the range stays open.
TEST_F(Ranges, ARangeLeftOpenIsEntered) {
  ASSERT_FALSE(standardFval("X2A2").empty());
  // "Adaugare", its record window; the first day, the last left blank, the journal; saved.
  vt->type("{Wait 1}{Right}{Right}{Right}{Enter}{Enter}01012026{Enter}{Wait 1}{Enter}{Wait 1}MV{Enter}{Wait 1}D{Enter}"
           "{Wait 1}{Esc}{Esc}{Esc}");
  select("X2");
  EXPECT_TRUE(userfiles::opSal(rt, "", "", false));
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(stored(), std::vector<std::string>{"20260101||MV"});
}

}  // namespace
}  // namespace userfilestest
