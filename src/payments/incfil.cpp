// The journal screen of receipts and payments: the document's description,
// its eleven views, the open routine and the four operations on a record.
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "frame/document.h"
#include "frame/filewin.h"
#include "frame/help.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "accounting/contlib.h"
#include "accounting/contrec.h"
#include "invoices/fac/fac.h"
#include "partners/dict.h"
#include "receipts/tran/tran.h"
#include "shell/docs/docs.h"
#include "frame/tables.h"
#include "output/userlists.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "payments/inc.h"
#include "scripts/tdoclib.h"
#include "services/numbers.h"
#include "shell/access.h"
#include "shell/operations/operations.h"
#include "shell/pacexp.h"
#include "shell/period.h"
#include "typescreens/screens.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

using frame::EntityColumn;
using frame::Match;
using xb::make::num;
using xb::make::str;
using xb::make::textOf;

namespace {

// Gives the date as year.month.day, so 15 March 2024 reads "2024.03.15". Text in this shape sorts
// by date, and a typed "2024.03" matches a whole month by its beginning.
const char* const kDate = "LEFT(DTOS(DATA),4)+'.'+SUBSTR(DTOS(DATA),5,2)+'.'+RIGHT(DTOS(DATA),2)";

// A fixed list of letters: the one chosen is typed into the filter.
void letterList(Runtime& rt, const char* title, std::initializer_list<const char*> texts) {
  Value choices = Value::newArray();
  // Each choice pairs the text shown with its first character, right-trimmed. "V - validat" gives
  // "V", while "  - nevalidat" gives an empty string, because its first character is a blank.
  for (const char* t : texts)
    choices.arrayPtr()->items.push_back(frame::arrayOf({str(t), str(std::string(xb::rtrim(std::string(t).substr(0, 1))))}));
  frame::pickFromList(rt, Value(), Value(), Value(), str(title), choices);
}

// The terms of a dictionary rubric.
void rubricList(Runtime& rt, const std::string& rubric) {
  partners::helpDict(rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str(rubric), str(""),
                                         Value::logical(true)}));
}

// Padded to five characters, the width at which journal codes are used in keys.
std::string journalShown(Runtime& rt) { return frame::padded(frame::documentBrowseState(rt).journal, 5); }

// The row's paid document: the invoices of a receipt, the goods receipts of a payment.
void paidList(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "inc");
  if (!t || t->eof()) return frame::beepKey(rt);
  const Value none;
  const Fields f{*t};
  // The currency is trimmed because it is passed on as a filter for the list, but the kind is
  // compared as stored.
  const std::string kind = f.str("TIPIP"), currency(xb::alltrim(f.str("MONEDA")));
  if (kind == "I" && frame::slotOf(rt, "fac") > 0)
    invoices::hlpFac(rt, none, none, none, Value::logical(false), "MVF", "", f.str("NRFAC"), currency, "", false);
  else if (kind == "P" && frame::slotOf(rt, "tran") > 0)
    receipts::hlpTran(rt, none, none, none, Value::logical(false), f.str("TIPFACT"), currency, "", false);
  else
    frame::beepKey(rt);
  // The list worked on another table, so the browse's own table is taken up again before returning
  // to it. The other list keys below that open a table of their own end the same way.
  frame::entityTable(rt, incEntity(rt));
}

// Turns a short code into a column, so that the views can be written as lists of codes. A new
// column needs a branch here before a view can use it properly: an unknown code falls through to
// the last line and becomes both heading and field name.
EntityColumn col(const std::string& n, const std::string& numberHeading = "") {
  const Value none;
  // Adds the F1 list to a column given by its initialiser; columns returned without it have no
  // list of their own.
  auto with = [](EntityColumn c, std::function<void(Runtime&)> f1) {
    c.f1 = std::move(f1);
    return c;
  };
  // Same field as JUR, but without the list and without the trailing number. It serves as the
  // extra first column that narrows the browse to a family of journals.
  if (n == "FAM") return {"Jurn.", "NRJUR", "", "", Match::Begins};
  if (n == "JUR")
    return with({"Jurn.", "NRJUR", "", "", Match::Begins, 1}, [](Runtime& rt) {
      typescreens::hlpTjur(rt, Value(), Value(), Value(), Value::logical(false), Value());
      frame::entityTable(rt, incEntity(rt));
    });
  if (n == "FILA") return {"Nr.fil", "NRFILA", "", "", Match::Begins};
  // The trailing 5 agrees with dateOrder in describe, as the 1 of JUR agrees with journalOrder;
  // change them together.
  if (n == "DATA")
    return with({" Data fil ", kDate, "", "", Match::Begins, 5},
                [](Runtime& rt) { frame::showFilterHelp(rt, frame::FilterHelp::Date, Value(), Value()); });
  if (n == "TIP") {
    EntityColumn c{"?", "TIPIP", "", "", Match::Begins};
    return c;
  }
  if (n == "TDOC")
    return with({"T.doc", "TIPDOC", "", "", Match::Begins, 2}, [](Runtime& rt) {
      // The journal shown is passed twice, so the types offered are bound to it at both ends.
      const std::string j = journalShown(rt);
      typescreens::hlpTdoc(rt, Value(), Value(), Value(), Value(), j, j, false, false);
      frame::entityTable(rt, incEntity(rt));
    });
  if (n == "M")
    return with({"M", "MODEL", "", "", Match::Begins}, [](Runtime& rt) {
      // The models depend on the journal and type of the current row, so a row is required here,
      // unlike for the list of types.
      dbf::Table* t = frame::tableOf(rt, "inc");
      if (!t || t->eof()) return frame::beepKey(rt);
      const Fields f{*t};
      typescreens::hlpTdocModel(rt, Value(), Value(), Value(), Value(), f.str("NRJUR"), f.str("TIPDOC"), f.str("MODEL"));
      frame::entityTable(rt, incEntity(rt));
    });
  // The heading comes from the view because the width left for the number differs: the view in
  // currency has one more column and passes a shorter text.
  if (n == "NR") return {numberHeading, "NRDOC", "", "", Match::Contains};
  // Unlike the sheet date, the year has two digits here: 15 March 2024 reads "24.03.15", and this
  // is the form a filter must be typed in.
  if (n == "DDOC")
    return {"Data doc", "SUBSTR(DTOS(DATADOC),3,2)+'.'+SUBSTR(DTOS(DATADOC),5,2)+'.'+RIGHT(DTOS(DATADOC),2)", "", "",
            Match::Begins};
  if (n == "CMD")
    return with({"Nr.comanda  ", "NRCMD", "", "", Match::Contains}, [](Runtime& rt) { rubricList(rt, "Nr.comanda  "); });
  // The list depends on the row, as paidList picks invoices or goods receipts by its kind.
  if (n == "FAC") return with({"Re/Fac", "NRFAC", "", "", Match::Begins, 3}, paidList);
  if (n == "T")
    return with({"T", "TIPFACT", "", "", Match::Begins},
                [](Runtime& rt) { letterList(rt, "Tip factura", {"F - furnizor  ", "V - vama      ", "C - cheltuieli"}); });
  if (n == "OBS1") return {"     Explicatii rind 1     ", "LEFT(OBS1FAC,27)", "", "", Match::Contains};
  if (n == "OBS2")
    return with({"     Explicatii rind 2     ", "LEFT(OBS2FAC,27)", "", "", Match::Contains},
                [](Runtime& rt) { hlpObs2Fac(rt, frame::callerText(rt), 40); });
  // The column joins the partner's type and code with a dash, as in "C-1234567". From the typed
  // text only the first character, the type, is passed to the list; with nothing typed it is an
  // empty string.
  if (n == "PART")
    return with({"Partener ", "TIPPART+'-'+PARTENER", "!-!!!!!!!", "", Match::Begins, 4}, [](Runtime& rt) {
      const std::string typed(xb::alltrim(frame::callerText(rt)));
      partners::hlpPart(rt, Value(), Value(), Value(), Value::logical(false), typed.substr(0, 1));
      frame::entityTable(rt, incEntity(rt));
    });
  if (n == "OBSP") return {"      Explicatii        ", "LEFT(OBSPART,24)", "", "", Match::Contains};
  if (n == "VAL") return {" Suma valuta", "SUMAVAL", "999999999.99", "", Match::Number};
  if (n == "LEI") return {"  Suma lei  ", "SUMA", "999999999.99", "", Match::Number};
  if (n == "TVA") return {" TVA exig.  ", "TVAIP", "999999999.99", "", Match::Number};
  if (n == "MON") return with({"Mon", "MONEDA", "", "", Match::Begins}, [](Runtime& rt) { rubricList(rt, "Moneda      "); });
  if (n == "CONT")
    return with({"Cont coresp", "CONTCR", "", "", Match::Begins}, [](Runtime& rt) {
      // The accounts table is optional in the catalogue; without it the key beeps instead of
      // opening a list.
      if (frame::slotOf(rt, "cont") <= 0) return frame::beepKey(rt);
      accounting::hlpCont(rt, Value(), Value(), Value(), Value());
      frame::entityTable(rt, incEntity(rt));
    });
  // The rubric is asked for when the key is pressed, not when the column is made, because it
  // depends on a setting read through the runtime.
  if (n == "CENT")
    return with({"  Centru   ", "CENTDOC", "", "", Match::Begins},
                [](Runtime& rt) { rubricList(rt, shell::docs::getCentru(rt, "CENTRU_I", false)); });
  // The blank letter of "nevalidat" reaches the filter as an empty string, as letterList trims it.
  if (n == "ST")
    return with({"St.", "STARE", "", "", Match::Begins}, [](Runtime& rt) {
      letterList(rt, "Stare", {"V - validat", "  - nevalidat", "F - generat din factura/receptie"});
    });
  (void)none;
  return {n, n};
}

// The kind of record: "/" stands for receipts and payments both.
EntityColumn kindColumn(Runtime& rt, const std::string& filter) {
  // Starts from the plain TIP column; only the filter, the list and the match rule differ.
  EntityColumn c = col("TIP");
  c.filter = filter;
  c.f1 = [](Runtime& rt) {
    auto choice = [](const char* t, const char* v) { return frame::arrayOf({str(t), str(v)}); };
    frame::pickFromList(rt, Value(), Value(), Value(), str("Tip incasare/plata"),
                        frame::arrayOf({choice("/ - Incasare sau plata", "/"), choice("I - Incasare", "I"),
                                        choice("P - Plata", "P"), choice("S - Sold", "S")}));
  };
  // The column is built after its filter and list are set, so that the built array carries them,
  // and only then is its match rule replaced.
  Value built = frame::entityColumn(rt, c);
  built.arrayPtr()->items[frame::fileWinCol::Match - 1] =
      frame::block(rt, "{|v, f| IF(f == '/', v $ 'IP', LEFT(UPPER(v), LEN(f)) == f)}");
  // The ready array travels with the column, so the changed match rule is the one in use.
  c.built = built;
  return c;
}

// Describes one view. The lambda captures copies of its arguments, since it is called long after
// this function has returned. The columns come in a fixed order: family where needed, journal,
// sheet, date, kind, the view's own codes, then the state.
frame::DocumentView view(const char* name, std::vector<std::string> middle, const std::string& numberHeading = "",
                         const std::string& stateFilter = "") {
  return {name, [middle, numberHeading, stateFilter](Runtime& rt, bool lastLevel) {
            const frame::DocumentBrowse& b = frame::documentBrowseState(rt);
            // Trimmed, because the code serves as the beginning to match: "AB" must also find the
            // journals "AB1" and "AB2", which "AB   " would not.
            const std::string j(xb::alltrim(b.journal));
            std::vector<EntityColumn> out;
            // The family column is added only above the last level, and not for "MI", the top
            // family set in describe, which needs no narrowing.
            if (!lastLevel && j != "MI") {
              EntityColumn fam = col("FAM");
              fam.filter = j;
              fam.kind = "L";
              out.push_back(fam);
            }
            // At the last level no family column was pushed, so JUR is the first element and the
            // line below can set its filter through out[0]. A column put before it would receive
            // the journal filter instead.
            for (const char* n : {"JUR", "FILA", "DATA"}) out.push_back(col(n));
            // A journal's window holds its own records.
            if (lastLevel) out[0].filter = j;
            // A family's movements only: the balances are hidden.
            out.push_back(kindColumn(rt, lastLevel ? "" : "/"));
            // The heading is given to each code, but col uses it only for NR.
            for (const std::string& n : middle) out.push_back(col(n, numberHeading));
            EntityColumn st = col("ST");
            // Views 9 and 10 start with "V" here and so show validated records; the others pass an
            // empty filter.
            st.filter = stateFilter;
            out.push_back(st);
            return out;
          },
          2, 0};
}

// Declared ahead because the commands below call it, while its body comes after the description
// that refers to those commands.
void incOperation(Runtime& rt, char op);

// The bar depends on the level. Over a family there is only viewing, lists, packages and leaving;
// changing, adding, closing and deleting are offered inside a single journal. It is called again
// while the browse runs, so it must not keep state of its own.
std::vector<frame::EntityCommand> incCommands(Runtime& rt, bool lastLevel) {
  const frame::Document& d = incDocument(rt);
  // Commands act on a record unless told otherwise. Those that make sense without one, such as
  // adding, closing and the lists, pass false.
  auto cmd = [](const char* text, std::function<void(Runtime&)> fn, bool onRecord = true) {
    frame::EntityCommand c{text, std::move(fn)};
    c.onRecord = onRecord;
    return c;
  };
  frame::EntityCommand lists{lastLevel ? "Listare" : "Listare selectiva "};
  lists.onRecord = false;
  // A label or a separator line of the pull-down only beeps.
  auto label = [&cmd](const std::string& text) {
    return cmd(text.c_str(), [](Runtime& rt) { frame::beepKey(rt); }, false);
  };
  // Nineteen characters, the width of the padded texts in the last-level menu.
  const frame::EntityCommand separator = label(std::string(19, '\xC4'));
  auto print = [&cmd](const char* text, std::function<void(Runtime&)> fn) { return cmd(text, std::move(fn), false); };
  // incAll keeps blanks in X_MONEDA for a journal without a currency, so the value must be trimmed
  // before it is tested.
  const bool currency = !xb::alltrim(textOf(rt.getVarOr("X_MONEDA"))).empty();
  if (!lastLevel) {
    // Above the last level the list in currency is offered without a test, because the journals
    // below may differ in currency.
    lists.items.push_back(cmd("Solduri jurnale   ", [](Runtime& rt) { incSold(rt); }, false));
    lists.items.push_back(label("Listare selectiva:"));
    lists.items.push_back(print("-in lei           ", [](Runtime& rt) { incPrint(rt, ""); }));
    lists.items.push_back(print("-in valuta si lei ", [](Runtime& rt) { incPrint(rt, "V"); }));
    lists.items.push_back(print("-liste utilizator ", [](Runtime& rt) { incRepo(rt); }));
    lists.items.push_back(cmd("Export in Excel   ", [](Runtime& rt) { shell::ops::xXls(rt); }, false));
  } else {
    // A balance record, kind "S", is no document, so the key beeps. A table that isn't open goes
    // through to incPModel, which returns without printing.
    lists.items.push_back(cmd("Document inc/plata", [](Runtime& rt) {
      dbf::Table* t = frame::tableOf(rt, "inc");
      if (t && Fields{*t}.str("TIPIP") == "S") return frame::beepKey(rt);
      incPModel(rt, "", "");
    }));
    lists.items.push_back(separator);
    lists.items.push_back(print("Fila utilizator    ", [](Runtime& rt) { incPFila(rt, "1"); }));
    lists.items.push_back(print("Fila utilizator-sel", [](Runtime& rt) { incPFila(rt, "S"); }));
    lists.items.push_back(print("Fila tip registru  ", [](Runtime& rt) { incPrintReg(rt); }));
    lists.items.push_back(print("Fila tip borderou  ", [](Runtime& rt) { incPrintBor(rt); }));
    lists.items.push_back(separator);
    lists.items.push_back(label("Listare selectiva: "));
    lists.items.push_back(print(" -in lei           ", [](Runtime& rt) { incPrint(rt, ""); }));
    // Offered only in a currency journal; elsewhere it would repeat the list in lei.
    if (currency) lists.items.push_back(print(" -in valuta si lei ", [](Runtime& rt) { incPrint(rt, "V"); }));
    lists.items.push_back(print(" -liste utilizator ", [](Runtime& rt) { incRepo(rt); }));
    lists.items.push_back(cmd("Export in Excel    ", [](Runtime& rt) { shell::ops::xXls(rt); }, false));
  }
  frame::EntityCommand packages{""};
  // Built when the menu is needed, so it follows the journal shown at that moment.
  packages.built = [](Runtime& rt) { return shell::bldIeMenu(rt, "INC_", str(frame::documentBrowseState(rt).journal)); };
  // The journal's bar is full: its leave command is the short one.
  frame::EntityCommand leave = frame::leaveCommand();
  // The early return keeps the usual text of the leave command; only the longer bar below shortens
  // it to "Esc".
  if (!lastLevel) return {cmd("Vizualizare ", [](Runtime& rt) { incOperation(rt, 'V'); }), lists, packages, leave};
  leave.text = "Esc";
  return {frame::documentViewsCommand(rt, d),
          cmd("Vizualiz", [](Runtime& rt) { incOperation(rt, 'V'); }),
          cmd("Modificare", [](Runtime& rt) { incOperation(rt, 'E'); }),
          cmd("Adaugare", [](Runtime& rt) { incOperation(rt, 'A'); }, false),
          cmd("Inchidere", [](Runtime& rt) { incInch(rt); }, false),
          cmd("Stergere", [](Runtime& rt) { incOperation(rt, 'D'); }),
          lists,
          packages,
          leave};
}

// Fills in the description shared by every caller of incDocument. Anything that depends on the
// journal, the row or the user's variables must therefore sit in a lambda and be worked out when
// called, not stored here as a value.
void describe(Runtime& rt, frame::Document& d) {
  frame::Entity& e = d.header;
  e.alias = "inc";
  e.prefix = "INC";
  e.name = "Incasare/plata";
  e.title = "INCASARE";
  e.caption = "Incasari si plati";
  e.keyField = "NRJUR";
  // The key field is the journal code, which all the records of a journal share, so it can't be
  // unique.
  e.uniqueKey = false;
  e.askSave = false;
  e.logText = "Incasari/plati";
  e.formWidth = 80;
  e.formTop = 1;
  e.tables = {"tjur", "tdoc", "dict", "cf", "stat", "cont", "firm", "loc", "tari", "per", "jud", "fac", "tran", "csch"};
  e.extraVars = {"INC_FL",     "INC_CS",    "INC_CURS",  "INC_DEVAL", "INC_DEMONEDA", "INC_DE",   "INC_DECURS",
                 "INC_FTVANEEX", "INC_CONTIT", "INC_SUMAR", "INC_SUMAR0", "INC_SUMARV", "INC_SRV0", "INC_SMONEDA"};
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.afterRead = incAfterRead;
  // The stamp and the external fields are the validation's and the scripts' own.
  e.stored = [](Runtime&, const std::string& field, const Value& v) {
    return field == "UPD_ID" || field == "EXREF" || field == "EXDESC" ? Value() : v;
  };
  // Only an addition locks the whole table; changing and deleting do not ask for it here.
  e.lockWhole = [](Runtime&, char op) { return op == 'A'; };
  e.supplementary.row = -1;
  d.numberField = "NRDOC";
  d.dateField = "DATA";
  d.journalOrder = 1;
  d.dateOrder = 5;
  d.family = "MI";
  d.caption = "Incasari si plati";
  d.printRoutine = "INC_PMODEL";
  d.deleteChecks = {incDeleteRefusal};
  d.offerChoices = incOfferChoices;
  d.chooseOffer = incChooseOffer;
  d.validate = incOfferValidate;
  d.nextNumber = [](const std::string& n) { return services::nextDocNumber(n); };
  // The last document, before the records outside the sheets ("~").
  d.lastKey = [](const std::string& journal) {
    // The journal is padded to 5 and filled with z to 12: "AB" gives "AB   zzzzzzz". The letter z
    // sorts after digits and the other letters but before "~", so a search for this key lands
    // between the ordinary sheets and the records outside them.
    std::string k = frame::padded(journal, 5);
    return k + std::string(12 - k.size(), 'z');
  };
  d.chooseJournal = [](Runtime& rt, const std::string& family) {
    return typescreens::hlpTjurSel(rt, Value(), Value(), Value(), family, "MIC");
  };
  // The order matters: incAll opens a currency journal on view 2 by its position, so the view in
  // currency must stay second. The numbers in the texts follow the same order.
  d.views = {view("1. Documente (in lei)   ", {"LEI", "TDOC", "M", "NR", "DDOC"}, "    Nr.document   "),
             view("2. Documente (in valuta)", {"VAL", "MON", "TDOC", "M", "NR", "DDOC"}, "  Nr.document "),
             view("3. Documente (TVA exig.)", {"LEI", "TVA", "NR"}, "    Nr.document    "),
             view("4. Reprezentind1..      ", {"LEI", "FAC", "OBS1"}),
             view("5. Reprezentind2..      ", {"LEI", "FAC", "OBS2"}),
             view("6. Parteneri            ", {"LEI", "PART", "OBSP"}),
             view("7. Contabilitate        ", {"LEI", "TDOC", "FAC", "PART", "CONT"}),
             view("8. Centre               ", {"LEI", "TDOC", "FAC", "PART", "CENT"}),
             view("9. Comenzi              ", {"LEI", "TDOC", "FAC", "PART", "CMD"}, "", "V"),
             view("10.Centre-Comenzi       ", {"LEI", "PART", "CENT", "CMD"}, "", "V")};
  // Made with an empty list of codes because its columns are replaced right below; only the name
  // and the closing settings of view are kept from it.
  frame::DocumentView extra = view("11.Campuri suplimentare ", {});
  extra.columns = [](Runtime& rt, bool) {
    std::vector<EntityColumn> c;
    for (const char* n : {"JUR", "FILA", "DATA", "LEI", "FAC", "OBS1", "OBS2", "OBSP"}) c.push_back(col(n));
    return frame::supplementaryView(rt, incEntity(rt), c, {0, 0, 4, 6, 5, 3, 1, 2});
  };
  // The view is left out when the entity has no supplementary fields to show.
  extra.offered = [](Runtime& rt) { return frame::entityHasSupplementary(rt, incEntity(rt)); };
  d.views.push_back(extra);
  d.commands = incCommands;
  namespace key = con::key;
  // These keys act besides the bar: a cumulated sum, the print of the document straight to a
  // destination, and the list of operations.
  e.browseKeys = {{key::F2, "F2         - Suma cumulata document", [](Runtime& rt) { incSum(rt); }},
                  {key::alt_char('L'), "Alt L      - Listare document inc/plata",
                   [](Runtime& rt) {
                     // The print job accepts the dialog on the printer itself.
                     incPModel(rt, "P", "");
                   }},
                  {key::F10, "F10        - Operatii",
                   [](Runtime& rt) { shell::ops::xExecieF10(rt, "O", "inc", Value()); }, false, false}};
}

// The single entry for the four operations. The buffer is created first and lives until the
// return, so that the called routines work within it.
void incOperation(Runtime& rt, char op) {
  const frame::Entity& e = incEntity(rt);
  frame::EntityBuffer buffer(rt, e, op);
  dbf::Table& t = frame::entityTable(rt, e);
  // Viewing, changing and deleting need a current record and otherwise end without a message.
  // Adding goes on, as it must work in an empty journal.
  if (op != 'A' && (t.eof() || t.recno() == 0)) return;
  switch (op) {
    case 'V':
      // Viewing reads the record here before showing it; changing, deleting and adding are left
      // whole to their own routines.
      frame::entityRead(rt, e);
      incGets(rt, 'V');
      return;
    case 'E':
      incEdit(rt);
      return;
    case 'D':
      incDelete(rt);
      return;
    // Reached with 'A', but also with any letter not listed above.
    default:
      incAddCommand(rt);
  }
}

}  // namespace

// The description is filled through describe and handed out by reference; incEntity returns the
// header inside the same object. Callers that need changes take a copy, as incAll does.
const frame::Document& incDocument(Runtime& rt) { return frame::documentDescribedOnce<describe>(rt); }

const frame::Entity& incEntity(Runtime& rt) { return incDocument(rt).header; }

// The lambda is the work done once entityOpen has the tables ready. Mode "V", in either letter
// case, shows the current record and ends; any other mode opens the journal browse.
bool opInc(Runtime& rt, const std::string& modeIn) {
  const std::string mode = xb::upper(modeIn);
  const frame::Document& d = incDocument(rt);
  return frame::entityOpen(rt, d.header, [&](Runtime& rt) {
    // The accounting link the validation's postings need.
    if (frame::slotOf(rt, "cont") > 0 && !accounting::contVer(rt, "")) return;
    if (xdb::Area* j = frame::areaOf(rt, "tjur")) {
      // The application code is put into the filter as a literal: with code "X" it reads 'X' $
      // APLIC, which keeps the journals whose APLIC contains it and that aren't deleted. The
      // filter is given both as a block and as text, and the two must say the same.
      const std::string app = textOf(rt.getVarOr("Z_APPLCODE"));
      xdb::workAreas(rt).setFilter(*j, frame::block(rt, "{|| '" + app + "' $ APLIC .AND. !DELETED()}"),
                                   "'" + app + "' $ APLIC .AND. !DELETED()");
    }
    // The filter was set on the journals table, so the entity's own table is taken up again before
    // the work starts.
    frame::entityTable(rt, d.header);
    if (mode == "V") {
      incOperation(rt, 'V');
      frame::entityKeepRecord(rt, d.header);
      return;
    }
    incAll(rt);
  });
}

void incAll(Runtime& rt) {
  const frame::Document& d = incDocument(rt);
  Runtime::PrivateFrame privates(rt);
  // Private to this call, and declared before the browse because the commands, column lists and
  // sheet prints read them by name. They vanish when the browse ends.
  for (const char* v : {"X_WFILE", "X_FLGECRAN", "X_JUR", "X_JURDENUM", "X_MONEDA"}) rt.declarePrivate(v);
  // Three blanks stand for no currency; readers trim the value before testing it.
  rt.setVar("X_MONEDA", str("   "));
  rt.setVar("X_FLGECRAN", num(1));
  // The journal chosen gives the memvars before the browse opens.
  frame::Document local = d;
  // Wraps the shared chooser in a local copy of the document, so the common description stays as
  // it was. The inner call does the choosing, and the journal's variables are then taken from the
  // record it leaves current.
  local.chooseJournal = [&d](Runtime& rt, const std::string& family) {
    if (!d.chooseJournal(rt, family)) return false;
    dbf::Table* j = frame::tableOf(rt, "tjur");
    // Without a current journal the choice counts as not made, and the variables keep their former
    // values.
    if (!j || j->eof()) return false;
    const std::string code = Fields{*j}.str("NRJUR");
    rt.setVar("X_JUR", str(frame::padded(code, 5)));
    rt.setVar("X_JURDENUM", str(Fields{*j}.trimmed("DENUM")));
    bool has = false;
    // The flag tells whether the journal has a currency at all, apart from the code returned.
    const std::string currency = journalCurrency(rt, code, &has);
    const bool last = scripts::tjurUnivel(rt, code);
    // Only a journal at the last level that has a currency sets it. Choosing a family resets the
    // variable to blanks, so the currency of an earlier journal doesn't linger and open the wrong
    // view.
    rt.setVar("X_MONEDA", str(last && has ? currency : std::string("   ")));
    return true;
  };
  // A currency journal opens on its amounts in currency.
  local.firstView = [](Runtime& rt) { return xb::alltrim(textOf(rt.getVarOr("X_MONEDA"))).empty() ? 1 : 2; };
  // The forms and lists read the view shown.
  local.commands = [&d](Runtime& rt, bool lastLevel) {
    // Updated each time the bar is asked for, before the shared commands are built, so that the
    // number follows the view.
    rt.setVar("X_FLGECRAN", num(frame::documentBrowseState(rt).view));
    return d.commands(rt, lastLevel);
  };
  // The local copy must outlive this call, which runs the whole browse; it does, as both end here.
  frame::documentAll(rt, local);
}

}  // namespace payments
