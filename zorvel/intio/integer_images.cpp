/*
 * Builds decimal and based integer images for the public Set_Image_ and Image_ entry points.
 * Decimal work is handed to the shared Decimal_Image, Magnitude and Blanks_Before helpers, while
 * based images are built here. Each signed entry splits its value into a magnitude and a negative
 * flag, and returns the index of the last character written.
 */
#include "zorvel/intio/integer_images.h"
#include "zorvel/intio/internal/integer_images.h"

#include <algorithm>
#include <array>
#include <limits>

#include "zorvel/core/assertions.h"

namespace zorvel {

namespace {

using detail::Blanks_Before;
using detail::Decimal_Image;
using detail::Magnitude;

constexpr char Based_Digits[] = "0123456789ABCDEF";

template <class U>
int Based_Length(U v, U base) {
  int length = 1;
  // Counts digits by dividing until the value drops below base: 255 in base 16 gives 2, and 0
  // gives 1.
  for (; v >= base; v /= base) ++length;
  return length;
}

template <class U>
void Write_Based(U v, U base, char* end) {
  // Writes from the end backwards; the do-while writes "0" for a magnitude of 0.
  do {
    *--end = Based_Digits[v % base];
    v /= base;
  } while (v != 0);
}

// The sign, when negative, stands directly before the base.
template <class U>
int32_t Based_Image(U magnitude, bool negative, int32_t base, int32_t width, String_Buffer s,
                    int32_t p) {
  ZORVEL_ASSERT(base >= 2 && base <= 16);
  const U radix = static_cast<U>(base);
  const int digits = Based_Length(magnitude, radix);
  // Optional sign, one or two base digits, "#", digits, "#": -255 in base 16 gives 1+2+1+2+1 = 7,
  // "-16#FF#".
  const int32_t length = (negative ? 1 : 0) + (base >= 10 ? 2 : 1) + 1 + digits + 1;
  char* image = Blanks_Before(length, width, s, p);
  if (negative) *image++ = '-';
  if (base >= 10) *image++ = '1';
  *image++ = static_cast<char>('0' + base % 10);
  *image++ = '#';
  // Skips past the digit slots so Write_Based can fill them backwards, leaving image on the
  // closing "#".
  image += digits;
  Write_Based(magnitude, radix, image);
  *image = '#';
  // The field takes whichever is longer, the image or the width.
  return p + std::max(length, width);
}

template <class I>
std::string Image(I v) {
  // digits10 + 2 holds a sign or blank plus every digit: 11 characters for 32 bits.
  std::array<char, std::numeric_limits<I>::digits10 + 2> buffer;
  // Indexed from 1, so the final p is the number of characters written.
  const String_Buffer s(buffer.data(), 1, static_cast<int32_t>(buffer.size()));
  int32_t p = 0;
  if (v >= 0) s[++p] = ' ';
  p = Decimal_Image(Magnitude(v), v < 0, 0, s, p);
  return std::string(buffer.data(), static_cast<std::size_t>(p));
}

}  // namespace

int32_t Set_Image_Integer(int32_t v, String_Buffer s, int32_t p) {
  return Decimal_Image(Magnitude(v), v < 0, 0, s, p);
}
int32_t Set_Image_Long_Long_Integer(int64_t v, String_Buffer s, int32_t p) {
  return Decimal_Image(Magnitude(v), v < 0, 0, s, p);
}

std::string Image_Integer(int32_t v) {
  return Image(v);
}
std::string Image_Long_Long_Integer(int64_t v) {
  return Image(v);
}

int32_t Set_Image_Width_Unsigned(uint32_t v, int32_t width, String_Buffer s, int32_t p) {
  return Decimal_Image(v, false, width, s, p);
}
int32_t Set_Image_Width_Long_Long_Unsigned(uint64_t v, int32_t width, String_Buffer s, int32_t p) {
  return Decimal_Image(v, false, width, s, p);
}

int32_t Set_Image_Width_Integer(int32_t v, int32_t width, String_Buffer s, int32_t p) {
  return Decimal_Image(Magnitude(v), v < 0, width, s, p);
}
int32_t Set_Image_Width_Long_Long_Integer(int64_t v, int32_t width, String_Buffer s, int32_t p) {
  return Decimal_Image(Magnitude(v), v < 0, width, s, p);
}

int32_t Set_Image_Based_Unsigned(uint32_t v, int32_t base, int32_t width, String_Buffer s,
                                 int32_t p) {
  return Based_Image(v, false, base, width, s, p);
}
int32_t Set_Image_Based_Long_Long_Unsigned(uint64_t v, int32_t base, int32_t width, String_Buffer s,
                                           int32_t p) {
  return Based_Image(v, false, base, width, s, p);
}

int32_t Set_Image_Based_Integer(int32_t v, int32_t base, int32_t width, String_Buffer s,
                                int32_t p) {
  return Based_Image(Magnitude(v), v < 0, base, width, s, p);
}
int32_t Set_Image_Based_Long_Long_Integer(int64_t v, int32_t base, int32_t width, String_Buffer s,
                                          int32_t p) {
  return Based_Image(Magnitude(v), v < 0, base, width, s, p);
}

}  // namespace zorvel
