// Text output: characters, strings, line terminators (LF) and page terminators (FF) written to
// a text file while its column, line and page numbers follow. Each operation has a form with a
// file and a form on Current_Output, except the stream Write.
//
// Counters change only for what was written: an operation that fails with Device_Error leaves
// them as they were after the last byte that reached the stream.
//
// Every operation that writes checks its file first: Status_Error "s-fileio:187" for a file that
// is not open, Mode_Error "s-fileio:189" for an input file. A write that the system refuses is
// Device_Error ("s-fileio:1083"; "a-textio:1052" or "a-textio:1069" for one character;
// "a-textio:1194" for a terminator). docs/messages.md lists every failure with its message.
#pragma once

#include <string_view>

#include "zorvel/core/indexed_string.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

// Writes one character; a line of line_length characters is ended first. Characters are data:
// an LF or FF written here advances col like any other.
void Put(Text_File file, char item);
void Put(char item);
// Without a line length, one block write; with one, character by character.
void Put(Text_File file, String_Ref item);
void Put(String_Ref item);
// The bytes and counters of Put followed by New_Line; without a line length the item and its
// terminators go out in one block write (items over 512 characters in two).
void Put_Line(Text_File file, String_Ref item);
void Put_Line(String_Ref item);
// The same for a C++ string, indexed from 1: Put_Line("hello"). A string longer than the index
// range goes out whole, in pieces that each fit it.
void Put(Text_File file, std::string_view item);
void Put(std::string_view item);
void Put_Line(Text_File file, std::string_view item);
void Put_Line(std::string_view item);

// Writes spacing line terminators, each followed by a page terminator where it completes a page of
// page_length lines.
void New_Line(Text_File file, Positive_Count spacing = 1);
void New_Line(Positive_Count spacing = 1);
// Ends the page: LF FF, or FF alone after a completed line on a page that is not empty.
void New_Page(Text_File file);
void New_Page();

// Moves to the column `to` (output: blanks, after a line terminator when `to` < col; input: skips
// to the next character at that column, on a later line when `to` < col). The forms without a
// file act on Current_Output.
void Set_Col(Text_File file, Positive_Count to);
void Set_Col(Positive_Count to);
// Moves to the line `to` (output: line terminators, after a page terminator when `to` < line;
// input: skips lines, on a later page when `to` < line).
void Set_Line(Text_File file, Positive_Count to);
void Set_Line(Positive_Count to);

void Set_Line_Length(Text_File file, Count to);
void Set_Line_Length(Count to);
void Set_Page_Length(Text_File file, Count to);
void Set_Page_Length(Count to);
Count Line_Length(Text_File file);
Count Line_Length();
Count Page_Length(Text_File file);
Count Page_Length();

// The counters, of input and output files alike.
Positive_Count Col(Text_File file);
Positive_Count Col();
Positive_Count Line(Text_File file);
Positive_Count Line();
Positive_Count Page(Text_File file);
Positive_Count Page();

}  // namespace zorvel
