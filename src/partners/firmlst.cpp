// The firms' listings: the simple list of the browse and the complete list
// of each firm with its codes, addresses, bank, notes and persons.
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/tables.h"
#include "partners/fields.h"
#include "partners/firm.h"
#include "partners/places.h"
#include "partners/screens.h"
#include "xbase/text.h"

namespace partners {

namespace {

std::string text(dbf::Table& t, const std::string& field) { return xb::trimmed(frame::fieldText(t, field)); }

// An absent field gives a negative index, so it is tested before the cast to size_t; that case and
// end of file both give an empty text.
std::string memo(dbf::Table& t, const std::string& field) {
  const int f = t.fieldIndex(field);
  return f >= 0 && !t.eof() ? t.getMemo(size_t(f)) : std::string();
}

// "label" + text, when the text is not empty.
void addIf(ListBlock& b, size_t column, const std::string& label, const std::string& value) {
  if (!value.empty()) b.add(column, label + value);
}

// Empty parts leave no separator behind: "a", "" and "b" joined by ", " give "a, b", and all parts
// empty give "".
std::string joined(const std::vector<std::string>& parts, const std::string& by) {
  std::string out;
  for (const std::string& p : parts)
    if (!p.empty()) out += (out.empty() ? "" : by) + p;
  return out;
}

// The order must stay that of the headings set in firmCompleteList, and the count that of the
// blocks built with ListBlock(5): kName is 0, under "Firma", and kInfo is 4, the last column.
enum Column : size_t { kName, kCodes, kPersons, kLocality, kInfo };
// Kept equal to the width of the last column in firmCompleteList, so that wrapped text and notes
// fill it exactly.
constexpr int kInfoWidth = 50;

void addNotes(ListBlock& b, size_t column, const std::string& notes) {
  for (const std::string& l : notesLines(notes, kInfoWidth)) b.add(column, l);
}

// A person of the firm under it: name, locality, and the rest as information.
void addPerson(Runtime& rt, ListBlock& b, dbf::Table& p) {
  b.add(kPersons, text(p, "NUME"));
  b.add(kLocality, text(p, "LOCALITATE"));
  addIf(b, kInfo, "Functia  : ", text(p, "FUNCTIA"));
  if (!text(p, "TEL").empty())
    b.add(kInfo, "Tel.acasa: " + countryPrefix(rt, frame::fieldText(p, "LOCALITATE")) + "-" + text(p, "TEL"));
  const std::string mobiles = joined({text(p, "TELF1"), text(p, "TELF2"), text(p, "TELF3")}, ", ");
  if (!mobiles.empty()) b.addWrapped(kInfo, "Personale: " + mobiles, kInfoWidth);
  addIf(b, kInfo, "E-mail   : ", text(p, "EMAIL"));
  if (!text(p, "CODPOSTAL").empty() || !text(p, "ADR1").empty() || !text(p, "ADR2").empty())
    addAddress(b, kInfo, "Adresa   : ", frame::fieldText(p, "CODPOSTAL"), frame::fieldText(p, "ADR1"), frame::fieldText(p, "ADR2"));
  addNotes(b, kInfo, memo(p, "OBS"));
}

// Builds the lines of one firm from the record "firm" stands on, without moving that table. The
// firm's own block comes first, then one block for each of its persons.
std::vector<std::vector<std::string>> firmLines(Runtime& rt) {
  ListBlock b(5);
  dbf::Table* tp = frame::tableOf(rt, "firm");
  if (!tp) return {};
  dbf::Table& t = *tp;
  const std::string locality = frame::fieldText(t, "LOCALITATE");
  const std::string prefix = countryPrefix(rt, locality);
  b.add(kName, text(t, "INITIALE"));
  b.add(kCodes, text(t, "COD"));
  for (const char* f : {"COD1", "COD2", "TIP"}) addIf(b, kCodes, "", text(t, f));
  b.add(kLocality, text(t, "LOCALITATE"));
  if (!text(t, "TEL1").empty() || !text(t, "TEL2").empty()) {
    std::string phone = "Telefon  : " + prefix + "-" + text(t, "TEL1");
    if (!text(t, "TEL2").empty()) phone += " sau " + text(t, "TEL2");
    b.add(kInfo, phone);
  }
  if (!text(t, "FAX").empty()) b.add(kInfo, "Fax      : " + prefix + "-" + text(t, "FAX"));
  addIf(b, kInfo, "E-mail   : ", text(t, "TELEX"));
  addIf(b, kInfo, "Web      : ", text(t, "WEB"));
  if (!text(t, "ADRS1").empty() || !text(t, "ADRS2").empty()) {
    b.add(kInfo, "Adr.sediu: " + text(t, "ADRS1"));
    // Eleven spaces are the length of "Adr.sediu: ", so the second address line starts under the
    // first.
    if (!text(t, "ADRS2").empty()) b.add(kInfo, std::string(11, ' ') + text(t, "ADRS2"));
  }
  if (!text(t, "CODPOSTAL").empty() || !text(t, "ADRP1").empty() || !text(t, "ADRP2").empty())
    addAddress(b, kInfo, "Adr.posta: ", frame::fieldText(t, "CODPOSTAL"), frame::fieldText(t, "ADRP1"), frame::fieldText(t, "ADRP2"));
  // The account is listed only together with a bank; a firm with an account but no BANCA shows
  // neither.
  if (!text(t, "BANCA").empty()) {
    b.add(kInfo, "Banca    : " + text(t, "BANCA"));
    addIf(b, kInfo, "Cont     : ", text(t, "CONT"));
  }
  addNotes(b, kInfo, memo(t, "OBS"));
  // The firm's persons follow, below everything of the firm.
  std::vector<std::vector<std::string>> lines = b.lines();
  dbf::Table* p = frame::tableOf(rt, "per");
  // Order 3 must exist before it is chosen; without the table or that index the firm is listed
  // without persons.
  if (p && p->indexCount() >= 3) {
    const std::string code = frame::fieldText(t, "COD");
    const size_t order = p->order();
    const uint32_t rec = p->recno();
    p->setOrder(3);
    // The seek lands on the first person of the firm and the walk ends at the first other
    // CODFIRMA, so order 3 has to keep a firm's persons together. Both codes are compared
    // untrimmed. The continue for deleted records still runs skip(1).
    for (bool found = p->seek(code, false); found && !p->eof() && frame::fieldText(*p, "CODFIRMA") == code; p->skip(1)) {
      if (p->deleted()) continue;
      // A fresh block for each person makes the name, locality and information start on the same
      // row, below the previous person's longest column.
      ListBlock person(5);
      addPerson(rt, person, *p);
      for (auto& l : person.lines()) lines.push_back(l);
    }
    // The table is shared, so its order and record are put back as they were found.
    p->setOrder(order);
    p->goTo(rec);
  }
  return lines;
}

}  // namespace

void firmCompleteList(Runtime& rt) {
  // The persons are read by the list; the firms stay the table listed.
  const int area = xdb::workAreas(rt).currentArea();
  // Lives to the end of the function, so the tables opened through it outlast completeList, which
  // needs them while it calls firmLines.
  frame::OpenTables tables(rt);
  tables.tryUse("per", "S");
  tables.tryUse("loc", "S");
  tables.tryUse("tari", "S");
  // Opening tables can change the current area, so the one noted at the start is selected again
  // before the listing runs.
  xdb::workAreas(rt).selectArea(area);
  CompleteList l;
  l.name = "FIRMC";
  l.columns = {
      {"Firma", 30}, {"Cod/Cod f./tip", 15}, {"Persoane", 30}, {"Localitate", 20}, {"I n f o r m a t i i", 50}};
  l.lines = firmLines;
  l.recordName = [](Runtime& rt) {
    dbf::Table* t = frame::tableOf(rt, "firm");
    return t ? text(*t, "INITIALE") : std::string();
  };
  l.rules = true;
  completeList(rt, l);
}

}  // namespace partners
