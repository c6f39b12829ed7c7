// The standard descriptors 0, 1 and 2 of a process that was started with one
// of them closed. Every program calls this first, before it opens anything:
// otherwise the first file it opens (a data file, say) would take the free
// number, and what the program writes to standard output or standard error
// would land in that file.
#pragma once

namespace platform {

// Opens /dev/null on each of 0, 1 and 2 that is closed: for writing only on
// 0 and for reading only on 1 and 2, so that the program's own use of one
// fails as on a closed descriptor (a write to standard output is reported as
// a write error) instead of succeeding silently. A process that cannot do
// this ends at once with status 2.
void OpenStandardDescriptors();

}  // namespace platform
