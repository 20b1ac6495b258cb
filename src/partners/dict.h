// The dictionary: short code lists (rubrics of 12 characters, each with its
// terms and their names) that forms check codes against and offer as value
// lists, with the dictionary window, its forms and pick lists.
#pragma once

#include <string>

#include "frame/entity.h"

namespace partners {

using xb::Runtime;
using xb::Value;

// VF_DICT: the term whose rubric + first LUNG characters begin with the key
// (a rubric alone finds its first term); name and version of the term found.
bool vfDict(Runtime& rt, const std::string& key, std::string* name, int* version);
// OP_DICT: "H" the term pick list of arg, "V", "E", "A" (copy "o"), "D", or the browse.
bool opDict(Runtime& rt, const std::string& mode, const Value& arg, const std::string& copy);
// HELP_DICT: {top, left, bottom, enter block, rubric, term, clear flag}.
bool helpDict(Runtime& rt, const Value& arg);
// HLP_DICTR: the list of rubrics that pass the filter block.
bool hlpDictR(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
              const Value& filter);
// The table has the second name; the width the names take.
bool dictNden(Runtime& rt);
int dictLden(Runtime& rt);

// This application's code and name.
std::string applCode(Runtime& rt);
std::string applName(Runtime& rt);
// The term of the current record belongs to this application.
bool ofThisApplication(Runtime& rt, dbf::Table& t);
// Adds the application's code to a TIP text; false when it would not fit.
bool addApplication(std::string& tip, const std::string& code, size_t width);

// The description of the dictionary's entity.
const frame::Entity& dictEntity(Runtime& rt);
// The rubric form's description: the rubric's properties above its first term.
const frame::Entity& dictRubricEntity(Runtime& rt);

void registerDictionary(Runtime& rt);

}  // namespace partners
