// The few POSIX calls that the tests make, on Windows through the C library's own: pipe,
// mkdtemp and setenv. Elsewhere the system's.
#pragma once

#include <cstdlib>

#if defined(_WIN32)
#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <cstring>

inline int pipe(int ends[2]) {
  return _pipe(ends, 64 * 1024, _O_BINARY);
}

inline char* mkdtemp(char* pattern) {
  const std::size_t size = std::strlen(pattern) + 1;
  if (_mktemp_s(pattern, size) != 0 || _mkdir(pattern) != 0) return nullptr;
  return pattern;
}

inline int setenv(const char* name, const char* value, int /*overwrite*/) {
  return _putenv_s(name, value);
}

#else
#include <unistd.h>
#endif
