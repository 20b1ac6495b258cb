/*
 * Reads rows of the definition table tfl into plain structures for the look-ups. Both look-ups
 * share one index walk, which uses the table already open or opens it read-only, and hands each
 * row under a key prefix to a callback that decides whether to go on. Order, deleted filter and
 * record are put back at the end. The rows are copies, so they do not depend on where the table
 * stands later.
 */
#include "userfiles/tfldefs.h"

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/tables.h"
#include "userfiles/slots.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

namespace {

TflDef rowOf(dbf::Table& t) {
  const frame::Fields row{t};
  TflDef d;
  d.fis = row.str("FIS");
  d.ord = row.str("ORD");
  d.tip = row.str("TIP");
  d.nr = row.str("NR");
  d.denum = row.str("DENUM");
  d.tipf = row.str("TIPF");
  d.tipl = row.str("TIPL");
  d.filc = row.str("FILC");
  d.filv = row.str("FILV");
  d.filt = row.str("FILT");
  d.grutDa = row.str("GRUT_DA");
  d.grutNu = row.str("GRUT_NU");
  for (int i = 0; i < 4; ++i) d.expl[i] = row.str(("EXPL" + std::to_string(i + 1)).c_str());
  for (int i = 0; i < 6; ++i) d.oper[i] = row.str(("OPER" + std::to_string(i + 1)).c_str());
  // A table without NFLUT gives 0 instead of reading a bad index.
  const int n = t.fieldIndex("NFLUT");
  d.nflut = n >= 0 ? int(t.getNumber(size_t(n))) : 0;
  d.recno = t.recno();
  return d;
}

// Walks tfl on order 1 from the key, the caller's view of it kept.
template <class Fn>
void walk(Runtime& rt, const std::string& key, Fn fn) {
  frame::OpenTables tables(rt);
  xdb::Area* a = frame::areaOf(rt, "tfl");
  if (!a && tables.tryUse("tfl", "R")) a = frame::areaOf(rt, "tfl");
  if (!a) return;
  dbf::Table& t = *a->table;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  const bool hidden = t.deletedHidden();
  t.setDeletedHidden(true);
  t.setOrder(t.indexCount() >= 1 ? 1 : 0);
  if (t.seek(key))
    for (; !t.eof(); t.skip(1)) {
      // The order keeps equal prefixes together, so the first row outside the prefix ends the
      // walk. The key "Q1" + "5" takes in "Q1501" and stops at "Q1701".
      const std::string k = frame::Fields{t}.str("FIS") + frame::Fields{t}.str("ORD") + frame::Fields{t}.str("NR");
      if (k.compare(0, key.size(), key) != 0 || !fn(t)) break;
    }
  t.setDeletedHidden(hidden);
  t.setOrder(order);
  // A caller standing past the last record has no valid number to return to, so the move is
  // skipped.
  if (rec >= 1 && rec <= t.lastRec()) t.goTo(rec);
}

}  // namespace

std::string TflDef::name() const { return xb::trimmed(denum); }
bool TflDef::helpWindow() const {
  const std::string k(xb::alltrim(tipf));
  return !k.empty() && (k[0] == 'H' || k[0] == 'h');
}

bool TflDef::named() const {
  const std::string n = name();
  return !n.empty() && n[0] != '<';
}
bool TflDef::conditional() const { return !xb::alltrim(filc).empty() && !xb::alltrim(filv).empty(); }

std::vector<std::string> TflDef::explanations() const {
  // Blank lines between filled ones stay: "a", "", "b", "" gives three lines.
  std::vector<std::string> out(expl, expl + 4);
  while (!out.empty() && xb::alltrim(out.back()).empty()) out.pop_back();
  for (auto& l : out) l = std::string(xb::rtrim(l));
  return out;
}

std::optional<TflDef> tflFind(Runtime& rt, const std::string& key) {
  std::optional<TflDef> found;
  walk(rt, key, [&](dbf::Table& t) {
    const std::string k = frame::Fields{t}.str("FIS") + frame::Fields{t}.str("ORD") + frame::Fields{t}.str("NR");
    // The walk matches by prefix, so a shortened key could land on a longer one; the full
    // comparison refuses it.
    if (k == key) found = rowOf(t);
    return false;
  });
  return found;
}

std::vector<TflDef> tflRows(Runtime& rt, const std::string& code, const std::string& ord) {
  std::vector<TflDef> out;
  walk(rt, code + ord, [&](dbf::Table& t) {
    out.push_back(rowOf(t));
    return true;
  });
  return out;
}

bool tflVisible(Runtime& rt, const TflDef& d) { return tflIsGrupeUtil(rt, d.grutDa, d.grutNu); }

}  // namespace userfiles
