#include "runtime/errors.h"

#include "platform/cp437.h"
#include "platform/system.h"
#include "runtime/runtime.h"

namespace runtime {

void RaiseError(uint16_t code, std::string text) {
  // The file names in the texts are the system's; the halt screen shows CP437.
  text = platform::FileNamesInCp437(text);
  if (text.size() > 255) text.resize(255);
  state.errors.ErrorCode = code;
  state.errors.ErrorText = std::move(text);
  if (state.errors.HaltOnError) ErrorHalt();
}

HaltSuspended::HaltSuspended() : saved(state.errors.HaltOnError) {
  state.errors.HaltOnError = false;
}
HaltSuspended::~HaltSuspended() {
  state.errors.HaltOnError = saved;
}

uint16_t LastErrorCode() {
  return state.errors.ErrorCode;
}

}  // namespace runtime
