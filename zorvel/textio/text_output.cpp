#include "zorvel/textio/text_output.h"
#include "zorvel/textio/internal/text_input.h"
#include "zorvel/textio/internal/text_output.h"

#include <cstring>

namespace zorvel {

namespace {

// Put_Line copies at most this many characters of its item; a longer head goes out first,
// straight from the caller's string.
constexpr int64_t Put_Line_Tail = 512;

void Put_Character(Text_File file, char item, const char* failure) {
  const File_Lock hold(file);
  Check_Write_Status(file);
  if (file->line_length != 0 && file->col > file->line_length) New_Line(file, 1);
  if (c_stdio::Putc(static_cast<unsigned char>(item), file->stream) == c_stdio::End_Of_File)
    Raise_Exception_Always(Device_Error, failure);
  Advance(file->col);
}

// Copies text and then ending into the stream's buffer when both fit there without reaching the
// platform, as a run of putc would: writing them in one block or in pieces is then the same, and
// nothing can fail. False, with nothing written, when they do not fit.
bool Hold_Line(Text_File file, const char* text, std::size_t size, const char* ending,
               std::size_t ending_size) {
  char* room = c_stdio::Write_Room(file->stream, size + ending_size);
  if (room == nullptr) return false;
  std::memcpy(room, text, size);
  room[size] = ending[0];
  if (ending_size == 2) room[size + 1] = ending[1];
  c_stdio::Wrote(file->stream, size + ending_size);
  return true;
}

// Writes text (at most Put_Line_Tail characters) and then ending as one block.
void Write_Line_Block(Text_File file, const char* text, std::size_t size, const char* ending,
                      std::size_t ending_size) {
  char block[Put_Line_Tail + 2];
  std::memcpy(block, text, size);
  std::memcpy(block + size, ending, ending_size);
  Write_Buf(file, block, size + ending_size);
}

// A string on a file with a line length: character by character, so that a line break can fall
// between any two. Out of line, so that the common block write sets up no more than it needs.
[[gnu::noinline]] void Put_Each(Text_File file, String_Ref item) {
  for (char c : item.View()) Put(file, c);
}

}  // namespace

void Put(Text_File file, char item) {
  Put_Character(file, item, "a-textio:1052");
}
void Put(char item) {
  Put_Character(Current_Output(), item, "a-textio:1069");
}

void Put(Text_File file, String_Ref item) {
  const File_Lock hold(file);
  Check_Write_Status(file);
  if (file->line_length != 0) {
    Put_Each(file, item);
    return;
  }
  Write_Buf(file, item.Data(), static_cast<std::size_t>(item.Length()));
  Advance(file->col, item.Length());
}
void Put(String_Ref item) {
  Put(Current_Output(), item);
}

void Put_Line(Text_File file, String_Ref item) {
  const File_Lock hold(file);
  Check_Write_Status(file);
  if (file->line_length != 0) {
    Put(file, item);
    New_Line(file, 1);
    return;
  }
  // The terminators: LF, and FF when the line fills the page.
  const char ending[2] = {LF, FF};
  std::size_t ending_size = 1;
  Positive_Count line = file->line;
  Positive_Count page = file->page;
  Advance(line);
  if (file->page_length != 0 && line > file->page_length) {
    ending_size = 2;
    line = 1;
    Advance(page);
  }
  const char* text = item.Data();
  auto length = static_cast<std::size_t>(item.Length());
  // A line that stays in the buffer whole is copied there in one piece: nothing tells the pieces
  // apart there. Of a longer line than Put_Line_Tail, the head goes out first, straight from the
  // item, and the tail is tried again. (One place copies both, so that the copy's length is not
  // known to be small: the compiler would then copy in its own slower loop.)
  while (!Hold_Line(file, text, length, ending, ending_size)) {
    if (length <= Put_Line_Tail) {
      Write_Line_Block(file, text, length, ending, ending_size);
      break;
    }
    const std::size_t head = length - Put_Line_Tail;
    Write_Buf(file, text, head);
    Advance(file->col, static_cast<int64_t>(head));
    text += head;
    length = Put_Line_Tail;
  }
  file->line = line;  // counted once written
  file->page = page;
  file->col = 1;
}
void Put_Line(String_Ref item) {
  Put_Line(Current_Output(), item);
}

// The longest string indexed from 1.
constexpr std::size_t Longest_Indexed = std::size_t{INT32_MAX};

void Put(Text_File file, std::string_view item) {
  for (; item.size() > Longest_Indexed; item.remove_prefix(Longest_Indexed))
    Put(file, Indexed(item.substr(0, Longest_Indexed)));
  Put(file, Indexed(item));
}
void Put(std::string_view item) {
  Put(Current_Output(), item);
}

void Put_Line(Text_File file, std::string_view item) {
  if (item.size() > Longest_Indexed) {
    const std::size_t head = item.size() - Longest_Indexed;
    Put(file, item.substr(0, head));
    item.remove_prefix(head);
  }
  Put_Line(file, Indexed(item));
}
void Put_Line(std::string_view item) {
  Put_Line(Current_Output(), item);
}

void New_Line(Text_File file, Positive_Count spacing) {
  const File_Lock hold(file);
  if (spacing < 1) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-textio", 901);
  Check_Write_Status(file);
  for (; spacing > 0; --spacing) {
    Putc(LF, file);
    Advance(file->line);
    if (file->page_length != 0 && file->line > file->page_length) {
      Putc(FF, file);
      file->line = 1;
      Advance(file->page);
    }
  }
  file->col = 1;
}
void New_Line(Positive_Count spacing) {
  New_Line(Current_Output(), spacing);
}

void New_Page(Text_File file) {
  const File_Lock hold(file);
  Check_Write_Status(file);
  const bool line_completed = file->col == 1 && file->line != 1;
  if (!line_completed) Putc(LF, file);
  Putc(FF, file);
  Advance(file->page);
  file->line = 1;
  file->col = 1;
}
void New_Page() {
  New_Page(Current_Output());
}

void Set_Col(Text_File file, Positive_Count to) {
  const File_Lock hold(file);
  if (to < 1) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-textio", 1339);
  Check_File_Open(file);
  if (file->mode == File_Mode::In_File) {
    Set_Col_Input(file, to);
    return;
  }
  if (file->line_length != 0 && to > file->line_length)
    Raise_Exception_Always(Layout_Error, "a-textio:1352");
  if (to < file->col) New_Line(file, 1);
  while (file->col < to) Put(file, ' ');
}
void Set_Col(Positive_Count to) {
  Set_Col(Current_Output(), to);
}

void Set_Line(Text_File file, Positive_Count to) {
  const File_Lock hold(file);
  if (to < 1) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-textio", 1466);
  Check_File_Open(file);
  if (to == file->line) return;
  if (file->mode == File_Mode::In_File) {
    Set_Line_Input(file, to);
    return;
  }
  if (file->page_length != 0 && to > file->page_length)
    Raise_Exception_Always(Layout_Error, "a-textio:1477");
  if (to < file->line) New_Page(file);
  while (file->line < to) New_Line(file, 1);
}
void Set_Line(Positive_Count to) {
  Set_Line(Current_Output(), to);
}

void Set_Line_Length(Text_File file, Count to) {
  const File_Lock hold(file);
  if (to < 0) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-textio", 1511);
  Check_Write_Status(file);
  file->line_length = to;
}
void Set_Line_Length(Count to) {
  Set_Line_Length(Current_Output(), to);
}

void Set_Page_Length(Text_File file, Count to) {
  const File_Lock hold(file);
  if (to < 0) Raise_Check_Failure(Check_Code::CE_Explicit_Raise, "a-textio", 1544);
  Check_Write_Status(file);
  file->page_length = to;
}
void Set_Page_Length(Count to) {
  Set_Page_Length(Current_Output(), to);
}

Count Line_Length(Text_File file) {
  const File_Lock hold(file);
  Check_Write_Status(file);
  return file->line_length;
}
Count Line_Length() {
  return Line_Length(Current_Output());
}

Count Page_Length(Text_File file) {
  const File_Lock hold(file);
  Check_Write_Status(file);
  return file->page_length;
}
Count Page_Length() {
  return Page_Length(Current_Output());
}

Positive_Count Col(Text_File file) {
  const File_Lock hold(file);
  Check_File_Open(file);
  return file->col;
}
Positive_Count Col() {
  return Col(Current_Output());
}

Positive_Count Line(Text_File file) {
  const File_Lock hold(file);
  Check_File_Open(file);
  return file->line;
}
Positive_Count Line() {
  return Line(Current_Output());
}

Positive_Count Page(Text_File file) {
  const File_Lock hold(file);
  Check_File_Open(file);
  return file->page;
}
Positive_Count Page() {
  return Page(Current_Output());
}

int Putc(int ch, Text_File file) {
  const int written = c_stdio::Putc(ch, file->stream);
  if (written == c_stdio::End_Of_File) Raise_Exception_Always(Device_Error, "a-textio:1194");
  return written;
}

// Where the C library translates line ends, the bytes go out untranslated: the descriptor is in
// binary mode around a write that holds an LF, and a failure between the switches leaves it so.
void Text_AFCB::Write(Stream_Element_Ref item) {
  const Text_File file = this;
  const File_Lock hold(file);
  const auto* data = item.Data();
  const auto size = static_cast<std::size_t>(item.Length());
  const bool translated =
      c_stdio::Text_Translation_Required && std::memchr(data, '\n', size) != nullptr;
  if (file->mode == File_Mode::In_File) Raise_Exception_Always(Mode_Error, "a-textio:1835");
  const int descriptor = c_stdio::Descriptor(file->stream);
  if (translated) {
    if (c_stdio::Flush(file->stream) != 0) Raise_Exception_Always(Device_Error, "a-textio:1853");
    c_stdio::Set_Mode(descriptor, c_stdio::Translation::Binary);
  }
  if (!c_stdio::Write_Block(data, size, file->stream))
    Raise_Exception_Always(Device_Error, "a-textio:1860");
  if (translated) {
    if (c_stdio::Flush(file->stream) != 0) Raise_Exception_Always(Device_Error, "a-textio:1869");
    c_stdio::Set_Mode(descriptor, c_stdio::Translation::Text);
  }
}

}  // namespace zorvel
