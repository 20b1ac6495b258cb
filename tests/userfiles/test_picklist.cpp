// The pick list of a user file: its columns from field specifications or a
// help window, the record's key typed into the caller, Esc leaving the
// file where it was.
#include "console/keys.h"
#include "ops_fixture.h"
#include "userfiles/salhlp.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class PickList : public Operations {
 protected:
  void SetUp() override {
    Operations::SetUp();
    setField("U3A1", "FF", "XX");
    setField("U3A2", "FF", "XX");
    setField("U3A1", "TF", "Cod");
    setField("U3A2", "TF", "Nr");
    setField("U3A21", "TF", "Denumire");
    snapOnF12();
  }
  // The keys the list typed ahead, as text (537, the clearing key, as "^").
  std::string typed() {
    std::string out;
    for (int k; (k = int(ev("INKEY()").asInt())) != 0;) out += k == 537 ? std::string("^") : std::string(1, char(k));
    return out;
  }
};

TEST_F(PickList, TypesTheKeyOfTheRecordChosen) {
  struct Case {
    const char* name;
    std::function<Value()> columns;
    std::string keys, typed, shown, hidden;
  };
  auto spec = [](std::initializer_list<std::pair<const char*, Value>> items) {
    Value h = Value::newHash();
    for (auto& [k, v] : items) h.hashPtr()->at(Value::string(k)) = v;
    return h;
  };
  const std::vector<Case> cases = {
      {"the field marked as the key",
       [&] {
         Value a = Value::newArray();
         a.arrayPtr()->items = {Value::string("U3A1"), spec({{"CAMP", Value::string("U3A21")}, {"CHEIE", Value::logical(true)}})};
         return a;
       },
       "{Down}{F12}{Enter}", "^doi", "Denumire", "Nr"},
      {"a column set with a key expression",
       [&] {
         Value a = Value::newArray();
         a.arrayPtr()->items = {Value::string("U3A1"), Value::string("U3A2")};
         return rt.call("HLP_SALC", {Value::string("A"), a, Value::string("Coduri"), Value::string("U3A1+U3A2"), Value()});
       },
       "{Down}{Down}{F12}{Enter}", "^BBBB004", "Nr", "Denumire"},
      {"the file's help window", [] { return Value(); }, "{F12}{Enter}", "^AAAA001", "Cod", "Denumire"},
  };
  // Without a window number the list is the main help window, not a secondary one before it.
  define("2", "01", "Secundara", {{"TIPF", "h"}, {"OPER1", "U3A2"}});
  define("2", "02", "Ajutor", {{"TIPF", "H"}, {"OPER1", "U3A1+U3A2"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snaps.clear();
    openTable("u3");
    select("U3");
    const Value columns = c.columns();
    vt->type(c.keys);
    EXPECT_TRUE(hlpSal(rt, "U3", Value(), Value(), Value(), Value(), columns, true));
    EXPECT_EQ(typed(), c.typed);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_NE(snap(0).find(c.shown), std::string::npos) << snap(0);
    EXPECT_EQ(snap(0).find(c.hidden), std::string::npos) << snap(0);
    EXPECT_EQ(ev("X_INDEX").asInt(), userfiles::salFindex(rt, "U3")) << "the caller's selection back";
    xdb::workAreas(rt).closeAll();
  }
  // Esc chooses nothing and types nothing; an absent file is no list.
  openTable("u3");
  vt->type("{Down}{Esc}");
  EXPECT_FALSE(hlpSal(rt, "U3", Value(), Value(), Value(), Value(), Value(), true));
  EXPECT_EQ(typed(), "");
  EXPECT_FALSE(hlpSal(rt, "U4", Value(), Value(), Value(), Value(), Value(), true));
}

}  // namespace
}  // namespace userfilestest
