/*
 * Turns records into listing pages in one pass. report() collects the valid columns and groups
 * into a Walk, whose run() prints the first page head and then recurses one level per group down
 * to detail(), which evaluates the columns, feeds the totals of all levels and prints. Before a
 * block of lines goes out, newPg() is asked for room; when it breaks the page, the caller repeats
 * the group title. Group key, level, totals and wrapped rests live in the print, group and column
 * objects, the pending page break in the shared PrintState. Stopping early is a BREAK that
 * report() catches.
 */
#include "output/report.h"

#include <algorithm>
#include <cmath>

#include "frame/frame.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "output/report_internal.h"
#include "services/text.h"
#include "xbase/convert.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

// The walk of a listing over the records: groups, detail lines, totals, and the
// page breaks with their headers and column headings.
namespace output {

using namespace detail;

namespace {

using xb::make::num;
using xb::make::str;
using xb::make::textOf;

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Values of different types never match, so a key that turns from NIL into text ends its group.
// Types without a case of their own compare by identity, not by content.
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
  // Only the innermost group can lose its emphasis: when the summary flag is NIL or true its
  // titles and totals print plain, while outer levels keep theirs.
  bool plain(int level) {
    const Value& f = o.summaryFlag();
    return innermost(level) && (f.isNil() || (f.isLogical() && f.asBool()));
  }

  // The print's own while block decides alone when there is one, and an answer that is not logical
  // counts as false. Otherwise the end of the table ends the listing; with no EOF function found
  // the value defaults to true and nothing is walked.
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

  // Keys are evaluated afresh on the present record and compared from the outermost level down to
  // this one, so a change in an outer key also ends the groups inside it, even if their own key
  // stays the same.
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
    // Position 0 (no table, end of file, or a work array) is not counted. The count is of arrivals
    // after a skip, so the 101st return to one record stops the listing.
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
    // The area goes in the upper 32 bits and the record number in the lower: area 2, record 5
    // gives 0x200000005, so equal record numbers of two tables stay apart.
    return uint64_t(uint32_t(w.currentArea())) << 32 | a->table->recno();
  }
  [[noreturn]] void notAdvancing() {
    errorMessage(rt, "Listarea nu avanseaza (cheia de grupare sau expresiile ei muta tabela): oprita !");
    st.status = kStatusAbandon;
    abortListing();
  }
  // Catches a group that ends without consuming a record, for example when its key block gives
  // another value at each call. The visits counter cannot see this case, because it only runs
  // inside advance().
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

  // Prepares a cell for a new run of its group: a number returns to 0 with its width and decimals,
  // "" or an A cell becomes "A ", "U" or a B cell becomes "B ". Anything else, NIL included, stays
  // as it is and is not totalled.
  static Value resetCell(const Value& c) {
    if (c.isNumber()) return Value::number(0, c.width(), c.decimals());
    if (c.isString()) {
      const std::string& s = c.asString();
      if (s.empty() || isATotal(c)) return str("A ");
      if (s == "U" || isBTotal(c)) return str("B ");
    }
    return c;
  }

  // Gives each group one cell per column, and a column with several values an array with one cell
  // per sub-line; a single cell given for such a column becomes the first. Must run before the
  // walk, since cellOf() returns null for cells that do not exist.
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
    // The pointer returned leads into the array the group itself holds, so writing through it
    // changes the group's total.
    Value t = g.totals();
    if (!t.isArray() || i >= t.arrayPtr()->items.size()) return nullptr;
    Value& c = t.arrayPtr()->items[i];
    if (c.isArray()) {
      auto& it = c.arrayPtr()->items;
      return size_t(n) <= it.size() ? &it[size_t(n - 1)] : nullptr;
    }
    return n == 1 ? &c : nullptr;
  }

  // Each value goes into the cells of all group levels at once, so outer totals do not depend on
  // the inner ones being printed. Text cells keep a value as long as it is the same: "A " takes
  // "X" and becomes "A X", another "X" leaves it, a "Y" turns it into "A1", which stays until the
  // reset. B cells work alike but pass over blank texts.
  void addToCells(size_t i, int n, const Value& v, const std::string& picture) {
    for (auto& g : groups) {
      Value* c = cellOf(g, i, n);
      if (!c) continue;
      if (c->isNumber()) {
        if (!v.isNumber()) continue;
        int dec = pictureDecimals(picture);
        // The sum is rounded at each addition to the picture's decimals: with two, 10.25 plus
        // 0.333 is kept as 10.58, so the total agrees with figures shown at that precision.
        double sum = c->asNumber() + v.asNumber();
        // A picture without a template shows the number's own decimals: the sum keeps them.
        // The cell keeps the width its caller gave it: a later sub-line is shown by it.
        if (dec < 0)
          *c = Value::number(sum, c->width(), std::max(c->decimals(), v.decimals()));
        else
          *c = Value::number(xb::roundHalfAway(sum, dec), c->width(), dec);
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

  // Both "A " (nothing gathered) and "A1" (values differed) are two characters long and show as
  // empty; "A X" shows X.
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
    // Room is asked for the title together with the first record under it, so a title is not left
    // alone at the foot of a page. Two titles, one space line and one sub-line ask for 4 lines.
    int need = t.isArray() ? int(actions.size()) + space + sub() : 2 + sub();
    // On a fresh page the enclosing group's title is repeated first; the false tells its blocks
    // that this is a repetition and not the start of the group.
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
      // A title reaching past the first totalled column stands alone on its line. As shown is not
      // raised, the same values are tried beside the next title.
      if (c0 == cols.size() || ch().col() > cols[c0].pos()) continue;
      for (size_t i = c0; i < cols.size(); ++i) {
        Value* c = cellOf(g, i, shown);
        if (!c || !isTotal(*c)) continue;
        int pos = cols[i].pos();
        // When the previous total ran past this column's position the rest drops one row: head at
        // 35, column at 30, so it prints at 30 on the next row.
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
            // Counted before strLine() cuts the first piece off the text. What remains goes to
            // PC_REST for the following sub-lines, so the totals see only the first piece.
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
          // The record asks for its sub-lines or its wrapped lines, the latter capped at 10: a
          // text of 25 lines asks for 10, and later lines ask for one each and may break the page
          // in between.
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
      // Wrapped text can carry the record beyond its fixed sub-lines; the rounds end when both are
      // used up.
      if (n >= subs && !rest) break;
    }
  }

  void walk(int level) {
    ListGroup& g = groups[size_t(level - 1)];
    o.setLevel(level);
    // The key must be stored before the title and the loops below, as both the title blocks and
    // condition() work from it.
    g.set(PG_CURKEY, call(rt, g.keyAction()));
    // A page break asked for by an ended group waits for the next group at its level or further
    // out. It therefore comes before that group's title, and the last group of the listing leaves
    // no empty page behind.
    if (st.pendingBreak != 0 && st.pendingBreak >= level) {
      newPg(rt, o.value(), -1, true);
      st.pendingBreak = 0;
    }
    bool titled = groupTitle(level, true);
    // Has to come before any inner walk, since every detail line below adds to this level's cells
    // too.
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

  // The break pending from an earlier report of the same print is dropped after the first page
  // head, which has already started a new page.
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

}  // namespace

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
  // Picks what stands beside the header: C the list name, D the date, P the page number. A logical
  // false gives no header at all, anything else but a text gives all three.
  std::string letters = info.isString() ? info.asString() : (info.isLogical() && !info.asBool() ? "" : "CDP");
  // A first page of 0 or 1 prints from the start: the set-up bytes written by
  // the begin stay, instead of being sent again to a device that keeps them.
  int firstPage = o.firstPage() <= 1 ? 0 : o.firstPage();
  // Pages before the range are still laid out in full, only sent nowhere, so rows and page numbers
  // come out right when the first wanted page reopens the device.
  if (o.page() < firstPage) ch.toNul();
  // Runs at each call, also when there turns out to be room and no page is started.
  call(rt, o.at(PO_PAGESTART), {ov});
  // With a page of 66 lines, 3 at the bottom and the head on row 58, 4 lines are left: a need of 4
  // stays, 5 breaks. A negative need always breaks.
  if (need >= 0 && o.pageLength() - o.bottomLines() - 1 - ch.row() >= need) return false;
  if (o.lastPage() > 0 && o.page() + 1 > o.lastPage()) abortListing();
  if (ch.row() != 0) {
    ch.devPos(ch.row() + 1, 0);
    eject(rt, ov);
  }
  // Taken before the page number changes, since the margin may differ from page to page. Column
  // positions include the margin and are moved by the difference: from 5 to 8, a column at 20 goes
  // to 23.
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
    if (letters.find('C') != std::string::npos) infoText += xb::trimmed(o.name()) + " ";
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
          pDevOut(rt, str(frame::padded(line, size_t(std::max(0, width)))));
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
      outEmph(rt, xb::padCentre(v.asString(), size_t(std::max(0, width))), P_TITL, false);
    }
  }
  size_t ncols = o.columnCount();
  if (ncols > 0) {
    ListColumn first(o.column(0));
    // The first column alone sets the number of heading rows for all columns.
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
        pDevOut(rt, str(xb::padCentre(c.headingLine(r), size_t(std::max(0, c.width())))));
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
  // Emphasis switches turned off during an earlier report do not carry over.
  for (bool& s : st.switches) s = true;
  try {
    w.run();
  } catch (xb::BreakException& b) {
    // An abort ends just this report and returns normally; any other BREAK goes on to the caller.
    // The rests are emptied so that a text cut off halfway does not continue in the next listing.
    if (!isAbort(b.value)) throw;
    for (auto& c : w.cols) c.set(PC_REST, str(""));
  }
}

}  // namespace output
