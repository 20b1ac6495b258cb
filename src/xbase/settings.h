// The runtime's settings, one object per runtime, with the fixed values the
// application relies on as defaults, and the clock every wait goes through.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace xb {

// Numeric specifiers of SET(), as the classic runtime numbers them.
enum SetId : int {
  SET_EXACT = 1,
  SET_FIXED = 2,
  SET_DECIMALS = 3,
  SET_DATEFORMAT = 4,
  SET_EPOCH = 5,
  SET_PATH = 6,
  SET_DEFAULT = 7,
  SET_EXCLUSIVE = 8,
  SET_SOFTSEEK = 9,
  SET_UNIQUE = 10,
  SET_DELETED = 11,
  SET_CANCEL = 12,
  SET_DEBUG = 13,
  SET_TYPEAHEAD = 14,
  SET_COLOR = 15,
  SET_CURSOR = 16,
  SET_CONSOLE = 17,
  SET_ALTERNATE = 18,
  SET_ALTFILE = 19,
  SET_DEVICE = 20,
  SET_EXTRA = 21,
  SET_EXTRAFILE = 22,
  SET_PRINTER = 23,
  SET_PRINTFILE = 24,
  SET_MARGIN = 25,
  SET_BELL = 26,
  SET_CONFIRM = 27,
  SET_ESCAPE = 28,
  SET_INSERT = 29,
  SET_EXIT = 30,
  SET_INTENSITY = 31,
  SET_SCOREBOARD = 32,
  SET_DELIMITERS = 33,
  SET_DELIMCHARS = 34,
  SET_WRAP = 35,
  SET_MESSAGE = 36,
  SET_MCENTER = 37,
  SET_SCROLLBREAK = 38,
  SET_COUNT = 38,
};

struct Settings {
  bool exact = false;
  bool fixed = false;
  int decimals = 2;
  std::string dateFormat = "dd/mm/yyyy";
  int epoch = 1950;
  std::string path;
  std::string defaultDir;
  bool exclusive = false;
  bool softseek = false;
  bool unique = false;
  bool deleted = true;
  bool cancel = false;
  bool debug = false;
  int typeahead = 50;
  std::string color = "W/N,N/W,N,N,N/W";
  int cursor = 0;
  bool console = true;
  bool alternate = false;
  std::string altfile;
  std::string device = "SCREEN";
  bool extra = false;
  std::string extrafile;
  bool printer = false;
  std::string printfile;
  int margin = 0;
  bool bell = false;
  bool confirm = false;
  bool escape = false;
  bool insert = false;
  bool exitKeys = false;
  bool intensity = true;
  bool scoreboard = false;
  bool delimiters = false;
  std::string delimchars = "::";
  bool wrap = false;
  int message = 0;
  bool mcenter = false;
  bool scrollbreak = true;
  // Century display (SET CENTURY), kept in step with dateFormat.
  bool century() const;
  void setCentury(bool on);
};

// Called before the process waits (for a key, a pause, another program): what must not be held
// meanwhile is finished there (a table's append gives its lock back). The tables' layer sets it.
void setBeforeWait(void (*hook)());
void beforeWait();

// Wall clock and sleep, replaceable by tests so that retry loops run at once.
struct Clock {
  virtual ~Clock() = default;
  virtual double seconds();            // seconds since midnight, local time
  virtual int64_t today();             // Julian day number, local time
  virtual void sleep(double seconds);  // waits
  virtual double monotonic();          // seconds from an arbitrary start
};

}  // namespace xb
