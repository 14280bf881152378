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
//
// Every operation checks its file first: Status_Error "s-fileio:174" for a file that is not open,
// Mode_Error "s-fileio:176" for an output file. docs/messages.md lists every other failure with
// its message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zorvel/core/indexed_string.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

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

}  // namespace zorvel
