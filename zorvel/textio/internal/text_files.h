// Text files as the library's own modules share them: the counters' step and start-up's step of
// the text layer.
#pragma once

#include <cstdint>

#include "zorvel/textio/internal/file_control.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

// Counters stop at Count_Last rather than overflow. Without a branch: on the hot paths a
// compare and an add cost less than a jump.
inline void Advance(Count& counter) {
  counter += counter != Count_Last ? 1 : 0;
}
inline void Advance(Count& counter, int64_t by) {
  counter = static_cast<Count>(counter + by < Count_Last ? counter + by : Count_Last);
}

// Start-up's Text_IO step: creates, chains and configures the standard files, makes them current,
// and makes standard output and standard error unbuffered.
void Text_IO_Init();

}  // namespace zorvel
