// Allocates from a fresh heap, which reads "ZORVEL_MEMORY_LIMIT" at its first allocation.
// Arguments: sizes to allocate in turn, or "free" to give the last block back. Prints the
// budget after each step, or the exception that the step raised.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zorvel/core/heap.h"
#include "zorvel/exceptions/occurrences.h"

int main(int argc, char** argv) {
  using namespace zorvel;
  std::vector<void*> blocks;
  for (int i = 1; i < argc; ++i) {
    try {
      if (std::strcmp(argv[i], "free") == 0) {
        Free(blocks.back());
        blocks.pop_back();
      } else {
        blocks.push_back(Alloc(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10))));
      }
      std::printf("%u\n", Available_Memory());
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Others})) throw;
      const Exception_Occurrence& x = Current_Occurrence();
      std::printf("%s : %.*s\n", x.Id->Full_Name, x.Msg_Length, x.Msg.data());
    }
  }
  for (void* block : blocks) Free(block);
}
