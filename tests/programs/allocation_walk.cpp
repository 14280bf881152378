// Ends a run with the heap's seam armed, so that tests see the end of the run with each of its
// allocations refused. Arguments: the folder to work in; what to do, "unhandled" (raise Data_Error
// "walk" and handle nothing), "end of run" (leave a named file with a partly written line and a
// temporary file open) or "failing close" (leave a named file with a partly written line and,
// older, a file on /dev/full whose close fails); the number of allocations that succeed; and
// "once" or "always" (refuse only the next one, or every one after). At the exit, writes
// "refused" or "not refused" on standard output: whether the seam refused an allocation.
// Temporary files go to TMPDIR.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "zorvel/core/heap.h"
#include "zorvel/driver/startup.h"
#include "zorvel/exceptions/occurrences.h"
#include "zorvel/textio/named_files.h"
#include "zorvel/textio/text_output.h"

namespace {

std::string Folder;
std::string What;
uint32_t Successes = 0;
bool Once = false;

void Tell_Whether_Refused() {
  const std::string_view answer = zorvel::test_seam::Seam_Refused() ? "refused\n" : "not refused\n";
  if (write(STDOUT_FILENO, answer.data(), answer.size()) < 0) _exit(3);
}

void Program() {
  using namespace zorvel;
  Text_File full = nullptr;
  if (What == "failing close") {
    Create(full, Text_Mode::Out_File, Indexed("/dev/full"));
    Put(full, 'x');
  }
  Text_File out = nullptr;
  Create(out, Text_Mode::Out_File, Indexed(Folder + "/out.txt"));
  Put(out, Indexed("tail"));
  Text_File temporary = nullptr;
  if (What == "end of run") {
    Create(temporary);
    Put_Line(temporary, Indexed("temporary"));
  }
  test_seam::Fail_After(Successes, Once);
  if (What == "unhandled") Raise_Exception_Always(Data_Error, "walk");
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc != 5) return 2;
  Folder = argv[1];
  What = argv[2];
  Successes = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  Once = std::string_view(argv[4]) == "once";
  std::atexit(Tell_Whether_Refused);
  return zorvel::Process_Entry(argc, argv, envp, Program);
}
