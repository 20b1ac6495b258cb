/*
 * Takes events one at a time off the front of the buffer that feed() fills. next() looks at the
 * first bytes and, for an escape sequence, has parse_csi or parse_ss3 measure and interpret it
 * without consuming it; next() then erases the reported length and finish() turns the result into
 * an event. Mouse reports go on to mouse(), which remembers the last press to find double clicks.
 * A complete sequence that stands for no key is swallowed and the loop goes on. Callers feed
 * bytes, call next() until it returns nothing, and pass flush once the terminal has gone quiet.
 */
#include "console/key_decoder.h"

#include <cstdlib>

#include "console/keys.h"

namespace con {

namespace {

constexpr unsigned char kEsc = 0x1B;

enum class Base { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, Tab, Enter, Backspace, Esc, F, Char };

struct Mods {
  bool shift = false, ctrl = false, alt = false;
};

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
Mods mods_from_param(int m) {
  // 5 gives bits 4, so Ctrl; 4 gives bits 3, so Shift and Alt. Meta counts as Alt, hence the mask
  // 10 (2 + 8).
  if (m < 2) return {};
  const int bits = m - 1;
  return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

struct Key {
  Base base;
  int n = 0;  // function key number, or the character byte
  Mods mods{};
};

// Alt wins over Ctrl when both are held, and Shift is dropped, so Shift-Up gives the plain Up
// code.
int pick(const Mods& m, int plain, int ctrl, int alt) { return m.alt ? alt : m.ctrl ? ctrl : plain; }

int code_for(const Key& k) {
  const Mods& m = k.mods;
  switch (k.base) {
    case Base::Up:
      return pick(m, key::Up, key::CtrlUp, key::AltUp);
    case Base::Down:
      return pick(m, key::Down, key::CtrlDown, key::AltDown);
    case Base::Left:
      return pick(m, key::Left, key::CtrlLeft, key::AltLeft);
    case Base::Right:
      return pick(m, key::Right, key::CtrlRight, key::AltRight);
    case Base::Home:
      return pick(m, key::Home, key::CtrlHome, key::AltHome);
    case Base::End:
      return pick(m, key::End, key::CtrlEnd, key::AltEnd);
    case Base::PgUp:
      return pick(m, key::PgUp, key::CtrlPgUp, key::AltPgUp);
    case Base::PgDn:
      return pick(m, key::PgDn, key::CtrlPgDn, key::AltPgDn);
    case Base::Ins:
      return pick(m, key::Ins, key::CtrlIns, key::AltIns);
    case Base::Del:
      return pick(m, key::Del, key::CtrlDel, key::AltDel);
    case Base::Tab:
      return m.shift && !m.ctrl && !m.alt ? key::ShiftTab : pick(m, key::Tab, key::CtrlTab, key::AltTab);
    case Base::Enter:
      return pick(m, key::Enter, key::CtrlEnter, key::AltEnter);
    case Base::Backspace:
      return pick(m, key::Backspace, key::CtrlBackspace, key::AltBackspace);
    case Base::Esc:
      return m.alt ? key::AltEsc : key::Esc;
    case Base::F:
      return key::function_key(k.n, m.alt     ? key::Mod::Alt
                                    : m.ctrl  ? key::Mod::Ctrl
                                    : m.shift ? key::Mod::Shift
                                              : key::Mod::None);
    case Base::Char: {
      const char c = static_cast<char>(k.n);
      // A 0 from alt_char or ctrl_letter moves on to the next choice, so the modifier is lost
      // rather than the character.
      if (m.alt)
        if (int a = key::alt_char(c)) return a;
      if (m.ctrl)
        if (int a = key::ctrl_letter(c)) return a;
      return k.n;
    }
  }
  return 0;
}

// Keys of "ESC [ n ~" (VT220, xterm, rxvt, Linux console). F13..F20 are
// what rxvt and the Linux console send for Shift-F3..Shift-F10.
std::optional<Key> tilde_key(int n) {
  // The numbering has gaps at 16, 22, 27 and 30, so the offset grows: 15 is F5 (15 - 10), 17 is F6
  // (17 - 11), 23 is F11 (23 - 12).
  switch (n) {
    case 1:
    case 7:
      return Key{Base::Home};
    case 2:
      return Key{Base::Ins};
    case 3:
      return Key{Base::Del};
    case 4:
    case 8:
      return Key{Base::End};
    case 5:
      return Key{Base::PgUp};
    case 6:
      return Key{Base::PgDn};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Key{Base::F, n - 10};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Key{Base::F, n - 11};
    case 23:
    case 24:
      return Key{Base::F, n - 12};
    case 25:
    case 26:
      return Key{Base::F, n - 22, {true}};
    case 28:
    case 29:
      return Key{Base::F, n - 23, {true}};
    case 31:
    case 32:
    case 33:
    case 34:
      return Key{Base::F, n - 24, {true}};
  }
  return std::nullopt;
}

// Final letters shared by "ESC [ 1 ; m X" and "ESC O X".
std::optional<Key> letter_key(char f) {
  switch (f) {
    case 'A':
      return Key{Base::Up};
    case 'B':
      return Key{Base::Down};
    case 'C':
      return Key{Base::Right};
    case 'D':
      return Key{Base::Left};
    case 'H':
      return Key{Base::Home};
    case 'F':
      return Key{Base::End};
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Key{Base::F, f - 'P' + 1};
  }
  return std::nullopt;
}

Mods merge(Mods a, Mods b) { return {a.shift || b.shift, a.ctrl || b.ctrl, a.alt || b.alt}; }

}  // namespace

// What a parser found. Done with no key, mouse report or codepoint means a complete sequence to
// swallow. Incomplete leaves length at 0; Invalid sets it to the bytes to drop, so decoding
// resumes right after them.
struct KeyDecoder::Result {
  enum State { Done, Incomplete, Invalid } state = Done;
  size_t length = 0;  // bytes of the sequence, from its ESC
  std::optional<Key> key{};
  bool is_mouse = false;
  int button = 0, row = 0, col = 0;
  bool release = false;
  int codepoint = -1;  // a character reported with modifiers (CSI u)
  Mods cp_mods{};
};

// The caller has already checked for ESC [ at buf_[at]. The buffer is only read, so an Incomplete
// sequence is simply parsed again from its start when more bytes have come.
KeyDecoder::Result KeyDecoder::parse_csi(size_t at) const {
  Result r;
  size_t i = at + 2;
  const size_t n = buf_.size();
  if (i >= n) return {Result::Incomplete};

  if (buf_[i] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (i + 1 >= n) return {Result::Incomplete};
    const char f = buf_[i + 1];
    if (f >= 'A' && f <= 'E') {
      r.key = Key{Base::F, f - 'A' + 1};
      r.length = i + 2 - at;
    } else {
      r.state = Result::Invalid;
      r.length = i + 1 - at;
    }
    return r;
  }
  if (buf_[i] == 'M') {  // older xterm mouse: ESC [ M b x y, each + 32
    if (i + 3 >= n) return {Result::Incomplete};
    r.is_mouse = true;
    r.button = static_cast<unsigned char>(buf_[i + 1]) - 32;
    // Coordinates are sent 1-based plus 32, so byte 33 is column 0.
    r.col = static_cast<unsigned char>(buf_[i + 2]) - 33;
    r.row = static_cast<unsigned char>(buf_[i + 3]) - 33;
    // Low bits 3 mean a release that doesn't name its button, unless bit 32 (motion) or 64 (wheel)
    // is set.
    r.release = (r.button & 3) == 3 && !(r.button & 96);
    r.length = i + 4 - at;
    return r;
  }

  char prefix = 0;
  if (buf_[i] == '<' || buf_[i] == '=' || buf_[i] == '>' || buf_[i] == '?') prefix = buf_[i++];
  std::vector<int> params;
  // -1 marks a parameter left empty, so p() below can tell it from a 0 that was sent.
  int value = -1;
  bool in_sub = false;  // after ':' until the next ';'
  char final = 0;
  for (;; ++i) {
    if (i >= n) return {Result::Incomplete};
    const auto c = static_cast<unsigned char>(buf_[i]);
    if (c >= '0' && c <= '9') {
      if (!in_sub) value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing int.
      if (value > 100000) value = 100000;
    } else if (c == ';') {
      params.push_back(value);
      value = -1;
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= 0x3C && c <= 0x3F) {
      // stray private marker: part of a report we ignore
    } else if (c == '$' && prefix == 0) {  // rxvt's Shift form: ESC [ 2 $
      final = '$';
      break;
    } else if (c >= 0x20 && c <= 0x2F) {
      prefix = prefix ? prefix : ' ';  // intermediates: not a key
    } else if (c >= 0x40 && c <= 0x7E) {
      final = static_cast<char>(c);
      break;
    } else {
      // A control or non-ASCII byte breaks the sequence off. It is left out of the length, so an
      // ESC here starts a sequence of its own.
      return {Result::Invalid, i - at};
    }
  }
  params.push_back(value);
  r.length = i + 1 - at;
  auto p = [&](size_t k, int def) { return k < params.size() && params[k] >= 0 ? params[k] : def; };

  // ESC [ < 0 ; 10 ; 5 M is a left press at column 9, row 4, both 0-based; with a final m it is
  // the release.
  if (prefix == '<' && (final == 'M' || final == 'm') && params.size() >= 3) {
    r.is_mouse = true;
    r.button = p(0, 0);
    r.col = p(1, 1) - 1;
    r.row = p(2, 1) - 1;
    r.release = final == 'm';
    return r;
  }
  if (prefix) return r;  // reports and private sequences: swallowed

  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      const int num = p(0, -1);
      // ESC [ 3 ^ and ESC [ 3 ; 5 ~ both come out as Ctrl-Del.
      Mods m = final == '~'   ? mods_from_param(p(1, 1))
               : final == '^' ? Mods{false, true, false}
               : final == '$' ? Mods{true, false, false}
                              : Mods{true, true, false};
      if (num == 27 && final == '~') {  // xterm modifyOtherKeys: ESC [ 27 ; m ; code ~
        r.codepoint = p(2, -1);
        r.cp_mods = m;
        return r;
      }
      // Modifiers are merged, not overwritten, because tilde_key already sets Shift for 25 to 34.
      // An unknown number leaves the key empty.
      if (auto k = tilde_key(num)) {
        k->mods = merge(k->mods, m);
        r.key = k;
      }
      return r;
    }
    case 'Z':
      r.key = Key{Base::Tab, 0, merge({true}, mods_from_param(p(1, 1)))};
      return r;
    case 'a':
    case 'b':
    case 'c':
    case 'd': {  // rxvt Shift+arrow
      static constexpr Base kArrow[] = {Base::Up, Base::Down, Base::Right, Base::Left};
      r.key = Key{kArrow[final - 'a'], 0, {true}};
      return r;
    }
    case 'u':  // ESC [ code ; m u
      r.codepoint = p(0, -1);
      r.cp_mods = mods_from_param(p(1, 1));
      return r;
    default:
      if (auto k = letter_key(final)) {
        k->mods = mods_from_param(p(1, 1));
        r.key = k;
      }
      return r;
  }
}

// Only the last number counts, since ';' starts it afresh: ESC O 1 ; 5 P ends with 5, so it is
// Ctrl-F1.
KeyDecoder::Result KeyDecoder::parse_ss3(size_t at) const {
  Result r;
  size_t i = at + 2;
  int mod = 1;
  int value = -1;
  for (;; ++i) {
    if (i >= buf_.size()) return {Result::Incomplete};
    const char c = buf_[i];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
    } else if (c == ';') {
      value = -1;
    } else {
      break;
    }
    if (i - at > 12) return {Result::Invalid, i - at};
  }
  if (value > 0) mod = value;  // old xterm: ESC O 5 P; also ESC O 1 ; 5 P
  const char f = buf_[i];
  // A control byte cannot end the sequence; it stays in the buffer and is decoded next.
  if (static_cast<unsigned char>(f) < 0x20 || f == 0x7F) return {Result::Invalid, i - at};
  r.length = i + 1 - at;
  const Mods m = mods_from_param(mod);
  if (auto k = letter_key(f)) {
    k->mods = m;
    r.key = k;
  } else if (f == 'M') {
    r.key = Key{Base::Enter, 0, m};
  } else if (f >= 'a' && f <= 'd') {  // rxvt Ctrl+arrow
    static constexpr Base kArrow[] = {Base::Up, Base::Down, Base::Right, Base::Left};
    r.key = Key{kArrow[f - 'a'], 0, {false, true, false}};
  } else if (f >= 'j' && f <= 'y') {  // application keypad
    // Runs from 'j' to 'y': 'j' is '*', 'p' is '0' and 'y' is '9'.
    static constexpr std::string_view kPad = "*+,-./0123456789";
    r.key = Key{Base::Char, kPad[f - 'j']};
  } else if (f == 'X') {
    r.key = Key{Base::Char, '='};
  }
  return r;
}

// The low two bits name the button, 32 marks motion and 64 the wheel. Wheel and motion reports
// reuse the button bits, so they must be handled before presses and releases.
std::optional<Event> KeyDecoder::mouse(int button, int row, int col, bool release, double now) {
  const int low = button & 3;
  if (button & 64) {
    if (low == 0) return Event{key::WheelUp, row, col};
    if (low == 1) return Event{key::WheelDown, row, col};
    return std::nullopt;
  }
  if (button & 32) return Event{key::MouseMove, row, col};
  if (release) {
    // The older report doesn't say which button was let go, so the last one pressed is taken;
    // before the first press that is -1 and gives no event.
    const int which = low == 3 ? last_press_.button : low;
    if (which == 0) return Event{key::LeftUp, row, col};
    if (which == 2) return Event{key::RightUp, row, col};
    return std::nullopt;
  }
  if (low != 0 && low != 2) return std::nullopt;  // middle button: unused
  // A press that completed a double click cannot start another: with the default 0.5 s, presses on
  // one cell at 0.0, 0.3 and 0.6 give down, double, down.
  const bool dbl = last_press_.button == low && !last_press_.was_double && last_press_.row == row &&
                   last_press_.col == col && now - last_press_.time <= double_click_;
  last_press_ = {low, row, col, now, dbl};
  if (low == 0) return Event{dbl ? key::LeftDouble : key::LeftDown, row, col};
  return Event{dbl ? key::RightDouble : key::RightDown, row, col};
}

// alt is true when an extra ESC came before the sequence; it is added to the modifiers the
// sequence reported itself.
std::optional<Event> KeyDecoder::finish(const Result& r, double now, bool alt) {
  if (r.is_mouse) return mouse(r.button, r.row, r.col, r.release, now);
  if (r.codepoint >= 0) {
    Mods m = r.cp_mods;
    m.alt = m.alt || alt;
    const int c = r.codepoint;
    Key k{Base::Char, c, m};
    // These codes must become named keys so that Ctrl-Enter or Shift-Tab gets its own code. With
    // Shift alone a letter is raised here: 'a' (97) becomes 'A' (65).
    if (c == 13)
      k.base = Base::Enter;
    else if (c == 9)
      k.base = Base::Tab;
    else if (c == 27)
      k.base = Base::Esc;
    else if (c == 8 || c == 127)
      k.base = Base::Backspace;
    else if (c >= 'a' && c <= 'z' && m.shift && !m.ctrl && !m.alt)
      k.n = c - 'a' + 'A';
    else if (c >= 0x80) {
      auto b = cp_->from_unicode_lossy(static_cast<char32_t>(c));
      if (!b || *b < 0x20) return std::nullopt;
      k.n = *b;
    } else if (c < 0x20) {
      return std::nullopt;
    }
    return Event{code_for(k)};
  }
  if (!r.key) return std::nullopt;
  Key k = *r.key;
  k.mods.alt = k.mods.alt || alt;
  return Event{code_for(k)};
}

// Each pass returns an event, drops input that yields none and goes on, or returns nothing to wait
// for more bytes. Consumed bytes are erased first, so the next call starts on the following key.
// With flush it never waits, so an empty result then means an empty buffer.
std::optional<Event> KeyDecoder::next(double now, bool flush) {
  while (!buf_.empty()) {
    const auto b = static_cast<unsigned char>(buf_[0]);
    if (b == kEsc) {
      if (buf_.size() == 1) {
        if (!flush) return std::nullopt;
        buf_.clear();
        return Event{key::Esc};
      }
      const auto c = static_cast<unsigned char>(buf_[1]);
      if (c == '[' || c == 'O') {
        Result r = c == '[' ? parse_csi(0) : parse_ss3(0);
        if (r.state == Result::Incomplete) {
          if (!flush) return std::nullopt;
          // Alt-O and Alt-[ look like the start of a sequence.
          const bool alt_o = buf_.size() == 2 && c == 'O';
          // An unfinished sequence reaches to the end of the buffer, so clearing it all loses no
          // later key.
          buf_.clear();
          if (alt_o) return Event{key::alt_char('O')};
          continue;
        }
        // Invalid results have a length of at least 2, so the loop still moves forward.
        buf_.erase(0, r.length);
        if (r.state == Result::Invalid) continue;
        if (auto e = finish(r, now, false)) return e;
        continue;
      }
      if (c == kEsc) {  // ESC + sequence: the Alt form of the key (rxvt)
        // Two ESC bytes may yet grow into an Alt sequence such as ESC ESC [ A, which is Alt-Up.
        if (buf_.size() == 2 && !flush) return std::nullopt;
        if (buf_.size() >= 3 && (buf_[2] == '[' || buf_[2] == 'O')) {
          Result r = buf_[2] == '[' ? parse_csi(1) : parse_ss3(1);
          if (r.state == Result::Incomplete && !flush) return std::nullopt;
          // A mouse report or a terminal's reply has no Alt form: the ESC
          // before it is the Esc key, typed as the mouse moved.
          if (r.state == Result::Done && (r.is_mouse || (!r.key && r.codepoint < 0))) {
            buf_.erase(0, 1);
            return Event{key::Esc};
          }
          if (r.state == Result::Done) {
            // The length counts from the second ESC, so the first is added.
            buf_.erase(0, 1 + r.length);
            if (auto e = finish(r, now, true)) return e;
            continue;
          }
        }
        // With no usable sequence after it, the first ESC is the Esc key, and decoding resumes at
        // the second.
        buf_.erase(0, 1);
        return Event{key::Esc};
      }
      // ESC followed by an ordinary key's byte is that key with Alt. Space and bytes from 0x80 up
      // leave this at 0.
      int alt = 0;
      if (c == 0x0D)
        alt = key::AltEnter;
      else if (c == 0x09)
        alt = key::AltTab;
      else if (c == 0x7F || c == 0x08)
        alt = key::AltBackspace;
      else if (c > 0x20 && c < 0x7F)
        alt = key::alt_char(static_cast<char>(c));
      if (alt) {
        buf_.erase(0, 2);
        return Event{alt};
      }
      buf_.erase(0, 1);  // no Alt form: Esc, then the key on its own
      return Event{key::Esc};
    }
    if (b < 0x20 || b == 0x7F) {
      buf_.erase(0, 1);
      // Bytes 8, 9 and 13 are also Ctrl-H, Ctrl-I and Ctrl-M; the named keys win.
      switch (b) {
        case 0x0D:
          return Event{key::Enter};
        case 0x09:
          return Event{key::Tab};
        case 0x08:
        case 0x7F:
          return Event{key::Backspace};
        case 0x00:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
          continue;
        default:
          // Bytes 1 to 26 follow the alphabet: 3 is CtrlA + 2, which is Ctrl-C.
          return Event{key::CtrlA - 1 + b};
      }
    }
    if (b < 0x80) {
      buf_.erase(0, 1);
      return Event{b};
    }
    const Utf8Char u = decode_utf8(buf_);
    if (u.length == 0) {
      // Length 0 means the character's remaining bytes have not come yet; a flush gives it up.
      if (!flush) return std::nullopt;
      buf_.clear();
      continue;
    }
    buf_.erase(0, u.length);
    if (u.cp == 0xFFFD) continue;
    auto byte = cp_->from_unicode_lossy(u.cp);
    // A character that maps to a control byte is dropped, so it cannot pass for a control key.
    if (byte && *byte >= 0x20 && *byte != 0x7F) return Event{*byte};
  }
  return std::nullopt;
}

// Bytes left from an earlier feed() are decoded first. Every step flushes, so a sequence split
// between two calls is not joined.
std::vector<Event> KeyDecoder::decode(std::string_view bytes, double now) {
  feed(bytes);
  std::vector<Event> out;
  while (auto e = next(now, true)) out.push_back(*e);
  return out;
}

}  // namespace con
