// Tables of the subsystem: receipt headers and stock lots.
#include "dbf/table.h"
#include "frame/schema.h"
#include "receipts/receipts.h"

namespace receipts {

// The position of an index is part of the contract: the transfer code selects order 1 and expects
// NRTRAN in tran and NRTRAN+CODMAT+GEST in lotm, so new indexes belong at the end. Keys are joined
// at full field width, 6 + 15 + 4 = 25 characters for LOTM1, and widening a field changes what a
// search must supply. TRAN2 turns 5 March 2024 into "2024.03.05" before the number, so text order
// is date order. NB_UPD, the record's version, has three digits and cannot hold more than 999.
void declareReceiptTables(frame::Schema& s) {
  using namespace dbf;
  // Receipt headers.
  s.declare({"tran",
             "TRAN",
             "",
             "Receptii",
             "",
             {charField("NRJUR", 5),     charField("NRTRAN", 6),   charField("GEST", 4),      charField("TIPDCM", 5),
              charField("MODEL", 1),     dateField("DATAINT"),     charField("NRCMD", 12),    charField("DELEG", 5),
              charField("CENTDOC", 11),  charField("TIPFURN", 1),  charField("FURNIZOR", 7),  charField("TVAIFURN", 1),
              charField("NRDOC", 20),    dateField("DATADOC"),     dateField("FDSCAD"),       charField("MONEDA", 3),
              numField("VALDOL", 12, 2), numField("PLADOL", 12, 2), numField("VAL", 12, 2),   numField("TVA", 12, 2),
              numField("TVANED", 12, 2), numField("PLA", 12, 2),   numField("TVAP", 12, 2),   charField("CONT", 11),
              charField("FURVAMA", 7),   charField("NRVAMA", 20),  dateField("DATAVAMA"),     dateField("VDSCAD"),
              numField("VALVAMA", 12, 2), numField("TXVAMA", 12, 2), numField("ACC", 12, 2),  numField("TVAVAMA", 12, 2),
              numField("PLAVAMA", 12, 2), charField("CONTVAMA", 11), charField("FURCHEL", 7), charField("NRCHEL", 20),
              dateField("DATACHEL"),     dateField("CDSCAD"),      numField("VALCHEL", 12, 2), numField("TVACHEL", 12, 2),
              numField("PLACHEL", 12, 2), charField("CONTCHEL", 11), memoField("TXTLIBER"),   charField("STARE", 3),
              charField("CODL", 5),      charField("OPTVA", 5),    charField("ET_TIP", 2),    numField("ETMASA", 10, 2),
              numField("ETVLIV", 12, 2), charField("ID_INC", 10),  numField("VALREV", 12, 2), numField("VALREV2", 12, 2),
              charField("UPD_ID", 60),   numField("NB_UPD", 3)},
             {{"TRAN1", "NRTRAN"},
              // The receipt date as "aaaa.ll.zz" leads the key.
              {"TRAN2", "LEFT(DTOS(DATAINT),4)+\".\"+SUBSTR(DTOS(DATAINT),5,2)+\".\"+RIGHT(DTOS(DATAINT),2)+NRTRAN"},
              {"TRAN3", "TIPFURN+'-'+FURNIZOR"},
              {"TRAN4", "GEST"},
              {"TRAN5", "NRJUR+NRTRAN"}}});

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
