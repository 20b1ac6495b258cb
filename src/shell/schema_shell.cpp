// Tables of the shell: company, applications, state record.
#include <cstdio>
#include <ctime>

#include "dbf/table.h"
#include "frame/schema.h"
#include "shell/shell.h"

namespace shell {

// Version of the program and of the databases it creates (the database
// version must start with the program version's first five characters).
const char* const kProgramVersion = "1.00.0";
const char* const kNewCompanyName = "Societate noua";

// Each declaration joins a table's fields to a function that puts in the first rows. That function
// appends a blank record before anything else, because the put calls write into the current
// record; fields it does not name stay blank.
void declareShellTables(frame::Schema& s) {
  using namespace dbf;
  s.declare(
      {"comp",
       "SOCIET",
       "",
       "Societate",
       "",
       {charField("SH_NAME", 40),    charField("NAME", 60),       charField("TIT1", 30),    charField("NAME1", 30),
        charField("TIT2", 30),       charField("NAME2", 30),      charField("TIT3", 30),    charField("NAME3", 30),
        charField("LOCALITATE", 30), charField("JUDET", 20),      charField("SECTOR", 2),   charField("STRADA", 40),
        charField("NR", 10),         charField("BLOC", 10),       charField("SCARA", 5),    charField("AP", 5),
        charField("COD_POSTAL", 8),  charField("COD_FISCAL", 15), charField("REG_COM", 20), charField("BANCA", 40),
        charField("CONT", 29),       numField("NB_UPD", 3)},
       {},
       [](Table& t) {
         // The program owner, then the company whose books the database holds.
         t.appendBlank();
         // Fields are found by name, so the list above can be reordered without touching these
         // lines. The order of the two rows must stay, as only SH_NAME and their position tell
         // them apart.
         t.putString(size_t(t.fieldIndex("SH_NAME")), "Proprietar program");
         t.appendBlank();
         t.putString(size_t(t.fieldIndex("SH_NAME")), kNewCompanyName);
       }});
  s.declare({"apl",
             "APLIC",
             "",
             "Aplicatii",
             "",
             {charField("CODE", 1), charField("NAME", 30), charField("EXE_FILE", 12), charField("COLOR", 12),
              charField("V", 10), charField("OPT", 10), numField("NRORD", 3), charField("PW1", 10),
              charField("PW2", 10), numField("NB_UPD", 3)},
             {},
             [](Table& t) {
               t.appendBlank();
               t.putString(size_t(t.fieldIndex("CODE")), "M");
               t.putString(size_t(t.fieldIndex("NAME")), "zDOLMA");
               t.putString(size_t(t.fieldIndex("EXE_FILE")), "DOLMA");
               t.putString(size_t(t.fieldIndex("COLOR")), "CULORI");
               // V is ten characters wide, which bounds the length of the version text.
               t.putString(size_t(t.fieldIndex("V")), kProgramVersion);
               t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);
             }});
  s.declare({"stat",
             "STARE",
             "",
             "Stare",
             "",
             {dateField("DATA"), dateField("ARHDATA"), memoField("DESCR"), numField("NB_UPD", 3)},
             {},
             [](Table& t) {
               // A working month from the start: the month the database was made.
               std::time_t now = std::time(nullptr);
               std::tm tm{};
               // Gives local time, so around midnight at a month's end the machine's time zone
               // decides which month is written.
               localtime_r(&now, &tm);
               char month[32];
               // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2 and
               // gives "20240301". The fixed 01 makes DATA the first day of the month.
               std::snprintf(month, sizeof month, "%04d%02d01", tm.tm_year + 1900, tm.tm_mon + 1);
               t.appendBlank();
               t.putDate(size_t(t.fieldIndex("DATA")), month);
               t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);
             }});
}

}  // namespace shell
