// Tables and directories of the frame: the temporary and journal
// directories and the events list.
#include "dbf/table.h"
#include "frame/schema.h"

namespace frame {

namespace {

// The palettes a new installation starts with: name, then the colours of
// normal, selected, unselected, bright, locked, blind, title, border, active
// border, help, warning and error text.
const char* const kPalettes[][13] = {
    {"BACKGROUND", "W/N", "N/W", "W/N", "W+/N", "BG/N", "N/N", "GR+/N", "W/N", "W+/N", "N/BG", "N/GR", "W+/R"},
    {"MENU", "N/W", "W+/B", "N/W", "R/W", "N+/W", "W/W", "B/W", "N/W", "B/W", "N/BG", "N/GR", "W+/R"},
    {"FILE", "W/B", "N/BG", "W/B", "W+/B", "BG/B", "B/B", "GR+/B", "W/B", "W+/B", "N/BG", "N/GR", "W+/R"},
    {"GET", "W/B", "N/W", "BG+/B", "W+/B", "BG/B", "B/B", "GR+/B", "W/B", "W+/B", "N/BG", "N/GR", "W+/R"},
    {"HELP", "N/BG", "W+/B", "N/BG", "W+/BG", "B/BG", "BG/BG", "W+/BG", "N/BG", "W+/BG", "N/BG", "N/GR", "W+/R"},
    {"WARNING", "N/GR", "W+/B", "N/GR", "W+/GR", "B/GR", "GR/GR", "W+/GR", "N/GR", "W+/GR", "N/BG", "N/GR", "W+/R"},
    {"ERROR", "W+/R", "N/W", "W/R", "GR+/R", "W/R", "R/R", "GR+/R", "W/R", "W+/R", "N/BG", "N/GR", "W+/R"},
};

}  // namespace

// Only records declarations in s; the disk is untouched until createDataDirectory walks them, and
// the seed below runs there, when the colour table's file is new.
void declareFrameTables(Schema& s) {
  using namespace dbf;
  {
    // NAME is exactly as wide as the longest palette name, BACKGROUND, with its ten letters.
    Structure colours = {charField("NAME", 10), logicalField("ACTIVE")};
    // The order must follow the colour columns of kPalettes, because the seed writes by position,
    // not by field name.
    for (const char* f : {"NORMAL", "SELECTED", "UNSELECT", "BRIGHT", "LOCKED", "BLIND", "TITLE", "BORDER", "ACTBORDER",
                          "HELP", "WARNING", "ERROR"})
      colours.push_back(charField(f, 8));
    s.declare({"culori", "CULORI", "", "Palete de culori", "", colours, {}, [](Table& t) {
                 for (auto& p : kPalettes) {
                   t.appendBlank();
                   t.putString(0, p[0]);
                   t.putLogical(1, true);
                   // Shifted by one because ACTIVE sits at field 1: p[1] goes to field 2, NORMAL,
                   // and p[12] to field 13, ERROR. For MENU that puts "N/W" in NORMAL.
                   for (size_t i = 1; i < 13; ++i) t.putString(i + 1, p[i]);
                 }
               }});
  }
  // Empty fields make this a directory row: TMP is created under the data directory, with no table
  // file, and without a fill it starts empty.
  s.declare({"tmp", "", "TMP", "Fisiere temporare", "", {}, {}});
  s.declare({"jrn", "", "JURNAL", "Jurnal tranzactii", "", {}, {}});
  // An empty path keeps the table in the data directory itself; with no seed and no declared
  // indexes it starts without rows.
  s.declare(
      {"zlog",
       "ZLOG",
       "",
       "Lista evenimente",
       "",
       {charField("SA00", 10), charField("SA01", 1), charField("SA021", 10), dateField("SA022"), dateField("SA03"),
        charField("SA04", 8), charField("SB01", 2), charField("SB02", 20), charField("SB03", 20), charField("SC01", 10),
        charField("SC011", 30), charField("SC02", 40), charField("SC03", 10), numField("SC04", 3), charField("SD01", 1),
        charField("SD02", 1), charField("SD03", 60)},
       {}});
}

}  // namespace frame
