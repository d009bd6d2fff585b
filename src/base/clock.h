// The clock the modes read and sleep on; tests put a fixed one in its place.
#pragma once

#include <string>

namespace torva {

struct LocalTime {
  int year = 1996, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  double fraction = 0.0;  // of the current second
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime now() = 0;
  virtual void sleep_ms(int ms) = 0;
};

// The machine's local time and a real sleep.
class SystemClock : public Clock {
 public:
  LocalTime now() override;
  void sleep_ms(int ms) override;
};

// A clock that stands still until slept on; sleeping moves it on.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime start = {}) : time_(start) {}
  LocalTime now() override { return time_; }
  void sleep_ms(int ms) override;
  long slept_ms() const { return slept_ms_; }
  void set(LocalTime t) { time_ = t; }

 private:
  LocalTime time_;
  long slept_ms_ = 0;
};

// mm-dd-yyyy, as the log and the user file header carry it.
std::string today_text(Clock& clock);
// hh:mm:ss on the 24-hour clock.
std::string now_text(Clock& clock);
// Seconds since midnight, as a single-precision value, to seed the generator.
float seconds_of_day(Clock& clock);

}  // namespace torva
