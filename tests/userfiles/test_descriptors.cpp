// The descriptor list of a file: what it holds, when it is built, and a
// field table another process keeps locked.
#include "../frame/catalogue_fixture.h"
#include "fixture.h"
#include "frame/records.h"
#include "userfiles/descriptors.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Descriptors : public Installation {};

TEST_F(Descriptors, BuiltOnceFromTheFieldRows) {
  dbf::Table& f = openTable("cmpf");
  f.appendBlank();
  put(f, "COMP", "U3N");
  put(f, "TIPF", std::string(30, '~'));
  put(f, "FCALC", "LEN(U3A1) * 2");
  f.commit();
  f.unlockAll();
  xdb::workAreas(rt).closeAll();
  select("U3");
  Value list = fieldList(rt);
  ASSERT_EQ(list.arrayPtr()->items.size(), u3Fields().size());
  Value n = descriptorOf(rt, "u3n");
  ASSERT_TRUE(n.isArray());
  EXPECT_EQ(n.arrayPtr()->items.size(), fieldDesc::Count);
  auto at = [&](const Value& d, size_t i) { return frame::element(d, i + 1); };
  EXPECT_EQ(at(n, fieldDesc::Code).asString(), "U3N   ");
  EXPECT_EQ(at(n, fieldDesc::Width).asInt(), 8);
  EXPECT_EQ(at(n, fieldDesc::Decimals).asInt(), 2);
  EXPECT_EQ(at(n, fieldDesc::Column).asInt(), 4) << "its place in the table";
  // The calculation formula compiled, in the caller's terms.
  Value formulas = at(n, fieldDesc::Formulas);
  ASSERT_EQ(formulas.arrayPtr()->items.size(), 1u);
  rt.declarePublic("U3A1", Value::string("AB"));
  EXPECT_EQ(rt.evalBlock(frame::element(formulas.arrayPtr()->items[0], 2)).asInt(), 4);
  // The fields that begin the keys know their order.
  EXPECT_EQ(at(descriptorOf(rt, "U3A1"), fieldDesc::Order).asInt(), 1);
  EXPECT_TRUE(at(descriptorOf(rt, "U3A2"), fieldDesc::Order).isNil());
  EXPECT_EQ(bldIndOrd(rt)[0], "U3A1");
  EXPECT_TRUE(zModCimp(rt, "u3a21"));
  EXPECT_FALSE(zModCimp(rt, "U3N")) << "shown, not editable";
  // Built once: the same list until it is forgotten.
  EXPECT_EQ(fieldList(rt).arrayPtr(), list.arrayPtr());
  forgetDescriptors(rt, selectedSlot(rt));
  EXPECT_NE(fieldList(rt).arrayPtr(), list.arrayPtr());
}

TEST_F(Descriptors, ALockedFieldTableIsReportedNotTakenAsNoFields) {
  noScreenWaits();
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dbf::Table t(dir + "CMPS.DBF", dbf::OpenOptions{true, false});
    char c = t.lockTable() ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  // The retries run without waiting, and Abandon is chosen.
  rt.setClock(std::make_shared<fixture::FastClock>());
  select("U5");
  EXPECT_FALSE(cmpsBldCmpList(rt));
  EXPECT_TRUE(slotElement(rt, selectedSlot(rt), slotRec::Fields).isNil()) << "the next use tries again";
  EXPECT_EQ(messages, (std::vector<std::string>{"Descrierile de cimpuri nu pot fi blocate. Reveniti mai tirziu !"}));
  (void)!write(release[1], "x", 1);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(cmpsBldCmpList(rt));
  EXPECT_EQ(fieldList(rt).arrayPtr()->items.size(), u5Fields().size());
}

}  // namespace
}  // namespace userfilestest
