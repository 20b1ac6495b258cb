// The screen: a grid of character cells, each a code-page byte and a colour
// attribute. Pure data and drawing; no device. Everything clips at the edges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/colour.h"

namespace con {

struct Cell {
  uint8_t ch = ' ';
  Attr attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Frame strings: corners and sides clockwise from the top left corner, then
// an optional fill character. Bytes of code page 852 (and 437).
inline constexpr std::string_view kFrameSingle = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr std::string_view kFrameDouble = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

class Screen {
 public:
  explicit Screen(int rows = 25, int cols = 80);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Keeps what fits of the old contents; new cells are blank.
  void resize(int rows, int cols);

  bool inside(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }
  const Cell& at(int r, int c) const { return cells_[static_cast<size_t>(r) * cols_ + c]; }
  void set(int r, int c, Cell cell);

  void write(int r, int c, std::string_view text, Attr a);
  void fill(int top, int left, int bottom, int right, Cell cell);

  // Two bytes per cell (character, attribute), row by row; cells off the
  // screen are saved as blanks so the size depends only on the rectangle.
  std::string save(int top, int left, int bottom, int right) const;
  // Puts back as many cells as data holds, row by row.
  void restore(int top, int left, int bottom, int right, std::string_view data);

  // Frame of up to 8 characters plus an optional fill; a single character
  // draws the whole frame. A box one row high or one column wide is a line.
  void box(int top, int left, int bottom, int right, std::string_view frame, Attr a);

  // v > 0 moves the contents up, h > 0 left; vacated cells become blank.
  // v == 0 and h == 0 clears the area.
  void scroll(int top, int left, int bottom, int right, int v, int h, Cell blank);

  // Rows changed since the last clear_dirty(); devices redraw only those.
  bool row_dirty(int r) const { return dirty_[r]; }
  bool any_dirty() const { return any_dirty_; }
  void clear_dirty();
  void mark_all_dirty();

  // Row r as its bytes, and as its attributes.
  std::string row_text(int r) const;
  std::string row_attrs(int r) const;

 private:
  Cell& ref(int r, int c) { return cells_[static_cast<size_t>(r) * cols_ + c]; }
  void touch(int r) {
    dirty_[r] = true;
    any_dirty_ = true;
  }
  // Clips a rectangle to the screen; false when nothing is left.
  bool clip(int& top, int& left, int& bottom, int& right) const;

  int rows_, cols_;
  std::vector<Cell> cells_;
  std::vector<bool> dirty_;
  bool any_dirty_ = true;
};

}  // namespace con
