// Tables of the output layer: the lists catalogue and the printer and paper catalogues.
#include "dbf/table.h"
#include "frame/schema.h"
#include "output/output.h"

namespace output {

void declareOutputTables(frame::Schema& s) {
  using namespace dbf;
  s.declare({"lst", "LST", "LISTE", "Catalog liste", "",
             {charField("APPL_CODE", 1), charField("LISTCODE", 8), charField("LISTNAME", 25), dateField("LDATE"),
              charField("LTIME", 5), numField("PG_WIDTH", 4), numField("PG_LEN", 4), numField("PG_NB", 4),
              charField("LPRT", 10), charField("LPAP", 10), numField("LSEQ", 4), numField("NB_UPD", 3)},
             {{"LST1", "APPL_CODE+LISTCODE"}, {"LST2", "DTOS(LDATE)+LTIME"}, {"LST3", "LISTCODE"}}});
  dbf::Structure prts = {charField("CODE", 10), charField("NAME", 30), charField("USED", 10), memoField("SINI"),
                         memoField("CVTBL")};
  for (int i = 1; i <= 4; ++i) prts.push_back(charField("NF" + std::to_string(i), 20));
  for (int i = 1; i <= 4; ++i) prts.push_back(charField("SF" + std::to_string(i), 60));
  for (const char* f : {"S6LPI", "S8LPI", "S10CPI", "S12CPI", "S17CPI", "S20CPI", "SBLD1", "SBLD0", "SITL1", "SITL0",
                        "SUND1", "SUND0"})
    prts.push_back(charField(f, 60));
  prts.push_back(numField("NB_UPD", 3));
  s.declare({"prts", "PRTS", "", "Tipuri imprimante", "", prts, {{"PRTS1", "CODE"}}});
  s.declare({"paps", "PAPS", "", "Tipuri hartie", "",
             {charField("CODE", 10), charField("NAME", 30), charField("USED", 10), numField("LEN", 4),
              numField("WIDTH", 4), logicalField("FACEBACK"), numField("NB_UPD", 3)},
             {{"PAPS1", "CODE"}}});
}

}  // namespace output
