/*
 * Checks, in Debug builds, that calls breaking a bound stated in a header end the process with a
 * "precondition failed" report. Each case pairs a call with a regular expression, and a death test
 * runs every call and matches that pattern against its standard error. Release builds skip the
 * test.
 */
#include "zorvel/core/assertions.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "zorvel/core/indexed_string.h"
#include "zorvel/intio/integer_images.h"
#include "zorvel/intio/integer_scanners.h"

namespace zorvel {
namespace {

struct Broken_Precondition {
  const char* name;
  std::function<void()> call;
  const char* report;  // a regular expression for what standard error shows
};

// Each call breaks a bound that its header states; Debug builds stop there.
TEST(Assertions, Broken_Preconditions_Abort_In_Debug_Builds) {
#ifdef NDEBUG
  GTEST_SKIP() << "preconditions are checked in Debug builds only";
#endif
  // The threadsafe style runs each death case by re-executing the test binary rather than forking
  // the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // It is static so the captureless lambdas below can name it. Its four characters back each
  // String_Buffer, indexed 1 to 4.
  static std::array<char, 4> buffer{};
  const Broken_Precondition cases[] = {
      {"index past the last", [] { static_cast<void>(Indexed("abc")[4]); },
       "precondition failed: index >= first_ && index <= last_"},
      {"index before the first", [] { static_cast<void>(Indexed("abc", 5)[4]); },
       "precondition failed: index >= first_"},
      {"image wider than the buffer",
       [] { Set_Image_Width_Integer(7, 5, String_Buffer(buffer.data(), 1, 4), 0); },
       "precondition failed: p >= "},
      {"image after a position past the buffer",
       [] { Set_Image_Integer(7, String_Buffer(buffer.data(), 1, 4), 4); },
       "precondition failed: p >= "},
      {"base out of range",
       [] { Set_Image_Based_Unsigned(7, 17, 0, String_Buffer(buffer.data(), 1, 4), 0); },
       "precondition failed: base >= 2"},
      {"scan limit past the last",
       [] {
         int64_t cursor = 1;
         // A limit of 5 lies past the end of the two-character source. The report escapes its
         // parentheses because it is a regular expression.
         Scan_Integer(Indexed("12"), cursor, 5);
       },
       "precondition failed: cursor >= source.First\\(\\) && limit <= source.Last"},
  };
  for (const Broken_Precondition& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.call(), c.report);
  }
}

}  // namespace
}  // namespace zorvel
