#include "serve/state.h"

namespace serve {

ServeState state;

}  // namespace serve
