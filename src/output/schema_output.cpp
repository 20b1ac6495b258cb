// Tables of the output layer: the lists catalogue and the printer and paper catalogues.
#include "dbf/table.h"
#include "frame/schema.h"
#include "output/output.h"

namespace output {

// Declares the catalogue entries lst, frm, prts and paps. The prts and paps entries end with a
// routine that appends starter rows to the table it is given; their USED values must agree,
// because that is what pairs a printer with a paper.
void declareOutputTables(frame::Schema& s) {
  using namespace dbf;
  // DTOS writes a date as YYYYMMDD, so the text key of LST2 sorts by day and then by LTIME. LST3
  // finds a list code whatever its application, which LST1 cannot do without the application code
  // in front.
  s.declare({"lst",
             "LST",
             "LISTE",
             "Catalog liste",
             "",
             {charField("APPL_CODE", 1), charField("LISTCODE", 8), charField("LISTNAME", 50), dateField("LDATE"),
              charField("LTIME", 5), numField("PG_WIDTH", 4), numField("PG_LEN", 4), numField("PG_NB", 4),
              charField("LPRT", 10), charField("LPAP", 10), numField("LSEQ", 4), numField("NB_UPD", 3)},
             {{"LST1", "APPL_CODE+LISTCODE"}, {"LST2", "DTOS(LDATE)+LTIME"}, {"LST3", "LISTCODE"}}});
  // The report forms of the user lists.
  s.declare({"frm", "", "FRM", "Formulare liste utilizator", "", {}, {}});
  dbf::Structure prts = {charField("CODE", 10), charField("NAME", 30), charField("USED", 10), memoField("SINI"),
                         memoField("CVTBL")};
  // NF1 to NF4 name the print modes and SF1 to SF4 hold the matching sequences. The ESC/P rows
  // below fill them in pairs, so the numbers must stay in step.
  for (int i = 1; i <= 4; ++i) prts.push_back(charField("NF" + std::to_string(i), 20));
  for (int i = 1; i <= 4; ++i) prts.push_back(charField("SF" + std::to_string(i), 60));
  for (const char* f :
       {"S6LPI", "S8LPI", "S10CPI", "S12CPI", "S17CPI", "S20CPI", "SBLD1", "SBLD0", "SITL1", "SITL0", "SUND1", "SUND0"})
    prts.push_back(charField(f, 60));
  prts.push_back(numField("NB_UPD", 3));
  // A new installation can print at once: a plain-text printer paired
  // with A4 paper, and an ESC/P printer whose denser characters let wide
  // listings fit, paired once with portrait and once with landscape A4, so
  // that the dialog finds a pair for the widest listings too.
  s.declare({"prts", "PRTS", "", "Tipuri imprimante", "", prts, {{"PRTS1", "CODE"}}, [](Table& t) {
               // Fields are found by name, so the starter rows do not depend on the field order. A
               // name passed here must be one of those declared in prts above.
               auto put = [&](const char* f, const char* v) { t.putString(size_t(t.fieldIndex(f)), v); };
               t.appendBlank();
               put("CODE", "TEXT");
               put("NAME", "Imprimanta text, fara coduri");
               // USED links this row to the paper row with the same value: TEXT and A4 share U1,
               // ESCP and A4E share U2, ESCPV and A4L share U3.
               put("USED", "U1");
               put("NF1", "Standard");
               t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);
               // Appends one ESC/P row. The two rows carry the same sequences and differ in code,
               // name and USED, so that each can be tied to a paper of its own. S20CPI, NF3 and
               // NF4 are left blank.
               auto escp = [&](const char* code, const char* name, const char* used) {
                 t.appendBlank();
                 put("CODE", code);
                 put("NAME", name);
                 put("USED", used);
                 // SINI is a memo field, so it goes through putMemo and not through put, which
                 // writes character fields.
                 t.putMemo(size_t(t.fieldIndex("SINI")), "1B,40,");
                 put("NF1", "Draft");
                 put("SF1", "1B,78,00,");
                 put("NF2", "Calitate");
                 put("SF2", "1B,78,01,");
                 put("S6LPI", "1B,32,");
                 put("S8LPI", "1B,30,");
                 put("S10CPI", "12,1B,50,");
                 put("S12CPI", "12,1B,4D,");
                 put("S17CPI", "1B,50,0F,");
                 put("SBLD1", "1B,45,");
                 put("SBLD0", "1B,46,");
                 put("SITL1", "1B,34,");
                 put("SITL0", "1B,35,");
                 put("SUND1", "1B,2D,01,");
                 put("SUND0", "1B,2D,00,");
                 t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);
               };
               escp("ESCP", "Imprimanta matriciala ESC/P", "U2");
               escp("ESCPV", "Imprimanta ESC/P, A4 vedere", "U3");
             }});
  s.declare({"paps",
             "PAPS",
             "",
             "Tipuri hartie",
             "",
             {charField("CODE", 10), charField("NAME", 30), charField("USED", 10), numField("LEN", 4),
              numField("WIDTH", 4), logicalField("FACEBACK"), numField("NB_UPD", 3)},
             {{"PAPS1", "CODE"}},
             [](Table& t) {
               struct Paper {
                 const char *code, *name, *used;
                 int len, width;
               };
               // A4 and A4E have the same size and differ in their printer pairing; A4L trades
               // length for width, 49 by 116 against 70 by 80.
               for (Paper p : {Paper{"A4", "A4 portret", "U1", 70, 80}, Paper{"A4E", "A4 portret ESC/P", "U2", 70, 80},
                               Paper{"A4L", "A4 vedere", "U3", 49, 116}}) {
                 t.appendBlank();
                 t.putString(size_t(t.fieldIndex("CODE")), p.code);
                 t.putString(size_t(t.fieldIndex("NAME")), p.name);
                 t.putString(size_t(t.fieldIndex("USED")), p.used);
                 t.putNumber(size_t(t.fieldIndex("LEN")), p.len);
                 t.putNumber(size_t(t.fieldIndex("WIDTH")), p.width);
                 t.putLogical(size_t(t.fieldIndex("FACEBACK")), false);
                 t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);
               }
             }});
}

}  // namespace output
