/*
 * Recomputes the field counts and widths stored with the selected file's definitions, and copies,
 * moves or clears a definition together with the field flags of its number. The flags tie the two
 * tables: number n owns position n - 1 of a flag column in cmps, so a changed definition in tfl
 * needs the same change there. The refresh totals the field descriptors first and then writes the
 * rows of tfl. The copy, move and clearing lock both tables and the log, open a journal
 * transaction, write each record to it before changing it, and finally forget the descriptors.
 */
#include "userfiles/tflops.h"

#include <cstdio>
#include <map>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::Args;
using xb::make::logical;
using xb::make::str;

bool tflNumberValid(const std::string& ord, const std::string& nr) {
  if (nr.size() != 2) return false;
  const bool digits = nr[0] >= '0' && nr[0] <= '9' && nr[1] >= '0' && nr[1] <= '9';
  // Decided before the digits test, which would refuse the letters: "0A" passes, "10" and "0K" do
  // not.
  if (ord == "7") return nr[0] == '0' && ((nr[1] >= '1' && nr[1] <= '9') || (nr[1] >= 'A' && nr[1] <= 'J'));
  if (!digits) return false;
  const int n = std::stoi(nr);
  // "20" is the last number for kinds 2 and 3, "21" is refused; "00" fails for every kind that
  // gets here.
  const int top = ord == " " ? 2 : ord == "0" ? 3 : (ord == "2" || ord == "3") ? 20 : 99;
  return n >= 1 && n <= top;
}

namespace {

// The flags of the fields (table cmps) by the kind of definition.
const char* flagColumn(const std::string& ord) {
  // Null means the kind has no flags, and tflOper then leaves cmps unchanged.
  return ord == "2" ? "FF" : ord == "3" ? "FG" : ord == "5" ? "LL" : nullptr;
}

using frame::tableOf;

std::string journalName(Runtime& rt) {
  return "JUR_" + xb::trimmed(rt.getVarOr("Z_APPLCODE"));
}

// The definition's columns that are not its key or version.
bool isValueColumn(const std::string& name) {
  // Shared by copying and blanking: the target row keeps its own key, TIP and NB_UPD, so it stays
  // the same numbered place with other contents.
  return name != "FIS" && name != "ORD" && name != "NR" && name != "NB_UPD" && name != "TIP";
}

}  // namespace

// Six characters for counts up to 9999, so the column stays aligned: 0 gives a dash, and in kind 3
// a count of 38 gives "  38  " but 39 gives "  39 ?".
std::string tflAfNCol(const std::string& ord, int count) {
  if (count == 0) return "   -  ";
  char b[16];
  std::snprintf(b, sizeof b, "%4d", count);
  return std::string(b) + (ord == "3" && count > 38 ? " ?" : "  ");
}

std::string tflAfLat(const std::string& ord, int width) {
  if (width == 0) return "   -  ";
  char b[16];
  std::snprintf(b, sizeof b, "%4d", width);
  // The mark shows a width over 80 in kind 2 or over 272 in kind 5; other kinds have no limit
  // here.
  return std::string(b) + ((ord == "2" && width > 80) || (ord == "5" && width > 272) ? " ?" : "  ");
}

bool tflRefr(Runtime& rt) {
  const std::string code = selectedCode(rt);
  frame::OpenTables tables(rt);
  if (code.empty() || !tables.use("tfl", "W")) return false;
  dbf::Table* t = tableOf(rt, "tfl");
  if (!t || !t->lockTable()) return false;
  // Indexed by the definition number itself; element 0 stays unused.
  int files[21] = {}, fileWidth[21] = {}, records[21] = {}, lists[21] = {}, listWidth[21] = {};
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    if (!descOpen(d)) continue;
    const int w = descWidth(d);
    for (int n = 1; n <= 20; ++n) {
      if (descFlag(d, fieldDesc::FileWindows, n) != ' ') {
        ++files[n];
        // A field takes the wider of its data and its title: width 8 with a title of 16 characters
        // counts as 16.
        fileWidth[n] += std::max<int>(w, int(xb::alltrim(descText(d, fieldDesc::FileTitle)).size()));
      }
      if (descFlag(d, fieldDesc::RecordWindows, n) != ' ') ++records[n];
      if (descFlag(d, fieldDesc::Lists, n) != ' ') {
        ++lists[n];
        // In lists a field of kind "T" is held to 50, but a longer title still widens it: width
        // 120 with a title of 60 counts as 60.
        int lw = descKind(d) == "T" ? std::min(w, 50) : w;
        for (size_t i = 0; i < 4; ++i)
          lw = std::max<int>(lw, int(xb::alltrim(descText(d, fieldDesc::ListTitle1 + i)).size()));
        listWidth[n] += lw;
      }
    }
  }
  t->setOrder(t->indexCount() >= 1 ? 1 : 0);
  t->setDeletedHidden(true);
  const int ncol = t->fieldIndex("NCOL"), lat = t->fieldIndex("LAT");
  // Seeking the bare file code lands on its first definition; the index keeps the file's rows
  // together, so the walk ends at the first other FIS.
  if (t->seek(code))
    for (; !t->eof() && frame::Fields{*t}.str("FIS") == code; t->skip(1)) {
      const std::string ord = frame::Fields{*t}.str("ORD"), nr = frame::Fields{*t}.str("NR");
      // A number with a letter, such as "0A", becomes 0 and matches none of the ranges below; stoi
      // never sees it.
      const bool numbered = nr.size() == 2 && std::isdigit(static_cast<unsigned char>(nr[0])) &&
                            std::isdigit(static_cast<unsigned char>(nr[1]));
      const int n = numbered ? std::stoi(nr) : 0;
      // -1 means not computed, and such a row is left as it is; 0 is a real result and is written.
      int c = -1, l = -1;
      if (ord == "1") {
        c = 0;
        l = 0;
      } else if (ord == "2" && n >= 1 && n <= 20) {
        c = files[n];
        // One column per field and one more are added: three fields totalling 40 give 40 + 3 + 1 =
        // 44. Without fields the width stays 0, shown as a dash.
        l = fileWidth[n] ? fileWidth[n] + files[n] + 1 : 0;
      } else if (ord == "3" && n >= 1 && n <= 20) {
        c = records[n];
        l = 0;
      } else if (ord == "5" && n >= 1 && n <= 15) {
        c = lists[n];
        // Lists add 11 to the fields' own columns: five fields totalling 60 give 60 + 5 + 11 = 76.
        // Extracts store 0.
        l = listWidth[n] && xb::alltrim(frame::Fields{*t}.str("TIPL")) != "E" ? listWidth[n] + lists[n] + 11 : 0;
      }
      if (c < 0) continue;
      t->putNumber(size_t(ncol), c);
      t->putNumber(size_t(lat), l);
    }
  t->unlockAll();
  return true;
}

bool tflOper(Runtime& rt, const std::string& op, const std::string& ord, const std::string& nr,
             const std::string& dest) {
  const std::string code = selectedCode(rt);
  // Any other op is carried out as a copy. A move is that copy followed by blanking the source.
  const bool clear = op == "GOLIRE", move = op == "MUTARE";
  if (!clear) {
    if (!tflNumberValid(ord, dest)) {
      frame::showError(rt, "Destinatie inexistenta !");
      return false;
    }
    if (dest == nr) {
      frame::showError(rt, "Sursa = Destinatie");
      return false;
    }
  }
  frame::OpenTables tables(rt);
  if (!tables.use("tfl", "W") || !tables.use("cmps", "W")) return false;
  dbf::Table& tfl = *tableOf(rt, "tfl");
  dbf::Table& cmps = *tableOf(rt, "cmps");
  auto& areas = xdb::workAreas(rt);
  tfl.setOrder(tfl.indexCount() >= 1 ? 1 : 0);
  tfl.setDeletedHidden(true);
  if (!tfl.seek(code + ord + nr)) return false;
  const uint32_t src = tfl.recno();
  uint32_t dst = 0;
  if (!clear) {
    // The destination row must already exist: its contents are overwritten and no row is added.
    if (!tfl.seek(code + ord + dest)) {
      frame::showError(rt, "Destinatie inexistenta !");
      return false;
    }
    dst = tfl.recno();
  }
  // The definitions and the fields are held whole for the change.
  const bool locked = areas.inArea(frame::slotOf(rt, "tfl"), [&] { return frame::filLock(rt, Value()); }) &&
                      areas.inArea(frame::slotOf(rt, "cmps"), [&] { return frame::filLock(rt, Value()); });
  // The log lock is tried only once both tables are held; if any of the three fails, the tables
  // are released before anything is written.
  if (!locked || !frame::logLock(rt)) {
    tfl.unlockAll();
    cmps.unlockAll();
    return false;
  }
  frame::ui(rt).showBottom("Asteptati !");
  const Value started = frame::begTransaction(rt, journalName(rt));
  // Anything but a logical true counts as failure, and the locks and the waiting message are
  // undone before the error is shown.
  if (!started.isLogical() || !started.asBool()) {
    frame::logUnlock(rt);
    tfl.unlockAll();
    cmps.unlockAll();
    frame::ui(rt).restoreBottom();
    frame::showError(rt, "Jurnalul de modificari nu poate fi deschis. Operatie abandonata !");
    return false;
  }
  auto logged = [&](const std::string& text, const std::function<void()>& change) {
    frame::zLog(rt, "<", Value(), str(text));
    change();
    frame::zLog(rt, ">");
  };
  // The record goes to the journal before its new values are put. The second goTo makes sure the
  // puts that follow land on rec, wherever the journal call left the table.
  auto writeRecord = [&](dbf::Table& t, const char* alias, uint32_t rec) {
    t.goTo(rec);
    frame::writeTransaction(rt, alias, rec, "E");
    t.goTo(rec);
  };
  auto blankDefinition = [&](uint32_t rec) {
    writeRecord(tfl, "tfl", rec);
    for (size_t f = 0; f < tfl.fieldCount(); ++f) {
      if (!isValueColumn(tfl.field(f).name)) continue;
      if (tfl.field(f).type == dbf::FieldType::Logical)
        tfl.putLogical(f, false);
      else if (tfl.field(f).type == dbf::FieldType::Numeric)
        tfl.putNumber(f, 0);
      else
        tfl.putString(f, "");
    }
  };
  if (!clear) {
    tfl.goTo(src);
    std::vector<std::string> values;
    // Own copies of the raw values, because writeRecord moves the table to the destination before
    // they are put. NCOL and LAT travel with them.
    for (size_t f = 0; f < tfl.fieldCount(); ++f) values.push_back(std::string(tfl.raw(f)));
    logged(move ? "Mutare - inscriere valori" : "Copiere", [&] {
      writeRecord(tfl, "tfl", dst);
      for (size_t f = 0; f < tfl.fieldCount(); ++f)
        if (isValueColumn(tfl.field(f).name)) tfl.putRaw(f, values[f]);
    });
  }
  if (clear || move) logged(move ? "Mutare - golire" : "Golire", [&] { blankDefinition(src); });
  // The fields' flags of the number follow it.
  if (const char* column = flagColumn(ord)) {
    const int f = cmps.fieldIndex(column);
    // Number "03" is position 2 of the flag string.
    const size_t from = size_t(std::stoi(nr) - 1);
    const size_t to = clear ? 0 : size_t(std::isdigit(static_cast<unsigned char>(dest[1])) ? std::stoi(dest) - 1 : 99);
    const size_t width = f >= 0 ? cmps.field(size_t(f)).length : 0;
    // Record order, so changing a flag cannot shift a record within the walk.
    cmps.setOrder(0);
    cmps.setDeletedHidden(true);
    for (cmps.goTop(); f >= 0 && !cmps.eof(); cmps.skip(1)) {
      if (frame::Fields{cmps}.str("COMP").compare(0, 2, code) != 0 || from >= width) continue;
      std::string flags = cmps.getString(size_t(f));
      // Padded to the full column so that both positions exist even in a shortened string.
      flags.resize(width, ' ');
      // The source flag is read from the untouched string. Moving 3 to 1 turns "  X" into "X  "; a
      // blank source flag also blanks the destination's, so no field of the old definition
      // remains.
      std::string next = flags;
      if (!clear && to < width) next[to] = flags[from];
      if (clear || move) next[from] = ' ';
      // Unchanged fields are neither journaled nor written.
      if (next == flags) continue;
      writeRecord(cmps, "cmps", cmps.recno());
      cmps.putString(size_t(f), next);
    }
  }
  // Both tables are committed inside the transaction and while still locked; the log and the
  // tables are released only after it ends.
  tfl.commit();
  cmps.commit();
  frame::endTransaction(rt);
  frame::logUnlock(rt);
  tfl.unlockAll();
  cmps.unlockAll();
  // The flags have changed, so descriptors read earlier must not be used again.
  forgetDescriptors(rt, 0);
  frame::ui(rt).restoreBottom();
  return true;
}

void registerTflOperations(Runtime& rt) {
  rt.registerFunction("TFL_REFR", [](Runtime& rt, Args&) { return logical(tflRefr(rt)); });
  rt.registerFunction("TFL_AFNCOL", [](Runtime&, Args& a) { return str(tflAfNCol(a.str(0), int(a.integer(1)))); });
  rt.registerFunction("TFL_AFLAT", [](Runtime&, Args& a) { return str(tflAfLat(a.str(0), int(a.integer(1)))); });
}

}  // namespace userfiles
