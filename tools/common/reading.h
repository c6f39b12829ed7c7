// The tools that read a database (vorelis-check, vorelis-export) open its
// files as the program does: under the directory's shared lock, so that an
// import never replaces the pair in between, and only once what a killed
// import left pending has been settled.
#pragma once

#include <string>

#include "platform/database_lock.h"

namespace dbtools {

// Takes the lock of dir shared into readers and settles a pending
// replacement. False, with the message written to standard error, when one
// is pending that this user cannot settle: then nothing may be opened.
bool LockForReading(const char* program, const std::string& dir, platform::DatabaseLock& readers);

}  // namespace dbtools
