// The runners the document screens call: a type loaded through the caller's
// cache, its section run; and the checks of the section editor.
#include <cstdio>

#include "frame/frame.h"
#include "frame/submemo.h"
#include "scripts/tdoclib.h"
#include "scripts/templates/printform.h"
#include "scripts/templates/templates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace scripts::tpl {

namespace {

std::string num3(int n) {
  char buf[16];
  snprintf(buf, sizeof buf, "%3d", n);
  return buf;
}

// Follows a by-reference argument to its array; the value must be one.
xb::Values& items(const Value& a) { return a.deref().arrayPtr()->items; }

// The caller's cache, or a scratch one when none was given.
Value cacheOf(const Value& v) { return v.deref().isArray() ? v.deref() : Value::newArray(); }

const char* sectionOf(Language l) {
  return l == Language::Posting ? "CONTARE" : l == Language::Validation ? "VALIDARE" : "INITIALIZARE";
}
// The place in the OK field whose mark, when not blank, stops loadFormulas. Print forms look at
// places 2 and 3 instead.
size_t flagOf(Language l) { return l == Language::Posting ? 4 : l == Language::Validation ? 1 : 5; }

// The current tdoc record's memo and flags after the key was found.
bool loadType(Runtime& rt, const std::string& key, std::string& descr, std::string& ok) {
  // The search leaves TDOC on the record found, and the reads below depend on that position.
  if (!srTdoc(rt, key)) {
    frame::showError(rt, "Tip document inexistent:" + key);
    return false;
  }
  auto& w = xdb::workAreas(rt);
  xdb::Area* a = w.area(w.areaOfAlias("TDOC"));
  int f = a->table->fieldIndex("DESCR");
  descr = f < 0 ? "" : xdb::fieldValue(*a->table, size_t(f)).asString();
  ok = fieldText(rt, "TDOC", "OK");
  // Padded so that every place the callers test can be read, however short the field is; a missing
  // mark then counts as blank.
  ok.resize(10, ' ');
  return true;
}

std::shared_ptr<CompiledFormulas> compileOrEnd(Runtime& rt, const std::string& key, const std::string& text,
                                               Language l) {
  try {
    return compileFormulas(rt, text, l);
  } catch (TemplateError& e) {
    bool posting = l == Language::Posting;
    std::string m = e.text + (posting ? " Tip doc:" + key + ", pag:" : std::string(" Pag:")) + pageOf(e.line) +
                    ", linia:" + lineOf(e.line);
    if (e.piece) m += ", expr:" + num3(e.piece);
    // Control must not come back from this call, as there is nothing to return after it.
    frame::zEnd(rt, 1, m);
  }
}

std::shared_ptr<CompiledFormulas> formulasOf(const Value& v) {
  return v.isObject() ? std::dynamic_pointer_cast<CompiledFormulas>(v.objectShared()) : nullptr;
}

}  // namespace

// The cache has two layouts: for posting a list of {key, formulas} pairs, otherwise one pair lying
// directly in the array. A hit compares the key and not the language, so each language needs a
// cache of its own. Gives nullptr when the type does not exist.
std::shared_ptr<CompiledFormulas> loadFormulas(Runtime& rt, const std::string& key, Language l, const Value& cache) {
  xb::Values& c = items(cache);
  if (l == Language::Posting) {
    for (auto& e : c)
      if (e.isArray() && items(e).size() >= 2 && items(e)[0].isString() && items(e)[0].asString() == key)
        return formulasOf(items(e)[1]);
  } else if (c.size() >= 2 && c[0].isString() && c[0].asString() == key) {
    return formulasOf(c[1]);
  }
  std::string descr, ok;
  if (!loadType(rt, key, descr, ok)) return nullptr;
  if (ok[flagOf(l)] != ' ') frame::zEnd(rt, 1, "structura sau sintaxa incorecta. Document: " + key);
  auto f = compileOrEnd(rt, key, frame::getSubMemo(rt, descr, sectionOf(l)), l);
  Value entry = Value::newArray();
  items(entry) = {Value::string(key), Value::object(f)};
  if (l == Language::Posting) {
    // at most six: a seventh goes first and the cache keeps its first five
    if (c.size() < 6) {
      c.push_back(entry);
    } else {
      // With six held, the new pair makes seven and the resize drops the last two, leaving the new
      // one and the first four of the old.
      c.insert(c.begin(), entry);
      c.resize(5);
    }
  } else {
    // The new pair replaces the old one, so this cache remembers just the last type used.
    c = items(entry);
  }
  return f;
}

bool formulaExists(Runtime& rt, const std::string& key, const std::string& section, Language l, const Value& cache,
                   Value* entries) {
  // The text is compiled and cached by this question already, so a run that follows with the same
  // cache does not compile it again.
  auto f = loadFormulas(rt, key, l, cacheOf(cache));
  // Asked by name, also for initialisation: only its run keeps to "#RIND".
  const Section* s = f ? f->find(section) : nullptr;
  if (entries) *entries = s ? Value::object(f) : Value();
  return s != nullptr;
}

RunOutcome runFormulas(Runtime& rt, const std::string& key, const std::string& section, Language l, const Value& cache,
                       bool* found) {
  auto f = loadFormulas(rt, key, l, cacheOf(cache));
  // Initialisation runs its line section whatever its caller names: a text
  // without heads is that section whole.
  const Section* s = f ? f->find(l == Language::Initialisation ? std::string("#RIND") : section) : nullptr;
  // Tells whether the type was loaded, not whether the section exists; a missing section gives an
  // empty outcome.
  if (found) *found = f != nullptr;
  if (!s) return {};
  if (l != Language::Posting) return runSection(rt, *s, l);
  auto& w = xdb::workAreas(rt);
  int old = w.currentArea();
  int area = w.areaOfAlias("CEXP1");
  // Posting lines go to the current work area, so CEXP1 is selected for the run. The destructor
  // selects the old area again, also when a formula throws.
  struct Back {
    xdb::WorkAreas& w;
    int old;
    ~Back() { w.selectArea(old); }
  } back{w, old};
  if (area > 0) w.selectArea(area);
  return runSection(rt, *s, l);
}

// ---- print forms

std::string runForm(Runtime& rt, const std::string& key, const Value& sectionArg, const Value& cacheArg) {
  // This local keeps a scratch cache alive while c, st and s refer into it.
  Value cache = cacheOf(cacheArg);
  xb::Values& c = items(cache);
  std::shared_ptr<CompiledForm> form;
  // The layout here is {key, print state, form}. The state stays in the cache between calls, which
  // is how page and row go on from one section to the next; with a scratch cache each call starts
  // at page 1, row 1.
  if (c.size() >= 3 && c[0].isString() && c[0].asString() == key && c[2].isObject())
    form = std::dynamic_pointer_cast<CompiledForm>(c[2].objectShared());
  if (!form) {
    std::string descr, ok;
    if (!loadType(rt, key, descr, ok)) return "";
    if (ok[2] != ' ' || ok[3] != ' ') frame::zEnd(rt, 1, "descriptor formular/formule incorect. Document: " + key);
    PageValues pv = decodePageValues(frame::getSubMemo(rt, descr, "PgDescr:"));
    try {
      Value defs = buildDefinitions(rt, frame::getSubMemo(rt, descr, "FORMULE"));
      // No names are passed, so a placeholder without a definition is accepted here and prints as
      // blanks. The cache is filled after both texts have compiled, so a fault leaves the old
      // entry as it was.
      form = compileForm(frame::getSubMemo(rt, descr, "MODEL"));
      c = {Value::string(key), newPrintState(pv.textLength(), pv.textWidth(), defs), Value::object(form)};
    } catch (TemplateError& e) {
      frame::zEnd(rt, 1, e.text + " Tip doc:" + key + " pag:" + pageOf(e.line) + " linia:" + lineOf(e.line));
    }
  }
  const Value& st = c[1];
  xb::Values& s = items(st);
  std::string name, pageEnd, pageStart;
  // An array names the section, then the one that ends a page and the one that starts the next; a
  // plain text names the section alone.
  if (sectionArg.isArray()) {
    xb::Values& a = items(sectionArg);
    if (a.size() > 0 && a[0].isString()) name = a[0].asString();
    if (a.size() > 1 && a[1].isString()) pageEnd = a[1].asString();
    if (a.size() > 2 && a[2].isString()) pageStart = a[2].asString();
  } else if (sectionArg.isString()) {
    name = sectionArg.asString();
  }
  const FormSection* sec = form->find(name);
  if (!sec) return "";
  const FormSection* end = pageEnd.empty() ? nullptr : form->find(pageEnd);
  const FormSection* start = pageStart.empty() ? nullptr : form->find(pageStart);
  auto at = [&](int i) { return s[size_t(i - 1)].isNumber() ? int(s[size_t(i - 1)].asInt()) : 0; };
  auto put = [&](int i, int v) { s[size_t(i - 1)] = Value::integer(v); };
  std::string out;
  int need = std::max(sec->linesNeeded, end ? end->linesNeeded : 0);
  // On a page of 60 lines a section needing 5 still fits at row 55 (54 + 5 = 59) but breaks the
  // page at row 56 (55 + 5 = 60), so one row is kept free below it.
  if (need > 0 && at(PS_ROW) - 1 + need >= at(PS_LINES)) {
    if (end) out += renderSection(rt, *end, st);
    // Row 1 means there is nothing to fill, for instance because the page end section ran exactly
    // to the last row.
    if (at(PS_ROW) != 1)
      for (int i = at(PS_LINES) - at(PS_ROW) + 1; i > 0; --i) out += "\r\n";
    put(PS_ROW, 1);
    put(PS_COLUMN, 1);
    put(PS_PAGE, at(PS_PAGE) + 1);
    if (start) out += renderSection(rt, *start, st);
  }
  // A new document starts counting after the previous one's page was ended.
  if (xb::upperEquals(name, "#INCEPUT")) {
    put(PS_PAGE, 1);
    put(PS_ROW, 1);
    put(PS_COLUMN, 1);
    // Use counts start again as well, so the first use in each document is number 1.
    if (s[PS_FIELDS - 1].isArray())
      for (auto& d : items(s[PS_FIELDS - 1])) items(d)[FD_USES - 1] = Value::integer(0);
  }
  out += renderSection(rt, *sec, st);
  return out;
}

bool formExists(Runtime& rt, const std::string& key, const std::string& section, const Value& cacheArg, Value* entries,
                Value* state, int* need) {
  Value cache = cacheOf(cacheArg);
  runForm(rt, key, Value(), cache);  // loads only: no section of that name
  xb::Values& c = items(cache);
  // Fewer than three items means that the type was not found and nothing was loaded.
  if (c.size() < 3) return false;
  auto form = std::dynamic_pointer_cast<CompiledForm>(c[2].objectShared());
  const FormSection* s = form ? form->find(section) : nullptr;
  if (entries) *entries = s ? c[2] : Value();
  // This is the state in the cache itself and not a fresh one, and it is given even when the
  // section does not exist.
  if (state) *state = c[1];
  if (need) *need = s ? s->linesNeeded : 0;
  return s != nullptr;
}

// ---- checks

Language languageOf(const std::string& section) {
  // Any other name, an empty one included, is taken as validation.
  std::string s = xb::upper(xb::alltrim(section));
  return s == "CONTARE" ? Language::Posting : s == "INITIALIZARE" ? Language::Initialisation : Language::Validation;
}

bool checkFormulas(Runtime& rt, const std::string& text, const std::string& section) {
  try {
    compileFormulas(rt, text, languageOf(section), true);
    return true;
  } catch (TemplateError& e) {
    std::string m = "EROARE: " + e.text + " Pag:" + pageOf(e.line) + ", linia:" + lineOf(e.line);
    if (e.piece) m += ", expr:" + num3(e.piece);
    frame::showError(rt, m);
    return false;
  }
}

bool checkForm(Runtime& rt, const std::string& form, const std::string& defsText, int tab) {
  std::vector<std::string> names;
  try {
    Value defs = buildDefinitions(rt, defsText);
    for (auto& d : items(defs)) names.push_back(items(d)[FD_NAME - 1].asString());
  } catch (TemplateError&) {
    // faulty definitions are the definition check's concern
  }
  try {
    // The names make an undefined placeholder a fault here, unlike in runForm. A tab width of 0 or
    // less falls back to 4.
    compileForm(form, tab > 0 ? tab : 4, &names);
    return true;
  } catch (TemplateError& e) {
    std::string t = e.text;
    // These tests match the beginnings of the messages thrown by compileForm, down to the two
    // spaces after "#DACA"; a change of wording there must be made here too.
    if (t.rfind("#SFIRSITDACA", 0) == 0)
      t = "structura: " + t;
    else if (t.rfind("#DACA  fara pereche", 0) == 0)
      t = "structura, " + t;
    frame::showError(rt, "EROARE: " + t + " Formular, pag:" + pageOf(e.line) + ", lin:" + lineOf(e.line));
    return false;
  }
}

bool checkDefinitions(Runtime& rt, const std::string& text, int perPage) {
  // The page size only turns the line number into page and line for the message; it must be
  // positive, as it serves as a divisor.
  if (perPage <= 0) perPage = 100;
  frame::ui(rt).showBottom("Asteptati !");
  // Takes the waiting message away on every way out, also when an error other than TemplateError
  // passes through.
  struct Back {
    Runtime& rt;
    ~Back() { frame::ui(rt).restoreBottom(); }
  } back{rt};
  try {
    buildDefinitions(rt, text, true);
    return true;
  } catch (TemplateError& e) {
    frame::showError(
        rt, "EROARE: " + e.text + " Formula, pag:" + pageOf(e.line, perPage) + ", lin: " + lineOf(e.line, perPage));
    return false;
  }
}

}  // namespace scripts::tpl
