// Damaged index files: links outside the tree, circles, parent links that
// disagree, keys out of order. Every one ends in an error after a bounded
// number of node loads; none hangs or reads outside its buffers.
#include <functional>
#include <tuple>

#include "index_fixture.h"
#include "runtime/runtime.h"

namespace index_test {
namespace {

using std::string;

// What a damaged file is found to be: its links or its length.
enum class Damage { Links, Length };

struct DamagedCase {
  const char* name;
  string file;
  Damage damage;
};

// Three records "M", "C", "X"; a sound tree would be 1 "M" with left 2 "C"
// and right 3 "X".
string File(std::initializer_list<string> nodes, int32_t first = 2, int32_t last = 3) {
  string out = HeaderRecord(first, last, 1, 3);
  for (const string& n : nodes) out += n;
  return out;
}

std::vector<DamagedCase> Cases() {
  return {
      {"link past the node count",
       File({NodeRecord(1, 1, 7, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X")}),
       Damage::Links},
      {"negative link",
       File({NodeRecord(1, 1, 3, -5, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X")}),
       Damage::Links},
      {"circle of left links",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 3, 1, "C"),
             NodeRecord(3, 3, 0, 2, 2, "X")}),
       Damage::Links},
      {"root as its own child",
       File({NodeRecord(1, 1, 1, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X")}),
       Damage::Links},
      {"parent link disagrees",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 3, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X")}),
       Damage::Links},
      {"parents in a circle",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 3, "C"),
             NodeRecord(3, 3, 2, 0, 2, "X")}),
       Damage::Links},
      {"node number field wrong",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 5, 0, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X")}),
       Damage::Links},
      {"record number past the count",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(9, 2, 0, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X")}),
       Damage::Links},
      // Keys out of order make the successor of "B" the "C" before it, and
      // the walk forward would go round C, B, C, B... for ever.
      {"keys out of order",
       File({NodeRecord(1, 1, 0, 2, 0, "M"), NodeRecord(2, 2, 3, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 2, "B")},
            2, 1),
       Damage::Links},
      {"key length beyond the node buffers",
       [] {
         string f = File({NodeRecord(1, 1, 3, 2, 0, "M")});
         f[10] = char(200);
         f.resize(4 * (200 + 21), 'x');
         return f;
       }(),
       Damage::Links},
      {"header record of first and last past the count",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X")},
            2, 4),
       Damage::Links},
      // What a power failure leaves of a file whose blocks were never
      // written: zeros, at the right length or cut short.
      {"last node zeroed at the right length",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C"), string(22, '\0')}),
       Damage::Links},
      {"every node zeroed at the right length", File({string(3 * 22, '\0')}), Damage::Links},
      {"file shorter than its nodes",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C")}), Damage::Length},
      {"file cut inside a node",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X").substr(0, 5)}),
       Damage::Length},
      {"file longer than its nodes",
       File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C"),
             NodeRecord(3, 3, 0, 0, 1, "X"), "\x01"}),
       Damage::Length},
      {"header only", File({}), Damage::Length},
      {"empty file", "", Damage::Length},
      {"header cut short", File({}).substr(0, 12), Damage::Length},
      {"every byte zeroed", string(4 * 22, '\0'), Damage::Length},
  };
}

struct Variant {
  const char* options;
  bool mapping;
};

class DamagedFile : public IndexTest,
                    public ::testing::WithParamInterface<std::tuple<DamagedCase, Variant>> {
 protected:
  void TearDown() override {
    idx::state.UseMapping = true;
    IndexTest::TearDown();
  }
};

TEST_P(DamagedFile, EndsInAnErrorWithinABoundedNumberOfNodeLoads) {
  const auto& [c, variant] = GetParam();
  idx::state.UseMapping = variant.mapping;
  FakeData data;
  data.keys = {"M", "C", "X"};
  UseFake(data);
  Write("BAD.IND", c.file);
  runtime::state.errors.HaltOnError = false;

  // Every operation on the tree, each until the first error.
  std::vector<std::function<void()>> script = {
      [&] { idx::SET_INDEX_TO(FakeKey, "bad" + string(variant.options), 1); },
      [] { idx::FIND("Z"); },
      [] { idx::FIND("A"); },
      [] { idx::FIND("C"); },
      [] { idx::IndexFirst(); },
      [] {
        for (int i = 0; i < 50 && runtime::state.errors.ErrorCode == 0; ++i) idx::IndexNext();
      },
      [] { idx::IndexLast(); },
      [] {
        for (int i = 0; i < 50 && runtime::state.errors.ErrorCode == 0; ++i) idx::IndexPrev();
      },
  };
  uint64_t loads = idx::state.nodeLoads;
  uint16_t code = 0;
  for (auto& step : script) {
    runtime::state.errors.ErrorCode = 0;
    step();
    code = runtime::state.errors.ErrorCode;
    if (code != 0 || !idx::IndexActive()) break;
  }
  EXPECT_EQ(code, 222);
  const string what = c.damage == Damage::Links
                          ? cp437("Ungültige Verknüpfung der Knoten in ").str()
                          : cp437("Die Länge der Datei passt nicht zu ihrem Kopf: ").str();
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Beschädigte Indexdatei. \r\n") + what + Path("BAD.IND") + kDeleteHint);
  EXPECT_LT(idx::state.nodeLoads - loads, 200u);
}

INSTANTIATE_TEST_SUITE_P(Index, DamagedFile,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::Values(Variant{"", true},
                                                              Variant{" NOCACHE", false})),
                         [](const auto& info) {
                           string n;
                           for (char ch : string(std::get<0>(info.param).name))
                             n += isalnum(ch) ? ch : '_';
                           return n +
                                  (std::get<1>(info.param).mapping ? "_cached" : "_nocache_reads");
                         });

TEST_F(IndexTest, ADamagedTreeFoundDuringSyncIsReportedToo) {
  FakeData data;
  data.keys = {"M", "C", "X"};
  UseFake(data);
  Write("BAD.IND", File({NodeRecord(1, 1, 3, 2, 0, "M"), NodeRecord(2, 2, 0, 0, 1, "C"),
                         NodeRecord(3, 3, 0, 2, 1, "X")}));
  runtime::state.errors.HaltOnError = false;
  idx::SET_INDEX_TO(FakeKey, "bad", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);  // the path to the first key is sound
  data.recNo = 3;
  idx::IndexSync();  // node 3 has node 2 as a left child, which names node 1
  EXPECT_EQ(runtime::state.errors.ErrorCode, 222);
}

}  // namespace
}  // namespace index_test
