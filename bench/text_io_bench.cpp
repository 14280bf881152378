// Text files: Get_Line beside getline and the character Get beside getc over a 100 MB disk file
// of short lines; Put_Line, and Put with New_Line, of a million short lines to a disk file
// beside one fwrite per line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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

void BM_getline(benchmark::State& state) {
  const Data_File& data = Short_Lines_File();
  Read_Short_Lines(state, data.lines, data.data_characters, [&] {
    std::FILE* stream = std::fopen(data.path.c_str(), "r");
    char* line = nullptr;
    std::size_t capacity = 0;
    int64_t characters = 0;
    for (ssize_t length; (length = getline(&line, &capacity, stream)) != -1;)
      characters += length - 1;
    std::free(line);
    std::fclose(stream);
    return characters;
  });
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

BENCHMARK(BM_Get_Line)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Get_Character)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_getc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Put_Line)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Put_New_Line)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fwrite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvel::bench
