// Text output as the library's own modules share it: the character layer, writing in place for a
// writer that builds an item of its own, and the stream write.
#pragma once

#include <cstddef>

#include "zorvel/textio/internal/text_files.h"
#include "zorvel/textio/text_output.h"

namespace zorvel {

// Writes the byte `ch` unchecked and uncounted and returns it; Device_Error "a-textio:1194" when
// the stream refuses it.
int Putc(int ch, Text_File file);

// Writing in place, for a writer that builds an item of its own (integer output): it writes
// into the stream's buffer and then hands over what it wrote, as Put of those characters would
// on a file without a line length. No check is made; where threads share the file, the writer
// holds its File_Lock from the room to the commit.

// Where size characters can be written straight into the stream's buffer, without reaching the
// platform; null when they cannot (an unbuffered or full stream, or where the buffer is not
// shown), and the writer then uses Put.
// Inline, as the writer's own code is, so that an item costs no call into textio.
inline char* Output_Room(Text_File file, std::size_t size) {
  return c_stdio::Write_Room(file->stream, size);
}
// The first count characters of the room (no terminators among them) are written: col
// advances by count.
inline void Commit_Output(Text_File file, std::size_t count) {
  c_stdio::Wrote(file->stream, count);
  Advance(file->col, static_cast<int64_t>(count));
}

}  // namespace zorvel
