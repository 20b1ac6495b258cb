/*
 * Turns the formulas of fields into texts and back. Export formulas are handled as strings alone:
 * one function splits a stored text into two lists of padded operands, another joins the lists
 * again. Calculation formulas come from the cmpf table through one reader that both listings
 * format, while a change of condition field rewrites the first such record in place. All of these
 * but the rewrite are registered for calls by name.
 */
#include "userfiles/cmpf.h"

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::Args;
using xb::make::str;

namespace {

[[noreturn]] void badStructure(Runtime& rt) { frame::zEnd(rt, 1, "de structura in formula de export !"); }

// The two lists of braced operands; braces and quotes inside an operand are its own.
void parseOperands(Runtime& rt, const std::string& textIn, std::vector<std::string> lists[2]) {
  const std::string text(xb::alltrim(textIn));
  if (text.empty()) return;
  // A leading ";{" is how a text with an empty first list starts.
  if (!(text[0] == '{' || text.rfind(";{", 0) == 0) || text.back() != '}') badStructure(rt);
  int list = 0, depth = 0;
  char quote = 0;
  std::string op;
  for (char c : text) {
    if (depth == 0) {
      if (c == '{') {
        depth = 1;
        op.clear();
      } else if (c == ';' && list == 0) {
        // Only one separator is accepted; a second ';' falls through to the error. "{a}{b};{c}"
        // gives a and b in list 1, c in list 2.
        list = 1;
      } else if (c != ' ') {
        badStructure(rt);
      }
      continue;
    }
    // Inside quotes braces are not counted, so {"}"} is one operand holding a quoted brace.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      lists[list].push_back(xb::trimmed(op));
      continue;
    }
    op += c;
  }
  // The closing '}' tested at the start may belong to a nested brace or a quote, as in "{{a}", so
  // the depth is checked again here.
  if (depth != 0) badStructure(rt);
}

// The calculation formulas {condition, formula} of a field, in key order.
std::vector<std::pair<std::string, std::string>> calculationFormulas(Runtime& rt, const std::string& code) {
  std::vector<std::pair<std::string, std::string>> out;
  frame::OpenTables tables(rt);
  if (!tables.tryUse("cmpf", "R")) return out;
  dbf::Table& t = *frame::areaOf(rt, "cmpf")->table;
  t.setDeletedHidden(true);
  if (t.indexCount() >= 1) t.setOrder(1);
  // Six characters of COMP and a blank FEXP: the two blanks keep export formulas out of the
  // result.
  const std::string key = frame::padded(xb::upper(code), 6) + "  ";
  if (!t.seek(key)) return out;
  // Stops at the first row of another key, which relies on the index keeping a field's formulas
  // together.
  for (; !t.eof() && frame::Fields{t}.str("COMP") + frame::Fields{t}.str("FEXP") == key; t.skip(1))
    out.push_back({frame::Fields{t}.str("TIPF"), std::string(xb::rtrim(frame::Fields{t}.str("FCALC")))});
  return out;
}

}  // namespace

std::vector<std::string> cmpeGetOper(Runtime& rt, const std::string& text, int list) {
  std::vector<std::string> lists[2];
  parseOperands(rt, text, lists);
  // Any list number other than 2 reads list 1.
  std::vector<std::string> out = lists[list == 2 ? 1 : 0];
  if (out.size() > kExportOperands) out.resize(kExportOperands);
  out.resize(kExportOperands);
  for (std::string& s : out) s = frame::padded(s, kOperandWidth);
  return out;
}

std::string cmpePutOper(const std::vector<std::string>& list1, const std::vector<std::string>& list2) {
  auto one = [](const std::vector<std::string>& ops) {
    // Only trailing blanks are dropped; an inner one stays as "{}" so that later operands keep
    // their position: a, blank, b, blank gives "{a}{}{b}".
    size_t n = ops.size();
    while (n > 0 && xb::alltrim(ops[n - 1]).empty()) --n;
    std::string out;
    for (size_t i = 0; i < n; ++i) out += "{" + xb::trimmed(ops[i]) + "}";
    return out;
  };
  const std::string second = one(list2);
  return one(list1) + (second.empty() ? "" : ";" + second);
}

std::string cmpfPrint(Runtime& rt, const std::string& code) {
  std::string out;
  for (const auto& [cond, formula] : calculationFormulas(rt, code)) {
    // Condition and formula lines are equally long, 60 + 1 and 10 + 50 + 1 characters. A formula
    // of 120 takes three pieces, an empty one leaves just its condition line.
    out += frame::padded("     CAL: " + xb::trimmed(cond) + " =", 60) + " ";
    // Pieces of 50, so that each line of the listing's cell holds one.
    for (size_t p = 0; p < formula.size(); p += 50)
      out += std::string(10, ' ') + frame::padded(formula.substr(p, 50), 50) + " ";
  }
  return out;
}

std::string cmpfFPrint(Runtime& rt, const std::string& code) {
  std::string out;
  for (const auto& [cond, formula] : calculationFormulas(rt, code)) {
    if (xb::alltrim(formula).empty()) continue;
    out += cond + " = " + frame::padded(formula.substr(0, 72), 72) + " ";
    // With a condition of 30 characters the first line is 30 + 3 + 72 + 1 = 106 long; the 33
    // blanks set the remainder under the formula's start.
    if (formula.size() > 72) out += frame::padded(std::string(33, ' ') + formula.substr(72), 106);
  }
  return out;
}

bool cmpfFollowCondition(Runtime& rt, const std::string& code, const std::string& cond) {
  frame::OpenTables tables(rt);
  // A table that cannot be opened counts as nothing to change, since false is kept for a failed
  // lock.
  if (!tables.tryUse("cmpf", "W")) return true;
  dbf::Table& t = *frame::areaOf(rt, "cmpf")->table;
  t.setDeletedHidden(true);
  if (t.indexCount() >= 1) t.setOrder(1);
  const std::string key = frame::padded(xb::upper(code), 6) + "  ";
  if (!t.seek(key) || frame::Fields{t}.str("COMP") + frame::Fields{t}.str("FEXP") != key) return true;
  const std::string old(xb::alltrim(frame::Fields{t}.str("TIPF")));
  if (old.empty() || old[0] != '~') return true;
  const int tipf = t.fieldIndex("TIPF");
  // The table's full width holds when the condition is cleared or has no descriptor; otherwise the
  // descriptor can only narrow it, never below 1.
  size_t width = t.field(size_t(tipf)).length;
  if (!cond.empty()) {
    const Value d = descriptorOf(rt, cond);
    if (!d.isNil()) width = std::min(width, size_t(std::max(1, descWidth(d))));
  }
  // Cut or extended to the new width: "~~~~~" becomes "~~~" for width 3 and eight "~" for width 8.
  std::string value = old.substr(0, std::min(old.size(), width));
  value += std::string(width - value.size(), '~');
  // The value is worked out beforehand, so the record stays locked only for the write and its
  // commit.
  if (!frame::recLock(rt, Value())) return false;
  t.putString(size_t(tipf), value);
  t.commit();
  t.unlockRecord(t.recno());
  return true;
}

void registerCmpf(Runtime& rt) {
  rt.registerFunction("CMPE_GETOPER", [](Runtime& rt, Args& a) {
    Value out = Value::newArray();
    for (const std::string& s : cmpeGetOper(rt, a.str(0), int(a.integer(1, 1))))
      out.arrayPtr()->items.push_back(str(s));
    return out;
  });
  rt.registerFunction("CMPE_PUTOPER", [](Runtime&, Args& a) {
    // Either {list 1, list 2} or one list of up to 30 operands, the second fifteen list 2.
    std::vector<std::string> lists[2];
    const auto& items = frame::itemsOf(a[0]);
    // Two plain texts are not a pair of lists: they go through the flat branch and both land in
    // list 1.
    const bool two = items.size() == 2 && items[0].isArray() && items[1].isArray();
    for (size_t i = 0; i < items.size(); ++i) {
      if (two) {
        for (const Value& v : frame::itemsOf(items[i])) lists[i].push_back(xb::make::textOf(v));
      } else {
        lists[i < kExportOperands ? 0 : 1].push_back(xb::make::textOf(items[i]));
      }
    }
    return str(cmpePutOper(lists[0], lists[1]));
  });
  rt.registerFunction("CMPF_PRINT", [](Runtime& rt, Args& a) { return str(cmpfPrint(rt, a.str(0))); });
  rt.registerFunction("CMPF_FPRINT", [](Runtime& rt, Args& a) { return str(cmpfFPrint(rt, a.str(0))); });
}

}  // namespace userfiles
