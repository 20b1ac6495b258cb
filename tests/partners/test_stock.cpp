// Stock locations and sections driven through their browses on the virtual
// console: a record added, viewed, edited and deleted, the description of a
// section kept in two halves, the fiscal code of a section checked by its
// form, the name filter, and deletions refused while a document or a lot
// names the record.
#include "fixture.h"
#include "frame/entity.h"
#include "frame/records.h"

namespace {

using xb::Value;

class Stock : public partnerstest::PartnerScreens {};

// The bar of both browses: view, edit, add, delete, list, leave.
constexpr const char* kView = "{Enter}";
constexpr const char* kEdit = "{Right}{Enter}";
constexpr const char* kAdd = "{Right}{Right}{Enter}";
constexpr const char* kDelete = "{Right}{Right}{Right}{Enter}";

TEST_F(Stock, EachScreenAddsViewsEditsAndDeletesThroughItsBrowse) {
  struct Case {
    std::string open, file, title;
    std::string addKeys;                // the form of a new record, accepted
    std::string added;                  // COD|DENUM|DESCR stored
    std::string editKeys, edited;       // the name changed
    std::vector<std::string> logTexts;  // of the add, the edit and the delete ("S")
  } cases[] = {
      {"OP_GEST()",
       "GEST.DBF",
       "GESTIUNE",
       "D1{Enter}DEPOZIT CENTRAL{Enter}Marfuri{Enter}",
       "D1|DEPOZIT CENTRAL|Marfuri",
       "{Ctrl-Y}MAGAZIN{Ctrl-W}",
       "D1|MAGAZIN|Marfuri",
       {"A> Gestiuni", "E> Gestiuni", "S> Gestiuni"}},
      // The description is typed as two halves of 50 and stored as one text.
      {"OP_SECT()",
       "SECT.DBF",
       "SECTIE",
       "S1{Enter}PRODUCTIE{Enter}{Enter}Prima jumatate{Enter}a doua{Enter}",
       "S1|PRODUCTIE|" + frame::padded("Prima jumatate", 50) + "a doua",
       "{Ctrl-Y}ATELIER{Ctrl-W}",
       "S1|ATELIER|" + frame::padded("Prima jumatate", 50) + "a doua",
       {"A> Sectii", "E> Sectii", "S> Sectii"}},
  };
  snapOnF12();
  for (auto& c : cases) {
    SCOPED_TRACE(c.open);
    errors.clear();
    const size_t logged = log().size();
    run(c.open, std::string(kAdd) + c.addKeys + "D{Enter}{Esc}");
    EXPECT_EQ(rows(c.file, {"COD", "DENUM", "DESCR", "NB_UPD"}), std::vector<std::string>{c.added + "|0"});

    snaps.clear();
    run(c.open, std::string(kView) + "{F12}{Esc}{Esc}");
    ASSERT_EQ(snaps.size(), 1u);
    const std::string glass = shown(snaps[0]);
    EXPECT_NE(glass.find("VIZUALIZARE " + c.title), std::string::npos) << glass;
    EXPECT_NE(glass.find("PgDn,PgUp - pagina urmatoare/precedenta, ESC - revenire"), std::string::npos) << glass;

    run(c.open, std::string(kEdit) + c.editKeys + "D{Enter}{Esc}");
    EXPECT_EQ(rows(c.file, {"COD", "DENUM", "DESCR", "NB_UPD"}), std::vector<std::string>{c.edited + "|1"});

    run(c.open, std::string(kDelete) + "D{Enter}{Esc}");
    EXPECT_TRUE(rows(c.file, {"COD"}).empty());
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    auto entries = log();
    EXPECT_EQ(std::vector<std::string>(entries.begin() + long(logged), entries.end()), c.logTexts);
  }
}

TEST_F(Stock, ARecordStillNamedIsNotDeleted) {
  addRows("gest", {{{"COD", "D1"}, {"DENUM", "DEPOZIT CENTRAL"}},
                   {{"COD", "D2"}, {"DENUM", "MAGAZIN"}},
                   {{"COD", "D3"}, {"DENUM", "RAFT"}},
                   {{"COD", "D4"}, {"DENUM", "LIBER"}}});
  addRows("sect", {{{"COD", "S1"}, {"DENUM", "PRODUCTIE"}}, {{"COD", "S2"}, {"DENUM", "ATELIER"}}});
  addRows("tran",
          {{{"NR", "1"}, {"TIPFURN", "G"}, {"FURNIZOR", "D1"}}, {{"NR", "2"}, {"TIPFURN", "S"}, {"FURNIZOR", "S1"}}});
  // A lot names its stock location even when no document names it as partner.
  addRows("lotm", {{{"NR", "1"}, {"GEST", "D2"}}});
  addRows("fac", {{{"NR", "1"}, {"TIPBENEF", "G"}, {"CODBENEF", "D3"}}});
  struct Case {
    std::string alias, code, run, error;  // no error: deleted
  } cases[] = {
      {"gest", "D1", "OP_GEST('D')", "Gestiune existenta in Receptii. STERGERE ABANDONATA !"},
      {"gest", "D2", "OP_GEST('D')", "Gestiune existenta in Loturi de intrare/stoc. STERGERE ABANDONATA !"},
      {"gest", "D3", "OP_GEST('D')", "Gestiune existenta in Facturi/Iesiri. STERGERE ABANDONATA !"},
      {"gest", "D4", "OP_GEST('D')", ""},
      {"sect", "S1", "OP_SECT('D')", "Sectie existenta in Receptii. STERGERE ABANDONATA !"},
      {"sect", "S2", "OP_SECT('D')", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.code);
    errors.clear();
    const std::string file = xb::upper(c.alias) + ".DBF";
    const size_t before = rows(file, {"COD"}).size();
    ev("Z_USEALIAS('" + c.alias + "')");
    ASSERT_TRUE(ev("DBSEEK('" + c.code + "')").asBool());
    run(c.run, "D{Enter}");
    xdb::workAreas(rt).closeAll();
    const size_t after = rows(file, {"COD"}).size();
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
      EXPECT_EQ(after + 1, before);
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(Stock, TheFiscalCodeOfASectionIsCheckedByItsForm) {
  // 13 digits are a personal code, anything else a fiscal code; "N" keeps a
  // code that fails, "D" goes back to it.
  struct Case {
    std::string code, answers, stored;
  } cases[] = {
      {"1800101221144", "", "1800101221144"},  // a valid personal code: no question
      {"19", "", "19"},                        // a valid fiscal code
      {"1800101221145", "N{Enter}", "1800101221145"},
      {"18", "N{Enter}", "18"},
      {"18", "D{Enter}{Ctrl-Y}19{Ctrl-W}", "19"},
      {"", "", ""},
  };
  int n = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = "S" + std::to_string(++n);
    run("OP_SECT('A')", code + "{Enter}PRODUCTIE{Enter}" + c.code + "{Ctrl-W}" + c.answers + "D{Enter}");
    xdb::workAreas(rt).closeAll();
    auto stored = rows("SECT.DBF", {"COD", "CIF"});
    ASSERT_EQ(stored.size(), size_t(n));
    EXPECT_EQ(stored.back(), code + "|" + c.stored);
  }
}

TEST_F(Stock, TheNameFilterOfTheStockLocationsWantsUpperCase) {
  addRows("gest", {{{"COD", "D1"}, {"DENUM", "DEPOZIT CENTRAL"}}, {{"COD", "D2"}, {"DENUM", "MAGAZIN"}}});
  struct Case {
    std::string filter;
    bool found;
  } cases[] = {{"CENTRAL", true}, {"central", false}};
  snapOnF12();
  for (auto& c : cases) {
    SCOPED_TRACE(c.filter);
    snaps.clear();
    // The name column is the second: a filter is typed on it.
    vt->type("{Ctrl-Right}" + c.filter);
    later();
    run("OP_GEST()", "{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 1u);
    const std::string glass = shown(snaps[0]);
    EXPECT_EQ(glass.find("DEPOZIT CENTRAL") != std::string::npos, c.found) << glass;
    EXPECT_EQ(glass.find("MAGAZIN"), std::string::npos) << glass;
  }
}

}  // namespace
