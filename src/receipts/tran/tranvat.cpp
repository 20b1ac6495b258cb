// The header's VAT rules: the supplier's VAT-on-collection mark, the VAT
// operations the header may take, the header loaded from an electronic
// invoice, and the warnings after an accepted form.
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/icm/optva.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranrec.h"
#include "shell/period.h"
#include "shell/tvai.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using xb::make::str;
using xb::make::textOf;

namespace {

using namespace headerbuf;
// A blank date (0) counts as year 0, so it falls before any year limit; otherwise dtos gives the
// digits "20121231" and the first four make 2012.
int yearOf(int64_t d) { return d ? std::stoi(xb::dtos(d).substr(0, 4)) : 0; }

// The firm's record, when the reference names one.
std::string firmType(Runtime& rt, const std::string& code) {
  frame::OpenTables tables(rt);
  xdb::Area* a = frame::areaOf(rt, "firm");
  if (!a) {
    if (!tables.tryUse("firm", "S")) return "";
    a = frame::areaOf(rt, "firm");
  }
  // The table may already be in use by the caller, so its record and order are noted here and put
  // back before the return.
  dbf::Table& t = *a->table;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  if (t.indexCount() >= 1) t.setOrder(1);
  std::string type;
  // The seek is exact on the code padded to 7 characters. An unknown firm and a deleted one both
  // give an empty type, so neither can show the "&" that ptvaiPart looks for.
  if (t.seek(frame::padded(code, 7), false) && !t.deleted()) type = frame::fieldText(t, "TIP");
  t.setOrder(order);
  t.goTo(rec);
  return type;
}

// Holds one answer only, keyed by partner, date and company status. Asking for another partner
// replaces it, so going back to the first one computes the mark again.
struct MarkCache {
  std::string partner, company;
  int64_t date = -1;
  std::string mark;
};

}  // namespace

// Settles the mark by the cheap cases first: a partner that is not a firm, a firm whose type holds
// "&", a company status without rules. Only then is partnerMark asked. A blank mark is a single
// space, not an empty string.
std::string ptvaiPart(Runtime& rt, const std::string& type, const std::string& code, int64_t date,
                      std::string* message, const std::string& family) {
  const int64_t at = date ? date : shell::dataCurenta(rt);
  // The year 2013 splits the answers: for a partner that is not a firm, 31.12.2012 gives " " and
  // 01.01.2013 gives "N". A date of 0 is first replaced by the current date.
  const bool before2013 = yearOf(at) < 2013;
  if (xb::alltrim(type) != "F") return before2013 ? " " : "N";
  if (firmType(rt, code).find('&') != std::string::npos) return before2013 ? " " : "&";
  std::string error;
  const std::string company = shell::getSTvaiSoc(rt, at, &error);
  Value rows = shell::getAtvaiR(rt, family, company);
  // Without rules for the company's status in this family there is nothing to look up, so the mark
  // stays blank and the remembered answer is left as it was.
  if (!rows.isArray() || frame::itemsOf(rows).empty()) return " ";
  MarkCache& c = rt.state<MarkCache>();
  const std::string partner = xb::trimmed(type) + "-" + xb::trimmed(code);
  // A repeated question is answered here, before the warning below, so the same partner, date and
  // status do not warn again while this entry stands.
  if (c.partner == partner && c.date == at && c.company == company) return c.mark;
  std::string why;
  const std::string mark = partnerMark(rt, "F", code, at, &why);
  if (message) *message = why;
  if (!why.empty()) frame::showWarning(rt, why, 5);
  c = {partner, company, at, mark};
  return mark;
}

// Works on the header buffer: the supplier's mark goes into TVAIFURN, and with "J" in the flags
// the permitted operations go into XR_LOPTVA. The caller's operation changes only on the last
// path; every earlier return leaves it as given.
bool tranLoptva(Runtime& rt, bool recompute, std::string& operation) {
  if (!recompute) return true;
  const std::vector<std::string> allowed = goods::allowedOptva(rt, "I");
  bool collection = false;
  for (const std::string& o : allowed)
    if (o.find("Iz") != std::string::npos || o.find("Ix") != std::string::npos) collection = true;
  // When no allowed operation contains "Iz" or "Ix", the collection rules do not matter, and
  // neither the mark nor the operation is recomputed.
  if (!collection) return true;
  std::string message;
  const std::string company = shell::getSTvaiSoc(rt, tranBuf(rt).date("DATAINT"), &message);
  const bool j = headerFlags(rt).find('J') != std::string::npos;
  if (!message.empty()) {
    frame::showError(rt, message);
    // An empty array replaces the list of an earlier call, which would otherwise stay in force
    // after the company's status could not be settled.
    if (j) rt.setVar("XR_LOPTVA", Value::newArray());
    return false;
  }
  std::string mark = tranBuf(rt).trimmed("TVAIFURN");
  std::string why;
  mark =
      ptvaiPart(rt, tranBuf(rt).trimmed("TIPFURN"), tranBuf(rt).trimmed("FURNIZOR"), tranBuf(rt).date("DATADOC"), &why);
  tranBuf(rt).put("TVAIFURN", str(frame::padded(mark, 1)));
  if (j) {
    const std::vector<std::string> list = shell::getLOpTva(rt, "MR", company, str(mark), allowed, "G");
    Value v = Value::newArray();
    for (const std::string& s : list) v.arrayPtr()->items.push_back(str(s));
    rt.setVar("XR_LOPTVA", v);
  }
  operation = goods::firstOptva(rt, "I");
  return true;
}

// Finds the invoice in f6 by the header's ID_INC, checks it against the layout and only then fills
// the buffer. A blank id is not an error: the header is simply left as typed.
bool xEfac(Runtime& rt, char layout) {
  const std::string id(xb::alltrim(tranBuf(rt).trimmed("ID_INC")));
  if (id.empty()) return true;
  frame::OpenTables tables(rt);
  xdb::Area* a = frame::areaOf(rt, "f6");
  if (!a && tables.tryUse("f6", "S")) a = frame::areaOf(rt, "f6");
  dbf::Table* t = a ? a->table.get() : nullptr;
  bool found = false;
  if (t) {
    const uint32_t rec = t->recno();
    const size_t order = t->order();
    if (t->indexCount() >= 1) t->setOrder(1);
    found = t->seek(id, false) && !t->deleted();
    if (!found) {
      t->setOrder(order);
      t->goTo(rec);
    } else {
      // Only the order is put back here. The record must stay on the invoice found, because the f6
      // reader below takes its fields from the current record.
      t->setOrder(order);
    }
  }
  auto f6 = [&](const char* name) -> Value {
    // A field the table does not have, like a table that could not be opened, reads as a nil value
    // instead of failing.
    const int f = t ? t->fieldIndex(name) : -1;
    return f >= 0 ? xdb::fieldValue(*t, size_t(f)) : Value();
  };
  // An unknown id also empties what an earlier invoice may have filled in, and the document date
  // falls back to the receipt's date.
  if (!found) {
    for (const char* c : {"FURNIZOR", "FDSCAD", "MONEDA"}) tranBuf(rt).put(c, str(""));
    tranBuf(rt).put("FDSCAD", Value::date(0));
    for (const char* c : {"VAL", "TVA", "VALDOL", "VALVAMA", "TVAVAMA"}) tranBuf(rt).put(c, Value::number(0, 9, 2));
    tranBuf(rt).put("FDOC", str(" "));
    tranBuf(rt).put("NRDOC", str(std::string(19, ' ')));
    tranBuf(rt).put("DATADOC", tranBuf(rt).value("DATAINT"));
    frame::entityTable(rt, cur(rt));
    return frame::refuseField(rt, "Id incarcare negasit");
  }
  const std::string currency(xb::alltrim(textOf(f6("SF6D1"))));
  std::string refusal;
  // A blank currency stands for lei. Layout 'C' takes only such invoices, so one in "EUR" is
  // refused with "e-Factura in EUR"; layout 'I' takes only those that name a currency.
  if (layout == 'C' && !currency.empty()) refusal = "e-Factura in " + currency;
  if (layout == 'I' && currency.empty()) refusal = "e-Factura in RON";
  // Each later check runs only while nothing has been refused, so the first reason found is the
  // one shown. The buffer is still untouched at this point.
  if (refusal.empty() && xb::alltrim(textOf(f6("SF6C2"))).empty()) refusal = "e-Factura furnizor absent";
  if (refusal.empty() && !(f6("SF6B2").isDate() && f6("SF6B2").asDate())) refusal = "e-Factura data document absent";
  if (!refusal.empty()) {
    frame::entityTable(rt, cur(rt));
    return frame::refuseField(rt, refusal);
  }
  tranBuf(rt).put("FURNIZOR", str(frame::padded(textOf(f6("SF6C2")), 7)));
  tranBuf(rt).put("FDOC", str("F"));
  tranBuf(rt).put("NRDOC", str(frame::padded(textOf(f6("SF6B1")), 19)));
  tranBuf(rt).put("DATADOC", f6("SF6B2"));
  tranBuf(rt).put("FDSCAD", f6("SF6B21"));
  if (layout == 'C') {
    tranBuf(rt).put("VAL", f6("SF6D2"));
    tranBuf(rt).put("TVA", f6("SF6D3"));
  } else {
    tranBuf(rt).put("MONEDA", str(frame::padded(currency, 3)));
    tranBuf(rt).put("VALDOL", f6("SF6D2"));
    tranBuf(rt).put("VALVAMA", f6("SF6D3"));
    tranBuf(rt).put("TVAVAMA", f6("SF6D3"));
  }
  frame::entityTable(rt, cur(rt));
  for (const char* f : {"FURNIZOR", "DATADOC", "FDSCAD", "VAL", "TVA", "VALDOL", "MONEDA", "VALVAMA", "TVAVAMA"})
    frame::redrawField(rt, cur(rt), f);
  return true;
}

// Only warns: it returns nothing, so an accepted form stays accepted whatever is found here.
void xRead(Runtime& rt) {
  auto warn = [&](const std::string& text) { frame::showWarning(rt, text, 5); };
  if (!tranBuf(rt).date("DATADOC")) warn("Data document necompletata!");
  kindWarnings(rt);
  auto month = [](int64_t d) {
    // The year is part of the comparison: "20240315" becomes "03.2024", so March 2023 and March
    // 2024 count as different months.
    const std::string s = xb::dtos(d);
    return s.substr(4, 2) + "." + s.substr(0, 4);
  };
  const int64_t in = tranBuf(rt).date("DATAINT"), doc = tranBuf(rt).date("DATADOC"),
                chel = tranBuf(rt).date("DATACHEL");
  if (in && doc && month(in) != month(doc))
    warn("Luna receptiei (" + month(in) + ") # Luna document furnizor (" + month(doc) + ")");
  if (in && chel && month(in) != month(chel))
    warn("Luna receptiei (" + month(in) + ") # Luna document furnizor chelt. (" + month(chel) + ")");
}

bool valTvai(Runtime& rt, const std::string& operation) {
  if (headerFlags(rt).find('J') == std::string::npos) return true;
  std::string message;
  const std::string company = shell::getSTvaiSoc(rt, tranBuf(rt).date("DATAINT"), &message);
  if (!message.empty()) return frame::refuseField(rt, message);
  std::string why;
  const std::optional<bool> ok =
      shell::valOpTvai(rt, "MR", company, str(tranBuf(rt).trimmed("TVAIFURN")), str(operation), "G", &why);
  // Only a definite "no" refuses the field. A "yes" and an undecided answer both pass, and a text
  // that comes with them is shown as a warning.
  if (ok.has_value() && !*ok) return frame::refuseField(rt, why.empty() ? "Operatie TVA nepermisa !" : why);
  if (!why.empty()) frame::showWarning(rt, why, 5);
  return true;
}

// Trailing blanks are dropped first, then the checks run from the collection rules to the code
// itself and last to the allowed list. An empty list restricts nothing.
bool vtranOptva(Runtime& rt, const std::string& operation) {
  const std::string code(xb::rtrim(operation));
  if (!valTvai(rt, code)) return false;
  if (!goods::optvaCheck(rt, "I", code).valid) return frame::refuseField(rt, "Operatie TVA nepermisa !");
  const std::vector<std::string> allowed = goods::allowedOptva(rt, "I");
  if (allowed.empty()) return true;
  // An allowed entry is a prefix: "Iz" accepts the code "Iz9". Blank entries are skipped, since an
  // empty prefix would match every code.
  for (const std::string& a : allowed)
    if (!xb::alltrim(a).empty() && code.rfind(std::string(xb::rtrim(a)), 0) == 0) return true;
  return frame::refuseField(rt, "Operatie TVA nepermisa !");
}

void registerTranVat(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("PTVAI_PART", [](Runtime& rt, xb::Args& a) {
    std::string message;
    const std::string ref = a.str(0);
    // The reference is a type letter, one separator and the code: "F-123" splits into "F" and
    // "123". With two characters or fewer the code is empty.
    const std::string type = ref.substr(0, 1), code = ref.size() > 2 ? ref.substr(2) : "";
    const std::string mark = ptvaiPart(rt, type, code, a[1].isDate() ? a[1].asDate() : 0, &message);
    if (a.isRef(2)) a.set(2, str(message));
    return str(mark);
  });
  reg("TRAN_LOPTVA", [](Runtime& rt, xb::Args& a) {
    std::string op = textOf(a[1]);
    const bool ok = tranLoptva(rt, a.logical(0), op);
    // The operation goes back padded to 5 characters even when the answer is false; it is then the
    // caller's own value.
    if (a.isRef(1)) a.set(1, str(frame::padded(op, 5)));
    return Value::logical(ok);
  });
  // The operation given, else the header's.
  auto operationOf = [](Runtime& rt, xb::Args& a) { return a.has(0) ? textOf(a[0]) : tranBuf(rt).trimmed("OPTVA"); };
  reg("VAL_TVAI", [operationOf](Runtime& rt, xb::Args& a) { return Value::logical(valTvai(rt, operationOf(rt, a))); });
  reg("VTRAN_OPTVA",
      [operationOf](Runtime& rt, xb::Args& a) { return Value::logical(vtranOptva(rt, operationOf(rt, a))); });
  reg("X_EFAC", [](Runtime& rt, xb::Args& a) {
    const std::string l = a.str(0);
    return Value::logical(xEfac(rt, l.empty() ? 'C' : l[0]));
  });
  // The checks after an accepted header form are the screen's own step, called from C++: several
  // screens name their form's read X_READ, and the name stays with the user files' read, which
  // the scripts of user-file windows call.
}

}  // namespace receipts
