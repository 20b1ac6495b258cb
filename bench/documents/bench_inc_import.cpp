// Receipts and payments: a package of cash receipts imported row by row into the open sheet of
// a cash journal under one journal transaction, at 1,000 and at 10,000 rows (DOLMA_BENCH_ROWS
// sets the larger count). Prints the times, the time a row and how much longer a row takes in
// the larger package: about 1 when the import is linear.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "fixture.h"
#include "payments/incimp.h"
#include "shell/pacexp.h"

namespace {

using xb::Value;

const char* kImport =
    "#PAC_DECL\r\nI := 1\r\n#SFIRSIT_\r\n"
    "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', 'P'); PAC_WRITEFLD('PAC_SFR', N < 1)\r\n#SFIRSIT_\r\n"
    "#PAC_RIND\r\nPAC_WRITEFLD('JRN_COD', 'MIC1'); PAC_WRITEFLD('DOC_TIP', 'CHI'); PAC_WRITEFLD('DOC_MODEL', 'A')\r\n"
    "PAC_WRITEFLD('DOC_NR', 'B' + LTRIM(STR(I))); PAC_WRITEFLD('DOC_DATA', STOD('20260205'))\r\n"
    "PAC_WRITEFLD('PART_TIP', 'F'); PAC_WRITEFLD('PART_COD', '0000007'); PAC_WRITEFLD('DOC_VAL', 10)\r\n#SFIRSIT_\r\n"
    "#PAC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > N)\r\n#SFIRSIT_\r\n";

class IncImport : public paymentstest::Payments {
 protected:
  double import(int rows) {
    inc("MIC1", "260001", "20260201", "S", 1000);
    addRows("firm", {{{"COD", "0000007"}, {"DENUM", "Client SA"}, {"INITIALE", "Client SA"}}});
    addCommands({{"IINC_B", kImport}});
    rt.declarePublic("N", Value::integer(rows));
    xdb::workAreas(rt).closeAll();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = ev("INC_IMPORT('IINC_B')").asBool();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(ok) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(count("INC.DBF"), uint32_t(rows) + 1);
    std::printf("import of a package of %d cash receipts into one open sheet: %.2f s, %.1f us a row\n", rows, s,
                s / rows * 1e6);
    return s / rows;
  }
};

double perRowSmall = 0;

TEST_F(IncImport, AThousandRows) { perRowSmall = import(1000); }

TEST_F(IncImport, TenThousandRows) {
  const char* env = std::getenv("DOLMA_BENCH_ROWS");
  const int rows = env && std::atoi(env) > 0 ? std::atoi(env) : 10000;
  const double perRow = import(rows);
  if (perRowSmall > 0) std::printf("a row of the larger package takes %.2f times a row of 1,000\n", perRow / perRowSmall);
}

}  // namespace
