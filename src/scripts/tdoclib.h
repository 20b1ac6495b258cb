// Lookups of document types and journal types shared by the document
// screens and the template runners.
#pragma once

#include <array>
#include <string>

#include "xbase/runtime.h"

namespace scripts {

using xb::Runtime;
using xb::Value;

// The page description of a type's print forms, in stored order.
struct PageValues {
  std::array<int, 11> v{62, 96, 56, 78, 2, 4, 12, 12, 6, 6, 1};
  int textLength() const { return v[2]; }
  int textWidth() const { return v[3]; }
};
PageValues decodePageValues(const std::string& text);
std::string encodePageValues(const PageValues& p);

// Seek on order 1 of tjur (a prefix finds the first journal beginning with it).
bool vfTjur(Runtime& rt, const std::string& code, std::string* name = nullptr, int* version = nullptr);
// Whether the journal code is a leaf of the tree.
bool tjurUnivel(Runtime& rt, const std::string& code);
// The nearest existing ancestor of the code (shorter prefixes down to one
// character): whether it carries a bank account (TJUR_FATHERC), or an
// account or a currency (TJUR_FATHERM). No ancestor: false.
bool tjurFatherC(Runtime& rt, const std::string& code);
bool tjurFatherM(Runtime& rt, const std::string& code);
// The current journal is reserved by its flag (TJUR_REZ1) or because it was
// taken from another application (TJUR_REZ2).
bool tjurRez1(Runtime& rt);
bool tjurRez2(Runtime& rt);

// The type of key journal (5) + code (5) + model (1), found on the journal or
// the nearest ancestor that has it; tdoc stays on it.
bool srTdoc(Runtime& rt, const std::string& key, std::string* name = nullptr, int* version = nullptr,
            bool fromParent = false);
// Seek on order 1 of tdoc with a key of up to 11 characters.
bool vfTdoc(Runtime& rt, const std::string& key, std::string* name = nullptr, int* version = nullptr);
// Visibility of the current tdoc record for a journal (see TDOC_VIZIBIL).
bool tdocVizibil(Runtime& rt, const std::string& journal, const Value& mode);

// Fields of the current record of an open alias.
std::string fieldText(Runtime& rt, const char* alias, const char* field);

void registerDocumentTypes(Runtime& rt);

}  // namespace scripts
