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
// TMPDIR or else /tmp, and puts its full name into buffer (size bytes with the NUL), its
// identity into identity and a close-on-exec descriptor open on it, above the standard ones,
// into descriptor. While that descriptor stays open the file's inode cannot be handed to
// another file. False when none could be created (no descriptor to spare among them).
bool Create_Temporary_File(char* buffer, std::size_t size, File_Identity& identity,
                           int& descriptor);

// Whether name names the very file open on descriptor, which still has a name. An open file's
// inode is never another file's, so no file made under that name since can pass for it.
bool Names_Open_File(const char* name, int descriptor);

// Closes a descriptor that Create_Temporary_File handed out.
void Close_Descriptor(int descriptor);

// descriptor itself when it lies above the standard descriptors, else a close-on-exec copy
// above them (descriptor closed); -1 when no copy can be made. A program may start with a
// standard descriptor closed, which the run-time's own must not take.
int Above_Standard_Descriptors(int descriptor);

}  // namespace zorvel::file_system
