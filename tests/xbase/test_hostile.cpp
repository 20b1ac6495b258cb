// Code read from files and scripts runs as untrusted input: every hostile
// expression ends in a run-time error of its own or a sound result, never in
// a crash, an unbounded allocation or a hang (the sanitizer build runs these).
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <functional>

#include "fn_test_util.h"
#include "xbase/compiler.h"

namespace fntest {
namespace {

class Hostile : public FnTest {};

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(Hostile, DeepSyntaxIsRefusedAsTooComplex) {
  const std::vector<std::string> texts = {
      repeat("(", 10000) + "1" + repeat(")", 10000),
      repeat("-", 10000) + "1",
      repeat("!", 10000) + ".T.",
      repeat("{", 10000) + repeat("}", 10000),
      repeat("ABS(", 10000) + "1" + repeat(")", 10000),
      "1" + repeat("+1", 100000),  // a flat chain deeper than the evaluator may go
      repeat("A[", 5000) + "1" + repeat("]", 5000),
  };
  for (auto& t : texts) {
    EXPECT_EQ(eval(t), "E8/1450") << t.substr(0, 40);
    EXPECT_EQ(typeOfText(rt, t), "UE") << t.substr(0, 40);
  }
  EXPECT_EQ(eval("TYPE(REPLICATE('(', 10000))"), "UE");
  // Nesting of a size real formulas use still compiles.
  EXPECT_EQ(eval(repeat("(", 100) + "1" + repeat(")", 100) + repeat("+1", 500)), "       501");
}

TEST_F(Hostile, RecursionEndsWithAnErrorOfItsOwn) {
  table({
      {"EVAL(B := {|x| EVAL(x, x)}, B)", "E31/1301"},
      {"EVAL(B := {|e| AEVAL({e}, e)}, B)", "E31/1301"},
      {"EVAL(B := {|e| ASCAN({e}, e)}, B)", "E31/1301"},
      {"EVAL(B := {|a, b| ASORT({a, a}, , , a)}, B)", "E31/1301"},
      {"X := '&X', &X", "E31/1301"},
      {"Y := 'EVAL({|| &Y})', &Y", "E31/1301"},
      // A name that expands to itself twice doubles at every level: it ends on its length
      // long before the depth limit, which it would reach only after 2^5000 characters.
      {"X := '&X&X', &X", "E3/1234"},
      {"X := '&X.&X.', &X", "E3/1234"},
      {"X := REPLICATE('U', 130) + '&X', &X", "E3/1234"},
      {"X := 'N&X$X', &X", "E3/1234"},  // a little longer at every level
      {"&(SPACE(70000))", "E3/1234"},
      {"LEN(&('\"' + SPACE(60000) + '\"'))", "     60000"},
      // TYPE() answers once for the whole recursion: were each level to answer,
      // the second call at every level would start the descent again.
      {"X := 'TYPE(X)', TYPE(X)", "UE"},
      {"X := 'TYPE(X) + TYPE(X)', TYPE(X)", "UE"},
      {"X := 'TYPE(X) + TYPE(X) + TYPE(X)', TYPE(X)", "UE"},
      {"TYPE('TYPE(\"1 +\") + TYPE(\"Q->Q\")')", "C"},
      // A macro whose TYPE() expands the macro again recurses through TYPE(): the depth error.
      {"X := 'TYPE(X) + &X', &X", "E31/1301"},
      {"X := 'TYPE(X)', TYPE(X)", "UE"},  // and TYPE() answers again afterwards
  });
  // The error block sees the error like any other, and gets room to run.
  rt.evalText("ERRORBLOCK({|e| BREAK(e:description)})");
  try {
    rt.evalText("EVAL(B := {|x| EVAL(x, x)}, B)");
    ADD_FAILURE() << "no error";
  } catch (BreakException& b) {
    EXPECT_EQ(render(b.value, rt.settings), "Recursivitate prea adinca");
  }
  EXPECT_EQ(rt.depth(), 0);
}

// A thread of a small stack meets the stack's own limit long before the depth limit: the
// recursion still ends in the depth error there, each thread measured by its own stack.
TEST_F(Hostile, RecursionOnASmallStackEndsWithTheSameError) {
  EXPECT_EQ(eval("EVAL(B := {|x| EVAL(x, x)}, B)"), "E31/1301");  // the main thread's bounds first
  // Compiled here, so that the thread's first look at its stack is the evaluation's.
  auto shallowCode = rt.compile("EVAL(C := {|n| IIF(n > 0, EVAL(C, n - 1), 'ok')}, 50)");
  auto deepCode = rt.compile("EVAL(B := {|x| EVAL(x, x)}, B)");
  std::string shown, shallow;
  auto run = [&](const CompiledExpr& code) -> std::string {
    try {
      return render(rt.eval(code), rt.settings);
    } catch (XbError& e) {
      return "E" + std::to_string(e.err->genCode) + "/" + std::to_string(e.err->subCode);
    }
  };
  std::function<void()> job = [&] {
    // A recursion the stack holds runs to its end.
    shallow = run(*shallowCode);
    shown = run(*deepCode);
  };
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  auto body = [](void* p) -> void* {
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(shallow, "ok");
  EXPECT_EQ(shown, "E31/1301");
  EXPECT_EQ(rt.depth(), 0);
}

TEST_F(Hostile, ErrorBlocksThatFailOrRetryForeverEnd) {
  rt.evalText("ERRORBLOCK({|e| 1 + 'a'})");
  EXPECT_EQ(eval("2 + 'b'"), "E1/1081");
  // A block that always answers "retry" is asked a bounded number of times,
  // then its answer stands as the substitute value.
  rt.setVar("N", N(0));
  rt.evalText("ERRORBLOCK({|e| N := N + 1, .T.})");
  EXPECT_EQ(eval("NOT_A_VARIABLE"), ".T.");
  EXPECT_EQ(eval("N"), "       100");
  rt.setVar("N", N(0));
  EXPECT_EQ(eval("NOT_A_FUNCTION_EITHER()"), "NIL");
  EXPECT_EQ(eval("N"), "       100");
}

TEST_F(Hostile, AMillionNestedArraysOrHashesAreFreedWithoutRecursion) {
  for (bool hashes : {false, true}) {
    Value chain = hashes ? Value::newHash() : Value::newArray();
    for (int i = 0; i < 1000000; ++i) {
      Value outer = hashes ? Value::newHash() : Value::newArray(1);
      if (hashes)
        outer.hashPtr()->at(S("next")) = chain;
      else
        outer.arrayPtr()->items[0] = chain;
      chain = outer;
    }
    if (!hashes) {
      rt.setVar("DEEP", chain);
      EXPECT_EQ(eval("LEN(ACLONE(DEEP))"), "E31/1301");
      rt.setVar("DEEP", Value());
    }
    chain = Value();  // would overflow the stack if freed recursively
  }
}

TEST_F(Hostile, DatesOutsideTheCalendar) {
  table({
      {"DAY(DATE() + 2^62)", "E4/1081"},
      {"DATE() - 2^62", "E4/1082"},
      {"2^62 + DATE()", "E4/1081"},
      {"DTOS(STOD('99991231') + 1)", "E4/1081"},
      {"DTOS(STOD('99991231') + 0)", "99991231"},
      {"CTOD(REPLICATE('9', 1000))", "        "},
      {"CTOD('01/01/' + REPLICATE('9', 40))", "        "},
      {"DAY(CTOD('') + 5)", "  0"},
  });
}

TEST_F(Hostile, CountsAtTheEndsOfTheirRange) {
  const std::string twos = "ARRAY(" + repeat("2, ", 24) + "0)";
  const std::string nested = "ARRAY(" + repeat("2, ", 21) + "0)";  // 4M arrays, no element
  table({
      {"PROCNAME(2^63) + PROCNAME(-2^63)", ""},
      {"PROCLINE(2^63) + PROCLINE(-2^63)", "         0"},
      // The limit counts the nested arrays made, not only the innermost elements.
      {twos.c_str(), "E2/1131"},
      {nested.c_str(), "E2/1131"},
      {"LEN(ARRAY(1000, 1000))", "      1000"},
      {"ARRAY(2^12, 2^12)", "E2/1131"},
      {"LEN(ARRAY(0, 2^40, 2^40))", "         0"},
      {"LEN(ARRAY(2, 3, 0)[2, 3])", "         0"},
  });
}

TEST_F(Hostile, ReadsAreBoundedByWhatTheFileHolds) {
  table({
      {"MEMOREAD('/dev/zero')", ""},
      {"FREADSTR(2^231, 10) + FREADSTR(-2^231, 10)", ""},  // no such handle, whatever its size
      {"FREADSTR(H := FOPEN('/dev/zero'), 2^31) + IIF(FCLOSE(H), 'closed', '')", "closed"},
  });
  std::string path = ::testing::TempDir() + "/three.txt";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  ::close(fd);
  rt.setVar("P", S(path));
  // FREAD fills the buffer it is given, never beyond it, whatever count it is asked.
  rt.setVar("BUF", S("0123456789"));
  table({
      {"FREADSTR(H := FOPEN(P), 2^31)", "abc"},
      {"(FSEEK(H, 0), FREAD(H, @BUF, 2^31))", "         3"},
      {"BUF", "abc3456789"},
      {"MEMOREAD(P)", "abc"},
  });
  rt.evalText("FCLOSE(H)");
  ::unlink(path.c_str());
  // Growth is checked before the result is built.
  EXPECT_EQ(eval("STRTRAN(REPLICATE('a', 2^20), 'a', REPLICATE('b', 2^11))"), "E3/1234");
}

TEST_F(Hostile, HashesFindManyKeysAndKeepTheirCase) {
  rt.evalText("H := {=>}, AEVAL(ARRAY(100000), {|x, i| H['k' + LTRIM(STR(i))] := i})");
  table({
      {"LEN(H)", "    100000"},
      {"H['K99999']", "     99999"},
      {"HB_HPOS(H, 'k50000')", "     50000"},
      {"HB_HKEYAT(H, 3)", "k3"},
      {"(HB_HDEL(H, 'K2'), HB_HKEYAT(H, 2))", "k3"},
      {"HB_HPOS(H, 'k100000')", "     99999"},
      {"HB_HHASKEY(H, 'k2')", ".F."},
  });
}

}  // namespace
}  // namespace fntest
