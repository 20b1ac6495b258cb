// Typed reads of a field descriptor (descriptors.h lays out its positions).
#pragma once

#include <string>

#include "frame/records.h"
#include "userfiles/descriptors.h"
#include "xbase/text.h"

namespace userfiles {

inline const Value& descItem(const Value& d, size_t pos) { return frame::element(d, pos + 1); }
inline std::string descText(const Value& d, size_t pos) {
  const Value& v = descItem(d, pos);
  return v.isString() ? v.asString() : std::string();
}
// The field code trimmed: the name of its buffer variable.
inline std::string descCode(const Value& d) { return xb::trimmed(descText(d, fieldDesc::Code)); }
inline std::string descKind(const Value& d) { return xb::trimmed(descText(d, fieldDesc::Kind)); }
inline int descWidth(const Value& d) { return frame::intOf(descItem(d, fieldDesc::Width)); }
inline int descDecimals(const Value& d) { return frame::intOf(descItem(d, fieldDesc::Decimals)); }
inline int descOrder(const Value& d) { return frame::intOf(descItem(d, fieldDesc::Order)); }
inline bool descOpen(const Value& d) {
  const Value& v = descItem(d, fieldDesc::Open);
  return v.isLogical() && v.asBool();
}
// The flag of window or list n (1-based) in one of the flag texts, ' ' when none.
inline char descFlag(const Value& d, size_t pos, int n) {
  const std::string f = descText(d, pos);
  return n >= 1 && size_t(n) <= f.size() ? f[size_t(n - 1)] : ' ';
}
// The storage type of the field's values: "C", "N" or "D".
inline char descStorage(const Value& d) {
  const std::string k = descKind(d);
  return k == "N" ? 'N' : k == "D" ? 'D' : 'C';
}

}  // namespace userfiles
