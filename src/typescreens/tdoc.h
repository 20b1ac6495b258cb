// The screen "Tipuri de documente": the entity, its sections and the
// operations on them, shared by the browse and the section editor.
#pragma once

#include <string>
#include <vector>

#include "frame/entity.h"

namespace typescreens {

using xb::Runtime;
using xb::Value;

// A section of a type's template memo.
struct TypeSection {
  const char* entry;         // in the sectioned memo
  const char* group;         // the menu's group
  const char* text;          // the menu's text
  int okPos;                 // its flag in OK (1-based), 0 none
  const char* models;        // "A", "AZ" (every letter), " A" (blank and "A")
  const char* exportSuffix;  // of the exported file, "" none
  const char* exportKind;    // of the log text
};
const std::vector<TypeSection>& typeSections();
bool modelHas(const TypeSection& s, const std::string& model);

const frame::Entity& tdocEntity(Runtime& rt);

// The operations of the screen on the current record.
void editSection(Runtime& rt, const TypeSection& s, bool edit);
// A new text of the section checked, its flag set and the record saved.
void storeSection(Runtime& rt, const TypeSection& s, const std::string& text);
void storeSection(Runtime& rt, const TypeSection& s, const std::string& text, const std::string& logText);
// The length of a form field: the number after its type letter, up to the
// decimal point; the name's length + 2 without a type.
int fieldLength(const std::string& type, const std::string& name);
void editPageFormat(Runtime& rt, bool edit);
void toggleOpen(Runtime& rt);
// Export writes the section to a text file in the temporary directory; import
// reads one the user names, checks it as after an edit and stores it.
void exportSection(Runtime& rt, const TypeSection& s);
void importSection(Runtime& rt, const TypeSection& s);
bool deleteType(Runtime& rt);
// The listings: the current type whole, the posting formulas of the types the browse shows.
void listType(Runtime& rt);
void listPostingFormulas(Runtime& rt);
// The record's journal exists and is this application's (the commands beep otherwise).
bool typeUsable(Runtime& rt);

}  // namespace typescreens
