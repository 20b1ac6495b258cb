// The complete lists of the localities (in country order, under a heading
// for each country) and of the countries, with their notes.
#include "frame/fields.h"
#include "frame/tables.h"
#include "partners/fields.h"
#include "partners/places.h"
#include "partners/screens.h"
#include "xbase/text.h"

namespace partners {

namespace {

std::string text(dbf::Table& t, const std::string& field) { return xb::trimmed(frame::fieldText(t, field)); }

// Empty when the table has no OBS field or stands at its end. The width 50 is that of the
// "Informatii" column in both lists, so a note line fits its cell.
std::vector<std::string> notesOf(dbf::Table& t) {
  const int f = t.fieldIndex("OBS");
  return f >= 0 && !t.eof() ? notesLines(t.getMemo(size_t(f)), 50) : std::vector<std::string>();
}

std::string offsetText(int offset) { return std::to_string(offset); }

// The columns fill independently: name, prefix and postal code take only the first line, while
// column 3 goes on downwards with the notes. Two note lines make a block of three lines whose
// first cell is blank from the second on.
std::vector<std::vector<std::string>> localityLines(Runtime& rt) {
  ListBlock b(4);
  dbf::Table* tp = frame::tableOf(rt, "loc");
  if (!tp) return {};
  dbf::Table& t = *tp;
  b.add(0, text(t, "DENUM"));
  b.add(1, text(t, "PREFIX"));
  b.add(2, text(t, "CODPOSTAL"));
  const int offset = fieldInt(t, "DECORA");
  // A nonzero offset takes the place of the county. With 0 the county is looked up, and a blank
  // JUD leaves nothing after the label.
  if (offset != 0) {
    b.add(3, "Decalaj orar:" + offsetText(offset));
  } else {
    std::string county;
    if (!text(t, "JUD").empty()) vfJud(rt, frame::fieldText(t, "JUD"), &county);
    b.add(3, "Judetul  : " + xb::trimmed(county));
  }
  for (const std::string& l : notesOf(t)) b.add(3, l);
  return b.lines();
}

std::string countryHeading(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "loc");
  std::string name, prefix = "???";
  if (t && vfTari(rt, frame::fieldText(*t, "TARA"), &name)) {
    if (dbf::Table* c = frame::tableOf(rt, "tari")) prefix = text(*c, "PREFIX");
  } else {
    name = "???";
  }
  return "Tara: " + xb::upper(xb::trimmed(name)) + "  Prefix tara: " + prefix;
}

std::vector<std::vector<std::string>> countryLines(Runtime& rt) {
  ListBlock b(3);
  dbf::Table* tp = frame::tableOf(rt, "tari");
  if (!tp) return {};
  dbf::Table& t = *tp;
  b.add(0, text(t, "COD"));
  b.add(1, text(t, "DENUM"));
  b.add(2, "Prefix          : " + text(t, "PREFIX"));
  b.add(2, "Decalaj orar    : " + offsetText(fieldInt(t, "DECORA")));
  for (const std::string& l : notesOf(t)) b.add(2, l);
  return b.lines();
}

}  // namespace

void locCompleteList(Runtime& rt) {
  const int area = xdb::workAreas(rt).currentArea();
  frame::OpenTables tables(rt);
  for (const char* a : {"jud", "tari"}) tables.tryUse(a, "S");
  // completeList walks the current area, so the one found on entry is selected again after the
  // lookup tables are opened.
  xdb::workAreas(rt).selectArea(area);
  CompleteList l;
  l.name = "LOCC";
  l.columns = {{"Localitate", 20}, {"Prefix", 6}, {"C.posta", 7}, {"Informatii", 50}};
  l.lines = localityLines;
  l.recordName = [](Runtime& rt) {
    dbf::Table* t = frame::tableOf(rt, "loc");
    return t ? text(*t, "DENUM") : std::string();
  };
  l.totalText = " TOTAL LOCALITATI: ";
  // Order 2 is the index on TARA+DENUM. It keeps a country's localities together, so the heading
  // text changes only between countries.
  l.order = 2;
  l.heading = countryHeading;
  completeList(rt, l);
}

void tariCompleteList(Runtime& rt) {
  CompleteList l;
  l.name = "TARIC";
  l.columns = {{"Cod", 3}, {"Tara", 20}, {"Informatii", 50}};
  l.lines = countryLines;
  l.recordName = [](Runtime& rt) {
    dbf::Table* t = frame::tableOf(rt, "tari");
    return t ? text(*t, "DENUM") : std::string();
  };
  l.totalText = " TOTAL TARI:";
  completeList(rt, l);
}

}  // namespace partners
