// The sheet model: which sheets count as closed, where a new record goes,
// and the close with its refusals, balances and currency revaluation.
#include "fixture.h"
#include "frame/entity.h"
#include "frame/journal.h"
#include "frame/tables.h"
#include "support/child_hold.h"

namespace paymentstest {

namespace {

using Sheets = Payments;

// Closed by its balance, by a closed next sheet, or not at all; "~" sheets never.
TEST_F(Sheets, StatesOfTheSheetsOfAJournal) {
  inc("MIC1", "260000", "20260201", "S", 100);
  inc("MIC1", "260001", "20260202", "I", 10);
  inc("MIC1", "260001", "20260202", "S", 110);
  inc("MIC1", "260002", "20260203", "I", 5);  // no balance, but the next sheet is closed
  inc("MIC1", "260003", "20260204", "P", 1);
  inc("MIC1", "260003", "20260204", "S", 114);
  inc("MIC1", "260004", "20260205", "I", 7);
  inc("MIC1", "~00001", "20260205", "I", 3);
  inc("MIC2", "260001", "20260205", "S", 3);  // another journal's closed sheet
  struct Case {
    const char* sheet;
    bool closed, nextClosed;
  } cases[] = {{"260000", true, true}, {"260001", true, false}, {"260002", true, true},
               {"260003", true, false}, {"260004", false, false}, {"~00001", false, false},
               {"260009", false, false}};
  openTables();
  for (const Case& c : cases) {
    EXPECT_EQ(payments::incExSold(rt, "MIC1", c.sheet), c.closed) << c.sheet;
    EXPECT_EQ(payments::incExUrmSold(rt, "MIC1", c.sheet), c.nextClosed) << c.sheet;
  }
}

// The sheet and date a new record is offered.
TEST_F(Sheets, ANewRecordsSheetAndDate) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::string, std::string>> records;  // sheet, date, kind
    uint32_t browse;
    const char *sheet, *date;
  } cases[] = {
      {"no record", {}, 0, "260001", "20260210"},
      {"only the opening balance", {{"260000", "20260205", "S"}}, 0, "260001", "20260210"},
      {"a balance dated after today", {{"260000", "20260205", "S"}, {"260001", "20260212", "S"}}, 0, "260002",
       "20260212"},
      {"the browse on an open sheet",
       {{"260000", "20260201", "S"}, {"260001", "20260203", "I"}, {"260001", "20260204", "I"}}, 2, "260001",
       "20260203"},
      {"open sheets after a balance",
       {{"260000", "20260201", "S"}, {"260001", "20260203", "I"}, {"260002", "20260204", "I"}}, 0, "260001",
       "20260210"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ev("Z_USEALIAS('inc', NIL, 'E')");
    ev("__DBZAP()");
    xdb::workAreas(rt).closeAll();
    for (auto& [sheet, date, kind] : c.records) inc("MIC1", sheet, date, kind, 1);
    openTables();
    const payments::NewSheet n = payments::incNewSheet(rt, "MIC1", c.browse);
    EXPECT_EQ(n.sheet, c.sheet);
    EXPECT_EQ(xb::dtos(n.date), c.date);
    xdb::workAreas(rt).closeAll();
  }
}

// The refusals of the close, in their order: each leaves the table as it was.
TEST_F(Sheets, CloseRefusalsInOrder) {
  inc("MIC1", "260000", "20260201", "S", 100);
  inc("MIC1", "260001", "20260202", "I", 10);
  inc("MIC1", "260001", "20260202", "S", 110);
  inc("MIC1", "260002", "20260203", "I", 5);
  inc("MIC1", "260003", "20260204", "I", 1);
  inc("MIC1", "260003", "20260204", "S", 116);
  inc("MIC1", "260004", "20260205", "I", 1);
  inc("MIC1", "260006", "20260206", "I", 1);
  inc("MIC1", "260006", "20260206", "I", 2, 0, {{"MONEDA", "EUR"}});
  struct Case {
    const char *sheet, *refusal;
  } cases[] = {{"~00001", "Fila nu poate fi inchisa !"},
               {"260001", "Fila este deja inchisa !"},
               {"260002", "Fila este deja inchisa !"},
               {"260005", "Fila fara incasari/plati !"},
               {"260006", "Fila precedenta nu este inchisa !"}};
  const uint32_t before = count("INC.DBF");
  for (const Case& c : cases) {
    openTables();
    EXPECT_EQ(payments::closeSheet(rt, "MIC1", c.sheet), c.refusal) << c.sheet;
    xdb::workAreas(rt).closeAll();
  }
  EXPECT_EQ(count("INC.DBF"), before);
  // Once the sheet before it is closed, the walk finds two currencies in one sheet.
  openTables();
  ASSERT_EQ(payments::closeSheet(rt, "MIC1", "260004"), "");
  EXPECT_EQ(payments::closeSheet(rt, "MIC1", "260006"), "Incasari/Plati in diverse monezi in acelasi jurnal !");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(count("INC.DBF"), before + 1);
}

// The balance chain in lei: opening balance, receipts less payments, in cents.
TEST_F(Sheets, ClosingSheetsInOrderCarriesTheBalance) {
  inc("MIC1", "260000", "20260201", "S", 100.10);
  inc("MIC1", "260001", "20260202", "I", 0.1);
  inc("MIC1", "260001", "20260203", "I", 0.2);
  inc("MIC1", "260001", "20260204", "P", 0.3);
  inc("MIC1", "260002", "20260205", "P", 50.05);
  openTables();
  ASSERT_EQ(payments::closeSheet(rt, "MIC1", "260001"), "");
  ASSERT_EQ(payments::closeSheet(rt, "MIC1", "260002"), "");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(field("INC.DBF", 6, "TIPIP"), "S");
  EXPECT_EQ(field("INC.DBF", 6, "SUMA"), "100.10");
  EXPECT_EQ(field("INC.DBF", 6, "NRFILA"), "260001");
  EXPECT_EQ(field("INC.DBF", 6, "DATA"), "20260204");
  EXPECT_EQ(field("INC.DBF", 6, "NRDOC"), std::string(20, '-'));
  EXPECT_EQ(field("INC.DBF", 7, "SUMA"), "50.05");
  openTables();
  EXPECT_TRUE(payments::incExSold(rt, "MIC1", "260002"));
}

// The revaluation record of a currency sheet: a receipt when the balance
// gains value at the month's rate (0 included), a payment when it loses.
TEST_F(Sheets, RevaluationTakesItsSignFromTheRate) {
  struct Case {
    double openingLei, openingVal;
    const char* kind;
    const char* amount;
    const char* remark;
    const char* balance;
  } cases[] = {
      // 100 EUR at 5.2 = 520 against 500 lei: 20 gained
      {500, 100, "I", "20.00", "= 100.00 x 5.200000 - 500.00", "520.00"},
      // at 5.2 = 520 against 530: 10 lost
      {530, 100, "P", "10.00", "= 530.00 - 100.00 x 5.200000", "520.00"},
      // worth exactly its lei balance: a receipt of 0
      {520, 100, "I", "0.00", "= 100.00 x 5.200000 - 520.00", "520.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + std::string(" ") + c.amount);
    ev("Z_USEALIAS('inc', NIL, 'E')");
    ev("__DBZAP()");
    xdb::workAreas(rt).closeAll();
    inc("MIB1", "260000", "20260201", "S", c.openingLei, c.openingVal);
    inc("MIB1", "260001", "20260216", "I", 51, 10, {{"TIPDOC", "EXT"}});
    inc("MIB1", "260001", "20260216", "P", 51, 10, {{"TIPDOC", "OPP"}});
    // The revaluation record's old amounts do not count.
    inc("MIB1", "260001", "20260220", "I", 999, 99, {{"TIPDOC", "REEV"}, {"SUMAFAC", "7"}, {"SUMAREV", "8"}});
    openTables();
    ASSERT_EQ(payments::closeSheet(rt, "MIB1", "260001"), "");
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(field("INC.DBF", 4, "TIPIP"), c.kind);
    EXPECT_EQ(field("INC.DBF", 4, "SUMA"), c.amount);
    EXPECT_EQ(field("INC.DBF", 4, "SUMAFAC"), c.amount);
    EXPECT_EQ(field("INC.DBF", 4, "SUMAVAL"), "0.00");
    EXPECT_EQ(field("INC.DBF", 4, "SUMAREV"), "0.00");
    EXPECT_EQ(field("INC.DBF", 4, "OBS2FAC"), c.remark);
    EXPECT_EQ(field("INC.DBF", 5, "SUMA"), c.balance);
    EXPECT_EQ(field("INC.DBF", 5, "SUMAVAL"), "100.00");
    EXPECT_EQ(field("INC.DBF", 5, "MONEDA"), "EUR");
  }
}

// Two revaluation records on one sheet: both are zeroed, the last one takes
// the revaluation, and the sheet's records add up to its balance.
TEST_F(Sheets, EveryRevaluationRecordOfTheSheetIsZeroed) {
  inc("MIB1", "260000", "20260201", "S", 500, 100);
  inc("MIB1", "260001", "20260216", "I", 7, 0, {{"TIPDOC", "REEV"}, {"SUMAFAC", "7"}});
  inc("MIB1", "260001", "20260220", "I", 999, 99, {{"TIPDOC", "REEV"}});
  openTables();
  ASSERT_EQ(payments::closeSheet(rt, "MIB1", "260001"), "");
  xdb::workAreas(rt).closeAll();
  for (const char* f : {"SUMA", "SUMAFAC", "SUMAVAL"}) EXPECT_EQ(field("INC.DBF", 2, f), "0.00") << f;
  EXPECT_EQ(field("INC.DBF", 3, "SUMA"), "20.00");
  EXPECT_EQ(field("INC.DBF", 4, "TIPIP"), "S");
  EXPECT_EQ(field("INC.DBF", 4, "SUMA"), "520.00");
}

// A revaluation rate of another month refuses, naming the date, and writes nothing.
TEST_F(Sheets, RevaluationWithoutTheMonthsRateRefuses) {
  inc("MIB1", "260000", "20260101", "S", 500, 100);
  inc("MIB1", "260001", "20260310", "I", 999, 99, {{"TIPDOC", "REEV"}});
  openTables();
  EXPECT_EQ(payments::closeSheet(rt, "MIB1", "260001"), "Lipsa curs reevaluare in luna curenta pentru data: 2026/03/10");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(count("INC.DBF"), 2u);
  EXPECT_EQ(field("INC.DBF", 2, "SUMA"), "999.00");
}

struct InstantClock : xb::Clock {
  void sleep(double) override {}
};

// Without the log entry nothing of the close is written.
TEST_F(Sheets, CloseWritesNothingWhenTheLogCannotBeLocked) {
  inc("MIB1", "260000", "20260201", "S", 500, 100);
  inc("MIB1", "260001", "20260220", "I", 999, 99, {{"TIPDOC", "REEV"}});
  rt.setClock(std::make_shared<InstantClock>());
  rt.declarePublic("ApelBat", Value::logical(true));
  const std::string zlog = dir + "ZLOG.DBF";
  const pid_t holder = testsupport::holdInChild([zlog] {
    auto* t = new dbf::Table(zlog, dbf::OpenOptions{true, false});
    t->lockTable();
  });
  ASSERT_GT(holder, 0);
  openTables();
  const std::string r = payments::closeSheet(rt, "MIB1", "260001");
  testsupport::releaseChild(holder);
  EXPECT_EQ(r, frame::kLogLocked);
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(count("INC.DBF"), 2u);
  EXPECT_EQ(field("INC.DBF", 2, "SUMA"), "999.00");
  EXPECT_EQ(field("INC.DBF", 2, "SUMAVAL"), "99.00");
  EXPECT_FALSE(frame::inTransaction(rt));
}

}  // namespace

}  // namespace paymentstest
