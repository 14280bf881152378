// The base file layer: the file record AFCB with its operations table, and the operations on
// any open file: whether it is open, its name and form, flush and close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "zorvel/core/indexed_string.h"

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
  std::FILE* stream = nullptr;  // the C library's stream, read and written by the library only
  String_Buffer name;           // the name and one NUL; owned unless is_system_file
  String_Buffer form;           // the lower-case form and one NUL; owned unless is_system_file
  File_Mode mode = File_Mode::In_File;
  bool is_regular_file = false;
  bool is_temporary_file = false;
  bool is_system_file = false;  // a standard file: stream never closed, record never freed
  bool is_text_file = false;
  Shared_Status shared_status = Shared_Status::None;
  char access_method = ' ';
  // The stream's buffer where the library gave it one of its own (a named file that writes),
  // else null; owned by whichever open file closes the stream.
  char* stream_buffer = nullptr;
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

}  // namespace zorvel
