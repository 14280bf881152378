// Single characters without waiting for a whole line: the helpers behind Get_Immediate. From a
// terminal they take one key, unechoed and without Enter; from any other stream, the next byte.
//
// Keys typed between reads went in in the terminal's line mode: a line or an end-of-file mark
// (Ctrl-D at the start of a line) that they completed is taken in line mode, the mark as the key
// Ctrl-D. Otherwise a terminal is switched to non-canonical input without echo for the one read
// only. Its settings come back on every way out of the read: a key, an error, an exception, and
// the signals that end or stop the process from its terminal or from outside (hang-up, interrupt,
// quit, terminate, terminal stop), which find the terminal restored before their own action runs;
// after a stop, the read goes on in non-canonical mode again.
#pragma once

#include "zorvel/runtime/internal/c_stdio.h"

namespace zorvel {

// What a helper read.
struct Immediate_Char {
  int ch = 0;                // the character; c_stdio::End_Of_File after a read error (see ferror)
  bool end_of_file = false;  // the stream's end, or the key code 4 (Ctrl-D) on a terminal
  bool available = false;    // a character was read
};

// Waits for a character.
Immediate_Char getc_immediate(c_stdio::Stream* stream);
// Returns at once from a terminal, with Available false when no key is there; reads the next
// byte of any other stream, which may wait.
Immediate_Char getc_immediate_nowait(c_stdio::Stream* stream);
Immediate_Char getc_immediate_common(c_stdio::Stream* stream, bool waiting);

// The input-flush hook, called after each key taken from a terminal. It starts as
// winflush_init, which installs the variant for this platform at its first call and then calls
// it; later calls go straight to that variant. Here it is winflush_nt, which does nothing: a
// terminal keeps nothing behind a key that would need flushing.
extern void (*Input_Flush_Hook)();
void winflush_init();
void winflush_nt();

}  // namespace zorvel
