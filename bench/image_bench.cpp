// Integer images: Set_Image_Width_Integer with width 11 (the program's echo) beside
// std::to_chars padded to 11 and snprintf("%11d"); Set_Image_Integer beside plain
// std::to_chars. The values are those of the mixed decimal literals.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "bench/bench_data.h"
#include "zorvel/intio/integer_images.h"

namespace zorvel::bench {
namespace {

constexpr int Width = 11;

// Runs Image (a value, the buffer) over every value in each pass; Image returns the length.
template <class Make_Image>
void Image_All(benchmark::State& state, Make_Image image) {
  const std::vector<int32_t>& values = Mixed_Decimals().values;
  std::array<char, 256> buffer;
  Run_Passes(state, static_cast<int64_t>(values.size()), [&] {
    int64_t sum = 0;
    for (int32_t value : values) {
      const int length = image(value, buffer.data());
      sum += length + buffer[static_cast<std::size_t>(length) - 1];
    }
    benchmark::DoNotOptimize(sum);
  });
}

void BM_Set_Image_Width_Integer(benchmark::State& state) {
  Image_All(state, [](int32_t value, char* buffer) {
    return Set_Image_Width_Integer(value, Width, {buffer, 1, 255}, 0);
  });
}

void BM_to_chars_padded(benchmark::State& state) {
  Image_All(state, [](int32_t value, char* buffer) {
    char digits[Width];
    const auto length =
        static_cast<std::size_t>(std::to_chars(digits, digits + Width, value).ptr - digits);
    std::memset(buffer, ' ', Width - length);
    std::memcpy(buffer + Width - length, digits, length);
    return Width;
  });
}

void BM_snprintf(benchmark::State& state) {
  Image_All(state, [](int32_t value, char* buffer) {
    return std::snprintf(buffer, Width + 1, "%11d", value);
  });
}

void BM_Set_Image_Integer(benchmark::State& state) {
  Image_All(state, [](int32_t value, char* buffer) {
    return Set_Image_Integer(value, {buffer, 1, 255}, 0);
  });
}

void BM_to_chars(benchmark::State& state) {
  Image_All(state, [](int32_t value, char* buffer) {
    return static_cast<int>(std::to_chars(buffer, buffer + Width, value).ptr - buffer);
  });
}

BENCHMARK(BM_Set_Image_Width_Integer);
BENCHMARK(BM_to_chars_padded);
BENCHMARK(BM_snprintf);
BENCHMARK(BM_Set_Image_Integer);
BENCHMARK(BM_to_chars);

}  // namespace
}  // namespace zorvel::bench
