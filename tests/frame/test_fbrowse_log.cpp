// A field-browse edit in a catalogued table goes through the operation
// log like every other update: one entry, opened and closed, naming the table.
#include <gtest/gtest.h>

#include "console/virtual_terminal.h"
#include "frame/oplog.h"
#include "frame/screen_glue.h"
#include "journal_fixture.h"
#include "xbase/text.h"

namespace {

using xb::Value;

class FieldBrowseLog : public fixture::JournalDir {
 protected:
  con::VirtualTerminal* vt = nullptr;
  void SetUp() override {
    JournalDir::SetUp();
    auto device = std::make_unique<con::VirtualTerminal>(25, 80);
    // The raw pointer is taken before the device is moved into the runtime; the test uses it to
    // type keys but does not own it.
    vt = device.get();
    frame::installConsole(rt, std::move(device));
    frame::logState(rt, Value::logical(true));
  }
  std::vector<std::string> logTexts() {
    std::vector<std::string> out;
    dbf::Table t(dir + "/ZLOG.DBF", dbf::OpenOptions{true, true});
    for (uint32_t r = 1; r <= t.lastRec(); ++r) {
      t.goTo(r);
      std::string all;
      // The fields of a record become one text, trimmed on the right and each followed by "|", so
      // a test can search the entry without knowing which field holds what.
      for (size_t f = 0; f < t.fieldCount(); ++f) all += std::string(xb::rtrim(t.raw(f))) + "|";
      out.push_back(all);
    }
    return out;
  }
};

TEST_F(FieldBrowseLog, EditIsLoggedUnderTheTableName) {
  ev("Z_USEALIAS('nomm'), DBSETORDER(1), DBSEEK('B2')");
  // The keys are queued before the browse starts: Enter opens the edit, Ctrl-Y clears the old
  // name, Ctrl-W saves the new one and Esc leaves the browse.
  vt->type("{Enter}{Ctrl-Y}Var stins{Ctrl-W}{Esc}");
  ASSERT_TRUE(ev("Z_FBROWSE('', 2, 2, 20, , '', , {'COD', {'DEN', 'Denumire', 'E'}})").asBool());
  frame::logClose(rt);
  EXPECT_EQ(ev("DEN").asString(), "Var stins           ");
  EXPECT_EQ(ev("NB_UPD").asInt(), 1);
  auto texts = logTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("Modificare Nomenclator"), std::string::npos) << texts[0];
  EXPECT_FALSE(ev("Z_LOG('?')").asBool()) << "the entry is closed";
}

}  // namespace
