// The price rules of the article, the groups of equivalent articles and
// the code check.
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/nomm/nomm.h"
#include "partners/csch.h"
#include "partners/dict.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

namespace {

using xb::round2;

using xb::make::textOf;

}  // namespace

void vatRateChanged(Prices& p) { p.pvina = round2(p.pvin * (1 + p.tva / 100)); }

void currencyPriceEntered(Prices& p) {
  if (!p.currency) return;
  p.pvin = round2(p.pvinv * p.curs);
  vatRateChanged(p);
}

void leiPriceEntered(Prices& p) {
  p.curs = partners::cschCalcul(p.pvinv, p.pvin);
  vatRateChanged(p);
}

void salePriceEntered(Prices& p) {
  p.pvin = 100 + p.tva == 0 ? 0 : round2(p.pvina / (100 + p.tva) * 100);
  p.curs = partners::cschCalcul(p.pvinv, p.pvin);
}

bool vfNomm(Runtime& rt, const std::string& code, std::string* name, int* version) {
  auto& areas = xdb::workAreas(rt);
  const int slot = frame::slotOf(rt, "nomm");
  xdb::Area* a = slot > 0 ? areas.area(slot) : nullptr;
  if (a && a->table->indexCount() == 0) {
    // Without an index the table is read for the first live row of the code.
    dbf::Table& t = *a->table;
    const uint32_t rec = t.recno();
    const std::string key(xb::rtrim(code));
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted() && frame::fieldText(t, "COD").compare(0, key.size(), key) == 0) {
        if (name) *name = frame::fieldText(t, "DENUM");
        if (version) *version = int(t.getNumber(size_t(t.fieldIndex("NB_UPD"))));
        return true;
      }
    t.goTo(rec);
    if (name) *name = std::string(30, ' ');
    if (version) *version = 0;
    return false;
  }
  return frame::entityLookup(rt, nommEntity(rt), code, name, version);
}

std::string nextGroupNumber(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, nommEntity(rt));
  const size_t order = t.order();
  const uint32_t rec = t.recno();
  double last = 0;
  if (t.indexCount() >= 5) {
    t.setOrder(5);
    t.goBottom();
    // The last live row of the order holds the highest number.
    while (!t.bof() && !t.eof() && t.deleted()) t.skip(-1);
    if (!t.bof() && !t.eof()) last = std::atof(xb::trimmed(frame::fieldText(t, "COD_ECH")).c_str());
  } else {
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted()) last = std::max(last, std::atof(xb::trimmed(frame::fieldText(t, "COD_ECH")).c_str()));
  }
  t.setOrder(order);
  t.goTo(rec);
  const std::string n = xb::formatNumber(last + 1, kGroupWidth, 0);
  return n.find('*') == std::string::npos ? n : std::string();
}

namespace {

// The other live articles of a group (at most limit), in order 5.
std::vector<uint32_t> groupMembers(dbf::Table& t, const std::string& group, uint32_t except, size_t limit) {
  std::vector<uint32_t> out;
  if (xb::alltrim(group).empty()) return out;
  const std::string key = frame::padded(group, kGroupWidth);
  const size_t order = t.order();
  if (t.indexCount() >= 5) {
    t.setOrder(5);
    if (t.seek(key, false))
      for (; !t.eof() && out.size() < limit; t.skip(1)) {
        if (frame::fieldText(t, "COD_ECH") != key) break;
        if (!t.deleted() && t.recno() != except) out.push_back(t.recno());
      }
  } else {
    for (t.goTop(); !t.eof() && out.size() < limit; t.skip(1))
      if (!t.deleted() && t.recno() != except && frame::fieldText(t, "COD_ECH") == key) out.push_back(t.recno());
  }
  t.setOrder(order);
  return out;
}

// Another article's group rewritten under the table's lock: its version
// steps, so that a form open on it meanwhile cannot write the old group back.
void setGroup(Runtime& rt, dbf::Table& t, uint32_t rec, const std::string& group) {
  t.goTo(rec);
  t.putString(size_t(t.fieldIndex("COD_ECH")), frame::padded(group, kGroupWidth));
  const int v = t.fieldIndex("NB_UPD");
  if (v >= 0) t.putNumber(size_t(v), frame::nextNbUpd(t.getNumber(size_t(v))));
  (void)rt;
}

}  // namespace

void nommWrech(Runtime& rt, char op) {
  const frame::Entity& e = nommEntity(rt);
  dbf::Table& t = frame::entityTable(rt, e);
  const size_t order = t.order();
  const uint32_t rec = t.recno();
  const bool adding = op == 'A';
  const std::string stored = adding ? std::string() : frame::fieldText(t, "COD_ECH");
  const std::string wanted = frame::Buffer(rt, e).str("COD_ECH");
  // 1. The group the article leaves keeps it only with two others.
  const bool leaves = (op == 'E' && !xb::alltrim(stored).empty() && stored != frame::padded(wanted, kGroupWidth)) ||
                      (op == 'D' && !xb::alltrim(stored).empty());
  if (leaves) {
    const std::vector<uint32_t> others = groupMembers(t, stored, adding ? 0 : rec, 2);
    if (others.size() == 1) setGroup(rt, t, others[0], "");
  }
  // 2. Linked to an article of no group: both start a new one.
  const std::string equivalent(xb::rtrim(textOf(rt.getVarOr("NOMM_ART_ECH"))));
  const std::string own(xb::rtrim(frame::Buffer(rt, e).str("COD")));
  const int other = frame::intOf(rt.getVarOr("NOMMR_RECNO"));
  if (op != 'D' && !equivalent.empty() && equivalent != own && xb::alltrim(wanted).empty() && other > 0) {
    const std::string number = textOf(rt.getVarOr("NOMM_NEWECH"));
    if (!number.empty()) {
      setGroup(rt, t, uint32_t(other), number);
      frame::Buffer(rt, e).put("COD_ECH", xb::make::str(number));
    }
  }
  t.setOrder(order);
  t.goTo(rec);
}

void nommDictList(Runtime& rt, const std::string& rubric) {
  partners::helpDict(rt, frame::arrayOf({frame::num(6), Value(), Value(), frame::block(rt, "{|t| TRIM(t) + CHR(13)}"),
                                         frame::str(frame::padded(rubric, 12)), frame::str(""), Value::logical(true)}));
}

}  // namespace goods
