/*
 * Turns stored descriptors and list definitions into plain structs for the code that prints and
 * exports. fieldInfo unpacks one field descriptor. readListDef seeks a definition in tfl, copies
 * its fields out, closes the table and only then evaluates the heading; a failure on the way
 * returns a ListDef with found still false.
 */
#include "userfiles/sallists.h"

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/fielddesc.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

FieldInfo fieldInfo(const Value& d) {
  FieldInfo f;
  f.code = descCode(d);
  f.kind = descKind(d);
  f.name = xb::trimmed(descText(d, fieldDesc::Name));
  f.lists = descText(d, fieldDesc::Lists);
  f.width = descWidth(d);
  f.decimals = descDecimals(d);
  f.open = descOpen(d);
  // Empty titles are skipped, so positions shift: with only TL1 and TL3 filled, TL3 lands at index
  // 1.
  for (size_t i = 0; i < 4; ++i) {
    const std::string t(xb::alltrim(descText(d, fieldDesc::ListTitle1 + i)));
    if (!t.empty()) f.listTitles.push_back(t);
  }
  return f;
}

ListDef readListDef(Runtime& rt, const std::string& code, const std::string& nr) {
  ListDef d;
  if (nr.size() != 2) return d;
  frame::OpenTables tables(rt);
  if (!tables.tryUse("tfl", "R")) return d;
  xdb::Area* a = frame::areaOf(rt, "tfl");
  if (!a) return d;
  dbf::Table& t = *a->table;
  t.setDeletedHidden(true);
  if (t.indexCount() >= 1) t.setOrder(1);
  // The key is the code, the order digit 5 and the two-character number, which is why another
  // length is refused above.
  if (!t.seek(code + "5" + nr) || t.deleted()) return d;
  d.found = true;
  d.nr = nr;
  auto trimmed = [&](const char* n) { return xb::trimmed(frame::Fields{t}.str(n)); };
  d.name = trimmed("DENUM");
  d.kind = trimmed("TIPL");
  d.filter = trimmed("FILT");
  d.gr1 = trimmed("GR1");
  d.gr2 = trimmed("GR2");
  d.gr3 = trimmed("GR3");
  d.density = frame::Fields{t}.str("OPER2").substr(0, 1);
  for (auto [name, flag] : {std::pair{"FF1", &d.ff1}, {"FF2", &d.ff2}, {"FF3", &d.ff3}}) {
    const int f = t.fieldIndex(name);
    *flag = f >= 0 && t.getLogical(size_t(f));
  }
  const int across = t.fieldIndex("NFLUT");
  d.across = across >= 0 ? int(t.getNumber(size_t(across))) : 0;
  const std::string heading(xb::rtrim(frame::Fields{t}.str("OPER1")));
  tables.close();
  // Each semicolon ends a piece and empty pieces stay as blank lines: "a;;b" gives three lines. A
  // blank heading gives none.
  if (!xb::alltrim(heading).empty()) {
    size_t start = 0;
    while (true) {
      const size_t end = heading.find(';', start);
      const std::string piece(xb::alltrim(heading.substr(start, end == std::string::npos ? end : end - start)));
      d.heading.push_back(piece.empty() ? "" : xb::make::textOf(rt.evalText(piece)));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return d;
}

}  // namespace userfiles
