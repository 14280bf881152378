// Writes to the standard files as its argument says and ends the run as a program does, so that
// tests see what the end of the run adds.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#if defined(_WIN32)
#include <windows.h>
#endif
#include <string_view>

#include "zorvel/driver/startup.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/textio/text_output.h"

namespace {

std::string_view Mode;

void Program() {
  using namespace zorvel;
  if (Mode == "partial") Put(Indexed(" prompt"));
  if (Mode == "complete") Put_Line(Indexed("done"));
  if (Mode == "stderr") Put(Standard_Error(), Indexed("oops"));
  if (Mode == "raise") {
    Put(Indexed("abc"));
    Raise_Exception_Always(Data_Error, "boom");
  }
  if (Mode == "full") {
    Put(Indexed("abc"));
    dup2(open("/dev/full", O_WRONLY), 1);  // the final line feed cannot be written
  }
  if (Mode == "killed") {
    Put(Indexed("prompt"));
    Put(Standard_Error(), Indexed("warning"));
#if defined(_WIN32)
    TerminateProcess(GetCurrentProcess(), 9);  // anything still in a stream buffer is lost
#else
    std::raise(SIGKILL);  // anything still in a stream buffer is lost
#endif
  }
}

}  // namespace

// Modes: partial, complete, stderr, raise (standard error merged into standard output), full,
// killed, and anything else for a run that writes nothing.
int main(int argc, char** argv, char** envp) {
  Mode = argc > 1 ? argv[1] : "";
  if (Mode == "raise") dup2(1, 2);
  return zorvel::Process_Entry(argc, argv, envp, Program);
}
