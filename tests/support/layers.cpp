#include "support/layers.h"

#include "app/appstate.h"
#include "app/startup.h"
#include "dbf/dbf.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "windows/windows.h"

namespace test_support {

namespace {

constexpr int kLayers = static_cast<int>(Layer::App) + 1;

// Marks a layer and, following the dependencies, every layer it uses.
void Mark(Layer layer, bool (&needed)[kLayers]) {
  needed[static_cast<int>(layer)] = true;
  switch (layer) {
    case Layer::Platform:
      break;
    case Layer::Runtime:
      Mark(Layer::Platform, needed);
      break;
    case Layer::Screen:
    case Layer::Dbf:
    case Layer::Index:
      Mark(Layer::Runtime, needed);
      break;
    case Layer::Forms:
      Mark(Layer::Screen, needed);
      break;
    case Layer::Windows:
      Mark(Layer::Screen, needed);
      Mark(Layer::Dbf, needed);
      break;
    case Layer::App:
      for (Layer below : {Layer::Forms, Layer::Index, Layer::Windows}) Mark(below, needed);
      break;
  }
}

}  // namespace

void StartLayers(Layer top) {
  StartLayers({top});
}

void StartLayers(std::initializer_list<Layer> tops) {
  bool needed[kLayers] = {};
  for (Layer layer : tops) Mark(layer, needed);
  auto started = [&](Layer layer) { return needed[static_cast<int>(layer)]; };

  platform::Start({&platform::kTestConsole, &platform::kTestFiles, &platform::kTestSystem});
  if (started(Layer::App)) {
    app::StartLayers();
    return;
  }
  // The order of the program's start.
  if (started(Layer::Runtime)) runtime::Start();
  if (started(Layer::Dbf)) dbf::Start();
  if (started(Layer::Index)) idx::Start();
  if (started(Layer::Screen)) screen::Start();
  if (started(Layer::Forms)) forms::Start();
  if (started(Layer::Windows)) windows::Start();
}

}  // namespace test_support
