// The pop-up of a user file lists its visible operations and runs the entry chosen.
#include "console/keys.h"
#include "fixture.h"
#include "userfiles/screens.h"

namespace userfilestest {
namespace {

class PullDown : public Installation {};

TEST_F(PullDown, ListsVisibleOperationsAndRunsTheChoice) {
  dbf::Table& t = openTable("tfl");
  auto op = [&](const char* nr, const char* name, const char* tipf) {
    t.appendBlank();
    put(t, "FIS", "U3");
    put(t, "ORD", "1");
    put(t, "NR", nr);
    put(t, "DENUM", name);
    put(t, "TIPF", tipf);
  };
  // Of these four rows, 02 is left out for its name in angle brackets and 03 for its TIPF of A; 01
  // and 04 are listed under their own numbers, not renumbered.
  op("01", "Recalculare", "");
  op("02", "<ascunsa>", "");
  op("03", "Automata", "A");
  op("04", "Inchidere", "");
  t.commit();
  xdb::workAreas(rt).closeAll();
  int runs = 0;
  // Stands in for the real run, so the test only counts the calls and checks that U3 is selected
  // while the operation runs.
  rt.replaceFunction("OP_SAL", [&](xb::Runtime& rt, xb::Args&) {
    ++runs;
    EXPECT_EQ(userfiles::selectedCode(rt), "U3");
    return Value::logical(true);
  });
  snapOnF12();
  // F12 captures the list before Enter runs its first entry, 01; the pop-up is still there after
  // the run, and Esc closes it.
  vt->type("{F12}{Enter}{Esc}");
  EXPECT_TRUE(ev("PullDwnOp (" + std::to_string(userfiles::salFindex(rt, "U3")) + ")").asBool());
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(snaps.size(), 1u);
  std::string all;
  for (auto& l : snaps[0]) all += l + "\n";
  EXPECT_NE(all.find("Articole"), std::string::npos) << all;
  EXPECT_NE(all.find("Operatia : 01 Recalculare"), std::string::npos) << all;
  EXPECT_NE(all.find("           04 Inchidere"), std::string::npos) << all;
  EXPECT_EQ(all.find("ascunsa"), std::string::npos);
  EXPECT_EQ(all.find("Automata"), std::string::npos);
  EXPECT_NE(all.find("Descriere: cimpuri"), std::string::npos) << all;
  // Nothing was selected before the call, hence 0.
  EXPECT_EQ(ev("X_INDEX").asInt(), 0) << "the selection is the caller's again";
}

}  // namespace
}  // namespace userfilestest
