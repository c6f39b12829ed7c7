#include "platform/system.h"

#include <gtest/gtest.h>

namespace {

TEST(Halt, ExitStatusKeepsTheLowByteButNeverReportsSuccessForAFailure) {
  struct Case {
    int code, status;
  };
  const Case cases[] = {{0, 0},      {2, 2},     {215, 215}, {1003, 235},
                        {1280, 255}, {256, 255}, {1299, 19}};
  for (const Case& c : cases) EXPECT_EQ(platform::ExitStatus(c.code), c.status) << c.code;
}

TEST(Memory, LimitAnswersTheFreeMemoryQuestions) {
  platform::SetMemoryLimit(1000);
  EXPECT_EQ(platform::MaxAvail(), 1000u);
  void* a = platform::GetMem(600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(platform::MaxAvail(), 400u);
  EXPECT_EQ(platform::GetMem(401), nullptr);
  platform::FreeMem(a, 600);
  EXPECT_EQ(platform::MemAvail(), 1000u);
  platform::SetMemoryLimit(platform::kDefaultMemoryLimit);
}

}  // namespace
