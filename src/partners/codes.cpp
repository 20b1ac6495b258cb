/*
 * Validates Romanian fiscal codes, personal numbers, IBANs and trade register numbers, and exposes
 * the checks to the runtime as named functions. The checkers keep no shared state: each takes text
 * and reports a problem as a message, where an empty message means the code was accepted.
 * valCifFor sits above two of them and picks the check from the code's prefix, or from the country
 * of the locality when there is none. The registered wrappers unpack the arguments, call a
 * checker, write its results back into argument slots and return a logical.
 */
#include "partners/codes.h"
#include "frame/records.h"
#include "partners/screens.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "frame/frame.h"
#include "xbase/dates.h"
#include "xbase/text.h"

namespace partners {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
// The cast is needed because isalpha is undefined for negative char values, which bytes above 127
// can be.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool allDigits(const std::string& s) {
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

}  // namespace

// Numbers become text so that a code stored as numeric can be checked too. Any other type ends in
// zEnd, which must not return, since no value follows it.
std::string codeArgument(Runtime& rt, const Value& v, const std::string& message) {
  if (v.isString()) return v.asString();
  if (v.isNumber()) {
    const double n = v.asNumber();
    char b[64];
    // Whole numbers print without a decimal point, so 19.00 gives "19" whatever its display
    // decimals.
    if (n == std::floor(n) && std::fabs(n) < 1e18)
      std::snprintf(b, sizeof b, "%.0f", n);
    else
      std::snprintf(b, sizeof b, "%.*f", std::max(0, v.decimals()), n);
    return b;
  }
  frame::zEnd(rt, 1, message);
}

// Splits at the first digit: digits runs from there to the end, prefix is what remains. "RO 19"
// gives prefix "RO" and digits "19".
CifCheck valCif(const std::string& code) {
  CifCheck r;
  std::string t(xb::alltrim(code));
  size_t i = 0;
  while (i < t.size() && !isDigit(t[i])) ++i;
  r.digits = xb::trimmed(t.substr(i));
  if (r.digits.empty()) {
    r.prefix = xb::trimmed(code);
  } else {
    std::string rest = code;
    // Terminates only because digits is not empty here; an empty search string would be found
    // forever.
    for (size_t p; (p = rest.find(r.digits)) != std::string::npos;) rest.erase(p, r.digits.size());
    r.prefix = xb::trimmed(rest);
  }
  const std::string& d = r.digits;
  // Order matters: a lone "0" is accepted before the leading zero test, and the length and digit
  // tests protect the padding and arithmetic below.
  if (d.empty()) {
    r.message = "CIF: absent";
  } else if (d == "0") {
  } else if (d[0] == '0') {
    r.message = "CIF: eronat";
  } else if (d.size() < 2 || d.size() > 10) {
    r.message = "CIF: lungime " + frame::alignedRight(long(d.size()), 2);
  } else if (!allDigits(d)) {
    r.message = "CIF: eronat";
  } else {
    // Left padding lines short codes up with the weights. For "19" the sum is 1*2 = 2, and 20 % 11
    // = 9 matches the last digit. For "60" the sum is 12, 120 % 11 = 10 becomes 0, which also
    // matches.
    const std::string padded = std::string(10 - d.size(), '0') + d;
    static const char weights[] = "753217532";
    int sum = 0;
    for (int k = 0; k < 9; ++k) sum += (padded[size_t(k)] - '0') * (weights[k] - '0');
    int control = sum * 10 % 11;
    if (control == 10) control = 0;
    if (control != padded[9] - '0') r.message = "CIF: cifra de control eronata";
  }
  return r;
}

std::string valCnp(const std::string& code, const std::string& sex, int64_t birth, const std::string& county,
                   int epoch) {
  if (code.size() != 13) return "CNP: lungime " + frame::alignedRight(long(code.size()), 2);
  for (char c : code)
    if (!isDigit(c)) return std::string("CNP: nu este cifra ") + c;
  // Odd first digits go with M and even ones with F; the comparison is skipped for 9, 0 or any
  // other sex value.
  const char first = code[0];
  const std::string s = xb::upper(xb::trimmed(sex));
  if (first >= '1' && first <= '8' && (s == "M" || s == "F")) {
    const bool odd = (first - '0') % 2 == 1;
    if ((s == "M") != odd) return std::string("CNP: cifra sex incorecta ") + first;
  }
  // A 9 followed by a zero year and month passes without a date check, but only if the caller gave
  // no birth date.
  if (!(first == '9' && code.substr(1, 4) == "0000" && birth == 0)) {
    const int yy = std::stoi(code.substr(1, 2)), mm = std::stoi(code.substr(3, 2)), dd = std::stoi(code.substr(5, 2));
    int year;
    switch (first) {
      case '1':
      case '2':
        year = 1900 + yy;
        break;
      case '3':
      case '4':
        year = 1800 + yy;
        break;
      case '5':
      case '6':
        year = 2000 + yy;
        break;
      default: {
        // A two-digit year through the date pivot.
        const int century = epoch / 100 * 100;
        // With epoch 1950, 70 gives 1970, while 30 gives 1930, which is before the epoch and moves
        // to 2030.
        year = century + yy;
        if (year < epoch) year += 100;
      }
    }
    const int64_t date = xb::julianFromYmd(year, mm, dd);
    // A birth of 0 means unknown: the embedded date must still be valid, but is compared with
    // nothing.
    if (date == 0 || (birth != 0 && date != birth)) return "CNP: data eronata " + code.substr(1, 6);
  }
  const std::string c(xb::alltrim(county));
  if (!c.empty() && code.substr(7, 2) != c) return "CNP: judet " + code.substr(7, 2);
  static const char weights[] = "279146358279";
  int sum = 0;
  for (int k = 0; k < 12; ++k) sum += (code[size_t(k)] - '0') * (weights[k] - '0');
  int control = sum % 11;
  if (control == 10) control = 1;
  if (control != code[12] - '0') return "CNP: cifra de control eronata";
  return "";
}

std::string verifIban(const std::string& account) {
  std::string a;
  for (char c : account)
    if (c != ' ') a += c;
  if (a.size() != 24) return "Lungime " + frame::alignedRight(long(a.size()), 2) + "#24";
  // The first four characters move to the end and letters become two digits (A is 10, Z is 35)
  // before the remainder by 97 is taken.
  const std::string moved = a.substr(4) + a.substr(0, 4);
  std::string digits;
  for (char c : moved) {
    if (isDigit(c))
      digits += c;
    else if (isUpperLetter(c))
      digits += std::to_string(c - 'A' + 10);
    else
      return std::string("Nu este cifra sau litera: ") + c;
  }
  long rem = 0;
  for (size_t i = 0; i < digits.size(); i += 10) {
    const std::string slice = digits.substr(i, 10);
    // Carrying the remainder into the next slice gives the same result as dividing the whole
    // number, and at most 96 followed by ten digits fits in long long.
    long long v = rem;
    for (char c : slice) v = v * 10 + (c - '0');
    rem = long(v % 97);
  }
  return rem == 1 ? "" : "Cifra de control eronata";
}

// Expects a form like "J40/123/1999", giving county "J40", number 123 and year 1999.
CrcCheck extCrc(const std::string& text) {
  CrcCheck r;
  const std::string t(xb::alltrim(text));
  // Clears what was already parsed, so a failure never returns partial results.
  auto fail = [&](std::string m) {
    r.message = std::move(m);
    r.county.clear();
    r.number = r.year = 0;
    return r;
  };
  if (t.empty() || !isLetter(t[0])) return fail("CRC: nu incepe cu litera");
  if (t.size() < 3 || !isDigit(t[1]) || !isDigit(t[2])) return fail("CRC: cod judet eronat " + t.substr(0, 3));
  r.county = t.substr(0, 3);
  if (t.size() < 4 || t[3] != '/') return fail("CRC: '/' absent dupa cod judet");
  size_t i = 4;
  std::string reg;
  while (i < t.size() && isDigit(t[i])) {
    // Stopping at a sixth digit also keeps the later stoi within range.
    if (reg.size() == 5) return fail("CRC: cod reg.lung (max.5 car.)");
    reg += t[i++];
  }
  if (reg.empty()) return fail("CRC: cod reg. absent");
  if (i >= t.size() || t[i] != '/')
    return fail(reg.size() < 5 ? "CRC: cod reg.eronat" : "CRC: '/' absent dupa cod reg.");
  r.number = std::stoi(reg);
  const std::string year = t.substr(i + 1);
  if (year.size() != 4 || !allDigits(year) || year[0] == '0') return fail("CRC: an eronat");
  r.year = std::stoi(year);
  return r;
}

CifCheck valCifFor(const std::string& codeIn, const std::string& locality,
                   const std::function<std::optional<LocalityCountry>(const std::string&)>& lookup) {
  const std::string code(xb::alltrim(codeIn));
  if (code.rfind("RO", 0) == 0) {
    CifCheck r = valCif(code);
    // Replaces any message from valCif, so a wrong prefix such as "ROX" is reported ahead of a bad
    // control digit.
    if (r.prefix != "RO") r.message = r.prefix + " - atribut fiscal eronat";
    return r;
  }
  // Other two-letter prefixes are split off without any check of the rest.
  if (code.size() >= 2 && isUpperLetter(code[0]) && isUpperLetter(code[1])) {
    CifCheck r;
    r.prefix = code.substr(0, 2);
    r.digits = std::string(xb::ltrim(code.substr(2)));
    return r;
  }
  std::optional<LocalityCountry> loc = lookup(locality);
  if (!loc) {
    CifCheck r;
    r.message = xb::trimmed(locality) + " - localitate inexistenta";
    return r;
  }
  if (loc->country.rfind("RO", 0) != 0) return {};
  // Must come before valCif, which would reject 13 digits as too long. The empty sex, county and
  // zero birth switch off those comparisons.
  if (code.size() == 13) {
    CifCheck r;
    r.digits = code;
    r.message = valCnp(code, "", 0, "");
    return r;
  }
  CifCheck r = valCif(code);
  if (!r.prefix.empty()) r.message = r.prefix + " - atribut fiscal eronat";
  return r;
}

void registerCodes(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_VALCIF", [](Runtime& rt, xb::Args& a) {
    CifCheck r = valCif(codeArgument(rt, a[0], "parametru in z_ValCIF()"));
    a.set(1, Value::string(r.prefix));
    a.set(2, Value::string(r.digits));
    a.set(3, Value::string(r.message));
    return Value::logical(r.valid());
  });
  reg("Z_VALCNP", [](Runtime& rt, xb::Args& a) {
    const std::string code = codeArgument(rt, a[0], "parametru CNP in z_ValCNP()");
    const int64_t birth = a[2].isDate() ? a[2].asDate() : 0;
    const std::string m = valCnp(code, a.str(1), birth, a.str(3), rt.settings.epoch);
    a.set(4, Value::string(m));
    return Value::logical(m.empty());
  });
  // Here the message goes into the first argument and the account is read from the second.
  reg("Z_VERIFIBAN", [](Runtime&, xb::Args& a) {
    const std::string m = verifIban(a.str(1));
    a.set(0, Value::string(m));
    return Value::logical(m.empty());
  });
  reg("EXT_CRC", [](Runtime& rt, xb::Args& a) {
    if (!a[0].isString()) frame::zEnd(rt, 1, "parametru cod de inmatriculare in registrul comertului in cit_CRC()");
    CrcCheck r = extCrc(a[0].asString());
    a.set(1, Value::string(r.county));
    a.set(2, Value::number(r.number, 6, 0));
    a.set(3, Value::number(r.year, 4, 0));
    a.set(4, Value::string(r.message));
    return Value::logical(r.message.empty());
  });
  reg("PART_CSUPL", [](Runtime& rt, xb::Args&) { return Value::logical(supplementaryInUse(rt)); });
}

}  // namespace partners
