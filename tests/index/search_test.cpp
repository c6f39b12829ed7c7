// FIND and the navigation hooks on the master index.
#include <algorithm>
#include <numeric>

#include "index_fixture.h"
#include "runtime/runtime.h"

namespace index_test {
namespace {

using std::string;

class SearchTest : public IndexTest {
 protected:
  void Open(std::vector<string> keys, const string& options = "") {
    data.keys = std::move(keys);
    UseFake(data);
    idx::Index_On(FakeKey, "t" + options);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    ASSERT_TRUE(idx::IndexActive());
  }
  // The walk from the first key to the end, as record numbers.
  std::vector<int32_t> Forward() {
    std::vector<int32_t> out{idx::IndexFirst()};
    for (std::size_t i = 0; i <= data.keys.size(); ++i) {
      int32_t r = idx::IndexNext();
      if (idx::IndexEof()) break;
      out.push_back(r);
    }
    return out;
  }
  std::vector<int32_t> Backward() {
    std::vector<int32_t> out{idx::IndexLast()};
    for (std::size_t i = 0; i <= data.keys.size(); ++i) {
      int32_t r = idx::IndexPrev();
      if (idx::Control(1)->bofFlag) break;
      out.push_back(r);
    }
    return out;
  }
  FakeData data;
};

const std::vector<string> kFruit = {"BANAN", "APFEL", "BIRNE", "APFEL",
                                    "BANAN", "KIWI ", "APRIK", "BANAN"};

struct FindCase {
  const char* key;
  std::vector<int32_t> hidden;
  int32_t record;  // 0: not found
};

TEST_F(SearchTest, FindLandsOnTheFirstVisibleEntryWithThePrefix) {
  Open(kFruit);
  const std::vector<FindCase> cases = {
      {"AP", {}, 2},        {"APR", {}, 7},
      {"BANAN", {}, 1},     {"BANANE", {}, 1},
      {"B", {}, 1},         {"KIWI XYZ", {}, 6},
      {"A", {}, 2},         {"C", {}, 0},
      {"Z", {}, 0},         {"0", {}, 0},
      {"APFEL", {2}, 4},    {"BANAN", {1, 5}, 8},
      {"BA", {1, 5, 8}, 0}, {"BANAN", {1, 5, 8}, 0},
      {"B", {1, 5, 8}, 3},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(string(c.key) + " hidden " + std::to_string(c.hidden.size()));
    std::fill(data.hidden.begin(), data.hidden.end(), false);
    for (int32_t h : c.hidden) data.hidden[std::size_t(h - 1)] = true;
    idx::FIND(c.key);
    EXPECT_EQ(runtime::state.errors.ErrorCode, 0);
    EXPECT_EQ(idx::state.Found, c.record != 0);
    if (c.record != 0) {
      EXPECT_EQ(data.recNo, c.record);
      EXPECT_EQ(idx::SavedKey(1), data.keys[std::size_t(c.record - 1)]);
      EXPECT_FALSE(idx::IndexEof());
    } else {
      EXPECT_EQ(data.recNo, 9);  // end of file
      EXPECT_TRUE(idx::IndexEof());
      EXPECT_EQ(idx::NodeNumber(*idx::Control(1)->currentNode), idx::kEndNode);
      // A step back from the end lands on the last key.
      EXPECT_EQ(idx::IndexPrev(), 6);
      EXPECT_FALSE(idx::IndexEof());
    }
  }
}

TEST_F(SearchTest, APrefixMatchedLowInTheTreeMovesBackToItsFirstEntry) {
  // Sorted AA AB AC AD AE AF AG BA BB: the root holds "AE", where "A" first
  // matches; "AD", "AG" and "B" match lower down.
  Open({"AG", "AF", "AE", "AD", "AC", "AB", "AA", "BA", "BB"});
  struct Case {
    const char* key;
    int32_t record;
  };
  for (Case c : std::initializer_list<Case>{
           {"A", 7}, {"AD", 4}, {"AG", 1}, {"B", 8}, {"BB", 9}, {"AAA", 7}}) {
    SCOPED_TRACE(c.key);
    idx::FIND(c.key);
    EXPECT_TRUE(idx::state.Found);
    EXPECT_EQ(data.recNo, c.record);
  }
}

TEST_F(SearchTest, EqualKeysAreFoundAndWalkedInRecordNumberOrder) {
  std::vector<string> keys(40, "SAME");
  for (int i = 0; i < 40; i += 3) keys[std::size_t(i)] = "LESS";
  Open(keys);
  idx::FIND("SAME");
  ASSERT_TRUE(idx::state.Found);
  EXPECT_EQ(data.recNo, 2);
  idx::FIND("LESS");
  EXPECT_EQ(data.recNo, 1);
  std::vector<int32_t> expected;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 40; ++i) {
      if ((i % 3 == 0) == (pass == 0)) expected.push_back(i + 1);
    }
  }
  EXPECT_EQ(Forward(), expected);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(Backward(), expected);
}

TEST_F(SearchTest, AnEmptyKeyOrAnEmptyFileMovesNothing) {
  Open(kFruit);
  idx::FIND("KIWI");
  ASSERT_EQ(data.recNo, 6);
  const idx::NodeBuffer* before = idx::Control(1)->currentNode;
  int32_t node = idx::NodeNumber(*before);
  int64_t gos = data.gos;
  idx::FIND("");
  EXPECT_FALSE(idx::state.Found);
  EXPECT_EQ(data.recNo, 6);
  EXPECT_EQ(data.gos, gos);
  EXPECT_EQ(idx::NodeNumber(*idx::Control(1)->currentNode), node);

  FakeData empty;
  empty.keyWidth = 5;
  UseFake(empty);
  idx::Index_On(FakeKey, "e");
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  gos = empty.gos;
  idx::FIND("KIWI");
  EXPECT_FALSE(idx::state.Found);
  EXPECT_EQ(empty.recNo, 0);
  EXPECT_EQ(empty.gos, gos);
  EXPECT_EQ(idx::IndexFirst(), 0);
  EXPECT_TRUE(idx::Control(1)->bofFlag && idx::IndexEof());
  EXPECT_EQ(idx::IndexNext(), 0);
  EXPECT_EQ(idx::IndexPrev(), 0);
}

TEST_F(SearchTest, NextAndPrevStopAtTheEnds) {
  Open(kFruit);
  EXPECT_EQ(idx::IndexLast(), 6);
  EXPECT_EQ(idx::IndexNext(), 6);
  EXPECT_TRUE(idx::IndexEof());
  EXPECT_EQ(idx::IndexNext(), 6);
  EXPECT_EQ(idx::IndexPrev(), 3);
  EXPECT_FALSE(idx::IndexEof());
  EXPECT_EQ(idx::IndexFirst(), 2);
  EXPECT_EQ(idx::IndexPrev(), 2);
  EXPECT_TRUE(idx::Control(1)->bofFlag);
  EXPECT_EQ(idx::IndexNext(), 4);
  EXPECT_FALSE(idx::Control(1)->bofFlag);
}

// Record numbers in the order of (key, record number).
std::vector<int32_t> Sorted(const std::vector<string>& keys, bool descending) {
  std::vector<int32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const string& ka = keys[std::size_t(a - 1)];
    const string& kb = keys[std::size_t(b - 1)];
    return descending ? ka > kb : ka < kb;
  });
  return order;
}

TEST_F(SearchTest, WalksAgreeWithASortAscendingAndDescending) {
  std::vector<string> keys;
  uint32_t x = 7;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1664525u + 1013904223u;
    keys.push_back(string(1, char('A' + (x >> 24) % 20)) + char('a' + (x >> 16) % 7));
  }
  for (bool descending : {false, true}) {
    SCOPED_TRACE(descending);
    Open(keys, descending ? " descending" : "");
    std::vector<int32_t> expected = Sorted(keys, descending);
    EXPECT_EQ(Forward(), expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Backward(), expected);
    // FIND takes the key as the key function gives it.
    idx::FIND("Kc");
    ASSERT_TRUE(idx::state.Found);
    EXPECT_EQ(data.keys[std::size_t(data.recNo - 1)], "Kc");
    std::vector<int32_t> withKc;
    for (int32_t r : Sorted(keys, descending)) {
      if (keys[std::size_t(r - 1)] == "Kc") withKc.push_back(r);
    }
    EXPECT_EQ(data.recNo, withKc.front());
  }
}

TEST_F(SearchTest, SoundexSearchesBySound) {
  for (const char* options : {" SOUNDEX", " SOUNDEX DESCENDING"}) {
    SCOPED_TRACE(options);
    Open({"Lee     ", "Rupert  ", "Ashcraft", "Robert  ", "Tymczak "}, options);
    EXPECT_EQ(idx::Control(1)->keyLength, 4);
    idx::FIND("Robert");  // R163, as Rupert
    ASSERT_TRUE(idx::state.Found);
    EXPECT_EQ(data.recNo, 2);
    EXPECT_EQ(idx::SavedKey(1), "R163");
    idx::FIND("Ashcroft");
    EXPECT_EQ(data.recNo, 3);
    idx::FIND("Tims");
    EXPECT_FALSE(idx::state.Found);
  }
}

TEST_F(SearchTest, FindWithoutDataFileOrMasterIndex) {
  Open(kFruit);
  idx::CloseIndexes();
  uint16_t code = Quietly([] { idx::FIND("AP"); });
  EXPECT_EQ(code, 221);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Indexdatei nicht geöffnet. beim Suchen von \"AP\" in /work/FAKE.DBF [FIND]"));
  code = Quietly([] { idx::IndexFirst(); });
  EXPECT_EQ(code, 221);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Indexdatei nicht geöffnet. [GoTop/FindFirstRec]"));
  code = Quietly([] { idx::IndexLast(); });
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Indexdatei nicht geöffnet. [GoBottom/FindLastRec]"));
  data.open = false;
  code = Quietly([] { idx::FIND("AP"); });
  EXPECT_EQ(code, 215);
  EXPECT_EQ(runtime::state.errors.ErrorText, "[FIND]");
}

TEST_F(SearchTest, SyncPutsTheIndexOnTheEntryOfTheCurrentRecord) {
  Open(kFruit);
  for (int32_t r : {5, 8, 1, 4, 6}) {
    data.recNo = r;
    idx::IndexSync();
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
    EXPECT_EQ(idx::NodeRecord(*idx::Control(1)->currentNode), r);
  }
  data.recNo = 5;
  idx::IndexSync();
  EXPECT_EQ(idx::IndexNext(), 8);
  data.recNo = 9;  // end of file
  idx::IndexSync();
  EXPECT_TRUE(idx::IndexEof());
  EXPECT_EQ(idx::IndexPrev(), 6);
}

TEST_F(SearchTest, SyncReportsAKeyOrAnEntryThatIsNotInTheIndex) {
  Open({"AAAAA", "BBBBB", "CCCCC"});
  const string name = Path("T.IND");
  data.keys[1] = "ZZ   ";  // a key the index does not hold
  data.recNo = 2;
  EXPECT_EQ(Quietly([] { idx::IndexSync(); }), 212);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Schlüssel: \"ZZ\" nicht in Indexdatei: ") + name + ". [GO]");
  data.keys[1] = "AAAAA";  // the key of another entry
  EXPECT_EQ(Quietly([] { idx::IndexSync(); }), 212);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Datensatz mit Schlüssel: \"AAAAA\" nicht in Indexdatei: ") + name + ". [GO]");
  data.keys[1] = "CCCCC";  // the key of the last entry: the walk ends there
  EXPECT_EQ(Quietly([] { idx::IndexSync(); }), 212);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Datensatz mit Schlüssel: \"CCCCC\" nicht in Indexdatei: ") + name + ". [GO]");
  data.keys[1] = "AAA";
  EXPECT_EQ(Quietly([] { idx::IndexSync(); }), 216);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.\r\n"
                  "Erwartete Schlüssellänge=   5\r\nSchlüssel= [AAA] ") +
                name + " [GO]");
  EXPECT_EQ(Quietly([] { idx::SaveKeys(); }), 216);
  EXPECT_EQ(runtime::state.errors.ErrorText.substr(runtime::state.errors.ErrorText.size() - 17),
            " [REPLACE/APPEND]");
}

// The first and the last key are the leftmost and the rightmost entry even
// where a search for the lowest or highest possible key would stop early: an
// empty key (K = 0) matches everything, and a highest key of bytes FFh only
// leads back to the first of its equal keys.
TEST_F(SearchTest, FirstAndLastAreTheEndsOfTheWalkWhateverTheKeysHold) {
  struct Case {
    const char* name;
    std::vector<string> keys;
    const char* options;
    string missing;  // a key FIND does not find ("": every key matches)
  };
  const string ff("\xFF\xFF"), zero("\0\0", 2);
  const std::vector<Case> cases = {
      {"empty keys", {"", "", "", "", ""}, "", ""},
      {"highest key of bytes FFh", {ff, "AB", ff, ff, "AC"}, "", "\xFF\x01"},
      {"lowest key of bytes 00h", {"AB", zero, zero, "AC"}, "", "\xFF"},
      {"descending, lowest key of bytes 00h",
       {zero, "AB", zero, zero},
       " DESCENDING",
       string("\0\x01", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.keys, c.options);
    std::vector<int32_t> expected = Sorted(c.keys, *c.options != 0);
    EXPECT_EQ(Forward(), expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Backward(), expected);
    // Back from the end of file after a failed FIND: the last entry.
    if (!c.missing.empty()) {
      idx::FIND(c.missing);
      EXPECT_FALSE(idx::state.Found);
      EXPECT_EQ(idx::IndexPrev(), expected.front());
    }
    // The entry of every record is found again among its equal keys.
    for (int32_t r = 1; r <= int32_t(c.keys.size()); ++r) {
      data.recNo = r;
      idx::IndexSync();
      ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
      EXPECT_EQ(idx::NodeRecord(*idx::Control(1)->currentNode), r);
    }
  }
}

// IndexFirst, IndexLast and IndexSync search the tree as FIND does, and like
// FIND they start by clearing an error left from before.
TEST_F(SearchTest, TheSearchingHooksStartWithTheErrorCleared) {
  Open(kFruit);
  struct Case {
    const char* name;
    void (*hook)();
    int32_t node;  // the record the index stands on afterwards
  };
  for (Case c : std::initializer_list<Case>{{"IndexFirst", [] { idx::IndexFirst(); }, 2},
                                            {"IndexLast", [] { idx::IndexLast(); }, 6},
                                            {"IndexSync",
                                             [] {
                                               fake->recNo = 5;
                                               idx::IndexSync();
                                             },
                                             5}}) {
    SCOPED_TRACE(c.name);
    runtime::state.errors.ErrorCode = 99;
    c.hook();
    EXPECT_EQ(runtime::state.errors.ErrorCode, 0);
    EXPECT_EQ(idx::NodeRecord(*idx::Control(1)->currentNode), c.node);
  }
}

// FIND and IndexSync against a plain model: the records sorted by (key,
// record number), searched by prefix, with some records hidden.
TEST_F(SearchTest, RandomPrefixesAgreeWithAModel) {
  std::vector<string> keys;
  uint32_t x = 2024;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  };
  for (int i = 0; i < 2000; ++i) {
    string k;
    for (int c = 0; c < 3; ++c) k += char('a' + next() % 4);
    keys.push_back(k);
  }
  Open(keys);
  for (std::size_t i = 0; i < keys.size(); ++i) data.hidden[i] = next() % 5 == 0;
  std::vector<int32_t> order = Sorted(keys, false);
  for (int trial = 0; trial < 400; ++trial) {
    string prefix;
    int length = 1 + int(next() % 4);
    for (int c = 0; c < length; ++c) prefix += char('a' + next() % 5);
    int32_t expected = 0;
    string cut = prefix.substr(0, 3);
    for (int32_t r : order) {
      if (keys[std::size_t(r - 1)].compare(0, cut.size(), cut) == 0 &&
          !data.hidden[std::size_t(r - 1)]) {
        expected = r;
        break;
      }
    }
    SCOPED_TRACE(prefix);
    idx::FIND(prefix);
    ASSERT_EQ(idx::state.Found, expected != 0);
    ASSERT_EQ(data.recNo, expected != 0 ? expected : 2001);
  }
  for (int trial = 0; trial < 200; ++trial) {
    std::size_t at = next() % order.size();
    data.recNo = order[at];
    idx::IndexSync();
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
    if (at + 1 < order.size()) {
      ASSERT_EQ(idx::IndexNext(), order[at + 1]);
    }
  }
}

}  // namespace
}  // namespace index_test
