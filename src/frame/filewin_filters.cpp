// Table window: the filters typed under the columns, the column whose index
// positions the table, and the filter kinds of the columns' match actions.
#include "frame/filewin_parts.h"
#include "xbase/text.h"

namespace frame::tablewin {

// Gives -1 for a column that is not indexed or does not exist, 0 for one whose order is 0, and
// otherwise the column's own number. Callers tell "no index column" from "order 0" by this
// difference.
int indexColumnFor(const std::vector<Col>& cols, int i) {
  if (i < 1 || i > (int)cols.size() || !cols[size_t(i - 1)].indexed()) return -1;
  return cols[size_t(i - 1)].order() == 0 ? 0 : i;
}

// The choice made when the window is laid out.
int chooseIndexColumn(const std::vector<Col>& cols, int current, const Value& windowOrder) {
  // An indexed column with a filter comes first, as its index can then narrow the scan. When the
  // window has a numeric order, only a column of that same order counts here.
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].indexed() && !cols[i].filter().empty() &&
        (!windowOrder.isNumber() || cols[i].order() == (int)windowOrder.asInt()))
      return indexColumnFor(cols, (int)i + 1);
  // Failing that, the current column is taken if indexed, and last of all the first indexed one.
  if (current >= 1 && current <= (int)cols.size() && cols[size_t(current - 1)].indexed())
    return indexColumnFor(cols, current);
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].indexed()) return indexColumnFor(cols, (int)i + 1);
  return -1;
}

void applyIndexColumn(Runtime& rt, const Window& w, int ic) {
  auto cols = columnsOf(w);
  const int old = st(w, fileWinState::IndexColumn);
  setSt(w, fileWinState::IndexColumn, num(ic));
  // With -1 the order selected before is left as it is.
  if (ic >= 0) setSel(w, fileWinSel::Order, ic == 0 ? 0 : cols[size_t(ic - 1)].order());
  // Only a change of column number makes the window unstable. A caller that changes the order of
  // the same column has to mark the window itself, as fwSetColumnOrder does.
  if (ic != old) {
    setStable(w, false);
    if (w.state() != kWinNew) drawFilterRow(rt, w);
  }
}

// After the current column moved or a filter changed.
void rechooseIndexColumn(Runtime& rt, const Window& w) {
  auto cols = columnsOf(w);
  const int ic = st(w, fileWinState::IndexColumn);
  // The index column keeps its role while it has a filter, even when the cursor moves to another
  // indexed column.
  if (ic > 0 && !cols[size_t(ic - 1)].filter().empty()) return;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].indexed() && !cols[i].filter().empty()) {
      applyIndexColumn(rt, w, indexColumnFor(cols, (int)i + 1));
      return;
    }
  // With no filter on an indexed column, the current column takes over if it is indexed; otherwise
  // the previous choice stands.
  int n = indexColumnFor(cols, currentCol(w));
  if (n >= 0) applyIndexColumn(rt, w, n);
}

bool filterCharFits(Runtime& rt, const Window& w, int k) {
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur < 1 || cur > (int)cols.size()) return false;
  const Col& c = cols[size_t(cur - 1)];
  if (!c.hasMatch() || !printable(c, k)) return false;
  size_t limit = size_t(c.width());
  // An indexed column accepts as many characters as its value has, not as many as it shows: a
  // 25-character key in a column 10 wide takes a filter of 25. The length comes from the record
  // the area stands on.
  if (c.indexed()) {
    AreaScope scope(rt, w);
    if (scope.area()) {
      Value v = rt.evalBlock(element(c.rec, fileWinCol::ValueAction));
      limit = v.isString() ? v.asString().size() : xb::displayText(v, rt.settings).size();
    }
  }
  return c.filter().size() < limit;
}

void redrawFilter(Runtime& rt, const Window& w) {
  if (w.state() != kWinNew) drawFilterRow(rt, w);
  placeCursor(rt, w);
}

void filterChanged(Runtime& rt, const Window& w) {
  // The jump to the first record is only left pending here; the scan itself happens at the next
  // stabilizing, where a key can interrupt it.
  setSt(w, fileWinState::Jump, num(-1));
  setStable(w, false);
  rechooseIndexColumn(rt, w);
  redrawFilter(rt, w);
}

// Expects that filterCharFits has accepted the key, since neither the column number nor the length
// is checked again. Letters keep their case only if the kind contains C and the picture has no
// exclamation mark.
void appendFilterChar(Runtime& rt, const Window& w, int k) {
  auto cols = columnsOf(w);
  const Col& c = cols[size_t(currentCol(w) - 1)];
  char ch = char(k);
  if (c.kind().find('C') == std::string::npos || c.picture().find('!') != std::string::npos) ch = xb::upperChar(ch);
  c.setFilter(c.filter() + ch);
}

void moveColumn(Runtime& rt, const Window& w, int dir) {
  auto cols = columnsOf(w);
  const int n = (int)cols.size();
  int cur = currentCol(w);
  for (int k = 1; k <= n; ++k) {
    // Adding n before the second remainder keeps the result positive: with 5 columns, from column
    // 1 to the left, -1 becomes 4 and so column 5. After n steps the search is back at the start,
    // and if no column is selectable the current one stays.
    int j = ((cur - 1 + dir * k) % n + n) % n + 1;
    if (cols[size_t(j - 1)].selectable()) {
      setSel(w, fileWinSel::Column, j);
      break;
    }
  }
  rechooseIndexColumn(rt, w);
  redrawFilter(rt, w);
}

void runF1(Runtime& rt, const Window& w) {
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur >= 1 && cur <= (int)cols.size() && element(cols[size_t(cur - 1)].rec, fileWinCol::F1).isBlock()) {
    // The key is recorded before the block runs, so that the block finds it as the window's last
    // key.
    w.set(winItem::LastKey, num(key::F1));
    rt.evalBlock(element(cols[size_t(cur - 1)].rec, fileWinCol::F1), {cols[size_t(cur - 1)].rec});
  } else {
    beep(rt);
  }
}

// "*" any character, "#" any but a blank; with a key action, "~" asks for
// a last-level key: the next record in the order does not extend it.
bool fCar(Runtime& rt, const std::string& value, const std::string& filter, const Value& keyAction, int order) {
  bool lastLevel = false;
  size_t vi = 0;
  for (size_t i = 0; i < filter.size(); ++i) {
    char f = filter[i];
    // The tilde uses up no character of the value. Without a key action it is compared like any
    // other character.
    if (f == '~' && keyAction.isBlock()) {
      lastLevel = true;
      continue;
    }
    if (vi >= value.size()) return false;
    char v = value[vi++];
    if (f == '*') continue;
    if (f == '#') {
      if (v == ' ') return false;
      continue;
    }
    if (f != v) return false;
  }
  if (!lastLevel) return true;
  xdb::WorkAreas& wa = xdb::workAreas(rt);
  xdb::Area* a = wa.current();
  if (!a) return true;
  // Trailing blanks are cut so that the key can be tested as a prefix of the next one: "12"
  // followed by "1201" is not last level, followed by "13" it is. A blank key counts as extended
  // by whatever record follows.
  std::string mine(xb::rtrim(textOf(rt.evalBlock(keyAction))));
  dbf::Table& t = *a->table;
  const uint32_t recno = t.recno();
  const size_t oldOrder = t.order();
  Value fb = a->filterBlock;
  std::string ft = a->filterText;
  const bool filtered = t.hasFilter();
  // The area's filter is lifted for the look ahead, or a following key that it hides would be
  // missed.
  if (filtered) wa.clearFilter(*a);
  bool last = true;
  try {
    // A negative order, or one beyond the open indexes, leaves the current order in use. The
    // record is sought again afterwards, so that the skip starts from its place in that order.
    if (order >= 0 && size_t(order) <= t.indexCount()) t.setOrder(size_t(order));
    t.goTo(recno);
    t.skip(1);
    if (!t.eof()) {
      std::string next = textOf(rt.evalBlock(keyAction));
      last = next.compare(0, mine.size(), mine) != 0;
    }
  } catch (...) {
    // The key action may throw, so order, record and filter are put back here as well as on the
    // normal way out.
    t.setOrder(oldOrder);
    t.goTo(recno);
    if (filtered) wa.setFilter(*a, fb, ft);
    throw;
  }
  t.setOrder(oldOrder);
  t.goTo(recno);
  if (filtered) wa.setFilter(*a, fb, ft);
  return last;
}
}  // namespace frame::tablewin

namespace frame {

using namespace tablewin;

bool fEqNe(const std::string& value, const std::string& filter) {
  // An operator typed alone passes every record, so the list does not empty before its text
  // follows.
  if (filter == "=" || filter == "#") return true;
  auto padded = [&](const std::string& text) {
    // Blanks typed at the end of the filter thus match the value's own padding, whatever its
    // length: "=AB " finds "AB". The value is not shortened, so "=AB" refuses "ABC".
    std::string v(xb::rtrim(value));
    if (v.size() < text.size()) v.resize(text.size(), ' ');
    return v;
  };
  if (!filter.empty() && filter[0] == '=') {
    std::string text = filter.substr(1);
    return padded(text) == text;
  }
  if (!filter.empty() && filter[0] == '#') {
    std::string text = filter.substr(1);
    // Unlike the equal sign, this compares only the beginning: "#AB" drops "ABC" as well as "AB".
    return padded(text).compare(0, text.size(), text) != 0;
  }
  return value.compare(0, filter.size(), filter) == 0;
}

bool fName(const std::string& value, const std::string& filter) {
  if (filter == "=" || filter == "#") return true;
  bool negate = !filter.empty() && filter[0] == '#';
  std::string text = !filter.empty() && (filter[0] == '=' || filter[0] == '#') ? filter.substr(1) : filter;
  // A text of blanks asks for empty values, or with # for filled ones. An empty filter also lands
  // here and passes only blank values.
  if (xb::alltrim(text).empty()) {
    bool emptyValue = xb::alltrim(value).empty();
    return negate ? !emptyValue : emptyValue;
  }
  bool occurs = value.find(text) != std::string::npos;
  return negate ? !occurs : occurs;
}

bool fNum(double value, const std::string& filter) {
  if (filter == "<" || filter == "#" || filter == "=" || filter == ">") return true;
  if (filter.empty()) return false;
  // A number must begin with a digit or a minus, so ".5" is refused, and so is "<=5", where an
  // equal sign follows the operator. Without an operator the test is for equality.
  auto number = [](char c) { return (c >= '0' && c <= '9') || c == '-'; };
  char op = '=';
  std::string rest = filter;
  if (!number(filter[0])) {
    op = filter[0];
    rest = filter.substr(1);
    if (std::string("<=#>").find(op) == std::string::npos || rest.empty() || !number(rest[0])) return false;
  }
  double n = std::strtod(rest.c_str(), nullptr);
  // Compared as shown: the value's decimals decide, not binary noise.
  double v = std::round(value * 1e6) / 1e6, m = std::round(n * 1e6) / 1e6;
  switch (op) {
    case '<':
      return v < m;
    case '>':
      return v > m;
    case '#':
      return v != m;
    default:
      return v == m;
  }
}

// A dot stands for any one character and the rest must match by position; ".B" accepts "ABC". A
// value shorter than the filter fails, even against dots.
bool fDot(const std::string& value, const std::string& filter) {
  if (value.size() < filter.size()) return false;
  for (size_t i = 0; i < filter.size(); ++i)
    if (filter[i] != '.' && filter[i] != value[i]) return false;
  return true;
}

// The date is matched as day/month/two-digit year, so "../03" finds March of any year. An empty
// date keeps blanks between its slashes and can be found by typing blanks.
bool fDate(Runtime& rt, const Value& date, const std::string& filter) {
  std::string text = "  /  /  ";
  if (date.isDate() && date.asDate() != 0) {
    int y, m, d;
    xb::ymdFromJulian(date.asDate(), y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d, m, y % 100);
    text = buf;
  }
  (void)rt;
  return fDot(text, filter);
}
}  // namespace frame

namespace frame {

// The texts are stored as given, without the case change and length limit of typed characters.
// Column numbers out of range are skipped, and the index column is chosen once, after all texts
// are in place.
void fwSetFilters(Runtime& rt, const Window& w, const std::vector<std::pair<int, std::string>>& filters) {
  auto cols = tablewin::columnsOf(w);
  for (auto& [i, text] : filters)
    if (i >= 1 && i <= int(cols.size())) cols[size_t(i - 1)].setFilter(text);
  tablewin::filterChanged(rt, w);
}

void fwSetColumnOrder(Runtime& rt, const Window& w, int column, const Value& order) {
  auto cols = tablewin::columnsOf(w);
  if (column < 1 || column > int(cols.size())) return;
  setElement(cols[size_t(column - 1)].rec, fileWinCol::Order, order);
  tablewin::applyIndexColumn(rt, w, tablewin::chooseIndexColumn(cols, tablewin::currentCol(w), Value()));
  // Needed because the same column may be chosen again with a different order, which
  // applyIndexColumn does not see as a change.
  tablewin::setStable(w, false);
}

}  // namespace frame
