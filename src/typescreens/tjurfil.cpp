// The screen "Tipuri de jurnale": the journal tree on the entity pattern.
// Which fields a journal may fill depends on its place in the tree: only a
// leaf carries an account and a currency, only a leaf of "MIB" a bank
// account, and no journal below one that already carries them.
#include <algorithm>
#include <map>
#include <memory>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/window.h"
#include "console/getfield.h"
#include "console/keys.h"
#include "frame/frame.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "typescreens/common.h"
#include "typescreens/screens.h"
#include "typescreens/upcalls.h"
#include "scripts/tdoclib.h"
#include "shell/access.h"
#include "shell/params.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace typescreens {

using xb::make::num;
using xb::make::str;

namespace {

// Lives in the runtime's state, because the entity's callbacks hold a reference to it and need it
// to stay where it is.
struct TjurState {
  frame::Entity e;
  bool built = false;
  int accountShown = -1;  // the revaluation parameters, read once
};

std::string code(Runtime& rt) { return trimmedVar(rt, "TJUR_NRJUR"); }
// Matches at the start of the code: "MIB" and "MIB01" are bank journals, "AMIB" is not.
bool isBankJournal(const std::string& c) { return c.rfind("MIB", 0) == 0; }

// A leaf by the tree as it is now; a new code is a leaf unless longer codes begin with it.
bool leaf(Runtime& rt) { return scripts::tjurUnivel(rt, code(rt)); }

// The account field appears only when both parameters are 2. The answer is kept as 0 or 1, so a
// parameter changed later has no effect while this state lives.
bool accountShown(Runtime& rt) {
  int& shown = rt.state<TjurState>().accountShown;
  if (shown < 0) {
    auto two = [&rt](const char* section) {
      // The parameter may come back as text or as a number; a missing one is neither and counts as
      // not 2.
      Value v = shell::xparamV(rt, section, "REEV_TIP", Value());
      return v.isString() ? xb::trimmed(v.asString()) == "2" : v.isNumber() && v.asInt() == 2;
    };
    shown = two("FISE_CLIENTI") && two("FISE_FURNIZORI") ? 1 : 0;
  }
  return shown == 1;
}

// Blanks count as empty, which matters because the code field clears the others by writing blanks
// into them.
bool filled(Runtime& rt, const char* var) { return !trimmedVar(rt, var).empty(); }

// The other applications of APLIC (not this one, not the accounting's) by name.
std::string otherApplications(Runtime& rt, int line) {
  const std::string aplic = trimmedVar(rt, "TJUR_APLIC"), own = applCode(rt);
  std::vector<std::string> names;
  dbf::Table* apl = frame::tableOf(rt, "apl");
  for (char c : aplic) {
    if (c == ' ' || c == 'C' || std::string(1, c) == own) continue;
    // The letter itself stands in for the name when the table is not open or has no such code.
    std::string name(1, c);
    if (apl) {
      // The scan moves the table's current record, so it is put back afterwards.
      const uint32_t rec = apl->recno();
      for (apl->goTop(); !apl->eof(); apl->skip(1))
        if (xb::trimmed(text(*apl, "COD")) == std::string(1, c)) {
          name = xb::trimmed(text(*apl, "NUME"));
          break;
        }
      apl->goTo(rec);
    }
    names.push_back(name);
  }
  std::string out;
  for (size_t i = line == 0 ? 0 : 4; i < names.size() && (line != 0 || i < 4); ++i)
    out += (out.empty() ? "" : ", ") + names[i];
  return frame::padded(out, 50);
}

// Lower case is accepted as well; the accept step raises the marks to upper case in the same way
// before comparing.
bool markValid(Runtime& rt, const Value& v) {
  const std::string m = xb::upper(xb::trimmed(v));
  return m == "D" || m == "N" || frame::refuseField(rt, "Eronat ! Tastati: D,N !");
}

// An empty text means the journal may be added, and the first rule that fails gives the message.
// saveCheck asks this at the save itself, so the tree is looked at again even though the code
// field tested part of it while the user was typing.
std::string addRefusal(Runtime& rt) {
  const std::string c = code(rt);
  if ((filled(rt, "TJUR_CONTBANCA") || filled(rt, "TJUR_CONT") || filled(rt, "TJUR_MONEDA")) && !leaf(rt))
    return "Cont bancar/ Cont/ Moneda completat. Nu este ultimul nivel. ADAUGARE ABANDONATA !";
  if (isBankJournal(c) && scripts::tjurFatherC(rt, c))
    return "Tip jurnal parinte cu cont bancar completat. ADAUGARE ABANDONATA !";
  if (scripts::tjurFatherM(rt, c)) return "Tip jurnal parinte cu cont /moneda. ADAUGARE ABANDONATA !";
  return "";
}

// Rows of the form in its fullest layout; some apply only to some journals.
enum Row { kRowBank = 3, kRowAccount = 4, kRowCurrency = 5, kRowSource = 10, kRowFrom = 11 };

// The form as one journal shows it: a row only for each field that applies
// to the journal and the operation, one under the other, the window as tall
// as they make it.
frame::Entity laidOut(Runtime& rt, const frame::Entity& e, char op) {
  // The row numbers given in build act as keys here: applies tests them, and the fields are then
  // moved to new rows. A field moved to another row in build needs the Row constants changed with
  // it.
  const bool adding = op == 'A', isLeaf = leaf(rt);
  auto applies = [&](int row) {
    switch (row) {
      case kRowBank:
        // While adding, the code is not known when the form is laid out, so the row is shown in
        // any case and the field's own "when" decides whether it can be entered.
        return adding || (isLeaf && isBankJournal(code(rt)));
      case kRowAccount:
        return accountShown(rt) && (adding || isLeaf);
      case kRowCurrency:
        return adding || isLeaf;
      case kRowSource:
      case kRowFrom:
        return usedBy(trimmedVar(rt, "TJUR_APLIC"), "C");
      default:
        return true;
    }
  };
  // The map is sorted by row, so the new numbers keep the old order: rows 1, 2, 5 and 6 become 1,
  // 2, 3 and 4. Fields on the same row share one entry and stay side by side.
  std::map<int, int> rowOf;
  for (const frame::EntityField& f : e.fields)
    if (applies(f.row)) rowOf[f.row] = 0;
  int next = 0;
  for (auto& [row, to] : rowOf) to = ++next;
  frame::Entity l = e;
  // The entity's dialog is journalForm, which called this function; the copy drops it so that the
  // laid-out form does not lead back there.
  l.dialog = nullptr;
  l.formHeight = 0;
  l.fields.clear();
  // Taken by value, so the new row goes into the copy and the shared entity keeps its full layout.
  for (frame::EntityField f : e.fields)
    if (auto at = rowOf.find(f.row); at != rowOf.end()) {
      f.row = at->second;
      l.fields.push_back(f);
    }
  return l;
}

// View, edit and add on the form laid out for the record.
bool journalForm(Runtime& rt, char op, int* lastKey) {
  // Laid out afresh on each call, since the rows depend on the current record and on the tree.
  // Viewing draws the window, waits for a key and hands it back to the caller; the other
  // operations run the form for input.
  const frame::Entity l = laidOut(rt, tjurEntity(rt), op);
  if (op != 'V') return frame::runEntityForm(rt, l, op);
  frame::Window w = frame::entityForm(rt, l, 'V');
  frame::begWindow(rt, w);
  const int k = frame::zInkey(rt, 0.0);
  frame::endWindow(rt, w);
  // The caller may pass no place for the key.
  if (lastKey) *lastKey = k;
  return true;
}

// The delete's question, then the documents that keep the journal.
bool deleteDialog(Runtime& rt, const frame::Entity& e) {
  // The question comes before the search, so a "no" costs no reading of the document tables.
  if (!askDelete(rt, laidOut(rt, e, 'D'))) return false;
  const std::string c = code(rt);
  // Searched in this order, and the first table that still uses the journal ends the delete with
  // its own message.
  struct Check {
    const char* alias;
    const char* progress;
    const char* refusal;
  } checks[] = {
      {"tdoc", "Tipuri de documente", "Tip jurnal existent in Tipuri de documente STERGERE ABANDONATA !"},
      {"tran", "Receptii/intrari", "Jurnal existent in Receptii/intrari STERGERE ABANDONATA !"},
      // Output documents keep their journal as much as receipts do.
      {"fac", "Facturi/Iesiri", "Jurnal existent in Facturi/Iesiri STERGERE ABANDONATA !"},
      {"inc", "Incasari/plati", "Jurnal existent in Incasari/plati STERGERE ABANDONATA !"},
  };
  // Put back on both ways out, since the searches may change the selected work area.
  const int area = xdb::workAreas(rt).currentArea();
  for (const Check& k : checks)
    if (usedByDocuments(rt, k.alias, c, k.progress)) {
      xdb::workAreas(rt).selectArea(area);
      frame::showError(rt, k.refusal);
      return false;
    }
  xdb::workAreas(rt).selectArea(area);
  return true;
}

// Several callbacks capture e by reference, so it must be the entity in the runtime's state; a
// temporary would leave them pointing at nothing.
void build(Runtime& rt, frame::Entity& e) {
  e.alias = "tjur";
  e.prefix = "TJUR";
  e.name = "Jurnal";
  e.existing = "EXISTENT";
  e.title = "TIP JURNAL";
  e.caption = "Tipuri de jurnale";
  e.tables = {"apl", "tdoc"};
  e.keyField = "NRJUR";
  e.nameField = "DENUM";
  e.logText = "Tipuri de jurnale";
  // The two marks are not columns of the table. afterRead derives them from APLIC, and accept
  // turns them back into its letters.
  e.extraVars = {"TJUR_TIPM", "TJUR_TIPC"};
  e.formWidth = 66;
  e.dialog = [](Runtime& rt, char op, int* lastKey) { return journalForm(rt, op, lastKey); };
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  const std::string own = applName(rt);
  frame::EntityField nr{"NRJUR", 1, 15, "Cod jurnal  :", 1, "@!", frame::kKeyField};
  // Refuses an empty code, then for a new journal a code that exists or a bank journal below one
  // with a bank account. A code that passes is stored in the variable, and the fields it does not
  // allow are cleared.
  nr.valid = [&e](Runtime& rt, const Value& v) {
    const std::string c = xb::trimmed(v);
    if (c.empty()) return frame::refuseField(rt, "Cod jurnal vid !");
    if (operation(rt) == 'A') {
      dbf::Table& t = frame::entityTable(rt, e);
      // The search for a duplicate moves the table, so the record is remembered and restored
      // before the answer is used.
      const uint32_t rec = t.recno();
      const bool exists = frame::entitySeek(rt, e, frame::padded(c, 5), nullptr, nullptr);
      frame::entityTable(rt, e).goTo(rec);
      if (exists) return frame::refuseField(rt, "Jurnal EXISTENT !");
      if (isBankJournal(c) && scripts::tjurFatherC(rt, c))
        return frame::refuseField(rt, "Tip jurnal parinte cu contul bancar completat!");
    }
    // Set here because leaf and the "when" conditions of the other fields read the code from this
    // variable; they must see the new one.
    rt.setVar("TJUR_NRJUR", v);
    const bool isLeaf = scripts::tjurUnivel(rt, c);
    // A leaf "MIB01" keeps all three values and a leaf "MV1" loses the bank account. A code with
    // longer codes below it loses the account and the currency as well.
    if (!(isLeaf && isBankJournal(c))) rt.setVar("TJUR_CONTBANCA", str(std::string(29, ' ')));
    if (!isLeaf) {
      rt.setVar("TJUR_CONT", str(std::string(11, ' ')));
      rt.setVar("TJUR_MONEDA", str(std::string(3, ' ')));
    }
    return true;
  };
  // These are the fields that the check above may have cleared.
  nr.dependents = {"CONTBANCA", "CONT", "MONEDA"};
  e.fields.push_back(nr);
  frame::EntityField den{"DENUM", 2, 15, "Denumire    :", 1, "", frame::kNewField};
  den.valid = [](Runtime& rt, const Value& v) {
    return !(v.isString() && xb::alltrim(v.asString()).empty()) ||
           frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
  };
  e.fields.push_back(den);
  frame::EntityField bank{"CONTBANCA", 3, 15, "Cont banca  :", 1, "@!", "4334"};
  bank.when = [](Runtime& rt) { return leaf(rt) && isBankJournal(code(rt)); };
  bank.valid = [](Runtime& rt, const Value& v) {
    const std::string b = xb::trimmed(v);
    // An IBAN begins with letters, so an account that starts with another character is not
    // checked. The cast is needed because isalpha is undefined for negative char values.
    if (!b.empty() && std::isalpha(static_cast<unsigned char>(b[0]))) {
      // The check answers by reference; only a warning: the account is kept as typed.
      auto why = std::make_shared<Value>(Value::string(""));
      rt.callUpward(up::Z_VERIFIBAN, {Value::ref(why), Value::string(b)});
      if (why->isString() && !xb::alltrim(why->asString()).empty()) frame::showWarning(rt, why->asString() + " !", 2);
    }
    return true;
  };
  e.fields.push_back(bank);
  frame::EntityField account{"CONT", 4, 15, "Cont        :", 1, "@!", "4334"};
  // Repeats the layout's conditions, since the row is also present while adding, when the typed
  // code may turn out not to be a leaf.
  account.when = [](Runtime& rt) { return accountShown(rt) && leaf(rt); };
  account.valid = [](Runtime& rt, const Value& v) {
    const std::string a = xb::trimmed(v);
    return a.empty() || accountKnown(rt, a) || frame::refuseField(rt, "Cont inexistent!");
  };
  account.f1 = [](Runtime& rt) { accountList(rt); };
  e.fields.push_back(account);
  frame::EntityField money{"MONEDA", 5, 15, "Moneda      :", 1, "@!", "4334"};
  money.when = [](Runtime& rt) { return leaf(rt); };
  money.valid = [](Runtime& rt, const Value& v) {
    // An empty currency is allowed. The dictionary's name includes its trailing blanks, and the
    // list under F1 passes exactly the same text.
    const std::string m = xb::trimmed(v);
    return m.empty() || dictionaryTerm(rt, "Moneda      ", m) || frame::refuseField(rt, "Moneda inexistenta!");
  };
  money.f1 = [](Runtime& rt) { dictionaryList(rt, "Moneda      "); };
  e.fields.push_back(money);
  const std::string mineLabel = "Tip " + own + ":";
  // A long application name pushes the value to the right: with 12 letters the label takes 17
  // characters and the value begins at column 19 instead of 15.
  frame::EntityField mine{"", 6, std::max(15, int(mineLabel.size()) + 2), mineLabel, 1, "!", "4334", markValid};
  mine.var = "TJUR_TIPM";
  e.fields.push_back(mine);
  // When the program's own code is "C", the mark above already stands for that letter, and a
  // second field would set the same one.
  if (applCode(rt) != "C") {
    frame::EntityField acc{"", 7, 15, "Tip contabil:", 1, "!", "4334", markValid};
    acc.var = "TJUR_TIPC";
    e.fields.push_back(acc);
  }
  frame::EntityField others1{"", 8, 15, "Alte apl.   :", 1};
  others1.shown = [](Runtime& rt) { return str(otherApplications(rt, 0)); };
  e.fields.push_back(others1);
  frame::EntityField others2{"", 9, 15};
  others2.shown = [](Runtime& rt) { return str(otherApplications(rt, 1)); };
  e.fields.push_back(others2);
  frame::EntityField source{"", 10, 15, "Sursa       :", 1};
  source.shown = [](Runtime& rt) {
    const bool acc = usedBy(trimmedVar(rt, "TJUR_APLIC"), "C");
    return str(frame::padded(acc ? trimmedVar(rt, "TJUR_ICATFIS") : "", 20));
  };
  e.fields.push_back(source);
  frame::EntityField from{"", 11, 15, "Aplicatia:", 1};
  // Code, arrow and name in one text; blank when APLIC has no "C", in which case laidOut leaves
  // the row out as well.
  from.shown = [](Runtime& rt) {
    const bool acc = usedBy(trimmedVar(rt, "TJUR_APLIC"), "C");
    return str(frame::padded(acc ? trimmedVar(rt, "TJUR_IAPLCOD") + " --> " + trimmedVar(rt, "TJUR_IAPLNAM") : "", 20));
  };
  e.fields.push_back(from);
  e.fields.push_back({"REZ", 12, 15, "Rezervat    :", 1, "", frame::kDisplayField});
  e.afterRead = [](Runtime& rt) {
    const std::string aplic = trimmedVar(rt, "TJUR_APLIC");
    rt.setVar("TJUR_TIPM", str(usedBy(aplic, applCode(rt)) ? "D" : "N"));
    rt.setVar("TJUR_TIPC", str(usedBy(aplic, "C") ? "D" : "N"));
  };
  // A copy keeps the values of the journal it was made from. A new one starts as used by this
  // application alone and not reserved.
  e.init = [](Runtime& rt, bool copy) {
    if (copy) return;
    rt.setVar("TJUR_TIPM", str("D"));
    rt.setVar("TJUR_TIPC", str("N"));
    rt.setVar("TJUR_APLIC", str(frame::padded(applCode(rt), 10)));
    rt.setVar("TJUR_REZ", str("N"));
  };
  // The marks become the application codes of APLIC.
  e.accept = [](Runtime& rt) {
    // Without a string in the variable the work starts from ten blanks, meaning no application.
    Value a = rt.getVarOr("TJUR_APLIC");
    std::string aplic = a.isString() ? a.asString() : std::string(10, ' ');
    aplic = withApplication(aplic, applCode(rt), xb::upper(trimmedVar(rt, "TJUR_TIPM")) == "D");
    // Skipped for "C", where both marks stand for the same letter: a new journal has "D" in the
    // first and "N" in the second, so this step would undo the one above.
    if (applCode(rt) != "C") aplic = withApplication(aplic, "C", xb::upper(trimmedVar(rt, "TJUR_TIPC")) == "D");
    rt.setVar("TJUR_APLIC", str(frame::padded(aplic, 10)));
    return true;
  };
  // A journal with a bank account is saved under the whole table's lock.
  e.relLock = [](Runtime& rt) { return !filled(rt, "TJUR_CONTBANCA") || frame::filLock(rt, Value()); };
  // The returned text is the refusal, and an empty one lets the save go on. For an edited journal
  // the leaf test is repeated because longer codes may have been added below it since the form was
  // checked.
  e.saveCheck = [](Runtime& rt) -> std::string {
    if (operation(rt) == 'A') return addRefusal(rt);
    if (filled(rt, "TJUR_CONTBANCA") && !leaf(rt)) return "Cont bancar completat, tip jurnal nu este de ultimul nivel!";
    return "";
  };
  // Restricts deletion alone: either of the two reservation tests is enough to refuse it.
  e.allowed = [](Runtime& rt, char op) {
    if (op != 'D' || !(scripts::tjurRez1(rt) || scripts::tjurRez2(rt))) return true;
    frame::showError(rt, "Tip jurnalul este rezervat. STERGERE ABANDONATA !");
    return false;
  };
  using frame::EntityColumn;
  using frame::Match;
  e.columns = {{"Jurn.", "NRJUR", "", "", Match::Begins, 1},
               {frame::padded("Denumire", 30), "DENUM", "", "", Match::Contains},
               {frame::padded("Cont Banca", 29), "CONTBANCA", "", "", Match::Contains}};
  // "$" is the xBase test for one text inside another, so the mark is "D" when the application's
  // letter occurs anywhere in APLIC.
  const std::string mark = "'" + applCode(rt) + "' $ APLIC";
  EntityColumn mineCol{own.substr(0, std::min<size_t>(5, own.size())), "IF(" + mark + ", 'D', 'N')", "", "",
                       Match::Begins};
  // The list starts with the journals marked for this application; the others appear once the
  // filter is changed.
  mineCol.filter = "D";
  e.columns.push_back(mineCol);
  if (applCode(rt) != "C") e.columns.push_back({"ZPLOK", "IF('C' $ APLIC, 'D', 'N')", "", "", Match::Begins});
  e.print = [](Runtime& rt) { listJournals(rt); };
  e.commands = {frame::viewCommand(e),
                frame::editCommand(e),
                {"Adaugare", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }, {}, false},
                {"Stergere",
                 [&e](Runtime& rt) {
                   // The delete's dialog is set on a copy, so viewing, editing and adding keep
                   // journalForm.
                   frame::Entity d = e;
                   d.dialog = [&e](Runtime& rt, char, int*) { return deleteDialog(rt, e); };
                   frame::entityDelete(rt, d);
                 }},
                frame::printCommand(e),
                frame::leaveCommand()};
  // Relies on the leave command being last in the list above; a command added after it would get
  // this text instead.
  e.commands.back().text = "Esc-revenire";
}

}  // namespace

// Built on first use and then shared. The flag is set before build runs, so a call made from
// within it would get the entity as far as it is filled and not start again.
const frame::Entity& tjurEntity(Runtime& rt) {
  TjurState& s = rt.state<TjurState>();
  if (!s.built) {
    s.built = true;
    build(rt, s.e);
  }
  return s.e;
}

bool opTjur(Runtime& rt, const std::string& mode) {
  const frame::Entity& e = tjurEntity(rt);
  // The chart of accounts is added to a copy, otherwise each opening would append "cont" once more
  // to the shared entity's tables. The view and the browse still run on the shared one.
  frame::Entity withChart = e;
  if (linkChart(rt)) withChart.tables.push_back("cont");
  return frame::entityOpen(rt, withChart, [&](Runtime& rt) {
    if (xb::upper(mode) == "V")
      frame::entityView(rt, e);
    else
      frame::entityBrowse(rt, e);
  });
}

bool hlpTjur(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const Value& filter) {
  frame::PickList p;
  p.alias = "tjur";
  p.title = "Tipuri de jurnale";
  p.columns = {{"Jurn.", "NRJUR", "", frame::kPrefixMatch, num(1)}, {frame::padded("Denumire", 30), "DENUM"}};
  p.codeField = "NRJUR";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  // Both are needed: the caller's request and the user's confirm setting.
  p.enter = enterMode.isLogical() && enterMode.asBool() && rt.settings.confirm;
  // The block is evaluated for each row tested, and the row stays when it answers "D" in either
  // case. A filter that is not a block is ignored.
  if (filter.isBlock()) {
    Value blk = filter;
    p.where = [&rt, blk](dbf::Table&) {
      Value v = rt.evalBlock(blk, {});
      return v.isString() && xb::upper(xb::trimmed(v.asString())) == "D";
    };
  }
  // The list opens near what the user has already typed in the active field; with no active field
  // or a value that is not a string it opens at the top.
  std::string from;
  if (con::GetPtr g = con::readState(rt).active)
    if (Value v = g->varGet(); v.isString()) from = v.asString();
  p.position = [from](dbf::Table& t) {
    if (t.indexCount() >= 1 && !xb::alltrim(from).empty())
      t.seek(std::string(xb::rtrim(from)), true);
    else
      t.goTop();
  };
  // Its one operation, also under F10.
  p.keys = {{con::key::alt_char('V'), "Alt V      - Vizualizare jurnal",
             [](Runtime& rt) { frame::entityView(rt, tjurEntity(rt)); }}};
  return frame::pickFrom(rt, p);
}

bool hlpTjurSel(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& start,
                const std::string& current) {
  // The first limits the list to codes that begin with it, the second is the journal to stand on
  // at opening.
  const std::string s(xb::alltrim(start)), c(xb::rtrim(current));
  // The leaves are found before the list opens: the level column's value may not move its table.
  Runtime::PrivateFrame privates(rt);
  Value leaves = Value::newArray();
  // Noted while the table is open here, because the choice of order is made after this block has
  // ended.
  bool familyOrder = false;
  {
    frame::OpenTables tables(rt);
    if (!tables.use("tjur")) return false;
    if (dbf::Table* t = frame::tableOf(rt, "tjur")) {
      familyOrder = t->indexCount() >= 4;
      for (t->goTop(); !t->eof(); t->skip(1)) {
        const std::string nr(xb::alltrim(text(*t, "NRJUR")));
        // The comparison covers the length of the start text: with "MI" the code "MIB1" stays and
        // "MV" does not, and an empty start lets every code through. The codes are kept as text
        // and do not depend on the table's position.
        if (nr.compare(0, s.size(), s) == 0 && scripts::tjurUnivel(rt, nr)) leaves.arrayPtr()->items.push_back(str(nr));
      }
    }
  }
  // The level column names this variable inside its expression text, so it must exist until
  // pickFrom has returned; the private frame above holds it that long.
  rt.declarePrivate("TJURSEL_LEAVES", leaves);
  frame::PickList p;
  p.alias = "tjur";
  p.title = "Selectare jurnal/familie de jurnale";
  // The "==" in the expression matters: xBase "=" can match on the beginning alone, and a family
  // such as "MIB" could then pass for a leaf.
  frame::PickColumn level{"Nivel jurnal",
                          "IF(ASCAN(TJURSEL_LEAVES, {|x| x == TRIM(NRJUR)}) > 0, 'Jurnal      ', 'Familie     ')", "",
                          "{|v, f| LEFT(UPPER(v), LEN(f)) == f}"};
  // Only leaves at first; the filter "F" shows the families.
  level.filter = "J";
  level.f1 = [](Runtime& rt) {
    // The value of each choice is the first letter of the column's text, which is what the filter
    // block compares.
    auto choice = [](const char* text, const char* value, char shortcut) {
      return frame::arrayOf({str(text), str(value), Value(), Value::integer(shortcut)});
    };
    frame::pickFromList(rt, Value(), Value(), Value(), str("Nivel jurnal ?"),
                        frame::arrayOf({choice(" Familie de jurnale", "F", 'f'), choice(" Jurnal", "J", 'j')}));
  };
  p.columns = {{"Jurn.", "NRJUR", "", frame::kPrefixMatch, num(1)}, {frame::padded("Denumire", 30), "DENUM"}, level};
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  p.typeChoice = false;
  // The installation's catalogue may give the list an order of its own (the
  // fourth), whose key begins with the code; otherwise the code order.
  if (familyOrder) p.order = 4;
  p.where = [s](dbf::Table& t) { return text(t, "NRJUR").compare(0, s.size(), s) == 0; };
  // Tries the current journal exactly, then the first code from the start text on, and last the
  // top of the table. An empty current code skips the first try.
  p.position = [s, c](dbf::Table& t) {
    if (t.indexCount() < 1) return;
    if (c.empty() || !t.seek(c, false)) t.seek(s, true);
    if (t.eof()) t.goTop();
  };
  // 0 means nothing was chosen. The number is taken inside the callback, while the list still
  // stands on the chosen row.
  uint32_t chosen = 0;
  p.chosen = [&chosen](dbf::Table& t) { chosen = t.recno(); };
  const bool ok = frame::pickFrom(rt, p);
  // On success the caller finds its journal table standing on the chosen record, provided it has
  // that table open.
  if (ok && chosen)
    if (dbf::Table* t = frame::tableOf(rt, "tjur")) t->goTo(chosen);
  return ok;
}

}  // namespace typescreens
