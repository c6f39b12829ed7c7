/*
 * Takes the directory lock before settling a pending replacement, so the lock already covers the
 * settling; any outcome but Failed lets the caller go on.
 */
#include "reading.h"

#include <cstdio>
#include <cstring>

#include "platform/database_replace.h"
#include "text.h"

namespace dbtools {

bool LockForReading(const char* program, const std::string& dir, platform::DatabaseLock& readers) {
  platform::LockForReading(dir, readers);
  platform::ReplaceFailure failure;
  if (platform::SettleForReading(dir, readers, failure) != platform::Settled::Failed) return true;
  // An err of 0 carries no system error, and strerror would turn it into a success text.
  const std::string why = failure.err == 0 ? "not a regular file" : std::strerror(failure.err);
  std::fprintf(stderr,
               "%s: an interrupted import into %s cannot be completed: %s: %s; a user who may "
               "write that directory completes it by running VORELIS or vorelis-import there\n",
               program, ShowUtf8(dir).c_str(), ShowUtf8(failure.path).c_str(), why.c_str());
  return false;
}

}  // namespace dbtools
