// The general-command editor's shared routines: the record buffer and its
// exchange text, the checks of a command's code and applications, the code
// lookup, the per-station settings file and the external editor.
#pragma once

#include <string>

#include "frame/entity.h"
#include "xbase/runtime.h"

namespace gcmdedit {

using xb::Runtime;
using xb::Value;

// The entity of the gcmd table (buffer GCMD_<field>, GCMD_DESCH as "D"/"N").
const frame::Entity& gcmdEntity(Runtime& rt);
// Its buffer variables.
frame::Buffer gcmdBuf(Runtime& rt);

// The exchange text of the buffer; lines end with CR LF.
std::string expStr(Runtime& rt);
// Fills the buffer from an exchange text; false when it is not one (the
// buffer may be partly filled: callers work on a copy).
bool impStr(Runtime& rt, const std::string& text);

// The code's characters: letters A to Z, digits and "_" (a warning, not a
// refusal, when a command with it exists).
bool valCod(Runtime& rt, const std::string& code);
// Every character of the trimmed list is an application; empty passes.
bool vfAplStr(Runtime& rt, const std::string& apps);
// An open command must be alone for its code and each of its applications;
// "" when it is, else the refusal.
std::string valCodInFis(Runtime& rt);
inline constexpr const char* kSameCodeOpen = "Exista comanda deschisa cu acelasi cod si pentru aceeasi aplicatie";

// VF_GCMD: a record whose code begins with the code (the table left on it).
bool vfGcmd(Runtime& rt, const std::string& code, std::string* name = nullptr, int* version = nullptr);

// The settings file of this station: "editor", "BD", "CodAplicatie", "CodGcmd".
std::string settingsFile(Runtime& rt);
void readSettings(Runtime& rt);
std::string getSetting(Runtime& rt, const std::string& key);
// Sets the values given (NIL keeps one) and rewrites the whole file.
void writeSettings(Runtime& rt, const Value& editor, const Value& db, const Value& app, const Value& code);
// The edited command's place, for the return to it.
void rememberCommand(Runtime& rt, const std::string& code);
// SET_SEDITORE: asks the external editor (unless one is set and onlyIfUnset).
std::string setEditor(Runtime& rt, bool onlyIfUnset);

// CMD_ED: the file edited outside the program, then the settings recorded.
void cmdEd(Runtime& rt, const std::string& db, const std::string& app, const std::string& file,
           const std::string& code);
// The text edited outside the program through a work file (written in
// UTF-8, read back into the data's code page); false when it could not be.
bool editOutside(Runtime& rt, const std::string& file, std::string& text, const std::string& code);
// CMD_F1: a documentation file shown.
void cmdF1(Runtime& rt, const std::string& db, const std::string& app, const std::string& file);

void registerGcmdLib(Runtime& rt);

}  // namespace gcmdedit
