// The deletion of old documents over one small database: receipts with
// their lots and payments, invoices with their lines, collections and
// returns, and loose cash records, dated around the limit of 1 February 2026.
#pragma once

#include <map>

#include "fixture.h"
#include "shell/docs/deldolma.h"
#include "xbase/numfmt.h"

namespace paymentstest {

class Deletions : public Payments {
 protected:
  static constexpr const char* kTables[] = {"tran", "lotm", "fac", "facr", "inc"};

  void SetUp() override {
    Payments::SetUp();
    // What is left to collect on an output document, until the invoices register theirs.
    if (!rt.hasFunction("FAC_REST"))
      rt.registerFunction("FAC_REST", [](xb::Runtime& rt, xb::Args& a) {
        dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, "fac"))->table;
        auto text = [&](const char* f) { return t.getString(size_t(t.fieldIndex(f))); };
        const bool owed =
            text("CODL").find('F') != std::string::npos && text("STARE").find_first_of("VP") != std::string::npos;
        return Value::number(xb::roundHalfAway((owed ? a.num(0) : 0) - a.num(1), 2), 12, 2);
      });
  }

  // ---- the database
  void receipt(const std::string& nr, const std::string& date, const std::string& state, double val, double paid,
               Row extra = {}) {
    Row r = {{"NRJUR", "MR"},         {"NRTRAN", nr},    {"GEST", "G1"},    {"TIPDCM", "NIR"},
             {"DATAINT", date},       {"STARE", state},  {"CODL", "F"},     {"TIPFURN", "F"},
             {"FURNIZOR", "0000001"}, {"VAL", fmt(val)}, {"PLA", fmt(paid)}};
    r.insert(r.end(), extra.begin(), extra.end());
    addRows("tran", {r});
  }
  void lot(const std::string& nr, const std::string& code, double stock, double outputs, const std::string& kind = "") {
    addRows("lotm", {{{"NRTRAN", nr},
                      {"CODMAT", code},
                      {"GEST", "G1"},
                      {"TIPGEST", kind},
                      {"STOCI", fmt(stock)},
                      {"IESIRI", fmt(outputs)}}});
  }
  void document(const std::string& journal, const std::string& nr, const std::string& date, const std::string& state,
                double total, double collected, const std::string& refersTo = "") {
    addRows("fac", {{{"NRJUR", journal},
                     {"TIP", journal == "MVR" ? "RET" : "FAC"},
                     {"NRFAC", nr},
                     {"NRSEC", refersTo},
                     {"DATAFAC", date},
                     {"STARE", state},
                     {"CODL", "F"},
                     {"VALINC", fmt(total)},
                     {"VALPLA", fmt(collected)}}});
  }
  void line(const std::string& type, const std::string& doc, const std::string& lotNr, const std::string& code,
            double qty) {
    addRows("facr",
            {{{"TIP", type}, {"NRFAC", doc}, {"CODMAT", code}, {"GEST", "G1"}, {"NRTRAN", lotNr}, {"CANT", fmt(qty)}}});
  }
  // A record of the cash journal, named by its document number.
  void cash(const std::string& name, const std::string& doc, const std::string& kind, const std::string& date,
            const std::string& state, double amount, const std::string& type = "P") {
    addRows("inc", {{{"NRJUR", "CAS"},
                     {"NRFILA", "000001"},
                     {"DATA", date},
                     {"TIPIP", type},
                     {"NRDOC", name},
                     {"NRFAC", doc},
                     {"TIPFACT", kind},
                     {"STARE", state},
                     {"SUMAFAC", fmt(amount)}}});
  }
  static std::string fmt(double v) { return xb::formatNumber(v, 12, 3); }

  void scenario() {
    // Sold out, its invoice collected: lot, receipt, invoice and all their payments go.
    receipt("000001", "20260110", "V  ", 100, 100);
    lot("000001", "A1", 10, 10);
    cash("P1", "000001", "F", "20260120", "V  ", 100);
    document("MVF", "100001", "20260115", "V  ", 119, 119);
    line("FAC", "100001", "000001", "A1", 8);
    cash("I1", "100001", " ", "20260125", "V  ", 119);
    // An invoice that loses the lines of one lot only: kept, marked.
    document("MVF", "100011", "20260115", "V  ", 20, 20);
    line("FAC", "100011", "000001", "A1", 2);
    line("FAC", "100011", "000002", "A1", 1);
    cash("I11", "100011", " ", "20260125", "V  ", 20);
    // Stock left: the lot, its receipt and the invoice with lines on it stay.
    receipt("000002", "20260111", "V  ", 100, 100);
    lot("000002", "A1", 10, 4);
    // Its second lot is sold out: it goes, the receipt is marked.
    lot("000002", "A2", 0, 0);
    cash("P2", "000002", "F", "20260120", "V  ", 100);
    document("MVF", "100002", "20260116", "V  ", 50, 50);
    line("FAC", "100002", "000002", "A1", 4);
    cash("I2", "100002", " ", "20260125", "V  ", 50);
    cash("I2N", "100002", " ", "20260110", "   ", 50);
    // Expenses with stock left: only the option takes them.
    receipt("000003", "20260112", "V  ", 50, 50);
    lot("000003", "A1", 5, 0, "C");
    cash("P3", "000003", "F", "20260121", "V  ", 50);
    // Retail with stock left and an output after the limit: kept under the option too.
    receipt("000004", "20260113", "V  ", 50, 50);
    lot("000004", "A1", 5, 2, "MA");
    cash("P4", "000004", "F", "20260121", "V  ", 50);
    document("MVF", "100003", "20260205", "V  ", 20, 0);
    line("FAC", "100003", "000004", "A1", 2);
    // Dated on the limit.
    receipt("000005", "20260201", "V  ", 10, 10);
    cash("P5", "000005", "F", "20260125", "V  ", 10);
    document("MVF", "100009", "20260201", "V  ", 10, 10);
    cash("I9", "100009", " ", "20260125", "V  ", 10);
    // Customs paid less than the receipt says: kept with the supplier's payment too.
    receipt("000006", "20260114", "V  ", 100, 100, {{"FURVAMA", "0000009"}, {"VALVAMA", "20"}, {"PLAVAMA", "20"}});
    cash("P6", "000006", "F", "20260120", "V  ", 100);
    cash("P6V", "000006", "V", "20260120", "V  ", 15);
    // Not validated, no outputs: the lot goes in stage 2, the receipt in stage 3.
    receipt("000007", "20260115", "   ", 0, 0);
    lot("000007", "A2", 3, 0);
    // Incoherent lots: a line without its document, outputs the lines do not add up to.
    receipt("000008", "20260116", "V  ", 0, 0);
    lot("000008", "A2", 2, 2);
    line("FAC", "999999", "000008", "A2", 2);
    receipt("000009", "20260117", "V  ", 0, 0);
    lot("000009", "A2", 5, 5);
    document("MVF", "100005", "20260118", "V  ", 10, 10);
    line("FAC", "100005", "000009", "A2", 3);
    // Collected after the limit.
    document("MVF", "100004", "20260117", "V  ", 30, 30);
    cash("I4", "100004", " ", "20260202", "V  ", 30);
    // A return after the limit keeps its invoice.
    document("MVF", "100006", "20260119", "V  ", 40, 40);
    cash("I6", "100006", " ", "20260125", "V  ", 40);
    document("MVR", "200001", "20260204", "V  ", -10, 0, "100006");
    // A return before the limit goes with its invoice, its collection counted against the invoice's.
    document("MVF", "100007", "20260120", "V  ", 40, 40);
    cash("I7", "100007", " ", "20260125", "V  ", 30);
    document("MVR", "200002", "20260122", "V  ", -10, -10, "100007");
    // A return that still has lines keeps its invoice.
    document("MVF", "100010", "20260122", "V  ", 25, 25);
    cash("I10", "100010", " ", "20260125", "V  ", 25);
    document("MVR", "200003", "20260123", "V  ", -5, 0, "100010");
    line("RET", "200003", "000002", "A1", -1);
    // Not validated, with a line: the line goes in stage 1, the document in stage 4.
    document("MVF", "100008", "20260121", "   ", 10, 0);
    line("FAC", "100008", "000002", "A1", 1);
    // Loose cash records: a balance, one without document, one after the limit.
    cash("S1", "", " ", "20260131", "V  ", 0, "S");
    cash("L1", "", " ", "20260111", "V  ", 5);
    cash("L2", "", " ", "20260203", "   ", 5);
    xdb::workAreas(rt).closeAll();
  }

  // Runs the stages as the screen does once every question is answered "D";
  // the counters of what went.
  std::vector<int> runStages(bool expenses = false, bool retail = false,
                             int64_t limit = xb::julianFromYmd(2026, 2, 1)) {
    xb::Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("D", Value::date(limit));
    rt.declarePrivate("DD_OPTC", Value::string(expenses ? "D" : "N"));
    rt.declarePrivate("DD_OPTMA", Value::string(retail ? "D" : "N"));
    Value counters = Value::newArray();
    for (int i = 0; i < 5; ++i) counters.arrayPtr()->items.push_back(Value::number(0));
    rt.declarePrivate("STERSE", counters);
    {
      frame::OpenTables tables(rt);
      Value aliases = Value::newArray();
      for (const char* a : kTables) aliases.arrayPtr()->items.push_back(Value::string(a));
      EXPECT_TRUE(tables.use(aliases, "E"));
      for (int stage = 1; stage <= 5; ++stage) shell::docs::etapa(rt, stage, false);
    }
    std::vector<int> out;
    for (auto& v : counters.arrayPtr()->items) out.push_back(int(v.asNumber()));
    return out;
  }

  // Every record of the five tables by name: "gone", or "kept" (and the
  // state of a receipt or output document).
  // Receipts by number, lots by receipt/article, documents by number, lines
  // by document/receipt, cash records by their document number.
  std::map<std::string, std::string> outcome() {
    xdb::workAreas(rt).closeAll();
    std::map<std::string, std::string> out;
    auto scan = [&](const char* file, auto name, bool withState = false) {
      dbf::Table t(dir + file, dbf::OpenOptions{true, true});
      auto f = [&](const char* n) { return std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(n))))); };
      for (t.goTop(); !t.eof(); t.skip(1)) {
        out[std::string(file) + ":" + name(f)] = t.deleted() ? "gone" : withState ? "kept " + f("STARE") : "kept";
      }
    };
    scan(
        "TRAN.DBF", [](auto f) { return f("NRTRAN"); }, true);
    scan("LOTM.DBF", [](auto f) { return f("NRTRAN") + "/" + f("CODMAT"); });
    scan(
        "FAC.DBF", [](auto f) { return f("NRFAC"); }, true);
    scan("FACR.DBF", [](auto f) { return f("NRFAC") + "/" + f("NRTRAN"); });
    scan("INC.DBF", [](auto f) { return f("NRDOC"); });
    return out;
  }
};

}  // namespace paymentstest
