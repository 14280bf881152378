// The base file layer as the library's own modules share it: the chain of open files, the
// temporary-file list, the checks every file operation runs first, block reads and writes,
// buffering, start-up's steps of the layer and the closing of every open file at the end of the
// run.
#pragma once

#include <climits>
#include <cstddef>

#include "zorvel/core/hooks.h"
#include "zorvel/exceptions/fault_mapping.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/runtime/internal/c_stdio.h"
#include "zorvel/runtime/internal/file_system.h"
#include "zorvel/textio/file_control.h"

namespace zorvel {

// The head of the chain of open files, newest first.
extern AFCB* Open_Files;

inline constexpr int Max_Path_Length = PATH_MAX;

// A file created without a name, deleted at the end of the run unless deleted before.
struct Temp_File_Record {
  char name[Max_Path_Length + 1];       // NUL-terminated
  file_system::File_Identity identity;  // of the file created, told from any later one so named
  int descriptor;  // open on the file created until it is deleted: its inode is never reused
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

// Writes size bytes as one block; checks neither the mode nor that the file is open.
void Write_Buf(AFCB* file, const void* address, std::size_t size);
// Reads exactly size bytes.
void Read_Buf(AFCB* file, void* address, std::size_t size);
// Reads up to size bytes; count is the number read, 0 at end of file.
void Read_Buf(AFCB* file, void* address, std::size_t size, std::size_t& count);

// A named file's stream, just opened (nothing read, written or sought yet): one that writes to a
// regular disk file gets a buffer of the file's own, larger than the C library's; any other keeps
// the C library's choice (a terminal's line buffering, a pipe's size), as does a file whose buffer
// the heap refuses: nothing fails.
void Buffer_New_Stream(AFCB* file);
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
