// The VAT types screen: its three views, the rate form, the lookup and the
// pick list of types.
#pragma once

#include "frame/entity.h"

namespace goods {

using xb::Runtime;
using xb::Value;

// The description of the view (1 current rates, 2 history, 3 links).
const frame::Entity& vatEntity(Runtime& rt, int view = 1);

// VF_ICM: type + date "aaaa.ll.zz", or a prefix of it.
bool vfIcm(Runtime& rt, const std::string& key, std::string* name, int* version, std::string* level);

// HLP_ICM: with chapters, the current rows only; with a date, opened on the row in force then.
bool pickTypes(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
               const Value& length, bool chapters, const Value& date);

void registerIcm(Runtime& rt);

}  // namespace goods
