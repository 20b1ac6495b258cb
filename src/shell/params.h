// Installation parameters: INI-like sections in an entry of the state
// record's sectioned memo, whose values are xBase expressions.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// One parameter line: key, "=" or ":=", expression. False for a line that
// defines nothing. The expression text is returned unevaluated.
bool parseParamLine(const std::string& line, std::string& key, std::string& expr);
// GETATOMVAL: the line rule with the expression evaluated (the empty text
// when it is empty or does not compile).
bool getAtomVal(Runtime& rt, const std::string& line, std::string& key, Value& value);
// Parses a section of a text into a pairs list {{key, value}, ...}, updating
// the keys it holds and appending the others. An empty section name parses
// the whole text.
void parseSection(Runtime& rt, const std::string& text, const std::string& section, const Value& pairs);

// Reads an entry of stat's DESCR; false when stat cannot be opened.
bool readEntry(Runtime& rt, const std::string& entry, std::string& text);
bool xparamSct(Runtime& rt, const std::string& entry, const std::string& section, const Value& pairs);
bool xparamGv(const Value& pairs, const std::string& key, Value* value);
Value xparamV(Runtime& rt, const std::string& section, const std::string& key, const Value& def);
bool xparamGdaNu(Runtime& rt, const std::string& section, const std::string& key, const Value& def);
Value xparamList(Runtime& rt, const std::string& section, const std::string& prefix);
Value xparamEv(Runtime& rt, const std::string& section, const std::string& prefix, const std::string& suffix,
               const Value& def);

// OP_XPARAM: views ("V") or edits ("E") an entry of stat's DESCR; an edit
// may go through the external editor and is saved only over the version read.
bool opXparam(Runtime& rt, const std::string& op, const std::string& entry, const Value& title);

void registerParams(Runtime& rt);
void registerParamsEditor(Runtime& rt);

}  // namespace shell
