/*
 * Reads local time from the system, or from a stored time that moves when slept on or set, and
 * turns it into text or seconds. Each helper calls now() once, so the fields it uses belong to one
 * moment.
 */
#include "base/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace torva {

LocalTime SystemClock::now() {
  auto point = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(point);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  // Taken from the same reading as the seconds: a second reading could fall in the next second.
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(point.time_since_epoch()).count() % 1000000;
  return LocalTime{parts.tm_year + 1900,
                   parts.tm_mon + 1,
                   parts.tm_mday,
                   parts.tm_hour,
                   parts.tm_min,
                   parts.tm_sec,
                   static_cast<double>(micros) / 1e6};
}

void SystemClock::sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void FixedClock::sleep_ms(int ms) {
  slept_ms_ += ms;
  // From 23:59:59.75, 1500 ms gives a total of 2.25: the fraction becomes 0.25, and 86401 seconds
  // wrap to 00:00:01.
  double total = time_.fraction + ms / 1000.0;
  int whole = static_cast<int>(total);
  time_.fraction = total - whole;
  long day_seconds = time_.hour * 3600L + time_.minute * 60L + time_.second + whole;
  day_seconds %= 86400;  // the date stays put; tests never sleep past midnight
  time_.hour = static_cast<int>(day_seconds / 3600);
  time_.minute = static_cast<int>(day_seconds / 60 % 60);
  time_.second = static_cast<int>(day_seconds % 60);
}

std::string today_text(Clock& clock) {
  LocalTime t = clock.now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string now_text(Clock& clock) {
  LocalTime t = clock.now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

// Late in the day a float steps by 1/128 second, so 86399.999 comes back as 86400.
float seconds_of_day(Clock& clock) {
  LocalTime t = clock.now();
  return static_cast<float>(t.hour * 3600 + t.minute * 60 + t.second + t.fraction);
}

}  // namespace torva
