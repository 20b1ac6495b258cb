// The definitions' numbers, computed counts, and the copy, move and clearing
// of a number with the fields' flags, whole or undone after a kill.
#include <signal.h>

#include "frame/journal.h"
#include "ops_fixture.h"
#include "userfiles/tflops.h"

namespace userfilestest {
namespace {

using namespace userfiles;

// Fixture of a file U3 with two windows, 03 and 05, and two lists. A test runs an operation on the
// runtime and then reads the tables back from disk. Position n of a field's FF text is its flag
// for window n, so an operation on a window has to change a definition in TFL.DBF and a character
// of every flagged field in CMPS.DBF together.
class Definitions : public Operations {
 protected:
  void SetUp() override {
    // GoogleTest calls only the most derived SetUp, so the base one has to be called by hand,
    // before the fields and definitions are added.
    Operations::SetUp();
    noScreenWaits();
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    // The X in position 3 puts U3A1 in window 03. U3A2 below is in window 03 and also in 04, which
    // has no definition: that extra flag must come through every operation unchanged.
    setField("U3A1", "FF", "  X  ");
    setField("U3A2", "FF", "  XX");
    setField("U3N", "FG", "  M");
    setField("U3N", "LL", "               ");
    define("2", "03", "Fereastra trei", {{"OPER1", "U3A1"}});
    define("2", "05", "Fereastra cinci", {});
    // List 16 is defined before list 02 on purpose of order: reads without an index return them as
    // 516, 502, and the counts test expects exactly that sequence.
    define("5", "16", "Lista 16", {});
    define("5", "02", "Lista doi", {});
    select("U3");
  }
  // "NR:DENUM:OPER1" of every definition of kind 2, and the FF flags of U3A1 and U3A2.
  std::string state() {
    // The runtime's work areas are closed before the tables are opened separately here. A test
    // that goes on after state() must therefore select U3 again before its next operation.
    xdb::workAreas(rt).closeAll();
    std::string out;
    {
      dbf::Table t(dir + "TFL.DBF", dbf::OpenOptions{true, true});
      // Only live definitions of kind 2 are listed, in record order, each followed by a blank. An
      // emptied window still shows, as "03:: ", while a deleted one disappears, so the text tells
      // clearing from deleting.
      for (t.goTop(); !t.eof(); t.skip(1))
        if (!t.deleted() && t.getString(size_t(t.fieldIndex("ORD"))) == "2")
          out += t.getString(size_t(t.fieldIndex("NR"))) + ":" +
                 std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("DENUM"))))) + ":" +
                 std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("OPER1"))))) + " ";
    }
    dbf::Table c(dir + "CMPS.DBF", dbf::OpenOptions{true, true});
    for (c.goTop(); !c.eof(); c.skip(1)) {
      const std::string comp(xb::rtrim(c.getString(size_t(c.fieldIndex("COMP")))));
      // Trailing blanks are trimmed, so only the flags up to the last X show: "  X  " gives U3A1[
      // X], and a field in no window gives U3A1[].
      if (comp == "U3A1" || comp == "U3A2") out += comp + "[" + std::string(xb::rtrim(c.getString(size_t(c.fieldIndex("FF"))))) + "]";
    }
    return out;
  }
};

TEST_F(Definitions, NumbersInTheirKindsRange) {
  // The cases sit on both sides of the limits: kind 2 takes 20 but not 21, and the blank kind
  // takes 02 but not 03. Kind 7 goes on from 09 with letters, 0A to 0J, so 0K and 10 are both
  // refused. A number needs its two characters, so "1" fails.
  struct Case {
    const char *ord, *nr;
    bool ok;
  } cases[] = {{"2", "01", true}, {"2", "20", true}, {"2", "21", false}, {"2", "0A", false}, {"3", "00", false},
               {"1", "99", true}, {"5", "0A", false}, {"5", "1", false},  {" ", "02", true},  {" ", "03", false},
               {"0", "03", true}, {"0", "04", false}, {"7", "0A", true},  {"7", "0J", true},  {"7", "0K", false},
               {"7", "10", false}, {"7", "09", true}, {"7", "00", false}};
  for (auto& c : cases) EXPECT_EQ(tflNumberValid(c.ord, c.nr), c.ok) << "'" << c.ord << "' " << c.nr;
}

TEST_F(Definitions, MovingAWindowMovesItsFlagsAndBlanksTheSource) {
  // The X at position 3 goes to position 5 in both fields, while U3A2 keeps its flag for 04: "
  // XX" becomes "   XX". The source keeps its record, with name and OPER1 blank.
  ASSERT_TRUE(tflOper(rt, "MUTARE", "2", "03", "05"));
  EXPECT_EQ(state(), "03:: 05:Fereastra trei:U3A1 U3A1[    X]U3A2[   XX]");
  select("U3");
  // A copy adds the destination's flag and leaves the source's: U3A1 goes from "    X" to "  X X".
  ASSERT_TRUE(tflOper(rt, "COPIERE", "2", "05", "03"));
  EXPECT_EQ(state(), "03:Fereastra trei:U3A1 05:Fereastra trei:U3A1 U3A1[  X X]U3A2[  XXX]");
  select("U3");
  // Clearing works on one number, so the destination is empty. Position 5 is blanked in both
  // fields and definition 05 stays as an empty record.
  ASSERT_TRUE(tflOper(rt, "GOLIRE", "2", "05", ""));
  EXPECT_EQ(state(), "03:Fereastra trei:U3A1 05:: U3A1[  X]U3A2[  XX]");
  select("U3");
  EXPECT_FALSE(tflOper(rt, "COPIERE", "2", "03", "03"));
  // As text "0A" sorts after "09" and before "10", so a plain string comparison against the limits
  // 01 and 20 would let it through.
  EXPECT_FALSE(tflOper(rt, "COPIERE", "2", "03", "0A")) << "a text that compares between the numbers";
  EXPECT_FALSE(tflOper(rt, "COPIERE", "2", "03", "07")) << "no definition 07";
  // The whole list is compared, so this also proves that the three successful operations above
  // gave no message.
  EXPECT_EQ(messages, (std::vector<std::string>{"Sursa = Destinatie", "Destinatie inexistenta !", "Destinatie inexistenta !"}));
}

TEST_F(Definitions, AMoveKilledAtAnyStepIsWholeOrUndone) {
  // Calling state() here also closes the work areas, so the files are not held open by the runtime
  // when they are copied aside below.
  const std::string before = state();
  const std::string after = "03:: 05:Fereastra trei:U3A1 U3A1[    X]U3A2[   XX]";
  const std::string keep = dir + "keep/";
  std::system(("mkdir " + keep + " && cp " + dir + "TFL* " + dir + "CMPS* " + keep).c_str());
  int killed = 0;
  // Each pass kills the move one step later than the pass before. The first step beyond the last
  // crash point lets the move finish, which ends the loop.
  for (long step = 1; step < 300; ++step) {
    // Every pass starts from the saved tables, since the pass before may have left them half
    // changed or already moved.
    std::system(("cp " + keep + "* " + dir).c_str());
    // The move runs in a child process, so the kill ends only the child and the test can examine
    // the files left behind. A refused move returns 2, which the assertion below does not accept.
    const int rc = inChild([&] {
      frame::crashpoint::arm(step);
      select("U3");
      return tflOper(rt, "MUTARE", "2", "03", "05") ? 0 : 2;
    });
    ASSERT_TRUE(rc == 0 || rc == -SIGKILL) << "step " << step << " rc " << rc;
    // The next start rolls an interrupted transaction back.
    const Value back = frame::rollbackTransaction(rt, "JUR_M");
    EXPECT_TRUE(back.isLogical() && back.asBool()) << "step " << step;
    const std::string now = state();
    // The rollback above has run after the finished move too, so this also checks that it leaves a
    // completed move alone.
    if (rc == 0) {
      EXPECT_EQ(now, after);
      break;
    }
    ++killed;
    // Killed once the journal ended, the move stands whole.
    EXPECT_TRUE(now == before || now == after) << "step " << step << ": " << now;
  }
  // Without this the test would pass with no kill at all: if the crash points never fired, step 1
  // would finish the move and leave the loop at once.
  EXPECT_GT(killed, 3);
}

TEST_F(Definitions, ComputedCountsAndWidths) {
  ASSERT_TRUE(tflRefr(rt));
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "TFL.DBF", dbf::OpenOptions{true, true});
  std::string out;
  for (t.goTop(); !t.eof(); t.skip(1))
    out += t.getString(size_t(t.fieldIndex("ORD"))) + t.getString(size_t(t.fieldIndex("NR"))) + "=" +
           std::to_string(int(t.getNumber(size_t(t.fieldIndex("NCOL"))))) + "/" +
           std::to_string(int(t.getNumber(size_t(t.fieldIndex("LAT"))))) + " ";
  // Window 3: U3A1 (4) and U3A2 (3) -> 2 fields, 7 + 2 + 1; list 16 is not counted.
  EXPECT_EQ(out, "203=2/10 205=0/0 516=0/0 502=0/0 ");
  // The three texts are all six characters wide: a doubtful value keeps its number and gains a
  // "?", and a zero shows as a dash.
  EXPECT_EQ(tflAfNCol("3", 39), "  39 ?");
  EXPECT_EQ(tflAfLat("2", 81), "  81 ?");
  EXPECT_EQ(tflAfLat("5", 0), "   -  ");
}

}  // namespace
}  // namespace userfilestest

namespace userfilestest {
namespace {

// The same data, worked through the screens. The keys are queued with vt->type first, because ev()
// runs the whole dialogue and returns only when it is over.
class Designer : public Definitions {};

TEST_F(Designer, AddsAnOperationOfItsKind) {
  // From here each {F12} among the typed keys adds one picture of the screen to snaps, in the
  // order typed.
  snapOnF12();
  // Adaugare / OPERATIE: a number, a name, saved; the new row in the designer.
  vt->type("{Right}{Right}{Right}{Right}{Enter}{Down}{Down}{Enter}07Calcul{Enter}{F12}{Ctrl-W}D{Enter}"
           "{Wait 1}{F12}{Esc}{Esc}{Esc}");
  select("U3");
  EXPECT_TRUE(ev("OP_TFL()").asBool());
  ASSERT_GE(snaps.size(), 1u);
  std::string first;
  // The rows are joined with line ends so that a searched text cannot match across two rows.
  for (auto& l : snaps[0]) first += l + "\n";
  EXPECT_NE(first.find("Tip/nr. : OPERATIE / 07"), std::string::npos) << first;
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "TFL.DBF", dbf::OpenOptions{true, true});
  std::string found;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (t.getString(size_t(t.fieldIndex("NR"))) == "07")
      found = t.getString(size_t(t.fieldIndex("FIS"))) + t.getString(size_t(t.fieldIndex("ORD"))) +
              t.getString(size_t(t.fieldIndex("TIP"))) + std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("DENUM")))));
  EXPECT_EQ(found, "U31OPERATIECalcul");
  if (snaps.size() >= 2) {
    std::string second;
    for (auto& l : snaps[1]) second += l + "\n";
    EXPECT_NE(second.find("Calcul"), std::string::npos) << second;
  }
}

TEST_F(Designer, ANumberOutOfItsKindsRangeIsRefused) {
  vt->type("{Right}{Right}{Right}{Right}{Enter}{Down}{Down}{Enter}0A{Esc}{Esc}{Esc}{Esc}");
  select("U3");
  ev("OP_TFL()");
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Valori admise: 01, ..., 99 !"), messages.end()) << testing::PrintToString(messages);
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "TFL.DBF", dbf::OpenOptions{true, true});
  // Deleted records are not skipped, so even a row added and then deleted again would fail.
  for (t.goTop(); !t.eof(); t.skip(1)) EXPECT_NE(t.getString(size_t(t.fieldIndex("NR"))), "0A");
}

TEST_F(Designer, TheListGroupsLayoutShowsTheGroupingFields) {
  define("5", "03", "Lista grupata", {{"GR1", "U3A1"}, {"GR2", "U3A2"}});
  snapOnF12();
  // Fereastra / Grupe listare, then back to the first layout (the pull-down opens on the one shown).
  vt->type("{Enter}{Down}{Enter}{Wait 1}{F12}{Enter}{Up}{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  select("U3");
  EXPECT_TRUE(ev("OP_TFL()").asBool());
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Grupa1"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("GrUt-Da"), std::string::npos) << snap(0);
  bool row = false;
  for (const std::string& l : snaps[0])
    row = row || (l.find("Lista grupata") != std::string::npos && l.find("U3A1") != std::string::npos &&
                  l.find("U3A2") > l.find("U3A1"));
  EXPECT_TRUE(row) << snap(0);
  EXPECT_NE(snap(1).find("GrUt-Da"), std::string::npos) << snap(1);
}

TEST_F(Designer, AListHeadingOfSeveralExpressionsIsTaken) {
  // Adaugare / LISTA: number, name, the groups of users, the heading of two pieces, the kind.
  vt->type("{Right}{Right}{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Down}{Enter}09Lista{Enter}{Enter}{Enter}"
           "'A';'B'{Enter}L{Ctrl-W}D{Enter}{Wait 1}{Esc}{Esc}{Esc}{Esc}{Esc}");
  select("U3");
  ev("OP_TFL()");
  // The semicolon between the two pieces must not count as an error in the formula. The heading is
  // then stored as typed, both pieces in OPER1.
  EXPECT_EQ(std::find(messages.begin(), messages.end(), "Formula eronata !"), messages.end())
      << testing::PrintToString(messages);
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "TFL.DBF", dbf::OpenOptions{true, true});
  std::string heading;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted() && t.getString(size_t(t.fieldIndex("ORD"))) == "5" && t.getString(size_t(t.fieldIndex("NR"))) == "09")
      heading = std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("OPER1")))));
  EXPECT_EQ(heading, "'A';'B'");
}

// A list without a name has no kind: one typed is refused.
TEST_F(Designer, AListWithoutANameTakesNoKind) {
  struct Case {
    const char* kind;
    bool refused;
    const char* saved;  // the kind stored, "-" when nothing is saved
  } cases[] = {{"L", true, "-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The messages of one case must not count for the next one.
    messages.clear();
    // Adaugare / LISTA: the number, no name, the groups of users and the heading left, the kind.
    vt->type(std::string("{Right}{Right}{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Down}{Enter}09{Enter}{Enter}"
                         "{Enter}{Enter}") +
             c.kind + "{Ctrl-W}D{Enter}{Wait 1}{Esc}{Esc}{Esc}{Esc}{Esc}");
    select("U3");
    ev("OP_TFL()");
    const bool refused = std::find(messages.begin(), messages.end(),
                                   "Valoare eronata !  Introduceti: L,C,E,X sau P") != messages.end();
    EXPECT_EQ(refused, c.refused) << testing::PrintToString(messages);
    xdb::workAreas(rt).closeAll();
    dbf::Table t(dir + "TFL.DBF", dbf::OpenOptions{true, true});
    // The dash stands for "no record", which a stored blank kind could not be confused with.
    std::string saved = "-";
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted() && t.getString(size_t(t.fieldIndex("ORD"))) == "5" && t.getString(size_t(t.fieldIndex("NR"))) == "09")
        saved = t.getString(size_t(t.fieldIndex("TIPL")));
    EXPECT_EQ(saved, c.saved);
  }
}

TEST_F(Designer, ACopiedWindowTakesItsFlagsAlong) {
  // Adaugare / Copiere of file window 03 as 07.
  vt->type("{Right}{Right}{Right}{Right}{Enter}{End}{Enter}07{Ctrl-W}D{Enter}{Wait 1}{Esc}{Esc}{Esc}");
  select("U3");
  ev("OP_TFL()");
  // Window 07 is the seventh position, so U3A1 goes from "  X" to "  X   X", and U3A2 from "  XX"
  // to "  XX  X".
  EXPECT_EQ(state(), "03:Fereastra trei:U3A1 05:Fereastra cinci: 07:Fereastra trei:U3A1 U3A1[  X   X]U3A2[  XX  X]");
}

TEST_F(Designer, AMoveAsksItsDestinationUnderTheWarning) {
  snapOnF12();
  // Operatii / Mutare of file window 03 to 05.
  vt->type("{Right}{Right}{Right}{Enter}{Down}{Enter}{Wait 1}{F12}05{Enter}{Wait 1}{Esc}{Esc}");
  select("U3");
  ev("OP_TFL()");
  // The picture is taken before 05 is typed, so it shows the warning and the source while the
  // destination is still being asked.
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("ATENTIE ! Operatie critica, in caz de incident restaurati !"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Sursa:     03--> Fereastra trei"), std::string::npos) << snap(0);
  EXPECT_EQ(state(), "03:: 05:Fereastra trei:U3A1 U3A1[    X]U3A2[   XX]");
}

TEST_F(Designer, ADeletedWindowTakesItsFlagsAlong) {
  // The first definition, file window 03: Stergere, answered yes.
  vt->type("{Right}{Right}{Right}{Right}{Right}{Enter}D{Enter}{Wait 1}{Esc}{Esc}");
  select("U3");
  ev("OP_TFL()");
  // Deleting blanks position 3 without closing the gap: U3A2 keeps its X at position 4, because
  // the other windows keep their numbers.
  EXPECT_EQ(state(), "05:Fereastra cinci: U3A1[]U3A2[   X]");
}

// The definition of the open tfl of key (file U3 + kind + number) made current.
void onDefinition(dbf::Table& t, const std::string& key) {
  // The seek needs the order whose key is file, kind and number, such as "U3504". It moves the
  // record pointer of t, and that is the record TFL_EDIT() then works on.
  t.setOrder(1);
  EXPECT_TRUE(t.seek("U3" + key)) << key;
}

TEST_F(Designer, APageBreakIsTypedAsDOrN) {
  define("5", "04", "Lista patru", {{"TIPL", "L"}});
  dbf::Table& t = openTable("tfl");
  select("U3");
  onDefinition(t, "504");
  snapOnF12();
  // To the first page break (name, groups of users, heading, kind, density, condition field, filter,
  // group): "X" refused when the form ends, then "D".
  vt->type("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}X{Ctrl-W}D{Ctrl-W}D{Enter}");
  EXPECT_TRUE(ev("TFL_EDIT()").asBool());
  EXPECT_NE(snap(0).find("Salt pagina dupa grupa ? [D,N]: N"), std::string::npos) << snap(0);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Valoare eronata !  Introduceti: D sau N"), messages.end())
      << testing::PrintToString(messages);
  xdb::workAreas(rt).closeAll();
  dbf::Table c(dir + "TFL.DBF", dbf::OpenOptions{true, true});
  std::string breaks;
  for (c.goTop(); !c.eof(); c.skip(1))
    if (c.getString(size_t(c.fieldIndex("ORD"))) == "5" && c.getString(size_t(c.fieldIndex("NR"))) == "04")
      for (const char* f : {"FF1", "FF2", "FF3"}) breaks += c.getLogical(size_t(c.fieldIndex(f))) ? "D" : "N";
  // Only the first break was typed, so FF1 alone is true and the other two stay N.
  EXPECT_EQ(breaks, "DNN");
}

TEST_F(Designer, AFileWindowStartingAtNoColumnShowsItBlank) {
  define("2", "07", "Fereastra sapte", {{"NFLUT", "4"}});
  dbf::Table& t = openTable("tfl");
  select("U3");
  snapOnF12();
  // Window 03 shown, then given column 3: name, groups of users, condition field, kind, start column.
  vt->type("{F12}{Enter}{Enter}{Enter}{Enter}{Enter}3{Ctrl-W}D{Enter}");
  onDefinition(t, "203");
  EXPECT_TRUE(ev("TFL_EDIT()").asBool());
  vt->type("{F12}{Esc}");
  onDefinition(t, "207");
  ev("TFL_EDIT()");
  ASSERT_EQ(snaps.size(), 2u);
  // The label is 16 characters long, so this cuts out the two characters of the column right after
  // it. A missing label gives "?", which matches neither expected value.
  auto after = [](const std::string& s) {
    const size_t at = s.find("Coloana inceput:");
    return at == std::string::npos ? std::string("?") : s.substr(at + 16, 2);
  };
  EXPECT_EQ(after(snap(0)), "  ") << snap(0);
  EXPECT_EQ(after(snap(1)), "4 ") << snap(1);
  xdb::workAreas(rt).closeAll();
  dbf::Table c(dir + "TFL.DBF", dbf::OpenOptions{true, true});
  // Starting at -1 keeps a definition that was not found apart from one stored with column 0.
  int start = -1;
  for (c.goTop(); !c.eof(); c.skip(1))
    if (c.getString(size_t(c.fieldIndex("ORD"))) == "2" && c.getString(size_t(c.fieldIndex("NR"))) == "03")
      start = int(c.getNumber(size_t(c.fieldIndex("NFLUT"))));
  EXPECT_EQ(start, 3);
}

}  // namespace
}  // namespace userfilestest
