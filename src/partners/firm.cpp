// The firms on the entity pattern: one entity per form mode (the firm, its
// notes, its bank accounts), sharing the table, the checks, the related
// locality and the tables that refer to a firm.
#include "frame/fields.h"
#include "output/countedlist.h"
#include "partners/firm.h"

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/keys.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "console/console.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "partners/codes.h"
#include "partners/dict.h"
#include "partners/fields.h"
#include "partners/persons.h"
#include "partners/places.h"
#include "partners/screens.h"
#include "scripts/gcmd.h"
#include "services/numbers.h"
#include "shell/operations/operations.h"
#include "shell/params.h"
#include "shell/www.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// The heading of the name column of the browse and the pick lists.
constexpr const char* kFirmName = "           Initiale           ";

// The blanks are part of the value: both texts are 12 characters, the width of a rubric, because a
// term is appended directly to form a dictionary key.
const std::string kTipFirma = "Tip firma   ";
const std::string kMoneda = "Moneda      ";

// Kept once per runtime and filled by firms(). Blocks of the three entities hold references to the
// firm entity, the copies in notes and banks included, so this object must stay where it is once
// built.
struct FirmState {
  frame::Entity firm, notes, banks;
  bool built = false;
  int vfirm = -1;  // the general command VFIRM exists (-1: not looked up yet)
  int view = 1;    // the browse's view (Fereastra)
};

// A missing variable and one that is not a string both read as an empty text.
std::string var(Runtime& rt, const std::string& name) {
  Value v = rt.getVarOr(name);
  return v.isString() ? v.asString() : std::string();
}

// The groups of bank accounts the table has: "" for the main one, then "2", "3", "4".
std::vector<std::string> accountGroups(Runtime& rt) {
  std::vector<std::string> g;
  dbf::Table* t = frame::tableOf(rt, "firm");
  if (!t) return g;
  for (const char* n : {"", "2", "3", "4"}) {
    const std::string s(n);
    // A group counts only when its three fields all exist: a table with BANCA2 and CONT2 but no
    // MONEDA2 offers the main account alone. When the table is not open the list is empty.
    if (hasField(*t, "BANCA" + s) && hasField(*t, "CONT" + s) && hasField(*t, "MONEDA" + s)) g.push_back(s);
  }
  return g;
}

// The fiscal-code searches use order 4, so this confirms that the fourth index really starts with
// COD1. The character after the name is tested too: "COD1" and "cod1+COD" pass, "COD10" and
// "COD1_X" do not. Callers fall back to reading the table through when the answer is false.
bool hasFiscalIndex(dbf::Table& t) {
  if (t.indexCount() < 4) return false;
  std::string k = t.index(4).info().keyExpr;
  for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (k.rfind("COD1", 0) != 0) return false;
  return k.size() == 4 || !(std::isalnum(static_cast<unsigned char>(k[4])) || k[4] == '_');
}

// Decides whether the name column is searched from its beginning through order 2 or anywhere in
// the name without an index. The default is ordered.
bool nameOrdered(Runtime& rt) { return shell::xparamGdaNu(rt, "FIRME", "ORDINE_DENUM", Value::logical(true)); }

// The account check: an account beginning with a letter is an IBAN.
bool accountValid(Runtime& rt, const Value& v) {
  // An IBAN that fails the check brings a warning, yet the field is accepted; an account beginning
  // with a digit is not examined at all.
  const std::string a(xb::alltrim(v.isString() ? v.asString() : ""));
  if (!a.empty() && std::isalpha(static_cast<unsigned char>(a[0]))) {
    const std::string m = verifIban(a);
    if (!m.empty()) frame::showWarning(rt, m + " !", 2.0);
  }
  return true;
}

bool currencyValid(Runtime& rt, const Value& v) {
  const std::string c(xb::alltrim(v.isString() ? v.asString() : ""));
  // A blank currency is allowed. The code is padded to 3 characters so that a short one does not
  // match by its beginning: "EU" is looked up as "EU" and a blank, which "EUR" does not satisfy.
  if (c.empty() || vfDict(rt, kMoneda + frame::padded(c, 3), nullptr, nullptr)) return true;
  return frame::refuseField(rt, "Moneda inexistenta!");
}

// Opens helpDict at its default place. The first .T. stands for an enter block that types the
// trimmed term and Enter, the second has the field cleared beforehand. The empty term makes the
// list start from what the field holds.
void dictList(Runtime& rt, const std::string& rubric) {
  if (frame::slotOf(rt, "dict") <= 0) return;
  helpDict(rt, frame::arrayOf(
                   {Value(), Value(), Value(), Value::logical(true), str(rubric), str(""), Value::logical(true)}));
}

// Whether the installation checks firms (the main procedure's ZCIF variables exist).
bool checksFirms(Runtime& rt) { return !rt.getVarOr("ZCIF_CIF").isNil() && !rt.getVarOr("ZCIF_DATA").isNil(); }

// The browse's commands leave no firm check behind them: each return to the
// menu clears the code, fiscal code and date a command may have set.
void resetChecksAfter(std::vector<frame::EntityCommand>& commands) {
  // Goes down into the submenus, so that an action at whatever depth is wrapped. It must be given
  // a copy of the commands: wrapping the shared ones would add another layer at each browse.
  for (frame::EntityCommand& c : commands) {
    if (c.action)
      c.action = [run = c.action](Runtime& rt) {
        run(rt);
        for (const char* v : {"ZCIF_COD", "ZCIF_CIF", "ZCIF_DATA"})
          if (!rt.getVarOr(v).isNil()) rt.setVar(v, str(""));
      };
    resetChecksAfter(c.items);
  }
}

// F1 on an account: the linked chart's pick list, when the installation has
// one; a form field takes the account and Enter, a column filter the account.
void chartList(Runtime& rt, bool enter) {
  // The last argument tells the list whether to send Enter after the account: a form field wants
  // it, a column filter does not.
  if (frame::slotOf(rt, "cont") > 0) rt.callUpward("HLP_CONT", {num(6), Value(), Value(), Value::logical(enter)});
}
void chartListEnter(Runtime& rt) { chartList(rt, true); }
void chartListFilter(Runtime& rt) { chartList(rt, false); }

// The firm check of the general command "ZCIF" on the current record, or
// from a form on the form's values; withCode names the firm too.
void firmCheck(Runtime& rt, bool withCode, bool fromForm = false) {
  // Passes the firm to the general command through the ZCIF variables and clears them afterwards,
  // so that the next check does not start from this firm's data. Where firms are not checked it
  // only beeps.
  if (!checksFirms(rt)) {
    frame::beepKey(rt);
    return;
  }
  std::string code, cif;
  // In a form the values being typed are still in the FIRM_ variables and not in the table, so
  // they are read from there.
  if (fromForm) {
    code = var(rt, "FIRM_COD");
    cif = var(rt, "FIRM_COD1");
  } else {
    dbf::Table* t = frame::tableOf(rt, "firm");
    if (!t) return;
    code = frame::fieldText(*t, "COD");
    cif = frame::fieldText(*t, "COD1");
  }
  if (withCode) rt.setVar("ZCIF_COD", str(code));
  rt.setVar("ZCIF_CIF", str(cif));
  scripts::gcmdExec(rt, "ZCIF");
  rt.setVar("ZCIF_COD", str(""));
  rt.setVar("ZCIF_CIF", str(""));
}

// The acceptance of the firm form.
bool acceptFirm(Runtime& rt) {
  // Runs three checks in turn. A doubtful fiscal code can be kept by the user, a missing locality
  // only warns, and the installation's own command can refuse the firm. False means that the form
  // is not accepted.
  FirmState& s = rt.state<FirmState>();
  CifCheck c = valCifCif(rt, var(rt, "FIRM_COD1"), var(rt, "FIRM_LOCALITATE"));
  if (!c.valid()) {
    frame::beepKey(rt);
    std::string answer = "D";
    // Answering "D" puts the cursor back on the fiscal code and refuses; any other outcome of the
    // question lets the acceptance go on with the code as typed.
    if (frame::askQuestion(rt, c.message + ", corectati ? [D,N]:", "DN", answer) && xb::upper(answer) == "D") {
      frame::resumeAt(rt, "COD1");
      return false;
    }
  }
  if (xb::alltrim(var(rt, "FIRM_LOCALITATE")).empty()) frame::showWarning(rt, "Localitatea nu este completata !", 2.0);
  Value supl = rt.getVarOr("Z_CAMPSUPL");
  if (supl.isLogical() && supl.asBool()) {
    // The presence of the command is looked up at the first acceptance that needs it and
    // remembered, as 1 or 0, for the life of the runtime.
    if (s.vfirm < 0) s.vfirm = scripts::gcmdListed(rt, "VFIRM") ? 1 : 0;
    if (s.vfirm == 1) {
      Runtime::PrivateFrame privates(rt);
      // The command answers through this variable. It starts as .T., so a command that leaves it
      // alone accepts the firm; .F., a value that is not logical or a command that did not run
      // refuses it.
      rt.declarePrivate("XRETURN", Value::logical(true));
      const bool ran = scripts::gcmdExec(rt, "VFIRM");
      Value r = rt.getVarOr("XRETURN");
      if (!ran || !(r.isLogical() && r.asBool())) return false;
    }
  }
  return true;
}

// Mode 'F' gives the full, editable form. For the notes and bank-account forms the same identity
// fields are added for display, and the contact rows are left out to make room for those forms'
// own part.
void addFirmFields(frame::Entity& e, char mode) {
  // Status strings by role: the identity fields must be entered when adding.
  const bool main = mode == 'F';
  const char* identity = main ? frame::kNewField : frame::kDisplayField;
  const char* other = main ? "4334" : frame::kDisplayField;
  auto& f = e.fields;
  f.push_back({"COD", 0, 6, "Cod:", 1, "@!", frame::kKeyField});
  frame::EntityField name{"INITIALE", 0, 25, "Initiale:", 15, "@!", identity};
  // A name of blanks only is refused.
  name.valid = [](Runtime& rt, const Value& v) {
    return !xb::trimmed(v).empty() || frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
  };
  f.push_back(name);
  frame::EntityField tip{"TIP", 0, 68, "Tip:", 63, "@!", other};
  tip.f1 = [](Runtime& rt) { dictList(rt, kTipFirma); };
  f.push_back(tip);
  f.push_back({"DENUM", 1, 17, "Denumire lunga:", 1, "", other});
  frame::EntityField cif{"COD1", 2, 17, "CIF/CNP/NIF/0:", 1, "@!", identity};
  // Stores the code without blanks and padded to 15 characters, the width fiscalCodeHolder
  // compares: "RO 123 456" is kept as "RO123456" and 7 blanks. A code held by another firm only
  // brings a warning, so duplicates remain possible.
  cif.valid = [](Runtime& rt, const Value& v) {
    const std::string code = withoutBlanks(v.isString() ? v.asString() : "");
    rt.setVar("FIRM_COD1", str(frame::padded(code, 15)));
    dbf::Table* t = frame::tableOf(rt, "firm");
    // When a firm is edited its own record is left out of the search, otherwise it would be
    // reported as its own duplicate. A new firm has no record yet, and 0 excludes none.
    const uint32_t self = currentOp(rt) == 'A' || !t ? 0 : t->recno();
    const std::string holder = fiscalCodeHolder(rt, code, self);
    if (!holder.empty())
      frame::showWarning(rt, "Cod identificare fiscala referit de: " + xb::trimmed(holder) + " !", 2.0);
    return true;
  };
  f.push_back(cif);
  f.push_back({"COD2", 2, 52, "Nr.Reg.Com.:", 38, "@!", other});
  frame::EntityField receivable{"CONTDB", 3, 17, "Cont creanta:", 1, "", other};
  receivable.f1 = chartListEnter;
  f.push_back(receivable);
  frame::EntityField payable{"CONTCR", 3, 52, "Cont datorie:", 38, "", other};
  payable.f1 = chartListEnter;
  f.push_back(payable);
  frame::EntityField loc{"LOCALITATE", 5, 17, "Localitatea:", 1, "!XXXXXXXXXXXXXXXXXXX", identity};
  loc.valid = localityField("FIRM");
  loc.f1 = [](Runtime& rt) { hlpLoc(rt, Value(), Value(), Value(), Value::logical(true)); };
  // Names the fields that follow from the locality. "COUNTRY" is the id given to the computed line
  // below, which has no field name of its own to be called by.
  loc.dependents = {"COUNTRY", "CODPOSTAL"};
  f.push_back(loc);
  frame::EntityField country{"", 5, 38};
  country.id = "COUNTRY";
  country.shown = [](Runtime& rt) { return str(countryLine(rt, var(rt, "FIRM_LOCALITATE"))); };
  f.push_back(country);
  f.push_back({"ADRS1", 6, 17, "Adresa sediu:", 1, "", other});
  f.push_back({"ADRS2", 7, 17, "", 1, "", other});
  // From here on only the firm's own form is served. The single bank and account shown are those
  // of the main group.
  if (main) {
    f.push_back({"ADRP1", 8, 17, "Adresa postala:", 1, "", other});
    f.push_back({"ADRP2", 9, 17, "", 1, "", other});
    f.push_back({"CODPOSTAL", 9, 71, "Cod postal:", 59, "", other});
    f.push_back({"TEL1", 11, 8, "Tel.:", 1, "", other});
    f.push_back({"TEL2", 11, 30, "sau", 26, "", other});
    f.push_back({"FAX", 11, 63, "Fax:", 58, "", other});
    f.push_back({"TELEX", 12, 8, "E-mail:", 1, "", other});
    f.push_back({"WEB", 13, 8, "Web:", 1, "", other});
    f.push_back({"BANCA", 14, 8, "Banca:", 1, "", other});
    frame::EntityField cont{"CONT", 14, 49, "Cont:", 43, "@!", other};
    cont.valid = accountValid;
    f.push_back(cont);
  }
}

// The rows of the bank-account form, for the groups the table has.
void addBankFields(Runtime& rt, frame::Entity& e) {
  // The table may be closed here; then there are no groups, and the heading is the only row.
  dbf::Table* t = frame::tableOf(rt, "firm");
  e.fields.push_back({"", 9, 0, "Banca                               Cont /Cont TVA                 Moneda", 1});
  // The number shown counts the rows, not the field suffix: if the table has groups "" and "3"
  // only, the second one appears as "2.".
  int row = 10, n = 1;
  for (const std::string& g : accountGroups(rt)) {
    e.fields.push_back({"BANCA" + g, row, 4, std::to_string(n) + ".", 1, "", "4334"});
    frame::EntityField cont{"CONT" + g, row, 40, "", 1, "@!", "4334"};
    cont.valid = accountValid;
    e.fields.push_back(cont);
    frame::EntityField cur{"MONEDA" + g, row, 71, "", 1, "@!", "4334"};
    cur.valid = currencyValid;
    cur.f1 = [](Runtime& rt) { dictList(rt, kMoneda); };
    e.fields.push_back(cur);
    ++row;
    // The VAT account takes a row of its own under its bank. Two groups fill rows 10 and 11
    // without these fields, and rows 10 to 13 when both have them.
    if (t && hasField(*t, "CTVA" + g)) {
      frame::EntityField vat{"CTVA" + g, row, 40, "", 1, "@!", "4334"};
      vat.valid = accountValid;
      e.fields.push_back(vat);
      ++row;
    }
    ++n;
  }
}

// Padded to the 7 characters of a firm code, because the references compare it with whole fields:
// "123" would not equal "123" and 4 blanks.
std::string firmKey(Runtime& rt) { return frame::padded(var(rt, "FIRM_COD"), 7); }

// The views of one firm by form mode: "F" the firm, "O" its notes, "B" its
// bank accounts, "W" its web page.
void viewFirm(Runtime& rt, char m) {
  // The web page needs neither form nor buffer, so it is dealt with first. A missing table or a
  // blank address ends in a beep.
  if (m == 'W') {
    dbf::Table* t = frame::tableOf(rt, "firm");
    const std::string web = t ? xb::trimmed(frame::fieldText(*t, "WEB")) : "";
    if (web.empty())
      frame::beepKey(rt);
    else
      shell::wwwRund(rt, web);
    return;
  }
  const frame::Entity& x = firmEntity(rt, m);
  if (m == 'O') {
    // The buffer has to exist before entityRead fills it and to last until the window is closed.
    // The access test lies between, so a refused user gets no window, and the buffer is dropped on
    // return.
    frame::EntityBuffer buffer(rt, x, 'V');
    if (!screenAccess(rt, str("V"))) return;
    frame::entityRead(rt, x);
    frame::Window w = frame::entityForm(rt, x, 'V');
    frame::begWindow(rt, w);
    editNotes(rt, x, {11, 1, x.formHeight - 14, 50}, false);
    frame::endWindow(rt, w);
    return;
  }
  frame::entityView(rt, x);
}

// Only the notes are handled here; the other modes go to the pattern's edit. The result is true
// when the record was really written.
bool editFirm(Runtime& rt, char m) {
  const frame::Entity& x = firmEntity(rt, m);
  if (m != 'O') return frame::entityEdit(rt, x);
  frame::EntityBuffer buffer(rt, x, 'E');
  if (!screenAccess(rt, str("E"))) return false;
  frame::entityRead(rt, x);
  // The form is drawn as a view even though the notes are edited: the identity fields above them
  // are for display, and only the notes take input.
  frame::Window w = frame::entityForm(rt, x, 'V');
  frame::begWindow(rt, w);
  const bool changed = editNotes(rt, x, {11, 1, x.formHeight - 14, 50}, true);
  std::string answer = "D";
  // Unchanged notes end without a question. A change is written only after the answer "D", which
  // is offered as the default.
  const bool save = changed && frame::askQuestion(rt, "Salvati ? [D/N] : ", "DN", answer) && xb::upper(answer) == "D";
  frame::endWindow(rt, w);
  // The buffer is still alive at this point, and the save needs it; the window has already been
  // closed.
  return save && frame::entitySaveEdit(rt, x);
}

// The views of the browse, by the first column they show.
const char* const kViews[] = {" Cod       ", "  Cod fiscal", "  Coduri    ", "  Campuri suplimentare"};

// Builds the columns of one view of the browse, numbered from 1 in the order of kViews. The last
// number of most columns is the index that serves them: 1 for the code, 2 for the name, 3 for the
// locality, 4 for the fiscal code, and -1 for none.
std::vector<frame::EntityColumn> firmColumns(Runtime& rt, int view) {
  using frame::Match;
  const bool ordered = nameOrdered(rt);
  const frame::EntityColumn code{"  Cod  ", "COD", "", "", Match::Begins, 1};
  // With names ordered, a search follows index 2 and matches from the beginning; otherwise it
  // looks anywhere in the name and has no index to use.
  const frame::EntityColumn name{kFirmName,       "INITIALE", "", "", ordered ? Match::Begins : Match::Contains,
                                 ordered ? 2 : -1};
  const frame::EntityColumn kind{
      "   Tip    ", "TIP", "", "", Match::Contains, -1, [](Runtime& rt) { dictList(rt, kTipFirma); }};
  const frame::EntityColumn reg{"  Nr.Reg.Com   ", "COD2", "", "", Match::Begins};
  // The filter variants of the lists are used here, because a column filter takes the bare value
  // without an Enter.
  const frame::EntityColumn receivable{"Cont creanta", "CONTDB", "", "", Match::Begins, -1, chartListFilter};
  const frame::EntityColumn payable{"Cont datorie", "CONTCR", "", "", Match::Begins, -1, chartListFilter};
  const frame::EntityColumn fiscal{"   Cod fiscal  ", "COD1", "", "", Match::Begins, 4};
  const frame::EntityColumn locality{
      "     Localitate     ", "LOCALITATE", "!XXXXXXXXXXXXXXXXXXX", "C", Match::Begins, 3, [](Runtime& rt) {
        hlpLoc(rt, Value(), Value(), Value(), Value::logical(false));
      }};
  switch (view) {
    case 2:
      return {fiscal, name, code, locality};
    case 3:
      return {code, kind, fiscal, reg, receivable, payable};
    case 4:
      // The firm's own columns give way to the supplementary ones: the kind first, the name last.
      return frame::supplementaryView(rt, firmEntity(rt), {code, name, fiscal, locality, kind}, {0, 4, 3, 2, 1});
    // View 1, and whatever number is not listed above.
    default:
      return {code, name, kind, locality};
  }
}

// Fills the firm entity first, copies it into the notes and the bank accounts, then replaces what
// differs. What is assigned to the firm after the copy, such as the commands and the print, does
// not reach the other two unless it is copied at the end.
void buildFirms(Runtime& rt, FirmState& s) {
  frame::Entity& e = s.firm;
  e.alias = "firm";
  e.prefix = "FIRM";
  e.name = "Firma";
  e.title = "FIRMA";
  e.caption = "Firme";
  e.tables = {"jud", "loc", "tari", "dict", "cont"};
  e.keyField = "COD";
  e.nameField = "INITIALE";
  e.logText = "Firme";
  // Variables beyond the table's own fields. Several of them, such as LOC_NB_UPD, FIRM_LOCV and
  // the account arrays, are filled by afterRead.
  e.extraVars = {"FIRM_CS",    "FIRM_B123",  "FIRM_C123",  "FIRM_T123",  "FIRM_M123",
                 "FIRM_WMEMO", "FIRM_PCOD1", "LOC_NB_UPD", "TARI_DENUM", "FIRM_LOCV"};
  e.formWidth = 80;
  e.formHeight = 19;
  e.access = [](Runtime& rt, const Value& op) { return screenAccess(rt, op); };
  addFirmFields(e, 'F');
  e.supplementary = partnerSupplementary(16);
  e.accept = acceptFirm;
  // The forms check the firm they show (the code is not yet the firm's when
  // adding, nor any more when deleting) and run the installation's operations.
  e.formKeys = [](Runtime& rt, frame::Window& w, char op) {
    // The key exists only where firms are checked. The operation letter is captured because it
    // decides whether the code is passed along with the fiscal code.
    if (checksFirms(rt))
      frame::setKey(w.funcKeys(),
                    frame::newKey(key::F3, "F3         - Verificare firma", frame::nativeBlock(rt, [op](Runtime& rt) {
                                    firmCheck(rt, op != 'A' && op != 'D', true);
                                    return Value();
                                  })));
    formOperationsKey(rt, w, "firm");
  };
  e.afterRead = [](Runtime& rt) {
    // The version stays 0 for a blank locality. It goes to LOC_NB_UPD, the variable the related
    // entry below names for the locality, and FIRM_LOCV keeps the locality as it was read.
    int version = 0;
    if (!xb::alltrim(var(rt, "FIRM_LOCALITATE")).empty()) vfLoc(rt, var(rt, "FIRM_LOCALITATE"), &version);
    rt.setVar("LOC_NB_UPD", num(version));
    rt.setVar("FIRM_LOCV", str(var(rt, "FIRM_LOCALITATE")));
    // The further bank accounts as scripts read them.
    Value b = Value::newArray(3), c = Value::newArray(3), t = Value::newArray(3), m = Value::newArray(3);
    // Groups 2 to 4 land in elements 1 to 3, so FIRM_BANCA2 becomes element 1 of FIRM_B123. A
    // group the table lacks contributes whatever getVarOr gives for a missing variable.
    for (int n = 2; n <= 4; ++n) {
      const std::string g = std::to_string(n);
      frame::setElement(b, size_t(n - 1), rt.getVarOr("FIRM_BANCA" + g));
      frame::setElement(c, size_t(n - 1), rt.getVarOr("FIRM_CONT" + g));
      frame::setElement(t, size_t(n - 1), rt.getVarOr("FIRM_CTVA" + g));
      frame::setElement(m, size_t(n - 1), rt.getVarOr("FIRM_MONEDA" + g));
    }
    rt.setVar("FIRM_B123", b);
    rt.setVar("FIRM_C123", c);
    rt.setVar("FIRM_T123", t);
    rt.setVar("FIRM_M123", m);
  };
  e.init = [&e](Runtime& rt, bool copy) {
    // A copy has its head office address and its notes blanked and gets no proposed code here; a
    // new firm gets the next free code.
    if (copy) {
      for (const char* f : {"ADRS1", "ADRS2"}) frame::Buffer(rt, e).put(f, str(std::string(40, ' ')));
      frame::Buffer(rt, e).put("OBS", str(""));
      return;
    }
    frame::Buffer(rt, e).put("COD", str(nextCode(rt, e, "COD")));
    frame::Buffer(rt, e).put("OBS", str(""));
  };
  e.related = {{"loc", [](Runtime& rt) { return frame::padded(var(rt, "FIRM_LOCALITATE"), 20); }, "LOC_NB_UPD"}};
  e.references = documentReferences('F', [](Runtime& rt) { return var(rt, "FIRM_COD"); });
  e.references.push_back({"per", "Persoane", "Persoane", 3, firmKey, {}, "CODFIRMA"});
  // Makes the test for tables searched record by record. The field name is captured as a pointer,
  // so it must be a literal or something else that lasts as long as the entity.
  auto scanned = [](const char* field) {
    return [field](Runtime& rt, dbf::Table& t) { return frame::fieldText(t, field) == firmKey(rt); };
  };
  e.references.push_back({"dcm", "Documente", "Documente", 0, {}, scanned("FIRMA")});
  e.references.push_back({"reg", "Registrul de I/E", "Registrul de I/E", 0, {}, scanned("FIRMA")});

  e.columns = firmColumns(rt, 1);
  // The browse opens on the name column, the second of view 1.
  e.startColumn = 2;
  e.browseKeys = {
      {key::F3, "F3         - Verificare firma", [](Runtime& rt, const Value&) { firmCheck(rt, true); }, false, false},
      userOperationsKey("firm"),
      nameOrderKey(kFirmName, 2)};

  // The notes and bank-account forms show the firm's identity above their own part.
  frame::Entity& o = s.notes;
  // Copied at this point to take over the variables, the initial values and the references; the
  // fields are then built anew for display.
  o = e;
  o.fields.clear();
  addFirmFields(o, 'O');
  o.fields.push_back({"", 10, 0, "Observatii:", 1});
  // The form reaches down to the last screen row, and the height of the notes area is computed
  // from this value.
  o.formHeight = frame::console(rt).maxrow();
  // Saving notes does not run the fiscal code and locality checks of the firm form.
  o.accept = {};
  o.supplementary = {};
  frame::Entity& b = s.banks;
  // Taken from the notes entity, so it inherits the tall form and the absence of acceptance
  // checks.
  b = o;
  b.fields.clear();
  addFirmFields(b, 'B');
  addBankFields(rt, b);

  // The main account is already on the firm's form, so a separate form is offered only when the
  // table has further groups.
  const bool banks = accountGroups(rt).size() > 1;
  // Each call makes an action that remembers its form letter, the one viewFirm and editFirm
  // expect.
  auto viewMode = [](char m) { return [m](Runtime& rt) { viewFirm(rt, m); }; };
  auto editMode = [](char m) { return [m](Runtime& rt) { editFirm(rt, m); }; };
  frame::EntityCommand view{"Vizual."};
  view.items = {{"Vizualizare Firma     ", viewMode('F')}, {"Vizualizare Observatii", viewMode('O')}};
  if (banks) view.items.push_back({"Conturi la banci", viewMode('B')});
  view.items.push_back({"Pagina web            ", viewMode('W')});
  frame::EntityCommand edit{"Modif."};
  edit.items = {{"Modificare Firma     ", editMode('F')}, {"Modificare Observatii", editMode('O')}};
  if (banks) edit.items.push_back({"Conturi la banci", editMode('B')});
  frame::EntityCommand print{"Lista sel."};
  print.onRecord = false;
  print.items = {{"Simpla  ", [&e](Runtime& rt) { e.print(rt); }, {}, false},
                 {"Completa", firmCompleteList, {}, false},
                 {"Export in Excel", [](Runtime& rt) { shell::ops::xXls(rt); }, {}, false}};
  e.commands = {view, edit, frame::addCommand(e), frame::deleteCommand(e)};
  // Offered only in installations where the persons table is catalogued.
  if (frame::slotOf(rt, "per") > 0) e.commands.push_back({"Persoane", [](Runtime& rt) { opPer(rt, "firm"); }});
  e.commands.push_back(print);
  e.commands.push_back(frame::leaveCommand());
  // The code column is 8 wide: the 7 characters of the code and the blank put before it.
  e.print = [](Runtime& rt) {
    output::countedList(rt,
                        {{.heading = "Cod", .value = "' ' + COD", .width = 8},
                         {.heading = "Firma", .value = "INITIALE", .width = 30},
                         {.heading = "Cod fiscal", .value = "COD1", .width = 15},
                         {.heading = "Tip", .value = "TIP", .width = 10},
                         {.heading = "Localitate", .value = "LOCALITATE", .width = 20},
                         {.heading = "Banca", .value = "BANCA", .width = 35},
                         {.heading = "Cont", .value = "CONT", .width = 29}},
                        " TOTAL:", 4);
  };
  // Done last, when the commands and the print are complete, so that the three forms offer the
  // same menu.
  o.commands = b.commands = e.commands;
  o.print = b.print = e.print;
}

// The one way to reach the built entities; the first call builds them and later ones return the
// same object. Code that needs the columns, fields or commands must come through here.
FirmState& firms(Runtime& rt) {
  FirmState& s = rt.state<FirmState>();
  if (!s.built) {
    // The bank-account groups come from the table's structure: it is open
    // while the screens are built, whoever asks for them first.
    frame::OpenTables tables(rt);
    if (!frame::tableOf(rt, "firm")) tables.tryUse("firm", "S");
    // Set before the building starts: if something called during it asks for a firm entity, it
    // gets the state as it is instead of starting a second build.
    s.built = true;
    buildFirms(rt, s);
  }
  return s;
}

// The browse; with a fiscal-code index its views under "Fereastra": the
// browse opens again in the view chosen, its filters cleared.
void firmBrowse(Runtime& rt) {
  // Repeats the browse as long as the user picks another view. The chosen view is kept in the
  // state, so the next browse of the session opens with it.
  FirmState& s = firms(rt);
  // Without the fiscal-code index there is no choice of views. The fourth one exists only when the
  // table has supplementary fields, and a remembered view that no longer exists falls back to the
  // first.
  const bool views = hasFiscalIndex(frame::entityTable(rt, s.firm));
  const int count = frame::entityHasSupplementary(rt, s.firm) ? 4 : 3;
  if (!views || s.view > count) s.view = 1;
  for (;;) {
    // A fresh copy on each pass keeps the view's columns, the added command and the wrapped
    // actions out of the shared entity.
    frame::Entity b = s.firm;
    b.columns = firmColumns(rt, s.view);
    b.startColumn = s.view == 1 ? 2 : 1;
    int chosen = 0;
    // The menu item writes the chosen view into a local variable, which therefore has to live
    // until entityBrowse returns. Only the first count captions are handed over.
    if (views)
      b.commands.insert(b.commands.begin(),
                        frame::viewsCommand("Fereastra", {kViews, kViews + count}, s.view, &chosen));
    resetChecksAfter(b.commands);
    frame::entityBrowse(rt, b);
    // Leaving the browse without a choice, or choosing the view already shown, ends the loop.
    if (!chosen || chosen == s.view) break;
    s.view = chosen;
  }
}

// The operations of the firm pick lists, where the places they need are
// catalogued: the view always; from a form field, to a user who may write
// the table, also the edits, the add and its copy (copyText names Alt C);
// F10 the same by their letters. F3 checks the firm under the cursor.
void firmPickKeys(Runtime& rt, frame::PickList& p, const std::string& copyText) {
  if (checksFirms(rt))
    p.keys.push_back({key::F3, "F3         - Verificare firma", [](Runtime& rt) { firmCheck(rt, true); }, false});
  // If one of the three places tables is not catalogued, only the firm check added above is
  // offered.
  for (const char* a : {"loc", "jud", "tari"})
    if (frame::slotOf(rt, a) <= 0) return;
  p.mode = "S";
  // Reaches the firm table before the operation runs, so that a key pressed inside the list works
  // on the firms.
  auto on = [](std::function<void(Runtime&)> fn) {
    return [fn](Runtime& rt, const Value&) {
      frame::entityTable(rt, firmEntity(rt));
      fn(rt);
    };
  };
  // Changes are offered only when the list was opened from an active form field and the table can
  // be written; a list opened elsewhere can only view.
  const bool fromForm = con::readState(rt).active != nullptr && frame::tableWritable(rt, "firm");
  p.keys.push_back(
      {key::alt_char('V'), "Alt V      - Vizualizare firma", on([](Runtime& rt) { viewFirm(rt, 'F'); }), false});
  if (fromForm) {
    p.keys.push_back(
        {key::alt_char('M'), "Alt M      - Modificare firma", on([](Runtime& rt) { editFirm(rt, 'F'); }), false});
    p.keys.push_back({key::alt_char('N'), "Alt N      - Modificare firma -observatii",
                      on([](Runtime& rt) { editFirm(rt, 'O'); }), false});
    p.keys.push_back({key::alt_char('A'), "Alt A      - Adaugare firma",
                      on([](Runtime& rt) { frame::entityAdd(rt, firmEntity(rt), false); }), false, false});
    p.keys.push_back({key::alt_char('C'), "Alt C      - " + copyText,
                      on([](Runtime& rt) { frame::entityAdd(rt, firmEntity(rt), true); }), false});
  }
  p.keys.push_back(shell::ops::operationsKey(
      fromForm ? "VEAo" : "V",
      [](Runtime& rt, const std::string& op, const std::string& sub) {
        frame::entityTable(rt, firmEntity(rt));
        // Case matters in the second letter: "O" is the notes form for viewing and editing, while
        // "o" after "A" means an add that copies. Without it the firm's own form is used.
        const char m = sub.empty() ? 'F' : sub[0];
        if (op == "V") viewFirm(rt, m);
        if (op == "E") editFirm(rt, m);
        if (op == "A") frame::entityAdd(rt, firmEntity(rt), sub == "o");
      },
      "F10        - Meniu "));
}

}  // namespace

// Letters other than 'O' and 'B' give the firm itself. The reference stays valid because the
// entities are built once and kept in the runtime's state.
const frame::Entity& firmEntity(Runtime& rt, char mode) {
  FirmState& s = firms(rt);
  return mode == 'O' ? s.notes : mode == 'B' ? s.banks : s.firm;
}

// Proposes a code by counting on from the last one in use, and returns blanks when none can be
// proposed. The table's order and record are put back, so it can be called in the middle of an
// operation.
std::string nextCode(Runtime& rt, const frame::Entity& e, const std::string& field) {
  dbf::Table& t = frame::entityTable(rt, e);
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  // The first index puts the highest code last. Without an index the last record in the file is
  // the starting point.
  if (t.indexCount() >= 1) t.setOrder(1);
  const size_t width = fieldWidth(t, field);
  std::string code;
  t.goBottom();
  while (!t.eof() && !t.bof() && t.deleted()) t.skip(-1);
  if (!t.eof() && !t.bof()) {
    code = frame::fieldText(t, field);
    // Only codes beginning with a digit are searched for nines; one beginning with a letter goes
    // to the counting as it is.
    if (!code.empty() && std::isdigit(static_cast<unsigned char>(code[0]))) {
      // Codes of nines stand apart (kept for special partners): step back over them.
      const std::string nines(std::max<size_t>(xb::alltrim(code).size(), 1) - 1, '9');
      while (!t.bof() && !nines.empty() && frame::fieldText(t, field).rfind(nines, 0) == 0) t.skip(-1);
      while (!t.bof() && t.deleted()) t.skip(-1);
      // After codes such as "999999" and "999998", which both begin with five nines, the walk
      // stops at, say, "001234", and counting goes on from there. If nothing but such codes
      // exists, it starts from zeros over the field's width.
      code = t.bof() ? std::string(width, '0') : frame::fieldText(t, field);
    }
    code = services::nextDocNumber(code);
  }
  t.setOrder(order);
  t.goTo(rec);
  code = frame::padded(code, int(width));
  // The counted code may already exist, for instance when the file is not in code order. The seek
  // moves the record pointer, so it is put back; a taken code is replaced by blanks, which leaves
  // the user to type one.
  if (!xb::alltrim(code).empty()) {
    const uint32_t r = t.recno();
    const bool taken = frame::entitySeek(rt, e, code, nullptr, nullptr);
    frame::entityTable(rt, e).goTo(r);
    if (taken) code = std::string(width, ' ');
  }
  return code;
}

// Returns the code of another undeleted firm with the same fiscal code, or an empty text. The
// prefix "RO" makes no difference: "123" and "RO123" are each looked up in both forms. The record
// given in except is passed over, and the table's order and record are restored.
std::string fiscalCodeHolder(Runtime& rt, const std::string& fiscalCodeIn, uint32_t except) {
  const std::string code(xb::alltrim(fiscalCodeIn));
  // Blank and "0" may be shared by many firms, so they are not searched. A bare "RO" leaves
  // nothing to look for and ends the same way.
  if (code.empty() || code == "0") return "";
  const std::string bare = code.rfind("RO", 0) == 0 ? xb::trimmed(code.substr(2)) : code;
  if (bare.empty()) return "";
  dbf::Table* tp = frame::tableOf(rt, "firm");
  // The firm table must already be open when this is called; a missing one ends the program as an
  // internal error.
  if (!tp) frame::zEnd(rt, 1, "interna la executare programului");
  dbf::Table& t = *tp;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  std::string holder;
  for (const std::string& form : {bare, "RO" + bare}) {
    // Padded to the width of COD1, so that only the whole code matches: "123" does not find
    // "1234".
    const std::string k = frame::padded(form, 15);
    if (hasFiscalIndex(t)) {
      // The seek stops at the first firm with this code. The walk after it is needed because that
      // one may be deleted or be the excepted record while another holder follows.
      t.setOrder(4);
      if (t.seek(k, false))
        for (; !t.eof() && frame::fieldText(t, "COD1") == k; t.skip(1))
          if (!t.deleted() && t.recno() != except) {
            holder = frame::fieldText(t, "COD");
            break;
          }
    } else {
      // Natural order visits the records whatever indexes the table has.
      t.setOrder(0);
      for (t.goTop(); !t.eof(); t.skip(1))
        if (!t.deleted() && t.recno() != except && frame::fieldText(t, "COD1") == k) {
          holder = frame::fieldText(t, "COD");
          break;
        }
    }
    if (!holder.empty()) break;
  }
  t.setOrder(order);
  t.goTo(rec);
  return holder;
}

bool vfFirm(Runtime& rt, const std::string& code, std::string* name, int* version) {
  return frame::entityLookup(rt, firmEntity(rt), code, name, version);
}

// Looks a firm up by fiscal code, leaves the table on it and returns its name and version. A miss
// gives 30 blanks and 0, and puts the pointer back where it was. Both out parameters may be null.
bool vfFirc(Runtime& rt, const std::string& fiscalCode, std::string* name, int* version) {
  const frame::Entity& base = firmEntity(rt);
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  dbf::Table* t = frame::tableOf(rt, "firm");
  // Uses the table the caller has open and opens it only when needed; if that fails too, the
  // answer is the same as for an unknown code.
  if (!t && (!tables.tryUse("firm", "S") || !(t = frame::tableOf(rt, "firm")))) {
    if (name) *name = std::string(30, ' ');
    if (version) *version = 0;
    return false;
  }
  if (hasFiscalIndex(*t)) {
    // The pattern's check on the fiscal-code order.
    frame::Entity e = base;
    e.keyField = "COD1";
    const size_t order = t->order();
    t->setOrder(4);
    dbf::Table& tt = *t;
    const uint32_t rec = tt.recno();
    // A current record that already has this key is accepted without a seek, so when several firms
    // share a code the one the user stands on is kept.
    bool found = !tt.eof() && !tt.deleted() && tt.currentKey() == fiscalCode;
    if (!found && tt.seek(fiscalCode, rt.settings.softseek)) {
      // With SOFTSEEK on, the nearest following key counts as found. With it off, a hit that is
      // deleted or does not begin with the code means that index and data disagree, and the
      // program ends with a message about damaged indexes.
      if (!rt.settings.softseek && (tt.deleted() || tt.currentKey().compare(0, fiscalCode.size(), fiscalCode) != 0)) {
        tt.setOrder(order);
        frame::zEnd(rt, 1,
                    "Indecsii fisierului " + frame::slot(rt, frame::slotOf(rt, "firm")).userName + " distrusi !");
      }
      found = true;
    }
    if (!found) tt.goTo(rec);
    // The fields are read while the table still stands on the firm, before the caller's order and
    // area come back.
    if (name) *name = found ? frame::fieldText(tt, "INITIALE") : std::string(30, ' ');
    if (version) *version = found ? fieldInt(tt, "NB_UPD") : 0;
    tt.setOrder(order);
    areas.selectArea(caller);
    return found;
  }
  const uint32_t rec = t->recno();
  const size_t order = t->order();
  // Without the index the table is read through in natural order, and the first undeleted firm
  // whose fiscal code begins with the text is taken.
  t->setOrder(0);
  bool found = false;
  for (t->goTop(); !t->eof(); t->skip(1))
    if (!t->deleted() && frame::fieldText(*t, "COD1").rfind(fiscalCode, 0) == 0) {
      found = true;
      break;
    }
  t->setOrder(order);
  if (!found) t->goTo(rec);
  if (name) *name = found ? frame::fieldText(*t, "INITIALE") : std::string(30, ' ');
  if (version) *version = found ? fieldInt(*t, "NB_UPD") : 0;
  areas.selectArea(caller);
  return found;
}

CifCheck valCifCif(Runtime& rt, const std::string& code, const std::string& locality) {
  // The check itself lives in valCifFor, which asks for the country through this callback when it
  // wants it. The callback opens the localities for that one lookup; an unknown locality or a
  // table that cannot be opened gives no country.
  return valCifFor(code, locality, [&rt](const std::string& name) -> std::optional<LocalityCountry> {
    frame::OpenTables tables(rt);
    if (!tables.tryUse("loc", "S") || !vfLoc(rt, name)) return std::nullopt;
    return LocalityCountry{frame::fieldText(*frame::tableOf(rt, "loc"), "TARA")};
  });
}

// Checks the fiscal code of a firm known by its own code. Failing to open the localities and not
// finding the firm each give a message of their own, and nameTheFirm puts the firm's code before
// the message of a failed check.
CifCheck firmValCif(Runtime& rt, const std::string& codeIn, bool nameTheFirm) {
  const std::string code(xb::alltrim(codeIn));
  CifCheck c;
  frame::OpenTables tables(rt);
  if (!tables.tryUse("loc", "S")) {
    c.message = "Fisierul Localitati nu poate fi accesat !";
    return c;
  }
  if (!tables.tryUse("firm", "S") || !vfFirm(rt, frame::padded(code, 7))) {
    c.message = code + " - firma inexistenta !";
    return c;
  }
  dbf::Table& t = *frame::tableOf(rt, "firm");
  // Both values are copied out first, because the check opens tables and looks up a locality.
  const std::string cif = frame::fieldText(t, "COD1"), locality = frame::fieldText(t, "LOCALITATE");
  // A fiscal code of "0" is not submitted to the check; the result goes back as it was created,
  // with no message set here.
  if (xb::rtrim(cif) == "0") return c;
  c = valCifCif(rt, cif, locality);
  if (!c.valid() && nameTheFirm) c.message = "Firma: " + code + " " + c.message;
  return c;
}

bool opFirm(Runtime& rt, const std::string& modeIn, const std::string& arg) {
  const frame::Entity& e = firmEntity(rt);
  const std::string mode = xb::upper(modeIn);
  if (frame::slotOf(rt, "cont") > 0 && rt.hasFunction("ZCONTVER")) {
    // The linked chart of accounts must be of the version this program reads.
    Value ok = rt.callUpward("ZCONTVER");
    // Only an explicit .F. stops the operation, and the function still returns true; another kind
    // of answer lets it go on.
    if (ok.isLogical() && !ok.asBool()) return true;
  }
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    // For a view or an edit the first letter of arg chooses the form, in either case. For an add
    // the same argument means something else: "o" asks for a copy.
    const char m = arg.empty() ? 'F' : char(std::toupper(static_cast<unsigned char>(arg[0])));
    if (mode == "V") {
      frame::entityView(rt, firmEntity(rt, m));
    } else if (mode == "E") {
      frame::entityEdit(rt, firmEntity(rt, m));
    } else if (mode == "A") {
      // The new firm stays current for the caller only when the add succeeded.
      if (frame::entityAdd(rt, e, xb::lower(arg) == "o")) frame::entityKeepRecord(rt, e);
    } else {
      frame::entityTable(rt, e).goTop();
      firmBrowse(rt);
    }
  });
}

bool hlpFirm(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             bool partnerMode, const Value& date) {
  // Works on a copy, because the columns are replaced for this list and the shared entity must
  // keep its own.
  frame::Entity e = firmEntity(rt);
  using frame::Match;
  const bool ordered = nameOrdered(rt);
  e.columns = {{"  Cod  ", "COD", "", "", Match::Dot, 1},
               {kFirmName, "INITIALE", "", "", ordered ? Match::Begins : Match::Contains, ordered ? 2 : -1}};
  // The fiscal code and the locality are shown only where the installation's settings ask for
  // them.
  if (hlpColShown(rt, "FIRME", "codfiscal")) e.columns.push_back({"   Cod fiscal  ", "COD1", "", "", Match::Begins});
  if (hlpColShown(rt, "FIRME", "localitate"))
    e.columns.push_back({"     Localitate     ", "LOCALITATE", "", "", Match::Begins});
  Runtime::PrivateFrame privates(rt);
  // The date takes part only where the installation has the variable. Without a date the text is
  // empty, so that a value from an earlier list does not count.
  const bool check = !rt.getVarOr("ZCIF_DATA").isNil();
  if (check) rt.setVar("ZCIF_DATA", date.isDate() ? date : str(""));
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode, partnerMode ? "F-" : "");
  // The list starts in name order when names are ordered, otherwise by code; in both cases the
  // cursor is on the name column.
  p.order = ordered ? 2 : 1;
  p.startColumn = 2;
  pickHlpColumns(rt, p, "FIRME");
  p.keys.push_back(nameOrderKey(kFirmName, 2));
  firmPickKeys(rt, p, "Copiere firma");
  const bool chosen = frame::pickFrom(rt, p);
  // Cleared once the list closes, so that a check started elsewhere does not use this document's
  // date or fiscal code.
  if (check) {
    rt.setVar("ZCIF_DATA", str(""));
    rt.setVar("ZCIF_CIF", str(""));
  }
  return chosen;
}

bool hlpFirc(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  frame::Entity e = firmEntity(rt);
  using frame::Match;
  // Replacing the key field on the copy makes this a list by fiscal code; together with order 4
  // below it relies on the fourth index being the one on COD1.
  e.keyField = "COD1";
  e.columns = {{"   Cod fiscal  ", "COD1", "", "", Match::Dot, 4},
               {"           Initiale           ", "INITIALE", "", "", Match::Contains},
               {"     Localitate     ", "LOCALITATE", "", "", Match::Begins}};
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode);
  p.order = 4;
  firmPickKeys(rt, p, "Creare firma");
  return frame::pickFrom(rt, p);
}

void registerFirms(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("OP_FIRM", [](Runtime& rt, xb::Args& a) { return Value::logical(opFirm(rt, a.str(0), a.str(1))); });
  reg("FIRM_ALL", [](Runtime& rt, xb::Args&) {
    firmBrowse(rt);
    return Value::logical(true);
  });
  // Takes the form letter from the first argument; an empty one means the firm's own form. The
  // view, edit and form routines below share it.
  auto mode = [](xb::Args& a) {
    const std::string m = xb::upper(a.str(0));
    return m.empty() ? 'F' : m[0];
  };
  reg("FIRM_VIEW", [mode](Runtime& rt, xb::Args& a) {
    frame::entityView(rt, firmEntity(rt, mode(a)));
    return Value();
  });
  reg("FIRM_EDIT",
      [mode](Runtime& rt, xb::Args& a) { return Value::logical(frame::entityEdit(rt, firmEntity(rt, mode(a)))); });
  reg("FIRM_ADD", [](Runtime& rt, xb::Args& a) {
    return Value::logical(frame::entityAdd(rt, firmEntity(rt), xb::lower(a.str(0)) == "o"));
  });
  reg("FIRM_DELETE", [](Runtime& rt, xb::Args&) { return Value::logical(frame::entityDelete(rt, firmEntity(rt))); });
  reg("FIRM_INIT", [](Runtime& rt, xb::Args&) {
    frame::entityInit(rt, firmEntity(rt), false);
    return Value();
  });
  reg("FIRM_READ", [](Runtime& rt, xb::Args&) {
    frame::entityRead(rt, firmEntity(rt));
    return Value();
  });
  reg("FIRM_WRITE", [](Runtime& rt, xb::Args&) {
    frame::entityWrite(rt, firmEntity(rt));
    return Value();
  });
  reg("FIRM_GETS", [mode](Runtime& rt, xb::Args& a) {
    // Scripts may ask for the form when no operation is under way; it is then built for viewing.
    const char op = currentOp(rt);
    return frame::entityForm(rt, firmEntity(rt, mode(a)), op == ' ' ? 'V' : op).value();
  });
  reg("VF_FIRM", frame::lookupRoutine(vfFirm));
  reg("VF_FIRC", frame::lookupRoutine(vfFirc));
  reg("HLP_FIRM", [](Runtime& rt, xb::Args& a) {
    // The partner mode has to be a real .T.; a missing argument or one of another type counts as
    // false.
    return Value::logical(hlpFirm(rt, a[0], a[1], a[2], a[3], a[4].isLogical() && a[4].asBool(), a[5]));
  });
  reg("HLP_FIRC", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpFirc(rt, a[0], a[1], a[2], a[3])); });
  // The firm's related record is its locality.
  frame::registerEntityRelated(rt, "FIRM", [](Runtime& rt) -> const frame::Entity& { return firmEntity(rt); });
  reg("FIRM_PRINT", [](Runtime& rt, xb::Args& a) {
    // The default is the simple list; 2 selects the complete one.
    if (a.integer(0, 1) == 2)
      firmCompleteList(rt);
    else
      firmEntity(rt).print(rt);
    return Value();
  });
  reg("Z_VALCIFCIF", [](Runtime& rt, xb::Args& a) {
    CifCheck c = valCifCif(rt, a.str(0), a.str(1));
    // Results go back through the caller's own arguments: after the two inputs come the prefix,
    // the digits and the message.
    a.set(2, str(c.prefix));
    a.set(3, str(c.digits));
    a.set(4, str(c.message));
    return Value::logical(c.valid());
  });
  reg("Z_VALCIFEXT", [](Runtime& rt, xb::Args& a) {
    CifCheck c = firmValCif(rt, a.str(0), false);
    // The same three results sit one place earlier than in Z_VALCIFCIF, because there is a single
    // input, the firm's code.
    a.set(1, str(c.prefix));
    a.set(2, str(c.digits));
    a.set(3, str(c.message));
    return Value::logical(c.valid());
  });
  reg("FIRM_VALCIF", [](Runtime& rt, xb::Args& a) {
    // Returns the message alone, with the firm's code in it, for callers that show it as it
    // stands.
    CifCheck c = firmValCif(rt, a.str(0), true);
    a.set(1, str(c.message));
    return Value::logical(c.valid());
  });
}

}  // namespace partners
