// The template runners of document types: formulas and print forms loaded
// through the callers' caches, and the checks of the section editor.
#pragma once

#include "scripts/templates/formula.h"

namespace scripts::tpl {

std::shared_ptr<CompiledFormulas> loadFormulas(Runtime& rt, const std::string& key, Language l, const Value& cache);
bool formulaExists(Runtime& rt, const std::string& key, const std::string& section, Language l, const Value& cache,
                   Value* entries);
// found: whether the type was found.
RunOutcome runFormulas(Runtime& rt, const std::string& key, const std::string& section, Language l, const Value& cache,
                       bool* found = nullptr);

std::string runForm(Runtime& rt, const std::string& key, const Value& section, const Value& cache);
bool formExists(Runtime& rt, const std::string& key, const std::string& section, const Value& cache, Value* entries,
                Value* state, int* need);

Language languageOf(const std::string& section);
bool checkFormulas(Runtime& rt, const std::string& text, const std::string& section);
bool checkForm(Runtime& rt, const std::string& form, const std::string& defsText, int tab);
bool checkDefinitions(Runtime& rt, const std::string& text, int perPage);

void registerTemplates(Runtime& rt);

}  // namespace scripts::tpl
