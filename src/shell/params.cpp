/*
 * Turns lines of the form "key = expression" into {key, value} pairs and answers lookups on them.
 * The text comes from a memo entry of the stat table, a file or the script itself. parseSection
 * picks the lines of one [section], getAtomVal evaluates each right-hand side, and setPair stores
 * the result in the array the caller passed, which is changed in place. The lookups for one key or
 * a prefix read stat and evaluate the whole section again on each call, so expressions with side
 * effects run every time.
 */
#include "shell/params.h"

#include <cctype>

#include "frame/catalogue.h"
#include "frame/files.h"
#include "frame/frame.h"
#include "frame/paths.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "xbase/fsutil.h"
#include "xbase/memoline.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell {

namespace {

constexpr int kLineWidth = 254;

bool keyChar(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// Position of the last "//" outside quotes, npos when none: an address such
// as "https://..." in a quoted value is not a comment.
size_t lastComment(const std::string& s) {
  // Tracking quotes keeps "//" inside a string from counting. A quote left open hides whatever
  // follows it, but a position already found stays.
  size_t last = std::string::npos;
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      last = i;
      // Steps over the second slash so that "///" is reported at its first slash, not its second.
      ++i;
    }
  }
  return last;
}

xb::ArrayData* pairsOf(const Value& v) { return v.deref().arrayPtr(); }

// A repeated key overwrites the earlier value but keeps the earlier place in the array, which
// matters to lookups that take the first match. Names compare case-sensitively.
void setPair(xb::ArrayData& pairs, const std::string& key, const Value& value) {
  for (auto& p : pairs.items) {
    const Value& name = frame::element(p, frame::pairItem::Name);
    if (name.isString() && name.asString() == key) {
      frame::setElement(p, frame::pairItem::Value, value);
      return;
    }
  }
  pairs.items.push_back(frame::pairOf(key, value));
}

// Opens stat read-only through the catalogue, runs f on its table, gives the caller's view back.
template <class F>
bool withStat(Runtime& rt, F&& f) {
  // f has to copy out what it needs, because stat is open only while this object lives.
  frame::OpenTables tables(rt);
  if (!tables.tryUse("stat", "R")) return false;
  f(*xdb::workAreas(rt).current()->table);
  return true;
}

}  // namespace

// Splits without evaluating: `A := "x//y" // note` gives key `A` and expr `"x//y"`. A false result
// may still leave the leading word in key.
bool parseParamLine(const std::string& lineIn, std::string& key, std::string& expr) {
  std::string line(xb::alltrim(lineIn));
  size_t i = 0;
  while (i < line.size() && keyChar(line[i])) ++i;
  key = line.substr(0, i);
  if (key.empty()) return false;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // For a bare key i equals the line size, which compare accepts; it finds no match and the line
  // is refused below.
  if (line.compare(i, 2, ":=") == 0) {
    i += 2;
  } else if (i < line.size() && line[i] == '=') {
    i += 1;
  } else {
    return false;
  }
  std::string rest = line.substr(i);
  size_t c = lastComment(rest);
  if (c != std::string::npos) rest = rest.substr(0, c);
  expr = xb::trimmed(rest);
  return true;
}

// True means the line has the shape of a setting, not that its expression was usable: an empty or
// syntactically wrong expression yields "". On false, value is left untouched.
bool getAtomVal(Runtime& rt, const std::string& line, std::string& key, Value& value) {
  std::string expr;
  if (!parseParamLine(line, key, expr)) return false;
  value = Value::string("");
  if (expr.empty()) return true;
  std::shared_ptr<xb::CompiledExpr> e;
  try {
    e = rt.compile(expr);
  } catch (xb::XbError& x) {
    // Only syntax errors are absorbed. Other compile errors, and errors raised by the evaluation
    // below, reach the caller.
    if (x.err->genCode != xb::EG_SYNTAX) throw;
    return true;
  }
  value = rt.eval(*e);
  return true;
}

// An empty section name reads the whole text across all headers. A missing section, or a pairs
// argument that is not an array, adds nothing and reports nothing.
void parseSection(Runtime& rt, const std::string& text, const std::string& section, const Value& pairsV) {
  xb::ArrayData* pairs = pairsOf(pairsV);
  if (!pairs) return;
  size_t pos = 0;
  if (!section.empty()) {
    // The first occurrence anywhere in the text counts, with exact case.
    size_t at = text.find("[" + section + "]");
    if (at == std::string::npos) return;
    // The section starts at the line holding its header.
    size_t lineStart = text.rfind('\n', at);
    pos = lineStart == std::string::npos ? 0 : lineStart + 1;
    std::string header;
    pos = xb::memoLineAt(text, pos, kLineWidth, 4, true, &header);
  }
  while (pos < text.size()) {
    std::string line;
    pos = xb::memoLineAt(text, pos, kLineWidth, 4, true, &line);
    std::string t(xb::alltrim(line));
    // Only a bracket in the first column ends the section. An indented one is passed over, since
    // it gives no key.
    if (!section.empty() && !t.empty() && t[0] == '[' && !line.empty() && line[0] == '[') break;
    if (t.empty() || t.rfind("//", 0) == 0) continue;
    std::string key;
    Value v;
    if (getAtomVal(rt, t, key, v)) setPair(*pairs, key, v);
  }
}

// A stat without a DESCR field is treated as an empty memo, so false means only that stat could
// not be opened.
bool readEntry(Runtime& rt, const std::string& entry, std::string& text) {
  return withStat(rt, [&](dbf::Table& t) {
    int f = t.fieldIndex("DESCR");
    std::string memo = f >= 0 ? t.getMemo(size_t(f)) : std::string();
    text = frame::getSubMemo(rt, memo, entry);
  });
}

// Parsing starts after readEntry has closed stat, so the expressions run in the caller's own work
// area. True says the entry was read; the section may still be absent and pairs unchanged.
bool xparamSct(Runtime& rt, const std::string& entry, const std::string& section, const Value& pairs) {
  std::string text;
  if (!readEntry(rt, entry, text)) return false;
  parseSection(rt, text, section, pairs);
  return true;
}

// Passing a null value just tests for the key. When the key is missing, *value keeps what it held.
bool xparamGv(const Value& pairs, const std::string& key, Value* value) {
  const xb::ArrayData* a = pairs.deref().arrayPtr();
  if (!a) return false;
  for (auto& p : a->items) {
    const Value& name = frame::element(p, frame::pairItem::Name);
    // A pair too short to have a value slot is skipped, as arrays may come from script code.
    if (frame::itemsOf(p).size() >= frame::pairItem::Value && name.isString() && name.asString() == key) {
      if (value) *value = frame::element(p, frame::pairItem::Value);
      return true;
    }
  }
  return false;
}

// def stands in for a missing section or key only; failing to open stat goes to zEnd instead.
Value xparamV(Runtime& rt, const std::string& section, const std::string& key, const Value& def) {
  Value pairs = Value::newArray();
  if (!xparamSct(rt, "S_PARAM", section, pairs)) frame::zEnd(rt, 1, "parametru " + section + "/" + key);
  Value v;
  return xparamGv(pairs, key, &v) ? v : def;
}

// A def other than DA or NU, in either case and with blanks around it, counts as DA.
bool xparamGdaNu(Runtime& rt, const std::string& section, const std::string& key, const Value& def) {
  std::string d = "DA";
  if (def.isString() &&
      (xb::upper(xb::alltrim(def.asString())) == "DA" || xb::upper(xb::alltrim(def.asString())) == "NU"))
    d = xb::upper(xb::alltrim(def.asString()));
  Value pairs = Value::newArray();
  Value v = Value::string(d);
  if (xparamSct(rt, "S_PARAM", section, pairs)) {
    Value found;
    if (xparamGv(pairs, key, &found)) v = found;
  } else {
    // With stat unavailable the answer is yes, whatever def says.
    v = Value::string("DA");
  }
  // Only the first two letters decide, so " Da, x" is yes. A stored value that is not text, even a
  // logical true, is no.
  return v.isString() && xb::lower(xb::ltrim(v.asString())).rfind("da", 0) == 0;
}

// Keeps the order of the section. An empty prefix selects every pair, and an unavailable stat
// gives an empty list.
Value xparamList(Runtime& rt, const std::string& section, const std::string& prefix) {
  Value pairs = Value::newArray();
  Value out = Value::newArray();
  if (!xparamSct(rt, "S_PARAM", section, pairs)) return out;
  for (auto& p : pairs.arrayPtr()->items) {
    const Value& name = frame::element(p, frame::pairItem::Name);
    if (name.isString() && name.asString().compare(0, prefix.size(), prefix) == 0) out.arrayPtr()->items.push_back(p);
  }
  return out;
}

// Falls back in steps. With P_A = 1 and P_B = 2, prefix P and suffix B give 2, suffix C gives 1
// from the first pair of the prefix, and def is used only when no name starts with P.
Value xparamEv(Runtime& rt, const std::string& section, const std::string& prefix, const std::string& suffix,
               const Value& def) {
  Value list = xparamList(rt, section, prefix);
  auto& items = list.arrayPtr()->items;
  if (!suffix.empty()) {
    std::string want = prefix + "_" + suffix;
    for (auto& p : items) {
      const Value& name = frame::element(p, frame::pairItem::Name);
      // This too is a prefix test: suffix B also accepts P_BX if it comes first.
      if (name.isString() && name.asString().compare(0, want.size(), want) == 0)
        return frame::element(p, frame::pairItem::Value);
    }
  }
  if (!items.empty()) return frame::element(items.front(), frame::pairItem::Value);
  return def;
}

void registerParams(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("GETATOMVAL", [](Runtime& rt, Args& a) {
    std::string key;
    Value v;
    bool ok = getAtomVal(rt, a.str(0), key, v);
    // Both arguments are written even when the line is refused, value then being NIL.
    a.set(1, Value::string(key));
    a.set(2, v);
    return Value::logical(ok);
  });
  rt.registerFunction("XPARAM_SCT",
                      [](Runtime& rt, Args& a) { return Value::logical(xparamSct(rt, a.str(0), a.str(1), a[2])); });
  rt.registerFunction("XPARAM_SSCT", [](Runtime& rt, Args& a) {
    if (!a[3].isString()) frame::zEnd(rt, 1, "parametru in xparam_Ssct()");
    // The text comes as the fourth argument, and the result is true even when the section is not
    // in it.
    parseSection(rt, a[3].asString(), a.str(1), a[2]);
    return Value::logical(true);
  });
  rt.registerFunction("XPARAM_ISCT", [](Runtime& rt, Args& a) {
    if (!a[3].isString()) frame::zEnd(rt, 1, "parametru in xparam_Isct()");
    std::string file = a[3].asString();
    // Only a name without an extension gets .INI. A missing or unreadable file returns false and
    // leaves the pairs alone.
    if (frame::fileExt(file).empty()) file += ".INI";
    std::string text;
    if (!frame::fileEx(xb::resolvePath(file)) || !xb::readWholeFile(xb::resolvePath(file), text))
      return Value::logical(false);
    parseSection(rt, text, a.str(1), a[2]);
    return Value::logical(true);
  });
  rt.registerFunction("XPARAM_GV", [](Runtime&, Args& a) {
    Value v;
    bool ok = xparamGv(a[0], a.str(1), &v);
    // Written only on success, so a script can preload the third argument with its default.
    if (ok) a.set(2, v);
    return Value::logical(ok);
  });
  rt.registerFunction("XPARAM_V", [](Runtime& rt, Args& a) { return xparamV(rt, a.str(0), a.str(1), a[2]); });
  rt.registerFunction("XPARAM_GDANU",
                      [](Runtime& rt, Args& a) { return Value::logical(xparamGdaNu(rt, a.str(0), a.str(1), a[2])); });
  rt.registerFunction("XPARAM_LIST", [](Runtime& rt, Args& a) { return xparamList(rt, a.str(0), a.str(1)); });
  rt.registerFunction("XPARAM_EV",
                      [](Runtime& rt, Args& a) { return xparamEv(rt, a.str(0), a.str(1), a.str(2), a[3]); });
  rt.registerFunction("XPARAM_SGM", [](Runtime& rt, Args& a) {
    std::string text;
    // A logical false marks the failure, which lets a script tell it from an entry with empty
    // text.
    if (!readEntry(rt, a.str(0), text)) return Value::logical(false);
    return Value::string(text);
  });
}

}  // namespace shell
