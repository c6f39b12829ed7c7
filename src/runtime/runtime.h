// Start of the runtime layer and its country and file-name services.
#pragma once

#include <string>

namespace runtime {

// First layer start: error state and registration tables emptied, help
// procedure cleared, work area 1 current, country settings from the system.
void Start();

void SetCountryFromDos();
// Completes a file name without extension: DefaultExt("CHST", "DBF") = "CHST.DBF".
// The name is kept whole, whatever its length.
std::string DefaultExt(const std::string& name, const std::string& extension);

}  // namespace runtime
