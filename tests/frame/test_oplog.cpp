// The operation log: entries opened and closed, their numbering between
// processes, the fields written, logging switched off, and the abnormal end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <set>

#include "journal_fixture.h"
#include "xbase/text.h"

using xb::Value;

namespace {

// A kill that interrupts a write can leave it cut at a page boundary. Armed, the given write
// (counted from 1) of those that cross the offset stops there and the process dies.
off_t cutOffset = 0;
// The counter is raised before it is compared, so its first value is 1 and a cutWrite of 0 matches
// no write: the run goes through whole.
int cutWrite = 0, crossings = 0;

}  // namespace

// Defined with the C library's name and signature, so the program's own calls to pwrite land here.
// What is not cut goes to the kernel unchanged.
extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
  // The write must start before the offset and end after it; one that ends exactly on it or starts
  // there is not counted. With the offset at 4096, 20 bytes at 4090 cross it: the first 6 are
  // written and SIGKILL ends the process with no chance to clean up. The tests on the left come
  // first so that crossings grows only for such a write.
  if (cutOffset > 0 && off < cutOffset && off + off_t(n) > cutOffset && ++crossings == cutWrite) {
    (void)syscall(SYS_pwrite64, fd, buf, size_t(cutOffset - off), off);
    ::kill(::getpid(), SIGKILL);
  }
  // The raw system call is needed because calling pwrite by name would come back into this
  // function.
  return syscall(SYS_pwrite64, fd, buf, n, off);
}

namespace {

class OpLog : public fixture::JournalDir {
 protected:
  // The base set-up runs first; logging is then switched on and the operation letter set to "E",
  // which tests override through X_OPER.
  void SetUp() override {
    JournalDir::SetUp();
    frame::logState(rt, Value::logical(true));
    rt.declarePublic("X_OPER", Value::string("E"));
  }
  // Every record of the events table as field -> trimmed text.
  std::vector<std::map<std::string, std::string>> entries() {
    std::vector<std::map<std::string, std::string>> out;
    // A separate Table on the file, not the runtime's work area, so the tests see what has reached
    // the file, also while the log is still open.
    dbf::Table t(dir + "/ZLOG.DBF", dbf::OpenOptions{true, true});
    for (uint32_t r = 1; r <= t.lastRec(); ++r) {
      t.goTo(r);
      std::map<std::string, std::string> e;
      // Only the right side is trimmed. Leading blanks stay, which is why a count reads "  1" in
      // the expected values.
      for (size_t f = 0; f < t.fieldCount(); ++f) e[t.field(f).name] = std::string(xb::rtrim(t.raw(f)));
      out.push_back(e);
    }
    return out;
  }
  // Fills field 0 alone, the entry number, and leaves the other fields of each new record blank.
  // The numbers go in as given, malformed ones included.
  void seed(const std::vector<std::string>& numbers) {
    dbf::Table t(dir + "/ZLOG.DBF", dbf::OpenOptions{false, false});
    for (auto& n : numbers) {
      t.appendBlank();
      t.putString(0, n);
    }
    t.close();
  }
};

}  // namespace

TEST_F(OpLog, EntryOpenedAndClosedAroundAnEdit) {
  setenv("USERNAME", "ana", 1);
  setenv("COMPUTERNAME", "PC-ANA", 1);
  Value idnt = Value::newArray();
  idnt.arrayPtr()->items = {Value::string("DOLMA"), Value::string("Gestiune"), Value::string("5.2")};
  rt.declarePublic("Z_APPLIDNT", idnt);
  rt.declarePublic("DATAAPPL", Value::date(xb::julianFromYmd(2024, 2, 29)));
  rt.declarePublic("NRFER", Value::string("F-100"));
  ev("Z_USEALIAS('nomm'), DBSEEK('B2'), Z_RECLOCK()");
  int area = int(ev("SELECT()").asNumber());
  EXPECT_TRUE(ev("Z_LOGLOCK()").asBool());
  EXPECT_EQ(ev("SELECT()").asNumber(), area);  // the caller's area is kept
  EXPECT_TRUE(ev("Z_LOG('<', , 'Modificare')").asBool());
  EXPECT_EQ(ev("SELECT()").asNumber(), area);
  // The '?' call tells whether an entry is open: true here between '<' and '>', false once '>' has
  // closed it.
  EXPECT_TRUE(ev("Z_LOG('?')").asBool());
  ev("NB_UPD := 1, DBCOMMIT()");
  EXPECT_TRUE(ev("Z_LOG('>')").asBool());
  EXPECT_FALSE(ev("Z_LOG('?')").asBool());
  EXPECT_TRUE(ev("Z_LOGUNLOCK()").asBool());
  ev("Z_LOGCLOSE()");
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  // The whole record is compared, so a field added to the table fails here too. The version is the
  // third item of Z_APPLIDNT and SA022 is DATAAPPL as yyyymmdd. SD02 ends as ">" because closing
  // rewrites the mark of the same record, while the text given at '<' stays.
  std::map<std::string, std::string> want = {{"SA00", "00000001"},
                                             {"SA01", "M"},
                                             {"SA021", "5.2"},
                                             {"SA022", "20240229"},
                                             {"SA03", "20240305"},
                                             {"SA04", "13:45:09"},
                                             {"SB01", "07"},
                                             {"SB02", "ana"},
                                             {"SB03", "PC-ANA"},
                                             {"SC01", "nomm"},
                                             {"SC011", "Nomenclator"},
                                             {"SC02", "B2"},
                                             {"SC03", "F-100"},
                                             {"SC04", "  1"},
                                             {"SD01", "E"},
                                             {"SD02", ">"},
                                             {"SD03", "Modificare"}};
  EXPECT_EQ(e[0], want);
  EXPECT_EQ(frame::lastLogEntry(rt), "00000001");
}

TEST_F(OpLog, NumberFollowsTheLastCleanOne) {
  struct Case {
    std::vector<std::string> seeded;
    std::string next;
  };
  // The highest point is the last number made of eight digits. After 5 and 7 come "abc", "   12",
  // "0000001x" and a blank; all four are passed over, "   12" is not read as 12, and the next
  // number is 8. With nothing but "junk" the numbering starts at 1.
  for (const Case& c : std::vector<Case>{{{}, "00000001"},
                                         {{"00000005", "00000007"}, "00000008"},
                                         {{"00000005", "00000007", "abc", "   12", "0000001x", ""}, "00000008"},
                                         {{"junk"}, "00000001"}}) {
    // Each round creates the table anew under the same name, so no area may stay open on the
    // previous one.
    xdb::workAreas(rt).closeAll();
    dbf::Table::create(dir + "/ZLOG.DBF", fixture::zlogStructure());
    seed(c.seeded);
    ASSERT_TRUE(frame::logLock(rt));
    ASSERT_TRUE(frame::zLog(rt, "<"));
    frame::logClose(rt);
    auto e = entries();
    ASSERT_EQ(e.size(), c.seeded.size() + 1);
    EXPECT_EQ(e.back()["SA00"], c.next);
  }
}

TEST_F(OpLog, LettersDocumentNumbersAndTables) {
  rt.declarePublic("NRFER", Value::string("F-7"));
  rt.declarePublic("NRLIST", Value::string("L-12"));
  rt.declarePublic("X_NROPER", Value::string("OP-3"));
  ev("Z_USEALIAS('lotm'), DBGOTO(2)");
  struct Case {
    std::string letter;
    std::string sd01, sd02, sc01, sc02, sc03;
  };
  // The letter decides what is logged. "D" is written as "S"; "D" and "V" take the key of the
  // current record and NRFER, "P" takes NRLIST and "O" takes X_NROPER, both without a key; "I"
  // names no table, and "<" also leaves SD02 empty.
  std::vector<Case> cases = {
      {"D", "S", "<", "lotm", "L0001", "F-7"},
      {"P", "P", "<", "lotm", "", "L-12"},
      {"O", "O", "<", "lotm", "", "OP-3"},
      {"I", "I", "<", "", "", ""},
      {"<", "<", "", "", "", ""},
      {"V", "V", "<", "lotm", "L0001", "F-7"},
  };
  for (auto& c : cases) {
    // The letter is read when the entry is opened, so it has to be set before zLog.
    rt.setVar("X_OPER", Value::string(c.letter));
    ASSERT_TRUE(frame::logLock(rt));
    ASSERT_TRUE(frame::zLog(rt, "<"));
  }
  frame::logClose(rt);
  auto e = entries();
  ASSERT_EQ(e.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].letter);
    EXPECT_EQ(e[i]["SD01"], cases[i].sd01);
    EXPECT_EQ(e[i]["SD02"], cases[i].sd02);
    EXPECT_EQ(e[i]["SC01"], cases[i].sc01);
    EXPECT_EQ(e[i]["SC02"], cases[i].sc02);
    EXPECT_EQ(e[i]["SC03"], cases[i].sc03);
  }
  // A number that is not text is not logged; a named table replaces the current one.
  rt.setVar("X_OPER", Value::string("E"));
  rt.setVar("NRFER", Value::integer(7));
  ASSERT_TRUE(frame::logLock(rt));
  // The alias is given in capitals and logged in small letters, "fact".
  ASSERT_TRUE(frame::zLog(rt, "<", Value::logical(false), Value(), Value::string("FACT"), Value::string("Facturi")));
  frame::logClose(rt);
  e = entries();
  EXPECT_EQ(e.back()["SC03"], "");
  EXPECT_EQ(e.back()["SC01"], "fact");
  EXPECT_EQ(e.back()["SC011"], "Facturi");
  EXPECT_EQ(e.back()["SC02"], "");  // lKey false
}

TEST_F(OpLog, TextReplacedAndCallSequenceChecked) {
  // The lock comes before '<' in every sequence here; the entry opened then stays current for the
  // '-' calls that follow.
  ASSERT_TRUE(frame::logLock(rt, "F"));
  ASSERT_TRUE(frame::zLog(rt, "<", Value(), Value::string("inceput")));
  EXPECT_TRUE(frame::zLog(rt, "-", Value(), Value::string("in lucru")));
  // The '-' call replaces the text in the open entry and can be read from the file before '>'
  // closes it.
  EXPECT_EQ(entries().back()["SD03"], "in lucru");
  // The events table moved to another entry: closing is a programming error.
  ev("DBSELECTAREA('zlog'), DBGOTO(0)");
  // Both '>' and '-' rewrite the current record of the events table, so with that table moved off
  // the entry they end the program at level 1 instead of writing elsewhere.
  EXPECT_EQ(endMessage([&] { frame::zLog(rt, ">"); }), "1:secventa de apelare z_log()");
  EXPECT_EQ(endMessage([&] { frame::zLog(rt, "-", Value(), Value::string("x")); }), "1:secventa de apelare z_log()");
}

TEST_F(OpLog, LoggingOffEveryCallTrueNothingWritten) {
  frame::logState(rt, Value::logical(false));
  // Callers need not ask whether logging is on: with it off each call answers true, even '?' with
  // no entry open and '>' with nothing to close.
  for (const char* e : {"Z_LOGLOCK()", "Z_LOG('<')", "Z_LOG('?')", "Z_LOG('-', , 'x')", "Z_LOG('>')", "Z_LOGUNLOCK()",
                        "Z_LOGCLOSE()", "Z_LOGLOCK('R')"})
    EXPECT_TRUE(ev(e).asBool()) << e;
  EXPECT_FALSE(ev("XLOG()").asBool());
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("ZLOG"), 0);
  EXPECT_TRUE(entries().empty());
  // The flags: the previous "on" flag is returned; views and prints apart.
  EXPECT_FALSE(ev("Z_LOGSTATE(.T., .T.)").asBool());
  // Called without arguments it changes nothing and returns the present flag.
  EXPECT_TRUE(ev("Z_LOGSTATE()").asBool());
  EXPECT_TRUE(ev("Z_LOGVPSTATE()").asBool());
  EXPECT_TRUE(ev("XLOG()").asBool());
  // Without an events table in the catalogue the log is off too.
  rt.setVar("FIL_ZLOG", Value());
  EXPECT_FALSE(ev("XLOG()").asBool());
  EXPECT_TRUE(ev("Z_LOGLOCK() .AND. Z_LOG('<')").asBool());
  EXPECT_TRUE(entries().empty());
}

TEST_F(OpLog, ConsultationOnlyLogsStartAndEnd) {
  frame::setAccessModeGlobal(rt, "R");
  // In mode "R" an ordinary operation, here "E" from SetUp, gets true from both calls but the
  // events table is not even opened.
  EXPECT_TRUE(frame::logLock(rt));
  EXPECT_TRUE(frame::zLog(rt, "<"));
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("ZLOG"), 0);
  // The same two calls now write, because the letter "<" is the exception to consultation mode.
  rt.setVar("X_OPER", Value::string("<"));
  EXPECT_TRUE(frame::logLock(rt));
  EXPECT_TRUE(frame::zLog(rt, "<"));
  frame::logClose(rt);
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0]["SD01"], "<");
  // XOPER without the variable.
  rt.releaseVar("X_OPER");
  EXPECT_EQ(ev("XOPER()").asString(), "?");
}

TEST_F(OpLog, TwoProcessesNumberUniquelyAndConsecutively) {
  const int n = 60;
  // The lock is taken and given back around every single entry, so that the two processes can
  // interleave at any of the 60 rounds.
  auto appender = [&](xb::Runtime& c) {
    c.setClock(std::make_shared<xb::Clock>());  // real waits between lock tries
    frame::logState(c, Value::logical(true));
    c.declarePublic("X_OPER", Value::string("O"));
    for (int i = 0; i < n; ++i) {
      // The exit code tells a refused lock apart from a crash when the parent checks the status.
      if (!frame::logLock(c)) _exit(4);
      frame::zLog(c, "<");
      frame::logUnlock(c);
    }
    frame::logClose(c);
  };
  pid_t a = fork();
  if (a == 0) {
    // Each child works in a runtime of its own, not in the copy of the parent's that fork left it.
    xb::Runtime c;
    prepareChild(c);
    appender(c);
    // _exit skips the test framework's clean-up and the flushing of buffers inherited from the
    // parent, which a plain exit would run a second time.
    _exit(0);
  }
  pid_t b = fork();
  if (b == 0) {
    xb::Runtime c;
    prepareChild(c);
    appender(c);
    _exit(0);
  }
  int sa = 0, sb = 0;
  waitpid(a, &sa, 0);
  waitpid(b, &sb, 0);
  ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << sa;
  ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << sb;
  auto e = entries();
  ASSERT_EQ(e.size(), size_t(2 * n));
  std::set<std::string> seen;
  // Records are checked in file order: record 1 must hold 00000001 and record 120 must hold
  // 00000120. This holds only if choosing the number and appending the record happen under one
  // lock.
  for (size_t i = 0; i < e.size(); ++i) {
    char want[24];
    std::snprintf(want, sizeof want, "%08zu", i + 1);
    EXPECT_EQ(e[i]["SA00"], want);
    seen.insert(e[i]["SA00"]);
  }
  EXPECT_EQ(seen.size(), size_t(2 * n));
}

TEST_F(OpLog, AbnormalEndIsLogged) {
  ev("Z_USEALIAS('nomm'), DBSEEK('D4')");
  // endMessage gives the level, a colon and the message, so level 1 shows in front of the text.
  EXPECT_EQ(endMessage([&] { ev("Z_END(1, 'Indecsii fisierului Nomenclator distrusi !')"); }),
            "1:Indecsii fisierului Nomenclator distrusi !");
  auto e = entries();
  ASSERT_EQ(e.size(), 1u);
  // The entry carries "!" in place of the current letter and no open or closed mark, yet still
  // names the table and key in use when the program ended.
  EXPECT_EQ(e[0]["SD01"], "!");
  EXPECT_EQ(e[0]["SD02"], "");
  EXPECT_EQ(e[0]["SD03"], "Indecsii fisierului Nomenclator distrusi !");
  EXPECT_EQ(e[0]["SC01"], "nomm");
  EXPECT_EQ(e[0]["SC02"], "D4");
  EXPECT_EQ(ev("XOPER()").asString(), "E");              // "!" only while ending
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("ZLOG"), 0);  // closed
  // A plain stop writes nothing.
  EXPECT_EQ(endMessage([&] { ev("Z_END(0, 'La revedere')"); }), "0:La revedere");
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(OpLog, AbnormalEndWhoseLogFailsStillEnds) {
  // Another process holds the append lock: the log's own append fails and
  // ends the program from inside the end in progress.
  pid_t holder = holdInChild([&](xb::Runtime&) {
    // The descriptor is left open on purpose: this kind of lock belongs to the open file and goes
    // when it is closed, here when the child is released.
    int fd = ::open((dir + "/ZLOG.DBF").c_str(), O_RDWR);
    // Zeroing the structure matters beyond tidiness, since the F_OFD commands require l_pid to be
    // 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // One byte far beyond the data is locked, so the records themselves stay readable.
    fl.l_start = 1000000000;
    fl.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &fl);
  });
  // The second end, raised by the failing append, must not replace the level and message of the
  // first.
  EXPECT_EQ(endMessage([&] { frame::zEnd(rt, 2, "Fereastra este deja creata !"); }), "2:Fereastra este deja creata !");
  EXPECT_EQ(frame::state(rt).endLevel, 2);
  EXPECT_EQ(frame::state(rt).endMessage, "Fereastra este deja creata !");
  // The append asks once whether to retry, and the end goes on after that answer.
  ASSERT_EQ(plain().questions.size(), 1u);
  EXPECT_EQ(plain().questions[0], "Incerc sa adaug un articol in fis. " + dir + "/ZLOG");
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("ZLOG"), 0);
  release(holder);
  EXPECT_TRUE(entries().empty());
  // Once the log works again the next abnormal end is logged.
  EXPECT_EQ(endMessage([&] { frame::zEnd(rt, 1, "din nou"); }), "1:din nou");
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0]["SD03"], "din nou");
}

// An entry whose record crosses a page boundary, its writer killed inside each of the writes
// that cross it in turn: the record is then whole or carries no clean number, and the next
// entry's number passes over it as over a blank record.
TEST_F(OpLog, AnEntryCutAtAPageBoundaryIsWholeOrPassedOver) {
  std::string seeded;
  ASSERT_TRUE(xb::readWholeFile(dir + "/ZLOG.DBF", seeded));
  // A DBF header keeps its own length in bytes 8 and 9 and the record length in bytes 10 and 11,
  // low byte first: 0x41 0x02 is 65 + 512 = 577. The casts keep a byte above 127 from turning
  // negative.
  const size_t header = uint8_t(seeded[8]) | size_t(uint8_t(seeded[9])) << 8;
  const size_t length = uint8_t(seeded[10]) | size_t(uint8_t(seeded[11])) << 8;
  // The records before it, so that the boundary falls after the entry's number.
  const size_t before = (4096 - header) / length;
  // The deletion mark and the eight digits take 9 bytes, so a cut at the boundary comes after the
  // number.
  ASSERT_GT(4096 - header - before * length, 9u);
  std::vector<std::string> numbers;
  for (size_t i = 1; i <= before; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "%08zu", i);
    numbers.push_back(n);
  }
  seed(numbers);
  ASSERT_TRUE(xb::readWholeFile(dir + "/ZLOG.DBF", seeded));
  auto entry = [&](int cut) {
    // Every attempt starts from the same file image, which removes the cut record and the
    // follow-up entry of the round before.
    xb::writeWholeFile(dir + "/ZLOG.DBF", seeded);
    return inChild([&](xb::Runtime& c) {
      frame::logState(c, Value::logical(true));
      c.declarePublic("X_OPER", Value::string("O"));
      // The cut is armed inside the child, so the parent's own writes to the file are not touched
      // by it.
      cutOffset = 4096;
      cutWrite = cut;
      crossings = 0;
      if (!frame::logLock(c)) _exit(4);
      frame::zLog(c, "<", Value(), Value::string(std::string(60, 'T')));
      frame::logUnlock(c);
      _exit(0);
    });
  };
  // An uncut run gives the reference record for the comparisons below.
  ASSERT_EQ(entry(0), 0);
  const auto whole = entries().back();
  ASSERT_EQ(whole.at("SD03"), std::string(60, 'T'));
  int cuts = 0;
  for (int cut = 1;; ++cut) {
    SCOPED_TRACE("cut in write " + std::to_string(cut));
    const int status = entry(cut);
    // With k crossing writes, cuts 1 to k kill the child and cut k + 1 finds nothing to stop, so a
    // normal exit ends the loop.
    if (WIFEXITED(status)) break;
    ++cuts;
    auto e = entries();
    // The number decides: if the last record carries the new one, every other field must already
    // match the uncut entry.
    const bool kept = e.size() > before && e.back().at("SA00") == whole.at("SA00");
    if (kept) {
      EXPECT_EQ(e.back(), whole);
    }
    // The next entry follows the last whole one.
    ev("Z_LOGLOCK(), Z_LOG('<'), Z_LOGUNLOCK(), Z_LOGCLOSE()");
    e = entries();
    char want[16];
    // With 17 records before it, a kept entry has number 18 and the next gets 19; a passed-over
    // one leaves 18 free for the next.
    std::snprintf(want, sizeof want, "%08zu", before + (kept ? 2 : 1));
    EXPECT_EQ(e.back().at("SA00"), want);
  }
  // Guards against a loop that ends at once and proves nothing: at least two writes must have
  // crossed the boundary.
  EXPECT_GE(cuts, 2);
}
