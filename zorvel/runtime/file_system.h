// The file-system services that opening named files needs beyond the C library's streams: full
// path names, the existence test and race-free temporary files.
#pragma once

#include <cstddef>

namespace zorvel::file_system {

// The absolute form of Name into Buffer (Size bytes with the NUL): the folder resolved (links,
// "." and ".." followed) and the last component kept, so a file that does not exist yet gets
// its full name too. A folder that cannot be resolved is left as it is: no file can be opened
// there anyway. False when the current folder is gone or the result does not fit.
bool Full_Path(const char* name, char* buffer, std::size_t size);

// Whether the status of Name can be had (a plain stat: links followed).
bool File_Exists(const char* name);

// Creates a new, empty file that no other process can have taken first, in the folder named by
// TMPDIR or else /tmp, and puts its full name into Buffer (Size bytes with the NUL). False when
// none could be created.
bool Create_Temporary_File(char* buffer, std::size_t size);

}  // namespace zorvel::file_system
