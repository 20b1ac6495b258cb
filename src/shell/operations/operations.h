// The operations a table window offers on F10, named by letters and run
// through the screen's dispatcher; the installation's general commands
// attached to a table, run under an operation-log entry; and the small
// utilities the forms share: revalidation and refresh of a form's fields,
// the deletion of every record a window shows, the field viewer, the key
// reader of view forms and the bottom-line question.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/entity.h"
#include "frame/picklist.h"
#include "scripts/gcmd.h"
#include "xbase/runtime.h"

namespace shell::ops {

using xb::Runtime;
using xb::Value;

// ---- the F10 menu
// One item: its text, shortcut key (0: none) and the dispatcher's arguments.
struct OperationItem {
  std::string text;
  int key = 0;
  std::string letter, sub;
};
// The items of the letters, in the table's order; starred letters only
// when the window shows a record; the firms' table has its own V and E.
std::vector<OperationItem> operationItems(Runtime& rt, const std::string& letters, bool hasRecord,
                                          const std::string& alias);
// X_F10: runs the chosen item through X_OPBLOCK (extra: pull-down commands
// appended). False when nothing was chosen.
bool xF10(Runtime& rt, const std::string& letters, const Value& extra);
// The pop-up of pull-down commands at row 4 (1 on a short screen), its
// right edge given; the chosen command runs once it is gone.
bool runOperationsMenu(Runtime& rt, const std::string& title, Value commands, int right);
// X_MARCPDOPT: marks item n (byte 16 in its first place), blanks the others'.
std::string markOption(const Value& items, int n);

// ---- user commands attached to a table
// The pull-down commands of the open general commands whose code begins with prefix.
Value userCommandItems(Runtime& rt, const std::string& prefix, const std::string& alias, bool leadingBlank);
bool xExecieF10(Runtime& rt, const std::string& prefix, const std::string& alias, const Value& extra);
// F10_EXEC: the command run under a log entry ("w": its EXECUTE section).
Value f10Exec(Runtime& rt, const scripts::GcmdEntry& entry);
bool xXls(Runtime& rt);
Value readHlpCol(Runtime& rt, const std::string& section, const std::string& key);

// ---- forms
bool xRevalid(Runtime& rt, const Value& gets);
bool xRefresh(Runtime& rt, const Value& items);
bool mesQry(Runtime& rt, const std::string& text, const std::string& answers, std::string& answer);
int readVwk(Runtime& rt, const Value& window, const Value& zones);
bool viewCol(Runtime& rt);

// ---- deleting every record a window shows
// X_SELDELETE over the active table window: under a table lock each record
// is read again, deleted only while it still passes the window's filters,
// and logged as a single deletion is.
bool selDelete(Runtime& rt);
// The same for an entity: each record goes through the entity's own
// deletion (its references, version and log) and the run stops at the
// first one refused.
bool entityDeleteAll(Runtime& rt, const frame::Entity& e);
// F10 for an entity's browse: V, E, A, o, D and d run the pattern's operations.
frame::PickKey entityOperationsKey(const frame::Entity& e, const std::string& letters,
                                   const std::string& help = "F10        - Operatii");
// F10 of the letters over a dispatcher of the screen's own (operation letter, sub-option).
using OperationDispatch = std::function<void(Runtime&, const std::string& op, const std::string& sub)>;
frame::PickKey operationsKey(const std::string& letters, OperationDispatch dispatch,
                             const std::string& help = "F10        - Operatii");

void registerOperations(Runtime& rt);
// The registrations of the files of this folder.
void registerUserCommands(Runtime& rt);
void registerFormUtilities(Runtime& rt);
void registerSelDelete(Runtime& rt);

}  // namespace shell::ops
