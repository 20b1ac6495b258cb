// Firms: the partner companies, their window (views, forms of the firm, of
// its notes and of its bank accounts), the checks VF_FIRM and VF_FIRC, the
// pick lists and the listings.
#pragma once

#include <string>

#include "frame/entity.h"
#include "partners/codes.h"

namespace partners {

using xb::Runtime;
using xb::Value;

// The firm entity of a form mode: "F" the firm, "O" its notes, "B" its bank accounts.
const frame::Entity& firmEntity(Runtime& rt, char mode = 'F');

// VF_FIRM and VF_FIRC: the firm of that code or fiscal code, its name and version.
bool vfFirm(Runtime& rt, const std::string& code, std::string* name = nullptr, int* version = nullptr);
bool vfFirc(Runtime& rt, const std::string& fiscalCode, std::string* name = nullptr, int* version = nullptr);

// The code proposed for a new firm or person: after the last one on order 1,
// passing over the codes made of nines; blank when it is taken.
std::string nextCode(Runtime& rt, const frame::Entity& e, const std::string& field);

// The firm whose fiscal code another firm holds too, with or without "RO"
// (except the record given): its code, "" when none.
std::string fiscalCodeHolder(Runtime& rt, const std::string& fiscalCode, uint32_t except);

bool opFirm(Runtime& rt, const std::string& mode, const std::string& arg);
bool hlpFirm(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             bool partnerMode, const Value& date);
bool hlpFirc(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);

// FIRM_VALCIF and Z_VALCIFEXT: the firm's fiscal code checked against its
// locality; with nameTheFirm the reason names the firm.
CifCheck firmValCif(Runtime& rt, const std::string& code, bool nameTheFirm);

// Z_VALCIFCIF: a fiscal code checked for a partner of that locality.
CifCheck valCifCif(Runtime& rt, const std::string& code, const std::string& locality);

// The complete list of the firms the browse shows (FIRM_PRINT(2)).
void firmCompleteList(Runtime& rt);

void registerFirms(Runtime& rt);

}  // namespace partners
