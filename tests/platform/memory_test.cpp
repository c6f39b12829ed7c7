/*
 * Checks the owning memory blocks against a byte budget: New and NewArray take their bytes out of
 * a limit, and MaxAvail tells what is left. The fixture sets the limit to 1000 bytes and the count
 * of live objects to zero before each test, so exact remainders can be compared.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

// Counts the objects alive, so that a test sees each made and destroyed once.
struct Counted {
  static inline int alive = 0;
  int value;
  explicit Counted(int v = 7) : value(v) {
    // Throws before the count goes up: the destructor of an object whose constructor threw does
    // not run, so nothing would take the count down again.
    if (v < 0) throw std::runtime_error("refused");
    ++alive;
  }
  ~Counted() { --alive; }
};

// Records that hold one object keep their size.
static_assert(sizeof(platform::Block<Counted>) == sizeof(Counted*));

class BlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMemoryLimit(1000);
    Counted::alive = 0;
  }
  void TearDown() override { platform::SetMemoryLimit(platform::kDefaultMemoryLimit); }
};

TEST_F(BlockTest, GivesItsMemoryBackWhenItGoes) {
  {
    platform::Block<Counted> one = platform::New<Counted>(3);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->value, 3);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(platform::MaxAvail(), 1000 - sizeof(Counted));
    platform::Block<uint8_t[]> bytes = platform::NewArray<uint8_t>(100);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes.size(), 100u);
    // 1000 less the 100 array bytes leaves 900, less the one object still held.
    EXPECT_EQ(platform::MaxAvail(), 900 - sizeof(Counted));
  }
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(platform::MaxAvail(), 1000u);
}

TEST_F(BlockTest, ArraysMakeAndDestroyEachObject) {
  platform::Block<Counted[]> many = platform::NewArray<Counted>(5);
  ASSERT_TRUE(many);
  EXPECT_EQ(Counted::alive, 5);
  EXPECT_EQ(many[4].value, 7);
  EXPECT_EQ(many.bytes(), 5 * sizeof(Counted));
  many.reset();
  EXPECT_FALSE(many);
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(platform::MaxAvail(), 1000u);
}

TEST_F(BlockTest, RefusedMemoryGivesAnEmptyBlockAndMakesNothing) {
  // With a four-byte int this asks for 4000 bytes, well over the limit of 1000.
  platform::Block<Counted[]> none = platform::NewArray<Counted>(1000);
  EXPECT_FALSE(none);
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(platform::MaxAvail(), 1000u);
  // Nothing asked for is not refused: the block is there, without objects.
  platform::Block<uint8_t[]> empty = platform::NewArray<uint8_t>(0);
  EXPECT_TRUE(empty);
  EXPECT_EQ(platform::MaxAvail(), 1000u);
}

TEST_F(BlockTest, AFailedMakingGivesTheMemoryBack) {
  EXPECT_THROW(platform::New<Counted>(-1), std::runtime_error);
  EXPECT_EQ(platform::MaxAvail(), 1000u);
}

TEST_F(BlockTest, AMoveHandsOverTheMemoryAndAssignmentFreesWhatWasHeld) {
  platform::Block<Counted> a = platform::New<Counted>(1);
  platform::Block<Counted> b = std::move(a);
  EXPECT_FALSE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->value, 1);
  EXPECT_EQ(Counted::alive, 1);
  // The right side is made first, so two objects are alive for a moment; the assignment then
  // destroys the old one and the count is 1 again.
  b = platform::New<Counted>(2);
  EXPECT_EQ(b->value, 2);
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(platform::MaxAvail(), 1000 - sizeof(Counted));
  b = platform::Block<Counted>();
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(platform::MaxAvail(), 1000u);
}

}  // namespace
