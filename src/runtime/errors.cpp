#include "runtime/errors.h"

#include "platform/system.h"

namespace runtime {

void RaiseError(uint16_t code, std::string text) {
  if (text.size() > 255) text.resize(255);
  errors.ErrorCode = code;
  errors.ErrorText = std::move(text);
  if (errors.HaltOnError) ErrorHalt();
}

}  // namespace runtime
