// The runtime layer's state, in one place.
#include "runtime/runtime.h"

namespace runtime {

RuntimeState state;

}  // namespace runtime
