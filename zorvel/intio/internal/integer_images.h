// The decimal image engine, as the library's own modules share it: integer output builds its
// images with it inline, straight into the stream's buffer. The conventions are those of the
// Set_Image_ routines (zorvel/intio/integer_images.h): an image is written after index p of s,
// and the index of its last character is returned.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "zorvel/core/assertions.h"
#include "zorvel/core/indexed_string.h"

namespace zorvel::detail {

// Digits are written from the right, two decimal digits at a time, straight into the caller's
// buffer once the image's length is known; nothing is built twice.

// Two decimal digits a step: "00" .. "99", and for the pair that leads an image in a wide field
// (the value's first digits, or none), the same with its leading zeros as blanks: "  " for no
// digit left, " 1" .. " 9", "10" .. "99". The last pair keeps its units digit: " 0" for a value
// of 0.
enum Pair_Row : std::size_t { Plain_Pair = 0, Leading_Pair = 100, Last_Leading_Pair = 200 };
inline constexpr auto Digit_Pairs = [] {
  std::array<char, 600> pairs{};
  for (std::size_t row : {Plain_Pair, Leading_Pair, Last_Leading_Pair}) {
    for (std::size_t i = 0; i < 100; ++i) {
      const bool blank_tens = row != Plain_Pair && i < 10;
      const bool blank_units = row == Leading_Pair && i == 0;
      pairs[2 * (row + i)] = blank_tens ? ' ' : static_cast<char>('0' + i / 10);
      pairs[2 * (row + i) + 1] = blank_units ? ' ' : static_cast<char>('0' + i % 10);
    }
  }
  return pairs;
}();

inline void Copy_Pair(char* to, std::size_t pair) {
  std::memcpy(to, &Digit_Pairs[2 * pair], 2);
}

// 10**0 .. the largest power of ten that U holds.
template <class U>
inline constexpr auto Powers_Of_Ten = [] {
  std::array<U, std::numeric_limits<U>::digits10 + 1> powers{};
  U power = 1;
  for (U& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The most decimal digits a value of U can have.
template <class U>
inline constexpr int Max_Digits = std::numeric_limits<U>::digits10 + 1;

// The number of decimal digits: log10 estimated from the bit width (1233 / 4096 ~ log10 2),
// then corrected by one comparison, added in and not branched on. The value v | 1 has as many
// digits as v and gives 0 one digit.
template <class U>
int Decimal_Length(U v) {
  const U x = v | 1U;
  const int guess = static_cast<int>(std::bit_width(x)) * 1233 >> 12;
  return guess + int{x >= Powers_Of_Ten<U>[guess]};
}

// Writes the decimal digits of v so that the last one ends just before end.
template <class U>
void Write_Decimal(U v, char* end) {
  while (v >= 100) {
    const auto pair = static_cast<std::size_t>(v % 100);
    v /= 100;
    end -= 2;
    Copy_Pair(end, pair);
  }
  // One or two digits are left; with no branch on which, since that is as likely one as the
  // other: a single digit is written twice at the same place.
  const auto pair = static_cast<std::size_t>(v) * 2;
  const bool single = v < 10;
  end[-1] = Digit_Pairs[pair + 1];
  end[-2 + int{single}] = Digit_Pairs[pair + int{single}];
}

// Where in Digit_Pairs the two digits at the bottom of v stand: the plain pair or, when no digit
// stands above them (v < 100), its form in the leading row. The row is chosen by arithmetic, not
// by a branch, since whether v has run out is as likely one way as the other.
template <class U>
std::size_t Pair_Of(U v, Pair_Row leading) {
  return static_cast<std::size_t>(v % 100) + static_cast<std::size_t>(v < 100) * leading;
}

// Writes Max_Digits<U> characters ending just before end: the digits of v right-justified with
// blanks, in a fixed number of steps.
template <class U>
void Write_Decimal_Justified(U v, char* end) {
  constexpr int Pairs = (Max_Digits<U> + 1) / 2;
  end -= 2;
  Copy_Pair(end, Pair_Of(v, Last_Leading_Pair));
  for (int k = 1; k < Pairs; ++k) {
    v /= 100;
    end -= 2;
    Copy_Pair(end, Pair_Of(v, Leading_Pair));
  }
}

// Writes the blanks that right-justify an image of length characters in width after p, and
// returns where the image itself goes.
inline char* Blanks_Before(int32_t length, int32_t width, String_Buffer s, int32_t p) {
  ZORVEL_ASSERT(p >= int64_t{s.First()} - 1 && int64_t{p} + std::max(length, width) <= s.Last());
  char* field = &s[p + 1];
  if (width <= length) return field;  // no call for nothing to fill
  std::memset(field, ' ', static_cast<std::size_t>(width - length));
  return field + (width - length);
}

// The image's sign, when negative, stands directly before its first digit.
template <class U>
int32_t Decimal_Image(U magnitude, bool negative, int32_t width, String_Buffer s, int32_t p) {
  const int digits = Decimal_Length(magnitude);
  const int32_t length = int32_t{negative} + digits;
  if (width > Max_Digits<U>) {
    // The field holds the sign and every digit U can have: the digits are written justified
    // with no branch on the value's length, after the blanks that no digit can reach, and then
    // the sign, or a blank, just before the first digit.
    ZORVEL_ASSERT(p >= int64_t{s.First()} - 1 && int64_t{p} + width <= s.Last());
    char* const field = &s[p + 1];
    char* const end = field + width;
    constexpr int Short_Run = 8;
    static_assert(Max_Digits<U> + 1 >= Short_Run);
    const std::size_t blanks = static_cast<std::size_t>(width - Max_Digits<U>);
    if (blanks <= Short_Run)
      std::memcpy(field, "        ", Short_Run);  // the digits then write over what passes them
    else
      std::memset(field, ' ', blanks);
    Write_Decimal_Justified(magnitude, end);
    end[-digits - 1] = static_cast<char>(' ' + int{negative} * ('-' - ' '));
    return p + width;
  }
  char* image = Blanks_Before(length, width, s, p);
  // Without a sign, the first digit then takes the place of the "-".
  *image = '-';
  image += int{negative};
  Write_Decimal(magnitude, image + digits);
  return p + std::max(length, width);
}

// |v| in the unsigned type of the same width, so that the most negative value needs no care;
// with no branch on the sign, which is as likely one as the other.
template <class I>
std::make_unsigned_t<I> Magnitude(I v) {
  using U = std::make_unsigned_t<I>;
  const U sign_mask = U{0} - static_cast<U>(v < 0);
  return static_cast<U>((static_cast<U>(v) ^ sign_mask) - sign_mask);
}

}  // namespace zorvel::detail
