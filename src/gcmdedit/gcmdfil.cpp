// The window "Comenzi si utilitare" over the general commands: the entity
// description, the open routine OP_GCMD, the browse and the pick list.
#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "gcmdedit/gcmdedit.h"
#include "gcmdedit/gcmdlib.h"
#include "gcmdedit/gcmdrec.h"
#include "shell/access.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace gcmdedit {

using xb::make::str;

namespace {

// Fills in the description that the shared entity screens work from: form, columns, menu and
// hooks. gcmdEntity hands out the result, so per-call changes belong on a copy, as in opGcmd.
void describe(Runtime&, frame::Entity& e) {
  e.alias = "gcmd";
  e.prefix = "GCMD";
  e.name = "Comanda";
  e.title = "COMANDA";
  e.caption = "Comenzi si utilitare";
  e.tables = {"apl"};
  e.keyField = "COD";
  e.nameField = "NUME";
  e.formTop = 1;
  e.formHeight = 12;
  e.formWidth = 0;
  e.askSave = false;
  // Codes repeat: open commands differ by application, closed ones are kept.
  e.uniqueKey = false;
  e.logText = "Comenzi/utilitare";
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  // A copied command keeps the values of its source. A new one starts as open, with an empty
  // command text.
  e.init = [](Runtime& rt, bool copy) {
    if (copy) return;
    rt.setVar("GCMD_DESCH", str("D"));
    rt.setVar("GCMD_CMD", str(""));
  };
  // The open flag is shown and typed as "D" or "N".
  e.afterRead = [](Runtime& rt) {
    // Works as a pair with the stored hook below: the table's logical becomes a letter for the
    // form, and the letter becomes a logical again on the way back. A value that is already a
    // letter is left alone.
    Value v = rt.getVarOr("GCMD_DESCH");
    if (v.isLogical()) rt.setVar("GCMD_DESCH", str(v.asBool() ? "D" : "N"));
  };
  // Fields other than DESCH pass unchanged. For DESCH a string beginning with D in either case
  // gives true; anything else, a blank included, gives false.
  e.stored = [](Runtime&, const std::string& field, const Value& v) {
    if (!xb::upperEquals(field, "DESCH")) return v;
    return Value::logical(v.isString() && xb::upper(v.asString()).rfind('D', 0) == 0);
  };
  // With uniqueKey off, this check is what catches two open commands of the same code with
  // overlapping applications.
  e.saveCheck = [](Runtime& rt) { return valCodInFis(rt); };
  e.dialog = [](Runtime& rt, char op, int* lastKey) { return gcmdDialog(rt, op, lastKey); };
  // One application picker serves both the form field APLIC and the column of the same name.
  auto apps = [](Runtime& rt) { frame::pickApplication(rt, Value(), Value(), Value(), false, false); };
  // The second value is the row in the form, 0 to 7, with the four explanation lines following
  // each other under a single label. COD, APLIC and DESCH have checks of their own; the check of
  // COD warns about a repeated code but accepts it.
  e.fields = {
      {"COD", 0, 20, "Cod:", 3, "@!", frame::kKeyField,
       [](Runtime& rt, const Value& v) { return valCod(rt, v.isString() ? v.asString() : ""); }},
      {"NUME", 1, 20, "Denumire:", 3, "", "4334"},
      {"APLIC", 2, 20, "Aplicatii:", 3, "", "4334",
       [](Runtime& rt, const Value& v) {
         return vfAplStr(rt, v.isString() ? v.asString() : "") || frame::refuseField(rt, "Aplicatie INEXISTENTA !");
       },
       apps},
      {"EXPL1", 3, 20, "Explicatii  :", 3, "", "4334"},
      {"EXPL2", 4, 20, "", 3, "", "4334"},
      {"EXPL3", 5, 20, "", 3, "", "4334"},
      {"EXPL4", 6, 20, "", 3, "", "4334"},
      {"DESCH", 7, 20, "Deschis ? [D,N]:", 3, "!", "4334",
       [](Runtime& rt, const Value& v) {
         const std::string s = xb::trimmed(v);
         return s == "D" || s == "N" || frame::refuseField(rt, "Valoare eronata !  Introduceti: D sau N");
       }},
  };
  using frame::EntityColumn;
  using frame::Match;
  // The DESCH column shows its logical as D or N through an expression, so the browse displays the
  // same letters as the form.
  e.columns = {
      {" Cod  ", "COD", "@!", "", Match::Begins, 1},
      {"           Denumire           ", "NUME", "", "", Match::Contains},
      {"Aplicatii ", "APLIC", "", "C", Match::Begins, -1, apps},
      {"Desch?", "IIF(DESCH, 'D', 'N')", "!", "", Match::Begins, -1,
       [](Runtime& rt) { frame::pickLogical(rt, Value(), Value(), Value(), Value()); }},
  };
  // Commands act on the current record unless told otherwise. Creating and importing a new command
  // pass false, while copying keeps the default because it needs a source record.
  auto item = [](const char* text, std::function<void(Runtime&)> fn, bool onRecord = true) {
    frame::EntityCommand c{text, std::move(fn)};
    c.onRecord = onRecord;
    return c;
  };
  frame::EntityCommand edit{"Modificare"};
  edit.items = {item("Cu editor extern", [](Runtime& rt) { gcmdEdit(rt, kExternal); }),
                item("Cu editor intern", [](Runtime& rt) { gcmdEdit(rt, kInternal); }),
                item("Import", [](Runtime& rt) { gcmdEdit(rt, kImport); }),
                item("Deschide/Inchide", [](Runtime& rt) { gcmdEdit(rt, kOpenClose); })};
  frame::EntityCommand add{"Adaugare"};
  add.onRecord = false;
  add.items = {item(
                   "Creare", [](Runtime& rt) { gcmdAdd(rt, kNew); }, false),
               item("Copiere", [](Runtime& rt) { gcmdAdd(rt, kCopy); }),
               item(
                   "Import", [](Runtime& rt) { gcmdAdd(rt, kAddImport); }, false)};
  // printCommand below is given e, so the print routine is already in place when the command list
  // is built.
  e.print = [](Runtime& rt) { gcmdPrint(rt); };
  e.commands = {item("Vizualizare", [](Runtime& rt) { gcmdView(rt); }),
                edit,
                add,
                item("Stergere", [](Runtime& rt) { gcmdDelete(rt); }),
                item("Export", [](Runtime& rt) { gcmdExport(rt); }),
                frame::printCommand(e, "Listare selectiva"),
                frame::leaveCommand()};
}

// The browse opens on the command last edited in this installation: true
// when the table stands on it.
bool positionOnLast(Runtime& rt, const frame::Entity& e) {
  // The remembered code counts only if it was saved under the application now running; in another
  // one the same code may mean a different command.
  Value app = rt.getVarOr("Z_APPLCODE");
  const std::string code = getSetting(rt, "CodGcmd");
  if (code.empty() || !app.isString() || getSetting(rt, "CodAplicatie") != xb::trimmed(app.asString()))
    return false;
  dbf::Table& t = frame::entityTable(rt, e);
  // A failed seek moves the table, so the record is noted here and restored before returning
  // false.
  const uint32_t rec = t.recno();
  // The code is upper-cased and padded to six characters, the full width of COD, so that "AB"
  // finds "AB" and not "ABC".
  if (t.seek(frame::padded(xb::upper(code), 6), false)) return true;
  t.goTo(rec);
  return false;
}

}  // namespace

const frame::Entity& gcmdEntity(Runtime& rt) { return frame::describedOnce<describe>(rt); }
frame::Buffer gcmdBuf(Runtime& rt) { return {rt, gcmdEntity(rt)}; }

// Opens the entity's table and runs one action inside it. The mode letters are matched exactly, so
// a lower-case "v" or an empty mode leads to the browse.
bool opGcmd(Runtime& rt, const std::string& mode) {
  const frame::Entity& e = gcmdEntity(rt);
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    if (mode == "V")
      gcmdView(rt);
    else if (mode == "A") {
      // A caller that had the table open is left on the new command.
      if (gcmdAdd(rt, kNew)) frame::entityKeepRecord(rt, e);
    } else if (mode == "E")
      gcmdEdit(rt, kInternal, false);  // an edit for a caller is not the editor's own to remember
    else if (mode == "D")
      gcmdDelete(rt);
    else {
      // Read again from the file even if already loaded, so the browse starts from what the file
      // holds now.
      readSettings(rt);
      // The start row depends on this one call, so it is set on a copy and the shared description
      // stays as it was.
      frame::Entity browse = e;
      if (positionOnLast(rt, e)) browse.startRow = [](Runtime&) { return 1; };
      frame::entityBrowse(rt, browse);
    }
  });
}

// Shows only open commands whose code begins with the prefix and returns whether one was picked.
// What reaches the caller depends on enterMode, explained further down.
bool hlpGcmd(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& prefix,
             const Value& valueBlock, const Value& enterMode) {
  // F1 on a field or a cell opens the list on the first character there.
  std::string from;
  if (frame::Window caller = frame::activeWindow(rt); caller.valid() && caller.lastKey() == con::key::F1)
    from = xb::trimmed(frame::callerText(rt)).substr(0, 1);
  frame::PickList p;
  p.alias = "gcmd";
  p.codeField = "COD";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  // With neither top nor bottom given, a 20-row list is centred. On 25 rows first is (25 - 20) / 2
  // = 2 and the bottom is 21; on 16 rows first is held at 0 and the bottom at 15. If just one of
  // them is given, both are passed on as they are.
  if (top.isNil() && bottom.isNil()) {
    const int rows = frame::console(rt).maxrow() + 1, first = std::max(0, (rows - 20) / 2);
    p.top = Value::integer(first);
    p.bottom = Value::integer(std::min(rows - 1, first + 19));
  }
  const std::string pre = xb::upper(prefix);
  // pre is captured by value and already upper case, so it is compared directly with the stored
  // code. An empty prefix lets every open command through.
  p.where = [pre](dbf::Table& t) {
    return t.getLogical(size_t(t.fieldIndex("DESCH"))) && t.getString(size_t(t.fieldIndex("COD"))).rfind(pre, 0) == 0;
  };
  // The code column filters on the beginning of the value, the name column on the text found
  // anywhere in it.
  p.columns = {{"Cod", "COD", "", "{|v, f| LEFT(UPPER(v), LEN(f)) == f}", Value::integer(1)},
               {"           Denumire           ", "NUME", "", "{|v, f| f $ UPPER(v)}"}};
  // The list opens among the commands of the prefix.
  p.position = [pre, from](dbf::Table& t) {
    // A prefix "AB" and a first character "c" give the key "ABC". The seek is a soft one, so
    // without an exact match the list still opens at the next code. A table without an index can't
    // be searched this way and keeps its position.
    if ((!pre.empty() || !from.empty()) && t.indexCount() >= 1) t.seek(pre + xb::upper(from), true);
  };
  // A value block takes the place of the code, and a result that isn't a string yields an empty
  // text. Without a block the trimmed code is used.
  auto chosenText = [&rt, valueBlock](dbf::Table& t) {
    if (!valueBlock.isBlock()) return xb::trimmed(t.getString(size_t(t.fieldIndex("COD"))));
    Value v = rt.evalBlock(valueBlock);
    return v.isString() ? v.asString() : std::string();
  };
  p.text = chosenText;
  // NIL: the caller reads the record; true: the value typed after the
  // clearing key; anything else: the value alone.
  const bool clearing = enterMode.isLogical() && enterMode.asBool();
  p.typeChoice = clearing;
  std::string typed;
  // Only the third mode collects the text here; in the other two typed stays empty and the loop
  // after the list pushes nothing. typed is captured by reference and therefore has to outlive
  // pickFrom.
  if (!enterMode.isNil() && !clearing) p.chosen = [&typed, chosenText](dbf::Table& t) { typed = chosenText(t); };
  const bool picked = frame::pickFrom(rt, p);
  // The keys are pushed after the list has closed, so the caller reads them and not the list.
  // Going through unsigned char keeps codes above 127 from turning negative.
  if (picked)
    for (unsigned char ch : typed) frame::console(rt).push_key(ch);
  return picked;
}

// The library's routines go in first, then the screens built on them.
void registerGcmdEditor(Runtime& rt) {
  using xb::Args;
  registerGcmdLib(rt);
  rt.registerFunction("OP_GCMD", [](Runtime& rt, Args& a) { return Value::logical(opGcmd(rt, a.str(0))); });
  // Goes straight to the browse, without the table opening, the settings read and the start
  // position that OP_GCMD adds.
  rt.registerFunction("GCMD_ALL", [](Runtime& rt, Args&) {
    frame::entityBrowse(rt, gcmdEntity(rt));
    return Value();
  });
  rt.registerFunction("GCMD_VIEW", [](Runtime& rt, Args&) {
    gcmdView(rt);
    return Value();
  });
  // Called without a number, the edit falls back to the internal editor, and GCMD_ADD below to a
  // new, empty command.
  rt.registerFunction("GCMD_EDIT",
                      [](Runtime& rt, Args& a) { return Value::logical(gcmdEdit(rt, int(a.integer(0, kInternal)))); });
  rt.registerFunction("GCMD_ADD",
                      [](Runtime& rt, Args& a) { return Value::logical(gcmdAdd(rt, int(a.integer(0, kNew)))); });
  rt.registerFunction("GCMD_DELETE", [](Runtime& rt, Args&) { return Value::logical(gcmdDelete(rt)); });
  rt.registerFunction("GCMD_EXP", [](Runtime& rt, Args&) {
    gcmdExport(rt);
    return Value();
  });
  rt.registerFunction("GCMD_PRINT", [](Runtime& rt, Args&) {
    gcmdPrint(rt);
    return Value();
  });
  rt.registerFunction("HLP_GCMD", [](Runtime& rt, Args& a) {
    return Value::logical(hlpGcmd(rt, a[0], a[1], a[2], a.str(3), a[4], a[5]));
  });
}

}  // namespace gcmdedit
