// The base file layer: the file record AFCB with its operations table, the chain of open files,
// the temporary-file list, the checks every file operation runs first, block reads and writes,
// flush and close, and the closing of every open file at the end of the run.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "zorvel/core/hooks.h"
#include "zorvel/core/indexed_string.h"
#include "zorvel/exceptions/fault_mapping.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/runtime/c_stdio.h"
#include "zorvel/runtime/file_system.h"

namespace zorvel {

enum class File_Mode : uint8_t { In_File = 0, Inout_File = 1, Out_File = 2, Append_File = 3 };

// Whether a file asked to share its stream with other opens of the same name.
enum class Shared_Status : uint8_t { Yes = 0, No = 1, None = 2 };

// Raw bytes of the stream operations Read and Write.
using Stream_Element = uint8_t;
using Stream_Element_Offset = int64_t;
using Stream_Element_Buffer = Indexed_String<Stream_Element>;
using Stream_Element_Ref = Indexed_String<const Stream_Element>;

// The base file record. Whoever opens a file fills the fields; a fresh record has name, form,
// next and prev null. The virtual functions are its operations table, in slot order.
struct AFCB {
  c_stdio::Stream* stream = nullptr;
  String_Buffer name;  // the name and one NUL; owned unless is_system_file
  String_Buffer form;  // the lower-case form and one NUL; owned unless is_system_file
  File_Mode mode = File_Mode::In_File;
  bool is_regular_file = false;
  bool is_temporary_file = false;
  bool is_system_file = false;  // a standard file: stream never closed, record never freed
  bool is_text_file = false;
  Shared_Status shared_status = Shared_Status::None;
  char access_method = ' ';
  AFCB* next = nullptr;  // the next older open file
  AFCB* prev = nullptr;  // the next newer open file

  // Stream read of raw bytes into item; returns the index of the last byte stored.
  virtual Stream_Element_Offset Read(Stream_Element_Buffer item) = 0;
  // Stream write of raw bytes.
  virtual void Write(Stream_Element_Ref item) = 0;
  // A fresh, default-initialised record of the same kind, from the heap.
  virtual AFCB* AFCB_Allocate() = 0;
  // The kind's own steps of closing, run while the stream is still open.
  virtual void AFCB_Close() = 0;
  // Releases the record.
  virtual void AFCB_Free() = 0;

 protected:
  ~AFCB() = default;
};

// The head of the chain of open files, newest first.
extern AFCB* Open_Files;

inline constexpr int Max_Path_Length = PATH_MAX;

// A file created without a name, deleted at the end of the run unless deleted before.
struct Temp_File_Record {
  char name[Max_Path_Length + 1];       // NUL-terminated
  file_system::File_Identity identity;  // of the file created, told from any later one so named
  Temp_File_Record* next;
};

// The head of the temporary-file list, newest first. Entries come off the list (and go back to
// the heap) only when their file is deleted during the run.
extern Temp_File_Record* Temp_Files;

// Takes the entry of the temporary file named name with identity, when there is one, off
// Temp_Files: the file has been deleted.
void Forget_Temporary_File(const char* name, const file_system::File_Identity& identity);

// Before start-up no file is open and none can be opened: the standard and current files are
// null until start-up's Text_IO step. A file operation then ends the run at once with one line on
// standard error that names the missing start-up and how to start, and exit status 1.
[[noreturn]] void Report_Missing_Start_Up();
// Whether start-up has brought the file layer up (its File_IO step).
bool File_IO_Initialized();
// The refusal of a null file: Status_Error with message, or Report_Missing_Start_Up before
// start-up. The checks below run it only on their failure path.
[[noreturn]] void Raise_Not_Open(const char* message);

// The checks that every file operation runs before anything else.
inline void Check_File_Open(const AFCB* file) {
  if (file == nullptr) Raise_Not_Open("s-fileio:163");
}
inline void Check_Read_Status(const AFCB* file) {
  if (file == nullptr) Raise_Not_Open("s-fileio:174");
  if (file->mode > File_Mode::Inout_File) Raise_Exception_Always(Mode_Error, "s-fileio:176");
}
inline void Check_Write_Status(const AFCB* file) {
  if (file == nullptr) Raise_Not_Open("s-fileio:187");
  if (file->mode == File_Mode::In_File) Raise_Exception_Always(Mode_Error, "s-fileio:189");
}

// Holds the lock of file's stream for a scope while the process has threads, so that a text
// operation on one file is atomic with respect to the others on it, as each C call on the
// stream is; it is the C library's own recursive lock, so an operation may call others and a
// stream shared by two files is locked once. Nothing while the process has one thread, nor for a
// null file, which the operation's check refuses. Taken before the task lock, never after it.
class File_Lock {
 public:
  explicit File_Lock(const AFCB* file)
      : held_{file == nullptr || c_stdio::Single_Threaded() ? nullptr : file->stream, nullptr} {
    if (held_.stream == nullptr) return;
    c_stdio::Lock_Stream(held_.stream);
    Install_Thread_Fault_Stack();
    Held_Stream*& innermost = Held_Streams();
    held_.outer = innermost;
    innermost = &held_;
  }
  ~File_Lock() {
    if (held_.stream == nullptr) return;
    Held_Streams() = held_.outer;
    c_stdio::Unlock_Stream(held_.stream);
  }
  File_Lock(const File_Lock&) = delete;
  File_Lock& operator=(const File_Lock&) = delete;

 private:
  Held_Stream held_;  // a null stream when no lock is held
};

// Puts file at the head of Open_Files.
void Chain_File(AFCB* file);

bool Is_Open(const AFCB* file);
// The stored name and form without their NUL (Status_Error when no file is open).
std::string Name(const AFCB* file);
std::string Form(const AFCB* file);

void Flush(AFCB* file);

// Closes file: its AFCB_Close first (an exception there leaves it open and chained), then the
// platform stream unless it is a system file or shared with another open file, unchaining and,
// unless it is a system file, releasing the record. Afterwards file is null, also when the
// platform close fails with Device_Error.
void Close(AFCB*& file);

// Writes size bytes as one block; checks neither the mode nor that the file is open.
void Write_Buf(AFCB* file, const void* address, std::size_t size);
// Reads exactly size bytes.
void Read_Buf(AFCB* file, void* address, std::size_t size);
// Reads up to size bytes; count is the number read, 0 at end of file.
void Read_Buf(AFCB* file, void* address, std::size_t size, std::size_t& count);

void Make_Unbuffered(AFCB* file);
void Make_Line_Buffered(AFCB* file, std::size_t size);
void Make_Buffered(AFCB* file, std::size_t size);

// Start-up's File_Control_Block step: attaches the list controller of file records to
// Global_Final_List.
void File_Control_Block_Init();
// Start-up's File_IO step: attaches the file clean-up object, ahead of the list controller. At the
// end of the run it closes every open file, newest first, then deletes each temporary file that
// still is the very file created (same device and inode). A close that raises stops neither: the
// first exception is raised again once all is done.
void File_IO_Init();

}  // namespace zorvel
