// The XR_* variables of the receipt formulas and their fillers.
#include <cmath>
#include <cstdio>

#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "goods/units/units.h"
#include "partners/partref.h"
#include "partners/places.h"
#include "partners/csch.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "receipts/xr.h"
#include "scripts/cnts.h"
#include "scripts/tdoclib.h"
#include "shell/sgr.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::str;
using frame::num;

// Rounds to two decimals with halves going away from zero: 0.125 gives 0.13 and -0.125 gives
// -0.13.
double r2(double x) { return xb::roundHalfAway(x, 2); }

using frame::tableOf;

Value date(int64_t d) { return Value::date(d); }

// Unit prices of the line and the field each comes from; the value of the
// line is quantity x price under the second name.
struct LinePrice {
  // A null valueVar marks a unit price without a line value, as with XR_PUINVAMA; both xrNames and
  // tranRind test for it.
  const char *var, *field, *valueVar;
};
// xrNames declares from this table and tranRind fills from it, so a row added here is covered in
// both places.
constexpr LinePrice kLinePrices[] = {
    {"XR_PUCMPVAL", "PACHDOL", "XR_VCMPVAL"}, {"XR_PUCMP", "PACH", "XR_VCMP"},    {"XR_PUINVAMA", "PINVAMA", nullptr},
    {"XR_PUVAMA", "PVAMA", "XR_VVAMA"},       {"XR_PUACZ", "PACCR", "XR_VACZ"},   {"XR_PUTVA", "PTAXE", "XR_VTVA"},
    {"XR_PUCHELT", "PCHELT", "XR_VCHELT"},    {"XR_PUINR", "PINR", "XR_VINR"},    {"XR_PUINIT", "PINI", "XR_VINIT"},
    {"XR_PULIVCAT", "PLIV", "XR_VLIVCAT"},    {"XR_PUVINZCAT", "PVIN", "XR_VVINZCAT"}, {"XR_PUCONT", "PCONT", "XR_VCONT"},
};

// A 40-character explanation of a document and a partner, cut after a break character.
std::string explanation(const std::string& doc, const std::string& name) {
  // With an empty document number the text starts with the joining blank, which is why a break
  // found at position 0 is not used as a cut below.
  std::string s = xb::trimmed(doc) + " " + xb::trimmed(name);
  if (s.size() > 40) {
    // The search takes in index 40, the first character past the limit, so a break there keeps all
    // 40 before it. The text ends just before the break found; with none, or one at 0 only, it is
    // cut hard at 40.
    size_t cut = s.find_last_of(" .,:;-", 40);
    s.resize(cut == std::string::npos || cut == 0 ? 40 : cut);
  }
  // Shorter texts are filled with blanks, so the result has 40 characters in every case.
  s.resize(40, ' ');
  return s;
}

// The due date of a part: its own, else (document date, else the receipt
// date) plus the constant "SCADENTA-F"; blank for a part wholly empty.
int64_t dueDate(Runtime& rt, int64_t due, int64_t docDate, int64_t receiptDate) {
  // A date of 0 counts as missing. The wholly empty part is not recognised here: tranInceput tests
  // for it and passes 0 itself for customs and expenses.
  return due ? due : supplierDueDate(rt, docDate ? docDate : receiptDate);
}

// found tells a partner that was read from the default data left by a blank code or a failed
// lookup.
struct Partner {
  partners::PartnerData d;
  bool found = false;
};
// A blank code is not looked up. The key is the type without its padding, a dash and the code as
// stored: type F and code 00012 give "F-00012".
Partner partnerOf(Runtime& rt, const std::string& type, const std::string& code) {
  Partner p;
  if (xb::alltrim(code).empty()) return p;
  p.found = partners::vfPart(rt, xb::trimmed(type) + "-" + code, &p.d, 3, 15);
  return p;
}

// A firm's county code, country code and country name by its locality.
struct Place {
  // The defaults are blanks of the same widths the found values are padded to (2, 3 and 30), so
  // formulas get texts of one length either way.
  std::string county = "  ", country = "   ", countryName = std::string(30, ' ');
};
Place placeOf(Runtime& rt, const std::string& locality) {
  Place p;
  if (xb::alltrim(locality).empty()) return p;
  // The caller's area is noted before loc is opened and selected again after the tables are
  // closed, since the formulas and reports work on the current area.
  const int caller = xdb::workAreas(rt).currentArea();
  frame::OpenTables tables(rt);
  // When loc cannot be opened or the locality is not in it, the blank defaults are returned and no
  // error is raised.
  if (tables.tryUse("loc", "S") && partners::vfLoc(rt, locality)) {
    frame::Fields l{*tableOf(rt, "loc")};
    p.county = frame::padded(l.str("JUD"), 2);
    p.country = frame::padded(l.str("TARA"), 3);
    std::string name;
    // The country name needs a second lookup by TARA; if that fails, the county and country codes
    // are still kept and just the name stays blank.
    if (!l.trimmed("TARA").empty() && partners::vfTari(rt, l.str("TARA"), &name)) p.countryName = frame::padded(name, 30);
  }
  tables.close();
  xdb::workAreas(rt).selectArea(caller);
  return p;
}

// A field of the user file "U3" for the combined-nomenclature code, while the file is open.
bool fiscalRisk(Runtime& rt, const std::string& nc) {
  dbf::Table* u3 = tableOf(rt, "u3");
  // A closed file, a blank code or a user file without the field SU3A12 all mean no risk, so false
  // does not prove that the code was looked up.
  if (!u3 || xb::alltrim(nc).empty() || u3->fieldIndex("SU3A12") < 0) return false;
  // The file belongs to whoever opened it, so its record and order are noted here and put back
  // whether or not the code is found.
  const uint32_t rec = u3->recno();
  const size_t order = u3->order();
  if (u3->indexCount() >= 1) u3->setOrder(1);
  // The code is sought without its trailing blanks in order 1, and just a live record with "D" in
  // the field counts.
  const bool risk = u3->seek(std::string(xb::rtrim(nc)), false) && !u3->deleted() &&
                    xb::alltrim(frame::Fields{*u3}.str("SU3A12")) == "D";
  u3->setOrder(order);
  u3->goTo(rec);
  return risk;
}

}  // namespace

const std::vector<std::string>& xrNames() {
  // The list is built once, on the first call, and the same vector is handed out by reference
  // afterwards.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {
        "XR_APLICATIE", "XR_JRN",       "XR_NRREC",      "XR_DATAREC",    "XR_TIPREC",    "XR_STAREREC",
        "XR_CODLISTA",  "XR_OPTVA",     "XR_LOPTVA",     "XR_GEST",       "XR_NRCMD",     "XR_CENTDOC",
        "XR_DELEGAT",   "XR_UPD_ID",    "XR_IDINC",      "XR_CODFURN",    "XR_TVAIFURN",  "XR_FURNIZOR",
        "XR_TIPFURN",   "XR_CODPF",     "XR_LOCF",       "XR_ADR1F",      "XR_ADR2F",     "XR_JUDF",
        "XR_BANCAF",    "XR_CONTF",     "XR_CODFISF",    "XR_CODRCOF",    "XR_CODJUDF",   "XR_CODTARAF",
        "XR_TARAF",     "XR_DOCFURN",   "XR_DATAFURN",   "XR_DATAFSCAD",  "XR_TOTVAL",    "XR_MONEDA",
        "XR_CURSSCH",   "XR_TOT",       "XR_VALREV",     "XR_VALREV2",    "XR_TOTTVA",    "XR_TVANEDED",
        "XR_CONTFURN",  "XR_EXPLFURN",  "XR_CODFVAMA",   "XR_FURNVAMA",   "XR_TIPFVAMA",  "XR_DOCVAMA",
        "XR_DATAVAMA",  "XR_DATAVSCAD", "XR_TOTVAMA",    "XR_TOTTXVAMA",  "XR_TOTTVAVAMA", "XR_TOTACZ",
        "XR_CONTVAMA",  "XR_EXPLVAMA",  "XR_CODFCHELT",  "XR_FURNCHELT",  "XR_TIPFCHELT", "XR_DOCCHELT",
        "XR_DATACHELT", "XR_DATACSCAD", "XR_TOTCHELT",   "XR_TOTTVACHELT", "XR_CONTCHELT", "XR_EXPLCHELT",
        "XR_UIT",       "XR_ETTIP",     "XR_ETFAZA",     "XR_ETSTARE",    "XR_ETMASA",    "XR_ETVLIV",
        "XR_EXRISCET",  "XR_CODM",      "XR_TIPM",       "XR_PROV",       "XR_CONTM",     "XR_METSTOC",
        "XR_CODGR",     "XR_CENTLOT",   "XR_CANTIT",     "XR_DATAEXP",    "XR_OBS",       "XR_DENUMM",
        "XR_DESCRM",    "XR_BARCOD",    "XR_NRSGR",      "XR_CODGRN",     "XR_VAMAN",     "XR_TVAN",
        "XR_ACZN",      "XR_UM",        "XR_UMN",        "XR_MASAN",      "XR_MASAB",     "XR_NC",
        "XR_RISCET",    "XR_TOTINR",    "XR_TOTCONT",    "XR_CONTI",      "XR_CONTID",    "XR_CONTE",
        "XR_CONTED",    "XR_GESTI",     "XR_GESTID",     "XR_GESTE",      "XR_GESTED",    "XR_CENT",
        "XR_CONTV",     "XR_SF",        "XR_NREX",       "XR_SDCM"};
    // Adds two numbered families, XR_LINIA1 to XR_LINIA9 and XR_1 to XR_9.
    for (int i = 1; i <= 9; ++i) {
      n.push_back("XR_LINIA" + std::to_string(i));
      n.push_back("XR_" + std::to_string(i));
    }
    // The price names come from kLinePrices rather than the list above, so they are not to be
    // repeated there.
    for (const LinePrice& p : kLinePrices) {
      n.push_back(p.var);
      if (p.valueVar) n.push_back(p.valueVar);
    }
    return n;
  }();
  return names;
}

void declareXr(Runtime& rt) {
  for (const std::string& n : xrNames()) rt.declarePrivate(n);
  // XPLAFURN is not in xrNames and starts at 0 instead of NIL, so it can be added to without a
  // first assignment.
  rt.declarePrivate("XPLAFURN", num(0));
}

std::string recordTypeFlags(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "tran");
  if (!t || t->eof()) return "";
  frame::Fields f{*t};
  std::string descr;
  std::string key = f.str("NRJUR") + f.str("TIPDCM") + f.str("MODEL");
  // The lookup must come before TDOC->DESCR is evaluated below, because it is what puts tdoc on
  // the document type of this receipt.
  if (!scripts::srTdoc(rt, key)) return "";
  Value memo = rt.evalText("TDOC->DESCR");
  if (memo.isString()) descr = memo.asString();
  std::string flags = frame::getSubMemo(rt, descr, "MACHETA");
  // Keeps the text up to the first line break: "AB", a break and "CD" give "AB". Without a break
  // find_first_of returns npos and the minimum leaves the whole text.
  flags.resize(std::min(flags.size(), flags.find_first_of("\r\n")));
  return flags;
}

// Fills the document's variables in one pass over the current tran record, with a partner lookup
// each for supplier, customs and expenses. There is no test for the end of the file; xrVariabile
// relies on that when a lot has no receipt.
void tranInceput(Runtime& rt, bool validating) {
  dbf::Table* t = tableOf(rt, "tran");
  if (!t) return;
  frame::Fields f{*t};
  Value idnt = rt.getVarOr("Z_APPLIDNT");
  auto item = [&](size_t i) {
    const Value& v = frame::element(idnt, i);
    return xb::trimmed(v);
  };
  rt.setVar("XR_APLICATIE", str(item(1) + " - " + item(2) + " " + item(3)));
  rt.setVar("XR_JRN", str(f.str("NRJUR")));
  rt.setVar("XR_NRREC", str(f.str("NRTRAN")));
  // The receipt date is kept because it is the last fallback for the due dates of all three parts.
  const int64_t dataint = f.date("DATAINT");
  rt.setVar("XR_DATAREC", date(dataint));
  rt.setVar("XR_TIPREC", str(f.str("TIPDCM")));
  rt.setVar("XR_STAREREC", str(f.str("STARE")));
  rt.setVar("XR_CODLISTA", str(f.str("CODL")));
  rt.setVar("XR_OPTVA", str(f.str("OPTVA")));
  rt.setVar("XR_GEST", str(f.str("GEST")));
  rt.setVar("XR_NRCMD", str(f.str("NRCMD")));
  rt.setVar("XR_CENTDOC", str(f.str("CENTDOC")));
  rt.setVar("XR_DELEGAT", str(f.str("DELEG")));
  rt.setVar("XR_IDINC", str(f.str("ID_INC")));
  // supplier
  rt.setVar("XR_CODFURN", str(f.str("FURNIZOR")));
  rt.setVar("XR_TVAIFURN", str(f.str("TVAIFURN")));
  Partner s = partnerOf(rt, f.str("TIPFURN"), f.str("FURNIZOR"));
  // The first letter of the partner's kind is added to type F alone; other types go into
  // XR_TIPFURN as stored. A partner that was not found has the default kind.
  const std::string kind = xb::alltrim(f.str("TIPFURN")) == "F" ? s.d.kind.substr(0, 1) : std::string();
  rt.setVar("XR_FURNIZOR", str(s.d.name));
  rt.setVar("XR_TIPFURN", str(f.str("TIPFURN") + kind));
  rt.setVar("XR_CODPF", str(s.d.postal));
  rt.setVar("XR_LOCF", str(s.d.locality));
  rt.setVar("XR_ADR1F", str(s.d.address1));
  rt.setVar("XR_ADR2F", str(s.d.address2));
  rt.setVar("XR_JUDF", str(s.d.county));
  rt.setVar("XR_BANCAF", str(s.d.bank));
  rt.setVar("XR_CONTF", str(s.d.account));
  rt.setVar("XR_CODFISF", str(s.d.fiscalCode));
  rt.setVar("XR_CODRCOF", str(s.d.register_));
  // The locality is looked up for a found partner of type F; for others the county and country
  // variables are set to blanks, so no earlier supplier's values remain.
  const Place place = s.found && xb::alltrim(f.str("TIPFURN")) == "F" ? placeOf(rt, s.d.locality) : Place{};
  rt.setVar("XR_CODJUDF", str(place.county));
  rt.setVar("XR_CODTARAF", str(place.country));
  rt.setVar("XR_TARAF", str(place.countryName));
  // supplier document
  const int64_t datadoc = f.date("DATADOC");
  rt.setVar("XR_DOCFURN", str(f.str("NRDOC")));
  rt.setVar("XR_DATAFURN", date(datadoc));
  // The supplier's own due date wins; without one it is worked out from the document date, or from
  // the receipt date when that is missing too.
  rt.setVar("XR_DATAFSCAD", date(dueDate(rt, f.date("FDSCAD"), datadoc, dataint)));
  rt.setVar("XR_TOTVAL", num(f.num("VALDOL")));
  rt.setVar("XR_MONEDA", str(f.str("MONEDA")));
  // The rate is not stored on the receipt but worked out from its two totals, VALDOL and VAL.
  rt.setVar("XR_CURSSCH", Value::number(partners::cschCalcul(f.num("VALDOL"), f.num("VAL")), 0, 6));
  rt.setVar("XR_TOT", num(f.num("VAL")));
  rt.setVar("XR_VALREV", num(f.num("VALREV")));
  rt.setVar("XR_VALREV2", num(f.num("VALREV2")));
  rt.setVar("XR_TOTTVA", num(f.num("TVA")));
  const std::string optva = f.str("OPTVA");
  const double tva = f.num("TVA");
  // A 7 in OPTVA is tested before a 3, so it wins when both are present. With VAT of 100.25, 7
  // gives half, 50.125 rounded to 50.13, 3 gives the whole 100.25, and neither gives 0.
  rt.setVar("XR_TVANEDED",
            num(optva.find('7') != std::string::npos ? r2(tva / 2) : optva.find('3') != std::string::npos ? tva : 0));
  // In validation the account comes from the partner; in other uses it is the one stored on the
  // receipt. Customs and expenses below choose the same way.
  rt.setVar("XR_CONTFURN", str(validating ? s.d.payable : f.str("CONT")));
  rt.setVar("XR_EXPLFURN", str(explanation(f.str("NRDOC"), s.d.name)));
  // customs
  Partner v = partnerOf(rt, "F", f.str("FURVAMA"));
  const int64_t datavama = f.date("DATAVAMA");
  // All four must be empty for the due date to stay blank. A value alone, without partner, number
  // or date, still gets one, counted from the receipt date.
  const bool customsEmpty = xb::alltrim(f.str("FURVAMA")).empty() && xb::alltrim(f.str("NRVAMA")).empty() &&
                            !datavama && f.num("VALVAMA") == 0;
  rt.setVar("XR_CODFVAMA", str(f.str("FURVAMA")));
  rt.setVar("XR_FURNVAMA", str(v.d.name));
  // The customs partner is looked up as type F, so the letter is written here rather than read
  // from the record; not found leaves the type empty.
  rt.setVar("XR_TIPFVAMA", str(v.found ? "F" + v.d.kind.substr(0, 1) : std::string()));
  rt.setVar("XR_DOCVAMA", str(f.str("NRVAMA")));
  rt.setVar("XR_DATAVAMA", date(datavama));
  rt.setVar("XR_DATAVSCAD", date(customsEmpty ? 0 : dueDate(rt, f.date("VDSCAD"), datavama, dataint)));
  rt.setVar("XR_TOTVAMA", num(f.num("VALVAMA")));
  rt.setVar("XR_TOTTXVAMA", num(f.num("TXVAMA")));
  rt.setVar("XR_TOTTVAVAMA", num(f.num("TVAVAMA")));
  rt.setVar("XR_TOTACZ", num(f.num("ACC")));
  rt.setVar("XR_CONTVAMA", str(validating ? v.d.payable : f.str("CONTVAMA")));
  rt.setVar("XR_EXPLVAMA", str(explanation(f.str("NRVAMA"), v.d.name)));
  // expenses
  Partner c = partnerOf(rt, "F", f.str("FURCHEL"));
  const int64_t datachel = f.date("DATACHEL");
  // The same rule as for customs: one filled field among the four is enough for a due date.
  const bool expensesEmpty = xb::alltrim(f.str("FURCHEL")).empty() && xb::alltrim(f.str("NRCHEL")).empty() &&
                             !datachel && f.num("VALCHEL") == 0;
  rt.setVar("XR_CODFCHELT", str(f.str("FURCHEL")));
  rt.setVar("XR_FURNCHELT", str(c.d.name));
  rt.setVar("XR_TIPFCHELT", str(c.found ? "F" + c.d.kind.substr(0, 1) : std::string()));
  rt.setVar("XR_DOCCHELT", str(f.str("NRCHEL")));
  rt.setVar("XR_DATACHELT", date(datachel));
  rt.setVar("XR_DATACSCAD", date(expensesEmpty ? 0 : dueDate(rt, f.date("CDSCAD"), datachel, dataint)));
  rt.setVar("XR_TOTCHELT", num(f.num("VALCHEL")));
  rt.setVar("XR_TOTTVACHELT", num(f.num("TVACHEL")));
  rt.setVar("XR_CONTCHELT", str(validating ? c.d.payable : f.str("CONTCHEL")));
  rt.setVar("XR_EXPLCHELT", str(explanation(f.str("NRCHEL"), c.d.name)));
  frame::documentTextLines(rt, *t, "TXTLIBER", "XR_LINIA");
  // e-transport
  const std::string transport = f.str("TIPDCM") + f.str("NRTRAN");
  // The f5Field lookups go by type and number, without the journal that leads the document-type
  // key; the other transport values come from tran itself.
  rt.setVar("XR_UIT", str(f5Field(rt, transport, "SF5C21", std::string(16, ' '))));
  rt.setVar("XR_ETTIP", str(f.str("ET_TIP")));
  rt.setVar("XR_ETFAZA", str(f5Field(rt, transport, "SF5B22", "  ")));
  rt.setVar("XR_ETSTARE", str(f5Field(rt, transport, "SF5B23", "  ")));
  rt.setVar("XR_ETMASA", num(f.num("ETMASA")));
  rt.setVar("XR_ETVLIV", num(f.num("ETVLIV")));
  // Starts as false for each document. tranRind sets XR_RISCET for its line and leaves this one
  // alone.
  rt.setVar("XR_EXRISCET", Value::logical(false));
}

// Needs lotm on the lot and, with articleFound, nomm on its article; it moves neither. The lot's
// own variables are set first, so they hold even when the article is missing.
void tranRind(Runtime& rt, bool articleFound) {
  dbf::Table* l = tableOf(rt, "lotm");
  if (!l) return;
  frame::Fields f{*l};
  const double q = f.num("STOCI");
  // This replaces the receipt's location set by tranInceput, and is the reason tranSfirsit has to
  // follow the last line.
  rt.setVar("XR_GEST", str(f.str("GEST")));
  rt.setVar("XR_CODM", str(f.str("CODMAT")));
  rt.setVar("XR_TIPM", str(f.trimmed("TIPGEST")));
  rt.setVar("XR_PROV", str(f.str("TIP")));
  rt.setVar("XR_CONTM", str(f.str("CONT")));
  rt.setVar("XR_METSTOC", str(f.str("METSTOC")));
  rt.setVar("XR_CODGR", str(f.str("GRUPA")));
  rt.setVar("XR_CENTLOT", str(f.str("CENTLOT")));
  rt.setVar("XR_CANTIT", num(q));
  rt.setVar("XR_DATAEXP", date(f.date("DATAEXP")));
  rt.setVar("XR_OBS", str(f.str("OBS")));
  for (const LinePrice& p : kLinePrices) {
    const double u = f.num(p.field);
    rt.setVar(p.var, num(u));
    // Each value is rounded on its own from the unrounded price: 3 x 1.125 = 3.375 gives 3.38. A
    // negative quantity gives a negative value, rounded the same way.
    if (p.valueVar) rt.setVar(p.valueVar, num(r2(q * u)));
  }
  // An article that was not found and a nomm that is not open are treated alike.
  dbf::Table* n = articleFound ? tableOf(rt, "nomm") : nullptr;
  if (!n) {
    for (const char* v : {"XR_DENUMM", "XR_DESCRM", "XR_BARCOD", "XR_CODGRN", "XR_UM", "XR_UMN", "XR_NC"})
      rt.setVar(v, str("???"));
    for (const char* v : {"XR_NRSGR", "XR_VAMAN", "XR_TVAN", "XR_ACZN", "XR_MASAN", "XR_MASAB"}) rt.setVar(v, num(0));
    rt.setVar("XR_RISCET", Value::logical(false));
    return;
  }
  frame::Fields g{*n};
  rt.setVar("XR_DENUMM", str(g.str("DENUM")));
  std::string descr = g.trimmed("DESCR");
  // With SGR on and a positive NRSGR, the barcode is added to the description: "Water 2L" with
  // barcode 594 becomes "Water 2L SGR:594".
  if (shell::sgrOn(rt) && g.num("NRSGR") > 0) descr += " SGR:" + g.trimmed("BARCOD");
  rt.setVar("XR_DESCRM", str(descr));
  rt.setVar("XR_BARCOD", str(g.str("BARCOD")));
  rt.setVar("XR_NRSGR", num(g.num("NRSGR")));
  rt.setVar("XR_CODGRN", str(g.str("GRUPA")));
  rt.setVar("XR_VAMAN", num(g.num("VAMA")));
  rt.setVar("XR_TVAN", num(g.num("TVA")));
  rt.setVar("XR_ACZN", num(g.num("ACZ")));
  rt.setVar("XR_UM", str(g.str("UM")));
  rt.setVar("XR_UMN", str(goods::unitEceOf(rt, g.str("UM"))));
  rt.setVar("XR_MASAN", num(g.num("MASAN")));
  rt.setVar("XR_MASAB", num(g.num("MASAB")));
  rt.setVar("XR_NC", str(g.str("NC")));
  // This is false as well while u3 is closed, so a caller that needs the flag has to open that
  // file before walking the lines.
  rt.setVar("XR_RISCET", Value::logical(fiscalRisk(rt, g.str("NC"))));
}

// Just the location is put back; the other line variables keep the values of the last lot. If tran
// is not open, XR_GEST keeps the lot's location too.
void tranSfirsit(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "tran");
  if (t) rt.setVar("XR_GEST", str(frame::Fields{*t}.str("GEST")));
}

// The alias of the current area decides: on TRAN the document variables are filled, on LOTM those
// of the lot's receipt as well as the line's, and any other alias changes nothing.
void xrVariabile(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* cur = w.current();
  if (!cur) return;
  if (cur->alias == "TRAN") {
    tranInceput(rt);
    return;
  }
  if (cur->alias != "LOTM") return;
  dbf::Table* t = tableOf(rt, "tran");
  dbf::Table* n = tableOf(rt, "nomm");
  const std::string number = frame::Fields{*cur->table}.str("NRTRAN");
  if (t) {
    // The order is restored after the seek but the record is not: tran stays on the lot's receipt,
    // which tranInceput reads next.
    const size_t order = t->order();
    if (t->indexCount() >= 1) t->setOrder(1);
    // Without a matching receipt tran is moved past its last record, where the fields read as
    // blank, so the document variables do not come from an unrelated receipt.
    if (!t->seek(number)) t->goTo(t->lastRec() + 1);
    t->setOrder(order);
    tranInceput(rt);
  }
  bool found = false;
  if (n) {
    const size_t order = n->order();
    if (n->indexCount() >= 1) n->setOrder(1);
    found = n->seek(frame::Fields{*cur->table}.str("CODMAT")) && !n->deleted();
    n->setOrder(order);
  }
  tranRind(rt, found);
}

// Journal and number go in as they are given, so their width is up to the caller. The part before
// the station has a fixed length.
std::string tranStamp(Runtime& rt, const std::string& journal, const std::string& number, char letter) {
  const int64_t today = rt.clock().today();
  const double secs = rt.clock().seconds();
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(today, y, m, d);
  char buf[64];
  // Whole seconds since midnight are split into the time: 3725 gives 01:02:05, from 3725 / 3600 =
  // 1, 62 % 60 = 2 and 3725 % 60 = 5.
  const int s = int(secs);
  snprintf(buf, sizeof buf, "%c     -%04d.%02d.%02d-%02d:%02d:%02d-", letter, y, m, d, s / 3600, s / 60 % 60, s % 60);
  std::string station = frame::statId();
  // The station id is cut or padded to two characters to keep the positions after it fixed.
  station.resize(2, ' ');
  return buf + station + "-" + journal + "-" + number + "-";
}

bool xrCont(Runtime& rt, xb::Args& a) {
  frame::OpenTables tables(rt);
  // A cnts that is already open is used as it is.
  if (!tableOf(rt, "cnts")) tables.tryUse("cnts", "S");
  scripts::AccountSet s;
  const bool found = scripts::cntsGetCont(rt, a.str(0), a.str(1), &s);
  // The first two arguments are the search and the results go into those from the third on, as far
  // as the caller passed them: four arguments receive two values.
  for (size_t i = 0; i < s.values.size() && i + 2 < a.count(); ++i) a.set(i + 2, str(s.values[i]));
  return found;
}

std::string xrUmAmb(Runtime& rt, const char* unitVar) {
  Value um = rt.getVarOr(unitVar);
  // An undeclared or NIL unit gives an empty text, so the function yields nothing outside a
  // receipt context.
  if (!rt.isVariable(unitVar) || um.isNil()) return "";
  dbf::Table* l = tableOf(rt, "lotm");
  const std::string u = um.isString() ? um.asString() : std::string();
  // With UMAMB "BOX", a factor of 12 and the unit "PC" the text is "BOX = ", then 12.000 in ten
  // places, then " PC".
  if (l && !l->eof() && frame::Fields{*l}.num("FCTCV") != 0) {
    frame::Fields f{*l};
    return f.str("UMAMB") + " = " + xb::formatNumber(f.num("FCTCV"), 10, 3) + " " + u;
  }
  // The 17 blanks equal the " = ", the ten places and the blank of the other form plus a UMAMB of
  // three characters, which keeps both forms the same length at that width.
  return u + std::string(17, ' ');
}

std::string xrCantAmb(Runtime& rt, const char* quantityVar) {
  // The variable's existence is tested first, so getVar is not called on an undeclared name.
  if (!rt.isVariable(quantityVar) || !rt.getVar(quantityVar).isNumber()) return "";
  dbf::Table* l = tableOf(rt, "lotm");
  if (!l || l->eof()) return "";
  frame::Fields f{*l};
  const double factor = f.num("FCTCV");
  // A factor of 0 means no packaging, and leaving here also keeps it out of the divisions below.
  if (factor == 0) return "";
  const double q = rt.getVar(quantityVar).asNumber();
  const std::string amb = f.str("UMAMB");
  // A factor less than 0.0001 above a whole number counts as whole: 12.00005 is split into
  // packages and rest, 12.5 is shown as a decimal quotient.
  if (factor - std::floor(factor) < 0.0001) {
    // Whole packages counted towards zero (INT): a return line keeps its sign in both parts.
    const double n = std::trunc(q / factor);
    // Less than one whole package gives an empty text: 5 pieces at 12 to a package show nothing.
    if (n == 0) return "";
    std::string s = xb::trimmed(xb::formatNumber(n, 10, 0)) + " " + amb;
    // fmod takes the sign of the quantity: at a factor of 12, 30 gives "2 BOX + 6" and -30 gives
    // "-2 BOX + -6". An exact multiple has no second part.
    const double r = std::fmod(q, factor);
    if (r != 0) s += " + " + xb::trimmed(xb::formatNumber(r, 10, 0));
    return s;
  }
  // For a fractional factor the quotient is shown with three decimals: 10 at a factor of 2.5 gives
  // "4.000 BOX".
  return xb::trimmed(xb::formatNumber(q / factor, 10, 3)) + " " + amb;
}

}  // namespace receipts
