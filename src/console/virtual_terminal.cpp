/*
 * Plays a scripted user against a screen program in virtual time. Script text and raw terminal
 * bytes both become events stamped with a time and put in one queue; read_event hands them out by
 * moving the clock forward, not by waiting. Two clocks run side by side: script_time_ is when the
 * next queued event arrives, now_ is the time the program sees. The text and attribute readers
 * work on shown_, the copy made by present(), so a change to the screen is visible to them only
 * after the next present().
 */
#include "console/virtual_terminal.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "console/keys.h"

namespace con {

// decoder_ is built from *cp_, so cp_ must stay declared before it in the class: members are
// initialised in declaration order.
VirtualTerminal::VirtualTerminal(int rows, int cols)
    : rows_(rows), cols_(cols), cp_(&codepage(852)), shown_(rows, cols), decoder_(*cp_) {}

void VirtualTerminal::queue(const Event& e, int rows, int cols) {
  // The script clock is first pulled up to now_, so input queued after the program has spent time
  // is not stamped in the past.
  script_time_ = std::max(script_time_, now_);
  queue_.push_back(Pending{e, script_time_, rows, cols});
}

void VirtualTerminal::push(const Event& e) { queue(e); }

void VirtualTerminal::type_bytes(std::string_view bytes) {
  script_time_ = std::max(script_time_, now_);
  for (const Event& e : decoder_.decode(bytes, script_time_)) queue(e);
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// "5,10" -> {5, 10}; "0.5" -> {0.5}
std::vector<double> numbers(std::string_view s) {
  std::vector<double> out;
  while (!(s = trim(s)).empty()) {
    const size_t comma = s.find(',');
    std::string part(trim(s.substr(0, comma)));
    size_t used = 0;
    // stod throws std::invalid_argument on an empty part, as in ",5"; "5x" is read up to the 5,
    // and the count of characters used gives it away.
    out.push_back(std::stod(part, &used));
    if (used != part.size()) throw std::invalid_argument("bad number in script: " + part);
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return out;
}

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void VirtualTerminal::type(std::string_view script) {
  while (!script.empty()) {
    if (script.substr(0, 2) == "{{") {
      queue(Event{'{'});
      script.remove_prefix(2);
      continue;
    }
    if (script[0] == '{') {
      const size_t close = script.find('}');
      if (close == std::string_view::npos) throw std::invalid_argument("unclosed { in script");
      const std::string_view item = trim(script.substr(1, close - 1));
      script.remove_prefix(close + 1);
      // The whole item is tried as a name before it is cut at a blank. Resize and mouse keys are
      // passed over, as they need the two numbers read below.
      if (auto whole = key::key_from_name(item); whole && *whole != key::Resize && !key::is_mouse(*whole)) {
        queue(Event{*whole});  // names may hold blanks: "Shift F1"
        continue;
      }
      const size_t space = item.find(' ');
      const std::string_view name = item.substr(0, space);
      const std::string_view args = space == std::string_view::npos ? std::string_view() : item.substr(space + 1);
      if (iequal(name, "Wait")) {
        auto n = numbers(args);
        if (n.size() != 1) throw std::invalid_argument("{Wait seconds}");
        wait(n[0]);
        continue;
      }
      auto code = key::key_from_name(name);
      if (!code) throw std::invalid_argument("unknown key in script: " + std::string(name));
      if (*code == key::Resize || key::is_mouse(*code)) {
        auto n = numbers(args);
        if (n.size() != 2) throw std::invalid_argument("{" + std::string(name) + " row,col}");
        const int a = static_cast<int>(n[0]), b = static_cast<int>(n[1]);
        if (*code == key::Resize)
          queue(Event{key::Resize}, a, b);
        else
          queue(Event{*code, a, b});
      } else {
        if (!args.empty()) throw std::invalid_argument("unexpected argument in script: " + std::string(item));
        queue(Event{*code});
      }
      continue;
    }
    const Utf8Char u = decode_utf8(script);
    // A length of zero has to end the script here: removing no bytes would repeat the loop for
    // ever.
    if (u.length == 0 || u.cp == 0xFFFD) throw std::invalid_argument("bad UTF-8 in script");
    script.remove_prefix(u.length);
    auto b = cp_->from_unicode_lossy(u.cp);
    if (!b) throw std::invalid_argument("character not in the code page");
    queue(Event{*b});
  }
}

std::optional<Event> VirtualTerminal::read_event(double timeout) {
  if (queue_.empty()) {
    // The limit is tested before the clock moves and must be exceeded. With a limit of 1 and polls
    // of 0.5 from time 0, three reads return nothing and the fourth, at 1.5, throws.
    if (timeout < 0 || (idle_limit_ > 0 && now_ - last_input_ > idle_limit_)) throw InputExhausted();
    now_ += timeout;
    return std::nullopt;
  }
  const Pending p = queue_.front();
  if (p.at > now_) {
    // After {Wait 0.5} at time 0, reads with timeout 0.2 end empty at 0.2 and 0.4; the third
    // reaches past 0.5 and gets the event at 0.5. A negative timeout jumps straight to it.
    if (timeout >= 0 && p.at > now_ + timeout) {
      now_ += timeout;
      return std::nullopt;
    }
    now_ = p.at;
  }
  queue_.pop_front();
  last_input_ = now_;
  // size() changes only when the event is delivered; shown_ keeps its old size until a present()
  // with the new one.
  if (p.event.key == key::Resize) {
    rows_ = p.rows;
    cols_ = p.cols;
  }
  return p.event;
}

void VirtualTerminal::present(const Screen& screen, const CursorState& cursor) {
  ++presents_;
  cursor_ = cursor;
  const bool all = shown_.rows() != screen.rows() || shown_.cols() != screen.cols();
  if (all) shown_.resize(screen.rows(), screen.cols());
  for (int r = 0; r < screen.rows(); ++r) {
    // Rows not marked dirty keep what an earlier present() put there, unless the size changed and
    // everything is copied.
    if (!all && !screen.row_dirty(r)) continue;
    for (int c = 0; c < screen.cols(); ++c) shown_.set(r, c, screen.at(r, c));
  }
}

void VirtualTerminal::tone(double frequency, double seconds) {
  // The start time is recorded before the clock moves on by the length of the tone.
  tones_.push_back(ToneRecord{frequency, seconds, now_});
  now_ += seconds;
}

std::string VirtualTerminal::line(int row) const { return shown_.row_text(row); }

std::string VirtualTerminal::text(int row, int col, int width) const {
  std::string bytes = shown_.row_text(row);
  // Past the end, substr would throw. Columns are cut from the code-page bytes before conversion,
  // since one character may take several bytes in UTF-8.
  if (col > static_cast<int>(bytes.size())) return {};
  bytes = bytes.substr(col, width < 0 ? std::string::npos : static_cast<size_t>(width));
  return cp_->to_utf8(bytes, true);
}

std::vector<std::string> VirtualTerminal::lines() const {
  std::vector<std::string> out;
  for (int r = 0; r < shown_.rows(); ++r) out.push_back(text(r));
  return out;
}

std::string VirtualTerminal::attrs(int row) const { return shown_.row_attrs(row); }

std::string VirtualTerminal::attr_line(int row, const std::map<Attr, char>& legend) const {
  std::string out;
  for (unsigned char a : shown_.row_attrs(row)) {
    auto it = legend.find(a);
    out += it == legend.end() ? '?' : it->second;
  }
  return out;
}

}  // namespace con
