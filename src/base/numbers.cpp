#include "base/numbers.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>

#include "base/error.h"

namespace torva {

Text number_text(std::int16_t value) { return number_text(static_cast<std::int32_t>(value)); }

Text number_text(std::int32_t value) {
  if (value < 0) return std::to_string(value);
  return " " + std::to_string(value);
}

namespace {

// A magnitude written as 0.d1d2...dk times 10 to the e, seven significant
// digits at most and no trailing zero.
struct SevenDigits {
  std::string digits;
  int e = 0;
};

SevenDigits seven_digits(float magnitude) {
  // A single holds about seven digits; the digits of its exact binary value
  // beyond the shortest text that reads back as the same single are noise.
  // So the seven digits come from that shortest text, an exact half
  // dropping down: 1/30 shows as 3.333333E-02 and 1000/7 as 142.8571.
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  std::string_view shortest(buf, static_cast<size_t>(result.ptr - buf));  // d.ddde-xx
  size_t e_at = shortest.find('e');
  SevenDigits out;
  std::string& digits = out.digits;
  digits.assign(1, shortest[0]);
  if (e_at > 1) digits.append(shortest.substr(2, e_at - 2));
  out.e = std::atoi(std::string(shortest.substr(e_at + 1)).c_str()) + 1;
  if (digits.size() > 7) {
    std::string_view dropped = std::string_view(digits).substr(7);
    bool up = dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) != std::string_view::npos);
    digits.resize(7);
    if (up) {
      int i = 6;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++out.e;
      } else {
        ++digits[static_cast<size_t>(i)];
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return out;
}

// The digits with the point after e of them, zeros filling in on either
// side; never a 0 before the point.
Text fixed_form(const SevenDigits& d) {
  const int k = static_cast<int>(d.digits.size());
  if (d.e >= k) return d.digits + std::string(static_cast<size_t>(d.e - k), '0');
  if (d.e > 0) return d.digits.substr(0, static_cast<size_t>(d.e)) + "." + d.digits.substr(static_cast<size_t>(d.e));
  return "." + std::string(static_cast<size_t>(-d.e), '0') + d.digits;
}

Text single_text(float value, bool exponent_allowed) {
  Text sign = std::signbit(value) && value != 0.0f ? "-" : " ";
  float magnitude = std::fabs(value);
  if (magnitude == 0.0f) return sign + "0";
  if (!std::isfinite(magnitude)) return sign + "INF";
  SevenDigits d = seven_digits(magnitude);
  const int k = static_cast<int>(d.digits.size());
  if (!exponent_allowed || (d.e >= 1 && d.e <= 7) || (d.e <= 0 && k - d.e <= 7)) return sign + fixed_form(d);
  Text out = sign + d.digits.substr(0, 1);
  if (k > 1) out += "." + d.digits.substr(1);
  int x = d.e - 1;
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", x < 0 ? '-' : '+', std::abs(x));
  return out + exp;
}

}  // namespace

Text number_text(float value) { return single_text(value, true); }
Text fixed_number_text(float value) { return single_text(value, false); }

Text printed_number(std::int32_t value) { return number_text(value) + " "; }
Text printed_number(float value) { return number_text(value) + " "; }

// strtod in the "C" locale: the decimal point is "." whatever locale a
// face has set for its terminal.
static double read_decimal(const std::string& number) {
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
  return strtod_l(number.c_str(), nullptr, c_locale);
}

// Blanks, tabs and line feeds count for nothing wherever they stand.
static std::string without_blanks(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') clean += c;
  return clean;
}

// The exponent at `i` ("E" or "e", a sign, digits) as strtod reads it, or
// empty when no digit follows.
static std::string exponent_at(const std::string& clean, size_t i) {
  if (i >= clean.size() || (clean[i] != 'E' && clean[i] != 'e')) return {};
  size_t j = i + 1;
  std::string exponent = "e";
  if (j < clean.size() && (clean[j] == '+' || clean[j] == '-')) exponent += clean[j++];
  size_t first = j;
  while (j < clean.size() && clean[j] >= '0' && clean[j] <= '9') exponent += clean[j++];
  return j > first ? exponent : std::string();
}

double number_value(std::string_view text) {
  const std::string clean = without_blanks(text);
  size_t i = 0;
  std::string number;
  if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) number += clean[i++];
  bool digits = false, point = false;
  while (i < clean.size()) {
    char c = clean[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
    ++i;
  }
  if (!digits) return 0.0;
  return read_decimal(number + exponent_at(clean, i));
}

static double round_half_even(double value) {
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  double r = std::nearbyint(value);
  std::fesetround(old);
  return r;
}

std::int32_t to_int32(double value) {
  double r = round_half_even(value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) raise_error(kOverflow);
  return static_cast<std::int32_t>(r);
}

Text plain_digits(std::int32_t value) { return std::to_string(value); }

}  // namespace torva
