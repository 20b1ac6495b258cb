// Localities, counties and countries: their windows on the entity pattern,
// the checks VF_LOC, VF_JUD and VF_TARI, the pick lists, and the country
// line the partner forms show under a locality.
#pragma once

#include <string>

#include "frame/entity.h"

namespace partners {

using xb::Runtime;
using xb::Value;

const frame::Entity& locEntity(Runtime& rt);
const frame::Entity& judEntity(Runtime& rt);
const frame::Entity& tariEntity(Runtime& rt);

// VF_LOC: the locality of that name (padded to the field's width); its
// version and record number. The table is opened for the look-up when the
// caller has not opened it.
bool vfLoc(Runtime& rt, const std::string& name, int* version = nullptr, uint32_t* recno = nullptr);
bool vfJud(Runtime& rt, const std::string& code, std::string* name = nullptr, int* version = nullptr);
bool vfTari(Runtime& rt, const std::string& code, std::string* name = nullptr, int* version = nullptr);

// ORACUR: the time now shifted by offset hours, "hh:mm" (hour blank-padded).
std::string oraCur(Runtime& rt, int offset);

// The line under a partner's locality: country name and phone prefix, county
// name, locality phone prefix, padded to width.
std::string countryLine(Runtime& rt, const std::string& locality, int width = 38);

// The country's phone prefix of a locality ("" when unknown).
std::string countryPrefix(Runtime& rt, const std::string& locality);

bool opLoc(Runtime& rt, const std::string& mode);
bool opJud(Runtime& rt, const std::string& mode);
bool opTari(Runtime& rt, const std::string& mode);
bool hlpLoc(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);
bool hlpJud(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);
bool hlpTari(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);

// The complete lists of the localities and of the countries.
void locCompleteList(Runtime& rt);
void tariCompleteList(Runtime& rt);

void registerPlaces(Runtime& rt);

}  // namespace partners
