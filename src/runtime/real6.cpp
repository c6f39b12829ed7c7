// The 6-byte real of record buffers: 8-bit exponent biased by 129, 39-bit
// fraction with an implicit leading one, sign in the top bit of the last byte.
#include "runtime/real6.h"

#include <cmath>

namespace runtime {

namespace {
constexpr uint64_t kHidden = uint64_t(1) << 39;  // the implicit leading one
constexpr uint64_t kFractionMask = kHidden - 1;

Real6 Pack(int exponent, uint64_t fraction, bool negative) {
  Real6 r;
  r.bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) r.bytes[1 + i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (negative) r.bytes[5] |= 0x80;
  return r;
}
}  // namespace

Real6 ToReal6(double value) {
  if (std::isnan(value) || value == 0.0) return Real6{};
  bool negative = std::signbit(value);
  double magnitude = std::fabs(value);
  const Real6 largest = Pack(255, kFractionMask, negative);
  if (std::isinf(magnitude)) return largest;

  int e = 0;
  double m = std::frexp(magnitude, &e);  // magnitude = m * 2^e, m in [0.5, 1)
  // As 1.f * 2^(e-1): the biased exponent is e - 1 + 129; the 40 significant
  // bits are m * 2^40, rounded to nearest (the default mode: ties to even).
  int exponent = e + 128;
  uint64_t mantissa = static_cast<uint64_t>(std::nearbyint(std::ldexp(m, 40)));
  if (mantissa == (kHidden << 1)) {  // rounding carried into the exponent
    mantissa = kHidden;
    ++exponent;
  }
  if (exponent > 255) return largest;
  if (exponent < 1) {
    // Between 0 and the smallest Real6 (2^-128) there is nothing: the nearer
    // of the two, a tie going to 0.
    return magnitude > std::ldexp(1.0, -129) ? Pack(1, 0, negative) : Real6{};
  }
  return Pack(exponent, mantissa & kFractionMask, negative);
}

double FromReal6(const Real6& value) {
  const uint8_t* b = value.bytes;
  if (b[0] == 0) return 0.0;
  uint64_t fraction = 0;
  for (int i = 0; i < 5; ++i) fraction |= uint64_t(b[1 + i]) << (8 * i);
  fraction &= kFractionMask;
  double magnitude = std::ldexp(static_cast<double>(kHidden | fraction), int(b[0]) - 129 - 39);
  return (b[5] & 0x80) ? -magnitude : magnitude;
}

void StoreReal6(uint8_t* slot, double value) {
  Real6 r = ToReal6(value);
  for (int i = 0; i < 6; ++i) slot[i] = r.bytes[i];
}

double LoadReal6(const uint8_t* slot) {
  Real6 r;
  for (int i = 0; i < 6; ++i) r.bytes[i] = slot[i];
  return FromReal6(r);
}

}  // namespace runtime
