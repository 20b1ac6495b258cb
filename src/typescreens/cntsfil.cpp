// The screen "Functii de conturi": the accounts of a stock location and a
// goods group on the entity pattern, in two views (financial and management
// accounting), and its pick list. The location and the group are related
// records of every save.
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "scripts/cnts.h"
#include "typescreens/common.h"
#include "output/countedlist.h"
#include "typescreens/screens.h"
#include "typescreens/upcalls.h"
#include "shell/access.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace typescreens {

using xb::make::num;
using xb::make::str;

namespace {

// Describes the cnts table once per runtime as an entity with its fields, checks, related records
// and printout, and runs every operation and the pick list on it. Typed values live in CNTS_
// variables, and the location padded to 4 characters plus the group padded to 6 form the row's
// key. Field checks look both codes up through VF_ routines and leave the name and record versions
// in GEST_DENUM, GEST_NB_UPD and GRM_NB_UPD; readRelated refills these for a stored row. opCnts
// opens the tables first and then dispatches on the mode letter, with the two-view browse as the
// fallback.
constexpr const char* kKindRubric = "Tip articol ";

// One instance belongs to each runtime through rt.state, so the description and the last view
// outlive a single call of the screen.
struct CntsState {
  frame::Entity e;
  // False until entity() has filled the description; build() appends to lists, so a second run
  // would double every field.
  bool built = false;
  // 1 is the financial view, 2 the management view. The browse writes its choice here and starts
  // from it next time.
  int view = 1;
};

const frame::Entity& entity(Runtime& rt);

// A look-up of a higher subsystem's VF_* routine: found, with name and version.
bool lookUp(Runtime& rt, const char* routine, const std::string& code, std::string* name, int* version) {
  // The two references start as "" and 0, so a routine that leaves them alone yields an empty name
  // and version 0. The outputs are written even when the result is false, and either pointer may
  // be null.
  auto n = std::make_shared<Value>(Value::string(""));
  auto v = std::make_shared<Value>(Value::integer(0));
  Value r = rt.callUpward(routine, {Value::string(code), Value::ref(n), Value::ref(v)});
  if (name) *name = n->isString() ? n->asString() : "";
  if (version) *version = v->isNumber() ? int(v->asInt()) : 0;
  // An answer that is not a logical value counts as not found.
  return r.isLogical() && r.asBool();
}

// The value lists of the locations and the groups, from the form and the browse.
void locationList(Runtime& rt) { rt.callUpward(up::HLP_GEST, {Value(), Value(), Value(), Value::logical(true)}); }
void groupList(Runtime& rt) { rt.callUpward(up::HLP_GRM, {Value(), Value(), Value(), Value::logical(true)}); }

// The fixed width keeps the joined key unambiguous: location "12" and group "AB" give "12  AB
// ", 10 characters, with the group starting at position 5.
std::string gest(Runtime& rt) { return frame::padded(trimmedVar(rt, "CNTS_GEST"), 4); }
std::string group(Runtime& rt) { return frame::padded(trimmedVar(rt, "CNTS_GRUPA"), 6); }

// Location and group must not name a row that exists, checked from either
// field once both are entered: a location's default row must not refuse the
// location before its new group is typed.
bool freePair(Runtime& rt, bool fromLocation) {
  // Only an add can collide with an existing row. An empty location passes here because the
  // location's own check refuses it.
  if (operation(rt) != 'A' || trimmedVar(rt, "CNTS_GEST").empty()) return true;
  // While the group still has the status kGetNew, the test is left to the group's own check, which
  // calls this with fromLocation false.
  if (fromLocation) {
    const con::GetPtr g = frame::entityGet(rt, entity(rt), "GRUPA");
    const Value st = g ? g->cargoAt(con::cargoItem::Status) : Value();
    if (st.isNumber() && st.asInt() == con::kGetNew) return true;
  }
  dbf::Table* t = frame::tableOf(rt, "cnts");
  if (!t) return true;
  // The look-up uses the same table, so its record number is kept and put back before the result
  // is used.
  const uint32_t rec = t->recno();
  const bool taken = scripts::vfCnts(rt, gest(rt) + group(rt), nullptr);
  t->goTo(rec);
  return !taken || frame::refuseField(rt, "Cont de stoc EXISTENT !");
}

// Runs after a row is read, when no field check has filled these variables yet. The look-ups'
// results are ignored: a location that is not found does not stop the read.
void readRelated(Runtime& rt) {
  std::string name;
  int version = 0;
  lookUp(rt, up::VF_GEST, gest(rt), &name, &version);
  rt.setVar("GEST_DENUM", str(name));
  rt.setVar("GEST_NB_UPD", num(version));
  // An empty group makes no look-up, so without this reset the location's version would land in
  // GRM_NB_UPD.
  version = 0;
  if (!trimmedVar(rt, "CNTS_GRUPA").empty()) lookUp(rt, up::VF_GRM, group(rt), nullptr, &version);
  rt.setVar("GRM_NB_UPD", num(version));
}

// An account is typed freely (the chart may not have it yet); beside it the
// chart's title when the chart has it.
void accountField(frame::Entity& e, const char* name, int row, const char* label) {
  // The title starts at column 32 and takes 44 characters, ending at 76 within the form's width of
  // 78.
  constexpr int kCol = 20, kTitleCol = kCol + 12;
  frame::EntityField f{name, row, kCol, label, 4, "@!", "4334"};
  f.f1 = [](Runtime& rt) { accountList(rt); };
  const std::string id = std::string("T_") + name;
  // Ties the account to its title field by id, such as T_CONT for CONT, so both must be built from
  // the same name.
  f.dependents = {id};
  e.fields.push_back(f);
  frame::EntityField t{"", row, kTitleCol};
  t.id = id;
  // The variable's name is captured as a string of its own, since the function runs long after
  // accountField has returned.
  t.shown = [var = std::string("CNTS_") + name](Runtime& rt) {
    const std::string a = trimmedVar(rt, var);
    std::string title;
    // The blanks are as wide as "--> " plus a 40-character title, so an earlier title is fully
    // overwritten.
    if (a.empty() || !accountTitle(rt, a, "", &title)) return str(std::string(44, ' '));
    return str("--> " + frame::padded(title, 40));
  };
  e.fields.push_back(t);
}

void build(Runtime& rt, frame::Entity& e) {
  (void)rt;
  e.alias = "cnts";
  e.prefix = "CNTS";
  e.name = "Cont de stoc";
  e.existing = "EXISTENT";
  e.title = "FUNCTIE DE CONTURI";
  e.caption = "Functii de conturi";
  e.tables = {"gest", "grm", "dict"};
  e.keyField = "GEST";
  e.logText = "Functii de conturi";
  e.extraVars = {"GEST_DENUM", "GEST_NB_UPD", "GRM_NB_UPD"};
  // The widest row: an account and "--> " with 40 characters of its title.
  e.formWidth = 78;
  e.formHeight = 17;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.bufferKey = [](Runtime& rt) { return gest(rt) + group(rt); };
  frame::EntityField g{"GEST", 1, 16, "Gestiunea:", 2, "@!", frame::kKeyField};
  g.valid = [](Runtime& rt, const Value& v) {
    const std::string c = xb::trimmed(v);
    if (c.empty()) return frame::refuseField(rt, "Gestiune vida !");
    // gest() reads the variable and not v, so the new value must be stored before the look-up and
    // freePair.
    rt.setVar("CNTS_GEST", v);
    std::string name;
    int version = 0;
    // Where VF_GEST is not registered, a location that is not empty is accepted, with an empty
    // name and version 0.
    if (rt.hasFunction(up::VF_GEST) && !lookUp(rt, up::VF_GEST, gest(rt), &name, &version))
      return frame::refuseField(rt, "Gestiune INEXISTENTA !");
    rt.setVar("GEST_DENUM", str(name));
    rt.setVar("GEST_NB_UPD", num(version));
    return freePair(rt, true);
  };
  g.f1 = locationList;
  // The name beside the location reads GEST_DENUM, which the check above has just set.
  g.dependents = {"GEST_NAME"};
  e.fields.push_back(g);
  frame::EntityField gn{"", 1, 22};
  gn.id = "GEST_NAME";
  gn.shown = [](Runtime& rt) { return str(frame::padded("--> " + trimmedVar(rt, "GEST_DENUM"), 40)); };
  e.fields.push_back(gn);
  frame::EntityField gr{"GRUPA", 2, 16, "Grupa:", 2, "@!", frame::kKeyField};
  gr.valid = [](Runtime& rt, const Value& v) {
    // Stored first for the same reason as the location: group() reads the variable.
    rt.setVar("CNTS_GRUPA", v);
    const std::string c = xb::trimmed(v);
    int version = 0;
    // An empty group is allowed and marks the location's default row; it skips the look-up and
    // keeps version 0.
    if (!c.empty() && rt.hasFunction(up::VF_GRM) && !lookUp(rt, up::VF_GRM, group(rt), nullptr, &version))
      return frame::refuseField(rt, "Grupa de articole INEXISTENTA !");
    rt.setVar("GRM_NB_UPD", num(version));
    return freePair(rt, false);
  };
  gr.f1 = groupList;
  e.fields.push_back(gr);
  frame::EntityField kind{"TIP", 3, 16, "Tip articol:", 2, "@!", frame::kNewField};
  kind.valid = [](Runtime& rt, const Value& v) {
    const std::string c = xb::trimmed(v);
    // The rubric is exactly 12 characters with its closing blank, and the term is appended
    // straight after it.
    return dictionaryTerm(rt, kKindRubric, c) || frame::refuseField(rt, "Tip articol INEXISTENT in DICTIONAR !");
  };
  kind.f1 = [](Runtime& rt) { dictionaryList(rt, kKindRubric); };
  e.fields.push_back(kind);
  e.fields.push_back({"", 5, 0, "CONTURI in contabilitatea financiara:", 2});
  accountField(e, "CONT", 6, "-Intrare/stoc:");
  accountField(e, "CONTD", 7, "-Diferente:");
  accountField(e, "CONTV", 8, "-Iesire/venit:");
  accountField(e, "CONTC", 9, "-Descarcare:");
  e.fields.push_back({"", 10, 0, "CONTURI in contabilitatea de gestiune:", 2});
  accountField(e, "GESI", 11, "-Intrare/stoc:");
  accountField(e, "GESID", 12, "-Decontare:");
  accountField(e, "GESE", 13, "-Iesire/venit:");
  accountField(e, "GESED", 14, "-Descarcare:");
  e.afterRead = readRelated;
  // Each entry gives a table, the key of its record and the variable holding that record's
  // version, as filled by the field checks or readRelated.
  e.related = {{"gest", [](Runtime& rt) { return gest(rt); }, "GEST_NB_UPD"},
               {"grm", [](Runtime& rt) { return group(rt); }, "GRM_NB_UPD"}};
  e.print = [](Runtime& rt) {
    output::countedList(rt,
                        // Each column ends with a blank, so that its heading stands apart.
                        {{"Gest", "GEST", "", {}, "", {}, 4},
                         {"Grupa", "GRUPA", "", {}, "", {}, 6},
                         {"Tip", "TIP", "", {}, "", {}, 3},
                         {"Conturi in contabilitatea financiara                ", "CONT+' '+CONTD+' '+CONTV+' '+CONTC"},
                         {"Conturi in contabilitatea de gestiune               ", "GESI+' '+GESID+' '+GESE+' '+GESED"}},
                        " TOTAL:", 5);
  };
}

// The columns of a view: the financial accounts (1) or the management ones (2).
std::vector<frame::EntityColumn> columnsOf(int view) {
  using frame::Match;
  std::vector<frame::EntityColumn> c = {{"Gest", "GEST", "", "", Match::Begins, 1},
                                        {"Grupa ", "GRUPA", "", "", Match::Begins, 2},
                                        {"Tip art.", "TIP", "", "", Match::Begins}};
  c[0].f1 = locationList;
  c[1].f1 = groupList;
  c[2].f1 = [](Runtime& rt) { dictionaryList(rt, kKindRubric); };
  // The field and heading lists run in parallel, so their order must agree: index 1 in view 2
  // pairs "Cont decontare" with GESID.
  const char* const fin[] = {"CONT", "CONTD", "CONTV", "CONTC"};
  const char* const man[] = {"GESI", "GESID", "GESE", "GESED"};
  const char* const head1[] = {"Cont intrare", "Cont diferente", "Cont iesire", "Cont descarcare"};
  const char* const head2[] = {"Cont intrare", "Cont decontare", "Cont iesire", "Cont descarcare"};
  // The longest heading, "Cont descarcare", is exactly 15 characters, so the padding gives all
  // four account columns the same width.
  for (int i = 0; i < 4; ++i)
    c.push_back(
        {frame::padded(view == 1 ? head1[i] : head2[i], 15), view == 1 ? fin[i] : man[i], "", "", Match::Begins});
  return c;
}

const frame::Entity& entity(Runtime& rt) {
  CntsState& s = rt.state<CntsState>();
  if (!s.built) {
    // Set before build() runs, so that a call coming back here meanwhile could not append the
    // fields again.
    s.built = true;
    build(rt, s.e);
  }
  return s.e;
}

}  // namespace

bool opCnts(Runtime& rt, const std::string& modeIn) {
  const frame::Entity& e = entity(rt);
  const std::string mode = xb::upper(modeIn);
  // The chart is added to a copy; pushing it into the shared description would add "cont" again at
  // every call.
  frame::Entity withChart = e;
  if (linkChart(rt)) withChart.tables.push_back("cont");
  return frame::entityOpen(rt, withChart, [&](Runtime& rt) {
    if (mode == "V") return frame::entityView(rt, e);
    // The cast drops the result, because all the returns of this function must have the same type,
    // void.
    if (mode == "E") return void(frame::entityEdit(rt, e));
    if (mode == "A") {
      // The record is kept only when the add reports success.
      if (frame::entityAdd(rt, e, false)) frame::entityKeepRecord(rt, e);
      return;
    }
    if (mode == "D") return void(frame::entityDelete(rt, e));
    // A view chosen under "Fereastra " leaves the browse and opens it again in that view.
    CntsState& s = rt.state<CntsState>();
    // Choosing view 2 while in view 1 sets next to 2 and switched to true; the browse ends, and
    // the next pass stores 2 and rebuilds caption and columns.
    for (int next = s.view;;) {
      s.view = next;
      // Each pass starts from a fresh copy, so the columns and commands of one view never reach
      // the other or the shared description.
      frame::Entity b = e;
      b.caption =
          std::string("Functii de conturi [") + (s.view == 1 ? "1. Contab.financiara " : "2. Contab.de gestiune") + "]";
      b.columns = columnsOf(s.view);
      bool switched = false;
      frame::EntityCommand views{
          "Fereastra ", [&](Runtime& rt) {
            const int v = chooseView(rt, "Fereastra", {"1. Contab.financiara ", "2. Contab.de gestiune"}, s.view);
            // Esc gives 0 and the current view gives no change; in both cases the browse stays
            // open.
            if (v && v != s.view) next = v, switched = true;
          }};
      views.onRecord = false;
      // The browse ends and opens again in the chosen view.
      views.endsBrowse = [&switched](Runtime&) { return switched; };
      b.commands = {views,
                    frame::viewCommand(e),
                    frame::editCommand(e),
                    frame::addCommand(e),
                    frame::deleteCommand(e),
                    frame::printCommand(e, "Listare sel."),
                    frame::leaveCommand()};
      // Renames the last command, so the leave command must remain at the end of the list.
      b.commands.back().text = "Revenire";
      frame::entityBrowse(rt, b);
      // A browse that ended without a switch was left by the user.
      if (!switched) break;
    }
  });
}

bool hlpCnts(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const std::string& key, const std::string& grp) {
  frame::PickList p;
  p.alias = "cnts";
  p.title = "Functii de conturi";
  p.columns = {{"Gest", "GEST"},
               {frame::padded("Denumire gestiune", 30), "CNTS_GESTNAME()"},
               {"Grupa ", "GRUPA"},
               {"Tip", "TIP"}};
  p.codeField = "GEST";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  // Anything but an explicit false asks for the enter mode, yet it takes effect only when the
  // confirm setting is on.
  p.enter = (!enterMode.isLogical() || enterMode.asBool()) && rt.settings.confirm;
  // Leading blanks of the key are kept because they count in the search; the group is compared
  // without blanks on either side.
  const std::string k(xb::rtrim(key)), g(xb::alltrim(grp));
  // A given key only positions the list and the group is then ignored. The group filter applies
  // when the key is empty.
  if (!k.empty()) {
    p.position = [k](dbf::Table& t) {
      t.setOrder(1);
      t.seek(k, true);
    };
  } else {
    p.position = [](dbf::Table& t) {
      // The second order is selected only when the table has two indexes; otherwise the current
      // order stays.
      if (t.indexCount() >= 2) t.setOrder(2);
      t.goTop();
    };
    p.where = [g](dbf::Table& t) {
      const std::string own(xb::alltrim(text(t, "GRUPA")));
      // A row fits when its group is a prefix of the wanted one: "AB" is listed for "ABC", but
      // "ABC" is not listed for "AB". Rows with an empty group fit every group.
      return own.empty() || g.compare(0, own.size(), own) == 0;
    };
  }
  return frame::pickFrom(rt, p);
}

// CNTS_GESTNAME is called by name from the pick list's column expression, so it must be registered
// before HLP_CNTS is used.
void registerAccountScreens(Runtime& rt) {
  rt.registerFunction("OP_CNTS", [](Runtime& rt, xb::Args& a) { return Value::logical(opCnts(rt, a.str(0))); });
  rt.registerFunction("HLP_CNTS", [](Runtime& rt, xb::Args& a) {
    return Value::logical(hlpCnts(rt, a[0], a[1], a[2], a[3], a.str(4), a.str(5)));
  });
  // The location's name in the pick list's column.
  rt.registerFunction("CNTS_GESTNAME", [](Runtime& rt, xb::Args&) {
    dbf::Table* t = frame::tableOf(rt, "cnts");
    std::string name;
    if (!t || !lookUp(rt, up::VF_GEST, text(*t, "GEST"), &name, nullptr)) name = "???";
    return str(frame::padded(name, 30));
  });
}

}  // namespace typescreens
