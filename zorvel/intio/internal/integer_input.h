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

// The loader adds to the buffer after index last and moves last on. It looks at the next
// character and takes it only when it continues the literal, counting it in the file's column;
// a read error raises Device_Error "a-tigeau:101".

// Skips blanks and terminators, then loads one literal: a sign, decimal digits, a based part
// opened by "#" or ":" and closed by the same character, an exponent with a sign and digits.
// Each run of digits takes single underscores after a digit.
void Load_Integer(Text_File file, Literal_Buffer& buffer, int32_t& last);

}  // namespace detail
}  // namespace zorvel
