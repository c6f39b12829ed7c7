// The import replaces the data files only while no index is being built from
// them: it takes the database directory's lock for its last step, waiting
// for a build that is running there (a build takes seconds; failing instead
// would only make the caller try again). Where no lock can be had at all,
// the program builds without one too, and the import goes on as well.
#include <cstdio>

#include "import.h"

namespace importer {

bool LockDirectory(const std::string& dir, platform::DatabaseLock& lock, std::string& error) {
  const std::string path = dir + "/" + platform::kDatabaseLockName;
  platform::LockOutcome outcome = platform::LockDatabase(dir, platform::LockWait::Try, lock);
  if (outcome.result == platform::LockResult::Busy) {
    std::fprintf(stderr, "vorelis-import: waiting for the index build in %s to finish\n",
                 dir.c_str());
    outcome = platform::LockDatabase(dir, platform::LockWait::Wait, lock);
  }
  switch (outcome.result) {
    case platform::LockResult::Held:
      return true;
    case platform::LockResult::NotAFile:
      error = path + " is not a regular file; nothing replaced";
      return false;
    case platform::LockResult::NoLockFile:
      std::fprintf(stderr, "vorelis-import: %s cannot be locked here; replacing without the lock\n",
                   path.c_str());
      return true;
    case platform::LockResult::Busy:
    case platform::LockResult::Failed:
      break;
  }
  error = "cannot lock " + path + "; nothing replaced";
  return false;
}

}  // namespace importer
