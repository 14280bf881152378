#include "zorvel/runtime/internal/c_stdio.h"

#include <sys/stat.h>
#include <unistd.h>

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

bool Is_Regular_File(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

bool Is_Console(int descriptor) {
  return isatty(descriptor) != 0;
}

Stream* Open(const char* name, const char* mode) {
  Stream* s = std::fopen(name, mode);
  struct stat status;
  if (s != nullptr && fstat(fileno(s), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(s);
    errno = EISDIR;
    return nullptr;
  }
  return s;
}
// Not freopen: when its open fails, the old stream is gone already, with whatever it held.
Stream* Reopen(const char* name, const char* mode, Stream* s) {
  Stream* reopened = Open(name, mode);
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
int Unlink(const char* name) {
  return unlink(name);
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
