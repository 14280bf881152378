#include "zorvel/textio/file_control.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "zorvel/core/finalization.h"
#include "zorvel/core/heap.h"
#include "zorvel/core/hooks.h"
#include "zorvel/exceptions/internal/first_failure.h"
#include "zorvel/textio/internal/file_control.h"

namespace zorvel {

AFCB* Open_Files = nullptr;
Temp_File_Record* Temp_Files = nullptr;

namespace {

std::atomic<bool> Files_Initialized = false;  // a thread may ask before start-up is done

// Another open file that reads and writes the same platform stream, or null.
AFCB* Sharer(const AFCB& file) {
  for (AFCB* other = Open_Files; other != nullptr; other = other->next)
    if (other != &file && other->stream == file.stream) return other;
  return nullptr;
}

void Release_Stream_Buffer(AFCB& file) {
  c_stdio::Free_Own_Buffer(file.stream_buffer);
  file.stream_buffer = nullptr;
}

// Closes the platform stream where the file owns it alone, then its buffer; a stream that stays
// open for another file keeps its buffer, now that file's. True when the platform close failed.
bool Close_Stream(AFCB& file) {
  if (file.is_system_file || file.stream == nullptr) return false;
  if (file.shared_status == Shared_Status::Yes) {
    if (AFCB* other = Sharer(file); other != nullptr) {
      if (file.stream_buffer != nullptr)
        other->stream_buffer = std::exchange(file.stream_buffer, nullptr);
      return false;
    }
  }
  const bool failed = c_stdio::Close(file.stream) != 0;
  Release_Stream_Buffer(file);
  return failed;
}

// Takes file off the chain; the file after it, which it leaves.
AFCB* Unchain(AFCB& file) {
  if (file.prev != nullptr)
    file.prev->next = file.next;
  else
    Open_Files = file.next;
  if (file.next != nullptr) file.next->prev = file.prev;
  return file.next;
}

void Release(AFCB& file) {
  Free(file.name.Data());
  file.name = {};
  Free(file.form.Data());
  file.form = {};
  file.AFCB_Free();
}

// A stored name or form without its NUL.
std::string Stored_Text(const String_Buffer& text) {
  if (text.Empty()) return {};
  return std::string(text.Data(), static_cast<std::size_t>(text.Length() - 1));
}

// The file after file on the chain (the newest when file is null), read under the task lock.
AFCB* Older_Open_File(const AFCB* file) {
  const Task_Lock lock;
  return file == nullptr ? Open_Files : file->next;
}

// Close, which also gives the file after file on the chain: read as file is unchained, under the
// same hold of the task lock. Left as it was when the close raises before that.
void Close(AFCB*& file, AFCB*& older);

// Closes every open file, newest first, then deletes the temporary files. A close that raises
// (a line terminator or buffered text that cannot be written) leaves the rest to be done all
// the same; the first exception is raised again at the end. Each close runs outside the task
// lock, taking it only to unchain: it takes the file's lock first, and a thread that holds a
// file's lock may wait for the task lock (its raise allocates), so holding the task lock across
// the closes could wait for ever.
class File_IO_Clean_Up_Type final : public Finalizable {
 public:
  void Finalize() override {
    First_Failure failure;
    for (AFCB* file = Older_Open_File(nullptr); file != nullptr;) {
      AFCB* closing = file;
      failure.Run([&closing, &file] { Close(closing, file); });
      // A close that failed before its file was unchained leaves it open and on the chain.
      if (closing != nullptr) file = Older_Open_File(closing);
    }
    Task_Lock lock;
    // Only while its name still names the file created then: a file that anyone made under
    // that name since survives.
    for (Temp_File_Record* entry = Temp_Files; entry != nullptr; entry = entry->next) {
      if (entry->descriptor < 0) continue;
      if (file_system::Names_Open_File(entry->name, entry->descriptor))
        c_stdio::Unlink(entry->name);
      file_system::Close_Descriptor(entry->descriptor);
      entry->descriptor = -1;
    }
    lock.Unlock();
    if (failure.Failed()) Reraise_Occurrence_No_Defer(failure.Kept());
  }
};

// File records are not controlled objects, so the list controller of file references owns
// nothing and its finalisation does nothing.
class File_List_Controller final : public Finalizable {
 public:
  void Finalize() override {}
};

File_IO_Clean_Up_Type File_IO_Clean_Up_Object;
File_List_Controller File_List;

}  // namespace

void Chain_File(AFCB* file) {
  Task_Lock lock;
  file->next = Open_Files;
  file->prev = nullptr;
  if (Open_Files != nullptr) Open_Files->prev = file;
  Open_Files = file;
}

void Forget_Temporary_File(const char* name, const file_system::File_Identity& identity) {
  Task_Lock lock;
  for (Temp_File_Record** link = &Temp_Files; *link != nullptr; link = &(*link)->next) {
    Temp_File_Record* entry = *link;
    if (entry->identity == identity && std::strcmp(entry->name, name) == 0) {
      *link = entry->next;
      file_system::Close_Descriptor(entry->descriptor);
      Free(entry);
      return;
    }
  }
}

bool Is_Open(const AFCB* file) {
  return file != nullptr;
}

void Report_Missing_Start_Up() {
  c_stdio::To_Stderr(
      "zorvel: a file was used before the run-time was started; start the program through "
      "zorvel::Process_Entry, or call zorvel::Initialize_Platform and then zorvel::Runtime_Init "
      "first\n");
  c_stdio::Exit(1);
}

bool File_IO_Initialized() {
  return Files_Initialized;
}

void Raise_Not_Open(const char* message) {
  if (!Files_Initialized) Report_Missing_Start_Up();
  Raise_Exception_Always(Status_Error, message);
}

std::string Name(const AFCB* file) {
  if (file == nullptr) Raise_Not_Open("s-fileio:677");
  return Stored_Text(file->name);
}

std::string Form(const AFCB* file) {
  if (file == nullptr) Raise_Not_Open("s-fileio:497");
  return Stored_Text(file->form);
}

void Flush(AFCB* file) {
  const File_Lock hold(file);
  Check_Write_Status(file);
  if (c_stdio::Flush(file->stream) != 0) Raise_Exception_Always(Device_Error, "s-fileio:394");
}

void Close(AFCB*& file) {
  AFCB* older;
  Close(file, older);
}

namespace {

void Close(AFCB*& file, AFCB*& older) {
  Check_File_Open(file);
  file->AFCB_Close();  // while the stream is still open, so a line terminator can go out
  Task_Lock lock;
  const bool close_failed = Close_Stream(*file);
  older = Unchain(*file);
  if (!file->is_system_file) Release(*file);
  file = nullptr;
  if (close_failed) Raise_Exception_Always(Device_Error, "s-fileio:272");
}

}  // namespace

// Bytes that stay in the stream's buffer are what a run of putc leaves there: nothing reaches
// the platform, so there is no call to keep an abort away from.
void Write_Buf(AFCB* file, const void* address, std::size_t size) {
  if (c_stdio::Write_Held(address, size, file->stream)) return;
  Soft_Links.Abort_Defer();
  const bool written = c_stdio::Write_Block(address, size, file->stream);
  Soft_Links.Abort_Undefer();
  if (!written) Raise_Exception_Always(Device_Error, "s-fileio:1083");
}

void Read_Buf(AFCB* file, void* address, std::size_t size) {
  const std::size_t count = c_stdio::Read_Block(address, size, file->stream);
  if (count == size) return;
  if (c_stdio::Read_Error(file->stream)) Raise_Exception_Always(Device_Error, "s-fileio:980");
  if (count == 0) Raise_Exception_Always(End_Error, "s-fileio:983");
  Raise_Exception_Always(Data_Error, "s-fileio:986");
}

void Read_Buf(AFCB* file, void* address, std::size_t size, std::size_t& count) {
  count = c_stdio::Read_Block(address, size, file->stream);
  if (count == 0 && c_stdio::Read_Error(file->stream))
    Raise_Exception_Always(Device_Error, "s-fileio:1001");
}

void Buffer_New_Stream(AFCB* file) {
  if (file->mode == File_Mode::In_File || !file->is_regular_file) {
    Release_Stream_Buffer(*file);  // a stream it gave it before is closed
    return;
  }
  if (file->stream_buffer == nullptr) file->stream_buffer = c_stdio::New_Own_Buffer();
  if (file->stream_buffer != nullptr && !c_stdio::Use_Own_Buffer(file->stream, file->stream_buffer))
    Release_Stream_Buffer(*file);
}

void Make_Unbuffered(AFCB* file) {
  c_stdio::Make_Unbuffered(file->stream);
}

void Make_Line_Buffered(AFCB* file, std::size_t size) {
  c_stdio::Make_Buffered(file->stream, c_stdio::Buffering::Line, size);
}

void Make_Buffered(AFCB* file, std::size_t size) {
  c_stdio::Make_Buffered(file->stream, c_stdio::Buffering::Full, size);
}

void File_Control_Block_Init() {
  Global_Final_List.Attach(File_List);
}

void File_IO_Init() {
  Global_Final_List.Attach(File_IO_Clean_Up_Object);
  Files_Initialized = true;
}

}  // namespace zorvel
