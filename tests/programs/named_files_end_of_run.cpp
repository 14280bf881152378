// Opens named files in the folder given as its first argument, writes to them and ends the run
// without closing any, so that tests see what the end of the run does with them. The second
// argument chooses what else the run does:
//   (none)   On standard output: the temporary file's name, then whether it was on disk while
//            the program ran.
//   full     Also two files on /dev/full whose closing fails, the newer with buffered text
//            (Device_Error "s-fileio:272"), the older with an unbuffered line terminator
//            ("a-textio:1194"), and a newer named file; standard output is left partly
//            written.
//   fault    66,000 bytes written to the file "fifo" of the folder (a FIFO that the test reads
//            late), their last ones still buffered, and a temporary file made, when an unhandled
//            fault ends the run.
//   reused   Four temporary files: one deleted and then made again as a named file under its
//            name, one closed, moved away (to its name and ".moved") and replaced by another
//            file, one closed, removed and replaced by a file that bears its device and inode
//            number (as a file system that hands a freed inode to the next new file would do),
//            one merely closed. On standard output: their names, one a line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "zorvel/driver/startup.h"
#include "zorvel/textio/internal/file_control.h"
#include "zorvel/textio/named_files.h"
#include "zorvel/textio/text_output.h"

namespace {

// The name whose status shows another file's device and inode, and those numbers.
std::string Forged_Name;
struct stat Forged_Identity {};

}  // namespace

// Every status of a file by name that the run-time asks for comes through here: the file now
// under Forged_Name is made to bear the identity of the one removed from it.
extern "C" int lstat(const char* name, struct stat* status) {
  const int result = fstatat(AT_FDCWD, name, status, AT_SYMLINK_NOFOLLOW);
  if (result == 0 && !Forged_Name.empty() && Forged_Name == name) {
    status->st_dev = Forged_Identity.st_dev;
    status->st_ino = Forged_Identity.st_ino;
  }
  return result;
}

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

// A temporary file closed and removed by someone else, who then makes a file under its name
// that has its inode number.
std::string Replaced_With_Its_Inode(const std::string& text) {
  Text_File temporary = nullptr;
  Create(temporary);
  const std::string name = Name(temporary);
  Close(temporary);
  stat(name.c_str(), &Forged_Identity);
  unlink(name.c_str());
  std::FILE* other = std::fopen(name.c_str(), "w");
  std::fputs(text.c_str(), other);
  std::fclose(other);
  Forged_Name = name;
  return name;
}

void Reused() {
  Put_Line(Indexed(Replaced_Temporary(true, "made again after Delete")));
  Put_Line(Indexed(Replaced_Temporary(false, "made by another")));
  Put_Line(Indexed(Replaced_With_Its_Inode("made with its inode\n")));
  Text_File closed = nullptr;
  Create(closed);
  Put_Line(Indexed(Name(closed)));
  Close(closed);
}

__attribute__((no_sanitize("address", "undefined"))) void Fault() {
  asm volatile("movl (%0), %%eax" : : "r"(nullptr) : "rax", "memory");
}

void Fault_With_Output_Buffered() {
  Text_File fifo = nullptr;
  Open(fifo, Text_Mode::Out_File, Indexed(Folder + "/fifo"));
  for (int k = 0; k < 6000; ++k) Put_Line(fifo, Indexed("line ....."));  // 11 bytes each
  Text_File temporary = nullptr;
  Create(temporary);
  void (*volatile fault)() = Fault;
  fault();
}

void Program() {
  if (Variant == "reused") return Reused();
  if (Variant == "fault") return Fault_With_Output_Buffered();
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

// Read by ThreadSanitizer at start: the fault's exception is thrown out of the signal handler
// by design, and the C++ runtime allocates the thrown object there, which it would report as a
// call unsafe in a signal handler (docs/architecture.md, "A raise that cannot finish").
extern "C" const char* __tsan_default_options() {
  return "report_signal_unsafe=0";
}

int main(int argc, char** argv, char** envp) {
  Folder = argc > 1 ? argv[1] : ".";
  Variant = argc > 2 ? argv[2] : "";
  return zorvel::Process_Entry(argc, argv, envp, Program);
}
