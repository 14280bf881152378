// The one place where the run-time meets the C library's streams, descriptors, heap blocks and
// process exit. The calls here take no lock: a caller that shares a stream with other threads
// holds the stream's own lock (Lock_Stream) around them.
//
// With glibc, the character calls take the unlocked forms, and the hot paths of reading and
// writing work on the stream's buffer as glibc's own inline getc and putc do, through the fields
// that its public header declares; bytes that would leave the buffer at once go to the
// descriptor with what it holds (Write_Block). With another C library, or when
// ZORVEL_PORTABLE_STDIO is defined (the CMake option of that name), only standard C calls are made
// on a stream: its buffer is never shown, so Buffered is empty and Buffer_Holds false, and callers
// take their byte-at-a-time path.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define ZORVEL_KNOWS_SINGLE_THREADED 1
#else
#define ZORVEL_KNOWS_SINGLE_THREADED 0
#endif

#if defined(__GLIBC__) && !defined(ZORVEL_PORTABLE_STDIO)
#define ZORVEL_GLIBC_STDIO 1
#else
#define ZORVEL_GLIBC_STDIO 0
#endif

namespace zorvel::c_stdio {

using Stream = std::FILE;
inline constexpr int End_Of_File = EOF;
// Whether the stream's buffer is reached into (glibc), or only standard C calls are made.
inline constexpr bool Reaches_Into_Buffer = ZORVEL_GLIBC_STDIO != 0;

// Whether the process has had one thread only so far, as the C library itself tells before
// taking a stream's lock; false where the C library does not say. It turns false before a second
// thread starts and stays so.
inline bool Single_Threaded() {
#if ZORVEL_KNOWS_SINGLE_THREADED
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

// The stream's own recursive lock, the one each C call on the stream takes: a run of calls made
// under it is atomic with respect to the C calls of other threads.
void Lock_Stream(Stream* s);
void Unlock_Stream(Stream* s);

// A plain lock of the C library's threads. Unlike std::mutex it cannot throw, so a program that
// takes it does not link std::system_error, whose start-up and exit handlers would cost every
// run some 200 instructions.
class Plain_Lock {
 public:
  void Lock() { pthread_mutex_lock(&mutex_); }
  void Unlock() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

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
inline int Getc(Stream* s);
// The bytes that the next Getc calls return without the C library reading more, in order;
// possibly none, and always none where the buffer is not reached into.
inline std::string_view Buffered(Stream* s);
// Takes the first count bytes of Buffered, as that many Getc calls would.
inline void Take(Stream* s, std::size_t count);
// One byte of push-back; End_Of_File when refused. Reaching into the buffer, the byte just read
// is pushed back by stepping back over it, as glibc's ungetc does first, without the call.
inline int Ungetc(int c, Stream* s);
// End_Of_File when the byte could not be written. A byte that does not go into the stream's
// buffer goes out as Write_Block's bytes do.
inline int Putc(int c, Stream* s);
inline bool Read_Error(Stream* s);
inline bool At_End(Stream* s);
inline void Clear_Error(Stream* s);
// Whether all size bytes were written as one item. Bytes that fit in the stream's buffer are
// copied there, where a run of putc would put them. Bytes that reach the platform at once (on an
// unbuffered stream), or a block at least as large as the buffer, go straight to the descriptor
// after what the buffer holds, in one system call, where the C library would make one or two
// and copy a part. A smaller block that the buffer's room cannot hold goes as a run of putc
// would: the bytes that complete the buffer go to the descriptor with it, in one system call, and
// the rest is copied into the emptied buffer.
bool Write_Block(const void* data, std::size_t size, Stream* s);
// Whether size bytes written now stay in the stream's buffer, as from a run of putc, without
// reaching the platform: then writing them in pieces is the same as in one block. Never so for
// an unbuffered or line-buffered stream, whose buffer glibc keeps closed to putc: its end then
// stands at or before the write pointer; nor where the buffer is not reached into.
inline bool Buffer_Holds(Stream* s, std::size_t size);
// Copies size bytes into the stream's buffer when it holds them (Buffer_Holds), as a run of
// putc would; false, with nothing written, when it does not.
inline bool Write_Held(const void* data, std::size_t size, Stream* s);
// Where size bytes can be written straight into the stream's buffer (Buffer_Holds), null when
// they cannot; Wrote then takes the first count of them, count at most size, as a run of putc.
inline char* Write_Room(Stream* s, std::size_t size);
inline void Wrote(Stream* s, std::size_t count);
// The number of bytes read.
inline std::size_t Read_Block(void* data, std::size_t size, Stream* s);
inline int Flush(Stream* s);
inline int Descriptor(Stream* s);

#if ZORVEL_GLIBC_STDIO

inline int Getc(Stream* s) {
  return getc_unlocked(s);
}
inline std::string_view Buffered(Stream* s) {
  return {s->_IO_read_ptr, static_cast<std::size_t>(s->_IO_read_end - s->_IO_read_ptr)};
}
inline void Take(Stream* s, std::size_t count) {
  s->_IO_read_ptr += count;
}
inline int Ungetc(int c, Stream* s) {
  if (c != End_Of_File && s->_IO_read_ptr > s->_IO_read_base &&
      static_cast<unsigned char>(s->_IO_read_ptr[-1]) == c) {
    --s->_IO_read_ptr;
    s->_flags &= ~_IO_EOF_SEEN;
    return c;
  }
  return std::ungetc(c, s);
}
// Putc of a byte that does not go into the stream's buffer.
int Putc_Past_Buffer(int c, Stream* s);
inline int Putc(int c, Stream* s) {
  if (s->_IO_write_ptr < s->_IO_write_end) return putc_unlocked(c, s);
  return Putc_Past_Buffer(c, s);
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
inline bool Buffer_Holds(Stream* s, std::size_t size) {
  const std::ptrdiff_t room = s->_IO_write_end - s->_IO_write_ptr;
  return room > 0 && static_cast<std::size_t>(room) >= size;
}
inline bool Write_Held(const void* data, std::size_t size, Stream* s) {
  if (!Buffer_Holds(s, size)) return false;
  std::memcpy(s->_IO_write_ptr, data, size);
  s->_IO_write_ptr += size;
  return true;
}
inline char* Write_Room(Stream* s, std::size_t size) {
  return Buffer_Holds(s, size) ? s->_IO_write_ptr : nullptr;
}
inline void Wrote(Stream* s, std::size_t count) {
  s->_IO_write_ptr += count;
}
inline std::size_t Read_Block(void* data, std::size_t size, Stream* s) {
  return fread_unlocked(data, 1, size, s);
}
inline int Flush(Stream* s) {
  return fflush_unlocked(s);
}
inline int Descriptor(Stream* s) {
  return fileno_unlocked(s);
}

#else

inline int Getc(Stream* s) {
  return std::getc(s);
}
inline std::string_view Buffered(Stream* /*s*/) {
  return {};
}
inline void Take(Stream* s, std::size_t count) {
  for (; count > 0; --count) std::getc(s);
}
inline int Ungetc(int c, Stream* s) {
  return std::ungetc(c, s);
}
inline int Putc(int c, Stream* s) {
  return std::putc(c, s);
}
inline bool Read_Error(Stream* s) {
  return std::ferror(s) != 0;
}
inline bool At_End(Stream* s) {
  return std::feof(s) != 0;
}
inline void Clear_Error(Stream* s) {
  std::clearerr(s);
}
inline bool Buffer_Holds(Stream* /*s*/, std::size_t /*size*/) {
  return false;
}
inline bool Write_Held(const void* /*data*/, std::size_t /*size*/, Stream* /*s*/) {
  return false;
}
inline char* Write_Room(Stream* /*s*/, std::size_t /*size*/) {
  return nullptr;
}
inline void Wrote(Stream* /*s*/, std::size_t /*count*/) {}
inline std::size_t Read_Block(void* data, std::size_t size, Stream* s) {
  return std::fread(data, 1, size, s);
}
inline int Flush(Stream* s) {
  return std::fflush(s);
}
inline int Descriptor(Stream* s) {
  return fileno(s);
}

#endif

// From now on every byte written reaches the platform at once.
void Make_Unbuffered(Stream* s);
// A buffer of size bytes chosen by the C library, flushed at each line end or only when full.
enum class Buffering { Line, Full };
void Make_Buffered(Stream* s, Buffering mode, std::size_t size);

// The size of a buffer of the caller's for a stream: sixteen times the 4 KB that the C library
// takes for a disk file, so that a file written in lines of a kilobyte or more reaches the
// platform in a sixteenth of the system calls.
inline constexpr std::size_t Own_Buffer_Size = 64 * 1024;
// A buffer of Own_Buffer_Size bytes from the C library's heap, where the C library takes its own
// (so not charged to the run-time's budget); null when the heap refuses it.
char* New_Own_Buffer();
void Free_Own_Buffer(char* buffer);
// Makes the stream fully buffered in buffer, of Own_Buffer_Size bytes, which must stay until the
// stream is closed; only before the stream's first read, write or seek. False, with the C
// library's own buffer kept, when the C library refuses.
bool Use_Own_Buffer(Stream* s, char* buffer);
// True for a regular disk file, false for anything else or when the status cannot be had.
bool Is_Regular_File(int descriptor);
// The largest buffer that the C library makes a stream by itself.
inline constexpr std::size_t Default_Buffer_Size = BUFSIZ;
// Is_Regular_File of the stream's descriptor. With glibc, a stream not yet read, written or
// given a buffer also gets, from the same status query, the buffer that its first read or write
// would make it (as large, and line-buffered alike on a terminal), but in buffer, which it never
// frees: that read then asks the platform neither for the status again nor for memory.
bool Is_Regular_File_Buffering(Stream* s, char (&buffer)[Default_Buffer_Size]);
// True for a terminal.
bool Is_Console(int descriptor);

// Whether the C library translates line ends on text streams: on Windows an LF is written as
// CR LF and a CR LF is read as LF in text mode, and binary mode passes bytes unchanged. Elsewhere
// text and binary mode are one, and the mode switch does nothing.
#if defined(_WIN32)
inline constexpr bool Text_Translation_Required = true;
#else
inline constexpr bool Text_Translation_Required = false;
#endif
enum class Translation { Text, Binary };
void Set_Mode(int descriptor, Translation mode);

// Opens the file named name in the C library's mode ("r", "w", "r+", "w+"), with line ends
// translated or not; null when it cannot be opened. A folder is refused for reading as it is for
// writing.
Stream* Open(const char* name, const char* mode, Translation translation);
// Opens name with mode in place of s and closes s once the new stream is open; on failure null,
// and s stays open as it was. The stream s must hold nothing left to write: a mode that empties the
// file would otherwise see it land afterwards.
Stream* Reopen(const char* name, const char* mode, Translation translation, Stream* s);
int Close(Stream* s);
int Seek(Stream* s, long offset, int origin);
void Rewind(Stream* s);
int Unlink(const char* name);

// The usable size of a block from the C library's malloc, which can exceed the size requested.
std::size_t Usable_Size(void* block);

// The process's live environment vector, ended by a null entry.
char** Environment();

// Runs the exit-time handlers, flushes and closes the streams, ends the process.
[[noreturn]] void Exit(int status);
// Ends the process at once: no exit-time handlers, no flushing. For a report that failed itself.
[[noreturn]] void Exit_At_Once(int status);

// Writes s to the standard error stream, carriage returns left out. Write failures are ignored.
void To_Stderr(std::string_view s);
// Writes one character to the standard error stream, unfiltered.
void To_Stderr_Char(char c);

}  // namespace zorvel::c_stdio
