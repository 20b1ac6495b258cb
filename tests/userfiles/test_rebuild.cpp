// The structure rebuild: the table follows its field rows with its records,
// memos and indexes, and a kill at any step leaves the old or the new table
// whole once the next process has looked.
#include <csignal>

#include "fixture.h"
#include "frame/journal.h"
#include "userfiles/rebuild.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Rebuild : public Installation {
 protected:
  void SetUp() override {
    Installation::SetUp();
    addRows("u3", {{{"SU3A1", "BBBB"}, {"SU3A2", "002"}, {"SU3A21", "doi"}, {"SU3N", "12.5"}, {"SU3M", "memo doi"}},
                   {{"SU3A1", "AAAA"}, {"SU3A2", "001"}, {"SU3A21", "unu"}, {"SU3M", "memo unu"}},
                   {{"SU3A1", "CCCC"}, {"SU3A2", "003"}, {"SU3A21", "sters"}, {"*", ""}}});
  }
  // Widens U3A21 and adds U3Z: the field rows of the new structure.
  void changeFields() {
    dbf::Table& t = openTable("cmps");
    ASSERT_TRUE(t.lockTable());
    t.setOrder(1);
    ASSERT_TRUE(t.seek(frame::padded("U3A21", 6)));
    t.putNumber(size_t(t.fieldIndex("LGE")), 30);
    t.appendBlank();
    put(t, "COMP", "U3Z");
    put(t, "TIP", "N");
    t.putNumber(size_t(t.fieldIndex("LGE")), 5);
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  // What the table holds: structure, then records in order with their
  // memos and deleted marks, and whether its index agrees with it.
  std::string contents() {
    dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
    std::string out;
    for (size_t f = 0; f < t.fieldCount(); ++f) out += t.field(f).name + ":" + std::to_string(t.field(f).length) + " ";
    out += "|";
    t.setDeletedHidden(false);
    for (t.goTop(); !t.eof(); t.skip(1)) {
      out += t.deleted() ? "*" : "";
      out += std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU3A21"))))) + "/" +
             t.getMemo(size_t(t.fieldIndex("SU3M"))) + " ";
    }
    t.openIndex(dir + "U3A.NTX", [](dbf::Table& t) {
      return t.getString(size_t(t.fieldIndex("SU3A1"))) + t.getString(size_t(t.fieldIndex("SU3A2")));
    });
    dbf::IndexCheck c = t.checkIndex(1);
    out += c.ok ? "|index ok" : "|index: " + c.problem;
    return out;
  }
};

TEST_F(Rebuild, FollowsTheFieldRows) {
  const std::string before = contents();
  EXPECT_EQ(before,
            "SU3A1:4 SU3A2:3 SU3A21:20 SU3N:8 SU3D:8 SU3M:10 NB_UPD:3 |doi/memo doi unu/memo unu *sters/ |index ok");
  changeFields();
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  EXPECT_EQ(contents(),
            "SU3A1:4 SU3A2:3 SU3A21:30 SU3D:8 SU3M:10 SU3N:8 SU3Z:5 NB_UPD:3 |doi/memo doi unu/memo unu "
            "*sters/ |index ok");
  // The values came across, and the index finds them.
  ASSERT_TRUE(ev("Z_USEALIAS('u3')").asBool());
  EXPECT_TRUE(ev("DBSEEK('AAAA001')").asBool());
  EXPECT_EQ(ev("SU3A21").asString(), "unu" + std::string(27, ' '));
  EXPECT_EQ(ev("SU3Z").asInt(), 0);
  ev("DBSEEK('BBBB002')");
  EXPECT_DOUBLE_EQ(ev("SU3N").asNumber(), 12.5);
}

TEST_F(Rebuild, RefusedWhileAnotherProcessHasTheTable) {
  noScreenWaits();
  const std::string before = contents();
  changeFields();
  dbf::Table other(dir + "U3.DBF", dbf::OpenOptions{true, true});
  select("U3");
  EXPECT_FALSE(cmpsSalStr(rt));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Fisierul Articole este folosit. Structura nu a fost refacuta !");
  other.close();
  EXPECT_EQ(contents(), before);
}

TEST_F(Rebuild, AKillAtAnyStepLeavesOneWholeTable) {
  noScreenWaits();
  const std::string before = contents();
  changeFields();
  select("U3");
  const std::string keep = dir + "keep/";
  std::system(("mkdir " + keep + " && cp " + dir + "U3.* " + keep).c_str());
  std::string after;
  int killed = 0;
  for (long step = 1; step < 500; ++step) {
    // Each try starts from the old table; the child rebuilds it and dies at the step.
    std::system(("rm -f " + dir + "SALTMP* && cp " + keep + "* " + dir).c_str());
    const int rc = inChild([&] {
      frame::crashpoint::arm(step);
      return cmpsSalStr(rt) ? 0 : 2;
    });
    ASSERT_TRUE(rc == 0 || rc == -SIGKILL) << "step " << step << " rc " << rc;
    // The next process finishes what was planned.
    finishRebuilds(dir);
    const std::string now = contents();
    if (rc == 0) {
      after = now;
      break;
    }
    ++killed;
    const bool whole = now == before || now.find("SU3Z:5") != std::string::npos;
    EXPECT_TRUE(whole) << "step " << step << ": " << now;
    EXPECT_EQ(now.substr(now.find('|')), before.substr(before.find('|'))) << "step " << step;
  }
  EXPECT_GT(killed, 3);
  EXPECT_NE(after.find("SU3A21:30"), std::string::npos) << after;
}

}  // namespace
}  // namespace userfilestest
