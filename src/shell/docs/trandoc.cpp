// A supplier document entered twice: the other validated receipts of the
// same supplier that carry the same document number (and date).
#include "frame/fields.h"
#include "frame/tables.h"
#include "services/dates.h"
#include "shell/docs/docs.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell::docs {

namespace {

// The date given as a date or as "yyyy.mm.dd"; 0 when none.
int64_t givenDate(const Value& v) {
  if (v.isDate()) return v.asDate();
  if (v.isString()) return services::parseDate(xb::alltrim(v.asString()), "aaaa.ll.zz");
  return 0;
}

}  // namespace

std::vector<std::string> getTranDoc(Runtime& rt, const std::string& kind, const std::string& number, const Value& date,
                                    const std::string& supplier) {
  std::vector<std::string> out;
  if (kind != "F") return out;
  // The receipt being entered is not its own duplicate.
  const Value own = rt.getVarOr("TRAN_NRTRAN");
  const std::string self = xb::trimmed(own);
  const std::string doc(xb::alltrim(number)), partner(xb::alltrim(supplier));
  const int64_t day = givenDate(date);
  frame::OpenTables tables(rt);
  if (!tables.tryUse("tran", "S")) return out;
  dbf::Table& t = *xdb::workAreas(rt).current()->table;
  const frame::Fields row{t};
  const int fd = t.fieldIndex("DATADOC");
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted() || row.trimmed("STARE").find('V') == std::string::npos) continue;
    if (row.trimmed("NRDOC") != doc || row.trimmed("TIPFURN") + "-" + row.trimmed("FURNIZOR") != partner) continue;
    if (day && (fd < 0 || xb::dateFromDtos(t.getDate(size_t(fd))) != day)) continue;
    const std::string nr = row.trimmed("NRTRAN");
    if (!self.empty() && nr == self) continue;
    out.push_back(nr);
  }
  return out;
}

}  // namespace shell::docs
