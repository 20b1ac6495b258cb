// The receipt header: the buffer, a new receipt and its number, the form in
// its three layouts (import, domestic, simple) with the customs and
// expenses parts, and the save of the header under its record version.
#include <cmath>
#include <map>

#include "xbase/numfmt.h"
#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "goods/icm/optva.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "partners/stockplaces.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranrec.h"
#include "receipts/tranvalid.h"
#include "scripts/tdoclib.h"
#include "services/numbers.h"
#include "shell/access.h"
#include "shell/period.h"
#include "typescreens/screens.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using xb::make::num;
using xb::make::str;
using xb::make::textOf;

namespace {

// Anything that is not a number counts as 0, so a blank or nil value compares as a zero sum.
double numOf(const Value& v) { return v.isNumber() ? v.asNumber() : 0; }
using xb::round2;
// The widths of this value and of the rate below follow the form's pictures: nine digits and two
// decimals for sums, two digits and six decimals for rates.
Value money(double v) { return Value::number(v, 9, 2); }
Value rateValue(double v) { return Value::number(v, 2, 6); }

using namespace headerbuf;

bool refuse(Runtime& rt, const std::string& text) { return frame::refuseField(rt, text); }

// The three supplier documents: kind letter and number, split in the buffer.
struct DocPair {
  // The stored field is 20 characters: the first is the kind letter, the other 19 the number. The
  // form edits the two halves through separate variables, split by tranAfterRead and joined again
  // by tranStored.
  const char *field, *kindVar, *numberVar;
};
const DocPair kDocs[] = {{"NRDOC", "TRAN_FDOC", "TRAN_NRDOC"},
                         {"NRVAMA", "TRAN_FVAMA", "TRAN_NRVAMA"},
                         {"NRCHEL", "TRAN_FCHEL", "TRAN_NRCHEL"}};

}  // namespace

std::string headerFlags(Runtime& rt) { return tranBuf(rt).str("FL"); }

// The order of the tests matters: flags holding both 'I' and 'C' give the import layout, and flags
// with neither give the simple one.
char tranLayout(const std::string& flags) {
  if (flags.find('I') != std::string::npos) return 'I';
  if (flags.find('C') != std::string::npos) return 'C';
  return 'S';
}

// The mark goes right after the layout letter: "IH" becomes "I (s) H" and "CJ" becomes "C (s) J",
// while "C" without 'J' comes back as it was. The mark adds no capital letter, so tranLayout gives
// the same answer for both strings. tranFields takes the 's' as the sign to show due dates, and
// dueDateRow takes the whole "(s)" as the sign to lock them.
std::string shownFlags(const std::string& flags) {
  // Due dates shown read-only: they come from the electronic invoice.
  std::string f = flags;
  size_t at = f.find('I');
  if (at == std::string::npos && f.find('J') != std::string::npos) at = f.find('C');
  if (at != std::string::npos) f.insert(at + 1, " (s) ");
  return f;
}

// Run this once after each fresh load of the header. TRAN_NRDOC, TRAN_NRVAMA and TRAN_NRCHEL hold
// the whole document before the split and only the number after it. "F123" gives kind "F" and
// number "123"; a second run without a reload would take "1" for the kind and leave "23".
void tranAfterRead(Runtime& rt) {
  for (const DocPair& d : kDocs) {
    // Padding to 20 keeps both substr calls in range for an empty document, which then gives a
    // blank kind and a blank number.
    const std::string whole = frame::padded(textOf(rt.getVarOr(std::string("TRAN_") + d.field)), 20);
    rt.setVar(d.kindVar, str(whole.substr(0, 1)));
    rt.setVar(d.numberVar, str(whole.substr(1)));
  }
  // The rate in the buffer is derived again from the currency value and the lei value, replacing
  // whatever CURS held before.
  tranBuf(rt).put("CURS", rateValue(partners::cschCalcul(tranBuf(rt).num("VALDOL"), tranBuf(rt).num("VAL"))));
}

// The counterpart of tranAfterRead. For the three document fields the value passed in is ignored
// and the stored text is built from the kind and number variables; any other field passes through
// unchanged. A blank kind still takes its one space, so the number keeps starting at the second
// character.
Value tranStored(Runtime& rt, const std::string& field, const Value& v) {
  for (const DocPair& d : kDocs)
    if (xb::upper(field) == d.field)
      return str(frame::padded(textOf(rt.getVarOr(d.kindVar)), 1) + frame::padded(textOf(rt.getVarOr(d.numberVar)), 19));
  return v;
}

// ---- a new receipt

std::string templateOf(Runtime& rt, const std::string& journal, const std::string& type, const std::string& model) {
  frame::OpenTables tables(rt);
  xdb::Area* a = frame::areaOf(rt, "tdoc");
  if (!a && tables.tryUse("tdoc", "S")) a = frame::areaOf(rt, "tdoc");
  // An empty result covers a table that cannot be had, a missing DESCR column and a type without a
  // template alike; callers then work with empty flags.
  if (!a) return "";
  dbf::Table& td = *a->table;
  const int f = td.fieldIndex("DESCR");
  if (f < 0) return "";
  // The area may have been open already and standing on a record its user still needs, as when
  // tranInitOfType reads the chosen type from it. Record and order are therefore put back before
  // returning.
  const uint32_t rec = td.recno();
  const size_t order = td.order();
  if (td.indexCount() >= 1) td.setOrder(1);
  // Model "A" of the type carries the template; else the model's own.
  std::string descr;
  // The key is fixed width: five characters of journal, five of type, then one of model. Journal
  // "AB" with type "C" and model "A" seeks "AB   C    A"; without the padding the parts would run
  // together and miss.
  const std::string key = frame::padded(journal, 5) + frame::padded(type, 5);
  if (td.seek(key + "A", false) && !td.deleted()) descr = td.getMemo(size_t(f));
  // The model's own record is tried when the "A" record is missing, deleted or has an empty memo,
  // since all three leave descr empty.
  if (descr.empty() && td.seek(key + frame::padded(model, 1), false) && !td.deleted()) descr = td.getMemo(size_t(f));
  td.setOrder(order);
  td.goTo(rec);
  return descr;
}

// Reloads only the layout flags for the journal, type and model now in the buffer; the other
// header fields keep their values.
void loadTemplate(Runtime& rt) {
  const std::string descr =
      templateOf(rt, tranBuf(rt).trimmed("NRJUR"), tranBuf(rt).trimmed("TIPDCM"), tranBuf(rt).trimmed("MODEL"));
  tranBuf(rt).put("FL", str(std::string(xb::rtrim(frame::getSubMemo(rt, descr, "MACHETA")))));
  frame::entityTable(rt, cur(rt));
}

// The picker has to leave the chosen type as the current record of tdoc, because tranInitOfType
// reads it from there and not from an argument. If the picker returns false, nothing has been
// initialised yet.
bool tranInit(Runtime& rt, const std::string& journal) {
  // Only the types of the journal's branch: another journal's type is refused at validation.
  if (!typescreens::hlpTdocAdd(rt, Value(), Value(), Value(), journal, Value::logical(false))) return false;
  return tranInitOfType(rt, journal);
}

// Needs tdoc open and standing on the wanted type; without that it returns false before touching
// the buffer. The type's fields and template are read first, then entityInit prepares the header,
// and only after it are the values put, so that the initialisation cannot overwrite them.
bool tranInitOfType(Runtime& rt, const std::string& journal) {
  const frame::Document& d = tranDocument(rt);
  xdb::Area* ta = frame::areaOf(rt, "tdoc");
  if (!ta || ta->table->eof()) return false;
  dbf::Table& td = *ta->table;
  const std::string type = frame::fieldText(td, "COD"), model = frame::fieldText(td, "MODEL"), exp = frame::fieldText(td, "EXP");
  const std::string descr = templateOf(rt, journal, type, model);
  frame::entityInit(rt, d.header, false);
  tranBuf(rt).put("NRJUR", str(frame::padded(journal, 5)));
  tranBuf(rt).put("TIPDCM", str(type));
  tranBuf(rt).put("MODEL", str(model));
  tranBuf(rt).put("FL", str(std::string(xb::rtrim(frame::getSubMemo(rt, descr, "MACHETA")))));
  tranBuf(rt).put("TXTLIBER", str(frame::getSubMemo(rt, descr, "TXTLIBER")));
  // The partner type is the first character of EXP, so "P" gives 'P'; a blank EXP falls back to
  // 'F'.
  tranBuf(rt).put("TIPFURN", str(xb::alltrim(exp).empty() ? "F" : exp.substr(0, 1)));
  const int64_t today = shell::dataCurenta(rt);
  tranBuf(rt).put("DATAINT", Value::date(today));
  // The next number depends on both the journal and the work date, the same date just put in
  // DATAINT.
  tranBuf(rt).put("NRTRAN", str(documentNextNumberOr(rt, journal, today)));
  tranBuf(rt).put("OPTVA", str(goods::firstOptva(rt, "I")));
  // Three blanks hold no 'V', so the new receipt counts as not validated when statuses is asked.
  tranBuf(rt).put("STARE", str("   "));
  tranAfterRead(rt);
  tranInitializare(rt);
  // The operation is worked out by tranLoptva only when two things hold: some allowed operation
  // contains "Iz" or "Ix", and the template's flags contain 'J'.
  bool recompute = false;
  for (const std::string& o : goods::allowedOptva(rt, "I"))
    if (o.find("Iz") != std::string::npos || o.find("Ix") != std::string::npos) recompute = true;
  if (headerFlags(rt).find('J') != std::string::npos && recompute) {
    std::string op = tranBuf(rt).trimmed("OPTVA");
    // tranLoptva gets op by reference and may replace it. Its result is not looked at here, so op
    // is written back either way, whereas the form's validators write it only on true.
    tranLoptva(rt, true, op);
    tranBuf(rt).put("OPTVA", str(frame::padded(op, 5)));
  } else {
    // Put a second time because tranInitializare has run since the first; the default operation
    // holds whatever that step did to the field.
    tranBuf(rt).put("OPTVA", str(goods::firstOptva(rt, "I")));
  }
  return true;
}

std::string documentNextNumberOr(Runtime& rt, const std::string& journal, int64_t date) {
  return frame::documentNextNumber(rt, tranDocument(rt), journal, date);
}

// ---- the form

namespace {

// Statuses by group (view, edit, add, delete); a validated receipt keeps
// only its model, kinds, due dates, centre, order number and delegate editable.
std::string statuses(Runtime& rt, char group) {
  const bool validated = tranBuf(rt).str("STARE").find('V') != std::string::npos;
  // Each digit belongs to one mode, in the order view, edit, add, delete. In the edit place 3 lets
  // the field be changed and 4 keeps it closed: for group 'v', validation turns "4314" into
  // "4414", closing the field in edit but leaving add as it was.
  switch (group) {
    case 'n':  // number, currency, rate
      return "4414";
    case 'v':  // dates, location, supplier, documents, values
      return validated ? "4414" : "4314";
    case 'o': {  // the VAT operation
      const bool j = headerFlags(rt).find('J') != std::string::npos;
      // Without 'J' in the flags the operation stays closed in every mode, adding included; with
      // it, the field follows the same rule as group 'v'.
      return !j ? "4444" : validated ? "4414" : "4314";
    }
    default:  // model, kinds, due dates, centre, order number, delegate
      return "4314";
  }
}

frame::EntityField field(Runtime& rt, const char* name, int row, int col, const char* label, int labelCol,
                         const char* picture, char group) {
  return {name, row, col, label, labelCol, picture, statuses(rt, group)};
}
// Like field, but bound to a runtime variable in place of a column. The document kinds and numbers
// need this because two variables share one stored column.
frame::EntityField var(Runtime& rt, const char* variable, int row, int col, const char* label, int labelCol,
                       const char* picture, char group) {
  frame::EntityField f{"", row, col, label, labelCol, picture, statuses(rt, group)};
  f.var = variable;
  return f;
}

// The form's rules whose checks more than one field shares.
bool customsAgree(Runtime& rt) {
  const double total = tranBuf(rt).num("VALVAMA");
  // The sum is rounded before the comparison because binary fractions rarely add up exactly: 50.10
  // + 30.10 + 20.10 has to equal 100.30, not differ from it in some far decimal.
  const double parts = round2(tranBuf(rt).num("TXVAMA") + tranBuf(rt).num("ACC") + tranBuf(rt).num("TVAVAMA"));
  return round2(total) == parts;
}

// A partner accepted with another value than before: its document's kind is to be entered again.
bool partnerChanged(Runtime& rt, const char* field, const char* kindVar, const Value& v) {
  // An unchanged partner returns false and leaves the kind alone, so passing over the field costs
  // the user nothing.
  if (!headerChanged(rt, field, v)) return false;
  headerAccepted(rt, field, v);
  // The five characters dropped are "TRAN_": "TRAN_FDOC" looks up the field "FDOC". A kindVar
  // without that prefix would find the wrong field or none.
  if (con::GetPtr g = frame::entityGet(rt, cur(rt), std::string(kindVar).substr(5)))
    frame::setGetStatus(rt, g, con::kGetNew, false, true);
  return true;
}

// A document date accepted: its due date follows a change, or fills a blank one.
void documentDateLeft(Runtime& rt, const Value& v, const char* dateField, const char* due, const char* partner) {
  // Taken before headerAccepted records the new value; asked afterwards, the date would no longer
  // look changed.
  const bool changed = headerChanged(rt, dateField, v);
  headerAccepted(rt, dateField, v);
  // A due date already filled in survives when the document date is merely passed over; it is
  // computed again only after a change.
  if (!(changed || !tranBuf(rt).date(due))) return;
  // The electronic invoice gave the supplier's due date.
  if (!partner && !xb::alltrim(tranBuf(rt).trimmed("ID_INC")).empty()) return;
  dueFromDocument(rt, due, dateField, partner);
}

// Looks the partner up under its joined code, such as "F-" followed by the firm's code. The data
// read along the way is dropped, as only existence matters here.
bool partnerCheck(Runtime& rt, const std::string& type, const std::string& code) {
  partners::PartnerData data;
  return partners::vfPart(rt, type + "-" + code, &data);
}

// The lei value follows the currency value and the rate: 100 at 4.9765 gives 497.65. The other
// direction, from the lei value to the rate, is in the VAL rule of the import layout.
void recomputeValue(Runtime& rt) {
  tranBuf(rt).put("VAL", money(round2(tranBuf(rt).num("VALDOL") * tranBuf(rt).num("CURS"))));
  frame::redrawField(rt, cur(rt), "VAL");
}

// Replaces any typed rate with the one for the receipt's date, then the lei value. With a blank
// currency the rate becomes 0 and so does VAL, so callers run it only after a change.
void rateAtDate(Runtime& rt) {
  const std::string currency = tranBuf(rt).trimmed("MONEDA");
  int64_t at = 0;
  const double rate = currency.empty() ? 0 : partners::vfCschD(rt, currency, tranBuf(rt).date("DATAINT"), &at);
  frame::entityTable(rt, cur(rt));
  tranBuf(rt).put("CURS", rateValue(rate));
  frame::redrawField(rt, cur(rt), "CURS");
  recomputeValue(rt);
}

void dueDateRow(Runtime& rt, std::vector<frame::EntityField>& fs, int row, const char* due, const char* from,
                const char* partner) {
  frame::EntityField s = field(rt, due, row, 70, "Scadent:", 61, "", 'k');
  s.info = "Shift F1-ajutor, F1-calculator scadenta, Esc-abandon";
  // This lambda keeps the bare pointers, so due and from must outlive the form, as the string
  // literals passed by the callers do. The validator below keeps std::string copies.
  s.f1 = [due, from](Runtime& rt) { dueCalculator(rt, due, from); };
  // Brought in by the electronic invoice's layouts, the due dates come from it.
  if (shownFlags(headerFlags(rt)).find("(s)") != std::string::npos) s.statuses = frame::kDisplayField;
  const std::string dueName = due, fromName = from, partnerName = partner ? partner : "";
  s.valid = [dueName, fromName, partnerName](Runtime& rt, const Value& v) {
    // A blank or non-date value becomes 0 and passes both checks, so a due date may be left empty.
    const int64_t d = v.isDate() ? v.asDate() : 0;
    // For customs and expenses, a due date is refused only when both the firm and the document
    // date are missing; either one is enough to let it through. The supplier's row passes no
    // partner and skips this test.
    if (!partnerName.empty() && d && tranBuf(rt).trimmed(partnerName.c_str()).empty() &&
        !tranBuf(rt).date(fromName.c_str()))
      return refuse(rt, partnerName == "FURVAMA" ? "Informatii vama incomplete. Nu poate avea o data de scadenta !"
                                                 : "Informatii cheltuieli incomplete. Nu poate avea o data de scadenta !");
    const int64_t doc = tranBuf(rt).date(fromName.c_str());
    // A due date equal to the document date is accepted. The comparison is skipped while either
    // date is blank.
    if (d && doc && d < doc) return refuse(rt, "Data scadenta < data document !");
    return true;
  };
  fs.push_back(s);
}

// With dues false, the document date carries no rule and no due date is placed on the row; the
// simple layout uses this, as it puts the due date on a row of its own.
void supplierRow(Runtime& rt, std::vector<frame::EntityField>& fs, int row, bool dues) {
  frame::EntityField type = field(rt, "TIPFURN", row, 10, "FURNIZOR:", 0, "!", 'v');
  type.valid = [](Runtime& rt, const Value& v) {
    const std::string t(xb::alltrim(textOf(v)));
    // A supplier code typed from its first digit lands here: the message says where it goes.
    return (t == "F" || t == "P" || t == "G" || t == "S") ||
           refuse(rt, "Tip partener eronat ! Tastati F, P, G sau S; codul furnizorului dupa \"-\"");
  };
  fs.push_back(type);
  fs.push_back({"", row, 11, "-", 11, "", frame::kDisplayField});
  frame::EntityField code = field(rt, "FURNIZOR", row, 12, "", 0, "@!", 'v');
  // The picture is asked for when needed and not fixed at build time, because it depends on the
  // partner type, which the user can change in the field just before.
  code.pictureOf = [](Runtime& rt) { return partners::pictPart(tranBuf(rt).trimmed("TIPFURN")); };
  code.valid = [](Runtime& rt, const Value& v) {
    if (!partnerCheck(rt, tranBuf(rt).trimmed("TIPFURN"), textOf(v))) return refuse(rt, "Partener INEXISTENT !");
    frame::entityTable(rt, cur(rt));
    // partnerChanged has to stay on the left: it records the accepted code and marks the document
    // kind for entry. Behind the type test, the short circuit would skip that work for types other
    // than F.
    if (partnerChanged(rt, "FURNIZOR", "TRAN_FDOC", v) && tranBuf(rt).trimmed("TIPFURN") == "F")
      firmCifWarning(rt, textOf(v));
    return true;
  };
  fs.push_back(code);
  frame::EntityField kind = var(rt, "TRAN_FDOC", row, 24, "Doc:", 20, "!", 'k');
  kind.when = [](Runtime& rt) { return kindOnEntry(rt, kParts[0]); };
  kind.valid = [](Runtime& rt, const Value& v) { return kindValid(rt, kParts[0], textOf(v)); };
  kind.f1 = [](Runtime& rt) { kindList(rt, kParts[0]); };
  fs.push_back(kind);
  fs.push_back(var(rt, "TRAN_NRDOC", row, 26, "-", 25, "@!", 'v'));
  frame::EntityField date = field(rt, "DATADOC", row, 50, "din", 46, "", 'v');
  if (dues)
    date.valid = [](Runtime& rt, const Value& v) {
      documentDateLeft(rt, v, "DATADOC", "FDSCAD", nullptr);
      return true;
    };
  fs.push_back(date);
  if (dues) dueDateRow(rt, fs, row, "FDSCAD", "DATADOC", nullptr);
}

// One row shared by customs and expenses, told apart by the firm field's name: "FURVAMA" is
// customs, anything else is treated as expenses. The field names are kept as pointers in the date
// rule, so they must outlive the form.
void firmPartRow(Runtime& rt, std::vector<frame::EntityField>& fs, int row, const char* label, const char* firm,
                 const char* kindVar, const char* numberVar, const char* dateField, const char* due, bool dues,
                 const char* missing) {
  frame::EntityField f = field(rt, firm, row, 11, label, 0, "@!", 'v');
  const std::string firmName = firm, missingText = missing;
  // The lambdas capture this by reference and run after the function has returned. That works
  // because it refers to an element of kParts itself, not to a local copy.
  const DocumentPart& part = firmName == "FURVAMA" ? kParts[1] : kParts[2];
  f.valid = [firmName, &part](Runtime& rt, const Value& v) {
    const std::string code(xb::alltrim(textOf(v)));
    // A blank code is allowed, since the part is optional; a filled one must exist as a partner of
    // type F.
    if (!code.empty() && !partnerCheck(rt, "F", code)) return refuse(rt, "Firma INEXISTENTA !");
    frame::entityTable(rt, cur(rt));
    const bool customs = firmName == "FURVAMA";
    if (!headerChanged(rt, firmName, v)) return true;
    // A part already paid stays with the partner paid.
    const std::string other = paidToAnother(rt, customs ? 'V' : 'C', code);
    // Refused before partnerChanged records anything, so the rejected firm still counts as a
    // change and is checked again at the next attempt.
    if (!other.empty()) return refuse(rt, "Exista incasari inscrise pentru partenerul: " + other + " !");
    partnerChanged(rt, firmName.c_str(), part.kindVar, v);
    if (!customs && !code.empty()) {
      firmCifWarning(rt, code);
      // Expenses with a firm need a date, so a blank DATACHEL is marked as still to be entered.
      if (!tranBuf(rt).date("DATACHEL"))
        if (con::GetPtr g = frame::entityGet(rt, cur(rt), "DATACHEL")) frame::setGetStatus(rt, g, con::kGetNew, false, true);
    }
    return true;
  };
  fs.push_back(f);
  frame::EntityField kind = var(rt, kindVar, row, 24, "Doc:", 20, "!", 'k');
  kind.when = [&part](Runtime& rt) { return kindOnEntry(rt, part); };
  kind.valid = [firmName, missingText, &part](Runtime& rt, const Value& v) {
    // A document kind makes sense only with a firm, but a blank kind is not stopped here and goes
    // on to kindValid.
    if (!xb::alltrim(textOf(v)).empty() && tranBuf(rt).trimmed(firmName.c_str()).empty())
      return refuse(rt, missingText);
    return kindValid(rt, part, textOf(v));
  };
  kind.f1 = [&part](Runtime& rt) { kindList(rt, part); };
  fs.push_back(kind);
  fs.push_back(var(rt, numberVar, row, 26, "-", 25, "@!", 'v'));
  frame::EntityField date = field(rt, dateField, row, 50, "din", 46, "", 'v');
  if (dues)
    date.valid = [dateField, due, firm](Runtime& rt, const Value& v) {
      documentDateLeft(rt, v, dateField, due, firm);
      return true;
    };
  fs.push_back(date);
  if (dues) dueDateRow(rt, fs, row, due, dateField, firm);
}

// Where the installed order-number field goes, and its statuses.
struct OrderNumberPlace {
  // A row of -1 means there is no place for the installed field. tranFields resets it on each
  // build and sets it when the order number is shown, and addOrderNumber reads it later.
  int row = -1, col = 0;
  std::string statuses;
};

// The customs sums as the form last had them.
struct ShownSums {
  // Keyed by field name. tranFormShown fills it from the buffer, and each sum's rule updates its
  // own entry once the sums agree.
  std::map<std::string, double> sums;
};

// The domestic total and its VAT as the form last checked them, and
// whether one of them changed since.
struct ShownTotal {
  double val = 0, vat = 0;
  bool changed = false;
};

// "Total < T.V.A. !" once a change of the total or its VAT is left for
// another field than the other of the two.
bool totalBelowVat(Runtime& rt, bool onVat) {
  ShownTotal& s = rt.state<ShownTotal>();
  const double val = tranBuf(rt).num("VAL"), vat = tranBuf(rt).num("TVA");
  // The flag stays set until the check is made. Suppose the total drops from 119 to 10 with VAT
  // 19: Enter moves to the VAT and postpones the check; leaving the VAT with Enter finds no new
  // change, but the flag is still set and 10 against 19 warns.
  if (val != s.val || vat != s.vat) s.changed = true;
  s.val = val;
  s.vat = vat;
  const int k = frame::console(rt).lastkey();
  // The total stands above its VAT, so Up from the VAT or Enter and Down from the total only move
  // between the two, and the pair may still be half typed.
  const bool toOther = onVat ? k == con::key::Up : (k == con::key::Enter || k == con::key::Down);
  if (!s.changed || toOther) return true;
  s.changed = false;
  // Compares sizes only when the signs match, with zero counted as positive: -100 with -19 is
  // fine, -10 with -19 warns, -100 with 19 is not compared. The function returns true in every
  // case, so this warns without holding the field.
  if (((val >= 0) == (vat >= 0)) && std::fabs(val) < std::fabs(vat)) frame::showWarning(rt, "Total < T.V.A. !", 5);
  return true;
}

void customsRows(Runtime& rt, std::vector<frame::EntityField>& fs, int row) {
  const char* names[] = {"VALVAMA", "TXVAMA", "ACC", "TVAVAMA"};
  const char* labels[] = {"Total vama", "din care: taxa vamala", "          accize", "          T.V.A."};
  for (int i = 0; i < 4; ++i) {
    frame::EntityField f = field(rt, names[i], row + i, 32, labels[i], 1, "999999999.99", 'v');
    fs.push_back({"", row + i, 30, "=", 30, "", frame::kDisplayField});
    const std::string name = names[i];
    f.valid = [name](Runtime& rt, const Value& v) {
      // Only a change checks the sums: the form may be left through them as read.
      auto& shown = rt.state<ShownSums>().sums;
      // shown holds the last agreed value, so a sum refused earlier differs from it and is checked
      // again.
      if (shown.count(name) && shown[name] == numOf(v)) return true;
      // A partial sum still to be entered (the field being left aside) leaves the check to its own turn.
      for (const char* other : {"VALVAMA", "TXVAMA", "ACC", "TVAVAMA"})
        if (auto g = frame::entityGet(rt, cur(rt), other); other != name && g && g->status() == con::kGetNew)
          return true;
      // Reached only when none of the other three is waiting for entry. With 300 typed as the
      // total and the parts still new, the refusal can come only from the last part entered.
      if (!customsAgree(rt)) return refuse(rt, "Total vama # sume partiale !");
      shown[name] = numOf(v);
      // The sums agree: the others refused before are right now.
      for (const char* other : {"VALVAMA", "TXVAMA", "ACC", "TVAVAMA"})
        if (auto g = frame::entityGet(rt, cur(rt), other); g && g->status() == con::kGetInvalid)
          g->setStatus(con::kGetValid);
      return true;
    };
    // No dependents: checking the others again as the total is left would
    // take the sums not yet typed for entered ones.
    fs.push_back(f);
  }
}

void expensesRows(Runtime& rt, std::vector<frame::EntityField>& fs, int row, bool dues) {
  firmPartRow(rt, fs, row, "CHELT.:  F-", "FURCHEL", "TRAN_FCHEL", "TRAN_NRCHEL", "DATACHEL", "CDSCAD", dues,
              "Furnizor cheltuieli necompletat !");
  // Shared by both fields and stricter than the warning on the domestic total: it refuses. Signs
  // are ignored, so -100 with 19 passes and 10 with 19 does not; two zeros pass.
  auto check = [](Runtime& rt, const Value&) {
    const double total = tranBuf(rt).num("VALCHEL"), vat = tranBuf(rt).num("TVACHEL");
    return std::fabs(total) >= std::fabs(vat) || refuse(rt, "Total cheltuieli < T.V.A. cheltuieli !");
  };
  frame::EntityField total = field(rt, "VALCHEL", row + 1, 32, "Total cheltuieli", 1, "999999999.99", 'v');
  total.valid = check;
  frame::EntityField vat = field(rt, "TVACHEL", row + 2, 32, "din care: T.V.A.", 1, "999999999.99", 'v');
  vat.valid = check;
  fs.push_back({"", row + 1, 30, "=", 30, "", frame::kDisplayField});
  fs.push_back(total);
  fs.push_back({"", row + 2, 30, "=", 30, "", frame::kDisplayField});
  fs.push_back(vat);
}

void vatRow(Runtime& rt, std::vector<frame::EntityField>& fs, int row) {
  fs.push_back(field(rt, "TVAIFURN", row, 6, "RTVAI:", 0, "", 'n'));
  // Overrides the group's statuses: the mark is for display only, and the form redraws it after
  // the rules that work out the operation again.
  fs.back().statuses = frame::kDisplayField;
  frame::EntityField op = field(rt, "OPTVA", row, 14, "OpTVA:", 8, "", 'o');
  op.valid = [](Runtime& rt, const Value& v) { return vtranOptva(rt, textOf(v)); };
  op.f1 = [](Runtime& rt) { goods::pickOptva(rt, "I", tranBuf(rt).trimmed("OPTVA")); };
  fs.push_back(op);
}

}  // namespace

// Has to run once the buffer holds the record and before any field is left. Without these starting
// values, stored sums would count as changes, and simply passing through an old receipt would
// bring up the checks.
void tranFormShown(Runtime& rt) {
  auto& shown = rt.state<ShownSums>().sums;
  shown.clear();
  for (const char* f : {"VALVAMA", "TXVAMA", "ACC", "TVAVAMA"}) shown[f] = tranBuf(rt).num(f);
  rt.state<ShownTotal>() = {tranBuf(rt).num("VAL"), tranBuf(rt).num("TVA"), false};
  headerSeenStart(rt);
}

void addOrderNumber(Runtime& rt, frame::Window& w, char op) {
  OrderNumberPlace& at = rt.state<OrderNumberPlace>();
  // Does nothing unless tranFields recorded a place and the function is installed, so it must be
  // called after the fields are built.
  if (at.row < 0 || !rt.hasFunction("XREAD_NRCMD")) return;
  xb::Symbol* s = rt.findSymbol("TRAN_NRCMD");
  xb::Cell* cell = s ? s->visible() : nullptr;
  if (!cell) return;
  const std::string ops = "VEAD";
  // The operation letter picks its digit from the statuses: 'E' is index 1 and takes the 3 of
  // "4314". An unknown letter gives npos, which min brings down to the last place, the one for
  // delete.
  const size_t i = std::min(ops.find(op), size_t(3));
  const int status = at.statuses.size() == 4 ? at.statuses[i] - '0' : 4;
  // The variable's cell is passed by reference, so what the user types can land in TRAN_NRCMD
  // directly.
  rt.callUpward("XREAD_NRCMD", {Value::ref(*cell), num(status), num(at.row), num(at.col), w.value(), w.items()});
}

std::vector<frame::EntityField> tranFields(Runtime& rt, int* lastRow) {
  // Clears the place left by an earlier form; otherwise addOrderNumber could draw the field at a
  // position that belongs to another layout.
  rt.state<OrderNumberPlace>().row = -1;
  const std::string flags = shownFlags(headerFlags(rt));
  const char layout = tranLayout(flags);
  // True for an 's' in the template's own flags as well as for the one shownFlags inserts; only
  // the inserted form, with its brackets, locks the dates.
  const bool dues = flags.find('s') != std::string::npos;
  std::vector<frame::EntityField> fs;
  // Row 0: number, type and model, upload id, date, location.
  frame::EntityField nr = field(rt, "NRTRAN", 0, 12, "RECEPTIE:Nr:", 0, "@!", 'n');
  nr.valid = [](Runtime& rt, const Value& v) {
    const std::string n(xb::alltrim(textOf(v)));
    if (n.empty()) return refuse(rt, "Nr.receptie vid !");
    // Padded to six characters to match the key's width, so that a short number is compared as it
    // is stored.
    if (frame::entityKeyTaken(rt, cur(rt), frame::padded(n, 6))) return refuse(rt, "Receptie EXISTENTA !");
    return true;
  };
  fs.push_back(nr);
  fs.push_back({"TIPDCM", 0, 23, "Tip:", 19, "", frame::kDisplayField});
  frame::EntityField model = field(rt, "MODEL", 0, 29, "/", 28, "!", 'k');
  model.valid = [](Runtime& rt, const Value& v) {
    const std::string m(xb::alltrim(textOf(v)));
    if (m.empty()) return refuse(rt, "Cod model absent !");
    frame::OpenTables tables(rt);
    if (!frame::areaOf(rt, "tdoc")) tables.tryUse("tdoc", "S");
    const bool found = scripts::vfTdoc(
        rt, frame::padded(tranBuf(rt).trimmed("NRJUR"), 5) + frame::padded(tranBuf(rt).trimmed("TIPDCM"), 5) + m);
    tables.close();
    frame::entityTable(rt, cur(rt));
    return found || refuse(rt, "Tip document INEXISTENT !");
  };
  fs.push_back(model);
  if (layout == 'I' || (layout == 'C' && flags.find('J') != std::string::npos)) {
    frame::EntityField id = field(rt, "ID_INC", 0, 34, "Id:", 31, "@!", 'v');
    // The invoice's supplier and date decide the VAT mark and the operations allowed.
    id.valid = [](Runtime& rt, const Value&) {
      // When xEfac returns false the field is refused here without a further message.
      if (!xEfac(rt, tranLayout(headerFlags(rt)))) return false;
      std::string op = tranBuf(rt).trimmed("OPTVA");
      if (tranLoptva(rt, true, op)) tranBuf(rt).put("OPTVA", str(frame::padded(op, 5)));
      frame::entityTable(rt, cur(rt));
      for (const char* f : {"FDOC", "NRDOC", "TVAIFURN", "OPTVA"}) frame::redrawField(rt, cur(rt), f);
      return true;
    };
    fs.push_back(id);
  }
  // Lots already priced at the receipt's date, location, currency and rate hold those fields.
  const bool hasLines = frame::documentHasLines(rt, tranDocument(rt), tranBuf(rt).trimmed("NRTRAN"));
  frame::entityTable(rt, cur(rt));
  auto heldByLines = [hasLines](frame::EntityField& f) {
    if (hasLines) f.statuses = frame::kDisplayField;
  };
  frame::EntityField date = field(rt, "DATAINT", 0, 49, "din", 45, "", 'v');
  // Only the import layout holds the date because of existing lots. The location is held in every
  // layout, the currency and rate only where they appear.
  if (layout == 'I') heldByLines(date);
  date.valid = [layout](Runtime& rt, const Value& v) {
    const int64_t d = v.isDate() ? v.asDate() : 0;
    // The date from the start of the form, not the last accepted one. Moving to another date and
    // back to the first is therefore no change for the retail rates.
    const Value was = headerStart(rt, "DATAINT");
    // Retail lots are priced with the VAT rates of the receipt's date.
    if (textOf(rt.getVarOr("X_OPER")) == "E" && was.isDate() && d && was.asDate() != d &&
        retailRatesDiffer(rt, tranBuf(rt).trimmed("NRTRAN"), was.asDate(), d))
      return refuse(rt, "Modificare data receptie implica cote TVA diferite !");
    if (!shell::validLuna(rt, d)) return false;
    // Passing over an unchanged date keeps a rate typed over the table's.
    const bool changed = headerChanged(rt, "DATAINT", v);
    // Recorded only after the refusals above, so a rejected date is not taken for the accepted
    // one. The change is read just before, while the old value is still known.
    headerAccepted(rt, "DATAINT", v);
    if ((layout == 'I' || layout == 'C') && changed) {
      std::string op = tranBuf(rt).trimmed("OPTVA");
      if (tranLoptva(rt, true, op)) tranBuf(rt).put("OPTVA", str(frame::padded(op, 5)));
      frame::entityTable(rt, cur(rt));
      frame::redrawField(rt, cur(rt), "OPTVA");
      frame::redrawField(rt, cur(rt), "TVAIFURN");
    }
    if (!tranBuf(rt).date("DATADOC") && xb::alltrim(tranBuf(rt).trimmed("ID_INC")).empty()) {
      tranBuf(rt).put("DATADOC", Value::date(d));
      frame::redrawField(rt, cur(rt), "DATADOC");
    }
    // The test for a currency protects a lei value typed without one: rateAtDate would set the
    // rate to 0 and wipe VAL.
    if (changed && !xb::alltrim(tranBuf(rt).trimmed("MONEDA")).empty()) rateAtDate(rt);
    return true;
  };
  fs.push_back(date);
  frame::EntityField gest = field(rt, "GEST", 0, 70, "Gestiunea:", 60, "@!", 'n');
  gest.statuses = tranBuf(rt).str("STARE").find('V') != std::string::npos ? "4414" : "4314";
  // Comes after the line that sets the statuses, since the lock replaces them; the other way
  // round, lots would not hold the location.
  heldByLines(gest);
  gest.valid = [](Runtime& rt, const Value& v) {
    const std::string g(xb::alltrim(textOf(v)));
    const bool ok = g.empty() || partners::vfGest(rt, g);
    frame::entityTable(rt, cur(rt));
    return ok || refuse(rt, "Gestiune INEXISTENTA !");
  };
  fs.push_back(gest);

  // Keeps the next free row while the layouts add theirs, so that the expenses and the optional
  // items can follow any of them.
  int row = 1;
  if (layout == 'I' || layout == 'C') {
    supplierRow(rt, fs, 1, dues);
    vatRow(rt, fs, 2);
    if (layout == 'I') {
      frame::EntityField valdol = field(rt, "VALDOL", 2, 21, "", 0, "999999999.99", 'v');
      valdol.valid = [](Runtime& rt, const Value&) {
        recomputeValue(rt);
        return true;
      };
      fs.push_back(valdol);
      frame::EntityField currency = field(rt, "MONEDA", 2, 34, "", 0, "@!", 'n');
      currency.valid = [](Runtime& rt, const Value& v) {
        const std::string c(xb::alltrim(textOf(v)));
        if (!c.empty() && !partners::currencyTerm(rt, c, nullptr)) return refuse(rt, "Moneda INEXISTENTA !");
        frame::entityTable(rt, cur(rt));
        // A currency passed over unchanged keeps a rate typed by hand. The rate is fetched before
        // the new currency is recorded as accepted.
        if (headerChanged(rt, "MONEDA", v)) rateAtDate(rt);
        headerAccepted(rt, "MONEDA", v);
        return true;
      };
      heldByLines(currency);
      fs.push_back(currency);
      frame::EntityField rate = var(rt, "TRAN_CURS", 2, 40, "x", 38, "99.999999", 'n');
      rate.valid = [](Runtime& rt, const Value&) {
        recomputeValue(rt);
        return true;
      };
      heldByLines(rate);
      fs.push_back(rate);
      frame::EntityField val = field(rt, "VAL", 2, 52, "=", 50, "999999999.99", 'v');
      val.valid = [](Runtime& rt, const Value& v) {
        // Only a lei value the rate does not give changes the rate: passed over, the rounded value
        // would give back another rate, or none without a currency value.
        if (round2(tranBuf(rt).num("VALDOL") * tranBuf(rt).num("CURS")) == round2(numOf(v))) return true;
        tranBuf(rt).put("CURS", rateValue(partners::cschCalcul(tranBuf(rt).num("VALDOL"), numOf(v))));
        frame::redrawField(rt, cur(rt), "CURS");
        return true;
      };
      fs.push_back(val);
      firmPartRow(rt, fs, 3, "VAMA:    F-", "FURVAMA", "TRAN_FVAMA", "TRAN_NRVAMA", "DATAVAMA", "VDSCAD", dues,
                  "Furnizor vama necompletat !");
      customsRows(rt, fs, 4);
      // The customs firm is on row 3 and its four sums on rows 4 to 7, which leaves 8 as the next
      // free row.
      row = 8;
    } else {
      frame::EntityField val = field(rt, "VAL", 2, 47, "Total document furnizor", 21, "999999999.99", 'v');
      val.valid = [](Runtime& rt, const Value&) { return totalBelowVat(rt, false); };
      frame::EntityField vat = field(rt, "TVA", 3, 47, "din care: T.V.A.", 21, "999999999.99", 'v');
      vat.valid = [](Runtime& rt, const Value&) { return totalBelowVat(rt, true); };
      fs.push_back({"", 2, 45, "=", 45, "", frame::kDisplayField});
      fs.push_back(val);
      fs.push_back({"", 3, 45, "=", 45, "", frame::kDisplayField});
      fs.push_back(vat);
      row = 4;
    }
    if (flags.find('H') != std::string::npos) {
      expensesRows(rt, fs, row, dues);
      // The expenses take three rows: the firm with its document, the total and the VAT. In the
      // import layout they fill rows 8 to 10 and the optional items start at 11.
      row += 3;
    }
  } else {
    // The due date is pushed before the supplier because it stands on the row above.
    if (dues) dueDateRow(rt, fs, 1, "FDSCAD", "DATADOC", nullptr);
    supplierRow(rt, fs, 2, false);
    fs.push_back({"", 3, 30, "=", 30, "", frame::kDisplayField});
    fs.push_back(field(rt, "VAL", 3, 32, "", 0, "999999999.99", 'v'));
    row = 4;
  }
  // The optional row: cost centre, order number, delegate, left to right, wrapping.
  const bool centre = flags.find('1') != std::string::npos, order = flags.find('N') != std::string::npos;
  // The delegate needs both its flag and a DELEG column in the header's table; if the column is
  // absent, the flag has no effect.
  const bool delegate = flags.find('d') != std::string::npos && frame::entityTable(rt, cur(rt)).fieldIndex("DELEG") >= 0;
  int col = 1;
  bool placed = false;
  auto place = [&](int width) {
    // An item that would pass column 79 starts a new row, but never when it is already the first
    // one, so a wide item cannot leave an empty row. After a delegate (13 wide) and an order
    // number of 44, the column is 60; a centre of 43 does not fit and wraps.
    if (col > 1 && col + width > 79) ++row, col = 1;
    placed = true;
    const int at = col;
    col += width + 1;
    return at;
  };
  auto centreItem = [&] {
    // The centre's name gives up nine columns when the order number shares the optional row.
    const size_t nameWidth = order ? 21 : 30;
    const int at = place(7 + 11 + 4 + int(nameWidth));
    frame::EntityField c = field(rt, "CENTDOC", row, at + 7, "CENTRU:", at, "@!", 'k');
    if (centreArchived(rt)) c.statuses = frame::kDisplayField;
    c.valid = centreValid;
    c.f1 = centreList;
    // The name is a separate display field found by this id, so that it follows when the code
    // changes. The id here and the one set on the name below must stay the same.
    c.dependents = {"CENTD_DENUM"};
    fs.push_back(c);
    frame::EntityField name{"", row, at + 22, " -> ", at + 18, "", frame::kDisplayField};
    name.id = "CENTD_DENUM";
    name.shown = [nameWidth](Runtime& rt) { return str(centreName(rt, nameWidth)); };
    fs.push_back(name);
  };
  auto delegateItem = [&] {
    const int at = place(8 + 5);
    frame::EntityField deleg = field(rt, "DELEG", row, at + 8, "Delegat:", at, "@!", 'k');
    deleg.valid = [](Runtime& rt, const Value& v) {
      const std::string p(xb::alltrim(textOf(v)));
      partners::PartnerData data;
      const bool ok = p.empty() || partners::vfPart(rt, "P-" + p, &data);
      frame::entityTable(rt, cur(rt));
      return ok || refuse(rt, "Persoana (Delegat) INEXISTENTA !");
    };
    fs.push_back(deleg);
  };
  if (!order) {
    if (centre) centreItem();
    if (delegate) delegateItem();
  } else {
    // The order number takes the second place: the delegate goes before it if there is one,
    // otherwise the centre. A centre displaced by the delegate comes last.
    const bool delegateFirst = delegate;
    if (delegateFirst)
      delegateItem();
    else if (centre)
      centreItem();
    const int width = int(frame::entityTable(rt, cur(rt)).field(size_t(frame::entityTable(rt, cur(rt)).fieldIndex("NRCMD"))).length);
    // Fourteen columns for the label plus the column's own length, capped at 30 so that a long
    // order number does not claim more room.
    const int at = place(14 + std::min(width, 30));
    // The invoices' order-number field shapes it by its dictionary rubric, when installed.
    if (rt.hasFunction("XREAD_NRCMD")) {
      frame::EntityField label{"", row, at + 14, "NUMAR COMANDA:", at, "", frame::kDisplayField};
      fs.push_back(label);
      // Only the label is part of the field list in this case. The position and statuses are kept
      // for addOrderNumber, which needs the window to place the input itself.
      rt.state<OrderNumberPlace>() = {row, at + 14, statuses(rt, 'k')};
    } else {
      fs.push_back(field(rt, "NRCMD", row, at + 14, "NUMAR COMANDA:", at, "@!", 'k'));
    }
    if (delegateFirst && centre) centreItem();
  }
  if (placed) ++row;
  // Gives the first free row below the form; a caller that does not need it may pass null.
  if (lastRow) *lastRow = row;
  return fs;
}

namespace headerbuf {

const frame::Entity& cur(Runtime& rt) { return tranEntity(rt); }
// Builds a new Buffer from the runtime and the receipt's entity on each call, so callers use it as
// a temporary and need not keep one.
frame::Buffer tranBuf(Runtime& rt) { return {rt, tranEntity(rt)}; }

}  // namespace headerbuf

}  // namespace receipts
