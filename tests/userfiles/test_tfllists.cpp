// The pick list of a file's definitions, typing the chosen number or marking
// it in a flag input, and the designer's listing of the named definitions.
#include "console/getfield.h"
#include "ops_fixture.h"
#include "output/output.h"
#include "userfiles/tfllst.h"

namespace userfilestest {
namespace {

using namespace userfiles;

// Covers the two uses of a file's definitions: hlpTfl, which lets the user pick one and either
// types its number or marks it in the active flag input, and the two tflPrint functions, which
// turn a definition into listing cells. SetUp gives U3 definitions of kinds 1, 2 and 5 for the
// tests to share; their numbers have gaps, so a row's place in the list differs from its number.
class DefinitionLists : public Operations {
 protected:
  void SetUp() override {
    Operations::SetUp();
    define("2", "03", "Fereastra trei", {{"TIP", "FISIER"}, {"TIPF", "H"}, {"OPER1", "U3A1+U3A2"}, {"NFLUT", "2"}});
    define("2", "05", "Fereastra cinci", {{"TIP", "FISIER"}, {"FILC", "U3A1"}, {"FILV", "'AAAA'"}});
    define("2", "07", "", {});
    define("5", "02", "Lista doi", {{"TIP", "LISTA"}, {"TIPL", "L"}, {"GR1", "U3A1"}, {"FF1", "T"}, {"FILT", "U3N > 1"}});
    define("5", "16", "Lista 16", {{"TIP", "LISTA"}, {"TIPL", "E"}, {"NFLUT", "3"}});
    define("1", "01", "Recalcul", {{"TIP", "OPERATIE"}, {"EXPL1", "Recalculeaza"}, {"EXPL2", "numarul"}, {"OPER2", "U3N := 1"},
                                   {"OPER3", "U3N := U3N + 1"}, {"OPER6", "Z_LOG('gata')"}});
    // The calls to hlpTfl name no file, so U3's definitions are reached through this selection.
    select("U3");
    snapOnF12();
  }
  // The keys the list typed ahead, as text (537, the clearing key, as "^").
  std::string typed() {
    std::string out;
    // Reads until INKEY answers 0, which also empties the buffer, so a later check sees only keys
    // typed after this one.
    for (int k; (k = int(ev("INKEY()").asInt())) != 0;) out += k == 537 ? std::string("^") : std::string(1, char(k));
    return out;
  }
};

TEST_F(DefinitionLists, ThePickListTypesTheNumberOfItsKindsDefinition) {
  // The list opens on 03 and Down moves to 05, so the typed text is the clearing key followed by
  // 05.
  vt->type("{Down}{Wait 1}{F12}{Enter}");
  EXPECT_TRUE(hlpTfl(rt, Value(), Value(), Value(), false, "2"));
  EXPECT_EQ(typed(), "^05");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Tipuri de ferestre fisier"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Fereastra trei"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Lista doi"), std::string::npos) << "only the kind asked for\n" << snap(0);
  vt->type("{Esc}");
  EXPECT_FALSE(ev("HLP_TFL(NIL, NIL, NIL, .F., '5')").asBool());
  EXPECT_EQ(typed(), "");
}

// From a flag input: opened on the number under the cursor; the choice marks
// its position when blank and leaves the cursor there.
TEST_F(DefinitionLists, FromAFlagInputTheChoiceIsMarked) {
  rt.settings.confirm = true;
  // Cursor and pos count from 0 while definitions count from 1: number 05 is marked at position 4.
  // With the cursor at 0 there is no definition 01 in kind 2, and the choice falls on 03, position
  // 2, whose M is kept. In the last case number 16 would need position 15, but the input is 15
  // wide with a last position of 14, so buffer and cursor stay as they were.
  const struct {
    const char* name;
    const char* kind;
    size_t cursor;
    const char* keys;
    std::string before, after;
    size_t pos;
  } cases[] = {
      {"opened on the number at the cursor", "2", 4, "{Enter}", "  X                 ", "  X X               ", 4},
      {"a marked number stays as it is", "2", 0, "{Enter}", "  M                 ", "  M                 ", 2},
      {"moved to another row", "2", 2, "{Down}{Enter}", "                    ", "    X               ", 4},
      {"beyond the input only beeps", "5", 0, "{Down}{Enter}", "               ", "               ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rt.declarePublic("FLAGS", Value::string(c.before));
    // The block reads FLAGS when called with NIL and stores into it otherwise.
    auto get = con::GetField::make(rt, 10, 10, ev("{|v| IIF(v == NIL, FLAGS, FLAGS := v)}"), "FLAGS", "@!");
    get->setFocus();
    get->setPos(c.cursor);
    // hlpTfl is not handed the input; it works on the active one set here, which is cleared again
    // before the next case makes its own.
    con::readState(rt).active = get;
    vt->type(c.keys);
    EXPECT_TRUE(hlpTfl(rt, Value(), Value(), Value(), true, c.kind));
    EXPECT_EQ(get->buffer(), c.after);
    EXPECT_EQ(get->pos(), c.pos);
    EXPECT_EQ(typed(), "") << "nothing typed";
    get->killFocus();
    con::readState(rt).active = nullptr;
  }
}

// A listing row's cells: the name column in pieces of its width, the
// expressions in lines of 112.
TEST_F(DefinitionLists, AListingRowShowsItsCharacteristicsAndExpressions) {
  // Cuts a cell into its lines without trailing blanks; an empty cell gives no lines at all, as
  // definition 16 expects for its expressions.
  auto lines = [](const std::string& cell, size_t width) {
    std::vector<std::string> out;
    for (size_t p = 0; p < cell.size(); p += width) out.push_back(std::string(xb::rtrim(cell.substr(p, width))));
    return out;
  };
  using Lines = std::vector<std::string>;
  // The key is file, kind and number run together: U3, 2 and 03 make U3203. Lines depend on what
  // the definition holds: window 03 with TIPF H has a type line, 05 without it has none. For the
  // operation, OPER2 and OPER3 both come under ART, and the FIS1 label is printed even though
  // OPER1 is not given.
  const struct {
    const char* key;
    Lines name, expressions;
  } cases[] = {
      {"U32" "03", {"Fereastra trei", "Nr. cimpuri: 0", "Latime:      0", "Tip fer.:    Ajutor", "Col.inceput: 2"},
       {"Cheie:      U3A1+U3A2"}},
      {"U32" "05", {"Fereastra cinci", "Nr. cimpuri: 0", "Latime:      0", "Col.inceput: 0"},
       {"FILT.-CIMP: U3A1   =", "     -VAL:  'AAAA'"}},
      {"U35" "02", {"Lista doi", "Lista", "Densitatea: 6 LPI", "Grupa1:  U3A1   Salt de pg: Da", "Nr. cimpuri: 0",
                   "Latime:      0"},
       {"FILT.-EXPR: U3N > 1"}},
      {"U35" "16", {"Lista 16", "Extras", "Nr.extras pe orizontala: 3", "Densitatea: 6 LPI", "Nr. cimpuri: 0"}, {}},
      {"U31" "01", {"Recalcul"},
       {"EXPL:       Recalculeaza", "            numarul", "FORM.-FIS1:", "     -ART:  U3N := 1",
        "            U3N := U3N + 1", "     -FIS2: Z_LOG('gata')"}},
  };
  dbf::Table& t = openTable("tfl");
  t.setOrder(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The print functions take only the runtime, so the record they describe is the one this seek
    // leaves current; it must come before both calls.
    ASSERT_TRUE(t.seek(c.key));
    EXPECT_EQ(lines(tflPrintCharacteristics(rt), 30), c.name);
    EXPECT_EQ(lines(tflPrintExpressions(rt), 112), c.expressions);
  }
}

}  // namespace
}  // namespace userfilestest
