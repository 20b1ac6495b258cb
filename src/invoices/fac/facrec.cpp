// The output-document header's buffer: read, written and initialised, the
// VAT operations it may take, and the checks of its numbers under the save's
// table lock.
#include <cmath>

#include "xbase/numfmt.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "goods/icm/optva.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/facrec.h"
#include "partners/partref.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranrec.h"
#include "shell/docs/docs.h"
#include "shell/period.h"
#include "shell/tvai.h"
#include "typescreens/screens.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using xb::make::num;
using xb::make::str;
using xb::make::textOf;
using namespace facbuf;

namespace {

using xb::round2;

// The fields the header writes; the others belong to validation, receipts,
// revaluation and the e-document scripts.
const char* const kWritten[] = {"NB_UPD", "NRJUR",  "NRFAC",  "NRRS",   "NRSEC",  "FACTVA", "DATAFAC", "DSCAD",
                                "DSCADTVA", "TIPBENEF", "CODBENEF", "TVAIBENEF", "STARE", "NRCMD", "CENTDOC",
                                "TIP",    "MODEL",  "VALINC", "DOLINC", "VALVIN", "VALLIV", "DOLLIV", "MONEDA",
                                "CURS",   "VALPLA", "INCCURS", "DOLPLA", "VALINR", "VALICM", "TVAI",   "VALACC",
                                "DELEG",  "TXTLIB", "CONT",   "CODL",   "OPTVA",  "ET_TIP"};

}  // namespace

namespace facbuf {

const frame::Entity& cur(Runtime& rt) { return facEntity(rt); }
frame::Buffer facBuf(Runtime& rt) { return {rt, facEntity(rt)}; }

}  // namespace facbuf

// The flags stay one text, so hasFlag is a case-sensitive search for its argument anywhere in it.
std::string facFlags(Runtime& rt) { return facBuf(rt).str("FL"); }
bool hasFlag(Runtime& rt, const char* flag) { return facFlags(rt).find(flag) != std::string::npos; }
// The padding to five matters twice: the result is compared with kInvoice and kReturn, and it
// begins the journal + number keys that facUniqueness looks up on order 5.
std::string facJournal(Runtime& rt) { return frame::padded(facBuf(rt).trimmed("NRJUR"), 5); }
// Empties XF_LOPTVA before the hook runs, so a document type without FAC_INITIALIZARE ends with an
// empty list, not the previous document's. XF_LOPTVA0 then keeps the unfiltered list from which
// facLoptva starts each time.
void facAllowedOperations(Runtime& rt, bool initialise) {
  rt.setVar("XF_LOPTVA", Value::newArray());
  if (initialise && rt.hasFunction("FAC_INITIALIZARE")) rt.callUpward("FAC_INITIALIZARE");
  frame::entityTable(rt, facEntity(rt));
  rt.setVar("XF_LOPTVA0", rt.getVarOr("XF_LOPTVA"));
}

// Either letter counts at any position of STARE, not only the first.
bool facValidated(Runtime& rt) { return facBuf(rt).str("STARE").find_first_of("VP") != std::string::npos; }

// A blank code skips the lookup and, like a partner not found, fills the display variables with
// blanks of fixed width, so nothing of the previous partner remains on screen. Bank and account
// are filled only for type "F".
void readPartner(Runtime& rt) {
  const std::string type = facBuf(rt).trimmed("TIPBENEF"), code = facBuf(rt).trimmed("CODBENEF");
  partners::PartnerData d;
  const bool found = !code.empty() && partners::vfPart(rt, type + "-" + code, &d);
  frame::entityTable(rt, cur(rt));
  rt.setVar("PART_INITIALE", str(found ? d.name : std::string(30, ' ')));
  rt.setVar("PART_LOC", str(found ? d.locality : std::string(20, ' ')));
  rt.setVar("PART_CODFIS", str(found ? d.fiscalCode : std::string(15, ' ')));
  rt.setVar("PART_NB_UPD", num(found ? d.version : 0));
  rt.setVar("FIRM_BANCA", str(found && type == "F" ? d.bank : std::string(35, ' ')));
  rt.setVar("FIRM_CONT", str(found && type == "F" ? d.account : std::string(20, ' ')));
}

// NRRS is cut in place, so this must run once for each value loaded: "ABC000123" gives series
// "ABC" and number "000123", but a second run would take "000" as the series and leave "123". It
// also overwrites whatever INTRS held before.
void facAfterRead(Runtime& rt) {
  const std::string whole = frame::padded(facBuf(rt).str("NRRS"), 15);
  facBuf(rt).put("INTRS", str(whole.substr(0, 3)));
  facBuf(rt).put("NRRS", str(whole.substr(3, 12)));
  // The discount is derived from the two stored amounts: VALVIN 100.00 with VALLIV 90.00 gives
  // 10.00.
  facBuf(rt).put("VALRAB", Value::number(round2(facBuf(rt).num("VALVIN") - facBuf(rt).num("VALLIV")), 12, 2));
  if (facBuf(rt).value("MODRS").isNil()) facBuf(rt).put("MODRS", Value::logical(false));
  if (facBuf(rt).value("ADDRIND").isNil()) facBuf(rt).put("ADDRIND", Value::logical(false));
  readPartner(rt);
}

// NIL marks a field the header leaves alone. A field passes if it is listed in kWritten or placed
// after NB_UPD in the table, so the order of the table's columns decides what gets written.
Value facStored(Runtime& rt, const std::string& fieldIn, const Value& v) {
  const std::string field = xb::upper(fieldIn);
  bool written = false;
  for (const char* w : kWritten) written = written || field == w;
  // The supplementary fields follow NB_UPD: theirs are the descriptors'.
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  // When the table has no NB_UPD the position test fails for all fields, and only those in
  // kWritten are let through.
  const int at = t.fieldIndex(field), version = t.fieldIndex("NB_UPD");
  if (!written && !(version >= 0 && at > version)) return Value();
  // Reverses the split of facAfterRead. The series comes from the buffer and not from v, so INTRS
  // must be current when NRRS is stored: "ABC" and "000123" give "ABC000123" padded to 15
  // characters.
  if (field == "NRRS") return str(frame::padded(facBuf(rt).str("INTRS"), 3) + frame::padded(textOf(v), 12));
  // The free text is written only when it changed: a long text costs the memo file.
  if (field == "TXTLIB" && at >= 0 && !t.eof() && t.recno() > 0) {
    const std::string stored = t.field(size_t(at)).type == dbf::FieldType::Memo ? t.getMemo(size_t(at))
                                                                                 : t.getString(size_t(at));
    // Trailing blanks are left out of the comparison, so an edit that only adds or removes them at
    // the end is not written.
    if (std::string(xb::rtrim(stored)) == std::string(xb::rtrim(textOf(v)))) return Value();
  }
  return v;
}

void loadFacTemplate(Runtime& rt) {
  const std::string descr =
      receipts::templateOf(rt, facJournal(rt), facBuf(rt).trimmed("TIP"), facBuf(rt).trimmed("MODEL"));
  facBuf(rt).put("FL", str(std::string(xb::rtrim(frame::getSubMemo(rt, descr, "MACHETA")))));
  frame::entityTable(rt, cur(rt));
}

// ---- a new document

bool facInit(Runtime& rt) {
  // Only the types of the journal's branch: another journal's type is refused at validation.
  if (!typescreens::hlpTdocAdd(rt, Value(), Value(), Value(), "MV", Value::logical(false))) return false;
  // The chosen type is not passed as an argument: facInitOfType takes it from the row on which
  // tdoc stands.
  return facInitOfType(rt);
}

// The order of steps matters here: the browse row's type and series are read before the buffer is
// initialised, and journal, type, flags and date are filled before facNumber, which depends on
// them. Returns false, with the buffer untouched, when tdoc is not open or is past its end.
bool facInitOfType(Runtime& rt, bool ownNumbering) {
  const frame::Entity& e = cur(rt);
  dbf::Table& t = frame::entityTable(rt, e);
  // The browse's row gives its series to the next document of its type.
  const std::string rowType = frame::fieldText(t, "TIP"), rowSeries = frame::fieldText(t, "NRRS").substr(0, 3);
  xdb::Area* ta = frame::areaOf(rt, "tdoc");
  if (!ta || ta->table->eof()) return false;
  dbf::Table& td = *ta->table;
  const std::string journal = frame::padded(frame::fieldText(td, "NRJUR"), 5), type = frame::fieldText(td, "COD"),
                    model = frame::fieldText(td, "MODEL"), dest = frame::fieldText(td, "DEST");
  const std::string descr = receipts::templateOf(rt, journal, type, model);
  frame::entityInit(rt, e, false);
  facBuf(rt).put("NRJUR", str(journal));
  facBuf(rt).put("TIP", str(type));
  facBuf(rt).put("MODEL", str(model));
  facBuf(rt).put("FL", str(std::string(xb::rtrim(frame::getSubMemo(rt, descr, "MACHETA")))));
  facBuf(rt).put("TXTLIB", str(frame::getSubMemo(rt, descr, "TXTLIBER")));
  facBuf(rt).put("FACTVA", Value::logical(hasFlag(rt, "T")));
  // A type with a blank DEST starts with partner type "F"; otherwise the first character of DEST
  // decides.
  facBuf(rt).put("TIPBENEF", str(xb::alltrim(dest).empty() ? "F" : dest.substr(0, 1)));
  const int64_t today = shell::dataCurenta(rt);
  facBuf(rt).put("DATAFAC", Value::date(today));
  facBuf(rt).put("DSCAD", Value::date(shell::docs::defaultDueDate(rt, "F", today)));
  facBuf(rt).put("STARE", str("   "));
  facBuf(rt).put("ADDRIND", Value::logical(true));
  facBuf(rt).put("INTRS", str(rowType == type ? rowSeries : "   "));
  facBuf(rt).put("REF", Value::logical(false));
  facAfterRead(rt);
  // facAfterRead has just replaced INTRS with the first three characters of NRRS, so the offered
  // series is put back before facNumber reads it. A browse row of the same type numbered
  // "ABC000123" offers "ABC"; a row of another type offers blanks.
  facBuf(rt).put("INTRS", str(frame::padded(rowType == type ? rowSeries : "", 3)));
  facNumber(rt, false, ownNumbering);
  // The document type's initialisation leaves the allowed VAT operations.
  facAllowedOperations(rt, true);
  // Operations containing "Iz" or "Ix" make the choice depend on the company's and the partner's
  // status, which facLoptva works out for invoices. In other cases the first allowed operation is
  // enough.
  bool collection = false;
  for (const std::string& o : goods::allowedOptva(rt, "E"))
    if (o.find("Iz") != std::string::npos || o.find("Ix") != std::string::npos) collection = true;
  if (journal == kInvoice && collection)
    facLoptva(rt, true);
  else
    facBuf(rt).put("OPTVA", str(goods::firstOptva(rt, "E")));
  return true;
}

// ---- VAT operations

bool facLoptva(Runtime& rt, bool recompute, bool onOperationField) {
  // Without recompute the list and the chosen operation stay as they are.
  if (!recompute) return true;
  std::vector<std::string> codes;
  for (const Value& v : frame::itemsOf(rt.getVarOr("XF_LOPTVA0")))
    if (v.isString()) codes.push_back(v.asString());
  // The codes come from XF_LOPTVA0 and not from XF_LOPTVA, which holds the previous filtering: an
  // operation dropped for one partner or date can thus return for the next.
  bool collection = false;
  for (const std::string& o : codes)
    if (o.find("Iz") != std::string::npos || o.find("Ix") != std::string::npos) collection = true;
  if (!collection) return true;
  const int64_t at = facBuf(rt).date("DATAFAC");
  std::string message;
  const std::string company = shell::getSTvaiSoc(rt, at, &message);
  const bool j = hasFlag(rt, "J");
  // When the company's status cannot be read, flag "J" empties the list and blanks the operation;
  // without it both keep their earlier values.
  if (!message.empty()) {
    frame::showError(rt, message);
    if (j) {
      rt.setVar("XF_LOPTVA", Value::newArray());
      facBuf(rt).put("OPTVA", str(std::string(5, ' ')));
    }
    return false;
  }
  // Called from the operation field, the mark already in the buffer is used; otherwise it is
  // worked out again for the partner at the document's date.
  std::string mark = facBuf(rt).trimmed("TVAIBENEF");
  if (!onOperationField) {
    std::string why;
    mark = receipts::ptvaiPart(rt, facBuf(rt).trimmed("TIPBENEF"), facBuf(rt).trimmed("CODBENEF"), at, &why, "MV");
    frame::entityTable(rt, cur(rt));
  }
  facBuf(rt).put("TVAIBENEF", str(frame::padded(mark, 1)));
  Value list = Value::newArray();
  for (const std::string& s : shell::getLOpTva(rt, "MV", company, str(frame::padded(mark, 1)), codes, "G"))
    list.arrayPtr()->items.push_back(str(s));
  rt.setVar("XF_LOPTVA", list);
  facBuf(rt).put("OPTVA", str(goods::firstOptva(rt, "E")));
  return true;
}

// ---- the checks under the save's lock

namespace {

// Another live record than the current one holds the key on the order.
bool keyUsed(dbf::Table& t, int order, const std::string& key) {
  // An index order the table lacks counts as no duplicate, so the check is skipped.
  if (t.indexCount() < size_t(order)) return false;
  const uint32_t rec = t.recno();
  const size_t before = t.order();
  t.setOrder(size_t(order));
  bool used = false;
  // The search goes through the whole run of matching keys, since the first match may be deleted
  // or be the record being saved. Only the key's own length is compared, so callers pad each part:
  // type to 5 and number to 6 make an 11-character key.
  if (t.seek(key, true))
    for (; !t.eof() && t.currentKey().compare(0, key.size(), key) == 0; t.skip(1))
      if (!t.deleted() && t.recno() != rec) {
        used = true;
        break;
      }
  // The order and the record are restored because the caller's table must still stand on the
  // record being saved, which the next call excludes by its number.
  t.setOrder(before);
  t.goTo(rec);
  return used;
}

}  // namespace

// Checks run from the document number to the special one: type + number on order 1, journal +
// number on order 5 for invoices and returns, series + special number on order 6. A blank document
// number is refused at once.
std::string facUniqueness(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  const std::string journal = facJournal(rt), number = frame::padded(facBuf(rt).trimmed("NRFAC"), 6);
  const std::string type = frame::padded(facBuf(rt).trimmed("TIP"), 5);
  if (xb::alltrim(number).empty()) return frame::kAddAbandoned;
  if (keyUsed(t, 1, type + number)) return frame::kAddAbandoned;
  const bool invoiceOrReturn = journal == kInvoice || journal == kReturn;
  if (invoiceOrReturn && keyUsed(t, 5, journal + number)) return frame::kAddAbandoned;
  const std::string series(facBuf(rt).trimmed("INTRS"));
  const std::string special(facBuf(rt).trimmed("NRRS"));
  // Without a series there is no special number to compare, so the document passes here.
  if (series.empty()) return "";
  // A blank number is allowed where the documents carry none.
  if (special.empty() && invoiceOrReturn) {
    const bool bonf = xb::alltrim(type) == xb::alltrim(shell::docs::getBonf(rt, false));
    frame::entityTable(rt, cur(rt));
    const std::string kind(facBuf(rt).trimmed("X2KIND"));
    // Without ranges only a fiscal receipt may leave the special number blank. With ranges it may
    // be blank when the kind is "FA" or when rangeNumbers found that the range has no special
    // numbers.
    if ((!numberRangesUsed(rt) && bonf) ||
        (numberRangesUsed(rt) && (kind == "FA" || !frame::varLogical(rt, "FAC_X2RS"))))
      return "";
    frame::entityTable(rt, cur(rt));
  }
  // A blank special number that was not excused above is looked up too, as the series followed by
  // 12 blanks, so it is refused if another live document of that series is also blank.
  if (keyUsed(frame::entityTable(rt, cur(rt)), 6, frame::padded(series, 3) + frame::padded(facBuf(rt).str("NRRS"), 12)))
    return frame::kAddAbandoned;
  return "";
}

}  // namespace invoices
