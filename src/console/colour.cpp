/*
 * Converts colour strings to attribute bytes and back, and holds a set of five such attributes.
 * parse_colour takes the marks out, hands each side of the slash to parse_part and packs the two
 * results into one byte. ColourSet cuts its text at the commas and sends each piece through
 * parse_colour, so a piece that fails leaves its slot alone. What text() writes, set() can read,
 * which lets a caller save a setting and put it back.
 */
#include "console/colour.h"

#include <cctype>

namespace con {

namespace {

// Indexed by the colour bits parse_part sets (B 1, G 2, R 4), so "RB" must sit at 5.
constexpr std::array<std::string_view, 8> kLetters{"N", "B", "G", "BG", "R", "RB", "GR", "W"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

enum class Special { None, Underline, Inverse, Blank };

struct Part {
  int colour = 0;
  Special special = Special::None;
};

// One side of the slash, bright marks already taken out.
std::optional<Part> parse_part(std::string_view s) {
  Part p;
  if (s.empty()) return p;
  if (std::isdigit(static_cast<unsigned char>(s[0]))) {
    int n = 0;
    for (char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      n = n * 10 + (c - '0');
      // Testing after each digit also keeps n from overflowing on a long run of digits.
      if (n > 15) return std::nullopt;
    }
    p.colour = n;
    return p;
  }
  for (char c : s) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'N':
        break;
      case 'B':
        p.colour |= 1;
        break;
      case 'G':
        p.colour |= 2;
        break;
      case 'R':
        p.colour |= 4;
        break;
      case 'W':
        p.colour |= 7;
        break;
      case 'U':
        p.special = Special::Underline;
        break;
      case 'I':
        p.special = Special::Inverse;
        break;
      case 'X':
        p.special = Special::Blank;
        break;
      default:
        return std::nullopt;
    }
  }
  return p;
}

}  // namespace

std::optional<Attr> parse_colour(std::string_view spec) {
  spec = trim(spec);
  if (spec.empty()) return std::nullopt;
  bool bright = false, blink = false;
  std::string sides[2];
  int side = 0;
  for (char c : spec) {
    if (c == '+')
      bright = true;
    else if (c == '*')
      blink = true;
    else if (c == '/') {
      if (++side > 1) return std::nullopt;
    } else if (!std::isspace(static_cast<unsigned char>(c)) && c != '"' && c != '\'')
      sides[side] += c;  // quotes around a colour ("W/B") are not part of it
  }
  auto fg = parse_part(sides[0]);
  auto bg = parse_part(sides[1]);
  if (!fg || !bg) return std::nullopt;
  int f = fg->colour, b = bg->colour;
  for (Special s : {fg->special, bg->special}) {
    if (s == Special::Inverse)
      f = 0, b = 7;
    else if (s == Special::Blank)
      f = 0, b = 0;
  }
  if (fg->special == Special::Underline) f = 1;
  if (bg->special == Special::Underline) b = 1;
  // The marks go in last so that no special can erase them: "GR+/B" gives 6|8 = 14 over 1, which
  // packs to 0x1E.
  if (bright) f |= 8;
  if (blink) b |= 8;
  return make_attr(f, b);
}

std::string colour_to_string(Attr a) {
  std::string s(kLetters[fg_of(a) & 7]);
  if (fg_of(a) & 8) s += '+';
  s += '/';
  s += kLetters[bg_of(a) & 7];
  if (bg_of(a) & 8) s += '*';
  return s;
}

namespace {
constexpr std::array<Attr, ColourSet::kSlots> kDefaultSlots{0x07, 0x70, 0x00, 0x00, 0x70};
}

ColourSet::ColourSet() : slots_(kDefaultSlots) {}

void ColourSet::set(std::string_view text) {
  if (trim(text).empty()) {
    slots_ = kDefaultSlots;
    return;
  }
  for (int i = 0; i < kSlots; ++i) {
    const size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    // With "W/B,,N/W" slot 0 becomes 0x17, slot 1 is kept and slot 2 becomes 0x70; pieces beyond
    // the fifth are not read.
    if (auto a = parse_colour(part)) slots_[i] = *a;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

std::string ColourSet::text() const {
  std::string s;
  for (int i = 0; i < kSlots; ++i) {
    if (i) s += ',';
    s += colour_to_string(slots_[i]);
  }
  return s;
}

}  // namespace con
