// The routines the document screens share: due dates, the unpaid-list
// options and ageing buckets, cost-centre captions, the payment split, the
// payment-reference check, duplicate supplier documents, the XML reader and
// the script helpers.
#include <gtest/gtest.h>

#include "docs_fixture.h"
#include "frame/keys.h"
#include "services/text.h"
#include "xbase/dates.h"
#include "shell/docs/docs.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xdb/workareas.h"
#include "shell_runtime.h"

#include <algorithm>
#include <fstream>

using xb::Value;

namespace {

using docstest::DocScreens;

Value D(int y, int m, int d) { return Value::date(xb::julianFromYmd(y, m, d)); }
std::string dtos(const Value& v) { return xb::dtos(v.asDate()); }

class Docs : public DocScreens {
 protected:
  void SetUp() override {
    DocScreens::SetUp();
    snapOnF12();
    // The constants of the partners' layer: the invoices' due days, and an
    // ageing function that puts days overdue into buckets of 30.
    rt.registerFunction("COFCT", [](xb::Runtime&, xb::Args& a) {
      const std::string code(xb::alltrim(a.str(0)));
      if (code == "SCADENTA-C") return Value::integer(15);
      if (code == "VECHIME") return Value::integer(a.num(1) <= 30 ? 1 : a.num(1) <= 60 ? 2 : 3);
      return Value();
    });
  }
};

TEST(PaymentReference, Rules) {
  // Digits 8-9 the month, 10-11 the year; the last two the sum of the first
  // 21 modulo 100. The 21 digits below sum to 37.
  const std::string base = "123456703240000000000";
  struct Case {
    std::string ref;
    bool ok;
    std::string period, message;
  } cases[] = {
      {base + "37", true, "martie 2024", ""},
      {"  " + base + "37 ", true, "martie 2024", ""},
      {base + "38", false, "", "Nr.evidenta a platii eronat: cifre control"},
      {base + "00", false, "", "Nr.evidenta a platii eronat: cifre control, corect:37"},
      // Month 13 with its check right is still refused.
      {"123456713240000000000" + std::string("38"), false, "", "Nr.evidenta a platii eronat"},
      {"123456700240000000000" + std::string("34"), false, "", "Nr.evidenta a platii eronat"},
      {base + "3", false, "", "Nr.evidenta a platii eronat"},
      {base + "3A", false, "", "Nr.evidenta a platii eronat"},
  };
  for (auto& c : cases) {
    std::string period, check, message;
    EXPECT_EQ(shell::docs::verifNrEvid(c.ref, period, check, message), c.ok) << c.ref;
    EXPECT_EQ(message, c.message) << c.ref;
    if (c.ok) {
      EXPECT_EQ(period, c.period);
    }
  }
  struct Looks {
    const char* text;
    bool is;
  } looks[] = {{"123456789012345678901", true}, {"12345678901234567890", false},   {"1234567890 12345678901", false},
               {"O0o45678901234567890O", true}, {"ABC4567890123456789012", false}, {"  123456789012345678901  ", true}};
  for (auto& l : looks) EXPECT_EQ(shell::docs::estEnRevid(l.text), l.is) << l.text;
}

TEST(PaymentSplit, CashFillsWhatCardAndVoucherLeave) {
  using shell::docs::initialSplit;
  struct Case {
    double total, card, voucher;
    Value cash;
    double wantCash, wantChange;
  } cases[] = {
      {100, 30, 0, Value(), 70, 0},
      {100, 30, 20, Value(), 50, 0},
      {100, 80, 40, Value(), 0, 20},  // card and voucher pay more: the change
      {100, 30, 0, Value::integer(80), 80, 10},
      {100.005, 0, 0, Value(), 100.01, 0},  // amounts in lei carry 2 decimals
  };
  for (auto& c : cases) {
    auto s = initialSplit(c.total, c.card, c.voucher, c.cash);
    EXPECT_DOUBLE_EQ(s.cash, c.wantCash) << c.total << " " << c.card << " " << c.voucher;
    EXPECT_DOUBLE_EQ(s.rest, c.wantChange) << c.total << " " << c.card << " " << c.voucher;
  }
}

TEST_F(Docs, DueDateFollowsDaysAndDaysFollowDueDate) {
  rt.declarePublic("R", D(2024, 1, 31));
  // The invoices' default: 15 days; then 30 days from 31 January is 1 March.
  vt->type("{F12}{Enter}{Ctrl-Y}30{Enter}{F12}{Enter}");
  Value due = ev("CALC_SCADENTA('F', R)");
  EXPECT_EQ(dtos(due), "20240301");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(lineWith(snaps[0], "Data scadenta:").find("15/02/2024"), std::string::npos);
  EXPECT_NE(lineWith(snaps[0], "Numar zile:").find("15"), std::string::npos);
  EXPECT_NE(lineWith(snaps[1], "Data scadenta:").find("01/03/2024"), std::string::npos);
  // The due date is typed into the calling field: day, month, 2-digit year.
  EXPECT_EQ(pendingKeys(), "^010324");

  // A due date typed gives the days back; Esc types nothing.
  snaps.clear();
  vt->type("{Enter}{Enter}{Ctrl-Y}10032024{Up}{F12}{Esc}");
  EXPECT_EQ(ev("CALC_SCADENTA('F', R, CTOD('15/02/2024'))").asDate(), 0);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(lineWith(snaps[0], "Numar zile:").find("39"), std::string::npos) << lineWith(snaps[0], "Numar zile:");
  EXPECT_EQ(pendingKeys(), "");
}

TEST_F(Docs, PaymentSplitWindow) {
  rt.declarePublic("C", Value());
  rt.declarePublic("K", Value::integer(30));
  rt.declarePublic("T", Value::integer(0));
  // Cash first shows what the card leaves; 80 typed shows 10 to give back.
  vt->type("{F12}{Ctrl-Y}80{Enter}{F12}{Enter}{Enter}");
  EXPECT_TRUE(ev("DOC_TIPINC('', 100, @C, @K, @T)").asBool());
  EXPECT_DOUBLE_EQ(ev("C").asNumber(), 80);
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(lineWith(snaps[0], "Numerar:").find("70.00"), std::string::npos);
  EXPECT_NE(lineWith(snaps[0], "Rest   :").find("0.00"), std::string::npos);
  EXPECT_NE(lineWith(snaps[1], "Rest   :").find("10.00"), std::string::npos);
  EXPECT_NE(lineWith(snaps[0], "Tipuri de incasare"), "");
  // Both rules and the change lie inside the window's frame.
  const std::string side = "\xB3 ", rule(21, '\xC4');
  EXPECT_NE(lineWith(snaps[1], side + "Rest   :        10.00 \xB3"), "") << snap(1);
  EXPECT_EQ(std::count_if(snaps[1].begin(), snaps[1].end(),
                          [&](const std::string& r) { return r.find(side + rule + " \xB3") != std::string::npos; }),
            2)
      << snap(1);

  // Too little is refused and the window stays; Esc gives zeros.
  ev("C := NIL, K := 30, T := 0");
  vt->type("{Ctrl-Y}50{Enter}{Enter}{Enter}{Esc}");
  EXPECT_FALSE(ev("DOC_TIPINC('Plata', 100, @C, @K, @T)").asBool());
  EXPECT_EQ(errors, std::vector<std::string>{"Nu a fost incasata toata suma !"});
  EXPECT_DOUBLE_EQ(ev("C + K + T").asNumber(), 0);

  // Card and vouchers above the total are refused at the field.
  errors.clear();
  ev("C := NIL, K := 0, T := 0");
  vt->type("{Enter}{Ctrl-Y}120{Enter}{Ctrl-Y}30{Enter}{Enter}");
  EXPECT_TRUE(ev("DOC_TIPINC('', 100, @C, @K, @T)").asBool());
  EXPECT_EQ(errors, std::vector<std::string>{"Suma card + tichet > total de plata!"});
  EXPECT_DOUBLE_EQ(ev("K").asNumber(), 30);
  EXPECT_DOUBLE_EQ(ev("C").asNumber(), 100);  // the cash typed first stays as it was shown
}

TEST_F(Docs, AgeingBuckets) {
  addRows("funi", {{{"COD", "VECHIME"}, {"ARGI", "61"}, {"ARGS", "9999"}, {"CFIX", "3"}},
                   {{"COD", "VECHIME"}, {"ARGI", "0"}, {"ARGS", "30"}, {"CFIX", "1"}},
                   {{"COD", "VECHIME"}, {"ARGI", "31"}, {"ARGS", "60"}, {"CFIX", "2"}},
                   {{"COD", "VECHIME"}, {"ARGI", "-999"}, {"ARGS", "-1"}, {"CFIX", "0"}},
                   {{"COD", "ALTA"}, {"ARGI", "0"}, {"ARGS", "10"}, {"CFIX", "7"}}});
  rt.declarePublic("A", ev("FUNI_CITINT('VECHIME')"));
  EXPECT_EQ(ev("LEN(A)").asInt(), 3) << "bucket 0 is left out";
  EXPECT_EQ(ev("A[1][1]").asInt(), 1);
  EXPECT_EQ(ev("A[3][2]").asInt(), 61);
  ev("PUT_X_INT('VECHIME', A, 10, 100.004, 1), PUT_X_INT('VECHIME', A, 45, 50, 2),"
     " PUT_X_INT('VECHIME', A, 20, 0.005, 0)");
  EXPECT_DOUBLE_EQ(ev("EVAL(CB_INT(A, 1))").asNumber(), 100.01);
  EXPECT_DOUBLE_EQ(ev("EVAL(CB_INT(A, 2))").asNumber(), 50);
  EXPECT_DOUBLE_EQ(ev("EVAL(CB_INTV(A, 2))").asNumber(), 2);
  EXPECT_DOUBLE_EQ(ev("EVAL(CB_INT(A, 3))").asNumber(), 0);
  EXPECT_EQ(ev("BLD_PICT(12, 2)").asString(), "999999999.99");
  EXPECT_EQ(ev("BLD_PICT(5, 3)").asString(), "9.999");
}

TEST_F(Docs, UnpaidListKinds) {
  using shell::docs::tiplError;
  const int64_t last = xb::julianFromYmd(2024, 3, 10);
  EXPECT_EQ(tiplError("R", "3", last, last), "Tip lista eronata. Introduceti 1 sau 2 !");
  EXPECT_EQ(tiplError("R", "2", last, last), "");
  EXPECT_EQ(tiplError("R", "1", last - 5, last), "");
  EXPECT_EQ(tiplError("R", "2", last - 1, last),
            "Tip lista 2 admis pt.o data >= data ultimei receptie/plata (10/03/2024)");
  EXPECT_EQ(tiplError("F", "2", last - 1, last),
            "Tip lista 2 admis pt.o data >= data ultimei factura/incasare (10/03/2024)");

  // The limit: the last validated payment, or the last receipt when later;
  // a receipt of money does not count for the suppliers' list.
  addRows("inc", {{{"NRFILA", "1"}, {"DATA", "20240305"}, {"TIPIP", "P"}, {"STARE", "V"}},
                  {{"NRFILA", "2"}, {"DATA", "20240320"}, {"TIPIP", "P"}, {"STARE", " "}},
                  {{"NRFILA", "3"}, {"DATA", "20240325"}, {"TIPIP", "I"}, {"STARE", "V"}}});
  addRows("tran", {{{"NRTRAN", "1"}, {"DATAINT", "20240308"}}});
  EXPECT_EQ(xb::dtos(shell::docs::lastDocumentDate(rt, "R")), "20240308");
  EXPECT_EQ(xb::dtos(shell::docs::lastDocumentDate(rt, "F")), "20240325");

  // The dialog offers the quick list from the limit on; an earlier date goes back to type 1.
  rt.declarePublic("DT", D(2024, 3, 31));
  rt.declarePublic("TT", Value::string(""));
  vt->type("{F12}{Enter}{Enter}");
  EXPECT_TRUE(ev("GETDATATIPL('R', 'FACTURI PRIMITE', @DT, @TT)").asBool());
  EXPECT_EQ(ev("TT").asString(), "2");
  EXPECT_NE(lineWith(snaps[0], "2 - lista rapida pe baza sumelor neplatite din receptii"), "");
  // A kind typed full moves on by itself; the quick one is refused for the
  // earlier date and shows why until a key.
  vt->type("{Ctrl-Y}01032024{Ctrl-Y}2{Space}{Ctrl-Y}1{Enter}");
  EXPECT_TRUE(ev("GETDATATIPL('R', 'FACTURI PRIMITE', @DT, @TT)").asBool());
  EXPECT_EQ(ev("TT").asString(), "1");
  EXPECT_EQ(dtos(ev("DT")), "20240301");
  EXPECT_EQ(pendingKeys(), "") << "the quick kind was refused, so every key was read";
}

TEST_F(Docs, CostCentresAndFiscalReceipt) {
  EXPECT_EQ(ev("GET_CENTRU('CENTRU_R')").asString(), "Centru      ");
  // Read once: a change of the parameters shows after a reload only.
  setParams("[CENTRE]\r\nCENTRU_R = \"Proiect\"\r\n[CASEMARCAT]\r\nTDOC_07 = \"BF07\"\r\nTDOC = \"BFX\"\r\n");
  EXPECT_EQ(ev("GET_CENTRU('CENTRU_R')").asString(), "Centru      ");
  EXPECT_EQ(ev("GET_CENTRU('CENTRU_R', .T.)").asString(), "Proiect     ");
  EXPECT_EQ(ev("GET_CENTRU('CENTRU_V')").asString(), "Centru      ");
  EXPECT_EQ(ev("GET_BONF()").asString(), "BF07 ") << "the station's own type first";
  EXPECT_EQ(endOf([&] { ev("GET_CENTRU('CENTRU_X')"); }), "1:Centru inadmis: CENTRU_X");

  // The last cost centre chosen comes back only for its code and an empty value.
  ev("CENT_HLPKEY('R', '0012', 's')");
  EXPECT_EQ(ev("CENT_HLPKEY('R', '', 'q')").asString(), "0012");
  EXPECT_EQ(ev("CENT_HLPKEY('V', '', 'q')").asString(), "");
  EXPECT_EQ(ev("CENT_HLPKEY('R', '0001', 'q')").asString(), "");
  EXPECT_TRUE(ev("Z_GESTALLOWED('0001') .AND. Z_TDOCALLOWED('FACT')").asBool());
}

TEST_F(Docs, DuplicateSupplierDocuments) {
  addRows("tran", {{{"NRTRAN", "100"},
                    {"TIPFURN", "F"},
                    {"FURNIZOR", "0000001"},
                    {"NRDOC", "F123"},
                    {"DATADOC", "20240301"},
                    {"STARE", "V"}},
                   {{"NRTRAN", "101"},
                    {"TIPFURN", "F"},
                    {"FURNIZOR", "0000001"},
                    {"NRDOC", "F123"},
                    {"DATADOC", "20240302"},
                    {"STARE", "V"}},
                   {{"NRTRAN", "102"},
                    {"TIPFURN", "F"},
                    {"FURNIZOR", "0000001"},
                    {"NRDOC", "F123"},
                    {"DATADOC", "20240301"},
                    {"STARE", " "}},
                   {{"NRTRAN", "103"},
                    {"TIPFURN", "F"},
                    {"FURNIZOR", "0000002"},
                    {"NRDOC", "F123"},
                    {"DATADOC", "20240301"},
                    {"STARE", "V"}},
                   {{"NRTRAN", "104"},
                    {"TIPFURN", "P"},
                    {"FURNIZOR", "0000001"},
                    {"NRDOC", "F123"},
                    {"DATADOC", "20240301"},
                    {"STARE", "V"}}});
  auto found = [&](const Value& date) {
    std::string out;
    for (auto& n : shell::docs::getTranDoc(rt, "F", "F123", date, "F-0000001")) out += n + " ";
    return out;
  };
  EXPECT_EQ(found(Value()), "100 101 ");
  EXPECT_EQ(found(D(2024, 3, 1)), "100 ");
  EXPECT_EQ(found(Value::string("2024.03.02")), "101 ");
  rt.declarePublic("TRAN_NRTRAN", Value::string("100   "));
  EXPECT_EQ(found(D(2024, 3, 1)), "") << "the receipt being entered is not its own duplicate";
  EXPECT_EQ(ev("LEN(GET_TRANDOC('R', 'F123', NIL, 'F-0000001'))").asInt(), 0);
}

TEST_F(Docs, XmlToList) {
  const std::string f = file("a.xml",
                             "<?xml version=\"1.0\"?>\n<doc id=\"7\"><line nr=\"1\" um=\"buc\">abc</line>"
                             "<line nr=\"2\"/><tot><val>12.50</val></tot></doc>");
  rt.declarePublic("X", ev("Z_XML2HASH('" + f + "')"));
  EXPECT_EQ(ev("LEN(X)").asInt(), 5);
  struct Want {
    int i, level;
    const char *path, *tag, *value;
  } want[] = {{1, 1, "/doc", "doc", ""},
              {2, 2, "/doc/line", "line", "abc"},
              {3, 2, "/doc/line", "line", ""},
              {4, 2, "/doc/tot", "tot", ""},
              {5, 3, "/doc/tot/val", "val", "12.50"}};
  for (auto& w : want) {
    const std::string e = "X[" + std::to_string(w.i) + "]";
    EXPECT_EQ(ev(e + "['LEVEL']").asInt(), w.level) << w.i;
    EXPECT_EQ(ev(e + "['PATH']").asString(), w.path) << w.i;
    EXPECT_EQ(ev(e + "['TAG']").asString(), w.tag) << w.i;
    EXPECT_EQ(ev(e + "['VALUE']").asString(), w.value) << w.i;
  }
  EXPECT_EQ(ev("X[2]['ATTRIBUTES']['/doc/line/@um']").asString(), "buc");
  EXPECT_EQ(ev("X[1]['ATTRIBUTES']['/doc/@id']").asString(), "7");

  // Bad arguments say which, and give an empty list.
  EXPECT_EQ(ev("LEN(Z_XML2HASH('" + dir + "none.xml'))").asInt(), 0);
  EXPECT_EQ(ev("LEN(Z_XML2HASH('" + f + "', 'x'))").asInt(), 0);
  EXPECT_EQ(ev("LEN(Z_XML2HASH('" + f + "', {'a'}))").asInt(), 0);
  EXPECT_EQ(errors, (std::vector<std::string>{"Fisier inexista: " + dir + "none.xml",
                                              "Tip parametrul eronat. Parametrul 2", "Eroare la parametrul 2."}));

  // A conversion runs the installation's command on the text first.
  addCommand("UTFTOX", "X_1[1] := STRTRAN(X_1[1], \"abc\", X_1[2] + X_1[3])");
  EXPECT_EQ(ev("Z_XML2HASH('" + f + "', {'U', 'W'})[2]['VALUE']").asString(), "UW");
  // An installation's own reader does the whole work.
  addCommand("XMLHAS", "AADD(X_1[2], X_1[1])");
  EXPECT_EQ(ev("Z_XML2HASH('" + f + "')[1]").asString(), f);
}

TEST_F(Docs, ScriptHelpers) {
  EXPECT_EQ(ev("Z_PADI('ABC')").asString(), "A B C");
  EXPECT_EQ(ev("Z_PADI('ABC', '-')").asString(), "A-B-C");
  EXPECT_EQ(ev("Z_PADI('')").asString(), "");

  // The applications' password, kept only inside the program.
  addRows("apl", {{{"CODE", "p"}, {"PW1", services::scramble("tainic")}}});
  EXPECT_EQ(ev("DOLMP()").asString(), "tainic");
  EXPECT_FALSE(rt.isVariable("DOLMP"));

  // A global key for a while, then its previous definition back.
  frame::setKey(frame::globalKeys(rt), frame::newKey(-5, "F6 vechi", frame::block(rt, "{|| 1}")));
  ev("X_FX('<', -5, 'F6 nou', 'NEWKEY := 1')");
  EXPECT_EQ(frame::keyHelp(frame::findKey(frame::globalKeys(rt), -5)), "F6 nou");
  ev("X_FX('>', -5)");
  EXPECT_EQ(frame::keyHelp(frame::findKey(frame::globalKeys(rt), -5)), "F6 vechi");
  ev("X_FX('<', -4, 'F5', 'NEWKEY := 1'), X_FX('>', -4)");
  EXPECT_TRUE(frame::findKey(frame::globalKeys(rt), -4).isNil()) << "a key that had none has none again";

  // Positions by a condition.
  addRows("inc", {{{"NRFILA", "1"}, {"TIPIP", "I"}},
                  {{"NRFILA", "2"}, {"TIPIP", "P"}},
                  {{"NRFILA", "3"}, {"TIPIP", "I"}},
                  {{"NRFILA", "4"}, {"TIPIP", "I"}}});
  ev("Z_USEALIAS('inc')");
  ev("XGRID_SETPOS(2, 'inc', {|| inc->TIPIP == 'I'})");
  EXPECT_EQ(ev("ALLTRIM(inc->NRFILA)").asString(), "3");
  EXPECT_FALSE(ev("XGRID_EMPTY('inc', {|| inc->TIPIP == 'P'})").asBool());
  EXPECT_TRUE(ev("XGRID_EMPTY('inc', {|| inc->TIPIP == 'S'})").asBool());
  EXPECT_EQ(ev("ALLTRIM(inc->NRFILA)").asString(), "3") << "the table stays where it was";
  EXPECT_EQ(endOf([&] { ev("XGRID_SETPOS(4, 'inc', {|| inc->TIPIP == 'I'})"); }),
            "1:xgrid_setpos() -parametru eronat!");
  EXPECT_EQ(endOf([&] { ev("XGRID_SETPOS(0, 'inc', {|| .T.})"); }), "1:xgrid_setpos() -parametru eronat!");
}

}  // namespace

// An installation without general commands still reads its XML files.
TEST(XmlWithoutCommands, TheFileIsParsed) {
  xb::Runtime rt;
  shelltest::registerShellLayers(rt);
  char tmpl[] = "/tmp/xmlXXXXXX";
  const std::string f = std::string(mkdtemp(tmpl)) + "/a.xml";
  std::ofstream(f) << "<doc><line>abc</line></doc>";
  EXPECT_EQ(rt.evalText("LEN(Z_XML2HASH('" + f + "'))").asInt(), 2);
  EXPECT_EQ(rt.evalText("Z_XML2HASH('" + f + "')[2]['VALUE']").asString(), "abc");
}
