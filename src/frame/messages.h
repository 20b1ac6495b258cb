// Bottom-line messages (information, warning, error), the one-letter
// question, the sound signals, and batch mode, in which warnings and errors
// are collected instead of shown.
#pragma once

#include <optional>
#include <string>

#include "xbase/runtime.h"

namespace frame {

using xb::Runtime;
using xb::Value;

enum MessageLevel { kInfo = 0, kWarning = 1, kError = 2 };

// Shows a message on the bottom row; wait none leaves it there and answers
// " ", otherwise waits (0 for ever) and answers the key's character.
std::string bottomMessage(Runtime& rt, int level, const std::string& text, std::optional<double> wait);

// Only the screen part: the text as given in the colour of its level, the
// signal, and with a wait the key (the row put back afterwards).
std::string screenMessage(Runtime& rt, int level, const std::string& text, std::optional<double> wait);

// The question with one-letter answers; true when accepted (answer set).
bool askQuestion(Runtime& rt, const std::string& question, const std::string& answers, std::string& answer);

// Signals; silent (or BEEP=OFF) pauses 0.1 s for a key instead of a tone.
void beepKey(Runtime& rt, bool silent = false);
void beepWarning(Runtime& rt, bool silent = false);
void beepError(Runtime& rt, bool silent = false);

// Batch mode. setBatch answers the previous batch flag.
bool setBatch(Runtime& rt, const Value& batch, const Value& stopOnError, const Value& action);
bool stopOnError(Runtime& rt);
// The collected lines (one live array).
Value batchList(Runtime& rt);
// 0 nothing collected, 1 an error line, 2 warnings only.
int errBat(Runtime& rt);

void registerMessages(Runtime& rt);

}  // namespace frame
