// Reads one integer from standard input as the program does, then writes it with the column
// after it and the rest of its line.
#include <string>

#include "zorvel/driver/startup.h"
#include "zorvel/intio/integer_text_io.h"
#include "zorvel/textio/text_input.h"
#include "zorvel/textio/text_output.h"

namespace {

void Program() {
  using namespace zorvel;
  const int32_t item = Integer_Text_IO::Get();
  const std::string col = std::to_string(Current_Input()->col);
  Put_Line(Indexed(std::to_string(item) + " @" + col + " [" + Get_Line() + "]"));
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  return zorvel::Process_Entry(argc, argv, envp, Program);
}
