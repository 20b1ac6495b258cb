// Return lines: the customer's earlier output lines of an article in the
// work table "FACRR", the line chosen from it, and the lines of a returned
// invoice that a return copies.
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "goods/icm/icmlib.h"
#include "invoices/facr/facr.h"
#include "partners/cf.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;
using frame::Fields;
namespace key = con::key;

using frame::tableOf;

// Fills the line buffer of the current document from an earlier output line and turns it into a
// return. One path gathers the customer's recent lines of an article in a work table, where a lot
// is sought as typed or picked from a list; the other picks a line of the invoice the header
// refers to. Both end in asReturn, which negates the quantity. The work table and the chosen row
// live in the runtime's state, so a choice made in one call of pickReturnedLine is taken up by the
// next.
int constantOr(Runtime& rt, const char* code, int def) {
  std::string error;
  Value v = partners::coFct(rt, str(code), Value(), Value(), &error);
  // An error, a non-number, zero or a negative value gives def; a fraction is cut, so 4.7 counts
  // as 4.
  return error.empty() && v.isNumber() && v.asNumber() > 0 ? int(v.asNumber()) : def;
}
// The month as a sortable number: 15 March 2024 is "20240315" as text and gives 202403.
int yearMonth(int64_t julian) {
  const std::string s = xb::dtos(julian);
  return s.size() >= 6 ? std::atoi(s.substr(0, 6).c_str()) : 0;
}

// The line copied into the buffer is the document's, with the quantity
// negated; its VAT type is checked at the document's date.
void asReturn(Runtime& rt) {
  LineHeader h = currentHeader(rt);
  // facrRead has just filled the buffer from another document's line, so its type and number must
  // give way to the current header's.
  rt.setVar("FACR_TIP", str(h.type));
  rt.setVar("FACR_NRFAC", str(h.number));
  rt.setVar("FACR_NB_UPD", num(0));
  // The VAT base and VAT are the validation's, of this document.
  rt.setVar("FACR_VBAZA", num(0));
  rt.setVar("FACR_VTVA", num(0));
  LinePrices p = pricesFromBuffer(rt);
  // Negated before facrCalcul, so the amounts are worked out for the returned quantity: 5 sold
  // becomes -5.
  p.cant = -p.cant;
  const LineFlags f = bufferFlags(rt);
  facrCalcul(p, f);
  pricesToBuffer(rt, p);
  const std::string type = xb::trimmed(frame::varText(rt, "FACR_TVAPOZ"));
  if (type.empty()) return;
  // The copied VAT type stays when its rate at this document's date is still the line's own.
  goods::RateInForce r = goods::rateInForce(rt, h.date, type);
  if (r.found && r.rate == p.tvan) return;
  // Otherwise the type with "V" after its first two characters is tried: "AB1" leads to "ABV". If
  // that rate does not match either, the type stays as copied and the user is warned.
  const std::string other = frame::padded(type.substr(0, 2) + "V", 3);
  goods::RateInForce o = goods::rateInForce(rt, h.date, other);
  if (o.found && o.rate == p.tvan) {
    rt.setVar("FACR_TVAPOZ", str(other));
    return;
  }
  frame::showWarning(rt, type + xb::formatNumber(p.tvan, 2, 0) + "% inexistent, corectati TipTVA !", 0);
}

// The row of the work table chosen from its list, taken again when its lot is typed.
struct Chosen {
  // Zero means that nothing has been chosen; otherwise a record number of the work table, valid
  // until the table is emptied.
  uint32_t rec = 0;
  std::string key;
};

}  // namespace

ReturnTable& returnTable(Runtime& rt) { return rt.state<ReturnTable>(); }

// Collects the lines for one partner and article. A repeated call with the same pair returns at
// once with the rows already gathered; another pair empties the table and fills it again.
bool ReturnTable::build(Runtime& rt, const std::string& partner, const std::string& article) {
  if (ready() && partner == partner_ && article == article_) return true;
  if (!ready()) {
    dbf::Table* lines = tableOf(rt, "facr");
    if (!lines) return false;
    dbf::Structure fields;
    for (size_t i = 0; i < lines->fieldCount(); ++i) fields.push_back(lines->field(i));
    // The document's date is in fac, not among the fields copied from facr, so it gets a column of
    // its own for the list and for the date order.
    fields.push_back(dbf::dateField("X_DATAFAC"));
    table_ = std::make_unique<receipts::WorkTable>(
        rt, "FACRR", fields, "facrr",
        std::vector<std::pair<std::string, std::string>>{{"FACRR1", "GEST+NRTRAN+DTOS(X_DATAFAC)"},
                                                         {"FACRR2", "DTOS(X_DATAFAC)"},
                                                         {"FACRR3", "TIP+NRFAC"}});
    if (!table_->ok()) {
      table_.reset();
      frame::zEnd(rt, 1, "Crearea/deschidere fisier manevra nereusita: Loturi de iesire Client");
    }
  } else {
    table_->empty();
  }
  partner_ = partner;
  article_ = article;
  // The remembered record number pointed into the previous contents.
  rt.state<Chosen>() = {};
  frame::ui(rt).showBottom("Asteptati");
  // The destructor restores the bottom line on the failing way out as well as the normal one.
  struct Bottom {
    Runtime& rt;
    ~Bottom() { frame::ui(rt).restoreBottom(); }
  } bottom{rt};
  try {
    const int wanted = constantOr(rt, "RETUR-NRLOT ", 3), months = constantOr(rt, "RETUR-NRLUNI", 3);
    Value today = rt.getVarOr("DATACURENTA");
    int64_t day = today.isDate() ? today.asDate() : 0;
    int ym = yearMonth(day);
    int y = ym / 100, m = ym % 100 - months;
    // A loop, since the span may exceed a year. February 2024 less 3 months gives m = -1, then 11
    // of 2023, so first is 202311.
    while (m < 1) {
      m += 12;
      --y;
    }
    const int first = y * 100 + m;
    dbf::Table* fac = tableOf(rt, "fac");
    dbf::Table* lines = tableOf(rt, "facr");
    dbf::Table& w = table_->table();
    const uint32_t facRec = fac->recno(), lineRec = lines->recno();
    const size_t facOrder = fac->order(), lineOrder = lines->order();
    // The partner's first character is its type and the rest its code: "C123" becomes "C-123", the
    // form compared with TIPBENEF and CODBENEF below.
    const std::string key = partner.substr(0, 1) + "-" + partner.substr(1);
    fac->setOrder(3);
    // The latest of the customer's documents first.
    int taken = 0;
    if (fac->seek(key, true)) {
      Fields f{*fac};
      while (!fac->eof() && f.str("TIPBENEF") + "-" + f.str("CODBENEF") == key) fac->skip(1);
      // The loop above stopped one row past the customer's documents, so the first step back lands
      // on the last of them.
      for (fac->skip(-1); !fac->bof() && f.str("TIPBENEF") + "-" + f.str("CODBENEF") == key; fac->skip(-1)) {
        if (fac->deleted()) continue;
        // Stopping here relies on the dates falling as the walk goes back. The count is tested per
        // document, not per line: with 3 wanted and 2 taken, an invoice with 4 matching lines is
        // still copied whole, making 6.
        if (yearMonth(f.date("DATAFAC")) < first || taken >= wanted) break;
        const std::string journal = f.str("NRJUR");
        // Only documents with "V" in their state and a journal starting with MVF or MVR supply
        // lines.
        if (f.str("STARE").find('V') == std::string::npos ||
            !(journal.rfind("MVF", 0) == 0 || journal.rfind("MVR", 0) == 0))
          continue;
        const std::string doc = f.str("TIP") + f.str("NRFAC");
        lines->setOrder(1);
        Fields l{*lines};
        for (lines->seek(doc, true); !lines->eof() && l.str("TIP") + l.str("NRFAC") == doc; lines->skip(1)) {
          if (lines->deleted() || l.str("CODMAT") != article) continue;
          w.appendBlank();
          for (size_t i = 0; i < lines->fieldCount(); ++i) {
            const dbf::FieldDesc& d = lines->field(i);
            // Fields are matched by name, so the copy does not depend on both tables having the
            // same column positions. Memo fields are left blank.
            const int at = w.fieldIndex(d.name);
            if (at < 0) continue;
            switch (d.type) {
              case dbf::FieldType::Numeric: w.putNumber(size_t(at), lines->getNumber(i)); break;
              case dbf::FieldType::Date: w.putDate(size_t(at), lines->getDate(i)); break;
              case dbf::FieldType::Logical: w.putLogical(size_t(at), lines->getLogical(i)); break;
              case dbf::FieldType::Memo: break;
              default: w.putString(size_t(at), lines->getString(i));
            }
          }
          w.putDate(size_t(w.fieldIndex("X_DATAFAC")), xb::dtos(f.date("DATAFAC")));
          ++taken;
        }
      }
    }
    w.commit();
    fac->setOrder(facOrder);
    fac->goTo(facRec);
    lines->setOrder(lineOrder);
    lines->goTo(lineRec);
  } catch (const std::exception&) {
    // Rows gathered before the failure are dropped, so no partial list is offered.
    table_->empty();
    frame::showError(rt, "Extragere nereusita Loturi de iesire Client !");
    return false;
  }
  return true;
}

// The pair is forgotten along with the table, so the next build creates the table again and resets
// the chosen row.
void ReturnTable::remove() {
  table_.reset();
  partner_.clear();
  article_.clear();
}

// Mode "D" drops the work table; any other mode builds it for the header's partner and the article
// in the buffer.
bool facrrExtClient(Runtime& rt, const std::string& mode) {
  if (mode == "D") {
    returnTable(rt).remove();
    return true;
  }
  return returnTable(rt).build(rt, currentHeader(rt).partner, frame::varText(rt, "FACR_CODMAT"));
}

// Works in two steps. With list set, the user picks a row, which is remembered while its lot is
// typed into the form; without it, the lot in the buffer is looked up and its line copied. An
// empty result means no objection, otherwise it is the message to show.
std::string pickReturnedLine(Runtime& rt, bool list) {
  LineHeader h = currentHeader(rt);
  const std::string article = frame::varText(rt, "FACR_CODMAT");
  ReturnTable& rtab = returnTable(rt);
  if (!rtab.build(rt, h.partner, article)) return "Lot inexistent !";
  dbf::Table& w = rtab.table().table();
  Chosen& chosen = rt.state<Chosen>();
  // Store and receipt number joined as the first index begins, and as Chosen keeps its key.
  const std::string typed = frame::varText(rt, "FACR_GEST") + frame::varText(rt, "FACR_NRTRAN");
  // Expects w to stand on the wanted row. The article is saved before facrRead and put back with
  // the return mark after it; asReturn comes last because it works on the values just read.
  auto take = [&] {
    const std::string code = frame::varText(rt, "FACR_CODMAT");
    facrRead(rt, true);
    rt.setVar("FACR_RETUR", Value::logical(true));
    rt.setVar("FACR_CODMAT", str(code));
    asReturn(rt);
  };
  if (!list) {
    // A lot may have gone out on several invoices. If it left in January and March and the March
    // row was picked, a seek would stop at January, so the remembered record is used.
    if (chosen.rec && chosen.key == typed) {
      w.goTo(chosen.rec);
      take();
      return "";
    }
    w.setOrder(1);
    if (!xb::trimmed(typed).empty() && w.seek(typed) && !w.deleted()) {
      take();
      return "";
    }
    // An unknown lot clears the buffer, but the return mark and the article are put back so that
    // another lot can be typed for them.
    facrInit(rt);
    rt.setVar("FACR_RETUR", Value::logical(true));
    rt.setVar("FACR_CODMAT", str(article));
    return "Lot inexistent !";
  }
  // The list, opened on the typed lot or on the latest line.
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  areas.selectArea(rtab.table().area());
  // Reads from whichever row w stands on when the window draws the cell; without dec the field is
  // shown as text.
  auto cell = [&w](const char* name, int dec = -1) {
    return [&w, name, dec](Runtime&) -> Value {
      const int i = w.fieldIndex(name);
      if (dec >= 0) return Value::number(w.getNumber(size_t(i)), 12, dec);
      return str(w.getString(size_t(i)));
    };
  };
  auto column = [&](const std::string& heading, std::function<Value(Runtime&)> value, const std::string& picture) {
    return frame::newFColumn(rt, str(heading), frame::nativeBlock(rt, std::move(value)), str(picture), str(""), Value(),
                             str(""), Value(), Value(), Value());
  };
  Value cols = Value::newArray();
  auto& it = cols.arrayPtr()->items;
  it.push_back(column(" Tip ", cell("TIP"), ""));
  it.push_back(column("NrFac ", cell("NRFAC"), ""));
  // The group is shown only on screens wider than 82 columns.
  if (frame::console(rt).maxcol() + 1 > 82) it.push_back(column("Grupa ", cell("GRUPA"), ""));
  it.push_back(column("   Data   ",
                      [&w](Runtime&) {
                        const std::string d = w.getDate(size_t(w.fieldIndex("X_DATAFAC")));
                        return str(d.size() == 8 ? d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2)
                                                 : std::string(10, ' '));
                      },
                      ""));
  it.push_back(column("Gest", cell("GEST"), ""));
  it.push_back(column("Nr.rec", cell("NRTRAN"), ""));
  it.push_back(column("  Cantitate ", cell("CANT", 3), "99999999.999"));
  it.push_back(column(" PU livrare ", cell("PULIV", 2), "999999999.99"));
  it.push_back(column(" PU vinzare ", cell("PUVIN", 2), "999999999.99"));
  Value sel = Value::newArray(frame::fileWinSel::Count);
  frame::setElement(sel, frame::fileWinSel::Area, num(rtab.table().area()));
  frame::setElement(sel, frame::fileWinSel::Column, num(1));
  frame::Window fw = frame::newFileWindow(
      rt, str("O"), Value(), Value(), Value(), Value(),
      str("Loturi de iesire pentru: " + xb::trimmed(h.partner.substr(1)) + "/" + xb::trimmed(article)), str("HELP"), cols, sel);
  frame::setKey(fw.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  frame::setKey(fw.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  w.setOrder(1);
  // Without a typed lot, or with one not found, the date order puts the latest output at the
  // bottom, where the list opens.
  if (xb::trimmed(typed).empty() || !w.seek(typed)) {
    w.setOrder(2);
    w.goBottom();
  }
  if (!w.eof()) frame::fwStartAt(fw, w.recno());
  Value r = frame::popupWindow(rt, fw);
  // Enter on an empty list chooses nothing.
  const bool picked = r.isLogical() && r.asBool() && !w.eof();
  if (picked) {
    chosen.rec = w.recno();
    chosen.key = w.getString(size_t(w.fieldIndex("GEST"))) + w.getString(size_t(w.fieldIndex("NRTRAN")));
  }
  areas.selectArea(caller);
  if (!picked) return "";
  // The line itself is not copied yet: the receipt number goes into the buffer and the store is
  // typed ahead with Enter, as if the user had entered the lot.
  rt.setVar("FACR_NRTRAN", str(w.getString(size_t(w.fieldIndex("NRTRAN")))));
  frame::typeAhead(rt, xb::trimmed(w.getString(size_t(w.fieldIndex("GEST")))), {key::Enter});
  return "";
}

// Offers the lines of the invoice named by the header's reference. Returns false, with no line
// copied, when that invoice is not found or the user picks nothing.
bool pickInvoiceLine(Runtime& rt, const LineHeader& h) {
  dbf::Table* fac = tableOf(rt, "fac");
  if (!fac) return false;
  std::string invoice;
  {
    const uint32_t rec = fac->recno();
    const size_t order = fac->order();
    fac->setOrder(5);
    // The order 5 key starts with the journal filled to five characters, hence the two spaces
    // after MVF. The invoice's key is taken before fac goes back to its own row.
    if (fac->seek("MVF  " + h.reference) && !fac->deleted()) invoice = Fields{*fac}.str("TIP") + Fields{*fac}.str("NRFAC");
    fac->setOrder(order);
    fac->goTo(rec);
  }
  if (invoice.empty()) return false;
  frame::PickList p;
  p.alias = "facr";
  p.mode = "S";
  p.title = "Factura: " + invoice;
  p.order = 1;
  p.typeChoice = false;
  p.where = [invoice](dbf::Table& t) { return Fields{t}.str("TIP") + Fields{t}.str("NRFAC") == invoice; };
  // Starts the list at the invoice's first line, while the filter above keeps other invoices'
  // lines out.
  p.position = [invoice](dbf::Table& t) { t.seek(invoice, true); };
  p.columns = {{"  Cod articol  ", "CODMAT"},
               {"Grupa ", "GRUPA"},
               {"Gest", "GEST"},
               {"Nr.rec", "NRTRAN"},
               {"  Cantitate ", "CANT", "99999999.999"},
               {" PU livrare ", "PULIV", "999999999.99"},
               {" PU vinzare ", "PUVIN", "999999999.99"}};
  p.keys.push_back({key::alt_char('V'), "Alt V      - Vizualizare lot de iesire", [](Runtime& rt) { facrView(rt); }});
  bool copied = false;
  // The line is read while the list still stands on it; asReturn waits until the list has closed.
  p.chosen = [&rt, &copied](dbf::Table&) {
    facrRead(rt);
    copied = true;
  };
  if (!frame::pickFrom(rt, p) || !copied) return false;
  asReturn(rt);
  return true;
}

}  // namespace invoices
