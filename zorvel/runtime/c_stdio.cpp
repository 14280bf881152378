#include "zorvel/runtime/internal/c_stdio.h"

#include <malloc.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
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

bool Write_Block(const void* data, std::size_t size, Stream* s) {
  if (size == 0 || Write_Held(data, size, s)) return true;
#if ZORVEL_GLIBC_STDIO
  return fwrite_unlocked(data, size, 1, s) == 1;
#else
  return std::fwrite(data, size, 1, s) == 1;
#endif
}

void Make_Unbuffered(Stream* s) {
  std::setvbuf(s, nullptr, _IONBF, 0);
}

void Make_Buffered(Stream* s, Buffering mode, std::size_t size) {
  std::setvbuf(s, nullptr, mode == Buffering::Line ? _IOLBF : _IOFBF, size);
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
