// Data directories left by processes killed while they appended records inside journal
// transactions (kept under data/, copied before use: opening changes them). Each holds a blank
// record that the table counts and no index knows, appended and not yet journaled. After the
// start's recovery every open must find every record in each index under its key, a read-only
// one (which changes nothing) included: the walk in each order gives all the records in key
// order, and a seek of each record's key finds the first record with that key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "catalogue_fixture.h"
#include "frame/catalogue.h"
#include "frame/journal.h"
#include "frame/tables.h"

using xb::Value;

namespace {

struct KilledCase {
  const char* dir;
  const char* mode;  // of the opens after the recovery: "R" sees the files as the recovery left them
};
void PrintTo(const KilledCase& c, std::ostream* os) { *os << c.dir << " " << c.mode; }

class KilledAppends : public fixture::DataDir, public ::testing::WithParamInterface<KilledCase> {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    namespace fs = std::filesystem;
    fs::copy(fs::path(FRAME_TEST_DATA) / GetParam().dir, dir, fs::copy_options::recursive);
    for (auto& e : fs::recursive_directory_iterator(dir))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    frame::loadCatalogue(rt, dir + "/");
  }

  // Every order of the alias's table against its records.
  void checkOrders(const std::string& alias) {
    SCOPED_TRACE(alias);
    rt.setVar("A", Value::string(alias));
    ev("DBSELECTAREA(A)");
    auto& w = xdb::workAreas(rt);
    dbf::Table& t = *w.area(w.areaOfAlias(alias))->table;
    ASSERT_GT(t.indexCount(), 0u);
    const uint32_t count = t.lastRec();
    for (size_t o = 1; o <= t.indexCount(); ++o) {
      SCOPED_TRACE(t.index(o).path());
      auto c = t.checkIndex(o);
      EXPECT_TRUE(c.ok) << c.problem;
      EXPECT_EQ(c.entries, count);
      std::vector<std::pair<std::string, uint32_t>> want;
      for (uint32_t r = 1; r <= count; ++r) {
        t.goTo(r);
        want.emplace_back(t.currentKey(o), r);
      }
      std::sort(want.begin(), want.end());
      rt.setVar("O", Value::integer(int64_t(o)));
      Value walked = ev("DBSETORDER(O), L := {}, DBEVAL({|| AADD(L, RECNO())}), L");
      std::vector<uint32_t> got;
      for (auto& v : walked.arrayPtr()->items) got.push_back(uint32_t(v.asInt()));
      std::vector<uint32_t> wantRecs;
      for (auto& e : want) wantRecs.push_back(e.second);
      EXPECT_EQ(got, wantRecs);
      // The first record of each key, as a seek of the key's value must find it.
      size_t missed = 0;
      for (size_t i = 0; i < want.size(); ++i) {
        if (i > 0 && want[i - 1].first == want[i].first) continue;
        rt.setVar("R", Value::integer(want[i].second));
        if (!ev("DBGOTO(R), K := &(INDEXKEY(0)), DBSEEK(K) .AND. RECNO() == R").asBool()) ++missed;
      }
      EXPECT_EQ(missed, 0u);
    }
  }
};

TEST_P(KilledAppends, RecoverWithEveryRecordInEachIndex) {
  for (const char* v : {"A", "O", "L", "R", "K", "M"}) rt.declarePublic(v, Value::integer(0));
  Value found = ev("Z_EXISTTRANSACTION('JURDOLMA')");
  ASSERT_TRUE(found.isLogical());
  if (found.asBool()) {
    ASSERT_TRUE(ev("Z_ROLLBACKTRANSACTION('JURDOLMA')").asBool());
  }
  // Twice: what the first open mended must stay so for the next.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    rt.setVar("M", Value::string(GetParam().mode));
    ASSERT_TRUE(ev("Z_USEALIAS({'art', 'lot'}, , M)").asBool());
    checkOrders("art");
    checkOrders("lot");
    xdb::workAreas(rt).closeAll();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledAppends,
                         ::testing::Values(KilledCase{"killed-append-1", "R"}, KilledCase{"killed-append-1", "S"},
                                           KilledCase{"killed-append-1", "E"}, KilledCase{"killed-append-2", "R"},
                                           KilledCase{"killed-append-2", "S"}, KilledCase{"killed-append-2", "E"}),
                         [](const auto& info) {
                           std::string n = std::string(info.param.dir) + "_" + info.param.mode;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
