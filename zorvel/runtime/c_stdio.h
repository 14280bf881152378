// The one place where the run-time meets the C library's streams, descriptors and process
// exit. Everything is single-threaded, so the character calls take the unlocked forms. The C
// library is glibc: the hot paths of reading work on its stream buffer as its own inline getc
// does, through the fields that its public header declares.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace zorvel::c_stdio {

using Stream = std::FILE;
inline constexpr int End_Of_File = EOF;

inline Stream* Standard_Input() {
  return stdin;
}
inline Stream* Standard_Output() {
  return stdout;
}
inline Stream* Standard_Error() {
  return stderr;
}

// The next byte 0 .. 255, or End_Of_File at end of file or on a read error.
inline int Getc(Stream* s) {
  return getc_unlocked(s);
}
// The bytes that the next Getc calls return without the C library reading more, in order;
// possibly none. glibc's own inline getc takes its bytes from here.
inline std::string_view Buffered(Stream* s) {
  return {s->_IO_read_ptr, static_cast<std::size_t>(s->_IO_read_end - s->_IO_read_ptr)};
}
// Takes the first Count bytes of Buffered, as that many Getc calls would.
inline void Take(Stream* s, std::size_t count) {
  s->_IO_read_ptr += count;
}
// One byte of push-back; End_Of_File when refused. The byte just read is pushed back by
// stepping back over it in the stream's buffer, as glibc's ungetc does first, without the call.
inline int Ungetc(int c, Stream* s) {
  if (c != End_Of_File && s->_IO_read_ptr > s->_IO_read_base &&
      static_cast<unsigned char>(s->_IO_read_ptr[-1]) == c) {
    --s->_IO_read_ptr;
    s->_flags &= ~_IO_EOF_SEEN;
    return c;
  }
  return std::ungetc(c, s);
}
// End_Of_File when the byte could not be written.
inline int Putc(int c, Stream* s) {
  return putc_unlocked(c, s);
}
inline bool Read_Error(Stream* s) {
  return ferror_unlocked(s) != 0;
}
inline bool At_End(Stream* s) {
  return feof_unlocked(s) != 0;
}
inline void Clear_Error(Stream* s) {
  clearerr_unlocked(s);
}
// Whether all Size bytes were written as one item. Bytes that fit in the stream's buffer are
// copied there, where a run of putc would put them.
bool Write_Block(const void* data, std::size_t size, Stream* s);
// Whether Size bytes written now stay in the stream's buffer, as from a run of putc, without
// reaching the platform: then writing them in pieces is the same as in one block. Never so for
// an unbuffered or line-buffered stream, whose buffer glibc keeps closed to putc: its end then
// stands at or before the write pointer.
inline bool Buffer_Holds(Stream* s, std::size_t size) {
  const std::ptrdiff_t room = s->_IO_write_end - s->_IO_write_ptr;
  return room > 0 && static_cast<std::size_t>(room) >= size;
}
// The number of bytes read.
inline std::size_t Read_Block(void* data, std::size_t size, Stream* s) {
  return fread_unlocked(data, 1, size, s);
}
inline int Flush(Stream* s) {
  return fflush_unlocked(s);
}
inline int Descriptor(Stream* s) {
  return fileno_unlocked(s);
}

// From now on every byte written reaches the platform at once.
void Make_Unbuffered(Stream* s);
// A buffer of Size bytes chosen by the C library, flushed at each line end or only when full.
enum class Buffering { Line, Full };
void Make_Buffered(Stream* s, Buffering mode, std::size_t size);
// True for a regular disk file, false for anything else or when the status cannot be had.
bool Is_Regular_File(int descriptor);
// True for a terminal.
bool Is_Console(int descriptor);

// Line ends are not translated on this platform: text and binary mode are one, and the mode
// switch does nothing.
enum class Translation { Text, Binary };
inline void Set_Mode(int /*descriptor*/, Translation /*mode*/) {}

// Opens the file Name with the C library's Mode ("r", "w", "r+", "w+"); null when it cannot be
// opened. A folder is refused for reading as it is for writing.
Stream* Open(const char* name, const char* mode);
// Opens Name with Mode in place of S and closes S once the new stream is open; on failure null,
// and S stays open as it was. S must hold nothing left to write: a Mode that empties the file
// would otherwise see it land afterwards.
Stream* Reopen(const char* name, const char* mode, Stream* s);
int Close(Stream* s);
int Seek(Stream* s, long offset, int origin);
void Rewind(Stream* s);
int Unlink(const char* name);

// Runs the exit-time handlers, flushes and closes the streams, ends the process.
[[noreturn]] void Exit(int status);
// Ends the process at once: no exit-time handlers, no flushing. For a report that failed itself.
[[noreturn]] void Exit_At_Once(int status);

// Writes s to the standard error stream, carriage returns left out. Write failures are ignored.
void To_Stderr(std::string_view s);
// Writes one character to the standard error stream, unfiltered.
void To_Stderr_Char(char c);

}  // namespace zorvel::c_stdio
