// Files that live only while the process that made them runs (the sort file
// of an index build, the import's new data files): each is held with an
// exclusive flock from its creation until its name is gone. Whoever finds
// one can so tell the file of a live process, which stays untouched, from
// one left by a process that was killed, which may go. This needs neither
// the lock file nor any right beyond reading the file.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// Creates the file `name` for reading and writing (never through a link) and
// holds it. A regular file of that name that no live process holds is a
// leftover and is replaced; one that a live process holds is waited for
// until that process is done with it (a signal during the wait calls
// onInterrupt, if given, and the wait goes on should that return). Anything
// else at the name stays: the result is 5 with `occupied` set. Else the DOS
// code of the failure, 0 on success.
int ClaimFile(const std::string& name, File& file, bool& occupied, void (*onInterrupt)() = nullptr);

// Removes the name of a held file, then closes it: in this order, so that
// nobody takes the file for a leftover while its name is still there.
void ReleaseFile(File& file);

// Creates and holds a new file dir/<prefix>XXXXXX (six letters or digits);
// the result is the open descriptor, or -1 with errno set.
int CreateHeldFile(const std::string& dir, std::string_view prefix, std::string& path);

// Removes the regular files of dir named by CreateHeldFile with this prefix
// that no live process holds. Links and other kinds of file stay.
void RemoveUnheldFiles(const std::string& dir, std::string_view prefix);

}  // namespace platform
