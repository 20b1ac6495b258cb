// The company's VAT-on-collection status by month and the rule table of the
// VAT operation families a document may carry.
#include <algorithm>
#include <cstdio>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "shell/params.h"
#include "shell/period.h"
#include "shell/tvai.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace shell {

using xb::make::str;

namespace {

// Two caches kept per runtime: month, status and message serve getTvaiSoc for the current work
// month, and the last... fields serve getSTvaiSoc for the last date asked. An answer is replaced
// only when another work month or another date is looked up, not when the periods table changes.
struct TvaiState {
  int64_t month = 0;  // first day of the cached work month, 0 none
  std::string status, message;
  // Tells an answer kept for date 0 from no answer yet, as lastDate starts at 0.
  bool lastAsked = false;
  int64_t lastDate = 0;
  std::string lastStatus, lastMessage;
};

TvaiState& tstate(Runtime& rt) { return rt.state<TvaiState>(); }

int64_t firstOfMonth(int64_t day) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(day, y, m, d);
  return xb::julianFromYmd(y, m, 1);
}

// Counts calendar months and ignores the days: 31 January to 1 February is 1, and November 2023 to
// February 2024 is 12 + (2 - 11) = 3.
int monthsBetween(int64_t from, int64_t to) {
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  xb::ymdFromJulian(from, y1, m1, d1);
  xb::ymdFromJulian(to, y2, m2, d2);
  return (y2 - y1) * 12 + (m2 - m1);
}

// The status of the period that holds the day; false when it is wrong.
std::string periodStatus(dbf::Table& t, int64_t date, std::string* message) {
  // The first row in table order whose bounds, both included, hold the date decides, even when a
  // later row holds it too. Rows without two usable dates are passed over.
  for (t.goTop(); !t.eof(); t.skip(1)) {
    const int64_t from = xb::dateFromDtos(frame::Fields{t}.str("SL_08")), to = xb::dateFromDtos(frame::Fields{t}.str("SL_081"));
    if (from <= 0 || to <= 0 || date < from || date > to) continue;
    const std::string kind = xb::upper(xb::trimmed(frame::Fields{t}.str("SL_000")));
    std::string letters = frame::Fields{t}.str("SL_000I");
    // Exactly three characters, padded with blanks, so that each index chosen below exists.
    letters.resize(3, ' ');
    size_t at = 0;
    if (kind == "T") {
      // Kind T has one letter for the first month, one for the months between and one for the
      // last. For 1 January to 31 March, January takes index 0, February 1 and March 2. A period
      // within one month takes index 0, because the first month is tested before the last. Kind L
      // uses index 0 throughout.
      const int n = monthsBetween(from, date);
      at = n <= 0 ? 0 : firstOfMonth(date) == firstOfMonth(to) ? 2 : 1;
    } else if (kind != "L") {
      *message = "Perioada incorect definita";
      return "";
    }
    const char c = letters[at];
    if (c != 'D' && c != 'N' && c != ' ') {
      *message = "Perioada incorect definita";
      return "";
    }
    return std::string(1, c);
  }
  *message = "Perioada absenta";
  return "";
}

}  // namespace

// Tries the work month's cache, then the fixed answer for dates before 2013, and only then the
// periods table. "" means failure and comes with a message, while " " is a real answer, so callers
// must not treat the two alike.
std::string getTvaiSoc(Runtime& rt, int64_t date, std::string* messageOut) {
  std::string scratch;
  std::string& message = messageOut ? *messageOut : scratch;
  message.clear();
  TvaiState& s = tstate(rt);
  const int64_t workMonth = firstOfMonth(dataCurenta(rt));
  const bool inWorkMonth = date > 0 && firstOfMonth(date) == workMonth;
  if (inWorkMonth && s.month == workMonth) {
    message = s.message;
    return s.status;
  }
  int y = 0, m = 0, d = 0;
  if (date > 0) xb::ymdFromJulian(date, y, m, d);
  // Answers before any table is touched, so an early or absent date works even where the periods
  // table cannot be opened.
  if (date <= 0 || y < 2013) return " ";
  if (frame::slotOf(rt, "l_") <= 0) {
    message = "Fisier Perioade inaccesibil";
    return "";
  }
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  const int slot = frame::slotOf(rt, "l_");
  // Opens the table only if its slot is empty; one that is already open is used where it stands.
  if (!areas.area(slot) && !tables.tryUse("l_", "RS")) {
    areas.selectArea(caller);
    message = "Deschidere fisier Perioade nereusita";
    return "";
  }
  dbf::Table& t = *areas.area(slot)->table;
  // The scan moves the record pointer of a table that others may have open, so the record and the
  // caller's work area are put back afterwards.
  const uint32_t rec = t.recno();
  const std::string status = periodStatus(t, date, &message);
  t.goTo(rec);
  areas.selectArea(caller);
  // A wrong or absent period is cached along with its message, so repeated questions get the same
  // text. Failures to open return earlier and are tried again on the next call.
  if (inWorkMonth) {
    s.month = workMonth;
    s.status = status;
    s.message = message;
  }
  return status;
}

// Keeps status and message together, so a repeated date gives back the same error text without a
// new lookup. A call without a message pointer still stores the text for later callers.
std::string getSTvaiSoc(Runtime& rt, int64_t date, std::string* message) {
  TvaiState& s = tstate(rt);
  if (!s.lastAsked || s.lastDate != date) {
    s.lastStatus = getTvaiSoc(rt, date, &s.lastMessage);
    s.lastDate = date;
    s.lastAsked = true;
  }
  if (message) *message = s.lastMessage;
  return s.lastStatus;
}

// --- the rule table

namespace {

// The partner statuses a rule may name. bldAvTvai also walks this string to test completeness, so
// a letter added here becomes compulsory for every pair that is split by partner.
const std::string kPartnerStatuses = "DN&? ";

using xb::make::textOf;
// A status letter; the empty text counts as blank.
std::string letter(const Value& v) {
  std::string s = textOf(v);
  return s.empty() ? " " : s;
}
// Accepts D, N or blank, with the empty text counted as blank; a value that is no text is refused,
// NIL included.
bool companyOk(const Value& v) {
  if (!v.isString()) return false;
  const std::string s = letter(v);
  return s == "D" || s == "N" || s == " ";
}
// The length is tested as well, since "DN" is found in kPartnerStatuses but is not one status.
bool partnerOk(const Value& v) {
  if (!v.isString()) return false;
  const std::string s = letter(v);
  return s.size() == 1 && kPartnerStatuses.find(s[0]) != std::string::npos;
}
// Only the first two letters count, so longer texts pass; familyOf cuts them to the same two
// letters before rows are compared.
bool familyOk(const Value& v) {
  const std::string s = textOf(v);
  return s.rfind("MV", 0) == 0 || s.rfind("MR", 0) == 0;
}
bool opFamilyOk(const Value& v) {
  const std::string s = textOf(v);
  return v.isNil() || (v.isString() && (s.rfind("Ix", 0) == 0 || s.rfind("Iz", 0) == 0));
}
std::string familyOf(const Value& v) { return textOf(v).substr(0, 2); }

// Builds one rule of seven elements: family, company status, flag, partner status, first and
// second operation family, message text. flag is 1 for true, 0 for false and -1 for NIL; a null
// pointer also becomes NIL.
Value row(const char* fam, const char* co, int flag, const char* part, const char* f1, const char* f2,
          const char* text) {
  auto opt = [](const char* s) { return s ? str(s) : Value(); };
  return frame::arrayOf(
      {str(fam), str(co), flag < 0 ? Value() : Value::logical(flag == 1), opt(part), opt(f1), opt(f2), str(text)});
}

// Checks the shape on which the readers of a row rely, since they index its elements without
// testing the size. Either operation family may be NIL, but two given ones must differ.
bool rowValid(const Value& r) {
  const xb::ArrayData* a = r.arrayPtr();
  if (!a || a->items.size() != 7) return false;
  const auto& e = a->items;
  if (!familyOk(e[0]) || !companyOk(e[1])) return false;
  if (!e[2].isNil() && !e[2].isLogical()) return false;
  if (!e[3].isNil() && !partnerOk(e[3])) return false;
  if (!opFamilyOk(e[4]) || !opFamilyOk(e[5])) return false;
  // Both NIL, or two different families.
  if (!e[4].isNil() && !e[5].isNil() && textOf(e[4]).substr(0, 2) == textOf(e[5]).substr(0, 2)) return false;
  return e[6].isString();
}

// The result refers into the array held by ATVAI and is no copy, so it is good only while the
// variable keeps that array. The lines after zEnd count on it not coming back.
const xb::Values& rowsOf(Runtime& rt, const char* where) {
  Value t = rt.getVarOr("ATVAI");
  if (!t.isArray()) frame::zEnd(rt, 1, "tabela aTVAI nu este incarcata !");
  return t.arrayPtr()->items;
}

// Does not test for an array; callers check isArray or rowValid first.
const xb::Values& items(const Value& r) { return r.arrayPtr()->items; }

// Compares exactly, so callers pass the family cut to two letters and the company status through
// letter(), which turns "" into " ".
bool sameStatusPair(const Value& r, const std::string& family, const std::string& company) {
  return familyOf(items(r)[0]) == family && letter(items(r)[1]) == company;
}

// Looks for the family anywhere in the code, not just at its start. The empty text needs its own
// test because find would report it in every code.
bool containsFamily(const std::string& code, const Value& fam) {
  if (!fam.isString()) return false;
  const std::string f = fam.asString().substr(0, 2);
  return !f.empty() && code.find(f) != std::string::npos;
}

bool hasIxIz(const std::string& code) {
  return code.find("Ix") != std::string::npos || code.find("Iz") != std::string::npos;
}

}  // namespace

// Each family and company pair has either one row with a NIL partner or one row for each of the
// five partner statuses, the same rule bldAvTvai enforces on a typed table. Pairs that are split
// need all five rows kept when one is edited.
Value defaultTvaiRows() {
  Value t = Value::newArray();
  auto& v = t.arrayPtr()->items;
  for (const char* fam : {"MR", "MV"}) {
    const bool receipt = std::string(fam) == "MR";
    v.push_back(row(fam, "D", 0, "D", "Iz", "Ix", "OpTva Ix"));
    v.push_back(row(fam, "D", 0, "N", "Iz", "Ix", "OpTva Ix"));
    v.push_back(row(fam, "D", 0, "?", "Iz", "Ix", "OpTva Ix"));
    v.push_back(row(fam, "D", 0, " ", "Ix", nullptr, "OpTva eronat"));
    v.push_back(row(fam, "D", -1, "&", "Ix", nullptr, "OpTva eronat"));
    if (receipt) {
      v.push_back(row(fam, "N", 1, "D", "Iz", "Ix", "OpTva Ix"));
      v.push_back(row(fam, "N", 1, "N", "Ix", "Iz", "OpTva Iz"));
      v.push_back(row(fam, "N", 1, "?", nullptr, nullptr, "OpTva eronat"));
      v.push_back(row(fam, "N", 1, " ", "Ix", nullptr, "OpTva eronat"));
      v.push_back(row(fam, "N", -1, "&", "Ix", nullptr, "OpTva eronat"));
    } else {
      v.push_back(row(fam, "N", -1, nullptr, "Ix", nullptr, "OpTva eronat"));
    }
    v.push_back(row(fam, " ", -1, nullptr, "Ix", nullptr, "OpTva eronat"));
  }
  return t;
}

// Reads the typed rules, refusing the whole table at the first fault. A missing section or one
// with no filled rows gives the default rows, while a faulty one gives an empty array after its
// message.
Value bldAvTvai(Runtime& rt) {
  Value pairs = Value::newArray();
  if (!xparamSct(rt, "S_PARAM", "TVAI", pairs)) return defaultTvaiRows();
  Value table = Value::newArray();
  auto& rows = table.arrayPtr()->items;
  std::vector<std::string> keys;
  auto fail = [&](const std::string& message) {
    frame::showError(rt, message);
    return Value::newArray();
  };
  // Keys run from OP_TVAI_01 to OP_TVAI_30. Absent or blank ones are skipped, so the numbering may
  // have gaps.
  for (int i = 1; i <= 30; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "OP_TVAI_%02d", i);
    Value r;
    if (!xparamGv(pairs, key, &r) || r.isNil() || (r.isString() && xb::alltrim(r.asString()).empty())) continue;
    if (!rowValid(r)) return fail(std::string("Tabela TVAI, eroare in linia: ") + key);
    const std::string fam = familyOf(items(r)[0]), co = letter(items(r)[1]);
    // Two rows of one pair clash when they name the same partner status or when either has NIL,
    // which covers all statuses. After MR/D with NIL, a row MR/D with "N" is refused.
    for (const Value& earlier : rows)
      if (sameStatusPair(earlier, fam, co) &&
          (items(earlier)[3].isNil() || items(r)[3].isNil() || letter(items(earlier)[3]) == letter(items(r)[3])))
        return fail(std::string("Tabela TVAI, eroare in linia: ") + key);
    rows.push_back(r);
    keys.push_back(key);
  }
  // A pair decided by the partner's status must decide all five statuses.
  for (const Value& r : rows) {
    // A NIL partner covers the whole pair by itself, and the clash test has already kept other
    // rows away from it.
    if (items(r)[3].isNil()) continue;
    const std::string fam = familyOf(items(r)[0]), co = letter(items(r)[1]);
    std::string seen;
    for (const Value& o : rows)
      if (sameStatusPair(o, fam, co) && !items(o)[3].isNil()) seen += letter(items(o)[3]);
    // With MR/D rows for D, N, ? and blank only, & is not found and the table is refused, naming
    // MR/D.
    for (char c : kPartnerStatuses)
      if (seen.find(c) == std::string::npos)
        return fail("Tabela TVAI, nu exista toate variantele pentru: " + fam + "/" + co);
  }
  return rows.empty() ? defaultTvaiRows() : table;
}

Value getAtvaiR(Runtime& rt, const std::string& family, const std::string& company) {
  const xb::Values& rows = rowsOf(rt, "get_aTVAIR()");
  if (!familyOk(str(family))) frame::zEnd(rt, 1, "parametru sJur in get_aTVAIR() !");
  if (!companyOk(str(company))) frame::zEnd(rt, 1, "parametru TVAISoc in get_aTVAIR() !");
  const std::string fam = family.substr(0, 2), co = letter(str(company));
  for (const Value& r : rows)
    if (r.isArray() && sameStatusPair(r, fam, co)) return items(r)[2];
  frame::zEnd(rt, 1, fam + "/" + co + " -absent din tabela aTVAI !");
}

// Works in two steps: the matching rules give the allowed families, then the codes are filtered by
// them and paired. A NIL partner gathers the families of all the pair's rows.
std::vector<std::string> getLOpTva(Runtime& rt, const std::string& family, const std::string& company,
                                   const Value& partner, const std::vector<std::string>& codes,
                                   const std::string& options) {
  const xb::Values& rows = rowsOf(rt, "get_lOpTva()");
  if (!familyOk(str(family))) frame::zEnd(rt, 1, "parametru sJur in get_lOpTva() !");
  if (!companyOk(str(company))) frame::zEnd(rt, 1, "parametru TVAISoc in get_lOpTva() !");
  if (!partner.isNil() && !partnerOk(partner)) frame::zEnd(rt, 1, "parametru TVAIPart in get_lOpTva() !");
  const std::string fam = family.substr(0, 2), co = letter(str(company));
  std::vector<std::string> allowed;
  for (const Value& r : rows) {
    if (!r.isArray() || !sameStatusPair(r, fam, co)) continue;
    const auto& e = items(r);
    const bool any = e[3].isNil();
    if (!any && !partner.isNil() && letter(e[3]) != letter(partner)) continue;
    // Element 4 is read before element 5, so the front of allowed is the preferred family of the
    // first matching row. Repeats do no harm, as only the front and membership are used.
    for (size_t i : {size_t(4), size_t(5)})
      if (e[i].isString() && !e[i].asString().empty()) allowed.push_back(e[i].asString().substr(0, 2));
    if (any) break;
  }
  std::vector<std::string> out;
  auto has = [&](const std::string& c) { return std::find(out.begin(), out.end(), c) != out.end(); };
  // No family is allowed, as for MR/N with partner "?" in the default rows. Ix and Iz codes drop
  // out; with option G a single blank entry takes the place of the first one.
  if (allowed.empty()) {
    bool blankPut = false;
    for (const std::string& c : codes) {
      if (hasIxIz(c)) {
        if (options.find('G') != std::string::npos && !blankPut) {
          out.push_back("   ");
          blankPut = true;
        }
        continue;
      }
      if (!has(c)) out.push_back(c);
    }
    return out;
  }
  const bool ix = std::find(allowed.begin(), allowed.end(), "Ix") != allowed.end();
  const bool iz = std::find(allowed.begin(), allowed.end(), "Iz") != allowed.end();
  const bool ixFirst = allowed.front() == "Ix";
  // The twin of a code, taken when the list holds it past its first place.
  auto twinOf = [&](std::string c, char from, char to) -> std::string {
    std::replace(c.begin(), c.end(), from, to);
    auto at = std::find(codes.begin() + (codes.empty() ? 0 : 1), codes.end(), c);
    return at == codes.end() ? "" : c;
  };
  for (const std::string& c : codes) {
    const bool isIx = c.find("Ix") != std::string::npos, isIz = !isIx && c.find("Iz") != std::string::npos;
    if (!isIx && !isIz) {
      out.push_back(c);
      continue;
    }
    // A code already put out as the twin of an earlier one is skipped here.
    if ((isIx && !ix) || (isIz && !iz) || has(c)) continue;
    const bool other = isIx ? iz : ix;
    if (!other) {
      out.push_back(c);
      continue;
    }
    // With both families allowed, a code and its twin go out side by side, preferred family first.
    // From "A", "Ix19", "Iz19" with Iz preferred, "Ix19" finds its twin and the result is "A",
    // "Iz19", "Ix19". A twin that is not listed is "" and is left out.
    const std::string twin = isIx ? twinOf(c, 'x', 'z') : twinOf(c, 'z', 'x');
    const std::string ixCode = isIx ? c : twin, izCode = isIx ? twin : c;
    for (const std::string& x :
         ixFirst ? std::vector<std::string>{ixCode, izCode} : std::vector<std::string>{izCode, ixCode})
      if (!x.empty() && !has(x)) out.push_back(x);
  }
  return out;
}

// The first matching rule decides. Its first family is accepted silently, its second is accepted
// with a message, and anything else is refused with one. A true answer can therefore carry a
// warning, and nullopt means that no rule matched.
std::optional<bool> valOpTvai(Runtime& rt, const std::string& family, const std::string& company, const Value& partner,
                              const Value& code, const std::string& mode, std::string* message) {
  const xb::Values& rows = rowsOf(rt, "val_OpTVAI()");
  if (!familyOk(str(family))) frame::zEnd(rt, 1, "parametru sJur in val_OpTVAI() !");
  if (!companyOk(str(company))) frame::zEnd(rt, 1, "parametru TVAISoc in val_OpTVAI() !");
  if (!partner.isNil() && !partnerOk(partner)) frame::zEnd(rt, 1, "parametru TVAIPart in val_OpTVAI() !");
  if (!code.isString()) frame::zEnd(rt, 1, "parametru soptva in val_OpTVAI() !");
  if (message) message->clear();
  const std::string c = code.asString();
  const bool view = xb::upper(mode) == "V";
  // Codes of neither family are outside the rules and pass at once. In mode V a blank code goes on
  // to the rules, where it matches no family and is refused if a row applies.
  if (!hasIxIz(c) && !(view && xb::alltrim(c).empty())) return true;
  const std::string fam = family.substr(0, 2), co = letter(str(company));
  for (const Value& r : rows) {
    if (!r.isArray() || !sameStatusPair(r, fam, co)) continue;
    const auto& e = items(r);
    if (!e[3].isNil() && !partner.isNil() && letter(e[3]) != letter(partner)) continue;
    std::string statuses = " (TVAISoc: " + std::string(co == " " ? "_" : co);
    if (!partner.isNil()) statuses += ", TVAIPart: " + letter(partner);
    statuses += ")";
    const std::string text = textOf(e[6]);
    if (containsFamily(c, e[4])) return true;
    // In the default rows, MR with company D, partner N and code "Ix19" lands here, since Iz comes
    // first: the answer is true with "OpTva Ix (TVAISoc: D, TVAIPart: N)".
    if (containsFamily(c, e[5])) {
      if (message) *message = text + statuses;
      return true;
    }
    if (message) *message = (text.empty() ? "Operatie TVA eronata" : text) + statuses;
    return false;
  }
  return std::nullopt;
}

}  // namespace shell

namespace shell {

void registerVatOnCollection(Runtime& rt) {
  using xb::Args;
  // A value that is no date becomes 0, which getTvaiSoc answers with a blank status unless an
  // error comes first.
  auto day = [](const Value& v) { return v.isDate() ? v.asDate() : int64_t(0); };
  auto codes = [](const Value& list) {
    std::vector<std::string> out;
    if (list.isArray())
      for (const Value& v : list.arrayPtr()->items)
        if (v.isString()) out.push_back(v.asString());
    return out;
  };
  rt.registerFunction("GET_TVAISOC", [=](Runtime& rt, Args& a) {
    std::string m;
    const std::string s = getTvaiSoc(rt, day(a[0]), &m);
    a.set(1, str(m));
    return str(s);
  });
  rt.registerFunction("GET_STVAISOC", [=](Runtime& rt, Args& a) {
    std::string m;
    const std::string s = getSTvaiSoc(rt, day(a[0]), &m);
    a.set(1, str(m));
    return str(s);
  });
  rt.registerFunction("BLD_AVTVAI", [](Runtime& rt, Args&) { return bldAvTvai(rt); });
  rt.registerFunction("GET_ATVAIR", [](Runtime& rt, Args& a) { return getAtvaiR(rt, a.str(0), a.str(1)); });
  rt.registerFunction("GET_LOPTVA", [=](Runtime& rt, Args& a) {
    Value out = Value::newArray();
    for (auto& c : getLOpTva(rt, a.str(0), a.str(1), a[2], codes(a[3]), a.str(4)))
      out.arrayPtr()->items.push_back(str(c));
    return out;
  });
  rt.registerFunction("VAL_OPTVAI", [](Runtime& rt, Args& a) {
    std::string m;
    const std::optional<bool> r = valOpTvai(rt, a.str(0), a.str(1), a[2], a[3], a.str(4), &m);
    a.set(5, str(m));
    // NIL passes on that no rule decided, which the caller must tell apart from .F.
    return r ? Value::logical(*r) : Value();
  });
  rt.registerFunction("GET_ANAFWSSTATUS", [](Runtime& rt, Args& a) {
    PartnerStatus s;
    const bool ok = getAnafWsStatus(rt, a[0], a[1], s);
    a.set(2, str(s.active));
    a.set(3, str(s.vatPayer));
    a.set(4, str(s.vatOnCollection));
    a.set(5, str(s.message));
    a.set(6, Value::logical(s.checked));
    return Value::logical(ok);
  });
  rt.registerFunction("GET_TVAIRECPREC", [](Runtime& rt, Args& a) {
    std::string s;
    const bool ok = getTvaiRecPrec(rt, &s);
    // The argument is written only on success, so a failed search leaves the caller's value alone.
    if (ok) a.set(0, str(s));
    return Value::logical(ok);
  });
  rt.registerFunction("GET_RTVAI", [=](Runtime& rt, Args& a) { return str(getRTvai(rt, a.str(0), day(a[1]))); });
  rt.registerFunction("GET_CIFANAFWS", [](Runtime& rt, Args& a) {
    Value h;
    std::string m;
    const bool ok = getCifAnafWs(rt, a[0], a[1], &h, &m);
    if (ok) a.set(2, h);
    a.set(3, str(m));
    return Value::logical(ok);
  });
  rt.registerFunction("GET_ANAFWS", [](Runtime& rt, Args& a) {
    std::string m;
    // Erasing is the default: only an explicit .F. in the second argument turns it off.
    const bool ok = getAnafWs(rt, a[0], !(a[1].isLogical() && !a[1].asBool()), &m);
    a.set(3, str(m));
    return Value::logical(ok);
  });
  rt.registerFunction("GET_ANAFWSTEXT", [](Runtime&, Args& a) { return str(getAnafWsText(a[0])); });
  rt.registerFunction("LIST_RTVAI", [](Runtime& rt, Args& a) {
    listRTvai(rt, a.str(0), a[1]);
    return Value();
  });
}

}  // namespace shell
