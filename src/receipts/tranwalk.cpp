/*
 * Steps through a receipt's lots by seeking its number and going on while NRTRAN matches, and
 * joins three fields of tran into the document-type key.
 */
#include "receipts/tranwalk.h"

#include "frame/catalogue.h"
#include "frame/tables.h"
#include "goods/nomm/nomm.h"
#include "frame/fields.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::tableOf;

}  // namespace

void forEachLot(Runtime& rt, const std::string& number, const std::function<void(bool articleFound)>& line) {
  dbf::Table* lots = tableOf(rt, "lotm");
  if (!lots) return;
  struct Back {
    dbf::Table& t;
    // The order is put back by the destructor, so an exception from the callback restores it too.
    size_t order;
    ~Back() { t.setOrder(order); }
  } back{*lots, lots->order()};
  if (lots->indexCount() >= 4) lots->setOrder(4);
  frame::Fields lf{*lots};
  for (bool at = lots->seek(number); at && !lots->eof() && lf.str("NRTRAN") == number; lots->skip(1)) {
    if (lots->deleted()) continue;
    const uint32_t rec = lots->recno();
    const bool found = tableOf(rt, "nomm") && goods::vfNomm(rt, lf.str("CODMAT"), nullptr, nullptr);
    line(found);
    // The callback may have moved lotm or switched its order; without both restored, skip(1) would
    // step from the wrong place.
    lots->setOrder(lots->indexCount() >= 4 ? 4 : lots->order());
    lots->goTo(rec);
  }
}

std::string tranTypeKey(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "tran");
  if (!t || t->eof()) return "";
  frame::Fields f{*t};
  return f.str("NRJUR") + f.str("TIPDCM") + f.str("MODEL");
}

}  // namespace receipts
