// Reads standard input line by line and writes each line with the page and line it began on.
#include <string>

#include "zorvel/driver/startup.h"
#include "zorvel/textio/text_input.h"
#include "zorvel/textio/text_output.h"

namespace {

void Program() {
  using namespace zorvel;
  while (!End_Of_File()) {
    const Text_File in = Current_Input();
    const std::string place = std::to_string(in->page) + "." + std::to_string(in->line);
    Put_Line(Indexed(place + " [" + Get_Line() + "]"));
  }
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  return zorvel::Process_Entry(argc, argv, envp, Program);
}
