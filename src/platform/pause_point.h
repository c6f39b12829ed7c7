// A test hook in the program itself, so that an end-to-end test can act
// while a long step is in progress, whatever the speed of the machine:
// with VORELIS_BUILD_PAUSE_AT=N and VORELIS_BUILD_PAUSE_FILE=PATH in the
// environment (set only by tests), the first index build of the process that
// reaches its record N stops there, creates PATH (holding the process id and
// the index file name) and waits as long as PATH exists. A signal that comes
// meanwhile is acted on as at any screen update. Without the variables
// nothing of this runs: each build asks once at its start.
//
// Two more points, each named by a variable that holds the pause file's
// path: VORELIS_REPLACE_PAUSE_FILE stops a replacement of the data files
// after the first file is in place, the directory's lock held;
// VORELIS_OPEN_PAUSE_FILE stops the start after it has opened the master
// data with its index, before the names. Each creates the file (with the
// process id) and waits as long as it exists. VORELIS_IMPORT_PAUSE_FILE
// with VORELIS_IMPORT_PAUSE_AT=N stops vorelis-import once it has read row
// N of its name table.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The record at which a build is to pause, 0 for none.
int32_t BuildPauseRecord();
// Creates the pause file and waits until a test removes it; `what` (the
// index file name) is written after the process id.
void PauseBuild(std::string_view what);

// The pause named by the variable; nothing unless it is set.
void PauseIfAsked(const char* variable);
// The row of its name table after which vorelis-import is to pause, 0 for none.
int64_t ImportPauseRow();

}  // namespace platform
