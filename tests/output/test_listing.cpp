// Listings to list files: the exact bytes of columns, groups, totals,
// page breaks, page ranges, wrapped texts and form-feed plans.
#include "fixture.h"

namespace outtest {
namespace {

using xb::Value;

// Lines joined with CR LF, as the printer channel ends its rows.
std::string rows(std::initializer_list<std::string> lines) {
  std::string out;
  bool first = true;
  for (auto& l : lines) {
    if (!first) out += "\r\n";
    out += l;
    first = false;
  }
  return out;
}

class Listing : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    makeTable("ART",
              {dbf::charField("GRP", 1), dbf::charField("SUB", 1), dbf::charField("COD", 4), dbf::charField("DEN", 20),
               dbf::numField("QTY", 8, 2)},
              {{"A", "1", "X001", "Surub", 1.25},
               {"A", "1", "X002", "Piulita", 2.50},
               {"A", "2", "X003", "Saiba", 1.00},
               {"B", "1", "Y001", "Saiba", 4.00}});
    ev("cols := {Z_NEWPCOLUMN('Cod   ', {|| COD}), Z_NEWPCOLUMN('Denumire            ', {|| DEN}),"
       " Z_NEWPCOLUMN('   Cant', {|| QTY}, '9999.99')}");
  }
  // Runs a whole print of the object in o and gives the list file's bytes.
  std::string print(const std::string& name, bool summary = false) {
    EXPECT_TRUE(ev("Z_BEGPRINT(o)").asBool());
    ev(std::string("Z_REPORT(o, ") + (summary ? ".T." : ".F.") + ")");
    ev("Z_ENDPRINT(o)");
    return listFile(name);
  }
};

TEST_F(Listing, GroupWithTitleDetailsAndTotals) {
  ev("g := Z_NEWGROUP({|f, k| 'Grupa ' + k}, {|| 'Total'}, {|| GRP}, .F., {NIL, '', 0}, 1)");
  ev("o := Z_NEWPRINT('D', 'test', 'Lista', 'Firma', {'LISTA DE TEST'}, NIL, cols, {g}, 60, 0, 1, 2, 2)");
  EXPECT_EQ(print("TEST"), rows({"  Firma     TEST 15/03/2024 Pag.  1",
                                 "            LISTA DE TEST          ",
                                 "  Cod   Denumire               Cant",
                                 "",
                                 "  Grupa A",
                                 "",
                                 "  X001  Surub                  1.25",
                                 "  X002  Piulita                2.50",
                                 "  X003  Saiba                  1.00",
                                 "",
                                 "  Total                        4.75",
                                 "",
                                 "  Grupa B",
                                 "",
                                 "  Y001  Saiba                  4.00",
                                 "",
                                 "  Total Saiba                  4.00"}));
}

}  // namespace
}  // namespace outtest
