// Reads one integer a line from the file named on the command line, in any literal form the
// run-time reads (42, -1_000, 16#FF#, 2#1010#, 1E3), and writes a table of decimal and
// hexadecimal images to standard output. Blank lines are passed over. A line that holds anything
// else is reported on standard error with its number and the table goes on; the exit status is
// then 1. Without a file name: a usage line and status 2.
#include <cstddef>
#include <string>
#include <string_view>

#include "zorvel/zorvel.h"

namespace {

using namespace zorvel;
using Long_Integer_IO = Integer_IO<int64_t>;

const char* Path = nullptr;

bool Blank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// The one literal on line, blanks around it allowed; false when the line holds anything else.
bool Read_Literal(std::string_view line, int64_t& value) {
  try {
    int32_t last = 0;
    value = Long_Integer_IO::Get(line, last);
    return Blank(line.substr(static_cast<std::size_t>(last)));
  } catch (const Propagation& raised) {
    if (!Handles(raised, {Data_Error})) throw;
    return false;
  }
}

void Report(int32_t number, const std::string& line) {
  Put(Standard_Error(), "hex_table: line ");
  Integer_Text_IO::Put(Standard_Error(), number, 0);
  Put_Line(Standard_Error(), ": not an integer: " + line);
  Set_Exit_Status(1);
}

void Table() {
  if (Path == nullptr) {
    Put_Line(Standard_Error(), "usage: hex_table FILE");
    Set_Exit_Status(2);
    return;
  }
  Text_File input = nullptr;
  Open(input, Text_Mode::In_File, Path);
  Put_Line("             decimal             hexadecimal");
  for (int32_t number = 1; !End_Of_File(input); ++number) {
    const std::string line = Get_Line(input);
    if (Blank(line)) continue;
    int64_t value = 0;
    if (!Read_Literal(line, value)) {
      Report(number, line);
      continue;
    }
    Long_Integer_IO::Put(value, 20);
    Long_Integer_IO::Put(value, 24, 16);
    New_Line();
  }
  Close(input);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  if (argc > 1) Path = argv[1];
  return Process_Entry(argc, argv, envp, Table);
}
