// What the file targets share: the input's bytes read through a named input text file three
// times, with the stream's default buffer, with a buffer of 1 to 64 bytes and with none. Each run
// writes a trace of what every operation gave and where it left the file; the three traces must be
// the same, so that the paths that read the stream's buffer in bulk agree with the one that reads a
// byte at a time.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "zorvel/exceptions/occurrences.h"
#include "zorvel/textio/named_files.h"
#include "zorvel/textio/text_files.h"

namespace zorvel::fuzzing {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// A record of a run: outcomes and positions, one item after another.
class Trace {
 public:
  void Add(std::string_view item) {
    text_ += item;
    text_ += ';';
  }
  void Add(int64_t value) { Add(std::to_string(value)); }

  // The counters, the read-ahead flags and the stream's position.
  void Add_Position(Text_File file) {
    Add(file->page);
    Add(file->line);
    Add(file->col);
    Add(std::string(file->line_end_read_ahead ? "L" : "-") +
        (file->page_end_read_ahead ? "P" : "-"));
    Add(std::ftell(file->stream));
  }

  // Runs operation and adds what it gave ("ok" or the value it returned), or the exception it
  // raised, which must be one of expected.
  template <class Operation>
  bool Add_Outcome(Operation operation, std::initializer_list<Choice> expected) {
    try {
      operation(*this);
      return true;
    } catch (const Propagation& raised) {
      Require(Handles(raised, expected));
      const Exception_Occurrence& x = Current_Occurrence();
      Add(std::string(Full_Name_Of(x.Id)) + " : " + std::string(x.Message()));
      return false;
    }
  }

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

enum class Buffering { Default, Sized, None };

// The text file of a buffering, opened once per process on an empty regular file in memory
// (which gives it a name and a regular file's record) and kept open. Each run gives it a stream
// over the input's bytes in memory, so that no read is a system call: the unbuffered run costs
// about what the buffered ones do, and the file is never opened, closed or named again.
inline Text_File Reused_File(Buffering buffering) {
  static Text_File files[3] = {};
  Text_File& file = files[static_cast<int>(buffering)];
  if (file == nullptr) {
    const int descriptor = memfd_create("fuzz", 0);
    Require(descriptor >= 0);
    // The descriptor stays open: its number makes the name, which no other file may share.
    Open(file, Text_Mode::In_File, "/proc/self/fd/" + std::to_string(descriptor));
  }
  return file;
}

// Reads contents through the file of buffering (a buffer of size bytes for Sized): runs body on
// it, and returns body's trace followed by the bytes left unread.
template <class Body>
std::string Run(std::string_view contents, Buffering buffering, std::size_t size, Body body) {
  Text_File file = Reused_File(buffering);
  static char empty = 0;  // the stream of an empty input still needs a place to read from
  Require(std::fclose(file->stream) == 0);
  file->stream = fmemopen(contents.empty() ? &empty : const_cast<char*>(contents.data()),
                          contents.size(), "r");
  Require(file->stream != nullptr);
  // Exactly Size bytes, so that a read past the buffer is a heap overflow.
  std::vector<char> buffer(buffering == Buffering::Sized ? size : 0);
  if (buffering == Buffering::Sized)
    Require(std::setvbuf(file->stream, buffer.data(), _IOFBF, size) == 0);
  if (buffering == Buffering::None) Require(std::setvbuf(file->stream, nullptr, _IONBF, 0) == 0);
  Reset(file);  // counters and read-ahead as after an open
  Trace trace;
  body(file, trace);
  trace.Add("rest");
  for (int c = std::fgetc(file->stream); c != EOF; c = std::fgetc(file->stream)) trace.Add(c);
  // The stream reads the caller's buffer, and the next run's closes it: it must not hold that
  // buffer past this run.
  Require(std::setvbuf(file->stream, nullptr, _IONBF, 0) == 0);
  return trace.Text();
}

// Runs body over contents with each buffering and requires the same trace of all three. The
// sized buffer holds 1 to 64 bytes, as many as the contents' length modulo 64, plus 1: the
// fuzzer moves the buffer's edges over the text by adding bytes.
template <class Body>
void Require_Same_Runs(std::string_view contents, Body body) {
  const std::string reference = Run(contents, Buffering::Default, 0, body);
  const std::size_t size = 1 + contents.size() % 64;
  for (const Buffering buffering : {Buffering::Sized, Buffering::None}) {
    const std::string other = Run(contents, buffering, size, body);
    if (other != reference) {
      std::fprintf(stderr, "buffering %d (size %zu) differs:\n  default: %s\n  other:   %s\n",
                   static_cast<int>(buffering), size, reference.c_str(), other.c_str());
      std::abort();
    }
  }
}

}  // namespace zorvel::fuzzing
