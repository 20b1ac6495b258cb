// Tables of the subsystem: receipt headers and stock lots.
#include "frame/schema.h"
#include "receipts/receipts.h"

namespace receipts {

void declareReceiptTables(frame::Schema& s) {
  using namespace dbf;
  // Receipt headers.

  // Stock lots.
  s.declare({"lotm",
             "LOTM",
             "",
             "Loturi de intrare/stoc",
             "",
             {charField("NRTRAN", 6),     charField("CODMAT", 15),   charField("GEST", 4),     charField("UMAMB", 3),
              numField("FCTCV", 10, 3),   charField("TIP", 1),       charField("TIPGEST", 2),  charField("METSTOC", 4),
              charField("GRUPA", 6),      charField("CENTLOT", 11),  numField("PACHDOL", 14, 4), charField("MONEDA", 3),
              numField("PACH", 12, 2),    numField("PINVAMA", 12, 2), numField("PVAMA", 12, 2), numField("PACCR", 12, 2),
              numField("PTAXE", 12, 2),   numField("PCHELT", 12, 2), numField("PINI", 12, 2),  numField("PINR", 12, 2),
              numField("PLIV", 12, 2),    numField("PVIN", 12, 2),   numField("PCONT", 12, 2), charField("CONT", 11),
              numField("STOCI", 12, 3),   numField("IESIRI", 12, 3), numField("CIST", 12, 2),  dateField("DATAEXP"),
              charField("OBS", 20),       numField("MASA_BRUT", 14, 6), numField("NB_UPD", 3)},
             {{"LOTM1", "NRTRAN+CODMAT+GEST"},
              {"LOTM2", "GEST+CODMAT+NRTRAN"},
              {"LOTM3", "CODMAT+GEST+NRTRAN"},
              {"LOTM4", "NRTRAN+GEST+CODMAT"}}});
}

}  // namespace receipts
