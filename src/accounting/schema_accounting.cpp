// The accounting database a new data directory links to: a directory of
// its own with its catalogue, chart, trial balance, archives and company,
// application and state records, empty but for the records the link checks.
#include <cstdio>
#include <ctime>

#include "dbf/table.h"
#include "frame/schema.h"
#include "accounting/accounting.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"

namespace accounting {

namespace {

using namespace dbf;

void put(Table& t, const char* field, const std::string& v) { t.putString(size_t(t.fieldIndex(field)), v); }

Structure monthly(Structure s) {
  for (const char* side : {"RDB", "RCR"})
    for (int m = 1; m <= 12; ++m) {
      char name[8];
      std::snprintf(name, sizeof name, "%s%02d", side, m);
      s.push_back(numField(name, 15, 2));
    }
  return s;
}

Structure archive() {
  return {charField("CONTDB", 11), charField("CONTCR", 11), charField("LUNA", 2), numField("VAL", 15, 2)};
}

// The data owner of a data directory: the second company record, else the first.
std::string ownerOf(const std::string& dataDir) {
  std::string file = xb::resolvePath(dataDir + "SOCIET.DBF");
  try {
    Table t(file, OpenOptions{true, true});
    int f = t.fieldIndex("SH_NAME");
    if (f < 0) return "";
    t.goTop();
    if (t.eof()) return "";
    std::string first = t.getString(size_t(f));
    t.skip(1);
    return xb::trimmed(t.eof() ? first : t.getString(size_t(f)));
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

void declareAccountingDatabase(frame::Schema& s) {
  s.declare({"cont",
             "CONT",
             "",
             "Plan de conturi",
             "",
             {charField("CONT", 11), charField("UM", 3), charField("TITLU", 50), charField("FUNCTIA", 1),
              charField("CODFISA", 1), charField("TIP", 10), logicalField("DESCH"), charField("DEST", 11),
              numField("PU", 12, 2), numField("NB_UPD", 3)},
             {{"CONT1", "CONT+UM"}, {"CONT2", "UM+CONT"}}});
  s.declare({"cbal",
             "CBAL",
             "",
             "Balanta generala",
             "",
             monthly({charField("CONT", 11), charField("UM", 3), numField("S0DB", 15, 2), numField("S0CR", 15, 2)}),
             {{"CBAL1", "CONT+UM"}}});
  s.declare({"ainr",
             "AINR",
             "",
             "Arhiva inregistrari contabile",
             "",
             archive(),
             {{"AINR1", "LUNA+CONTDB+CONTCR"}, {"AINR2", "CONTDB"}, {"AINR3", "CONTCR"}}});
  s.declare(
      {"acm", "ACM", "", "Arhiva carte mare", "", archive(), {{"ACM1", "CONTDB+CONTCR"}, {"ACM2", "CONTCR+CONTDB"}}});
  s.declare(
      {"stat", "STARE", "", "Stare contabilitate", "", {dateField("DATA"), numField("NB_UPD", 3)}, {}, [](Table& t) {
         // The accounting month starts as the month the database was made.
         std::time_t now = std::time(nullptr);
         std::tm tm{};
         localtime_r(&now, &tm);
         char day[40];
         std::snprintf(day, sizeof day, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
         t.appendBlank();
         t.putDate(0, day);
         t.putNumber(1, 0);
       }});
  s.declare({"apl",
             "APLIC",
             "",
             "Aplicatii",
             "",
             {charField("CODE", 1), charField("NAME", 30), charField("EXE_FILE", 12), numField("NB_UPD", 3)},
             {},
             [](Table& t) {
               // The applications allowed to link: this one.
               t.appendBlank();
               put(t, "CODE", "C");
               put(t, "NAME", "zPLOK");
               t.putNumber(3, 0);
             }});
  s.declare({"comp",
             "SOCIET",
             "",
             "Societate",
             "",
             {charField("SH_NAME", 40), charField("NAME", 60), charField("COD_FISCAL", 15), numField("NB_UPD", 3)},
             {}});
  // Tables of the accounting product that this program maps but never reads:
  // their rows name them, their files belong to that product.
  for (const char* a : {"aart", "cart", "cinr", "cm", "cnr1", "crt1", "tbal", "tfis"})
    s.declare({a, xb::upper(a), "", xb::upper(a), "", {}, {}});
}

void createAccountingDatabase(const std::string& dirIn, const std::string& owner) {
  std::string dir = dirIn;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  frame::Schema s;
  declareAccountingDatabase(s);
  frame::createDataDirectory(s, dir);
  Table comp(xb::resolvePath(dir + "SOCIET.DBF"), OpenOptions{false, false});
  if (comp.lastRec() == 0) {
    // The product's owner, then the company whose books these are.
    comp.appendBlank();
    put(comp, "SH_NAME", "Proprietar program");
    comp.appendBlank();
    put(comp, "SH_NAME", owner);
  }
  comp.close();
}

void declareAccountingTables(frame::Schema& s) {
  frame::TableDecl c{"c", "", "ZPLOK", "Baza de date zPLOK", "", {}, {}};
  c.fill = [](const std::string& dataDir, const std::string& dir) {
    std::string owner = ownerOf(dataDir);
    createAccountingDatabase(dir, owner.empty() ? "Societate noua" : owner);
  };
  s.declare(std::move(c));
}

}  // namespace accounting
