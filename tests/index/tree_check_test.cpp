// Built index files read back by a reader of their own, written from the file
// layout alone: every tree invariant is checked on files built from random
// data of many sizes (with runs of equal keys, descending and Soundex keys, and
// with the sort spilled to its temporary file), and the whole tree is compared
// with the one the recursive rule of the writer gives: each range's lower
// middle, moved back to the first of its equal keys, as the subtree root; a
// written node hands the next numbers to its left and then its right child,
// and the left subtree comes first.
#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>

#include "index_fixture.h"
#include "runtime/runtime.h"

namespace index_test {
namespace {

using std::string;

int32_t Le32(const string& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + std::size_t(i)]);
  return int32_t(v);
}

struct FileNode {
  int32_t record, number, right, left, parent;
  int length;
  string key;
};

struct IndexImage {
  int32_t first = 0, last = 0, count = 0;
  int k = 0;
  std::vector<FileNode> nodes;  // nodes[n - 1] is node n
};

// Reads the whole file; a layout fault is a test failure.
void ReadImage(const string& bytes, IndexImage& out) {
  ASSERT_GE(bytes.size(), 21u);
  ASSERT_EQ(uint8_t(bytes[0]), 0x31);
  ASSERT_EQ(uint8_t(bytes[1]), 0x54);
  out.first = Le32(bytes, 2);
  out.last = Le32(bytes, 6);
  out.k = uint8_t(bytes[10]);
  out.count = Le32(bytes, 13);
  const std::size_t r = std::size_t(out.k) + 21;
  ASSERT_EQ(bytes.size() % r, 0u);
  const std::size_t records = bytes.size() / r;
  ASSERT_EQ(records, std::size_t(std::max(out.count, 1)) + 1);
  for (std::size_t n = 1; n < records; ++n) {
    std::size_t at = n * r;
    out.nodes.push_back(FileNode{
        Le32(bytes, at), Le32(bytes, at + 4), Le32(bytes, at + 8), Le32(bytes, at + 12),
        Le32(bytes, at + 16), uint8_t(bytes[at + 20]), bytes.substr(at + 21, std::size_t(out.k))});
  }
}

// The invariants every file must have; returns the records in key order.
std::vector<int32_t> CheckTree(const IndexImage& f) {
  std::vector<int32_t> order;
  const int32_t n = int32_t(f.nodes.size());
  auto at = [&](int32_t number) -> const FileNode& { return f.nodes[std::size_t(number - 1)]; };
  for (int32_t i = 1; i <= n; ++i) {
    const FileNode& node = at(i);
    EXPECT_EQ(node.number, i);
    EXPECT_EQ(node.length, f.k);
    for (int32_t link : {node.left, node.right, node.parent}) {
      EXPECT_TRUE(link >= 0 && link <= n) << "node " << i;
      if (link < 0 || link > n) return order;
    }
  }
  if (f.count == 0) {
    // The placeholder of an empty index.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(at(1).record, 0);
    EXPECT_EQ(at(1).left | at(1).right | at(1).parent, 0);
    EXPECT_EQ(at(1).key, string(std::size_t(f.k), '\0'));
    EXPECT_EQ(f.first, 0);
    EXPECT_EQ(f.last, 0);
    return order;
  }
  EXPECT_EQ(at(1).parent, 0);
  // Every node is reached exactly once from the root, and every child names
  // its parent.
  std::vector<int> seen(std::size_t(n) + 1, 0);
  std::vector<int32_t> pending{1};
  while (!pending.empty()) {
    int32_t i = pending.back();
    pending.pop_back();
    if (++seen[std::size_t(i)] > 1) {
      ADD_FAILURE() << "node " << i << " reached twice";
      return order;
    }
    for (int32_t child : {at(i).left, at(i).right}) {
      if (child == 0) continue;
      EXPECT_EQ(at(child).parent, i) << "child " << child;
      pending.push_back(child);
    }
  }
  for (int32_t i = 1; i <= n; ++i) EXPECT_EQ(seen[std::size_t(i)], 1) << "node " << i;
  // Left subtrees hold smaller keys, right subtrees keys not smaller.
  struct Range {
    string low, high;
  };
  std::map<int32_t, Range> ranges;
  std::function<Range(int32_t)> range = [&](int32_t i) {
    const FileNode& node = at(i);
    Range r{node.key, node.key};
    if (node.left) {
      Range l = range(node.left);
      EXPECT_LT(l.high, node.key) << "left of node " << i;
      r.low = l.low;
    }
    if (node.right) {
      Range h = range(node.right);
      EXPECT_GE(h.low, node.key) << "right of node " << i;
      r.high = h.high;
    }
    return r;
  };
  range(1);
  // The in-order walk: each record once; the ends in the header.
  std::function<void(int32_t)> walk = [&](int32_t i) {
    if (at(i).left) walk(at(i).left);
    order.push_back(at(i).record);
    if (at(i).right) walk(at(i).right);
  };
  walk(1);
  std::vector<int32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int32_t> all(std::size_t(f.count));
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(sorted, all);
  EXPECT_EQ(f.first, order.front());
  EXPECT_EQ(f.last, order.back());
  return order;
}

// The tree as the recursive rule writes it, from the entries in key order.
struct Entry {
  string key;
  int32_t record;
};
void Expected(const std::vector<Entry>& sorted, int64_t lo, int64_t hi, int32_t number,
              int32_t parent, int32_t& next, std::vector<FileNode>& out) {
  if (lo > hi) return;
  int64_t m = (lo + hi) / 2;
  while (m > lo && sorted[std::size_t(m - 2)].key == sorted[std::size_t(m - 1)].key) --m;
  int32_t left = m - 1 < lo ? 0 : ++next;
  int32_t right = m + 1 > hi ? 0 : ++next;
  const Entry& e = sorted[std::size_t(m - 1)];
  out[std::size_t(number - 1)] =
      FileNode{e.record, number, right, left, parent, int(e.key.size()), e.key};
  Expected(sorted, lo, m - 1, left, number, next, out);
  Expected(sorted, m + 1, hi, right, number, next, out);
}

enum class Keys { Distinct, FewValues, AllEqual };

std::vector<string> MakeKeys(int n, Keys kind, uint32_t seed) {
  std::vector<string> keys;
  uint32_t x = seed;
  for (int i = 0; i < n; ++i) {
    string k;
    for (int c = 0; c < 6; ++c) {
      x = x * 1664525u + 1013904223u;
      int letters = kind == Keys::Distinct ? 26 : kind == Keys::FewValues ? 2 : 1;
      k += char((c % 2 ? 'a' : 'A') + (x >> 24) % uint32_t(letters));
    }
    if (kind == Keys::FewValues) k.replace(2, 4, "    ");  // four values
    keys.push_back(k);
  }
  return keys;
}

string Stored(const string& key, const string& options) {
  if (options == " SOUNDEX") return idx::SoundexCode(key);
  if (options == " DESCENDING") {
    string out = key;
    for (char& c : out) c = char(255 - uint8_t(c));
    return out;
  }
  return key;
}

class TreeCheck : public IndexTest {
 protected:
  // Builds, reads back and checks the file of the given keys; opens it and
  // walks it both ways.
  void BuildAndCheck(const std::vector<string>& keys, const string& options) {
    data = FakeData{};
    data.keys = keys;
    data.keyWidth = 6;
    UseFake(data);
    idx::MakeIndex(FakeKey, "t" + options);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    ASSERT_NO_FATAL_FAILURE(Check(Bytes("T.IND"), keys, options));
  }
  void Check(const string& bytes, const std::vector<string>& keys, const string& options) {
    IndexImage f;
    ASSERT_NO_FATAL_FAILURE(ReadImage(bytes, f));
    const int32_t n = int32_t(keys.size());
    ASSERT_EQ(f.count, n);
    ASSERT_EQ(f.k, options == " SOUNDEX" ? 4 : 6);
    std::vector<int32_t> order = CheckTree(f);
    if (::testing::Test::HasFailure() || n == 0) return;

    std::vector<Entry> sorted;
    for (int32_t r = 1; r <= n; ++r)
      sorted.push_back({Stored(keys[std::size_t(r - 1)], options), r});
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::vector<int32_t> expectedOrder;
    for (const Entry& e : sorted) expectedOrder.push_back(e.record);
    ASSERT_EQ(order, expectedOrder);  // keys ascending, equal keys by record number

    std::vector<FileNode> tree(static_cast<std::size_t>(n));
    int32_t next = 1;
    Expected(sorted, 1, n, 1, 0, next, tree);
    for (int32_t i = 1; i <= n; ++i) {
      const FileNode& want = tree[std::size_t(i - 1)];
      const FileNode& got = f.nodes[std::size_t(i - 1)];
      ASSERT_EQ(std::make_tuple(got.record, got.right, got.left, got.parent, got.key),
                std::make_tuple(want.record, want.right, want.left, want.parent, want.key))
          << "node " << i;
    }
  }
  FakeData data;
};

TEST_F(TreeCheck, FilesOfAllSizesHoldTheTreeOfTheWritingRule) {
  const int sizes[] = {0,  1,  2,  3,  4,   5,   6,   7,   8,    9,   15,
                       16, 17, 31, 33, 100, 255, 256, 257, 1000, 3000};
  uint32_t seed = 1;
  for (const char* options : {"", " DESCENDING", " SOUNDEX"}) {
    for (Keys kind : {Keys::Distinct, Keys::FewValues, Keys::AllEqual}) {
      for (int n : sizes) {
        SCOPED_TRACE(string(options) + " kind " + std::to_string(int(kind)) + " n " +
                     std::to_string(n));
        ASSERT_NO_FATAL_FAILURE(BuildAndCheck(MakeKeys(n, kind, ++seed), options));
      }
    }
  }
}

bool tempSeen = false;
void LookForTheSortFile() {
  if (platform::FileExists(idx::kTempSortFileName)) tempSeen = true;
}

TEST_F(TreeCheck, ASortThroughTheTemporaryFileWritesTheSameTree) {
  runtime::state.registry.ScaleStep = LookForTheSortFile;
  for (Keys kind : {Keys::Distinct, Keys::FewValues}) {
    SCOPED_TRACE(int(kind));
    tempSeen = false;
    std::vector<string> keys = MakeKeys(3000, kind, 77);
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    std::size_t used = platform::kDefaultMemoryLimit - platform::MaxAvail();
    // A few kilobytes of pages: a dozen pages for three slots.
    platform::SetMemoryLimit(used + idx::kControlBytes + 12000);
    ASSERT_NO_FATAL_FAILURE(BuildAndCheck(keys, ""));
    platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
    EXPECT_TRUE(tempSeen);
  }
}

}  // namespace
}  // namespace index_test
