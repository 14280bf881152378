// The benchmarks run inside an initialised run-time, as the program's own code does.
#include <benchmark/benchmark.h>

#include "bench/bench_data.h"
#include "zorvel/driver/startup.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zorvel::Initialize_Platform();
  zorvel::Runtime_Init();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zorvel::bench::Remove_Data_Files();
  return 0;
}
