#include "zorvel/textio/named_files.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "zorvel/core/heap.h"
#include "zorvel/core/hooks.h"
#include "zorvel/textio/internal/text_files.h"

namespace zorvel {

namespace {

// Closes a stream that an open made, unless the open completes.
class Stream_Guard {
 public:
  explicit Stream_Guard(c_stdio::Stream* stream) : stream_(stream) {}
  ~Stream_Guard() {
    if (stream_ != nullptr) c_stdio::Close(stream_);
  }
  Stream_Guard(const Stream_Guard&) = delete;
  Stream_Guard& operator=(const Stream_Guard&) = delete;
  void Release() { stream_ = nullptr; }

 private:
  c_stdio::Stream* stream_;
};

// A record of the text kind, only ever asked for new records of its kind.
Text_AFCB Text_Kind;

void Lower_Case(char* text) {
  for (; *text != '\0'; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

// The value of the keyword shared in a lower-case form; None without it. The keyword is a
// whole item's keyword: "unshared=" is another keyword.
Shared_Status Shared_Value(std::string_view form) {
  constexpr std::string_view Keyword = "shared=";
  while (!form.empty()) {
    const std::size_t comma = form.find(',');
    const std::string_view item = form.substr(0, comma);
    if (item.starts_with(Keyword)) {
      const std::string_view value = item.substr(Keyword.size());
      if (value == "yes") return Shared_Status::Yes;
      if (value == "no") return Shared_Status::No;
      Raise_Exception_Always(Use_Error, "s-fileio:772");
    }
    form = comma == form.npos ? std::string_view{} : form.substr(comma + 1);
  }
  return Shared_Status::None;
}

// Creates a temporary file and puts its full name at the head of Temp_Files.
const char* New_Temporary_File() {
  Heap_Block block(sizeof(Temp_File_Record));
  auto* entry = new (block.Get()) Temp_File_Record;
  if (!file_system::Create_Temporary_File(entry->name, sizeof entry->name, entry->identity,
                                          entry->descriptor))
    Raise_Exception_Always(Use_Error, "s-fileio:798");
  block.Release();
  const Task_Lock lock;
  entry->next = Temp_Files;
  Temp_Files = entry;
  return entry->name;
}

// Copies name as a NUL-terminated text into buffer. The C library sees a name only up to a NUL, so
// a name holding one would open another file.
void Copy_Name(String_Ref name, char (&buffer)[Max_Path_Length + 1]) {
  const std::string_view text = name.View();
  if (text.size() > Max_Path_Length || text.find('\0') != text.npos)
    Raise_Exception_Always(Name_Error, "s-fileio:819");
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
}

// The stream of an open file of the same name that both it and this request share, or null
// when the file is to be opened anew.
c_stdio::Stream* Shared_Stream(const char* full_name, Shared_Status shared) {
  if (shared == Shared_Status::No) return nullptr;
  for (const AFCB* other = Open_Files; other != nullptr; other = other->next) {
    if (other->name.Empty() || std::strcmp(other->name.Data(), full_name) != 0) continue;
    if (shared == Shared_Status::None || other->shared_status == Shared_Status::None)
      Raise_Exception_Always(Use_Error, "s-fileio:867");
    if (shared == Shared_Status::Yes && other->shared_status == Shared_Status::Yes)
      return other->stream;
  }
  return nullptr;
}

// The C library's mode for opening a file in mode; c_stdio adds the translation of a text file.
const char* Open_Mode(File_Mode mode, bool creating) {
  switch (mode) {
    case File_Mode::In_File:
      return creating ? "w+" : "r";
    case File_Mode::Out_File:
      return "w";
    case File_Mode::Inout_File:
    case File_Mode::Append_File:
      break;
  }
  return creating ? "w+" : "r+";
}

c_stdio::Stream* Open_Stream(const char* full_name, File_Mode mode, bool creating) {
  const char* open_mode = Open_Mode(mode, creating);
  // Opening never creates: a mode that would is kept for files that exist.
  if (!creating && open_mode[0] != 'r' && !file_system::File_Exists(full_name))
    Raise_Exception_Always(Name_Error, "s-fileio:915");
  c_stdio::Stream* stream = c_stdio::Open(full_name, open_mode, c_stdio::Translation::Text);
  if (stream != nullptr) return stream;
  if (!file_system::File_Exists(full_name)) Raise_Exception_Always(Name_Error, "s-fileio:935");
  Raise_Exception_Always(Use_Error, "s-fileio:937");
}

// The full path of name, or of a new temporary file for an empty name.
void Full_Name(String_Ref name, bool creating, char (&full_name)[Max_Path_Length + 1]) {
  char plain_name[Max_Path_Length + 1];
  if (name.Empty()) {
    if (!creating) Raise_Exception_Always(Name_Error, "s-fileio:792");
    std::strcpy(plain_name, New_Temporary_File());
  } else {
    Copy_Name(name, plain_name);
  }
  if (!file_system::Full_Path(plain_name, full_name, sizeof full_name))
    Raise_Exception_Always(Use_Error, "s-fileio:831");
}

// The base open: a file of the given kind on the file named name, or on a new temporary file when
// creating without a name, chained as the newest open file.
void Open_File(AFCB*& file, AFCB& kind, File_Mode mode, String_Ref name, String_Ref form,
               char access_method, bool creating) {
  if (file != nullptr) Raise_Exception_Always(Status_Error, "s-fileio:738");
  Heap_Text stored_form(form.View());
  Lower_Case(stored_form.C_Str());
  const Shared_Status shared = Shared_Value(stored_form.C_Str());

  const bool temporary = name.Empty();
  char full_name[Max_Path_Length + 1];
  Full_Name(name, creating, full_name);

  // The search of the open files and the chaining of this one are one step, so two threads
  // opening one name find each other.
  Task_Lock lock;
  c_stdio::Stream* const shared_stream = Shared_Stream(full_name, shared);
  c_stdio::Stream* const stream =
      shared_stream != nullptr ? shared_stream : Open_Stream(full_name, mode, creating);
  Stream_Guard own_stream(shared_stream == nullptr ? stream : nullptr);

  Heap_Text stored_name(full_name);
  AFCB* opened = kind.AFCB_Allocate();
  opened->stream = stream;
  opened->is_regular_file = c_stdio::Is_Regular_File(c_stdio::Descriptor(stream));
  opened->is_system_file = false;
  opened->is_text_file = true;
  opened->shared_status = shared;
  opened->access_method = access_method;
  opened->is_temporary_file = temporary;
  opened->mode = mode;
  opened->form = stored_form.Release();
  opened->name = stored_name.Release();
  if (shared_stream == nullptr) Buffer_New_Stream(opened);
  own_stream.Release();
  Chain_File(opened);
  lock.Unlock();
  file = opened;
  try {
    Append_Set(file);
  } catch (const Propagation&) {
    Close(file);  // an open that fails leaves nothing open
    throw;
  }
}

// The base reset: the file again from its start, in mode.
void Reset_File(AFCB*& file, File_Mode mode) {
  Check_File_Open(file);
  if (file->shared_status == Shared_Status::Yes || file->name.Length() <= 1 ||
      file->is_system_file || !file->is_regular_file)
    Raise_Exception_Always(Use_Error, "s-fileio:1035");
  const bool reopen = mode != file->mode || mode > File_Mode::Inout_File;
  if (reopen) {
    // What was written goes to the file before a reopen can empty it; a failed flush leaves
    // the file as it was.
    if (file->mode != File_Mode::In_File) Flush(file);
    c_stdio::Stream* stream = c_stdio::Reopen(file->name.Data(), Open_Mode(mode, false),
                                              c_stdio::Translation::Text, file->stream);
    if (stream == nullptr) {
      Close(file);
      Raise_Exception_Always(Use_Error, "s-fileio:1058");
    }
    file->stream = stream;
  } else {
    c_stdio::Rewind(file->stream);
  }
  file->mode = mode;
  if (reopen) Buffer_New_Stream(file);
  Append_Set(file);
}

// Runs operation on file as a base file and takes back what it left in the variable: null
// once the operation has closed the file.
template <class Operation>
void On_Base(Text_File& file, Operation operation) {
  AFCB* base = file;
  try {
    operation(base);
  } catch (const Propagation&) {
    file = static_cast<Text_File>(base);
    throw;
  }
  file = static_cast<Text_File>(base);
}

void Open_Text(Text_File& file, Text_Mode mode, String_Ref name, String_Ref form, bool creating) {
  if (!File_IO_Initialized()) Report_Missing_Start_Up();
  On_Base(file, [&](AFCB*& base) {
    Open_File(base, Text_Kind, static_cast<File_Mode>(mode), name, form, 'T', creating);
  });
  file->self = file;
}

bool Is_Current(Text_File file) {
  return file == Current_Input() || file == Current_Output() || file == Current_Error();
}

// The base reset, then the counters, lengths and read-ahead flags back to their start.
void Restart(Text_File& file, File_Mode mode) {
  On_Base(file, [&](AFCB*& base) { Reset_File(base, mode); });
  file->page = 1;
  file->line = 1;
  file->col = 1;
  file->line_length = 0;
  file->page_length = 0;
  file->line_end_read_ahead = false;
  file->page_end_read_ahead = false;
}

}  // namespace

void Open(Text_File& file, Text_Mode mode, String_Ref name, String_Ref form) {
  Open_Text(file, mode, name, form, false);
}

void Create(Text_File& file, Text_Mode mode, String_Ref name, String_Ref form) {
  Open_Text(file, mode, name, form, true);
}

void Reset(Text_File& file, Text_Mode mode) {
  if (file != nullptr && Is_Current(file) && static_cast<File_Mode>(mode) != file->mode)
    Raise_Exception_Always(Mode_Error, "a-textio:1296");
  Terminate_Line(file);
  Restart(file, static_cast<File_Mode>(mode));
}

void Reset(Text_File& file) {
  Terminate_Line(file);
  Restart(file, file->mode);
}

void Delete(Text_File& file) {
  Check_File_Open(file);
  // A standard file's stored name is no file's: "*stdout" could name another file here.
  if (!file->is_regular_file || file->is_system_file)
    Raise_Exception_Always(Use_Error, "s-fileio:292");
  const Heap_Text name(file->name.Data());
  file_system::File_Identity identity;
  const bool identified = file_system::Identity_Of(c_stdio::Descriptor(file->stream), identity);
  Close(file);
  if (c_stdio::Unlink(name.C_Str()) != 0) Raise_Exception_Always(Use_Error, "s-fileio:306");
  // Gone now, a temporary file is not the end of the run's to delete: its name may be reused.
  if (identified) Forget_Temporary_File(name.C_Str(), identity);
}

void Append_Set(AFCB* file) {
  if (file->mode == File_Mode::Append_File && c_stdio::Seek(file->stream, 0, SEEK_END) != 0)
    Raise_Exception_Always(Device_Error, "s-fileio:123");
}

}  // namespace zorvel
