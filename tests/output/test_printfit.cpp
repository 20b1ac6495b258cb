// Fitting a listing to printer and paper without a screen: the density and
// the form-feed plan chosen for a page, margins balanced and mirrored, the
// printer and paper pair found by marks, the driver prefix of the
// initialisation string, the company header and the selection title.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dbf/table.h"
#include "frame/schema.h"
#include "output/output.h"
#include "output/printfit.h"
#include "output/prtcat.h"
#include "output/spooler.h"
#include "xbase/text.h"

namespace {

using output::Margins;
using output::PageFit;
using output::PaperType;
using output::PrinterType;
using xb::Value;

PrinterType printer(const std::string& code, const std::string& used, std::vector<int> densities) {
  PrinterType p;
  p.code = code;
  p.used = used;
  p.lpi6 =
      "\x1B"
      "2";
  p.lpi8 =
      "\x1B"
      "0";
  for (int d : densities) {
    if (d == 12) p.cpi12 = "\x1BM";
    if (d == 17) p.cpi17 = "\x0F";
    if (d == 20) p.cpi20 = "\x1Bg";
  }
  return p;
}

PaperType paper(const std::string& code, const std::string& used, int length, int width, bool faceBack = false) {
  PaperType p;
  p.code = code;
  p.used = used;
  p.length = length;
  p.width = width;
  p.faceBack = faceBack;
  return p;
}

// The plan as text: a number, .F./.T., or {...}.
std::string planText(const Value& v) {
  if (v.isNumber()) return std::to_string(v.asInt());
  if (v.isLogical()) return v.asBool() ? ".T." : ".F.";
  std::string out = "{";
  for (auto& e : v.arrayPtr()->items) out += (out.size() > 1 ? "," : "") + planText(e);
  return out + "}";
}

TEST(PageFitting, DensityLengthAndPlan) {
  const PrinterType epson = printer("EPSON", "U1", {12, 17});
  struct Case {
    int sheetLen, sheetWidth, lpi, pageLen, pageWidth;
    PageFit::Failure failure;
    const char* message;
    int cpi, pageLenAfter;
    const char* plan;
  } cases[] = {
      // 80, 96 and 133 characters at 10, 12 and 17 per inch are all too narrow for 150.
      {72, 80, 6, 60, 150, PageFit::Width, "Lat.pagina:150 > lat.hartie:80", 0, 60, ""},
      {72, 96, 6, 60, 150, PageFit::None, "", 17, 60, ".T."},
      {72, 80, 6, 60, 90, PageFit::None, "", 12, 60, ".T."},
      {72, 80, 6, 30, 80, PageFit::None, "", 10, 30, "{.F.,.T.}"},
      {72, 80, 6, 24, 80, PageFit::None, "", 10, 24, "{.F.,.F.,.T.}"},
      // An empty page length takes the sheet's; at 8 lines per inch the sheet has 96.
      {72, 80, 6, 0, 80, PageFit::None, "", 10, 72, ".T."},
      {72, 80, 8, 90, 80, PageFit::None, "", 10, 90, ".T."},
      {72, 80, 8, 100, 80, PageFit::Length, "Lg.pagina: 100 > lg.hartie:  96", 0, 100, ""},
      // Endless paper is filled page by page; an endless page is 4 line feeds apart.
      {9999, 80, 6, 66, 80, PageFit::None, "", 10, 66, ".F."},
      {9999, 80, 8, 9999, 80, PageFit::None, "", 10, 9999, "4"},
  };
  for (auto& c : cases) {
    PageFit f = output::fitPage(epson, paper("A", "U1", c.sheetLen, c.sheetWidth), c.lpi, c.pageLen, c.pageWidth,
                                c.pageWidth - 10, Margins{10, 0, 10, 0});
    std::string label = std::to_string(c.pageLen) + "x" + std::to_string(c.pageWidth) + " on " +
                        std::to_string(c.sheetLen) + "x" + std::to_string(c.sheetWidth);
    EXPECT_EQ(f.failure, c.failure) << label;
    EXPECT_EQ(f.message, c.message) << label;
    if (c.failure != PageFit::None) continue;
    EXPECT_EQ(f.cpi, c.cpi) << label;
    EXPECT_EQ(f.pageLen, c.pageLenAfter) << label;
    EXPECT_EQ(planText(f.plan), c.plan) << label;
  }
  // A printer with no sequence at all still prints at 10 per inch and 6 lines per inch.
  PrinterType plain;
  EXPECT_EQ(output::chooseCpi(plain, 80, 80), 10);
  EXPECT_EQ(output::chooseCpi(plain, 81, 80), 0);
  EXPECT_TRUE(output::validLpi(plain, 6));
  EXPECT_FALSE(output::validLpi(plain, 8));
}

TEST(PageFitting, MarginsBalancedAndMirrored) {
  struct Case {
    int paper, total;
    Margins given;
    bool faceBack;
    Margins expected;
  } cases[] = {
      // 60 columns on 80 from a left margin of 10: the spare is shared, the left at most twice the right.
      {80, 60, {10, 0, 10, 0}, false, {14, 6, 14, 6}},
      {80, 34, {10, 0, 10, 0}, false, {30, 16, 30, 16}},
      // One-sided paper: the even pages take the odd pages' margins.
      {80, 60, {10, 0, 0, 10}, false, {14, 6, 14, 6}},
      // Two-sided paper: margins already facing each other stay, equal ones are mirrored.
      {80, 60, {10, 0, 0, 10}, true, {14, 6, 2, 18}},
      {80, 60, {10, 0, 10, 0}, true, {14, 6, 6, 14}},
      // No spare column: nothing moves.
      {160, 150, {10, 0, 10, 0}, true, {10, 0, 0, 10}},
  };
  for (auto& c : cases) {
    int pageWidth = std::max(c.given.leftOdd + c.given.rightOdd, c.given.leftEven + c.given.rightEven) + c.total;
    Margins m = output::fitMargins(c.paper, pageWidth, c.total, c.given, c.faceBack);
    std::string label = std::to_string(c.total) + " on " + std::to_string(c.paper) + (c.faceBack ? " two-sided" : "");
    EXPECT_EQ(m.leftOdd, c.expected.leftOdd) << label;
    EXPECT_EQ(m.rightOdd, c.expected.rightOdd) << label;
    EXPECT_EQ(m.leftEven, c.expected.leftEven) << label;
    EXPECT_EQ(m.rightEven, c.expected.rightEven) << label;
    EXPECT_LE(m.leftOdd + c.total + m.rightOdd, c.paper) << label;
  }
}

TEST(PrinterAndPaper, ChosenByTheirMarks) {
  const std::vector<PrinterType> printers = {printer("FORMS", "U0", {}), printer("NARROW", "U1", {}),
                                             printer("WIDE", "U2", {12, 17}), printer("SPARE", "U", {})};
  const std::vector<PaperType> papers = {paper("FORM", "U0", 40, 80), paper("A4", "U1", 72, 80),
                                         paper("WIDE", "U2", 72, 136), paper("ODD", "U3", 72, 200)};
  struct Case {
    const char *printer, *paper;
    int pageWidth, pageLen;
    const char *chosenPrinter, *chosenPaper;  // "" invalid
  } cases[] = {
      {"", "", 70, 0, "NARROW", "A4"},    // no page length: the pairs from U1
      {"", "", 70, 30, "FORMS", "FORM"},  // a page length: U0 first
      {"", "", 70, 50, "NARROW", "A4"},   // 50 lines do not fit the 40 of U0
      {"", "", 150, 0, "WIDE", "WIDE"},   // 136 at 17 per inch is 226 wide
      {"", "", 300, 0, "", ""},           // U3 has no printer: the search stops
      {"WIDE", "", 70, 0, "WIDE", "WIDE"},
      {"", "A4", 70, 0, "NARROW", "A4"},
      {"SPARE", "", 70, 0, "SPARE", ""},  // a printer without a pair mark takes no paper
      {"NONE", "", 70, 0, "", ""},
      {"NARROW", "WIDE", 70, 0, "NARROW", "WIDE"},  // both given: kept, marks or not
      {"NARROW", "NONE", 70, 0, "NARROW", ""},
  };
  for (auto& c : cases) {
    output::PairChoice p = output::choosePair(printers, papers, c.printer, c.paper, c.pageWidth, c.pageLen, 6);
    std::string label =
        std::string(c.printer) + "/" + c.paper + " " + std::to_string(c.pageWidth) + "x" + std::to_string(c.pageLen);
    std::string gotPrinter = p.printer >= 0 && !p.printerInvalid ? printers[size_t(p.printer)].code : "";
    std::string gotPaper = p.paper >= 0 && !p.paperInvalid ? papers[size_t(p.paper)].code : "";
    EXPECT_EQ(gotPrinter, c.chosenPrinter) << label;
    EXPECT_EQ(gotPaper, c.chosenPaper) << label;
  }
  EXPECT_EQ(output::maxWidth(printers, papers), 333) << "200 wide at 16.67 per inch";
}

TEST(InitialisationString, DriverPrefixSplitAndMerged) {
  struct Case {
    const char* hex;
    const char *kind, *name, *rest;
    bool flag;
  } cases[] = {
      {"1B,57,49,4E,1B,70,65,74,61,6A,32,00,1B,40,", "WIN", "etaj2", "1B,40,", true},
      {"1B,44,4F,53,1B,64,4C,50,54,31,00,1B,45,", "DOS", "LPT1", "1B,45,", false},
      // After WIN only Esc "p" names a printer.
      {"1B,57,49,4E,1B,64,41,00,1B,40,", "WIN", "", "1B,64,41,00,1B,40,", false},
      {"1B,40,", "", "", "1B,40,", false},
  };
  for (auto& c : cases) {
    output::SiniParts s = output::splitSini(c.hex);
    EXPECT_EQ(s.kind, c.kind) << c.hex;
    EXPECT_EQ(s.name, c.name) << c.hex;
    EXPECT_EQ(s.rest, c.rest) << c.hex;
    EXPECT_EQ(s.flag, c.flag) << c.hex;
    if (s.kind != "WIN" || s.flag) {
      EXPECT_EQ(output::mergeSini(s), c.hex) << c.hex;
    }
  }
  // Another printer chosen: the spooler reads the new name from the bytes.
  output::SiniParts s = output::splitSini(cases[0].hex);
  s.name = "PDF Writer                ";
  output::DriverPrefix p = output::parseDriverPrefix(output::hexToBytes(output::mergeSini(s)));
  EXPECT_EQ(p.name, "PDF Writer");
  EXPECT_TRUE(p.chosen);

  struct Editable {
    const char *hex, *text;
  } forms[] = {{"1B,40,0D,0A,", "Esc,@,0D,0A"}, {"2C,41,", ",,A"}, {"", ""}};
  for (auto& f : forms) {
    std::string text, hex;
    ASSERT_TRUE(output::hexToEditable(f.hex, text)) << f.hex;
    EXPECT_EQ(text, f.text);
    ASSERT_TRUE(output::editableToHex(text, hex)) << text;
    EXPECT_EQ(hex, f.hex);
  }
  std::string kept = "unchanged";
  EXPECT_FALSE(output::hexToEditable("1B,4", kept));
  EXPECT_FALSE(output::editableToHex("Esc,xy,@", kept));
  EXPECT_EQ(kept, "unchanged");
}

TEST(ListTexts, CompanyHeaderSelectionTitleAndFirstLetter) {
  using V = std::vector<std::string>;
  EXPECT_EQ(output::companyHeader("SC ALFA SRL ", "Cluj", "RO123", false, 80), V{"SC ALFA SRL"});
  // Name 11 + "Cluj, CIF: RO123" 16 + 31 = 58 columns for one line.
  EXPECT_EQ(output::companyHeader("SC ALFA SRL", "Cluj", "RO123", true, 58), V{"SC ALFA SRL, Cluj, CIF: RO123"});
  EXPECT_EQ(output::companyHeader("SC ALFA SRL", "Cluj", "RO123", true, 57), (V{"SC ALFA SRL", "Cluj, CIF: RO123"}));
  EXPECT_EQ(output::companyHeader("SC ALFA SRL", "", "RO123", true, 30), (V{"SC ALFA SRL", "CIF: RO123"}));
  EXPECT_EQ(output::companyHeader("SC ALFA SRL", " ", " ", true, 30), V{"SC ALFA SRL"});

  EXPECT_EQ(output::selectionText({{"Cod ", "<100"}}), "Cod<100");
  EXPECT_EQ(output::selectionText({{"Cod ", "A1 "}, {"Nume", ""}, {" Data", "#2024"}}), "Cod=A1 si Data#2024");
  EXPECT_EQ(output::selectionText({{"Cod", "  "}}), "");

  EXPECT_EQ(output::firstLower("Articole"), "articole");
  EXPECT_EQ(output::firstLower("TVA"), "TVA");
  EXPECT_EQ(output::firstLower("a"), "a");
}

}  // namespace

namespace {

// The catalogues a new data directory starts with.
struct SeededCatalogues {
  std::vector<output::PrinterType> printers;
  std::vector<output::PaperType> papers;
  SeededCatalogues() {
    char tmpl[] = "/tmp/seedXXXXXX";
    std::string dir = std::string(mkdtemp(tmpl)) + "/";
    frame::Schema schema;
    output::declareOutputTables(schema);
    frame::createDataDirectory(schema, dir);
    {
      dbf::Table t(dir + "PRTS.DBF", dbf::OpenOptions{true, true});
      for (t.goTop(); !t.eof(); t.skip(1)) printers.push_back(output::printerTypeOf(t));
      dbf::Table p(dir + "PAPS.DBF", dbf::OpenOptions{true, true});
      for (p.goTop(); !p.eof(); p.skip(1)) papers.push_back(output::paperTypeOf(p));
    }
    std::system(("rm -rf " + dir).c_str());
  }
};

}  // namespace

TEST(SeededCatalogues, ANewDirectoryPrintsNarrowAndWideListings) {
  SeededCatalogues c;
  ASSERT_FALSE(c.printers.empty());
  // Each width goes to the first pair it fits, at the narrowest density
  // that makes it fit; the firms' lists are 160 and 164 wide.
  struct Case {
    int width;
    const char *printer, *paper;  // "" no pair
    int cpi;
  } cases[] = {
      {80, "TEXT", "A4", 10},    {81, "ESCP", "A4E", 12},   {130, "ESCP", "A4E", 17},
      {164, "ESCPV", "A4L", 17}, {193, "ESCPV", "A4L", 17}, {194, "", "", 0},
  };
  for (auto& k : cases) {
    SCOPED_TRACE(k.width);
    auto pair = output::choosePair(c.printers, c.papers, "", "", k.width, 0, 6);
    if (!*k.printer) {
      EXPECT_TRUE(pair.printerInvalid && pair.paperInvalid);
      continue;
    }
    ASSERT_FALSE(pair.printerInvalid || pair.paperInvalid);
    const auto& p = c.printers[size_t(pair.printer)];
    const auto& paper = c.papers[size_t(pair.paper)];
    EXPECT_EQ(std::string(xb::rtrim(p.code)), k.printer);
    EXPECT_EQ(std::string(xb::rtrim(paper.code)), k.paper);
    PageFit fit = output::fitPage(p, paper, pair.lpi, 0, k.width, k.width, Margins{});
    EXPECT_EQ(fit.failure, PageFit::None) << fit.message;
    EXPECT_EQ(fit.cpi, k.cpi);
  }
  EXPECT_EQ(output::maxWidth(c.printers, c.papers), 193);
  const auto& escp = c.printers[1];
  EXPECT_EQ(escp.init, "\x1B@");
  EXPECT_EQ(escp.cpi17, "\x1BP\x0F");
}
