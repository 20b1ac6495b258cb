// Tables of the subsystem: the dictionary, the constants and functions, the
// intervals of the functions, the places (localities, counties, countries)
// and the partners (firms, persons, stock locations, sections).
#include "dbf/table.h"
#include "frame/schema.h"
#include "partners/partners.h"

namespace partners {

// The position of an index within its declaration matters, because code selects it by number: the
// complete list of localities asks for order 2 of loc. The field widths matter too, since codes
// are compared and joined as fixed-width text across tables.
void declarePartnerTables(frame::Schema& s) {
  using namespace dbf;
  // The key is RUB followed by TERM, 12 + 30 characters, so the terms of one RUB stand together in
  // alphabetical order.
  s.declare(
      {"dict",
       "DICT",
       "",
       "Dictionar",
       "",
       {charField("RUB", 12), charField("TERM", 30), numField("LUNG", 2), logicalField("UPPER"), charField("DEN", 60),
        charField("DEN2", 60), charField("ORD", 3), charField("TIP", 10), logicalField("REZ"), numField("NB_UPD", 3)},
       {{"DICT1", "RUB+TERM"}}});
  s.declare({"cf",
             "CF",
             "",
             "Constante si functii",
             "",
             {charField("COD", 12), charField("DENUMIRE", 50), charField("TIP", 1), numField("VALOARE", 15, 4),
              charField("VALCOD", 15), charField("TLEG", 30), charField("RARG", 30), charField("RVAL", 30),
              numField("NB_UPD", 3)},
             {{"CF1", "COD"}}});
  // STR with 15 and 2 repeats the width and decimals of ARGI, which right-aligns the number within
  // the key. Nonnegative bounds then sort by value: 5.00 gets more leading blanks than 10.00 and
  // comes first, where plain text would put "10" before "5".
  s.declare({"funi",
             "FUNI",
             "",
             "Functii pe intervale",
             "",
             {charField("COD", 12), numField("ARGI", 15, 2), numField("ARGS", 15, 2), numField("CFIX", 15, 2),
              numField("CPRO", 6, 2), numField("NB_UPD", 3)},
             {{"FUNI1", "COD+STR(ARGI,15,2)"}}});
  // DTOS gives year, month, day, so text order is date order. DESCEND reverses it within a
  // currency: in CSCH1 the rate of 20240302 comes before that of 20240301, and the newest rate is
  // the first one met for a currency. CSCH2 runs through all currencies by rising date.
  s.declare({"csch",
             "CSCH",
             "",
             "Cursuri de schimb",
             "",
             {charField("MONEDA", 3), dateField("DATAC"), numField("CURS", 12, 6), numField("CURSREV", 12, 6),
              charField("ORD", 3), numField("NB_UPD", 3)},
             {{"CSCH1", "MONEDA+DESCEND(DTOS(DATAC))"}, {"CSCH2", "DTOS(DATAC)"}}});
  // COD has the 3 characters of TARA in loc and plic, so a country code moves between them uncut.
  // DECORA has no decimals and holds -99 to 999.
  s.declare({"tari",
             "TARI",
             "",
             "Tari",
             "",
             {charField("COD", 3), charField("DENUM", 20), charField("PREFIX", 5), numField("DECORA", 3),
              memoField("OBS"), numField("NB_UPD", 3)},
             {{"TARI1", "COD"}}});
  // COD has the 2 characters of JUD in loc and plic; a change of width has to be made in all
  // three.
  s.declare({"jud",
             "JUD",
             "",
             "Judete",
             "",
             {charField("COD", 2), charField("DENUM", 15), charField("RES", 20), numField("NB_UPD", 3)},
             {{"JUD1", "COD"}}});
  // DENUM is the name firms and persons keep in their own LOCALITATE, also 20 wide. LOC2 must stay
  // second: the complete list selects it by number to print the localities under their countries.
  s.declare({"loc",
             "LOC",
             "",
             "Localitati",
             "",
             {charField("DENUM", 20), charField("TARA", 3), charField("JUD", 2), charField("CODPOSTAL", 7),
              charField("PREFIX", 5), numField("DECORA", 3), memoField("OBS"), numField("NB_UPD", 3)},
             {{"LOC1", "DENUM"}, {"LOC2", "TARA+DENUM"}}});
  {
    // Built as a separate structure because the fields of the further accounts are appended by a
    // loop. COD is 7 wide, like CODFIRMA in per and the code part of the partner references built
    // for documents.
    dbf::Structure f = {
        charField("COD", 7),       charField("INITIALE", 30),   charField("TIP", 10),    charField("DENUM", 50),
        charField("COD1", 15),     charField("COD2", 15),       charField("CONTDB", 11), charField("CONTCR", 11),
        charField("CODPOSTAL", 7), charField("LOCALITATE", 20), charField("ADRS1", 40),  charField("ADRS2", 40),
        charField("ADRP1", 40),    charField("ADRP2", 40),      charField("TEL1", 15),   charField("TEL2", 15),
        charField("FAX", 15),      charField("TELEX", 40),      charField("WEB", 60),    charField("BANCA", 35),
        charField("CONT", 29),     charField("CTVA", 29),       charField("MONEDA", 3),  memoField("OBS")};
    // Further bank accounts.
    for (const char* n : {"2", "3", "4"}) {
      // The first pass gives BANCA2, CONT2, CTVA2 and MONEDA2, and the passes for 3 and 4 do the
      // same: twelve fields, each as wide as its counterpart without a number.
      f.push_back(charField(std::string("BANCA") + n, 35));
      f.push_back(charField(std::string("CONT") + n, 29));
      f.push_back(charField(std::string("CTVA") + n, 29));
      f.push_back(charField(std::string("MONEDA") + n, 3));
    }
    // Added after the loop so that NB_UPD closes the record, as it does in the other tables that
    // have it.
    f.push_back(numField("NB_UPD", 3));
    s.declare({"firm",
               "FIRM",
               "",
               "Firme",
               "",
               f,
               {{"FIRM1", "COD"}, {"FIRM2", "INITIALE"}, {"FIRM3", "LOCALITATE"}, {"FIRM4", "COD1"}}});
  }
  // Name, locality, postal code and address lines are as wide as in plic, so an envelope takes
  // them uncut. PER3 brings together the persons of one firm.
  s.declare({"per",
             "PER",
             "",
             "Persoane",
             "",
             {charField("MARCA", 5), charField("NUME", 30), charField("LOCALITATE", 20), charField("CODPOSTAL", 7),
              charField("ADR1", 40), charField("ADR2", 40), charField("TEL", 10), charField("CODFIRMA", 7),
              charField("FUNCTIA", 15), charField("TELF1", 15), charField("TELF2", 15), charField("TELF3", 15),
              charField("EMAIL", 40), memoField("OBS"), numField("NB_UPD", 3)},
             {{"PER1", "MARCA"}, {"PER2", "NUME"}, {"PER3", "CODFIRMA"}, {"PER4", "LOCALITATE"}}});
  // The envelopes scripts address, one a row.
  s.declare({"plic",
             "PLIC",
             "",
             "Plicuri",
             "",
             {charField("TIP", 1), charField("INITIALE", 30), charField("NUME", 30), charField("CODPOSTAL", 7),
              charField("LOCALITATE", 20), charField("ADR1", 40), charField("ADR2", 40), charField("JUD", 2),
              charField("TARA", 3)},
             {}});
  // COD is shorter than the 7 places of a partner reference, so a code such as 0012 is filled out
  // with blanks when the reference is built.
  s.declare({"gest",
             "GEST",
             "",
             "Gestiuni",
             "",
             {charField("COD", 4), charField("DENUM", 30), charField("DESCR", 100), numField("NB_UPD", 3)},
             {{"GEST1", "COD"}}});
  // COD is 4 wide, as in gest, and is filled out to 7 places in the same way when a section is
  // named as a partner.
  s.declare({"sect",
             "SECT",
             "",
             "Sectii",
             "",
             {charField("COD", 4), charField("DENUM", 30), charField("CIF", 15), charField("DESCR", 100),
              numField("NB_UPD", 3)},
             {{"SECT1", "COD"}}});
}

}  // namespace partners
