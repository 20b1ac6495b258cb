// Table structure: the field descriptors of a DBF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbf {

enum class FieldType : char {
  Character = 'C',
  Numeric = 'N',
  Date = 'D',
  Logical = 'L',
  Memo = 'M',
};

struct FieldDesc {
  std::string name;  // at most 10 characters; stored upper case
  FieldType type = FieldType::Character;
  uint16_t length = 0;  // C: 1..65535 (beyond 255 stored in length+decimals bytes); D 8, L 1, M 10
  uint8_t decimals = 0;

  // Filled by Table: offset of the field inside the record buffer (the deleted flag is byte 0).
  uint32_t offset = 0;
};

using Structure = std::vector<FieldDesc>;

inline FieldDesc charField(std::string name, uint16_t length) {
  return {std::move(name), FieldType::Character, length, 0};
}
inline FieldDesc numField(std::string name, uint16_t length, uint8_t decimals = 0) {
  return {std::move(name), FieldType::Numeric, length, decimals};
}
inline FieldDesc dateField(std::string name) { return {std::move(name), FieldType::Date, 8, 0}; }
inline FieldDesc logicalField(std::string name) { return {std::move(name), FieldType::Logical, 1, 0}; }
inline FieldDesc memoField(std::string name) { return {std::move(name), FieldType::Memo, 10, 0}; }

}  // namespace dbf
