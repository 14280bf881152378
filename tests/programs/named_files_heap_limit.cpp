// Opens a named file while the heap's budget is all but spent, and gives the budget back in small
// steps until the open succeeds, so that every allocation of the open is refused once.
// Arguments: the folder to work in and "create", "open" or "temporary". Run it with a small
// "ZORVEL_MEMORY_LIMIT". Prints the number of refused opens and whether any left something
// behind (a chained file, heap memory or an open descriptor); temporary files go to TMPDIR.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_programs.h"
#include "zorvel/core/heap.h"
#include "zorvel/driver/startup.h"
#include "zorvel/textio/internal/file_control.h"
#include "zorvel/textio/named_files.h"

namespace {

std::string Folder;
std::string How;

void Open_Named(zorvel::Text_File& file) {
  using namespace zorvel;
  const std::string name = Folder + "/f.txt";
  if (How == "create") Create(file, Text_Mode::Out_File, Indexed(name), Indexed("shared=no"));
  if (How == "open") Open(file, Text_Mode::In_File, Indexed(name), Indexed("shared=no"));
  if (How == "temporary") Create(file);
}

void Program() {
  using namespace zorvel;
  std::vector<void*> ballast;
  for (;;) {
    try {
      ballast.push_back(Alloc(16));
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Storage_Error})) throw;
      break;
    }
  }
  int refused = 0;
  bool left_behind = false;
  Text_File file = nullptr;
  while (file == nullptr && !ballast.empty()) {
    const AFCB* const newest = Open_Files;
    const uint32_t budget = Available_Memory();
    const int descriptors = testing::Open_Descriptors();
    try {
      Open_Named(file);
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Storage_Error})) throw;
      ++refused;
      // A temporary file made before the refusal stays listed, to be deleted at the end.
      const bool budget_kept = Available_Memory() == budget || How == "temporary";
      left_behind = left_behind || Open_Files != newest || !budget_kept ||
                    testing::Open_Descriptors() != descriptors;
      // Back to the budget before the attempt, and a little more.
      while (!ballast.empty() && Available_Memory() <= budget) {
        Free(ballast.back());
        ballast.pop_back();
      }
    }
  }
  for (void* block : ballast) Free(block);
  std::printf("%s, %d refused, %s\n", file != nullptr ? "opened" : "never opened", refused,
              left_behind ? "something left behind" : "nothing left behind");
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  Folder = argc > 1 ? argv[1] : ".";
  How = argc > 2 ? argv[2] : "";
  return zorvel::Process_Entry(argc, argv, envp, Program);
}
