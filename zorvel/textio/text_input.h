// Text input: characters, line terminators (LF) and page terminators read from a text file while
// its column, line and page numbers follow. FF is a page terminator only on a regular file; on
// a console or a pipe it is an ordinary character. Each operation has a form with a file and a
// form on Current_Input, except the stream Read (and Set_Col and Set_Line, whose forms without a
// file act on Current_Output).
//
// The logical position may lag behind the stream: End_Of_File and End_Of_Page take the LF that
// ends the line ahead (line_end_read_ahead), End_Of_File also the FF after it
// (page_end_read_ahead). Every operation that moves on passes them. At most one character is
// pushed back onto the stream at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zorvel/core/indexed_string.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

// The character layer: straight on the file's stream, no check, no counter moved.

// The next byte 0 .. 255, or c_stdio::End_Of_File at the end of the file.
inline int Getc(Text_File file) {
  const int c = c_stdio::Getc(file->stream);
  if (c == c_stdio::End_Of_File && c_stdio::Read_Error(file->stream))
    Raise_Exception_Always(Device_Error, "a-textio:778");
  return c;
}
// The next byte left in the stream, or c_stdio::End_Of_File.
int Nextc(Text_File file);
// Pushes ch back; End_Of_File is ignored.
void Ungetc(int ch, Text_File file);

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
// Puts back item, the character that Get has just returned: the stream steps back over it and
// col with it. Device_Error with the message refused when the stream refuses it.
void Unget_Character(Text_File file, char item, const char* refused);

// Whether the file is before a line terminator, a page terminator (after a line terminator, on
// a regular file only) or at its end. End_Of_Page and End_Of_File may read the terminators ahead.
bool End_Of_Line(Text_File file);
bool End_Of_Line();
bool End_Of_Page(Text_File file);
bool End_Of_Page();
bool End_Of_File(Text_File file);
bool End_Of_File();

// Skips spacing lines, counting a page where a page terminator or, on a regular file, the end of
// the file follows a line terminator.
void Skip_Line(Text_File file, Positive_Count spacing = 1);
void Skip_Line(Positive_Count spacing = 1);
// Skips to the start of the next page; on a console or a pipe, to the end of the file.
void Skip_Page(Text_File file);
void Skip_Page();

// The next character that is not a terminator; the terminators before it are counted.
char Get(Text_File file);
char Get();
// Fills item with the next characters that are not terminators.
void Get(Text_File file, String_Buffer item);
void Get(String_Buffer item);

// Reads the rest of the line into item and returns the index of the last character stored
// (item.First - 1 for none). When item fills up, the line terminator stays unread; otherwise
// it is passed, and on a regular file a page terminator after it too.
int64_t Get_Line(Text_File file, String_Buffer item);
int64_t Get_Line(String_Buffer item);
// The rest of the line, indexed from 1.
std::string Get_Line(Text_File file);
std::string Get_Line();

// The next character without taking it; end_of_line with item NUL at a terminator or the end.
void Look_Ahead(Text_File file, char& item, bool& end_of_line);
void Look_Ahead(char& item, bool& end_of_line);

// The input branches of Set_Col and Set_Line (text_output.h), after their checks. Set_Col_Input
// stops before the next character at column to, on a later line when to < col; Set_Line_Input
// skips lines until the line number is to, on a later page when to < line.
void Set_Col_Input(Text_File file, Positive_Count to);
void Set_Line_Input(Text_File file, Positive_Count to);

// The stream read behind Text_AFCB::Read: raw bytes, no counter moved. A line terminator read
// ahead comes first, and a page terminator read ahead goes back onto the stream.
Stream_Element_Offset Read(Text_File file, Stream_Element_Buffer item);

}  // namespace zorvel
