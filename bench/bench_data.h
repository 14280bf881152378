// What the benchmarks share: the data sets, made once on first use from a fixed seed (the files
// in a temporary folder that is removed at the end of the run), text files opened on them, and
// a count of the allocations made while an operation runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zorvel/textio/text_files.h"

namespace zorvel::bench {

// Literals side by side in one text, each followed by a blank.
struct Literal_Set {
  struct Span {
    int32_t first;  // 0-based offsets into text
    int32_t last;
  };
  std::string text;
  std::vector<Span> spans;
  std::vector<int32_t> values;

  std::string_view Literal(const Span& span) const {
    return {text.data() + span.first, static_cast<std::size_t>(span.last - span.first + 1)};
  }
};

inline constexpr int32_t Literal_Count = 1'000'000;

// Decimal literals of 1 to 10 digits, each length equally likely, about half of them negative.
const Literal_Set& Mixed_Decimals();
// The digits 0 .. 9.
const Literal_Set& One_Digit_Decimals();
// Based literals such as "13#3A5#" and "2#1011#": bases 2 .. 16, upper-case digits, values of
// 1 to 31 bits.
const Literal_Set& Based_Literals();
// Decimal literals with an underscore between groups of three digits, as in "1_234_567".
const Literal_Set& Underscored_Literals();

// Short lines of letters and blanks (0 .. 40 characters), each ended by LF.
struct Lines {
  std::string text;
  std::vector<Literal_Set::Span> spans;  // without the LF, which stands at last + 1
};
// A million lines in memory, for the output benchmarks.
const Lines& Million_Lines();

struct Data_File {
  std::string path;
  int64_t lines;
  int64_t data_characters;  // the bytes other than LF
  int64_t bytes;
};
// About 100 MB of short lines.
const Data_File& Short_Lines_File();
// Count integers, ten to a line: Mixed_Decimals over and over. Their sum is Integers_Sum (Count).
const Data_File& Integers_File(int64_t count);
int64_t Integers_Sum(int64_t count);
// Lines of exactly Length letters, each ended by LF: at least one line, and about 16 MB in all.
const Data_File& Sized_Lines_File(int64_t length);
// One of those lines, without its LF.
std::string Sized_Line(int64_t length);
// Lines of 1 KB with one of 64 KB after every twenty (the letters of Sized_Line), about 16 MB
// in all: a long line after short ones and short ones after it, as lines of one length never
// show.
const Data_File& Mixed_Lines_File();
inline constexpr int64_t Longest_Mixed_Line = int64_t{1} << 16;
// A path in the temporary folder for a benchmark to write to.
std::string Output_Path(std::string_view name);

// Removes the temporary folder and everything in it.
void Remove_Data_Files();

// The disk file Path opened for reading, or created anew for writing.
Text_File Open_Text(const std::string& path, Text_Mode mode);

// Allocations made by the run-time's heap and by operator new since the counter was last read.
int64_t Take_Allocation_Count();

// The page faults of the process since the count was last read: fresh memory, which the
// system maps in a page at a time, costs one each 4 KB.
int64_t Take_Page_Fault_Count();

// Reports, for a benchmark whose every iteration handles Items items: items per second, the
// allocations counted since the last Take_Allocation_Count per item (0 when nothing allocates
// per item), and the page faults since the last Take_Page_Fault_Count per pass (0 when a pass
// touches no fresh memory).
void Report_Items(benchmark::State& state, int64_t items);

// A second thread, alive and idle for the object's life. Once one has started the process has
// had two threads, and every lock of the run-time and of the C library is taken from then on: a
// benchmark that makes one belongs in a group (a process) of its own.
class Idle_Thread {
 public:
  Idle_Thread() : thread_([this] { done_.wait(); }) {}
  ~Idle_Thread() {
    done_.count_down();
    thread_.join();
  }
  Idle_Thread(const Idle_Thread&) = delete;
  Idle_Thread& operator=(const Idle_Thread&) = delete;

 private:
  std::latch done_{1};
  std::thread thread_;
};

// Runs Pass as the benchmark's iteration, each pass handling Items items.
template <class Pass>
void Run_Passes(benchmark::State& state, int64_t items, Pass pass) {
  Take_Allocation_Count();
  Take_Page_Fault_Count();
  for (auto _ : state) pass();
  Report_Items(state, items);
}

}  // namespace zorvel::bench
