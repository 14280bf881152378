#include "zorvel/runtime/internal/c_stdio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zorvel::c_stdio {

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
