// The update journal: the file byte for byte, the rollback, the critical
// record numbers, and transactions between processes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "dbf/file.h"
#include "frame/errorsys.h"
#include "frame/stop.h"
#include "journal_fixture.h"

using xb::Value;

namespace {

class Journal : public fixture::JournalDir {
 protected:
  std::string jur() { return jrnDir() + "JURDOLMA.JUR"; }
  const std::string header = "07" + std::string(13, ' ') + "M" + "05/03/24" + "13:45:09" + std::string(15, '#');
  const std::string imageA1 = " A1    Ciment                   31.7520231231F  0" + std::string(10, ' ');

  dbf::Table& table(const char* alias) {
    auto& w = xdb::workAreas(rt);
    return *w.area(w.areaOfAlias(alias))->table;
  }
  std::string field(const char* alias, uint32_t rec, const char* name) {
    dbf::Table& t = table(alias);
    uint32_t keep = t.recno();
    t.goTo(rec);
    std::string v = t.getString(size_t(t.fieldIndex(name)));
    t.goTo(keep);
    return v;
  }
  void open() { ASSERT_TRUE(ev("Z_USEALIAS({'nomm', 'lotm'})").asBool()); }
  // The update of one record inside a transaction: journal, then change.
  void edit(const char* alias, uint32_t rec, const char* name, const std::string& text) {
    dbf::Table& t = table(alias);
    t.goTo(rec);
    ASSERT_TRUE(t.lockRecord());
    frame::writeTransaction(rt, alias, rec, "E");
    t.putString(size_t(t.fieldIndex(name)), text);
    t.commit();
  }
};

}  // namespace

TEST_F(Journal, FileLayoutByteForByte) {
  rt.settings.setCentury(true);  // the header date stays "dd/mm/yy"
  open();
  EXPECT_EQ(frame::begTransaction(rt, "JURDOLMA").asBool(), true);
  EXPECT_EQ(readFile(jur()), header);
  EXPECT_EQ(frame::journalWriteOffset(rt), 29u);
  EXPECT_TRUE(fileExists(jrnDir() + "JURDOLMA.DBF"));  // the lock table, created on first use
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("JRN"), frame::kFirstFreeArea);

  // The position of the table is given back after its image is taken.
  ev("DBSELECTAREA('nomm'), DBGOTO(4)");
  frame::writeTransaction(rt, "nomm", 2, "E");
  EXPECT_EQ(ev("RECNO()").asNumber(), 4);
  // The image carries a check of 8 hex digits at its end (its table's fields are 59 wide).
  EXPECT_EQ(frame::journalWriteOffset(rt), 29u + 18 + 59 + 8);
  const std::string written = readFile(jur());
  ASSERT_EQ(written.size(), 29u + 18 + 67 + 18);
  EXPECT_EQ(written.substr(0, 29 + 18 + 59), header.substr(0, 29) + "    67nomm      2E" + imageA1);
  const std::string check = written.substr(29 + 18 + 59, 8);
  EXPECT_EQ(check.find_first_not_of("0123456789ABCDEF"), std::string::npos) << check;
  EXPECT_EQ(written.substr(29 + 18 + 67), std::string(18, '#'));

  ev("DBSELECTAREA('lotm'), Z_ADDREC()");
  frame::writeTransaction(rt, "lotm", 4, "A");
  frame::writeTransaction(rt, "nomm", 3, "D");
  // A record journaled already is not journaled again: its first image is the one put back.
  frame::writeTransaction(rt, "nomm", 2, "E");
  std::string expected = header.substr(0, 29) + "    67nomm      2E" + imageA1 + check + "     0lotm      4A" +
                         "     0nomm      3D" + std::string(18, '#');
  EXPECT_EQ(readFile(jur()), expected);
  EXPECT_EQ(frame::journalWriteOffset(rt), 150u);

  frame::endTransaction(rt);
  EXPECT_FALSE(fileExists(jur()));
  EXPECT_FALSE(frame::inTransaction(rt));
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("JRN"), 0);
  EXPECT_TRUE(fileExists(jrnDir() + "JURDOLMA.DBF"));
}

TEST_F(Journal, ImagesOfEveryFieldType) {
  ev("Z_USEALIAS('nomm'), DBGOTO(1), Z_RECLOCK()");
  dbf::Table& t = table("NOMM");
  EXPECT_EQ(frame::beforeImage(t), " C3    Nisip                    12.5020240110T  0" + std::string(10, ' '));
  ev("DBDELETE()");
  t.putNumber(2, -3.456);
  t.putDate(3, "");
  EXPECT_EQ(frame::beforeImage(t), "*C3    Nisip                    -3.46        T  0" + std::string(10, ' '));
  // Put back as they were, the memo aside.
  t.putMemo(6, "alta nota");
  frame::restoreOldFields(t, " A1    Ciment                   31.7520231231F  0" + std::string(10, 'x'));
  EXPECT_FALSE(t.deleted());
  EXPECT_EQ(t.getString(0), "A1    ");
  EXPECT_DOUBLE_EQ(t.getNumber(2), 31.75);
  EXPECT_EQ(t.getDate(3), "20231231");
  EXPECT_FALSE(t.getLogical(4));
  EXPECT_EQ(t.getMemo(6), "alta nota");
}

TEST_F(Journal, EmptyTransactionRollsBackNothing) {
  open();
  std::string before = readFile(dir + "/NOMM.DBF");
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  EXPECT_EQ(readFile(jur()).size(), 47u);
  EXPECT_EQ(readFile(jur()).substr(29, 18), ":09" + std::string(15, '#'));
  EXPECT_TRUE(frame::rollbackTransaction(rt, "").asBool());
  EXPECT_FALSE(fileExists(jur()));
  EXPECT_FALSE(frame::inTransaction(rt));
  EXPECT_EQ(plain().shown, std::vector<std::string>{"Asteptati !"});
  EXPECT_EQ(plain().bottom, "");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(readFile(dir + "/NOMM.DBF"), before);
}

TEST_F(Journal, RollbackRestoresBackwardsAndKeepsTheCallersView) {
  open();
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  edit("nomm", 2, "DEN", "Ciment alb");
  edit("nomm", 2, "DEN", "Ciment gri");  // two images of one record: the first wins
  edit("lotm", 3, "COD", "Z9");
  ev("DBSELECTAREA('lotm'), Z_ADDREC()");
  frame::writeTransaction(rt, "lotm", 4, "A");
  ev("LOT := 'L0009', COD := 'A1', DBCOMMIT()");
  ev("DBSELECTAREA('nomm'), DBGOTO(3), Z_RECLOCK()");
  frame::writeTransaction(rt, "nomm", 3, "D");
  ev("DBDELETE(), DBCOMMIT()");
  // The caller's view of nomm: order 2, record 1.
  ev("DBSETORDER(2), DBGOTO(1)");
  EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
  EXPECT_EQ(field("nomm", 2, "DEN"), "Ciment              ");
  EXPECT_EQ(field("lotm", 3, "COD"), "B2    ");
  ev("DBSELECTAREA('nomm')");
  EXPECT_EQ(ev("INDEXORD()").asNumber(), 2);
  EXPECT_EQ(ev("RECNO()").asNumber(), 1);
  // The recalled record is seen again; the appended one is deleted, not removed.
  EXPECT_TRUE(ev("DBGOTO(3), !DELETED()").asBool());
  ev("DBSELECTAREA('lotm')");
  EXPECT_EQ(ev("LASTREC()").asNumber(), 4);
  EXPECT_TRUE(ev("DBGOTO(4), DELETED()").asBool());
  EXPECT_EQ(field("lotm", 4, "LOT"), "L0009");
  ev("Z_UNLOCK()");
  // The index follows the restored keys.
  EXPECT_TRUE(ev("DBSELECTAREA('nomm'), DBSETORDER(2), DBSEEK('Ciment    ')").asBool());
  EXPECT_FALSE(ev("DBSEEK('Ciment gri')").asBool());
  EXPECT_TRUE(table("NOMM").checkIndex(1).ok);
  EXPECT_TRUE(table("NOMM").checkIndex(2).ok);
  EXPECT_FALSE(fileExists(jur()));
}

// Asked by the system to end in the middle of an update (it waits for the
// user there), the program rolls the update back first, then ends.
TEST_F(Journal, AnEndAskedInsideAnUpdateRollsItBack) {
  open();
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  edit("nomm", 2, "DEN", "Ciment alb");
  try {
    frame::endOnRequest(rt, SIGTERM);
    FAIL() << "the program went on";
  } catch (xb::ProgramExit& x) {
    EXPECT_EQ(x.level, 1);
    EXPECT_EQ(x.message, "Program oprit la cererea sistemului (SIGTERM)");
  }
  EXPECT_FALSE(frame::inTransaction(rt));
  EXPECT_FALSE(fileExists(jur()));
  EXPECT_EQ(field("nomm", 2, "DEN"), "Ciment              ");
}

// A full disk in the middle of an update of a script (the error handler in force): the update
// is rolled back while the disk still holds what the journal covers, and the program ends
// saying which file found no room. Whichever write finds it full: the journal's or a table's.
TEST_F(Journal, AFullDiskRollsTheUpdateBackAndEndsNamingTheFile) {
  struct Case {
    const char* name;
    const char* file;  // named in the message
    std::function<void()> write;
  } cases[] = {
      {"a table's append", "LOTM.DBF", [&] { ev("DBSELECTAREA('lotm'), DBAPPEND(), LOT := 'L0099', DBCOMMIT()"); }},
      {"the journal's record", "JURDOLMA.JUR", [&] { edit("nomm", 3, "DEN", "Var"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    frame::installErrorHandler(rt);
    ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
    edit("nomm", 2, "DEN", "Ciment alb");
    dbf::setGrowthBudget(0);
    std::string ended;
    try {
      c.write();
    } catch (xb::ProgramExit& x) {
      ended = std::to_string(x.level) + ":" + x.message;
    }
    dbf::setGrowthBudget(-1);
    EXPECT_EQ(ended.rfind("1:Disc plin: ", 0), 0u) << ended;
    EXPECT_NE(ended.find(c.file), std::string::npos) << ended;
    EXPECT_FALSE(frame::inTransaction(rt));
    EXPECT_FALSE(fileExists(jur()));
    EXPECT_EQ(field("nomm", 2, "DEN"), "Ciment              ");
    xdb::workAreas(rt).closeAll();
    rt.setErrorBlock(Value());
  }
}

TEST_F(Journal, TornRecordWithoutDescriptorIsIgnored) {
  open();
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  edit("nomm", 1, "DEN", "Nisip fin");
  // A crash after the fill and the image of the next record, before its descriptor.
  uint64_t off = frame::journalWriteOffset(rt);
  ev("DBSELECTAREA('nomm'), DBGOTO(4), Z_RECLOCK()");
  std::string img = frame::beforeImage(table("NOMM"));
  frame::xFWrite(rt, jur(), off, std::string(36 + img.size(), '#'));
  frame::xFWrite(rt, jur(), off + 18, img);
  table("NOMM").putString(1, "Apa plata");
  table("NOMM").commit();
  EXPECT_TRUE(frame::rollbackTransaction(rt, "").asBool());
  EXPECT_EQ(field("nomm", 1, "DEN"), "Nisip               ");
  EXPECT_EQ(field("nomm", 4, "DEN"), "Apa plata           ");
}

// A record is written in one write, before the table write it protects is made: a power cut
// or a kill may leave the last one cut anywhere, or its image's page never written. The chain
// ends at the record before: nothing torn is put back, and the program does not end on it.
TEST_F(Journal, ARecordCutShortEndsTheChainAtTheOneBefore) {
  open();
  const std::string fourth = field("nomm", 4, "DEN");
  auto journalTwo = [&] {
    EXPECT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
    edit("nomm", 1, "DEN", "Nisip fin");
    const uint64_t off = frame::journalWriteOffset(rt);
    ev("DBSELECTAREA('nomm'), DBGOTO(4), Z_RECLOCK()");
    frame::writeTransaction(rt, "nomm", 4, "E");  // its change is never written
    return off;
  };
  const uint64_t off = journalTwo();
  const std::string whole = readFile(jur());
  EXPECT_TRUE(frame::rollbackTransaction(rt, "").asBool());
  std::vector<std::pair<std::string, std::string>> cuts;
  for (size_t end = off + 18; end < whole.size(); ++end) cuts.push_back({"cut at " + std::to_string(end), whole.substr(0, end)});
  std::string unwritten = whole;
  for (size_t i = off + 18; i < whole.size() - 18; ++i) unwritten[i] = '\0';
  cuts.push_back({"image never written", unwritten});
  std::string changed = whole;
  changed[off + 18 + 5] ^= 1;
  cuts.push_back({"image changed", changed});
  for (const auto& [name, cut] : cuts) {
    SCOPED_TRACE(name);
    journalTwo();
    xb::writeWholeFile(jur(), cut);
    std::string ended;
    try {
      EXPECT_TRUE(frame::rollbackTransaction(rt, "").asBool());
    } catch (xb::ProgramExit& x) {
      ended = x.message;
    }
    EXPECT_EQ(ended, "");
    table("NOMM").unlockAll();
    EXPECT_EQ(field("nomm", 1, "DEN"), "Nisip               ");
    EXPECT_EQ(field("nomm", 4, "DEN"), fourth);
    EXPECT_FALSE(fileExists(jur()));
  }
}

// A journal directory nobody may write in: the transaction cannot begin, and the operator is
// told so (not that the lock table is missing). Root may write anywhere: seen as another user.
TEST_F(Journal, AReadOnlyJournalDirectoryIsToldAsSuch) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes in any directory";
  ASSERT_EQ(::chmod(jrnDir().c_str(), 0555), 0);
  const std::string ended = endMessage([&] { frame::begTransaction(rt, "JURDOLMA"); });
  ::chmod(jrnDir().c_str(), 0777);
  EXPECT_EQ(ended.rfind("1:Director numai pentru citire: ", 0), 0u) << ended;
  EXPECT_NE(ended.find("JURDOLMA.DBF"), std::string::npos) << ended;
  EXPECT_FALSE(fileExists(jur()));
}

TEST_F(Journal, MemoIsNotRestored) {
  open();
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  ev("DBSELECTAREA('nomm'), DBGOTO(2), Z_RECLOCK()");
  frame::writeTransaction(rt, "nomm", 2, "E");
  ev("NOTE := 'nota noua', DEN := 'Ciment alb', DBCOMMIT()");
  EXPECT_TRUE(frame::rollbackTransaction(rt, "").asBool());
  ev("DBGOTO(2)");
  EXPECT_EQ(ev("DEN").asString(), "Ciment              ");
  EXPECT_EQ(ev("NOTE").asString(), "nota noua");
}

TEST_F(Journal, JournalLeftByADeadProcessIsFoundAndRolledBack) {
  int status = inChild([&](xb::Runtime& c) {
    c.evalText("Z_USEALIAS('nomm'), Z_BEGTRANSACTION('JURDOLMA'), DBGOTO(4), Z_RECLOCK()");
    c.evalText("Z_WRITETRANSACTION('nomm', 4, 'E'), DEN := 'Apa minerala', DBCOMMIT()");
    c.evalText("DBGOTO(1), Z_WRITETRANSACTION('nomm', 1, 'E'), DEN := 'Nisip', PRET := 99, DBCOMMIT()");
    _exit(0);  // dies inside the transaction
  });
  ASSERT_TRUE(WIFEXITED(status));
  Value info;
  EXPECT_TRUE(frame::existTransaction(rt, "JURDOLMA", &info).asBool());
  auto& it = info.arrayPtr()->items;
  ASSERT_EQ(it.size(), 4u);
  EXPECT_EQ(it[0].asString(), "07" + std::string(13, ' '));
  EXPECT_EQ(it[1].asString(), "M");
  EXPECT_EQ(it[2].asString(), "05/03/24");
  EXPECT_EQ(it[3].asString(), "13:45");
  // A new transaction of that name refuses to begin over it.
  EXPECT_FALSE(frame::begTransaction(rt, "JURDOLMA").asBool());
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("JRN"), 0);
  // Packed meanwhile: record 4 is now beyond the end and is skipped.
  ev("DBUSEAREA(.T., , D + 'NOMM', 'TMP', .F.), DBSETINDEX(D + 'NOMCOD'), DBSETINDEX(D + 'NOMDEN')");
  ev("DBGOTO(3), DBDELETE(), __DBPACK(), DBCLOSEAREA()");
  EXPECT_TRUE(ev("Z_ROLLBACKTRANSACTION('JURDOLMA')").asBool());
  ev("Z_USEALIAS('nomm')");
  EXPECT_EQ(ev("LASTREC()").asNumber(), 3);
  EXPECT_EQ(field("nomm", 1, "PRET"), "     12.50");
  EXPECT_EQ(field("nomm", 3, "DEN"), "Apa minerala        ");
  EXPECT_FALSE(frame::existTransaction(rt, "JURDOLMA", &info).asBool());
  EXPECT_EQ(info.arrayPtr()->items[0].asString(), std::string(15, ' '));
  EXPECT_EQ(info.arrayPtr()->items[3].asString(), std::string(5, ' '));
  // Nothing to roll back: true, nothing touched.
  EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
}

// A journal as a station of an older version leaves it: its images carry no check (each record
// as long as its table's fields), its records written fill, image, descriptor. Recognised and
// rolled back whole, in two tables, every operation.
TEST_F(Journal, AJournalWithoutImageChecksIsRolledBack) {
  open();
  ev("DBSELECTAREA('nomm'), FLOCK(), DBGOTO(2), DEN := 'Ciment alb', PRET := 40, DBGOTO(3), DBDELETE()");
  ev("DBSELECTAREA('lotm'), FLOCK(), DBGOTO(1), CANT := 3, DBAPPEND(), LOT := 'L0009', DBCOMMITALL(), DBUNLOCKALL()");
  xdb::workAreas(rt).closeAll();
  const std::string lot1 = " L0002A1    " + std::string(6, ' ') + "10.000  5";
  const std::string journal = header.substr(0, 29) + "    59nomm      2E" + imageA1 + "     0lotm      4A" +
                              "     0nomm      3D" + "    27lotm      1E" + lot1 + std::string(18, '#');
  ASSERT_EQ(journal.size(), 29u + 18 + 59 + 18 + 18 + 18 + 27 + 18);
  xb::writeWholeFile(jur(), journal);
  EXPECT_TRUE(frame::existTransaction(rt, "JURDOLMA").asBool());
  EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
  EXPECT_FALSE(fileExists(jur()));
  open();
  EXPECT_EQ(field("nomm", 2, "DEN"), "Ciment              ");
  EXPECT_EQ(field("nomm", 2, "PRET"), "     31.75");
  EXPECT_EQ(ev("DBSELECTAREA('nomm'), DBGOTO(3), DELETED()").asBool(), false);
  EXPECT_EQ(field("lotm", 1, "CANT"), "      10.000");
  EXPECT_EQ(ev("DBSELECTAREA('lotm'), LASTREC()").asNumber(), 4);
  EXPECT_EQ(ev("DBGOTO(4), DELETED()").asBool(), true);
  // The indexes follow the restored values.
  EXPECT_TRUE(ev("DBSELECTAREA('nomm'), DBSETORDER(2), DBSEEK('Ciment    ')").asBool());
  EXPECT_FALSE(ev("DBSEEK('Ciment alb')").asBool());
}

TEST_F(Journal, OneTransactionOfANameAtATime) {
  pid_t child = holdInChild([](xb::Runtime& c) { c.evalText("Z_BEGTRANSACTION('JURDOLMA')"); });
  Value info;
  EXPECT_TRUE(frame::existTransaction(rt, "JURDOLMA", &info).isNil());
  // Eleven tries a second apart, then Retry/Abandon (Abandon): none.
  EXPECT_TRUE(frame::begTransaction(rt, "JURDOLMA").isNil());
  EXPECT_DOUBLE_EQ(clock->slept + fixed->slept, 10.0);
  ASSERT_EQ(plain().questions.size(), 1u);
  EXPECT_EQ(plain().questions[0], "Incerc sa deschid EXCLUSIV fisierul JURDOLMA");
  EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").isNil());
  // Another name is free.
  EXPECT_TRUE(frame::begTransaction(rt, "JUR_M").asBool());
  frame::endTransaction(rt);
  release(child);
  // The dead holder left its file; the lock is free again.
  EXPECT_TRUE(frame::existTransaction(rt, "JURDOLMA", &info).asBool());
  EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
  EXPECT_FALSE(fileExists(jur()));
}

// A journal cut short (a process that died creating it, or a power cut before its header
// reached the disk) holds no record: the rollback says so before it goes, for whoever
// recovers to look at the station's last document, rather than removing it silently.
TEST_F(Journal, HeaderCutShortByACrashHoldsNoRecordAndIsTold) {
  for (size_t length : {size_t(0), size_t(20)}) {
    SCOPED_TRACE(length);
    plain().shown.clear();
    xb::writeWholeFile(jur(), header.substr(0, length));
    EXPECT_TRUE(frame::existTransaction(rt, "JURDOLMA").asBool());
    EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
    EXPECT_FALSE(fileExists(jur()));
    bool told = false;
    for (const std::string& m : plain().shown)
      told = told || m.find("JURDOLMA.JUR este incomplet (" + std::to_string(length) + " octeti)") != std::string::npos;
    EXPECT_TRUE(told) << testing::PrintToString(plain().shown);
  }
}

TEST_F(Journal, DestroyedChainEndsTheProgram) {
  // A chain cut before its "#" end.
  xb::writeWholeFile(jur(), header.substr(0, 29) + "    59nomm      2E" + imageA1);
  EXPECT_EQ(endMessage([&] { frame::rollbackTransaction(rt, "JURDOLMA"); }), "2:Fisier jurnal distrus");
  EXPECT_TRUE(fileExists(jur()));
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("JRN"), 0);
  // X_FREAD from scripts, with its name.
  rt.setVar("H", ev("FOPEN(D + 'JRN/JURDOLMA.JUR')"));
  rt.setVar("B", Value::string(""));
  EXPECT_EQ(ev("X_FREAD(H, @B, 15)").asNumber(), 15);
  EXPECT_EQ(rt.getVar("B").asString(), "07" + std::string(13, ' '));
  EXPECT_EQ(endMessage([&] { ev("X_FREAD(H, @B, 1000, 'test')"); }), "2:Fisier test distrus");
  ev("FCLOSE(H)");
}

TEST_F(Journal, MisuseEndsTheProgram) {
  open();
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  auto w = [&](const char* alias, int64_t rec, const char* op) {
    return [=, this] { frame::writeTransaction(rt, alias, rec, op); };
  };
  EXPECT_EQ(endMessage(w("nomm", 1, "E")), "2:Incercare de jurnalizare in afara unei tranzactii !");
  EXPECT_EQ(endMessage([&] { frame::endTransaction(rt); }), "2:Incercare de a termina o tranzactie neinceputa");
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  for (const Case& c : std::vector<Case>{
           {w("nomm", 1, "X"), "2:Operatie eronata la jurnalizare articole"},
           {w("nommx", 1, "E"), "2:Alias eronat la jurnalizare articole (1-4 caractere): \"nommx\""},
           {w("", 1, "A"), "2:Alias eronat la jurnalizare articole (1-4 caractere): \"\""},
           {w("zzz", 1, "A"), "2:Fisierul zzz nu este definit in catalogul fisierelor, nu poate fi jurnalizat"},
           {w("nomm", 0, "D"), "2:Numar de articol eronat la jurnalizare in nomm: 0"},
           {w("nomm", 10000000, "A"), "1:depasire numar maxim de articole admise in nomm"},
           {[&] { frame::begTransaction(rt, "JUR_M"); }, "2:Tranzactia JURDOLMA este deja inceputa !"},
       }) {
    EXPECT_EQ(endMessage(c.call), c.message);
  }
  // Nothing of the refused writes reached the journal.
  EXPECT_EQ(readFile(jur()), header);
  frame::writeTransaction(rt, "nomm", 9999999, "A");
  EXPECT_EQ(readFile(jur()).substr(29, 18), "     0nomm9999999A");
  frame::endTransaction(rt);
  // Without a journal directory in the catalogue.
  rt.setVar("FIL_JRN", Value());
  EXPECT_EQ(endMessage([&] { frame::begTransaction(rt, "JURDOLMA"); }),
            "2:Fisierul jurnal nu este definit in catalogul fisierelor");
  EXPECT_FALSE(frame::existTransaction(rt, "JURDOLMA").asBool());
}

TEST_F(Journal, CriticalRecordNumbersWarnAtTheEnd) {
  rt.setVar("Z_JURCRRECNB", Value::integer(3));
  open();
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  frame::writeTransaction(rt, "lotm", 2, "E");
  frame::writeTransaction(rt, "nomm", 3, "E");
  frame::writeTransaction(rt, "nomm", 4, "D");
  frame::writeTransaction(rt, "lotm", 3, "D");
  EXPECT_EQ(frame::criticalAliases(rt), (std::vector<std::string>{"nomm", "lotm"}));
  frame::endTransaction(rt);
  ASSERT_FALSE(plain().shown.empty());
  EXPECT_EQ(plain().shown.back(),
            "Atentie ! Fisiere implicate in jurnalizare, care au depasit numarul critic de articole: "
            "-nomm -Nomenclator -lotm -Loturi Luati legatura cu administratorul de sistem !");
  EXPECT_EQ(plain().bottom, "");
  // In batch mode the lines are collected as warnings.
  rt.setVar("APELBAT", Value::logical(true));
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  frame::writeTransaction(rt, "nomm", 3, "A");
  EXPECT_TRUE(frame::criticalAliases(rt) == std::vector<std::string>{"nomm"});
  frame::endTransaction(rt);
  Value msgs = rt.getVar("Z_BATMESSAGES");
  std::vector<std::string> lines;
  for (auto& v : msgs.arrayPtr()->items) lines.push_back(v.asString());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"*   Fisiere implicate in jurnalizare,",
                                      "*   care au depasit numarul critic de articole:", "*   -nomm -Nomenclator",
                                      "*   Luati legatura cu administratorul de sistem !"}));
  EXPECT_EQ(rt.getVar("Z_JURCRRECNB").asNumber(), 3);
}

TEST_F(Journal, TableThatCannotBeLockedKeepsTheJournal) {
  ASSERT_TRUE(WIFEXITED(inChild([](xb::Runtime& c) {
    c.evalText("Z_USEALIAS('lotm'), Z_BEGTRANSACTION('JURDOLMA'), Z_WRITETRANSACTION('lotm', 1, 'E')");
    _exit(0);
  })));
  pid_t holder = holdInChild([](xb::Runtime& c) { c.evalText("Z_USEALIAS('lotm'), DBGOTO(1), Z_RECLOCK()"); });
  EXPECT_FALSE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
  EXPECT_TRUE(fileExists(jur()));
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("LOTM"), 0);  // closed again
  EXPECT_EQ(xdb::workAreas(rt).areaOfAlias("JRN"), 0);
  release(holder);
  EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
  EXPECT_FALSE(fileExists(jur()));
}

// Killed between an append and its journal entry: the record's table is none the journal names,
// yet after the recovery a read-only open finds the record in its index. Catalogued tables that
// are missing or held exclusively elsewhere are passed over without a window.
TEST_F(Journal, RecoveryIndexesAnAppendItsJournalMissed) {
  xb::writeWholeFile(dir + "/HELD.DBF", readFile(dir + "/LOTM.DBF"));
  xb::writeWholeFile(dir + "/HELDLOT.NTX", readFile(dir + "/LOTLOT.NTX"));
  fixture::writeCatalogue(dir, {{"jrn", "", "JRN", "Jurnal"},
                                {"gone", "GONE", "", "Lipsa", "", {"GONECOD"}, {"COD"}},
                                {"held", "HELD", "", "Ocupat", "", {"HELDLOT"}, {"LOT"}},
                                {"nomm", "NOMM", "", "Nomenclator", "", {"NOMCOD", "NOMDEN"}, {"COD", "DEN"}},
                                {"lotm", "LOTM", "", "Loturi", "", {"LOTLOT"}, {"LOT"}}});
  frame::loadCatalogue(rt, dir + "/");
  ASSERT_TRUE(WIFEXITED(inChild([](xb::Runtime& c) {
    c.evalText("Z_USEALIAS({'nomm', 'lotm'}), Z_BEGTRANSACTION('JURDOLMA'), DBSELECTAREA('nomm'), Z_RECLOCK()");
    c.evalText("Z_WRITETRANSACTION('nomm', 1, 'E'), DEN := 'Nisip fin', DBCOMMIT(), DBSELECTAREA('lotm'), Z_ADDREC()");
    _exit(0);
  })));
  pid_t holder = holdInChild([this](xb::Runtime& c) {
    c.setVar("D", Value::string(dir + "/"));
    c.evalText("DBUSEAREA(.T., , D + 'HELD', 'H', .F.)");
  });
  frame::installErrorHandler(rt);
  EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
  EXPECT_FALSE(fileExists(jur()));
  EXPECT_TRUE(plain().questions.empty());
  EXPECT_TRUE(plain().messages.empty());
  release(holder);
  ASSERT_TRUE(ev("Z_USEALIAS({'nomm', 'lotm'}, , 'R')").asBool());
  EXPECT_EQ(field("nomm", 1, "DEN"), "Nisip               ");
  dbf::Table& t = table("lotm");
  EXPECT_EQ(t.lastRec(), 4u);
  auto c = t.checkIndex(1);
  EXPECT_TRUE(c.ok) << c.problem;
  EXPECT_EQ(c.entries, 4u);
}

TEST_F(Journal, ScriptsReachEveryRoutine) {
  rt.setVar("INFO", Value());
  EXPECT_TRUE(ev("Z_USEALIAS('nomm'), Z_BEGTRANSACTION('JURDOLMA')").asBool());
  EXPECT_TRUE(ev("Z_EXISTTRANSACTION('JURDOLMA', @INFO)").asBool());
  EXPECT_EQ(ev("INFO[4]").asString(), "13:45");
  ev("DBGOTO(2), Z_RECLOCK(), Z_WRITETRANSACTION('nomm', RECNO(), 'E'), DEN := 'X', DBCOMMIT()");
  EXPECT_TRUE(ev("Z_ROLLBACKTRANSACTION('JURDOLMA')").asBool());
  EXPECT_EQ(ev("DBGOTO(2), DEN").asString(), "Ciment              ");
  EXPECT_TRUE(ev("Z_BEGTRANSACTION('JURDOLMA')").asBool());
  EXPECT_TRUE(ev("Z_ENDTRANSACTION(), !Z_EXISTTRANSACTION('JURDOLMA')").asBool());
}
