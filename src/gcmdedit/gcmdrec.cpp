#include "gcmdedit/gcmdrec.h"

#include <map>
#include <optional>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "output/memowin.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "gcmdedit/gcmdlib.h"
#include "services/common.h"
#include "shell/access.h"
#include "shell/fileutil.h"
#include "shell/importfile.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace gcmdedit {

using frame::Window;
using xb::make::num;
using xb::make::str;

namespace {

constexpr const char* kFields[] = {"COD", "NUME", "APLIC", "EXPL1", "EXPL2", "EXPL3", "EXPL4", "DESCH", "CMD"};

// The mode of the operation running, for its dialog.
struct RecState {
  int editMode = kInternal;
  bool remember = true;
  int addMode = kNew;
};
RecState& rstate(Runtime& rt) { return rt.state<RecState>(); }

// The buffer's values, kept so that a failed import leaves it as it was.
std::map<std::string, Value> snapshot(Runtime& rt) {
  std::map<std::string, Value> m;
  for (const char* f : kFields) m[f] = gcmdBuf(rt).value(f);
  return m;
}
void restore(Runtime& rt, const std::map<std::string, Value>& m) {
  for (auto& [f, v] : m) gcmdBuf(rt).put(f, v);
}

bool access(Runtime& rt, const char* letter) { return shell::accessTest(rt, str(letter), Value()); }

std::string shortPath(Runtime& rt, const std::string& path, int width) {
  // The shell's path shortener, when the installation has it.
  return rt.hasFunction("X_FILERIGHT") ? shell::fileRight(path, width) : path;
}

// The file of an import: the shell's file dialog, else its name typed in.
std::optional<std::string> importFile(Runtime& rt) {
  if (rt.hasFunction("X_READIMPFILE")) {
    // Asked for the name only: the file is read here, so that a missing one is reported as such.
    return shell::xReadExtFile(rt, "IMPORT DIN FISIER EXTERN", services::tempDir(rt), true);
  }
  std::string name = services::tempDir(rt);
  if (!frame::ui(rt).readField("IMPORT DIN FISIER EXTERN", "Fisier: ", name, 60, false)) return std::nullopt;
  name = xb::trimmed(name);
  if (name.empty()) return std::nullopt;
  return name;
}

// Reads an exchange file into the buffer; the buffer is unchanged on failure.
bool importInto(Runtime& rt, bool sameCode) {
  std::optional<std::string> file = importFile(rt);
  if (!file) return false;
  std::string text;
  if (!xb::readWholeFile(*file, text)) {
    frame::showError(rt, "Fisier negasit: " + *file);
    return false;
  }
  auto before = snapshot(rt);
  if (!impStr(rt, text)) {
    restore(rt, before);
    frame::showError(rt, "Eroare structura");
    return false;
  }
  if (sameCode && gcmdBuf(rt).str("COD") != (before["COD"].isString() ? before["COD"].asString() : "")) {
    restore(rt, before);
    frame::showError(rt, "Cod comanda diferit");
    return false;
  }
  return true;
}

// The documentation file of the table: its file name with ".HLP".
void showDocumentation(Runtime& rt) {
  const int n = frame::slotOf(rt, "gcmd");
  if (n <= 0) return;
  Value db = rt.getVarOr("Z_APPLCODE");
  cmdF1(rt, services::catalogueDir(rt, "FIL_FILE"), db.isString() ? db.asString() : "",
        frame::slot(rt, n).name + ".HLP");
}

Window textWindow(Runtime& rt, char op) {
  con::Console& c = frame::console(rt);
  const bool view = op == 'V' || op == 'D';
  Value sel =
      frame::arrayOf({str(view ? "V" : "E"), num(4), Value::logical(false), Value::logical(false), num(250), num(999)});
  Window w = output::newMemo(rt, str(""), num(13), num(0), num(c.maxrow() - 1), num(c.maxcol()), str("Comanda"),
                             str("GET"), frame::arrayOf({str(gcmdBuf(rt).str("CMD"))}), sel);
  frame::setKey(w.funcKeys(), frame::newKey(con::key::F1, "F1         - Documentatie specifica",
                                            frame::nativeBlock(rt, [](Runtime& rt) {
                                              showDocumentation(rt);
                                              return Value();
                                            })));
  if (op == 'V') {
    frame::setKey(w.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Iesire", frame::block(rt, "{|| .T.}")));
    // Over the browse of the commands the view steps to the next or previous one.
    if (frame::browseWindow(rt, gcmdEntity(rt)).valid()) {
      frame::setKey(w.exitKeys(),
                    frame::newKey(con::key::PgDn, "PgDn       - Comanda urmatoare", frame::block(rt, "{|| .T.}")));
      frame::setKey(w.exitKeys(),
                    frame::newKey(con::key::PgUp, "PgUp       - Comanda precedenta", frame::block(rt, "{|| .T.}")));
    }
  }
  if (op == 'D')
    frame::setKey(w.exitKeys(),
                  frame::newKey(con::key::Enter, "Enter      - Iesire", frame::nativeBlock(rt, [](Runtime& rt) {
                                  std::string answer = "D";
                                  return Value::logical(frame::askQuestion(rt, "Stergeti ? [D/N] : ", "DN", answer) &&
                                                        xb::upper(answer) == "D");
                                })));
  return w;
}

// Every field of the form locked (a command only opened or closed).
void lockFields(const Window& form) {
  for (const Value& item : frame::itemsOf(form.items()))
    if (con::GetPtr g = con::getOf(item)) g->setCargoAt(con::cargoItem::Status, num(con::kGetSkipped));
}

// An application list no longer valid is marked at once.
void markApplications(Runtime& rt, const Window& form) {
  if (vfAplStr(rt, gcmdBuf(rt).str("APLIC"))) return;
  for (const Value& item : frame::itemsOf(form.items()))
    if (con::GetPtr g = con::getOf(item); g && xb::upperEquals(g->name, "GCMD_APLIC")) {
      g->setCargoAt(con::cargoItem::Status, num(con::kGetInvalid));
      g->setCargoAt(con::cargoItem::ErrorText, str("Aplicatie INEXISTENTA !"));
    }
}

}  // namespace

bool gcmdDialog(Runtime& rt, char op, int* lastKey) {
  const frame::Entity& e = gcmdEntity(rt);
  RecState& s = rstate(rt);
  // The preparations of the edit and add modes, before the dialog.
  if (op == 'E') {
    if (s.editMode == kInternal && s.remember) rememberCommand(rt, gcmdBuf(rt).str("COD"));
    if (s.editMode == kImport && !importInto(rt, true)) return false;
    if (s.editMode == kOpenClose) gcmdBuf(rt).put("DESCH", str(xb::upper(gcmdBuf(rt).str("DESCH")) == "D" ? "N" : "D"));
    if (s.editMode == kExternal) {
      const std::string file = services::joinPath(services::tempDir(rt), "GENCMD" + services::stationId(rt) + ".PRGH");
      con::Console& c = frame::console(rt);
      Window msg =
          frame::newMessage(rt, "", "Editare Comanda/Utilitar",
                            {"", "Comanda/utilitar: " + gcmdBuf(rt).str("COD") + " -" + gcmdBuf(rt).str("NUME"),
                             "Fisier manevra  : " + shortPath(rt, file, c.maxcol() - 22), "",
                             "Pe durata editarii programul nu este operational!", ""},
                            str("WARNING"));
      const std::string bottom = frame::saveBottom(rt);
      frame::begWindow(rt, msg);
      frame::bottomLine(rt, "Asteptati...", frame::paletteItem::Normal);
      std::string text = gcmdBuf(rt).str("CMD");
      const bool edited = editOutside(rt, file, text, gcmdBuf(rt).str("COD"));
      frame::endWindow(rt, msg);
      frame::restoreBottom(rt, bottom);
      if (edited) gcmdBuf(rt).put("CMD", str(text));
    }
  }
  if (op == 'A' && s.addMode == kAddImport) {
    if (!importInto(rt, false)) return false;
    // Only the applications this installation has are kept.
    std::string kept;
    for (char c : gcmdBuf(rt).trimmed("APLIC"))
      if (frame::vfApl(rt, std::string(1, c))) kept += c;
    gcmdBuf(rt).put("APLIC", str(frame::padded(kept, 10)));
  }
  // Mode 4 shows every field locked: the form of a view under the edit's title.
  const bool locked = op == 'E' && s.editMode == kOpenClose;
  Window form = frame::entityForm(rt, e, locked ? 'V' : op);
  if (locked) {
    form.set(frame::winItem::Title, str("MODIFICARE " + e.title));
    lockFields(form);
  }
  if (op == 'E' && !locked) markApplications(rt, form);
  Window text = textWindow(rt, op);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", str("wget"));
  Value windows = frame::arrayOf({form.value(), text.value()});
  // A form whose fields are all locked takes no focus: those dialogs start in the text.
  const int start = op == 'V' || op == 'D' || locked ? 2 : 1;
  Value r = frame::multiWindow(rt, windows, Window(), start, Value());
  const int key = text.lastKey() ? text.lastKey() : form.lastKey();
  if (lastKey) *lastKey = key;
  const bool accepted = r.isLogical() && r.asBool();
  if (op == 'V') return accepted;
  if (op == 'D') return accepted && text.lastKey() == con::key::Enter;
  if (!accepted || (text.lastKey() != con::key::CtrlW && form.lastKey() != con::key::CtrlW)) return false;
  const Value& t = frame::element(text.items(), 1);
  gcmdBuf(rt).put("CMD", t.isString() ? t : str(""));
  return true;
}

void gcmdView(Runtime& rt) { frame::entityView(rt, gcmdEntity(rt)); }

bool gcmdEdit(Runtime& rt, int mode, bool remember) {
  RecState& s = rstate(rt);
  s.editMode = mode;
  s.remember = remember;
  struct Back {
    RecState& s;
    ~Back() { s.remember = true; }
  } back{s};
  return frame::entityEdit(rt, gcmdEntity(rt));
}

bool gcmdAdd(Runtime& rt, int mode) {
  rstate(rt).addMode = mode;
  return frame::entityAdd(rt, gcmdEntity(rt), mode == kCopy);
}

bool gcmdDelete(Runtime& rt) { return frame::entityDelete(rt, gcmdEntity(rt)); }

void gcmdExport(Runtime& rt) {
  const frame::Entity& e = gcmdEntity(rt);
  frame::EntityBuffer buffer(rt, e, 'P');
  if (!access(rt, "P")) return;
  frame::entityRead(rt, e);
  // The browse gets its bottom row back after the wait line.
  frame::KeepBottom bottom(rt);
  frame::bottomMessage(rt, frame::kInfo, "Asteptati !", std::nullopt);
  const std::string code = xb::upper(gcmdBuf(rt).trimmed("COD"));
  const std::string file = services::joinPath(services::tempDir(rt), code + ".PRGH");
  if (!xb::writeWholeFile(file, expStr(rt))) {
    frame::showError(rt, file + " nu poate fi creat");
    return;
  }
  con::Console& c = frame::console(rt);
  frame::askOptions(rt, "", "Export Comanda/Utilitar",
                    {"", "Comanda/utilitar: " + gcmdBuf(rt).str("COD") + " -" + gcmdBuf(rt).str("NUME"),
                     "Fisier export   : " + shortPath(rt, file, c.maxcol() - 22), ""},
                    {" Continuare"}, 1, str("WARNING"));
}

void gcmdPrint(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (!access(rt, "P")) return;
  auto col = [&](const std::string& heading, const std::string& value, bool lines = false) {
    return output::newColumn(str(heading), frame::block(rt, "{|| " + value + "}"), Value(), lines ? str(" ") : Value());
  };
  // The four explanation lines, one per sub-line of the column. Columns
  // have no gap: a code of six letters goes without its leading blank, so
  // that the name does not print over its last letter.
  Value cols = frame::arrayOf({col(" Cod  ", "IIF(LEN(TRIM(COD)) < 6, ' ' + LEFT(COD, 5), COD)"),
                               col("           Denumire           ", "NUME"),
                               col("Aplicatii ", "APLIC"),
                               col("                   Explicatii                     ",
                                   "PADR(EXPL1, 50) + PADR(EXPL2, 50) + PADR(EXPL3, 50) + PADR(EXPL4, 50)", true),
                               col("Desch?", "IIF(DESCH, 'D', 'N')")});
  output::xSelList(rt, cols, Value(), Value(), num(10), num(10), false);
}

}  // namespace gcmdedit
