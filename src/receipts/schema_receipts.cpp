// Tables of the subsystem: receipt headers and stock lots.
#include "dbf/table.h"
#include "frame/schema.h"
#include "receipts/receipts.h"

namespace receipts {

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

}

}  // namespace receipts
