// The document kinds of the header's three documents: offered and checked
// through the D394 classes of their partners at the documents' dates, and
// the warnings after an accepted form.
#include "d394/d394.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/catalogue.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/tables.h"
#include "xdb/workareas.h"
#include "frame/records.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranrec.h"
#include "shell/period.h"
#include "xbase/make_value.h"
#include "xbase/text.h"

namespace receipts {

using xb::make::str;

namespace {

using namespace headerbuf;

// The installation keeps the VAT correspondences: without them (a new data
// directory, say) the kinds are not checked, rather than every receipt refused.
bool correspondencesKept(Runtime& rt) {
  // No slot for p1 means no correspondences; an area already open answers at once and is left
  // open. Otherwise the table is opened only as a test.
  if (frame::slotOf(rt, "p1") <= 0) return false;
  if (frame::areaOf(rt, "p1")) return true;
  frame::OpenTables tables(rt);
  const bool kept = tables.tryUse("p1", "S");
  // The test table is closed before entityTable is called, so that the entity's table is set after
  // the work areas have finished moving.
  tables.close();
  frame::entityTable(rt, cur(rt));
  return kept;
}

}  // namespace

// The order matters: kindWarnings treats the first entry as the supplier's document. An empty type
// field means type "F", and kindOnEntry cuts the five characters "TRAN_" off the variable to find
// its field on the form.
const DocumentPart kParts[3] = {{"TRAN_FDOC", "TIPFURN", "FURNIZOR", "DATADOC", "Tip document furnizor nerecomandat!"},
                                {"TRAN_FVAMA", "", "FURVAMA", "DATAVAMA", "Tip document furnizor vama nerecomandat!"},
                                {"TRAN_FCHEL", "", "FURCHEL", "DATACHEL", "Tip document furnizor cheltuieli nerecomandat!"}};

// Finds the partner's class from a key such as "F-123" at the document's date, or at the work date
// when that is empty. Without a partner it returns false and leaves out untouched, so its error
// text stays empty; callers use that to tell a missing partner from a failed lookup.
bool partClass(Runtime& rt, const DocumentPart& p, d394::PartnerClass& out) {
  const std::string code = tranBuf(rt).trimmed(p.partner);
  if (code.empty()) return false;
  const std::string type = *p.typeField ? tranBuf(rt).trimmed(p.typeField) : "F";
  const int64_t date = tranBuf(rt).date(p.dateField) ? tranBuf(rt).date(p.dateField) : shell::dataCurenta(rt);
  const bool ok = d394::tipPart394(rt, type + "-" + code, Value(), date, out);
  frame::entityTable(rt, cur(rt));
  return ok;
}

bool kindValid(Runtime& rt, const DocumentPart& p, const std::string& kind) {
  const std::string k(xb::alltrim(kind));
  if (k.empty() && tranBuf(rt).trimmed(p.partner).empty()) return true;
  if (!correspondencesKept(rt)) return true;
  // Any kind in the full list is accepted, whatever the partner's class; kindWarnings later warns
  // of one that does not suit it. An empty kind passes only when there is no partner either.
  for (const d394::DocKind& d : d394::d394tHDocA(rt))
    if (xb::trimmed(d.kind) == k && !k.empty()) return true;
  return frame::refuseField(rt, "Tip document furnizor nedefinit!");
}

void kindList(Runtime& rt, const DocumentPart& p) {
  if (!correspondencesKept(rt)) return frame::beepKey(rt);
  d394::PartnerClass c;
  const bool customs = std::string(p.partner) == "FURVAMA";
  // The customs document's kinds are those of a partner from outside the EU, whatever the firm's own class.
  const bool known = customs || partClass(rt, p, c);
  if (customs) c.klass = "4", c.subType = "J";
  // When the class cannot be found, all the kinds are offered rather than none.
  std::vector<d394::DocKind> kinds = known ? d394::d394tHDocA(rt, c.klass, c.subType) : d394::d394tHDocA(rt);
  std::string title = "Tipuri de documente furnizor";
  if (known) {
    title += ". Tip part: " + c.klass;
    if (c.klass == "2") title += "/P" + c.subType;
  }
  Value choices = Value::newArray();
  for (const d394::DocKind& d : kinds)
    choices.arrayPtr()->items.push_back(
        frame::arrayOf({str(d.kind + " - " + d.description1), str(d.kind), Value(), Value()}));
  frame::pickFromList(rt, Value(), Value(), Value(), str(title), choices);
}

// Sets the kind on a field just being entered: blank without a partner, otherwise kept if it suits
// the partner's class, else replaced by the first suitable one. With no class found, the list is
// empty and the value stays. It always returns true, so it never bars the field.
bool kindOnEntry(Runtime& rt, const DocumentPart& p) {
  const std::string var = p.kindVar;
  con::GetPtr g = frame::entityGet(rt, cur(rt), var.substr(5));
  if (!g || g->status() != con::kGetNew) return true;
  const std::string kind(xb::alltrim(xb::make::textOf(rt.getVarOr(var))));
  if (tranBuf(rt).trimmed(p.partner).empty()) {
    rt.setVar(var, str(" "));
  } else if (correspondencesKept(rt)) {
    d394::PartnerClass c;
    std::vector<d394::DocKind> kinds;
    if (std::string(p.partner) == "FURVAMA")
      kinds = d394::d394tHDocA(rt, std::string("4"), std::string("J"));
    else if (partClass(rt, p, c))
      kinds = d394::d394tHDocA(rt, c.klass, c.subType);
    bool among = false;
    for (const d394::DocKind& d : kinds) among = among || xb::trimmed(d.kind) == kind;
    if (!kinds.empty() && !among) rt.setVar(var, str(frame::padded(kinds.front().kind, 1)));
  }
  frame::entityTable(rt, cur(rt));
  g->display();
  return true;
}

// Only warns and returns nothing, so the accepted form stands whatever is found.
void kindWarnings(Runtime& rt) {
  if (!correspondencesKept(rt)) return;
  std::string lastClass;
  for (const DocumentPart& p : kParts) {
    if (tranBuf(rt).trimmed(p.partner).empty()) continue;
    // The supplier's own document without its date is warned of as such
    // (the other two documents fall back on the work date).
    if (&p == &kParts[0] && !tranBuf(rt).date(p.dateField)) continue;
    d394::PartnerClass c;
    if (!partClass(rt, p, c)) {
      // A failed lookup is shown only if it left a reason, and the document's kind is then not
      // checked.
      if (!c.error.empty()) frame::showWarning(rt, c.error, 5);
      continue;
    }
    // Each classed document overwrites this, so the VAT check below uses the class of the last one
    // in kParts order.
    lastClass = c.klass;
    const std::string kind = xb::make::textOf(rt.getVarOr(p.kindVar));
    if (!d394::d394tVDocA(rt, c.klass, c.subType, kind)) frame::showWarning(rt, p.notRecommended, 5);
  }
  const Value vat = frame::Buffer(rt, cur(rt)).value("TVA");
  if (vat.isNumber() && vat.asNumber() != 0 && lastClass == "2")
    frame::showWarning(rt, "Tip partener neinregistrat TVA si TVA # 0 !", 5);
}

// Returns the partner's VAT-on-collection mark at the date, or a single space when the class
// cannot be found. The message may be null, and it is written only on failure, so a caller must
// clear it beforehand.
std::string partnerMark(Runtime& rt, const std::string& type, const std::string& code, int64_t date,
                        std::string* message) {
  d394::PartnerClass c;
  if (!d394::tipPart394(rt, type + "-" + code, Value(), date, c)) {
    if (message) *message = c.error;
    return " ";
  }
  return c.vatOnCollection;
}

}  // namespace receipts
