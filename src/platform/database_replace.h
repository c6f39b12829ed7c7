// Replacing the data files of a database as one. The new files are written
// under temporary names first; then a journal in the directory records the
// replacement before the first rename and goes when all is done. Whatever
// ends a process, the directory holds the earlier files or the new ones; a
// replacement that a killed process left pending is completed, or undone
// where it cannot be completed, by the next program that settles it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/database_lock.h"

namespace platform {

inline constexpr const char* kReplaceJournalName = "VORELIS.JNL";
// The names of the temporary files of a replacement (held, see held_files.h).
inline constexpr std::string_view kReplaceTempPrefix = ".vorelis-import-";

struct NewFile {
  std::string target;  // its name in the directory, e.g. CHST.DBF
  std::string temp;    // the name in the directory under which it was written
};

struct ReplaceFailure {
  int err = 0;             // errno of the step that failed; 0: not a regular file
  std::string path;        // the file it was about
  bool rolledBack = true;  // the earlier files are in place
};

// Puts every new file in place of its target as one step; then removes the
// files named by drop, in any case, and other spellings of the targets'
// names. A target that is not a regular file is refused before anything
// changes. False on failure, the earlier files put back where that could be
// done. The caller holds the directory's lock exclusively (where it can be
// had) and has settled what was pending.
bool ReplaceFiles(const std::string& dir, const std::vector<NewFile>& files,
                  const std::vector<std::string>& drop, ReplaceFailure& failure);

// Whether a replacement is pending in dir.
bool ReplacementPending(const std::string& dir);

enum class Settled { Nothing, Completed, RolledBack, Failed };
// Completes a replacement left pending in dir, or undoes it where it cannot
// be completed; while a live process carries one out, waits for it (a
// signal during the wait calls onInterrupt, as for the locks).
Settled SettleReplacement(const std::string& dir, ReplaceFailure& failure,
                          void (*onInterrupt)() = nullptr);

// The readers' side, the same for the program and every tool that reads
// the data files. LockForReading takes the directory's lock shared (where
// it can be had), to be held until the data and index files are open.
// SettleForReading then completes or undoes what a killed import left
// pending, with the lock held exclusively meanwhile and shared again after;
// Failed, with the failure, when that cannot be done (a user who may not
// write the directory): the reader must then open nothing.
void LockForReading(const std::string& dir, DatabaseLock& readers, void (*onInterrupt)() = nullptr);
Settled SettleForReading(const std::string& dir, DatabaseLock& readers, ReplaceFailure& failure,
                         void (*onInterrupt)() = nullptr);

}  // namespace platform
