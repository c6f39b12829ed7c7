#include "app/database.h"

#include <unistd.h>

#include "app/appstate.h"
#include "app/layout_check.h"
#include "app/records.h"
#include "dbf/dbf.h"
#include "forms/forms.h"
#include "index/index.h"
#include "platform/cp437.h"
#include "platform/database_lock.h"
#include "platform/database_replace.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "platform/system.h"
#include "platform/video.h"
#include "runtime/errors.h"
#include "runtime/runtime.h"
#include "screen/screen.h"

namespace app {

namespace {

constexpr auto kChstAnnouncement = cp437("Schlüsselerstellung     Stammdaten ... ");
constexpr auto kChtrAnnouncement = cp437("Schlüsselerstellung     Trivialnamen ... ");

struct Table {
  int area;
  const char* dbfName;
  uint8_t* buffer;
  uint16_t size;
  idx::KeyFunction key;
  const char* indexName;
  int row;
  std::string_view announcement;
  std::span<const FieldLayout> layout;
};

// The lock of the database directory, taken before the first build and held
// to the end of the start, so that two processes never build the same index
// and the import never replaces the data files under a build. Released
// however the start ends.
struct StartLock {
  platform::ScopedDatabaseLock held;
  platform::ScopedDatabaseLock dataFile;  // in place of the lock file, see LockDataFile
  bool tried = false;
};

// A signal during the wait ends the program as at any screen update.
void ActOnSignal() {
  platform::PresentScreenNow();
}

// Where the lock file cannot be had (another user's file that this one may
// not even read, say), the builds of two starts are still kept apart: by a
// lock on the master data file, which every start can read.
void LockDataFile(StartLock& held) {
  dbf::Select(1);
  dbf::WorkArea* area = dbf::CurrentWorkArea();
  if (area) platform::LockExistingFile(area->File.path, held.dataFile.lock, ActOnSignal);
}

void TakeLock(StartLock& held) {
  held.tried = true;
  platform::LockOutcome outcome =
      platform::LockDatabase(".", platform::LockWait::Wait, held.held.lock, ActOnSignal);
  const std::string path = platform::ExpandPath(platform::kDatabaseLockName);
  switch (outcome.result) {
    case platform::LockResult::Held:
    case platform::LockResult::Busy:
      return;
    // A directory that cannot hold the lock file cannot hold a new index
    // either: the build reports that itself.
    case platform::LockResult::NoLockFile:
      LockDataFile(held);
      return;
    case platform::LockResult::NotAFile:
      runtime::RaiseError(5, path + cp437(" ist keine gewöhnliche Datei. [DatabaseInit]"));
      return;
    case platform::LockResult::Failed:
      runtime::RaiseError(uint16_t(outcome.code),
                          "Fehler beim Sperren der Datenbank: " + path + " [DatabaseInit]");
      return;
  }
}

// The directory's lock, held shared from the start's first look at the
// database until its files are all open: the import, which takes it
// exclusively, never replaces the files in between. Where it cannot be had
// (a directory the user may not read), the start checks afterwards that
// what it opened is still the database.
void TakeReadersLock(platform::ScopedDatabaseLock& readers) {
  platform::LockForReading(".", readers.lock, ActOnSignal);
}

// Completes, or undoes, a replacement of the data files that an import left
// pending when it was killed; a user who may not write the directory
// cannot, and the start halts instead of opening files of two databases.
void SettlePending(platform::ScopedDatabaseLock& readers) {
  platform::ReplaceFailure failure;
  if (platform::SettleForReading(".", readers.lock, failure, ActOnSignal) !=
      platform::Settled::Failed)
    return;
  runtime::RaiseError(uint16_t(failure.err == 0 ? 5 : platform::DosCodeFromErrno(failure.err)),
                      cp437("Ein unterbrochener Import in ") + CurrentDirectory() +
                          cp437(" kann nicht abgeschlossen werden: ") + failure.path +
                          cp437(".\n\rEin Nutzer mit Schreibrecht dort schließt ihn ab, "
                                "indem er VORELIS startet. [DatabaseInit]"));
}

// The data file of the current area as it was opened.
platform::FileIdentity OpenedIdentity() {
  dbf::WorkArea* area = dbf::CurrentWorkArea();
  return area ? platform::IdentityOf(area->File) : platform::FileIdentity{};
}

// Whether the name of the area's data file now stands for another file, or
// for the same file changed, than the one opened.
bool Replaced(int area, const platform::FileIdentity& opened) {
  dbf::Select(area);
  dbf::WorkArea* open = dbf::CurrentWorkArea();
  if (!open || !opened.valid) return false;
  platform::FileIdentity now = platform::IdentityOf(open->File.path);
  return !now.valid || now != opened;
}

// Opens the data file after its fields have been found to be those of the
// layout: opened first with a buffer of its own, so that a file of another
// field list is refused with the field that differs, not read as garbage.
void Use(const Table& t, platform::FileIdentity& opened) {
  dbf::Select(t.area);
  dbf::USE(t.dbfName, nullptr, 0);
  if (runtime::state.errors.ErrorCode != 0) return;
  CheckLayout(t.layout);
  if (runtime::state.errors.ErrorCode != 0) return;
  dbf::USE(t.dbfName, t.buffer, t.size);
  opened = OpenedIdentity();
}

// A database the user may only read works as long as its indexes are
// there; a missing one cannot be built in it, and the user is told who
// can build it. Checked before anything is written there (lock, sort or
// index file).
void RequireWritableForBuild(const Table& t) {
  if (::access(".", W_OK) == 0) return;
  const std::string dir = CurrentDirectory();
  runtime::RaiseError(5, cp437("Die Indexdatei ") + t.indexName +
                             cp437(" fehlt, und das Verzeichnis ") + dir +
                             cp437(" ist schreibgeschützt.\n\rDer Datenbankpfleger muss die "
                                   "Indexdateien einmal erstellen, z. B. indem er VORELIS "
                                   "dort startet. [DatabaseInit]"));
}

// Builds the missing index of the table. An index that another process built
// while this one waited for the lock is taken as it is; an index built from
// a data file that was replaced meanwhile is of the earlier data and is
// built again from the new file.
void BuildIndex(const Table& t, platform::FileIdentity& opened) {
  for (;;) {
    if (Replaced(t.area, opened)) Use(t, opened);
    if (screen::FileExists(t.indexName)) return;
    idx::Index_On(t.key, t.indexName);
    if (runtime::state.errors.ErrorCode != 0 || !Replaced(t.area, opened)) return;
    Use(t, opened);  // closes the index just built
    platform::EraseFile(t.indexName);
  }
}

// Opens the tables in order with their indexes, building a missing index
// first; it is announced on the table's row, where the index layer then
// writes its progress lines behind the announcement. False when, after the
// wait for the lock, a data file opened before it is found replaced: the
// caller closes everything and opens it all again.
bool OpenTables(const Table* tables, int count, StartLock& held) {
  platform::FileIdentity opened[3];
  for (int k = 0; k < count; ++k) {
    const Table& t = tables[k];
    Use(t, opened[t.area]);
    if (!screen::FileExists(t.indexName)) {
      RequireWritableForBuild(t);
      dbf::SpinnerAt(45, t.row);
      dbf::SpinnerOn();
      screen::SayAt(1, t.row, t.announcement);
      // Shown before the build (or the wait for another's build) starts,
      // however quickly it then runs.
      platform::PresentScreenNow();
      if (!held.tried) {
        TakeLock(held);
        for (int j = 0; j <= k; ++j) {
          if (Replaced(tables[j].area, opened[tables[j].area])) {
            dbf::SpinnerOff();
            return false;
          }
        }
        dbf::Select(t.area);
      }
      BuildIndex(t, opened[t.area]);
      // And the finished build once, however soon the menu follows.
      platform::PresentScreenNow();
      dbf::SpinnerOff();
    }
    idx::SET_INDEX_TO(t.key, t.indexName, 1);
  }
  // Without the directory's lock an import may have replaced the files
  // while they were opened: then they are opened again.
  if (platform::ReplacementPending(".")) return false;
  for (int k = 0; k < count; ++k)
    if (Replaced(tables[k].area, opened[tables[k].area])) return false;
  return true;
}

}  // namespace

std::string CurrentDirectory() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) ? cwd : ".";
}

std::string DateText(int day, int month, int year) {
  std::string yearText = screen::IntToStr(year, 4);
  return screen::IntToStr(day, 2) + "." + screen::IntToStr(month, 2) + "." +
         yearText.substr(yearText.size() - 2);
}

void DatabaseInit() {
  forms::SetConfirmOff();
  forms::SetEscapeOn();
  OpenDatabase();
}

void OpenDatabase() {
  screen::SetCenturyOff();
  screen::SetDateFormat(5);
  screen::SetLanguage(5);
  idx::ShowIndexProgress();
  screen::SetBell(880, 2, 50);
  screen::SetRowColMode(0);
  screen::SetColors(14, 1, 0, 7);

  screen::SayAt(15, 5, cp437("VORELIS - Datenbank     --  Initialisierungsroutine"));
  platform::Date today = platform::Today();
  state.TodayText = DateText(today.day, today.month, today.year);

  StartSubstanceData();
  RegisterKeyPlaces();
  const Table tables[] = {
      {1, "CHST.DBF", state.data.chst.bytes, ChstRecord::kSize, ChstKey, "CHST.IND", 10,
       kChstAnnouncement, kChstLayout},
      {2, "CHTR.DBF", state.data.chtr.bytes, ChtrRecord::kSize, ChtrKey, "CHTR.IND", 15,
       kChtrAnnouncement, kChtrLayout},
  };
  platform::ScopedDatabaseLock readers;
  TakeReadersLock(readers);
  SettlePending(readers);
  if (runtime::state.errors.ErrorCode != 0) return;
  // What imports that were killed left behind; only with the lock, which
  // shows that no import is replacing the files meanwhile.
  if (readers.lock.fd >= 0 && ::access(".", W_OK) == 0)
    platform::RemoveUnheldFiles(".", platform::kReplaceTempPrefix);
  StartLock held;
  while (!OpenTables(tables, 2, held)) {
    dbf::CloseDatabases();
    // Not held while waiting for the directory: a start that holds the
    // directory and waits for the build lock would wait for ever.
    platform::UnlockDatabase(held.held.lock);
    platform::UnlockDatabase(held.dataFile.lock);
    held.tried = false;
    SettlePending(readers);
    if (runtime::state.errors.ErrorCode != 0) return;
  }
  dbf::SpinnerAt(80, 1);
}

}  // namespace app
