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
  std::string path;             // the file read, empty when none was found
};
extern Settings settings;

// The file named by VORELIS_CONFIG, else $XDG_CONFIG_HOME/vorelis/vorelis.conf
// (default ~/.config/vorelis/vorelis.conf), else /etc/vorelis.conf.
std::string SettingsPath();
// Reads the settings file; a missing file leaves the defaults. Returns one
// message per malformed line ("file:line: ..."), for standard error.
std::vector<std::string> LoadSettings();
std::vector<std::string> ParseSettings(const std::string& text, const std::string& name);

}  // namespace platform
