// The import replaces the data files only while no program opens them or
// builds an index from them: it takes the database directory's lock
// exclusively for its last step, waiting for those that hold it (they hold
// it while they open the files, and a build for the seconds it takes;
// failing instead would only make the caller try again). Where no lock can
// be had at all, the import goes on: its journal alone keeps the database
// the old pair or the new one.
#include <cstdio>

#include "import.h"
#include "text.h"

namespace importer {

bool LockDirectory(const std::string& dir, platform::DatabaseLock& lock, std::string& error) {
  using platform::LockKind;
  using platform::LockWait;
  platform::LockOutcome outcome =
      platform::LockDatabaseDirectory(dir, LockKind::Exclusive, LockWait::Try, lock);
  if (outcome.result == platform::LockResult::Busy) {
    std::fprintf(stderr,
                 "vorelis-import: waiting for VORELIS to open the database in %s or build its "
                 "index\n",
                 dbtools::ShowUtf8(dir).c_str());
    outcome = platform::LockDatabaseDirectory(dir, LockKind::Exclusive, LockWait::Wait, lock);
  }
  switch (outcome.result) {
    case platform::LockResult::Held:
      return true;
    case platform::LockResult::NoLockFile:
    case platform::LockResult::NotAFile:
      std::fprintf(stderr, "vorelis-import: %s cannot be locked; replacing without the lock\n",
                   dbtools::ShowUtf8(dir).c_str());
      return true;
    case platform::LockResult::Busy:
    case platform::LockResult::Failed:
      break;
  }
  error = "cannot lock " + dir + "; nothing replaced";
  return false;
}

}  // namespace importer
