// The extraction of the plain stock cards: the grouping, the lot selection
// and the walk that writes an entry row per lot and an output row per output
// line drawing on it.
#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "ledgers/lotf/lotf.h"
#include "ledgers/lotf/lotfparts.h"
#include "frame/fields.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

namespace key = con::key;
using frame::num;
using frame::str;
using frame::Fields;

using frame::tableOf;

// One row of the grouping menu. The three places of code are, in order, location, group or
// account, and lot; a blank place leaves that criterion out. needsGroup marks the rows that write
// to the GRUPA field, the account ones included.
struct Choice {
  const char* text;
  const char* code;
  bool needsGroup;
};
const Choice kGroupings[] = {
    {"gestiune+articol+lot ", "G L", false},       {"gestiune+articol+pret", "G  ", false},
    {"articol+pret", "   ", false},                {"gestiune+grupa+articol+lot", "GGL", true},
    {"gestiune+grupa+articol+pret", "GG ", true},  {"grupa+articol+pret", " G ", true},
    {"gestiune+cont+articol+lot", "GCL", true},    {"cont+articol+lot", " CL", true},
    {"cont+articol+pret", " C ", true},
};

// Also false when `lotf` is not open, so the menu then offers just the rows that do without the
// field.
bool hasGroupField(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "lotf");
  return t && t->fieldIndex("GRUPA") >= 0;
}

}  // namespace

// The blanks added make the three places readable even for a short or empty code. "GCL" gives
// location on, 'C' and lot on; " G " gives location off, 'G' and lot off.
Grouping Grouping::of(const std::string& code) {
  Grouping g;
  const std::string c = code + "   ";
  g.byLocation = c[0] == 'G';
  g.groupOrAccount = c[1] == 'G' || c[1] == 'C' ? c[1] : ' ';
  g.byLot = c[2] == 'L';
  return g;
}

// Gives the chosen code, or "" when the menu is left with Esc. The offered list grows in step with
// the menu's commands, so a position in the menu finds its row even when some rows were left out.
std::string grupare(Runtime& rt) {
  const bool group = hasGroupField(rt);
  std::vector<const Choice*> offered;
  Value cmds = Value::newArray();
  for (const Choice& c : kGroupings) {
    if (c.needsGroup && !group) continue;
    offered.push_back(&c);
    cmds.arrayPtr()->items.push_back(frame::newPullCommand(str(c.text), Value(), Value(), Value()));
  }
  frame::Window w = frame::newPulldownMenu(rt, str(""), num(6), num(20), Value(), Value(), str("CRITERII DE GRUPARE"),
                                           str("MENU"), cmds, frame::arrayOf({num(2)}));
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Selectare optiune", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  Value r = frame::pulldownWindow(rt, w);
  if (!(r.isLogical() && r.asBool())) return "";
  // The window counts from 1: without GRUPA three rows are offered, and a current of 2 gives
  // offered[1], the code "G  ".
  return offered[size_t(std::clamp(w.current(), 1, int(offered.size())) - 1)]->code;
}

// The entry value of the current row, 0 past the last one. 2.5 pieces at 1.25 make 3.125, kept as
// 3.13.
double lotfValI(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "lotf");
  if (!t || t->eof()) return 0;
  Fields f{*t};
  return xb::roundHalfAway(f.num("CANTI") * f.num("PUSTOC"), 2);
}

double lotfValE(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "lotf");
  if (!t || t->eof()) return 0;
  Fields f{*t};
  return xb::roundHalfAway(f.num("CANTE") * f.num("PUSTOC"), 2);
}

// Fills `lotf` anew from `lotm`. False means a table was missing, the log was locked or Esc was
// pressed; in the first two cases the old rows are still there, after Esc the table is empty.
bool lotfExtract(Runtime& rt, const Grouping& g, const std::function<bool(Runtime&)>& selected) {
  dbf::Table* cards = tableOf(rt, "lotf");
  dbf::Table* lots = tableOf(rt, "lotm");
  if (!cards || !lots) return false;
  frame::bottomLine(rt, "Asteptati !", frame::paletteItem::Help);
  if (!frame::logLock(rt)) {
    frame::showError(rt, frame::kLogLocked);
    return false;
  }
  frame::zLog(rt, "<", Value(), str("Extragere fise de magazie"));
  cards->zap();
  frame::OpenTables tables(rt);
  tables.tryUse("fac", "SR");
  tables.tryUse("facr", "SR");
  // Fetched after the tryUse calls, as `fac` and `facr` may be open only from there on. Each of
  // the four may be null, and the walk tests it before use.
  dbf::Table* receipts = tableOf(rt, "tran");
  dbf::Table* goods = tableOf(rt, "nomm");
  dbf::Table* heads = tableOf(rt, "fac");
  dbf::Table* lines = tableOf(rt, "facr");
  auto& areas = xdb::workAreas(rt);
  const int lotArea = frame::slotOf(rt, "lotm");
  Fields c{*cards}, l{*lots};
  bool stopped = false;
  for (lots->goTop(); !lots->eof(); lots->skip(1)) {
    // Only an Esc is taken from the keyboard: other keys typed ahead wait for the window.
    if (frame::console(rt).nextkey() == key::Esc) {
      frame::console(rt).inkey();
      frame::showError(rt, "ESC apasat => Abandon");
      stopped = true;
      break;
    }
    if (lots->deleted()) continue;
    // The selection is tested on the work area in use, so `lotm` is made current again for each
    // lot.
    areas.selectArea(lotArea);
    if (!selected(rt)) continue;
    const std::string receipt = l.str("NRTRAN"), article = l.str("CODMAT"), place = l.str("GEST");
    std::string group;
    if (g.groupOrAccount == 'G') {
      group = "???";
      if (goods) {
        Kept k(*goods);
        if (seekOn(*goods, 1, article)) group = Fields{*goods}.str("GRUPA");
      }
    } else if (g.groupOrAccount == 'C') {
      group = l.str("CONT");
    }
    // The grouping's fields, shared by the lot's entry and its outputs.
    auto grouped = [&] {
      // A criterion left out of the grouping is written blank, which lets rows of several lots or
      // locations share one card key.
      c.put("NRTRAN", g.byLot ? receipt : std::string());
      if (g.groupOrAccount != ' ') c.put("GRUPA", group);
      c.put("CODMAT", article);
      c.put("GEST", g.byLocation ? place : std::string());
    };
    // Without its entry row a lot gets no output rows either.
    if (!cards->appendBlank()) continue;
    grouped();
    if (receipts) {
      Kept k(*receipts);
      if (seekOn(*receipts, 1, receipt)) {
        Fields r{*receipts};
        c.put("NRJUR", r.str("NRJUR"));
        c.put("CODDOC", r.str("TIPDCM"));
        c.put("NRDOC", r.str("NRTRAN"));
        c.putDate("DATADOC", r.date("DATAINT"));
      }
    }
    c.put("CANTI", l.num("STOCI"));
    c.put("CANTE", 0.0);
    c.put("PUSTOC", l.num("PCONT"));
    if (lines && lines->indexCount() >= 2) {
      lines->setOrder(2);
      // The key's parts follow the second order's: article, location, receipt. The loop compares
      // the same three fields and ends at the first line of another lot.
      const std::string lotKey = article + place + receipt;
      Fields o{*lines};
      for (lines->seek(lotKey); !lines->eof() && o.str("CODMAT") + o.str("GEST") + o.str("NRTRAN") == lotKey;
           lines->skip(1)) {
        if (lines->deleted()) continue;
        std::string journal = "???", type = "???", number = "???";
        int64_t date = 0;
        bool counts = true;
        if (heads) {
          Kept k(*heads);
          if (seekOn(*heads, 1, o.str("TIP") + o.str("NRFAC"))) {
            Fields h{*heads};
            counts = h.str("STARE").find('V') != std::string::npos;
            journal = h.str("NRJUR");
            type = h.str("TIP");
            number = h.str("NRFAC");
            date = h.date("DATAFAC");
          }
        }
        // counts is tested first, so that no blank row is appended for a line that is left out.
        if (!counts || !cards->appendBlank()) continue;
        grouped();
        c.put("NRJUR", journal);
        c.put("CODDOC", type);
        c.put("NRDOC", number);
        c.putDate("DATADOC", date);
        c.put("CANTI", 0.0);
        c.put("CANTE", o.num("CANT"));
        c.put("PUSTOC", o.num("PUCONT"));
      }
    }
  }
  // A walk cut short leaves no half-filled cards behind.
  if (stopped) cards->zap();
  cards->commit();
  frame::zLog(rt, ">");
  frame::logUnlock(rt);
  cards->goTop();
  return !stopped;
}

// Grouping and lot selection are both asked before anything is changed; leaving either one keeps
// the cards as they were.
void lotfInc(Runtime& rt) {
  const std::string code = grupare(rt);
  if (code.empty()) return;
  frame::Window selection;
  if (!selLotm(rt, 5, 0, frame::console(rt).maxrow() - 1, &selection, code)) return;
  lotfExtract(rt, Grouping::of(code), [&selection](Runtime& rt) { return frame::fwFilter(rt, selection, true); });
  frame::console(rt).clear_typeahead();
}

}  // namespace ledgers
