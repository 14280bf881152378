// Integer output: the workers behind Integer_Text_IO's Put, and the placing of an item on a
// line of a text file.
//
// Widths lie in 0 .. 255 and bases in 2 .. 16; a worker given another width or base raises
// Constraint_Error "a-tiinau range check failed" before it writes anything.
#pragma once

#include <cstdint>
#include <string>

#include "zorvel/core/indexed_string.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

// Writes item right-justified in width: decimal for base 10 (the shortest image for width 0),
// based otherwise; through Put_Item, so the item never straddles two lines.
void Put_Int(Text_File file, int32_t item, int32_t width, int32_t base);
void Put_LLI(Text_File file, int64_t item, int32_t width, int32_t base);

// Fills the string to completely: blanks on the left, the image of item (decimal for base 10,
// based otherwise) on the right. An image longer than the string raises Layout_Error
// "a-tiinau:266" ("a-tiinau:292" for the 64-bit twin) and leaves it unchanged.
void Puts_Int(String_Buffer to, int32_t item, int32_t base);
void Puts_LLI(String_Buffer to, int64_t item, int32_t base);

// The image that Put_Int would write, as a string: right-justified in width, decimal for base
// 10 (the shortest image for width 0), based otherwise. The width and base are checked as
// Put_Int checks them.
std::string Image_Int(int32_t item, int32_t width, int32_t base);
std::string Image_LLI(int64_t item, int32_t width, int32_t base);

// Check_On_One_Line for the length of item, then one string Put of item.
void Put_Item(Text_File file, String_Ref item);
// Check_Write_Status (Status_Error "s-fileio:187", Mode_Error "s-fileio:189"). Then, when file
// has a line length: an item of length characters longer than a line raises Layout_Error
// "a-tigeau:83"; one that would not end on the current line gets a line terminator first. An
// item that ends exactly in the last column stays on the current line.
void Check_On_One_Line(Text_File file, int64_t length);

}  // namespace zorvel
