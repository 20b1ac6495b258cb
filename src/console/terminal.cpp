/*
 * Drives a curses terminal as a console backend: it draws cell grids and turns raw input bytes and
 * signals into events. present() compares the grid with a shadow copy and sends the differing
 * cells through curses, while mouse modes, cursor styles and titles are written straight to the
 * output. read_event() feeds bytes to the key decoder and also reports what the signal handlers
 * left in global flags, woken through a pipe. These globals allow one open terminal at a time; the
 * constructor claims them, and the destructor puts the terminal and the signal handlers back.
 */
#include "console/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iterator>

#include "console/key_decoder.h"
#include "console/keys.h"

// Must come before the curses header, which declares setcchar and mvwadd_wch only when wide
// characters are enabled.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace con {

namespace {

volatile sig_atomic_t g_resized = 0;
// The first request to end (SIGTERM, SIGHUP, SIGINT) becomes an input event,
// so the program ends through its own exit; a second one ends it at once.
volatile sig_atomic_t g_stop = 0;
// Pipe from the signal handlers to poll() in read_event(): a signal that arrives after the flags
// were tested but before poll() starts still leaves a byte to wake it. -1 means no pipe.
int g_wake[2] = {-1, -1};
bool g_open = false;

// For a process killed while it holds the terminal: the tty modes and the
// bytes that give the user a usable shell back, written by a signal handler.
termios g_shell_modes{};
char g_reset[256];
size_t g_reset_len = 0;
constexpr int kFatalSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr bool stoppable(int sig) { return sig == SIGHUP || sig == SIGINT || sig == SIGTERM; }
struct sigaction g_old_fatal[sizeof kFatalSignals / sizeof kFatalSignals[0]];
bool g_fatal_installed[sizeof kFatalSignals / sizeof kFatalSignals[0]];

// Runs inside a signal handler, so it uses bytes prepared in advance and plain system calls
// instead of curses or stdio. The signal is blocked while its handler runs; the raised copy takes
// effect on return, now with the default action, so the process still ends by that signal.
void on_fatal(int sig) {
  [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_reset, g_reset_len);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_modes);
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_stop(int sig) {
  if (g_stop) {
    on_fatal(sig);
    return;
  }
  g_stop = sig;
  if (g_wake[1] >= 0) {
    const char c = 2;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &c, 1);
  }
}

void add_reset(const char* s) {
  // tigetstr() gives null for an absent capability and -1 for a name that is not a string one. A
  // sequence that does not fit is left out whole, since half of one would garble the terminal.
  if (!s || s == reinterpret_cast<const char*>(-1)) return;
  const size_t n = std::strlen(s);
  if (g_reset_len + n > sizeof g_reset) return;
  std::memcpy(g_reset + g_reset_len, s, n);
  g_reset_len += n;
}

void on_winch(int) {
  g_resized = 1;
  if (g_wake[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &c, 1);
  }
}

double mono_now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Bypasses curses, so pending stdio output is flushed first to keep the order. A short write
// continues with the rest and EINTR retries; another error drops the remainder silently.
void write_all(std::string_view s) {
  std::fflush(stdout);
  while (!s.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
}

// PC colour numbers (blue = 1, red = 4) to curses ones (red = 1, blue = 4).
int curses_colour(int pc) {
  static constexpr int kMap[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  // Bit 3 is brightness and carries over: 12 (bright red) becomes 1 + 8 = 9.
  return kMap[pc & 7] + ((pc & 8) ? 8 : 0);
}

bool xterm_like() {
  const char* t = std::getenv("TERM");
  if (!t) return false;
  for (const char* prefix : {"xterm", "rxvt", "screen", "tmux", "st-", "alacritty", "foot", "kitty", "wezterm", "vte",
                             "gnome", "konsole", "putty", "mintty"})
    if (std::strncmp(t, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

bool utf8_locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// DECSCUSR styles: 1 blinking block, 2 steady block, 3 blinking underline, 5 blinking bar.
int cursor_style(CursorShape s) {
  switch (s) {
    case CursorShape::Insert:
      return 1;
    case CursorShape::Full:
      return 2;
    case CursorShape::UpperHalf:
      return 5;
    default:
      return 3;
  }
}

class Terminal final : public Backend {
 public:
  explicit Terminal(const TerminalOptions& o);
  ~Terminal() override;

  std::pair<int, int> size() const override { return {getmaxy(stdscr), getmaxx(stdscr)}; }
  void present(const Screen& screen, const CursorState& cursor) override;
  std::optional<Event> read_event(double timeout) override;
  void discard_input() override;
  double now() override { return mono_now(); }
  void sleep(double seconds) override;
  void tone(double frequency, double seconds) override;
  void set_title(std::string_view text) override;
  void set_codepage(const CodePage& cp) override {
    // Only the address is kept, so cp must outlive its use here. The same byte may now stand for
    // another glyph, hence the shadow no longer tells what is on display.
    cp_ = &cp;
    decoder_.set_codepage(cp);
    shadow_valid_ = false;
  }
  bool has_mouse() const override { return opt_.mouse; }
  void suspend() override;
  void resume() override;
  void invalidate() override {
    set_term(scr_);
    clearok(stdscr, TRUE);
    shadow_valid_ = false;
  }

 private:
  void setup_colours();
  void draw(int r, int c, Cell cell);
  void handle_resize();

  TerminalOptions opt_;
  SCREEN* scr_ = nullptr;
  // Declared before decoder_, whose initializer dereferences it.
  const CodePage* cp_;
  KeyDecoder decoder_;
  // Cells last handed to curses, meaningful only while shadow_valid_ is true.
  Screen shadow_{1, 1};
  bool shadow_valid_ = false;
  int colours_ = 0;  // 16, 8 or 0 (monochrome)
  int pair_base_ = 0;
  bool xterm_ = false;
  const char* style_cap_ = nullptr;
  int style_ = -1;
  int visibility_ = -1;
  double last_byte_ = 0;
  bool stop_reported_ = false;
  struct sigaction old_winch_ {};
};

Terminal::Terminal(const TerminalOptions& o) : opt_(o), cp_(&codepage(852)), decoder_(*cp_) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw TerminalError("intrarea si iesirea standard nu sint un terminal");
  if (g_open) throw TerminalError("terminalul este deja folosit de program");

  // Glyphs go out as UTF-8 whatever the locale says.
  std::setlocale(LC_CTYPE, "");
  if (!utf8_locale() && !std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");

  // Saved before newterm() changes the modes, so that on_fatal() can give these back.
  tcgetattr(STDIN_FILENO, &g_shell_modes);
  // Which signals are ours to handle is decided before curses installs its
  // own handlers (it ends the process on SIGINT and SIGTERM without giving
  // the mouse back): only where nobody else (a debugger, a sanitizer, the
  // program) handles the signal.
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], nullptr, &g_old_fatal[i]);
    // An ignored signal is not SIG_DFL either, so a SIGHUP ignored under nohup stays ignored.
    g_fatal_installed[i] = g_old_fatal[i].sa_handler == SIG_DFL && !(g_old_fatal[i].sa_flags & SA_SIGINFO);
  }
  scr_ = newterm(nullptr, stdout, stdin);
  if (!scr_)
    throw TerminalError("tipul de terminal " + std::string(std::getenv("TERM") ? std::getenv("TERM") : "?") +
                        " nu este cunoscut (variabila TERM)");
  g_open = true;
  g_stop = 0;
  set_term(scr_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // keys are decoded here, from the raw bytes
  meta(stdscr, TRUE);
  typeahead(-1);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  setup_colours();

  xterm_ = xterm_like();
  char* ss = tigetstr("Ss");
  if (ss && ss != reinterpret_cast<char*>(-1)) style_cap_ = ss;
  decoder_.set_double_click_time(opt_.double_click);

  if (pipe(g_wake) == 0) {
    // Non-blocking ends let a handler write to a full pipe without hanging and let read_event()
    // drain it until empty; close-on-exec keeps the pipe out of programs started from here.
    for (int fd : g_wake) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  struct sigaction sa {};
  sa.sa_handler = on_winch;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, &old_winch_);

  // The reset bytes must be complete before on_fatal() is installed below, as the handler writes
  // whatever is there.
  g_reset_len = 0;
  if (opt_.mouse) add_reset("\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
  add_reset(tigetstr("sgr0"));
  add_reset(tigetstr("cnorm"));
  add_reset(tigetstr("rmcup"));
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (!g_fatal_installed[i]) continue;
    struct sigaction fatal {};
    fatal.sa_handler = stoppable(kFatalSignals[i]) ? on_stop : on_fatal;
    sigemptyset(&fatal.sa_mask);
    sigaction(kFatalSignals[i], &fatal, nullptr);
  }

  wnoutrefresh(stdscr);
  doupdate();
  if (opt_.mouse) write_all("\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h");
  if (xterm_) write_all("\x1b[22;0t");  // keep the old title to put back
  if (!opt_.title.empty()) set_title(opt_.title);
}

Terminal::~Terminal() {
  set_term(scr_);
  if (opt_.mouse) write_all("\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
  if (style_ >= 0) write_all(style_cap_ ? tiparm(style_cap_, 0) : "\x1b[0 q");
  curs_set(1);
  endwin();
  if (xterm_) write_all("\x1b[23;0t");
  delscreen(scr_);
  // The old handlers return before the pipe closes, so that ours cannot write to a closed
  // descriptor.
  sigaction(SIGWINCH, &old_winch_, nullptr);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i)
    if (g_fatal_installed[i]) sigaction(kFatalSignals[i], &g_old_fatal[i], nullptr);
  for (int& fd : g_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  g_open = false;
}

// endwin() restores the shell's modes but keeps the curses screen, so resume() can go on with it.
// Curses is not told about the mouse modes, so they are switched off separately, or the shell
// would receive mouse reports as typed text.
void Terminal::suspend() {
  set_term(scr_);
  if (opt_.mouse) write_all("\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l");
  curs_set(1);
  endwin();
}

void Terminal::resume() {
  set_term(scr_);
  reset_prog_mode();
  clearok(stdscr, TRUE);
  shadow_valid_ = false;
  if (opt_.mouse) write_all("\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h");
}

void Terminal::setup_colours() {
  if (!has_colors()) return;
  start_color();
  int n;
  // 16 colours need 16 * 16 = 256 pairs and 8 need 64; with fewer, colours_ stays 0 and draw()
  // falls back to bold and reverse.
  if (COLORS >= 16 && COLOR_PAIRS >= 256)
    n = 16;
  else if (COLOR_PAIRS >= 64)
    n = 8;
  else
    return;
  colours_ = n;
  // Pair 0 cannot be defined; when there is no room above n*n pairs it is
  // made black on black through the default colours, the combination it stands for.
  pair_base_ = COLOR_PAIRS > n * n ? 1 : 0;
  if (pair_base_ == 0) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int bg = 0; bg < n; ++bg)
    for (int fg = 0; fg < n; ++fg) {
      const int p = pair_base_ + fg + bg * n;
      if (p > 0)
        init_pair(static_cast<short>(p), static_cast<short>(curses_colour(fg)), static_cast<short>(curses_colour(bg)));
    }
}

void Terminal::draw(int r, int c, Cell cell) {
  wchar_t wc[2] = {static_cast<wchar_t>(cp_->glyph(cell.ch)), 0};
  if (wcwidth(wc[0]) != 1) wc[0] = L'?';  // a wide or invisible glyph would shift the row
  const int fg = fg_of(cell.attr), bg = bg_of(cell.attr);
  attr_t a = A_NORMAL;
  int pair = 0;
  if (colours_ == 16) {
    pair = pair_base_ + fg + bg * 16;
  } else if (colours_ == 8) {
    // Bright foregrounds are shown by bold: fg 14 uses pair colour 6 plus A_BOLD. The background's
    // bright bit is dropped.
    pair = pair_base_ + (fg & 7) + (bg & 7) * 8;
    if (fg & 8) a |= A_BOLD;
  } else {
    // Without colours, a background number above the foreground's counts as reverse video: 0 on 7
    // is reversed, 7 on 1 is not.
    if ((bg & 7) > (fg & 7)) a |= A_REVERSE;
    if (fg & 8) a |= A_BOLD;
  }
  cchar_t cc;
  setcchar(&cc, wc, a, static_cast<short>(pair), nullptr);
  mvwadd_wch(stdscr, r, c, &cc);
}

void Terminal::present(const Screen& screen, const CursorState& cursor) {
  set_term(scr_);
  const bool full = !shadow_valid_ || shadow_.rows() != screen.rows() || shadow_.cols() != screen.cols();
  if (full) {
    shadow_.resize(screen.rows(), screen.cols());
    werase(stdscr);
  }
  const int rows = std::min(screen.rows(), getmaxy(stdscr));
  const int cols = std::min(screen.cols(), getmaxx(stdscr));
  for (int r = 0; r < rows; ++r) {
    // The row flags are only read here; clearing them is left to the caller. Within a dirty row
    // the shadow limits drawing to the cells that differ.
    if (!full && !screen.row_dirty(r)) continue;
    for (int c = 0; c < cols; ++c) {
      const Cell cell = screen.at(r, c);
      if (!full && shadow_.at(r, c) == cell) continue;
      draw(r, c, cell);
      shadow_.set(r, c, cell);
    }
  }
  shadow_valid_ = true;

  const bool visible =
      cursor.shape != CursorShape::None && cursor.row < getmaxy(stdscr) && cursor.col < getmaxx(stdscr);
  if (visible) wmove(stdscr, cursor.row, cursor.col);
  const int vis = visible ? (cursor.shape == CursorShape::Normal ? 1 : 2) : 0;
  if (vis != visibility_) {
    curs_set(vis);
    visibility_ = vis;
  }
  wnoutrefresh(stdscr);
  doupdate();
  // Sent after doupdate() and only on a change, since curses does not know these bytes and would
  // not order them with its own output.
  if (visible && (style_cap_ || xterm_)) {
    const int style = cursor_style(cursor.shape);
    if (style != style_) {
      style_ = style;
      write_all(style_cap_ ? std::string(tiparm(style_cap_, style)) : "\x1b[" + std::to_string(style) + " q");
    }
  }
}

void Terminal::handle_resize() {
  // Cleared before the size is asked for, so a SIGWINCH arriving meanwhile sets it again and leads
  // to another round.
  g_resized = 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    set_term(scr_);
    resizeterm(ws.ws_row, ws.ws_col);
  }
  shadow_valid_ = false;
}

std::optional<Event> Terminal::read_event(double timeout) {
  // A negative timeout waits without limit; zero still looks once at the input already there,
  // because expired is acted on only after poll().
  const double deadline = timeout < 0 ? INFINITY : mono_now() + timeout;
  char buf[4096];
  for (;;) {
    if (g_stop && !stop_reported_) {
      stop_reported_ = true;
      return Event{key::Terminate, static_cast<int>(g_stop)};
    }
    if (g_resized) {
      handle_resize();
      return Event{key::Resize};
    }
    const double t = mono_now();
    // The terminal went quiet inside a sequence: take it as it is.
    const bool quiet = decoder_.pending() && t - last_byte_ >= opt_.escape_timeout;
    if (auto e = decoder_.next(t, quiet)) return e;

    const bool expired = t >= deadline;
    double until = deadline;
    if (decoder_.pending()) until = std::min(until, last_byte_ + opt_.escape_timeout);
    // Rounded up, or a remaining wait of 0.4 ms would become 0 and the loop would spin until the
    // deadline. -1 makes poll() wait without limit.
    const int ms = expired ? 0 : std::isinf(until) ? -1 : static_cast<int>(std::ceil(std::max(0.0, until - t) * 1000));

    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    const int rc = poll(fds, g_wake[0] >= 0 ? 2 : 1, ms);
    if (rc < 0 && errno != EINTR)
      throw TerminalError("citirea de la terminal a esuat (eroare de sistem " + std::to_string(errno) + ")");
    if (rc > 0 && (fds[1].revents & POLLIN)) {
      // The bytes themselves are not looked at: the flags tell what happened, and the pipe is
      // emptied so that poll() can sleep again.
      while (::read(g_wake[0], buf, sizeof buf) > 0) {}
    }
    if (rc > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        decoder_.feed(std::string_view(buf, static_cast<size_t>(n)));
        last_byte_ = mono_now();
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal is gone: the program is asked to end, once.
        if (!stop_reported_) {
          stop_reported_ = true;
          return Event{key::Terminate, g_stop ? static_cast<int>(g_stop) : SIGHUP};
        }
        throw InputExhausted();
      }
    }
    if (expired) return std::nullopt;
  }
}

void Terminal::discard_input() {
  tcflush(STDIN_FILENO, TCIFLUSH);
  decoder_.reset();
}

void Terminal::sleep(double seconds) {
  if (seconds <= 0) return;
  timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
  // nanosleep() stores the time left in ts, so an interrupted sleep continues with the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

void Terminal::tone(double frequency, double seconds) {
  // The frequency only decides whether to beep; zero gives a silent pause. The sleep below
  // provides the duration.
  if (frequency > 0) {
    set_term(scr_);
    beep();
  }
  sleep(seconds);
}

void Terminal::set_title(std::string_view text) {
  if (!xterm_) return;
  // Control bytes are dropped, because a BEL or ESC in the text would end the title sequence
  // early.
  std::string clean;
  for (unsigned char c : text)
    if (c >= 0x20 && c != 0x7F) clean += static_cast<char>(c);
  write_all("\x1b]0;" + cp_->to_utf8(clean) + "\x07");
}

}  // namespace

std::unique_ptr<Backend> open_terminal(const TerminalOptions& options) { return std::make_unique<Terminal>(options); }

}  // namespace con
