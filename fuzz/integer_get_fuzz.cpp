// Fuzzes integer Get from a text file: reads integers from the input's bytes until a Get fails
// without moving (at the end of the file, for one), with each buffering of the stream
// (text_file_runs.h), which must all give the same values, exceptions, counters and positions.
// Each value read with width 0 is also the value of the text it took, read by the string form
// of Get without the blanks and terminators before it.
//
// Input: one byte, the width (0 .. 255), then the file's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/text_file_runs.h"
#include "zorvel/intio/integer_text_io.h"

namespace {

using namespace zorvel;
using fuzzing::Require;
using fuzzing::Trace;

// The literal that a Get with width 0 took: what lies between the two positions, without the
// blanks and terminators skipped before it.
void Require_Same_As_String(std::string_view contents, long from, long to, int32_t value) {
  std::string_view taken =
      contents.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  taken.remove_prefix(std::min(taken.find_first_not_of(" \t\n\f"), taken.size()));
  // A literal longer than the file's literal buffer raises rather than reads as a value.
  Require(taken.size() <= Field_Last);
  int32_t last = 0;
  Require(Integer_Text_IO::Get(Indexed(taken), last) == value);
  Require(last == static_cast<int32_t>(taken.size()));
}

void Read_Integers(std::string_view contents, Field width, Text_File file, Trace& trace) {
  for (;;) {
    const long before = std::ftell(file->stream);
    const Positive_Count line = file->line;
    const Positive_Count page = file->page;
    const bool read = trace.Add_Outcome(
        [&](Trace& t) {
          const int32_t value = Integer_Text_IO::Get(file, width);
          t.Add(value);
          if (width == 0) Require_Same_As_String(contents, before, std::ftell(file->stream), value);
        },
        {Data_Error, End_Error});
    trace.Add_Position(file);
    // A Get that fails without moving would fail so again (at the end of the file, too).
    if (!read && std::ftell(file->stream) == before && file->line == line && file->page == page)
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Field width = data[0];
  const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzing::Require_Same_Runs(
      contents, [&](Text_File file, Trace& trace) { Read_Integers(contents, width, file, trace); });
  return 0;
}
