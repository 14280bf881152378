#include "intio/integer_output.h"

#include <array>
#include <cstring>

#include "exceptions/occurrences.h"
#include "intio/integer_images.h"

namespace zorvel {

namespace {

// Room for the longest image of any width: "-2#", 64 binary digits and "#".
constexpr int32_t Longest_Image = 68;

// The image routines of each width, chosen by the item's type.
int32_t Set_Image_Width(int32_t v, int32_t width, String_Buffer s, int32_t p) {
  return Set_Image_Width_Integer(v, width, s, p);
}
int32_t Set_Image_Width(int64_t v, int32_t width, String_Buffer s, int32_t p) {
  return Set_Image_Width_Long_Long_Integer(v, width, s, p);
}
int32_t Set_Image_Based(int32_t v, int32_t base, int32_t width, String_Buffer s, int32_t p) {
  return Set_Image_Based_Integer(v, base, width, s, p);
}
int32_t Set_Image_Based(int64_t v, int32_t base, int32_t width, String_Buffer s, int32_t p) {
  return Set_Image_Based_Long_Long_Integer(v, base, width, s, p);
}

// The image routines rely on a base in 2 .. 16 (and their buffers on a width that is a Field).
void Check_Base(int32_t base) {
  if (base < 2 || base > 16) Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "a-tiinau", 0);
}

// The shortest image of Item in Base, into S from its first index; returns its length.
template <class I>
int32_t Shortest_Image(I item, int32_t base, String_Buffer s) {
  const int32_t p = s.First() - 1;
  return (base == 10 ? Set_Image_Width(item, 0, s, p) : Set_Image_Based(item, base, 0, s, p)) - p;
}

// The image justified to the length of To, built as the shortest image and then placed, so that
// an image that does not fit leaves To untouched whatever its length.
template <class I>
void Puts(String_Buffer to, I item, int32_t base, const char* does_not_fit) {
  Check_Base(base);
  std::array<char, Longest_Image> buffer;
  const int32_t length = Shortest_Image(item, base, {buffer.data(), 1, Longest_Image});
  if (length > to.Length()) Raise_Exception_Always(Layout_Error, does_not_fit);
  const auto blanks = static_cast<std::size_t>(to.Length() - length);
  std::memset(to.Data(), ' ', blanks);
  std::memcpy(to.Data() + blanks, buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

void Puts_Int(String_Buffer to, int32_t item, int32_t base) {
  Puts(to, item, base, "a-tiinau:266");
}
void Puts_LLI(String_Buffer to, int64_t item, int32_t base) {
  Puts(to, item, base, "a-tiinau:292");
}

}  // namespace zorvel
