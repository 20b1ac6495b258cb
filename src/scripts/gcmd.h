// General commands: named scripts kept in table gcmd, looked up by code,
// with named sections, an open-command state that nests, and the listing
// of commands by code prefix.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace scripts {

using xb::Runtime;
using xb::Value;

struct GcmdEntry {
  std::string code, name;
  std::vector<std::string> explanations;  // four lines, right-trimmed
  std::string kind;                       // "e" whole command, "w" WHEN/EXECUTE pair
};

// Opens a command (pushing the one already open). Without a gcmd table the
// command is built from the arguments. False when no valid command has the code.
bool gcmdBegin(Runtime& rt, const std::string& code, const Value& name = {}, const Value& explanations = {},
               const Value& script = {}, const Value& ask = {}, const Value& wait = {});
// Runs the whole text (empty section) or one section. With required, a
// section that does not exist is a failure instead of an empty success.
bool gcmdRun(Runtime& rt, const std::string& section, std::string* resultCode = nullptr, bool required = false);
void gcmdEnd(Runtime& rt);
// Ends the command opened by a successful gcmdBegin when the scope ends, on an error too.
class GcmdScope {
 public:
  explicit GcmdScope(Runtime& rt) : rt_(rt) {}
  ~GcmdScope() { gcmdEnd(rt_); }
  GcmdScope(const GcmdScope&) = delete;
  GcmdScope& operator=(const GcmdScope&) = delete;

 private:
  Runtime& rt_;
};
bool gcmdExec(Runtime& rt, const std::string& code, const std::string& section = "");
// The installation has an open, valid command with the code.
bool gcmdAvailable(Runtime& rt, const std::string& code);
std::vector<GcmdEntry> gcmdList(Runtime& rt, const std::string& prefix, const std::string& defCode = "",
                                const std::string& defName = "", const std::string& defExpl = "");
// A hook of one code is listed: the code is padded to the field's width, so
// that a longer code beginning with it ("VNOMMA" for "VNOMM") does not count.
bool gcmdListed(Runtime& rt, const std::string& code);
bool gcmdExSect(Runtime& rt, const std::string& name);
std::string gcmdGetSection(Runtime& rt, const std::string& name, int* lineOffset = nullptr);
std::string gcmdGetCmd(Runtime& rt, const Value& code);
bool gcmdIsOpen(Runtime& rt);

// The section text of a command text: after "#" + name at the start or after
// a CR LF, up to a line beginning "#SFIRSIT_". Empty when absent.
std::string findSection(const std::string& text, const std::string& name, int* lineOffset, bool* found = nullptr);

void registerGeneralCommands(Runtime& rt);

}  // namespace scripts
