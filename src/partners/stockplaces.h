// Stock locations (stores, warehouses) and sections (departments): their
// windows on the entity pattern, the checks VF_GEST and VF_SECT and the
// pick lists. Neither names a related record.
#pragma once

#include <string>

#include "frame/entity.h"

namespace partners {

using xb::Runtime;
using xb::Value;

const frame::Entity& gestEntity(Runtime& rt);
const frame::Entity& sectEntity(Runtime& rt);

bool vfGest(Runtime& rt, const std::string& code, std::string* name = nullptr, int* version = nullptr);
bool vfSect(Runtime& rt, const std::string& code, std::string* name = nullptr, int* version = nullptr);

// OP_GEST and OP_SECT: "V", "A", "E", "D" one record, anything else the browse.
bool opGest(Runtime& rt, const std::string& mode);
bool opSect(Runtime& rt, const std::string& mode);
// HLP_GEST; without clear the choice is typed after the field's text.
bool hlpGest(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             bool partnerMode, bool clear = true);
bool hlpSect(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             bool partnerMode);

void registerStockPlaces(Runtime& rt);

}  // namespace partners
