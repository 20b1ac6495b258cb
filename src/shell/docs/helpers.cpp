// Small routines for scripts: a global key defined by an expression for a
// while, positions in a table by a condition, the applications' own
// password, spaced text, and the per-station allowances this product does
// not restrict.
#include <map>
#include <vector>

#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "services/text.h"
#include "shell/docs/docs.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell::docs {

namespace {

struct KeyStack {
  std::map<int, std::vector<Value>> saved;  // the definitions put aside, by key code
};

struct Password {
  bool read = false;
  std::string text;  // kept here only: never in a variable or a log
};

[[noreturn]] void badSetPos(Runtime& rt) { frame::zEnd(rt, 1, "xgrid_setpos() -parametru eronat!"); }

// Runs f over the records of the alias that satisfy the condition, in the
// table's order, until it answers false; the caller's area is selected again.
template <class F>
void eachMatching(Runtime& rt, const std::string& alias, const Value& cond, F&& f) {
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  const int n = areas.areaOfAlias(alias);
  xdb::Area* a = n > 0 ? areas.area(n) : nullptr;
  if (!a) frame::zEnd(rt, 1, "xgrid: fisierul " + alias + " nu este deschis !");
  areas.selectArea(n);
  areas.prepare(*a);
  dbf::Table& t = *a->table;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    areas.selectArea(n);
    const Value ok = cond.isBlock() ? rt.evalBlock(cond) : Value::logical(true);
    if (ok.isLogical() && ok.asBool() && !f(t)) break;
  }
  areas.selectArea(caller);
}

}  // namespace

void xFx(Runtime& rt, const std::string& mode, int code, const std::string& help, const std::string& action) {
  auto& saved = rt.state<KeyStack>().saved[code];
  if (mode == "<") {
    Value blk = frame::block(rt, "{|| " + action + "}");
    saved.push_back(frame::setKey(frame::globalKeys(rt), frame::newKey(code, help, blk)));
  } else if (mode == ">" && !saved.empty()) {
    frame::setKey(frame::globalKeys(rt), saved.back());
    saved.pop_back();
  }
}

void xgridSetPos(Runtime& rt, int64_t n, const std::string& alias, const Value& cond) {
  if (n <= 0) badSetPos(rt);
  int64_t seen = 0;
  uint32_t rec = 0;
  eachMatching(rt, alias, cond, [&](dbf::Table& t) {
    if (++seen < n) return true;
    rec = t.recno();
    return false;
  });
  if (!rec) badSetPos(rt);
  auto& areas = xdb::workAreas(rt);
  areas.area(areas.areaOfAlias(alias))->table->goTo(rec);
}

bool xgridEmpty(Runtime& rt, const std::string& alias, const Value& cond) {
  auto& areas = xdb::workAreas(rt);
  const int n = areas.areaOfAlias(alias);
  xdb::Area* a = n > 0 ? areas.area(n) : nullptr;
  const uint32_t keep = a && !a->table->eof() ? a->table->recno() : 0;
  bool none = true;
  eachMatching(rt, alias, cond, [&](dbf::Table&) { return none = false; });
  // The table is left where it was.
  if (keep) a->table->goTo(keep);
  return none;
}

std::string dolmp(Runtime& rt) {
  Password& p = rt.state<Password>();
  if (p.read) return p.text;
  frame::OpenTables tables(rt);
  if (!tables.tryUse("apl", "RS")) return "";
  p.read = true;
  dbf::Table& t = *xdb::workAreas(rt).current()->table;
  const int fc = t.fieldIndex("CODE"), fp = t.fieldIndex("PW1");
  if (fc < 0 || fp < 0) return "";
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted() || t.getString(size_t(fc)) != "p") continue;
    const std::string raw(xb::rtrim(t.getString(size_t(fp))));
    p.text = raw.empty() ? std::string() : services::scramble(raw);
    break;
  }
  return p.text;
}

std::string zPadi(const std::string& text, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i) out += sep;
    out += text[i];
  }
  return out;
}

}  // namespace shell::docs
