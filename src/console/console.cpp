/*
 * Keeps a screen of cells, a cursor and colour slots in memory and shows them through a device.
 * Drawing methods alter the cells and then call changed(), which presents them at once unless
 * dispbegin() has opened a batch; in that case the outermost dispend() does it. Keys come first
 * from the typeahead queue and then from the device, and accept() tells inkey() whether to return
 * an event or go on waiting. Terminate requests and device resizes are also handled while keys are
 * read, so their callbacks run inside inkey() or nextkey().
 */
#include "console/console.h"

#include <algorithm>

#include "xbase/settings.h"

namespace con {

namespace {
constexpr double kTicksPerSecond = 18.2;
}  // namespace

// screen_ takes its size from dev_, so dev_ must stay declared before it. The device gets the code
// page before the first refresh because it does the converting.
Console::Console(std::unique_ptr<Backend> device)
    : dev_(std::move(device)), cp_(&con::codepage(852)), screen_(dev_->size().first, dev_->size().second) {
  dev_->set_codepage(*cp_);
  refresh();
}

Console::~Console() = default;

// ---------------------------------------------------------------- geometry

bool Console::setmode(int rows, int cols) {
  if (rows < 1 || cols < 1) return false;
  follow_device_ = false;
  screen_.resize(rows, cols);
  changed();
  return true;
}

void Console::follow_device_size(bool on) {
  follow_device_ = on;
  if (on) resized();
}

void Console::setpos(int row, int col) {
  cursor_.row = row;
  cursor_.col = col;
  changed();
}

int Console::setcursor() { return static_cast<int>(cursor_.shape); }

int Console::setcursor(int shape) {
  const int old = setcursor();
  cursor_.shape = static_cast<CursorShape>(std::clamp(shape, 0, 4));
  changed();
  return old;
}

// Hides the cursor in a copy only, so row() and col() still report a position outside the screen.
CursorState Console::cursor_state() const {
  CursorState s = cursor_;
  if (!screen_.inside(s.row, s.col)) s.shape = CursorShape::None;
  return s;
}

// ------------------------------------------------------------------ output

void Console::changed() {
  if (disp_count_ == 0) refresh();
}

void Console::refresh() {
  if (disp_count_ > 0) return;
  dev_->present(screen_, cursor_state());
  screen_.clear_dirty();
}

void Console::suspend() { dev_->suspend(); }

// Presents directly because refresh() does nothing inside a batch, and the screen has to come back
// even when the other program was run between dispbegin() and dispend().
void Console::resume() {
  dev_->resume();
  screen_.mark_all_dirty();
  dev_->present(screen_, cursor_state());
  screen_.clear_dirty();
}

void Console::dispend() {
  // A dispend() without a dispbegin() is ignored, so the count cannot go below zero.
  if (disp_count_ > 0 && --disp_count_ == 0) refresh();
}

Attr Console::attr_of(std::string_view colour) const {
  if (auto a = parse_colour(colour.substr(0, colour.find(',')))) return *a;
  return this->colour();
}

// One byte fills one cell, so the column advances by the byte count. Nothing wraps here: the
// column may end beyond maxcol(), where cursor_state() hides the cursor.
void Console::put_text(std::string_view text, Attr a) {
  screen_.write(cursor_.row, cursor_.col, text, a);
  cursor_.col += static_cast<int>(text.size());
  changed();
}

void Console::dispout(std::string_view text, std::optional<std::string_view> colour) {
  put_text(text, colour ? attr_of(*colour) : this->colour());
}

void Console::dispout(std::string_view text, Attr colour) { put_text(text, colour); }

void Console::say(int row, int col, std::string_view text, std::optional<std::string_view> colour) {
  // Set directly, since setpos() would present the screen once before the text is drawn.
  cursor_.row = row;
  cursor_.col = col;
  dispout(text, colour);
}

void Console::say(int row, int col, std::string_view text, Attr colour) {
  cursor_.row = row;
  cursor_.col = col;
  put_text(text, colour);
}

// Does not call changed(), so callers wrap it in dispbegin() and dispend() to get the result
// shown.
void Console::console_text(std::string_view text, Attr a) {
  const Cell blank{' ', colours_.get(Slot::Standard)};
  auto scroll_if_below = [&] {
    if (cursor_.row > maxrow()) {
      // Scrolls by the whole excess: row 26 with maxrow() 24 moves the screen up 2 rows and leaves
      // the cursor on row 24.
      screen_.scroll(0, 0, maxrow(), maxcol(), cursor_.row - maxrow(), 0, blank);
      cursor_.row = maxrow();
    }
  };
  // Console output obeys the printer-like controls; everything else is a glyph.
  for (unsigned char ch : text) {
    switch (ch) {
      case '\r':
        cursor_.col = 0;
        continue;
      case '\n':
        // LF keeps the column; only CR returns it to 0.
        ++cursor_.row;
        scroll_if_below();
        continue;
      case '\b':
        if (cursor_.col > 0) --cursor_.col;
        continue;
      case '\a':
        dev_->tone(800, 0);
        continue;
    }
    // Wrapping waits for the next glyph. On 80 columns, 80 characters leave the column at 80 on
    // the same row, so a following CR LF does not produce an empty line.
    if (cursor_.col > maxcol()) {
      cursor_.col = 0;
      ++cursor_.row;
    }
    scroll_if_below();
    screen_.set(cursor_.row, cursor_.col, Cell{ch, a});
    ++cursor_.col;
  }
}

void Console::qout(std::string_view text) {
  dispbegin();
  cursor_.col = 0;
  ++cursor_.row;
  if (cursor_.row > maxrow()) {
    screen_.scroll(0, 0, maxrow(), maxcol(), cursor_.row - maxrow(), 0, Cell{' ', colours_.get(Slot::Standard)});
    cursor_.row = maxrow();
  }
  console_text(text, colour());
  dispend();
}

void Console::qqout(std::string_view text) {
  dispbegin();
  console_text(text, colour());
  dispend();
}

void Console::cls() {
  screen_.fill(0, 0, maxrow(), maxcol(), Cell{' ', colours_.get(Slot::Standard)});
  cursor_.row = cursor_.col = 0;
  changed();
}

std::string Console::savescreen(std::optional<int> top, std::optional<int> left, std::optional<int> bottom,
                                std::optional<int> right) const {
  return screen_.save(top.value_or(0), left.value_or(0), bottom.value_or(maxrow()), right.value_or(maxcol()));
}

void Console::restscreen(std::optional<int> top, std::optional<int> left, std::optional<int> bottom,
                         std::optional<int> right, std::string_view image) {
  screen_.restore(top.value_or(0), left.value_or(0), bottom.value_or(maxrow()), right.value_or(maxcol()), image);
  changed();
}

void Console::dispbox(int top, int left, int bottom, int right, std::string_view frame, Attr colour) {
  screen_.box(top, left, bottom, right, frame, colour);
  cursor_.row = top + 1;
  cursor_.col = left + 1;
  changed();
}

void Console::dispbox(int top, int left, int bottom, int right, std::string_view frame,
                      std::optional<std::string_view> colour) {
  // With no colour given the box takes the standard slot, while dispout() takes the slot chosen by
  // colorselect().
  dispbox(top, left, bottom, right, frame, colour ? attr_of(*colour) : colours_.get(Slot::Standard));
}

void Console::dispbox(int top, int left, int bottom, int right, int kind, std::optional<std::string_view> colour) {
  dispbox(top, left, bottom, right, kind == 2 ? kFrameDouble : kFrameSingle, colour);
}

void Console::scroll(std::optional<int> top, std::optional<int> left, std::optional<int> bottom,
                     std::optional<int> right, int rows, int cols) {
  screen_.scroll(top.value_or(0), left.value_or(0), bottom.value_or(maxrow()), right.value_or(maxcol()), rows, cols,
                 Cell{' ', colours_.get(Slot::Standard)});
  changed();
}

// ----------------------------------------------------------------- colours

std::string Console::setcolor(std::string_view colours) {
  std::string old = colours_.text();
  colours_.set(colours);
  return old;
}

int Console::colorselect(int slot) {
  const int old = slot_;
  if (slot >= 0 && slot < ColourSet::kSlots) slot_ = slot;
  return old;
}

// ---------------------------------------------------------------- keyboard

void Console::keyboard(std::string_view text) {
  // Empties only this queue; input still waiting in the device stays there, unlike in
  // clear_typeahead().
  typeahead_.clear();
  for (unsigned char b : text)
    if (b) typeahead_.push_back(Event{b == ';' ? key::Enter : b});
}

void Console::stuff(std::string_view bytes) {
  for (unsigned char b : bytes)
    if (b) typeahead_.push_back(Event{b});
}

void Console::clear_typeahead() {
  typeahead_.clear();
  dev_->discard_input();
}

int Console::set_event_mask(int mask) {
  const int old = mask_;
  mask_ = mask;
  return old;
}

bool Console::set_mouse(bool on) {
  const bool old = mouse_on_;
  mouse_on_ = on;
  return old;
}

// The order matters: the cells get their new size before the callback, so it can draw to the new
// limits. The callback also runs when the size is fixed by setmode().
void Console::resized() {
  if (follow_device_) {
    auto [rows, cols] = dev_->size();
    if (rows != screen_.rows() || cols != screen_.cols()) screen_.resize(rows, cols);
  }
  screen_.mark_all_dirty();
  if (on_resize_) on_resize_(screen_.rows(), screen_.cols());
  changed();
}

bool Console::accept(const Event& e, int mask) {
  if (e.key == key::Terminate) {
    // A terminate event carries the signal number in its row field.
    if (on_terminate_) on_terminate_(e.row);
    return false;
  }
  if (e.key == key::Resize) {
    resized();
    // A resize skips the mask: resize_key_ alone decides whether the caller sees it.
    return resize_key_;
  }
  // Ctrl-L shows the screen again whole, from the cells held here, whatever
  // the device believes it shows (the program still gets the key): at the
  // device's size when that changed unannounced.
  if (e.key == key::CtrlL) {
    dev_->invalidate();
    if (dev_->size() != std::pair{screen_.rows(), screen_.cols()} && on_resize_) {
      resized();
    } else {
      screen_.mark_all_dirty();
      refresh();
    }
  }
  if (key::is_mouse(e.key)) {
    if (!mouse_on_) return false;
    // Position and buttons are recorded before the mask is tested, so mouse_row() and the others
    // stay current even for events the caller did not ask for.
    mouse_row_ = e.row;
    mouse_col_ = e.col;
    switch (e.key) {
      case key::LeftDown:
      case key::LeftDouble:
        left_down_ = true;
        break;
      case key::LeftUp:
        left_down_ = false;
        break;
      case key::RightDown:
      case key::RightDouble:
        right_down_ = true;
        break;
      case key::RightUp:
        right_down_ = false;
        break;
    }
  }
  return event_in_mask(e.key, mask);
}

int Console::inkey(std::optional<double> wait, std::optional<int> mask) {
  const int m = mask.value_or(mask_);
  const bool forever = wait && *wait == 0;
  // Fixed once, so dropped events do not lengthen the wait. With no wait, or a negative one, the
  // deadline is now and the device is asked with a timeout of 0.
  const double deadline = dev_->now() + (wait && *wait > 0 ? *wait : 0);
  refresh();
  if (wait) xb::beforeWait();
  for (;;) {
    std::optional<Event> e;
    if (!typeahead_.empty()) {
      e = typeahead_.front();
      typeahead_.pop_front();
    } else {
      const double left = forever ? -1 : std::max(0.0, deadline - dev_->now());
      e = dev_->read_event(left);
      if (!e) {
        // The device may come back empty before the time is up; keep asking until the deadline. On
        // a timeout last_ keeps the previous key.
        if (forever || dev_->now() < deadline) continue;
        return 0;
      }
    }
    // An event that accept() refuses has already left the queue and is lost, unlike in nextkey().
    if (!accept(*e, m)) continue;
    last_ = *e;
    return e->key;
  }
}

// Peeks without removing anything or changing lastkey(). Events that fail the mask are passed over
// but stay queued in order for a later inkey().
int Console::nextkey(std::optional<int> mask) {
  const int m = mask.value_or(mask_);
  for (const Event& e : typeahead_)
    if (event_in_mask(e.key, m) && (mouse_on_ || !key::is_mouse(e.key))) return e.key;
  refresh();
  // Take what the device already has into the buffer; the first that
  // passes the mask is the answer, and stays queued.
  while (auto e = dev_->read_event(0)) {
    if (e->key == key::Terminate) {
      if (on_terminate_) on_terminate_(e->row);
      continue;
    }
    if (e->key == key::Resize) {
      resized();
      if (!resize_key_) continue;
    }
    if (key::is_mouse(e->key) && !mouse_on_) continue;
    typeahead_.push_back(*e);
    if (event_in_mask(e->key, m)) return e->key;
  }
  return 0;
}

// -------------------------------------------------------------------- rest

void Console::tone(double frequency, double ticks) {
  refresh();
  // The device takes seconds: 9.1 ticks become 0.5, and a negative duration becomes 0.
  dev_->tone(frequency, std::max(0.0, ticks) / kTicksPerSecond);
}

void Console::set_codepage(const CodePage& cp) {
  // Only the address is kept, so the page must outlive the console. The cells hold bytes whose
  // characters may now differ, hence the full redraw.
  cp_ = &cp;
  dev_->set_codepage(cp);
  screen_.mark_all_dirty();
  changed();
}

void Console::sleep(double seconds) {
  refresh();
  xb::beforeWait();
  // Zero or less does not pause, but pending changes have still been shown.
  if (seconds > 0) dev_->sleep(seconds);
}

}  // namespace con
