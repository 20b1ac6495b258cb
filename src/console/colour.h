// Colour attributes (PC text mode: foreground in the low nibble, background
// in the high nibble, 16 colours each) and xBase colour strings ("W+/B").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace con {

using Attr = uint8_t;

inline constexpr Attr make_attr(int fg, int bg) { return static_cast<Attr>((fg & 0x0F) | ((bg & 0x0F) << 4)); }
inline constexpr int fg_of(Attr a) { return a & 0x0F; }
inline constexpr int bg_of(Attr a) { return (a >> 4) & 0x0F; }

// One colour pair: letters N B G BG R RB GR W (any case, any order of the
// bright marks), '+' brightens the foreground, '*' the background (the
// blink bit), U underline (blue on colour screens), I inverse (N/W), X blank
// (N/N), or numbers 0-15 ("7/0", "15/1"). A missing part is black. nullopt
// when the text is not a colour.
std::optional<Attr> parse_colour(std::string_view spec);
// Canonical text: "W/N", "GR+/B", "N/W*".
std::string colour_to_string(Attr a);

// The five colour slots of SETCOLOR.
enum class Slot { Standard = 0, Enhanced = 1, Border = 2, Background = 3, Unselected = 4 };

class ColourSet {
 public:
  static constexpr int kSlots = 5;
  ColourSet();  // "W/N,N/W,N/N,N/N,N/W"

  // SETCOLOR(text): slots separated by commas; a skipped or malformed slot
  // keeps its value; "" restores the defaults.
  void set(std::string_view text);
  std::string text() const;

  Attr get(Slot s) const { return slots_[static_cast<int>(s)]; }
  Attr get(int index) const { return slots_[static_cast<size_t>(index) % kSlots]; }
  void put(Slot s, Attr a) { slots_[static_cast<int>(s)] = a; }

 private:
  std::array<Attr, kSlots> slots_;
};

}  // namespace con
