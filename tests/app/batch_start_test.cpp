// The runs that answer on standard output (the queries, the service) start
// only the layers they use.
#include <gtest/gtest.h>

#include <vector>

#include "app/startup.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "support/layers.h"

namespace {

using test_support::Layer;

TEST(BatchStart, StartsRuntimeDataFilesIndexesAndScreenButNoFormsAndNoWindows) {
  test_support::StartLayers({Layer::Dbf, Layer::Index, Layer::Screen});
  const std::vector<platform::ExitHandler> expected = platform::state.exitHandlers;
  ASSERT_FALSE(expected.empty());

  test_support::StartLayers(Layer::Platform);
  app::StartBatchLayers();
  // The exit chain of those four layers, nothing of the window stack or the
  // message boxes; and the forms layer, whose start hands the screen its
  // release of the fields, has not started.
  EXPECT_EQ(platform::state.exitHandlers, expected);
  EXPECT_EQ(screen::state.ReleaseAllGets, nullptr);

  app::StartLayers();
  EXPECT_GT(platform::state.exitHandlers.size(), expected.size());
  EXPECT_NE(screen::state.ReleaseAllGets, nullptr);
}

}  // namespace
