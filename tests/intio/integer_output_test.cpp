#include "intio/integer_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/exceptions/raise_test.h"

namespace zorvel {
namespace {

constexpr int32_t Int_Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Long_Min = std::numeric_limits<int64_t>::min();

// A target string of Length characters indexed from -4, initially all "x".
struct Target {
  std::string text;
  explicit Target(int32_t length) : text(static_cast<std::size_t>(length), 'x') {}
  String_Buffer Buffer() { return {text.data(), -4, -4 + static_cast<int32_t>(text.size()) - 1}; }
};

struct Puts_Case {
  int32_t length;
  int32_t item;
  int32_t base;
  std::string expected;  // empty: Layout_Error
};

constexpr char Does_Not_Fit[] = "ADA.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiinau:266";

TEST(Integer_Output, Puts_Justifies_The_Image_To_The_Whole_String) {
  const Puts_Case cases[] = {
      {5, 42, 10, "   42"},     {5, -42, 10, "  -42"},
      {8, 255, 16, "  16#FF#"}, {6, 255, 16, "16#FF#"},
      {5, 255, 16, ""},         {2, 123, 10, ""},
      {3, 123, 10, "123"},      {11, Int_Min, 10, "-2147483648"},
      {10, Int_Min, 10, ""},    {0, 0, 10, ""},
      {0, -1, 2, ""},           {300, -3, 2, std::string(294, ' ') + "-2#11#"},
  };
  for (const Puts_Case& c : cases) {
    Target target(c.length);
    const std::string outcome =
        testing::Outcome_Of([&] { Puts_Int(target.Buffer(), c.item, c.base); });
    if (c.expected.empty()) {
      EXPECT_EQ(outcome, Does_Not_Fit) << c.item << " in " << c.length;
      EXPECT_EQ(target.text, std::string(static_cast<std::size_t>(c.length), 'x'))
          << "a string that cannot hold the image is left unchanged";
    } else {
      EXPECT_EQ(outcome, "nothing raised");
      EXPECT_EQ(target.text, c.expected);
    }
  }
}

TEST(Integer_Output, Puts_LLI_Has_Its_Own_Message) {
  Target fits(20);
  Puts_LLI(fits.Buffer(), Long_Min, 10);
  EXPECT_EQ(fits.text, "-9223372036854775808");

  Target too_short(19);
  EXPECT_EQ(testing::Outcome_Of([&] { Puts_LLI(too_short.Buffer(), Long_Min, 10); }),
            "ADA.IO_EXCEPTIONS.LAYOUT_ERROR : a-tiinau:292");
  EXPECT_EQ(too_short.text, std::string(19, 'x'));
}

TEST(Integer_Output, A_Base_Outside_2_To_16_Is_A_Range_Check_Failure) {
  for (const int32_t base : {-1, 0, 1, 17}) {
    Target target(40);
    EXPECT_EQ(testing::Outcome_Of([&] { Puts_Int(target.Buffer(), 5, base); }),
              "CONSTRAINT_ERROR : a-tiinau range check failed");
    EXPECT_EQ(target.text, std::string(40, 'x'));
  }
}

}  // namespace
}  // namespace zorvel
