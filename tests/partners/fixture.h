// The subsystem's screens on the virtual console over a data directory
// with the shell's, the frame's and the subsystem's tables; the operation
// log on, and error messages collected instead of waiting for a key.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "../support/add_rows.h"
#include "../support/collect_messages.h"
#include "../support/packages.h"
#include "frame/messages.h"
#include "../output/text_fixture.h"
#include "frame/oplog.h"
#include "frame/submemo.h"
#include "partners/partners.h"
#include "xbase/text.h"

namespace partnerstest {

using xb::Value;

// A record as "FIELD", "value" pairs.
using Row = testsupport::Row;

struct Term {
  // Terms are written as {rubric, term} with the rest left as a new term has
  // it, or with as many of the following fields as a case needs.
  Term(std::string rub, std::string term, int lung = 3, bool upper = true, std::string den = "",
       std::string tip = "M", bool rez = false, int version = 0)
      : rub(std::move(rub)), term(std::move(term)), lung(lung), upper(upper), den(std::move(den)),
        tip(std::move(tip)), rez(rez), version(version) {}
  std::string rub, term;
  int lung;
  bool upper;
  std::string den, tip;
  bool rez;
  int version;
};

class Screens : public texttest::TextScreen {
 protected:
  std::vector<std::string> errors;
  std::function<void()> onF11;

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
    partners::declarePartnerTables(s);
  }
  void SetUp() override {
    TextScreen::SetUp();
    partners::registerPartners(rt);
    rt.declarePublic("Z_APPLNAME", Value::string("zDOLMA"));
    frame::logState(rt, Value::logical(true));
    testsupport::collectMessages(rt, errors);
    rt.registerFunction("T_F11", [this](xb::Runtime&, xb::Args&) {
      if (onF11) onF11();
      return Value();
    });
    frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| T_F11()}")));
    // A screen that wants more keys than a test gives fails instead of polling for ever.
    vt->set_idle_limit(3600);
  }

  // Documents and lots of the parts built later, as an installation has them:
  // they name partners by reference and stock locations by code.
  static void declareDocuments(frame::Schema& s) {
    using namespace dbf;
    s.declare({"tran",
               "TRAN",
               "",
               "Receptii",
               "",
               {charField("NR", 6), charField("TIPFURN", 1), charField("FURNIZOR", 7), numField("NB_UPD", 3)},
               {{"TRAN1", "NR"}, {"TRAN2", "NR"}, {"TRAN3", "TIPFURN+'-'+FURNIZOR"}}});
    s.declare({"fac",
               "FAC",
               "",
               "Facturi/Iesiri",
               "",
               {charField("NR", 6), charField("TIPBENEF", 1), charField("CODBENEF", 7), numField("NB_UPD", 3)},
               {{"FAC1", "NR"}, {"FAC2", "NR"}, {"FAC3", "TIPBENEF+'-'+CODBENEF"}}});
    s.declare({"inc",
               "INC",
               "",
               "Incasari/Plati",
               "",
               {charField("NR", 6), charField("TIPPART", 1), charField("PARTENER", 7), numField("NB_UPD", 3)},
               {{"INC1", "NR"}}});
    s.declare({"lotm",
               "LOTM",
               "",
               "Loturi de intrare/stoc",
               "",
               {charField("NR", 6), charField("GEST", 4), numField("NB_UPD", 3)},
               {{"LOTM1", "NR"}}});
  }

  // Records appended through the catalogue's open, so that the indexes follow.
  dbf::Table& openTable(const std::string& alias) {
    EXPECT_TRUE(ev("Z_USEALIAS('" + alias + "')").asBool());
    return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  }
  void addTerms(const std::vector<Term>& terms) {
    dbf::Table& t = openTable("dict");
    EXPECT_TRUE(t.lockTable());
    for (auto& x : terms) {
      t.appendBlank();
      put(t, "RUB", x.rub);
      put(t, "TERM", x.term);
      t.putNumber(size_t(t.fieldIndex("LUNG")), x.lung);
      t.putLogical(size_t(t.fieldIndex("UPPER")), x.upper);
      put(t, "DEN", x.den);
      put(t, "TIP", x.tip);
      t.putLogical(size_t(t.fieldIndex("REZ")), x.rez);
      t.putNumber(size_t(t.fieldIndex("NB_UPD")), x.version);
    }
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  static void put(dbf::Table& t, const char* f, const std::string& v) { t.putString(size_t(t.fieldIndex(f)), v); }

  // Records of any table (see testsupport::addRows).
  void addRows(const std::string& alias, const std::vector<Row>& records) { testsupport::addRows(rt, alias, records); }
  // Open general commands: code and text.
  void addCommands(const std::vector<testsupport::GeneralCommand>& commands) {
    testsupport::addGeneralCommands(rt, dir, commands);
  }
  // The parameters of the state record: the text of one section.
  void params(const std::string& section, const std::string& text) {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    std::string memo;
    frame::putSubMemo(rt, memo, "S_PARAM", "[" + section + "]\r\n" + text);
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
  }
  // Keys typed from now on arrive a second later: a table window's filtered
  // scan, which a key waiting cuts short, runs to its end before them.
  void later() { vt->wait(1); }
  // The text of the screen.
  std::string glass() {
    std::string g;
    for (int r = 0; r < 25; ++r) g += row(r) + "\n";
    return g;
  }

  // The records of a table as "field=value" texts of the fields asked.
  std::vector<std::string> rows(const std::string& file, const std::vector<const char*>& fields,
                                bool withDeleted = false) {
    std::vector<std::string> out;
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted() && !withDeleted) continue;
      std::string r = t.deleted() ? "*" : "";
      for (auto* f : fields) {
        size_t i = size_t(t.fieldIndex(f));
        r += (r.empty() || r == "*" ? "" : "|") +
             (t.field(i).type == dbf::FieldType::Numeric   ? std::to_string(int(t.getNumber(i)))
              : t.field(i).type == dbf::FieldType::Logical ? std::string(t.getLogical(i) ? "T" : "F")
                                                           : std::string(xb::rtrim(t.getString(i))));
      }
      out.push_back(r);
    }
    return out;
  }
  // Another process changes a record: the change is made by a child under its record lock.
  void otherProcess(const std::string& file, uint32_t recno, const std::function<void(dbf::Table&)>& change) {
    pid_t pid = fork();
    if (pid == 0) {
      int rc = 1;
      try {
        dbf::Table t(dir + file, dbf::OpenOptions{true, false});
        t.goTo(recno);
        if (t.lockRecord(recno)) {
          change(t);
          t.commit();
          t.unlockAll();
          rc = 0;
        }
      } catch (...) {}
      _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  void run(const std::string& expr, const std::string& keys) {
    vt->type(keys);
    try {
      ev(expr);
    } catch (std::exception& x) {
      ADD_FAILURE() << x.what() << " after " << keys << "\n" << glass();
    }
    EXPECT_EQ(vt->pending(), 0u) << keys;
  }
};

// The partners' screens beside the documents that name them, over a
// country and its localities.
class PartnerScreens : public Screens {
 protected:
  void declare(frame::Schema& s) override {
    Screens::declare(s);
    declareDocuments(s);
  }
  // Romania (prefix 40) and Cluj-Napoca (400001), then the localities given.
  void addPlaces(std::vector<Row> localities = {}) {
    addRows("tari", {{{"COD", "RO"}, {"DENUM", "Romania"}, {"PREFIX", "40"}}});
    localities.insert(localities.begin(), Row{{"DENUM", "Cluj-Napoca"}, {"TARA", "RO"}, {"CODPOSTAL", "400001"}});
    addRows("loc", localities);
  }
  static std::string shown(const std::vector<std::string>& snap) {
    std::string g;
    for (auto& r : snap) g += r + "\n";
    return g;
  }
};

// The keys the pick list typed ahead: "^" for the key that clears the field, "|" for Enter.
inline std::string typedAhead(xb::Runtime& rt) {
  std::string out;
  for (;;) {
    const int k = int(rt.evalText("INKEY()").asInt());
    if (k == 0) return out;
    out += k == con::key::ClearField ? std::string("^")
           : k == con::key::Enter    ? std::string("|")
                                     : std::string(1, char(k));
  }
}

}  // namespace partnerstest
