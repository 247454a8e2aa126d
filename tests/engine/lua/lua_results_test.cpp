// The results list of a native-to-script call: values inline up to a few, on the heap beyond, one
// contiguous list either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lua/lua_value.h"

namespace engine {
namespace {

LuaResults Numbers(int n) {
  LuaResults r;
  for (int i = 0; i < n; ++i) r.push_back(LuaValue(i));
  return r;
}

void ExpectNumbers(const LuaResults& r, int n, const std::string& what) {
  ASSERT_EQ(r.size(), static_cast<size_t>(n)) << what;
  EXPECT_EQ(r.empty(), n == 0) << what;
  EXPECT_EQ(r.end() - r.begin(), n) << what;
  for (int i = 0; i < n; ++i) EXPECT_EQ(r[i].AsNumber(), i) << what << " at " << i;
}

TEST(LuaResults, HoldsAnyCountThroughCopiesAndMoves) {
  // around the inline capacity: empty, inside, full, one past, well past
  for (int n : {0, 1, 4, 5, 11}) {
    const std::string what = std::to_string(n) + " values";
    LuaResults r = Numbers(n);
    ExpectNumbers(r, n, what);
    LuaResults copy = r;
    ExpectNumbers(copy, n, what + ", copied");
    ExpectNumbers(r, n, what + ", the copy's source");
    LuaResults moved = std::move(r);
    ExpectNumbers(moved, n, what + ", moved");
    EXPECT_TRUE(r.empty()) << what;  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    LuaResults assigned = Numbers(3);
    assigned = copy;
    ExpectNumbers(assigned, n, what + ", copy-assigned");
    assigned = Numbers(2);
    ExpectNumbers(assigned, 2, what + ", move-assigned");
    copy.clear();
    ExpectNumbers(copy, 0, what + ", cleared");
    copy.push_back(LuaValue(0));
    ExpectNumbers(copy, 1, what + ", refilled");
  }
}

TEST(LuaResults, AppendingItsOwnValueSurvivesTheSpill) {
  LuaResults r = {LuaValue("a"), LuaValue("b"), LuaValue("c"), LuaValue("d")};
  r.push_back(r[0]);  // the fifth value moves the others to the heap
  r.emplace_back(r[1]);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[4].AsString(), "a");
  EXPECT_EQ(r[5].AsString(), "b");
  EXPECT_EQ(r.back().AsString(), "b");
  EXPECT_EQ(r.front().AsString(), "a");
}

TEST(LuaResults, ConvertsFromAVectorAndReadsAsArguments) {
  for (size_t n : {size_t{2}, size_t{6}}) {
    std::vector<LuaValue> v;
    for (size_t i = 0; i < n; ++i) v.emplace_back(std::string(1, static_cast<char>('a' + i)));
    const LuaResults r = v;
    const LuaArgs args = r;
    ASSERT_EQ(args.size(), n);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(args[i].AsString(), v[i].AsString());
    EXPECT_THROW(r.at(n), std::out_of_range);
  }
}

}  // namespace
}  // namespace engine
