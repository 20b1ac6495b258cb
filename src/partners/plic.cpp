// Envelopes: the postal address of a firm or a person appended to the
// table plic, which the installation prints its envelopes from.
#include "partners/plic.h"

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/fields.h"
#include "partners/firm.h"
#include "partners/places.h"
#include "shell/access.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::str;

namespace {

struct Envelope {
  std::string initiale, nume, codPostal, localitate, adr1, adr2;
};

// A firm's postal address, or its registered office when it has none.
Envelope firmAddress(dbf::Table& f) {
  // ADRP1 alone decides for both address lines, so a postal line is never paired with one of the
  // registered office. The postal code and locality are the same fields in either case.
  const bool postal = !xb::alltrim(frame::fieldText(f, "ADRP1")).empty();
  return {frame::fieldText(f, "INITIALE"),
          "",
          frame::fieldText(f, "CODPOSTAL"),
          frame::fieldText(f, "LOCALITATE"),
          frame::fieldText(f, postal ? "ADRP1" : "ADRS1"),
          frame::fieldText(f, postal ? "ADRP2" : "ADRS2")};
}

// A field the table lacks is skipped, so the other values of the envelope are still written.
void put(dbf::Table& t, const char* field, const std::string& v) {
  const int f = t.fieldIndex(field);
  if (f >= 0) t.putString(size_t(f), v);
}

// Appends the envelope to plic, opened exclusively; the county and country
// are the locality's.
bool append(Runtime& rt, const Envelope& e) {
  if (frame::slotOf(rt, "plic") <= 0) return false;
  std::string county, country;
  {
    // The inner block ends the use of loc before plic is opened. A blank or unknown locality is no
    // failure: county and country stay empty and the envelope is still appended.
    frame::OpenTables places(rt);
    if (!xb::alltrim(e.localitate).empty() && places.tryUse("loc", "S") && vfLoc(rt, e.localitate))
      if (dbf::Table* l = frame::tableOf(rt, "loc")) {
        county = frame::fieldText(*l, "JUD");
        country = frame::fieldText(*l, "TARA");
      }
  }
  // Taken before plic is opened, so that the caller's area can be selected again once the row is
  // committed.
  const int area = xdb::workAreas(rt).currentArea();
  frame::OpenTables tables(rt);
  // When plic cannot be opened nothing is appended and the result is false. The pointer on the
  // next line is dereferenced without a test because it relies on this success.
  if (!tables.use("plic", "E")) return false;
  dbf::Table& t = *frame::tableOf(rt, "plic");
  t.appendBlank();
  put(t, "TIP", "D");
  put(t, "INITIALE", e.initiale);
  put(t, "NUME", e.nume);
  put(t, "CODPOSTAL", e.codPostal);
  put(t, "LOCALITATE", e.localitate);
  put(t, "ADR1", e.adr1);
  put(t, "ADR2", e.adr2);
  put(t, "JUD", county);
  put(t, "TARA", country);
  t.commit();
  xdb::workAreas(rt).selectArea(area);
  return true;
}

}  // namespace

// False, with no row added, when firm is not open, stands at its end or the access is refused;
// otherwise the result is that of append.
bool firmPlic(Runtime& rt) {
  dbf::Table* f = frame::tableOf(rt, "firm");
  if (!f || f->eof() || !shell::accessTest(rt, str("ADDPLIC"), Value())) return false;
  return append(rt, firmAddress(*f));
}

bool perPlic(Runtime& rt, const std::string& kindIn) {
  dbf::Table* p = frame::tableOf(rt, "per");
  if (!p || p->eof() || !shell::accessTest(rt, str("ADDPLIC"), Value())) return false;
  // Case and outer blanks do not matter, so "FIRMA " selects the firm's address. A kind other than
  // "firma" falls through to the home address at the end.
  const std::string kind = xb::lower(xb::trimmed(kindIn));
  const std::string name = frame::fieldText(*p, "NUME");
  if (kind == "firma") {
    const std::string code = frame::fieldText(*p, "CODFIRMA");
    const std::string marca(xb::alltrim(frame::fieldText(*p, "MARCA")));
    if (xb::alltrim(code).empty()) {
      frame::showError(rt, marca + " - " + xb::trimmed(name) + " nu are firma asociata !");
      return false;
    }
    frame::OpenTables tables(rt);
    const int area = xdb::workAreas(rt).currentArea();
    tables.tryUse("firm", "S");
    // Opening firm may move the current area, so the caller's is put back before the lookup.
    xdb::workAreas(rt).selectArea(area);
    dbf::Table* f = vfFirm(rt, code) ? frame::tableOf(rt, "firm") : nullptr;
    if (!f) {
      frame::showError(rt, xb::trimmed(code) + " firma inexistenta !");
      return false;
    }
    // The row combines both sources: initials and address come from the firm, and the person's
    // name fills the nume that firmAddress leaves empty.
    Envelope e = firmAddress(*f);
    e.nume = name;
    return append(rt, e);
  }
  // A home envelope has no initials; the name and address come straight from the current row of
  // per.
  return append(rt, {"", name, frame::fieldText(*p, "CODPOSTAL"), frame::fieldText(*p, "LOCALITATE"), frame::fieldText(*p, "ADR1"),
                     frame::fieldText(*p, "ADR2")});
}

void registerEnvelopes(Runtime& rt) {
  rt.registerFunction("FIRM_PLIC", [](Runtime& rt, xb::Args&) { return Value::logical(firmPlic(rt)); });
  rt.registerFunction("PER_PLIC", [](Runtime& rt, xb::Args& a) { return Value::logical(perPlic(rt, a.str(0))); });
}

}  // namespace partners
