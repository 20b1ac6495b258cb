// The lots browse of all receipts on the virtual console, its selective
// recalculations (the three price algorithms, groups and stock accounts,
// each lot written getting a new version, so a lot form open in another
// process cannot save over them) and its listings read back as list files.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "print_fixture.h"
#include "receipts/lotmall.h"
#include "receipts/lotmrec.h"
#include "services/common.h"
#include "../support/child_hold.h"

namespace receiptstest {

namespace {

// Keys that send a listing to the screen and confirm. list() queues them before it calls the
// listing, because the call does not return until the listing has read its answers and finished.
constexpr const char* kToScreen = "{End}{Down}{Down}{Enter}{Ctrl-W}";

// Fixture for the browses and recalculations: two receipts and five lots, picked so that each rule
// tested here has one lot that falls under it and another that does not. Tests drive the browse by
// keys through OP_LOTM, or call openLots() and then a function of receipts directly. Either way
// they close the work areas and check the outcome with field(), which reads the table from disk.
class LotBrowse : public PrintingLots {
 protected:
  void SetUp() override {
    PrintingLots::SetUp();
    snapOnF12();
    // 260001 carries STARE "V" and a supplier; 260002 has neither, which makes it the receipt that
    // is not validated. Both are dated February 2026, so when a listing of that month leaves
    // 260002 out, the date cannot be the reason.
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", "260001"}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                                       {"DATAINT", "20260210"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"},
                                       {"STARE", "V"}, {"NB_UPD", "0"}},
                                      {{"NRJUR", "MR"}, {"NRTRAN", "260002"}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                                       {"DATAINT", "20260211"}, {"NB_UPD", "0"}}});
    // The prices come in the order delivery, sale, initial. The initial price also fills PINR,
    // PACH and PCONT, so the values in the listings below can be worked out from that one number.
    // Group "OLD" and account "000" are markers: a lot that still has them was not recomputed.
    auto lot = [](const char* nr, const char* code, const char* gest, const char* in, const char* out,
                  const char* pliv, const char* pvin, const char* pini, const char* tipgest) {
      return testsupport::Row{{"NRTRAN", nr},   {"CODMAT", code}, {"GEST", gest},       {"TIP", "C"},
                              {"STOCI", in},    {"IESIRI", out},  {"PLIV", pliv},       {"PVIN", pvin},
                              {"PINI", pini},   {"PINR", pini},   {"PACH", pini},       {"PCONT", pini},
                              {"TIPGEST", tipgest}, {"GRUPA", "OLD"}, {"CONT", "000"}, {"NB_UPD", "0"}};
    };
    // At 19 % VAT the five lots are: A1 in G1, whose sale price lacks the VAT (100 and 100); A2,
    // whose prices agree (50 and 59.5) but whose initial price 60 is above delivery; ZZ, an
    // article the catalogue does not have; A1 of receipt 260002, not validated and already
    // agreeing (100 and 119); A1 in G2, a retail lot because of TIPGEST "MA". Changing a price
    // here moves the totals of the listings too.
    testsupport::addRows(rt, "lotm",
                         {lot("260001", "A1", "G1", "10", "4", "100", "100", "90", "  "),
                          lot("260001", "A2", "G1", "5", "0", "50", "59.5", "60", "  "),
                          lot("260001", "ZZ", "G1", "1", "0", "10", "10", "5", "  "),
                          lot("260002", "A1", "G1", "3", "0", "100", "119", "80", "  "),
                          lot("260001", "A1", "G2", "2", "0", "10", "10", "5", "MA")});
    xdb::workAreas(rt).closeAll();
  }
  // The lots' field by receipt/article/location.
  std::string field(const std::string& key, const std::string& name) {
    // The table is opened anew on every call and scanned from the top, apart from the runtime's
    // work areas, so the test sees what was written to the file and not a record buffered by the
    // code under test.
    dbf::Table t(dir + "LOTM.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      std::string k = std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("NRTRAN"))))) + "/" +
                      std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("CODMAT"))))) + "/" +
                      std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("GEST")))));
      // The first match wins, so a test that adds a lot must give it a key of its own, as
      // 260002/A2/G1 below. The value comes back as trimmed text with the field's decimals:
      // compare with "119.00", not "119".
      if (k == key) return std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(name)))));
    }
    // A lot that is not found gives the same empty text as a blank field.
    return "";
  }
  // Opens the lots with the tables the recalculations and listings look things up in, and leaves
  // the lots selected, since the functions called directly work on the current area. The caller
  // closes the areas again before it reads results.
  void openLots() {
    ev("Z_USEALIAS({'lotm', 'nomm', 'tran', 'cnts', 'gest', 'grm', 'um'})");
    ev("DBSELECTAREA(FIL_LOTM)");
  }
  static std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      // List files end their lines with CR LF and are read in binary, so the CR is still there and
      // would make every comparison with a literal fail.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      out.push_back(l);
    }
    return out;
  }
  std::string reportFile() {
    // The name holds the station's id, so it has to be built from the same runtime that wrote the
    // report. If there is no such file the result is an empty string.
    std::ifstream f(services::joinPath(services::tempDir(rt), "LOTFEX" + services::stationId(rt) + ".TXT"),
                    std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// Rows of the glass between the headings and the bottom line holding text.
int rowsWith(const std::vector<std::string>& glass, const std::string& text) {
  // A row counts once however often it holds the text, and every row passed in is looked at, so
  // the text should be one that no heading contains.
  int n = 0;
  for (const std::string& r : glass) n += r.find(text) != std::string::npos;
  return n;
}

TEST_F(LotBrowse, StockLotsShowOnlyValidatedReceiptsAndChangeViews) {
  // The first view, the "Fereastra" pull-down, the names view.
  run("OP_LOTM(NIL, 'S')", "{Wait 1}{F12}{Enter}{Down}{Enter}{Wait 1}{F12}{Esc}");
  // Fatal, because snap(0) and snap(1) need both screens to exist; a key sequence that went astray
  // stops here and shows the glass.
  ASSERT_EQ(snaps.size(), 2u) << glass();
  const std::string first = snap(0), names = snap(1);
  EXPECT_NE(first.find("Loturi de stoc [1. Loturi de stoc]"), std::string::npos) << first;
  for (const char* command : {"Fereastra", "Vizualizare", "Modificare", "Transfer", "Modificari sel", "Listare sel"})
    EXPECT_NE(first.find(command), std::string::npos) << command;
  // 10 in, 4 out; the lot of the receipt not validated stays out of sight.
  EXPECT_NE(first.find("6.000"), std::string::npos) << first;
  EXPECT_EQ(first.find("260002"), std::string::npos) << first;
  // Four of the five lots belong to 260001: A1, A2 and ZZ in G1, and A1 in G2.
  EXPECT_EQ(rowsWith(snaps[0], "260001"), 4) << first;
  EXPECT_NE(names.find("Loturi de stoc [2. Loturi-denumiri]"), std::string::npos) << names;
  EXPECT_NE(names.find("Ciment"), std::string::npos) << names;
  // ZZ has no catalogue entry, so its name is shown as question marks and the lot keeps its row.
  EXPECT_NE(names.find("???"), std::string::npos) << names;
}

TEST_F(LotBrowse, EntryLotsShowTheirReceiptsAndSuppliers) {
  // The suppliers' view: the third.
  run("OP_LOTM(NIL, 'I')", "{Wait 1}{F12}{Enter}{Down}{Down}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  const std::string first = snap(0), suppliers = snap(1);
  EXPECT_NE(first.find("Loturi de intrare [1. Loturi de intrare]"), std::string::npos) << first;
  EXPECT_NE(first.find("Listare selectiva"), std::string::npos) << first;
  // The entries browse offers the listings but no recalculations, unlike the stock browse above.
  EXPECT_EQ(first.find("Modificari sel"), std::string::npos) << first;
  EXPECT_NE(first.find("NIR"), std::string::npos) << first;
  EXPECT_NE(first.find("26.02.10"), std::string::npos) << first;
  // The quantity entered, 10, not the 6 left in stock that the other browse shows for the same
  // lot.
  EXPECT_NE(first.find("10.000"), std::string::npos) << first;
  EXPECT_NE(suppliers.find("[3. Loturi-furnizori]"), std::string::npos) << suppliers;
  // The supplier's type and code joined: TIPFURN "F" and FURNIZOR "0000001".
  EXPECT_NE(suppliers.find("F-0000001"), std::string::npos) << suppliers;
}

// The "Fereastra" pull-down opens on the view shown: one Down from the
// third view reaches the fourth, in this run and in the next.
TEST_F(LotBrowse, TheViewsPullDownOpensOnTheViewShown) {
  // Two Downs from the first view choose the third; the pull-down is then opened again and a
  // single Down must land on the fourth. Had it opened on its first item, that Down would give the
  // second.
  run("OP_LOTM(NIL, 'I')", "{Wait 1}{Enter}{Down}{Down}{Enter}{Wait 1}{Enter}{Down}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("[4. Loturi-furnizori-localitate]"), std::string::npos) << snap(0);
  // A second call of the browse in the same runtime: one Down now gives the fifth view, so the
  // view chosen outlives the window. The snapshots are not cleared in between, which is why the
  // new one is snap(1).
  run("OP_LOTM(NIL, 'I')", "{Wait 1}{Enter}{Down}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  EXPECT_NE(snap(1).find("[5. Loturi-conturi]"), std::string::npos) << snap(1);
}

// The locality is the supplier's, looked up only by the view that shows it.
TEST_F(LotBrowse, TheLocalityViewShowsTheSuppliersLocality) {
  // COD equals the FURNIZOR of receipt 260001; that is the link the view follows.
  testsupport::addRows(rt, "firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}, {"LOCALITATE", "Cluj-Napoca"}}});
  xdb::workAreas(rt).closeAll();
  run("OP_LOTM(NIL, 'I')", "{Wait 1}{F12}{Enter}{Down}{Down}{Down}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  const std::string first = snap(0), places = snap(1);
  EXPECT_EQ(first.find("Cluj-Napoca"), std::string::npos) << first;
  EXPECT_NE(places.find("[4. Loturi-furnizori-localitate]"), std::string::npos) << places;
  // One row for each lot of 260001. Receipt 260002 names no supplier, so its lot cannot add a
  // fifth.
  EXPECT_EQ(rowsWith(snaps[1], "Cluj-Napoca"), 4) << places;
}

// From the stock browse's menu the price recalculation takes the lots the
// window shows: the lot of the receipt not validated keeps its prices.
TEST_F(LotBrowse, TheBrowsesRecalculationTakesTheLotsItShows) {
  // The 260002 lot from SetUp has 100 and 119, which agree at 19 %, so it would stay the same even
  // if the recalculation took it. This one has 100 and 100 and would become 119 with version 1,
  // which makes the check on the window's filter mean something.
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260002"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"TIP", "C"},
                                     {"STOCI", "1"}, {"PLIV", "100"}, {"PVIN", "100"}, {"NB_UPD", "0"}}});
  xdb::workAreas(rt).closeAll();
  // "Modificari sel", its first item, the button " 2-pu vanzare ", the report left.
  run("OP_LOTM(NIL, 'S')", "{Wait 1}{Right}{Right}{Right}{Right}{Enter}{Enter}{Left}{Left}{Enter}{Wait 1}{F12}{Esc}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("Recalculare selectiva pret vanzare"), std::string::npos) << snap(0);
  // 100 x 1.19 = 119.00, and the version goes from 0 to 1 with the write.
  EXPECT_EQ(field("260001/A1/G1", "PVIN"), "119.00");
  EXPECT_EQ(field("260001/A1/G1", "NB_UPD"), "1");
  EXPECT_EQ(field("260002/A2/G1", "PVIN"), "100.00");
  EXPECT_EQ(field("260002/A2/G1", "NB_UPD"), "0");
  EXPECT_EQ(reportFile().find("260002"), std::string::npos) << reportFile();
}

// Runs the price rule by itself, with no tables or screen: recalcLotPrices changes the lot it is
// given and returns the line for the report. Algorithm 2 computes sale = delivery x (1 + rate /
// 100); 3 goes the other way, delivery = sale / (1 + rate / 100); 1 takes both prices from the
// catalogue and falls back to 2 when the catalogue has none.
TEST(LotPriceRecalculation, TheThreeAlgorithms) {
  struct Case {
    const char* what;
    int algorithm;
    // The rate is a percentage. Zero in both catalogue prices stands for an article without a
    // catalogue price; pliv and pvin are the lot's prices going in.
    double rate, catalogueDelivery, catalogueSale, pliv, pvin;
    // The report shows one price per lot, and saleLine tells which: the sale price if it moved,
    // otherwise the delivery price. With the catalogue at 120 and 119 and the lot at 100 and 119
    // the sale price stays, so the line is the delivery price, 100 to 120.
    bool changed, saleLine;
    // before and after belong to the price the line shows; newPliv and newPvin are what the lot
    // must hold afterwards, equal to the input where nothing changes.
    double before, after, newPliv, newPvin;
  } cases[] = {
      {"2: sale price from the delivery price", 2, 19, 0, 0, 100, 100, true, true, 100, 119, 100, 119},
      {"2: prices that agree stay", 2, 19, 0, 0, 100, 119, false, false, 0, 0, 100, 119},
      {"1 without a catalogue price is 2", 1, 19, 0, 0, 100, 100, true, true, 100, 119, 100, 119},
      {"1: both from the catalogue, sale shown", 1, 19, 120, 142.8, 100, 119, true, true, 119, 142.8, 120, 142.8},
      {"1: the same sale price shows the delivery", 1, 19, 120, 119, 100, 119, true, false, 100, 120, 120, 119},
      {"1: the catalogue's own prices stay", 1, 19, 120, 142.8, 120, 142.8, false, false, 0, 0, 120, 142.8},
      {"1: the catalogue wins over prices that agree", 1, 9, 50, 54.5, 100, 109, true, true, 109, 54.5, 50, 54.5},
      {"3: delivery price from the sale price", 3, 19, 0, 0, 90, 119, true, false, 90, 100, 100, 119},
      {"3: at 9 %", 3, 9, 0, 0, 50, 109, true, false, 50, 100, 100, 109},
      {"3: rounded twice", 3, 19, 0, 0, 1, 10, true, false, 1, 8.4, 8.4, 10},
      {"2: no VAT and equal prices agree", 2, 0, 0, 0, 100, 100, false, false, 0, 0, 100, 100},
  };
  for (const Case& c : cases) {
    // A fresh lot for each case, since the call writes the new prices into it.
    receipts::RecalcLot lot{c.pliv, c.pvin};
    const receipts::RecalcLine l =
        receipts::recalcLotPrices(c.algorithm, c.rate, c.catalogueDelivery, c.catalogueSale, lot);
    EXPECT_EQ(l.changed, c.changed) << c.what;
    // The comparison allows only a few units in the last binary place, so the results have to be
    // rounded: 10 / 1.19 is 8.4034..., and the case expects 8.4.
    EXPECT_DOUBLE_EQ(lot.pliv, c.newPliv) << c.what;
    EXPECT_DOUBLE_EQ(lot.pvin, c.newPvin) << c.what;
    // For an unchanged lot the table has zeros for before and after as fillers; the returned line
    // is not checked further.
    if (!c.changed) continue;
    EXPECT_EQ(l.saleLine, c.saleLine) << c.what;
    EXPECT_DOUBLE_EQ(l.before, c.before) << c.what;
    EXPECT_DOUBLE_EQ(l.after, c.after) << c.what;
  }
}

// Recalculation 2 over the whole table: the report names each lot changed,
// the missing article and the negative mark-up; retail lots are left alone;
// a changed lot has a new version, one left as it was keeps its own.
TEST_F(LotBrowse, ThePriceRecalculationReportsWhatItChangedAndAdvancesVersions) {
  openLots();
  // Queued before the call: it leaves the report that is shown at the end, which would otherwise
  // wait for a key.
  vt->type("{Esc}");
  EXPECT_TRUE(receipts::lotmModPvin(rt, 2));
  xdb::workAreas(rt).closeAll();
  const std::vector<std::string> report = linesOf(reportFile());
  // The checks index two lines from the front and take five from the back; seven lines keep the
  // two from overlapping and the iterator arithmetic within the vector.
  ASSERT_GE(report.size(), 7u);
  EXPECT_EQ(report[0], "Recalculare selectiva pret vanzare");
  // Only the label at the start of the line is compared; the company's name after it comes from
  // the installation.
  EXPECT_EQ(report[1].rfind("Societatea:      ", 0), 0u) << report[1];
  // The last five lines hold all that is said about the lots. A2 gets a warning without a change:
  // 50 x 1.19 = 59.50 agrees, but the initial price 60 is above the delivery price 50, a negative
  // mark-up. The lots that agree or are retail get no line.
  const std::vector<std::string> tail(report.end() - 5, report.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "    260001/A1             /G1   PuVan:           100.00 -->          119.00",
                      "*   260001/A2             /G1   Adaos c.negativ: PuIni:            60.00 PuLiv:            50.00",
                      "*** ZZ -nedefinit in Nomenclator articole !",
                      "",
                      "Terminat Recalculare selectiva pret vanzare"}))
      << reportFile();
  EXPECT_NE(std::find(report.begin(), report.end(), "Algoritm: pe baza pretului de livrare si a cotei TVA din Nomenclator"),
            report.end());
  EXPECT_NE(std::find(report.begin(), report.end(), std::string(120, '-')), report.end());
  EXPECT_EQ(field("260001/A1/G1", "PVIN"), "119.00");
  EXPECT_EQ(field("260001/A1/G1", "NB_UPD"), "1");
  // The warning in the report is not a write, so A2 keeps version 0.
  EXPECT_EQ(field("260001/A2/G1", "NB_UPD"), "0");
  // 100 and 119 already agree on the lot of the other receipt
  EXPECT_EQ(field("260002/A1/G1", "NB_UPD"), "0");
  // Taken like the others, this retail lot would have gone from 10.00 to 11.90.
  EXPECT_EQ(field("260001/A1/G2", "PVIN"), "10.00");
  EXPECT_EQ(field("260001/A1/G2", "NB_UPD"), "0");
}

// Groups from the catalogue and accounts from the account functions; an
// article that is gone is said and marked, every lot written gets a new version.
TEST_F(LotBrowse, GroupsAndAccountsAreRecomputedForEveryLot) {
  openLots();
  // Called directly on the area openLots() selected. The SetUp values "OLD" and "000" differ from
  // every result expected here, so a lot that was skipped would show.
  EXPECT_TRUE(receipts::lotmCont(rt, false));
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(field("260001/A1/G1", "GRUPA"), "G");
  EXPECT_EQ(field("260001/A1/G1", "CONT"), "371");
  // Same article as the lot above but with TIPGEST "MA": the account depends on the kind of
  // location as well as on the article.
  EXPECT_EQ(field("260001/A1/G2", "CONT"), "371.1");
  EXPECT_EQ(field("260001/A1/G2", "TIPGEST"), "MA");
  // The missing article does not stop the run. Its lot is marked and written, and so it gets a new
  // version like the rest.
  EXPECT_EQ(field("260001/ZZ/G1", "GRUPA"), "???");
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Articolul:ZZ inexistent !"), errors.end())
      << testing::PrintToString(errors);
  for (const char* k : {"260001/A1/G1", "260001/A2/G1", "260001/ZZ/G1", "260002/A1/G1", "260001/A1/G2"})
    EXPECT_EQ(field(k, "NB_UPD"), "1") << k;
}

// A lot form open in this process while another recalculates the groups and
// accounts: the form's save is refused and the recalculated account stays.
TEST_F(LotBrowse, ARecalculationElsewhereRefusesTheOpenLotFormsSave) {
  // The hook runs when the form reads {F11}, that is, after it has loaded the lot and before
  // {Ctrl-W} asks for the save. The fork makes the recalculation a truly separate process with its
  // own open tables.
  onF11 = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      // Stays 1 if anything throws, so the parent sees a failed child and not a quiet success.
      int rc = 1;
      try {
        // The child starts with a copy of the parent's open areas. It drops them and opens its
        // own, while those of the parent, with the form on top, stay open.
        xdb::workAreas(rt).closeAll();
        ev("Z_USEALIAS({'lotm', 'nomm', 'cnts'})");
        rt.declarePrivate("X_WFILE", Value());
        receipts::lotmCont(rt, false);
        xdb::workAreas(rt).closeAll();
        rc = 0;
      } catch (...) {
      }
      // _exit and not return or exit: the child must not run the rest of the test, the fixture's
      // teardown or the exit handlers it inherited from the parent.
      _exit(rc);
    }
    int status = 0;
    // Waiting here puts the steps in order: the child's new version is in the table before the
    // form goes on to its save.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  openLots();
  // The key is receipt, article and location run together, with the article padded by blanks to
  // its full width; without the padding the seek would miss.
  ASSERT_TRUE(ev("DBSEEK('260001A1             G1')").asBool());
  // Moving in the lots does not place the receipts table here, so the lot's receipt is sought
  // separately before the form opens.
  ev("tran->(DBSEEK('260001'))");
  // Drops earlier messages, so that the one looked for below comes from this save.
  errors.clear();
  vt->type("{F11}{Ctrl-W}");
  EXPECT_FALSE(receipts::lotmEdit(rt, true));
  xdb::workAreas(rt).closeAll();
  EXPECT_NE(std::find(errors.begin(), errors.end(), frame::kEditAbandoned), errors.end())
      << testing::PrintToString(errors);
  // "371" is the child's account; the form had loaded "000" and would have put it back.
  EXPECT_EQ(field("260001/A1/G1", "CONT"), "371");
  // A single step from 0, the child's write.
  EXPECT_EQ(field("260001/A1/G1", "NB_UPD"), "1");
}

// The listings over the lots in the order given, read back from the screen's
// list file without its page headers (date and page) and blank runs.
class LotListings : public LotBrowse {
 protected:
  // The names go into the headings of the locations, such as "G1   - Depozit central".
  void SetUp() override {
    LotBrowse::SetUp();
    testsupport::addRows(rt, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit central"}}, {{"COD", "G2"}, {"DENUM", "Magazin"}}});
    xdb::workAreas(rt).closeAll();
  }
  // Runs one listing from the first lot of the given order and returns its lines ready to compare:
  // no page headers, no trailing blanks, at most one empty line in a row and none at either end.
  // In the goldens order 1 runs by receipt, article and location, and order 3 by article and
  // location.
  std::vector<std::string> list(int order, bool (*listing)(xb::Runtime&)) {
    openLots();
    ev("DBSETORDER(" + std::to_string(order) + "), DBGOTOP()");
    vt->type(kToScreen);
    // Emptied so that the text read afterwards is that of this listing alone.
    listed.clear();
    EXPECT_TRUE(listing(rt));
    xdb::workAreas(rt).closeAll();
    std::vector<std::string> out;
    for (std::string l : linesOf(listed)) {
      // The page header holds the date, which would make the goldens fail on another day.
      if (l.find("Pag.") != std::string::npos) continue;
      while (!l.empty() && l.back() == ' ') l.pop_back();
      // Dropping a header can leave the blank lines before and after it side by side; they fold
      // into one here, and those at the top of the list go altogether.
      if (l.empty() && (out.empty() || out.back().empty())) continue;
      out.push_back(l);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
};

// In article order: a group per article, inside it per location with its
// total only when it holds more than one lot; the three sub-lines of
// prices, quantities and values, totalled each.
TEST_F(LotListings, TheLotsInArticleOrder) {
  // Values are quantity x initial price. For the first lot: 10 x 90 = 900 entered, 4 x 90 = 360
  // out, 6 x 90 = 540 left. G1 holds two lots of A1 and gets a total, 900 + 240 = 1140; G2 holds
  // one and gets none. The grand total is 1150 + 300 + 5 = 1455 entered, less 360 out, 1095 in
  // stock. The lot of 260002 counts here, as the listing runs over the table without the browse's
  // filter.
  const std::vector<std::string> golden = {
      "                                 Loturi de intrare",
      "",
      "Nr.rec PU-cumparare  Cant.-intrari Val. -intrari Cistig       Data de expirare",
      "          -inregist.      -iesiri  inr. -iesiri  realizat     Observatii",
      "          -vinzare        -stoc         -stoc",
      "",
      "A1 - CIMENT KG",
      "",
      "Gestiunea: G1   - Depozit central",
      "",
      "260001        90.00        10.000         900.00         0.00",
      "              90.00         4.000         360.00",
      "             100.00         6.000         540.00",
      "260002        80.00         3.000         240.00         0.00",
      "              80.00         0.000           0.00",
      "             119.00         3.000         240.00",
      "",
      "Total gestiune:            13.000        1140.00         0.00",
      "                              4.000       360.00",
      "                              9.000       780.00",
      "",
      "Gestiunea: G2   - Magazin",
      "",
      "260001         5.00         2.000          10.00         0.00",
      "               5.00         0.000           0.00",
      "              10.00         2.000          10.00",
      "",
      "TOTAL ARTICOL:             15.000        1150.00         0.00",
      "                              4.000       360.00",
      "                             11.000       790.00",
      "",
      "A2 - VAR KG",
      "",
      "Gestiunea: G1   - Depozit central",
      "",
      "260001        60.00         5.000         300.00         0.00",
      "              60.00         0.000           0.00",
      "              59.50         5.000         300.00",
      "",
      "TOTAL ARTICOL:              5.000         300.00         0.00",
      "                              0.000         0.00",
      "                              5.000       300.00",
      "",
      "ZZ - ???",
      "",
      "Gestiunea: G1   - Depozit central",
      "",
      "260001         5.00         1.000           5.00         0.00",
      "               5.00         0.000           0.00",
      "              10.00         1.000           5.00",
      "",
      "TOTAL ARTICOL:              1.000           5.00         0.00",
      "                              0.000         0.00",
      "                              1.000         5.00",
      "",
      "TOTAL:                     21.000        1455.00         0.00",
      "                              4.000       360.00",
      "                             17.000      1095.00",
  };
  EXPECT_EQ(list(3, receipts::lotmPrint), golden);
}

// The price catalogue: the VAT percent from the two prices, a line after
// every five rows, the count.
TEST_F(LotListings, ThePriceCatalogue) {
  // A sixth lot, needed to get past the line drawn after five rows. Its receipt number sorts last,
  // so it falls below that line, and its prices give another rate: 21.8 / 20 = 1.09, shown as 9.
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260003"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"TIP", "C"},
                                     {"STOCI", "1"}, {"PLIV", "20"}, {"PVIN", "21.8"}, {"NB_UPD", "0"}}});
  xdb::workAreas(rt).closeAll();
  // The percentage is derived from the lot's own prices and not from the catalogue: the first A1
  // lot, at 100 and 100, shows 0, while the one of 260002, at 100 and 119, shows 19.
  const std::vector<std::string> golden = {
      "                                          Catalog de preturi",
      "",
      "Gest Cod articol     Denumire/descriere articol     Unitate            PU livrare   TVA % PU vinzare",
      "                                                    de masura          (lei)              (lei)",
      "",
      "G1   A1              Ciment                         KG                       100.00     0       100.00",
      "G2   A1              Ciment                         KG                        10.00     0        10.00",
      "G1   A2              Var                            KG                        50.00    19        59.50",
      "G1   ZZ              ???                                                      10.00     0        10.00",
      "G1   A1              Ciment                         KG                       100.00    19       119.00",
      "",
      " ------------------------------------------------------------------------------------------------------",
      "",
      "G1   A2              Var                            KG                        20.00     9        21.80",
      "",
      " TOTAL:    6",
  };
  EXPECT_EQ(list(1, receipts::lotmPrCat), golden);
}

// The stock values at accounting and delivery prices, with both totals.
TEST_F(LotListings, TheStockValues) {
  // Two lines per lot, with the stock left valued at each price: for the first, 6 x 90 = 540 and 6
  // x 100 = 600. The totals are 540 + 10 + 300 + 5 + 240 = 1095, the same stock value as in the
  // listing by article, and 600 + 20 + 250 + 10 + 300 = 1180.
  const std::vector<std::string> golden = {
      "                                                     Valori stocuri/1",
      "",
      "Gest Cod articol     Denumire/descriere             Unitate            Stoc         PU contabil  Val.contabil  Data",
      "                                                    de masura                       PU livrare   Val.livrare   expirare",
      "G1   A1              Ciment                         KG                        6.000        90.00        540.00",
      "                                                                                          100.00        600.00",
      "G2   A1              Ciment                         KG                        2.000         5.00         10.00",
      "                                                                                           10.00         20.00",
      "G1   A2              Var                            KG                        5.000        60.00        300.00",
      "                                                                                           50.00        250.00",
      "G1   ZZ              ???                                                      1.000         5.00          5.00",
      "                                                                                           10.00         10.00",
      "G1   A1              Ciment                         KG                        3.000        80.00        240.00",
      "                                                                                          100.00        300.00",
      "",
      " TOTAL valoare contabila:                                                                              1095.00",
      "       valoare livrare:                                                                                1180.00",
  };
  EXPECT_EQ(list(1, receipts::lotm1PrvStoc), golden);
}

// The entries of the work month by group: the receipt not validated stays out.
TEST_F(LotListings, TheMonthsEntriesByArticle) {
  // Quantities are those entered, so the first lot counts 10 and not 6. The total is 10 + 900 +
  // 300 + 5 = 1215; with the 240 of receipt 260002 it would be 1455. The differences are zero
  // because SetUp gives the registered and the accounting price the same value. The group is still
  // "OLD", as no recalculation has run.
  const std::vector<std::string> golden = {
      "                                                 Intrari pe articole-luna: februarie 2026",
      "",
      "Cod articol     Denumire/descriere articol     Unitate   Cantitate    Pret         Valoare       Pret         Valoare       Diferenta",
      "                                               de masura              inregistrare inregistrare  contabil     contabila     valoare",
      "",
      " Grupa:OLD    -",
      "",
      "A1              Ciment                         KG               2.000         5.00         10.00         5.00         10.00          0.00",
      "A1              Ciment                         KG              10.000        90.00        900.00        90.00        900.00          0.00",
      "A2              Var                            KG               5.000        60.00        300.00        60.00        300.00          0.00",
      "ZZ              ???                                             1.000         5.00          5.00         5.00          5.00          0.00",
      "",
      " Total grupa:OLD                                                                         1215.00                    1215.00          0.00",
      "",
      " TOTAL:                                                                                  1215.00                    1215.00          0.00",
  };
  // Order 1 is set as for the other listings, but the rows do not follow it: the A1 lot of G2
  // comes before that of G1, so this listing arranges its rows itself.
  EXPECT_EQ(list(1, receipts::lotmIntr), golden);
}

}  // namespace

}  // namespace receiptstest
