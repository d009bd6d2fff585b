// number_value over any text, the integer conversions over what it gives,
// and the texts of numbers read back: an integer's text gives the integer
// again, a single's text gives it to seven digits.
#include <cmath>
#include <cstring>

#include "base/error.h"
#include "base/numbers.h"
#include "ratio/decision.h"
#include "ratio/user_record.h"
#include "sandbox.h"

using namespace torva;

namespace {

template <typename Conversion>
void convert(double value, Conversion conversion) {
  try {
    conversion(value);
  } catch (const TorvaError& error) {
    FUZZ_CHECK(error.number() == kOverflow);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = number_value(text);
  FUZZ_CHECK(!std::isnan(value));
  convert(value, to_int32);

  if (size >= 4) {
    std::int32_t whole = 0;
    std::memcpy(&whole, data, 4);
    FUZZ_CHECK(to_int32(number_value(number_text(whole))) == whole);
    FUZZ_CHECK(number_value(plain_digits(whole)) == whole);
    FUZZ_CHECK(count_text(whole).size() == 5);

    float single = 0;
    std::memcpy(&single, data, 4);
    Text shown = number_text(single);
    FUZZ_CHECK(!shown.empty() && (shown[0] == ' ' || shown[0] == '-'));
    // Seven significant digits, taken from the shortest text of the single
    // (so 1/30 shows as 3.333333E-02): at most one unit of the seventh off.
    if (std::isnormal(single)) {
      double back = number_value(shown);
      FUZZ_CHECK(std::fabs(back - single) <= 1.000001e-6 * std::fabs(static_cast<double>(single)));
    }
    // The fixed form is the same number without an exponent.
    Text fixed = fixed_number_text(single);
    FUZZ_CHECK(fixed.find('E') == Text::npos || !std::isfinite(single));
    if (std::isfinite(single)) FUZZ_CHECK(number_value(fixed) == number_value(shown));
    if (shown.find('E') == Text::npos) FUZZ_CHECK(fixed == shown);
    if (std::isfinite(single)) ratio_text_of(single);
  }
  return 0;
}
