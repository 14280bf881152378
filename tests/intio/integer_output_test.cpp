#include "intio/integer_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "exceptions/occurrences.h"

namespace zorvel {
namespace {

constexpr int32_t Int_Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Long_Min = std::numeric_limits<int64_t>::min();

struct Raised {
  Exception_Id id = Null_Id;
  std::string message;
};

// The exception that Body raised, if any.
Raised Raised_By(const std::function<void()>& body) {
  try {
    body();
  } catch (const Propagation& raised) {
    if (!Handles(raised, {All_Others})) throw;
    return {raised.Id(), std::string(Current_Occurrence().Message())};
  }
  return {};
}

// A target string of Length characters indexed from -4, initially all "x".
struct Target {
  std::string text;
  explicit Target(int32_t length) : text(static_cast<std::size_t>(length), 'x') {}
  String_Buffer Buffer() { return {text.data(), -4, -4 + static_cast<int32_t>(text.size()) - 1}; }
};

struct Puts_Case {
  int32_t length;
  int64_t item;
  int32_t base;
  std::string expected;  // empty: Layout_Error
};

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
    const Raised raised =
        Raised_By([&] { Puts_Int(target.Buffer(), static_cast<int32_t>(c.item), c.base); });
    if (c.expected.empty()) {
      EXPECT_EQ(raised.id, Layout_Error) << c.item << " in " << c.length;
      EXPECT_EQ(raised.message, "a-tiinau:266");
      EXPECT_EQ(target.text, std::string(static_cast<std::size_t>(c.length), 'x'))
          << "a string that cannot hold the image is left unchanged";
    } else {
      EXPECT_EQ(raised.id, Null_Id);
      EXPECT_EQ(target.text, c.expected);
    }
  }
}

TEST(Integer_Output, Puts_LLI_Has_Its_Own_Message) {
  Target fits(20);
  Puts_LLI(fits.Buffer(), Long_Min, 10);
  EXPECT_EQ(fits.text, "-9223372036854775808");

  Target too_short(19);
  const Raised raised = Raised_By([&] { Puts_LLI(too_short.Buffer(), Long_Min, 10); });
  EXPECT_EQ(raised.id, Layout_Error);
  EXPECT_EQ(raised.message, "a-tiinau:292");
  EXPECT_EQ(too_short.text, std::string(19, 'x'));
}

TEST(Integer_Output, A_Base_Outside_2_To_16_Is_A_Range_Check_Failure) {
  for (const int32_t base : {-1, 0, 1, 17}) {
    Target target(40);
    const Raised raised = Raised_By([&] { Puts_Int(target.Buffer(), 5, base); });
    EXPECT_EQ(raised.id, Constraint_Error);
    EXPECT_EQ(raised.message, "a-tiinau range check failed");
    EXPECT_EQ(target.text, std::string(40, 'x'));
  }
}

}  // namespace
}  // namespace zorvel
