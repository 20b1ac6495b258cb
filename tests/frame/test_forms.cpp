// Forms on the virtual console: statuses and their colours, the rules for
// leaving invalid fields, dependents, the whole-form check, nested reads,
// the validation routines and the one-field parameter form.
#include <gtest/gtest.h>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/forms.h"
#include "frame/keys.h"
#include "frame/native.h"
#include "frame/window.h"
#include "screen_fixture.h"

namespace {

using con::GetPtr;
using frame::Window;
using xb::Value;

class FormTest : public screentest::ScreenTest {
 protected:
  std::vector<std::vector<std::string>> shots;  // the screen each time a key is awaited

  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    vt->set_mouse(false);
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime&, xb::Args& a) {
      if (a.str(0) == "<") shots.push_back(vt->lines());
      return Value();
    });
  }

  GetPtr field(const std::string& var, int row, int col, const std::string& pic, const std::string& post = "",
               int status = con::kGetNew) {
    GetPtr g = con::GetField::make(rt, row, col, ev("{|x| IIF(x == NIL, " + var + ", " + var + " := x)}"), var, pic);
    g->cargo = con::newGetCargo();
    g->setStatus(status);
    if (!post.empty()) g->postBlock = ev(post);
    return g;
  }
  Value sayItem(int row, int col, const std::string& expr) {
    Value s = Value::newArray();
    s.arrayPtr()->items = {Value::integer(row), Value::integer(col), ev(expr), Value()};
    return s;
  }
  Window form(const std::vector<Value>& items, const std::string& check = "") {
    Value list = Value::newArray();
    list.arrayPtr()->items = items;
    Window w = frame::newGetWindow(rt, Value::string(""), Value::integer(5), Value::integer(10), Value::integer(15),
                                   Value::integer(60), Value(), Value::integer(3), list, Value::newArray());
    if (!check.empty()) w.set(frame::winItem::KindExtra, ev(check));
    return w;
  }
  Value read(const Window& w, const std::string& keys) {
    vt->type(keys);
    return frame::popupWindow(rt, w);
  }
  bool shown(const std::string& text) {
    for (auto& s : shots)
      for (auto& l : s)
        if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string var(const char* n) { return rt.getVar(n).asString(); }
};

TEST_F(FormTest, FirstFieldSkippedStartsOnTheSecond) {
  rt.declarePublic("A", Value::string("xx"));
  rt.declarePublic("B", Value::string("   "));
  Window w = form({field("A", 1, 2, "XX", "", con::kGetSkipped)->self(), field("B", 2, 2, "XXX")->self()});
  EXPECT_TRUE(read(w, "abc{Enter}").isLogical());
  EXPECT_EQ(var("A"), "xx");
  EXPECT_EQ(var("B"), "abc");
}

TEST_F(FormTest, EnterOnTheLastFieldWithAMissingNameKeepsTheFocusAndTheError) {
  rt.declarePublic("C", Value::string("12"));
  rt.declarePublic("N", Value::string("     "));
  Window w = form({field("C", 1, 2, "XX")->self(), field("N", 2, 2, "XXXXX", "{|| Z__({|v| Z_VALNAME(v)})}")->self()});
  Value r = read(w, "{Enter}{Enter}{Enter}nume{Enter}");
  EXPECT_TRUE(shown("Lipseste denumirea !  ESC - abandon"));
  EXPECT_EQ(var("N"), "nume ");
  EXPECT_TRUE(r.asBool());
}

TEST_F(FormTest, DownLeavesAnInvalidFieldAndCtrlWSendsTheUserBack) {
  rt.declarePublic("Q", Value::integer(0));
  rt.declarePublic("T", Value::string("  "));
  Window w = form({field("Q", 1, 2, "999", "{|v| Z_VALRANGE(1, 10)}")->self(), field("T", 2, 2, "XX")->self()});
  // 50 is out of range: Down moves on anyway (after showing the error for a
  // second, which empties the keyboard); Ctrl-W finds the field and goes back.
  Value r = read(w, "50{Down}{Wait 2}ok{Ctrl-W}{Wait 2}{Ctrl-Y}7{Enter}{Ctrl-W}");
  EXPECT_TRUE(shown("Eroare interval: 1 - 10,  ESC - abandon"));
  EXPECT_TRUE(shown("Cimpuri necompletate sau eronate !  ESC - abandon"));
  EXPECT_EQ(rt.getVar("Q").asInt(), 7);
  EXPECT_EQ(var("T"), "ok");
  EXPECT_TRUE(r.asBool());
}

// What the user typed wrong is said: a date that is no date keeps the
// field (and is not stored blank), a letter in a number is refused aloud,
// and Ctrl-W names the field it goes back to by its label, not by the "="
// between the two.
TEST_F(FormTest, WrongInputsAreSaidAndCtrlWNamesTheFieldLeft) {
  rt.declarePublic("D", ev("CTOD('')"));
  rt.declarePublic("Q", Value::integer(0));
  rt.declarePublic("P", Value::string("   "));
  Window w = form({sayItem(1, 2, "'Data:'"), field("D", 1, 8, "@D")->self(), sayItem(2, 2, "'Cant.:'"),
                   field("Q", 2, 9, "999")->self(), sayItem(3, 2, "'Cod postal'"), sayItem(3, 12, "'='"), field("P", 3, 14, "XXX")->self()});
  // A full date leaves the field by itself.
  Value r = read(w, "31022026{Wait 1}{Ctrl-Y}01022026" "1a2{Ctrl-W}{Wait 2}{Wait 1}123{Enter}");
  EXPECT_TRUE(shown("Data eronata !  ESC - abandon"));
  EXPECT_TRUE(shown("Cimp numeric: tastati cifre !"));
  EXPECT_TRUE(shown("Cimpuri necompletate sau eronate !  ESC - abandon"));
  EXPECT_TRUE(shown("Cimp necompletat: Cod postal  ESC - abandon"));
  EXPECT_EQ(ev("DTOS(D)").asString(), "20260201");
  EXPECT_EQ(rt.getVar("Q").asInt(), 12);
  EXPECT_EQ(var("P"), "123");
  EXPECT_TRUE(r.asBool());
}

// The field Ctrl-W named, filled by the list its entry opens (which sets
// the value itself, as the print dialog's destination does), is no longer
// named as empty on the bottom line.
TEST_F(FormTest, AFieldNamedAtCtrlWAndFilledByItsListIsNoLongerNamed) {
  rt.declarePublic("C", Value::string("  "));
  rt.declarePublic("P", Value::string("     "));
  auto dest = field("P", 2, 14, "XXXXX");
  dest->preBlock = ev("{|g| IIF(EMPTY(P), P := 'ECRAN', NIL), .T.}");
  Window w = form({sayItem(1, 2, "'Cod:'"), field("C", 1, 8, "XX", "", con::kGetValid)->self(),
                   sayItem(2, 2, "'Destinatia:'"), dest->self()});
  Value r = read(w, "{Ctrl-W}{Wait 2}{Enter}");
  // Every screen awaiting a key once the field is filled holds no name.
  int filled = 0;
  for (auto& shot : shots) {
    std::string all;
    for (auto& l : shot) all += l + "\n";
    if (all.find("ECRAN") == std::string::npos) continue;
    ++filled;
    EXPECT_EQ(all.find("Cimp necompletat"), std::string::npos) << all;
  }
  EXPECT_GE(filled, 1);
  EXPECT_EQ(var("P"), "ECRAN");
  EXPECT_TRUE(r.asBool());
}

// A field after a separator ("-" between two dates) is named by the label
// of its row, not by the separator.
TEST_F(FormTest, CtrlWNamesAFieldAfterASeparatorByItsRowsLabel) {
  rt.declarePublic("D1", ev("CTOD('01/02/2026')"));
  rt.declarePublic("D2", ev("CTOD('')"));
  Window w = form({sayItem(1, 2, "'Perioada:'"), field("D1", 1, 13, "@D", "", con::kGetValid)->self(),
                   sayItem(1, 23, "'-'"), field("D2", 1, 24, "@D")->self()});
  read(w, "{Ctrl-W}{Wait 2}{Esc}");
  EXPECT_TRUE(shown("Cimp necompletat: Perioada  ESC - abandon"));
  EXPECT_FALSE(shown("Cimp necompletat: -"));
}

TEST_F(FormTest, StatusColours) {
  rt.declarePublic("A", Value::string("a"));
  auto g = field("A", 1, 2, "X");
  struct Case {
    int status;
    bool blind;
    const char* colour;
  };
  // Palette 3: SELECTED N/GR, UNSELECT W/N, LOCKED N/W, BLIND B/B.
  for (Case c :
       {Case{con::kGetNew, false, "N/GR"}, Case{con::kGetInvalid, false, "N/GR"}, Case{con::kGetValid, false, "W/N"},
        Case{con::kGetSkipped, false, "N/W"}, Case{con::kGetValid, true, "B/B"}}) {
    g->setStatus(c.status);
    g->setCargoAt(con::cargoItem::Blind, Value::logical(c.blind));
    g->row = 1, g->col = 2;
    Window w = form({g->self()});
    frame::createWindow(rt, w);
    EXPECT_EQ(at(w.originRow() + 1, w.originCol() + 2), screentest::attr(c.colour)) << c.status << c.blind;
    frame::destroyWindow(rt, w);
  }
}

TEST_F(FormTest, SetGetStatusAnswersThePreviousAndRecolours) {
  rt.declarePublic("A", Value::string("a"));
  auto g = field("A", 1, 2, "X");
  Window w = form({g->self()});
  frame::createWindow(rt, w);
  rt.setVar("G", g->self());
  EXPECT_EQ(ev("Z_SETGETSTATUS(G, 3)").asInt(), 1);
  EXPECT_EQ(at(w.originRow() + 1, w.originCol() + 2), screentest::attr("W/N"));
  EXPECT_EQ(ev("Z_SETGETSTATUS(G, 4, .T.)").asInt(), 3);
  EXPECT_EQ(at(w.originRow() + 1, w.originCol() + 2), screentest::attr("W/N")) << "not redisplayed";
  frame::destroyWindow(rt, w);
}

TEST_F(FormTest, ChangingACodeRepaintsItsNameAndRechecksDependents) {
  rt.declarePublic("COD", Value::string("A"));
  rt.declarePublic("QTY", Value::integer(5));
  rt.declarePublic("NCHECK", Value::integer(0));
  auto code = field("COD", 1, 2, "X");
  auto qty = field("QTY", 2, 2, "99", "{|v| NCHECK := NCHECK + 1, Z_VALID(COD <> 'B' .OR. v < 3, 'prea mult')}",
                   con::kGetValid);
  Value name = sayItem(1, 6, "{|| IIF(COD == 'A', 'Alfa ', 'Beta ')}");
  rt.setVar("SNAME", name);
  rt.setVar("GQTY", qty->self());
  code->setCargoAt(con::cargoItem::Dependents, ev("{{|| SNAME}, {|| GQTY}}"));
  Window w = form({code->self(), name, qty->self()});
  vt->type("{Ctrl-Y}B{Wait 2}{Esc}");
  frame::popupWindow(rt, w);
  // Before Esc: the name shows Beta and the dependent quantity became invalid.
  bool beta = false;
  for (auto& s : shots)
    if (s[size_t(w.originRow() + 1)].find("Beta") != std::string::npos) beta = true;
  EXPECT_TRUE(beta);
  EXPECT_TRUE(shown("prea mult"));
  EXPECT_EQ(qty->status(), con::kGetInvalid);
  EXPECT_EQ(code->status(), con::kGetInvalid) << "the code's own check fails with the dependent's error";
  EXPECT_GE(rt.getVar("NCHECK").asInt(), 1);
}

TEST_F(FormTest, FailingWholeFormCheckGoesBackToTheFirstField) {
  rt.declarePublic("A", Value::string(" "));
  rt.declarePublic("B", Value::string(" "));
  rt.declarePublic("NFORM", Value::integer(0));
  Window w = form({field("A", 1, 2, "X")->self(), field("B", 2, 2, "X")->self()}, "{|| NFORM := NFORM + 1, NFORM > 1}");
  // The first Ctrl-W is refused by the check: typing goes to the first field again.
  Value r = read(w, "xy{Ctrl-W}z{Ctrl-W}");
  EXPECT_TRUE(r.asBool());
  EXPECT_EQ(var("A"), "z");
  EXPECT_EQ(var("B"), "y");
  EXPECT_EQ(rt.getVar("NFORM").asInt(), 2);
}

// With a mouse, the status line's "|<", "<", ">" and ">|" go to the first, previous, next
// and last field as Home, Up, Down and End do; a click on another field puts the reader
// at the clicked column of that field.
TEST_F(FormTest, StatusLineButtonsMoveBetweenFieldsAndAClickKeepsItsColumn) {
  for (const char* v : {"A", "B", "C"}) rt.declarePublic(v, Value::string("......"));
  vt->set_mouse(true);
  frame::mouseRestart(rt);
  auto make = [&] {
    return form({field("A", 1, 2, "XXXXXX")->self(), field("B", 2, 2, "XXXXXX")->self(),
                 field("C", 3, 2, "XXXXXX")->self()});
  };
  read(make(), "{Esc}");
  ASSERT_FALSE(shots.empty());
  const std::string status = shots.front().back();
  auto at = [&](const std::string& text) {
    size_t c = status.find(" " + text + " ");
    EXPECT_NE(c, std::string::npos) << text << " on " << status;
    std::string p = std::to_string(shots.front().size() - 1) + "," + std::to_string(c + 1);
    return "{LeftDown " + p + "}{LeftUp " + p + "}{Wait 0.5}";
  };
  // Fields at screen rows 7, 8, 9 from column 13; a pause after each click tells it from a double one.
  Value r = read(make(), at(">|") + "c" + at("|<") + "a" + at(">") + "b" + at("<") + "x" +
                             "{LeftDown 9,16}{LeftUp 9,16}{Wait 0.5}q{Ctrl-W}");
  EXPECT_TRUE(r.asBool());
  EXPECT_EQ(var("A"), "x.....");
  EXPECT_EQ(var("B"), "b.....");
  EXPECT_EQ(var("C"), "c..q..");
}

TEST_F(FormTest, EscWarnsAndAbandons) {
  rt.declarePublic("A", Value::string("old"));
  Window w = form({field("A", 1, 2, "XXX")->self()});
  Value r = read(w, "ne{Esc}");
  EXPECT_FALSE(r.asBool());
  EXPECT_TRUE(shown("ESC apasat => Abandon"));
  EXPECT_EQ(var("A"), "old");
}

TEST_F(FormTest, NestedReadFromAnF1ActionKeepsTheOuterRead) {
  rt.declarePublic("A", Value::string("  "));
  rt.declarePublic("B", Value::string("  "));
  auto outer = field("A", 1, 2, "XX");
  auto inner = field("B", 1, 2, "XX");
  rt.setVar("GIN", inner->self());
  outer->setCargoAt(con::cargoItem::F1Action,
                    ev("{|| Z_POPUPWINDOW(Z_NEWGETWINDOW('', 8, 20, 12, 40, , 3, {GIN}, {})), A := B}"));
  Window w = form({outer->self()});
  Value r = read(w, "{F1}in{Enter}{Enter}");
  EXPECT_TRUE(r.asBool());
  EXPECT_EQ(var("B"), "in");
  EXPECT_EQ(var("A"), "in");
}

// A repaint of the form while it is read, from a global key's action or from
// Ctrl-L, leaves every field under its label, however many times it comes;
// and the form read again afterwards still places them there.
TEST_F(FormTest, RepaintsDuringTheReadKeepTheFieldsUnderTheirLabels) {
  frame::NativeScope scope(rt);
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::nativeBlock(rt, [](xb::Runtime& rt) {
                                                       frame::redrawWindow(rt, frame::activeWindow(rt));
                                                       return Value();
                                                     })));
  rt.declarePublic("COD", Value::string("    "));
  rt.declarePublic("NUME", Value::string("      "));
  rt.declarePublic("ORAS", Value::string("     "));
  Window w = form({sayItem(1, 2, "'Cod:'"), field("COD", 1, 9, "XXXX")->self(), sayItem(2, 2, "'Nume:'"),
                   field("NUME", 2, 9, "XXXXXX")->self(), sayItem(3, 2, "'Oras:'"), field("ORAS", 3, 9, "XXXXX")->self()});
  // The labels on the window's rows 7 to 9 (client rows 1 to 3), each value seven columns after its label.
  auto expectPlaced = [&](const std::vector<std::string>& glass, const std::vector<std::string>& values) {
    const char* labels[] = {"Cod:   ", "Nume:  ", "Oras:  "};
    for (size_t k = 0; k < values.size(); ++k) {
      const std::string& line = glass[7 + k];
      const size_t at = line.find(labels[k]);
      ASSERT_NE(at, std::string::npos) << line;
      EXPECT_EQ(line.substr(at, 7 + values[k].size()), labels[k] + values[k]) << line;
    }
  };
  for (const char* repaint : {"{F12}", "{Ctrl-L}", "{F12}{F12}{Ctrl-L}{F12}"}) {
    SCOPED_TRACE(repaint);
    shots.clear();
    Value r = read(w, std::string("A1{Enter}") + repaint + "Ion{Enter}" + repaint + "Iasi" + repaint + "{Ctrl-W}");
    EXPECT_TRUE(r.asBool());
    EXPECT_EQ(var("COD"), "A1  ");
    EXPECT_EQ(var("NUME"), "Ion   ");
    EXPECT_EQ(var("ORAS"), "Iasi ");
    ASSERT_FALSE(shots.empty());
    expectPlaced(shots.back(), {"A1  ", "Ion   ", "Iasi "});
    for (size_t i = 1; i < w.items().arrayPtr()->items.size(); i += 2) {
      GetPtr g = con::getOf(w.items().arrayPtr()->items[i]);
      EXPECT_EQ(g->row, int(i / 2) + 1);
      EXPECT_EQ(g->col, 9);
    }
    rt.setVar("COD", Value::string("    "));
    rt.setVar("NUME", Value::string("      "));
    rt.setVar("ORAS", Value::string("     "));
  }
}

TEST_F(FormTest, ValidationRoutines) {
  rt.declarePublic("D", Value::date(0));
  auto g = field("D", 1, 2, "");
  con::readState(rt).active = g;
  rt.setVar("D", ev("STOD('20240230')"));
  EXPECT_FALSE(ev("Z_VALDATE()").asBool());
  EXPECT_EQ(g->errorText(), "Data eronata !  ESC - abandon");
  EXPECT_TRUE(ev("Z_VALDATE(STOD('20240229'))").asBool());
  rt.setVar("D", Value::integer(11));
  EXPECT_FALSE(ev("Z_VALRANGE(1, 10)").asBool());
  EXPECT_EQ(g->errorText(), "Eroare interval: 1 - 10,  ESC - abandon");
  rt.setVar("D", Value::integer(10));
  EXPECT_TRUE(ev("Z_VALRANGE(1, 10)").asBool());
  EXPECT_FALSE(ev("Z_VALNAME('   ')").asBool());
  EXPECT_EQ(g->errorText(), "Lipseste denumirea !  ESC - abandon");
  EXPECT_FALSE(ev("Z_VALID(.F., 'gresit')").asBool());
  EXPECT_EQ(g->errorText(), "gresit");
  EXPECT_TRUE(ev("Z_VALID(.T., 'nu')").asBool());
  EXPECT_EQ(ev("Z__(5)").asInt(), 5);
  con::readState(rt).active = nullptr;
}

TEST_F(FormTest, ParameterFormWidthFollowsThePictureOrFifty) {
  int width = 0;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime& rt, xb::Args&) {
    if (!width) width = (int)(rt.evalText("Z_ACTWINDOW()[5] - Z_ACTWINDOW()[3] + 1").asInt());
    return Value();
  });
  struct Case {
    const char* call;
    int width;
  } cases[] = {
      {"Z_GETPARAM(@P, , 'Eticheta')", 50 + 5 + 8 + 1},  // no picture: a field of 50
      {"Z_GETPARAM(@P, , 'Eticheta', , , '@!')", 20 + 5 + 8 + 1},
      {"Z_GETPARAM(@P)", 50 + 4},
  };
  for (auto& c : cases) {
    rt.declarePublic("P", Value::string(std::string(20, 'a')));
    width = 0;
    vt->type("{Enter}");
    EXPECT_TRUE(ev(c.call).asBool()) << c.call;
    EXPECT_EQ(width, c.width) << c.call;
  }
}

TEST_F(FormTest, ParameterFormReturnsTheValueAndReportsBadExpressions) {
  rt.declarePublic("P", Value::string("abc  "));
  vt->type("{Ctrl-Y}xyz{Enter}");
  EXPECT_TRUE(ev("Z_GETPARAM(@P, 'Titlu', 'Cod', , 'LEN(TRIM(SPARAM)) > 0')").asBool());
  EXPECT_EQ(var("P"), "xyz  ");
  // The validation refuses an empty value: Enter stays, Esc abandons.
  vt->type("{Ctrl-Y}{Enter}{Esc}{Wait 2}");
  EXPECT_FALSE(ev("Z_GETPARAM(@P, 'Titlu', 'Cod', , 'LEN(TRIM(SPARAM)) > 0')").asBool());
  EXPECT_EQ(var("P"), "xyz  ");
  // A bad expression ends the program, naming the argument.
  EXPECT_EQ(endOf([&] { ev("Z_GETPARAM(@P, 'T', 'L', , 'LEN(')"); }),
            "1:parametru formula validare, functia: z_GParam()");
  EXPECT_EQ(endOf([&] { ev("Z_GETPARAM(@P, 'T', 'L', 5)"); }), "1:parametru formula ajutor, functia: z_GParam()");
  EXPECT_EQ(endOf([&] { ev("Z_GETPARAM(@P, 5)"); }), "1:parametru titlu, functia: z_GParam()");
}

}  // namespace
