// The centralisation: the records of a user file replaced by one record per
// value of a list's key fields, the other listed fields summed or kept by
// their total kind. The new table is written beside the old one and put in
// its place whole, so that a crash leaves one or the other.
#include <unistd.h>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/descriptors.h"
#include "userfiles/fnlib.h"
#include "userfiles/rebuild.h"
#include "userfiles/salexp.h"
#include "userfiles/sallists.h"
#include "userfiles/saltot.h"
#include "userfiles/slots.h"
#include "frame/journal.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

namespace {

// A listed field with the way its values are gathered within a group.
struct Keyed {
  FieldInfo field;
  TotalKind kind;
};

bool exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

}  // namespace

// A number of width 8 with 2 decimals gives STR(name,8,2). STR and DTOS make texts of constant
// length that sort like the values, so joined parts still compare field by field.
std::string keyPart(const FieldInfo& f) {
  const std::string name = cmpsFld(f.code);
  if (f.kind == "N") return "STR(" + name + "," + std::to_string(f.width) + "," + std::to_string(f.decimals) + ")";
  if (f.kind == "D") return "DTOS(" + name + ")";
  return name;
}

// Positions outside the descriptor list are passed over without a message, so the key can come out
// shorter or empty.
std::string xIndexKey(Runtime& rt, const Value& positions) {
  const auto& list = frame::itemsOf(fieldList(rt));
  std::string key;
  for (const Value& p : frame::itemsOf(positions)) {
    const int i = frame::intOf(p);
    if (i >= 1 && size_t(i) <= list.size()) key += (key.empty() ? "" : "+") + keyPart(fieldInfo(list[size_t(i - 1)]));
  }
  return key;
}

// Reads the old table in the order of a temporary index on the key fields, adds one record to the
// new table for each group, and then hands the new table and its indexes over to replace the old
// ones. The file is released first and opened again at the end if it was open.
void xCentralizare(Runtime& rt, const std::string& code, const std::string& list) {
  SlotScope scope(rt);
  if (scope.select(code) <= 0) return;
  const ListDef def = readListDef(rt, code, list);
  if (!def.found || def.name.empty()) {
    frame::showError(rt, "Tip lista " + list + " absent sau nedefinit");
    return;
  }
  const int n = std::stoi(list);
  std::vector<FieldInfo> keys;
  std::vector<Keyed> totals;
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    const FieldInfo f = fieldInfo(d);
    if (!f.open) continue;
    char flag = f.listFlag(n);
    // A key field is also gathered like a listed one ("X"); otherwise its value would be missing
    // from the group's record.
    if (flag == '=') {
      keys.push_back(f);
      flag = 'X';
    }
    TotalKind k = xTipTot(def.kind, flag, f.kind);
    // A key field is the group's own value, whatever the list's kind.
    if (k == TotalKind::None && f.listFlag(n) == '=') k = TotalKind::Equal;
    if (k != TotalKind::None) totals.push_back({f, k});
  }
  // Without a key field there is nothing to group by, and the file stays untouched.
  if (keys.empty()) return;
  std::string keyText;
  for (const FieldInfo& f : keys) keyText += (keyText.empty() ? "" : "+") + keyPart(f);

  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  const frame::Slot cat = frame::slot(rt, slotArea(rt, selectedSlot(rt)));
  const std::string table = xb::resolvePath(cat.name + ".DBF");
  const std::string dir = table.substr(0, table.rfind('/') + 1);
  finishRebuilds(dir);
  RunHold hold;
  const bool wasOpen = releaseForRun(rt, hold);
  const std::string work = rebuildWork(dir);
  std::vector<std::string> indexes, workIndexes;
  for (size_t i = 0; i < cat.indexes.size(); ++i) {
    std::string ix = cat.indexes[i];
    if (ix.find('.') == std::string::npos || ix.rfind('.') < ix.rfind('/')) ix += ".NTX";
    indexes.push_back(xb::resolvePath(ix));
    // Work indexes are numbered from 1 in the catalogue's order, which keeps them in step with
    // indexes and infos by position.
    workIndexes.push_back(work + "_" + std::to_string(i + 1) + ".NTX");
  }
  const std::string keyIndex = work + "_K.NTX";
  auto clean = [&] {
    for (const std::string& p : workIndexes) ::unlink(p.c_str());
    for (const char* e : {".DBF", ".DBT"}) ::unlink((work + e).c_str());
    ::unlink(keyIndex.c_str());
  };
  // Removes what an interrupted run may have left under the same work names before they are used
  // again.
  clean();
  frame::FrameUi& ui = frame::ui(rt);
  ui.showBottom("Asteptati !");
  const int oldArea = areas.freeArea(frame::kFirstFreeArea);
  areas.selectArea(oldArea);
  if (!areas.use(table, "MEXP_", false, false)) {
    areas.selectArea(caller);
    frame::zEnd(rt, 1, "Manevra export inaccesibil !");
  }
  xdb::Area& old = *areas.area(oldArea);
  struct Info {
    std::string key;
    bool unique;
  };
  // One entry per catalogue index, even for one that is absent or cannot be opened: its empty key
  // keeps the positions aligned and means that no new index is built for it.
  std::vector<Info> infos;
  for (const std::string& ix : indexes) {
    if (!exists(ix) || !areas.setIndex(old, ix)) {
      infos.push_back({"", false});
      continue;
    }
    infos.push_back({old.keys.back()->text, old.table->index(old.table->indexCount()).info().unique});
  }
  // Created after the file's own indexes, so it has the highest order number, which setOrder()
  // below relies on.
  areas.createIndex(old, keyIndex, keyText, false);
  const int newArea = areas.freeArea(oldArea + 1);
  areas.selectArea(newArea);
  try {
    // With the same structure, a field number looked up in the source is also valid in the new
    // table.
    dbf::Table::create(work + ".DBF", old.table->structure());
  } catch (const dbf::Error&) {
    areas.close(oldArea);
    frame::zEnd(rt, 1, "Fisier export " + code + " inaccesibil !");
  }
  if (!areas.use(work + ".DBF", "SALTMP", false, false)) {
    areas.close(oldArea);
    frame::zEnd(rt, 1, "Fisier export " + code + " inaccesibil !");
  }
  dbf::Table& src = *old.table;
  dbf::Table& dst = *areas.area(newArea)->table;
  // entries and blanks run parallel to totals: one accumulator and one blank value per gathered
  // field.
  std::vector<TotalEntry> entries;
  std::vector<Value> blanks;
  for (const Keyed& k : totals) {
    TotalEntry e;
    e.field = size_t(src.fieldIndex(cmpsFld(k.field.code)));
    e.kind = k.kind;
    resetTotal(e);
    entries.push_back(e);
    blanks.push_back(emptyFld(k.field.kind));
  }
  // Writes the finished group and empties the accumulators for the next; a field whose accumulator
  // is NIL stays blank in the new record.
  auto flush = [&] {
    dst.appendBlank();
    for (TotalEntry& e : entries) {
      if (!e.acc.isNil()) xdb::putFieldValue(rt, dst, e.field, e.acc);
      resetTotal(e);
    }
    frame::crashpoint::pass();
  };
  // Records marked deleted are not read, so they are gone from the new table.
  src.setDeletedHidden(true);
  src.setOrder(src.indexCount());
  std::string current;
  bool any = false;
  uint32_t done = 0;
  for (src.goTop(); !src.eof(); src.skip(1)) {
    const std::string k = src.currentKey();
    // The index brings equal keys together, so a change of key ends a group: keys A, A, B write
    // A's record on reaching B, and B's after the loop. The any flag keeps the first record from
    // writing an empty group.
    if (any && k != current) flush();
    current = k;
    any = true;
    for (size_t i = 0; i < entries.size(); ++i)
      calcValTot(entries[i], xdb::fieldValue(src, entries[i].field), blanks[i]);
    if (++done % 1000 == 0) ui.showBottom("Asteptati ! Centralizare: " + std::to_string(done) + " articole");
  }
  if (any) flush();
  areas.selectArea(newArea);
  for (size_t i = 0; i < infos.size(); ++i)
    if (!infos[i].key.empty()) areas.createIndex(*areas.area(newArea), workIndexes[i], infos[i].key, infos[i].unique);
  // Asked while the table is still open, since dst is not usable once its area is closed.
  const bool memo = dst.hasMemo();
  dst.commit(true);
  areas.close(newArea);
  // A memo file on disk counts even when the table itself reports none.
  const bool hadMemo = src.hasMemo() || exists(dbf::Table::memoPathFor(table));
  areas.close(oldArea);
  ::unlink(keyIndex.c_str());
  frame::crashpoint::pass();
  // Both tables are closed by now. On failure the work files go, and the steps below still restore
  // the caller's area and reopen the file.
  if (!putInPlace(work, table, indexes, workIndexes, memo, hadMemo)) {
    clean();
    frame::showError(rt, "Fisierul " + cat.userName + " nu a putut fi centralizat !");
  }
  ui.restoreBottom();
  areas.selectArea(caller);
  if (wasOpen) reopenForRun(rt, hold);
}

}  // namespace userfiles
