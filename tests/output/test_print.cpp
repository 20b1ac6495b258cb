// Printing on Linux: device names, CUPS queues through a fake lp and
// lpstat, spool files named from the printer entry's template, the printer
// error path, and a look at the real CUPS when it runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "fixture.h"
#include "frame/errorsys.h"
#include "output/spooler.h"

namespace outtest {
namespace {

using xb::Value;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

// The tests that expect a CUPS queue skip when this is true, since a real port on the machine
// could take the listing instead.
bool lineDevicePresent() { return fileExists("/dev/lp0") || fileExists("/dev/usb/lp0"); }

// Names are matched without regard to case and with or without the colon. TEST_LPT1 puts a file in
// place of the first port, which PRN also means, while OFF leaves that port without a file. The
// variable belongs to the whole process, so it is removed before the test ends.
TEST(Devices, NamesMapToLinuxTargets) {
  using output::DeviceTarget;
  setenv("TEST_LPT1", "/tmp/lpt1-capture", 1);
  struct Case {
    const char* name;
    DeviceTarget::Kind kind;
    const char* path;
  } cases[] = {
      {"NUL", DeviceTarget::Null, "/dev/null"},
      {"nul:", DeviceTarget::Null, "/dev/null"},
      {"PRN", DeviceTarget::File, "/tmp/lpt1-capture"},
      {"LPT1:", DeviceTarget::File, "/tmp/lpt1-capture"},
      {"/var/spool/x/LIST.~~~", DeviceTarget::File, "/var/spool/x/LIST.~~~"},
  };
  for (auto& c : cases) {
    DeviceTarget t = output::resolveDevice(c.name);
    EXPECT_EQ(t.kind, c.kind) << c.name;
    EXPECT_EQ(t.path, c.path) << c.name;
  }
  // Linux counts serial ports from 0, so COM2 is ttyS1.
  EXPECT_EQ(output::resolveDevice("COM2").path, "/dev/ttyS1");
  setenv("TEST_LPT1", "OFF", 1);
  EXPECT_NE(output::resolveDevice("LPT1").kind, DeviceTarget::File);
  unsetenv("TEST_LPT1");
  struct Port {
    const char* name;
    const char* prefix;
    int n;
  } ports[] = {{"PRN", "LPT", 1}, {"lpt2:", "LPT", 2}, {"LPT0", "LPT", 0}, {"COM3", "COM", 3}, {"PRN", "COM", 0}};
  // PRN counts as LPT 1 but is no COM port. A result of 0 means no such port, which is also what
  // LPT0 gives.
  for (auto& p : ports) EXPECT_EQ(output::portNumber(p.name, p.prefix), p.n) << p.name;
}

TEST(Devices, LpstatAnswersAndDriverPrefix) {
  EXPECT_EQ(output::parseDestinations("office\nlaser  extra words\n\n"), (std::vector<std::string>{"office", "laser"}));
  EXPECT_EQ(output::parseDefault("system default destination: office\n"), "office");
  EXPECT_EQ(output::parseDefault("no system default destination\n"), "");
  // The length is passed because the bytes contain a NUL, at which a plain literal would end. Of
  // the 14 bytes the prefix takes 12, up to and including that NUL; the last two are set-up bytes
  // for the printer.
  output::DriverPrefix p = output::parseDriverPrefix(std::string("\x1BWIN\x1Bpetaj2\0\x1B@", 14));
  EXPECT_EQ(p.kind, "WIN");
  EXPECT_TRUE(p.chosen);
  EXPECT_EQ(p.name, "etaj2");
  EXPECT_EQ(p.length, 12u);
  EXPECT_EQ(output::parseDriverPrefix("\x1B@").kind, "");
}

// Prints a two-record listing through Z_BEGPRINT, Z_REPORT and Z_ENDPRINT, so that a test only has
// to choose the device and compare the bytes. The line above the body is the list's name and the
// date cut to 11 characters: "JOB 15/03/2" for job, "FACTURI 15/" for a longer name.
class Printing : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    makeTable("ART", {dbf::charField("COD", 4), dbf::numField("QTY", 6, 1)}, {{"A1", 1.5}, {"B2", 2.0}});
    ev("cols := {Z_NEWPCOLUMN('Cod ', {|| COD}), Z_NEWPCOLUMN('   Cant', {|| QTY}, '9999.9')}");
  }
  // A one-page listing to the printer; false when the begin refused.
  bool printListing(const std::string& name, const std::string& init = "") {
    ev("o := Z_NEWPRINT('P', '" + name + "', 'Lista', '', NIL, NIL, cols, {}, 60, 0, 1, 0, 0)");
    // PO_INIT counts from 1 as the array does in the language, hence the minus one. Setting the
    // element directly brings NUL and escape bytes in unchanged, without spelling them in an
    // expression.
    if (!init.empty()) rt.getVar("O").arrayPtr()->items[output::PO_INIT - 1] = Value::string(init);
    // Only a refused begin gives false. A failure while writing or when the job is handed to lp
    // still returns true, so tests of those look at the messages shown.
    if (!ev("Z_BEGPRINT(o)").asBool()) return false;
    ev("Z_REPORT(o)");
    ev("Z_ENDPRINT(o)");
    return true;
  }
  // The header is cut to the listing's 11 columns; the printer's page ends with a form feed.
  std::string body = "\r\nCod    Cant\r\nA1     1.5\r\nB2     2.0\f";
};

TEST_F(Printing, DefaultQueueGetsARawJob) {
  if (lineDevicePresent()) GTEST_SKIP() << "a printer port is present";
  std::string bin = fakeSpooler({"laser", "office"}, "office");
  ASSERT_TRUE(printListing("job"));
  std::vector<std::string> args = lines(readFile(bin + "/ARGS"));
  ASSERT_EQ(args.size(), 5u);
  // The fifth argument is the spool file, whose name varies after "prtjob", so it is left out here
  // and checked by its beginning.
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 4),
            (std::vector<std::string>{"-d", "office", "-o", "raw"}));
  EXPECT_EQ(args[4].rfind(dir + "/TMP/prtjob", 0), 0u) << args[4];
  EXPECT_FALSE(fileExists(args[4])) << "the spool file goes once lp has it";
  // The fake lp keeps its own copy of the job, which can be read although the spool file has gone.
  EXPECT_EQ(readFile(bin + "/DATA"), "JOB 15/03/2" + body);
}

TEST_F(Printing, DriverPrefixChoosesTheQueueAndIsConsumed) {
  if (lineDevicePresent()) GTEST_SKIP() << "a printer port is present";
  std::string bin = fakeSpooler({"laser", "etaj2"}, "laser");
  // The prefix names etaj2, which must win over the default laser. Its 12 bytes are taken off, and
  // the two left go out ahead of the listing.
  ASSERT_TRUE(printListing("pfx", std::string("\x1BWIN\x1Bpetaj2\0\x1B@", 14)));
  std::vector<std::string> args = lines(readFile(bin + "/ARGS"));
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[1], "etaj2");
  EXPECT_EQ(readFile(bin + "/DATA"), "\x1B@PFX 15/03/2" + body);
}

TEST_F(Printing, RefusedJobIsReported) {
  if (lineDevicePresent()) GTEST_SKIP() << "a printer port is present";
  fakeSpooler({"office"}, "office", 1);
  ASSERT_TRUE(printListing("job"));
  EXPECT_NE(std::find(plain().shown.begin(), plain().shown.end(),
                      "Imprimanta office nu a primit lista: lp: The printer or class does not exist."),
            plain().shown.end());
}

TEST_F(Printing, NoPrinterAnywhereIsNotReady) {
  if (lineDevicePresent()) GTEST_SKIP() << "a printer port is present";
  fakeSpooler({}, "");
  EXPECT_FALSE(printListing("job"));
  ASSERT_FALSE(plain().questions.empty());
  EXPECT_EQ(plain().questions.back(), " Imprimanta NEOPERATIONALA ! ");
  EXPECT_TRUE(ev("Z_BEGPRINT(Z_NEWPRINT('D', 'after'))").asBool()) << "a refused begin leaves nothing open";
  ev("Z_ENDPRINT()");
}

// CUPS installed but its scheduler not started: the user is told once what
// to do, and no retry window is offered, for the default printer as for a
// printer the driver prefix names.
TEST_F(Printing, NoPrintServiceIsSaidOnceWithWhatToDo) {
  if (lineDevicePresent()) GTEST_SKIP() << "a printer port is present";
  fakeSpooler({}, "", 0, false);
  for (const std::string& init : {std::string(), std::string("\x1BWIN\x1Bpetaj2\0", 11)}) {
    // Both lists gather entries over the whole test; without clearing them the second round would
    // also count the first one's message.
    plain().shown.clear();
    plain().questions.clear();
    EXPECT_FALSE(printListing("job", init));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(plain().questions.empty()) << plain().questions.front();
    const std::string told = "Serviciul de imprimare nu raspunde: alegeti DISC sau ECRAN sau porniti-l !";
    EXPECT_EQ(std::count(plain().shown.begin(), plain().shown.end(), told), 1) << testing::PrintToString(plain().shown);
  }
  EXPECT_TRUE(output::parseSchedulerRunning("scheduler is running\n"));
  EXPECT_FALSE(output::parseSchedulerRunning("scheduler is not running\n"));
}

TEST_F(Printing, TestFileStandsForTheFirstPort) {
  setenv("TEST_LPT1", (dir + "/lpt1.out").c_str(), 1);
  ASSERT_TRUE(printListing("lpt"));
  EXPECT_EQ(readFile(dir + "/lpt1.out"), "LPT 15/03/2" + body);
  EXPECT_EQ(ev("Z_PDEVICE()").asString(), "PRN") << "without a printer entry the device is PRN";
}

TEST_F(Printing, SpoolFileNamedByTheTemplateIsRenamedAtTheEnd) {
  // A printer entry whose file name is LS, four c, ss and LST: the list
  // FACTURI on station 07 is written as LSTURI07.~~~, then renamed .LST.
  ::mkdir((dir + "/SPOOL").c_str(), 0777);
  addSlot("prn", dir + "/SPOOL/LSccccss.LST");
  ev("o := Z_NEWPRINT('P', 'facturi', 'Facturi', '', NIL, NIL, cols, {}, 60, 0, 1, 0, 0)");
  ASSERT_TRUE(ev("Z_BEGPRINT(o)").asBool());
  // While the print is open the device has the extension .~~~; asked with '>', the same call gives
  // the final name. The run of four c takes the end of FACTURI, TURI, and ss the station, 07.
  EXPECT_EQ(ev("Z_PDEVICE()").asString(), dir + "/SPOOL/LSTURI07.~~~");
  EXPECT_EQ(ev("Z_PDEVICE(NIL, '>')").asString(), dir + "/SPOOL/LSTURI07.LST");
  EXPECT_TRUE(fileExists(dir + "/SPOOL/LSTURI07.~~~"));
  ev("Z_REPORT(o)");
  ev("Z_ENDPRINT(o)");
  EXPECT_FALSE(fileExists(dir + "/SPOOL/LSTURI07.~~~"));
  EXPECT_EQ(readFile(dir + "/SPOOL/LSTURI07.LST"), "FACTURI 15/" + body);
}

// A run of letters takes the last characters of its value. From the time 103005, six t give all of
// it, four give 3005 and two give 05; aaaa, ll and zz give 2024, 03 and 15. Ten c are more than
// the seven letters of FACTURI, which then goes in whole and without padding.
TEST_F(Printing, TemplatePlaceholders) {
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"Pcccccccccc.LST", "PFACTURI.LST"},  // a name shorter than its run
      {"aaaallzz.tt", "20240315.05"},      {"ttttttx.PRN", "103005M.PRN"},
      {"Sttttss.TXT", "S300507.TXT"},      {"FIX.LST", "FIX.LST"},
  };
  ::mkdir((dir + "/SPOOL").c_str(), 0777);
  for (auto& c : cases) {
    addSlot("prn", dir + "/SPOOL/" + c.file);
    ev("Z_PDEVICE('-')");
    EXPECT_EQ(ev("Z_PDEVICE(NIL, '>', Z_NEWPRINT('P', 'FACTURI'))").asString(), dir + "/SPOOL/" + c.expected);
    ev("Z_PDEVICE('-')");
  }
}

TEST_F(Printing, MissingSpoolDirectoryRefusesTheBegin) {
  addSlot("prn", dir + "/NOSUCH/LSccccss.LST");
  EXPECT_FALSE(printListing("job"));
  EXPECT_NE(std::find(plain().shown.begin(), plain().shown.end(), "Cat.spooler inexistent: " + dir + "/NOSUCH/ !"),
            plain().shown.end());
}

TEST_F(Printing, DeviceThatKeepsRefusingIsAbandoned) {
  // Every write to /dev/full fails: the error handler retries, then the
  // user is asked and abandons; the print ends and nothing is left open.
  frame::installErrorHandler(rt);
  setenv("TEST_LPT1", "/dev/full", 1);
  // The begin succeeds here; the refusals come while the listing is written, and abandoning must
  // still bring the status back to 0 and close the channel.
  ASSERT_TRUE(printListing("full"));
  ASSERT_FALSE(plain().questions.empty());
  EXPECT_EQ(plain().questions.back(), " Imprimanta NEOPERATIONALA ! ");
  EXPECT_EQ(ev("Z_PRNSTATUS()").asInt(), 0);
  EXPECT_FALSE(output::channel(rt).isOpen());
}

TEST_F(Printing, InstalledPrintersFromLpstat) {
  fakeSpooler({"laser", "office"}, "office");
  Value list = ev("X_GETPRTNRLIST()");
  ASSERT_EQ(list.arrayPtr()->items.size(), 2u);
  // The name is padded with blanks to 50 characters, 5 and 45 here. The second element of each
  // entry marks the default queue.
  EXPECT_EQ(ev("X_GETPRTNRLIST()[1][1]").asString(), std::string("laser") + std::string(45, ' '));
  EXPECT_FALSE(ev("X_GETPRTNRLIST()[1][2]").asBool());
  EXPECT_TRUE(ev("X_GETPRTNRLIST()[2][2]").asBool());
  // With this PATH lpstat cannot be found. It comes last because the fake programs are out of
  // reach from here on.
  setenv("PATH", (dir + "/nothing-here").c_str(), 1);
  EXPECT_TRUE(ev("EMPTY(X_GETPRTNRLIST())").asBool()) << "without CUPS the list is empty";
}

// A CUPS scheduler of the test's own on a socket in a temporary directory,
// with one queue whose backend appends every job it gets to a file.
class PrivateCups : public Printing {
 protected:
  std::string cups, socket, captureFile;
  // Stays -1 when SetUp skips before the fork. TearDown runs after a skip too and must then have
  // no process to stop.
  pid_t cupsd = -1;

  void SetUp() override {
    Printing::SetUp();
    if (!fileExists("/usr/sbin/cupsd") || !fileExists("/usr/sbin/lpadmin")) GTEST_SKIP() << "CUPS is not installed";
    if (lineDevicePresent()) GTEST_SKIP() << "a printer port is present";
    cups = dir + "/cups";
    // The order matters, as mkdir does not create parents: the empty name makes the top directory
    // first, and /bin comes before /bin/backend.
    for (const char* d : {"", "/etc", "/spool", "/cache", "/state", "/tmp", "/log", "/out", "/bin", "/bin/backend"})
      ::mkdir((cups + d).c_str(), 0755);
    // ServerBin points to the private directory, so the system's helper directories are linked
    // into it. The backend directory is a real one and holds only the capture script.
    for (const char* d : {"filter", "daemon", "cgi-bin", "notifier", "monitor"})
      ::symlink((std::string("/usr/lib/cups/") + d).c_str(), (cups + "/bin/" + d).c_str());
    socket = cups + "/cups.sock";
    captureFile = cups + "/out/queue.prn";
    writeFile(cups + "/etc/cupsd.conf", "Listen " + socket +
                                            "\nLogLevel warn\nWebInterface No\n"
                                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                            "  </Limit>\n</Policy>\n");
    writeFile(cups + "/etc/cups-files.conf",
              "ServerRoot " + cups + "/etc\nServerBin " + cups + "/bin\nRequestRoot " + cups + "/spool\nCacheDir " +
                  cups + "/cache\nStateDir " + cups + "/state\nTempDir " + cups + "/tmp\nErrorLog " + cups +
                  "/log/error_log\nAccessLog " + cups + "/log/access_log\nPageLog " + cups + "/log/page_log\n");
    // Without arguments a backend names the devices it offers.
    writeFile(cups + "/bin/backend/capture",
              "#!/bin/sh\n[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
              "out=\"${DEVICE_URI#capture:}\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n");
    ::chmod((cups + "/bin/backend/capture").c_str(), 0700);
    // The child becomes the scheduler. Its -f keeps cupsd in the foreground, so the process id
    // kept here is the one TearDown has to stop.
    cupsd = fork();
    if (cupsd == 0) {
      int null = ::open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (cups + "/etc/cupsd.conf").c_str(), "-s",
            (cups + "/etc/cups-files.conf").c_str(), (char*)nullptr);
      // Reached only when execl fails. _exit leaves without running the exit handlers or flushing
      // the buffers copied from the test process.
      _exit(127);
    }
    // Waits up to 5 seconds, 100 times 50 ms, for the socket that shows the scheduler is
    // listening.
    for (int i = 0; i < 100 && !fileExists(socket); ++i) usleep(50000);
    if (!fileExists(socket)) GTEST_SKIP() << "cupsd did not start here";
    // Has to be set before lpadmin runs, or the queue would be created on the machine's own
    // scheduler.
    setenv("CUPS_SERVER", socket.c_str(), 1);
    // CUPS picks the backend by the scheme of the device address. The capture script takes
    // "capture:" off again and appends the job to the path that is left; -E enables the queue and
    // lets it accept jobs.
    ASSERT_EQ(output::runProgram({"lpadmin", "-p", "capq", "-E", "-v", "capture:" + captureFile}).exitCode, 0);
    ASSERT_EQ(output::runProgram({"lpadmin", "-d", "capq"}).exitCode, 0);
  }
  void TearDown() override {
    if (cupsd > 0) {
      kill(cupsd, SIGTERM);
      // Waits for the scheduler to end, so that it no longer writes under the test's directory
      // when the base TearDown runs.
      waitpid(cupsd, nullptr, 0);
    }
    unsetenv("CUPS_SERVER");
    Printing::TearDown();
  }
  static void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  // What the queue's device got, once a job has gone through.
  std::string captured() {
    // A file with something in it may still be growing, so the job must also have left lpstat's
    // list. After 200 rounds with 50 ms pauses, whatever is there is returned and the comparison
    // shows the difference.
    for (int i = 0; i < 200; ++i) {
      std::string s = fileExists(captureFile) ? readFile(captureFile) : "";
      if (!s.empty() && output::runProgram({"lpstat", "-o"}).out.empty()) return s;
      usleep(50000);
    }
    return fileExists(captureFile) ? readFile(captureFile) : "";
  }
};

TEST_F(PrivateCups, QueuesAndTheDefaultComeFromCups) {
  auto printers = output::installedPrinters();
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].name, "capq");
  EXPECT_TRUE(printers[0].isDefault);
  EXPECT_TRUE(ev("X_GETPRTNRLIST()[1][2]").asBool());
}

TEST_F(PrivateCups, AListingReachesTheQueueAsRawBytes) {
  // The printer port stands for the default queue; the job is not filtered.
  ASSERT_TRUE(printListing("cups", "\x1B@"));
  EXPECT_EQ(captured(), "\x1B@CUPS 15/03/" + body);
}

}  // namespace
}  // namespace outtest

namespace outtest {
namespace {

// An installation with general commands: "FN_PRN" names the printer device.
class PrintCommand : public Printing {
 protected:
  void declare(frame::Schema& s) override {
    Printing::declare(s);
    scripts::declareScriptTables(s);
  }
};

// The command starts with FN_PRN holding the path of the entry, ending in TEMPLATE.LST. It
// replaces that name with the second element of the print object plus .OUT, so the listing cmd is
// written to CMD.OUT.
TEST_F(PrintCommand, FnPrnNamesTheDevice) {
  // The command sees the print object and the entry's path.
  ev("Z_USEALIAS('gcmd', NIL, 'SW'), DBAPPEND(), gcmd->COD := 'FN_PRN', gcmd->NUME := 'Imprimanta',"
     " gcmd->DESCH := .T., gcmd->CMD := \"FN_PRN := STRTRAN(FN_PRN, 'TEMPLATE.LST', TRIM(PRINTO[2]) + '.OUT')\","
     " DBCOMMIT(), DBUNLOCK()");
  // Opening gcmd made its work area the current one; the listing's columns need the area of the
  // articles again.
  ev("DBSELECTAREA(300)");
  addSlot("prn", dir + "/TEMPLATE.LST");
  ASSERT_TRUE(printListing("cmd"));
  EXPECT_EQ(readFile(dir + "/CMD.OUT"), "CMD 15/03/2" + body);
}

}  // namespace
}  // namespace outtest
