// Compile-once, evaluate-many cost of typical filter and index-key
// expressions, the cost of compiling one, and the block workloads that
// installations' code runs (a million block calls, AEVAL over a million
// elements, STR of a computed number). Field values come from an in-memory
// record so that only the evaluator is measured.
#include <benchmark/benchmark.h>

#include "xbase/dates.h"
#include "xbase/runtime.h"

namespace {

class RecordHost : public xb::TableHost {
 public:
  std::vector<std::string> names{"COD", "DEN", "DATA", "PRET", "CANT"};
  std::vector<xb::Value> values{xb::Value::string("A0001234  "), xb::Value::string("CIMENT PORTLAND 40KG         "),
                                xb::Value::date(xb::julianFromYmd(2026, 12, 15)), xb::Value::number(1234.5678, 8, 4),
                                xb::Value::number(17.5, 9, 3)};
  void selectArea(int) override {}
  int areaOfAlias(std::string_view a) override { return a == "NOMM" ? 1 : 0; }
  int fieldPos(int, std::string_view n) override {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return int(i + 1);
    return 0;
  }
  xb::Value fieldGet(int, int pos) override { return values[pos - 1]; }
  void fieldPut(int, int pos, const xb::Value& v) override { values[pos - 1] = v; }
};

struct Env {
  xb::Runtime rt;
  RecordHost host;
  Env() {
    xb::registerBuiltins(rt);
    rt.setTables(&host);
    rt.setVar("CCOD", xb::Value::string("A000"));
  }
};

const char* kExprs[] = {
    "COD = CCOD",                                   // string comparison on a field value
    "ROUND(PRET * CANT * 1.19, 2) > 100",           // arithmetic with ROUND
    "DTOS(DATA) + COD",                             // date+code index key
    "STR(PRET, 12, 3) + STR(CANT, 12, 3)",          // numeric key concatenation
    "NOMM->COD = \"A0\" .AND. \"PORTLAND\" $ DEN",  // aliased field and substring
};

void BM_Evaluate(benchmark::State& state) {
  Env env;
  auto e = env.rt.compile(kExprs[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(env.rt.eval(*e));
  state.SetLabel(kExprs[state.range(0)]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Evaluate)->DenseRange(0, 4);

void BM_Compile(benchmark::State& state) {
  Env env;
  for (auto _ : state) benchmark::DoNotOptimize(env.rt.compile(kExprs[state.range(0)]));
  state.SetLabel(kExprs[state.range(0)]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Compile)->DenseRange(0, 4);

// One million evaluations of a block with ROUND, DTOS, STR and comparisons,
// driven by AEVAL as installations' code drives its blocks.
void BM_BlockMillion(benchmark::State& state) {
  Env env;
  env.rt.setVar("A", env.rt.evalText("ARRAY(1000000)"));
  env.rt.setVar("D", xb::Value::date(xb::julianFromYmd(2026, 12, 15)));
  env.rt.evalText("AEVAL(A, {|x, i| A[i] := i * 0.37})");
  auto e = env.rt.compile(
      "AEVAL(A, {|v| ROUND(v * 1.19, 2) > 100 .AND. DTOS(D) >= \"20240101\" .AND. STR(v, 12, 3) <> SPACE(12)})");
  for (auto _ : state) benchmark::DoNotOptimize(env.rt.eval(*e));
  state.SetLabel("1,000,000 block evaluations");
}
BENCHMARK(BM_BlockMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// AEVAL over a million-element array with {|x, i| i}.
void BM_AevalMillion(benchmark::State& state) {
  Env env;
  env.rt.setVar("A", env.rt.evalText("ARRAY(1000000)"));
  auto e = env.rt.compile("AEVAL(A, {|x, i| i})");
  for (auto _ : state) benchmark::DoNotOptimize(env.rt.eval(*e));
  state.SetLabel("AEVAL of 1,000,000 elements");
}
BENCHMARK(BM_AevalMillion)->Unit(benchmark::kMillisecond)->Iterations(10);

// STR of a computed number, one call per iteration.
void BM_StrCall(benchmark::State& state) {
  Env env;
  auto e = env.rt.compile("STR(I / 100, 12, 3)");
  env.rt.setVar("I", xb::Value::integer(0));
  xb::Cell& var = *env.rt.symbol("I").visible();
  double i = 0;
  for (auto _ : state) {
    *var = xb::Value::integer(i);
    i += 1;
    benchmark::DoNotOptimize(env.rt.eval(*e));
  }
  state.SetLabel("STR(i/100,12,3)");
}
BENCHMARK(BM_StrCall);

}  // namespace

BENCHMARK_MAIN();
