// The installer's pseudo-random colours: reseeded from the time of day
// before every draw, so draws within one tick of the clock agree.
#pragma once

#include <cstdint>

namespace torva {

class Random {
 public:
  void reseed(float seed);
  // A value from 0 up to, not including, 1.
  double next();

 private:
  std::uint32_t state_ = 0x50000;
};

}  // namespace torva
