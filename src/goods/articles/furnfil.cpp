// The supplier-article and customer-article lists: one description for the
// twins, the open routines, the form with its firm, group and article (each
// locked at a save and checked unchanged), the row check and the routines
// scripts call.
#include "goods/articles/articles.h"

#include <algorithm>

#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/catalogue.h"
#include "goods/nomm/nomm.h"
#include "goods/units/units.h"
#include "partners/firm.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

using xb::make::num;
using xb::make::str;

namespace {

// What tells the twins apart.
struct Twin {
  const char* alias;      // also the buffer prefix, upper-cased, and the firm field
  const char* title;      // of the form
  const char* caption;    // of the browse
  const char* firmLabel;  // of the form's firm field
  int firmNameCol;        // where the firm's name is shown
  const char* column;     // the browse's firm column
};
const Twin kTwins[] = {{"furn", "FURNIZOR DE ARTICOL", "Furnizori - articole", "Furnizor:", 29, "Furniz."},
                       {"clie", "CLIENT ARTICOL", "Clienti - articole", "Client:", 31, "Client "}};

struct ArticlesState {
  frame::Entity lists[2];
  bool built = false;
};

using xb::make::textOf;

// The article of a code in the goods catalogue: its name, group and version.
struct Article {
  std::string name, group;
  int version = 0;
};
bool findArticle(Runtime& rt, const std::string& code, Article* a) {
  *a = {};
  const int slot = frame::slotOf(rt, "nomm");
  if (slot <= 0) return false;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  // Open for the look-up, so that the article's group can be read.
  frame::OpenTables tables(rt);
  if (!areas.area(slot) && !tables.tryUse("nomm", "S")) return false;
  const bool found = vfNomm(rt, frame::padded(code, 15), &a->name, &a->version);
  if (found) {
    dbf::Table& t = *areas.area(slot)->table;
    if (t.fieldIndex("GRUPA") >= 0) a->group = t.getString(size_t(t.fieldIndex("GRUPA")));
  }
  areas.selectArea(caller);
  return found;
}

std::string groupName(Runtime& rt, const std::string& code, int* version) {
  std::string name;
  int v = 0;
  if (!xb::trimmed(code).empty()) frame::entityLookup(rt, groupEntity(rt), frame::padded(code, 6), &name, &v);
  if (version) *version = v;
  return xb::trimmed(name);
}

std::string firmName(Runtime& rt, const std::string& code, int* version) {
  std::string name;
  int v = 0;
  if (!xb::trimmed(code).empty()) partners::vfFirm(rt, frame::padded(code, 7), &name, &v);
  if (version) *version = v;
  return xb::trimmed(name);
}

// The names and versions of the row's firm, group and article, as the form shows and the save checks them.
void readFirm(Runtime& rt, const std::string& code) {
  int v = 0;
  rt.setVar("FIRM_INITIALE", str(firmName(rt, code, &v)));
  rt.setVar("FIRM_NB_UPD", num(v));
}
void readGroup(Runtime& rt, const std::string& code) {
  int v = 0;
  rt.setVar("GRM_DENUM", str(groupName(rt, code, &v)));
  rt.setVar("GRM_NB_UPD", num(v));
}
bool readArticle(Runtime& rt, const std::string& code) {
  Article a;
  const bool found = !xb::trimmed(code).empty() && findArticle(rt, code, &a);
  rt.setVar("NOMM_DENUM", str(xb::trimmed(a.name)));
  rt.setVar("NOMM_NB_UPD", num(a.version));
  return found;
}

void firmList(Runtime& rt, bool enter) {
  partners::hlpFirm(rt, Value(), Value(), Value(), Value::logical(enter), false, Value());
}
void groupList(Runtime& rt, bool enter) { pickGroup(rt, Value(), Value(), Value(), Value::logical(enter)); }
void articleList(Runtime& rt, bool enter) { hlpNomm(rt, Value(), Value(), Value(), Value::logical(enter), ""); }

// The name beside a code at col, cut where the 66-column form's border stands.
constexpr int kFormInner = 64;
Value shownName(Runtime& rt, const char* var, int col) {
  const std::string n = textOf(rt.getVarOr(var));
  return str(frame::padded(n.empty() ? "" : "--> " + n, std::min(34, kFormInner - col)));
}

void build(Runtime& rt, frame::Entity& e, const Twin& w) {
  (void)rt;
  const std::string firm = xb::upper(w.alias);
  e.alias = w.alias;
  e.prefix = firm;
  e.name = w.title;
  e.title = w.title;
  e.caption = w.caption;
  e.logText = w.caption;
  e.tables = {"grm", "nomm", "dict", "firm"};
  e.keyField = firm;
  e.extraVars = {firm + "_CS", "FIRM_INITIALE", "FIRM_NB_UPD", "GRM_DENUM", "GRM_NB_UPD", "NOMM_DENUM", "NOMM_NB_UPD"};
  e.formWidth = kFormInner + 2;
  e.formHeight = 12;
  e.uniqueKey = false;  // two rows may name the same firm, group and article
  catalogueAccess(e);
  const std::string firmVar = firm + "_" + firm, groupVar = firm + "_GRUPA", articleVar = firm + "_DOLMA";
  e.bufferKey = [firmVar, groupVar, articleVar](Runtime& rt) {
    return frame::padded(textOf(rt.getVarOr(firmVar)), 7) + frame::padded(textOf(rt.getVarOr(groupVar)), 6) +
           frame::padded(textOf(rt.getVarOr(articleVar)), 15);
  };

  frame::EntityField firmField{firm, 1, 13, w.firmLabel, 1, "@!", frame::kKeyField};
  firmField.valid = [](Runtime& rt, const Value& v) {
    const std::string code = textOf(v);
    if (!xb::trimmed(code).empty() && !partners::vfFirm(rt, frame::padded(code, 7)))
      return frame::refuseField(rt, "Firma INEXISTENTA !");
    readFirm(rt, code);
    return true;
  };
  firmField.f1 = [](Runtime& rt) { firmList(rt, true); };
  firmField.dependents = {"FIRM_NAME"};
  frame::EntityField firmShown{"", 1, w.firmNameCol};
  firmShown.id = "FIRM_NAME";
  firmShown.shown = [col = w.firmNameCol](Runtime& rt) { return shownName(rt, "FIRM_INITIALE", col); };

  frame::EntityField group{"GRUPA", 2, 13, "Grupa:", 1, "", frame::kKeyField};
  group.valid = [](Runtime& rt, const Value& v) {
    const std::string code = textOf(v);
    if (!xb::trimmed(code).empty() && !frame::entityLookup(rt, groupEntity(rt), frame::padded(code, 6), nullptr, nullptr))
      return frame::refuseField(rt, "Grupa de articole INEXISTENTA !");
    readGroup(rt, code);
    return true;
  };
  group.f1 = [](Runtime& rt) { groupList(rt, true); };
  group.dependents = {"GRM_NAME"};
  frame::EntityField groupShown{"", 2, 29};
  groupShown.id = "GRM_NAME";
  groupShown.shown = [](Runtime& rt) { return shownName(rt, "GRM_DENUM", 29); };

  // An article given brings its own group.
  frame::EntityField article{"DOLMA", 3, 13, "Articol:", 1, "@!", frame::kKeyField};
  article.valid = [groupVar](Runtime& rt, const Value& v) {
    const std::string code = textOf(v);
    if (xb::trimmed(code).empty()) {
      readArticle(rt, code);
      return true;
    }
    Article a;
    if (!findArticle(rt, code, &a)) return frame::refuseField(rt, "Articol INEXISTENT !");
    readArticle(rt, code);
    rt.setVar(groupVar, str(frame::padded(a.group, 6)));
    readGroup(rt, a.group);
    return true;
  };
  article.f1 = [](Runtime& rt) { articleList(rt, true); };
  article.dependents = {"NOMM_NAME", "GRUPA", "GRM_NAME"};
  frame::EntityField articleShown{"", 3, 29};
  articleShown.id = "NOMM_NAME";
  articleShown.shown = [](Runtime& rt) { return shownName(rt, "NOMM_DENUM", 29); };

  e.fields = {firmField,
              firmShown,
              group,
              groupShown,
              article,
              articleShown,
              {"OBS1", 5, 13, "Observatii:", 1, "", frame::kNewField},
              {"OBS2", 6, 13, "", 1, "", frame::kNewField}};
  // The installation's own fields, one a row from row 8, the form a row taller for each and one more.
  e.supplementary.row = 8;
  e.afterRead = [firmVar, groupVar, articleVar](Runtime& rt) {
    readFirm(rt, textOf(rt.getVarOr(firmVar)));
    readGroup(rt, textOf(rt.getVarOr(groupVar)));
    readArticle(rt, textOf(rt.getVarOr(articleVar)));
  };
  // The firm, the group and the article, each unless blank, must be as the form read them.
  e.related = {
      {"firm", [firmVar](Runtime& rt) { return frame::padded(textOf(rt.getVarOr(firmVar)), 7); }, "FIRM_NB_UPD"},
      {"grm", [groupVar](Runtime& rt) { return frame::padded(textOf(rt.getVarOr(groupVar)), 6); }, "GRM_NB_UPD"},
      {"nomm", [articleVar](Runtime& rt) { return frame::padded(textOf(rt.getVarOr(articleVar)), 15); },
       "NOMM_NB_UPD"}};

  using frame::Match;
  e.columns = {{w.column, firm, "", "", Match::Begins, 1, [](Runtime& rt) { firmList(rt, false); }},
               {"Grupa ", "GRUPA", "", "", Match::Begins, 2, [](Runtime& rt) { groupList(rt, false); }},
               {"    Articol    ", "DOLMA", "", "", Match::Begins, 3, [](Runtime& rt) { articleList(rt, false); }},
               {"                   Observatii                  ", "LEFT(OBS1, 47)", "", "", Match::Contains}};
  // The view of the supplementary fields keeps the firm, the group and the article; only the notes give way.
  e.views = {" Observatii   ", "  Campuri suplimentare", {0, 0, 0, 1}, true};
  const bool customers = std::string(w.alias) == "clie";
  e.print = [customers](Runtime& rt) { printPartnerArticles(rt, customers); };
  catalogueCommands(e, {"Vizualizare ", "Modificare ", "Adaugare", "Stergere ", "Listare selectiva ", "Esc-revenire"},
                    true);
}

ArticlesState& lists(Runtime& rt) {
  ArticlesState& s = rt.state<ArticlesState>();
  if (!s.built) {
    s.built = true;
    build(rt, s.lists[0], kTwins[0]);
    build(rt, s.lists[1], kTwins[1]);
  }
  return s;
}

const frame::Entity& suppliers(Runtime& rt) { return partnerArticles(rt, false); }
const frame::Entity& customers(Runtime& rt) { return partnerArticles(rt, true); }

}  // namespace

const frame::Entity& partnerArticles(Runtime& rt, bool customers) { return lists(rt).lists[customers ? 1 : 0]; }

bool vfPartnerArticle(Runtime& rt, bool customers, const std::string& key, int* version) {
  const frame::Entity& e = partnerArticles(rt, customers);
  const int slot = frame::slotOf(rt, e.alias);
  auto& areas = xdb::workAreas(rt);
  frame::OpenTables tables(rt);
  if (slot <= 0 || (!areas.area(slot) && !tables.tryUse(e.alias, "S"))) {
    if (version) *version = 0;
    return false;
  }
  dbf::Table& t = *areas.area(slot)->table;
  if (t.indexCount() >= 1) return frame::entitySeek(rt, e, key, nullptr, version);
  // Without its index the table is read from the start.
  const uint32_t rec = t.recno();
  const std::string firm = xb::upper(e.alias);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    auto field = [&t](const std::string& f) {
      return t.fieldIndex(f) >= 0 ? t.getString(size_t(t.fieldIndex(f))) : "";
    };
    if ((field(firm) + field("GRUPA") + field("DOLMA")).compare(0, key.size(), key) == 0) {
      if (version) *version = t.fieldIndex("NB_UPD") >= 0 ? int(t.getNumber(size_t(t.fieldIndex("NB_UPD")))) : 0;
      return true;
    }
  }
  t.goTo(rec);
  if (version) *version = 0;
  return false;
}

void registerPartnerArticles(Runtime& rt) {
  using EntityOf = const frame::Entity& (*)(Runtime&);
  const std::pair<const char*, EntityOf> twins[] = {{"FURN", suppliers}, {"CLIE", customers}};
  for (auto& [name, entity] : twins) {
    registerCatalogue(rt, name, entity);
    frame::registerEntityRoutines(rt, name, entity);
    const std::string prefix = name;
    registerBrowse(rt, prefix, entity);
    frame::registerEntityRelated(rt, prefix, entity);
    const bool clients = prefix == "CLIE";
    rt.registerFunction("VF_" + prefix, [clients](Runtime& rt, xb::Args& a) {
      int version = 0;
      const bool found = vfPartnerArticle(rt, clients, a.str(0), &version);
      a.set(1, str(""));
      a.set(2, num(version));
      return Value::logical(found);
    });
  }
}

}  // namespace goods
