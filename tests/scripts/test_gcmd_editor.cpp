// The editor of general commands: the exchange text, the checks of codes
// and applications, and the window driven on the virtual console (add,
// and edit inside the program).
#include <sys/stat.h>
#include <unistd.h>

#include "frame/records.h"
#include "gcmd_fixture.h"
#include "gcmdedit/gcmdlib.h"
#include "frame/window.h"
#include "services/common.h"
#include "xbase/text.h"

namespace {

using texttest::readFile;
using texttest::writeFile;
using xb::Value;

using GcmdEditor = gcmdtest::GcmdScreens;
using gcmdtest::Cmd;

}  // namespace

TEST_F(GcmdEditor, TheExchangeTextRoundTripsAndRefusesWhatIsNotOne) {
  buffer("IFAC01", "MC        ", "N");
  rt.setVar("GCMD_NUME", Value::string(frame::padded("Import facturi", 30)));
  rt.setVar("GCMD_EXPL2", Value::string(frame::padded("a doua linie", 50)));
  rt.setVar("GCMD_CMD", Value::string("#PAC_INCEPUT\r\nX := 1\r\n#SFIRSIT_\r\n"));
  const std::string text = gcmdedit::expStr(rt);
  EXPECT_EQ(text,
            "COD  =IFAC01\r\nNUME =Import facturi\r\nAPLIC=MC\r\nEXPL1=\r\nEXPL2=a doua linie\r\nEXPL3=\r\n"
            "EXPL4=\r\nDESCH=N\r\nCMD  =\r\n#PAC_INCEPUT\r\nX := 1\r\n#SFIRSIT_\r\n");
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::string code, nameField, apps, open, script;  // the buffer afterwards
  } cases[] = {
      {"whole", text, true, "IFAC01", "Import facturi", "MC", "N", "#PAC_INCEPUT\r\nX := 1\r\n#SFIRSIT_\r\n"},
      // Keys that are absent leave their fields as they were.
      {"no name nor explanations", "COD  =EFAC9\r\nAPLIC=M\r\nDESCH=Da\r\nCMD  =\r\nLOG(1)", true, "EFAC9",
       "Vechiul nume", "M", "D", "LOG(1)"},
      // Without the script key whatever remains is the script.
      {"no script key", "COD  =X1\r\nLOG(2)\r\n", true, "X1", "Vechiul nume", "VECHI", "N", "LOG(2)\r\n"},
      {"script key on the last line", "COD  =X2\r\nCMD  =", false, "", "", "", "", ""},
      {"header line without its end", "COD  =X3", false, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buffer("VECHI ", "VECHI     ", "N");
    rt.setVar("GCMD_NUME", Value::string(frame::padded("Vechiul nume", 30)));
    EXPECT_EQ(gcmdedit::impStr(rt, c.text), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(ev("GCMD_COD").asString(), frame::padded(c.code, 6));
    EXPECT_EQ(std::string(xb::rtrim(ev("GCMD_NUME").asString())), c.nameField);
    EXPECT_EQ(ev("GCMD_NUME").asString().size(), 30u);
    EXPECT_EQ(std::string(xb::rtrim(ev("GCMD_APLIC").asString())), c.apps);
    EXPECT_EQ(ev("GCMD_DESCH").asString(), c.open);
    EXPECT_EQ(ev("GCMD_CMD").asString(), c.script);
  }
}

TEST_F(GcmdEditor, AnOpenCommandIsAloneForItsCodeAndEachApplication) {
  add({{"INIT", "Toate", "", true, ""},
       {"EXP1", "Doar M", "M", true, ""},
       {"EXP1", "Inchisa", "", false, ""},
       {"EXP2", "M si C", "MC", true, ""}});
  struct Case {
    std::string code, apps, open;
    bool ok;
  } cases[] = {
      {"INIT  ", "M         ", "D", false},  // every application already has it
      {"INIT  ", "          ", "N", true},   // closing is always accepted
      {"EXP1  ", "C         ", "D", true},   // no shared letter, neither empty
      {"EXP1  ", "CM        ", "D", false},  // M is taken
      {"EXP1  ", "          ", "D", false},  // empty means every application
      {"EXP2  ", "X         ", "D", true},  {"NOU   ", "          ", "D", true},
  };
  ASSERT_TRUE(ev("Z_USEALIAS('gcmd')").asBool());
  ev("DBGOBOTTOM(), DBSKIP()");  // a new record: every stored one is another
  for (const Case& c : cases) {
    buffer(c.code, c.apps, c.open);
    EXPECT_EQ(gcmdedit::valCodInFis(rt).empty(), c.ok) << c.code << "/" << c.apps << "/" << c.open;
  }
  // The record saved is not its own rival.
  ev("DBGOTO(2)");
  buffer("EXP1  ", "M         ", "D");
  EXPECT_EQ(gcmdedit::valCodInFis(rt), "");
  // Code characters: a dash is refused, an existing code only warned about.
  struct CodeCase {
    const char* code;
    bool ok;
  } codes[] = {{"A-B", false}, {"", false}, {"ok_1", true}, {"EXP1", true}};
  for (auto& c : codes) {
    errors.clear();
    const bool exists = std::string(c.code) == "EXP1";
    if (exists) vt->type("{Enter}");  // its warning waits for a key
    EXPECT_EQ(gcmdedit::valCod(rt, c.code), c.ok) << c.code;
    EXPECT_EQ(vt->pending(), 0u) << c.code;
  }
  ev("DBCLOSEAREA()");
}

TEST_F(GcmdEditor, AddAndEditThroughTheWindow) {
  add({{"INIT", "Pornire", "M", true, "LOG(1)\r\n"}});
  // Add: the code, the name, the applications, Enter through the rest to the text, Ctrl-W.
  open(
      "{Right}{Right}{Enter}{Enter}NOU1{Enter}Comanda noua{Enter}M{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
      "X := 2{Ctrl-W}{Esc}{Esc}");
  EXPECT_EQ(rows(), (std::vector<std::string>{"INIT|Pornire|M|D|0|LOG(1)\r\n", "NOU1|Comanda noua|M|D|0|X := 2"}));
  // Edit inside the program: the name changes, the version steps.
  ::unlink(gcmdedit::settingsFile(rt).c_str());
  open("{Ctrl-T}Alt nume{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-W}", "E");
  EXPECT_EQ(rows()[0], "INIT|Alt nume|M|D|1|LOG(1)\r\n");
  // Called with "E" the edit leaves no settings behind; from the browse it remembers the command.
  struct stat st {};
  EXPECT_NE(::stat(gcmdedit::settingsFile(rt).c_str(), &st), 0) << "OP_GCMD('E') wrote the settings: " << readFile(gcmdedit::settingsFile(rt));
  open("{Right}{Enter}{Down}{Enter}{Ctrl-W}{Esc}{Esc}");
  EXPECT_EQ(gcmdedit::getSetting(rt, "CodGcmd"), "INIT");
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

// The export writes the exchange file and gives the browse its bottom row back.
TEST_F(GcmdEditor, TheExportGivesTheBottomRowBack) {
  add({{"INIT", "Pornire", "M", true, "LOG(1)\r\n"}});
  ev("Z_USEALIAS('gcmd'), DBGOTOP()");
  frame::bottomLine(rt, "Randul de stare al rasfoirii", frame::paletteItem::Help);
  vt->type("{Enter}");
  ev("GCMD_EXP()");
  frame::console(rt).refresh();
  EXPECT_NE(vt->line(24).find("Randul de stare al rasfoirii"), std::string::npos) << vt->line(24);
  EXPECT_NE(readFile(services::joinPath(services::tempDir(rt), "INIT.PRGH")).find("COD  =INIT"), std::string::npos);
  ev("DBCLOSEAREA()");
}

// An add for a routine that has the table open leaves it on the new command.
TEST_F(GcmdEditor, AnAddForACallerLeavesItsTableOnTheNewCommand) {
  add({{"INIT", "Pornire", "M", true, "LOG(1)\r\n"}});
  ev("Z_USEALIAS('gcmd'), DBGOTOP()");
  open("NOU1{Enter}Comanda noua{Enter}M{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}X := 2{Ctrl-W}", "A");
  EXPECT_EQ(ev("TRIM(gcmd->COD)").asString(), "NOU1");
  // Abandoned, it stays where it was.
  ev("DBGOTOP()");
  open("{Esc}{Esc}", "A");
  EXPECT_EQ(ev("TRIM(gcmd->COD)").asString(), "INIT");
  ev("DBCLOSEAREA()");
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
}

namespace {

// The pick list of open commands hands the choice over as its Enter mode
// says: NIL nothing typed (the caller reads the record), .T. the code after
// the clearing key, anything else the code alone.
TEST_F(GcmdEditor, ThePickListTypesTheChoiceAsItsEnterModeSays) {
  add({{"INIT", "Pornire", "M", true, ""}, {"PRINT1", "Tiparire", "M", true, ""}, {"PRINT2", "Inchis", "M", false, ""}});
  struct Case {
    const char* mode;
    std::string typed;
  } cases[] = {{"NIL", ""}, {".T.", "\x01PRINT1"}, {".F.", "PRINT1"}};
  for (auto& c : cases) {
    vt->type("{Enter}");
    EXPECT_TRUE(ev(std::string("HLP_GCMD(NIL, NIL, NIL, 'PR', NIL, ") + c.mode + ")").asBool()) << c.mode;
    std::string typed;
    for (int k; (k = int(ev("INKEY()").asInt())) != 0;) typed += k == 537 ? '\x01' : char(k);
    EXPECT_EQ(typed, c.typed) << c.mode;
  }
}

}  // namespace
