/*
 * Gathers helpers for reaching the selected file's table, evaluating formula texts, laying out
 * text and running entity forms. fileArea goes from the selected slot to its work area; fileTable
 * builds on it but also makes that area current, so a caller that needs its former area has to
 * restore it, for instance with SlotScope.
 */
#include "userfiles/salutil.h"

#include <cstdio>

#include "dbf/table.h"
#include "frame/entity.h"
#include "frame/records.h"
#include "userfiles/slots.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

xdb::Area* fileArea(Runtime& rt) { return xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt))); }

dbf::Table* fileTable(Runtime& rt) {
  xdb::Area* a = fileArea(rt);
  if (!a) return nullptr;
  xdb::workAreas(rt).selectArea(a->number);
  return a->table.get();
}

Value evalText(Runtime& rt, const std::string& text) {
  const Value b = bldCb(rt, text);
  return b.isBlock() ? rt.evalBlock(b) : Value();
}

void commitAll(Runtime& rt) {
  for (auto& [n, a] : xdb::workAreas(rt).areas())
    if (a && !a->table->readOnly()) a->table->commit();
}

int storedVersion(dbf::Table& t) {
  const int f = t.fieldIndex("NB_UPD");
  // A table without an NB_UPD field also gives 0, just as the end of the file does.
  return f >= 0 && !t.eof() ? int(t.getNumber(size_t(f))) : 0;
}

std::string windowNr(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

std::string centred(const std::string& t, int width) {
  const int w = std::max(width, int(t.size()));
  // An odd blank goes to the right: "ABC" in 6 gets one before and two after.
  const int left = (w - int(t.size())) / 2;
  return std::string(size_t(left), ' ') + t + std::string(size_t(w - left - int(t.size())), ' ');
}

std::string cellLines(const std::vector<std::string>& lines, size_t width) {
  std::string out;
  for (const std::string& l : lines) out += frame::padded(l.substr(0, width), int(width));
  return out;
}

bool entityGets(Runtime& rt, const frame::Entity& e, const std::string& modeIn) {
  const std::string m = xb::upper(modeIn);
  // Only the first letter of the mode counts, in either case, and an empty mode means V.
  const char op = m.empty() ? 'V' : m[0];
  frame::EntityBuffer buffer(rt, e, op);
  if (op == 'A')
    frame::entityInit(rt, e, false);
  else
    frame::entityRead(rt, e);
  return frame::runEntityForm(rt, e, op);
}

}  // namespace userfiles
