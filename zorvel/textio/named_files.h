// Named files: opening a text file on a disk file by name, creating one (also a nameless
// temporary file, deleted at the end of the run), resetting a file to its start or to another
// mode, and deleting it. A named file's record and its stored name and form come from the
// run-time heap and go back at Close. The stored name is the file's full path.
//
// The form is a comma-separated list of keyword=value items, read in lower case; only the
// keyword shared counts: "shared=yes" shares the stream of an open file of the same name that
// asked for it too, "shared=no" opens a stream of its own, and without it a second open of a
// file that is open already is refused.
#pragma once

#include <string_view>

#include "zorvel/core/indexed_string.h"
#include "zorvel/textio/text_files.h"

namespace zorvel {

// Opens the existing file named name. Out_File writes it anew from its start (its old contents go),
// Append_File writes after its contents, In_File reads it from its start.
// Status_Error "s-fileio:738" when file is open; Use_Error "s-fileio:772" for a shared value
// other than yes or no; Name_Error "s-fileio:792" for an empty name; Name_Error "s-fileio:819"
// for a name longer than Max_Path_Length or holding a NUL; Use_Error "s-fileio:831" when the
// full path cannot be had; Use_Error "s-fileio:867" when the file is open already and either
// open has no shared value; Name_Error "s-fileio:915" (Out_File) or "s-fileio:935" (the other
// modes) when the file does not exist; Use_Error "s-fileio:937" when it exists but
// cannot be opened so (a folder, no permission); Device_Error "s-fileio:123" when an
// Append_File file cannot be positioned at its end (the file is not opened then).
void Open(Text_File& file, Text_Mode mode, String_Ref name, String_Ref form = {});

// Creates the file named name, emptying a file of that name; an empty name creates a temporary file
// in the folder named by TMPDIR or else /tmp (Use_Error "s-fileio:798" when none can be made).
// The other failures are those of Open, the file's existence aside.
void Create(Text_File& file, Text_Mode mode = Text_Mode::Out_File, String_Ref name = {},
            String_Ref form = {});

// The same for C++ strings: Open(file, Text_Mode::In_File, "data.txt"), or Create(file,
// Text_Mode::Out_File, "") for a temporary file.
inline void Open(Text_File& file, Text_Mode mode, std::string_view name,
                 std::string_view form = {}) {
  Open(file, mode, Indexed(name), Indexed(form));
}
inline void Create(Text_File& file, Text_Mode mode, std::string_view name,
                   std::string_view form = {}) {
  Create(file, mode, Indexed(name), Indexed(form));
}

// Ends a partly written line, then starts the file again from its beginning in mode: In_File
// reads from the start, Out_File writes the file anew, Append_File writes after its contents;
// the counters, lengths and read-ahead flags return to their initial values. What was written
// before is flushed to the file first.
// Mode_Error "a-textio:1296" when file is a current file and mode is not its mode (before
// anything is written); Status_Error "s-fileio:163" when file is not open; Use_Error
// "s-fileio:1035" for a standard file, a file sharing its stream, a file without a name of its
// own or one that is not a regular file; Device_Error "s-fileio:394" when the flush fails (the
// file stays open, unchanged); Use_Error "s-fileio:1058" when the file cannot be opened again
// (file is then closed and null).
void Reset(Text_File& file, Text_Mode mode);
// Reset to the file's own mode.
void Reset(Text_File& file);

// Closes file and deletes its file; file is null afterwards. A temporary file deleted so is
// off the end of the run's list: a file made later under its name stays. Use_Error
// "s-fileio:292" (file stays open) for a standard file or one that is not a regular file;
// Use_Error "s-fileio:306" when the platform refuses the deletion.
void Delete(Text_File& file);

// Positions an Append_File file's stream at its end; Device_Error "s-fileio:123" on failure.
void Append_Set(AFCB* file);

}  // namespace zorvel
