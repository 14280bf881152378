// The process entry with a main procedure chosen by the first argument:
// "empty" does nothing; "status" sets the exit status to 7; "start_again" starts the run-time a
// second time.
#include <cstring>

#include "zorvel/driver/startup.h"

namespace {
const char* Mode = "";
void Main_Procedure() {
  if (std::strcmp(Mode, "status") == 0) zorvel::Set_Exit_Status(7);
  if (std::strcmp(Mode, "start_again") == 0) zorvel::Runtime_Init();
}
}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc > 1) Mode = argv[1];
  return zorvel::Process_Entry(argc, argv, envp, Main_Procedure);
}
