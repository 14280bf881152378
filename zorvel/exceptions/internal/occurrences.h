// The raise operations as the library's own modules share them.
#pragma once

#include <cstdint>

#include "zorvel/exceptions/occurrences.h"

namespace zorvel::detail {

// Every step of Raise_Check_Failure but its throw: the calling thread's occurrence, ready to
// propagate (its state taken, its fields and message set, its traceback captured when they are
// on).
Exception_Occurrence& Ready_Check_Failure(Check_Code code, const char* file, int32_t line);

// Raise_Check_Failure written into its caller, so that the throw leaves from the caller's own
// frame: the unwinder visits each frame between the throw and the handler twice, and this is one
// frame fewer. For the raises that a program may meet often, such as a scanner's literal that is
// not one.
[[noreturn, gnu::always_inline]] inline void Raise_Check_Failure_Here(Check_Code code,
                                                                      const char* file,
                                                                      int32_t line) {
  // Ready first: a raise inside it then finds no thrown object to free here, so this frame
  // needs no cleanup for the unwinder to run.
  Exception_Occurrence& x = Ready_Check_Failure(code, file, line);
  throw Propagation(x, false);
}

}  // namespace zorvel::detail
