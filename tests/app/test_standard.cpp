// The standard configuration of a new data directory: every template it
// writes passes the checks its editor applies, and an older directory
// gains only what it lacks, its own journals, types and parameters kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/setup.h"
#include "app/standard.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/schema.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "scripts/templates/templates.h"
#include "support/add_rows.h"
#include "support/collect_messages.h"
#include "xbase/text.h"

namespace {

class Standard : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/stdcfgXXXXXX";
    dir = mkdtemp(tmpl);
    unsetenv("DOLMA_CONFIG");
    frame::Schema& schema = frame::programSchema();
    app::declareAllTables(schema);
    frame::createDataDirectory(schema, dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Rows of a table as "KEY1/KEY2" -> field values.
  std::map<std::string, std::map<std::string, std::string>> rows(const std::string& file,
                                                                 const std::vector<std::string>& key) {
    std::map<std::string, std::map<std::string, std::string>> out;
    dbf::Table t(dir + "/" + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      std::map<std::string, std::string> r;
      for (size_t i = 0; i < t.fieldCount(); ++i)
        r[t.field(i).name] = t.field(i).type == dbf::FieldType::Memo ? t.getMemo(i)
                                                                      : std::string(xb::rtrim(t.getString(i)));
      std::string k;
      for (auto& f : key) k += (k.empty() ? "" : "/") + r[f];
      out[k] = r;
    }
    return out;
  }
};

TEST_F(Standard, ANewDirectoryGetsTheRoadsSettingsAndEveryTemplatePassesItsChecks) {
  const auto added = app::installStandard(dir, app::standardConfigDir());
  ASSERT_FALSE(added.empty());
  const auto journals = rows("TJUR.DBF", {"NRJUR"});
  for (const char* j : {"M", "MR", "MV", "MVF", "MI", "MIC", "MIC1", "MIB", "MIB1"})
    EXPECT_EQ(journals.count(j), 1u) << j;
  EXPECT_EQ(journals.at("MIC1").at("CONT"), "5311");
  EXPECT_EQ(journals.at("MIB1").at("CONT"), "5121");

  xb::Runtime rt;
  app::registerAll(rt);
  std::vector<std::string> errors;
  testsupport::collectMessages(rt, errors);
  const auto types = rows("TDOC.DBF", {"NRJUR", "COD", "MODEL"});
  for (const char* t : {"MR/NIR/A", "MVF/FAC/A", "MIC/CHI/A", "MIC/DPL/A", "MIB/INB/A", "MIB/OP/A"}) {
    SCOPED_TRACE(t);
    ASSERT_EQ(types.count(t), 1u);
    const std::string memo = types.at(t).at("DESCR");
    for (const char* section : {"VALIDARE", "CONTARE"}) {
      const std::string text = frame::getSubMemo(rt, memo, section);
      EXPECT_FALSE(text.empty()) << section;
      EXPECT_TRUE(scripts::tpl::checkFormulas(rt, text, section)) << section;
    }
    const std::string defs = frame::getSubMemo(rt, memo, "FORMULE"), form = frame::getSubMemo(rt, memo, "MODEL");
    EXPECT_TRUE(scripts::tpl::checkDefinitions(rt, defs, 100));
    EXPECT_TRUE(scripts::tpl::checkForm(rt, form, defs, 4));
    EXPECT_EQ(frame::getSubMemo(rt, memo, "PgDescr:").size(), 33u);
    EXPECT_EQ(types.at(t).at("OK"), "");
  }
  EXPECT_TRUE(errors.empty()) << errors.front();

  EXPECT_EQ(rows("GCMD.DBF", {"COD"}).count("NRD_MV"), 1u);
  const auto constants = rows("CF.DBF", {"COD"});
  EXPECT_EQ(constants.count("SCADENTA-C") + constants.count("SCADENTA-F"), 2u);
  const auto terms = rows("DICT.DBF", {"RUB", "TERM"});
  for (const char* t : {"Tip partener/F", "Tip partener/P", "Tip partener/G", "Tip partener/S", "Tip articol/MA"})
    EXPECT_EQ(terms.count(t), 1u) << t;
  // A partner type names the table its code is sought in; the firm kind the
  // program reads (VAT on collection) is offered by the firm form's list.
  EXPECT_EQ(terms.at("Tip partener/S").at("DEN"), "Sectie");
  EXPECT_EQ(terms.at("Tip partener/G").at("DEN"), "Gestiune");
  ASSERT_EQ(terms.count("Tip firma/&"), 1u);
  EXPECT_EQ(std::stoi(terms.at("Tip firma/&").at("LUNG")), 1);
  // The shipped terms are this application's: the dictionary window shows them.
  for (auto& [k, r] : terms) EXPECT_EQ(r.at("TIP"), "M") << k;
  std::string params;
  {
    dbf::Table stare(dir + "/STARE.DBF", dbf::OpenOptions{true, true});
    stare.goTop();
    params = frame::getSubMemo(rt, stare.getMemo(size_t(stare.fieldIndex("DESCR"))), "S_PARAM");
  }
  EXPECT_NE(params.find("[CALENDAR]\r\n"), std::string::npos) << params;
  EXPECT_NE(params.find("ZILE_NELUC := {6, 7}"), std::string::npos) << params;
  EXPECT_NE(params.find("[IESIRI]\r\n"), std::string::npos) << params;
  // The VAT periods: catalogued, with the current year's monthly row.
  const auto periods = rows("L_.DBF", {"SL_000", "SL_000I"});
  ASSERT_EQ(periods.count("L/N"), 1u);
  EXPECT_EQ(periods.at("L/N").at("SL_08").substr(4), "0101");
  // And the coming years', each a year long, so that January finds its period.
  const auto years = rows("L_.DBF", {"SL_00"});
  for (int y = 2026; y <= 2035; ++y) {
    const std::string k = std::to_string(y) + ".01";
    ASSERT_EQ(years.count(k), 1u) << k;
    EXPECT_EQ(years.at(k).at("SL_08"), std::to_string(y) + "0101") << k;
    EXPECT_EQ(years.at(k).at("SL_081"), std::to_string(y) + "1231") << k;
    EXPECT_EQ(years.at(k).at("SL_000") + years.at(k).at("SL_000I"), "LN") << k;
  }
  // The user files of the periods and of the UN/ECE units: fields, a help
  // window for the pick lists, the usual codes.
  const auto fields = rows("CMPS.DBF", {"COMP"});
  for (const char* f : {"L_00", "L_08", "L_081", "L_000", "L_000I", "U5A1", "U5A2"}) EXPECT_EQ(fields.count(f), 1u) << f;
  EXPECT_EQ(std::stoi(fields.at("L_08").at("LGE")), 10);
  const auto windows = rows("TFL.DBF", {"FIS", "ORD", "TIPF"});
  EXPECT_EQ(windows.count("L_/2/H") + windows.count("U5/2/H"), 2u);
  const auto units = rows("U5.DBF", {"SU5A1"});
  for (const char* u : {"H87", "KGM", "LTR", "MTR", "SET"}) EXPECT_EQ(units.count(u), 1u) << u;
  // The kinds of supplier documents a receipt's header offers and takes, by
  // the supplier's class: catalogued, an invoice for every class, the
  // customs declaration for class 4.
  {
    const auto kinds = rows("P1.DBF", {"SP1020", "SP1H2", "SP1H21", "SP1H6"});
    for (const char* k : {"DA/1/J/F", "DA/2/J/F", "DA/2/F/F", "DA/3/J/F", "DA/4/J/F", "DA/4/J/V"})
      EXPECT_EQ(kinds.count(k), 1u) << k;
    EXPECT_EQ(kinds.at("DA/4/J/V").at("SP1H61"), "Declaratie vamala");
  }
  // The document-number ranges X2: catalogued as a user file with the fields
  // the invoices' numbering reads, its windows and list, its range kinds.
  const auto catalogue = rows("FILES.DBF", {"ALIAS"});
  ASSERT_EQ(catalogue.count("x2"), 1u);
  EXPECT_EQ(catalogue.count("p1"), 1u);
  {
    dbf::Table x2(dir + "/X2.DBF", dbf::OpenOptions{true, true});
    for (const char* f : {"SX2A1", "SX2A2", "SX2B1", "SX2C0", "SX2D0", "SX2D1", "SX2D2", "SX2E1", "SX2E2", "SX2EPI",
                          "SX2O", "SX2F1", "SX2F2"})
      EXPECT_GE(x2.fieldIndex(f), 0) << f;
    EXPECT_EQ(x2.field(size_t(x2.fieldIndex("SX2E1"))).length, 6);
  }
  for (const char* f : {"X2A1", "X2A2", "X2B1", "X2C0", "X2D0", "X2D1", "X2D2", "X2E1", "X2E2", "X2EPI", "X2O",
                        "X2F1", "X2F2"})
    EXPECT_EQ(fields.count(f), 1u) << f;
  EXPECT_EQ(fields.at("X2C0").at("RUBR"), "Tip plaja");
  EXPECT_EQ(windows.count("X2/2/H") + windows.count("X2/3/VMAS") + windows.count("X2/5/"), 3u);
  for (const char* t : {"Tip plaja/F", "Tip plaja/FA", "Tip plaja/FB"}) EXPECT_EQ(terms.count(t), 1u) << t;
  // Nothing is added twice.
  EXPECT_TRUE(app::installStandard(dir, app::standardConfigDir()).empty());
}

// An article's name is printed whole on the receipt and the invoice: what
// its column does not hold goes on to the line below, in the same column.
TEST_F(Standard, TheDocumentFormsPrintAnArticlesWholeName) {
  app::installStandard(dir, app::standardConfigDir());
  xb::Runtime rt;
  app::registerAll(rt);
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, dir + "/");
  for (const char* a : {"tjur", "tdoc"})
    ASSERT_TRUE(frame::useAlias(rt, xb::Value::string(a), xb::Value(), "", xb::Value())) << a;
  const std::string name = "Carte contabilitate partida dubla";
  struct Case {
    const char* key;
    const char* prefix;  // of the context variables
    size_t nameAt, nameWidth;  // the name's column
    std::vector<std::pair<std::string, xb::Value>> vars;
  } cases[] = {
      {"MR   NIR  A", "XR_", 9, 22,
       {{"CODM", xb::Value::string("CARTE")}, {"DENUMM", xb::Value::string(name)}, {"UM", xb::Value::string("BUC")},
        {"CANTIT", xb::Value::number(2, 10, 3)}, {"PUCMP", xb::Value::number(50, 10, 2)},
        {"VCMP", xb::Value::number(100, 12, 2)}, {"PULIVCAT", xb::Value::number(70, 10, 2)}}},
      {"MVF  FAC  A", "XF_", 0, 24,
       {{"CODM", xb::Value::string("CARTE")}, {"DENUMM", xb::Value::string(name)}, {"UM", xb::Value::string("BUC")},
        {"CANTIT", xb::Value::number(2, 10, 3)}, {"PULIV", xb::Value::number(70, 10, 2)},
        {"VLIV", xb::Value::number(140, 12, 2)}, {"TVA", xb::Value::number(11, 3, 0)},
        {"VTVA", xb::Value::number(15.4, 12, 2)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    for (auto& [v, value] : c.vars) rt.declarePublic(c.prefix + v, value);
    rt.declarePublic("CACHE", xb::Value::newArray());
    const std::string text =
        rt.evalText(std::string("TDOC_FRMPROCESS('") + c.key + "', '#RIND', CACHE)").asString();
    // The name column read down the lines gives the whole name; no line is
    // wider than the page's text.
    std::string column;
    for (size_t at = 0, end; at < text.size(); at = end + 2) {
      end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      EXPECT_LE(line.size(), 78u) << text;
      const std::string piece(xb::trimmed(line.size() > c.nameAt ? line.substr(c.nameAt, c.nameWidth) : ""));
      if (!piece.empty()) column += (column.empty() ? "" : " ") + piece;
    }
    EXPECT_NE(column.find(name), std::string::npos) << text;
  }
}

// An installation that has its own invoice type, its own output journal
// and its own calendar keeps them; it gains the journals, types and
// parameter sections it lacks.
TEST_F(Standard, AnUpgradeAddsOnlyWhatTheInstallationLacks) {
  {
    xb::Runtime rt;
    app::registerAll(rt);
    rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
    frame::loadCatalogue(rt, dir + "/");
    testsupport::addRows(rt, "tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri proprii"}, {"APLIC", "M"}},
                                      {{"NRJUR", "MVF"}, {"DENUM", "Facturi proprii"}, {"APLIC", "M"}}});
    // A term of an older configuration without its application code, and one
    // the installation gave another application.
    testsupport::addRows(rt, "dict", {{{"RUB", "Tip partener"}, {"TERM", "F"}, {"LUNG", "1"}, {"DEN", "Firma"}},
                                      {{"RUB", "Moneda"}, {"TERM", "EUR"}, {"LUNG", "3"}, {"TIP", "X"}}});
    testsupport::addRows(
        rt, "tdoc",
        {{{"NRJUR", "MVF"}, {"COD", "FAC"}, {"MODEL", "A"}, {"DENUM", "Factura proprie"}, {"DESCH", "T"},
          {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), "T"},
                                         {frame::subMemoName("VALIDARE"), "#RIND\r\n    # XF_1 := 1\r\n"}})}}});
    dbf::Table stare(dir + "/STARE.DBF", dbf::OpenOptions{false, false});
    stare.goTop();
    stare.putMemo(size_t(stare.fieldIndex("DESCR")),
                  frame::buildSubMemo({{frame::subMemoName("S_PARAM"), "[CALENDAR]\r\nZILE_NELUC := {7}\r\n"}}));
  }
  const auto before = rows("TDOC.DBF", {"NRJUR", "COD", "MODEL"}).at("MVF/FAC/A");
  const auto added = app::installStandard(dir, app::standardConfigDir());
  auto has = [&](const std::string& item) { return std::find(added.begin(), added.end(), item) != added.end(); };
  EXPECT_TRUE(has("tjur MR"));
  EXPECT_TRUE(has("tdoc MR/NIR/A"));
  EXPECT_TRUE(has("Parametri [IESIRI]"));
  EXPECT_FALSE(has("tjur MV"));
  EXPECT_FALSE(has("tdoc MVF/FAC/A"));
  EXPECT_FALSE(has("Parametri [CALENDAR]"));
  const auto types = rows("TDOC.DBF", {"NRJUR", "COD", "MODEL"});
  EXPECT_EQ(types.at("MVF/FAC/A"), before);
  EXPECT_EQ(rows("TJUR.DBF", {"NRJUR"}).at("MV").at("DENUM"), "Iesiri proprii");
  const auto terms = rows("DICT.DBF", {"RUB", "TERM"});
  EXPECT_TRUE(has("dict Tip partener/F (completat)"));
  EXPECT_EQ(terms.at("Tip partener/F").at("TIP"), "M");
  EXPECT_EQ(std::stoi(terms.at("Tip partener/F").at("NB_UPD")), 1);
  EXPECT_EQ(terms.at("Moneda/EUR").at("TIP"), "X");
  EXPECT_EQ(terms.at("Tip partener/P").at("TIP"), "M");
  xb::Runtime rt;
  dbf::Table stare(dir + "/STARE.DBF", dbf::OpenOptions{true, true});
  stare.goTop();
  const std::string params = frame::getSubMemo(rt, stare.getMemo(size_t(stare.fieldIndex("DESCR"))), "S_PARAM");
  EXPECT_EQ(params.find("[CALENDAR]\r\nZILE_NELUC := {7}\r\n"), 0u) << params;
  EXPECT_EQ(params.find("ZILE_NELUC := {6, 7}"), std::string::npos) << params;
  EXPECT_NE(params.find("[IESIRI]\r\n"), std::string::npos) << params;
}

// A directory made when only the current year's VAT period was shipped
// gains the coming years' at its upgrade, its own row kept as it is.
TEST_F(Standard, AnUpgradeAddsTheComingYearsVatPeriods) {
  app::installStandard(dir, app::standardConfigDir());
  {
    dbf::Table t(dir + "/L_.DBF", dbf::OpenOptions{false, false});
    const int name = t.fieldIndex("SL_00"), kind = t.fieldIndex("SL_000");
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (xb::trimmed(t.getString(size_t(name))) == "2026.01") t.putString(size_t(kind), "T");
      else t.deleteRecord();
    }
    t.commit();
  }
  const auto added = app::installStandard(dir, app::standardConfigDir());
  auto has = [&](const std::string& item) { return std::find(added.begin(), added.end(), item) != added.end(); };
  EXPECT_TRUE(has("l_ 2027.01"));
  EXPECT_TRUE(has("l_ 2035.01"));
  EXPECT_FALSE(has("l_ 2026.01"));
  EXPECT_EQ(rows("L_.DBF", {"SL_00"}).at("2026.01").at("SL_000"), "T");
}

// An installation's own folder may key its rows by a date (the rates of a
// currency): a second upgrade finds them held and adds nothing.
TEST_F(Standard, ARowKeyedByADateIsAddedOnce) {
  const std::string folder = dir + "/cfg";
  std::filesystem::create_directory(folder);
  {
    std::ofstream out(folder + "/csch.rows");
    out << "key: MONEDA DATAC\n\nMONEDA: EUR\nDATAC: 20261201\nCURS: 5.000000\n";
  }
  const auto first = app::installStandard(dir, folder);
  EXPECT_NE(std::find(first.begin(), first.end(), "csch EUR/20261201"), first.end());
  const auto second = app::installStandard(dir, folder);
  EXPECT_TRUE(second.empty()) << second.front();
  dbf::Table rates(dir + "/CSCH.DBF", dbf::OpenOptions{true, true});
  int held = 0;
  for (rates.goTop(); !rates.eof(); rates.skip(1)) held += rates.deleted() ? 0 : 1;
  EXPECT_EQ(held, 1);
}

}  // namespace
