// The CSV files vorelis-export writes. None of them may be a file of the
// database it reads: writing one would truncate a data file while it is
// mapped, or replace it. Each is written to a temporary file in its own
// directory and renamed into place only when both are complete, so that a
// failure leaves the files that were there before. A temporary file is held
// (flock) while it is written, so that the next export in that directory
// removes those of exports that were killed, and only those.
#pragma once

#include <string>
#include <vector>

namespace exporter {

struct Target {
  std::string given;      // the name on the command line
  std::string path;       // where the file goes: the file the name leads to
  std::string temporary;  // the temporary file being written; empty when none
  int fd = -1;
  bool in_place = false;  // a device or FIFO: written directly, nothing renamed
};

// Why the targets may not be written, or empty: one of them is (by device and
// inode, through any link) CHST.DBF, CHTR.DBF, CHST.IND or CHTR.IND of the
// database in dir, or is named as one of those (in any case) in dir, or two
// of them are the same file. Sets each target's path.
std::string RefusedTargets(const std::string& dir, std::vector<Target>& targets);

// Creates the temporary file beside the target (or opens a device or FIFO);
// false with a message.
bool OpenTarget(Target& target, std::string& error);
// Makes the written file durable (a device or FIFO: closes it); false with
// a message.
bool FinishTarget(Target& target, std::string& error);
// Renames the finished file over the target and closes it; false with a
// message.
bool PlaceTarget(Target& target, std::string& error);
// Removes the temporary file of a target that is not to be committed.
void DiscardTarget(Target& target);

}  // namespace exporter
