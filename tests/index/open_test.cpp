// Opening and closing index files: option words, the checks at open with
// their codes and texts, positioning at open, the node cache and closing.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "index_fixture.h"
#include "runtime/runtime.h"

namespace index_test {
namespace {

using std::string;

class OpenTest : public IndexTest {
 protected:
  void Build(std::vector<string> keys, const string& name = "T") {
    data.keys = std::move(keys);
    UseFake(data);
    idx::MakeIndex(FakeKey, name);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  }
  FakeData data;
};

std::string WrongLengthKey() {
  return "TOO LONG";
}

TEST_F(OpenTest, OptionWordsAreRecognisedInAnyCaseAndOrder) {
  Build({"b", "a", "c"});
  struct Case {
    const char* name;
    bool cache, soundex, descending;
  };
  // The file holds plain keys; the options only change how keys are made,
  // so every opening here uses a key function of the right length.
  for (Case c : std::initializer_list<Case>{{"t", true, false, false},
                                            {"t nocache", false, false, false},
                                            {"t DESCENDING noCache", false, false, true},
                                            {"t Descending", true, false, true}}) {
    SCOPED_TRACE(c.name);
    idx::SET_INDEX_TO(FakeKey, c.name, 1);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    idx::IndexControl* ctl = idx::Control(1);
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(idx::state.areas[1].nodeCache.get() != nullptr, c.cache);
    EXPECT_EQ(ctl->soundex, c.soundex);
    EXPECT_EQ(ctl->descending, c.descending);
    EXPECT_EQ(idx::IndexFileName(1), Path("T.IND"));
  }
  idx::SET_INDEX_TO(FakeKey, "   ", 1);
  EXPECT_EQ(runtime::state.errors.ErrorCode, 0);
  EXPECT_EQ(idx::Control(1), nullptr);
  EXPECT_EQ(idx::IndexFileName(1), "");
  EXPECT_EQ(idx::state.areas[1].nodeCache.get(), nullptr);
  EXPECT_EQ(idx::state.areas[1].workNode.get(), nullptr);
}

// A file the user may write is still opened for reading only, and once: the
// open index keeps reading the file it opened when another takes its name.
TEST_F(OpenTest, AnOpenIndexIsReadOnlyAndKeepsTheFileItOpened) {
  Build({"b", "a", "c"});
  for (const char* options : {"t", "t nocache"}) {
    SCOPED_TRACE(options);
    idx::SET_INDEX_TO(FakeKey, options, 1);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    EXPECT_EQ(fcntl(idx::Control(1)->file.fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    Write("OTHER.IND", "not an index");
    ASSERT_EQ(std::rename(Path("OTHER.IND").c_str(), Path("T.IND").c_str()), 0);
    idx::FIND("c");
    EXPECT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    EXPECT_TRUE(idx::state.Found);
    EXPECT_EQ(data.recNo, 3);
    idx::SET_INDEX_TO(FakeKey, "", 1);
    Build({"b", "a", "c"});
  }
}

// Positioned as a fresh opening positions it, on the file it opened,
// whatever has taken the file's name since.
TEST_F(OpenTest, ReopeningPositionsAsOpeningDoesOnTheFileItOpened) {
  Build({"b", "a", "c"});
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  const int32_t opened = data.recNo;
  const string saved = idx::SavedKey(1);
  const bool bof = idx::Control(1)->bofFlag, eof = idx::Control(1)->eofFlag;
  idx::FIND("c");
  ASSERT_TRUE(idx::state.Found);
  ASSERT_NE(data.recNo, opened);
  ASSERT_EQ(std::remove(Path("T.IND").c_str()), 0);
  idx::ReopenIndex(1);
  EXPECT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  EXPECT_EQ(data.recNo, opened);
  EXPECT_EQ(idx::SavedKey(1), saved);
  EXPECT_EQ(idx::Control(1)->bofFlag, bof);
  EXPECT_EQ(idx::Control(1)->eofFlag, eof);
  idx::FIND("b");
  EXPECT_TRUE(idx::state.Found);
  EXPECT_EQ(data.recNo, 1);
}

TEST_F(OpenTest, ADirectoryKeepsItsCaseAndOnlyTheFileNameIsUpperCased) {
  // The scratch directory's name has letters of both cases.
  Build({"b", "a"}, Path("mixed") + " Nocache");
  EXPECT_TRUE(platform::FileExists(Path("MIXED.IND")));
  idx::SET_INDEX_TO(FakeKey, Path("mixed.ind") + " nocache", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
  EXPECT_EQ(idx::IndexFileName(1), Path("MIXED.IND"));
  EXPECT_EQ(idx::state.areas[1].nodeCache.get(), nullptr);
}

TEST_F(OpenTest, Order1GoesToTheFirstVisibleKeyAndOrder2NeverMovesTheDataFile) {
  Build({"d", "b", "a", "c"});
  data.hidden = {false, false, true, false};  // "a" (record 3) is hidden
  data.recNo = 4;
  idx::SET_INDEX_TO(FakeKey, "t", 2);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  EXPECT_EQ(data.recNo, 4);
  EXPECT_EQ(idx::SavedKey(2), "c");
  idx::SET_INDEX_TO(FakeKey, "t", 2);  // the same slot again: closed first
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  EXPECT_EQ(data.recNo, 4);

  idx::CloseIndexes();
  data.recNo = 4;
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  EXPECT_EQ(data.recNo, 2);  // "b", the first visible key
  EXPECT_EQ(idx::SavedKey(1), "b");
  EXPECT_FALSE(idx::IndexEof());
}

TEST_F(OpenTest, AllRecordsHiddenLeavesTheDataFileOnTheLastKeyAtEnd) {
  Build({"d", "b", "a", "c"});
  data.hidden = {true, true, true, true};
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  EXPECT_EQ(data.recNo, 1);  // "d"
  EXPECT_TRUE(idx::IndexEof());
}

TEST_F(OpenTest, AnEmptyDataFileOpensOnThePlaceholderWithBothFlags) {
  data.keyWidth = 5;
  Build({});
  int64_t gos = data.gos;
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  idx::IndexControl* ctl = idx::Control(1);
  ASSERT_NE(ctl, nullptr);
  EXPECT_EQ(idx::NodeNumber(*ctl->currentNode), 1);
  EXPECT_EQ(idx::NodeRecord(*ctl->currentNode), 0);
  EXPECT_TRUE(ctl->bofFlag);
  EXPECT_TRUE(ctl->eofFlag);
  EXPECT_EQ(data.gos, gos);
  EXPECT_EQ(idx::IndexFirst(), 0);
  EXPECT_TRUE(ctl->bofFlag && ctl->eofFlag);
}

struct OpenError {
  const char* what;
  uint16_t code;
  string text;  // the expected text; "@" stands for the expanded file name
};

class OpenErrors : public OpenTest {
 protected:
  // Opens and returns the error left; the slot must stay free and no memory
  // may be kept.
  uint16_t Open(idx::KeyFunction key, const string& name, int order = 1) {
    std::size_t before = platform::MaxAvail();
    uint16_t code = Quietly([&] { idx::SET_INDEX_TO(key, name, order); });
    if (order >= 1 && order <= idx::kOrders) {
      EXPECT_EQ(idx::Control(order), nullptr);
    }
    EXPECT_EQ(platform::MaxAvail(), before);
    return code;
  }
  void Expect(uint16_t code, uint16_t expected, string text) {
    EXPECT_EQ(code, expected);
    auto at = text.find('@');
    if (at != string::npos) text.replace(at, 1, Path("T.IND"));
    EXPECT_EQ(runtime::state.errors.ErrorText, text);
  }
};

TEST_F(OpenErrors, OrderOutOfRange) {
  Build({"a"});
  Expect(Open(FakeKey, "t", 17), 220,
         cp437("Indexdatei-Anordnungsparameter außer Reichweite [Set_Index_To(<>,t,17)]"));
  Expect(Open(FakeKey, "t", 0), 220,
         cp437("Indexdatei-Anordnungsparameter außer Reichweite [Set_Index_To(<>,t,0)]"));
}

TEST_F(OpenErrors, NoKeyFunctionAndNoDataFile) {
  Build({"a"});
  Expect(Open(nullptr, "t nocache", 1), 220,
         cp437("Versuch die Indexdatei mit NIL-Zeiger zu öffnen. [SET_INDEX_TO(<>,T,1)]"));
  data.open = false;
  Expect(Open(FakeKey, "t", 3), 215,
         cp437("Versuch die Indexdatei T ohne offene DBF Datei zu öffnen. "
               "[SET_INDEX_TO(<>,T,3)]"));
}

TEST_F(OpenErrors, MissingFile) {
  Build({"a"}, "OTHER");
  Expect(Open(FakeKey, "t", 1), 2, cp437("Unfähig die Indexdatei: @ zu öffnen"));
}

TEST_F(OpenErrors, AHeaderCutShortIsADamagedFile) {
  Build({"a", "b"});
  Write("T.IND", Bytes("T.IND").substr(0, 20));
  Expect(Open(FakeKey, "t", 1), 222,
         cp437("Beschädigte Indexdatei. \r\nDie Länge der Datei passt nicht zu ihrem Kopf: @") +
             kDeleteHint);
}

TEST_F(OpenErrors, OpeningIntoAnOccupiedSlotIsAnInternalError) {
  Build({"a", "b"});
  idx::MakeIndex(FakeKey, "u");
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  Expect(Quietly([] { idx::OpenIndexFile(FakeKey, "U", 1, true, false, false); }), 254,
         "Interner Fehler: IND-Zeiger bereits zugewiesen L:1145.");
  EXPECT_EQ(idx::IndexFileName(1), Path("T.IND"));  // the open index stays as it was
  EXPECT_NE(idx::state.areas[1].nodeCache.get(), nullptr);
}

TEST_F(OpenErrors, WrongSignatureWhateverElseTheFileHolds) {
  Build({"a", "b"});
  string bytes = Bytes("T.IND");
  for (string sig : {string("\x30\x54"), string("\x54\x31"), string("\x31\x55")}) {
    bytes.replace(0, 2, sig);
    Write("T.IND", bytes);
    Expect(Open(FakeKey, "t", 1), 223, "Inkorrekte Indexversion: @");
  }
}

TEST_F(OpenErrors, RecordCountOffByOneNamesBothFiles) {
  Build({"a", "b"});
  // A count that no data file can have is a mismatch like any other.
  for (int32_t count : {1, 3, -1, int32_t(0x80000000)}) {
    string bytes = Bytes("T.IND");
    string field;
    Long(field, count);
    bytes.replace(13, 4, field);
    Write("T.IND", bytes);
    Expect(Open(FakeKey, "t", 1), 222,
           cp437("Beschädigte Indexdatei. \r\nUnstimmigkeit beim Datensatz-Zählen zwischen "
                 "@ und /work/FAKE.DBF"));
  }
}

TEST_F(OpenErrors, KeyFunctionOfTheWrongLength) {
  Build({"abc", "abd"});
  Expect(Open(WrongLengthKey, "t", 1), 216,
         cp437("Benützer-definierte Schlüsselfunktion gibt unkorrekte Schlüssellänge.\r\n"
               "Erwartete Schlüssellänge=   3\r\nSchlüssel= [TOO LONG] @ [Set_Index_To]"));
}

TEST_F(OpenErrors, TheSameFileInAnotherSlotOrArea) {
  Build({"a", "b"});
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  const string text = cp437(
      "Indexdatei bereits geöffnet: @ für /work/FAKE.DBF\n\r"
      "Versuch Indexdatei gleichen Namens zu öffnen für /work/FAKE.DBF. "
      "[Index_On]");
  Expect(Open(FakeKey, "T.ind", 2), 220, text);
  runtime::state.registry.CurrentArea = 2;
  Expect(Open(FakeKey, "t", 1), 220, text);
  EXPECT_EQ(runtime::state.registry.CurrentArea, 2);
  runtime::state.registry.CurrentArea = 1;
  EXPECT_NE(idx::Control(1), nullptr);  // the first opening is untouched
}

TEST_F(OpenErrors, NotEnoughMemoryForTheControlRecord) {
  Build({"a", "b"});
  std::size_t used = platform::kDefaultMemoryLimit - platform::MaxAvail();
  platform::SetMemoryLimit(used + 292);
  Expect(Open(FakeKey, "t", 1), 217, cp437("Zu wenig Speicher zum Öffnen der Indexdatei: @"));
}

TEST_F(OpenErrors, NodeZeroIsAnInternalError) {
  Build({"a", "b"});
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  uint16_t code = Quietly([] { idx::LoadNode(0, 1); });
  Expect(code, 254, cp437("Ungültige Knotennummer (0) im DBF Arbeitsbereich 1, Order 1 @"));
}

TEST_F(OpenTest, AFailureWithHaltOnErrorEndsTheProgramAndTheExitHandlerClosesAll) {
  Build({"a", "b"});
  idx::MakeIndex(FakeKey, "u");
  std::size_t before = platform::MaxAvail();
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_NE(idx::Control(1), nullptr);
  try {
    idx::SET_INDEX_TO(WrongLengthKey, "u", 2);
    FAIL() << "no halt";
  } catch (const platform::ProgramHalted& h) {
    EXPECT_EQ(h.code, 216);
  }
  EXPECT_EQ(runtime::state.errors.ErrorCode, 216);
  EXPECT_EQ(idx::Control(1), nullptr);
  EXPECT_EQ(idx::Control(2), nullptr);
  EXPECT_EQ(idx::state.areas[1].nodeCache.get(), nullptr);
  EXPECT_EQ(platform::MaxAvail(), before);
}

TEST_F(OpenTest, CloseIndexesClosesEverySlotEvenWhenOneFails) {
  Build({"a", "b"});
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  idx::MakeIndex(FakeKey, "u");
  idx::SET_INDEX_TO(FakeKey, "u", 5);
  ASSERT_NE(idx::Control(5), nullptr);
  ::close(idx::Control(1)->file.fd);  // the file goes away under the index
  idx::CloseIndexes();                // with HaltOnError on: no halt
  EXPECT_EQ(runtime::state.errors.ErrorCode, 6);
  EXPECT_EQ(runtime::state.errors.ErrorText,
            cp437("Fehler beim Schließen der Indexdatei: ") + Path("T.IND"));
  EXPECT_TRUE(runtime::state.errors.HaltOnError);
  EXPECT_EQ(idx::Control(1), nullptr);
  EXPECT_EQ(idx::Control(5), nullptr);
}

// Keys in a scrambled record order, so that a walk visits far more than the
// 256 cached nodes.
std::vector<string> ManyKeys(int n) {
  std::vector<string> keys;
  uint32_t x = 12345;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05u", (x >> 8) % 3000u);
    keys.push_back(buf);
  }
  return keys;
}

// The walk in key order and a few searches, as record numbers.
std::vector<int32_t> Survey() {
  std::vector<int32_t> out{idx::IndexFirst()};
  while (true) {
    int32_t r = idx::IndexNext();
    if (idx::IndexEof()) break;
    out.push_back(r);
  }
  for (const char* key : {"01", "015", "29", "2999", "1"}) {
    idx::FIND(key);
    out.push_back(idx::state.Found ? index_test::fake->recNo : -1);
  }
  return out;
}

TEST_F(OpenTest, WithoutMemoryForTheCacheTheResultsAreTheSame) {
  Build(ManyKeys(2000));
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_NE(idx::state.areas[1].nodeCache.get(), nullptr);
  uint64_t reads = idx::state.nodeReads;
  std::vector<int32_t> cached = Survey();
  uint64_t cachedReads = idx::state.nodeReads - reads;
  ASSERT_EQ(cached.size(), 2005u);
  // Slot i holds node i + 1 once it was read; a second walk reads only the
  // nodes beyond the cache again.
  const idx::NodeBuffer* cache = idx::state.areas[1].nodeCache.get();
  for (int i = 0; i < idx::kCacheSlots; ++i) {
    ASSERT_EQ(idx::NodeNumber(cache[i]), i + 1);
  }
  reads = idx::state.nodeReads;
  EXPECT_EQ(Survey(), cached);
  EXPECT_LT(idx::state.nodeReads - reads, cachedReads);

  idx::CloseIndexes();
  std::size_t used = platform::kDefaultMemoryLimit - platform::MaxAvail();
  // After the control record and the end-position buffer exactly 30,976
  // bytes are left: not more than the cache needs.
  platform::SetMemoryLimit(used + sizeof(idx::IndexControl) + sizeof(idx::NodeBuffer) + 30976);
  idx::SET_INDEX_TO(FakeKey, "t", 1);
  ASSERT_EQ(runtime::state.errors.ErrorCode, 0);
  ASSERT_NE(idx::Control(1), nullptr);
  EXPECT_EQ(idx::state.areas[1].nodeCache.get(), nullptr);
  reads = idx::state.nodeReads;
  EXPECT_EQ(Survey(), cached);
  EXPECT_GT(idx::state.nodeReads - reads, cachedReads);
}

}  // namespace
}  // namespace index_test
