/*
 * Thin wrappers over C stdio and POSIX calls for stream buffering, file checks, opening, seeking,
 * unlinking and process exit, mostly passing the calls' results through unchanged.
 */
#include "runtime/c_stdio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zorvel::c_stdio {

void Make_Unbuffered(Stream* s) {
  std::setvbuf(s, nullptr, _IONBF, 0);
}

void Make_Buffered(Stream* s, Buffering mode, std::size_t size) {
  // Line mode maps to _IOLBF and any other mode to full buffering; the null buffer leaves the
  // stream to allocate its own.
  std::setvbuf(s, nullptr, mode == Buffering::Line ? _IOLBF : _IOFBF, size);
}

bool Is_Regular_File(int descriptor) {
  struct stat status;
  // A failing fstat counts as not a regular file.
  return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

bool Is_Console(int descriptor) {
  return isatty(descriptor) != 0;
}

Stream* Open(const char* name, const char* mode) {
  return std::fopen(name, mode);
}
Stream* Reopen(const char* name, const char* mode, Stream* s) {
  return std::freopen(name, mode, s);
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
// Unlike Exit, _Exit runs no atexit handlers and flushes no streams.
void Exit_At_Once(int status) {
  std::_Exit(status);
}

}  // namespace zorvel::c_stdio
