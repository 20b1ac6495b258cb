// The output-document header form: its number row laid out by journal,
// the date, partner, VAT-operation, currency and centre rows with their
// checks, the order-number field, and the warnings after an accepted form.
#include <cmath>
#include <utility>

#include "console/getfield.h"
#include "console/keys.h"
#include "d394/d394.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "goods/icm/icmlib.h"
#include "goods/icm/optva.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/facrec.h"
#include "partners/csch.h"
#include "partners/dict.h"
#include "partners/firm.h"
#include "partners/partref.h"
#include "receipts/tran/tranrec.h"
#include "scripts/tdoclib.h"
#include "shell/docs/docs.h"
#include "shell/formkit.h"
#include "shell/period.h"
#include "shell/tvai.h"
#include "shell/x2.h"
#include "typescreens/screens.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using xb::make::str;
using xb::make::textOf;
using namespace facbuf;

namespace {

bool refuse(Runtime& rt, const std::string& text) { return frame::refuseField(rt, text); }

// The lines are looked up under the document's type padded to 5 and its number padded to 6. The
// header's table is taken again before returning, so callers can go on reading and writing the
// header.
bool lines(Runtime& rt) {
  const bool has = frame::documentHasLines(
      rt, facDocument(rt), frame::padded(facBuf(rt).trimmed("TIP"), 5) + frame::padded(facBuf(rt).trimmed("NRFAC"), 6));
  frame::entityTable(rt, cur(rt));
  return has;
}

frame::EntityField field(const char* name, int row, int col, const char* label, int labelCol, const char* picture,
                         const std::string& statuses) {
  return {name, row, col, label, labelCol, picture, statuses};
}
// Fields bound to a memory variable have an empty field name; the variable's name goes in `var`
// instead. The series and its number on row 0 are built this way.
frame::EntityField var(const char* variable, int row, int col, const char* label, int labelCol, const char* picture,
                       const std::string& statuses) {
  frame::EntityField f{"", row, col, label, labelCol, picture, statuses};
  f.var = variable;
  return f;
}

// Statuses (view, edit, add, delete) of the groups of fields.
std::string numbers() { return "4414"; }
// The digits follow view, edit, add, delete. In "4314" edit and add have digits of their own; in
// "4444" both get the digit of view, so a validated document is only shown. "4414" above differs
// from view in add alone, which fixes the numbers once the document exists.
std::string whileOpen(Runtime& rt) { return facValidated(rt) ? "4444" : "4314"; }
// Without its flag in the type's template the field is display-only. `whileNotValidated` decides
// whether validation locks it too: the order number passes false and keeps "4314" on a validated
// document, while the delegate and the VAT operation pass true.
std::string optional(Runtime& rt, const char* flag, bool whileNotValidated) {
  if (!hasFlag(rt, flag)) return frame::kDisplayField;
  return whileNotValidated && facValidated(rt) ? "4444" : "4314";
}

// The currency the form last had: only a change of it takes the rate again.
struct ShownCurrency {
  std::string currency;
};

// The referenced invoice of a return.
bool referenceValid(Runtime& rt, const Value& v) {
  const std::string number = frame::padded(textOf(v), 6);
  const char* refusal = "Fact.referita nu este finala/nu exista/este cu TVA la inc./este reevaluata ...";
  if (xb::trimmed(number).empty()) return refuse(rt, refusal);
  // The same order, 5, and the same key of journal plus six-character number serve the duplicate
  // check in numberValid.
  if (!vfFac(rt, std::string(kInvoice) + number, 5, nullptr, nullptr)) return refuse(rt, refusal);
  xdb::Area* a = frame::areaOf(rt, "fac");
  dbf::Table& t = *a->table;
  const std::string type = frame::fieldText(t, "TIP"), model = frame::fieldText(t, "MODEL");
  // Three conditions must hold together: the state contains 'V', the revaluation amount is zero,
  // and the VAT operation has no lower-case 'z'. The result is kept, not acted on at once, because
  // the header's table has to be taken again before a refusal.
  const bool ok = frame::fieldText(t, "STARE").find('V') != std::string::npos &&
                  t.getNumber(size_t(t.fieldIndex("VALREV"))) == 0 && frame::fieldText(t, "OPTVA").find('z') == std::string::npos;
  struct Copied {
    const char* field;
    Value value;
  };
  // The values are taken out while the referenced invoice is the current record. The template
  // lookups and the return to the header's table come next, and after them the fields could no
  // longer be relied on to be that invoice's.
  std::vector<Copied> copied;
  for (const char* f : {"OPTVA", "TIPBENEF", "CODBENEF", "NRCMD", "MONEDA", "CURS"})
    copied.push_back({f, xdb::fieldValue(t, size_t(t.fieldIndex(f)))});
  // A template found for the type and model is proof enough that the type exists; the type table
  // is searched only when none comes back.
  const std::string descr = receipts::templateOf(rt, kInvoice, type, model);
  const bool typeExists = !descr.empty() || scripts::vfTdoc(rt, std::string(kInvoice) + frame::padded(type, 5) + model);
  frame::entityTable(rt, cur(rt));
  if (!ok || !typeExists) return refuse(rt, refusal);
  // Nothing is written to the buffer until every check has passed, so a refused number leaves the
  // partner, currency and rate of the form as they were.
  for (const Copied& c : copied) {
    facBuf(rt).put(c.field, c.value);
    frame::redrawField(rt, cur(rt), c.field);
  }
  // The invoice's rate goes with its currency.
  rt.state<ShownCurrency>().currency = frame::padded(facBuf(rt).str("MONEDA"), 3);
  // The return works under the flags of the invoice it refers to. They go into the buffer together
  // with the VAT mark, which is true when the flags contain 'T'.
  const std::string flags(xb::rtrim(frame::getSubMemo(rt, descr, "MACHETA")));
  facBuf(rt).put("FL", str(flags));
  facBuf(rt).put("FACTVA", Value::logical(flags.find('T') != std::string::npos));
  // On a return the partner field is display-only, so its own check will not load the partner just
  // copied; it has to be read here.
  readPartner(rt);
  return true;
}

bool numberValid(Runtime& rt, const Value& v) {
  const std::string number = frame::padded(textOf(v), 6);
  if (xb::trimmed(number).empty()) return refuse(rt, "Nr. document vid !");
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  // Walks all the records whose key begins with `key` and looks for a live one other than the
  // current record, so a document being edited does not clash with itself. Order and position are
  // put back before returning. A table with too few indexes counts as having no duplicate.
  auto used = [&t](int order, const std::string& key) {
    if (t.indexCount() < size_t(order)) return false;
    const uint32_t rec = t.recno();
    const size_t before = t.order();
    t.setOrder(size_t(order));
    bool found = false;
    if (t.seek(key, false))
      for (; !t.eof() && t.currentKey().compare(0, key.size(), key) == 0; t.skip(1))
        if (!t.deleted() && t.recno() != rec) found = true;
    t.setOrder(before);
    t.goTo(rec);
    return found;
  };
  // Within a type the key is type plus number: type "AB" and number "123" are sought as "AB   123
  // ", eleven characters. The padding keeps a short number from matching longer ones that begin
  // with it.
  if (used(1, frame::padded(facBuf(rt).trimmed("TIP"), 5) + number)) return refuse(rt, "Document EXISTENT !");
  const std::string j = facJournal(rt);
  // Invoices and returns must also be unique by number within their journal, whatever their type;
  // other journals are held only to the test above.
  if ((j == kInvoice || j == kReturn) && used(5, j + number)) return refuse(rt, "Factura EXISTENTA !");
  return true;
}

// Every line whose article is catalogued keeps its VAT type and rate at the new date.
bool linesKeepTheirRates(Runtime& rt, int64_t date) {
  // Tables that are already open are used as they stand, and only a missing one is opened. If
  // either cannot be had, there is nothing to compare and the date is let through.
  frame::OpenTables tables(rt);
  xdb::Area* la = frame::areaOf(rt, "facr");
  if (!la && tables.tryUse("facr", "S")) la = frame::areaOf(rt, "facr");
  xdb::Area* na = frame::areaOf(rt, "nomm");
  if (!na && tables.tryUse("nomm", "S")) na = frame::areaOf(rt, "nomm");
  if (!la || !na) return true;
  dbf::Table& l = *la->table;
  dbf::Table& n = *na->table;
  const std::string key = frame::padded(facBuf(rt).trimmed("TIP"), 5) + frame::padded(facBuf(rt).trimmed("NRFAC"), 6);
  // Someone else may be in the middle of these tables, so record and order are noted for both and
  // restored after the walk.
  const uint32_t lrec = l.recno(), nrec = n.recno();
  const size_t lorder = l.order(), norder = n.order();
  l.setOrder(1);
  n.setOrder(1);
  bool same = true;
  if (l.seek(key, false))
    for (; same && !l.eof() && l.currentKey().compare(0, key.size(), key) == 0; l.skip(1)) {
      if (l.deleted()) continue;
      // Lines whose article is missing from the catalogue or deleted there are passed over:
      // without the catalogue's VAT type no rate can be worked out for the new date.
      if (!n.seek(frame::fieldText(l, "CODMAT"), false) || n.deleted()) continue;
      const goods::RateInForce r = goods::rateInForce(rt, date, frame::fieldText(n, "TVAPOZ"));
      // The type is compared without padding and the rate as a whole percentage: 19.00 and 19.2
      // agree, 19 and 21 do not. The first line that differs ends the walk.
      same = xb::trimmed(r.type) == xb::trimmed(frame::fieldText(l, "TVAPOZ")) &&
             std::round(r.rate) == std::round(l.getNumber(size_t(l.fieldIndex("TVAN"))));
    }
  l.setOrder(lorder);
  l.goTo(lrec);
  n.setOrder(norder);
  n.goTo(nrec);
  return same;
}

// Takes the rate of the buffer's currency at the buffer's document date, overwriting what was in
// the field. With no currency the rate becomes 0.
void rateAtDate(Runtime& rt) {
  const std::string currency = facBuf(rt).trimmed("MONEDA");
  int64_t at = 0;
  const double rate = currency.empty() ? 0 : partners::vfCschD(rt, currency, facBuf(rt).date("DATAFAC"), &at);
  frame::entityTable(rt, cur(rt));
  facBuf(rt).put("CURS", Value::number(rate, 2, 6));
  frame::redrawField(rt, cur(rt), "CURS");
}

// The date and series the form last had: a change of them runs their rules.
struct ShownDate {
  // Zero until facFormShown fills it, which makes any real date look like a change.
  int64_t date = 0;
};
struct ShownSeries {
  std::string series;
};


// The refusals come first, then the VAT operation is worked out afresh on every pass. The rate and
// the due date follow only when the date differs from the last one accepted.
bool dateValid(Runtime& rt, const Value& v) {
  const int64_t d = v.isDate() ? v.asDate() : 0;
  if (!shell::validLuna(rt, d)) return false;
  frame::entityTable(rt, cur(rt));
  const std::string op = textOf(rt.getVarOr("X_OPER"));
  // Only editing is tested here. A date that would move an existing line to another VAT type or
  // rate is refused, since the lines are not recalculated.
  if (op == "E" && !linesKeepTheirRates(rt, d)) return refuse(rt, "Modificare data factura implica cote TVA diferite !");
  frame::entityTable(rt, cur(rt));
  facLoptva(rt, true);
  frame::redrawField(rt, cur(rt), "OPTVA");
  frame::redrawField(rt, cur(rt), "TVAIBENEF");
  ShownDate& shown = rt.state<ShownDate>();
  // Passing over an unchanged date keeps a rate typed over the table's.
  if (shown.date != d && !xb::trimmed(facBuf(rt).trimmed("MONEDA")).empty()) rateAtDate(rt);
  // The due date is proposed again only for a changed date, so one typed by hand survives when the
  // user merely passes through this field.
  if (shown.date != d && hasFlag(rt, "s") && facJournal(rt) == kInvoice) {
    facBuf(rt).put("DSCAD", Value::date(shell::docs::defaultDueDate(rt, "F", d)));
    frame::redrawField(rt, cur(rt), "DSCAD");
  }
  // Stored last, because both tests above compare with the old value. A refused date never gets
  // here, so the next attempt is still measured against the last accepted one.
  shown.date = d;
  return true;
}

// The partner's last documents of the journal and type: the free text of the latest with one.
void copyPartnerText(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  // The search needs the third index, which is keyed by partner; without it no text is copied.
  if (t.indexCount() < 3) return;
  const std::string partner =
      frame::padded(facBuf(rt).trimmed("TIPBENEF"), 1) + "-" + frame::padded(facBuf(rt).trimmed("CODBENEF"), 7);
  const uint32_t rec = t.recno();
  const size_t before = t.order();
  t.setOrder(3);
  // The 0x7f sorts after ordinary characters, so the soft seek lands just past the partner's last
  // document, and one step back reaches it. At the end of the table there is no record to step
  // back from, hence the jump to the bottom.
  t.seek(partner + "\x7f", true);
  if (t.eof())
    t.goBottom();
  else
    t.skip(-1);
  const int f = t.fieldIndex("TXTLIB");
  // Goes backwards over at most five live documents of the partner. Those of another journal or
  // type count towards the five as well, so if the latest five are all of other types nothing is
  // copied. Deleted records are not counted.
  for (int seen = 0; f >= 0 && seen < 5 && !t.bof() && !t.eof(); t.skip(-1)) {
    if (t.deleted()) continue;
    if (t.currentKey().compare(0, partner.size(), partner) != 0) break;
    ++seen;
    if (frame::fieldText(t, "NRJUR") != facJournal(rt) ||
        xb::trimmed(frame::fieldText(t, "TIP")) != facBuf(rt).trimmed("TIP"))
      continue;
    facBuf(rt).put(
        "TXTLIB", str(t.field(size_t(f)).type == dbf::FieldType::Memo ? t.getMemo(size_t(f)) : t.getString(size_t(f))));
    break;
  }
  // The header's record was left for the search; order and position are restored so that later
  // reads and writes of the table meet the right document.
  t.setOrder(before);
  t.goTo(rec);
}

// F2 on the partner field: the partner chosen, its unpaid documents are
// shown once the field has taken it.
struct UnpaidAfterPick {
  // Set by facPartnerPickFirst and used up by the next run of partnerValid.
  bool pending = false;
};

bool partnerValid(Runtime& rt, const Value& v) {
  const std::string type = facBuf(rt).trimmed("TIPBENEF"), code = xb::trimmed(v);
  // The mark is cleared whatever the outcome. If the picked code is refused, a code typed
  // afterwards does not bring up the unpaid documents.
  const bool unpaidNext = std::exchange(rt.state<UnpaidAfterPick>().pending, false);
  partners::PartnerData d;
  const bool found = !code.empty() && partners::vfPart(rt, type + "-" + code, &d);
  frame::entityTable(rt, cur(rt));
  if (!found) return refuse(rt, "Client INEXISTENT !");
  if (unpaidNext) {
    hlpFacNein(rt, type, code);
    frame::entityTable(rt, cur(rt));
  }
  if (type == "F") {
    // A fiscal code that does not fit the firm's locality is only a warning here.
    const partners::CifCheck cif = partners::firmValCif(rt, code, true);
    frame::entityTable(rt, cur(rt));
    if (!cif.valid()) frame::showWarning(rt, cif.message, 5);
  }
  // The partner's details are loaded only now, once the code is accepted; the shown name, the bank
  // account and the VAT fields are drawn from what is current after this.
  readPartner(rt);
  // Only a new document with the "=" flag takes over the partner's earlier text; editing leaves
  // the text alone.
  if (textOf(rt.getVarOr("X_OPER")) == "A" && hasFlag(rt, "=")) copyPartnerText(rt);
  facLoptva(rt, true);
  frame::redrawField(rt, cur(rt), "OPTVA");
  frame::redrawField(rt, cur(rt), "TVAIBENEF");
  return true;
}

// Gives for example "- ABC/CITY/cf:123", with the fiscal code left out when empty. The fixed width
// of 58 makes a short text wipe out a longer one drawn before it.
std::string partnerShown(Runtime& rt) {
  std::string s = "- " + xb::trimmed(rt.getVarOr("PART_INITIALE")) + "/" + xb::trimmed(rt.getVarOr("PART_LOC"));
  const std::string cf = xb::trimmed(rt.getVarOr("PART_CODFIS"));
  if (!cf.empty()) s += "/cf:" + cf;
  return frame::padded(s, 58);
}

bool operationValid(Runtime& rt, const Value& v) {
  const std::string code(xb::rtrim(textOf(v)));
  if (!goods::optvaCheck(rt, "E", code).valid) return refuse(rt, "Operatie TVA nepermisa !");
  const std::vector<std::string> allowed = goods::allowedOptva(rt, "E");
  // An empty list sets no limit. Otherwise each entry is a prefix: "S" admits "S" and "S1". Blank
  // entries are skipped because an empty prefix would match any code.
  bool listed = allowed.empty();
  for (const std::string& a : allowed)
    if (!xb::trimmed(a).empty() && code.rfind(std::string(xb::rtrim(a)), 0) == 0) listed = true;
  if (!listed) return refuse(rt, "Operatie TVA nepermisa !");
  // With the "J" flag the operation must also suit the VAT-on-collection status of the company and
  // of the partner. A message from the company's lookup refuses at once. From the second check
  // only an explicit false refuses; any other result with a message is just a warning.
  if (hasFlag(rt, "J")) {
    std::string message;
    const std::string company = shell::getSTvaiSoc(rt, facBuf(rt).date("DATAFAC"), &message);
    if (!message.empty()) return refuse(rt, message);
    const std::string mark = frame::padded(facBuf(rt).trimmed("TVAIBENEF"), 1);
    const std::optional<bool> ok = shell::valOpTvai(rt, "MV", company, str(mark), str(frame::padded(code, 5)), "", &message);
    frame::entityTable(rt, cur(rt));
    if (ok && !*ok) return refuse(rt, message);
    if (!message.empty()) frame::showWarning(rt, message, 5);
  }
  return true;
}

bool centreValid(Runtime& rt, const Value& v) {
  const std::string code = xb::trimmed(v);
  // The centre may be left empty; only a code that was typed must exist in the rubric.
  if (code.empty()) return true;
  const std::string rubric = shell::docs::getCentru(rt, "CENTRU_V", false);
  std::string name;
  const bool found = goods::termOf(rt, rubric, code, &name);
  frame::entityTable(rt, cur(rt));
  if (!found) return refuse(rt, "Termen INEXISTENT !");
  rt.setVar("CENTD_DENUM", str(name));
  // The accepted code is handed over with "s". The F1 block makes the same call with an empty mode
  // and passes the answer on to the list.
  shell::docs::centHlpKey(rt, str(rubric), v, "s");
  return true;
}

// The dictionary rubric of the order numbers: its term length and case.
bool orderRubric(Runtime& rt, int* length, bool* upper) {
  // Both outputs are written only when the rubric is found, so callers must set them beforehand. A
  // term length of zero counts as no rubric. The dictionary is open before the lookup because
  // length and case are then read from the record it finds.
  frame::OpenTables tables(rt);
  xdb::Area* a = frame::areaOf(rt, "dict");
  if (!a && tables.tryUse("dict", "S")) a = frame::areaOf(rt, "dict");
  if (!a) return false;
  const bool found = partners::vfDict(rt, "Nr.comanda  ", nullptr, nullptr);
  dbf::Table& t = *a->table;
  if (found && !t.eof()) {
    *length = int(t.getNumber(size_t(t.fieldIndex("LUNG"))));
    *upper = t.getLogical(size_t(t.fieldIndex("UPPER")));
  }
  return found && *length > 0;
}

void orderF1(Runtime& rt) {
  partners::helpDict(rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str("Nr.comanda  "),
                                         str(frame::callerText(rt)), Value::logical(true)}));
}

}  // namespace

// Answers false when the cursor is not on the partner field, leaving the key to the caller. On
// that field it answers true even if nothing was picked, and the result of the pick is kept for
// partnerValid.
bool facPartnerPickFirst(Runtime& rt) {
  const con::ReadState& st = con::readState(rt);
  if (!st.active || xb::upper(st.active->name) != "FAC_CODBENEF") return false;
  rt.state<UnpaidAfterPick>().pending =
      partners::hlpPart(rt, Value(), Value(), Value(), Value::logical(true), facBuf(rt).trimmed("TIPBENEF"));
  frame::entityTable(rt, cur(rt));
  return true;
}

// Chooses the picture from the field's width and the rubric's term length: one code when they are
// equal, a comma-separated list when whole codes fill the width, free text otherwise. Without a
// usable rubric the text is upper-cased and F1 is still offered.
OrderField orderField(Runtime& rt, size_t width, int windowWidth) {
  OrderField out;
  int length = 0;
  bool upper = false;
  if (!orderRubric(rt, &length, &upper)) {
    out.picture = "@!";
    out.rubric = true;
    return out;
  }
  const char c = upper ? '!' : 'X';
  const size_t l = size_t(length);
  if (width == l) {
    out.picture = std::string(l, c);
    out.rubric = out.enter = true;
  } else if (width % (l + 1) == l || width % (l + 1) == 0) {
    // A comma-separated list of codes.
    const size_t k = (width + 1) / (l + 1);
    std::string p;
    for (size_t i = 0; i < k; ++i) p += (i ? "," : "") + std::string(l, 'X');
    if (p.size() < width) p += ",";
    // A list wider than the window scrolls inside it: 29 characters in a window of 24 get "@S24 "
    // before the picture.
    out.picture = int(width) > windowWidth ? "@S" + std::to_string(windowWidth) + " " + p : p;
  } else {
    out.picture = upper ? "@!" : "";
  }
  return out;
}

// Builds the fields in screen order from the journal, the flags and whether lines exist. `lastRow`
// receives the first row after the fields: 5 with neither the currency row nor the optional one, 7
// with both.
std::vector<frame::EntityField> facFields(Runtime& rt, int* lastRow) {
  std::vector<frame::EntityField> fs;
  const std::string j = facJournal(rt);
  const bool hasLines = lines(rt);
  // Row 0: the numbers, laid out by journal.
  auto series = [&](int labelCol) {
    fs.push_back({"", 0, labelCol, "Nr.regim sp.:", labelCol, "", frame::kDisplayField});
    frame::EntityField s = var("FAC_INTRS", 0, labelCol + 13, "", 0, "!!!", numbers());
    s.valid = [](Runtime& rt, const Value& v) {
      // Another series numbers the document again.
      const std::string now = frame::padded(textOf(v), 3);
      // Only a document being added is renumbered, and only when the series differs from the last
      // one seen; passing over the field keeps the number.
      if (textOf(rt.getVarOr("X_OPER")) == "A" && now != rt.state<ShownSeries>().series) {
        facNumber(rt, true);
        frame::redrawField(rt, cur(rt), "NRFAC");
      }
      rt.state<ShownSeries>().series = now;
      return true;
    };
    s.f1 = [](Runtime& rt) {
      Value q = Value::newHash();
      q.hashPtr()->at(str("NRJUR")) = str("MV");
      q.hashPtr()->at(str("DATADOC")) = facBuf(rt).value("DATAFAC");
      shell::hlpNrrs(rt, q, Value::logical(true));
    };
    s.dependents = {"FAC_NRRS", "NRFAC"};
    s.id = "FAC_INTRS";
    fs.push_back(s);
    // On a return the series starts at column 23, which puts this field at 40. Twelve characters
    // would run over the "Nr.fac:" label at 47, so it scrolls in six.
    frame::EntityField n = var("FAC_NRRS", 0, labelCol + 17, "-", labelCol + 16,
                               j == kReturn ? "@S6 !!!!!!!!!!!!" : "!!!!!!!!!!!!", numbers());
    if (!frame::varLogical(rt, "FAC_MODRS")) n.statuses = frame::kDisplayField;
    n.valid = [](Runtime& rt, const Value& v) {
      const std::string s = xb::trimmed(facBuf(rt).value("INTRS")), number(xb::rtrim(textOf(v)));
      // Without a series any number passes, and so does an empty one. With a series the last
      // character must be a digit: "A12" is accepted, "12A" refused.
      if (s.empty() || (!number.empty() && std::isdigit(static_cast<unsigned char>(number.back())))) return true;
      return refuse(rt, "Nr.regim special eronat !");
    };
    n.id = "FAC_NRRS";
    fs.push_back(n);
  };
  auto docNumber = [&](int labelCol) {
    frame::EntityField n = field("NRFAC", 0, labelCol + 8, "Nr.fac:", labelCol, "!!!!!!", numbers());
    n.valid = numberValid;
    n.f1 = [](Runtime& rt) { hlpFac(rt, Value(), Value(), Value(), Value::logical(true), "MV", "", "", "", "", false); };
    fs.push_back(n);
  };
  auto order = [&](int labelCol) {
    dbf::Table& t = frame::entityTable(rt, cur(rt));
    const int fi = t.fieldIndex("NRCMD");
    const size_t width = fi >= 0 ? t.field(size_t(fi)).length : 12;
    // The window is what remains of the row: with the label at 47 the field starts at 55 and has
    // 24 columns.
    const OrderField o = orderField(rt, width, 79 - (labelCol + 8));
    frame::EntityField c = field("NRCMD", 0, labelCol + 8, "Nr.cmd:", labelCol, "", optional(rt, "C", false));
    c.picture = o.picture;
    if (o.rubric) c.f1 = orderF1;
    fs.push_back(c);
  };
  if (j == kReturn) {
    // Once there are lines the reference is only shown, because another invoice would replace the
    // currency, rate and VAT operation those lines stand under.
    frame::EntityField r = field("NRSEC", 0, 15, "Fac.referita:", 1, "!!!!!!", hasLines ? frame::kDisplayField : "4314");
    r.valid = referenceValid;
    r.f1 = [](Runtime& rt) {
      hlpFac(rt, Value(), Value(), Value(), Value::logical(true), kInvoice, "", "", "", "", false);
    };
    r.dependents = {"CODBENEF", "PARTNER", "OPTVA", "NRCMD", "MONEDA", "CURS"};
    fs.push_back(r);
    series(23);
    docNumber(47);
  } else if (j == kInternal) {
    docNumber(1);
    order(47);
  } else {
    series(1);
    docNumber(32);
    order(47);
  }
  // Row 1: date, due date, type and model, delegate.
  frame::EntityField date = field("DATAFAC", 1, 7, "Data:", 1, "@D", whileOpen(rt));
  date.valid = dateValid;
  date.dependents = {"DSCAD", "OPTVA", "TVAIBENEF", "CURS"};
  fs.push_back(date);
  // The due date appears only on invoices with the "s" flag. With "(s)" it cannot be typed and
  // follows the default set by dateValid.
  if (j == kInvoice && hasFlag(rt, "s")) {
    frame::EntityField due = field("DSCAD", 1, 27, "Scadent:", 18, "@D", hasFlag(rt, "(s)") ? frame::kDisplayField : "4314");
    due.valid = [](Runtime& rt, const Value& v) {
      const int64_t d = v.isDate() ? v.asDate() : 0, doc = facBuf(rt).date("DATAFAC");
      // A due date equal to the document's is accepted, and a missing date on either side skips
      // the comparison.
      return !(d && doc && d < doc) || refuse(rt, "Data scadenta < data document !");
    };
    due.f1 = [](Runtime& rt) {
      shell::docs::calcScadenta(rt, "F", facBuf(rt).date("DATAFAC"), facBuf(rt).date("DSCAD"), 5, 20);
    };
    due.info = "Shift F1-ajutor, F1-calculator scadenta, Esc-abandon";
    fs.push_back(due);
  }
  fs.push_back(field("TIP", 1, 43, "Tip:", 38, "", frame::kDisplayField));
  frame::EntityField model = field("MODEL", 1, 49, "/", 48, "@!", "4314");
  model.valid = [](Runtime& rt, const Value& v) {
    const std::string m = xb::trimmed(v);
    if (m.empty()) return refuse(rt, "Cod model absent !");
    frame::OpenTables tables(rt);
    // The type table is opened only if it is not open yet, and closed again before the header's
    // table is taken back. The lookup key is journal, type padded to 5, then model.
    if (!frame::areaOf(rt, "tdoc")) tables.tryUse("tdoc", "S");
    const bool found = scripts::vfTdoc(rt, facJournal(rt) + frame::padded(facBuf(rt).trimmed("TIP"), 5) + m);
    tables.close();
    frame::entityTable(rt, cur(rt));
    return found || refuse(rt, "Tip document INEXISTENT !");
  };
  model.f1 = [](Runtime& rt) {
    typescreens::hlpTdocModel(rt, Value(), Value(), Value(), Value::logical(true), facJournal(rt),
                              facBuf(rt).trimmed("TIP"), facBuf(rt).trimmed("MODEL"));
  };
  fs.push_back(model);
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  // Not every header table has the delegate column, so the flag alone is not enough. An empty
  // delegate is allowed; otherwise the code must exist among partners of type "P".
  if (hasFlag(rt, "d") && t.fieldIndex("DELEG") >= 0) {
    frame::EntityField deleg = field("DELEG", 1, 61, "Delegat:", 52, "@!", optional(rt, "d", true));
    deleg.valid = [](Runtime& rt, const Value& v) {
      const std::string p = xb::trimmed(v);
      partners::PartnerData data;
      const bool ok = p.empty() || partners::vfPart(rt, "P-" + p, &data);
      frame::entityTable(rt, cur(rt));
      return ok || refuse(rt, "Persoana (Delegat) INEXISTENTA !");
    };
    fs.push_back(deleg);
  }
  // Row 2: the partner.
  fs.push_back(field("TIPBENEF", 2, 9, "Client:", 1, "", frame::kDisplayField));
  fs.push_back({"", 2, 10, "-", 10, "", frame::kDisplayField});
  // On a return the partner comes from the referenced invoice and is not typed.
  frame::EntityField partner = field("CODBENEF", 2, 11, "", 0, "@!", j == kReturn ? frame::kDisplayField : whileOpen(rt));
  // The picture is asked for through a function because it depends on the partner type in the
  // buffer at the time.
  partner.pictureOf = [](Runtime& rt) { return partners::pictPart(facBuf(rt).trimmed("TIPBENEF")); };
  partner.valid = partnerValid;
  partner.f1 = [](Runtime& rt) {
    partners::hlpPart(rt, Value(), Value(), Value(), Value::logical(true), facBuf(rt).trimmed("TIPBENEF"));
  };
  partner.dependents = {"PARTNER", "OPTVA", "TVAIBENEF", "BANK"};
  fs.push_back(partner);
  frame::EntityField shown{"", 2, 20};
  shown.shown = [](Runtime& rt) { return str(partnerShown(rt)); };
  shown.id = "PARTNER";
  fs.push_back(shown);
  // Row 3: the VAT on collection, the operation, the bank account.
  fs.push_back(field("TVAIBENEF", 3, 7, "RTVAI:", 1, "", frame::kDisplayField));
  frame::EntityField op = field("OPTVA", 3, 17, "Op.TVA:", 9, "", optional(rt, "J", true));
  if (j == kInvoice && !hasFlag(rt, "J")) op.statuses = frame::kDisplayField;
  op.valid = operationValid;
  op.f1 = [](Runtime& rt) { goods::pickOptva(rt, "E", facBuf(rt).trimmed("OPTVA")); };
  fs.push_back(op);
  fs.push_back(field("DSCADTVA", 3, 33, "Exigibil:", 23, "@D", frame::kDisplayField));
  frame::EntityField bank{"", 3, 50, "Cont: ", 44};
  bank.shown = [](Runtime& rt) { return str(frame::padded(xb::trimmed(rt.getVarOr("FIRM_CONT")), 29)); };
  bank.id = "BANK";
  fs.push_back(bank);
  int row = 4;
  // Currency and rate are frozen as soon as the document has lines, and also when it is validated.
  const std::string curStatus = hasLines ? frame::kDisplayField : whileOpen(rt);
  // The "E" flag adds a row for the currency, which pushes the totals from row 4 to row 5. The
  // "Cod:" field sits on the currency row if there is one, else beside the totals.
  if (hasFlag(rt, "E")) {
    fs.push_back(field("DOLINC", row, 13, "Total doc.:", 1, "999999999.99", frame::kDisplayField));
    frame::EntityField currency = field("MONEDA", row, 35, "Moneda:", 27, "@!", curStatus);
    currency.valid = [](Runtime& rt, const Value& v) {
      const std::string c = xb::trimmed(v);
      if (!c.empty() && !partners::currencyTerm(rt, c, nullptr)) {
        frame::entityTable(rt, cur(rt));
        return refuse(rt, "Moneda INEXISTENTA !");
      }
      frame::entityTable(rt, cur(rt));
      std::string& shown = rt.state<ShownCurrency>().currency;
      // Both sides are padded to three so that trailing blanks do not count as a change. An
      // unchanged currency keeps a rate typed by hand; clearing it sets the rate to 0.
      if (frame::padded(textOf(v), 3) != shown) rateAtDate(rt);
      shown = frame::padded(textOf(v), 3);
      return true;
    };
    currency.dependents = {"CURS"};
    fs.push_back(currency);
    frame::EntityField rate = field("CURS", row, 50, "Curs sch.:", 39, "99.999999", curStatus);
    // The currency's rates from the document's date backwards.
    rate.f1 = [](Runtime& rt) {
      const std::string currency = facBuf(rt).trimmed("MONEDA");
      partners::hlpCsch(rt, Value(), Value(), Value(), partners::cschRateTyper(rt), str(currency),
                        str(partners::cschKey(currency, facBuf(rt).date("DATAFAC"))), false, false);
      frame::entityTable(rt, cur(rt));
    };
    fs.push_back(rate);
    fs.push_back(field("CODL", row, 66, "Cod:", 61, "", frame::kDisplayField));
    ++row;
  }
  fs.push_back(field("VALINC", row, 17, "Total document:", 1, "999999999.99", frame::kDisplayField));
  fs.push_back(field("VALICM", row, 44, frame::varLogical(rt, "FAC_FACTVA") ? "Din care TVA:" : "Din care ICM:", 31,
                     "999999999.99", frame::kDisplayField));
  if (!hasFlag(rt, "E")) fs.push_back(field("CODL", row, 66, "Cod:", 61, "", frame::kDisplayField));
  ++row;
  // The optional row is shared: the amount being collected takes 30 columns, so the centre's label
  // moves from column 1 to 31 when both are present. `placed` tells whether the row was used and
  // must be counted.
  int col = 1;
  bool placed = false;
  if (hasFlag(rt, "i") && t.fieldIndex("INCCURS") >= 0) {
    fs.push_back(field("INCCURS", row, col + 14, "Inc. in curs:", col, "999999999.99", "4314"));
    col += 30;
    placed = true;
  }
  if (hasFlag(rt, "1")) {
    // The centre stays open on a validated document, but not when the document's date falls in an
    // archived period.
    const Value archived = shell::lPerArhiva(rt, facBuf(rt).date("DATAFAC"));
    frame::entityTable(rt, cur(rt));
    frame::EntityField c = field("CENTDOC", row, col + 8, "Centru:", col, "@!",
                                 archived.isLogical() && archived.asBool() ? frame::kDisplayField : "4314");
    c.valid = centreValid;
    c.f1 = [](Runtime& rt) {
      const std::string rubric = shell::docs::getCentru(rt, "CENTRU_V", false);
      const Value last = shell::docs::centHlpKey(rt, str(rubric), facBuf(rt).value("CENTDOC"), "");
      partners::helpDict(
          rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str(rubric),
                              last.isString() && !last.asString().empty() ? last : facBuf(rt).value("CENTDOC"),
                              Value::logical(true)}));
    };
    fs.push_back(c);
    frame::EntityField name{"", row, col + 21};
    // The name is the one centreValid left in the variable; a fixed width clears the remains of a
    // longer name.
    name.shown = [](Runtime& rt) {
      const std::string n = xb::trimmed(rt.getVarOr("CENTD_DENUM"));
      return str(frame::padded(n.empty() ? "" : "--> " + n, 30));
    };
    fs.push_back(name);
    placed = true;
  }
  if (placed) ++row;
  if (lastRow) *lastRow = row;
  return fs;
}

// Must run when the form is put up, before any field is checked. Otherwise the first pass over an
// unchanged date, series or currency would count as a change and retake the rate, the due date or
// the number.
void facFormShown(Runtime& rt) {
  rt.state<ShownDate>().date = facBuf(rt).date("DATAFAC");
  rt.state<ShownSeries>().series = frame::padded(facBuf(rt).str("INTRS"), 3);
  rt.state<ShownCurrency>().currency = frame::padded(facBuf(rt).str("MONEDA"), 3);
}

// Nothing here can reject the form: a missing date or a partner that cannot be classed only brings
// a warning. Without a partner there is nothing to class, and a failure with no message stays
// silent.
void facXRead(Runtime& rt) {
  const int64_t d = facBuf(rt).date("DATAFAC");
  if (!d) {
    frame::showWarning(rt, "Data document necompletata!", 5);
    return;
  }
  const std::string code = facBuf(rt).trimmed("CODBENEF");
  if (code.empty()) return;
  d394::PartnerClass c;
  if (!d394::tipPart394(rt, facBuf(rt).trimmed("TIPBENEF") + "-" + code, Value(), d, c) && !c.error.empty())
    frame::showWarning(rt, c.error, 5);
  frame::entityTable(rt, cur(rt));
}

void registerFacForm(Runtime& rt) {
  // XREAD_NRCMD(variable name, field state, row, column, window, item list):
  // the order-number field over the variable, appended to the items.
  rt.registerFunction("XREAD_NRCMD", [](Runtime& rt, xb::Args& a) {
    const std::string name = a.str(0);
    const Value current = rt.getVarOr(name);
    // There is no table field to measure here, so the current text's length gives the width, with
    // 12 for a variable that holds no text. The window never drops below six columns: at column 75
    // only 4 remain, and 6 are used.
    const size_t width = current.isString() ? current.asString().size() : 12;
    const int row = int(a.integer(2, 0)), col = int(a.integer(3, 0));
    const OrderField o = orderField(rt, width, std::max(6, 79 - col));
    con::GetPtr g = shell::formField(rt, row, col, name, o.picture, o.rubric);
    if (a[1].isNumber()) g->setStatus(int(a[1].asNumber()));
    if (o.rubric) g->setCargoAt(con::cargoItem::F1Action, frame::nativeBlock(rt, [](Runtime& rt) {
      orderF1(rt);
      return Value();
    }));
    // The field is both appended to the caller's list, if one was given, and returned, so a script
    // may use either.
    if (a[5].isArray()) a[5].arrayPtr()->items.push_back(g->self());
    return g->self();
  });
}

}  // namespace invoices
