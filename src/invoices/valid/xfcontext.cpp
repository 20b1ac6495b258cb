// The XF_* variables of the output-document formulas and their fillers.
#include <cstdio>

#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/fields.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "invoices/fac/fac.h"
#include "invoices/valid/xf.h"
#include "partners/cf.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "partners/places.h"
#include "scripts/tdoclib.h"
#include "shell/sgr.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;
using frame::Fields;

// Rounds to two decimals with halves going away from zero: 0.125 gives 0.13 and -0.125 gives
// -0.13.
double r2(double x) { return xb::roundHalfAway(x, 2); }

using frame::tableOf;

// Kept in the Runtime rather than in XF_* variables, so it outlives the frame that declared the
// context. The running flag and the action change together; printing is also written by facInceput
// and facRind.
struct ContextState {
  bool running = false, printing = false;
  std::string action;
};

// Unit prices of the line (from facr or from its lot) and the value each gives.
struct LinePrice {
  // The variable for the unit price, the column it is read from, and the variable for quantity
  // times price.
  const char *var, *field, *valueVar;
  // True reads the column from the current lotm record, which gives 0 when the line has no lot;
  // false reads it from facr.
  bool ofLot;
};
// Drives both the declaration in xfNames and the filling in facRind, so a new row here needs no
// other change. facRind later reads back XF_VVINZ, XF_VLIV and XF_VINIT, so their rows must stay.
constexpr LinePrice kLinePrices[] = {
    {"XF_PUCMPVAL", "PACHDOL", "XF_VCMPVAL", true}, {"XF_PUINIT", "PUINI", "XF_VINIT", false},
    {"XF_PUCMP", "PACH", "XF_VCMP", true},          {"XF_PUINR", "PINR", "XF_VINR", true},
    {"XF_PULIVCAT", "PLIV", "XF_VLIVCAT", true},    {"XF_PUVINZCAT", "PVIN", "XF_VVINZCAT", true},
    {"XF_PUCONTL", "PCONT", "XF_VCONTL", true},     {"XF_PUCONT", "PUCONT", "XF_VCONT", false},
    {"XF_PULIV", "PULIV", "XF_VLIV", false},        {"XF_PULIVVAL", "PUDOL", "XF_VLIVVAL", false},
    {"XF_PUVINZ", "PUVIN", "XF_VVINZ", false},
};

// Special-regime number and partner joined and fitted to 40 at a word break.
std::string explanation(const std::string& doc, const std::string& name) {
  std::string s = xb::trimmed(doc) + " " + xb::trimmed(name);
  if (s.size() > 40) {
    // The search includes index 40, so a word that ends exactly at 40 characters is kept whole.
    // With spaces at 33 and 41 the text is cut to 33 characters. With no space, or only a leading
    // one, it is cut hard at 40, since cutting at 0 would leave nothing.
    size_t cut = s.find_last_of(' ', 40);
    s.resize(cut == std::string::npos || cut == 0 ? 40 : cut);
  }
  return xb::trimmed(s);
}

}  // namespace

// Built on the first call and then shared, so callers may keep the reference.
const std::vector<std::string>& xfNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {
        // header
        "XF_APLICATIE", "XF_JRN", "XF_NRFAC", "XF_NRREGSP", "XF_TIPFAC", "XF_FACTVA", "XF_STAREFAC", "XF_CODLISTA",
        "XF_OPTVA", "XF_LOPTVA", "XF_DATAFAC", "XF_DATASCAD", "XF_NRREF", "XF_NRCMD", "XF_CENTDOC", "XF_DELEGAT",
        "XF_CODCLIENT", "XF_TVAICLIENT", "XF_CLIENT", "XF_TIPCLIENT", "XF_CODPC", "XF_LOCC", "XF_ADR1C", "XF_ADR2C",
        "XF_JUDC", "XF_BANCAC", "XF_CONTC", "XF_CODFISC", "XF_CODRCOC", "XF_CODJUDC", "XF_CODTARAC", "XF_TARAC",
        "XF_CONTCLIENT", "XF_TOTFAC", "XF_TOTFACT", "XF_TOTDEINC", "XF_VALREV", "XF_VALREV2", "XF_VALPRV",
        "XF_INCCURS", "XF_TOTFACVAL", "XF_TOTVINZ", "XF_TOTLIV", "XF_TOTLIVVAL", "XF_TOTCONT", "XF_TOTTVA",
        "XF_TOTACZ", "XF_TOTICM", "XF_TOTACC", "XF_MONEDA", "XF_CURSSCH", "XF_TOTRABAT", "XF_EXPLICATII",
        "XF_IDINC", "XF_IDDES", "XF_EFTIP", "XF_EFSTARE", "XF_UIT", "XF_ETFAZA", "XF_ETSTARE", "XF_ETTIP",
        "XF_ETVLIV", "XF_ETMASA", "XF_EXRISCEF", "XF_EXRISCET", "XF_FILTLOT", "XF_FILTLOT0",
        // line
        "XF_CODM", "XF_DENUMM", "XF_BARCOD", "XF_NRSGR", "XF_DESCRM", "XF_OBS1", "XF_OBS2", "XF_OBS3", "XF_TIPM",
        "XF_PROV", "XF_GEST", "XF_NRREC", "XF_DATAREC", "XF_CENT", "XF_CENTSTOC", "XF_CENTLOT", "XF_CODGR",
        "XF_DENUMGR", "XF_CONTV", "XF_CONTM", "XF_METSTOC", "XF_UM", "XF_UMN", "XF_MASAN", "XF_MASAB", "XF_NC",
        "XF_CPV", "XF_RISCEF", "XF_RISCET", "XF_CANTIT", "XF_MONEDACMP", "XF_CURSCMP", "XF_CURSACT", "XF_ADCOMV",
        "XF_TVAN", "XF_TIPTVA", "XF_TVA", "XF_ACZ", "XF_ICM", "XF_ACC", "XF_VRABAT", "XF_RABAT", "XF_VBAZATVA",
        "XF_VTVA", "XF_VICM", "XF_VACZ", "XF_VACC", "XF_CODGRN", "XF_VAMAN", "XF_ICMN", "XF_ACCN", "XF_VCIST",
        // left to the formulas
        "XF_SF", "XF_SFGRUPA", "XF_NREX", "XF_SDCM", "XF_LSTOCNEG", "XF_UPD_ID", "XF_CONTI", "XF_CONTID",
        "XF_CONTE", "XF_CONTED", "XF_GESTI", "XF_GESTID", "XF_GESTE", "XF_GESTED"};
    for (int i = 1; i <= 9; ++i) {
      n.push_back("XF_LINIA" + std::to_string(i));
      n.push_back("XF_" + std::to_string(i));
    }
    // Taken from the price table, so a price cannot be filled without also being declared.
    for (const LinePrice& p : kLinePrices) {
      n.push_back(p.var);
      n.push_back(p.valueVar);
    }
    return n;
  }();
  return names;
}

void declareXf(Runtime& rt) {
  for (const std::string& n : xfNames()) rt.declarePrivate(n);
  // These two start at 0, while the XF_* variables start as NIL.
  rt.declarePrivate("XVALINC", num(0));
  rt.declarePrivate("XTOTINC", num(0));
}

// The action is handed out even when no validation is running; it is then whatever the last setter
// call stored.
bool facValidationRunning(Runtime& rt, std::string* action) {
  ContextState& s = rt.state<ContextState>();
  if (action) *action = s.action;
  return s.running;
}
// A plain overwrite, not a nesting counter: a call with running false ends the state whatever was
// set before.
void setFacValidationRunning(Runtime& rt, bool running, const std::string& action) {
  ContextState& s = rt.state<ContextState>();
  s.running = running;
  s.action = action;
}
bool facPrinting(Runtime& rt) { return rt.state<ContextState>().printing; }
void setFacPrinting(Runtime& rt, bool printing) { rt.state<ContextState>().printing = printing; }

// The key has fixed widths of 5 + 5 + 1, so short parts must be padded: journal "1", type "AV" and
// model "B" give "1    AV   B". Without a current fac record or a buffer the key is empty.
std::string facTypeKey(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "fac");
  std::string key;
  if (t && !t->eof()) {
    Fields f{*t};
    key = f.str("NRJUR") + f.str("TIP") + f.str("MODEL");
  }
  // The buffer of a document being entered names its type when the record does not yet.
  auto buf = [&](const char* n, size_t w) {
    // A variable that is not a string counts as blanks, and a longer one is cut to the width, so
    // the next part always starts at its own position.
    std::string s = rt.getVarOr(n).isString() ? rt.getVar(n).asString() : std::string();
    s.resize(w, ' ');
    return s;
  };
  // All three variables must be declared; then the buffer's key replaces the record's. A partly
  // declared buffer is ignored, so the two sources are never mixed in one key.
  if (rt.isVariable("FAC_NRJUR") && rt.isVariable("FAC_TIP") && rt.isVariable("FAC_MODEL"))
    key = buf("FAC_NRJUR", 5) + buf("FAC_TIP", 5) + buf("FAC_MODEL", 1);
  return key;
}

std::string facTypeFlags(Runtime& rt) {
  if (rt.isVariable("FAC_FL") && rt.getVar("FAC_FL").isString()) return rt.getVar("FAC_FL").asString();
  // The lookup must come before the TDOC->DESCR evaluation, which reads the current record of that
  // table.
  if (!scripts::srTdoc(rt, facTypeKey(rt))) return "";
  Value memo = rt.evalText("TDOC->DESCR");
  std::string flags = frame::getSubMemo(rt, memo.isString() ? memo.asString() : "", "MACHETA");
  // Without a line break the search returns npos, the largest size, so min keeps the whole text.
  flags.resize(std::min(flags.size(), flags.find_first_of("\r\n")));
  return flags;
}

// Must run before facRind for the same document: it sets the transport totals that facRind adds to
// and clears the document's risk flags. When fac is not open it returns and leaves the variables
// as they were.
void facInceput(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "fac");
  if (!t) return;
  Fields f{*t};
  // A caller that prints has to set its mark after this call, not before.
  rt.state<ContextState>().printing = false;
  Value idnt = rt.getVarOr("Z_APPLIDNT");
  auto item = [&](size_t i) {
    const Value& v = frame::element(idnt, i);
    return xb::trimmed(v);
  };
  rt.setVar("XF_APLICATIE", str(item(1) + " - " + item(2) + " " + item(3)));
  rt.setVar("XF_JRN", str(f.str("NRJUR")));
  rt.setVar("XF_NRFAC", str(f.str("NRFAC")));
  rt.setVar("XF_NRREGSP", str(f.str("NRRS")));
  rt.setVar("XF_TIPFAC", str(f.str("TIP")));
  // Decides under which names the shared VALICM and VALACC columns are published below. A table
  // without the FACTVA column counts as false.
  const bool vatDoc = f.has("FACTVA") && t->getLogical(size_t(t->fieldIndex("FACTVA")));
  rt.setVar("XF_FACTVA", Value::logical(vatDoc));
  const std::string state = f.str("STARE"), codl = f.str("CODL");
  rt.setVar("XF_STAREFAC", str(state));
  rt.setVar("XF_CODLISTA", str(codl));
  rt.setVar("XF_OPTVA", str(f.str("OPTVA")));
  const int64_t date = f.date("DATAFAC");
  rt.setVar("XF_DATAFAC", Value::date(date));
  int64_t due = f.date("DSCAD");
  // A stored due date wins. Otherwise the SCADENTA-C formula supplies a number of days, and since
  // dates are day numbers, 30 moves the date 30 days on. A result that is not a number leaves the
  // due date equal to the document date; with no document date it stays empty.
  if (!due && date) {
    std::string err;
    Value days = partners::coFct(rt, str("SCADENTA-C"), Value(), Value(), &err);
    due = date + (days.isNumber() ? int64_t(days.asNumber()) : 0);
  }
  rt.setVar("XF_DATASCAD", Value::date(due));
  rt.setVar("XF_NRREF", str(f.str("NRSEC")));
  rt.setVar("XF_NRCMD", str(f.str("NRCMD")));
  rt.setVar("XF_CENTDOC", str(f.str("CENTDOC")));
  rt.setVar("XF_DELEGAT", str(f.str("DELEG")));
  // the partner
  const std::string type = f.str("TIPBENEF"), code = f.str("CODBENEF");
  rt.setVar("XF_CODCLIENT", str(code));
  rt.setVar("XF_TVAICLIENT", str(f.str("TVAIBENEF")));
  partners::PartnerData p, withCode;
  bool found = false;
  const std::string ref = xb::trimmed(type) + "-" + code;
  // A blank code skips the lookup, so the partner variables below come out empty instead of
  // failing.
  if (!xb::alltrim(code).empty()) {
    found = partners::vfPart(rt, ref, &p, 3, 15);
    // The second lookup differs only in its last argument; its county is used below as the county
    // code when the locality is not found.
    if (found) partners::vfPart(rt, ref, &withCode, 3, 2);
  }
  const bool firm = xb::alltrim(type) == "F";
  rt.setVar("XF_CLIENT", str(p.name));
  // Only a firm gets the first letter of its kind appended. An empty kind adds nothing, since
  // substr(0, 1) is valid on an empty string.
  rt.setVar("XF_TIPCLIENT", str(type + (firm ? p.kind.substr(0, 1) : std::string())));
  rt.setVar("XF_CODPC", str(p.postal));
  rt.setVar("XF_LOCC", str(p.locality));
  rt.setVar("XF_ADR1C", str(p.address1));
  rt.setVar("XF_ADR2C", str(p.address2));
  std::string county = p.county;
  county.resize(15, ' ');
  rt.setVar("XF_JUDC", str(county));
  rt.setVar("XF_BANCAC", str(p.bank));
  rt.setVar("XF_CONTC", str(p.account));
  rt.setVar("XF_CODFISC", str(p.fiscalCode));
  rt.setVar("XF_CODRCOC", str(p.register_));
  // Blank defaults of width 2, 3 and 30 stand for partners that are not firms or were not found,
  // so the variables keep their fixed lengths.
  std::string countyCode = "  ", countryCode = "   ", country(30, ' ');
  if (firm && found) {
    uint32_t rec = 0;
    frame::OpenTables places(rt);
    // Opens a table only if it has a slot and is not open yet, so one the caller already has open
    // is reused.
    for (const char* a : {"loc", "tari"})
      if (frame::slotOf(rt, a) > 0 && !tableOf(rt, a)) places.tryUse(a, "S");
    // The locality row gives both the county and the country code. If it is not found, only the
    // county code can still be filled, from the second partner lookup, and the country stays
    // blank.
    if (dbf::Table* loc = tableOf(rt, "loc"); loc && partners::vfLoc(rt, p.locality, nullptr, &rec)) {
      loc->goTo(rec);
      countyCode = Fields{*loc}.str("JUD");
      countryCode = Fields{*loc}.str("TARA");
      std::string name;
      if (partners::vfTari(rt, countryCode, &name)) country = name;
      country.resize(30, ' ');
    } else if (!withCode.county.empty()) {
      countyCode = withCode.county;
    }
  }
  rt.setVar("XF_CODJUDC", str(countyCode));
  rt.setVar("XF_CODTARAC", str(countryCode));
  rt.setVar("XF_TARAC", str(country));
  // While a validation runs, the account comes from the partner; at other times it is the one
  // stored in the document.
  rt.setVar("XF_CONTCLIENT", str(facValidationRunning(rt) ? p.receivable : f.str("CONT")));
  // totals
  const double valinc = f.num("VALINC");
  rt.setVar("XF_TOTFAC", num(valinc));
  rt.setVar("XF_TOTFACT", num(valinc));
  // The amount to collect is the full total only when the state contains V or P and CODL contains
  // F. A total of 250 with state "C  " therefore gives 0.
  const bool settled = (state.find('V') != std::string::npos || state.find('P') != std::string::npos) &&
                       codl.find('F') != std::string::npos;
  rt.setVar("XF_TOTDEINC", num(settled ? valinc : 0));
  rt.setVar("XF_VALREV", num(f.num("VALREV")));
  rt.setVar("XF_VALREV2", num(f.num("VALREV2")));
  rt.setVar("XF_VALPRV", num(f.num("VALPRV2")));
  rt.setVar("XF_INCCURS", num(f.num("INCCURS")));
  rt.setVar("XF_TOTFACVAL", num(f.num("DOLINC")));
  rt.setVar("XF_TOTVINZ", num(f.num("VALVIN")));
  rt.setVar("XF_TOTLIV", num(f.num("VALLIV")));
  rt.setVar("XF_TOTLIVVAL", num(f.num("DOLLIV")));
  rt.setVar("XF_TOTCONT", num(f.num("VALINR")));
  // One column serves two taxes, so only the variable matching the document kind is set here; the
  // other keeps its earlier value, NIL after declareXf.
  rt.setVar(vatDoc ? "XF_TOTTVA" : "XF_TOTICM", num(f.num("VALICM")));
  rt.setVar(vatDoc ? "XF_TOTACZ" : "XF_TOTACC", num(f.num("VALACC")));
  rt.setVar("XF_MONEDA", str(f.str("MONEDA")));
  rt.setVar("XF_CURSSCH", Value::number(f.num("CURS"), 0, 6));
  // The document's rebate: 100.00 at VALVIN against 92.50 at VALLIV gives 7.50.
  rt.setVar("XF_TOTRABAT", num(r2(f.num("VALVIN") - f.num("VALLIV"))));
  rt.setVar("XF_EXPLICATII", str(explanation(f.str("NRRS"), p.name)));
  frame::documentTextLines(rt, *t, "TXTLIB", "XF_LINIA");
  // e-documents
  rt.setVar("XF_IDINC", str(f.str("ID_INC")));
  rt.setVar("XF_IDDES", str(f.str("ID_DES")));
  rt.setVar("XF_EFTIP", str(f.str("EF_TIP")));
  rt.setVar("XF_EFSTARE", str(f.str("EF_STA")));
  {
    // The transport declaration's row in the user file "C5", by the document.
    auto& areas = xdb::workAreas(rt);
    // The caller's work area is remembered and selected again after the lookups, so that they
    // cannot leave another one current.
    const int caller = areas.currentArea();
    const std::string key = f.str("TIP") + f.str("NRFAC");
    bool found = false;
    // The first lookup decides whether the row exists. The other two run only if it does;
    // otherwise all three variables become blanks of their usual widths.
    const std::string uit = c5Field(rt, key, "SC5C21", &found);
    rt.setVar("XF_UIT", str(frame::padded(found ? uit : "", 16)));
    rt.setVar("XF_ETFAZA", str(frame::padded(found ? c5Field(rt, key, "SC5B22") : "", 2)));
    rt.setVar("XF_ETSTARE", str(frame::padded(found ? c5Field(rt, key, "SC5B23") : "", 2)));
    areas.selectArea(caller);
  }
  rt.setVar("XF_ETTIP", str(f.str("ET_TIP")));
  rt.setVar("XF_ETVLIV", num(f.num("ETVLIV")));
  rt.setVar("XF_ETMASA", num(f.num("ETMASA")));
  // facRind only ever raises these two flags, so this is where they return to false for the next
  // document.
  rt.setVar("XF_EXRISCEF", Value::logical(false));
  rt.setVar("XF_EXRISCET", Value::logical(false));
}

// Works on the current rows of facr, lotm, nomm and fac, so the caller positions them first, as
// xfVariabile does. Calling it twice for one line adds that line twice to the transport totals.
void facRind(Runtime& rt, bool articleFound, bool printing) {
  dbf::Table* l = tableOf(rt, "facr");
  if (!l) return;
  rt.state<ContextState>().printing = printing;
  Fields f{*l};
  dbf::Table* lot = tableOf(rt, "lotm");
  // A lotm positioned past its end means the line has no lot: the two readers below then give ""
  // and 0, which also zeroes the lot prices.
  const bool withLot = lot && !lot->eof();
  dbf::Table* fac = tableOf(rt, "fac");
  const bool vatDoc = fac && !fac->eof() && Fields{*fac}.has("FACTVA") &&
                      fac->getLogical(size_t(fac->fieldIndex("FACTVA")));
  auto lotStr = [&](const char* n) { return withLot ? Fields{*lot}.str(n) : std::string(); };
  auto lotNum = [&](const char* n) { return withLot ? Fields{*lot}.num(n) : 0.0; };
  const double q = f.num("CANT");
  const std::string code = f.str("CODMAT");
  rt.setVar("XF_CODM", str(code));
  rt.setVar("XF_CANTIT", num(q));
  // Held back until the article is read, because the printing suffix may still be appended.
  std::string descr(xb::alltrim(f.str("DESCR")));
  // Columns the table may lack; the variable of a missing one is left untouched.
  for (const char* o : {"OBS1", "OBS2", "OBS3"})
    if (f.has(o)) rt.setVar(std::string("XF_") + o, str(f.str(o)));
  rt.setVar("XF_TIPM", str(xb::trimmed(lotStr("TIPGEST"))));
  rt.setVar("XF_PROV", str(lotStr("TIP")));
  rt.setVar("XF_GEST", str(f.str("GEST")));
  rt.setVar("XF_NRREC", str(f.str("NRTRAN")));
  int64_t received = 0;
  if (dbf::Table* tran = tableOf(rt, "tran")) {
    // The key seek needs order 1, so the previous order is saved and put back. The record position
    // is not restored. A missing or deleted row leaves the date empty.
    const size_t order = tran->order();
    if (tran->indexCount() >= 1) tran->setOrder(1);
    if (tran->seek(f.str("NRTRAN")) && !tran->deleted()) received = Fields{*tran}.date("DATAINT");
    tran->setOrder(order);
  }
  rt.setVar("XF_DATAREC", Value::date(received));
  rt.setVar("XF_CENT", str(f.str("CENT")));
  rt.setVar("XF_CENTSTOC", str(lotStr("CENTLOT")));
  rt.setVar("XF_CENTLOT", str(f.str("CENTLOT")));
  rt.setVar("XF_CODGR", str(f.str("GRUPA")));
  std::string groupName, revenue;
  if (dbf::Table* grm = tableOf(rt, "grm")) {
    const size_t order = grm->order();
    if (grm->indexCount() >= 1) grm->setOrder(1);
    if (grm->seek(f.str("GRUPA")) && !grm->deleted()) {
      groupName = Fields{*grm}.str("DENUM");
      revenue = Fields{*grm}.str("CONTV");
    }
    grm->setOrder(order);
  }
  rt.setVar("XF_DENUMGR", str(groupName));
  rt.setVar("XF_CONTV", str(revenue));
  // prices and values
  for (const LinePrice& p : kLinePrices) {
    // The value uses the price as read and rounds only the product: 2.5 at 1.25 is 3.125, stored
    // as 3.13.
    const double u = p.ofLot ? lotNum(p.field) : f.num(p.field);
    rt.setVar(p.var, num(u));
    rt.setVar(p.valueVar, num(r2(q * u)));
  }
  const std::string currency = lotStr("MONEDA");
  rt.setVar("XF_MONEDACMP", str(currency));
  rt.setVar("XF_CURSCMP", Value::number(partners::cschCalcul(lotNum("PACHDOL"), lotNum("PACH")), 0, 6));
  double rateNow = 0;
  // A rate is looked up only for a lot bought in a currency and a current document, at the
  // document's date; otherwise it is 0.
  if (!xb::alltrim(currency).empty() && fac && !fac->eof())
    rateNow = partners::vfCschD(rt, currency, Fields{*fac}.date("DATAFAC"), nullptr);
  rt.setVar("XF_CURSACT", Value::number(rateNow, 0, 6));
  const double puinit = f.num("PUINI"), puvinz = f.num("PUVIN");
  // Markup in percent over PUINI: 80 sold at 100 gives 20 * 100 / 80 = 25. A zero price gives 0
  // rather than a division by zero.
  rt.setVar("XF_ADCOMV", num(puinit == 0 ? 0 : r2((puvinz - puinit) * 100 / puinit)));
  rt.setVar("XF_TVAN", num(f.num("TVAN")));
  rt.setVar("XF_TIPTVA", str(f.str("TVAPOZ")));
  const double icm = f.num("ICM"), acc = f.num("ACC");
  rt.setVar(vatDoc ? "XF_TVA" : "XF_ICM", num(icm));
  rt.setVar(vatDoc ? "XF_ACZ" : "XF_ACC", num(acc));
  // Read back from the variables the price loop has just set, so the rebate and tax amounts start
  // from the already rounded values. This has to stay after the loop.
  const double vvinz = frame::varNumber(rt, "XF_VVINZ"), vliv = frame::varNumber(rt, "XF_VLIV"), vinit = frame::varNumber(rt, "XF_VINIT");
  const double vrabat = r2(vvinz - vliv);
  rt.setVar("XF_VRABAT", num(vrabat));
  // With 200 before and 180 after the rebate, the rebate is 20 and the percentage 10. A zero base
  // gives 0.
  rt.setVar("XF_RABAT", num(vvinz == 0 ? 0 : r2(vrabat * 100 / vvinz)));
  if (vatDoc) {
    rt.setVar("XF_VBAZATVA", num(f.num("VBAZA")));
    rt.setVar("XF_VTVA", num(f.num("VTVA")));
    // Here the percentage is contained in the value, so it is extracted: 110 at 10 gives 110 * 10
    // / 110 = 10. The other branch applies its percentages on top of the base: 100 at 10 gives 10.
    rt.setVar("XF_VACZ", num(r2(vliv * acc / (100 + acc))));
  } else {
    rt.setVar("XF_VICM", num(r2(vinit * icm / 100)));
    rt.setVar("XF_VACC", num(r2(vinit * acc / 100)));
  }
  // Reset on each line, so a value set for the previous one does not carry over.
  rt.setVar("XF_VCIST", num(0));
  // The question marks show when the article is missing, even if the line does have a lot.
  rt.setVar("XF_CONTM", str(articleFound ? lotStr("CONT") : std::string("???")));
  rt.setVar("XF_METSTOC", str(articleFound ? lotStr("METSTOC") : std::string()));
  // the article
  dbf::Table* n = articleFound ? tableOf(rt, "nomm") : nullptr;
  double grossMass = 0;
  bool riskEt = false;
  // An unknown article gets placeholders, blanks and zeros, so nothing of the previous line's
  // article remains in the variables.
  if (!n || n->eof()) {
    rt.setVar("XF_DENUMM", str("???"));
    for (const char* v : {"XF_BARCOD", "XF_UM", "XF_UMN", "XF_NC", "XF_CPV", "XF_CODGRN"}) rt.setVar(v, str(""));
    for (const char* v : {"XF_NRSGR", "XF_MASAN", "XF_MASAB", "XF_VAMAN", "XF_ICMN", "XF_ACCN"}) rt.setVar(v, num(0));
  } else {
    Fields g{*n};
    rt.setVar("XF_DENUMM", str(g.str("DENUM")));
    rt.setVar("XF_BARCOD", str(g.str("BARCOD")));
    const double packages = g.num("NRSGR");
    rt.setVar("XF_NRSGR", num(packages));
    // The suffix needs all three: a printing call, the deposit-return scheme switched on, and a
    // positive package count on the article.
    if (printing && shell::sgrOn(rt) && packages > 0)
      descr += " SGR:" + xb::trimmed(g.str("BARCOD"));
    rt.setVar("XF_UM", str(g.str("UM")));
    rt.setVar("XF_UMN", str(g.str("UMN")));
    rt.setVar("XF_MASAN", num(g.num("MASAN")));
    grossMass = g.num("MASAB");
    rt.setVar("XF_MASAB", num(grossMass));
    rt.setVar("XF_NC", str(g.str("NC")));
    rt.setVar("XF_CPV", str(g.str("CPV")));
    rt.setVar("XF_CODGRN", str(g.str("GRUPA")));
    rt.setVar("XF_VAMAN", num(g.num("VAMA")));
    rt.setVar("XF_ICMN", num(g.num("ICM")));
    rt.setVar("XF_ACCN", num(g.num("ACC")));
  }
  rt.setVar("XF_DESCRM", str(descr));
  // The combined-nomenclature codes at risk are rows of the user file "U3", when open.
  bool riskEf = false;
  if (dbf::Table* u3 = n && !n->eof() ? tableOf(rt, "u3") : nullptr; u3 && u3->indexCount() >= 1) {
    const std::string nc = Fields{*n}.str("NC");
    const size_t order = u3->order();
    u3->setOrder(1);
    // A blank code is never looked up, so articles without one are not at risk. A found row still
    // has to hold "D", and the two columns are tested independently.
    if (!xb::alltrim(nc).empty() && u3->seek(nc) && !u3->deleted()) {
      riskEf = xb::alltrim(Fields{*u3}.str("SU3A11")) == "D";
      riskEt = xb::alltrim(Fields{*u3}.str("SU3A12")) == "D";
    }
    u3->setOrder(order);
  }
  rt.setVar("XF_RISCEF", Value::logical(riskEf));
  rt.setVar("XF_RISCET", Value::logical(riskEt));
  // Set but never cleared here, so a single line at risk marks the whole document.
  if (riskEf) rt.setVar("XF_EXRISCEF", Value::logical(true));
  if (riskEt) rt.setVar("XF_EXRISCET", Value::logical(true));
  // e-transport totals: every line from 1 July 2024, before only lines at risk
  const int64_t date = fac && !fac->eof() ? Fields{*fac}.date("DATAFAC") : 0;
  // Without a current fac record the date is 0, below the limit, so then only a line at risk is
  // counted.
  if (date >= xb::julianFromYmd(2024, 7, 1) || riskEt) {
    // A nonzero gross mass on the line wins; otherwise it is the article's unit mass times the
    // quantity, as in 0.25 * 12 = 3.
    const double mass = f.has("MASA_BRUT") && f.num("MASA_BRUT") != 0 ? f.num("MASA_BRUT")
                                                                        : xb::roundHalfAway(grossMass * q, 6);
    rt.setVar("XF_ETMASA", num(xb::roundHalfAway(frame::varNumber(rt, "XF_ETMASA") + mass, 6)));
    rt.setVar("XF_ETVLIV", num(r2(frame::varNumber(rt, "XF_ETVLIV") + vliv)));
  }
}

// Chooses by the alias of the current work area: FAC fills the header only, FACR positions the
// related tables and fills both parts. Any other area leaves the variables alone.
void xfVariabile(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* cur = w.current();
  if (!cur) return;
  if (cur->alias == "FAC") {
    facInceput(rt);
    return;
  }
  if (cur->alias != "FACR") return;
  Fields line{*cur->table};
  auto seekIn = [&](const char* alias, const std::string& key) {
    dbf::Table* t = tableOf(rt, alias);
    if (!t) return false;
    const size_t order = t->order();
    if (t->indexCount() >= 1) t->setOrder(1);
    const bool found = t->seek(key) && !t->deleted();
    // A miss moves the table past its last record, so facRind sees the lot or article as absent
    // instead of reading the row left by an earlier line.
    if (!found) t->goTo(t->lastRec() + 1);
    t->setOrder(order);
    return found;
  };
  seekIn("fac", line.str("TIP") + line.str("NRFAC"));
  // Comes after the seek in fac, which it reads, and before facRind, which adds to the totals set
  // here.
  facInceput(rt);
  seekIn("lotm", line.str("NRTRAN") + line.str("CODMAT") + line.str("GEST"));
  const bool found = seekIn("nomm", line.str("CODMAT"));
  // Makes facr current again before the line is filled, whatever the steps above selected, so the
  // report goes on in its own area.
  w.selectArea(cur->number);
  facRind(rt, found);
}

}  // namespace invoices
