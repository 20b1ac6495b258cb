// The text console with xBase semantics: one screen of cells drawn through
// colour settings and a cursor, the keyboard buffer and key reader, and the
// mouse state, over a device (the terminal, or a virtual one in tests).
// Each xBase screen or keyboard function is one call here:
//
//   SETPOS/DEVPOS  setpos        ROW/COL        row, col
//   MAXROW/MAXCOL  maxrow, maxcol SETMODE       setmode
//   DISPOUT/DEVOUT dispout       @ r,c SAY      say
//   QOUT/QQOUT     qout, qqout   CLS            cls
//   SAVESCREEN     savescreen    RESTSCREEN     restscreen
//   DISPBOX        dispbox       SCROLL         scroll
//   SETCOLOR       setcolor      COLORSELECT    colorselect
//   SETCURSOR      setcursor     DISPBEGIN/END  dispbegin, dispend, dispcount
//   INKEY          inkey         NEXTKEY        nextkey
//   LASTKEY        lastkey       KEYBOARD       keyboard (push_key, stuff)
//   CLEAR TYPEAHEAD clear_typeahead  SET EVENTMASK set_event_mask
//   MROW/MCOL      mouse_row, mouse_col   MLEFTDOWN/MRIGHTDOWN, MPRESENT
//   TONE           tone          window title   set_title
//
// Text is in the console code page (852 unless changed); only the device
// converts.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/codepage.h"
#include "console/colour.h"
#include "console/event.h"
#include "console/keys.h"
#include "console/screen.h"

namespace con {

class Console {
 public:
  explicit Console(std::unique_ptr<Backend> device);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Backend& device() { return *dev_; }
  const Screen& screen() const { return screen_; }

  // --- geometry and cursor
  int maxrow() const { return screen_.rows() - 1; }
  int maxcol() const { return screen_.cols() - 1; }
  // Fixes the screen size; later device resizes no longer change it.
  bool setmode(int rows, int cols);
  // The screen follows the device's size (the default).
  void follow_device_size(bool on);

  int row() const { return cursor_.row; }
  int col() const { return cursor_.col; }
  void setpos(int row, int col);
  // SETCURSOR: returns the previous shape; 0 none .. 4 upper half.
  int setcursor();
  int setcursor(int shape);

  // --- output; a colour argument is an xBase colour string whose first
  // pair is used, or an attribute. Without it the selected colour is used.
  void dispout(std::string_view text, std::optional<std::string_view> colour = std::nullopt);
  void dispout(std::string_view text, Attr colour);
  void say(int row, int col, std::string_view text, std::optional<std::string_view> colour = std::nullopt);
  void say(int row, int col, std::string_view text, Attr colour);
  // ? and ??: console output that wraps at the right edge and scrolls at the
  // bottom; CR, LF, BS and BEL act rather than show.
  void qout(std::string_view text);
  void qqout(std::string_view text);
  void cls();

  std::string savescreen(std::optional<int> top = {}, std::optional<int> left = {}, std::optional<int> bottom = {},
                         std::optional<int> right = {}) const;
  void restscreen(std::optional<int> top, std::optional<int> left, std::optional<int> bottom, std::optional<int> right,
                  std::string_view image);

  // Frame string (8 characters, 9th fills), or 1 single line, 2 double
  // line (any other number: single). The cursor goes to top+1, left+1.
  void dispbox(int top, int left, int bottom, int right, std::string_view frame,
               std::optional<std::string_view> colour = std::nullopt);
  void dispbox(int top, int left, int bottom, int right, int kind = 1,
               std::optional<std::string_view> colour = std::nullopt);
  void dispbox(int top, int left, int bottom, int right, std::string_view frame, Attr colour);
  // Blank cells take the standard colour. Missing coordinates: the whole screen.
  void scroll(std::optional<int> top = {}, std::optional<int> left = {}, std::optional<int> bottom = {},
              std::optional<int> right = {}, int rows = 0, int cols = 0);

  // --- colours
  std::string setcolor() const { return colours_.text(); }
  std::string setcolor(std::string_view colours);  // returns the previous setting
  // Selects the slot (0 standard .. 4 unselected) used by plain output; returns the previous one.
  int colorselect(int slot);
  Attr colour() const { return colours_.get(slot_); }
  const ColourSet& colours() const { return colours_; }
  // The first pair of an xBase colour string, or the selected colour when it is not one.
  Attr attr_of(std::string_view colour) const;

  // --- refresh batching: the device is updated when the count returns to 0.
  void dispbegin() { ++disp_count_; }
  void dispend();
  int dispcount() const { return disp_count_; }
  // Shows pending changes now (outside a dispbegin/dispend pair).
  void refresh();
  // Around a program that uses the terminal itself: the device is handed
  // over, then taken back with the screen shown again as it was.
  void suspend();
  void resume();

  // --- keyboard and mouse
  // INKEY: no wait looks once and answers 0 when nothing is there, 0 waits
  // for ever, otherwise at most that many seconds. The mask defaults to
  // the event mask (all events unless changed).
  int inkey(std::optional<double> wait = std::nullopt, std::optional<int> mask = std::nullopt);
  int nextkey(std::optional<int> mask = std::nullopt);
  int lastkey() const { return last_.key; }
  void set_lastkey(int k) { last_.key = k; }
  // The last event inkey returned, with its mouse cell.
  const Event& last_event() const { return last_; }
  // KEYBOARD: empties the buffer, then queues the bytes; ';' stands for Enter.
  void keyboard(std::string_view text);
  // Appends without emptying: numeric codes (537), events, bytes as they are.
  void push_key(int code) { typeahead_.push_back(Event{code}); }
  void push_event(const Event& e) { typeahead_.push_back(e); }
  void stuff(std::string_view bytes);
  void clear_typeahead();
  int set_event_mask(int mask);
  int event_mask() const { return mask_; }

  int mouse_row() const { return mouse_row_; }
  int mouse_col() const { return mouse_col_; }
  bool mouse_left_down() const { return left_down_; }
  bool mouse_right_down() const { return right_down_; }
  bool mouse_present() const { return mouse_on_ && dev_->has_mouse(); }
  // Turns mouse events off (they are dropped) or on; returns the previous state.
  bool set_mouse(bool on);

  // --- terminal size changes: the callback runs after the screen was
  // resized; with resize_key on, inkey also returns key::Resize.
  void on_resize(std::function<void(int rows, int cols)> callback) { on_resize_ = std::move(callback); }
  void set_resize_key(bool on) { resize_key_ = on; }
  // Whether the screen's size follows the device.
  bool follows_device() const { return follow_device_; }

  // --- a request from the system to end: the callback runs where a key is
  // read (it may unwind from there); without one the request is dropped.
  void on_terminate(std::function<void(int signal)> callback) { on_terminate_ = std::move(callback); }

  // --- the rest
  // TONE(frequency, duration in 1/18.2 s ticks).
  void tone(double frequency, double ticks);
  void set_title(std::string_view text) { dev_->set_title(text); }
  const CodePage& codepage() const { return *cp_; }
  void set_codepage(const CodePage& cp);
  // Pauses without reading keys (device time: instant on the virtual device).
  void sleep(double seconds);
  double now() { return dev_->now(); }

 private:
  void changed();  // after drawing: show it unless batched
  CursorState cursor_state() const;
  void put_text(std::string_view text, Attr a);
  void console_text(std::string_view text, Attr a);
  // Handles what the console consumes itself; false when the event is dropped.
  bool accept(const Event& e, int mask);
  void resized();

  std::unique_ptr<Backend> dev_;
  const CodePage* cp_;
  Screen screen_;
  ColourSet colours_;
  int slot_ = 0;
  CursorState cursor_;
  int disp_count_ = 0;
  bool follow_device_ = true;

  std::deque<Event> typeahead_;
  Event last_{};
  int mask_ = EventAll;
  int mouse_row_ = 0, mouse_col_ = 0;
  bool left_down_ = false, right_down_ = false;
  bool mouse_on_ = true;
  bool resize_key_ = false;
  std::function<void(int, int)> on_resize_;
  std::function<void(int)> on_terminate_;
};

// Batches the drawing of one step: the device is updated once, at the end of the scope.
class DispBatch {
 public:
  explicit DispBatch(Console& c) : c_(c) { c_.dispbegin(); }
  ~DispBatch() { c_.dispend(); }
  DispBatch(const DispBatch&) = delete;
  DispBatch& operator=(const DispBatch&) = delete;

 private:
  Console& c_;
};

}  // namespace con
