// The opener of another installation's tables, for scripts: an object that
// reads that installation's catalogue (and its local one) and opens the
// tables asked for in fresh work areas. It never ends the program: failures
// are reported through its serrmsg.
#include <cstdlib>

#include "dbf/error.h"
#include "frame/catalogue.h"
#include "frame/errorsys.h"
#include "frame/files.h"
#include "frame/frame.h"
#include "frame/paths.h"
#include "frame/tables.h"
#include "xbase/fsutil.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// One catalogue row copied out as text, so it stays usable after another area is selected or the
// catalogue is closed.
struct CatRow {
  std::string alias, name, path;
  std::vector<std::pair<std::string, std::string>> indexes;  // file, key
};

// Reads the catalogue in record order, without an index and without deleted rows, and leaves the
// table at its end.
std::vector<CatRow> visibleRows(dbf::Table& t, const std::string& appCode) {
  std::vector<CatRow> rows;
  auto text = [&](const std::string& f) {
    // A field that the catalogue lacks reads as blank, so catalogues with fewer columns still
    // work.
    int i = t.fieldIndex(f);
    return i < 0 ? std::string() : xb::trimmed(t.getString(size_t(i)));
  };
  t.setDeletedHidden(true);
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    std::string open = text("OPEN");
    // A blank OPEN lets every application in. Otherwise the code must occur somewhere in it: "AB"
    // is found in "AB,CD" and the row is kept, while "EF" skips it.
    if (!open.empty() && open.find(appCode) == std::string::npos) continue;
    CatRow r{text("ALIAS"), text("NAME"), text("PATH"), {}};
    // Blank slots are passed over, not taken as the end: with INDF1 and INDF3 filled, the row has
    // two indexes.
    for (int n = 1; n <= 8; ++n) {
      std::string f = text("INDF" + std::to_string(n));
      if (!f.empty()) r.indexes.emplace_back(f, text("INDK" + std::to_string(n)));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// Scripts drive it by messages: INIT sets the path and application, SET_AFIS lists the tables,
// OPEN opens them and CLOSE releases them. The afis entries carry the state between these calls:
// OPEN fills in path, indexes and work area, and CLOSE empties them again.
class ExtUse : public xb::ObjectData {
 public:
  Value afis = Value::newArray();
  std::string sPath, applCode, applName, sUse = "S", serrmsg;
  Value nWait = Value::integer(0);
  Value fil0;
  Value afisl = Value::newArray();

  const char* className() const override { return "Z_EXTUSE"; }

  Value send(Runtime& rt, const std::string& name, xb::Values& args, bool assign) override {
    // A missing argument reads as nil and one passed by reference as its value, so the messages
    // need not check the count.
    auto arg = [&](size_t i) -> const Value& {
      static const Value nil;
      return i < args.size() ? args[i].deref() : nil;
    };
    // An assigned value that is not a string is ignored and the old text returned, whereas val
    // below takes any type.
    auto str = [&](std::string& field) -> Value {
      if (assign && arg(0).isString()) field = arg(0).asString();
      return Value::string(field);
    };
    auto val = [&](Value& field) -> Value {
      if (assign) field = arg(0);
      return field;
    };
    if (name == "INIT" || name == "NEW") {
      sPath = arg(0).isString() ? addSl(osPath(rt, xb::trimmed(arg(0).asString()))) : "";
      applCode = xb::trimmed(arg(1));
      sUse = arg(2).isString() ? arg(2).asString() : "S";
      nWait = arg(3).isNumber() ? arg(3) : Value::integer(0);
      afis = Value::newArray();
      fil0 = Value();
      serrmsg.clear();
      // INIT returns the object itself so that the call can be chained; this works only because
      // registerExtUse has set self_.
      return Value::object(self_.lock());
    }
    if (name == "SET_AFIS") {
      setTables(arg(0));
      return Value();
    }
    if (name == "OPEN") return Value::logical(open(rt));
    if (name == "CLOSE") {
      close(rt);
      return Value();
    }
    if (name == "AFIS") return val(afis);
    if (name == "SPATH") return str(sPath);
    if (name == "APPLCODE") return str(applCode);
    if (name == "APPLNAME") return str(applName);
    if (name == "SUSE") return str(sUse);
    if (name == "NWAIT") return val(nWait);
    if (name == "FIL0") return val(fil0);
    if (name == "SERRMSG") return str(serrmsg);
    if (name == "AFISL") return val(afisl);
    // An unknown message is raised as an error and not put in serrmsg, as it is a mistake in the
    // script and not a failed open.
    throw xb::XbError(xb::makeError(xb::EG_NOMETHOD, 1004, name));
  }

  // Weak, because a shared pointer to itself would keep the object alive forever.
  std::weak_ptr<ExtUse> self_;

 private:
  // NWORKAREA 0 marks an entry that is not open; open and close both rely on it.
  static Value entry(const std::string& inner, const std::string& outer) {
    Value h = Value::newHash();
    auto& d = *h.hashPtr();
    d.at(Value::string("SALIASI")) = Value::string(inner);
    d.at(Value::string("SALIASE")) = Value::string(outer);
    d.at(Value::string("USERNAME")) = Value::string("");
    d.at(Value::string("SPATHF")) = Value::string("");
    d.at(Value::string("AINDEX")) = Value::newArray();
    d.at(Value::string("NWORKAREA")) = Value::integer(0);
    return h;
  }
  static Value& field(Value& e, const char* k) { return e.hashPtr()->at(Value::string(k)); }

  void setTables(const Value& list) {
    auto add = [&](std::string inner, std::string outer) {
      // Names are padded to four before they are compared and stored, so "AB" is always kept as
      // "AB" and two blanks, and a second "AB" is found. The first entry stays with its outer
      // name; an empty outer name becomes the inner one.
      if (inner.size() < 4) inner.resize(4, ' ');
      for (auto& e : afis.arrayPtr()->items)
        if (field(e, "SALIASI").asString() == inner) return;
      afis.arrayPtr()->items.push_back(entry(inner, outer.empty() ? xb::trimmed(inner) : outer));
    };
    // A single value is treated as a list of one. Items that are neither a string nor a filled
    // array are skipped, and repeated calls add to the list.
    std::vector<Value> items;
    if (list.isArray())
      items = list.arrayPtr()->items;
    else
      items.push_back(list);
    for (auto& it : items) {
      if (it.isString()) {
        add(xb::trimmed(it.asString()), "");
      } else if (it.isArray() && !it.arrayPtr()->items.empty()) {
        auto& a = it.arrayPtr()->items;
        add(xb::trimmed(a[0].asString()), a.size() > 1 ? xb::trimmed(a[1].asString()) : "");
      }
    }
  }

  bool fail(const std::string& msg) {
    // The first message stays, since it is nearest the cause. Returning false lets a step report
    // and leave in one statement.
    if (serrmsg.empty()) serrmsg = msg;
    return false;
  }

  // Works in three steps: reads the catalogues, finds each table's file, then opens the tables. As
  // all names are settled before the first table is opened, an undefined alias or a missing file
  // opens none.
  bool open(Runtime& rt) {
    auto& w = xdb::workAreas(rt);
    int previous = w.currentArea();
    serrmsg.clear();
    std::vector<int> catalogueAreas;
    auto closeCatalogues = [&] {
      for (int a : catalogueAreas) w.close(a);
    };
    // A protected sequence: an error of any open (a missing index file, a damaged table) is
    // the open's failure, told by the step's message or the error's own text.
    std::string stepMessage;
    auto attempt = [&]() -> bool {
      if (applCode.empty()) return fail("z_ExtUse() -cod aplicatie nedefinit!");
      std::string cat = xb::resolvePath(sPath + "FILES.DBF");
      if (!fileEx(cat)) return fail("Catalogul fisierelor (extern) nu exista!");
      newSelect(rt);
      // Set before the open so that a thrown error is told with the same words as a false result.
      stepMessage = "Eroare deschidere Catalogul fisierelor (extern)";
      if (!netUse(rt, cat, "RS", Value::integer(0), "Catalogul fisierelor (extern)", "filExt"))
        return fail(stepMessage);
      // Noted before the rows are read, so the area is closed even if reading throws.
      catalogueAreas.push_back(w.currentArea());
      std::vector<CatRow> ext = visibleRows(*w.current()->table, applCode);
      // The other installation's local catalogue.
      std::string local;
      // The local catalogue comes from fil0 if set, else from Z_FIL0, else from the catalogue's
      // own fil0 row. NUL in either of the first two means no local catalogue, and the later
      // sources are not asked.
      auto nul = [](const std::string& v) { return xb::upper(v) == "NUL"; };
      const char* env = std::getenv("Z_FIL0");
      if (fil0.isString() && !xb::alltrim(fil0.asString()).empty()) {
        if (!nul(xb::trimmed(fil0.asString()))) local = fil0.asString();
      } else if (env && *env) {
        if (!nul(xb::trimmed(env))) local = env;
      } else {
        for (auto& r : ext)
          if (xb::upperEquals(r.alias, "fil0")) local = addPath(osPath(rt, r.path), sPath, true);
      }
      std::vector<CatRow> loc;
      if (!local.empty()) {
        std::string lcat = xb::resolvePath(addPath("FILES.DBF", addSl(osPath(rt, local))));
        // A local catalogue whose file is absent is no failure; its rows just stay empty.
        if (fileEx(lcat)) {
          newSelect(rt);
          if (!netUse(rt, lcat, "RS", Value::integer(0), "Catalogul fisierelor (extern si local)", "filExt0"))
            return fail(stepMessage);
          catalogueAreas.push_back(w.currentArea());
          loc = visibleRows(*w.current()->table, applCode);
        }
      }
      stepMessage.clear();
      for (auto& e : afis.arrayPtr()->items) {
        std::string alias(xb::alltrim(field(e, "SALIASI").asString()));
        const CatRow* row = nullptr;
        // Local rows are searched first and the first match is kept, so a local definition hides
        // an external one of the same alias.
        for (auto* rows : {&loc, &ext})
          for (auto& r : *rows)
            if (!row && xb::upperEquals(r.alias, alias)) row = &r;
        if (!row) return fail("Fisierul extern nu este definit: " + alias);
        std::string dir = addPath(osPath(rt, row->path), sPath, true);
        std::string file = addPath(row->name + ".DBF", dir);
        if (!fileEx(xb::resolvePath(file))) return fail("Nu exista fisierul: " + file + " !");
        field(e, "SPATHF") = Value::string(file);
        Value ix = Value::newArray();
        for (auto& [f, k] : row->indexes) {
          Value p = Value::newArray(2);
          p.arrayPtr()->items[0] = Value::string(addPath(f, dir));
          p.arrayPtr()->items[1] = Value::string(k);
          ix.arrayPtr()->items.push_back(p);
        }
        field(e, "AINDEX") = ix;
      }
      for (auto& e : afis.arrayPtr()->items) {
        std::string outer = field(e, "SALIASE").asString();
        std::string file = field(e, "SPATHF").asString();
        int area = newSelect(rt);
        stepMessage = "Deschidere fisier nereusita: " + xb::trimmed(field(e, "SALIASI").asString()) + "/" + file + " !";
        if (!netUse(rt, file, sUse, nWait, outer, outer)) return fail(stepMessage);
        stepMessage.clear();
        // Recorded before the indexes are set, so that CLOSE can still release the table if one of
        // them fails.
        field(e, "NWORKAREA") = Value::integer(area);
        xdb::Area* a = w.current();
        for (auto& p : field(e, "AINDEX").arrayPtr()->items) {
          const std::string ix = p.arrayPtr()->items[0].asString();
          if (!w.setIndex(*a, ix))
            return fail("Deschidere fisier nereusita: " + xb::trimmed(field(e, "SALIASI").asString()) + "/" + ix + " !");
        }
        // The first index in the catalogue becomes the controlling order; a table without indexes
        // stays in record order.
        if (a->table->indexCount() > 0) a->table->setOrder(1);
      }
      return true;
    };
    bool ok;
    try {
      // Ends with the try block, so the previous error block is back in force before a catch runs.
      WithoutErrorBlock quiet(rt);
      ok = attempt();
    } catch (const xb::XbError& e) {
      ok = fail(stepMessage.empty() ? std::string(xb::alltrim(errorText(*e.err))) : stepMessage);
    } catch (const dbf::Error& e) {
      ok = fail(stepMessage.empty() ? std::string(e.what()) : stepMessage);
    }
    closeCatalogues();
    int first = 0;
    // Selects the first table opened, even after a failure further on; if none was, the area that
    // was current before the call.
    for (auto& e : afis.arrayPtr()->items)
      if (int a = (int)field(e, "NWORKAREA").asInt(); a > 0 && !first) first = a;
    w.selectArea(first ? first : previous);
    return ok;
  }

  // Keeps the aliases, so the same list can be opened again. Entries that never opened have area 0
  // and are only reset.
  void close(Runtime& rt) {
    auto& w = xdb::workAreas(rt);
    for (auto& e : afis.arrayPtr()->items) {
      int a = (int)field(e, "NWORKAREA").asInt();
      if (a > 0) w.close(a);
      field(e, "SPATHF") = Value::string("");
      field(e, "AINDEX") = Value::newArray();
      field(e, "NWORKAREA") = Value::integer(0);
    }
  }
};

}  // namespace

void registerExtUse(Runtime& rt) {
  rt.registerFunction("Z_EXTUSE", [](Runtime&, xb::Args&) {
    auto o = std::make_shared<ExtUse>();
    // Set here because the object cannot obtain a shared pointer to itself while it is being
    // constructed.
    o->self_ = o;
    return Value::object(o);
  });
}

}  // namespace frame
