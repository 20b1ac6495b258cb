// A partner's class for the D394 declaration at a date: Romanian VAT payer,
// Romanian partner without VAT code, foreign partner in or out of the EU;
// legal or natural person, fiscal code, country, county and address. The
// partners the installation's command "TXP394" names are classified by it.
#include <algorithm>

#include "d394/d394.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/codes.h"
#include "partners/fields.h"
#include "partners/firm.h"
#include "partners/partref.h"
#include "partners/persons.h"
#include "partners/places.h"
#include "scripts/gcmd.h"
#include "shell/tvai.h"
#include "xbase/text.h"

namespace d394 {

namespace {

using frame::str;
using frame::fieldText;

constexpr const char* kHook = "TXP394";
// One public variable carries the call both ways: the arguments go out in an array, and the
// script's answers are read back from the same name.
constexpr const char* kExchange = "T_PART394";
constexpr const char* kRunFailed = "Script TXP394 rulare incorecta!";
// Reference, number and date, then the 15 fields that PartnerClass::results() lists; a field added
// there must be counted here too.
constexpr size_t kArgs = 18;

// The partners the hook classifies, as its last initialisation named them.
struct Scripted {
  // Kept without trailing blanks, as tipPart394 compares them by equality with a reference trimmed
  // the same way.
  std::vector<std::string> references;
};

std::string rtrimmed(const std::string& s) { return std::string(xb::rtrim(s)); }
bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
// The text is a number written in decimal: digits without a leading zero.
bool isNumberText(const std::string& s) { return allDigits(s) && (s.size() == 1 || s[0] != '0'); }
bool nonEmptyText(const Value& v) { return v.isString() && !xb::trimmed(v.asString()).empty(); }

// An existing variable is assigned and not declared anew; otherwise it becomes public, so that it
// is visible to the script and still there after it ends.
void setExchange(Runtime& rt, Value v) {
  if (rt.isVariable(kExchange))
    rt.setVar(kExchange, std::move(v));
  else
    rt.declarePublic(kExchange, std::move(v));
}

// A field of the record a table is on; blank when the table is not open.
std::string text(Runtime& rt, const char* alias, const char* field) {
  dbf::Table* t = frame::tableOf(rt, alias);
  return t ? frame::fieldText(*t, field) : std::string();
}

// The country and, for the county, its name and second code, where the hook
// left them empty.
void completePlaces(Runtime& rt, PartnerClass& c) {
  // Only the first error is kept, and one the script itself reported comes before those found
  // here. The work goes on after an error.
  auto fail = [&](const std::string& m) {
    if (c.error.empty()) c.error = m;
  };
  // Brought to a width of at least three; a longer text keeps its own length, so "RO" becomes "RO"
  // and one blank.
  c.country = frame::padded(c.country, int(std::max<size_t>(3, c.country.size())));
  if (!xb::trimmed(c.country).empty() && c.countryName.empty()) {
    if (partners::vfTari(rt, c.country))
      c.countryName = text(rt, "tari", "DENUM");
    else
      fail("Tara " + xb::trimmed(c.country) + " absenta din Tari");
  }
  // The county is looked up when either its second code or its name is missing, and only the
  // missing one is filled. When the script gave both, the county is not checked against the table.
  if (!xb::trimmed(c.county).empty() && (xb::trimmed(c.countyCode2).empty() || c.countyName.empty())) {
    if (partners::vfJud(rt, c.county)) {
      if (xb::trimmed(c.countyCode2).empty()) c.countyCode2 = text(rt, "jud", "CODN_S");
      if (c.countyName.empty()) c.countyName = text(rt, "jud", "DENUM");
    } else {
      fail("Judet " + xb::trimmed(c.county) + " absent din Judete");
    }
  }
}

bool scriptedPartner(Runtime& rt, const std::string& reference, const Value& number, int64_t date,
                     PartnerClass& out) {
  Value args = Value::newArray();
  auto& it = args.arrayPtr()->items;
  it = {str(reference), number, Value::date(date)};
  // The defaults travel with the call, so a result the script does not touch comes back as it
  // went.
  for (std::string* r : out.results()) it.push_back(str(*r));
  setExchange(rt, args);
  const bool ran = scripts::gcmdExec(rt, kHook);
  const Value back = rt.getVarOr(kExchange);
  const auto& items = frame::itemsOf(back);
  // The answer must still be an array of 18 items with text in each result; a NIL or a number
  // among them rejects it all. Nothing but the error is written to out before this check has
  // passed.
  bool ok = ran && back.isArray() && items.size() == kArgs;
  for (size_t i = 3; ok && i < kArgs; ++i) ok = items[i].isString();
  if (!ok) {
    out.error = kRunFailed;
    return false;
  }
  std::vector<std::string*> results = out.results();
  // Item 3 goes to name and item 17, the last, to error.
  for (size_t i = 3; i < kArgs; ++i) *results[i - 3] = items[i].asString();
  completePlaces(rt, out);
  // The script can refuse a partner by filling the error item. It is tested untrimmed, so even a
  // single blank counts as a refusal.
  return out.error.empty();
}

// The locality's country and county must be known; loc, tari and jud are
// left on them.
bool checkLocality(Runtime& rt, const std::string& locality, bool checkCounty, const std::string& emptyMessage,
                   const std::string& absentPrefix, PartnerClass& out) {
  // The comma expression stores the message and then yields false. The lookups go from loc to tari
  // to jud, as each later key is read from the loc record found here.
  if (xb::trimmed(locality).empty()) return out.error = emptyMessage, false;
  if (!partners::vfLoc(rt, locality)) return out.error = absentPrefix + xb::trimmed(locality) + " abs. din Localitati", false;
  const std::string country = text(rt, "loc", "TARA");
  if (xb::trimmed(country).empty()) return out.error = "Tara vida la localitatea " + xb::trimmed(locality), false;
  if (!partners::vfTari(rt, country)) return out.error = "Tara " + xb::trimmed(country) + " absenta din Tari", false;
  if (checkCounty && xb::trimmed(country) == "RO") {
    const std::string county = text(rt, "loc", "JUD");
    if (xb::trimmed(county).empty()) return out.error = "Judet vid la localitatea " + xb::trimmed(locality), false;
    if (!partners::vfJud(rt, county)) return out.error = "Judet " + xb::trimmed(county) + " absent din Judete", false;
  }
  return true;
}

// Reads the record loc stands on, so it speaks of the partner only after checkLocality has
// succeeded for the partner's locality.
bool inRomania(Runtime& rt) { return xb::trimmed(text(rt, "loc", "TARA")) == "RO"; }

// Country and county of the checked locality, and the address lines.
void placeData(Runtime& rt, const std::string& address1, const std::string& address2, PartnerClass& out) {
  out.country = text(rt, "loc", "TARA");
  out.countryName = text(rt, "tari", "DENUM");
  if (inRomania(rt)) {
    out.county = text(rt, "loc", "JUD");
    // The county was not checked for every fiscal code: looked up here.
    if (partners::vfJud(rt, out.county)) {
      // When the county is unknown, its code from loc stays in out while the second code and name
      // keep their earlier values; this is not an error here.
      out.countyCode2 = text(rt, "jud", "CODN_S");
      out.countyName = text(rt, "jud", "DENUM");
    }
  }
  // The outer trim removes the joining blank when one of the two lines is empty.
  out.address = xb::trimmed(rtrimmed(address1) + " " + rtrimmed(address2));
}

// Takes the parts without asking whether the code is valid; callers that insist on a valid code
// call valCif themselves.
void fiscalParts(const std::string& code, PartnerClass& out) {
  const partners::CifCheck c = partners::valCif(code);
  out.prefix = c.prefix;
  out.digits = c.digits;
}

// Works as a chain of cases where the first match decides, so their order is part of the rules.
// Cases that read loc or tari come only to codes other than RO with a plain number, because for
// those codes checkLocality has run.
bool classifyFirm(Runtime& rt, const std::string& code, const Value& number, int64_t date, PartnerClass& out) {
  if (!partners::vfFirm(rt, frame::padded(code, 7)))
    return out.error = "Firma " + xb::trimmed(code) + " negasita in Firme", false;
  out.name = text(rt, "firm", "INITIALE");
  out.locality = text(rt, "firm", "LOCALITATE");
  out.fiscalCode = xb::trimmed(text(rt, "firm", "COD1"));
  const std::string address1 = text(rt, "firm", "ADRS1"), address2 = text(rt, "firm", "ADRS2");
  // An alias of out.fiscalCode, read down to the end of the function; the field must not be
  // changed in between.
  const std::string& cif = out.fiscalCode;
  if (cif.empty()) return out.error = "Firma " + xb::trimmed(code) + " CIF necompletat", false;
  // "RO123" passes; "RO", "RO0123" and "123" do not. A firm that passes needs no known locality,
  // the others do.
  const bool roNumber = cif.rfind("RO", 0) == 0 && isNumberText(cif.substr(2));
  if (!roNumber && !checkLocality(rt, out.locality, cif.rfind("RO", 0) != 0,
                                  "Localitate necompletata in firma " + xb::trimmed(code), "Localit. ", out))
    return false;
  const bool thirteen = cif.size() == 13 && isNumberText(cif);
  auto legal = [&](const std::string& klass) {
    out.klass = klass;
    out.subType = "J";
  };
  auto natural = [&] {
    out.klass = "2";
    out.vatOnCollection = " ";
    out.subType = "F";
    placeData(rt, address1, address2, out);
  };
  // The tax authority is asked once; the rule of VAT payers reads its answer too.
  shell::PartnerStatus status;
  bool asked = false, answered = false;
  if (cif != "0" && !thirteen) {
    // A code "0" or one of 13 digits is not asked about and goes on to the rules for natural
    // persons.
    answered = shell::getAnafWsStatus(rt, str("F-" + frame::padded(code, 7)), Value::date(date), status);
    asked = true;
  }
  if (asked && answered && status.vatOnCollection == "D") {
    // An answer of "D" settles the class before the other rules: the fiscal code is not tested for
    // validity, and country, county and address stay at their defaults.
    legal("1");
    out.vatOnCollection = "D";
    fiscalParts(cif, out);
  } else if (cif == "0") {
    natural();
  } else if (thirteen && partners::valCnp(cif, "", 0, "").empty()) {
    // valCnp answers with an empty text when it has no objection to the number.
    natural();
  } else if (thirteen && inRomania(rt)) {
    // Thirteen digits that fail as a personal number are an error only for a Romanian locality.
    // Abroad they fall through to the last case and are taken as a foreign fiscal code.
    return out.error = "CNP incorect", false;
  } else if (roNumber) {
    // This case must stand before the inRomania test below, since for such a code no locality was
    // looked up and loc is not on the partner's record.
    const partners::CifCheck c = partners::valCif(cif);
    if (!c.valid()) return out.error = "CIF incorect", false;
    legal("1");
    out.prefix = c.prefix;
    out.digits = c.digits;
    // "D" was dealt with above, so what arrives here is another answer, or what status holds when
    // the call gave none.
    out.vatOnCollection = status.vatOnCollection;
  } else if (inRomania(rt)) {
    const partners::CifCheck c = partners::valCif(cif);
    if (!c.valid()) return out.error = "CIF incorect", false;
    legal("2");
    out.vatOnCollection = " ";
    out.prefix = c.prefix;
    out.digits = c.digits;
    placeData(rt, address1, address2, out);
  } else {
    // The country's CODEU decides: blank gives class 4, filled gives class 3.
    legal(xb::trimmed(text(rt, "tari", "CODEU")).empty() ? "4" : "3");
    out.vatOnCollection = " ";
    out.country = text(rt, "loc", "TARA");
    out.countryName = text(rt, "tari", "DENUM");
    fiscalParts(cif, out);
  }
  // A foreign partner of a call that asks number 0 is left unclassified.
  if ((out.klass == "3" || out.klass == "4") && number.isNumber() && number.asNumber() == 0) {
    // Only class, VAT mark and person kind are blanked; name, country and fiscal code stay, and
    // the call still succeeds. A NIL number does not lead here.
    out.klass = " ";
    out.vatOnCollection = " ";
    out.subType = " ";
  }
  return true;
}

bool classifyPerson(Runtime& rt, const std::string& code, PartnerClass& out) {
  const std::string padded = frame::padded(code, 7);
  // The key is the first five characters and the other two must be blank: "123" is looked up as
  // "123" and two blanks, while "12345A" is refused.
  if (!xb::trimmed(padded.substr(5)).empty() || !partners::vfPer(rt, padded.substr(0, 5)))
    return out.error = "Marca " + xb::trimmed(code) + " negasita in Persoane", false;
  out.name = text(rt, "per", "NUME");
  out.locality = text(rt, "per", "LOCALITATE");
  if (!checkLocality(rt, out.locality, true, "Localitate necompletata la persoana " + xb::trimmed(code), "Local.", out))
    return false;
  // A person is class 2 whatever the place. The fiscal code, prefix and digits keep their
  // defaults.
  out.klass = "2";
  out.vatOnCollection = " ";
  out.subType = "F";
  placeData(rt, text(rt, "per", "ADR1"), text(rt, "per", "ADR2"), out);
  return true;
}

}  // namespace

bool tipPart394Init(Runtime& rt) {
  Scripted& s = rt.state<Scripted>();
  // Cleared before anything can fail, so after a false return no partner is left to the script.
  s.references.clear();
  if (!scripts::gcmdListed(rt, kHook)) return false;
  // The script gets an empty array here, against 18 items when it is asked to classify.
  setExchange(rt, Value::newArray());
  const bool ran = scripts::gcmdExec(rt, kHook);
  const Value back = rt.getVarOr(kExchange);
  const auto& items = frame::itemsOf(back);
  std::vector<std::string> refs;
  // The answer is one item: a text for a single partner, or an array of texts. An empty inner
  // array is accepted and names nobody.
  bool ok = ran && back.isArray() && items.size() == 1;
  if (ok) {
    const Value& e = items[0];
    if (nonEmptyText(e)) {
      refs.push_back(e.asString());
    } else if (e.isArray()) {
      for (const Value& r : frame::itemsOf(e)) {
        // One blank or non-text entry rejects the whole list, not just itself.
        if (!nonEmptyText(r)) ok = false;
        if (ok) refs.push_back(r.asString());
      }
    } else {
      ok = false;
    }
  }
  if (!ok) {
    frame::bottomMessage(rt, frame::kError, "Eroare intializare procedura TXP394!", 0.0);
    return false;
  }
  for (std::string& r : refs) r = rtrimmed(r);
  s.references = std::move(refs);
  return true;
}

bool tipPart394(Runtime& rt, const std::string& reference, const Value& number, int64_t date, PartnerClass& out) {
  // Every table read here comes back on its record, the caller's area selected.
  frame::OpenTables tables(rt);
  // Results of an earlier call must not show through, as many paths below set only some of the
  // fields.
  out = PartnerClass{};
  if (xb::trimmed(reference).empty() || !(number.isNil() || number.isNumber()) || date <= 0) {
    frame::bottomMessage(rt, frame::kError, "Functia tip_part394() parametri incorecti!", 0.0);
    out.error = "Functia tip_part394() parametri incorecti";
    return false;
  }
  const char type = reference[0];
  // The dash is optional: "F-0000012" and "F0000012" both give type F and code "0000012".
  const std::string code = reference.size() > 1 && reference[1] == '-' ? reference.substr(2) : reference.substr(1);
  const std::vector<std::string>& scripted = rt.state<Scripted>().references;
  // A partner the script claimed goes to it whatever its type letter, and the built-in rules are
  // not tried if it fails.
  if (std::find(scripted.begin(), scripted.end(), rtrimmed(reference)) != scripted.end()) {
    // Only the two tables that completePlaces looks into are needed on this path.
    for (const char* t : {"tari", "jud"}) tables.tryUse(t, "S");
    return scriptedPartner(rt, reference, number, date, out);
  }
  switch (type) {
    case 'F':
      for (const char* t : {"firm", "loc", "jud", "tari"}) tables.tryUse(t, "S");
      return classifyFirm(rt, code, number, date, out);
    case 'P':
      for (const char* t : {"per", "loc", "jud", "tari"}) tables.tryUse(t, "S");
      return classifyPerson(rt, code, out);
    case 'G':
    case 'S': {
      partners::PartnerData d;
      // These types get a name at most. The result is true even when the partner is not found, and
      // the class stays blank.
      if (partners::vfPart(rt, reference, &d)) out.name = d.name;
      return true;
    }
    default:
      // Other letters succeed with all defaults, so true alone does not mean that a class was set.
      return true;
  }
}

}  // namespace d394
