// The XI_* variables of the receipt and payment formulas: the current inc
// record, its paid document and its partner.
#include "frame/catalogue.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "payments/inc.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// The type, number and remarks in 40 characters, cut after a break character.
std::string explanation(const std::vector<std::string>& parts) {
  // Joins the parts that are not blank with single spaces. Skipping blank ones keeps an empty
  // document number from leaving a double space.
  std::string s;
  for (const std::string& p : parts) {
    const std::string t(xb::alltrim(p));
    if (t.empty()) continue;
    if (!s.empty()) s += " ";
    s += t;
  }
  if (s.size() > 40) {
    // The search includes index 40, the character just after the limit, so a word ending exactly
    // at 40 characters stays whole. The break character itself is dropped. "CH 123" followed by a
    // space and a 50-letter word has its last break at index 6 and becomes "CH 123". Without a
    // break, or with one only at the very start, the text is cut hard at 40.
    const size_t cut = s.find_last_of(" .,:;-", 40);
    s.resize(cut == std::string::npos || cut == 0 ? 40 : cut);
  }
  // Cutting at a dash can leave the blank before it, which is removed here.
  return xb::trimmed(s);
}

}  // namespace

// The list is built once and returned by reference. XI_1 to XI_9 and the last six names, from
// XI_SF on, are declared through it but not filled by incInceput, so a reload leaves their values
// alone.
const std::vector<std::string>& xiNames() {
  static const std::vector<std::string> names = {
      "XI_APLICATIE", "XI_JRN",       "XI_NRFILA",    "XI_DATAFILA",  "XI_TIPDOC",    "XI_NRDOC",     "XI_MODEL",
      "XI_DATADOC",   "XI_TIPIP",     "XI_SUMAVAL",   "XI_SUMA",      "XI_SUMAFAC",   "XI_SUMAREV",   "XI_SUMAREV2",
      "XI_SUMAPRV",   "XI_TVAIP",     "XI_AVANS",     "XI_MONEDA",    "XI_CURSSCH",   "XI_STAREIP",   "XI_CODLISTA",
      "XI_TIPREL",    "XI_NRFAC",     "XI_NRCMD",     "XI_TIPFAC",    "XI_NRREGSP",   "XI_DATAFAC",   "XI_TOTFACVAL",
      "XI_TOTFAC",    "XI_TOTTVA",    "XI_TOTACZ",    "XI_CURSFAC",   "XI_OPTVA",     "XI_CENTDOC",   "XI_OBSFAC1",
      "XI_OBSFAC2",   "XI_OBS",       "XI_TIPPART",   "XI_CODPART",   "XI_PARTENER",  "XI_CODP",      "XI_LOC",
      "XI_ADR1",      "XI_ADR2",      "XI_JUD",       "XI_BANCA",     "XI_CONTB",     "XI_CODFIS",    "XI_CODRCO",
      "XI_OBSPART",   "XI_CODCLIENT", "XI_CLIENT",    "XI_CONTCRSP",  "XI_EXPLICATII", "XI_CONTJRN",  "XI_1",
      "XI_2",         "XI_3",         "XI_4",         "XI_5",         "XI_6",         "XI_7",         "XI_8",
      "XI_9",         "XI_SF",        "XI_NREX",      "XI_SDCM",      "XI_NRFILAL",   "XI_DATAINC",   "XI_DATASF"};
  return names;
}

// Private variables live until the routine that declared them ends and are visible to the routines
// it calls. Declaring them once at an outer level lets the reloads for the following records reuse
// the same variables.
void declareXi(Runtime& rt) {
  for (const std::string& n : xiNames()) rt.declarePrivate(n);
}

// Copies the current inc record into the variables, then looks up its document and its partner. It
// has to run again after each move in inc, because the variables hold copies. The lookups may
// change the position in fac or tran.
void incInceput(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "inc");
  // Past the last record every field reads empty: the context of no record.
  if (!t) return;
  Fields f{*t};
  auto set = [&](const char* n, Value v) {
    // Declares only what is missing. Declaring an existing name again could hide the outer
    // variable, and the new value would be lost to the caller.
    if (!rt.isVariable(n)) rt.declarePrivate(n);
    rt.setVar(n, std::move(v));
  };
  Value idnt = rt.getVarOr("Z_APPLIDNT");
  // Elements 1 to 3 make up XI_APLICATIE: "A", "B" and "C" give "A - B C".
  auto item = [&](size_t i) {
    const Value& v = frame::element(idnt, i);
    return xb::trimmed(v);
  };
  set("XI_APLICATIE", str(item(1) + " - " + item(2) + " " + item(3)));
  set("XI_JRN", str(f.str("NRJUR")));
  set("XI_NRFILA", str(f.str("NRFILA")));
  set("XI_DATAFILA", Value::date(f.date("DATA")));
  set("XI_TIPDOC", str(f.str("TIPDOC")));
  set("XI_NRDOC", str(f.str("NRDOC")));
  set("XI_MODEL", str(f.str("MODEL")));
  set("XI_DATADOC", Value::date(f.date("DATADOC")));
  set("XI_TIPIP", str(f.str("TIPIP")));
  set("XI_SUMAVAL", Value::number(f.num("SUMAVAL"), 12, 2));
  set("XI_SUMA", Value::number(f.num("SUMA"), 12, 2));
  set("XI_SUMAFAC", Value::number(f.num("SUMAFAC"), 12, 2));
  set("XI_SUMAREV", Value::number(f.num("SUMAREV"), 12, 2));
  set("XI_SUMAREV2", Value::number(f.num("SUMAREV2"), 12, 2));
  set("XI_SUMAPRV", Value::number(f.num("SUMAPRV2"), 12, 2));
  set("XI_TVAIP", Value::number(f.num("TVAIP"), 12, 2));
  set("XI_AVANS", num(0));
  set("XI_MONEDA", str(f.str("MONEDA")));
  set("XI_CURSSCH", Value::number(partners::cschCalcul(f.num("SUMAVAL"), f.num("SUMA")), 3, 6));
  set("XI_STAREIP", str(f.str("STARE")));
  set("XI_CODLISTA", str(f.str("CODL")));
  set("XI_TIPREL", str(f.str("TIPFACT")));
  set("XI_NRFAC", str(f.str("NRFAC")));
  // The paid document, positioned by the caller.
  std::string nrcmd = f.str("NRCMD"), tipfac(5, ' '), nrregsp(10, ' '), optva;
  // These zeros, and the blanks above, remain when no document is found or the record is neither a
  // receipt nor a payment, such as a sheet's balance record "S". Nothing of the previous record's
  // document lingers.
  int64_t datafac = 0;
  double totVal = 0, tot = 0, totVat = 0, totAcz = 0, rateFac = 0;
  const std::string part(xb::alltrim(f.str("TIPFACT")));
  // The type is tested before the search, so receipts look only in fac and payments only in tran.
  if (f.str("TIPIP") == "I" && seekInvoice(rt, f.str("NRFAC"))) {
    Fields d{*frame::tableOf(rt, "fac")};
    // The order number on the inc record wins; the document's own is used only when that one is
    // blank.
    if (xb::alltrim(nrcmd).empty()) nrcmd = d.str("NRCMD");
    tipfac = d.str("TIP");
    nrregsp = d.str("NRRS");
    datafac = d.date("DATAFAC");
    totVal = d.num("DOLINC");
    tot = d.num("VALINC");
    totVat = d.num("VALICM");
    totAcz = d.num("VALACC");
    // The rate is derived from the document's two totals by the same function that gives
    // XI_CURSSCH from the record's sums.
    rateFac = partners::cschCalcul(totVal, tot);
    optva = d.str("OPTVA");
  } else if (f.str("TIPIP") == "P" && seekGoodsReceipt(rt, f.str("NRFAC"))) {
    Fields d{*frame::tableOf(rt, "tran")};
    if (xb::alltrim(nrcmd).empty()) nrcmd = d.str("NRCMD");
    tipfac = d.str("TIPDCM");
    datafac = d.date("DATAINT");
    // TIPFACT chooses which amounts of the goods receipt are meant. For "V", with VALVAMA 100,
    // TVAVAMA 19 and ACC 5, XI_TOTFAC is 100, XI_TOTTVA 19 and XI_TOTACZ 5. "V" and "C" leave the
    // currency total and the rate at 0; only the last branch fills them.
    if (part == "V") {
      tot = d.num("VALVAMA");
      totVat = d.num("TVAVAMA");
      totAcz = d.num("ACC");
    } else if (part == "C") {
      tot = d.num("VALCHEL");
      totVat = d.num("TVACHEL");
    } else {
      totVal = d.num("VALDOL");
      tot = d.num("VAL");
      totVat = d.num("TVA");
      rateFac = partners::cschCalcul(totVal, tot);
    }
    optva = d.str("OPTVA");
    // Works on the copy, so the table keeps its value: "17" in tran reaches XI_OPTVA as "12".
    // Codes taken from fac are passed on unchanged.
    for (char& c : optva)
      if (c == '7') c = '2';
  }
  set("XI_NRCMD", str(nrcmd));
  set("XI_TIPFAC", str(tipfac));
  set("XI_NRREGSP", str(nrregsp));
  set("XI_DATAFAC", Value::date(datafac));
  set("XI_TOTFACVAL", Value::number(totVal, 12, 2));
  set("XI_TOTFAC", Value::number(tot, 12, 2));
  set("XI_TOTTVA", Value::number(totVat, 12, 2));
  set("XI_TOTACZ", Value::number(totAcz, 12, 2));
  set("XI_CURSFAC", Value::number(rateFac, 3, 6));
  set("XI_OPTVA", str(optva));
  set("XI_CENTDOC", str(f.str("CENTDOC")));
  set("XI_OBSFAC1", str(f.str("OBS1FAC")));
  set("XI_OBSFAC2", str(f.str("OBS2FAC")));
  set("XI_OBS", str(f.str("OBS2FAC")));
  // The partner.
  partners::PartnerData p;
  const std::string type(xb::alltrim(f.str("TIPPART")));
  // A blank partner code skips the lookup, and p keeps its initial values. The key is type, dash,
  // code. For a partner of type "F" that was found, up to two characters of its kind are added to
  // XI_TIPPART, so kind "ABC" gives "FAB".
  const bool found = !xb::alltrim(f.str("PARTENER")).empty() && partners::vfPart(rt, type + "-" + f.str("PARTENER"), &p, 3, 15);
  set("XI_TIPPART", str(f.str("TIPPART") + (found && type == "F" ? p.kind.substr(0, std::min<size_t>(2, p.kind.size())) : "")));
  set("XI_CODPART", str(f.str("PARTENER")));
  set("XI_PARTENER", str(p.name));
  set("XI_CODP", str(p.postal));
  set("XI_LOC", str(p.locality));
  set("XI_ADR1", str(p.address1));
  set("XI_ADR2", str(p.address2));
  set("XI_JUD", str(found && !p.county.empty() ? p.county : std::string(15, ' ')));
  set("XI_BANCA", str(p.bank));
  set("XI_CONTB", str(p.account));
  set("XI_CODFIS", str(p.fiscalCode));
  set("XI_CODRCO", str(p.register_));
  set("XI_OBSPART", str(f.str("OBSPART")));
  set("XI_CODCLIENT", str(f.str("PARTENER")));
  set("XI_CLIENT", str(p.name));
  set("XI_CONTCRSP", str(f.str("CONTCR")));
  set("XI_EXPLICATII", str(explanation({f.str("TIPDOC"), f.str("NRDOC"), f.str("OBS1FAC"), f.str("OBSPART")})));
  set("XI_CONTJRN", str(tjurCont(rt, f.str("NRJUR"))));
}

}  // namespace payments
