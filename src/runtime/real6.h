// The 6-byte real of record buffers and of real form fields.
#pragma once

#include <cstdint>

namespace runtime {

// Real6: the 6-byte real of record buffers. Byte 0 is the exponent biased by
// 129 (0: the value 0.0); bytes 1-5 a 39-bit fraction, least significant byte
// first, the sign in bit 7 of byte 5.
struct Real6 {
  uint8_t bytes[6] = {0, 0, 0, 0, 0, 0};
};
// Rounds to the nearest Real6 (ties to even). Outside the range: NaN gives
// 0.0; a magnitude below the smallest Real6, 2^-128, gives the nearer of 0.0
// and 2^-128 (up to 2^-129 itself: 0.0); a magnitude that rounds above the
// largest Real6, (2 - 2^-39) * 2^126, and an infinity give the largest Real6
// of their sign.
Real6 ToReal6(double value);
// Exact: every Real6 is a double.
double FromReal6(const Real6& value);
void StoreReal6(uint8_t* slot, double value);
double LoadReal6(const uint8_t* slot);

}  // namespace runtime
