// Allocates from a fresh heap, which reads "ZORVEL_MEMORY_LIMIT" at its first allocation.
// Arguments: sizes to allocate in turn, "free" to give the last block back, or "nested" for a
// raise inside a handler. Prints the budget after each step, or the exception that the step
// raised.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zorvel/core/heap.h"
#include "zorvel/exceptions/occurrences.h"

namespace {

using namespace zorvel;

std::string Seen(const Exception_Occurrence& x) {
  return std::string(Full_Name_Of(x.Id)) + " : " + std::string(x.Message());
}

// A handler of Data_Error "A" raises End_Error "B" and handles what comes of it, then shows the
// current occurrence and re-raises it. Prints "inner: ..., after: ..." and the budget; the
// re-raised exception is what the step raised.
void Nested() {
  try {
    Raise_Exception_Always(Data_Error, "A");
  } catch (const Propagation& a) {
    if (!Handles(a, {Data_Error})) throw;
    std::string inner;
    try {
      Raise_Exception_Always(End_Error, "B");
    } catch (const Propagation& b) {
      if (!Handles(b, {Others})) throw;
      inner = Seen(Current_Occurrence());
    }
    std::printf("inner: %s, after: %s\n", inner.c_str(), Seen(Current_Occurrence()).c_str());
    Reraise();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<void*> blocks;
  for (int i = 1; i < argc; ++i) {
    try {
      if (std::strcmp(argv[i], "free") == 0) {
        Free(blocks.back());
        blocks.pop_back();
      } else if (std::strcmp(argv[i], "nested") == 0) {
        Nested();
      } else {
        blocks.push_back(Alloc(static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10))));
      }
      std::printf("%u\n", Available_Memory());
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Others})) throw;
      std::printf("%s\n", Seen(Current_Occurrence()).c_str());
    }
  }
  for (void* block : blocks) Free(block);
}
