// Integer input as the library's own modules share it: the loading of a literal from a text file
// into a buffer.
#pragma once

#include <array>
#include <cstdint>

#include "zorvel/intio/integer_input.h"
#include "zorvel/textio/internal/text_input.h"

namespace zorvel {
namespace detail {

// Indices 1 .. Field_Last of a loaded literal, index I at [I - 1]. Once it is full, every further
// character replaces the one at index Field_Last, so that a longer literal is still consumed
// whole.
using Literal_Buffer = std::array<char, Field_Last>;

bool Is_Blank(char c);  // a space or a horizontal tab

// The loaders add to the buffer after index last and move last on. They look at the next
// character and take it only when it continues the literal, counting it in the file's column;
// a read error raises Device_Error "a-tigeau:101".

// Skips blanks and terminators, then loads one literal: a sign, decimal digits, a based part
// opened by "#" or ":" and closed by the same character, an exponent with a sign and digits.
// Each run of digits takes single underscores after a digit.
void Load_Integer(Text_File file, Literal_Buffer& buffer, int32_t& last);
// Skips blanks and terminators (counting them) up to a character, which stays unread.
void Load_Skip(Text_File file);
// Loads up to width characters of the current line, blanks included.
void Load_Width(Text_File file, int32_t width, Literal_Buffer& buffer, int32_t& last);

// The index of the first non-blank character of str; End_Error "a-tigeau:452" when there is none.
int32_t String_Skip(String_Ref str);
// After a scan of field that stopped at cursor: with width 0 the whole field must have been used
// (Data_Error "a-tigeau:59"); with a width only blanks may follow (Data_Error "a-tigeau:64").
void Check_End_Of_Field(String_Ref field, int64_t cursor, int32_t width);

}  // namespace detail
}  // namespace zorvel
