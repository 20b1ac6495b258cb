// VAT on collection: the company's status by month and quarter, the rule
// table (defaults, parameters, wrong tables), the operation codes offered and
// accepted, the partner's status through "Q_ANAF", and the web service run
// through a stand-in tool that writes canned answers.
#include <sys/stat.h>
#include <unistd.h>

#include "../support/collect_messages.h"
#include "../output/text_fixture.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "shell/period.h"
#include "frame/submemo.h"
#include "services/fixture.h"
#include "shell/tvai.h"
#include "xbase/dates.h"
#include "xbase/text.h"

namespace {

using xb::Value;

// One row for the table behind alias l_. The dates are yyyymmdd text, kind is "L" for a month or
// "T" for a quarter, and letters holds one status letter for each month of the period, so "NDN" on
// a quarter gives "D" to its second month.
struct Period {
  const char* from;
  const char* to;
  const char* kind;
  const char* letters;
};

// Fixture with the period table, four partners and script functions that take the place of the
// higher layers. Tests steer it through periods(), setParams() and the answer fields, then call
// the routines directly or as script text through ev().
class VatCollection : public texttest::TextScreen {
 protected:
  // T_QANAF copies these into elements 3 and 5 of the Z_QANAF array when the installed command
  // runs, so set them before the call under test.
  std::string qAnswer, qState;  // what the installation's Q_ANAF answers
  int qCalls = 0;
  // Filled by collectMessages and not emptied between steps, so a test reads errors.back() or
  // compares the whole list.
  std::vector<std::string> errors;
  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    shell::declareShellTables(s);
    scripts::declareScriptTables(s);
    using namespace dbf;
    // The tables of other subsystems these routines read, as far as they read them.
    s.declare({"l_",
               "L_",
               "",
               "Perioade",
               "",
               {charField("SL_00", 7), dateField("SL_08"), dateField("SL_081"), charField("SL_000", 1),
                charField("SL_000I", 3)},
               {}});
    // Field order matters: SetUp and VF_FIRM reach COD as field 0 and COD1 as field 1.
    s.declare({"firm", "FIRM", "", "Firme", "", {charField("COD", 7), charField("COD1", 15)}, {}});
    s.declare({"tran",
               "TRAN",
               "",
               "Receptii",
               "",
               {charField("TIPFURN", 1), charField("FURNIZOR", 7), dateField("DATAINT"), charField("STARE", 3),
                charField("TVAIFURN", 1)},
               {}});
  }
  void SetUp() override {
    TextScreen::SetUp();
    testsupport::collectMessages(rt, errors);
    // Makes February 2026 the work month. The status test and the D394 settings test both depend
    // on this date.
    rt.declarePublic("DATACURENTA", Value::date(day("20260210")));
    // Two good rows and two wrong ones: April has a letter that is no status, May a kind that is
    // neither month nor quarter. No row covers July 2026, which the tests use as the absent
    // period.
    periods({{"20251201", "20251231", "L", "N"},
             {"20260101", "20260331", "T", "NDN"},
             {"20260401", "20260430", "L", "X"},
             {"20260501", "20260531", "Z", "D"}});
    // The partners' lookups, which live in a higher layer.
    rt.registerFunction("VF_FIRM", [this](xb::Runtime&, xb::Args& a) {
      // On success the loop returns at once, which leaves the table standing on the matching
      // partner. A code that is not found leaves it at the end of the file.
      dbf::Table& t = table("firm");
      for (t.goTop(); !t.eof(); t.skip(1))
        if (std::string(xb::rtrim(t.getString(0))) == std::string(xb::alltrim(a.str(0)))) return Value::logical(true);
      return Value::logical(false);
    });
    rt.registerFunction("Z_VALCIF", [](xb::Runtime&, xb::Args& a) {
      // Splits leading letters from the rest and hands both back through the second and third
      // arguments. "RO1234567" gives "RO", "1234567" and true; "1850101123456" has 13 digits and
      // gives false; "RO12X" fails on the letter left after the prefix.
      std::string code(xb::alltrim(a.str(0))), prefix;
      while (!code.empty() && std::isalpha((unsigned char)code[0])) prefix += code[0], code.erase(0, 1);
      a.set(1, Value::string(prefix));
      a.set(2, Value::string(code));
      return Value::logical(!code.empty() && code.find_first_not_of("0123456789") == std::string::npos &&
                            code.size() <= 10);
    });
    rt.registerFunction("T_QANAF", [this](xb::Runtime& rt, xb::Args&) {
      ++qCalls;
      // The array is changed in place: nothing is stored back into Z_QANAF, so the caller sees the
      // answer through the array it already holds.
      Value q = rt.getVar("Z_QANAF");
      frame::setElement(q, 3, Value::string(qAnswer));
      frame::setElement(q, 5, Value::string(qState));
      return Value();
    });
    ev("Z_USEALIAS('firm')");
    dbf::Table& f = table("firm");
    // One partner for each kind of fiscal code: with the RO prefix, bare, too long for a company,
    // and with another country's prefix. The expectations on F-0000001 to F-0000004 follow this
    // order.
    for (auto [code, cf] : std::vector<std::pair<const char*, const char*>>{
             {"0000001", "RO1234567"}, {"0000002", "1234567"}, {"0000003", "1850101123456"}, {"0000004", "DE12345"}}) {
      f.appendBlank();
      f.putString(0, code);
      f.putString(1, cf);
    }
    f.commit();
  }
  dbf::Table& table(const char* alias) {
    // Opens the alias on first use. The next line dereferences the area without a check, so the
    // alias must be one that Z_USEALIAS can open.
    if (!xdb::workAreas(rt).area(frame::slotOf(rt, alias))) ev(std::string("Z_USEALIAS('") + alias + "')");
    return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  }
  // Replaces the whole set of periods: earlier rows are marked deleted and the new ones appended,
  // so a test that calls it again works with its own rows alone. The table lock is taken before
  // any row is changed and released after the commit.
  void periods(const std::vector<Period>& rows) {
    dbf::Table& t = table("l_");
    EXPECT_TRUE(t.lockTable());
    for (t.goTop(); !t.eof(); t.skip(1)) t.deleteRecord();
    for (auto& p : rows) {
      t.appendBlank();
      t.putDate(1, p.from);
      t.putDate(2, p.to);
      t.putString(3, p.kind);
      t.putString(4, p.letters);
    }
    t.commit();
    t.unlockAll();
  }
  // Writes the installation's parameters into the DESCR memo of the first STARE.DBF record. The
  // memo is built from an empty string, so each call replaces the earlier text instead of adding
  // to it. BLD_AVTVAI must run afterwards for new rules to count.
  void setParams(const std::string& text) {
    dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    std::string memo;
    frame::putSubMemo(rt, memo, "S_PARAM", text);
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    t.close();
  }
  // Adds a Q_ANAF command whose text calls the T_QANAF function registered in SetUp. Each call
  // appends another row, so call it once in a test.
  void installQAnaf() {
    dbf::Table& t = table("gcmd");
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), "Q_ANAF");
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.putMemo(size_t(t.fieldIndex("CMD")), "T_QANAF()\r\n");
    t.commit();
  }
  static int64_t day(const char* s) { return xb::dateFromDtos(s); }
  // The call must return an array of strings; the result is read through its array pointer without
  // a check.
  std::vector<std::string> list(const std::string& call) {
    std::vector<std::string> out;
    const Value r = ev(call);
    for (auto& v : r.arrayPtr()->items) out.push_back(v.asString());
    return out;
  }
};

TEST_F(VatCollection, TheCompanysStatusByMonthAndQuarter) {
  struct Case {
    const char* date;
    const char* status;
    const char* message;
  } cases[] = {
      {"20251210", "N", ""},
      {"20260115", "N", ""},  // a quarter's letters: first, second and third month
      {"20260215", "D", ""},
      {"20260331", "N", ""},
      {"20260402", "", "Perioada incorect definita"},
      {"20260502", "", "Perioada incorect definita"},
      {"20260701", "", "Perioada absenta"},
      {"20120505", " ", ""},  // before VAT on collection: the periods are not read
  };
  for (auto& c : cases) {
    // Starts with a value no case expects, so an empty message in the result proves that the
    // routine cleared it.
    std::string m = "x";
    EXPECT_EQ(shell::getTvaiSoc(rt, day(c.date), &m), c.status) << c.date;
    EXPECT_EQ(m, c.message) << c.date;
  }
  // The work month's status is kept; other months are read again.
  periods({{"20260101", "20260331", "T", "NNN"}});
  // The quarter now reads "NNN", so a fresh read of February would give "N"; "D" can come only
  // from the status kept earlier.
  EXPECT_EQ(ev("GET_TVAISOC(STOD('20260220'))").asString(), "D");
  EXPECT_EQ(ev("(m := '', GET_TVAISOC(STOD('20260115'), @m))").asString(), "N");
  // December's row was deleted by the last periods() call, so the empty result, where the first
  // case gave "N", shows a new read. A null message pointer is accepted.
  EXPECT_EQ(shell::getTvaiSoc(rt, day("20251210"), nullptr), "");
  // The status text of the month dialogs.
  EXPECT_EQ(ev("STARETVA(STOD('20260201'))").asString(), "- TVAI Societate:D");
  // Before VAT on collection the text is 18 blanks, the same width as "- TVAI Societate:D", so the
  // field in the dialog keeps its size.
  EXPECT_EQ(ev("STARETVA(STOD('20120201'))").asString(), std::string(18, ' '));
  // A month whose status cannot be told is refused.
  std::string why;
  // July has no row and is refused with the reason; February has a known status and passes.
  EXPECT_TRUE(shell::tvaiSocRefused(rt, day("20260701"), &why));
  EXPECT_EQ(why, "Perioada absenta");
  EXPECT_FALSE(shell::tvaiSocRefused(rt, day("20260201"), &why));
}

TEST_F(VatCollection, TheOperationCodesOfferedAndAcceptedByTheDefaultRules) {
  // The rules live in the script variable ATVAI, which the routines below read. It must be built
  // first: the last step sets it to NIL and the program ends. With no OP_TVAI parameters the 18
  // default rows are used.
  ev("ATVAI := BLD_AVTVAI()");
  EXPECT_EQ(ev("LEN(ATVAI)").asNumber(), 18);
  const std::string codes = "{'A', 'IxA', 'IzA', 'IxB', 'B'}";
  // The arguments are the journal, the company's status and the partner's, NIL when there is no
  // partner status to give. The codes "A" and "B" stay in place in each case, while the Ix and Iz
  // codes are reordered or dropped by the rule found.
  struct Case {
    const char* args;
    std::vector<std::string> offered;
  } cases[] = {
      // Company and partner "N" on a receipt: each Ix code before its Iz twin.
      {"'MR', 'N', 'N'", {"A", "IxA", "IzA", "IxB", "B"}}, {"'MR', 'D', 'D'", {"A", "IzA", "IxA", "IxB", "B"}},
      {"'MV', 'N', NIL", {"A", "IxA", "IxB", "B"}},        {"'MR', 'N', '?'", {"A", "B"}},
      {"'MR', 'D', NIL", {"A", "IzA", "IxA", "IxB", "B"}},
  };
  for (auto& c : cases)
    EXPECT_EQ(list("GET_LOPTVA(" + std::string(c.args) + ", " + codes + ", '')"), c.offered) << c.args;
  // The same statuses with '' as last argument offer just "A" and "B"; 'G' adds the blank code of
  // three spaces between them.
  EXPECT_EQ(list("GET_LOPTVA('MR', 'N', '?', " + codes + ", 'G')"), (std::vector<std::string>{"A", "   ", "B"}));
  // An accepted code can still carry a message: 'IzA' for N/N gives "T" with a remark. The blank
  // code is refused with 'V' and accepted with 'G'. In messages a blank status shows as "_", and a
  // NIL partner is left out.
  struct Verdict {
    const char* args;
    const char* result;  // "T", "F" or "NIL"
    const char* message;
  } verdicts[] = {
      {"'MR', 'N', 'N', 'IzA', 'G'", "T", "OpTva Iz (TVAISoc: N, TVAIPart: N)"},
      {"'MR', 'N', 'N', 'IxA', 'G'", "T", ""},
      {"'MR', 'N', 'N', 'A', 'G'", "T", ""},
      {"'MR', 'N', '?', 'IxA', 'G'", "F", "OpTva eronat (TVAISoc: N, TVAIPart: ?)"},
      {"'MV', ' ', NIL, 'IzA', 'G'", "F", "OpTva eronat (TVAISoc: _)"},
      {"'MV', 'N', NIL, '   ', 'V'", "F", "OpTva eronat (TVAISoc: N)"},
      {"'MV', 'N', NIL, '   ', 'G'", "T", ""},
  };
  for (auto& v : verdicts) {
    Value r = ev("(m := '', VAL_OPTVAI(" + std::string(v.args) + ", @m))");
    // NIL is told apart from false, since it means that no rule gave a verdict.
    EXPECT_EQ(r.isNil() ? "NIL" : r.asBool() ? "T" : "F", std::string(v.result)) << v.args;
    EXPECT_EQ(ev("m").asString(), v.message) << v.args;
  }
  // The answers agree with the third element of the rule rows: .T. where the partner's status
  // takes part in the choice, NIL where it does not.
  EXPECT_TRUE(ev("GET_ATVAIR('MR', 'N')").asBool());
  EXPECT_TRUE(ev("GET_ATVAIR('MV', 'N')").isNil());
  // Each of these calls has one wrong argument, so the message names exactly that argument: an
  // unknown journal, company status "Q", partner status "Z", and a number in place of the code.
  servicestest::expectEnd([&] { ev("GET_ATVAIR('XX', 'N')"); }, "parametru sJur in get_aTVAIR() !");
  servicestest::expectEnd([&] { ev("GET_LOPTVA('MR', 'Q', NIL, {}, '')"); }, "parametru TVAISoc in get_lOpTva() !");
  servicestest::expectEnd([&] { ev("VAL_OPTVAI('MR', 'N', 'Z', 'A', '', '')"); },
                          "parametru TVAIPart in val_OpTVAI() !");
  servicestest::expectEnd([&] { ev("VAL_OPTVAI('MR', 'N', 'N', 12, '', '')"); }, "parametru soptva in val_OpTVAI() !");
  ev("ATVAI := NIL");
  servicestest::expectEnd([&] { ev("GET_ATVAIR('MR', 'N')"); }, "tabela aTVAI nu este incarcata !");
}

TEST_F(VatCollection, ARuleTableFromTheParametersIsCheckedWhole) {
  // The smallest table that passes for its pairs. MV/D has NIL as third element and needs one row;
  // MR/N has .T. and needs a row for each partner letter: D, N, &, ? and blank. Number 02 is left
  // free for the wrong rows below.
  const std::string full =
      "OP_TVAI_01 = {'MV', 'D', NIL, NIL, 'Iz', 'Ix', 'Doar Iz'}\r\n"
      "OP_TVAI_03 = {'MR', 'N', .T., 'D', 'Ix', NIL, 'a'}\r\n"
      "OP_TVAI_04 = {'MR', 'N', .T., 'N', 'Ix', NIL, 'b'}\r\n"
      "OP_TVAI_05 = {'MR', 'N', .T., '&', 'Ix', NIL, 'c'}\r\n"
      "OP_TVAI_06 = {'MR', 'N', .T., '?', 'Ix', NIL, 'd'}\r\n"
      "OP_TVAI_07 = {'MR', 'N', .T., ' ', 'Ix', NIL, 'e'}\r\n";
  setParams("[TVAI]\r\n" + full);
  ev("ATVAI := BLD_AVTVAI()");
  EXPECT_EQ(ev("LEN(ATVAI)").asNumber(), 6);
  // A pair the table does not name: no verdict, and a program end where a row is needed.
  EXPECT_TRUE(ev("VAL_OPTVAI('MV', 'N', NIL, 'IxA', 'G', '')").isNil());
  servicestest::expectEnd([&] { ev("GET_ATVAIR('MV', 'N')"); }, "MV/N -absent din tabela aTVAI !");
  // Each entry spoils the good table in one way: six elements instead of seven, an unknown
  // journal, the same code group as fifth and sixth element, a partner letter where the third
  // element is NIL, and MR/D with one partner letter out of five.
  struct Bad {
    std::string rows;
    std::string message;
  } bad[] = {
      {"OP_TVAI_02 = {'MV', 'D', NIL, NIL, 'Ix', NIL}\r\n", "Tabela TVAI, eroare in linia: OP_TVAI_02"},
      {"OP_TVAI_02 = {'MX', 'D', NIL, NIL, 'Ix', NIL, 'x'}\r\n", "Tabela TVAI, eroare in linia: OP_TVAI_02"},
      {"OP_TVAI_02 = {'MV', 'D', NIL, NIL, 'Ix', 'Ix', 'x'}\r\n", "Tabela TVAI, eroare in linia: OP_TVAI_02"},
      {"OP_TVAI_02 = {'MV', 'D', NIL, 'N', 'Ix', NIL, 'x'}\r\n", "Tabela TVAI, eroare in linia: OP_TVAI_02"},
      {"OP_TVAI_08 = {'MR', 'D', .F., 'D', 'Ix', NIL, 'x'}\r\n",
       "Tabela TVAI, nu exista toate variantele pentru: MR/D"},
  };
  for (auto& b : bad) {
    setParams("[TVAI]\r\n" + full + b.rows);
    ev("ATVAI := BLD_AVTVAI()");
    // One wrong row empties the whole table; the six good rows are not kept.
    EXPECT_EQ(ev("LEN(ATVAI)").asNumber(), 0) << b.rows;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), b.message) << b.rows;
  }
}

}  // namespace

namespace {

// The partner is given as a reference: "F-" and the code found by VF_FIRM. The first letter of the
// query's answer says "inactive" and is turned round in the result, so "NDD" gives "DDD" and "DDN"
// gives "NDN".
TEST_F(VatCollection, ThePartnersStatusThroughTheInstallationsQuery) {
  struct Case {
    const char* ref;
    const char* answer;  // of Q_ANAF; "-" none installed, "9" no answer
    bool result, checked;
    const char* statuses;  // active, VAT payer, VAT on collection
    const char* message;
  } cases[] = {
      {"P-00001", "-", true, false, "   ", "P-00001 nu este de tip firma !"},
      {"F-0000009", "-", false, false, "   ", "F-0000009 firma absenta"},
      {"F-0000003", "-", true, false, "   ", "F-0000003 nu este persoana juridica"},
      {"F-0000004", "-", true, false, "   ", "F-0000004 nu este persoana juridica romana"},
      // No command, or no answer: the presumed statuses, not checked.
      {"F-0000001", "-", true, false, "DDD", ""},
      {"F-0000001", "9", true, false, "DDD", ""},
      {"F-0000002", "9", true, false, "DNN", ""},
      {"F-0000001", "NDD", true, true, "DDD", ""},
      {"F-0000001", "DDN", true, true, "NDN", ""},
      // A letter the answer leaves out is unknown, never "inactive".
      {"F-0000001", " DD", true, true, " DD", ""},
  };
  bool installed = false;
  for (auto& c : cases) {
    // The command stays installed once added, so the cases marked "-" have to come before the
    // others.
    if (std::string(c.answer) != "-" && !installed) {
      installQAnaf();
      installed = true;
    }
    // "9" stands for a failed query: an empty answer with "9" as its state.
    qAnswer = std::string(c.answer) == "9" ? "" : c.answer;
    qState = std::string(c.answer) == "9" ? "9" : "";
    Value r = ev(std::string("(a := b := v := m := '', k := .F., GET_ANAFWSSTATUS('") + c.ref +
                 "', STOD('20260210'), @a, @b, @v, @m, @k))");
    EXPECT_EQ(r.asBool(), c.result) << c.ref << c.answer;
    EXPECT_EQ(ev("k").asBool(), c.checked) << c.ref << c.answer;
    EXPECT_EQ(ev("a + b + v").asString(), c.statuses) << c.ref << c.answer;
    EXPECT_EQ(ev("m").asString(), c.message) << c.ref << c.answer;
  }
  // A company status that cannot be told fails the check.
  qAnswer = "NDD";
  // The variables a to k are those created by the last loop pass. The partner's answer is good
  // here, so the failure comes from July's absent period alone.
  EXPECT_FALSE(ev("GET_ANAFWSSTATUS('F-0000001', STOD('20260710'), @a, @b, @v, @m, @k)").asBool());
  EXPECT_EQ(ev("m").asString(), "Perioada absenta");
  // The script form: "D" only for an active payer with VAT on collection.
  for (auto [answer, state, status] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"NDD", "", "D"}, {"DDD", "", "N"}, {"NDN", "", "N"}, {"", "", "?"}, {"NDD", "9", "?"}, {"N?D", "", "?"}}) {
    // State "9" overrides even a full answer, and one unknown letter is enough for "?". "DDD"
    // gives "N" because its first letter marks the payer inactive.
    qAnswer = answer;
    qState = state;
    EXPECT_EQ(ev("GET_RTVAI('RO1234567', STOD('20260210'))").asString(), status) << answer << state;
  }
}

// The web service's tool is played by a script that copies a canned answer.
// The local register's window holds every entry it is given, from one to a screenful, an empty date blank.
TEST_F(VatCollection, TheRegisterWindowShowsEveryEntry) {
  snapOnF12();
  for (int n : {1, 2, 5, 9}) {
    SCOPED_TRACE(n);
    std::string rows;
    for (int i = 1; i <= n; ++i)
      rows += std::string(i > 1 ? ", " : "") + "{STOD('20260110'), 'R" + std::to_string(i) +
              "', STOD('20260101'), CTOD(''), STOD('20251220'), '', '" + (i % 2 ? "I" : "E") + "'}";
    snaps.clear();
    // The keys are queued before the call because the window waits for input: F12 takes the
    // picture and Esc closes it.
    vt->type("{F12}{Esc}");
    ev("LIST_RTVAI('1234567', {" + rows + "})");
    ASSERT_EQ(snaps.size(), 1u);
    const std::string glass = snap(0);
    EXPECT_NE(glass.find("Registru RTVAI local din 2026.01.10 pentru CIF:1234567"), std::string::npos) << glass;
    for (int i = 1; i <= n; ++i)
      EXPECT_NE(glass.find("R" + std::to_string(i) + " "), std::string::npos) << i << "\n" << glass;
    // One number past the last must not appear, which would mean more rows than entries.
    EXPECT_EQ(glass.find("R" + std::to_string(n + 1) + " "), std::string::npos);
    // The end date not set (an entry in force) is blank, not a date's dots.
    EXPECT_NE(glass.find("2026.01.01                2025.12.20"), std::string::npos) << glass;
  }
}

class WebService : public VatCollection {
 protected:
  std::string cwd;
  // Shared with the runtime, so a test can move mono forward or read how long the code waited.
  std::shared_ptr<servicestest::ScriptedClock> clock = std::make_shared<servicestest::ScriptedClock>();
  void SetUp() override {
    VatCollection::SetUp();
    char buf[4096];
    cwd = getcwd(buf, sizeof buf) ? buf : "";
    ASSERT_EQ(chdir(dir.c_str()), 0);
    clock->days = {day("20260210")};
    rt.setClock(clock);
  }
  void TearDown() override {
    // Leaves the data directory before the base class tears down. An empty cwd means that getcwd
    // failed and there is nowhere to return to.
    if (!cwd.empty()) (void)chdir(cwd.c_str());
    VatCollection::TearDown();
  }
  void installTool() {
    texttest::writeFile(dir + "anafrestv2.js", "// the tool's script\n");
    // The script logs the request file, its third argument, as one line, and copies canned.json to
    // the fourth. Logging comes before the check of the first argument, so a call with a wrong
    // option is counted too. Without canned.json it still exits with 0 but writes no answer.
    texttest::writeFile(dir + "phantomjs",
                        "#!/bin/sh\n"
                        "cat \"$3\" >> calls.log; echo >> calls.log\n"
                        "[ \"$1\" = --ssl-protocol=any ] || exit 1\n"
                        "[ -f canned.json ] && cp canned.json \"$4\"\n"
                        "exit 0\n");
    chmod((dir + "phantomjs").c_str(), 0755);
  }
  void canned(const std::string& json) { texttest::writeFile(dir + "canned.json", json); }
  // Counts lines, which equals calls as long as a request holds no line break of its own.
  int calls() {
    const std::string log = texttest::readFile(dir + "calls.log");
    return int(std::count(log.begin(), log.end(), '\n'));
  }
  // One entry of the "found" list, with the code as a number and the statuses as booleans; the
  // summary test depends on these types. Dates not set are empty strings.
  static std::string found(const std::string& name, const std::string& date = "2026-02-10") {
    return "{\"cui\": 1234567, \"data\": \"" + date + "\", \"denumire\": \"" + name +
           "\", \"adresa\": \"Str. Lunga 1\", \"scpTVA\": true, \"data_inceput_ScpTVA\": \"2010-01-01\","
           " \"data_sfarsit_ScpTVA\": \"\", \"data_anul_imp_ScpTVA\": \"\", \"mesaj_ScpTVA\": \"platitor\","
           " \"statusTvaIncasare\": false, \"dataInceputTvaInc\": \"\", \"dataSfarsitTvaInc\": \"\","
           " \"dataActualizareTvaInc\": \"\", \"dataPublicareTvaInc\": \"\", \"tipActTvaInc\": \"\","
           " \"statusInactivi\": false, \"dataInactivare\": \"\", \"dataReactivare\": \"\", \"dataPublicare\": \"\","
           " \"dataRadiere\": \"\"}";
  }
  // Clears h and m first, then leaves them set so that the test can inspect the answer with
  // further ev() calls. Code and date are pasted between single quotes and must contain none.
  bool ask(const std::string& code, const std::string& date, std::string* message) {
    const bool ok = ev("(h := NIL, m := '', GET_CIFANAFWS('" + code + "', STOD('" + date + "'), @h, @m))").asBool();
    *message = ev("m").asString();
    return ok;
  }
};

TEST_F(WebService, AnAnswerIsReadOnceAndKeptAnHour) {
  installTool();
  // The name comes twice-encoded: S-comma read as Windows-1252 and encoded again.
  canned("{\"message\": \"Succes\", \"found\": [" +
         found("\xC3\x85\xC5\xBE"
               "ANTIER SRL") +
         "], \"notfound\": []}");
  std::string m;
  ASSERT_TRUE(ask("RO1234567", "20260210", &m)) << m << texttest::readFile(dir + "calls.log");
  // The four bytes decode to two characters, which in Windows-1252 are the bytes C5 9E; read as
  // UTF-8 again, those are a single S with a mark below, kept as plain "S".
  EXPECT_EQ(ev("h['DENUMIRE']").asString(), "SANTIER SRL");
  EXPECT_TRUE(ev("h['scpTVA']").asBool());
  // The request carries the bare number without "RO" and the date with dashes, as a list of one.
  EXPECT_EQ(texttest::readFile(dir + "calls.log"), "[{\"cui\":1234567,\"data\":\"2026-02-10\"}]\n");
  // Request and answer are gone.
  for (const char* prefix : {"I_ANAFWS_07_", "O_ANAFWS_07_"})
    EXPECT_FALSE(texttest::readFile(dir + prefix + "20260210000000.JSON").size() > 0) << prefix;
  ASSERT_TRUE(ask("RO1234567", "20260210", &m));
  EXPECT_EQ(calls(), 1) << "the same code and date from the last answers";
  // Another date asks again, a second after the first call at the earliest.
  canned("{\"message\": \"SUCCES\", \"found\": [" + found("X", "2026-02-11") + "]}");
  ASSERT_TRUE(ask("RO1234567", "20260211", &m)) << m;
  EXPECT_EQ(calls(), 2);
  // The first call was at 0 and the test has not moved the clock, so 1.0 is the wait made before
  // the second call.
  EXPECT_DOUBLE_EQ(clock->mono, 1.0);
  // The first answer, taken at 0, is now 3602 seconds old, past the limit of 3600.
  clock->mono += 3601;
  canned("{\"message\": \"SUCCES\", \"found\": [" + found("X") + "]}");
  ASSERT_TRUE(ask("RO1234567", "20260210", &m)) << m;
  EXPECT_EQ(calls(), 3) << "an answer older than an hour is asked again";
  // Wrong arguments never reach the tool.
  EXPECT_FALSE(ev("GET_CIFANAFWS(123, STOD('20260210'), @h, @m)").asBool());
  EXPECT_EQ(ev("m").asString(), "Functia get_CIFANAFWS() argument eronat");
  EXPECT_FALSE(ask("RO12X", "20260210", &m));
  EXPECT_EQ(m, "CIF RO12X incorect!");
  // The code has more than ten digits, so Z_VALCIF rejects it and the whole list is refused.
  EXPECT_FALSE(ev("GET_ANAFWS({{'RO99999999999', DATE()}}, , , @m)").asBool());
  EXPECT_EQ(ev("m").asString(), "Functia get_ANAFWS() exista CIF-uri incorecte");
  EXPECT_EQ(calls(), 3);
}

TEST_F(WebService, BadAnswersCountAndTheThirdDisablesTheService) {
  installTool();
  std::string m;
  canned("{\"message\": \"EROARE\", \"found\": []}");
  EXPECT_FALSE(ask("RO1234567", "20260210", &m));
  EXPECT_EQ(m, "Structura raspuns WS ANAF incorecta !");
  canned("nu este json");
  EXPECT_FALSE(ask("RO1234567", "20260210", &m));
  EXPECT_EQ(m, "Structura raspuns WS ANAF incorecta !");
  ::unlink((dir + "canned.json").c_str());
  // With the canned file gone the tool ends normally but leaves no answer, the third failure in a
  // row after a wrong message and a text that is not JSON.
  EXPECT_FALSE(ask("RO1234567", "20260210", &m));
  EXPECT_EQ(m, "Interogare WS ANAF nereusita !");
  EXPECT_EQ(calls(), 3);
  canned("{\"message\": \"Succes\", \"found\": [" + found("A") + "]}");
  // A good answer is waiting, so the refusal and the unchanged count show that the tool was not
  // started.
  EXPECT_FALSE(ask("RO1234567", "20260210", &m));
  EXPECT_EQ(m, "Acces nereusit la pagina ANAF/Internet nefunctional!");
  EXPECT_EQ(calls(), 3) << "disabled for the rest of the run";
}

TEST_F(WebService, AMissingToolIsToldOnceAndDisablesTheService) {
  std::string m;
  EXPECT_FALSE(ask("RO1234567", "20260210", &m));
  EXPECT_EQ(m, "Acces nereusit la pagina ANAF/Internet nefunctional!");
  ASSERT_EQ(errors, (std::vector<std::string>{"Nu este instalat anafrestv2.js si phantomjs !"}));
  installTool();
  // The tool exists now, yet the service stays disabled and no second message is added.
  EXPECT_FALSE(ask("RO1234567", "20260210", &m));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(calls(), 0);
}

// The tool's settings come from the D394 file of the work month, found under the folder the
// catalogue names; the data directory keeps its own name, whatever letters it holds ("coll").
TEST_F(WebService, TheToolsSettingsComeFromTheD394FileOfTheWorkMonth) {
  // In the catalogue's "E5P_aaaall" the letters aaaa and ll stand for year and month, giving
  // "E5P_202602". The data directory "coll" also contains "ll" and must not turn into "co02".
  const std::string data = dir + "coll/";
  ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
  texttest::writeFile(data + "FILES.DBF", texttest::readFile(dir + "FILES.DBF"));
  // The entries loaded from the first directory are cleared before the copied catalogue is read
  // from the new one.
  frame::clearCatalogue(rt);
  frame::loadCatalogue(rt, data);
  frame::newAlias(rt, "e5p", data + "E5P_aaaall/", "D394", Value::string("Declaratii"), Value(), Value(), Value(),
                  Value());
  for (const std::string& d : {data + "E5P_202602/", data + "E5P_202602/D394/"}) ::mkdir(d.c_str(), 0755);
  texttest::writeFile(data + "E5P_202602/D394/D394.INI", "[ANAFWS]\r\nPHANTOM_SCRIPT = 'alt.js'\r\n");
  // Puts in place phantomjs and the default script but not alt.js, so a message naming just alt.js
  // proves that the INI file was read.
  installTool();
  std::string m;
  EXPECT_FALSE(ask("RO1234567", "20260210", &m));
  EXPECT_EQ(m, "Acces nereusit la pagina ANAF/Internet nefunctional!");
  EXPECT_EQ(errors, (std::vector<std::string>{"Nu este instalat alt.js !"}));
  EXPECT_EQ(calls(), 0);
}

TEST_F(WebService, ThePrintableSummaryOfAnAnswer) {
  installTool();
  // One character more than the 68 that fit on a line, so the last "N" wraps and is indented by
  // nine blanks, the width of "Denumire:".
  const std::string name(69, 'N');
  canned("{\"message\": \"Succes\", \"found\": [" + found(name) + "]}");
  std::string m;
  ASSERT_TRUE(ask("RO1234567", "20260210", &m)) << m;
  const std::string text = ev("GET_ANAFWSTEXT(h)").asString();
  EXPECT_NE(text.find("Date ANAF\r\nCIF     :1234567\r\nData    :2026-02-10\r\nDenumire:" + std::string(68, 'N') +
                      "\r\n" + std::string(9, ' ') + "N\r\nAdresa  :Str. Lunga 1\r\n\r\nPLATITOR TVA    :DA\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("APLICA TVAI     :NU\r\n"), std::string::npos);
  EXPECT_NE(text.find("INACTIV         :NU\r\n"), std::string::npos);
  // A key missing or of another type gives nothing.
  EXPECT_EQ(ev("(h2 := HB_HCLONE(h), HB_HDEL(h2, 'scpTVA'), GET_ANAFWSTEXT(h2))").asString(), "");
  // The key was deleted from a clone above, so h is still complete here and the text in place of
  // the number is its one defect.
  EXPECT_EQ(ev("(h['cui'] := '1234567', GET_ANAFWSTEXT(h))").asString(), "");
}

}  // namespace
