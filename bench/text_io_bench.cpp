// Text files: Get_Line beside getline and the character Get beside getc over a 100 MB disk file
// of short lines; Put_Line, and Put with New_Line, of a million short lines to a disk file
// beside one fwrite per line. Then the cost as lines grow: Get_Line (both forms) beside getline
// and Put_Line beside fwrite on lines of 10 bytes to 16 MB, about 16 MB of them a pass, timed
// per byte.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

void BM_Get_Character(benchmark::State& state) {
  const Data_File& data = Short_Lines_File();
  Read_Short_Lines(state, data.bytes, data.data_characters, [&] {
    Text_File file = Open_Text(data.path, Text_Mode::In_File);
    int64_t characters = 0;
    for (int64_t k = 0; k < data.data_characters; ++k) characters += Get(file) != LF ? 1 : 0;
    Close(file);
    return characters;
  });
}

void BM_getc(benchmark::State& state) {
  const Data_File& data = Short_Lines_File();
  Read_Short_Lines(state, data.bytes, data.data_characters, [&] {
    std::FILE* stream = std::fopen(data.path.c_str(), "r");
    int64_t characters = 0;
    for (int c; (c = std::getc(stream)) != EOF;) characters += c != '\n' ? 1 : 0;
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

// The lengths of the growing lines: 10 bytes, 1 KB, 64 KB, 16 MB.
void Line_Lengths(benchmark::internal::Benchmark* benchmark) {
  for (const int64_t length : {10, 1 << 10, 1 << 16, 1 << 24}) benchmark->Arg(length);
  benchmark->Unit(benchmark::kMillisecond);
}

// Runs Read (the file's data) over the file of lines of the benchmark's length in each pass,
// per byte; Read returns the characters read, which must match the file.
template <class Read>
void Read_Sized_Lines(benchmark::State& state, Read read) {
  const Data_File& data = Sized_Lines_File(state.range(0));
  Read_Short_Lines(state, data.bytes, data.data_characters, [&] { return read(data); });
}

void BM_Get_Line_Sized(benchmark::State& state) {
  std::vector<char> line(static_cast<std::size_t>(state.range(0)) + 1);  // room for the whole line
  Read_Sized_Lines(state, [&](const Data_File& data) {
    Text_File file = Open_Text(data.path, Text_Mode::In_File);
    const auto size = static_cast<int32_t>(line.size());
    int64_t characters = 0;
    for (int64_t k = 0; k < data.lines; ++k) characters += Get_Line(file, {line.data(), 1, size});
    Close(file);
    return characters;
  });
}

// The function returns a new string for every line.
void BM_Get_Line_Function_Sized(benchmark::State& state) {
  Read_Sized_Lines(state, [&](const Data_File& data) {
    Text_File file = Open_Text(data.path, Text_Mode::In_File);
    int64_t characters = 0;
    for (int64_t k = 0; k < data.lines; ++k)
      characters += static_cast<int64_t>(Get_Line(file).size());
    Close(file);
    return characters;
  });
}

void BM_getline_Sized(benchmark::State& state) {
  Read_Sized_Lines(state, Getline_Characters);
}

// Runs Write (the line with its LF, the output path) once per pass; it writes the line as many
// times as the file of that length holds it.
template <class Write>
void Write_Sized_Lines(benchmark::State& state, Write write) {
  const Data_File& data = Sized_Lines_File(state.range(0));
  const std::string line = Sized_Line(state.range(0)) + '\n';
  const std::string path = Output_Path("sized_out.txt");
  Run_Passes(state, data.bytes, [&] { write(line, path, data.lines); });
}

void BM_Put_Line_Sized(benchmark::State& state) {
  Write_Sized_Lines(state, [](const std::string& line, const std::string& path, int64_t lines) {
    Text_File file = Open_Text(path, Text_Mode::Out_File);
    const String_Ref text{line.data(), 1, static_cast<int32_t>(line.size() - 1)};
    for (int64_t k = 0; k < lines; ++k) Put_Line(file, text);
    Close(file);
  });
}

void BM_fwrite_Sized(benchmark::State& state) {
  Write_Sized_Lines(state, [](const std::string& line, const std::string& path, int64_t lines) {
    std::FILE* stream = std::fopen(path.c_str(), "w");
    for (int64_t k = 0; k < lines; ++k) std::fwrite(line.data(), 1, line.size(), stream);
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
BENCHMARK(BM_Get_Line_Sized)->Apply(Line_Lengths);
BENCHMARK(BM_Get_Line_Function_Sized)->Apply(Line_Lengths);
BENCHMARK(BM_getline_Sized)->Apply(Line_Lengths);
BENCHMARK(BM_Put_Line_Sized)->Apply(Line_Lengths);
BENCHMARK(BM_fwrite_Sized)->Apply(Line_Lengths);

}  // namespace
}  // namespace zorvel::bench
