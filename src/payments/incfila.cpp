// The sheets of a journal printed through the user's print form of the
// journal's type "FILA ": the range form, the walk over the sheets with its
// error file, and one sheet with its opening and closing balance records.
#include <fstream>
#include <memory>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "output/memowin.h"
#include "output/printdialog.h"
#include "payments/inc.h"
#include "receipts/tranprint.h"
#include "scripts/tdocbuf.h"
#include "scripts/tdoclib.h"
#include "scripts/templates/templates.h"
#include "services/common.h"
#include "shell/formkit.h"
#include "typescreens/screens.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;
namespace key = con::key;

// A variable that is missing or isn't text gives "", so callers can pad or trim the result without
// a test.
std::string textVar(Runtime& rt, const char* name) {
  Value v = rt.getVarOr(name);
  return v.isString() ? v.asString() : std::string();
}

std::string dotted(int64_t d) {
  // No date gives question marks padded to ten characters, the width of "2024.03.15", so a shorter
  // text leaves nothing of the former one on the form.
  if (!d) return "???       ";
  const std::string s = xb::dtos(d);
  return s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}

// The date of the first record of journal + sheet, 0 when there is none.
int64_t sheetDate(dbf::Table& inc, const std::string& journal, const std::string& sheet) {
  // Called while the form is displayed, so the caller's place in the table must be kept. The key
  // needs the journal at 5 and the sheet at 6 characters, as the callers pad them.
  KeepPlace keep(inc);
  inc.setOrder(1);
  if (!inc.seek(journal + sheet)) return 0;
  return Fields{inc}.date("DATA");
}

// The walk of the sheets: its error file and whether it went wrong.
struct SheetRun {
  std::ofstream out;
  std::string file, title, journal, key;
  // Decides at the end whether the file is shown: headings and sheet lines go through line and
  // leave it false, while error sets it.
  bool erroneous = false;
  // The file is opened in binary mode, so the line ends are written in full here.
  void line(const std::string& l) { out << l << "\r\n"; }
  void error(const std::string& l) {
    line(l);
    erroneous = true;
  }
};

// The paid document of a receipt or payment of the sheet: "" when it is
// there (or none is paid), else the error line.
std::string missingPaid(Runtime& rt, dbf::Table& inc) {
  Fields f{inc};
  const std::string number = f.str("NRFAC");
  if (xb::alltrim(number).empty()) return "";
  // The searches may move this table, so the record is noted before and restored after. On success
  // the document found stays current in its own table, ready for the formulas.
  const uint32_t rec = inc.recno();
  std::string line;
  if (f.str("TIPIP") == "I" && !seekInvoice(rt, number))
    line = "**  MVF  /" + number + " -factura INEXISTENTA !";
  else if (f.str("TIPIP") == "P" && !seekGoodsReceipt(rt, number))
    line = "**  " + number + "Receptie INEXISTENTA !";
  inc.goTo(rec);
  return line;
}

// The formulas read the record the walk stands on.
void renderOn(Runtime& rt, dbf::Table& inc, uint32_t rec) {
  // Place and work area are set twice: incInceput must start from this record, and the form run
  // after it must find the same record whatever incInceput did.
  inc.goTo(rec);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  incInceput(rt);
  inc.goTo(rec);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
}

}  // namespace

// Expects the table on the first record of a sheet, in an order that keeps the records of a sheet
// together, and leaves it just past the sheet. Kind "S" goes to balance and the rest to records;
// with two balance records the later one wins, and without one balance stays 0, the mark of an
// open sheet.
SheetRecords sheetRecords(dbf::Table& inc) {
  Fields f{inc};
  SheetRecords r;
  const std::string journal = f.str("NRJUR"), sheet = f.str("NRFILA");
  for (; !inc.eof() && f.str("NRJUR") == journal && f.str("NRFILA") == sheet; inc.skip(1)) {
    // Taken from each record, the balance included, so it ends as the date of the sheet's last
    // record.
    r.lastDate = f.date("DATA");
    if (f.str("TIPIP") == "S")
      r.balance = inc.recno();
    else
      r.records.push_back(inc.recno());
  }
  // At the end of the table the record after the last one is given, so going to it brings the end
  // of file again.
  r.next = inc.eof() ? inc.lastRec() + 1 : inc.recno();
  return r;
}

// One copy is an opening section on the previous balance, a row for each record and a closing
// section on the sheet's own balance. The text is sent only once it is whole, so a paid document
// that isn't found leaves nothing of that copy printed. In that case missing receives the reason,
// so it must point to a string.
bool incPFila2(Runtime& rt, const Value& print, const std::string& key, uint32_t firstRec,
               const std::vector<uint32_t>& records, uint32_t balanceRec, std::string* missing) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc) return false;
  Fields f{*inc};
  const Value copiesV = rt.getVarOr("TDOC_NREX");
  // A copy count that isn't a number means one copy. With zero or less the loop doesn't run, and
  // the sheet counts as printed.
  const int copies = copiesV.isNumber() ? int(copiesV.asInt()) : 1;
  const Value widthV = rt.getVarOr("TDOC_LATXT");
  // A width that is absent or below 1 becomes 254.
  int width = widthV.isNumber() ? int(widthV.asInt()) : 254;
  if (width < 1) width = 254;
  // The opening balance: the previous sheet's balance record, or the empty record.
  inc->goTo(firstRec);
  const std::string journal = f.str("NRJUR");
  // Stepping back from the first record of the table sets bof and leaves the record current, so
  // both bof and the record number are tested below. The record before serves as opening only when
  // it belongs to the same journal and is a balance; otherwise the record past the end stands in,
  // whose fields read as empty.
  inc->skip(-1);
  const uint32_t opening =
      !inc->bof() && !inc->eof() && inc->recno() != firstRec && f.str("NRJUR") == journal && f.str("TIPIP") == "S"
          ? inc->recno()
          : inc->lastRec() + 1;
  // An open sheet has no balance, so its closing section is run on the empty record.
  const uint32_t closing = balanceRec ? balanceRec : inc->lastRec() + 1;
  // One cache serves the sections and the copies alike, so it is created outside the loop.
  Value cache = Value::newArray();
  for (int copy = 1; copy <= copies; ++copy) {
    // Set before the forms run, so they can tell the copies apart.
    rt.setVar("XI_NREX", num(copy));
    renderOn(rt, *inc, opening);
    // False through the opening and the rows, true only for the closing section.
    rt.setVar("XI_SF", Value::logical(false));
    std::string text = scripts::tpl::runForm(rt, key, str("#INCEPUT"), cache);
    for (uint32_t rec : records) {
      inc->goTo(rec);
      // Checked before the row is rendered, and also to make the paid document current for the
      // row's formulas.
      const std::string refused = missingPaid(rt, *inc);
      if (!refused.empty()) {
        *missing = refused;
        return false;
      }
      renderOn(rt, *inc, rec);
      text += scripts::tpl::runForm(rt, key, receipts::withPageSections("#RIND"), cache);
    }
    renderOn(rt, *inc, closing);
    rt.setVar("XI_SF", Value::logical(true));
    text += scripts::tpl::runForm(rt, key, receipts::withPageSections("#SFIRSIT"), cache);
    output::printMemo(rt, print, text, 4, false, width);
  }
  return true;
}

// Walks the sheets from first to last in journal and sheet order, collecting messages in a file
// for the station. A sheet with only a balance is noted and passed; a paid document that isn't
// found, or a sheet without a balance, ends the walk. The ends must be padded like NRFILA, because
// sheets are compared as text.
void incPFilaS(Runtime& rt, const Value& print, const std::string& journal, const std::string& key,
               const std::string& first, const std::string& last) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc) return;
  Fields f{*inc};
  // Shared, because the message block below keeps its own hold on the run.
  auto run = std::make_shared<SheetRun>();
  run->file = services::joinPath(services::tempDir(rt), "FILES_" + services::stationId(rt) + ".TXT");
  run->title = first == last ? "Listare  file utilizator" : "Listare  selectiva file utilizator";
  run->out.open(run->file, std::ios::binary | std::ios::trunc);
  run->line("");
  run->line(run->title + ":");
  run->line("");
  // Every message of the run goes to the error file instead of waiting on the screen.
  Runtime::PrivateFrame privates(rt);
  if (!rt.isVariable("APELBAT")) rt.declarePrivate("APELBAT", Value::logical(false));
  // The former batch state is kept, to be put back after the walk.
  const bool wasBatch = frame::setBatch(rt, Value::logical(true), Value::logical(false),
                                        frame::nativeBlock(rt, [run](Runtime&, xb::Args& a) {
                                          run->error("*** " + a.str(0));
                                          return Value();
                                        }));
  inc->setOrder(1);
  // A soft search: if the first sheet isn't there, the walk starts at the next key, and the loop
  // test decides whether that is still in range.
  inc->seek(journal + first, true);
  while (!inc->eof() && f.str("NRJUR") == journal && f.str("NRFILA") <= last) {
    const std::string sheet = f.str("NRFILA");
    run->line("    " + journal + "/" + sheet);
    rt.setVar("XI_NRFILAL", str(sheet));
    // The first record of the sheet is already its balance, so there are no movements to print.
    // One step forward is needed before continuing, or the loop would stay on this record.
    if (f.str("TIPIP") == "S") {
      run->error("*   Nu are incasari/plati !");
      inc->skip(1);
      continue;
    }
    // Noted before sheetRecords moves the table past the sheet; incPFila2 looks for the opening
    // balance from here.
    const uint32_t firstRec = inc->recno();
    rt.setVar("XI_DATAINC", Value::date(f.date("DATA")));
    const SheetRecords sr = sheetRecords(*inc);
    const uint32_t balance = sr.balance, next = sr.next;
    rt.setVar("XI_DATASF", Value::date(sr.lastDate));
    std::string missing;
    if (!incPFila2(rt, print, key, firstRec, sr.records, balance, &missing)) {
      run->error(missing);
      break;
    }
    // The open last sheet ends the walk.
    if (!balance) break;
    // Printing moved the table and may have changed its order, so both are set again. When next is
    // the record past the end, the loop test stops the walk.
    inc->setOrder(1);
    inc->goTo(next);
  }
  // Closed first, so that the whole text is on disk when the viewer opens it.
  run->out.close();
  frame::setBatch(rt, Value::logical(wasBatch), Value(), Value());
  if (run->erroneous) output::viewFile(rt, run->file, str(run->title), 80, 60, "L");
}

// Works on TDOC_MODEL, TDOC_COD, XP_FILA1 and XP_FILA2, which the caller must have declared. The
// fields change them in place, and the caller reads them back when the form is accepted.
bool getPFilaP(Runtime& rt, const std::string& journal, const std::string& formJournal) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc) return false;
  frame::NativeScope natives(rt);
  auto refuse = [](Runtime& rt, const std::string& text) { return frame::refuseField(rt, text); };
  con::GetPtr model = shell::formField(rt, 1, 22, "TDOC_MODEL", "@!", true);
  model->setCargoAt(con::cargoItem::Status, num(3));
  model->postBlock = frame::nativeBlock(rt, [formJournal, refuse](Runtime& rt) {
    const std::string m(xb::alltrim(textVar(rt, "TDOC_MODEL")));
    if (m.empty()) return Value::logical(refuse(rt, "Cod model absent !"));
    // The type's key is the journal where the form was found, not the one printed, then the code
    // at 5 characters and the model.
    if (!scripts::vfTdoc(rt, formJournal + frame::padded(textVar(rt, "TDOC_COD"), 5) + m))
      return Value::logical(refuse(rt, "Tip document INEXISTENT !"));
    return Value::logical(true);
  });
  model->setCargoAt(con::cargoItem::F1Action, frame::nativeBlock(rt, [formJournal](Runtime& rt) {
                      typescreens::hlpTdocModel(rt, Value(), Value(), Value(), Value(), formJournal,
                                                frame::padded(textVar(rt, "TDOC_COD"), 5), textVar(rt, "TDOC_MODEL"));
                      return Value();
                    }));
  auto sheetField = [&](int row, const char* var, bool isFirst) {
    con::GetPtr g = shell::formField(rt, row, 16, var, "@!", true);
    // The range comes proposed: the form may be accepted as it stands.
    g->setCargoAt(con::cargoItem::Status, num(3));
    // Runs on leaving the field. It captures copies, since it is called from the form and not from
    // this lambda.
    g->postBlock = frame::nativeBlock(rt, [journal, var, isFirst, refuse](Runtime& rt) {
      const std::string sheet = frame::padded(textVar(rt, var), 6);
      int version = 0;
      if (!vfInc(rt, journal + sheet, 1, &version)) return Value::logical(refuse(rt, "Fila inexistenta!"));
      const int k = frame::console(rt).lastkey();
      // Moving on to the other end of the range, the order is checked there.
      const bool toOther = isFirst ? (k == key::Enter || k == key::Down || k == key::Tab) : (k == key::Up || k == key::ShiftTab);
      // Both ends are padded to six and compared as text, so "000009" comes before "000010".
      // Leaving towards the other field puts this test off, which lets the user move both ends
      // past each other in two steps.
      if (!toOther && frame::padded(textVar(rt, "XP_FILA1"), 6) > frame::padded(textVar(rt, "XP_FILA2"), 6))
        return Value::logical(refuse(rt, "Fila de la nu este <= Fila pana la!"));
      return Value::logical(true);
    });
    g->setCargoAt(con::cargoItem::F1Action, frame::nativeBlock(rt, [journal](Runtime& rt) {
                    hlpInc(rt, Value(), Value(), Value(), journal, true);
                    return Value();
                  }));
    return g;
  };
  con::GetPtr from = sheetField(3, "XP_FILA1", true), to = sheetField(4, "XP_FILA2", false);
  dbf::Table* tinc = inc;
  auto dateSay = [&](const char* var) {
    // Worked out at each display, so the date follows the sheet typed.
    return frame::nativeBlock(rt, [tinc, journal, var](Runtime& rt) {
      return str("/ " + dotted(sheetDate(*tinc, journal, frame::padded(textVar(rt, var), 6))));
    });
  };
  Value modelName = frame::nativeBlock(rt, [formJournal](Runtime& rt) {
    std::string name;
    // When the type isn't found the name stays empty and only the arrow is shown.
    scripts::vfTdoc(rt, formJournal + frame::padded(textVar(rt, "TDOC_COD"), 5) + textVar(rt, "TDOC_MODEL"), &name);
    return str("--> " + std::string(xb::rtrim(name)));
  });
  Value codeSay = frame::nativeBlock(rt, [](Runtime& rt) { return str(textVar(rt, "TDOC_COD")); });
  Value items = frame::arrayOf({shell::sayItem(1, 1, str("Tip document :")), shell::sayItem(1, 16, codeSay),
                                model->self(), shell::sayItem(1, 24, modelName),
                                shell::sayItem(3, 1, str("Fila: de la  :")), from->self(),
                                shell::sayItem(3, 23, dateSay("XP_FILA1")), shell::sayItem(4, 1, str("      pana la:")),
                                to->self(), shell::sayItem(4, 23, dateSay("XP_FILA2"))});
  const int rows = frame::console(rt).maxrow() + 1, cols = frame::console(rt).maxcol() + 1;
  // Centres a box of 10 rows by 61 columns: on a 25 by 80 screen it starts at row 7, column 9 and
  // ends at row 16, column 69.
  const int top = (rows - 10) / 2, left = (cols - 61) / 2;
  return shell::runForm(rt, top, left, top + 9, left + 60, "Listare selectiva - Fila utilizator", items);
}

// Returns true on every path, refusals and an abandoned form included. The kind only sets the
// range proposed: "S" the sheets of the current month, anything else the current sheet.
bool incPFila(Runtime& rt, const std::string& kind) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc) return true;
  KeepPlace keep(*inc);
  if (!printAccess(rt)) return true;
  Fields f{*inc};
  std::string journal = textVar(rt, "X_JUR");
  // The browse's journal comes first; the current record's is used only when that variable is
  // blank or absent.
  if (xb::alltrim(journal).empty() && !inc->eof()) journal = f.str("NRJUR");
  journal = frame::padded(journal, 5);
  Runtime::PrivateFrame privates(rt);
  frame::OpenTables tables(rt);
  for (const char* a : {"tdoc", "tjur", "fac", "tran", "firm", "per", "gest", "loc", "jud", "csch", "dict"})
    if (frame::slotOf(rt, a) > 0 && !frame::tableOf(rt, a)) tables.tryUse(a, "S");
  // Opening the other tables may have moved the record, and the proposals below depend on it.
  inc->goTo(keep.rec);
  const std::string typeKey = journal + "FILA ";
  // The type's first model, on the journal or the nearest ancestor that has it.
  std::string formJournal;
  // The journal code is shortened from the right, one character at a time: "AB1" is tried as "AB1
  // ", then "AB   ", then "A    ". The first with a type "FILA " wins. A blank code has length 0,
  // so the loop doesn't run and the message follows.
  for (size_t len = xb::rtrim(journal).size(); len >= 1 && formJournal.empty(); --len)
    if (scripts::vfTdoc(rt, frame::padded(journal.substr(0, len), 5) + "FILA ")) formJournal = frame::padded(journal.substr(0, len), 5);
  if (formJournal.empty()) {
    frame::showError(rt, "Tip document: " + typeKey + " INEXISTENT !");
    return true;
  }
  receipts::declareTypeCopy(rt);
  // Reads the type just found into the variables declared one line above; the form shows and
  // changes these.
  scripts::tdocRead(rt);
  declareXi(rt);
  std::string first, last;
  {
    KeepPlace at(*inc);
    inc->setOrder(1);
    if (!inc->seek(journal)) frame::showWarning(rt, "Jurnal vid!", 2);
  }
  if (!inc->eof()) {
    if (kind == "S") {
      // The sheets of the current record's month.
      KeepPlace at(*inc);
      const std::string month = xb::dtos(f.date("DATA")).substr(0, 6);
      const std::string monthKey = month.substr(0, 4) + "." + month.substr(4, 2);
      inc->setOrder(5);
      // The search key has the shape of order 5, year.month, so the walk starts at the month's
      // first record. It stops at the first record of another month and skips other journals. The
      // first and last sheets met in date order become the proposed range.
      for (inc->seek(monthKey, true); !inc->eof(); inc->skip(1)) {
        if (xb::dtos(f.date("DATA")).substr(0, 6) != month) break;
        if (f.str("NRJUR") != journal) continue;
        if (first.empty()) first = f.str("NRFILA");
        last = f.str("NRFILA");
      }
    } else {
      first = last = f.str("NRFILA");
    }
  }
  inc->setOrder(1);
  // Declared at full width before the form, whose fields edit them by name.
  rt.declarePrivate("XP_FILA1", str(frame::padded(first, 6)));
  rt.declarePrivate("XP_FILA2", str(frame::padded(last, 6)));
  if (!getPFilaP(rt, journal, formJournal)) return true;
  first = frame::padded(textVar(rt, "XP_FILA1"), 6);
  last = frame::padded(textVar(rt, "XP_FILA2"), 6);
  // The model may have been changed in the form, so the type is looked up and read again. The
  // number of copies and the width used by incPFila2 then belong to the model chosen.
  if (!scripts::vfTdoc(rt, formJournal + frame::padded(textVar(rt, "TDOC_COD"), 5) + textVar(rt, "TDOC_MODEL"))) return true;
  scripts::tdocRead(rt);
  // Built from the type as read, at widths 5, 5 and 1, the layout runForm receives as key.
  const std::string key = frame::padded(textVar(rt, "TDOC_NRJUR"), 5) + frame::padded(textVar(rt, "TDOC_COD"), 5) +
                          frame::padded(textVar(rt, "TDOC_MODEL"), 1);
  // One sheet names the job after itself, as in "F_000012"; a range takes a name for each station.
  const std::string name = first == last ? "F_" + first : "FILE_S" + services::stationId(rt);
  const std::string title = (first == last ? "Fila: " + first : "File: " + first + " - " + last) + " din: " + journal;
  Value o = receipts::typePrint(rt, "", name, title);
  rt.declarePrivate("X_OPRINT", o);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  // The range and key are captured as copies, and the print object arrives as the block's first
  // argument.
  Value body = frame::nativeBlock(rt, [journal, key, first, last](Runtime& rt, xb::Args& a) {
    incPFilaS(rt, a[0], journal, key, first, last);
    return Value();
  });
  output::xList(rt, o, Value(), body, Value(), false);
  return true;
}

}  // namespace payments
