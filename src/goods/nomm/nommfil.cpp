// The catalogue window: the open routine, the views with their columns, the
// catalogue links, the name column's order, the code check and the two pick
// lists of articles.
#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/customs/customs.h"
#include "goods/icm/icm.h"
#include "goods/nomm/nomm.h"
#include "goods/units/units.h"
#include "goods/upcalls.h"
#include "partners/csch.h"
#include "scripts/gcmd.h"
#include "shell/operations/operations.h"
#include "shell/pacexp.h"
#include "shell/params.h"
#include "shell/www.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

// The catalogue entity is taken here by a writable reference, because prepareBrowse fills in its
// columns, caption, commands and keys for the chosen view just before each browse. Views are
// numbered from 1. Choosing another one stores its number with setNommView, ends the running
// browse and lets nommAll build the window again.
frame::Entity& nommEntityOf(Runtime& rt, int view);
void setNommView(Runtime& rt, int view);

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Indexed by view number minus one, so the order must agree with the cases of viewColumns. The
// blanks that pad the captions serve the menu; prepareBrowse trims them for the window title, so
// view 9 gives "[9. Coduri D394]".
const char* const kViewCaptions[] = {
    " 1. Pret livrare si vanzare in lei", " 2. Pret livrare in lei           ", " 3. Pret vanzare in lei           ",
    " 4. Pret livrare in valuta        ", " 5. Pret livrare in valuta si lei ", " 6. Taxe si impozite: TVA         ",
    " 7. Taxe si impozite: Vama        ", " 8. Taxe si impozite: Accize      ", " 9. Coduri D394                   ",
    "10. Coduri NC,CPV,Um-ECE          ", "11. Ambalaje SGR                  ", "12. Campuri suplimentare          "};

// Only the cell value is put in upper case, so the filter text must already be in capitals. With
// this block "OIL" finds both "Oil filter" and "Olive oil".
constexpr const char* kContains = "{|v, f| f $ UPPER(v)}";
// Compares just as many characters as the filter has, so "OIL" finds "Oil filter" but not "Olive
// oil". It goes with an ordered name column; toggleNameOrder swaps it with kContains.
constexpr const char* kBegins = "{|v, f| LEFT(UPPER(v), LEN(f)) == f}";
// The parameter section of the catalogue; the name order, the links and the pick list's columns
// are all read from it.
constexpr const char* kNameSection = "NOMENCLATOR_ARTICOLE";

// Kept in the runtime's state because the menu actions, the test that ends the browse and the loop
// of nommAll share it without calling each other directly.
struct BrowseState {
  bool reopen = false;
};

using xb::make::textOf;

// Serves the NC, CPV and Um-ECE columns, which differ only in the file they name: U3, U4 and U5.
// The list is reached by an upward call, not by a direct one.
void userList(Runtime& rt, const char* file) {
  rt.callUpward(up::HLP_SAL, {str(file), num(6), Value(), Value(), Value::logical(true)});
}

// Absent, the parameter is yes, as every yes/no parameter without a default.
bool nameOrdered(Runtime& rt) { return shell::xparamGdaNu(rt, kNameSection, "ORDINE_DENUM", Value()); }

// The UN/ECE code of the article's unit.
Value unitEce(Runtime& rt) {
  // Three blanks stand for the code when either table is not open or the unit has no code, so the
  // computed cell still gets a text and not an empty value.
  xdb::Area* n = frame::areaOf(rt, "nomm");
  if (!n || !frame::areaOf(rt, "um")) return str("   ");
  const std::string ece = unitEceOf(rt, frame::fieldText(*n->table, "UM"));
  return str(ece.empty() ? "   " : ece);
}

// Every column a view may show, by a short name.
frame::EntityColumn column(const std::string& name, bool ordered) {
  using frame::Match;
  // The number after the match kind is the column's order: 1 for the code, 2 for the name, 3 for
  // the group and 4 for the customs position, with -1 where a column that has a list has no order.
  if (name == "COD")
    return {"      Cod      ", "COD", "", "", Match::Begins, 1, [](Runtime& rt) {
              // The arguments are top, left, bottom and enter mode: the list starts at row 6 and
              // leaves the other two edges unset. The other columns' lists are called with the
              // same top.
              hlpNommE(rt, num(6), Value(), Value(), Value::logical(true));
            }};
  // Match and order change together: an ordered name is searched by its beginning under order 2,
  // an unordered one by any part of it with no order. toggleNameOrder makes the same pairing at
  // run time.
  if (name == "DENUM")
    return {"           Denumire           ",
            "DENUM",
            "!XXXXXXXXXXXXXXXXXXXXXXXXXXXXX",
            "",
            ordered ? Match::Begins : Match::Contains,
            ordered ? 2 : -1,
            [](Runtime& rt) { hlpNomm(rt, num(6), Value(), Value(), Value::logical(true), ""); }};
  if (name == "UM")
    return {"U.M", "UM", "", "", Match::Begins, -1, [](Runtime& rt) {
              pickUnit(rt, num(6), Value(), Value(), Value::logical(true), false);
            }};
  // As wide as its heading, so that the cell is not cut before its last decimal.
  if (name == "PVINV") return {"Pret liv-val", "PVINV", "99999999.999", "", Match::Number};
  // The currency has no table of its own here; its values come from a rubric of the dictionary, as
  // do those of the three D394 code columns below.
  if (name == "MONEDA")
    return {"Mon", "MONEDA", "", "", Match::Begins, -1, [](Runtime& rt) { nommDictList(rt, partners::kCurrencyRubric); }};
  if (name == "PVIN") return {"Pret liv-lei", "PVIN", "999999999.99", "", Match::Number};
  if (name == "PVINA") return {"Pret van-lei", "PVINA", "999999999.99", "", Match::Number};
  if (name == "GRUPA")
    return {"Grupa ", "GRUPA", "", "", Match::Begins, 3, [](Runtime& rt) {
              pickGroup(rt, num(6), Value(), Value(), Value::logical(true));
            }};
  if (name == "VAMAPOZ")
    return {" Pozitie  ", "VAMAPOZ", "", "", Match::Begins, 4, [](Runtime& rt) {
              pickCustoms(rt, num(6), Value(), Value(), Value::logical(false));
            }};
  if (name == "VAMA") return {"Vama ", "VAMA", "999.9", "", Match::Number};
  if (name == "TVAPOZ")
    return {"  TipTVA  ", "TVAPOZ", "", "", Match::Begins, -1, [](Runtime& rt) {
              pickTypes(rt, num(6), Value(), Value(), Value::logical(true), Value(), true, Value());
            }};
  if (name == "TVA") return {"TVA", "TVA", "999", "", Match::Number};
  if (name == "BARCOD") return {"    Barcod     ", "BARCOD", "", "", Match::Begins};
  if (name == "NRSGR") return {"Nr.SGR", "NRSGR", "999", "", Match::Number};
  // Excise positions have no pick routine of their own in this table of columns, so the general
  // entity pick is run on the excise entity.
  if (name == "ACZPOZ")
    return {" Pozitie  ", "ACZPOZ", "", "", Match::Begins, -1, [](Runtime& rt) {
              frame::entityPick(rt, exciseEntity(rt), num(6), Value(), Value(), Value::logical(true));
            }};
  if (name == "ACZ") return {"Acc", "ACZ", "999", "", Match::Number};
  if (name == "PROD_TXI")
    return {
        " Cod Prod.Txi", "PROD_TXI", "@!", "", Match::Begins, -1, [](Runtime& rt) { nommDictList(rt, "394-PROD-TXI"); }};
  if (name == "PROD_TX0")
    return {
        " Cod Prod.PF ", "PROD_TX0", "@!", "", Match::Begins, -1, [](Runtime& rt) { nommDictList(rt, "394-PROD-TX0"); }};
  if (name == "CAEN_ACT")
    return {"CaenAct.", "CAEN_ACT", "@!", "", Match::Begins, -1, [](Runtime& rt) { nommDictList(rt, "394-CAEN-ACT"); }};
  if (name == "NC") return {"   Cod NC   ", "NC", "", "", Match::Begins, -1, [](Runtime& rt) { userList(rt, "U3"); }};
  if (name == "CPV") return {"   Cod CPV  ", "CPV", "", "", Match::Begins, -1, [](Runtime& rt) { userList(rt, "U4"); }};
  // Reached by every name not matched above, so a new name in viewColumns without its own branch
  // would show as Um-ECE. The column names no field; its cell comes from compute, which looks up
  // the code from the article's unit.
  frame::EntityColumn ece{"Um-ECE", "", "", "", Match::Begins, -1, [](Runtime& rt) { userList(rt, "U5"); }};
  ece.compute = unitEce;
  return ece;
}

// Lists only what follows the code and the name, since columnsOf puts those two in front. Each
// name must have a branch in column. View 1 is the default case, so an unknown number also gets
// its columns.
std::vector<std::string> viewColumns(int view) {
  switch (view) {
    case 2:
      return {"GRUPA", "UM", "ACZ", "PVIN", "TVA"};
    case 3:
      return {"GRUPA", "UM", "TVA", "PVINA"};
    case 4:
      return {"GRUPA", "UM", "PVINV", "MONEDA", "TVA"};
    case 5:
      return {"PVINV", "MONEDA", "PVIN"};
    case 6:
      return {"GRUPA", "TVA", "TVAPOZ", "VAMA", "ACZ"};
    case 7:
      return {"GRUPA", "VAMA", "VAMAPOZ", "TVA", "ACZ"};
    case 8:
      return {"GRUPA", "ACZ", "ACZPOZ", "VAMA", "TVA"};
    case 9:
      return {"PROD_TXI", "PROD_TX0", "CAEN_ACT"};
    case 10:
      return {"NC", "CPV", "UM", "UMECE"};
    case 11:
      return {"GRUPA", "BARCOD", "NRSGR"};
    case 12:
      return {"GRUPA", "UM", "PVIN", "PVINA"};
    default:
      return {"UM", "PVIN", "PVINA"};
  }
}

// The room the name has on a screen beside the other columns: each of them
// with its separator, and the window's two borders.
int nameRoom(int screenWidth, const std::vector<frame::EntityColumn>& others) {
  // View 10 on 80 columns: 2 for the borders, then 16, 13, 13, 4 and 7 for code, NC, CPV, unit and
  // Um-ECE make 55, so the name gets 25. On 132 columns 77 would be left, and the limit of 30
  // applies. The result can be negative on a narrow screen; the callers deal with that.
  int used = 2;
  for (const frame::EntityColumn& c : others) used += int(c.heading.size()) + 1;
  return std::min(30, screenWidth - used);
}

// The name column narrowed to its room: the heading centred, the name cut.
frame::EntityColumn nameColumn(bool ordered, int room) {
  frame::EntityColumn name = column("DENUM", ordered);
  // At the full 30 the column stays as column built it, with its own picture and the plain field
  // as its value.
  if (room >= 30) return name;
  // The room must be at least 8, the length of "Denumire", or the count of leading blanks could go
  // below zero and turn into a huge size. Both callers see to it. For a room of 25 there are 8
  // blanks in front, and the padding fills the rest.
  name.heading = frame::padded(std::string(size_t((room - 8) / 2), ' ') + "Denumire", room);
  // The value becomes an expression, for instance LEFT(DENUM, 25). The picture is dropped with it
  // because it was made for the full 30 characters.
  name.value = "LEFT(DENUM, " + std::to_string(room) + ")";
  name.picture = "";
  return name;
}

// The columns of a view on a screen of this width.
std::vector<frame::EntityColumn> columnsOf(int view, bool ordered, int screenWidth) {
  // The code is put in first so that nameRoom counts it among the columns that take space from the
  // name.
  std::vector<frame::EntityColumn> others = {column("COD", ordered)};
  for (const std::string& c : viewColumns(view)) others.push_back(column(c, ordered));
  // In views 9 and 10 the name takes the room the other columns leave.
  const int room = view == 9 || view == 10 ? std::max(8, nameRoom(screenWidth, others)) : 30;
  // The name goes between the code and the rest, although it was measured last: its width depends
  // on all the others.
  std::vector<frame::EntityColumn> cols = {others[0], nameColumn(ordered, room)};
  cols.insert(cols.end(), others.begin() + 1, others.end());
  return cols;
}

// View 12: code, name, the standard columns, then those of the supplementary
// fields. The name takes the width the code and the supplementary columns
// leave (at most 30; none under 8); the standard columns give way, the sale price first.
std::vector<frame::EntityColumn> supplementaryColumns(Runtime& rt, const frame::Entity& e, bool ordered,
                                                      int screenWidth) {
  const std::vector<frame::EntityColumn> supplementary = frame::supplementaryColumnsOf(rt, e);
  std::vector<frame::EntityColumn> cols = {column("COD", ordered)};
  // This list serves only to measure the name. The standard columns are left out of it on purpose,
  // so they do not narrow the name but give way themselves in fitColumns.
  std::vector<frame::EntityColumn> others = cols;
  others.insert(others.end(), supplementary.begin(), supplementary.end());
  // A name with less than 8 characters of room is left out entirely, which also keeps the lower
  // limit that nameColumn needs.
  if (const int room = nameRoom(screenWidth, others); room >= 8) cols.push_back(nameColumn(ordered, room));
  // Sized after the name was or was not added, so that the priorities pushed below stand at the
  // same positions as their columns. The code and the name get 0, apart from the standard columns,
  // which have 1 to 4.
  std::vector<int> priorities(cols.size(), 0);
  const std::pair<const char*, int> standard[] = {{"GRUPA", 4}, {"UM", 3}, {"PVIN", 2}, {"PVINA", 1}};
  for (auto& [name, priority] : standard) {
    cols.push_back(column(name, ordered));
    priorities.push_back(priority);
  }
  for (const frame::EntityColumn& c : supplementary) cols.push_back(c);
  frame::fitColumns(rt, cols, priorities);
  return cols;
}

// Ins on the name column with no filter text: name order on and off.
void toggleNameOrder(Runtime& rt, const Value& window) {
  frame::Window w(window);
  // The selection gives the column's position in the window's items, and the same number is handed
  // to fwSetFilters at the end.
  const int col = frame::intOf(frame::element(w.selection(), frame::fileWinSel::Column));
  const Value& c = frame::element(w.items(), size_t(std::max(col, 0)));
  const Value& action = frame::element(c, frame::fileWinCol::ValueAction);
  // The name is known by its heading, not by its value: a narrowed column shows LEFT(DENUM, n) but
  // still has "Denumire" in its heading. Changing that word in column or nameColumn would make Ins
  // beep on the name too.
  bool isName = false;
  if (action.isBlock()) {
    const std::string head = textOf(frame::element(c, frame::fileWinCol::Heading));
    isName = head.find("Denumire") != std::string::npos;
  }
  if (!isName || !textOf(frame::element(c, frame::fileWinCol::Filter)).empty()) {
    frame::beepKey(rt);
    return;
  }
  // A number in the order slot means the column is ordered now, so the new state is the opposite
  // one: no order with kContains, or order 2 with kBegins.
  const bool ordered = frame::element(c, frame::fileWinCol::Order).isNumber();
  frame::setElement(c, frame::fileWinCol::Order, ordered ? Value() : num(2));
  frame::setElement(c, frame::fileWinCol::Match, frame::block(rt, ordered ? kContains : kBegins));
  // Order and match are both set before this call, so the filters are applied with the new pair
  // and never with half of the change.
  frame::fwSetFilters(rt, w, {{col, ""}});
}

// The catalogue links of the parameters: {caption, target} under a line.
std::vector<frame::EntityCommand> linkItems(Runtime& rt) {
  std::vector<frame::EntityCommand> items;
  // Each usable entry holds in its second element an array of at least two items, the caption and
  // the target. Entries of another shape are passed over without a message.
  Value list = shell::xparamList(rt, kNameSection, "CATALOG");
  size_t longest = 0;
  std::vector<std::pair<std::string, Value>> links;
  for (const Value& entry : frame::itemsOf(list)) {
    const Value& v = frame::element(entry, 2);
    if (!v.isArray() || frame::itemsOf(v).size() < 2) continue;
    const std::string caption = textOf(frame::element(v, 1));
    longest = std::max(longest, caption.size());
    links.push_back({caption, frame::element(v, 2)});
  }
  // Without any usable link the menu gets no separator either.
  if (links.empty()) return items;
  // The line is as long as the longest caption plus the three blanks put before each link: a
  // longest caption of 12 gives 15 characters. The byte C4 is the horizontal line of the DOS code
  // pages. Choosing the line only beeps.
  frame::EntityCommand line{std::string(longest + 3, '\xc4')};
  line.action = [](Runtime& rt) { frame::beepKey(rt); };
  line.onRecord = false;
  items.push_back(line);
  for (auto& [caption, target] : links) {
    frame::EntityCommand c{"   " + caption};
    c.onRecord = false;
    // The target is copied into the action, which runs long after this list of links is gone.
    c.action = [target = target](Runtime& rt) {
      const std::string t = textOf(target);
      // The lower-case copy is used only to recognise the prefix. The address itself is passed on
      // trimmed but with its letters unchanged, since paths may depend on their case.
      const std::string low = xb::lower(xb::trimmed(t));
      if (low.rfind("www.", 0) == 0 || low.rfind("http://", 0) == 0 || low.rfind("https://", 0) == 0 ||
          low.rfind("ftp://", 0) == 0) {
        shell::wwwRund(rt, xb::trimmed(t));
        return;
      }
      // Any other target is run as a RUND command that finds it in the private variable X_1. The
      // frame ends the variable's life when the action returns, so nothing is left behind for the
      // next link.
      Runtime::PrivateFrame privates(rt);
      rt.declarePrivate("X_1", target);
      scripts::gcmdExec(rt, "RUND");
    };
    items.push_back(c);
  }
  return items;
}

// The current view chosen again changes nothing and leaves the window open. For another view the
// number must be stored before the browse ends, because nommAll reads it when it builds the window
// again.
void chooseView(Runtime& rt, int view) {
  if (view == nommView(rt)) return;
  setNommView(rt, view);
  rt.state<BrowseState>().reopen = true;
}

// The bar of the catalogue window in the view.
void prepareBrowse(Runtime& rt, frame::Entity& e) {
  // View 12 has its own builder since its columns depend on the supplementary fields. The width
  // passed on is maxcol plus one, because columns are counted from zero.
  const int view = nommView(rt);
  e.columns = view == 12 ? supplementaryColumns(rt, e, nameOrdered(rt), frame::console(rt).maxcol() + 1)
                         : columnsOf(view, nameOrdered(rt), frame::console(rt).maxcol() + 1);
  e.caption = "Nomenclator articole [" + xb::trimmed(kViewCaptions[view - 1]) + "]";
  frame::EntityCommand views{"Fereastra"};
  views.onRecord = false;
  for (int v = 1; v <= 12; ++v) {
    // The supplementary view is offered only when the entity has such fields; being the last one,
    // it can simply end the loop.
    if (v == 12 && !frame::entityHasSupplementary(rt, e)) break;
    // The number is captured by value, so each item keeps its own view after the loop has moved
    // on.
    frame::EntityCommand item{kViewCaptions[v - 1], [v](Runtime& rt) { chooseView(rt, v); }};
    item.onRecord = false;
    // Asked after the item's action: the browse ends only if chooseView really changed the view,
    // and nommAll then opens it again with the new columns.
    item.endsBrowse = [](Runtime& rt) { return rt.state<BrowseState>().reopen; };
    views.items.push_back(item);
  }
  for (auto& l : linkItems(rt)) views.items.push_back(l);
  frame::EntityCommand add{"Adaugare"};
  add.onRecord = false;
  frame::EntityCommand create{"Creare", [](Runtime& rt) { nommAdd(rt, false); }};
  create.onRecord = false;
  // Copying needs an article to copy from and so keeps the default of onRecord, while creating is
  // marked as not needing one. The same holds for the other commands of the bar: the
  // recalculations and the lists switch it off, viewing, editing and deleting do not.
  add.items = {create, {"Copiere", [](Runtime& rt) { nommAdd(rt, true); }}};
  frame::EntityCommand recalc{"Recalc.pret"};
  recalc.onRecord = false;
  frame::EntityCommand selective{"selectiv in Nomenclator", nommRecalcSelective};
  selective.onRecord = false;
  frame::EntityCommand all{"in Nomenclator, Loturi stoc", nommRecalcAll};
  all.onRecord = false;
  recalc.items = {selective, all};
  frame::EntityCommand lists{"Listare sel."};
  lists.onRecord = false;
  auto listItem = [](const char* text, std::function<void(Runtime&)> fn) {
    frame::EntityCommand c{text, std::move(fn)};
    c.onRecord = false;
    return c;
  };
  lists.items = {listItem("Nomenclator        ", [](Runtime& rt) { nommList(rt, 1); }),
                 listItem("Catalog pret-lei   ", [](Runtime& rt) { nommList(rt, 2); }),
                 listItem("Catalog pret-valuta", [](Runtime& rt) { nommList(rt, 3); }),
                 listItem("Liste utilizator   ", [](Runtime& rt) { nommList(rt, 4); }),
                 listItem("Export in Excel    ", [](Runtime& rt) { nommList(rt, 5); })};
  // The text stays empty because the item is made by bldIeMenu, through the built function, for
  // the packages of NOMM.
  frame::EntityCommand packages{""};
  packages.built = [](Runtime& rt) { return shell::bldIeMenu(rt, "NOMM"); };
  frame::EntityCommand leave = frame::leaveCommand();
  leave.text = "Esc";
  e.commands = {views,
                {"Vizual.", [](Runtime& rt) { nommViewOp(rt); }},
                {"Modif.", [](Runtime& rt) { nommEdit(rt); }},
                add,
                {"Stergere", [](Runtime& rt) { nommDelete(rt); }},
                recalc,
                lists,
                packages,
                leave};
  e.browseKeys = {{key::Ins, "Ins        - Ordonare DA/NU pt.filtru vid", toggleNameOrder, false, false},
                  {key::F10, "F10        - Operatii",
                   [](Runtime& rt, const Value&) { shell::ops::xExecieF10(rt, "O", "nomm", Value()); }, false, false}};
}

void nommAll(Runtime& rt) {
  BrowseState& s = rt.state<BrowseState>();
  // The view's field rules hold only while the window runs: an edit from elsewhere takes the whole form.
  struct FirstViewAfter {
    Runtime& rt;
    ~FirstViewAfter() { setNommView(rt, 1); }
  } firstViewAfter{rt};
  do {
    // Cleared before each browse; a flag left from the last change of view would otherwise open
    // the window again without end.
    s.reopen = false;
    // Taken again on every pass, since the view may have changed, and filled afresh by
    // prepareBrowse before the browse starts.
    frame::Entity& e = nommEntityOf(rt, 0);
    prepareBrowse(rt, e);
    frame::entityBrowse(rt, e);
  } while (s.reopen);
}

}  // namespace

// The mode is read without regard to case: V views, E edits, D deletes and A adds, while anything
// else, an empty mode included, opens the window. All of it runs inside entityOpen, whose result
// is returned.
bool opNomm(Runtime& rt, const std::string& modeIn, const std::string& arg) {
  const std::string mode = xb::upper(modeIn);
  const frame::Entity& e = nommEntity(rt);
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    // Only the VAT types in force are offered to the articles.
    if (xdb::Area* a = frame::areaOf(rt, "icm"))
      xdb::workAreas(rt).setFilter(*a, frame::block(rt, "{|| CRT}"), "CRT");
    fitNommForm(rt);
    frame::entityTable(rt, e);
    if (mode == "V") {
      nommViewOp(rt);
    } else if (mode == "E") {
      nommEdit(rt);
    } else if (mode == "D") {
      nommDelete(rt);
    } else if (mode == "A") {
      // The argument "o" asks for a copy of the current article instead of an empty one. The
      // record is kept only when the article was really added.
      if (nommAdd(rt, xb::lower(arg) == "o")) frame::entityKeepRecord(rt, nommEntity(rt));
    } else {
      setNommView(rt, 1);
      nommAll(rt);
    }
  });
}

namespace {

// Each letter adds one price column in the order given: l for delivery, v for sale, in either
// case; other letters are skipped. A column takes 13, its 12 characters and a separator. On 80
// columns a list with code, name and group has used 54, so the first price brings it to 67 and a
// second would pass 78 and is left out.
bool priceColumns(Runtime& rt, frame::PickList& p, const std::string& letters, int used) {
  const int width = frame::console(rt).maxcol() + 1;
  for (char c : letters) {
    const bool delivery = c == 'l' || c == 'L';
    if (!delivery && c != 'v' && c != 'V') continue;
    if (used + 13 > width - 2) break;
    p.columns.push_back({delivery ? " Pu.livrare " : " Pu.vanzare ", delivery ? "PVIN" : "PVINA", "999999999.99",
                         "{|v, f| Z_FNUM(v, f)}"});
    used += 13;
  }
  return true;
}

}  // namespace

bool hlpNomm(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const std::string& priceLetters) {
  fitNommForm(rt);
  const frame::Entity& e = nommEntity(rt, 1);
  Runtime::PrivateFrame privates(rt);
  // The private variables live as long as this call, so code run from the pick list can reach the
  // article operations through X_OPBLOCK, and nothing stays set after the list closes.
  rt.declarePrivate("X_OPBLOCK", frame::block(rt, "{|m, a| OP_NOMM(m, a)}"));
  rt.declarePrivate("X_FLGECRAN", num(1));
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode);
  const bool ordered = nameOrdered(rt);
  p.columns = {frame::pickColumn(column("COD", ordered)), frame::pickColumn(column("DENUM", ordered))};
  // The widths of the code and the name, 15 and 30, each with its separator. The total must follow
  // any change of these headings, because priceColumns relies on it.
  int used = 16 + 31;
  // The group column unless the parameter lists columns without it.
  Value cols = shell::ops::readHlpCol(rt, kNameSection, "HLP_COL");
  bool group = true;
  if (cols.isArray() && !frame::itemsOf(cols).empty()) {
    group = false;
    // Entries are compared trimmed and in lower case, so " Grupa " in the parameter counts as
    // well.
    for (const Value& c : frame::itemsOf(cols))
      if (xb::lower(xb::trimmed(c)) == "grupa") group = true;
  }
  if (group) {
    p.columns.push_back(frame::pickColumn(column("GRUPA", ordered)));
    used += 7;
  }
  priceColumns(rt, p, priceLetters, used);
  frame::pickSupplementary(p, cols);
  // Alt V, Alt M, Alt A and Alt C on the articles themselves; F10 the same by their letters.
  p.keys.clear();
  // An active read means that the list was called from a form field. Only then are editing, adding
  // and copying offered; elsewhere the list allows viewing alone, both by the Alt keys and by the
  // letters given to F10.
  const bool fromForm = con::readState(rt).active != nullptr;
  p.keys.push_back(
      {key::alt_char('V'), "Alt V      - Vizualizare articol", [](Runtime& rt) { nommViewOp(rt); }, false});
  if (fromForm) {
    p.keys.push_back({key::alt_char('M'), "Alt M      - Modificare articol", [](Runtime& rt) { nommEdit(rt); }, false});
    p.keys.push_back(
        {key::alt_char('A'), "Alt A      - Adaugare articol", [](Runtime& rt) { nommAdd(rt, false); }, false, false});
    p.keys.push_back(
        {key::alt_char('C'), "Alt C      - Copiere articol", [](Runtime& rt) { nommAdd(rt, true); }, false});
  }
  p.keys.push_back(shell::ops::operationsKey(
      fromForm ? "VEAo" : "V",
      [](Runtime& rt, const std::string& op, const std::string& sub) {
        frame::entityTable(rt, nommEntity(rt));
        if (op == "V") nommViewOp(rt);
        if (op == "E") nommEdit(rt);
        if (op == "A") nommAdd(rt, sub == "o");
      },
      frame::kOperationsMenuHelp));
  // The stocks of the article and its equivalents belong to the lots, which may not be open.
  p.keys.push_back(
      {key::F3, "F3         - Stocuri echivalente",
       [top, left, bottom](Runtime& rt) {
         // Both the slot and the open table are tested, and without them the key only beeps. At
         // the end of the catalogue the code is passed on empty.
         if (frame::slotOf(rt, "lotm") <= 0 || !frame::areaOf(rt, "lotm")) {
           frame::beepKey(rt);
           return;
         }
         xdb::Area* a = frame::areaOf(rt, "nomm");
         const std::string code = a && !a->table->eof() ? frame::fieldText(*a->table, "COD") : "";
         rt.callUpward(up::HLP_LOTME, {top, left, bottom, str(code), str(""), str(""), Value::logical(false)});
       },
       false});
  p.keys.push_back({key::Ins, "Ins        - Ordonare DA/NU pt.filtru vid", toggleNameOrder, false, false});
  // Codes that begin with a digit are looked for by name.
  p.columnAt = [](dbf::Table& t) {
    const std::string code = frame::fieldText(t, "COD");
    return !code.empty() && code[0] >= '0' && code[0] <= '9' ? 2 : 1;
  };
  return frame::pickFrom(rt, p);
}

// The group and the code are read before the list is built and are kept by value in its
// conditions, as the list moves the record they come from.
bool hlpNommE(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  const frame::Entity& e = nommEntity(rt, 1);
  xdb::Area* a = frame::areaOf(rt, "nomm");
  std::string group, code;
  if (a && !a->table->eof()) {
    group = frame::fieldText(*a->table, "COD_ECH");
    code = frame::fieldText(*a->table, "COD");
  }
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode);
  p.title = "Nomenclator articole/Articole echivalente";
  if (a) p.title = frame::slot(rt, frame::slotOf(rt, "nomm")).userName + "/Articole echivalente";
  p.columns = {{"      Cod      ", "COD"}, {"           Denumire           ", "DENUM"}};
  p.keys.clear();
  p.where = [group, code](dbf::Table& t) {
    // An article with no equivalence group lists only itself. Comparing the blank group would
    // instead bring in every article that has none, as if they were all equivalent.
    return xb::alltrim(group).empty() ? frame::fieldText(t, "COD") == code : frame::fieldText(t, "COD_ECH") == group;
  };
  p.position = [code](dbf::Table& t) {
    // Starts the list on the article it was called for; without an index there is nothing to seek
    // in and the position is left as it is.
    if (t.indexCount() >= 1) t.seek(code, true);
  };
  return frame::pickFrom(rt, p);
}

void registerNomm(Runtime& rt) {
  rt.registerFunction("OP_NOMM",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(opNomm(rt, a.str(0), a.str(1))); });
  rt.registerFunction("NOMM_ALL", [](Runtime& rt, xb::Args&) {
    nommAll(rt);
    return Value::logical(true);
  });
  frame::registerEntityRoutines(rt, "NOMM", [](Runtime& rt) -> const frame::Entity& { return nommEntity(rt); });
  // Wraps an operation so that a script gets false, and nothing runs, when the catalogue has no
  // slot or is not open. True means only that the operation was called, not that the user
  // completed it.
  auto onOpen = [](std::function<void(Runtime&)> op) {
    return [op](Runtime& rt, xb::Args&) {
      if (frame::slotOf(rt, "nomm") <= 0 || !frame::areaOf(rt, "nomm"))
        return Value::logical(false);
      op(rt);
      return Value::logical(true);
    };
  };
  rt.registerFunction("NOMM_VIEW", onOpen([](Runtime& rt) { nommViewOp(rt); }));
  rt.registerFunction("NOMM_EDIT", onOpen([](Runtime& rt) { nommEdit(rt); }));
  rt.registerFunction("NOMM_DELETE", onOpen([](Runtime& rt) { nommDelete(rt); }));
  // Makes the test of onOpen itself because it also needs the argument, "o" for a copy, and
  // returns whether an article was added.
  rt.registerFunction("NOMM_ADD", [](Runtime& rt, xb::Args& a) {
    if (frame::slotOf(rt, "nomm") <= 0 || !frame::areaOf(rt, "nomm"))
      return Value::logical(false);
    return Value::logical(nommAdd(rt, xb::lower(a.str(0)) == "o"));
  });
  rt.registerFunction("NOMM_WRECH", [](Runtime& rt, xb::Args& a) {
    // Only the first letter counts, in upper case; an empty argument stands for E.
    const std::string op = xb::upper(a.str(0));
    nommWrech(rt, op.empty() ? 'E' : op[0]);
    return Value();
  });
  rt.registerFunction("VF_NOMM", frame::lookupRoutine(vfNomm));
  // PROD_DICT(rubric, code): .F. with the message when the code is no product code of the rubric.
  rt.registerFunction("PROD_DICT", [](Runtime& rt, xb::Args& a) {
    const std::string problem = productCodeProblem(rt, a.str(0), a.str(1));
    if (problem.empty()) return Value::logical(true);
    // With a read active the message is given as a refusal of the field; otherwise there is no
    // field to refuse and it is shown as an ordinary error.
    if (con::readState(rt).active)
      frame::refuseField(rt, problem);
    else
      frame::showError(rt, problem);
    return Value::logical(false);
  });
  rt.registerFunction("HLP_NOMM", [](Runtime& rt, xb::Args& a) {
    hlpNomm(rt, a[0], a[1], a[2], a[3], a.str(4));
    return Value();
  });
  rt.registerFunction("HLP_NOMME", [](Runtime& rt, xb::Args& a) {
    hlpNommE(rt, a[0], a[1], a[2], a[3]);
    return Value();
  });
  rt.registerFunction("NOMM_EXPORT", [](Runtime& rt, xb::Args& a) {
    nommExport(rt, a.str(0));
    return Value::logical(true);
  });
  rt.registerFunction("NOMM_IMPORT", [](Runtime& rt, xb::Args& a) {
    nommImport(rt, a.str(0));
    return Value::logical(true);
  });
}

}  // namespace goods
