// Integer input: the workers behind Integer_Text_IO's Get, and the loading of a literal from a
// text file into a buffer.
//
// From a file a literal is read in two phases: the loaders take its characters one at a time
// into a 255-character buffer, following the literal syntax as far as the next character
// allows (that character stays unread), then the scanner's engine converts the buffer. The
// loaders count each character they take in the file's column. When the stream already holds
// the literal and the character after it, the same loading and the same engine run over the
// bytes held there, and the literal is taken in one step. Nothing allocates.
#pragma once

#include <cstdint>

#include "zorvel/core/indexed_string.h"
#include "zorvel/intio/integer_images.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

// One integer from file. With width 0 blanks and terminators are skipped and one literal of
// any length is read; the file is left on the character after it. With a width, that many
// characters are read (fewer when a line terminator or the end comes first; the terminator
// stays unread), and they must hold one literal with blanks around it.
//
// Constraint_Error from the scanner for a malformed or unrepresentable literal, and for a
// literal longer than Field_Last characters (consumed whole, but not converted); End_Error
// "a-textio:409" when the file ends before a literal, "a-tigeau:452" for a blank field; Data_Error
// "a-tigeau:59" when the scan did not use the whole loaded literal, "a-tigeau:64" for a
// non-blank character after it in the field, "a-tigeau:369" for a width after a line terminator
// was read ahead; Status_Error "s-fileio:174" and Mode_Error "s-fileio:176" for a file that is
// not open or not readable; Device_Error from the stream. What was loaded stays consumed.
int32_t Get_Int(Text_File file, int32_t width);
int64_t Get_LLI(Text_File file, int32_t width);

// The literal at the start of the string `from`, after blanks (spaces and tabs); `last` is set to
// the index of its last character, and nothing after it is examined. Data_Error "a-tiinau:127"
// ("a-tiinau:148" for the 64-bit twin) for a malformed or unrepresentable literal, End_Error
// "a-tigeau:452" when from is blank.
int32_t Gets_Int(String_Ref from, int32_t& last);
int64_t Gets_LLI(String_Ref from, int32_t& last);

}  // namespace zorvel
