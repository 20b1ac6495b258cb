// The application frame's shared state and its one exit. Every frame
// routine reaches the screen through FrameUi, which the console layer fills;
// until then (and in tests) a plain implementation stands in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace frame {

using xb::Runtime;
using xb::Value;

// What the frame needs of the screen for waits and questions.
class FrameUi {
 public:
  virtual ~FrameUi() = default;
  // Shows a text on the bottom row (the previous row is kept for restoreBottom).
  virtual void showBottom(const std::string& text) = 0;
  virtual void restoreBottom() = 0;
  // Waits up to the given seconds; true when a key cut the wait short (the key is consumed).
  virtual bool waitOrKey(double seconds) = 0;
  // The Retry/Abandon question: true for Retry.
  virtual bool retryAbandon(const std::string& text) = 0;
  // Whether a user can answer: false when there is no screen to ask on.
  virtual bool interactive() const { return true; }
  // A question with buttons: the chosen button (1-based), 0 on Esc. Nothing
  // is ever chosen unasked: without a screen that can ask, the answer is 0.
  virtual int choose(const std::string& title, const std::vector<std::string>& lines,
                     const std::vector<std::string>& buttons, int defaultButton) {
    return 0;
  }
  // An error message on the bottom line, waiting for a key.
  virtual void errorMessage(const std::string& text) { showBottom(text); }
  // The report of the program's end: its text as given (the "..." included), on
  // the bottom line once the frame has started, else in a plain alert box, until a key.
  virtual void endMessage(const std::string& text, bool error, bool started) { errorMessage(text); }
  // The lines of the end in a window of the error palette with " Continuare ".
  virtual void endWindow(const std::string& title, const std::vector<std::string>& lines) {
    choose(title, lines, {" Continuare "}, 1);
  }
  // A message window of text lines, shown until a key.
  virtual void showMessage(const std::string& title, const std::vector<std::string>& lines) {
    for (auto& l : lines)
      if (!l.empty()) {
        errorMessage(l);
        break;
      }
  }
  // One input field in a small window; false on Esc. Blind fields show no text.
  virtual bool readField(const std::string& title, const std::string& label, std::string& value, int width,
                         bool blind) {
    return false;
  }
};

// Stands in for the screen: no output, waits through the runtime's clock,
// and Abandon for every question (the answers can be scripted by tests).
class PlainUi : public FrameUi {
 public:
  explicit PlainUi(Runtime& rt) : rt_(rt) {}
  void showBottom(const std::string& text) override {
    bottom = text;
    shown.push_back(text);
  }
  void restoreBottom() override { bottom.clear(); }
  bool waitOrKey(double seconds) override;
  bool retryAbandon(const std::string& text) override;
  int choose(const std::string& title, const std::vector<std::string>& lines, const std::vector<std::string>& buttons,
             int defaultButton) override;
  void errorMessage(const std::string& text) override { shown.push_back(text); }
  // Answers come only from the scripted lists.
  bool interactive() const override { return !choices.empty(); }
  void showMessage(const std::string& title, const std::vector<std::string>& lines) override {
    messages.push_back({title, lines});
  }
  bool readField(const std::string& title, const std::string& label, std::string& value, int width,
                 bool blind) override;
  std::string bottom;
  std::vector<std::string> shown;
  std::vector<std::string> questions;
  std::vector<bool> answers;  // consumed front to back; Abandon when empty
  std::vector<int> choices;   // buttons chosen, front to back; 0 (Esc) when empty
  std::vector<std::pair<std::string, std::vector<std::string>>> messages;
  std::vector<std::string> fields;  // typed into fields, front to back; Esc when empty

 private:
  Runtime& rt_;
};

struct FrameState {
  std::unique_ptr<FrameUi> ui;
  bool started = false;
  std::string globalAccessMode = "W";
  // The last exit, for tests and the close-down of main().
  int endLevel = -1;
  std::string endMessage;
  // Lines for the plain console, printed by main() once the screen is given back.
  std::vector<std::string> consoleLines;
  // The error block in force before the frame's handler, put back at the end.
  Value previousErrorBlock;
  bool handlerInstalled = false;
  bool ending = false;    // inside the exit: a failure there is not reported again
  bool quietEnd = false;  // the exit shows nothing on the screen (asked by the system)
  // A stand-in for the bottom-line messages (tests): given each message of
  // a level before the screen, it answers true when it took it.
  std::function<bool(int level, const std::string& text)> messageStandIn;
};

// The frame's state in this runtime (created on first use with a PlainUi).
FrameState& state(Runtime& rt);
FrameUi& ui(Runtime& rt);

// Batch mode: the caller's variable ApelBat exists as a logical and is true.
bool batchMode(Runtime& rt);
// Collects a batch message line ("*** " error or "*   " warning).
void collectBatch(Runtime& rt, const std::string& line);

// An error message on the bottom line, waiting for a key (collected in batch mode).
void showError(Runtime& rt, const std::string& text);
// A warning on the bottom line, shown for the seconds given; collected in batch mode.
void showWarning(Runtime& rt, const std::string& text, double seconds);

// A line for the plain console (start and end lines, the exit report).
void consoleLine(Runtime& rt, const std::string& line);

// The program's one exit: reports, then unwinds to main() with the level.
[[noreturn]] void zEnd(Runtime& rt, int level, const std::string& message = "", const Value& lines = {});

// Registers every frame routine with the runtime.
void registerFrame(Runtime& rt);

}  // namespace frame
