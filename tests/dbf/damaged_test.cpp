// Damaged files: whatever bytes a header holds, opening and walking end in a
// result or in one of the layer's errors, never in a read outside the bytes
// that are there (the sanitizer build checks the latter).
#include <random>

#include "dbf_test_support.h"

namespace dbf_test {
namespace {

using DamagedFiles = DbfTest;

TEST_F(DamagedFiles, RandomlyDamagedHeadersOpenOrFailCleanly) {
  const std::vector<Field> fields = {
      {"NAME", 'C', 10}, {"WANN", 'D', 8}, {"WERT", 'N', 7, 2}, {"N", 'N', 4}, {"OK", 'L', 1}};
  std::vector<Row> rows;
  for (int i = 0; i < 6; ++i) {
    rows.push_back({{"Name" + std::to_string(i), "19910314", "1.25", std::to_string(i), "T"}});
  }
  const std::string good = dbf_fixture::DbfImage(fields, rows);
  const std::size_t headerLength = 32 + 5 * 32 + 1;
  std::mt19937 random(20240314);
  int opened = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = good;
    int damages = 1 + int(random() % 4);
    for (int d = 0; d < damages; ++d) {
      // Mostly the fields that steer reading: version, counts, lengths, types.
      static const int kHot[] = {0, 4, 5, 7, 8, 9, 10, 11, 32 + 11, 32 + 16, 64 + 16, 96 + 17, 192};
      std::size_t at = random() % 2 ? std::size_t(kHot[random() % std::size(kHot)])
                                    : std::size_t(random() % headerLength);
      bytes[at] = static_cast<char>(random() % 2 ? random() % 256 : bytes[at] ^ 0x0D);
    }
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    dbf_fixture::WriteBytes(Full("X.DBF"), bytes);

    dbf::USE("x", nullptr, 0);
    uint16_t code = Code();
    ASSERT_TRUE(code == 0 || code == 210 || code == 211 || code == 213) << round << ": " << code;
    if (code != 0 && code != 213) {
      ++refused;
      EXPECT_EQ(dbf::CurrentWorkArea(), nullptr) << round;
      continue;
    }
    ++opened;
    const dbf::WorkArea& a = *dbf::CurrentWorkArea();
    ASSERT_GE(a.RecordLength, 1u);
    ASSERT_LE(dbf::TypedRecordSize(a.Fields.get(), a.FieldCount), a.BufferSize);
    int32_t last = a.RecCount < 50 ? a.RecCount : 50;
    for (int32_t n = 1; n <= last; ++n) {
      dbf::GO(n);
      ASSERT_TRUE(Code() == 0 || Code() == 213) << round << ": " << Code();
    }
    dbf::USE("", nullptr, 0);
  }
  // Both outcomes occur, so the damage reached the checks and the reads.
  EXPECT_GT(opened, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace dbf_test
