// Integer output: the workers behind Integer_Text_IO's Put.
//
// Widths lie in 0 .. 255 and bases in 2 .. 16; a worker given another width or base raises
// Constraint_Error "a-tiinau range check failed" before it writes anything.
#pragma once

#include <cstdint>

#include "runtime/indexed_string.h"

namespace zorvel {

// Fills To completely: blanks on the left, the image of Item (decimal for base 10, based
// otherwise) on the right. An image longer than To raises Layout_Error "a-tiinau:266"
// ("a-tiinau:292" for the 64-bit twin) and leaves To unchanged.
void Puts_Int(String_Buffer to, int32_t item, int32_t base);
void Puts_LLI(String_Buffer to, int64_t item, int32_t base);

}  // namespace zorvel
