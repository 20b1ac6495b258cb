/*
 * Carries a print job from begin to end: chooses the device, opens the channel, turns text into
 * printer bytes, ejects pages and closes. The steps share the PrintState held by the runtime:
 * begPrint fills it, pDevOut and eject write through its channel, and endPrint clears it, so a job
 * must start with begPrint and finish with endPrint. A refused write reaches onWriteError, which
 * raises a script error. The handler answers by returning or by throwing one of two marker
 * objects: one restarts the step, the other abandons the listing.
 */
#include "output/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "frame/catalogue.h"
#include "frame/files.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/paths.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "output/lists.h"
#include "output/report_internal.h"
#include "scripts/gcmd.h"
#include "services/common.h"
#include "services/numbers.h"
#include "services/text.h"
#include "services/ui.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/fsutil.h"
#include "xbase/numfmt.h"
#include "xbase/picture.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/options.h"
#include "xbase/make_value.h"


namespace output {

using namespace detail;

namespace detail {

PrintState& pstate(Runtime& rt) { return rt.state<PrintState>(); }

// An action that is not a block counts as nothing to do and gives nil, so optional hooks can be
// passed without a check.
Value call(Runtime& rt, const Value& action, Values args) {
  if (!action.isBlock()) return Value();
  return rt.evalBlock(action, std::move(args));
}

void errorMessage(Runtime& rt, const std::string& text) { frame::showError(rt, text); }

}  // namespace detail

namespace {

using xb::Args;

// Writes that fail this many times in a row are put to the user.
constexpr int kWriteBudget = 10;

// Break value that unwinds a whole listing. begPrint and endPrint catch it through isAbort and let
// other breaks pass.
struct AbortMark : xb::ObjectData {
  const char* className() const override { return "PRINTABORT"; }
  Value send(Runtime&, const std::string&, Values&, bool) override { return Value(); }
};
// Break value that leaves an error handler and goes back to the write that failed; onWriteError
// catches it.
struct InterruptMark : xb::ObjectData {
  const char* className() const override { return "PRINTSTEP"; }
  Value send(Runtime&, const std::string&, Values&, bool) override { return Value(); }
};

bool isMark(const Value& v, const char* cls) {
  return v.isObject() && std::string_view(v.objectPtr()->className()) == cls;
}

[[noreturn]] void interruptStep() { throw xb::BreakException{Value::object(std::make_shared<InterruptMark>())}; }

using xb::make::num;
using xb::make::str;

using xb::make::textOf;

// The next key waiting (0 none), left in the buffer.
int nextKey(Runtime& rt) { return frame::console(rt).nextkey(); }

void takeKey(Runtime& rt) { frame::console(rt).inkey(); }

void clearKeys(Runtime& rt) { frame::console(rt).clear_typeahead(); }

std::string timeText(double secs, bool withSeconds) {
  // Fractions of a second are cut and hours wrap at 24: 3661.9 gives "010101" with seconds and
  // "01:01" without.
  int s = int(secs);
  char b[16];
  if (withSeconds)
    std::snprintf(b, sizeof b, "%02d%02d%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  else
    std::snprintf(b, sizeof b, "%02d:%02d", s / 3600 % 24, s / 60 % 60);
  return b;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  // The search goes on after the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- output

void detail::writeBytes(Runtime& rt, std::string_view bytes, bool inPlace) {
  PrintState& st = pstate(rt);
  // Marks the time spent inside the channel, so printerError can tell a failed write from another
  // error. The flag is cleared on a throw too, or a later error would look like a failed write.
  st.devOut = true;
  try {
    if (inPlace)
      st.channel.writeInPlace(bytes);
    else
      st.channel.write(bytes);
  } catch (...) {
    st.devOut = false;
    throw;
  }
  st.devOut = false;
}

namespace {

// Emphasis codes, font codes and national characters turned into the printer's sequences.
std::string translate(const Value& ov, std::string_view text) {
  PrintObject o(ov);
  // Without a valid print object there are no sequences to use, and the text passes unchanged.
  if (!o.valid()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const Value& table = o.at(PO_CHARTABLE);
  bool mapChars =
      (table.isString() && !table.asString().empty()) || (table.isArray() && !table.arrayPtr()->items.empty());
  // One code byte both opens and closes an emphasis: the first 0x0F sends the on sequence, the
  // next the off sequence. The state is kept in the print object, so an emphasis can begin in one
  // call and end in another.
  auto toggle = [&](int item) {
    Record pair(o.at(item));
    if (!pair.valid()) return;
    bool on = pair.logical(1);
    out += on ? pair.str(3) : pair.str(2);
    pair.set(1, Value::logical(!on));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c == 0x0F) {
      toggle(PO_BOLD);
    } else if (c == 0x0E) {
      toggle(PO_ITALIC);
    } else if (c == 0x11) {
      toggle(PO_UNDERLINE);
    } else if (c == 0x15) {
      // 0x15 followed by "2" sends font 2 and swallows the digit. Without a digit from 1 to 4 the
      // current font is sent again and the next character is handled as usual.
      if (i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '4') {
        out += o.fontSequence(text[i + 1] - '0');
        ++i;
      } else {
        out += o.fontSequence(o.currentFont());
      }
    } else if (c >= 128 && mapChars) {
      // The table starts at character 128, so character 130 takes index 2. Characters past the end
      // of a short table go out as they are.
      size_t k = c - 128;
      if (table.isString()) {
        const std::string& t = table.asString();
        out += k < t.size() ? t[k] : char(c);
      } else {
        auto& it = table.arrayPtr()->items;
        out += k < it.size() && it[k].isString() ? it[k].asString() : std::string(1, char(c));
      }
    } else {
      out += char(c);
    }
  }
  return out;
}

void writeCodeInPlace(Runtime& rt, const std::string& text) {
  PrintState& st = pstate(rt);
  // The code takes no room on paper, so the position from before the write is put back; otherwise
  // later columns would be reckoned too far right.
  int r = st.channel.row(), c = st.channel.col();
  pDevOut(rt, str(text));
  st.channel.setPos(r, c);
}

}  // namespace

void detail::emphasis(Runtime& rt, int part, bool start) {
  PrintState& st = pstate(rt);
  // Start and end send the same toggle byte, so they must come in pairs or bold stays on for the
  // text that follows.
  if (st.switches[part]) writeCodeInPlace(rt, "\x0F");
  // Ending a part turns its switch on again, so switching it off with stEscSecv holds for a single
  // start and end.
  if (!start) st.switches[part] = true;
}

void detail::outEmph(Runtime& rt, const std::string& text, int part, bool plain) {
  if (!plain) emphasis(rt, part, true);
  pDevOut(rt, str(text));
  if (!plain) emphasis(rt, part, false);
}

namespace {

// ---------------------------------------------------------------- the failing device

// " Imprimanta NEOPERATIONALA ! " with its buttons: the chosen one (1-based), 0 on Esc.
int notReadyWindow(Runtime& rt, bool withRetry) {
  static const std::string title = " Imprimanta NEOPERATIONALA ! ";
  std::vector<std::string> buttons =
      withRetry ? std::vector<std::string>{" Reluare ", " Abandon "} : std::vector<std::string>{" Abandon "};
  // In batch mode the message is collected without asking, and the result is the number of the
  // Abandon button: 2 beside Reluare, 1 when alone.
  if (frame::batchMode(rt)) {
    frame::collectBatch(rt, "*** Imprimanta NEOPERATIONALA !");
    return withRetry ? 2 : 1;
  }
  // Output is sent to the screen while the window is up, since the device setting may still name
  // the printer that is failing.
  std::string device = rt.settings.device;
  rt.settings.device = "SCREEN";
  int chosen = 0;
  if (frame::consoleInstalled(rt)) {
    chosen = frame::askOptions(rt, "E", title, {""}, buttons, 1, str("ERROR"));
  } else {
    chosen = frame::ui(rt).choose(title, {""}, buttons, 1);
  }
  rt.settings.device = device;
  return chosen;
}

// A refused write: the error handler decides (retry, restart the step, or
// abandon); writes that keep failing go to the user, who may abandon.
void onWriteError(Runtime& rt, int err) {
  PrintState& st = pstate(rt);
  // The eleventh failure goes to the user instead of the error handler. Choosing Reluare returns
  // normally with the count back at zero; another answer, Esc included, abandons the listing.
  if (++st.failedWrites > kWriteBudget) {
    st.failedWrites = 0;
    if (notReadyWindow(rt, true) != 1) {
      st.status = kStatusAbandon;
      abortListing();
    }
    return;
  }
  auto e = xb::makeError(xb::EG_PRINT, 2014, "WRITE", {}, "TERM");
  e->osCode = xb::dosErrorCode(err);
  e->filename = st.channel.file();
  e->canRetry = true;
  e->canDefault = true;
  bool retry = false;
  try {
    rt.raise(e, &retry);
  } catch (xb::BreakException& b) {
    // Breaks other than the step marker travel on. For the marker, the status tells the two cases
    // apart: printerError sets it to abandon before throwing when the user gives up.
    if (!isMark(b.value, "PRINTSTEP")) throw;
    if (st.status == kStatusAbandon) abortListing();
    return;
  }
  // A handler that returns without asking for a retry has chosen to abandon.
  if (retry) return;
  st.status = kStatusAbandon;
  abortListing();
}


// The device name of a print when none is cached.
std::string computeDevice(Runtime& rt, const PrintObject& o) {
  int n = frame::slotOf(rt, "prn");
  std::string path;
  if (n > 0) {
    // Slots count from 1, so slot n takes item n - 1 of the path array. No slot, or an empty path,
    // leads to plain "PRN".
    Value paths = rt.getVarOr("Z_FILEPATHES");
    if (paths.isArray() && size_t(n) <= paths.arrayPtr()->items.size())
      path = xb::trimmed(paths.arrayPtr()->items[size_t(n - 1)]);
  }
  if (n <= 0 || path.empty()) return "PRN";
  // A script may choose the name: it sees the print object as PRINTO and the path as FN_PRN. Its
  // answer counts when it left a different string in FN_PRN; otherwise the template below is
  // filled in.
  if (frame::slotOf(rt, "gcmd") > 0 && scripts::gcmdBegin(rt, "FN_PRN")) {
    Value result;
    {
      scripts::GcmdScope open(rt);
      Runtime::PrivateFrame privates(rt);
      rt.declarePrivate("PRINTO", o.value());
      rt.declarePrivate("FN_PRN", str(path));
      scripts::gcmdRun(rt, "");
      // Read inside the block, because the private variables end with it.
      result = rt.getVarOr("FN_PRN");
    }
    if (result.isString() && result.asString() != path) return result.asString();
  }
  std::string dir = frame::dirPart(path);
  std::string tmpl = frame::fileName(path);
  std::string listName(xb::alltrim(o.name()));
  std::string out;
  for (size_t i = 0; i < tmpl.size();) {
    if (tmpl[i] != 'c') {
      out += tmpl[i++];
      continue;
    }
    size_t j = i;
    while (j < tmpl.size() && tmpl[j] == 'c') ++j;
    size_t run = j - i;
    // A run of c takes as many characters from the end of the list name: "cccc" with BALANTA gives
    // "ANTA". A shorter name goes in whole.
    out += listName.size() > run ? listName.substr(listName.size() - run) : listName;
    i = j;
  }
  double secs = rt.clock().seconds();
  int y, m, d;
  xb::ymdFromJulian(rt.clock().today(), y, m, d);
  std::string hms = timeText(secs, true);
  char buf[8];
  // Longer patterns go first, or "tt" would eat into "tttttt". At 14:05:09 they give 140509, 0509
  // and 09. The year follows the same rule, "aaaa" before "aa".
  out = replaceAll(out, "tttttt", hms);
  out = replaceAll(out, "tttt", hms.substr(2));
  out = replaceAll(out, "tt", hms.substr(4));
  std::snprintf(buf, sizeof buf, "%04d", y);
  out = replaceAll(out, "aaaa", buf);
  out = replaceAll(out, "aa", std::string(buf).substr(2));
  std::snprintf(buf, sizeof buf, "%02d", m);
  out = replaceAll(out, "ll", buf);
  std::snprintf(buf, sizeof buf, "%02d", d);
  out = replaceAll(out, "zz", buf);
  out = replaceAll(out, "ss", services::stationId(rt));
  out = replaceAll(out, "x", xb::trimmed(rt.getVarOr("Z_APPLCODE")));
  // A template that nothing changed returns the configured path as it was.
  return out != tmpl ? dir + out : path;
}

bool hasLstExtension(const std::string& name) { return xb::upper(frame::fileExt(name)) == "LST"; }

void restoreAfterPrint(Runtime& rt) {
  PrintState& st = pstate(rt);
  rt.settings.printer = st.savedPrinter;
  if (xb::upper(st.savedPrintFile) != "PRN") rt.settings.printfile = st.savedPrintFile;
  rt.settings.device = st.savedDevice;
  if (st.bottomShown) frame::ui(rt).restoreBottom();
  st.bottomShown = false;
}

// A failed begin leaves nothing open.
bool failBegin(Runtime& rt) {
  // Call this once begPrint has saved the settings, since restoreAfterPrint puts the saved values
  // back. The argument true closes the channel as for an abandoned print.
  PrintState& st = pstate(rt);
  st.status = kStatusNormal;
  st.object = Value();
  st.device.reset();
  if (st.channel.isOpen()) st.channel.close(true);
  restoreAfterPrint(rt);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- public

bool takeEsc(Runtime& rt) {
  // The key is looked at before it is taken, so keys other than Esc stay in the buffer for whoever
  // reads them next.
  if (nextKey(rt) != 27) return false;
  takeKey(rt);
  return true;
}

void abortListing() { throw xb::BreakException{Value::object(std::make_shared<AbortMark>())}; }
bool isAbort(const Value& v) { return isMark(v, "PRINTABORT"); }

Value currentPrint(Runtime& rt) { return pstate(rt).object; }
PrintChannel& channel(Runtime& rt) { return pstate(rt).channel; }
void devPos(Runtime& rt, int row, int col) { pstate(rt).channel.devPos(row, col); }


void pDevOut(Runtime& rt, const Value& textIn, const std::string& picture, bool raw) {
  PrintState& st = pstate(rt);
  const Value& text = textIn.deref();
  std::string out;
  if (text.isString()) {
    // Translation comes before the picture, so the picture is laid over the printer's own bytes.
    // Raw text skips the translation but still gets the picture.
    out = raw ? text.asString() : translate(st.object, text.asString());
    if (!picture.empty()) out = xb::transform(str(out), picture, rt.settings);
  } else if (!picture.empty()) {
    out = xb::transform(text, picture, rt.settings);
  } else {
    out = xb::displayText(text, rt.settings);
  }
  writeBytes(rt, out, false);
}

void escSecv(Runtime& rt, const Value& o, std::string_view code) {
  std::string c = xb::lower(code);
  for (int p = 0; p < 5; ++p) {
    std::string name = kParts[p];
    // A code is a part name followed by "_inc" to start its emphasis or "_sf" to end it, in either
    // case of letters. A name or suffix that fits no part does nothing.
    if (c.compare(0, name.size(), name) != 0) continue;
    std::string_view suffix = std::string_view(c).substr(name.size());
    if (suffix == "_inc")
      emphasis(rt, p, true);
    else if (suffix == "_sf")
      emphasis(rt, p, false);
    else
      continue;
    return;
  }
}

bool stEscSecv(Runtime& rt, const Value& part, const Value& on) {
  PrintState& st = pstate(rt);
  if (!part.isString()) {
    // A part that is not a string turns the five switches on, as begPrint does for a new job.
    for (bool& s : st.switches) s = true;
    return true;
  }
  std::string p = xb::lower(xb::alltrim(part.asString()));
  for (int i = 0; i < 5; ++i) {
    std::string name = kParts[i];
    // Either name may be the beginning of the other, so both a shortened and an extended part name
    // match. The first match in table order wins, and an empty name matches none.
    if (p.empty() || (p.compare(0, name.size(), name) != 0 && name.compare(0, p.size(), p) != 0)) continue;
    bool old = st.switches[i];
    // A value that is not logical leaves the switch alone, which makes the call a plain query.
    if (on.isLogical()) st.switches[i] = on.asBool();
    return old;
  }
  return false;
}

int prnStatus(Runtime& rt, std::optional<int> set) {
  PrintState& st = pstate(rt);
  int old = st.status;
  if (set) st.status = *set;
  return old;
}

std::string pDevice(Runtime& rt, const Value& set, const Value& mode, const Value& ov) {
  PrintState& st = pstate(rt);
  // "-" forgets the cached name and returns it; the next call that needs a name works it out
  // again.
  if (set.isString() && set.asString() == "-") {
    std::string r = st.device.value_or("");
    st.device.reset();
    return r;
  }
  // Worked out once and kept for the job: a template with the time in it would otherwise name a
  // different file at each call.
  if (!st.device) st.device = computeDevice(rt, PrintObject(ov.isArray() ? ov : st.object));
  if (set.isString()) {
    std::string prev = *st.device;
    st.device = set.asString();
    return prev;
  }
  std::string name = *st.device;
  bool temp = mode.isNil() || (mode.isString() && mode.asString() == "<");
  // The working name of a .LST file: "A.LST" is written as "A.~~~" until endPrint asks for the
  // final name with ">" and renames the file.
  if (temp && hasLstExtension(name)) name = name.substr(0, name.size() - 3) + "~~~";
  return name;
}

namespace {

// A printer reached through the print service, when no service answers:
// said once, with what the user can do, instead of offering retries.
bool printServiceMissing(Runtime& rt, const DeviceTarget& t) {
  // Other kinds of target do not need the print service, so they are not checked for it.
  if (t.kind != DeviceTarget::Queue && t.kind != DeviceTarget::Missing) return false;
  if (printServiceAnswers()) return false;
  // Remembered for printServiceRefused, which lets a caller tell this failure from others;
  // begPrint clears it.
  pstate(rt).serviceMissing = true;
  errorMessage(rt, "Serviciul de imprimare nu raspunde: alegeti DISC sau ECRAN sau porniti-l !");
  return true;
}

}  // namespace

bool printTest(Runtime& rt, bool force) {
  std::string device = pDevice(rt);
  int lpt = portNumber(device, "LPT");
  std::string up = xb::upper(xb::alltrim(device));
  if (!up.empty() && up.back() == ':') up.pop_back();
  bool first = lpt == 1;  // "PRN" or "LPT1"
  // Unless forced, the test covers the first port and lets other devices through untried.
  if (!force && !first) return true;
  const char* env = std::getenv("TEST_LPT1");
  bool testOff = env && xb::upper(xb::alltrim(env)) == "OFF";
  if (first && !testOff) {
    for (;;) {
      // The device is resolved anew on each round, so a change made while the window was up is
      // noticed. The loop ends when the device is ready, the service is missing or the user gives
      // up.
      DeviceTarget t = resolveDevice(device, PrintObject(pstate(rt).object).initSequence());
      if (deviceReady(t)) return true;
      if (printServiceMissing(rt, t)) return false;
      if (notReadyWindow(rt, true) != 1) return false;
    }
  }
  // Reached for the first port when TEST_LPT1 is OFF: an unforced test then passes without trying
  // the device.
  if (first && !force) return true;
  // These ports are not probed here, so the user's answer decides. A device that is not a port
  // gets the window with Abandon alone, and the test fails.
  if (lpt > 0) return notReadyWindow(rt, true) == 1;
  notReadyWindow(rt, false);
  return false;
}

Value printerError(Runtime& rt, const Value& error, bool nested) {
  PrintState& st = pstate(rt);
  if (printTest(rt, true)) {
    // The channel resends exactly the bytes the device did not take: the step
    // starts again, without the carriage return an unknown partial line needs.
    if (st.devOut && !nested) interruptStep();
    return Value::logical(true);
  }
  // Set before the throw, because onWriteError reads the status to choose between restarting and
  // abandoning.
  st.status = kStatusAbandon;
  interruptStep();
}

bool printServiceRefused(Runtime& rt) { return pstate(rt).serviceMissing; }

bool begPrint(Runtime& rt, const Value& ov) {
  PrintState& st = pstate(rt);
  st.serviceMissing = false;
  PrintObject o(ov);
  // An invalid object is refused before the settings and the screen are touched, so there is
  // nothing to restore.
  if (!o.valid()) return false;
  frame::ui(rt).showBottom("Asteptati !");
  st.bottomShown = true;
  rt.settings.margin = 0;
  st.device.reset();
  for (bool& s : st.switches) s = true;
  st.object = ov;
  st.failedWrites = 0;
  o.set(PO_NAME, str(normaliseListName(o.name())));
  o.set(PO_COLUMN, num(0));
  o.set(PO_PAGE, num(0));
  o.set(PO_LEVEL, num(0));
  if (o.bottomLines() < 1) o.set(PO_BOTTOM, num(1));
  layForPrint(o);
  // Date and time as one pair: read again when midnight passed between them.
  int64_t day = rt.clock().today();
  double secs = rt.clock().seconds();
  if (rt.clock().today() != day) {
    day = rt.clock().today();
    secs = rt.clock().seconds();
  }
  o.set(PO_DATE, Value::date(day));
  o.set(PO_TIME, str(timeText(secs, false)));
  // Saved before the first failBegin below can run, and before the settings are pointed at the
  // printer.
  st.savedPrinter = rt.settings.printer;
  st.savedPrintFile = rt.settings.printfile;
  st.savedDevice = rt.settings.device;
  std::string dest = xb::upper(o.dest());
  st.channel.onError = [&rt](int err) { onWriteError(rt, err); };
  // D sends the print to a list file and P to a device. D wins when both letters are present, and
  // neither makes the begin fail.
  if (dest.find('D') != std::string::npos) {
    st.listFile = true;
    std::string path = listsDirectory(rt) + o.name() + ".LST";
    DeviceTarget t;
    t.kind = DeviceTarget::File;
    t.path = xb::nativePath(path);
    // Tries again as long as the error handler asks for a retry; another answer undoes the begin.
    while (!st.channel.open(t, "")) {
      auto e = xb::makeError(xb::EG_CREATE, 2015, "Z_BEGPRINT", {}, "TERM");
      e->osCode = xb::dosErrorCode(errno);
      e->filename = path;
      e->canRetry = true;
      e->canDefault = true;
      bool retry = false;
      rt.raise(e, &retry);
      if (!retry) return failBegin(rt);
    }
    // Called here and again from endPrint, after the date and time have been renewed from the
    // finished file.
    inList(rt, ov);
  } else if (dest.find('P') != std::string::npos) {
    st.listFile = false;
    if (!printTest(rt, false)) return failBegin(rt);
    std::string device = pDevice(rt);
    DeviceTarget t = resolveDevice(device, o.initSequence());
    if (!t.port && t.kind == DeviceTarget::File) {
      // Checked before opening, so that a missing spool directory gets its own message instead of
      // the printer window.
      std::string dir = frame::dirPart(device);
      if (!dir.empty() && !frame::isDir(dir)) {
        errorMessage(rt, "Cat.spooler inexistent: " + dir + " !");
        return failBegin(rt);
      }
    }
    // After a failed open the forced test lets the user put the device right. One more open
    // follows, on a freshly resolved target; if that fails too, the begin is undone.
    if (!st.channel.open(t, services::tempDir(rt))) {
      if (!printTest(rt, true) || !st.channel.open(resolveDevice(device, o.initSequence()), services::tempDir(rt)))
        return failBegin(rt);
    }
  } else {
    return failBegin(rt);
  }
  rt.settings.device = "PRINTER";
  rt.settings.printer = true;
  rt.settings.printfile = st.channel.file();
  st.status = kStatusNormal;
  try {
    // A print that starts at a later page does not send the opening sequence here. The sequence
    // takes no room on paper, so the position goes back to the top left.
    if (o.firstPage() <= 1) {
      writeBytes(rt, priniSeq(o), true);
      st.channel.setPos(0, 0);
    }
    call(rt, o.at(PO_PAGESTART), {ov});
  } catch (xb::BreakException& b) {
    // An abort during the page start still returns true: the channel is open and endPrint has to
    // close it.
    if (!isAbort(b.value)) throw;
  }
  return true;
}

void eject(Runtime& rt, const Value& ov) {
  PrintState& st = pstate(rt);
  PrintObject o(ov);
  Value plan = o.at(PO_FORMFEED);
  bool array = plan.isArray();
  if (array) {
    auto& it = plan.arrayPtr()->items;
    if (it.empty()) {
      plan = Value();
    } else {
      // The plans repeat by page number. With three items page 1 takes the first, page 3 the last
      // and page 4 the first again; page 0 takes the last.
      size_t k = size_t(std::max(0, o.page())) % it.size();
      plan = k == 0 ? it.back() : it[k - 1];
    }
  }
  bool printing = !st.object.isNil();
  PrintChannel& ch = st.channel;
  if (plan.isNumber()) {
    std::string feeds;
    // A number is the count of line feeds to send in place of a form feed; zero or less sends
    // none.
    for (int64_t i = 0; i < plan.asInt(); ++i) feeds += "\r\n";
    writeBytes(rt, feeds, true);
    ch.setPos(0, 0);
  } else if (plan.isLogical() && !plan.asBool()) {
    if (printing) {
      std::string feeds;
      // Fills the page with blank lines from the current row: at row 60 of a 66-line page, six are
      // sent.
      for (int r = ch.row(); r < o.pageLength(); ++r) feeds += "\r\n";
      writeBytes(rt, feeds, true);
      ch.setPos(0, 0);
    } else if (array) {
      // With no print in progress, false taken from an array sends a form feed, while a plain
      // false sends nothing.
      writeBytes(rt, "\f", true);
      ch.setPos(0, 0);
    }
  } else {
    writeBytes(rt, "\f", true);
    ch.setPos(0, 0);
  }
}


void endPrint(Runtime& rt, const Value& ov) {
  PrintState& st = pstate(rt);
  PrintObject o(ov.isArray() ? ov : st.object);
  // Cleared before the last eject, which then sees no print in progress. A plain false plan
  // therefore adds no blank lines after the last page.
  st.object = Value();
  try {
    if (st.listFile)
      st.channel.setPos(0, 0);
    else if (st.status == kStatusNormal && st.channel.isOpen())
      eject(rt, o.value());
  } catch (xb::BreakException& b) {
    if (!isAbort(b.value)) throw;
  }
  std::string refusal;
  // The file name is taken before the channel closes, because the file is looked up by it
  // afterwards.
  std::string written = st.channel.file();
  try {
    // An abandoned print is closed with true. Text that comes back is the reason the queue refused
    // the job and is shown to the user.
    refusal = st.channel.close(st.status == kStatusAbandon);
  } catch (xb::BreakException& b) {
    if (!isAbort(b.value)) throw;
  }
  st.status = kStatusNormal;
  if (!refusal.empty()) errorMessage(rt, "Imprimanta " + st.channel.target().queue + " nu a primit lista: " + refusal);
  if (st.listFile) {
    struct stat sb {};
    if (!written.empty() && ::stat(written.c_str(), &sb) == 0) {
      std::tm tm{};
      time_t mt = sb.st_mtime;
      localtime_r(&mt, &tm);
      // The list takes the date and time of the file itself. The C calendar counts years from 1900
      // and months from 0, hence the additions.
      o.set(PO_DATE, Value::date(xb::julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)));
      char b[8];
      std::snprintf(b, sizeof b, "%02d:%02d", tm.tm_hour, tm.tm_min);
      o.set(PO_TIME, str(b));
    }
    inList(rt, o.value());
  } else if (st.device) {
    std::string temp = pDevice(rt);
    std::string final = pDevice(rt, Value(), str(">"));
    // The names differ when a .LST file was written under its working name. The finished file then
    // takes the place of an older one with the final name.
    if (temp != final && st.channel.target().kind == DeviceTarget::File) {
      std::string from = xb::resolvePath(temp), to = xb::nativePath(final);
      ::unlink(to.c_str());
      if (::rename(from.c_str(), to.c_str()) != 0) errorMessage(rt, "Fisierul nu poate fi redenumit: " + temp);
    }
  }
  // The page range is cleared with the counters, so a print object used again does not inherit the
  // limits of this run.
  for (int i : {int(PO_COLUMN), int(PO_PAGE), int(PO_FIRSTPAGE), int(PO_LASTPAGE), int(PO_LEVEL)}) o.set(i, num(0));
  // Dropped after the renaming, which needs the cached name: a new one could hold a later time and
  // miss the file.
  st.device.reset();
  st.listFile = false;
  restoreAfterPrint(rt);
  // Keys typed while printing are thrown away, so they do not answer the next window.
  clearKeys(rt);
}

// ---------------------------------------------------------------- registration

void registerReport(Runtime& rt) {
  rt.registerFunction("Z_NEWPRINT", [](Runtime& rt, Args& a) {
    // The eighteen arguments fill the structure by position, so their order must stay that of its
    // fields.
    NewPrintArgs p{a[0], a[1],  a[2],  a[3],  a[4],  a[5],  a[6],  a[7],  a[8],
                   a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17]};
    return newPrint(rt, p);
  });
  rt.registerFunction("Z_NEWPCOLUMN", [](Runtime&, Args& a) { return newColumn(a[0], a[1], a[2], a[3]); });
  rt.registerFunction("Z_NEWGROUP", [](Runtime&, Args& a) { return newGroup(a[0], a[1], a[2], a[3], a[4], a[5]); });
  rt.registerFunction("Z_BEGPRINT", [](Runtime& rt, Args& a) { return Value::logical(begPrint(rt, a[0])); });
  rt.registerFunction("Z_REPORT", [](Runtime& rt, Args& a) {
    report(rt, a[0], a.logical(1));
    return Value();
  });
  rt.registerFunction("Z_ENDPRINT", [](Runtime& rt, Args& a) {
    endPrint(rt, a[0]);
    return Value();
  });
  rt.registerFunction("Z_NEWPG", [](Runtime& rt, Args& a) {
    // A page argument that is not a number is passed on as -1.
    return Value::logical(newPg(rt, a[0], a[1].isNumber() ? int(a[1].asInt()) : -1, a.logical(2), a[3]));
  });
  rt.registerFunction("Z_EJECT", [](Runtime& rt, Args& a) {
    eject(rt, a[0]);
    return Value();
  });
  rt.registerFunction("Z_PDEVOUT", [](Runtime& rt, Args& a) {
    pDevOut(rt, a[0], a.str(1), a.logical(2));
    return Value();
  });
  rt.registerFunction("Z_PGOFFSET", [](Runtime&, Args& a) { return num(pgOffset(PrintObject(a[0]))); });
  rt.registerFunction("Z_PRINISEQ", [](Runtime&, Args& a) { return str(priniSeq(PrintObject(a[0]))); });
  rt.registerFunction("Z_STRLINE", [](Runtime&, Args& a) {
    std::string text = a.str(0);
    std::string line = strLine(text, int(a.integer(1, 0)), a[2].isString() ? a[2].asString() : " .,;");
    // The text goes back into the first argument, so the script sees what strLine left of it.
    a.set(0, str(text));
    return str(line);
  });
  rt.registerFunction("Z_PRINTWCB", [](Runtime&, Args& a) {
    printWcb(PrintObject(a[0]));
    return Value();
  });
  rt.registerFunction("Z_STESCSECV", [](Runtime& rt, Args& a) { return Value::logical(stEscSecv(rt, a[0], a[1])); });
  rt.registerFunction("Z_ESCSECV", [](Runtime& rt, Args& a) {
    escSecv(rt, a[0], a.str(1));
    return Value();
  });
  rt.registerFunction("Z_PRINTTEST", [](Runtime& rt, Args& a) { return Value::logical(printTest(rt, a.logical(0))); });
  rt.registerFunction("Z_PRNSTATUS", [](Runtime& rt, Args& a) {
    // Without a number the status is read and not changed.
    return num(prnStatus(rt, a[0].isNumber() ? std::optional<int>(int(a[0].asInt())) : std::nullopt));
  });
  rt.registerFunction("Z_PDEVICE", [](Runtime& rt, Args& a) { return str(pDevice(rt, a[0], a[1], a[2])); });
  rt.registerFunction("Z_NULPRN", [](Runtime&, Args&) { return str("NUL"); });
  rt.registerFunction("X_TRANSFORM", [](Runtime& rt, Args& a) { return str(xTransform(rt, a[0], a.str(1))); });
  rt.registerFunction("Z_PRINTERERROR", [](Runtime& rt, Args& a) { return printerError(rt, a[0], a.logical(1)); });

  // The printer position while a print is open; the screen's routines otherwise.
  rt.registerFunction("PROW", [](Runtime& rt, Args&) { return num(pstate(rt).channel.row()); });
  rt.registerFunction("PCOL", [](Runtime& rt, Args&) { return num(pstate(rt).channel.col()); });
  rt.registerFunction("SETPRC", [](Runtime& rt, Args& a) {
    pstate(rt).channel.setPos(int(a.integer(0)), int(a.integer(1)));
    return Value();
  });
  for (const char* name : {"DEVPOS", "DEVOUT"}) {
    // The functions known at this moment are kept as the screen versions, so the screen's routines
    // must be registered earlier. If none is found, the call gives nil outside a print.
    const xb::Function* prev = rt.findFunction(name);
    xb::NativeFn screen = prev ? prev->fn : xb::NativeFn();
    bool pos = std::string_view(name) == "DEVPOS";
    rt.replaceFunction(name, [screen, pos](Runtime& rt, Args& a) -> Value {
      PrintState& st = pstate(rt);
      // Both conditions are needed: while notReadyWindow has the device set to SCREEN, output goes
      // to the screen even though the channel is open. DEVOUT text reaches the printer raw,
      // without translation of emphasis codes.
      if (st.channel.isOpen() && xb::upper(rt.settings.device).rfind("PRINT", 0) == 0) {
        if (pos)
          st.channel.devPos(int(a.integer(0)), int(a.integer(1)));
        else
          pDevOut(rt, a[0], a.str(1), true);
        return Value();
      }
      return screen ? screen(rt, a) : Value();
    });
  }
}

}  // namespace output
