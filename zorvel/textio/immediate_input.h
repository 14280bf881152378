// Immediate input: one character from an input text file without waiting for a whole line. On
// a terminal it is a single key, taken without echo and without Enter, and the key code 4
// (Ctrl-D) is the end of the file; on any other file it is the next byte. Each operation has a
// form with a file and a form on Current_Input.
//
// Neither form changes col, line or page. A line terminator that End_Of_File or End_Of_Page
// read ahead is handed out as LF without reading anything; a page terminator read ahead with it
// is dropped.
#pragma once

#include "zorvel/textio/text_files.h"

namespace zorvel {

// Waits for the next character.
char Get_Immediate(Text_File file);
char Get_Immediate();

// The next character if one is there: on a terminal it returns at once, with available false
// and item NUL when no key was typed; on any other file it reads the next byte.
void Get_Immediate(Text_File file, char& item, bool& available);
void Get_Immediate(char& item, bool& available);

}  // namespace zorvel
