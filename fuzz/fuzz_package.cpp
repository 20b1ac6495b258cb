// The receipt package import on arbitrary packages: the input is the package's table, which
// the package's script reads row by row (every field by name, a field it lacks as NIL) into
// the package record, into a small data directory with a journal, a document type, a
// supplier and two articles. The import runs through or is refused; either way no record of
// the receipts or the lots is left live and blank, no journal is left behind, and a refused
// package leaves exactly the records that were there.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/setup.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/oplog.h"
#include "frame/schema.h"
#include "frame/submemo.h"
#include "shell/pacexp.h"
#include "support.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace {

using xb::Value;

struct QuietClock : xb::Clock {
  void sleep(double) override {}
};

// The sections share the open pkg area, the package record and the public K. DOC_URM keeps the
// current JRN_NR in K, skips a row, reads it, and sets DOC_SFR when the table has ended or the
// number differs from K. With JRN_NR 1, 1, 2, the first skip leaves DOC_SFR false and the second
// sets it, with the row numbered 2 already read.
const char* kImport =
    "#PAC_DECL\r\nI := 1\r\n#SFIRSIT_\r\n"
    "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', 'P'); DBUSEAREA(.T., , PKGFILE, 'pkg', .T., .T.); "
    "PAC_WRITEFLD('PAC_SFR', pkg->(EOF()))\r\n#SFIRSIT_\r\n"
    "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); READ_ROW()\r\n#SFIRSIT_\r\n"
    "#DOC_RIND\r\nREAD_ROW()\r\n#SFIRSIT_\r\n"
    "#DOC_URM\r\nK := PAC_READFLD('JRN_NR'); pkg->(DBSKIP()); PAC_WRITEFLD('PAC_SFR', pkg->(EOF())); "
    "READ_ROW(); PAC_WRITEFLD('DOC_SFR', PAC_READFLD('PAC_SFR') .OR. !(PAC_READFLD('JRN_NR') == K))\r\n#SFIRSIT_\r\n"
    "#PAC_SFIRSIT2\r\npkg->(DBCLOSEAREA())\r\n#SFIRSIT_\r\n";

// READ_ROW writes each of these names for every row, so no value of an earlier row stays in the
// package record under them.
const char* kNames[] = {"JRN_COD",  "JRN_NR",   "JRNDATA",  "DOC_TIP", "DOC_MODEL", "DOC_NR",
                        "DOC_DATA", "DOC_DSCAD", "PART_TIP", "PART_COD", "DOC_NRCMD", "DOC_VAL",
                        "DOC_VALTVA", "GEST",    "CODMAT",   "CANT",    "PUACH",     "PULIV",
                        "PUVIN",    "CODPREL"};

// Stores a text by the field's own type: numbers go through atof, so text that is no number gives
// 0, and a logical is true only for "T". A name the table lacks is skipped silently, so a misspelt
// name in the rows below shows no error.
void put(dbf::Table& t, const char* f, const std::string& v) {
  const int i = t.fieldIndex(f);
  if (i < 0) return;
  if (t.field(size_t(i)).type == dbf::FieldType::Numeric)
    t.putNumber(size_t(i), std::atof(v.c_str()));
  else if (t.field(size_t(i)).type == dbf::FieldType::Memo)
    t.putMemo(size_t(i), v);
  else if (t.field(size_t(i)).type == dbf::FieldType::Date)
    t.putDate(size_t(i), v);
  else if (t.field(size_t(i)).type == dbf::FieldType::Logical)
    t.putLogical(size_t(i), v == "T");
  else
    t.putString(size_t(i), v);
}

// The data directory and the runtime, built once and shared by all inputs. Only the files in
// pristine are put back between inputs, so a table the import can change must be among them if its
// state matters.
struct Directory {
  std::string dir, pkg;
  std::vector<std::pair<std::string, std::string>> pristine;
  xb::Runtime rt;

  // Appends one record per inner list; fields not named stay as appendBlank leaves them. No index
  // is opened here, so the index files know nothing of these records until the DBREINDEX calls of
  // the constructor.
  void rows(const char* file, const std::vector<std::vector<std::pair<const char*, std::string>>>& rs) {
    dbf::Table t(dir + file, dbf::OpenOptions{false, false});
    for (auto& r : rs) {
      t.appendBlank();
      for (auto& [f, v] : r) put(t, f, v);
    }
  }

  // The order matters: the tables are created before rows are put in, the rows before the indexes
  // are rebuilt, and the pristine copies are read last, when tables and indexes agree.
  Directory() {
    dir = fuzz::scratchDir() + "/data/";
    ::mkdir(dir.c_str(), 0777);
    pkg = fuzz::scratchDir() + "/PKG.DBF";
    setenv("STATION", "01", 1);
    frame::Schema s;
    app::declareAllTables(s);
    frame::createDataDirectory(s, dir);
    app::registerAll(rt);
    rt.setClock(std::make_shared<QuietClock>());
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    rt.declarePublic("APELBAT", Value::logical(true));
    rt.declarePublic("DATACURENTA", Value::date(xb::dateFromDtos("20260210")));
    rt.declarePublic("DATADOLMA", Value::date(xb::dateFromDtos("20260201")));
    rt.declarePublic("X_OPER", Value::string("O"));
    rt.declarePublic("PKGFILE", Value::string(pkg));
    // Declared up front because DOC_URM assigns it and compares the next row's JRN_NR with it.
    rt.declarePublic("K", Value());
    frame::state(rt).messageStandIn = [](int, const std::string&) { return true; };
    std::string descr;
    // Builds the text that goes into DESCR of the document type below, so it has to come before
    // the TDOC row.
    frame::putSubMemo(rt, descr, "MACHETA", "C");
    rows("TJUR.DBF", {{{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}}});
    rows("TDOC.DBF", {{{"NRJUR", "MR"}, {"COD", "NIR"}, {"MODEL", "A"}, {"DENUM", "Receptie"}, {"DESCH", "T"},
                       {"DESCR", descr}}});
    rows("FIRM.DBF", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}}});
    rows("NOMM.DBF", {{{"COD", "A1"}, {"DENUM", "Ciment"}, {"UM", "KG"}, {"TVA", "19"}, {"GRUPA", "G"}},
                      {{"COD", "A2"}, {"DENUM", "Var"}, {"UM", "KG"}, {"TVA", "19"}, {"GRUPA", "G"}}});
    rows("GEST.DBF", {{{"COD", "G1"}, {"DENUM", "Depozit"}}});
    rows("CNTS.DBF", {{{"GEST", "G1"}, {"TIP", "  "}, {"CONT", "371"}}});
    // One receipt and, below, its lot, tied by NRTRAN 260001, are there before any import, so that
    // the comparison at the end also notices a refused package that removes or alters existing
    // records.
    rows("TRAN.DBF", {{{"NRJUR", "MR"}, {"NRTRAN", "260001"}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                       {"DATAINT", "20260205"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}}});
    rows("LOTM.DBF", {{{"NRTRAN", "260001"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"TIP", "C"}, {"STOCI", "5"}}});
    rows("GCMD.DBF", {{{"COD", "ITRAN1"}, {"NUME", "Receptii"}, {"DESCH", "T"}, {"CMD", kImport}}});
    frame::loadCatalogue(rt, dir);
    rt.registerFunction("READ_ROW", [](xb::Runtime& rt, xb::Args&) {
      auto& w = xdb::workAreas(rt);
      // 0 means that no area has the alias pkg; nothing is written to the package record then.
      const int area = w.areaOfAlias("pkg");
      if (!area) return Value();
      dbf::Table& t = *w.area(area)->table;
      for (const char* n : kNames) {
        // Past the last row each name is written as NIL, just like a field the table lacks:
        // DOC_URM calls this right after a skip that may reach the end.
        const int f = t.eof() ? -1 : t.fieldIndex(n);
        shell::pacWriteFld(rt, n, f < 0 ? Value() : xdb::fieldValue(t, size_t(f)));
      }
      return Value();
    });
    // Brings the indexes in line with the records that rows() appended without them.
    for (const char* a : {"tjur", "tdoc", "firm", "nomm", "gest", "cnts", "tran", "lotm", "gcmd"})
      rt.evalText("Z_USEALIAS('" + std::string(a) + "', NIL, 'E'), DBREINDEX(), DBCLOSEAREA()");
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      // The prefix takes in every file whose name starts with TRAN or LOTM, not just the .DBF, so
      // whatever goes with a table under that prefix is restored together with it.
      if (name.rfind("TRAN", 0) == 0 || name.rfind("LOTM", 0) == 0)
        pristine.emplace_back(e.path().string(), fuzz::readFile(e.path().string()));
    }
  }

  // The live records of a table, each as its bytes.
  std::multiset<std::string> live(const std::string& file) {
    // A multiset ignores the order of records but counts equal ones: a second copy of a record
    // makes a difference, a record in another position does not.
    std::multiset<std::string> out;
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    const int nr = t.fieldIndex("NRTRAN");
    for (uint32_t r = 1; r <= t.lastRec(); ++r) {
      t.goTo(r);
      // Deleted records don't count, so an append that was undone by deleting its record compares
      // as no change.
      if (t.deleted()) continue;
      // A live record whose NRTRAN is all blanks ends the run at once, whether the package was
      // accepted or refused. A table without that field skips the check.
      if (nr >= 0 && std::string(xb::alltrim(t.getString(size_t(nr)))).empty()) {
        std::fprintf(stderr, "%s: record %u live and blank\n", file.c_str(), r);
        std::abort();
      }
      std::string rec;
      // The bytes as stored are joined, so a change in any field, even in padding alone, makes the
      // record differ.
      for (size_t f = 0; f < t.fieldCount(); ++f) rec += t.raw(f);
      out.insert(rec);
    }
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Directory d;
  for (auto& [path, bytes] : d.pristine) fuzz::writeFile(path, bytes);
  // Read after the restore and before the import, so these are the sets a refused package must
  // leave.
  const auto tran = d.live("TRAN.DBF"), lots = d.live("LOTM.DBF");
  fuzz::writeFile(d.pkg, data, size);
  bool ended = false;
  try {
    // The runtime is shared, so a failure noted for the previous package would otherwise be taken
    // for this one's.
    shell::clearPackageFailure(d.rt);
    d.rt.evalText("TRAN_IMPORT('ITRAN1')");
  } catch (const xb::ProgramExit&) {
    ended = true;  // the program's end with its message: a damaged package table
  } catch (const xb::XbError&) {
  } catch (const dbf::Error&) {
  }
  // The areas are closed on every path before the journal is looked at and live() opens the tables
  // again.
  xdb::workAreas(d.rt).closeAll();
  if (frame::existTransaction(d.rt, "JURDOLMA").asBool()) {
    // An end inside the transaction leaves it for the next start, which rolls it back.
    if (!ended) {
      // Reached after a normal return or a caught XbError or dbf::Error; only ProgramExit sets
      // ended and may leave a journal.
      std::fprintf(stderr, "the journal was left behind\n");
      std::abort();
    }
    // Must come before the second reading of the tables, which would otherwise see the unfinished
    // transaction's records.
    frame::rollbackTransaction(d.rt, "JURDOLMA");
  }
  const auto tranAfter = d.live("TRAN.DBF"), lotsAfter = d.live("LOTM.DBF");
  // An accepted package may add records, so the sets are compared only after a refusal or a
  // program end.
  if ((shell::lastPackageFailed(d.rt) || ended) && (tranAfter != tran || lotsAfter != lots)) {
    std::fprintf(stderr, "a refused package left records\n");
    std::abort();
  }
  return 0;
}
