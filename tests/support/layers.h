// Starts the program's layers afresh on the test console, up to a given
// layer: that layer and every layer it builds on, each through its own start
// procedure, on the test backends (a halt throws platform::ProgramHalted).
// What every fixture begins with.
#pragma once

#include <initializer_list>

#include "support/test_console.h"
#include "support/test_system.h"

namespace test_support {

enum class Layer { Platform, Runtime, Screen, Forms, Dbf, Index, Windows, App };

// App: the program's own start of its layers and its state.
void StartLayers(Layer top);
// The union of several layers with what they build on (data files and
// indexes together, say), started in the program's order.
void StartLayers(std::initializer_list<Layer> tops);

}  // namespace test_support
