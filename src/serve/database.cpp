#include "serve/database.h"

#include <unistd.h>

#include <cstdio>

#include "app/database.h"
#include "app/query.h"
#include "dbf/dbf.h"
#include "platform/database_replace.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"
#include "screen/screen.h"
#include "serve/state.h"

namespace serve {

namespace {

constexpr const char* kDataFiles[2] = {"CHST.DBF", "CHTR.DBF"};
constexpr const char* kIndexFiles[2] = {"CHST.IND", "CHTR.IND"};

// A halt of the toolkit ends the request it came in, not the service.
void ThrowTrouble() {
  if (runtime::state.errors.ErrorCode == 0) return;
  DatabaseTrouble trouble{runtime::state.errors.ErrorCode, app::HaltLines()};
  runtime::state.errors.ErrorText.clear();
  throw trouble;
}

// What the names of the data files stand for now: the opened paths while
// the database is open, else the names the start opens.
void NowInDirectory(platform::FileIdentity (&now)[2]) {
  for (int k = 0; k < 2; ++k)
    now[k] = platform::IdentityOf(state.open ? state.paths[k] : std::string(kDataFiles[k]));
}

bool Same(const platform::FileIdentity (&a)[2], const platform::FileIdentity (&b)[2]) {
  return a[0] == b[0] && a[1] == b[1];
}

// Whether the files now in the directory can be opened by this process: a
// directory it may not write must hold both index files and no pending
// replacement, or the opening would fail and leave nothing open.
bool Openable() {
  if (::access(".", W_OK) == 0) return true;
  if (platform::ReplacementPending(".")) return false;
  return screen::FileExists(kIndexFiles[0]) && screen::FileExists(kIndexFiles[1]);
}

void Remember() {
  for (int k = 0; k < 2; ++k) {
    dbf::Select(k + 1);
    const dbf::WorkArea* area = dbf::CurrentWorkArea();
    state.paths[k] = area ? area->File.path : kDataFiles[k];
    state.opened[k] = area ? platform::IdentityOf(area->File) : platform::FileIdentity{};
  }
  state.open = true;
  state.trouble.clear();
}

// Opens the database; the trouble when it cannot be.
bool Open(DatabaseTrouble& trouble) {
  runtime::state.errors.ErrorProc = ThrowTrouble;
  try {
    app::OpenDatabase();
    Remember();
    return true;
  } catch (DatabaseTrouble& t) {
    trouble = std::move(t);
  }
  dbf::CloseDatabases();
  state.open = false;
  state.trouble = TroubleText(trouble);
  return false;
}

// The halt lines on standard error, the first after prefix.
void Tell(const char* prefix, const DatabaseTrouble& trouble) {
  for (std::size_t k = 0; k < trouble.lines.size(); ++k)
    std::fprintf(stderr, "%s%s\n", k == 0 ? prefix : "  ", trouble.lines[k].c_str());
}

}  // namespace

std::string TroubleText(const DatabaseTrouble& trouble) {
  std::string text;
  for (const std::string& line : trouble.lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

int OpenDatabase() {
  DatabaseTrouble trouble;
  if (Open(trouble)) return 0;
  Tell("vorelis: ", trouble);
  return trouble.code;
}

std::string CurrentDatabase() {
  platform::ScopedDatabaseLock readers;
  platform::LockOutcome lock = platform::LockDatabaseDirectory(
      ".", platform::LockKind::Shared, platform::LockWait::Try, readers.lock);
  // An import is replacing the files this moment: the pair open is whole,
  // and answers until the next request looks again.
  if (lock.result == platform::LockResult::Busy) return state.open ? std::string() : state.trouble;
  platform::FileIdentity now[2];
  NowInDirectory(now);
  if (state.open) {
    if (Same(now, state.opened) && !platform::ReplacementPending(".")) return {};
    if (!Openable()) {
      if (!Same(now, state.refused)) {
        std::fprintf(stderr,
                     "vorelis serve: the database was replaced, but its index files are missing "
                     "and the directory is read-only; the earlier one answers until they are "
                     "built\n");
        for (int k = 0; k < 2; ++k) state.refused[k] = now[k];
      }
      return {};
    }
  } else if (Same(now, state.failed)) {
    return state.trouble;
  }
  // The start takes the directory's lock itself.
  platform::UnlockDatabase(readers.lock);
  dbf::CloseDatabases();
  state.open = false;
  DatabaseTrouble trouble;
  if (Open(trouble)) return {};
  for (int k = 0; k < 2; ++k) state.failed[k] = now[k];
  Tell("vorelis serve: ", trouble);
  return state.trouble;
}

void DatabaseFailed(const DatabaseTrouble& trouble) {
  dbf::CloseDatabases();
  state.open = false;
  state.trouble = TroubleText(trouble);
  // Tried again with the next request.
  for (platform::FileIdentity& f : state.failed) f = {};
}

}  // namespace serve
