// The output-documents screen: the document's description, its thirteen
// views, the open routine, the four operations on a document, the header's
// save and the validation menu offered after it.
#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/document.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/filterlift.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/supplementary.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/faclst.h"
#include "invoices/fac/facrec.h"
#include "invoices/parts.h"
#include "output/memowin.h"
#include "output/userlists.h"
#include "partners/firm.h"
#include "partners/persons.h"
#include "partners/partref.h"
#include "scripts/gcmd.h"
#include "services/numbers.h"
#include "shell/access.h"
#include "shell/mainproc.h"
#include "shell/operations/operations.h"
#include "shell/pacexp.h"
#include "shell/tvai.h"
#include "shell/x2.h"
#include "typescreens/common.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using frame::EntityColumn;
using frame::Match;
using xb::make::num;
using xb::make::str;
using xb::make::textOf;
using namespace facbuf;

namespace {

// An unknown field or a table at its end gives an empty string, so callers can join and trim the
// result without testing the row first. A missing row then looks like blank fields.
std::string rowText(dbf::Table& t, const char* f) {
  const int i = t.fieldIndex(f);
  return i >= 0 && !t.eof() ? t.getString(size_t(i)) : std::string();
}

// The browse's state of the views: the "St." column keeps the "V" once a
// view of validated documents was chosen.
struct FacBrowse {
  // Set by view() for views 7, 9, 10 and 11 and never cleared there, so view 5 opened after view 7
  // also starts with "V" in its "St." column. OP_FAC and FAC_ALL put a fresh FacBrowse in place,
  // which ends the effect.
  bool validatedOnly = false;
};

// The fields are joined as the row holds them, while the keys made from the header buffer pad the
// type to 5 and the number to 6 characters. Both forms serve to find the document's row in "C5".
std::string facKey(dbf::Table& t) { return rowText(t, "TIP") + rowText(t, "NRFAC"); }

// The partner's data of the browse's row, the last one asked kept.
partners::PartnerData& rowPartner(Runtime& rt) {
  // One entry held in the runtime's state. The locality and county columns of the same row ask one
  // after the other, so the second is answered without another partner lookup.
  struct Cache {
    std::string ref;
    partners::PartnerData d;
  };
  Cache& c = rt.state<Cache>();
  xdb::Area* a = xdb::workAreas(rt).area(frame::slotOf(rt, "fac"));
  if (!a) return c.d;
  dbf::Table& t = *a->table;
  // Type "F" with code "123" gives "F-123", the form vfPart is given. At the end of the table both
  // parts are empty and the reference is just "-".
  const std::string ref = xb::trimmed(rowText(t, "TIPBENEF")) + "-" + xb::trimmed(rowText(t, "CODBENEF"));
  if (ref != c.ref) {
    // The reference is stored before the lookup, so a partner that is not found is remembered too
    // and not searched again at each redraw. The fresh PartnerData keeps the previous partner's
    // locality from showing on this row, and the two blanks keep the county column at its width.
    c.ref = ref;
    c.d = partners::PartnerData();
    c.d.county = "  ";
    partners::vfPart(rt, ref, &c.d, 3, 2);
    // The lookup works on other tables. The documents' area is selected again because the browse
    // goes on evaluating its column expressions there.
    xdb::workAreas(rt).selectArea(a->number);
  }
  return c.d;
}

// Null when the fac table has no work area. The computed columns test for this, and for the end of
// the table, before they read a field.
dbf::Table* facTable(Runtime& rt) {
  xdb::Area* a = xdb::workAreas(rt).area(frame::slotOf(rt, "fac"));
  return a ? a->table.get() : nullptr;
}

// A column whose filter's F1 lists the dictionary rubric.
EntityColumn rubric(EntityColumn c, const std::string& name) {
  // The rubric name is captured by value, because the key block is called long after this function
  // has returned.
  c.f1 = [name](Runtime& rt) { typescreens::dictionaryList(rt, name); };
  return c;
}

// Every column a view may show, by a short name.
EntityColumn col(const std::string& n) {
  // Each entry gives the heading, the expression read from the row, its picture, the kind and the
  // way a filter matches. The number after the match agrees with the table order that starts with
  // the value, as with 1 for type and number or 5 for journal and number. The views refer to
  // columns only by these short names.
  if (n == "JUR") return {"Jurn.", "NRJUR", "", "", Match::Begins, 5};
  if (n == "TIP") return {" Tip ", "TIP", "", "", Match::Begins, 1};
  if (n == "M") return {"M", "MODEL", "", "", Match::Begins};
  if (n == "NR") {
    // The pick list on F1 is limited through a hash whose NRJUR is "MV", the family the document
    // also carries in its description.
    EntityColumn c{"Nr.fac", "NRFAC", "", "", Match::Begins};
    c.f1 = [](Runtime& rt) {
      Value q = Value::newHash();
      q.hashPtr()->at(str("NRJUR")) = str("MV");
      shell::hlpNrrs(rt, q, Value::logical(true));
    };
    return c;
  }
  if (n == "RS") return {"  Regim spec   ", "NRRS", "", "", Match::Begins, 6};
  if (n == "REF") return {"Nr.ref", "NRSEC", "", "", Match::Begins, 4};
  if (n == "CMD") return {" Nr.comanda ", "NRCMD", "", "", Match::Contains};
  if (n == "DELEG") return {"Deleg", "DELEG", "", "", Match::Begins};
  if (n == "OPTVA") return rubric({"OpTva", "OPTVA", "", "", Match::Contains}, "Oper.TVA  /E");
  // The date is rewritten from DTOS form, so 20240315 reads "2024.03.15". With the year first, a
  // filter that matches beginnings can take "2024" for a year or "2024.03" for a month. It is the
  // same form that dateKey produces.
  if (n == "DATA")
    return {"   Data   ", "LEFT(DTOS(DATAFAC),4)+'.'+SUBSTR(DTOS(DATAFAC),5,2)+'.'+RIGHT(DTOS(DATAFAC),2)", "", "",
            Match::Begins, 2};
  if (n == "CLIENT") return {" Client  ", "TIPBENEF+'-'+CODBENEF", "!-!!!!!!!", "", Match::Begins, 3};
  if (n == "CENT") return {"  Centru   ", "CENTDOC", "", "", Match::Begins};
  // There is no expression here, since the locality is not in the document's row. The text is cut
  // and then padded to 11 characters, the width of the heading, so the columns to its right stay
  // in line.
  if (n == "LOC") {
    EntityColumn c{" Localitate", "", "", "", Match::Begins};
    c.compute = [](Runtime& rt) { return str(frame::padded(rowPartner(rt).locality.substr(0, 11), 11)); };
    return c;
  }
  if (n == "JD") {
    EntityColumn c{"Jd", "", "", "", Match::Begins};
    c.compute = [](Runtime& rt) { return str(frame::padded(rowPartner(rt).county, 2)); };
    return c;
  }
  if (n == "MON") return {"Mon", "MONEDA", "", "", Match::Begins};
  if (n == "TOTAL") return {" Total fact.", "ROUND(VALINC+VALREV,2)", "999999999.99", "", Match::Number};
  if (n == "TOTALV") return {" Total fact.", "DOLINC", "999999999.99", "", Match::Number};
  if (n == "TVA") return {"  Total TVA ", "VALICM", "999999999.99", "", Match::Number};
  // The part of the VAT not yet due, given only where OPTVA holds a "z". With VALICM 190 and TVAI
  // 50 the column shows 140; a row without the "z" shows 0.
  if (n == "TVAN")
    return {" TVA neexig ", "IF('z' $ OPTVA, ROUND(VALICM-TVAI,2), 0)", "999999999.99", "", Match::Number};
  // Computed through facRest instead of an expression, because what is owed also depends on the
  // document's state and kind. The total is VALINC plus VALREV and VALPLA is what was collected,
  // so a validated document to collect of 119 with 100 collected shows 19.
  if (n == "REST") {
    EntityColumn c{" De incasat ", "", "999999999.99", "", Match::Number};
    c.compute = [](Runtime& rt) {
      dbf::Table* t = facTable(rt);
      // Without a row the answer is still a number of width 12 with 2 decimals, so the column
      // keeps its type and width on an empty browse.
      if (!t || t->eof()) return Value::number(0, 12, 2);
      return Value::number(facRest(*t, t->getNumber(size_t(t->fieldIndex("VALINC"))) +
                                           t->getNumber(size_t(t->fieldIndex("VALREV"))),
                                   t->getNumber(size_t(t->fieldIndex("VALPLA")))),
                           12, 2);
    };
    return c;
  }
  // The currency twin of "REST". It compares DOLINC with DOLPLA, and adds no second amount to the
  // total as the other one does with VALREV.
  if (n == "RESTV") {
    EntityColumn c{" De incasat ", "", "999999999.99", "", Match::Number};
    c.compute = [](Runtime& rt) {
      dbf::Table* t = facTable(rt);
      if (!t || t->eof()) return Value::number(0, 12, 2);
      return Value::number(facRest(*t, t->getNumber(size_t(t->fieldIndex("DOLINC"))),
                                   t->getNumber(size_t(t->fieldIndex("DOLPLA")))),
                           12, 2);
    };
    return c;
  }
  if (n == "COD") return rubric({"Cod", "CODL", "", "", Match::Begins}, "CODL-F      ");
  if (n == "IDI") return {"Id Incarcare", "ID_INC", "", "", Match::Begins};
  if (n == "IDD") return {"Id Descarcare", "ID_DES", "", "", Match::Begins};
  if (n == "EFTIP") return rubric({"Tip", "EF_TIP", "", "", Match::Begins}, "e-TipF      ");
  if (n == "EFSTA") return rubric({"EfSta", "EF_STA", "", "", Match::Begins}, "e-Stare     ");
  if (n == "MASA") return {"MasaB eTra", "ETMASA", "9999999.99", "", Match::Number};
  if (n == "VETRA") return {"Valoare eTra", "ETVLIV", "999999999.99", "", Match::Number};
  if (n == "ETTIP") return rubric({"Tip", "ET_TIP", "", "", Match::Begins}, "e-TipT      ");
  if (n == "FAZA" || n == "ETST") {
    EntityColumn c = rubric({n == "FAZA" ? "Faza" : "EtSt", "", "", "", Match::Begins},
                            n == "FAZA" ? "e-FazaT     " : "e-StareT    ");
    // A pointer to a string literal, which lives as long as the program, so the block below can
    // hold it by value safely after col() returns.
    const char* field = n == "FAZA" ? "SC5B22" : "SC5B23";
    c.compute = [field](Runtime& rt) {
      dbf::Table* t = facTable(rt);
      // Two blanks stand for a missing row. Otherwise the value is read from the document's row in
      // user file "C5", found by its type and number.
      const std::string v = t && !t->eof() ? c5Field(rt, facKey(*t), field) : "  ";
      // c5Field reads another table, so the documents' area is selected again before the browse
      // evaluates the next column.
      if (t) xdb::workAreas(rt).selectArea(frame::slotOf(rt, "fac"));
      return str(v);
    };
    return c;
  }
  if (n == "ZINT") {
    EntityColumn c{"ZInt", "", "@Z 9999", "", Match::Number};
    c.compute = [](Runtime& rt) {
      dbf::Table* t = facTable(rt);
      if (!t || t->eof()) return num(0);
      const int64_t due = xb::dateFromDtos(t->getDate(size_t(t->fieldIndex("DSCAD"))));
      const double rest = facRest(*t, t->getNumber(size_t(t->fieldIndex("VALINC"))) +
                                          t->getNumber(size_t(t->fieldIndex("VALREV"))),
                                  t->getNumber(size_t(t->fieldIndex("VALPLA"))));
      // Days past the due date, counted only when there is a due date and something left to
      // collect. A document due 10 days before the current date with 19 still owed gives 10; one
      // due tomorrow would give -1 and is held at 0. The "@Z" picture shows zero as blank.
      return num(due && rest != 0 ? double(std::max<int64_t>(0, shell::dataCurenta(rt) - due)) : 0);
    };
    return c;
  }
  if (n == "STARE" || n == "FACST" || n == "ST") {
    // Three headings of different widths over the same field. The heading "St." is also what
    // view() looks for when it widens the state column, so the two texts must stay equal.
    EntityColumn c{n == "STARE" ? "Stare" : n == "FACST" ? "FacSt" : "St.", "STARE", "", "", Match::Begins};
    c.f1 = facStateList;
    return c;
  }
  // The journals of invoices and returns only.
  if (n == "MVFR")
    return {"J", "IF(NRJUR == 'MVF  ' .OR. NRJUR == 'MVR  ', 'F', 'I')", "", "N", Match::Begins, -1, {}, "F"};
  // A name not listed above becomes both the heading and the expression. A mistyped name in a
  // view's list therefore compiles and turns up as a column of its own, to be evaluated as a
  // field.
  return {n, n};
}

// Builds a view whose columns are made anew on each call, so they follow the present screen width
// and the "V" state kept in FacBrowse. The names are copied into the block because the view
// outlives the call. Of codeWidthFrom only zero or not zero matters: it switches on the widening
// of the list code column.
frame::DocumentView view(int number, const char* name, std::vector<std::string> names, int start,
                         int codeWidthFrom = 0) {
  return {name,
          [number, names, codeWidthFrom](Runtime& rt, bool) {
            FacBrowse& b = rt.state<FacBrowse>();
            // The flag is set before the columns are built, so the view that sets it already has
            // its own "St." column filtered.
            if (number == 7 || number == 9 || number == 10 || number == 11) b.validatedOnly = true;
            std::vector<EntityColumn> out;
            int used = 0;
            for (const std::string& n : names) {
              out.push_back(col(n));
              // Adds up the screen width: the heading's length plus one for the separator. Columns
              // of kind "N" are left out; in view 8 "MVFR" is one, there for its filter "F" that
              // keeps the invoice and return journals.
              if (out.back().kind != "N") used += int(out.back().heading.size()) + 1;
              if (n == "ST" && b.validatedOnly) out.back().filter = "V";
            }
            // The special-regime view gives the state its whole heading when the screen has room.
            if (number == 8 && frame::console(rt).maxcol() + 1 - used >= 2)
              for (EntityColumn& c : out)
                if (c.heading == "St.") {
                  // The widened column comes fresh from col() and has no filter, so the "V" that
                  // may have been set above is carried over by hand. "Stare" is two characters
                  // longer than "St.", hence the 2 added to the width used. This must come before
                  // the code column takes what remains.
                  const std::string filter = c.filter;
                  c = col("STARE");
                  c.filter = filter;
                  used += 2;
                }
            // The list code's heading takes the width the screen leaves, at most 10.
            if (codeWidthFrom)
              for (EntityColumn& c : out)
                if (c.value == "CODL") {
                  // The 4 gives back the code column's own heading and separator, already counted
                  // in the width used. On an 80-column screen view 8 uses 75 once "St." has become
                  // "Stare", so 79 - 1 - 75 + 4 gives 7. The padding is then 2 blanks on each
                  // side: "  Cod  ". An odd remainder goes to the right.
                  const int left = std::clamp(frame::console(rt).maxcol() - 1 - used + 4, 3, 10);
                  const int pad = (left - 3) / 2;
                  c.heading = std::string(size_t(pad), ' ') + "Cod" + std::string(size_t(left - 3 - pad), ' ');
                }
            return out;
          },
          start};
}

// Declared ahead because the menu commands below call it, while its body needs facDocument, whose
// description includes those commands.
void facOperation(Runtime& rt, char op);

// F3: the firm's state at the document's date, by the installation's command "ZCIF".
void firmState(Runtime& rt, const std::string& type, const std::string& code, int64_t at) {
  // Only a firm with a code can be looked up. A person or an empty partner gets a beep and no
  // command is run.
  if (xb::trimmed(type) != "F" || xb::trimmed(code).empty()) return frame::beepKey(rt);
  partners::PartnerData data;
  partners::vfPart(rt, "F-" + xb::trimmed(code), &data);
  frame::entityTable(rt, facEntity(rt));
  // The command receives its input through public variables: the code, the fiscal code found by
  // vfPart and the date. They must be set before it runs.
  rt.declarePublic("ZCIF_COD", str(xb::trimmed(code)));
  rt.declarePublic("ZCIF_CIF", str(xb::trimmed(data.fiscalCode)));
  rt.declarePublic("ZCIF_DATA", Value::date(at));
  scripts::gcmdExec(rt, "ZCIF");
  // The variables are set back to NIL so that a later run of a command does not see this firm's
  // data.
  for (const char* v : {"ZCIF_COD", "ZCIF_CIF", "ZCIF_DATA"}) rt.setVar(v, Value());
  frame::entityTable(rt, facEntity(rt));
}

// Works on the row of the browse. The header form has its own F3, which takes the partner and the
// date from the buffer, where they may not be saved yet.
void rowFirmState(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, facEntity(rt));
  if (t.eof()) return frame::beepKey(rt);
  firmState(rt, rowText(t, "TIPBENEF"), rowText(t, "CODBENEF"),
            xb::dateFromDtos(t.getDate(size_t(t.fieldIndex("DATAFAC")))));
}

// The table is selected again after the list, because hlpFacNein moves through documents and the
// browse has to continue on its own table.
void rowUnpaid(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, facEntity(rt));
  if (t.eof() || xb::trimmed(rowText(t, "CODBENEF")).empty()) return frame::beepKey(rt);
  hlpFacNein(rt, rowText(t, "TIPBENEF"), rowText(t, "CODBENEF"));
  frame::entityTable(rt, facEntity(rt));
}

// A routine of a later part, by name; the frame says when it is not there yet.
void byName(Runtime& rt, const std::string& routine, const std::string& args = "") {
  shell::runMenuRoutine(rt, routine, args);
  frame::entityTable(rt, facEntity(rt));
}

// An e-document command reads the row's document through its context; one
// the installation lacks says so.
void eDocument(Runtime& rt, const std::string& code) {
  // The documents' table is selected first because the command takes its document from the current
  // row, and again at the end because the command may have left another table selected.
  frame::entityTable(rt, facEntity(rt));
  if (scripts::gcmdAvailable(rt, code))
    facUserCommand(rt, code);
  else
    scripts::gcmdExec(rt, code);
  frame::entityTable(rt, facEntity(rt));
}

std::vector<frame::EntityCommand> facCommands(Runtime& rt, bool) {
  // The reference can be captured by the commands below, since the document is described once per
  // runtime and is not rebuilt while the menu is in use.
  const frame::Document& d = facDocument(rt);
  // onRecord defaults to true, for commands that act on the current row. Adding, the lists and the
  // export pass false, so they can be used on an empty browse too.
  auto cmd = [](const char* text, std::function<void(Runtime&)> fn, bool onRecord = true) {
    frame::EntityCommand c{text, std::move(fn)};
    c.onRecord = onRecord;
    return c;
  };
  frame::EntityCommand add = cmd("Adaugare", [](Runtime& rt) { facOperation(rt, 'A'); }, false);
  // The installation's package documents are added from their own items.
  const std::vector<scripts::GcmdEntry> packages = scripts::gcmdList(rt, "DFAC_");
  // The prefix "DFAC_" is five characters long, so a longer trimmed code is needed for an entry to
  // name a kind of document. An entry that is just the prefix is left out.
  std::vector<scripts::GcmdEntry> kinds;
  for (const scripts::GcmdEntry& g : packages)
    if (xb::trimmed(g.code).size() > 5) kinds.push_back(g);
  if (!kinds.empty()) {
    // With kinds to offer, "Adaugare" becomes a submenu. Its direct action is removed and moves to
    // the first item, "Document", so plain adding stays available.
    add.action = {};
    add.items.push_back(cmd("Document", [](Runtime& rt) { facOperation(rt, 'A'); }, false));
    for (const scripts::GcmdEntry& g : kinds) {
      const std::string code = xb::trimmed(g.code), name = xb::trimmed(g.name);
      // The code goes in quotes because runMenuRoutine takes its arguments as text, and FAC_IMPORT
      // must get a string and not the name of a variable.
      frame::EntityCommand c{name, [code](Runtime& rt) { byName(rt, "FAC_IMPORT", "'" + code + "'"); }};
      c.onRecord = false;
      add.items.push_back(c);
    }
  }
  frame::EntityCommand lists{"Listare"};
  lists.onRecord = false;
  // The first group acts on the current document and the entries after the rule go over the table.
  // The rules themselves are entries with an empty action and no need for a row.
  lists.items = {
      cmd("Factura/doc.iesire ", [&d](Runtime& rt) { frame::documentPrint(rt, d); }),
      cmd("Trimitere email    ", [](Runtime& rt) { eDocument(rt, "FAC_EE"); }),
      cmd("e-Factura          ", [](Runtime& rt) { eDocument(rt, "FAC_EF"); }),
      cmd("e-Transport        ", [](Runtime& rt) { eDocument(rt, "FAC_ET"); }),
      cmd(std::string(19, '\xc4').c_str(), {}, false),
      cmd("F.neincasate-lei   ", [](Runtime& rt) { facPrNeinc(rt, true); }, false),
      cmd("F.neincasate-valuta", [](Runtime& rt) { facPrNeinc(rt, false); }, false),
      cmd("F.scadente-lei     ", [](Runtime& rt) { facPrScad(rt, true); }, false),
      cmd("F.scadente-valuta  ", [](Runtime& rt) { facPrScad(rt, false); }, false),
      cmd("\xc4\xc4\xc4\xc4 Selectiv  \xc4\xc4\xc4\xc4", {}, false),
      cmd("Lista facturilor   ", [](Runtime& rt) { facPrint(rt); }, false),
      cmd("Liste utilizator   ",
          [](Runtime& rt) { facRepo(rt); }, false),
      cmd("Export in Excel    ", [](Runtime& rt) { shell::ops::xXls(rt); }, false)};
  frame::EntityCommand ie{""};
  // The submenu is built when the frame asks for it and not together with the commands, from the
  // entries that belong to the "FAC_" prefix.
  ie.built = [](Runtime& rt) { return shell::bldIeMenu(rt, "FAC_"); };
  return {frame::documentViewsCommand(rt, d),
          cmd("Vizualizare", [](Runtime& rt) { facOperation(rt, 'V'); }),
          cmd("Modificare", [](Runtime& rt) { facOperation(rt, 'E'); }),
          add,
          cmd("Stergere", [](Runtime& rt) { facOperation(rt, 'D'); }),
          lists,
          ie,
          frame::leaveCommand()};
}

// What a validated document must keep for the validation menu to be offered.
std::string kept(Runtime& rt) {
  // The five header values are joined into one text, so comparing two results tells whether one of
  // them changed. The bar keeps neighbours apart: without it "12" and "3" would read the same as
  // "1" and "23".
  std::string k;
  for (const char* v : {"FAC_NRCMD", "FAC_DSCAD", "FAC_MODEL", "FAC_INCCURS", "FAC_CENTDOC"})
    k += xb::displayText(rt.getVarOr(v), rt.settings) + "|";
  return k;
}

// Pairs a menu text with the state it stands for, always three characters as the field holds it;
// three blanks mean cancelled. The state of the row decides, and "V" is tested before "P", so a
// validated document is offered nothing but cancelling.
std::vector<std::pair<std::string, std::string>> offerChoices(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, facEntity(rt));
  const std::string state = rowText(t, "STARE"), journal = frame::padded(rowText(t, "NRJUR"), 5);
  const bool invoice = journal == kInvoice;
  if (state.find('V') != std::string::npos) return {{"Anulare", "   "}};
  if (state.find('P') != std::string::npos)
    return {{"Validare finala", "V  "}, {"Anulare        ", "   "}};
  // The proforma choice exists for the invoice journal alone. The other journals go from no state
  // straight to final validation or calculation.
  if (invoice) return {{"Validare finala  ", "V  "}, {"Validare proforma", "P  "}, {"Calcul           ", "C  "}};
  if (const frame::DocumentRun* run = frame::documentRun(rt); run && run->op == 'A') return {{"Validare finala", "V  "}, {"Calcul           ", "C  "}};
  return {{"Validare finala", "V  "}, {"Calcul         ", "C  "}};
}

// A document without lines validated final: nothing leaves the stock, nothing is owed.
std::string finalWarning(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, facEntity(rt));
  // Without an open lines table the question cannot be answered, and the empty text means no
  // warning.
  const int slot = frame::slotOf(rt, "facr");
  xdb::Area* lines = slot ? xdb::workAreas(rt).area(slot) : nullptr;
  if (t.eof() || !lines || !lines->table) return "";
  const std::string key = frame::padded(rowText(t, "TIP"), 5) + frame::padded(rowText(t, "NRFAC"), 6);
  dbf::Table& l = *lines->table;
  // Taken before the order and the position change, because this is the same table the lines
  // window shows.
  frame::KeepPlace keep(l);
  l.setOrder(1);
  // Walks the lines whose key starts with the 11 characters of type and number. The first one not
  // deleted ends the check with no warning, so a document whose lines are all marked deleted
  // counts as having none.
  for (l.seek(key, true); !l.eof() && l.currentKey().compare(0, key.size(), key) == 0; l.skip(1))
    if (!l.deleted()) return "";
  return "Document fara rinduri !";
}

// Fills in the header entity and the document around it. Most members are blocks that call
// facEntity or facDocument; they run later, when the description is complete, and so always find
// it ready.
void describe(Runtime& rt, frame::Document& d) {
  frame::Entity& e = d.header;
  e.alias = "fac";
  e.prefix = "FAC";
  e.name = "Factura";
  // The header form has no title: it stands at the top, over the lines window.
  e.title = "";
  e.caption = "Facturi/iesiri";
  e.keyField = "NRFAC";
  e.nameField = "CODBENEF";
  e.emptyKeyText = "Nr. document vid !";
  e.logText = "Facturi";
  e.pickWhat = "factura";
  // Aliases of the other tables the screen works with. Among them are "facr" for the lines, "c5"
  // for the transport document and "inc" for the receipts, which the checks below rely on.
  e.tables = {"grm", "facr", "tjur", "tdoc", "nomm", "tran", "lotm", "x2",   "dict", "csch", "cf", "funi",
              "icm", "stat", "c5",   "firm", "loc",  "jud",  "tari", "per",  "um",   "u3",   "inc"};
  e.extraVars = {"FAC_INTRS",    "FAC_FL",   "FAC_LATXT",  "FAC_REF",      "FAC_MODRS",   "FAC_ADDRIND",
                 "FAC_VALRAB",   "FAC_X2KIND", "FAC_X2RS", "PART_INITIALE", "PART_LOC",   "PART_CODFIS",
                 "PART_NB_UPD",  "FIRM_BANCA", "FIRM_CONT", "CENTD_DENUM", "XF_LOPTVA",   "XF_LOPTVA0"};
  frame::documentHeaderForm(e);
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.afterRead = facAfterRead;
  e.stored = facStored;
  // The type padded to 5 and the number to 6 characters, as order 1 holds them. The deletion
  // checks build the same key by hand, so a change of width has to be made there too.
  e.bufferKey = [](Runtime& rt) {
    return frame::padded(facBuf(rt).trimmed("TIP"), 5) + frame::padded(facBuf(rt).trimmed("NRFAC"), 6);
  };
  // Additions lock the table: the numbers' checks and the append are one step.
  e.lockWhole = [](Runtime&, char op) { return op == 'A'; };
  // The numbers are checked for being unique on additions alone. When an existing document is
  // saved, X_OPER is not "A" and the empty text lets the save go on.
  e.saveCheck = [](Runtime& rt) {
    return textOf(rt.getVarOr("X_OPER")) == "A" ? facUniqueness(rt) : std::string();
  };
  // An invoice collected in part cannot go: receipts name it.
  frame::EntityReference r{"inc", "Incasari", "Incasari", 3};
  // The blank after the six characters of the number is part of the key and of the comparison
  // below, so only receipts with a blank in that position are matched.
  r.key = [](Runtime& rt) { return frame::padded(facBuf(rt).trimmed("NRFAC"), 6) + " "; };
  r.matches = [](Runtime& rt, dbf::Table& t) {
    const std::string key = frame::padded(facBuf(rt).trimmed("NRFAC"), 6) + " ";
    // Receipts hold back documents of the invoice journal only. Without this test a return or an
    // internal document with the same number could not be deleted because of an invoice's
    // receipts.
    return facJournal(rt) == kInvoice && t.currentKey().compare(0, key.size(), key) == 0;
  };
  e.references.push_back(r);
  d.numberField = "NRFAC";
  d.dateField = "DATAFAC";
  d.family = "MV";
  d.caption = "Facturi/iesiri";
  d.linesAlias = "facr";
  d.linesNumberField = "";
  d.printRoutine = "FAC_MODEL";
  d.nextNumber = [](const std::string& n) { return services::nextDocNumber(n); };
  d.lines = facrWFile;
  d.validate = [](Runtime& rt, const std::string& action) { return facValid(rt, action); };
  d.offerChoices = offerChoices;
  d.finalWarning = finalWarning;
  // The first argument must stay equal to the number in the menu text, since view() tests it for
  // the "V" filter and for the wide state heading. Views 5 and 8 pass a final 1, which lets their
  // code column take the free width.
  d.views = {view(1, " 1. Facturi-lei         ", {"JUR", "TIP", "M", "NR", "DATA", "CLIENT", "TOTAL", "REST", "ZINT", "STARE"}, 5),
             view(2, " 2. e-Facturi           ", {"JUR", "TIP", "M", "NR", "DATA", "CLIENT", "IDI", "IDD", "EFTIP", "EFSTA"}, 5),
             view(3, " 3. e-Transport         ", {"TIP", "NR", "DATA", "CLIENT", "MASA", "VETRA", "ETTIP", "FAZA", "ETST", "FACST"}, 3),
             view(4, " 4. Facturi-valuta      ", {"JUR", "TIP", "M", "NR", "DATA", "CLIENT", "MON", "TOTALV", "RESTV", "STARE"}, 5),
             view(5, " 5. Facturi-tva         ", {"JUR", "TIP", "M", "NR", "DATA", "CLIENT", "TVA", "TVAN", "COD", "ST"}, 5, 1),
             view(6, " 6. Facturi-retururi    ", {"JUR", "TIP", "M", "NR", "REF", "DATA", "CLIENT", "TOTAL", "REST", "ST"}, 5),
             view(7, " 7. Facturi-clienti     ", {"TIP", "NR", "DATA", "CLIENT", "LOC", "JD", "TOTAL", "REST", "ST"}, 3),
             view(8, " 8. Facturi-regim spec. ", {"MVFR", "TIP", "M", "NR", "RS", "DATA", "CLIENT", "TOTAL", "COD", "ST"}, 5, 1),
             view(9, " 9. Comenzi-clienti     ", {"CMD", "DATA", "CLIENT", "LOC", "JD", "TOTAL", "REST", "ST"}, 2),
             view(10, "10. Operatii TVA        ", {"JUR", "TIP", "M", "OPTVA", "NR", "DATA", "CLIENT", "TOTAL", "REST", "ST"}, 6),
             view(11, "11. Centre              ", {"CENT", "DATA", "CLIENT", "LOC", "JD", "TOTAL", "REST", "ST"}, 2),
             view(12, "12. Delegati            ", {"JUR", "TIP", "M", "NR", "DATA", "CLIENT", "TOTAL", "REST", "DELEG", "ST"}, 5)};
  frame::DocumentView extra = view(13, "13. Campuri suplimentare", {"TIP", "DATA", "NR", "CLIENT", "CMD", "TOTAL"}, 1);
  // The original column builder is copied before it is replaced. The new block calls the copy;
  // calling extra.columns from inside would call itself without end.
  const auto base = extra.columns;
  extra.columns = [base](Runtime& rt, bool lastLevel) {
    return frame::supplementaryView(rt, facEntity(rt), base(rt, lastLevel), {0, 4, 0, 3, 1, 2});
  };
  // The view is offered only when the installation has defined supplementary fields for this
  // table.
  extra.offered = [](Runtime& rt) { return frame::entityHasSupplementary(rt, facEntity(rt)); };
  d.views.push_back(extra);
  d.commands = facCommands;
  namespace key = con::key;
  e.browseKeys = {
      {key::alt_char('L'), "Alt L      - Listare factura/doc.iesire",
       [](Runtime& rt) {
         dbf::Table& t = frame::entityTable(rt, facEntity(rt));
         if (t.eof()) return;
         frame::documentPrint(rt, facDocument(rt), "P");
       }},
      {key::F2, "F2         - Facturi neincasate", [](Runtime& rt) { rowUnpaid(rt); }},
      {key::F3, "F3         - Consultare stare firma", [](Runtime& rt) { rowFirmState(rt); }},
      {key::F10, "F10        - Operatii", [](Runtime& rt) { shell::ops::xExecieF10(rt, "O", "fac_", Value()); }, false,
       false}};
  // Each check answers the text of its refusal, or an empty text when it has nothing against the
  // deletion. They read the header buffer, so the document must have been read into it before.
  d.deleteChecks = {
      [](Runtime& rt) { return facValidated(rt) ? "Factura/doc.iesire validat ! Stergere interzisa" : ""; },
      [](Runtime& rt) {
        bool found = false;
        // No field is asked for. The call serves only to learn through found whether a transport
        // document exists, and the documents' table is selected again afterwards.
        c5Field(rt, frame::padded(facBuf(rt).trimmed("TIP"), 5) + frame::padded(facBuf(rt).trimmed("NRFAC"), 6),
                nullptr, &found);
        frame::entityTable(rt, facEntity(rt));
        return found ? "Documentul are document de transport atasat! Stergere interzisa" : "";
      },
      [](Runtime& rt) {
        const std::string series = frame::padded(facBuf(rt).str("INTRS"), 3);
        const std::string number(xb::rtrim(facBuf(rt).str("NRRS")));
        // A document without a special-regime series or number is in no sequence, so its place in
        // one is not checked.
        if (xb::trimmed(series).empty() || xb::trimmed(number).empty()) return std::string();
        // Only the last of a series can go: the next number must not exist.
        const std::string next = series + frame::padded(services::nextDocNumber(number), 12);
        dbf::Table& t = frame::entityTable(rt, facEntity(rt));
        // The search below uses the browse's own table, so its record and order are noted here and
        // put back at the end.
        const uint32_t rec = t.recno();
        const size_t order = t.order();
        bool exists = false;
        // The search needs the table's sixth order, series and number together. Where the table
        // has fewer orders the check finds nothing and lets the deletion go on.
        if (t.indexCount() >= 6) {
          t.setOrder(6);
          if (t.seek(next, false))
            for (; !t.eof() && t.currentKey().compare(0, next.size(), next) == 0; t.skip(1))
              if (!t.deleted()) exists = true;
        }
        // The order is put back before the record, so the row is found again in the order the
        // browse was using.
        t.setOrder(order);
        t.goTo(rec);
        return exists ? std::string("Numai ultimul document \"regim special\" poate fi sters !") : std::string();
      },
      [](Runtime& rt) {
        return frame::documentHasLines(
                   rt, facDocument(rt),
                   frame::padded(facBuf(rt).trimmed("TIP"), 5) + frame::padded(facBuf(rt).trimmed("NRFAC"), 6))
                   ? "Factura/doc.iesire are rinduri. STERGERE ABANDONATA !"
                   : "";
      }};
}

// The free-text window goes with a template that asks for it, or a text already written.
bool facHasText(Runtime& rt, char op) {
  // The template's flag is enough by itself, even with no text yet. When adding, the buffer's text
  // is not looked at, so a new document gets the window only through the flag.
  if (hasFlag(rt, "x")) return true;
  return op != 'A' && !facBuf(rt).trimmed("TXTLIB").empty();
}

int textHeight(Runtime& rt, int row) {
  // The text takes a third of the rows left under the header, from 3 to 6. On a 25-row screen with
  // the header ending at row 10, 15 rows are left and the text gets 5; at row 20 a third would be
  // 1 and it still gets 3.
  const int left = frame::console(rt).maxrow() + 1 - row;
  return std::max(3, std::min(6, left / 3));
}

// The keys of a form or text window of the header that do not end it.
void headerFunctionKeys(Runtime& rt, frame::Window& w, bool partnerKeys) {
  if (!partnerKeys) return;
  frame::setKey(w.funcKeys(), frame::newKey(con::key::F2, "F2         - Facturi neincasate",
                                            frame::nativeBlock(rt, [](Runtime& rt) {
                                              // facPartnerPickFirst has the first say on F2. When
                                              // it answers true the key has been dealt with and
                                              // the list of unpaid invoices is not opened.
                                              if (facPartnerPickFirst(rt)) return Value();
                                              const std::string code = facBuf(rt).trimmed("CODBENEF");
                                              if (code.empty()) {
                                                frame::beepKey(rt);
                                              } else {
                                                hlpFacNein(rt, facBuf(rt).trimmed("TIPBENEF"), code);
                                                frame::entityTable(rt, facEntity(rt));
                                              }
                                              return Value();
                                            })));
  frame::setKey(w.funcKeys(), frame::newKey(con::key::F3, "F3         - Consultare stare firma",
                                            frame::nativeBlock(rt, [](Runtime& rt) {
                                              // Partner and date come from the buffer, so the key
                                              // works on what is being typed, also for a new
                                              // document that has no row yet.
                                              firmState(rt, facBuf(rt).trimmed("TIPBENEF"),
                                                        facBuf(rt).trimmed("CODBENEF"), facBuf(rt).date("DATAFAC"));
                                              return Value();
                                            })));
  frame::setKey(w.funcKeys(), frame::newKey(con::key::F10, "F10        - Operatii",
                                            frame::nativeBlock(rt, [](Runtime& rt) {
                                              shell::ops::xExecieF10(rt, "A", "fac_", Value());
                                              frame::entityTable(rt, facEntity(rt));
                                              return Value();
                                            })));
}

// The memo window of the free text below the header's row.
frame::Window textWindow(Runtime& rt, const std::string& text, bool edit, int row) {
  // The line width of the text comes from LATXT when that is a positive number; an unset or zero
  // value gives 78, which fits inside the 80-column frame.
  const Value latxt = facBuf(rt).value("LATXT");
  const int width = latxt.isNumber() && latxt.asInt() > 0 ? int(latxt.asInt()) : 78;
  const int top = row + 1, bottom = row + textHeight(rt, row);
  // Under the header, which stands centred on a wider screen.
  const int left = frame::wLeft(rt, 80);
  return output::newMemo(rt, str(""), num(top), num(left), num(bottom), num(left + 79), str("Text liber"), str("GET"),
                         frame::arrayOf({str(text)}),
                         frame::arrayOf({str(edit ? "E" : "V"), Value(), Value(), Value(), num(width)}));
}

// F10 of the text: a firm client viewed, or its persons; a person viewed.
void viewClient(Runtime& rt) {
  const std::string type = facBuf(rt).trimmed("TIPBENEF"), code = facBuf(rt).trimmed("CODBENEF");
  if (code.empty()) return;
  if (type == "F")
    partners::viewChoices(rt, "Viz. client",
                          {{" Firma       ", [code](Runtime& rt) { partners::viewPartner(rt, "F", code); }},
                           {" Persoane    ", [code](Runtime& rt) { partners::viewFirmPersons(rt, code); }}});
  else if (type == "P")
    partners::viewPartner(rt, "P", code);
  frame::entityTable(rt, facEntity(rt));
}

// The free text in a memo window below the header; edited while adding or
// editing a document not validated. The key that left it.
int facWtxt(Runtime& rt, char op, int row) {
  const frame::Entity& e = facEntity(rt);
  // Decides both the keys and the mode of the memo window. A validated document is shown for
  // reading even when the operation is an edit.
  const bool edit = (op == 'A' || op == 'E') && !facValidated(rt);
  dbf::Table& t = frame::entityTable(rt, e);
  const int fi = t.fieldIndex("TXTLIB");
  if (fi < 0) frame::zEnd(rt, 1, "Eroare de structura in fisierul fac");
  // A character field sets its length as the limit of the text. A memo field has no fixed length,
  // and 0 stands for no limit.
  const size_t limit = t.field(size_t(fi)).type != dbf::FieldType::Memo ? t.field(size_t(fi)).length : 0;
  // The first block makes the window for a given text and the second stores the result. It is
  // stored in the header buffer and not in the table, so it reaches the record with the header's
  // save.
  return frame::documentTextEdit(
      rt, edit, limit, facBuf(rt).str("TXTLIB"),
      [&](const std::string& text) {
        frame::Window w = textWindow(rt, text, edit, row);
        // One block serves the three exit keys. It answers .T. while the text is edited and .F.
        // while it is only viewed.
        Value yes = frame::block(rt, edit ? "{|| .T.}" : "{|| .F.}");
        frame::setKey(w.exitKeys(), frame::newKey(con::key::CtrlW, "Ctrl W     - Terminare", yes));
        frame::setKey(w.exitKeys(), frame::newKey(con::key::Tab, "Tab        - Salt la rinduri de factura", yes));
        frame::setKey(w.exitKeys(), frame::newKey(con::key::ShiftTab, "Shift Tab  - Salt la antet factura", yes));
        frame::setKey(w.funcKeys(), frame::newKey(con::key::F10, "F10        - Vizualizare client",
                                                  frame::nativeBlock(rt, [](Runtime& rt) {
                                                    viewClient(rt);
                                                    return Value();
                                                  })));
        return w;
      },
      [&](const std::string& text) { facBuf(rt).put("TXTLIB", str(text)); });
}

// The rows a lines window keeps below the header and its text.
constexpr int kLinesRows = 4;

// The installation's fields of the header (flag "p"): from the row after
// the header's own, as many as the lines window and the text can spare.
struct Supplementary {
  // The row is where the header's own fields end, count is how many supplementary fields exist and
  // shown how many of them fit. A count above zero with none shown is what makes facGets ask for a
  // larger window.
  int row = 0, shown = 0, count = 0;
};

Supplementary facSupplementary(Runtime& rt, char op, const frame::Entity& e, int last) {
  Supplementary s;
  s.row = last;
  const Value d = facBuf(rt).value("CS");
  // Without the flag or without an array of fields the result keeps count and shown at 0, and the
  // form has just its own rows.
  if (!hasFlag(rt, "p") || !d.isArray()) return s;
  s.count = int(frame::itemsOf(d).size());
  // The row where the form would end without supplementary fields, by the same sum as in
  // placeRows. The two must be changed together.
  const int below = e.formTop + last + 3;
  // From the screen's rows are taken the lines window, the form and, when there is one, the text.
  // With 25 rows and the form ending at row 12, 25 - 4 - 12 leaves 9 fields; a text takes 4 rows
  // there and leaves 5. A negative result counts as 0.
  const int room = frame::console(rt).maxrow() + 1 - kLinesRows - below - (facHasText(rt, op) ? textHeight(rt, below) : 0);
  s.shown = std::min(s.count, std::max(0, room));
  return s;
}

// A form of that many rows under its frame, title and title line; the
// window below starts on its lower frame and draws its own over it.
void placeRows(frame::Entity& e, int rows, int* row) {
  // The 4 extra rows are the two frame lines, the title and the line under it. A form at row 0
  // with 8 rows of fields is 12 high and ends at row 11, which is 0 + 8 + 3. The row is optional,
  // for callers that place nothing below.
  e.formHeight = rows + 4;
  if (row) *row = e.formTop + rows + 3;
}

void placeSupplementary(Runtime& rt, frame::Window& w, char op, const Supplementary& s) {
  frame::supplementaryRows(rt, facBuf(rt).value("CS"), s.row, s.shown, num(op == 'E' || op == 'A' ? 3 : 4), w.items());
}

frame::Window facShown(Runtime& rt, int* row, char op = 'V');

// The header form of the operation, run until accepted or left.
bool facGets(Runtime& rt, char op, int* row = nullptr) {
  // A copy of the shared entity. The fields, the height, the keys and the accept block set below
  // belong to this run alone and must not change the description the browse uses.
  frame::Entity e = facEntity(rt);
  int last = 0;
  // The fields come first because they tell the last row they use. The supplementary fields start
  // from it, and the form's height and the row below depend on both.
  e.fields = facFields(rt, &last);
  const Supplementary extra = facSupplementary(rt, op, e, last);
  placeRows(e, last + extra.shown, row);
  facFormShown(rt);
  // The warning is given only when none of the fields fits and the form is for input. When some
  // fit, the rest stay out without a message.
  if (extra.count > 0 && extra.shown == 0 && (op == 'E' || op == 'A'))
    frame::showWarning(rt, "Mariti fereastra, campurile suplimentare nu pot fi afisate!", 5);
  const bool withText = facHasText(rt, op);
  // The supplementary fields are placed for each operation, but the exit and function keys are
  // added only when editing or adding; a form that is just viewed returns before them.
  e.formKeys = [op, withText, extra](Runtime& rt, frame::Window& w, char) {
    placeSupplementary(rt, w, op, extra);
    if (op != 'E' && op != 'A') return;
    Value yes = frame::block(rt, "{|| .T.}");
    frame::setKey(w.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Salt la text (numai pe ultimul cimp)", yes));
    frame::setKey(w.exitKeys(), frame::newKey(con::key::Tab,
                                              withText ? "Tab        - Salt la text liber"
                                                       : "Tab        - Salt la rinduri de factura",
                                              yes));
    frame::setKey(w.exitKeys(), frame::newKey(con::key::ShiftTab, "Shift Tab  - Salt la rinduri de factura", yes));
    frame::setKey(w.exitKeys(), frame::newKey(con::key::CtrlW, "Ctrl W     - Terminare", yes));
    headerFunctionKeys(rt, w, true);
  };
  // Runs when a new document's form is about to be accepted. A refusal shows its reason, puts the
  // cursor on the number and keeps the form open with what was typed.
  if (op == 'A')
    e.accept = [](Runtime& rt) {
      const std::string refused = facAddCheck(rt);
      if (refused.empty()) return true;
      frame::showError(rt, refused);
      frame::resumeAt(rt, "NRFAC");
      return false;
    };
  const bool accepted = frame::runEntityForm(rt, e, op);
  // facXRead runs after the form has been accepted and its window is gone, so the header is drawn
  // once more around the call and taken down after it.
  if (accepted && (op == 'E' || op == 'A')) {
    // Its warnings are read with the header in sight.
    frame::Window shown = facShown(rt, nullptr);
    frame::begWindow(rt, shown);
    facXRead(rt);
    frame::endWindow(rt, shown);
  }
  return accepted;
}

// Builds the header with the same steps and in the same order as facGets, so the text and the
// lines stand at the same rows whether the header is edited or shown. The window is returned
// unopened; the caller begins and ends it.
frame::Window facShown(Runtime& rt, int* row, char op) {
  frame::Entity e = facEntity(rt);
  int last = 0;
  e.fields = facFields(rt, &last);
  const Supplementary extra = facSupplementary(rt, op, e, last);
  placeRows(e, last + extra.shown, row);
  frame::Window w = frame::entityForm(rt, e, op);
  placeSupplementary(rt, w, op, extra);
  return w;
}

// The lot filter the type's initialisation set holds for the whole dialog.
struct LotFilter {
  Runtime& rt;
  explicit LotFilter(Runtime& rt) : rt(rt) {
    // An installation may lack both routines, so each is called only if it exists. The first may
    // select another table, hence the documents' table is selected after it.
    if (rt.hasFunction("FAC_LOTMFILT")) rt.callUpward("FAC_LOTMFILT");
    frame::entityTable(rt, facEntity(rt));
  }
  // The end routine runs when the object goes, whichever way the dialog is left. The object is
  // held through a shared pointer and not copied, since each copy would run the end routine again.
  ~LotFilter() {
    if (rt.hasFunction("FAC_TERMINARE")) rt.callUpward("FAC_TERMINARE");
  }
};

// The document's parts of an operation; the pattern runs their order.
void describeOperation(frame::DocumentScreen& s) {
  s.init = [](Runtime& rt) {
    // The window's filter does not hide the new document from its numbering.
    frame::FilterLifted lifted(rt, *xdb::workAreas(rt).area(frame::slotOf(rt, "fac")));
    return facInit(rt);
  };
  s.read = [](Runtime& rt, char op) {
    loadFacTemplate(rt);
    facAllowedOperations(rt, op == 'E');
  };
  s.hold = [](Runtime& rt, char) { return std::make_shared<LotFilter>(rt); };
  s.validated = facValidated;
  s.hasText = facHasText;
  s.textField = "TXTLIB";
  s.gets = [](Runtime& rt, char op) { return facGets(rt, op); };
  s.save = facRecop;
  s.shown = [](Runtime& rt, char, bool withText, frame::DocumentPlace* at) {
    // The row is filled in by facShown and must be known before the text's height can be worked
    // out from it.
    frame::Window w = facShown(rt, &at->row, 'V');
    at->textRows = withText ? textHeight(rt, at->row) : 0;
    return w;
  };
  s.textShown = [](Runtime& rt, const frame::DocumentPlace& at) {
    return textWindow(rt, facBuf(rt).str("TXTLIB"), false, at.row);
  };
  s.text = [](Runtime& rt, char op, const frame::DocumentPlace& at) { return facWtxt(rt, op, at.row); };
  // Ctrl W ends the document from its text, Esc leaves it.
  s.leaveFromText = true;
  // A new document without a text goes on to its first line.
  s.addsLine = [](Runtime& rt, bool withText) {
    // All three are needed: no text to stop at, the flag set in the buffer and a lines routine
    // present.
    return !withText && frame::varLogical(rt, "FAC_ADDRIND") && rt.hasFunction("FACR_WFILE");
  };
  // Clears the flag that addsLine reads, so the step to a first line happens once and not again
  // each time the lines are entered.
  s.toLines = [](Runtime& rt) { facBuf(rt).put("ADDRIND", Value::logical(false)); };
  // The view's header: its text, when it has one, read there with the
  // lines in sight below it.
  s.viewHeader = [](Runtime& rt, bool withText) {
    const frame::Document& d = facDocument(rt);
    int row = 0;
    frame::Window h = facShown(rt, &row);
    if (h.valid()) frame::begWindow(rt, h);
    // The lines are drawn, not run (the lines window would take the
    // browse's place in X_WFILE).
    const Value browse = rt.getVarOr("X_WFILE");
    // The lines are built only when there is a text to read above them. Without one the window
    // stays empty and the tests on valid() below skip drawing and closing it.
    frame::Window lines = withText && d.lines ? d.lines(rt, row + textHeight(rt, row)) : frame::Window();
    rt.setVar("X_WFILE", browse);
    if (lines.valid()) {
      frame::begWindow(rt, lines);
      frame::fwStabilize(rt, lines, false);
    }
    frame::entityTable(rt, facEntity(rt));
    // With a text the memo window does the waiting; without one a single key is waited for with
    // the header in sight. Either way Esc makes the answer false and another key makes it true.
    const int k = withText ? facWtxt(rt, 'V', row) : frame::zInkey(rt, 0.0);
    // The windows are closed in the reverse of the order they were opened, so each gives back the
    // screen it covered.
    if (lines.valid()) frame::endWindow(rt, lines);
    if (h.valid()) frame::endWindow(rt, h);
    frame::entityTable(rt, facEntity(rt));
    return k != con::key::Esc;
  };
  s.kept = kept;
  // Saved, by the header or the lines, and not an add left from its header.
  s.offered = [](const frame::DocumentRun& r) {
    return (r.saved || r.savedOnce) && !(r.op == 'A' && r.leftFromHeader);
  };
  // The header and its free text are seen while the deletion is asked.
  s.deleteWindows = [](Runtime& rt) {
    std::vector<frame::Window> shown;
    int row = 0;
    // The template is loaded before the windows are built, because the header's fields and the
    // text window depend on its flags.
    loadFacTemplate(rt);
    shown.push_back(facShown(rt, &row, 'D'));
    if (shown.back().valid()) frame::begWindow(rt, shown.back());
    if (facHasText(rt, 'D')) {
      shown.push_back(textWindow(rt, facBuf(rt).str("TXTLIB"), false, row));
      if (shown.back().valid()) frame::begWindow(rt, shown.back());
    }
    // The windows are handed over open. Whoever asked for them has to end them when the question
    // has been answered.
    return shown;
  };
}

void facOperation(Runtime& rt, char op) { frame::documentOperation(rt, facDocument(rt), op); }

}  // namespace

void facView(Runtime& rt) { facOperation(rt, 'V'); }

bool facRecop(Runtime& rt, char& op) {
  const frame::Entity& e = facEntity(rt);
  // The operation is passed by reference, because a successful append turns 'A' into 'E'. Later
  // saves in the same dialog then update the record instead of appending a second one.
  if (!frame::entitySaveInOperation(rt, e, op)) return false;
  return true;
}

// The whole description in one function, as documentDescribedOnce takes it. The screen's part goes
// last and fills only d.screen.
void describeWhole(Runtime& rt, frame::Document& d) {
  describe(rt, d);
  describeOperation(d.screen);
}

const frame::Document& facDocument(Runtime& rt) { return frame::documentDescribedOnce<describeWhole>(rt); }

// The entity is the header inside the document and has no life of its own, so both come from the
// same single description.
const frame::Entity& facEntity(Runtime& rt) { return facDocument(rt).header; }

bool opFac(Runtime& rt, const std::string& modeIn) {
  // The mode is compared in upper case, so "v" opens the view as well.
  const std::string mode = xb::upper(modeIn);
  Value rules = shell::bldAvTvai(rt);
  // Without VAT rules the screen is not opened at all, and the answer is still true. Otherwise the
  // rules are published as ATVAI before the tables are opened.
  if (!rules.isArray() || frame::itemsOf(rules).empty()) return true;
  rt.declarePublic("ATVAI", rules);
  const frame::Document& d = facDocument(rt);
  frame::entityOpen(rt, d.header, [&](Runtime& rt) {
    if (rt.hasFunction("X_INIZISARB")) rt.callUpward("X_INIZISARB");
    // Lives until the end of this block, so the journal types stay limited through the whole
    // browse or view and are released while the tables are still open. It may change the selected
    // table, which is why the next line selects the documents again.
    ApplicationJournals journals(rt);
    frame::entityTable(rt, d.header);
    rt.state<FacBrowse>() = FacBrowse();
    if (mode == "V")
      facOperation(rt, 'V');
    else
      frame::documentAll(rt, d);
    // Called after the browse or view has ended, still with the tables open, and only where the
    // routine exists.
    if (rt.hasFunction("RUN_FACRD")) rt.callUpward("RUN_FACRD", {str(">")});
  });
  return true;
}

void registerFacScreens(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("OP_FAC", [](Runtime& rt, xb::Args& a) { return Value::logical(opFac(rt, a.str(0))); });
  reg("FAC_ALL", [](Runtime& rt, xb::Args&) {
    // The same reset as in OP_FAC, so a browse started this way does not inherit the "V" of an
    // earlier one.
    rt.state<FacBrowse>() = FacBrowse();
    frame::documentAll(rt, facDocument(rt));
    return Value::logical(true);
  });
  for (auto [name, op] : {std::pair{"FAC_VIEW", 'V'}, {"FAC_EDIT", 'E'}, {"FAC_ADD", 'A'}, {"FAC_DELETE", 'D'}}) {
    // A structured binding could not be captured by a lambda before C++20, so the letter is copied
    // into a plain variable, one for each registered name.
    const char o = op;
    reg(name, [o](Runtime& rt, xb::Args&) {
      facOperation(rt, o);
      return Value::logical(true);
    });
  }
  reg("FAC_READ", [](Runtime& rt, xb::Args&) {
    frame::entityRead(rt, facEntity(rt));
    // The template goes with the document just read, so it is loaded after the buffer has been
    // filled.
    loadFacTemplate(rt);
    return Value();
  });
  reg("FAC_WRITE", [](Runtime& rt, xb::Args&) {
    frame::entityWrite(rt, facEntity(rt));
    return Value();
  });
  reg("FAC_INIT", [](Runtime& rt, xb::Args&) { return Value::logical(facInit(rt)); });
  reg("FAC_GETS", [](Runtime& rt, xb::Args& a) {
    // The fields are built here just to learn the last row they use. A caller that passes its
    // argument by reference gets the row after it; facGets then builds the fields again for the
    // form.
    int last = 0;
    facFields(rt, &last);
    if (a.isRef(0)) a.set(0, num(last + 1));
    const std::string op = textOf(rt.getVarOr("X_OPER"));
    // The first letter of X_OPER is the operation. With none set the form is opened for viewing,
    // which changes nothing.
    return Value::logical(facGets(rt, op.empty() ? 'V' : op[0]));
  });
  reg("FAC_RECOP", [](Runtime& rt, xb::Args&) {
    const std::string o = textOf(rt.getVarOr("X_OPER"));
    // With no operation set the save counts as an edit, so it writes over the current document and
    // does not append a new one.
    char op = o.empty() ? 'E' : o[0];
    return Value::logical(facRecop(rt, op));
  });
  reg("FAC_LOPTVA", [](Runtime& rt, xb::Args& a) { return Value::logical(facLoptva(rt, a.logical(0))); });
}

}  // namespace invoices
