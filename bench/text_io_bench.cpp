// Text files: Get_Line beside getline and the character Get beside getc over a 100 MB disk file
// of short lines; Put_Line, and Put with New_Line, of a million short lines to a disk file
// beside one fwrite per line. Then the cost as lines grow: Get_Line (both forms) beside getline
// and Put_Line beside fwrite on lines of 10 bytes to 16 MB, about 16 MB of them a pass, timed
// per byte in pairs of passes; and both Get_Line forms on 1 KB and 64 KB lines mixed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "zorvel/textio/text_input.h"
#include "zorvel/textio/text_output.h"

namespace zorvel::bench {
namespace {

// Runs Read (the file's data, its open stream) over the whole short-lines file in each pass;
// Read returns a sum of what it read, which must match the file.
template <class Read>
void Read_Short_Lines(benchmark::State& state, int64_t items, int64_t expected, Read read) {
  int64_t sum = 0;
  Run_Passes(state, items, [&] {
    sum = read();
    benchmark::DoNotOptimize(sum);
  });
  if (sum != expected) state.SkipWithError("wrong contents");
}

void BM_Get_Line(benchmark::State& state) {
  const Data_File& data = Short_Lines_File();
  Read_Short_Lines(state, data.lines, data.data_characters, [&] {
    Text_File file = Open_Text(data.path, Text_Mode::In_File);
    char line[256];
    int64_t characters = 0;
    for (int64_t k = 0; k < data.lines; ++k) characters += Get_Line(file, {line, 1, 256});
    Close(file);
    return characters;
  });
}

// The characters of the file's lines read with getline, their LFs left out.
int64_t Getline_Characters(const Data_File& data) {
  std::FILE* stream = std::fopen(data.path.c_str(), "r");
  char* line = nullptr;
  std::size_t capacity = 0;
  int64_t characters = 0;
  for (ssize_t length; (length = getline(&line, &capacity, stream)) != -1;)
    characters += length - 1;
  std::free(line);
  std::fclose(stream);
  return characters;
}

void BM_getline(benchmark::State& state) {
  const Data_File& data = Short_Lines_File();
  Read_Short_Lines(state, data.lines, data.data_characters,
                   [&] { return Getline_Characters(data); });
}

// The characters other than LF among count read from the file, or from the stream till its end,
// one at a time. Each side's loop is a function of its own aligned to a cache line, so that the
// loop's place does not move with the code before it: the same loop of Get took 1.33 of getc's
// time where it crossed a 64-byte line and 0.94 where it did not.
[[gnu::noinline, gnu::aligned(64)]] int64_t Get_Characters(Text_File file, int64_t count) {
  int64_t characters = 0;
  for (int64_t k = 0; k < count; ++k) characters += Get(file) != LF ? 1 : 0;
  return characters;
}

[[gnu::noinline, gnu::aligned(64)]] int64_t Getc_Characters(std::FILE* stream) {
  int64_t characters = 0;
  for (int c; (c = std::getc(stream)) != EOF;) characters += c != '\n' ? 1 : 0;
  return characters;
}

void BM_Get_Character(benchmark::State& state) {
  const Data_File& data = Short_Lines_File();
  Read_Short_Lines(state, data.bytes, data.data_characters, [&] {
    Text_File file = Open_Text(data.path, Text_Mode::In_File);
    const int64_t characters = Get_Characters(file, data.data_characters);
    Close(file);
    return characters;
  });
}

void BM_getc(benchmark::State& state) {
  const Data_File& data = Short_Lines_File();
  Read_Short_Lines(state, data.bytes, data.data_characters, [&] {
    std::FILE* stream = std::fopen(data.path.c_str(), "r");
    const int64_t characters = Getc_Characters(stream);
    std::fclose(stream);
    return characters;
  });
}

// Runs Write (an open output file, a line's span) for each of a million lines in each pass.
template <class Write>
void Write_Lines(benchmark::State& state, Write write) {
  const Lines& lines = Million_Lines();
  const std::string path = Output_Path("lines_out.txt");
  Run_Passes(state, static_cast<int64_t>(lines.spans.size()), [&] {
    Text_File file = Open_Text(path, Text_Mode::Out_File);
    for (const Literal_Set::Span& span : lines.spans)
      write(file, String_Ref{lines.text.data() + span.first, 1, span.last - span.first + 1});
    Close(file);
  });
}

void BM_Put_Line(benchmark::State& state) {
  Write_Lines(state, [](Text_File file, String_Ref line) { Put_Line(file, line); });
}

void BM_Put_New_Line(benchmark::State& state) {
  Write_Lines(state, [](Text_File file, String_Ref line) {
    Put(file, line);
    New_Line(file, 1);
  });
}

// Put_Line as above with a second thread alive but idle: the cost of the file's lock.
void BM_Put_Line_Idle_Thread(benchmark::State& state) {
  const Idle_Thread idle;
  BM_Put_Line(state);
}

void BM_fwrite(benchmark::State& state) {
  const Lines& lines = Million_Lines();
  const std::string path = Output_Path("lines_out.txt");
  Run_Passes(state, static_cast<int64_t>(lines.spans.size()), [&] {
    std::FILE* stream = std::fopen(path.c_str(), "w");
    for (const Literal_Set::Span& span : lines.spans)  // the line with its LF
      std::fwrite(lines.text.data() + span.first, 1,
                  static_cast<std::size_t>(span.last - span.first + 2), stream);
    std::fclose(stream);
  });
}

// The lengths of the growing lines: 10 bytes, 1 KB, 64 KB, 16 MB. Each repetition runs pairs of
// passes (below) for half a second of CPU time: some twenty pairs from 1 KB up, and at least
// five for the slowest, 10-byte lines.
void Line_Lengths(benchmark::internal::Benchmark* benchmark) {
  for (const int64_t length : {10, 1 << 10, 1 << 16, 1 << 24}) benchmark->Arg(length);
  benchmark->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(3);
}

// Reading meets lines of mixed lengths too (Mixed_Lines_File), as the length Mixed_Lengths.
constexpr int64_t Mixed_Lengths = 0;
void Read_Line_Lengths(benchmark::internal::Benchmark* benchmark) {
  Line_Lengths(benchmark);
  benchmark->Arg(Mixed_Lengths);
}
const Data_File& Lines_Of(int64_t length) {
  return length == Mixed_Lengths ? Mixed_Lines_File() : Sized_Lines_File(length);
}
int64_t Longest_Line_Of(int64_t length) {
  return length == Mixed_Lengths ? Longest_Mixed_Line : length;
}

// The lines as they grow are timed in pairs: each iteration runs one pass of the operation and
// one of its peer over the same 16 MB, back to back, in turns which goes first, each pass timed
// on the thread's CPU clock. Both halves of a pair meet the same load, so a load that changes
// more slowly than a pair (tens of milliseconds) leaves the pair's ratio as it is; the median of
// the pairs' ratios leaves out the few pairs that a change did split. Timed apart, the five
// repetitions of each side spread by up to 1.7 on a shared machine, more than the goals' margin.
// Reported per repetition: "ratio", that median; "ours_ns" and "peer_ns", each side's fastest
// pass in nanoseconds per byte.
double Thread_Seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Pass>
double Timed(Pass pass) {
  const double start = Thread_Seconds();
  pass();
  return Thread_Seconds() - start;
}

template <class Ours, class Peer>
void Run_Pairs(benchmark::State& state, int64_t bytes, Ours ours, Peer peer) {
  std::vector<double> ratios;
  double ours_fastest = 1e300;
  double peer_fastest = 1e300;
  for (auto _ : state) {
    const bool ours_first = ratios.size() % 2 == 0;
    const double first = ours_first ? Timed(ours) : Timed(peer);
    const double second = ours_first ? Timed(peer) : Timed(ours);
    const double ours_time = ours_first ? first : second;
    const double peer_time = ours_first ? second : first;
    ratios.push_back(ours_time / peer_time);
    ours_fastest = std::min(ours_fastest, ours_time);
    peer_fastest = std::min(peer_fastest, peer_time);
  }
  std::sort(ratios.begin(), ratios.end());
  const std::size_t middle = ratios.size() / 2;
  state.counters["ratio"] =
      ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
  const auto per_byte = 1e9 / static_cast<double>(bytes);
  state.counters["ours_ns"] = ours_fastest * per_byte;
  state.counters["peer_ns"] = peer_fastest * per_byte;
  state.SetBytesProcessed(state.iterations() * 2 * bytes);
}

// Reads the file of lines of the benchmark's length with read (the file's data), which returns
// the characters read; they must match the file.
template <class Read>
auto Reading(benchmark::State& state, const Data_File& data, Read read) {
  return [&state, &data, read] {
    const int64_t characters = read(data);
    benchmark::DoNotOptimize(characters);
    if (characters != data.data_characters) state.SkipWithError("wrong contents");
  };
}

int64_t Get_Line_Characters(const Data_File& data, std::vector<char>& line) {
  Text_File file = Open_Text(data.path, Text_Mode::In_File);
  const auto size = static_cast<int32_t>(line.size());
  int64_t characters = 0;
  for (int64_t k = 0; k < data.lines; ++k) characters += Get_Line(file, {line.data(), 1, size});
  Close(file);
  return characters;
}

// The function returns a new string for every line.
int64_t Get_Line_Function_Characters(const Data_File& data) {
  Text_File file = Open_Text(data.path, Text_Mode::In_File);
  int64_t characters = 0;
  for (int64_t k = 0; k < data.lines; ++k)
    characters += static_cast<int64_t>(Get_Line(file).size());
  Close(file);
  return characters;
}

void BM_Get_Line_vs_getline_Sized(benchmark::State& state) {
  const Data_File& data = Lines_Of(state.range(0));
  // room for the whole line
  std::vector<char> line(static_cast<std::size_t>(Longest_Line_Of(state.range(0))) + 1);
  Run_Pairs(
      state, data.bytes,
      Reading(state, data, [&line](const Data_File& d) { return Get_Line_Characters(d, line); }),
      Reading(state, data, Getline_Characters));
}

void BM_Get_Line_Function_vs_getline_Sized(benchmark::State& state) {
  const Data_File& data = Lines_Of(state.range(0));
  Run_Pairs(state, data.bytes, Reading(state, data, Get_Line_Function_Characters),
            Reading(state, data, Getline_Characters));
}

// Each pass writes the line with its LF as many times as the file of that length holds it.
void BM_Put_Line_vs_fwrite_Sized(benchmark::State& state) {
  const Data_File& data = Sized_Lines_File(state.range(0));
  const std::string line = Sized_Line(state.range(0)) + '\n';
  const std::string path = Output_Path("sized_out.txt");
  const String_Ref text{line.data(), 1, static_cast<int32_t>(line.size() - 1)};
  Run_Pairs(
      state, data.bytes,
      [&] {
        Text_File file = Open_Text(path, Text_Mode::Out_File);
        for (int64_t k = 0; k < data.lines; ++k) Put_Line(file, text);
        Close(file);
      },
      [&] {
        std::FILE* stream = std::fopen(path.c_str(), "w");
        for (int64_t k = 0; k < data.lines; ++k) std::fwrite(line.data(), 1, line.size(), stream);
        std::fclose(stream);
      });
}

BENCHMARK(BM_Get_Line)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Get_Character)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Put_Line)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Put_Line_Idle_Thread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Put_New_Line)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Get_Line_vs_getline_Sized)->Apply(Read_Line_Lengths);
BENCHMARK(BM_Get_Line_Function_vs_getline_Sized)->Apply(Read_Line_Lengths);
BENCHMARK(BM_Put_Line_vs_fwrite_Sized)->Apply(Line_Lengths);

}  // namespace
}  // namespace zorvel::bench
