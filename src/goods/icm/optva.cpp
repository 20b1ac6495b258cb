/*
 * Splits a VAT-operation code into parts by character class, checks each part as a dictionary
 * term, and offers the codes the current document may use. The split rests on optvaClass:
 * optvaPart gathers one class, optvaPut replaces it, and optvaCheck looks the parts up through
 * termOf. allowedOptva reads the document's list from runtime variables, and firstOptva and
 * pickOptva pass its entries through optvaCheck before using them. No state is kept here between
 * calls; the dictionary is opened within each check.
 */
#include "goods/icm/optva.h"

#include <algorithm>

#include "console/keys.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "partners/dict.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace goods {

using xb::make::num;
using xb::make::str;

namespace {

// The width is fixed because termOf puts the term straight after the rubric: the eleven characters
// of the prefix and a one-letter kind fill the 12 exactly.
std::string rubricOf(const std::string& kind) { return frame::padded("Oper.TVA  /" + kind, 12); }

}  // namespace

bool termOf(Runtime& rt, const std::string& rubric, const std::string& term, std::string* name) {
  // Held open here: the look-up closes a dictionary it opened itself, and the term is read after it.
  frame::OpenTables tables(rt);
  if (!tables.use("dict", "S") || !partners::vfDict(rt, rubric + term, name, nullptr)) return false;
  dbf::Table& t = *frame::areaOf(rt, "dict")->table;
  const int lung = int(t.getNumber(size_t(t.fieldIndex("LUNG"))));
  const std::string stored = t.getString(size_t(t.fieldIndex("TERM")));
  // LUNG tells how much of TERM is the term, clamped to the length of the stored text. If the
  // look-up of "1" stops on "10" with LUNG 2, "10" differs from "1" and the answer is false.
  return xb::rtrim(stored.substr(0, size_t(std::clamp(lung, 0, int(stored.size()))))) == term;
}

// Only the plain ASCII ranges count, so blanks, punctuation and accented letters fall in '*'.
char optvaClass(char c) {
  if (c >= '0' && c <= '9') return '1';
  if (c >= 'A' && c <= 'Z') return 'A';
  if (c >= 'a' && c <= 'z') return 'a';
  return '*';
}

// The characters need not stand together: "1A2b" gives "12" for '1' and "A" for 'A'.
std::string optvaPart(char cls, const std::string& code) {
  std::string part;
  for (char c : xb::rtrim(code))
    if (optvaClass(c) == cls) part += c;
  return part;
}

std::string optvaPut(char c, const std::string& code) {
  const std::string body(xb::rtrim(code));
  const char cls = optvaClass(c);
  // With nothing of the class to replace, c goes after the trimmed code: "1A  " and 'b' give
  // "1Ab".
  if (optvaPart(cls, body).empty()) return body + c;
  // The part is what the class's characters make together, wherever they
  // stand: its first character becomes c and the others go, so the code's
  // part of the class is c afterwards; the trailing blanks stay.
  std::string out;
  // For "1A2b " and '7' the 1 becomes 7 and the 2 is dropped, which gives "7Ab ".
  bool placed = false;
  for (char x : body) {
    if (optvaClass(x) != cls)
      out += x;
    else if (!placed)
      out += c, placed = true;
  }
  return out + code.substr(body.size());
}

OptvaCheck optvaCheck(Runtime& rt, const std::string& kind, const std::string& codeIn) {
  const std::string code(xb::rtrim(codeIn));
  // A blank code counts as a valid choice, so this comes before the search for missing parts.
  if (xb::alltrim(code).empty()) return {true, "Neinclus"};
  frame::OpenTables tables(rt);
  // An installation without a dictionary keeps no VAT-operation terms to check against.
  if (!tables.tryUse("dict", "S")) return {true, ""};
  const std::string rubric = rubricOf(kind);
  std::string names;
  // The first class that fails decides the message. The names are joined in this class order,
  // whatever the order of the characters in the code.
  for (char cls : {'1', 'A', 'a', '*'}) {
    const std::string part = optvaPart(cls, code);
    if (part.empty()) {
      // Digits, upper-case and lower-case letters are required, so "1A" is refused as incomplete;
      // only the '*' part may be missing.
      if (cls == '*') continue;
      return {false, "Operatie TVA incompleta !"};
    }
    std::string name;
    if (!termOf(rt, rubric, part, &name)) return {false, part + " -Operatie TVA INEXISTENTA !"};
    names += (names.empty() ? "" : ", ") + std::string(xb::rtrim(name));
  }
  return {true, names};
}

std::vector<std::string> allowedOptva(Runtime& rt, const std::string& kind) {
  std::vector<std::string> out;
  // Any kind other than "E" reads XR_LOPTVA, and items that are not strings are skipped.
  for (const Value& v : frame::itemsOf(rt.getVarOr(kind == "E" ? "XF_LOPTVA" : "XR_LOPTVA")))
    if (v.isString()) out.push_back(v.asString());
  return out;
}

std::string firstOptva(Runtime& rt, const std::string& kind) {
  // A blank entry passes the check too, so it gives the same five blanks as a list with no valid
  // code.
  for (const std::string& c : allowedOptva(rt, kind))
    if (optvaCheck(rt, kind, c).valid) return frame::padded(c, 5);
  return std::string(5, ' ');
}

bool pickOptva(Runtime& rt, const std::string& kind, const std::string& current) {
  const std::vector<std::string> allowed = allowedOptva(rt, kind);
  if (allowed.empty()) {
    // Without a list of its own the document offers the rubric's terms.
    Value arg = frame::arrayOf({num(6), Value(), Value(), frame::block(rt, "{|t| TRIM(t) + CHR(13)}"),
                                str(rubricOf(kind)), str(""), Value::logical(true)});
    return partners::helpDict(rt, arg);
  }
  Value commands = Value::newArray();
  std::vector<std::string> codes;
  int preselect = 0;
  const std::string now(xb::rtrim(current));
  for (const std::string& c : allowed) {
    OptvaCheck k = optvaCheck(rt, kind, c);
    // Refused codes are left out of both codes and commands, which must stay parallel because the
    // chosen line number indexes codes.
    if (!k.valid) continue;
    const std::string code(xb::rtrim(c));
    codes.push_back(code);
    // Positions count from 1, and 0 means no match yet. With "1Ab" and "2Ab" allowed, a current
    // "2Ab" preselects 2. An empty code would match as a prefix of anything, so it is excluded.
    if (!preselect && !code.empty() && now.compare(0, code.size(), code) == 0) preselect = int(codes.size());
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(frame::padded(code, 4) + " - " + k.text),
                                                               frame::block(rt, "{|| .T.}"), Value(), Value()));
  }
  if (codes.empty()) return false;
  frame::Window p = frame::newPulldown(rt, "O", str("Operatii TVA"), str("HELP"), commands, std::max(1, preselect));
  frame::setKey(p.exitKeys(),
                frame::newKey(con::key::Enter, "Enter      - Selectare optiune", frame::block(rt, "{|| .T.}")));
  Value r = frame::popupWindow(rt, p);
  if (!(r.isLogical() && r.asBool())) return false;
  const int chosen = p.current();
  if (chosen < 1 || chosen > int(codes.size())) return false;
  // The choice leaves as keystrokes, not through the result, which only tells that one was made.
  frame::typeAhead(rt, codes[size_t(chosen - 1)], {con::key::Enter});
  return true;
}

void registerOptva(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // Only the first character of the class argument counts, and a character other than the four
  // class marks gives an empty part.
  reg("GET_OPTVA", [](Runtime&, xb::Args& a) {
    const std::string cls = a.str(0);
    return str(cls.empty() ? std::string() : optvaPart(cls[0], a.str(1)));
  });
  reg("PUT_OPTVA", [](Runtime&, xb::Args& a) {
    const std::string c = a.str(0);
    return str(c.empty() ? a.str(1) : optvaPut(c[0], a.str(1)));
  });
  reg("VAL_OPTVA", [](Runtime& rt, xb::Args& a) {
    OptvaCheck k = optvaCheck(rt, xb::upper(a.str(0)), a.str(1));
    a.set(2, str(k.text));
    return Value::logical(k.valid);
  });
  reg("READ_1OPTVA", [](Runtime& rt, xb::Args& a) { return str(firstOptva(rt, xb::upper(a.str(0)))); });
  reg("HLP_OPTVA",
      [](Runtime& rt, xb::Args& a) { return Value::logical(pickOptva(rt, xb::upper(a.str(0)), a.str(1))); });
}

}  // namespace goods
