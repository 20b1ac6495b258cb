// The memo editor of the console: a text edited (or only shown) inside a
// rectangle of the screen, with a line length, a tab size, word wrap and
// insert mode, and a user function consulted at start, when idle and for the
// keys the editor leaves to it. MEMOEDIT() is this class.
//
// The text keeps two kinds of line end: hard (CR LF) typed with Enter, and
// soft (0x8D LF) put where word wrap broke a line. A soft break follows the
// blank it broke at, so removing the soft breaks gives the text back as it
// was typed. Lines read with a lone CR or a lone LF come back with CR LF.
// Tabs are expanded to blanks when the text is loaded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace con {
class Console;
}

namespace output {

// Modes the user function is called with, and the replies it gives.
namespace me {
inline constexpr int Idle = 0, Unkey = 1, UnkeyX = 2, Init = 3;
inline constexpr int Default = 0, Ignore = 32, Data = 33, ToggleWrap = 34, ToggleScroll = 35, WordRight = 100,
                     BottomRight = 101;
}  // namespace me

class MemoEditor {
 public:
  struct Options {
    int top = 0, left = 0, bottom = 24, right = 79;  // the rectangle on the screen
    bool edit = true;                                // false: view only
    int lineLength = 0;                              // 0 or less: the rectangle's width
    int tabSize = 4;                                 // 0 or less: a tab is one blank
    int textRow = 1;                                 // line the cursor starts on (from 1)
    int textCol = 0;                                 // column the cursor starts on (from 0)
    int windowRow = 0, windowCol = 0;                // where that place stands in the rectangle
    bool wordWrap = true;
    bool insert = true;
  };
  // mode, line (from 1), column (from 0) -> reply; NIL replies count as 0.
  using UserFunction = std::function<int(int mode, int line, int col)>;
  // Waits as INKEY does (none: look once; 0: for ever) and answers 0 when nothing came.
  using KeyReader = std::function<int(std::optional<double> wait)>;
  // True while the caller wants empty polls every 0.05 s (drag-scrolling).
  using PollWanted = std::function<bool()>;

  enum class Outcome { Continue, Save, Abandon };

  // The longest line the cursor may reach without word wrap.
  static constexpr int kMaxColumn = 4096;

  MemoEditor(con::Console& c, std::string_view text, const Options& o);

  // Draws the visible part and puts the cursor.
  void display();
  // Runs until Ctrl-W (true, the text is saved) or Esc (false).
  bool run(const UserFunction& uf, const KeyReader& read, const PollWanted& poll = {});
  // The default handling of one key; Continue unless it ends the edit.
  Outcome key(int k);

  // Keys that the owner types into the editor: they are handled as typed,
  // before any key of the keyboard, without asking the user function; as
  // data they go into the text as characters.
  void feed(int k, bool asData = false) { fed_.push_back({k, asData}); }
  bool fedPending() const { return !fed_.empty(); }

  // ---- the text
  std::string text() const;
  bool changed() const { return changed_; }
  size_t lineCount() const { return lines_.size(); }
  const std::string& lineText(size_t i) const { return lines_[i].s; }
  bool softEnd(size_t i) const { return lines_[i].soft; }

  // ---- cursor and view (lines from 0)
  size_t line() const { return line_; }
  int col() const { return col_; }
  size_t topLine() const { return top_; }
  int leftCol() const { return left_; }
  void moveTo(size_t line, int col);
  int rows() const { return o_.bottom - o_.top + 1; }
  int width() const { return o_.right - o_.left + 1; }

  // ---- modes
  bool wordWrap() const { return o_.wordWrap; }
  void setWordWrap(bool on) { o_.wordWrap = on; }
  bool insertMode() const { return o_.insert; }
  void setInsert(bool on) { o_.insert = on; }
  bool scrollMode() const { return scroll_; }
  bool editing() const { return o_.edit; }
  int lineLength() const { return o_.lineLength; }
  int tabSize() const { return o_.tabSize; }
  // Called when Ins toggles the insert mode.
  std::function<void(bool)> onInsert;
  // Called after each key of the keyboard the editor acted on, with the
  // cursor as it stood before the key.
  std::function<void(int key, size_t line, int col)> afterKey;
  // The key the user function is asked about (0 for an empty poll).
  int currentKey() const { return current_; }

  // Keys the editor acts on by itself (the others go to the user function).
  bool handles(int k) const;
  // Keys that go to the user function first and take the default on 0.
  bool configurable(int k) const;

 private:
  struct Line {
    std::string s;
    bool soft = false;  // ends in a soft break (meaningless on the last line)
  };

  void load(std::string_view text);
  int applyReply(int reply, int k, Outcome& out);
  void typeChar(char ch);
  void padTo(Line& l, int col);
  void enter();
  void backspace();
  void del();
  void deleteLine();
  void deleteWord();
  void reformParagraph();
  void wordLeft();
  void wordRight();
  void tab();
  bool click();
  // Re-wraps from line i on, at least through line `through`, stopping
  // where the lines no longer change.
  void reflow(size_t i, size_t through, bool wholeParagraph = false);
  // The cursor as an offset in its paragraph, and back after a change.
  size_t paragraphStart(size_t i) const;
  size_t cursorOffset(size_t first) const;
  void placeCursor(size_t first, size_t offset);
  void keepVisible();
  void edited() { changed_ = true; }
  int maxCol() const { return o_.wordWrap ? o_.lineLength : kMaxColumn; }
  static size_t rtrimLen(std::string_view s);

  con::Console& c_;
  Options o_;
  std::vector<Line> lines_;
  size_t line_ = 0, top_ = 0;
  int col_ = 0, left_ = 0;
  bool changed_ = false;
  bool scroll_ = false;
  struct Fed {
    int key;
    bool data;
  };
  std::deque<Fed> fed_;
  bool drawn_ = false;
  int current_ = 0;
};

// MEMOEDIT for scripts, over the runtime's console.
void registerMemoEdit(xb::Runtime& rt);

// The editor that runs now (the innermost), or nullptr.
MemoEditor* runningEditor(xb::Runtime& rt);
// Makes an editor the running one while it lives.
class RunningEditor {
 public:
  RunningEditor(xb::Runtime& rt, MemoEditor& e);
  ~RunningEditor();
  RunningEditor(const RunningEditor&) = delete;
  RunningEditor& operator=(const RunningEditor&) = delete;

 private:
  xb::Runtime& rt_;
};

}  // namespace output
