/*
 * Keeps the open tables of a runtime, each in a numbered area with its alias, index keys and
 * filter, and converts between table fields and runtime values. The table engine calls back into
 * the runtime for keys, conditions and filters, and these are evaluated inside the area they
 * belong to. Engine errors come back through tableError, are raised to the program and then
 * usually thrown. Adding or removing an area changes generation_, because findArea remembers its
 * last answer. For an open index, the table's order n and the area's keys[n - 1] must describe the
 * same thing.
 */
#include "xdb/workareas.h"

#include <cctype>

#include "xdb/error_texts.h"

#include "dbf/fields.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/numfmt.h"
#include "xbase/ops.h"
#include "xbase/text.h"

namespace xdb {

namespace {

// The general error code and the subcode that a run-time error carries.
struct Codes {
  int gen;
  int sub;
};

Codes codesFor(dbf::ErrorCode c) {
  using E = dbf::ErrorCode;
  switch (c) {
    case E::Open:
      return {xb::EG_OPEN, 1001};
    case E::Create:
      return {xb::EG_CREATE, 1004};
    case E::Read:
      return {xb::EG_READ, 1010};
    case E::Write:
      return {xb::EG_WRITE, 1011};
    case E::Corrupt:
      return {xb::EG_CORRUPTION, 1012};
    // A table in use gets the same codes as one that cannot be opened; tableError sets the two
    // apart by the system code.
    case E::InUse:
      return {xb::EG_OPEN, 1001};
    case E::Lock:
      return {xb::EG_LOCK, 1038};
    case E::AppendLock:
      return {xb::EG_APPENDLOCK, 1024};
    case E::NotLocked:
      return {xb::EG_UNLOCKED, 1022};
    case E::DataWidth:
      return {xb::EG_DATAWIDTH, 1021};
    case E::ReadOnly:
      return {xb::EG_READONLY, 1025};
    case E::Shared:
      return {xb::EG_SHARED, 1023};
    case E::Argument:
      return {xb::EG_ARG, 1020};
  }
  // Reached only by a value outside the cases above, which is reported as corruption.
  return {xb::EG_CORRUPTION, 1012};
}

std::string withExtension(const std::string& file, const char* ext) {
  std::string n = xb::nativePath(xb::alltrim(file));
  size_t slash = n.rfind('/');
  size_t dot = n.rfind('.');
  // The extension is added only when the last path component has no dot: "date.vechi/clienti" gets
  // one, "clienti.tmp" does not.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) n += ext;
  return n;
}

std::string baseAlias(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
  // The cut is at the first dot, so "/date/clienti.vechi.dbf" gives CLIENTI. An alias has to be
  // usable as a name in expressions, where a dot could not stand.
  size_t dot = b.find('.');
  if (dot != std::string::npos) b = b.substr(0, dot);
  return xb::upper(b);
}

}  // namespace

// Builds the run-time error without raising it, so that callers can still adjust it, as openFailed
// does. A failure with an errno gets its cause in brackets after the general description, for
// instance "(discul este plin)".
xb::ErrorPtr tableError(const dbf::Error& e, const std::string& operation) {
  Codes c = codesFor(e.code());
  auto err = xb::makeError(c.gen, c.sub, operation, {}, "DBFNTX");
  err->filename = e.fileName();
  // InUse gets a fixed 32 instead of a translated errno, so a program can recognize a table held
  // by someone else even though the other codes are those of a failed open.
  err->osCode = e.code() == dbf::ErrorCode::InUse ? 32 : xb::dosErrorCode(e.osError());
  err->description = std::string(xb::genCodeDescription(c.gen));
  // The user reads the description; the engine's technical words go to the error log.
  if (e.osError() != 0 && e.code() != dbf::ErrorCode::InUse)
    err->description += " (" + systemErrorText(e.osError()) + ")";
  err->detail = e.what();
  err->canSubstitute = false;
  return err;
}

// Makes the work areas on first use and hands their ownership to the runtime. The raw pointer is
// taken before the shared one is moved away, and setTables lets the runtime reach fields through
// it.
WorkAreas& workAreas(Runtime& rt) {
  auto* w = rt.extension<WorkAreas>();
  if (!w) {
    auto p = std::make_shared<WorkAreas>(rt);
    w = p.get();
    rt.setExtension(std::move(p));
    rt.setTables(w);
  }
  return *w;
}

Value fieldValue(dbf::Table& t, size_t f) {
  const dbf::FieldDesc& d = t.field(f);
  switch (d.type) {
    case dbf::FieldType::Character:
      return Value::string(t.raw(f));
    case dbf::FieldType::Numeric: {
      // The decimal point takes a place too: a field of length 10 with 2 decimals leaves 10 - 3 =
      // 7 places before the point, while one without decimals keeps all 10.
      int w = int(d.length) - (d.decimals ? d.decimals + 1 : 0);
      return Value::number(t.getNumber(f), w, d.decimals);
    }
    case dbf::FieldType::Date: {
      // Blank or malformed text is the empty date.
      std::string_view r = t.raw(f);
      return Value::date(r.size() == 8 ? xb::dateFromDtos(r) : 0);
    }
    case dbf::FieldType::Logical:
      return Value::logical(t.getLogical(f));
    case dbf::FieldType::Memo:
      return Value::string(t.getMemo(f));
  }
  return Value();
}

// Stores a value only when its type suits the field. A mismatch raises an error and leaves the
// field as it was; if the handler returns, so does this function, without throwing.
void putFieldValue(Runtime& rt, dbf::Table& t, size_t f, const Value& in) {
  const Value& v = in.deref();
  const dbf::FieldDesc& d = t.field(f);
  bool ok = false;
  switch (d.type) {
    case dbf::FieldType::Character:
      // The assignment inside the condition is intended: ok records whether the type matched, and
      // the check after the switch depends on it.
      if ((ok = v.isString())) t.putString(f, v.asString());
      break;
    case dbf::FieldType::Memo:
      if ((ok = v.isString())) t.putMemo(f, v.asString());
      break;
    case dbf::FieldType::Numeric:
      if ((ok = v.isNumber())) {
        // putNumber returns false when the number does not fit the field. ok is already true here,
        // so the width error is not followed by a type error.
        if (!t.putNumber(f, v.asNumber())) {
          auto e = xb::makeError(xb::EG_DATAWIDTH, 1021, d.name, {v}, "DBFNTX");
          e->filename = t.path();
          e->canDefault = true;
          rt.raise(e);
        }
      }
      break;
    case dbf::FieldType::Date:
      if ((ok = v.isDate())) {
        const int64_t j = v.asDate();
        // The direct path writes exactly eight bytes, so it also needs a field of that length;
        // other cases go through putDate.
        if (j >= xb::kFirstDay && j <= xb::kLastDay && d.length == 8) {
          // A day of the calendar: its text is a valid date as it stands.
          char text[8];
          xb::dtosChars(j, text);
          // The buffer has no terminating zero, so its length must be passed along.
          t.putRaw(f, std::string_view(text, sizeof text));
        } else {
          // Day 0 is the empty date and is stored from an empty string.
          t.putDate(f, j ? xb::dtos(j) : std::string());
        }
      }
      break;
    case dbf::FieldType::Logical:
      if ((ok = v.isLogical())) t.putLogical(f, v.asBool());
      break;
  }
  if (!ok) {
    auto e = xb::makeError(xb::EG_DATATYPE, 1020, d.name, {v}, "DBFNTX");
    e->filename = t.path();
    e->canDefault = true;
    rt.raise(e);
  }
}

int WorkAreas::areaOfAlias(std::string_view alias) {
  // Aliases are stored in upper case by use, so the name sought is brought to the same form. The
  // result 0 means that no area has it.
  std::string a = xb::upper(xb::alltrim(alias));
  for (auto& [n, ar] : areas_)
    if (ar->alias == a) return n;
  return 0;
}

int WorkAreas::fieldPos(int area, std::string_view name) {
  Area* a = this->area(area);
  if (!a) return 0;
  // The table counts fields from 0 and programs from 1; 0 is kept for an area without a table.
  return a->table->fieldIndex(name) + 1;
}

Value WorkAreas::fieldGet(int area, int pos) {
  Area* a = this->area(area);
  // An empty area or a position out of range reads as nil, with no error; fieldPut ignores the
  // same cases silently.
  if (!a || pos < 1 || size_t(pos) > a->table->fieldCount()) return Value();
  try {
    return fieldValue(*a->table, size_t(pos - 1));
  } catch (const dbf::Error& e) {
    // The error names the field as the operation, which tells the user more than the name of the
    // calling function would.
    fail(e, a->table->field(size_t(pos - 1)).name.c_str());
  }
}

void WorkAreas::fieldPut(int area, int pos, const Value& v) {
  Area* a = this->area(area);
  if (!a || pos < 1 || size_t(pos) > a->table->fieldCount()) return;
  try {
    putFieldValue(rt_, *a->table, size_t(pos - 1), v);
  } catch (const dbf::Error& e) {
    fail(e, a->table->field(size_t(pos - 1)).name.c_str());
  }
}

// Looks an area up and remembers the answer, including a null one, with the generation it was
// found in. last_ does not own the area, so code that changes areas_ must raise generation_ or a
// stale pointer could be used.
Area* WorkAreas::findArea(int n) {
  auto it = areas_.find(n);
  lastNo_ = n;
  lastGen_ = generation_;
  last_ = it == areas_.end() ? nullptr : it->second.get();
  return last_;
}

Area& WorkAreas::need(const char* operation) {
  Area* a = current();
  // Thrown directly, without raising it first as fail does. Callers get a reference and need no
  // null check.
  if (!a) throw xb::XbError(xb::makeError(xb::EG_NOTABLE, 2001, operation, {}, "DBCMD"));
  return *a;
}

int WorkAreas::freeArea(int from) const {
  // A start below 1 is lifted to 1, since 0 means no area. With 1, 2 and 4 taken, the answer is 3.
  int n = std::max(1, from);
  while (areas_.count(n)) ++n;
  return n;
}

// Raises the error so that the program's handler sees it, then throws it whatever the handler
// answers. Callers such as guarded and fieldGet have no return after it and depend on its never
// coming back.
void WorkAreas::fail(const dbf::Error& e, const char* operation) {
  auto err = tableError(e, operation);
  rt_.raise(err);
  throw xb::XbError(err);
}

bool WorkAreas::openFailed(const dbf::Error& e, const std::string& file) {
  auto err = tableError(e, "DBUSEAREA");
  // An engine error may carry no file name; the path that was tried then takes its place.
  if (err->filename.empty()) err->filename = file;
  err->canDefault = true;
  // Without an error block, the usual handling: a table in use sets NETERR.
  if (!rt_.errorBlock().isBlock()) {
    if (e.code() == dbf::ErrorCode::InUse) {
      netErr = true;
      return false;
    }
    throw xb::XbError(err);
  }
  // With an error block, the block is told first. If it returns, the open still counts as failed:
  // NETERR is set and the caller gets false.
  Value r = rt_.raise(err);
  netErr = true;
  return false;
}

bool WorkAreas::use(const std::string& file, const std::string& aliasIn, bool shared, bool readOnly) {
  // The old table goes first, so a failed open leaves the area empty. It also frees the old alias,
  // and the same table can be opened again under its own name.
  close(currentArea_);
  netErr = false;
  std::string path = xb::resolvePath(withExtension(file, ".DBF"));
  std::string alias = xb::upper(xb::alltrim(aliasIn));
  if (alias.empty()) alias = baseAlias(path);
  if (int other = areaOfAlias(alias); other && other != currentArea_) {
    auto e = xb::makeError(xb::EG_DUPALIAS, 1011, alias, {}, "DBCMD");
    rt_.raise(e);
    throw xb::XbError(e);
  }
  std::unique_ptr<dbf::Table> t;
  try {
    t = std::make_unique<dbf::Table>(path, dbf::OpenOptions{shared, readOnly, true});
  } catch (const dbf::Error& e) {
    // Nothing has been put into areas_ yet, so a failed open leaves no half-made area behind.
    return openFailed(e, path);
  }
  auto a = std::make_unique<Area>();
  a->number = currentArea_;
  a->alias = alias;
  a->table = std::move(t);
  // Hiding of deleted records is set before goTop, so that the first positioning already respects
  // it.
  a->table->setDeletedHidden(rt_.settings.deleted);
  a->table->setRepairNotice([this](const std::string& ix) { repairedIndexes.push_back(ix); });
  a->table->goTop();
  areas_[currentArea_] = std::move(a);
  ++generation_;
  return true;
}

void WorkAreas::close(int n) {
  auto it = areas_.find(n);
  // Closing an empty area is no error; use relies on this for an area that never held a table.
  if (it == areas_.end()) return;
  // A key, filter or scan of this area running now would go on over freed state.
  if (it->second->pins > 0 || it->second->table->busy()) {
    auto e = xb::makeError(xb::EG_CLOSE, 1001, "DBCLOSEAREA", {}, "DBCMD");
    e->filename = it->second->table->path();
    e->description = std::string(xb::genCodeDescription(xb::EG_CLOSE)) +
                     " (zona este folosita de o cheie, un filtru sau o parcurgere in curs)";
    rt_.raise(e);
    throw xb::XbError(e);
  }
  // The pending record is written while the area still exists: its index
  // keys are evaluated in it. The area goes however the close ends.
  try {
    it->second->table->close();
  } catch (const dbf::Error& e) {
    // The area is removed before the error is raised, so a handler that looks at it finds it
    // closed.
    areas_.erase(n);
    ++generation_;
    fail(e, "DBCLOSEAREA");
  } catch (...) {
    areas_.erase(n);
    ++generation_;
    throw;
  }
  areas_.erase(n);
  ++generation_;
}

// Takes the first remaining area each time, since close erases its entry and would invalidate a
// running iterator. An area that cannot be closed throws and ends the loop, leaving the rest open.
void WorkAreas::closeAll() {
  while (!areas_.empty()) close(areas_.begin()->first);
}

namespace {

// The field, length and decimals of a key written STR(FIELD, LENGTH, DECIMALS) over a numeric
// field of t, in any case and spacing; -1 for any other text.
int strKeyField(const dbf::Table& t, std::string_view text, int& len, int& dec) {
  // Blanks are dropped and letters raised, so " str( pret, 8, 2 )" is compared as "STR(PRET,8,2)".
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (s.size() < 9 || s.compare(0, 4, "STR(") != 0 || s.back() != ')') return -1;
  std::string_view parts[3];
  // Drops the four characters of "STR(" and the closing bracket, five in all, leaving "PRET,8,2".
  std::string_view rest = std::string_view(s).substr(4, s.size() - 5);
  for (int i = 0; i < 3; ++i) {
    size_t comma = rest.find(',');
    // The first two parts must be followed by a comma and the third must not, so STR(PRET,8) and a
    // call with four arguments are both refused.
    if ((comma == std::string_view::npos) != (i == 2)) return -1;
    parts[i] = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  auto number = [](std::string_view d, int& out) {
    // One to three digits are accepted, which rules out signs, variables and nested expressions
    // and keeps the sum far from overflow.
    if (d.empty() || d.size() > 3) return false;
    out = 0;
    for (char c : d) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  // Widths outside these bounds are left to normal evaluation, as is any other text that gives -1.
  if (!number(parts[1], len) || !number(parts[2], dec) || len < 1 || dec > 60) return -1;
  std::string_view name = parts[0];
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return -1;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return -1;
  int f = t.fieldIndex(name);
  // The name must be a numeric field of this table; a variable of that name has to be evaluated by
  // the runtime.
  return f >= 0 && t.field(size_t(f)).type == dbf::FieldType::Numeric ? f : -1;
}

}  // namespace

// Chooses how an order gets its key from a record: a direct copy of a character field, a formatted
// numeric field, or evaluation of the compiled expression. The choice is made once, when the index
// is attached, and must not alter the key bytes, or stored and new keys would no longer match.
dbf::KeyFunction WorkAreas::keyFunction(int areaNo, std::shared_ptr<OrderKey> k, uint16_t keySize, uint16_t dec) {
  // A key that names one character field of the table (a field comes before a variable of the
  // name) is that field's bytes: copied without evaluating, as the commonest keys are.
  if (Area* a = area(areaNo)) {
    std::string_view name = xb::alltrim(k->text);
    // Letters, digits and underscores with no leading digit make a plain name: NUME qualifies,
    // UPPER(NUME) does not.
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char ch : name) plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
    int f = plain ? a->table->fieldIndex(name) : -1;
    if (f >= 0 && a->table->field(size_t(f)).type == dbf::FieldType::Character)
      return [f](dbf::Table& t) { return std::string(t.raw(size_t(f))); };
    // The usual key of a number, STR over a numeric field: its value in the text STR makes.
    int len = 0, decimals = 0;
    f = strKeyField(*a->table, k->text, len, decimals);
    if (f >= 0)
      return [f, len, decimals](dbf::Table& t) {
        std::string key;
        xb::formatNumberTo(key, t.getNumber(size_t(f)), len, decimals);
        return key;
      };
  }
  return [this, areaNo, k, keySize, dec](dbf::Table&) -> std::string {
    // The expression runs in the index's own area, because the program may have another one
    // selected when the table needs a key.
    Value v = inArea(areaNo, [&] { return rt_.eval(*k->expr); });
    switch (v.type()) {
      case xb::Type::Character:
        return std::move(v.mutableString());
      case xb::Type::Number:
        // seekKey converts numbers, dates and logicals the same way; the two must stay alike, or a
        // seek would miss keys that exist.
        return dbf::numericKey(v.asNumber(), keySize, dec);
      case xb::Type::Date:
        return xb::dtos(v.asDate());
      case xb::Type::Logical:
        return v.asBool() ? "T" : "F";
      default: {
        auto e = xb::makeError(xb::EG_DATATYPE, 1020, k->text, {v}, "DBFNTX");
        rt_.raise(e);
        throw xb::XbError(e);
      }
    }
  };
}

dbf::RecordCondition WorkAreas::forFunction(int areaNo, std::shared_ptr<OrderKey> k) {
  // An index without a condition gets an empty function, so there is nothing to evaluate per
  // record.
  if (!k->forExpr) return {};
  return [this, areaNo, k](dbf::Table&) {
    Value v = inArea(areaNo, [&] { return rt_.eval(*k->forExpr); });
    return xb::truth(rt_, v, "index condition");
  };
}

// The table is told which fields an order's key and condition read, when nothing else decides
// them: a write-back that changes none of those leaves the order without evaluating them.
void WorkAreas::noteKeyFields(Area& a, size_t order, const OrderKey& k) {
  dbf::Table& t = *a.table;
  auto fieldOf = [&t](std::string_view name) {
    int f = t.fieldIndex(name);
    // Memo fields are reported as -1, like unknown names, so an expression that reads one is not
    // described by a list of fields.
    return f >= 0 && t.field(size_t(f)).type == dbf::FieldType::Memo ? -1 : f;
  };
  std::vector<int> fields, more;
  // When fieldsRead cannot account for the whole expression, nothing is noted and the order goes
  // on being evaluated at each write-back. A partial list would let a changed key go unnoticed.
  if (!xb::fieldsRead(*k.expr, fieldOf, fields)) return;
  if (k.forExpr) {
    if (!xb::fieldsRead(*k.forExpr, fieldOf, more)) return;
    fields.insert(fields.end(), more.begin(), more.end());
  }
  t.setKeyFields(order, fields);
}

std::shared_ptr<xb::CompiledExpr> WorkAreas::compileStored(const std::string& text, const std::string& path) {
  try {
    return rt_.compile(text);
  } catch (const xb::XbError& bad) {
    // A compile failure becomes a corrupt-file error because the text comes from the index file.
    // It then takes the same way out of setIndex as the engine's other errors.
    throw dbf::Error(dbf::ErrorCode::Corrupt, path,
                     "the index expression \"" + text + "\" does not compile: " + bad.err->description);
  }
}

bool WorkAreas::setIndex(Area& a, const std::string& file) {
  std::string path = xb::resolvePath(withExtension(file, ".NTX"));
  // Shared ownership is needed: the key and condition functions given to the table hold k for as
  // long as the index is open.
  auto k = std::make_shared<OrderKey>();
  // The key and condition come from the file's header; when they do not compile the index is
  // not attached at all.
  int areaNo = a.number;
  try {
    size_t order = a.table->openIndex(path, [&](const dbf::IndexInfo& info) {
      k->text = info.keyExpr;
      k->expr = compileStored(info.keyExpr, path);
      // A blank condition leaves forExpr null, which forFunction takes as no condition.
      if (!xb::alltrim(info.forExpr).empty()) k->forExpr = compileStored(info.forExpr, path);
      return dbf::OrderFunctions{keyFunction(areaNo, k, info.keySize, info.keyDecimals), forFunction(areaNo, k)};
    });
    noteKeyFields(a, order, *k);
  } catch (const dbf::Error& e) {
    // A file that is missing or in use is treated as a failed open, with NETERR and a false
    // result; other errors are thrown by fail.
    if (e.code() == dbf::ErrorCode::Open || e.code() == dbf::ErrorCode::InUse) return openFailed(e, path);
    fail(e, "DBSETINDEX");
  }
  // The key is added only once the index is attached, so a failure leaves keys matching the
  // table's orders.
  a.keys.push_back(k);
  ++generation_;
  return true;
}

void WorkAreas::createIndex(Area& a, const std::string& file, const std::string& keyText, bool unique) {
  std::string path = xb::nativePath(withExtension(file, ".NTX"));
  auto k = std::make_shared<OrderKey>();
  k->text = keyText;
  // A compile error here comes from the program's own text, so it is passed on as it is, unlike in
  // compileStored.
  k->expr = rt_.compile(keyText);
  prepare(a);
  // The key's size comes from its value on the first record (or the blank one).
  a.table->goTop();
  Value v = inArea(a.number, [&] { return rt_.eval(*k->expr); });
  dbf::IndexInfo info;
  info.keyExpr = keyText;
  // Either the argument or the runtime's UNIQUE setting makes the index unique.
  info.unique = unique || rt_.settings.unique;
  switch (v.type()) {
    case xb::Type::Character:
      // The size is held between 1 and 256: an empty value gives 1 and one of 300 characters gives
      // 256.
      info.keySize = uint16_t(std::min<size_t>(256, std::max<size_t>(1, v.asString().size())));
      break;
    case xb::Type::Number: {
      int len, dec;
      // A number's key is as wide as its display under the current settings, and keyFunction and
      // seekKey later reuse this size and these decimals.
      xb::numberDisplay(v, rt_.settings, len, dec);
      info.keySize = uint16_t(len);
      info.keyDecimals = uint16_t(dec);
      break;
    }
    case xb::Type::Date:
      info.keySize = 8;
      break;
    case xb::Type::Logical:
      info.keySize = 1;
      break;
    default: {
      auto e = xb::makeError(xb::EG_DATATYPE, 1026, keyText, {v}, "DBFNTX");
      rt_.raise(e);
      throw xb::XbError(e);
    }
  }
  try {
    // Other orders stay attached; the new one becomes the controlling order.
    size_t order = a.table->createIndex(path, info, keyFunction(a.number, k, info.keySize, info.keyDecimals));
    noteKeyFields(a, order, *k);
  } catch (const dbf::Error& e) {
    fail(e, "DBCREATEINDEX");
  }
  a.keys.push_back(k);
  ++generation_;
}

std::string WorkAreas::seekKey(Area& a, const Value& in) {
  const Value& v = in.deref();
  size_t ord = a.table->order();
  switch (v.type()) {
    case xb::Type::Character:
      return v.asString();
    case xb::Type::Number: {
      // Without a controlling order there is no key size to format the number to, so the key is
      // empty.
      if (ord == 0) return std::string();
      const dbf::IndexInfo& info = a.table->index(ord).info();
      return dbf::numericKey(v.asNumber(), info.keySize, info.keyDecimals);
    }
    case xb::Type::Date:
      return xb::dtos(v.asDate());
    case xb::Type::Logical:
      return v.asBool() ? "T" : "F";
    default:
      return std::string();
  }
}

// Keeps the block and its text on the area, the text being what DBFILTER returns, and gives the
// table a test that runs in this area whichever one is current.
void WorkAreas::setFilter(Area& a, const Value& block, const std::string& text) {
  a.filterBlock = block;
  a.filterText = text;
  int n = a.number;
  // The test holds a copy of the block and the area's number instead of a reference to a, so it
  // looks the area up each time it runs.
  Value b = block;
  a.table->setFilter([this, n, b]() {
    Value r = inArea(n, [&] { return rt_.evalBlock(b); });
    return xb::truth(rt_, r, "filter");
  });
}

// Clears both the area's record of the filter and the table's test, so that DBFILTER and the
// records shown agree.
void WorkAreas::clearFilter(Area& a) {
  a.filterBlock = Value();
  a.filterText.clear();
  a.table->clearFilter();
}

}  // namespace xdb
