// The in-memory sort of the build against a plain reference of its quicksort
// (iterative, 20-odd pending ranges, the shorter part first): the same
// permutation, also among equal sort keys, on one thread and on several, and
// the same number of partition steps for the busy indicator.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "index/internal.h"
#include "support/reference_quicksort.h"

namespace {

using std::string;

// An entry as the build makes it: record number, length byte, key, and the
// low 16 bits of the record number, high byte first.
string MakeEntry(int32_t record, const string& key) {
  string e(4, '\0');
  for (int i = 0; i < 4; ++i) e[std::size_t(i)] = char((uint32_t(record) >> (8 * i)) & 0xFF);
  e += char(key.size() + 2);
  e += key;
  e += char((record >> 8) & 0xFF);
  e += char(record & 0xFF);
  return e;
}

bool Less(const string& a, const string& b) {
  return std::memcmp(a.data() + 5, b.data() + 5, a.size() - 5) < 0;
}

int64_t stepsSeen = 0;
void CountStep() {
  ++stepsSeen;
}

enum class Order { Random, Ascending, Descending };

struct Case {
  const char* name;
  int count;
  int keyLength;
  uint32_t distinct;  // distinct keys
  Order order;
};

std::vector<string> Keys(const Case& c) {
  std::vector<string> keys;
  uint32_t x = 12345u + uint32_t(c.count);
  for (int i = 0; i < c.count; ++i) {
    x = x * 1103515245u + 12345u;
    uint32_t v = 0;
    switch (c.order) {
      case Order::Random:
        v = (x >> 8) % c.distinct;
        break;
      case Order::Ascending:
        v = uint32_t(int64_t(i) * c.distinct / c.count);
        break;
      case Order::Descending:
        v = uint32_t(int64_t(c.count - 1 - i) * c.distinct / c.count);
        break;
    }
    string k = std::to_string(v);
    k.insert(0, std::size_t(std::max(0, c.keyLength - int(k.size()))), ' ');
    k.resize(std::size_t(c.keyLength), '#');
    keys.push_back(k);
  }
  return keys;
}

void ExpectSame(const string& bytes, const string& sorted, int size) {
  ASSERT_EQ(bytes.size(), sorted.size());
  if (bytes != sorted) {
    std::size_t at = 0;
    while (bytes[at] == sorted[at]) ++at;
    ADD_FAILURE() << "first difference in entry " << at / std::size_t(size);
  }
}

class SortEntriesTest : public ::testing::TestWithParam<Case> {};

TEST_P(SortEntriesTest, GivesThePermutationOfThePagedQuicksortOnAnyNumberOfThreads) {
  const Case& c = GetParam();
  std::vector<string> expected;
  const std::vector<string> keys = Keys(c);
  for (int r = 1; r <= c.count; ++r) expected.push_back(MakeEntry(r, keys[std::size_t(r - 1)]));
  const int size = c.keyLength + 7;
  string input;
  for (const string& e : expected) input += e;
  const int64_t referenceSteps = test_support::ReferenceQuicksort(expected, Less);
  string sorted;
  for (const string& e : expected) sorted += e;

  for (int threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    string bytes = input;
    stepsSeen = 0;
    std::vector<std::jthread> helpers;
    idx::SortEntries(reinterpret_cast<uint8_t*>(bytes.data()), c.count, size, threads, CountStep,
                     helpers);
    EXPECT_TRUE(helpers.empty());  // joined before it returns
    EXPECT_EQ(stepsSeen, referenceSteps);
    ExpectSame(bytes, sorted, size);
    // The calling thread one of the threads, the steps counted as they come.
    bytes = input;
    std::atomic<uint64_t> steps{0};
    idx::SortEntries(reinterpret_cast<uint8_t*>(bytes.data()), c.count, size, threads, steps);
    EXPECT_EQ(int64_t(steps.load()), referenceSteps);
    ExpectSame(bytes, sorted, size);
  }
}

// Above 65,536 entries the record-number bytes repeat, so equal keys give
// equal sort keys whose order is the quicksort's own. From 32,768 entries
// on, ranges are handed to other threads.
INSTANTIATE_TEST_SUITE_P(
    Tables, SortEntriesTest,
    ::testing::Values(Case{"FewDistinctBeyond65536", 100000, 11, 7, Order::Random},
                      Case{"ManyDistinct", 70000, 11, 50000, Order::Random},
                      Case{"AlreadyInOrder", 90000, 11, 20000, Order::Ascending},
                      Case{"InReverseOrder", 80000, 11, 20000, Order::Descending},
                      Case{"AllEqualEmptyKeys", 70000, 0, 1, Order::Random},
                      Case{"ShortKeys", 50000, 3, 300, Order::Random},
                      Case{"LongKeys", 45000, 100, 900, Order::Random},
                      Case{"TooFewForThreads", 3000, 6, 40, Order::Random},
                      Case{"Two", 2, 4, 2, Order::Descending}),
    [](const ::testing::TestParamInfo<Case>& info) { return string(info.param.name); });

}  // namespace
