// Text files as the library's own modules share them: the counters' step and start-up's step of
// the text layer.
#pragma once

#include <cstdint>

#include "zorvel/textio/internal/file_control.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

// Counters stop at Count_Last rather than overflow. The step is added first and its overflow
// tested after, a branch that is never taken on the hot paths: one instruction fewer than a
// compare before the add, three fewer than a branch-free select.
inline void Advance(Count& counter) {
  Count next;
  counter = __builtin_add_overflow(counter, 1, &next) ? Count_Last : next;
}
inline void Advance(Count& counter, int64_t by) {
  counter = static_cast<Count>(counter + by < Count_Last ? counter + by : Count_Last);
}

// Start-up's Text_IO step: creates, chains and configures the standard files, makes them current,
// and makes standard output and standard error unbuffered.
void Text_IO_Init();

}  // namespace zorvel
