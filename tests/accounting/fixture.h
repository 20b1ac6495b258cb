// A data directory linked to an accounting database built here: a small
// chart, trial-balance rows and archive entries written before the link
// maps the tables, then the mapping that start-up does.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "../support/collect_messages.h"
#include "../output/text_fixture.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "accounting/accounting.h"
#include "shell/company.h"
#include "shell/mapw.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "../services/fixture.h"

namespace accountingtest {

using xb::Value;

// One row of CONT. Only `cont`, `um`, `titlu` and `functia` must be given: a test that leaves out
// `desch` gets an open account, and passing false there makes a closed one.
struct Account {
  std::string cont, um, titlu, functia;
  bool desch = true;
  double pu = 0;
};

// One row of CBAL: opening debit and credit, then the turnovers of the months listed. Months left
// out keep what the appended blank record holds.
struct Balance {
  std::string cont, um;
  double s0db = 0, s0cr = 0;
  std::map<int, std::pair<double, double>> months = {};  // month -> {debit, credit}
};

struct Entry {
  std::string db, cr;
  int month;
  double val;
};

// Order matters: SetUp() first, then chartWithoutUnits() if wanted, then the row writers, and
// link() last, since it rebuilds the indexes from the rows found on disk.
class Linked : public texttest::TextScreen {
 protected:
  std::string books;  // the accounting database's directory
  // Messages gathered during the test. They accumulate, so a test that checks several cases clears
  // the vector between them.
  std::vector<std::string> errors;

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
    accounting::declareAccountingTables(s);
  }
  void SetUp() override {
    TextScreen::SetUp();
    accounting::registerAccounting(rt);
    books = dir + "ZPLOK/";
    rt.declarePublic("Z_APPLNAME", Value::string("zDOLMA"));
    shell::companyData(rt).fields = {{"SH_NAME", Value::string("Societate noua")}};
    testsupport::collectMessages(rt, errors);
  }

  // Opens a table directly by file name, bypassing the work areas; each writer closes its table
  // before link() maps the files.
  dbf::Table open(const std::string& file) { return dbf::Table(books + file + ".DBF", dbf::OpenOptions{false, false}); }
  // A column the table lacks is skipped, so the same writers serve the chart with and without UM
  // and PU.
  static void put(dbf::Table& t, const char* f, const std::string& v) {
    if (int i = t.fieldIndex(f); i >= 0) t.putString(size_t(i), v);
  }
  static void num(dbf::Table& t, const std::string& f, double v) {
    if (int i = t.fieldIndex(f); i >= 0) t.putNumber(size_t(i), v);
  }

  void accounts(const std::vector<Account>& rows) {
    dbf::Table t = open("CONT");
    for (auto& a : rows) {
      t.appendBlank();
      put(t, "CONT", a.cont);
      put(t, "UM", a.um);
      put(t, "TITLU", a.titlu);
      put(t, "FUNCTIA", a.functia);
      if (int i = t.fieldIndex("DESCH"); i >= 0) t.putLogical(size_t(i), a.desch);
      num(t, "PU", a.pu);
      num(t, "NB_UPD", 0);
    }
    t.close();
  }
  void balances(const std::vector<Balance>& rows) {
    dbf::Table t = open("CBAL");
    for (auto& b : rows) {
      t.appendBlank();
      put(t, "CONT", b.cont);
      put(t, "UM", b.um);
      num(t, "S0DB", b.s0db);
      num(t, "S0CR", b.s0cr);
      for (auto& [m, dc] : b.months) {
        // Month 4 gives "RDB04" and "RCR04": five characters and the terminator, within the eight
        // bytes.
        char f[8];
        std::snprintf(f, sizeof f, "RDB%02d", m);
        num(t, f, dc.first);
        std::snprintf(f, sizeof f, "RCR%02d", m);
        num(t, f, dc.second);
      }
    }
    t.close();
  }
  // The file name is a parameter because ACM and AINR take the same columns. The month is stored
  // as two-digit text, 4 as "04".
  void entries(const std::string& file, const std::vector<Entry>& rows) {
    dbf::Table t = open(file);
    for (auto& e : rows) {
      t.appendBlank();
      put(t, "CONTDB", e.db);
      put(t, "CONTCR", e.cr);
      char m[4];
      std::snprintf(m, sizeof m, "%02d", e.month);
      put(t, "LUNA", m);
      num(t, "VAL", e.val);
    }
    t.close();
  }
  // Overwrites the first field of the first record, so STARE must already have a row; nothing is
  // appended. 2026, 4, 15 is written as "20260415".
  void accountingDate(int y, int m, int d) {
    dbf::Table t = open("STARE");
    t.goTop();
    char s[16];
    std::snprintf(s, sizeof s, "%04d%02d%02d", y, m, d);
    t.putDate(0, s);
    t.close();
  }
  // The chart without quantities or destinations, as smaller installations have it.
  void chartWithoutUnits() {
    // Replaces CONT.DBF with an empty table, so it must run before accounts(), or the rows already
    // written are lost.
    frame::Schema s;
    accounting::declareAccountingDatabase(s);
    frame::TableDecl cont = *s.find("cont");
    cont.fields = {dbf::charField("CONT", 11),   dbf::charField("TITLU", 50), dbf::charField("FUNCTIA", 1),
                   dbf::charField("CODFISA", 1), dbf::charField("TIP", 10),   dbf::logicalField("DESCH"),
                   dbf::numField("NB_UPD", 3)};
    // Both orders use CONT alone, because this table has no UM column for a key to name.
    cont.indexes = {{"CONT1", "CONT"}, {"CONT2", "CONT"}};
    ::unlink((books + "CONT.DBF").c_str());
    dbf::Table::create(books + "CONT.DBF", cont.fields);
    s.declare(cont);
    // Kept for link(), which declares the standard database only when this schema is empty.
    schema_ = s;
    // Such an installation's catalogue names the chart's own keys.
    if (::access((books + "FILES.DBF").c_str(), F_OK) == 0) {
      dbf::Table cat(books + "FILES.DBF", dbf::OpenOptions{false, false});
      // Key i goes to column INDK(i + 1): the first index to INDK1, the second to INDK2.
      for (cat.goTop(); !cat.eof(); cat.skip(1))
        if (xb::alltrim(cat.getString(size_t(cat.fieldIndex("ALIAS")))) == "cont")
          for (size_t i = 0; i < cont.indexes.size(); ++i)
            put(cat, ("INDK" + std::to_string(i + 1)).c_str(), cont.indexes[i].key);
      cat.close();
    }
  }
  // Indexes built again from the rows written, then the start-up mapping.
  bool link() {
    if (DIR* d = ::opendir(books.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        // The length test comes first because `n.size() - 4` would wrap for names such as "." and
        // make substr throw.
        if (n.size() > 4 && n.substr(n.size() - 4) == ".NTX") ::unlink((books + n).c_str());
      }
      ::closedir(d);
    }
    if (schema_.tables().empty()) accounting::declareAccountingDatabase(schema_);
    frame::createDataDirectory(schema_, books);
    Value list = Value::newArray();
    // Entries given as a pair become two-element arrays; the aliases in the next loop are plain
    // strings.
    for (auto [a, b] : {std::pair{"stat", "xstat"}, {"apl", "xapl"}, {"comp", "xcom"}})
      list.arrayPtr()->items.push_back(frame::arrayOf({Value::string(a), Value::string(b)}));
    for (const char* a : {"aart", "acm", "ainr", "cart", "cbal", "cinr", "cm", "cnr1", "cont", "crt1", "tbal", "tfis"})
      list.arrayPtr()->items.push_back(Value::string(a));
    return shell::xMapw(rt, "C", "zPLOK", list, Value::logical(true), true);
  }
  // Runs an expression with keys typed ahead; the glass is reported when it throws.
  void run(const std::string& expr, const std::string& keys) {
    // Keys are queued before the expression starts, since it reads them while it runs and returns
    // only when done.
    vt->type(keys);
    try {
      ev(expr);
    } catch (std::exception& x) {
      std::string glass;
      for (int r = 0; r < 25; ++r) glass += row(r) + "\n";
      ADD_FAILURE() << x.what() << " after " << keys << "\n" << glass;
    }
    // Keys left over mean the expression ended sooner than the test's script expected.
    EXPECT_EQ(vt->pending(), 0u) << keys;
  }
  // The chart's rows as "CONT|UM|TITLU|FUNCTIA|PU|NB_UPD", deleted ones left out.
  std::vector<std::string> chartRows() {
    std::vector<std::string> out;
    dbf::Table t(books + "CONT.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      std::string r;
      // Missing columns are left out with their separator: without UM and PU, account 401 reads
      // "401|Furnizori|P|0".
      for (const char* f : {"CONT", "UM", "TITLU", "FUNCTIA", "PU", "NB_UPD"}) {
        int i = t.fieldIndex(f);
        if (i < 0) continue;
        // Numbers lose their decimals: a price of 12.5 reads "12" and 4.5 reads "4".
        std::string v = t.field(size_t(i)).type == dbf::FieldType::Numeric
                            ? std::to_string(int(t.getNumber(size_t(i))))
                            : std::string(xb::rtrim(t.getString(size_t(i))));
        r += (r.empty() ? "" : "|") + v;
      }
      out.push_back(r);
    }
    return out;
  }
  // The chart writable, as an installation that keeps it here sets it.
  void chartWritable() { frame::setAccessMode(rt, frame::slotOf(rt, "cont"), "W"); }

 private:
  // Empty until chartWithoutUnits() or the first link() fills it.
  frame::Schema schema_;
};

}  // namespace accountingtest
