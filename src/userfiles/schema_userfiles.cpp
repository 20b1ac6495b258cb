// The definition tables of the user files: fields, calculation formulas,
// and the operations, windows and lists.
#include "dbf/table.h"
#include "frame/schema.h"
#include "userfiles/userfiles.h"

namespace userfiles {

// Builds three table structures in memory and registers them with the schema, each with one index.
// Fields are appended in code order, the fixed part first and then the numbered or lettered runs,
// so moving a push_back changes the column positions. All three tables carry NB_UPD, the field
// that storedVersion looks up by name.
void declareUserFileTables(frame::Schema& s) {
  using namespace dbf;
  Structure cmps = {charField("COMP", 6), charField("DENUM", 30), charField("TIP", 1), numField("LGE", 3),
                    numField("LGZ", 2),   charField("FF", 20),    charField("TF", 50), charField("FG", 20),
                    charField("TG", 20),  charField("LL", 15)};
  for (const char* t : {"TL1", "TL2", "TL3", "TL4"}) cmps.push_back(charField(t, 50));
  cmps.push_back(charField("FINI", 100));
  cmps.push_back(charField("FVAL", 100));
  cmps.push_back(charField("COND", 6));
  // With the next loop this adds 19 fields, E1COND to E9COND and EACOND to EJCOND, as wide as
  // COND.
  for (char c = '1'; c <= '9'; ++c) cmps.push_back(charField(std::string("E") + c + "COND", 6));
  for (char c = 'A'; c <= 'J'; ++c) cmps.push_back(charField(std::string("E") + c + "COND", 6));
  for (auto f : {charField("RUBR", 12), charField("FISN", 4), logicalField("DESCH"), logicalField("REZ"),
                 logicalField("REZL"), numField("NB_UPD", 3)})
    cmps.push_back(f);
  s.declare({"cmps", "CMPS", "", "Descrieri de cimpuri", "", cmps, {{"CMPS1", "COMP"}}});

  // The key is 6 + 2 + 30 = 38 characters, so the formulas of one COMP sort together.
  s.declare({"cmpf",
             "CMPF",
             "",
             "Formule de calcul",
             "",
             {charField("COMP", 6), charField("FEXP", 2), charField("TIPF", 30), charField("FCALC", 254),
              numField("NB_UPD", 3)},
             {{"CMPF1", "COMP+FEXP+TIPF"}}});

  Structure tfl = {charField("FIS", 2), charField("ORD", 1), charField("TIP", 8), charField("NR", 2),
                   charField("DENUM", 30)};
  for (const char* t : {"EXPL1", "EXPL2", "EXPL3", "EXPL4"}) tfl.push_back(charField(t, 50));
  for (int i = 1; i <= 6; ++i) tfl.push_back(charField("OPER" + std::to_string(i), 100));
  for (auto f :
       {charField("FILC", 6), charField("FILV", 100), charField("TIPF", 5), charField("FILT", 100), charField("GR1", 6),
        charField("GR2", 6), charField("GR3", 6), logicalField("FF1"), logicalField("FF2"), logicalField("FF3"),
        charField("TIPL", 1), numField("NFLUT", 2), charField("GRUT_DA", 5), charField("GRUT_NU", 5),
        numField("NCOL", 3), numField("LAT", 4), numField("NB_UPD", 3)})
    tfl.push_back(f);
  // NR is text in this key, so numbers need the leading zero that windowNr gives: "02" sorts
  // before "10", while "2" would sort after it.
  s.declare({"tfl", "TFL", "", "Operatii, ferestre si liste", "", tfl, {{"TFL1", "FIS+ORD+NR"}}});
}

}  // namespace userfiles
