// A user file of 100,000 records on a generated data directory: an
// operation of four per-record formulas (one reading another user file
// through ImpI) run as the file's menu runs it, a delimited export of the
// records by a list, and the centralisation of the file by a list's key.
// Usage: bench_userfiles [records] [directory]; BENCH_USERFILES_RECORDS also sets the size.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/setup.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/oplog.h"
#include "frame/schema.h"
#include "userfiles/salexp.h"
#include "userfiles/salops.h"
#include "userfiles/slots.h"
#include "xbase/dates.h"
#include "xbase/runtime.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace {

using Clock = std::chrono::steady_clock;

// The time is taken on entry, after the caller has built the note, so work done inside the note's
// expression is counted too.
void report(const char* what, Clock::time_point start, const std::string& note = "") {
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-56s %9.4f s %s\n", what, s, note.c_str());
  std::fflush(stdout);
}

// One description serves twice: structureOf() turns it into the stored structure, and main writes
// the same values into the cmps definitions. Keeping both from one source stops them from drifting
// apart.
struct Field {
  const char* comp;
  const char* tip;
  int lge, lgz;
  const char* lists;
};
const Field kU3[] = {{"U3A1", "C", 6, 0, "X="}, {"U3A2", "C", 3, 0, "X "}, {"U3A21", "T", 20, 0, "X "},
                     {"U3N", "N", 12, 2, "XT"}, {"U3Q", "N", 10, 3, "XT"}, {"U3D", "D", 10, 0, "X "}};
const Field kU5[] = {{"U5A1", "C", 3, 0, ""}, {"U5B", "T", 20, 0, ""}};

// Stored names get an S in front, so U3A1 becomes the field SU3A1; the index expressions and the
// record filling use that form, while the operation's formulas use the plain name. Type T is
// stored as characters, like C, and a date ignores the described length. NB_UPD is added last to
// each table.
dbf::Structure structureOf(const Field* f, size_t n) {
  dbf::Structure s;
  for (size_t i = 0; i < n; ++i) {
    const std::string name = std::string("S") + f[i].comp;
    if (std::string(f[i].tip) == "N")
      s.push_back(dbf::numField(name, uint16_t(f[i].lge), uint8_t(f[i].lgz)));
    else if (std::string(f[i].tip) == "D")
      s.push_back(dbf::dateField(name));
    else
      s.push_back(dbf::charField(name, uint16_t(f[i].lge)));
  }
  s.push_back(dbf::numField("NB_UPD", 3));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long records = 100000;
  // A command line argument overrides the environment, and anything below 1000, including text
  // that is not a number, becomes 1000.
  if (const char* env = std::getenv("BENCH_USERFILES_RECORDS")) records = std::atol(env);
  if (argc > 1) records = std::atol(argv[1]);
  if (records < 1000) records = 1000;
  const std::string dir =
      argc > 2 ? argv[2]
               : (std::filesystem::temp_directory_path() / ("bench_userfiles." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::printf("bench_userfiles: %ld records in %s\n", records, dir.c_str());

  // The program's own tables and the three user tables must all be declared before
  // createDataDirectory, which works from this schema.
  frame::Schema schema;
  app::declareAllTables(schema);
  schema.declare({.alias = "u3", .name = "U3", .path = "", .userName = "Miscari", .open = "",
                  .fields = structureOf(kU3, std::size(kU3)), .indexes = {{"U3A", "SU3A1+SU3A2"}},
                  .recordName = "Miscare"});
  schema.declare({.alias = "u5", .name = "U5", .path = "", .userName = "Coduri", .open = "",
                  .fields = structureOf(kU5, std::size(kU5)), .indexes = {{"U5A", "SU5A1"}}, .recordName = "Cod"});
  schema.declare({.alias = "u3x", .name = "U3X", .path = "", .userName = "Export miscari", .open = "",
                  .fields = {dbf::charField("X", 1)}, .indexes = {}});
  frame::createDataDirectory(schema, dir + "/");
  xb::Runtime rt;
  app::registerAll(rt);
  frame::loadCatalogue(rt, dir + "/");
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  rt.declarePublic("Z_APPLNAME", xb::Value::string("zDOLMA"));
  rt.declarePublic("DATACURENTA", xb::Value::date(xb::dateFromDtos("20240115")));
  // The evaluated text that fills U3 reads the record count under this name, in ARRAY(N).
  rt.declarePublic("N", xb::Value::integer(double(records)));
  frame::logState(rt, xb::Value::logical(true));

  // The definitions: fields with the lists' flags, the lists, the operation.
  rt.evalText("Z_USEALIAS('cmps', NIL, 'E')");
  // Each field becomes one comma-separated expression: DBAPPEND() adds a record and the
  // assignments fill it. The values are placed between apostrophes, so none of them may contain
  // one.
  for (const Field& f : kU3)
    rt.evalText(std::string("DBAPPEND(), COMP := '") + f.comp + "', DENUM := 'Cimp " + f.comp + "', TIP := '" + f.tip +
                "', LGE := " + std::to_string(f.lge) + ", LGZ := " + std::to_string(f.lgz) + ", LL := '" + f.lists +
                "', TL1 := '" + f.comp + "', DESCH := .T.");
  for (const Field& f : kU5)
    rt.evalText(std::string("DBAPPEND(), COMP := '") + f.comp + "', TIP := '" + f.tip + "', LGE := " +
                std::to_string(f.lge) + ", DESCH := .T.");
  // Closes cmps first, then adds application M, the same code as Z_APPLCODE above.
  rt.evalText("DBCLOSEAREA(), Z_USEALIAS('apl', NIL, 'E'), DBAPPEND(), CODE := 'M', DBCLOSEAREA()");
  // Three records for U3: lists 01 and 02 under ORD 5, and operation 01 under ORD 1. The calls
  // below name them by these numbers. OPER4 is delimited by square brackets because its formula
  // contains apostrophes itself.
  rt.evalText(
      "Z_USEALIAS('tfl', NIL, 'E'), "
      "DBAPPEND(), FIS := 'U3', ORD := '5', NR := '01', DENUM := 'Export', TIPL := 'L', "
      "DBAPPEND(), FIS := 'U3', ORD := '5', NR := '02', DENUM := 'Centralizator', TIPL := 'C', "
      "DBAPPEND(), FIS := 'U3', ORD := '1', NR := '01', DENUM := 'Recalcul', TIPF := '-', "
      "OPER2 := 'U3N := ROUND(U3Q * 1.19, 2)', OPER3 := 'U3D := U3D + 1', "
      "OPER4 := [U3A21 := ImpI('U5', 'U3A2', 'SU5B')], OPER5 := 'U3Q := U3Q + 1', DBCLOSEAREA()");
  // The records, and the codes ImpI reads.
  auto start = Clock::now();
  rt.evalText("Z_USEALIAS('u5', NIL, 'E')");
  // AEVAL counts from 1, so i - 1 gives the codes 000 to 999. U3 takes its codes from the same
  // range, so every ImpI lookup has a record to find.
  rt.evalText("AEVAL(ARRAY(1000), {|x, i| DBAPPEND(), u5->SU5A1 := STRZERO(i - 1, 3), u5->SU5B := 'Cod ' + STR(i)})");
  rt.evalText("DBCLOSEAREA(), Z_USEALIAS('u3', NIL, 'E')");
  // Keys repeat on purpose of the remainders: there are 500 values of SU3A1 and 1000 of SU3A2,
  // whatever the record count. Record 1500 gets G00000, 500, quantity 45 and 1 January 2024.
  rt.evalText(
      "AEVAL(ARRAY(N), {|x, i| DBAPPEND(), u3->SU3A1 := 'G' + STRZERO(i % 500, 5), u3->SU3A2 := STRZERO(i % 1000, 3), "
      "u3->SU3Q := i % 97, u3->SU3D := STOD('20240101') + i % 30})");
  // Closing the table falls inside the measured time, as does the filling of U5 above.
  rt.evalText("DBCLOSEAREA()");
  report("append the records (compiled block)", start);

  // Builds one entry of five items for each slot code and publishes the array as X_FISIERE before
  // the user file routines are called.
  xb::Value slots = xb::Value::newArray();
  for (const char* code : userfiles::kSlotCodes) {
    xb::Value s = xb::Value::newArray(5);
    auto& it = s.arrayPtr()->items;
    // Aliases are declared in lower case, hence the conversion. A code without a table in the
    // catalogue keeps its entry, with two blanks as its name, so positions still match kSlotCodes.
    it[0] = xb::Value::string(frame::slotOf(rt, xb::lower(code)) > 0 ? code : "  ");
    it[1] = xb::Value::string("");
    it[2] = xb::Value::string("");
    it[4] = xb::Value::integer(0);
    slots.arrayPtr()->items.push_back(s);
  }
  rt.declarePublic("X_FISIERE", slots);
  userfiles::salGetNameXFis(rt, xb::Value());

  userfiles::xSetFis(rt, userfiles::salFindex(rt, "U3"));
  start = Clock::now();
  const bool ran = userfiles::opSal(rt, "O", "01", true);
  report("operation: 4 per-record formulas, one through ImpI", start, ran ? "" : "(did not run)");
  // Every area is closed between workloads, so the export has to select the file and open U3
  // again.
  xdb::workAreas(rt).closeAll();

  userfiles::xSetFis(rt, userfiles::salFindex(rt, "U3"));
  // Opened before the clock starts, so the export figure does not include the opening.
  rt.evalText("Z_USEALIAS('u3')");
  start = Clock::now();
  userfiles::xExtern(rt, "DEL", "", "01");
  // The size is read from the file just written; file_size throws if it does not exist, so a
  // figure appears only when there is an output file.
  report("delimited export by a list, every record", start,
         std::to_string(std::filesystem::file_size(dir + "/U3X.TXT")) + " bytes");
  start = Clock::now();
  userfiles::xCentralizare(rt, "U3", "02");
  // LASTREC() counts the records of the current area once the centralisation has returned, and the
  // note shows how far the file shrank.
  const double left = rt.evalText("LASTREC()").asNumber();
  report("centralisation by a list's key", start, std::to_string(long(left)) + " records left");
  xdb::workAreas(rt).closeAll();
  // A directory given by the caller is kept, so the generated tables and the export can be
  // inspected afterwards.
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
