// Program start: the layers in their order, then the application's start
// sequence up to the main menu.
#pragma once

#include <string>

namespace app {

// Makes dir the current directory, where the database files are looked up;
// an empty dir keeps the current one, which must then hold a database.
// Returns 0, or after a message on standard error the file error code
// (2 no database named and none here, 3 no such directory, 5 access denied).
int EnterDatabaseDirectory(const std::string& dir);

// Starts the layers of the toolkit, each chaining its exit handler: runtime
// support, data files, index files, screen and keyboard, forms, window stack,
// message boxes and progress scale; then the application's state. The
// platform layer is started before.
void StartLayers();
// The layers that a run answering on standard output (a query, the service)
// uses: runtime support, data files, index files, screen and keyboard (the
// conversions, language settings and build announcements), then the
// application's state; no forms and no windows.
void StartBatchLayers();
// The application's start: clear screen, database start, cursor off, the
// colour of fields that have been left (yellow on red).
void StartApplication();

}  // namespace app
