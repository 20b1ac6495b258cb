// FACR_ALL: the lines of all output documents as output lots, in nine
// views, the columns of the document read through VF_FAC, with the views of
// the line, its article, document, lot and receipt, the line's edit and the
// listings.
//
// The lines' order 1 is the document's (TIP + NRFAC), as the lines window
// and the lookups use it; the receipt column therefore filters the rows
// instead of seeking on an order of its own.
#include "invoices/facr/facrall.h"

#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "goods/nomm/nomm.h"
#include "invoices/fac/fac.h"
#include "invoices/facr/facr.h"
#include "partners/partref.h"
#include "receipts/listrows.h"
#include "receipts/lotmfil.h"
#include "receipts/lotmlib.h"
#include "receipts/lotmpick.h"
#include "frame/fields.h"
#include "receipts/tran/tran.h"
#include "shell/access.h"
#include "shell/docs/docs.h"
#include "typescreens/common.h"
#include "shell/operations/operations.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::EntityColumn;
using frame::EntityCommand;
using frame::Match;
using frame::str;
using frame::tableOf;
using frame::Fields;

// Browses the output lines in a window whose columns depend on the chosen view. facrAll builds the
// entity for the view, runs the browse and starts again with new columns while another view is
// picked. Columns about the document or the lot's account go through outputDocument and
// lotAccount, which keep their last answer in this shared state, so the columns of one row share a
// single lookup. Both put the tables back as they found them, since the browse is still walking
// the lines. The commands first make the related record current and then open its own view or
// form.
struct Documents {
  std::string key;
  OutputDocument doc;
  // Says that key has been looked up, not that the document exists; doc.found tells that. A
  // missing document is therefore remembered too and is not sought again for each column.
  bool have = false;
  std::string lotKey, account;
  bool haveLot = false;
};

dbf::Table* lines(Runtime& rt) { return tableOf(rt, "facr"); }
// Gives an empty string when there is no table or no current row, so the column functions need no
// test of their own.
std::string lineText(Runtime& rt, const char* f) {
  dbf::Table* t = lines(rt);
  return t && !t->eof() ? Fields{*t}.str(f) : std::string();
}
// The reference points into the shared state and its contents change with the next key, so callers
// take their value out at once.
const OutputDocument& rowDocument(Runtime& rt) { return outputDocument(rt, lineText(rt, "TIP") + lineText(rt, "NRFAC")); }

// DELEG is an optional field of fac. Its presence decides the shape of view 7 and the width of its
// centre column.
bool hasDelegates(Runtime& rt) {
  dbf::Table* f = tableOf(rt, "fac");
  return f && f->fieldIndex("DELEG") >= 0;
}

// The stock account of the line's lot.
std::string lotAccount(Runtime& rt) {
  Documents& c = rt.state<Documents>();
  const std::string k = lineText(rt, "NRTRAN") + lineText(rt, "CODMAT") + lineText(rt, "GEST");
  // The key has the same three parts, in the same order, as the one viewLot uses; the seek below
  // relies on lotm's order 1 being built that way.
  if (c.haveLot && c.lotKey == k) return c.account;
  c.haveLot = true;
  c.lotKey = k;
  // Eleven blanks are the answer for a lot that is missing or deleted, and they are remembered
  // like a real account.
  c.account = std::string(11, ' ');
  if (dbf::Table* t = tableOf(rt, "lotm")) {
    const uint32_t rec = t->recno();
    const size_t order = t->order();
    if (t->indexCount() >= 1) t->setOrder(1);
    if (t->seek(k) && !t->deleted()) c.account = Fields{*t}.str("CONT");
    // The order is restored before the record, so that the caller's row is placed in the caller's
    // own order.
    t->setOrder(order);
    t->goTo(rec);
  }
  return c.account;
}

// Falls back to eleven upper-case positions, the width to which the account column is padded.
std::string accountPicture(Runtime& rt) {
  Value p = rt.getVarOr("X_CONTPICTURE");
  return p.isString() && !p.asString().empty() ? p.asString() : std::string(11, '!');
}

// Makes a column without a field expression: its value comes from fn, which reads whatever line is
// current when the row is drawn.
EntityColumn computed(const std::string& heading, std::function<Value(Runtime&)> fn, Match m = Match::Begins) {
  EntityColumn c{heading, "", "", "", m};
  c.compute = std::move(fn);
  return c;
}

// Longer text is cut, and an odd blank goes to the right: the 11 characters of "Observatii1" in 14
// get one blank before and two after.
std::string centred(const std::string& text, int width) {
  if (int(text.size()) >= width) return text.substr(0, size_t(width));
  const int left = (width - int(text.size())) / 2;
  return std::string(size_t(left), ' ') + text + std::string(size_t(width - left - int(text.size())), ' ');
}

// The remark's width: the field's, between 11 and 50.
int remarkWidth(Runtime& rt) {
  dbf::Table* t = lines(rt);
  const int i = t ? t->fieldIndex("OBS1") : -1;
  // A missing field counts as 40 wide; a field of 60 is held to 50.
  return std::clamp(i >= 0 ? int(t->field(size_t(i)).length) : 40, 11, 50);
}

// The heading is centred to the full width because span measures columns by their headings. The
// width is captured by value, as the function runs long after this call has returned.
EntityColumn remark(Runtime& rt, int width) {
  EntityColumn c = computed(centred("Observatii1", width), [width](Runtime& rt) {
    return str(frame::padded(lineText(rt, "OBS1"), width));
  }, Match::Contains);
  return c;
}

// Every column a view may show, by a short name.
EntityColumn col(Runtime& rt, const std::string& n) {
  if (n == "JUR") return computed("Jurn.", [](Runtime& rt) { return str(frame::padded(rowDocument(rt).journal, 5)); });
  if (n == "TFAC") return {"T.fac", "TIP", "", "", Match::Begins, 4};
  if (n == "NRFAC") return {"Nr.fac", "NRFAC", "", "", Match::Begins};
  if (n == "CMD")
    return computed(" Nr.comanda ", [](Runtime& rt) { return str(frame::padded(rowDocument(rt).order, 12)); },
                    Match::Contains);
  if (n == "DELEG")
    return computed("Deleg", [](Runtime& rt) { return str(frame::padded(rowDocument(rt).delegate, 5)); });
  if (n == "DATA")
    return computed(
        "  Data  ", [](Runtime& rt) { return str(receipts::yearDayText(rowDocument(rt).date)); }, Match::Dot);
  if (n == "CLIENT")
    return computed(" Client  ", [](Runtime& rt) {
      const OutputDocument& d = rowDocument(rt);
      return str(d.found ? frame::padded(d.partner, 9) : frame::padded("???", 9));
    });
  if (n == "LOC")
    return computed(" Localitate", [](Runtime& rt) { return str(frame::padded(rowDocument(rt).locality, 11)); });
  if (n == "JD") return computed("Jd", [](Runtime& rt) { return str(frame::padded(rowDocument(rt).county, 2)); });
  // The column starts with the filter V, the letter LineHeader::validated looks for, and offers
  // the list of states as help.
  if (n == "STARE") {
    EntityColumn c = computed("Stare", [](Runtime& rt) { return str(frame::padded(rowDocument(rt).state, 5)); },
                              Match::Contains);
    c.filter = "V";
    c.f1 = facStateList;
    return c;
  }
  if (n == "COD") return {"  Cod articol  ", "CODMAT", "", "", Match::Begins, 2};
  if (n == "GRUPA") return {"Grupa ", "GRUPA", "", "", Match::Begins, 5};
  if (n == "GEST") return {"Gest", "GEST", "", "", Match::Begins, 3};
  if (n == "CLOT") {
    // With delegates the centre is shown under a short heading, leaving room for the delegate
    // column beside it; otherwise it is padded to its 11-character heading.
    if (hasDelegates(rt)) return {"C.lot", "CENT", "", "", Match::Begins};
    return {"Centru gest", "PADR(CENT,11)", "", "", Match::Begins};
  }
  if (n == "CLOTN") {
    EntityColumn c{"Centru lot ", "CENTLOT", "", "", Match::Begins};
    c.f1 = [](Runtime& rt) {
      typescreens::dictionaryList(rt, frame::padded(shell::docs::getCentru(rt, "CENTRU_LV", false), 12));
    };
    return c;
  }
  if (n == "NR") return {"Nr.rec", "NRTRAN", "", "", Match::Begins};
  if (n == "Q8") return {"Cantit. ", "CANT", "99999999", "", Match::Number};
  if (n == "Q1") return {"Cantitate.", "CANT", "99999999.9", "", Match::Number};
  if (n == "Q3") return {"  Cantitate ", "CANT", "99999999.999", "", Match::Number};
  if (n == "PULIV") return {" PU livrare ", "PULIV", "999999999.99", "", Match::Number};
  if (n == "PUCONT") return {" PU cont.  ", "PUCONT", "999999999.99", "", Match::Number};
  if (n == "RABAT") return {"Rabat", "IIF(PUVIN == 0, 0, (PUVIN-PULIV)*100/PUVIN)", "999.9", "", Match::Number};
  if (n == "CONTI") {
    EntityColumn c = computed(" Cont int. ", [](Runtime& rt) { return str(frame::padded(lotAccount(rt), 11)); });
    c.picture = accountPicture(rt);
    return c;
  }
  return {n, n};
}

// Counts one position at the start and one after each column, so headings of 5 and 6 characters
// give 14. This holds only while headings are as wide as their columns.
int span(const std::vector<EntityColumn>& cols) {
  int s = 1;
  for (const EntityColumn& c : cols) s += int(c.heading.size()) + 1;
  return s;
}

// The name serves both the views menu and the window's caption, the columns are short names that
// col understands, and start counts from 1.
struct ViewDef {
  std::string name;
  std::vector<std::string> columns;
  int start;
};

// A view's number is its place in this list, and viewColumns tests for 8 and 9. View 7 therefore
// exists in both shapes, and the optional view comes last so that no other number shifts.
std::vector<ViewDef> viewsOf(Runtime& rt, bool extra) {
  const bool deleg = hasDelegates(rt);
  std::vector<ViewDef> v = {
      {"1. Loturi de iesire", {"TFAC", "NRFAC", "DATA", "COD", "NR", "Q3", "PULIV", "STARE"}, 4},
      {"2. Facturi-articole", {"JUR", "TFAC", "NRFAC", "DATA", "CLIENT", "COD", "GRUPA", "GEST", "NR", "STARE"}, 7},
      {"3. Articole-clienti     (St.=V)", {"COD", "GRUPA", "DATA", "CLIENT", "LOC", "JD", "Q8", "PULIV"}, 1},
      {"4. Articole-conturi     (St.=V)", {"TFAC", "NRFAC", "DATA", "COD", "GRUPA", "CONTI", "NR", "PUCONT"}, 4},
      {"5. Comenzi-articole     (St.=V)", {"CMD", "COD", "GRUPA", "DATA", "CLIENT", "Q1", "PULIV"}, 2},
      {"6. Centre lot           (St.=V)", {"CLOTN", "GRUPA", "COD", "GEST", "NRFAC", "DATA", "CLIENT", "Q3"}, 4}};
  if (deleg)
    v.push_back({"7. Centre gest-delegati (St.=V)",
                 {"CLOT", "DELEG", "GRUPA", "COD", "GEST", "NRFAC", "DATA", "CLIENT", "Q3"}, 4});
  else
    v.push_back({"7. Centre gest          (St.=V)", {"CLOT", "GRUPA", "COD", "GEST", "NRFAC", "DATA", "CLIENT", "Q3"}, 3});
  v.push_back({"8. Obs.1                (St.=V)", {"NRFAC", "COD", "DATA", "CMD", "Q3", "PUCONT", "OBS1"}, 2});
  if (extra) v.push_back({"9. Campuri suplimentare (St.=V)", {"JUR", "TFAC", "NRFAC", "DATA", "CMD", "CLIENT", "LOC"}, 3});
  return v;
}

std::vector<EntityColumn> viewColumns(Runtime& rt, const frame::Entity& e, int view, const ViewDef& d) {
  std::vector<EntityColumn> cols;
  // The remark is left out here because its width depends on the room the other columns leave.
  for (const std::string& n : d.columns)
    if (n != "OBS1") cols.push_back(col(rt, n));
  const int screen = frame::console(rt).maxcol() + 1;
  if (view == 8) {
    // The remark keeps at least 11 columns: the accounting price goes first,
    // then the quantity, then the order number.
    for (const char* drop : {" PU cont.  ", "  Cantitate ", " Nr.comanda "}) {
      // The 12 stands for the remark's 11 columns and their separator. On an 80-column screen the
      // span of 71 is too wide, so the accounting price goes; the span falls to 59 and the remark
      // may take up to 20.
      if (span(cols) + 12 <= screen) break;
      // Columns are matched by heading, so the texts in this list must equal those in col, blanks
      // included.
      cols.erase(std::remove_if(cols.begin(), cols.end(), [drop](const EntityColumn& c) { return c.heading == drop; }),
                 cols.end());
    }
    const int left = screen - span(cols) - 1;
    cols.push_back(remark(rt, std::clamp(left, 11, remarkWidth(rt))));
  } else if (view == 9) {
    cols = frame::supplementaryView(rt, e, cols, {5, 0, 0, 3, 4, 2, 1});
  }
  // The state filters every view; the first two show it.
  if (view > 2) {
    EntityColumn s = col(rt, "STARE");
    s.kind = "N";
    cols.push_back(s);
  }
  return cols;
}

// Lives in the runtime, so the entity is described once and the window opens next time on the view
// last used.
struct BrowseState {
  frame::Entity e;
  bool described = false;
  int view = 1;
};

frame::Entity& browseEntity(Runtime& rt) {
  BrowseState& s = rt.state<BrowseState>();
  if (!s.described) {
    s.described = true;
    frame::Entity& e = s.e;
    e.alias = "facr";
    e.prefix = "FACR";
    e.name = "Lot de iesire";
    e.caption = "Loturi de iesire";
    e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  }
  return s.e;
}

// The line's document made current in fac (false: it is missing).
bool toDocument(Runtime& rt) {
  const std::string k = lineText(rt, "TIP") + lineText(rt, "NRFAC");
  auto& areas = xdb::workAreas(rt);
  // Only the selected area is put back. The record found in fac stays current, because the line's
  // operations and viewDocument work on it.
  const int caller = areas.currentArea();
  const bool found = vfFac(rt, k, 1, nullptr, nullptr);
  areas.selectArea(caller);
  return found;
}

// The line operations act on the current facr row, so its area is selected first. The remembered
// answers are dropped afterwards, as the operation may have changed what the columns show.
void onLine(Runtime& rt, const std::function<void(Runtime&)>& fn) {
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "facr"));
  fn(rt);
  forgetOutputDocuments(rt);
}

// The document has to be current before the line opens, since the line's header is read from the
// current fac row. A line without its document only beeps.
void viewLine(Runtime& rt) {
  if (!toDocument(rt)) return frame::beepKey(rt);
  onLine(rt, [](Runtime& rt) { facrView(rt); });
}
void editLine(Runtime& rt) {
  if (!toDocument(rt)) return frame::beepKey(rt);
  onLine(rt, [](Runtime& rt) { facrEdit(rt, false, true); });
}
void viewArticle(Runtime& rt) {
  if (!goods::vfNomm(rt, lineText(rt, "CODMAT"), nullptr, nullptr)) return frame::beepKey(rt);
  goods::opNomm(rt, "V", "");
}
void viewDocument(Runtime& rt) {
  if (!toDocument(rt)) return frame::beepKey(rt);
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "fac"));
  opFac(rt, "V");
}
// Unlike lotAccount, this leaves the lot found as the current one, because opLotm then shows it.
void viewLot(Runtime& rt) {
  if (!receipts::vfLotm(rt, lineText(rt, "NRTRAN") + lineText(rt, "CODMAT") + lineText(rt, "GEST")))
    return frame::beepKey(rt);
  receipts::opLotm(rt, "V", "S");
}
void viewReceipt(Runtime& rt) {
  if (!receipts::vfTran(rt, lineText(rt, "NRTRAN"), 1, nullptr, nullptr)) return frame::beepKey(rt);
  receipts::opTran(rt, "V");
}

// F3: the stocks of the article and its equivalents, on the line's lot from the article column.
void equivalents(Runtime& rt) {
  dbf::Table* t = lines(rt);
  if (!t || t->eof()) return frame::beepKey(rt);
  Fields f{*t};
  frame::Window w(rt.getVarOr("X_WFILE"));
  bool onArticle = false;
  // X_WFILE is the private variable facrAll declares, and it may not hold a file window. In that
  // case onArticle stays false and the list opens without a lot.
  if (w.valid() && w.kind() == 'f') {
    const Value c = frame::element(w.selection(), frame::fileWinSel::Column);
    const Value cols = w.items();
    if (c.isNumber() && c.asInt() >= 1 && size_t(c.asInt()) <= frame::itemsOf(cols).size())
      onArticle = xb::make::textOf(frame::element(frame::element(cols, size_t(c.asInt())), frame::fileWinCol::Heading)) ==
                  "  Cod articol  ";
  }
  const int bottom = frame::console(rt).maxrow() - 2;
  receipts::hlpLotme(rt, frame::num(6), frame::num(10), frame::num(bottom), f.str("CODMAT"),
                     onArticle ? f.str("GEST") + f.str("CODMAT") : std::string(), false, false, nullptr);
}

EntityCommand cmd(const std::string& text, std::function<void(Runtime&)> fn, bool onRecord = true) {
  EntityCommand c{text, std::move(fn)};
  c.onRecord = onRecord;
  return c;
}

// The views command is given the address of chosen, so that variable must live until the browse
// ends; facrAll keeps it beside the call.
std::vector<EntityCommand> commands(Runtime&, const std::vector<std::string>& names, int view, int* chosen) {
  std::vector<EntityCommand> bar;
  bar.push_back(frame::viewsCommand(" Fereastra ", names, view, chosen));
  EntityCommand look{" Vizualizare "};
  look.items = {cmd("Lot de iesire", viewLine), cmd("Articol", viewArticle), cmd("Factura/doc.iesire", viewDocument),
                cmd("Lot de intrare/stoc", viewLot), cmd("Receptie/doc.intrare ", viewReceipt)};
  bar.push_back(look);
  bar.push_back(cmd(" Modificare ", editLine));
  EntityCommand lists{" Listare selectiva "};
  lists.onRecord = false;
  lists.items = {cmd("Loturi de iesire", [](Runtime& rt) { facrPrint(rt); }, false),
                 cmd("Liste utilizator", [](Runtime& rt) { facrRepo(rt); }, false),
                 cmd("Export in Excel ", [](Runtime& rt) { shell::ops::xXls(rt); }, false)};
  bar.push_back(lists);
  EntityCommand leave = frame::leaveCommand();
  leave.text = " Esc-revenire ";
  bar.push_back(leave);
  return bar;
}

}  // namespace

const OutputDocument& outputDocument(Runtime& rt, const std::string& key) {
  Documents& c = rt.state<Documents>();
  if (c.have && c.key == key) return c.doc;
  // Set before the lookup, so that a missing table or document also counts as answered. The
  // question marks filled in below are then what the columns show.
  c.have = true;
  c.key = key;
  c.doc = OutputDocument();
  c.doc.journal = "???";
  c.doc.partner = "???";
  dbf::Table* t = tableOf(rt, "fac");
  if (!t) return c.doc;
  auto& areas = xdb::workAreas(rt);
  // The area, record and order are saved because vfFac moves fac and may select another area. The
  // columns are computed during drawing, which must not disturb the caller's position.
  const int caller = areas.currentArea();
  const uint32_t rec = t->recno();
  const size_t order = t->order();
  if (vfFac(rt, key, 1, nullptr, nullptr)) {
    Fields f{*t};
    OutputDocument& d = c.doc;
    d.found = true;
    d.journal = f.str("NRJUR");
    d.state = f.str("STARE");
    d.order = f.str("NRCMD");
    d.delegate = f.str("DELEG");
    d.date = f.date("DATAFAC");
    d.partner = f.str("TIPBENEF") + "-" + f.str("CODBENEF");
    partners::PartnerData p;
    p.county = "  ";
    // The partner is looked up by trimmed parts, while the text shown above keeps the fields as
    // they are stored. If the lookup fails, locality and county stay empty.
    const std::string ref = xb::trimmed(f.str("TIPBENEF")) + "-" + xb::trimmed(f.str("CODBENEF"));
    if (partners::vfPart(rt, ref, &p, 3, 2)) {
      d.locality = p.locality;
      d.county = p.county;
    }
  }
  t->setOrder(order);
  t->goTo(rec);
  areas.selectArea(caller);
  return c.doc;
}

// Clearing the two marks is enough: the old keys and contents remain but are not used, and the
// next row drawn looks its document and lot up again.
void forgetOutputDocuments(Runtime& rt) {
  Documents& c = rt.state<Documents>();
  c.have = false;
  c.haveLot = false;
}

bool facrAll(Runtime& rt, const std::string&) {
  dbf::Table* t = lines(rt);
  if (!t) return true;
  BrowseState& s = rt.state<BrowseState>();
  // The two variables belong to this call: equivalents finds the window through X_WFILE, and both
  // go out of scope when the browse is left.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  rt.declarePrivate("X_WFILE", Value());
  // A copy is taken, so the columns and commands of one view never reach the stored description.
  frame::Entity base = browseEntity(rt);
  const std::vector<ViewDef> defs = viewsOf(rt, frame::entityHasSupplementary(rt, base));
  std::vector<std::string> names;
  for (const ViewDef& v : defs) names.push_back(v.name);
  // The view remembered from last time may be gone, for example 9 when there are no supplementary
  // fields now. The index into defs below depends on this range.
  if (s.view < 1 || size_t(s.view) > defs.size()) s.view = 1;
  // Opened on the first line in article order, then run in document order.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "facr"));
  if (t->indexCount() >= 2) t->setOrder(2);
  t->goTop();
  // A record number of 0 stands for an empty table, and the repositioning is then skipped.
  const uint32_t first = t->eof() ? 0 : t->recno();
  if (t->indexCount() >= 1) t->setOrder(1);
  if (first) t->goTo(first);
  for (;;) {
    forgetOutputDocuments(rt);
    const ViewDef& v = defs[size_t(s.view - 1)];
    frame::Entity e = base;
    e.columns = viewColumns(rt, base, s.view, v);
    e.startColumn = std::min<int>(v.start, int(e.columns.size()));
    e.startRow = [](Runtime&) { return 1; };
    e.caption = "Loturi de iesire [" + xb::trimmed(v.name) + "]";
    // Starts at 0 on each pass, so a window left without choosing a view ends the loop.
    int chosen = 0;
    e.commands = commands(rt, names, s.view, &chosen);
    e.browseKeys = {{con::key::F3, "F3         - Articole echivalente", equivalents}};
    frame::entityBrowse(rt, e);
    if (chosen && chosen != s.view) {
      s.view = chosen;
      continue;
    }
    break;
  }
  return true;
}

// Makes the browse and the listings callable by name, with their results turned into logical
// values. The argument of FACR_ALL is passed on, but facrAll does not read it.
void registerFacrAll(Runtime& rt) {
  rt.registerFunction("FACR_ALL", [](Runtime& rt, xb::Args& a) { return Value::logical(facrAll(rt, a.str(0))); });
  rt.registerFunction("FACR_PRINT", [](Runtime& rt, xb::Args&) { return Value::logical(facrPrint(rt)); });
  rt.registerFunction("FACR_REPO", [](Runtime& rt, xb::Args&) { return Value::logical(facrRepo(rt)); });
  rt.registerFunction("FACR_IES",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(facrIes(rt, int(a.integer(0, 1)))); });
}

}  // namespace invoices
