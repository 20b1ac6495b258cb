// Invoice numbers as the declaration wants them: rewritten by the formulas
// of their number range, or split into series and number by the series
// models of the parameters; and the key comparison with a wildcard.
#include <algorithm>

#include "d394/d394.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/fields.h"
#include "shell/params.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/text.h"

namespace d394 {

namespace {

using frame::str;

constexpr const char* kModelsVar = "D394_SERIIMODEL";
// As each "~" matches any character, this key fits every series of three and closes the list of
// models.
constexpr const char* kDefaultKey = "~~~";
// zSplitNrFac compares a model's pattern with this text: equality selects the split after the last
// non-digit instead of a split by position.
constexpr const char* kDefaultPattern = "___-";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A model: key of 3, pattern "xxx-" with x "_" or "#", then only "#".
bool validModel(const Value& v) {
  const auto& it = frame::itemsOf(v);
  if (it.size() != 2 || !it[0].isString() || !it[1].isString()) return false;
  const std::string& key = it[0].asString();
  const std::string& pattern = it[1].asString();
  // A length of 4 to 9 leaves room for at most five "#" after the dash; "##_-##" is valid, and so
  // is a pattern that ends at the dash.
  if (key.size() != 3 || pattern.size() < 4 || pattern.size() > 9 || pattern[3] != '-') return false;
  for (size_t i = 0; i < 3; ++i)
    if (pattern[i] != '_' && pattern[i] != '#') return false;
  return std::all_of(pattern.begin() + 4, pattern.end(), [](char c) { return c == '#'; });
}

// The models in force: the script's list, built when it is still NIL; a
// script that declared no list gets one for the call.
Value models(Runtime& rt) {
  if (rt.isVariable(kModelsVar)) {
    Value v = rt.getVar(kModelsVar);
    if (v.isArray()) return v;
    if (v.isNil()) {
      v = bldASeriiModel(rt);
      // Stored back so that later calls find an array and do not read the parameters again.
      // Without the variable, the list is built on each call.
      rt.setVar(kModelsVar, v);
      return v;
    }
  }
  return bldASeriiModel(rt);
}

// A formula of the range over the two numbers; nullopt when it does not compile.
std::optional<Value> formulaValue(Runtime& rt, const std::string& formula) {
  std::shared_ptr<xb::CompiledExpr> e;
  try {
    e = rt.compile(formula);
  } catch (xb::XbError& x) {
    // Only a syntax error counts as a formula that does not compile. Other errors go on to the
    // caller, as do those raised by eval below, outside the try.
    if (x.err->genCode != xb::EG_SYNTAX) throw;
    return std::nullopt;
  }
  return rt.eval(*e);
}

}  // namespace

bool zCmpChei(std::string_view value, std::string_view pattern) {
  // A longer value cannot match; a shorter one is compared as if filled with blanks. "A" fits
  // "A~~", but "AB" does not fit "A" followed by two blanks.
  if (value.size() > pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char v = i < value.size() ? value[i] : ' ';
    if (pattern[i] != '~' && pattern[i] != v) return false;
  }
  return true;
}

Value bldASeriiModel(Runtime& rt) {
  Value pairs = Value::newArray();
  char key[16];
  for (int n = 1; n <= 30; ++n) {
    std::snprintf(key, sizeof key, "SERIE_%02d", n);
    pairs.arrayPtr()->items.push_back(frame::pairOf(key, Value()));
  }
  Value list = Value::newArray();
  auto& out = list.arrayPtr()->items;
  // The section is read into pairs named SERIE_01 to SERIE_30, which start as NIL; lines left NIL
  // or blank are skipped, and if the read fails only the default model remains.
  if (shell::xparamSct(rt, "S_PARAM", "D394T", pairs)) {
    for (int n = 1; n <= 30; ++n) {
      const Value& v = frame::element(frame::element(pairs, size_t(n)), frame::pairItem::Value);
      if (v.isNil() || (v.isString() && xb::trimmed(v.asString()).empty())) continue;
      if (!validModel(v)) {
        std::snprintf(key, sizeof key, "%02d", n);
        frame::bottomMessage(rt, frame::kError,
                             std::string("Functia z_SplitNrFac(),Tabela SERIE, eroare in linia: SERIE_") + key, 0.0);
        continue;
      }
      out.push_back(frame::arrayOf({str(frame::element(v, 1).asString()), str(frame::element(v, 2).asString())}));
      // Later lines could not be reached, since this key already matches any series.
      if (frame::element(v, 1).asString() == kDefaultKey) break;
    }
  }
  // Guarantees that the list ends with the catch-all key, so a search through it finds a pattern
  // for every series of three.
  if (out.empty() || frame::element(out.back(), 1).asString() != kDefaultKey)
    out.push_back(frame::arrayOf({str(kDefaultKey), str(kDefaultPattern)}));
  return list;
}

bool zSplitNrFac(Runtime& rt, const std::string& series, const std::string& number, std::string& outSeries,
                 std::string& outNumber) {
  const Value list = models(rt);
  outSeries.clear();
  outNumber.clear();
  if (series.size() != 3 || number.size() < 6 || xb::trimmed(number).empty()) {
    frame::bottomMessage(rt, frame::kError, "Functia z_SplitNrFac parametri incorecti!", 0.0);
    return false;
  }
  std::string pattern = kDefaultPattern;
  for (const Value& m : frame::itemsOf(list)) {
    const Value &k = frame::element(m, 1), &p = frame::element(m, 2);
    // The first match wins, so a specific key must be numbered before a more general one.
    if (k.isString() && p.isString() && zCmpChei(series, k.asString())) {
      pattern = p.asString();
      break;
    }
  }
  const std::string text = xb::trimmed(number);
  std::string rest;
  if (pattern == kDefaultPattern) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i)
      if (!isDigit(text[i])) last = i;
    // Digits alone give an empty series and the whole text as number.
    if (last == std::string::npos) {
      rest = text;
    } else {
      // "AB-123" gives series "AB-" and number "123"; "AB12CD" ends in a letter, so all of it is
      // the series and the number is "0". The series argument plays no part in this split.
      outSeries = text.substr(0, last + 1);
      rest = last + 1 == text.size() ? "0" : text.substr(last + 1);
    }
  } else {
    // With pattern "##_-##", series "ABC" and number "123456", the first two marks pick "AB", two
    // characters are taken from the number, and the result is series "AB-12" and number "3456".
    std::string part1;
    for (size_t i = 0; i < 3 && i < pattern.size(); ++i)
      if (pattern[i] == '#') part1 += series[i];
    // The leading characters of the number itself, past any alignment blanks.
    const size_t take = std::min(pattern.size() - 4, text.size());
    const std::string part2 = text.substr(0, take);
    outSeries = part1 + (!part1.empty() && !part2.empty() ? "-" : "") + part2;
    rest = text.substr(take);
    if (rest.empty()) rest = "0";
  }
  // The result has the width of the number passed in, so "3456" from a number of six is aligned
  // right in six.
  outNumber = frame::alignedRight(xb::trimmed(rest), int(number.size()));
  return true;
}

bool zTrsfNrFac(Runtime& rt, const std::string& journal, int64_t date, const std::string& nrRsIn,
                const std::string& nrFacIn, std::string& series, std::string& number, std::string& message) {
  series.clear();
  number.clear();
  message.clear();
  if (nrRsIn.size() > 15 || nrFacIn.size() > 6 || xb::trimmed(nrFacIn).empty() || date <= 0) {
    message = "Functia z_TrsfNrFac parametri incorecti!";
    return false;
  }
  // Formulas see both numbers at fixed widths, 6 and 15, however short the arguments were.
  const std::string nrFac = frame::padded(nrFacIn, 6), nrRs = frame::padded(nrRsIn, 15);
  frame::OpenTables tables(rt);
  dbf::Table* t = tables.tryUse("x2", "S") ? frame::tableOf(rt, "x2") : nullptr;
  if (!t) {
    message = "Eroare deschidere fisier Numerotare documente!";
    return false;
  }
  auto text = [&](const char* f) { return frame::fieldText(*t, f); };
  auto day = [&](const char* f) {
    const int i = t->fieldIndex(f);
    // A result of 0, also given for a field the table lacks, leaves that end of the date range
    // open.
    return i >= 0 ? xb::dateFromDtos(t->getString(size_t(i))) : 0;
  };
  const std::string jr = xb::trimmed(journal), fac = xb::trimmed(nrFac), rsSeries(xb::rtrim(nrRs.substr(0, 3)));
  bool found = false;
  for (t->goTop(); !t->eof(); t->skip(1)) {
    const int64_t from = day("SX2A1"), to = day("SX2A2");
    if ((from > 0 && date < from) || (to > 0 && date > to)) continue;
    // The range holds the beginning of a journal name: "VZ" covers "VZ1", and a blank field covers
    // every journal.
    if (jr.rfind(xb::trimmed(text("SX2B1")), 0) != 0) continue;
    if (std::string(xb::rtrim(text("SX2D0"))) != rsSeries) continue;
    // Trimmed texts compared as texts: "12" lies above "000001".
    const std::string lo = xb::trimmed(text("SX2E1")), hi = xb::trimmed(text("SX2E2"));
    // An empty lower or upper limit is no limit. As texts, "9" lies above "10", so the limits are
    // not numeric.
    if (fac < lo || (!hi.empty() && fac > hi)) continue;
    found = true;
    break;
  }
  // Without a matching range, or where its formula is blank, the series is empty and the number is
  // the padded input; this counts as success.
  Value s = str(""), n = str(nrFac);
  if (found) {
    const std::string f1 = xb::trimmed(text("SX2F1")), f2 = xb::trimmed(text("SX2F2"));
    // The formulas read the two numbers by these names; the frame confines the private variables
    // to this block.
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("XF_NRREGSP", str(nrRs));
    rt.declarePrivate("XF_NRFAC", str(nrFac));
    // A formula that does not compile becomes NIL, which fails the text test below just like a
    // result of another type.
    if (!f1.empty()) s = formulaValue(rt, f1).value_or(Value());
    if (!f2.empty()) n = formulaValue(rt, f2).value_or(Value());
  }
  bool ok = true;
  if (s.isString())
    series = s.asString();
  else
    ok = false;
  if (n.isString())
    number = n.asString();
  else
    ok = false;
  // When one formula fails, the output of the other may already be filled, so the caller has to go
  // by the return value.
  if (!ok) message = "Eroare formule in Numerotare documente!";
  return ok;
}

}  // namespace d394
