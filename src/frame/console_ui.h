// The frame's waits, bottom-line texts, questions and messages on the
// console: questions in option windows, messages in message windows.
#pragma once

#include <string>
#include <vector>

#include "frame/frame.h"

namespace frame {

class ConsoleUi : public FrameUi {
 public:
  explicit ConsoleUi(Runtime& rt) : rt_(rt) {}
  void showBottom(const std::string& text) override;
  void restoreBottom() override;
  bool waitOrKey(double seconds) override;
  bool retryAbandon(const std::string& text) override;
  int choose(const std::string& title, const std::vector<std::string>& lines, const std::vector<std::string>& buttons,
             int defaultButton) override;
  void errorMessage(const std::string& text) override;
  void endMessage(const std::string& text, bool error, bool started) override;
  void endWindow(const std::string& title, const std::vector<std::string>& lines) override;
  void showMessage(const std::string& title, const std::vector<std::string>& lines) override;
  bool readField(const std::string& title, const std::string& label, std::string& value, int width,
                 bool blind) override;

 private:
  Runtime& rt_;
  bool saved_ = false;
  std::string image_;
};

// The Retry/Abandon option window: true for " Reluare ".
bool retryQuestion(Runtime& rt, const std::string& text);
// Text lines and a row of buttons in a boxed window: the button accepted
// (1-based), 0 on Esc.
int buttonQuestion(Runtime& rt, const std::string& type, const std::string& title,
                   const std::vector<std::string>& lines, const std::vector<std::string>& buttons, int defaultButton);

void registerConsoleUi(Runtime& rt);

}  // namespace frame
