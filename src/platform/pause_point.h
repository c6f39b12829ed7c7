// A test hook in the program itself, so that an end-to-end test can act
// while a long step is in progress, whatever the speed of the machine:
// with VORELIS_BUILD_PAUSE_AT=N and VORELIS_BUILD_PAUSE_FILE=PATH in the
// environment (set only by tests), the first index build of the process that
// reaches its record N stops there, creates PATH (holding the process id and
// the index file name) and waits as long as PATH exists. A signal that comes
// meanwhile is acted on as at any screen update. Without the variables
// nothing of this runs: each build asks once at its start.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The record at which a build is to pause, 0 for none.
int32_t BuildPauseRecord();
// Creates the pause file and waits until a test removes it; `what` (the
// index file name) is written after the process id.
void PauseBuild(std::string_view what);

}  // namespace platform
