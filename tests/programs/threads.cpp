// Runs, under the program's own start-up, the case that its first argument names: the end of a
// run whose exception escapes a worker thread, and the heap's budget reached by many threads.
//   escape      standard output left partly written; a worker's exception is not handled.
//   escape_two  the same with two workers whose exceptions escape at once.
//   escape_in_file  two workers' exceptions escape at once, one from inside an integer Put on
//               standard output (Layout_Error), whose line end the end of the run then writes.
//   heap_limit  with ZORVEL_MEMORY_LIMIT set, every thread allocates until the budget refuses,
//               then frees all; prints "refused N" (threads refused) and whether the budget came
//               back to where it started.
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/on_threads.h"
#include "tests/support/test_programs.h"
#include "zorvel/core/heap.h"
#include "zorvel/driver/startup.h"
#include "zorvel/zorvel.h"

namespace {

using namespace zorvel;
using zorvel::testing::On_Threads;

void Escape_From_Workers(int workers) {
  Put("partial");
  On_Threads(workers, [](int worker) {
    Raise_Exception_Always(Program_Error, "worker " + std::to_string(worker));
  });
  Put_Line(" never");
}

void Escape_From_A_File_Operation() {
  Put("partial");
  Set_Line_Length(Standard_Output(), 10);
  On_Threads(2, [](int worker) {
    if (worker == 0) Integer_Text_IO::Put(Standard_Output(), 1, 20);  // wider than a line
    Raise_Exception_Always(Program_Error, "worker " + std::to_string(worker));
  });
}

void Heap_Limit() {
  constexpr int Threads = 8;
  const uint32_t before = Available_Memory();
  int refused = 0;
  std::mutex counting;
  On_Threads(Threads, [&](int) {
    std::vector<void*> blocks;
    try {
      for (;;) blocks.push_back(Alloc(1000));
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Storage_Error})) throw;
      const std::lock_guard<std::mutex> hold(counting);
      if (Exception_Message(Current_Occurrence()) == "heap memory limit exceeded") ++refused;
    }
    for (void* block : blocks) Free(block);
  });
  std::printf("refused %d\n%s\n", refused,
              Available_Memory() == before ? "budget restored" : "budget changed");
}

constexpr zorvel::testing::Named_Case Cases[] = {
    {"escape", [] { Escape_From_Workers(1); }},
    {"escape_two", [] { Escape_From_Workers(2); }},
    {"escape_in_file", Escape_From_A_File_Operation},
    {"heap_limit", Heap_Limit},
};

}  // namespace

int main(int argc, char** argv, char** envp) {
  return Process_Entry(argc, argv, envp, [] { zorvel::testing::Run_Named_Case(Cases); });
}
