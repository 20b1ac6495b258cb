// Units of measure and goods groups: the two catalogues the goods point
// to, their lookups and pick lists.
#pragma once

#include <string>

#include "frame/entity.h"

namespace goods {

using xb::Runtime;
using xb::Value;

const frame::Entity& unitEntity(Runtime& rt);
// The group's description follows the table: the mark-ups exist only where it has ADCG.
const frame::Entity& groupEntity(Runtime& rt);

// VF_UMECE: the first unit, in the table's natural order, with exactly this UN/ECE code.
bool unitByEce(Runtime& rt, const std::string& code, std::string* name, int* version);

// The UN/ECE code CODN of a unit; "" when the unit is not found.
std::string unitEceOf(Runtime& rt, const std::string& unit);

// HLP_UM, or HLP_UMECE by the UN/ECE code.
bool pickUnit(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
              bool byEce);

// HLP_GRM.
bool pickGroup(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);

void registerUnits(Runtime& rt);
void registerGroups(Runtime& rt);

}  // namespace goods
