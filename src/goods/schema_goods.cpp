// Tables of the subsystem: VAT types with their rate history, units of
// measure, goods groups, the customs tariff, the excise positions and the
// supplier-article and customer-article lists.
#include "dbf/table.h"
#include "frame/schema.h"
#include "goods/goods.h"
#include "goods/icm/icmlib.h"

namespace goods {

namespace {

// No screen marks a VAT type current, so a new data directory starts with
// the standard and the reduced types, the rates in force current and the
// rates they replaced kept for documents dated before the change.
void seedVatTypes(dbf::Table& t) {
  // The two rows of a type stand oldest first. The newer one names the type it replaces in
  // `before`, which is its own code: AS at 21 refers back to AS at 19, so only the date tells the
  // two apart.
  struct Row {
    const char *type, *from, *name;
    int rate;
    const char* before;
    bool current;
  } rows[] = {{"AS", "20170101", "Cota standard", 19, "", false},
              {"AS", "20250801", "Cota standard", 21, "AS", true},
              {"AR", "20170101", "Cota redusa", 9, "", false},
              {"AR", "20250801", "Cota redusa", 11, "AR", true}};
  // Each name given here has to be a field of the icm declaration below, because the index is used
  // without a test.
  auto at = [&t](const char* f) { return size_t(t.fieldIndex(f)); };
  for (const Row& r : rows) {
    t.appendBlank();
    t.putString(at("ICMPOZ"), r.type);
    // The date goes in as yyyymmdd text, as the rows spell it.
    t.putDate(at("DATA"), r.from);
    t.putString(at("DENUM"), r.name);
    t.putNumber(at("ICM"), r.rate);
    t.putString(at("POZPRC"), r.before);
    t.putLogical(at("CRT"), r.current);
    t.putNumber(at("NB_UPD"), 0);
  }
  // One commit after the loop covers all four rows.
  t.commit();
}

}  // namespace

// The order of the indexes within a declaration is part of the contract: code elsewhere selects
// them by position, as um.cpp does with setOrder(1) for COD and setOrder(2) for CODN. Add new
// indexes at the end.
void declareGoodsTables(frame::Schema& s) {
  using namespace dbf;
  // A type code repeats for every rate it has had, so ICM1 joins the code with a date key. DTOS in
  // ICM2 gives year, month, day text, which sorts by time.
  s.declare(
      {"icm",
       "ICM",
       "",
       "Cote TVA",
       "",
       {charField("ICMPOZ", 6), dateField("DATA"), charField("NIVEL", 1), charField("DENUM", 60), numField("ICM", 3),
        charField("POZPRC", 6), charField("POZURM", 6), logicalField("CRT"), numField("NB_UPD", 3)},
       {{"ICM1", std::string("ICMPOZ+") + kIcmDateKey}, {"ICM2", "DTOS(DATA)"}},
       seedVatTypes});
  // COD is three wide, and so are the UM fields of grm and nomm that hold it; a change of width
  // has to be made in all three.
  s.declare({"um",
             "UM",
             "",
             "Unitati de masura",
             "",
             {charField("COD", 3), charField("CODN", 3), charField("DENUM", 30), numField("NB_UPD", 3)},
             {{"UM1", "COD"}, {"UM2", "CODN"}}});
  // CONTV is eleven wide, like the fallback picture in grm.cpp. The mark-ups hold at most 999.9,
  // which is what their form picture lets in. The groups screen looks for ADCG to decide whether
  // to show them.
  s.declare({"grm",
             "GRM",
             "",
             "Grupe de articole",
             "",
             {charField("COD", 6), charField("DENUM", 30), charField("UM", 3), charField("CONTV", 11),
              numField("ADCG", 5, 1), numField("ADCD", 5, 1), numField("NB_UPD", 3)},
             {{"GRM1", "COD"}}});
  s.declare({"vama",
             "VAMA",
             "",
             "Taxe vamale",
             "",
             {charField("VAMAPOZ", 10), charField("DENUM", 60), numField("VAMA", 5, 1), charField("NIVEL", 1),
              charField("OBS", 20), numField("NB_UPD", 3)},
             {{"VAMA1", "VAMAPOZ"}}});
  s.declare({"acc",
             "ACC",
             "",
             "Accize",
             "",
             {charField("ACCPOZ", 4), charField("DENUM", 60), charField("ACC", 3), numField("NB_UPD", 3)},
             {{"ACC1", "ACCPOZ"}}});
  // In NOMM3, NOMM4 and NOMM5 the leading field groups the articles and COD orders them within it,
  // so the articles of one group lie together. GRUPA, VAMAPOZ and ACCPOZ are as wide as the keys
  // of grm, vama and acc.
  s.declare({"nomm",
             "NOMM",
             "",
             "Nomenclator articole",
             "",
             {charField("COD", 15),      charField("DENUM", 30),    charField("DESCR", 80),   charField("UM", 3),
              charField("COD_ECH", 5),   charField("BARCOD", 15),   numField("NRSGR", 3),     numField("MASAN", 13, 6),
              numField("MASAB", 13, 6),  charField("GRUPA", 6),     numField("PVINV", 12, 3), charField("MONEDA", 3),
              numField("PVIN", 12, 2),   numField("PVINA", 12, 2),  numField("VAMA", 5, 1),   charField("VAMAPOZ", 10),
              numField("TVA", 3),        charField("TVAPOZ", 6),    numField("ACZ", 3),       charField("ACZPOZ", 4),
              charField("ICM", 6),       charField("ICMPOZ", 6),    charField("ACC", 4),      charField("ACCPOZ", 4),
              charField("PROD_TXI", 13), charField("PROD_TX0", 13), charField("CAEN_ACT", 8), charField("NC", 12),
              charField("CPV", 12),      numField("NB_UPD", 3)},
             {{"NOMM1", "COD"},
              {"NOMM2", "UPPER(DENUM)"},
              {"NOMM3", "GRUPA+COD"},
              {"NOMM4", "VAMAPOZ+COD"},
              {"NOMM5", "COD_ECH+COD"}}});
  // Which firm supplies (furn) or buys (clie) which articles or groups.
  for (const char* list : {"furn", "clie"}) {
    // The std::string makes this a comparison of text; two const char pointers would compare
    // addresses.
    const std::string firm = list == std::string("furn") ? "FURN" : "CLIE";
    // The firm name serves as file name, key field and index prefix. For furn that gives field
    // FURN and index FURN1 on FURN+GRUPA+DOLMA, 7+6+15 = 28 characters. GRUPA and DOLMA match the
    // widths of the group and article codes.
    s.declare({list,
               firm,
               "",
               firm == "FURN" ? "Furnizori/articole" : "Clienti/articole",
               "",
               {charField(firm, 7), charField("GRUPA", 6), charField("DOLMA", 15), charField("OBS1", 50),
                charField("OBS2", 50), numField("NB_UPD", 3)},
               {{firm + "1", firm + "+GRUPA+DOLMA"}, {firm + "2", "GRUPA"}, {firm + "3", "DOLMA"}}});
  }
}

}  // namespace goods
