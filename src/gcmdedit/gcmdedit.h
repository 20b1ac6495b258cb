// The editor of general commands, "Comenzi si utilitare": a screen over the
// script layer's table, registered after the printing layer it uses.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace gcmdedit {

using xb::Runtime;
using xb::Value;

// OP_GCMD: "V", "A", "E", "D" on the current command, else the browse.
bool opGcmd(Runtime& rt, const std::string& mode);
// HLP_GCMD: the open commands of a prefix; the choice typed into the caller.
bool hlpGcmd(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& prefix,
             const Value& valueBlock, const Value& enterMode);

void registerGcmdEditor(Runtime& rt);

}  // namespace gcmdedit
