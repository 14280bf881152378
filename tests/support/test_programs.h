// For the test programs that the tests run as child processes, and for the tests that check what
// those programs leave behind.
#pragma once

#if defined(_WIN32)
#include <io.h>
#else
#include <dirent.h>
#endif

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "zorvel/core/run_state.h"

namespace zorvel::testing {

// How many descriptors this process has open (on Linux, the one that counts them included).
inline int Open_Descriptors() {
#if defined(_WIN32)
  int count = 0;
  for (int descriptor = 0; descriptor < 2048; ++descriptor)
    if (_get_osfhandle(descriptor) != -1) ++count;
  return count;
#else
  DIR* folder = opendir("/proc/self/fd");
  int count = 0;
  while (readdir(folder) != nullptr) ++count;
  closedir(folder);
  return count;
#endif
}

// A case that a test program runs when its first argument names it.
struct Named_Case {
  std::string_view name;
  void (*run)();
};

// Runs the case of cases that the first argument names; exit status 2 when none has that name.
template <std::size_t N>
void Run_Named_Case(const Named_Case (&cases)[N]) {
  const std::string_view name = Arg_Count() > 1 ? Saved_Argv[1] : "";
  for (const Named_Case& named : cases) {
    if (named.name == name) {
      void (*volatile run)() = named.run;  // called through memory: never inlined into the loop
      run();
      return;
    }
  }
  std::fprintf(stderr, "no case %s\n", name.data());
  Set_Exit_Status(2);
}

}  // namespace zorvel::testing
