#include "output/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "frame/catalogue.h"
#include "frame/files.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/paths.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "output/lists.h"
#include "scripts/gcmd.h"
#include "services/common.h"
#include "services/numbers.h"
#include "services/text.h"
#include "services/ui.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/fsutil.h"
#include "xbase/numfmt.h"
#include "xbase/picture.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/options.h"
#include "xbase/make_value.h"

namespace output {

namespace {

using xb::Args;

// Emphasis parts, in the order their switches are kept.
constexpr const char* kParts[] = {"titl", "capt", "grtitl", "grval", "sfgr"};
enum Part { P_TITL, P_CAPT, P_GRTITL, P_GRVAL, P_SFGR };

// Writes that fail this many times in a row are put to the user.
constexpr int kWriteBudget = 10;

struct PrintState {
  Value object;
  PrintChannel channel;
  bool listFile = false;
  bool bottomShown = false;
  bool savedPrinter = false;
  std::string savedPrintFile, savedDevice;
  int status = kStatusNormal;
  std::optional<std::string> device;
  bool switches[5] = {true, true, true, true, true};
  bool devOut = false;  // device output under way, for the error handler
  int failedWrites = 0;
  int pendingBreak = 0;
};

PrintState& pstate(Runtime& rt) { return rt.state<PrintState>(); }

struct AbortMark : xb::ObjectData {
  const char* className() const override { return "PRINTABORT"; }
  Value send(Runtime&, const std::string&, Values&, bool) override { return Value(); }
};
struct InterruptMark : xb::ObjectData {
  const char* className() const override { return "PRINTSTEP"; }
  Value send(Runtime&, const std::string&, Values&, bool) override { return Value(); }
};

bool isMark(const Value& v, const char* cls) {
  return v.isObject() && std::string_view(v.objectPtr()->className()) == cls;
}

[[noreturn]] void interruptStep() { throw xb::BreakException{Value::object(std::make_shared<InterruptMark>())}; }

using xb::make::num;
using xb::make::str;

using xb::make::textOf;

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

Value call(Runtime& rt, const Value& action, Values args = {}) {
  if (!action.isBlock()) return Value();
  return rt.evalBlock(action, std::move(args));
}

void errorMessage(Runtime& rt, const std::string& text) { frame::showError(rt, text); }

// The next key waiting (0 none), left in the buffer.
int nextKey(Runtime& rt) { return frame::console(rt).nextkey(); }

void takeKey(Runtime& rt) { frame::console(rt).inkey(); }

void clearKeys(Runtime& rt) { frame::console(rt).clear_typeahead(); }

bool sameKey(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case xb::Type::Nil:
      return true;
    case xb::Type::Character:
      return a.asString() == b.asString();
    case xb::Type::Number:
      return a.asNumber() == b.asNumber();
    case xb::Type::Date:
      return a.asDate() == b.asDate();
    case xb::Type::Logical:
      return a.asBool() == b.asBool();
    default:
      return a.identical(b);
  }
}

std::string timeText(double secs, bool withSeconds) {
  int s = int(secs);
  char b[16];
  if (withSeconds)
    std::snprintf(b, sizeof b, "%02d%02d%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  else
    std::snprintf(b, sizeof b, "%02d:%02d", s / 3600 % 24, s / 60 % 60);
  return b;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// ---------------------------------------------------------------- output

void writeBytes(Runtime& rt, std::string_view bytes, bool inPlace) {
  PrintState& st = pstate(rt);
  st.devOut = true;
  try {
    if (inPlace)
      st.channel.writeInPlace(bytes);
    else
      st.channel.write(bytes);
  } catch (...) {
    st.devOut = false;
    throw;
  }
  st.devOut = false;
}

// Emphasis codes, font codes and national characters turned into the printer's sequences.
std::string translate(const Value& ov, std::string_view text) {
  PrintObject o(ov);
  if (!o.valid()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const Value& table = o.at(PO_CHARTABLE);
  bool mapChars =
      (table.isString() && !table.asString().empty()) || (table.isArray() && !table.arrayPtr()->items.empty());
  auto toggle = [&](int item) {
    Record pair(o.at(item));
    if (!pair.valid()) return;
    bool on = pair.logical(1);
    out += on ? pair.str(3) : pair.str(2);
    pair.set(1, Value::logical(!on));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c == 0x0F) {
      toggle(PO_BOLD);
    } else if (c == 0x0E) {
      toggle(PO_ITALIC);
    } else if (c == 0x11) {
      toggle(PO_UNDERLINE);
    } else if (c == 0x15) {
      if (i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '4') {
        out += o.fontSequence(text[i + 1] - '0');
        ++i;
      } else {
        out += o.fontSequence(o.currentFont());
      }
    } else if (c >= 128 && mapChars) {
      size_t k = c - 128;
      if (table.isString()) {
        const std::string& t = table.asString();
        out += k < t.size() ? t[k] : char(c);
      } else {
        auto& it = table.arrayPtr()->items;
        out += k < it.size() && it[k].isString() ? it[k].asString() : std::string(1, char(c));
      }
    } else {
      out += char(c);
    }
  }
  return out;
}

void writeCodeInPlace(Runtime& rt, const std::string& text) {
  PrintState& st = pstate(rt);
  int r = st.channel.row(), c = st.channel.col();
  pDevOut(rt, str(text));
  st.channel.setPos(r, c);
}

void emphasis(Runtime& rt, int part, bool start) {
  PrintState& st = pstate(rt);
  if (st.switches[part]) writeCodeInPlace(rt, "\x0F");
  if (!start) st.switches[part] = true;
}

// Text in a part's emphasis, or plain.
void outEmph(Runtime& rt, const std::string& text, int part, bool plain) {
  if (!plain) emphasis(rt, part, true);
  pDevOut(rt, str(text));
  if (!plain) emphasis(rt, part, false);
}

// ---------------------------------------------------------------- the failing device

// " Imprimanta NEOPERATIONALA ! " with its buttons: the chosen one (1-based), 0 on Esc.
int notReadyWindow(Runtime& rt, bool withRetry) {
  static const std::string title = " Imprimanta NEOPERATIONALA ! ";
  std::vector<std::string> buttons =
      withRetry ? std::vector<std::string>{" Reluare ", " Abandon "} : std::vector<std::string>{" Abandon "};
  if (frame::batchMode(rt)) {
    frame::collectBatch(rt, "*** Imprimanta NEOPERATIONALA !");
    return withRetry ? 2 : 1;
  }
  std::string device = rt.settings.device;
  rt.settings.device = "SCREEN";
  int chosen = 0;
  if (frame::consoleInstalled(rt)) {
    chosen = frame::askOptions(rt, "E", title, {""}, buttons, 1, str("ERROR"));
  } else {
    chosen = frame::ui(rt).choose(title, {""}, buttons, 1);
  }
  rt.settings.device = device;
  return chosen;
}

// A refused write: the error handler decides (retry, restart the step, or
// abandon); writes that keep failing go to the user, who may abandon.
void onWriteError(Runtime& rt, int err) {
  PrintState& st = pstate(rt);
  if (++st.failedWrites > kWriteBudget) {
    st.failedWrites = 0;
    if (notReadyWindow(rt, true) != 1) {
      st.status = kStatusAbandon;
      abortListing();
    }
    return;
  }
  auto e = xb::makeError(xb::EG_PRINT, 2014, "WRITE", {}, "TERM");
  e->osCode = xb::dosErrorCode(err);
  e->filename = st.channel.file();
  e->canRetry = true;
  e->canDefault = true;
  bool retry = false;
  try {
    rt.raise(e, &retry);
  } catch (xb::BreakException& b) {
    if (!isMark(b.value, "PRINTSTEP")) throw;
    if (st.status == kStatusAbandon) abortListing();
    return;
  }
  if (retry) return;
  st.status = kStatusAbandon;
  abortListing();
}

// ---------------------------------------------------------------- the report walk

struct Walk {
  Runtime& rt;
  PrintObject o;
  PrintState& st;
  bool summary;
  std::vector<ListColumn> cols;
  std::vector<ListGroup> groups;
  const xb::Function* eofFn;
  const xb::Function* skipFn;

  PrintChannel& ch() { return st.channel; }
  int margin() { return pgOffset(o); }
  void down(int k) { ch().devPos(ch().row() + k, 0); }
  int sub() { return std::max(1, o.subLines()); }
  bool innermost(int level) { return level == int(groups.size()); }
  bool plain(int level) {
    const Value& f = o.summaryFlag();
    return innermost(level) && (f.isNil() || (f.isLogical() && f.asBool()));
  }

  bool whileHolds() {
    const Value& w = o.at(PO_WHILE);
    if (w.isBlock()) {
      Value r = rt.evalBlock(w, {o.value()});
      return r.isLogical() && r.asBool();
    }
    Values none;
    Value e = eofFn ? rt.callFunction(*eofFn, none) : Value::logical(true);
    return !(e.isLogical() && e.asBool());
  }

  bool condition(int level) {
    if (!whileHolds()) return false;
    for (int i = 0; i < level; ++i)
      if (!sameKey(call(rt, groups[size_t(i)].keyAction()), groups[size_t(i)].currentKey())) return false;
    return true;
  }

  void advance() {
    ++advances;
    const Value& per = o.at(PO_PERLINE);
    if (per.isBlock()) {
      rt.evalBlock(per, {o.value()});
    } else {
      Values one{num(1)};
      if (skipFn) rt.callFunction(*skipFn, one);
    }
    // Some listings come back to a record on purpose (a second pass, a line per related row);
    // one that keeps coming back to it is going round for ever.
    const uint64_t after = position();
    if (after && ++visits[after] > kMaxVisits) notAdvancing();
  }

  // ---- a walk that does not advance (a skip that stays, expressions that move the table
  // back, a group key no record ever matches) would print for ever: it stops, said.
  static constexpr int kMaxVisits = 100;
  std::unordered_map<uint64_t, int> visits = {};  // area and record: the lines printed on it
  long advances = 0;
  uint64_t position() {
    // A work file of the list (an array) is walked by its own position, not the table's.
    if (rt.getVarOr("X_WFILE").isArray()) return 0;
    auto& w = xdb::workAreas(rt);
    xdb::Area* a = w.current();
    if (!a || !a->table || a->table->eof()) return 0;
    return uint64_t(uint32_t(w.currentArea())) << 32 | a->table->recno();
  }
  [[noreturn]] void notAdvancing() {
    errorMessage(rt, "Listarea nu avanseaza (cheia de grupare sau expresiile ei muta tabela): oprita !");
    st.status = kStatusAbandon;
    abortListing();
  }
  void walkAdvancing(int level) {
    const long was = advances;
    walk(level);
    if (advances == was) notAdvancing();
  }

  // ---- totals
  static bool isATotal(const Value& c) {
    if (!c.isString()) return false;
    const std::string& s = c.asString();
    return s == "A1" || s.rfind("A ", 0) == 0;
  }
  static bool isBTotal(const Value& c) {
    if (!c.isString()) return false;
    const std::string& s = c.asString();
    return s == "B1" || s.rfind("B ", 0) == 0;
  }
  static bool isTotal(const Value& c) { return c.isNumber() || isATotal(c) || isBTotal(c); }

  static Value resetCell(const Value& c) {
    if (c.isNumber()) return Value::number(0, 0, c.decimals());
    if (c.isString()) {
      const std::string& s = c.asString();
      if (s.empty() || isATotal(c)) return str("A ");
      if (s == "U" || isBTotal(c)) return str("B ");
    }
    return c;
  }

  void shapeTotals() {
    for (auto& g : groups) {
      Value t = g.totals();
      if (!t.isArray()) {
        t = Value::newArray();
        g.set(PG_TOTALS, t);
      }
      auto& cells = t.arrayPtr()->items;
      cells.resize(cols.size());
      for (size_t i = 0; i < cols.size(); ++i) {
        int n = cols[i].valueAction().isArray() ? cols[i].valueCount() : 1;
        if (n <= 1) continue;
        if (!cells[i].isArray()) {
          Value a = Value::newArray(size_t(n));
          a.arrayPtr()->items[0] = cells[i];
          cells[i] = a;
        } else {
          cells[i].arrayPtr()->items.resize(size_t(n));
        }
      }
    }
  }

  void resetTotals(ListGroup& g) {
    Value t = g.totals();
    if (!t.isArray()) return;
    for (Value& c : t.arrayPtr()->items) {
      if (c.isArray())
        for (Value& s : c.arrayPtr()->items) s = resetCell(s);
      else
        c = resetCell(c);
    }
  }

  // The cell of column i for sub-line n (1-based), or null.
  static Value* cellOf(ListGroup& g, size_t i, int n) {
    Value t = g.totals();
    if (!t.isArray() || i >= t.arrayPtr()->items.size()) return nullptr;
    Value& c = t.arrayPtr()->items[i];
    if (c.isArray()) {
      auto& it = c.arrayPtr()->items;
      return size_t(n) <= it.size() ? &it[size_t(n - 1)] : nullptr;
    }
    return n == 1 ? &c : nullptr;
  }

  void addToCells(size_t i, int n, const Value& v, const std::string& picture) {
    for (auto& g : groups) {
      Value* c = cellOf(g, i, n);
      if (!c) continue;
      if (c->isNumber()) {
        if (!v.isNumber()) continue;
        int dec = pictureDecimals(picture);
        double sum = c->asNumber() + v.asNumber();
        // A picture without a template shows the number's own decimals: the sum keeps them.
        if (dec < 0)
          *c = Value::number(sum, 0, std::max(c->decimals(), v.decimals()));
        else
          *c = Value::number(xb::roundHalfAway(sum, dec), 0, dec);
      } else if (isATotal(*c) || isBTotal(*c)) {
        std::string text = v.isString() ? v.asString() : xTransform(rt, v, picture);
        const std::string& s = c->asString();
        if (s == "A1" || s == "B1") continue;
        bool b = s[0] == 'B';
        if (b && blank(text)) continue;
        if (s.size() == 2)
          *c = str(std::string(b ? "B " : "A ") + text);
        else if (s.substr(2) != text)
          *c = str(b ? "B1" : "A1");
      }
    }
  }

  std::string cellText(const Value& c, const std::string& picture) {
    if (c.isNumber()) return xTransform(rt, c, picture);
    const std::string& s = c.asString();
    if (s.size() <= 2) return "";
    return xTransform(rt, str(s.substr(2)), picture);
  }

  // ---- group title: true when the group has one
  bool groupTitle(int level, bool lFirst) {
    ListGroup& g = groups[size_t(level - 1)];
    Value t = g.titleAction();
    std::vector<Value> actions;
    if (t.isArray())
      actions = t.arrayPtr()->items;
    else if (t.isBlock())
      actions.push_back(t);
    else
      return false;
    int space = g.spaceLines();
    int need = t.isArray() ? int(actions.size()) + space + sub() : 2 + sub();
    if (newPg(rt, o.value(), need) && level > 1) groupTitle(level - 1, false);
    bool first = true;
    for (auto& a : actions) {
      Value v = call(rt, a, {Value::logical(lFirst), g.currentKey()});
      if (v.isNil()) continue;
      std::string text = textOf(v);
      ch().devPos(ch().row() + 1 + (first ? space : 0), margin());
      first = false;
      if (!blank(text)) outEmph(rt, text, P_GRTITL, plain(level));
    }
    return true;
  }

  // ---- group totals
  void totalBlock(int level) {
    ListGroup& g = groups[size_t(level - 1)];
    Value tt = g.totalTitle();
    std::vector<Value> actions;
    if (tt.isArray())
      actions = tt.arrayPtr()->items;
    else if (tt.isBlock())
      actions.push_back(tt);
    else
      return;
    int space = g.spaceLines();
    if (newPg(rt, o.value(), int(actions.size()) + space)) groupTitle(level, false);
    bool first = true;
    int shown = 1;  // the sub-line whose values the next line shows
    for (auto& a : actions) {
      Value v = call(rt, a, {Value(), g.currentKey()});
      if (v.isNil()) {
        if (tt.isArray()) continue;
        break;
      }
      std::string text = textOf(v);
      ch().devPos(ch().row() + 1 + (first ? space : 0), margin());
      first = false;
      if (!blank(text)) outEmph(rt, text, P_SFGR, plain(level));
      size_t c0 = cols.size();
      for (size_t i = 0; i < cols.size(); ++i) {
        Value* c = cellOf(g, i, shown);
        if (c && isTotal(*c)) {
          c0 = i;
          break;
        }
      }
      if (c0 == cols.size() || ch().col() > cols[c0].pos()) continue;
      for (size_t i = c0; i < cols.size(); ++i) {
        Value* c = cellOf(g, i, shown);
        if (!c || !isTotal(*c)) continue;
        int pos = cols[i].pos();
        ch().devPos(ch().col() > pos ? ch().row() + 1 : ch().row(), pos);
        std::string s = cellText(*c, shown == 1 ? cols[i].pictureFor(1, false) : "");
        if (!blank(s)) outEmph(rt, s, P_GRVAL, plain(level));
      }
      ++shown;
    }
  }

  // ---- one record
  void detail() {
    int subs = sub();
    int wrapLines = 1;
    for (int n = 1;; ++n) {
      bool rest = false;
      for (size_t i = 0; i < cols.size(); ++i) {
        ListColumn& col = cols[i];
        o.set(PO_COLUMN, num(double(i + 1)));
        Value va = col.valueAction();
        Value v;
        std::string pic;
        if (va.isArray()) {
          pic = col.pictureFor(n, false);
          auto& it = va.arrayPtr()->items;
          if (size_t(n) <= it.size()) {
            v = call(rt, it[size_t(n - 1)]);
            addToCells(i, n, v, pic);
          }
        } else if (n == 1) {
          pic = col.pictureFor(1, false);
          v = call(rt, va);
          Value wrap = col.wrapChars();
          if (v.isString() && col.width() > 0 && !wrap.isNil()) {
            std::string breaks = wrap.isString() ? wrap.asString() : " .,;";
            std::string text = v.asString();
            wrapLines = std::max(wrapLines, lineCount(text, col.width(), breaks));
            v = str(strLine(text, col.width(), breaks));
            col.set(PC_REST, str(text));
          }
          addToCells(i, 1, v, pic);
        } else {
          std::string r = col.rest();
          pic = col.pictureFor(n, !r.empty());
          if (!r.empty()) {
            Value wrap = col.wrapChars();
            v = str(strLine(r, col.width(), wrap.isString() ? wrap.asString() : " .,;"));
            col.set(PC_REST, str(r));
          }
        }
        if (!col.rest().empty()) rest = true;
        col.set(PC_PENDING, str(v.isNil() ? std::string() : xTransform(rt, v, pic)));
      }
      if (!summary) {
        if (n == 1) {
          int need = std::max(subs, std::min(wrapLines, 10));
          bool started = newPg(rt, o.value(), need);
          if (started && o.level() > 0 && groupTitle(o.level(), false))
            down(groups[size_t(o.level() - 1)].spaceLines() + 1);
          else
            down(1);
        } else {
          if (newPg(rt, o.value(), 1) && o.level() > 0) groupTitle(o.level(), false);
          down(1);
        }
      }
      for (auto& col : cols) {
        std::string p = col.str(PC_PENDING);
        if (!summary && !p.empty()) {
          ch().devPos(ch().row(), col.pos());
          pDevOut(rt, str(p));
        }
        col.set(PC_PENDING, str(""));
      }
      if (n >= subs && !rest) break;
    }
  }

  void walk(int level) {
    ListGroup& g = groups[size_t(level - 1)];
    o.setLevel(level);
    g.set(PG_CURKEY, call(rt, g.keyAction()));
    if (st.pendingBreak != 0 && st.pendingBreak >= level) {
      newPg(rt, o.value(), -1, true);
      st.pendingBreak = 0;
    }
    bool titled = groupTitle(level, true);
    resetTotals(g);
    if (innermost(level)) {
      int space = g.spaceLines();
      if (titled && space > 0) {
        newPg(rt, o.value(), space);
        down(space);
      }
      while (condition(level)) {
        detail();
        advance();
      }
    } else {
      while (condition(level)) walkAdvancing(level + 1);
    }
    o.setLevel(level);
    totalBlock(level);
    if (g.pageBreak()) st.pendingBreak = level;
    o.setLevel(level - 1);
  }

  void run() {
    shapeTotals();
    call(rt, o.at(PO_BEFORE), {o.value()});
    newPg(rt, o.value(), -1, true);
    st.pendingBreak = 0;
    if (groups.empty()) {
      while (whileHolds()) {
        detail();
        advance();
      }
    } else {
      while (whileHolds()) walkAdvancing(1);
    }
    o.setLevel(0);
    call(rt, o.at(PO_AFTER), {o.value()});
  }
};

// The device name of a print when none is cached.
std::string computeDevice(Runtime& rt, const PrintObject& o) {
  int n = frame::slotOf(rt, "prn");
  std::string path;
  if (n > 0) {
    Value paths = rt.getVarOr("Z_FILEPATHES");
    if (paths.isArray() && size_t(n) <= paths.arrayPtr()->items.size())
      path = std::string(xb::alltrim(textOf(paths.arrayPtr()->items[size_t(n - 1)])));
  }
  if (n <= 0 || path.empty()) return "PRN";
  if (frame::slotOf(rt, "gcmd") > 0 && scripts::gcmdBegin(rt, "FN_PRN")) {
    Value result;
    {
      scripts::GcmdScope open(rt);
      Runtime::PrivateFrame privates(rt);
      rt.declarePrivate("PRINTO", o.value());
      rt.declarePrivate("FN_PRN", str(path));
      scripts::gcmdRun(rt, "");
      result = rt.getVarOr("FN_PRN");
    }
    if (result.isString() && result.asString() != path) return result.asString();
  }
  std::string dir = frame::dirPart(path);
  std::string tmpl = frame::fileName(path);
  std::string listName(xb::alltrim(o.name()));
  std::string out;
  for (size_t i = 0; i < tmpl.size();) {
    if (tmpl[i] != 'c') {
      out += tmpl[i++];
      continue;
    }
    size_t j = i;
    while (j < tmpl.size() && tmpl[j] == 'c') ++j;
    size_t run = j - i;
    out += listName.size() > run ? listName.substr(listName.size() - run) : listName;
    i = j;
  }
  double secs = rt.clock().seconds();
  int y, m, d;
  xb::ymdFromJulian(rt.clock().today(), y, m, d);
  std::string hms = timeText(secs, true);
  char buf[8];
  out = replaceAll(out, "tttttt", hms);
  out = replaceAll(out, "tttt", hms.substr(2));
  out = replaceAll(out, "tt", hms.substr(4));
  std::snprintf(buf, sizeof buf, "%04d", y);
  out = replaceAll(out, "aaaa", buf);
  out = replaceAll(out, "aa", std::string(buf).substr(2));
  std::snprintf(buf, sizeof buf, "%02d", m);
  out = replaceAll(out, "ll", buf);
  std::snprintf(buf, sizeof buf, "%02d", d);
  out = replaceAll(out, "zz", buf);
  out = replaceAll(out, "ss", services::stationId(rt));
  out = replaceAll(out, "x", std::string(xb::alltrim(textOf(rt.getVarOr("Z_APPLCODE")))));
  return out != tmpl ? dir + out : path;
}

bool hasLstExtension(const std::string& name) { return xb::upper(frame::fileExt(name)) == "LST"; }

void restoreAfterPrint(Runtime& rt) {
  PrintState& st = pstate(rt);
  rt.settings.printer = st.savedPrinter;
  if (xb::upper(st.savedPrintFile) != "PRN") rt.settings.printfile = st.savedPrintFile;
  rt.settings.device = st.savedDevice;
  if (st.bottomShown) frame::ui(rt).restoreBottom();
  st.bottomShown = false;
}

// A failed begin leaves nothing open.
bool failBegin(Runtime& rt) {
  PrintState& st = pstate(rt);
  st.status = kStatusNormal;
  st.object = Value();
  st.device.reset();
  if (st.channel.isOpen()) st.channel.close(true);
  restoreAfterPrint(rt);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- public

bool takeEsc(Runtime& rt) {
  if (nextKey(rt) != 27) return false;
  takeKey(rt);
  return true;
}

void abortListing() { throw xb::BreakException{Value::object(std::make_shared<AbortMark>())}; }
bool isAbort(const Value& v) { return isMark(v, "PRINTABORT"); }

Value currentPrint(Runtime& rt) { return pstate(rt).object; }
PrintChannel& channel(Runtime& rt) { return pstate(rt).channel; }
void devPos(Runtime& rt, int row, int col) { pstate(rt).channel.devPos(row, col); }

std::string normaliseListName(std::string_view name) {
  std::string s = xb::upper(xb::alltrim(name));
  if (s.size() > 8) s.resize(8);
  static const std::string_view kAllowed = "$%'_@{}!#()&";
  for (char& c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kAllowed.find(c) != std::string_view::npos;
    if (!ok) c = '_';
  }
  return s;
}

int pgOffset(const PrintObject& o) { return o.page() % 2 == 0 ? o.leftEven() : o.leftOdd(); }

std::string priniSeq(const PrintObject& o) {
  return o.initSequence() + o.fontSequence(o.currentFont()) + o.lpiSequence() + o.cpiSequence();
}

void printWcb(const PrintObject& o) {
  // A document printed line by line has no columns: its width is the one its caller gave.
  if (o.columnCount() == 0) return;
  int pos = pgOffset(o);
  int total = 0;
  for (size_t i = 0; i < o.columnCount(); ++i) {
    ListColumn c(o.column(i));
    if (!c.valid()) continue;
    int w = 0;
    for (int k = 0; k < c.headingLines(); ++k) w = std::max(w, int(c.headingLine(k).size()));
    c.set(PC_WIDTH, num(w));
    c.setPos(pos);
    pos += w;
    total += w;
  }
  o.set(PO_WIDTH, num(total));
}

Value newColumn(const Value& heading, const Value& value, const Value& picture, const Value& wrap) {
  Value c = Value::newArray(PC_COUNT);
  ListColumn col(c);
  col.set(PC_HEADING, heading);
  col.set(PC_VALUE, value);
  col.set(PC_PICTURE, picture.isNil() ? str("") : picture);
  int w = 0;
  for (int k = 0; k < col.headingLines(); ++k) w = std::max(w, int(col.headingLine(k).size()));
  col.set(PC_WIDTH, num(w));
  col.set(PC_POS, num(0));
  col.set(PC_PENDING, str(""));
  col.set(PC_REST, str(""));
  col.set(PC_WRAP, wrap);
  return c;
}

Value countedTotal(Runtime& rt, const Value& columns, std::shared_ptr<int>* counter) {
  auto count = std::make_shared<int>(0);
  if (counter) *counter = count;
  Value first = frame::element(columns, 1);
  const Value value = frame::element(first, 2);
  frame::setElement(first, 2, frame::nativeBlock(rt, [value, count](Runtime& rt) {
                      ++*count;
                      return rt.evalBlock(value);
                    }));
  Value total = frame::nativeBlock(rt, [count](Runtime&) {
    return Value::string(" TOTAL:" + xb::formatNumber(*count, 5, 0));
  });
  return newGroup(Value(), total, frame::block(rt, "{|| 1}"));
}

Value newGroup(const Value& title, const Value& totalTitle, const Value& key, const Value& pageBreak,
               const Value& totals, const Value& spaceLines) {
  Value g = Value::newArray(PG_COUNT);
  ListGroup gr(g);
  gr.set(PG_TITLE, title);
  gr.set(PG_TOTALTITLE, totalTitle);
  gr.set(PG_KEY, key);
  gr.set(PG_PAGEBREAK, Value::logical(pageBreak.isLogical() && pageBreak.asBool()));
  gr.set(PG_TOTALS, totals.isArray() ? totals : Value::newArray());
  gr.set(PG_SPACE, num(spaceLines.isNumber() ? std::max<double>(0, double(spaceLines.asInt())) : 1));
  return g;
}

Value newPrint(Runtime& rt, const NewPrintArgs& a) {
  Value v = Value::newArray(PO_COUNT);
  PrintObject o(v);
  auto numOr = [](const Value& x, int def) { return x.isNumber() ? int(x.asInt()) : def; };
  auto pair = [](Value a, Value b) {
    Value p = Value::newArray();
    p.arrayPtr()->items = {std::move(a), std::move(b)};
    return p;
  };
  auto emph = [] {
    Value p = Value::newArray();
    p.arrayPtr()->items = {Value::logical(false), str(""), str("")};
    return p;
  };
  o.set(PO_DEST, a.dest.isString() ? a.dest : str(""));
  o.set(PO_NAME, a.name.isString() ? a.name : str(""));
  o.set(PO_TITLE, a.title.isString() ? a.title : str(""));
  o.set(PO_DATE, Value::date(0));
  o.set(PO_TIME, str("  :  "));
  o.set(PO_HEADER, a.header.isNil() ? str("") : a.header);
  o.set(PO_TITLES, a.titles);
  o.set(PO_PAGESTART, a.pageStart);
  o.set(PO_COLUMNS, a.columns.isArray() ? a.columns : Value::newArray());
  o.set(PO_COLUMN, num(0));
  o.set(PO_RESERVED, num(0));
  o.set(PO_PAGE, num(0));
  o.set(PO_FIRSTPAGE, num(0));
  o.set(PO_LASTPAGE, num(0));
  o.set(PO_PAGELEN, num(std::max(0, numOr(a.pageLen, 0))));
  o.set(PO_TOPROW, num(std::max(0, numOr(a.topRow, 0))));
  o.set(PO_BOTTOM, num(std::max(1, numOr(a.bottomLines, 1))));
  o.set(PO_LEFTODD, num(numOr(a.leftOdd, 10)));
  o.set(PO_LEFTEVEN, num(numOr(a.leftEven, 10)));
  o.set(PO_GROUPS, a.groups.isArray() ? a.groups : Value::newArray());
  o.set(PO_LEVEL, num(0));
  o.set(PO_FORMFEED, a.formFeed);
  o.set(PO_PERLINE, a.perLine);
  o.set(PO_WHILE, a.whileAction.isBlock() ? a.whileAction : xb::compileBlock(rt, "{|o| !EOF()}"));
  o.set(PO_BEFORE, a.before);
  o.set(PO_AFTER, a.after);
  o.set(PO_PRINTER, str(""));
  o.set(PO_PAPER, str(""));
  o.set(PO_INIT, str(""));
  o.set(PO_CHARTABLE, str(""));
  Value fonts = Value::newArray();
  fonts.arrayPtr()->items = {num(1), str(""), str(""), str(""), str("")};
  o.set(PO_FONTS, fonts);
  o.set(PO_LPI, pair(num(6), str("")));
  o.set(PO_CPI, pair(num(10), str("")));
  o.set(PO_BOLD, emph());
  o.set(PO_ITALIC, emph());
  o.set(PO_UNDERLINE, emph());
  o.set(PO_RIGHTODD, num(0));
  o.set(PO_RIGHTEVEN, num(0));
  o.set(PO_SUMMARY, Value());
  int subs = 1;
  for (size_t i = 0; i < o.columnCount(); ++i) {
    ListColumn c(o.column(i));
    if (c.valid() && c.valueAction().isArray()) subs = std::max(subs, c.valueCount());
  }
  o.set(PO_SUBLINES, num(subs));
  printWcb(o);
  return v;
}

std::string strLine(std::string& text, int width, std::string_view breaks) {
  if (width < 1) {
    // No width to cut at: the whole text is the line, so that callers' loops end.
    std::string line;
    line.swap(text);
    return line;
  }
  size_t w = size_t(width);
  size_t crlf = text.find("\r\n");
  if (crlf != std::string::npos && crlf < w) {
    std::string line = text.substr(0, crlf);
    text.erase(0, crlf + 2);
    return line;
  }
  size_t cr = text.find('\r');
  if (cr != std::string::npos && cr < w) {
    std::string line = text.substr(0, cr);
    text.erase(0, cr + 1);
    return line;
  }
  if (text.size() <= w) {
    std::string line;
    line.swap(text);
    return line;
  }
  std::string_view head = std::string_view(text).substr(0, w);
  size_t cut = breaks.empty() ? std::string_view::npos : head.find_last_of(breaks);
  size_t n = cut == std::string_view::npos ? w : cut + 1;
  std::string line = text.substr(0, n);
  text.erase(0, n);
  return line;
}

int lineCount(std::string text, int width, std::string_view breaks) {
  int n = 0;
  do {
    strLine(text, width, breaks);
    ++n;
  } while (!text.empty() && n < 100000);
  return n;
}

int pictureDecimals(std::string_view pic) {
  std::string_view t = pic;
  if (!t.empty() && t[0] == '@') {
    size_t b = t.find(' ');
    t = b == std::string_view::npos ? std::string_view() : t.substr(b + 1);
  }
  if (t.empty()) return -1;
  size_t dot = t.find('.');
  if (dot == std::string_view::npos) return 0;
  int n = 0;
  for (char c : t.substr(dot + 1))
    if (c == '9' || c == '#' || c == '*' || c == '$') ++n;
  return n;
}

std::string xTransform(Runtime& rt, const Value& v, const std::string& pic) {
  if (!pic.empty() && pic[0] == '@') {
    size_t b = pic.find(' ');
    if (b != std::string::npos && pic.substr(0, b).find(',') != std::string::npos) {
      return services::commaTransform(rt, v, pic);
    }
  }
  return xb::transform(v, pic, rt.settings);
}

void pDevOut(Runtime& rt, const Value& textIn, const std::string& picture, bool raw) {
  PrintState& st = pstate(rt);
  const Value& text = textIn.deref();
  std::string out;
  if (text.isString()) {
    out = raw ? text.asString() : translate(st.object, text.asString());
    if (!picture.empty()) out = xb::transform(str(out), picture, rt.settings);
  } else if (!picture.empty()) {
    out = xb::transform(text, picture, rt.settings);
  } else {
    out = xb::displayText(text, rt.settings);
  }
  writeBytes(rt, out, false);
}

void escSecv(Runtime& rt, const Value& o, std::string_view code) {
  std::string c = xb::lower(code);
  for (int p = 0; p < 5; ++p) {
    std::string name = kParts[p];
    if (c.compare(0, name.size(), name) != 0) continue;
    std::string_view suffix = std::string_view(c).substr(name.size());
    if (suffix == "_inc")
      emphasis(rt, p, true);
    else if (suffix == "_sf")
      emphasis(rt, p, false);
    else
      continue;
    return;
  }
}

bool stEscSecv(Runtime& rt, const Value& part, const Value& on) {
  PrintState& st = pstate(rt);
  if (!part.isString()) {
    for (bool& s : st.switches) s = true;
    return true;
  }
  std::string p = xb::lower(xb::alltrim(part.asString()));
  for (int i = 0; i < 5; ++i) {
    std::string name = kParts[i];
    if (p.empty() || (p.compare(0, name.size(), name) != 0 && name.compare(0, p.size(), p) != 0)) continue;
    bool old = st.switches[i];
    if (on.isLogical()) st.switches[i] = on.asBool();
    return old;
  }
  return false;
}

int prnStatus(Runtime& rt, std::optional<int> set) {
  PrintState& st = pstate(rt);
  int old = st.status;
  if (set) st.status = *set;
  return old;
}

std::string pDevice(Runtime& rt, const Value& set, const Value& mode, const Value& ov) {
  PrintState& st = pstate(rt);
  if (set.isString() && set.asString() == "-") {
    std::string r = st.device.value_or("");
    st.device.reset();
    return r;
  }
  if (!st.device) st.device = computeDevice(rt, PrintObject(ov.isArray() ? ov : st.object));
  if (set.isString()) {
    std::string prev = *st.device;
    st.device = set.asString();
    return prev;
  }
  std::string name = *st.device;
  bool temp = mode.isNil() || (mode.isString() && mode.asString() == "<");
  if (temp && hasLstExtension(name)) name = name.substr(0, name.size() - 3) + "~~~";
  return name;
}

namespace {

// A printer reached through the print service, when no service answers:
// said once, with what the user can do, instead of offering retries.
bool printServiceMissing(Runtime& rt, const DeviceTarget& t) {
  if (t.kind != DeviceTarget::Queue && t.kind != DeviceTarget::Missing) return false;
  if (printServiceAnswers()) return false;
  errorMessage(rt, "Serviciul de imprimare nu raspunde: alegeti DISC sau ECRAN sau porniti-l !");
  return true;
}

}  // namespace

bool printTest(Runtime& rt, bool force) {
  std::string device = pDevice(rt);
  int lpt = portNumber(device, "LPT");
  std::string up = xb::upper(xb::alltrim(device));
  if (!up.empty() && up.back() == ':') up.pop_back();
  bool first = lpt == 1;  // "PRN" or "LPT1"
  if (!force && !first) return true;
  const char* env = std::getenv("TEST_LPT1");
  bool testOff = env && xb::upper(xb::alltrim(env)) == "OFF";
  if (first && !testOff) {
    for (;;) {
      DeviceTarget t = resolveDevice(device, PrintObject(pstate(rt).object).initSequence());
      if (deviceReady(t)) return true;
      if (printServiceMissing(rt, t)) return false;
      if (notReadyWindow(rt, true) != 1) return false;
    }
  }
  if (first && !force) return true;
  if (lpt > 0) return notReadyWindow(rt, true) == 1;
  notReadyWindow(rt, false);
  return false;
}

Value printerError(Runtime& rt, const Value& error, bool nested) {
  PrintState& st = pstate(rt);
  if (printTest(rt, true)) {
    // The channel resends exactly the bytes the device did not take: the step
    // starts again, without the carriage return an unknown partial line needs.
    if (st.devOut && !nested) interruptStep();
    return Value::logical(true);
  }
  st.status = kStatusAbandon;
  interruptStep();
}

bool begPrint(Runtime& rt, const Value& ov) {
  PrintState& st = pstate(rt);
  PrintObject o(ov);
  if (!o.valid()) return false;
  frame::ui(rt).showBottom("Asteptati !");
  st.bottomShown = true;
  rt.settings.margin = 0;
  st.device.reset();
  for (bool& s : st.switches) s = true;
  st.object = ov;
  st.failedWrites = 0;
  o.set(PO_NAME, str(normaliseListName(o.name())));
  o.set(PO_COLUMN, num(0));
  o.set(PO_PAGE, num(0));
  o.set(PO_LEVEL, num(0));
  if (o.bottomLines() < 1) o.set(PO_BOTTOM, num(1));
  printWcb(o);
  // Date and time as one pair: read again when midnight passed between them.
  int64_t day = rt.clock().today();
  double secs = rt.clock().seconds();
  if (rt.clock().today() != day) {
    day = rt.clock().today();
    secs = rt.clock().seconds();
  }
  o.set(PO_DATE, Value::date(day));
  o.set(PO_TIME, str(timeText(secs, false)));
  st.savedPrinter = rt.settings.printer;
  st.savedPrintFile = rt.settings.printfile;
  st.savedDevice = rt.settings.device;
  std::string dest = xb::upper(o.dest());
  st.channel.onError = [&rt](int err) { onWriteError(rt, err); };
  if (dest.find('D') != std::string::npos) {
    st.listFile = true;
    std::string path = listsDirectory(rt) + o.name() + ".LST";
    DeviceTarget t;
    t.kind = DeviceTarget::File;
    t.path = xb::nativePath(path);
    while (!st.channel.open(t, "")) {
      auto e = xb::makeError(xb::EG_CREATE, 2015, "Z_BEGPRINT", {}, "TERM");
      e->osCode = xb::dosErrorCode(errno);
      e->filename = path;
      e->canRetry = true;
      e->canDefault = true;
      bool retry = false;
      rt.raise(e, &retry);
      if (!retry) return failBegin(rt);
    }
    inList(rt, ov);
  } else if (dest.find('P') != std::string::npos) {
    st.listFile = false;
    if (!printTest(rt, false)) return failBegin(rt);
    std::string device = pDevice(rt);
    DeviceTarget t = resolveDevice(device, o.initSequence());
    if (!t.port && t.kind == DeviceTarget::File) {
      std::string dir = frame::dirPart(device);
      if (!dir.empty() && !frame::isDir(dir)) {
        errorMessage(rt, "Cat.spooler inexistent: " + dir + " !");
        return failBegin(rt);
      }
    }
    if (!st.channel.open(t, services::tempDir(rt))) {
      if (!printTest(rt, true) || !st.channel.open(resolveDevice(device, o.initSequence()), services::tempDir(rt)))
        return failBegin(rt);
    }
  } else {
    return failBegin(rt);
  }
  rt.settings.device = "PRINTER";
  rt.settings.printer = true;
  rt.settings.printfile = st.channel.file();
  st.status = kStatusNormal;
  try {
    if (o.firstPage() <= 1) {
      writeBytes(rt, priniSeq(o), true);
      st.channel.setPos(0, 0);
    }
    call(rt, o.at(PO_PAGESTART), {ov});
  } catch (xb::BreakException& b) {
    if (!isAbort(b.value)) throw;
  }
  return true;
}

void eject(Runtime& rt, const Value& ov) {
  PrintState& st = pstate(rt);
  PrintObject o(ov);
  Value plan = o.at(PO_FORMFEED);
  bool array = plan.isArray();
  if (array) {
    auto& it = plan.arrayPtr()->items;
    if (it.empty()) {
      plan = Value();
    } else {
      size_t k = size_t(std::max(0, o.page())) % it.size();
      plan = k == 0 ? it.back() : it[k - 1];
    }
  }
  bool printing = !st.object.isNil();
  PrintChannel& ch = st.channel;
  if (plan.isNumber()) {
    std::string feeds;
    for (int64_t i = 0; i < plan.asInt(); ++i) feeds += "\r\n";
    writeBytes(rt, feeds, true);
    ch.setPos(0, 0);
  } else if (plan.isLogical() && !plan.asBool()) {
    if (printing) {
      std::string feeds;
      for (int r = ch.row(); r < o.pageLength(); ++r) feeds += "\r\n";
      writeBytes(rt, feeds, true);
      ch.setPos(0, 0);
    } else if (array) {
      writeBytes(rt, "\f", true);
      ch.setPos(0, 0);
    }
  } else {
    writeBytes(rt, "\f", true);
    ch.setPos(0, 0);
  }
}

bool newPg(Runtime& rt, const Value& ov, int need, bool titles, const Value& info) {
  PrintState& st = pstate(rt);
  PrintObject o(ov);
  PrintChannel& ch = st.channel;
  if (takeEsc(rt)) {
    ch.devPos(ch.row() + 2, pgOffset(o));
    pDevOut(rt, str("Listare intrerupta !"));
    frame::showWarning(rt, "Listare intrerupta !", 1);
    abortListing();
  }
  std::string letters = info.isString() ? info.asString() : (info.isLogical() && !info.asBool() ? "" : "CDP");
  // A first page of 0 or 1 prints from the start: the set-up bytes written by
  // the begin stay, instead of being sent again to a device that keeps them.
  int firstPage = o.firstPage() <= 1 ? 0 : o.firstPage();
  if (o.page() < firstPage) ch.toNul();
  call(rt, o.at(PO_PAGESTART), {ov});
  if (need >= 0 && o.pageLength() - o.bottomLines() - 1 - ch.row() >= need) return false;
  if (o.lastPage() > 0 && o.page() + 1 > o.lastPage()) abortListing();
  if (ch.row() != 0) {
    ch.devPos(ch.row() + 1, 0);
    eject(rt, ov);
  }
  int oldMargin = pgOffset(o);
  o.setPage(o.page() + 1);
  if (o.page() == firstPage) {
    if (!ch.reopen()) {
      st.status = kStatusAbandon;
      abortListing();
    }
    writeBytes(rt, priniSeq(o), true);
  }
  ch.setPos(0, 0);
  int margin = pgOffset(o);
  if (margin != oldMargin)
    for (size_t i = 0; i < o.columnCount(); ++i) {
      ListColumn c(o.column(i));
      if (c.valid()) c.setPos(c.pos() + margin - oldMargin);
    }
  ch.devPos(o.topRow(), margin);
  int width = o.width();
  if (!letters.empty()) {
    std::string infoText;
    if (letters.find('C') != std::string::npos) infoText += std::string(xb::alltrim(o.name())) + " ";
    if (letters.find('D') != std::string::npos) infoText += xb::dtoc(o.at(PO_DATE).asDate(), rt.settings) + " ";
    if (letters.find('P') != std::string::npos) infoText += "Pag." + xb::formatNumber(o.page(), 3, 0);
    infoText = std::string(xb::rtrim(infoText));
    const Value& h = o.at(PO_HEADER);
    if (h.isArray()) {
      auto& lines = h.arrayPtr()->items;
      for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = textOf(lines[i]);
        if (i == 0) {
          pDevOut(rt, str(services::padBetween(line, infoText, size_t(std::max(0, width)))));
        } else {
          ch.devPos(ch.row() + 1, margin);
          pDevOut(rt, str(services::padRight(line, size_t(std::max(0, width)))));
        }
      }
      if (lines.empty()) pDevOut(rt, str(services::padBetween("", infoText, size_t(std::max(0, width)))));
    } else {
      pDevOut(rt, str(services::padBetween(textOf(h), infoText, size_t(std::max(0, width)))));
    }
  }
  if (titles) {
    const Value& t = o.at(PO_TITLES);
    std::vector<Value> items;
    if (t.isArray())
      items = t.arrayPtr()->items;
    else if (!t.isNil())
      items.push_back(t);
    for (auto& item : items) {
      Value v = item.isBlock() ? rt.evalBlock(item, {ov}) : item;
      if (!v.isString()) continue;
      ch.devPos(ch.row() + 1, margin);
      outEmph(rt, services::padCenter(v.asString(), size_t(std::max(0, width))), P_TITL, false);
    }
  }
  size_t ncols = o.columnCount();
  if (ncols > 0) {
    ListColumn first(o.column(0));
    int rows = first.valid() && first.heading().isArray() ? first.headingLines() : 1;
    for (int r = 0; r < rows; ++r) {
      int row = ch.row() + 1;
      bool started = false;
      for (size_t i = 0; i < ncols; ++i) {
        ListColumn c(o.column(i));
        if (!c.valid()) continue;
        ch.devPos(row, c.pos());
        if (!started) {
          emphasis(rt, P_CAPT, true);
          started = true;
        }
        pDevOut(rt, str(services::padCenter(c.headingLine(r), size_t(std::max(0, c.width())))));
      }
      if (started) emphasis(rt, P_CAPT, false);
    }
  }
  return true;
}

void report(Runtime& rt, const Value& ov, bool summary) {
  PrintState& st = pstate(rt);
  PrintObject o(ov);
  if (!o.valid()) return;
  Walk w{rt, o, st, summary, {}, {}, rt.findFunction("EOF"), rt.findFunction("DBSKIP")};
  for (size_t i = 0; i < o.columnCount(); ++i) w.cols.emplace_back(o.column(i));
  for (size_t i = 0; i < o.groupCount(); ++i) w.groups.emplace_back(o.group(i));
  std::erase_if(w.cols, [](const ListColumn& c) { return !c.valid(); });
  std::erase_if(w.groups, [](const ListGroup& g) { return !g.valid(); });
  for (bool& s : st.switches) s = true;
  try {
    w.run();
  } catch (xb::BreakException& b) {
    if (!isAbort(b.value)) throw;
    for (auto& c : w.cols) c.set(PC_REST, str(""));
  }
}

void endPrint(Runtime& rt, const Value& ov) {
  PrintState& st = pstate(rt);
  PrintObject o(ov.isArray() ? ov : st.object);
  st.object = Value();
  try {
    if (st.listFile)
      st.channel.setPos(0, 0);
    else if (st.status == kStatusNormal && st.channel.isOpen())
      eject(rt, o.value());
  } catch (xb::BreakException& b) {
    if (!isAbort(b.value)) throw;
  }
  std::string refusal;
  std::string written = st.channel.file();
  try {
    refusal = st.channel.close(st.status == kStatusAbandon);
  } catch (xb::BreakException& b) {
    if (!isAbort(b.value)) throw;
  }
  st.status = kStatusNormal;
  if (!refusal.empty()) errorMessage(rt, "Imprimanta " + st.channel.target().queue + " nu a primit lista: " + refusal);
  if (st.listFile) {
    struct stat sb {};
    if (!written.empty() && ::stat(written.c_str(), &sb) == 0) {
      std::tm tm{};
      time_t mt = sb.st_mtime;
      localtime_r(&mt, &tm);
      o.set(PO_DATE, Value::date(xb::julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)));
      char b[8];
      std::snprintf(b, sizeof b, "%02d:%02d", tm.tm_hour, tm.tm_min);
      o.set(PO_TIME, str(b));
    }
    inList(rt, o.value());
  } else if (st.device) {
    std::string temp = pDevice(rt);
    std::string final = pDevice(rt, Value(), str(">"));
    if (temp != final && st.channel.target().kind == DeviceTarget::File) {
      std::string from = xb::resolvePath(temp), to = xb::nativePath(final);
      ::unlink(to.c_str());
      if (::rename(from.c_str(), to.c_str()) != 0) errorMessage(rt, "Fisierul nu poate fi redenumit: " + temp);
    }
  }
  for (int i : {int(PO_COLUMN), int(PO_PAGE), int(PO_FIRSTPAGE), int(PO_LASTPAGE), int(PO_LEVEL)}) o.set(i, num(0));
  st.device.reset();
  st.listFile = false;
  restoreAfterPrint(rt);
  clearKeys(rt);
}

// ---------------------------------------------------------------- registration

void registerReport(Runtime& rt) {
  rt.registerFunction("Z_NEWPRINT", [](Runtime& rt, Args& a) {
    NewPrintArgs p{a[0], a[1],  a[2],  a[3],  a[4],  a[5],  a[6],  a[7],  a[8],
                   a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17]};
    return newPrint(rt, p);
  });
  rt.registerFunction("Z_NEWPCOLUMN", [](Runtime&, Args& a) { return newColumn(a[0], a[1], a[2], a[3]); });
  rt.registerFunction("Z_NEWGROUP", [](Runtime&, Args& a) { return newGroup(a[0], a[1], a[2], a[3], a[4], a[5]); });
  rt.registerFunction("Z_BEGPRINT", [](Runtime& rt, Args& a) { return Value::logical(begPrint(rt, a[0])); });
  rt.registerFunction("Z_REPORT", [](Runtime& rt, Args& a) {
    report(rt, a[0], a.logical(1));
    return Value();
  });
  rt.registerFunction("Z_ENDPRINT", [](Runtime& rt, Args& a) {
    endPrint(rt, a[0]);
    return Value();
  });
  rt.registerFunction("Z_NEWPG", [](Runtime& rt, Args& a) {
    return Value::logical(newPg(rt, a[0], a[1].isNumber() ? int(a[1].asInt()) : -1, a.logical(2), a[3]));
  });
  rt.registerFunction("Z_EJECT", [](Runtime& rt, Args& a) {
    eject(rt, a[0]);
    return Value();
  });
  rt.registerFunction("Z_PDEVOUT", [](Runtime& rt, Args& a) {
    pDevOut(rt, a[0], a.str(1), a.logical(2));
    return Value();
  });
  rt.registerFunction("Z_PGOFFSET", [](Runtime&, Args& a) { return num(pgOffset(PrintObject(a[0]))); });
  rt.registerFunction("Z_PRINISEQ", [](Runtime&, Args& a) { return str(priniSeq(PrintObject(a[0]))); });
  rt.registerFunction("Z_STRLINE", [](Runtime&, Args& a) {
    std::string text = a.str(0);
    std::string line = strLine(text, int(a.integer(1, 0)), a[2].isString() ? a[2].asString() : " .,;");
    a.set(0, str(text));
    return str(line);
  });
  rt.registerFunction("Z_PRINTWCB", [](Runtime&, Args& a) {
    printWcb(PrintObject(a[0]));
    return Value();
  });
  rt.registerFunction("Z_STESCSECV", [](Runtime& rt, Args& a) { return Value::logical(stEscSecv(rt, a[0], a[1])); });
  rt.registerFunction("Z_ESCSECV", [](Runtime& rt, Args& a) {
    escSecv(rt, a[0], a.str(1));
    return Value();
  });
  rt.registerFunction("Z_PRINTTEST", [](Runtime& rt, Args& a) { return Value::logical(printTest(rt, a.logical(0))); });
  rt.registerFunction("Z_PRNSTATUS", [](Runtime& rt, Args& a) {
    return num(prnStatus(rt, a[0].isNumber() ? std::optional<int>(int(a[0].asInt())) : std::nullopt));
  });
  rt.registerFunction("Z_PDEVICE", [](Runtime& rt, Args& a) { return str(pDevice(rt, a[0], a[1], a[2])); });
  rt.registerFunction("Z_NULPRN", [](Runtime&, Args&) { return str("NUL"); });
  rt.registerFunction("X_TRANSFORM", [](Runtime& rt, Args& a) { return str(xTransform(rt, a[0], a.str(1))); });
  rt.registerFunction("Z_PRINTERERROR", [](Runtime& rt, Args& a) { return printerError(rt, a[0], a.logical(1)); });

  // The printer position while a print is open; the screen's routines otherwise.
  rt.registerFunction("PROW", [](Runtime& rt, Args&) { return num(pstate(rt).channel.row()); });
  rt.registerFunction("PCOL", [](Runtime& rt, Args&) { return num(pstate(rt).channel.col()); });
  rt.registerFunction("SETPRC", [](Runtime& rt, Args& a) {
    pstate(rt).channel.setPos(int(a.integer(0)), int(a.integer(1)));
    return Value();
  });
  for (const char* name : {"DEVPOS", "DEVOUT"}) {
    const xb::Function* prev = rt.findFunction(name);
    xb::NativeFn screen = prev ? prev->fn : xb::NativeFn();
    bool pos = std::string_view(name) == "DEVPOS";
    rt.replaceFunction(name, [screen, pos](Runtime& rt, Args& a) -> Value {
      PrintState& st = pstate(rt);
      if (st.channel.isOpen() && xb::upper(rt.settings.device).rfind("PRINT", 0) == 0) {
        if (pos)
          st.channel.devPos(int(a.integer(0)), int(a.integer(1)));
        else
          pDevOut(rt, a[0], a.str(1), true);
        return Value();
      }
      return screen ? screen(rt, a) : Value();
    });
  }
}

}  // namespace output
