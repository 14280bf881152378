// Integer images: decimal and based, shortest or right-justified in a field, written into a
// caller's buffer without allocation.
//
// Every Set_Image_ routine writes its image into s just after index p (the index of the last
// character already written; s.First() - 1 when nothing is) and returns the index of the last
// character it wrote. The width is a minimum: an image longer than the width is written whole,
// a shorter one is preceded by blanks. The string s must have room for max(width, image length)
// characters after p; the longest image is 36 characters for 32 bits ("-2#1000...0#") and 68
// for 64 bits. A base must lie in 2 .. 16; based digits are "0123456789ABCDEF".
#pragma once

#include <cstdint>
#include <string>

#include "zorvel/core/indexed_string.h"

namespace zorvel {

// The widest field of integer text input and output: the widest Put and Get, and the longest
// literal loaded from a file.
inline constexpr int32_t Field_Last = 255;

// The shortest decimal image: "-" for a negative value, then the digits; no blank.
int32_t Set_Image_Integer(int32_t v, String_Buffer s, int32_t p);
int32_t Set_Image_Long_Long_Integer(int64_t v, String_Buffer s, int32_t p);

// A blank for a value of 0 or more, or "-", then the digits.
std::string Image_Integer(int32_t v);
std::string Image_Long_Long_Integer(int64_t v);

// The decimal digits, right-justified with blanks in width.
int32_t Set_Image_Width_Unsigned(uint32_t v, int32_t width, String_Buffer s, int32_t p);
int32_t Set_Image_Width_Long_Long_Unsigned(uint64_t v, int32_t width, String_Buffer s, int32_t p);

// The decimal image right-justified in width, "-" directly before the first digit.
int32_t Set_Image_Width_Integer(int32_t v, int32_t width, String_Buffer s, int32_t p);
int32_t Set_Image_Width_Long_Long_Integer(int64_t v, int32_t width, String_Buffer s, int32_t p);

// The based image: base, "#", the digits in that base, "#", right-justified in width.
int32_t Set_Image_Based_Unsigned(uint32_t v, int32_t base, int32_t width, String_Buffer s,
                                 int32_t p);
int32_t Set_Image_Based_Long_Long_Unsigned(uint64_t v, int32_t base, int32_t width, String_Buffer s,
                                           int32_t p);

// The based image right-justified in width, "-" directly before the base ("-16#FF#").
int32_t Set_Image_Based_Integer(int32_t v, int32_t base, int32_t width, String_Buffer s, int32_t p);
int32_t Set_Image_Based_Long_Long_Integer(int64_t v, int32_t base, int32_t width, String_Buffer s,
                                          int32_t p);

}  // namespace zorvel
