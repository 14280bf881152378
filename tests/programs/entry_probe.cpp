// The process entry with a main procedure chosen by the first argument:
// "empty" does nothing; "status" sets the exit status to 7; "start_again" starts the run-time a
// second time; "budget" prints the heap's budget as start-up left it.
#include <cstdio>
#include <cstring>

#include "zorvel/core/heap.h"
#include "zorvel/driver/startup.h"

namespace {
const char* Mode = "";
void Main_Procedure() {
  if (std::strcmp(Mode, "status") == 0) zorvel::Set_Exit_Status(7);
  if (std::strcmp(Mode, "start_again") == 0) zorvel::Runtime_Init();
  if (std::strcmp(Mode, "budget") == 0) std::printf("%u\n", zorvel::Available_Memory());
}
}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc > 1) Mode = argv[1];
  return zorvel::Process_Entry(argc, argv, envp, Main_Procedure);
}
