// Faults that the fuzz targets and the soak found, each kept as the case
// that showed it (the sanitizer build reports the undefined ones).
#include <cstring>

#include "app/records.h"
#include "reliability/reliability_fixture.h"

namespace reliability {
namespace {

// Blanking a text slot copied from the null data of an empty view.
TEST(Findings, EmptyTextIntoASlotBlanksItWithoutCopying) {
  struct Case {
    const char* what;
    std::string_view text;
    std::string expected;
  };
  const Case cases[] = {
      {"null view", std::string_view(), std::string(11, ' ')},
      {"empty text", std::string_view("", 0), std::string(11, ' ')},
      {"short text", "64-17-5", "64-17-5    "},
      {"long text", "1234567890123", "12345678901"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    app::SetSlotText(buffer, app::TextSlot{1, 11}, c.text);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(buffer[1], 11);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer + 2), 11), c.expected);
    EXPECT_EQ(buffer[13], 'x');
  }
  app::ChstRecord blank = app::BlankChstRecord();
  EXPECT_EQ(app::CasNr(blank), std::string(11, ' '));
  EXPECT_EQ(app::Summenformel(blank), std::string(20, ' '));
}

}  // namespace
}  // namespace reliability
