// The journal reader on arbitrary journal files: the rollback of a data
// directory with one indexed table. It ends in a restored table, a refusal
// or the program's end with its message, never in a crash.
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "support.h"
#include "xdb/workareas.h"

namespace {

// Waits that go through the runtime's clock return at once, so they cost a run no time.
struct QuietClock : xb::Clock {
  void sleep(double) override {}
};

// Built once and reused: dbfBytes and ntxBytes hold the table and its index as first made, and
// each input starts by writing them back over whatever the previous rollback changed.
struct Directory {
  std::string dir, dbf, ntx, jur;
  std::string dbfBytes, ntxBytes;
  xb::Runtime rt;

  Directory() {
    dir = fuzz::scratchDir() + "/data/";
    ::mkdir(dir.c_str(), 0777);
    ::mkdir((dir + "JRN").c_str(), 0777);
    dbf = dir + "NOMM.DBF";
    ntx = dir + "NOMCOD.NTX";
    jur = dir + "JRN/JURDOLMA.JUR";
    dbf::Table::create(dir + "FILES.DBF",
                       {dbf::charField("ALIAS", 10), dbf::charField("NAME", 12), dbf::charField("PATH", 60),
                        dbf::charField("INDF1", 12), dbf::charField("INDK1", 60)});
    {
      dbf::Table cat(dir + "FILES.DBF", dbf::OpenOptions{false, false});
      // The first element spells out std::tuple so that the braces of the second can convert to
      // the same type.
      for (auto [alias, name, path, indf] : {std::tuple{"jrn", "", "JRN", ""}, {"nomm", "NOMM", "", "NOMCOD"}}) {
        cat.appendBlank();
        cat.putString(0, alias);
        cat.putString(1, name);
        cat.putString(2, path);
        cat.putString(3, indf);
        // The key goes in only beside an index name: the jrn row gets an empty INDK1, the nomm row
        // gets COD.
        cat.putString(4, *indf ? "COD" : "");
      }
    }
    dbf::Table::create(dbf, {dbf::charField("COD", 6), dbf::numField("PRET", 10, 2), dbf::dateField("DATA"),
                             dbf::logicalField("ACTIV"), dbf::numField("NB_UPD", 3)});
    {
      dbf::Table t(dbf, dbf::OpenOptions{false, false});
      // The codes are out of order on purpose of the index: by key the records come as 2, 3, 1
      // (A1, B2, C3), so index order differs from record order.
      for (const char* cod : {"C3", "A1", "B2"}) {
        t.appendBlank();
        t.putString(0, cod);
        t.putNumber(1, 12.5);
        t.putDate(2, "20240110");
      }
      dbf::IndexInfo info;
      info.keyExpr = "COD";
      info.keySize = 6;
      // The callback must yield what keyExpr says: field 0 is COD, 6 characters wide like keySize.
      t.createIndex(ntx, info, [](dbf::Table& t) { return t.getString(0); });
    }
    dbfBytes = fuzz::readFile(dbf);
    ntxBytes = fuzz::readFile(ntx);
    xb::registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    frame::registerFrame(rt);
    rt.setClock(std::make_shared<QuietClock>());
    rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
    frame::loadCatalogue(rt, dir);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Directory d;
  fuzz::writeFile(d.dbf, d.dbfBytes);
  fuzz::writeFile(d.ntx, d.ntxBytes);
  fuzz::writeFile(d.jur, data, size);
  try {
    // The answer is dropped: unless the check throws, the rollback runs whatever it says, so the
    // input reaches both.
    frame::existTransaction(d.rt, "JURDOLMA");
    frame::rollbackTransaction(d.rt, "JURDOLMA");
  } catch (const xb::ProgramExit&) {
  } catch (const xb::XbError&) {
  } catch (const dbf::Error&) {}
  // Outside the try, so it also runs after an exception; the runtime outlives the input, and its
  // open areas would carry over to the next one.
  xdb::workAreas(d.rt).closeAll();
  return 0;
}
