// The line buffer: the document it belongs to, read, initialise and write,
// the article and the lot it takes its prices from.
#include <cstdlib>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/icm/icmlib.h"
#include "goods/icm/optva.h"
#include "goods/nomm/nomm.h"
#include "invoices/facr/facr.h"
#include "invoices/valid/xf.h"
#include "partners/stockplaces.h"
#include "receipts/lotmlib.h"
#include "receipts/tran/tran.h"
#include "scripts/gcmd.h"
#include "shell/docs/docs.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;
using frame::Fields;

using frame::tableOf;

// The values of the lot the line takes, cleared when none.
void clearLot(Runtime& rt) {
  for (const char* v : {"FACR_STOC", "FACR_LPUINI", "FACR_LPULIV", "FACR_LPUVIN"}) rt.setVar(v, num(0));
  // The blank FACR_TIPLOT and FACR_TIPGEST have an effect of their own: pricesFromBuffer then
  // takes lot type 'C' and treats the line as not retail.
  for (const char* v : {"FACR_TIPL", "FACR_CENTST", "FACR_TIPLOT", "FACR_TIPGEST"}) rt.setVar(v, str(""));
}

// The catalogue's view of the buffer's article (the goods table left on it).
bool articleOf(Runtime& rt, const LineHeader& h, LineArticle* a) {
  // On false the caller's LineArticle is left untouched. The lookup goes by FACR_CODMAT, so that
  // variable has to be set first.
  if (!goods::vfNomm(rt, frame::varText(rt, "FACR_CODMAT"), nullptr, nullptr)) return false;
  dbf::Table* n = tableOf(rt, "nomm");
  if (!n || n->eof()) return false;
  Fields g{*n};
  a->currency = g.trimmed("MONEDA");
  a->pvinv = g.num("PVINV");
  a->pvin = g.num("PVIN");
  // The rate in force at the document's date wins over the article's own TVA and TVAPOZ, which
  // serve only when no such rate is found.
  goods::RateInForce r = goods::rateInForce(rt, h.date, g.str("TVAPOZ"));
  a->vatRate = r.found ? r.rate : g.num("TVA");
  a->vatType = r.found ? r.type : g.str("TVAPOZ");
  a->acz = g.num("ACZ");
  // ICM and ACC are read as text here; atof takes the leading number, and a blank field gives 0.
  a->tax = std::atof(g.trimmed("ICM").c_str());
  a->taxExcise = std::atof(g.trimmed("ACC").c_str());
  if (dbf::Table* grm = tableOf(rt, "grm")) {
    // The group table's order is put back after the seek, though its record has moved. A missing
    // or deleted group leaves both group markups at their defaults.
    const size_t order = grm->order();
    if (grm->indexCount() >= 1) grm->setOrder(1);
    if (grm->seek(g.str("GRUPA")) && !grm->deleted()) {
      a->groupMarkupG = Fields{*grm}.num("ADCG");
      a->groupMarkupD = Fields{*grm}.num("ADCD");
    }
    grm->setOrder(order);
  }
  return true;
}

// Cuts the header down to what the price rules take; the exempt class comes from the 'a' part of
// OPTVA.
LineDocument documentOf(const LineHeader& h) {
  LineDocument d;
  d.currency = xb::trimmed(h.currency);
  d.rate = h.rate;
  d.vat = h.vat;
  d.exempt = exemptClass(goods::optvaPart('a', h.optva));
  return d;
}

// The hook after a change of article or lot, from the second change on.
struct ChangeCount {
  // Kept in the runtime's state, so the count runs on from one line to the next until newLineForm
  // clears it.
  int changes = 0;
};
void articleOrLotChanged(Runtime& rt) {
  // The count rises even when no RFACR script exists. On a new line, accepting the article makes
  // it 1 and nothing runs; choosing the lot makes it 2 and the script is run.
  if (++rt.state<ChangeCount>().changes >= 2 && scripts::gcmdAvailable(rt, "RFACR ")) scripts::gcmdExec(rt, "RFACR ");
}

}  // namespace

// Has to be called before the first article of each line. Otherwise the count of the line before
// carries over and the first change already runs RFACR.
void newLineForm(Runtime& rt) { rt.state<ChangeCount>().changes = 0; }

// Reads the row the `fac` table stands on, without seeking. At end of file or on a deleted row it
// returns a default header with found false, which callers have to test or be able to work with.
LineHeader currentHeader(Runtime& rt) {
  LineHeader h;
  dbf::Table* t = tableOf(rt, "fac");
  if (!t || t->eof() || t->deleted()) return h;
  Fields f{*t};
  h.found = true;
  h.journal = f.str("NRJUR");
  h.type = f.str("TIP");
  h.number = f.str("NRFAC");
  h.state = f.str("STARE");
  h.partner = f.str("TIPBENEF") + f.str("CODBENEF");
  h.optva = f.str("OPTVA");
  h.currency = f.str("MONEDA");
  h.reference = f.str("NRSEC");
  h.centre = f.str("CENTDOC");
  h.date = f.date("DATAFAC");
  h.rate = f.num("CURS");
  // FACTVA may be absent from the table's structure; the document then counts as one without VAT.
  h.vat = t->fieldIndex("FACTVA") >= 0 && t->getLogical(size_t(t->fieldIndex("FACTVA")));
  h.version = int(f.num("NB_UPD"));
  // The header's screen holds its flags; elsewhere (the output lots, a
  // script) they are the document type's.
  h.flags = facTypeFlags(rt);
  return h;
}

LineFlags bufferFlags(Runtime& rt) { return lineFlags(frame::varText(rt, "FACR_FL")); }

// Puts into the buffer what later steps rely on: the version for headerUnchanged, the flags for
// bufferFlags and the rate for pricesFromBuffer. Without a current header it returns false and
// leaves those variables as they were.
bool readHeader(Runtime& rt) {
  LineHeader h = currentHeader(rt);
  if (!h.found) return false;
  // The header's buffer, when the header's screen holds one, is the version read.
  rt.setVar("FACR_FAC_NB_UPD", num(rt.isVariable("FAC_NB_UPD") ? frame::varNumber(rt, "FAC_NB_UPD") : h.version));
  rt.setVar("FACR_FAC_STARE", str(h.state));
  rt.setVar("FACR_FL", str(h.flags));
  rt.setVar("FACR_CURS", Value::number(h.rate, 0, 6));
  return true;
}

// Compares the row's NB_UPD now with the one readHeader stored, so readHeader must have run
// before. A header that has gone counts as changed.
bool headerUnchanged(Runtime& rt) {
  LineHeader h = currentHeader(rt);
  return h.found && h.version == int(frame::varNumber(rt, "FACR_FAC_NB_UPD"));
}

// Counterpart of pricesToBuffer. A price field added to one has to be added to the other, or its
// calculated value is lost. The lot type, the retail mark and the rate are inputs only and are not
// written back.
LinePrices pricesFromBuffer(Runtime& rt) {
  LinePrices p;
  const std::string t = frame::varText(rt, "FACR_TIPLOT");
  p.lotType = t.empty() || t[0] == ' ' ? 'C' : t[0];
  // Only the start of the store type counts: "MA1" would be retail, "CMA" would not.
  p.retail = frame::varText(rt, "FACR_TIPGEST").rfind("MA", 0) == 0;
  p.rate = frame::varNumber(rt, "FACR_CURS");
  p.cant = frame::varNumber(rt, "FACR_CANT");
  p.pucont = frame::varNumber(rt, "FACR_PUCONT");
  p.puini = frame::varNumber(rt, "FACR_PUINI");
  p.puliv = frame::varNumber(rt, "FACR_PULIV");
  p.puvin = frame::varNumber(rt, "FACR_PUVIN");
  p.pudol = frame::varNumber(rt, "FACR_PUDOL");
  p.tvan = frame::varNumber(rt, "FACR_TVAN");
  p.icm = frame::varNumber(rt, "FACR_ICM");
  p.acc = frame::varNumber(rt, "FACR_ACC");
  p.tvapoz = frame::varText(rt, "FACR_TVAPOZ");
  p.lpuini = frame::varNumber(rt, "FACR_LPUINI");
  p.lpuliv = frame::varNumber(rt, "FACR_LPULIV");
  p.lpuvin = frame::varNumber(rt, "FACR_LPUVIN");
  p.puadliv = frame::varNumber(rt, "FACR_PUADLIV");
  p.adliv = frame::varNumber(rt, "FACR_ADLIV");
  p.advin = frame::varNumber(rt, "FACR_ADVIN");
  p.puicm = frame::varNumber(rt, "FACR_PUICM");
  p.rabat = frame::varNumber(rt, "FACR_RABAT");
  p.vliv = frame::varNumber(rt, "FACR_VLIV");
  p.vvin = frame::varNumber(rt, "FACR_VVIN");
  p.vrabat = frame::varNumber(rt, "FACR_VRABAT");
  p.vdol = frame::varNumber(rt, "FACR_VDOL");
  return p;
}

// The decimals differ by kind: quantity 3, currency price 4, the percentages in FACR_TVAN,
// FACR_ICM and FACR_ACC none, the other prices, markups and values 2.
void pricesToBuffer(Runtime& rt, const LinePrices& p) {
  auto put = [&](const char* v, double x, int dec) { rt.setVar(v, Value::number(x, 0, dec)); };
  put("FACR_CANT", p.cant, 3);
  put("FACR_PUCONT", p.pucont, 2);
  put("FACR_PUINI", p.puini, 2);
  put("FACR_PULIV", p.puliv, 2);
  put("FACR_PUVIN", p.puvin, 2);
  put("FACR_PUDOL", p.pudol, 4);
  put("FACR_TVAN", p.tvan, 0);
  put("FACR_ICM", p.icm, 0);
  put("FACR_ACC", p.acc, 0);
  rt.setVar("FACR_TVAPOZ", str(frame::padded(p.tvapoz, 3)));
  put("FACR_LPUINI", p.lpuini, 2);
  put("FACR_LPULIV", p.lpuliv, 2);
  put("FACR_LPUVIN", p.lpuvin, 2);
  put("FACR_PUADLIV", p.puadliv, 2);
  put("FACR_ADLIV", p.adliv, 2);
  put("FACR_ADVIN", p.advin, 2);
  put("FACR_PUICM", p.puicm, 2);
  put("FACR_RABAT", p.rabat, 2);
  put("FACR_VLIV", p.vliv, 2);
  put("FACR_VVIN", p.vvin, 2);
  put("FACR_VRABAT", p.vrabat, 2);
  put("FACR_VDOL", p.vdol, 2);
}

// Recalculates the line in place: buffer to LinePrices, facrCalcul, and back. The lot variables
// must be filled beforehand, as they decide the lot type and the retail mark.
void facrCalculBuffer(Runtime& rt) {
  LinePrices p = pricesFromBuffer(rt);
  // By name from a script the flags are the document's, not a line operation's.
  const LineHeader h = currentHeader(rt);
  // The flags are taken from the current header row, else from the document type when FAC_FL
  // exists, and only then from the line's own FACR_FL.
  const bool header = h.found || rt.isVariable("FAC_FL");
  facrCalcul(p, lineFlags(header ? (h.found ? h.flags : facTypeFlags(rt)) : frame::varText(rt, "FACR_FL")));
  pricesToBuffer(rt, p);
}

// The lot's own values for the form (stock, unit, centre, provenance) from the lots' current record.
static void lotValues(Runtime& rt, dbf::Table& lot) {
  Fields l{lot};
  // Stock is inputs less outputs, for instance 10.5 - 3.25 = 7.25. Rounding to three decimals
  // removes the binary residue of the subtraction.
  rt.setVar("FACR_STOC", Value::number(xb::roundHalfAway(l.num("STOCI") - l.num("IESIRI"), 3), 0, 3));
  std::string unit = frame::varText(rt, "FACR_UM2");
  // With a conversion factor the caption reads like "CUT = 12.000 KG", the number padded to ten
  // places. FACR_UM2 must already hold the article's unit, since it ends the caption.
  if (l.num("FCTCV") != 0)
    unit = l.str("UMAMB") + " = " + xb::formatNumber(l.num("FCTCV"), 10, 3) + " " + frame::varText(rt, "FACR_UM2");
  rt.setVar("FACR_UM", str(unit));
  rt.setVar("FACR_CENTST", str(l.str("CENTLOT")));
  rt.setVar("FACR_TIPL", str(receipts::tranProv(l.str("TIP"))));
  // These two feed pricesFromBuffer, so lotValues has to run before the prices are read from the
  // buffer.
  rt.setVar("FACR_TIPLOT", str(l.str("TIP")));
  rt.setVar("FACR_TIPGEST", str(l.str("TIPGEST")));
}

// The lot of the buffer: the lots' record, or null.
static dbf::Table* seekLot(Runtime& rt) {
  // The key is receipt, article and store joined without separators, looked up in the first order.
  // The caller's order is restored, but the table stays on the lot found, and callers read their
  // values from that current record.
  dbf::Table* lots = tableOf(rt, "lotm");
  if (!lots) return nullptr;
  const size_t order = lots->order();
  if (lots->indexCount() >= 1) lots->setOrder(1);
  const bool found = lots->seek(frame::varText(rt, "FACR_NRTRAN") + frame::varText(rt, "FACR_CODMAT") + frame::varText(rt, "FACR_GEST")) &&
                     !lots->deleted();
  lots->setOrder(order);
  return found ? lots : nullptr;
}

// Completes a buffer whose fields are already loaded with what the line itself does not store:
// header values, unit, lot values and calculated prices.
void facrAfterRead(Runtime& rt) {
  // The header once for the buffer: a view stepping through the lines reads it with the first.
  if (rt.getVarOr("FACR_FAC_STARE").isNil()) readHeader(rt);
  // The article's unit and the lot's values.
  std::string unit = "   ";
  if (goods::vfNomm(rt, frame::varText(rt, "FACR_CODMAT"), nullptr, nullptr))
    if (dbf::Table* n = tableOf(rt, "nomm")) unit = Fields{*n}.str("UM");
  rt.setVar("FACR_UM2", str(unit));
  rt.setVar("FACR_UM", str(unit));
  // Cleared before the search, so that a line whose lot is missing does not show the stock and
  // prices of the line read before it.
  clearLot(rt);
  if (dbf::Table* lot = seekLot(rt)) {
    lotValues(rt, *lot);
    Fields l{*lot};
    rt.setVar("FACR_LPUINI", Value::number(l.num("PINI"), 0, 2));
    rt.setVar("FACR_LPULIV", Value::number(l.num("PLIV"), 0, 2));
    rt.setVar("FACR_LPUVIN", Value::number(l.num("PVIN"), 0, 2));
  }
  // Comes after the lot's values, because the calculation reads FACR_TIPLOT, FACR_TIPGEST and the
  // FACR_LPU prices.
  facrCalculBuffer(rt);
  if (bufferFlags(rt).has('o')) runFacrd(rt, "<");
}

// Reads the line from its own table, or, for a return with the return table ready, copies the
// fields of the same name from there. Fields which that table lacks keep their present buffer
// value.
void facrRead(Runtime& rt, bool fromReturns) {
  const frame::Entity& e = facrEntity(rt);
  if (!fromReturns || !returnTable(rt).ready()) return frame::entityRead(rt, e);
  dbf::Table& w = returnTable(rt).table().table();
  dbf::Table& own = frame::entityTable(rt, e);
  for (size_t i = 0; i < own.fieldCount(); ++i) {
    const std::string name = own.field(i).name;
    const int at = w.fieldIndex(name);
    if (at < 0) continue;
    const std::string var = frame::bufferVar(e, name);
    // The type and decimals come from the return table's field, not from the line table's.
    // Whatever is neither numeric nor date is passed as text.
    switch (w.field(size_t(at)).type) {
      case dbf::FieldType::Numeric:
        rt.setVar(var, Value::number(w.getNumber(size_t(at)), 0, w.field(size_t(at)).decimals));
        break;
      case dbf::FieldType::Date: rt.setVar(var, Value::date(xb::dateFromDtos(w.getDate(size_t(at))))); break;
      default: rt.setVar(var, str(w.getString(size_t(at))));
    }
  }
  facrAfterRead(rt);
}

// Prepares an empty line tied to the current document. The entity's own initial values come first,
// since the assignments below override some of them.
void facrInit(Runtime& rt) {
  const frame::Entity& e = facrEntity(rt);
  frame::entityInit(rt, e, false);
  LineHeader h = currentHeader(rt);
  rt.setVar("FACR_TIP", str(h.type));
  rt.setVar("FACR_NRFAC", str(h.number));
  rt.setVar("FACR_UM", str("   "));
  rt.setVar("FACR_UM2", str("   "));
  for (const char* v : {"FACR_DESC2", "FACR_DESC3", "FACR_DESC4"}) rt.setVar(v, str(""));
  clearLot(rt);
  // With "1" on the header and "2" on the line, equal captions give new lines the header's centre.
  LineFlags f = lineFlags(h.flags);
  if (f.has('2') && f.has('1') && !xb::trimmed(h.centre).empty() &&
      shell::docs::getCentru(rt, "CENTRU_V", false) == shell::docs::getCentru(rt, "CENTRU_LV", false))
    rt.setVar("FACR_CENTLOT", str(h.centre));
  facrCalculBuffer(rt);
}

void facrWrite(Runtime& rt) { frame::entityWrite(rt, facrEntity(rt)); }

// Expects the code in FACR_CODMAT. It copies the article's description, group and unit into the
// buffer, reprices the line through articleAccepted, and only then runs the scripts, so they see
// the new prices.
void acceptArticle(Runtime& rt) {
  LineHeader h = currentHeader(rt);
  LineArticle a;
  LinePrices p = pricesFromBuffer(rt);
  const LineFlags f = bufferFlags(rt);
  if (!articleOf(rt, h, &a)) {
    // An unknown article clears the prices and rates.
    LinePrices blank;
    blank.rate = p.rate;
    blank.cant = p.cant;
    pricesToBuffer(rt, blank);
    return;
  }
  dbf::Table* n = tableOf(rt, "nomm");
  Fields g{*n};
  // A blank DESCR falls back to the article's name in DENUM.
  rt.setVar("FACR_DESCR", str(xb::trimmed(g.str("DESCR")).empty() ? g.str("DENUM") : g.str("DESCR")));
  rt.setVar("FACR_GRUPA", str(g.str("GRUPA")));
  // FACR_UM2 keeps the plain unit, while FACR_UM is the caption that lotValues may later replace
  // with a conversion.
  rt.setVar("FACR_UM2", str(g.str("UM")));
  rt.setVar("FACR_UM", str(g.str("UM")));
  articleAccepted(p, f, documentOf(h), a);
  pricesToBuffer(rt, p);
  articleOrLotChanged(rt);
  if (f.has('g') && scripts::gcmdAvailable(rt, "FACRL_")) scripts::gcmdExec(rt, "FACRL_", "LOT_ALES");
}

// Returns "" when the lot is accepted, else the text to show. Store, receipt and lot are tested in
// that order, so the message names the first one that is missing. A refusal clears the lot's
// values but leaves the line's prices alone.
std::string chooseLot(Runtime& rt) {
  const std::string store = frame::varText(rt, "FACR_GEST"), receipt = frame::varText(rt, "FACR_NRTRAN");
  auto fail = [&](const char* text) {
    clearLot(rt);
    return std::string(text);
  };
  if (!partners::vfGest(rt, store)) return fail("Gestiune INEXISTENTA !");
  if (!receipts::vfTran(rt, receipt, 1, nullptr, nullptr)) return fail("Receptie INEXISTENTA !");
  dbf::Table* lot = seekLot(rt);
  if (!lot) return fail("Lot de stoc INEXISTENT !");
  LineHeader h = currentHeader(rt);
  LineArticle a;
  articleOf(rt, h, &a);
  // The lot is sought afresh after the article and rate lookups, so the fields below are read from
  // its record wherever those lookups left the tables.
  lot = seekLot(rt);
  if (!lot) return fail("Lot de stoc INEXISTENT !");
  Fields l{*lot};
  LineLot lt;
  const std::string type = l.str("TIP");
  lt.type = type.empty() || type[0] == ' ' ? 'C' : type[0];
  lt.storeType = l.str("TIPGEST");
  lt.pini = l.num("PINI");
  lt.pliv = l.num("PLIV");
  lt.pvin = l.num("PVIN");
  lt.pcont = l.num("PCONT");
  // Must precede pricesFromBuffer: the lot type and the retail mark of p come from the variables
  // set here.
  lotValues(rt, *lot);
  LinePrices p = pricesFromBuffer(rt);
  lotChosen(p, bufferFlags(rt), documentOf(h), a, lt, a.vatType);
  pricesToBuffer(rt, p);
  articleOrLotChanged(rt);
  return "";
}

}  // namespace invoices
