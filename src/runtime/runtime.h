// The runtime layer's state, in one place, its start, and its country and
// file-name services.
#pragma once

#include <string>

#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/keys.h"
#include "runtime/language.h"

namespace runtime {

struct RuntimeState {
  ErrorState errors;
  Registry registry;  // the operation tables the data-file and index layers register
  KeyState keys;
  LanguageSettings lang;
};
extern RuntimeState state;

// First layer start: error state and registration tables emptied, help
// procedure cleared, work area 1 current, country settings from the system.
void Start();

void SetCountryFromDos();
// Completes a file name without extension: DefaultExt("CHST", "DBF") = "CHST.DBF".
// The name is kept whole, whatever its length.
std::string DefaultExt(const std::string& name, const std::string& extension);

}  // namespace runtime
