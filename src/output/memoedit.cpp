/*
 * Edits a text in a screen window, with word wrap, and offers it to scripts as MEMOEDIT. The text
 * is split into lines carrying a soft flag that tells a wrap break from a real line end, and it is
 * joined again when the user saves. The loop takes fed entries first, then keys, lets an optional
 * user function override some of them, runs the action and redraws. Edits that can move wrap
 * breaks note the cursor as an offset into its paragraph, reflow the lines, then turn the offset
 * back into line and column. There is at least one line at any time, and the cursor code relies on
 * that.
 */
#include "output/memoedit.h"

#include <algorithm>

#include "console/console.h"
#include "console/keys.h"
#include "frame/screen_glue.h"
#include "frame/window.h"

namespace output {

namespace k = con::key;

namespace {

// A carriage return with the high bit set. It marks a wrap break only when a line feed follows;
// elsewhere load() keeps it as an ordinary character.
constexpr char kSoftCR = char(0x8D);

bool printable(int key) { return key >= 32 && key <= 255 && key != 127; }

// The last word start b before which the head still fits in width; the
// width itself (a cut inside a word) when no word break fits.
size_t splitPoint(std::string_view s, size_t width) {
  // With "hello world foo" and width 11 the result is 12: the blank after "world" stays on the
  // first line, past the width. Callers measure with rtrimLen, so such hanging blanks do not count
  // as overlong.
  size_t best = 0;
  size_t wordEnd = 0;  // end of the last word seen
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i - 1] != ' ') wordEnd = i;
    if (wordEnd > width) break;  // no later break can fit either
    // A break needs a word before it, so leading blanks are not split off as a line of their own.
    if (s[i - 1] == ' ' && s[i] != ' ' && wordEnd > 0) best = i;
  }
  return best > 0 ? best : width;
}

// The longest prefix of next (ending at a word start, or all of it) that
// can join line without passing the width.
size_t pullLength(const std::string& line, const std::string& next, size_t width) {
  size_t lineEnd = line.size();
  while (lineEnd > 0 && line[lineEnd - 1] == ' ') --lineEnd;
  // Trailing blanks of the line count once something follows them.
  size_t best = 0;
  size_t wordEnd = 0;
  for (size_t i = 0; i <= next.size(); ++i) {
    bool boundary = i == next.size() || (i > 0 && next[i - 1] == ' ' && next[i] != ' ');
    if (boundary) {
      // Leading blanks of next take no room until a word follows them. With line "ab ", next "cd
      // ef gh" and width 8, "cd " needs 3+2=5 and "cd ef " needs 3+5=8, but "gh" would need 11, so
      // the result is 6.
      size_t used = wordEnd == 0 ? lineEnd : line.size() + wordEnd;
      if (used > width) break;
      best = i;
    }
    if (i < next.size() && next[i] != ' ') wordEnd = i + 1;
  }
  // An empty next also gives 0, which equals its size; reflow() tests for that first and so
  // absorbs the empty line.
  return best;
}

// Editors in the order they were started, kept per runtime. It is a stack because a user function
// may call MEMOEDIT again. The pointers are not owned.
struct EditorStack {
  std::vector<MemoEditor*> running;
};

}  // namespace

size_t MemoEditor::rtrimLen(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// The order matters: the window is put right before its width serves as the default line length,
// load() needs that length, and the cursor limits need the loaded lines.
MemoEditor::MemoEditor(con::Console& c, std::string_view text, const Options& o) : c_(c), o_(o) {
  if (o_.right < o_.left) o_.right = o_.left;
  if (o_.bottom < o_.top) o_.bottom = o_.top;
  if (o_.lineLength < 1) o_.lineLength = width();
  o_.lineLength = std::min(o_.lineLength, kMaxColumn);
  load(text);
  // textRow counts from 1, textCol from 0. Row 10 with windowRow 3 gives line_ 9 and top_ 6, so
  // the cursor appears on the fourth window row.
  line_ = size_t(std::clamp<int64_t>(int64_t(o_.textRow) - 1, 0, int64_t(lines_.size()) - 1));
  col_ = std::clamp(o_.textCol, 0, maxCol());
  int wr = std::clamp(o_.windowRow, 0, rows() - 1);
  int wc = std::clamp(o_.windowCol, 0, width() - 1);
  top_ = line_ >= size_t(wr) ? line_ - size_t(wr) : 0;
  left_ = std::max(0, col_ - wc);
  keepVisible();
}

// Breaks already in the text are kept, soft ones included; short soft lines are not joined here.
// Only lines wider than the line length are cut, and only with word wrap on.
void MemoEditor::load(std::string_view text) {
  const size_t W = size_t(o_.lineLength);
  auto push = [&](std::string s, bool soft) {
    if (o_.wordWrap && rtrimLen(s) > W) {
      size_t from = 0;
      while (rtrimLen(std::string_view(s).substr(from)) > W) {
        size_t b = splitPoint(std::string_view(s).substr(from), W);
        lines_.push_back({s.substr(from, b), true});
        from += b;
      }
      s.erase(0, from);
    }
    // The pieces cut off above are soft, while the last piece keeps the break that stood in the
    // text.
    lines_.push_back({std::move(s), soft});
  };
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\r' || ch == '\n' || (ch == kSoftCR && i + 1 < text.size() && text[i + 1] == '\n')) {
      bool soft = ch == kSoftCR;
      // Skips the line feed of a two-character break, so that it does not count as a second line
      // end.
      if (ch != '\n' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      push(std::move(cur), soft);
      cur.clear();
    } else if (ch == '\t') {
      // Fills up to the next tab stop: after 5 characters with tab size 4, 4 - 5 % 4 = 3 blanks
      // lead to column 8. Without a tab size a tab becomes one blank.
      size_t n = o_.tabSize > 0 ? size_t(o_.tabSize) - cur.size() % size_t(o_.tabSize) : 1;
      cur.append(n, ' ');
    } else {
      cur += ch;
    }
  }
  // Runs unconditionally, so an empty text gives one empty line, and a text ending in a line break
  // gets an empty last line from which text() restores that break.
  push(std::move(cur), false);
}

// Rebuilds the text with soft and hard breaks told apart, so wrapping survives a reload. The last
// line gets no break. Tabs come back as the blanks load() made of them.
std::string MemoEditor::text() const {
  std::string out;
  size_t total = 0;
  for (auto& l : lines_) total += l.s.size() + 2;
  out.reserve(total);
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].s;
    if (i + 1 < lines_.size()) out += lines_[i].soft ? "\x8D\n" : "\r\n";
  }
  return out;
}

// ------------------------------------------------------------ display

void MemoEditor::keepVisible() {
  const size_t r = size_t(rows());
  if (line_ < top_) top_ = line_;
  if (line_ >= top_ + r) top_ = line_ - r + 1;
  if (col_ < left_) left_ = col_;
  if (col_ >= left_ + width()) left_ = col_ - width() + 1;
}

void MemoEditor::display() {
  keepVisible();
  c_.dispbegin();
  const size_t w = size_t(width());
  std::string row;
  for (int r = 0; r < rows(); ++r) {
    size_t i = top_ + size_t(r);
    // The row is blanked to full width first, so short lines and rows below the text overwrite
    // what was shown before.
    row.assign(w, ' ');
    if (i < lines_.size()) {
      const std::string& s = lines_[i].s;
      if (size_t(left_) < s.size()) s.copy(row.data(), std::min(w, s.size() - size_t(left_)), size_t(left_));
    }
    c_.say(o_.top + r, o_.left, row);
  }
  c_.setpos(o_.top + int(line_ - top_), o_.left + (col_ - left_));
  c_.dispend();
  drawn_ = true;
}

void MemoEditor::moveTo(size_t line, int col) {
  line_ = std::min(line, lines_.size() - 1);
  col_ = std::clamp(col, 0, maxCol());
  keepVisible();
}

// ------------------------------------------------------------ the loop

bool MemoEditor::handles(int key) const {
  // Must agree with key(): run() and applyReply() pass on only keys accepted here, so a new action
  // needs an entry in both. Editing keys count only when editing is allowed.
  switch (key) {
    case k::Up:
    case k::Down:
    case k::Left:
    case k::Right:
    case k::Home:
    case k::End:
    case k::CtrlLeft:
    case k::CtrlRight:
    case k::PgUp:
    case k::PgDn:
    case k::CtrlPgUp:
    case k::CtrlPgDn:
    case k::CtrlHome:
    case k::CtrlEnd:
    case k::Enter:
    case k::Esc:
    case k::CtrlW:
    case k::LeftDown:
    case k::LeftDouble:
      return true;
    case k::Backspace:
    case k::Del:
    case k::CtrlY:
    case k::CtrlT:
    case k::CtrlB:
    case k::Ins:
      return o_.edit;
    case k::Tab:
      return o_.edit || o_.tabSize > 0;
    default:
      return o_.edit && printable(key);
  }
}

// Keys that have a default action but are still offered to the user function first. The other
// handled keys, such as the arrows, go straight to key().
bool MemoEditor::configurable(int key) const {
  switch (key) {
    case k::CtrlY:
    case k::CtrlT:
    case k::CtrlB:
    case k::Ins:
      return o_.edit;
    case k::CtrlW:
    case k::Esc:
    case k::LeftDown:
    case k::LeftDouble:
      return true;
    default:
      return false;
  }
}

bool MemoEditor::run(const UserFunction& uf, const KeyReader& read, const PollWanted& poll) {
  Outcome out = Outcome::Continue;
  // The user function learns from the mode whether the text has been changed. Its line argument
  // counts from 1, its column from 0.
  auto mode = [&] { return changed_ ? me::UnkeyX : me::Unkey; };
  auto ask = [&](int m) { return uf(m, int(line_) + 1, col_); };
  if (uf) {
    // A user function that never answers 0 would hold the start for ever.
    for (int i = 0; i < 256 && out == Outcome::Continue; ++i) {
      int r = ask(me::Init);
      if (r == me::Default) break;
      // The key passed is 0, so a reply of me::Data types nothing at this stage.
      applyReply(r, 0, out);
    }
  }
  display();
  while (out == Outcome::Continue) {
    // Fed entries come before the keyboard, one per pass, and are not offered to the user
    // function. Data entries are typed as characters, the others run as keys.
    if (!fed_.empty()) {
      Fed f = fed_.front();
      fed_.pop_front();
      if (f.data) {
        if (o_.edit && f.key > 0 && f.key <= 255) typeChar(char(f.key));
      } else {
        out = key(f.key);
      }
      display();
      continue;
    }
    // The idle call is made only when no key is waiting. Its reply is ignored, but the function
    // may have fed entries, which must be handled before the next read.
    if (uf && c_.nextkey() == 0) {
      ask(me::Idle);
      if (!fed_.empty()) continue;
    }
    const bool polling = poll && poll();
    int key = read(polling ? std::optional<double>(0.05) : std::optional<double>(0.0));
    const size_t oldLine = line_;
    const int oldCol = col_;
    int acted = 0;  // the key whose default action ran
    current_ = key;
    if (key == 0) {
      // While polling, a read that ends without a key still asks the user function, so its reply
      // can move the cursor with no key pressed.
      if (!polling) continue;
      if (uf) {
        int r = applyReply(ask(mode()), 0, out);
        if (r >= 1 && r <= 31) acted = r;
      }
    } else if (uf && (configurable(key) || !handles(key))) {
      int r = ask(mode());
      if (r == me::Default) {
        // The local variable hides the method of the same name, hence this->.
        if (handles(key)) out = this->key(key), acted = key;
      } else {
        // Any other reply replaces the key's own action.
        applyReply(r, key, out);
        if (r >= 1 && r <= 31) acted = r;
      }
    } else if (handles(key)) {
      out = this->key(key);
      acted = key;
    }
    // The hook receives the position before the action, and is skipped when the editor is about to
    // close.
    if (out == Outcome::Continue && acted != 0 && afterKey) afterKey(acted, oldLine, oldCol);
    if (out == Outcome::Continue) display();
  }
  // Abandon gives false; the caller then has to discard the text itself, as the lines are not
  // restored.
  return out == Outcome::Save;
}

// Carries out a user function's reply. Values 1 to 31 are taken as key codes and are the only ones
// that can end the loop through out; an unknown reply changes nothing.
int MemoEditor::applyReply(int r, int key, Outcome& out) {
  if (r >= 1 && r <= 31) {
    if (handles(r)) out = this->key(r);
  } else if (r == me::Data) {
    if (o_.edit && key > 0 && key <= 255) typeChar(char(key));
  } else if (r == me::ToggleWrap) {
    // Lines already present are not rewrapped by the switch; the new setting takes effect with
    // later edits.
    o_.wordWrap = !o_.wordWrap;
  } else if (r == me::ToggleScroll) {
    scroll_ = !scroll_;
  } else if (r == me::WordRight) {
    wordRight();
  } else if (r == me::BottomRight) {
    line_ = lines_.size() - 1;
    col_ = int(rtrimLen(lines_[line_].s));
  }
  keepVisible();
  return r;
}

MemoEditor::Outcome MemoEditor::key(int key) {
  const size_t n = lines_.size();
  const int r = rows();
  // In scroll mode window and cursor move together, so the cursor keeps its place on the screen.
  // Since line_ >= top_ and col_ >= left_, testing the window edge is enough to keep both from
  // going below 0.
  if (scroll_) {
    switch (key) {
      case k::Up:
        if (top_ > 0) --top_, --line_;
        return Outcome::Continue;
      case k::Down:
        if (top_ + 1 < n) ++top_, line_ = std::min(line_ + 1, n - 1);
        return Outcome::Continue;
      case k::Left:
        if (left_ > 0) --left_, --col_;
        return Outcome::Continue;
      case k::Right:
        if (col_ < maxCol()) ++left_, ++col_;
        return Outcome::Continue;
      default:
        break;
    }
  }
  switch (key) {
    case k::Up:
      if (line_ > 0) --line_;
      break;
    case k::Down:
      if (line_ + 1 < n) ++line_;
      break;
    case k::Left:
      if (col_ > 0) --col_;
      break;
    case k::Right:
      if (col_ < maxCol()) ++col_;
      break;
    case k::Home:
      col_ = 0;
      break;
    case k::End:
      col_ = int(rtrimLen(lines_[line_].s));
      break;
    case k::CtrlLeft:
      wordLeft();
      break;
    case k::CtrlRight:
      wordRight();
      break;
    case k::PgUp:
      top_ = top_ >= size_t(r) ? top_ - size_t(r) : 0;
      line_ = line_ >= size_t(r) ? line_ - size_t(r) : 0;
      break;
    case k::PgDn: {
      // The window stops where the last page is full: 30 lines in 10 rows give 20. From top_ 15
      // and line_ 18, PgDn leads to 20 and 28.
      size_t maxTop = n > size_t(r) ? n - size_t(r) : 0;
      top_ = std::min(top_ + size_t(r), maxTop);
      line_ = std::min(line_ + size_t(r), n - 1);
      break;
    }
    case k::CtrlPgUp:
      line_ = 0;
      col_ = 0;
      break;
    case k::CtrlPgDn:
      line_ = n - 1;
      col_ = int(rtrimLen(lines_[line_].s));
      break;
    case k::CtrlHome:
      line_ = top_;
      col_ = left_;
      break;
    case k::CtrlEnd:
      line_ = std::min(top_ + size_t(r) - 1, n - 1);
      col_ = int(rtrimLen(lines_[line_].s));
      break;
    case k::Enter:
      enter();
      break;
    case k::Esc:
      return Outcome::Abandon;
    case k::CtrlW:
      return Outcome::Save;
    case k::LeftDown:
    case k::LeftDouble:
      click();
      break;
    case k::Tab:
      tab();
      break;
    default:
      if (!o_.edit) break;
      switch (key) {
        case k::Backspace:
          backspace();
          break;
        case k::Del:
          del();
          break;
        case k::CtrlY:
          deleteLine();
          break;
        case k::CtrlT:
          deleteWord();
          break;
        case k::CtrlB:
          reformParagraph();
          break;
        case k::Ins:
          o_.insert = !o_.insert;
          // Lets the caller keep the insert state beyond this editor.
          if (onInsert) onInsert(o_.insert);
          break;
        default:
          if (printable(key)) typeChar(char(key));
      }
  }
  keepVisible();
  return Outcome::Continue;
}

// ------------------------------------------------------------ editing

void MemoEditor::padTo(Line& l, int col) {
  // The cursor may stand to the right of the text; the gap is filled so that col_ is a valid
  // position in the string.
  if (l.s.size() < size_t(col)) l.s.resize(size_t(col), ' ');
}

// A line's soft flag describes the break after it, so the paragraph reaches back as long as the
// line before is soft.
size_t MemoEditor::paragraphStart(size_t i) const {
  while (i > 0 && lines_[i - 1].soft) --i;
  return i;
}

// Reflow moves characters between lines without adding or dropping one, so this count still names
// the same spot afterwards. With "hello " and "world", line two column 2 gives 6+2=8. A column
// past the line end is cut to the end.
size_t MemoEditor::cursorOffset(size_t first) const {
  size_t off = 0;
  for (size_t j = first; j < line_; ++j) off += lines_[j].s.size();
  return off + std::min(size_t(col_), lines_[line_].s.size());
}

void MemoEditor::placeCursor(size_t first, size_t off) {
  size_t j = first;
  // At the end of a wrapped line the cursor belongs to the start of the next.
  while (j + 1 < lines_.size() && lines_[j].soft && off >= lines_[j].s.size()) {
    off -= lines_[j].s.size();
    ++j;
  }
  line_ = j;
  col_ = int(std::min(off, lines_[j].s.size()));
}

// Rewraps from line i on. It may stop at the first line after through that needs no change, as the
// lines below are then unaffected; whole carries on to the end of the paragraph.
void MemoEditor::reflow(size_t i, size_t through, bool whole) {
  if (!o_.wordWrap) return;
  const size_t W = size_t(o_.lineLength);
  size_t kk = i;
  while (kk < lines_.size()) {
    Line& l = lines_[kk];
    if (rtrimLen(l.s) > W) {
      size_t b = splitPoint(l.s, W);
      std::string tail = l.s.substr(b);
      l.s.resize(b);
      if (l.soft && kk + 1 < lines_.size()) {
        // Within a paragraph the overflow goes in front of the next line, which is checked in the
        // following round and may overflow in turn.
        lines_[kk + 1].s.insert(0, tail);
      } else {
        // At a hard break the overflow needs a line of its own. It inherits the old break and the
        // shortened line becomes soft; the flag is read before the insertion, which can move the
        // lines in memory.
        bool soft = l.soft;
        l.soft = true;
        lines_.insert(lines_.begin() + std::ptrdiff_t(kk + 1), Line{std::move(tail), soft});
      }
      ++kk;
      continue;
    }
    if (l.soft && kk + 1 < lines_.size()) {
      Line& nx = lines_[kk + 1];
      size_t p = pullLength(l.s, nx.s, W);
      if (p == nx.s.size()) {
        l.s += nx.s;
        l.soft = nx.soft;
        lines_.erase(lines_.begin() + std::ptrdiff_t(kk + 1));
        // Stays on the same line, since after taking in the whole next line there may be room for
        // more.
        continue;
      }
      if (p > 0) {
        l.s.append(nx.s, 0, p);
        nx.s.erase(0, p);
        ++kk;
        continue;
      }
      if (whole) {
        ++kk;
        continue;
      }
    }
    // The edited line itself is always looked at.
    if (kk < through) {
      ++kk;
      continue;
    }
    break;
  }
}

void MemoEditor::typeChar(char ch) {
  // Without word wrap a character at the last column is dropped; with it, the reflow below makes
  // room.
  if (col_ >= maxCol() && !o_.wordWrap) return;
  Line& l = lines_[line_];
  padTo(l, col_);
  // Overwriting applies only on an existing character; at the line end the character is appended
  // in both modes.
  if (o_.insert || size_t(col_) >= l.s.size())
    l.s.insert(size_t(col_), 1, ch);
  else
    l.s[size_t(col_)] = ch;
  ++col_;
  edited();
  if (o_.wordWrap) {
    size_t first = paragraphStart(line_);
    size_t off = cursorOffset(first);
    // Starts one line higher because a shorter first word may now fit there. With width 10, "hello
    // " and "world", a blank typed after "wor" lets "wor " move up, and the cursor, at offset 10,
    // lands before "ld".
    reflow(line_ > first ? line_ - 1 : line_, line_);
    placeCursor(first, off);
  }
}

void MemoEditor::enter() {
  if (!o_.edit) {
    if (line_ + 1 < lines_.size()) ++line_;
    col_ = 0;
    return;
  }
  // In overwrite mode Enter only moves down; a new line is added just at the end of the text.
  if (!o_.insert) {
    if (line_ + 1 == lines_.size()) {
      lines_[line_].soft = false;
      lines_.push_back({"", false});
      edited();
    }
    ++line_;
    col_ = 0;
    return;
  }
  Line& l = lines_[line_];
  std::string tail = size_t(col_) < l.s.size() ? l.s.substr(size_t(col_)) : std::string();
  l.s.resize(std::min(size_t(col_), l.s.size()));
  // The tail takes over the old break, so the rest of a wrapped paragraph stays attached to it,
  // while the line above now ends hard.
  bool soft = l.soft;
  l.soft = false;
  lines_.insert(lines_.begin() + std::ptrdiff_t(line_ + 1), Line{std::move(tail), soft});
  ++line_;
  col_ = 0;
  edited();
  reflow(line_, line_);
}

void MemoEditor::backspace() {
  Line& l = lines_[line_];
  // Right of the text there is nothing to delete, so only the cursor moves.
  if (size_t(col_) > l.s.size()) {
    --col_;
    return;
  }
  size_t first = paragraphStart(line_);
  if (col_ > 0) {
    l.s.erase(size_t(col_) - 1, 1);
    --col_;
  } else if (line_ > 0) {
    size_t prev = line_ - 1;
    if (lines_[prev].soft) {
      // Behind a soft break the character before it goes, not the break.
      if (lines_[prev].s.empty()) {
        lines_.erase(lines_.begin() + std::ptrdiff_t(prev));
        col_ = 0;
      } else {
        lines_[prev].s.pop_back();
        col_ = int(lines_[prev].s.size());
      }
      line_ = prev;
    } else {
      first = paragraphStart(prev);
      col_ = int(lines_[prev].s.size());
      // Removing a hard break joins both lines, and the joined line ends the way the lower one
      // did.
      lines_[prev].s += l.s;
      lines_[prev].soft = l.soft;
      lines_.erase(lines_.begin() + std::ptrdiff_t(line_));
      line_ = prev;
    }
  } else {
    return;
  }
  edited();
  if (o_.wordWrap) {
    // The join may have linked the line to an earlier paragraph, so its start is looked up after
    // the change.
    first = paragraphStart(line_);
    size_t off = cursorOffset(first);
    reflow(line_ > first ? line_ - 1 : line_, line_);
    placeCursor(first, off);
  }
}

void MemoEditor::del() {
  Line& l = lines_[line_];
  if (size_t(col_) < l.s.size()) {
    l.s.erase(size_t(col_), 1);
  } else if (line_ + 1 < lines_.size()) {
    Line& nx = lines_[line_ + 1];
    if (l.soft) {
      if (nx.s.empty()) {
        // The flag must be copied before the erase, which destroys the line nx refers to.
        l.soft = nx.soft;
        lines_.erase(lines_.begin() + std::ptrdiff_t(line_ + 1));
      } else {
        // A soft break is not a character of the text, so Del at the end of a wrapped line removes
        // the first character of the next.
        nx.s.erase(0, 1);
      }
    } else {
      // The next line's text begins at the cursor: "ab" with the cursor at column 5 and "cd" below
      // give "ab   cd".
      padTo(l, col_);
      l.s += nx.s;
      l.soft = nx.soft;
      lines_.erase(lines_.begin() + std::ptrdiff_t(line_ + 1));
    }
  } else {
    return;
  }
  edited();
  if (o_.wordWrap) {
    size_t first = paragraphStart(line_);
    size_t off = cursorOffset(first);
    // A cursor past the end of its line stays where it stood.
    bool beyond = size_t(col_) > lines_[line_].s.size();
    reflow(line_ > first ? line_ - 1 : line_, line_);
    if (!beyond) placeCursor(first, off);
  }
}

void MemoEditor::deleteLine() {
  // The only line is emptied instead of removed, so the list does not become empty.
  if (lines_.size() == 1) {
    lines_[0] = Line{};
    col_ = 0;
    edited();
    return;
  }
  size_t d = line_;
  bool endsParagraph = !lines_[d].soft || d + 1 == lines_.size();
  lines_.erase(lines_.begin() + std::ptrdiff_t(d));
  // When the last line of a paragraph goes, the line above must take over its hard end; left soft,
  // it would run into the following paragraph.
  if (d > 0 && endsParagraph && lines_[d - 1].soft) lines_[d - 1].soft = false;
  if (line_ >= lines_.size()) line_ = lines_.size() - 1;
  edited();
}

// Removes from the cursor to the next word: at column 4 of "one two three" it takes "two " and
// leaves "one three". On a blank only the blanks go, and at the line end it acts like del().
void MemoEditor::deleteWord() {
  Line& l = lines_[line_];
  if (size_t(col_) >= l.s.size()) {
    del();
    return;
  }
  size_t j = size_t(col_);
  while (j < l.s.size() && l.s[j] != ' ') ++j;
  while (j < l.s.size() && l.s[j] == ' ') ++j;
  l.s.erase(size_t(col_), j - size_t(col_));
  edited();
  if (o_.wordWrap) {
    size_t first = paragraphStart(line_);
    size_t off = cursorOffset(first);
    reflow(line_ > first ? line_ - 1 : line_, line_);
    placeCursor(first, off);
  }
}

void MemoEditor::reformParagraph() {
  if (!o_.wordWrap) return;
  size_t first = paragraphStart(line_);
  // A copy for the comparison below, so that reforming a paragraph already in shape does not mark
  // the text as changed.
  std::vector<Line> before(lines_.begin() + std::ptrdiff_t(first), lines_.end());
  size_t oldCount = lines_.size();
  reflow(first, first, true);
  size_t j = first;
  while (j + 1 < lines_.size() && lines_[j].soft) ++j;
  // The count is tested first; only when it is equal do both ranges have the same length and can
  // be compared safely.
  if (lines_.size() != oldCount ||
      !std::equal(before.begin(), before.end(), lines_.begin() + std::ptrdiff_t(first),
                  [](const Line& a, const Line& b) { return a.s == b.s && a.soft == b.soft; }))
    edited();
  // The cursor moves on to the next paragraph, so repeated calls work down through the text.
  if (j + 1 < lines_.size()) {
    line_ = j + 1;
    col_ = 0;
  } else {
    line_ = j;
    col_ = int(rtrimLen(lines_[j].s));
  }
}

void MemoEditor::wordLeft() {
  size_t pos = std::min(size_t(col_), lines_[line_].s.size());
  // From the line start it goes on to the last word of the line above; if that line is blank, the
  // cursor stops at column 0.
  if (pos == 0) {
    if (line_ == 0) return;
    --line_;
    pos = lines_[line_].s.size();
  }
  const std::string& s = lines_[line_].s;
  while (pos > 0 && s[pos - 1] == ' ') --pos;
  while (pos > 0 && s[pos - 1] != ' ') --pos;
  col_ = int(pos);
}

void MemoEditor::wordRight() {
  const std::string& s = lines_[line_].s;
  size_t pos = size_t(col_);
  if (pos < s.size()) {
    while (pos < s.size() && s[pos] != ' ') ++pos;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    // If only trailing blanks are left, the search continues on the next line.
    if (pos < rtrimLen(s)) {
      col_ = int(pos);
      return;
    }
  }
  if (line_ + 1 >= lines_.size()) {
    col_ = int(rtrimLen(s));
    return;
  }
  ++line_;
  const std::string& t = lines_[line_].s;
  pos = 0;
  while (pos < t.size() && t[pos] == ' ') ++pos;
  col_ = int(pos);
}

void MemoEditor::tab() {
  if (o_.tabSize < 1) return;
  // The next tab stop right of the cursor: column 5 with tab size 4 gives (1+1)*4=8. Insert mode
  // adds 3 blanks there; otherwise only the cursor moves, at most to maxCol().
  int next = (col_ / o_.tabSize + 1) * o_.tabSize;
  if (!o_.edit || !o_.insert) {
    col_ = std::min(next, maxCol());
    return;
  }
  Line& l = lines_[line_];
  padTo(l, col_);
  l.s.insert(size_t(col_), size_t(next - col_), ' ');
  col_ = next;
  edited();
  if (o_.wordWrap) {
    size_t first = paragraphStart(line_);
    size_t off = cursorOffset(first);
    reflow(line_ > first ? line_ - 1 : line_, line_);
    placeCursor(first, off);
  }
}

bool MemoEditor::click() {
  int r = c_.mouse_row(), cc = c_.mouse_col();
  if (r < o_.top || r > o_.bottom || cc < o_.left || cc > o_.right) return false;
  // A click below the text selects the last line. Clicks outside the window leave the cursor
  // alone.
  line_ = std::min(top_ + size_t(r - o_.top), lines_.size() - 1);
  col_ = std::min(left_ + (cc - o_.left), maxCol());
  return true;
}

// ------------------------------------------------------------ MEMOEDIT

MemoEditor* runningEditor(xb::Runtime& rt) {
  // The innermost editor, or null when none is running.
  auto& s = rt.state<EditorStack>();
  return s.running.empty() ? nullptr : s.running.back();
}

// Registers the editor for the lifetime of this object. The destructor removes the top entry, also
// when an exception leaves the loop, so these objects must end in reverse order of creation.
RunningEditor::RunningEditor(xb::Runtime& rt, MemoEditor& e) : rt_(rt) {
  rt.state<EditorStack>().running.push_back(&e);
}
RunningEditor::~RunningEditor() { rt_.state<EditorStack>().running.pop_back(); }

void registerMemoEdit(xb::Runtime& rt) {
  rt.registerFunction("MEMOEDIT", [](xb::Runtime& rt, xb::Args& a) {
    con::Console& c = frame::console(rt);
    xb::Value original = a[0].isString() ? a[0] : xb::Value::string("");
    MemoEditor::Options o;
    o.top = int(a.integer(1, 0));
    o.left = int(a.integer(2, 0));
    o.bottom = int(a.integer(3, c.maxrow()));
    o.right = int(a.integer(4, c.maxcol()));
    o.edit = a.logical(5, true);
    o.lineLength = int(a.integer(7, o.right - o.left + 1));
    o.tabSize = int(a.integer(8, 4));
    o.textRow = int(a.integer(9, 1));
    o.textCol = int(a.integer(10, 0));
    o.windowRow = int(a.integer(11, 0));
    o.windowCol = int(a.integer(12, 0));
    o.insert = rt.settings.insert;
    MemoEditor e(c, original.asString(), o);
    // A logical value in place of the function name, true or false, only shows the text and
    // returns at once.
    if (a[6].isLogical()) {
      e.display();
      // The editor corrected a reversed window only in its own copy of the options, so the larger
      // row is chosen here again.
      c.setpos(std::max(o.top, o.bottom), o.left);
      return original;
    }
    e.onInsert = [&rt](bool on) { rt.settings.insert = on; };
    MemoEditor::UserFunction uf;
    std::string name = a[6].isString() ? a[6].asString() : std::string();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty())
      uf = [&rt, name](int mode, int line, int col) {
        xb::Value r = rt.call(name, {xb::Value::integer(mode), xb::Value::integer(line), xb::Value::integer(col)});
        // A reply that is not a number counts as 0.
        return r.isNumber() ? int(r.asInt()) : 0;
      };
    auto read = [&rt, &c](std::optional<double> wait) {
      int key = c.inkey(wait);
      if (key == k::LeftDown || key == k::LeftDouble) frame::setLeftDown(rt, true);
      if (key == k::LeftUp) frame::setLeftDown(rt, false);
      return key;
    };
    auto poll = [&rt] {
      // Looked up before each read, so a script can switch polling on and off while the editor
      // runs.
      xb::Value v = rt.getVarOr("LSCROLL");
      return v.isLogical() && v.asBool();
    };
    // Declared after the editor and so destroyed before it, which keeps a dead pointer off the
    // stack.
    RunningEditor running(rt, e);
    bool saved = e.run(uf, read, poll);
    // Leaving without saving returns the value passed in, not a text rebuilt from the lines, in
    // which tabs and breaks could differ.
    return saved ? xb::Value::string(e.text()) : original;
  });
}

}  // namespace output
