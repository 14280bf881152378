/*
 * Checks the integer image routines, which write a value's decimal or based image, right-justified
 * in a field, into a String_Buffer after index P and return the index of the last character
 * written. Each routine is bound into a Writer and run by Image_Of inside a guarded buffer. The
 * image it leaves is compared with fixed expectations, with an image built from std::to_chars in
 * every base from 2 to 16, and with what the scanners read back from it. Stress_Values supplies
 * the values for the last two checks: powers of each base, their neighbours, and seeded random
 * values.
 */
#include "zorvel/intio/integer_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "zorvel/intio/integer_scanners.h"

namespace zorvel {
namespace {

constexpr int32_t Int_Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int_Max = std::numeric_limits<int32_t>::max();
constexpr int64_t Long_Min = std::numeric_limits<int64_t>::min();
constexpr int64_t Long_Max = std::numeric_limits<int64_t>::max();

// An image routine bound to its value, width and base: S and P are all it still needs.
using Writer = std::function<int32_t(String_Buffer, int32_t)>;

// Runs write into a buffer indexed from 10 whose first two characters are already written,
// checks that it wrote exactly its image after them and returned the index of its last
// character, and gives the image.
std::string Image_Of(const Writer& write) {
  // The buffer's indices start at 10, not 1, so a routine that ignored the buffer's lower bound
  // would write in the wrong place and fail the checks below.
  constexpr int32_t First = 10;
  constexpr int32_t Written = 2;
  std::string storage(400, '*');
  // Index k of s is storage[k - 10], so indices 10 and 11 are storage[0] and storage[1], the two
  // characters taken as already written.
  const String_Buffer s(storage.data(), First, First + static_cast<int32_t>(storage.size()) - 1);
  // P is 11, the last index already written, so the image starts at 12. A two-character image such
  // as "42" returns 13 and gives a length of 2.
  const int32_t last = write(s, First + Written - 1);
  const auto length = static_cast<std::size_t>(last - (First + Written - 1));
  EXPECT_GE(last, First + Written) << "an image has at least one character";
  EXPECT_EQ(storage.substr(0, Written), "**") << "characters before P are kept";
  // Everything after the image must still be "*"; together with the check above, this confines the
  // writes to exactly the returned range.
  EXPECT_EQ(storage.find_first_not_of('*', Written + length), std::string::npos)
      << "nothing is written after the returned index";
  // Offset 2 of storage is index 12, the image's first character.
  return storage.substr(Written, length);
}

Writer Width_Integer(int32_t v, int32_t width) {
  return [=](String_Buffer s, int32_t p) { return Set_Image_Width_Integer(v, width, s, p); };
}
// The arguments follow the routine's order: value, base, then width.
Writer Based_Integer(int32_t v, int32_t base, int32_t width) {
  return [=](String_Buffer s, int32_t p) { return Set_Image_Based_Integer(v, base, width, s, p); };
}

struct Image_Case {
  Writer write;
  std::string expected;
};

// A field narrower than the image, such as -5 in width 1 or 100 in width 2, gives the whole image
// with no blanks. Wider fields pad on the left, up to width 255 with 254 blanks before "7".
TEST(Integer_Images, Decimal_In_A_Field) {
  const Image_Case cases[] = {
      {Width_Integer(3, 11), "          3"},
      {Width_Integer(-5, 11), "         -5"},
      {Width_Integer(0, 11), "          0"},
      {Width_Integer(Int_Max, 11), " 2147483647"},
      {Width_Integer(Int_Min, 11), "-2147483648"},
      {Width_Integer(0, 0), "0"},
      {Width_Integer(-5, 0), "-5"},
      {Width_Integer(10, 0), "10"},
      {Width_Integer(-5, 1), "-5"},
      {Width_Integer(-5, 2), "-5"},
      {Width_Integer(-5, 3), " -5"},
      {Width_Integer(123, 5), "  123"},
      {Width_Integer(100, 2), "100"},
      {Width_Integer(7, 255), std::string(254, ' ') + "7"},
      {[](String_Buffer s, int32_t p) { return Set_Image_Width_Unsigned(4294967295U, 0, s, p); },
       "4294967295"},
      {[](String_Buffer s, int32_t p) { return Set_Image_Width_Unsigned(42, 5, s, p); }, "   42"},
      {[](String_Buffer s, int32_t p) {
         return Set_Image_Width_Long_Long_Integer(Long_Min, 21, s, p);
       },
       " -9223372036854775808"},
      {[](String_Buffer s, int32_t p) { return Set_Image_Width_Long_Long_Integer(-1, 3, s, p); },
       " -1"},
      {[](String_Buffer s, int32_t p) {
         return Set_Image_Width_Long_Long_Unsigned(18446744073709551615ULL, 0, s, p);
       },
       "18446744073709551615"},
  };
  for (const Image_Case& c : cases) EXPECT_EQ(Image_Of(c.write), c.expected);
}

// Set_Image_Integer writes the shortest image, with no leading blank for values of zero or more.
TEST(Integer_Images, Shortest) {
  const std::pair<int32_t, std::string> cases[] = {
      {0, "0"}, {-5, "-5"}, {10, "10"}, {Int_Max, "2147483647"}, {Int_Min, "-2147483648"}};
  for (const auto& [value, expected] : cases) {
    const int32_t v = value;
    EXPECT_EQ(Image_Of([=](String_Buffer s, int32_t p) { return Set_Image_Integer(v, s, p); }),
              expected);
  }
  EXPECT_EQ(Image_Of([](String_Buffer s, int32_t p) {
              return Set_Image_Long_Long_Integer(Long_Min, s, p);
            }),
            "-9223372036854775808");
}

// A based image is the base in decimal, "#", the digits in upper case and a closing "#". Any minus
// sign comes before the base, and padding comes before the sign. Int_Min in base 2 is 36
// characters, so width 36 adds nothing.
TEST(Integer_Images, Based) {
  const Image_Case cases[] = {
      {Based_Integer(255, 16, 0), "16#FF#"},
      {Based_Integer(-255, 16, 0), "-16#FF#"},
      {Based_Integer(0, 16, 0), "16#0#"},
      {Based_Integer(Int_Min, 16, 0), "-16#80000000#"},
      {Based_Integer(255, 16, 10), "    16#FF#"},
      {Based_Integer(-255, 16, 10), "   -16#FF#"},
      {Based_Integer(3, 16, 11), "      16#3#"},
      {Based_Integer(5, 2, 0), "2#101#"},
      {Based_Integer(-1, 2, 0), "-2#1#"},
      {Based_Integer(Int_Min, 2, 0), "-2#1" + std::string(31, '0') + "#"},
      {Based_Integer(Int_Min, 2, 36), "-2#1" + std::string(31, '0') + "#"},
      {Based_Integer(15, 8, 0), "8#17#"},
      {Based_Integer(7, 7, 0), "7#10#"},
      {Based_Integer(-7, 10, 7), " -10#7#"},
      {[](String_Buffer s, int32_t p) {
         return Set_Image_Based_Unsigned(4294967295U, 16, 0, s, p);
       },
       "16#FFFFFFFF#"},
      {[](String_Buffer s, int32_t p) {
         return Set_Image_Based_Long_Long_Integer(Long_Min, 2, 0, s, p);
       },
       "-2#1" + std::string(63, '0') + "#"},
      {[](String_Buffer s, int32_t p) {
         return Set_Image_Based_Long_Long_Unsigned(18446744073709551615ULL, 16, 22, s, p);
       },
       "  16#FFFFFFFFFFFFFFFF#"},
  };
  for (const Image_Case& c : cases) EXPECT_EQ(Image_Of(c.write), c.expected);
}

TEST(Integer_Images, Image_Integer_Puts_A_Blank_Before_A_Value_Of_Zero_Or_More) {
  EXPECT_EQ(Image_Integer(5), " 5");
  EXPECT_EQ(Image_Integer(0), " 0");
  EXPECT_EQ(Image_Integer(-5), "-5");
  EXPECT_EQ(Image_Integer(Int_Min), "-2147483648");
  EXPECT_EQ(Image_Integer(Int_Max), " 2147483647");
  EXPECT_EQ(Image_Long_Long_Integer(Long_Max), " 9223372036854775807");
  EXPECT_EQ(Image_Long_Long_Integer(Long_Min), "-9223372036854775808");
}

// ---------------------------------------------------------------------------------------------
// Agreement with the C++ library's conversion, over values that stress the digit count (every
// power of the base and its neighbours) and random ones, in every base.

// What the image routines must give: sign and digits from std::to_chars, letters upper case,
// in based form when based.
template <class I>
std::string Expected_Image(I v, int base, bool based, int width) {
  // Eighty characters hold the longest result: the int64_t minimum in base 2, 65 characters with
  // its sign.
  char digits[80];
  // to_chars writes lower-case letters for digits above 9; the transform raises them to match the
  // routines' upper case.
  const auto end = std::to_chars(digits, digits + sizeof digits, v, base).ptr;
  std::string image(digits, end);
  std::transform(image.begin(), image.end(), image.begin(), [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  });
  // The base goes after the sign: -255 in base 16 becomes "-ff", then "-FF", then "-16#FF#".
  if (based) {
    const auto sign = image.starts_with('-') ? 1U : 0U;
    image.insert(sign, std::to_string(base) + "#");
    image += "#";
  }
  // Padding goes on the left only when width exceeds the image. With width 11, "-16#FF#" (7
  // characters) gets four blanks first; with width 0 it gets none.
  return std::string(std::max<std::size_t>(width, image.size()) - image.size(), ' ') + image;
}

template <class I>
std::vector<I> Stress_Values() {
  using U = std::make_unsigned_t<I>;
  constexpr U Largest = std::numeric_limits<U>::max();
  std::vector<I> values = {std::numeric_limits<I>::min(), std::numeric_limits<I>::max()};
  for (U base = 2; base <= 16; ++base) {
    for (U power = 1;; power *= base) {
      for (const U near : {power - 1, power, power + 1})
        values.insert(values.end(), {static_cast<I>(near), static_cast<I>(U{0} - near)});
      // Stops before power * base would exceed U's range. For uint32_t in base 16, 16^7 =
      // 268435456 is above 4294967295 / 16 = 268435455, so 16^8 is never formed.
      if (power > Largest / base) break;
    }
  }
  // A fixed seed gives the same values on every run, so a failure repeats.
  std::mt19937_64 random(7);
  for (int i = 0; i < 500; ++i) values.push_back(static_cast<I>(random() >> (random() % 64)));
  return values;
}

template <class I>
void Check_Against_Library(int32_t (*width_image)(I, int32_t, String_Buffer, int32_t),
                           int32_t (*based_image)(I, int32_t, int32_t, String_Buffer, int32_t)) {
  for (const I v : Stress_Values<I>()) {
    // Widths run from 0 to beyond the longest decimal images (20 characters for the 64-bit
    // extremes), so some fields pad and some are narrower than the image.
    for (const int32_t width : {0, 11, 18, 19, 21, 28, 29, 40}) {
      // Base 10 goes through the width form, plain decimal with no "10#". Every base from 2 to 16,
      // 10 included, also goes through the based form. ASSERT_EQ ends the check at the first
      // mismatch.
      ASSERT_EQ(Image_Of([&](String_Buffer s, int32_t p) { return width_image(v, width, s, p); }),
                Expected_Image(v, 10, false, width));
      for (int32_t base = 2; base <= 16; ++base)
        ASSERT_EQ(
            Image_Of([&](String_Buffer s, int32_t p) { return based_image(v, base, width, s, p); }),
            Expected_Image(v, base, true, width));
    }
  }
}

TEST(Integer_Images, Agree_With_The_Library_In_Every_Base) {
  Check_Against_Library<int32_t>(Set_Image_Width_Integer, Set_Image_Based_Integer);
  Check_Against_Library<int64_t>(Set_Image_Width_Long_Long_Integer,
                                 Set_Image_Based_Long_Long_Integer);
  Check_Against_Library<uint32_t>(Set_Image_Width_Unsigned, Set_Image_Based_Unsigned);
  Check_Against_Library<uint64_t>(Set_Image_Width_Long_Long_Unsigned,
                                  Set_Image_Based_Long_Long_Unsigned);
}

// ---------------------------------------------------------------------------------------------
// Read back by the scanners, every image gives its value, and the scan ends just after it.

template <class I>
void Check_Round_Trip(int32_t (*width_image)(I, int32_t, String_Buffer, int32_t),
                      int32_t (*based_image)(I, int32_t, int32_t, String_Buffer, int32_t),
                      I (*scan)(String_Ref, int64_t&, int32_t)) {
  // The buffer is indexed 1 to 80 and written from P = 0, so the image starts at index 1 and the
  // returned last is also its length. The longest image, the int64_t minimum in base 2, takes 68
  // characters.
  char storage[80];
  const String_Buffer s(storage, 1, sizeof storage);
  for (const I v : Stress_Values<I>()) {
    for (int32_t base = 2; base <= 16; ++base) {
      // Base 10 is written in plain decimal through the width form with width 0, and the other
      // bases in based form, so the scanner sees both kinds of literal.
      const int32_t last = base == 10 ? width_image(v, 0, s, 0) : based_image(v, base, 0, s, 0);
      int64_t cursor = 1;
      // The scanner gets only indices 1 to last, with cursor at 1. It must return v and leave
      // cursor at last + 1, just past the image.
      ASSERT_EQ(scan({storage, 1, last}, cursor, last), v) << std::string(storage, last);
      ASSERT_EQ(cursor, last + 1) << std::string(storage, last);
    }
  }
}

TEST(Integer_Images, Scanners_Read_Every_Image_Back) {
  Check_Round_Trip<int32_t>(Set_Image_Width_Integer, Set_Image_Based_Integer, Scan_Integer);
  Check_Round_Trip<int64_t>(Set_Image_Width_Long_Long_Integer, Set_Image_Based_Long_Long_Integer,
                            Scan_Long_Long_Integer);
  Check_Round_Trip<uint32_t>(Set_Image_Width_Unsigned, Set_Image_Based_Unsigned, Scan_Unsigned);
  Check_Round_Trip<uint64_t>(Set_Image_Width_Long_Long_Unsigned, Set_Image_Based_Long_Long_Unsigned,
                             Scan_Long_Long_Unsigned);
}

}  // namespace
}  // namespace zorvel
