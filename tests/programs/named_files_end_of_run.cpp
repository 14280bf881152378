// Opens named files in the folder given as its first argument, writes to them and ends the run
// without closing any, so that tests see what the end of the run does with them. The second
// argument chooses what else the run does:
//   (none)   On standard output: the temporary file's name, then whether it was on disk while
//            the program ran.
//   full     Also two files on /dev/full whose closing fails, the newer with buffered text
//            (Device_Error "s-fileio:272"), the older with an unbuffered line terminator
//            ("a-textio:1194"), and a newer named file; standard output is left partly
//            written.
//   reused   Three temporary files: one deleted and then made again as a named file under its
//            name, one closed, moved away (to its name and ".moved") and replaced by another
//            file, one merely closed. On standard output: their names, one a line.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "zorvel/driver/startup.h"
#include "zorvel/textio/internal/file_control.h"
#include "zorvel/textio/named_files.h"
#include "zorvel/textio/text_output.h"

namespace {

using namespace zorvel;

std::string Folder;
std::string Variant;

Text_File Created(const std::string& name) {
  Text_File file = nullptr;
  Create(file, Text_Mode::Out_File, Indexed(name));
  return file;
}

Text_File On_Dev_Full() {
  Text_File file = nullptr;
  Open(file, Text_Mode::Out_File, Indexed("/dev/full"), Indexed("shared=no"));
  return file;
}

// A temporary file closed, its name now another file's: made anew by this program after
// Delete, or after Close by someone else, who moved the file away behind the run's back (so
// that the new file cannot have its inode).
std::string Replaced_Temporary(bool delete_it, const std::string& text) {
  Text_File temporary = nullptr;
  Create(temporary);
  const std::string name = Name(temporary);
  if (delete_it) {
    Delete(temporary);
  } else {
    Close(temporary);
    std::rename(name.c_str(), (name + ".moved").c_str());
  }
  Text_File other = Created(name);
  Put_Line(other, Indexed(text));
  Close(other);
  return name;
}

void Reused() {
  Put_Line(Indexed(Replaced_Temporary(true, "made again after Delete")));
  Put_Line(Indexed(Replaced_Temporary(false, "made by another")));
  Text_File closed = nullptr;
  Create(closed);
  Put_Line(Indexed(Name(closed)));
  Close(closed);
}

void Program() {
  if (Variant == "reused") return Reused();
  Text_File out = Created(Folder + "/out.txt");
  for (int k = 1; k <= 1000; ++k) Put_Line(out, Indexed("line " + std::to_string(k)));
  Put(out, Indexed("tail"));  // a partly written last line
  Created(Folder + "/empty.txt");
  Text_File temporary = nullptr;
  Create(temporary);
  Put_Line(temporary, Indexed("temporary"));
  const std::string temporary_name = Name(temporary);
  if (Variant == "full") {
    Make_Unbuffered(On_Dev_Full());
    Put(On_Dev_Full(), Indexed("lost"));
    Put(Created(Folder + "/newer.txt"), Indexed("newer"));
    Put(Indexed("partial"));
    return;
  }
  Put_Line(Indexed(temporary_name));
  Put_Line(Indexed(access(temporary_name.c_str(), F_OK) == 0 ? "on disk" : "missing"));
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  Folder = argc > 1 ? argv[1] : ".";
  Variant = argc > 2 ? argv[2] : "";
  return zorvel::Process_Entry(argc, argv, envp, Program);
}
