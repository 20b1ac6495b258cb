// Windows: the 36-element window record that scripts build and read, its
// life cycle (create, activate, run, deactivate, destroy) over the console,
// the compositions built from it (pop-ups, non-modal pairs, multi-window
// dialogs), colour palettes loaded from the colour table, and mouse zones.
//
// A window's actions are code blocks stored in the record; the standard
// ones call the ZW_* routines registered here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/colour.h"
#include "xbase/runtime.h"

namespace frame {

using xb::Runtime;
using xb::Value;

// Element numbers of the window record, 1-based as scripts index it.
namespace winItem {
inline constexpr size_t Type = 1, Top = 2, Left = 3, Bottom = 4, Right = 5, Title = 6, Palette = 7, ColourIndex = 8,
                        Cursor = 9, ExitKeys = 10, FuncKeys = 11, Items = 12, Selection = 13, KindState = 14,
                        SavedRow = 15, SavedCol = 16, OriginRow = 17, OriginCol = 18, Device = 19, SavedArea = 20,
                        StatusLine = 21, Previous = 22, State = 23, PaletteNo = 24, LastKey = 25, Stable = 26,
                        FrameAction = 27, BeforeCreate = 28, CreateAction = 29, ActivateAction = 30, RunAction = 31,
                        DeactivateAction = 32, DestroyAction = 33, MouseZones = 34, MouseMarker = 35, KindExtra = 36;
inline constexpr size_t Count = 36;
}  // namespace winItem

// Window states.
inline constexpr int kWinNew = 1, kWinActive = 2, kWinInactive = 3;

// Single-line box characters of the console code page.
namespace box {
inline constexpr char VLine = '\xB3', HLine = '\xC4', TeeDown = '\xC2', TeeUp = '\xC1', TeeRight = '\xC3',
                      TeeLeft = '\xB4';
}

// Mouse zone record {code, top, left, bottom, right, text, active}.
namespace zoneRec {
inline constexpr size_t Code = 1, Top = 2, Left = 3, Bottom = 4, Right = 5, Text = 6, Active = 7;
}

// The screen under a window, kept to restore it {top, left, bottom, right, screen}.
namespace savedArea {
inline constexpr size_t Top = 1, Left = 2, Bottom = 3, Right = 4, Screen = 5;
}
// What a full-screen window keeps of the rows it covers {bottom line, title row}.
namespace savedStatus {
inline constexpr size_t Bottom = 1, TitleScreen = 2;
}
// The items of a full-screen window {fill character, title}.
namespace screenItem {
inline constexpr size_t Fill = 1, Title = 2;
}
// A status-line button {code, text[, active]}.
namespace statusButton {
inline constexpr size_t Code = 1, Text = 2, Active = 3;
}

// Palette entries and the colour indexes that name them.
namespace paletteItem {
inline constexpr int Normal = 2, Selected = 3, Unselect = 4, Bright = 5, Locked = 6, Blind = 7, Title = 8, Border = 9,
                     ActBorder = 10, Help = 11, Warning = 12, Error = 13;
}

// Typed access to a window record; copies share the record.
class Window {
 public:
  Window() = default;
  explicit Window(Value v) : v_(std::move(v)) {}
  static bool isWindow(const Value& v);

  bool valid() const { return isWindow(v_); }
  const Value& value() const { return v_; }
  bool same(const Window& o) const { return valid() && o.valid() && v_.identical(o.v_); }

  const Value& get(size_t i) const;
  void set(size_t i, Value v) const;

  std::string type() const;
  bool hasType(char c) const { return type().find(c) != std::string::npos; }
  // The kind letter: s b p t f g o m l T e, or 0 when the type holds none.
  char kind() const;
  int top() const { return num(winItem::Top); }
  int left() const { return num(winItem::Left); }
  int bottom() const { return num(winItem::Bottom); }
  int right() const { return num(winItem::Right); }
  bool framed() const { return get(winItem::FrameAction).isBlock(); }
  int state() const { return num(winItem::State, kWinNew); }
  int paletteNo() const { return num(winItem::PaletteNo); }
  int colourIndex() const { return num(winItem::ColourIndex, 2); }
  int cursorShape() const { return num(winItem::Cursor); }
  int originRow() const { return num(winItem::OriginRow); }
  int originCol() const { return num(winItem::OriginCol); }
  int lastKey() const { return num(winItem::LastKey); }
  Value exitKeys() const { return list(winItem::ExitKeys); }
  Value funcKeys() const { return list(winItem::FuncKeys); }
  Value items() const { return get(winItem::Items); }
  Value selection() const { return get(winItem::Selection); }
  Value zones() const { return list(winItem::MouseZones); }
  Window previous() const { return Window(get(winItem::Previous)); }
  std::string marker() const;
  // Current item (selection[1]), 1 when none.
  int current() const;
  void setCurrent(int n) const;

 private:
  int num(size_t i, int def = 0) const;
  Value list(size_t i) const;  // an array, made empty when missing
  Value v_;
};

// ---- constructors
Window newWindow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                 const Value& right, const Value& title, const Value& palette, const Value& items,
                 const Value& selection, const Value& run);
// Background screen: rows top (1) to bottom (last - 1), full width, filled.
Window newScreen(Runtime& rt, const Value& type, const Value& top, const Value& bottom, const Value& title,
                 const Value& palette, const Value& items);
// Text at a screen position in a colour index of the palette in force.
void sayAt(Runtime& rt, int row, int col, std::string_view text, int colour);

// A code block "{|params| body}" compiled once per runtime.
Value block(Runtime& rt, const std::string& text);

// ---- life cycle
void createWindow(Runtime& rt, const Window& w);
void activateWindow(Runtime& rt, const Window& w);
Window activeWindow(Runtime& rt);   // invalid when none
Window currentWindow(Runtime& rt);  // the current-window pointer
// The active window, or the program ends: no window is active.
Window needActive(Runtime& rt);
Value runWindow(Runtime& rt);
Window deactivateWindow(Runtime& rt, bool back = false, bool noWait = false);
void destroyWindow(Runtime& rt, const Window& w);

// Windows on the screen (created, not yet destroyed), oldest first: the
// order in which they were drawn over each other.
std::vector<Window> createdWindows(Runtime& rt);
// The area under w, kept for its destruction, taken again from the screen / put back.
void saveWindowArea(Runtime& rt, const Window& w);
void restoreWindowArea(Runtime& rt, const Window& w);
// Draws a created window again as its creation did, at its geometry now
// (its frame in the active colour when it is active).
void redrawWindow(Runtime& rt, const Window& w);
// Whether the window has a title to show.
bool titled(const Window& w);
// Moves w's geometry and its mouse zones (not those of the status line) by rows and columns.
void shiftWindow(Runtime& rt, const Window& w, int rows, int cols);

// ---- compositions
// Runs w (over its background) in place of the active window; the window
// put away shows "Asteptati !" on the bottom row unless announceWait is off.
Value popupWindow(Runtime& rt, const Window& w, const Window& background = {}, bool announceWait = true);
// Activates a created window for a scope when nothing else is active (else
// only its palette is put in force), for routines that paint into it.
class Activation {
 public:
  Activation(Runtime& rt, const Window& w);
  ~Activation();
  Activation(const Activation&) = delete;
  Activation& operator=(const Activation&) = delete;

 private:
  Runtime& rt_;
  bool active_ = false, swapped_ = false;
  int palette_ = 0, colour_ = 2;
};
void begWindow(Runtime& rt, const Window& w, const Window& background = {});
void endWindow(Runtime& rt, const Window& w, const Window& background = {});
Value execWindow(Runtime& rt, const Window& w);
Value multiWindow(Runtime& rt, const Value& windows, const Window& background, int start, const Value& onEnd);
bool inMultiWindow(Runtime& rt, const Window& w);

// ---- geometry
int wTop(Runtime& rt, int height);
int wLeft(Runtime& rt, int width);
// Draws the frame of w (the standard frame action) in the colour in force.
void drawFrame(Runtime& rt, const Window& w, const std::string& joints);

// Column headings of table and list windows: the headings on the row at
// the client origin, separators between them, a line under them with its
// joints; the frame's part (sides of that line, joints on the top border of
// an untitled window) is redrawn with the frame, in the colour in force.
struct HeadingColumn {
  int pos;  // from the client origin
  std::string heading;
};
void drawColumnHeadings(Runtime& rt, const Window& w, const std::vector<HeadingColumn>& cols);
void drawHeadingJoints(Runtime& rt, const Window& w, const std::vector<HeadingColumn>& cols);

// ---- palettes and colours
void loadColors(Runtime& rt, const std::string& dir, const std::string& name);
// Drags w with the pointer while the left button is held; moved, a block,
// is evaluated at each step (window, rows, columns).
bool moveWindow(Runtime& rt, const Window& w, const Value& moved = {});
// The place in list (a dialog's windows; none: the dialog holding w) of the
// window under the pointer other than w, 0 for none.
int windowUnderPointer(Runtime& rt, const Value& list, const Window& w);
int paletteCount(Runtime& rt);
int currentPalette(Runtime& rt);
int setPalette(Runtime& rt, int n);  // previous number
int paletteNumber(Runtime& rt, const Value& name);
int setColourIndex(Runtime& rt, int n);  // previous index
int colourIndex(Runtime& rt);
// The colour text of an index in the current palette ("N/W" without palettes).
std::string paletteColour(Runtime& rt, int index);
// The console attribute of a colour index of the palette in force.
con::Attr attrOf(Runtime& rt, int index);
// Cursor shape through the console and the settings; returns the previous one.
int zSetCursor(Runtime& rt, int shape);

// ---- mouse
bool mouseUsed(Runtime& rt, std::optional<bool> on = std::nullopt);
void mouseRestart(Runtime& rt);
bool leftDown(Runtime& rt);
void setLeftDown(Runtime& rt, bool down);
bool isMouseEvent(int key);

// ---- the bottom row
// Clears the bottom row in the colour of the index and writes the text centred.
void bottomLine(Runtime& rt, const std::string& text, int colour);
std::string saveBottom(Runtime& rt);
void restoreBottom(Runtime& rt, const std::string& image);
// The bottom row given back as it was, however the scope ends: a window shown
// meanwhile would otherwise keep a wait line as its own.
class KeepBottom {
 public:
  explicit KeepBottom(Runtime& rt) : rt_(rt), image_(saveBottom(rt)) {}
  ~KeepBottom() { restoreBottom(rt_, image_); }
  KeepBottom(const KeepBottom&) = delete;
  KeepBottom& operator=(const KeepBottom&) = delete;

 private:
  Runtime& rt_;
  std::string image_;
};

void registerWindows(Runtime& rt);
// Everything that runs on the console: the xBase screen functions, windows,
// palettes and mouse zones, keys, bottom-line messages and batch mode.
void registerScreenAndWindows(Runtime& rt);

}  // namespace frame
