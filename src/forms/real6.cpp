// Real fields edit the 6-byte real of the record buffers in place: byte 0 the
// exponent biased by 129 (0: the value 0.0), bytes 1-5 a 39-bit fraction,
// least significant byte first, the sign in bit 7 of byte 5.
#include <cmath>
#include <cstring>

#include "forms/internal.h"

namespace forms::detail {

namespace {
constexpr double kFractionScale = 549755813888.0;  // 2^39
constexpr uint64_t kFractionMask = (uint64_t(1) << 39) - 1;
}  // namespace

double LoadReal6(const void* variable) {
  const auto* b = static_cast<const uint8_t*>(variable);
  if (b[0] == 0) return 0.0;
  uint64_t fraction = 0;
  for (int i = 5; i >= 1; --i) fraction = (fraction << 8) | b[i];
  bool negative = (fraction >> 39) & 1;
  fraction &= kFractionMask;
  double value = std::ldexp(1.0 + double(fraction) / kFractionScale, int(b[0]) - 129);
  return negative ? -value : value;
}

void StoreReal6(void* variable, double value) {
  uint8_t b[6] = {0, 0, 0, 0, 0, 0};
  if (value != 0.0 && !std::isnan(value)) {
    bool negative = value < 0;
    double magnitude = std::fabs(value);
    int exponent = 0;
    double mantissa = std::frexp(magnitude, &exponent);  // 0.5 <= mantissa < 1
    // magnitude = (2 * mantissa) * 2^(exponent - 1), with 1 <= 2 * mantissa < 2.
    uint64_t fraction = 0;
    if (std::isinf(magnitude)) {
      exponent = 1000;
    } else {
      fraction = static_cast<uint64_t>(std::nearbyint((2 * mantissa - 1) * kFractionScale));
      if (fraction > kFractionMask) {  // rounded up to the next power of two
        fraction = 0;
        ++exponent;
      }
    }
    int biased = exponent - 1 + 129;
    if (biased > 255) {  // too large: the largest value of its sign
      biased = 255;
      fraction = kFractionMask;
    }
    if (biased >= 1) {
      b[0] = static_cast<uint8_t>(biased);
      for (int i = 1; i <= 5; ++i) {
        b[i] = static_cast<uint8_t>(fraction & 0xFF);
        fraction >>= 8;
      }
      if (negative) b[5] |= 0x80;
    }
  }
  std::memcpy(variable, b, 6);
}

}  // namespace forms::detail
