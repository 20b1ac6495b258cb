// Persons: contacts and employees of firms, private clients, delegates;
// their window (alone or with the persons of one firm), the check VF_PER,
// the pick list and the listings.
#pragma once

#include <string>

#include "frame/entity.h"

namespace partners {

using xb::Runtime;
using xb::Value;

const frame::Entity& perEntity(Runtime& rt);

bool vfPer(Runtime& rt, const std::string& code, std::string* name = nullptr, int* version = nullptr);

// OP_PER: "V", "E", "A" one person, "firm" the persons of the current firm, else the browse.
bool opPer(Runtime& rt, const std::string& mode);
bool opPer(Runtime& rt, const std::string& mode, const std::string& arg);  // arg "o": add a copy
bool hlpPer(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
            bool partnerMode);

// The complete list of the persons the browse shows (PER_PRINT(2)).
void perCompleteList(Runtime& rt);

void registerPersons(Runtime& rt);

}  // namespace partners
