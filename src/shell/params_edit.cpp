// The viewer and editor of an entry of the state record's sectioned memo:
// a memo window over the entry, an external editor on a work file, and a
// save under the record version, so that a second user's save is refused
// instead of overwriting the first one's.
#include <cstdlib>
#include <optional>

#include "console/codepage.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "shell/access.h"
#include "shell/params.h"
#include "services/common.h"
#include "services/programs.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "shell/upcalls.h"

namespace shell {

namespace {

using frame::arrayOf;
using frame::Window;
using xb::make::num;
using xb::make::str;

constexpr int kLineWidth = 254, kTabSize = 100;

struct StatFields {
  int descr = -1, version = -1;
  explicit StatFields(dbf::Table& t) : descr(t.fieldIndex("DESCR")), version(t.fieldIndex("NB_UPD")) {}
  std::string memo(dbf::Table& t) const { return descr >= 0 && !t.eof() ? t.getMemo(size_t(descr)) : std::string(); }
  int nbUpd(dbf::Table& t) const { return version >= 0 && !t.eof() ? int(t.getNumber(size_t(version))) : 0; }
};

// This build runs every editor itself by its argument vector; the kinds
// named are those the installations use, "" and "linux" the native system.
bool supportedSystem(const std::string& kind) {
  return kind.empty() || kind == "linux" || kind == "linux_wp" || kind == "windows_nt";
}

// Without the key, a Linux installation gets the user's own editor.
std::string defaultEditor(const std::string& kind) {
  return kind == "windows_nt" ? "NOTEPAD.EXE" : services::userEditor();
}

std::optional<std::string> editorProgram(Runtime& rt, const std::string& kind) {
  Value pairs = arrayOf({arrayOf({str("FRM_EXT"), str(defaultEditor(kind))})});
  if (!xparamSct(rt, "S_PARAM", "TIPURI_DOCUMENTE", pairs)) {
    frame::showError(rt, "Citire parametri TIPURI_DOCUMENTE nereusit !");
    return std::nullopt;
  }
  Value v;
  if (!xparamGv(pairs, "FRM_EXT", &v) || !v.isString() || xb::alltrim(v.asString()).empty()) {
    frame::showError(rt, "Citire parametru FRM_EXT nereusit !");
    return std::nullopt;
  }
  return xb::trimmed(v.asString());
}

// The memo window sits in the output layer, above this one: reached by name.
Window memoWindow(Runtime& rt, const std::string& mode, const Value& title, const std::string& text) {
  con::Console& c = frame::console(rt);
  Value sel = arrayOf({str(mode), num(kTabSize), Value(), Value(), num(kLineWidth)});
  Window w(rt.callUpward(up::Z_NEWMEMO, {str(""), num(1), num(0), num(c.maxrow() - 1), num(c.maxcol()), title,
                                         str("FILE"), arrayOf({str(text)}), sel}));
  if (!w.valid()) frame::showError(rt, "Functie indisponibila: Z_NEWMEMO");
  return w;
}

std::string windowText(const Window& w) {
  const Value& t = frame::element(w.items(), 1);
  return t.isString() ? t.asString() : std::string();
}

void setWindowText(const Window& w, const std::string& text) {
  if (!w.items().isArray()) w.set(frame::winItem::Items, Value::newArray());
  Value items = w.items();
  if (items.arrayPtr()->items.empty()) items.arrayPtr()->items.resize(1);
  items.arrayPtr()->items[0] = str(text);
}

// The memo holds the program's code-page bytes; a Linux editor reads and
// writes UTF-8, so the work file is converted both ways there.
const con::CodePage* workFilePage(Runtime& rt, const std::string& kind) {
  if (kind == "windows_nt") return nullptr;
  return frame::consoleInstalled(rt) ? &frame::console(rt).codepage() : &con::codepage(852);
}

bool writeWorkFile(Runtime& rt, const std::string& file, const std::string& text, const con::CodePage* page) {
  if (xb::writeWholeFile(file, page ? page->to_utf8(text) : text)) return true;
  frame::showError(rt, file + " nu poate fi creat");
  return false;
}

bool readWorkFile(const std::string& file, std::string& text, const con::CodePage* page) {
  std::string raw;
  if (!xb::readWholeFile(file, raw)) return false;
  text = page ? page->from_utf8(raw) : raw;
  return true;
}

// The editor is the program itself, the work file its one argument: no
// shell ever reads the setting.
void runEditor(Runtime& rt, const std::string& program, const std::string& file) {
  services::CommandLine cmd;
  cmd.argv = {program, file};
  services::runProgram(rt, cmd, false, "");
}

// Writes the entry back when the record still has the version read. The
// messages wait for a key, so they come after the locks are given back.
void saveEntry(Runtime& rt, dbf::Table& t, const std::string& entry, const std::string& text, int versionRead) {
  StatFields f(t);
  if (t.eof() || f.descr < 0 || !frame::recLock(rt, Value())) return;
  std::string problem;
  if (t.deleted() || f.nbUpd(t) != versionRead) {
    problem = "Modificari de alt utilizator. MODIFICARE ABANDONATA !";
  } else if (frame::logLock(rt)) {
    frame::zLog(rt, "<", Value(), str("Parametri"));
    std::string memo = f.memo(t);
    if (frame::putSubMemo(rt, memo, entry, text)) {
      t.putMemo(size_t(f.descr), memo);
      if (f.version >= 0) t.putNumber(size_t(f.version), frame::nextNbUpd(versionRead));
    } else {
      problem = "Depasire lungime sir descriptor";
    }
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  t.commit();
  t.unlockAll();
  // A save refused or cut short must be seen: the message waits for a key.
  if (!problem.empty()) frame::showError(rt, problem);
}

void viewEntry(Runtime& rt, dbf::Table& t, const std::string& entry, const Value& title) {
  StatFields f(t);
  Window w = memoWindow(rt, "V", title, frame::getSubMemo(rt, f.memo(t), entry));
  if (w.valid()) frame::popupWindow(rt, w);
}

void editEntry(Runtime& rt, dbf::Table& t, const std::string& entry, const Value& title) {
  const std::string kind = frame::osName("l");
  if (!supportedSystem(kind)) {
    frame::showError(rt, "Neimplementat sub " + kind);
    return;
  }
  std::optional<std::string> editor = editorProgram(rt, kind);
  if (!editor) return;
  const std::string file = services::tempDir(rt) + "PARA_" + services::stationId(rt) + ".TXT";
  StatFields f(t);
  const int versionRead = f.nbUpd(t);
  std::string text = frame::getSubMemo(rt, f.memo(t), entry);
  Window w = memoWindow(rt, "E", title, text);
  if (!w.valid()) return;
  frame::setKey(w.exitKeys(), frame::newKey(con::key::F6, "F6         - editor extern", frame::block(rt, "{|| .T.}")));
  const int area = xdb::workAreas(rt).currentArea();
  const con::CodePage* page = workFilePage(rt, kind);
  frame::begWindow(rt, w);
  try {
    bool saved = false;
    if (writeWorkFile(rt, file, text, page)) {
      for (;;) {
        std::string edited;
        if (readWorkFile(file, edited, page)) setWindowText(w, edited);
        Value r = frame::runWindow(rt);
        const int last = w.lastKey();
        if (last == con::key::F6) {
          if (!writeWorkFile(rt, file, windowText(w), page)) break;
          runEditor(rt, *editor, file);
          continue;
        }
        saved = last == con::key::CtrlW && r.isLogical() && r.asBool();
        break;
      }
    }
    std::string answer = "D";
    if (saved && frame::askQuestion(rt, "Salvati ? [D/N] : ", "DN", answer) && xb::upper(answer) == "D") {
      xdb::workAreas(rt).selectArea(area);
      saveEntry(rt, t, entry, windowText(w), versionRead);
    }
  } catch (xb::ProgramExit&) {
    throw;
  } catch (...) {
    frame::endWindow(rt, w);
    throw;
  }
  frame::endWindow(rt, w);
}

}  // namespace

bool opXparam(Runtime& rt, const std::string& opIn, const std::string& entry, const Value& title) {
  const std::string op = xb::upper(xb::alltrim(opIn));
  if (op != "V" && op != "E") return true;
  auto& w = xdb::workAreas(rt);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", str("xparam"));
  rt.declarePrivate("X_OPER", str(op));
  frame::OpenTables tables(rt);
  if (!tables.tryUse("stat", op == "V" ? "RS" : "S")) return true;
  w.selectArea(frame::slotOf(rt, "stat"));
  dbf::Table& t = *w.current()->table;
  t.goTop();
  if (accessTest(rt, str(op), str(entry))) {
    if (op == "V")
      viewEntry(rt, t, entry, title);
    else
      editEntry(rt, t, entry, title);
  }
  return true;
}

void registerParamsEditor(Runtime& rt) {
  rt.registerFunction("OP_XPARAM",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(opXparam(rt, a.str(0), a.str(1), a[2])); });
}

}  // namespace shell
