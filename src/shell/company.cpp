/*
 * Loads the identity of the program's owner and of the current company, and serves it as field
 * values, a one-line address and signature lines. xCiteste reads the tables comp, stat and apl
 * into the CompanyData kept on the Runtime and compares the database version with the program's.
 * socData, socAdresa and semnatura then work from that memory without opening a table, so they
 * give empty or default text until something has filled it. registerCompany exposes these
 * operations to the interpreted code, which can also overwrite parts of the shared data through
 * X_WRITE_XS.
 */
#include "shell/company.h"

#include <algorithm>
#include <cctype>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/lifecycle.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "shell/params.h"
#include "xbase/convert.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/oplog.h"

namespace shell {

namespace {

// The name must match exactly, and the stored names are expected in upper case. An absent field
// and an empty one both give "".
std::string fieldText(const CompanyData& c, const std::string& name) {
  for (auto& [k, v] : c.fields)
    if (k == name) return xb::trimmed(v);
  return "";
}

std::string applIdnt(Runtime& rt, size_t i) { return xb::trimmed(frame::applIdnt(rt, i)); }

// Decides whether the owner is named in the signature; when company and owner are the same, that
// text is left out.
bool differsFromOwner(const CompanyData& c) { return fieldText(c, "SH_NAME") != c.owner; }

std::string preparedWith(Runtime& rt) {
  return "Intocmit cu " + applIdnt(rt, frame::appl::Title) + " " + applIdnt(rt, frame::appl::Version) + ",";
}

// The wider of the letter's two lines, so that title and name can be centred in one column. A
// letter without a meaning here takes no room.
size_t letterWidth(Runtime& rt, const CompanyData& c, char l) {
  if (l >= '1' && l <= '3') {
    auto& s = c.signatories[size_t(l - '1')];
    return std::max(s.first.size(), s.second.size());
  }
  if (l == 'V') return std::string("Verificat,").size();
  // The owner's name adds to the width only when it will be printed.
  if (l == 'I') return std::max(preparedWith(rt).size(), differsFromOwner(c) ? c.owner.size() : size_t(0));
  return 0;
}

// The smallest width possible, with one blank between neighbours: "1V" with a signatory of 12
// characters needs 12 + 1 + 10 = 23.
size_t layoutWidth(Runtime& rt, const CompanyData& c, const std::string& layout) {
  size_t w = 0;
  for (char l : layout) w += letterWidth(rt, c, l);
  return w + (layout.empty() ? 0 : layout.size() - 1);
}

}  // namespace

CompanyData& companyData(Runtime& rt) { return rt.state<CompanyData>(); }

Value socData(Runtime& rt, const std::string& fieldIn) {
  const CompanyData& c = companyData(rt);
  std::string field = xb::upper(xb::alltrim(fieldIn.empty() ? "SH_NAME" : fieldIn));
  // With EF_APEL true, a locality that has a sector is given as the sector: a SECTOR of "sect. 3"
  // returns "SECTOR3". Without a digit in that field the ordinary value is returned.
  if (field == "LOCALITATE") {
    Value ef = rt.getVarOr("EF_APEL");
    std::string sector = fieldText(c, "SECTOR");
    std::string digits;
    for (char ch : sector)
      if (std::isdigit((unsigned char)ch)) digits += ch;
    if (ef.isLogical() && ef.asBool() && !digits.empty()) return Value::string("SECTOR" + digits);
  }
  // The value keeps the type it has in the table, while an unknown name gives an empty string.
  for (auto& [k, v] : c.fields)
    if (k == field) return v;
  return Value::string("");
}

std::string socAdresa(Runtime& rt, int maxLen) {
  const CompanyData& c = companyData(rt);
  // Limits under 20 are raised to 20.
  size_t max = size_t(std::max(20, maxLen));
  auto f = [&](const char* n) { return fieldText(c, n); };
  std::string locality = f("LOCALITATE");
  // The sector takes precedence over the county; they are not printed together.
  std::string county = !f("SECTOR").empty() ? ",sec." + f("SECTOR") : (!f("JUDET").empty() ? ",jud." + f("JUDET") : "");
  std::string street;
  if (!f("STRADA").empty()) street += ",str." + f("STRADA");
  if (!f("NR").empty()) street += ",nr." + f("NR");
  std::string block;
  // The first part present decides the form, and missing inner parts leave their slashes: block A1
  // and flat 5 without a staircase give ",bl.A1//5".
  if (!f("BLOC").empty())
    block = ",bl." + f("BLOC") + "/" + f("SCARA") + "/" + f("AP");
  else if (!f("SCARA").empty())
    block = ",sc." + f("SCARA") + "/" + f("AP");
  else if (!f("AP").empty())
    block = ",ap." + f("AP");
  std::string postal = f("COD_POSTAL") + "-";
  bool withCounty = false, withStreet = false, withBlock = false, withPostal = false;
  auto build = [&] {
    return (withPostal ? postal : "") + locality + (withStreet ? street : "") + (withBlock ? block : "") +
           (withCounty ? county : "");
  };
  // Measures the whole line with the new part and takes the part back if it is too long. Parts are
  // not shortened, and a later, shorter one may still fit.
  auto tryAdd = [&](bool& flag) {
    flag = true;
    if (build().size() > max) flag = false;
  };
  // The order of trying is the order of importance, not of printing. With a limit of 30,
  // "Cluj-Napoca,jud.Cluj" takes 20, a street of 25 is left out and the block with it, and
  // "400114-" still fits in front.
  if (!county.empty()) tryAdd(withCounty);
  if (!street.empty()) tryAdd(withStreet);
  if (!block.empty() && withStreet) tryAdd(withBlock);
  tryAdd(withPostal);
  std::string out = build();
  // Cutting happens only if the locality alone is too long, since the added parts were measured.
  return out.size() > max ? out.substr(0, max) : out;
}

std::string verDb(Runtime& rt, bool reload, std::string* error) {
  CompanyData& c = companyData(rt);
  // Without reload the version remembered from the last successful reading is returned, and error
  // is left untouched.
  if (!reload) return c.dbVersion;
  auto& w = xdb::workAreas(rt);
  std::string code = xb::trimmed(rt.getVarOr("Z_APPLCODE"));
  frame::OpenTables tables(rt);
  if (!tables.tryUse("apl", "R")) {
    if (error) *error = "Fisierul Aplicatii nu poate fi deschis!";
    return c.dbVersion;
  }
  dbf::Table& t = *w.current()->table;
  int fc = t.fieldIndex("CODE"), fv = t.fieldIndex("V");
  bool found = false;
  // Natural order, so the search does not depend on an index; the first undeleted record with the
  // code wins. Without a CODE field the loop does not run and the application counts as undefined.
  t.setOrder(0);
  for (t.goTop(); fc >= 0 && !t.eof(); t.skip(1)) {
    if (!t.deleted() && xb::trimmed(t.getString(size_t(fc))) == code) {
      found = true;
      c.dbVersion = fv >= 0 ? xb::trimmed(t.getString(size_t(fv))) : "";
      break;
    }
  }
  if (!found && error) *error = code + " -aplicatie nedefinita in Aplicatii!";
  return c.dbVersion;
}

// Reads the company data and hands back the stat dates. False means that a table could not be
// opened, the application was not found or the versions differ; by then CompanyData may already
// hold the new values.
bool xCiteste(Runtime& rt, Value* month, Value* archive, bool setMode) {
  auto& w = xdb::workAreas(rt);
  if (setMode) {
    int st = frame::slotOf(rt, "stat");
    if (st <= 0) frame::zEnd(rt, 1, "Fisierul Stare absent !");
    Value slots = Value::newArray();
    slots.arrayPtr()->items.push_back(Value::integer(st));
    frame::getAccessMode(rt, slots);
    std::string mode = frame::slot(rt, st).accessMode;
    // Read-only access to stat makes the whole session read-only, so this is settled before the
    // tables are opened.
    if (mode == "R") frame::setAccessModeGlobal(rt, "R");
  }
  frame::OpenTables tables(rt);
  bool ok = false;
  // Every return from here on goes through this, so the tables are closed and the log state is set
  // after failures too.
  auto finish = [&](bool result) {
    tables.close();
    bool viewPrint = xparamGdaNu(rt, "JURNAL_OPERATII", "JRN_VIEWPRINT", Value::string("NU"));
    frame::logState(rt, Value::logical(true), Value::logical(viewPrint));
    return result;
  };
  Value names = Value::newArray();
  for (const char* n : {"comp", "apl", "stat"}) names.arrayPtr()->items.push_back(Value::string(n));
  try {
    // Another station may hold one of them a while (troubleshooting mode holds stat):
    // waited for and asked about as every open is.
    ok = tables.use(names, "R");
  } catch (xb::XbError&) {
    ok = false;
  }
  if (!ok) return finish(false);
  CompanyData& c = companyData(rt);
  // Owner from the first record, company from the second when there is one.
  w.selectArea(frame::slotOf(rt, "comp"));
  dbf::Table& comp = *w.current()->table;
  comp.setOrder(0);
  comp.goTop();
  int sh = comp.fieldIndex("SH_NAME");
  c.owner = sh >= 0 ? xb::trimmed(comp.getString(size_t(sh))) : "";
  // With a single record the owner is also the company.
  if (comp.lastRec() > 1) comp.skip(1);
  if (comp.eof()) comp.goTop();
  // Replaced as a whole, so nothing of a previously loaded company remains. Strings are trimmed,
  // other types kept.
  c.fields.clear();
  for (size_t i = 0; i < comp.fieldCount(); ++i) {
    Value v = xdb::fieldValue(comp, i);
    if (v.isString()) v = Value::string(xb::trimmed(v.asString()));
    c.fields.emplace_back(comp.field(i).name, v);
  }
  // Has to follow the loading of the fields, because fieldText reads from them.
  for (int i = 0; i < 3; ++i)
    c.signatories[size_t(i)] = {fieldText(c, "TIT" + std::to_string(i + 1)),
                                fieldText(c, "NAME" + std::to_string(i + 1))};
  w.selectArea(frame::slotOf(rt, "stat"));
  dbf::Table& stat = *w.current()->table;
  stat.goTop();
  if (month) {
    int f = stat.fieldIndex("DATA");
    *month = f >= 0 ? xdb::fieldValue(stat, size_t(f)) : Value::date(0);
  }
  if (archive) {
    int f = stat.fieldIndex("ARHDATA");
    *archive = f >= 0 ? xdb::fieldValue(stat, size_t(f)) : Value::date(0);
  }
  std::string err;
  verDb(rt, true, &err);
  if (!err.empty()) return finish(false);
  std::string prog = applIdnt(rt, frame::appl::Version);
  // Only the first five characters must agree: program "4.12.7" accepts database "4.12.1" but not
  // "4.13.1".
  if (c.dbVersion.compare(0, 5, prog.substr(0, 5)) != 0) {
    std::string msg = "Programul: " + prog + ", iar baza de date: " + c.dbVersion;
    frame::showError(rt, msg);
    return finish(false);
  }
  rt.settings.exclusive = false;
  return finish(true);
}

std::string semnatura(Runtime& rt, const std::string& layoutIn, int width, int line) {
  const CompanyData& c = companyData(rt);
  std::string layout = xb::upper(layoutIn);
  int drops = 0;
  for (char d : std::string("23VI")) {
    if (layoutWidth(rt, c, layout) <= size_t(std::max(0, width)) || drops >= 4) break;
    size_t p = layout.find(d);
    if (p != std::string::npos) {
      layout.erase(p, 1);
      ++drops;
    }
  }
  if (line == 0) {
    if (!differsFromOwner(c)) return "";
    std::string s = "Intocmit de " + c.owner;
    return frame::alignedRight(s, width);
  }
  if (layout.empty()) return "";
  size_t n = layout.size();
  size_t sum = 0;
  for (char l : layout) sum += letterWidth(rt, c, l);
  // Signed, because the columns may be wider than the line.
  long freeCols = long(width) - long(sum);
  size_t gap = 1, lead = 0;
  // The free space is shared among n + 1 gaps, margins included, and the left margin takes the
  // remainder. Width 80 with three columns totalling 50 leaves 30: gaps of 7 and a left margin of
  // 9.
  if (freeCols >= long(n + 1)) {
    gap = size_t(freeCols) / (n + 1);
    lead = size_t(freeCols) - gap * (n + 1) + gap;
  } else if (freeCols == long(n)) {
    lead = 1;
  }
  std::string out(lead, ' ');
  for (size_t i = 0; i < n; ++i) {
    char l = layout[i];
    size_t w = letterWidth(rt, c, l);
    std::string text;
    if (l >= '1' && l <= '3') {
      auto& s = c.signatories[size_t(l - '1')];
      text = line == 1 ? s.first : s.second;
    } else if (l == 'V') {
      text = line == 1 ? "Verificat," : "";
    } else if (l == 'I') {
      text = line == 1 ? preparedWith(rt) : (differsFromOwner(c) ? c.owner : "");
    }
    if (i > 0) out += std::string(gap, ' ');
    // Both lines pad to the same width, which keeps each name under its title.
    out += xb::padCentre(text, w);
  }
  return out;
}

void registerCompany(Runtime& rt) {
  using xb::Args;
  // The first two arguments receive the month and the archive date, and stay NIL if reading
  // stopped before stat. The third, true by default, asks for the access mode to be settled first.
  rt.registerFunction("X_CITESTE", [](Runtime& rt, Args& a) {
    Value m, ar;
    bool ok = xCiteste(rt, &m, &ar, a.logical(2, true));
    a.set(0, m);
    a.set(1, ar);
    return Value::logical(ok);
  });
  rt.registerFunction("X_SOCDATA", [](Runtime& rt, Args& a) { return socData(rt, a.str(0)); });
  rt.registerFunction("X_SOCPROG", [](Runtime& rt, Args&) { return Value::string(companyData(rt).owner); });
  rt.registerFunction("X_SOCADRESA",
                      [](Runtime& rt, Args& a) { return Value::string(socAdresa(rt, int(a.integer(0, 999)))); });
  rt.registerFunction("X_VERDB", [](Runtime& rt, Args& a) {
    std::string err;
    std::string v = verDb(rt, a.logical(0), &err);
    a.set(1, Value::string(err));
    return Value::string(v);
  });
  // Name and value pairs from the current record of the selected area, in the shape X_WRITE_XS
  // accepts for XSOCOBJ. With no area selected the array is empty.
  rt.registerFunction("BLD_XSOCOBJ", [](Runtime& rt, Args&) {
    Value out = Value::newArray();
    xdb::Area* a = xdb::workAreas(rt).current();
    if (!a) return out;
    for (size_t i = 0; i < a->table->fieldCount(); ++i) {
      Value v = xdb::fieldValue(*a->table, i);
      if (v.isString()) v = Value::string(xb::trimmed(v.asString()));
      out.arrayPtr()->items.push_back(frame::pairOf(a->table->field(i).name, v));
    }
    return out;
  });
  rt.registerFunction("X_WRITE_XS", [](Runtime& rt, Args& a) {
    CompanyData& c = companyData(rt);
    std::string key = xb::upper(a.str(0));
    if (key == "XSOCPROG") {
      c.owner = xb::trimmed(a[1]);
    } else if (key == "XSOCOBJ" && a[1].isArray()) {
      c.fields.clear();
      // Names are stored in upper case because socData searches for them that way; items too short
      // to be a pair are skipped.
      for (auto& p : a[1].arrayPtr()->items)
        if (frame::itemsOf(p).size() >= frame::pairItem::Value)
          c.fields.emplace_back(xb::upper(xb::trimmed(frame::element(p, frame::pairItem::Name))),
                                frame::element(p, frame::pairItem::Value));
    } else if (key == "XSOCFUNCTII" && a[1].isArray()) {
      auto& it = a[1].arrayPtr()->items;
      // Entries after the third are ignored, and a missing or short entry leaves the signatory
      // already stored.
      for (size_t i = 0; i < 3 && i < it.size(); ++i)
        if (frame::itemsOf(it[i]).size() >= frame::pairItem::Value)
          c.signatories[i] = {xb::trimmed(frame::element(it[i], frame::pairItem::Name)),
                              xb::trimmed(frame::element(it[i], frame::pairItem::Value))};
    }
    return Value();
  });
  rt.registerFunction("X_SEMNATURA", [](Runtime& rt, Args& a) {
    return Value::string(semnatura(rt, a.str(0), int(a.integer(1, 80)), int(a.integer(2, 1))));
  });
  rt.registerFunction("TLEN", [](Runtime& rt, Args& a) {
    return Value::integer(double(layoutWidth(rt, companyData(rt), xb::upper(a.str(0)))));
  });
  // Measures the first letter alone; an empty argument gives 0.
  rt.registerFunction("SLEN", [](Runtime& rt, Args& a) {
    std::string l = xb::upper(a.str(0));
    return Value::integer(l.empty() ? 0 : double(letterWidth(rt, companyData(rt), l[0])));
  });
}

}  // namespace shell
