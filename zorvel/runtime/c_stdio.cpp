#include "zorvel/runtime/internal/c_stdio.h"

#include <malloc.h>
#include <sys/stat.h>
#if defined(__GLIBC__)
#include <sys/sysmacros.h>
#endif

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
#define ZORVEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZORVEL_THREAD_SANITIZER 1
#endif
#endif
#ifdef ZORVEL_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace zorvel::c_stdio {

// ThreadSanitizer does not see the C library's stream lock, taken inside the uninstrumented
// library; the annotations tell it what the lock orders, so the accesses made under it, the
// stream's buffer pointers among them, are not taken for races.
void Lock_Stream(Stream* s) {
#ifdef _WIN32
  _lock_file(s);
#else
  flockfile(s);
#endif
#ifdef ZORVEL_THREAD_SANITIZER
  __tsan_acquire(s);
#endif
}

void Unlock_Stream(Stream* s) {
#ifdef ZORVEL_THREAD_SANITIZER
  __tsan_release(s);
#endif
#ifdef _WIN32
  _unlock_file(s);
#else
  funlockfile(s);
#endif
}

#if ZORVEL_GLIBC_STDIO

namespace {

// glibc's buffering flags, which its public header leaves out; its streams' layout has kept them
// since it began. An unbuffered stream's buffer is the one byte inside the stream (or none yet),
// and glibc keeps it closed to putc, so that every byte goes out at once.
constexpr int User_Buffer_Flag = 0x0001;  // glibc never frees the buffer
constexpr int Unbuffered_Flag = 0x0002;
constexpr int Line_Buffered_Flag = 0x0200;

// Whether the stream's bytes can be written past the C library: it is a stream on a descriptor
// (not one on memory or on functions of the program's, which have none), not wide-oriented, holds
// nothing read ahead, has no seek to make before writing and does not keep its file offset (it
// was never sought), so that its buffer, if it has one yet, holds only bytes written, from its
// start, and writing them and more to the descriptor is all a flush and a write would do.
bool Can_Pass(const Stream* s) {
  return s->_fileno >= 0 && s->_mode <= 0 && s->_offset < 0 &&
         s->_IO_write_base == s->_IO_buf_base && s->_IO_read_end == s->_IO_write_base &&
         s->_IO_read_ptr == s->_IO_read_end && s->_IO_write_ptr >= s->_IO_write_base;
}

// The stream's buffer size. A stream that has had no buffer yet gets one of at most BUFSIZ bytes
// (the file system's block size where that is smaller) at its first write through the C library.
std::size_t Capacity(const Stream* s) {
  if (s->_IO_buf_base == nullptr) return BUFSIZ;
  return static_cast<std::size_t>(s->_IO_buf_end - s->_IO_buf_base);
}

// glibc keeps an unbuffered stream's one-byte buffer inside the stream; it never holds a byte
// between calls.
bool Unbuffered(const Stream* s) {
  return Capacity(s) <= 1;
}

// Writes the pieces to the descriptor in order, resuming where the platform takes a part. One
// piece goes by write: the kernel takes a writev of it a few per cent slower.
bool Write_All(int descriptor, iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t written = count == 1 ? write(descriptor, pieces->iov_base, pieces->iov_len)
                                       : writev(descriptor, pieces, count);
    if (written < 0) return false;
    auto left = static_cast<std::size_t>(written);
    for (; count > 0 && left >= pieces->iov_len; ++pieces, --count) left -= pieces->iov_len;
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

// An unbuffered stream that holds nothing and can be passed: a block or a byte written to it goes
// to the descriptor as it is, which is all the C library's write of it would do.
bool Passes_Straight(const Stream* s) {
  return (s->_flags & Unbuffered_Flag) != 0 && s->_IO_write_ptr == s->_IO_write_base && Can_Pass(s);
}

// Writes the bytes to the descriptor of a stream that Passes_Straight: one system call, or more
// where the platform takes a part. A failure sets the stream's error indicator.
bool Write_Straight(const void* data, std::size_t size, Stream* s) {
  s->_mode = -1;  // byte-oriented from now on, as after the C library's own first write
  iovec piece = {const_cast<void*>(data), size};
  if (Write_All(s->_fileno, &piece, 1)) return true;
  s->_flags |= _IO_ERR_SEEN;
  return false;
}

enum class Passed { No, Written, Failed };

// What the buffer holds, then data, in one system call (or more where the platform takes a part):
// on an unbuffered stream, or for a block at least as large as the buffer, which the C library
// would not keep either (also before the stream has a buffer: it holds nothing then), the whole
// block; for a smaller block that the buffer's room cannot hold, as a run of putc would write it,
// the bytes that complete the buffer are copied into it, the full buffer goes out, and the rest
// then starts the buffer again: copying those bytes costs less than a writev of the buffer and the
// block's head costs the kernel over a write of the full buffer. The buffer holds no more than that
// rest afterwards; after a failure, which sets the stream's error indicator, nothing: so the C
// library's flush leaves it.
Passed Write_Past_Buffer(const void* data, std::size_t size, Stream* s) {
  if (!Can_Pass(s)) return Passed::No;
  const auto* bytes = static_cast<const char*>(data);
  std::size_t passed = size;  // the bytes of data that go out after the buffer's
  std::size_t kept = 0;       // and those that start it again
  if (!Unbuffered(s) && size < Capacity(s)) {
    // Only a full buffer is written whole, as putc writes it: a line-buffered stream, whose
    // buffer is closed to putc (no room), goes through the C library, as does a stream that has
    // no buffer yet.
    const std::ptrdiff_t room = s->_IO_write_end - s->_IO_write_ptr;
    if (room <= 0 || s->_IO_write_end != s->_IO_buf_end) return Passed::No;
    std::memcpy(s->_IO_write_ptr, bytes, static_cast<std::size_t>(room));
    s->_IO_write_ptr = s->_IO_write_end;
    passed = 0;
    kept = size - static_cast<std::size_t>(room);
    bytes += room;
  }
  s->_mode = -1;  // byte-oriented from now on, as after the C library's own first write
  iovec pieces[2];
  int count = 0;
  if (s->_IO_write_ptr > s->_IO_write_base)
    pieces[count++] = {s->_IO_write_base,
                       static_cast<std::size_t>(s->_IO_write_ptr - s->_IO_write_base)};
  if (passed > 0) pieces[count++] = {const_cast<char*>(bytes), passed};
  s->_IO_write_ptr = s->_IO_write_base;
  if (!Write_All(s->_fileno, pieces, count)) {
    s->_flags |= _IO_ERR_SEEN;
    return Passed::Failed;
  }
  if (kept > 0) {  // there is a buffer then
    std::memcpy(s->_IO_write_ptr, bytes, kept);
    s->_IO_write_ptr += kept;
  }
  return Passed::Written;
}

// The block past the buffer where the stream can be passed, else through the C library. Out of
// line, so that the straight path sets up no more than it needs.
[[gnu::noinline]] bool Write_Past_Or_Through(const void* data, std::size_t size, Stream* s) {
  switch (Write_Past_Buffer(data, size, s)) {
    case Passed::Written:
      return true;
    case Passed::Failed:
      return false;
    case Passed::No:
      break;
  }
  return fwrite_unlocked(data, size, 1, s) == 1;
}

// The byte past the buffer where the stream can be passed, else through the C library.
[[gnu::noinline]] int Putc_Past_Or_Through(int c, Stream* s) {
  const auto byte = static_cast<unsigned char>(c);
  switch (Write_Past_Buffer(&byte, 1, s)) {
    case Passed::Written:
      return byte;
    case Passed::Failed:
      return End_Of_File;
    case Passed::No:
      break;
  }
  return putc_unlocked(c, s);
}

}  // namespace

// An unbuffered stream is tested first: its buffer, closed to putc, holds no block.
bool Write_Block(const void* data, std::size_t size, Stream* s) {
  if (Passes_Straight(s)) return size == 0 || Write_Straight(data, size, s);
  if (size == 0 || Write_Held(data, size, s)) return true;
  return Write_Past_Or_Through(data, size, s);
}

int Putc_Past_Buffer(int c, Stream* s) {
  const auto byte = static_cast<unsigned char>(c);
  if (Passes_Straight(s)) return Write_Straight(&byte, 1, s) ? byte : End_Of_File;
  return Putc_Past_Or_Through(c, s);
}

#else

bool Write_Block(const void* data, std::size_t size, Stream* s) {
  return size == 0 || std::fwrite(data, size, 1, s) == 1;
}

#endif

#if ZORVEL_GLIBC_STDIO

// At start-up setvbuf costs more than the rest of the standard files' set-up, and mostly does
// nothing: glibc's standard error is unbuffered from the start, and standard output has not yet
// had a buffer, so there is nothing to write out or free. On such a stream this sets what
// setvbuf would (its one-byte buffer inside the stream); on any other it calls setvbuf.
void Make_Unbuffered(Stream* s) {
  if ((s->_flags & (Unbuffered_Flag | Line_Buffered_Flag)) == Unbuffered_Flag) return;
  if (s->_IO_buf_base != nullptr) {
    std::setvbuf(s, nullptr, _IONBF, 0);
    return;
  }
  s->_flags = (s->_flags & ~Line_Buffered_Flag) | Unbuffered_Flag | User_Buffer_Flag;
  char* const one_byte = s->_shortbuf;
  s->_IO_buf_base = one_byte;
  s->_IO_buf_end = one_byte + 1;
  s->_IO_write_base = s->_IO_write_ptr = s->_IO_write_end = one_byte;
  s->_IO_read_base = s->_IO_read_ptr = s->_IO_read_end = one_byte;
}

#else

void Make_Unbuffered(Stream* s) {
  std::setvbuf(s, nullptr, _IONBF, 0);
}

#endif

void Make_Buffered(Stream* s, Buffering mode, std::size_t size) {
  std::setvbuf(s, nullptr, mode == Buffering::Line ? _IOLBF : _IOFBF, size);
}

char* New_Own_Buffer() {
  return static_cast<char*>(std::malloc(Own_Buffer_Size));
}

void Free_Own_Buffer(char* buffer) {
  std::free(buffer);
}

bool Use_Own_Buffer(Stream* s, char* buffer) {
  return std::setvbuf(s, buffer, _IOFBF, Own_Buffer_Size) == 0;
}

#if defined(_WIN32)

// The C library's own names: its stat structure, its status call and its translation modes.
using Status = struct _stat64;
int Status_Of(int descriptor, Status& status) {
  return _fstat64(descriptor, &status);
}

bool Is_Console(int descriptor) {
  return _isatty(descriptor) != 0;
}

void Set_Mode(int descriptor, Translation mode) {
  _setmode(descriptor, mode == Translation::Binary ? _O_BINARY : _O_TEXT);
}

int Unlink(const char* name) {
  return _unlink(name);
}

std::size_t Usable_Size(void* block) {
  return _msize(block);
}

char** Environment() {
  return _environ;
}

#else

using Status = struct stat;
int Status_Of(int descriptor, Status& status) {
  return fstat(descriptor, &status);
}

bool Is_Console(int descriptor) {
  return isatty(descriptor) != 0;
}

void Set_Mode(int /*descriptor*/, Translation /*mode*/) {}

int Unlink(const char* name) {
  return unlink(name);
}

std::size_t Usable_Size(void* block) {
  return malloc_usable_size(block);
}

char** Environment() {
  return environ;
}

#endif

bool Is_Regular_File(int descriptor) {
  Status status;
  return Status_Of(descriptor, status) == 0 && S_ISREG(status.st_mode);
}

#if ZORVEL_GLIBC_STDIO

namespace {

// Whether the character device on descriptor is a terminal, as glibc tells it: by its number
// where it knows it (the slave sides of the pseudo-terminals), else by asking the platform, which
// leaves errno as it was.
bool Is_Terminal(int descriptor, dev_t device) {
  if (major(device) >= 136 && major(device) <= 143) return true;
  const int kept_errno = errno;
  const bool terminal = Is_Console(descriptor);
  errno = kept_errno;
  return terminal;
}

// Whether s is as glibc leaves a stream that it has not yet read or written: no buffer, no byte
// pushed back (which glibc keeps in an area of its own, switched in as the read area), no
// orientation, not made unbuffered.
bool Untouched(const Stream* s) {
  return s->_IO_buf_base == nullptr && s->_IO_read_base == nullptr && s->_IO_save_base == nullptr &&
         s->_IO_backup_base == nullptr && s->_mode == 0 && (s->_flags & Unbuffered_Flag) == 0 &&
         s->_fileno >= 0;
}

// Gives s the buffer that glibc's first read or write would make it from the status of its
// descriptor, where that is known: BUFSIZ bytes, or the file system's block size where that is
// smaller, and line buffering on a terminal.
void Give_Buffer(Stream* s, const Status* status, char* buffer) {
  std::size_t size = BUFSIZ;
  if (status != nullptr) {
    if (status->st_blksize > 0 && status->st_blksize < BUFSIZ)
      size = static_cast<std::size_t>(status->st_blksize);
    if (S_ISCHR(status->st_mode) && Is_Terminal(s->_fileno, status->st_rdev))
      s->_flags |= Line_Buffered_Flag;
  }
  s->_flags |= User_Buffer_Flag;
  s->_IO_buf_base = buffer;
  s->_IO_buf_end = buffer + size;
}

}  // namespace

bool Is_Regular_File_Buffering(Stream* s, char (&buffer)[Default_Buffer_Size]) {
  Status status;
  const bool known = Status_Of(s->_fileno, status) == 0;
  if (Untouched(s)) Give_Buffer(s, known ? &status : nullptr, buffer);
  return known && S_ISREG(status.st_mode);
}

#else

bool Is_Regular_File_Buffering(Stream* s, char (&/*buffer*/)[Default_Buffer_Size]) {
  return Is_Regular_File(Descriptor(s));
}

#endif

namespace {

// The C library's mode with the translation asked for: "t" or "b" where line ends are
// translated, nothing where they are not.
struct Open_Mode {
  char text[8];
  Open_Mode(const char* mode, Translation translation) {
    const std::size_t length = std::strlen(mode);
    std::memcpy(text, mode, length);
    text[length] = translation == Translation::Text ? 't' : 'b';
    text[Text_Translation_Required ? length + 1 : length] = '\0';
  }
};

}  // namespace

Stream* Open(const char* name, const char* mode, Translation translation) {
  Stream* s = std::fopen(name, Open_Mode(mode, translation).text);
  Status status;
  if (s != nullptr && Status_Of(fileno(s), status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(s);
    errno = EISDIR;
    return nullptr;
  }
  return s;
}
// Not freopen: when its open fails, the old stream is gone already, with whatever it held.
Stream* Reopen(const char* name, const char* mode, Translation translation, Stream* s) {
  Stream* reopened = Open(name, mode, translation);
  if (reopened != nullptr) std::fclose(s);
  return reopened;
}
int Close(Stream* s) {
  return std::fclose(s);
}
int Seek(Stream* s, long offset, int origin) {
  return std::fseek(s, offset, origin);
}
void Rewind(Stream* s) {
  std::rewind(s);
}

void Exit(int status) {
  std::exit(status);
}
void Exit_At_Once(int status) {
  std::_Exit(status);
}

void To_Stderr(std::string_view s) {
  for (char c : s)
    if (c != '\r') To_Stderr_Char(c);
}

void To_Stderr_Char(char c) {
  Putc(c, Standard_Error());
}

}  // namespace zorvel::c_stdio
