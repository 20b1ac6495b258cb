// The header's rules on its dates and partners: a receipt date that would
// reprice retail lots, the due dates of the three documents, a customs or
// expenses supplier already paid as another partner, the fiscal-code check
// of a firm, and the cost centre with its name.
#include <map>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/icm/icmlib.h"
#include "partners/dict.h"
#include "partners/firm.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranrec.h"
#include "shell/docs/docs.h"
#include "shell/period.h"
#include "typescreens/common.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using xb::make::str;
using xb::make::textOf;

namespace {

using namespace headerbuf;

// Kept per runtime, by field name: start holds the values the header opened with, last the values
// most recently accepted. Checks run again when a field departs from last, while start keeps the
// original to compare with.
struct Seen {
  std::map<std::string, Value> start, last;
};

using frame::tableOf;

// The table of the alias, opened for the look-up when the screen has not.
dbf::Table* lookUp(Runtime& rt, frame::OpenTables& tables, const char* alias) {
  // A table the screen already has open is used as it stands, so its order and record belong to
  // the screen and callers wrap it in Kept. A null return means the alias has no slot or could not
  // be opened.
  if (dbf::Table* t = tableOf(rt, alias)) return t;
  return frame::slotOf(rt, alias) > 0 && tables.tryUse(alias, "S") ? tableOf(rt, alias) : nullptr;
}

// The table back where it was when the look-up is done.
struct Kept {
  dbf::Table& t;
  uint32_t rec;
  size_t order;
  explicit Kept(dbf::Table& table) : t(table), rec(table.recno()), order(table.order()) {}
  ~Kept() {
    // The order goes back first, so that the record is then positioned under the order the screen
    // was using.
    t.setOrder(order);
    t.goTo(rec);
  }
};

}  // namespace

// Must run once the buffer holds the receipt: both maps are emptied and refilled from it, so
// nothing of the previous receipt remains.
void headerSeenStart(Runtime& rt) {
  Seen& s = rt.state<Seen>();
  s.start.clear();
  s.last.clear();
  for (const char* f : {"DATAINT", "TIPFURN", "FURNIZOR", "FURVAMA", "FURCHEL", "DATADOC", "DATAVAMA", "DATACHEL",
                        "MONEDA"})
    s.start[f] = s.last[f] = tranBuf(rt).value(f);
}

// A field with no recorded value counts as changed. The comparison is exact, so a value that
// merely begins with the old one is a change too.
bool headerChanged(Runtime& rt, const std::string& field, const Value& v) {
  auto& last = rt.state<Seen>().last;
  auto it = last.find(field);
  return it == last.end() || !xb::opExactEqual(rt, it->second, v);
}

// Moves last alone; headerStart still returns the opening value afterwards.
void headerAccepted(Runtime& rt, const std::string& field, const Value& v) { rt.state<Seen>().last[field] = v; }

Value headerStart(Runtime& rt, const std::string& field) {
  auto& start = rt.state<Seen>().start;
  auto it = start.find(field);
  return it == start.end() ? Value() : it->second;
}

// Compares the rate in force at the two dates for the article of each lot whose TIPGEST begins
// with "MA", stopping at the first difference. Without both tables the answer is false.
bool retailRatesDiffer(Runtime& rt, const std::string& number, int64_t from, int64_t to) {
  frame::OpenTables tables(rt);
  dbf::Table* lots = lookUp(rt, tables, "lotm");
  dbf::Table* articles = lookUp(rt, tables, "nomm");
  bool differ = false;
  if (lots && articles) {
    Kept keepLots(*lots), keepArticles(*articles);
    if (lots->indexCount() >= 1) lots->setOrder(1);
    if (articles->indexCount() >= 1) articles->setOrder(1);
    const std::string key = frame::padded(number, 6);
    frame::Fields l{*lots}, a{*articles};
    // The soft seek may land on the next receipt's lot when this one has none; the NRTRAN test
    // then ends the loop at once.
    for (lots->seek(key, true); !differ && !lots->eof() && l.str("NRTRAN") == key; lots->skip(1)) {
      if (lots->deleted() || l.str("TIPGEST").rfind("MA", 0) != 0) continue;
      if (!articles->seek(l.str("CODMAT"), false) || articles->deleted()) continue;
      const goods::RateInForce before = goods::rateInForce(rt, from, a.str("TVAPOZ"));
      const goods::RateInForce after = goods::rateInForce(rt, to, a.str("TVAPOZ"));
      // A change of type counts even when the percentage is the same.
      differ = before.type != after.type || before.rate != after.rate;
    }
  }
  // The Kept objects have ended with the block above, so places are restored while the tables are
  // still open.
  tables.close();
  frame::entityTable(rt, cur(rt));
  return differ;
}

// Returns the first partner, other than code, named by a payment of this part of the receipt, or
// "" when there is none. Receipt "1234" with part 'V' is sought as "1234  V".
std::string paidToAnother(Runtime& rt, char part, const std::string& code) {
  frame::OpenTables tables(rt);
  dbf::Table* inc = lookUp(rt, tables, "inc");
  std::string other;
  if (inc && inc->indexCount() >= 3 && inc->fieldIndex("PARTENER") >= 0) {
    Kept keep(*inc);
    inc->setOrder(3);
    const std::string key = frame::padded(tranBuf(rt).trimmed("NRTRAN"), 6) + part;
    frame::Fields f{*inc};
    // Matching by prefix allows for an index key longer than number and part. A payment with a
    // blank PARTENER leaves other empty, so the walk goes on past it.
    for (inc->seek(key, true); other.empty() && !inc->eof() && inc->currentKey().rfind(key, 0) == 0; inc->skip(1))
      if (!inc->deleted() && f.trimmed("PARTENER") != xb::trimmed(code)) other = f.trimmed("PARTENER");
  }
  tables.close();
  frame::entityTable(rt, cur(rt));
  return other;
}

// Warns without refusing: nothing is returned, so the caller cannot block the field on this
// result.
void firmCifWarning(Runtime& rt, const std::string& code) {
  if (xb::alltrim(code).empty()) return;
  const partners::CifCheck c = partners::firmValCif(rt, code, true);
  frame::entityTable(rt, cur(rt));
  if (!c.valid()) frame::showWarning(rt, c.message, 5);
}

// ---- due dates

void dueFromDocument(Runtime& rt, const char* due, const char* dateField, const char* partner) {
  // A missing document date falls back to DATAINT. With a constant of 30 days, a document of 1
  // March falls due on 31 March. A null partner, unlike an empty partner field, skips the
  // no-due-date case.
  const int64_t doc = tranBuf(rt).date(dateField);
  int64_t at = 0;
  // Customs and expenses without a supplier and a date have no due date.
  if (partner && tranBuf(rt).trimmed(partner).empty() && !doc)
    at = 0;
  else
    at = supplierDueDate(rt, doc ? doc : tranBuf(rt).date("DATAINT"));
  frame::entityTable(rt, cur(rt));
  tranBuf(rt).put(due, Value::date(at));
  if (con::GetPtr g = frame::entityGet(rt, cur(rt), due)) frame::setGetStatus(rt, g, con::kGetValid, false, true);
  frame::redrawField(rt, cur(rt), due);
}

// Starts from the same base date as dueFromDocument, so both count days from the same day; the due
// date in the buffer is passed along as it stands.
void dueCalculator(Runtime& rt, const char* due, const char* dateField) {
  const int64_t doc = tranBuf(rt).date(dateField);
  shell::docs::calcScadenta(rt, "R", doc ? doc : tranBuf(rt).date("DATAINT"), tranBuf(rt).date(due), 6, 24);
  frame::entityTable(rt, cur(rt));
}

// ---- the cost centre

std::string centreRubric(Runtime& rt) { return frame::padded(shell::docs::getCentru(rt, "CENTRU_R", false), 12); }

// An empty code is accepted and leaves the remembered term alone; an unknown one is refused before
// it could be remembered.
bool centreTermValid(Runtime& rt, const std::string& rubric, const std::string& code) {
  const std::string c(xb::alltrim(code));
  if (c.empty()) return true;
  if (!typescreens::dictionaryTerm(rt, rubric, c)) return frame::refuseField(rt, "Termen INEXISTENT !");
  // The next pick list of the rubric opens on this term.
  shell::docs::centHlpKey(rt, str(rubric), str(c), "s");
  return true;
}

void centreTermList(Runtime& rt, const std::string& rubric, const std::string& current) {
  const Value last = shell::docs::centHlpKey(rt, str(rubric), str(current), "");
  // A remembered term takes precedence over the field's own, which serves when nothing is
  // remembered.
  const std::string term = textOf(last).empty() ? current : textOf(last);
  partners::helpDict(rt, frame::arrayOf({Value::integer(6), Value(), Value(), Value::logical(true), str(rubric), str(term),
                                         Value::logical(true)}));
}

// The rubric must come padded, as centreRubric gives it, because the code is appended directly to
// form the key. An empty or unknown code gives an empty name.
std::string centreTermName(Runtime& rt, const std::string& rubric, const std::string& code) {
  const std::string c(xb::alltrim(code));
  std::string name;
  // The exact term sorts first among those it begins.
  if (!c.empty() && typescreens::dictionaryTerm(rt, rubric, c) && partners::vfDict(rt, rubric + c, &name, nullptr))
    return xb::trimmed(name);
  return {};
}

bool centreValid(Runtime& rt, const Value& v) {
  // The result is held so that the header's table is taken up again after a refusal as well.
  const bool ok = centreTermValid(rt, centreRubric(rt), textOf(v));
  frame::entityTable(rt, cur(rt));
  return ok;
}

void centreList(Runtime& rt) {
  centreTermList(rt, centreRubric(rt), tranBuf(rt).trimmed("CENTDOC"));
  frame::entityTable(rt, cur(rt));
}

std::string centreName(Runtime& rt, size_t width) {
  const std::string name = centreTermName(rt, centreRubric(rt), tranBuf(rt).trimmed("CENTDOC"));
  frame::entityTable(rt, cur(rt));
  // The variable gets the bare name and the caller the padded one; an empty name overwrites the
  // previous centre's in both.
  rt.setVar("CENTD_DENUM", str(name));
  return frame::padded(name, int(width));
}

bool centreArchived(Runtime& rt) {
  const Value archived = shell::lPerArhiva(rt, tranBuf(rt).date("DATAINT"));
  // Any answer that is not a logical counts as not archived.
  return archived.isLogical() && archived.asBool();
}

}  // namespace receipts
