// Making keys: Soundex codes, complements, and MakeKey with the options of
// an open index.
#include "index_fixture.h"
#include "runtime/runtime.h"

namespace index_test {
namespace {

using std::string;

TEST(Soundex, CodesOfFourCharacters) {
  struct Case {
    string text, code;
  };
  const std::vector<Case> cases = {
      {"Robert", "R163"},
      {"Rupert", "R163"},
      {"Tymczak", "T522"},
      {"Lee", "L000"},
      {"Ashcraft", "A226"},       // H separates like a vowel
      {cp437("Müller"), "M460"},  // ü is no letter here
      {"robert", "R163"},
      {"Pfister", "P236"},
      {"Jackson", "J250"},
      {"Honeyman", "H555"},  // a vowel between equal digits lets the second count
      {"1abc", "1120"},      // a first character that is no letter stays as it is
      {"", "0000"},
      {"A", "A000"},
      {"Bb-b", "B000"},
      {"x y-z", "X200"},
  };
  for (const Case& c : cases) EXPECT_EQ(idx::SoundexCode(c.text), c.code) << c.text;
}

TEST(Complement, EveryByteBecomes255MinusIt) {
  EXPECT_EQ(idx::ComplementKey(string("\x00\xFF"
                                      "A ",
                                      4)),
            string("\xFF\x00\xBE\xDF", 4));
  EXPECT_EQ(idx::ComplementKey(""), "");
  // Ascending complements are descending keys, and prefixes stay prefixes.
  EXPECT_GT(idx::ComplementKey("AB"), idx::ComplementKey("AC"));
  EXPECT_EQ(idx::ComplementKey("ABC").substr(0, 2), idx::ComplementKey("AB"));
}

TEST_F(IndexTest, MakeKeyTransformsLikeTheStoredKeys) {
  FakeData data;
  data.keys = {"Robert  ", "Lee     "};
  UseFake(data);
  struct Case {
    const char* options;
    string key;
  };
  for (const Case& c : std::vector<Case>{{"", "Robert  "},
                                         {" DESCENDING", idx::ComplementKey("Robert  ")},
                                         {" SOUNDEX", "R163"},
                                         {" SOUNDEX DESCENDING", "R163"}}) {
    SCOPED_TRACE(c.options);
    idx::Index_On(FakeKey, string("t") + c.options);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    data.recNo = 1;
    EXPECT_EQ(idx::MakeKey(1, 1), c.key);
    EXPECT_EQ(idx::MakeKey(1, 2), "");  // a free slot
  }
}

std::string OtherKey() {
  return FakeKey();
}

// Only a plain index over every record stands for a walk in the byte order
// of its key: no option that changes the keys, no record it lacks, none
// passed over.
TEST_F(IndexTest, PlainOrderOnlyForAPlainIndexOverEveryVisibleRecord) {
  struct Case {
    const char* what;
    const char* options;
    idx::KeyFunction asked;
    int keyLength;
    bool addRecord, hideRecord;
    int order;
    bool plain;
  } cases[] = {
      {"plain", "", FakeKey, 8, false, false, 1, true},
      {"descending", " DESCENDING", FakeKey, 8, false, false, 1, false},
      {"soundex", " SOUNDEX", FakeKey, 4, false, false, 1, false},
      {"another key function", "", OtherKey, 8, false, false, 1, false},
      {"another key length", "", FakeKey, 7, false, false, 1, false},
      {"a record more than the index covers", "", FakeKey, 8, true, false, 1, false},
      {"a record passed over", "", FakeKey, 8, false, true, 1, false},
      {"an empty slot", "", FakeKey, 8, false, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeData data;
    data.keys = {"Robert  ", "Lee     ", "Ashcraft"};
    UseFake(data);
    idx::Index_On(FakeKey, string("t") + c.options);
    ASSERT_EQ(runtime::state.errors.ErrorCode, 0) << runtime::state.errors.ErrorText;
    if (c.addRecord) data.keys.push_back("Tymczak ");
    data.hidden.assign(data.keys.size(), false);
    if (c.hideRecord) data.hidden[1] = true;
    EXPECT_EQ(idx::PlainOrder(c.order, c.asked, c.keyLength), c.plain);
  }
}

}  // namespace
}  // namespace index_test
