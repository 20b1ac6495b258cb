/*
 * Reads the catalogue table straight from its DBF: one function opens it under the name held in
 * slot 1, the other scans it for an alias and collects that row's keys. A catalogue with no slots,
 * or one that fails to open, ends as an empty key list.
 */
#include "userfiles/catalogue.h"

#include "frame/catalogue.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"

namespace userfiles {

std::unique_ptr<dbf::Table> openCatalogue(xb::Runtime& rt) {
  // Slot 1 of the catalogue is the catalogue table itself.
  if (frame::catalogueSize(rt) < 1) return nullptr;
  try {
    return std::make_unique<dbf::Table>(xb::resolvePath(frame::slot(rt, 1).name + ".DBF"),
                                        dbf::OpenOptions{true, true});
  } catch (const dbf::Error&) {
    return nullptr;
  }
}

std::vector<std::string> catalogueKeys(xb::Runtime& rt, const std::string& alias) {
  std::vector<std::string> keys;
  auto cat = openCatalogue(rt);
  if (!cat) return keys;
  dbf::Table& t = *cat;
  const int a = t.fieldIndex("ALIAS");
  if (a < 0) return keys;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted() || !xb::upperEquals(xb::alltrim(t.getString(size_t(a))), alias)) continue;
    for (int i = 1; i <= 8; ++i) {
      const int f = t.fieldIndex("INDK" + std::to_string(i));
      // A missing column is passed over like an empty key, so a key's place in the result need not
      // be its INDK number.
      if (f < 0) continue;
      const std::string k(xb::alltrim(t.getString(size_t(f))));
      if (!k.empty()) keys.push_back(k);
    }
    break;
  }
  return keys;
}

}  // namespace userfiles
