// The receipt or payment form with its field rules and the status of each
// field by operation and state, the settlement check of the paid
// document, and the edit and delete commands with their offers.
#include <memory>
#include <set>
#include <utility>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/form_items.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/native.h"
#include "frame/options.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/facrec.h"
#include "partners/csch.h"
#include "partners/dict.h"
#include "partners/partref.h"
#include "payments/inc.h"
#include "shell/operations/operations.h"
#include "receipts/tran/tran.h"
#include "scripts/tdoclib.h"
#include "shell/docs/docs.h"
#include "shell/period.h"
#include "typescreens/screens.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// Halves go away from zero: 0.125 becomes 0.13 and -0.125 becomes -0.13. Amounts are compared and
// stored through it, so both sides of a comparison are rounded alike.
double r2(double x) { return xb::roundHalfAway(x, 2); }
// A value that is not a string, such as an unset variable, counts as empty text, so the field
// rules need no type test.
std::string text(const Value& v) { return v.isString() ? v.asString() : std::string(); }

IncFormState& formState(Runtime& rt) { return incFormState(rt); }

// The date the form last had: only a change of it takes the rate again.
struct ShownDate {
  // incGets sets it to the record's date before an add or an edit, so the first pass over an
  // unchanged date does not count as a change.
  int64_t date = 0;
};

// Repeats one status character over the four places of a field's status; '3' is used for an open
// field and '4' for a closed one.
std::string status(char c) { return std::string(4, c); }

// The first three characters decide, so "MIC" and "MIC01" are both cash journals. The codes
// starting with "MIB" are told apart separately in groupStatuses.
bool cashJournal(Runtime& rt) { return incBuf(rt).str("NRJUR").compare(0, 3, "MIC") == 0; }

// The paid document's fields of the buffer become blank and editable (none paid).
void blankDocument(Runtime& rt, bool spread) {
  // In a spread the partner is common to all its records, so its type and code stay; the remark,
  // the partner's name, the account and the amounts due are cleared in both cases.
  incBuf(rt).put("OBS1FAC", str(std::string(40, ' ')));
  if (!spread) {
    incBuf(rt).put("TIPPART", str(" "));
    incBuf(rt).put("PARTENER", str(std::string(7, ' ')));
  }
  incBuf(rt).put("OBSPART", str(std::string(40, ' ')));
  incBuf(rt).put("CONTCR", str(std::string(11, ' ')));
  for (const char* v : {"DEVAL", "DE", "FTVANEEX"}) incBuf(rt).put(v, Value::number(0, 12, 2));
}

std::string partnerName(Runtime& rt, const std::string& type, const std::string& code) {
  // A blank code and an unknown partner both give an empty name. The look-up key is type, dash and
  // code, with the type trimmed first.
  partners::PartnerData p;
  if (xb::alltrim(code).empty() || !partners::vfPart(rt, xb::trimmed(type) + "-" + code, &p)) return "";
  return p.name;
}

// The place of a buffer variable's field among the form's fields, 0 when absent.
std::pair<int, con::GetPtr> fieldOf(const frame::Window& w, const std::string& var) {
  // Counts the items that hold an editable field, from 1, and passes over labels: that is the
  // number setCurrent expects. Names are compared without regard to case.
  int n = 0;
  for (const Value& item : frame::itemsOf(w.items()))
    if (con::GetPtr g = con::getOf(item)) {
      ++n;
      if (xb::upper(g->name) == xb::upper(var)) return {n, g};
    }
  return {0, nullptr};
}

// With "=" on add, a partner typed without a paid document brings the
// remarks of its last record dated up to the document date.
void copyRemarks(Runtime& rt, const std::string& type, const std::string& code) {
  dbf::Table* t = frame::tableOf(rt, "inc");
  // The search needs the fourth order, by partner and date; a table opened with fewer indexes gets
  // no remarks.
  if (!t || t->indexCount() < 4) return;
  KeepPlace keep(*t);
  Fields f{*t};
  const std::string partner = frame::padded(type, 1) + "-" + frame::padded(code, 7);
  // The document's date bounds the search; while it is still empty the sheet's date is used.
  const int64_t day = incBuf(rt).date("DATADOC") ? incBuf(rt).date("DATADOC") : incBuf(rt).date("DATA");
  t->setOrder(4);
  // Seeking the day after and stepping back gives the last record up to the day itself: for 10
  // March the seek is for 11 March and the step lands on 10 March or before. When nothing sorts
  // after the key, the last record of the table is the candidate.
  t->seek(partner + xb::dtos(day + 1), true);
  if (t->eof())
    t->goBottom();
  else
    t->skip(-1);
  // The step back may land on another partner's record, so type and code are compared before
  // anything is copied.
  if (t->bof() || t->eof() || t->deleted() || f.str("TIPPART") + "-" + f.str("PARTENER") != partner) return;
  incBuf(rt).put("OBS1FAC", str(f.str("OBS1FAC")));
  incBuf(rt).put("OBS2FAC", str(frame::padded(f.str("OBS2FAC"), incBuf(rt).str("OBS2FAC").size())));
  // The copied remark is a proposal, so the cursor goes to it and the user can change it.
  formGoTo(rt, "INC_OBS1FAC");
}

// The list of the documents the record may pay, the chosen number typed:
// invoices for a receipt (those with VAT on collection for a type with
// "T"), goods receipts with something to pay for a payment.
void paidDocuments(Runtime& rt, bool vatOnCollection, const std::string& partner) {
  const Value none, enter = Value::logical(true);
  const std::string currency(incBuf(rt).trimmed("MONEDA"));
  // A receipt looks among invoices and a payment among goods receipts. The list for VAT on
  // collection takes neither currency nor partner; the other two are narrowed by both.
  if (incBuf(rt).str("TIPIP") == "I") {
    if (vatOnCollection)
      invoices::hlpFacTvai(rt, none, none, none, enter, incBuf(rt).str("NRFAC"));
    else
      invoices::hlpFac(rt, none, none, none, enter, "MVF", "", incBuf(rt).str("NRFAC"), currency, partner, false);
  } else {
    receipts::hlpTran(rt, none, none, none, enter, incBuf(rt).str("TIPFACT"), currency, partner, true);
  }
}

// The partner the list of paid documents keeps to: that of a spread, or one typed.
std::string typedPartner(Runtime& rt) {
  // Gives the key form of the partner, for example "F-123" for type "F" and code "123    ", or an
  // empty text, which asks for no restriction.
  if (incBuf(rt).trimmed("PARTENER").empty()) return "";
  return frame::padded(incBuf(rt).str("TIPPART"), 1) + "-" + std::string(xb::rtrim(incBuf(rt).str("PARTENER")));
}

}  // namespace

void setFormStart(const frame::Window& w, const std::string& var) {
  // When the form has no such field the number is 0 and the start stays where it was.
  if (const int n = fieldOf(w, var).first) w.setCurrent(n);
}

void formGoTo(Runtime& rt, const std::string& var) {
  // Does nothing without an active window or when the field is absent, so a field rule may call it
  // freely.
  const frame::Window w = frame::activeWindow(rt);
  if (!w.valid()) return;
  if (con::GetPtr g = fieldOf(w, var).second) frame::setNextGet(rt, g);
}

IncFormState& incFormState(Runtime& rt) { return rt.state<IncFormState>(); }

std::string incDateText(Runtime& rt, int64_t d) { return d ? xb::dtoc(d, rt.settings) : std::string(); }

// Fills the buffer from the paid document named by NRFAC, and TIPFACT for a payment, or refuses
// the field. The order matters: remark, partner, account, amounts due, then the currency test.
// sheetOpen says whether the amounts due are also proposed as the amounts paid; in a closed sheet
// the record's own amounts stay.
bool incSettle(Runtime& rt, bool spread, bool sheetOpen) {
  incBuf(rt).put("FTVANEEX", Value::number(0, 12, 2));
  const std::string number = incBuf(rt).str("NRFAC");
  const std::string flags = incBuf(rt).str("FL");
  const bool typeT = hasFlag(flags, 'T');
  const std::string currency(incBuf(rt).trimmed("MONEDA"));
  // No document number is a valid choice: the record then stands alone and its partner and account
  // are typed.
  if (xb::alltrim(number).empty()) {
    blankDocument(rt, spread);
    return true;
  }
  // A spread has its partner fixed, so a document of another partner is refused. Outside a spread
  // the document decides the partner and overwrites what was typed. Both sides are padded, so that
  // trailing blanks do not make equal codes differ.
  auto partner = [&](const std::string& type, const std::string& code, const char* refusal) {
    if (spread) {
      if (frame::padded(incBuf(rt).str("TIPPART"), 1) + frame::padded(incBuf(rt).str("PARTENER"), 7) !=
          frame::padded(type, 1) + frame::padded(code, 7))
        return frame::refuseField(rt, refusal);
    } else {
      incBuf(rt).put("TIPPART", str(frame::padded(type, 1)));
      incBuf(rt).put("PARTENER", str(frame::padded(code, 7)));
    }
    incBuf(rt).put("OBSPART", str(frame::padded(partnerName(rt, type, code), 40)));
    return true;
  };
  if (incBuf(rt).str("TIPIP") == "I") {
    if (!seekInvoice(rt, number)) return frame::refuseField(rt, "Factura INEXISTENTA !");
    Fields d{*frame::tableOf(rt, "fac")};
    // A document whose flags contain 'T' can be settled by a record type that has 'T' too; the
    // other types are refused.
    if (hasFlag(d.str("CODL"), 'T') && !typeT) return frame::refuseField(rt, "Factura nu poate fi platita !");
    incBuf(rt).put("OBS1FAC", str(frame::padded(d.trimmed("NRRS") + "-" + incDateText(rt, d.date("DATAFAC")), 40)));
    if (!partner(d.str("TIPBENEF"), d.str("CODBENEF"), "Partener factura # partener incasare !")) return false;
    incBuf(rt).put("CONTCR", str(frame::padded(d.str("CONT"), 11)));
    // Must come before the amounts are proposed, since DEVAL and DE are read from the buffer
    // below.
    incDueAmounts(rt);
    if (!typeT && d.trimmed("MONEDA") != currency) return frame::refuseField(rt, "Moneda facturii # moneda jurnalului !");
    if (sheetOpen) {
      incBuf(rt).put("SUMAVAL", Value::number(incBuf(rt).num("DEVAL"), 12, 2));
      // In a lei journal the lei amount due is proposed directly. With a currency, SUMA is not
      // taken from DE here: the field rules derive it from the currency amount and the record's
      // own rate.
      if (currency.empty() && !typeT) incBuf(rt).put("SUMA", Value::number(incBuf(rt).num("DE"), 12, 2));
    }
    return true;
  }
  if (!seekGoodsReceipt(rt, number)) return frame::refuseField(rt, "Receptie INEXISTENTA !");
  Fields d{*frame::tableOf(rt, "tran")};
  if (hasFlag(d.str("CODL"), 'T') && !typeT) return frame::refuseField(rt, "Receptia nu poate fi platita !");
  std::string part(incBuf(rt).trimmed("TIPFACT"));
  // A payment with a number but no part is taken as paying the supplier's invoice, and the "F" is
  // written back so the record carries it.
  if (part.empty()) incBuf(rt).put("TIPFACT", str(part = "F"));
  if (part == "F") {
    incBuf(rt).put("OBS1FAC",
                   str(frame::padded(xb::trimmed(d.str("NRDOC")) + "-" + incDateText(rt, d.date("DATADOC")), 40)));
    if (!partner(d.str("TIPFURN"), d.str("FURNIZOR"), "Partener factura # partener plata !")) return false;
    incBuf(rt).put("CONTCR", str(frame::padded(d.str("CONT"), 11)));
    incDueAmounts(rt);
    if (!typeT && d.trimmed("MONEDA") != currency) return frame::refuseField(rt, "Moneda facturii # moneda jurnalului !");
    if (sheetOpen) {
      incBuf(rt).put("SUMAVAL", Value::number(incBuf(rt).num("DEVAL"), 12, 2));
      // Past the currency test the document's currency equals the journal's, so this is the same
      // lei case as for an invoice.
      if (d.trimmed("MONEDA").empty() && !typeT) incBuf(rt).put("SUMA", Value::number(incBuf(rt).num("DE"), 12, 2));
    }
    return true;
  }
  // One goods receipt can carry three debts: the supplier's, the customs ("V") and the expenses
  // ("C"). The last two have their own supplier, number, date and account fields, and this flag
  // picks the set.
  const bool customs = part == "V";
  const std::string supplier = d.str(customs ? "FURVAMA" : "FURCHEL");
  // An empty supplier means the goods receipt has no such charge to pay.
  if (xb::alltrim(supplier).empty()) return frame::refuseField(rt, "Factura nu poate fi platita !");
  // Customs and expenses are paid in lei, so a journal with a currency is refused. This is also
  // why SUMA alone is proposed at the end.
  if (!currency.empty()) return frame::refuseField(rt, "Moneda facturii # moneda jurnalului !");
  incBuf(rt).put("OBS1FAC", str(frame::padded(xb::trimmed(d.str(customs ? "NRVAMA" : "NRCHEL")) + "-" +
                                                  incDateText(rt, d.date(customs ? "DATAVAMA" : "DATACHEL")),
                                              40)));
  // These fields hold a partner code without a type; the type is fixed as "F".
  if (!partner("F", supplier, "Partener factura # partener plata !")) return false;
  incBuf(rt).put("CONTCR", str(frame::padded(d.str(customs ? "CONTVAMA" : "CONTCHEL"), 11)));
  incDueAmounts(rt);
  if (sheetOpen) incBuf(rt).put("SUMA", Value::number(incBuf(rt).num("DE"), 12, 2));
  return true;
}

namespace {

// The record and the operation a form is built for.
struct FormCase {
  std::string kind, flags;
  bool add, edit, closed, spread, balance, receipt, validated, leiJournal, reev, docPaid;
};

// Read once while the form is built. The statuses made from it do not follow what the user types
// later, whereas the field rules read the buffer again each time they run.
FormCase formCase(Runtime& rt, char op) {
  const IncFormState& fs = formState(rt);
  FormCase c;
  c.kind = incBuf(rt).str("TIPIP");
  c.flags = incBuf(rt).str("FL");
  c.add = op == 'A';
  c.edit = op == 'E';
  c.closed = fs.closed;
  c.spread = fs.spread;
  c.balance = c.kind == "S";
  c.receipt = c.kind == "I";
  c.validated = hasFlag(incBuf(rt).str("STARE"), 'V');
  c.leiJournal = incBuf(rt).trimmed("MONEDA").empty();
  // TIPDOC is five characters wide, so the comparison includes the trailing blank.
  c.reev = incBuf(rt).str("TIPDOC") == "REEV ";
  c.docPaid = !incBuf(rt).trimmed("NRFAC").empty();
  return c;
}

std::string editableIf(bool editable) { return status(editable ? '3' : '4'); }

// The statuses of the form's field groups for the operation and the record.
struct GroupStatuses {
  std::string sheet, number, model, doc, partner, remark, account, currency, lei, vat, journal;
};

GroupStatuses groupStatuses(Runtime& rt, const FormCase& c) {
  const bool add = c.add, edit = c.edit, closed = c.closed, validated = c.validated;
  GroupStatuses s;
  // A new record has its sheet open for typing, with status '1' when none is proposed, since
  // incNewSheet may return blanks. In a spread the sheet is fixed, and an edit may change it while
  // the sheet is not closed.
  s.sheet = add ? (c.spread                               ? status('4')
                   : incBuf(rt).trimmed("NRFILA").empty() ? status('1')
                                                          : status('3'))
                : editableIf(edit && !closed);
  // On an edit the number stays open while the record is not validated, with limits by journal: in
  // "MIC" for payments, in "MIB" for receipts even in a closed sheet and for the others while it
  // is open, elsewhere without further condition. A cash receipt therefore keeps the number it was
  // given.
  s.number = add ? (c.balance || c.spread ? status('4') : status('1'))
                 : editableIf(edit && !validated &&
                              ((c.kind == "P" && cashJournal(rt)) ||
                               (incBuf(rt).str("NRJUR").compare(0, 3, "MIB") == 0 && (c.kind == "I" || !closed)) ||
                               (!cashJournal(rt) && incBuf(rt).str("NRJUR").compare(0, 3, "MIB") != 0)));
  s.model = add ? editableIf(!c.balance) : editableIf(edit);
  s.doc = add ? status('3') : editableIf(edit && !validated);
  // On an edit a paid document fixes the partner, so the field is open for a record without one. A
  // spread has its partner from the start, hence closed on add.
  s.partner = add ? (c.spread ? status('4') : status('3')) : editableIf(edit && !validated && !c.docPaid);
  s.remark = add ? status('3') : editableIf(edit && !validated && !c.docPaid);
  // The flag 'C' closes the account in all cases; otherwise it follows the remark, and so a paid
  // document closes it on an edit.
  s.account = hasFlag(c.flags, 'C') ? status('4') : add ? status('3') : s.remark;
  // A new balance may be in any currency, so its field is open even where the journal is in lei.
  // For other records a lei journal and a "REEV " document have no currency amount to type.
  s.currency = add ? editableIf(c.balance || (!c.leiJournal && !c.reev))
                   : editableIf(edit && !closed && !validated && !c.leiJournal && !c.reev);
  s.lei = add ? editableIf(!hasFlag(c.flags, 'T') && !c.reev)
              : editableIf(edit && !closed && !validated && !hasFlag(c.flags, 'T') && !c.reev);
  s.vat = editableIf(hasFlag(c.flags, 'T') && (add || (edit && !closed && !validated)));
  // A record may be moved to another journal when its document type begins with "ICEC" and its
  // sheet with "~", and on an edit alone.
  s.journal =
      editableIf(edit && incBuf(rt).str("TIPDOC").compare(0, 4, "ICEC") == 0 && incBuf(rt).str("NRFILA")[0] == '~');
  return s;
}

using FieldList = std::vector<frame::EntityField>;

// The journal's list: the last level of the cash and bank journals, found
// before the list opens (its filter may not move the table).
void journalList(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "tjur");
  if (!t) return frame::beepKey(rt);
  // Held by a shared pointer because the filter block keeps using the set after this function's
  // local names are out of reach.
  auto leaves = std::make_shared<std::set<std::string>>();
  {
    KeepPlace keep(*t);
    // Reads the whole table once and keeps the codes beginning with "MI" that are of the last
    // level; the filter then needs just a look-up in the set for a row.
    for (t->goTop(); !t->eof(); t->skip(1)) {
      const std::string code = Fields{*t}.trimmed("NRJUR");
      if (code.compare(0, 2, "MI") == 0 && scripts::tjurUnivel(rt, code)) leaves->insert(code);
    }
  }
  typescreens::hlpTjur(rt, Value(), Value(), Value(), Value::logical(true),
                       frame::nativeBlock(rt, [leaves](Runtime& rt) {
                         dbf::Table* t = frame::tableOf(rt, "tjur");
                         return str(t && leaves->count(Fields{*t}.trimmed("NRJUR")) ? "D" : "N");
                       }));
}

// The state, the journal and sheet, the document's type and number.
void headerFields(FieldList& f, const GroupStatuses& s) {
  f.push_back({"STARE", 0, 8, "Stare:", 1, "", status('4')});
  f.push_back({"NRJUR", 1, 9, "JURNAL:", 1, "@!", s.journal,
               [](Runtime& rt, const Value& v) {
                 const std::string why = incValJur(rt, text(v), incBuf(rt).str("MONEDA"), incBuf(rt).str("TIPDOC"));
                 // incValJur returns the reason of a refusal, so an empty text lets the field
                 // pass.
                 return why.empty() || frame::refuseField(rt, why);
               },
               journalList});
  f.push_back({"NRFILA", 1, 26, "Nr.fila:", 17, "@!", s.sheet, [](Runtime& rt, const Value& v) {
                 if (xb::alltrim(text(v)).empty()) return frame::refuseField(rt, "Nr.fila este vid !");
                 // The test is skipped when the record was already in a closed sheet at the start;
                 // otherwise an edit of its other fields could not get past this one.
                 if (!formState(rt).closed && incExSold(rt, incBuf(rt).str("NRJUR"), text(v)))
                   return frame::refuseField(rt, "Fila este inchisa !");
                 return true;
               }});
  f.push_back({"DATA", 1, 42, "Data :", 35, "", s.sheet, [](Runtime& rt, const Value& v) {
                 if (!shell::validLuna(rt, v.isDate() ? v.asDate() : 0)) return false;
                 // Passing over an unchanged date keeps a rate typed over the table's.
                 const int64_t d = v.isDate() ? v.asDate() : 0;
                 // exchange stores the new date and hands back the previous one, so a second pass
                 // over the same date reports no change.
                 const bool changed = std::exchange(rt.state<ShownDate>().date, d) != d;
                 const std::string currency(incBuf(rt).trimmed("MONEDA"));
                 // A lei record has no rate, and a balance keeps the rate given in its own field;
                 // without the rates table nothing is looked up. A "REEV " document takes its rate
                 // from a different function than the rest.
                 if (changed && !currency.empty() && frame::tableOf(rt, "csch") && incBuf(rt).str("TIPIP") != "S") {
                   const double rate = incBuf(rt).str("TIPDOC") == "REEV "
                                           ? partners::vfCschRev(rt, currency, v.asDate(), nullptr)
                                           : partners::vfCschD(rt, currency, v.asDate(), nullptr);
                   incBuf(rt).put("CURS", Value::number(rate, 3, 6));
                 }
                 return true;
               }, {}, "", {}, {}, {}, "", {"INC_CURS"}});
  f.push_back({"TIPDOC", 3, 11, "DOCUMENT:", 1, "", status('4')});
  f.push_back({"MODEL", 3, 17, "", 1, "!", s.model, [](Runtime& rt, const Value& v) {
                 if (incBuf(rt).str("TIPIP") == "S") return true;
                 if (xb::alltrim(text(v)).empty()) return frame::refuseField(rt, "Cod model absent !");
                 // The type is looked up by journal, document type and model, the first two padded
                 // to five characters to match the key.
                 if (!scripts::srTdoc(rt, frame::padded(incBuf(rt).str("NRJUR"), 5) +
                                              frame::padded(incBuf(rt).str("TIPDOC"), 5) + text(v)))
                   return frame::refuseField(rt, "Tip document INEXISTENT !");
                 return true;
               }});
  f.push_back({"NRDOC", 3, 32, "Nr.docum. :", 20, "", s.number, [](Runtime& rt, const Value& v) {
                 if (xb::alltrim(text(v)).empty()) return frame::refuseField(rt, "Nr.document absent !");
                 const Value op = rt.getVarOr("X_OPER");
                 dbf::Table* t = frame::tableOf(rt, "inc");
                 // On an edit the record's own number is not a duplicate, so its record number is
                 // passed for exclusion; 0 excludes none.
                 const uint32_t self = text(op) == "E" && t ? t->recno() : 0;
                 // Unique numbers are demanded of cash receipts alone. Payments and the other
                 // journals may repeat a number.
                 if (cashJournal(rt) && incBuf(rt).str("TIPIP") == "I" &&
                     !incUnrDoc(rt, false, frame::padded(incBuf(rt).str("TIPDOC"), 5) + frame::padded(text(v), 20),
                                self))
                   return frame::refuseField(rt, "Numar document existent !");
                 return true;
               }});
  // The document date is a date that must be there, as the number is: the
  // journal entry of the record is dated by it.
  f.push_back({"DATADOC", 3, 60, "Data :", 53, "", s.number,
               [](Runtime& rt, const Value& v) { return frame::valDate(rt, v); }});
}

// A balance: its currency amount, currency and rate, and its lei amount.
// The row after them.
int balanceFields(FieldList& f, const FormCase& c, const GroupStatuses& s) {
  // The three amounts are tied together: a change of the currency amount or the rate gives the lei
  // again, and a change of the lei gives the rate. 100.00 at 4.975 gives 497.50; the lei field is
  // then shown again because it is listed as dependent.
  f.push_back({"SUMAVAL",
               5,
               7,
               "SOLD:",
               1,
               "999999999.99",
               s.currency,
               [](Runtime& rt, const Value& v) {
                 incBuf(rt).put("SUMA",
                                Value::number(r2((v.isNumber() ? v.asNumber() : 0) * incBuf(rt).num("CURS")), 12, 2));
                 return true;
               },
               {},
               "",
               {},
               {},
               {},
               "",
               {"SUMA"}});
  f.push_back({"MONEDA", 5, 21, "", 1, "!!!", c.add ? status('3') : editableIf(c.edit && !c.validated), [](Runtime& rt, const Value& v) {
                 const std::string cur(xb::alltrim(text(v)));
                 // A blank currency is accepted and stands for lei; anything else must be a known
                 // currency.
                 if (!cur.empty() && !partners::currencyTerm(rt, cur, nullptr)) return frame::refuseField(rt, "Moneda INEXISTENTA !");
                 return true;
               }});
  f.push_back({"", 5, 26, "x", 26});
  f.push_back({"",
               5,
               28,
               "",
               28,
               "99.999999",
               s.currency,
               [](Runtime& rt, const Value& v) {
                 incBuf(rt).put(
                     "SUMA", Value::number(r2(incBuf(rt).num("SUMAVAL") * (v.isNumber() ? v.asNumber() : 0)), 12, 2));
                 return true;
               },
               [](Runtime& rt) {
                 // The currency's rates from the balance's date back.
                 const std::string currency(incBuf(rt).trimmed("MONEDA"));
                 if (currency.empty()) return frame::beepKey(rt);
                 partners::hlpCsch(rt, Value(), Value(), Value(), partners::cschRateTyper(rt), str(currency),
                                   str(partners::cschKey(currency, incBuf(rt).date("DATA"))), false, false);
               },
               "INC_CURS",
               {},
               {},
               {},
               "",
               {"SUMA"}});
  f.push_back({"", 5, 39, "=", 39});
  f.push_back({"SUMA", 5, 41, "", 41, "999999999.99", status('3'), [](Runtime& rt, const Value& v) {
                 const double lei = v.isNumber() ? v.asNumber() : 0;
                 // The rate is taken again when the typed lei differ from the product after
                 // rounding. 33.33 at 4.9751 is 165.82, so passing over 165.82 leaves 4.9751 as it
                 // was, while typing 166.00 replaces it.
                 if (r2(incBuf(rt).num("SUMAVAL") * incBuf(rt).num("CURS")) != r2(lei))
                   incBuf(rt).put("CURS", Value::number(partners::cschCalcul(incBuf(rt).num("SUMAVAL"), lei), 3, 6));
                 return true;
               }, {}, "", {}, {}, {}, "", {"INC_CURS"}});
  // The fields stand on row 5, so the next free row is 6; incFormEntity derives the form's height
  // from it.
  return 6;
}

// What the record pays or collects: the payment's part, the paid document
// and the two remarks.
void paidDocumentFields(Runtime& rt, FieldList& f, const FormCase& c, const GroupStatuses& s) {
  const bool receipt = c.receipt;
  f.push_back({"", 5, 1, "REPREZENTIND:", 1});
  if (!receipt) {
    f.push_back({"TIPFACT", 6, 10, "Nr.rec.:", 1, "!", hasFlag(c.flags, 'T') ? status('4') : s.doc, [](Runtime& rt, const Value& v) {
                   const std::string p = text(v);
                   const bool lei = incBuf(rt).trimmed("MONEDA").empty();
                   // In a currency journal customs and expenses cannot be paid, so "V" and "C" are
                   // not offered there. A blank passes, because incSettle turns it into "F" once a
                   // number is given.
                   const std::string allowed = lei ? "FVC " : "F ";
                   if (p.empty() || allowed.find(p[0]) == std::string::npos)
                     return frame::refuseField(rt, std::string("Tastati: ") + (lei ? "F,V,C" : "F") + " sau spatiu !");
                   return true;
                 }, [](Runtime& rt) {
                   auto choice = [](const char* t, const char* v, char k) {
                     return frame::arrayOf({str(t), str(v), Value(), Value::integer(k)});
                   };
                   frame::pickFromList(rt, Value(), Value(), Value(), str("Tipuri de factura"),
                                       frame::arrayOf({choice(" F -Factura", "F", 'f'), choice(" V -Vama", "V", 'v'),
                                                       choice(" C -Cheltuieli", "C", 'c')}));
                 }});
    f.back().info = std::string("F-furnizor, ") + (c.leiJournal ? "V-vama, C-cheltuieli, " : "") + "' '-spatiu";
  }
  std::function<void(Runtime&)> documentList;
  // For a payment the function stays empty and the field has no list of its own; F2, set in
  // formKeys, opens the list for both kinds.
  if (receipt) documentList = [](Runtime& rt) { paidDocuments(rt, hasFlag(incBuf(rt).str("FL"), 'T'), ""); };
  f.push_back({"NRFAC", 6, receipt ? 10 : 12, receipt ? "Nr.fact:" : "", 1, "", s.doc, [](Runtime& rt, const Value& v) {
                 // A payment left without its document has no part either.
                 if (incBuf(rt).str("TIPIP") == "P" && xb::alltrim(text(v)).empty()) {
                   incBuf(rt).put("TIPFACT", str(" "));
                   frame::redrawField(rt, incEntity(rt), "TIPFACT");
                 }
                 IncFormState& fs = formState(rt);
                 // The part and the number together name the document. If the pair is the one
                 // settled last, the field passes at once, and amounts the user has changed since
                 // are not overwritten by the amounts due.
                 const std::string document = incBuf(rt).str("TIPFACT") + text(v);
                 if (document == fs.settled) return true;
                 const bool settled = incSettle(rt, fs.spread, !fs.closed);
                 // A refusal clears the memory, so the same number is looked up again on the next
                 // attempt.
                 fs.settled = settled ? document : std::string();
                 return settled;
               }, documentList, "", {}, {}, {}, "",
               {"OBS1FAC", "TIPPART", "PARTENER", "OBSPART", "CONTCR", "SUMAVAL", "SUMA", "INC_DEVAL", "INC_DE",
                "INC_DECURS", "INC_FTVANEEX"}});
  f.push_back({"OBS1FAC", 6, 32, "Explicatii:", 20, "", s.remark});
  int rubricLength = 0;
  bool rubricUpper = false;
  // With the flag 'c' and a rubric for the kind, the second remark is limited to dictionary terms;
  // otherwise it is free text. This flag differs from the capital 'C' used for the account.
  if (hasFlag(c.flags, 'c') && incLobsFac(rt, c.kind, &rubricLength, &rubricUpper)) {
    // The second remark is a term of the kind's rubric.
    const std::string rubric = receipt ? "Tip incasare" : "Tip plata   ";
    // A dictionary key is a rubric of 12 characters followed by the term, hence the three blanks
    // after "Tip plata".
    frame::EntityField remark{"OBS2FAC", 7, 32, "", 32,
                              std::string(size_t(std::max(1, rubricLength)), rubricUpper ? '!' : 'X'), s.model};
    remark.valid = [rubric](Runtime& rt, const Value& v) {
      const std::string term(xb::rtrim(text(v)));
      // A blank term passes, so the remark may be left out.
      if (xb::alltrim(term).empty() || partners::vfDict(rt, rubric + term, nullptr, nullptr)) return true;
      return frame::refuseField(rt, "Termen INEXISTENT !");
    };
    remark.f1 = [rubric, rubricLength](Runtime& rt) {
      partners::helpDict(
          rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str(rubric),
                              str(frame::padded(incBuf(rt).str("OBS2FAC"), size_t(std::max(1, rubricLength)))),
                              Value::logical(true)}));
    };
    f.push_back(remark);
  } else {
    f.push_back({"OBS2FAC", 7, 32, "", 32, "", s.doc});
  }
}

// The partner, its name and the corresponding account.
void partnerFields(FieldList& f, const FormCase& c, const GroupStatuses& s) {
  f.push_back({"TIPPART", 8, 13, c.receipt ? "PLATITOR:" : "BENEFICIAR:", 1, "!", s.partner, [](Runtime& rt, const Value& v) {
                 const std::string type(xb::alltrim(text(v)));
                 // A blank type passes here; a type that is given must be a term of the
                 // dictionary's "Tip partener" rubric.
                 return type.empty() || partners::vfDict(rt, "Tip partener" + type, nullptr, nullptr) ||
                        frame::refuseField(rt, "Tip partener INEXISTENT !");
               }});
  f.push_back({"", 8, 14, "-", 14});
  f.push_back({"PARTENER", 8, 15, "", 15, "@!", s.partner, [](Runtime& rt, const Value& v) {
                 const std::string code(xb::alltrim(text(v)));
                 if (code.empty()) return true;
                 partners::PartnerData p;
                 if (!partners::vfPart(rt, incBuf(rt).trimmed("TIPPART") + "-" + text(v), &p))
                   return frame::refuseField(
                       rt, std::string(incBuf(rt).str("TIPIP") == "I" ? "Platitor" : "Beneficiar") + " INEXISTENT !");
                 incBuf(rt).put("OBSPART", str(frame::padded(p.name, 40)));
                 // Without a paid document the account comes from the partner: the receivable one
                 // for a receipt, the payable one for a payment. A partner without such an account
                 // leaves the typed one in place. With a paid document the account is the
                 // document's and is not touched.
                 if (incBuf(rt).trimmed("NRFAC").empty()) {
                   const std::string acc = incBuf(rt).str("TIPIP") == "I" ? p.receivable : p.payable;
                   if (!xb::alltrim(acc).empty()) incBuf(rt).put("CONTCR", str(frame::padded(acc, 11)));
                   // Remarks are brought on an add alone, so that an edit does not lose the ones
                   // already saved.
                   if (hasFlag(incBuf(rt).str("FL"), '=') && text(rt.getVarOr("X_OPER")) == "A")
                     copyRemarks(rt, incBuf(rt).str("TIPPART"), text(v));
                 }
                 return true;
               }, {}, "", {}, {}, {}, "", {"OBSPART", "CONTCR", "OBS1FAC", "OBS2FAC"}});
  f.push_back({"OBSPART", 8, 35, "Explicatii:", 23, "@!", s.partner});
  f.push_back({"CONTCR", 9, 20, "CONT CORESPONDENT:", 1, "", s.account});
  f.push_back({"", 9, 33, "", 33, "", status('4'), {}, {}, "INC_CONTIT"});
}

// The amounts due and paid, in currency, at the rate, in lei, and the VAT;
// a spread's remainder. The row after them.
int amountFields(FieldList& f, const FormCase& c, const GroupStatuses& s) {
  const bool receipt = c.receipt;
  f.push_back({"", 11, 15, "Suma                Suma LEI           TVA", 15});
  // The amounts still due, named so that the paid document's field shows them again.
  f.push_back({"", 12, 15, "", 15, "999999999.99", status('4'), {}, {}, "INC_DEVAL", {}, {}, {}, "INC_DEVAL"});
  f.push_back({"", 12, 1, receipt ? "DE INCASAT:" : "DE PLATIT:", 1});
  f.push_back({"", 12, 27, "x", 27});
  f.push_back({"", 12, 28, "", 28, "99.999999", status('4'), {}, {}, "INC_DECURS", {}, {}, {}, "INC_DECURS"});
  f.push_back({"", 12, 38, "=", 38});
  f.push_back({"", 12, 39, "", 39, "999999999.99", status('4'), {}, {}, "INC_DE", {}, {}, {}, "INC_DE"});
  f.push_back({"", 12, 53, "neexig.", 53});
  f.push_back({"", 12, 61, "", 61, "999999999.99", status('4'), {}, {}, "INC_FTVANEEX", {}, {}, {}, "INC_FTVANEEX"});
  f.push_back({"", 13, 1, receipt ? "INCASAT:" : "PLATIT:", 1});
  f.push_back({"SUMAVAL", 13, 15, "", 15, "999999999.99", s.currency, [](Runtime& rt, const Value& v) {
                 // A lei record has no currency amount to price: its lei amount stands as set.
                 if (incBuf(rt).trimmed("MONEDA").empty()) return true;
                 incBuf(rt).put("SUMA",
                                Value::number(r2((v.isNumber() ? v.asNumber() : 0) * incBuf(rt).num("CURS")), 12, 2));
                 return true;
               }, {}, "", {}, {}, {}, "", {"SUMA"}});
  f.push_back({"", 13, 27, "x", 27});
  f.push_back({"", 13, 28, "", 28, "99.999999", s.currency, [](Runtime& rt, const Value& v) {
                 // A rate just taken from the lei amount keeps that amount; a lei
                 // record has no rate to apply.
                 const double rate = v.isNumber() ? v.asNumber() : 0;
                 // A rate has six decimals, so multiplying back can miss the lei amount it came
                 // from: 100000.00 lei for 30000.00 gives 3.333333, and 30000.00 at that rate is
                 // 99999.99. Leaving SUMA alone in this case keeps the amount the user typed.
                 if (rate == partners::cschCalcul(incBuf(rt).num("SUMAVAL"), incBuf(rt).num("SUMA"))) return true;
                 // A validated record keeps its lei amount whatever the rate field holds.
                 if (!hasFlag(incBuf(rt).str("STARE"), 'V') && !incBuf(rt).trimmed("MONEDA").empty())
                   incBuf(rt).put("SUMA", Value::number(r2(incBuf(rt).num("SUMAVAL") * rate), 12, 2));
                 return true;
               }, {}, "INC_CURS", {}, {}, {}, "INC_CURS", {"SUMA"}});
  f.push_back({"", 13, 38, "=", 38});
  f.push_back({"SUMA", 13, 39, "", 39, "999999999.99", s.lei, [](Runtime& rt, const Value& v) {
                 const double lei = v.isNumber() ? v.asNumber() : 0;
                 // Same rule as on a balance: a lei amount equal to the rounded product leaves the
                 // rate, any other takes the rate again from the two amounts.
                 if (r2(incBuf(rt).num("SUMAVAL") * incBuf(rt).num("CURS")) != r2(lei))
                   incBuf(rt).put("CURS", Value::number(partners::cschCalcul(incBuf(rt).num("SUMAVAL"), lei), 3, 6));
                 return true;
               }, {}, "", {}, {}, {}, "", {"INC_CURS"}});
  f.push_back({"", 13, 53, "exigib.", 53});
  f.push_back({"TVAIP", 13, 61, "", 61, "999999999.99", s.vat});
  // A single record ends on row 13; a spread has one more row, with the amount left to distribute
  // in currency and in lei.
  if (!c.spread) return 14;
  f.push_back({"", 14, 1, "SUMA RAMASA:", 1});
  f.push_back({"", 14, 15, "", 15, "999999999.99", status('4'), {}, {}, "INC_SUMARV"});
  f.push_back({"", 14, 38, "=", 38});
  f.push_back({"", 14, 39, "", 39, "999999999.99", status('4'), {}, {}, "INC_SUMAR"});
  return 15;
}

// The fields the type's flags and the table add from the row on: the order
// number, the centre, the description scripts leave. The row after them.
int optionalFields(Runtime& rt, FieldList& f, const FormCase& c, const GroupStatuses& s, int row) {
  // The row advances only when a field is really added, so the form has no empty rows and its
  // height follows from the returned value.
  if (hasFlag(c.flags, 'N')) {
    // The order number as on the invoices: the rubric's picture and its list.
    dbf::Table* t = frame::tableOf(rt, "inc");
    const int fi = t ? t->fieldIndex("NRCMD") : -1;
    // The field's length comes from the open table, or is 12 when the table or the field is
    // absent.
    const invoices::OrderField o = invoices::orderField(rt, fi >= 0 ? t->field(size_t(fi)).length : 12, 79 - 10);
    frame::EntityField order{"NRCMD", row++, 10, "NR.CMD:", 1, o.picture, status(c.add || c.edit ? '3' : '4')};
    if (o.rubric)
      order.f1 = [](Runtime& rt) {
        partners::helpDict(rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str("Nr.comanda  "),
                                               str(frame::callerText(rt)), Value::logical(true)}));
      };
    f.push_back(order);
  }
  if (hasFlag(c.flags, '1')) {
    // A term of the centres' rubric, its name beside; fixed once the date is archived.
    const Value archived = shell::lPerArhiva(rt, incBuf(rt).date("DATA"));
    // The settings say which rubric holds the centres; it is padded to 12 characters to form the
    // first part of the dictionary key.
    const std::string rubric = frame::padded(shell::docs::getCentru(rt, "CENTRU_I", false), 12);
    // The row is not advanced here, because the centre's name is put beside the code on the same
    // row further down.
    frame::EntityField centre{"CENTDOC", row, 10, "CENTRU:", 1, "@!",
                              archived.isLogical() && archived.asBool() ? status('4') : s.model};
    centre.valid = [rubric](Runtime& rt, const Value& v) {
      std::string name;
      const std::string term(xb::rtrim(text(v)));
      if (!xb::alltrim(term).empty() && !partners::vfDict(rt, rubric + term, &name, nullptr))
        return frame::refuseField(rt, "Termen INEXISTENT !");
      // The name goes into the variable that the field beside shows; a blank term empties it, so
      // no old name stays on the screen.
      incBuf(rt).put("CENTDEN", str(xb::alltrim(term).empty() ? std::string() : "--> " + std::string(xb::rtrim(name))));
      return true;
    };
    centre.f1 = [rubric](Runtime& rt) {
      partners::helpDict(rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str(rubric),
                                             str(frame::callerText(rt)), Value::logical(true)}));
    };
    centre.dependents = {"INC_CENTDEN"};
    f.push_back(centre);
    std::string name;
    const std::string term(xb::rtrim(incBuf(rt).str("CENTDOC")));
    if (!xb::alltrim(term).empty() && partners::vfDict(rt, rubric + term, &name, nullptr)) name = "--> " + name;
    else name.clear();
    // The variable must exist before the field that shows it is drawn, and it starts with the name
    // of the record's present centre.
    rt.declarePrivate("INC_CENTDEN", str(std::string(xb::rtrim(name))));
    f.push_back({"", row++, 23, "", 23, "", status('4'), {}, {}, "INC_CENTDEN", {}, {}, {}, "INC_CENTDEN"});
  }
  // The description scripts leave, shown in lines of 69 characters.
  if (dbf::Table* t = frame::tableOf(rt, "inc"); t && t->fieldIndex("EXDESC") >= 0) {
    const size_t length = std::string(xb::rtrim(incBuf(rt).str("EXDESC"))).size();
    // Rounds the length up to whole lines, from 1 to 4: 0 characters give 1 line, 69 give 1, 70
    // give 2. Text beyond 276 characters is not shown.
    const int lines = int(std::clamp<size_t>((length + 68) / 69, 1, 4));
    for (int i = 0; i < lines; ++i) {
      frame::EntityField line{"", row++, 9, i == 0 ? "EXDESC: " : "", 1};
      line.shown = [i](Runtime& rt) {
        const std::string d(xb::rtrim(incBuf(rt).str("EXDESC")));
        // The number of lines is fixed when the form is built but the text is read at each
        // drawing; the test keeps substr from starting beyond the end of a shorter text.
        return str(size_t(i) * 69 < d.size() ? d.substr(size_t(i) * 69, 69) : std::string());
      };
      f.push_back(line);
    }
  }
  return row;
}

// A settled document gives the remark, the partner and the account: they are not typed then.
// An account the document does not carry is still typed: without one the record cannot be validated.
void settledFieldsGiven(FieldList& f) {
  // Works by name on the finished list, so it must run after all the fields are added. The
  // conditions read the buffer when the cursor arrives, so typing or clearing a document number
  // changes them at once. A balance has none of these fields.
  for (frame::EntityField& x : f)
    if (x.name == "OBS1FAC" || x.name == "TIPPART" || x.name == "PARTENER" || x.name == "OBSPART")
      x.when = [](Runtime& rt) { return incBuf(rt).trimmed("NRFAC").empty(); };
    else if (x.name == "CONTCR")
      x.when = [](Runtime& rt) { return incBuf(rt).trimmed("NRFAC").empty() || incBuf(rt).trimmed("CONTCR").empty(); };
}

// The accepted form: the payment's part goes with its paid document; a
// cash receipt's number must be free of every other split document.
// A number the form does not let the user type is not sent back to.
std::function<bool(Runtime&)> acceptHook(bool numberTyped) {
  return [numberTyped](Runtime& rt) {
    if (incBuf(rt).str("TIPIP") == "P" && incBuf(rt).trimmed("NRFAC").empty()) incBuf(rt).put("TIPFACT", str(" "));
    // The number is checked again here because the type or journal conditions may hold although
    // the cursor did not pass the number field. A validated record, a payment, a balance and a
    // journal other than cash are let through.
    if (!numberTyped || hasFlag(incBuf(rt).str("STARE"), 'V') || incBuf(rt).str("TIPIP") != "I" || !cashJournal(rt))
      return true;
    dbf::Table* t = frame::tableOf(rt, "inc");
    const uint32_t self = text(rt.getVarOr("X_OPER")) == "E" && t ? t->recno() : 0;
    if (incUnrDoc(rt, true, frame::padded(incBuf(rt).str("TIPDOC"), 5) + frame::padded(incBuf(rt).str("NRDOC"), 20),
                  self))
      return true;
    frame::showError(rt, "Numar document existent !");
    // Sends the user back to the number with the form still open; returning false keeps it from
    // being accepted.
    frame::resumeAt(rt, "NRDOC");
    return false;
  };
}

// The form's keys: F2 the paid documents, F10 the operations, F5 over a
// currency record its rates, on the rate of its date.
void formKeys(Runtime& rt, frame::Window& w, char op) {
  // A spread record is asked for its amount first.
  if (op == 'A' && formState(rt).spread)
    setFormStart(w, incBuf(rt).trimmed("MONEDA").empty() ? "INC_SUMA" : "INC_SUMAVAL");
  // A balance pays no document, and a view has nothing to choose, so neither gets this key.
  if (incBuf(rt).str("TIPIP") != "S" && op != 'V')
    frame::setKey(w.funcKeys(), frame::newKey(con::key::F2, "F2         - Lista facturilor", frame::nativeBlock(rt, [](Runtime& rt) {
                    // On the paid-document field only.
                    con::GetPtr g = con::readState(rt).active;
                    if (!g || xb::upper(g->name) != "INC_NRFAC") {
                      frame::beepKey(rt);
                      return Value::logical(true);
                    }
                    // Unlike the field's own list, this one is narrowed to the partner already
                    // typed, if there is one.
                    paidDocuments(rt, false, typedPartner(rt));
                    return Value::logical(true);
                  })));
  if (op == 'V' || op == 'A')
    frame::setKey(w.funcKeys(), frame::newKey(con::key::F10, "F10        - Operatii", frame::nativeBlock(rt, [](Runtime& rt) {
                    shell::ops::xExecieF10(rt, "A", "inc_", Value());
                    frame::entityTable(rt, incEntity(rt));
                    return Value::logical(true);
                  })));
  // Set for every operation, the view included. The list opens at the record's currency and date;
  // a lei record has no rates and just beeps.
  frame::setKey(w.funcKeys(),
                frame::newKey(con::key::F5, "F5         - Cursuri de schimb", frame::nativeBlock(rt, [](Runtime& rt) {
                                const std::string currency(incBuf(rt).trimmed("MONEDA"));
                                if (currency.empty()) {
                                  frame::beepKey(rt);
                                  return Value::logical(true);
                                }
                                partners::hlpCsch(rt, Value(), Value(), Value(), Value(), str(currency),
                                                  str(partners::cschKey(currency, incBuf(rt).date("DATA"))), true,
                                                  false);
                                return Value::logical(true);
                              })));
}

}  // namespace

// Builds the form anew from the buffer, which must already hold the record: its kind chooses the
// fields and its state the statuses. Each group function takes up where the one before ended, and
// the last returned row gives the height.
frame::Entity incFormEntity(Runtime& rt, char op) {
  frame::Entity e = incEntity(rt);
  const FormCase c = formCase(rt, op);
  std::string journalName(xb::alltrim(text(rt.getVarOr("X_JURDENUM"))));
  e.title = incDenum(c.kind, "INCASARE", "PLATA", "SOLD") + " / " + journalName;
  e.formTop = 1;
  e.formWidth = 80;
  const GroupStatuses s = groupStatuses(rt, c);
  FieldList f;
  headerFields(f, s);
  int row;
  if (c.balance) {
    row = balanceFields(f, c, s);
  } else {
    paidDocumentFields(rt, f, c, s);
    partnerFields(f, c, s);
    row = amountFields(f, c, s);
    row = optionalFields(rt, f, c, s, row);
  }
  settledFieldsGiven(f);
  e.fields = f;
  e.formHeight = row + 3;
  // A number field with status '4' is not checked on accepting, since the user could not correct
  // it.
  e.accept = acceptHook(s.number[0] != '4');
  e.formKeys = formKeys;
  return e;
}

bool incGets(Runtime& rt, char op) {
  if (op == 'V') {
    // PgDn and PgUp step through the window: each record is shown in the
    // form of its own kind (a balance, a receipt and a payment differ).
    for (;;) {
      // Set by the view's key block and read after the view ends: 1 for the next record, -1 for
      // the one before, 0 to leave. The block holds a reference to it, and the entity that owns
      // the block lives within the same turn of the loop.
      int step = 0;
      frame::Entity e = incFormEntity(rt, 'V');
      e.viewKey = [&step](Runtime& rt, const frame::Window&, bool stepping) {
        const int k = frame::zInkey(rt, 0.0);
        step = stepping && k == con::key::PgDn ? 1 : stepping && k == con::key::PgUp ? -1 : 0;
        return step ? 0 : k;
      };
      frame::entityView(rt, e);
      const frame::Window browse = frame::browseWindow(rt, e);
      // Leaves when no step was asked, when the browse window is gone, or when there is no further
      // row that way.
      if (!step || !browse.valid() || frame::fwStep(rt, browse, step) == 0) break;
      // The buffer must hold the new record before the loop builds the next form, since the form's
      // kind is read from it.
      frame::entityRead(rt, e);
    }
    // A view changes nothing, so the caller is told there is nothing to save.
    return false;
  }
  rt.state<ShownDate>().date = incBuf(rt).date("DATA");
  // An edit's document and a spread record's are settled already.
  formState(rt).settled = op == 'E' || formState(rt).spread ? incBuf(rt).str("TIPFACT") + incBuf(rt).str("NRFAC") : "";
  return frame::runEntityForm(rt, incFormEntity(rt, op), op);
}

std::vector<std::pair<std::string, std::string>> incOfferChoices(Runtime& rt) {
  // A validated record can only be cancelled. Another can be validated once it has an account, or
  // when its type carries 'C' and needs none. An empty list means there is nothing to ask.
  if (hasFlag(incBuf(rt).str("STARE"), 'V')) return {{"Invalidare", "I"}};
  if (!incBuf(rt).trimmed("CONTCR").empty() || hasFlag(incBuf(rt).str("FL"), 'C')) return {{"Validare", "V"}};
  return {};
}

std::string incChooseOffer(Runtime& rt, const std::vector<std::pair<std::string, std::string>>& choices) {
  std::vector<std::string> buttons;
  for (const auto& c : choices) buttons.push_back(c.first);
  const int k = frame::askOptions(rt, "", "VALIDARE/INVALIDARE", {}, buttons, 1);
  // The answer counts from 1. Anything outside the list, such as leaving the question, gives an
  // empty action.
  return k >= 1 && size_t(k) <= choices.size() ? choices[size_t(k) - 1].second : std::string();
}

bool incOfferValidate(Runtime& rt, const std::string& action) {
  const frame::Entity& e = incEntity(rt);
  // Remembered because the validation may leave the table on another record; without the return
  // the browse would stand on the wrong row.
  const uint32_t rec = frame::entityTable(rt, e).recno();
  incValid(rt, action == "V" ? kValidate : kCancel);
  // The row shows the state the validation left.
  if (frame::browseWindow(rt, e).valid()) frame::entityTable(rt, e).goTo(rec);
  return true;
}

std::string incDeleteRefusal(Runtime& rt) {
  const std::string journal = incBuf(rt).str("NRJUR"), sheet = incBuf(rt).str("NRFILA");
  if (incBuf(rt).str("TIPIP") == "S") {
    Value archived = shell::lPerArhiva(rt, incBuf(rt).date("DATA"));
    // For a balance the next sheet is tested, not its own: incExSold would find the very record
    // being deleted and refuse every time.
    if (incExUrmSold(rt, journal, sheet)) return "Fila urmatoare este inchisa, STERGERE INTERZISA !";
    if (archived.isLogical() && archived.asBool()) return "Data <= data arhiva. STERGERE INTERZISA !";
    return "";
  }
  // For a receipt or payment the sheet itself must be open, and the record not validated.
  if (incExSold(rt, journal, sheet)) return "Fila este inchisa, STERGERE INTERZISA !";
  if (hasFlag(incBuf(rt).str("STARE"), 'V'))
    return std::string(incBuf(rt).str("TIPIP") == "I" ? "Incasare" : "Plata") + " validata, STERGERE INTERZISA !";
  return "";
}

std::string valEdit(Runtime& rt) {
  const auto choices = incOfferChoices(rt);
  return choices.empty() ? std::string() : incChooseOffer(rt, choices);
}

// The result is a code: "V" validate, "C" continue, "I" ignore, "A" abandon. In a spread
// "Continuare" takes the place of "Validare" when the record has no account, so the user can still
// go on to the next document.
std::string valAdd(Runtime& rt, bool spread) {
  std::vector<std::string> buttons, codes;
  if (!incBuf(rt).trimmed("CONTCR").empty() || hasFlag(incBuf(rt).str("FL"), 'C')) {
    buttons.push_back("Validare");
    codes.push_back("V");
  } else if (spread) {
    buttons.push_back("Continuare");
    codes.push_back("C");
  }
  if (spread) {
    buttons.push_back("Ignora ");
    codes.push_back("I");
    buttons.push_back("Abandon");
    codes.push_back("A");
  }
  // A single record that cannot be validated leaves no choice, so it continues without a question.
  if (buttons.empty()) return "C";
  const int k = frame::askOptions(rt, "", "VALIDARE/INVALIDARE", {}, buttons, 1);
  // Leaving the question counts as "A" here, where incChooseOffer gives an empty text.
  return k >= 1 && size_t(k) <= codes.size() ? codes[size_t(k) - 1] : std::string("A");
}

namespace {

// This screen's refusal of an edit overtaken by another user.
constexpr const char* kIncEditAbandoned = "Modificari de alt utilizator, MODIFICARE ABANDONATA !";

// Under the record's lock, which the save then keeps: the record another
// user changed or deleted, or its sheet closed since the edit began, refuses
// the edit with this screen's own wording.
bool stillAsRead(Runtime& rt, dbf::Table& t, bool closedAtStart, const std::string& journal,
                 const std::string& sheet) {
  // Must be read before the record is locked: it tells which locks belong to the caller and have
  // to survive a refusal.
  const bool held = t.tableLocked();
  if (!frame::recLock(rt, Value())) return false;
  // NB_UPD in the buffer is the version read when the edit began; a different one in the table
  // means another save came between. The sheet is tested for closing only if it was open at the
  // start, since an edit begun in a closed sheet is allowed.
  if (!t.deleted() && Fields{t}.num("NB_UPD") == incBuf(rt).num("NB_UPD") &&
      (closedAtStart || !incExSold(rt, journal, sheet)))
    return true;
  // Under a table lock the record locks are released one by one and the table stays locked;
  // otherwise all the locks are released.
  if (held) {
    for (uint32_t r : t.lockedRecords()) t.unlockRecord(r);
  } else {
    t.unlockAll();
  }
  frame::showError(rt, kIncEditAbandoned);
  return false;
}

}  // namespace

void incEdit(Runtime& rt) {
  frame::Entity e = incEntity(rt);
  dbf::Table& t = frame::entityTable(rt, e);
  frame::entityRead(rt, e);
  IncFormState& fs = formState(rt);
  // The state is kept for the whole session, so what an earlier form left in it is cleared before
  // this record's values are set.
  fs = {};
  // A balance is not edited; after the message it is shown for viewing.
  if (incBuf(rt).str("TIPIP") == "S") {
    frame::showError(rt, "Modificare sold INTERZISA !");
    incGets(rt, 'V');
    return;
  }
  incInitializare(rt);
  // Taken before the form opens, to compare after the save: journal, sheet, date, model and
  // centre. documentOffer is told whether these five are unchanged.
  const std::string kept = incBuf(rt).str("NRJUR") + incBuf(rt).str("NRFILA") + xb::dtos(incBuf(rt).date("DATA")) +
                           incBuf(rt).str("MODEL") + incBuf(rt).str("CENTDOC");
  const std::string journal = incBuf(rt).str("NRJUR"), sheet = incBuf(rt).str("NRFILA");
  fs.closed = incExSold(rt, journal, sheet);
  // Copied from the shared form state, so that the check after the form uses the answer from the
  // start of the edit.
  const bool closedAtStart = fs.closed;
  if (!incGets(rt, 'E')) return;
  const uint32_t rec = t.recno();
  // The order is lock, compare, save: checking without the lock would leave room for another
  // user's change before the save.
  if (!stillAsRead(rt, frame::entityTable(rt, e), closedAtStart, journal, sheet)) return;
  if (!frame::entitySaveEdit(rt, e)) return;
  t.goTo(rec);
  if (incBuf(rt).str("NRJUR") != journal) {
    // The record went to another journal: the browse stays on the old one, on the sheet it left.
    t.setOrder(1);
    // Looks for the first record left in the old sheet, or the next one in the journal. If the
    // journal has nothing from there on, its last record is taken through the "\x7f" key.
    t.seek(journal + sheet, true);
    if (t.eof() || Fields{t}.str("NRJUR") != journal) {
      t.seek(journal + "\x7f", true);
      t.skip(-1);
    }
    if (const frame::Window w = frame::browseWindow(rt, e); w.valid())
      frame::fwRefreshPos(rt, w, t.eof() ? 0 : t.recno(), false);
    return;
  }
  const std::string now = incBuf(rt).str("NRJUR") + incBuf(rt).str("NRFILA") + xb::dtos(incBuf(rt).date("DATA")) +
                          incBuf(rt).str("MODEL") + incBuf(rt).str("CENTDOC");
  if (incBuf(rt).str("NRJUR") + incBuf(rt).str("NRFILA") + xb::dtos(incBuf(rt).date("DATA")) ==
      now.substr(0, incBuf(rt).str("NRJUR").size() + incBuf(rt).str("NRFILA").size() + 8)) {
    frame::documentOffer(rt, incDocument(rt), now == kept);
  }
}

void incDelete(Runtime& rt) {
  // Nothing but the question is shown while it is asked.
  frame::documentDelete(rt, incDocument(rt), [](Runtime&) { return std::vector<frame::Window>(); });
}

}  // namespace payments
