#include "zorvel/textio/text_files.h"

#include <atomic>
#include <initializer_list>
#include <new>

#include "zorvel/core/heap.h"
#include "zorvel/textio/internal/text_files.h"
#include "zorvel/textio/text_output.h"

namespace zorvel {

namespace {

// The standard files: static records whose stream is never closed and which are never freed.
// Until start-up has made them, they and the current files are null, so that a file operation
// before start-up finds no open file.
Text_AFCB Standard_In_Record;
Text_AFCB Standard_Out_Record;
Text_AFCB Standard_Err_Record;
Text_File Standard_In = nullptr;
Text_File Standard_Out = nullptr;
Text_File Standard_Err = nullptr;

// Standard input's stream buffer, which start-up gives it with the status query that tells a
// regular file: the C library would query the status again at the first read, for a buffer from
// the heap.
char Standard_In_Buffer[c_stdio::Default_Buffer_Size];

// Their names, each followed by its NUL.
char Stdin_Name[] = "*stdin";
char Stdout_Name[] = "*stdout";
char Stderr_Name[] = "*stderr";

// Threads read them at every operation without a file; the loads cost a plain read.
std::atomic<Text_File> Current_In = nullptr;
std::atomic<Text_File> Current_Out = nullptr;
std::atomic<Text_File> Current_Err = nullptr;

template <std::size_t Size>
void Open_Standard(Text_File file, c_stdio::Stream* stream, char (&name)[Size], File_Mode mode) {
  file->stream = stream;
  file->name = {name, 1, static_cast<int32_t>(Size)};
  file->form = {};
  file->mode = mode;
  file->is_regular_file = mode == File_Mode::In_File
                              ? c_stdio::Is_Regular_File_Buffering(stream, Standard_In_Buffer)
                              : c_stdio::Is_Regular_File(c_stdio::Descriptor(stream));
  file->is_temporary_file = false;
  file->is_system_file = true;
  file->is_text_file = true;
  file->shared_status = Shared_Status::Yes;
  file->access_method = 'T';
  file->self = file;
}

}  // namespace

AFCB* Text_AFCB::AFCB_Allocate() {
  return new (Alloc(sizeof(Text_AFCB))) Text_AFCB;
}

void Text_AFCB::AFCB_Close() {
  // A file may be current in several roles at once; none may outlive its record.
  for (std::atomic<Text_File>* current : {&Current_In, &Current_Out, &Current_Err}) {
    Text_File self = this;
    current->compare_exchange_strong(self, nullptr);
  }
  Terminate_Line(this);
}

void Text_AFCB::AFCB_Free() {
  this->~Text_AFCB();
  Free(this);
}

Text_File Standard_Input() {
  return Standard_In;
}
Text_File Standard_Output() {
  return Standard_Out;
}
Text_File Standard_Error() {
  return Standard_Err;
}

Text_File Current_Input() {
  return Current_In.load(std::memory_order_acquire);
}
Text_File Current_Output() {
  return Current_Out.load(std::memory_order_acquire);
}
Text_File Current_Error() {
  return Current_Err.load(std::memory_order_acquire);
}

void Set_Input(Text_File file) {
  Check_Read_Status(file);
  Current_In.store(file, std::memory_order_release);
}

void Set_Output(Text_File file) {
  Check_Write_Status(file);
  Current_Out.store(file, std::memory_order_release);
}

void Set_Error(Text_File file) {
  Check_Write_Status(file);
  Current_Err.store(file, std::memory_order_release);
}

Text_Mode Mode(Text_File file) {
  if (file == nullptr) Raise_Not_Open("s-fileio:664");
  return static_cast<Text_Mode>(file->mode);
}

void Flush() {
  Flush(Current_Output());
}

void Close(Text_File& file) {
  AFCB* closing = file;
  try {
    Close(closing);
  } catch (const Propagation&) {
    file = static_cast<Text_File>(closing);  // null once the record is gone
    throw;
  }
  file = nullptr;
}

void Terminate_Line(Text_File file) {
  Check_File_Open(file);
  if (file->mode == File_Mode::In_File) return;
  const bool partial_line = file->col != 1;
  // A text file that received nothing still holds one line; the consoles need none.
  const bool empty_file = file->line == 1 && file->page == 1 && file->mode == File_Mode::Out_File &&
                          file != Standard_Out && file != Standard_Err;
  if (partial_line || empty_file) New_Line(file, 1);
}

void Text_IO_Init() {
  Standard_In = &Standard_In_Record;
  Standard_Out = &Standard_Out_Record;
  Standard_Err = &Standard_Err_Record;
  Current_In = Standard_In;
  Current_Out = Standard_Out;
  Current_Err = Standard_Err;
  Open_Standard(Standard_Err, c_stdio::Standard_Error(), Stderr_Name, File_Mode::Out_File);
  Open_Standard(Standard_In, c_stdio::Standard_Input(), Stdin_Name, File_Mode::In_File);
  Open_Standard(Standard_Out, c_stdio::Standard_Output(), Stdout_Name, File_Mode::Out_File);
  Chain_File(Standard_In);
  Chain_File(Standard_Out);
  Chain_File(Standard_Err);
  Make_Unbuffered(Standard_Out);
  Make_Unbuffered(Standard_Err);
}

}  // namespace zorvel
