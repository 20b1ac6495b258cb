// Array and hash functions: arrays and hashes are shared by reference.
#include "fn_test_util.h"

using namespace fntest;

namespace {

class Arrays : public FnTest {};

TEST_F(Arrays, BuildingAndResizing) {
  table({
      {"ARRAY(3)", "{NIL, NIL, NIL}"},
      {"ARRAY(2, 3)", "{{NIL, NIL, NIL}, {NIL, NIL, NIL}}"},
      {"ARRAY(0)", "{}"},
      {"ARRAY(2, 0)", "{{}, {}}"},
      {"ARRAY(-1)", "E2/1131"},
      {"ARRAY('a')", "E2/1131"},
      {"ASIZE({1, 2, 3}, 1)", "{1}"},
      {"ASIZE({1}, 3)", "{1, NIL, NIL}"},
      {"ASIZE({1}, -2)", "{}"},
      {"ADEL({1, 2, 3}, 1)", "{2, 3, NIL}"},  // the length stays
      {"ADEL({1, 2, 3}, 3)", "{1, 2, NIL}"},
      {"ADEL({1, 2, 3}, 4)", "{1, 2, 3}"},
      {"AINS({1, 2, 3}, 2)", "{1, NIL, 2}"},  // the last element falls off
      {"AINS({1, 2, 3}, 0)", "{1, 2, 3}"},
      {"AFILL(ARRAY(4), 0)", "{0, 0, 0, 0}"},
      {"AFILL(ARRAY(4), 'x', 2, 2)", "{NIL, x, x, NIL}"},
      {"AFILL(ARRAY(3), 1, 3, 10)", "{NIL, NIL, 1}"},
      {"ACOPY({1, 2, 3}, ARRAY(5), 2, 2, 3)", "{NIL, NIL, 2, 3, NIL}"},
      {"ACOPY({1, 2, 3}, ARRAY(2))", "{1, 2}"},  // stops at the target's end
      {"ATAIL({1, 2, 3})", "         3"},
      {"ATAIL({})", "NIL"},
      {"AADD(1, 2)", "E1/1123"},
      {"ASIZE(1, 2)", "E1/2023"},
      {"AEVAL({}, 1)", "E1/2017"},
  });
}

TEST_F(Arrays, SharedByReference) {
  table({
      {"A := {1}", "{1}"},
      {"B := A", "{1}"},
      {"AADD(B, 2)", "         2"},  // AADD gives the value added
      {"A", "{1, 2}"},               // seen through both names
      {"ASIZE(B, 3) == A", ".T."},
      {"AFILL(A, 7)", "{7, 7, 7}"},
      {"B", "{7, 7, 7}"},
      // ACLONE copies nested arrays too
      {"N := {1, {2, 3}}", "{1, {2, 3}}"},
      {"C := ACLONE(N)", "{1, {2, 3}}"},
      {"C[2][1] := 9", "         9"},
      {"N", "{1, {2, 3}}"},
      {"C", "{1, {9, 3}}"},
      {"ACLONE(5)", "NIL"},
      // ACOPY copies nested arrays by reference
      {"T := ACOPY(N, ARRAY(2))", "{1, {2, 3}}"},
      {"T[2] == N[2]", ".T."},
  });
}

TEST_F(Arrays, CloneOfAnArrayHoldingItself) {
  Value a = rt.evalText("S := {1, 2}");
  a.arrayPtr()->items.push_back(a);
  Value c = call("ACLONE", {a});
  ASSERT_TRUE(c.isArray());
  ASSERT_EQ(c.arrayPtr()->items.size(), 3u);
  EXPECT_TRUE(c.arrayPtr()->items[2].identical(c));  // the copy holds the copy
  EXPECT_FALSE(c.identical(a));
  a.arrayPtr()->items.clear();  // breaks the cycles so nothing leaks
  c.arrayPtr()->items.clear();
}

TEST_F(Arrays, AscanComparesLikeEqualsUnderExact) {
  table({
      {"ASCAN({'abc', 'ab'}, 'ab')", "         1"},  // "abc" = "ab" when not exact
      {"ASCAN({'abc', 'b'}, '')", "         1"},
      {"ASCAN({1, '2', 2}, 2)", "         3"},         // other types are skipped, no error
      {"ASCAN({1, 2, 3, 2}, 2, 3)", "         4"},     // from the third
      {"ASCAN({1, 2, 3, 2}, 2, 3, 1)", "         0"},  // one element only
      {"ASCAN({1, 2, 3}, 5)", "         0"},
      {"ASCAN({NIL, 1}, NIL)", "         1"},
      {"ASCAN({.F., .T.}, .T.)", "         2"},
      {"ASCAN({STOD('20240101'), STOD('20240102')}, STOD('20240102'))", "         2"},
      {"ASCAN({5, 6, 7}, {|x| x > 5})", "         2"},
      {"ASCAN({5, 6, 7}, {|x, i| i == 3})", "         3"},  // the block gets the index
      {"ASCAN({5, 6, 7}, {|x| 'yes'})", "         0"},      // only .T. is a match
      {"ASCAN(5, 5)", "         0"},
  });
  rt.settings.exact = true;
  table({
      {"ASCAN({'abc', 'ab'}, 'ab')", "         2"},
      {"ASCAN({'ab  ', 'x'}, 'ab')", "         1"},  // trailing blanks never count
  });
  Value inner = Value::newArray();
  Value outer = Value::newArray();
  outer.arrayPtr()->items = {Value::newArray(), inner};
  EXPECT_EQ(call("ASCAN", {outer, inner}).asNumber(), 2);  // arrays by identity
}

TEST_F(Arrays, AsortOrdersAndKeepsEqualsInPlace) {
  table({
      {"ASORT({3, 1, 2})", "{1, 2, 3}"},
      {"ASORT({'b', 'a', 'B', 'ab'})", "{B, a, ab, b}"},  // byte order
      {"ASORT({STOD('20240102'), STOD('20231231')})", "{20231231, 20240102}"},
      {"ASORT({.T., .F.})", "{.F., .T.}"},
      {"ASORT({'a', 2, CTOD(''), .T., NIL})", "{NIL, .T., 2,         , a}"},  // by type first
      {"ASORT({3, 1, 2}, , , {|x, y| x > y})", "{3, 2, 1}"},
      {"ASORT({5, 4, 3, 2, 1}, 2, 3)", "{5, 2, 3, 4, 1}"},  // elements 2 to 4 only
      {"ASORT({5, 4, 3, 2, 1}, 4)", "{5, 4, 3, 1, 2}"},
      {"ASORT({}, 1)", "{}"},
      {"ASORT(5)", "NIL"},
  });
  // Stable: equal keys keep their order.
  table({
      {"R := ''", ""},
      {"P := ASORT({{1, 'a'}, {0, 'b'}, {1, 'c'}, {0, 'd'}}, , , {|x, y| x[1] < y[1]})",
       "{{0, b}, {0, d}, {1, a}, {1, c}}"},
      {"AEVAL(P, {|e| R := R + e[2]}) == P", ".T."},
      {"R", "bdac"},
  });
  // A block that is no order at all still leaves every element in the array.
  EXPECT_EQ(eval("LEN(ASORT({1, 2, 3, 4, 5, 6, 7}, , , {|x, y| .T.}))"), "         7");
  EXPECT_EQ(eval("ASORT({3, 1, 2}, , , {|x, y| x <= y})"), "{1, 2, 3}");
}

TEST_F(Arrays, AsortBlockErrorLeavesTheArrayWhole) {
  rt.evalText("Z := {3, 1, 2}");
  EXPECT_EQ(eval("ASORT(Z, , , {|x, y| x < 'a'})"), "E1/1073");
  EXPECT_EQ(eval("Z"), "{3, 1, 2}");
}

TEST_F(Arrays, AevalPassesElementAndIndex) {
  table({
      {"S := 0", "         0"},
      {"AEVAL({1, 2, 3}, {|x, i| S := S + x * i})", "{1, 2, 3}"},
      {"S", "        14"},
      {"AEVAL({1, 2, 3, 4}, {|x| S := S + x}, 2, 2)", "{1, 2, 3, 4}"},
      {"S", "        19"},
      // the block may grow the array; the count was fixed at the start
      {"G := {1}", "{1}"},
      {"AEVAL(G, {|x| AADD(G, x)})", "{1, 1}"},
      // a parameter is the block's own: changing it leaves the element
      {"AEVAL(G, {|x, i| x := i * 10, i := 0})", "{1, 1}"},
      {"ASCAN(G, {|x| x := 5, .F.}), G", "{1, 1}"},
      {"ASORT({2, 1, 3}, , , {|x, y| r := x < y, x := y := NIL, r})", "{1, 2, 3}"},
  });
}

// The blocks these functions call many times each start without the variables the call
// before made by assignment, and leave none behind.
TEST_F(Arrays, EveryCallOfAnArrayBlockStartsAfresh) {
  table({
      {"N := 0", "         0"},
      {"C := 0", "         0"},
      {"AEVAL({1, 2, 3}, {|x| C++, IIF(TYPE('ZZ') == 'U', N++, NIL), ZZ := x})", "{1, 2, 3}"},
      {"ASCAN({1, 2, 3}, {|x| C++, IIF(TYPE('ZZ') == 'U', N++, NIL), ZZ := x, .F.})", "         0"},
      {"ASORT({3, 1, 2, 5, 4}, , , {|x, y| C++, IIF(TYPE('ZZ') == 'U', N++, NIL), ZZ := x, x < y})", "{1, 2, 3, 4, 5}"},
      {"N == C .AND. C > 6", ".T."},
      {"TYPE('ZZ')", "U"},
  });
}

class Hashes : public FnTest {};

TEST_F(Hashes, KeysValuesAndPositions) {
  table({
      {"H := HB_HASH('a', 1, 'B', 2)", "{=>}"},
      {"HB_HGET(H, 'A')", "         1"},  // keys without regard to case
      {"HB_HGET(H, 'b')", "         2"},
      {"HB_HGET(H, 'z')", "E2/1132"},
      {"HB_HGETDEF(H, 'z', 'none')", "none"},
      {"HB_HHASKEY(H, 'a')", ".T."},
      {"HB_HHASKEY(H, 'c')", ".F."},
      {"LEN(HB_HSET(H, 'c', 3))", "         3"},
      {"HB_HSET(H, 'A', 10) == H", ".T."},  // replaces, keeps the position
      {"HB_HKEYS(H)", "{a, B, c}"},
      {"HB_HVALUES(H)", "{10, 2, 3}"},
      {"HB_HPOS(H, 'c')", "         3"},
      {"HB_HPOS(H, 'q')", "         0"},
      {"HB_HKEYAT(H, 2)", "B"},
      {"HB_HVALUEAT(H, 3)", "         3"},
      {"HB_HVALUEAT(H, 3, 30)", "        30"},
      {"HB_HGET(H, 'C')", "        30"},
      {"HB_HVALUEAT(H, 4)", "E2/1187"},
      {"HB_HKEYAT(H, 0)", "E2/1187"},
      {"HB_HKEYS(HB_HDEL(H, 'a'))", "{B, c}"},
      {"HB_HKEYS(HB_HDEL(H, 'none'))", "{B, c}"},
  });
}

TEST_F(Hashes, OtherKeyTypesSharingAndErrors) {
  table({
      {"K := HB_HASH(1, 'one', STOD('20240101'), 'day')", "{=>}"},
      {"HB_HGET(K, 1.0)", "one"},
      {"HB_HGET(K, STOD('20240101'))", "day"},
      {"HB_HHASKEY(K, '1')", ".F."},  // a string is not the number
      {"K2 := K", "{=>}"},
      {"HB_HSET(K2, 'n', 5) != NIL", ".T."},
      {"HB_HHASKEY(K, 'N')", ".T."},  // one hash, two names
      {"C := HB_HCLONE(K)", "{=>}"},
      {"HB_HDEL(C, 1) != NIL", ".T."},
      {"HB_HHASKEY(K, 1)", ".T."},  // the clone is another hash
      {"LEN(C)", "         2"},
      {"HB_HASH('a')", "E1/1123"},
      {"HB_HASH({}, 1)", "E1/1123"},
      {"HB_HGET({}, 1)", "E1/1123"},
      {"HB_HSET(K, NIL, 1)", "E1/1123"},
      {"HB_HKEYS(1)", "E1/1123"},
  });
}

}  // namespace
