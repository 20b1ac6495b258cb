// Slots loaded from the installation, the selection, the code check, the
// pictures and the visibility of definitions by user group.
#include "fixture.h"
#include "frame/records.h"
#include "userfiles/sallib.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Slots : public Installation {};

TEST_F(Slots, LoadFromTheInstallation) {
  // Only the catalogued files keep their code; they carry the catalogue's titles.
  std::vector<std::string> codes;
  for (int n = 1; n <= slotCount(rt); ++n)
    if (!slotCode(rt, n).empty()) codes.push_back(slotCode(rt, n));
  EXPECT_EQ(codes, (std::vector<std::string>{"U3", "U5"}));
  const int u3 = salFindex(rt, "U3");
  EXPECT_EQ(slotTitle(rt, u3), "Articole");
  EXPECT_EQ(recordTitle(rt, u3), "Articol");
  EXPECT_EQ(salFindex(rt, "X2"), 0) << "an uncatalogued slot is never found";
  EXPECT_EQ(ev("GET_XFISOBJ('U5', 2)").asString(), "Preturi");

  // Selecting: X_FIL is the catalogue slot; no slot and a blank one give 0.
  EXPECT_EQ(ev("X_SETFIS(SAL_FINDEX('U3'))").asInt(), frame::slotOf(rt, "u3"));
  EXPECT_EQ(ev("X_INDEX").asInt(), u3);
  EXPECT_EQ(ev("X_SETFIS(0)").asInt(), 0);
  EXPECT_EQ(ev("X_SETFIS(2)").asInt(), 0) << "slot 2 (C3) is not catalogued";
}

TEST_F(Slots, CodeCheckFindsLiveRecordsAndRestoresTheSelection) {
  addRows("u5", {{{"SU5A1", "AAAA"}, {"SU5A2", "001"}, {"SU5B", "unu"}, {"NB_UPD", "7"}},
                 {{"SU5A1", "BBBB"}, {"SU5A2", "002"}, {"SU5B", "sters"}, {"*", ""}}});
  addRows("u3", {{{"SU3A1", "XXXX"}, {"SU3A2", "009"}}});
  select("U3");
  int version = -1;
  std::string message;
  EXPECT_TRUE(vfSal(rt, "U5", Value::string("AAAA/001"), &version, &message));
  EXPECT_EQ(version, 7);
  // A record title ending in "e" takes the feminine word.
  EXPECT_EQ(message, "Pozitie EXISTENTA in Preturi !");
  EXPECT_FALSE(vfSal(rt, "U5", Value::string("BBBB/002"), &version, &message)) << "a deleted record";
  EXPECT_EQ(version, 0);
  EXPECT_EQ(message, "Pozitie INEXISTENTA in Preturi !");
  EXPECT_FALSE(vfSal(rt, "X2", Value::string("A"), &version, &message)) << "an absent file";
  EXPECT_EQ(selectedCode(rt), "U3");
  // The script form hands the message back in an array.
  EXPECT_TRUE(ev("(m := {''}, VF_SAL('U5', 'AAAA/001', '', 0, m))").asBool());
  EXPECT_EQ(ev("m[1]").asString(), "Pozitie EXISTENTA in Preturi !");
  EXPECT_EQ(ev("X_INDEX").asInt(), salFindex(rt, "U3"));
}

TEST_F(Slots, Pictures) {
  auto d = [](const char* kind, int width, int dec) {
    return frame::arrayOf({Value::string("U3X   "), Value::string(kind), Value::integer(width), Value::integer(dec)});
  };
  struct Case {
    Value desc;
    const char* context;
    int width;
    std::string picture;
  } cases[] = {
      {d("C", 10, 0), "3", 6, "@S6 !!!!!!!!!!"},
      {d("C", 10, 0), "2", 6, "!!!!!!"},
      {d("T", 12, 0), "3", 8, "@xS8 XXXXXXXXXXXX"},
      {d("T", 12, 0), "2", 8, "@x XXXXXXXX"},
      {d("N", 8, 2), "2", 10, "9999999.99"},
      {d("N", 8, 0), "3", 5, "@S5 99999999"},
      {d("D", 10, 0), "3", 0, "@D"},
      {d("M", 60, 5), "3", 0, ""},
  };
  for (auto& c : cases) EXPECT_EQ(salPicture(rt, c.desc, c.context, c.width), c.picture) << c.picture;
}

TEST_F(Slots, VisibilityByUserGroup) {
  struct Case {
    const char* groups;
    const char* allowed;
    const char* denied;
    bool visible;
  } cases[] = {
      {"AB", "B", "A", true}, {"AB", "A", "A", false}, {"", "", "", true},   {"A", "", "A", false},
      {"A", "", "B", true},   {"C", "AB", "", false},  {"", "A", "", false},
  };
  for (auto& c : cases) {
    rt.declarePublic("Z_GRUPEUTIL", Value::string(c.groups));
    EXPECT_EQ(tflIsGrupeUtil(rt, c.allowed, c.denied), c.visible) << c.groups << "/" << c.allowed << "/" << c.denied;
  }
}

TEST_F(Slots, MenuTable) {
  // A bar command with no usable entry is left out; a file's entry opens its pop-up.
  Value bar = ev(
      "BLDMENU({{'M', 'Fisiere'}, {'2', 'U3'}, {'2', 'X2'}, {'C', 'Alta', .T., {|| 1}}, {'M', 'Gol'}, {'2', 'X1'}})");
  ASSERT_EQ(bar.arrayPtr()->items.size(), 1u);
  Value entries = frame::element(bar.arrayPtr()->items[0], 2);
  ASSERT_EQ(entries.arrayPtr()->items.size(), 2u);
  EXPECT_EQ(frame::element(entries.arrayPtr()->items[0], 1).asString(), "Articole");
  EXPECT_TRUE(frame::element(entries.arrayPtr()->items[0], 2).isBlock());
  EXPECT_EQ(ev("SAL_XFSCOUNT({'X2', 'U3', 'U5'})").asInt(), 2);
  EXPECT_EQ(ev("SAL_MENU_CALC_WIDTH({'U3', 'U5'}, 3)").asInt(), 8);
  try {
    ev("BLDMENU({{'2', 'U3'}})");
    ADD_FAILURE() << "a table not starting with a bar command";
  } catch (const xb::ProgramExit&) {
    EXPECT_EQ(frame::state(rt).endMessage, "in structura de meniu !");
  }
}

// The notes of Ctrl F1 are the user file J_ when it is installed: its
// browse through OP_SAL on its own slot, the caller's selection given back.
class Notes : public Installation {
 protected:
  void declare(frame::Schema& s) override {
    Installation::declare(s);
    s.declare({.alias = "j_", .name = "J_", .path = "", .userName = "Notite", .open = "",
               .fields = {dbf::charField("SJ_A", 10), dbf::numField("NB_UPD", 3)}, .indexes = {}});
  }
};

TEST_F(Notes, CtrlF1OpensTheNotesFileOnItsSlot) {
  std::vector<std::string> calls;
  rt.replaceFunction("OP_SAL", [&calls](xb::Runtime& rt, xb::Args& a) {
    calls.push_back(std::to_string(a.count()) + ":" + std::to_string(rt.getVar("X_INDEX").asInt()));
    return Value::logical(true);
  });
  ev("X_SETFIS(SAL_FINDEX('U3'))");
  EXPECT_TRUE(ev("XNOTITE()").asBool());
  EXPECT_EQ(calls, (std::vector<std::string>{"0:" + std::to_string(salFindex(rt, "J_"))}))
      << "the browse (no letter) with J_ selected";
  EXPECT_EQ(ev("X_INDEX").asInt(), salFindex(rt, "U3"));
  // With J_ already open it only beeps.
  ASSERT_TRUE(ev("Z_USEALIAS('j_')").asBool());
  EXPECT_TRUE(ev("XNOTITE()").asBool());
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Slots, TheRoutinesFormulasAndTemplatesCallAreRegistered) {
  for (const char* name :
       {"SAL_VALN", "SAL_VALD", "GET_NRC_P_MEMO", "TFL_EDIT", "TFL_ADD", "TFL_DELETE", "TFL_OPER", "TFL_ALL", "TFL_GETS",
        "X_EXPORTA", "X_EXPORTC", "MYFILTER", "BLD_FEXPLST", "CALCVALTOT", "XINDEXKEY", "BLDANTET", "BLD_FILTCB",
        "CMPS_GETS", "CMPS_RECOP", "CMPS_VERLAT", "CMPF_GETS"})
    EXPECT_TRUE(rt.hasFunction(name)) << name;
  // A few of them on this installation.
  noScreenWaits();
  select("U3");
  EXPECT_EQ(ev("XINDEXKEY({1, 6})").asString(), "SU3A1+STR(SU3N,8,2)");
  EXPECT_EQ(ev("BLD_FILTCB('')").typeLetter(), Value().typeLetter());
  rt.declarePublic("X_TOT", Value());
  ev("X_TOT := {'U3N', 0, 'S', 0}");
  ev("CALCVALTOT(X_TOT, 2)");
  EXPECT_DOUBLE_EQ(ev("CALCVALTOT(X_TOT, 3)").asNumber(), 5);
  rt.declarePublic("X_L", Value());
  rt.declarePublic("X_N", Value());
  EXPECT_FALSE(ev("BLDANTET(7, @X_L, @X_N)").asBool());
}

}  // namespace
}  // namespace userfilestest
