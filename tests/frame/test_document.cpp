// The document pattern where it lives: the order in which an operation asks
// the screen for its parts, a save refused over another station's change,
// deletion past the document's checks and the question only, and the
// journal update that leaves nothing half written.
#include <gtest/gtest.h>

#include <stdexcept>

#include "console/virtual_terminal.h"
#include "frame/document.h"
#include "frame/docupdate.h"
#include "frame/entity.h"
#include "frame/journal.h"
#include "frame/screen_glue.h"
#include "journal_fixture.h"
#include "xbase/text.h"

using xb::Runtime;
using xb::Value;

namespace {

// Runs document operations, edits, deletions and journal updates against real tables, with nomm as
// the header entity and lotm as the lots. SetUp switches logging on, opens both tables and stands
// on record 2 of nomm. For the order of an operation, recordingScreen replaces the screen's parts
// with callbacks that append to trace, which is then compared whole. For the writes, results are
// read from the files through separate handles, and log entries are counted before and after. The
// cases of one test share the tables, so their order matters.
class DocumentPattern : public fixture::JournalDir {
 protected:
  frame::Document d;
  std::vector<std::string> trace;

  void SetUp() override {
    JournalDir::SetUp();
    frame::logState(rt, Value::logical(true));
    rt.declarePublic("X_OPER", Value::string("E"));
    ASSERT_TRUE(ev("Z_USEALIAS({'nomm', 'lotm'})").asBool());
    frame::Entity& e = d.header;
    e.alias = "nomm";
    e.prefix = "NOM";
    e.name = "Articol";
    e.keyField = "COD";
    e.logText = "Nomenclator";
    table("nomm").goTo(2);
  }
  // The alias must already be in use, as SetUp arranges for nomm and lotm, because its slot number
  // is used as the work area number.
  dbf::Table& table(const char* alias) { return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table; }
  // A field of a record as stored in the file.
  std::string stored(const char* file, uint32_t rec, const char* field) {
    // A second, shared handle reads what reached the file, not what the work area's own table
    // object may still hold.
    dbf::Table t(dir + "/" + file, dbf::OpenOptions{true, true});
    t.goTo(rec);
    return std::string(xb::alltrim(t.raw(size_t(t.fieldIndex(field)))));
  }
  bool deletedOnDisk(const char* file, uint32_t rec) {
    dbf::Table t(dir + "/" + file, dbf::OpenOptions{true, true});
    t.goTo(rec);
    return t.deleted();
  }
  // The log's record count; tests compare the difference around a step, so entries from earlier
  // cases do not matter.
  uint32_t logEntries() { return dbf::Table(dir + "/ZLOG.DBF", dbf::OpenOptions{true, true}).lastRec(); }
  // Every part of the operation a screen gives, each noting its call.
  void recordingScreen(bool validated, bool withText, bool getsAccepted, bool saveAccepted, bool textChanges) {
    frame::DocumentScreen& s = d.screen;
    // With an operation the note reads "save:E", without one just "hold", so the expected lists
    // also check which operation each part was given.
    auto note = [this](const std::string& what, char op = 0) {
      trace.push_back(op ? what + ":" + std::string(1, op) : what);
    };
    s.init = [note, this](Runtime& rt) {
      note("init");
      frame::entityInit(rt, d.header, false);
      return true;
    };
    s.read = [note](Runtime&, char op) { note("read", op); };
    s.hold = [note](Runtime&, char) -> std::shared_ptr<void> {
      note("hold");
      // A shared_ptr runs its deleter even when it holds a null pointer, so "released" is noted
      // when the last owner lets go. Its place at the end of each expected list shows that the
      // hold covers the whole operation.
      return std::shared_ptr<void>(nullptr, [note](void*) { note("released"); });
    };
    s.validated = [note, validated](Runtime&) {
      note("validated");
      return validated;
    };
    s.hasText = [note, withText](Runtime&, char) {
      note("hasText");
      return withText;
    };
    s.textField = "DEN";
    s.kept = [note](Runtime&) {
      note("kept");
      return std::string("k");
    };
    s.below = [note](Runtime&, char op, bool) {
      note("below", op);
      return std::shared_ptr<void>();
    };
    s.gets = [note, getsAccepted](Runtime&, char op) {
      note("gets", op);
      return getsAccepted;
    };
    // The operation comes by reference: an accepted add turns 'A' into 'E', and from there on the
    // later parts are called with 'E'.
    s.save = [note, saveAccepted](Runtime&, char& op) {
      note("save", op);
      if (saveAccepted && op == 'A') op = 'E';
      return saveAccepted;
    };
    s.addsLine = [note](Runtime&, bool) {
      note("addsLine");
      return true;
    };
    // The place handed out here travels on: the text callback checks that it gets row 5, and the
    // lines are expected at row 8, which is 5 + 3.
    s.shown = [note](Runtime&, char op, bool, frame::DocumentPlace* at) {
      note("shown", op);
      *at = {5, 3};
      return frame::Window();
    };
    s.textShown = [note](Runtime&, const frame::DocumentPlace&) {
      note("textShown");
      return frame::Window();
    };
    // Changing DEN, the field named as textField, is what makes the operation save a second time,
    // seen as "save:E" after "text:E" in the first case.
    s.text = [note, textChanges, this](Runtime& rt, char op, const frame::DocumentPlace& at) {
      note("text", op);
      EXPECT_EQ(at.row, 5);
      if (textChanges) frame::Buffer(rt, d.header).put("DEN", Value::string("Alt text"));
      return 0;
    };
    s.toLines = [note](Runtime&) { note("toLines"); };
    s.viewHeader = [note](Runtime&, bool) {
      note("viewHeader");
      return true;
    };
    d.lines = [note](Runtime&, int row) {
      note("lines@" + std::to_string(row));
      return frame::Window();
    };
    // The choice is passed to validate unchanged, blanks included, hence "validate C  " in the
    // expected lists.
    d.chooseOffer = [note](Runtime&, const std::vector<std::pair<std::string, std::string>>&) {
      note("offer");
      return std::string("C  ");
    };
    d.validate = [note](Runtime&, const std::string& action) {
      note("validate " + action);
      return true;
    };
  }
};

// The pattern runs the screen's parts in one order; a form left or a save
// refused ends the operation there, without the validation offer.
TEST_F(DocumentPattern, AnOperationAsksTheScreensPartsInTheirOrder) {
  struct Case {
    const char* name;
    char op;
    bool validated, withText, gets, save, textChanges;
    std::vector<std::string> expected;
    int key;  // typed ahead for the lines
  } cases[] = {
      {"an add with its text changed: saved again, then its first line",
       'A', false, true, true, true, true,
       {"init", "hold", "validated", "hasText", "kept", "below:A", "gets:A", "save:A", "addsLine", "shown:E", "text:E",
        "save:E", "toLines", "shown:E", "textShown", "lines@8", "kept", "offer", "validate C  ", "released"},
       'A'},
      {"an unvalidated edit starts in its lines",
       'E', false, true, true, true, false,
       {"read:E", "hold", "validated", "hasText", "kept", "shown:E", "textShown", "lines@8", "kept", "offer",
        "validate C  ", "released"},
       0},
      {"a validated edit starts in its header; no text, no line added",
       'E', true, false, true, true, false,
       {"read:E", "hold", "validated", "hasText", "kept", "below:E", "gets:E", "save:E", "toLines", "shown:E",
        "lines@8", "kept", "offer", "validate C  ", "released"},
       0},
      {"a header form left: nothing offered",
       'E', true, false, false, true, false,
       {"read:E", "hold", "validated", "hasText", "kept", "below:E", "gets:E", "released"}, 0},
      {"a refused save: nothing offered",
       'A', false, true, true, false, false,
       {"init", "hold", "validated", "hasText", "kept", "below:A", "gets:A", "save:A", "released"}, 0},
      {"a view starts in its lines and offers nothing",
       'V', false, true, true, true, false,
       {"read:V", "hold", "validated", "hasText", "shown:V", "textShown", "lines@8", "released"}, 0},
  };
  // The cases read back typed-ahead keys, so a virtual console is installed before the first one
  // runs.
  auto device = std::make_unique<con::VirtualTerminal>(25, 80);
  frame::installConsole(rt, std::move(device));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace.clear();
    // Empties the callbacks of the previous case before new ones are recorded, so no part carries
    // over.
    d.screen = {};
    recordingScreen(c.validated, c.withText, c.gets, c.save, c.textChanges);
    frame::documentOperation(rt, d, c.op);
    EXPECT_EQ(trace, c.expected);
    // The running operation must be gone after every ending, including a form left and a refused
    // save.
    EXPECT_EQ(frame::documentRun(rt), nullptr);
    // Only the add that goes on to its first line leaves an 'A' for the lines; otherwise 0 means
    // no key is waiting. Reading it also empties the queue for the next case.
    EXPECT_EQ(frame::console(rt).inkey(), c.key);
  }
}

// The operation running is seen by the parts it calls (an add's offer differs).
TEST_F(DocumentPattern, TheRunningOperationIsSeenByItsOffer) {
  recordingScreen(false, false, true, true, false);
  char seen = 0;
  // Set after recordingScreen, which would otherwise overwrite it. If no operation were visible
  // during the offer, seen would stay 0 and the check would fail.
  d.chooseOffer = [&seen](Runtime& rt, const std::vector<std::pair<std::string, std::string>>&) {
    if (const frame::DocumentRun* run = frame::documentRun(rt)) seen = run->op;
    return std::string();
  };
  frame::documentOperation(rt, d, 'A');
  EXPECT_EQ(seen, 'A');
}

// An edit over another station's save writes nothing and says why; one
// over the record as read writes it under the next version with its log entry.
TEST_F(DocumentPattern, AnEditOverAnotherStationsSaveKeepsTheRecord) {
  // The order of the cases counts. In the first, the other station stores version 7 and the edit
  // is refused, leaving "Ciment" and no log entry. The second reads version 7 and saves "Ciment
  // alb" as version 8 with one entry.
  struct Case {
    bool other;
    const char* den;
    const char* version;
    uint32_t entries;
  } cases[] = {{true, "Ciment", "7", 0}, {false, "Ciment alb", "8", 1}};  // read again after the other save
  for (const Case& c : cases) {
    SCOPED_TRACE(c.other ? "changed by another station" : "as read");
    plain().shown.clear();
    table("nomm").goTo(2);
    // The buffer lives for one pass of the loop. It has to exist before entityRead fills it, and
    // the new DEN goes in only after the read, or the read would replace it.
    frame::EntityBuffer buffer(rt, d.header, 'E');
    frame::entityRead(rt, d.header);
    frame::Buffer(rt, d.header).put("DEN", Value::string("Ciment alb"));
    const uint32_t before = logEntries();
    if (c.other) {
      // The other station is a child process with its own table handle. It has to lock record 2,
      // so this step also requires that reading for an edit leaves the record unlocked. It commits
      // before unlocking, so version 7 is in the file when the edit is saved.
      EXPECT_EQ(inChild([this](xb::Runtime&) {
                  dbf::Table t(dir + "/NOMM.DBF", dbf::OpenOptions{true, false});
                  t.goTo(2);
                  if (!t.lockRecord(2)) throw std::runtime_error("locked");
                  t.putNumber(size_t(t.fieldIndex("NB_UPD")), 7);
                  t.commit();
                  t.unlockAll();
                }),
                0);
    }
    EXPECT_EQ(frame::entitySaveEdit(rt, d.header), !c.other);
    EXPECT_EQ(stored("NOMM.DBF", 2, "DEN"), c.den);
    EXPECT_EQ(stored("NOMM.DBF", 2, "NB_UPD"), c.version);
    EXPECT_EQ(logEntries() - before, c.entries);
    // The refused edit shows exactly one message, and the accepted one shows none.
    EXPECT_EQ(plain().shown, c.other ? std::vector<std::string>{frame::kEditAbandoned} : std::vector<std::string>{});
  }
}

// A refusal of the document's checks is shown before the question and the
// checks after it are not asked; the record goes only on "D".
TEST_F(DocumentPattern, DeletionGoesOnlyPastTheChecksAndTheQuestion) {
  struct Case {
    const char* refusal;
    int button;  // 1 "D", 2 "N"
    bool deleted;
    std::vector<std::string> asked, shown;
  } cases[] = {
      {"Articol folosit !", 1, false, {"first"}, {"Articol folosit !"}},
      {"", 2, false, {"first", "second"}, {}},
      {"", 1, true, {"first", "second"}, {}},
  };
  // Each case works on its own record, 1 to 3, so the one deleted last is not needed by another
  // case.
  uint32_t rec = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(rec);
    trace.clear();
    plain().shown.clear();
    // The first case also has "D" ready, so its record survives because of the refusal alone and
    // not because of the answer. Assigning the list afresh drops an answer that was not used.
    plain().choices = {c.button};
    // A check returns its refusal text, or an empty string to let the deletion go on. The lambda
    // holds a reference to the current case, which is valid because the checks are replaced on
    // each pass.
    d.deleteChecks = {[this, &c](Runtime&) {
                        trace.push_back("first");
                        return std::string(c.refusal);
                      },
                      [this](Runtime&) {
                        trace.push_back("second");
                        return std::string();
                      }};
    table("nomm").goTo(rec);
    EXPECT_EQ(frame::documentDelete(rt, d, [](Runtime&) { return std::vector<frame::Window>(); }), c.deleted);
    EXPECT_EQ(trace, c.asked);
    EXPECT_EQ(plain().shown, c.shown);
    EXPECT_EQ(deletedOnDisk("NOMM.DBF", rec), c.deleted);
    ++rec;
  }
}

// The update's writes stand only when the whole of it succeeded: a body
// that fails or throws leaves the lines and the header as they were, with
// no log entry, and no transaction left open.
TEST_F(DocumentPattern, AnUpdateLeavesNoHalfWrittenDocument) {
  // The three ways a body can end: it returns true, returns false with an error text, or throws.
  // All three write the lot first, so the two failures have a change to undo.
  enum class Body { Writes, Fails, Throws };
  struct Case {
    const char* name;
    Body body;
    frame::UpdateOutcome outcome;
    const char *quantity, *header, *error;
    uint32_t entries;
  } cases[] = {
      {"written", Body::Writes, frame::UpdateOutcome::Done, "9.000", "Validat", "", 1},
      {"refused by its body", Body::Fails, frame::UpdateOutcome::Failed, "2.500", "Ciment", "Lot refuzat", 0},
      {"an error inside", Body::Throws, frame::UpdateOutcome::Failed, "2.500", "Ciment", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame::DocumentUpdate u;
    // The first lot is written, then the body decides.
    u.body = [this, &c](Runtime& rt, std::string& error) {
      dbf::Table& lots = table("lotm");
      lots.goTo(2);
      EXPECT_TRUE(lots.lockRecord());
      // The order is lock, journal call, change, commit. The failing cases expect 2.500 back in
      // the file although the 9 has already been committed to the table at that point.
      frame::writeTransaction(rt, "lotm", 2, "E");
      lots.putNumber(size_t(lots.fieldIndex("CANT")), 9);
      lots.commit();
      // The exception leaves before an error text is set, which is why that case expects an empty
      // one.
      if (c.body == Body::Throws) throw std::runtime_error("inside");
      if (c.body == Body::Fails) error = "Lot refuzat";
      return c.body == Body::Writes;
    };
    u.logText = [](Runtime&) { return std::string("Validare"); };
    // Changes the header from "Ciment" to "Validat"; after a failed body the file must still say
    // "Ciment".
    u.writeHeader = [this](Runtime& rt) {
      dbf::Table& t = table("nomm");
      t.goTo(2);
      EXPECT_TRUE(t.lockRecord());
      frame::writeTransaction(rt, "nomm", 2, "E");
      t.putString(size_t(t.fieldIndex("DEN")), "Validat");
      t.commit();
    };
    const uint32_t before = logEntries();
    std::string error;
    // Starts as Busy, a result that no case expects, so the comparison cannot pass without a real
    // outcome.
    frame::UpdateOutcome outcome = frame::UpdateOutcome::Busy;
    if (c.body == Body::Throws) {
      // An exception from the body reaches the caller instead of becoming an outcome, so there is
      // nothing to compare for that case. The checks below still apply: the transaction is closed
      // and the tables are as before.
      EXPECT_THROW(frame::runDocumentUpdate(rt, u, true, &error), std::runtime_error);
    } else {
      outcome = frame::runDocumentUpdate(rt, u, true, &error);
    }
    if (c.body != Body::Throws) {
      EXPECT_EQ(outcome, c.outcome);
    }
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(frame::inTransaction(rt));
    // The body and the header writer took record locks that the test drops itself, before it reads
    // the files and before the next case locks the same records.
    table("lotm").unlockAll();
    table("nomm").unlockAll();
    EXPECT_EQ(stored("LOTM.DBF", 2, "CANT"), c.quantity);
    EXPECT_EQ(stored("NOMM.DBF", 2, "DEN"), c.header);
    EXPECT_EQ(logEntries() - before, c.entries);
    // The next case starts from the stored document.
    if (c.body == Body::Writes) {
      dbf::Table& lots = table("lotm");
      lots.goTo(2);
      ASSERT_TRUE(lots.lockRecord());
      lots.putNumber(size_t(lots.fieldIndex("CANT")), 2.5);
      lots.commit();
      lots.unlockAll();
      dbf::Table& t = table("nomm");
      t.goTo(2);
      ASSERT_TRUE(t.lockRecord());
      t.putString(size_t(t.fieldIndex("DEN")), "Ciment");
      t.commit();
      t.unlockAll();
    }
  }
}

}  // namespace
