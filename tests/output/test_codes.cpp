// Printer codes: hex sequences of the printer catalogue, the initialisation
// sequence, emphasis and font codes, the national character table; the
// seeks of the printer and paper catalogues; the cutting of text lines.
#include "dbf/table.h"
#include "fixture.h"
#include "output/prtcat.h"
#include "xbase/text.h"

namespace outtest {
namespace {

using xb::Value;

TEST(HexCodes, TextToBytes) {
  struct Case {
    const char* hex;
    // A std::string, because a sequence may hold a zero byte: "1B,2D,00," must give three bytes,
    // where a C string would end after two.
    std::string bytes;
  } cases[] = {
      {"1B,40,", "\x1B@"},
      {"1b,45,0D,",
       "\x1B"
       "E\r"},
      {" ", ""},
      {"", ""},
      {"1B,2D,00,", std::string("\x1B-\0", 3)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(output::hexToBytes(c.hex), c.bytes) << c.hex;
    if (!c.bytes.empty()) {
      // The round trip compares bytes, not hex text, so a lower-case "1b" in the input does not
      // matter.
      EXPECT_EQ(output::hexToBytes(output::bytesToHex(c.bytes)), c.bytes);
    }
  }
}

TEST(StrLine, CutsAtLineEndsBreaksOrWidth) {
  struct Case {
    std::string text;
    int width;
    std::string line, rest;
  } cases[] = {
      {"abc def ghi", 20, "abc def ghi", ""},
      {"abc def ghi", 8, "abc def ", "ghi"},
      {"abc\r\ndef", 10, "abc", "def"},
      {"abc\rdef", 10, "abc", "def"},
      {"abcdefghij", 4, "abcd", "efghij"},
      {"ab,cd.ef;gh", 7, "ab,cd.", "ef;gh"},
      {"abcdefg\r\nxyz", 8, "abcdefg", "xyz"},  // the CR inside the width, its LF just past it
      {"text", 0, "text", ""},                  // no width: the whole text, so that loops end
  };
  for (auto& c : cases) {
    // strLine returns the line and leaves the rest in its argument, so it works on a copy. With
    // "ab,cd.ef;gh" and width 7 the window is "ab,cd.e": the cut falls after the dot, its last
    // break character, and "ef;gh" remains.
    std::string t = c.text;
    EXPECT_EQ(output::strLine(t, c.width), c.line) << c.text;
    EXPECT_EQ(t, c.rest) << c.text;
  }
}

class Codes : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    dbf::Table t(dir + "/PRTS.DBF", dbf::OpenOptions{false, false});
    // Writes to the current record of t, so each printer needs its appendBlank first.
    auto put = [&](const char* f, const std::string& v) { t.putString(size_t(t.fieldIndex(f)), v); };
    t.appendBlank();
    put("CODE", "EPSON");
    put("NAME", "Epson matricial");
    put("USED", "U1");
    t.putMemo(size_t(t.fieldIndex("SINI")), "1B,40,");
    std::string table;
    // One entry for each byte from 128 to 255, in order. Each stands for itself except 0xD4 (212),
    // which becomes 41, the letter A.
    for (int b = 128; b < 256; ++b) table += b == 0xD4 ? "41," : output::bytesToHex(std::string(1, char(b)));
    t.putMemo(size_t(t.fieldIndex("CVTBL")), table);
    put("SF1", "1B,50,");
    put("SF2", "1B,4D,");
    put("S6LPI", "1B,32,");
    put("S10CPI", "12,");
    put("SBLD1", "1B,45,");
    put("SBLD0", "1B,46,");
    put("SITL1", "1B,34,");
    put("SITL0", "1B,35,");
    put("SUND1", "1B,2D,01,");
    put("SUND0", "1B,2D,00,");
    t.appendBlank();
    put("CODE", "HPLJ");
    put("NAME", "HP LaserJet");
    t.close();
    dbf::Table p(dir + "/PAPS.DBF", dbf::OpenOptions{false, false});
    p.appendBlank();
    p.putString(size_t(p.fieldIndex("CODE")), "A4");
    p.putString(size_t(p.fieldIndex("NAME")), "Coala A4");
    p.putNumber(size_t(p.fieldIndex("LEN")), 72);
    p.putNumber(size_t(p.fieldIndex("WIDTH")), 80);
    p.close();
  }
  output::PrinterType epson() {
    dbf::Table t(dir + "/PRTS.DBF", dbf::OpenOptions{true, true});
    // The first record is EPSON, the one SetUp appends first.
    t.goTop();
    return output::printerTypeOf(t);
  }
};

TEST_F(Codes, EmphasisFontsAndNationalCharacters) {
  ev("o := Z_NEWPRINT('D', 'codes', 'Coduri', '', {'Titlu'}, NIL, {Z_NEWPCOLUMN('  Coloana  ', {|| ''})}, {},"
     " 60, 0, 1, 0, 0)");
  // The numbers 2, 6 and 10 pick SF2, S6LPI and S10CPI, whose codes follow SINI in the sequence
  // checked next.
  output::applyPrinterType(epson(), output::PrintObject(rt.getVar("O")), 2, 6, 10);
  EXPECT_EQ(ev("Z_PRINISEQ(o)").asString(),
            "\x1B@\x1BM\x1B"
            "2\x12");
  ASSERT_TRUE(ev("Z_BEGPRINT(o)").asBool());
  // The titles of the first page plain, once; bold again on the next.
  ev("Z_STESCSECV('titl', .F.)");
  ev("Z_NEWPG(o, NIL, .T., .F.)");
  ev("DEVPOS(PROW() + 1, 0)");
  // CHR(14) and CHR(17) switch italics and underline on, then off at their second use. CHR(21)
  // with '1' sends SF1, and CHR(212) goes through the national table and comes out as A.
  ev("Z_PDEVOUT(CHR(14) + 'it' + CHR(14) + CHR(21) + '1' + 'f' + CHR(212) + CHR(17) + 'u' + CHR(17))");
  ev("Z_NEWPG(o, NIL, .T., .F.)");
  ev("Z_ENDPRINT(o)");
  // The literals are split after \x1B where a hex digit such as E, F or 4 follows, as the escape
  // would swallow it. The zero byte is added as a counted string, since a literal would end there.
  std::string expected = std::string(
                             "\x1B@\x1BM\x1B"
                             "2\x12") +
                         "\r\n   Titlu   " +
                         "\r\n\x1B"
                         "E  Coloana  \x1B"
                         "F" +
                         "\r\n\x1B"
                         "4it\x1B"
                         "5\x1BPfA\x1B-" +
                         std::string(1, '\x01') + "u\x1B-" + std::string(1, '\0') + "\r\n\f" +
                         "\r\n\x1B"
                         "E   Titlu   \x1B"
                         "F" +
                         "\r\n\x1B"
                         "E  Coloana  \x1B"
                         "F";
  EXPECT_EQ(listFile("CODES"), expected);
  // The list remembers how many bytes of printer set-up open its file.
  ev("Z_USEALIAS('lst', NIL, 'SW')");
  // The seek must succeed first: the checks below read the record it stops on.
  ASSERT_TRUE(ev("VF_LST3('CODES')").asBool());
  // SINI, SF2 and S6LPI take two bytes each and S10CPI one: 2 + 2 + 2 + 1 = 7.
  EXPECT_EQ(ev("lst->LSEQ").asInt(), 7);
  EXPECT_EQ(ev("lst->LPRT").asString(), "EPSON     ");
}

TEST_F(Codes, SeeksAcceptAPrefixOfACode) {
  struct Case {
    const char* fn;
    const char* code;
    bool found;
    const char* name;
  } cases[] = {
      {"VF_PRTS", "EPSON", true, "Epson matricial"}, {"VF_PRTS", "EPS", true, "Epson matricial"},
      {"VF_PRTS", "HP", true, "HP LaserJet"},        {"VF_PRTS", "CANON", false, ""},
      {"VF_PAPS", "A4", true, "Coala A4"},           {"VF_PAPS", "A3", false, ""},
  };
  ev("Z_USEALIAS({'prts', 'paps'}, NIL, 'RS')");
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.fn) + " " + c.code);
    // Reset before each seek, so that a name left by the case before cannot pass for this one's
    // result.
    ev("nm := '', nb := -1");
    EXPECT_EQ(ev(std::string(c.fn) + "('" + c.code + "', @nm, @nb)").asBool(), c.found);
    EXPECT_EQ(std::string(xb::rtrim(ev("nm").asString())), c.name);
  }
  // Not found: the record pointer goes back.
  ev("SELECT(fil_prts)");
  // Record 2 is HPLJ, the last one. A failed xBase seek normally ends past the last record, so 3
  // would show that the pointer was not put back.
  ev("DBGOTO(2)");
  EXPECT_FALSE(ev("VF_PRTS('XYZ')").asBool());
  EXPECT_EQ(ev("prts->(RECNO())").asInt(), 2);
}

}  // namespace
}  // namespace outtest
