// Integer input and output: Integer_Text_IO's Get of a million integers from a disk file beside
// fscanf("%d") on the same file, and its Put of a million values in 11 columns to a disk file
// beside fprintf("%11d"). Then the cost as the file grows: Get over files of a thousand to ten
// million integers, timed per integer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "zorvel/intio/integer_text_io.h"

namespace zorvel::bench {
namespace {

// Runs Read over the whole file in each pass; Read returns the sum of the integers.
template <class Read>
void Read_Integers(benchmark::State& state, Read read) {
  const Data_File& data = Integers_File(Literal_Count);
  int64_t expected = 0;
  for (int32_t value : Mixed_Decimals().values) expected += value;
  int64_t sum = 0;
  Run_Passes(state, Literal_Count, [&] {
    sum = read(data.path);
    benchmark::DoNotOptimize(sum);
  });
  if (sum != expected) state.SkipWithError("wrong values");
}

void BM_Integer_Get(benchmark::State& state) {
  Read_Integers(state, [](const std::string& path) {
    Text_File file = Open_Text(path, Text_Mode::In_File);
    int64_t sum = 0;
    for (int32_t k = 0; k < Literal_Count; ++k) sum += Integer_Text_IO::Get(file);
    Close(file);
    return sum;
  });
}

// Integer_Text_IO.Get as above with a second thread alive but idle: the cost of the file's lock.
void BM_Integer_Get_Idle_Thread(benchmark::State& state) {
  const Idle_Thread idle;
  BM_Integer_Get(state);
}

void BM_fscanf(benchmark::State& state) {
  Read_Integers(state, [](const std::string& path) {
    std::FILE* stream = std::fopen(path.c_str(), "r");
    int64_t sum = 0;
    for (int value; std::fscanf(stream, "%d", &value) == 1;) sum += value;
    std::fclose(stream);
    return sum;
  });
}

void BM_Integer_Get_Count(benchmark::State& state) {
  const int64_t count = state.range(0);
  const Data_File& data = Integers_File(count);
  const int64_t expected = Integers_Sum(count);
  int64_t sum = 0;
  Run_Passes(state, count, [&] {
    Text_File file = Open_Text(data.path, Text_Mode::In_File);
    sum = 0;
    for (int64_t k = 0; k < count; ++k) sum += Integer_Text_IO::Get(file);
    Close(file);
    benchmark::DoNotOptimize(sum);
  });
  if (sum != expected) state.SkipWithError("wrong values");
}

// Runs Write (the output path, the values) once per pass over the mixed decimal values.
template <class Write>
void Write_Integers(benchmark::State& state, Write write) {
  const std::vector<int32_t>& values = Mixed_Decimals().values;
  const std::string path = Output_Path("integers_out.txt");
  Run_Passes(state, static_cast<int64_t>(values.size()), [&] { write(path, values); });
}

void BM_Integer_Put(benchmark::State& state) {
  Write_Integers(state, [](const std::string& path, const std::vector<int32_t>& values) {
    Text_File file = Open_Text(path, Text_Mode::Out_File);
    for (const int32_t value : values) Integer_Text_IO::Put(file, value, 11);
    Close(file);
  });
}

void BM_fprintf(benchmark::State& state) {
  Write_Integers(state, [](const std::string& path, const std::vector<int32_t>& values) {
    std::FILE* stream = std::fopen(path.c_str(), "w");
    for (const int32_t value : values) std::fprintf(stream, "%11d", value);
    std::fclose(stream);
  });
}

BENCHMARK(BM_Integer_Get)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Integer_Get_Idle_Thread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fscanf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Integer_Get_Count)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Integer_Put)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fprintf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvel::bench
