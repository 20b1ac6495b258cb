/*
 * Describes the user-defined fields of the Z_CSUPL table, which are those after NB_UPD, and builds
 * form fields and table-window columns from the descriptions. supplementaryFields() makes one
 * descriptor array per field, taking code lengths and case from the dictionary; the other
 * functions read its elements through the sd positions. Form fields edit the value element of
 * their descriptor in place, and the descriptor functions look up and set that same element by
 * name. Key actions and validations are script blocks that call back into the ZCS_ functions
 * registered at the end, so those must be registered before a form or table window runs them.
 */
#include "frame/supplementary.h"

#include <algorithm>
#include <map>
#include <vector>

#include "console/getfield.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/upcalls.h"
#include "xbase/convert.h"
#include "xbase/numfmt.h"
#include "xbase/make_value.h"

namespace frame {

using xb::Args;

namespace {

// Placed between single quotes in the text of a block, so it must not contain an apostrophe.
constexpr const char* kNotInDictionary = "Termen INEXISTENT in DICTIONAR !";
// Labels start in column 1; a 10-wide one with its colon ends in column 11, which leaves one blank
// before the field.
constexpr int kFieldCol = 13;

std::string capitalized(std::string_view s) {
  std::string out = xb::lower(s);
  if (!out.empty()) out[0] = xb::upperChar(out[0]);
  return out;
}

using xb::make::textOf;

// The closure a block text makes over the given values.
Value closure(Runtime& rt, const std::string& text, xb::Values captured) {
  // The text is a block that returns a block: "{|p| {|| FIELDGET(p)}}" evaluated with 7 gives a
  // block that reads field 7. The values are bound now, so later changes to the C++ variables do
  // not matter.
  return rt.evalBlock(block(rt, text), std::move(captured));
}

// ---- describing

struct Rubric {
  std::string name;  // RUB as the dictionary holds it
  // Length of one code; 0 when the rubric is unknown or the dictionary has no LUNG field.
  int codeLen = 0;
  bool upper = false;
};

// Rubrics of the dictionary named like the fields (names padded to 12).
// The dictionary is opened through its catalogue slot and left as the caller had it.
std::map<std::string, Rubric> dictionaryRubrics(Runtime& rt, const std::vector<std::string>& keys) {
  std::map<std::string, Rubric> out;
  const int n = slotOf(rt, "dict");
  // With no names to look up, or no catalogue slot for the dictionary, the table is not opened. An
  // empty map means that the fields are treated as plain text.
  if (keys.empty() || n < 1 || n > catalogueSize(rt)) return out;
  auto& w = xdb::workAreas(rt);
  // Gives the tables back when it goes out of scope, on the early returns too.
  OpenTables tables(rt);
  if (!tables.use("dict")) return out;
  xdb::Area* a = w.area(n);
  if (!a) return out;
  dbf::Table& t = *a->table;
  // LUNG and UPPER may be absent and then count as 0 and false; without RUB there is nothing to
  // match.
  const int fRub = t.fieldIndex("RUB"), fLung = t.fieldIndex("LUNG"), fUpper = t.fieldIndex("UPPER");
  if (fRub < 0) return out;
  // The caller's filter is put back when the tables are given back; the rubrics do not depend on it.
  w.clearFilter(*a);
  w.prepare(*a);
  auto current = [&] {
    Rubric r;
    r.name = t.getString(size_t(fRub));
    r.codeLen = fLung >= 0 ? (int)t.getNumber(size_t(fLung)) : 0;
    r.upper = fUpper >= 0 && t.getLogical(size_t(fUpper));
    return r;
  };
  std::vector<std::string> missing;
  for (const std::string& key : keys) {
    // The name is compared again after the seek, so a record that does not hold exactly this key
    // is not taken. Deleted records are refused as well, and the name goes on to the scan below.
    bool found = t.indexCount() > 0 && t.seek(w.seekKey(*a, Value::string(key))) && !t.deleted() &&
                 t.getString(size_t(fRub)) == key;
    if (found)
      out[key] = current();
    else
      missing.push_back(key);
  }
  // Users name rubrics in any case while field names are upper case: what
  // the index did not find is looked for once over the whole table.
  for (t.goTop(); !missing.empty() && !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    std::string rub = t.getString(size_t(fRub));
    // The index stays put after an erase, because the next name has moved into its place.
    for (size_t i = 0; i < missing.size();)
      if (xb::upperEquals(rub, missing[i])) {
        // Stored under the name the caller asked for, while Rubric::name keeps the dictionary's
        // own spelling. The name then leaves the list, so the first matching record wins.
        out[missing[i]] = current();
        missing.erase(missing.begin() + long(i));
      } else {
        ++i;
      }
  }
  return out;
}

// A field that fits a whole number of codes gets commas between them. With codes of 3, length 11
// gives (11 + 1) / 4 = 3 groups, "XXX,XXX,XXX", and length 12 gives the same with a comma at the
// end. Other lengths and upper-case rubrics get one unbroken run.
std::string textPicture(int length, const Rubric& r, int windowWidth) {
  std::string pic;
  const int l = r.codeLen;
  auto groups = [&](int count, bool trailing) {
    for (int i = 0; i < count; ++i) {
      if (i && !trailing) pic += ',';
      pic += std::string(size_t(l), 'X');
      if (trailing) pic += ',';
    }
  };
  if (l > 0 && !r.upper && (length + 1) % (l + 1) == 0)
    groups((length + 1) / (l + 1), false);
  else if (l > 0 && !r.upper && length % (l + 1) == 0)
    groups(length / (l + 1), true);
  else
    pic = std::string(size_t(length), r.upper ? '!' : 'X');
  // A narrow window still gets a visible width of one.
  const int room = windowWidth - 16;
  // The S function makes a long field scroll in a narrower space. In a window of 40 the room is
  // 24, so a plain field of 30 gets "@xS24 " followed by its 30 X's.
  if ((int)pic.size() > room)
    return std::string("@") + (r.upper ? "" : "x") + "S" + std::to_string(std::max(1, room)) + " " + pic;
  return r.upper ? pic : "@x " + pic;
}

std::string numberPicture(int length, int decimals) {
  if (decimals <= 0) return std::string(size_t(length), '9');
  // The point takes one place of the length: 8 with 2 decimals gives 5 nines, the point and 2
  // nines. The lower bound of 0 keeps the count from going negative.
  return std::string(size_t(std::max(0, length - decimals - 1)), '9') + "." + std::string(size_t(decimals), '9');
}

// A logical field "X_NAME" followed by a field beginning "X_" heads a group.
bool groupHeader(const dbf::Structure& fields, size_t i) {
  const dbf::FieldDesc& f = fields[i];
  // The last field cannot be a header, and the bound is tested before the next field is read.
  // Example: logical A_PRICES followed by A_NET heads a group "A_".
  return f.type == dbf::FieldType::Logical && f.name.size() >= 2 && f.name[1] == '_' && i + 1 < fields.size() &&
         fields[i + 1].name.compare(0, 2, f.name, 0, 2) == 0;
}

// The user's name for the table when its catalogue slot has one, else the alias.
std::string tableCaption(Runtime& rt, const xdb::Area& a) {
  const int n = slotOf(rt, a.alias);
  if (n >= 1 && n <= catalogueSize(rt)) {
    std::string user(xb::alltrim(slot(rt, n).userName));
    if (!user.empty()) return user;
  }
  return a.alias;
}

// ---- forms

bool singleCode(const Value& d) {
  // True when the field holds one code and not a list: its length equals the code length, or the
  // rubric is upper case, whose field may be wider.
  return !textOf(element(d, sd::Rubric)).empty() &&
         (intOf(element(d, sd::Length)) == intOf(element(d, sd::CodeLen)) || element(d, sd::Upper).asBool());
}

Value infoText(Runtime& rt, const char* var) { return rt.getVarOr(var, str("")); }

// The code is checked by the dictionary's own routine. Without it there is
// nothing to check against, and the code is accepted.
bool inDictionary(Runtime& rt, const Value& value, const std::string& rubric, int codeLen) {
  std::string code = textOf(value);
  if (!rt.hasFunction(up::VF_DICT)) return true;
  if (codeLen > 0) {
    // An upper-case rubric's field may be wider than its codes: the code is its leading part.
    code = std::string(xb::rtrim(code));
    // Too long a code is refused rather than cut, since its first part might match another term.
    if ((int)code.size() > codeLen) return false;
    // The dictionary key is the rubric followed by a code of full width: with length 3, "AB" is
    // looked up as "AB ".
    code = padded(code, codeLen);
  }
  Value r = rt.callUpward(up::VF_DICT, {str(rubric + code)});
  // A result that is not logical counts as not found.
  return r.isLogical() && r.asBool();
}

// The dictionary's pick list of a rubric: the block gives what is typed for the term chosen.
void dictionaryHelp(Runtime& rt, const std::string& rubric, bool enter, bool clear) {
  if (!rt.hasFunction(up::OP_DICT)) return;
  // The added CHR(13) acts as Enter and completes a field with one code. A list of codes goes
  // without it, so that more can follow.
  Value typed = block(rt, enter ? "{|t| TRIM(t) + CHR(13)}" : "{|t| TRIM(t)}");
  Value arg =
      arrayOf({num(6), Value(), num(console(rt).maxrow() - 4), typed, str(rubric), str(""), Value::logical(clear)});
  rt.callUpward(up::OP_DICT, {str("H"), arg});
}

// ---- columns

std::string headingText(const Value& d) {
  std::string label = textOf(element(d, sd::Label));
  // The part before a colon is the group's name, shown in forms: "Prices  :Net" is headed "Net" in
  // a table.
  size_t colon = label.find(':');
  return xb::trimmed(colon == std::string::npos ? label : label.substr(colon + 1));
}

int columnWidth(const Value& d) {
  const int h = (int)headingText(d).size(), len = intOf(element(d, sd::Length));
  const std::string type = textOf(element(d, sd::Type));
  // Text columns show at most 20 characters unless the heading is wider: length 50 gives 20 under
  // a heading of 5, and 25 under one of 25.
  if (type == "C") return std::max(h, std::min(20, len));
  if (type == "D") return 10;
  return std::max(h, len);
}

Value columnOf(Runtime& rt, const Value& d) {
  const std::string type = textOf(element(d, sd::Type));
  const std::string rubric = textOf(element(d, sd::Rubric));
  const bool upper = element(d, sd::Upper).asBool();
  const int order = intOf(element(d, sd::Order)), len = intOf(element(d, sd::Length));
  const int width = columnWidth(d);
  const Value pos = element(d, sd::Position);
  // Padding to the full width matters beyond looks, because columnsSpan() measures a column by the
  // length of its heading.
  Value heading = str(xb::padCentre(headingText(d), size_t(std::max(0, width))));
  Value value, picture, match, f1;
  const char* startsWith = "{|v, f| LEFT(v, LEN(f)) == f}";
  if (type == "C") {
    // Text longer than the column is cut for display; the block for the shorter case reads the
    // field directly.
    value = len > width ? closure(rt, "{|p, w| {|| LEFT(FIELDGET(p), w)}}", {pos, num(width)})
                        : closure(rt, "{|p| {|| FIELDGET(p)}}", {pos});
    picture = str(std::string(size_t(width), upper ? '!' : 'X'));
    // With an index or an upper-case rubric the typed text must match the start of the value.
    // Otherwise it is found anywhere within it, ignoring case.
    match = block(rt, order > 0 || upper ? startsWith : "{|v, f| UPPER(f) $ UPPER(v)}");
    f1 = rubric.empty() ? block(rt, "{|| Z_HNAME()}")
                        : closure(rt, "{|r| {|| ZCS_DICTHELP(r, .F., .T.)}}", {str(rubric)});
  } else if (type == "N") {
    value = closure(rt, "{|p| {|| FIELDGET(p)}}", {pos});
    picture = element(d, sd::Picture);
    match = block(rt, "{|v, f| Z_FNUM(v, f)}");
    f1 = block(rt, "{|| Z_HNUM()}");
  } else if (type == "L") {
    // Logical values appear as 'D' or 'N', so the filter compares what is typed with those
    // letters.
    value = closure(rt, "{|p| {|| IIF(FIELDGET(p), 'D', 'N')}}", {pos});
    picture = str("!");
    match = block(rt, startsWith);
    f1 = block(rt, "{|c| Z_HLOGIC(12, 50, c, 'Da/Nu ?')}");
  } else {
    // The dot at position 7 goes in first, so position 5 is still right for the second: "20240315"
    // becomes "202403.15" and then "2024.03.15".
    value = closure(rt, "{|p| {|| STUFF(STUFF(DTOS(FIELDGET(p)), 7, 0, '.'), 5, 0, '.')}}", {pos});
    match = block(rt, startsWith);
    f1 = closure(rt, "{|p| {|| ZCS_CALENDAR(FIELDGET(p), 'aaaa.ll.zz')}}", {pos});
  }
  return newFColumn(rt, heading, value, picture, str(upper || order > 0 ? "C" : ""), match, Value(),
                    order > 0 ? num(order) : Value(), f1, Value());
}

// A table window holds its columns with one separator each, inside a frame.
int columnsSpan(const Value& columns) {
  // Starts at 1 and adds each heading and a separator: headings of 10 and 5 give 1 + 11 + 6 = 18.
  int span = 1;
  for (auto& c : itemsOf(columns)) span += (int)textOf(element(c, fileWinCol::Heading)).size() + 1;
  return span;
}

int screenWidth(Runtime& rt) { return console(rt).maxcol() + 1; }

std::string nameKey(Runtime& rt, const std::string& text) {
  Value v = rt.callUpward(up::Z_UCARS, {str(text)});
  // If the routine does not return a string, the text is compared as it stands.
  return v.isString() ? v.asString() : text;
}

bool isSayItem(const Value& v) {
  // Tells a text item from other arrays in the list by its exact size and numeric row, so
  // compressRow() does not alter something else.
  return v.isArray() && v.arrayPtr()->items.size() == say::Count && element(v, say::Row).isNumber();
}

// The match ignores case and outer blanks. The pointer leads into the descriptor array and is lost
// when that array is resized; index is 1-based and left untouched when nothing matches.
const Value* descriptorOf(const Value& descriptors, const std::string& name, int* index = nullptr) {
  const std::string wanted = xb::upper(xb::alltrim(name));
  const auto& list = itemsOf(descriptors);
  for (size_t i = 0; i < list.size(); ++i)
    if (xb::upper(xb::alltrim(textOf(element(list[i], sd::Name)))) == wanted) {
      if (index) *index = int(i + 1);
      return &list[i];
    }
  return nullptr;
}

}  // namespace

// Works in two passes: the fields and their index orders are collected while this table is
// current, and the descriptors are built once the dictionary has been read. windowWidth is used
// for text pictures alone; without a number these stay empty.
Value supplementaryFields(Runtime& rt, const Value& windowWidth) {
  xdb::Area& area = xdb::workAreas(rt).need("Z_CSUPL");
  const dbf::Structure& fields = area.table->structure();
  const int upd = area.table->fieldIndex("NB_UPD");
  // NB_UPD marks the end of the fixed fields, so without it the supplementary ones cannot be told
  // apart and the program ends.
  if (upd < 0) zEnd(rt, 1, "structura eronata: " + tableCaption(rt, area));

  struct Pending {
    dbf::FieldDesc field;
    int position;
    std::string label;
    int order;
  };
  std::vector<Pending> pending;
  std::vector<std::string> rubricKeys;
  std::string prefix, groupLabel;
  bool inGroup = false, groupLabelDue = false;
  for (size_t i = size_t(upd) + 1; i < fields.size(); ++i) {
    const dbf::FieldDesc& f = fields[i];
    // Ended before the header test, so a header with a new prefix can open its own group on the
    // same field.
    if (inGroup && f.name.compare(0, 2, prefix) != 0) inGroup = false;
    // A logical field inside a group also becomes a header when the next field shares its prefix;
    // it then starts a new group label and gets no descriptor.
    if (groupHeader(fields, i)) {
      inGroup = groupLabelDue = true;
      prefix = f.name.substr(0, 2);
      // Eight characters and a colon make 9, the width of the blanks that the group's later fields
      // get: A_PRICES gives "Prices  :".
      groupLabel = padded(f.name.size() > 2 ? capitalized(f.name.substr(2)) : "", 8) + ":";
      continue;
    }
    if (f.type == dbf::FieldType::Memo) continue;
    std::string label;
    if (inGroup) {
      label = (groupLabelDue ? groupLabel : std::string(9, ' ')) + capitalized(f.name.substr(2));
      // Cleared once a field has been shown with the label. A memo field is skipped before this,
      // so the label waits for the next field.
      groupLabelDue = false;
    } else {
      label = capitalized(f.name);
    }
    // The orders belong to this table: read before the dictionary is selected.
    pending.push_back({f, int(i + 1), label, getIndOrd(rt, f.name)});
    if (f.type == dbf::FieldType::Character) rubricKeys.push_back(padded(f.name, 12));
  }
  const std::map<std::string, Rubric> rubrics = dictionaryRubrics(rt, rubricKeys);

  Value out = Value::newArray();
  for (const Pending& p : pending) {
    const dbf::FieldDesc& f = p.field;
    const int len = f.length;
    Rubric rubric;
    Value value;
    std::string picture;
    switch (f.type) {
      case dbf::FieldType::Character: {
        if (auto it = rubrics.find(padded(f.name, 12)); it != rubrics.end()) rubric = it->second;
        value = str(std::string(size_t(len), ' '));
        if (windowWidth.isNumber()) picture = textPicture(len, rubric, (int)windowWidth.asInt());
        break;
      }
      case dbf::FieldType::Numeric:
        // The whole-number width leaves out the decimals and the point: length 8 with 2 decimals
        // leaves 8 - 3 = 5.
        value = Value::number(0, len - (f.decimals ? f.decimals + 1 : 0), f.decimals);
        picture = numberPicture(len, f.decimals);
        break;
      case dbf::FieldType::Date:
        value = Value::date(0);
        picture = "@D";
        break;
      default:
        value = Value::logical(false);
        picture = "@L";
        break;
    }
    // The elements are read elsewhere by their sd positions, so their order here must match those
    // constants.
    out.arrayPtr()->items.push_back(
        arrayOf({str(f.name), str(std::string(1, char(f.type))), num(len), num(p.position), str(p.label), value,
                 str(picture), str(rubric.name), Value::logical(rubric.upper), num(rubric.codeLen), num(p.order)}));
  }
  return out;
}

// Appends two items for descriptor n, counted from 1: the label and then the input field. Both
// must carry the same row, since compressRow() shifts the items one by one.
void supplementaryGet(Runtime& rt, int n, int row, const Value& status, const Value& items, const Value& descriptors) {
  int plainStatus = 0, codeStatus = 0;
  if (status.isNumber()) {
    plainStatus = codeStatus = (int)status.asInt();
  } else if (status.isArray() && element(status, 1).isNumber()) {
    // An array gives the status of plain fields first and of single-code fields second; without a
    // number in second place the first serves both.
    plainStatus = (int)element(status, 1).asInt();
    codeStatus = element(status, 2).isNumber() ? (int)element(status, 2).asInt() : plainStatus;
  } else {
    zEnd(rt, 1, "parametru stare in z_csGetA()");
  }
  const Value& d = element(descriptors, size_t(std::max(0, n)));
  if (!d.isArray() || !items.isArray()) rt.fail(xb::EG_BOUND, 1132, "Z_CSGETA");

  const std::string name = textOf(element(d, sd::Name));
  const std::string rubric = textOf(element(d, sd::Rubric));
  auto& list = items.arrayPtr()->items;
  list.push_back(arrayOf({num(row), num(1), str(padded(textOf(element(d, sd::Label)), 10) + ":"), Value()}));

  const std::string v = std::to_string(sd::Value);
  // The block holds the descriptor array itself, so typing into the field changes the value that
  // descriptorValue() returns. Called without an argument it reads, with one it assigns.
  Value access = closure(rt, "{|d| {|x| IIF(x == NIL, d[" + v + "], d[" + v + "] := x)}}", {d});
  con::GetPtr g = con::GetField::make(rt, row, kFieldCol, access, name, textOf(element(d, sd::Picture)));
  g->cargo = con::newGetCargo();
  g->setStatus(plainStatus);
  if (singleCode(d)) {
    g->setStatus(codeStatus);
    g->setCargoAt(con::cargoItem::Info, infoText(rt, "Z_MESF1ESC"));
    g->setCargoAt(con::cargoItem::F1Action, closure(rt, "{|r| {|| ZCS_DICTHELP(r, .T., .T.)}}", {str(rubric)}));
    // Binds the rubric and code length now, while the inner block receives the typed value when
    // the field is left. Z_VALID gets the outcome of the dictionary check and the message.
    g->postBlock = closure(rt, std::string("{|r, n| {|v| Z_VALID(ZCS_INDICT(v, r, n), '") + kNotInDictionary + "')}}",
                           {str(rubric), element(d, sd::CodeLen)});
  } else if (!rubric.empty()) {
    // A list of codes: each pick is typed where the cursor stands.
    g->setCargoAt(con::cargoItem::Info, infoText(rt, "Z_MESF1ESC"));
    g->setCargoAt(con::cargoItem::F1Action, closure(rt, "{|r| {|| ZCS_DICTHELP(r, .F., .F.)}}", {str(rubric)}));
  } else if (textOf(element(d, sd::Type)) == "D") {
    g->setCargoAt(con::cargoItem::Info, infoText(rt, "Z_MESCALENDAR"));
    g->setCargoAt(con::cargoItem::F1Action, block(rt, "{|| ZCS_CALENDAR()}"));
  } else {
    g->setCargoAt(con::cargoItem::Info, infoText(rt, "Z_MESESC"));
  }
  list.push_back(g->self());
}

void hiddenFieldsSay(Runtime& rt, int count, int row, const Value& items) {
  if (!items.isArray()) return;
  std::string text = "Campuri neafisate: " + xb::formatNumber(count, 2, 0);
  items.arrayPtr()->items.push_back(arrayOf({num(row), num(1), str(text), Value()}));
}

// One field per row. When they do not all fit, the last row tells how many are left: 5 fields in 3
// rows show fields 1 and 2, then a count of 5 - 2 = 3.
void supplementaryRows(Runtime& rt, const Value& descriptors, int row, int rows, const Value& status,
                       const Value& items) {
  const int count = descriptors.isArray() ? int(itemsOf(descriptors).size()) : 0;
  for (int i = 0; i < std::min(rows, count); ++i) {
    if (i == rows - 1 && rows < count) {
      hiddenFieldsSay(rt, count - i, row + i, items);
      return;
    }
    supplementaryGet(rt, i + 1, row + i, status, items, descriptors);
  }
}

Value supplementaryColumns(Runtime& rt, const Value& descriptors, const Value& startCol) {
  Value out = Value::newArray();
  int span = startCol.isNumber() ? (int)startCol.asInt() : 0;
  for (auto& d : itemsOf(descriptors)) {
    // Without a numeric start column nothing is measured and all columns are returned.
    if (startCol.isNumber()) {
      const int w = columnWidth(d);
      // The loop stops at the first column that does not fit, even if a narrower one follows, so
      // the result is an unbroken run from the start of the list.
      if (span + w + 1 > screenWidth(rt)) break;
      span += w + 1;
    }
    out.arrayPtr()->items.push_back(columnOf(rt, d));
  }
  return out;
}

// Adds to the caller's own array. The columns come in the order of the descriptors, not of the
// names, and names without a descriptor are passed over.
void appendNamedColumns(Runtime& rt, const Value& descriptors, const Value& names, const Value& columns) {
  if (!columns.isArray()) return;
  std::vector<std::string> wanted;
  for (auto& n : itemsOf(names))
    if (n.isString()) wanted.push_back(nameKey(rt, n.asString()));
  // The columns already there count towards the width, so names that no longer fit are left out.
  int span = columnsSpan(columns);
  for (auto& d : itemsOf(descriptors)) {
    const std::string key = nameKey(rt, headingText(d));
    if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) continue;
    const int w = columnWidth(d);
    if (span + w + 1 > screenWidth(rt)) break;
    span += w + 1;
    columns.arrayPtr()->items.push_back(columnOf(rt, d));
  }
}

// Removes columns in place, priority 1 first, until the rest fits the screen. A priority of 0 or
// less is not reached, so those columns stay even if the window remains too wide.
void dropColumns(Runtime& rt, const Value& columns, const Value& priorities) {
  if (!columns.isArray() || !priorities.isArray()) return;
  auto& cols = columns.arrayPtr()->items;
  auto& prio = priorities.arrayPtr()->items;
  int highest = 0;
  for (auto& p : prio) highest = std::max(highest, intOf(p));
  const int limit = screenWidth(rt);
  // Columns sharing a priority go one at a time, so no more leave than needed.
  for (int p = 1; p <= highest && columnsSpan(columns) > limit; ++p)
    for (size_t i = 0; i < prio.size() && columnsSpan(columns) > limit;) {
      if (intOf(prio[i]) == p && i < cols.size()) {
        // Both arrays lose the same position, which keeps each priority beside its column. The
        // index is not advanced, as the next pair has moved into this place.
        cols.erase(cols.begin() + long(i));
        prio.erase(prio.begin() + long(i));
      } else {
        ++i;
      }
    }
}

// Moves everything from one item to the end of the list up by a row. Each call uses up the first
// of the indexes, so repeated calls close further gaps, and false means that nothing was moved.
bool compressRow(const Value& items, const Value& indexes) {
  if (!indexes.isArray() || indexes.arrayPtr()->items.empty()) return false;
  auto& idx = indexes.arrayPtr()->items;
  const int from = intOf(idx.front());
  idx.erase(idx.begin());
  bool moved = false;
  const auto& list = itemsOf(items);
  // Indexes count from 1. One of 0 or less moves nothing, though it has already been taken off the
  // list.
  for (size_t i = size_t(std::max(0, from)); i >= 1 && i <= list.size(); ++i) {
    const Value& item = list[i - 1];
    if (con::GetPtr g = con::getOf(item)) {
      g->row -= 1;
      moved = true;
    } else if (isSayItem(item)) {
      // The row is replaced inside the shared item array, so other holders of the item see the
      // change as well.
      Value& r = item.arrayPtr()->items[say::Row - 1];
      r = num(r.asNumber() - 1);
      moved = true;
    }
  }
  return moved;
}

int descriptorIndex(const Value& descriptors, const std::string& name) {
  // Returned as it is when no descriptor has the name, so 0 means not found.
  int i = 0;
  descriptorOf(descriptors, name, &i);
  return i;
}

Value descriptorValue(const Value& descriptors, const std::string& name) {
  const Value* d = descriptorOf(descriptors, name);
  return d ? element(*d, sd::Value) : Value();
}

bool setDescriptorValue(const Value& descriptors, const std::string& name, const Value& v) {
  const Value* d = descriptorOf(descriptors, name);
  if (!d || !d->isArray()) return false;
  auto& it = d->arrayPtr()->items;
  // A descriptor shorter than expected is filled up first, so the assignment below stays within
  // the array.
  if (it.size() < sd::Count) it.resize(sd::Count);
  it[sd::Value - 1] = v;
  return true;
}

void registerSupplementary(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_CSUPL", [](Runtime& rt, Args& a) { return supplementaryFields(rt, a[0]); });
  reg("Z_CSGETA", [](Runtime& rt, Args& a) {
    supplementaryGet(rt, (int)a.integer(0), (int)a.integer(1), a[2], a[3], a[4]);
    return Value();
  });
  reg("Z_CSSAYA", [](Runtime& rt, Args& a) {
    hiddenFieldsSay(rt, (int)a.integer(0), (int)a.integer(1), a[2]);
    return Value();
  });
  reg("Z_CSFCOL", [](Runtime& rt, Args& a) { return supplementaryColumns(rt, a[0], a[1]); });
  reg("Z_CSHCOL", [](Runtime& rt, Args& a) {
    appendNamedColumns(rt, a[0], a[1], a[2]);
    // The same array that was extended is returned, so a script may use either the result or its
    // own variable.
    return a[2];
  });
  reg("Z_CSDCOL", [](Runtime& rt, Args& a) {
    dropColumns(rt, a[0], a[1]);
    return a[0];
  });
  reg("CS_COMPRESS", [](Runtime&, Args& a) { return Value::logical(compressRow(a[0], a[1])); });
  reg("Z_CSVREAD", [](Runtime&, Args& a) { return descriptorValue(a[0], a.str(1)); });
  reg("Z_CSVWRITE", [](Runtime&, Args& a) { return Value::logical(setDescriptorValue(a[0], a.str(1), a[2])); });
  reg("Z_CSINDEX", [](Runtime&, Args& a) { return num(descriptorIndex(a[0], a.str(1))); });

  // What the fields' and columns' actions call; each routine they reach is
  // another layer's, and its absence leaves the key doing nothing.
  reg("ZCS_DICTHELP", [](Runtime& rt, Args& a) {
    dictionaryHelp(rt, a.str(0), a.logical(1), a.logical(2));
    return Value();
  });
  reg("ZCS_INDICT",
      [](Runtime& rt, Args& a) { return Value::logical(inDictionary(rt, a[0], a.str(1), (int)a.integer(2))); });
  reg("ZCS_CALENDAR", [](Runtime& rt, Args& a) {
    // A string as second argument is a date format, as table columns pass it, and calls for
    // Z_HCALENDAR. Form fields pass none and get Z_CALENDAR.
    if (a[1].isString()) return rt.callUpward(up::Z_HCALENDAR, {Value(), Value(), a[0], a[1]});
    return rt.callUpward(up::Z_CALENDAR, {Value(), Value(), a[0]});
  });
}

}  // namespace frame
