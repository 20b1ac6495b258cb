// A sheet of a journal printed as the cash register page (a closed sheet:
// the opening balance, the numbered receipts and payments, the sheet's
// turnover and closing balance, the signatures) or as the schedule of its
// documents (any sheet, with its totals).
#include <memory>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "partners/csch.h"
#include "payments/inc.h"
#include "shell/company.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// The sheet chosen, its records and dates.
struct Sheet {
  // The journal is held in five characters, as in NRJUR; the currency is trimmed, and empty means
  // a sheet in lei alone.
  std::string journal, sheet, prevSheet, currency;
  // Zero means not found: without balanceRec the sheet is still open, without prevRec no balance
  // stands directly before it.
  uint32_t firstRec = 0, balanceRec = 0, prevRec = 0;
  int64_t firstDate = 0, lastDate = 0, prevDate = 0;
  double prevVal = 0, prevLei = 0;
};

// The sheet's records; the refusal, or "" when it has receipts or payments.
std::string findSheet(dbf::Table& inc, const std::string& journal, const std::string& sheet, Sheet& s) {
  KeepPlace keep(inc);
  Fields f{inc};
  s.journal = journal;
  s.sheet = sheet;
  inc.setOrder(1);
  // A balance record met first means that the sheet has no movements, since order 1 is expected to
  // put the balance after them.
  if (!inc.seek(journal + sheet) || f.str("TIPIP") == "S") return "Nu exista incasari/plati pentru fila aleasa !";
  s.firstRec = inc.recno();
  s.firstDate = f.date("DATA");
  s.currency = xb::trimmed(f.str("MONEDA"));
  // Runs through the whole sheet, so lastDate ends as the date of its last record, the balance
  // included when there is one.
  for (; !inc.eof() && f.str("NRJUR") == journal && f.str("NRFILA") == sheet; inc.skip(1)) {
    s.lastDate = f.date("DATA");
    if (f.str("TIPIP") == "S") s.balanceRec = inc.recno();
  }
  // Goes back to the first record because the earlier balance is looked for in the record directly
  // before it.
  inc.goTo(s.firstRec);
  inc.skip(-1);
  // At the top of the table the step back finds no earlier record. Another journal, or a record
  // other than a balance, leaves prevRec at 0, which incPrintReg reports as an unclosed earlier
  // sheet.
  if (!inc.bof() && !inc.eof() && inc.recno() != s.firstRec && f.str("NRJUR") == journal && f.str("TIPIP") == "S") {
    s.prevRec = inc.recno();
    s.prevSheet = f.str("NRFILA");
    s.prevDate = f.date("DATA");
  }
  return "";
}

// The paid document and the remarks of a record.
std::string paidText(Fields& f) {
  std::string t;
  // A blank TIPFACT gives "F-" and a filled one "R-": 240015 on a receipt prints as "F-240015 ".
  if (!f.trimmed("NRFAC").empty()) t = (f.trimmed("TIPFACT").empty() ? "F-" : "R-") + f.str("NRFAC") + " ";
  return t;
}

std::string explanation(Fields& f) { return paidText(f) + f.trimmed("OBS1FAC") + " " + f.trimmed("OBSPART"); }

// Month first, then day: 20240305 gives "03.05". A date text that is not 8 characters long gives
// an empty string.
std::string monthDay(int64_t d) {
  const std::string s = xb::dtos(d);
  return s.size() == 8 ? s.substr(4, 2) + "." + s.substr(6, 2) : std::string();
}

// The lines of the rules: " " and box-drawing horizontal lines two shorter than the print.
Value ruleLine(Runtime& rt) {
  // The width is asked for while printing, because X_OPRINT is declared only after the groups
  // holding this line have been built.
  return frame::nativeBlock(rt, [](Runtime& rt) {
    const int w = output::PrintObject(rt.getVarOr("X_OPRINT")).width();
    return str(" " + std::string(size_t(std::max(0, w - 2)), frame::box::HLine));
  });
}

Value constantLine(Runtime& rt, const std::string& text) {
  return frame::nativeBlock(rt, [text](Runtime&) { return str(text); });
}

// Like the rule line, finds the print's width at the time of printing. The layout is copied into a
// string, so the block does not depend on the caller's pointer.
Value signature(Runtime& rt, const char* layout, int line) {
  const std::string l = layout;
  return frame::nativeBlock(rt, [l, line](Runtime& rt) {
    const int w = output::PrintObject(rt.getVarOr("X_OPRINT")).width();
    return str(shell::semnatura(rt, l, w, line));
  });
}

// One line of the register page.
struct RegLine {
  // Stays true for the balance and turnover lines, which carry no number; movement sets it to
  // false. The inner print group takes its key from it.
  bool balance = true;
  int counter = 0;
  std::string date, document, text;
  double inVal = 0, outVal = 0, inLei = 0, outLei = 0, rate = 0;
};

// The walk of the register page: the opening balance, the movements, the
// turnover and the closing balance on the sheet's balance record.
struct RegWalk {
  Sheet s;
  // The phase names the line now held in cur. A full run goes Opening, Movement for each document,
  // Turnover, Closing, Done.
  enum Phase { Opening, Movement, Turnover, Closing, Done } phase = Opening;
  int counter = 0;
  // Running sums of the movements, printed as the turnover line; the balances are not added to
  // them.
  double inVal = 0, outVal = 0, inLei = 0, outLei = 0;
  // The column blocks read their values from here, not from the table, because the turnover line
  // has no record of its own.
  RegLine cur;

  // Reads the record on which inc stands, so the caller must place the table first. The balance
  // goes in the receipts columns, and the new RegLine clears what the last movement left.
  void balanceLine(dbf::Table& inc, const std::string& sheet, int64_t date) {
    Fields f{inc};
    cur = RegLine{};
    cur.document = "-------->>";
    cur.text = "SOLD  FILA: " + sheet + "    DATA : " + dayMonthYear(date);
    cur.inVal = f.num("SUMAVAL");
    cur.inLei = f.num("SUMA");
    cur.rate = std::abs(partners::cschCalcul(cur.inVal, cur.inLei));
  }
  // Turns the current record into a numbered line and adds it to the turnover. Any kind but "I" is
  // taken as a payment, so balance records must be held back beforehand, as next does.
  void movement(Runtime& rt, dbf::Table& inc) {
    Fields f{inc};
    cur = RegLine{};
    cur.balance = false;
    cur.counter = ++counter;
    cur.date = monthDay(f.date("DATA"));
    const std::string doc = f.str("TIPDOC") + f.trimmed("NRDOC");
    const std::string date = xb::dtoc(f.date("DATADOC"), rt.settings);
    // The date closes the 26 columns whatever its length, so that it never runs into the next column.
    cur.document = doc.size() + date.size() + 1 <= 26 ? doc + std::string(26 - doc.size() - date.size(), ' ') + date
                                                      : doc + date;
    cur.text = explanation(f);
    const double val = f.num("SUMAVAL"), lei = f.num("SUMA");
    if (f.str("TIPIP") == "I") {
      cur.inVal = val;
      cur.inLei = lei;
      inVal += val;
      inLei += lei;
    } else {
      cur.outVal = val;
      cur.outLei = lei;
      outVal += val;
      outLei += lei;
    }
    cur.rate = std::abs(partners::cschCalcul(val, lei));
  }
  // Sets the walk back to its beginning: the counter and sums are cleared, and the balance closing
  // the earlier sheet becomes the opening line.
  void start(Runtime& rt, dbf::Table& inc) {
    inc.setOrder(1);
    inc.goTo(s.prevRec);
    phase = Opening;
    counter = 0;
    inVal = outVal = inLei = outLei = 0;
    balanceLine(inc, s.prevSheet, s.prevDate);
  }
  // Moves to the next printed line. With receipts of 100 and 50 and a payment of 30, the lines
  // after the opening balance are three movements, a turnover of 150 and 30, and the closing
  // balance.
  void next(Runtime& rt, dbf::Table& inc) {
    Fields f{inc};
    switch (phase) {
      case Opening:
      case Movement:
        // From the opening line this step reaches the sheet's first document, since findSheet took
        // the balance from the record directly before it.
        inc.skip(1);
        // Ends the walk if the journal or sheet is left without meeting a balance record, so
        // records of a later sheet are not printed.
        if (inc.eof() || f.str("NRJUR") != s.journal || f.str("NRFILA") > s.sheet) {
          phase = Done;
          return;
        }
        // The balance record is held back for one step: the turnover is shown first, while the
        // table stays on this record. The rate of the turnover line remains 0, which "@Z" prints
        // as blanks.
        if (f.str("TIPIP") == "S") {
          phase = Turnover;
          cur = RegLine{};
          cur.document = "-------->>";
          cur.text = "RULAJ FILA: " + s.sheet;
          cur.inVal = xb::roundHalfAway(inVal, 2);
          cur.outVal = xb::roundHalfAway(outVal, 2);
          cur.inLei = xb::roundHalfAway(inLei, 2);
          cur.outLei = xb::roundHalfAway(outLei, 2);
          return;
        }
        phase = Movement;
        movement(rt, inc);
        return;
      case Turnover:
        phase = Closing;
        // No skip comes before this, as the table still stands on the sheet's balance record.
        balanceLine(inc, s.sheet, s.lastDate);
        return;
      default:
        phase = Done;
    }
  }
};

// The walk of the register page being printed, stepped by INC_RSKP.
struct ActiveRegWalk {
  // Shared with the column blocks, so a step made here changes the line they print.
  std::shared_ptr<RegWalk> walk;
  // Borrowed from the work areas, not owned.
  dbf::Table* inc = nullptr;
};

Value amount(double v, int decimals = 2) { return Value::number(v, 0, decimals); }

// The sheet asked for with the journal's sheet form, proposing the current one.
bool askSheet(Runtime& rt, dbf::Table& inc, const std::string& title, std::string& journal, std::string& sheet) {
  Fields f{inc};
  journal = xb::make::textOf(rt.getVarOr("X_JUR"));
  if (xb::alltrim(journal).empty() && !inc.eof()) journal = f.str("NRJUR");
  // Five characters for the journal, so that journal + sheet forms the search key and compares
  // equal to NRJUR.
  journal = frame::padded(journal, 5);
  // The sheet of the current record is the proposal; at the end of the table it is blank.
  sheet = inc.eof() ? std::string(6, ' ') : f.str("NRFILA");
  return incGetFila(rt, title, sheet);
}

// Opens just the tables that have a slot and are not open yet. A failure is not reported: without
// tjur, for instance, journalName gives an empty name.
void openLookups(Runtime& rt, frame::OpenTables& tables) {
  for (const char* a : {"tjur", "csch"})
    if (frame::slotOf(rt, a) > 0 && !frame::tableOf(rt, a)) tables.tryUse(a, "S");
}

}  // namespace

// Called by name from the text block in perLine, which cannot capture the walk, hence the detour
// through the runtime's state. With no active walk it does nothing.
void incRSkp(Runtime& rt) {
  ActiveRegWalk& active = rt.state<ActiveRegWalk>();
  if (active.walk && active.inc) active.walk->next(rt, *active.inc);
}

// Checks the sheet, builds the columns and groups around one shared RegWalk, then lets the list
// drive it: before starts it, perLine steps it, whileAction ends it. It returns true on every
// path, also when the sheet is refused or the question is abandoned.
bool incPrintReg(Runtime& rt) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc) return true;
  // The walk changes the order and position of inc, so both are kept for the caller.
  KeepPlace keep(*inc);
  if (!printAccess(rt)) return true;
  std::string journal, sheet;
  if (!askSheet(rt, *inc, "Listare fila tip registru", journal, sheet)) return true;
  auto walk = std::make_shared<RegWalk>();
  Sheet& s = walk->s;
  std::string refused = findSheet(*inc, journal, sheet, s);
  // Both balances are needed, this sheet's for the closing line and the earlier one's for the
  // opening line. The first refusal found is the one shown.
  if (refused.empty() && !s.balanceRec) refused = "Fila nu este inchisa !";
  if (refused.empty() && !s.prevRec) refused = "Fila precedenta nu este inchisa !";
  if (!refused.empty()) {
    frame::showError(rt, refused);
    return true;
  }
  const bool oneDay = s.firstDate == s.lastDate;
  // A sheet of several days is dated from the earlier balance: closed before on 01/03/2024 and
  // ending on 05/03/2024, it prints that span, even if its first document is from 02/03.
  if (!oneDay) s.firstDate = s.prevDate;
  frame::OpenTables tables(rt);
  openLookups(rt, tables);
  const bool currency = !s.currency.empty();
  std::vector<PrintCol> cols;
  // The blocks hold the shared pointer, so they all see the line that next has just put in cur.
  cols.push_back({{"NrCr"}, 6, [walk](Runtime&) {
                    return str(walk->cur.balance ? std::string() : frame::alignedRight(walk->cur.counter, 4) + ".");
                  }});
  if (!oneDay) cols.push_back({{"Data "}, 6, [walk](Runtime&) { return str(walk->cur.date); }});
  cols.push_back({{"Document"}, 27, [walk](Runtime&) { return str(walk->cur.document); }});
  // The text column gives up 11 characters to make room when the currency columns are printed.
  cols.push_back({{"Explicatia"}, currency ? 42 : 53, [walk](Runtime&) { return str(walk->cur.text); }, "", " -,;:"});
  if (currency) {
    cols.push_back({{"Incasari (" + s.currency + ")"}, 15, [walk](Runtime&) { return amount(walk->cur.inVal); },
                    "@Z 999999999.99"});
    cols.push_back({{" Plati (" + s.currency + ") "}, 14, [walk](Runtime&) { return amount(walk->cur.outVal); },
                    "@Z 9999999999.99"});
    cols.push_back({{"Curs sch."}, 10, [walk](Runtime&) { return amount(walk->cur.rate, 6); }, "@Z 99.999999"});
  }
  cols.push_back({{"Incasari(Lei)"}, 14, [walk](Runtime&) { return amount(walk->cur.inLei); }, "@Z 9999999999.99"});
  cols.push_back({{" Plati (Lei) "}, 14, [walk](Runtime&) { return amount(walk->cur.outLei); }, "@Z 9999999999.99"});
  // The outer key is constantly 1, so its signatures belong to the whole print. The inner key runs
  // S, M, M, S, S for two documents: it changes after the opening balance and before the turnover,
  // which separates the movements by rules, but not between turnover and closing.
  Value groups = frame::arrayOf(
      {output::newGroup(Value(), frame::arrayOf({signature(rt, "IV", 1), signature(rt, "IV", 2)}),
                        frame::block(rt, "{|| 1}")),
       output::newGroup(Value(), ruleLine(rt),
                        frame::nativeBlock(rt, [walk](Runtime&) { return str(walk->cur.balance ? "S" : "M"); }),
                        Value(), Value(), num(0))});
  const std::string period = oneDay ? "Data: " + dayMonthYear(s.lastDate)
                                    : "Perioada: " + dayMonthYear(s.firstDate) + "-" + dayMonthYear(s.lastDate);
  output::NewPrintArgs a{};
  a.name = str("R_" + sheet);
  a.title = str("Fila:" + sheet + " din:" + journal);
  a.titles = frame::arrayOf({str("Registru - " + journalName(rt, journal)), str("Nr.fila: " + sheet + "  " + period),
                             signature(rt, "I", 0)});
  a.columns = framedColumns(rt, cols);
  a.groups = groups;
  a.pageLen = num(0);
  a.leftOdd = num(10);
  a.leftEven = num(10);
  dbf::Table* t = inc;
  // Starting the walk here, not when it is created, lets a repeated run begin again from the
  // opening balance.
  a.before = frame::nativeBlock(rt, [walk, t](Runtime& rt) {
    walk->start(rt, *t);
    return Value();
  });
  a.perLine = frame::block(rt, "{|| INC_RSKP()}");
  ActiveRegWalk& active = rt.state<ActiveRegWalk>();
  // The walk that was active before is remembered, so that a register print begun inside another
  // gives it back.
  const ActiveRegWalk outer = active;
  active = {walk, t};
  // The destructor puts the outer walk back on any way out, an exception included.
  struct Restore {
    ActiveRegWalk& active;
    ActiveRegWalk outer;
    ~Restore() { active = outer; }
  } restore{active, outer};
  // The test looks at the phase and not at the end of the table, since the turnover and closing
  // lines are printed without moving the record.
  a.whileAction = frame::nativeBlock(rt, [walk](Runtime&) { return Value::logical(walk->phase != RegWalk::Done); });
  // X_OPRINT belongs to this frame, so an outer print object of the same name is visible again
  // afterwards.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), Value(), false);
  return true;
}

// Lists the records themselves, without a RegWalk: the columns read the current record of inc. The
// sheet needs movements but no balance, so an open sheet can be printed too.
bool incPrintBor(Runtime& rt) {
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (!inc) return true;
  KeepPlace keep(*inc);
  if (!printAccess(rt)) return true;
  std::string journal, sheet;
  if (!askSheet(rt, *inc, "Listare fila tip borderou", journal, sheet)) return true;
  Sheet s;
  const std::string refused = findSheet(*inc, journal, sheet, s);
  if (!refused.empty()) {
    frame::showError(rt, refused);
    return true;
  }
  // Here firstDate stays the date of the sheet's own first document, unlike in the register page.
  const bool oneDay = s.firstDate == s.lastDate;
  frame::OpenTables tables(rt);
  openLookups(rt, tables);
  const bool currency = !s.currency.empty();
  // Shared, because the number column advances it and the before block sets it back to 0.
  auto counter = std::make_shared<int>(0);
  auto field = [t = inc](Runtime&) { return Fields{*t}; };
  // Makes a receipts and a payments column from one field: a receipt of 100 gives 100 under "I"
  // and 0 under "P", so each total adds its own kind alone.
  auto kindAmount = [field](const char* kind, const char* name) {
    return [field, kind, name](Runtime& rt) {
      Fields f = field(rt);
      return amount(f.str("TIPIP") == kind ? f.num(name) : 0);
    };
  };
  std::vector<PrintCol> cols;
  // The number advances whenever the block is evaluated, so the numbering is right as long as that
  // happens once per line.
  cols.push_back({{"NrCr"}, 6, [counter](Runtime&) { return str(frame::alignedRight(++*counter, 4) + "."); }});
  if (!oneDay) cols.push_back({{"Data "}, 6, [field](Runtime& rt) { return str(monthDay(field(rt).date("DATA"))); }});
  cols.push_back({{"   Document inc./plata   "}, 26,
                  [field](Runtime& rt) {
                    Fields f = field(rt);
                    return str(f.str("TIPDOC") + "-" + f.trimmed("NRDOC") + "-" +
                               xb::dtoc(f.date("DATADOC"), rt.settings));
                  },
                  "", " -,:"});
  // Without currency columns there is room for document and partner apart; otherwise both share
  // one column through explanation.
  if (!currency) {
    cols.push_back({{"Reprezentind"}, 41,
                    [field](Runtime& rt) {
                      Fields f = field(rt);
                      return str(paidText(f) + f.trimmed("OBS1FAC"));
                    },
                    "", " -,:"});
    cols.push_back({{"Partener"}, 41,
                    [field](Runtime& rt) {
                      Fields f = field(rt);
                      std::string t;
                      if (!f.trimmed("PARTENER").empty()) t = f.str("TIPPART") + "-" + f.str("PARTENER") + "-";
                      return str(t + f.trimmed("OBSPART"));
                    },
                    "", " -,:"});
  } else {
    cols.push_back({{"Reprezentind/Partener"}, 43,
                    [field](Runtime& rt) {
                      Fields f = field(rt);
                      return str(explanation(f));
                    },
                    "", " -,:"});
    cols.push_back({{"Incasari (" + s.currency + ")"}, 15, kindAmount("I", "SUMAVAL"), "@Z 99999999999.99", "", true});
    cols.push_back({{" Plati (" + s.currency + ") "}, 14, kindAmount("P", "SUMAVAL"), "@Z 9999999999.99", "", true});
    // Not marked as summed, since a total of exchange rates would have no meaning.
    cols.push_back({{"Curs sch."}, 10,
                    [field](Runtime& rt) {
                      Fields f = field(rt);
                      return amount(std::abs(partners::cschCalcul(f.num("SUMAVAL"), f.num("SUMA"))), 6);
                    },
                    "@Z 99.999999"});
  }
  cols.push_back({{"Incasari(Lei)"}, 14, kindAmount("I", "SUMA"), "@Z 9999999999.99", "", true});
  cols.push_back({{" Plati (Lei) "}, 14, kindAmount("P", "SUMA"), "@Z 9999999999.99", "", true});
  const std::string key = journal + sheet;
  Value totalLines = frame::arrayOf({ruleLine(rt), constantLine(rt, " TOTAL:"), constantLine(rt, " "),
                                     signature(rt, "IV", 1), signature(rt, "IV", 2)});
  // The key stays the same for the whole sheet, so the totals and signatures come once, after its
  // last document. totalsOf follows the order of cols and must be called when the list of columns
  // is complete.
  Value groups = frame::arrayOf({output::newGroup(
      Value(), totalLines,
      frame::nativeBlock(rt, [field](Runtime& rt) {
        Fields f = field(rt);
        return str(f.str("NRJUR") + f.str("NRFILA"));
      }),
      Value(), totalsOf(cols), num(0))});
  const std::string period = oneDay ? "Data: " + dayMonthYear(s.lastDate, true)
                                    : "Perioada: " + dayMonthYear(s.firstDate, true) + "-" +
                                          dayMonthYear(s.lastDate, true);
  output::NewPrintArgs a{};
  a.name = str("B_" + sheet);
  a.title = str("Fila:" + sheet + " din:" + journal);
  a.titles = frame::arrayOf({str("Borderou - " + journalName(rt, journal)), str("Nr.: " + sheet + "  " + period),
                             signature(rt, "I", 0)});
  a.columns = framedColumns(rt, cols);
  a.groups = groups;
  a.pageLen = num(0);
  a.leftOdd = num(8);
  a.leftEven = num(8);
  dbf::Table* t = inc;
  const uint32_t first = s.firstRec;
  // Places the table on the sheet's first record and restarts the numbering, so a second run again
  // begins with 1.
  a.before = frame::nativeBlock(rt, [t, first, counter](Runtime&) {
    t->setOrder(1);
    t->goTo(first);
    *counter = 0;
    return Value();
  });
  // Printing stops at the first record of another sheet or of a kind other than "I" and "P", so
  // the closing balance is not listed and stays out of the totals.
  a.whileAction = frame::nativeBlock(rt, [t, key](Runtime&) {
    Fields f{*t};
    const std::string kind = f.str("TIPIP");
    return Value::logical(!t->eof() && f.str("NRJUR") + f.str("NRFILA") == key && (kind == "I" || kind == "P"));
  });
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  // The dialog offers the summary switch, off.
  frame::setElement(rt.getVar("X_OPRINT"), output::PO_SUMMARY, Value::logical(false));
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), Value(), false);
  return true;
}

}  // namespace payments
