// Named files and a temporary file: written, read back, deleted.
#include "zorvel/zorvel.h"

using namespace zorvel;

void Files() {
  // doc: named
  Text_File file = nullptr;
  Create(file, Text_Mode::Out_File, "numbers.txt");
  Put_Line(file, "16#FF#");
  Integer_Text_IO::Put(file, 4096, 0, 16);
  New_Line(file);
  Close(file);

  Open(file, Text_Mode::In_File, "numbers.txt");
  while (!End_Of_File(file)) {
    const int32_t value = Integer_Text_IO::Get(file);
    Integer_Text_IO::Put(value);
    New_Line();
  }
  Delete(file);  // closes the file and removes it from the disk
  // doc: end

  // doc: temporary
  Text_File scratch = nullptr;
  Create(scratch, Text_Mode::Out_File, "");  // no name: deleted at the end of the run
  Put_Line(scratch, "scratch line");
  Reset(scratch, Text_Mode::In_File);  // read it from its start
  Put_Line(Get_Line(scratch));
  // doc: end
}

int main(int argc, char** argv, char** envp) {
  return Process_Entry(argc, argv, envp, Files);
}
