// Damaged data and index files end in the system's errors with their texts,
// never in a crash, a read outside a buffer or a walk without end; and no
// file stays open after them.
#include <functional>

#include "reliability/reliability_fixture.h"
#include "support/case_names.h"

namespace reliability {
namespace {

// --- Data files.

struct DamagedData {
  const char* what;
  std::vector<Field> fields;
  int rows;
  HeaderOptions header;
  std::function<void(std::string&)> damage;  // applied to the file's bytes
  uint16_t code;
  const char* textAfterName;
};

HeaderOptions With(std::function<void(HeaderOptions&)> set) {
  HeaderOptions o;
  set(o);
  return o;
}

const std::vector<Field> kThree = {
    {"CASNR", 'C', 11, 0}, {"NAME", 'C', 60, 0}, {"ZAHL", 'N', 5, 0}};

class DamagedDataFile : public ReliabilityTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DamagedDataFile, IsRefusedWithItsErrorAndNothingStaysOpen) {
  dbf::state.UseMapping = GetParam();
  const std::vector<DamagedData> cases = {
      {"record length 0", NameFields(), 3, With([](auto& o) { o.recordLength = 0; }), nullptr, 210,
       " ist keine dBASE Datei."},
      {"record length smaller than the fields", NameFields(), 3,
       With([](auto& o) { o.recordLength = 40; }), nullptr, 210, " ist keine dBASE Datei."},
      {"last field starting past the record", kThree, 3, With([](auto& o) { o.recordLength = 72; }),
       nullptr, 210, " ist keine dBASE Datei."},
      {"a field of 255 in a record of 20",
       {{"LANG", 'C', 255, 0}},
       1,
       With([](auto& o) { o.recordLength = 20; }),
       nullptr,
       210,
       " ist keine dBASE Datei."},
      {"header length past the end of the file", NameFields(), 2,
       With([](auto& o) { o.headerLength = 1000; }), [](std::string& b) { b.resize(600); }, 210,
       " ist keine dBASE Datei."},
      {"header length beyond what is read", NameFields(), 80,
       With([](auto& o) { o.headerLength = 5000; }), nullptr, 210, " ist keine dBASE Datei."},
      {"header too short for its descriptors", NameFields(), 2,
       With([](auto& o) { o.headerLength = 40; }), nullptr, 210, " ist keine dBASE Datei."},
      {"header ending inside the first 32 bytes",
       NameFields(),
       0,
       {},
       [](std::string& b) { b.resize(20); },
       210,
       " ist keine dBASE Datei."},
      {"empty file",
       NameFields(),
       0,
       {},
       [](std::string& b) { b.clear(); },
       210,
       " ist keine dBASE Datei."},
      {"record count beyond 31 bits", NameFields(), 1,
       With([](auto& o) { o.recordCount = 0x80000000LL; }), nullptr, 210,
       " ist keine dBASE Datei."},
      {"unknown version", NameFields(), 1, With([](auto& o) { o.version = 0x04; }), nullptr, 210,
       " ist keine dBASE Datei."},
  };
  for (const DamagedData& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = dbf_fixture::DbfImage(c.fields, NameRows(c.rows), c.header);
    if (c.damage) c.damage(bytes);
    Write("BAD.DBF", bytes);
    Use("BAD.DBF");
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Text(), Full("BAD.DBF") + c.textAfterName);
    EXPECT_EQ(dbf::CurrentWorkArea(), nullptr);
    EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
  }
}

TEST_P(DamagedDataFile, InvalidFieldTypeNamesFieldAndFile) {
  dbf::state.UseMapping = GetParam();
  Write("BAD.DBF", dbf_fixture::DbfImage({{"CASNR", 'C', 11, 0}, {"WERT", 'X', 4, 0}}, {}));
  Use("BAD.DBF");
  EXPECT_EQ(Code(), 211);
  EXPECT_EQ(Text(), "Field: WERT [X] in " + Full("BAD.DBF") + " is not a valid field type.");
  EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
}

// A header that claims more records than the file holds: the records that
// are there are read, the first missing one is a short read.
TEST_P(DamagedDataFile, RecordCountLargerThanTheFileEndsInUnexpectedEndOfFile) {
  dbf::state.UseMapping = GetParam();
  const std::string shortRead = "Datei:  " + Full("BAD.DBF") + "  [GetDbfRecord]";
  for (int64_t claimed : {4LL, 7LL, 1000000LL, 0x7FFFFFFFLL}) {
    SCOPED_TRACE(claimed);
    Write("BAD.DBF", dbf_fixture::DbfImage(NameFields(), NameRows(3),
                                           With([&](auto& o) { o.recordCount = claimed; })));
    Use("BAD.DBF");
    ASSERT_EQ(Code(), 0);
    EXPECT_EQ(dbf::RecCount(), claimed);
    int steps = 0;
    while (Code() == 0 && !dbf::dEOF() && steps < 10) {
      dbf::SKIP(1);
      ++steps;
    }
    EXPECT_EQ(Code(), 213);
    EXPECT_EQ(Text(), shortRead);
    EXPECT_EQ(dbf::RecNo(), 3);  // the last record that could be read
    dbf::GO(int32_t(claimed));
    EXPECT_EQ(Code(), 213);
    EXPECT_EQ(Text(), shortRead);
    dbf::CloseDatabases();
    EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
  }
}

// Records that begin past the end of the file: USE reads the first one.
TEST_P(DamagedDataFile, RecordsPastTheEndFailAtOpening) {
  dbf::state.UseMapping = GetParam();
  Write("BAD.DBF", dbf_fixture::DbfImage(NameFields(), {}, With([](auto& o) {
                                           o.recordCount = 2;
                                           o.endOfFileMark = false;
                                         })));
  Use("BAD.DBF");
  EXPECT_EQ(Code(), 213);
  EXPECT_EQ(Text(), "Datei:  " + Full("BAD.DBF") + "  [GetDbfRecord]");
  dbf::CloseDatabases();
  EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
}

INSTANTIATE_TEST_SUITE_P(MappedAndPositionedReads, DamagedDataFile, ::testing::Bool(),
                         ::testing::PrintToStringParamName());

// --- Index files.

void Long(std::string& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out += char((uint32_t(v) >> (8 * i)) & 0xFF);
}

struct Node {
  int32_t record, number, right, left, parent;
  std::string key;
};
struct IndexImage {
  uint16_t signature = 0x5431;
  int32_t first = 0, last = 0;
  int keyLength = 1;
  int32_t count = 0;
  std::vector<Node> nodes;  // node n at [n - 1]

  std::string Bytes() const {
    std::string out;
    out += char(signature & 0xFF);
    out += char(signature >> 8);
    Long(out, first);
    Long(out, last);
    out += char(keyLength);
    out += std::string(2, '\0');
    Long(out, count);
    out += std::string(4, '\0');
    out += std::string(std::size_t(keyLength), '\0');
    for (const Node& n : nodes) {
      Long(out, n.record);
      Long(out, n.number);
      Long(out, n.right);
      Long(out, n.left);
      Long(out, n.parent);
      out += char(keyLength);
      std::string key = n.key;
      key.resize(std::size_t(keyLength), ' ');
      out += key;
    }
    return out;
  }
};

// Five records with the one-letter keys C A E B D: the tree the layer builds
// for them (checked below), C at the root.
const std::vector<std::string> kKeys = {"C", "A", "E", "B", "D"};
IndexImage SoundTree() {
  IndexImage t;
  t.first = 2;
  t.last = 3;
  t.count = 5;
  t.nodes = {{1, 1, 3, 2, 0, "C"},
             {2, 2, 4, 0, 1, "A"},
             {5, 3, 5, 0, 1, "D"},
             {4, 4, 0, 0, 2, "B"},
             {3, 5, 0, 0, 3, "E"}};
  return t;
}

class DamagedIndex : public ReliabilityTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ReliabilityTest::SetUp();
    std::vector<Row> rows;
    for (const std::string& k : kKeys) rows.push_back(Row{{k, "Name " + k}});
    Write("DATA.DBF", dbf_fixture::DbfImage({{"KEY", 'C', 1, 0}, {"NAME", 'C', 20, 0}}, rows));
    const bool cached = GetParam();
    idx::state.UseMapping = cached;
    dbf::state.UseMapping = cached;
    options = cached ? "" : " NOCACHE";
  }
  void TearDown() override {
    idx::state.UseMapping = true;
    dbf::state.UseMapping = true;
    ReliabilityTest::TearDown();
  }

  // Opens the index and moves through it every way the program does, up to
  // the first error; the number of node loads shows the work stayed bounded.
  void Exercise() {
    Use("DATA.DBF");
    ASSERT_EQ(Code(), 0);
    loadsAtStart = idx::state.nodeLoads;
    idx::SET_INDEX_TO(FirstFieldKey, "DATA" + options, 1);
    if (Code() != 0) return;
    dbf::GoTop();
    for (int i = 0; i < 50 && Code() == 0 && !dbf::dEOF(); ++i) dbf::SKIP(1);
    for (int i = 0; i < 50 && Code() == 0 && !dbf::CurrentWorkArea()->AtBof; ++i) dbf::SKIP(-1);
    for (const std::string& k : kKeys) {
      if (Code() == 0) idx::FIND(k);
    }
  }
  uint64_t Loads() const { return idx::state.nodeLoads - loadsAtStart; }

  std::string options;
  uint64_t loadsAtStart = 0;
};

TEST_P(DamagedIndex, SoundTreeIsTheOneTheLayerBuilds) {
  Use("DATA.DBF");
  idx::Index_On(FirstFieldKey, "BUILT");
  ASSERT_EQ(Code(), 0);
  dbf::CloseDatabases();
  EXPECT_EQ(Bytes("BUILT.IND"), SoundTree().Bytes());
  Write("DATA.IND", SoundTree().Bytes());
  Exercise();
  EXPECT_EQ(Code(), 0);
  EXPECT_TRUE(idx::state.Found);
}

const std::string kDeleteHint =
    cp437("\r\nDie Indexdateien löschen: der nächste Start erstellt sie neu.").str();
const std::string kCut = cp437(
                             "Beschädigte Indexdatei. \r\nDie Länge der Datei passt nicht zu "
                             "ihrem Kopf: @") +
                         kDeleteHint;

struct IndexDamage {
  const char* what;
  std::function<void(IndexImage&)> damage;
  uint16_t code;
  std::string text;  // "@" stands for the index file's full name
};

TEST_P(DamagedIndex, EndsInItsErrorAfterABoundedWalk) {
  const std::string links = cp437("Beschädigte Indexdatei. ") + std::string("\r\n") +
                            cp437("Ungültige Verknüpfung der Knoten in @") + kDeleteHint;
  const std::vector<IndexDamage> cases = {
      {"node number field names another node", [](auto& t) { t.nodes[1].number = 4; }, 222, links},
      {"root says it is node 2", [](auto& t) { t.nodes[0].number = 2; }, 222, links},
      {"child link past the node count", [](auto& t) { t.nodes[0].right = 99; }, 222, links},
      {"negative child link", [](auto& t) { t.nodes[1].right = -3; }, 222, links},
      {"child whose parent link names another node", [](auto& t) { t.nodes[3].parent = 3; }, 222,
       links},
      {"root with a parent", [](auto& t) { t.nodes[0].parent = 3; }, 222, links},
      {"leaf linking back to the root", [](auto& t) { t.nodes[4].right = 1; }, 222, links},
      {"two nodes as each other's child",
       [](auto& t) {
         t.nodes[1].right = 4;
         t.nodes[3].left = 2;
       },
       222, links},
      {"record number past the record count", [](auto& t) { t.nodes[2].record = 77; }, 222, links},
      {"record number 0 in a full index", [](auto& t) { t.nodes[3].record = 0; }, 222, links},
      // A left child whose key is greater than its parent's: stepping back
      // from either leads to the other, until the walk passes the node count.
      {"left child with a greater key",
       [](auto& t) {
         t.nodes[3] = {4, 4, 0, 0, 2, "B"};
         t.nodes[1] = {2, 2, 4, 0, 1, "A"};
         t.nodes[2] = {5, 3, 0, 5, 1, "D"};
         t.nodes[4] = {3, 5, 0, 0, 3, "Z"};
       },
       222, links},
      {"key length beyond the node buffers", [](auto& t) { t.keyLength = 101; }, 222, links},
      {"record count one short", [](auto& t) { t.count = 4; }, 222,
       cp437("Beschädigte Indexdatei. ") + std::string("\r\n") +
           cp437("Unstimmigkeit beim Datensatz-Zählen zwischen @ und ") + "%"},
      {"wrong signature", [](auto& t) { t.signature = 0x5432; }, 223, "Inkorrekte Indexversion: @"},
      {"nodes missing at the end", [](auto& t) { t.nodes.resize(2); }, 222, kCut},
      {"header only", [](auto& t) { t.nodes.clear(); }, 222, kCut},
      {"a node more than the header counts",
       [](auto& t) {
         t.nodes.push_back({5, 6, 0, 0, 5, "F"});
       },
       222, kCut},
      {"first record past the record count", [](auto& t) { t.first = 6; }, 222, links},
      {"last record 0 in a full index", [](auto& t) { t.last = 0; }, 222, links},
  };
  for (const IndexDamage& c : cases) {
    SCOPED_TRACE(c.what);
    IndexImage image = SoundTree();
    c.damage(image);
    Write("DATA.IND", image.Bytes());
    Exercise();
    std::string expected = c.text;
    expected.replace(expected.find('@'), 1, Full("DATA.IND"));
    if (auto p = expected.find('%'); p != std::string::npos) {
      expected.replace(p, 1, Full("DATA.DBF"));
    }
    EXPECT_EQ(Code(), c.code);
    EXPECT_EQ(Text(), expected);
    EXPECT_LT(Loads(), 2000u);
    dbf::CloseDatabases();
    EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
  }
}

// Files cut short before the header is complete, and the length of a sound
// file that has lost its header to zeros.
TEST_P(DamagedIndex, ShortOrZeroedFileFailsAtOpeningAsDamaged) {
  const std::string sound = SoundTree().Bytes();
  for (const std::string& file : {sound.substr(0, 0), sound.substr(0, 1), sound.substr(0, 20),
                                  std::string(sound.size(), '\0')}) {
    SCOPED_TRACE(file.size());
    Write("DATA.IND", file);
    Exercise();
    EXPECT_EQ(Code(), 222);
    std::string expected = kCut;
    expected.replace(expected.find('@'), 1, Full("DATA.IND"));
    EXPECT_EQ(Text(), expected);
    EXPECT_EQ(idx::Control(1), nullptr);
    dbf::CloseDatabases();
    EXPECT_EQ(OpenDescriptors(), descriptorsAtStart);
  }
}

INSTANTIATE_TEST_SUITE_P(CacheAndPositionedReads, DamagedIndex, ::testing::Bool(),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace reliability
