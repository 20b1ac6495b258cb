// Turns the bytes a terminal sends into key and mouse events: UTF-8 text
// (into code-page bytes), control bytes, the escape sequences of xterm,
// VT220, rxvt and the Linux console with their Shift/Alt/Ctrl modifiers,
// ESC as an Alt prefix, and xterm mouse reports (SGR and the older form).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/codepage.h"
#include "console/event.h"

namespace con {

class KeyDecoder {
 public:
  explicit KeyDecoder(const CodePage& cp = codepage(852)) : cp_(&cp) {}

  void set_codepage(const CodePage& cp) { cp_ = &cp; }
  // Two left (or right) presses on the same cell closer than this make a
  // double click.
  void set_double_click_time(double seconds) { double_click_ = seconds; }

  void feed(std::string_view bytes) { buf_.append(bytes); }

  // The next event from what was fed, `now` being the time the bytes came
  // (seconds, for double clicks). Without flush, an unfinished sequence is
  // kept for more bytes; with flush (the terminal stayed silent) it is
  // taken as it stands: a lone ESC is Esc, ESC O is Alt-O.
  std::optional<Event> next(double now, bool flush = false);

  // Bytes are held back waiting for the rest of a sequence.
  bool pending() const { return !buf_.empty(); }
  void reset() { buf_.clear(); }

  // Feeds bytes and takes every event, flushing at the end.
  std::vector<Event> decode(std::string_view bytes, double now = 0);

 private:
  struct Result;
  Result parse_csi(size_t at) const;  // ESC [ at buf_[at]
  Result parse_ss3(size_t at) const;  // ESC O at buf_[at]
  std::optional<Event> finish(const Result& r, double now, bool alt);
  std::optional<Event> mouse(int button, int row, int col, bool release, double now);

  const CodePage* cp_;
  std::string buf_;
  double double_click_ = 0.5;

  struct Press {
    int button = -1, row = -1, col = -1;
    double time = -1e9;
    bool was_double = false;
  } last_press_;
};

}  // namespace con
