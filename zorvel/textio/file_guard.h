// A scope guard for a text file: the file held in a variable of the caller's is closed when the
// guard's scope ends, unless it was closed (or deleted) before, so that no handler is needed just
// to close a file on the way out of a failure.
//
//   Text_File file = nullptr;
//   File_Guard closing(file);
//   Open(file, Text_Mode::In_File, "data.txt");
//   ...  // a raise here closes the file on its way out
//
// The guard reads the variable when its scope ends: Open, Create, Close and Delete through the
// variable are seen, and a variable that is null then is left alone.
#pragma once

#include "zorvel/textio/text_files.h"

namespace zorvel {

// Closes the file of a variable when the scope ends; see above.
class File_Guard {
 public:
  explicit File_Guard(Text_File& file) noexcept;
  File_Guard(const File_Guard&) = delete;
  File_Guard& operator=(const File_Guard&) = delete;

  // Closes the file when it is open; never throws. When the scope is left by an exception, a
  // failed close is dropped and that exception goes on, as the end of the run keeps the first
  // failure. Otherwise a failed close is reported as the end of the run reports one: as
  // Program_Error with the close's message (for a terminator that cannot be written,
  // "raised PROGRAM_ERROR : a-textio:1194"), which nothing can handle, in the last-chance
  // report with exit status 1. A caller that wants to handle the failure calls Close on the
  // variable before the scope ends.
  ~File_Guard();

 private:
  Text_File& file_;
  int exceptions_in_flight_;  // at construction, to tell a scope left by a raise
};

}  // namespace zorvel
