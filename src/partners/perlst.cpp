// The complete list of the persons: their addresses and telephones, their
// firm's telephones and their notes.
#include "frame/fields.h"
#include "frame/tables.h"
#include "partners/fields.h"
#include "partners/firm.h"
#include "partners/persons.h"
#include "partners/places.h"
#include "partners/screens.h"
#include "xbase/text.h"

namespace partners {

namespace {

std::string text(dbf::Table& t, const std::string& field) { return xb::trimmed(frame::fieldText(t, field)); }

// Indexes into the ListBlock's columns, in the same order as the headings in perCompleteList.
enum Column : size_t { kName, kLocality, kFirm, kInfo };
// Equal to the width given there to the last column; change both together.
constexpr int kInfoWidth = 50;

// The telephones of the person's firm: "Tel.firma:" with its fax when the line has room.
void addFirmPhones(Runtime& rt, ListBlock& b, dbf::Table& f) {
  // The prefix comes from the firm's locality, not the person's.
  const std::string prefix = countryPrefix(rt, frame::fieldText(f, "LOCALITATE"));
  const std::string tel1 = text(f, "TEL1"), tel2 = text(f, "TEL2"), fax = text(f, "FAX");
  std::string line = "Tel.firma:   ";
  if (!tel1.empty() || !tel2.empty()) {
    line += prefix + "-" + tel1;
    if (!tel2.empty()) line += " sau  " + tel2;
  }
  // The 5 is the length of " fax ". A line of 35 characters takes a fax of 10, as 35 + 5 + 10 =
  // 50; one of 11 goes on a line of its own.
  if (fax.empty()) {
    b.add(kInfo, line);
  } else if (line.size() + 5 + fax.size() <= size_t(kInfoWidth)) {
    b.add(kInfo, line + " fax " + fax);
  } else {
    b.add(kInfo, line);
    b.add(kInfo, "Fax      :   " + fax);
  }
}

// Builds the block for the record on which the person table stands, and gives no lines when that
// table is not open.
std::vector<std::vector<std::string>> personLines(Runtime& rt) {
  ListBlock b(4);
  dbf::Table* tp = frame::tableOf(rt, "per");
  if (!tp) return {};
  dbf::Table& p = *tp;
  b.add(kName, text(p, "NUME"));
  b.add(kLocality, text(p, "LOCALITATE"));
  const std::string code = frame::fieldText(p, "CODFIRMA");
  // Set only by a successful vfFirm, so the telephones further down are read from the firm which
  // that look-up found.
  bool firm = false;
  if (!xb::alltrim(code).empty()) {
    std::string name;
    firm = vfFirm(rt, code, &name);
    b.add(kFirm, firm ? xb::trimmed(name) : std::string("???"));
  } else {
    b.add(kFirm, "");
  }
  if (!text(p, "FUNCTIA").empty()) b.add(kFirm, "Functia: " + text(p, "FUNCTIA"));
  if (!text(p, "TEL").empty())
    b.add(kInfo, "Tel.acasa:   " + countryPrefix(rt, frame::fieldText(p, "LOCALITATE")) + "-" + text(p, "TEL"));
  if (!text(p, "CODPOSTAL").empty() || !text(p, "ADR1").empty() || !text(p, "ADR2").empty())
    addAddress(b, kInfo, "Adresa   : ", frame::fieldText(p, "CODPOSTAL"), frame::fieldText(p, "ADR1"), frame::fieldText(p, "ADR2"));
  if (firm)
    if (dbf::Table* f = frame::tableOf(rt, "firm")) addFirmPhones(rt, b, *f);
  // Empty numbers are skipped before joining, so TELF1 and TELF3 alone give two numbers with one
  // comma.
  std::string mobiles;
  for (const char* m : {"TELF1", "TELF2", "TELF3"})
    if (!text(p, m).empty()) mobiles += (mobiles.empty() ? "" : ", ") + text(p, m);
  if (!mobiles.empty()) b.addWrapped(kInfo, "Personale:   " + mobiles, kInfoWidth);
  if (!text(p, "EMAIL").empty()) b.add(kInfo, "E-mail   : " + text(p, "EMAIL"));
  const int f = p.fieldIndex("OBS");
  // A negative index means the table has no such field, and the notes are left out.
  if (f >= 0)
    for (const std::string& l : notesLines(p.getMemo(size_t(f)), kInfoWidth)) b.add(kInfo, l);
  return b.lines();
}

}  // namespace

// Opens only the look-up tables; the person table must already be open.
void perCompleteList(Runtime& rt) {
  const int area = xdb::workAreas(rt).currentArea();
  frame::OpenTables tables(rt);
  for (const char* a : {"firm", "loc", "tari"}) tables.tryUse(a, "S");
  // The opens may have changed the current area, so the list is started from the one the caller
  // had.
  xdb::workAreas(rt).selectArea(area);
  CompleteList l;
  l.name = "PERC";
  l.columns = {{"Nume si prenume", 30}, {"Localitatea", 20}, {"Firma/functia", 30}, {"I n f o r m a t i i", 50}};
  l.lines = personLines;
  l.recordName = [](Runtime& rt) {
    dbf::Table* t = frame::tableOf(rt, "per");
    return t ? text(*t, "NUME") : std::string();
  };
  completeList(rt, l);
}

}  // namespace partners
