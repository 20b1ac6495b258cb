// The client sheets' listings over an extraction: the plain list, the
// sheets with their running balances, the balances with and without the
// VAT on collection and the overdue balance by age, each compared line by
// line; a damaged row sequence ends the body with the structure-error total.
#include "../output/text_fixture.h"
#include "facf_fixture.h"
#include "ledgers/facf/facflst.h"
#include "output/viewer.h"

#include <algorithm>

#include "frame/submemo.h"
#include "support/print_setup.h"

namespace ledgerstest {

// Declared outside the unnamed namespace because it needs external linkage; inside it the name
// would mean a separate function without a body. It turns the text given to the viewer into lines,
// and the callers here drop the first one, the page header, before comparing.
std::vector<std::string> shownLines(const std::string& list);

namespace {

using ledgers::Side;

// Base for the listing tests. SetUp fixes the due dates and the overdue bands, extract() builds
// the sheets, and listed() runs a listing routine over them and returns the text that reached the
// viewer. The order matters: a listing prints what the last extraction left, including any change
// made by damage().
class SheetLists : public Sheets {
 protected:
  // Text of the last file handed to the viewer. It is emptied before a listing starts, so an empty
  // string afterwards means that the routine showed nothing.
  std::string viewed;
  void SetUp() override {
    Sheets::SetUp();
    clientRoad();
    ev(testsupport::printerAndPaper("LAT", 250));
    // The file is read inside the callback, while the listing is still showing it, so the test
    // keeps the text and not a file name. The lambda reaches viewed through this fixture, so it is
    // only good for as long as the fixture lives.
    output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
    // Due dates: 260002 and 260003 long overdue at the end of February, 260004 after it.
    ev("Z_USEALIAS('fac', NIL, 'EW'), DBEVAL({|| FIELDPUT(FIELDPOS('DSCAD'), IIF(NRFAC = '260002', STOD('20260110'),"
       " IIF(NRFAC = '260003', STOD('20260215'), STOD('20260310'))))}), DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
    // Two bands of days overdue, counted to 28/02/2026. 260002, due 10/01, is 49 days late, so its
    // 300.00 goes under "31 -"; 260003, due 15/02, is 13 days late, so its 250.00 goes under "0 -
    // 30". The upper limit 99999 makes the second band open, and its heading shows no end.
    testsupport::addRows(rt, "funi", {{{"COD", "INT-NEINC"}, {"ARGI", "0"}, {"ARGS", "30"}, {"CFIX", "1"}},
                                      {{"COD", "INT-NEINC"}, {"ARGI", "31"}, {"ARGS", "99999"}, {"CFIX", "2"}}});
    // Everything is closed and the client sheets are opened again only after the due dates and
    // bands are in the tables.
    xdb::workAreas(rt).closeAll();
    openSheets(Side::Clients);
  }
  // Rebuilds the client sheets for the month, so a second call in the same test replaces what was
  // there. ASSERT_TRUE leaves only this helper when the extraction fails; the calling test goes on
  // to its next statement.
  void extract(const std::string& grouping, char kind = ' ') {
    // The key is typed ahead, because sheetExtract does not return to the test until it has
    // finished.
    vt->type("{Enter}");
    ASSERT_TRUE(ledgers::sheetExtract(rt, Side::Clients, month(grouping, kind)));
  }
  // The listing's lines after the page header, in the window's view (its filter set as the window sets it).
  std::vector<std::string> listed(const std::string& routine, int view = 1) {
    // The view decides what is listed: with 3 and the grouping by currency only the EUR invoice
    // 260004 appears, with its currency columns. It is set before the filter and the routine are
    // used.
    rt.setVar("X_FLGECRAN", Value::number(view, 0, 0));
    // Leaves FIL_FACF selected, in its first order and on the first row that passes the filter,
    // which is where the listing starts.
    ev("DBSELECTAREA(FIL_FACF), DBSETFILTER({|| FACF_FILT()}, 'FACF_FILT()'), DBSETORDER(1), DBGOTOP()");
    // Without this a routine that refuses to run would seem to have printed the previous listing
    // again.
    viewed.clear();
    // Typed ahead as well: these keys answer what the routine asks before it hands its file to the
    // viewer.
    vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
    ev(routine);
    std::vector<std::string> lines = shownLines(viewed);
    // The page header is dropped so that the expected lines start at the title. The test for empty
    // is needed because erasing the first element of an empty vector is undefined.
    if (!lines.empty()) lines.erase(lines.begin());
    // The vertical box character becomes a plain bar, so the expected headings can be written as
    // ordinary text.
    for (std::string& l : lines) std::replace(l.begin(), l.end(), '\xb3', '|');
    return lines;
  }
  // Sets a field of the sheet row of that kind and document (the first one found).
  void damage(const std::string& kind, const std::string& number, const std::string& assignment) {
    // The filter is cleared first, since a row hidden by the one listed() set could not be found.
    // The search then starts from the top.
    ev("DBSELECTAREA(FIL_FACF), DBCLEARFILTER(), DBGOTOP()");
    // The assignment is pasted into the expression and works on the row the search stopped at, so
    // it can be a FIELDPUT or a DBDELETE. Kind and number must name a row of the current
    // extraction, because a search without a match is not reported here.
    ev("__DBLOCATE({|| TIPINR = '" + kind + "' .AND. NR = '" + number + "'}), " + assignment + ", DBCOMMIT()");
  }
};

}  // namespace

// Each listing line by line after its page header (box characters shown as "|"):
// lei sheets by name in the lei view, sheets by partner and invoice with the VAT
// on collection, the currency view of sheets by partner, currency and invoice.
TEST_F(SheetLists, EachListingPrintsItsGroupsLineByLine) {
  // One listing: how the sheets are grouped, the view they are seen in, the routine to call and
  // the full text expected from it.
  struct Case {
    // One character per level, with blanks kept for unused places. "E    " groups by partner name,
    // "D   F" by partner code and invoice, "D B F" by partner code, currency and invoice, as the
    // group headings in the expected lines show.
    const char* grouping;
    int view;
    // Called as written, with its argument: 'T' adds the VAT columns to the sheets and to the
    // balances.
    const char* routine;
    // The figures can be checked by hand. Alfa opens with 500.00, adds 119.00 and loses 200.00 and
    // 119.00, which leaves 300.00; Beta ends at 552.00, and the total is 852.00. The 19.00 VAT of
    // 260009 becomes due when its 119.00 is collected in full. In the currency sheets the closing
    // rate of 260004 is the lei balance over the currency balance, 302.00 / 60.00 = 5.033333.
    std::vector<std::string> lines;
  } cases[] = {
      {"E    ", 2, "FACF_PRINT()",
       {"Facturi clienti/Incasari",
        "01/02/26-28/02/26",
        "|Tip |Numar |Cod |Jurnal |Document |Numar |Cont | Valoare| din care| Valoare|",
        "|doc. |factura |partener |Jurn. Data |Numar Data |comanda | | facturi| TVA| incasari|",
        "| |-tip | | | | | | | | |",
        "SOLDP - F-0000001 31/01/2026 31/01/2026 500.00 0.00 0.00",
        "FAC 260009- F-0000001 MVF 03/02/2026 260009 03/02/2026 4111 119.00 0.00 0.00",
        "CHIT 260002- F-0000001 CAS 10/02/2026 000002 10/02/2026 4111 0.00 0.00 200.00",
        "CHIT 260009- F-0000001 CAS 15/02/2026 000009 15/02/2026 4111 0.00 0.00 119.00",
        "SOLDP - F-0000002 31/01/2026 31/01/2026 0.00 0.00 0.00",
        "FAC 260003- F-0000002 MVF 05/02/2026 260003 05/02/2026 4111 300.00 0.00 0.00",
        "FAC 260004- F-0000002 MVF 12/02/2026 260004 12/02/2026 4111 495.00 0.00 0.00",
        "FAR 260003- F-0000002 MVF 20/02/2026 260003/000017 20/02/2026 4111 -50.00 0.00 0.00",
        "CHIT 260004- F-0000002 BAN 20/02/2026 000003 20/02/2026 4111 0.00 0.00 198.00",
        "CHIT 260004- F-0000002 MIR01 28/02/2026 000004 28/02/2026 4111 5.00 0.00 0.00",
        "TOTAL: 1369.00 0.00 517.00"}},
      {"E    ", 2, "FACF_FISA()",
       {"Fise clienti",
        "01/02/26-28/02/26",
        "||Tip |Numar |Jurn.|Jurnal |Data |Document |Data scad.| Valoare| Valoare| Sold|",
        "||doc. |factura | |Fac/fila| |Numar Data | | facturi| incasari| |",
        "|| |-tip | | | | | | | | |",
        "Partener: Alfa SRL",
        "SOLDP - 31/01/2026 31/01/2026 500.00 0.00 500.00",
        "FAC 260009- MVF 260009 03/02/2026 260009 03/02/2026 10/03/2026 119.00 0.00 619.00",
        "CHIT 260002- CAS 000002 10/02/2026 000002 10/02/2026 0.00 200.00 419.00",
        "CHIT 260009- CAS 000009 15/02/2026 000009 15/02/2026 0.00 119.00 300.00",
        "Total: Alfa SRL 619.00 319.00 300.00",
        "Partener: Beta SA",
        "SOLDP - 31/01/2026 31/01/2026 0.00 0.00 0.00",
        "FAC 260003- MVF 260003 05/02/2026 260003 05/02/2026 15/02/2026 300.00 0.00 300.00",
        "FAC 260004- MVF 260004 12/02/2026 260004 12/02/2026 10/03/2026 495.00 0.00 795.00",
        "FAR 260003- MVF 260003 20/02/2026 260003/000017 20/02/2026 15/02/2026 -50.00 0.00 745.00",
        "CHIT 260004- BAN 000003 20/02/2026 000003 20/02/2026 0.00 198.00 547.00",
        "CHIT 260004- MIR01 000004 28/02/2026 000004 28/02/2026 5.00 0.00 552.00",
        "Total: Beta SA 750.00 198.00 552.00",
        "TOTAL: 1369.00 517.00 852.00"}},
      {"E    ", 2, "FACF_BALANTA()",
       {"Balanta clienti",
        "01/02/26-28/02/26",
        "|Cod |Partener |Sold inceput| Valoare| Valoare| Sold final|",
        "| |Denumire | | facturi| incasari| |",
        "| | | | | | |",
        "F-0000001 Alfa SRL 500.00 119.00 319.00 300.00",
        "F-0000002 Beta SA 0.00 750.00 198.00 552.00",
        "TOTAL: 500.00 869.00 517.00 852.00"}},
      {"D   F", 1, "FACF_FISA('T')",
       {"Fise clienti",
        "01/02/26-28/02/26",
        "||Tip |Numar |Jurn.|Jurnal |Data |Document |Data scad.| Valoare| Valoare| Sold| Valoare| Valoare| Sold|",
        "||doc. |factura | |Fac/fila| |Numar Data | | facturi| incasari| | TVA| TVA| TVA|",
        "|| |-tip | | | | | | | | | neexigibil| exigibil| neexigibil|",
        "Partener/Factura: F-0000001/260002",
        "SOLDP 260002- MVF 260002 31/01/2026 260002 31/01/2026 10/01/2026 500.00 0.00 500.00 0.00 0.00 0.00",
        "CHIT 260002- CAS 000002 10/02/2026 000002 10/02/2026 0.00 200.00 300.00 0.00 0.00 0.00",
        "Total: F-0000001/260002 500.00 200.00 300.00 0.00 0.00 0.00",
        "Partener/Factura: F-0000001/260009",
        "FAC 260009- MVF 260009 03/02/2026 260009 03/02/2026 10/03/2026 119.00 0.00 119.00 19.00 0.00 19.00",
        "CHIT 260009- CAS 000009 15/02/2026 000009 15/02/2026 0.00 119.00 0.00 0.00 19.00 0.00",
        "Total: F-0000001/260009 119.00 119.00 0.00 19.00 19.00 0.00",
        "Partener/Factura: F-0000002/260003",
        "FAC 260003- MVF 260003 05/02/2026 260003 05/02/2026 15/02/2026 300.00 0.00 300.00 0.00 0.00 0.00",
        "FAR 260003- MVF 260003 20/02/2026 260003/000017 20/02/2026 15/02/2026 -50.00 0.00 250.00 0.00 0.00 0.00",
        "Total: F-0000002/260003 250.00 0.00 250.00 0.00 0.00 0.00",
        "Partener/Factura: F-0000002/260004",
        "FAC 260004- MVF 260004 12/02/2026 260004 12/02/2026 10/03/2026 495.00 0.00 495.00 0.00 0.00 0.00",
        "CHIT 260004- BAN 000003 20/02/2026 000003 20/02/2026 0.00 198.00 297.00 0.00 0.00 0.00",
        "CHIT 260004- MIR01 000004 28/02/2026 000004 28/02/2026 5.00 0.00 302.00 0.00 0.00 0.00",
        "Total: F-0000002/260004 500.00 198.00 302.00 0.00 0.00 0.00",
        "TOTAL: 1369.00 517.00 852.00 19.00 19.00 0.00"}},
      {"D   F", 1, "FACF_BALANTA('T')",
       {"Balanta clienti",
        "01/02/26-28/02/26",
        "|Numar |Jurnal |Sold inceput| Valoare| Valoare| Sold final|Sold inceput| Valoare| Valoare| Sold final|",
        "|factura |Jurn. Data | | facturi| incasari| | TVA| TVA| TVA| TVA|",
        "|-tip | | | | | | neexigibil| neexigibil| exigibil| neexigibil|",
        "Partener: F-0000001",
        "260002- MVF 500.00 0.00 200.00 300.00 0.00 0.00 0.00 0.00",
        "260009- MVF 03/02/2026 0.00 119.00 119.00 0.00 0.00 19.00 19.00 0.00",
        "Total partener: F-0000001 500.00 119.00 319.00 300.00 0.00 19.00 19.00 0.00",
        "Partener: F-0000002",
        "260003- MVF 05/02/2026 0.00 250.00 0.00 250.00 0.00 0.00 0.00 0.00",
        "260004- MVF 12/02/2026 0.00 500.00 198.00 302.00 0.00 0.00 0.00 0.00",
        "Total partener: F-0000002 0.00 750.00 198.00 552.00 0.00 0.00 0.00 0.00",
        "TOTAL: 500.00 869.00 517.00 852.00 0.00 19.00 19.00 0.00"}},
      {"D   F", 1, "FACF_BALPLREST()",
       {"Balanta incasari restante",
        "01/02/26-28/02/26",
        "|Cod |Partener |Sold inceput| Valoare| Valoare| Sold final| Restante| din care restante: |",
        "| |Denumire | | facturi| incasari| | (neincasate| 0 - 30| 31 - |",
        "| | | | | | |la scadenta)| zile| zile|",
        "F-0000001 Alfa SRL 500.00 119.00 319.00 300.00 300.00 0.00 300.00",
        "F-0000002 Beta SA 0.00 750.00 198.00 552.00 250.00 250.00 0.00",
        "TOTAL: 500.00 869.00 517.00 852.00 550.00 250.00 300.00"}},
      {"D B F", 3, "FACF_FISA()",
       {"Fise clienti",
        "01/02/26-28/02/26",
        "||Tip |Numar |Jurnal |Document | Curs| Valoare| Valoare| Sold| Valoare| Valoare| Sold|",
        "||doc. |factura |Jurn. Data |Numar | | facturi| incasari| (Valuta)| facturi| incasari| |",
        "|| |-tip | | | | (Valuta)| (Valuta)| | | | |",
        "Partener/Moneda/Factura: F-0000002/EUR/260004",
        "FAC 260004- MVF 12/02/2026 260004 4.950000 100.00 0.00 100.00 495.00 0.00 495.00",
        "CHIT 260004- BAN 20/02/2026 000003 4.950000 0.00 40.00 60.00 0.00 198.00 297.00",
        "CHIT 260004- MIR01 28/02/2026 000004 0.00 0.00 60.00 5.00 0.00 302.00",
        "Total: F-0000002/EUR/260004 5.033333 100.00 40.00 60.00 500.00 198.00 302.00",
        "TOTAL: 100.00 40.00 60.00 500.00 198.00 302.00"}},
      {"D B F", 3, "FACF_BALANTA()",
       {"Balanta clienti",
        "01/02/26-28/02/26",
        "|Numar |Jurnal |Sold inceput| Valoare| Valoare| Sold final|Sold inceput| Valoare| Valoare| Sold final|",
        "|factura |Jurn. Data | (Valuta)| facturi| incasari| (Valuta)| | facturi| incasari| |",
        "|-tip | | | (Valuta)| (Valuta)| | | | | |",
        "Partener: F-0000002",
        "Moneda: EUR",
        "260004- MVF 12/02/2026 0.00 100.00 40.00 60.00 0.00 500.00 198.00 302.00",
        "Total moneda: EUR 0.00 100.00 40.00 60.00 0.00 500.00 198.00 302.00",
        "Total partener: F-0000002 0.00 100.00 40.00 60.00 0.00 500.00 198.00 302.00",
        "TOTAL: 0.00 100.00 40.00 60.00 0.00 500.00 198.00 302.00"}},
      {"D B F", 3, "FACF_PRINT()",
       {"Facturi clienti/Incasari",
        "01/02/26-28/02/26",
        "|Tip |Numar |Cod |Jurnal |Document |Numar |Cont |Mon| Curs| Val.facturi|Val.incasari|",
        "|doc. |factura |partener |Jurn. Data |Numar Data |comanda | |eda| | (Valuta)| (Valuta)|",
        "| |-tip | | | | | | | | | |",
        "SOLDP 260004- F-0000002 MVF 31/01/2026 260004 31/01/2026 4111 EUR 0.00 0.00",
        "FAC 260004- F-0000002 MVF 12/02/2026 260004 12/02/2026 4111 EUR 4.950000 100.00 0.00",
        "CHIT 260004- F-0000002 BAN 20/02/2026 000003 20/02/2026 4111 EUR 4.950000 0.00 40.00",
        "CHIT 260004- F-0000002 MIR01 28/02/2026 000004 28/02/2026 4111 EUR 0.00 0.00",
        "TOTAL: 100.00 40.00"}}};
  // Each case makes its own extraction, so none depends on the grouping or the row position left
  // by the one before.
  for (const Case& c : cases) {
    // Several cases share a routine, so the grouping is part of the label shown with a failure.
    SCOPED_TRACE(std::string(c.grouping) + " " + c.routine);
    extract(c.grouping);
    EXPECT_EQ(listed(c.routine, c.view), c.lines);
  }
  // The messages are not cleared between cases, so this one check covers all the extractions and
  // listings above.
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Without the A4 width the currency view adds the receipts' own rates and the
// exchange differences, and the balance the closing rate: 0 for a currency
// balance settled to 0 while a lei rest is left.
TEST_F(SheetLists, WithoutTheA4WidthTheCurrencyViewShowsRatesAndDifferences) {
  // The listings on wide paper; the currency invoice settled in currency, a lei rest left.
  {
    // Opens the table and gets a reference to it in one expression. The work area owns the table,
    // so the reference is valid only until the areas are closed; the block ends before that
    // happens.
    dbf::Table& stat = *[&] {
      ev("Z_USEALIAS('stat', NIL, 'EW')");
      return xdb::workAreas(rt).area(frame::slotOf(rt, "stat"))->table.get();
    }();
    // The lock comes before the first write and is given back after the commit.
    ASSERT_TRUE(stat.lockTable());
    // goTop needs a row to stand on, so an empty table gets a blank one.
    if (stat.lastRec() == 0) stat.appendBlank();
    stat.goTop();
    const size_t f = size_t(stat.fieldIndex("DESCR"));
    // The memo holds several named parts. It is read whole, only S_PARAM is put in, and the whole
    // is written back, so the other parts are kept.
    std::string memo = stat.getMemo(f);
    // "NU" for LATIME_A4 takes away the limit to A4 width, and the currency listings then print
    // the extra columns expected below.
    frame::putSubMemo(rt, memo, "S_PARAM", "[FISE_CLIENTI]\r\nLATIME_A4 := \"NU\"\r\n");
    stat.putMemo(f, memo);
    stat.commit();
    stat.unlockAll();
  }
  // This receipt settles the last 60 EUR, since 40 were paid before. It is worth 300 lei, a rate
  // of 300 / 60 = 5.00, against 297 in SUMA, a rate of 4.95; the 3.00 between them is the
  // unfavourable difference in the listings.
  testsupport::addRows(rt, "inc", {with(receipt("BAN", "000010", "20260225", "260004", "300"),
                                        {{"SUMAVAL", "60"}, {"MONEDA", "EUR"}, {"SUMA", "297"}})});
  // The sheets are opened again after the setting and the receipt are written, and only then
  // extracted.
  xdb::workAreas(rt).closeAll();
  openSheets(Side::Clients);
  extract("D B F");
  // There is no grouping or view here: the three routines share the one extraction above and the
  // currency view.
  struct Case {
    const char* routine;
    // In currency 100.00 - 40.00 - 60.00 gives 0.00, while in lei 495.00 - 198.00 - 300.00 + 5.00
    // leaves 2.00. No rate can be had by dividing by a zero balance, so the closing rate is
    // 0.000000. The favourable 7.00 is the 2.00 of the first receipt plus the 5.00 of the lei-only
    // row.
    std::vector<std::string> lines;
  } cases[] = {
      {"FACF_PRINT()",
       {"Facturi clienti/Incasari",
        "01/02/26-28/02/26",
        "|Tip |Numar |Cod |Jurnal |Document |Numar |Cont |Mon| Curs| Val.facturi|Val.incasari| Valoare| Valoare| Curs| Diferenta| Diferenta|",
        "|doc. |factura |partener |Jurn. Data |Numar Data |comanda | |eda| | (Valuta)| (Valuta)| facturi| incasari| incasare| favorabila|nefavorabila|",
        "| |-tip | | | | | | | | | | | | | | |",
        "SOLDP 260004- F-0000002 MVF 31/01/2026 260004 31/01/2026 4111 EUR 0.00 0.00 0.00 0.00 0.00 0.00",
        "FAC 260004- F-0000002 MVF 12/02/2026 260004 12/02/2026 4111 EUR 4.950000 100.00 0.00 495.00 0.00 0.00 0.00",
        "CHIT 260004- F-0000002 BAN 20/02/2026 000003 20/02/2026 4111 EUR 4.950000 0.00 40.00 0.00 198.00 5.000000 2.00 0.00",
        "CHIT 260004- F-0000002 BAN 25/02/2026 000010 25/02/2026 4111 EUR 5.000000 0.00 60.00 0.00 300.00 4.950000 0.00 3.00",
        "CHIT 260004- F-0000002 MIR01 28/02/2026 000004 28/02/2026 4111 EUR 0.00 0.00 5.00 0.00 5.00 0.00",
        "TOTAL: 100.00 100.00 500.00 498.00 7.00 3.00"}},
      {"FACF_FISA()",
       {"Fise clienti",
        "01/02/26-28/02/26",
        "||Tip |Numar |Jurnal |Document |Data scad.| Curs| Valoare| Valoare| Sold| Valoare| Valoare| Sold| Curs| Diferenta| Diferenta|",
        "||doc. |factura |Jurn. Data |Numar Data | | | facturi| incasari| (Valuta)| facturi| incasari| | incasare| favorabila|nefavorabila|",
        "|| |-tip | | | | | (Valuta)| (Valuta)| | | | | | | |",
        "Partener/Moneda/Factura: F-0000002/EUR/260004",
        "FAC 260004- MVF 12/02/2026 260004 12/02/2026 10/03/2026 4.950000 100.00 0.00 100.00 495.00 0.00 495.00 0.00 0.00",
        "CHIT 260004- BAN 20/02/2026 000003 20/02/2026 4.950000 0.00 40.00 60.00 0.00 198.00 297.00 5.000000 2.00 0.00",
        "CHIT 260004- BAN 25/02/2026 000010 25/02/2026 5.000000 0.00 60.00 0.00 0.00 300.00 -3.00 4.950000 0.00 3.00",
        "CHIT 260004- MIR01 28/02/2026 000004 28/02/2026 0.00 0.00 0.00 5.00 0.00 2.00 5.00 0.00",
        "Total: F-0000002/EUR/260004 100.00 100.00 0.00 500.00 498.00 2.00 7.00 3.00",
        "TOTAL: 100.00 100.00 0.00 500.00 498.00 2.00 7.00 3.00"}},
      {"FACF_BALANTA()",
       {"Balanta clienti",
        "01/02/26-28/02/26",
        "|Numar |Jurnal |Sold inceput| Valoare| Valoare| Sold final| Curs|Sold inceput| Valoare| Valoare| Sold final| Diferenta| Diferenta|",
        "|factura |Jurn. Data | (Valuta)| facturi| incasari| (Valuta)| (Sold| | facturi| incasari| | favorabila|nefavorabila|",
        "|-tip | | | (Valuta)| (Valuta)| | final)| | | | | | |",
        "Partener: F-0000002",
        "Moneda: EUR",
        "260004- MVF 12/02/2026 0.00 100.00 100.00 0.00 0.000000 0.00 500.00 498.00 2.00 7.00 3.00",
        "Total moneda: EUR 0.00 100.00 100.00 0.00 0.00 500.00 498.00 2.00 7.00 3.00",
        "Total partener: F-0000002 0.00 100.00 100.00 0.00 0.00 500.00 498.00 2.00 7.00 3.00",
        "TOTAL: 0.00 100.00 100.00 0.00 0.00 500.00 498.00 2.00 7.00 3.00"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    EXPECT_EQ(listed(c.routine, 3), c.lines);
  }
}

// A damaged extraction: the listing stops at the group that is out of
// sequence or does not add up, with the structure-error total, and the rows
// stay as they were.
TEST_F(SheetLists, ADamagedRowSequenceEndsTheBodyWithTheStructureErrorTotal) {
  // One kind of damage and the routine that must notice it. The same damage is given to more than
  // one routine, since each walks the rows for itself.
  struct Case {
    const char* what;
    // Kind and number find the row to spoil, before the change is made. "D2 " is a closing row and
    // "C1-" a receipt.
    const char* kind;
    const char* number;
    // With VALPLA set to 150 instead of 200, the rows of 260002 give 500 - 150 = 350 where the
    // extraction had come to 300, so the group no longer adds up.
    const char* assignment;
    const char* routine;
  } cases[] = {
      {"Alfa's closing row gone", "D2 ", "260002", "DBDELETE()", "FACF_FISA()"},
      {"Alfa's closing row gone", "D2 ", "260002", "DBDELETE()", "FACF_BALANTA()"},
      {"an opening row inside Alfa's invoice", "C1-", "260002", "FIELDPUT(FIELDPOS('TIPINR'), 'B3+')", "FACF_FISA()"},
      {"a receipt turned into a second closing row", "C1-", "260002", "FIELDPUT(FIELDPOS('TIPINR'), 'D2 ')",
       "FACF_PRINT()"},
      {"a receipt that no longer adds up", "C1-", "260002", "FIELDPUT(FIELDPOS('VALPLA'), 150)", "FACF_BALANTA()"},
      {"a receipt that no longer adds up", "C1-", "260002", "FIELDPUT(FIELDPOS('VALPLA'), 150)", "FACF_BALPLREST()"},
  };
  // The extraction is made anew for each case, otherwise the damage of one case would still be
  // there in the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.routine);
    extract("D   F");
    damage(c.kind, c.number, c.assignment);
    // Taken after the damage and before the listing, so the comparison at the end shows what the
    // listing did to the rows and not what damage() did.
    const std::vector<std::string> before = rows(Side::Clients, "TIPINR,NR,VALFAC,VALPLA");
    // The check below wants exactly one message, so those of earlier cases must go.
    errors.clear();
    const std::vector<std::string> lines = listed(c.routine);
    // An assertion that stops the test, because lines.back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match only at the start of the line, so this tests the beginning
    // of the text; the figures after it are left open.
    EXPECT_EQ(lines.back().rfind("Eroare de structura fisier fise !", 0), 0u) << testing::PrintToString(lines);
    EXPECT_EQ(errors, std::vector<std::string>{"Eroare structura fisier fise. Reluati extragerea !"});
    // The body ended at the damaged group: Beta's documents are not listed.
    for (const std::string& l : lines) EXPECT_EQ(l.find("260004"), std::string::npos) << l;
    EXPECT_EQ(rows(Side::Clients, "TIPINR,NR,VALFAC,VALPLA"), before);
  }
}

// The running balances are the listing's own variables while it runs, one
// cell per level, as CALC_SLD called by name moves them over a group's rows.
TEST_F(SheetLists, TheRunningBalancesAreTheListingsVariables) {
  extract("E    ");
  {
    // The listing's variables exist for as long as this object does. The inner block ends its life
    // before the last check of the test.
    ledgers::ListingScope scope(rt, Side::Clients, false);
    ASSERT_TRUE(scope.ok());
    // In this order the sheets begin with Alfa's opening row, so the walk adds up one whole group
    // from its start.
    ev("DBSELECTAREA(FIL_FACF), DBSETORDER(1), DBGOTOP()");
    // Alfa's opening, invoice and two receipts; its closing row ends the walk.
    while (!ev("EOF() .OR. TIPINR = 'D2 '").asBool()) ev("CALC_SLD(), DBSKIP()");
    // STR with width 8 gives each balance a fixed place in the text. 500 + 119 - 200 - 119 = 300
    // stands in both levels, because Alfa is the first group and nothing else has been added yet.
    EXPECT_EQ(ev("STR(X_SLD[1], 8, 2) + STR(X_SLD[2], 8, 2) + STR(X_SLDTVA[2], 8, 2) + STR(X_DOLSLD[2], 8, 2)")
                  .asString(),
              "  300.00  300.00    0.00    0.00");
  }
  // TYPE answers "U" for a variable that is not defined, one letter for each name, so both are
  // gone once the scope has closed.
  EXPECT_EQ(ev("TYPE('X_SLD') + TYPE('X_CURS')").asString(), "UU");
}

// The overdue balance wants the documents as the last level of the grouping.
TEST_F(SheetLists, TheOverdueBalanceWantsInvoicesLast) {
  // The grouping by partner name leaves the last place blank, so the documents are not the last
  // level.
  extract("E    ");
  // Nothing reached the viewer: the routine gives its message and stops before it prints a body or
  // headings.
  EXPECT_TRUE(listed("FACF_BALPLREST()").empty());
  EXPECT_EQ(errors, std::vector<std::string>{"Ultimul criteriu de grupare trebuie sa fie: pe facturi !"});
}

}  // namespace ledgerstest

namespace ledgerstest {

// From the sheets window: a partner filter and a document-type filter typed
// in the columns; the sheets listed from " Listare" hold the whole groups of
// that partner (the other filter left out), and the window has both filters
// back, on the row it was on.
TEST_F(SheetLists, TheSheetsListedFromTheWindowKeepWholeGroupsAndGiveTheFiltersBack) {
  // Each F12 in the keys below keeps a picture of the screen: the first with both filters typed,
  // the second after the listing has been closed.
  snapOnF12();
  // The whole session is typed ahead, up to leaving the window. Three Ctrl-Right steps lead from
  // the partner column to the document-type column, the fourth, where FAR is typed.
  run("OP_FACF()",
      "{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Enter}{Wait 1}{Ctrl-W}{Wait 1}"
      "F-0000002{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}FAR{Wait 1}{F12}"
      "{Right}{Right}{Right}{Enter}{Down}{Enter}{End}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{F12}{Esc}{Esc}N{Enter}");
  // Stops the test if a picture is missing, since both are read by index below.
  ASSERT_EQ(snaps.size(), 2u) << testing::PrintToString(errors);
  // The literals are split after \xb3 because a hex escape takes in every hex digit that follows;
  // the F of the partner code or of FAR would become part of the character.
  const std::string filterRow = "\xb3" "F-0000002\xb3      \xb3          \xb3" "FAR  \xb3";
  const std::string currentRow = "\xb3" "F-0000002\xb3" "260003\xb3" "2026.02.20\xb3" "FAR  \xb3";
  // Both pictures are held to the same two rows, so the filters and the current row must be the
  // same after the listing as before it.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NE(snap(i).find(filterRow), std::string::npos) << snap(i);
    EXPECT_NE(snap(i).find(currentRow), std::string::npos) << snap(i);
  }
  // The listing was started from the window and not through listed(), so the page header is
  // removed here; the box characters stay as they are.
  std::vector<std::string> lines = shownLines(viewed);
  ASSERT_FALSE(lines.empty());
  lines.erase(lines.begin());
  // Only the title and the period line are compared here. The three lines of column headings after
  // them are passed over, and the body is compared from the sixth line on.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2),
            (std::vector<std::string>{"Fise clienti", "01/02/26-28/02/26 si F.Lei"}));
  // The invoice of 300.00 is listed although the window was filtered on FAR, so the balance is
  // that of the whole group: 300.00 - 50.00 = 250.00. The period line says "F.Lei", and the EUR
  // invoice 260004 is not in the body.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
            (std::vector<std::string>{"Partener: Beta SA", "SOLDP - 31/01/2026 31/01/2026 0.00 0.00 0.00",
                                      "FAC 260003- MVF 260003 05/02/2026 260003 05/02/2026 15/02/2026 300.00 0.00 300.00",
                                      "FAR 260003- MVF 260003 20/02/2026 260003/000017 20/02/2026 15/02/2026 -50.00 0.00 250.00",
                                      "Total: Beta SA 250.00 0.00 250.00", "TOTAL: 250.00 0.00 250.00"}));
}

}  // namespace ledgerstest

namespace ledgerstest {

namespace {

// The same set-up turned to the suppliers: their documents are added to the client data, and the
// sheets are opened on the supplier side.
class SupplierLists : public SheetLists {
 protected:
  void SetUp() override {
    // The base set-up comes first, as it prepares the printer, the viewer and the tables that the
    // lines below add to.
    SheetLists::SetUp();
    supplierRoad();
    // A single band from 0 to 99999, so the overdue balance has one column of days, headed "0 -",
    // where the clients' has two.
    testsupport::addRows(rt, "funi", {{{"COD", "INT-NEPLA"}, {"ARGI", "0"}, {"ARGS", "99999"}, {"CFIX", "1"}}});
    // The supplier invoice of 260101 is due in the period, its customs after it.
    ev("Z_USEALIAS('tran', NIL, 'EW'), DBEVAL({|| FIELDPUT(FIELDPOS('FDSCAD'), STOD('20260205')),"
       " FIELDPUT(FIELDPOS('VDSCAD'), STOD('20260305'))}, {|| NRTRAN = '260101'}), DBCOMMIT(), DBUNLOCK(), DBCLOSEAREA()");
    xdb::workAreas(rt).closeAll();
    // Takes the place of the client sheets that the base set-up had opened.
    openSheets(Side::Suppliers);
  }
  // Does in one call what extract() and listed() do for the clients, but on FIL_FURF, in view 1
  // and with no filter set.
  std::vector<std::string> supplierListing(const std::string& grouping, const std::string& routine) {
    vt->type("{Enter}");
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(ledgers::sheetExtract(rt, Side::Suppliers, month(grouping)));
    rt.setVar("X_FLGECRAN", Value::number(1, 0, 0));
    ev("DBSELECTAREA(FIL_FURF), DBSETORDER(1), DBGOTOP()");
    viewed.clear();
    vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
    ev(routine);
    std::vector<std::string> lines = shownLines(viewed);
    if (!lines.empty()) lines.erase(lines.begin());
    for (std::string& l : lines) std::replace(l.begin(), l.end(), '\xb3', '|');
    return lines;
  }
};

}  // namespace

// The supplier side: the parts of a goods receipt on their suppliers' sheets,
// headed as receipts and payments; the supplier invoice due in the period is
// overdue, the customs due after it only in the closing balance.
TEST_F(SupplierLists, TheSupplierSheetsAndOverdueBalanceShowTheReceiptsParts) {
  struct Case {
    const char* routine;
    // Each receipt is split by supplier: the suffixes -F, -V and -C are separate documents with
    // their own balances. 260101-F, due 05/02, has 1000.00 - 400.00 = 600.00 unpaid at the end of
    // the month, which is overdue. 260102-F shows no due date and 260101-V is due 05/03, so their
    // 1000.00 and 100.00 count only in the closing balance.
    std::vector<std::string> lines;
  } cases[] = {
      {"FURF_FISA()",
       {"Fise furnizori",
        "01/02/26-28/02/26",
        "||Tip |Numar |Jurn.|Jurnal |Data |Document |Data scad.| Valoare| Valoare| Sold|",
        "||doc. |receptie| |Rec/fila| |Numar Data | | facturi| plati| |",
        "|| |-tip | | | | | | | | |",
        "Partener/Receptie: F-0000001/260101-F",
        "NIR 260101-F MR 260101F 03/02/2026 F100 03/02/2026 05/02/2026 1000.00 0.00 1000.00",
        "CHIT 260101-F CAS 000011 11/02/2026 000011 11/02/2026 0.00 400.00 600.00",
        "Total: F-0000001/260101-F 1000.00 400.00 600.00",
        "Partener/Receptie: F-0000001/260102-F",
        "NIR 260102-F MR 260102F 10/02/2026 F101 10/02/2026 1000.00 0.00 1000.00",
        "Total: F-0000001/260102-F 1000.00 0.00 1000.00",
        "Partener/Receptie: F-0000002/260101-V",
        "NIR 260101-V MR 260101V 03/02/2026 V200 03/02/2026 05/03/2026 100.00 0.00 100.00",
        "Total: F-0000002/260101-V 100.00 0.00 100.00",
        "Partener/Receptie: F-0000002/260102-V",
        "NIR 260102-V MR 260102V 10/02/2026 V201 10/02/2026 80.00 0.00 80.00",
        "Total: F-0000002/260102-V 80.00 0.00 80.00",
        "Partener/Receptie: F-0000003/260101-C",
        "NIR 260101-C MR 260101C 03/02/2026 C300 03/02/2026 50.00 0.00 50.00",
        "CHIT 260101-C CAS 000012 12/02/2026 000012 12/02/2026 0.00 50.00 0.00",
        "Total: F-0000003/260101-C 50.00 50.00 0.00",
        "TOTAL: 2230.00 450.00 1780.00"}},
      {"FURF_BALPLREST()",
       {"Balanta plati restante",
        "01/02/26-28/02/26",
        "|Cod |Partener |Sold inceput| Valoare| Valoare| Sold final| Restante |din care restante:|",
        "| |Denumire | | facturi| plati| |(neplatite la| 0 - |",
        "| | | | | | | scadenta) | zile|",
        "F-0000001 Alfa SRL 0.00 2000.00 400.00 1600.00 600.00 600.00",
        "F-0000002 Beta SA 0.00 180.00 0.00 180.00 0.00 0.00",
        "F-0000003 Gama SRL 0.00 50.00 50.00 0.00 0.00 0.00",
        "TOTAL: 0.00 2230.00 450.00 1780.00 600.00 600.00"}}};
  // The extraction is part of supplierListing, so the overdue balance does not rest on what the
  // sheets listing left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    EXPECT_EQ(supplierListing("D   F", c.routine), c.lines);
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace ledgerstest
