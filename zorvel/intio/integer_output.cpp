#include "zorvel/intio/integer_output.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "zorvel/exceptions/occurrences.h"
#include "zorvel/intio/integer_images.h"
#include "zorvel/intio/internal/integer_images.h"
#include "zorvel/textio/internal/text_output.h"

namespace zorvel {

namespace {

// Room for the longest image of any width: "-2#", 64 binary digits and "#".
constexpr int32_t Longest_Image = 68;

// The image of item justified to width: decimal for base 10 (the shortest image for width 0), else
// based; the decimal one built inline, as Set_Image_Width_Integer and its twin build it.
template <class I>
int32_t Set_Image(I item, int32_t base, int32_t width, String_Buffer s, int32_t p) {
  if (base == 10) return detail::Decimal_Image(detail::Magnitude(item), item < 0, width, s, p);
  if constexpr (std::is_same_v<I, int32_t>)
    return Set_Image_Based_Integer(item, base, width, s, p);
  else
    return Set_Image_Based_Long_Long_Integer(item, base, width, s, p);
}

// The image routines rely on a base in 2 .. 16, and the image buffer on a width in 0 .. Field_Last.
void Range_Check(bool in_range) {
  if (!in_range) Raise_Check_Failure(Check_Code::CE_Range_Check_Failed, "a-tiinau", 0);
}
void Check_Base(int32_t base) {
  Range_Check(base >= 2 && base <= 16);
}
void Check_Width(int32_t width) {
  Range_Check(width >= 0 && width <= Field_Last);
}

// Room for any image of an I in base, in a field of width.
template <class I>
int32_t Longest_Image_Of(int32_t width, int32_t base) {
  // The sign and the digits; in based form also the base (two digits at most) and two "#", and
  // as many digits as the magnitude has bits.
  constexpr int32_t Longest_Decimal = 1 + std::numeric_limits<I>::digits10 + 1;
  constexpr int32_t Longest_Based = 1 + 2 + 1 + (std::numeric_limits<I>::digits + 1) + 1;
  return std::max(width, base == 10 ? Longest_Decimal : Longest_Based);
}

// The image goes through a buffer of its own and Put_Item, which starts a new line for it where
// the file has a line length. Out of line: the common case, in place, needs no such buffer.
template <class I>
[[gnu::noinline]] void Put_Buffered_Image(Text_File file, I item, int32_t width, int32_t base) {
  std::array<char, Field_Last> buffer;
  const int32_t last = Set_Image(item, base, width, {buffer.data(), 1, Field_Last}, 0);
  Put_Item(file, {buffer.data(), 1, last});
}

template <class I>
void Put_Image(Text_File file, I item, int32_t width, int32_t base) {
  const File_Lock hold(file);
  Check_Width(width);
  Check_Base(base);
  // Without a line length the image never moves to a new line, and is built in place when the
  // stream's buffer has room for the longest image in the field.
  Check_Write_Status(file);
  if (file->line_length == 0) {
    const int32_t longest = Longest_Image_Of<I>(width, base);
    if (char* room = Output_Room(file, static_cast<std::size_t>(longest))) {
      const int32_t last = Set_Image(item, base, width, {room, 1, longest}, 0);
      Commit_Output(file, static_cast<std::size_t>(last));
      return;
    }
  }
  Put_Buffered_Image(file, item, width, base);
}

template <class I>
std::string Image_String(I item, int32_t width, int32_t base) {
  Check_Width(width);
  Check_Base(base);
  std::array<char, Field_Last> buffer;
  const int32_t last = Set_Image(item, base, width, {buffer.data(), 1, Field_Last}, 0);
  return std::string(buffer.data(), static_cast<std::size_t>(last));
}

// The image justified to the length of the string to, built as the shortest image and then
// placed, so that an image that does not fit leaves the string untouched whatever its length.
template <class I>
void Puts(String_Buffer to, I item, int32_t base, const char* does_not_fit) {
  Check_Base(base);
  std::array<char, Longest_Image> buffer;
  const int32_t length = Set_Image(item, base, 0, {buffer.data(), 1, Longest_Image}, 0);
  if (length > to.Length()) Raise_Exception_Always(Layout_Error, does_not_fit);
  const auto blanks = static_cast<std::size_t>(to.Length() - length);
  std::memset(to.Data(), ' ', blanks);
  std::memcpy(to.Data() + blanks, buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

void Put_Int(Text_File file, int32_t item, int32_t width, int32_t base) {
  Put_Image(file, item, width, base);
}
void Put_LLI(Text_File file, int64_t item, int32_t width, int32_t base) {
  Put_Image(file, item, width, base);
}

void Puts_Int(String_Buffer to, int32_t item, int32_t base) {
  Puts(to, item, base, "a-tiinau:266");
}
void Puts_LLI(String_Buffer to, int64_t item, int32_t base) {
  Puts(to, item, base, "a-tiinau:292");
}

std::string Image_Int(int32_t item, int32_t width, int32_t base) {
  return Image_String(item, width, base);
}
std::string Image_LLI(int64_t item, int32_t width, int32_t base) {
  return Image_String(item, width, base);
}

void Put_Item(Text_File file, String_Ref item) {
  const File_Lock hold(file);
  Check_On_One_Line(file, item.Length());
  Put(file, item);
}

void Check_On_One_Line(Text_File file, int64_t length) {
  Check_Write_Status(file);
  if (file->line_length == 0) return;
  if (length > file->line_length) Raise_Exception_Always(Layout_Error, "a-tigeau:83");
  if (file->col + length > int64_t{file->line_length} + 1) New_Line(file, 1);
}

}  // namespace zorvel
