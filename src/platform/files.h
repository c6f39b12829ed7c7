// POSIX files with DOS result codes: 0 for success, otherwise the code of the
// message table (2 no such file, 3 no such path, 4 too many open files,
// 5 access denied, 6 bad handle, 100 read fault, 101 write fault or disk full).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct File {
  int fd = -1;
  std::string path;
};

int DosCodeFromErrno(int err);

// The file backend: the calls through which the program's bytes reach the
// disk. A plain table of procedures, like the console's, so that another
// backend (a disk that fills up, in the tests) can take the system's place.
struct FileBackend {
  const char* name;
  void (*start)();
  // Writes all count bytes at offset: 0, or the DOS code of the failure.
  int (*writeAt)(File& file, uint64_t offset, const void* buffer, std::size_t count);
  int (*sync)(File& file);  // makes what was written durable
};

// The program's backend: the system's files.
extern const FileBackend kSystemFiles;

// Opens an existing regular file for reading only: the program writes no
// file it opens, only files it creates. An absent exact name falls back to a
// case-insensitive match in its directory. Anything else at the name (a
// directory, a FIFO, a device) is refused at once with 5.
int OpenFile(const std::string& name, File& file);
// Creates a file that no one else can have prepared: exclusively and without
// following a link. A regular file of that name (left by a run that was cut
// short) is removed first; anything else there (a link, a directory, a FIFO)
// stays untouched, and the result is 5 with `occupied` set.
int CreateNewFile(const std::string& name, File& file, bool& occupied);
int ReadAt(File& file, uint64_t offset, void* buffer, std::size_t count, std::size_t* got);
int WriteAt(File& file, uint64_t offset, const void* buffer, std::size_t count);
int FileSize(File& file, uint64_t* size);
// Makes what was written to the file durable (on the disk, not only in the
// system's cache).
int SyncFile(File& file);
// Makes the entries of the directory durable (a rename into it).
int SyncDirectory(const std::string& dir);
// The same for the directory holding `path`.
int SyncDirectoryOf(const std::string& path);
int CloseFile(File& file);
int EraseFile(const std::string& name);
// Renames a file, replacing any file of the new name (in one step).
int RenameFile(const std::string& from, const std::string& to);
// Whether an entry other than a directory is at the name (a FIFO, say, which
// OpenFile then refuses); with the same case-insensitive rule.
bool FileExists(const std::string& name);
// Whether two file names are the same ignoring the case of a-z, as DOS
// names are.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
// The existing file's real path (case-insensitive match), or name unchanged.
std::string ResolveExisting(const std::string& name);

// Expands a name against the current directory; splits a path.
std::string ExpandPath(const std::string& name);
void SplitPath(const std::string& path, std::string& dir, std::string& name, std::string& ext);

}  // namespace platform
