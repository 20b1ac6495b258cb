// The screens of the script layer's catalogues: journal types, document
// types and account functions, and the posting run with its entries.
#pragma once

#include <string>

#include "frame/entity.h"

namespace typescreens {

using xb::Runtime;
using xb::Value;

// OP_TJUR: "V" views the current journal, anything else runs the screen.
bool opTjur(Runtime& rt, const std::string& mode);
// HLP_TJUR: the journals; with a filter block only those it answers "D" for.
bool hlpTjur(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const Value& filter);
// HLP_TJURSEL: a journal or family beginning with start; the table stays on the choice.
bool hlpTjurSel(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& start,
                const std::string& current);
const frame::Entity& tjurEntity(Runtime& rt);
// The listing of the journals the browse shows.
void listJournals(Runtime& rt);

// OP_CNTS: "V", "A", "E", "D" on one row, anything else the screen.
bool opCnts(Runtime& rt, const std::string& mode);
bool hlpCnts(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const std::string& key, const std::string& group);

void registerAccountScreens(Runtime& rt);

// OP_TDOC: the screen of document types.
bool opTdoc(Runtime& rt);
// HLP_TDOC: the types visible for the filter journal (TDOC_VIZIBIL with the
// mode); the journal, the code and the model typed as asked.
bool hlpTdoc(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& mode,
             const std::string& filterJournal, const std::string& journal, bool typeJournal, bool typeModel);
// HLP_TDOCADD: an open type for a new document of the journal; tdoc stays on the choice.
bool hlpTdocAdd(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& journal,
                const Value& mode);
// HLP_TDOCMODEL: the models of one type; the chosen letter is typed.
bool hlpTdocModel(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& mode,
                  const std::string& journal, const std::string& code, const std::string& model);

// This application's code and its program name ("zDOLMA").
std::string applCode(Runtime& rt);
std::string applName(Runtime& rt);
// APLIC holds the code.
bool usedBy(const std::string& aplic, const std::string& code);
// APLIC with the code added (when absent) or removed.
std::string withApplication(std::string aplic, const std::string& code, bool on);
// The open journal table filtered to the journals of an application.
void restrictJournals(Runtime& rt, const std::string& code);

void registerTypeScreens(Runtime& rt);

}  // namespace typescreens
