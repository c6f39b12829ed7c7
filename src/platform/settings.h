// The installation settings: a UTF-8 "key = value" file read once at start.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct Settings {
  std::string user;             // CP437, at most 40 characters
  std::string recipient[3];     // CP437: name, street, postcode and town
  std::string printer = "lp";   // "lp", "lp -d QUEUE", "device:PATH" or "file:PATH"
  std::string printerEncoding;  // "cp437", "utf-8", or empty for the target's default
  std::string database;         // the database directory, empty for the current one
  std::string path;             // the file read, empty when none was found
  // How many of the problems found concern only the printouts (user,
  // recipients, printer, its encoding): a query goes on despite them.
  std::size_t printoutProblems = 0;
};

// The settings of every user of the machine.
inline constexpr const char* kSystemSettingsPath = "/etc/vorelis.conf";
// The user's own settings file: $XDG_CONFIG_HOME/vorelis/vorelis.conf, by
// default ~/.config/vorelis/vorelis.conf; empty without either variable.
std::string UserSettingsPath();
// The file named by VORELIS_CONFIG, else the user's own file where it is a
// file, else the system's.
std::string SettingsPath();
// Reads the settings file; a missing file in the usual places leaves the
// defaults. Returns one message per malformed line ("file:line: ...") or one
// for a file that cannot be read as settings (missing though VORELIS_CONFIG
// names it, unreadable, not a regular file, larger than 64 KiB), for
// standard error; the program does not start while there are any.
std::vector<std::string> LoadSettings();
std::vector<std::string> ParseSettings(const std::string& text, const std::string& name);

}  // namespace platform
