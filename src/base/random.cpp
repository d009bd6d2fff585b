#include "base/random.h"

#include <cstring>

namespace torva {

// A 24-bit linear congruential generator, the kind the DOS tools used.
void Random::reseed(float seed) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  state_ = (bits ^ (bits >> 8) ^ (bits >> 16)) & 0xFFFFFF;
}

double Random::next() {
  state_ = (state_ * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFF;
  return static_cast<double>(state_) / 16777216.0;
}

}  // namespace torva
