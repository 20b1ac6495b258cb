// Small helpers for the runtime arrays the frame keeps its records in
// (windows, keys, commands, columns): making values and reading elements.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "xbase/make_value.h"
#include "xbase/value.h"

namespace frame {

// The value makers of the whole program, by their short names in the frame.
using xb::make::num;
using xb::make::str;

inline xb::Value arrayOf(std::initializer_list<xb::Value> items) {
  xb::Value a = xb::Value::newArray();
  a.arrayPtr()->items = items;
  return a;
}

// Element i (1-based) of a record, NIL when there is none.
inline const xb::Value& element(const xb::Value& rec, size_t i) {
  static const xb::Value nil;
  if (!rec.isArray() || i < 1 || rec.arrayPtr()->items.size() < i) return nil;
  return rec.arrayPtr()->items[i - 1];
}

// Sets element i (1-based), growing the record when it is shorter.
inline void setElement(const xb::Value& rec, size_t i, xb::Value v) {
  if (!rec.isArray() || i < 1) return;
  auto& it = rec.arrayPtr()->items;
  if (it.size() < i) it.resize(i);
  it[i - 1] = std::move(v);
}

// A record of a name and its value: parameter lists, company fields, path
// settings, signatories.
namespace pairItem {
inline constexpr size_t Name = 1, Value = 2;
}  // namespace pairItem

inline xb::Value pairOf(const std::string& name, xb::Value value) { return arrayOf({str(name), std::move(value)}); }

inline int intOf(const xb::Value& v, int def = 0) { return v.isNumber() ? (int)v.asInt() : def; }

inline const xb::Values& itemsOf(const xb::Value& list) {
  static const xb::Values none;
  return list.isArray() ? list.arrayPtr()->items : none;
}

// PADR: s filled to width, or cut to it.
inline std::string padded(std::string s, int width, char fill = ' ') {
  s.resize(size_t(width < 0 ? 0 : width), fill);
  return s;
}

// s behind blanks up to width; as it is when already as wide.
inline std::string alignedRight(std::string s, int width) {
  return s.size() >= size_t(width < 0 ? 0 : width) ? s : std::string(size_t(width) - s.size(), ' ') + s;
}
inline std::string alignedRight(int64_t n, int width) { return alignedRight(std::to_string(n), width); }

}  // namespace frame
