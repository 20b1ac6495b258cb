/*
 * Keeps a grid of character cells in memory and records which rows have changed, so that a device
 * can redraw only those. Drawing goes through set(), which drops cells outside the grid and marks
 * a row only when a cell really differs. Rectangles are given by inclusive corners; fill and
 * scroll clip them first, while save and restore walk the whole rectangle so that their byte
 * layout does not depend on the screen edges. resize() replaces the grid and marks all rows, and
 * clear_dirty() starts a new round of change tracking.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace con {

// Starting from 0 by 0 makes resize() find no old cells to copy, so the still empty cells_ is not
// read.
Screen::Screen(int rows, int cols) : rows_(0), cols_(0) { resize(rows, cols); }

void Screen::resize(int rows, int cols) {
  if (rows < 1 || cols < 1) throw std::invalid_argument("screen size must be at least 1x1");
  std::vector<Cell> cells(static_cast<size_t>(rows) * cols);
  // at() still indexes with the old cols_ while the new vector uses the new width, so the members
  // may change only after this copy. Going from 80 to 100 columns, cell (1, 0) moves from index 80
  // to 100.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c) cells[static_cast<size_t>(r) * cols + c] = at(r, c);
  cells_ = std::move(cells);
  rows_ = rows;
  cols_ = cols;
  dirty_.assign(rows, true);
  any_dirty_ = true;
}

void Screen::set(int r, int c, Cell cell) {
  if (!inside(r, c)) return;
  Cell& dst = ref(r, c);
  if (dst == cell) return;
  dst = cell;
  touch(r);
}

void Screen::write(int r, int c, std::string_view text, Attr a) {
  if (r < 0 || r >= rows_) return;
  for (size_t i = 0; i < text.size(); ++i) {
    // A negative start column cuts off the head of the text: at c = -2, "ABCD" puts C in column 0
    // and D in column 1.
    const long col = static_cast<long>(c) + static_cast<long>(i);
    if (col >= cols_) break;
    if (col >= 0) set(r, static_cast<int>(col), Cell{static_cast<uint8_t>(text[i]), a});
  }
}

bool Screen::clip(int& top, int& left, int& bottom, int& right) const {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, rows_ - 1);
  right = std::min(right, cols_ - 1);
  return top <= bottom && left <= right;
}

void Screen::fill(int top, int left, int bottom, int right, Cell cell) {
  if (!clip(top, left, bottom, right)) return;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) set(r, c, cell);
}

std::string Screen::save(int top, int left, int bottom, int right) const {
  std::string out;
  if (top > bottom || left > right) return out;
  out.reserve(static_cast<size_t>(bottom - top + 1) * (right - left + 1) * 2);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const Cell cell = inside(r, c) ? at(r, c) : Cell{};
      out += static_cast<char>(cell.ch);
      out += static_cast<char>(cell.attr);
    }
  return out;
}

void Screen::restore(int top, int left, int bottom, int right, std::string_view data) {
  size_t i = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, i += 2) {
      // Data that runs out, or ends in an odd byte, stops the restore and leaves the remaining
      // cells as they are.
      if (i + 1 >= data.size()) return;
      set(r, c, Cell{static_cast<uint8_t>(data[i]), static_cast<Attr>(data[i + 1])});
    }
}

void Screen::box(int top, int left, int bottom, int right, std::string_view frame, Attr a) {
  if (top > bottom || left > right || frame.empty()) return;
  uint8_t f[8];
  // A short frame repeats its last character: "+-" gives + for the top left corner and - for the
  // other seven pieces.
  for (size_t i = 0; i < 8; ++i) f[i] = static_cast<uint8_t>(frame[std::min(i, frame.size() - 1)]);
  enum { TL, T, TR, R, BR, B, BL, L };
  auto put = [&](int r, int c, uint8_t ch) { set(r, c, Cell{ch, a}); };

  if (top == bottom) {
    for (int c = left; c <= right; ++c) put(top, c, f[T]);
    return;
  }
  if (left == right) {
    for (int r = top; r <= bottom; ++r) put(r, left, f[L]);
    return;
  }
  // Only the visible part is walked, so huge boxes cost nothing.
  const int c0 = std::max(left + 1, 0), c1 = std::min(right - 1, cols_ - 1);
  const int r0 = std::max(top + 1, 0), r1 = std::min(bottom - 1, rows_ - 1);
  put(top, left, f[TL]);
  for (int c = c0; c <= c1; ++c) put(top, c, f[T]);
  put(top, right, f[TR]);
  for (int r = r0; r <= r1; ++r) {
    put(r, left, f[L]);
    put(r, right, f[R]);
  }
  put(bottom, left, f[BL]);
  for (int c = c0; c <= c1; ++c) put(bottom, c, f[B]);
  put(bottom, right, f[BR]);
  // Only a ninth character fills the interior; without it the cells inside the frame keep their
  // contents.
  if (frame.size() >= 9) fill(top + 1, left + 1, bottom - 1, right - 1, Cell{static_cast<uint8_t>(frame[8]), a});
}

void Screen::scroll(int top, int left, int bottom, int right, int v, int h, Cell blank) {
  if (!clip(top, left, bottom, right)) return;
  const int height = bottom - top + 1, width = right - left + 1;
  if ((v == 0 && h == 0) || std::abs(v) >= height || std::abs(h) >= width) {
    fill(top, left, bottom, right, blank);
    return;
  }
  // Walk in the direction that never reads a cell already overwritten.
  const int rstep = v >= 0 ? 1 : -1, cstep = h >= 0 ? 1 : -1;
  const int rfirst = v >= 0 ? top : bottom, rlast = v >= 0 ? bottom : top;
  const int cfirst = h >= 0 ? left : right, clast = h >= 0 ? right : left;
  for (int r = rfirst;; r += rstep) {
    for (int c = cfirst;; c += cstep) {
      // Cell (r, c) takes what lies v rows below and h columns to the right: with v = 1, row 5
      // receives row 6 and the bottom row of the area gets blanks.
      const int sr = r + v, sc = c + h;
      const bool from_inside = sr >= top && sr <= bottom && sc >= left && sc <= right;
      set(r, c, from_inside ? at(sr, sc) : blank);
      if (c == clast) break;
    }
    if (r == rlast) break;
  }
}

void Screen::clear_dirty() {
  std::fill(dirty_.begin(), dirty_.end(), false);
  any_dirty_ = false;
}

void Screen::mark_all_dirty() {
  std::fill(dirty_.begin(), dirty_.end(), true);
  any_dirty_ = true;
}

std::string Screen::row_text(int r) const {
  std::string s;
  s.reserve(cols_);
  for (int c = 0; c < cols_; ++c) s += static_cast<char>(at(r, c).ch);
  return s;
}

std::string Screen::row_attrs(int r) const {
  std::string s;
  s.reserve(cols_);
  for (int c = 0; c < cols_; ++c) s += static_cast<char>(at(r, c).attr);
  return s;
}

}  // namespace con
