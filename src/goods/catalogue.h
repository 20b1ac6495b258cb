// The maintenance pattern of the small catalogues (VAT types, units, groups,
// customs and excise positions) on the frame's entity pattern: every
// operation asks the access test with its letter first; the browse offers
// view, edit, add, delete, the listing over the browse with its count, and
// leave; and the routines scripts call are registered under the entity's
// names (OP_<E>, <E>_VIEW, <E>_EDIT, <E>_ADD, <E>_DELETE, <E>_PRINT).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/entity.h"
#include "output/countedlist.h"

namespace goods {

using xb::Runtime;
using xb::Value;

using output::ListingColumn;

// The access test of X_ACCESTEST for every operation of the entity.
void catalogueAccess(frame::Entity& e);
// The browse's commands: view, edit, add (with "Creare"/"Copiere" when copy
// is offered), delete, listing, leave; texts as the screen shows them.
void catalogueCommands(frame::Entity& e, const std::vector<std::string>& texts, bool copy);
// A table whose records name the entity's code in one of these fields: a
// deletion is refused while one does (the whole table is read; a table the
// installation lacks, or a field it lacks, refuses nothing).
frame::EntityReference usedIn(const frame::Entity& e, const std::string& alias, const std::string& progress,
                              const std::string& refusal, std::vector<std::string> fields);

// Registers OP_<name> (mode, arg) and the operations <name>_VIEW, _EDIT,
// _ADD, _DELETE and _PRINT on the current record of the open table.
// withOpen false: the catalogue has an open routine of its own.
void registerCatalogue(Runtime& rt, const std::string& name, std::function<const frame::Entity&(Runtime&)> entity,
                       bool withOpen = true);

// <name>_ALL: the catalogue's browse over the table the caller opened.
void registerBrowse(Runtime& rt, const std::string& name, const frame::Entity& (*entity)(Runtime&));

// The open routine of a catalogue, for callers in C++.
bool runCatalogue(Runtime& rt, const frame::Entity& e, const std::string& mode, const std::string& arg);

}  // namespace goods
