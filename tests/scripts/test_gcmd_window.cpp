// The window of general commands driven by keys: open/close,
// the edit in an outside editor (started by argument vector, the terminal
// handed over and taken back), export and import in the exchange format,
// the return to the command last edited, and the listing.
#include <sys/stat.h>

#include <fstream>

#include "gcmd_fixture.h"
#include "output/output.h"
#include "gcmdedit/gcmdlib.h"
#include "services/common.h"
#include "services/programs.h"
#include "support/highlighted.h"

namespace {

using xb::Value;

class GcmdWindow : public gcmdtest::GcmdScreens {
 protected:
  std::vector<std::string> viewed;  // the lists printed to the screen

  void SetUp() override {
    GcmdScreens::SetUp();
    snapOnF12();
    output::state(rt).viewStandIn = [this](const output::ViewedList& v) {
      viewed.push_back(texttest::readFile(v.file));
    };
  }
  std::string temp(const std::string& name) { return services::joinPath(services::tempDir(rt), name); }
};

TEST_F(GcmdWindow, OpenCloseSwitchesTheFlagOnly) {
  add({{"INIT", "Pornire", "M", true, "LOG(1)\r\n"}, {"EXP1", "Export", "M", true, "LOG(2)\r\n"}});
  // On the first command in code order, EXP1. Deschide/Inchide, the last
  // entry of Modificare: every field locked, the flag switched, saved.
  open("{Right}{Enter}{Up}{Enter}{Ctrl-W}{Esc}{Esc}");
  EXPECT_EQ(rows(), (std::vector<std::string>{"INIT|Pornire|M|D|0|LOG(1)\r\n", "EXP1|Export|M|N|1|LOG(2)\r\n"}));
  open("{Right}{Enter}{Up}{Enter}{Ctrl-W}{Esc}{Esc}");
  EXPECT_EQ(rows()[1], "EXP1|Export|M|D|2|LOG(2)\r\n");
  std::vector<std::string> ops;
  for (auto& e : log()) ops.push_back(e.substr(0, 2));
  EXPECT_EQ(ops, (std::vector<std::string>{"E>", "E>"}));
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Stergere: the text is only shown and Enter asks the question. "D" (the
// answer offered) deletes the command under a log entry; "N" and Esc keep
// it and log nothing.
TEST_F(GcmdWindow, DeleteAsksOnEnterAndTakesOnlyYes) {
  const struct {
    const char* answer;
    std::vector<std::string> left;
    std::vector<std::string> ops;
  } cases[] = {
      {"D{Enter}", {"INIT|Pornire|M|D|0|LOG(1)\r\n"}, {"S> Comenzi/utilitare"}},
      {"{Enter}", {"INIT|Pornire|M|D|0|LOG(1)\r\n"}, {"S> Comenzi/utilitare"}},  // the answer offered is "D"
      {"N{Enter}", {"INIT|Pornire|M|D|0|LOG(1)\r\n", "EXP1|Export|M|D|0|LOG(2)\r\n"}, {}},
      {"{Esc}", {"INIT|Pornire|M|D|0|LOG(1)\r\n", "EXP1|Export|M|D|0|LOG(2)\r\n"}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ev("Z_USEALIAS('gcmd', NIL, 'E'), DBEVAL({|| DBDELETE()}), __DBPACK(), DBCLOSEAREA()");
    const size_t logged = log().size();
    add({{"INIT", "Pornire", "M", true, "LOG(1)\r\n"}, {"EXP1", "Export", "M", true, "LOG(2)\r\n"}});
    // On EXP1, the first in code order.
    open(std::string("{Right}{Right}{Right}{Enter}{Enter}") + c.answer + "{Esc}");
    EXPECT_EQ(rows(), c.left);
    const std::vector<std::string> entries = log();
    EXPECT_EQ(std::vector<std::string>(entries.begin() + std::ptrdiff_t(logged), entries.end()), c.ops);
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// "Cu editor extern": the text goes to a work file, the editor named by
// EDITOR runs on it by argument vector (its path has a blank and a
// semicolon, which a shell line would split) while the program has let the
// terminal go, and the text comes back into the dialog to be saved.
TEST_F(GcmdWindow, TheOutsideEditorGetsTheTerminalAndTheWorkFile) {
  add({{"INIT", "Pornire", "M", true, "LOG(1)\r\n"}});
  const std::string bin = dir + "editor; dir/";
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  const std::string editor = bin + "ed it.sh";
  texttest::writeFile(
      editor, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + dir + "args\"\nprintf 'LOG(2)\\r\\n' >> \"$1\"\n");
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  setenv("EDITOR", editor.c_str(), 1);
  unsetenv("VISUAL");
  std::vector<std::string> screen;
  services::setExternalScreen(rt,
                              {[&] { screen.push_back("suspend"); },
                               [&] {
                                 // The editor has ended when the screen is taken back.
                                 screen.push_back(texttest::readFile(dir + "args").empty() ? "resume early" : "resume");
                               },
                               {}});
  open("{Right}{Enter}{Enter}{Ctrl-W}{Esc}{Esc}");
  unsetenv("EDITOR");
  const std::string work = temp("GENCMD07.PRGH");
  EXPECT_EQ(texttest::readFile(dir + "args"), "1\n" + work + "\n");
  EXPECT_EQ(screen, (std::vector<std::string>{"suspend", "resume"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"INIT|Pornire|M|D|1|LOG(1)\r\nLOG(2)\r\n"}));
  // The settings remember the command edited, for the return to it.
  gcmdedit::readSettings(rt);
  EXPECT_EQ(gcmdedit::getSetting(rt, "CodGcmd"), "INIT");
  EXPECT_EQ(gcmdedit::getSetting(rt, "CodAplicatie"), "M");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// An administrator's program named in ZKEL2CED (ZKEL2CF1 for the
// documentation file) runs instead of any editor, on the database, the
// application and the file, and under "LINUX" the file once more.
TEST_F(GcmdWindow, TheAdministratorsProgramsGetTheirArguments) {
  const std::string hook = dir + "hook.sh";
  texttest::writeFile(hook, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + dir + "args\"\n");
  ASSERT_EQ(::chmod(hook.c_str(), 0755), 0);
  unsetenv("Z_OS");
  unsetenv("OS");
  const struct {
    const char* variable;
    const char* os;
    const char* args;
  } cases[] = {
      {"ZKEL2CED", "", "3\n/db\nM\n/tmp/f.prgh\n"},
      {"ZKEL2CED", "LINUX", "4\n/db\nM\n/tmp/f.prgh\n/tmp/f.prgh\n"},
      {"ZKEL2CF1", "", "3\n/db\nM\n/tmp/f.prgh\n"},
      {"ZKEL2CF1", "LINUX", "4\n/db\nM\n/tmp/f.prgh\n/tmp/f.prgh\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " " + c.os);
    setenv(c.variable, hook.c_str(), 1);
    setenv("Z_OS", c.os, 1);
    std::remove((dir + "args").c_str());
    if (std::string(c.variable) == "ZKEL2CED")
      gcmdedit::cmdEd(rt, "/db", "M", "/tmp/f.prgh", "INIT");
    else
      gcmdedit::cmdF1(rt, "/db", "M", "/tmp/f.prgh");
    EXPECT_EQ(texttest::readFile(dir + "args"), c.args);
    unsetenv(c.variable);
  }
  unsetenv("Z_OS");
  EXPECT_TRUE(viewed.empty());
  // The edit is remembered for the return to it.
  EXPECT_EQ(gcmdedit::getSetting(rt, "CodGcmd"), "INIT");
}

// F1 on the open flag's column: the yes/no list, whose "N" filters the
// browse down to the closed commands.
TEST_F(GcmdWindow, TheOpenFlagColumnTakesItsFilterFromTheYesNoList) {
  add({{"INIT", "Pornire", "M", true, ""}, {"EXP1", "Export", "M", false, ""}, {"IMP1", "Import", "M", true, ""}});
  open("{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{F1}{Down}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string table;
  for (int r = 9; r <= 12; ++r) table += snaps[0][size_t(r)] + "\n";
  EXPECT_NE(table.find("EXP1"), std::string::npos) << table;
  EXPECT_EQ(table.find("INIT"), std::string::npos) << table;
  EXPECT_EQ(table.find("IMP1"), std::string::npos) << table;
}

// Export writes the exchange text; imported as a new command it gives the
// same record back. An edit by import keeps the record when the file holds
// another command, and takes the file's values when it holds this one.
TEST_F(GcmdWindow, ExportAndImportRoundTripInTheExchangeFormat) {
  add({{"EXP1", "Export facturi", "M", false, "#PAC_INCEPUT\r\nX := 1\r\n"}});
  ev("Z_USEALIAS('gcmd', NIL, 'E'), gcmd->EXPL2 := 'a doua linie', DBCOMMIT(), DBCLOSEAREA()");
  const std::string before = rows()[0];
  open("{Right}{Right}{Right}{Right}{Enter}{Enter}{Esc}");
  const std::string file = temp("EXP1.PRGH");
  const std::string text = texttest::readFile(file);
  EXPECT_EQ(text,
            "COD  =EXP1\r\nNUME =Export facturi\r\nAPLIC=M\r\nEXPL1=\r\nEXPL2=a doua linie\r\nEXPL3=\r\nEXPL4=\r\n"
            "DESCH=N\r\nCMD  =\r\n#PAC_INCEPUT\r\nX := 1\r\n");
  // Adaugare / Import: the file's command, saved as it came.
  // Through the fields to the text (the code is taken: its warning waits for a key), Ctrl-W.
  open("{Right}{Right}{Enter}{Up}{Enter}" + file + "{Enter}{Enter}{Enter}" +
       "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" + "{Ctrl-W}{Esc}{Esc}");
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[1], before);
  // Modificare / Import of another command's file: refused, nothing saved.
  texttest::writeFile(dir + "other.prgh", "COD  =ALTUL\r\nCMD  =\r\nLOG(9)");
  open("{Right}{Enter}{Down}{Down}{Enter}" + dir + "other.prgh{Enter}{Esc}{Esc}");
  EXPECT_EQ(errors, (std::vector<std::string>{"Cod comanda diferit"}));
  EXPECT_EQ(rows()[0], before);
  // Of this command's file, changed: the name and the script taken, the rest kept.
  texttest::writeFile(dir + "same.prgh", "COD  =EXP1\r\nNUME =Export nou\r\nCMD  =\r\nLOG(3)");
  open("{Right}{Enter}{Down}{Down}{Enter}" + dir + "same.prgh{Enter}{Ctrl-W}{Esc}{Esc}");
  EXPECT_EQ(rows()[0], "EXP1|Export nou|M|N|1|LOG(3)");
}

// The browse opens on the command this application edited last.
TEST_F(GcmdWindow, TheBrowseReturnsToTheCommandLastEdited) {
  add({{"AAA", "Prima", "", true, ""}, {"BBB", "A doua", "", true, ""}, {"CCC", "A treia", "", true, ""}});
  gcmdedit::writeSettings(rt, Value(), Value(), Value::string("M"), Value::string("BBB"));
  open("{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string form;
  for (int r = 1; r <= 6; ++r) form += snaps[0][size_t(r)] + "\n";
  EXPECT_NE(form.find("BBB"), std::string::npos) << form;
  // Another application's last edit is not this one's.
  gcmdedit::writeSettings(rt, Value(), Value(), Value::string("X"), Value::string("CCC"));
  open("{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  form.clear();
  for (int r = 1; r <= 6; ++r) form += snaps[1][size_t(r)] + "\n";
  EXPECT_NE(form.find("AAA"), std::string::npos) << form;
}

// The listing: code, name, applications, the four explanation lines under
// each other, the open flag.
TEST_F(GcmdWindow, TheListingShowsTheExplanationsLineByLine) {
  add({{"INIT", "Pornire", "M", true, ""}, {"EXP1", "Export", "MC", false, ""}, {"TDOCDI", "Import", "M", true, ""}});
  // The first in code order, EXP1, gets two of its four lines.
  ev("Z_USEALIAS('gcmd', NIL, 'E'), gcmd->EXPL1 := 'prima linie', gcmd->EXPL3 := 'a treia linie', DBCOMMIT(),"
     " DBCLOSEAREA()");
  printerAndPaper();
  open("{Right}{Right}{Right}{Right}{Right}{Enter}{Ctrl-W}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{Esc}");
  ASSERT_EQ(viewed.size(), 1u);
  // Each row printed in one pass: no column goes back over another.
  for (size_t p = viewed[0].find('\r'); p != std::string::npos; p = viewed[0].find('\r', p + 1))
    ASSERT_EQ(viewed[0][p + 1], '\n') << viewed[0];
  const std::vector<std::string> lines = words(viewed[0]);
  auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  const auto first = at("EXP1 Export MC prima linie N");
  ASSERT_LT(size_t(first) + 2, lines.size()) << viewed[0];
  EXPECT_EQ(lines[size_t(first) + 1], "") << viewed[0];
  EXPECT_EQ(lines[size_t(first) + 2], "a treia linie") << viewed[0];
  EXPECT_LT(size_t(at("INIT Pornire M D")), lines.size()) << viewed[0];
  // The code's heading is six wide; a code of six letters is shown whole.
  EXPECT_NE(viewed[0].find(" Cod" + std::string(13, ' ') + "Denumire"), std::string::npos) << viewed[0];
  EXPECT_NE(viewed[0].find("\r\nTDOCDIImport "), std::string::npos) << viewed[0];
}

}  // namespace

namespace {

// The view steps through the browse with PgDn and PgUp.
TEST_F(GcmdWindow, TheViewPagesThroughTheCommands) {
  add({{"AAA", "Prima", "", true, "LOG(1)"}, {"BBB", "A doua", "", true, "LOG(2)"}});
  open("{Enter}{PgDn}{Wait 1}{F12}{PgUp}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  auto form = [&](size_t i) {
    std::string f;
    for (int r = 1; r <= 12; ++r) f += snaps[i][size_t(r)] + "\n";
    return f;
  };
  EXPECT_NE(form(0).find("A doua"), std::string::npos) << form(0);
  EXPECT_NE(form(1).find("Prima"), std::string::npos) << form(1);
}

// Left after PgDn, the view leaves the browse on the command it showed: its
// row is highlighted and the deletion that follows takes it.
TEST_F(GcmdWindow, TheBrowseStandsOnTheCommandTheViewReached) {
  add({{"AAA", "Prima", "", true, "LOG(1)"}, {"BBB", "A doua", "", true, "LOG(2)"}, {"CCC", "A treia", "", true, "LOG(3)"}});
  std::string lit;
  rt.registerFunction("LIT", [&](xb::Runtime&, xb::Args&) {
    lit = testsupport::highlightedOf(*vt, {"Prima", "A doua", "A treia"});
    return Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| LIT()}")));
  open("{Enter}{PgDn}{Wait 1}{PgDn}{Wait 1}{Enter}{F11}{Right}{Right}{Right}{Enter}{Enter}D{Enter}{Esc}");
  EXPECT_EQ(lit, "A treia");
  std::vector<std::string> left;
  for (auto& r : rows()) left.push_back(r.substr(0, 3));
  EXPECT_EQ(left, (std::vector<std::string>{"AAA", "BBB"}));
}

// A long script shows its progress: NEWMSG opens the ten-line window under
// the command's title, each PUTMSG repaints it, the eleventh line scrolls the
// first out, ENDMSG takes the window away.
TEST_F(GcmdWindow, TheProgressWindowShowsTheLastTenLines) {
  const std::string before = row(10);
  ev("PRG_EXEC('INITMSG(\"Import cursuri\")' + CHR(13) + CHR(10) + 'NEWMSG()' + CHR(13) + CHR(10) +"
     " 'V1 := 0' + CHR(13) + CHR(10) + '#WHILE V1 < 11' + CHR(13) + CHR(10) +"
     " 'V1 := V1 + 1; PUTMSG(\"pas \" + LTRIM(STR(V1)) + \" gata\")' + CHR(13) + CHR(10) + '#ENDDO')");
  std::string glass;
  for (int r = 0; r < 25; ++r) glass += row(r) + "\n";
  EXPECT_NE(glass.find("Import cursuri"), std::string::npos) << glass;
  EXPECT_NE(glass.find("pas 2 gata"), std::string::npos) << glass;
  EXPECT_NE(glass.find("pas 11 gata"), std::string::npos) << glass;
  EXPECT_EQ(glass.find("pas 1 gata"), std::string::npos) << glass;
  ev("ENDMSG()");
  glass.clear();
  for (int r = 0; r < 25; ++r) glass += row(r) + "\n";
  EXPECT_EQ(glass.find("pas 11 gata"), std::string::npos) << glass;
  EXPECT_EQ(row(10), before);
}

}  // namespace
