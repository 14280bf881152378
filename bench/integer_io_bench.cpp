// Integer input: Integer_Text_IO's Get of a million integers from a disk file beside
// fscanf("%d") on the same file.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_data.h"
#include "zorvel/intio/integer_text_io.h"

namespace zorvel::bench {
namespace {

// Runs Read over the whole file in each pass; Read returns the sum of the integers.
template <class Read>
void Read_Integers(benchmark::State& state, Read read) {
  const Data_File& data = Integers_File();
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

void BM_fscanf(benchmark::State& state) {
  Read_Integers(state, [](const std::string& path) {
    std::FILE* stream = std::fopen(path.c_str(), "r");
    int64_t sum = 0;
    for (int value; std::fscanf(stream, "%d", &value) == 1;) sum += value;
    std::fclose(stream);
    return sum;
  });
}

BENCHMARK(BM_Integer_Get)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fscanf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvel::bench
