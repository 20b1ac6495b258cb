// The receipts screen: the document's description, its fourteen views, the
// open routine, the four operations on a receipt and the header's save.
#include "console/keys.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/window.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/supplementary.h"
#include "frame/screen_glue.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "receipts/lotmfil.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranlst.h"
#include "receipts/tranvalid.h"
#include "receipts/xr.h"
#include "output/memowin.h"
#include "output/userlists.h"
#include "receipts/tran/tranrec.h"
#include "services/numbers.h"
#include "partners/firm.h"
#include "partners/partref.h"
#include "partners/persons.h"
#include "partners/stockplaces.h"
#include "scripts/gcmd.h"
#include "shell/access.h"
#include "shell/operations/operations.h"
#include "shell/pacexp.h"
#include "shell/period.h"
#include "shell/tvai.h"
#include "typescreens/screens.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using xb::make::num;
using xb::make::str;
using xb::make::textOf;
using frame::EntityColumn;
using frame::Match;

namespace {

// A supplier total left at 0 over lots that hold values: the supplier's
// document was not typed in; the validation would post nothing to the supplier.
std::string finalWarning(Runtime& rt) {
  const int headerSlot = frame::slotOf(rt, "tran"), lotSlot = frame::slotOf(rt, "lotm");
  xdb::Area* header = headerSlot ? xdb::workAreas(rt).area(headerSlot) : nullptr;
  xdb::Area* lots = lotSlot ? xdb::workAreas(rt).area(lotSlot) : nullptr;
  if (!header || !header->table || !lots || !lots->table || header->table->eof()) return "";
  dbf::Table& h = *header->table;
  if (h.getNumber(size_t(h.fieldIndex("VAL"))) != 0) return "";
  dbf::Table& l = *lots->table;
  const std::string number = h.getString(size_t(h.fieldIndex("NRTRAN")));
  frame::KeepPlace keep(l);
  l.setOrder(1);
  const size_t nr = size_t(l.fieldIndex("NRTRAN")), qty = size_t(l.fieldIndex("STOCI")),
               price = size_t(l.fieldIndex("PINI"));
  for (l.seek(number, true); !l.eof() && l.getString(nr) == number; l.skip(1))
    if (!l.deleted() && l.getNumber(qty) != 0 && l.getNumber(price) != 0)
      return "Total document furnizor 0 si loturi cu valori !";
  return "";
}

// Every column a view may show, by a short name.
EntityColumn col(const std::string& n) {
  if (n == "JUR") return {"Jurn.", "NRJUR", "", "", Match::Begins, 5};
  if (n == "GEST") return {"Gest", "GEST", "", "", Match::Begins, 4};
  if (n == "NR") return {"Nr.rec", "NRTRAN", "", "", Match::Begins, 1};
  if (n == "TIP") return {"T.doc", "TIPDCM", "", "", Match::Begins};
  if (n == "M") return {"M", "MODEL", "", "", Match::Begins};
  if (n == "DATA")
    return {"Data rec. ", "LEFT(DTOS(DATAINT),4)+'.'+SUBSTR(DTOS(DATAINT),5,2)+'.'+RIGHT(DTOS(DATAINT),2)", "", "",
            Match::Begins, 2};
  if (n == "FURN") return {"Furnizor ", "TIPFURN+'-'+FURNIZOR", "!-!!!!!!!", "", Match::Begins, 3};
  if (n == "VAL") return {"Val.furn.   ", "ROUND(VAL+VALREV,2)", "999999999.99", "", Match::Number};
  if (n == "VALOARE") return {"Valoare     ", "ROUND(VAL+VALREV,2)", "999999999.99", "", Match::Number};
  if (n == "REST") return {"De plata    ", "TRAN_REST(VAL+VALREV,PLA)", "999999999.99", "", Match::Number};
  if (n == "RESTV") return {"De plata    ", "TRAN_REST(VALDOL,PLADOL)", "999999999.99", "", Match::Number};
  if (n == "ST") {
    EntityColumn c{"St.", "STARE", "", "", Match::Begins};
    c.f1 = stateValueList;
    return c;
  }
  if (n == "FAZA") return {"Faza", "TRAN_F5(TIPDCM+NRTRAN, 'SF5B22')", "", "", Match::Begins};
  if (n == "ETST") return {"EtSt", "TRAN_F5(TIPDCM+NRTRAN, 'SF5B23')", "", "", Match::Begins};
  if (n == "ID") return {"Id incarc.", "ID_INC", "", "", Match::Begins};
  if (n == "MASA") return {"MasaB eTra", "ETMASA", "9999999.99", "", Match::Number};
  if (n == "VETRA") return {"Valoare eTra", "ETVLIV", "999999999.99", "", Match::Number};
  if (n == "ETTIP") return {"Tip", "ET_TIP", "", "", Match::Begins};
  if (n == "F") return {"F", "LEFT(NRDOC,1)", "", "", Match::Begins};
  if (n == "DOC") return {"Document furnizor  ", "SUBSTR(NRDOC,2)", "", "", Match::Contains};
  if (n == "DOCS") return {"Docum.furn.", "LEFT(SUBSTR(NRDOC,2),11)", "", "", Match::Contains};
  if (n == "MON") return {"Mon", "MONEDA", "", "", Match::Begins};
  if (n == "VALDOL") return {"Valoare     ", "VALDOL", "999999999.99", "", Match::Number};
  if (n == "TVAD") return {"TVA ded.    ", "ROUND(TVA-TVANED,2)", "999999999.99", "", Match::Number};
  if (n == "TVAN")
    return {"TVA neexig. ", "IF('z' $ OPTVA, ROUND(TVA-TVANED-TVAP,2), 0)", "999999999.99", "", Match::Number};
  if (n == "CMD") return {"Nr.comanda  ", "NRCMD", "", "", Match::Contains};
  if (n == "CENT") return {"Centru     ", "CENTDOC", "", "", Match::Begins};
  if (n == "FV") return {"F.vama ", "FURVAMA", "", "", Match::Begins};
  if (n == "DOCV") return {"Document vama      ", "NRVAMA", "", "", Match::Contains};
  if (n == "VALV") return {"Val. vama   ", "VALVAMA", "999999999.99", "", Match::Number};
  if (n == "RESTVAMA") return {"De plata    ", "TRAN_REST(VALVAMA,PLAVAMA,'V')", "999999999.99", "", Match::Number};
  if (n == "FC") return {"F.chelt", "FURCHEL", "", "", Match::Begins};
  if (n == "FK") return {"F", "LEFT(NRCHEL,1)", "", "", Match::Begins};
  if (n == "DOCC") return {"Document cheltuieli", "SUBSTR(NRCHEL,2)", "", "", Match::Contains};
  if (n == "VALC") return {"Val.chelt.  ", "VALCHEL", "999999999.99", "", Match::Number};
  if (n == "RESTC") return {"De plata    ", "TRAN_REST(VALCHEL,PLACHEL,'C')", "999999999.99", "", Match::Number};
  if (n == "OPTVA") return {"OpTva", "OPTVA", "", "", Match::Begins};
  if (n == "DELEG") return {"Deleg", "DELEG", "", "", Match::Begins};
  return {n, n};
}

std::vector<EntityColumn> cols(std::initializer_list<const char*> names) {
  std::vector<EntityColumn> out;
  for (const char* n : names) out.push_back(col(n));
  return out;
}

frame::DocumentView view(const char* name, std::initializer_list<const char*> names, int start, int family = 0) {
  std::vector<EntityColumn> c = cols(names);
  return {name, [c](Runtime& rt, bool) {
            std::vector<EntityColumn> out = c;
            // The journal column opens filtered on the family chosen (none for the whole of it).
            const std::string j(xb::alltrim(frame::documentBrowseState(rt).journal));
            if (!out.empty() && out[0].value == "NRJUR" && j != "MR") out[0].filter = j;
            return out;
          },
          start, family};
}

void tranOperation(Runtime& rt, char op);

// F3: the firm's state at the supplier document's date, by the installation's command "ZCIF".
void firmState(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, tranEntity(rt));
  auto text = [&t](const char* f) {
    const int i = t.fieldIndex(f);
    return i >= 0 ? xb::trimmed(t.getString(size_t(i))) : std::string();
  };
  if (t.eof() || text("TIPFURN") != "F" || text("FURNIZOR").empty()) return frame::beepKey(rt);
  partners::PartnerData data;
  partners::vfPart(rt, "F-" + text("FURNIZOR"), &data);
  frame::entityTable(rt, tranEntity(rt));
  const std::string doc = t.getDate(size_t(t.fieldIndex("DATADOC")));
  const int64_t at = xb::dateFromDtos(doc.empty() ? t.getDate(size_t(t.fieldIndex("DATAINT"))) : doc);
  rt.declarePublic("ZCIF_COD", str(text("FURNIZOR")));
  rt.declarePublic("ZCIF_CIF", str(xb::trimmed(data.fiscalCode)));
  rt.declarePublic("ZCIF_DATA", Value::date(at));
  scripts::gcmdExec(rt, "ZCIF");
  for (const char* v : {"ZCIF_COD", "ZCIF_CIF", "ZCIF_DATA"}) rt.setVar(v, Value());
}

std::vector<frame::EntityCommand> tranCommands(Runtime& rt, bool lastLevel) {
  const frame::Document& d = tranDocument(rt);
  auto cmd = [](const char* text, std::function<void(Runtime&)> fn, bool onRecord = true) {
    frame::EntityCommand c{text, std::move(fn)};
    c.onRecord = onRecord;
    return c;
  };
  frame::EntityCommand lists{lastLevel ? "Listare" : " Listare "};
  lists.onRecord = false;
  lists.items.push_back(cmd("Receptie / doc.intrare", [&d](Runtime& rt) { frame::documentPrint(rt, d); }));
  lists.items.push_back(cmd("e-Transport", [](Runtime& rt) { scripts::gcmdExec(rt, "TRA_ET"); }));
  if (!lastLevel || frame::padded(frame::documentBrowseState(rt).journal, 5) == "MR   ") {
    lists.items.push_back(cmd(std::string(22, '\xc4').c_str(), {}, false));
    lists.items.push_back(cmd("Facturi de platit-lei", [](Runtime& rt) { tranPrPla(rt, true); }, false));
    lists.items.push_back(cmd("Facturi de platit-valuta", [](Runtime& rt) { tranPrPla(rt, false); }, false));
    lists.items.push_back(cmd("Facturi scadente -lei", [](Runtime& rt) { tranPrScad(rt, true); }, false));
    lists.items.push_back(cmd("Facturi scadente -valuta", [](Runtime& rt) { tranPrScad(rt, false); }, false));
  }
  lists.items.push_back(cmd("\xc4\xc4\xc4\xc4 Selectiv  \xc4\xc4\xc4\xc4", {}, false));
  lists.items.push_back(cmd("Lista receptiilor", [](Runtime& rt) { tranPrint(rt); }, false));
  lists.items.push_back(cmd("Liste utilizator", [](Runtime& rt) { tranRepo(rt); }, false));
  lists.items.push_back(cmd("Export in Excel", [](Runtime& rt) { shell::ops::xXls(rt); }, false));
  frame::EntityCommand packages{""};
  packages.built = [](Runtime& rt) {
    return shell::bldIeMenu(rt, "TRAN", str(frame::documentBrowseState(rt).journal));
  };
  frame::EntityCommand leave = frame::leaveCommand();
  if (!lastLevel) {
    leave.text = " Esc-revenire ";
    return {frame::documentViewsCommand(rt, d, " Fereastra "),
            cmd(" Vizualizare ", [](Runtime& rt) { tranOperation(rt, 'V'); }), lists, packages, leave};
  }
  frame::EntityCommand add = cmd("Adaugare", [](Runtime& rt) { tranOperation(rt, 'A'); }, false);
  return {frame::documentViewsCommand(rt, d),
          cmd("Vizualizare", [](Runtime& rt) { tranOperation(rt, 'V'); }),
          cmd("Modificare", [](Runtime& rt) { tranOperation(rt, 'E'); }),
          add,
          cmd("Stergere", [](Runtime& rt) { tranOperation(rt, 'D'); }),
          lists,
          packages,
          leave};
}

void describe(Runtime& rt, frame::Document& d) {
  frame::Entity& e = d.header;
  e.alias = "tran";
  e.prefix = "TRAN";
  e.name = "Receptie";
  e.title = "RECEPTIE";
  e.caption = "Receptii si intrari";
  e.keyField = "NRTRAN";
  e.nameField = "FURNIZOR";
  e.emptyKeyText = "Nr.receptie vid !";
  e.logText = "Receptii";
  e.pickWhat = "receptie";
  e.tables = {"nomm", "lotm", "tjur", "inc",  "tdoc", "csch", "cf",   "funi", "dict", "stat", "icm", "p1", "f5",
              "firm", "loc",  "tari", "jud",  "per",  "gest", "um",   "u3",   "f6",   "tfl"};
  e.extraVars = {"TRAN_FDOC",   "TRAN_FVAMA",    "TRAN_FCHEL",     "TRAN_CURS",  "TRAN_FL",
                 "TRAN_LATXT",  "TRAN_ADDRIND",  "TRAN_TOTINR",    "TRAN_TOTCONT", "PART_INITIALE",
                 "PART_NB_UPD", "FIRM_2INITIALE", "FIRM_2NB_UPD",  "FIRM_3INITIALE", "FIRM_3NB_UPD",
                 "GEST_DENUM",  "GEST_NB_UPD",   "CENTD_DENUM"};
  frame::documentHeaderForm(e);
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.afterRead = tranAfterRead;
  e.stored = tranStored;
  // Additions lock the table: the number's check and the append are one step.
  e.lockWhole = [](Runtime&, char op) { return op == 'A'; };
  // A receipt paid in part cannot go: payments name it with the part's letter.
  for (const char* part : {"F", "V", "C"}) {
    const std::string p = part;
    frame::EntityReference r{"inc", "Incasari", "Incasari", 3};
    r.key = [p](Runtime& rt) { return frame::padded(frame::Buffer(rt, tranEntity(rt)).trimmed("NRTRAN"), 6) + p; };
    e.references.push_back(r);
  }
  d.numberField = "NRTRAN";
  d.dateField = "DATAINT";
  d.family = "MR";
  d.caption = "Receptii si intrari";
  d.linesAlias = "lotm";
  d.linesNumberField = "NRTRAN";
  d.printRoutine = "TRAN_MODEL";
  d.nextNumber = [](const std::string& n) { return services::nextDocNumber(n); };
  d.lines = lotmWFile;
  d.validate = [](Runtime& rt, const std::string& action) {
    bool done = false;
    tranValid(rt, action, &done);
    return done;
  };
  d.finalWarning = finalWarning;
  d.chooseJournal = [](Runtime& rt, const std::string& family) {
    return typescreens::hlpTjurSel(rt, Value(), Value(), Value(), family, family);
  };
  d.views = {view(" 1. Receptii", {"JUR", "GEST", "NR", "TIP", "M", "DATA", "FURN", "VAL", "REST", "ST"}, 3, 6),
             view(" 2. e-Factura", {"JUR", "TIP", "NR", "DATA", "FURN", "VAL", "ID", "ST"}, 4),
             view(" 3. e-Transport", {"JUR", "TIP", "NR", "DATA", "FURN", "MASA", "VETRA", "ETTIP", "FAZA", "ETST"}, 4),
             view(" 4. Furnizori (in lei   )", {"JUR", "NR", "TIP", "FURN", "F", "DOC", "VALOARE", "REST", "ST"}, 2),
             view(" 5. Furnizori (in valuta)", {"JUR", "NR", "TIP", "FURN", "F", "DOCS", "MON", "VALDOL", "RESTV", "ST"},
                  2),
             view(" 6. Furnizori - TVA", {"JUR", "NR", "TIP", "DATA", "FURN", "F", "TVAD", "TVAN", "ST"}, 2),
             view(" 7. Furnizori - comenzi", {"JUR", "NR", "TIP", "CMD", "FURN", "F", "DOC", "VALOARE", "ST"}, 2),
             view(" 8. Furnizori - centre", {"JUR", "NR", "TIP", "CENT", "FURN", "F", "DOC", "VALOARE", "ST"}, 2),
             view(" 9. Vama", {"JUR", "NR", "TIP", "FV", "DOCV", "VALV", "RESTVAMA", "ST"}, 2),
             view("10. Cheltuieli", {"JUR", "NR", "TIP", "FC", "FK", "DOCC", "VALC", "RESTC", "ST"}, 2),
             view("11. De plata", {"JUR", "NR", "FURN", "REST", "FV", "RESTVAMA", "FC", "RESTC"}, 2),
             view("12. Operatii TVA", {"JUR", "NR", "TIP", "OPTVA", "DATA", "FURN", "VAL", "REST", "ST"}, 2),
             view("13. Delegati", {"JUR", "NR", "TIP", "M", "DATA", "FURN", "VAL", "REST", "DELEG", "ST"}, 3, 5)};
  // The supplier document goes with the order number only while that is no wider than 12.
  frame::DocumentView& orders = d.views[6];
  orders.columns = [base = orders.columns](Runtime& rt, bool lastLevel) {
    std::vector<EntityColumn> out = base(rt, lastLevel);
    dbf::Table& t = frame::entityTable(rt, tranEntity(rt));
    const int f = t.fieldIndex("NRCMD");
    if (f >= 0 && t.field(size_t(f)).length > 12)
      std::erase_if(out, [](const EntityColumn& c) { return c.value == "SUBSTR(NRDOC,2)"; });
    return out;
  };
  frame::DocumentView extra = view("14. Campuri suplimentare", {"JUR", "TIP", "DATA", "NR", "FURN", "CMD", "VAL"}, 1);
  const auto base = extra.columns;
  extra.columns = [base](Runtime& rt, bool lastLevel) {
    return frame::supplementaryView(rt, tranEntity(rt), base(rt, lastLevel), {0, 5, 4, 0, 3, 1, 2});
  };
  extra.offered = [](Runtime& rt) { return frame::entityHasSupplementary(rt, tranEntity(rt)); };
  d.views.push_back(extra);
  d.commands = tranCommands;
  namespace key = con::key;
  e.browseKeys = {
      {key::alt_char('L'), "Alt L      - Listare receptie/doc.intrare",
       [](Runtime& rt) {
         // The print dialog is accepted at once.
         frame::console(rt).push_key(key::Enter);
         frame::documentPrint(rt, tranDocument(rt), "P");
       }},
      {key::F2, "F2         - Facturi neplatite", [](Runtime& rt) { hlpTranNein(rt); }},
      {key::F3, "F3         - Consultare stare firma", [](Runtime& rt) { firmState(rt); }},
      {key::F10, "F10        - Operatii",
       [](Runtime& rt) { shell::ops::xExecieF10(rt, "O", "tran", Value()); }, false, false}};
  d.deleteChecks = {
      [](Runtime& rt) {
        return frame::Buffer(rt, tranEntity(rt)).str("STARE").find('V') != std::string::npos
                   ? "Receptie validata ! STERGERE INTERZISA !"
                   : "";
      },
      [](Runtime& rt) {
        const frame::Entity& e = tranEntity(rt);
        const Value type = frame::Buffer(rt, e).value("TIPDCM"), number = frame::Buffer(rt, e).value("NRTRAN");
        return f5Record(rt, textOf(type) + textOf(number)) ? "Documentul are document de transport atasat! Stergere interzisa"
                                                           : "";
      },
      [](Runtime& rt) {
        return frame::documentHasLines(rt, tranDocument(rt), frame::Buffer(rt, tranEntity(rt)).trimmed("NRTRAN"))
                   ? "Documentul are rinduri. STERGERE ABANDONATA !"
                   : "";
      }};
}

// The free-text window goes with a template that asks for it, or a text already written.
bool tranHasText(Runtime& rt, char op) {
  if (headerFlags(rt).find('x') != std::string::npos) return true;
  return op != 'A' && !xb::alltrim(frame::Buffer(rt, tranEntity(rt)).str("TXTLIBER")).empty();
}

// The rows the free-text window takes below the header at row: at most 6
// and at most a third of what is left, frame included.
int textHeight(Runtime& rt, int row) {
  const int left = frame::console(rt).maxrow() + 1 - row;
  return std::max(3, std::min(6, left / 3));
}

// The rows a lines window keeps below the header and its text.
constexpr int kLinesRows = 4;

// Where the windows of one receipt lie: the header's form from top, its
// supplementary fields from their row, the text's rows and the first row below the header.
struct HeaderPlace {
  int top = 1, row = 0, textRows = 0;
  int extraRow = 0, extraShown = 0, extraCount = 0;
};

int supplementaryCount(Runtime& rt) {
  if (headerFlags(rt).find('p') == std::string::npos) return 0;
  const Value d = rt.getVarOr("TRAN_CS");
  return d.isArray() ? int(frame::itemsOf(d).size()) : 0;
}

// The header form of the operation laid out above the text and the lines.
HeaderPlace headerPlace(Runtime& rt, char op, frame::Entity& e) {
  HeaderPlace p;
  int last = 0;
  e.fields = tranFields(rt, &last);
  const int screenRows = frame::console(rt).maxrow() + 1;
  const bool text = tranHasText(rt, op);
  // The installation's fields fill the rows the lines window can spare.
  p.extraCount = supplementaryCount(rt);
  const int below = p.top + last + 3;
  const int room = screenRows - kLinesRows - below - (text ? textHeight(rt, below) : 0);
  p.extraShown = std::min(p.extraCount, std::max(0, room));
  p.extraRow = last;
  last += p.extraShown;
  // A frame, the title and its line above the rows, the frame below; the
  // window below draws its frame over this one's.
  e.formHeight = last + 4;
  p.row = p.top + e.formHeight - 1;
  p.textRows = text ? textHeight(rt, p.row) : 0;
  // A lines window of four rows gets the screen's first row.
  if (screenRows - (p.row + p.textRows) == kLinesRows) {
    p.top = 0;
    --p.row;
  }
  e.formTop = p.top;
  return p;
}

// The supplementary fields into a built header form.
void placeSupplementary(Runtime& rt, frame::Window& w, char op, const HeaderPlace& p) {
  frame::supplementaryRows(rt, rt.getVarOr("TRAN_CS"), p.extraRow, p.extraShown, num(op == 'E' || op == 'A' ? 3 : 4),
                           w.items());
}

// F10 of the text: the supplier, the customs and the expenses supplier, each
// viewed in its catalogue as at its document's date.
void viewPartners(Runtime& rt) {
  struct Part {
    std::string type;
    const char *code, *date;
  };
  const frame::Buffer b(rt, tranEntity(rt));
  const Part parts[] = {{b.trimmed("TIPFURN"), "FURNIZOR", "DATADOC"}, {"F", "FURVAMA", "DATAVAMA"}, {"F", "FURCHEL", "DATACHEL"}};
  std::vector<partners::ViewChoice> choices;
  for (const Part& p : parts) {
    const std::string code = b.trimmed(p.code);
    if (code.empty() || p.type.empty()) continue;
    partners::PartnerData data;
    partners::vfPart(rt, p.type + "-" + code, &data);
    frame::entityTable(rt, tranEntity(rt));
    // The partner's state as at its document's date.
    const Value at = b.value(p.date);
    const Value date = at.isDate() && at.asDate() ? at : Value::date(shell::dataCurenta(rt));
    choices.push_back({code + " - " + std::string(xb::rtrim(data.name)),
                       [type = p.type, code, date](Runtime& rt) { partners::viewPartner(rt, type, code, date); }});
  }
  partners::viewChoices(rt, "Vizualizare", choices);
}

// The memo window of the free text below the header at row.
frame::Window textWindow(Runtime& rt, bool edit, int row, int rows, const std::string& text, int width) {
  // Under the header, which stands centred on a wider screen.
  const int left = frame::wLeft(rt, 80);
  // A window too low for its title, the title's line and a row of text
  // gives up the title: the text keeps its row.
  const char* title = rows >= 5 ? "Text liber" : "";
  frame::Window w = output::newMemo(rt, str(""), num(row + 1), num(left), num(row + rows), num(left + 79), str(title),
                                    str("GET"), frame::arrayOf({str(text)}),
                                    frame::arrayOf({str(edit ? "E" : "V"), Value(), Value(), Value(), num(width)}));
  Value yes = frame::block(rt, edit ? "{|| .T.}" : "{|| .F.}");
  frame::setKey(w.exitKeys(), frame::newKey(con::key::CtrlW, "Ctrl W     - Terminare", yes));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::Tab, "Tab        - Salt la loturi", yes));
  frame::setKey(w.exitKeys(), frame::newKey(con::key::ShiftTab, "Shift Tab  - Salt la antet", yes));
  frame::setKey(w.funcKeys(), frame::newKey(con::key::F10, "F10        - Vizualizare parteneri",
                                            frame::nativeBlock(rt, [](Runtime& rt) {
                                              viewPartners(rt);
                                              return Value();
                                            })));
  return w;
}

int textWidth(Runtime& rt) {
  // The line width the installation set, else the window's.
  const Value latxt = rt.getVarOr("TRAN_LATXT");
  return latxt.isNumber() && latxt.asInt() > 0 ? int(latxt.asInt()) : 78;
}

// TRAN_WTXT: the free text in a memo window below the header; edited while
// adding or editing an unvalidated receipt. The key that left it (Ctrl W,
// Tab, Shift Tab, Esc); an accepted edit is in the buffer.
int tranWtxt(Runtime& rt, char op, int row, int rows) {
  const frame::Entity& e = tranEntity(rt);
  const bool validated = frame::Buffer(rt, e).str("STARE").find('V') != std::string::npos;
  const bool edit = (op == 'A' || op == 'E') && !validated;
  dbf::Table& t = frame::entityTable(rt, e);
  const int fi = t.fieldIndex("TXTLIBER");
  // A text field rather than a memo bounds the text.
  const size_t limit = fi >= 0 && t.field(size_t(fi)).type != dbf::FieldType::Memo ? t.field(size_t(fi)).length : 0;
  return frame::documentTextEdit(
      rt, edit, limit, frame::Buffer(rt, e).str("TXTLIBER"),
      [&](const std::string& text) { return textWindow(rt, edit, row, rows, text, textWidth(rt)); },
      [&](const std::string& text) { frame::Buffer(rt, e).put("TXTLIBER", str(text)); });
}

// F2 of the header: the installation's view of the electronic invoice the receipt comes from.
void viewEInvoice(Runtime& rt) {
  const std::string id = frame::Buffer(rt, tranEntity(rt)).trimmed("ID_INC");
  if (xb::alltrim(id).empty() || !scripts::gcmdAvailable(rt, "TRA_EF")) return frame::beepKey(rt);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_1", frame::arrayOf({str("tran_cat"), str(id)}));
  scripts::gcmdExec(rt, "TRA_EF");
  frame::entityTable(rt, tranEntity(rt));
}

// The header form of the operation, run until accepted or left; the place of the windows.
frame::Window tranShown(Runtime& rt, char op, HeaderPlace* place);

bool tranGets(Runtime& rt, char op, HeaderPlace* place = nullptr) {
  frame::Entity e = tranEntity(rt);
  const HeaderPlace p = headerPlace(rt, op, e);
  if (place) *place = p;
  tranFormShown(rt);
  if (p.extraCount > 0 && p.extraShown == 0 && (op == 'E' || op == 'A'))
    frame::showWarning(rt, "Mariti fereastra, campurile suplimentare nu pot fi afisate!", 5);
  e.formKeys = [op, p](Runtime& rt, frame::Window& w, char) {
    addOrderNumber(rt, w, op);
    placeSupplementary(rt, w, op, p);
    if (op != 'E' && op != 'A') return;
    // Tab and Shift Tab end the header for the free text or the lines.
    Value yes = frame::block(rt, "{|| .T.}");
    frame::setKey(w.exitKeys(), frame::newKey(con::key::Tab,
                                              tranHasText(rt, op) ? "Tab        - Salt la text liber"
                                                                  : "Tab        - Salt la rinduri de factura",
                                              yes));
    frame::setKey(w.exitKeys(), frame::newKey(con::key::ShiftTab, "Shift Tab  - Salt la rinduri de factura", yes));
    frame::setKey(w.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Salt la text (numai pe ultimul cimp)", yes));
    frame::setKey(w.funcKeys(), frame::newKey(con::key::F2, "F2         - Vizualizeaza catalog e-Factura",
                                              frame::nativeBlock(rt, [](Runtime& rt) {
                                                viewEInvoice(rt);
                                                return Value();
                                              })));
    frame::setKey(w.funcKeys(), frame::newKey(con::key::F10, "F10        - Operatii",
                                              frame::nativeBlock(rt, [](Runtime& rt) {
                                                shell::ops::xExecieF10(rt, "A", "tran", Value());
                                                return Value();
                                              })));
  };
  const bool accepted = frame::runEntityForm(rt, e, op);
  if (accepted && (op == 'E' || op == 'A')) {
    // Its warnings are read with the header in sight.
    HeaderPlace at;
    frame::Window shown = tranShown(rt, op, &at);
    frame::begWindow(rt, shown);
    xRead(rt);
    frame::endWindow(rt, shown);
  }
  return accepted;
}

// The header as it stands, drawn while the text or the lines run.
frame::Window tranShown(Runtime& rt, char op, HeaderPlace* place) {
  frame::Entity e = tranEntity(rt);
  *place = headerPlace(rt, op, e);
  // Display only, titled by the operation that runs.
  const char shownOp = op == 'D' ? 'D' : 'V';
  frame::Window w = frame::entityForm(rt, e, shownOp);
  if (op != shownOp) w.set(frame::winItem::Title, str(frame::formTitleWord(op) + e.title));
  addOrderNumber(rt, w, shownOp);
  placeSupplementary(rt, w, shownOp, *place);
  return w;
}

// The free text and the lines of the receipt drawn below its header while
// the header (or the text) runs, so that the three are seen together; gone
// with the scope.
class ShownBelow {
 public:
  ShownBelow(Runtime& rt, char op, bool withText) : rt_(rt) {
    frame::Entity probe = tranEntity(rt);
    const HeaderPlace p = headerPlace(rt, op, probe);
    const frame::Entity& e = tranEntity(rt);
    // The lines window would take the browse's place in X_WFILE.
    const Value browse = rt.getVarOr("X_WFILE");
    if (withText && p.textRows > 0)
      windows_.push_back(textWindow(rt, false, p.row, p.textRows, frame::Buffer(rt, e).str("TXTLIBER"), textWidth(rt)));
    frame::Window lines = lotmWFileOf(rt, p.row + p.textRows, frame::Buffer(rt, e).trimmed("NRTRAN"));
    if (lines.valid()) windows_.push_back(lines);
    rt.setVar("X_WFILE", browse);
    for (frame::Window& w : windows_) frame::begWindow(rt, w);
    // Its rows, not only its frame: it is drawn, not run.
    if (lines.valid()) frame::fwStabilize(rt, lines, false);
    frame::entityTable(rt, e);
  }
  ~ShownBelow() {
    for (auto w = windows_.rbegin(); w != windows_.rend(); ++w) frame::endWindow(rt_, *w);
    frame::entityTable(rt_, tranEntity(rt_));
  }
  ShownBelow(const ShownBelow&) = delete;
  ShownBelow& operator=(const ShownBelow&) = delete;

 private:
  Runtime& rt_;
  std::vector<frame::Window> windows_;
};

// What a cancellation must find as it was validated.
std::string kept(Runtime& rt) {
  std::string k;
  for (const char* v : {"TRAN_MODEL", "TRAN_FDOC", "TRAN_FVAMA", "TRAN_FCHEL", "TRAN_FDSCAD", "TRAN_VDSCAD",
                        "TRAN_CDSCAD", "TRAN_CENTDOC"})
    k += xb::displayText(rt.getVarOr(v), rt.settings) + "|";
  return k;
}

// The receipt's parts of an operation; the pattern runs their order.
void describeOperation(frame::DocumentScreen& s) {
  s.init = [](Runtime& rt) { return tranInit(rt, frame::documentBrowseState(rt).journal); };
  s.read = [](Runtime& rt, char) { loadTemplate(rt); };
  // A viewed receipt's text stays in sight under the whole view.
  s.hold = [](Runtime& rt, char op) -> std::shared_ptr<void> {
    if (op != 'V') return nullptr;
    HeaderPlace p;
    {
      frame::Entity probe = tranEntity(rt);
      p = headerPlace(rt, 'V', probe);
    }
    if (p.textRows <= 0) return nullptr;
    auto w = std::make_shared<frame::Window>(
        textWindow(rt, false, p.row, p.textRows, frame::Buffer(rt, tranEntity(rt)).str("TXTLIBER"), textWidth(rt)));
    frame::begWindow(rt, *w);
    return std::shared_ptr<void>(w.get(), [&rt, w](void*) { frame::endWindow(rt, *w); });
  };
  s.viewKeepsText = true;
  s.hasText = tranHasText;
  s.textField = "TXTLIBER";
  s.gets = [](Runtime& rt, char op) { return tranGets(rt, op); };
  s.save = tranRecop;
  s.shown = [](Runtime& rt, char op, bool, frame::DocumentPlace* at) {
    HeaderPlace p;
    frame::Window w = tranShown(rt, op, &p);
    *at = {p.row, p.textRows};
    return w;
  };
  s.textShown = [](Runtime& rt, const frame::DocumentPlace& at) {
    return textWindow(rt, false, at.row, at.textRows, frame::Buffer(rt, tranEntity(rt)).str("TXTLIBER"), textWidth(rt));
  };
  s.text = [](Runtime& rt, char op, const frame::DocumentPlace& at) { return tranWtxt(rt, op, at.row, at.textRows); };
  // The text and the lines stay in sight below the header while its form runs.
  s.below = [](Runtime& rt, char op, bool withText) { return std::make_shared<ShownBelow>(rt, op, withText); };
  s.addsLine = [](Runtime& rt, bool) {
    const Value add = rt.getVarOr("TRAN_ADDRIND");
    return add.isLogical() && add.asBool();
  };
  // Header, text and lines are seen together; Tab in the lines goes to the
  // header (its text, when it has one) and back.
  s.viewHeader = [](Runtime& rt, bool withText) {
    const ShownBelow lines(rt, 'V', false);
    HeaderPlace at;
    frame::Window h = tranShown(rt, 'V', &at);
    frame::begWindow(rt, h);
    const int k = withText ? tranWtxt(rt, 'V', at.row, at.textRows) : frame::zInkey(rt, 0.0);
    frame::endWindow(rt, h);
    frame::entityTable(rt, tranEntity(rt));
    return k != con::key::Esc;
  };
  s.kept = kept;
  // The receipt is seen with its text and lines while the deletion is asked;
  // the browse is drawn again once they are gone.
  s.deleteWindows = [](Runtime& rt) {
    std::vector<frame::Window> shown;
    loadTemplate(rt);
    HeaderPlace at;
    shown.push_back(tranShown(rt, 'D', &at));
    if (at.textRows > 0)
      shown.push_back(
          textWindow(rt, false, at.row, at.textRows, frame::Buffer(rt, tranEntity(rt)).str("TXTLIBER"), textWidth(rt)));
    // The lines window would take the browse's place in X_WFILE: the browse
    // would then miss the refreshes of the operations after a refused deletion.
    const Value browse = rt.getVarOr("X_WFILE");
    frame::Window lines = lotmWFile(rt, at.row + at.textRows);
    rt.setVar("X_WFILE", browse);
    if (lines.valid()) shown.push_back(lines);
    for (frame::Window& w : shown) frame::begWindow(rt, w);
    if (lines.valid()) frame::fwStabilize(rt, lines, false);
    frame::entityTable(rt, tranEntity(rt));
    return shown;
  };
  s.redrawAfterDelete = true;
}

void tranOperation(Runtime& rt, char op) { frame::documentOperation(rt, tranDocument(rt), op); }

}  // namespace

void tranView(Runtime& rt) { tranOperation(rt, 'V'); }

bool tranRecop(Runtime& rt, char& op) {
  const frame::Entity& e = tranEntity(rt);
  const bool adding = op != 'E';
  if (!frame::entitySaveInOperation(rt, e, op)) return false;
  if (!adding) return true;
  const std::string gest = frame::Buffer(rt, e).str("GEST");
  // A location "X..." takes its lines otherwise.
  rt.setVar("TRAN_ADDRIND", Value::logical(!(gest.size() == 4 && gest[0] == 'X' && gest.find(' ') == std::string::npos)));
  return true;
}

void describeWhole(Runtime& rt, frame::Document& d) {
  describe(rt, d);
  describeOperation(d.screen);
}

const frame::Document& tranDocument(Runtime& rt) { return frame::documentDescribedOnce<describeWhole>(rt); }

const frame::Entity& tranEntity(Runtime& rt) { return tranDocument(rt).header; }

bool opTran(Runtime& rt, const std::string& modeIn) {
  const std::string mode = xb::upper(modeIn);
  Value rules = shell::bldAvTvai(rt);
  if (!rules.isArray() || frame::itemsOf(rules).empty()) return true;
  rt.declarePublic("ATVAI", rules);
  const frame::Document& d = tranDocument(rt);
  return frame::entityOpen(rt, d.header, [&](Runtime& rt) {
    if (xdb::Area* j = xdb::workAreas(rt).area(frame::slotOf(rt, "tjur"))) {
      const std::string app = textOf(rt.getVarOr("Z_APPLCODE"));
      xdb::workAreas(rt).setFilter(*j, frame::block(rt, "{|| '" + app + "' $ APLIC .AND. !DELETED()}"),
                                   "'" + app + "' $ APLIC .AND. !DELETED()");
    }
    // The free text is part of every receipt.
    if (frame::entityTable(rt, d.header).fieldIndex("TXTLIBER") < 0)
      frame::zEnd(rt, 1, "Eroare de structura in fisierul tran");
    if (mode == "V")
      tranOperation(rt, 'V');
    else
      frame::documentAll(rt, d);
    if (rt.hasFunction("VAL_TDOCFURN")) rt.callUpward("VAL_TDOCFURN", {str(">")});
  });
}

void registerTranScreens(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("OP_TRAN", [](Runtime& rt, xb::Args& a) { return Value::logical(opTran(rt, a.str(0))); });
  reg("TRAN_ALL", [](Runtime& rt, xb::Args&) {
    frame::documentAll(rt, tranDocument(rt));
    return Value::logical(true);
  });
  for (auto [name, op] : {std::pair{"TRAN_VIEW", 'V'}, {"TRAN_EDIT", 'E'}, {"TRAN_ADD", 'A'}, {"TRAN_DELETE", 'D'}}) {
    const char o = op;
    reg(name, [o](Runtime& rt, xb::Args&) {
      tranOperation(rt, o);
      return Value::logical(true);
    });
  }
  reg("TRAN_READ", [](Runtime& rt, xb::Args&) {
    frame::entityRead(rt, tranEntity(rt));
    return Value();
  });
  reg("TRAN_WRITE", [](Runtime& rt, xb::Args&) {
    frame::entityWrite(rt, tranEntity(rt));
    return Value();
  });
  reg("TRAN_INIT", [](Runtime& rt, xb::Args&) {
    return Value::logical(tranInit(rt, frame::documentBrowseState(rt).journal));
  });
  reg("TRAN_GETS", [](Runtime& rt, xb::Args& a) {
    const std::string op = textOf(rt.getVarOr("X_OPER"));
    HeaderPlace p;
    const bool accepted = tranGets(rt, op.empty() ? 'V' : op[0], &p);
    if (a.isRef(0)) a.set(0, num(p.row));
    return Value::logical(accepted);
  });
  reg("TRAN_WTXT", [](Runtime& rt, xb::Args& a) {
    const std::string op = textOf(rt.getVarOr("X_OPER"));
    const int row = int(a.integer(0, 10));
    return num(tranWtxt(rt, op.empty() ? 'V' : op[0], row, textHeight(rt, row)));
  });
  reg("TRAN_RECOP", [](Runtime& rt, xb::Args&) {
    const std::string o = textOf(rt.getVarOr("X_OPER"));
    char op = o.empty() ? 'E' : o[0];
    return Value::logical(tranRecop(rt, op));
  });
}

}  // namespace receipts
