// The database functions of the runtime, under their standard names.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dbf/table.h"
#include "dbf/text_io.h"
#include "xbase/builtins.h"
#include "xbase/dates.h"
#include "xbase/field_type.h"
#include "xbase/fsutil.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace xdb {

namespace {

using xb::Args;

// Runs a database operation, turning table errors into run-time errors.
template <class F>
Value guarded(WorkAreas& w, const char* op, F&& f) {
  // Only dbf::Error is translated here; an XbError thrown by the operation passes through as it
  // is.
  try {
    return f();
  } catch (const dbf::Error& e) {
    // fail throws after raising the error, so this path needs no return value.
    w.fail(e, op);
  }
}

// Wraps fn so that it receives the work areas instead of the runtime. The name is copied into a
// std::string because the wrapper runs long after this call and reports it as the operation that
// failed.
void reg(Runtime& rt, const char* name, Value (*fn)(WorkAreas&, Args&)) {
  std::string op = name;
  // The work areas, once made, live as long as their runtime: found once per runtime.
  rt.registerFunction(
      name,
      [fn, op, of = static_cast<Runtime*>(nullptr), areas = static_cast<WorkAreas*>(nullptr)](Runtime& rt,
                                                                                             Args& a) mutable {
        // The first call finds of null and looks the areas up; later calls for the same runtime
        // reuse the pointer. Comparing the address keeps a wrapper called with another runtime
        // from using the wrong areas.
        if (of != &rt) {
          areas = &workAreas(rt);
          of = &rt;
        }
        WorkAreas& w = *areas;
        return guarded(w, op.c_str(), [&] { return fn(w, a); });
      },
      true);
}

// Area from a number or an alias argument; the current one when absent.
int areaArg(WorkAreas& w, const Value& v) {
  // A number is taken as it stands, without checking that the area is open. An alias that no area
  // has gives 0, which callers must tell apart from a real area, since areas are numbered from 1.
  if (v.isNumber()) return (int)v.asInt();
  if (v.isString()) return w.areaOfAlias(v.asString());
  return w.currentArea();
}

Value logicalOf(bool b) { return Value::logical(b); }

// A count or record number as the table takes it, clamped instead of wrapping: a number beyond
// the range means as far as the table goes.
int64_t countArg(const Value& v, int64_t def) {
  // Anything but a number gives the default, and a fraction is cut toward zero: 2.9 becomes 2 and
  // -2.9 becomes -2. The limits lie just inside the int64_t range because converting a double
  // beyond it is undefined in C++; 1e300 therefore becomes INT64_MAX.
  if (!v.isNumber()) return def;
  double d = v.asNumber();
  if (std::isnan(d)) return 0;
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return int64_t(d);
}
// Clamps twice, first to int64_t and then to the 32 bits of a record number: -5 becomes 0,
// 5000000000 becomes 4294967295, and a missing argument becomes 0.
uint32_t recordArg(const Value& v) { return uint32_t(std::clamp<int64_t>(countArg(v, 0), 0, UINT32_MAX)); }

bool truthOf(Runtime& rt, const Value& block) {
  // An absent condition counts as true, so a missing FOR accepts the record and a missing WHILE
  // does not end the scan.
  if (!block.isBlock()) return true;
  return xb::truth(rt, rt.evalBlock(block), "condition");
}

// Scope of DBEVAL and friends: for, while, next, record, rest.
template <class Body>
void scan(WorkAreas& w, Area& a, const Value& forB, const Value& whileB, const Value& next, const Value& rec, bool rest,
          Body&& body) {
  Runtime& rt = w.runtime();
  AreaPin pin(a);  // a block that closes the area gets an error instead
  dbf::Table& t = *a.table;
  w.prepare(a);
  // A record number overrides the rest of the scope: that one record is tried against the FOR
  // condition, and WHILE, NEXT and REST are not looked at.
  if (rec.isNumber()) {
    t.goTo(uint32_t(rec.asInt()));
    if (!t.eof() && truthOf(rt, forB)) body();
    return;
  }
  // -1 stands for no limit. NEXT 0 makes the loop below end before the first record.
  int64_t limit = next.isNumber() ? next.asInt() : -1;
  // The scan starts from the top only when nothing ties it to the current record; REST, a WHILE
  // block or a NEXT count each make it start where the pointer stands.
  if (!rest && !whileB.isBlock() && limit < 0) t.goTop();
  while (!t.eof() && limit != 0) {
    // WHILE is tested before the skip, so the pointer stays on the record that ended the scan.
    if (!truthOf(rt, whileB)) break;
    if (truthOf(rt, forB)) body();
    // NEXT counts the records visited, not those that pass FOR. With NEXT 3 and a FOR that accepts
    // only the second record, body runs once and the pointer ends on the fourth.
    if (limit > 0) --limit;
    t.skip(1);
  }
}

std::vector<std::string> fieldList(const Value& v) {
  // Names are trimmed and put in upper case, and items that are not strings are skipped. Without
  // an array the list stays empty.
  std::vector<std::string> out;
  if (v.isArray())
    for (auto& f : v.arrayPtr()->items)
      if (f.isString()) out.push_back(xb::upper(xb::alltrim(f.asString())));
  return out;
}

// Work areas: open, close, select, name.
void registerAreaFunctions(Runtime& rt) {
  reg(rt, "DBUSEAREA", [](WorkAreas& w, Args& a) {
    Runtime& rt = w.runtime();
    // A true first argument moves to a free area before opening; otherwise use closes whatever
    // table the current area holds.
    if (a.logical(0)) w.selectArea(w.freeArea());
    // Without an explicit shared argument, the runtime's EXCLUSIVE setting decides.
    bool shared = a[4].isLogical() ? a[4].asBool() : !rt.settings.exclusive;
    bool ok = w.use(a.str(2), a.str(3), shared, a.logical(5));
    return logicalOf(ok);
  });
  reg(rt, "DBCLOSEAREA", [](WorkAreas& w, Args&) {
    w.close(w.currentArea());
    return Value();
  });
  reg(rt, "DBCLOSEALL", [](WorkAreas& w, Args&) {
    w.closeAll();
    // Area 1 becomes current again, so a program starts over from the same place whatever area it
    // had selected.
    w.selectArea(1);
    return Value();
  });
  reg(rt, "DBSELECTAREA", [](WorkAreas& w, Args& a) {
    int n = areaArg(w, a[0]);
    // An unknown alias is an error, while a numeric 0 asks for a free area; both arrive here as n
    // == 0, so the argument's type tells them apart.
    if (a[0].isString() && n == 0) {
      auto e = xb::makeError(xb::EG_NOALIAS, 1002, xb::trimmed(a[0].asString()), {}, "BASE");
      w.runtime().raise(e);
      // The throw ends the operation even when the error handler returns, so no area is selected
      // for an alias that does not exist.
      throw xb::XbError(e);
    }
    if (n == 0) n = w.freeArea();
    w.selectArea(n);
    return Value();
  });
  reg(rt, "SELECT", [](WorkAreas& w, Args& a) {
    // With no argument this reports the current area. With one it only looks the area up,
    // returning 0 for an unknown alias, and selects nothing.
    if (a.count() == 0 || a[0].isNil()) return Value::integer(w.currentArea());
    return Value::integer(areaArg(w, a[0]));
  });
  reg(rt, "ALIAS", [](WorkAreas& w, Args& a) {
    Area* ar = w.area(a[0].isNumber() ? (int)a[0].asInt() : w.currentArea());
    return Value::string(ar ? ar->alias : "");
  });
  reg(rt, "USED", [](WorkAreas& w, Args&) { return logicalOf(w.current() != nullptr); });
  reg(rt, "NETERR", [](WorkAreas& w, Args& a) {
    // The old value is read before the argument replaces it, so a program can clear the flag and
    // still learn what it was.
    bool old = w.netErr;
    if (a[0].isLogical()) w.netErr = a[0].asBool();
    return logicalOf(old);
  });
}

// Structure and fields of the current table.
void registerStructureFunctions(Runtime& rt) {
  reg(rt, "DBCREATE", [](WorkAreas& w, Args& a) {
    dbf::Structure s;
    if (a[1].isArray()) {
      for (auto& f : a[1].arrayPtr()->items) {
        // Each row is name, type, length and optional decimals; a row with fewer than three items
        // adds no field.
        if (!f.isArray() || f.arrayPtr()->items.size() < 3) continue;
        auto& it = f.arrayPtr()->items;
        dbf::FieldDesc d;
        d.name = xb::upper(xb::alltrim(it[0].asString()));
        // Only the first letter of the type counts, so "numeric" gives 'N', and an empty type
        // means a character field.
        char type = it[1].asString().empty() ? 'C' : xb::upperChar(it[1].asString()[0]);
        d.type = dbf::FieldType(type);
        d.length = uint16_t(it[2].asInt());
        d.decimals = it.size() > 3 ? uint8_t(it[3].asInt()) : 0;
        // Date, logical and memo fields have fixed widths in the record, so the length given by
        // the program is replaced for them.
        if (type == 'D') d.length = 8;
        if (type == 'L') d.length = 1;
        if (type == 'M') d.length = 10;
        s.push_back(d);
      }
    }
    std::string path = xb::nativePath(xb::alltrim(a.str(0)));
    size_t slash = path.rfind('/'), dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, not to the file: "date.vechi/clienti"
    // becomes "date.vechi/clienti.DBF", while "clienti.tmp" keeps its extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".DBF";
    dbf::Table::create(path, s);
    return logicalOf(true);
  });
  reg(rt, "DBSTRUCT", [](WorkAreas& w, Args&) {
    Value out = Value::newArray();
    // With no table open the result is an empty array; otherwise it holds one row per field, in
    // the name, type, length, decimals layout that DBCREATE reads.
    if (Area* ar = w.current()) {
      for (auto& f : ar->table->structure()) {
        Value e = Value::newArray(4);
        auto& it = e.arrayPtr()->items;
        it[0] = Value::string(f.name);
        it[1] = Value::string(std::string(1, char(f.type)));
        it[2] = Value::integer(f.length);
        it[3] = Value::integer(f.decimals);
        out.arrayPtr()->items.push_back(e);
      }
    }
    return out;
  });
  reg(rt, "RECSIZE", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::integer(ar ? ar->table->recordLength() : 0);
  });
  reg(rt, "HEADER", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::integer(ar ? ar->table->headerLength() : 0);
  });
  reg(rt, "LUPDATE", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::date(ar ? xb::dateFromDtos(ar->table->lastUpdate()) : 0);
  });
  reg(rt, "FCOUNT", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::integer(ar ? double(ar->table->fieldCount()) : 0);
  });
  reg(rt, "FIELDNAME", [](WorkAreas& w, Args& a) {
    Area* ar = w.current();
    int64_t n = a.integer(0, 0);
    // Programs number fields from 1 and the table from 0. The range is checked first, so field 1
    // reads index 0 and field 0 gives an empty name.
    if (!ar || n < 1 || size_t(n) > ar->table->fieldCount()) return Value::string("");
    return Value::string(ar->table->field(size_t(n - 1)).name);
  });
  // FIELD shares the function already registered as FIELDNAME, so this must come after that
  // registration.
  rt.registerFunction("FIELD", rt.findFunction("FIELDNAME")->fn, true);
  reg(rt, "FIELDPOS", [](WorkAreas& w, Args& a) {
    Area* ar = w.current();
    return Value::integer(ar ? ar->table->fieldIndex(xb::alltrim(a.str(0))) + 1 : 0);
  });
  reg(rt, "FIELDGET", [](WorkAreas& w, Args& a) { return w.fieldGet(w.currentArea(), (int)a.integer(0, 0)); });
  reg(rt, "FIELDPUT", [](WorkAreas& w, Args& a) {
    w.fieldPut(w.currentArea(), (int)a.integer(0, 0), a[1]);
    // The result is the value passed in, not the one read back from the field, which may differ in
    // padding or rounding.
    return a[1];
  });
}

// Appending, deleting and committing records.
void registerRecordFunctions(Runtime& rt) {
  reg(rt, "DBAPPEND", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("DBAPPEND");
    // NETERR is cleared first so that afterwards it speaks of this append alone. A refused append
    // sets it and raises no error, so programs must test it.
    w.netErr = false;
    // Other locks are released unless the program passes false, which lets it keep the records it
    // has already locked.
    if (a.logical(0, true)) ar.table->unlockAll();
    if (!ar.table->appendBlank()) w.netErr = true;
    return Value();
  });
  reg(rt, "DBDELETE", [](WorkAreas& w, Args&) {
    w.need("DBDELETE").table->deleteRecord();
    return Value();
  });
  reg(rt, "DBRECALL", [](WorkAreas& w, Args&) {
    w.need("DBRECALL").table->recall();
    return Value();
  });
  reg(rt, "DELETED", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return logicalOf(ar && ar->table->deleted());
  });
  reg(rt, "DBCOMMIT", [](WorkAreas& w, Args&) {
    if (Area* ar = w.current()) ar->table->commit();
    return Value();
  });
  reg(rt, "DBCOMMITALL", [](WorkAreas& w, Args&) {
    for (auto& [n, ar] : w.areas()) ar->table->commit();
    return Value();
  });
}

// Moving over records and where the pointer stands.
void registerNavigationFunctions(Runtime& rt) {
  reg(rt, "DBGOTO", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("DBGOTO");
    w.prepare(ar);
    // recordArg clamps the number, so a negative one asks for record 0 instead of wrapping to a
    // huge record.
    ar.table->goTo(recordArg(a[0]));
    return Value();
  });
  reg(rt, "DBGOTOP", [](WorkAreas& w, Args&) {
    if (Area* ar = w.current()) {
      w.prepare(*ar);
      ar->table->goTop();
    }
    return Value();
  });
  reg(rt, "DBGOBOTTOM", [](WorkAreas& w, Args&) {
    if (Area* ar = w.current()) {
      w.prepare(*ar);
      ar->table->goBottom();
    }
    return Value();
  });
  reg(rt, "DBSKIP", [](WorkAreas& w, Args& a) {
    if (Area* ar = w.current()) {
      w.prepare(*ar);
      // A missing count skips one record forward and a negative one goes back; an explicit 0 stays
      // 0 and is still passed to the table.
      ar->table->skip(countArg(a[0], 1));
    }
    return Value();
  });
  reg(rt, "DBSEEK", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("DBSEEK");
    w.prepare(ar);
    bool soft = a[1].isLogical() ? a[1].asBool() : w.runtime().settings.softseek;
    // The value is first turned into the text form the controlling order stores, since the table
    // compares keys as bytes.
    return logicalOf(ar.table->seek(w.seekKey(ar, a[0]), soft, a.logical(2)));
  });
  reg(rt, "FOUND", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return logicalOf(ar && ar->table->found());
  });
  reg(rt, "EOF", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    // An area without a table counts as being at its end, and BOF likewise at its beginning, so a
    // loop that runs until EOF() ends at once there.
    return logicalOf(!ar || ar->table->eof());
  });
  reg(rt, "BOF", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return logicalOf(!ar || ar->table->bof());
  });
  reg(rt, "RECNO", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::integer(ar ? ar->table->recno() : 0);
  });
  reg(rt, "LASTREC", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::integer(ar ? ar->table->lastRec() : 0);
  });
  reg(rt, "RECCOUNT", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::integer(ar ? ar->table->lastRec() : 0);
  });
}

// Indexes, orders and filters.
void registerOrderFunctions(Runtime& rt) {
  reg(rt, "DBSETINDEX", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("DBSETINDEX");
    w.setIndex(ar, a.str(0));
    return Value();
  });
  reg(rt, "DBCREATEINDEX", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("DBCREATEINDEX");
    w.createIndex(ar, a.str(0), a.str(1), a.logical(3));
    return Value();
  });
  reg(rt, "DBCLEARINDEX", [](WorkAreas& w, Args&) {
    if (Area* ar = w.current()) {
      // The orders and ar->keys are emptied together, because keys[n - 1] describes order n and
      // INDEXKEY relies on that match.
      ar->table->closeIndexes();
      ar->keys.clear();
    }
    return Value();
  });
  reg(rt, "DBREINDEX", [](WorkAreas& w, Args&) {
    w.need("DBREINDEX").table->reindex();
    return Value();
  });
  reg(rt, "DBSETORDER", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("DBSETORDER");
    int64_t n = a.integer(0, 0);
    // Order 0 is accepted and means no controlling order; a number above the count of open indexes
    // leaves the present order in place.
    if (n >= 0 && size_t(n) <= ar.table->indexCount()) ar.table->setOrder(size_t(n));
    return Value();
  });
  reg(rt, "INDEXORD", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::integer(ar ? double(ar->table->order()) : 0);
  });
  reg(rt, "ORDSETFOCUS", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("ORDSETFOCUS");
    size_t old = ar.table->order();
    // Order 0 has no index behind it, so its name is empty; index numbers start at 1. The name is
    // taken before any change because it is the result.
    std::string oldName = old ? ar.table->index(old).info().tag : "";
    if (a[0].isNumber()) {
      int64_t n = a[0].asInt();
      if (n >= 0 && size_t(n) <= ar.table->indexCount()) ar.table->setOrder(size_t(n));
    } else if (a[0].isString()) {
      std::string want = xb::upper(xb::alltrim(a[0].asString()));
      // Tags are compared without regard to case, and a name that matches none leaves the order
      // unchanged.
      for (size_t i = 1; i <= ar.table->indexCount(); ++i)
        if (xb::upper(ar.table->index(i).info().tag) == want) ar.table->setOrder(i);
    }
    return Value::string(oldName);
  });
  reg(rt, "INDEXKEY", [](WorkAreas& w, Args& a) {
    Area* ar = w.current();
    if (!ar) return Value::string("");
    // A missing, zero or negative number asks for the controlling order; if that is 0 too, the
    // result is an empty string.
    size_t n = a[0].isNumber() && a[0].asInt() > 0 ? size_t(a[0].asInt()) : ar->table->order();
    if (n == 0 || n > ar->keys.size()) return Value::string("");
    return Value::string(ar->keys[n - 1]->text);
  });
  reg(rt, "ORDCOUNT", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::integer(ar ? double(ar->table->indexCount()) : 0);
  });
  reg(rt, "DBSETFILTER", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("DBSETFILTER");
    // Only a block can filter. Any other argument leaves the present filter and its text as they
    // are.
    if (a[0].isBlock()) w.setFilter(ar, a[0], a.str(1));
    return Value();
  });
  reg(rt, "DBCLEARFILTER", [](WorkAreas& w, Args&) {
    if (Area* ar = w.current()) w.clearFilter(*ar);
    return Value();
  });
  reg(rt, "DBFILTER", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return Value::string(ar ? ar->filterText : "");
  });
}

// Record and file locks.
void registerLockFunctions(Runtime& rt) {
  reg(rt, "RLOCK", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    if (!ar) return logicalOf(false);
    // RLOCK releases the other record locks first, as xBase does.
    ar->table->unlockAll();
    return logicalOf(ar->table->lockRecord(0));
  });
  reg(rt, "DBRLOCK", [](WorkAreas& w, Args& a) {
    Area* ar = w.current();
    if (!ar) return logicalOf(false);
    // Unlike RLOCK, this keeps the locks already held, so several records can be locked together.
    // A missing number is passed on as 0, the same argument RLOCK uses.
    return logicalOf(ar->table->lockRecord(recordArg(a[0])));
  });
  reg(rt, "FLOCK", [](WorkAreas& w, Args&) {
    Area* ar = w.current();
    return logicalOf(ar && ar->table->lockTable());
  });
  reg(rt, "DBUNLOCK", [](WorkAreas& w, Args&) {
    if (Area* ar = w.current()) ar->table->unlockAll();
    return Value();
  });
  reg(rt, "DBRUNLOCK", [](WorkAreas& w, Args& a) {
    if (Area* ar = w.current()) {
      // Only a numeric argument releases a single record; without one, the locks are all released.
      if (a[0].isNumber())
        ar->table->unlockRecord(uint32_t(a[0].asInt()));
      else
        ar->table->unlockAll();
    }
    return Value();
  });
  reg(rt, "DBUNLOCKALL", [](WorkAreas& w, Args&) {
    for (auto& [n, ar] : w.areas()) ar->table->unlockAll();
    return Value();
  });
}

// Whole-table runs: evaluation, pack, zap, locate, text copies.
void registerBulkFunctions(Runtime& rt) {
  reg(rt, "DBEVAL", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("DBEVAL");
    Value block = a[0];
    // The block's result is ignored. An example: DBEVAL(block, , , 10) visits ten records from the
    // current one, and without any scope it covers the table from the top.
    scan(w, ar, a[1], a[2], a[3], a[4], a.logical(5), [&] { w.runtime().evalBlock(block); });
    return Value();
  });
  reg(rt, "__DBPACK", [](WorkAreas& w, Args&) {
    w.need("__DBPACK").table->pack();
    return Value();
  });
  reg(rt, "__DBZAP", [](WorkAreas& w, Args&) {
    w.need("__DBZAP").table->zap();
    return Value();
  });
  reg(rt, "__DBLOCATE", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("__DBLOCATE");
    Runtime& rt = w.runtime();
    // The two blocks are also kept on the area, beside the conditions handed to the table below.
    ar.locateFor = a[0];
    ar.locateWhile = a[1];
    w.prepare(ar);
    int n = ar.number;
    Value forB = a[0], whileB = a[1];
    // The conditions copy the blocks and the area number because __DBCONTINUE passes none of its
    // own and runs after this call's locals are gone. inArea makes field names refer to this area
    // even if another one is current by then.
    auto cond = [&w, &rt, n, forB]() { return w.inArea(n, [&] { return truthOf(rt, forB); }); };
    auto whileCond = [&w, &rt, n, whileB]() { return w.inArea(n, [&] { return truthOf(rt, whileB); }); };
    // A WHILE block implies REST, as in scan: starting from the top would test it on records
    // before the pointer and could end the search at once.
    bool rest = a.logical(4) || whileB.isBlock();
    // Without a WHILE block an empty condition is passed, which spares evaluating one that would
    // be true for each record.
    ar.table->locate(cond, whileB.isBlock() ? dbf::Condition(whileCond) : dbf::Condition(), rest);
    return Value();
  });
  reg(rt, "__DBCONTINUE", [](WorkAreas& w, Args&) {
    Area& ar = w.need("__DBCONTINUE");
    w.prepare(ar);
    ar.table->continueLocate();
    return Value();
  });
  // COPY TO / APPEND FROM in fixed-width and delimited text.
  reg(rt, "__DBSDF", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("__DBSDF");
    std::string file = xb::nativePath(xb::alltrim(a.str(1)));
    // True copies the table out to the file, false appends the file to the table. Only the file to
    // be read goes through resolvePath; the one to be written keeps the path given.
    if (a.logical(0))
      dbf::copyToSdf(*ar.table, file, fieldList(a[2]));
    else
      dbf::appendFromSdf(*ar.table, xb::resolvePath(file), fieldList(a[2]));
    return Value();
  });
  reg(rt, "__DBDELIM", [](WorkAreas& w, Args& a) {
    Area& ar = w.need("__DBDELIM");
    std::string file = xb::nativePath(xb::alltrim(a.str(1)));
    dbf::TextFormat f;
    f.delimited = true;
    std::string d = a.str(2);
    // BLANK, in any case, means fields parted by one space with no quotes. Otherwise the first
    // character of the argument becomes the quote, and an empty argument leaves the format's
    // defaults.
    if (xb::upper(d) == "BLANK") {
      f.separator = ' ';
      f.quote = '\0';
    } else if (!d.empty()) {
      f.quote = d[0];
    }
    if (a.logical(0))
      dbf::copyToText(*ar.table, file, f, fieldList(a[3]));
    else
      dbf::appendFromText(*ar.table, xb::resolvePath(file), f, fieldList(a[3]));
    return Value();
  });
}

// The type of a field of an open table, for TYPE() and VALTYPE() of a memo field.
char fieldTypeOf(xb::TableHost& tables, int area, int pos) {
  // The host may be of another class, so the cast is checked. That, an empty area and a position
  // outside 1 to the field count each give 0, meaning no type.
  auto* w = dynamic_cast<WorkAreas*>(&tables);
  Area* a = w ? w->area(area) : nullptr;
  if (!a || pos < 1 || size_t(pos) > a->table->fieldCount()) return 0;
  return char(a->table->field(size_t(pos - 1)).type);
}

}  // namespace

// Connects the runtime to the table engine: two hooks are set, the work areas are made, and the
// functions are registered by group. fieldTypeOf gets its table host as an argument, so the hook
// needs no runtime of its own.
void registerDatabaseFunctions(Runtime& rt) {
  // A table's held append is written before the program waits for anything.
  xb::setBeforeWait(&dbf::settleAppends);
  // The work areas are there from the start: "200->(EOF())" reaches an empty area, as
  // the classic runtime's does, before any table was opened.
  workAreas(rt);
  xb::setFieldTypeQuery(&fieldTypeOf);
  registerAreaFunctions(rt);
  registerStructureFunctions(rt);
  registerRecordFunctions(rt);
  registerNavigationFunctions(rt);
  registerOrderFunctions(rt);
  registerLockFunctions(rt);
  registerBulkFunctions(rt);
}

}  // namespace xdb
