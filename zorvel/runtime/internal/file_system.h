// The file-system services that opening named files needs beyond the C library's streams: full
// path names, the existence test and race-free temporary files.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zorvel::file_system {

// What tells one file from another, whatever name it bears now: its device and inode.
struct File_Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const File_Identity&) const = default;
};

// The absolute form of name into buffer (size bytes with the NUL): the folder resolved (links,
// "." and ".." followed) and the last component kept, so a file that does not exist yet gets
// its full name too. A folder that cannot be resolved is left as it is: no file can be opened
// there anyway. False when the current folder is gone or the result does not fit.
bool Full_Path(const char* name, char* buffer, std::size_t size);

// Whether the status of name can be had (a plain stat: links followed).
bool File_Exists(const char* name);

// The identity of the file that name itself names (a link is not followed), or of the file open
// on descriptor; false when it cannot be had.
bool Identity_Of(const char* name, File_Identity& identity);
bool Identity_Of(int descriptor, File_Identity& identity);

// Creates a new, empty file that no other process can have taken first, in the folder named by
// TMPDIR or else /tmp, and puts its full name into buffer (size bytes with the NUL) and its
// identity into identity. False when none could be created.
bool Create_Temporary_File(char* buffer, std::size_t size, File_Identity& identity);

}  // namespace zorvel::file_system
