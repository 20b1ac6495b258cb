/*
 * Rewrites formula texts between short field codes and the names the tables store, and reads
 * fields of other files for the result. scan() splits a text into identifiers and the rest, and
 * cmpsExpr() passes to a translation just the identifiers that begin with the code of a slot.
 * translateFormula() turns a field of another file into an ImpI call carrying a code, a key
 * expression and a stored name, the three things impI() takes for its look-up. The translation
 * depends on the selected file, so that must be set before a formula is compiled.
 */
#include "userfiles/formulas.h"

#include <cstring>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filterlift.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/catalogue.h"
#include "userfiles/salexp.h"
#include "userfiles/slots.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::str;

// Only capitals, digits and the underscore form identifiers. Lower-case letters are handed over
// singly by scan(), so a field code in lower case is not recognised.
bool isFirstChar(char c) { return c == '_' || (c >= 'A' && c <= 'Z'); }
bool isFollowingChar(char c) { return isFirstChar(c) || (c >= '0' && c <= '9'); }

namespace {

bool isSlotCode(Runtime& rt, const std::string& two) {
  // A slot without a code is skipped, so an empty text cannot match it.
  for (int n = 1; n <= slotCount(rt); ++n)
    if (!slotCode(rt, n).empty() && slotCode(rt, n) == two) return true;
  return false;
}

bool isFieldCode(Runtime& rt, const std::string& id) {
  // With a slot AB, both AB and AB01 are field codes; AB01234 is too long at seven characters.
  return id.size() >= 2 && id.size() <= 6 && isSlotCode(rt, id.substr(0, 2));
}

// Walks a text: each identifier and each other run of characters, with
// quoted texts handed over whole (as "other") when quotes are honoured.
template <class OnId, class OnOther>
void scan(const std::string& s, bool quotes, OnId onId, OnOther onOther) {
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (quotes && (c == '"' || c == '\'')) {
      size_t end = s.find(c, i + 1);
      // An unclosed quote takes the rest of the text with it, so nothing after it is translated.
      end = end == std::string::npos ? s.size() : end + 1;
      onOther(s.substr(i, end - i));
      i = end;
    } else if (isFirstChar(c)) {
      size_t j = i + 1;
      while (j < s.size() && isFollowingChar(s[j])) ++j;
      // The whole run is taken at once, so XAB01 is one identifier and the AB01 inside it is not
      // seen.
      onId(s.substr(i, j - i));
      i = j;
    } else {
      onOther(std::string(1, c));
      ++i;
    }
  }
}

// A text literal of the expression language holding s.
std::string quoted(const std::string& s) {
  // The delimiter is chosen so that the text does not contain it: a key such as AB01+"T" goes in
  // single quotes, and brackets serve when both kinds of quote occur.
  if (s.find('\'') == std::string::npos) return "'" + s + "'";
  if (s.find('"') == std::string::npos) return "\"" + s + "\"";
  return "[" + s + "]";
}

std::string withoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  // An empty text is found at every position, so the loop would not end.
  if (from.empty()) return;
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

// Positions of the whole-identifier occurrences of code in text.
std::vector<size_t> occurrences(const std::string& text, const std::string& code) {
  std::vector<size_t> out;
  if (code.empty()) return out;
  for (size_t p = text.find(code); p != std::string::npos; p = text.find(code, p + 1)) {
    // For AB01 in AB01+XAB01, position 0 counts and position 6 does not, because an X stands
    // before it.
    const bool before = p == 0 || !isFollowingChar(text[p - 1]);
    const size_t end = p + code.size();
    const bool after = end >= text.size() || !isFollowingChar(text[end]);
    if (before && after) out.push_back(p);
  }
  return out;
}

}  // namespace

std::string cmpsExpr(Runtime& rt, const std::string& text, const Translation& translate) {
  std::string out;
  scan(
      xb::trimmed(text), true,
      [&](const std::string& id) { out += isFieldCode(rt, id) ? translate(id) : id; },
      [&](const std::string& other) { out += other; });
  return out;
}

// Restates another file's key in the selected file's own field codes: with other CD and self AB,
// SCD01+SCD02 becomes AB01+AB02. All blanks are dropped, those inside quotes too.
std::string salTrsfAlias(const std::string& keyIn, const std::string& other, const std::string& self) {
  std::string key = withoutBlanks(keyIn);
  const std::string stored = "S" + other;
  // A key ending in the bare prefix gets the constant "T" there: SCD01+SCD ends as AB01+"T". This
  // comes before the general replacement, which would turn that ending into AB.
  if (key.size() >= 3 && key.compare(key.size() - 3, 3, stored) == 0) key.replace(key.size() - 3, 3, "\"T\"");
  replaceAll(key, stored, self);
  return key;
}

// With AB selected and CD keyed on SCD01, CD05 becomes ImpI('CD','AB01','SCD05'). The field code
// stays as it is when it belongs to the selected file, or when its file has no work area or no
// key.
std::string cvImpI(Runtime& rt, const std::string& id) {
  const std::string code = id.substr(0, 2);
  if (code == "  " || code == selectedCode(rt)) return id;
  const int n = salFindex(rt, code);
  const int area = n > 0 ? slotArea(rt, n) : 0;
  if (area <= 0) return id;
  const std::string key = frame::slot(rt, area).key;
  if (xb::alltrim(key).empty()) return id;
  return "ImpI('" + code + "'," + quoted(salTrsfAlias(key, code, selectedCode(rt))) + ",'S" + id + "')";
}

std::string translateFormula(Runtime& rt, const std::string& text) {
  return cmpsExpr(rt, text, [&](const std::string& id) { return cvImpI(rt, id); });
}

std::string storedNames(Runtime& rt, const std::string& text) {
  // Unlike translateFormula(), this maps fields of every file code to stored names and writes no
  // look-up.
  return cmpsExpr(rt, text, [](const std::string& id) { return cmpsFld(id); });
}

// Turns stored names of one file back into field codes: with code AB, AB->SAB01*2 becomes AB01*2.
// Names of other files are left alone.
std::string salF2Expr(const std::string& code, const std::string& text) {
  std::string out;
  const std::string alias = xb::upper(code) + "->";
  scan(
      text, true,
      [&](const std::string& id) {
        // The length is that of a field code, two to six characters, plus the leading S.
        if (id.size() >= 3 && id.size() <= 7 && id[0] == 'S' && id.compare(1, 2, code) == 0) {
          // "<code>->" in front of the stored name goes too, in either case.
          if (out.size() >= alias.size() && xb::upper(out.substr(out.size() - alias.size())) == alias)
            out.resize(out.size() - alias.size());
          out += id.substr(1);
        } else {
          out += id;
        }
      },
      [&](const std::string& other) { out += other; });
  return out;
}

bool cmpsFldIncl(const std::string& text, const std::string& code) { return !occurrences(text, code).empty(); }

std::string cmpsTran(const std::string& text, const std::string& oldCode, const std::string& newCode) {
  std::string out = text;
  const auto at = occurrences(text, oldCode);
  // Replacing from the last occurrence back keeps the earlier positions valid when the codes
  // differ in length.
  for (auto it = at.rbegin(); it != at.rend(); ++it) out.replace(*it, oldCode.size(), newCode);
  return out;
}

std::string cmpsExprC(const std::string& text, const std::string& oldCode, const std::string& newCode) {
  // Matches whole identifiers only: with AB01 and AB02, SAB01 becomes SAB02 while SAB011 is
  // untouched.
  return cmpsTran(text, "S" + oldCode, "S" + newCode);
}

// Gives the first field code in the text, or an empty text. Quotes are not honoured, so a code
// inside a literal counts too.
std::string cmpsId(Runtime& rt, const std::string& text) {
  std::string found;
  scan(
      text, false,
      [&](const std::string& id) {
        if (found.empty() && isFieldCode(rt, id)) found = id;
      },
      [](const std::string&) {});
  return found;
}

bool cmpsIsIKey(Runtime& rt, const std::string& storedName) {
  for (const std::string& k : catalogueKeys(rt, xb::lower(selectedCode(rt))))
    if (cmpsFldIncl(xb::upper(k), storedName)) return true;
  return false;
}

Value compileFormula(Runtime& rt, const std::string& text) { return bldCb(rt, translateFormula(rt, text)); }

// A validation formula carries a connector at its start or end. The ~ in op marks the side of the
// formula itself: .AND.AB01>0 gives .AND.~ and AB01>0.AND. gives ~.AND. in its place. Without a
// connector both op and block stay empty.
ValidationFormula bldFVal(Runtime& rt, const std::string& textIn) {
  const std::string text(xb::alltrim(textIn));
  const std::string up = xb::upper(text);
  ValidationFormula v;
  std::string body;
  auto ends = [&](const char* tail) {
    const size_t n = std::strlen(tail);
    return up.size() >= n && up.compare(up.size() - n, n, tail) == 0;
  };
  if (up.rfind(".AND.", 0) == 0) {
    v.op = ".AND.~";
    body = text.substr(5);
  } else if (up.rfind(".OR.", 0) == 0) {
    v.op = ".OR.~";
    body = text.substr(4);
  } else if (ends("AND.")) {
    // The dot before AND goes with it.
    v.op = "~.AND.";
    body = text.substr(0, text.size() >= 5 ? text.size() - 5 : 0);
  } else if (ends(".OR.")) {
    v.op = "~.OR.";
    body = text.substr(0, text.size() - 4);
  } else {
    return v;
  }
  v.block = compileFormula(rt, xb::trimmed(body));
  // A filled op therefore comes only with a block that compiled.
  if (v.block.isNil()) v.op.clear();
  return v;
}

// Returns Nil when the file, the field or its index is not available, and a blank of the field's
// type when only the record is missing.
Value impI(Runtime& rt, const std::string& code, const std::string& keyExpr, const std::string& storedName) {
  auto& areas = xdb::workAreas(rt);
  // The file an export walks is read where it stands, without a look-up.
  if (exportWalked(rt, code)) {
    xdb::Area* w = areas.area(slotArea(rt, salFindex(rt, code)));
    const int f = w ? w->table->fieldIndex(storedName) : -1;
    return f < 0 ? Value() : xdb::fieldValue(*w->table, size_t(f));
  }
  // The key is in the caller's terms: evaluated before anything moves.
  const Value keyValue = xb::alltrim(keyExpr).empty() ? Value() : rt.evalText(keyExpr);
  SlotScope scope(rt);
  const int area = scope.select(code);
  if (area <= 0) return Value();
  frame::OpenTables tables(rt);
  if (!areas.area(area) && !tables.tryUse(xb::lower(code), "R")) return Value();
  xdb::Area* a = areas.area(area);
  if (!a) return Value();
  dbf::Table& t = *a->table;
  const int f = t.fieldIndex(storedName);
  if (f < 0) return Value();
  // The seek uses order 1, so that order must exist and have a key text.
  if (t.indexCount() < 1 || !a->keys.at(0) || xb::alltrim(a->keys.at(0)->text).empty()) return Value();
  const size_t order = t.order();
  const uint32_t rec = t.recno();
  areas.selectArea(area);
  areas.prepare(*a);
  // A look-up of another file's field is exact whatever SOFTSEEK says.
  const frame::ExactSeek exact(rt);
  t.setOrder(1);
  const std::string key = areas.seekKey(*a, keyValue);
  const bool found = frame::seekCode(rt, t, key, frame::slot(rt, area).userName);
  Value v;
  if (found && !t.eof()) {
    v = xdb::fieldValue(t, size_t(f));
  } else {
    // The blank of the field's type: the end-of-file buffer holds one.
    t.goTo(t.lastRec() + 1);
    v = xdb::fieldValue(t, size_t(f));
    t.goTo(rec);
  }
  t.setOrder(order);
  return v;
}

}  // namespace userfiles
