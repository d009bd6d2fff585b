/*
 * Checks numbers going to text, text going back to numbers, and doubles rounded to 32-bit
 * integers. One table of singles serves two tests, so number_text and fixed_number_text are held
 * to the same digits wherever no exponent appears. Failures are compared as error codes, which
 * error_of takes from the call it runs.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/error.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::error_of;

struct SingleCase {
  float value;
  const char* text;
};

// A value that is not negative has a blank where the minus would stand, negative zero included. A
// fraction has no 0 before its point.
const SingleCase kSingleCases[] = {
    {3.0f, " 3"},
    {2.5f, " 2.5"},
    {1.0f / 3.0f, " .3333333"},
    {10.0f / 3.0f, " 3.333333"},
    {1234.5678f, " 1234.568"},
    {1000000.0f, " 1000000"},
    {12345678.0f, " 1.234568E+07"},
    {10000000.0f, " 1E+07"},
    {0.001f, " .001"},
    {0.0000001f, " .0000001"},
    {1.0f / 30.0f, " 3.333333E-02"},
    {0.00000001f, " 1E-08"},
    {0.0f, " 0"},
    {-0.0f, " 0"},
    {-1.0f, "-1"},
    {0.5f, " .5"},
    {100.0f, " 100"},
    {-2.5f, "-2.5"},
    {1.0f / 3.0f * -1.0f, "-.3333333"},
    // ratios as the door shows them
    {1000.0f / 3000.0f, " .3333333"},
    {1000.0f / 7.0f, " 142.8571"},
    {5000.0f / 3.0f, " 1666.667"},
    // seven digits round up into the next power of ten
    {0.01f, " .01"},  // the single is 0.0099999998: 9999999|8 carries
    {0.99999994f, " .9999999"},
    {1e20f, " 1E+20"},
    {1.5e-20f, " 1.5E-20"},
};

TEST(NumberText, SingleValuesInFixedAndExponentForm) {
  for (const SingleCase& c : kSingleCases) {
    EXPECT_EQ(number_text(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberText, FixedFormWritesTheSameSevenDigitsWithoutExponent) {
  for (const SingleCase& c : kSingleCases) {
    if (std::string_view(c.text).find('E') == std::string_view::npos) {
      EXPECT_EQ(fixed_number_text(c.value), c.text) << "value " << c.value;
    }
  }
  // Whole places past the seventh digit are filled with zeros: 12345678 rounds to 1234568 and is
  // written 12345680.
  const SingleCase cases[] = {
      {12345678.0f, " 12345680"},        {10000000.0f, " 10000000"},
      {1.0f / 30.0f, " .03333333"},      {-1.0f / 30.0f, "-.03333333"},
      {0.00000001f, " .00000001"},       {1.0f / 764.0f, " .0013089"},
      {1e20f, " 100000000000000000000"}, {1.5e-20f, " .000000000000000000015"},
  };
  for (const SingleCase& c : cases) {
    EXPECT_EQ(fixed_number_text(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberText, IntegersHaveABlankUnlessNegative) {
  EXPECT_EQ(number_text(std::int32_t{0}), " 0");
  EXPECT_EQ(number_text(std::int32_t{-7}), "-7");
  EXPECT_EQ(number_text(std::int32_t{10000}), " 10000");
  EXPECT_EQ(number_text(std::int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(number_text(std::int32_t{2147483647}), " 2147483647");
  EXPECT_EQ(number_text(std::int16_t{53}), " 53");
  EXPECT_EQ(number_text(std::int16_t{-32768}), "-32768");
}

TEST(NumberText, PrintedFormEndsInOneBlank) {
  EXPECT_EQ(printed_number(std::int32_t{12}), " 12 ");
  EXPECT_EQ(printed_number(std::int32_t{-3}), "-3 ");
  EXPECT_EQ(printed_number(0.5f), " .5 ");
  EXPECT_EQ(printed_number(-1.0f), "-1 ");
}

struct ValueCase {
  const char* text;
  double value;
};

// Blanks, tabs and line feeds inside a number are skipped, so "1 E 2" is 100. Reading stops at the
// first character that cannot continue the number ("1,000" is 1), an exponent without digits is
// dropped, and text without a leading number gives 0.
TEST(NumberValue, ReadsTheLeadingNumber) {
  const ValueCase cases[] = {
      {"12 34", 1234}, {"1\t2\n3", 123}, {"42abc", 42},  {"10,", 10},     {"1,000", 1},
      {".5", 0.5},     {" -3", -3},      {"- 3", -3},    {"+7", 7},       {"abc", 0},
      {"", 0},         {"-", 0},         {"+", 0},       {".", 0},        {"1.5.2", 1.5},
      {"1E3", 1000},   {"2.5e-1", 0.25}, {"1E+2x", 100}, {"1 E 2", 100},  {"3E", 3},
      {"3E+", 3},      {"007", 7},       {"5.", 5},      {"-.25", -0.25}, {"2147483648", 2147483648.0},
  };
  for (const ValueCase& c : cases) {
    EXPECT_DOUBLE_EQ(number_value(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

// Reading the text raises nothing; the error comes only when the infinite value is converted to an
// integer.
TEST(NumberValue, HugeExponentIsInfiniteAndThenOverflows) {
  EXPECT_TRUE(std::isinf(number_value("1E999")));
  EXPECT_EQ(error_of([] { to_int32(number_value("1E999")); }), kOverflow);
}

TEST(IntegerConversion, RoundsTiesToEven) {
  const std::pair<double, std::int32_t> cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {2.4, 2},
      {2.6, 3},
      {-0.4, 0},
      {-2147483648.4, -2147483647 - 1},
      {2147483647.4, 2147483647},
  };
  for (auto [value, expected] : cases) {
    EXPECT_EQ(to_int32(value), expected) << value;
  }
}

// The range applies to the rounded value: 2147483647.4 fits, but 2147483647.5 ties to the even
// 2147483648 and is refused. NaN needs a row of its own because each ordered comparison with it is
// false, so a plain test for too low or too high would let it through.
TEST(IntegerConversion, OutsideTheRangeIsError6) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double value : {2147483647.5, 2147483648.0, -2147483648.6, -2147483649.0, inf, -inf, nan}) {
    EXPECT_EQ(error_of([&] { to_int32(value); }), kOverflow) << value;
  }
  EXPECT_EQ(to_int32(-2147483648.5), -2147483647 - 1);  // the tie goes to the even end
}

}  // namespace
}  // namespace torva
