// Opens named files in the folder given as its argument, writes to them and ends the run without
// closing any, so that tests see what the end of the run does with them. On standard output: the
// temporary file's name, then whether it was on disk while the program ran.
#include <unistd.h>

#include <string>

#include "zorvel/driver/startup.h"
#include "zorvel/textio/named_files.h"
#include "zorvel/textio/text_output.h"

namespace {

std::string Folder;

void Program() {
  using namespace zorvel;
  const std::string out_name = Folder + "/out.txt";
  const std::string empty_name = Folder + "/empty.txt";
  Text_File out = nullptr;
  Create(out, Text_Mode::Out_File, Indexed(out_name));
  for (int k = 1; k <= 1000; ++k) Put_Line(out, Indexed("line " + std::to_string(k)));
  Put(out, Indexed("tail"));  // a partly written last line
  Text_File empty = nullptr;
  Create(empty, Text_Mode::Out_File, Indexed(empty_name));
  Text_File temporary = nullptr;
  Create(temporary);
  Put_Line(temporary, Indexed("temporary"));
  const std::string temporary_name = Name(temporary);
  Put_Line(Indexed(temporary_name));
  Put_Line(Indexed(access(temporary_name.c_str(), F_OK) == 0 ? "on disk" : "missing"));
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  Folder = argc > 1 ? argv[1] : ".";
  return zorvel::Process_Entry(argc, argv, envp, Program);
}
