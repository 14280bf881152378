#include "runtime/c_stdio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zorvel::c_stdio {

// The read pointer and end of glibc's stream buffer are those that its own inline getc uses:
// the bytes between them are the next ones to be read, and taking them moves the pointer. Only
// an empty buffer goes through Getc, which has the C library refill it.
Read_End Read_Until(Stream* s, char delimiter, char* buffer, std::size_t size, std::size_t& count) {
  count = 0;
  while (count < size) {
    if (s->_IO_read_ptr >= s->_IO_read_end) {
      const int c = Getc(s);
      if (c == End_Of_File) return Read_End::End_Of_File;
      if (c == static_cast<unsigned char>(delimiter)) return Read_End::Delimiter;
      buffer[count++] = static_cast<char>(c);
      continue;
    }
    const char* const start = s->_IO_read_ptr;
    const auto buffered = static_cast<std::size_t>(s->_IO_read_end - start);
    const std::size_t searched = std::min(buffered, size - count);
    const auto* found = static_cast<const char*>(std::memchr(start, delimiter, searched));
    const std::size_t taken = found != nullptr ? static_cast<std::size_t>(found - start) : searched;
    std::memcpy(buffer + count, start, taken);
    count += taken;
    s->_IO_read_ptr += taken;
    if (found != nullptr) {
      ++s->_IO_read_ptr;
      return Read_End::Delimiter;
    }
  }
  return Read_End::Full;
}

bool Write_Block(const void* data, std::size_t size, Stream* s) {
  if (size == 0) return true;
  if (Buffer_Holds(s, size)) {
    std::memcpy(s->_IO_write_ptr, data, size);
    s->_IO_write_ptr += size;
    return true;
  }
  return fwrite_unlocked(data, size, 1, s) == 1;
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

}  // namespace zorvel::c_stdio
