// Text input as the library's own modules share it: reading ahead in bulk for a reader with a
// syntax of its own, and the input branches of Set_Col and Set_Line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zorvel/textio/internal/text_files.h"
#include "zorvel/textio/text_input.h"

namespace zorvel {

// Reading ahead in bulk, for a reader with a syntax of its own (integer input): it looks at the
// bytes ahead and takes only those that continue what it reads, as a run of Getc and Ungetc
// would. No check is made and no read-ahead flag is looked at; where threads share the file, the
// reader holds its File_Lock around the whole read.

// The bytes that the next Getc calls would return without the stream reading more; possibly
// none. Nothing is taken.
inline std::string_view Held_Input(Text_File file) {
  return c_stdio::Buffered(file->stream);
}
// The next character 0 .. 255, or c_stdio::End_Of_File at the end of the file, without taking
// it; a stream that holds nothing reads more first (also where its buffer is not shown, so that
// Held_Input is always empty). A read error raises Device_Error with the message read_error.
int Next_Input(Text_File file, const char* read_error);
// Takes the first count bytes ahead (those of Held_Input, or the one Next_Input saw) as
// characters of the current line: col advances by count.
inline void Take_Input(Text_File file, std::size_t count) {
  c_stdio::Take(file->stream, count);
  Advance(file->col, static_cast<int64_t>(count));
}
// Takes the blanks (spaces and horizontal tabs) and terminators ahead when the stream holds the
// character after them: each is counted as Get takes it, and that character stays unread. False,
// with nothing taken, when the bytes held end first. A terminator read ahead is not looked at.
bool Skip_Held_Blanks(Text_File file);
// Puts back item, the character that Get has just returned: the stream steps back over it and
// col with it. Device_Error with the message refused when the stream refuses it.
void Unget_Character(Text_File file, char item, const char* refused);

// The input branches of Set_Col and Set_Line (text_output.h), after their checks. Set_Col_Input
// stops before the next character at column to, on a later line when to < col; Set_Line_Input
// skips lines until the line number is to, on a later page when to < line.
void Set_Col_Input(Text_File file, Positive_Count to);
void Set_Line_Input(Text_File file, Positive_Count to);

}  // namespace zorvel
