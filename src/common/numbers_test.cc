// The number scanners of the list files: whole numbers of the station list (decimal and "$"
// hexadecimal, signed 32-bit as written) and decimal numbers of the link list.
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

namespace hop {
namespace {

// The cases sit in pairs on both sides of each limit, such as 2147483647 and 2147483648. The
// smallest value is written as -2147483647 - 1 because 2147483648 does not fit an int. Sixteen
// digits with leading zeros must pass, since the value counts and not the length.
TEST(ParseWholeNumberTest, Table) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
  } cases[] = {
      {"300", 300},
      {"0", 0},
      {"-1", -1},
      {"+7", 7},
      {"0000000000000042", 42},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"$7FFFFFFF", 2147483647},
      {"$7fffffff", 2147483647},
      {"$FFFFFFFF", std::nullopt},  // no wrap-around to -1
      {"$80000000", std::nullopt},
      {"$1F", 31},
      {"-$10", -16},
      {"+$10", 16},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      {"$G", std::nullopt},
      {"12A", std::nullopt},
      {"1.5", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"+-1", std::nullopt},
      {"1E3", std::nullopt},
      {"0x10", std::nullopt},
  };
  // Comparing optionals tests value and refusal alike: a 0 in place of nullopt would fail.
  for (const Case& c : cases) EXPECT_EQ(ParseWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

// "inf", "nan" and "0x10" are forms the C library's own conversion accepts, so these refusals show
// that the grammar check comes before it. Blanks are allowed in front only: "  42" passes and "12
// " does not.
TEST(ParseDecimalNumberTest, Table) {
  struct Case {
    std::string text;
    std::optional<double> value;
  } cases[] = {
      {"9600", 9600},
      {"1200.9", 1200.9},
      {"-5", -5},
      {"+5", 5},
      {"0.25", 0.25},
      {"1E3", 1000},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"1E-3", 0.001},
      {"1.5E2", 150},
      {"999999", 999999},
      {"  42", 42},  // blanks in front are skipped
      {"5.", std::nullopt},
      {".5", std::nullopt},
      {"-.5", std::nullopt},
      {"1E", std::nullopt},
      {"1E+", std::nullopt},
      {"E3", std::nullopt},
      {"1.E3", std::nullopt},
      {"1.5.5", std::nullopt},
      {"$10", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"INF", std::nullopt},
      {"nan", std::nullopt},
      {"NAN", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1,2", std::nullopt},
      {"1 2", std::nullopt},
      {"12 ", std::nullopt},
      {"9600,5", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseDecimalNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseDecimalNumberTest, HugeExponentsGiveInfinityOrZero) {
  // The grammar is met and only the range is exceeded, so a value must come back.
  std::optional<double> big = ParseDecimalNumber("1E400");
  ASSERT_TRUE(big.has_value());
  EXPECT_TRUE(*big > 1e308);
  std::optional<double> tiny = ParseDecimalNumber("1E-400");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_LT(*tiny, 1e-300);
  // Together with the bound above, this allows zero or a tiny positive number, and rules out a
  // negative result.
  EXPECT_GE(*tiny, 0.0);
}

TEST(ParseDecimalNumberTest, DecimalPointDoesNotDependOnTheLocale) {
  // A program that takes its locale from the environment must still read "1200.9".
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  // Tries a second spelling of the name; a call that fails leaves the locale as it was, so the
  // skip below has nothing to restore.
  bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr ||
                std::setlocale(LC_NUMERIC, "de_DE") != nullptr;
  if (!german) GTEST_SKIP() << "no German locale installed";
  std::optional<double> value = ParseDecimalNumber("1200.9");
  // Restored before the check, so that the tests that follow run in the old locale whatever the
  // outcome.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(value, 1200.9);
}

}  // namespace
}  // namespace hop
