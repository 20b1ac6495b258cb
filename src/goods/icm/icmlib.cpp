#include "goods/icm/icmlib.h"

#include <cmath>
#include <cstdio>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace goods {

namespace {

using xb::round2;

// The icm table on order 1 with every row visible: a caller's filter (the
// current rows only) is put back with the rest when the scope ends.
dbf::Table* openIcm(Runtime& rt, frame::OpenTables& tables) {
  if (!tables.tryUse("icm", "S")) return nullptr;
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = frame::areaOf(rt, "icm");
  if (!a) return nullptr;
  if (!a->filterText.empty() || a->table->hasFilter()) areas.clearFilter(*a);
  if (a->table->indexCount() >= 1) a->table->setOrder(1);
  return a->table.get();
}

// The latest row of the type that starts before the key's date part (the
// whole type when the date part is above every date); false when none.
bool latestBefore(dbf::Table& t, const std::string& type, const std::string& dateKey) {
  t.seek(type + dateKey, true);
  if (t.eof())
    t.goBottom();
  else
    t.skip(-1);
  return !t.bof() && !t.eof() && !t.deleted() && frame::Fields{t}.str("ICMPOZ") == type;
}

}  // namespace

std::string icmDateKey(int64_t julian) {
  const std::string d = xb::dtos(julian);
  return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
}

RateInForce rateInForce(Runtime& rt, int64_t date, const std::string& typeIn) {
  RateInForce r;
  r.type = std::string(6, ' ');
  frame::OpenTables tables(rt);
  dbf::Table* t = openIcm(rt, tables);
  if (!t) return r;
  const int dataField = t->fieldIndex("DATA");
  const int rateField = t->fieldIndex("ICM");
  if (dataField < 0 || rateField < 0) return r;
  std::string type = frame::padded(typeIn, 6);
  // Above every date key: the type's last row.
  if (!latestBefore(*t, type, "\xFF")) return r;
  // Each step goes to a row that starts earlier, so the walk ends.
  for (;;) {
    const int64_t start = xb::dateFromDtos(t->getDate(size_t(dataField)));
    if (start <= date) {
      r.type = frame::Fields{*t}.str("ICMPOZ");
      r.rate = t->getNumber(size_t(rateField));
      r.found = true;
      return r;
    }
    const std::string before = frame::Fields{*t}.str("POZPRC");
    if (xb::alltrim(before).empty()) return r;
    // The predecessor's row that starts on the day before, else its latest one before that day.
    if (!latestBefore(*t, before, icmDateKey(start))) return r;
  }
}

bool typeHasRate(Runtime& rt, const std::string& typeIn, double rate) {
  frame::OpenTables tables(rt);
  dbf::Table* t = openIcm(rt, tables);
  if (!t) return false;
  std::string type(xb::rtrim(typeIn));
  if (type.size() < 3) type = frame::padded(type, 3);
  const int rateField = t->fieldIndex("ICM");
  if (rateField < 0) return false;
  for (t->seek(type, true); !t->eof(); t->skip(1)) {
    if (frame::Fields{*t}.str("ICMPOZ").compare(0, type.size(), type) != 0) break;
    if (!t->deleted() && t->getNumber(size_t(rateField)) == rate) return true;
  }
  return false;
}

std::vector<BestRate> bestRate(double base, double vat, const std::vector<double>& rates) {
  std::vector<BestRate> rows(rates.size());
  size_t best = 0;
  for (size_t i = 0; i < rates.size(); ++i) {
    const double r = rates[i];
    BestRate& row = rows[i];
    row.rate = r;
    if (std::fabs(base * r / 100) > std::fabs(vat)) {
      // The VAT is taken as right.
      row.vat = vat;
      row.base = round2(vat * 100 / r);
      row.difference = round2(std::fabs(row.base - base));
    } else {
      row.base = base;
      row.vat = round2(base * r / 100);
      row.difference = round2(std::fabs(row.vat - vat));
    }
    if (row.difference < rows[best].difference) best = i;
  }
  for (size_t i = 0; i < rows.size(); ++i)
    if (i != best) rows[i] = {0, 0, rows[i].rate, 0};
  return rows;
}

void registerIcmLib(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  auto dateOf = [](const Value& v) { return v.isDate() ? v.asDate() : int64_t(0); };
  reg("GET_TVACT", [dateOf](Runtime& rt, xb::Args& a) {
    RateInForce r = rateInForce(rt, dateOf(a[0]), a.str(1));
    a.set(2, Value::string(r.type));
    a.set(3, Value::number(r.rate, 3, 0));
    return Value();
  });
  reg("GET_TVAC",
      [dateOf](Runtime& rt, xb::Args& a) { return Value::number(rateInForce(rt, dateOf(a[0]), a.str(1)).rate, 3, 0); });
  reg("GET_TVAT",
      [dateOf](Runtime& rt, xb::Args& a) { return Value::string(rateInForce(rt, dateOf(a[0]), a.str(1)).type); });
  reg("VAL_TVAC", [](Runtime& rt, xb::Args& a) { return Value::logical(typeHasRate(rt, a.str(1), a.num(2))); });
  reg("CAUT_CTVA", [](Runtime&, xb::Args& a) {
    std::vector<double> rates;
    for (const Value& r : frame::itemsOf(a[2])) rates.push_back(r.asNumber());
    Value out = Value::newArray();
    for (const BestRate& b : bestRate(a.num(0), a.num(1), rates))
      out.arrayPtr()->items.push_back(frame::arrayOf({Value::number(b.base, 0, 2), Value::number(b.vat, 0, 2),
                                                      Value::number(b.rate), Value::number(b.difference, 0, 2)}));
    return out;
  });
}

}  // namespace goods
