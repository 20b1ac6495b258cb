// A device for tests: input comes from a script, what was shown is read back
// as text and attributes, and time is virtual, so waits cost nothing.
//
// Script notation (UTF-8; typed text becomes console code-page bytes):
//   abc ăî          keys of those characters
//   {Enter} {F2} {Shift-F1} {Ctrl-A} {Alt-X} {Ctrl-Left}   named keys (keys.h names)
//   {537}           a key by its number
//   {LeftDown 5,10} {LeftUp 5,10} {RightDown r,c} {RightUp r,c} {LeftDouble r,c}
//   {RightDouble r,c} {MouseMove r,c} {WheelUp r,c} {WheelDown r,c}   mouse at row,col
//   {Wait 0.5}      what follows arrives 0.5 s later
//   {Resize 30,100} the device becomes 30 rows by 100 columns
//   {{              a literal '{'
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/key_decoder.h"

namespace con {

struct ToneRecord {
  double frequency;
  double seconds;
  double at;  // virtual time it started
  friend bool operator==(const ToneRecord&, const ToneRecord&) = default;
};

class VirtualTerminal : public Backend {
 public:
  explicit VirtualTerminal(int rows = 25, int cols = 80);

  // --- input
  void type(std::string_view script);  // throws std::invalid_argument on a bad {...}
  void push(const Event& e);
  // Raw terminal bytes, decoded as the terminal would (at the script time).
  void type_bytes(std::string_view bytes);
  // Later input arrives this much later.
  void wait(double seconds) { script_time_ = std::max(script_time_, now_) + seconds; }
  size_t pending() const { return queue_.size(); }
  // With a limit, a read that finds no input once this much virtual time
  // has passed since the last input throws InputExhausted, as a read without
  // a timeout does: a screen polling for keys a script never gives ends
  // instead of waiting for ever.
  void set_idle_limit(double seconds) { idle_limit_ = seconds; }
  void set_mouse(bool present) { mouse_ = present; }

  // --- what was shown by the last present()
  std::string line(int row) const;  // code-page bytes
  // UTF-8 of what is on the glass: columns [col, col + width), all by default.
  std::string text(int row, int col = 0, int width = -1) const;
  std::vector<std::string> lines() const;  // text() of every row
  std::string attrs(int row) const;        // attribute bytes
  // One character per cell from legend (attribute -> character); others are '?'.
  std::string attr_line(int row, const std::map<Attr, char>& legend) const;
  Cell cell(int row, int col) const { return shown_.at(row, col); }
  const CursorState& cursor() const { return cursor_; }
  int presents() const { return presents_; }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  const std::string& title() const { return title_; }
  double time() const { return now_; }

  // --- Backend
  std::pair<int, int> size() const override { return {rows_, cols_}; }
  void present(const Screen& screen, const CursorState& cursor) override;
  std::optional<Event> read_event(double timeout) override;
  // Script input is what the user types later, so there is nothing to drop.
  void discard_input() override {}
  double now() override { return now_; }
  void sleep(double seconds) override { now_ += std::max(0.0, seconds); }
  void tone(double frequency, double seconds) override;
  void set_title(std::string_view text) override { title_ = std::string(text); }
  void set_codepage(const CodePage& cp) override {
    cp_ = &cp;
    decoder_.set_codepage(cp);
  }
  bool has_mouse() const override { return mouse_; }

 private:
  struct Pending {
    Event event;
    double at;
    int rows = 0, cols = 0;  // for Resize
  };
  void queue(const Event& e, int rows = 0, int cols = 0);

  int rows_, cols_;
  const CodePage* cp_;
  Screen shown_;
  CursorState cursor_;
  int presents_ = 0;
  std::deque<Pending> queue_;
  KeyDecoder decoder_;
  double now_ = 0, script_time_ = 0;
  double idle_limit_ = 0, last_input_ = 0;
  std::vector<ToneRecord> tones_;
  std::string title_;
  bool mouse_ = true;
};

}  // namespace con
