// The export into a user file: its records made from the records of every
// file that defines the export, one per source record ("A") or one per
// source field with export formulas ("C", the operands read through CIMP),
// and OPEXPORTSEL, which runs the export, the centralisation and the
// external export of an operation.
#include <algorithm>
#include <optional>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/cmpf.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/fnlib.h"
#include "userfiles/formulas.h"
#include "userfiles/salbuf.h"
#include "userfiles/salcalc.h"
#include "userfiles/salexp.h"
#include "userfiles/salops.h"
#include "userfiles/slots.h"
#include "userfiles/tfldefs.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"

namespace userfiles {

using xb::Args;
using xb::make::logical;
using xb::make::str;

namespace {

// One source field with export formulas for the destination.
struct FieldExport {
  std::string code, name;
  int condField = -1;  // table position of its export condition field in the source, -1 none
  // One formula: the condition value it serves and its two operand lists. When both lists hold
  // something, a source field yields two destination records, one from each.
  struct Entry {
    std::string cond;
    std::vector<Value> ops[2];
  };
  std::vector<Entry> entries;
};

// The state shared between the walk in xExport() and the formulas it sets off. CIMP is called from
// inside salCalc1() and has no other way to learn the source record, the field and the operand
// list, or to report back that a record is to be dropped.
struct ExportRun {
  std::string walked;  // the source file: look-ups read its current record
  // Set only while a "C" definition is walked; CIMP refuses to work without it.
  bool columns = false;
  // Points into the field list local to one source's walk, as entry does, so both hold only during
  // that walk.
  const FieldExport* field = nullptr;
  const FieldExport::Entry* entry = nullptr;
  int list = 1;
  // chosen: the entry for this source field and record has been looked for. secondPass: the second
  // operand list is to give a record of its own.
  bool chosen = false, secondPass = false;
  // skip drops only the destination record being computed; abort ends the whole export, the
  // remaining sources included.
  bool skip = false, abort = false;
  xdb::Area* source = nullptr;
  std::optional<TflDef> def;  // the export definition in progress
};

ExportRun& run(Runtime& rt) { return rt.state<ExportRun>(); }

// Only shows the message and raises the flag; the caller has to return by itself, and the loops
// stop at their next test of abort.
void abortWith(Runtime& rt, const std::string& text) {
  frame::showError(rt, text);
  run(rt).abort = true;
}

// BLD_FEXPLST: the fields of the source (selected for the call) with export
// formulas for the destination code, their operands compiled.
std::vector<FieldExport> bldFExpLst(Runtime& rt, const std::string& source, const std::string& dest,
                                     dbf::Table& src) {
  std::vector<FieldExport> out;
  SlotScope scope(rt);
  if (scope.select(source) <= 0) {
    abortWith(rt, "Eroare: referinta incorecta: \"" + source + "\"");
    return out;
  }
  const Value list = fieldList(rt);
  // The second character of the destination's code picks the condition element of the descriptor:
  // "1" gives 0, "9" gives 8, "A" gives 9 and "J" gives 18.
  const size_t exportIndex = [&] {
    const std::string order = "123456789ABCDEFGHIJ";
    const size_t p = dest.size() >= 2 ? order.find(dest[1]) : std::string::npos;
    return p == std::string::npos ? size_t(0) : p;
  }();
  frame::OpenTables tables(rt);
  if (!tables.tryUse("cmpf", "R")) return out;
  dbf::Table& t = *frame::areaOf(rt, "cmpf")->table;
  t.setDeletedHidden(true);
  // Order 0 is the table's own record order, so the formulas of a field are collected in the order
  // they were stored.
  t.setOrder(0);
  std::vector<std::string> codes;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    const std::string comp(xb::alltrim(t.getString(size_t(t.fieldIndex("COMP")))));
    // Kept are the formulas whose field code begins with the source's code and whose target is
    // exactly this destination.
    if (comp.compare(0, 2, source) != 0 || t.getString(size_t(t.fieldIndex("FEXP"))) != dest) continue;
    const Value d = descriptorOf(rt, comp);
    if (d.isNil()) {
      abortWith(rt, "Eroare: " + comp + " inexistent in definitii dar cu formule de export asociate !");
      return {};
    }
    // A field has one table record per formula: the first creates its element with the name and
    // condition field, later ones only add an entry.
    auto it = std::find_if(out.begin(), out.end(), [&](const FieldExport& f) { return f.code == comp; });
    if (it == out.end()) {
      FieldExport f;
      f.code = comp;
      f.name = xb::trimmed(descText(d, fieldDesc::Name));
      const std::string cond(xb::alltrim(descText(d, fieldDesc::ExportConditions + exportIndex)));
      if (!cond.empty()) {
        if (descriptorOf(rt, cond).isNil()) {
          abortWith(rt, "Eroare: " + cond + " inexistent in definitii dar cimp conditie pt. " + dest + " " + comp + " !");
          return {};
        }
        f.condField = src.fieldIndex(cmpsFld(cond));
      }
      out.push_back(std::move(f));
      // Adding an element may move the vector's storage, so the iterator is taken afresh.
      it = out.end() - 1;
    }
    FieldExport::Entry e;
    e.cond = t.getString(size_t(t.fieldIndex("TIPF")));
    const std::string text = t.getString(size_t(t.fieldIndex("FCALC")));
    // Operands are in the destination's terms: selected again while they compile.
    for (int l = 0; l < 2; ++l)
      for (const std::string& op : cmpeGetOper(rt, text, l + 1)) e.ops[l].push_back(Value::string(op));
    it->entries.push_back(std::move(e));
  }
  // The formula of every value after those of a value, as for calculation formulas.
  for (FieldExport& f : out)
    std::stable_partition(f.entries.begin(), f.entries.end(),
                          [](const FieldExport::Entry& e) { return !isEveryValue(e.cond); });
  return out;
}

// CIMP(n) gives operand n of the formula in force, evaluated on demand, and CIMP(0) the source
// field's own value. The first call for a source field picks the entry and operand list, and later
// calls reuse that choice.
Value cimp(Runtime& rt, const Value& arg) {
  ExportRun& r = run(rt);
  if (!r.columns || !r.field) frame::zEnd(rt, 1, "Cimp() nu este apelat in cadrul operatiei de export de tip coloana !");
  if (!arg.isNumber()) {
    abortWith(rt, "Eroare: Cimp() - argument incorect !");
    return Value();
  }
  dbf::Table& src = *r.source->table;
  if (!r.chosen) {
    // Set before the search, so that a failed one is reported once: later calls for the same
    // record find no entry and return NIL.
    r.chosen = true;
    std::string value = "~";
    // The condition is read from the source's current record. Where the field has no condition
    // field, "~" stands in as the value to match.
    if (r.field->condField >= 0) value = xb::make::textOf(xdb::fieldValue(src, size_t(r.field->condField)));
    for (const FieldExport::Entry& e : r.field->entries)
      if (conditionApplies(e.cond, value)) {
        r.entry = &e;
        break;
      }
    // No entry for the value stops the whole export, not just this record.
    if (!r.entry) {
      abortWith(rt, "Formula de export absent. Cimp: " + r.field->code + ", valoare conditie: " + value + " !");
      return Value();
    }
    // A list without elements counts as empty too, since all_of holds for an empty range.
    auto empty = [](const std::vector<Value>& ops) {
      return std::all_of(ops.begin(), ops.end(), [](const Value& v) { return xb::alltrim(v.asString()).empty(); });
    };
    // Both lists empty: no record. Only the second filled: the single record uses list 2. Both
    // filled: this record uses list 1, and secondPass asks xExport() for another with list 2.
    const bool one = empty(r.entry->ops[0]), two = empty(r.entry->ops[1]);
    if (one && two) {
      r.skip = true;
      return Value();
    }
    if (one)
      r.list = 2;
    else if (!two && r.list == 1)
      r.secondPass = true;
  }
  if (!r.entry) return Value();
  const int n = int(arg.asNumber());
  if (n == 0) {
    const Value v = xdb::fieldValue(src, size_t(src.fieldIndex(cmpsFld(r.field->code))));
    // A blank text, a zero or an empty date in the source field means that there is nothing to
    // export, so the destination record is dropped.
    if ((v.isString() && xb::alltrim(v.asString()).empty()) || (v.isNumber() && v.asNumber() == 0) ||
        (v.isDate() && v.asDate() == 0))
      r.skip = true;
    return v;
  }
  const auto& ops = r.entry->ops[r.list - 1];
  // Operands count from 1. Asking for one that is absent or blank is an error in the definitions
  // and ends the export.
  if (n < 1 || size_t(n) > ops.size() || xb::alltrim(ops[size_t(n - 1)].asString()).empty()) {
    abortWith(rt, "Eroare: " + r.field->code + " Cimp(" + std::to_string(n) + ") - nu are expresie asociata !");
    return Value();
  }
  // The operand is kept as text, and is translated and evaluated anew at each call.
  return rt.evalText(translateFormula(rt, ops[size_t(n - 1)].asString()));
}

// EXP_REC: one destination record from the buffer computed by its formulas.
void expRec(Runtime& rt, xdb::Area& dest) {
  ExportRun& r = run(rt);
  // Cleared for each record, or one dropped record would suppress those after it.
  r.skip = false;
  salInit(rt);
  salCalc1(rt, 'C');
  // The tests come after the formulas, because it is CIMP, called from them, that sets skip and
  // abort. A record turned down here has not been added to the table yet.
  if (r.abort || r.skip || !xopFilter(rt, "V")) return;
  // Failing to add a record aborts the run, since salWrite() would otherwise write over whichever
  // record is current.
  if (!xdb::workAreas(rt).inArea(dest.number, [&] { return frame::addRec(rt, Value()); })) {
    r.abort = true;
    return;
  }
  salWrite(rt);
}

// MYFILTER: the source's filter, the definition's condition and filter, and
// a logical selection, joined.
std::string myFilter(Runtime& rt, xdb::Area& src, const TflDef& def, const std::string& selection) {
  // Each part is put in parentheses so that an .OR. inside it stays there: A=1.OR.B=2 and C=3 give
  // (A=1.OR.B=2).AND.(C=3). With no parts the text is empty, which means no filter.
  std::vector<std::string> parts;
  if (!src.filterText.empty()) parts.push_back("(" + src.filterText + ")");
  if (def.conditional())
    parts.push_back("(" + cvImpI(rt, xb::trimmed(def.filc)) + "=" + xb::trimmed(def.filv) + ")");
  if (!xb::alltrim(def.filt).empty()) parts.push_back("(" + translateFormula(rt, def.filt) + ")");
  if (!selection.empty()) parts.push_back("(" + selection + ")");
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ".AND.") + p;
  return out;
}

// X_EXPORT; with only "A" or "C", the definitions of that kind alone (X_EXPORTA, X_EXPORTC).
void xExport(Runtime& rt, const Value& selection, const std::string& only = "") {
  const std::string dest = selectedCode(rt);
  auto& areas = xdb::workAreas(rt);
  xdb::Area* d = areas.area(slotArea(rt, selectedSlot(rt)));
  if (!d || dest.size() < 2) return;
  // The destination emptied; held shared, its records are marked deleted.
  emptyTable(rt, *d);
  // Lives through all the sources: every destination record is computed in this one buffer,
  // blanked again by salInit().
  SalBuffer buffer(rt);
  ExportRun& r = run(rt);
  // Starts from a clean state, so that an abort in an earlier export does not stop this one.
  r = ExportRun{};
  // A source's definition is found under its code, "7" and this number: source "AB" with a
  // destination whose second character is 3 looks for "AB703".
  const std::string nr = std::string("0") + dest[1];
  std::vector<std::string> codes;
  for (int n = 1; n <= slotCount(rt); ++n)
    if (!slotCode(rt, n).empty()) codes.push_back(slotCode(rt, n));
  // Sources are taken in code order, so the order of the destination's records does not depend on
  // which slot a file occupies.
  std::sort(codes.begin(), codes.end());
  for (const std::string& code : codes) {
    if (r.abort) break;
    const auto def = tflFind(rt, code + "7" + nr);
    const std::string kind(xb::alltrim(def ? def->tipl : ""));
    // Passed over are sources without a named definition for this destination, kinds other than
    // "A" and "C", and kinds the caller left out.
    if (!def || !def->named() || (kind != "A" && kind != "C") || (!only.empty() && kind != only)) continue;
    rt.setVar("FISSURSA", str(code));
    frame::OpenTables tables(rt);
    const int area = slotArea(rt, salFindex(rt, code));
    // A source already open is used where it is; one that cannot be opened is left out and the
    // export goes on.
    if (area <= 0 || (!areas.area(area) && !tables.tryUse(xb::lower(code), "S"))) continue;
    xdb::Area& src = *areas.area(area);
    r.source = &src;
    r.walked = code;
    r.def = def;
    // Clears the shared state however the pass ends, by continue or by an exception. Declared
    // after tables, it is destroyed first, so the state is already cleared when tables goes.
    struct Unwalk {
      ExportRun& r;
      ~Unwalk() {
        r.walked.clear();
        r.source = nullptr;
        r.columns = false;
        r.field = nullptr;
        r.def.reset();
      }
    } unwalk{r};
    std::string logicalSelection;
    Value key;
    if (selection.isString() && !xb::alltrim(selection.asString()).empty()) {
      // The selection text is evaluated once in the source's area to learn its type: a logical
      // result makes the text part of the filter, anything else is the key to seek.
      const Value v = evalIn(rt, area, *rt.compile(selection.asString()));
      if (v.isLogical())
        logicalSelection = selection.asString();
      else
        key = v;
    } else if (!selection.isNil() && !selection.isString()) {
      key = selection;
    }
    const std::string filterText = myFilter(rt, src, *def, logicalSelection);
    const auto filter = filterText.empty() ? nullptr : rt.compile(filterText);
    std::vector<FieldExport> fields;
    if (kind == "C") {
      fields = bldFExpLst(rt, code, dest, *src.table);
      // Empty also when the list was given up with an error; abort is then set and ends the loop
      // at the next source.
      if (fields.empty()) continue;
      r.columns = true;
    }
    dbf::Table& t = *src.table;
    areas.prepare(src);
    std::string seek;
    if (!key.isNil()) {
      seek = areas.seekKey(src, key);
      // With no record under the key, this source has nothing to give.
      if (!t.seek(seek)) continue;
    } else {
      t.goTop();
    }
    for (; !t.eof() && !r.abort; t.skip(1)) {
      // The key is matched as a prefix, and equal prefixes stand together in the index: seeking
      // "12" takes "12A" and "12B" and leaves the loop at "13".
      if (!seek.empty() && t.currentKey().compare(0, seek.size(), seek) != 0) break;
      if (filter && !xb::truth(rt, evalIn(rt, area, *filter), "X_EXPORT")) continue;
      if (kind == "A") {
        expRec(rt, *d);
        continue;
      }
      for (const FieldExport& f : fields) {
        // Every source field starts with no entry chosen and with operand list 1; a choice left
        // from the field before would apply the wrong formula.
        r.field = &f;
        r.entry = nullptr;
        r.chosen = false;
        r.secondPass = false;
        r.list = 1;
        // Lets the destination's formulas read which source field the record is made from.
        rt.setVar("CODCIMP", str(f.code));
        rt.setVar("DENUMIRECIMP", str(f.name));
        expRec(rt, *d);
        if (r.secondPass && !r.abort) {
          // Only the list changes: chosen and entry are kept, so CIMP goes straight to the second
          // operands without testing the condition again.
          r.list = 2;
          expRec(rt, *d);
        }
        if (r.abort) break;
      }
    }
  }
  d->table->commit();
  // Record locks are given up only after the commit, and not when the caller holds the whole
  // table.
  if (d->table->shared() && !d->table->tableLocked()) d->table->unlockAll();
  areas.prepare(*d);
  d->table->goTop();
}

// NIL passes and leaves the name to the default. Control characters and * ? " < > | are refused,
// while path separators are accepted.
bool validFileName(const Value& v) {
  if (v.isNil()) return true;
  if (!v.isString()) return false;
  for (char c : v.asString())
    if (static_cast<unsigned char>(c) < 32 || std::string("*?\"<>|").find(c) != std::string::npos) return false;
  return true;
}

// Up to three stages, each run only when its own argument is a text: fill the file from its
// sources, centralise it, write it to the external file. The order matters, as each works on what
// the one before left in the file.
bool opExportSel(Runtime& rt, const Value& exportCode, const Value& selection, const Value& central,
                 const Value& kind, const Value& fileName, const Value& list) {
  const std::string code = selectedCode(rt);
  // The variables declared below live for this operation only, so nested or later exports do not
  // see them changed.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_FISEXP", str(code));
  for (const char* v : {"CODCIMP", "DENUMIRECIMP"}) rt.declarePrivate(v, str(""));
  rt.declarePrivate("FISSURSA", str("  "));
  rt.declarePrivate("CODEXPORT", exportCode.isString() ? exportCode : str(""));
  XopOwnScope scope(rt);
  if (exportCode.isString()) xExport(rt, selection);
  if (central.isString()) xCentralizare(rt, code, listNumber(central));
  if (kind.isString()) {
    // The external file needs a catalogue entry of its own, named by the code in lower case with
    // "x" added.
    if (frame::slotOf(rt, xb::lower(code) + "x") <= 0) {
      frame::showError(rt, "Fisierul extern " + xb::lower(code) + "x este inaccesibil, " + "nu poate fi generat ! ");
    } else {
      if (!validFileName(fileName)) frame::zEnd(rt, 1, "Parametrul nume fisier export eronat in OpExport() !");
      if (!(list.isNil() || list.isString() || list.isNumber()))
        frame::zEnd(rt, 1, "Parametrul cod lista cimpuri de export eronat in OpExport() !");
      xExtern(rt, kind.asString(), fileName.isString() ? fileName.asString() : "",
              list.isNil() ? "" : listNumber(list));
    }
  }
  // The area is looked up afresh, because the centralisation closes the file and opens it again.
  if (xdb::Area* a = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)))) {
    xdb::workAreas(rt).prepare(*a);
    a->table->goTop();
  }
  return true;
}

}  // namespace

// The empty test keeps an empty code from matching while no export is running.
bool exportWalked(Runtime& rt, const std::string& code) { return !run(rt).walked.empty() && run(rt).walked == code; }

void registerDestinationExport(Runtime& rt) {
  rt.registerFunction("OPEXPORTSEL", [](Runtime& rt, Args& a) {
    return logical(opExportSel(rt, a[0], a[1], a[2], a[3], a[4], a[5]));
  });
  rt.registerFunction("OPEXPORT", [](Runtime& rt, Args& a) {
    // Takes no selection, so its arguments from the second on stand one place earlier than those
    // of OPEXPORTSEL.
    return logical(opExportSel(rt, a[0], Value(), a[1], a[2], a[3], a[4]));
  });
  rt.registerFunction("X_EXPORT", [](Runtime& rt, Args& a) {
    xExport(rt, a[0]);
    return Value();
  });
  rt.registerFunction("X_EXPORTA", [](Runtime& rt, Args& a) {
    xExport(rt, a[0], "A");
    return Value();
  });
  rt.registerFunction("X_EXPORTC", [](Runtime& rt, Args& a) {
    xExport(rt, a[0], "C");
    return Value();
  });
  // MYFILTER([selection]): the filter of the source of the definition in progress.
  rt.registerFunction("MYFILTER", [](Runtime& rt, Args& a) {
    ExportRun& r = run(rt);
    // Outside a walk there is no source or definition, and the answer is an empty text.
    if (!r.source || !r.def) return str("");
    return str(myFilter(rt, *r.source, *r.def, a[0].isString() ? a.str(0) : ""));
  });
  // BLD_FEXPLST(): {field code, condition field position, {{condition value, {operands 1}, {operands 2}}, ...}}
  // of the source in progress for the destination.
  rt.registerFunction("BLD_FEXPLST", [](Runtime& rt, Args&) {
    ExportRun& r = run(rt);
    Value out = Value::newArray();
    if (!r.source || r.walked.empty()) return out;
    auto array = [](const std::vector<Value>& items) {
      Value v = Value::newArray();
      v.arrayPtr()->items = items;
      return v;
    };
    for (const FieldExport& f : bldFExpLst(rt, r.walked, selectedCode(rt), *r.source->table)) {
      Value entries = Value::newArray();
      for (const FieldExport::Entry& e : f.entries)
        entries.arrayPtr()->items.push_back(
            frame::arrayOf({str(e.cond), array(e.ops[0]), array(e.ops[1])}));
      // The field position is handed out counted from 1, so the -1 of a field without a condition
      // becomes 0.
      out.arrayPtr()->items.push_back(frame::arrayOf({str(f.code), Value::integer(f.condField + 1), entries}));
    }
    return out;
  });
  rt.registerFunction("CIMP", [](Runtime& rt, Args& a) { return cimp(rt, a[0]); });
  rt.registerFunction("EXP_REC", [](Runtime& rt, Args&) {
    if (xdb::Area* d = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)))) expRec(rt, *d);
    return Value();
  });
}

}  // namespace userfiles
