// The bytes of built index files, written out here field by field, and files
// of other shapes (as another writer may lay them out) read back.
#include "index_fixture.h"
#include "runtime/runtime.h"

namespace index_test {
namespace {

using std::string;

struct FileCase {
  const char* name;
  std::vector<string> keys;
  int keyWidth;
  const char* options;
  string expected;
};

string Nodes(std::initializer_list<string> nodes) {
  string out;
  for (const string& n : nodes) out += n;
  return out;
}

std::vector<FileCase> FileCases() {
  const string z3(3, '\0');
  return {
      {"empty", {}, 3, "", HeaderRecord(0, 0, 3, 0) + NodeRecord(0, 1, 0, 0, 0, z3)},
      {"one", {"ABC"}, 3, "", HeaderRecord(1, 1, 3, 1) + NodeRecord(1, 1, 0, 0, 0, "ABC")},
      {"two in order",
       {"AAA", "BBB"},
       3,
       "",
       HeaderRecord(1, 2, 3, 2) + NodeRecord(1, 1, 2, 0, 0, "AAA") +
           NodeRecord(2, 2, 0, 0, 1, "BBB")},
      {"two reversed",
       {"BBB", "AAA"},
       3,
       "",
       HeaderRecord(2, 1, 3, 2) + NodeRecord(2, 1, 2, 0, 0, "AAA") +
           NodeRecord(1, 2, 0, 0, 1, "BBB")},
      {"three equal keys chain to the right",
       {"X", "X", "X"},
       1,
       "",
       HeaderRecord(1, 3, 1, 3) + NodeRecord(1, 1, 2, 0, 0, "X") + NodeRecord(2, 2, 3, 0, 1, "X") +
           NodeRecord(3, 3, 0, 0, 2, "X")},
      {"B A C",
       {"B", "A", "C"},
       1,
       "",
       HeaderRecord(2, 3, 1, 3) + NodeRecord(1, 1, 3, 2, 0, "B") + NodeRecord(2, 2, 0, 0, 1, "A") +
           NodeRecord(3, 3, 0, 0, 1, "C")},
      {"seven: left subtree numbered before the right one",
       {"D", "B", "F", "A", "C", "E", "G"},
       1,
       "",
       HeaderRecord(4, 7, 1, 7) +
           Nodes({NodeRecord(1, 1, 3, 2, 0, "D"), NodeRecord(2, 2, 5, 4, 1, "B"),
                  NodeRecord(3, 3, 7, 6, 1, "F"), NodeRecord(4, 4, 0, 0, 2, "A"),
                  NodeRecord(5, 5, 0, 0, 2, "C"), NodeRecord(6, 6, 0, 0, 3, "E"),
                  NodeRecord(7, 7, 0, 0, 3, "G")})},
      {"run of equal keys moves the root to its first entry",
       {"B", "A", "B", "B", "C"},
       1,
       "",
       // Sorted: A(2) B(1) B(3) B(4) C(5); the middle (position 3) moves back
       // to position 2; the B B C on its right become a chain.
       HeaderRecord(2, 5, 1, 5) +
           Nodes({NodeRecord(1, 1, 3, 2, 0, "B"), NodeRecord(2, 2, 0, 0, 1, "A"),
                  NodeRecord(3, 3, 4, 0, 1, "B"), NodeRecord(4, 4, 5, 0, 3, "B"),
                  NodeRecord(5, 5, 0, 0, 4, "C")})},
      {"descending stores complements",
       {"B", "A", "C"},
       1,
       " DESCENDING",
       // Complements: B BDh, A BEh, C BCh; sorted C(3) B(1) A(2).
       HeaderRecord(3, 2, 1, 3) + NodeRecord(1, 1, 3, 2, 0, "\xBD") +
           NodeRecord(3, 2, 0, 0, 1, "\xBC") + NodeRecord(2, 3, 0, 0, 1, "\xBE")},
      {"soundex stores four-character codes",
       {"Robert  ", "Lee     ", "Ashcraft"},
       8,
       " soundex",
       // R163, L000, A226; sorted A226(3) L000(2) R163(1).
       HeaderRecord(3, 1, 4, 3) + NodeRecord(2, 1, 3, 2, 0, "L000") +
           NodeRecord(3, 2, 0, 0, 1, "A226") + NodeRecord(1, 3, 0, 0, 1, "R163")},
  };
}

class BuiltFile : public IndexTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BuiltFile, HasExactlyTheBytesOfTheFormat) {
  const FileCase& c = GetParam();
  FakeData data;
  data.keys = c.keys;
  data.keyWidth = c.keyWidth;
  UseFake(data);
  idx::MakeIndex(FakeKey, string("t") + c.options);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  string bytes = Bytes("T.IND");
  EXPECT_EQ(bytes, c.expected);
  EXPECT_FALSE(platform::FileExists(Path(idx::kTempSortFileName)));
}

INSTANTIATE_TEST_SUITE_P(Index, BuiltFile, ::testing::ValuesIn(FileCases()), [](const auto& info) {
  string n;
  for (char ch : string(info.param.name)) n += isalnum(ch) ? ch : '_';
  return n;
});

TEST_F(IndexTest, BuildKeepsTheDataFilePositionAndItsRecordCountInTheHeader) {
  FakeData data;
  data.keys = {"C", "A", "B", "A"};
  UseFake(data);
  data.recNo = 3;
  idx::MakeIndex(FakeKey, "T");
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  EXPECT_EQ(data.recNo, 3);
  string bytes = Bytes("T.IND");
  ASSERT_EQ(bytes.size(), 5u * 22u);  // (N + 1) records of K + 21
  EXPECT_EQ(bytes.substr(0, 22), HeaderRecord(2, 1, 1, 4));
}

// Written as another program may write it: a degenerate tree (every key to
// the right of the one before), numbered from the bottom, with garbage in
// every unused byte. Keys 1..5 are "A".."E" on records 5..1.
string ChainFile() {
  string header = HeaderRecord(5, 1, 1, 5);
  header[11] = '\x77';
  header[12] = '\x66';
  for (int i = 17; i < 22; ++i) header[std::size_t(i)] = '\x55';
  // Node 1 is the root "A" (record 5); node n + 1 holds the next key.
  string out = header;
  for (int n = 1; n <= 5; ++n) {
    int32_t right = n < 5 ? n + 1 : 0;
    out += NodeRecord(6 - n, n, right, 0, n - 1, string(1, char('A' + n - 1)));
  }
  return out;
}

TEST_F(IndexTest, ReadsAFileOfAnotherShapeAndIgnoresUnusedBytes) {
  FakeData data;
  data.keys = {"E", "D", "C", "B", "A"};
  UseFake(data);
  Write("CHAIN.IND", ChainFile());
  idx::SET_INDEX_TO(FakeKey, "chain", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  EXPECT_EQ(data.recNo, 5);  // the lowest key
  std::vector<int32_t> order{idx::IndexFirst()};
  for (int i = 0; i < 6; ++i) {
    int32_t r = idx::IndexNext();
    if (idx::IndexEof()) break;
    order.push_back(r);
  }
  EXPECT_EQ(order, (std::vector<int32_t>{5, 4, 3, 2, 1}));
  idx::FIND("D");
  EXPECT_TRUE(idx::state.Found);
  EXPECT_EQ(data.recNo, 2);
  EXPECT_EQ(idx::IndexPrev(), 3);
}

}  // namespace
}  // namespace index_test
