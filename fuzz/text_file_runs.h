// What the file targets share: the input's bytes as a regular file in memory, read through a
// named input text file three times, with the stream's default buffer, with a buffer of 1 to 64
// bytes and with none. Each run writes a trace of what every operation gave and where it left
// the file; the three traces must be the same, so that the paths that read the stream's buffer
// in bulk agree with the one that reads a byte at a time.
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

// Holds contents as a file in memory that each run opens anew by its name under /proc.
class Memory_File {
 public:
  explicit Memory_File(std::string_view contents) : descriptor_(memfd_create("fuzz", 0)) {
    Require(descriptor_ >= 0);
    Require(write(descriptor_, contents.data(), contents.size()) ==
            static_cast<ssize_t>(contents.size()));
    name_ = "/proc/self/fd/" + std::to_string(descriptor_);
  }
  ~Memory_File() { close(descriptor_); }
  Memory_File(const Memory_File&) = delete;
  Memory_File& operator=(const Memory_File&) = delete;

  // Opens the file for input with buffering (a buffer of size bytes for Sized), runs body on
  // it, and returns body's trace followed by the bytes left unread.
  template <class Body>
  std::string Run(Buffering buffering, std::size_t size, Body body) const {
    Text_File file = nullptr;
    Open(file, Text_Mode::In_File, Indexed(name_));
    // Exactly Size bytes, so that a read past the buffer is a heap overflow.
    std::vector<char> buffer(buffering == Buffering::Sized ? size : 0);
    if (buffering == Buffering::Sized)
      Require(std::setvbuf(file->stream, buffer.data(), _IOFBF, size) == 0);
    if (buffering == Buffering::None) Require(std::setvbuf(file->stream, nullptr, _IONBF, 0) == 0);
    Trace trace;
    body(file, trace);
    trace.Add("rest");
    for (int c = std::fgetc(file->stream); c != EOF; c = std::fgetc(file->stream)) trace.Add(c);
    Close(file);
    return trace.Text();
  }

 private:
  int descriptor_;
  std::string name_;
};

// Runs body over contents with each buffering and requires the same trace of all three. The
// sized buffer holds 1 to 64 bytes, as many as the contents' length modulo 64, plus 1: the
// fuzzer moves the buffer's edges over the text by adding bytes.
template <class Body>
void Require_Same_Runs(std::string_view contents, Body body) {
  const Memory_File file(contents);
  const std::string reference = file.Run(Buffering::Default, 0, body);
  const std::size_t size = 1 + contents.size() % 64;
  for (const Buffering buffering : {Buffering::Sized, Buffering::None}) {
    const std::string other = file.Run(buffering, size, body);
    if (other != reference) {
      std::fprintf(stderr, "buffering %d (size %zu) differs:\n  default: %s\n  other:   %s\n",
                   static_cast<int>(buffering), size, reference.c_str(), other.c_str());
      std::abort();
    }
  }
}

}  // namespace zorvel::fuzzing
