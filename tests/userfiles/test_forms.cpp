// The save of a user-file record: the version read guards it, and the
// window's update hook runs inside the journal transaction, so that a hook
// that refuses, or a crash, leaves every table as it was.
#include <csignal>

#include "frame/entity.h"
#include "frame/journal.h"
#include "ops_fixture.h"
#include "userfiles/salrec.h"

namespace userfilestest {
namespace {

using namespace userfiles;

// Saves a U3 article whose window definition calls TESTHOOK, which writes a U5 price in the same
// transaction. The two tables must change together or not at all, and article() and price() read
// both back from disk to check it.
class Forms : public Operations {
 protected:
  void SetUp() override {
    Operations::SetUp();
    noScreenWaits();
    addRows("u5", {{{"SU5A1", "AAAA"}, {"SU5A2", "001"}, {"SU5B", "vechi"}}});
    define("3", "01", "Articol", {{"TIPF", "VMAS"}, {"OPER1", "TESTHOOK()"}});
    // The hook writes the price of the article once the article is written,
    // journaled as the transaction asks, and answers as the test says.
    rt.registerFunction("TESTHOOK", [this](xb::Runtime& rt, xb::Args&) {
      // The save calls the hook at several stages, told apart by X_SUBOPER. The message is left at
      // "<", and just when the variable exists, since only one test declares it.
      if (rt.getVar("X_SUBOPER").asString() == "<" && rt.isVariable("X_MESERR"))
        rt.setVar("X_MESERR", Value::string("*** mesaj lasat de actiune"));
      if (rt.getVar("X_SUBOPER").asString() != ">") return Value::logical(true);
      auto& areas = xdb::workAreas(rt);
      // The hook works on another table in the middle of a save, so the caller's area is noted
      // here and selected again before returning.
      const int caller = areas.currentArea();
      dbf::Table& u5 = *areas.area(frame::slotOf(rt, "u5"))->table;
      u5.goTop();
      // The record is entered in the journal before it is changed, so that a rollback can bring
      // back the old price.
      frame::writeTransaction(rt, "u5", u5.recno(), "E");
      EXPECT_TRUE(u5.lockRecord(u5.recno()));
      u5.putString(size_t(u5.fieldIndex("SU5B")), "nou");
      u5.commit();
      // Gives the kill test a stopping point after the price is on disk but before the hook has
      // answered.
      frame::crashpoint::pass();
      u5.unlockAll();
      areas.selectArea(caller);
      return Value::logical(hookAnswer);
    });
  }
  // Read through this at each call of the hook, so a test can change it after SetUp. The refusal
  // comes after the price has been committed, which is why it needs a rollback.
  bool hookAnswer = true;
  std::string price() {
    dbf::Table t(dir + "U5.DBF", dbf::OpenOptions{true, true});
    t.goTop();
    return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU5B")))));
  }
  // Joins the article's name and its NB_UPD version, so "unu/0" is the untouched record and
  // "schimbat/1" the same one after a single save.
  std::string article() {
    dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (t.getString(size_t(t.fieldIndex("SU3A1"))) == "AAAA")
        return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU3A21"))))) + "/" +
               std::to_string(int(t.getNumber(size_t(t.fieldIndex("NB_UPD")))));
    return "";
  }
  // The buffer of the article, read and changed, saved under window 1.
  bool editArticle(const std::string& name) {
    // The hook uses U5's area without checking that there is one, so the table has to be open
    // before the save.
    openTable("u5");
    onRecord("AAAA001");
    SalBuffer buffer(rt);
    salRead(rt);
    rt.setVar("U3A21", Value::string(frame::padded(name, 20)));
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("X_OPER", Value::string("E"));
    rt.declarePrivate("X_SUBOPER", Value::string(""));
    const bool saved = salSave(rt, 'E', 1, "Articol");
    xdb::workAreas(rt).closeAll();
    return saved;
  }
  bool journalLeft() { return access(frame::journalFile(rt, "JUR_M").c_str(), F_OK) == 0; }
};

TEST_F(Forms, AHookThatRefusesRollsBackEveryTable) {
  hookAnswer = false;
  EXPECT_FALSE(editArticle("schimbat"));
  EXPECT_EQ(article(), "unu/0");
  EXPECT_EQ(price(), "vechi") << "the hook's own write is undone too";
  EXPECT_FALSE(journalLeft());
  hookAnswer = true;
  // The same edit now succeeds and takes the version from 0 to 1, so the refused attempt did not
  // count as an update.
  EXPECT_TRUE(editArticle("schimbat"));
  EXPECT_EQ(article(), "schimbat/1");
  EXPECT_EQ(price(), "nou");
  EXPECT_FALSE(journalLeft());
}

TEST_F(Forms, TheHooksMessageStaysOnlyForASaveThatFailed) {
  // Each pass has its own empty X_MESERR. The hook fills it in both, so an empty text after the
  // good save means the save cleared it.
  for (bool answer : {true, false}) {
    hookAnswer = answer;
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("X_MESERR", Value::string(""));
    EXPECT_EQ(editArticle(answer ? "bun" : "refuzat"), answer);
    EXPECT_EQ(rt.getVar("X_MESERR").asString(), answer ? "" : "*** mesaj lasat de actiune");
  }
}

TEST_F(Forms, TheSecondOfTwoEditsWritesNothingAndSaysSo) {
  openTable("u5");
  onRecord("AAAA001");
  SalBuffer buffer(rt);
  salRead(rt);
  // Another process saves the same record meanwhile.
  const int rc = inChild([&] {
    xdb::workAreas(rt).closeAll();
    return editArticle("al doilea") ? 0 : 4;
  });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(article(), "al doilea/1");
  rt.setVar("U3A21", Value::string(frame::padded("primul", 20)));
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", Value::string("E"));
  rt.declarePrivate("X_SUBOPER", Value::string(""));
  messages.clear();
  EXPECT_FALSE(salSave(rt, 'E', 1, "Articol"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], frame::kEditAbandoned);
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(article(), "al doilea/1");
}

TEST_F(Forms, AKilledHookUpdateLeavesTheTablesWholeAfterRecovery) {
  const std::string keep = dir + "keep/";
  // Tables and their indexes are kept together, so every round starts from files that agree with
  // each other.
  std::system(("mkdir " + keep + " && cp " + dir + "U3.* " + dir + "U3A.NTX " + dir + "U5.* " + dir + "U5A.NTX " + keep)
                  .c_str());
  int killed = 0;
  // Each round kills the update one crash point later. The first round that runs to its end has
  // passed them all and stops the loop.
  for (long step = 1; step < 200; ++step) {
    std::system(("cp " + keep + "* " + dir).c_str());
    const int rc = inChild([&] {
      frame::crashpoint::arm(step);
      return editArticle("schimbat") ? 0 : 2;
    });
    // Death by the kill signal comes back as a negative number; 2 would mean a save that was
    // refused, which is not expected here.
    ASSERT_TRUE(rc == 0 || rc == -SIGKILL) << "step " << step << " rc " << rc;
    // The next process rolls the interrupted transaction back.
    if (journalLeft()) {
      const Value rb = frame::rollbackTransaction(rt, "JUR_M");
      ASSERT_TRUE(rb.isLogical() && rb.asBool()) << "step " << step;
      xdb::workAreas(rt).closeAll();
    }
    const std::string a = article(), p = price();
    // A mixed pair, such as "schimbat/1" with the price "vechi", fits neither state and fails.
    const bool before = a == "unu/0" && p == "vechi", after = a == "schimbat/1" && p == "nou";
    EXPECT_TRUE(before || after) << "step " << step << ": " << a << " " << p;
    if (rc == 0) {
      EXPECT_TRUE(after);
      break;
    }
    ++killed;
  }
  // Without this, crash points that never fired would let the test pass on its first round.
  EXPECT_GT(killed, 3);
}

}  // namespace
}  // namespace userfilestest
