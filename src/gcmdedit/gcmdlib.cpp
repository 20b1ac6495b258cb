/*
 * Holds the rules and the outside-editor traffic of general commands, without the screens. expStr
 * and impStr turn the command being edited into a text with a header and back, while valCod,
 * valCodInFis and vfGcmd look after codes in the table. A small settings file per station
 * remembers the editor and the last command; it is loaded on first use into state kept with the
 * Runtime and rewritten as a whole on each change. editOutside writes the work file, lets cmdEd
 * run the editor, then reads the file back.
 */
#include "gcmdedit/gcmdlib.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "console/codepage.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "output/memowin.h"
#include "services/common.h"
#include "services/programs.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace gcmdedit {

using xb::make::str;

namespace {

constexpr const char* kCrLf = "\r\n";

// One header line of the text form. The key must be exactly six characters with its "=", since
// impStr compares and skips that many.
struct HeaderKey {
  const char* key;
  const char* field;
  size_t width;  // 0: the open flag
};
// The order is part of the format: expStr writes the lines in it and impStr looks for them in it,
// once each.
constexpr HeaderKey kKeys[] = {{"COD  =", "COD", 6},    {"NUME =", "NUME", 30},  {"APLIC=", "APLIC", 10},
                               {"EXPL1=", "EXPL1", 50}, {"EXPL2=", "EXPL2", 50}, {"EXPL3=", "EXPL3", 50},
                               {"EXPL4=", "EXPL4", 50}, {"DESCH=", "DESCH", 0}};
constexpr const char* kCmdKey = "CMD  =";

struct Settings {
  bool loaded = false;
  std::map<std::string, std::string> values;  // by the key's canonical spelling
};
Settings& settings(Runtime& rt) { return rt.state<Settings>(); }
// The order matches the arguments of writeSettings, which pairs them by index.
constexpr const char* kSettingKeys[] = {"editor", "BD", "CodAplicatie", "CodGcmd"};

// Finds a key whatever its case and returns the spelling used in the map. An unknown key gives "",
// which readSettings never stores, so looking one up finds nothing.
std::string canonicalKey(const std::string& k) {
  for (const char* c : kSettingKeys)
    if (xb::upperEquals(k, c)) return c;
  return "";
}

// The directory of the catalogue, absolute and without its last separator.
std::string databaseDir(Runtime& rt) {
  std::string d = services::catalogueDir(rt, "FIL_FILE");
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(d.empty() ? "." : d, ec);
  // Normalizing resolves "." and ".." but may leave a separator at the end, as "/a/b/." becomes
  // "/a/b/"; the loop strips it and leaves a lone "/" alone.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string appCode(Runtime& rt) {
  Value v = rt.getVarOr("Z_APPLCODE");
  return v.isString() ? v.asString() : std::string();
}

// An editor program an administrator names on purpose, run instead of any other.
const char* hookProgram(const char* variable) {
  // A variable that is set but empty counts as not set.
  const char* v = std::getenv(variable);
  return v && *v ? v : nullptr;
}

// The arguments of an administrator's program: the database, the
// application and the file; under "LINUX" the file once more, as the path
// with "/" separators that it already is here.
std::vector<std::string> hookArguments(const char* hook, const std::string& db, const std::string& app,
                                       const std::string& file) {
  std::vector<std::string> argv = {hook, db, app, file};
  if (frame::osName("u") == "LINUX") argv.push_back(file);
  return argv;
}

// The outside editor works in UTF-8; the program keeps the data's code page.
const con::CodePage& workPage(Runtime& rt) {
  // Without a console, as when no screen is installed, code page 852 is assumed.
  return frame::consoleInstalled(rt) ? frame::console(rt).codepage() : con::codepage(852);
}

}  // namespace

// Writes one "KEY=value" line per field, then the "CMD  =" line and, after it, the command text
// unchanged to the end. Only trailing blanks of the values are dropped; impStr pads them back.
std::string expStr(Runtime& rt) {
  std::string out;
  for (const HeaderKey& k : kKeys) {
    std::string v = gcmdBuf(rt).str(k.field);
    // Anything that doesn't begin with D, a blank included, is written as N.
    if (k.width == 0) v = xb::upper(xb::trimmed(v)).rfind('D', 0) == 0 ? "D" : "N";
    out += std::string(k.key) + std::string(xb::rtrim(v)) + kCrLf;
  }
  return out + kCmdKey + kCrLf + gcmdBuf(rt).str("CMD");
}

// Reads what expStr writes into the GCMD_ variables. A key not found at the current position is
// skipped and its field keeps its value, so a text with no header at all becomes the command as a
// whole. Once a key has been passed over it is not looked for again. The result is false when a
// header line has no CR LF; fields read before it stay set.
bool impStr(Runtime& rt, const std::string& text) {
  size_t pos = 0;
  for (const HeaderKey& k : kKeys) {
    if (text.compare(pos, 6, k.key) != 0) continue;
    size_t eol = text.find(kCrLf, pos + 6);
    if (eol == std::string::npos) return false;
    // For "COD  =AB" and CR LF at the start, eol is 8, the value is the two characters from 6, and
    // the next line begins at 10. The value is then padded to the six characters of COD.
    std::string v = text.substr(pos + 6, eol - pos - 6);
    if (k.width == 0)
      v = xb::upper(v).rfind('D', 0) == 0 ? "D" : "N";
    else
      v = frame::padded(v, int(k.width));
    rt.setVar(std::string("GCMD_") + k.field, str(v));
    pos = eol + 2;
  }
  // Whatever follows the key on this line is skipped; the command starts on the next one.
  if (text.compare(pos, 6, kCmdKey) == 0) {
    size_t eol = text.find(kCrLf, pos + 6);
    if (eol == std::string::npos) return false;
    pos = eol + 2;
  }
  gcmdBuf(rt).put("CMD", str(text.substr(pos)));
  return true;
}

// Accepts letters A to Z, digits and "_" after trimming and upper-casing; an empty code or one
// with a blank inside is refused. A code that already exists only brings a warning, because codes
// may repeat.
bool valCod(Runtime& rt, const std::string& codeIn) {
  const std::string code = xb::upper(xb::trimmed(codeIn));
  bool ok = !code.empty();
  for (unsigned char c : code) ok = ok && ((c >= 'A' && c <= 'Z') || std::isdigit(c) || c == '_');
  if (!ok) return frame::refuseField(rt, "Cod eronat !");
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = frame::areaOf(rt, "gcmd");
  if (a) {
    // vfGcmd leaves the table on the record it finds, so the record and the current area are
    // restored after the lookup.
    const uint32_t rec = a->table->recno();
    const int area = areas.currentArea();
    if (vfGcmd(rt, frame::padded(code, 6)))
      frame::bottomMessage(rt, frame::kWarning, "Atentie, comanda existenta !", 0.0);
    a->table->goTo(rec);
    areas.selectArea(area);
  }
  return true;
}

// Each character is an application code of its own: "AB" asks for A and then B, and the first
// unknown one fails the whole. A blank field passes.
bool vfAplStr(Runtime& rt, const std::string& apps) {
  for (char c : xb::trimmed(apps))
    if (!frame::vfApl(rt, std::string(1, c))) return false;
  return true;
}

// Returns a message when another open command has the same code and shares an application,
// otherwise an empty string. A closed command can't clash, so it returns at once.
std::string valCodInFis(Runtime& rt) {
  if (xb::upper(gcmdBuf(rt).str("DESCH")).rfind('D', 0) != 0) return "";
  xdb::Area* a = frame::areaOf(rt, "gcmd");
  if (!a) return "";
  dbf::Table& t = *a->table;
  const std::string code = frame::padded(xb::upper(gcmdBuf(rt).str("COD")), 6);
  const std::string apps = gcmdBuf(rt).trimmed("APLIC");
  // The record the table stands on is left out of the comparison, so that an edited command
  // doesn't clash with itself.
  const uint32_t self = t.recno();
  const size_t order = t.order();
  const int fCod = t.fieldIndex("COD"), fApl = t.fieldIndex("APLIC"), fOpen = t.fieldIndex("DESCH");
  bool clash = false;
  // Order 0 is the physical one, which visits the records without depending on an index. The
  // caller's order and record are put back after the loop.
  t.setOrder(0);
  for (t.goTop(); !t.eof() && !clash; t.skip(1)) {
    if (t.deleted() || t.recno() == self || t.getString(size_t(fCod)) != code || !t.getLogical(size_t(fOpen))) continue;
    const std::string other = xb::trimmed(t.getString(size_t(fApl)));
    // Blank applications mean all of them and clash with anything. Otherwise one common letter is
    // enough: "AB" and "BC" clash on B, "AB" and "CD" don't.
    clash = apps.empty() || other.empty() || other.find_first_of(apps) != std::string::npos;
  }
  t.setOrder(order);
  t.goTo(self);
  return clash ? kSameCodeOpen : "";
}

// On a hit the table stays on the record found, with its order restored, so a caller that needs
// its old place must save it. Without an open table the result is false and name and version are
// not touched.
bool vfGcmd(Runtime& rt, const std::string& code, std::string* name, int* version) {
  const frame::Entity& e = gcmdEntity(rt);
  xdb::Area* a = frame::areaOf(rt, "gcmd");
  if (!a) return false;
  dbf::Table& t = *a->table;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  const int fCod = t.fieldIndex("COD");
  // The natural order first: the first live record of the code.
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    // Only as many characters as code has are compared, so "AB" also matches "ABC". Callers that
    // want the exact code pad it to six first.
    if (!t.deleted() && t.getString(size_t(fCod)).compare(0, code.size(), code) == 0) {
      if (name) *name = t.getString(size_t(t.fieldIndex("NUME")));
      if (version) *version = int(t.getNumber(size_t(t.fieldIndex("NB_UPD"))));
      t.setOrder(order);
      return true;
    }
  }
  // Nothing was found in physical order, so the record and order are restored before the entity's
  // own search takes over.
  t.goTo(rec);
  t.setOrder(order);
  return frame::entitySeek(rt, e, code, name, version);
}

std::string settingsFile(Runtime& rt) {
  return services::joinPath(services::tempDir(rt), "GCMD_" + services::stationId(rt) + ".INI");
}

void readSettings(Runtime& rt) {
  Settings& s = settings(rt);
  // Set before the file is read, so a missing file counts as loaded with no values and isn't tried
  // again at each getSetting.
  s.loaded = true;
  s.values.clear();
  std::string text;
  if (!xb::readWholeFile(settingsFile(rt), text)) return;
  size_t pos = 0;
  while (pos < text.size()) {
    // Lines may end in LF or CR LF, and the last one may have no ending.
    size_t eol = text.find('\n', pos);
    std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
    pos = eol == std::string::npos ? text.size() : eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    // Comment lines and lines without "=" are passed over. The first "=" splits the line, so a
    // value may contain more of them; if a key repeats, the last one stands.
    if (line.rfind("//", 0) == 0 || eq == std::string::npos) continue;
    std::string key = canonicalKey(xb::trimmed(line.substr(0, eq)));
    if (!key.empty()) s.values[key] = xb::trimmed(line.substr(eq + 1));
  }
}

std::string getSetting(Runtime& rt, const std::string& key) {
  Settings& s = settings(rt);
  if (!s.loaded) readSettings(rt);
  auto it = s.values.find(canonicalKey(key));
  return it == s.values.end() ? std::string() : it->second;
}

// Only string arguments replace a setting, so Value() leaves it as it was. An empty string clears
// it, since empty values are not written out.
void writeSettings(Runtime& rt, const Value& editor, const Value& db, const Value& app, const Value& code) {
  Settings& s = settings(rt);
  // The stored values must be loaded first, or those not given here would be lost when the file is
  // rewritten.
  if (!s.loaded) readSettings(rt);
  const Value* given[] = {&editor, &db, &app, &code};
  for (size_t i = 0; i < 4; ++i)
    if (given[i]->isString()) s.values[kSettingKeys[i]] = xb::trimmed(given[i]->asString());
  std::string out = std::string("// Setari + stare editare Comenzi/utilitare") + kCrLf;
  for (const char* k : kSettingKeys)
    if (auto it = s.values.find(k); it != s.values.end() && !it->second.empty())
      out += std::string(k) + "=" + it->second + kCrLf;
  if (!xb::writeWholeFile(settingsFile(rt), out)) frame::showError(rt, settingsFile(rt) + " nu poate fi creat");
}

// Leaves the editor setting alone and records where the command belongs, which the browse later
// checks before going back to it.
void rememberCommand(Runtime& rt, const std::string& code) {
  writeSettings(rt, Value(), str(databaseDir(rt)), str(appCode(rt)), str(xb::trimmed(code)));
}

// Asks for Notepad or Notepad++ and saves the answer. With onlyIfUnset an earlier choice is
// returned without asking. If the menu is left without a choice, the old value comes back, which
// may be empty.
std::string setEditor(Runtime& rt, bool onlyIfUnset) {
  std::string current = getSetting(rt, "editor");
  if (onlyIfUnset && !current.empty()) return current;
  int c = frame::ui(rt).choose("Setare editor extern", {}, {" notepad ", " notepad++ "}, 1);
  if (c == 1 || c == 2) {
    current = c == 1 ? "notepad" : "notepad++";
    writeSettings(rt, str(current), Value(), Value(), Value());
  }
  return current;
}

// Picks the program in a fixed order: the one named in ZKEL2CED, then the chosen Windows editor on
// the station kinds listed, else the user's own editor. An empty choice ends up as Notepad.
// Notepad++ gets its own instance without a session, so it doesn't hand the file to a window
// already open.
void cmdEd(Runtime& rt, const std::string& db, const std::string& app, const std::string& file,
           const std::string& code) {
  if (!settings(rt).loaded) readSettings(rt);
  const std::string kind = frame::osName("u");
  services::CommandLine cmd;
  if (const char* hook = hookProgram("ZKEL2CED")) {
    cmd.argv = hookArguments(hook, db, app, file);
  } else if (kind == "LINUX_TS" || kind == "LINUX_WP" || kind == "WINDOWS_NT") {
    // Stations that edit with a Windows editor: the one chosen, on this machine's copy of the file.
    if (setEditor(rt, true) == "notepad++")
      cmd.argv = {"notepad++", "-nosession", "-multiInst", file};
    else
      cmd.argv = {"notepad", file};
  } else {
    cmd.argv = {services::userEditor(), file};
  }
  services::runProgram(rt, cmd, false, "");
  // Recorded whatever the outcome of the run, with the editor setting left alone.
  writeSettings(rt, Value(), str(db), str(app), str(xb::trimmed(code)));
}

// The program named in ZKEL2CF1 replaces the built-in viewer completely, hence the early return.
void cmdF1(Runtime& rt, const std::string& db, const std::string& app, const std::string& file) {
  if (!settings(rt).loaded) readSettings(rt);
  if (const char* hook = hookProgram("ZKEL2CF1")) {
    services::CommandLine cmd;
    cmd.argv = hookArguments(hook, db, app, file);
    services::runProgram(rt, cmd, false, "");
    return;
  }
  output::viewFile(rt, file, str(file), 250, 999, "");
}

// The text of the work file an outside editor changes, in the data's code page.
bool editOutside(Runtime& rt, const std::string& file, std::string& text, const std::string& code) {
  // The same page serves both conversions, so text the editor left alone comes back as it was.
  const con::CodePage& page = workPage(rt);
  if (!xb::writeWholeFile(file, page.to_utf8(text))) {
    frame::showError(rt, file + " nu poate fi creat");
    return false;
  }
  // The file is read back right after this call, so it must not return before the editor is done.
  cmdEd(rt, databaseDir(rt), appCode(rt), file, code);
  std::string raw;
  // Read into a separate string, so text keeps its old content if the file can't be read.
  if (!xb::readWholeFile(file, raw)) return false;
  text = page.from_utf8(raw);
  return true;
}

void registerGcmdLib(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("GCMD_EXPSTR", [](Runtime& rt, Args&) { return str(expStr(rt)); });
  rt.registerFunction("GCMD_IMPSTR", [](Runtime& rt, Args& a) { return Value::logical(impStr(rt, a.str(0))); });
  rt.registerFunction("VAL_COD", [](Runtime& rt, Args& a) { return Value::logical(valCod(rt, a.str(0))); });
  // The script sees only whether there is no clash; the message itself is dropped here.
  rt.registerFunction("VAL_CODINFIS", [](Runtime& rt, Args&) { return Value::logical(valCodInFis(rt).empty()); });
  rt.registerFunction("VF_APLSTR", [](Runtime& rt, Args& a) {
    // The third argument is set to 0 whatever the check returns.
    a.set(2, Value::integer(0));
    return Value::logical(vfAplStr(rt, a.str(0)));
  });
  rt.registerFunction("VF_GCMD", frame::lookupRoutine(vfGcmd));
  rt.registerFunction("SET_SEDITORE", [](Runtime& rt, Args& a) { return str(setEditor(rt, a.logical(0))); });
  rt.registerFunction("GET_SEDITORE", [](Runtime& rt, Args& a) { return str(getSetting(rt, a.str(0))); });
  rt.registerFunction("READ_SEDITORE", [](Runtime& rt, Args&) {
    readSettings(rt);
    return Value();
  });
  // The arguments are passed on as raw values, so a script can give NIL for a setting it wants to
  // keep.
  rt.registerFunction("WRITE_SEDITORE", [](Runtime& rt, Args& a) {
    writeSettings(rt, a[0], a[1], a[2], a[3]);
    return Value();
  });
  rt.registerFunction("CMD_ED", [](Runtime& rt, Args& a) {
    cmdEd(rt, a.str(0), a.str(1), a.str(2), a.str(3));
    return Value();
  });
  rt.registerFunction("CMD_F1", [](Runtime& rt, Args& a) {
    cmdF1(rt, a.str(0), a.str(1), a.str(2));
    return Value();
  });
}

}  // namespace gcmdedit
