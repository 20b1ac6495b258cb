/*
 * Checks how external programs are started: the command line parser on its own, then the functions
 * that run commands with it, and a workstation tool that goes through batch and result files. The
 * program tests work with real files and processes in a directory made for each test, and the
 * catalogue of paths must be declared before the workstation tool can find its folders. The last
 * part covers program type detection and the automation calls, which report that automation is not
 * available here.
 */
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "services/fixture.h"
#include "services/automation.h"
#include "services/programs.h"
#include "xbase/fsutil.h"

namespace servicestest {
namespace {

namespace fs = std::filesystem;

TEST(CommandLines, SplitIntoArgumentsAndRedirections) {
  // The fields follow the order of the table: text, arguments, the three redirection targets, then
  // the two flags. Quoted and plain text that touch form one word, so "a"b is ab, and "" is an
  // empty argument. Operators need no spaces around them, and words after a redirection still
  // belong to the program, as x does in "cmd 2>err.log x".
  struct Case {
    const char* text;
    std::vector<std::string> argv;
    std::string in, out, err;
    bool append = false, errToOut = false;
  } cases[] = {
      {R"(prog a "b c" d)", {"prog", "a", "b c", "d"}, "", "", "", false, false},
      {R"(prog "a"b "")", {"prog", "ab", ""}, "", "", "", false, false},
      {"echo hi > out.txt", {"echo", "hi"}, "", "out.txt", "", false, false},
      {"sort <in.txt >>out.txt 2>&1", {"sort"}, "in.txt", "out.txt", "", true, true},
      {"cmd 2>err.log x", {"cmd", "x"}, "", "", "err.log", false, false},
      {"a>b", {"a"}, "", "b", "", false, false},
      {R"(echo "a > b")", {"echo", "a > b"}, "", "", "", false, false},
      {"echo $HOME;ls|wc `id`", {"echo", "$HOME;ls|wc", "`id`"}, "", "", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto cmd = services::parseCommandLine(c.text);
    // Stops the test here, since the checks below read through the optional.
    ASSERT_TRUE(cmd.has_value());
    EXPECT_EQ(cmd->argv, c.argv);
    EXPECT_EQ(cmd->input, c.in);
    EXPECT_EQ(cmd->output, c.out);
    EXPECT_EQ(cmd->error, c.err);
    EXPECT_EQ(cmd->appendOutput, c.append);
    EXPECT_EQ(cmd->errorToOutput, c.errToOut);
  }
  // Rejected are lines with no program, an unclosed quote or an operator that has no file name
  // after it.
  for (const char* bad : {"", "   ", "\"unclosed", "echo >", "> file", "sort < >x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(services::parseCommandLine(bad).has_value());
  }
}

class Programs : public ServicesTest {
 protected:
  Programs() {
    // The process id and the test's name together keep both parallel processes and the tests of
    // one run apart.
    dir = fs::temp_directory_path() / ("shell_run_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id may have left, because some tests
    // expect the folders to be empty.
    fs::remove_all(dir);
    fs::create_directories(dir / "scat");
    fs::create_directories(dir / "tmp");
    // The station number becomes part of the file names: the tool "ZT" uses ZT07.BAT and ZT07.REZ.
    setenv("STATION", "07", 1);
  }
  ~Programs() override { fs::remove_all(dir); }
  // FIL_SCAT and FIL_TMP are positions in Z_FILEPATHES counted from 1, so 2 is the scat folder and
  // 3 the tmp folder. It is a separate step because one test needs the state before the catalogue
  // exists.
  void catalogue() {
    rt.declarePublic("FIL_SCAT", N(2));
    rt.declarePublic("FIL_TMP", N(3));
    rt.declarePublic("Z_FILEPATHES", arrayOf({S(dir.string() + "/"), S((dir / "scat").string() + "/"),
                                              S((dir / "tmp").string() + "/")}));
  }
  std::string read(const fs::path& p) {
    std::string s;
    xb::readWholeFile(p.string(), s);
    return s;
  }
  fs::path dir;
};

TEST_F(Programs, CommandsRunWithoutAShell) {
  fs::path out = dir / "out.txt";
  // Quotes group words and ">" redirects; the shell's own characters stay plain text.
  call("Z_DOS", {S("printf \"%s|%s\" \"a b\" $HOME;`id` > " + out.string())});
  EXPECT_EQ(read(out), "a b|$HOME;`id`");
  // The double sign appends, so the earlier text must still be there in front of the x.
  call("Z_DOS", {S("printf x >> " + out.string())});
  EXPECT_EQ(read(out), "a b|$HOME;`id`x");
  EXPECT_TRUE(plainUi().shown.empty());

  // A program that can't be started returns 0 here, so the failure shows only in the message.
  EXPECT_EQ(call("Z_DOS", {S("no-such-program-here-42")}).asInt(), 0);
  ASSERT_FALSE(plainUi().shown.empty());
  EXPECT_NE(plainUi().bottom.find("no-such-program-here-42"), std::string::npos);
  // Here a shell runs because the command names it; the quotes make "exit 5" a single argument,
  // and its exit code comes back.
  EXPECT_EQ(services::runDos(rt, "sh -c \"exit 5\"", false, false), 5);
}

TEST_F(Programs, RunCommandGoesThroughTheSameRunner) {
  fs::path out = dir / "run.txt";
  // The classic RUN hands its text to a shell; here its characters stay plain text.
  EXPECT_TRUE(call("__RUN", {S("printf \"%s\" $HOME;`id` > " + out.string())}).isNil());
  EXPECT_EQ(read(out), "$HOME;`id`");
  EXPECT_TRUE(plainUi().shown.empty());
  // The unclosed quote makes the parser refuse the text, and the user gets a message.
  call("__RUN", {S("\"unclosed")});
  EXPECT_NE(plainUi().bottom.find("Comanda externa eronata"), std::string::npos);
}

TEST_F(Programs, WorkstationToolReportsTheExitCode) {
  catalogue();
  // rres is passed as the by-reference argument and res reads what the call stored in it.
  auto [rres, res] = ref();
  // The program copies its own batch file while it runs, so the test can read it.
  std::string copy = (dir / "copy.bat").string();
  // The script copies the batch file and then exits with 3, the code expected in res. A word after
  // the script of sh -c, such as /wait, only becomes $0 and can't change that code.
  std::string cmd = "sh -c \"cp " + (dir / "tmp" / "ZT07.BAT").string() + " " + copy + "; exit 3\" /wait";
  EXPECT_TRUE(call("Z_RUNZWTOOLS", {S("ZT"), S(cmd), S("Proba"), N(20), rres}).asBool());
  EXPECT_EQ(res->asString(), "3");

  std::string bat = read(copy);
  std::string head =
      "@echo off\r\necho Ruleaza: Proba\r\necho.\r\n"
      "echo Asteptati ... nu inchideti fereastra de comanda !\r\necho.\r\n" +
      cmd + "\r\n\r\necho ZT07-";
  // Only the beginning and the end of the batch file are compared; what stands between "ZT07-" and
  // ":%ERRORLEVEL%" is left open.
  EXPECT_EQ(bat.substr(0, head.size()), head);
  std::string tail = ":%ERRORLEVEL% >" + (dir / "tmp" / "ZT07.REZ").string() + "\r\n";
  // Protects the next line: with a shorter file the unsigned subtraction would wrap around and
  // substr would throw.
  ASSERT_GE(bat.size(), tail.size());
  EXPECT_EQ(bat.substr(bat.size() - tail.size()), tail);
  // Nothing is left behind: the command file was taken, the batch and result files erased.
  EXPECT_TRUE(fs::is_empty(dir / "scat"));
  EXPECT_TRUE(fs::is_empty(dir / "tmp"));

  EXPECT_TRUE(call("Z_RUNZWTOOLS", {S("ZT"), S("true"), S("t"), Value(), rres}).asBool());
  EXPECT_EQ(res->asString(), "0");
  // True means that a result came back, not that the program succeeded. 127 is the code shells use
  // for a command that was not found.
  EXPECT_TRUE(call("Z_RUNZWTOOLS", {S("ZT"), S("no-such-program-here-42"), S("t"), N(5), rres}).asBool());
  EXPECT_EQ(res->asString(), "127");
}

TEST_F(Programs, WorkstationToolFailures) {
  auto [rres, res] = ref();
  // catalogue() has not been called yet, so the scat folder is unknown. The sixth argument asks
  // for the error to be shown as well as stored in res.
  EXPECT_FALSE(call("Z_RUNZWTOOLS", {S("ZT"), S("true"), S("t"), N(1), rres, L(true)}).asBool());
  EXPECT_EQ(res->asString(), "scat -nedefinit in Catalogul fisierelor !");
  EXPECT_EQ(plainUi().bottom, "scat -nedefinit in Catalogul fisierelor !");

  catalogue();
  auto t0 = std::chrono::steady_clock::now();
  // The wait of 1 is shorter than the program's 3 seconds, so the call has to give up. The limit
  // of 10 seconds leaves room for a slow machine and still catches a call that hangs.
  EXPECT_FALSE(call("Z_RUNZWTOOLS", {S("ZT"), S("sleep 3"), S("t"), N(1), rres}).asBool());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_EQ(res->asString(), "Timpul disponibil pentru asteptare a epuizat !");

  fs::remove_all(dir / "scat");  // the command file cannot be written
  EXPECT_FALSE(call("Z_RUNZWTOOLS", {S("ZT"), S("true"), S("t"), N(1), rres}).asBool());
  EXPECT_EQ(res->asString(), "Generare fisier comanda zWTools nereusita !");
  // The failed call must not leave its batch file in the tmp folder.
  EXPECT_FALSE(fs::exists(dir / "tmp" / "ZT07.BAT"));
}

// The second argument receives the message, empty on success. The third one also shows it on the
// screen.
TEST_F(Programs, FilesSeenByTheWorkstation) {
  xb::writeWholeFile((dir / "doc.txt").string(), "x");
  auto [rmsg, msg] = ref();
  EXPECT_TRUE(call("Z_STFILEEX", {S((dir / "doc.txt").string()), rmsg}).asBool());
  EXPECT_EQ(msg->asString(), "");
  std::string missing = (dir / "nu.txt").string();
  EXPECT_FALSE(call("Z_STFILEEX", {S(missing), rmsg, L(true)}).asBool());
  EXPECT_EQ(msg->asString(), missing + " nu se gaseste in calea indicata !");
  EXPECT_EQ(plainUi().bottom, missing + " nu se gaseste in calea indicata !");
}

TEST_F(Programs, ProgramTypes) {
  // 2 bytes of "MZ" and 76 zeros put the sentence at offset 78, its usual place in a Windows
  // program. In late.exe it starts at offset 102 and no longer counts, so that file is plain DOS,
  // "D".
  std::string stub = "MZ" + std::string(76, '\0') + "This program cannot be run in DOS mode.\r\n";
  // The content of dos.exe ends at its zero byte, leaving 3 bytes, so a file much shorter than a
  // header is covered too. In the ELF case the literal is split after "\x7f" because E would
  // otherwise be read as another hex digit.
  struct Case {
    const char* name;
    std::string content;
    const char* type;
  } cases[] = {{"win.exe", stub, "W"},
               {"late.exe", "MZ" + std::string(100, '\0') + "This program cannot be run in DOS mode.", "D"},
               {"dos.exe", "MZ\x90\x00", "D"},
               {"elf",
                std::string("\x7f"
                            "ELF\x02\x01\x01",
                            7),
                "L"},
               {"text.txt", "hello", "U"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xb::writeWholeFile((dir / c.name).string(), c.content);
    EXPECT_EQ(call("Z_PROGTYPE", {S((dir / c.name).string())}).asString(), c.type);
  }
  // A missing file is of unknown type, like plain text, and not an error.
  EXPECT_EQ(call("Z_PROGTYPE", {S((dir / "none").string())}).asString(), "U");
  EXPECT_EQ(call("Z_PROGTYPE", {S("/bin/sh")}).asString(), "L");
}

class Automation : public ServicesTest {};

TEST_F(Automation, NotAvailableHere) {
  // The old value shows that a failed call resets the variable to nil.
  auto [robj, obj] = ref(S("vechi"));
  EXPECT_FALSE(call("Z_CREATEOBJECT", {S("Excel.Application"), robj}).asBool());
  EXPECT_TRUE(obj->isNil());
  EXPECT_NE(plainUi().bottom.find("nu este disponibila"), std::string::npos);

  // Drops the message of the first call so that the checks below count only their own.
  plainUi().shown.clear();
  EXPECT_TRUE(call("Z_OLEEXEC", {S("// doar comentariu\n\n")}).asBool());
  EXPECT_TRUE(plainUi().shown.empty());
  // The statement can't be carried out, yet the result is true and exactly one message is shown.
  EXPECT_TRUE(call("Z_OLEEXEC", {S("oXl:Visible := .T.")}).asBool());
  EXPECT_EQ(plainUi().shown.size(), 1u);
  expectEnd([&] { call("Z_OLEEXEC", {N(1)}); }, "OleExec() -nu s-a transmis o secventa de comenzi valide !");
}

// A ";" at the end of a line joins it to the next, and comment lines in between are skipped, so b
// is put together from three lines. An empty line ends a statement even after a ";", which is why
// c stands alone. The 300 characters give pieces of 254 and 46.
TEST(AutomationStatements, DeclarationRule) {
  auto st = services::automationStatements(
      "  a := 1  \r\n"
      "b := f(1,;\n"
      "// inside a statement: skipped\n"
      "  2)\n"
      "\n"
      "// a comment line\n"
      "c;\n"
      "\n"
      "d");
  EXPECT_EQ(st, (std::vector<std::string>{"a := 1", "b := f(1,2)", "c", "d"}));
  std::string longLine(300, 'x');
  EXPECT_EQ(services::automationStatements(longLine).size(), 2u);  // cut at 254
}

}  // namespace
}  // namespace servicestest
