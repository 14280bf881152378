/*
 * Each operation locks the file and checks it can be read, then hands out a line terminator read
 * ahead before touching the stream. Only otherwise does it read a key, turning a read error into
 * Device_Error and the end of the file into End_Error. The forms without a file pass
 * Current_Input.
 */
#include "zorvel/textio/immediate_input.h"

#include "zorvel/runtime/internal/console_input.h"
#include "zorvel/textio/internal/file_control.h"

namespace zorvel {

namespace {

// Passes the terminators read ahead; true when there was a line terminator to hand out.
bool Take_Read_Ahead_Line_End(Text_File file) {
  if (!file->line_end_read_ahead) return false;
  file->line_end_read_ahead = false;
  file->page_end_read_ahead = false;  // dropped
  return true;
}

}  // namespace

char Get_Immediate(Text_File file) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  // Tested before the stream, since that terminator was already taken from it.
  if (Take_Read_Ahead_Line_End(file)) return LF;
  const Immediate_Char key = getc_immediate(file->stream);
  // Tested before end of file, so a failed read raises Device_Error.
  if (c_stdio::Read_Error(file->stream)) Raise_Exception_Always(Device_Error, "a-textio:516");
  if (key.end_of_file) Raise_Exception_Always(End_Error, "a-textio:518");
  return static_cast<char>(key.ch);
}
char Get_Immediate() {
  return Get_Immediate(Current_Input());
}

void Get_Immediate(Text_File file, char& item, bool& available) {
  const File_Lock hold(file);
  Check_Read_Status(file);
  if (Take_Read_Ahead_Line_End(file)) {
    item = LF;
    available = true;
    return;
  }
  const Immediate_Char key = getc_immediate_nowait(file->stream);
  if (c_stdio::Read_Error(file->stream)) Raise_Exception_Always(Device_Error, "a-textio:567");
  if (key.end_of_file) Raise_Exception_Always(End_Error, "a-textio:570");
  available = key.available;
  // With no key typed, item becomes NUL rather than keeping the caller's value.
  item = key.available ? static_cast<char>(key.ch) : '\0';
}
void Get_Immediate(char& item, bool& available) {
  Get_Immediate(Current_Input(), item, available);
}

}  // namespace zorvel
