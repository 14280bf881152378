// Text files: the record Text_AFCB that adds column, line and page accounting to a file, the
// three standard files, the current files, and the operations on whole text files.
#pragma once

#include <cstdint>

#include "zorvel/textio/file_control.h"

namespace zorvel {

// Columns, lines, pages and lengths. Positive_Count values are 1 .. Count_Last.
using Count = int32_t;
using Positive_Count = Count;
inline constexpr Count Count_Last = INT32_MAX;

// The modes of a text file: the file modes without Inout_File, with the same codes.
enum class Text_Mode : uint8_t { In_File = 0, Out_File = 2, Append_File = 3 };

inline constexpr char LF = '\n';
inline constexpr char FF = '\f';

struct Text_AFCB;
// An open text file, or null.
using Text_File = Text_AFCB*;

struct Text_AFCB final : AFCB {
  Positive_Count page = 1;
  Positive_Count line = 1;
  Positive_Count col = 1;
  Count line_length = 0;  // 0: unbounded
  Count page_length = 0;  // 0: unbounded
  Text_File self = nullptr;
  // Input only: the LF that ends the current line, and the FF after it, were taken from the
  // stream ahead of the logical position.
  bool line_end_read_ahead = false;
  bool page_end_read_ahead = false;

  // The stream read (text input): raw bytes, no counter moved. A line terminator read ahead
  // comes first, and a page terminator read ahead goes back onto the stream.
  Stream_Element_Offset Read(Stream_Element_Buffer item) override;
  // The stream write (text output): the bytes unchanged, no counter moved.
  void Write(Stream_Element_Ref item) override;
  AFCB* AFCB_Allocate() override;
  // Clears every current-file variable that refers to this file, then Terminate_Line.
  void AFCB_Close() override;
  void AFCB_Free() override;
};

// The standard files, made at start-up (null before it); standard output and standard error are
// unbuffered.
Text_File Standard_Input();
Text_File Standard_Output();
Text_File Standard_Error();

// The files that the operations without a file argument use; null once closed.
Text_File Current_Input();
Text_File Current_Output();
Text_File Current_Error();

// Makes file the current input, output or error file. Status_Error "s-fileio:174" (input) or
// "s-fileio:187" (output, error) for a file that is not open; Mode_Error "s-fileio:176" or
// "s-fileio:189" for a file of the other direction.
void Set_Input(Text_File file);
void Set_Output(Text_File file);
void Set_Error(Text_File file);

// The file's mode; Status_Error "s-fileio:664" for a file that is not open.
Text_Mode Mode(Text_File file);

// Flush of Current_Output; Flush (file) is the base layer's.
void Flush();

// Closes file as the base layer does and makes it null. A standard file keeps its stream and
// its record.
void Close(Text_File& file);

// Ends a partly written last line of an output file with New_Line; an Out_File file other than
// standard output and standard error that received nothing gets one line terminator.
void Terminate_Line(Text_File file);

}  // namespace zorvel
