// The runtime layer's shared state, in one place.
#include "runtime/errors.h"
#include "runtime/hooks.h"
#include "runtime/keys.h"
#include "runtime/language.h"

namespace runtime {

ErrorState errors;
Registry registry;
KeyState keys;
LanguageSettings lang;

}  // namespace runtime
