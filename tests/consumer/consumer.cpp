// A program that uses an installed or embedded zorvel as any other project would: it writes a
// file of integers in base 16 and a line that is not an integer, reads the file back line by
// line, prints each value in decimal and handles the Data_Error of the bad line.
#include <cstdint>
#include <string>

#include "zorvel/zorvel.h"

namespace {

using namespace zorvel;

const char* path = nullptr;

void Write_Values() {
  Text_File file = nullptr;
  Create(file, Text_Mode::Out_File, path);
  Put_Line(file, "values");
  for (const int32_t value : {255, 4096, -16}) {
    Integer_Text_IO::Put(file, value, 0, 16);
    New_Line(file);
  }
  Put_Line(file, "zz");
  Close(file);
}

void Print(const std::string& line_start, int32_t value) {
  Put(line_start);
  Integer_Text_IO::Put(value, 0);
  New_Line();
}

void Read_Values() {
  Text_File file = nullptr;
  Open(file, Text_Mode::In_File, path);
  Put_Line("header: " + Get_Line(file));
  for (int32_t line_number = 2; !End_Of_File(file); ++line_number) {
    const std::string line = Get_Line(file);
    const std::string line_start = "line " + std::to_string(line_number) + ": ";
    try {
      int32_t last = 0;
      Print(line_start, Integer_Text_IO::Get(line, last));
    } catch (const Propagation& raised) {
      if (!Handles(raised, {Data_Error})) throw;
      Put_Line(line_start + std::string(Exception_Name(Current_Occurrence())));
    }
  }
  Close(file);
}

void Run() {
  Write_Values();
  Read_Values();
  Put("version ");
  Integer_Text_IO::Put(ZORVEL_VERSION_MAJOR, 0);
  Put('.');
  Integer_Text_IO::Put(ZORVEL_VERSION_MINOR, 0);
  Put('.');
  Integer_Text_IO::Put(ZORVEL_VERSION_PATCH, 0);
  New_Line();
  Put_Line(std::string("library ") + Version());
}

}  // namespace

// Usage: consumer FILE
int main(int argc, char** argv, char** envp) {
  if (argc != 2) return 2;
  path = argv[1];
  return Process_Entry(argc, argv, envp, Run);
}
